#pragma once

#include <cstdint>

namespace tarn {

class CAudioParam;
class CAudioParamEventQueue;
class CAudioParamStorage;
struct CAudioParamChange;

// One registration of an audio-side listener of a parameter: a processing node's event queue, its own
// snapshot of the parameter and its changed byte, for one group and element (-1: all). The records come from
// the parameter's pool; the owner chains its own registrations through ownerNext and gives each back with
// CAudioParamListenerList::remove when it goes.
struct CAudioParamProcessListener {
    CAudioParam *param;
    CAudioParamEventQueue *queue;
    CAudioParamStorage *storage;
    uint8_t *changed;
    int32_t group;
    int32_t element;
    // Link in the parameter's list of listeners, or in its free list.
    CAudioParamProcessListener *next;
    // Free for the owner.
    CAudioParamProcessListener *ownerNext;

    // Whether an event of this change reaches the listener: a change for every group always does; otherwise
    // the group must match (or the listener take every group, or the parameter be single-group and the change
    // write group 0) and the element must lie in the written run (or beyond it when the change ends the
    // group), unless the listener takes every element or a single-element parameter's element 0 is written.
    bool matches(const CAudioParamChange &change) const;
};

// The listeners of one parameter with their pool: blocks of 16 records, at most 32 blocks, never freed while
// the parameter lives. Used on the audio side only.
class CAudioParamListenerList {
public:
    static constexpr int32_t kBlockSize = 16;
    static constexpr int32_t kMaxBlocks = 32;

    CAudioParamListenerList() = default;
    ~CAudioParamListenerList();
    CAudioParamListenerList(const CAudioParamListenerList &) = delete;
    CAudioParamListenerList &operator=(const CAudioParamListenerList &) = delete;

    // A record taken from the free list (growing the pool by a block when it is empty), pushed on the front of
    // the list; its fields are the caller's to fill. Null, with a log line, once all 32 blocks are in use.
    CAudioParamProcessListener *add();
    // Unlinks the record and puts it on the free list; a record that is not listed is left alone.
    void remove(CAudioParamProcessListener *record);

    // Listed records, newest first.
    CAudioParamProcessListener *head = nullptr;
    CAudioParamProcessListener *freeList = nullptr;
    // Records in all blocks.
    int32_t capacity = 0;
    int32_t blockCount = 0;
    CAudioParamProcessListener *blocks[kMaxBlocks] = {};
};

} // namespace tarn
