/*
 * Builds and owns a one-image set whose single layer holds a white strip with a vertical alpha
 * ramp, and rebuilds that layer when the view's height changes by two rows or more. init creates
 * the set and hands it to the picture. handleViewAreaUpdate computes the row alphas with rowAlphas
 * and encodes the pixels into the layer. The destructor detaches the set before deleting it.
 */
#include "UI/Controls/CGradient.h"

#include "Core/CMemoryBlock.h"
#include "Core/CString.h"
#include "Core/PassOn.h"
#include "Other/CImageSet.h"

#include <cmath>
#include <cstdlib>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CGradient";

} // namespace

CGradient::~CGradient() {
    // Detached first, so the picture holds no pointer to the set deleted on the next line.
    setImageSet(nullptr);
    delete m_ownImageSet;
}

CObject *CGradient::create(CObjectClass *record) {
    auto *gradient = new CGradient();
    if (gradient != nullptr)
        gradient->setClassRecord(record);
    return gradient;
}

CError *CGradient::init() {
    TARN_PASS_ON(CPicture::init());
    m_rowsGenerated = 0;
    auto *set = new CImageSet();
    auto *image = new CImage();
    if (set == nullptr || image == nullptr)
        std::abort();
    m_layer = image->layers.appendNew();
    set->images.append(image);
    // A set left by an earlier init is freed before the new one is kept.
    delete m_ownImageSet;
    m_ownImageSet = set;
    setImageSet(set);
    invalidate();
    return nullptr;
}

// The set built by init stays in place whatever the attribute holds.
CError *CGradient::attrImageSet(CAttrValue &) { return nullptr; }

void CGradient::rowAlphas(int32_t rows, uint8_t *alphas) {
    // Example for 5 rows: half is 3 and step is 0x55555555, so the top bytes come out 0, 85, 170,
    // 255, 170. The accumulator climbs at most half steps, so it never passes 0xFFFFFFFF.
    const uint32_t half = rows > 0 ? static_cast<uint32_t>((rows + 1) / 2) : 0;
    const uint32_t step = half == 0 ? 0 : 0xFFFFFFFFu / half;
    uint32_t accumulator = 0;
    for (int32_t i = 0; i < rows; ++i) {
        if (i > 0)
            accumulator = static_cast<uint32_t>(i) <= half ? accumulator + step : accumulator - step;
        alphas[i] = static_cast<uint8_t>(accumulator >> 24);
    }
}

CError *CGradient::handleViewAreaUpdate(const CRect &total, const CRect &clip) {
    TARN_PASS_ON(CPicture::handleViewAreaUpdate(total, clip));
    const double height = roundHalfAway(total.height);
    // NaN and negative heights give no rows, and heights above kMaxRows are cut to it, so the
    // alphas array always has room.
    const int32_t rows =
        std::isnan(height) || height < 0.0 ? 0 : (height > kMaxRows ? kMaxRows : static_cast<int32_t>(height));
    // Small jitter of the height keeps the strip: it is regenerated only for two rows or more.
    if (std::abs(rows - m_rowsGenerated) <= 1 || m_layer == nullptr)
        return nullptr;
    uint8_t alphas[kMaxRows];
    rowAlphas(rows, alphas);
    // Blue, green and red 255: the coder takes byte 0 as the ramp index, the top entry of the view's colour.
    CMemoryBlock pixels;
    uint8_t *p = pixels.allocate(kStripWidth * rows * 4);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < kStripWidth; ++x, p += 4) {
            p[0] = p[1] = p[2] = 255;
            p[3] = alphas[y];
        }
    CImageLayer::encode(*m_layer, 1.0, 0, pixels.data(), kStripWidth, rows, 32, 0, 0, 0, 0, 0.0, 2, false);
    m_rowsGenerated = rows;
    return nullptr;
}

} // namespace tarn
