/*
 * Runs the engine side of the editor channel. Each event registered in buildAttrTable reads its
 * fields from messageReader and works on parameters, undo steps or preset registries found through
 * the collector. Replies and updates go out through send, which hands a built message to the base
 * connector. Per-parameter and per-registry listeners, keyed by the editor's listener ids, forward
 * later changes as update messages. Undo steps opened by editors are kept by id, together with
 * marks of the host edits they began. Those edits end when the step is submitted, removed or
 * reopened, or when the object is deinitialised.
 */
#include "Other/CParamInterfaceBase.h"

#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamChangeContext.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioParamNotification.h"
#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioParamStorage.h"
#include "Audio/CAudioParamUndoData.h"
#include "Core/CError.h"
#include "Core/CStringList.h"
#include "Core/PassOn.h"
#include "Other/CInterfaceMessage.h"
#include "Other/CParamInterface.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Other/CParamInterfaceBase";

// A change record of a whole snapshot (every group) or of one group, as the listeners receive it.
CAudioParamChange snapshotChange(const CAudioParamStorage &snapshot, int32_t group) {
    // The change covers the snapshot from element 0 and replaces what it covers.
    CAudioParamChange change;
    snapshot.copyShapeTo(change);
    change.group = group;
    change.firstElement = 0;
    change.isReplacing = 1;
    const int32_t size = snapshot.getElementSize();
    // A whole-snapshot change carries the defaults: with 12 default values and 3 values per
    // element, 4 elements. An element size of 0 gives 0 elements instead of a division by zero.
    if (group == CAudioParamChange::kAllGroups) {
        change.elementCount = size > 0 ? snapshot.getDefaultCount() / size : 0;
        change.values = snapshot.getDefaultValues();
    } else {
        change.elementCount = snapshot.getElementCount(group);
        // An empty group sends no value pointer.
        change.values = change.elementCount > 0 ? snapshot.getValues(group) : nullptr;
    }
    change.dataSet = &snapshot.getItems();
    return change;
}

// Whether the change writes element e of a numeric parameter with other values than it holds (string and raw
// values always count: their keys say nothing of their content).
bool changesElement(const CAudioParam &param, const CAudioParamChange &change, int32_t e) {
    // With nothing to compare against, the write is taken as a change.
    if (change.dataType != CAudioParamInfo::kNumeric || change.values == nullptr || change.elementSize < 1)
        return true;
    const int32_t size = change.elementSize;
    for (int32_t c = 0; c < size; ++c) {
        // Change values start at firstElement and parameter values at 0. With firstElement 2 and
        // size 2, element 3 compares change values 2 and 3 against parameter values 6 and 7.
        const double written = change.values[static_cast<ptrdiff_t>(e - change.firstElement) * size + c];
        if (written != param.valueAt(change.group, e * size + c))
            return true;
    }
    return false;
}

} // namespace

// --- listeners ---

void CParamInterfaceBase::CParamListener::onNotify(const CBridgeNotification *record) {
    // The record is taken as a parameter notification. Null parts, or a listener with no owner,
    // end it.
    const auto *notification = static_cast<const CAudioParamNotification *>(record);
    if (notification == nullptr || notification->change == nullptr || m_owner == nullptr)
        return;
    const CAudioParamChange &change = *notification->change;
    // An all-groups change goes out as a full info update, written while the parameter's lock is
    // held with the notification's lock. A change to any one group goes out as a value update.
    if (change.group == CAudioParamChange::kAllGroups) {
        CAudioParamLock hold(*param, notification->lock);
        m_owner->sendParamInfo(listenerId, param->info, &change);
        return;
    }
    m_owner->sendParamValue(listenerId, change);
}

void CParamInterfaceBase::CRegistryListener::onNotify(const CBridgeNotification *) {
    // Only the listener's own flag is read: the table may be changing on another thread.
    if (!live.load(std::memory_order_acquire) || m_owner == nullptr || registry == nullptr)
        return;
    // Only the user list is sent here, not the factory one.
    m_owner->sendRegistryNames(*this, false);
}

// --- object ---

CParamInterfaceBase::CParamInterfaceBase() = default;

CParamInterfaceBase::~CParamInterfaceBase() {
    // The flag is cleared before disconnecting, so a notification arriving on another thread
    // returns at once.
    for (auto &entry : m_registryListeners) {
        entry.value.live.store(false, std::memory_order_release);
        entry.value.disconnect();
    }
    for (auto &entry : m_paramListeners)
        entry.value.disconnect();
}

CObject *CParamInterfaceBase::create(CObjectClass *record) {
    auto *object = new CParamInterfaceBase();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

// The event names are the message names editors send. Each handler reads its own fields from
// messageReader in the order they were written.
void CParamInterfaceBase::buildAttrTable(CObjectClass *record) {
    CAudioParamUndo::buildAttrTable(record);
    record->addEvent("create-undo-data", TARN_EVENT_WRAPPER(CParamInterfaceBase, onCreateUndoData, kUnit));
    record->addEvent("remove-undo-data", TARN_EVENT_WRAPPER(CParamInterfaceBase, onRemoveUndoData, kUnit));
    record->addEvent("submit-undo-data", TARN_EVENT_WRAPPER(CParamInterfaceBase, onSubmitUndoData, kUnit));
    record->addEvent("request-undo-history", TARN_EVENT_WRAPPER(CParamInterfaceBase, onRequestUndoHistory, kUnit));
    record->addEvent("set-undo-history-pos", TARN_EVENT_WRAPPER(CParamInterfaceBase, onSetUndoHistoryPos, kUnit));
    record->addEvent("listen-param", TARN_EVENT_WRAPPER(CParamInterfaceBase, onListenParam, kUnit));
    record->addEvent("unlisten-param", TARN_EVENT_WRAPPER(CParamInterfaceBase, onUnlistenParam, kUnit));
    record->addEvent("change-param", TARN_EVENT_WRAPPER(CParamInterfaceBase, onChangeParam, kUnit));
    record->addEvent("reset-param", TARN_EVENT_WRAPPER(CParamInterfaceBase, onResetParam, kUnit));
    record->addEvent("listen-registry", TARN_EVENT_WRAPPER(CParamInterfaceBase, onListenRegistry, kUnit));
    record->addEvent("unlisten-registry", TARN_EVENT_WRAPPER(CParamInterfaceBase, onUnlistenRegistry, kUnit));
    record->addEvent("set-current-program", TARN_EVENT_WRAPPER(CParamInterfaceBase, onSetCurrentProgram, kUnit));
    record->addEvent("rename-preset", TARN_EVENT_WRAPPER(CParamInterfaceBase, onRenamePreset, kUnit));
    record->addEvent("activate-factory-preset",
                     TARN_EVENT_WRAPPER(CParamInterfaceBase, onActivateFactoryPreset, kUnit));
    record->addEvent("activate-preset", TARN_EVENT_WRAPPER(CParamInterfaceBase, onActivatePreset, kUnit));
    record->addEvent("request-preset", TARN_EVENT_WRAPPER(CParamInterfaceBase, onRequestPreset, kUnit));
    record->addEvent("request-bank", TARN_EVENT_WRAPPER(CParamInterfaceBase, onRequestBank, kUnit));
    record->addEvent("set-default-preset", TARN_EVENT_WRAPPER(CParamInterfaceBase, onSetDefaultPreset, kUnit));
    record->addEvent("activate-default-preset",
                     TARN_EVENT_WRAPPER(CParamInterfaceBase, onActivateDefaultPreset, kUnit));
    record->addEvent("exchange-shadow-preset", TARN_EVENT_WRAPPER(CParamInterfaceBase, onExchangeShadowPreset, kUnit));
    record->addEvent("update-shadow-preset", TARN_EVENT_WRAPPER(CParamInterfaceBase, onUpdateShadowPreset, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("base-connector", CAttrType::path);
    record->declareAttr("param-collector", CAttrType::path);
}

CError *CParamInterfaceBase::init() {
    TARN_PASS_ON(CAudioParamUndo::init());
    // A failed look-up leaves the pointer null, which send and the handlers treat as no connector
    // or no collector.
    if (CError *error = findObjectByAttr(&m_connector, "base-connector", true)) {
        m_connector = nullptr;
        return withLocation(error, kUnit, __LINE__, getFullName());
    }
    if (CError *error = findObjectByAttr(&collector, "param-collector", true)) {
        collector = nullptr;
        return withLocation(error, kUnit, __LINE__, getFullName());
    }
    return nullptr;
}

void CParamInterfaceBase::deinit() {
    {
        CCriticalSectionLock hold(lock);
        // Steps no editor finished: their host edits end here, so the host sees no gesture left open.
        for (auto &entry : m_undoData)
            endParamEdits(*entry.value);
        // Listeners are disconnected under the lock, as onUnlistenParam and onUnlistenRegistry do.
        for (auto &entry : m_paramListeners)
            entry.value.disconnect();
        for (auto &entry : m_registryListeners) {
            entry.value.live.store(false, std::memory_order_release);
            entry.value.disconnect();
        }
    }
    // Detaching comes after the interface lock is released, because the connector's lock is taken
    // outside the interface lock, never inside it.
    if (m_connector != nullptr)
        m_connector->setBaseObject(nullptr);
    CAudioParamUndo::deinit();
}

void CParamInterfaceBase::attachToConnector(bool attach) {
    if (m_connector != nullptr)
        m_connector->setBaseObject(attach ? this : nullptr);
}

void CParamInterfaceBase::beginParamEdit(CAudioParam *, int32_t, int32_t) {}

void CParamInterfaceBase::endParamEdit(CAudioParam *, int32_t, int32_t) {}

void CParamInterfaceBase::send(int32_t clientId, CInterfaceMessage &message) {
    // Without a connector the message is dropped unsent.
    if (m_connector == nullptr)
        return;
    CMemoryBlock block;
    // takeBlock empties the message, so its contents go out once.
    message.takeBlock(block);
    m_connector->sendBaseData(clientId, block);
}

// --- parameters ---

void CParamInterfaceBase::sendParamInfo(int32_t listenerId, const CAudioParamInfo &info,
                                        const CAudioParamChange *change) {
    CInterfaceMessage message(CString("update-param-info"));
    message.writeInt32(listenerId);
    message.check(info.save(message.stream()));
    // Fields: the listener id, then the info in its own save form, then a flag that is 1 when a
    // change follows and 0 when not, then the change.
    message.writeUInt32(change != nullptr ? 1 : 0);
    if (change != nullptr)
        message.check(CAudioParamStorage::write(*change, message.stream()));
    send(clientOf(listenerId), message);
}

void CParamInterfaceBase::sendParamValue(int32_t listenerId, const CAudioParamChange &change) {
    // Fields: the listener id, then the change in the storage's stream form.
    CInterfaceMessage message(CString("update-param"));
    message.writeInt32(listenerId);
    message.check(CAudioParamStorage::write(change, message.stream()));
    send(clientOf(listenerId), message);
}

CError *CParamInterfaceBase::onListenParam() {
    CString name;
    int32_t listenerId = 0;
    TARN_PASS_ON(messageReader.readString(name));
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, listenerId));
    // With no collector, listening is quietly ignored.
    if (collector == nullptr)
        return nullptr;

    CCriticalSectionLock hold(lock);
    bool inserted = false;
    auto *node = m_paramListeners.findOrInsert(listenerId, &inserted);
    // A listener id already in use keeps its existing listener, and the request is ignored.
    if (!inserted)
        return nullptr;
    CParamListener &listener = node->value;
    listener.setOwner(this);
    listener.listenerId = listenerId;
    listener.param = collector->acquireParam(name);
    // An unknown parameter name leaves no entry behind.
    if (listener.param == nullptr) {
        m_paramListeners.removeNode(node);
        return nullptr;
    }
    CAudioParam &param = *listener.param;
    CAudioParamLock paramLock(param, nullptr);
    // Subscribed before the state goes out, both under the parameter's lock: no change falls between them.
    listener.connect(collector, &param);
    // A parameter without a defined info gets the info alone, with flag 0 and no values.
    if (!param.info.defined) {
        sendParamInfo(listenerId, param.info, nullptr);
        return nullptr;
    }
    const CAudioParamStorage &snapshot = param.valueSnapshot;
    // The first message carries every group's defaults as one change.
    const CAudioParamChange all = snapshotChange(snapshot, CAudioParamChange::kAllGroups);
    sendParamInfo(listenerId, param.info, &all);
    // After the whole-snapshot info comes one value message per group: a parameter with 3 groups
    // sends 1 info message and 3 value messages.
    for (int32_t g = 0; g < snapshot.getGroupCount(); ++g)
        sendParamValue(listenerId, snapshotChange(snapshot, g));
    return nullptr;
}

CError *CParamInterfaceBase::onUnlistenParam() {
    int32_t listenerId = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, listenerId));
    CCriticalSectionLock hold(lock);
    auto *node = m_paramListeners.find(listenerId);
    // An unknown id is ignored.
    if (node == nullptr)
        return nullptr;
    node->value.disconnect();
    m_paramListeners.removeNode(node);
    return nullptr;
}

CError *CParamInterfaceBase::onChangeParam() {
    int32_t listenerId = 0;
    int32_t undoId = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, listenerId));
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, undoId));
    CAudioParamStorage::CChangeHolder holder;
    CAudioParamChange change;
    // The change is read in full before any lock, so a malformed message fails before anything is
    // touched.
    TARN_PASS_ON(CAudioParamStorage::read(holder, messageReader, change));
    change.originator = nullptr;

    CCriticalSectionLock hold(lock);
    auto *node = m_paramListeners.find(listenerId);
    // A change for an unknown listener is dropped without an error.
    if (node == nullptr || node->value.param == nullptr)
        return nullptr;
    CAudioParam &param = *node->value.param;
    {
        CAudioParamLock paramLock(param, nullptr);
        CAudioParamChange shape;
        param.info.describeChange(shape);
        // A change that does not fit the parameter's shape, or one for a parameter with no defined
        // info, is ignored.
        if (!param.info.defined || !shape.hasShapeOf(change))
            return nullptr;
        CAudioParamUndoData *record = nullptr;
        if (auto *undoNode = m_undoData.find(undoId))
            record = undoNode->value;
        // Without an open undo step under undoId, the change is applied with no undo record and
        // begins no host edits.
        if (record != nullptr) {
            bool inserted = false;
            // The step keeps one entry per parameter name, created on that parameter's first
            // change in the step.
            auto *entry = record->params.findOrInsert(param.getName(), &inserted);
            if (entry->value == nullptr)
                entry->value = new CAudioParamUndoParam();
            if (entry->value == nullptr)
                return addError(
                    nullptr, kUnit, __LINE__, getFullName(),
                    "@tarnstr_CParamInterfaceBase_onChangeParam_NoMemory Out of memory for an undo record.");
            for (int32_t e = change.firstElement; e < change.firstElement + change.elementCount; ++e) {
                // The host hears of an edit of an element only once a write changes it.
                if (!changesElement(param, change, e))
                    continue;
                // One key per element and group: element 3 of group 2 is 3 * 256 + 2 = 770, which
                // endParamEdits splits back as 770 & 255 = 2 and 770 >> 8 = 3.
                const int32_t key = e * 256 + change.group;
                bool added = false;
                auto *mark = entry->value->editMarks.findOrInsert(key, &added);
                // An element already marked in this step has its host edit open, so the edit is
                // not begun twice.
                if (!added)
                    continue;
                mark->value = &param;
                beginParamEdit(&param, change.group, e);
            }
        }
        if (param.info.isStorable)
            param.setUserPresetName(change.group, record);
        CAudioParamChangeContext context;
        context.undo = record;
        // The change is applied with the step, or with none, as its undo record.
        param.applyChange(change, &paramLock, context);
        // Leaving the parameter's lock delivers the host notifications the change collected.
    }
    return nullptr;
}

CError *CParamInterfaceBase::onResetParam() {
    int32_t listenerId = 0, group = 0, element = 0, undoId = 0, firstDefault = 0;
    // The five fields are read in this fixed order, and any read failure returns before the lock
    // is taken.
    for (int32_t *field : {&listenerId, &group, &element, &undoId, &firstDefault})
        TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, *field));

    CCriticalSectionLock hold(lock);
    auto *node = m_paramListeners.find(listenerId);
    if (node == nullptr || node->value.param == nullptr)
        return nullptr;
    CAudioParam &param = *node->value.param;
    {
        CAudioParamLock paramLock(param, nullptr);
        if (!param.info.defined)
            return nullptr;
        CAudioParamChangeContext context;
        if (auto *undoNode = m_undoData.find(undoId))
            context.undo = undoNode->value;
        // The reset uses the open undo step, if any, as its record; an unknown undoId resets with
        // none.
        param.resetValues(group, element, &paramLock, context, firstDefault != 0);
    }
    return nullptr;
}

// --- undo ---

void CParamInterfaceBase::endParamEdits(CAudioParamUndoData &record) {
    for (auto &entry : record.params) {
        // A parameter entry without an undo record has no marks to end.
        if (entry.value == nullptr)
            continue;
        // Each mark ends the host edit begun for it, with the group and element taken back from
        // its key.
        for (auto &mark : entry.value->editMarks)
            endParamEdit(mark.value, mark.key & 255, mark.key >> 8);
    }
}

CError *CParamInterfaceBase::onCreateUndoData() {
    int32_t undoId = 0;
    CString label;
    int32_t mergeable = 0, mergeKey = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, undoId));
    TARN_PASS_ON(messageReader.readString(label));
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, mergeable));
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, mergeKey));
    CCriticalSectionLock hold(lock);
    auto *record = new CAudioParamUndoData(label);
    if (record == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CParamInterfaceBase_onCreateUndoData_NoMemory Out of memory for an undo step.");
    // Any nonzero mergeable field counts as mergeable.
    record->isMergeable = mergeable != 0 ? 1 : 0;
    record->mergeId = mergeKey;
    auto *node = m_undoData.findOrInsert(undoId);
    if (node->value != nullptr) {
        // A step reopened under its id: the edits it began end with it.
        endParamEdits(*node->value);
        // The old record is deleted, so its values never reach the history.
        delete node->value;
    }
    node->value = record;
    return nullptr;
}

CError *CParamInterfaceBase::onRemoveUndoData() {
    int32_t undoId = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, undoId));
    CCriticalSectionLock hold(lock);
    auto *node = m_undoData.find(undoId);
    if (node == nullptr)
        return nullptr;
    // The host edits of a removed step end too, and its values never reach the history.
    endParamEdits(*node->value);
    m_undoData.removeNode(node);
    return nullptr;
}

CError *CParamInterfaceBase::onSubmitUndoData() {
    int32_t undoId = 0;
    CString label;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, undoId));
    TARN_PASS_ON(messageReader.readString(label));
    CCriticalSectionLock hold(lock);
    auto *node = m_undoData.find(undoId);
    // Submitting an unknown id does nothing.
    if (node == nullptr)
        return nullptr;
    CAudioParamUndoData *record = node->value;
    // Every host edit the step began ends before the step goes into the history.
    endParamEdits(*record);
    if (!label.isEmpty())
        record->label = label;
    // The record is detached before its node is removed and passes on to submitUndoData.
    node->value = nullptr;
    m_undoData.removeNode(node);
    // The edit marks are ours; the history keeps the values only, and no entry of a parameter that only
    // carried marks (an undo-disabled one).
    for (auto *entry = record->params.first(); entry != nullptr;) {
        // The next node is taken before any removal, so the walk continues past removed entries.
        auto *next = record->params.next(entry);
        if (entry->value == nullptr || entry->value->entries.isEmpty())
            record->params.removeNode(entry);
        else
            entry->value->editMarks.clear();
        entry = next;
    }
    submitUndoData(record, true);
    return nullptr;
}

void CParamInterfaceBase::sendUndoHistory(int32_t clientId) {
    CStringList names;
    // getHistoryNames fills the list and returns the current position.
    const int32_t position = getHistoryNames(names);
    CInterfaceMessage message(CString("update-undo-history"));
    // The history position goes before the names.
    message.writeInt32(position);
    message.writeStrings(names);
    send(clientId, message);
}

// A history change reaches every editor, while a request gets its reply only at the asking client.
void CParamInterfaceBase::onHistoryChanged() { sendUndoHistory(CParamInterfaceBaseConnector::kAllClients); }

CError *CParamInterfaceBase::onRequestUndoHistory() {
    int32_t clientId = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, clientId));
    sendUndoHistory(clientId);
    return nullptr;
}

CError *CParamInterfaceBase::onSetUndoHistoryPos() {
    int32_t position = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, position));
    setHistoryPos(position, true);
    return nullptr;
}

// --- registries ---

void CParamInterfaceBase::sendRegistryNames(CRegistryListener &listener, bool factory) {
    CAudioParamRegistry *registry = listener.registry;
    // Factory lists exist only for master registries, and a listener with no registry sends
    // nothing.
    if (registry == nullptr || (factory && !registry->isMaster))
        return;
    CStringList names;
    // The registry fills the names and returns the current index.
    const int32_t current = registry->getPresetNames(factory, names);
    CInterfaceMessage message(CString("update-registry"));
    message.writeInt32(listener.listenerId);
    // Message fields: the listener id, the factory flag, the registry id, the current index, then
    // the name list.
    message.writeUInt32(factory ? 1 : 0);
    message.writeString(registry->id);
    message.writeInt32(current);
    message.writeStrings(names);
    send(clientOf(listener.listenerId), message);
}

void CParamInterfaceBase::sendUpdateRegistry(int32_t listenerId, bool factory) {
    CRegistryListener *listener = nullptr;
    {
        // The listener is found under the lock, but the names are read outside it, as in
        // onListenRegistry.
        CCriticalSectionLock hold(lock);
        if (auto *node = m_registryListeners.find(listenerId))
            listener = &node->value;
    }
    if (listener != nullptr)
        sendRegistryNames(*listener, factory);
}

CError *CParamInterfaceBase::onListenRegistry() {
    CString name;
    int32_t listenerId = 0;
    TARN_PASS_ON(messageReader.readString(name));
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, listenerId));
    // Found before the interface lock: the collector's and the registries' locks never come inside it here.
    CAudioParamRegistry *registry =
        collector != nullptr ? dynamic_cast<CAudioParamRegistry *>(collector->findRegistry(name)) : nullptr;
    CRegistryListener *listener = nullptr;
    {
        CCriticalSectionLock hold(lock);
        bool inserted = false;
        auto *node = m_registryListeners.findOrInsert(listenerId, &inserted);
        // A listener id already in use keeps its listener.
        if (!inserted)
            return nullptr;
        listener = &node->value;
        listener->setOwner(this);
        listener->listenerId = listenerId;
        listener->registry = registry;
        // A name with no registry still keeps an entry, with a null registry, and getRegistry then
        // fails for that id.
        if (registry == nullptr)
            return nullptr;
        // The flag is set before connecting, so any notification delivered once connected is
        // served.
        listener->live.store(true, std::memory_order_release);
        listener->connect(static_cast<CBridgeBase *>(registry), nullptr);
    }
    // The lists are read after the subscription and outside the interface lock: the registry's lock is never
    // taken inside it, so a registry operation that holds its lock around the undo lock cannot meet this one.
    // Only client messages, which run one at a time, remove listeners, so the entry stays.
    sendRegistryNames(*listener, false);
    // User names go out first, then the factory names, which only a master registry sends.
    sendRegistryNames(*listener, true);
    return nullptr;
}

CError *CParamInterfaceBase::onUnlistenRegistry() {
    int32_t listenerId = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, listenerId));
    CCriticalSectionLock hold(lock);
    auto *node = m_registryListeners.find(listenerId);
    // An unknown id is ignored.
    if (node == nullptr)
        return nullptr;
    node->value.live.store(false, std::memory_order_release);
    // Leaving waits for a notification that is delivering to the listener on another thread.
    node->value.disconnect();
    m_registryListeners.removeNode(node);
    return nullptr;
}

CError *CParamInterfaceBase::getRegistry(int32_t listenerId, CAudioParamRegistry **registry) {
    CCriticalSectionLock hold(lock);
    auto *node = m_registryListeners.find(listenerId);
    if (node != nullptr && node->value.registry != nullptr) {
        *registry = node->value.registry;
        return nullptr;
    }
    // The error names the listener id, not a registry name.
    return addError(nullptr, kUnit, __LINE__, getFullName(),
                    "@tarnstr_CParamInterfaceBase_getRegistry_NoParamRegistry No param registry object '%1' found.",
                    CString::fromInt(listenerId));
}

CError *CParamInterfaceBase::openRegistry(int32_t line, CAudioParamRegistry **registry, int32_t *listenerIdOut) {
    int32_t listenerId = 0;
    // The listener id is always the first field of a registry message, and errors carry the
    // calling handler's line.
    TARN_PASS_ON_AT(CInterfaceMessage::readInt32(messageReader, listenerId), line);
    if (listenerIdOut != nullptr)
        *listenerIdOut = listenerId;
    TARN_PASS_ON_AT(getRegistry(listenerId, registry), line);
    return nullptr;
}

CError *CParamInterfaceBase::onSetCurrentProgram() {
    CAudioParamRegistry *registry = nullptr;
    int32_t index = 0;
    if (CError *error = openRegistry(__LINE__, &registry))
        return error;
    // The program index follows the listener id.
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, index));
    registry->setProgram(index, this);
    return nullptr;
}

CError *CParamInterfaceBase::onRenamePreset() {
    CAudioParamRegistry *registry = nullptr;
    int32_t index = 0;
    CString name;
    if (CError *error = openRegistry(__LINE__, &registry))
        return error;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, index));
    TARN_PASS_ON(messageReader.readString(name));
    registry->renamePreset(index, name, this);
    return nullptr;
}

CError *CParamInterfaceBase::onActivateFactoryPreset() {
    CAudioParamRegistry *registry = nullptr;
    int32_t index = 0;
    if (CError *error = openRegistry(__LINE__, &registry))
        return error;
    // The factory preset index follows the listener id.
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, index));
    registry->activateFactoryPreset(index);
    return nullptr;
}

CError *CParamInterfaceBase::onActivatePreset() {
    CAudioParamRegistry *registry = nullptr;
    int32_t group = 0;
    if (CError *error = openRegistry(__LINE__, &registry))
        return error;
    // The group follows the listener id and comes before the preset data.
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, group));
    // The registry reads the preset itself from the rest of the message.
    TARN_PASS_ON(registry->activatePreset(messageReader, false, group));
    return nullptr;
}

CError *CParamInterfaceBase::onRequestPreset() {
    int32_t listenerId = 0, tag = 0, factory = 0, index = 0, group = 0;
    // Five fields in this order: listener id, tag, factory flag, preset index, group.
    for (int32_t *field : {&listenerId, &tag, &factory, &index, &group})
        TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, *field));
    CAudioParamRegistry *registry = nullptr;
    TARN_PASS_ON(getRegistry(listenerId, &registry));
    CInterfaceMessage message(CString("registry-data"));
    message.writeInt32(listenerId);
    message.writeInt32(tag);
    // The tag is echoed back unchanged, and 1 marks a single preset, against 0 for a bank in
    // onRequestBank.
    message.writeUInt32(1);
    // A failed acquisition returns before the send, so no reply goes out.
    TARN_PASS_ON(registry->acquirePreset(factory != 0, index, group, message.stream()));
    send(clientOf(listenerId), message);
    return nullptr;
}

CError *CParamInterfaceBase::onRequestBank() {
    int32_t listenerId = 0, tag = 0, factory = 0;
    for (int32_t *field : {&listenerId, &tag, &factory})
        TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, *field));
    CAudioParamRegistry *registry = nullptr;
    TARN_PASS_ON(getRegistry(listenerId, &registry));
    CInterfaceMessage message(CString("registry-data"));
    message.writeInt32(listenerId);
    message.writeInt32(tag);
    message.writeUInt32(0);
    // The registry writes the bank straight into the message stream.
    TARN_PASS_ON(registry->acquireBank(factory != 0, message.stream()));
    send(clientOf(listenerId), message);
    return nullptr;
}

CError *CParamInterfaceBase::onSetDefaultPreset() {
    CAudioParamRegistry *registry = nullptr;
    if (CError *error = openRegistry(__LINE__, &registry))
        return error;
    // The preset comes from the rest of the message, read by the registry.
    registry->setDefaultPreset(messageReader);
    return nullptr;
}

// Shared by the three handlers whose registry action needs no fields beyond the listener id.
CError *CParamInterfaceBase::runOnRegistry(int32_t line, void (CAudioParamRegistry::*action)()) {
    CAudioParamRegistry *registry = nullptr;
    if (CError *error = openRegistry(line, &registry))
        return error;
    (registry->*action)();
    return nullptr;
}

CError *CParamInterfaceBase::onActivateDefaultPreset() {
    return runOnRegistry(__LINE__, &CAudioParamRegistry::activateDefaultPreset);
}

CError *CParamInterfaceBase::onExchangeShadowPreset() {
    return runOnRegistry(__LINE__, &CAudioParamRegistry::exchangeShadowPreset);
}

CError *CParamInterfaceBase::onUpdateShadowPreset() {
    return runOnRegistry(__LINE__, &CAudioParamRegistry::updateShadowPreset);
}

} // namespace tarn
