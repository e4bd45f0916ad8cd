#pragma once
// The preset manager's subscription to the stored user-bank item. A write of the item may come from any
// thread; the bridge only posts "shared-banks-update" to its owner through the owner's event bridge, so the
// reread runs on the user-interface thread.
#include "Core/CApplicationDataBridge.h"

namespace tarn {

class CPresetManager;

class CPresetManagerListBridge : public CApplicationDataBridge<CPresetManager> {
public:
    // Leaves the store before anything of the bridge goes, so no notification reaches a half-destroyed one.
    ~CPresetManagerListBridge() override;

    // Ignores the record.
    void onNotify(const CBridgeNotification *record) override;
};

} // namespace tarn
