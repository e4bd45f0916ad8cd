#pragma once
// The visualisation collector of a plug-in instance ("audio:viz-collector", "plugin.viz-collector" in the
// run-time template; attributes "env", "param-collector" and "export-slot-param").
//
// It counts the listeners of every visualisation name and switches the name's enable parameter (the name
// followed by "-enable") to 1 when the first listener arrives and back to 0 when the last one leaves, so that
// a producer of that name works only while somebody looks. It keeps the records produced for the instance's
// own editors until an editor polls, and writes them into the "viz-data" payload:
//   f64 engine time, then per name {u32 n >= 1, name string, n x {u32 type id, u32 size, payload}}, then u32 0.
// With a non-empty "export-slot-param" it also joins the process-wide slot manager: the parameter's group e
// (e = 0..7) picks a manager slot for export slot e (value n asks for slot n - 1; 0 none), the collector names
// the slots it wishes after the instance and its channel groups, its producers may queue records on the slots
// it holds, and its editors may listen to names on any slot and read what is queued there. Its bridge base
// announces, under key 0, that the slot names have changed.
//
// Threads: update runs on the host's audio thread once per block and is the only place where listener counts
// change (besides resolveExportSlots, which it runs). Editors and parameter listeners only queue requests
// (pending listens, pending slot listens, the slots' pending listens, the re-resolve flag); update swaps them
// out under short locks. writeVizData, writeExportSlotNames and the listen operations run on editor threads.
// No two of the collector's locks are held together; the records lock is taken before a slot's queue lock.
#include "Core/CArray.h"
#include "Core/CBridge.h"
#include "Core/CBridgeBase.h"
#include "Core/CObject.h"
#include "Core/CObjectClass.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"
#include "Core/PoolAlloc.h"
#include "Platform/CCriticalSection.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tarn {

class CAudioEnv;
class CAudioParam;
class CAudioParamCollector;
class CAudioParamDef;
class CAudioVizData;
class CAudioVizSlot;
class CAudioVizSlotManager;
class COutputStream;

// The registry types of the visualisation area.
extern const CRegistryRecord vizClassTable[];

class CAudioVizCollector : public CObject, public CBridgeBase {
public:
    using CObject::operator new;
    using CObject::operator delete;

    // Export slots per collector, and the parameter group that picks each.
    static constexpr int32_t kExportSlots = 8;

    // One visualisation name: its listeners (own ones plus those arriving through held slots) and what came
    // through each export slot. Entries live, at a fixed address, until the collector is destroyed.
    struct CVizNameEntry {
        CAudioVizCollector *owner = nullptr;
        // The name map's key.
        const CString *name = nullptr;
        int32_t listenerCount = 0;
        int32_t slotListenerTotal = 0;
        int32_t slotListenerCounts[kExportSlots] = {};
    };

    // Re-resolves the export slots at the next update and publishes the slot names when the export-slot
    // parameter changes.
    class CExportSlotParamListener : public CBridge {
    public:
        explicit CExportSlotParamListener(CAudioVizCollector *owner) : collector(owner) {}
        void onNotify(const CBridgeNotification *record) override;
        CAudioVizCollector *collector;
    };

    // Publishes the slot names when the instance name or the group names change.
    class CNameParamListener : public CBridge {
    public:
        explicit CNameParamListener(CAudioVizCollector *owner) : collector(owner) {}
        void onNotify(const CBridgeNotification *record) override;
        CAudioVizCollector *collector;
    };

    CAudioVizCollector();
    ~CAudioVizCollector() override;

    // Finds "audio.param-enable-viz" in the shared root, the environment and the parameter collector; with a
    // non-empty "export-slot-param" joins the slot manager, listens to the export-slot, group-names and
    // instance-name parameters and claims the wished slots.
    CError *init() override;
    // Stops listening to the parameters, unnames and releases the held slots. The instance key stays taken.
    void deinit() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // Audio thread, once per block: re-resolves the export slots when asked, expires and takes the listen
    // requests of the held slots, then applies the queued own listens.
    void update();
    // Drops every record waiting for delivery: the own records and the queues of the held slots. Listener
    // counts and enable parameters stay.
    void discardQueuedData();

    // The entry of a name, created on first use.
    CVizNameEntry *acquireVizName(const CString &name);
    // Queue one own listener more or less for the entry; the next update applies it.
    void listenViz(CVizNameEntry *entry);
    void unlistenViz(CVizNameEntry *entry);
    // One listener more or less for a name exported on a manager slot (0 to 47; other numbers name no slot
    // and are ignored).
    void listenSlotViz(int32_t slot, const CString &name);
    void unlistenSlotViz(int32_t slot, const CString &name);

    // The "viz-data" payload: takes the own records, and reads the slot records the editors listen to.
    CError *writeVizData(COutputStream &stream);
    // The "export-slot-names" payload: the manager's slot names, or u32 0 for a collector that does not export.
    CError *writeExportSlotNames(COutputStream &stream);
    // Names the wished slots "<slot + 1>: <instance name> (<group name>)" in the manager; notifies the bridge
    // base when anything changed.
    void publishExportSlotNames();
    // Releases and claims manager slots to match the export-slot parameter's wishes.
    void resolveExportSlots();

    // --- producers ---

    // Hands a record to the collector for the instance's own editors; it is written by the next writeVizData
    // and then deleted. False (the record deleted) when it could not be kept.
    bool addRecord(const CString &name, CAudioVizData *record);
    // Queues a record on the slot that export slot e holds, stamped with the engine time, for readers of any
    // instance; it is removed after requiredDeliveries readers or by expiry. False (the record deleted) when
    // export slot e holds no slot.
    bool exportRecord(int32_t exportSlot, const CString &name, CAudioVizData *record, int32_t requiredDeliveries);

    // The wished manager slot of export slot e: -1 for none.
    int32_t getWishedSlot(int32_t exportSlot);

    // --- fields ---

    struct SlotDelta {
        int32_t slot;
        int32_t delta;
    };
    struct OwnDelta {
        CVizNameEntry *entry;
        int32_t delta;
    };
    using NameMap = CTreeMap<CString, CVizNameEntry>;
    using SlotDeltaList = CArray<SlotDelta>;
    struct SlotListenMap : CTreeMap<CString, SlotDeltaList> {
        static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
        static void operator delete(void *block) noexcept { poolFree(block); }
    };
    struct RecordMap : CTreeMap<CString, COwningArray<CAudioVizData>> {
        static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
        static void operator delete(void *block) noexcept { poolFree(block); }
    };

    CAudioVizSlotManager *slotManager = nullptr;
    int32_t seenNamesVersion = -1;
    CAudioParamDef *enableDef = nullptr;
    int32_t exportSlotIndices[kExportSlots];
    CAudioVizSlot *heldSlots[kExportSlots] = {};
    int32_t heldSlotCount = 0;
    CCriticalSection exportStateLock;
    uint8_t reResolve = 0;
    int32_t instanceKey = 0;
    CAudioEnv *env = nullptr;
    CAudioParamCollector *paramCollector = nullptr;
    CCriticalSection pendingListenLock;
    CArray<OwnDelta> pendingListens;
    // Set with a request in pendingListens, cleared when update takes them: update sees without the lock that
    // none waits.
    std::atomic<uint8_t> hasPendingListens{0};
    CCriticalSection nameMapLock;
    NameMap nameMap;
    CCriticalSection recordsLock;
    RecordMap *records = nullptr;
    CCriticalSection slotListenLock;
    SlotListenMap *pendingSlotListens = nullptr;
    // Applied slot listeners per name; only writeVizData touches it.
    SlotListenMap slotListens;
    CExportSlotParamListener *exportSlotListener = nullptr;
    CAudioParam *exportSlotParam = nullptr;
    CAudioParam *groupNamesParam = nullptr;
    CAudioParam *instanceNameParam = nullptr;
    CNameParamListener *groupNamesListener = nullptr;
    CNameParamListener *instanceNameListener = nullptr;

private:
    // Adds a listener delta to an entry (an own delta for exportSlot -1) and switches the enable parameter
    // when the count leaves or reaches 0.
    void applyDelta(CVizNameEntry *entry, int32_t delta, int32_t exportSlot);
    // Writes v into element 0 of group 0 of the name's enable parameter, defining it first when it has no
    // definition.
    void setEnable(const CVizNameEntry *entry, double value);
    // The eight wished slot numbers.
    void readWishes(int32_t wishes[kExportSlots]);
    // Queues an own listen delta for the next update.
    void queueListen(CVizNameEntry *entry, int32_t delta);
    // Queues a slot listen delta for writeVizData to merge.
    void queueSlotListen(int32_t slot, const CString &name, int32_t delta);
    // Merges the taken pending slot listens into slotListens.
    void mergeSlotListens(SlotListenMap &taken);
    // Writes an entry of count records under a name.
    CError *writeEntry(COutputStream &stream, const CString &name, CAudioVizData *const *list, int32_t count);
    // Writes, under each listened slot's queue lock, the queued items of listened names this instance has not
    // had yet, and retires the items whose deliveries are complete.
    CError *writeSlotRecords(COutputStream &stream);
};

} // namespace tarn
