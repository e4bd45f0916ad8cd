#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn {

class CAudioParam;
class CAudioParamEvent;
struct CAudioParamChange;

// A first-in-first-out queue of event references. Its nodes come from blocks that double in size (block k
// holds 2^k nodes) and are reused through a free list, so once the first blocks exist queuing allocates
// nothing but the events themselves. A queued node holds one reference to its event.
//
// A queue is embedded in each parameter (its hand-over events) and in each listening processing node, or
// made on its own (the collector's pending events, the private queues of presets and undo). It has no lock:
// its owner serialises access. Listeners walk the nodes from head and take them off with popFront.
class CAudioParamEventQueue {
public:
    // At most this many node blocks: 2^24 - 1 queued events.
    static constexpr int32_t kMaxBlocks = 24;

    struct Node {
        CAudioParamEvent *event;
        Node *next;
    };

    // An empty queue without blocks. maxBlocks (1 to kMaxBlocks) caps its growth.
    explicit CAudioParamEventQueue(int32_t maxBlocks = kMaxBlocks);
    // Releases every queued event and frees the blocks.
    ~CAudioParamEventQueue();
    CAudioParamEventQueue(const CAudioParamEventQueue &) = delete;
    CAudioParamEventQueue &operator=(const CAudioParamEventQueue &) = delete;

    // A new event copied from the change, queued at the tail; its only reference is this queue's. Null, with
    // a log line, when the change cannot be copied or the queue is full (no event is left behind).
    CAudioParamEvent *addChange(CAudioParam *param, const CAudioParamChange &change, double time);
    // Merges the change into the latest event of the same parameter and group at the same time (within
    // 2^-52 s), unless an event of that parameter for every group lies after it. A change for every group
    // never merges. True when merged.
    bool mergeChange(CAudioParam *param, const CAudioParamChange &change, double time);
    // Queues another reference to the event at the tail. False, with a log line and no reference taken,
    // when the queue is full.
    bool append(CAudioParamEvent *event);

    bool isEmpty() const { return head == nullptr; }
    // Queued events; walks the queue.
    int32_t count() const;
    // The oldest event, or null.
    CAudioParamEvent *front() const { return head != nullptr ? head->event : nullptr; }
    // Takes the oldest node off the queue (onto the free list) and hands its reference to the caller, who
    // releases the event when done with it. Null when empty.
    CAudioParamEvent *popFront();
    // Releases every queued event; all nodes go to the free list.
    void releaseAll();

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    // Nodes in all blocks: 2^blockCount - 1.
    int32_t capacity = 0;
    int32_t blockCount = 0;
    Node *blocks[kMaxBlocks] = {};
    Node *freeList = nullptr;
    // Oldest first; tail is meaningful only while head is set.
    Node *head = nullptr;
    Node *tail = nullptr;

private:
    // A free node, growing the pool by one block when none is left; null when the pool may not grow.
    Node *takeNode();
    void link(Node *node, CAudioParamEvent *event);

    int32_t m_maxBlocks;
};

} // namespace tarn
