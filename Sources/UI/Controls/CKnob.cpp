/*
 * A rotary control that draws one frame of a filmstrip range, chosen by the normalized value of
 * one element of its UI parameter, and turns mouse and wheel input into edits through its
 * parameter-controller child. init reads the geometry as fractions of the view,
 * handleViewAreaUpdate turns them into pixels and fixes the frame range, and handleUIParamChange
 * decides when to redraw. A press starts a linear or radial drag that knobs named in "linked-knob"
 * can follow; setLinkedDrag starts them, and endGesture with the recursive endDragCascade stops
 * them. An optional multichange view lists the element's value text for each active audio group.
 */
#include "UI/Controls/CKnob.h"

#include "Core/Application.h"
#include "Core/CObjectClass.h"
#include "Core/CStringList.h"
#include "Core/DebugLog.h"
#include "Core/EventParams.h"
#include "Core/Nearest.h"
#include "Core/PassOn.h"
#include "Other/CImageSet.h"
#include "UI/CColorSwatch.h"
#include "UI/CEditorSettings.h"
#include "UI/CUIParam.h"
#include "UI/CValueList.h"
#include "UI/CViewArea.h"
#include "UI/CViewColorSet.h"
#include "UI/Controls/CKnobLabels.h"
#include "UI/Controls/CUIParamController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarn {

namespace {

const char kUnit[] = "Sources/UI/Controls/CKnob";
// The slot the filmstrip is drawn in: the view's own rectangle.
constexpr int32_t kDrawSlot = 1;
// Smaller changes of the displayed value cost no redraw.
constexpr double kValueEpsilon = 2.220446049250313e-16;
constexpr int32_t kButtonLeft = 'L';
constexpr int32_t kButtonRight = 'R';
// Offsets of the multichange view above the knob at a scale of 1, with and without the scale labels.
constexpr double kMultichangeTopWithLabels = -62.0;
// Both offsets are multiplied by uiScale when the multichange view is placed.
constexpr double kMultichangeTop = -50.0;

// NaN and infinite readings become 0, so an unset fraction gives a zero centre, radius or zone
// bound instead of spreading NaN into the geometry.
double readReal(const CObject *object, const char *name) {
    const double value = object->getAttrReal(name);
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

CKnob::CKnob() = default;

// The linked-knob links go first (the owning array deletes them), then the other links, then the view.
CKnob::~CKnob() = default;

CObject *CKnob::create(CObjectClass *record) {
    auto *view = new CKnob();
    if (view != nullptr)
        view->setClassRecord(record);
    return view;
}

void CKnob::buildAttrTable(CObjectClass *record) {
    CView::buildAttrTable(record);
    // Only "element" gets a handler, so only a change of it at run time updates the knob directly.
    record->addAttr("element", TARN_ATTR_WRAPPER(CKnob, attrElement, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("active-audio-groups", CAttrType::path);
    record->declareAttr("color-index", CAttrType::integer);
    record->declareAttr("element", CAttrType::integer);
    record->declareAttr("is-link-inversed", CAttrType::boolean);
    record->declareAttr("knob-multichange", CAttrType::path);
    record->declareAttr("linked-knob", CAttrType::text);
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("center-x", CAttrType::text);
    record->declareAttr("center-y", CAttrType::text);
    record->declareAttr("color-swatch", CAttrType::path);
    record->declareAttr("inner-radius", CAttrType::text);
    record->declareAttr("multichange-item-tag", CAttrType::text);
    record->declareAttr("outer-radius", CAttrType::text);
    record->declareAttr("zone-end", CAttrType::text);
    record->declareAttr("zone-start", CAttrType::text);
}

// --- lifecycle ---

CError *CKnob::init() {
    TARN_PASS_ON(CView::init());
    // The swatch is found through the "color-swatch" path and the settings at their fixed path;
    // both are looked up on use with find().
    m_colorSwatch.bind(this, emptyString, emptyString, nullptr, "color-swatch");
    m_settings.bind(this, CEditorSettings::kPath, emptyString, nullptr, emptyString);
    m_isLinkedInversion = false;
    m_isLinkedDragActive = false;
    m_isMultichangeShown = false;
    m_element = getAttrInt("element");
    m_centerX = readReal(this, "center-x");
    m_centerY = readReal(this, "center-y");
    m_innerRadius = readReal(this, "inner-radius");
    m_outerRadius = readReal(this, "outer-radius");
    m_zoneStart = readReal(this, "zone-start");
    m_zoneEnd = readReal(this, "zone-end");
    m_isLinkInversed = getAttrBool("is-link-inversed");
    m_colorIndex = getAttrInt("color-index");
    // Slot names are set only on a colour set this view owns. Slot 2 becomes "/" followed by the
    // swatch's colour name for "color-index", or "/" alone when there is no swatch.
    if (colorSet() != nullptr && !isColorSetBorrowed()) {
        colorSet()->setSlotName(0, emptyString);
        colorSet()->setSlotName(1, "Indicator");
        CString accent("/");
        if (CColorSwatch *swatch = m_colorSwatch.find())
            accent.append(swatch->colorName(m_colorIndex));
        colorSet()->setSlotName(2, accent);
    }
    return nullptr;
}

CError *CKnob::initChilds() {
    TARN_PASS_ON(CView::initChilds());
    // The controller is required and its absence is an error; the labels and the multichange view
    // are bound by path and may be missing.
    TARN_PASS_ON(findObjectChecked(&m_controller, ".ui-param-controller"));
    m_labels.bind(this, ".knob-labels", emptyString, nullptr, emptyString);
    m_multichangeView.bind(this, emptyString, emptyString, nullptr, "knob-multichange");
    // Runs once the controller is known, because ending a gesture on disable calls into it.
    return withLocation(updateDisabled(), kUnit, __LINE__, getFullName());
}

CError *CKnob::attrElement(CAttrValue &value) {
    const int32_t element = value.getInt();
    // An unchanged element costs nothing. A new one re-checks disabling and rereads the value with
    // count 0, which matches every element.
    if (element == m_element)
        return nullptr;
    m_element = element;
    TARN_PASS_ON(updateDisabled());
    return withLocation(handleUIParamChange(m_uiParam, 0, 0), kUnit, __LINE__, getFullName());
}

CError *CKnob::updateDisabled() {
    // Without a registered parameter, only a negative element disables the knob.
    const bool disabled = m_element < 0 || (m_uiParam != nullptr && !m_uiParam->isActive());
    TARN_PASS_ON(setDisabled(disabled));
    // A gesture must not outlive the knob's use: its release would be ignored from now on.
    if (disabled && (m_dragMode != kDragNone || m_isLinkedDragActive))
        return withLocation(endGesture(), kUnit, __LINE__, getFullName());
    return nullptr;
}

CError *CKnob::attrIsDisabled(CAttrValue &value) {
    TARN_PASS_ON(CView::attrIsDisabled(value));
    if (isDisabled() && (m_dragMode != kDragNone || m_isLinkedDragActive))
        return withLocation(endGesture(), kUnit, __LINE__, getFullName());
    return nullptr;
}

// --- UI parameter ---

void CKnob::handleUIParamRegistered(CUIParam *param) {
    // Only the parameter named "ui-param" is kept; the knob follows no other.
    if (param != nullptr && param->getName().equals("ui-param"))
        m_uiParam = param;
}

void CKnob::handleUIParamActive(CUIParam *param) {
    if (param != nullptr && param == m_uiParam)
        logAndRelease(withLocation(updateDisabled(), kUnit, __LINE__, getFullName()));
}

void CKnob::handleUIParamInactive(CUIParam *param) { handleUIParamActive(param); }

CError *CKnob::handleUIParamChange(CUIParam *param, int32_t first, int32_t count) {
    if (m_element < 0 || m_uiParam == nullptr || param != m_uiParam)
        return nullptr;
    // A count above 0 limits the change to elements first to first + count - 1. With first 4 and
    // count 2, element 5 redraws and element 6 does not.
    if (count > 0 && (m_element < first || m_element >= first + count))
        return nullptr;
    const double value = m_uiParam->getNormalizedValue(m_element, -1).value[0];
    // Only a change larger than kValueEpsilon replaces the shown value and asks for a redraw.
    if (std::fabs(value - m_displayedValue) > kValueEpsilon) {
        m_displayedValue = value;
        invalidate();
    }
    return nullptr;
}

// --- geometry and drawing ---

CError *CKnob::handleViewAreaUpdate(const CRect &total, const CRect &clip) {
    TARN_PASS_ON(CView::handleViewAreaUpdate(total, clip));
    getAlignedImageCoords(0, true, -1, -1, kDrawSlot, m_imageX, m_imageY);
    // Both radii scale with the width only, so the hit zones stay circles in a view that is not
    // square.
    m_centerPxX = total.width * m_centerX;
    m_centerPxY = total.height * m_centerY;
    m_innerRadiusPx = total.width * m_innerRadius;
    m_outerRadiusPx = total.width * m_outerRadius;
    // An empty range (first above last) stays when there is no image set or no range of that name,
    // and frameIndex then yields -1.
    m_frameFirst = 0;
    m_frameLast = -1;
    if (imageSet() != nullptr) {
        if (const auto *range = imageSet()->ranges.find(imageRangeName())) {
            m_frameFirst = range->value.first;
            m_frameLast = range->value.last;
        }
    }
    return nullptr;
}

int32_t CKnob::frameIndex() const {
    if (m_frameFirst > m_frameLast)
        return -1;
    const double v = m_displayedValue < 0.0 ? 0.0 : (m_displayedValue > 1.0 ? 1.0 : m_displayedValue);
    // The value is clamped to 0..1 and spread over the range: first 10, last 40 and value 0.5 give
    // 10 + nearest(15) = 25.
    return m_frameFirst + nearest((m_frameLast - m_frameFirst) * v);
}

void CKnob::draw() {
    const int32_t frame = frameIndex();
    const CString &rangeName = imageRangeName();
    // A missing named range is logged on every draw; an empty range name is not logged.
    if (imageSet() != nullptr && !rangeName.isEmpty() && imageSet()->ranges.find(rangeName) == nullptr)
        debugLog(getFullName(), "Range not found <%s>", rangeName.text8());
    if (frame < 0 || imageSet() == nullptr || imageSet()->imageAt(frame) == nullptr)
        return;
    drawImage(frame, false, m_imageX, m_imageY, kDrawSlot, 1.0, false, false, false);
}

double CKnob::radialValue(double x, double y) const {
    // atan2 divided by 2π, plus 0.5, maps the pointer's angle around the centre to c in 0..1.
    const double c = std::atan2(y - m_centerPxY, x - m_centerPxX) / (2.0 * std::numbers::pi) + 0.5;
    const double a = m_zoneStart;
    const double b = m_zoneEnd;
    // The zone runs from a up through 1 and on from 0 to b. A pointer in the gap between b and a
    // snaps to the nearer end: 0 above the gap's midpoint, 1 below it. With a 0.6 and b 0.4 the
    // span is 0.8, so c 0.7 gives 0.125, c 0.2 gives (0.2 + 0.4) / 0.8 = 0.75, and c 0.55 gives 0.
    if (a > c && c > b)
        return c > (a + b) * 0.5 ? 0.0 : 1.0;
    const double span = 1.0 - a + b;
    if (span == 0.0)
        return 0.0;
    return b > c ? (c + 1.0 - a) / span : (c - a) / span;
}

// --- settings ---

bool CKnob::isRadialKnobMode() {
    CObject *settings = m_settings.isBound() ? m_settings.find() : nullptr;
    return settings != nullptr && CEditorSettings::read(settings).radialKnobMode;
}

bool CKnob::isShowKnobLabels() {
    CObject *settings = m_settings.isBound() ? m_settings.find() : nullptr;
    return settings != nullptr && CEditorSettings::read(settings).showKnobLabels;
}

// --- mouse ---

CError *CKnob::onMouseEnter() {
    if (isEffectivelyDisabled(this))
        return nullptr;
    // The first hover resolves the linked knobs, so the links are ready before a press.
    updateLinkedKnobs();
    CKnobLabels *labels = m_labels.find();
    if (labels != nullptr && isShowKnobLabels())
        return withLocation(labels->setState("show", false), kUnit, __LINE__, getFullName());
    return nullptr;
}

CError *CKnob::onMouseExit() {
    if (isEffectivelyDisabled(this))
        return nullptr;
    updateLinkedKnobs();
    // Labels are hidden on exit whatever the setting, so turning the setting off while hovering
    // leaves none shown.
    if (CKnobLabels *labels = m_labels.find())
        return withLocation(labels->unsetState("show", false), kUnit, __LINE__, getFullName());
    return nullptr;
}

CError *CKnob::press(CAttrMap &params, bool linked) {
    const double x = readParamReal(params, "x");
    const double y = readParamReal(params, "y");
    const bool dbl = readParamBool(params, "is-double-click");
    const bool meter = readParamBool(params, "is-from-level-meter");
    const double dx = x - m_centerPxX;
    const double dy = y - m_centerPxY;
    const double d2 = dx * dx + dy * dy;
    // A press from the level meter counts as inner wherever it lands, so it never starts a radial
    // drag.
    const bool inner = m_innerRadiusPx * m_innerRadiusPx > d2 || meter;
    const bool ring = !inner && m_outerRadiusPx * m_outerRadiusPx > d2;
    if (inner || ring) {
        if (m_element >= 0 && m_controller != nullptr) {
            if (dbl) {
                // A double click resets to the default and starts no drag; setLinkedDrag below
                // resets the followers the same way.
                m_controller->resetToDefault(m_element, 1);
            } else if (ring && isRadialKnobMode()) {
                m_dragMode = kDragRadial;
                m_controller->beginDrag(CUIParamController::kModeAbsolute, m_element, 1, nullptr);
                // In radial mode a press on the ring jumps straight to the value pointed at.
                m_controller->setNormalizedValue(radialValue(x, y));
            } else {
                m_dragMode = kDragLinear;
                m_controller->beginDrag(CUIParamController::kModeLinear, m_element, 1, nullptr);
            }
            // Cleared so that setLinkedDrag, which returns early while a linked drag is active,
            // starts the followers afresh.
            m_isLinkedInversion = false;
            m_isLinkedDragActive = false;
            updateLinkedKnobs();
        }
        setLinkedDrag(linked, x, y, dbl);
    }
    // Runs for every press, hit or not, so Alt alone shows or hides the multichange view.
    TARN_PASS_ON(showMultichange(readParamBool(params, "is-alt")));
    return withLocation(updateMultichangeView(), kUnit, __LINE__, getFullName());
}

CError *CKnob::onMousePress(CAttrMap &params) {
    if (isEffectivelyDisabled(this))
        return nullptr;
    // Ctrl makes a left press drive the linked knobs; a right press always drives them.
    return withLocation(press(params, readParamBool(params, "is-ctrl")), kUnit, __LINE__, getFullName());
}

CError *CKnob::onMousePressR(CAttrMap &params) {
    if (isEffectivelyDisabled(this))
        return nullptr;
    return withLocation(press(params, true), kUnit, __LINE__, getFullName());
}

CError *CKnob::onMouseMove(CAttrMap &params) {
    if (isEffectivelyDisabled(this) || m_dragMode == kDragNone || m_controller == nullptr)
        return nullptr;
    const int32_t button = readParamInt(params, "button");
    const double x = readParamReal(params, "x");
    const double y = readParamReal(params, "y");
    const bool ctrl = readParamBool(params, "is-ctrl");
    // Shift, or holding the other button as well, makes the drag fine.
    const bool fine = readParamBool(params, "is-shift") ||
                      (button == kButtonLeft && readParamBool(params, "is-button-r")) ||
                      (button == kButtonRight && readParamBool(params, "is-button-l"));
    const bool linked = button == kButtonRight || ctrl;
    const bool meterInverse = readParamBool(params, "is-from-level-meter-and-inverse");
    // Only right-button drags invert the followers. Ctrl turns inversion on, or off when
    // "is-link-inversed" is set. A level-meter drag with "is-from-level-meter-and-inverse" flips
    // the result once more.
    bool inversion = button == kButtonRight ? (m_isLinkInversed ? !ctrl : ctrl) : false;
    if (meterInverse)
        inversion = !inversion;
    if (inversion != m_isLinkedInversion) {
        m_isLinkedInversion = inversion;
        // The followers restart from where they are now, in the new direction.
        setLinkedDrag(false, x, y, false);
        setLinkedDrag(true, x, y, false);
    }
    // From here on the followers track the current button and Ctrl, starting or stopping mid-drag.
    setLinkedDrag(linked, x, y, false);

    for (CTarget<CKnob *> *link : m_linkedKnobs) {
        CKnob *knob = link->find();
        if (knob == nullptr || knob->m_multichangeView.find() == nullptr)
            continue;
        // Followers show the multichange view only while this knob shows it and they are being
        // driven.
        const bool show = m_isMultichangeShown && m_isLinkedDragActive;
        if (show != knob->m_isMultichangeShown)
            TARN_PASS_ON(knob->setMultichangeShown(show));
    }

    if (m_dragMode == kDragLinear) {
        m_controller->drag(fine, meterInverse, !m_isLinkedDragActive);
        // Followers get the inversion flag in the place where this knob gets the level-meter flag.
        if (m_isLinkedDragActive)
            for (CTarget<CKnob *> *link : m_linkedKnobs)
                if (CKnob *knob = link->find(); knob != nullptr && knob->m_controller != nullptr)
                    knob->m_controller->drag(fine, inversion, false);
    } else {
        m_controller->setNormalizedValue(radialValue(x, y));
        // Each follower turns the same pointer position into a value by its own centre and zone.
        if (m_isLinkedDragActive)
            for (CTarget<CKnob *> *link : m_linkedKnobs)
                if (CKnob *knob = link->find(); knob != nullptr && knob->m_controller != nullptr)
                    knob->m_controller->setNormalizedValue(knob->radialValue(x, y));
    }

    TARN_PASS_ON(updateMultichangeView());
    for (CTarget<CKnob *> *link : m_linkedKnobs)
        if (CKnob *knob = link->find())
            TARN_PASS_ON(knob->updateMultichangeView());
    return nullptr;
}

CError *CKnob::endGesture() {
    // Read before the mode is cleared, then passed to the controller's endDrag.
    const bool wasLinear = m_dragMode == kDragLinear;
    m_dragMode = kDragNone;
    if (m_controller != nullptr)
        m_controller->endDrag(wasLinear);
    TARN_PASS_ON(handleUIParamChange(m_uiParam, 0, 0));
    if (m_isLinkedDragActive) {
        for (CTarget<CKnob *> *link : m_linkedKnobs)
            if (CKnob *knob = link->find())
                endDragCascade(knob);
        m_isLinkedDragActive = false;
        m_isLinkedInversion = false;
    }
    // The multichange view is hidden on this knob and on every follower showing one, whether or
    // not a linked drag ran.
    TARN_PASS_ON(showMultichange(false));
    for (CTarget<CKnob *> *link : m_linkedKnobs) {
        CKnob *knob = link->find();
        if (knob != nullptr && knob->m_multichangeView.find() != nullptr && knob->m_isMultichangeShown)
            TARN_PASS_ON(knob->setMultichangeShown(false));
    }
    return nullptr;
}

CError *CKnob::onMouseRelease(CAttrMap &) {
    // A release always ends a running gesture, even of a knob disabled meanwhile: the pointer must come back
    // and the edit must close.
    if (m_dragMode == kDragNone && !m_isLinkedDragActive && isEffectivelyDisabled(this))
        return nullptr;
    return withLocation(endGesture(), kUnit, __LINE__, getFullName());
}

CError *CKnob::onMouseReleaseR(CAttrMap &params) {
    return withLocation(onMouseRelease(params), kUnit, __LINE__, getFullName());
}

CError *CKnob::onMouseCancel() {
    TARN_PASS_ON(CView::onMouseCancel());
    if (m_dragMode == kDragNone && !m_isLinkedDragActive)
        return nullptr;
    return withLocation(endGesture(), kUnit, __LINE__, getFullName());
}

CError *CKnob::onMouseWheel(CAttrMap &params) {
    if (isEffectivelyDisabled(this) || m_element < 0 || m_controller == nullptr)
        return nullptr;
    const double delta = readParamReal(params, "delta");
    const bool fine = readParamBool(params, "is-shift");
    m_controller->wheel(delta, m_element, 1, fine);
    updateLinkedKnobs();
    // With Ctrl, the same wheel delta is also passed to each linked knob's controller.
    if (readParamBool(params, "is-ctrl"))
        for (CTarget<CKnob *> *link : m_linkedKnobs)
            if (CKnob *knob = link->find(); knob != nullptr && knob->m_controller != nullptr)
                knob->m_controller->wheel(delta, m_element, 1, fine);
    return nullptr;
}

// --- linked knobs ---

void CKnob::updateLinkedKnobs() {
    // The list is built once: after a non-empty result, later changes of "linked-knob" are not
    // read. A list that stays empty is tried again on the next call.
    if (!m_linkedKnobs.isEmpty())
        return;
    const CString &names = getAttrString("linked-knob");
    if (names.isEmpty())
        return;
    CStringList pieces;
    // Space-separated names are resolved from the parent as "<name>.knob-base", so "a b" looks for
    // "a.knob-base" and "b.knob-base"; this knob itself is skipped.
    names.split(pieces, ' ', false);
    CObject *parent = getParent();
    for (const CString *piece : pieces) {
        CString path(piece != nullptr ? *piece : emptyString);
        path.append(".knob-base");
        CObject *found = parent != nullptr ? parent->findObject(path) : nullptr;
        if (found == this)
            continue;
        auto *link = new CTarget<CKnob *>();
        // Bound by the full name found now; a name that finds nothing is still kept, bound to an
        // empty path.
        link->bind(this, found != nullptr ? found->getFullName() : emptyString, emptyString, nullptr, emptyString);
        m_linkedKnobs.append(link);
    }
}

void CKnob::setLinkedDrag(bool on, double x, double y, bool reset) {
    if (!on) {
        // Turning the linked drag off or on twice does nothing, guarded by m_isLinkedDragActive.
        if (!m_isLinkedDragActive)
            return;
        for (CTarget<CKnob *> *link : m_linkedKnobs)
            if (CKnob *knob = link->find())
                endDragCascade(knob);
        m_isLinkedDragActive = false;
        return;
    }
    if (m_isLinkedDragActive)
        return;
    m_isLinkedDragActive = true;
    // Followers drag radially only in radial mode while this knob is not dragging linearly. Linear
    // followers get this knob's controller passed to beginDrag. Disabled followers, and those
    // without an element or controller, are skipped.
    const bool radial = isRadialKnobMode() && m_dragMode != kDragLinear;
    for (CTarget<CKnob *> *link : m_linkedKnobs) {
        CKnob *knob = link->find();
        if (knob == nullptr || isEffectivelyDisabled(knob) || knob->m_element < 0 || knob->m_controller == nullptr)
            continue;
        if (reset) {
            knob->m_controller->resetToDefault(knob->m_element, 1);
        } else if (radial) {
            knob->m_dragMode = kDragRadial;
            knob->m_controller->beginDrag(CUIParamController::kModeAbsolute, knob->m_element, 1, nullptr);
            knob->m_controller->setNormalizedValue(knob->radialValue(x, y));
        } else {
            knob->m_dragMode = kDragLinear;
            knob->m_controller->beginDrag(CUIParamController::kModeLinear, knob->m_element, 1, m_controller);
        }
        // The follower starts with no cascade of its own and resolves its own links, so
        // endDragCascade can reach them later.
        knob->m_isLinkedInversion = false;
        knob->m_isLinkedDragActive = false;
        knob->updateLinkedKnobs();
    }
}

void CKnob::endDragCascade(CKnob *knob) {
    const bool wasLinear = knob->m_dragMode == kDragLinear;
    knob->m_dragMode = kDragNone;
    if (knob->m_controller != nullptr)
        knob->m_controller->endDrag(wasLinear);
    // The error is logged and released, as this function returns none.
    logAndRelease(withLocation(knob->handleUIParamChange(knob->m_uiParam, 0, 0), kUnit, __LINE__, knob->getFullName()));
    if (knob->m_isLinkedDragActive) {
        // Cleared first, so that a ring of links ends.
        knob->m_isLinkedDragActive = false;
        knob->m_isLinkedInversion = false;
        for (CTarget<CKnob *> *link : knob->m_linkedKnobs)
            if (CKnob *other = link->find())
                endDragCascade(other);
    }
}

// --- multichange ---

CError *CKnob::setMultichangeShown(bool shown) {
    CView *view = m_multichangeView.find();
    if (view == nullptr)
        return nullptr;
    // The flags change only after the view's state did, so a failing state change leaves both the
    // view flag and the controller's isMultichange as they were.
    TARN_PASS_ON(shown ? view->setState("show", false) : view->unsetState("show", false));
    m_isMultichangeShown = shown;
    if (m_controller != nullptr)
        m_controller->isMultichange = shown;
    return nullptr;
}

CError *CKnob::showMultichange(bool alt) {
    // Alt held shows the view and Alt released hides it; a view already in that state is left
    // alone.
    if (m_multichangeView.find() == nullptr || alt == m_isMultichangeShown)
        return nullptr;
    return withLocation(setMultichangeShown(alt), kUnit, __LINE__, getFullName());
}

CError *CKnob::collectMultichangeItems(CStringList &names, CStringList &values) {
    names.clear();
    values.clear();
    if (m_uiParam == nullptr)
        return nullptr;
    CValueList *list = nullptr;
    // The value list is found through the "active-audio-groups" path.
    TARN_PASS_ON(findObjectByAttr(&list, "active-audio-groups", true));
    for (const CString *entry : list->values) {
        if (entry == nullptr)
            continue;
        CString name;
        int32_t group = -1;
        // Entries that do not parse as a group are skipped, so names and values keep the same
        // length and order.
        if (!CUIParamController::parseGroupEntry(*entry, name, group))
            continue;
        // A group number that does not parse shows the current group; one below 1 names no group and is
        // read as the current group too, never as a negative one.
        CString text;
        m_uiParam->getValueText(m_element, text, 0, group);
        names.add(name);
        values.add(text);
    }
    return nullptr;
}

CError *CKnob::updateMultichangeView() {
    CView *view = m_multichangeView.find();
    if (view == nullptr || !m_isMultichangeShown)
        return nullptr;
    CStringList names;
    CStringList values;
    TARN_PASS_ON(collectMultichangeItems(names, values));
    CView *items = nullptr;
    TARN_PASS_ON(view->findObjectChecked(&items, ".items"));
    const CString &tag = view->getAttrString("multichange-item-tag");
    // The item children are created with the "multichange-item-tag" type up to the group count and
    // trimmed from the end, then filled in order.
    while (items->getChildCount() < names.count()) {
        CView *item = nullptr;
        TARN_PASS_ON(items->createChild(&item, tag, "item", true, nullptr, nullptr));
    }
    for (int32_t i = items->getChildCount() - 1; i >= names.count(); --i)
        items->getChild(i)->releaseBridged();
    for (int32_t i = 0; i < names.count(); ++i) {
        CObject *item = items->getChild(i);
        TARN_PASS_ON(item->setAttr("group-name", *names[i], true));
        TARN_PASS_ON(item->setAttr("value", *values[i], true));
    }
    // Layout runs first, so the multichange view's rectangle reflects the new item count before
    // the view is placed.
    if (viewArea() != nullptr)
        TARN_PASS_ON(viewArea()->updateLayout());
    CView *root = rootCView() != nullptr ? rootCView() : this;
    const CRect &rootRect = root->viewArea() != nullptr ? root->viewArea()->totalRect() : CRect{};
    const CRect &knobRect = viewArea() != nullptr ? viewArea()->totalRect() : CRect{};
    CViewArea *area = view->viewArea();
    if (area == nullptr)
        return nullptr;
    const CRect &viewRect = area->totalRect();
    const double centred = (knobRect.width - viewRect.width) * 0.5;
    // The view is centred over the knob, then held so its left edge stays inside the root and its
    // right edge within the root's width. The right limit is applied last, so it wins for a view
    // wider than the room. Example: a root 800 wide, a knob at x 780 and 40 wide, and a view 120
    // wide give centred -40, the left limit keeps -40, and the right limit gives 800 - 780 - 120 =
    // -100.
    const double left = std::min(rootRect.width - knobRect.x - viewRect.width, std::max(-knobRect.x, centred));
    // A scale of 0 or less is read as 1.
    const double scale = uiScale > 0.0 ? uiScale : 1.0;
    area->setOuterBorderLeft(left);
    area->setOuterBorderTop((isShowKnobLabels() ? kMultichangeTopWithLabels : kMultichangeTop) * scale);
    return nullptr;
}

} // namespace tarn
