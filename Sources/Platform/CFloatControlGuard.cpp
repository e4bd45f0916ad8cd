/*
 * Converts between the runtime's floating-point control word and the two x86 units: the SSE
 * register MXCSR and the x87 control word, which are read and written with inline assembly.
 * floatControlWord reports exception masks, rounding and denormal handling from SSE, and only
 * precision from x87. setFloatControlWord writes the fields chosen by the mask to both units.
 * CPUID and XGETBV tell whether SSE2, AVX2 and AVX-512 can be used. CFloatControlGuard sets the
 * standard fields for its lifetime and puts both registers back when it is destroyed.
 */
#include "Platform/CFloatControlGuard.h"

#if !defined(__x86_64__) && !defined(__i386__)
#error "The floating-point control word is implemented for x86 processors only."
#endif

#include <cpuid.h>

namespace tarn::platform {

namespace {

// Exception-mask bits in the runtime's form, in the order of the units' mask bits (invalid, denormal,
// zero divide, overflow, underflow, inexact).
constexpr std::uint32_t maskBits[6] = {floatMaskInvalid,  floatMaskDenormal,  floatMaskZeroDivide,
                                       floatMaskOverflow, floatMaskUnderflow, floatMaskInexact};
// The units code rounding as 0 nearest, 1 down, 2 up, 3 toward zero: the runtime's bits 8-9 in the same order.

constexpr std::uint32_t sseMaskShift = 7, sseRoundShift = 13;
// In MXCSR, bit 6 is denormals-are-zero (for inputs) and bit 15 is flush-to-zero (for results).
constexpr std::uint32_t sseDaz = 1u << 6, sseFz = 1u << 15;
// The x87 control word keeps rounding in bits 10-11 and precision in bits 8-9; its exception masks
// sit in bits 0-5.
constexpr std::uint32_t x87RoundShift = 10, x87PrecisionShift = 8;

std::uint32_t readSse() {
    std::uint32_t value;
    __asm__ __volatile__("stmxcsr %0" : "=m"(value));
    return value;
}

void writeSse(std::uint32_t value) { __asm__ __volatile__("ldmxcsr %0" : : "m"(value)); }

std::uint16_t readX87() {
    std::uint16_t value;
    __asm__ __volatile__("fnstcw %0" : "=m"(value));
    return value;
}

void writeX87(std::uint16_t value) { __asm__ __volatile__("fldcw %0" : : "m"(value)); }

// Leaves pending x87 exception flags behind no longer, so restoring a word with unmasked exceptions does not
// raise one that the guarded code caused.
void clearX87Status() { __asm__ __volatile__("fnclex"); }

// Bit i of the unit's masks maps to maskBits[i]. Example: 0b000101 gives floatMaskInvalid |
// floatMaskZeroDivide. Bits above 5 are ignored, so a value shifted down still carrying rounding
// bits is harmless.
std::uint32_t masksFromUnit(std::uint32_t unitMasks) {
    std::uint32_t word = 0;
    for (int i = 0; i < 6; ++i)
        if (unitMasks & (1u << i))
            word |= maskBits[i];
    return word;
}

std::uint32_t masksToUnit(std::uint32_t word) {
    std::uint32_t unitMasks = 0;
    for (int i = 0; i < 6; ++i)
        if (word & maskBits[i])
            unitMasks |= 1u << i;
    return unitMasks;
}

// Both flags together give floatDenormalFlush, one alone gives the matching partial mode, and
// neither adds no denormal bits.
std::uint32_t sseToWord(std::uint32_t sse) {
    std::uint32_t word = masksFromUnit(sse >> sseMaskShift) | (((sse >> sseRoundShift) & 3u) << 8);
    bool fz = sse & sseFz, daz = sse & sseDaz;
    if (fz && daz)
        word |= floatDenormalFlush;
    else if (daz)
        word |= floatDenormalFlushOperands;
    else if (fz)
        word |= floatDenormalFlushResults;
    return word;
}

// Precision codes 1 and 3 both report floatPrecision64.
std::uint32_t x87ToWord(std::uint16_t x87) {
    std::uint32_t word = masksFromUnit(x87) | (((x87 >> x87RoundShift) & 3u) << 8);
    switch ((x87 >> x87PrecisionShift) & 3u) {
    case 0:
        word |= floatPrecision24;
        break;
    case 2:
        word |= floatPrecision53;
        break;
    default:
        word |= floatPrecision64;
        break;
    }
    return word;
}

// Only groups named in mask change. Within the exceptions, only the individual masks set in mask
// change. Example: with mask floatMaskOverflow and a word without it, overflow is unmasked and the
// other five keep their state.
std::uint32_t applySse(std::uint32_t sse, std::uint32_t word, std::uint32_t mask) {
    if (mask & floatExceptionMasks) {
        std::uint32_t selected = masksToUnit(mask) << sseMaskShift;
        sse = (sse & ~selected) | ((masksToUnit(word) << sseMaskShift) & selected);
    }
    if (mask & floatRoundingMask)
        sse = (sse & ~(3u << sseRoundShift)) | (((word >> 8) & 3u) << sseRoundShift);
    // Both flags are cleared first, so a denormal value other than the three modes leaves flushing
    // off.
    if (mask & floatDenormalMask) {
        sse &= ~(sseFz | sseDaz);
        switch (word & floatDenormalMask) {
        case floatDenormalFlush:
            sse |= sseFz | sseDaz;
            break;
        case floatDenormalFlushOperands:
            sse |= sseDaz;
            break;
        case floatDenormalFlushResults:
            sse |= sseFz;
            break;
        default:
            break;
        }
    }
    return sse;
}

// The x87 unit has no denormal control, so floatDenormalMask is ignored here. Any precision other
// than 24 or 53 writes code 3.
std::uint16_t applyX87(std::uint16_t x87, std::uint32_t word, std::uint32_t mask) {
    std::uint32_t cw = x87;
    if (mask & floatExceptionMasks) {
        std::uint32_t selected = masksToUnit(mask);
        cw = (cw & ~selected) | (masksToUnit(word) & selected);
    }
    if (mask & floatRoundingMask)
        cw = (cw & ~(3u << x87RoundShift)) | (((word >> 8) & 3u) << x87RoundShift);
    if (mask & floatPrecisionMask) {
        std::uint32_t pc = 3;
        if ((word & floatPrecisionMask) == floatPrecision24)
            pc = 0;
        else if ((word & floatPrecisionMask) == floatPrecision53)
            pc = 2;
        cw = (cw & ~(3u << x87PrecisionShift)) | (pc << x87PrecisionShift);
    }
    return static_cast<std::uint16_t>(cw);
}

// Only the fields in floatStandardMask are compared.
bool isStandard(std::uint32_t word) { return (word & floatStandardMask) == floatStandardWord; }

// The registers CPUID gives for a function (sub-function 0); false when the processor has no such function.
struct SCpuid {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};
// __get_cpuid_count returns 0 when the function is above the highest one the processor reports.
bool cpuid(unsigned function, SCpuid &out) {
    return __get_cpuid_count(function, 0, &out.eax, &out.ebx, &out.ecx, &out.edx) != 0;
}

} // namespace

std::uint32_t floatControlWord() { return sseToWord(readSse()) | (x87ToWord(readX87()) & floatPrecisionMask); }

// SSE takes no precision and x87 takes no denormal mode, so each unit ignores the other's field.
void setFloatControlWord(std::uint32_t word, std::uint32_t mask) {
    writeSse(applySse(readSse(), word, mask));
    writeX87(applyX87(readX87(), word, mask));
}

bool processorHasSSE2() {
    SCpuid leaf1;
    return cpuid(1, leaf1) && (leaf1.edx & bit_SSE2) != 0;
}

bool processorHasAVX2() {
    SCpuid leaf1, leaf7;
    if (!cpuid(1, leaf1) || !cpuid(7, leaf7))
        return false;
    const unsigned needed = bit_FMA | bit_OSXSAVE | bit_AVX;
    // OSXSAVE is checked before XGETBV runs, because that instruction faults when the operating
    // system has not enabled it.
    if ((leaf1.ecx & needed) != needed || (leaf7.ebx & bit_AVX2) == 0)
        return false;
    // The operating system must save the SSE and AVX register state on context switches.
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    return (xcr0Low & 6) == 6;
}

bool processorHasAVX512() {
    // Going through processorHasAVX2 first also makes sure OSXSAVE was checked before the XGETBV
    // below.
    if (!processorHasAVX2())
        return false;
    SCpuid leaf7;
    if (!cpuid(7, leaf7) || (leaf7.ebx & bit_AVX512F) == 0)
        return false;
    // Besides the AVX state, the operating system must save the mask registers and both halves of the upper
    // vector registers (XCR0 bits 5 to 7).
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    return (xcr0Low & 0xE6) == 0xE6;
}

// Full speed is judged by AVX512_VBMI2 support alone, and leaf 7 is read again after the AVX-512
// checks.
bool processorRunsAVX512AtFullSpeed() {
    SCpuid leaf7;
    return processorHasAVX512() && cpuid(7, leaf7) && (leaf7.ecx & bit_AVX512VBMI2) != 0;
}

// Both registers are saved raw. When both already match the standard fields, nothing is written
// and the destructor does nothing. Otherwise only the standard fields change.
CFloatControlGuard::CFloatControlGuard() : m_savedSse(readSse()), m_savedX87(readX87()), m_changed(false) {
    if (isStandard(sseToWord(m_savedSse)) && isStandard(x87ToWord(m_savedX87)))
        return;
    m_changed = true;
    writeSse(applySse(m_savedSse, floatStandardWord, floatStandardMask));
    writeX87(applyX87(m_savedX87, floatStandardWord, floatStandardMask));
}

CFloatControlGuard::~CFloatControlGuard() {
    if (!m_changed)
        return;
    // The saved MXCSR is loaded whole, so its sticky exception flags also go back to what they
    // were when the guard was made.
    writeSse(m_savedSse);
    clearX87Status();
    writeX87(m_savedX87);
}

} // namespace tarn::platform
