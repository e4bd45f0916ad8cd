/*
 * Editor-side end of the parameter channel: it turns calls into named messages for the client
 * connector and turns the engine's replies into calls on listener objects. init must run first: it
 * finds the connector through the "client-connector" attribute, registers itself, takes its client
 * id and asks for the undo history. Parameter listeners, registry listeners and open undo steps
 * live in three tables keyed by ids from allocateId, which yields -1 when no id is left. Each
 * reply handler reads its payload from messageReader in the order the engine wrote it, finds the
 * listener by id and hands the data on. deinit unlistens, submits any open steps and then
 * detaches.
 */
#include "Other/CParamInterfaceClient.h"

#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamStorage.h"
#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"
#include "Core/CError.h"
#include "Core/PassOn.h"
#include "Other/CInterfaceMessage.h"
#include "Other/CParamInterface.h"
#include "Other/CParamInterfaceListeners.h"

namespace tarn {

namespace {

// Unit name passed with every error and event wrapper of this file.
const char kUnit[] = "Sources/Other/CParamInterfaceClient";

// A count of fields of at least minBytes each that the bytes left can hold; a count beyond them is damage.
CError *checkCount(CInputStream &stream, int32_t count, int32_t minBytes, int32_t line) {
    const int64_t left = stream.bytesLeft();
    // Example: count 10 with minBytes 4 needs 40 bytes, so 39 left fails and 40 passes. A negative
    // count, or a stream reporting a negative length, skips the check.
    if (count < 0 || left < 0 || static_cast<int64_t>(count) * minBytes <= left)
        return nullptr;
    // Reports the line given by the caller, not this one.
    return addError(nullptr, kUnit, line, emptyString,
                    "@tarnstr_CParamInterfaceClient_checkCount Count %1 reaches past the %2 bytes left.",
                    CString::fromInt(count), CString::fromInt(static_cast<int32_t>(left)));
}

} // namespace

// --- listener interfaces ---

void CParamInterfaceRegistryListener::onRegistryUpdate(bool, const CString &, const CStringList &, int32_t) {}
// These bodies, like onRegistryUpdate above, ignore what they are given.
void CParamInterfaceRegistryListener::onPresetData(uint32_t, const CAudioPreset &) {}
void CParamInterfaceRegistryListener::onBankData(uint32_t, const CAudioPresetBank &) {}

// --- object ---

CParamInterfaceClient::CParamInterfaceClient() = default;

// The five event names are those of the engine's replies; each handler reads the rest of its
// message from messageReader.
void CParamInterfaceClient::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addEvent("update-undo-history", TARN_EVENT_WRAPPER(CParamInterfaceClient, onUpdateUndoHistory, kUnit));
    record->addEvent("update-param-info", TARN_EVENT_WRAPPER(CParamInterfaceClient, onUpdateParamInfo, kUnit));
    record->addEvent("update-param", TARN_EVENT_WRAPPER(CParamInterfaceClient, onUpdateParam, kUnit));
    record->addEvent("update-registry", TARN_EVENT_WRAPPER(CParamInterfaceClient, onUpdateRegistry, kUnit));
    record->addEvent("registry-data", TARN_EVENT_WRAPPER(CParamInterfaceClient, onRegistryData, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("client-connector", CAttrType::path);
}

// Both the CObject init and the connector lookup must succeed before anything is sent.
CError *CParamInterfaceClient::init() {
    TARN_PASS_ON(CObject::init());
    if (CError *error = findObjectByAttr(&m_connector, "client-connector", true)) {
        // Leaving m_connector null on failure makes send return false and lets deinit skip its
        // messages and the detach.
        m_connector = nullptr;
        return withLocation(error, kUnit, __LINE__, getFullName());
    }
    {
        // Registration and the client id read both happen under the connector's mainLock, the same
        // lock detachFromConnector takes.
        CCriticalSectionLock hold(m_connector->mainLock);
        m_connector->setClientObject(this);
        m_clientId = m_connector->getClientId();
    }
    // The engine answers with "update-undo-history", which fills m_historyNames through
    // onUpdateUndoHistory.
    sendInt("request-undo-history", m_clientId);
    return nullptr;
}

// Does nothing when init never found a connector; otherwise unregisters under mainLock.
void CParamInterfaceClient::detachFromConnector() {
    if (m_connector == nullptr)
        return;
    CCriticalSectionLock hold(m_connector->mainLock);
    m_connector->setClientObject(nullptr);
}

// Every message here is sent before detachFromConnector, while the client is still registered with
// the connector.
void CParamInterfaceClient::deinit() {
    if (m_connector != nullptr) {
        for (auto &entry : m_paramListeners)
            sendInt("unlisten-param", entry.key);
        for (auto &entry : m_registryListeners)
            sendUnlistenRegistry(entry.key);
        // A gesture cut short by the editor's close: its step is submitted as it stands, which ends its host
        // edits and keeps what it changed undoable.
        for (auto &entry : m_openUndoData) {
            CInterfaceMessage message(CString("submit-undo-data"));
            message.writeInt32(entry.key);
            message.writeString(emptyString);
            send(message);
        }
        // Clearing the open steps keeps a later deinit from submitting them again.
        m_openUndoData.clear();
    }
    detachFromConnector();
    CObject::deinit();
}

// The message's bytes move into the block; the result is the connector's, or false with no
// connector.
bool CParamInterfaceClient::send(CInterfaceMessage &message) {
    if (m_connector == nullptr)
        return false;
    CMemoryBlock block;
    message.takeBlock(block);
    return m_connector->sendClientData(block);
}

// Sends a message whose whole payload is one int32.
bool CParamInterfaceClient::sendInt(const char *name, int32_t value) {
    CInterfaceMessage message{CString(name)};
    message.writeInt32(value);
    return send(message);
}

// Reads a count and then that many strings, appending to names without clearing it; each string is
// taken as at least four bytes, so a count of 3 needs 12 bytes left. On a read error the names
// read so far stay in the list.
CError *CParamInterfaceClient::readNames(CStringList &names) {
    int32_t count = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, count));
    TARN_PASS_ON(checkCount(messageReader, count, 4, __LINE__));
    for (int32_t i = 0; i < count; ++i) {
        CString *name = names.add(emptyString);
        TARN_PASS_ON(messageReader.readString(*name));
    }
    return nullptr;
}

// --- parameters ---

int32_t CParamInterfaceClient::listenParam(const CString &name, CParamInterfaceParamListener *listener) {
    // The listener is stored before the message goes out, so a reply finds it. With no free id
    // nothing is stored or sent; send's result is not checked, so the id is returned even if
    // nothing went out.
    const int32_t id = allocateId(m_paramListenerCount, m_paramListeners);
    if (id < 0)
        return -1;
    auto *node = m_paramListeners.findOrInsert(id);
    node->value.name = name;
    node->value.listener = listener;
    CInterfaceMessage message(CString("listen-param"));
    message.writeString(name);
    message.writeInt32(id);
    send(message);
    return id;
}

// An id not in the table sends nothing.
void CParamInterfaceClient::unlistenParam(int32_t listenerId) {
    if (m_paramListeners.find(listenerId) == nullptr)
        return;
    sendInt("unlisten-param", listenerId);
    m_paramListeners.remove(listenerId);
}

// Payload order is listener id, undo id, then the change; the engine reads it in this order.
void CParamInterfaceClient::changeParam(int32_t listenerId, const CAudioParamChange &change, int32_t undoId) {
    CInterfaceMessage message(CString("change-param"));
    message.writeInt32(listenerId);
    message.writeInt32(undoId);
    message.check(CAudioParamStorage::write(change, message.stream()));
    send(message);
}

// firstDefault travels as a uint32 that is 1 or 0.
void CParamInterfaceClient::resetParam(int32_t listenerId, int32_t group, int32_t element, int32_t undoId,
                                       bool firstDefault) {
    CInterfaceMessage message(CString("reset-param"));
    message.writeInt32(listenerId);
    message.writeInt32(group);
    message.writeInt32(element);
    message.writeInt32(undoId);
    message.writeUInt32(firstDefault ? 1 : 0);
    send(message);
}

// An unknown id or a null listener returns at once, leaving the rest of the message unread.
// Otherwise the listener reads the info itself, then a flag says whether a change follows.
CError *CParamInterfaceClient::onUpdateParamInfo() {
    int32_t listenerId = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, listenerId));
    auto *node = m_paramListeners.find(listenerId);
    if (node == nullptr || node->value.listener == nullptr)
        return nullptr;
    CParamInterfaceParamListener *listener = node->value.listener;
    TARN_PASS_ON(listener->onParamInfo(messageReader));
    uint32_t withValues = 0;
    TARN_PASS_ON(messageReader.readUInt32(withValues));
    if (withValues == 0)
        return nullptr;
    // The holder lives until the return, across the onParamValue call on the change read into it.
    CAudioParamStorage::CChangeHolder holder;
    CAudioParamChange change;
    TARN_PASS_ON(CAudioParamStorage::read(holder, messageReader, change));
    listener->onParamValue(change);
    return nullptr;
}

// Same lookup as onUpdateParamInfo, but the payload is only the change.
CError *CParamInterfaceClient::onUpdateParam() {
    int32_t listenerId = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, listenerId));
    auto *node = m_paramListeners.find(listenerId);
    if (node == nullptr || node->value.listener == nullptr)
        return nullptr;
    CAudioParamStorage::CChangeHolder holder;
    CAudioParamChange change;
    TARN_PASS_ON(CAudioParamStorage::read(holder, messageReader, change));
    node->value.listener->onParamValue(change);
    return nullptr;
}

// --- undo ---

int32_t CParamInterfaceClient::createUndoData(const CString &label, bool mergeable, uint32_t mergeKey) {
    // The step is recorded with no data so deinit can submit it if the editor closes first; with
    // no free id nothing is recorded or sent.
    const int32_t id = allocateId(m_undoDataCount, m_openUndoData);
    if (id < 0)
        return -1;
    m_openUndoData.findOrInsert(id);
    CInterfaceMessage message(CString("create-undo-data"));
    message.writeInt32(id);
    message.writeString(label);
    // Payload order is id, label, mergeable as 1 or 0, then the merge key.
    message.writeUInt32(mergeable ? 1 : 0);
    message.writeUInt32(mergeKey);
    send(message);
    return id;
}

// Sent even for an id not in the table; once removed, deinit no longer submits the step.
void CParamInterfaceClient::removeUndoData(int32_t undoId) {
    m_openUndoData.remove(undoId);
    sendInt("remove-undo-data", undoId);
}

// Removing the step from the open table means deinit won't submit it a second time.
void CParamInterfaceClient::submitUndoData(int32_t undoId, const CString &label) {
    m_openUndoData.remove(undoId);
    CInterfaceMessage message(CString("submit-undo-data"));
    message.writeInt32(undoId);
    message.writeString(label);
    send(message);
}

void CParamInterfaceClient::setUndoHistoryPos(int32_t position) { sendInt("set-undo-history-pos", position); }

// Clearing first makes each reply replace the history. The position is stored before the names are
// read, so a read error leaves the new position with a partial list and no "undo-history-changed"
// notification.
CError *CParamInterfaceClient::onUpdateUndoHistory() {
    m_historyNames.clear();
    int32_t position = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, position));
    m_historyPos = position;
    if (CError *error = readNames(m_historyNames))
        return error;
    TARN_PASS_ON(notify("undo-history-changed"));
    return nullptr;
}

// --- registries ---

void CParamInterfaceClient::listenRegistry(const CString &name, CParamInterfaceRegistryListener *listener,
                                           int32_t *listenerId) {
    // *listenerId receives -1 too, so a caller sees the failure; in that case nothing is stored or
    // sent and onRegistryListen is not called.
    const int32_t id = allocateId(m_registryListenerCount, m_registryListeners);
    if (listenerId != nullptr)
        *listenerId = id;
    if (id < 0)
        return;
    auto *node = m_registryListeners.findOrInsert(id);
    node->value.name = name;
    node->value.listener = listener;
    CInterfaceMessage message(CString("listen-registry"));
    message.writeString(name);
    message.writeInt32(id);
    send(message);
    if (listener != nullptr)
        listener->onRegistryListen();
}

// An id not in the table sends nothing.
void CParamInterfaceClient::unlistenRegistry(int32_t listenerId) {
    if (m_registryListeners.find(listenerId) == nullptr)
        return;
    sendUnlistenRegistry(listenerId);
    m_registryListeners.remove(listenerId);
}

// Also used by deinit to unlisten each registry left in the table.
void CParamInterfaceClient::sendUnlistenRegistry(int32_t listenerId) { sendInt("unlisten-registry", listenerId); }

// An unknown id returns before the payload is read. For a known id the whole payload is read even
// when the listener is null; a non-zero kind reaches the listener as true.
CError *CParamInterfaceClient::onUpdateRegistry() {
    int32_t listenerId = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, listenerId));
    auto *node = m_registryListeners.find(listenerId);
    if (node == nullptr)
        return nullptr;
    uint32_t kind = 0;
    CString registryId;
    int32_t current = 0;
    TARN_PASS_ON(messageReader.readUInt32(kind));
    TARN_PASS_ON(messageReader.readString(registryId));
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, current));
    CStringList names;
    if (CError *error = readNames(names))
        return error;
    if (node->value.listener != nullptr)
        node->value.listener->onRegistryUpdate(kind != 0, registryId, names, current);
    return nullptr;
}

// The id, tag and kind are read before the lookup; a non-zero kind is followed by one preset, zero
// by a bank. The tag goes to the listener as received, to match against the requestTag it passed
// to requestPreset or requestBank.
CError *CParamInterfaceClient::onRegistryData() {
    int32_t listenerId = 0;
    uint32_t tag = 0, kind = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, listenerId));
    TARN_PASS_ON(messageReader.readUInt32(tag));
    TARN_PASS_ON(messageReader.readUInt32(kind));
    auto *node = m_registryListeners.find(listenerId);
    if (node == nullptr)
        return nullptr;
    if (kind != 0) {
        CAudioPreset preset;
        TARN_PASS_ON(preset.load(messageReader));
        if (node->value.listener != nullptr)
            node->value.listener->onPresetData(tag, preset);
        return nullptr;
    }
    CAudioPresetBank bank;
    TARN_PASS_ON(bank.load(messageReader));
    if (node->value.listener != nullptr)
        node->value.listener->onBankData(tag, bank);
    return nullptr;
}

// Selects a program by index in the registry behind the listener id.
void CParamInterfaceClient::setCurrentProgram(int32_t listenerId, int32_t index) {
    CInterfaceMessage message(CString("set-current-program"));
    message.writeInt32(listenerId);
    message.writeInt32(index);
    send(message);
}

void CParamInterfaceClient::renamePreset(int32_t listenerId, int32_t index, const CString &name) {
    CInterfaceMessage message(CString("rename-preset"));
    message.writeInt32(listenerId);
    message.writeInt32(index);
    message.writeString(name);
    send(message);
}

// The index counts within the registry's factory list.
void CParamInterfaceClient::activateFactoryPreset(int32_t listenerId, int32_t index) {
    CInterfaceMessage message(CString("activate-factory-preset"));
    message.writeInt32(listenerId);
    message.writeInt32(index);
    send(message);
}

// The only preset sender that returns send's result; the group comes before the saved preset.
bool CParamInterfaceClient::activatePreset(int32_t listenerId, const CAudioPreset &preset, int32_t group) {
    CInterfaceMessage message(CString("activate-preset"));
    message.writeInt32(listenerId);
    message.writeInt32(group);
    message.check(preset.save(message.stream()));
    return send(message);
}

// Payload order is listener id, request tag, factory as 1 or 0, index, then group; the reply comes
// back through onRegistryData.
void CParamInterfaceClient::requestPreset(int32_t listenerId, uint32_t requestTag, bool factory, int32_t index,
                                          int32_t group) {
    CInterfaceMessage message(CString("request-preset"));
    message.writeInt32(listenerId);
    message.writeUInt32(requestTag);
    message.writeUInt32(factory ? 1 : 0);
    message.writeInt32(index);
    message.writeInt32(group);
    send(message);
}

// Like requestPreset but without index and group; the reply carries a bank.
void CParamInterfaceClient::requestBank(int32_t listenerId, uint32_t requestTag, bool factory) {
    CInterfaceMessage message(CString("request-bank"));
    message.writeInt32(listenerId);
    message.writeUInt32(requestTag);
    message.writeUInt32(factory ? 1 : 0);
    send(message);
}

// The preset is saved into the message right after the listener id.
void CParamInterfaceClient::setDefaultPreset(int32_t listenerId, const CAudioPreset &preset) {
    CInterfaceMessage message(CString("set-default-preset"));
    message.writeInt32(listenerId);
    message.check(preset.save(message.stream()));
    send(message);
}

// Needs nothing but the listener id, which selects the registry.
void CParamInterfaceClient::activateDefaultPreset(int32_t listenerId) {
    sendInt("activate-default-preset", listenerId);
}

// Like updateShadowPreset below, this sends only the listener id.
void CParamInterfaceClient::exchangeShadowPreset(int32_t listenerId) { sendInt("exchange-shadow-preset", listenerId); }

void CParamInterfaceClient::updateShadowPreset(int32_t listenerId) { sendInt("update-shadow-preset", listenerId); }

} // namespace tarn
