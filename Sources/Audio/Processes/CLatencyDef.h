#pragma once
// The face of a process definition that carries a table of target latencies per sample rate, kept in the
// order the description lists them (not sorted).
#include "Core/CArray.h"

#include <cstdint>

namespace tarn {

class CLatencyDef {
public:
    struct Entry {
        int32_t rate;    // Hz, at least 1
        int32_t samples; // target latency at that rate, at least 0
    };

    virtual ~CLatencyDef() = default;

    // The first entry whose rate is at or above the rate, or null.
    const Entry *findEntry(int32_t rate) const {
        for (const Entry &entry : latencies)
            if (entry.rate >= rate)
                return &entry;
        return nullptr;
    }

    CArray<Entry, 4 * sizeof(Entry)> latencies;
};

} // namespace tarn
