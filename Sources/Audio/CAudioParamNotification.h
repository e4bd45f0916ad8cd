#pragma once

#include "Core/CBridgeBase.h"

namespace tarn {

class CAudioParam;
class CAudioParamLock;
struct CAudioParamChange;

// What the central setter hands to the subscribers of a parameter: the change's originator (the payload),
// the parameter (whose address is the subscription key), the change as written, and the setter's lock, on
// which a subscriber defers its host notifications.
struct CAudioParamNotification : CBridgeNotification {
    CAudioParam *param = nullptr;
    const CAudioParamChange *change = nullptr;
    CAudioParamLock *lock = nullptr;
};

} // namespace tarn
