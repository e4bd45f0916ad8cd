#include "UI/Controls/CGlobalTexture.h"

#include "Core/CString.h"
#include "Core/PassOn.h"
#include "UI/CViewArea.h"

#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CGlobalTexture";

// Positions far outside any window are held to a range that still converts to an integer.
int32_t wholePixels(double value) {
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(roundHalfAway(std::fmax(-1e9, std::fmin(1e9, value))));
}

} // namespace

CObject *CGlobalTexture::create(CObjectClass *record) {
    auto *light = new CGlobalTexture();
    if (light != nullptr)
        light->setClassRecord(record);
    return light;
}

CError *CGlobalTexture::init() {
    TARN_PASS_ON(CPicture::init());
    // Read once: the light follows the layout, not later changes of its position.
    m_posX = getAttrReal("pos-x");
    m_posY = getAttrReal("pos-y");
    return nullptr;
}

CError *CGlobalTexture::handleViewAreaUpdate(const CRect &total, const CRect &clip) {
    TARN_PASS_ON(CPicture::handleViewAreaUpdate(total, clip));
    double width = 0.0;
    double height = 0.0;
    getImageSize(0, true, width, height);
    CRect window;
    if (rootCView() != nullptr && rootCView()->viewArea() != nullptr)
        window = rootCView()->viewArea()->totalRect();
    // The picture placed the image in the panel; the light is placed in the window instead.
    moveImage(-wholePixels(total.x), -wholePixels(total.y));
    moveImage(wholePixels(window.width * m_posX - width * 0.5 + total.x * 0.25),
              wholePixels(window.height * m_posY - height * 0.5 + total.y * 0.25));
    return nullptr;
}

void CGlobalTexture::buildAttrTable(CObjectClass *record) {
    CPicture::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("pos-x", CAttrType::real);
    record->declareAttr("pos-y", CAttrType::real);
}

} // namespace tarn
