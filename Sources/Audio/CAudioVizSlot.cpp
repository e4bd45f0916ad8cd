/*
 * Keeps exported records in per-name doubly linked queues sorted by time, under the slot's
 * queueLock. queueRecord wraps a record in an item and inserts it into the queue for its name,
 * creating the map and the queue on first use. expire trims stale items from each queue's head,
 * and release drops the whole map. Each queue owns its items and each item owns its record, so
 * deleting at any level frees everything below it.
 */
#include "Audio/CAudioVizSlot.h"

#include "Audio/CAudioVizData.h"

namespace tarn {

CAudioVizQueueItem::~CAudioVizQueueItem() { delete record; }

void CAudioVizQueue::insert(CAudioVizQueueItem *item) {
    // Producers queue in time order as a rule, so the walk from the tail ends at once.
    CAudioVizQueueItem *before = tail;
    // The walk stops at the first item whose time is not above the new one. Example: with times 1,
    // 2, 3, inserting a 2 stops at the existing 2 and links the new item between 2 and 3.
    while (before != nullptr && before->time > item->time)
        before = before->previous;
    item->previous = before;
    // A null predecessor makes the new item the head, placed in front of the old head.
    item->next = before != nullptr ? before->next : head;
    if (item->next != nullptr)
        item->next->previous = item;
    else
        tail = item;
    if (before != nullptr)
        before->next = item;
    else
        head = item;
}

void CAudioVizQueue::unlink(CAudioVizQueueItem *item) {
    if (item->previous != nullptr)
        item->previous->next = item->next;
    else
        head = item->next;
    if (item->next != nullptr)
        item->next->previous = item->previous;
    else
        tail = item->previous;
    // Clears the item's links so that nothing follows stale neighbours after the item leaves the
    // queue.
    item->next = nullptr;
    item->previous = nullptr;
}

void CAudioVizQueue::clear() {
    CAudioVizQueueItem *item = head;
    // The queue is emptied before its items are destroyed, and each delete also deletes that
    // item's record.
    head = nullptr;
    tail = nullptr;
    while (item != nullptr) {
        CAudioVizQueueItem *next = item->next;
        delete item;
        item = next;
    }
}

int32_t CAudioVizQueue::count() const {
    int32_t n = 0;
    for (const CAudioVizQueueItem *item = head; item != nullptr; item = item->next)
        ++n;
    return n;
}

CAudioVizSlot::~CAudioVizSlot() {
    delete queues;
    delete listens;
    delete pendingListens;
}

void CAudioVizSlot::expire(double now) {
    CCriticalSectionLock guard(queueLock);
    if (queues == nullptr)
        return;
    // Example: with now 10.0 the threshold is 9.25, so an item at 9.2 goes and one at 9.25 stays.
    const double threshold = now - kExpirySeconds;
    for (auto &entry : *queues) {
        CAudioVizQueue &queue = entry.value;
        // Written so that an item whose time is not a number goes as well.
        while (queue.head != nullptr && !(queue.head->time >= threshold)) {
            CAudioVizQueueItem *old = queue.head;
            queue.unlink(old);
            delete old;
        }
    }
}

void CAudioVizSlot::release() {
    CCriticalSectionLock guard(queueLock);
    isFree = 1;
    owner = -1;
    // The records go while the lock is held: readers walk the queues under it.
    CAudioVizQueueMap *detached = queues;
    queues = nullptr;
    delete detached;
}

bool CAudioVizSlot::queueRecord(const CString &name, double time, CAudioVizData *record, int32_t requiredDeliveries) {
    if (record == nullptr)
        return false;
    CCriticalSectionLock guard(queueLock);
    if (isFree != 0) {
        delete record;
        return false;
    }
    auto *item = new CAudioVizQueueItem();
    // The pool-backed operator new is noexcept and can return null, so this check is reached.
    if (item == nullptr) {
        delete record;
        return false;
    }
    item->time = time;
    item->record = record;
    // A requiredDeliveries of 0 or below is raised to 1.
    item->requiredDeliveries = requiredDeliveries < 1 ? 1 : requiredDeliveries;
    if (queues == nullptr)
        queues = new CAudioVizQueueMap();
    if (queues == nullptr) {
        delete item;
        return false;
    }
    // findOrInsert gives a new name an empty queue, into which the item is then inserted in time
    // order.
    queues->findOrInsert(name)->value.insert(item);
    return true;
}

} // namespace tarn
