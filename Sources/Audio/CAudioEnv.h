#pragma once
// The audio environment of one plug-in instance ("audio:audio-env", made from the run-time template "plugin"
// as "audio-env"): what every part of the engine shares about the host's audio stream. It processes nothing.
//
// The plug-in wrapper writes the host-side values; the output process writes the output latency; the
// parameter collector reads `active` under the lock when it queues a change; processes, the visualisation
// collector and the wrapper read the rest directly.
//
// Threads: `active` is written under the lock on the host's dispatcher thread. The other values are written
// on the dispatcher thread (resume) or the audio thread (time, latency) and read on other threads without a
// lock, so every value is an atomic: plain reads and writes of the field keep working, and no reader ever
// sees a torn or stale-forever value.
#include "Core/CObject.h"
#include "Core/CObjectClass.h"
#include "Platform/CCriticalSection.h"

#include <atomic>
#include <cstdint>

namespace tarn {

class CAudioEnv : public CObject {
public:
    CAudioEnv();
    ~CAudioEnv() override;

    // Initialisation: the base's init, then `vizFps` from the attribute "viz-fps" (0 when it is missing or is not a
    // number; "." or "," as the decimal separator).
    CError *init() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // Takes the next initial state for a noise generator: the process-wide seed counter's value, which then
    // goes up by one. The counter starts at the millisecond tick count when the library is loaded, so
    // generators made one after the other, and separate loads of the library, start from different states.
    static int32_t takeNoiseSeed();
    // The counter's current value, without taking it.
    static int32_t peekNoiseSeed();

    // Guards `active`.
    CCriticalSection lock;
    // Processing is switched on: set when the host resumes, cleared when it suspends (under the lock, only
    // when the value changes). While it is clear, queued parameter changes merge.
    std::atomic<uint8_t> active{0};
    // The host's sample rate (Hz) and block size (frames), written when processing resumes.
    std::atomic<double> sampleRate{44100.0};
    std::atomic<uint32_t> maxBlockSize{512};
    // Latency of the graph's output in samples, written by the output process.
    std::atomic<uint32_t> outputLatency{0};
    // Visualisation frames per second, from "viz-fps".
    std::atomic<double> vizFps{0.0};
    // The engine's time position in seconds: grows by frames / sampleRate after every block the wrapper runs.
    std::atomic<double> engineTime{0.0};
};

} // namespace tarn
