/*
 * Rewrites parts of the object tree from engine readings, following the "ui:state-data" entries
 * found below this switch. initChilds makes one link per path in "target" and reads the default
 * bridge. It then walks the subtree with registerState, which parses each condition. Parsing can
 * call resolveCondition, which creates one UI parameter child per bridge. handleUIParamRegistered
 * files these in m_params, and read() serves the expression evaluator from them. Every parameter
 * change runs evaluate, and applyState then swaps the linked targets to a template and writes the
 * stored attribute sets.
 */
#include "UI/CStateSwitch.h"

#include "Core/CStringList.h"
#include "Core/DebugLog.h"
#include "Core/PassOn.h"
#include "UI/CParamBridge.h"
#include "UI/CUIParam.h"

namespace tarn {

namespace {
// Unit path given to every error location that this switch reports.
const char *const kUnit = "Sources/UI/CStateSwitch";

// These names configure a state-data entry itself, so they may not appear in its state-attrs list:
// they would be copied onto the targets as if they were state values.
bool isReservedName(const CString &name) {
    return name == "full-name" || name == "if" || name == "state-attrs" || name == "state-tag" ||
           name == "state-target";
}
} // namespace

CObject *CStateSwitch::create(CObjectClass *record) {
    CStateSwitch *object = new CStateSwitch();
    if (object)
        object->setClassRecord(record);
    return object;
}

CStateSwitch::~CStateSwitch() = default;

// m_params is keyed by the bridge's full name. The value is a non-owning pointer.
CUIParam *CStateSwitch::findUIParam(const CString &bridgeFullName) const {
    auto *node = m_params.find(bridgeFullName);
    return node != nullptr ? node->value : nullptr;
}

// Only the first map entry that points at param is removed, and the base class is then told in
// every case.
void CStateSwitch::unlinkUIParam(CUIParam *param) {
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        if (it->value == param) {
            m_params.removeNode(it.node);
            break;
        }
    CUIParamUpdateHandler::unlinkUIParam(param);
}

// The steps must stay in this order. The target links must exist before any state can apply a tag.
// m_defaultBridge must be read before registerState, because buildExpression parses every
// condition against it.
CError *CStateSwitch::initChilds() {
    TARN_PASS_ON(CObject::initChilds());
    CStringList paths;
    getAttrString("target").split(paths, ' ', true);
    // One link is made for each space-separated path. A "target" of "a b" gives two links, and
    // applyStateTag replaces both objects.
    for (const CString *path : paths) {
        auto *link = new CTarget<CObject *>();
        m_targets.append(link);
        // Resolved on first use; until then a path that leads nowhere is only reported.
        link->bind(this, *path, emptyString, nullptr, emptyString);
        link->setReportMissing(true);
    }
    m_defaultBridge = getAttrString("bridge");
    TARN_PASS_ON(registerState(this));
    // The switch is not loaded yet, so the first evaluation is forced. Without force, evaluate
    // would return before doing anything.
    return withLocation(evaluate(true), kUnit, __LINE__, getFullName());
}

CError *CStateSwitch::registerState(CObject *object) {
    if (object->getTag() == "ui:state-data") {
        const CString &condition = object->getAttrString("if");
        const CString &tag = object->getAttrString("state-tag");
        const CString &target = object->getAttrString("state-target");
        CStringList names;
        const CString &attrs = object->getAttrString("state-attrs");
        if (!attrs.isEmpty())
            attrs.split(names, ' ', false);
        // An entry with neither attributes nor a tag would change nothing, so it is rejected and
        // the whole registration stops.
        if (names.isEmpty() && tag.isEmpty())
            return addError(nullptr, kUnit, __LINE__, getFullName(),
                            "@tarnstr_CStateSwitch_registerState_NoStateAttrs Both state-attrs and state-tag are "
                            "empty in %1",
                            object->getFullName());
        CAttrMap set;
        for (const CString *name : names) {
            if (isReservedName(*name))
                return addError(nullptr, kUnit, __LINE__, getFullName(),
                                "@tarnstr_CStateSwitch_registerState_ReservedStateName Reserved attribute name "
                                "specified in state-attrs in %1",
                                object->getFullName());
            // Each value is taken as text from the state-data object's own attribute of the same
            // name, read at registration time.
            set.findOrInsert(*name)->value.setFromText(object->getAttrString(*name));
        }
        // An entry with an empty "if" does not get its own state. Its tag and attributes are
        // merged into m_defaultState, so several such entries add up to one default.
        CState *state = &m_defaultState;
        if (!condition.isEmpty()) {
            state = new CState();
            m_states.append(state);
            TARN_PASS_ON(buildExpression(condition, *state));
        }
        if (!tag.isEmpty())
            state->tag = tag;
        // Entries are grouped by the raw state-target text. Two entries with the same text share
        // one attribute map, and for a duplicate name the later value overwrites the earlier one.
        auto *entry = state->targets.findOrInsert(target);
        if (entry->value == nullptr)
            entry->value = new CAttrMap();
        for (auto &attr : set)
            entry->value->findOrInsert(attr.key)->value = attr.value;
    }
    // Children added meanwhile (the UI parameters that conditions create) are visited as well.
    for (int32_t i = 0; i < object->getChildCount(); ++i) {
        TARN_PASS_ON(registerState(object->getChild(i)));
    }
    return nullptr;
}

CError *CStateSwitch::buildExpression(const CString &text, CState &state) {
    return withLocation(state.expression.parse(text, m_defaultBridge, this, getFullName()), kUnit, __LINE__,
                        getFullName());
}

// A bridge that already has a UI parameter needs nothing more, so each bridge ends up with only
// one parameter however many conditions name it.
CError *CStateSwitch::resolveCondition(const CStateExpression::CCondition &condition) {
    if (m_params.find(condition.name) != nullptr)
        return nullptr;
    CParamBridge *bridge = nullptr;
    // The condition's name must lead to a CParamBridge. If it does not, the error ends the parse.
    TARN_PASS_ON(findObjectChecked(&bridge, condition.name));
    CAttrMap attrs;
    attrs.findOrInsert("bridge")->value.setFromText(bridge->getFullName());
    // Every UI parameter of the switch follows the switch's own element.
    attrs.findOrInsert("element")->value.setFromText("{*/^ element}");
    // The switch's own "group-selector" value is passed through unchanged to the new parameter.
    attrs.findOrInsert("group-selector")->value.setFromText(getAttrString("group-selector"));
    CUIParam *param = nullptr;
    // m_params is not filled here. The entry appears only when handleUIParamRegistered receives
    // the new parameter.
    return withLocation(createChild(&param, "ui:ui-param", "ui-param-dynamic", true, &attrs, nullptr), kUnit, __LINE__,
                        getFullName());
}

// A parameter without a bridge is only written to the debug log and is not recorded, so conditions
// on it can never be read.
void CStateSwitch::handleUIParamRegistered(CUIParam *param) {
    if (param->getBridge() == nullptr) {
        CString line("UIParam without bridge: ");
        line += param->getFullName();
        writeDebugLog(line);
        return;
    }
    // A later parameter for the same bridge replaces the earlier entry.
    m_params.findOrInsert(param->getBridge()->getFullName())->value = param;
}

// Which parameter changed, and which of its values, is ignored: every change re-tests all
// conditions.
CError *CStateSwitch::handleUIParamChange(CUIParam *, int32_t, int32_t) {
    return withLocation(evaluate(false), kUnit, __LINE__, getFullName());
}

// This is the reader hook used by the expression evaluator. It returns false when no parameter is
// filed under that bridge name, and otherwise gives the first value component at the offset, in
// the parameter's group.
bool CStateSwitch::read(const CString &name, int32_t elementOffset, double &value) {
    CUIParam *param = findUIParam(name);
    if (param == nullptr)
        return false;
    value = param->getValue(elementOffset, param->getGroup()).value[0];
    return true;
}

// All conditions are tested before anything is applied, so that the writes of one state cannot
// change what the other conditions see in the same pass. The default state is applied only when no
// state matches.
CError *CStateSwitch::evaluate(bool force) {
    if (!force && getState() < kLoaded)
        return nullptr;
    CArray<CState *> matching;
    for (CState *state : m_states) {
        if (state->expression.holds(*this, getFullName()))
            matching.append(state);
    }
    if (matching.isEmpty())
        return withLocation(applyState(m_defaultState), kUnit, __LINE__, getFullName());
    // Matching states are applied in registration order. When two of them write the same
    // attribute, the later one wins.
    for (CState *state : matching) {
        TARN_PASS_ON(applyState(*state));
    }
    return nullptr;
}

// The tag is applied first, so the attribute sets below land on the fresh replacements when the
// targets overlap. The first path that cannot be found stops the whole application with an error.
CError *CStateSwitch::applyState(CState &state) {
    if (!state.tag.isEmpty()) {
        TARN_PASS_ON(applyStateTag(state.tag));
    }
    for (auto &entry : state.targets) {
        CStringList paths;
        entry.key.split(paths, ' ', true);
        for (const CString *path : paths) {
            CObject *object = nullptr;
            TARN_PASS_ON(findObjectChecked(&object, *path));
            TARN_PASS_ON(object->setAttrs(*entry.value, true));
        }
    }
    return nullptr;
}

// Applying the tag that is already current does nothing.
CError *CStateSwitch::applyStateTag(const CString &tag) {
    if (tag == m_currentTag)
        return nullptr;
    for (CTarget<CObject *> *link : m_targets) {
        // get() reports a missing target to the debug log; there is no parent to build under, so skip it.
        CObject *target = link->get();
        if (target == nullptr)
            continue;
        // The template is looked up before the target goes, so a missing one keeps the target.
        const CString name(target->getName());
        CObject *replacement = nullptr;
        TARN_PASS_ON(CObject::replaceByTemplate(target, tag, &replacement));
        // When no replacement is returned, m_currentTag is left unchanged, so the next evaluation
        // tries the same tag again.
        if (replacement == nullptr)
            return addError(nullptr, kUnit, __LINE__, getFullName(),
                            "@tarnstr_CStateSwitch_applyStateTag_InvalidClass Object of invalid class created "
                            "(child tag '%1', child name '%2').",
                            tag, name);
        // The link is rebound to the replacement's full name, so later calls to get() return the
        // new object.
        link->bind(this, replacement->getFullName(), emptyString, nullptr, emptyString);
        link->setReportMissing(true);
    }
    // The tag is recorded only after every target has been replaced.
    m_currentTag = tag;
    return nullptr;
}

void CStateSwitch::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("bridge", CAttrType::text);
    record->declareAttr("group-selector", CAttrType::path);
    record->declareAttr("target", CAttrType::text);
}

} // namespace tarn
