/*
 * Checks the floating-point control-word functions and CFloatControlGuard: writing the word field
 * by field and reading it back, changing only the bits a mask selects, and a guard that switches
 * to floatStandardWord for its scope and then restores the caller's word. Each test that alters
 * the word holds a KeepWord, so the word the test started with comes back however the test ends.
 * Most tests also write the saved word back before their expectations run. Divisions by zero go
 * through volatile operands, so they happen at run time under whatever word is current.
 */
#include "Platform/CFloatControlGuard.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tarn::platform;

namespace {

// Puts the test thread's word back however a test ends.
struct KeepWord {
    // Captured when the object is built, before the test touches the word; tests also reuse it as
    // the value to restore early.
    std::uint32_t saved = floatControlWord();
    // A mask of all ones writes every bit back, not just the fields a test changed.
    ~KeepWord() { setFloatControlWord(saved, 0xFFFFFFFF); }
};

double divide(double a, double b) {
    // Volatile operands make the division happen at run time under the current control word,
    // instead of being folded at compile time.
    volatile double x = a, y = b;
    return x / y;
}

// Same as divide but in long double, so the guard is checked for that type's arithmetic too.
long double divideX87(long double a, long double b) {
    volatile long double x = a, y = b;
    return x / y;
}

TEST(PlatformFloatControl, TheProcessorRunsSSE2) { EXPECT_TRUE(processorHasSSE2()); }

// Each wider instruction set is reported only with everything narrower it builds on.
TEST(PlatformFloatControl, WiderVectorsComeOnlyWithTheNarrowerOnes) {
    if (processorRunsAVX512AtFullSpeed()) {
        EXPECT_TRUE(processorHasAVX512());
    }
    if (processorHasAVX512()) {
        EXPECT_TRUE(processorHasAVX2());
    }
}

TEST(PlatformFloatControl, WordFieldsRoundTrip) {
    KeepWord keep;
    // Covers every field the tests write; bits outside it are neither set nor compared.
    const std::uint32_t all = floatExceptionMasks | floatRoundingMask | floatPrecisionMask | floatDenormalMask;
    const std::uint32_t words[] = {
        floatStandardWord,
        floatStandardWord | floatRoundChop,
        floatExceptionMasks & ~floatMaskZeroDivide,
        floatExceptionMasks | floatRoundUp | floatPrecision53,
        floatExceptionMasks | floatRoundDown | floatPrecision24 | floatDenormalFlush,
        floatExceptionMasks | floatDenormalFlushOperands,
        floatExceptionMasks | floatDenormalFlushResults,
    };
    for (std::uint32_t word : words) {
        setFloatControlWord(word, all);
        std::uint32_t read = floatControlWord() & all;
        // Restored before the expectation, so a failure is reported under the saved word rather
        // than under the word just tested.
        setFloatControlWord(keep.saved, all);
        EXPECT_EQ(read, word) << std::hex << word;
    }
}

TEST(PlatformFloatControl, SettingChangesOnlyTheMaskedBits) {
    KeepWord keep;
    setFloatControlWord(floatExceptionMasks | floatRoundUp | floatPrecision53, 0xFFFFFFFF);
    // Only the rounding field is written; the precision and exception masks set just before must
    // survive, as the three checks below show.
    setFloatControlWord(floatRoundChop, floatRoundingMask);
    std::uint32_t read = floatControlWord();
    setFloatControlWord(keep.saved, 0xFFFFFFFF);
    EXPECT_EQ(read & floatRoundingMask, floatRoundChop);
    EXPECT_EQ(read & floatPrecisionMask, floatPrecision53);
    EXPECT_EQ(read & floatExceptionMasks, floatExceptionMasks);
}

TEST(PlatformFloatControl, GuardRunsUnderTheStandardWordAndRestoresTheCallers) {
    KeepWord keep;
    // Zero-divide unmasked, rounding up and 53-bit precision: a word the guard must replace and
    // later restore exactly.
    const std::uint32_t caller = (floatExceptionMasks & ~floatMaskZeroDivide) | floatRoundUp | floatPrecision53;
    setFloatControlWord(caller, 0xFFFFFFFF);
    std::uint32_t inside = 0;
    double quotient = 0;
    long double quotientX87 = 0;
    bool changed = false;
    {
        CFloatControlGuard guard;
        changed = guard.changed();
        inside = floatControlWord();
        // Would trap with the caller's word: division by zero is unmasked there.
        quotient = divide(1.0, 0.0);
        quotientX87 = divideX87(1.0L, 0.0L);
    }
    std::uint32_t after = floatControlWord();
    setFloatControlWord(keep.saved, 0xFFFFFFFF);

    EXPECT_TRUE(changed);
    EXPECT_EQ(inside & floatStandardMask, floatStandardWord);
    EXPECT_EQ(inside & floatPrecisionMask, floatPrecision53); // outside the standard mask: untouched
    EXPECT_TRUE(std::isinf(quotient));
    EXPECT_TRUE(std::isinf(quotientX87));
    EXPECT_EQ(after, caller);
}

TEST(PlatformFloatControl, GuardLeavesAStandardWordAlone) {
    KeepWord keep;
    // Already standard, with denormal flushing that lies outside the standard mask, so the guard
    // has nothing to change and the flush bits must stay.
    setFloatControlWord(floatStandardWord | floatDenormalFlush, 0xFFFFFFFF);
    {
        CFloatControlGuard outer;
        EXPECT_FALSE(outer.changed());
        EXPECT_EQ(floatControlWord() & floatDenormalMask, floatDenormalFlush);
    }
    // A non-standard rounding mode, so the outer guard must change it and the inner guard then
    // finds the standard word already in place.
    setFloatControlWord(floatRoundDown, floatRoundingMask);
    {
        CFloatControlGuard outer;
        EXPECT_TRUE(outer.changed());
        CFloatControlGuard inner;
        EXPECT_FALSE(inner.changed());
    }
    // Leaving the nested scopes brings back the rounding mode set before the outer guard.
    EXPECT_EQ(floatControlWord() & floatRoundingMask, floatRoundDown);
}

} // namespace
