/*
 * Implements the registry object that creates and owns a CUIEventBridge, and registers it as this
 * object's event bridge for the thread that called create. Each event the bridge delivers comes
 * into handleEvent as an attribute map. It is run on the named listener only when the listener's
 * id still matches.
 */
#include "UI/CStdEventBridge.h"

#include "Core/CError.h"
#include "Platform/ThreadId.h"
#include "UI/CUIEventBridge.h"

namespace tarn {

namespace {

// Delivery errors carry the location of the object code that runs events.
const char *const kObjectUnit = "Sources/Core/CObject";

// A key that is absent reads as the empty string.
const CString &textOf(const CAttrMap &params, const char *key) {
    auto *node = params.find(key);
    return node != nullptr ? node->value.getText() : emptyString;
}

} // namespace

// The registration is cleared before the bridge is deleted, so this object never keeps a pointer
// to a deleted bridge.
CStdEventBridge::~CStdEventBridge() {
    setEventBridge(nullptr, 0);
    delete m_bridge;
}

CObject *CStdEventBridge::create(CObjectClass *record) {
    auto *object = new CStdEventBridge();
    if (object == nullptr)
        return nullptr;
    object->setClassRecord(record);
    object->m_bridge = new CUIEventBridge(object);
    // If the bridge cannot be made, the object is deleted too: the object is never returned
    // without its bridge.
    if (object->m_bridge == nullptr) {
        delete object;
        return nullptr;
    }
    object->setEventBridge(object->m_bridge, platform::currentThreadId());
    return object;
}

void CStdEventBridge::buildAttrTable(CObjectClass *record) { CObject::buildAttrTable(record); }

// The entry with the empty name and null functions ends the table.
const CRegistryRecord eventBridgeClassTable[] = {
    {"ui:ui-event-bridge", CStdEventBridge::create, CStdEventBridge::buildAttrTable},
    {"", nullptr, nullptr},
};

CError *CStdEventBridge::handleEvent(CAttrMap &params) {
    CObject *listener = findObject(textOf(params, "listener"));
    if (listener == nullptr)
        return nullptr;
    auto *id = params.find("listener-id");
    // A missing "listener-id" counts as 0. A mismatch means the name now belongs to another
    // object, and the event is dropped without an error.
    if ((id != nullptr ? id->value.getInt() : 0) != listener->getListenerId())
        return nullptr;
    CString procedure(textOf(params, "listener-proc"));
    if (CError *error = listener->runEvent(procedure, params))
        return withLocation(error, kObjectUnit, __LINE__, getFullName());
    return nullptr;
}

} // namespace tarn
