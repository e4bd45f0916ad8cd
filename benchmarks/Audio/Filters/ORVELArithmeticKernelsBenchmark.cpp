// The arithmetic kernels queued through a kernel context, per block length, against the plain loop that they
// must equal; the difference shows what the grouped loops and the queue cost or save. Also one block of an
// FFT-partitioned convolution as the FIR filters run it, and short impulses in the time domain against the
// transform stages, which sets the convolver's direct-form limit, and a long impulse split over its stages.

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELConvolver.h"
#include "Audio/Filters/CORVELImpulseSource.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace tarn;

namespace {

struct Buffers {
    CORVELContext *context = new CORVELContext();
    int32_t out, a, b, c, d, record;

    explicit Buffers(int32_t n) {
        out = context->acquireBuffer(8 * n);
        a = context->acquireBuffer(8 * n);
        b = context->acquireBuffer(8 * n);
        c = context->acquireBuffer(8 * n);
        d = context->acquireBuffer(8 * n);
        record = context->acquireBuffer(8 * 3);
        for (int32_t h : {out, a, b, c, d})
            for (int32_t i = 0; i < n; ++i)
                context->bufferSamples(h)[i] = std::sin(0.01 * i + h);
        context->queueKernel(ORVEL_xfadei, 1 << 20, 0.0, record);
    }
    ~Buffers() { delete context; }
};

void queued(benchmark::State &state, const CORVELKernel &kernel) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    Buffers buffers(n);
    for (auto _ : state) {
        if (&kernel == &ORVEL_xfade)
            buffers.context->queueKernel(kernel, n, 0.5, buffers.out, buffers.record, buffers.a, buffers.b);
        else
            buffers.context->queueKernel(kernel, n, 0.5, buffers.out, buffers.a, buffers.b, buffers.c, buffers.d);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The plain loop of add2, for comparison.
void BM_PlainAdd2(benchmark::State &state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    std::vector<double> out(n), a(n, 0.25), b(n, 0.5);
    for (auto _ : state) {
        double *o = out.data();
        const double *x = a.data(), *y = b.data();
        benchmark::DoNotOptimize(o);
        for (int32_t i = 0; i < n; ++i)
            o[i] = x[i] + y[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Copy(benchmark::State &s) { queued(s, ORVEL_copy); }
void BM_Add2(benchmark::State &s) { queued(s, ORVEL_add2); }
void BM_Add2i(benchmark::State &s) { queued(s, ORVEL_add2i); }
void BM_Add4(benchmark::State &s) { queued(s, ORVEL_add4); }
void BM_Add2mul(benchmark::State &s) { queued(s, ORVEL_add2mul); }
void BM_Mix(benchmark::State &s) { queued(s, ORVEL_mix); }
void BM_Mulc(benchmark::State &s) { queued(s, ORVEL_mulc); }
void BM_Mul2addi(benchmark::State &s) { queued(s, ORVEL_mul2addi); }
void BM_Fill0(benchmark::State &s) { queued(s, ORVEL_fill0); }
void BM_Fillc(benchmark::State &s) { queued(s, ORVEL_fillc); }
void BM_Xfade(benchmark::State &s) { queued(s, ORVEL_xfade); }

void blockLengths(benchmark::internal::Benchmark *b) {
    b->ArgName("n");
    for (int n : {16, 64, 256, 512, 4096})
        b->Arg(n);
}

// A convolver of the impulse h at a block length (null when it cannot be made); directTapLimit as for create.
CORVELConvolver *makeConvolver(CORVELContext *context, const std::vector<double> &h, int32_t block,
                               int32_t directTapLimit = CORVELConvolver::kDirectTapLimit) {
    CORVELConvolver *convolver = nullptr;
    CORVELImpulseSource source;
    source.upload(context, h.data(), static_cast<int32_t>(h.size()));
    CORVELConvolver::create(&convolver, context, block, true, source, directTapLimit);
    return convolver;
}

// A block of n samples of 0.1, every other one 0 when zeroStuffed.
int32_t inputBlock(CORVELContext *context, int32_t n, bool zeroStuffed = false) {
    const int32_t in = context->acquireBuffer(8 * n);
    context->queueKernel(ORVEL_fillc, n, 0.1, in);
    for (int32_t i = 1; zeroStuffed && i < n; i += 2)
        context->bufferSamples(in)[i] = 0.0;
    return in;
}

// Times blocks of n samples through the convolver (run: one block from `in` to an output block), then frees
// the convolver and the context.
template <class Run>
void timeBlocks(benchmark::State &state, CORVELContext *context, CORVELConvolver *convolver, int32_t in, int32_t n,
                Run run) {
    const int32_t out = context->acquireBuffer(8 * n);
    for (auto _ : state) {
        run(in, out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    delete convolver;
    delete context;
}

// One block of n samples through a convolver of a 2048-tap impulse with block length 128.
void BM_ConvolverBlock(benchmark::State &state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    CORVELContext *context = new CORVELContext();
    std::vector<double> taps(2048);
    for (size_t i = 0; i < taps.size(); ++i)
        taps[i] = std::exp(-0.002 * double(i)) * std::cos(0.3 * double(i));
    CORVELConvolver *convolver = makeConvolver(context, taps, 128);
    timeBlocks(state, context, convolver, inputBlock(context, n), n,
               [&](int32_t in, int32_t out) { convolver->queueBlock(in, out, n); });
}

// One block of 1024 samples at block length 128 through a convolver of a short impulse of range(0) taps, in
// transform stages (range(1) = 0), in the time domain (1), or in the time domain with zero-stuffed input (2).
void BM_ConvolverShortImpulse(benchmark::State &state) {
    const int32_t taps = static_cast<int32_t>(state.range(0));
    const bool direct = state.range(1) != 0;
    const int32_t n = 1024;
    CORVELContext *context = new CORVELContext();
    std::vector<double> h(taps);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = std::cos(0.3 * double(i)) / double(taps);
    CORVELConvolver *convolver = makeConvolver(context, h, 128, direct ? 1 << 20 : 0);
    convolver->setSilentPriming(true);
    timeBlocks(state, context, convolver, inputBlock(context, n, state.range(1) == 2), n,
               [&](int32_t in, int32_t out) { convolver->queueBlock(in, out, n); });
}

// One block of 1024 samples at block length range(1) through a convolver of 17,651 taps (the length of the
// 50 ms Hilbert filter at the 8x rate): range(0) = -1 runs every stage, k >= 0 stage k alone, to show how the
// time splits over the plan. The label gives the stage's partition length and count, or the whole plan.
void BM_ConvolverLongImpulse(benchmark::State &state) {
    const int32_t only = static_cast<int32_t>(state.range(0));
    const int32_t block = static_cast<int32_t>(state.range(1));
    const int32_t taps = 17651, n = 1024;
    CORVELContext *context = new CORVELContext();
    std::vector<double> h(taps);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = std::exp(-0.0005 * double(i)) * std::sin(0.7 * double(i));
    CORVELConvolver *convolver = makeConvolver(context, h, block);
    if (only >= convolver->stageCount()) {
        state.SkipWithError("no such stage");
        delete convolver;
        delete context;
        return;
    }
    std::string label;
    for (int32_t s = 0; s < convolver->stageCount(); ++s) {
        if (only >= 0 && only != s)
            continue;
        if (!label.empty())
            label.push_back(' ');
        label.append(std::to_string(convolver->stage(s)->partitionLength()));
        label.push_back('x');
        label.append(std::to_string(convolver->stage(s)->partitionCount()));
    }
    state.SetLabel(label);
    timeBlocks(state, context, convolver, inputBlock(context, n), n, [&](int32_t in, int32_t out) {
        if (only < 0) {
            convolver->queueBlock(in, out, n);
        } else {
            convolver->queueInput(convolver->stage(only), in);
            convolver->queueConvolution(convolver->stage(only), in, out, n);
        }
    });
}

void shortImpulses(benchmark::internal::Benchmark *b) {
    b->ArgNames({"taps", "form"});
    for (int taps : {8, 16, 30, 48, 54, 64, 96, 128, 192, 256})
        for (int form : {0, 1, 2})
            b->Args({taps, form});
}

} // namespace

BENCHMARK(BM_PlainAdd2)->Apply(blockLengths);
BENCHMARK(BM_Copy)->Apply(blockLengths);
BENCHMARK(BM_Add2)->Apply(blockLengths);
BENCHMARK(BM_Add2i)->Apply(blockLengths);
BENCHMARK(BM_Add4)->Apply(blockLengths);
BENCHMARK(BM_Add2mul)->Apply(blockLengths);
BENCHMARK(BM_Mix)->Apply(blockLengths);
BENCHMARK(BM_Mulc)->Apply(blockLengths);
BENCHMARK(BM_Mul2addi)->Apply(blockLengths);
BENCHMARK(BM_Fill0)->Apply(blockLengths);
BENCHMARK(BM_Fillc)->Apply(blockLengths);
BENCHMARK(BM_Xfade)->Apply(blockLengths);
BENCHMARK(BM_ConvolverBlock)->Apply(blockLengths);
BENCHMARK(BM_ConvolverShortImpulse)->Apply(shortImpulses);
BENCHMARK(BM_ConvolverLongImpulse)->ArgNames({"stage", "block"})->ArgsProduct({{-1, 0, 1, 2, 3}, {128, 1024}});
