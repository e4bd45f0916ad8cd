/*
 * Decides which audio-side listener records a parameter change reaches, and manages the pool those
 * records live in. add takes a record from the free list, growing the pool by one pooled block of
 * 16 when the list is empty, and pushes it on the front of the listed chain. remove walks that
 * chain and moves the record back to the free list. Both chains use the same next field, so a
 * record sits on one of them at a time, and blocks are released only by the destructor.
 */
#include "Audio/CAudioParamProcessListener.h"

#include "Audio/CAudioParamChange.h"
#include "Core/DebugLog.h"
#include "Core/PoolAlloc.h"

namespace tarn {

bool CAudioParamProcessListener::matches(const CAudioParamChange &change) const {
    if (change.group == CAudioParamChange::kAllGroups)
        return true;
    if (!(change.group == group || group == -1 || (change.isSingleGroup && change.group == 0)))
        return false;
    if (element == -1 || (change.isSingleElement && change.firstElement == 0))
        return true;
    // Example: firstElement 4 with elementCount 3 covers elements 4 to 6, and a listener on
    // element 7 matches only when the change is replacing. The sum is taken in 64 bits so that it
    // cannot overflow.
    return element >= change.firstElement &&
           (change.isReplacing ||
            static_cast<int64_t>(element) < static_cast<int64_t>(change.firstElement) + change.elementCount);
}

CAudioParamListenerList::~CAudioParamListenerList() {
    for (int32_t k = 0; k < blockCount; ++k)
        poolFree(blocks[k]);
}

CAudioParamProcessListener *CAudioParamListenerList::add() {
    if (freeList == nullptr) {
        // At 32 blocks the pool holds 512 records and grows no further.
        if (blockCount >= kMaxBlocks) {
            debugLog(emptyString, "CAudioParamListenerList: all %d listener records in use, listener refused",
                     capacity);
            return nullptr;
        }
        auto *block =
            static_cast<CAudioParamProcessListener *>(poolAlloc(kBlockSize * sizeof(CAudioParamProcessListener)));
        if (block == nullptr) {
            debugLog(emptyString, "CAudioParamListenerList: out of memory, listener refused");
            return nullptr;
        }
        // Each new record starts unregistered, with group and element -1, and links to the next
        // record in the block. The whole block therefore becomes the free list in order, and its
        // last record ends the list.
        for (int32_t i = 0; i < kBlockSize; ++i)
            block[i] = CAudioParamProcessListener{
                nullptr, nullptr, nullptr, nullptr, -1, -1, i + 1 < kBlockSize ? &block[i + 1] : nullptr, nullptr};
        freeList = block;
        blocks[blockCount++] = block;
        capacity += kBlockSize;
    }
    // The newest listener is visited first.
    CAudioParamProcessListener *record = freeList;
    freeList = record->next;
    record->next = head;
    head = record;
    return record;
}

void CAudioParamListenerList::remove(CAudioParamProcessListener *record) {
    // Walking a pointer to the link unlinks the head and inner records in the same way.
    for (CAudioParamProcessListener **link = &head; *link != nullptr; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            record->next = freeList;
            freeList = record;
            return;
        }
    }
}

} // namespace tarn
