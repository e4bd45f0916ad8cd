#pragma once

#include "Core/CCheckedObject.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace tarn {

class CBridgeBase;
struct CBridgeNotification;

// The subscriber side of a bridge: joins one source at a time under the key the source derives from a
// subject, and hears that source's notifications of the key in onNotify. Either side may be destroyed first.
//
// A subscriber must stay callable until it has left its source: an owner disconnects its bridges before it
// tears itself down, since a notification on another thread may be delivering to the bridge until then.
class CBridge : public CCheckedObject {
public:
    CBridge();
    // Leaves the source if it is still alive.
    ~CBridge() override;

    CBridge(const CBridge &) = delete;
    CBridge &operator=(const CBridge &) = delete;

    // Leaves the current source if it is still alive, then joins the new one under source->getKey(subject). A
    // null source only leaves. A source that is no longer alive is recorded but not joined.
    void connect(CBridgeBase *source, const void *subject);
    void disconnect() { connect(nullptr, nullptr); }

    // The reaction to a notification of the source under the bridge's key; runs on the notifying thread.
    virtual void onNotify(const CBridgeNotification *record) = 0;

    // The source last joined (null when none, or when it was destroyed) and the key.
    CBridgeBase *getSource();
    int64_t getKey();

protected:
    // Guards the source and the key; subclasses may hold it around reads of both.
    CCriticalSection &bridgeLock() { return m_lock; }

private:
    friend class CBridgeBase;

    // With the bridge's lock held: takes the bridge out of its source's set when the source is alive; waits
    // (the bridge's lock let go meanwhile) while the source is dying and may still touch this bridge.
    void leaveSource();

    CCriticalSection m_lock;
    CBridgeBase *m_source;
    int64_t m_key;
};

} // namespace tarn
