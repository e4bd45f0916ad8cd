/*
 * Implements the editor-side audio client. At init it asks the engine for the channel counts and
 * the sample rate, starting from defaults. Each "update-*" answer is stored and then passed on to
 * this object's own listeners through notify under the same name. Visualisation messages go to the
 * processor only when one is set. Listener ids are tracked so that deinit can withdraw every
 * registration. Group names come from an optional parameter whose description and values the
 * nested listener keeps, and getGroupName formats one element of it or falls back to a 1-based
 * number.
 */
#include "Audio/CAudioInterfaceClient.h"

#include "Audio/CAudioInterfaceVizProcessor.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamConverter.h"
#include "Core/CError.h"
#include "Core/PassOn.h"
#include "Other/CInterfaceMessage.h"

namespace tarn {

namespace {

// Location tag for errors from this unit and for the event wrappers.
const char kUnit[] = "Sources/Audio/CAudioInterfaceClient";

} // namespace

CError *CAudioInterfaceClient::CGroupNamesParamListener::onParamInfo(CInputStream &stream) {
    // A newly loaded description replaces the earlier one; a load failure is returned with this
    // unit and line attached.
    if (CError *error = client->m_groupNamesInfo.load(stream))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

void CAudioInterfaceClient::CGroupNamesParamListener::onParamValue(const CAudioParamChange &change) {
    const CAudioParamInfo &info = client->m_groupNamesInfo;
    // Values are ignored until a description exists, and any change whose shape differs from the
    // one the description implies is dropped.
    if (!info.defined)
        return;
    CAudioParamChange shape;
    info.describeChange(shape);
    if (!shape.hasShapeOf(change))
        return;
    // The storage is shaped from the description on first use, or whenever the incoming change no
    // longer matches it, before the change is applied.
    if (!client->m_groupNamesValues.isInitialised() || !client->m_groupNamesValues.hasShapeOf(change))
        client->m_groupNamesValues.setShape(info);
    client->m_groupNamesValues.applyChange(change);
}

// The back pointer is set here and set again in init just before listenParam.
CAudioInterfaceClient::CAudioInterfaceClient() { m_groupNamesListener.client = this; }

CObject *CAudioInterfaceClient::create(CObjectClass *record) {
    auto *object = new CAudioInterfaceClient();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CAudioInterfaceClient::buildAttrTable(CObjectClass *record) {
    CParamInterfaceClient::buildAttrTable(record);
    record->addEvent("clear-client", TARN_EVENT_WRAPPER(CAudioInterfaceClient, onClearClient, kUnit));
    record->addEvent("start-viz", TARN_EVENT_WRAPPER(CAudioInterfaceClient, onStartViz, kUnit));
    record->addEvent("stop-viz", TARN_EVENT_WRAPPER(CAudioInterfaceClient, onStopViz, kUnit));
    record->addEvent("update-internal-channel-count",
                     TARN_EVENT_WRAPPER(CAudioInterfaceClient, onUpdateInternalChannelCount, kUnit));
    record->addEvent("update-group-count", TARN_EVENT_WRAPPER(CAudioInterfaceClient, onUpdateGroupCount, kUnit));
    record->addEvent("update-io-channel-counts",
                     TARN_EVENT_WRAPPER(CAudioInterfaceClient, onUpdateIoChannelCounts, kUnit));
    record->addEvent("update-sample-rate", TARN_EVENT_WRAPPER(CAudioInterfaceClient, onUpdateSampleRate, kUnit));
    record->addEvent("viz-data", TARN_EVENT_WRAPPER(CAudioInterfaceClient, onVizData, kUnit));
    record->addEvent("export-slot-names", TARN_EVENT_WRAPPER(CAudioInterfaceClient, onExportSlotNames, kUnit));
    record->addEvent("import-channel-labels", TARN_EVENT_WRAPPER(CAudioInterfaceClient, onImportChannelLabels, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("group-names-param", CAttrType::text);
}

void CAudioInterfaceClient::sendClientId(const char *name) { sendInt(name, getClientId()); }

// The defaults are reset on every init, so until the engine answers the counts read 2, 2, 2, 2 and
// 0, and the sample rate reads 44100.
CError *CAudioInterfaceClient::init() {
    TARN_PASS_ON(CParamInterfaceClient::init());
    m_internalChannelCount = 2;
    m_groupCount = 2;
    m_inputChannelCount = 2;
    m_outputChannelCount = 2;
    m_sideChainChannelCount = 0;
    m_sampleRate = 44100.0;
    // Each request carries only the client id; the answers come back through the matching
    // "update-*" events.
    sendClientId("request-internal-channel-count");
    sendClientId("request-group-count");
    sendClientId("request-io-channel-counts");
    sendClientId("request-sample-rate");
    // The listener is attached only when the attribute names a parameter; otherwise getGroupName
    // always returns plain numbers.
    const CString &groupNames = getAttrString("group-names-param");
    if (!groupNames.isEmpty()) {
        m_groupNamesListener.client = this;
        listenParam(groupNames, &m_groupNamesListener);
    }
    return nullptr;
}

void CAudioInterfaceClient::deinit() {
    // Every id still held is unlistened at the engine before the map is emptied, withdrawing each
    // registration made by listenViz.
    for (auto &entry : m_vizListeners)
        sendInt("unlisten-viz", entry.key);
    m_vizListeners.clear();
    CParamInterfaceClient::deinit();
}

// --- visualisation ---

CError *CAudioInterfaceClient::onClearClient() {
    // Without a processor, each visualisation event is ignored and still reports success.
    if (m_vizProcessor != nullptr)
        m_vizProcessor->clearViz();
    return nullptr;
}

CError *CAudioInterfaceClient::onStartViz() {
    if (m_vizProcessor != nullptr)
        m_vizProcessor->startViz();
    return nullptr;
}

CError *CAudioInterfaceClient::onStopViz() {
    if (m_vizProcessor != nullptr)
        m_vizProcessor->stopViz();
    return nullptr;
}

CError *CAudioInterfaceClient::onVizData() {
    if (m_vizProcessor == nullptr)
        return nullptr;
    // The processor reads the payload from the message reader, and any read error is passed on.
    TARN_PASS_ON(m_vizProcessor->readVizData(messageReader));
    return nullptr;
}

CError *CAudioInterfaceClient::onExportSlotNames() {
    if (m_vizProcessor == nullptr)
        return nullptr;
    TARN_PASS_ON(m_vizProcessor->readExportSlotNames(messageReader));
    return nullptr;
}

void CAudioInterfaceClient::requestVizData() { sendClientId("request-viz-data"); }

void CAudioInterfaceClient::requestExportSlotNames() { sendClientId("request-export-slot-names"); }

int32_t CAudioInterfaceClient::listenViz(int32_t exportSlot, const CString &name) {
    // A negative id means no id is free; in that case nothing is stored and no message is sent.
    const int32_t id = allocateId(m_vizListenerCount, m_vizListeners);
    if (id < 0)
        return -1;
    auto *node = m_vizListeners.findOrInsert(id);
    node->value.exportSlot = exportSlot;
    node->value.name = name;
    // The message fields are the export slot, then the name, then the new id.
    CInterfaceMessage message(CString("listen-viz"));
    message.writeInt32(exportSlot);
    message.writeString(name);
    message.writeInt32(id);
    send(message);
    return id;
}

void CAudioInterfaceClient::unlistenViz(int32_t listenerId) {
    // Unknown ids are ignored, so a second unlisten of the same id sends nothing.
    if (m_vizListeners.find(listenerId) == nullptr)
        return;
    sendInt("unlisten-viz", listenerId);
    m_vizListeners.remove(listenerId);
}

// --- channels and rate ---

CError *CAudioInterfaceClient::onUpdateInternalChannelCount() {
    int32_t count = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, count));
    m_internalChannelCount = count;
    TARN_PASS_ON(notify("update-internal-channel-count"));
    return nullptr;
}

CError *CAudioInterfaceClient::onUpdateGroupCount() {
    int32_t count = 0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, count));
    m_groupCount = count;
    TARN_PASS_ON(notify("update-group-count"));
    return nullptr;
}

CError *CAudioInterfaceClient::onUpdateIoChannelCounts() {
    // The three counts are read in the order input, output, side chain; if any read fails, none of
    // them is stored and no notification is sent.
    int32_t counts[3] = {};
    for (int32_t &count : counts)
        TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, count));
    m_inputChannelCount = counts[0];
    m_outputChannelCount = counts[1];
    m_sideChainChannelCount = counts[2];
    TARN_PASS_ON(notify("update-io-channel-counts"));
    return nullptr;
}

CError *CAudioInterfaceClient::onUpdateSampleRate() {
    int32_t sequence = 0;
    double rate = 0.0;
    TARN_PASS_ON(CInterfaceMessage::readInt32(messageReader, sequence));
    TARN_PASS_ON(messageReader.readDouble(rate));
    // Late answers are dropped: with the last accepted sequence at 5, an answer with sequence 4 is
    // ignored, while 5 or 6 is applied. Because the stored sequence starts at 0, negative
    // sequences are never accepted.
    if (sequence < m_lastSampleRateSequence)
        return nullptr;
    m_lastSampleRateSequence = sequence;
    m_sampleRate = rate;
    TARN_PASS_ON(notify("update-sample-rate"));
    return nullptr;
}

CError *CAudioInterfaceClient::onImportChannelLabels() {
    // Forwards the request to the engine as a message with no payload.
    CInterfaceMessage message(CString("import-channel-labels"));
    send(message);
    return nullptr;
}

// --- group names ---

CString CAudioInterfaceClient::getGroupName(int32_t index) const {
    // Without a description or a first converter, the name is the 1-based number, for example
    // index 0 gives "1".
    if (!m_groupNamesInfo.defined || m_groupNamesInfo.converters.isEmpty() || m_groupNamesInfo.converters[0] == nullptr)
        return CString::fromInt(index + 1);
    const CAudioParamStorage &values = m_groupNamesValues;
    // The element size is the number of doubles per element.
    const int32_t size = values.getElementSize();
    const double *value = nullptr;
    // A negative index is outside both arrays: it takes the fallback, the first value of the block.
    if (size > 0 && index >= 0 && values.getGroupCount() > 0 && index < values.getElementCount(0)) {
        // Element i of group 0 starts at i times the size; for example, size 2 and index 3 give
        // offset 6. The 64-bit cast keeps the product from overflowing.
        value = values.getValues(0) + static_cast<int64_t>(index) * size;
    } else if (size > 0 && values.getDefaultCount() > 0) {
        // When group 0 lacks the element, the default block is used: the element at that index if
        // it fits in defaultCount divided by size, otherwise the block's first value.
        const double *block = values.getDefaultValues();
        value =
            index >= 0 && index < values.getDefaultCount() / size ? block + static_cast<int64_t>(index) * size : block;
    }
    // When neither the stored values nor the defaults supply a value, the name falls back to the
    // number.
    if (value == nullptr)
        return CString::fromInt(index + 1);
    CString text;
    // Only the first double of the element is formatted, using converter 0 together with the
    // storage's items.
    m_groupNamesInfo.converters[0]->formatValue(text, m_groupNamesInfo, 0, *value, &values.getItems(), 0);
    return text;
}

} // namespace tarn
