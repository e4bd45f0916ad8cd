/*
 * Turns each store notification into a "shared-banks-update" event run through the owner's event
 * bridge; without an owner, the notification is dropped.
 */
#include "UI/CPresetManagerListBridge.h"

#include "UI/CPresetManager.h"

namespace tarn {

CPresetManagerListBridge::~CPresetManagerListBridge() { disconnect(); }

void CPresetManagerListBridge::onNotify(const CBridgeNotification *) {
    CPresetManager *owner = getOwner();
    if (owner == nullptr)
        return;
    CAttrMap params;
    owner->runEventBridged(emptyString, "shared-banks-update", params);
}

} // namespace tarn
