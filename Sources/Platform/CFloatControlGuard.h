#pragma once
// The floating-point control word, in the C runtime's control-word form: exception masks, rounding,
// precision and denormal handling as bits of one 32-bit word. Writing it sets both the SSE unit (MXCSR) and
// the x87 unit, so code compiled for either behaves alike.
#include <cstdint>

namespace tarn::platform {

inline constexpr std::uint32_t floatMaskInexact = 0x00001;
inline constexpr std::uint32_t floatMaskUnderflow = 0x00002;
inline constexpr std::uint32_t floatMaskOverflow = 0x00004;
inline constexpr std::uint32_t floatMaskZeroDivide = 0x00008;
inline constexpr std::uint32_t floatMaskInvalid = 0x00010;
inline constexpr std::uint32_t floatMaskDenormal = 0x80000;
inline constexpr std::uint32_t floatExceptionMasks = 0x8001F;

inline constexpr std::uint32_t floatRoundNearest = 0x000;
inline constexpr std::uint32_t floatRoundDown = 0x100;
inline constexpr std::uint32_t floatRoundUp = 0x200;
inline constexpr std::uint32_t floatRoundChop = 0x300;
inline constexpr std::uint32_t floatRoundingMask = 0x300;

inline constexpr std::uint32_t floatPrecision64 = 0x00000;
inline constexpr std::uint32_t floatPrecision53 = 0x10000;
inline constexpr std::uint32_t floatPrecision24 = 0x20000;
inline constexpr std::uint32_t floatPrecisionMask = 0x30000;

inline constexpr std::uint32_t floatDenormalFlush = 0x1000000;         // flush-to-zero and denormals-are-zero
inline constexpr std::uint32_t floatDenormalFlushOperands = 0x2000000; // denormals-are-zero only
inline constexpr std::uint32_t floatDenormalFlushResults = 0x3000000;  // flush-to-zero only
inline constexpr std::uint32_t floatDenormalMask = 0x3000000;

// What every entry point of the library runs under: all exceptions masked, rounding to nearest.
inline constexpr std::uint32_t floatStandardWord = 0x8001F;
inline constexpr std::uint32_t floatStandardMask = 0x8031F;

// The SSE unit's word; the precision bits come from the x87 unit, which alone has them.
std::uint32_t floatControlWord();
// Replaces the bits under mask in both units, keeping the others and the units' status flags.
void setFloatControlWord(std::uint32_t word, std::uint32_t mask);

// True when the processor runs SSE2 instructions (CPUID function 1, EDX bit 26).
bool processorHasSSE2();
// True when the processor runs AVX2 and FMA instructions and the operating system saves the AVX registers
// on context switches (CPUID functions 1 and 7, XCR0).
bool processorHasAVX2();
// True when besides that the processor runs the AVX-512 foundation instructions and the operating system saves
// their registers (CPUID function 7, XCR0).
bool processorHasAVX512();
// True when besides that the processor is of the generations whose clock hardly drops under 512-bit arithmetic,
// told by VBMI2 (CPUID function 7, ECX bit 6), which they all have and the first generations with AVX-512 lack.
// Those first generations lower the whole core's clock for a while after wide multiplies, which slows the rest
// of a host's processing on that core more than the wide vectors gain.
bool processorRunsAVX512AtFullSpeed();

// For its lifetime the calling thread runs under the standard word. When either unit differed under the
// standard mask, both are set and the caller's exact words come back at destruction; otherwise nothing is
// touched.
class CFloatControlGuard {
public:
    CFloatControlGuard();
    ~CFloatControlGuard();
    CFloatControlGuard(const CFloatControlGuard &) = delete;
    CFloatControlGuard &operator=(const CFloatControlGuard &) = delete;

    bool changed() const { return m_changed; }

private:
    std::uint32_t m_savedSse;
    std::uint16_t m_savedX87;
    bool m_changed;
};

} // namespace tarn::platform
