#include "Core/CBridge.h"

#include "Core/CBridgeBase.h"
#include "Core/CBridgeRegistry.h"

#include <thread>

namespace tarn {

CBridge::CBridge() : m_lock(CCriticalSection::kDefaultSpinCount), m_source(nullptr), m_key(0) {}

CBridge::~CBridge() {
    CCriticalSectionLock hold(m_lock);
    leaveSource();
}

void CBridge::leaveSource() {
    while (m_source != nullptr) {
        {
            CBridgeRegistry::Lookup lookup(m_source);
            switch (lookup.state()) {
            case CBridgeRegistry::SourceState::alive:
                m_source->removeBridge(this, m_key);
                return;
            case CBridgeRegistry::SourceState::absent:
                return;
            case CBridgeRegistry::SourceState::dying:
                break;
            }
        }
        // The dying source takes this bridge's lock to let go of it (its source then becomes null), or leaves
        // the registry when the bridge was never in its sets.
        m_lock.leave();
        std::this_thread::yield();
        m_lock.enter();
    }
}

void CBridge::connect(CBridgeBase *source, const void *subject) {
    CCriticalSectionLock hold(m_lock);
    leaveSource();
    m_source = source;
    if (source == nullptr)
        return;
    CBridgeRegistry::Lookup lookup(source);
    if (!lookup.isAlive())
        return;
    m_key = source->getKey(subject);
    source->addBridge(this, m_key);
}

CBridgeBase *CBridge::getSource() {
    CCriticalSectionLock hold(m_lock);
    return m_source;
}

int64_t CBridge::getKey() {
    CCriticalSectionLock hold(m_lock);
    return m_key;
}

} // namespace tarn
