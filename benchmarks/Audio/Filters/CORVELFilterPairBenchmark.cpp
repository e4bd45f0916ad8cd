// The IIR sections of a stereo pair queued through a kernel context: two single-channel calls against one
// stereo-pair call, per block length and section kind (a shelf runs the common biquad form, the DC filter the
// one-pole high-pass). The pair gives the same samples; the difference is what it saves.

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELBiquadKernels.h"
#include "Audio/Filters/CORVELOnePoleKernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

using namespace tarn;

namespace {

// `Section` groups the kernels that initialise a state, filter one channel and filter a stereo
// pair, together with the state size and five coefficients for the init kernel.
struct Section {
    const CORVELKernel *init;
    const CORVELKernel *single;
    const CORVELKernel *pair;
    int32_t stateBytes;
    double coefficients[5];
};

// A low shelf at 143 Hz (+3 dB) at 352.8 kHz, and a one-pole high-pass at 7 Hz there.
const Section kShelf = {&ORVEL_fltbiqi,
                        &ORVEL_fltbiqcommon,
                        &ORVEL_fltbiqcommonpair,
                        CORVELBiquadKernels::kStateBytes,
                        {1.0005, -1.9989, 0.99843, -1.99891, 0.99893}};
// The one-pole section fills only three coefficients. The last two slots are zero so that it fits
// the five-slot `Section` layout.
const Section kDC = {&ORVEL_fltlphp1i,
                     &ORVEL_flthp1,
                     &ORVEL_flthp1pair,
                     CORVELOnePoleKernels::kStateBytes,
                     {0.99994, -0.99994, -0.99988, 0.0, 0.0}};

struct Channels {
    // The context is owned by `Channels` and deleted in its destructor, along with every buffer
    // acquired from it.
    CORVELContext *context = new CORVELContext();
    int32_t stateL, stateR, inL, inR, outL, outR, outPair;

    Channels(const Section &section, int32_t n) {
        // The coefficients sit in a 40-byte buffer (5 doubles of 8 bytes). It is released right
        // after both init kernels are queued with it.
        const int32_t coefficients = context->acquireBuffer(5 * 8);
        for (int j = 0; j < 5; ++j)
            context->bufferSamples(coefficients)[j] = section.coefficients[j];
        stateL = context->acquireBuffer(section.stateBytes);
        stateR = context->acquireBuffer(section.stateBytes);
        // Each channel gets its own state, initialised at 352800 Hz with a count of 0.
        context->queueKernel(*section.init, 0, 352800.0, stateL, coefficients);
        context->queueKernel(*section.init, 0, 352800.0, stateR, coefficients);
        context->releaseBuffer(coefficients);
        inL = context->acquireBuffer(8 * n);
        inR = context->acquireBuffer(8 * n);
        outL = context->acquireBuffer(8 * n);
        outR = context->acquireBuffer(8 * n);
        // The pair's output takes 16 bytes per sample, two doubles for the two channels. For n =
        // 64 that is 1024 bytes, against 512 for each single output.
        outPair = context->acquireBuffer(16 * n);
        // The two inputs carry different waves, so the left and right states evolve differently.
        for (int32_t i = 0; i < n; ++i) {
            context->bufferSamples(inL)[i] = std::sin(0.01 * i);
            context->bufferSamples(inR)[i] = 0.5 * std::cos(0.003 * i);
        }
    }
    ~Channels() { delete context; }
};

void singles(benchmark::State &state, const Section &section) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    Channels c(section, n);
    for (auto _ : state) {
        // The states are never reset between iterations, so the filters keep running across every
        // timed block.
        c.context->queueKernel(*section.single, n, 0.0, c.outL, c.stateL, c.inL);
        c.context->queueKernel(*section.single, n, 0.0, c.outR, c.stateR, c.inR);
        benchmark::ClobberMemory();
    }
    // Both channels are counted, so the singles and the pair report the same items per block.
    state.SetItemsProcessed(state.iterations() * 2 * n);
}

void pair(benchmark::State &state, const Section &section) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    Channels c(section, n);
    for (auto _ : state) {
        c.context->queueKernel(*section.pair, n, 0.0, c.outPair, c.stateL, c.stateR, c.inL, c.inR);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
}

void BM_ShelfTwoSingles(benchmark::State &state) { singles(state, kShelf); }
void BM_ShelfPair(benchmark::State &state) { pair(state, kShelf); }
void BM_DCTwoSingles(benchmark::State &state) { singles(state, kDC); }
void BM_DCPair(benchmark::State &state) { pair(state, kDC); }

void blockLengths(benchmark::internal::Benchmark *b) {
    // The lengths run from 1 sample, where per-call cost dominates, to 4096 samples.
    for (int64_t n : {1, 64, 512, 4096})
        b->Arg(n);
}

} // namespace

BENCHMARK(BM_ShelfTwoSingles)->Apply(blockLengths);
BENCHMARK(BM_ShelfPair)->Apply(blockLengths);
BENCHMARK(BM_DCTwoSingles)->Apply(blockLengths);
BENCHMARK(BM_DCPair)->Apply(blockLengths);
