/*
 * Carries visualisation records from the engine's packets to subscribed consumers. init binds the
 * audio client, registers as its processor, creates a timer child whose ticks run onTimer, and
 * asks for the export slot names. Each tick ages every subscription and requests a packet.
 * readVizData reads a packet's time and releases queued records that time has reached. It then
 * delivers each new record at once or queues it under its own time in m_pending, which owns queued
 * records. Each consumer and name pair holds one engine listener, released by unsubscribe or
 * deinit.
 */
#include "UI/CVizExchange.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioVizData.h"
#include "Audio/CAudioVizSlotManager.h"
#include "Core/CError.h"
#include "Core/CInputStream.h"
#include "Core/PassOn.h"
#include "Other/CInterfaceMessage.h"
#include "UI/CVizConsumer.h"

#include <cmath>

namespace tarn {

namespace {

const char kUnit[] = "Sources/UI/CVizExchange";

} // namespace

// A pending record owns its data, so removing it from its list frees the record too.
CVizExchange::CPendingRecord::~CPendingRecord() { delete record; }

CVizExchange::CVizExchange() = default;

CVizExchange::~CVizExchange() = default;

CObject *CVizExchange::create(CObjectClass *record) {
    auto *object = new CVizExchange();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CVizExchange::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addEvent("on-timer", TARN_EVENT_WRAPPER(CVizExchange, onTimer, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("interface-client", CAttrType::path);
    record->declareAttr("timer-tag", CAttrType::text);
    record->declareAttr("viz-fps", CAttrType::real);
}

// The registry table ends with an entry of empty name and null functions.
const CRegistryRecord vizExchangeClassTable[] = {
    {"ui:viz-exchange", CVizExchange::create, CVizExchange::buildAttrTable},
    {"", nullptr, nullptr},
};

int32_t CVizExchange::pendingCount() const {
    int32_t count = 0;
    for (auto &entry : m_pending)
        count += entry.value->count();
    return count;
}

CError *CVizExchange::init() {
    TARN_PASS_ON(CObject::init());
    m_client.bind(this, emptyString, emptyString, nullptr, CString("interface-client"));
    m_client.setReportMissing(true);
    CAudioInterfaceClient *client = m_client.find();
    if (client == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CVizExchange_init_NoClient No interface client object '%1' found.",
                        getAttrString("interface-client"));
    m_active = true;
    m_vizFps = getAttrReal("viz-fps");
    // The negated test also turns a NaN rate into 1.
    if (!(m_vizFps >= 1.0))
        m_vizFps = 1.0;
    client->setVizProcessor(this);
    // The timeout is a quarter second of ticks, rounded half up: 30 fps gives floor(8.0) = 8,
    // while 1 fps gives floor(0.75) = 0, so a timeout fires on the first silent tick.
    m_timeoutTicks = static_cast<int32_t>(std::floor(m_vizFps * 0.25 + 0.5));

    CAttrMap creation;
    creation.findOrInsert(CString("fps"))->value.setReal(m_vizFps);
    CObject *timer = nullptr;
    TARN_PASS_ON(createChild(&timer, getAttrString("timer-tag"), CString("timer"), true, &creation, nullptr));
    // Each timer tick runs onTimer through the "on-timer" event declared in buildAttrTable.
    listenObject(timer->getFullName(), "tick", "on-timer");
    client->requestExportSlotNames();
    return nullptr;
}

void CVizExchange::deinit() {
    if (CAudioInterfaceClient *client = m_client.find()) {
        client->setVizProcessor(nullptr);
        for (auto &name : m_subscriptions)
            for (auto &subscription : name.value)
                client->unlistenViz(subscription.value.listenerId);
    }
    m_client.unbind();
    CObject::deinit();
}

bool CVizExchange::subscribe(CVizConsumer *consumer, const CString &name, int32_t exportSlot, int32_t index,
                             int32_t groupFilter, int32_t channelFilter) {
    CAudioInterfaceClient *client = m_client.find();
    if (client == nullptr || consumer == nullptr)
        return false;
    // The name's map is inserted before the listener is requested, so a failed request must remove
    // it again if it stayed empty.
    auto *names = m_subscriptions.findOrInsert(name);
    if (names->value.find(consumer) != nullptr)
        return false;
    const int32_t id = client->listenViz(exportSlot, name);
    if (id < 0) {
        if (names->value.isEmpty())
            m_subscriptions.removeNode(names);
        return false;
    }
    CSubscription &subscription = names->value.findOrInsert(consumer)->value;
    subscription.listenerId = id;
    subscription.index = index;
    subscription.groupFilter = groupFilter;
    subscription.channelFilter = channelFilter;
    return true;
}

void CVizExchange::unsubscribe(CVizConsumer *consumer, const CString &name) {
    auto *names = m_subscriptions.find(name);
    if (names == nullptr)
        return;
    auto *node = names->value.find(consumer);
    if (node == nullptr)
        return;
    if (CAudioInterfaceClient *client = m_client.find())
        client->unlistenViz(node->value.listenerId);
    names->value.removeNode(node);
    if (names->value.isEmpty())
        m_subscriptions.removeNode(names);
}

CError *CVizExchange::onTimer() {
    if (m_active) {
        for (auto &name : m_subscriptions)
            for (auto &entry : name.value) {
                CSubscription &subscription = entry.value;
                // tickCount climbs to m_timeoutTicks and the next tick fires the timeout; with 8,
                // ticks one to eight count and the ninth tells the consumer, once, until a record
                // resets it.
                if (subscription.tickCount != m_timeoutTicks) {
                    ++subscription.tickCount;
                } else if (!subscription.timedOut) {
                    subscription.timedOut = true;
                    entry.key->onVizTimeout();
                }
            }
    }
    // Packets are requested even while stopped; only the ageing pauses.
    if (CAudioInterfaceClient *client = m_client.find())
        client->requestVizData();
    return nullptr;
}

void CVizExchange::deliverRecord(const CString &name, const CAudioVizData &record) {
    auto *names = m_subscriptions.find(name);
    if (names == nullptr)
        return;
    for (auto &entry : names->value) {
        CSubscription &subscription = entry.value;
        // The index must match exactly. The group filter is checked only for negative indices, and
        // a channel filter of -1 or a record channel of -1 lets any channel through.
        if (record.index != subscription.index)
            continue;
        if (subscription.groupFilter != -1 && subscription.groupFilter != record.group && record.index < 0)
            continue;
        if (subscription.channelFilter != -1 && subscription.channelFilter != record.channel && record.channel != -1)
            continue;
        subscription.tickCount = 0;
        subscription.timedOut = false;
        entry.key->onVizRecord(name, record);
    }
}

void CVizExchange::releaseDue(double time) {
    // The loop stops at the first entry later than time, so it relies on first() being the
    // earliest queued time.
    while (auto *first = m_pending.first()) {
        if (!(first->key <= time))
            break;
        for (CPendingRecord *pending : *first->value)
            deliverRecord(pending->name, *pending->record);
        // Removing the node disposes of the owned list, whose records each delete their data.
        m_pending.removeNode(first);
    }
}

// Every consumer is told, even one already timed out, and queued records are dropped undelivered.
void CVizExchange::clearViz() {
    m_pending.clear();
    for (auto &name : m_subscriptions)
        for (auto &entry : name.value) {
            entry.key->onVizTimeout();
            entry.value.timedOut = true;
        }
}

CError *CVizExchange::readVizData(CInputStream &stream) {
    double time = 0.0;
    TARN_PASS_ON(stream.readDouble(time));
    // Due queued records go out before the packet's own records, so older records keep their order
    // ahead of new ones.
    releaseDue(time);
    for (;;) {
        uint32_t count = 0;
        TARN_PASS_ON(stream.readUInt32(count));
        // A zero count ends the packet.
        if (count == 0)
            return nullptr;
        CString name;
        TARN_PASS_ON(stream.readString(name));
        // Counts of 2^31 or more read no records (the next field is the next count).
        const auto n = static_cast<int32_t>(count);
        for (int32_t i = 0; i < n; ++i) {
            CAudioVizData *record = nullptr;
            if (CError *error = CAudioVizData::readRecord(stream, record)) {
                delete record;
                return withLocation(error, kUnit, __LINE__, getFullName());
            }
            // A read that succeeds without a record is skipped.
            if (record == nullptr)
                continue;
            // Records already due are lent to consumers and freed here.
            if (record->time <= time) {
                deliverRecord(name, *record);
                delete record;
                continue;
            }
            bool inserted = false;
            // Records with the same time share one list, kept in arrival order.
            auto *entry = m_pending.findOrInsert(record->time, &inserted);
            if (entry->value == nullptr)
                entry->value = new PendingList();
            auto *pending = new CPendingRecord();
            pending->name = name;
            pending->record = record;
            entry->value->append(pending);
        }
    }
}

CError *CVizExchange::readExportSlotNames(CInputStream &stream) {
    uint32_t count = 0;
    TARN_PASS_ON(stream.readUInt32(count));
    const auto n = static_cast<int32_t>(count);
    // Each entry takes at least eight bytes; a count beyond the bytes left is damage, and the names stay.
    const int64_t left = stream.bytesLeft();
    // For example, a count of 10 with 50 bytes left needs at least 80 and fails. A negative
    // bytesLeft skips the test. The check precedes the clear, so the old names survive a failure.
    if (n > 0 && left >= 0 && static_cast<int64_t>(n) * 8 > left)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CVizExchange_readExportSlotNames_Count Slot name count %1 reaches past the %2 "
                        "bytes left.",
                        CString::fromInt(n), CString::fromInt(static_cast<int32_t>(left)));
    m_exportSlotNames.clear();
    for (int32_t i = 0; i < n; ++i) {
        int32_t slot = 0;
        TARN_PASS_ON(CInterfaceMessage::readInt32(stream, slot));
        CString name;
        TARN_PASS_ON(stream.readString(name));
        // A repeated slot keeps the name read last.
        m_exportSlotNames.findOrInsert(slot)->value = name;
    }
    // The change is announced only after the whole list has been read.
    TARN_PASS_ON(notify("export-slot-names-changed"));
    return nullptr;
}

} // namespace tarn
