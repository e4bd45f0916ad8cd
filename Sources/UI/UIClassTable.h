#pragma once
// The registry types of the editor's views.
#include "Core/CClassRegistry.h"

namespace tarn {

extern const CRegistryRecord uiClassTable[];

} // namespace tarn
