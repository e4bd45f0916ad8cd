/*
 * Keeps the runtime parameters of one instance by full name, the remap entries that redirect
 * names, and the registries that claim parameters, and carries parameter changes to the audio
 * side. Writers queue changes into a pending queue under the environment's lock. Once per block,
 * handOverChanges detaches that queue on the audio thread, folds the previous hand-over's events
 * into each touched parameter's audioSnapshot and delivers the new events to the parameter's
 * process listeners. The touched list and the hand-over serial mark which parameters hold events
 * not yet applied.
 */
#include "Audio/CAudioParamCollector.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParamEvent.h"
#include "Audio/CAudioParamNotification.h"
#include "Audio/CAudioParamStorage.h"
#include "Core/DebugLog.h"
#include "Core/PassOn.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioParamCollector";

// Holds the environment's lock, when there is an environment.
class CEnvLock {
public:
    explicit CEnvLock(CAudioEnv *env) : m_env(env) {
        if (m_env != nullptr)
            m_env->lock.enter();
    }
    ~CEnvLock() {
        if (m_env != nullptr)
            m_env->lock.leave();
    }
    CEnvLock(const CEnvLock &) = delete;
    CEnvLock &operator=(const CEnvLock &) = delete;

private:
    CAudioEnv *m_env;
};

bool isRunning(const CAudioEnv *env) { return env != nullptr && env->active.load(std::memory_order_relaxed) != 0; }

} // namespace

CAudioParamCollector::CAudioParamCollector() = default;

CAudioParamCollector::~CAudioParamCollector() {
    touchedParams.clear();
    remaps.clear();
    registries.clear();
    registriesByPrefix.clear();
    params.clear();
    delete pendingEvents;
    pendingEvents = nullptr;
}

CObject *CAudioParamCollector::create(CObjectClass *record) {
    auto *object = new CAudioParamCollector();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CAudioParamCollector::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("env", CAttrType::path);
}

CError *CAudioParamCollector::init() {
    TARN_PASS_ON(CObject::init());
    CAudioEnv *found = nullptr;
    // A failed lookup leaves env null and returns the error with this location added; on success
    // the assignment state, the serial and the touched list start over.
    if (CError *error = findObjectByAttr(&found, "env", true)) {
        env = nullptr;
        return withLocation(error, kUnit, __LINE__, getFullName());
    }
    env = found;
    isAssigned = 0;
    handOverSerial = 0;
    touchedParams.clear();
    return nullptr;
}

// --- parameters ---

CAudioParam *CAudioParamCollector::acquireLocked(const CString &name) {
    // The caller holds lock. A freshly inserted node holds a parameter without a collector; that
    // null marks first use, when the parameter gets this collector and the map key as its name.
    // After assignParams, such a new parameter is offered to the registries at once.
    ParamMap::Node *node = params.findOrInsert(name);
    CAudioParam *param = &node->value;
    if (param->collector != nullptr)
        return param;
    param->setCollector(this, &node->key);
    if (isAssigned)
        offerParam(node->key, param);
    return param;
}

CAudioParam *CAudioParamCollector::acquireParam(const CString &name) {
    CCriticalSectionLock hold(lock);
    return acquireLocked(name);
}

CAudioParam *CAudioParamCollector::acquireRemappedParam(const CString &name) {
    // A chain without a cycle visits every entry at most once.
    const CString *current = &name;
    // Follows remap entries without the collector's lock until a name has no entry or maps to
    // itself. More steps than entries means a cycle: with a to b and b to a (two entries), the
    // third lookup finds steps at 2 and falls back to the original name.
    int32_t steps = 0;
    for (;;) {
        const auto *node = remaps.find(*current);
        if (node == nullptr || node->value.targetName == *current)
            break;
        if (steps++ >= remaps.count()) {
            debugLog(name, "CAudioParamCollector: the remap chain from this name runs in a cycle; the name is used "
                           "as it stands");
            current = &name;
            break;
        }
        current = &node->value.targetName;
    }
    CCriticalSectionLock hold(lock);
    return acquireLocked(*current);
}

CAudioParam *CAudioParamCollector::findParam(const CString &name) {
    CCriticalSectionLock hold(lock);
    ParamMap::Node *node = params.find(name);
    return node != nullptr ? &node->value : nullptr;
}

int32_t CAudioParamCollector::getParamCount() {
    CCriticalSectionLock hold(lock);
    return params.count();
}

// --- remap entries ---

bool CAudioParamCollector::isRemapped(const CString &name) const {
    const auto *node = remaps.find(name);
    return node != nullptr && node->value.targetName != name;
}

void CAudioParamCollector::addRemap(const CString &name, const CString &targetName) {
    // Entries are counted: each add raises registrations and overwrites the target, and dropRemap
    // removes the entry only at its last registration.
    auto *node = remaps.findOrInsert(name);
    node->value.targetName = targetName;
    ++node->value.registrations;
}

void CAudioParamCollector::dropRemap(const CString &name) {
    auto *node = remaps.find(name);
    if (node == nullptr)
        return;
    if (node->value.registrations == 1)
        remaps.removeNode(node);
    else
        --node->value.registrations;
}

const CAudioParamCollector::RemapEntry *CAudioParamCollector::findRemap(const CString &name) const {
    const auto *node = remaps.find(name);
    return node != nullptr ? &node->value : nullptr;
}

// --- registries ---

void CAudioParamCollector::addRegistry(CAudioParamRegistryBase *registry) {
    CCriticalSectionLock hold(lock);
    // Registries are grouped by the length of their hierarchy prefix, and the flat list is rebuilt
    // after each add or remove.
    registriesByPrefix.findOrInsert(registry->hierarchyPrefix.length())->value.append(registry);
    rebuildRegistryList();
}

void CAudioParamCollector::removeRegistry(CAudioParamRegistryBase *registry) {
    CCriticalSectionLock hold(lock);
    auto *group = registriesByPrefix.find(registry->hierarchyPrefix.length());
    if (group == nullptr)
        return;
    const int32_t at = group->value.indexOf(registry);
    if (at >= 0)
        group->value.remove(at);
    rebuildRegistryList();
}

void CAudioParamCollector::rebuildRegistryList() {
    // The flat list walks the prefix-length groups from the map's last group back to its first,
    // each group in insertion order; findRegistry and offerParam search in this order.
    registries.clear();
    for (auto *group = registriesByPrefix.last(); group != nullptr; group = registriesByPrefix.prev(group))
        for (CAudioParamRegistryBase *registry : group->value)
            registries.append(registry);
}

CAudioParamRegistryBase *CAudioParamCollector::findRegistry(const CString &text) {
    CCriticalSectionLock hold(lock);
    for (CAudioParamRegistryBase *registry : registries)
        if (registry->getRegistryName() == text)
            return registry;
    return nullptr;
}

void CAudioParamCollector::offerParam(const CString &name, CAudioParam *param) {
    // Enumerated registries are asked first, and the first one that claims the parameter ends the
    // offer; only when none claims it is the parameter offered to every non-enumerated registry,
    // whatever each of them answers.
    for (CAudioParamRegistryBase *registry : registries)
        if (registry->isEnumerated && registry->claimParam(name, param))
            return;
    for (CAudioParamRegistryBase *registry : registries)
        if (!registry->isEnumerated)
            registry->claimParam(name, param);
}

void CAudioParamCollector::assignParams() {
    CCriticalSectionLock hold(lock);
    if (isAssigned)
        return;
    isAssigned = 1;
    for (ParamMap::Node *node = params.first(); node != nullptr; node = params.next(node))
        offerParam(node->key, &node->value);
    // A registry may acquire parameters while it finishes, which changes nothing in this list.
    RegistryList finishing = registries;
    for (CAudioParamRegistryBase *registry : finishing)
        registry->finishAssignment();
}

// --- audio side ---

void CAudioParamCollector::queueParamChange(CAudioParam &param, const CAudioParamChange &change,
                                            const CAudioParamChangeContext &context) {
    // A private queue from the context takes the event as it is; otherwise queueChange chooses
    // between the immediate path and the pending queue.
    if (context.queue != nullptr)
        context.queue->addChange(&param, change, context.time);
    else
        queueChange(param, change, context.immediate != 0, context.time);
}

void CAudioParamCollector::notifyParamChange(const CAudioParamNotification &notification) {
    CBridgeBase::notify(&notification);
}

void CAudioParamCollector::touch(CAudioParam &param) {
    // Equal serials mean the parameter is already in touchedParams for this hand-over, so it is
    // listed at most once.
    if (param.handOverSerial == handOverSerial)
        return;
    touchedParams.append(&param);
    param.handOverSerial = handOverSerial;
}

void CAudioParamCollector::deliver(CAudioParamEvent *event) {
    for (CAudioParamProcessListener *record = event->param->processListeners.head; record != nullptr;
         record = record->next) {
        // A listener's changed flag is raised only when it matches the change and its queue
        // accepts the event.
        if (record->matches(event->change) && record->queue->append(event))
            *record->changed = 1;
    }
}

void CAudioParamCollector::queueChange(CAudioParam &param, const CAudioParamChange &change, bool immediate,
                                       double time) {
    // Writes made on the audio thread skip the pending queue: the event goes into the parameter's
    // hand-over events and straight to its listeners, and a null result from addChange drops it.
    if (immediate) {
        CAudioParamEvent *event = param.handOverEvents.addChange(&param, change, time);
        if (event == nullptr)
            return;
        touch(param);
        deliver(event);
        return;
    }
    CEnvLock hold(env);
    if (pendingEvents == nullptr) {
        pendingEvents = new CAudioParamEventQueue();
        if (pendingEvents == nullptr) {
            debugLog(getFullName(), "out of memory for the pending events; change dropped");
            return;
        }
    }
    // While the engine is stopped, mergeChange gets the first chance to fold the change into a
    // queued event; while it runs, or when merging fails, the change is added as its own event.
    // The release store publishes the queue to the acquire load in handOverChanges.
    if (isRunning(env) || !pendingEvents->mergeChange(&param, change, time))
        pendingEvents->addChange(&param, change, time);
    hasPendingEvents.store(1, std::memory_order_release);
}

void CAudioParamCollector::queueEvents(CAudioParamEventQueue *&queue) {
    if (queue == nullptr)
        return;
    CEnvLock hold(env);
    // With no pending queue, the caller's queue is adopted whole and the caller's pointer is set
    // to null; otherwise its events are merged or appended one by one and the caller keeps its
    // queue.
    hasPendingEvents.store(1, std::memory_order_release);
    if (pendingEvents == nullptr) {
        pendingEvents = queue;
        queue = nullptr;
        return;
    }
    const bool running = isRunning(env);
    for (CAudioParamEventQueue::Node *node = queue->head; node != nullptr; node = node->next) {
        CAudioParamEvent *event = node->event;
        if (running || !pendingEvents->mergeChange(event->param, event->change, event->time))
            pendingEvents->append(event);
    }
}

CAudioParamProcessListener *CAudioParamCollector::addProcessListener(CAudioParam &param, CAudioParamEventQueue *queue,
                                                                     CAudioParamStorage *storage, uint8_t *changed,
                                                                     int32_t group, int32_t element) {
    // Null when no record can be added. The new listener starts from the audio side's state: its
    // storage takes the audioSnapshot's shape and defaults, then one replacing change per group
    // (every group for a negative group) is queued at time -1.
    CAudioParamProcessListener *record = param.processListeners.add();
    if (record == nullptr)
        return nullptr;
    record->param = &param;
    record->queue = queue;
    record->storage = storage;
    record->changed = changed;
    record->group = group;
    record->element = element;
    record->ownerNext = nullptr;

    const CAudioParamStorage &audio = param.audioSnapshot;
    if (audio.isInitialised()) {
        storage->reset(audio.getElementSize(), audio.getDataType(), audio.isSingleGroup(), audio.isSingleElement(),
                       audio.getDefinitionVersion());
        storage->setDefaults(audio.getDefaultCount(), audio.getDefaultValues(), &audio.getItems());
        const int32_t first = group < 0 ? 0 : group;
        const int32_t last = group < 0 ? audio.getGroupCount() - 1 : group;
        for (int32_t g = first; g <= last && g < audio.getGroupCount(); ++g) {
            CAudioParamChange initial;
            initial.group = g;
            initial.firstElement = 0;
            initial.elementCount = audio.getElementCount(g);
            initial.isReplacing = 1;
            initial.originator = this;
            audio.copyShapeTo(initial);
            initial.values = initial.elementCount > 0 ? audio.getValues(g) : nullptr;
            initial.dataSet = &audio.getItems();
            if (queue->addChange(&param, initial, -1.0) != nullptr)
                *changed = 1;
        }
    }

    // Then the latest hand-over's matching events, which audioSnapshot does not hold yet, are
    // added on top.
    for (CAudioParamEventQueue::Node *node = param.handOverEvents.head; node != nullptr; node = node->next) {
        if (record->matches(node->event->change) && queue->append(node->event))
            *changed = 1;
    }
    return record;
}

void CAudioParamCollector::removeProcessListener(CAudioParamProcessListener *record) {
    if (record != nullptr && record->param != nullptr)
        record->param->processListeners.remove(record);
}

void CAudioParamCollector::handOverChanges(double timePosition) {
    CDebugLogDeferral deferral; // the host's audio thread, once per block
    // Nothing queued since the last hand-over: no lock to take (the audio thread's steady state).
    if (hasPendingEvents.load(std::memory_order_acquire) == 0)
        return;
    CAudioParamEventQueue *detached;
    {
        // The flag is cleared while the lock is held, so a writer that queues after this point
        // raises it again.
        CEnvLock hold(env);
        detached = pendingEvents;
        pendingEvents = nullptr;
        hasPendingEvents.store(0, std::memory_order_relaxed);
    }
    if (detached == nullptr)
        return;

    // The events of the previous hand-over, and any immediate ones added since, are applied to
    // audioSnapshot and released; raising the serial then lets touch list every parameter anew.
    for (CAudioParam *param : touchedParams) {
        for (CAudioParamEventQueue::Node *node = param->handOverEvents.head; node != nullptr; node = node->next)
            param->audioSnapshot.applyChange(node->event->change);
        param->handOverEvents.releaseAll();
    }
    touchedParams.clear();
    ++handOverSerial;

    // New event times are relative to the block: an event queued at 0.25 with timePosition 10.0
    // gets 10.25. An event that the parameter's hand-over list refuses is neither touched nor
    // delivered.
    for (CAudioParamEventQueue::Node *node = detached->head; node != nullptr; node = node->next) {
        CAudioParamEvent *event = node->event;
        event->time += timePosition;
        if (!event->param->handOverEvents.append(event))
            continue;
        touch(*event->param);
        deliver(event);
    }
    delete detached;
}

} // namespace tarn
