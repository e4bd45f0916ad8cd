/*
 * Binds one plug-in instance to its audio engine. init builds the instance's object tree from the
 * shared description, finds the engine objects and checks the project attributes. It then creates
 * and links the main and output processes, binds the shared settings and maps host parameter
 * indices. activate connects the bridges and primes the engine; after that, the host's resume,
 * suspend and block calls run the graph, feeding input in chunks and writing the output module
 * into host buffers while engineTime advances. Host facts such as offline state, tempo, recording,
 * latency and oversampling reach the graph as writes to dedicated parameters, and the state chunks
 * are compressed preset or bank data that must load whole before activation.
 */
#include "Audio/CAudioWrapper.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamChangeContext.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioCCTable.h"
#include "Audio/CAudioExtParam.h"
#include "Audio/CAudioExtParamList.h"
#include "Audio/CAudioInterfaceBase.h"
#include "Audio/CAudioParamData.h"
#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioParamUndoData.h"
#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"
#include "Audio/CAudioLinkBuffer.h"
#include "Audio/CAudioLinkQueue.h"
#include "Audio/CAudioProcessBase.h"
#include "Audio/CAudioProcessDefBase.h"
#include "Audio/CORVELContext.h"
#include "Audio/Processes/CModOutput.h"
#include "Audio/CAudioVizCollector.h"
#include "Audio/CORVELContextObject.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/Application.h"
#include "Core/CApplication.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Audio/CAudioParamConverter.h"
#include "Audio/CAudioParamNotification.h"
#include "Core/CObject.h"
#include "Core/CStringList.h"
#include "Core/CBridgeBase.h"
#include "Core/DebugLog.h"

#include <cmath>
#include <cstddef>

namespace tarn {

namespace {

// Unit name that withLocation and failure attach to errors raised here.
const char *const kUnit = "Sources/Audio/CAudioWrapper";

// Makes a new error with no cause, carrying this unit, the given line, the message and its '%1'
// argument.
CError *failure(int32_t line, const char *message, const CString &argument = emptyString) {
    return addError(nullptr, kUnit, line, emptyString, message, argument);
}

// The parameter index map's key: the parameter's full name and element x 256 + group.
CString paramIndexKey(const CAudioParam *param, int32_t group, int32_t element) {
    // Example: element 3 of group 2 gives the parameter's name, a bar, and 770 (3 x 256 + 2).
    CString key(param->getName());
    key.append(CString("|"));
    key.append(CString::fromInt(element * 256 + group));
    return key;
}

// Pixels from a size in description units and the UI scale, halves away from zero.
int32_t scaledPixels(double size) { return static_cast<int32_t>(roundHalfAway(uiScale * size)); }

// The same for an editor extent from a parameter, held to what a window can be (0 to 32767 pixels; not a
// number gives 0).
int32_t windowPixels(double size) {
    // Example: a UI scale of 1.5 and a size of 400.3 give 600.45, which rounds to 600. A negative
    // size gives 0, NaN fails the test below and also gives 0, and 40000 is capped at 32767.
    const double pixels = roundHalfAway(uiScale * size);
    if (!(pixels > 0.0))
        return 0;
    return pixels < 32767.0 ? static_cast<int32_t>(pixels) : 32767;
}

} // namespace

// The program bridge gets its owner here so that its notifications can reach this wrapper once
// activate connects it.
CAudioWrapper::CAudioWrapper()
    : m_mainName("plugin.modMain"), m_outputName("plugin.modOutput"), m_labelLock(new CCriticalSection(4000)) {
    m_programBridge.setOwner(this);
}

CAudioWrapper::~CAudioWrapper() {
    // Pending context work is flushed before the objects it could refer to are torn down.
    if (m_context != nullptr)
        m_context->flush();
    // The bridges are disconnected before they are deleted, so no notification arrives during
    // teardown.
    m_programBridge.disconnect();
    if (m_winSizeListener != nullptr)
        m_winSizeListener->disconnect();
    delete m_winSizeListener;
    m_winSizeListener = nullptr;
    // The global settings leave their subscriptions before the parameters they hold go with the tree.
    for (int32_t i = m_globalParams.count() - 1; i >= 0; --i)
        delete m_globalParams[i];
    m_globalParams.clear();
    // The processes go before the tree that holds their definitions, and each is disconnected
    // before it is deleted.
    if (m_mainProcess != nullptr)
        m_mainProcess->disconnect();
    delete m_mainProcess;
    if (m_outputProcess != nullptr)
        m_outputProcess->disconnect();
    delete m_outputProcess;
    if (m_root != nullptr)
        releaseObject(m_root);
    // The label lock is deleted only after everything else that could take it is gone.
    delete m_labelLock;
    flushDeferredDebugLog();
}

void CAudioWrapper::onExtParamChanged(int32_t hostIndex, double value) {
    // Until activate has finished, parameter changes (such as those from assignParams or priming)
    // are not sent to the host.
    if (m_ready)
        hostAutomate(hostIndex, static_cast<float>(value));
}

// Reports 0, meaning no resize was made; updateWindowSize returns this value as its result once
// start-up has ended.
int32_t CAudioWrapper::hostSizeWindow(int32_t, int32_t) { return 0; }

// Returns 0 without a usable size parameter, 1 when the size is unchanged or start-up is still
// running, and otherwise the result of hostSizeWindow. outer is a lock already held on the same
// parameter, so the new lock nests in it.
int32_t CAudioWrapper::updateWindowSize(CAudioParamLock *outer) {
    if (m_mainWindowSize == nullptr)
        return 0;
    CAudioParamLock lock(*m_mainWindowSize, outer);
    const CAudioParamInfo &info = m_mainWindowSize->info;
    if (!info.defined || info.dataType != CAudioParamInfo::kNumeric)
        return 0;
    const CAudioParamStorage &values = m_mainWindowSize->valueSnapshot;
    // Values are stored as elements of size components each, and index e x size picks the first
    // component of element e: with two components, element 1 starts at index 2.
    const int32_t size = values.getElementSize() > 0 ? values.getElementSize() : 1;
    // Element e of the current value, else of the default (a default of one element stands for both), in
    // pixels; without either the stored extent stays.
    auto extent = [&](int32_t e, int32_t stored) {
        if (e < values.getElementCount(0) && values.getValues(0) != nullptr)
            return windowPixels(values.getValues(0)[e * size]);
        const int32_t defaults = values.getDefaultElementCount();
        if (defaults < 1 || values.getDefaultValues() == nullptr)
            return stored;
        // A one-element default gives both width and height: e = 1 with one default reads index 0.
        return windowPixels(values.getDefaultValues()[(e < defaults ? e : 0) * size]);
    };
    const int32_t width = extent(0, m_windowWidth);
    const int32_t height = extent(1, m_windowHeight);
    if (width == m_windowWidth && height == m_windowHeight)
        return 1;
    m_windowWidth = width;
    m_windowHeight = height;
    // Before start-up has ended the editor is opened with the stored size later.
    return m_ready ? hostSizeWindow(width, height) : 1;
}

void CAudioWrapper::CWinSizeParamListener::onNotify(const CBridgeNotification *record) {
    CAudioWrapper *owner = getOwner();
    if (owner != nullptr && record != nullptr)
        owner->updateWindowSize(static_cast<const CAudioParamNotification *>(record)->lock);
}

CError *CAudioWrapper::init() {
    // Everything below depends on the application object, which must exist before any instance
    // initialises.
    if (application == nullptr)
        return failure(__LINE__, "@tarnstr_CAudioWrapper_init_NoApp No application object created.");
    if (CError *error = application->initRootObject(&m_root, emptyString))
        return withLocation(error, kUnit, __LINE__);

    // The instance's engine tree, from the run-time template the shared description names.
    CObject *audio = m_root->findObject("shared::audio");
    // Without the shared audio object the tag is empty and createChild receives an empty template
    // tag.
    const CString &tag = audio != nullptr ? audio->getAttrString("plugin-tag") : emptyString;
    CObject *made = nullptr;
    if (CError *error = m_root->createChild(&made, tag, "plugin", true, nullptr, nullptr))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = m_root->findObjectChecked(&m_plugin, "plugin"))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = m_root->findObjectChecked(&m_project, "shared::project"))
        return withLocation(error, kUnit, __LINE__);

    m_appName = m_project->getAttrString("app-name");
    m_appVendor = m_project->getAttrString("app-vendor");
    if (m_appName.isEmpty())
        return failure(__LINE__, "@tarnstr_CAudioWrapper_init_PluginNameEmpty Plug-in name is empty.");
    if (m_appVendor.isEmpty())
        return failure(__LINE__, "@tarnstr_CAudioWrapper_init_VendorNameEmpty Vendor name is empty.");
    // Internal channels are limited to 1 to 32 and channel groups to 1 to 8; other values stop
    // init with an error.
    m_intChannelCount = m_project->getAttrInt("plugin-intchannel-count");
    if (m_intChannelCount < 1 || m_intChannelCount > 32)
        return failure(__LINE__, "@tarnstr_CAudioWrapper_init_InvalidIntChannelCount Invalid "
                                 "'plugin-intchannel-count' attribute value.");
    m_groupCount = m_project->getAttrInt("plugin-group-count");
    if (m_groupCount < 1 || m_groupCount > 8)
        return failure(__LINE__, "@tarnstr_CAudioWrapper_init_InvalidGroupCount Invalid 'plugin-group-count' "
                                 "attribute value.");
    if (CError *error = acquirePluginCode())
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = parseVersion())
        return withLocation(error, kUnit, __LINE__);

    // The engine objects of the instance tree.
    if (CError *error = m_root->findObjectChecked(&m_contextObject, "plugin.orvel-context"))
        return withLocation(error, kUnit, __LINE__);
    // The context comes from the context object and is shared with the processes through the owner
    // context below.
    m_context = m_contextObject->getContext();
    if (CError *error = m_root->findObjectChecked(&m_env, "plugin.audio-env"))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = m_root->findObjectChecked(&m_collector, "plugin.param-collector"))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = m_root->findObjectChecked(&m_vizCollector, "plugin.viz-collector"))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = m_root->findObjectChecked(&m_interface, "plugin.interface-base"))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = m_root->findObjectChecked(&m_extParams, "plugin.ext-param-list"))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = m_root->findObjectChecked(&m_ccTable, "plugin.cctable"))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = m_root->findObjectChecked(&m_registry, "plugin.param-registry"))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = m_root->findObjectChecked(&m_mainDef, "shared::audio.modMain"))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = m_root->findObjectChecked(&m_outputDef, "shared::audio.modOutput"))
        return withLocation(error, kUnit, __LINE__);
    // Bundles the environment, context and parameter collector that each process created below
    // receives.
    const CAudioOwnerContext owner{m_env, m_context, m_collector};

    m_hostOversamplingMode = m_collector->acquireParam("plugin.modMain.host-oversampling-mode");
    m_hostOffline = m_collector->acquireParam("plugin.modMain.host-offline");
    m_hostLatencyChange = m_collector->acquireParam("plugin.modMain.host-latency-change");
    // Stored one above the oversampling mode: the mode used is this value minus 1.
    m_rtOversamplingSetting = m_project->getAttrInt("auto-oversampling-rtmode");
    m_isVizAlwaysActive = m_project->getAttrBool("is-viz-always-active");
    m_useHostBpm = m_project->getAttrBool("use-host-bpm");
    if (m_useHostBpm) {
        // -1 makes the first tempo that the host reports count as a change, unless that tempo is
        // exactly -1.
        m_lastTempo = -1.0;
        m_hostBpm = m_collector->acquireParam("plugin.modMain.host-bpm");
    }
    m_useHostRecording = m_project->getAttrBool("use-host-recording");
    if (m_useHostRecording) {
        // false is also the starting value, so a host that is not recording triggers no first
        // write.
        m_lastRecording = false;
        m_hostRec = m_collector->acquireParam("plugin.modMain.host-rec");
    }

    // The graph: the main process, then the output process, which must be the output module.
    if (CError *error = m_mainDef->createProcess(&m_mainProcess, &m_mainName, owner, 0.0, 0, 0, false, false, false))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error =
            m_outputDef->createProcess(&m_outputProcess, &m_outputName, owner, 0.0, 0, 0, false, false, false))
        return withLocation(error, kUnit, __LINE__);
    // Host output is written through CModOutput's fields and writeHostOutputs, so any other type
    // stops init.
    m_output = dynamic_cast<CModOutput *>(m_outputProcess);
    if (m_output == nullptr)
        return failure(__LINE__, "@tarnstr_CAudioWrapper_init_InvalidOutProcessType Output process object "
                                 "'shared::audio.modOutput' is not of required 'CModOutput' type.");

    // The editor's size in pixels, scaled by the product's UI scale.
    m_windowWidth = scaledPixels(m_project->getAttrReal("window-width"));
    m_windowHeight = scaledPixels(m_project->getAttrReal("window-height"));
    // Where the product allows it, the editor size follows a parameter from now on.
    m_useWindowResizing = m_project->getAttrBool("use-window-resizing");
    if (m_useWindowResizing) {
        m_mainWindowSize = m_collector->acquireParam("plugin.modMain.main-window-size");
        // The size is read before the listener exists; because m_ready is still false, it is only
        // stored and the host is not asked to resize.
        updateWindowSize();
        // A listener left from an earlier init is disconnected and replaced, not stacked.
        if (m_winSizeListener != nullptr)
            m_winSizeListener->disconnect();
        delete m_winSizeListener;
        m_winSizeListener = new CWinSizeParamListener();
        m_winSizeListener->setOwner(this);
        if (m_mainWindowSize != nullptr)
            m_winSizeListener->connect(m_collector, m_mainWindowSize);
    }

    // Maker-wide settings that shape every instance.
    CGlobalData *global = CGlobalData::get();
    // Without a maker-wide store, both settings use the same defaults as a missing item: level 1
    // and force-2ch off.
    m_oversamplingLevel =
        parseOversamplingLevel(global != nullptr ? global->readString("oversampling-level", "1") : CString("1"));
    m_force2ch = isSwitchOn(global != nullptr ? global->readString("force-2ch", "0") : CString("0"));

    // Settings shared by every instance: the product's own and the maker-wide ones.
    const struct {
        const char *param;
        bool makerWide;
        const char *item;
    } globals[] = {{"plugin.modMain.lp-oversampling-enable", false, "lp-oversampling-enable"},
                   {"plugin.modMain.meter-rmstime", false, "integration-time"},
                   {"plugin.modMain.meter-releasetime", false, "release-time"},
                   {"plugin.modMain.meter-peaktime", false, "peak-level-hold-time"},
                   {"plugin.modMain.denorm-enable", true, "denorm-enable"}};
    for (const auto &global : globals) {
        // Product settings come from the local store and maker-wide ones from the global store; a
        // setting whose store does not exist is skipped and stays unbound.
        CApplicationData *store = global.makerWide ? static_cast<CApplicationData *>(CGlobalData::get())
                                                   : static_cast<CApplicationData *>(CLocalData::get());
        if (store == nullptr)
            continue;
        auto *setting = new CGlobalParam();
        if (setting == nullptr)
            return failure(__LINE__, "@tarnstr_CAudioWrapper_init_NoMemory Out of memory for a global setting.");
        // Appended before binding, so the destructor deletes the setting even when binding finds
        // no parameter.
        m_globalParams.append(setting);
        setting->bind(m_collector, CString(global.param), store, CString(global.item));
    }

    // The main input port, and the main process's output into the output module.
    m_mainInput = m_mainProcess->addInputPort(0, 0, 0.0);
    if (CError *error = m_mainProcess->addLink(m_outputProcess, 0, 0))
        return withLocation(error, kUnit, __LINE__);

    // The host parameters report to this wrapper under their list index; a later entry for the same element
    // takes the index over.
    for (int32_t i = 0; i < m_extParams->params.count(); ++i) {
        CAudioExtParam *ext = m_extParams->params[i];
        ext->hostBridge = this;
        ext->hostIndex = i;
        if (ext->param != nullptr)
            m_paramIndex.findOrInsert(paramIndexKey(ext->param, ext->group, ext->element))->value = i;
    }

    // The starting layout: one channel in and out, no side chain, to be announced at the first priming.
    m_inputChannelCount = 1;
    m_outputChannelCount = 1;
    m_sideChainChannelCount = 0;
    m_channelConfigChanged = true;

    // The real-time oversampling mode, written when it differs from the initial mode 0.
    int32_t rtMode = m_rtOversamplingSetting - 1;
    if (rtMode != m_oversamplingMode) {
        m_oversamplingMode = rtMode;
        setHostParam(m_hostOversamplingMode, rtMode, m_env->engineTime, true);
    }
    return nullptr;
}

CError *CAudioWrapper::acquirePluginCode() {
    const CString &text = m_project != nullptr ? m_project->getAttrString("plugin-code") : emptyString;
    // Exactly four characters are required; any other length, including an empty string, is an
    // error.
    if (text.length() != 4)
        return failure(__LINE__,
                       "@tarnstr_CAudioWrapper_acquirePluginCode_PluginCodeError Invalid plug-in code in "
                       "string '%1'.",
                       text);
    uint32_t code = 0;
    // Characters are packed in order into one big-endian word, one byte each with only the low
    // byte kept: character codes 0x41, 0x42, 0x43, 0x44 give 0x41424344.
    for (int32_t i = 0; i < 4; ++i)
        code = (code << 8) | (static_cast<uint32_t>(text.charAt(i)) & 0xFF);
    m_pluginCode = code;
    return nullptr;
}

const char CAudioWrapper::kInvalidVersionMessage[] =
    "@tarnstr_CAudioWrapper_parseVersion_InvalidVersion Invalid version specification in string '%1'.";

// Accepts two or three dot-separated integers: "2.5" gives 2.5.0 and "2.5.1" gives 2.5.1. A single
// number, four pieces or any piece that does not read as a non-negative integer is an error, and
// the error quotes the whole text.
CError *CAudioWrapper::parseVersion() {
    const CString &text = m_project != nullptr ? m_project->getAttrString("app-version") : emptyString;
    CStringList pieces;
    text.split(pieces, '.', true);
    if (pieces.count() != 2 && pieces.count() != 3)
        return failure(__LINE__, kInvalidVersionMessage, text);
    auto piece = [&pieces](int32_t index) {
        bool ok = false;
        // A piece that does not parse becomes -1, which the range test below rejects.
        int32_t value = pieces[index]->toInt(0, &ok);
        return ok ? value : -1;
    };
    m_versionMajor = piece(0);
    m_versionMinor = piece(1);
    m_versionPatch = pieces.count() == 3 ? piece(2) : 0;
    if (m_versionMajor < 0 || m_versionMinor < 0 || m_versionPatch < 0)
        return failure(__LINE__, kInvalidVersionMessage, text);
    return nullptr;
}

// Only the exact texts "1" and "true" switch on; anything else, including "TRUE" or "yes", is off.
bool CAudioWrapper::isSwitchOn(const CString &text) { return text.equals("1") || text.equals("true"); }

int32_t CAudioWrapper::parseOversamplingLevel(const CString &text) {
    bool ok = false;
    int32_t level = text.toInt(0, &ok);
    // Text that is not a number gives level 1.
    return ok ? level : 1;
}

int32_t CAudioWrapper::offlineOversamplingMode(double sampleRate, int32_t level) {
    // Lower sample rates get more oversampling. With level 1: 48000 Hz gives mode 2, 96000 Hz
    // gives 1 and 192000 Hz gives 0. The result is clamped to 0 to 3, so level 3 at 44100 Hz gives
    // 3.
    int32_t mode = sampleRate < 72000.0 ? level + 1 : (sampleRate < 144000.0 ? level : level - 1);
    return mode < 0 ? 0 : (mode > 3 ? 3 : mode);
}

void CAudioWrapper::setHostParam(CAudioParam *param, double value, double time, bool timed) {
    // Writes are dropped silently for a missing, undefined or non-numeric parameter and for
    // elements of more than one component.
    if (param == nullptr)
        return;
    CAudioParamLock lock(*param, nullptr);
    const CAudioParamInfo &info = param->info;
    if (!info.defined || info.dataType != CAudioParamInfo::kNumeric || info.elementSize < 1)
        return;
    // One element; the rest of an element of several components keeps the parameter's own values.
    double values[1] = {value};
    if (info.elementSize != 1)
        return;
    CAudioParamChange change;
    change.group = 0;
    change.firstElement = 0;
    change.elementCount = 1;
    // The parameter itself is named as the originator of the change.
    change.originator = param;
    change.elementSize = info.elementSize;
    change.dataType = info.dataType;
    change.isSingleGroup = info.isSingleGroup;
    change.isSingleElement = info.isSingleElement;
    change.definitionVersion = info.definitionVersion;
    change.values = values;
    // A timed write reaches the audio side at once, at the absolute engine time given: it falls due in the
    // step that holds that time. (A queued change would be stamped again with the time of the next hand-over,
    // which is what an untimed write wants: due at the start of the next block.)
    CAudioParamChangeContext context;
    // Untimed writes carry time 0 and leave the timing to the hand-over.
    context.immediate = timed ? 1 : 0;
    context.time = timed ? time : 0.0;
    param->applyChange(change, &lock, context);
}

CAudioWrapper::CGlobalParam::~CGlobalParam() {
    // The store subscription goes first, so a store change cannot reach applyText while the
    // parameter subscription is being dropped.
    m_data.disconnect();
    disconnect();
}

void CAudioWrapper::CGlobalParam::bind(CAudioParamCollector *collector, const CString &path, CApplicationData *store,
                                       const CString &item) {
    m_store = store;
    m_item = item;
    m_param = collector != nullptr ? collector->acquireParam(path) : nullptr;
    if (m_param == nullptr)
        return;
    {
        CAudioParamLock lock(*m_param, nullptr);
        const CAudioParamInfo &info = m_param->info;
        // The first default value, formatted by the first converter, becomes the text used
        // whenever the store has nothing usable.
        if (info.defined && !info.converters.isEmpty()) {
            const CAudioParamStorage &values = m_param->valueSnapshot;
            const double value = values.getDefaultCount() > 0 ? values.getDefaultValues()[0] : 0.0;
            info.converters[0]->formatValue(m_defaultText, info, 0, value, &values.getItems(), 0);
        }
        // The subscription and the first application of the stored text happen under one lock,
        // which applyText nests into through outer.
        connect(collector, m_param);
        applyText(readItem(), &lock);
    }
    // The owner is set before the store bridge connects, so that its first notification already
    // finds the owner.
    m_data.owner = this;
    m_data.connect(store, &m_item);
}

CString CAudioWrapper::CGlobalParam::readItem() {
    // Falls back to the default text when there is no store, when the item is missing or empty,
    // when it fails to read, or when it reads as empty text.
    if (m_store == nullptr)
        return m_defaultText;
    CMemoryBlock block;
    m_store->read(m_item, block, CApplicationData::kTypeText, false);
    if (block.isEmpty())
        return m_defaultText;
    CString text;
    CMemoryReader reader(block.data(), block.size());
    if (CError *error = reader.readString(text)) {
        logAndRelease(error);
        return m_defaultText;
    }
    return text.isEmpty() ? m_defaultText : text;
}

void CAudioWrapper::CGlobalParam::applyText(const CString &text, CAudioParamLock *outer) {
    if (m_param == nullptr)
        return;
    CAudioParamLock lock(*m_param, outer);
    const CAudioParamInfo &info = m_param->info;
    // Only defined, numeric, single-component parameters with a converter accept text; otherwise
    // the call does nothing.
    if (!info.defined || info.converters.isEmpty() || info.elementSize != 1 ||
        info.dataType != CAudioParamInfo::kNumeric)
        return;
    uint8_t ok = 0;
    double values[1] = {info.converters[0]->parseValue(info, 0, text, &ok)};
    // Text that the converter cannot parse leaves the parameter as it is.
    if (!ok)
        return;
    CAudioParamChange change;
    change.group = 0;
    change.firstElement = 0;
    change.elementCount = 1;
    // The change names this setting as its originator; onNotify skips notifications whose payload
    // is this setting.
    change.originator = this;
    change.elementSize = info.elementSize;
    change.dataType = info.dataType;
    change.isSingleGroup = info.isSingleGroup;
    change.isSingleElement = info.isSingleElement;
    change.definitionVersion = info.definitionVersion;
    change.values = values;
    m_param->applyChange(change, &lock, CAudioParamChangeContext{});
}

void CAudioWrapper::CGlobalParam::onNotify(const CBridgeNotification *record) {
    // Skipped when the notification's payload is this setting, and also without a parameter or a
    // store.
    if (record == nullptr || record->payload == this || m_param == nullptr || m_store == nullptr)
        return;
    const auto *notification = static_cast<const CAudioParamNotification *>(record);
    CAudioParamLock lock(*m_param, notification->lock);
    const CAudioParamInfo &info = m_param->info;
    const CAudioParamStorage &values = m_param->valueSnapshot;
    if (!info.defined || info.converters.isEmpty() || values.getGroupCount() < 1 || values.getElementCount(0) < 1)
        return;
    CString text;
    info.converters[0]->formatValue(text, info, 0, values.getValues(0)[0], &values.getItems(), 0);
    // The value goes to the store as a stream string; a write error is logged and nothing is
    // stored.
    CMemoryWriteBuffer buffer(2048);
    if (CError *error = buffer.writeString(text)) {
        logAndRelease(error);
        return;
    }
    CMemoryBlock block;
    buffer.getContents(block, false);
    // The store write names this setting as its source; the data bridge ignores notifications
    // whose payload is this setting, so the write does not come back into applyText.
    m_store->write(m_item, block, this, CApplicationData::kTypeText);
}

void CAudioWrapper::CGlobalParam::CDataBridge::onNotify(const CBridgeNotification *record) {
    if (owner == nullptr || record == nullptr || record->payload == owner)
        return;
    // A store change from elsewhere, such as another instance sharing the setting, is read again
    // and applied with no outer lock.
    owner->applyText(owner->readItem(), nullptr);
}

void CAudioWrapper::CProgramChangeBridge::onNotify(const CBridgeNotification *record) {
    CAudioWrapper *owner = getOwner();
    // A registry change that this wrapper itself made, or one that arrives before start-up has
    // ended, does not refresh the host display.
    if (owner != nullptr && record != nullptr && record->payload != owner && owner->m_ready)
        owner->hostUpdateDisplay();
}

void CAudioWrapper::activate() {
    if (m_interface != nullptr)
        m_interface->setDataProvider(this);
    if (m_registry != nullptr)
        m_programBridge.connect(m_registry, nullptr);
    // Parameters are assigned before priming, so the first priming hands over their changes.
    if (m_collector != nullptr)
        m_collector->assignParams();
    // Primed twice and left stopped: the host's first resume starts it.
    startEngine();
    stopEngine();
    m_ready = true;
}

void CAudioWrapper::setSampleRate(double rate) {
    if (m_env == nullptr)
        return;
    {
        CCriticalSectionLock hold(m_env->lock);
        // An unchanged rate does nothing; a new rate marks the layout changed, so the next priming
        // opens a new input block set at that rate.
        if (m_env->sampleRate.load() == rate)
            return;
        m_env->sampleRate = rate;
        m_channelConfigChanged = true;
    }
    if (m_interface != nullptr)
        m_interface->updateSampleRate(-1);
}

void CAudioWrapper::startEngine() {
    // Resume and suspend come on the host's dispatcher thread: what processing kept for the log goes out now.
    flushDeferredDebugLog();
    if (m_env == nullptr)
        return;
    {
        CCriticalSectionLock hold(m_env->lock);
        // The active flag is tested and set under the environment lock, so a second start without
        // a stop does nothing.
        if (m_env->active.load() != 0)
            return;
        m_env->active = 1;
    }
    if (m_interface != nullptr) {
        m_interface->startViz(-1);
        // Unless visualisation stays active all the time, the client is cleared at each start.
        if (!m_isVizAlwaysActive)
            m_interface->clearClient();
    }
    primeEngine();
    if (m_context != nullptr)
        m_context->flush();
}

void CAudioWrapper::stopEngine() {
    flushDeferredDebugLog();
    if (m_env == nullptr)
        return;
    {
        CCriticalSectionLock hold(m_env->lock);
        if (m_env->active.load() == 0)
            return;
        m_env->active = 0;
    }
    // One more sample is primed after active has gone to 0, and then both processes are reset.
    primeEngine();
    if (m_mainProcess != nullptr)
        m_mainProcess->reset();
    if (m_outputProcess != nullptr)
        m_outputProcess->reset();
    if (m_interface != nullptr && !m_isVizAlwaysActive)
        m_interface->stopViz(-1);
    // Visualisation data queued while running is discarded at each stop.
    if (m_vizCollector != nullptr)
        m_vizCollector->discardQueuedData();
    if (m_interface != nullptr && m_isVizAlwaysActive)
        m_interface->clearClient();
    if (m_context != nullptr)
        m_context->flush();
}

void CAudioWrapper::primeEngine() {
    // Pushes one zero sample per input channel through the graph and drains the output module's
    // steps without writing to any host buffer, then advances engine time by one sample.
    if (m_mainProcess == nullptr || m_mainInput == nullptr || m_context == nullptr)
        return;
    const double rate = m_env->sampleRate.load();
    if (m_channelConfigChanged) {
        m_channelConfigChanged = false;
        if (m_interface != nullptr)
            m_interface->updateIoChannelCounts(-1);
        // A new layout of the input channels at the current rate; the following input is queued on it.
        if (CAudioLinkBuffer *set = m_mainInput->startBlockSet(rate))
            for (int32_t c = 0; c < m_inputChannelCount; ++c)
                set->addChannel(c, 0, 0);
    }
    if (m_vizCollector != nullptr)
        m_vizCollector->update();
    // Queued parameter changes are handed over at the current engine time, before the sample is
    // processed.
    m_collector->handOverChanges(m_env->engineTime.load());
    for (int32_t c = 0; c < m_inputChannelCount; ++c) {
        const int32_t handle = m_context->acquireBuffer(static_cast<int32_t>(sizeof(double)));
        // A channel whose buffer cannot be had gets no sample.
        if (handle == -1)
            continue;
        m_context->bufferSamples(handle)[0] = 0.0;
        m_mainInput->append(c, handle, 1);
        m_context->releaseBuffer(handle);
    }
    const uint32_t latencyBefore = m_env->outputLatency.load();
    m_mainProcess->process();
    // The primed sample leaves the graph unheard.
    while (m_outputProcess->prepareStep()) {
        m_context->flush();
        m_outputProcess->advanceClock();
        if (m_outputProcess->consumeInputs())
            break;
    }
    // One sample of time: at 48000 Hz engine time grows by about 20.8 microseconds.
    m_env->engineTime = m_env->engineTime.load() + 1.0 / rate;
    // A latency change seen during priming is reported in the same way as during processing.
    if (m_env->outputLatency.load() != latencyBefore)
        onLatencyChanged();
    // Priming runs where the engine starts and stops, not on the audio thread: the hand-over's lines go out.
    flushDeferredDebugLog();
}

void CAudioWrapper::resumeEngine(int32_t maxBlock, int32_t inputs, int32_t outputs, bool is64) {
    if (m_env == nullptr || m_output == nullptr)
        return;
    if (maxBlock > 0)
        m_env->maxBlockSize = static_cast<uint32_t>(maxBlock);
    m_inputs64 = is64;
    m_inputsInterleaved = false;
    m_sideChain64 = false;
    m_sideChainInterleaved = false;
    // The side chain is always reset to 0 channels; the counts change under the environment lock
    // because the channel-count getters read them under it.
    if (inputs != m_inputChannelCount || m_sideChainChannelCount != 0) {
        CCriticalSectionLock hold(m_env->lock);
        m_inputChannelCount = inputs;
        m_sideChainChannelCount = 0;
        m_channelConfigChanged = true;
    }
    m_outputs64 = is64;
    m_outputsInterleaved = false;
    if (outputs != m_outputChannelCount) {
        CCriticalSectionLock hold(m_env->lock);
        m_outputChannelCount = outputs;
        m_channelConfigChanged = true;
    }
    // The output module learns the host's sample format and output count before startEngine primes
    // with the new layout.
    m_output->outputs64 = m_outputs64;
    m_output->outputsInterleaved = m_outputsInterleaved;
    m_output->outputCount = m_outputChannelCount;
    startEngine();
}

void CAudioWrapper::runBlock(const void *const *inputs, void *const *outputs, int32_t frames, bool is64) {
    if (m_env == nullptr || m_collector == nullptr)
        return;
    const uint32_t latencyBefore = m_env->outputLatency.load();
    if (m_vizCollector != nullptr)
        m_vizCollector->update();
    m_collector->handOverChanges(m_env->engineTime.load());
    if (frames > 0)
        processChunks(inputs, outputs, frames, is64);
    // Example: 512 frames at 48000 Hz advance engine time by about 0.01067 s.
    m_env->engineTime =
        m_env->engineTime.load() + static_cast<double>(frames > 0 ? frames : 0) / m_env->sampleRate.load();
    if (m_env->outputLatency.load() != latencyBefore)
        onLatencyChanged();
}

// Splits the block into chunks of at most kChunkFrames, so a block of two and a half chunks runs
// as two full chunks and a half one. Each chunk gets its input converted to doubles, one graph
// pass, and its output written at the chunk's offset.
void CAudioWrapper::processChunks(const void *const *inputs, void *const *outputs, int32_t frames, bool is64) {
    // The host's audio thread: faults found in the graph are logged at the next flush, not here.
    CDebugLogDeferral deferral;
    if (m_mainProcess == nullptr || m_mainInput == nullptr || m_context == nullptr || m_output == nullptr)
        return;
    // The host's inputs are taken as main inputs only, after the side-chain channels are
    // subtracted.
    const int32_t mainInputs = m_inputChannelCount - m_sideChainChannelCount;
    for (int32_t offset = 0; offset < frames;) {
        const int32_t m = frames - offset < kChunkFrames ? frames - offset : kChunkFrames;
        for (int32_t c = 0; c < mainInputs; ++c) {
            const int32_t handle = m_context->acquireBuffer(m * static_cast<int32_t>(sizeof(double)));
            if (handle == -1)
                continue;
            double *data = m_context->bufferSamples(handle);
            // Interleaved input sits in the first buffer. With two channels, chunk offset 64 and
            // channel 1, reading starts at sample 129 and takes every second sample; without input
            // pointers the chunk is silence.
            const void *source = inputs == nullptr ? nullptr : (m_inputsInterleaved ? inputs[0] : inputs[c]);
            const std::ptrdiff_t stride = m_inputsInterleaved ? mainInputs : 1;
            const std::ptrdiff_t first =
                m_inputsInterleaved ? static_cast<std::ptrdiff_t>(offset) * stride + c : offset;
            for (int32_t i = 0; i < m; ++i) {
                if (source == nullptr)
                    data[i] = 0.0;
                else if (is64)
                    data[i] = static_cast<const double *>(source)[first + i * stride];
                else
                    data[i] = static_cast<const float *>(source)[first + i * stride];
            }
            m_mainInput->append(c, handle, m);
            m_context->releaseBuffer(handle);
        }
        m_mainProcess->process();
        m_output->outputs64 = is64;
        m_output->writeHostOutputs(outputs, m, offset);
        offset += m;
    }
}

namespace {

constexpr uint32_t kProgramBlobId = 0x73727061; // "aprs"
constexpr uint32_t kBankBlobId = 0x6B6E6261;    // "abnk"
// Sixteen bytes: four u32 zeros written ahead of the compressed data when the host format wants a
// header.
constexpr int32_t kChunkHeaderSize = 16;

} // namespace

CError *CAudioWrapper::acquireChunk(CMemoryBlock &block, bool isPreset, bool withHeader) {
    if (m_registry == nullptr)
        return failure(__LINE__, "@tarnstr_CAudioWrapper_acquireChunk_NoRegistry No program registry.");
    CMemoryWriteBuffer buffer(2048);
    CError *error =
        isPreset ? m_registry->acquirePreset(false, -1, -1, buffer) : m_registry->acquireBank(false, buffer);
    if (error != nullptr)
        return withLocation(error, kUnit, __LINE__);
    // The serialised data is moved into block and becomes the input of the compression, which is
    // written back into the same buffer after the optional header.
    buffer.getContents(block, true);
    if (withHeader) {
        for (int32_t i = 0; i < kChunkHeaderSize / 4; ++i)
            if (CError *written = buffer.writeUInt32(0))
                return withLocation(written, kUnit, __LINE__);
    }
    if (CError *written = buffer.writeCompressedData(block, isPreset ? kProgramBlobId : kBankBlobId))
        return withLocation(written, kUnit, __LINE__);
    // block finally holds the header and the compressed data; a preset and a bank are told apart
    // by their data identifier.
    buffer.getContents(block, true);
    return nullptr;
}

CError *CAudioWrapper::applyChunk(const void *data, int32_t size, bool isPreset, bool withHeader) {
    if (m_registry == nullptr)
        return failure(__LINE__, "@tarnstr_CAudioWrapper_applyChunk_NoRegistry No program registry.");
    // Hosts that keep an empty state hand back a header alone, or nothing.
    if (withHeader && size <= kChunkHeaderSize)
        return nullptr;
    if (data == nullptr || size <= 0)
        return failure(__LINE__, "@tarnstr_CAudioWrapper_applyChunk_NoData Empty state data.");
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    if (withHeader) {
        // The header's contents are skipped, not checked.
        bytes += kChunkHeaderSize;
        size -= kChunkHeaderSize;
    }
    CMemoryReader reader(bytes, size);
    CMemoryBlock inflated;
    if (CError *error = reader.readCompressedData(inflated, isPreset ? kProgramBlobId : kBankBlobId))
        return withLocation(error, kUnit, __LINE__);
    // The data must read whole before anything is applied: a preset or bank that does not read changes
    // nothing.
    {
        // A throwaway preset or bank loads a first reader, so a load error returns before the
        // registry sees any data.
        CMemoryReader check(inflated.data(), inflated.size());
        CError *error = nullptr;
        if (isPreset) {
            CAudioPreset preset;
            error = preset.load(check);
        } else {
            CAudioPresetBank bank;
            error = bank.load(check);
        }
        if (error != nullptr)
            return withLocation(error, kUnit, __LINE__);
    }
    CMemoryReader stream(inflated.data(), inflated.size());
    // A second reader over the same inflated data feeds the registry.
    CError *error = isPreset ? m_registry->activatePreset(stream, true, -1) : m_registry->activateBank(stream, true);
    if (error != nullptr)
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

uint32_t CAudioWrapper::getInternalChannelCount() { return static_cast<uint32_t>(m_intChannelCount); }
uint32_t CAudioWrapper::getGroupCount() { return static_cast<uint32_t>(m_groupCount); }

uint32_t CAudioWrapper::getInputChannelCount() {
    // The channel counts are read under the environment lock because resumeEngine and
    // setSampleRate change the related state under it.
    CCriticalSectionLock hold(m_env->lock);
    return static_cast<uint32_t>(m_inputChannelCount);
}

uint32_t CAudioWrapper::getOutputChannelCount() {
    CCriticalSectionLock hold(m_env->lock);
    return static_cast<uint32_t>(m_outputChannelCount);
}

uint32_t CAudioWrapper::getSideChainChannelCount() {
    CCriticalSectionLock hold(m_env->lock);
    return static_cast<uint32_t>(m_sideChainChannelCount);
}

double CAudioWrapper::getSampleRate() {
    CCriticalSectionLock hold(m_env->lock);
    return m_env->sampleRate;
}

int32_t CAudioWrapper::findHostIndex(const CAudioParam *param, int32_t group, int32_t element) const {
    if (param == nullptr)
        return -1;
    // Returns -1 for a null parameter or for an element that no host parameter is bound to.
    const auto *node = m_paramIndex.find(paramIndexKey(param, group, element));
    return node != nullptr ? node->value : -1;
}

// An element that no host parameter is bound to reaches the host not at all, nor does any before start-up
// has ended.
void CAudioWrapper::beginParamEdit(CAudioParam *param, int32_t group, int32_t element) {
    int32_t index = findHostIndex(param, group, element);
    if (index >= 0 && m_ready)
        hostBeginEdit(index);
}

void CAudioWrapper::endParamEdit(CAudioParam *param, int32_t group, int32_t element) {
    int32_t index = findHostIndex(param, group, element);
    if (index >= 0 && m_ready)
        hostEndEdit(index);
}

void CAudioWrapper::setChannelLabels(const CStringList *names, int32_t count) {
    CCriticalSectionLock hold(*m_labelLock);
    // A negative count gives an empty list. Missing or null names default to "IN" plus the channel
    // number from 1, so the third channel without a name is "IN3".
    m_labels.resize(count < 0 ? 0 : count);
    for (int32_t i = 0; i < m_labels.count(); ++i) {
        if (names != nullptr && i < names->count() && (*names)[i] != nullptr) {
            *m_labels[i] = *(*names)[i];
        } else {
            *m_labels[i] = CString("IN");
            m_labels[i]->append(CString::fromInt(i + 1));
        }
    }
}

CString CAudioWrapper::getChannelLabel(int32_t index) {
    CCriticalSectionLock hold(*m_labelLock);
    // An index out of range gives an empty string.
    return index >= 0 && index < m_labels.count() ? *m_labels[index] : CString();
}

int32_t CAudioWrapper::getChannelLabelCount() {
    CCriticalSectionLock hold(*m_labelLock);
    return m_labels.count();
}

void CAudioWrapper::importChannelLabels() {
    if (m_collector == nullptr)
        return;
    CAudioParam *param = m_collector->acquireParam("plugin.modMain.io-params.in-channel-names");
    if (param == nullptr)
        return;
    CAudioParamUndoData *undo = nullptr;
    {
        CAudioParamLock lock(*param, nullptr);
        CAudioParamData items;
        double keys[32];
        int32_t count = 0;
        {
            CCriticalSectionLock hold(*m_labelLock);
            // At most 32 labels are imported, the size of the key array; with no labels nothing
            // happens.
            count = m_labels.count() < 32 ? m_labels.count() : 32;
            if (count == 0)
                return;
            int32_t equal = 0;
            for (int32_t i = 0; i < count; ++i)
                if (param->getString(0, i) == *m_labels[i])
                    ++equal;
            // When every label already equals the parameter's string, nothing is written and no
            // undo step is made.
            if (equal == count)
                return;
            for (int32_t i = 0; i < count; ++i)
                keys[i] = items.addString(*m_labels[i]);
        }
        const CAudioParamInfo &info = param->info;
        if (!info.defined || info.elementSize != 1 || info.dataType != CAudioParamInfo::kString)
            return;
        undo = new CAudioParamUndoData(CString("Channel label import"));
        if (undo == nullptr)
            return;
        CAudioParamChange change;
        change.group = 0;
        change.firstElement = 0;
        change.elementCount = count;
        change.originator = this;
        change.elementSize = info.elementSize;
        change.dataType = info.dataType;
        change.isSingleGroup = info.isSingleGroup;
        change.isSingleElement = info.isSingleElement;
        change.definitionVersion = info.definitionVersion;
        change.values = keys;
        change.dataSet = &items;
        CAudioParamChangeContext context;
        context.undo = undo;
        // Applied under the parameter's lock with the undo record attached to the change.
        param->applyChange(change, &lock, context);
    }
    // The undo owner's lock comes before any parameter's: the step is submitted after the parameter's lock.
    if (m_interface != nullptr)
        m_interface->submitUndoData(undo, false);
    else
        delete undo;
}

// Untimed write, so the flag becomes due at the start of the next block.
void CAudioWrapper::writeLatencyFlag(double value) { setHostParam(m_hostLatencyChange, value, 0.0, false); }

void CAudioWrapper::onLatencyChanged() {
    // Each latency change sets the flag to 1 and clears the acknowledgement; the next
    // acknowledgeLatency sets it back to 0 once, and further calls do nothing until latency
    // changes again.
    m_latencyReportPending = true;
    m_latencyAcknowledged = false;
    writeLatencyFlag(1.0);
}

void CAudioWrapper::acknowledgeLatency() {
    if (m_latencyAcknowledged)
        return;
    m_latencyReportPending = false;
    m_latencyAcknowledged = true;
    writeLatencyFlag(0.0);
}

void CAudioWrapper::setHostOffline(bool offline) {
    CDebugLogDeferral deferral; // also called at the start of each host block
    double now = m_env != nullptr ? m_env->engineTime.load() : 0.0;
    // The offline flag is written only when it changes, timed at the current engine time.
    if (offline != m_lastOffline) {
        m_lastOffline = offline;
        setHostParam(m_hostOffline, offline ? 1.0 : 0.0, now, true);
    }
    // Without an environment the mode is computed for 44100 Hz.
    double rate = m_env != nullptr ? m_env->sampleRate.load() : 44100.0;
    // The mode is worked out again on every call, because the sample rate can change between
    // calls; it is written only when it differs from the current mode.
    int32_t mode = offline ? offlineOversamplingMode(rate, m_oversamplingLevel) : m_rtOversamplingSetting - 1;
    if (mode != m_oversamplingMode) {
        m_oversamplingMode = mode;
        setHostParam(m_hostOversamplingMode, mode, now, true);
    }
}

void CAudioWrapper::setHostBpm(double tempo) {
    CDebugLogDeferral deferral; // the host's audio thread
    if (!m_useHostBpm)
        return;
    // A NaN on either side counts as a change.
    if (tempo == m_lastTempo)
        return;
    m_lastTempo = tempo;
    setHostParam(m_hostBpm, tempo, m_env != nullptr ? m_env->engineTime.load() : 0.0, true);
}

void CAudioWrapper::setHostRecording(bool recording) {
    CDebugLogDeferral deferral; // the host's audio thread
    // Written only when host recording is used and the state changes, timed at the current engine
    // time.
    if (!m_useHostRecording || recording == m_lastRecording)
        return;
    m_lastRecording = recording;
    setHostParam(m_hostRec, recording ? 1.0 : 0.0, m_env != nullptr ? m_env->engineTime.load() : 0.0, true);
}

} // namespace tarn
