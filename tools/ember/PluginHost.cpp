/*
 * Hosts a VST 2 plug-in. PluginLibrary loads the library file and finds its entry point.
 * PluginInstance wraps the effect record that the entry point returns: it sends opcodes through
 * the record's dispatcher and answers the plug-in's calls back to the host. The callback receives
 * only the record, so each live instance is kept in a shared list and found by its record; calls
 * made while an instance is being created are answered from the settings passed to create. An
 * instance is created, started before it processes and stopped again, and the destructor stops one
 * still running before closing it.
 */
#include "PluginHost.h"

#include "Core/CString.h"
#include "Platform/DynamicLibrary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ember {

using namespace tarn::vst;

namespace {

// Every live instance, for the host callback, which receives only the effect record.
std::vector<PluginInstance *> &instances() {
    // A function-local static, so the list exists on first use. create adds each instance and the
    // destructor removes it; the list owns none of them.
    static std::vector<PluginInstance *> list;
    return list;
}

// The settings of the instance being created: its entry point calls the host before a record exists.
const HostSettings *creating = nullptr;

// Room well beyond the interface's text sizes, so that a plug-in that writes past them does no harm.
constexpr int32_t kTextRoom = 512;
// Values scanned for a display text the plug-in does not read back: 0, 1/1000, ... 1.
constexpr int32_t kDisplayScanSteps = 1000;

// Whether a value text given by a user names what the plug-in shows: the unit label may be left out or
// added, blanks and case do not count, and numbers match within the display's rounding.
bool sameValueText(const std::string &given, const std::string &shown, const std::string &label) {
    // Drops blanks, lowers case and cuts the unit label off the end when more text remains: "12
    // dB" with label "dB" becomes "12".
    auto squeeze = [&label](std::string s) {
        std::string out;
        for (char c : s)
            if (c != ' ')
                out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string unit;
        for (char c : label)
            if (c != ' ')
                unit += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!unit.empty() && out.size() > unit.size() && out.compare(out.size() - unit.size(), unit.size(), unit) == 0)
            out.resize(out.size() - unit.size());
        return out;
    };
    std::string a = squeeze(given), b = squeeze(shown);
    if (a == b)
        return true;
    char *endA = nullptr, *endB = nullptr;
    double x = std::strtod(a.c_str(), &endA), y = std::strtod(b.c_str(), &endB);
    // The given text must be a number in full, while the shown text only has to start with one.
    if (endA == a.c_str() || *endA != 0 || endB == b.c_str())
        return false;
    // The display keeps a few digits: half a unit of its last digit, or a part in a thousand.
    std::size_t dot = b.find('.');
    // The step is one unit of the shown text's last decimal: "12.0" gives 0.1, so 12.04 matches
    // within max(0.05, 0.012). "440" gives a step of 1, so 440.4 matches within 0.5.
    double step = dot == std::string::npos ? 1.0 : std::pow(10.0, -static_cast<double>(b.size() - dot - 1));
    return std::fabs(x - y) <= std::max(0.5 * step + 1e-9, 1e-3 * std::fabs(x));
}

} // namespace

PluginLibrary::~PluginLibrary() {
    if (m_handle != nullptr)
        tarn::platform::freeLibrary(m_handle);
}

std::unique_ptr<PluginLibrary> PluginLibrary::load(const std::string &path, std::string &error) {
    // The UTF-8 path is widened because the platform loader takes 16-bit text.
    tarn::CString wide;
    wide.assignUtf8(path.c_str());
    wide.widen();
    tarn::platform::SystemError code = 0;
    void *handle = tarn::platform::loadLibrary(wide.text16(), &code);
    if (handle == nullptr) {
        error = "cannot load the library '" + path + "' (system error " + std::to_string(code) + ")";
        return nullptr;
    }
    // From here the library owns the handle, so the failure return below frees it through the
    // destructor.
    std::unique_ptr<PluginLibrary> library(new PluginLibrary());
    library->m_handle = handle;
    // A host looks for the interface's export first and falls back to the name some Linux plug-ins use.
    for (const char *name : {"VSTPluginMain", "main"}) {
        if (void *symbol = tarn::platform::findLibrarySymbol(handle, name)) {
            library->m_entry = reinterpret_cast<EntryProc>(symbol);
            library->m_entryName = name;
            return library;
        }
    }
    error = "'" + path + "' exports neither VSTPluginMain nor main";
    return nullptr;
}

PluginInstance::~PluginInstance() {
    if (m_effect == nullptr)
        return;
    // Stops a running instance, then closes it while it is still listed, so calls the plug-in
    // makes during close still reach answer.
    if (m_running)
        stop();
    m_effect->dispatcher(m_effect, kEffClose, 0, 0, nullptr, 0.0f);
    std::vector<PluginInstance *> &list = instances();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::unique_ptr<PluginInstance> PluginInstance::create(const PluginLibrary &library, const HostSettings &settings,
                                                       std::string &error) {
    // The entry point may call the host before any record is known; creating lets those calls see
    // these settings. It is cleared afterwards, so later unknown records get default settings.
    creating = &settings;
    EffectRecord *effect = library.entry()(&PluginInstance::hostCallback);
    creating = nullptr;
    if (effect == nullptr) {
        error = "the plug-in created no instance";
        return nullptr;
    }
    // The magic value and the required function pointers are checked before anything is dispatched
    // through the record.
    if (effect->magic != kEffectMagic || effect->dispatcher == nullptr || effect->setParameter == nullptr ||
        effect->getParameter == nullptr) {
        error = "the plug-in's effect record is not valid";
        return nullptr;
    }
    std::unique_ptr<PluginInstance> instance(new PluginInstance());
    instance->m_effect = effect;
    instance->m_settings = settings;
    // The instance is listed before kEffOpen, so calls during open reach its answer.
    instances().push_back(instance.get());
    instance->dispatch(kEffOpen);
    return instance;
}

intptr_t PluginInstance::dispatch(int32_t opcode, int32_t index, intptr_t value, void *ptr, float opt) {
    return m_effect->dispatcher(m_effect, opcode, index, value, ptr, opt);
}

std::string PluginInstance::text(int32_t opcode, int32_t index, int32_t limit) {
    // The buffer is zeroed and its last byte forced to 0, so the string always ends inside it. The
    // text is then cut to limit - 1 characters: with a limit of 8, ten written characters become
    // seven.
    char buffer[kTextRoom] = {};
    dispatch(opcode, index, 0, buffer);
    buffer[kTextRoom - 1] = 0;
    std::string made(buffer);
    // What arrives beyond the interface's size is not the plug-in's text but an overrun.
    if (static_cast<int32_t>(made.size()) > limit - 1)
        made.resize(static_cast<std::size_t>(limit - 1));
    return made;
}

std::string PluginInstance::effectName() { return text(kEffGetEffectName, 0, kEffectNameSize); }
std::string PluginInstance::vendor() { return text(kEffGetVendorString, 0, kVendorTextSize); }
std::string PluginInstance::product() { return text(kEffGetProductString, 0, kProductTextSize); }
std::string PluginInstance::paramName(int32_t index) { return text(kEffGetParamName, index, kParamTextSize); }
std::string PluginInstance::paramLabel(int32_t index) { return text(kEffGetParamLabel, index, kParamTextSize); }
std::string PluginInstance::paramDisplay(int32_t index) { return text(kEffGetParamDisplay, index, kParamTextSize); }
std::string PluginInstance::currentProgramName() { return text(kEffGetProgramName, 0, kProgramNameSize); }

std::string PluginInstance::programName(int32_t index) {
    char buffer[kTextRoom] = {};
    // Passes -1 as the value and cuts the name at kProgramNameSize - 1 characters.
    dispatch(kEffGetProgramNameIndexed, index, -1, buffer);
    buffer[kProgramNameSize - 1] = 0;
    return buffer;
}

int32_t PluginInstance::findParam(const std::string &name) {
    auto lower = [](std::string s) {
        for (char &c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // Exact names are tried first, so an exact match wins over a case-insensitive one. The result
    // is -1 when no name matches.
    for (int32_t i = 0; i < m_effect->numParams; ++i)
        if (paramName(i) == name)
            return i;
    for (int32_t i = 0; i < m_effect->numParams; ++i)
        if (lower(paramName(i)) == lower(name))
            return i;
    return -1;
}

bool PluginInstance::supportsValueTexts() {
    // A writable array, because the dispatcher takes a non-const pointer. The reply must equal a
    // fixed value for texts to be supported.
    char capability[] = "hasCockosExtensions";
    return static_cast<uint32_t>(dispatch(kEffCanDo, 0, 0, capability)) == 0xBEEF0000u;
}

bool PluginInstance::parseValue(int32_t index, const std::string &text, float &normalised, std::string &error) {
    char *end = nullptr;
    double number = std::strtod(text.c_str(), &end);
    // A plain number from 0 to 1 is taken as it stands: "0.5" gives 0.5, while "1.5" or "12 dB" go
    // to the plug-in.
    if (!text.empty() && end != nullptr && *end == 0 && number >= 0.0 && number <= 1.0) {
        normalised = static_cast<float>(number);
        return true;
    }
    if (!supportsValueTexts()) {
        error = "'" + text + "' is not a normalised value from 0 to 1, and the plug-in converts no texts";
        return false;
    }
    // The plug-in replaces the text with the normalised value; a text it cannot read gives the current one.
    char buffer[kTextRoom] = {};
    // snprintf keeps the copy terminated within the buffer. The plug-in writes its result into the
    // same buffer.
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    if (dispatch(kEffVendorSpecific, 27, index, buffer) != 0xBEEF) {
        error = "the plug-in did not convert '" + text + "'";
        return false;
    }
    buffer[kTextRoom - 1] = 0;
    number = std::strtod(buffer, &end);
    // The converted result must start with a number, and that number must lie from 0 to 1.
    if (end == buffer || !(number >= 0.0 && number <= 1.0)) {
        error = "the plug-in did not convert '" + text + "'";
        return false;
    }
    normalised = static_cast<float>(number);
    // A text the plug-in could not read gives the current value: the value found must show the text.
    std::string shown;
    // When no display can be read, the converted value is accepted unchecked.
    if (displayOf(index, normalised, shown) && !sameValueText(text, shown, paramLabel(index))) {
        // A stepped parameter may show names it does not read back (a list of settings): the first value
        // of a fine scan that shows the text is taken.
        const std::string label = paramLabel(index);
        // Tries 1001 values, 0, 0.001 and so on up to 1. Because the scan rises, the lowest value
        // that shows the text is taken.
        for (int32_t step = 0; step <= kDisplayScanSteps; ++step) {
            const float candidate = static_cast<float>(step) / kDisplayScanSteps;
            std::string candidateText;
            if (displayOf(index, candidate, candidateText) && sameValueText(text, candidateText, label)) {
                normalised = candidate;
                return true;
            }
        }
        error = "'" + text + "' is not a value of " + paramName(index) + " (it reads as '" + shown + "')";
        return false;
    }
    return true;
}

bool PluginInstance::displayOf(int32_t index, float normalised, std::string &out) {
    if (!supportsValueTexts())
        return false;
    char buffer[kTextRoom] = {};
    if (dispatch(kEffVendorSpecific, 7, index, buffer, normalised) != 0xBEEF)
        return false;
    // The display is cut at kParamTextSize - 1 characters, whatever the plug-in wrote.
    buffer[kParamTextSize - 1] = 0;
    out = buffer;
    return true;
}

void PluginInstance::start(bool doublePrecision) {
    // Double precision is used only when it is asked for and the record's flags offer it; isDouble
    // reports the choice. Rate, block size and precision are set before the mains are switched on
    // and processing starts.
    m_double = doublePrecision && (m_effect->flags & kFlagCanDoubleReplacing) != 0;
    dispatch(kEffSetSampleRate, 0, 0, nullptr, static_cast<float>(m_settings.sampleRate));
    dispatch(kEffSetBlockSize, 0, m_settings.blockSize);
    dispatch(kEffSetProcessPrecision, 0, m_double ? kPrecision64 : kPrecision32);
    dispatch(kEffMainsChanged, 0, 1);
    dispatch(kEffStartProcess);
    m_running = true;
}

void PluginInstance::stop() {
    // Undoes start in the reverse order.
    dispatch(kEffStopProcess);
    dispatch(kEffMainsChanged, 0, 0);
    m_running = false;
}

void PluginInstance::process(float **inputs, float **outputs, int32_t frames) {
    m_effect->processReplacing(m_effect, inputs, outputs, frames);
    // The sample position advances with each block, and kHostGetTime derives its musical position
    // from it.
    m_time.samplePos += frames;
}

void PluginInstance::process(double **inputs, double **outputs, int32_t frames) {
    m_effect->processDoubleReplacing(m_effect, inputs, outputs, frames);
    m_time.samplePos += frames;
}

std::vector<uint8_t> PluginInstance::getChunk(bool program) {
    void *data = nullptr;
    // Index 1 asks for the program, 0 for the bank. The bytes are copied out of the plug-in's
    // memory; an empty vector means no data or no size.
    intptr_t size = dispatch(kEffGetChunk, program ? 1 : 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

bool PluginInstance::setChunk(bool program, const std::vector<uint8_t> &blob) {
    // The plug-in gets a copy, so the caller's blob stays as it was whatever the plug-in does with
    // the pointer.
    std::vector<uint8_t> copy(blob);
    return dispatch(kEffSetChunk, program ? 1 : 0, static_cast<intptr_t>(copy.size()), copy.data()) != 0;
}

intptr_t PluginInstance::hostCallback(EffectRecord *effect, int32_t opcode, int32_t index, intptr_t value, void *ptr,
                                      float opt) {
    // The version is answered before any lookup, so it works for any record, even one not yet
    // known.
    if (opcode == kHostVersion)
        return kInterfaceVersion;
    for (PluginInstance *instance : instances())
        if (instance->m_effect == effect)
            return instance->answer(opcode, index, value, ptr, opt);
    // An instance still being created (no record yet, or its record not yet known).
    const HostSettings fallback;
    // Default-constructed settings answer when no instance is being created and the record is
    // unknown.
    return answerFromSettings(creating != nullptr ? *creating : fallback, opcode, ptr);
}

// What the host answers from its settings alone, for a created instance and one still being created alike.
intptr_t PluginInstance::answerFromSettings(const HostSettings &settings, int32_t opcode, void *ptr) {
    // Texts are written with snprintf, capped at the interface's vendor and product sizes.
    switch (opcode) {
    case kHostGetSampleRate:
        return static_cast<intptr_t>(settings.sampleRate);
    case kHostGetBlockSize:
        return settings.blockSize;
    case kHostGetCurrentProcessLevel:
        return settings.processLevel;
    case kHostGetVendorString:
        std::snprintf(static_cast<char *>(ptr), kVendorTextSize, "Tarnwell");
        return 1;
    case kHostGetProductString:
        std::snprintf(static_cast<char *>(ptr), kProductTextSize, "ember");
        return 1;
    case kHostGetVendorVersion:
        return 1;
    default:
        return 0;
    }
}

namespace {
// A single listener shared by all instances; null means no events are reported.
HostEventListener hostEventListener = nullptr;
}

void PluginInstance::setHostEventListener(HostEventListener listener) { hostEventListener = listener; }

intptr_t PluginInstance::answer(int32_t opcode, int32_t index, intptr_t value, void *ptr, float opt) {
    // The listener hears the event before it is answered. index carries the parameter, or the
    // width for size-window; opt carries the automated value; value carries the window height.
    if (hostEventListener != nullptr &&
        (opcode == kHostAutomate || opcode == kHostBeginEdit || opcode == kHostEndEdit || opcode == kHostSizeWindow))
        hostEventListener(HostEvent{opcode, index, opt, value});
    switch (opcode) {
    case kHostAutomate:
        ++m_automated;
        return 1;
    case kHostIOChanged:
        ++m_ioChanged;
        return 1;
    case kHostGetTime:
        m_time.sampleRate = m_settings.sampleRate;
        m_time.tempo = 120.0;
        // At a tempo of 120 there are two quarter notes a second: a sample position of 96000 at
        // 48000 Hz gives 4.0.
        m_time.ppqPos = m_time.samplePos / m_settings.sampleRate * 2.0;
        m_time.timeSigNumerator = 4;
        m_time.timeSigDenominator = 4;
        m_time.flags = kTimeTransportPlaying | kTimeTempoValid | kTimePpqPosValid | kTimeSigValid;
        // Returns a pointer to the member, which stays valid as long as the instance.
        return reinterpret_cast<intptr_t>(&m_time);
    case kHostGetAutomationState:
        return 1; // off
    case kHostCanDo: {
        const char *what = static_cast<const char *>(ptr);
        if (what == nullptr)
            return 0;
        // Only these four capability names get 1; any other, and a null name, get 0.
        for (const char *yes : {"sendVstTimeInfo", "sendVstEvents", "sizeWindow", "supplyIdle"})
            if (!std::strcmp(what, yes))
                return 1;
        return 0;
    }
    case kHostUpdateDisplay:
    case kHostBeginEdit:
    case kHostEndEdit:
    case kHostIdle:
        return 1;
    case kHostSizeWindow:
        return 1;
    default:
        // Any other opcode is answered from this instance's settings.
        return answerFromSettings(m_settings, opcode, ptr);
    }
}

} // namespace ember
