#pragma once
// The binary interface between a VST 2 host and a plug-in, as both sides of it are used in this project: the
// effect record the plug-in hands out, the two opcode sets (host to plug-in through the record's dispatcher,
// plug-in to host through the host's callback), their flags and the small records that travel with them.
// Names here are our own; the numbers, field order and record sizes are what every host of the interface
// expects, and the static checks below pin the sizes of the 64-bit layout.
//
// The header is used by the plug-in binding, by the command-line host and by the test fixtures; it includes
// nothing but the fixed-width types.
#include <cstddef>
#include <cstdint>

namespace tarn::vst {

struct EffectRecord;

// Every call between host and plug-in uses the platform's C calling convention (the only one on x64).
using HostCallback = intptr_t (*)(EffectRecord *effect, int32_t opcode, int32_t index, intptr_t value, void *ptr,
                                  float opt);
using DispatchProc = intptr_t (*)(EffectRecord *effect, int32_t opcode, int32_t index, intptr_t value, void *ptr,
                                  float opt);
using AccumulateProc = void (*)(EffectRecord *effect, float **inputs, float **outputs, int32_t frames);
using ReplaceProc = void (*)(EffectRecord *effect, float **inputs, float **outputs, int32_t frames);
using ReplaceDoubleProc = void (*)(EffectRecord *effect, double **inputs, double **outputs, int32_t frames);
using SetParameterProc = void (*)(EffectRecord *effect, int32_t index, float value);
using GetParameterProc = float (*)(EffectRecord *effect, int32_t index);
// The library's export: "VSTPluginMain" (and, for some Linux hosts, "main").
using EntryProc = EffectRecord *(*)(HostCallback host);

// A four-character code as the interface packs it: the first character in the most significant byte.
constexpr int32_t fourCC(char a, char b, char c, char d) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

// The first field of every effect record.
inline constexpr int32_t kEffectMagic = fourCC('V', 's', 't', 'P');
// The interface version this side speaks (2.4).
inline constexpr int32_t kInterfaceVersion = 2400;

// What the plug-in hands the host: one per instance, owned by the plug-in, valid until the close call.
struct EffectRecord {
    int32_t magic;                      // kEffectMagic
    DispatchProc dispatcher;            // every opcode of EffectOpcode
    AccumulateProc processAccumulating; // the interface's first process call; no longer used by hosts
    SetParameterProc setParameter;      // normalised value 0..1
    GetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;          // EffectFlag bits
    intptr_t hostReserved1; // the host's; the plug-in leaves both at 0
    intptr_t hostReserved2;
    int32_t initialDelay;                     // latency in samples, read by the host at resume
    int32_t realQualities;                    // unused
    int32_t offQualities;                     // unused
    float ioRatio;                            // unused
    void *object;                             // the plug-in's own instance
    void *user;                               // free for the plug-in's user
    int32_t uniqueID;                         // the plug-in code
    int32_t version;                          // the plug-in's version
    ReplaceProc processReplacing;             // 32-bit buffers, output replaced
    ReplaceDoubleProc processDoubleReplacing; // 64-bit buffers, output replaced
    char future[56];                          // zero
};

// Bits of EffectRecord::flags.
enum EffectFlag : int32_t {
    kFlagHasEditor = 1 << 0,
    kFlagCanReplacing = 1 << 4,
    kFlagProgramChunks = 1 << 5,
    kFlagIsSynth = 1 << 8,
    kFlagNoSoundInStop = 1 << 9,
    kFlagCanDoubleReplacing = 1 << 12,
};

// Host to plug-in, through EffectRecord::dispatcher.
enum EffectOpcode : int32_t {
    kEffOpen = 0,
    kEffClose = 1,      // the plug-in deletes itself
    kEffSetProgram = 2, // value: program index
    kEffGetProgram = 3,
    kEffSetProgramName = 4, // ptr: text of at most kProgramNameSize bytes
    kEffGetProgramName = 5, // ptr: buffer of kProgramNameSize bytes
    kEffGetParamLabel = 6,  // index, ptr: buffer of kParamTextSize bytes
    kEffGetParamDisplay = 7,
    kEffGetParamName = 8,
    kEffSetSampleRate = 10, // opt: sample rate
    kEffSetBlockSize = 11,  // value: largest block
    kEffMainsChanged = 12,  // value: 0 suspend, 1 resume
    kEffEditGetRect = 13,   // ptr: receives a pointer to a Rect
    kEffEditOpen = 14,      // ptr: the parent window
    kEffEditClose = 15,
    kEffEditIdle = 19,
    kEffIdentify = 22,
    kEffGetChunk = 23,      // index: 1 program, 0 bank; ptr: receives the data pointer; answer: size
    kEffSetChunk = 24,      // index as above; value: size; ptr: data
    kEffProcessEvents = 25, // ptr: Events
    kEffCanBeAutomated = 26,
    kEffString2Parameter = 27,
    kEffGetProgramNameIndexed = 29, // index: program; value: category; ptr: buffer of kProgramNameSize bytes
    kEffGetInputProperties = 33,
    kEffGetOutputProperties = 34,
    kEffGetPlugCategory = 35,
    kEffSetSpeakerArrangement = 42, // value: input SpeakerArrangement *, ptr: output SpeakerArrangement *
    kEffSetBypass = 44,
    kEffGetEffectName = 45,    // ptr: buffer of kEffectNameSize bytes
    kEffGetVendorString = 47,  // ptr: buffer of kVendorTextSize bytes
    kEffGetProductString = 48, // ptr: buffer of kProductTextSize bytes
    kEffGetVendorVersion = 49,
    kEffVendorSpecific = 50,
    kEffCanDo = 51, // ptr: capability text; answer 1 yes, -1 no, 0 do not know
    kEffGetTailSize = 52,
    kEffGetParameterProperties = 56,
    kEffGetVstVersion = 58,
    kEffEditKeyDown = 59,
    kEffEditKeyUp = 60,
    kEffSetEditKnobMode = 61,
    kEffGetMidiProgramName = 62,
    kEffGetCurrentMidiProgram = 63,
    kEffGetMidiProgramCategory = 64,
    kEffHasMidiProgramsChanged = 65,
    kEffGetMidiKeyName = 66,
    kEffBeginSetProgram = 67,
    kEffEndSetProgram = 68,
    kEffGetSpeakerArrangement = 69, // value: receives the input arrangement, ptr: the output one
    kEffShellGetNextPlugin = 70,
    kEffStartProcess = 71,
    kEffStopProcess = 72,
    kEffSetTotalSampleToProcess = 73,
    kEffSetPanLaw = 74,
    kEffBeginLoadBank = 75,
    kEffBeginLoadProgram = 76,
    kEffSetProcessPrecision = 77, // value: ProcessPrecision
    kEffGetNumMidiInputChannels = 78,
    kEffGetNumMidiOutputChannels = 79,
    kEffOpcodeCount = 80,
};

// Plug-in to host, through the host callback.
enum HostOpcode : int32_t {
    kHostAutomate = 0, // index: parameter, opt: normalised value
    kHostVersion = 1,  // answer: the host's interface version (0: a host of the first version)
    kHostCurrentId = 2,
    kHostIdle = 3,
    kHostGetTime = 7, // value: TimeFlag bits wanted; answer: TimeInfo * or 0
    kHostProcessEvents = 8,
    kHostIOChanged = 13,  // numInputs, numOutputs or initialDelay changed
    kHostSizeWindow = 15, // index: width, value: height
    kHostGetSampleRate = 16,
    kHostGetBlockSize = 17,
    kHostGetInputLatency = 18,
    kHostGetOutputLatency = 19,
    kHostGetCurrentProcessLevel = 23, // answer: ProcessLevel
    kHostGetAutomationState = 24,
    kHostGetVendorString = 32,  // ptr: buffer of kVendorTextSize bytes
    kHostGetProductString = 33, // ptr: buffer of kProductTextSize bytes
    kHostGetVendorVersion = 34,
    kHostVendorSpecific = 35,
    kHostCanDo = 37,
    kHostGetLanguage = 38,
    kHostGetDirectory = 41,
    kHostUpdateDisplay = 42,
    kHostBeginEdit = 43, // index: parameter
    kHostEndEdit = 44,   // index: parameter
    kHostOpenFileSelector = 45,
    kHostCloseFileSelector = 46,
};

// Answers of kHostGetCurrentProcessLevel.
enum ProcessLevel : int32_t {
    kLevelUnknown = 0,
    kLevelUser = 1,
    kLevelRealtime = 2,
    kLevelPrefetch = 3,
    kLevelOffline = 4,
};

// Values of kEffSetProcessPrecision.
enum ProcessPrecision : int32_t {
    kPrecision32 = 0,
    kPrecision64 = 1,
};

// Values answered by kEffGetPlugCategory.
enum PlugCategory : int32_t {
    kCategoryUnknown = 0,
    kCategoryEffect = 1,
    kCategorySynth = 2,
    kCategoryAnalysis = 3,
    kCategoryMastering = 4,
    kCategorySpatializer = 5,
    kCategoryRoomFx = 6,
    kCategorySurroundFx = 7,
    kCategoryRestoration = 8,
    kCategoryOfflineProcess = 9,
    kCategoryShell = 10,
    kCategoryGenerator = 11,
};

// Sizes of the text buffers each side hands the other, terminating zero included.
inline constexpr int32_t kParamTextSize = 8; // parameter name, label and display
inline constexpr int32_t kProgramNameSize = 24;
inline constexpr int32_t kEffectNameSize = 32;
inline constexpr int32_t kVendorTextSize = 64;
inline constexpr int32_t kProductTextSize = 64;
inline constexpr int32_t kSpeakerNameSize = 64;

// The host's transport and tempo, answered to kHostGetTime.
struct TimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags; // TimeFlag bits
};

enum TimeFlag : int32_t {
    kTimeTransportChanged = 1 << 0,
    kTimeTransportPlaying = 1 << 1,
    kTimeTransportCycleActive = 1 << 2,
    kTimeTransportRecording = 1 << 3,
    kTimeAutomationWriting = 1 << 6,
    kTimeAutomationReading = 1 << 7,
    kTimeNanosValid = 1 << 8,
    kTimePpqPosValid = 1 << 9,
    kTimeTempoValid = 1 << 10,
    kTimeBarsValid = 1 << 11,
    kTimeCyclePosValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kTimeSmpteValid = 1 << 14,
    kTimeClockValid = 1 << 15,
};

// One speaker of a channel layout.
struct SpeakerProperties {
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[kSpeakerNameSize];
    int32_t type;
    char future[28];
};

// A channel layout as the host sets and asks it; the interface's record has room for eight speakers, and a
// host with more channels hands a larger block of the same shape.
struct SpeakerArrangement {
    int32_t type;
    int32_t numChannels;
    SpeakerProperties speakers[8];
};

// The editor's rectangle, answered to kEffEditGetRect.
struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Events handed over by kEffProcessEvents; the plug-in reads only their count and types.
struct Event {
    int32_t type; // 1 MIDI
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

struct Events {
    int32_t numEvents;
    intptr_t reserved;
    Event *events[2]; // numEvents entries in fact
};

inline constexpr int32_t kEventMidi = 1;

static_assert(sizeof(void *) == 8, "the interface is laid out here for 64-bit builds");
static_assert(sizeof(EffectRecord) == 192 && offsetof(EffectRecord, numPrograms) == 40 &&
                  offsetof(EffectRecord, hostReserved1) == 64 && offsetof(EffectRecord, initialDelay) == 80 &&
                  offsetof(EffectRecord, object) == 96 && offsetof(EffectRecord, uniqueID) == 112 &&
                  offsetof(EffectRecord, processReplacing) == 120 && offsetof(EffectRecord, future) == 136,
              "effect record layout");
static_assert(sizeof(TimeInfo) == 88 && offsetof(TimeInfo, flags) == 84, "time record layout");
static_assert(sizeof(SpeakerProperties) == 112 && offsetof(SpeakerProperties, type) == 80, "speaker layout");
static_assert(sizeof(SpeakerArrangement) == 904, "speaker arrangement layout");
static_assert(sizeof(Rect) == 8, "rectangle layout");
static_assert(sizeof(Event) == 32 && offsetof(Events, events) == 16, "event layout");
static_assert(kEffectMagic == 0x56737450, "magic is 'VstP'");

} // namespace tarn::vst
