#pragma once
// The plug-in control's subscription to the stored default preset. A write of the item may come from any
// plug-in instance on any thread; the bridge only posts "default-preset-update" to its owner through the
// owner's event bridge, so the reread and the push to the engine run on the user-interface thread.
#include "Core/CApplicationDataBridge.h"

namespace tarn {

class CPluginControl;

class CPluginControlDefPresetBridge : public CApplicationDataBridge<CPluginControl> {
public:
    // Leaves the store before anything of the bridge goes, so no notification reaches a half-destroyed one.
    ~CPluginControlDefPresetBridge() override;

    // Ignores the record.
    void onNotify(const CBridgeNotification *record) override;
};

} // namespace tarn
