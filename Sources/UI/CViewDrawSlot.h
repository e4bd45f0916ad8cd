#pragma once
// A view's draw slot: a rectangle in window coordinates (the view's clip rectangle, its total rectangle, or
// a part a view class draws), clipped by the slot it refers to, rounded to whole pixels and cut into one
// piece per 128 x 128 sector it touches, each in its sector's own pixel coordinates.
#include "Core/CArray.h"
#include "UI/CPixelRect.h"
#include "UI/CRect.h"

#include <cstdint>

namespace tarn {

class CViewDrawSlot {
public:
    static constexpr int32_t kSectorShift = 7;
    static constexpr int32_t kSectorSize = 1 << kSectorShift;
    // Pixel edges are held within this distance of the origin, so that no value leaves 32 bits and no
    // rectangle asks for more than (256 + 1)^2 pieces (negative edges fall into sector 0).
    static constexpr double kEdgeLimit = 32768.0;

    // Recomputes the clipped rectangle and the pieces from the requested rectangle.
    void updatePixelRect();

    // The piece of sector (column, row); null when the slot does not touch it.
    const CPixelRect *pieceAt(int32_t column, int32_t row) const;

    // The view's clip slot, which clips this one; null for the clip slot itself.
    CViewDrawSlot *reference = nullptr;
    CRect clipped;
    // 0 marks an empty slot.
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    // Row-major: the piece of sector (c, r) at (r - firstRow) x columns + (c - firstColumn).
    CArray<CPixelRect> pieces;
    CRect requested;
};

} // namespace tarn
