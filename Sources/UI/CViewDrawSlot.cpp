/*
 * Turns a slot's requested rectangle into pixel pieces, one per sector it touches. updatePixelRect
 * clips the rectangle against the reference slot's clipped rectangle, rounds the edges to pixels
 * and fills pieces row by row, each piece relative to its sector's origin. pieceAt then looks
 * pieces up by sector. The reference's clipped field is read as it stands, so a reference must be
 * updated before the slots that refer to it.
 */
#include "UI/CViewDrawSlot.h"

#include <cmath>

namespace tarn {

namespace {

// Widths and heights below this count as empty.
constexpr double kEmpty = 1e-5;

double clampInto(double v, double low, double high) { return v < low ? low : (v > high ? high : v); }

// A window coordinate as a pixel edge: first to a tenth of a pixel, then to a whole pixel, halves away from
// zero each time. The value is held within the edge limit before it becomes an integer.
int32_t pixelEdge(double v) {
    if (std::isnan(v))
        v = 0.0;
    v = clampInto(v, -CViewDrawSlot::kEdgeLimit, CViewDrawSlot::kEdgeLimit);
    // The double rounding can differ from a single one: 2.45 gives 24.5, then 25, then 2.5 and
    // finally 3, where rounding 2.45 once gives 2.
    return static_cast<int32_t>(std::round(std::round(v * 10.0) * 0.1));
}

int32_t clampInt(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

} // namespace

void CViewDrawSlot::updatePixelRect() {
    clipped = requested;
    // A zero width ends here without clipping; a zero height skips clipping and is caught after
    // it.
    if (requested.width < kEmpty) {
        columns = 0;
        return;
    }
    if (reference != nullptr && requested.height >= kEmpty) {
        const CRect &r = reference->clipped;
        if (r.width < kEmpty || r.height < kEmpty) {
            clipped = CRect();
        } else {
            // Each edge is pulled inside the reference, so a rectangle wholly outside it gets zero
            // width or height. For example, x 50 width 100 against a reference at x 0 width 120
            // gives 50 to 120, width 70.
            const double left = clampInto(requested.x, r.x, r.x + r.width);
            const double right = clampInto(requested.x + requested.width, r.x, r.x + r.width);
            const double top = clampInto(requested.y, r.y, r.y + r.height);
            const double bottom = clampInto(requested.y + requested.height, r.y, r.y + r.height);
            clipped = CRect{left, top, right - left, bottom - top};
        }
    }
    if (clipped.width < kEmpty || clipped.height < kEmpty) {
        columns = 0;
        return;
    }
    const int32_t left = pixelEdge(clipped.x);
    const int32_t top = pixelEdge(clipped.y);
    const int32_t right = pixelEdge(clipped.x + clipped.width);
    const int32_t bottom = pixelEdge(clipped.y + clipped.height);

    // Negative edges count as sector 0. A right edge exactly on a sector boundary adds a column:
    // left 100 and right 256 give columns 0 to 2, with the last piece 0 wide.
    firstColumn = (left > 0 ? left : 0) >> kSectorShift;
    const int32_t lastColumn = (right > 0 ? right : 0) >> kSectorShift;
    firstRow = (top > 0 ? top : 0) >> kSectorShift;
    const int32_t lastRow = (bottom > 0 ? bottom : 0) >> kSectorShift;
    columns = lastColumn - firstColumn + 1;
    rows = lastRow - firstRow + 1;
    pieces.resize(columns * rows);

    // When edges round together although the clip is not empty, each piece keeps the unclipped
    // offsets from its sector origin instead of being clamped into the sector.
    const bool degenerate = left == right || top == bottom;
    for (int32_t c = firstColumn; c <= lastColumn; ++c) {
        const int32_t x0 = c * kSectorSize;
        for (int32_t r = firstRow; r <= lastRow; ++r) {
            const int32_t y0 = r * kSectorSize;
            CPixelRect &piece = pieces[(r - firstRow) * columns + (c - firstColumn)];
            if (degenerate) {
                piece = CPixelRect{left - x0, top - y0, right - left, bottom - top};
                continue;
            }
            // Example: left 100 and right 300 give pieces at x 100 width 28, x 0 width 128 and x 0
            // width 44 in columns 0, 1 and 2.
            const int32_t a = clampInt(left, x0, x0 + kSectorSize);
            const int32_t b = clampInt(right, x0, x0 + kSectorSize);
            const int32_t d = clampInt(top, y0, y0 + kSectorSize);
            const int32_t e = clampInt(bottom, y0, y0 + kSectorSize);
            piece = CPixelRect{a - x0, d - y0, b - a, e - d};
        }
    }
}

const CPixelRect *CViewDrawSlot::pieceAt(int32_t column, int32_t row) const {
    // firstColumn and rows keep their last values when a slot becomes empty, so columns decides
    // emptiness first.
    if (columns == 0 || column < firstColumn || column >= firstColumn + columns || row < firstRow ||
        row >= firstRow + rows)
        return nullptr;
    return &pieces[(row - firstRow) * columns + (column - firstColumn)];
}

} // namespace tarn
