#pragma once
// The VST 2 binding of a plug-in instance: the effect record handed to the host, the dispatcher with one
// named handler per opcode, the host callbacks of the wrapper face, the host quirks applied at start-up, and
// the answers to the host's queries about names, version, capabilities, category, channel layout and
// precision.
//
// The record's entries are static shims: each checks that the record belongs to a live instance before it
// touches it, forces the library's floating-point control word for the call, and lets no exception cross the
// interface (an error becomes 0 or nothing at the shim).
//
// Threads: dispatcher calls come on the host's user-interface thread as a rule; the process calls on its
// audio thread. The instance starts no thread of its own.
#include "Audio/CAudioWrapper.h"
#include "Audio/VST/VstAbi.h"
#include "Core/CString.h"

#include <cstdint>

namespace tarn {

class CAudioWrapperVSTEditor;
class CCriticalSection;

class CAudioWrapperVST : public CAudioWrapper {
public:
    // The raw arguments of one dispatcher call.
    struct CDispatchArgs {
        int32_t opcode;
        int32_t index;
        intptr_t value;
        void *ptr;
        float opt;
    };

    explicit CAudioWrapperVST(vst::HostCallback host);
    ~CAudioWrapperVST() override;

    // The entry point's work: asks the host's version (no answer: null, nothing made), builds an instance and
    // runs init; an error of init is shown in the fatal error window and gives null.
    static vst::EffectRecord *create(vst::HostCallback host);
    // The instance behind a record the host hands back, or null when the record is not one of a live instance.
    static CAudioWrapperVST *fromRecord(vst::EffectRecord *effect);

    // Runs the core's init, then applies the host quirks and declares the instance to the host.
    CError *init() override;

    vst::EffectRecord *getRecord() { return &m_record; }
    intptr_t dispatch(const CDispatchArgs &args);
    // The host's parameter calls: index range checked, normalised values.
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);

    // The host switches processing off (suspend) and on (resume): resume takes the host's block size and
    // sample rate (a rate that is not finite, not positive or above kMaxSampleRate is refused and the
    // previous one kept), the process level, the channel counts of the stored arrangements or the declared
    // ones, starts the engine and reports its latency as the initial delay.
    void suspend();
    void resume();
    // Both process entries: frames of the host's buffers through the engine in chunks, 64-bit samples when
    // the host called the 64-bit entry; the engine time advances and a changed latency is reported to the
    // host at the block's end.
    void processBlock(const void *const *inputs, void *const *outputs, int32_t frames, bool is64);
    static constexpr double kMaxSampleRate = 1.0e6;

    // Wrapper face.
    int32_t hostAutomate(int32_t index, float value) override;
    void hostUpdateDisplay() override;
    void hostBeginEdit(int32_t index) override;
    void hostEndEdit(int32_t index) override;
    int32_t hostSizeWindow(int32_t width, int32_t height) override;

    // Host quirks: the channel count offered to a host (a host before interface version 2300, the forced
    // stereo setting and one host product get two channels) and the processing lock (setting
    // "vst-func-sync", or hosts known to call processing and suspend/resume concurrently).
    static bool allowsMultichannel(int32_t hostVersion, bool force2ch, const CString &product);
    static bool wantsProcessingLock(const CString &setting, const CString &product);
    // Whether an editor window takes the keyboard focus when clicked: off under one host vendor, whose
    // hosts route keys themselves. Written by every instance's start-up.
    static bool takesFocusOnClick();

    // What start-up learned and declared.
    int32_t getHostVersion() const { return m_hostVersion; }
    const CString &getHostProduct() const { return m_hostProduct; }
    const CString &getHostVendor() const { return m_hostVendor; }
    bool hasProcessingLock() const { return m_processingLock != nullptr; }
    int32_t getDeclaredInputs() const { return m_declaredInputs; }
    int32_t getDeclaredOutputs() const { return m_declaredOutputs; }
    bool isDoublePrecision() const { return m_doublePrecision; }
    CAudioWrapperVSTEditor *getEditor() const { return m_editor; }

    // Copies a text for the host: 8-bit (a wider character keeps its low byte), at most size - 1 characters,
    // the rest of the size bytes zero. A null buffer is left alone.
    static void copyText(const CString &text, char *buffer, int32_t size);

private:
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void *ptr = nullptr, float opt = 0.0f);

    // Dispatcher handlers, one per opcode this binding answers.
    intptr_t onSetProgram(const CDispatchArgs &args);
    intptr_t onGetProgram(const CDispatchArgs &args);
    intptr_t onSetProgramName(const CDispatchArgs &args);
    intptr_t onGetProgramName(const CDispatchArgs &args);
    intptr_t onGetProgramNameIndexed(const CDispatchArgs &args);
    intptr_t onGetChunk(const CDispatchArgs &args);
    intptr_t onSetChunk(const CDispatchArgs &args);
    intptr_t onEditClose(const CDispatchArgs &args);
    intptr_t onEditIdle(const CDispatchArgs &args);
    intptr_t onGetParamText(const CDispatchArgs &args);
    intptr_t onSetSampleRate(const CDispatchArgs &args);
    intptr_t onSetBlockSize(const CDispatchArgs &args);
    intptr_t onEditGetRect(const CDispatchArgs &args);
    intptr_t onEditOpen(const CDispatchArgs &args);
    intptr_t onProcessEvents(const CDispatchArgs &args);
    intptr_t onCanBeAutomated(const CDispatchArgs &args);
    intptr_t onGetPlugCategory(const CDispatchArgs &args);
    intptr_t onSetSpeakerArrangement(const CDispatchArgs &args);
    intptr_t onGetSpeakerArrangement(const CDispatchArgs &args);
    intptr_t onGetEffectName(const CDispatchArgs &args);
    intptr_t onGetVendorString(const CDispatchArgs &args);
    intptr_t onGetProductString(const CDispatchArgs &args);
    intptr_t onGetVendorVersion(const CDispatchArgs &args);
    intptr_t onVendorSpecific(const CDispatchArgs &args);
    intptr_t onCanDo(const CDispatchArgs &args);
    intptr_t onGetVstVersion(const CDispatchArgs &args);
    intptr_t onSetProcessPrecision(const CDispatchArgs &args);
    intptr_t onMainsChanged(const CDispatchArgs &args);

    // The host's process level is offline rendering; a change is handed to the core.
    void checkOffline();

    vst::EffectRecord m_record{};
    vst::HostCallback m_host;
    float m_sampleRate = 44100.0f;
    int32_t m_blockSize = 1024;
    CAudioWrapperVSTEditor *m_editor = nullptr; // owned; made at start-up
    CMemoryBlock m_chunk;                       // the last state blob handed to the host

    CCriticalSection *m_processingLock = nullptr;
    vst::SpeakerArrangement *m_inputArrangement = nullptr; // owned copies, null until the host sets them
    vst::SpeakerArrangement *m_outputArrangement = nullptr;
    bool m_doublePrecision = false;
    bool m_lastOfflineLevel = false;
    CString m_hostProduct;
    CString m_hostVendor;
    int32_t m_hostVersion = 0;
    int32_t m_declaredInputs = 0;
    int32_t m_declaredOutputs = 0;
};

} // namespace tarn
