#pragma once
// The registry records of the audio modules that the descriptions place in the process graph.
#include "Core/CObjectClass.h"

namespace tarn {

extern const CRegistryRecord moduleClassTable[];

} // namespace tarn
