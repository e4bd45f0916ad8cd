// ember bench: the plug-in's processing cost through its VST 2 interface, as a host pays it: 60 s of stereo
// 44.1 kHz audio in blocks of 512 frames, once per oversampling setting, and the same signal through a peer
// plug-in (by default the triode stage of Debian's zam-plugins, when installed) in the same run. The rows are
// measured in turn, round after round (5 by default), and each row reports its median round, so that a burst
// of load on the machine lands in one round of one row instead of in the ratio. Prints CPU seconds per second
// of audio and the ratio to the peer.
#include "COptionParser.h"
#include "EmberCommands.h"
#include "ToolText.h"
#include "PluginHost.h"
#include "PluginRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace ember {

namespace {

// One table row: its shown name, its parameter setting ("Oversmp=VALUE" or empty), the CPU seconds
// of each round and the median that settle derives from them.
struct Row {
    std::string name;
    std::string setting;
    double cpuSeconds = 0.0;
    std::vector<double> rounds;

    // The median round: the middle one, or the mean of the two middle ones.
    void settle() {
        std::vector<double> sorted = rounds;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        // Rounds {3, 1, 2, 4} sort to 1, 2, 3, 4; n = 4 gives 0.5 * (2 + 3) = 2.5. A row with no
        // rounds, like an unmeasured peer, settles to 0.
        cpuSeconds = n == 0 ? 0.0 : n % 2 == 1 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
    }
};

// CPU time of this process; the plug-in runs on the calling thread and starts none of its own.
double cpuNow() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

Channels benchSignal(double rate, double seconds) {
    const double pi = 3.14159265358979323846;
    // Truncated: 44100 * 60 gives 2,646,000 frames per channel.
    std::size_t frames = static_cast<std::size_t>(rate * seconds);
    Channels signal(2, std::vector<double>(frames));
    // A fixed seed gives every row, round and run the same signal.
    uint32_t seed = 1;
    for (std::size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / rate;
        seed = seed * 1664525u + 1013904223u;
        // seed >> 8 keeps 24 bits and dividing by 16777216 maps them into [0, 1), so the noise
        // lies in [-0.025, 0.025). The right channel subtracts the same noise.
        double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.05;
        signal[0][i] = 0.4 * std::sin(2 * pi * 220.0 * t) + 0.2 * std::sin(2 * pi * 3300.0 * t) + noise;
        signal[1][i] = 0.4 * std::sin(2 * pi * 330.0 * t) + 0.1 * std::sin(2 * pi * 5100.0 * t) - noise;
    }
    return signal;
}

// A fresh instance is made each round, so no plug-in state carries over between rounds. Creating
// it and applying the setting fall outside the timed span; only runPlugin is timed.
bool measure(const PluginLibrary &library, const Channels &signal, const std::string &setting, Row &row,
             std::string &error) {
    const HostSettings host = HostSettings::realtime(44100.0);
    std::unique_ptr<PluginInstance> plugin = PluginInstance::create(library, host, error);
    if (!plugin)
        return false;
    offerChannelCount(*plugin, 2);
    if (!setting.empty() && !applyParamSetting(*plugin, setting, error))
        return false;
    RunOptions options;
    options.blockSize = 512;
    options.compensate = false;
    double start = cpuNow();
    RunResult result = runPlugin(*plugin, signal, options);
    // The time is recorded even when the run then reports failure through an empty output.
    row.rounds.push_back(cpuNow() - start);
    return !result.output.empty();
}

} // namespace

int runBench(int argc, char **argv) {
    std::string pluginPath = defaultPluginPath(), peerPath = "/usr/lib/vst/ZamTube-vst.so",
                settingList = "Auto,1x,2x,4x,8x";
    COptionParser options("ember bench");
    options.option("--plugin", "PATH", "the plug-in to measure (else the one built beside this tool)");
    options.option("--peer", "PATH|none",
                   "the plug-in measured for comparison (default "
                   "/usr/lib/vst/ZamTube-vst.so when it exists)");
    options.option("--seconds", "S", "the length of the test signal, 0 to 3600 (default 60)");
    options.option("--settings", "LIST",
                   "values of the parameter Oversmp to measure, comma-separated "
                   "(default Auto,1x,2x,4x,8x)");
    options.option("--rounds", "N",
                   "how often each row is measured, in turn; it reports its median (1 to 100, "
                   "default 5)");
    if (!options.parse(argc - 1, argv + 1))
        return options.exitCode();
    pluginPath = options.value("--plugin", pluginPath.c_str());
    peerPath = options.value("--peer", peerPath.c_str());
    settingList = options.value("--settings", settingList.c_str());
    double seconds = 60.0;
    // An unreadable value becomes 0 so that the range check below refuses it and echoes the text
    // given; the !(...) form also refuses NaN.
    if (const char *text = options.value("--seconds"); text != nullptr && !parseNumber(text, seconds))
        seconds = 0.0;
    if (!(seconds > 0.0 && seconds <= 3600.0))
        return options.refuse("--seconds", options.value("--seconds"), "the length is above 0 and at most 3600 s");
    double roundCount = 5.0;
    // A fractional count is treated like an unreadable one and refused.
    if (const char *text = options.value("--rounds");
        text != nullptr && (!parseNumber(text, roundCount) || roundCount != std::floor(roundCount)))
        roundCount = 0.0;
    if (!(roundCount >= 1.0 && roundCount <= 100.0))
        return options.refuse("--rounds", options.value("--rounds"), "the count is a whole number from 1 to 100");
    const int rounds = static_cast<int>(roundCount);
    std::string error;
    std::unique_ptr<PluginLibrary> library = PluginLibrary::load(pluginPath, error);
    if (!library) {
        std::fprintf(stderr, "ember bench: %s\n", error.c_str());
        return 1;
    }
    Channels signal = benchSignal(44100.0, seconds);
    std::vector<Row> rows;
    std::vector<std::string> settings;
    {
        // Made with default host settings only to read the name and find the parameter; it is
        // destroyed at the end of this block, before any measuring.
        std::unique_ptr<PluginInstance> probe = PluginInstance::create(*library, HostSettings{}, error);
        if (!probe) {
            std::fprintf(stderr, "ember bench: %s\n", error.c_str());
            return 1;
        }
        std::string name = probe->effectName();
        if (probe->findParam("Oversmp") >= 0) {
            std::size_t from = 0;
            // "Auto,,2x" gives Auto and 2x, with empty items skipped. For "Auto," the last pass
            // starts at the string's end, finds an empty item and stops at npos.
            while (from <= settingList.size()) {
                std::size_t comma = settingList.find(',', from);
                std::string value =
                    settingList.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
                if (!value.empty())
                    settings.push_back("Oversmp=" + value);
                if (comma == std::string::npos)
                    break;
                from = comma + 1;
            }
        }
        // A plug-in without Oversmp, or a list with no items, gets one row measured with its
        // parameters as they are.
        if (settings.empty())
            settings.push_back("");
        for (const std::string &setting : settings) {
            Row row;
            // substr(8) drops the eight characters of "Oversmp=", so a row reads like "Name 2x".
            row.name = name + (setting.empty() ? "" : " " + setting.substr(8));
            row.setting = setting;
            rows.push_back(row);
        }
    }
    Row peer;
    bool havePeer = false;
    std::unique_ptr<PluginLibrary> peerLibrary;
    // The peer is tried only when its path is not "none" and the file opens. If loading or
    // creating it fails, havePeer stays false and error keeps the reason for the message after the
    // loop.
    const bool peerWanted = peerPath != "none" && std::ifstream(peerPath).good();
    if (peerWanted) {
        peerLibrary = PluginLibrary::load(peerPath, error);
        std::unique_ptr<PluginInstance> probe =
            peerLibrary ? PluginInstance::create(*peerLibrary, HostSettings{}, error) : nullptr;
        if (probe) {
            peer.name = "peer " + probe->effectName();
            havePeer = true;
        }
    }
    // Rows are measured in turn within each round, so a burst of load hits one round of one row.
    for (int round = 0; round < rounds; ++round) {
        for (Row &row : rows)
            if (!measure(*library, signal, row.setting, row, error)) {
                std::fprintf(stderr, "ember bench: %s: %s\n", row.name.c_str(), error.c_str());
                return 1;
            }
        // A failing peer only stops further peer rounds, while a failing row ends the bench with
        // exit code 1.
        if (havePeer && !measure(*peerLibrary, signal, "", peer, error))
            havePeer = false;
    }
    if (peerWanted && !havePeer)
        std::fprintf(stderr, "ember bench: peer '%s' not measured: %s\n", peerPath.c_str(), error.c_str());
    for (Row &row : rows)
        row.settle();
    peer.settle();
    std::printf("%.0f s of stereo 44.1 kHz audio, blocks of 512 frames, 32-bit, through the VST 2 interface; "
                "the median of %d rounds\n",
                seconds, rounds);
    std::printf("| %-24s | %10s | %14s | %9s | %8s |\n", "plug-in / setting", "CPU s", "CPU s per s", "% of core",
                "vs peer");
    std::printf("|--------------------------|------------|----------------|-----------|----------|\n");
    auto print = [&](const Row &row) {
        // For example, 1.2 CPU seconds over 60 s of audio is 0.02, shown as 2.00% of a core.
        // Against a peer at 0.4 s the ratio is "3.00x"; without a measured peer it stays "-".
        double perSecond = row.cpuSeconds / seconds;
        char ratio[32] = "-";
        if (havePeer && peer.cpuSeconds > 0.0)
            std::snprintf(ratio, sizeof ratio, "%.2fx", row.cpuSeconds / peer.cpuSeconds);
        std::printf("| %-24s | %10.3f | %14.5f | %8.2f%% | %8s |\n", row.name.c_str(), row.cpuSeconds, perSecond,
                    100.0 * perSecond, ratio);
    };
    for (const Row &row : rows)
        print(row);
    // The peer's own row compares it with itself, so its ratio is 1.00x.
    if (havePeer)
        print(peer);
    return 0;
}

} // namespace ember
