#pragma once
// The registry records of the parameter types that the descriptions declare around the parameter
// definitions: converters, and the types that derive, remap, allocate and expose parameters.
#include "Core/CObjectClass.h"

namespace tarn {

extern const CRegistryRecord paramTypeClassTable[];

} // namespace tarn
