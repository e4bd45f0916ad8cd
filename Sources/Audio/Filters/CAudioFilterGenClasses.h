#pragma once
// The registry records of the filter-design area: the generators and the generator arrays.
#include "Core/CObjectClass.h"

namespace tarn {

extern const CRegistryRecord filterGenClassTable[];

} // namespace tarn
