#pragma once
// One filter section made by a filter generator: its coefficients, the kernels that run it and the module's
// copy of the coefficients in a context buffer.
#include "Core/CArray.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CORVELContext;
struct CORVELFilterKernelSet;

// A section's coefficients are normalised to a0 = 1, which is not stored: the section computes
// y[n] = b0 x[n] + b1 x[n-1] + ... - a1 y[n-1] - a2 y[n-2] - ...
//
// An FIR set is exactly a set without a kernel set and with an empty denominator: its numerator holds the
// taps in time order. Every other set is an IIR section run by the kernels its kernel set names.
struct CAudioFilterCoeffSet {
    // The kernels of an IIR section, an entry of the caller's filter workspace (not owned). Null for an FIR
    // set and for any set made without a context.
    CORVELFilterKernelSet *kernelSet = nullptr;
    // b0, b1, b2 ... (the taps of an FIR set).
    CArray<double, 32> numerator;
    // a1, a2 ...
    CArray<double, 32> denominator;
    // The module's copy of the coefficients: the context that holds the buffer, its handle (-1: none) and the
    // number of values copied. Generators leave it empty.
    CORVELContext *bufferContext = nullptr;
    int32_t bufferHandle = -1;
    int32_t bufferCount = 0;

    CAudioFilterCoeffSet() = default;
    // Releases the coefficient buffer on its context; the kernel set is not touched.
    ~CAudioFilterCoeffSet();
    CAudioFilterCoeffSet(const CAudioFilterCoeffSet &) = delete;
    CAudioFilterCoeffSet &operator=(const CAudioFilterCoeffSet &) = delete;

    bool isFIR() const { return kernelSet == nullptr && denominator.isEmpty(); }

    // Sets live in the pooled allocator; a failed allocation yields null.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;
};

} // namespace tarn
