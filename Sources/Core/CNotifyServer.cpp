#include "Core/CNotifyServer.h"

#include "Core/CError.h"
#include "Core/CObject.h"
#include "Core/CObjectEventBridge.h"
#include "Core/DebugLog.h"
#include "Platform/ThreadId.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/Core/CNotifyServer";

// The process-wide registry of the servers by id, for senders that keep only an id.
struct ServerRegistry {
    CCriticalSection lock;
    CTreeMap<int32_t, CNotifyServer *> servers;
    int32_t lastId = 0;
};

ServerRegistry &registry() {
    static ServerRegistry instance;
    return instance;
}

} // namespace

CNotifyServer::CNotifyServer() : m_id(0), m_nextListenerId(0) {
    ServerRegistry &servers = registry();
    CCriticalSectionLock hold(servers.lock);
    m_id = ++servers.lastId;
    servers.servers.findOrInsert(m_id)->value = this;
}

CNotifyServer::~CNotifyServer() {
    ServerRegistry &servers = registry();
    CCriticalSectionLock hold(servers.lock);
    servers.servers.remove(m_id);
}

int32_t CNotifyServer::drawListenerId() {
    CCriticalSectionLock hold(m_listenerIdLock);
    return m_nextListenerId++;
}

CNotifyServer::EventRecord *CNotifyServer::findRecord(const CString &eventName, bool create) {
    CCriticalSectionLock hold(m_mapLock);
    if (!create) {
        auto *node = m_events.find(eventName);
        return node != nullptr ? node->value : nullptr;
    }
    auto *node = m_events.findOrInsert(eventName);
    if (node->value == nullptr)
        node->value = new EventRecord();
    return node->value;
}

void CNotifyServer::addListener(CObject *listener, const CEventEntry &entry, const CString &handlerName,
                                const CString &senderFullName, const CString &eventName) {
    EventRecord *record = findRecord(eventName, true);
    if (record == nullptr) {
        CString line("Out of memory for the event '");
        line.append(eventName);
        line.append("'; a subscription was not made.");
        writeDebugLog(line);
        return;
    }
    CCriticalSectionLock hold(record->lock);
    ListenerEntry &registration = record->senders.findOrInsert(senderFullName)->value.findOrInsert(listener)->value;
    registration.entry = entry;
    registration.handlerName = handlerName;
}

void CNotifyServer::removeListener(CObject *listener, const CString &senderFullName, const CString &eventName) {
    EventRecord *record = findRecord(eventName, false);
    if (record == nullptr)
        return;
    CCriticalSectionLock hold(record->lock);
    auto *sender = record->senders.find(senderFullName);
    if (sender == nullptr)
        return;
    auto *registration = sender->value.find(listener);
    if (registration == nullptr)
        return;

    // Calls still pending in dispatches of this sender's event must not reach a listener that has withdrawn
    // (it may be on its way to deletion). Calls already made stay made.
    for (DeliveryList *list : record->deliveries) {
        if (list->sender != senderFullName)
            continue;
        for (int32_t i = list->entries.count() - 1; i >= list->position; --i)
            if (list->entries[i].listener == listener)
                list->entries.remove(i);
    }

    sender->value.removeNode(registration);
    if (sender->value.isEmpty())
        record->senders.removeNode(sender);
}

CError *CNotifyServer::notify(const CString &senderFullName, const CString &eventName, CAttrMap &params, bool post) {
    EventRecord *record = findRecord(eventName, false);
    if (record == nullptr)
        return nullptr;

    params.findOrInsert("sender")->value.setFromText(senderFullName);
    params.findOrInsert("event-name")->value.setFromText(eventName);

    CCriticalSectionLock hold(record->lock);
    if (record->senders.find(senderFullName) == nullptr)
        return nullptr;

    // The list lives for this dispatch only; nested dispatches of the same event stack theirs above it and pop
    // them before this one continues.
    DeliveryList list;
    list.sender = senderFullName;
    record->deliveries.append(&list);
    CError *error = dispatch(*record, list, params, post);
    record->deliveries.remove(record->deliveries.indexOf(&list));
    return error;
}

CError *CNotifyServer::dispatch(EventRecord &record, DeliveryList &list, CAttrMap &params, bool post) {
    const uint32_t thread = platform::currentThreadId();

    // Posts go out during the visit, direct calls are collected and made afterwards, so every posted copy
    // carries the map as the sender built it.
    const ListenerMap &listeners = record.senders.find(list.sender)->value;
    for (const auto &registration : listeners) {
        CObject *listener = registration.key;
        uint32_t ownerThread = 0;
        CObjectEventBridge *bridge = nullptr;
        if (CObject::findBridgeOwner(listener, &ownerThread, &bridge) == nullptr)
            continue;
        const CEventEntry &entry = registration.value.entry;
        if (post || ownerThread != thread) {
            if (bridge == nullptr)
                continue;
            params.findOrInsert("listener")->value.setFromText(listener->getFullName());
            params.findOrInsert("listener-id")->value.setInt(listener->getListenerId());
            params.findOrInsert("listener-proc")->value.setFromText(registration.value.handlerName);
            if (CError *error = bridge->post(params))
                return withLocation(error, kUnit, __LINE__);
        } else {
            list.entries.append(Delivery{listener, entry.handler, entry.paramHandler, entry.takesParams});
        }
    }

    // A handler may withdraw listeners of this event (their pending entries vanish from the list), register
    // new ones (not called by this dispatch) or dispatch again (a nested list).
    while (list.position < list.entries.count()) {
        Delivery call = list.entries[list.position];
        ++list.position;
        CError *error = call.takesParams ? call.paramHandler(call.listener, params) : call.handler(call.listener);
        if (error != nullptr)
            return withLocation(error, kUnit, __LINE__);
    }
    return nullptr;
}

CError *CNotifyServer::notifyById(int32_t serverId, const CString &senderFullName, const CString &eventName,
                                  CAttrMap &params) {
    ServerRegistry &servers = registry();
    CCriticalSectionLock hold(servers.lock);
    auto *node = servers.servers.find(serverId);
    if (node == nullptr)
        return nullptr;
    if (CError *error = node->value->notify(senderFullName, eventName, params, true))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

} // namespace tarn
