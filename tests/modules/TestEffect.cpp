// A small VST 2 effect for the tests of the hosts (the command-line host, the Windows test host and the
// third-party scanner check): two channels through a delay line, a gain and a polarity switch, three
// programs, state blobs, and the value-text vendor calls. It uses nothing but the interface header, so that a
// host check does not depend on the engine. Every output is exact: the delay is whole samples and the gain
// of the program "Unity" is 1. For the checks of the hosts' state comparison, the environment variable
// TEST_EFFECT_FAULT may ask for what a plug-in may do or get wrong: "noise" adds noise of +-1e-11 to the
// input from a generator each instance seeds for itself, as an anti-denormal guard does; "state" loads a program
// blob with its gain a hair (1e-5 of the range, 0.00036 dB) off.
#include "Audio/VST/VstAbi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(_WIN32)
// Exports the entry point with C linkage so that a host can find VSTPluginMain by its plain name;
// on Windows this is done through dllexport, elsewhere through default visibility.
#define TEST_EFFECT_EXPORT extern "C" __declspec(dllexport)
#else
#define TEST_EFFECT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using namespace tarn::vst;

// The order here fixes each parameter's index everywhere in the effect: 0 is gain, 1 is delay and
// 2 is invert.
constexpr int32_t kParamCount = 3; // Gain, Delay, Invert
constexpr int32_t kProgramCount = 3;
// Each delay line holds kMaxDelay + 1 samples. With 1001 slots, a delay of 1000 reads (writePos -
// 1000 + 1001) % 1001, the sample written 1000 frames earlier. A delay of 0 reads the slot just
// written.
constexpr int32_t kMaxDelay = 1000;
constexpr int32_t kChannels = 2;
constexpr uint32_t kProgramBlobId = 0x50584654; // "TFXP"
constexpr uint32_t kBankBlobId = 0x42584654;    // "TFXB"

// The normalised gain value that maps to 0 dB: -24 + 36 * 24/36 = 0. process compares against this
// exact float to make the gain exactly 1.
const float kUnity = 24.0f / 36.0f;

const char *const kParamNames[kParamCount] = {"Gain", "Delay", "Invert"};
const char *const kParamLabels[kParamCount] = {"dB", "smp", ""};

// Blobs copy this struct byte for byte, so its size is part of the blob format: setChunk accepts
// only 4 + sizeof(Program) bytes for a program, or 8 + 3 * sizeof(Program) bytes for a bank.
struct Program {
    char name[kProgramNameSize];
    float values[kParamCount];
};

// Maps the normalised range 0..1 onto -24..+12 dB; for example, 12/36 gives -12 dB for "Quiet".
double gainDb(float value) { return -24.0 + 36.0 * value; }
// Rounds to whole samples; for example, 0.1 gives 100 samples for "Late".
int32_t delaySamples(float value) { return static_cast<int32_t>(std::lround(value * kMaxDelay)); }

// Copies at most size - 1 characters and always writes the terminating zero, so size must be at
// least 1.
void copyText(char *to, const char *text, int32_t size) {
    std::strncpy(to, text, static_cast<std::size_t>(size - 1));
    to[size - 1] = 0;
}

// The variable is read at each call, so it is checked once per instance for "noise" and at each
// program-blob load for "state".
bool hasFault(const char *fault) {
    const char *asked = std::getenv("TEST_EFFECT_FAULT");
    return asked != nullptr && std::strcmp(asked, fault) == 0;
}

// The seeds of the instances' noise generators: each instance its own.
uint32_t nextNoiseSeed = 12345;

// The host holds record, and record.object points back to this instance, which is how the entry
// functions find it through of(). values holds the live parameters; programs[current] receives
// them only on a program switch or when a bank blob is made.
struct TestEffect {
    EffectRecord record{};
    HostCallback host;
    Program programs[kProgramCount];
    int32_t current = 0;
    float values[kParamCount];
    double rate = 44100.0;
    std::vector<double> line[kChannels];
    int32_t writePos = 0;
    std::vector<unsigned char> blob;
    bool doublePrecision = false;
    const bool noise = hasFault("noise");
    // Each construction takes the next count. Multiplying by an odd constant modulo 2^32 gives
    // distinct seeds for distinct counts, so instances made one after another draw different
    // noise.
    uint32_t noiseState = nextNoiseSeed++ * 2654435761u;

    // The programs start as Unity (0 dB), Quiet (-12 dB) and Late (0 dB with 100 samples of
    // delay). The instance starts on program 0 with silent delay lines.
    explicit TestEffect(HostCallback callback) : host(callback) {
        const float unity = kUnity;
        Program made[kProgramCount] = {
            {"Unity", {unity, 0.0f, 0.0f}}, {"Quiet", {12.0f / 36.0f, 0.0f, 0.0f}}, {"Late", {unity, 0.1f, 0.0f}}};
        std::memcpy(programs, made, sizeof(programs));
        std::memcpy(values, programs[0].values, sizeof(values));
        for (std::vector<double> &channel : line)
            channel.assign(kMaxDelay + 1, 0.0);
    }

    // Out-of-range indices and non-finite values are dropped; other values are clamped to 0..1.
    // Only a change in the whole-sample delay updates initialDelay and tells the host through
    // kHostIOChanged.
    void setValue(int32_t index, float value) {
        if (index < 0 || index >= kParamCount || !std::isfinite(value))
            return;
        value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
        int32_t delayBefore = delaySamples(values[1]);
        values[index] = value;
        if (index == 1 && delaySamples(value) != delayBefore) {
            record.initialDelay = delaySamples(value);
            host(&record, kHostIOChanged, 0, 0, nullptr, 0.0f);
        }
    }

    // Gain is shown in dB with one decimal, delay in samples, and invert as On at 0.5 or more. An
    // index outside 0..2 gives empty text.
    void display(int32_t index, float value, char *text) {
        char made[32] = "";
        if (index == 0)
            std::snprintf(made, sizeof made, "%.1f", gainDb(value));
        else if (index == 1)
            std::snprintf(made, sizeof made, "%d", delaySamples(value));
        else if (index == 2)
            std::snprintf(made, sizeof made, "%s", value >= 0.5f ? "On" : "Off");
        copyText(text, made, kParamTextSize);
    }

    // Text to normalised value; false when the text does not read.
    bool parse(int32_t index, const char *text, float &value) {
        // Invert accepts only the exact words, and "On" is told from "Off" by its second letter.
        if (index == 2) {
            if (!std::strcmp(text, "On") || !std::strcmp(text, "Off")) {
                value = text[1] == 'n' ? 1.0f : 0.0f;
                return true;
            }
            return false;
        }
        // Gain and delay need a number, then optional spaces, then either nothing or their unit.
        // For example, "-12 dB" gives (-12 + 24) / 36 = 1/3, and "100 smp" gives 0.1.
        char *end = nullptr;
        double number = std::strtod(text, &end);
        if (end == text)
            return false;
        while (*end == ' ')
            ++end;
        if (index == 0 && (*end == 0 || !std::strcmp(end, "dB")))
            value = static_cast<float>((number + 24.0) / 36.0);
        else if (index == 1 && (*end == 0 || !std::strcmp(end, "smp")))
            value = static_cast<float>(number / kMaxDelay);
        else
            return false;
        // The result is clamped yet still accepted, so "+30 dB" reads as 1, which is +12 dB.
        value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
        return true;
    }

    template <typename Sample>
    void process(Sample **inputs, Sample **outputs, int32_t frames) {
        // Converts dB to a linear factor; for example, -12 dB gives about 0.251. Invert flips the
        // sign of the factor.
        double gain = std::pow(10.0, gainDb(values[0]) / 20.0) * (values[2] >= 0.5f ? -1.0 : 1.0);
        // The value of 0 dB gives exactly 1, so that unity programs pass audio unchanged.
        if (values[0] == kUnity)
            gain = values[2] >= 0.5f ? -1.0 : 1.0;
        int32_t delay = delaySamples(values[1]);
        int32_t size = kMaxDelay + 1;
        for (int32_t i = 0; i < frames; ++i) {
            for (int32_t c = 0; c < kChannels; ++c) {
                // Each frame writes the input before reading the delayed sample, so a delay of 0
                // passes the current input straight through. A null input channel writes silence.
                // A null output channel is skipped, but its line still advances.
                line[c][writePos] = inputs[c] != nullptr ? static_cast<double>(inputs[c][i]) : 0.0;
                if (noise) {
                    noiseState = noiseState * 1664525u + 1013904223u;
                    // Bit 23 of the generator state picks the sign, so every added sample is
                    // exactly +1e-11 or -1e-11.
                    line[c][writePos] += (noiseState & 0x800000u) != 0 ? 1e-11 : -1e-11;
                }
                double out = line[c][(writePos - delay + size) % size] * gain;
                if (outputs[c] != nullptr)
                    outputs[c][i] = static_cast<Sample>(out);
            }
            // Both channels share one write position, and it advances once per frame.
            writePos = (writePos + 1) % size;
        }
    }

    // Writes the value little-endian, low byte first, which matches how setChunk rebuilds ids and
    // indices.
    void putU32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            blob.push_back(static_cast<unsigned char>(value >> shift));
    }

    // A program blob holds the id, then the current program carrying the live values. A bank blob
    // first stores the live values into programs[current], then holds the id, the current index
    // and all three programs. The returned pointer refers to blob and stays valid only until the
    // next call.
    intptr_t getChunk(bool program, void **data) {
        blob.clear();
        putU32(program ? kProgramBlobId : kBankBlobId);
        if (!program) {
            std::memcpy(programs[current].values, values, sizeof(values));
            putU32(static_cast<uint32_t>(current));
        }
        auto append = [this](const Program &p) {
            const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&p);
            blob.insert(blob.end(), bytes, bytes + sizeof(Program));
        };
        if (program) {
            Program now = programs[current];
            std::memcpy(now.values, values, sizeof(values));
            append(now);
        } else {
            for (const Program &p : programs)
                append(p);
        }
        *data = blob.data();
        return static_cast<intptr_t>(blob.size());
    }

    // A blob of the wrong kind or size changes nothing.
    intptr_t setChunk(bool program, const unsigned char *data, intptr_t size) {
        std::size_t want = program ? 4 + sizeof(Program) : 8 + kProgramCount * sizeof(Program);
        if (data == nullptr || size != static_cast<intptr_t>(want))
            return 0;
        uint32_t id = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                      static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
        if (id != (program ? kProgramBlobId : kBankBlobId))
            return 0;
        if (program) {
            Program read;
            std::memcpy(&read, data + 4, sizeof read);
            // Forces a terminating zero, so a name without one cannot run past the array.
            read.name[kProgramNameSize - 1] = 0;
            // The name is taken as it stands, but the values go through setValue, which clamps
            // them and drops any that are not finite. programs[current].values stays unchanged
            // until the next save.
            std::memcpy(programs[current].name, read.name, kProgramNameSize);
            if (hasFault("state"))
                read.values[0] += 1e-5f;
            for (int32_t i = 0; i < kParamCount; ++i)
                setValue(i, read.values[i]);
            return 1;
        }
        uint32_t index = static_cast<uint32_t>(data[4]) | static_cast<uint32_t>(data[5]) << 8 |
                         static_cast<uint32_t>(data[6]) << 16 | static_cast<uint32_t>(data[7]) << 24;
        // An out-of-range index rejects the whole bank before anything is copied.
        if (index >= kProgramCount)
            return 0;
        // Bank values are stored raw and are clamped only where setValue applies the current
        // program's values to the live parameters.
        std::memcpy(programs, data + 8, sizeof programs);
        for (Program &p : programs)
            p.name[kProgramNameSize - 1] = 0;
        current = static_cast<int32_t>(index);
        for (int32_t i = 0; i < kParamCount; ++i)
            setValue(i, programs[current].values[i]);
        return 1;
    }

    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void *ptr, float opt) {
        char *text = static_cast<char *>(ptr);
        switch (opcode) {
        // The record lives inside the instance, so the host must not use the pointer after close.
        case kEffClose:
            delete this;
            return 1;
        case kEffSetProgram:
            if (value >= 0 && value < kProgramCount) {
                // Saves the live values into the outgoing program, so switching back to it
                // restores the edits.
                std::memcpy(programs[current].values, values, sizeof(values));
                current = static_cast<int32_t>(value);
                for (int32_t i = 0; i < kParamCount; ++i)
                    setValue(i, programs[current].values[i]);
            }
            return 0;
        case kEffGetProgram:
            return current;
        case kEffSetProgramName:
            copyText(programs[current].name, text, kProgramNameSize);
            return 0;
        case kEffGetProgramName:
            copyText(text, programs[current].name, kProgramNameSize);
            return 0;
        case kEffGetProgramNameIndexed:
            if (index < 0 || index >= kProgramCount)
                return 0;
            copyText(text, programs[index].name, kProgramNameSize);
            return 1;
        case kEffGetParamName:
        case kEffGetParamLabel:
        case kEffGetParamDisplay:
            // An index outside 0..2 gets empty text.
            if (index < 0 || index >= kParamCount) {
                text[0] = 0;
                return 0;
            }
            if (opcode == kEffGetParamDisplay)
                display(index, values[index], text);
            else
                copyText(text, opcode == kEffGetParamName ? kParamNames[index] : kParamLabels[index], kParamTextSize);
            return 0;
        case kEffSetSampleRate:
            rate = opt;
            return 0;
        case kEffSetBlockSize:
            return 0;
        case kEffMainsChanged:
            // Resume starts from silence and reports the delay in force.
            if (value != 0) {
                record.initialDelay = delaySamples(values[1]);
                for (std::vector<double> &channel : line)
                    std::fill(channel.begin(), channel.end(), 0.0);
                writePos = 0;
            }
            return 0;
        case kEffGetChunk:
            // A non-zero index selects a program blob; zero selects the bank.
            return getChunk(index != 0, static_cast<void **>(ptr));
        case kEffSetChunk:
            return setChunk(index != 0, static_cast<const unsigned char *>(ptr), value);
        case kEffGetEffectName:
            copyText(text, "TestEffect", kEffectNameSize);
            return 1;
        case kEffGetVendorString:
            copyText(text, "Tarnwell Tests", kVendorTextSize);
            return 1;
        case kEffGetProductString:
            copyText(text, "Tarnwell Tests TestEffect", kProductTextSize);
            return 1;
        case kEffGetVendorVersion:
            return 0x10000;
        case kEffGetVstVersion:
            return kInterfaceVersion;
        case kEffGetPlugCategory:
            return kCategoryEffect;
        case kEffCanBeAutomated:
            return 1;
        case kEffSetProcessPrecision:
            // Any other precision is refused with 0, and the current setting stays.
            if (value != kPrecision32 && value != kPrecision64)
                return 0;
            doublePrecision = value == kPrecision64;
            return 1;
        case kEffCanDo:
            if (text != nullptr && !std::strcmp(text, "hasCockosExtensions"))
                return static_cast<intptr_t>(0xBEEF0000);
            return 0;
        case kEffVendorSpecific:
            // Parameter text to value (27) and value to text (7): the extensions a host uses for both.
            if ((index == 27 || index == 7) && text != nullptr) {
                // Here value carries the parameter index, not a parameter value.
                if (value < 0 || value >= kParamCount) {
                    text[0] = 0;
                } else if (index == 7) {
                    display(static_cast<int32_t>(value), opt, text);
                } else {
                    // Text that does not read leaves the live value in place. Either way, the
                    // result is written back as text into the same buffer.
                    float parsed = values[value];
                    parse(static_cast<int32_t>(value), text, parsed);
                    std::snprintf(text, 16, "%f", static_cast<double>(parsed));
                }
                return 0xBEEF;
            }
            return 0;
        default:
            return 0;
        }
    }
};

// Only a record carrying the magic number is treated as this effect. A null or foreign record
// makes every entry do nothing and answer 0.
TestEffect *of(EffectRecord *effect) {
    return effect != nullptr && effect->magic == kEffectMagic ? static_cast<TestEffect *>(effect->object) : nullptr;
}

intptr_t dispatchEntry(EffectRecord *effect, int32_t opcode, int32_t index, intptr_t value, void *ptr, float opt) {
    TestEffect *self = of(effect);
    return self != nullptr ? self->dispatch(opcode, index, value, ptr, opt) : 0;
}
void setParameterEntry(EffectRecord *effect, int32_t index, float value) {
    if (TestEffect *self = of(effect))
        self->setValue(index, value);
}
float getParameterEntry(EffectRecord *effect, int32_t index) {
    TestEffect *self = of(effect);
    return self != nullptr && index >= 0 && index < kParamCount ? self->values[index] : 0.0f;
}
void processEntry(EffectRecord *effect, float **inputs, float **outputs, int32_t frames) {
    if (TestEffect *self = of(effect))
        self->process(inputs, outputs, frames);
}
void processDoubleEntry(EffectRecord *effect, double **inputs, double **outputs, int32_t frames) {
    if (TestEffect *self = of(effect))
        self->process(inputs, outputs, frames);
}

} // namespace

TEST_EFFECT_EXPORT EffectRecord *VSTPluginMain(HostCallback host) {
    // The host must answer its version with a non-zero value, or no instance is made. The nothrow
    // allocation turns an allocation failure into a null return.
    if (host == nullptr || host(nullptr, kHostVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    auto *self = new (std::nothrow) TestEffect(host);
    if (self == nullptr)
        return nullptr;
    EffectRecord &r = self->record;
    r.magic = kEffectMagic;
    r.dispatcher = dispatchEntry;
    r.setParameter = setParameterEntry;
    r.getParameter = getParameterEntry;
    r.numPrograms = kProgramCount;
    r.numParams = kParamCount;
    r.numInputs = kChannels;
    r.numOutputs = kChannels;
    // These flags declare float and double processing and chunk-based state, so state travels
    // through getChunk and setChunk.
    r.flags = kFlagCanReplacing | kFlagCanDoubleReplacing | kFlagProgramChunks;
    r.ioRatio = 1.0f;
    r.object = self;
    r.uniqueID = fourCC('t', 'F', 'x', '1');
    r.version = 1;
    r.processReplacing = processEntry;
    r.processDoubleReplacing = processDoubleEntry;
    return &r;
}
