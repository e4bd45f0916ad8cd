#pragma once

#include "Core/CCheckedObject.h"
#include "Core/CTreeMap.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace tarn {

class CBridge;

// The head of every notification record a source delivers. Notifying code may extend it; a source reads only
// the key and hands the record's address on unchanged.
struct CBridgeNotification {
    // What the source wants its subscribers to see (the settings stores: the writer).
    const void *payload;
    // Selects the subscribers: those joined under this key.
    int64_t key;
};

// The source side of a bridge: subscribers (CBridge) join it under a key derived from a subject they name,
// and notify delivers a record to every subscriber of the record's key. Sources are entered in the bridge
// registry from construction until their destructor begins, so bridges never call into a dead source.
//
// Locks: a bridge path takes the bridge's lock, then the source's stripe lock, then the source's lock. The
// derived part of a source is torn down before it leaves the registry: a source must not be destroyed while
// another thread joins it or notifies through it.
class CBridgeBase : public CCheckedObject {
public:
    using SubscriberSet = CTreeMap<CBridge *>;
    using SubscriptionMap = CTreeMap<int64_t, SubscriberSet>;

    CBridgeBase();
    // Leaves the registry, then lets go of every subscriber (their source becomes null).
    ~CBridgeBase() override;

    CBridgeBase(const CBridgeBase &) = delete;
    CBridgeBase &operator=(const CBridgeBase &) = delete;

    // The key under which a subscriber naming this subject joins; by default the subject's address.
    virtual int64_t getKey(const void *subject);

    // Calls onNotify(record) on every subscriber of the record's key (key 0 for a null record), in ascending
    // subscriber address, on the calling thread and under the source's lock. A subscriber's onNotify must not
    // join, leave or destroy bridges of this source.
    void notify(const CBridgeNotification *record);

    // Takes one subscriber out of the key's set; a key whose set becomes empty goes.
    void removeBridge(CBridge *bridge, int64_t key);

    // Number of subscribers under a key, and number of keys with subscribers.
    int32_t subscriberCount(int64_t key);
    int32_t keyCount();

private:
    friend class CBridge;

    // Puts a subscriber into the key's set, creating the set when missing.
    void addBridge(CBridge *bridge, int64_t key);

    CCriticalSection m_lock;
    SubscriptionMap m_subscriptions;
};

} // namespace tarn
