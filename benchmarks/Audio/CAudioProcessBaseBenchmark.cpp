// One host block through small graphs of the process base: the fast step form (one source per port channel),
// and the full form with two sources summed and one of them delayed for latency alignment. The processes
// queue a gain per channel, as terminals do; the figure is the graph's overhead around those kernels.

#include "Audio/CAudioProcessBase.h"
#include "Audio/CORVELContext.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"

#include <benchmark/benchmark.h>

#include <cstdint>

using namespace tarn;

namespace {

// Halves every channel of its main input and reports each output channel with `m_latency` samples
// more latency than its input, so that two instances with different values feed a sink with
// sources whose latencies differ.
class Gain : public CAudioProcessBase {
public:
    explicit Gain(int32_t latency) : m_latency(latency) {}
    // Output channel records are rebuilt only when the input layout has changed. Each output keeps
    // the input channel's key and group and gets latency `inputLatency() + m_latency`;
    // `restartOutputs` follows once the records are set.
    void updateParams() override {
        if (!isLayoutChanged())
            return;
        // `channels` holds `kMaxChannels` records, so the input port's `channelCount` must not
        // exceed that.
        CAudioChannelRecord channels[CAudioProcessInput::kMaxChannels];
        const CAudioProcessInput *port = mainInput();
        for (int32_t c = 0; c < port->channelCount; ++c)
            channels[c] = {port->channels[c].key, port->channels[c].group, inputLatency() + m_latency, -1};
        setOutputChannels(channels, port->channelCount);
        restartOutputs();
    }
    // Runs steps until `prepareStep` has nothing ready or `consumeInputs` reports true. Within a
    // step, each channel gets a fresh buffer with the queued 0.5 gain, handed on under that
    // channel's key.
    void process() override {
        for (;;) {
            if (!prepareStep())
                return;
            const CAudioProcessInput *port = mainInput();
            for (int32_t c = 0; c < port->channelCount; ++c) {
                // The buffer takes 8 bytes per sample (one double), so a step of 128 takes 1024
                // bytes.
                const int32_t out = context()->acquireBuffer(step() * 8);
                context()->queueKernel(ORVEL_mulc, step(), 0.5, out, port->channelTable[c]->handle);
                handOutput(port->channels[c].key, out, step());
            }
            advanceClock();
            if (consumeInputs())
                return;
        }
    }

private:
    int32_t m_latency;
};

// Consumes its inputs step by step without producing output, so the graph ends here.
class Sink : public CAudioProcessBase {
public:
    void process() override {
        for (;;) {
            if (!prepareStep())
                return;
            advanceClock();
            if (consumeInputs())
                return;
        }
    }
};

// Only the kernel context is set; every other setup field keeps its default.
void setUp(CAudioProcessBase &process, CORVELContext &context) {
    CAudioProcessSetup setup;
    setup.owner.context = &context;
    process.setUp(setup);
}

void runGraph(benchmark::State &state, bool summed) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    CORVELContext *context = new CORVELContext();
    Gain *first = new Gain(0);
    // In the summed graph the second gain adds 64 samples of latency, so the sink's two sources
    // differ by 64.
    Gain *second = new Gain(summed ? 64 : 0);
    Sink *sink = new Sink();
    setUp(*first, *context);
    setUp(*second, *context);
    setUp(*sink, *context);
    CAudioLinkQueue *input = first->addInputPort(0, 0, 0.0);
    // `first` feeds both `second` and the sink. In the fast graph `second` still runs but its
    // output has no link.
    first->addLink(second, 0, 0);
    first->addLink(sink, 0, 0);
    if (summed)
        second->addLink(sink, 0, 0);
    CAudioLinkBuffer *set = input->startBlockSet(44100.0);
    set->addChannel(0, 0, 0);
    set->addChannel(1, 0, 0);
    // One block of n doubles, filled with 0.25, is appended to both input channels in every
    // iteration.
    const int32_t block = context->acquireBuffer(n * 8);
    context->queueKernel(ORVEL_fillc, n, 0.25, block);
    for (auto _ : state) {
        input->append(0, block, n);
        input->append(1, block, n);
        // The processes run in link order, so each one finds its input already queued by the one
        // before.
        first->process();
        second->process();
        sink->process();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    context->releaseBuffer(block);
    // The processes are deleted in reverse order of creation; the context they were set up with
    // goes last.
    delete sink;
    delete second;
    delete first;
    delete context;
}

void BM_GraphFastPath(benchmark::State &state) { runGraph(state, false); }
void BM_GraphSummedAndDelayed(benchmark::State &state) { runGraph(state, true); }

void blockLengths(benchmark::internal::Benchmark *b) {
    b->ArgName("n");
    for (int n : {32, 128, 512})
        b->Arg(n);
}

} // namespace

BENCHMARK(BM_GraphFastPath)->Apply(blockLengths);
BENCHMARK(BM_GraphSummedAndDelayed)->Apply(blockLengths);
