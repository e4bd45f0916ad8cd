/*
 * Implements the gliding biquad sections and exposes them as ORVEL kernels. init and update manage
 * the state record and its fade. process and processPair forward to per-form loops taken, on each
 * call, from either a plain-arithmetic path or a fused multiply-add path. Thin task routines
 * unpack buffers and arguments for each kernel, and the kernel records, paired with their silence
 * handlers, are gathered under the area name biquad.
 */
#include "Audio/Filters/CORVELBiquadKernels.h"

#include "Audio/Filters/CFFTKit.h"
#include "Audio/Filters/CORVELBiquadKernelsFMA.h"
#include "Audio/Filters/CORVELBiquadKernelsRun.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"
#include "Audio/Filters/ORVELKernelHelpers.h"

namespace tarn {
namespace {

// Stores a1 and a2 negated, so the recursion becomes w = x + c3 w1 + c4 w2 using additions only;
// the five values fill dst[0..4] of whichever set is being written.
void loadCoefficients(double *dst, const double *coefficients) {
    dst[0] = coefficients[CORVELBiquadKernels::kB0];
    dst[1] = coefficients[CORVELBiquadKernels::kB1];
    dst[2] = coefficients[CORVELBiquadKernels::kB2];
    dst[3] = -coefficients[CORVELBiquadKernels::kA1];
    dst[4] = -coefficients[CORVELBiquadKernels::kA2];
}

// The code path follows the FFT kit's choice: every path but the baseline one runs on processors with fused
// multiply-adds.
const SORVELBiquadPath &currentPath() {
    // Re-read on every process call instead of cached, so the biquads always follow the kit's
    // current choice.
    return CFFTKit::codePath() == CFFTKit::ECodePath::sse2 ? TORVELBiquadRun<SORVELBiquadPlainStep>::kPath
                                                           : CORVELBiquadKernelsFMA::path();
}

} // namespace

void CORVELBiquadKernels::init(double *state, const double *coefficients, double rate) {
    // Clearing all 25 elements also zeroes the fade counter and the pending flag, so after init no
    // fade runs and nothing is pending.
    for (int j = 0; j < kStateElements; ++j)
        state[j] = 0.0;
    loadCoefficients(state + kActive, coefficients);
    // At 48000 Hz the 25 ms fade is 1200 samples.
    writeRecordInt32(state, kFlags, roundedSampleCount(kFadeSeconds, rate), kFadeLengthOffset);
}

void CORVELBiquadKernels::update(double *state, const double *coefficients) {
    // A running fade is never restarted: the new set goes to pending, replacing any earlier
    // pending set, and the flag byte marks it for its own fade once the current one ends.
    if (readRecordInt32(state, kFadeCounter) != 0) {
        loadCoefficients(state + kPending, coefficients);
        writeRecordByte(state, kFlags, 1);
        return;
    }
    const int n = readRecordInt32(state, kFlags, kFadeLengthOffset);
    loadCoefficients(state + kTarget, coefficients);
    // With a fade length below 1 the target set is written but no fade starts, so the active set
    // stays in use.
    if (n < 1)
        return;
    startWeight(state[kWeight], state[kWeightPrev], state[kWeightStep], n);
    writeRecordInt32(state, kFadeCounter, n);
    // The old filter continues from the running filter's delay values, so both filters share the
    // same history when the cross-fade begins.
    state[kZ1] = state[kW1];
    state[kZ2] = state[kW2];
}

void CORVELBiquadKernels::process(EForm form, double *out, double *state, const double *in, int count) {
    const int f = static_cast<int>(form);
    // An out-of-range form or a count below 1 returns without touching out or state; otherwise the
    // form value indexes the path's table of loops.
    if (count >= 1 && f >= 0 && f < kFormCount)
        currentPath().process[f](out, state, in, count);
}

void CORVELBiquadKernels::processPair(EForm form, double *outL, double *outR, double *stateL, double *stateR,
                                      const double *inL, const double *inR, int count) {
    const int f = static_cast<int>(form);
    if (count >= 1 && f >= 0 && f < kFormCount)
        currentPath().processPair[f](outL, outR, stateL, stateR, inL, inR, count);
}

namespace {

void fltbiqiRoutine(const CORVELTask &task) {
    // Buffer 0 is the state record, buffer 1 the coefficient record, and the real argument is the
    // sample rate.
    CORVELBiquadKernels::init(task.samples(0), task.samples(1), task.realArg);
}

// Without coefficients the record still gets a defined state: a silent section that a later update glides in
// from.
void fltbiqiSilence(const CORVELTask &task) {
    // data[0] is the state buffer; without it there is nothing to initialise.
    if (task.data[0] == nullptr)
        return;
    // Five zeros, so init still clears the record and sets the fade length from the rate.
    const double none[CORVELBiquadKernels::kCoefficientCount] = {};
    CORVELBiquadKernels::init(task.samples(0), none, task.realArg);
}

void fltbiquRoutine(const CORVELTask &task) { CORVELBiquadKernels::update(task.samples(0), task.samples(1)); }

template <CORVELBiquadKernels::EForm F>
void processRoutine(const CORVELTask &task) {
    CORVELBiquadKernels::process(F, task.samples(0), task.samples(1), task.samples(2), task.intArg);
}

template <CORVELBiquadKernels::EForm F>
void pairRoutine(const CORVELTask &task) {
    double *out = task.samples(0);
    // The single output buffer holds the left samples at [0, n) and the right at [n, 2n), where n
    // is the integer argument.
    CORVELBiquadKernels::processPair(F, out, out + task.intArg, task.samples(1), task.samples(2), task.samples(3),
                                     task.samples(4), task.intArg);
}

} // namespace

// The second field matches the number of buffers each routine reads: two for init and update,
// three for processing and five for pairs. fltbiqu has no silence handler.
constinit const CORVELKernel ORVEL_fltbiqi = {fltbiqiRoutine, 2, 0x1, "ORVEL_fltbiqi", fltbiqiSilence};
constinit const CORVELKernel ORVEL_fltbiqu = {fltbiquRoutine, 2, 0x1, "ORVEL_fltbiqu", nullptr};
constinit const CORVELKernel ORVEL_fltbiqcommon = {processRoutine<CORVELBiquadKernels::EForm::common>, 3, 0x3,
                                                   "ORVEL_fltbiqcommon", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_fltbiqlp = {processRoutine<CORVELBiquadKernels::EForm::lowPass>, 3, 0x3,
                                               "ORVEL_fltbiqlp", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_fltbiqhp = {processRoutine<CORVELBiquadKernels::EForm::highPass>, 3, 0x3,
                                               "ORVEL_fltbiqhp", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_fltbiqbp = {processRoutine<CORVELBiquadKernels::EForm::bandPass>, 3, 0x3,
                                               "ORVEL_fltbiqbp", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_fltbiqnotch = {processRoutine<CORVELBiquadKernels::EForm::notch>, 3, 0x3,
                                                  "ORVEL_fltbiqnotch", orvelSilenceFirstBuffer};

constinit const CORVELKernel ORVEL_fltbiqcommonpair = {pairRoutine<CORVELBiquadKernels::EForm::common>, 5, 0x7,
                                                       "ORVEL_fltbiqcommonpair", orvelSilencePairOutput};
constinit const CORVELKernel ORVEL_fltbiqlppair = {pairRoutine<CORVELBiquadKernels::EForm::lowPass>, 5, 0x7,
                                                   "ORVEL_fltbiqlppair", orvelSilencePairOutput};
constinit const CORVELKernel ORVEL_fltbiqhppair = {pairRoutine<CORVELBiquadKernels::EForm::highPass>, 5, 0x7,
                                                   "ORVEL_fltbiqhppair", orvelSilencePairOutput};
constinit const CORVELKernel ORVEL_fltbiqbppair = {pairRoutine<CORVELBiquadKernels::EForm::bandPass>, 5, 0x7,
                                                   "ORVEL_fltbiqbppair", orvelSilencePairOutput};
constinit const CORVELKernel ORVEL_fltbiqnotchpair = {pairRoutine<CORVELBiquadKernels::EForm::notch>, 5, 0x7,
                                                      "ORVEL_fltbiqnotchpair", orvelSilencePairOutput};

namespace {
const CORVELKernel *const kBiquadKernels[] = {&ORVEL_fltbiqi,      &ORVEL_fltbiqu,          &ORVEL_fltbiqcommon,
                                              &ORVEL_fltbiqlp,     &ORVEL_fltbiqhp,         &ORVEL_fltbiqbp,
                                              &ORVEL_fltbiqnotch,  &ORVEL_fltbiqcommonpair, &ORVEL_fltbiqlppair,
                                              &ORVEL_fltbiqhppair, &ORVEL_fltbiqbppair,     &ORVEL_fltbiqnotchpair};
} // namespace

// The count is derived from the array size, so any entry added to the list is counted without
// further edits.
constinit const CORVELKernelArea ORVELBiquadKernelArea = {
    "biquad", kBiquadKernels, static_cast<int32_t>(sizeof kBiquadKernels / sizeof kBiquadKernels[0])};

} // namespace tarn
