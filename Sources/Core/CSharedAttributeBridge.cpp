/*
 * Turns each store notification into an "update" event posted to the owner by full name; a missing
 * owner drops it.
 */
#include "Core/CSharedAttributeBridge.h"

#include "Core/CSharedAttribute.h"

namespace tarn {

CSharedAttributeBridge::~CSharedAttributeBridge() { disconnect(); }

void CSharedAttributeBridge::onNotify(const CBridgeNotification *) {
    CSharedAttribute *owner = getOwner();
    if (owner == nullptr)
        return;
    CAttrMap params;
    owner->runEventBridged(owner->getFullName(), "update", params);
}

} // namespace tarn
