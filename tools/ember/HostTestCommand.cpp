// ember host-test: the test host. Loads a VST 2 plug-in library as a host does (on Windows through
// LoadLibrary and GetProcAddress("VSTPluginMain")), processes generated audio in both precisions and in
// uneven blocks, automates every parameter, switches every program and round-trips the state blobs; each
// check prints one line, and the exit code is 0 only when all passed.
#include "COptionParser.h"
#include "EmberCommands.h"
#include "ToolText.h"
#include "PluginHost.h"
#include "PluginRun.h"
#include "StateMatch.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ember {

namespace {

using namespace tarn::vst;

int failures = 0;

void check(bool ok, const std::string &what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

bool allFinite(const Channels &signal) {
    for (const std::vector<double> &channel : signal)
        for (double v : channel)
            if (!std::isfinite(v))
                return false;
    return true;
}

// A second of two different tones with a burst of noise, enough to move every stage of an effect.
Channels generated(double rate) {
    const double pi = 3.14159265358979323846;
    Channels signal(2, std::vector<double>(static_cast<std::size_t>(rate)));
    uint32_t seed = 12345;
    for (std::size_t i = 0; i < signal[0].size(); ++i) {
        double t = static_cast<double>(i) / rate;
        seed = seed * 1664525u + 1013904223u;
        double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * (i % 11025 < 500 ? 0.5 : 0.0);
        signal[0][i] = 0.5 * std::sin(2 * pi * 440.0 * t) + noise;
        signal[1][i] = 0.3 * std::sin(2 * pi * 97.0 * t) - noise;
    }
    return signal;
}

// Processes in blocks of changing sizes (one frame and more than a host's usual block among them).
Channels processUneven(PluginInstance &plugin, const Channels &input, bool doublePrecision) {
    const int32_t sizes[] = {1100, 1, 512, 77, 4096, 300};
    Channels output(input.size(), std::vector<double>(input[0].size()));
    plugin.start(doublePrecision);
    std::size_t done = 0;
    for (int k = 0; done < input[0].size(); ++k) {
        int32_t n = static_cast<int32_t>(std::min<std::size_t>(sizes[k % 6], input[0].size() - done));
        // The instance keeps running between blocks.
        std::vector<std::vector<float>> fin(static_cast<std::size_t>(plugin.record().numInputs), std::vector<float>(n));
        std::vector<std::vector<float>> fout(static_cast<std::size_t>(plugin.record().numOutputs),
                                             std::vector<float>(n));
        std::vector<std::vector<double>> din(fin.size(), std::vector<double>(n)),
            dout(fout.size(), std::vector<double>(n));
        std::vector<float *> fi, fo;
        std::vector<double *> di, dO;
        for (std::size_t c = 0; c < fin.size(); ++c) {
            for (int32_t i = 0; i < n; ++i) {
                double v = c < input.size() ? input[c][done + i] : 0.0;
                fin[c][i] = static_cast<float>(v);
                din[c][i] = v;
            }
            fi.push_back(fin[c].data());
            di.push_back(din[c].data());
        }
        for (std::size_t c = 0; c < fout.size(); ++c) {
            fo.push_back(fout[c].data());
            dO.push_back(dout[c].data());
        }
        if (plugin.isDouble())
            plugin.process(di.data(), dO.data(), n);
        else
            plugin.process(fi.data(), fo.data(), n);
        for (std::size_t c = 0; c < output.size() && c < fout.size(); ++c)
            for (int32_t i = 0; i < n; ++i)
                output[c][done + i] = plugin.isDouble() ? dout[c][i] : static_cast<double>(fout[c][i]);
        done += static_cast<std::size_t>(n);
    }
    plugin.stop();
    return output;
}

} // namespace

int runHostEditor(const COptionParser &options, double seconds);

int runHostTest(int argc, char **argv) {
    COptionParser options("ember host-test");
    options.flag("--editor", "opens the plug-in's editor in a window of the tool's own, as a host does, and "
                             "prints what it reports (the plug-in defaults to the one built beside this tool)");
    options.option("--seconds", "S", "with --editor: closes the editor after S seconds (else when its window closes)");
    options.optionalArgument("PLUGIN-LIBRARY", "the plug-in to check");
    if (!options.parse(argc - 1, argv + 1))
        return options.exitCode();
    double seconds = -1.0;
    if (const char *text = options.value("--seconds"))
        if (!parseNumber(text, seconds) || !(seconds >= 0.0))
            return options.refuse("--seconds", text, "the time is a number of seconds from 0");
    if (options.has("--editor"))
        return runHostEditor(options, seconds);
    if (options.has("--seconds"))
        return options.refuse("--seconds", options.value("--seconds"), "the time goes with --editor");
    if (options.positional(0) == nullptr)
        return options.usageError("missing PLUGIN-LIBRARY");
    failures = 0;
    std::string error;
    std::unique_ptr<PluginLibrary> library = PluginLibrary::load(options.positional(0), error);
    check(library != nullptr, "library loads and exports an entry point" +
                                  (library ? std::string(" (") + library->entryName() + ")" : ": " + error));
    if (!library)
        return 1;
    const HostSettings host = HostSettings::realtime(44100.0);
    std::unique_ptr<PluginInstance> plugin = PluginInstance::create(*library, host, error);
    check(plugin != nullptr, "the entry point creates an instance" + (plugin ? std::string() : ": " + error));
    if (!plugin)
        return 1;
    EffectRecord &r = plugin->record();
    check(r.numInputs >= 1 && r.numOutputs >= 1, "it has inputs and outputs (" + std::to_string(r.numInputs) + " in, " +
                                                     std::to_string(r.numOutputs) + " out)");
    check((r.flags & kFlagCanReplacing) && r.processReplacing != nullptr, "it processes with replacing outputs");
    check(!plugin->effectName().empty(), "it names itself ('" + plugin->effectName() + "')");
    offerChannelCount(*plugin, 2);

    // Audio in 32-bit, then in 64-bit where offered, in uneven blocks.
    Channels input = generated(host.sampleRate);
    Channels out32 = processUneven(*plugin, input, false);
    check(allFinite(out32) && peakDb(out32) > -120.0,
          "32-bit processing gives finite, non-silent output (peak " + formatDb(peakDb(out32)) + ")");
    if (r.flags & kFlagCanDoubleReplacing) {
        Channels out64 = processUneven(*plugin, input, true);
        check(plugin->isDouble() && allFinite(out64) && peakDb(out64) > -120.0,
              "64-bit processing gives finite, non-silent output (peak " + formatDb(peakDb(out64)) + ")");
    }

    // Automation: every parameter over its range; what the host reads back stays normalised.
    bool automated = true;
    std::string badParam;
    std::vector<float> before;
    for (int32_t i = 0; i < r.numParams; ++i)
        before.push_back(plugin->getParam(i));
    for (int32_t i = 0; i < r.numParams; ++i) {
        for (float v : {0.0f, 0.37f, 1.0f, before[i]}) {
            plugin->setParam(i, v);
            float got = plugin->getParam(i);
            if (!(got >= 0.0f && got <= 1.0f) || plugin->paramName(i).empty()) {
                automated = false;
                badParam = plugin->paramName(i);
            }
        }
        if (plugin->getParam(i) != before[i] && std::fabs(plugin->getParam(i) - before[i]) > 1e-3f) {
            automated = false;
            badParam = plugin->paramName(i) + " (does not return to its value)";
        }
    }
    check(automated, "every one of " + std::to_string(r.numParams) + " parameters automates within 0..1" +
                         (badParam.empty() ? "" : ": " + badParam));
    Channels automatedOut = processUneven(*plugin, input, false);
    check(allFinite(automatedOut), "processing after automation stays finite");

    // Programs: each can be selected and reports its name.
    bool switched = true;
    for (int32_t p = 0; p < r.numPrograms; ++p) {
        plugin->dispatch(kEffSetProgram, 0, p);
        if (plugin->dispatch(kEffGetProgram) != p)
            switched = false;
    }
    check(switched, "every one of " + std::to_string(r.numPrograms) + " programs can be selected");
    plugin->dispatch(kEffSetProgram, 0, 0);

    // State: a fresh instance whose every parameter was moved saves its program blob; another fresh instance
    // given only that blob must sound the same, sample for sample.
    if (r.flags & kFlagProgramChunks) {
        std::unique_ptr<PluginInstance> source = PluginInstance::create(*library, host, error);
        std::unique_ptr<PluginInstance> fresh = PluginInstance::create(*library, host, error);
        check(source && fresh, "two more instances can be made" + (source && fresh ? std::string() : ": " + error));
        if (!source || !fresh)
            return 1;
        offerChannelCount(*source, 2);
        offerChannelCount(*fresh, 2);
        for (int32_t i = 0; i < r.numParams; ++i)
            source->setParam(i, std::fmod(source->getParam(i) + 0.31f, 1.0f));
        std::vector<uint8_t> programBlob = source->getChunk(true);
        std::vector<uint8_t> bankBlob = source->getChunk(false);
        check(!programBlob.empty() && !bankBlob.empty(), "the program and bank blobs are produced (" +
                                                             std::to_string(programBlob.size()) + " and " +
                                                             std::to_string(bankBlob.size()) + " bytes)");
        if (programBlob.empty() || bankBlob.empty())
            return 1;
        check(fresh->setChunk(true, programBlob), "a fresh instance accepts the program blob");
        // Compared by display: a plug-in may keep the host's raw value of a stepped parameter while the fresh
        // instance reports the step it stands for.
        std::string differing;
        for (int32_t i = 0; i < r.numParams; ++i)
            if (source->paramDisplay(i) != fresh->paramDisplay(i))
                differing += (differing.empty() ? ": not " : ", ") + source->paramName(i) + " ('" +
                             source->paramDisplay(i) + "' against '" + fresh->paramDisplay(i) + "')";
        check(differing.empty(), "the fresh instance shows the same parameter values" + differing);
        // Bit for bit while no anti-denormal noise runs, else within the bound that noise explains.
        Channels a = processUneven(*source, input, false);
        Channels b = processUneven(*fresh, input, false);
        const StateMatch match = StateMatch::compare(a, b, StateMatch::noiseIsOn());
        check(match.matches, "the fresh instance renders " + match.outcome() + "; checked: " + match.rule());
        check(fresh->setChunk(false, bankBlob), "a fresh instance accepts the bank blob");

        // A damaged blob is refused and changes nothing.
        std::vector<uint8_t> stateBefore = fresh->getChunk(true);
        std::vector<uint8_t> cut(programBlob.begin(), programBlob.begin() + static_cast<long>(programBlob.size() / 2));
        bool refused = !fresh->setChunk(true, cut);
        check(refused && fresh->getChunk(true) == stateBefore, "a blob cut in half is refused and changes nothing");
        std::vector<uint8_t> flipped = programBlob;
        flipped[flipped.size() - 3] ^= 0x5A;
        fresh->setChunk(true, flipped); // may be read or refused; the instance must keep working either way
        check(allFinite(processUneven(*fresh, input, false)), "a blob with a damaged byte leaves a working instance");
    }
    plugin.reset();
    std::printf("%s: %d check(s) failed\n", failures == 0 ? "passed" : "FAILED", failures);
    return failures == 0 ? 0 : 1;
}

} // namespace ember
