#pragma once

#include "Core/CArray.h"
#include "Core/CAttrValue.h"
#include "Core/CObjectClass.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"
#include "Core/PoolAlloc.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace tarn {

class CError;
class CObject;

// Carries notifications between the objects of one tree. Every per-instance root owns one; every object linked
// into that tree points at it and draws its listener id from it. The server records, per event name and sender
// full name, which objects listen with which handler, and dispatches a notification to them: directly when the
// listener's bridge owner was created on the calling thread, otherwise (or when the sender asks for it) through
// that owner's event bridge, so that the handler runs on the bridge's thread.
//
// Registrations are keyed by the sender's full name, not by the sender object: they apply to whatever object
// carries that name when it sends.
//
// Locks: a process-wide registry lock (server id -> server), and per server a listener-id lock, a map lock over
// the event map's structure and one lock per event record. They are taken in the order registry, map, record,
// and the map lock is always released before a record lock is taken. A record's lock is held for a whole
// dispatch, direct handler calls included; the dispatching thread may re-enter (register, withdraw or dispatch
// again from inside a handler).
class CNotifyServer {
public:
    // Draws the next server id (the first server of the process gets 1) and enters the server in the registry.
    CNotifyServer();
    // Leaves the registry, so that notifyById no longer finds the server, then frees every record.
    ~CNotifyServer();

    CNotifyServer(const CNotifyServer &) = delete;
    CNotifyServer &operator=(const CNotifyServer &) = delete;

    int32_t getId() const { return m_id; }

    // The next listener id of this server: 0 for the first object linked to it (the root), then 1, 2, ...
    // Ids are never reused. Callable from any thread.
    int32_t drawListenerId();

    // Afterwards a dispatch of eventName by the object named senderFullName reaches listener's handler (entry is
    // a copy of the listener class's entry for handlerName). Registering the same listener again for the same
    // sender and event replaces the earlier entry. A dispatch already under way does not call it.
    void addListener(CObject *listener, const CEventEntry &entry, const CString &handlerName,
                     const CString &senderFullName, const CString &eventName);

    // Afterwards the listener is no longer reached for that sender and event, also not by a dispatch of that
    // sender's event that is already under way on this thread. Withdrawing what was never registered does
    // nothing.
    void removeListener(CObject *listener, const CString &senderFullName, const CString &eventName);

    // Dispatches eventName of the sender to its listeners, in ascending order of the listener objects' addresses.
    // Writes "sender" and "event-name" into params (when the event has a record at all). A listener whose bridge
    // owner lives on another thread, or every listener when post is set, is posted to through its owner's
    // event bridge with "listener", "listener-id" and "listener-proc" in params; all posts come first, then the
    // listeners of the calling thread are called directly. A listener without a bridge owner is passed over.
    // The first error, of a post or of a handler, ends the dispatch and is returned; the keys stay in params.
    CError *notify(const CString &senderFullName, const CString &eventName, CAttrMap &params, bool post);

    // Dispatches with posting through the server registered under serverId, so no handler runs inside the
    // call. For code that keeps only a server id: a server that is gone is found no more and the call returns
    // null.
    static CError *notifyById(int32_t serverId, const CString &senderFullName, const CString &eventName,
                              CAttrMap &params);

    static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
    static void operator delete(void *block) noexcept { poolFree(block); }

private:
    // The registration of one listener for one sender and event.
    struct ListenerEntry {
        CEventEntry entry;
        CString handlerName;
    };
    // Listeners of one sender, by object address.
    using ListenerMap = CTreeMap<CObject *, ListenerEntry>;

    // One call that a dispatch still has to make.
    struct Delivery {
        CObject *listener;
        CEventHandler handler;
        CEventParamHandler paramHandler;
        uint8_t takesParams;
    };

    // The direct calls of one dispatch under way. A dispatch to at most 15 direct listeners keeps its entries
    // inline.
    struct DeliveryList {
        CArray<Delivery, static_cast<int>(16 * sizeof(Delivery))> entries;
        int32_t position = 0;
        // The dispatching sender, copied: a handler may release the sending object. A withdrawal drops pending
        // calls only from dispatches of the sender it names.
        CString sender;
    };

    struct EventRecord {
        CCriticalSection lock;
        CTreeMap<CString, ListenerMap> senders;
        // One list per dispatch of this event under way (nested dispatches on one thread), the latest last.
        CArray<DeliveryList *> deliveries;

        static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
        static void operator delete(void *block) noexcept { poolFree(block); }
    };

    // The record of an event, or null; with create, a new empty record when there is none. Takes the map lock
    // and releases it before returning. A record stays until the server goes, so the pointer remains valid.
    EventRecord *findRecord(const CString &eventName, bool create);

    // Visits the listeners of list.sender (which must have a sender entry), posts or collects, then calls.
    CError *dispatch(EventRecord &record, DeliveryList &list, CAttrMap &params, bool post);

    int32_t m_id;
    CCriticalSection m_listenerIdLock;
    int32_t m_nextListenerId;
    CCriticalSection m_mapLock;
    CTreeMap<CString, EventRecord *, true> m_events;
};

} // namespace tarn
