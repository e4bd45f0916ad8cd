#pragma once
// The placement base of every view: the view's place in the view tree (parent and root view), its layout
// node, z-index and layer flags, the 32 placement attributes, and the opacities, disabled state and redraw
// marks that go with them. The view class completes it with the area's update handler and the relayout.
#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Core/CString.h"
#include "UI/CRect.h"

#include <cstdint>

namespace tarn {

class CSectorMap;
class CViewArea;
class CViewAreaUpdateHandler;

class CViewBasePlacement : public CObject {
public:
    // Changes of doubles below this drive no notification, recursion or redraw.
    static constexpr double kEpsilon = 2.220446049250313e-16;
    // Rectangles narrower or lower than this are empty.
    static constexpr double kMinExtent = 1e-5;

    CViewBasePlacement() = default;
    ~CViewBasePlacement() override;

    static void buildAttrTable(CObjectClass *record);

    // The last link of the view's init chain: parent and root view, layout node, z-index, layer flags.
    CError *init() override;

    // The 32 placement attributes, in the order the table registers them.
    virtual CError *attrAlignmentH(CAttrValue &value);
    virtual CError *attrAlignmentV(CAttrValue &value);
    virtual CError *attrCompactWidth(CAttrValue &value);
    virtual CError *attrCompactHeight(CAttrValue &value);
    virtual CError *attrDrawOpacity(CAttrValue &value);
    virtual CError *attrHint(CAttrValue &value);
    virtual CError *attrInlineAlignmentH(CAttrValue &value);
    virtual CError *attrInlineAlignmentV(CAttrValue &value);
    virtual CError *attrInnerBorder(CAttrValue &value);
    virtual CError *attrIsDisabled(CAttrValue &value);
    virtual CError *attrIsHidden(CAttrValue &value);
    virtual CError *attrIsInlineVertical(CAttrValue &value);
    virtual CError *attrIsNewInlineRow(CAttrValue &value);
    virtual CError *attrIsVisible(CAttrValue &value);
    virtual CError *attrMaxWidth(CAttrValue &value);
    virtual CError *attrMaxHeight(CAttrValue &value);
    virtual CError *attrMinRatioX(CAttrValue &value);
    virtual CError *attrMinRatioY(CAttrValue &value);
    virtual CError *attrMinWidth(CAttrValue &value);
    virtual CError *attrMinHeight(CAttrValue &value);
    virtual CError *attrOffsetX(CAttrValue &value);
    virtual CError *attrOffsetY(CAttrValue &value);
    virtual CError *attrOpacity(CAttrValue &value);
    virtual CError *attrOuterBorder(CAttrValue &value);
    virtual CError *attrPlacement(CAttrValue &value);
    virtual CError *attrRatioX(CAttrValue &value);
    virtual CError *attrRatioY(CAttrValue &value);
    virtual CError *attrScrollerWidth(CAttrValue &value);
    virtual CError *attrScrollerHeight(CAttrValue &value);
    virtual CError *attrSpread(CAttrValue &value);
    virtual CError *attrWidth(CAttrValue &value);
    virtual CError *attrHeight(CAttrValue &value);
    // Runs the layout pass and re-evaluates the hover view.
    virtual CError *relayout() = 0;
    // The view's face towards its layout node.
    virtual CViewAreaUpdateHandler *areaHandler() = 0;

    // A border text ("L8 R14 B6") into left, top, right, bottom; a syntax fault is logged and stops the parse.
    void parseBorder(const CString &text, double &left, double &top, double &right, double &bottom, bool round,
                     bool scale) const;

    // The view or an ancestor view is disabled.
    static bool isEffectivelyDisabled(const CViewBasePlacement *view);
    // Marks the whole view for the next render frame.
    void invalidate();
    // Marks a part, in coordinates of the view's total rectangle.
    void invalidateRect(const CRect &rect);
    void invalidateDescendants();
    CError *setDisabled(bool disabled);
    void setOpacity(double value);
    void updateTotalOpacity();
    void updateTotalDrawOpacity();

    CViewBasePlacement *parentView() const { return m_parentView; }
    CViewBasePlacement *rootView() const { return m_rootView; }
    CViewArea *viewArea() const { return m_viewArea; }
    CSectorMap *sectorMap() const { return m_sectorMap; }
    int32_t zIndex() const { return m_zIndex; }
    double opacity() const { return m_opacity; }
    double totalOpacity() const { return m_totalOpacity; }
    double drawOpacity() const { return m_drawOpacity; }
    double totalDrawOpacity() const { return m_totalDrawOpacity; }
    const CString &hint() const { return m_hint; }
    bool isDecorative() const { return m_isDecorative; }
    bool isDisabled() const { return m_isDisabled; }
    bool isDynamic() const { return m_isDynamic; }
    bool isFullyDirty() const { return m_isFullyDirty; }
    bool isScrollable() const { return m_isScrollable; }
    int32_t prepareDrawFrame() const { return m_prepareDrawFrame; }
    const CArray<CRect *, 32, true> &dirtyRects() const { return m_dirtyRects; }
    // The render frame's end of the marks: clears them once the marked sectors are known.
    void clearDirty();

protected:
    int32_t m_prepareDrawFrame = 0;
    CSectorMap *m_sectorMap = nullptr;
    CArray<CRect *, 32, true> m_dirtyRects;
    double m_drawOpacity = 1.0;
    double m_totalDrawOpacity = 1.0;
    CString m_hint;
    bool m_isDecorative = false;
    bool m_isDisabled = false;
    bool m_isDynamic = false;
    bool m_isFullyDirty = false;
    bool m_isScrollable = false;
    double m_opacity = 1.0;
    double m_totalOpacity = 1.0;
    CViewBasePlacement *m_parentView = nullptr;
    CViewBasePlacement *m_rootView = nullptr;
    CViewArea *m_viewArea = nullptr;
    int32_t m_zIndex = 0;

private:
    void computeZIndex();
    CError *attrSize(CAttrValue &value, bool width);
    CError *attrLimit(CAttrValue &value, bool width, bool isMin);
    CError *attrAlignment(CAttrValue &value, bool vertical, bool inlineChildren);
    CError *applyOpacity(double value, bool draw);
    void queueRedraw();
};

} // namespace tarn
