// Draw slots: clipping by the reference slot, pixel edges, and the pieces per 128 x 128 sector.
#include "UI/CViewDrawSlot.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tarn::test {
namespace {

// One piece together with its sector column and row, so that a whole slot compares as a single
// vector in EXPECT_EQ.
struct Piece {
    int32_t column, row, x, y, width, height;
    bool operator==(const Piece &) const = default;
};

// Googletest finds this overload and prints pieces readably in failure messages.
void PrintTo(const Piece &p, std::ostream *os) {
    *os << "[" << p.column << "," << p.row << "] (" << p.x << ", " << p.y << ", " << p.width << " x " << p.height
        << ")";
}

std::vector<Piece> piecesOf(const CViewDrawSlot &slot) {
    std::vector<Piece> out;
    // Rows are walked only while columns is above zero, so a slot emptied to zero columns yields
    // no pieces, even though its piece store keeps old entries.
    for (int32_t r = slot.firstRow; r < slot.firstRow + slot.rows && slot.columns > 0; ++r)
        for (int32_t c = slot.firstColumn; c < slot.firstColumn + slot.columns; ++c) {
            const CPixelRect *p = slot.pieceAt(c, r);
            out.push_back({c, r, p->x, p->y, p->width, p->height});
        }
    return out;
}

// requested must be set before updatePixelRect, which derives the clipped rectangle, columns and
// pieces from it.
std::vector<Piece> update(CViewDrawSlot &slot, CRect requested) {
    slot.requested = requested;
    slot.updatePixelRect();
    return piecesOf(slot);
}

TEST(CViewDrawSlot, RectanglesAreCutIntoSectorPieces) {
    struct Case {
        const char *what;
        CRect requested;
        std::vector<Piece> expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Pieces hold coordinates local to their sector: x 100 to 300 gives 28 pixels from 100 in
    // column 0, all 128 of column 1 and 44 from 0 in column 2.
    const Case cases[] = {
        {"x 100 to 300", {100, 10, 200, 20}, {{0, 0, 100, 10, 28, 20}, {1, 0, 0, 10, 128, 20}, {2, 0, 0, 10, 44, 20}}},
        {"right edge at 256", {200, 10, 56, 20}, {{1, 0, 72, 10, 56, 20}, {2, 0, 0, 10, 0, 20}}},
        {"negative coordinates", {-50, 10, 70, 20}, {{0, 0, 0, 10, 20, 20}}},
        {"two rows", {10, 120, 5, 20}, {{0, 0, 10, 120, 5, 8}, {0, 1, 10, 0, 5, 12}}},
        {"10.449 rounds down", {10.449, 0, 20, 20}, {{0, 0, 10, 0, 20, 20}}},
        {"10.45 rounds up", {10.45, 0, 20, 20}, {{0, 0, 11, 0, 20, 20}}},
        {"the float nearest 10.45 rounds down", {static_cast<double>(10.45f), 0, 20, 20}, {{0, 0, 10, 0, 20, 20}}},
        {"a degenerate rectangle keeps its piece", {10, 10, 0.01, 20}, {{0, 0, 10, 10, 0, 20}}},
        // Edges far outside any window are held to the edge limit before they become integers.
        {"huge", {-1e300, 0, 2e300, 10}, {}},
        {"not a number", {nan, 0, 10, 10}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CViewDrawSlot slot;
        const std::vector<Piece> pieces = update(slot, c.requested);
        // Cases with no expected pieces only check that the update runs; their pieces are not
        // compared.
        if (c.expected.empty())
            continue;
        EXPECT_EQ(pieces, c.expected);
    }
}

// Values that no 32-bit integer holds are clamped before the conversion; the slot spans at most the edge
// limit's sectors.
TEST(CViewDrawSlot, HugeRectanglesStayWithinTheEdgeLimit) {
    CViewDrawSlot slot;
    update(slot, CRect{-1e300, -1e12, 2e300, 2e12});
    // The clamped span covers the edge limit's sectors plus one for the edge itself, whose piece
    // is 0 wide.
    const int32_t sectors = static_cast<int32_t>(CViewDrawSlot::kEdgeLimit) / CViewDrawSlot::kSectorSize + 1;
    EXPECT_EQ(slot.firstColumn, 0);
    EXPECT_EQ(slot.columns, sectors);
    EXPECT_EQ(slot.rows, sectors);
    EXPECT_EQ(slot.pieceAt(0, 0)->x, 0);
    EXPECT_EQ(slot.pieceAt(sectors - 1, 0)->width, 0);
}

TEST(CViewDrawSlot, EmptySlotsKeepTheirPieces) {
    CViewDrawSlot clip;
    update(clip, CRect{0, 0, 300, 100});
    CViewDrawSlot slot;
    slot.reference = &clip;
    update(slot, CRect{100, 10, 200, 20});
    ASSERT_EQ(slot.columns, 3);
    // This width rounds to nothing: columns drops to 0, but the three pieces from the previous
    // update stay stored.
    update(slot, CRect{100, 10, 0.000001, 20});
    EXPECT_EQ(slot.columns, 0);
    EXPECT_EQ(slot.pieces.count(), 3);
    EXPECT_EQ(slot.pieces[0].width, 28);
    // Clipped by the reference; an empty reference empties the slot.
    update(slot, CRect{250, 50, 100, 100});
    // The reference spans 0 to 300 by 0 to 100, so the request 250 to 350 by 50 to 150 is cut to
    // 50 x 50 at 250.
    EXPECT_EQ(slot.clipped.x, 250);
    EXPECT_EQ(slot.clipped.width, 50);
    EXPECT_EQ(slot.clipped.height, 50);
    // The reference is emptied through its own update, and the slot sees this only when it is
    // updated afterwards.
    update(clip, CRect{0, 0, 0, 100});
    update(slot, CRect{100, 10, 200, 20});
    EXPECT_EQ(slot.columns, 0);
    EXPECT_EQ(slot.clipped.width, 0);
}

} // namespace
} // namespace tarn::test
