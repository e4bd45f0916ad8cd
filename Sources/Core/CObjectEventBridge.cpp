/*
 * Gives the abstract event bridge its out-of-line destructor.
 */
#include "Core/CObjectEventBridge.h"

namespace tarn {

CObjectEventBridge::~CObjectEventBridge() = default;

} // namespace tarn
