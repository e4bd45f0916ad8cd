/*
 * Drives a scroll bar that follows one axis of a scrolled view: m_offset is the start of the
 * visible part and m_ratio its share, both in 0..1. Changes from mouse, wheel, events, the timer
 * or the two UI parameters go through setOffset and setRatio. These clamp the values, write them
 * back to the view's offset-/ratio- attributes and the UI parameters, and move the thumb. The
 * thumb (m_thumbOffset, m_thumbRatio) can be drawn longer than the range, down to kMinThumbPixels.
 * layoutThumb turns it into five image slots and three hit zones. A press selects a zone and later
 * moves apply the drag delta until release.
 */
#include "UI/Controls/CScrollerBar.h"

#include "Core/CObjectClass.h"
#include "Core/PassOn.h"
#include "UI/CUIParam.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaSolver.h"
#include "UI/CViewColorSet.h"
#include "UI/CWindowSharedData.h"
#include "UI/RenderClock.h"

#include <cmath>

namespace tarn {

namespace {

// Unit path attached to errors raised by this code's own operations.
const char *const kUnit = "Sources/UI/Controls/CScrollerBar";
// The table entries report the class header, which shares the unit path.
const char *const kHeader = "Sources/UI/Controls/CScrollerBar";
// Tolerance under which an offset or ratio change counts as none and is ignored.
constexpr double kEpsilon = 2.220446049250313e-16;
const char *const kUIParamOffset = ".ui-param-offset";
const char *const kUIParamRatio = ".ui-param-ratio";
// Mouse button codes of "button" on a move.
constexpr int32_t kButtonLeft = 'L';
constexpr int32_t kButtonRight = 'R';

// Each macro wraps an operation as an event handler that casts the object back to the bar and tags
// any error with the header location.
#define TARN_SCROLLER_EVENT(Operation)                                                                                 \
    static_cast<CEventHandler>([](CObject *object) {                                                                   \
        return withLocation(static_cast<CScrollerBar *>(object)->Operation(), kHeader, __LINE__);                      \
    })
#define TARN_SCROLLER_PARAM_EVENT(Operation)                                                                           \
    static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) {                                            \
        return withLocation(static_cast<CScrollerBar *>(object)->Operation(params), kHeader, __LINE__);                \
    })

// A parameter the map lacks reads as 0 or false.
double paramReal(CAttrMap &params, const char *name) {
    const auto *node = params.find(name);
    return node != nullptr ? node->value.getReal() : 0.0;
}

bool paramBool(CAttrMap &params, const char *name) {
    const auto *node = params.find(name);
    return node != nullptr && node->value.getBool();
}

int32_t paramInt(CAttrMap &params, const char *name) {
    const auto *node = params.find(name);
    return node != nullptr ? node->value.getInt() : 0;
}

double clampTo(double value, double low, double high) { return value < low ? low : (value > high ? high : value); }

// Tenths of a pixel, halves away from zero.
double tenths(double value) { return roundHalfAway(value * 10.0) * 0.1; }

// Half-open test: a point on the right or bottom edge falls outside.
bool contains(const CRect &rect, double x, double y) {
    return x >= rect.x && y >= rect.y && x < rect.x + rect.width && y < rect.y + rect.height;
}

} // namespace

CScrollerBar::~CScrollerBar() = default;

// The record is set only when the allocation succeeded.
CObject *CScrollerBar::create(CObjectClass *record) {
    auto *bar = new CScrollerBar();
    if (bar != nullptr)
        bar->setClassRecord(record);
    return bar;
}

void CScrollerBar::buildAttrTable(CObjectClass *record) {
    CView::buildAttrTable(record);
    record->addEvent("change-ratio-by", TARN_SCROLLER_PARAM_EVENT(onChangeRatioBy));
    record->addEvent("scroll", TARN_SCROLLER_PARAM_EVENT(onScroll));
    record->addEvent("scroll-by", TARN_SCROLLER_PARAM_EVENT(onScrollBy));
    record->addEvent("scroll-start", TARN_SCROLLER_PARAM_EVENT(onScrollStart));
    record->addEvent("scroll-stop", TARN_SCROLLER_EVENT(onScrollStop));
    record->addEvent("scroll-timer", TARN_SCROLLER_EVENT(onScrollTimer));
    record->addEvent("scrolled-view-changed", TARN_SCROLLER_EVENT(onScrolledViewChanged));
    record->addEvent("switch-snapshot", TARN_SCROLLER_EVENT(onSwitchSnapshot));
    record->addEvent("update-scroller", TARN_SCROLLER_EVENT(onUpdateScroller));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("is-resizeable", CAttrType::boolean);
    record->declareAttr("is-show-real-range", CAttrType::boolean);
    record->declareAttr("is-snapshots-enabled", CAttrType::boolean);
    record->declareAttr("is-vertical", CAttrType::boolean);
    record->declareAttr("scroll-fps", CAttrType::real);
    record->declareAttr("timer-tag", CAttrType::text);
}

#undef TARN_SCROLLER_EVENT
#undef TARN_SCROLLER_PARAM_EVENT

// --- lifecycle ---

CError *CScrollerBar::init() {
    TARN_PASS_ON(CView::init());

    // A bar without UI parameters is not disabled; one whose UI parameters are inactive is.
    m_disableWhenUnlinked = false;
    // The returned ids identify the two UI parameters, the offset and the ratio, in change
    // notifications.
    m_uiParamOffsetId = registerUIParam(kUIParamOffset, true);
    m_uiParamRatioId = registerUIParam(kUIParamRatio, true);
    m_snapshotIndex = 0;
    m_isResizeable = getAttrBool("is-resizeable");
    m_isShowRealRange = getAttrBool("is-show-real-range");
    m_isSnapshotsEnabled = getAttrBool("is-snapshots-enabled");
    m_isVertical = getAttrBool("is-vertical");
    // Start time for the window in setRatio during which the parent's shown state changes at once
    // rather than morphing.
    m_initTime = renderClock();

    // One draw slot per thumb piece, indexed like the image numbers in layoutThumb and draw. The
    // real-range slot exists only when that option is set, so m_realRangeSlot is checked before
    // use.
    for (int32_t &slot : m_drawSlots)
        slot = addDrawSlot();
    if (m_isShowRealRange)
        m_realRangeSlot = addDrawSlot();

    CAttrMap timerAttrs;
    const double fps = getAttrReal("scroll-fps");
    // A missing or non-finite scroll-fps is passed to the timer as 0.
    timerAttrs.findOrInsert("fps")->value.setReal(std::isfinite(fps) ? fps : 0.0);
    TARN_PASS_ON(createChild(&m_scrollTimer, getAttrString("timer-tag"), "scroll-timer", true, &timerAttrs, nullptr));

    // Slot names are set only on a color set the bar owns, never on a borrowed one.
    if (colorSet() != nullptr && !isColorSetBorrowed()) {
        colorSet()->setSlotName(0, emptyString);
        colorSet()->setSlotName(1, "Edge");
    }

    CObject *parent = getParent();
    // A resizeable bar shows its parent from the start; a fixed one shows it or hides it in
    // setRatio depending on the ratio.
    if (m_isResizeable && parentCView() != nullptr)
        TARN_PASS_ON(parentCView()->setState("shown", true));

    if (parent != nullptr) {
        // The scrolled view is found through the parent's scrolled-view attribute. A change of
        // that attribute raises scrolled-view-changed on the bar.
        m_scrolledView.bind(parent, emptyString, "scrolled-view-changed", this, "scrolled-view");
        const CString fullName = parent->resolveFullName(parent->getAttrString("scrolled-view"));
        // The view's update-scroller events bring the bar back into line with it.
        if (!fullName.isEmpty())
            listenObject(fullName, "update-scroller", "update-scroller");
    }
    return nullptr;
}

// --- the UI parameter face ---

CError *CScrollerBar::handleRegisteredUIParamChange(CUIParamChangeInfo *info) {
    // Changes with a nonzero element count and changes the bar itself made through writeUIParam
    // are ignored, so a write never loops back into the view.
    if (info == nullptr || info->elementCount != 0 || m_isWritingUIParam)
        return nullptr;
    CView *view = scrolledView();
    if (view == nullptr || !areUIParamsBound())
        return nullptr;
    // Both parameters are read, whichever one changed, and pushed to the view. refresh then takes
    // the final values back from the view.
    const double r = ratioParam()->getNormalizedValue(0).value[0];
    const double o = offsetParam()->getNormalizedValue(0).value[0];
    TARN_PASS_ON(view->setAttrReal(viewAttr("ratio-x", "ratio-y"), r, true));
    TARN_PASS_ON(view->setAttrReal(viewAttr("offset-x", "offset-y"), o, true));
    return withLocation(refresh(), kUnit, __LINE__, getFullName());
}

void CScrollerBar::writeUIParam(CUIParam *param, double value) {
    if (param == nullptr)
        return;
    CUIParamValue record;
    record.value[0] = value;
    // The previous flag is restored rather than cleared, so a write nested inside another keeps
    // the outer guard in place.
    const bool wasWriting = m_isWritingUIParam;
    m_isWritingUIParam = true;
    param->setNormalizedValue(0, &record);
    m_isWritingUIParam = wasWriting;
}

// --- events ---

CError *CScrollerBar::onScroll(CAttrMap &params) {
    return withLocation(setOffset(paramReal(params, "offset"), true, true), kUnit, __LINE__, getFullName());
}

CError *CScrollerBar::onScrollBy(CAttrMap &params) {
    // delta is in the same 0..1 units as the offset.
    return withLocation(setOffset(m_offset + paramReal(params, "delta"), true, true), kUnit, __LINE__, getFullName());
}

CError *CScrollerBar::onChangeRatioBy(CAttrMap &params) {
    // A fixed bar ignores ratio changes from this event.
    if (!m_isResizeable)
        return nullptr;
    return withLocation(setRatio(m_ratio + paramReal(params, "delta"), 0, true), kUnit, __LINE__, getFullName());
}

CError *CScrollerBar::onSwitchSnapshot() { return withLocation(switchSnapshot(), kUnit, __LINE__, getFullName()); }

CError *CScrollerBar::onUpdateScroller() {
    // A drag owns the position until its release.
    if (m_activeZone != -1)
        return nullptr;
    return withLocation(refresh(), kUnit, __LINE__, getFullName());
}

CError *CScrollerBar::onScrollStart(CAttrMap &params) {
    // Each tick moves a tenth of delta. A page jump sends 10 * ratio, so each tick scrolls one
    // visible page: ratio 0.2 gives steps of 0.2.
    m_scrollStep = paramReal(params, "delta") * 0.1;
    // The first step happens at once. Setting the delay only afterwards makes the next four ticks
    // pass without moving, then one step per tick follows.
    TARN_PASS_ON(onScrollTimer());
    m_scrollDelay = 4;
    // A second start while one runs keeps the one subscription (listeners are kept per sender and event), so
    // a single stop ends the repetition.
    if (m_scrollTimer != nullptr)
        listenObject(m_scrollTimer->getFullName(), "tick", "scroll-timer");
    return nullptr;
}

CError *CScrollerBar::onScrollTimer() {
    if (m_scrollDelay > 0) {
        --m_scrollDelay;
        return nullptr;
    }
    return withLocation(setOffset(m_offset + m_scrollStep, true, true), kUnit, __LINE__, getFullName());
}

// Dropping the tick subscription ends the repetition; the delay is reset for the next start.
CError *CScrollerBar::onScrollStop() {
    if (m_scrollTimer != nullptr)
        unlistenObject(m_scrollTimer->getFullName(), "tick");
    m_scrollDelay = 0;
    return nullptr;
}

CError *CScrollerBar::onScrolledViewChanged() {
    if (scrolledView() == nullptr)
        return nullptr;
    // With bound UI parameters their values are applied to the new view as if the ratio had
    // changed. Otherwise the view's area is forced to report, which leads to handleViewAreaUpdate
    // and a thumb layout.
    if (areUIParamsBound()) {
        CUIParamChangeInfo info;
        info.param = ratioParam();
        info.id = m_uiParamRatioId;
        return withLocation(handleRegisteredUIParamChange(&info), kUnit, __LINE__, getFullName());
    }
    CViewArea *area = viewArea();
    if (area != nullptr && area->solver() != nullptr) {
        area->setForceReport();
        area->solver()->queueRectUpdate(area);
    }
    return nullptr;
}

// --- following the view ---

CScrollerBar::Position CScrollerBar::viewPosition(CView *view) const {
    CViewArea *area = view != nullptr ? view->viewArea() : nullptr;
    // A view without a scrollable area counts as fully visible: offset 0, ratio 1.
    if (area == nullptr || !area->isScrollable())
        return {0.0, 1.0};
    return {area->cell(m_isVertical ? CViewArea::kOffsetY : CViewArea::kOffsetX),
            area->cell(m_isVertical ? CViewArea::kRatioY : CViewArea::kRatioX)};
}

CError *CScrollerBar::refresh() {
    CView *view = scrolledView();
    if (view == nullptr)
        return nullptr;
    const Position position = viewPosition(view);
    // The view's values are not written back to it. The first offset is clamped against the old
    // ratio, and setRatio with anchor 0 also moves the offset. Example: old ratio 0.5, view at
    // offset 0.8 and ratio 0.2. The first call clamps to 0.5, the ratio becomes 0.2, and the last
    // call reaches 0.8.
    TARN_PASS_ON(setOffset(position.offset, false, true));
    TARN_PASS_ON(setRatio(position.ratio, 0, false));
    // Again, now clamped against the new ratio.
    TARN_PASS_ON(setOffset(position.offset, false, true));
    layoutThumb();
    return nullptr;
}

CError *CScrollerBar::handleViewAreaUpdate(const CRect &total, const CRect &clip) {
    TARN_PASS_ON(CView::handleViewAreaUpdate(total, clip));
    layoutThumb();
    return nullptr;
}

// --- setters ---

double CScrollerBar::barLength() const {
    const CViewArea *area = viewArea();
    if (area == nullptr)
        return 0.0;
    // Length and thickness come from the total rect: height and width for a vertical bar, swapped
    // for a horizontal one. Without an area both are 0, and the setters and layout treat a length
    // under 0.1 as no bar.
    return m_isVertical ? area->totalRect().height : area->totalRect().width;
}

double CScrollerBar::barThickness() const {
    const CViewArea *area = viewArea();
    if (area == nullptr)
        return 0.0;
    return m_isVertical ? area->totalRect().width : area->totalRect().height;
}

CError *CScrollerBar::writeBack(CView *view, const char *attrX, const char *attrY, CUIParam *param, double value) {
    TARN_PASS_ON(view->setAttrReal(viewAttr(attrX, attrY), value, true));
    writeUIParam(param, value);
    return nullptr;
}

void CScrollerBar::redraw(CView *view) {
    invalidate();
    if (view != nullptr)
        view->invalidate();
}

// doWriteBack sends the new offset to the view and the UI parameter. moveThumb lets the thumb
// follow; it is off when setRatio places the thumb itself.
CError *CScrollerBar::setOffset(double value, bool doWriteBack, bool moveThumb) {
    CView *view = scrolledView();
    if (view == nullptr)
        return nullptr;
    // Example: ratio 0.3 and value 0.9 give 0.7, so the range ends at 1. A negative value gives 0.
    const double next = value < 0.0 ? 0.0 : std::fmin(value, 1.0 - m_ratio);
    const double diff = next - m_offset;
    // An unchanged offset returns before any write, layout or redraw.
    if (!(std::fabs(diff) > kEpsilon))
        return nullptr;
    m_offset = next;

    if (moveThumb) {
        double start;
        // A thumb no longer than the range moves with it one to one.
        if (m_thumbRatio <= m_ratio) {
            start = m_thumbOffset + diff;
        } else {
            // An enlarged thumb moves at half speed and keeps the visible range inside it.
            start = m_thumbOffset + diff / 2.0;
            if (diff < 0.0 && start > next)
                start = next;
            else if (diff > 0.0 && m_ratio + next > m_thumbRatio + start)
                start = m_ratio + next - m_thumbRatio;
        }
        // The thumb is clamped like the offset, against its own length.
        m_thumbOffset = start < 0.0 ? 0.0 : std::fmin(start, 1.0 - m_thumbRatio);
    }

    if (doWriteBack)
        TARN_PASS_ON(writeBack(view, "offset-x", "offset-y", offsetParam(), m_offset));
    layoutThumb();
    redraw(view);
    return nullptr;
}

CError *CScrollerBar::setRatio(double value, int32_t anchor, bool doWriteBack) {
    CView *view = scrolledView();
    const double length = barLength();
    // A bar with no length cannot scale its minimum thumb, so nothing changes.
    if (view == nullptr || length < 0.1)
        return nullptr;
    const CViewArea *viewArea = view->viewArea();
    // The smallest ratio comes from the view area per axis; only a view without an area uses
    // 0.0001.
    const double minRatio =
        viewArea != nullptr ? (m_isVertical ? viewArea->minRatioY() : viewArea->minRatioX()) : 0.0001;
    const double f = value < minRatio ? minRatio : std::fmin(value, 1.0);
    double delta = f - m_ratio;
    if (!(std::fabs(delta) > kEpsilon))
        return nullptr;
    const double t = m_offset;
    const double oldRatio = m_ratio;
    const double oldThumbOffset = m_thumbOffset;
    const double oldThumbRatio = m_thumbRatio;
    // m is the minimum thumb as a share of the bar. A bar shorter than kMinThumbPixels gives m =
    // 1.
    const double m = std::fmin(length, kMinThumbPixels) / length;
    double thumbOffset = m_thumbOffset;
    double thumbRatio = m_thumbRatio;

    // anchor < 0 keeps the start (end grip), 0 keeps the centre (right-drag, wheel, refresh,
    // events), and > 0 keeps the end (start grip).
    if (anchor < 0) {
        // The range may not run past 1: offset 0.7 with value 0.5 gives ratio 0.3.
        const double ratio = t > 1.0 - f ? 1.0 - t : f;
        m_ratio = ratio;
        if (ratio > m) {
            thumbOffset = t;
            thumbRatio = ratio;
        } else {
            thumbRatio = m;
            // The thumb's end follows the range's end.
            if (ratio > oldRatio && t - m + ratio > oldThumbOffset)
                thumbOffset = t + ratio - m;
        }
    } else if (anchor == 0) {
        m_ratio = f;
        // The start moves back by half the change, which keeps the centre. Example: offset 0.5,
        // ratio 0.2 to 0.4 gives offset 0.4, centre 0.6 both times. A range that would end past
        // 1.01 is pushed to end at 1.
        const double target = t > 1.01 - f ? 1.0 - f : t - delta / 2.0;
        // The offset is written before m_thumbOffset is read below, since the centred thumb is
        // placed from the new offset.
        TARN_PASS_ON(setOffset(target, doWriteBack, false));
        if (m > m_ratio) {
            // The minimum thumb is centred on the range.
            thumbRatio = m;
            thumbOffset = clampTo((m_ratio - m) / 2.0 + m_offset, 0.0, 1.0 - m);
        } else {
            thumbOffset = m_offset;
            thumbRatio = m_ratio;
        }
    } else {
        // The start cannot pass 0.
        if (t - delta < 0.0)
            delta = t;
        const double ratio = oldRatio + delta;
        const double nextOffset = t - delta;
        m_ratio = ratio;
        if (ratio > m) {
            thumbRatio = ratio;
            thumbOffset = clampTo(nextOffset, 0.0, 1.0 - ratio);
        } else {
            thumbRatio = m;
            // A growing range whose start passes the thumb start, while the range still ends
            // inside the thumb, puts the thumb start on the range start. Otherwise the thumb keeps
            // its end.
            if (ratio > oldRatio && oldThumbOffset > t && oldThumbOffset + oldThumbRatio > ratio + t)
                thumbOffset = t;
            else
                thumbOffset = oldThumbOffset + oldThumbRatio - m;
        }
        TARN_PASS_ON(setOffset(nextOffset, doWriteBack, false));
    }
    m_thumbOffset = thumbOffset;
    m_thumbRatio = thumbRatio;

    if (doWriteBack)
        TARN_PASS_ON(writeBack(view, "ratio-x", "ratio-y", ratioParam(), m_ratio));

    // A fixed bar hides its parent while the whole range is visible and shows it otherwise.
    if (!m_isResizeable && parentCView() != nullptr) {
        // Right after opening the bar takes its place at once; later it morphs.
        const bool immediate = renderClock() - m_initTime < 1.0;
        TARN_PASS_ON(std::fabs(m_ratio - 1.0) <= kEpsilon ? parentCView()->unsetState("shown", immediate)
                                                          : parentCView()->setState("shown", immediate));
    }
    layoutThumb();
    redraw(view);
    return nullptr;
}

// --- geometry ---

void CScrollerBar::layoutThumb() {
    const double length = barLength();
    if (length < 0.1)
        return;
    const double thickness = barThickness();
    double width = 0.0;
    double e = 0.0;
    double h = 0.0;
    double f = 0.0;
    double g = 0.0;
    // Each piece's length along the axis comes from its image: the height on a vertical bar and
    // the width on a horizontal one. Image 2 caps the thumb's start and image 1 its end.
    getImageSize(2, true, width, e);
    if (!m_isVertical)
        e = width;
    getImageSize(1, true, width, h);
    if (!m_isVertical)
        h = width;
    // Only a resizeable bar has grips (images 4 and 3). Otherwise f and g stay 0, the grip zones
    // have no size and the body zone covers the whole thumb.
    if (m_isResizeable) {
        getImageSize(4, true, width, f);
        if (!m_isVertical)
            f = width;
        getImageSize(3, true, width, g);
        if (!m_isVertical)
            g = width;
    }

    // A rectangle from start along the axis, across the whole thickness.
    const auto along = [this, thickness](double start, double size) {
        return m_isVertical ? CRect{0.0, start, thickness, size} : CRect{start, 0.0, size, thickness};
    };
    const double b = m_thumbOffset * length;
    const double c = m_thumbRatio * length;

    // The actual visible range is drawn as a strip over the middle fifth of the thickness, from
    // 0.4 to 0.6, so it stays visible under a longer thumb.
    if (m_isShowRealRange && m_realRangeSlot >= 0) {
        const double start = m_offset * length;
        const double size = m_ratio * length;
        setDrawSlotRect(m_realRangeSlot, m_isVertical ? CRect{0.4 * thickness, start, 0.2 * thickness, size}
                                                      : CRect{start, 0.4 * thickness, size, 0.2 * thickness});
    }
    // The caps and body start at tenths of a pixel. The body fills the thumb between the caps, so
    // it gets c - e - h.
    setDrawSlotRect(m_drawSlots[2], along(tenths(b), e));
    setDrawSlotRect(m_drawSlots[0], along(tenths(b + e), c - e - h));
    setDrawSlotRect(m_drawSlots[1], along(tenths(b + c - h), h));
    setDrawSlotRect(m_drawSlots[4], along(b, f));
    setDrawSlotRect(m_drawSlots[3], along(b + c - g, g));

    // The body zone lies between the grips, so a press on a grip is not also a press on the body.
    m_zones[kBody] = along(b + f, c - g - f);
    m_zones[kEndGrip] = along(b + c - g, g);
    m_zones[kStartGrip] = along(b, f);

    for (int32_t piece = 0; piece < 5; ++piece)
        getAlignedImageCoords(piece, true, m_isVertical ? 0 : -1, m_isVertical ? -1 : 0, m_drawSlots[piece],
                              m_pieceCoords[piece].x, m_pieceCoords[piece].y);
}

// --- drawing ---

void CScrollerBar::draw() {
    // A borrowed color set is never switched, so hover states only show on an owned one.
    CViewColorSet *colors = !isColorSetBorrowed() ? colorSet() : nullptr;
    const auto select = [colors](const char *state) {
        if (colors != nullptr)
            colors->selectState(state);
    };
    // The hover state is selected before each group of pieces. A hovered body highlights the caps
    // and the body, and each grip shows hover on its own.
    select(m_hoverZone == kBody ? "Hilite" : "");
    drawImage(0, true, m_pieceCoords[0].x, m_pieceCoords[0].y, m_drawSlots[0], 1.0, !m_isVertical, m_isVertical, false);
    drawImage(1, true, m_pieceCoords[1].x, m_pieceCoords[1].y, m_drawSlots[1], 1.0, false, false, false);
    drawImage(2, true, m_pieceCoords[2].x, m_pieceCoords[2].y, m_drawSlots[2], 1.0, false, false, false);
    if (m_isResizeable) {
        select(m_hoverZone == kEndGrip ? "Hover" : "");
        drawImage(3, true, m_pieceCoords[3].x, m_pieceCoords[3].y, m_drawSlots[3], 1.0, false, false, false);
        select(m_hoverZone == kStartGrip ? "Hover" : "");
        drawImage(4, true, m_pieceCoords[4].x, m_pieceCoords[4].y, m_drawSlots[4], 1.0, false, false, false);
    }
    // The real-range strip is drawn last, inverted over the pieces.
    if (m_isShowRealRange && m_realRangeSlot >= 0)
        invertDrawSlot(m_realRangeSlot);
}

// --- snapshots ---

CError *CScrollerBar::switchSnapshot() {
    if (!m_isSnapshotsEnabled)
        return nullptr;
    CView *view = scrolledView();
    if (view == nullptr)
        return nullptr;
    const Position current = viewPosition(view);
    // The current view position is stored in the slot being left, and the other slot is restored.
    // Example: index 0 saves to slot 0, restores slot 1 and becomes 1; the next call saves to slot
    // 1 and restores slot 0. Double clicks thus toggle between two positions.
    const int32_t o = m_snapshotIndex;
    m_snapshotIndex = 1 - o;
    m_snapshots[o] = current;
    const Position restored = m_snapshots[1 - o];
    TARN_PASS_ON(view->setAttrReal(viewAttr("offset-x", "offset-y"), restored.offset, true));
    TARN_PASS_ON(view->setAttrReal(viewAttr("ratio-x", "ratio-y"), restored.ratio, true));
    // The view updates its scroller from the restored values, which makes the bar refresh.
    TARN_PASS_ON(view->updateScroller());
    writeUIParam(offsetParam(), restored.offset);
    writeUIParam(ratioParam(), restored.ratio);
    // Hover is cleared because the thumb usually no longer lies under the pointer.
    m_hoverZone = -1;
    invalidate();
    return nullptr;
}

// --- mouse ---

void CScrollerBar::endMoveDrag() {
    m_dragInfo.endDrag();
    m_activeZone = -1;
    if (CView *view = scrolledView())
        view->invalidate();
    m_isDragFromMove = false;
}

CError *CScrollerBar::beginThumbDrag(double x, double y, bool alwaysHideCursor, bool isPan, bool allowPageJump) {
    const auto start = [&](int32_t zone, bool hide) -> CError * {
        m_activeZone = zone;
        // A drag begun from a move never hides the pointer, whatever the caller asked.
        if (m_isDragFromMove) {
            hide = false;
            m_isCursorHidden = false;
        } else {
            m_isCursorHidden = hide;
        }
        TARN_PASS_ON(m_dragInfo.beginDrag(this, nullptr, m_isVertical, hide, false));
        if (!m_isResizeable) {
            // The drag cannot push the offset below 0 or beyond 1 - ratio.
            const double length = barLength();
            // The drag's axis range in pixels is measured from the current offset. Example: bar
            // 400, offset 0.25, ratio 0.5 gives -100 to +100.
            m_dragInfo.setAxisRange(-m_offset * length, (1.0 - m_ratio) * length - m_offset * length);
        }
        return nullptr;
    };

    if (isPan) {
        // A pan always drags the body and does not restart a body drag already running.
        if (m_activeZone != kBody)
            if (CError *error = start(kBody, true))
                return error;
    } else {
        for (int32_t zone = 0; zone < 3; ++zone) {
            if (zone == m_activeZone || !contains(m_zones[zone], x, y))
                continue;
            // Every zone's drag hides the pointer, holds it at the press point while the hand goes past the
            // bar's ends and puts it back on the thumb at the release, whether or not the thumb is drawn longer
            // than the range (at 40 px, unscaled, that depends on the editor's scale).
            if (CError *error = start(zone, true))
                return error;
        }
    }

    // A press that hit no zone scrolls by pages toward the press side, repeating through
    // scroll-start until scroll-stop. A right press passes alwaysHideCursor true and so never
    // jumps pages.
    if (allowPageJump && m_activeZone == -1 && !alwaysHideCursor) {
        const double along = m_isVertical ? y : x;
        const double bodyStart = m_isVertical ? m_zones[kBody].y : m_zones[kBody].x;
        const double direction = along < bodyStart ? -1.0 : 1.0;
        CAttrMap params;
        params.findOrInsert("delta")->value.setReal(direction * 10.0 * m_ratio);
        TARN_PASS_ON(runEvent("scroll-start", params));
    }
    return nullptr;
}

CError *CScrollerBar::onMouseMove(CAttrMap &params) {
    TARN_PASS_ON(CView::onMouseMove(params));
    const double length = barLength();
    if (length < 0.1)
        return nullptr;
    const double x = paramReal(params, "x");
    const double y = paramReal(params, "y");
    const bool isPan = paramBool(params, "is-pan");
    const int32_t button = paramInt(params, "button");

    // The left button held without a press on this bar, inside a popup window, starts a body or
    // grip drag from the move. Later moves then follow it until a press or exit ends it.
    if (button == kButtonLeft && !m_isPressed && rootCView() != nullptr &&
        rootCView()->getAttrBool("is-popup-window")) {
        // A popup list is dragged while the button that opened it is still held.
        m_isDragFromMove = true;
        TARN_PASS_ON(beginThumbDrag(x, y, false, isPan, false));
    }

    bool hovers = false;
    bool mustRedraw = false;
    for (int32_t zone = 0; zone < 3; ++zone) {
        // Hover only changes while no drag is running and no pan is in progress.
        if (m_activeZone == -1 && !isPan && contains(m_zones[zone], x, y)) {
            hovers = true;
            if (zone != m_hoverZone) {
                m_hoverZone = zone;
                mustRedraw = true;
            }
        }
        if (zone != m_activeZone)
            continue;
        m_dragInfo.update(paramBool(params, "is-shift"));
        if (m_isCursorHidden) {
            bool repark;
            // A pan brings the hidden pointer back on every tenth move. Other drags do so only
            // once the pointer leaves the bar along the axis.
            if (isPan)
                repark = ++m_panMoveCount % 10 == 0;
            else {
                const double along = m_isVertical ? y : x;
                repark = along < 0.0 || along > length;
            }
            if (repark)
                m_dragInfo.confineCursor(true);
        }
        // The pixel delta is turned into the 0..1 scale: 40 px on a 400 px bar moves 0.1.
        const double d = (m_isVertical ? m_dragInfo.deltaY : m_dragInfo.deltaX) / length;
        CError *error;
        if (zone == kEndGrip)
            error = setRatio(m_ratio + d, -1, true);
        else if (zone == kStartGrip)
            error = setRatio(m_ratio - d, 1, true);
        else if (m_isResizeable && button == kButtonRight)
            // Right-drag zooms about the centre: right or up widens the range.
            error = setRatio(m_isVertical ? m_ratio - d : m_ratio + d, 0, true);
        else
            error = setOffset(m_offset + d, true, true);
        TARN_PASS_ON(error);
    }

    if (!hovers && m_activeZone == -1) {
        m_hoverZone = -1;
        invalidate();
    } else if (mustRedraw) {
        invalidate();
    }
    return nullptr;
}

CError *CScrollerBar::onMousePress(CAttrMap &params) {
    TARN_PASS_ON(CView::onMousePress(params));
    // A press ends any drag started from a move before a new drag can begin.
    if (m_isDragFromMove)
        endMoveDrag();
    m_isPressed = true;
    if (scrolledView() == nullptr)
        return nullptr;
    const bool isPan = paramBool(params, "is-pan");
    // A double click goes to snapshots only when they are enabled, and never during a pan.
    if (paramBool(params, "is-double-click") && !isPan && m_isSnapshotsEnabled)
        return withLocation(switchSnapshot(), kUnit, __LINE__, getFullName());
    TARN_PASS_ON(beginThumbDrag(paramReal(params, "x"), paramReal(params, "y"), false, isPan, true));
    if (isPan) {
        m_hoverZone = kBody;
        invalidate();
    }
    return nullptr;
}

CError *CScrollerBar::onMousePressR(CAttrMap &params) {
    TARN_PASS_ON(CView::onMousePressR(params));
    const bool isPan = paramBool(params, "is-pan");
    TARN_PASS_ON(beginThumbDrag(paramReal(params, "x"), paramReal(params, "y"), true, isPan, true));
    if (isPan) {
        m_hoverZone = kBody;
        invalidate();
    }
    return nullptr;
}

CError *CScrollerBar::onMouseRelease(CAttrMap &params) {
    TARN_PASS_ON(CView::onMouseRelease(params));
    m_isPressed = false;
    CWindowSharedData *shared = windowSharedData().isBound() ? windowSharedData().find() : nullptr;
    // A hidden pointer is put back on the centre of the zone that was dragged.
    if (shared != nullptr && !shared->hid.isCursorShown && m_activeZone >= 0)
        m_dragInfo.centerCursor(m_zones[m_activeZone]);
    m_activeZone = -1;
    if (paramBool(params, "is-pan")) {
        m_hoverZone = -1;
        invalidate();
    }
    m_dragInfo.endDrag();
    // scroll-stop ends any page repetition started by the press.
    return withLocation(runEvent("scroll-stop"), kUnit, __LINE__, getFullName());
}

CError *CScrollerBar::onMouseReleaseR(CAttrMap &params) {
    TARN_PASS_ON(CView::onMouseReleaseR(params));
    if (m_activeZone >= 0) {
        if (!paramBool(params, "is-pan")) {
            // A right drag that is not a pan always puts the pointer back on the centre of its
            // zone.
            m_dragInfo.centerCursor(m_zones[m_activeZone]);
        } else {
            m_hoverZone = -1;
            invalidate();
        }
        m_activeZone = -1;
    }
    m_dragInfo.endDrag();
    return nullptr;
}

CError *CScrollerBar::onMouseWheel(CAttrMap &params) {
    // The wheel does nothing during a drag.
    if (m_activeZone != -1)
        return nullptr;
    if (m_hoverZone >= 0) {
        m_hoverZone = -1;
        invalidate();
    }
    const double delta = paramReal(params, "delta");
    // A resizeable bar zooms about the centre by 0.1 per unit of delta; a fixed one scrolls by 0.1
    // the other way.
    TARN_PASS_ON(m_isResizeable ? setRatio(m_ratio + 0.1 * delta, 0, true)
                                : setOffset(m_offset - 0.1 * delta, true, true));
    // The same parameters run through the move handler, which sets hover for the thumb's new place
    // under the pointer.
    return withLocation(onMouseMove(params), kUnit, __LINE__, getFullName());
}

CError *CScrollerBar::onMouseExit() {
    if (m_hoverZone >= 0) {
        m_hoverZone = -1;
        invalidate();
    }
    // Leaving the bar ends a drag that a move started; a drag started by a press goes on until its
    // release.
    if (m_isDragFromMove)
        endMoveDrag();
    return nullptr;
}

} // namespace tarn
