/*
 * Every store notification is forwarded as a bridged "shared-banks-update" to the owner, by its
 * full name; without an owner nothing happens.
 */
#include "UI/CDynListPresetsListBridge.h"

#include "UI/CDynListPresets.h"

namespace tarn {

CDynListPresetsListBridge::~CDynListPresetsListBridge() { disconnect(); }

void CDynListPresetsListBridge::onNotify(const CBridgeNotification *) {
    CDynListPresets *owner = getOwner();
    if (owner == nullptr)
        return;
    CAttrMap params;
    owner->runEventBridged(owner->getFullName(), "shared-banks-update", params);
}

} // namespace tarn
