#pragma once

#include "Core/CCheckedObject.h"

#include <cstdint>

namespace tarn {

// The host binding's receiver of changed host parameters: a host-exposed parameter reports the normalised
// value of its host parameter here, after the parameter lock has been left.
class CAudioExtParamHostBridge : public CCheckedObject {
public:
    // Host parameter change.
    virtual void onExtParamChanged(int32_t hostIndex, double value) = 0;
};

} // namespace tarn
