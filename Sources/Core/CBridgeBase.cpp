#include "Core/CBridgeBase.h"

#include "Core/CBridge.h"
#include "Core/CBridgeRegistry.h"

namespace tarn {

CBridgeBase::CBridgeBase() : m_lock(CCriticalSection::kDefaultSpinCount) { CBridgeRegistry::enter(this); }

CBridgeBase::~CBridgeBase() {
    // From here on no bridge calls into this source; a bridge that wants to leave it waits until the loop
    // below has let go of it, so no subscriber goes away while it is still in a set.
    CBridgeRegistry::markDying(this);
    {
        CCriticalSectionLock hold(m_lock);
        for (SubscriptionMap::Node &entry : m_subscriptions) {
            for (SubscriberSet::Node &subscriber : entry.value) {
                CBridge *bridge = subscriber.key;
                CCriticalSectionLock holdBridge(bridge->m_lock);
                // A bridge that has moved on to another source while waiting keeps that one.
                if (bridge->m_source == this)
                    bridge->m_source = nullptr;
            }
        }
        m_subscriptions.clear();
    }
    CBridgeRegistry::remove(this);
}

int64_t CBridgeBase::getKey(const void *subject) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(subject)); }

void CBridgeBase::notify(const CBridgeNotification *record) {
    int64_t key = record != nullptr ? record->key : 0;
    CCriticalSectionLock hold(m_lock);
    SubscriptionMap::Node *entry = m_subscriptions.find(key);
    if (entry == nullptr)
        return;
    for (SubscriberSet::Node &subscriber : entry->value)
        subscriber.key->onNotify(record);
}

void CBridgeBase::removeBridge(CBridge *bridge, int64_t key) {
    CCriticalSectionLock hold(m_lock);
    SubscriptionMap::Node *entry = m_subscriptions.find(key);
    if (entry == nullptr)
        return;
    entry->value.remove(bridge);
    if (entry->value.isEmpty())
        m_subscriptions.removeNode(entry);
}

void CBridgeBase::addBridge(CBridge *bridge, int64_t key) {
    CCriticalSectionLock hold(m_lock);
    m_subscriptions.findOrInsert(key)->value.findOrInsert(bridge);
}

int32_t CBridgeBase::subscriberCount(int64_t key) {
    CCriticalSectionLock hold(m_lock);
    SubscriptionMap::Node *entry = m_subscriptions.find(key);
    return entry != nullptr ? entry->value.count() : 0;
}

int32_t CBridgeBase::keyCount() {
    CCriticalSectionLock hold(m_lock);
    return m_subscriptions.count();
}

} // namespace tarn
