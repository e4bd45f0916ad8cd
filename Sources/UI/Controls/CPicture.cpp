/*
 * Shows one image in a view, placed by alignment, optionally inside a cropped slot, and optionally
 * repeated along either axis. init reads the alignment, tiling and crop attributes once and
 * chooses the draw slot: the last fixed slot, or a slot of its own when cropping.
 * handleViewAreaUpdate then resizes that slot to the area less the crop margins and recomputes the
 * aligned image position, which draw uses. updateContentSize publishes the image's size, divided
 * by the UI scale, as the compact size.
 */
#include "UI/Controls/CPicture.h"

#include "Core/Application.h"
#include "Core/PassOn.h"
#include "UI/CViewArea.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CPicture";

} // namespace

CObject *CPicture::create(CObjectClass *record) {
    auto *picture = new CPicture();
    if (picture != nullptr)
        picture->setClassRecord(record);
    return picture;
}

CError *CPicture::init() {
    TARN_PASS_ON(CView::init());
    const CString &h = getAttrString("pic-alignment-h");
    const CString &v = getAttrString("pic-alignment-v");
    // Any text other than "center" or "right" for the horizontal axis, including empty or "left",
    // gives -1; for example "right" gives 1.
    m_alignH = h == "center" ? 0 : (h == "right" ? 1 : -1);
    m_alignV = v == "center" ? 0 : (v == "bottom" ? 1 : -1);
    m_isTilingX = getAttrBool("is-tiling-x");
    m_isTilingY = getAttrBool("is-tiling-y");
    // An absent "crop" reads as no cropping, like "0".
    const CString &crop = getAttrString("crop");
    // For example, "4" or "2 3 2 3" turns cropping on, while "" and "0" leave it off.
    m_isCrop = !crop.isEmpty() && crop != "0";
    m_drawSlot = lastFixedDrawSlot();
    if (m_isCrop) {
        parseBorder(crop, m_cropLeft, m_cropTop, m_cropRight, m_cropBottom, false, true);
        // Only a cropped picture gets its own slot, so its image can be held to the inset
        // rectangle.
        m_drawSlot = addDrawSlot();
    }
    return nullptr;
}

CError *CPicture::handleViewAreaUpdate(const CRect &total, const CRect &clip) {
    TARN_PASS_ON(CView::handleViewAreaUpdate(total, clip));
    // The slot is the area inset by the four margins; for example, a 100x40 area with margins 10,
    // 5, 10, 5 gives {10, 5, 80, 30}.
    if (m_isCrop)
        setDrawSlotRect(m_drawSlot, CRect{m_cropLeft, m_cropTop, total.width - m_cropLeft - m_cropRight,
                                          total.height - m_cropTop - m_cropBottom});
    // The slot rectangle must be set before this call, because the image is aligned within the
    // slot as it stands now.
    getAlignedImageCoords(0, true, m_alignH, m_alignV, m_drawSlot, m_imageX, m_imageY);
    return nullptr;
}

CError *CPicture::updateContentSize() {
    if (isReadOnly())
        return nullptr;
    double width = 0.0;
    double height = 0.0;
    getImageSize(0, true, width, height);
    // A UI scale of zero or below counts as 1; for example, a 64-pixel image at scale 2 becomes a
    // compact width of 32.
    const double scale = uiScale > 0.0 ? uiScale : 1.0;
    TARN_PASS_ON(setAttrReal("compact-width", width / scale, true));
    TARN_PASS_ON(setAttrReal("compact-height", height / scale, true));
    return nullptr;
}

void CPicture::draw() { drawImage(0, true, m_imageX, m_imageY, m_drawSlot, 1.0, m_isTilingX, m_isTilingY, false); }

void CPicture::buildAttrTable(CObjectClass *record) {
    CView::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("crop", CAttrType::text);
    record->declareAttr("is-tiling-x", CAttrType::boolean);
    record->declareAttr("is-tiling-y", CAttrType::boolean);
    record->declareAttr("pic-alignment-h", CAttrType::text);
    record->declareAttr("pic-alignment-v", CAttrType::text);
}

} // namespace tarn
