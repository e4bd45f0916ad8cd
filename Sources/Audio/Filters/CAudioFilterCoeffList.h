#pragma once
// The output of the filter generators: the sections of one filter in cascade order and the delay the FIR
// sections add. The calling module owns the list.
#include "Audio/Filters/CAudioFilterCoeffSet.h"
#include "Core/CArray.h"

#include <cstdint>

namespace tarn {

struct CAudioFilterCoeffList {
    // Samples: the sum of the delays of the FIR sets appended; IIR sets add nothing.
    int32_t latency = 0;
    // Owned sets; the first filters the input, each further one the previous one's output.
    CArray<CAudioFilterCoeffSet *, 32, true> sets;

    // Deletes every set and sets the latency to 0, for a rebuild.
    void clear() {
        sets.clear();
        latency = 0;
    }

    // A new empty set at the end of the cascade, or null when it cannot be allocated.
    CAudioFilterCoeffSet *appendSet() {
        CAudioFilterCoeffSet *set = new CAudioFilterCoeffSet();
        if (set != nullptr)
            sets.append(set);
        return set;
    }
};

} // namespace tarn
