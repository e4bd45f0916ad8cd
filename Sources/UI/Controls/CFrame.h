#pragma once
// Registry types "ui:frame" and "ui:shadow": a nine-part image of the view's image set laid over the view
// (corners once, edges repeated, the centre filled in the colour of the bottom-right corner), or without
// borders the view filled in that colour.
#include "UI/CView.h"

namespace tarn {

class CFrame : public CView {
public:
    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;
    CError *handleViewAreaUpdate(const CRect &total, const CRect &clip) override;
    bool prepareDraw(int32_t frame) override;
    void draw() override;
    // Another image set or range brings other piece sizes: the pieces are laid out again.
    CError *attrImageSet(CAttrValue &value) override;
    CError *attrImageSetRange(CAttrValue &value) override;

    virtual void layoutPieces();
    virtual void alignPieces();

    bool hasPieces() const { return m_hasPieces; }
    bool isLayoutDirty() const { return m_isLayoutDirty; }
    int32_t pieceSlot(int32_t column, int32_t row) const { return m_pieceSlots[column][row]; }
    CPoint piecePosition(int32_t column, int32_t row) const {
        return CPoint{static_cast<double>(m_piecePositions[column][row][0]),
                      static_cast<double>(m_piecePositions[column][row][1])};
    }

    // The piece image of [row][column]; -1 is the filled centre.
    static constexpr int32_t kPieceImages[3][3] = {{6, 3, 7}, {1, -1, 2}, {4, 0, 5}};

private:
    // Whether the pieces were laid out for another image set or range than the one drawn with now (a look of
    // another range, a style that swaps the set).
    bool isLayoutStale() const;

    int32_t m_pieceSlots[3][3] = {};
    int32_t m_piecePositions[3][3][2] = {};
    bool m_hasBorders = true;
    bool m_isFixedFrame = false;
    bool m_hasPieces = false;
    bool m_isIgnoreColorOpacity = false;
    bool m_isLayoutDirty = true;
    const CImageSet *m_layoutSet = nullptr;
    CString m_layoutRange;
};

} // namespace tarn
