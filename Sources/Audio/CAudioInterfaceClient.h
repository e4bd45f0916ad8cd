#pragma once
// "audio:interface-client": an editor's end of the channel with the audio messages. It asks the engine for
// the channel layout and sample rate when it starts, keeps what the engine answers (defaults until then),
// names the channel groups from the engine's group-names parameter ("group-names-param"), and hands the
// visualisation messages to its visualisation processor.
#include "Audio/CAudioParamInfo.h"
#include "Audio/CAudioParamStorage.h"
#include "Other/CParamInterfaceClient.h"
#include "Other/CParamInterfaceListeners.h"

#include <cstdint>

namespace tarn {

class CAudioInterfaceVizProcessor;

class CAudioInterfaceClient : public CParamInterfaceClient {
public:
    class CGroupNamesParamListener : public CParamInterfaceParamListener {
    public:
        CError *onParamInfo(CInputStream &stream) override;
        void onParamValue(const CAudioParamChange &change) override;
        CAudioInterfaceClient *client = nullptr;
    };
    struct CVizListenerEntry {
        int32_t exportSlot = -1;
        CString name;
    };

    CAudioInterfaceClient();

    // The parameter client's init, the defaults, the four requests and the group names.
    CError *init() override;
    // "unlisten-viz" for every visualisation listener, then the parameter client's deinit.
    void deinit() override;

    // --- handlers ---
    virtual CError *onClearClient();
    virtual CError *onStartViz();
    virtual CError *onStopViz();
    virtual CError *onUpdateInternalChannelCount();
    virtual CError *onUpdateGroupCount();
    virtual CError *onUpdateIoChannelCounts();
    virtual CError *onUpdateSampleRate();
    virtual CError *onVizData();
    virtual CError *onExportSlotNames();
    virtual CError *onImportChannelLabels();

    int32_t getInternalChannelCount() const { return m_internalChannelCount; }
    int32_t getGroupCount() const { return m_groupCount; }
    int32_t getInputChannelCount() const { return m_inputChannelCount; }
    int32_t getOutputChannelCount() const { return m_outputChannelCount; }
    int32_t getSideChainChannelCount() const { return m_sideChainChannelCount; }
    double getSampleRate() const { return m_sampleRate; }
    // The name of a channel group: its 1-based number without a group-names description, else the text of
    // the group-names value at that index.
    CString getGroupName(int32_t index) const;

    void setVizProcessor(CAudioInterfaceVizProcessor *processor) { m_vizProcessor = processor; }
    CAudioInterfaceVizProcessor *getVizProcessor() const { return m_vizProcessor; }
    void requestVizData();
    void requestExportSlotNames();
    // Registers a visualisation listener at the engine: exportSlot -1 for the instance's own records. Returns
    // its id, -1 when no id is left.
    int32_t listenViz(int32_t exportSlot, const CString &name);
    void unlistenViz(int32_t listenerId);
    int32_t vizListenerCount() const { return m_vizListeners.count(); }

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

private:
    void sendClientId(const char *name);

    CTreeMap<int32_t, CVizListenerEntry> m_vizListeners;
    int32_t m_vizListenerCount = 0;
    CAudioInterfaceVizProcessor *m_vizProcessor = nullptr;
    int32_t m_internalChannelCount = 2;
    int32_t m_groupCount = 2;
    int32_t m_inputChannelCount = 2;
    int32_t m_outputChannelCount = 2;
    int32_t m_sideChainChannelCount = 0;
    int32_t m_lastSampleRateSequence = 0;
    double m_sampleRate = 44100.0;
    CAudioParamInfo m_groupNamesInfo;
    CAudioParamStorage m_groupNamesValues;
    CGroupNamesParamListener m_groupNamesListener;
};

} // namespace tarn
