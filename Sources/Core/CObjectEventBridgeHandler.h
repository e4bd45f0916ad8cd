#pragma once
// An object of a tree that delivers the events of its own event bridge: the bridge hands each queued event
// to it on the bridge's thread, and it runs the event on the object the event names.
#include "Core/CObject.h"

namespace tarn {

class CObjectEventBridgeHandler : public CObject {
public:
    // Event handling: runs one delivered event (the parameter map of a bridged event, with "listener",
    // "listener-id" and "listener-proc").
    virtual CError *handleEvent(CAttrMap &params) = 0;
};

} // namespace tarn
