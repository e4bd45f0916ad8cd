#include "Audio/VST/CAudioWrapperVST.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioExtParam.h"
#include "Audio/CAudioExtParamList.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioVizCollector.h"
#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioPreset.h"
#include "Audio/Processes/CModOutput.h"
#include "Audio/VST/CAudioWrapperVSTEditor.h"
#include "Core/CArray.h"
#include "Core/CGlobalData.h"
#include "Core/CObject.h"
#include "Core/CSystem.h"
#include "Core/DebugLog.h"
#include "Platform/CCriticalSection.h"
#include "Platform/CFloatControlGuard.h"
#include "Platform/Window.h"
#include "UI/FocusOnMousePress.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace tarn {

using namespace vst;

namespace {

const char *const kUnit = "Sources/Audio/VST/CAudioWrapperVST";

// The category names a description may give in "plugin-category-vst", with the values the host expects.
const struct {
    const char *name;
    int32_t value;
} kCategories[] = {{"kPlugCategUnknown", kCategoryUnknown},
                   {"kPlugCategEffect", kCategoryEffect},
                   {"kPlugCategSynth", kCategorySynth},
                   {"kPlugCategAnalysis", kCategoryAnalysis},
                   {"kPlugCategMastering", kCategoryMastering},
                   {"kPlugCategSpacializer", kCategorySpatializer},
                   {"kPlugCategRoomFx", kCategoryRoomFx},
                   {"kPlugSurroundFx", kCategorySurroundFx},
                   {"kPlugCategRestoration", kCategoryRestoration},
                   {"kPlugCategOfflineProcess", kCategoryOfflineProcess},
                   {"kPlugCategShell", kCategoryShell},
                   {"kPlugCategGenerator", kCategoryGenerator}};

// The plug-in's own version in its record, and the answer to the host's identify call.
constexpr int32_t kRecordVersion = 1;
constexpr intptr_t kIdentifyAnswer = fourCC('N', 'v', 'E', 'f');

// Hosts of an interface version below this one get two channels.
constexpr int32_t kMultichannelHostVersion = 2300;
// A host product that gets two channels whatever version it reports.
const char *const kTwoChannelProduct = "Sony ACID Pro";
// Host products known to call processing and suspend/resume at the same time: they get the processing lock.
const char *const kConcurrentHostPatterns[] = {"*WaveLab*", "*Samplitude*", "*Tracktion*"};
constexpr uint32_t kProcessingLockSpin = 4000;
// The host vendor whose hosts route keys to the plug-in themselves.
const char *const kKeyRoutingVendor = "Steinberg";

// Vendor calls: the four-character code of the mouse-wheel call and its value, the capability text of the
// value-text extensions with the answer that says they are there, and the answer of the extension calls.
constexpr intptr_t kWheelVendor = fourCC('s', 't', 'C', 'A');
constexpr intptr_t kWheelValue = fourCC('W', 'h', 'e', 'e');
const char *const kExtensionsCapability = "hasCockosExtensions";
constexpr intptr_t kExtensionsPresent = static_cast<intptr_t>(0xBEEF0000u);
constexpr intptr_t kExtensionAnswer = 0xBEEF;
// The host's text of a value, read up to this many bytes; the normalised value written back ("1.000000" at
// most, with its terminator).
constexpr std::size_t kTypedTextSize = 256;
constexpr std::size_t kNormalizedTextSize = sizeof "1.000000";

// The speakers an arrangement record has room for; a host with more channels hands a larger block.
constexpr int32_t kRecordSpeakers =
    static_cast<int32_t>(sizeof(SpeakerArrangement::speakers) / sizeof(SpeakerProperties));

// Every live instance: a host that calls with a closed or foreign record reaches nothing. The records of the
// first kRecordSlots live instances are also kept in slots that the audio thread reads without the lock (it
// compares addresses only and reaches the instance through the record it was handed); the slots and the
// overflow count change under the lock.
constexpr int32_t kRecordSlots = 64;
struct CLiveInstances {
    CCriticalSection lock;
    CArray<CAudioWrapperVST *> list;
    std::atomic<EffectRecord *> records[kRecordSlots] = {};
    std::atomic<int32_t> overflow{0};
};
CLiveInstances &liveInstances() {
    static CLiveInstances live;
    return live;
}

void addLive(CAudioWrapperVST *instance) {
    CLiveInstances &live = liveInstances();
    CCriticalSectionLock hold(live.lock);
    live.list.append(instance);
    for (std::atomic<EffectRecord *> &slot : live.records)
        if (slot.load(std::memory_order_relaxed) == nullptr) {
            slot.store(instance->getRecord(), std::memory_order_release);
            return;
        }
    live.overflow.fetch_add(1, std::memory_order_relaxed);
}

void removeLive(CAudioWrapperVST *instance) {
    CLiveInstances &live = liveInstances();
    CCriticalSectionLock hold(live.lock);
    for (int32_t i = 0; i < live.list.count(); ++i)
        if (live.list[i] == instance) {
            live.list.remove(i);
            for (std::atomic<EffectRecord *> &slot : live.records)
                if (slot.load(std::memory_order_relaxed) == instance->getRecord()) {
                    slot.store(nullptr, std::memory_order_release);
                    return;
                }
            live.overflow.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
}

// The instance of a record on the audio thread: without a lock while the record sits in a slot.
CAudioWrapperVST *liveForProcessing(EffectRecord *effect) {
    if (effect == nullptr)
        return nullptr;
    CLiveInstances &live = liveInstances();
    for (const std::atomic<EffectRecord *> &slot : live.records)
        if (slot.load(std::memory_order_acquire) == effect)
            return static_cast<CAudioWrapperVST *>(effect->object);
    return live.overflow.load(std::memory_order_relaxed) > 0 ? CAudioWrapperVST::fromRecord(effect) : nullptr;
}

// A process-wide copy of an arrangement of any channel count.
SpeakerArrangement *copyArrangement(const SpeakerArrangement *source) {
    int32_t channels = source->numChannels < 0 ? 0 : source->numChannels;
    std::size_t bytes = sizeof(SpeakerArrangement);
    // Host quirk: beyond the record's speakers the host's block is larger than the record; copy all of it.
    if (channels > kRecordSpeakers)
        bytes += static_cast<std::size_t>(channels - kRecordSpeakers) * sizeof(SpeakerProperties);
    auto *copy = static_cast<SpeakerArrangement *>(::operator new(bytes, std::nothrow));
    if (copy != nullptr)
        std::memcpy(static_cast<void *>(copy), source, bytes);
    return copy;
}

void freeArrangement(SpeakerArrangement *&arrangement) {
    ::operator delete(arrangement);
    arrangement = nullptr;
}

// The record's entries: check the record, guard the floating-point word, keep exceptions inside.
intptr_t dispatchEntry(EffectRecord *effect, int32_t opcode, int32_t index, intptr_t value, void *ptr, float opt) {
    platform::CFloatControlGuard guard;
    CAudioWrapperVST *self = CAudioWrapperVST::fromRecord(effect);
    if (self == nullptr)
        return 0;
    try {
        return self->dispatch({opcode, index, value, ptr, opt});
    } catch (...) {
        CString line("VST dispatcher: opcode ");
        line.append(CString::fromInt(opcode));
        line.append(CString(" ended in an exception."));
        writeDebugLog(line);
        return 0;
    }
}

void setParameterEntry(EffectRecord *effect, int32_t index, float value) {
    platform::CFloatControlGuard guard;
    CAudioWrapperVST *self = CAudioWrapperVST::fromRecord(effect);
    if (self == nullptr)
        return;
    try {
        self->setParameter(index, value);
    } catch (...) {
        writeDebugLog(CString("VST setParameter ended in an exception."));
    }
}

float getParameterEntry(EffectRecord *effect, int32_t index) {
    platform::CFloatControlGuard guard;
    CAudioWrapperVST *self = CAudioWrapperVST::fromRecord(effect);
    if (self == nullptr)
        return 0.0f;
    try {
        return self->getParameter(index);
    } catch (...) {
        writeDebugLog(CString("VST getParameter ended in an exception."));
        return 0.0f;
    }
}

template <class Sample>
void processEntry(EffectRecord *effect, Sample **inputs, Sample **outputs, int32_t frames) {
    platform::CFloatControlGuard guard;
    CAudioWrapperVST *self = liveForProcessing(effect);
    if (self == nullptr)
        return;
    // The host's audio thread: every log line of the block, the exception's too, waits for a later flush.
    CDebugLogDeferral deferral;
    try {
        self->processBlock(reinterpret_cast<const void *const *>(inputs), reinterpret_cast<void *const *>(outputs),
                           frames, sizeof(Sample) == sizeof(double));
    } catch (...) {
        writeDebugLog(CString("VST process call ended in an exception."));
    }
}

void processReplacingEntry(EffectRecord *effect, float **inputs, float **outputs, int32_t frames) {
    processEntry(effect, inputs, outputs, frames);
}

void processDoubleReplacingEntry(EffectRecord *effect, double **inputs, double **outputs, int32_t frames) {
    processEntry(effect, inputs, outputs, frames);
}

// Holds the optional processing lock for a scope.
class CProcessingHold {
public:
    explicit CProcessingHold(CCriticalSection *lock) : m_lock(lock) {
        if (m_lock != nullptr)
            m_lock->enter();
    }
    ~CProcessingHold() {
        if (m_lock != nullptr)
            m_lock->leave();
    }
    CProcessingHold(const CProcessingHold &) = delete;
    CProcessingHold &operator=(const CProcessingHold &) = delete;

private:
    CCriticalSection *m_lock;
};

} // namespace

CAudioWrapperVST::CAudioWrapperVST(HostCallback host) : m_host(host) {
    m_record.magic = kEffectMagic;
    m_record.dispatcher = dispatchEntry;
    m_record.setParameter = setParameterEntry;
    m_record.getParameter = getParameterEntry;
    m_record.processReplacing = processReplacingEntry;
    m_record.processDoubleReplacing = processDoubleReplacingEntry;
    m_record.numPrograms = 1;
    m_record.numParams = 1;
    m_record.numInputs = 1;
    m_record.numOutputs = 1;
    m_record.ioRatio = 1.0f;
    m_record.object = this;
    m_record.version = kRecordVersion;
    addLive(this);
}

CAudioWrapperVST::~CAudioWrapperVST() {
    removeLive(this);
    if (m_editor != nullptr)
        m_editor->close();
    freeArrangement(m_inputArrangement);
    freeArrangement(m_outputArrangement);
    delete m_processingLock;
    delete m_editor;
}

CAudioWrapperVST *CAudioWrapperVST::fromRecord(EffectRecord *effect) {
    if (effect == nullptr)
        return nullptr;
    CLiveInstances &live = liveInstances();
    CCriticalSectionLock hold(live.lock);
    for (CAudioWrapperVST *instance : live.list)
        if (instance->getRecord() == effect)
            return instance;
    return nullptr;
}

EffectRecord *CAudioWrapperVST::create(HostCallback host) {
    if (host == nullptr)
        return nullptr;
    // Host quirk: a host that does not tell its version is not one we can serve; it gets no instance.
    if (host(nullptr, kHostVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    platform::CFloatControlGuard guard;
    auto *instance = new CAudioWrapperVST(host);
    if (instance == nullptr)
        return nullptr;
    if (CError *error = instance->init()) {
        CSystem::showFatalError(withLocation(error, kUnit, __LINE__));
        delete instance;
        return nullptr;
    }
    return instance->getRecord();
}

intptr_t CAudioWrapperVST::callHost(int32_t opcode, int32_t index, intptr_t value, void *ptr, float opt) {
    return m_host != nullptr ? m_host(&m_record, opcode, index, value, ptr, opt) : 0;
}

bool CAudioWrapperVST::allowsMultichannel(int32_t hostVersion, bool force2ch, const CString &product) {
    // Host quirk: older hosts, and one product of any version, cannot take more than a stereo pair.
    return hostVersion >= kMultichannelHostVersion && !force2ch && !product.equals(kTwoChannelProduct);
}

bool CAudioWrapperVST::wantsProcessingLock(const CString &setting, const CString &product) {
    if (isSwitchOn(setting))
        return true;
    // Host quirk: these hosts process on one thread while they suspend or resume on another.
    bool matches = false;
    for (const char *pattern : kConcurrentHostPatterns)
        matches = product.matchWildcard(pattern) || matches;
    return matches;
}

bool CAudioWrapperVST::takesFocusOnClick() { return focusOnMousePress(); }

CError *CAudioWrapperVST::init() {
    if (CError *error = CAudioWrapper::init())
        return withLocation(error, kUnit, __LINE__);

    // Host quirk: a host of the interface's first version answers 0 to the version call.
    m_hostVersion = static_cast<int32_t>(callHost(kHostVersion));
    if (m_hostVersion == 0)
        m_hostVersion = 1;
    char text[kProductTextSize + 1] = {};
    if (callHost(kHostGetProductString, 0, 0, text) != 0) {
        // Host quirk: a host may fill the whole buffer without a terminator.
        text[kProductTextSize] = 0;
        m_hostProduct.assign(text);
    }
    std::memset(text, 0, sizeof text);
    if (callHost(kHostGetVendorString, 0, 0, text) != 0) {
        // Host quirk: the same for the vendor text.
        text[kVendorTextSize] = 0;
        m_hostVendor.assign(text);
    }
    m_doublePrecision = false;
    bool multichannel = allowsMultichannel(m_hostVersion, m_force2ch, m_hostProduct);

    CGlobalData *global = CGlobalData::get();
    CString sync = global != nullptr ? global->readString("vst-func-sync", "0") : CString("0");
    if (wantsProcessingLock(sync, m_hostProduct)) {
        delete m_processingLock;
        m_processingLock = new CCriticalSection(kProcessingLockSpin);
    }
    // Host quirk: this vendor's hosts route keys to the plug-in themselves; taking the focus on a click would
    // steal them.
    setFocusOnMousePress(!m_hostVendor.equals(kKeyRoutingVendor));

    m_record.uniqueID = static_cast<int32_t>(m_pluginCode);
    m_record.numPrograms = m_registry->getProgramCount();
    // The host's parameters are the entries of the instance's host parameter list.
    m_record.numParams = m_extParams->params.count();
    m_record.flags |= kFlagProgramChunks | kFlagCanReplacing | kFlagCanDoubleReplacing;
    if (!multichannel)
        m_intChannelCount = 2;
    m_declaredInputs = m_intChannelCount;
    m_declaredOutputs = m_intChannelCount;
    m_record.numInputs = m_declaredInputs;
    m_record.numOutputs = m_declaredOutputs;
    setChannelLabels(nullptr, m_declaredInputs);

    activate();
    m_editor = new CAudioWrapperVSTEditor(m_windowWidth, m_windowHeight);
    m_editor->setEngineRoot(m_root);
    // An editor is announced only where its window can be seen; elsewhere a host shows its own parameter view
    // instead of an editor that cannot appear.
    if (platform::windowsAreVisible())
        m_record.flags |= kFlagHasEditor;
    return nullptr;
}

void CAudioWrapperVST::copyText(const CString &text, char *buffer, int32_t size) {
    if (buffer == nullptr || size <= 0)
        return;
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    int32_t count = text.length() < size - 1 ? text.length() : size - 1;
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = static_cast<char>(text.charAt(i) & 0xFF);
}

int32_t CAudioWrapperVST::hostAutomate(int32_t index, float value) {
    if (!m_ready)
        return 0;
    return static_cast<int32_t>(callHost(kHostAutomate, index, 0, nullptr, value));
}

void CAudioWrapperVST::hostUpdateDisplay() { callHost(kHostUpdateDisplay); }
void CAudioWrapperVST::hostBeginEdit(int32_t index) { callHost(kHostBeginEdit, index); }
void CAudioWrapperVST::hostEndEdit(int32_t index) { callHost(kHostEndEdit, index); }

int32_t CAudioWrapperVST::hostSizeWindow(int32_t width, int32_t height) {
    if (m_editor == nullptr)
        return 1;
    m_editor->setSize(width, height);
    return static_cast<int32_t>(callHost(kHostSizeWindow, width, height));
}

// One line per opcode: the named handler, or the interface's default answer.
intptr_t CAudioWrapperVST::dispatch(const CDispatchArgs &args) {
    switch (args.opcode) {
    case kEffOpen:
        return 0;
    case kEffClose:
        delete this;
        return 1;
    case kEffSetProgram:
        return onSetProgram(args);
    case kEffGetProgram:
        return onGetProgram(args);
    case kEffSetProgramName:
        return onSetProgramName(args);
    case kEffGetProgramName:
        return onGetProgramName(args);
    case kEffGetParamLabel:
        return onGetParamText(args);
    case kEffGetParamDisplay:
        return onGetParamText(args);
    case kEffGetParamName:
        return onGetParamText(args);
    case kEffSetSampleRate:
        return onSetSampleRate(args);
    case kEffSetBlockSize:
        return onSetBlockSize(args);
    case kEffMainsChanged:
        return onMainsChanged(args);
    case kEffEditGetRect:
        return onEditGetRect(args);
    case kEffEditOpen:
        return onEditOpen(args);
    case kEffEditClose:
        return onEditClose(args);
    case kEffEditIdle:
        return onEditIdle(args);
    case kEffIdentify:
        return kIdentifyAnswer;
    case kEffGetChunk:
        return onGetChunk(args);
    case kEffSetChunk:
        return onSetChunk(args);
    case kEffProcessEvents:
        return onProcessEvents(args);
    case kEffCanBeAutomated:
        return onCanBeAutomated(args);
    case kEffGetProgramNameIndexed:
        return onGetProgramNameIndexed(args);
    case kEffGetPlugCategory:
        return onGetPlugCategory(args);
    case kEffSetSpeakerArrangement:
        return onSetSpeakerArrangement(args);
    case kEffGetEffectName:
        return onGetEffectName(args);
    case kEffGetVendorString:
        return onGetVendorString(args);
    case kEffGetProductString:
        return onGetProductString(args);
    case kEffGetVendorVersion:
        return onGetVendorVersion(args);
    case kEffVendorSpecific:
        return onVendorSpecific(args);
    case kEffCanDo:
        return onCanDo(args);
    case kEffGetTailSize:
        return 0;
    case kEffGetVstVersion:
        return onGetVstVersion(args);
    case kEffGetSpeakerArrangement:
        return onGetSpeakerArrangement(args);
    case kEffSetProcessPrecision:
        return onSetProcessPrecision(args);
    default:
        return 0;
    }
}

void CAudioWrapperVST::setParameter(int32_t index, float value) {
    if (m_extParams != nullptr && index >= 0 && index < m_extParams->params.count())
        m_extParams->params[index]->setNormalizedValue(value);
}

float CAudioWrapperVST::getParameter(int32_t index) {
    if (m_extParams == nullptr || index < 0 || index >= m_extParams->params.count())
        return 0.0f;
    return static_cast<float>(m_extParams->params[index]->hostValue.load());
}

// Label, display text and name of a host parameter, at most 7 characters; empty for an index out of range.
intptr_t CAudioWrapperVST::onGetParamText(const CDispatchArgs &args) {
    char *text = static_cast<char *>(args.ptr);
    if (text == nullptr)
        return 0;
    if (m_extParams == nullptr || args.index < 0 || args.index >= m_extParams->params.count()) {
        copyText(emptyString, text, kParamTextSize);
        return 0;
    }
    CAudioExtParam *ext = m_extParams->params[args.index];
    CString made = args.opcode == kEffGetParamLabel     ? ext->getLabel()
                   : args.opcode == kEffGetParamDisplay ? ext->getDisplay()
                                                        : ext->extName;
    copyText(made, text, kParamTextSize);
    return 0;
}

intptr_t CAudioWrapperVST::onSetSampleRate(const CDispatchArgs &args) {
    m_sampleRate = args.opt;
    return 0;
}

intptr_t CAudioWrapperVST::onSetBlockSize(const CDispatchArgs &args) {
    m_blockSize = static_cast<int32_t>(args.value);
    return 0;
}

// The editor's rectangle has the interface's layout.
static_assert(sizeof(CEditorRect) == sizeof(Rect) && offsetof(CEditorRect, bottom) == offsetof(Rect, bottom) &&
                  offsetof(CEditorRect, right) == offsetof(Rect, right),
              "editor rectangle layout");

intptr_t CAudioWrapperVST::onEditGetRect(const CDispatchArgs &args) {
    if (args.ptr == nullptr || m_editor == nullptr)
        return 0;
    const CEditorRect *rect = nullptr;
    m_editor->getRect(&rect);
    *static_cast<const CEditorRect **>(args.ptr) = rect;
    return 1;
}

intptr_t CAudioWrapperVST::onEditOpen(const CDispatchArgs &args) {
    return m_editor != nullptr && m_editor->open(args.ptr) ? 1 : 0;
}

intptr_t CAudioWrapperVST::onEditClose(const CDispatchArgs &) {
    if (m_editor != nullptr)
        m_editor->close();
    return 0;
}

intptr_t CAudioWrapperVST::onEditIdle(const CDispatchArgs &) {
    if (m_editor != nullptr)
        m_editor->idle();
    return 0;
}

intptr_t CAudioWrapperVST::onSetProgram(const CDispatchArgs &args) {
    // The host's index is checked against the program count before it reaches the registry.
    if (args.value >= 0 && args.value < m_record.numPrograms)
        m_registry->setProgram(static_cast<int32_t>(args.value), &m_record);
    return 0;
}

intptr_t CAudioWrapperVST::onGetProgram(const CDispatchArgs &) { return m_registry->getProgram(); }

intptr_t CAudioWrapperVST::onSetProgramName(const CDispatchArgs &args) {
    const char *text = static_cast<const char *>(args.ptr);
    if (text == nullptr)
        return 0;
    // Host quirk: the host's text may lack its terminator; read at most the interface's program name length.
    char name[kProgramNameSize] = {};
    std::strncpy(name, text, kProgramNameSize - 1);
    CString full(m_registry->id);
    full.append(CString(":"));
    full.append(CString(name));
    CCriticalSectionLock hold(m_registry->registryLock);
    m_registry->setPresetName(full, true, true, true, &m_record, nullptr, 0);
    return 0;
}

intptr_t CAudioWrapperVST::onGetProgramName(const CDispatchArgs &args) {
    CString prefix, visible;
    splitPresetName(m_registry->getProgramName(), prefix, visible);
    copyText(visible, static_cast<char *>(args.ptr), kProgramNameSize);
    return 0;
}

intptr_t CAudioWrapperVST::onGetProgramNameIndexed(const CDispatchArgs &args) {
    CString prefix, visible;
    splitPresetName(m_registry->getProgramNameIndexed(args.index), prefix, visible);
    copyText(visible, static_cast<char *>(args.ptr), kProgramNameSize);
    return 1;
}

intptr_t CAudioWrapperVST::onGetChunk(const CDispatchArgs &args) {
    void **data = static_cast<void **>(args.ptr);
    if (data == nullptr)
        return 0;
    if (CError *error = acquireChunk(m_chunk, args.index != 0, true)) {
        logAndRelease(error);
        *data = nullptr;
        return 0;
    }
    *data = m_chunk.data();
    return m_chunk.size();
}

intptr_t CAudioWrapperVST::onSetChunk(const CDispatchArgs &args) {
    // Host quirk: the size comes as a pointer-sized value; one beyond 32 bits is refused, not cut.
    if (args.value < 0 || args.value > INT32_MAX)
        return 0;
    if (CError *error = applyChunk(args.ptr, static_cast<int32_t>(args.value), args.index != 0, true)) {
        logAndRelease(error);
        return 0;
    }
    return 1;
}

intptr_t CAudioWrapperVST::onProcessEvents(const CDispatchArgs &) { return 1; }

intptr_t CAudioWrapperVST::onCanBeAutomated(const CDispatchArgs &) { return 1; }

intptr_t CAudioWrapperVST::onGetPlugCategory(const CDispatchArgs &) {
    const CString &name = m_project != nullptr ? m_project->getAttrString("plugin-category-vst") : emptyString;
    for (const auto &category : kCategories)
        if (name.equals(category.name))
            return category.value;
    return 0;
}

// The host's layout for inputs and outputs: no more channels than declared, and outputs equal to the inputs
// or mono or stereo. Null layouts (which some hosts send) are refused.
intptr_t CAudioWrapperVST::onSetSpeakerArrangement(const CDispatchArgs &args) {
    const auto *in = reinterpret_cast<const SpeakerArrangement *>(args.value);
    const auto *out = static_cast<const SpeakerArrangement *>(args.ptr);
    if (in == nullptr || out == nullptr)
        return 0;
    if (in->numChannels < 0 || in->numChannels > m_declaredInputs)
        return 0;
    if (out->numChannels < 0 || out->numChannels > m_declaredOutputs)
        return 0;
    if (out->numChannels != in->numChannels && out->numChannels != 1 && out->numChannels != 2)
        return 0;
    SpeakerArrangement *inCopy = copyArrangement(in);
    SpeakerArrangement *outCopy = copyArrangement(out);
    if (inCopy == nullptr || outCopy == nullptr) {
        freeArrangement(inCopy);
        freeArrangement(outCopy);
        return 0;
    }
    freeArrangement(m_inputArrangement);
    freeArrangement(m_outputArrangement);
    m_inputArrangement = inCopy;
    m_outputArrangement = outCopy;
    CStringList names;
    names.resize(m_inputArrangement->numChannels);
    for (int32_t i = 0; i < names.count(); ++i) {
        // Host quirk: a speaker's name may fill its field without a terminator.
        char name[kSpeakerNameSize + 1] = {};
        std::memcpy(name, m_inputArrangement->speakers[i].name, kSpeakerNameSize);
        names[i]->assign(name);
    }
    setChannelLabels(&names, names.count());
    return 1;
}

intptr_t CAudioWrapperVST::onGetSpeakerArrangement(const CDispatchArgs &args) {
    auto **in = reinterpret_cast<SpeakerArrangement **>(args.value);
    auto **out = static_cast<SpeakerArrangement **>(args.ptr);
    bool stored = m_inputArrangement != nullptr && m_outputArrangement != nullptr;
    if (in != nullptr)
        *in = stored ? m_inputArrangement : nullptr;
    if (out != nullptr)
        *out = stored ? m_outputArrangement : nullptr;
    return stored ? 1 : 0;
}

intptr_t CAudioWrapperVST::onGetEffectName(const CDispatchArgs &args) {
    copyText(m_appName, static_cast<char *>(args.ptr), kEffectNameSize);
    return 1;
}

intptr_t CAudioWrapperVST::onGetVendorString(const CDispatchArgs &args) {
    copyText(m_appVendor, static_cast<char *>(args.ptr), kVendorTextSize);
    return 1;
}

intptr_t CAudioWrapperVST::onGetProductString(const CDispatchArgs &args) {
    CString product(m_appVendor);
    product.append(CString(" "));
    product.append(m_appName);
    copyText(product, static_cast<char *>(args.ptr), kProductTextSize);
    return 1;
}

intptr_t CAudioWrapperVST::onGetVendorVersion(const CDispatchArgs &) { return getVendorVersion(); }

intptr_t CAudioWrapperVST::onVendorSpecific(const CDispatchArgs &args) {
    // Host quirk: a host that keeps the wheel messages of the editor window hands the movement on here.
    if (args.index == kWheelVendor)
        return args.value == kWheelValue && m_editor != nullptr && m_editor->onWheel(args.opt) ? 1 : 0;
    // Host quirk: the value-text extensions reuse the opcodes of the parameter display and of text to value
    // as the index of a vendor call, for any value of a parameter (value: the parameter index).
    if (args.index == kEffString2Parameter || args.index == kEffGetParamDisplay) {
        char *text = static_cast<char *>(args.ptr);
        if (text == nullptr)
            return 0;
        bool valid = m_extParams != nullptr && args.value >= 0 && args.value < m_extParams->params.count();
        if (!valid) {
            text[0] = 0;
            return kExtensionAnswer;
        }
        CAudioExtParam *ext = m_extParams->params[static_cast<int32_t>(args.value)];
        if (args.index == kEffGetParamDisplay) {
            copyText(ext->formatNormalizedValue(args.opt), text, kParamTextSize);
            return kExtensionAnswer;
        }
        // Text to value: the host's text is replaced by the normalised value with six decimals. The value is
        // held to 0..1, so the text never needs more than the nine bytes of "1.000000". A text that does not
        // read is answered as a failure, with the current value in its place: the parameter keeps it.
        char typed[kTypedTextSize] = {};
        std::strncpy(typed, text, sizeof typed - 1);
        double value = 0.0;
        const bool read = ext->parseNormalizedValue(CString(typed), value);
        if (!(value >= 0.0))
            value = 0.0;
        if (value > 1.0)
            value = 1.0;
        std::snprintf(text, kNormalizedTextSize, "%f", value);
        return read ? kExtensionAnswer : 0;
    }
    return 0;
}

intptr_t CAudioWrapperVST::onCanDo(const CDispatchArgs &args) {
    const char *text = static_cast<const char *>(args.ptr);
    if (text == nullptr)
        return 0;
    // Host quirk: hosts with the value-text extensions ask for them by this text and want this answer, not 1.
    if (!std::strcmp(text, kExtensionsCapability))
        return kExtensionsPresent;
    if (!std::strcmp(text, "receiveVstMidiEvent") || !std::strcmp(text, "receiveVstTimeInfo"))
        return 1;
    return 0;
}

intptr_t CAudioWrapperVST::onGetVstVersion(const CDispatchArgs &) { return kInterfaceVersion; }

intptr_t CAudioWrapperVST::onSetProcessPrecision(const CDispatchArgs &args) {
    if (args.value != kPrecision32 && args.value != kPrecision64)
        return 0;
    m_doublePrecision = args.value == kPrecision64;
    m_inputs64 = m_doublePrecision;
    m_inputsInterleaved = false;
    m_sideChain64 = false;
    m_sideChainInterleaved = false;
    if (m_sideChainChannelCount != 0) {
        CCriticalSectionLock hold(m_env->lock);
        m_sideChainChannelCount = 0;
        m_channelConfigChanged = true;
    }
    m_outputs64 = m_doublePrecision;
    m_outputsInterleaved = false;
    if (m_output != nullptr) {
        m_output->outputs64 = m_outputs64;
        m_output->outputsInterleaved = m_outputsInterleaved;
        m_output->outputCount = m_outputChannelCount;
    }
    return 1;
}

intptr_t CAudioWrapperVST::onMainsChanged(const CDispatchArgs &args) {
    if (args.value != 0)
        resume();
    else
        suspend();
    return 0;
}

void CAudioWrapperVST::checkOffline() {
    const bool offline = callHost(kHostGetCurrentProcessLevel) == kLevelOffline;
    if (offline != m_lastOfflineLevel) {
        m_lastOfflineLevel = offline;
        setHostOffline(offline);
    }
}

void CAudioWrapperVST::suspend() {
    CProcessingHold hold(m_processingLock);
    stopEngine();
}

void CAudioWrapperVST::resume() {
    CProcessingHold hold(m_processingLock);
    // A rate the engine cannot run at (not a number, infinite, zero or below, absurdly high) is refused: the
    // environment keeps the rate it has.
    const double rate = m_sampleRate;
    if (std::isfinite(rate) && rate > 0.0 && rate <= kMaxSampleRate)
        setSampleRate(rate);
    else
        writeDebugLog(CString("VST resume: the host's sample rate is refused; the previous rate is kept."));
    checkOffline();

    const int32_t inputs = m_inputArrangement != nullptr ? m_inputArrangement->numChannels : m_declaredInputs;
    const int32_t outputs = m_outputArrangement != nullptr ? m_outputArrangement->numChannels : m_declaredOutputs;
    resumeEngine(m_blockSize, inputs, outputs, m_doublePrecision);
    m_record.initialDelay = static_cast<int32_t>(m_env->outputLatency.load());
    acknowledgeLatency();
}

void CAudioWrapperVST::processBlock(const void *const *inputs, void *const *outputs, int32_t frames, bool is64) {
    CProcessingHold hold(m_processingLock);
    checkOffline();
    if (m_useHostBpm || m_useHostRecording) {
        intptr_t wanted =
            (m_useHostBpm ? kTimeTempoValid : 0) |
            (m_useHostRecording ? (kTimeTransportPlaying | kTimeTransportCycleActive | kTimeTransportRecording) : 0);
        if (const auto *time = reinterpret_cast<const TimeInfo *>(callHost(kHostGetTime, 0, wanted))) {
            if ((time->flags & kTimeTempoValid) != 0)
                setHostBpm(time->tempo);
            if (m_useHostRecording)
                setHostRecording((time->flags & kTimeTransportRecording) != 0);
        }
    }
    runBlock(inputs, outputs, frames, is64);
    if (m_latencyReportPending) {
        m_latencyReportPending = false;
        callHost(kHostIOChanged);
    }
}

} // namespace tarn
