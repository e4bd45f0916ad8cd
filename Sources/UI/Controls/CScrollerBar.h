#pragma once
// Registry type "ui:scroller-bar": the scroll bar of a scrollable view. It shows one axis of the view named by
// its parent's "scrolled-view" as a thumb (offset = start of the visible window, ratio = visible fraction of
// the content, both fractions of the content) and turns drags, grip drags, right-drag zoom, page jumps with
// auto-repeat, the wheel and snapshot switches back into the view's "offset-x"/"offset-y" and
// "ratio-x"/"ratio-y". The thumb is never shorter than 40 pixels; a longer one than the visible range moves
// at half speed and keeps the range inside it.
//
// Two optional UI parameter children ".ui-param-offset" and ".ui-param-ratio" (normalised 0..1) mirror the
// position. The bar registers both under ids in init, both counting for its activity: while both are linked
// and active, a change of either is copied into the view (ratio first) and the bar follows, and every move of
// the bar is written back into them. A bar without them is not disabled; an inactive one is.
#include "Core/CTarget.h"
#include "UI/CDragInfo.h"
#include "UI/CRect.h"
#include "UI/CUIParamUpdateHandler.h"
#include "UI/CView.h"

#include <cstdint>

namespace tarn {

class CScrollerBar : public CView, public CUIParamUpdateHandler {
public:
    // Zones, the indices of `zones`.
    static constexpr int32_t kBody = 0;
    static constexpr int32_t kEndGrip = 1;
    static constexpr int32_t kStartGrip = 2;
    // The thumb is never shorter than this many pixels (not scaled: the images are fixed in size).
    static constexpr double kMinThumbPixels = 40.0;

    struct Position {
        double offset;
        double ratio;
    };
    struct Coords {
        int32_t x;
        int32_t y;
    };

    // Both bases bring their own allocation operators; the object's are the ones in use.
    using CObject::operator new;
    using CObject::operator delete;

    ~CScrollerBar() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;
    CError *onMouseExit() override;
    CError *onMouseMove(CAttrMap &params) override;
    CError *onMousePress(CAttrMap &params) override;
    CError *onMousePressR(CAttrMap &params) override;
    CError *onMouseRelease(CAttrMap &params) override;
    CError *onMouseReleaseR(CAttrMap &params) override;
    CError *onMouseWheel(CAttrMap &params) override;
    void draw() override;
    CError *handleViewAreaUpdate(const CRect &total, const CRect &clip) override;

    virtual CError *onChangeRatioBy(CAttrMap &params);
    virtual CError *onScroll(CAttrMap &params);
    virtual CError *onScrollBy(CAttrMap &params);
    virtual CError *onScrollStart(CAttrMap &params);
    virtual CError *onScrollStop();
    virtual CError *onScrollTimer();
    virtual CError *onScrolledViewChanged();
    virtual CError *onSwitchSnapshot();
    virtual CError *onUpdateScroller();

    // Clamped to [0, 1 - ratio]; a change of at most 2^-52 does nothing. writeBack sets the view's offset
    // attribute and the offset UI parameter; moveThumb moves the drawn thumb with it.
    CError *setOffset(double value, bool writeBack, bool moveThumb);
    // Clamped to [the view's min-ratio, 1]. anchor -1 keeps the start of the visible range, +1 its end, 0 its
    // centre.
    CError *setRatio(double value, int32_t anchor, bool writeBack);
    // Draw slots, image positions and zones from the thumb and the bar's size.
    void layoutThumb();
    CError *beginThumbDrag(double x, double y, bool alwaysHideCursor, bool isPan, bool allowPageJump);
    // Stores the current position in the current snapshot and shows the other one.
    CError *switchSnapshot();
    // Follows the scrolled view's offset and ratio without writing anything back.
    CError *refresh();
    // Copies the two UI parameters into the scrolled view (ratio first) when both are bound; a change of part
    // of the elements (element count not 0) is ignored.
    CError *handleRegisteredUIParamChange(CUIParamChangeInfo *info) override;

    // The UI parameter linked under the offset or ratio id while the bar's UI parameters are all active, or
    // null.
    CUIParam *offsetParam() const { return getRegisteredUIParam(m_uiParamOffsetId); }
    CUIParam *ratioParam() const { return getRegisteredUIParam(m_uiParamRatioId); }
    // Both UI parameters linked and active: the UI parameters drive the view.
    bool areUIParamsBound() const { return offsetParam() != nullptr && ratioParam() != nullptr; }

    // The bar's length along its axis and its thickness, in pixels.
    double barLength() const;
    double barThickness() const;

    double offset() const { return m_offset; }
    double ratio() const { return m_ratio; }
    double thumbOffset() const { return m_thumbOffset; }
    double thumbRatio() const { return m_thumbRatio; }
    int32_t activeZone() const { return m_activeZone; }
    int32_t hoverZone() const { return m_hoverZone; }
    int32_t scrollDelay() const { return m_scrollDelay; }
    double scrollStep() const { return m_scrollStep; }
    int32_t snapshotIndex() const { return m_snapshotIndex; }
    const Position &snapshot(int32_t index) const { return m_snapshots[index & 1]; }
    const CRect &zone(int32_t index) const { return m_zones[index]; }
    int32_t drawSlotOf(int32_t piece) const { return m_drawSlots[piece]; }
    int32_t realRangeSlot() const { return m_realRangeSlot; }
    const Coords &pieceCoords(int32_t piece) const { return m_pieceCoords[piece]; }
    CObject *scrollTimer() const { return m_scrollTimer; }
    CDragInfo &dragInfo() { return m_dragInfo; }
    bool isCursorHidden() const { return m_isCursorHidden; }
    bool isDragFromMove() const { return m_isDragFromMove; }
    bool isPressed() const { return m_isPressed; }
    bool isResizeable() const { return m_isResizeable; }
    bool isVerticalBar() const { return m_isVertical; }
    int32_t panMoveCount() const { return m_panMoveCount; }
    CView *scrolledView() { return m_scrolledView.isBound() ? m_scrolledView.find() : nullptr; }

protected:
    CScrollerBar() = default;

private:
    // The scrolled view's offset and ratio cells along the axis; 0 and 1 for a view that does not scroll.
    Position viewPosition(CView *view) const;
    // Writes a value to the view's attribute of the axis and to the UI parameter child, as a setter's
    // write-back does.
    CError *writeBack(CView *view, const char *attrX, const char *attrY, CUIParam *param, double value);
    // Gives a UI parameter the bar's own value; the change it reports back is the bar's and is not copied
    // into the view again.
    void writeUIParam(CUIParam *param, double value);
    void redraw(CView *view);
    void endMoveDrag();
    const char *viewAttr(const char *x, const char *y) const { return m_isVertical ? y : x; }

    int32_t m_drawSlots[5] = {0, 0, 0, 0, 0};
    Coords m_pieceCoords[5] = {};
    int32_t m_snapshotIndex = 0;
    int32_t m_panMoveCount = 0;
    int32_t m_hoverZone = -1;
    CDragInfo m_dragInfo;
    bool m_isCursorHidden = false;
    bool m_isDragFromMove = false;
    bool m_isPressed = false;
    bool m_isResizeable = false;
    bool m_isShowRealRange = false;
    bool m_isSnapshotsEnabled = false;
    bool m_isVertical = false;
    int32_t m_activeZone = -1;
    CRect m_zones[3];
    int32_t m_realRangeSlot = -1;
    CTarget<CView *> m_scrolledView;
    double m_offset = 0.0;
    double m_ratio = 1.0;
    // A child of the bar: released with its children.
    CObject *m_scrollTimer = nullptr;
    int32_t m_scrollDelay = 0;
    double m_scrollStep = 0.0;
    Position m_snapshots[2] = {{0.0, 1.0}, {0.0, 1.0}};
    double m_initTime = 0.0;
    int32_t m_uiParamOffsetId = -1;
    int32_t m_uiParamRatioId = -1;
    // Set while the bar writes its own UI parameters.
    bool m_isWritingUIParam = false;
    double m_thumbOffset = 0.0;
    double m_thumbRatio = 1.0;
};

} // namespace tarn
