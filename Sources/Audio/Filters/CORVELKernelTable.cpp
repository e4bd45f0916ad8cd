/*
 * Collects kernel descriptors into a fixed array of pointers, checking each one as it goes in.
 * global walks the null-ended list of compiled areas once, adding each area's kernels in list
 * order and logging, then releasing, any refusal, so one bad area does not keep the later areas
 * out. find matches names by a linear string comparison over the filled part of the array.
 */
#include "Audio/Filters/CORVELKernelTable.h"

#include "Audio/Filters/CORVELBiquadKernels.h"
#include "Audio/Filters/CORVELDedozKernels.h"
#include "Audio/Filters/CORVELDenormalKernels.h"
#include "Audio/Filters/CORVELDirectFIRKernels.h"
#include "Audio/Filters/CORVELNoiseKernels.h"
#include "Audio/Filters/CORVELOnePoleKernels.h"
#include "Audio/Filters/CORVELOscillatorKernels.h"
#include "Audio/Filters/CORVELRateKernels.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"
#include "Audio/Filters/ORVELSpectralKernels.h"
#include "Core/DebugLog.h"

#include <cstring>

namespace tarn {

namespace {

const char *const kUnit = "Sources/Audio/Filters/CORVELKernelTable";

// The trailing null is the stop test in global; an area listed twice would have its first kernel
// refused as a duplicate.
const CORVELKernelArea *const kCompiledAreas[] = {
    &ORVELArithmeticKernelArea,
    &ORVELOnePoleKernelArea,
    &ORVELBiquadKernelArea,
    &ORVELOscillatorKernelArea,
    &ORVELNoiseKernelArea,
    &ORVELDenormalKernelArea,
    &ORVELRateKernelArea,
    &ORVELSpectralKernelArea,
    &ORVELDedozKernelArea,
    &ORVELDirectFIRKernelArea,
    nullptr,
};

} // namespace

CError *CORVELKernelTable::addKernel(const CORVELKernel &kernel) {
    const CString name(kernel.name);
    // A name must hold at least one character after the six-character prefix, so "ORVEL_" alone is
    // refused.
    if (kernel.name == nullptr || std::strncmp(kernel.name, "ORVEL_", 6) != 0 || kernel.name[6] == 0)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CORVELKernelTable_addKernel_BadName Kernel name '%1' does not begin with "
                        "'ORVEL_'.",
                        name);
    // Duplicates are found by name through the same linear search that serves lookups.
    if (find(kernel.name) != nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CORVELKernelTable_addKernel_Duplicate Kernel '%1' has already been added.", name);
    // The mask may name only existing buffers: with 3 buffers, 0x7 >> 3 is 0 and passes, while 0x8
    // >> 3 is 1 and is refused.
    if (kernel.bufferCount < 1 || kernel.bufferCount > static_cast<uint32_t>(kORVELMaxTaskBuffers) ||
        kernel.outputMask == 0 || (kernel.outputMask >> kernel.bufferCount) != 0 || kernel.routine == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CORVELKernelTable_addKernel_BadDescriptor Kernel '%1' has %2 buffers and output "
                        "mask %3, or no routine.",
                        name, CString::fromInt(static_cast<int32_t>(kernel.bufferCount), 0, 10),
                        CString::fromInt(static_cast<int32_t>(kernel.outputMask), 0, 16));
    if (m_count >= kCapacity)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CORVELKernelTable_addKernel_Full The kernel table holds %1 kernels already; "
                        "'%2' was not added.",
                        CString::fromInt(kCapacity, 0, 10), name);
    // Only the pointer is stored, so each descriptor must outlive the table; the areas'
    // descriptors are namespace-scope constants.
    m_kernels[m_count++] = &kernel;
    return nullptr;
}

CError *CORVELKernelTable::addArea(const CORVELKernelArea &area) {
    // Kernels added before a refusal stay in the table, and the returned error carries the area's
    // name as its location.
    for (int32_t i = 0; i < area.count; ++i) {
        if (CError *error = addKernel(*area.kernels[i]))
            return withLocation(error, kUnit, __LINE__, CString(area.name));
    }
    return nullptr;
}

const CORVELKernel *CORVELKernelTable::find(const char *name) const {
    if (name == nullptr)
        return nullptr;
    for (int32_t i = 0; i < m_count; ++i)
        if (std::strcmp(m_kernels[i]->name, name) == 0)
            return m_kernels[i];
    return nullptr;
}

const CORVELKernelArea *const *CORVELKernelTable::compiledAreas() { return kCompiledAreas; }

const CORVELKernelTable &CORVELKernelTable::global() {
    // The lambda runs once, on the first call, under the language's rule for function-local
    // statics; an error does not stop the loop, so the table holds every kernel that passed its
    // checks.
    static const CORVELKernelTable table = [] {
        CORVELKernelTable filled;
        for (const CORVELKernelArea *const *area = compiledAreas(); *area != nullptr; ++area) {
            logAndRelease(filled.addArea(**area));
        }
        return filled;
    }();
    return table;
}

} // namespace tarn
