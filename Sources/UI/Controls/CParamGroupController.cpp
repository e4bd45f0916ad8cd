/*
 * Runs group-wide copy and reset over a set of parameter bridges. initChilds binds the audio
 * interface client and the group selector, takes the selector's current group and gathers one link
 * per bridge. From then on, the selector's "group-change" keeps m_currentGroup current through
 * onGroupChange. onCopyGroup and onResetGroup each open one undo record, pass its id to every
 * bridge they can find, and then submit it. The group names in undo titles come from the client,
 * or are the 1-based number when there is no client.
 */
#include "UI/Controls/CParamGroupController.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Core/CObjectClass.h"
#include "Core/PassOn.h"
#include "UI/CParamBridge.h"
#include "UI/CParamGroupSelector.h"

namespace tarn {

namespace {
const char kUnit[] = "Sources/UI/Controls/CParamGroupController";
}

CParamGroupController::CParamGroupController() = default;

CParamGroupController::~CParamGroupController() {
    m_interfaceClient.unbind();
    m_groupSelector.unbind();
    m_itemLinks.clear();
}

CObject *CParamGroupController::create(CObjectClass *record) {
    auto *object = new CParamGroupController();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CParamGroupController::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addEvent("group-change", TARN_PARAM_EVENT_WRAPPER(CParamGroupController, onGroupChange, kUnit));
    record->addEvent("copy-group", TARN_PARAM_EVENT_WRAPPER(CParamGroupController, onCopyGroup, kUnit));
    record->addEvent("reset-group", TARN_PARAM_EVENT_WRAPPER(CParamGroupController, onResetGroup, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("title", CAttrType::text);
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("group-selector", CAttrType::path);
    record->declareAttr("interface-client", CAttrType::path);
}

CError *CParamGroupController::initChilds() {
    TARN_PASS_ON(CObject::initChilds());
    m_interfaceClient.bind(this, emptyString, emptyString, nullptr, CString("interface-client"));
    m_interfaceClient.setReportMissing(true);
    m_groupSelector.bind(this, emptyString, emptyString, nullptr, CString("group-selector"));
    m_groupSelector.setReportMissing(true);
    // Routes the selector's "group-change" to this object's event of the same name, which runs
    // onGroupChange.
    m_groupSelector.listenEvent(CString("group-change"), CString("group-change"));
    // Without a selector the controller stays on group 0.
    if (CParamGroupSelector *selector = m_groupSelector.find())
        m_currentGroup = selector->getCurrentGroup();

    for (CObject *child : getChildren()) {
        const CString &bridgePath = child->getAttrString("bridge");
        // A child with "bridge" gives one link, resolved relative to that child, and its "object"
        // is then not looked at.
        if (!bridgePath.isEmpty()) {
            auto *link = new CTarget<CParamBridge *>();
            link->bind(child, bridgePath, emptyString, nullptr, emptyString);
            m_itemLinks.append(link);
            continue;
        }
        const CString &objectPath = child->getAttrString("object");
        if (objectPath.isEmpty())
            continue;
        // The other controller's links are copied only as they exist now, so that controller must
        // already have gathered its own. A path to this controller, or to an object that is not a
        // controller, adds nothing.
        auto *other = dynamic_cast<CParamGroupController *>(findObject(objectPath));
        if (other == nullptr || other == this)
            continue;
        for (const CTarget<CParamBridge *> *source : other->m_itemLinks) {
            auto *link = new CTarget<CParamBridge *>();
            // Each copy is a new link with the same owner and path, so both controllers hold
            // separate links to the same bridges.
            link->bind(source->getOwner(), source->getFixedPath(), emptyString, nullptr, emptyString);
            m_itemLinks.append(link);
        }
    }
    return nullptr;
}

void CParamGroupController::deinit() {
    // The links are cleared before the selector and the client are unbound, and the base teardown
    // runs last.
    m_itemLinks.clear();
    m_groupSelector.unbind();
    m_interfaceClient.unbind();
    CObject::deinit();
}

CError *CParamGroupController::onGroupChange(CAttrMap &params) {
    const CAttrMap::Node *index = params.find("index");
    // An event without "index" falls back to group 0.
    m_currentGroup = index != nullptr ? index->value.getInt() : 0;
    return nullptr;
}

CString CParamGroupController::groupName(int32_t group) {
    if (CAudioInterfaceClient *client = m_interfaceClient.find())
        return client->getGroupName(group);
    // Without a client, group 2 is shown as "3".
    return CString::fromInt(group + 1);
}

int32_t CParamGroupController::openUndo(const CString &title) {
    CAudioInterfaceClient *client = m_interfaceClient.find();
    // -1 marks that no record was opened; submitUndo then does nothing, and the bridges receive -1
    // as their undo id.
    return client != nullptr ? client->createUndoData(title, false, static_cast<uint32_t>(-1)) : -1;
}

void CParamGroupController::submitUndo(int32_t undoId) {
    if (undoId == -1)
        return;
    if (CAudioInterfaceClient *client = m_interfaceClient.find())
        client->submitUndoData(undoId, emptyString);
}

CError *CParamGroupController::onCopyGroup(CAttrMap &params) {
    CString text;
    if (const CAttrMap::Node *node = params.find("text"))
        text = node->value.getText();
    // Text "A;B;3" keeps "3", the part after the last ';', and targets group 2. "0", a non-number
    // or missing text gives −1, and nothing is copied.
    const int32_t at = text.findLast(CString(";"));
    if (at >= 0)
        text = text.substring(at + 1);
    bool ok = false;
    const int32_t number = text.toInt(0, &ok);
    const int32_t target = ok ? number - 1 : -1;
    // A negative current group (a group change that was no index) names no group to copy from.
    if (target < 0 || target == m_currentGroup || m_currentGroup < 0)
        return nullptr;
    // With current group 0, target 2, no client and title "Filter", the result is "Group 1 to 3
    // copy (Filter)".
    CString title("Group ");
    title.append(groupName(m_currentGroup));
    title.append(" to ");
    title.append(groupName(target));
    title.append(" copy");
    const CString &own = getAttrString("title");
    if (!own.isEmpty()) {
        title.append(" (");
        title.append(own);
        title.append(")");
    }
    const int32_t undoId = openUndo(title);
    // Links that resolve to nothing are skipped, and every bridge found records into the same undo
    // id.
    for (CTarget<CParamBridge *> *link : m_itemLinks)
        if (CParamBridge *bridge = link->find())
            bridge->copyGroup(m_currentGroup, target, undoId);
    // Submitted only after every bridge has copied, so the whole copy forms one entry.
    submitUndo(undoId);
    return nullptr;
}

CError *CParamGroupController::onResetGroup(CAttrMap &) {
    // A negative group would reset every group at the engine.
    if (m_currentGroup < 0)
        return nullptr;
    // With title "Filter", group 0 and no client, the result is "Filter (1) reset"; without a
    // title it is "Group 1 reset".
    const CString &own = getAttrString("title");
    CString title;
    if (!own.isEmpty()) {
        title = own;
        title.append(" (");
        title.append(groupName(m_currentGroup));
        title.append(") reset");
    } else {
        title = "Group ";
        title.append(groupName(m_currentGroup));
        title.append(" reset");
    }
    const int32_t undoId = openUndo(title);
    // Every bridge found resets the same group, and all of them record into the one undo id.
    for (CTarget<CParamBridge *> *link : m_itemLinks)
        if (CParamBridge *bridge = link->find())
            bridge->reset(m_currentGroup, -1, undoId, false, false);
    submitUndo(undoId);
    return nullptr;
}

} // namespace tarn
