#pragma once
// The preset list's subscription to the stored user-bank item. A write of the item may come from any thread;
// the bridge only posts "shared-banks-update" to its owner through the owner's event bridge, so the reload
// runs on the user-interface thread.
#include "Core/CApplicationDataBridge.h"

namespace tarn {

class CDynListPresets;

class CDynListPresetsListBridge : public CApplicationDataBridge<CDynListPresets> {
public:
    // Leaves the store before anything of the bridge goes, so no notification reaches a half-destroyed one.
    ~CDynListPresetsListBridge() override;

    // Ignores the record.
    void onNotify(const CBridgeNotification *record) override;
};

} // namespace tarn
