/*
 * Moves parameter maps from any thread onto the thread that built the bridge. post copies the map
 * into a tree keyed by a rising counter, under the lock, and then sends kBridgeEventMessage with
 * that id to the hidden window. drain is run for that message: it takes the entry out under the
 * lock and hands it to the owner. The lock covers only the queue and the counter, so the owner's
 * handler runs unlocked.
 */
#include "UI/CUIEventBridge.h"

#include "Core/Application.h"
#include "Core/CError.h"
#include "Core/CObjectEventBridgeHandler.h"
#include "Core/CSystem.h"
#include "Platform/Window.h"
#include "UI/CWindowClass.h"
#include "UI/WindowProcedures.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CUIEventBridge";

} // namespace

CUIEventBridge::CUIEventBridge(CObjectEventBridgeHandler *owner)
    : m_owner(owner), m_window(nullptr), m_lock(CCriticalSection::kDefaultSpinCount), m_postCounter(0) {
    // An empty bridge class name leaves m_window null.
    const CString &className = windowClass.getBridgeClassName();
    if (className.isEmpty())
        return;
    m_window = platform::createHiddenWindow(className.text16(), moduleHandle, nullptr);
    if (m_window != nullptr)
        platform::setWindowUserData(m_window, this);
}

CUIEventBridge::~CUIEventBridge() {
    if (m_window != nullptr) {
        // The user data is cleared before the window is destroyed, so the window no longer refers
        // to this object.
        platform::setWindowUserData(m_window, nullptr);
        platform::destroyWindow(m_window);
    }
}

CError *CUIEventBridge::post(const CAttrMap &params) {
    int32_t id;
    {
        CCriticalSectionLock hold(m_lock);
        id = m_postCounter;
        CQueuedEvent &entry = m_queue.findOrInsert(id)->value;
        entry.params = params;
        entry.count = entry.params.count();
        ++m_postCounter;
    }
    // The message is sent only after the lock is released and the entry is in the queue, so the
    // draining side can take the lock and find the id.
    if (CError *error = CSystem::sendEvent(m_window, kBridgeEventMessage, id))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CUIEventBridge::drain(int32_t id) {
    CAttrMap params;
    {
        CCriticalSectionLock hold(m_lock);
        auto *entry = m_queue.find(id);
        if (entry == nullptr)
            return nullptr;
        params = entry->value.params;
        // The entry is removed before the handler runs, so a repeated message with the same id
        // finds nothing and returns null.
        m_queue.removeNode(entry);
    }
    if (CError *error = m_owner->handleEvent(params))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

int32_t CUIEventBridge::queuedCount() {
    CCriticalSectionLock hold(m_lock);
    return m_queue.count();
}

} // namespace tarn
