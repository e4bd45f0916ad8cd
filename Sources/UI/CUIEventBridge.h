#pragma once
// The event bridge into the user-interface thread: any thread posts an event's parameter map; the bridge
// keeps a copy in a locked queue under an increasing id and announces it with message 0x1400 to its hidden
// window; the thread that created the bridge drains the copy from its message loop and hands it to the
// owning object. Events posted from one thread arrive in the order of their posts; an event posted on the
// user-interface thread itself runs on a later turn of its loop, never inside post.
#include "Core/CAttrValue.h"
#include "Core/CObjectClass.h"
#include "Core/CObjectEventBridge.h"
#include "Core/CTreeMap.h"
#include "Platform/CCriticalSection.h"
#include "Platform/WindowMessage.h"

#include <cstdint>

namespace tarn {

class CObjectEventBridgeHandler;

class CUIEventBridge : public CObjectEventBridge {
public:
    // Creates the hidden window of the bridge class on the calling thread. Without it the bridge exists but
    // every post fails.
    explicit CUIEventBridge(CObjectEventBridgeHandler *owner);
    // Destroys the window (messages still on their way are never dispatched) and drops the queued events.
    ~CUIEventBridge() override;

    // Any thread. The caller keeps its map; the bridge stores a copy, every text copied.
    CError *post(const CAttrMap &params) override;
    // On the bridge's thread, for message 0x1400: hands the copy queued under the id to the owner, outside
    // the lock. An id that is not queued does nothing.
    CError *drain(int32_t id);

    platform::WindowHandle getWindow() const { return m_window; }
    // Events posted and not yet drained.
    int32_t queuedCount();

private:
    struct CQueuedEvent {
        CAttrMap params;
        int32_t count = 0;
    };

    CObjectEventBridgeHandler *m_owner;
    platform::WindowHandle m_window;
    CCriticalSection m_lock;
    int32_t m_postCounter;
    CTreeMap<int32_t, CQueuedEvent> m_queue;
};

} // namespace tarn
