#pragma once
// The parameter collector of a plug-in instance ("audio:param-collector", "plugin.param-collector" in the
// run-time template, its attribute "env" naming the instance's audio environment).
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamCollectorBase.h"
#include "Audio/CAudioParamEventQueue.h"
#include "Audio/CAudioParamProcessListener.h"
#include "Audio/CAudioParamRegistryBase.h"
#include "Core/CArray.h"
#include "Core/CBridgeBase.h"
#include "Core/CObject.h"
#include "Core/CObjectClass.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"
#include "Platform/CCriticalSection.h"

#include <atomic>
#include <cstdint>

namespace tarn {

class CAudioEnv;
class CAudioParamStorage;

// The one place where the runtime parameters of an instance live, and the road of their changes to the
// audio side.
//
// Parameters: each is created by the first party that asks for its full dotted name and lives, at the same
// address, until the collector is destroyed. Whoever holds its definition describes it (CAudioParam::setInfo).
// Remap entries let one full name stand for another; they are entered and dropped by process set-up and
// tear-down. Registries add themselves and are offered each parameter once: before assignParams nothing is
// offered; assignParams offers every parameter, later ones are offered when first acquired.
//
// Notifications: the collector is the bridge source of parameter changes; a parameter's subscribers join it
// under the parameter's address.
//
// Audio side: every change the central setter stores becomes a reference-counted event. Between host blocks
// events wait in the pending queue (a change merges into a queued event of the same parameter, group and time
// while processing is switched off); handOverChanges, once per host block on the audio thread, stamps them
// with the engine time and hands one reference to the parameter and to every listener whose group and element
// the change touches. A parameter's audioSnapshot follows one hand-over behind, so a listener registered later
// starts from it with an initial event at time -1.0 per group, then the latest hand-over's events.
//
// Locks: `lock` (re-entrant) guards the parameter map, the first-time set-up of a parameter, isAssigned and
// the registry lists. The environment's lock guards pendingEvents alone; hasPendingEvents, set and cleared with it,
// lets the hand-over see without the lock that nothing is pending. touchedParams, the hand-over serials,
// each parameter's hand-over events, audio snapshot and listeners belong to the audio side. Remap entries take
// no lock: process set-up and tear-down of one instance never overlap. Lock order: a registry's or the undo
// owner's lock, `lock`, a registry's parameter-list lock, a parameter's lock, then the environment's lock.
class CAudioParamCollector : public CObject, public CBridgeBase, public CAudioParamCollectorBase {
public:
    using CObject::operator new;
    using CObject::operator delete;

    // One remapped full name: the full name it stands for and how many live processes entered it.
    struct RemapEntry {
        CString targetName;
        int32_t registrations = 0;
    };
    using ParamMap = CTreeMap<CString, CAudioParam>;
    using RegistryList = CArray<CAudioParamRegistryBase *>;

    CAudioParamCollector();
    // Takes no lock and notifies nobody; releases every pending event and destroys every parameter.
    ~CAudioParamCollector() override;

    // Initialisation: the base's init, then `env` from the attribute "env"; not assigned, serial 0.
    CError *init() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // --- parameters ---

    // The parameter of that full name, created when there is none; never null. A parameter handed out for the
    // first time takes its name and this collector, and is offered to the registries once the collector is
    // assigned.
    CAudioParam *acquireParam(const CString &name);
    // Follows the remap entries from the name to the final name, then acquires that. The names in between
    // are never created. A chain that leads back on itself is cut, logged, and the given name acquired.
    CAudioParam *acquireRemappedParam(const CString &name);
    // The parameter of that full name, or null; creates nothing.
    CAudioParam *findParam(const CString &name);
    int32_t getParamCount();

    // --- remap entries (process set-up and tear-down; no lock) ---

    // True when the name has an entry whose target differs from the name.
    bool isRemapped(const CString &name) const;
    // Finds or inserts the entry of the remapped full name, points it at the target and adds a registration.
    void addRemap(const CString &name, const CString &targetName);
    // Drops one registration of the name's entry; the last one erases the entry. An unknown name is ignored.
    void dropRemap(const CString &name);
    // The entry of a remapped name, or null.
    const RemapEntry *findRemap(const CString &name) const;

    // --- registries ---

    // Adds the registry to the group of its prefix length and rebuilds the offering order.
    void addRegistry(CAudioParamRegistryBase *registry);
    // Removes the registry from its group (the group stays, possibly empty) and rebuilds the offering order.
    void removeRegistry(CAudioParamRegistryBase *registry);
    // Refills `registries` from the groups, longest prefix first, each group in order of addition. The
    // caller holds `lock`.
    void rebuildRegistryList();
    // The first registry in offering order whose full object name equals the text, or null.
    CAudioParamRegistryBase *findRegistry(const CString &text);
    // Once per collector: offers every parameter in name order, then lets every registry finish.
    void assignParams();

    // --- audio side ---

    // The setter's hand-over of a stored change: into the context's private queue when it has one, else
    // queueChange.
    void queueParamChange(CAudioParam &param, const CAudioParamChange &change,
                          const CAudioParamChangeContext &context) override;
    // Delivers the notification to the parameter's subscribers.
    void notifyParamChange(const CAudioParamNotification &notification) override;

    // Immediate (the audio thread while processing): the event joins the parameter's hand-over events at the
    // given time and goes to its matching listeners at once. Otherwise it joins the pending events (merged
    // while processing is switched off).
    void queueChange(CAudioParam &param, const CAudioParamChange &change, bool immediate, double time);
    // Hands a private queue of events over to the pending events in one piece: it becomes the pending queue
    // when none exists (the caller's pointer is set to null), else its events are appended (merged while
    // processing is switched off). The caller destroys a queue it still holds.
    void queueEvents(CAudioParamEventQueue *&queue);
    // Registers an audio-side listener (-1: every group or element). When the parameter's audio snapshot
    // holds a shape, the listener's storage restarts from that shape and its common values, and the listener
    // gets one initial event per group it listens to at time -1.0; then the matching events of the latest
    // hand-over. Null, with a log line, when the parameter's listener pool is full.
    CAudioParamProcessListener *addProcessListener(CAudioParam &param, CAudioParamEventQueue *queue,
                                                   CAudioParamStorage *storage, uint8_t *changed, int32_t group,
                                                   int32_t element);
    // Gives a listener record back to its parameter's pool.
    static void removeProcessListener(CAudioParamProcessListener *record);
    // Once per host block: when events are pending, applies the previous hand-over's events to the audio
    // snapshots of the parameters they touched, then stamps the pending events with the time position (the
    // engine time at the block's start) and hands them to their parameters and matching listeners.
    void handOverChanges(double timePosition);

    // --- fields ---

    int32_t handOverSerial = 0;
    uint8_t isAssigned = 0;
    CAudioEnv *env = nullptr;
    CAudioParamEventQueue *pendingEvents = nullptr;
    std::atomic<uint8_t> hasPendingEvents{0};
    CCriticalSection lock;
    ParamMap params;
    CTreeMap<int32_t, RegistryList> registriesByPrefix;
    RegistryList registries;
    CTreeMap<CString, RemapEntry> remaps;
    CArray<CAudioParam *> touchedParams;

private:
    // Offers a parameter to the registries: the enumerated ones until one claims it, else every other one.
    void offerParam(const CString &name, CAudioParam *param);
    // Steps 2 to 6 of an acquisition, under `lock`.
    CAudioParam *acquireLocked(const CString &name);
    // Lists the parameter for the next hand-over once per serial.
    void touch(CAudioParam &param);
    // Hands an event to every matching listener of its parameter.
    static void deliver(CAudioParamEvent *event);
};

} // namespace tarn
