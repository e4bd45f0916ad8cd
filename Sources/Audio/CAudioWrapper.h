#pragma once
// The host-independent core of one plug-in instance: it builds the instance's engine tree from the shared
// description's run-time template, reads the product settings ("shared::project") and the persisted
// settings that shape an instance, turns the plug-in code and version texts into the numbers a host knows
// the plug-in by, and writes the host-derived parameters (offline state, oversampling mode, latency change,
// tempo, recording). A host binding derives from it and implements the host callbacks of the wrapper face.
//
// Threads: init and the setters of host-derived values run on the host's threads as the binding calls them;
// each write holds only the written parameter's lock and delivers its host notifications after leaving it.
#include "Audio/CAudioExtParamHostBridge.h"
#include "Audio/CAudioInterfaceDataProvider.h"
#include "Core/CArray.h"
#include "Core/CBridge.h"
#include "Core/CError.h"
#include "Core/CMemoryBlock.h"
#include "Core/COwnedBridge.h"
#include "Core/CString.h"
#include "Core/CStringList.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CAudioCCTable;
class CAudioEnv;
class CAudioLinkQueue;
class CAudioProcessBase;
class CAudioProcessDefBase;
class CModOutput;
class CAudioExtParamList;
class CAudioInterfaceBase;
class CCriticalSection;
class CAudioParam;
class CAudioParamCollector;
class CAudioParamLock;
class CAudioParamRegistry;
class CAudioVizCollector;
class CApplicationData;
class CORVELContext;
class CORVELContextObject;
class CObject;

class CAudioWrapper : public CAudioExtParamHostBridge, public CAudioInterfaceDataProvider {
public:
    // Hears the program registry: a program change or name that the core did not make itself updates the
    // host's display once the instance is ready.
    class CProgramChangeBridge : public COwnedBridge<CAudioWrapper> {
    public:
        void onNotify(const CBridgeNotification *record) override;
    };

    // Hears "plugin.modMain.main-window-size" while the product allows resizing: every change, whoever made
    // it, sizes the editor again (updateWindowSize).
    class CWinSizeParamListener : public COwnedBridge<CAudioWrapper> {
    public:
        void onNotify(const CBridgeNotification *record) override;
    };

    // A setting that holds for every instance: a parameter of the instance kept equal, both ways, to a text
    // item of a settings store. A change of the parameter (not made by the setting itself) writes the item;
    // a write of the item (not made by this setting) sets the parameter, in every instance of the process.
    // A parameter without its description stays inert; a text its converter does not accept changes nothing.
    class CGlobalParam : public CBridge {
    public:
        // The store side: hears writes of the item.
        class CDataBridge : public CBridge {
        public:
            void onNotify(const CBridgeNotification *record) override;
            CGlobalParam *owner = nullptr;
        };

        CGlobalParam() = default;
        // Leaves both subscriptions, the store's first.
        ~CGlobalParam() override;

        // Binds the parameter of the path to the store's item: the item's text (or, when it is missing or
        // empty, the text of the parameter's default) is applied, and both sides are subscribed.
        void bind(CAudioParamCollector *collector, const CString &path, CApplicationData *store, const CString &item);
        // The parameter side.
        void onNotify(const CBridgeNotification *record) override;

        CAudioParam *getParam() const { return m_param; }
        const CString &getDefaultText() const { return m_defaultText; }

    private:
        // The item's text, or the default text when the item is missing or empty.
        CString readItem();
        // The text through the parameter's first converter into element 0, untimed, as this setting.
        void applyText(const CString &text, CAudioParamLock *outer);

        CAudioParam *m_param = nullptr;
        CApplicationData *m_store = nullptr;
        CString m_item;
        CString m_defaultText;
        CDataBridge m_data;
    };

    CAudioWrapper();
    // Releases the instance tree; every pointer that init did not reach is still null.
    ~CAudioWrapper() override;

    CAudioWrapper(const CAudioWrapper &) = delete;
    CAudioWrapper &operator=(const CAudioWrapper &) = delete;

    // The host bridge's report of a changed host parameter: automation for the host once the instance is
    // ready.
    void onExtParamChanged(int32_t hostIndex, double value) override;

    // The wrapper face, implemented by the host binding.
    virtual int32_t hostAutomate(int32_t index, float value) = 0;
    // Builds the instance (see the unit): the engine tree from the template named by "shared::audio"
    // "plugin-tag", the project settings with their limits, the plug-in code and version, the engine objects,
    // the host-derived parameters and the persisted settings. Every error ends it, with this unit's location.
    virtual CError *init();
    virtual void hostUpdateDisplay() = 0;
    virtual void hostBeginEdit(int32_t index) = 0;
    virtual void hostEndEdit(int32_t index) = 0;
    // Asks the host to resize the editor; the core alone has no host and answers 0.
    virtual int32_t hostSizeWindow(int32_t width, int32_t height);
    // The editor size from "plugin.modMain.main-window-size" (described only): width element 0, height
    // element 1 of group 0, an element the value lacks taken from the default (whose only element, when it
    // has one, serves for both), each scaled by the UI scale. A new size is stored, and once the instance is
    // ready the host is asked to resize the editor to it (under the parameter's lock, nested in outer).
    // Returns 0 without resizing or without a described parameter, the host's answer when it was asked, and
    // 1 when nothing had to be sent.
    int32_t updateWindowSize(CAudioParamLock *outer = nullptr);
    // The engine's latency changed: the host is told at the end of the next block, and the parameter
    // "host-latency-change" reads 1 until the host has been given the new delay.
    virtual void onLatencyChanged();

    // The last step of start-up: the program registry's notifications reach the host, the registries are
    // offered their parameters, and the instance is ready: from now on host notifications are sent.
    void activate();

    // The engine: start (active, editors told, primed, kernels run) and stop (inactive, primed, queued input
    // dropped, queued visualisation data discarded); both do nothing when the engine already is in that
    // state. Priming announces a changed channel layout, hands the parameter changes over and runs one
    // silent sample through the graph, whose output is drained; a latency change it shows is reported.
    // Start, stop and priming run on the host's dispatcher thread and write the debug-log lines that the
    // audio thread kept (see processChunks).
    void startEngine();
    void stopEngine();
    void primeEngine();
    // A new sample rate for the environment (exact comparison); the editors are told and the next priming
    // rebuilds the input layout.
    void setSampleRate(double rate);
    // Runs frames samples of the host's buffers through the graph in chunks of at most kChunkFrames, each
    // chunk's input queued on the main input port (null channels and a null table read as silence) and the
    // output module's output copied back; 64-bit or 32-bit samples after is64. The caller hands the
    // parameter changes over before and advances the engine time after. The host's audio thread: its
    // debug-log lines (and those of the host-derived setters) are kept in memory until the next engine start
    // or stop or editor idle writes them.
    void processChunks(const void *const *inputs, void *const *outputs, int32_t frames, bool is64);
    static constexpr int32_t kChunkFrames = 512;
    // The error of a version text parseVersion refuses; %1 is the whole text.
    static const char kInvalidVersionMessage[];
    // The host's resume once its rate and process level are written: the largest block (kept when 0 or
    // less), the channel counts of the host's main buffers (separate buffers, no side chain; a change is
    // announced at the priming) and their sample format, then the engine started.
    void resumeEngine(int32_t maxBlock, int32_t inputs, int32_t outputs, bool is64);
    // One host block once the host-derived values are written: the visualisation collector updated, the
    // parameter changes handed over at the engine time, the chunks run, the engine time advanced by the
    // frames, and a latency change the block shows reported (onLatencyChanged).
    void runBlock(const void *const *inputs, void *const *outputs, int32_t frames, bool is64);

    // The host's state blob: 16 zero bytes, then a compressed block "aprs" of the current state (program)
    // or "abnk" of the session bank, without the 16 bytes when withHeader is off.
    CError *acquireChunk(CMemoryBlock &block, bool isPreset, bool withHeader);
    // Applies a state blob from the host. With the header, 16 bytes or fewer are accepted and ignored. A blob
    // that does not read whole (a wrong identifier, a size that does not fit, a damaged stream, data that is
    // not a preset or bank of this plug-in) is refused and changes nothing.
    CError *applyChunk(const void *data, int32_t size, bool isPreset, bool withHeader);

    // The data provider of the engine-side interface: channel counts and the sample rate (read under the
    // environment's lock), edit gestures on host parameters, and the import of the channel labels.
    uint32_t getInternalChannelCount() override;
    uint32_t getGroupCount() override;
    uint32_t getInputChannelCount() override;
    uint32_t getOutputChannelCount() override;
    uint32_t getSideChainChannelCount() override;
    double getSampleRate() override;
    void beginParamEdit(CAudioParam *param, int32_t group, int32_t element) override;
    void endParamEdit(CAudioParam *param, int32_t group, int32_t element) override;
    // Copies the channel labels into "plugin.modMain.io-params.in-channel-names" as one undo step "Channel
    // label import", when any differs and the parameter holds one text per element.
    void importChannelLabels() override;

    // The channel labels: the speaker names of a host's layout, else "IN1", "IN2", ... for count channels.
    void setChannelLabels(const CStringList *names, int32_t count);
    CString getChannelLabel(int32_t index);
    int32_t getChannelLabelCount();

    // The plug-in code from the project's four-character "plugin-code" (first character most significant).
    CError *acquirePluginCode();
    // Major, minor and patch from the project's "app-version": two or three pieces split at ".", empty
    // pieces skipped, each read by parseInt (-1 when it does not read), all three at least 0.
    CError *parseVersion();
    // The host's form of the version: major << 16 | minor << 8 | patch, unmasked.
    int32_t getVendorVersion() const { return (m_versionMajor << 16) | (m_versionMinor << 8) | m_versionPatch; }

    // The host's latency was told to it (at resume): the report is no longer pending and the parameter
    // "host-latency-change" returns to 0.
    void acknowledgeLatency();
    // Offline rendering and the oversampling mode it implies; on every call the mode is computed again.
    void setHostOffline(bool offline);
    void setHostBpm(double tempo);
    void setHostRecording(bool recording);
    // Writes one value into element 0 of a host-derived parameter (numeric and described only), as its own
    // originator, stamped with the engine time when timed; notifications after the lock.
    void setHostParam(CAudioParam *param, double value, double time, bool timed);

    // The oversampling mode for offline rendering at a sample rate with the offline level: one step more
    // below 72 kHz, one less from 144 kHz on, limited to 0..3.
    static int32_t offlineOversamplingMode(double sampleRate, int32_t level);
    // A persisted switch: on for exactly "1" or "true".
    static bool isSwitchOn(const CString &text);
    // The persisted "oversampling-level": parseInt's syntax; a text that does not read counts as 1.
    static int32_t parseOversamplingLevel(const CString &text);

    // What init read and found; for the binding.
    uint32_t getPluginCode() const { return m_pluginCode; }
    int32_t getVersionMajor() const { return m_versionMajor; }
    int32_t getVersionMinor() const { return m_versionMinor; }
    int32_t getVersionPatch() const { return m_versionPatch; }
    const CString &getAppName() const { return m_appName; }
    const CString &getAppVendor() const { return m_appVendor; }
    int32_t getWindowWidth() const { return m_windowWidth; }
    int32_t getWindowHeight() const { return m_windowHeight; }
    bool isWindowResizing() const { return m_useWindowResizing; }
    bool isForce2ch() const { return m_force2ch; }
    int32_t getOversamplingLevel() const { return m_oversamplingLevel; }
    int32_t getOversamplingMode() const { return m_oversamplingMode; }
    bool isReady() const { return m_ready; }
    bool isLatencyReportPending() const { return m_latencyReportPending; }
    CObject *getRoot() const { return m_root; }
    CObject *getProject() const { return m_project; }
    CAudioEnv *getEnv() const { return m_env; }
    CAudioParamCollector *getCollector() const { return m_collector; }
    CAudioParamRegistry *getRegistry() const { return m_registry; }
    CAudioExtParamList *getExtParams() const { return m_extParams; }
    CAudioProcessBase *getMainProcess() const { return m_mainProcess; }
    CModOutput *getOutputModule() const { return m_output; }
    bool isChannelConfigChanged() const { return m_channelConfigChanged; }
    int32_t getGlobalParamCount() const { return m_globalParams.count(); }
    CGlobalParam *getGlobalParam(int32_t index) const { return m_globalParams[index]; }
    // The host index of the host parameter bound to that element of that group of a parameter, or -1.
    int32_t findHostIndex(const CAudioParam *param, int32_t group, int32_t element) const;

protected:
    // Writes the latency flag at once (no time stamp).
    void writeLatencyFlag(double value);

    CObject *m_root = nullptr; // owned: the per-instance root
    CObject *m_project = nullptr;
    CObject *m_plugin = nullptr;
    CORVELContextObject *m_contextObject = nullptr;
    CORVELContext *m_context = nullptr;
    CAudioEnv *m_env = nullptr;
    CAudioParamCollector *m_collector = nullptr;
    CAudioVizCollector *m_vizCollector = nullptr;
    CAudioInterfaceBase *m_interface = nullptr;
    CAudioExtParamList *m_extParams = nullptr;
    CAudioCCTable *m_ccTable = nullptr;
    // Host index by parameter and element x 256 + group ("<full name>|<key>"); written by init only.
    CTreeMap<CString, int32_t> m_paramIndex;
    CAudioParamRegistry *m_registry = nullptr;
    CProgramChangeBridge m_programBridge;

    // The graph: the main process "plugin.modMain" linked into the output process "plugin.modOutput" (both
    // owned), and the main input port's incoming link, whose current block set is the channel layout.
    CAudioProcessDefBase *m_mainDef = nullptr;
    CAudioProcessDefBase *m_outputDef = nullptr;
    CAudioProcessBase *m_mainProcess = nullptr;
    CAudioProcessBase *m_outputProcess = nullptr;
    CModOutput *m_output = nullptr;
    CAudioLinkQueue *m_mainInput = nullptr;
    CString m_mainName;
    CString m_outputName;
    // The global settings, owned, in binding order.
    CArray<CGlobalParam *> m_globalParams;
    // The host's sample formats.
    bool m_inputs64 = false;
    bool m_inputsInterleaved = false;
    bool m_sideChain64 = false;
    bool m_sideChainInterleaved = false;
    bool m_outputs64 = false;
    bool m_outputsInterleaved = false;

    uint32_t m_pluginCode = 0;
    int32_t m_versionMajor = 0;
    int32_t m_versionMinor = 0;
    int32_t m_versionPatch = 0;
    CString m_appName;
    CString m_appVendor;

    int32_t m_intChannelCount = 0;
    int32_t m_groupCount = 0;
    bool m_force2ch = false;
    // The engine's channel layout; written under the environment's lock.
    int32_t m_inputChannelCount = 0;
    int32_t m_outputChannelCount = 0;
    int32_t m_sideChainChannelCount = 0;
    bool m_channelConfigChanged = false;
    CCriticalSection *m_labelLock = nullptr;
    CStringList m_labels;

    // Host-derived parameters and their last written values.
    CAudioParam *m_hostOversamplingMode = nullptr;
    CAudioParam *m_hostOffline = nullptr;
    CAudioParam *m_hostLatencyChange = nullptr;
    CAudioParam *m_hostBpm = nullptr;
    CAudioParam *m_hostRec = nullptr;
    double m_lastTempo = -1.0;
    bool m_lastRecording = false;
    bool m_lastOffline = false;
    int32_t m_oversamplingMode = 0;
    int32_t m_rtOversamplingSetting = 0; // "auto-oversampling-rtmode"
    int32_t m_oversamplingLevel = 1;     // persisted "oversampling-level"
    bool m_useHostBpm = false;
    bool m_useHostRecording = false;
    bool m_isVizAlwaysActive = false;

    int32_t m_windowWidth = 0;
    int32_t m_windowHeight = 0;
    // "use-window-resizing": the editor size follows "plugin.modMain.main-window-size", heard by the listener
    // (owned; none while resizing is off).
    bool m_useWindowResizing = false;
    CAudioParam *m_mainWindowSize = nullptr;
    CWinSizeParamListener *m_winSizeListener = nullptr;

    bool m_latencyReportPending = true;
    bool m_latencyAcknowledged = false;
    bool m_ready = false;
};

} // namespace tarn
