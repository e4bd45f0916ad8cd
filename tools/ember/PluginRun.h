#pragma once
// Running audio through a hosted plug-in instance: signals as planar channels of doubles, block by block in
// either precision, with or without the plug-in's latency taken out.
#include "PluginHost.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ember {

using Channels = std::vector<std::vector<double>>;

struct RunOptions {
    int32_t blockSize = 1024;
    bool doublePrecision = false;
    // Drop the first latency samples of the output and feed as many zeros after the input, so that the
    // output lines up with the input and has its length.
    bool compensate = true;
    // Frames of silence processed and dropped before the input: a fresh instance's filters still glide to
    // their settings for its first 0.2 s or so, where a host's running instance has long settled.
    int32_t prerollFrames = 0;
};

struct RunResult {
    Channels output;
    int32_t latency = 0;   // the initial delay reported after resume
    int32_t ioChanges = 0; // latency or channel changes the plug-in announced while running
};

// Starts the instance (it must be stopped), processes the input in blocks and stops it again. The output has
// as many channels as the plug-in has outputs, or as the input when the plug-in was given fewer.
RunResult runPlugin(PluginInstance &plugin, const Channels &input, const RunOptions &options);

// Asks the plug-in to work on as many channels as the signal has (a speaker arrangement of that size for
// inputs and outputs); a plug-in that refuses keeps its own counts.
void offerChannelCount(PluginInstance &plugin, int32_t channels);

// The largest absolute sample of all channels, in dB relative to full scale (-inf for silence).
double peakDb(const Channels &signal);
std::string formatDb(double db);

// The lag (0..maxLag samples) at which the output's first channel best matches the input's, by
// cross-correlation over a window of the signal (either polarity); -1 when either is silent there.
int32_t measureLag(const Channels &input, const Channels &output, int32_t maxLag);

// The stretch of a signal of that length that measureLag correlates over: from its first tenth on (the start
// may be a fade-in), at most 16384 frames.
void lagWindow(int64_t length, int64_t &from, int64_t &count);

// The test signal of the tool: a sine sweep, a pause and a chord, in stereo.
Channels testSignal(double sampleRate);
// The frequency of the test signal's sweep at a frame; 0 past the sweep.
double testSweepFrequency(int64_t frame, double sampleRate);

// Applies "NAME=VALUE" to the instance (a host parameter name and a normalised value or a display text).
bool applyParamSetting(PluginInstance &plugin, const std::string &setting, std::string &error);
// Selects a program by index or by name.
bool selectProgram(PluginInstance &plugin, const std::string &program, std::string &error);

} // namespace ember
