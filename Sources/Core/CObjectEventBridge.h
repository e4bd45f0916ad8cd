#pragma once

#include "Core/CCheckedObject.h"
#include "Core/CObjectClass.h"

namespace tarn {

class CError;

// Hands an event over to the thread that owns the bridge. Only objects that own a bridge (the user-interface
// event-bridge object) hold one; every object below them reaches it through CObject::findBridgeOwner.
class CObjectEventBridge : public CCheckedObject {
public:
    ~CObjectEventBridge() override;

    // Callable from any thread: copies the parameter map and queues the copy for delivery on the bridge's
    // thread. The caller may change or destroy its map after the call. Null on success.
    virtual CError *post(const CAttrMap &params) = 0;
};

} // namespace tarn
