#pragma once
// The process-wide exchange of visualisation data between the plug-in instances of this library: 48 export
// slots, numbered 0 to 47, with a name each that every instance's editors can list. A collector claims slots,
// names them after its instance and channel groups, and queues records on them; the collector of any instance
// may listen to a visualisation name on any slot for its editors and read the records queued there. Nothing
// else crosses instances.
//
// The first collector that exports creates the manager; it lives until the library is unloaded. Collectors
// join it with a key of their own (1, 2, ... in order of joining, never reused) and never leave it.
//
// Locks: a creation lock (joining only), the manager lock (names, name owners, namesVersion; re-entrant, since
// the collector announces new names under it and writeSlotNames then enters it again on the same thread), and
// each slot's two locks. Every operation holds exactly one of them. Slot numbers outside 0 to 47 name no slot:
// the operations ignore them.
#include "Audio/CAudioVizSlot.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"
#include "Core/PoolAlloc.h"
#include "Platform/CCriticalSection.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CError;
class COutputStream;

class CAudioVizSlotManager {
public:
    static constexpr int32_t kSlotCount = 48;
    // Whether a number (from a message or a parameter) names a slot.
    static bool isSlotNumber(int32_t slot) { return slot >= 0 && slot < kSlotCount; }

    // Slot number to name, as a collector wishes to name the slots it exports.
    using NameMap = CTreeMap<int32_t, CString>;

    // Joins the manager of the process, creating it when there is none: adds one to the instance count and
    // stores the new count in instanceKey. Null, with instanceKey left alone, when it cannot be allocated.
    static CAudioVizSlotManager *join(int32_t &instanceKey);
    // The manager of the process, or null while no collector has exported.
    static CAudioVizSlotManager *get();
    // Destroys the manager with every slot, queued item and record (library unload). Collectors that still
    // exist are not told; a later join makes a new manager whose keys start again at 1.
    static void shutdown();

    // The slot of that number, or null outside 0 to 47.
    CAudioVizSlot *getSlot(int32_t slot);

    // Takes a free slot for the owner key; null when it is held or the number names no slot.
    CAudioVizSlot *claimSlot(int32_t slot, int32_t ownerKey);
    // Records one listen or unlisten request for a name on a slot, for its holder to apply.
    void addListen(int32_t slot, const CString &name);
    void addUnlisten(int32_t slot, const CString &name);
    // Names one slot and records the owner key, also when the name is unchanged. True when the name changed
    // (namesVersion then grows by one).
    bool setSlotName(int32_t slot, const CString &name, int32_t ownerKey);
    // Makes the owner's names those of the map: its slots that the map lacks are unnamed, the map's slots get
    // its names and the owner key (a slot named by another owner is taken over even when the name is the
    // same). True when anything changed; namesVersion then grows by one, however many slots changed.
    bool setOwnerSlotNames(const NameMap &names, int32_t ownerKey);
    // The payload of "export-slot-names": u32 count of named slots, then per named slot in increasing order
    // its u32 number and its name as a stream string. The first failing write ends it.
    CError *writeSlotNames(COutputStream &stream);

    // Guards namesVersion, slotNames and nameOwners.
    CCriticalSection lock;
    // Raised by one by every call that changes slot names; collectors compare it with what they saw last.
    int32_t namesVersion = 0;
    CString slotNames[kSlotCount];
    int32_t nameOwners[kSlotCount];
    CAudioVizSlot slots[kSlotCount];
    // The number of collectors that have joined: the key of the last one.
    int32_t instanceCount = 0;

    static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
    static void operator delete(void *block) noexcept { poolFree(block); }

private:
    CAudioVizSlotManager();
    ~CAudioVizSlotManager();
    CAudioVizSlotManager(const CAudioVizSlotManager &) = delete;
    CAudioVizSlotManager &operator=(const CAudioVizSlotManager &) = delete;

    // Adds delta (+1 or -1) to a name's pending count; a count that reaches 0 loses its entry.
    void addPending(int32_t slot, const CString &name, int32_t delta);
};

} // namespace tarn
