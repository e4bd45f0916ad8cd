/*
 * Forwards each write of the stored default preset to its owner as "default-preset-update" through
 * the owner's event bridge, and does nothing without an owner.
 */
#include "UI/CPluginControlDefPresetBridge.h"

#include "UI/CPluginControl.h"

namespace tarn {

CPluginControlDefPresetBridge::~CPluginControlDefPresetBridge() { disconnect(); }

void CPluginControlDefPresetBridge::onNotify(const CBridgeNotification *) {
    CPluginControl *owner = getOwner();
    if (owner == nullptr)
        return;
    CAttrMap params;
    owner->runEventBridged(owner->getFullName(), "default-preset-update", params);
}

} // namespace tarn
