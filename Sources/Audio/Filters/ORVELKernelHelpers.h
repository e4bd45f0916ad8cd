#pragma once

#include "Core/CString.h"

#include <cstdint>
#include <cstring>

namespace tarn {

// Kernel records are arrays of doubles; their few integer and flag fields sit in the first bytes of an element
// (or at a byte offset inside it). These accessors go through memcpy, so the double storage is never read
// through an integer pointer.

inline std::int32_t readRecordInt32(const double *record, int element, int byteOffset = 0) {
    std::int32_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char *>(record + element) + byteOffset, sizeof value);
    return value;
}

inline void writeRecordInt32(double *record, int element, std::int32_t value, int byteOffset = 0) {
    std::memcpy(reinterpret_cast<unsigned char *>(record + element) + byteOffset, &value, sizeof value);
}

inline std::uint8_t readRecordByte(const double *record, int element, int byteOffset = 0) {
    return reinterpret_cast<const unsigned char *>(record + element)[byteOffset];
}

inline void writeRecordByte(double *record, int element, std::uint8_t value, int byteOffset = 0) {
    reinterpret_cast<unsigned char *>(record + element)[byteOffset] = value;
}

// Two doubles, one per lane, for the kernels that run the two channels of a stereo pair side by side. Each
// lane goes through exactly the operations of the one-channel loop (IEEE per lane, no contraction in the
// baseline instruction set), so a pair gives the same samples as two single calls.
using ORVELLanePair = double __attribute__((vector_size(16)));

// A duration in samples at `rate`, rounded with halves away from zero. Lengths that do not fit a positive i32
// (a negative or absurd rate, NaN) come out as 0, which the gliding filters treat as "no fade".
inline std::int32_t roundedSampleCount(double seconds, double rate) {
    const double n = roundHalfAway(seconds * rate);
    return n >= 1.0 && n <= 2147483647.0 ? static_cast<std::int32_t>(n) : 0;
}

} // namespace tarn
