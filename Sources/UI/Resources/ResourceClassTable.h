#pragma once
// The registry types of the graphic resources that the shared description loads at start-up.
#include "Core/CClassRegistry.h"

namespace tarn {

extern const CRegistryRecord resourceClassTable[];

} // namespace tarn
