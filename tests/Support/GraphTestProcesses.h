#pragma once
// Small processes for the tests of the graph runtime: a gain that writes its own output blocks, a pass that
// hands its input on by reference, a sink that keeps what reaches it, a container that runs children, and a
// feeder that appends blocks to an incoming-link queue as the wrapper's input stage does.
#include "Audio/CAudioProcessBase.h"
#include "Audio/CORVELContext.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"
#include "Support/ContextPtr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tarn::test {

struct ProcessDeleter {
    void operator()(CAudioProcessBase *process) const { delete process; }
};
template <class P>
using ProcessPtr = std::unique_ptr<P, ProcessDeleter>;

// A process with its main input, on the context.
template <class P, class... Args>
ProcessPtr<P> makeProcess(CORVELContext &context, Args &&...args) {
    ProcessPtr<P> process(new P(std::forward<Args>(args)...));
    CAudioProcessSetup setup;
    setup.owner.context = &context;
    process->setUp(setup);
    return process;
}

// Output channels that mirror the main input's port channels, with extra latency added.
inline void mirrorMainInput(CAudioProcessBase &process, int32_t extraLatency) {
    CAudioChannelRecord channels[CAudioProcessInput::kMaxChannels];
    const CAudioProcessInput *port = process.mainInput();
    const int32_t count = port != nullptr ? port->channelCount : 0;
    for (int32_t c = 0; c < count; ++c)
        channels[c] = CAudioChannelRecord{port->channels[c].key, port->channels[c].group,
                                          process.inputLatency() + extraLatency, -1};
    process.setOutputChannels(channels, count);
    process.restartOutputs();
}

// out = in * gain per channel of the main input, each step into a new buffer; counts the samples it produced.
class GainProcess : public CAudioProcessBase {
public:
    explicit GainProcess(double gain = 1.0, int32_t latency = 0) : m_gain(gain), m_latency(latency) {}

    void updateParams() override {
        if (isLayoutChanged())
            mirrorMainInput(*this, m_latency);
    }

    void process() override {
        for (;;) {
            if (!prepareStep())
                return;
            const CAudioProcessInput *port = mainInput();
            for (int32_t c = 0; c < port->channelCount; ++c) {
                const int32_t out = context()->acquireBuffer(step() * 8);
                context()->queueKernel(ORVEL_mulc, step(), m_gain, out, port->channelTable[c]->handle);
                handOutput(port->channels[c].key, out, step());
            }
            produced += step();
            advanceClock();
            if (consumeInputs())
                return;
        }
    }

    int64_t produced = 0;

private:
    double m_gain;
    int32_t m_latency;
};

// Hands each step's input blocks on by reference, without a kernel, at the input's rate, adding the given
// latency to what it announces.
class PassProcess : public CAudioProcessBase {
public:
    explicit PassProcess(int32_t latency = 0) : m_latency(latency) {}

    void updateParams() override {
        if (!isLayoutChanged())
            return;
        setOutputRate(sampleRate());
        mirrorMainInput(*this, m_latency);
    }

    void process() override {
        for (;;) {
            if (!prepareStep())
                return;
            const CAudioProcessInput *port = mainInput();
            for (int32_t c = 0; c < port->channelCount; ++c) {
                const int32_t handle = port->channelTable[c]->handle;
                context()->addBufferReference(handle);
                handOutput(port->channels[c].key, handle, step());
            }
            advanceClock();
            if (consumeInputs())
                return;
        }
    }

private:
    int32_t m_latency;
};

// Keeps the samples of every channel of every port, the step lengths, and what each layout update saw.
class SinkProcess : public CAudioProcessBase {
public:
    struct Channel {
        uint32_t port;
        int32_t index;
        int32_t group;
        int32_t latency;
        std::vector<double> samples;
    };

    void updateParams() override {
        ++updates;
        if (isLayoutChanged())
            ++layoutChanges;
        if (onUpdate)
            onUpdate(*this);
    }

    void process() override {
        for (;;) {
            if (!prepareStep())
                return;
            samplesSeen += step();
            if (record)
                steps.push_back(step());
            for (int32_t p = 0; record && p < inputCount(); ++p) {
                const CAudioProcessInput *port = input(p);
                for (int32_t c = 0; c < port->channelCount; ++c) {
                    Channel &channel = channelOf(port->number, port->channels[c].key);
                    channel.group = port->channels[c].group;
                    channel.latency = port->channels[c].latency;
                    const double *data = context()->bufferSamples(port->channelTable[c]->handle);
                    for (int32_t i = 0; i < step(); ++i)
                        channel.samples.push_back(data != nullptr ? data[i] : -999.0);
                }
            }
            advanceClock();
            if (consumeInputs())
                return;
        }
    }

    Channel &channelOf(uint32_t port, int32_t index) {
        for (Channel &channel : channels)
            if (channel.port == port && channel.index == index)
                return channel;
        channels.push_back(Channel{port, index, 0, 0, {}});
        return channels.back();
    }
    const std::vector<double> &samples(uint32_t port = 0, int32_t index = 0) { return channelOf(port, index).samples; }
    void setWeightedInput(bool weighted) { m_weightedInput = weighted; }
    void setTimeShift(bool shift) { m_useTimeShift = shift; }

    // Off: the sink only drains its inputs (and allocates nothing).
    bool record = true;
    int64_t samplesSeen = 0;
    std::vector<int32_t> steps;
    std::vector<Channel> channels;
    int32_t updates = 0;
    int32_t layoutChanges = 0;
    std::function<void(SinkProcess &)> onUpdate;
};

// Runs its children in order after each step; the children are set up by the test.
class ContainerProcess : public CAudioProcessBase {
public:
    ContainerProcess() { m_producesOutput = false; }
    void process() override {
        runContainerSteps([] {},
                          [this] {
                              for (CAudioProcessBase *child : children)
                                  child->process();
                          });
    }
    std::vector<CAudioProcessBase *> children;
};

// Appends blocks to a link queue: a block set with the given channels, then blocks of given samples.
class Feeder {
public:
    struct ChannelSpec {
        int32_t key = 0;
        int32_t group = 0;
        int32_t latency = 0;
    };

    Feeder(CORVELContext &context, CAudioLinkQueue *queue) : m_context(context), m_queue(queue) {}

    void startSet(std::vector<ChannelSpec> channels, double rate = 44100.0) {
        CAudioLinkBuffer *set = m_queue->startBlockSet(rate);
        for (const ChannelSpec &spec : channels)
            set->addChannel(spec.key, spec.group, spec.latency);
        m_keys.clear();
        for (const ChannelSpec &spec : channels)
            m_keys.push_back(spec.key);
    }

    // One block of n samples on every channel: channel k's sample i is value(k, i).
    void append(int32_t n, const std::function<double(int32_t channel, int32_t i)> &value) {
        for (size_t k = 0; k < m_keys.size(); ++k) {
            const int32_t handle = m_context.acquireBuffer(n * 8);
            double *data = m_context.bufferSamples(handle);
            for (int32_t i = 0; i < n; ++i)
                data[i] = value(static_cast<int32_t>(k), m_written + i);
            m_queue->append(m_keys[k], handle, n);
            m_context.releaseBuffer(handle);
        }
        m_written += n;
    }
    void appendConstant(int32_t n, double value) {
        append(n, [value](int32_t, int32_t) { return value; });
    }

    CAudioLinkQueue *queue() const { return m_queue; }

private:
    CORVELContext &m_context;
    CAudioLinkQueue *m_queue;
    std::vector<int32_t> m_keys;
    int32_t m_written = 0;
};

} // namespace tarn::test
