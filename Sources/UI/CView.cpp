/*
 * Implements the base view of the UI object tree. It registers the view's attributes and events,
 * sets the view up, keeps its area in step with layout and draws it into sector bitmaps. init must
 * run before areas arrive or render is called: it builds the two fixed draw slots, the color set
 * (its own, or one borrowed from the view named by "shared-color") and, for a root view, the link
 * to a palette. handleViewAreaUpdate then moves the draw slots, the sector map entry and the
 * scroll ratios, and render picks a look and color state, calls draw() and blends through the
 * window's layer bitmaps. Window, popup and cursor work reaches the window through the root view's
 * "window" attribute and the window shared data.
 */
#include "UI/CView.h"

#include "Core/Application.h"
#include "Core/CObjectClass.h"
#include "Core/DebugLog.h"
#include "Core/PassOn.h"
#include "Other/CBrushSet.h"
#include "Other/CDynamicPalette.h"
#include "Platform/Cursor.h"
#include "UI/CSectorMap.h"
#include "UI/CViewArea.h"
#include "UI/CViewColorSet.h"
#include "UI/CViewDrawSlot.h"
#include "UI/CWindowRenderer.h"
#include "UI/CWindowSharedData.h"
#include "UI/RenderClock.h"
#include "UI/Resources/CBrushSetObject.h"
#include "UI/Resources/CImageSetObject.h"
#include "UI/Resources/CPaletteObject.h"
#include "UI/WindowPlacement.h"

#include <cmath>
#include <numbers>

namespace tarn {

// Explicit instantiations, so the code of these two CTarget bindings is emitted in this unit.
template class CTarget<CView *>;
template class CTarget<CWindowSharedData *>;

// Shared by every view: setScreenCursorPos writes both, so the next mouse move to the warped pixel
// can be told apart from a real one.
bool CView::ignoreNextMouseMove = false;
CPoint CView::ignoredMovePoint;

namespace {

// Unit names that error locations carry: kUnit for the steps below, kTableUnit for the handler
// table entries and kPlacementHeader for the layout pass.
const char *const kUnit = "Sources/UI/CView";
const char *const kTableUnit = "Sources/UI/Controls/../CView";
const char *const kPlacementHeader = "Sources/UI/CViewBasePlacement";
// The layout pass of the view area, as the placement reports it.
constexpr int32_t kPlacementLayoutLine = 438;
// Tolerance below which two coordinates or gradient positions count as equal.
constexpr double kEpsilon = 2.220446049250313e-16;

// Wraps a view operation as a class-record handler: the CObject is cast back to CView and any
// error gets the table location.
#define TARN_VIEW_EVENT(Operation, Line)                                                                               \
    static_cast<CEventHandler>(                                                                                        \
        [](CObject *object) { return withLocation(static_cast<CView *>(object)->Operation(), kTableUnit, Line); })
// Same as TARN_VIEW_EVENT, for operations that take the event's parameter map.
#define TARN_VIEW_PARAM_EVENT(Operation, Line)                                                                         \
    static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) {                                            \
        return withLocation(static_cast<CView *>(object)->Operation(params), kTableUnit, Line);                        \
    })

// True when any of the four components differs by more than kEpsilon, so rounding noise from
// layout does not count as a move.
bool rectChanged(const CRect &a, const CRect &b) {
    return std::fabs(a.x - b.x) > kEpsilon || std::fabs(a.y - b.y) > kEpsilon ||
           std::fabs(a.width - b.width) > kEpsilon || std::fabs(a.height - b.height) > kEpsilon;
}

} // namespace

CView::CView() = default;

CView::~CView() = default;

// Factory stored in the class record; the new view gets the record before any init runs.
CObject *CView::create(CObjectClass *record) {
    CView *view = new CView();
    if (view)
        view->setClassRecord(record);
    return view;
}

namespace {

// Fixed locations of the handler entries and of the steps below: stored error texts carry them (see
// TARN_ATTR_WRAPPER_AT and TARN_PASS_ON_AT).
constexpr int32_t kBrushSetLine = 288;
constexpr int32_t kColorLine = 296;
constexpr int32_t kImageSetLine = 305;
constexpr int32_t kImageSetRangeLine = 313;
constexpr int32_t kIsGradientAnimatedLine = 323;
constexpr int32_t kPaletteLine = 336;
constexpr int32_t kCloseWindowLine = 345;
constexpr int32_t kDynamicPaletteUpdatedLine = 353;
constexpr int32_t kGradientTimerLine = 361;
constexpr int32_t kPreCloseWindowLine = 373;
constexpr int32_t kPopupClosedLine = 381;
constexpr int32_t kPopupCreatedLine = 390;
constexpr int32_t kPopupResultLine = 422;
constexpr int32_t kPopupToggleLine = 413;
constexpr int32_t kRequestViewAreaUpdatesLine = 429;
// init
constexpr int32_t kBaseInitLine = 17;
constexpr int32_t kNoSharedColorLine = 42;
constexpr int32_t kNoRootViewLine = 58;
constexpr int32_t kFindPaletteLine = 69;
constexpr int32_t kUpdatePaletteLine = 78;
constexpr int32_t kNoSectorMapLine = 90;
// initAttrs, initChilds
constexpr int32_t kBaseInitAttrsLine = 130;
constexpr int32_t kContentSizeLine = 132;
constexpr int32_t kBaseInitChildsLine = 141;
constexpr int32_t kInitLayoutLine = 153;
constexpr int32_t kContentReadyLine = 162;
constexpr int32_t kViewReadyLine = 166;
// handleViewAreaUpdate
constexpr int32_t kBaseAreaUpdateLine = 299;
constexpr int32_t kWindowBoundsLine = 329;
constexpr int32_t kViewAreaUpdateLine = 335;
constexpr int32_t kRatioXLine = 372;
constexpr int32_t kRatioYLine = 373;
constexpr int32_t kOffsetXLine = 379;
constexpr int32_t kOffsetYLine = 386;
constexpr int32_t kUpdateScrollerLine = 390;
// relayout, updateScroller, forwardMouseWheel
constexpr int32_t kRelayoutLine = 400;
constexpr int32_t kHoverViewLine = 411;
constexpr int32_t kNotifyScrollerLine = 251;
constexpr int32_t kForwardMouseWheelLine = 1616;

} // namespace

// Base attributes come first, then this view's own. addAttr entries run their wrapped operation
// when the attribute changes; declareAttr only declares a name and type that other code reads with
// getAttr*.
void CView::buildAttrTable(CObjectClass *record) {
    CViewBaseCtlEvents::buildAttrTable(record);
    record->addAttr("brush-set", TARN_ATTR_WRAPPER_AT(CView, attrBrushSet, kTableUnit, kBrushSetLine));
    record->addAttr("color", TARN_ATTR_WRAPPER_AT(CView, attrColor, kTableUnit, kColorLine));
    record->addAttr("image-set", TARN_ATTR_WRAPPER_AT(CView, attrImageSet, kTableUnit, kImageSetLine));
    record->addAttr("image-set-range", TARN_ATTR_WRAPPER_AT(CView, attrImageSetRange, kTableUnit, kImageSetRangeLine));
    record->addAttr("is-gradient-animated",
                    TARN_ATTR_WRAPPER_AT(CView, attrIsGradientAnimated, kTableUnit, kIsGradientAnimatedLine));
    record->addAttr("palette", TARN_ATTR_WRAPPER_AT(CView, attrPalette, kTableUnit, kPaletteLine));
    // Each event name is bound to a handler through the wrappers above, so errors carry that
    // handler's fixed location.
    record->addEvent("close-window", TARN_VIEW_EVENT(onCloseWindow, kCloseWindowLine));
    record->addEvent("dynamic-palette-updated", TARN_VIEW_EVENT(onDynamicPaletteUpdated, kDynamicPaletteUpdatedLine));
    record->addEvent("gradient-timer", TARN_VIEW_EVENT(onGradientTimer, kGradientTimerLine));
    record->addEvent("pre-close-window", TARN_VIEW_PARAM_EVENT(onPreCloseWindow, kPreCloseWindowLine));
    record->addEvent("popup-closed", TARN_VIEW_EVENT(onPopupClosed, kPopupClosedLine));
    record->addEvent("popup-created", TARN_VIEW_PARAM_EVENT(onPopupCreated, kPopupCreatedLine));
    // Registered before "popup-toggle", although its operation is declared after it.
    record->addEvent("popup-result", TARN_VIEW_PARAM_EVENT(onPopupResult, kPopupResultLine));
    record->addEvent("popup-toggle", TARN_VIEW_PARAM_EVENT(onPopupToggle, kPopupToggleLine));
    record->addEvent("request-view-area-updates",
                     TARN_VIEW_EVENT(onRequestViewAreaUpdates, kRequestViewAreaUpdatesLine));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("brush-set", CAttrType::path);
    record->declareAttr("color-slot", CAttrType::text);
    record->declareAttr("color-slots", CAttrType::text);
    record->declareAttr("debug-area", CAttrType::boolean);
    record->declareAttr("dynlist-value-list-tag", CAttrType::text);
    record->declareAttr("image-set", CAttrType::path);
    record->declareAttr("is-auto-ratio", CAttrType::boolean);
    record->declareAttr("is-window-draggable", CAttrType::boolean);
    record->declareAttr("offset-x", CAttrType::real);
    record->declareAttr("offset-y", CAttrType::real);
    record->declareAttr("palette", CAttrType::text);
    record->declareAttr("is-drop-down-behavior-disabled", CAttrType::boolean);
    record->declareAttr("popup-result-target", CAttrType::text);
    record->declareAttr("redirect-get-view-at", CAttrType::path);
    record->declareAttr("shared-color", CAttrType::text);
    record->declareAttr("win-error-message-tag", CAttrType::text);
    // Written by the window renderer of a root view: the renderer's full name.
    record->declareAttr("window", CAttrType::text);
    // Read from a window's root view: by its renderer (position, size limits, auto-click), the window
    // shared data (modal windows, status) and the text views that open popups.
    record->declareAttr("auto-click-timeout", CAttrType::real);
    record->declareAttr("constrain-y", CAttrType::real);
    record->declareAttr("is-helper-window", CAttrType::boolean);
    record->declareAttr("is-modal-window", CAttrType::boolean);
    record->declareAttr("is-popup-window", CAttrType::boolean);
    record->declareAttr("is-window-position-stored", CAttrType::boolean);
    record->declareAttr("is-window-position-stored-globally", CAttrType::boolean);
    record->declareAttr("is-window-position-storing-enabled", CAttrType::boolean);
    record->declareAttr("opener", CAttrType::path);
    record->declareAttr("original-opener", CAttrType::path);
    record->declareAttr("unique-name", CAttrType::text);
    record->declareAttr("is-window-alignment-auto", CAttrType::boolean);
    record->declareAttr("window-alignment", CAttrType::text);
    record->declareAttr("window-position-id", CAttrType::text);
    record->declareAttr("window-status-path", CAttrType::path);
    record->declareAttr("window-x", CAttrType::integer);
    record->declareAttr("window-y", CAttrType::integer);
    // Carried by the views a control array makes from its template: the index of the array's object (written
    // by the array) and the view that shows that object's state.
    record->declareAttr("object-index", CAttrType::integer);
    record->declareAttr("object-state-path", CAttrType::path);
    // Read by a scroller bar below the view: the view it scrolls.
    record->declareAttr("scrolled-view", CAttrType::path);
    // Carried by the hairlines view of a control surface for the references of its rulers ("{/^ min-max}").
    record->declareAttr("min-max", CAttrType::path);
}

#undef TARN_VIEW_EVENT
#undef TARN_VIEW_PARAM_EVENT

// --- lifecycle ---

CError *CView::init() {
    // Base init runs first; the bindings and attribute reads below depend on it.
    TARN_PASS_ON_AT(CViewBaseCtlEvents::init(), kBaseInitLine);
    m_redirectGetViewAt.bind(this, emptyString, emptyString, this, "redirect-get-view-at");
    // The shared data is looked up by name; a missing object is reported rather than silently
    // ignored.
    m_windowSharedData.bind(this, "ui.window-shared-data", emptyString, nullptr, emptyString);
    m_windowSharedData.setReportMissing(true);
    m_isAutoRatio = getAttrBool("is-auto-ratio");
    m_isDebugArea = getAttrBool("debug-area");
    // Copies the window's layer bitmaps; without shared data they stay unset and render skips
    // layering.
    if (CWindowSharedData *shared = m_windowSharedData.get())
        for (int32_t i = 0; i < CWindowSharedData::kLayerCount; ++i)
            m_layerBitmaps[i] = shared->layer(i);
    m_sectorWidth = m_sectorHeight = CViewDrawSlot::kSectorSize;
    // Starts from the base range; render replaces it with the range of the look it draws.
    m_stateImageSetRange = m_baseImageSetRange;

    const CString &sharedColor = getAttrString("shared-color");
    // Only a non-root view can borrow; the lender must already hold a color set when this view
    // inits, or init fails.
    if (parentView() != nullptr && !sharedColor.isEmpty()) {
        auto *lender = dynamic_cast<CView *>(findObject(sharedColor));
        if (lender == nullptr || lender->m_colorSet == nullptr)
            return addError(nullptr, kUnit, kNoSharedColorLine, getFullName(),
                            "@tarnstr_CView_init_NoSharedColor Unable to find shared color.");
        m_colorSet = lender->m_colorSet;
        m_isColorSetBorrowed = true;
    } else {
        delete m_colorSet;
        m_colorSet = new CViewColorSet();
        m_isColorSetBorrowed = false;
    }

    m_rootCView = dynamic_cast<CView *>(rootView());
    if (m_rootCView == nullptr)
        return addError(nullptr, kUnit, kNoRootViewLine, getFullName(),
                        "@tarnstr_CView_init_NoRootView Unable to find root view.");

    // A root view links its colors to a palette: the named "palette" object if set, otherwise the
    // dynamic palette "ui.palette", whose updates are listened for.
    if (parentView() == nullptr) {
        if (!getAttrString("palette").isEmpty()) {
            TARN_PASS_ON_AT(updatePalette(), kUpdatePaletteLine);
        } else {
            CDynamicPalette *dynamicPalette = nullptr;
            TARN_PASS_ON_AT(findObjectChecked(&dynamicPalette, "ui.palette"), kFindPaletteLine);
            // The set is marked dirty only when the palette really changes, so a re-init with the
            // same palette costs nothing.
            if (m_colorSet->dynamicPalette() != dynamicPalette) {
                m_colorSet->setDynamicPalette(dynamicPalette);
                m_colorSet->markDirty();
            }
            listenObject(dynamicPalette->getFullName(), "dynamic-palette-updated", "dynamic-palette-updated");
        }
        m_isWindowDraggable = getAttrBool("is-window-draggable");
        m_parentCView = nullptr;
    } else {
        // A child view must sit under a CView parent.
        m_parentCView = dynamic_cast<CView *>(getParent());
        if (m_parentCView == nullptr)
            return addError(nullptr, kUnit, kNoSectorMapLine, getFullName(),
                            "@tarnstr_CView_init_NoSectorMap Unable to find sector map.");
    }

    // Two fixed slots: slot 0 follows the clip rect, slot 1 the total rect and takes slot 0 as its
    // reference. Slots a subclass appends later come after m_lastFixedDrawSlot.
    m_drawSlots.clear();
    auto *clipSlot = new CViewDrawSlot();
    m_drawSlots.append(clipSlot);
    auto *totalSlot = new CViewDrawSlot();
    totalSlot->reference = clipSlot;
    m_drawSlots.append(totalSlot);
    m_lastFixedDrawSlot = m_drawSlots.count() - 1;

    // A borrowed set was already set up by its lender, so naming, state and slots are left alone.
    if (m_isColorSetBorrowed)
        return nullptr;
    m_colorSet->setRootColors(m_rootCView->m_colorSet);
    m_colorSet->setBaseName("Panel");
    m_colorSet->selectState(m_baseColorState);
    // The description spells the list "color-slots"; the singular is accepted as well.
    const CString &slots = hasAttr("color-slots") ? getAttrString("color-slots") : getAttrString("color-slot");
    // Splits on '|': "a|.|b" names slot 0 "a", slot 1 empty (the "." form) and slot 2 "b". Empty
    // pieces are skipped without using a slot, so "a||b" names only slots 0 and 1, and a trailing
    // '|' adds nothing.
    if (!slots.isEmpty()) {
        int32_t slot = 0;
        int32_t start = 0;
        const int32_t length = slots.length();
        // The loop runs to i == length, so the last piece is closed without a trailing separator.
        for (int32_t i = 0; i <= length; ++i) {
            if (i < length && slots.charAt(i) != '|')
                continue;
            if (i > start) {
                const CString piece = slots.substring(start, i - start);
                m_colorSet->setSlotName(slot++, piece == "." ? emptyString : piece);
            }
            start = i + 1;
        }
    }
    return nullptr;
}

CError *CView::initAttrs() {
    TARN_PASS_ON_AT(CObject::initAttrs(), kBaseInitAttrsLine);
    // The content size depends on attributes such as the image-set range, so it is computed only
    // once they are all set.
    TARN_PASS_ON_AT(updateContentSize(), kContentSizeLine);
    return nullptr;
}

CError *CView::initChilds() {
    TARN_PASS_ON_AT(CViewBaseState::initChilds(), kBaseInitChildsLine);
    // Scrollable views bind their bars by relative path once the children that hold them exist.
    if (isScrollable()) {
        m_horizontalScrollBar.bind(this, ".scroller-h.bar", emptyString, nullptr, emptyString);
        m_verticalScrollBar.bind(this, ".scroller-v.bar", emptyString, nullptr, emptyString);
    }
    // The root view lays out the whole area, then tells its window the content is ready;
    // "view-ready" is sent last, from every view.
    if (parentView() == nullptr) {
        TARN_PASS_ON_AT(withLocation(viewArea()->updateLayout(), kPlacementHeader, kPlacementLayoutLine),
                        kInitLayoutLine);
        if (CObject *window = findObject(getAttrString("window")))
            TARN_PASS_ON_AT(window->runEvent("content-ready"), kContentReadyLine);
    }
    TARN_PASS_ON_AT(notify("view-ready"), kViewReadyLine);
    return nullptr;
}

// Own color sets are deleted, borrowed ones only dropped. The view leaves the sector map under its
// last clip rect before the base detach runs.
void CView::detachFromParent() {
    if (!m_isColorSetBorrowed)
        delete m_colorSet;
    m_colorSet = nullptr;
    if (rootView() != nullptr && rootView()->sectorMap() != nullptr && viewArea() != nullptr)
        rootView()->sectorMap()->removeView(this, viewArea()->clipRect());
    CObject::detachFromParent();
}

// Only the vertical bar takes the wheel; with no bound or found bar the event is dropped without
// error.
CError *CView::forwardMouseWheel(CAttrMap &params) {
    CView *bar = m_verticalScrollBar.isBound() ? m_verticalScrollBar.find() : nullptr;
    if (bar == nullptr)
        return nullptr;
    // The map's pointer position is this view's; the bar reads "x" and "y" as its own (its hover follows them),
    // so they are handed over from the bar's corner.
    CAttrMap barParams(params);
    if (viewArea() != nullptr && bar->viewArea() != nullptr) {
        const CRect &own = viewArea()->totalRect();
        const CRect &barRect = bar->viewArea()->totalRect();
        if (auto *x = barParams.find("x"))
            x->value.setReal(x->value.getReal() + own.x - barRect.x);
        if (auto *y = barParams.find("y"))
            y->value.setReal(y->value.getReal() + own.y - barRect.y);
    }
    return withLocation(bar->runEvent("mouse-wheel", barParams), kUnit, kForwardMouseWheelLine, getFullName());
}

// --- area binding ---

CObject *CView::findWindow() const {
    if (rootView() == nullptr)
        return nullptr;
    const CString &name = rootView()->getAttrString("window");
    return name.isEmpty() ? nullptr : findObject(name);
}

// Base handling runs first; the steps after it rely on the stored last rects still holding the
// previous area.
CError *CView::handleViewAreaUpdate(const CRect &total, const CRect &clip) {
    TARN_PASS_ON_AT(CViewAreaUpdateHandler::handleViewAreaUpdate(total, clip), kBaseAreaUpdateLine);
    // Guards calls that arrive before init built the fixed slots. Slot 0 (clip) is refreshed
    // before the total slot that references it, then every slot from index 2 up.
    if (m_drawSlots.count() > m_lastFixedDrawSlot) {
        m_drawSlots[0]->requested = clip;
        m_drawSlots[m_lastFixedDrawSlot]->requested = total;
        m_drawSlots[0]->updatePixelRect();
        m_drawSlots[m_lastFixedDrawSlot]->updatePixelRect();
        for (int32_t i = 2; i < m_drawSlots.count(); ++i)
            m_drawSlots[i]->updatePixelRect();
    }
    if (rootView() != nullptr && rootView()->sectorMap() != nullptr)
        rootView()->sectorMap()->moveView(this, m_lastClipRect, clip);
    // The change test also uses the old rects, before they are replaced below.
    const bool changed = rectChanged(m_lastClipRect, clip) || rectChanged(m_lastTotalRect, total);
    m_lastClipRect = clip;
    m_lastTotalRect = total;
    if (parentView() == nullptr) {
        // Until the window renderer exists, any object named by "window" that answers the event is told.
        CObject *window = findWindow();
        if (window != nullptr && window->getClassRecord() != nullptr &&
            window->getClassRecord()->findEvent("update-window-bounds") != nullptr)
            TARN_PASS_ON_AT(window->runEvent("update-window-bounds"), kWindowBoundsLine);
    }
    // "view-area-update" is sent only after some object sent "request-view-area-updates", and only
    // on a real move or resize.
    if (changed && m_isViewAreaUpdateRequested)
        TARN_PASS_ON_AT(notify("view-area-update"), kViewAreaUpdateLine);
    if (isScrollable()) {
        if (m_isAutoRatio) {
            const CViewArea *area = viewArea();
            // Visible share of the content, clamped to [0, 1] and snapped to 1 above 0.99; content
            // under one unit counts as fully visible. Example: 300 visible of 1000 gives 0.3; 995
            // of 1000 gives 1.
            auto ratio = [](double visible, double content) {
                double r = content < 1.0 ? 1.0 : visible / content;
                r = r < 0.0 ? 0.0 : (r > 1.0 ? 1.0 : r);
                return r > 0.99 ? 1.0 : r;
            };
            const double rx = ratio(clip.width, area->cell(CViewArea::kCompactWidth));
            const double ry = ratio(clip.height, area->cell(CViewArea::kCompactHeight));
            const double offsetX = getAttrReal("offset-x");
            const double offsetY = getAttrReal("offset-y");
            TARN_PASS_ON_AT(setAttrReal("ratio-x", rx, true), kRatioXLine);
            TARN_PASS_ON_AT(setAttrReal("ratio-y", ry, true), kRatioYLine);
            // Pulls an offset back so the visible part stays inside the content: with rx 0.3,
            // offset-x 0.9 becomes 0.7.
            if (offsetX > 1.0 - rx)
                TARN_PASS_ON_AT(setAttrReal("offset-x", 1.0 - rx, true), kOffsetXLine);
            if (offsetY > 1.0 - ry)
                TARN_PASS_ON_AT(setAttrReal("offset-y", 1.0 - ry, true), kOffsetYLine);
        }
        // The scroller is updated on every area update of a scrollable view, whether or not
        // auto-ratio is on.
        TARN_PASS_ON_AT(updateScroller(), kUpdateScrollerLine);
    }
    return nullptr;
}

// Lays the area out again, then re-checks the hover: if the view now lies under the last pointer
// position, it becomes the hover view.
CError *CView::relayout() {
    TARN_PASS_ON_AT(withLocation(viewArea()->updateLayout(), kPlacementHeader, kPlacementLayoutLine), kRelayoutLine);
    // A view outside a window has no hover to re-evaluate.
    CWindowSharedData *shared = m_windowSharedData.isBound() ? m_windowSharedData.find() : nullptr;
    if (shared == nullptr)
        return nullptr;
    if (shared->findViewAtPoint(shared->hid.x, shared->hid.y, 0) == this)
        TARN_PASS_ON_AT(shared->setHoverView(this), kHoverViewLine);
    return nullptr;
}

// --- graphic attributes ---

CError *CView::attrBrushSet(CAttrValue &) {
    // Passing false lets a missing brush set clear the brush instead of failing.
    CBrushSetObject *object = nullptr;
    TARN_PASS_ON(findObjectByAttr(&object, "brush-set", false));
    m_brushSet = object != nullptr ? object->getBrushSet() : nullptr;
    chooseBrush();
    invalidate();
    return nullptr;
}

// An equal size is ignored, so the brush search runs only on a real change.
void CView::setBrushSize(double size) {
    if (size == m_brushSize)
        return;
    m_brushSize = size;
    chooseBrush();
}

// The brush of the set whose size lies nearest to the wanted size; the first of equals wins.
void CView::chooseBrush() {
    // Candidates 99999 or more away from the wanted size are never chosen, and m_brush stays null
    // with an empty or missing set.
    m_brush = nullptr;
    if (m_brushSet == nullptr)
        return;
    double best = 99999.0;
    for (int32_t i = 0; i < m_brushSet->getBrushCount(); ++i) {
        const CBrush *candidate = m_brushSet->getBrush(i);
        const double distance = std::fabs(candidate->size - m_brushSize);
        if (distance < best) {
            best = distance;
            m_brush = candidate;
        }
    }
}

// A borrowed color set belongs to its lender, so this view's "color" leaves it alone.
CError *CView::attrColor(CAttrValue &value) {
    if (m_isColorSetBorrowed || m_colorSet == nullptr)
        return nullptr;
    m_colorSet->setBaseName(value.getText());
    invalidate();
    return nullptr;
}

CError *CView::attrImageSet(CAttrValue &) {
    CImageSetObject *object = nullptr;
    TARN_PASS_ON(findObjectByAttr(&object, "image-set", false));
    m_imageSet = object != nullptr ? object->getImageSet() : nullptr;
    invalidate();
    return nullptr;
}

// The range changes what is drawn and can change the content size, so both are refreshed.
CError *CView::attrImageSetRange(CAttrValue &value) {
    m_imageSetRange = value.getText();
    TARN_PASS_ON(updateContentSize());
    invalidate();
    return nullptr;
}

// Turning animation on records the start time and listens to the window's "render" event. Turning
// it off does not unlisten here: the next gradient-timer resets the position and unlistens. The
// new value is pushed to every writable CView child.
CError *CView::attrIsGradientAnimated(CAttrValue &value) {
    const bool animated = value.getBool();
    if (animated == m_isGradientAnimated)
        return nullptr;
    m_isGradientAnimated = animated;
    if (animated) {
        m_gradientStartTime = renderClock();
        listenObject(rootView() != nullptr ? rootView()->getAttrString("window") : emptyString, "render",
                     "gradient-timer");
    }
    for (int32_t i = 0; i < getChildCount(); ++i) {
        auto *child = dynamic_cast<CView *>(getChild(i));
        if (child == nullptr || child->isReadOnly())
            continue;
        TARN_PASS_ON(child->setAttrInt("is-gradient-animated", animated ? 1 : 0, true));
    }
    return nullptr;
}

// Only root views hold a palette link; children ignore the attribute.
CError *CView::attrPalette(CAttrValue &) {
    if (parentView() != nullptr)
        return nullptr;
    return withLocation(updatePalette(), kUnit, __LINE__, getFullName());
}

// Looks for "pal." + name under the shared root, so palette "x" is the object "pal.x". An empty
// name does nothing; a missing object or palette is an error.
CError *CView::updatePalette() {
    if (parentView() != nullptr)
        return nullptr;
    const CString &name = getAttrString("palette");
    if (name.isEmpty())
        return nullptr;
    CObject *shared = getSharedRoot();
    auto *object =
        shared != nullptr ? dynamic_cast<CPaletteObject *>(shared->findObject(CString("pal.") + name)) : nullptr;
    if (object == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CView_updatePalette_NoPaletteObj Unable to find palette object '%1'.", name);
    const CPalette *palette = object->getPalette();
    if (palette == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CView_updatePalette_NoPalette Unable to find palette in palette object '%1'.", name);
    if (m_colorSet != nullptr && m_colorSet->palette() != palette) {
        m_colorSet->setPalette(palette);
        m_colorSet->markDirty();
    }
    invalidate();
    return nullptr;
}

// Maps elapsed render time to a position in [0, 1]: at the start time sin(-pi/2) is -1, so the
// position starts at 0 and rises smoothly. The position is set only when it moves by more than
// kEpsilon.
CError *CView::onGradientTimer() {
    if (m_colorSet != nullptr) {
        if (m_isGradientAnimated) {
            const double p =
                0.5 * std::sin((renderClock() - m_gradientStartTime) * 20.0 / std::numbers::pi - std::numbers::pi / 2) +
                0.5;
            if (std::fabs(m_colorSet->gradientPosition() - p) > kEpsilon)
                m_colorSet->setGradientPosition(p);
        } else {
            if (std::fabs(m_colorSet->gradientPosition()) > kEpsilon)
                m_colorSet->setGradientPosition(0.0);
        }
    }
    // The render listener is dropped here once animation is off, after the position has been put
    // back to 0.
    if (!m_isGradientAnimated)
        unlistenObject(rootView() != nullptr ? rootView()->getAttrString("window") : emptyString, "render");
    invalidate();
    return nullptr;
}

// The dynamic palette changed its colors, so the resolved colors are marked stale and the view
// redrawn.
CError *CView::onDynamicPaletteUpdated() {
    if (m_colorSet != nullptr)
        m_colorSet->markDirty();
    invalidate();
    return nullptr;
}

// --- window and popup events (the windows complete them) ---

CError *CView::onCloseWindow() {
    // Passes the close on to the window; a view without a window does nothing.
    CObject *window = findWindow();
    if (window == nullptr)
        return nullptr;
    return withLocation(window->runEvent("close-window"), kUnit, __LINE__, getFullName());
}

// This view always agrees to close.
CError *CView::onPreCloseWindow(CAttrMap &params) {
    return withLocation(answerCloseWindow(params, true), kUnit, __LINE__, getFullName());
}

// Reads the queue id and closer from the request (findOrInsert adds empty entries when they are
// missing) and answers the closer with the same queue id and this view's full name as "window".
CError *CView::answerCloseWindow(CAttrMap &params, bool confirm) {
    const int32_t queueId = params.findOrInsert("queue-id")->value.getInt();
    CObject *closer = nullptr;
    TARN_PASS_ON(findObjectChecked(&closer, params.findOrInsert("window-closer")->value.getText()));
    CAttrMap answer;
    answer.findOrInsert("queue-id")->value.setInt(queueId);
    answer.findOrInsert("window")->value.setFromText(getFullName());
    return withLocation(closer->runEvent(confirm ? "confirm-close-window" : "deny-close-window", answer), kUnit,
                        __LINE__, getFullName());
}

// Returns false only for a null error. The message goes out as a "popup-toggle" to this view; its
// error is logged and released, not returned.
bool CView::showErrorMessage(CError *error, const CString &title, bool isCopyEnabled) {
    if (error == nullptr)
        return false;
    // With the debug log on, the whole trail of locations is shown; otherwise only the message.
    CString text;
    getErrorText(error, text, isDebugLogOn());
    CAttrMap params;
    params.findOrInsert("do-showerror")->value.setBool(false);
    // Forces a new popup even when one is open, so a second error replaces the first instead of
    // closing it.
    params.findOrInsert("is-popup-toggle-always-create")->value.setBool(true);
    params.findOrInsert("popup-tag")->value.setFromText(getAttrString("win-error-message-tag"));
    if (!title.isEmpty())
        params.findOrInsert("title")->value.setFromText(title.trim());
    params.findOrInsert("is-copy-to-clipboard-hidden")->value.setBool(!isCopyEnabled);
    params.findOrInsert("title-message")->value.setFromText(text.trim());
    params.findOrInsert("owner-window")
        ->value.setFromText(m_rootCView != nullptr ? m_rootCView->getFullName() : getFullName());
    logAndRelease(runEvent("popup-toggle", params));
    return true;
}

CError *CView::onPopupClosed() { return nullptr; }

// Records the popup the window created, so the next toggle can find and close it.
CError *CView::onPopupCreated(CAttrMap &params) {
    m_isPopupOpen = params.findOrInsert("is-popup")->value.getBool();
    m_popupName = params.findOrInsert("window")->value.getText();
    return nullptr;
}

// An open popup is closed first and its name kept as the replaced popup. Without
// "is-popup-toggle-always-create" that close is the whole toggle. A stale name, whose object no
// longer exists, is cleared and a new popup opens.
CError *CView::onPopupToggle(CAttrMap &params) {
    CString replaced;
    if (!m_popupName.isEmpty()) {
        if (CObject *popup = findObject(m_popupName)) {
            replaced = popup->getFullName();
            TARN_PASS_ON(popup->runEvent("close-window"));
            // A second toggle closes the popup, unless every toggle is to bring a new one.
            const auto *always = params.find("is-popup-toggle-always-create");
            if (always == nullptr || !always->value.getBool()) {
                m_popupName = emptyString;
                m_isPopupOpen = false;
                return nullptr;
            }
        } else {
            m_popupName = emptyString;
            m_isPopupOpen = false;
        }
    }
    // Without a "popup-tag" template, a window or shared data, nothing opens.
    const auto *tag = params.find("popup-tag");
    const CString templateName = tag != nullptr ? tag->value.getText() : emptyString;
    if (templateName.isEmpty())
        return nullptr;
    CObject *window = findWindow();
    CWindowSharedData *shared = m_windowSharedData.isBound() ? m_windowSharedData.find() : nullptr;
    if (window == nullptr || shared == nullptr)
        return nullptr;
    // The popup is placed from the window's actual position, this view's total rect and the height
    // of the root view's area.
    const CPoint origin{window->getAttrReal("actual-x"), window->getAttrReal("actual-y")};
    const auto *showError = params.find("do-showerror");
    const CRect total = viewArea() != nullptr ? viewArea()->totalRect() : CRect();
    const CView *root = m_rootCView != nullptr ? m_rootCView : this;
    const double rootHeight = root->viewArea() != nullptr ? root->viewArea()->totalRect().height : 0.0;
    CAttrMap attributes;
    popupAttributes(params, getFullName(), placePopup(params, origin, total, rootHeight, uiScale), attributes);
    const CString popupName = shared->nextPopupName();
    return withLocation(shared->openPopup(getFullName(), templateName, popupName, attributes, replaced,
                                          showError != nullptr && showError->value.getBool()),
                        kUnit, __LINE__, getFullName());
}

// m_isPassingPopupResult guards against a result that loops through "popup-result-target" back to
// a view already passing it on.
CError *CView::onPopupResult(CAttrMap &params) {
    // A result that comes back to a view still passing it on went round a loop of targets (A to B to A as
    // much as A to itself): it stops here.
    const CAttrValue *source = params.find("source") != nullptr ? &params.find("source")->value : nullptr;
    if (m_isPassingPopupResult || (source != nullptr && source->getText() == getFullName())) {
        debugLog(getFullName(), "Infinite loop caused by popup-result-target");
        return nullptr;
    }
    // Runs this view's own "popup-result" command before passing the result on.
    TARN_PASS_ON(runCommand("popup-result", &params));
    const CString &targetPath = getAttrString("popup-result-target");
    if (CObject *target = targetPath.isEmpty() ? nullptr : findObject(targetPath)) {
        CAttrMap copy(params);
        copy.findOrInsert("source")->value.setFromText(getFullName());
        m_isPassingPopupResult = true;
        // The error is held until the flag is reset, so a failing target cannot leave this view
        // marked as passing.
        CError *error = target->runEvent("popup-result", copy);
        m_isPassingPopupResult = false;
        TARN_PASS_ON(error);
    }
    // The window is told to close only when its class offers "popup-close".
    CObject *window = findWindow();
    if (window != nullptr && window->getClassRecord() != nullptr &&
        window->getClassRecord()->findEvent("popup-close") != nullptr)
        return withLocation(window->runEvent("popup-close"), kUnit, __LINE__, getFullName());
    return nullptr;
}

// Once set, this flag stays on: later real area changes send "view-area-update".
CError *CView::onRequestViewAreaUpdates() {
    m_isViewAreaUpdateRequested = true;
    return nullptr;
}

// The base view draws nothing; render supplies the target, look and color state for subclasses.
void CView::draw() {}

// --- rendering ---

void CView::selectColorState(const CString &state) {
    if (!m_isColorSetBorrowed && m_colorSet != nullptr)
        m_colorSet->selectState(state);
}

// Views with a clip rect of 0.1 or less on either side, or with opacity under 0.001, are skipped.
// The sector data stored here is read by slotPart and fillDrawSlot during draw(), and the target
// is reset to null at the end.
void CView::render(CLinearBitmap &bitmap, int32_t column, int32_t row, const CPixelRect &clip) {
    const CRect visible = viewArea() != nullptr ? viewArea()->clipRect() : CRect();
    if (visible.width <= 0.1 || visible.height <= 0.1 || totalOpacity() < 0.001)
        return;
    m_drawTarget = &bitmap;
    m_sectorColumn = column;
    m_sectorRow = row;
    m_sectorOriginX = column * CViewDrawSlot::kSectorSize;
    m_sectorOriginY = row * CViewDrawSlot::kSectorSize;
    m_sectorClip = clip;

    // Without window shared data there are no layers: the view goes straight into the sector.
    CLinearBitmap *opacityLayer = totalOpacity() < 0.999 ? m_layerBitmaps[0] : nullptr;
    if (opacityLayer != nullptr) {
        opacityLayer->copyRectFrom(bitmap, clip);
        m_drawTarget = opacityLayer;
    }
    m_isDrawnDisabled = !m_isDisabledLookIgnored && isEffectivelyDisabled(this);

    CLinearBitmap *fromLayer = m_layerBitmaps[1];
    CLinearBitmap *toLayer = m_layerBitmaps[2];
    // Morphing draws the current look into layer 1 and blends it at 1 - t, then draws the next
    // look into layer 2 over that result and blends it at t. A side weighted at 0.01 or less is
    // not drawn: at t 0.005 only the current look is drawn.
    if (isLookMorphing() && fromLayer != nullptr && toLayer != nullptr) {
        const double t = lookMorphFactor();
        CLinearBitmap *base = m_drawTarget;
        fromLayer->copyRectFrom(*base, clip);
        m_drawTarget = fromLayer;
        m_stateImageSetRange = currentLook().imageSetRange;
        if (1.0 - t > 0.01) {
            selectColorState(currentLook().colorState);
            draw();
            base->blendRectFrom(*fromLayer, 1.0 - t, clip);
        }
        toLayer->copyRectFrom(*base, clip);
        m_drawTarget = toLayer;
        m_stateImageSetRange = nextLook().imageSetRange;
        if (t > 0.01) {
            selectColorState(nextLook().colorState);
            draw();
            base->blendRectFrom(*toLayer, t, clip);
        }
        m_drawTarget = base;
    } else {
        // Without the two layers a morphing view jumps straight to the next look.
        const Look &look = isLookMorphing() ? nextLook() : currentLook();
        m_stateImageSetRange = look.imageSetRange;
        selectColorState(look.colorState);
        draw();
    }

    // Debug areas mark the total slot's part of this sector with a XOR rectangle.
    if (m_isDebugArea) {
        CPixelRect part;
        if (slotPart(m_lastFixedDrawSlot, part) && part.width > 0 && part.height > 0)
            m_drawTarget->xorRect(part, 255, 255, 255, 64);
    }
    if (opacityLayer != nullptr)
        bitmap.blendRectFrom(*opacityLayer, totalOpacity(), clip);
    m_drawTarget = nullptr;
}

// Clamps the slot's piece for the current sector into the sector clip. Example: piece x 10 width
// 50 in clip x 0 width 40 gives x 10 width 30. A piece fully outside the clip still returns true
// with width 0.
bool CView::slotPart(int32_t slot, CPixelRect &part) const {
    if (m_sectorClip.width <= 0 || m_sectorClip.height <= 0 || slot < 0 || slot >= m_drawSlots.count())
        return false;
    const CPixelRect *r = m_drawSlots[slot]->pieceAt(m_sectorColumn, m_sectorRow);
    if (r == nullptr || r->width <= 0 || r->height <= 0)
        return false;
    const CPixelRect &c = m_sectorClip;
    auto clampInto = [](int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); };
    const int32_t left = clampInto(r->x, c.x, c.x + c.width);
    const int32_t top = clampInto(r->y, c.y, c.y + c.height);
    const int32_t right = clampInto(r->x + r->width, c.x, c.x + c.width);
    const int32_t bottom = clampInto(r->y + r->height, c.y, c.y + c.height);
    part = CPixelRect{left, top, right - left, bottom - top};
    return true;
}

// Disabled drawing swaps in the set's disabled color when one exists. Returns true whenever the
// slot has a piece here, even if nothing was filled.
bool CView::fillDrawSlot(int32_t slot, const CColor *color, int32_t rampIndex) {
    CPixelRect part;
    if (m_drawTarget == nullptr || !slotPart(slot, part))
        return false;
    if (m_isDrawnDisabled && m_colorSet != nullptr) {
        m_colorSet->resolveColors();
        if (m_colorSet->disabledColor() != nullptr)
            color = m_colorSet->disabledColor();
    }
    if (part.width > 0 && part.height > 0)
        m_drawTarget->fillRect(part, color, rampIndex, totalDrawOpacity());
    return true;
}

// Base views are always ready to draw.
bool CView::prepareDraw(int32_t) { return true; }

// --- cursor and window services ---

void *CView::getWindowHandle() {
    auto *window = dynamic_cast<CWindowRenderer *>(findWindow());
    return window != nullptr ? window->windowHandle : nullptr;
}

bool CView::getCursorPos(CPoint &point, bool useClip) {
    point = CPoint{-1.0, -1.0};
    auto *window = dynamic_cast<CWindowRenderer *>(findWindow());
    CWindowSharedData *shared = m_windowSharedData.isBound() ? m_windowSharedData.find() : nullptr;
    if (window == nullptr || !window->isWindowCreated() || shared == nullptr || viewArea() == nullptr)
        return false;
    logAndRelease(window->updateWindowOrigin());
    const CRect r = useClip ? viewArea()->clipRect() : viewArea()->totalRect();
    const CPoint cursor = shared->cursorPosition();
    const CPoint origin = window->windowOrigin();
    point = CPoint{cursor.x - origin.x - r.x, cursor.y - origin.y - r.y};
    return point.x > -0.01 && point.y > -0.01 && point.x < r.width + 0.01 && point.y < r.height + 0.01;
}

CPoint CView::getScreenCursorPos() {
    CWindowSharedData *shared = m_windowSharedData.isBound() ? m_windowSharedData.find() : nullptr;
    return shared != nullptr ? shared->cursorPosition() : CPoint{};
}

void CView::setScreenCursorPos(const CPoint &point, bool ignoreNextMove) {
    if (point.x < 0.0 || point.y < 0.0)
        return;
    CWindowSharedData *shared = m_windowSharedData.isBound() ? m_windowSharedData.find() : nullptr;
    if (shared == nullptr)
        return;
    shared->warpCursor(point);
    const CPoint pixel{std::floor(point.x + 0.5), std::floor(point.y + 0.5)};
    ignoreNextMouseMove = ignoreNextMove;
    ignoredMovePoint = pixel;
    platform::setCursorPos(static_cast<int32_t>(pixel.x), static_cast<int32_t>(pixel.y));
}

// Converts a view-local point to screen: window actual-x 200, view x 30 and point x 5 give 235.
// The window origin is refreshed first when the window offers that event.
void CView::setCursorPos(const CPoint &point, bool ignoreNextMove) {
    CObject *window = findWindow();
    if (window == nullptr)
        return;
    if (window->getClassRecord() != nullptr && window->getClassRecord()->findEvent("update-window-origin") != nullptr)
        logAndRelease(window->runEvent("update-window-origin"));
    CRect total;
    if (viewArea() != nullptr)
        total = viewArea()->totalRect();
    const CPoint screen{window->getAttrReal("actual-x") + point.x + total.x,
                        window->getAttrReal("actual-y") + point.y + total.y};
    setScreenCursorPos(screen, ignoreNextMove);
}

// The shown state is kept in the shared data, so repeated calls with the same value make no
// platform call.
void CView::showCursor(bool show) {
    CWindowSharedData *shared = m_windowSharedData.isBound() ? m_windowSharedData.find() : nullptr;
    if (shared == nullptr || shared->hid.isCursorShown == show)
        return;
    shared->hid.isCursorShown = show;
    platform::showCursor(show);
}

CError *CView::updateScroller() {
    return withLocation(notify("update-scroller"), kUnit, kNotifyScrollerLine, getFullName());
}

// Runs prepareDraw once per frame and caches its result: a frame number not above the last one
// returns the cached value.
bool CView::prepareDrawOnce(int32_t frame) {
    if (frame > m_prepareDrawFrame) {
        m_prepareDrawFrame = frame;
        m_prepareDrawResult = prepareDraw(frame);
    }
    return m_prepareDrawResult;
}

} // namespace tarn
