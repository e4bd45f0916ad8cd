#pragma once
// A fixture for the tests of the audio modules: one module definition (with the "real" converter and any
// further definitions) loaded under "shared::audio" and made as "plugin.t", fed on port 0 and, when asked,
// on port 1, and drained by a sink; helpers for the module parameters and for counting queued kernels.
#include "Support/ProcessTestSupport.h"
#include "Support/TerminalTestSupport.h"

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace tarn::test {

constexpr double kPi = std::numbers::pi;

// A parameter of element size 1 with the "real" converter, global (so that tests can write it) unless told.
inline TestElement moduleParam(const char *name, const char *defaults, bool global = true, Attrs more = {}) {
    Attrs attrs{{"element-size", "1"},
                {"min-values", "-1000000"},
                {"max-values", "1000000"},
                {"def-values", defaults},
                {"converter", "shared::audio.paramcvt.real"}};
    if (global)
        attrs.push_back({"is-global", "true"});
    attrs.insert(attrs.end(), more.begin(), more.end());
    return element("audio:param", name, std::move(attrs));
}

inline TestElement alloc(int index, const char *name, Attrs more = {}) {
    Attrs attrs{{"index", std::to_string(index)}, {"param-name", name}};
    attrs.insert(attrs.end(), more.begin(), more.end());
    return element("audio:param-alloc", (std::string("alloc-") + name).c_str(), std::move(attrs));
}

class ModuleTree : public ProcessTree {
protected:
    void SetUp() override {
        ProcessTree::SetUp();
        kernels.clear();
        context.setQueueHook([](void *self, const CORVELKernel &kernel, int32_t, double,
                                const int32_t *) { static_cast<ModuleTree *>(self)->kernels[kernel.name]++; },
                             this);
    }
    void TearDown() override {
        feeder1.reset();
        ProcessTree::TearDown();
    }

    // Loads the definition "t" with the converter and the extra definitions, makes it as "plugin.t".
    std::string make(const char *type, Attrs attrs, std::vector<TestElement> children,
                     std::vector<Feeder::ChannelSpec> channels = {{0, 0, 0}}, std::vector<TestElement> extra = {},
                     double rate = 44100.0) {
        std::vector<TestElement> definitions{realConverter()};
        definitions.insert(definitions.end(), extra.begin(), extra.end());
        definitions.push_back(element(type, "t", std::move(attrs), std::move(children)));
        std::string message = load(std::move(definitions));
        if (!message.empty())
            return message;
        message = create("t", "t", channels);
        if (process != nullptr && rate != 44100.0)
            feeder->startSet(channels, rate);
        return message;
    }
    // Feeds port 1 from now on with these channels.
    void feedPort1(std::vector<Feeder::ChannelSpec> channels, double rate = 44100.0) {
        feeder1 = std::make_unique<Feeder>(context, process->addInputPort(1, 0, 0.0));
        feeder1->startSet(channels, rate);
    }
    // Feeds n samples (port 1 too when it is fed), hands the changes over, runs the process and the sink.
    void runWith(int32_t n, const std::function<double(int32_t, int32_t)> &port0,
                 const std::function<double(int32_t, int32_t)> &port1 = nullptr) {
        feeder->append(n, port0);
        if (feeder1 != nullptr)
            feeder1->append(n, port1 != nullptr ? port1 : port0);
        collector->handOverChanges(process->time());
        process->process();
        sink->process();
    }
    void runConstant(int32_t n, double value0, double value1 = 0.0) {
        runWith(
            n, [value0](int32_t, int32_t) { return value0; }, [value1](int32_t, int32_t) { return value1; });
    }
    const std::vector<double> &out(int32_t channel = 0) { return sink->samples(0, channel); }
    int32_t outLatency(int32_t channel = 0) { return sink->channelOf(0, channel).latency; }
    int32_t count(const char *kernel) { return kernels[kernel]; }

    std::unique_ptr<Feeder> feeder1;
    std::map<std::string, int32_t> kernels;
};

// Amplitude of the frequency f (Hz) in a signal at the rate, by correlation over whole samples.
inline double amplitudeAt(const std::vector<double> &x, size_t from, size_t n, double f, double rate) {
    double re = 0.0;
    double im = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double phase = 2.0 * kPi * f * static_cast<double>(i) / rate;
        re += x[from + i] * std::cos(phase);
        im += x[from + i] * std::sin(phase);
    }
    return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(n);
}

} // namespace tarn::test
