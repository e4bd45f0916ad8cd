#pragma once
// The tool's VST 2 host: loads a plug-in library as a host does (the platform's library loader, the export
// "VSTPluginMain", else "main"), answers the plug-in's calls to the host, and wraps the dispatcher in plain
// calls. One process may hold several instances of one library (the state round trip needs two).
#include "Audio/VST/VstAbi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ember {

// What the host tells every instance, and what it has heard from them.
struct HostSettings {
    double sampleRate = 48000.0;
    int32_t blockSize = 1024;
    int32_t processLevel = tarn::vst::kLevelOffline;

    // A live host's: realtime processing in blocks of 512.
    static HostSettings realtime(double sampleRate) { return {sampleRate, 512, tarn::vst::kLevelRealtime}; }
};

// What an instance told the host: an edit (kHostBeginEdit, kHostAutomate, kHostEndEdit: the parameter and, for
// automate, its normalised value) or a new size of its editor (kHostSizeWindow: the width in index, the height
// in amount).
struct HostEvent {
    int32_t opcode = 0;
    int32_t index = 0;
    float value = 0.0f;
    intptr_t amount = 0;
};
using HostEventListener = void (*)(const HostEvent &event);

class PluginLibrary {
public:
    ~PluginLibrary();
    // Null and a message when the library does not load or exports no entry point.
    static std::unique_ptr<PluginLibrary> load(const std::string &path, std::string &error);
    tarn::vst::EntryProc entry() const { return m_entry; }
    const char *entryName() const { return m_entryName; }

private:
    void *m_handle = nullptr;
    tarn::vst::EntryProc m_entry = nullptr;
    const char *m_entryName = "";
};

class PluginInstance {
public:
    ~PluginInstance(); // closes the instance
    // Null and a message when the entry point gives no valid effect record.
    static std::unique_ptr<PluginInstance> create(const PluginLibrary &library, const HostSettings &settings,
                                                  std::string &error);

    tarn::vst::EffectRecord &record() { return *m_effect; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void *ptr = nullptr, float opt = 0.0f);

    std::string effectName();
    std::string vendor();
    std::string product();
    std::string paramName(int32_t index);
    std::string paramLabel(int32_t index);
    std::string paramDisplay(int32_t index);
    std::string programName(int32_t index); // by index, without switching
    std::string currentProgramName();
    // The host parameter of that name (exact, then ignoring case), or -1.
    int32_t findParam(const std::string &name);
    // A value for a parameter: a plain number from 0 to 1 is taken as normalised; any other text goes
    // through the plug-in's text-to-value call. False with a message when neither reads.
    bool parseValue(int32_t index, const std::string &text, float &normalised, std::string &error);
    // The display text of a normalised value without setting it, when the plug-in offers that call.
    bool displayOf(int32_t index, float normalised, std::string &text);
    bool supportsValueTexts();

    void setParam(int32_t index, float value) { m_effect->setParameter(m_effect, index, value); }
    float getParam(int32_t index) { return m_effect->getParameter(m_effect, index); }

    // Sample rate and block size, precision, then resume.
    void start(bool doublePrecision);
    void stop();
    bool isDouble() const { return m_double; }
    void process(float **inputs, float **outputs, int32_t frames);
    void process(double **inputs, double **outputs, int32_t frames);

    std::vector<uint8_t> getChunk(bool program);
    bool setChunk(bool program, const std::vector<uint8_t> &blob);

    int32_t latency() const { return m_effect->initialDelay; }
    int32_t ioChangedCount() const { return m_ioChanged; }
    int32_t automateCount() const { return m_automated; }

    // Hears every edit any instance reports to the host; null for none.
    static void setHostEventListener(HostEventListener listener);

    // The host callback: every instance of every library calls it.
    static intptr_t hostCallback(tarn::vst::EffectRecord *effect, int32_t opcode, int32_t index, intptr_t value,
                                 void *ptr, float opt);

private:
    std::string text(int32_t opcode, int32_t index, int32_t limit);
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void *ptr, float opt);
    static intptr_t answerFromSettings(const HostSettings &settings, int32_t opcode, void *ptr);

    tarn::vst::EffectRecord *m_effect = nullptr;
    HostSettings m_settings;
    tarn::vst::TimeInfo m_time{};
    bool m_double = false;
    bool m_running = false;
    int32_t m_ioChanged = 0;
    int32_t m_automated = 0;
};

} // namespace ember
