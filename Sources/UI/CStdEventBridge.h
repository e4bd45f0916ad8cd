#pragma once
// Registry type "ui:ui-event-bridge": the tree object that owns the user-interface event bridge. Every
// object below it reaches the thread that created it through it (CObject::findBridgeOwner); the events the
// bridge delivers run on the object they name, when that object still exists as the one that was meant.
#include "Core/CObjectEventBridgeHandler.h"

namespace tarn {

class CUIEventBridge;

// The registry type of the user interface's event bridge.
extern const CRegistryRecord eventBridgeClassTable[];

class CStdEventBridge : public CObjectEventBridgeHandler {
public:
    // Deletes the bridge first: its window goes, and with it every event still queued.
    ~CStdEventBridge() override;

    // The creator: the object with its bridge, created on the calling thread, which becomes the bridge
    // thread.
    static CObject *create(CObjectClass *record);
    // Nothing of its own beyond CObject's table.
    static void buildAttrTable(CObjectClass *record);

    // Finds the object that "listener" names from this object; when it exists and its listener id equals
    // "listener-id", runs the event "listener-proc" on it with the whole map. A listener that is gone or was
    // replaced under its name is passed over silently.
    CError *handleEvent(CAttrMap &params) override;

    CUIEventBridge *getBridge() const { return m_bridge; }

private:
    CStdEventBridge() = default;

    CUIEventBridge *m_bridge = nullptr;
};

} // namespace tarn
