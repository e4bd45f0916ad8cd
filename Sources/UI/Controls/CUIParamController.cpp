/*
 * Turns pointer drags, wheel steps, scale events and resets into edits of one component of a UI
 * parameter's elements. Each entry point first resolves the control-surface, parameter and count
 * links, which stay cached once found. A gesture runs startGesture (from beginDrag or
 * onStartScale), which snapshots the start values and the anchor, then step or setNormalizedValue,
 * then endDrag. The parameter's edit opens only with the first applied value, so a gesture that
 * never moves submits nothing. With "update-fps" of 1 or more, values collect in m_pending and a
 * timer child applies them on each tick.
 */
#include "UI/Controls/CUIParamController.h"

#include "Audio/CAudioParamConverter.h"
#include "Core/CObjectClass.h"
#include "Core/CStringList.h"
#include "Core/EventParams.h"
#include "Core/Nearest.h"
#include "Core/PassOn.h"
#include "UI/CParamBridge.h"
#include "UI/CUIParam.h"
#include "UI/CValueList.h"
#include "UI/Controls/CControlSurface.h"

#include <cmath>

namespace tarn {

namespace {

const char kUnit[] = "Sources/UI/Controls/CUIParamController";

// Pointer travel past an end that counts as an overshoot for end-stop tracking.
constexpr double kEndSlack = 0.0001;

double clamp01(double value) { return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value); }

// The integer a parameter holds; false when it is missing or no integer.
bool paramInt(CAttrMap &params, const char *name, int32_t &out) {
    const CAttrMap::Node *node = params.find(name);
    if (node == nullptr)
        return false;
    bool ok = false;
    // Surrounding blanks are trimmed, so " 3 " reads as 3.
    out = node->value.getText().trim().toInt(0, &ok);
    return ok;
}

} // namespace

CUIParamController::CUIParamController() = default;

CUIParamController::~CUIParamController() = default;

CObject *CUIParamController::create(CObjectClass *record) {
    auto *object = new CUIParamController();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CUIParamController::buildAttrTable(CObjectClass *record) {
    CView::buildAttrTable(record);
    record->addAttr("update-fps", TARN_ATTR_WRAPPER(CUIParamController, attrUpdateFps, kUnit));
    record->addEvent("advance-scale", TARN_PARAM_EVENT_WRAPPER(CUIParamController, onAdvanceScale, kUnit));
    record->addEvent("finish-scale", TARN_EVENT_WRAPPER(CUIParamController, onFinishScale, kUnit));
    record->addEvent("scale", TARN_PARAM_EVENT_WRAPPER(CUIParamController, onScale, kUnit));
    record->addEvent("start-scale", TARN_PARAM_EVENT_WRAPPER(CUIParamController, onStartScale, kUnit));
    record->addEvent("update-timer", TARN_EVENT_WRAPPER(CUIParamController, onUpdateTimer, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("active-audio-groups", CAttrType::text);
    record->declareAttr("control-surface", CAttrType::path);
    record->declareAttr("is-axis-zero", CAttrType::boolean);
    record->declareAttr("sensitivity", CAttrType::real);
    record->declareAttr("timer-tag", CAttrType::text);
    record->declareAttr("ui-param", CAttrType::path);
    record->declareAttr("ui-param-count", CAttrType::path);
    record->declareAttr("use-first-element-reset", CAttrType::boolean);
}

CError *CUIParamController::init() {
    TARN_PASS_ON(CView::init());
    m_isAxisZero = getAttrBool("is-axis-zero");
    m_useFirstElementReset = getAttrBool("use-first-element-reset");
    const double sensitivity = getAttrReal("sensitivity");
    // A non-finite sensitivity becomes 0, which makes this controller's drag and scale gestures
    // move nothing.
    m_sensitivity = std::isfinite(sensitivity) ? sensitivity : 0.0;
    m_settings.bind(this, CEditorSettings::kPath, emptyString, nullptr, emptyString);
    m_settings.setReportMissing(true);
    return nullptr;
}

// --- links ---

void CUIParamController::resolveLinks() {
    // Each link is looked up only while still null; a failed lookup is logged and released rather
    // than returned, so callers test the pointer instead.
    if (m_surface == nullptr)
        logAndRelease(
            withLocation(findObjectByAttr(&m_surface, "control-surface", false), kUnit, __LINE__, getFullName()));
    if (m_param == nullptr) {
        logAndRelease(withLocation(findObjectByAttr(&m_param, "ui-param", false), kUnit, __LINE__, getFullName()));
        // Decided once, when the parameter is first found.
        if (m_param != nullptr)
            m_isSecondComponent = m_param->getElementSize() == 2;
    }
    if (m_countParam == nullptr)
        logAndRelease(
            withLocation(findObjectByAttr(&m_countParam, "ui-param-count", false), kUnit, __LINE__, getFullName()));
}

CUIParam *CUIParamController::uiParam() {
    resolveLinks();
    return m_param;
}

CEditorSettings CUIParamController::settings() {
    return CEditorSettings::read(m_settings.isBound() ? m_settings.find() : nullptr);
}

int32_t CUIParamController::elementCount() {
    // The count parameter's first value, rounded, takes precedence over the parameter's own
    // element count; callers must have resolved m_param first.
    if (m_countParam != nullptr)
        return nearest(m_countParam->getValue(0, -1).value[0]);
    return m_param->getElementCount(-1);
}

double CUIParamController::readComponent(int32_t element, int32_t group) {
    return m_param->getNormalizedValue(element, group).value[component()];
}

double CUIParamController::computeAnchor() {
    // With "is-axis-zero" scaling pivots on 0.5; otherwise it pivots on the midpoint of the lowest
    // and highest current values, so 0.2, 0.6 and 0.9 give 0.55. Without elements the start values
    // 1 and 0 also give 0.5.
    if (m_isAxisZero)
        return 0.5;
    double lowest = 1.0;
    double highest = 0.0;
    const int32_t count = elementCount();
    for (int32_t e = 0; e < count; ++e) {
        const double v = readComponent(e);
        lowest = v < lowest ? v : lowest;
        highest = v > highest ? v : highest;
    }
    return (lowest + highest) / 2.0;
}

bool CUIParamController::isDiscrete() {
    CParamBridge *bridge = m_param->getBridge();
    // An inactive parameter, or one without converters, counts as continuous; only the first
    // converter decides.
    if (bridge == nullptr || !m_param->isActive() || bridge->paramInfo.converters.isEmpty())
        return false;
    const CAudioParamConverter *converter = bridge->paramInfo.converters[0];
    return converter != nullptr && converter->isDiscrete != 0;
}

double CUIParamController::discreteStep(int32_t element, bool up) {
    const CParamBridge *bridge = m_param->getBridge();
    const int32_t c = component();
    // Measured at the current plain value, so that a range that does not start at 0, or a mapping that is not
    // linear, still moves by exactly one plain unit.
    const double plain = bridge->toPlainValue(readComponent(element), c);
    if (!std::isfinite(plain))
        return 0.0;
    // For a linear range 0..10 at 0.3, plain is 3 and the up step is 0.4 - 0.3 = 0.1.
    const double step = bridge->toNormalizedValue(plain + (up ? 1.0 : -1.0), c) - bridge->toNormalizedValue(plain, c);
    return std::isfinite(step) ? step : 0.0;
}

// --- edits ---

bool CUIParamController::parseGroupEntry(const CString &entry, CString &name, int32_t &group) {
    CStringList pieces;
    entry.split(pieces, ';', true);
    // An entry must split into exactly two pieces: "Main;3" gives name "Main" and group 2, the
    // 1-based number turned into an index. A number below 1, or no number, gives -1 but still
    // counts as parsed.
    if (pieces.count() != 2)
        return false;
    bool ok = false;
    const int32_t number = pieces[1]->toInt(0, &ok);
    name = *pieces[0];
    group = ok && number >= 1 ? number - 1 : -1;
    return true;
}

void CUIParamController::rebuildGroups() {
    m_groups.clear();
    // Groups are only gathered for multichange; otherwise edits touch the current group alone.
    if (!isMultichange)
        return;
    const CString &path = getAttrString("active-audio-groups");
    auto *list = path.isEmpty() ? nullptr : dynamic_cast<CValueList *>(findObject(path));
    if (list == nullptr)
        return;
    for (const CString *entry : list->values) {
        if (entry == nullptr)
            continue;
        CString name;
        int32_t group = -1;
        // A group number that is no integer names no group; it must not fall back to the current one.
        if (parseGroupEntry(*entry, name, group) && group >= 0)
            m_groups.append(group);
    }
}

void CUIParamController::openEdit() {
    rebuildGroups();
    // In this case no edit is opened and m_isEditOpened stays false, so endDrag never ends an edit
    // that this controller did not begin.
    if (m_groups.isEmpty() && m_leader != nullptr) {
        CUIParam *leaderParam = m_leader->uiParam();
        // The change joins the undo record that the leader's gesture opened on the same bridge.
        if (leaderParam != nullptr && leaderParam->getBridge() == m_param->getBridge())
            return;
    }
    m_param->beginEdit(false, -1, &m_groups);
    m_isEditOpened = true;
}

void CUIParamController::applyValue(int32_t element, double value, bool snap) {
    const int32_t c = component();
    if (snap && isDiscrete()) {
        const CParamBridge *bridge = m_param->getBridge();
        // Snapping rounds the plain value half away from zero, so plain 2.5 becomes 3, and
        // converts the result back.
        value = bridge->toNormalizedValue(roundHalfAway(bridge->toPlainValue(value, c)), c);
    }
    CUIParamValue record = m_param->getNormalizedValue(element, -1);
    const double old = record.value[c];
    record.value[c] = value;
    m_param->setNormalizedValue(element, &record, -1);
    const int32_t current = m_param->getGroup();
    // Every other listed group moves by the same delta, clamped: old 0.4 and new 0.5 take a group
    // at 0.95 to 1.0.
    for (const int32_t group : m_groups) {
        if (group == current || group < 0)
            continue;
        CUIParamValue other = m_param->getNormalizedValue(element, group);
        other.value[c] = clamp01(other.value[c] + value - old);
        m_param->setNormalizedValue(element, &other, group);
    }
}

// --- gestures ---

void CUIParamController::startGesture(int32_t mode, int32_t first, int32_t count, double sensitivity,
                                      CUIParamController *leader) {
    // m_k turns pointer travel into value change, scaled by the editor's drag factor.
    m_k = sensitivity * settings().dragFactor;
    m_mode = mode;
    if (first == -1 || count == -1) {
        first = 0;
        count = elementCount();
    }
    m_first = first;
    // A negative count gives no start values, so the gesture then moves nothing.
    m_startValues.resize(count > 0 ? count : 0);
    for (int32_t i = 0; i < m_startValues.count(); ++i)
        m_startValues[i] = readComponent(first + i);
    // Taken before any value moves, so the pivot stays fixed for the whole gesture.
    m_anchor = computeAnchor();
    m_leader = leader;
    m_isConfineCursor = mode != kModeAbsolute;
    // A follower leaves the pointer to its leader: parking it at the end of the follower's own gesture (when
    // the leader restarts it) would make the leader's next step jump.
    const bool hide = mode != kModeAbsolute && leader == nullptr;
    logAndRelease(withLocation(
        m_dragInfo.beginDrag(parentCView(), leader != nullptr ? &leader->m_dragInfo : nullptr, true, hide, hide), kUnit,
        __LINE__, getFullName()));
    // The edit opens lazily in step, in setNormalizedValue or in the timer flush.
    m_isEditOpened = false;
    m_isDragging = true;
}

void CUIParamController::beginDrag(int32_t mode, int32_t first, int32_t count, CUIParamController *leader) {
    // A press that arrives while a gesture is still open (its release was lost) closes that one first, so
    // that its undo entry is submitted and the new gesture opens its own.
    if (m_isDragging || m_isEditOpened)
        endDrag(false);
    resolveLinks();
    if (m_param == nullptr)
        return;
    // A follower moves at its leader's sensitivity, so both track the same pointer travel.
    startGesture(mode, first, count, leader != nullptr ? leader->m_sensitivity : m_sensitivity, leader);
}

void CUIParamController::step(bool fine, bool invert, bool endStopTracking) {
    m_dragInfo.update(fine);
    // Only a leader confines the cursor, matching the hiding rule in startGesture.
    if (m_isConfineCursor && m_leader == nullptr)
        m_dragInfo.confineCursor(false);
    const double d = invert ? -m_dragInfo.posY : m_dragInfo.posY;
    for (int32_t i = 0; i < m_startValues.count(); ++i) {
        const int32_t element = m_first + i;
        double v = 0.0;
        // Linear mode subtracts travel from the start: start 0.5, m_k 0.01 and posY 10 give 0.4.
        // Scale mode stretches the distance from the anchor: start 0.8, anchor 0.5, m_k 0.01 and
        // posY 20 give 0.3 × 0.8 + 0.5 = 0.74. Only scale mode asks the surface which points are
        // selected.
        if (m_mode == kModeLinear)
            v = m_startValues[i] - m_k * d;
        else if (m_surface == nullptr || m_surface->isPointParamSelected(m_param, element))
            v = (m_startValues[i] - m_anchor) * (1.0 - m_k * d) + m_anchor;
        else
            continue; // a point the surface's selection leaves out keeps its value
        // Tested before clamping, so the drag records where the pointer passed an end.
        if (endStopTracking && (v < -kEndSlack || v > 1.0 + kEndSlack))
            m_dragInfo.setAxisLimitFromPosition();
        v = clamp01(v);
        if (m_timer != nullptr) {
            // Only the latest value per element is kept until the next tick; no edit opens here.
            m_pending.findOrInsert(element)->value = v;
            continue;
        }
        if (!m_isEditOpened)
            openEdit();
        applyValue(element, v, true);
    }
}

void CUIParamController::drag(bool fine, bool invert, bool endStopTracking) {
    // Absolute gestures take their values from setNormalizedValue instead.
    if (!m_isDragging || m_mode == kModeAbsolute)
        return;
    resolveLinks();
    if (m_param == nullptr)
        return;
    step(fine, invert, endStopTracking);
}

void CUIParamController::setNormalizedValue(double x) {
    resolveLinks();
    if (m_param == nullptr || !m_isDragging || m_mode != kModeAbsolute || std::isnan(x))
        return;
    x = clamp01(x);
    // Every element of the gesture's range receives the same value, without snapping.
    for (int32_t i = 0; i < m_startValues.count(); ++i) {
        if (m_timer != nullptr) {
            m_pending.findOrInsert(m_first + i)->value = x;
            continue;
        }
        if (!m_isEditOpened)
            openEdit();
        applyValue(m_first + i, x, false);
    }
}

void CUIParamController::endDrag(bool) {
    // Pending timer values are flushed before the edit closes, so they join the same undo entry.
    if (m_timer != nullptr)
        logAndRelease(withLocation(onUpdateTimer(), kUnit, __LINE__, getFullName()));
    if (m_isEditOpened && m_param != nullptr)
        m_param->endEdit();
    m_isEditOpened = false;
    // m_dragInfo is only ended for a drag that began it.
    if (m_isDragging)
        m_dragInfo.endDrag();
    m_startValues.clear();
    m_isDragging = false;
    m_leader = nullptr;
}

void CUIParamController::wheel(double delta, int32_t first, int32_t count, bool fine) {
    // Ignored while a gesture's edit is open, so wheel steps never mix into its undo entry.
    if (m_isEditOpened)
        return;
    resolveLinks();
    if (m_param == nullptr || std::isnan(delta))
        return;
    if (first == -1 || count == -1) {
        first = 0;
        count = elementCount();
    }
    if (count <= 0)
        return;
    const bool discrete = isDiscrete();
    const CEditorSettings values = settings();
    const double continuous = delta * values.wheelFactor * (fine ? values.shiftFactor() : 1.0);
    CArray<double> steps;
    steps.resize(count);
    // Steps are measured before any value changes; for a discrete parameter a delta not above 0.01
    // counts as downward.
    for (int32_t i = 0; i < count; ++i)
        steps[i] = discrete ? discreteStep(first + i, delta > 0.01) : continuous;

    rebuildGroups();
    // A single element is named to beginEdit; a range passes -1.
    m_param->beginEdit(true, count == 1 ? first : -1, &m_groups);
    for (int32_t i = 0; i < count; ++i)
        applyValue(first + i, clamp01(readComponent(first + i) + steps[i]), false);
    m_param->endEdit();

    // A press that has not moved yet continues from the stepped values.
    for (int32_t i = 0; i < m_startValues.count(); ++i) {
        const int32_t offset = m_first + i - first;
        // With m_first 0 and a wheel on element 2 alone, only the start value at index 2 shifts.
        if (offset >= 0 && offset < count)
            m_startValues[i] += steps[offset];
    }
}

void CUIParamController::resetToDefault(int32_t first, int32_t count) {
    resolveLinks();
    if (m_param == nullptr)
        return;
    if (first == -1 || count == -1) {
        first = 0;
        count = elementCount();
    }
    for (int32_t e = first; e < first + count; ++e) {
        // Uses the groups from the last rebuildGroups, since this call does not gather them; with
        // none, the current group is reset.
        if (m_groups.isEmpty()) {
            m_param->reset(e, true, m_useFirstElementReset, -1, -1);
            continue;
        }
        for (const int32_t group : m_groups)
            if (group >= 0)
                m_param->reset(e, true, m_useFirstElementReset, group, -1);
    }
}

// --- events ---

CError *CUIParamController::onStartScale(CAttrMap &params) {
    int32_t first = -1;
    int32_t count = -1;
    // The bitwise & parses both parameters even when the first fails; either one failing selects
    // every element.
    const bool ok = paramInt(params, "element", first) & paramInt(params, "element-count", count);
    if (m_isDragging || m_isEditOpened)
        endDrag(false);
    resolveLinks();
    if (m_param == nullptr)
        return nullptr;
    if (!ok)
        first = count = -1;
    // A scale gesture always uses this controller's own sensitivity and has no leader.
    startGesture(kModeScale, first, count, m_sensitivity, nullptr);
    return nullptr;
}

CError *CUIParamController::onAdvanceScale(CAttrMap &params) {
    if (!m_isDragging || m_mode == kModeAbsolute)
        return nullptr;
    resolveLinks();
    // "is-shift" selects the fine step; there is no inversion and no end-stop tracking.
    if (m_param != nullptr)
        step(readParamBool(params, "is-shift"), false, false);
    return nullptr;
}

CError *CUIParamController::onFinishScale() {
    endDrag(false);
    return nullptr;
}

CError *CUIParamController::onScale(CAttrMap &params) {
    const double factor = readParamReal(params, "scale");
    int32_t first = -1;
    int32_t count = -1;
    const bool ok = paramInt(params, "element", first) & paramInt(params, "element-count", count);
    resolveLinks();
    if (m_param == nullptr)
        return nullptr;
    // The anchor is taken before any value changes: anchor 0.5, factor 2 and value 0.6 give 0.7.
    const double anchor = computeAnchor();
    if (!ok || first == -1 || count == -1) {
        first = 0;
        count = elementCount();
    }
    rebuildGroups();
    // A one-shot change with its own edit, opened and closed here.
    m_param->beginEdit(false, -1, &m_groups);
    for (int32_t e = first; e < first + count; ++e)
        applyValue(e, clamp01((readComponent(e) - anchor) * factor + anchor), false);
    m_param->endEdit();
    return nullptr;
}

CError *CUIParamController::attrUpdateFps(CAttrValue &value) {
    const int32_t fps = value.getInt();
    // A rate below 1 removes the timer and stops listening to its ticks; values then apply
    // directly.
    if (fps < 1) {
        if (m_timer != nullptr) {
            unlistenObject(m_timer->getFullName(), "tick");
            m_timer->releaseBridged();
            m_timer = nullptr;
        }
        return nullptr;
    }
    // An existing timer only changes its rate.
    if (m_timer != nullptr)
        return withLocation(m_timer->setAttrReal("fps", fps, true), kUnit, __LINE__, getFullName());
    CAttrMap attrs;
    attrs.findOrInsert("fps")->value.setInt(fps);
    // The timer child is created from "timer-tag"; its "tick" then runs the "update-timer" event.
    TARN_PASS_ON(createChild(&m_timer, getAttrString("timer-tag"), "update-timer", true, &attrs, nullptr));
    if (m_timer != nullptr)
        listenObject(m_timer->getFullName(), "tick", "update-timer");
    return nullptr;
}

CError *CUIParamController::onUpdateTimer() {
    // Without a parameter the pending values are dropped.
    if (m_param == nullptr || m_pending.isEmpty()) {
        m_pending.clear();
        return nullptr;
    }
    for (auto &entry : m_pending) {
        if (!m_isEditOpened)
            openEdit();
        // Timed values are applied without the snapping that direct drag steps get.
        applyValue(entry.key, entry.value, false);
    }
    m_pending.clear();
    return nullptr;
}

} // namespace tarn
