/*
 * Implements the probe helpers declared beside it: probes write each event to one process-wide
 * journal, then run their optional action. ensureProbeTypes registers the two probe types once per
 * process, filling the class registry first when it is empty. CQueueBridge stores a heap copy of
 * each posted map under its lock. pump takes the whole queue under the lock and delivers it
 * outside the lock, so a handler may post to the same bridge; those posts wait for the next pump.
 */
#include "Support/NotifyProbe.h"

#include "Core/CClassRegistry.h"
#include "Platform/ThreadId.h"

#include <gtest/gtest.h>

namespace tarn::test {

namespace {
const char *const kProbeUnit = "tests/Core/CProbe";
} // namespace

// Each character is cast to char, so only its low byte is kept; the result reads right only for
// single-byte text.
std::string narrowText(const CString &text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i)
        out += static_cast<char>(text.charAt(i));
    return out;
}

std::string paramText(const CAttrMap &params) {
    std::string out;
    for (const auto &entry : params)
        out += narrowText(entry.key) + "=" + narrowText(entry.value.getText()) + ";";
    return out;
}

std::vector<std::string> takeEntries(CError *error) {
    std::vector<std::string> entries;
    // A null error gives an empty list and deletes nothing.
    if (error == nullptr)
        return entries;
    for (int32_t i = 0; i < error->count(); ++i)
        entries.push_back(narrowText(*error->at(i)));
    // Takes ownership: the error is deleted once its texts are copied, so callers must not use it
    // afterwards.
    delete error;
    return entries;
}

// --- journal ---

void ProbeJournal::add(ProbeCall call) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back(std::move(call));
}

std::vector<ProbeCall> ProbeJournal::calls() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls;
}

std::vector<std::string> ProbeJournal::names() const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::string> names;
    for (const ProbeCall &call : m_calls)
        names.push_back(call.probe);
    return names;
}

void ProbeJournal::clear() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.clear();
}

ProbeJournal &journal() {
    // A function-local static, so there is one journal per process, built on first use.
    static ProbeJournal instance;
    return instance;
}

// --- probes ---

CError *CProbe::record(const char *event, CAttrMap *params) {
    // The call is journaled before the action runs, so a failing action still leaves its call in
    // the journal; events without a map journal empty params.
    journal().add(ProbeCall{narrowText(getFullName()), event, platform::currentThreadId(),
                            params != nullptr ? paramText(*params) : std::string()});
    return action ? action(this, event, params) : nullptr;
}

CError *CProbe::onHit() { return record("hit", nullptr); }
CError *CProbe::onHitParams(CAttrMap &params) { return record("hit-params", &params); }
CError *CProbe::onTick() { return record("tick", nullptr); }
CError *CProbe::onChanged() { return record("changed", nullptr); }
CError *CProbe::onMoved() { return record("moved", nullptr); }
CError *CProbe::onRequestViewAreaUpdates() { return record("request-view-area-updates", nullptr); }

CObject *CProbe::create(CObjectClass *record) {
    CProbe *probe = new CProbe();
    probe->setClassRecord(record);
    return probe;
}

void CProbe::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addEvent("hit", TARN_EVENT_WRAPPER(CProbe, onHit, kProbeUnit));
    record->addEvent("hit-params", TARN_PARAM_EVENT_WRAPPER(CProbe, onHitParams, kProbeUnit));
    record->addEvent("tick", TARN_EVENT_WRAPPER(CProbe, onTick, kProbeUnit));
    record->addEvent("changed", TARN_EVENT_WRAPPER(CProbe, onChanged, kProbeUnit));
    record->addEvent("moved", TARN_EVENT_WRAPPER(CProbe, onMoved, kProbeUnit));
    record->addEvent("request-view-area-updates", TARN_EVENT_WRAPPER(CProbe, onRequestViewAreaUpdates, kProbeUnit));
}

CObject *CFaceProbe::create(CObjectClass *record) {
    CFaceProbe *probe = new CFaceProbe();
    probe->setClassRecord(record);
    return probe;
}

void ensureProbeTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        CClassRegistry &registry = CClassRegistry::global();
        // The registry is filled only when it holds no classes, so a registry that is already
        // filled is not filled again.
        if (registry.classCount() == 0) {
            EXPECT_EQ(registry.fill(), nullptr);
        }
        // The face probe reuses CProbe's attribute table, so it has the same six events.
        static const CRegistryRecord table[] = {
            {"test:probe", CProbe::create, CProbe::buildAttrTable},
            {"test:face-probe", CFaceProbe::create, CProbe::buildAttrTable},
        };
        for (const CRegistryRecord &entry : table) {
            // Types that are already registered are skipped, so a second run adds no duplicate
            // creator.
            if (registry.findCreator(entry.typeName) != nullptr)
                continue;
            // Like the compiled-in class records, these live until the process ends.
            CObjectClass *classRecord = new CObjectClass();
            entry.builder(classRecord);
            EXPECT_EQ(CObject::registerCreator(entry.typeName, entry.creator, classRecord), nullptr);
        }
    });
}

// --- bridge ---

CQueueBridge::~CQueueBridge() {
    // Frees copies that were posted but never pumped.
    for (CAttrMap *copy : m_queue)
        delete copy;
}

CError *CQueueBridge::post(const CAttrMap &params) {
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_posts;
    // m_posts counts every post, failed ones too, before the check: failFrom(3) lets posts 1 and 2
    // through and fails post 3 and each later one. failNext fails only one post. A failed post
    // queues nothing.
    if (m_failNext || (m_failFrom > 0 && m_posts >= m_failFrom)) {
        m_failNext = false;
        return addError(nullptr, "tests/Core/CQueueBridge", 1, emptyString, "Post message error %1.", "1400");
    }
    m_queue.push_back(new CAttrMap(params));
    return nullptr;
}

void CQueueBridge::failNextPost() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_failNext = true;
}

std::vector<std::string> CQueueBridge::queued() const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::string> texts;
    for (const CAttrMap *copy : m_queue)
        texts.push_back(paramText(*copy));
    return texts;
}

size_t CQueueBridge::queuedCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_queue.size();
}

std::vector<std::string> CQueueBridge::pump(CObject *bridgeObject) {
    std::vector<CAttrMap *> batch;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Swapping empties the queue in one step, so posts made during delivery land in a fresh
        // queue.
        batch.swap(m_queue);
    }
    std::vector<std::string> errors;
    for (CAttrMap *copy : batch) {
        CString listenerName = copy->findOrInsert("listener")->value.getText();
        int32_t listenerId = copy->findOrInsert("listener-id")->value.getInt();
        CString handler = copy->findOrInsert("listener-proc")->value.getText();
        CObject *listener = bridgeObject->findObject(listenerName);
        // A listener that is not found, or whose id has changed since the post, is skipped; the
        // copy is deleted either way.
        if (listener != nullptr && listener->getListenerId() == listenerId) {
            std::vector<std::string> entries = takeEntries(listener->runEvent(handler, *copy));
            // Only the first entry of each handler's error is kept.
            if (!entries.empty())
                errors.push_back(entries.front());
        }
        delete copy;
    }
    return errors;
}

} // namespace tarn::test
