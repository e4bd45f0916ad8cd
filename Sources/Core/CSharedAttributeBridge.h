#pragma once

#include "Core/CApplicationDataBridge.h"

namespace tarn {

class CSharedAttribute;

// The shared attribute's subscription to its settings item: every successful write of the item posts the
// event "update" to the owner, which runs later on the thread of the owner's event bridge.
class CSharedAttributeBridge : public CApplicationDataBridge<CSharedAttribute> {
public:
    // Leaves the store before anything of the bridge goes, so no notification reaches a half-destroyed one.
    ~CSharedAttributeBridge() override;

    // Ignores the record.
    void onNotify(const CBridgeNotification *record) override;
};

} // namespace tarn
