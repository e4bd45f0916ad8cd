#pragma once
// The table of every named kernel, gathered from the kernel areas of the units that define them. Queuing sites
// refer to the descriptors directly; the table serves lookups by name and checks the descriptors once.
//
// A unit that adds kernels lists them in a CORVELKernelArea and its area joins the compiled list in
// CORVELKernelTable.cpp, one line per area.
#include "Audio/CORVELKernel.h"
#include "Core/CError.h"

#include <cstdint>

namespace tarn {

class CORVELKernelTable {
public:
    static constexpr int32_t kCapacity = 64;

    CORVELKernelTable() = default;

    // Adds a descriptor. Refused with an error: a name without the "ORVEL_" prefix or taken already, a buffer
    // count outside 1 to 5, an output mask with bits beyond the buffers or none at all, no routine, a full
    // table.
    CError *addKernel(const CORVELKernel &kernel);
    // Adds every kernel of an area; stops at the first refusal.
    CError *addArea(const CORVELKernelArea &area);

    const CORVELKernel *find(const char *name) const;
    int32_t count() const { return m_count; }
    const CORVELKernel *at(int32_t index) const { return m_kernels[index]; }

    // The compiled areas, ended by null.
    static const CORVELKernelArea *const *compiledAreas();
    // The table of the compiled areas, filled on first use; refusals are written to the debug log.
    static const CORVELKernelTable &global();

private:
    const CORVELKernel *m_kernels[kCapacity] = {};
    int32_t m_count = 0;
};

} // namespace tarn
