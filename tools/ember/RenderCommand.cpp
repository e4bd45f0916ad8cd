// ember render: hosts the plug-in through its VST 2 entry point, exactly as a host loads it, and renders
// audio through it: a WAV file, or without one the tool's test signal through every factory program.
#include "COptionParser.h"
#include "EmberCommands.h"
#include "ToolText.h"
#include "PluginHost.h"
#include "PluginRun.h"
#include "StateMatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#if defined(EMBER_WITH_SNDFILE)
#include <sndfile.h>
#endif

namespace ember {

namespace {

// Declares every option runRender reads. --param is repeated, so runRender collects its values in
// command-line order through givenName and givenValue, not through value.
COptionParser renderOptions() {
    COptionParser options("ember render");
    options.option("--plugin", "PATH", "the plug-in library (default: the one built beside this tool)");
    options.option("--in", "IN.wav", "the audio to process (else the tool's test signal)");
    options.option("--out", "OUT.wav",
                   "with --in the output file (default IN-rendered.wav); without --in, with "
                   "--program, the one file the test signal renders to (nothing else is written)");
    options.option("--out-dir", "DIR", "the folder of the test signal's renders (default render-out)");
    options.option("--program", "N|NAME", "the factory program to render through (else every one)");
    options.repeated("--param", "NAME=VALUE",
                     "a host parameter by name, with a normalised value (0..1) or a display "
                     "text (\"OutGain=-3 dB\")");
    options.option("--oversampling", "VALUE", "the same as --param Oversmp=VALUE");
    options.option("--block", "N", "frames per process call (default 1024)");
    options.option("--rate", "HZ", "the sample rate without --in (default 48000)");
    options.flag("--double", "64-bit processing");
    options.flag("--raw", "keeps the plug-in's latency in the output");
    options.flag("--no-preroll", "renders from the first sample after loading");
    options.flag("--check-state", "saves the instance's state after the settings, loads it into a fresh instance, "
                                  "renders again and requires both outputs to be bit-identical while the maker-wide "
                                  "setting \"denorm-enable\" is 0; while it is on, each instance's anti-denormal "
                                  "noise (seeded per instance) may part them by 1e-08 + 2^-23 of each sample's "
                                  "magnitude, no more");
    options.note("Loads the plug-in library through VSTPluginMain, as a host does, and processes audio through it "
                 "offline. Without --in it renders a test signal (a sine sweep and a chord) through every factory "
                 "program, or through the program chosen, into DIR. A fresh instance first processes 0.5 s of "
                 "silence (dropped), so that its filters have settled as in a host's running instance. Each render "
                 "prints the lag of the output behind the input, by cross-correlation over a stretch of the signal "
                 "(the test signal's low sweep): with the latency compensated, the phase delay of the plug-in's "
                 "filters there.");
    return options;
}

// Prefixes the command name and yields exit status 1, which renderOne and runRender pass back as
// the command's result.
int fail(const std::string &message) {
    std::fprintf(stderr, "ember render: %s\n", message.c_str());
    return 1;
}

#if defined(EMBER_WITH_SNDFILE)
// Reads the whole file as doubles and splits the interleaved frames into one vector per channel.
// Each vector is sized by the frames actually read, so a short read gives shorter channels rather
// than trailing zeros. The file's sample rate comes back in rate.
bool readWav(const std::string &path, Channels &signal, double &rate, std::string &error) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = "cannot read '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    std::vector<double> interleaved(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    sf_count_t got = sf_readf_double(file, interleaved.data(), info.frames);
    sf_close(file);
    rate = info.samplerate;
    signal.assign(static_cast<std::size_t>(info.channels), std::vector<double>(static_cast<std::size_t>(got)));
    for (sf_count_t i = 0; i < got; ++i)
        for (int c = 0; c < info.channels; ++c)
            signal[c][i] = interleaved[static_cast<std::size_t>(i) * info.channels + c];
    return true;
}

// Writes a 32-bit float WAV at the rate truncated to an integer. The frame count is taken from
// channel 0, so every channel must be at least that long. A partial write counts as a failure.
bool writeWav(const std::string &path, const Channels &signal, double rate, std::string &error) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = static_cast<int>(signal.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        error = "cannot write '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    const std::size_t frames = signal.empty() ? 0 : signal[0].size();
    std::vector<double> interleaved(frames * signal.size());
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < signal.size(); ++c)
            interleaved[i * signal.size() + c] = signal[c][i];
    sf_count_t put = sf_writef_double(file, interleaved.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
    if (put != static_cast<sf_count_t>(frames)) {
        error = "cannot write all of '" + path + "'";
        return false;
    }
    return true;
}
#else
// Without libsndfile both WAV helpers fail with a reason, so every render ends with that error
// message rather than writing nothing.
bool readWav(const std::string &, Channels &, double &, std::string &error) {
    error = "this build reads no WAV files (built without libsndfile)";
    return false;
}
bool writeWav(const std::string &, const Channels &, double, std::string &error) {
    error = "this build writes no WAV files (built without libsndfile)";
    return false;
}
#endif

// A file name part from a program name: letters, digits and '-' only.
std::string fileSafe(const std::string &name) {
    std::string out;
    // Every other byte becomes '_', one per byte: "Warm Pad #2" gives "Warm_Pad__2". An empty name
    // falls back to "program".
    for (char c : name)
        out += (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-') ? c : '_';
    return out.empty() ? std::string("program") : out;
}

// Everything runRender gathers from the options, read by each render. outDir always holds a value,
// so hasOutDir records whether the option was given, for the conflict check with --in and --out.
// rate applies only to the test signal, since a WAV input brings its own.
struct Settings {
    std::string plugin;
    std::string in, out, outDir = "render-out", program;
    bool hasOutDir = false;
    std::vector<std::string> params;
    RunOptions run;
    double rate = 48000.0;
    bool checkState = false;
    // Turned into frames per render at that render's rate: 0.5 s at 48000 Hz is 24000 frames of
    // dropped silence. --no-preroll sets it to 0.
    double prerollSeconds = 0.5;
};

// Where measureLag correlates, for the line that reports it: the test signal's sweep frequencies there, or the
// time in the input.
std::string lagStretch(const Channels &input, double rate, bool isTestSignal) {
    // lagWindow picks the stretch from the input's length. For the test signal, its first and last
    // frames are mapped to sweep frequencies. If either gives 0, or the input is a file, the
    // stretch is shown as times: from 48000 and count 24000 at 48000 Hz read "over 1.00-1.50 s of
    // the input".
    int64_t from = 0, count = 0;
    lagWindow(input.empty() ? 0 : static_cast<int64_t>(input[0].size()), from, count);
    char text[96];
    const double low = isTestSignal ? testSweepFrequency(from, rate) : 0.0;
    const double high = isTestSignal ? testSweepFrequency(from + count - 1, rate) : 0.0;
    if (low > 0.0 && high > 0.0)
        std::snprintf(text, sizeof text, "at %.0f-%.0f Hz of the sweep", low, high);
    else
        std::snprintf(text, sizeof text, "over %.2f-%.2f s of the input", static_cast<double>(from) / rate,
                      static_cast<double>(from + count) / rate);
    return text;
}

// One instance, set up as asked: program first, then the parameters.
std::unique_ptr<PluginInstance> makeInstance(const PluginLibrary &library, const Settings &settings, double rate,
                                             int32_t channels, const std::string &program, std::string &error) {
    // The host's rate and block size are set before create, and the channel count is offered
    // before the program is selected.
    HostSettings host;
    host.sampleRate = rate;
    host.blockSize = settings.run.blockSize;
    std::unique_ptr<PluginInstance> plugin = PluginInstance::create(library, host, error);
    if (!plugin)
        return nullptr;
    offerChannelCount(*plugin, channels);
    // Program before parameters, so a --param overrides the value the program sets instead of
    // being overwritten by it. Any failing step returns null with its reason in error.
    if (!program.empty() && !selectProgram(*plugin, program, error))
        return nullptr;
    for (const std::string &setting : settings.params)
        if (!applyParamSetting(*plugin, setting, error))
            return nullptr;
    return plugin;
}

// Renders one input through one program and writes the result; prints what a user needs to know.
int renderOne(const PluginLibrary &library, const Settings &settings, const Channels &input, double rate,
              const std::string &program, const std::string &outPath) {
    std::string error;
    int32_t channels = static_cast<int32_t>(input.size());
    std::unique_ptr<PluginInstance> plugin = makeInstance(library, settings, rate, channels, program, error);
    if (!plugin)
        return fail(error);
    // The state is taken before rendering and right after the settings, so the fresh instance
    // later starts from the point the first one rendered from.
    std::string programName = plugin->currentProgramName();
    std::vector<uint8_t> state = settings.checkState ? plugin->getChunk(true) : std::vector<uint8_t>();
    RunOptions run = settings.run;
    // Converted here because the rate differs between a WAV input and the test signal.
    run.prerollFrames = static_cast<int32_t>(settings.prerollSeconds * rate);
    RunResult result = runPlugin(*plugin, input, run);
    if (!writeWav(outPath, result.output, rate, error))
        return fail(error);
    // The program number is asked of the plug-in itself, so it shows what the instance actually
    // selected.
    std::printf("program %d '%s': latency %d samples (%.2f ms)%s; peak in %s, out %s -> %s\n",
                static_cast<int>(plugin->dispatch(tarn::vst::kEffGetProgram)), programName.c_str(), result.latency,
                1000.0 * result.latency / rate, settings.run.compensate ? ", compensated" : "",
                formatDb(peakDb(input)).c_str(), formatDb(peakDb(result.output)).c_str(), outPath.c_str());
    // What the output shows of the latency: compensated, what is left is the phase delay of the plug-in's
    // filters at the frequencies of the stretch measured (0 for a plug-in without any); raw, the reported delay
    // comes on top.
    const int32_t lag = measureLag(input, result.output, std::max(result.latency * 2, 2048));
    // An empty settings.in marks the test signal, whose sweep lets lagStretch name frequencies.
    std::printf("  measured lag of the output behind the input: %d samples %s, %s\n", lag,
                lagStretch(input, rate, settings.in.empty()).c_str(),
                settings.run.compensate ? "the phase delay of the plug-in's filters there (its latency is compensated)"
                                        : ("the latency of " + std::to_string(result.latency) +
                                           " samples and the filters' phase delay there")
                                              .c_str());
    if (result.ioChanges > 0)
        std::printf("  the plug-in announced %d latency or channel change(s) while rendering\n", result.ioChanges);
    if (!settings.checkState)
        return 0;
    // A fresh instance, given only the saved state, must render the same samples.
    if (state.empty())
        return fail("the plug-in gave no state blob");
    // The fresh instance is built like the first but without program or parameters, so everything
    // it knows comes from the saved state.
    HostSettings host;
    host.sampleRate = rate;
    host.blockSize = settings.run.blockSize;
    std::unique_ptr<PluginInstance> fresh = PluginInstance::create(library, host, error);
    if (!fresh)
        return fail(error);
    offerChannelCount(*fresh, channels);
    if (!fresh->setChunk(true, state))
        return fail("the fresh instance refused the saved state");
    // The same run options, preroll included, so both renders take the same input from the same
    // point.
    RunResult again = runPlugin(*fresh, input, run);
    // noiseIsOn reads the maker-wide setting at check time and picks between the bit-exact rule
    // and the noise bound.
    const StateMatch match = StateMatch::compare(result.output, again.output, StateMatch::noiseIsOn());
    if (!match.matches) {
        // Where the two renderings part, and by how much at most.
        char detail[160];
        std::snprintf(detail, sizeof detail,
                      " (first beyond the bound at frame %zu of channel %zu, largest difference %.3g)", match.frame,
                      match.channel, match.largest);
        return fail(std::string("the fresh instance with the saved state rendered different samples") + detail +
                    "; checked: " + match.rule());
    }
    std::printf("  state round trip: %zu bytes, fresh instance renders %s; checked: %s\n", state.size(),
                match.outcome().c_str(), match.rule().c_str());
    return 0;
}

} // namespace

// Reads the options into Settings and loads the library once for every instance. It then takes one
// of three paths: a WAV file through one program, the test signal into the one --out file, or the
// test signal through each matching factory program into the output folder.
int runRender(int argc, char **argv) {
    Settings settings;
    settings.plugin = defaultPluginPath();
    COptionParser options = renderOptions();
    if (!options.parse(argc - 1, argv + 1))
        return options.exitCode();
    const auto usage = [&options](const char *problem) { return options.usageError(problem); };
    settings.plugin = options.value("--plugin", settings.plugin.c_str());
    settings.in = options.value("--in", "");
    settings.out = options.value("--out", "");
    settings.hasOutDir = options.has("--out-dir");
    settings.outDir = options.value("--out-dir", settings.outDir.c_str());
    settings.program = options.value("--program", "");
    // The parameter settings in the order given: a later one of the same parameter wins.
    for (int32_t i = 0; i < options.givenCount(); ++i) {
        // --oversampling becomes an ordinary Oversmp setting at its own place in that order, so
        // "--param Oversmp=0 --oversampling 1" ends at 1.
        if (!std::strcmp(options.givenName(i), "--param"))
            settings.params.push_back(options.givenValue(i));
        else if (!std::strcmp(options.givenName(i), "--oversampling"))
            settings.params.push_back(std::string("Oversmp=") + options.givenValue(i));
    }
    if (const char *block = options.value("--block")) {
        int32_t n = 0;
        // Both bounds are inclusive: 0 and 65537 are refused, 1 and 65536 accepted.
        if (!parseInt32(block, n) || n < 1 || n > 65536)
            return options.refuse("--block", block, "the block is a frame count from 1 to 65536");
        settings.run.blockSize = n;
    }
    if (const char *rate = options.value("--rate")) {
        double r = 0.0;
        // Written as a negated range test so that a NaN, which fails both comparisons, is refused
        // too.
        if (!parseNumber(rate, r) || !(r >= 8000.0 && r <= 768000.0))
            return options.refuse("--rate", rate, "the sample rate is from 8000 to 768000");
        settings.rate = r;
    }
    // --double can only turn double precision on and --raw can only turn compensation off. Without
    // them the RunOptions defaults stand.
    settings.run.doublePrecision = settings.run.doublePrecision || options.has("--double");
    settings.run.compensate = settings.run.compensate && !options.has("--raw");
    settings.prerollSeconds = options.has("--no-preroll") ? 0.0 : settings.prerollSeconds;
    settings.checkState = options.has("--check-state");
    // An empty path, from the default or from an empty --plugin, is refused before anything is
    // loaded.
    if (settings.plugin.empty())
        return usage("no plug-in given (--plugin PATH)");
    // Tested through hasOutDir, because outDir carries its default even when the option is absent.
    if (settings.hasOutDir && (!settings.in.empty() || !settings.out.empty()))
        return usage("--out-dir is the folder of the test signal's renders; with --in, or for one file, use --out");

    std::string error;
    // This one library, held until the command returns, serves every instance created below.
    std::unique_ptr<PluginLibrary> library = PluginLibrary::load(settings.plugin, error);
    if (!library)
        return fail(error);

    if (!settings.in.empty()) {
        Channels input;
        double rate = 0.0;
        if (!readWav(settings.in, input, rate, error))
            return fail(error);
        // The default output lies beside the input: "mix.wav" gives "mix-rendered.wav", and a name
        // without a dot just gets the suffix.
        std::string out = settings.out;
        if (out.empty()) {
            std::size_t dot = settings.in.rfind('.');
            out = (dot == std::string::npos ? settings.in : settings.in.substr(0, dot)) + "-rendered.wav";
        }
        // The WAV's own rate is used here, not --rate.
        return renderOne(*library, settings, input, rate, settings.program, out);
    }

    // No input: the test signal through the chosen program, or through each factory program. --out names one
    // file: it takes the one program's render, and nothing else is written.
    if (!settings.out.empty() && settings.program.empty())
        return usage("--out names one file: without --in the test signal renders through every program, into the "
                     "folder of --out-dir; give --program N|NAME with --out for one program's render in that file");
    // The test signal is built once, at --rate, and shared by every program's render.
    Channels input = testSignal(settings.rate);
    std::string probeError;
    // The settings are tried on a first instance, so that a wrong name fails before any file is written.
    std::unique_ptr<PluginInstance> probe =
        makeInstance(*library, settings, settings.rate, 2, settings.program, probeError);
    if (!probe)
        return fail(probeError);
    // A plug-in that reports no programs is still rendered once, as program 0. The names come from
    // the probe, so the file names and the --program match can use them.
    const int32_t programs = std::max(probe->record().numPrograms, 1);
    std::vector<std::string> names;
    for (int32_t p = 0; p < programs; ++p)
        names.push_back(probe->programName(p));
    std::printf("%s by %s: %d in, %d out, %d parameters, %d programs\n", probe->effectName().c_str(),
                probe->vendor().c_str(), probe->record().numInputs, probe->record().numOutputs,
                probe->record().numParams, probe->record().numPrograms);
    // The probe is freed before rendering, so during a render only the instances renderOne makes
    // are alive.
    probe.reset();
    if (!settings.out.empty()) {
        // --program matches either the index as plain decimal text or the exact name, and the
        // first match wins. The render is then requested by index, so a name shared by two
        // programs resolves to the lower number.
        for (int32_t p = 0; p < programs; ++p)
            if (settings.program == std::to_string(p) || settings.program == names[p])
                return renderOne(*library, settings, input, settings.rate, std::to_string(p), settings.out);
        return fail("no program '" + settings.program + "'");
    }
    std::error_code made;
    // create_directories reports no error when the folder already exists, so earlier renders there
    // are overwritten file by file.
    std::filesystem::create_directories(settings.outDir, made);
    if (made)
        return fail("cannot make the folder '" + settings.outDir + "': " + made.message());
    // The test signal itself is written as input.wav beside the renders.
    if (!writeWav(settings.outDir + "/input.wav", input, settings.rate, error))
        return fail(error);
    int status = 0;
    for (int32_t p = 0; p < programs; ++p) {
        if (!settings.program.empty() && settings.program != std::to_string(p) && settings.program != names[p])
            continue;
        char prefix[16];
        // A two-digit index prefix keeps the files in program order: program 3 named "Warm Pad"
        // goes to render-out/03-Warm_Pad.wav.
        std::snprintf(prefix, sizeof prefix, "%02d-", p);
        std::string out = settings.outDir + "/" + prefix + fileSafe(names[p]) + ".wav";
        // A failing program does not stop the others. The exit status is that of the last render
        // that failed.
        if (int code = renderOne(*library, settings, input, settings.rate, std::to_string(p), out))
            status = code;
    }
    return status;
}

} // namespace ember
