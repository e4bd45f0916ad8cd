#pragma once
// One parameter of an event's map, read by name: false or 0 when it is missing, and 0 for a real that is no
// finite number, so a damaged or absent parameter never reaches a handler's arithmetic.
#include "Core/CObjectClass.h"

#include <cstdint>

namespace tarn {

bool readParamBool(const CAttrMap &params, const char *name);
double readParamReal(const CAttrMap &params, const char *name);
int32_t readParamInt(const CAttrMap &params, const char *name);

} // namespace tarn
