/*
 * Draws a view either as a plain colour fill or, with "has-borders", as a 3×3 grid of image pieces
 * sized from the images. init reads the flags and makes the nine draw slots, and area and
 * image-set changes mark the layout dirty. prepareDraw lays the pieces out again when the layout
 * is dirty or stale and reports whether anything will be drawn. draw fills the centre, draws the
 * pieces, and lays them out again if the look's set or range changed during the frame.
 */
#include "UI/Controls/CFrame.h"

#include "Core/PassOn.h"
#include "UI/CViewArea.h"

#include <algorithm>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CFrame";
// Fixed locations of the steps below: stored error texts carry them (see TARN_PASS_ON_AT).
constexpr int32_t kBaseInitLine = 13;
constexpr int32_t kBaseAreaUpdateLine = 40;

} // namespace

CObject *CFrame::create(CObjectClass *record) {
    auto *frame = new CFrame();
    if (frame != nullptr)
        frame->setClassRecord(record);
    return frame;
}

CError *CFrame::init() {
    TARN_PASS_ON_AT(CView::init(), kBaseInitLine);
    // Borders only when the description asks for them: a frame without "has-borders" is a plain fill.
    m_hasBorders = getAttrBool("has-borders");
    m_isFixedFrame = getAttrBool("is-fixed-frame");
    m_isIgnoreColorOpacity = getAttrBool("is-ignore-color-opacity");
    // A shadow under a disabled control stays a shadow: the disabled colour is a surface's.
    setDisabledLookIgnored(getAttrBool("is-ignore-disabled-look"));
    // The piece slots exist only with borders; prepareDraw and draw return before using them
    // otherwise.
    if (m_hasBorders)
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t r = 0; r < 3; ++r)
                m_pieceSlots[c][r] = addDrawSlot();
    // The layout starts dirty, so the first prepareDraw lays out the pieces.
    m_isLayoutDirty = true;
    return nullptr;
}

CError *CFrame::handleViewAreaUpdate(const CRect &total, const CRect &clip) {
    TARN_PASS_ON_AT(CView::handleViewAreaUpdate(total, clip), kBaseAreaUpdateLine);
    m_isLayoutDirty = true;
    return nullptr;
}

CError *CFrame::attrImageSet(CAttrValue &value) {
    TARN_PASS_ON(CView::attrImageSet(value));
    m_isLayoutDirty = true;
    return nullptr;
}

CError *CFrame::attrImageSetRange(CAttrValue &value) {
    TARN_PASS_ON(CView::attrImageSetRange(value));
    m_isLayoutDirty = true;
    return nullptr;
}

// The layout is stale when the current image set or range name differs from those of the last
// layout.
bool CFrame::isLayoutStale() const { return imageSet() != m_layoutSet || imageRangeName() != m_layoutRange; }

bool CFrame::prepareDraw(int32_t) {
    // The next render draws the current look first; a state may have given it another range than the last
    // frame's, and the pieces must be sized from that one.
    setStateImageSetRange(currentLook().imageSetRange);
    // Without borders, the frame draws only when image 5 yields a colour.
    if (!m_hasBorders) {
        const CColor *colour = nullptr;
        int32_t ramp = 0;
        getImageColor(5, true, colour, ramp);
        return colour != nullptr;
    }
    if (m_isLayoutDirty || isLayoutStale()) {
        m_isLayoutDirty = false;
        layoutPieces();
        alignPieces();
    }
    return m_hasPieces;
}

void CFrame::layoutPieces() {
    m_hasPieces = false;
    m_layoutSet = imageSet();
    m_layoutRange = imageRangeName();
    // Without a view area, both rectangles are empty, so no pieces are laid out.
    const CRect total = viewArea() != nullptr ? viewArea()->totalRect() : CRect();
    const CRect clip = viewArea() != nullptr ? viewArea()->clipRect() : CRect();
    // A fixed frame is sized from the clip rectangle and shifted by the clip's offset from the
    // total rectangle.
    const CRect &base = m_isFixedFrame ? clip : total;
    const double w = base.width;
    const double h = base.height;
    // When the base is thinner than 0.1, m_hasPieces stays false, so prepareDraw returns false and
    // draw stops.
    if (w < 0.1 || h < 0.1)
        return;
    double size[8][2] = {};
    // Only images 4 to 7 are measured, and the size array is indexed by image number.
    for (int32_t image : {4, 5, 6, 7})
        getImageSize(image, true, size[image][0], size[image][1]);
    double left = std::max(size[4][0], size[6][0]);
    double right = std::max(size[7][0], size[5][0]);
    // When the columns overflow, each is cut by half the overflow. For example, w 20, left 12 and
    // right 14 give 9 and 11, leaving the middle column at 0.
    if (left + right > w) {
        const double cut = (left + right - w) * 0.5;
        left -= cut;
        right -= cut;
    }
    double top = std::max(size[7][1], size[6][1]);
    double bottom = std::max(size[4][1], size[5][1]);
    if (top + bottom > h) {
        const double cut = (top + bottom - h) * 0.5;
        top -= cut;
        bottom -= cut;
    }
    // The middle column and row take what is left, which may be zero.
    const double widths[3] = {left, w - left - right, right};
    const double heights[3] = {top, h - top - bottom, bottom};
    const double xs[3] = {0.0, left, w - right};
    const double ys[3] = {0.0, top, h - bottom};
    const double moveX = m_isFixedFrame ? clip.x - total.x : 0.0;
    const double moveY = m_isFixedFrame ? clip.y - total.y : 0.0;
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t r = 0; r < 3; ++r) {
            CRect piece;
            // A piece under 0.1 in either dimension gets an empty rectangle, and only the top-left
            // piece decides m_hasPieces.
            if (widths[c] > 0.1 && heights[r] > 0.1) {
                piece = CRect{xs[c] + moveX, ys[r] + moveY, widths[c], heights[r]};
                if (c == 0 && r == 0)
                    m_hasPieces = true;
            }
            setDrawSlotRect(m_pieceSlots[c][r], piece);
        }
}

void CFrame::alignPieces() {
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t r = 0; r < 3; ++r) {
            // Grid cells whose image index is negative have no piece.
            const int32_t image = kPieceImages[r][c];
            if (image < 0)
                continue;
            // The right column and bottom row are aligned with 1, and the other cells with -1.
            getAlignedImageCoords(image, true, c == 2 ? 1 : -1, r == 2 ? 1 : -1, m_pieceSlots[c][r],
                                  m_piecePositions[c][r][0], m_piecePositions[c][r][1]);
        }
}

void CFrame::draw() {
    const CColor *colour = nullptr;
    int32_t ramp = 0;
    getImageColor(5, true, colour, ramp);
    if (!m_hasBorders) {
        if (colour != nullptr)
            fillDrawSlot(lastFixedDrawSlot(), colour, ramp);
        return;
    }
    // While two looks of different ranges cross-fade, each is drawn with its own pieces.
    if (isLayoutStale()) {
        layoutPieces();
        alignPieces();
    }
    if (!m_hasPieces)
        return;
    // The colour fills the centre slot before the pieces are drawn over it.
    if (colour != nullptr)
        fillDrawSlot(m_pieceSlots[1][1], colour, ramp);
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t r = 0; r < 3; ++r) {
            const int32_t image = kPieceImages[r][c];
            if (image < 0)
                continue;
            drawImage(image, true, m_piecePositions[c][r][0], m_piecePositions[c][r][1], m_pieceSlots[c][r], 1.0,
                      c == 1, r == 1, m_isIgnoreColorOpacity);
        }
}

void CFrame::buildAttrTable(CObjectClass *record) {
    // The base attributes are declared first, and the frame's four flags are added to them.
    CView::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("has-borders", CAttrType::boolean);
    record->declareAttr("is-fixed-frame", CAttrType::boolean);
    record->declareAttr("is-ignore-color-opacity", CAttrType::boolean);
    record->declareAttr("is-ignore-disabled-look", CAttrType::boolean);
}

} // namespace tarn
