#pragma once
// "audio:interface-base": the engine side of the editor channel of a plug-in instance with the audio
// messages: channel counts, group count and sample rate on request and on change, the visualisation
// listeners and packets of the instance's collector, the export slot names, and the import of the host's
// channel names. It serves editors once the binding has handed it its data provider.
#include "Audio/CAudioVizCollector.h"
#include "Core/COwnedBridge.h"
#include "Other/CParamInterfaceBase.h"

#include <cstdint>

namespace tarn {

class CAudioInterfaceDataProvider;

class CAudioInterfaceBase : public CParamInterfaceBase {
public:
    // Tells every editor of a change of the export slot names.
    class CExportSlotNameListener : public COwnedBridge<CAudioInterfaceBase> {
    public:
        void onNotify(const CBridgeNotification *record) override;
    };
    struct CVizListener {
        // -1: the instance's own visualisation; else an export slot.
        int32_t exportSlot = -1;
        CString name;
        CAudioVizCollector::CVizNameEntry *nameEntry = nullptr;
    };

    CAudioInterfaceBase();
    ~CAudioInterfaceBase() override;

    // The parameter interface's init, then the collector ("viz-collector") and its slot-name listener.
    CError *init() override;
    // Leaves the collector and unlistens every visualisation listener, then the parameter interface's deinit.
    void deinit() override;

    void beginParamEdit(CAudioParam *param, int32_t group, int32_t element) override;
    void endParamEdit(CAudioParam *param, int32_t group, int32_t element) override;

    // Binds the provider and starts serving editors.
    void setDataProvider(CAudioInterfaceDataProvider *provider);
    CAudioInterfaceDataProvider *getDataProvider() const { return m_dataProvider; }

    // --- handlers ---
    virtual CError *onListenViz();
    virtual CError *onUnlistenViz();
    virtual CError *onRequestVizData();
    virtual CError *onRequestExportSlotNames();
    virtual CError *onRequestInternalChannelCount();
    virtual CError *onRequestGroupCount();
    virtual CError *onRequestIoChannelCounts();
    virtual CError *onRequestSampleRate();
    virtual CError *onImportChannelLabels();

    // --- senders (clientId -1: every editor) ---
    void clearClient();
    void startViz(int32_t clientId);
    void stopViz(int32_t clientId);
    void updateIoChannelCounts(int32_t clientId);
    void updateSampleRate(int32_t clientId);
    void sendExportSlotNames(int32_t clientId);

    CAudioVizCollector *getVizCollector() const { return m_vizCollector; }
    int32_t vizListenerCount() const { return m_vizListeners.count(); }

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

private:
    CError *readClientId(int32_t &clientId, int32_t line);
    void sendEmpty(const char *name, int32_t clientId);

    CAudioInterfaceDataProvider *m_dataProvider = nullptr;
    CAudioVizCollector *m_vizCollector = nullptr;
    uint32_t m_sampleRateSequence = 0;
    CTreeMap<int32_t, CVizListener> m_vizListeners;
    CExportSlotNameListener *m_exportSlotNameListener = nullptr;
};

} // namespace tarn
