/*
 * Extends the parameter interface with audio-side messages: visualisation subscriptions,
 * export-slot names, channel counts and the sample rate. The events registered in buildAttrTable
 * read their arguments from messageReader and reply to one client through send. Their data comes
 * from the visualisation collector resolved in init and from the provider set by setDataProvider.
 * Visualisation listeners live in a map keyed by listener id under lock, and deinit unregisters
 * each with the collector before the base's deinit. An owned helper listener resends the
 * export-slot names to every client whenever the collector notifies.
 */
#include "Audio/CAudioInterfaceBase.h"

#include "Audio/CAudioInterfaceDataProvider.h"
#include "Audio/CAudioVizSlotManager.h"
#include "Core/CError.h"
#include "Core/PassOn.h"
#include "Other/CInterfaceMessage.h"
#include "Other/CParamInterface.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioInterfaceBase";

} // namespace

// Any notification from the collector resends the names to all clients; a listener without an
// owner does nothing.
void CAudioInterfaceBase::CExportSlotNameListener::onNotify(const CBridgeNotification *) {
    if (m_owner != nullptr)
        m_owner->sendExportSlotNames(CParamInterfaceBaseConnector::kAllClients);
}

CAudioInterfaceBase::CAudioInterfaceBase() = default;

// The destructor frees the listener, while deinit only disconnects it.
CAudioInterfaceBase::~CAudioInterfaceBase() { delete m_exportSlotNameListener; }

CObject *CAudioInterfaceBase::create(CObjectClass *record) {
    auto *object = new CAudioInterfaceBase();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CAudioInterfaceBase::buildAttrTable(CObjectClass *record) {
    CParamInterfaceBase::buildAttrTable(record);
    record->addEvent("listen-viz", TARN_EVENT_WRAPPER(CAudioInterfaceBase, onListenViz, kUnit));
    record->addEvent("unlisten-viz", TARN_EVENT_WRAPPER(CAudioInterfaceBase, onUnlistenViz, kUnit));
    record->addEvent("request-viz-data", TARN_EVENT_WRAPPER(CAudioInterfaceBase, onRequestVizData, kUnit));
    record->addEvent("request-export-slot-names",
                     TARN_EVENT_WRAPPER(CAudioInterfaceBase, onRequestExportSlotNames, kUnit));
    record->addEvent("request-internal-channel-count",
                     TARN_EVENT_WRAPPER(CAudioInterfaceBase, onRequestInternalChannelCount, kUnit));
    record->addEvent("request-group-count", TARN_EVENT_WRAPPER(CAudioInterfaceBase, onRequestGroupCount, kUnit));
    record->addEvent("request-io-channel-counts",
                     TARN_EVENT_WRAPPER(CAudioInterfaceBase, onRequestIoChannelCounts, kUnit));
    record->addEvent("request-sample-rate", TARN_EVENT_WRAPPER(CAudioInterfaceBase, onRequestSampleRate, kUnit));
    record->addEvent("import-channel-labels", TARN_EVENT_WRAPPER(CAudioInterfaceBase, onImportChannelLabels, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("viz-collector", CAttrType::path);
}

CError *CAudioInterfaceBase::init() {
    TARN_PASS_ON(CParamInterfaceBase::init());
    // The collector is required. On failure the pointer is reset, so deinit and the handlers see
    // null.
    if (CError *error = findObjectByAttr(&m_vizCollector, "viz-collector", true)) {
        m_vizCollector = nullptr;
        return withLocation(error, kUnit, __LINE__, getFullName());
    }
    // A repeated init replaces any earlier listener with a new one that this object owns and
    // connects to the collector.
    delete m_exportSlotNameListener;
    m_exportSlotNameListener = new CExportSlotNameListener();
    if (m_exportSlotNameListener == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CAudioInterfaceBase_init_NoMemory Out of memory for the export slot listener.");
    m_exportSlotNameListener->setOwner(this);
    m_exportSlotNameListener->connect(m_vizCollector, nullptr);
    return nullptr;
}

void CAudioInterfaceBase::deinit() {
    // Disconnecting first stops collector notifications from reaching this object while it tears
    // down.
    if (m_exportSlotNameListener != nullptr)
        m_exportSlotNameListener->disconnect();
    {
        CCriticalSectionLock hold(lock);
        if (m_vizCollector != nullptr)
            for (auto &entry : m_vizListeners) {
                // Named listeners (negative slot) are released by their name entry and slot
                // listeners by slot and name, matching how onListenViz registered them.
                if (entry.value.exportSlot < 0)
                    m_vizCollector->unlistenViz(entry.value.nameEntry);
                else
                    m_vizCollector->unlistenSlotViz(entry.value.exportSlot, entry.value.name);
            }
        // The entries stay, but they listen no more.
        m_vizListeners.clear();
    }
    CParamInterfaceBase::deinit();
}

void CAudioInterfaceBase::setDataProvider(CAudioInterfaceDataProvider *provider) {
    m_dataProvider = provider;
    // attachToConnector runs on every call, including one with a null provider.
    attachToConnector(true);
}

void CAudioInterfaceBase::beginParamEdit(CAudioParam *param, int32_t group, int32_t element) {
    if (m_dataProvider != nullptr)
        m_dataProvider->beginParamEdit(param, group, element);
}

void CAudioInterfaceBase::endParamEdit(CAudioParam *param, int32_t group, int32_t element) {
    if (m_dataProvider != nullptr)
        m_dataProvider->endParamEdit(param, group, element);
}

// The caller's line is passed through, so an error points at the handler that read the id.
CError *CAudioInterfaceBase::readClientId(int32_t &clientId, int32_t line) {
    TARN_PASS_ON_AT(CInterfaceMessage::readInt32(messageReader, clientId), line);
    return nullptr;
}

// --- visualisation ---

CError *CAudioInterfaceBase::onListenViz() {
    int32_t slot = 0, listenerId = 0;
    CString name;
    // Arguments are read in message order (slot, name, listener id). A failed read returns before
    // anything is registered.
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, slot));
    TARN_PASS_ON(messageReader.readString(name));
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, listenerId));
    // A slot number from the message that names no slot registers nothing.
    if (slot != -1 && !CAudioVizSlotManager::isSlotNumber(slot))
        return nullptr;
    if (m_vizCollector == nullptr)
        return nullptr;
    CCriticalSectionLock hold(lock);
    bool inserted = false;
    auto *node = m_vizListeners.findOrInsert(listenerId, &inserted);
    // An id that is already present is left as it is, so a repeated listen neither registers again
    // nor changes the slot.
    if (!inserted)
        return nullptr;
    CVizListener &entry = node->value;
    entry.exportSlot = slot;
    // A negative slot takes a name entry from the collector and listens by it. Otherwise the name
    // is stored for the later unlisten.
    if (slot < 0) {
        entry.nameEntry = m_vizCollector->acquireVizName(name);
        m_vizCollector->listenViz(entry.nameEntry);
    } else {
        entry.name = name;
        m_vizCollector->listenSlotViz(slot, name);
    }
    return nullptr;
}

CError *CAudioInterfaceBase::onUnlistenViz() {
    int32_t listenerId = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, listenerId));
    CCriticalSectionLock hold(lock);
    auto *node = m_vizListeners.find(listenerId);
    // An unknown id or a missing collector leaves the map unchanged.
    if (node == nullptr || m_vizCollector == nullptr)
        return nullptr;
    if (node->value.exportSlot < 0)
        m_vizCollector->unlistenViz(node->value.nameEntry);
    else
        m_vizCollector->unlistenSlotViz(node->value.exportSlot, node->value.name);
    m_vizListeners.removeNode(node);
    return nullptr;
}

CError *CAudioInterfaceBase::onRequestVizData() {
    int32_t clientId = 0;
    if (CError *error = readClientId(clientId, __LINE__))
        return error;
    if (m_vizCollector == nullptr)
        return nullptr;
    CInterfaceMessage message(CString("viz-data"));
    // A failed write returns before sending, so the client gets no partial message.
    TARN_PASS_ON(m_vizCollector->writeVizData(message.stream()));
    send(clientId, message);
    return nullptr;
}

void CAudioInterfaceBase::sendExportSlotNames(int32_t clientId) {
    CInterfaceMessage message(CString("export-slot-names"));
    // Without a collector, the reply still goes out carrying a single zero.
    if (m_vizCollector != nullptr)
        message.check(m_vizCollector->writeExportSlotNames(message.stream()));
    else
        message.writeUInt32(0);
    send(clientId, message);
}

CError *CAudioInterfaceBase::onRequestExportSlotNames() {
    int32_t clientId = 0;
    if (CError *error = readClientId(clientId, __LINE__))
        return error;
    sendExportSlotNames(clientId);
    return nullptr;
}

// --- channels and rate ---

CError *CAudioInterfaceBase::onRequestInternalChannelCount() {
    int32_t clientId = 0;
    if (CError *error = readClientId(clientId, __LINE__))
        return error;
    // Without a provider the request gets no reply.
    if (m_dataProvider == nullptr)
        return nullptr;
    CInterfaceMessage message(CString("update-internal-channel-count"));
    message.writeUInt32(m_dataProvider->getInternalChannelCount());
    send(clientId, message);
    return nullptr;
}

CError *CAudioInterfaceBase::onRequestGroupCount() {
    int32_t clientId = 0;
    if (CError *error = readClientId(clientId, __LINE__))
        return error;
    // Without a provider the request gets no reply.
    if (m_dataProvider == nullptr)
        return nullptr;
    CInterfaceMessage message(CString("update-group-count"));
    message.writeUInt32(m_dataProvider->getGroupCount());
    send(clientId, message);
    return nullptr;
}

CError *CAudioInterfaceBase::onRequestIoChannelCounts() {
    int32_t clientId = 0;
    if (CError *error = readClientId(clientId, __LINE__))
        return error;
    // Sends the input, output and side-chain counts in that order; it can also be called directly.
    updateIoChannelCounts(clientId);
    return nullptr;
}

CError *CAudioInterfaceBase::onRequestSampleRate() {
    int32_t clientId = 0;
    if (CError *error = readClientId(clientId, __LINE__))
        return error;
    updateSampleRate(clientId);
    return nullptr;
}

CError *CAudioInterfaceBase::onImportChannelLabels() {
    if (m_dataProvider != nullptr)
        m_dataProvider->importChannelLabels();
    return nullptr;
}

void CAudioInterfaceBase::updateIoChannelCounts(int32_t clientId) {
    if (m_dataProvider == nullptr)
        return;
    CInterfaceMessage message(CString("update-io-channel-counts"));
    message.writeUInt32(m_dataProvider->getInputChannelCount());
    message.writeUInt32(m_dataProvider->getOutputChannelCount());
    message.writeUInt32(m_dataProvider->getSideChainChannelCount());
    send(clientId, message);
}

void CAudioInterfaceBase::updateSampleRate(int32_t clientId) {
    if (m_dataProvider == nullptr)
        return;
    // messageLock keeps the increment and the send together, so each rate message carries a number
    // one above the one sent before it.
    CCriticalSectionLock hold(messageLock);
    CInterfaceMessage message(CString("update-sample-rate"));
    message.writeUInt32(++m_sampleRateSequence);
    message.writeDouble(m_dataProvider->getSampleRate());
    send(clientId, message);
}

void CAudioInterfaceBase::sendEmpty(const char *name, int32_t clientId) {
    // A message with a name and no payload.
    CInterfaceMessage message{CString(name)};
    send(clientId, message);
}

// "clear-client" goes to every client, while start-viz and stop-viz go to the one given.
void CAudioInterfaceBase::clearClient() { sendEmpty("clear-client", CParamInterfaceBaseConnector::kAllClients); }

void CAudioInterfaceBase::startViz(int32_t clientId) { sendEmpty("start-viz", clientId); }

void CAudioInterfaceBase::stopViz(int32_t clientId) { sendEmpty("stop-viz", clientId); }

} // namespace tarn
