/*
 * Keeps a set of named states and applies them by layering each registered state's attribute table
 * over base values captured when the state was registered. Opacity, width and height move to their
 * new values through eased morphs, color-state and image-set-range cross-fade as a look, and every
 * other attribute is set at once. Commands are registered per event name, gated by state
 * conditions, and can fire events, edit states, set or toggle attributes or reset shared
 * attributes. While a morph or fade runs, the view listens to its root window's "render" event as
 * "timer"; when both finish it runs the "state-ready" commands and stops listening.
 */
#include "UI/CViewBaseState.h"

#include "Core/CObjectClass.h"
#include "Core/CSharedAttribute.h"
#include "Core/CStringList.h"
#include "Core/DebugLog.h"
#include "Core/PassOn.h"
#include "UI/CViewCommand.h"
#include "UI/CViewState.h"
#include "UI/RenderClock.h"

#include <cmath>
#include <numbers>

namespace tarn {

namespace {
const char *const kUnit = "Sources/UI/CViewBaseState";
const char *const kTableUnit = "Sources/UI/Controls/../CViewBaseState";
// Fixed locations of the handler entries below: stored error texts carry them (see TARN_ATTR_WRAPPER_AT).
constexpr int32_t kSetStateLine = 103;
constexpr int32_t kTimerLine = 112;
constexpr int32_t kUnsetStateLine = 122;

// A morph's number: a trailing "%" dropped, then the number grammar; anything else reads as 0.
double morphNumber(const CString &text) {
    // matchWildcard("*%") tests for a trailing percent sign, so "25%" is parsed as "25" and gives
    // 25, while "25" gives 25 as well.
    const CString number = text.matchWildcard("*%") ? text.substring(0, text.length() - 1) : text;
    double value = 0.0;
    parseDecimal(number, value, false);
    return value;
}

// A missing value reads as 0, and so does a text value that fails the decimal grammar; every other
// type is read through getReal.
double realOf(const CAttrValue *value) {
    if (value == nullptr)
        return 0.0;
    if (value->type() == CAttrValue::typeText) {
        double number = 0.0;
        return parseDecimal(value->getText(), number, false) ? number : 0.0;
    }
    return value->getReal();
}

// The cosine ease of a fraction of the time, 0 to 1.
double ease(double t) { return 0.5 * (std::sin(t * std::numbers::pi - std::numbers::pi / 2.0) + 1.0); }

// These names may not appear in a state's state-attrs: addViewState fills "duration" and
// "morph-duration" itself, and it rejects any of these names with an error.
bool isReserved(const CString &name) {
    return name == "full-name" || name == "state-attrs" || name == "state-name" || name == "duration" ||
           name == "morph-duration";
}
} // namespace

CViewBaseState::~CViewBaseState() = default;

// The placement table is built first. Each event handler casts the object to CViewBaseState and
// tags any error with the fixed unit and line constants.
void CViewBaseState::buildAttrTable(CObjectClass *record) {
    CViewBasePlacement::buildAttrTable(record);
    record->addEvent("set-state", static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) {
                         return withLocation(static_cast<CViewBaseState *>(object)->onSetState(params), kTableUnit,
                                             kSetStateLine);
                     }));
    record->addEvent("timer", static_cast<CEventHandler>([](CObject *object) {
                         return withLocation(static_cast<CViewBaseState *>(object)->onTimer(), kTableUnit, kTimerLine);
                     }));
    record->addEvent("unset-state", static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) {
                         return withLocation(static_cast<CViewBaseState *>(object)->onUnsetState(params), kTableUnit,
                                             kUnsetStateLine);
                     }));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("color-state", CAttrType::text);
    record->declareAttr("image-set-range", CAttrType::text);
    // The view's own morph and fade durations, kept as the base that its states override.
    record->declareAttr("duration", CAttrType::real);
    record->declareAttr("morph-duration", CAttrType::real);
}

// All three looks start out equal and carry no state names, so current.names equals next.names and
// no fade is pending until a state changes the look.
CError *CViewBaseState::init() {
    TARN_PASS_ON(CViewBasePlacement::init());
    m_baseColorState = getAttrString("color-state");
    m_baseImageSetRange = getAttrString("image-set-range");
    m_currentLook = Look{emptyString, m_baseColorState, m_baseImageSetRange};
    m_nextLook = m_currentLook;
    m_targetLook = m_currentLook;
    return nullptr;
}

// States set before the children existed were only recorded, so they are applied here for the
// first time, with their durations (immediate is false).
CError *CViewBaseState::initChilds() {
    TARN_PASS_ON(CObject::initChilds());
    return applyStates(false);
}

// The "state" parameter holds a space-separated list of names. findOrInsert means a missing
// parameter adds an entry instead of failing, and editStates returns at once when the text is
// empty.
CError *CViewBaseState::onSetState(CAttrMap &params) {
    return setState(params.findOrInsert("state")->value.getText(), false);
}

// Runs once per render event while the view is subscribed. The fade steps as long as the next
// look's names differ from the current look's. invalidate redraws on every tick because the fade
// factor changes. Only after both the fade and the morphs have finished does it run state-ready
// and drop the listener that subscribeRender added for the same window.
CError *CViewBaseState::onTimer() {
    if (m_isLookMorphing) {
        if (m_currentLook.names != m_nextLook.names)
            fadeStep();
        else
            m_isLookMorphing = false;
        invalidate();
    }
    if (m_isMorphing)
        TARN_PASS_ON(advanceMorphs());
    if (m_isLookMorphing || m_isMorphing)
        return nullptr;
    TARN_PASS_ON(runCommand("state-ready", nullptr));
    unlistenObject(rootView() != nullptr ? rootView()->getAttrString("window") : emptyString, "render");
    return nullptr;
}

CError *CViewBaseState::onUnsetState(CAttrMap &params) {
    return unsetState(params.findOrInsert("state")->value.getText(), false);
}

// --- commands ---

void CViewBaseState::registerCommand(const CString &eventName, CViewCommand *command) {
    // A command already in the list is not added again, so it runs at most once for each firing of
    // the event.
    CArray<CViewCommand *> &list = m_commands.findOrInsert(eventName)->value;
    if (list.indexOf(command) < 0)
        list.append(command);
}

// When a list becomes empty its key is removed, which lets runCommand return on its first lookup.
void CViewBaseState::unregisterCommand(const CString &eventName, CViewCommand *command) {
    auto *listed = m_commands.find(eventName);
    if (listed == nullptr)
        return;
    const int32_t index = listed->value.indexOf(command);
    if (index >= 0)
        listed->value.remove(index);
    if (listed->value.isEmpty())
        m_commands.remove(eventName);
}

const CArray<CViewCommand *> *CViewBaseState::commandsOf(const CString &eventName) const {
    const auto *listed = m_commands.find(eventName);
    return listed != nullptr ? &listed->value : nullptr;
}

// Commands can fire events that run commands again on this view. m_commandDepth counts that
// nesting, and at kMaxCommandNesting the call logs the event and returns an error instead of
// recursing.
CError *CViewBaseState::runCommand(const CString &eventName, CAttrMap *params) {
    if (m_commands.find(eventName) == nullptr)
        return nullptr;
    if (m_commandDepth >= kMaxCommandNesting) {
        CString name(eventName);
        name.narrow();
        debugLog(getFullName(), "Commands nested too deeply: '%s' (level %i)", name.text8(),
                 static_cast<int>(m_commandDepth));
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CViewBaseState_runCommand_TooDeep Commands of event '%1' nested too deeply.",
                        eventName);
    }
    ++m_commandDepth;
    CError *error = nullptr;
    // A command may add or remove commands, even empty the list: it is looked up again before each step.
    for (int32_t i = 0; error == nullptr; ++i) {
        const auto *listed = m_commands.find(eventName);
        if (listed == nullptr || i >= listed->value.count())
            break;
        error = runOneCommand(listed->value[i], eventName, params);
    }
    // The depth is restored even after an error, because the loop only breaks and never returns
    // early.
    --m_commandDepth;
    return withLocation(error, kUnit, __LINE__, getFullName());
}

// A state condition makes the command do nothing while the condition fails, and also while any
// morph or look fade is running. The actions then run in a fixed order: run-event, state edits,
// set-attr, toggle-attr, reset-shared-attr. The first error ends the command.
CError *CViewBaseState::runOneCommand(CViewCommand *command, const CString &eventName, CAttrMap *params) {
    const bool isMorphing = m_isMorphing || m_isLookMorphing;
    const CString stateSet(command->getAttrString("condition-state-set"));
    if (!stateSet.isEmpty() && (!isStateActive(stateSet) || isMorphing))
        return nullptr;
    const CString stateUnset(command->getAttrString("condition-state-unset"));
    if (!stateUnset.isEmpty() && (isStateActive(stateUnset) || isMorphing))
        return nullptr;

    const CString runEvent(command->getAttrString("run-event"));
    if (!runEvent.isEmpty()) {
        CStringList targets;
        command->getAttrString("run-event-target").split(targets, ' ', true);
        const bool isBridged = command->getAttrBool("is-run-event-bridged");
        for (int32_t i = 0; i < targets.count(); ++i) {
            const CString &path = *targets[i];
            CObject *target = findObject(path);
            // Every target gets a map of its own: a handler may change the one it receives.
            CAttrMap eventParams;
            TARN_PASS_ON(buildEventParams(command, params, eventParams));
            if (target == nullptr) {
                CString pathText(path);
                CString eventText(eventName);
                pathText.narrow();
                eventText.narrow();
                debugLog(getFullName(), "Target not found: '%s' (command %s)", pathText.text8(), eventText.text8());
                continue;
            }
            // For a bridged event the result of runEventBridged is not passed on, and the loop
            // goes on to the next target.
            if (isBridged) {
                target->runEventBridged(getFullName(), runEvent, eventParams);
                continue;
            }
            TARN_PASS_ON(target->runEvent(runEvent, eventParams));
        }
    }

    struct StateAction {
        const char *attr;
        CError *(CViewBaseState::*edit)(const CString &, bool);
    };
    // Each state edit resolves the same state-target path. A target that cannot be found, or that
    // is not a CViewBaseState, skips that edit without an error.
    static const StateAction stateActions[] = {
        {"set-state", &CViewBaseState::setState},
        {"unset-state", &CViewBaseState::unsetState},
        {"toggle-state", &CViewBaseState::toggleState},
    };
    for (const StateAction &action : stateActions) {
        const CString names(command->getAttrString(action.attr));
        if (names.isEmpty())
            continue;
        auto *target = dynamic_cast<CViewBaseState *>(findObject(command->getAttrString("state-target")));
        if (target == nullptr)
            continue;
        // immediate is false, so edits made by commands animate with the states' durations.
        TARN_PASS_ON((target->*action.edit)(names, false));
    }

    const CString setName(command->getAttrString("set-attr"));
    if (!setName.isEmpty()) {
        CObject *target = findObject(command->getAttrString("set-attr-target"));
        // When set-attr-target does not resolve, this view is used as the target.
        if (target == nullptr)
            target = this;
        const CString value(command->getAttrString("set-attr-value"));
        TARN_PASS_ON(target->setAttr(setName, value, true));
    }

    const CString toggleName(command->getAttrString("toggle-attr"));
    if (!toggleName.isEmpty()) {
        CObject *target = findObject(command->getAttrString("toggle-attr-target"));
        if (target == nullptr)
            target = this;
        // The attribute is read as a bool and written back as 0 or 1.
        TARN_PASS_ON(target->setAttrInt(toggleName, target->getAttrBool(toggleName) ? 0 : 1, true));
    }

    const CString resetPath(command->getAttrString("reset-shared-attr"));
    if (!resetPath.isEmpty()) {
        // The value is reset to def-value only when the path resolves to a CSharedAttribute; any
        // other result is ignored.
        if (auto *shared = dynamic_cast<CSharedAttribute *>(findObject(resetPath))) {
            const CString value(shared->getAttrString("def-value"));
            TARN_PASS_ON(shared->storeValue(value));
        }
    }
    return nullptr;
}

// The parameters of one run-event: the "ui:param-data" children of the command's parameter object, its
// "popup-tag", then the forwarded parameters of the triggering event, which win.
CError *CViewBaseState::buildEventParams(CViewCommand *command, CAttrMap *params, CAttrMap &output) {
    // A child that is not "ui:param-data" aborts the whole build with an error. The forwarded
    // parameters are written last, so if a param child sets "x" to "1" and the triggering event
    // carries "x", the event's value wins.
    if (const CObject *source = command->findObject(command->getAttrString("run-event-params"))) {
        for (int32_t i = 0; i < source->getChildCount(); ++i) {
            const CObject *child = source->getChild(i);
            if (!child->getTag().equals("ui:param-data"))
                return addError(nullptr, kUnit, __LINE__, getFullName(),
                                "@tarnstr_CViewBaseState_runCommand_UnexpectedTag Unexpected tag '%1', expected "
                                "<param>.",
                                child->getTag());
            output.findOrInsert(child->getAttrString("attr"))->value.setFromText(child->getAttrString("value"));
        }
        const CString &popupTag = source->getAttrString("popup-tag");
        if (!popupTag.isEmpty())
            output.findOrInsert("popup-tag")->value.setFromText(popupTag);
    }
    const CString &forwarded = command->getAttrString("run-event-forward-params");
    // runCommand is called with no parameters for state-ready, so in that case nothing is
    // forwarded.
    if (forwarded.isEmpty() || params == nullptr)
        return nullptr;
    CStringList names;
    forwarded.split(names, ' ', true);
    for (int32_t i = 0; i < names.count(); ++i)
        if (const auto *entry = params->find(*names[i]))
            output.findOrInsert(*names[i])->value = entry->value;
    return nullptr;
}

CError *CViewBaseState::setState(const CString &names, bool immediate) { return editStates(names, immediate, true); }

CError *CViewBaseState::unsetState(const CString &names, bool immediate) { return editStates(names, immediate, false); }

CError *CViewBaseState::toggleState(const CString &names, bool immediate) {
    if (names.isEmpty())
        return nullptr;
    // isStateActive is asked once about the whole list, so every name in it is either added or
    // removed together.
    return editStates(names, immediate, !isStateActive(names));
}

// Names are split on single spaces and runs of spaces are skipped, so "a  b" edits "a" and "b".
// Adding a name that is already active changes nothing, because findOrInsert keeps the single key.
CError *CViewBaseState::editStates(const CString &names, bool immediate, bool add) {
    if (names.isEmpty())
        return nullptr;
    const int32_t length = names.length();
    int32_t i = 0;
    while (i < length) {
        if (names.charAt(i) == ' ') {
            ++i;
            continue;
        }
        int32_t end = i;
        while (end < length && names.charAt(end) != ' ')
            ++end;
        const CString name = names.substring(i, end - i);
        if (add)
            m_activeStates.findOrInsert(name);
        else
            m_activeStates.remove(name);
        i = end;
    }
    // Before the children exist the states are only recorded; initChilds applies them the first time.
    if (getState() < kChildrenInitialised)
        return nullptr;
    return applyStates(immediate);
}

// --- states ---

CError *CViewBaseState::applyStates(bool immediate) {
    // Before the children are initialised nothing is applied.
    if (getState() < kChildrenInitialised)
        return nullptr;
    // Starting from the base values means that dropping a state gives back the values captured at
    // registration.
    CAttrMap values(m_baseAttrs);
    const auto *baseDuration = m_baseAttrs.find("duration");
    const auto *baseMorphDuration = m_baseAttrs.find("morph-duration");
    // If the base holds no duration, realOf(nullptr) gives 0, so changes are instant unless a
    // state sets a duration.
    double duration = realOf(baseDuration != nullptr ? &baseDuration->value : nullptr);
    double morphDuration = realOf(baseMorphDuration != nullptr ? &baseMorphDuration->value : nullptr);
    CString names;
    CAttrMap table;
    // States are merged in the order the set iterates them: later states override attributes, and
    // the durations of the last registered active state win. An active name with no registered
    // state still joins names, which sets the look's identity, but adds no values.
    for (const auto &active : m_activeStates) {
        if (!names.isEmpty())
            names.append(" ");
        names.append(active.key);
        const auto *registered = m_viewStates.find(active.key);
        if (registered == nullptr)
            continue;
        TARN_PASS_ON(addViewState(registered->value, table));
        // addViewState always inserts both duration keys, so find never returns null here.
        duration = realOf(&table.find("duration")->value);
        morphDuration = realOf(&table.find("morph-duration")->value);
        for (const auto &entry : table) {
            if (entry.key == "duration" || entry.key == "morph-duration")
                continue;
            // A color-state starting with "/" replaces the accumulated value. Any other
            // color-state is appended to it: base "btn" with state "-hover" gives "btn-hover",
            // while "/alert" gives "alert".
            if (entry.key == "color-state") {
                const CString &text = entry.value.getText();
                CAttrValue &value = values.findOrInsert("color-state")->value;
                if (!text.isEmpty() && text.charAt(0) == '/') {
                    value.setFromText(text.substring(1));
                } else {
                    CString joined(value.getText());
                    joined.append(text);
                    value.setFromText(joined);
                }
            } else {
                values.findOrInsert(entry.key)->value = entry.value;
            }
        }
    }
    // An immediate apply zeroes both durations, so morphs jump straight to their target value and
    // the fade factor reaches 1 on its first step.
    if (immediate)
        duration = morphDuration = 0.0;
    // The target look copies the current one and takes the joined names of the active states. A
    // fade only starts when color-state or image-set-range is among the applied values.
    Look target = m_currentLook;
    target.names = names;
    bool lookTakesPart = false;
    for (const auto &entry : values) {
        const CString &text = entry.value.getText();
        CError *error = nullptr;
        if (entry.key == "color-state") {
            target.colorState = text;
            lookTakesPart = true;
        } else if (entry.key == "image-set-range") {
            target.imageSetRange = text;
            lookTakesPart = true;
        } else if (entry.key == "opacity") {
            // startMorph also advances the other morphs and may run state-ready if every morph has
            // already finished.
            error = startMorph(m_opacityMorph, entry.key, text, duration);
        } else if (entry.key == "width") {
            error = startMorph(m_widthMorph, entry.key, text, duration);
        } else if (entry.key == "height") {
            error = startMorph(m_heightMorph, entry.key, text, duration);
        } else {
            error = setAttr(entry.key, text, true);
        }
        TARN_PASS_ON(error);
    }
    if (lookTakesPart)
        TARN_PASS_ON(startLookMorph(target, morphDuration));
    return nullptr;
}

// Registering a name again replaces the earlier state. Every attribute in the state's table,
// including both durations, is snapshotted from the view's current values into the base, and an
// attribute the view lacks is stored as empty text.
CError *CViewBaseState::registerViewState(const CString &name, CViewState *state) {
    m_viewStates.findOrInsert(name)->value = state;
    CAttrMap table;
    TARN_PASS_ON(addViewState(state, table));
    for (const auto &entry : table) {
        if (entry.key == "state-name")
            continue;
        // The state's own attribute names (its state-attrs), which the description chooses: the view keeps its
        // current values as data, as a reference would read them, whatever its class declares.
        const auto *own = getAttrs().find(entry.key);
        m_baseAttrs.findOrInsert(entry.key)->value.setFromText(own != nullptr ? own->value.getText() : emptyString);
    }
    return nullptr;
}

// Only the registration is dropped: the name stays in the active set and the captured base values
// stay too, and nothing is reapplied.
void CViewBaseState::removeViewState(const CString &name) { m_viewStates.remove(name); }

// The table is cleared first. The state's durations are written, then the text of each name in its
// state-attrs, so "opacity width" gives duration, morph-duration, opacity and width. An empty list
// or a reserved name fails with an error.
CError *CViewBaseState::addViewState(CViewState *state, CAttrMap &table) {
    table.clear();
    CStringList pieces;
    state->getAttrString("state-attrs").split(pieces, ' ', false);
    if (pieces.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CViewBaseState_addViewState_NoStateAttrs The state-attrs attribute is empty in %1",
                        state->getFullName());
    table.findOrInsert("duration")->value.setReal(state->getAttrReal("duration"));
    table.findOrInsert("morph-duration")->value.setReal(state->getAttrReal("morph-duration"));
    for (int32_t i = 0; i < pieces.count(); ++i) {
        const CString &piece = *pieces[i];
        if (isReserved(piece))
            return addError(nullptr, kUnit, __LINE__, getFullName(),
                            "@tarnstr_CViewBaseState_addViewState_ReservedStateName Reserved attribute name specified "
                            "in state-attrs in %1",
                            state->getFullName());
        table.findOrInsert(piece)->value.setFromText(state->getAttrString(piece));
    }
    return nullptr;
}

// --- morphing ---

void CViewBaseState::subscribeRender() {
    // The window's "render" event is routed to this view's "timer" event. Without a root view the
    // window name is empty.
    listenObject(rootView() != nullptr ? rootView()->getAttrString("window") : emptyString, "render", "timer");
}

// The starting value comes from the attribute's current text. From "50%" to "100%" the morph runs
// from 50 to 100 and stays a percentage. From "40" to "100%" the units differ, so the target is
// written at once and the morph stays idle. All morphs are then advanced once, so the first value
// is written immediately.
CError *CViewBaseState::startMorph(Morph &morph, const CString &name, const CString &target, double duration) {
    const double now = renderClock();
    morph.name = name;
    morph.isIdle = false;
    morph.start = now;
    morph.end = now + duration;
    const CString current(getAttrString(name));
    morph.isPercent = current.matchWildcard("*%");
    morph.isTargetPercent = target.matchWildcard("*%");
    morph.from = morphNumber(current);
    morph.to = morphNumber(target);
    if (morph.isPercent != morph.isTargetPercent) {
        // A percentage and a plain number do not mix: the target is written at once.
        morph.isIdle = true;
        morph.isPercent = morph.isTargetPercent;
        morph.from = morph.value = morph.to;
        TARN_PASS_ON(setAttr(name, target, true));
    }
    m_isMorphing = true;
    TARN_PASS_ON(advanceMorphs());
    if (m_isMorphing) {
        subscribeRender();
        return nullptr;
    }
    return withLocation(runCommand("state-ready", nullptr), kUnit, __LINE__, getFullName());
}

// Each of the three morphs is advanced in turn and the first error skips the rest. m_isMorphing
// stays true while any morph is still short of its end time.
CError *CViewBaseState::advanceMorphs() {
    bool running = false;
    CError *error = advanceMorph(m_opacityMorph, running);
    if (!error)
        error = advanceMorph(m_widthMorph, running);
    if (!error)
        error = advanceMorph(m_heightMorph, running);
    m_isMorphing = running;
    return error;
}

// The value is eased between from and to over the span. For 0 to 1 over one second, t = 0.25 gives
// 0.146 and t = 0.5 gives 0.5. A zero span gives the target directly. After the end time the morph
// settles on to and goes idle.
CError *CViewBaseState::advanceMorph(Morph &morph, bool &running) {
    if (morph.isIdle)
        return nullptr;
    const double now = renderClock();
    const double span = morph.end - morph.start;
    double value = morph.to;
    if (span > 0.0) {
        double t = (now - morph.start) / span;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        value = morph.from + (morph.to - morph.from) * ease(t);
    }
    if (now > morph.end) {
        morph.value = morph.to;
        morph.isIdle = true;
    } else {
        const double low = morph.from < morph.to ? morph.from : morph.to;
        const double high = morph.from < morph.to ? morph.to : morph.from;
        morph.value = value < low ? low : (value > high ? high : value);
        running = true;
    }
    // A morph that was never started has no name and writes nothing.
    if (morph.name.isEmpty())
        return nullptr;
    CError *error;
    // A percentage morph is written back as text with "%" appended; any other morph is written as
    // a real.
    if (morph.isPercent) {
        CString text = CString::fromReal(morph.value, 4);
        text.append("%");
        error = setAttr(morph.name, text, true);
    } else {
        error = setAttrReal(morph.name, morph.value, true);
    }
    return withLocation(error, kUnit, __LINE__, getFullName());
}

// The factor eases over the current fade, and above 0.95 the fade counts as done. Next then
// becomes current, the target becomes next and a new fade begins. For A→B with C requested midway,
// the view finishes A→B, fades B→C, and stops once current and next carry the same names.
void CViewBaseState::fadeStep() {
    const double now = renderClock();
    double factor = 1.0;
    if (m_lookMorphEnd - m_lookMorphStart > 0.0) {
        double t = (now - m_lookMorphStart) / (m_lookMorphEnd - m_lookMorphStart);
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        factor = ease(t);
    }
    m_lookMorphFactor = factor;
    if (factor > 0.95) {
        m_currentLook = m_nextLook;
        m_nextLook = m_targetLook;
        m_lookMorphStart = now;
        m_lookMorphFactor = 0.0;
        m_lookMorphEnd = now + m_lookMorphDuration;
    }
}

// A new fade starts only when none is running, that is when current and next carry the same names.
// Otherwise only the target and the duration are replaced, and fadeStep picks them up after the
// running fade. A look whose names match the current look has nothing to fade, so state-ready runs
// at once.
CError *CViewBaseState::startLookMorph(const Look &look, double duration) {
    const double now = renderClock();
    if (m_currentLook.names == m_nextLook.names) {
        m_nextLook = look;
        m_lookMorphStart = now;
        m_lookMorphEnd = now + duration;
    }
    m_targetLook = look;
    m_lookMorphDuration = duration;
    m_isLookMorphing = true;
    if (m_currentLook.names != m_nextLook.names)
        fadeStep();
    else
        m_isLookMorphing = false;
    // The redraw shows the new fade factor, or the new look when no fade runs.
    invalidate();
    if (!m_isLookMorphing)
        return withLocation(runCommand("state-ready", nullptr), kUnit, __LINE__, getFullName());
    subscribeRender();
    return nullptr;
}

} // namespace tarn
