/*
 * Runs audio through a hosted instance and measures the result. runPlugin starts the instance,
 * sizes the output, hands the work to runBlocks in the precision the instance reports, and stops
 * it again, counting the I/O changes announced in between. runBlocks surrounds the input with
 * preroll silence before it and latency-length silence after it, and drops both from the output so
 * the output keeps the input's length. The other functions serve a run: peak level, lag by
 * cross-correlation over the lagWindow stretch, the test signal built on Sweep, and parameter and
 * program choice.
 */
#include "PluginRun.h"
#include "ToolText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ember {

using namespace tarn::vst;

namespace {

template <typename Sample>
void runBlocks(PluginInstance &plugin, const Channels &input, int64_t frames, int32_t skip, const RunOptions &options,
               Channels &output) {
    // Negative channel counts in the record count as none, and a block size below 1 as 1, so the
    // loop always advances.
    const int32_t ins = std::max(plugin.record().numInputs, 0);
    const int32_t outs = std::max(plugin.record().numOutputs, 0);
    const int32_t block = std::max(options.blockSize, 1);
    std::vector<std::vector<Sample>> inBuffers(static_cast<std::size_t>(ins), std::vector<Sample>(block));
    std::vector<std::vector<Sample>> outBuffers(static_cast<std::size_t>(outs), std::vector<Sample>(block));
    // One extra entry keeps each pointer array non-empty, so data() names a real array even when
    // the plug-in has no inputs or outputs.
    std::vector<Sample *> inPointers(static_cast<std::size_t>(ins) + 1),
        outPointers(static_cast<std::size_t>(outs) + 1);
    for (int32_t c = 0; c < ins; ++c)
        inPointers[c] = inBuffers[c].data();
    for (int32_t c = 0; c < outs; ++c)
        outPointers[c] = outBuffers[c].data();
    const int64_t inputFrames = input.empty() ? 0 : static_cast<int64_t>(input[0].size());
    const int64_t preroll = std::max(options.prerollFrames, 0);
    // Worked case: no preroll, a latency of 64 with compensation and 48000 input frames give 48064
    // frames, 46 full blocks of 1024 and a last one of 960.
    const int64_t total = preroll + frames + skip;
    for (int64_t done = 0; done < total;) {
        int32_t n = static_cast<int32_t>(std::min<int64_t>(block, total - done));
        for (int32_t c = 0; c < ins; ++c) {
            // Inputs the signal does not supply, and frames outside it (preroll and the trailing
            // latency frames), are fed zeros.
            bool fed = c < static_cast<int32_t>(input.size());
            for (int32_t i = 0; i < n; ++i) {
                int64_t at = done + i - preroll;
                inBuffers[c][i] = fed && at >= 0 && at < inputFrames ? static_cast<Sample>(input[c][at]) : Sample(0);
            }
        }
        plugin.process(inPointers.data(), outPointers.data(), n);
        // Only as many channels are copied as the result holds, which runPlugin keeps within the
        // plug-in's outputs.
        for (std::size_t c = 0; c < output.size(); ++c)
            for (int32_t i = 0; i < n; ++i) {
                // In the case above the first 64 frames of the first block fall below 0 and are
                // dropped, and its frame 64 becomes output frame 0.
                int64_t at = done + i - preroll - skip;
                if (at >= 0 && at < frames)
                    output[c][static_cast<std::size_t>(at)] = static_cast<double>(outBuffers[c][i]);
            }
        done += n;
    }
}

} // namespace

void offerChannelCount(PluginInstance &plugin, int32_t channels) {
    // Counts outside 1..8, and a plug-in whose input count already matches, are left alone.
    if (channels < 1 || channels > 8 || plugin.record().numInputs == channels)
        return;
    SpeakerArrangement in{}, out{};
    in.numChannels = out.numChannels = channels;
    in.type = out.type = channels == 1 ? 0 : (channels == 2 ? 1 : -2); // mono, stereo, or user-defined
    for (int32_t c = 0; c < channels; ++c) {
        std::snprintf(in.speakers[c].name, kSpeakerNameSize, "IN %d", c + 1);
        std::snprintf(out.speakers[c].name, kSpeakerNameSize, "OUT %d", c + 1);
    }
    // The input arrangement goes as the value argument and the output as the pointer; the answer
    // is not checked, so a refusal leaves the record's counts as they were.
    plugin.dispatch(kEffSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out);
}

RunResult runPlugin(PluginInstance &plugin, const Channels &input, const RunOptions &options) {
    RunResult result;
    // The counter runs over the instance's life, so the value before start lets the result count
    // only this run's changes.
    int32_t ioBefore = plugin.ioChangedCount();
    plugin.start(options.doublePrecision);
    // Read after start, so it is the delay reported after resume; a negative value counts as none.
    result.latency = std::max(plugin.latency(), 0);
    const int64_t frames = input.empty() ? 0 : static_cast<int64_t>(input[0].size());
    const int32_t skip = options.compensate ? result.latency : 0;
    std::size_t channels = static_cast<std::size_t>(std::max(plugin.record().numOutputs, 0));
    // With input given, the output keeps no more channels than the input: a plug-in with 2 outputs
    // fed mono yields one channel.
    if (!input.empty())
        channels = std::min(channels, input.size());
    result.output.assign(channels, std::vector<double>(static_cast<std::size_t>(frames), 0.0));
    // The branch follows the precision the instance reports after start, not the option itself.
    if (plugin.isDouble())
        runBlocks<double>(plugin, input, frames, skip, options, result.output);
    else
        runBlocks<float>(plugin, input, frames, skip, options, result.output);
    plugin.stop();
    result.ioChanges = plugin.ioChangedCount() - ioBefore;
    return result;
}

double peakDb(const Channels &signal) {
    double peak = 0.0;
    for (const std::vector<double> &channel : signal)
        for (double v : channel)
            peak = std::max(peak, std::fabs(v));
    // A peak of 0.5 gives 20 log10(0.5), about -6.02; an all-zero or empty signal gives -inf.
    return peak > 0.0 ? 20.0 * std::log10(peak) : -INFINITY;
}

std::string formatDb(double db) {
    if (std::isinf(db) && db < 0)
        return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dBFS", db);
    return text;
}

int32_t measureLag(const Channels &input, const Channels &output, int32_t maxLag) {
    if (input.empty() || output.empty())
        return -1;
    const std::vector<double> &x = input[0], &y = output[0];
    const int64_t length = static_cast<int64_t>(std::min(x.size(), y.size()));
    int64_t from = 0, window = 0;
    lagWindow(length, from, window);
    // The search shrinks so window plus lag stays inside the shorter signal: for 48000 frames the
    // window is 16384 from 4800, so a larger maxLag is cut to 26816.
    if (window <= 0 || from + window + maxLag > length)
        maxLag = static_cast<int32_t>(std::max<int64_t>(0, length - from - window));
    double best = 0.0;
    int32_t bestLag = -1;
    for (int32_t lag = 0; lag <= maxLag; ++lag) {
        double sum = 0.0;
        for (int64_t i = from; i < from + window; ++i)
            sum += x[static_cast<std::size_t>(i)] * y[static_cast<std::size_t>(i + lag)];
        // Comparing magnitudes lets an inverted output match too; the strict comparison keeps the
        // smallest lag among equal sums.
        if (std::fabs(sum) > best) {
            best = std::fabs(sum);
            bestLag = lag;
        }
    }
    return best > 0.0 ? bestLag : -1;
}

void lagWindow(int64_t length, int64_t &from, int64_t &count) {
    // A length of 10 gives from 1 and count 5; the window never exceeds half the signal.
    count = std::min<int64_t>(16384, length / 2);
    from = length / 10;
}

namespace {

// The test signal's logarithmic sweep from 20 Hz to 20 kHz (at most 0.45 of the rate) over 2 s.
struct Sweep {
    // Members initialise in declaration order, so f0 is set before k reads it and frames before
    // seconds. At 44100 Hz f1 is capped at 19845 Hz; at 48000 Hz it stays 20000.
    explicit Sweep(double sampleRate)
        : frames(static_cast<int64_t>(2.0 * sampleRate)), f1(std::min(20000.0, 0.45 * sampleRate)),
          seconds(static_cast<double>(frames) / sampleRate), k(std::log(f1 / f0)) {}
    // The frequency at t seconds; the phase is its integral.
    double frequency(double t) const { return f0 * std::exp(t / seconds * k); }
    double phase(double t) const {
        // The integral of 2 pi f0 e^(kt/T) from 0 to t: the phase is 0 at the start, and the
        // frequency reaches f1 at t equal to seconds.
        return 2.0 * 3.14159265358979323846 * f0 * seconds / k * (std::exp(t / seconds * k) - 1.0);
    }

    const int64_t frames;
    const double f0 = 20.0;
    const double f1;
    const double seconds;
    const double k;
};

} // namespace

double testSweepFrequency(int64_t frame, double sampleRate) {
    const Sweep sweep(sampleRate);
    // A Sweep is built on each call; frames outside the sweep give 0.
    return frame >= 0 && frame < sweep.frames ? sweep.frequency(static_cast<double>(frame) / sampleRate) : 0.0;
}

Channels testSignal(double sampleRate) {
    const double pi = 3.14159265358979323846;
    const Sweep sweep(sampleRate);
    const int64_t sweepFrames = sweep.frames;
    const int64_t pauseFrames = static_cast<int64_t>(0.25 * sampleRate);
    const int64_t chordFrames = static_cast<int64_t>(1.5 * sampleRate);
    // At 48000 Hz this is 96000 + 12000 + 72000 = 180000 frames; the pause keeps the zeros the
    // channels start with.
    const int64_t total = sweepFrames + pauseFrames + chordFrames;
    Channels signal(2, std::vector<double>(static_cast<std::size_t>(total), 0.0));
    const int64_t fade = static_cast<int64_t>(0.01 * sampleRate);
    // A linear ramp of 10 ms at each end (480 frames at 48 kHz), taking the smaller of the fade-in
    // and fade-out gains.
    auto envelope = [fade](int64_t i, int64_t length) {
        double a = std::min<double>(1.0, static_cast<double>(i) / fade);
        double b = std::min<double>(1.0, static_cast<double>(length - 1 - i) / fade);
        return std::min(a, b);
    };
    // The sweep at -6 dBFS.
    for (int64_t i = 0; i < sweepFrames; ++i) {
        double v = 0.5 * std::sin(sweep.phase(static_cast<double>(i) / sampleRate)) * envelope(i, sweepFrames);
        signal[0][i] = v;
        signal[1][i] = v;
    }
    // A minor triad, the right channel a fifth voiced an octave lower beside it, each tone at -14 dBFS.
    const double left[] = {220.0, 261.63, 329.63};
    const double right[] = {110.0, 220.0, 329.63};
    for (int64_t i = 0; i < chordFrames; ++i) {
        double t = static_cast<double>(i) / sampleRate, e = envelope(i, chordFrames), l = 0.0, r = 0.0;
        // Three tones at 0.2 each sum to at most 0.6 per channel.
        for (int n = 0; n < 3; ++n) {
            l += 0.2 * std::sin(2.0 * pi * left[n] * t);
            r += 0.2 * std::sin(2.0 * pi * right[n] * t);
        }
        signal[0][sweepFrames + pauseFrames + i] = l * e;
        signal[1][sweepFrames + pauseFrames + i] = r * e;
    }
    return signal;
}

bool applyParamSetting(PluginInstance &plugin, const std::string &setting, std::string &error) {
    std::string name, value;
    if (!splitAssignment(setting.c_str(), name, value)) {
        error = "'" + setting + "' is not NAME=VALUE";
        return false;
    }
    int32_t index = plugin.findParam(name);
    if (index < 0) {
        error = "the plug-in has no parameter '" + name + "'";
        return false;
    }
    float normalised = 0.0f;
    // parseValue leaves its own message in error when the text reads neither way.
    if (!plugin.parseValue(index, value, normalised, error))
        return false;
    plugin.setParam(index, normalised);
    return true;
}

bool selectProgram(PluginInstance &plugin, const std::string &program, std::string &error) {
    const int32_t count = plugin.record().numPrograms;
    char *end = nullptr;
    long number = std::strtol(program.c_str(), &end, 10);
    int32_t index = -1;
    // Text that parses fully as a number is taken only as an index, never matched against names;
    // an out-of-range number fails.
    if (!program.empty() && *end == 0) {
        index = number >= 0 && number < count ? static_cast<int32_t>(number) : -1;
    } else {
        // Otherwise the first program whose name matches exactly is chosen.
        for (int32_t i = 0; i < count && index < 0; ++i)
            if (plugin.programName(i) == program)
                index = i;
    }
    if (index < 0) {
        error = "the plug-in has no program '" + program + "'";
        return false;
    }
    plugin.dispatch(kEffSetProgram, 0, index);
    return true;
}

} // namespace ember
