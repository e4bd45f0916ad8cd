#pragma once
// One export slot of the process-wide visualisation slot manager: which collector holds it, the records its
// holder has queued under visualisation names for the collectors of every instance to read, and the listen
// requests that editors of any instance have made for names on it.
#include "Core/CArray.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"
#include "Core/PoolAlloc.h"
#include "Platform/CCriticalSection.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CAudioVizData;

// One exported record waiting for its readers. Deleting the item deletes the record.
struct CAudioVizQueueItem {
    // Engine-clock seconds of the instance that queued it.
    double time = 0.0;
    CAudioVizData *record = nullptr;
    // Instance keys of the collectors that have written the item into a "viz-data" payload.
    CArray<int32_t> delivered;
    // A reader that would bring the delivered count to this number removes the item instead.
    int32_t requiredDeliveries = 1;
    // The newer neighbour (null at the tail) and the older one (null at the head).
    CAudioVizQueueItem *next = nullptr;
    CAudioVizQueueItem *previous = nullptr;

    CAudioVizQueueItem() = default;
    CAudioVizQueueItem(const CAudioVizQueueItem &) = delete;
    CAudioVizQueueItem &operator=(const CAudioVizQueueItem &) = delete;
    ~CAudioVizQueueItem();

    bool wasDeliveredTo(int32_t instanceKey) const { return delivered.indexOf(instanceKey) >= 0; }

    static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
    static void operator delete(void *block) noexcept { poolFree(block); }
};

// The items of one visualisation name, oldest at the head. Destroying the queue destroys its items.
struct CAudioVizQueue {
    CAudioVizQueueItem *head = nullptr;
    CAudioVizQueueItem *tail = nullptr;

    CAudioVizQueue() = default;
    CAudioVizQueue(const CAudioVizQueue &) = delete;
    CAudioVizQueue &operator=(const CAudioVizQueue &) = delete;
    ~CAudioVizQueue() { clear(); }

    // Puts the item in time order: after every item whose time is not above its own (so items of equal time
    // keep their order of arrival).
    void insert(CAudioVizQueueItem *item);
    // Takes an item of this queue out of its links; the caller destroys it.
    void unlink(CAudioVizQueueItem *item);
    // Destroys every item.
    void clear();
    int32_t count() const;
};

// Listener counts by visualisation name (a name is present exactly while its count differs from 0).
struct CAudioVizCountMap : CTreeMap<CString, int32_t> {
    static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
    static void operator delete(void *block) noexcept { poolFree(block); }
};

// The queues of a slot by visualisation name.
struct CAudioVizQueueMap : CTreeMap<CString, CAudioVizQueue> {
    static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
    static void operator delete(void *block) noexcept { poolFree(block); }
};

// Locks: `queueLock` guards isFree, owner, queues and every item in them; `listenLock` guards pendingListens.
// `listens` belongs to the collector that holds the slot and is used without a lock. No operation holds both
// locks, and a record's destructor takes neither.
class CAudioVizSlot {
public:
    CAudioVizSlot() = default;
    CAudioVizSlot(const CAudioVizSlot &) = delete;
    CAudioVizSlot &operator=(const CAudioVizSlot &) = delete;
    // Destroys the queues with every item and record, and both listen maps.
    ~CAudioVizSlot();

    // The holder's per-block expiry: drops, from the head of each queue, the items older than now - 0.75 s
    // (an item whose time is not a number counts as older). An item exactly that old stays, and a queue's walk
    // stops at its first item that stays. Empty queues stay in the map.
    void expire(double now);
    // Frees the slot and drops every queued item at once. The listen maps stay, so the listen requests carry
    // over to the next holder.
    void release();
    // The holder's producer side: queues a record under a name in time order, to be removed after
    // requiredDeliveries readers (at least 1) or by expiry. The slot owns the record from here on; a slot
    // that is free takes none and deletes the record. False when the record was not queued.
    bool queueRecord(const CString &name, double time, CAudioVizData *record, int32_t requiredDeliveries);

    // Queued items become stale this long after their time.
    static constexpr double kExpirySeconds = 0.75;

    CCriticalSection queueLock;
    uint8_t isFree = 1;
    int32_t owner = -1;
    CCriticalSection listenLock;
    // Net listen requests not yet applied by the holder; null until the first request.
    CAudioVizCountMap *pendingListens = nullptr;
    // The listener counts the holder has applied; created by the holder.
    CAudioVizCountMap *listens = nullptr;
    CAudioVizQueueMap *queues = nullptr;
};

} // namespace tarn
