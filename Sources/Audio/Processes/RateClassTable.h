#pragma once
// The registry records of the processes that change the sample rate and even out the latency: the
// interpolator, the decimator, the resampler built of them and the latency uniformer.
#include "Core/CObjectClass.h"

namespace tarn {

extern const CRegistryRecord rateClassTable[];

} // namespace tarn
