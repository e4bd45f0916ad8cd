/*
 * Implements the event queue. Nodes come from pooled blocks and a free list; events are created or
 * referenced onto the tail and popped from the head. mergeChange looks back for an event of the
 * same parameter, group and time to fold a change into. Blocks are freed only by the destructor,
 * so popped or released nodes are reused.
 */
#include "Audio/CAudioParamEventQueue.h"

#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamEvent.h"
#include "Core/DebugLog.h"
#include "Core/PoolAlloc.h"

#include <cmath>

namespace tarn {

namespace {

// Events of one parameter and group whose times differ by no more than this fall due together.
constexpr double kSameTime = 2.220446049250313e-16;

} // namespace

// Clamps the block limit: 0 becomes 1 and 30 becomes kMaxBlocks.
CAudioParamEventQueue::CAudioParamEventQueue(int32_t maxBlocks)
    : m_maxBlocks(maxBlocks < 1            ? 1
                  : maxBlocks > kMaxBlocks ? kMaxBlocks
                                           : maxBlocks) {}

CAudioParamEventQueue::~CAudioParamEventQueue() {
    // Events are released before the blocks go, because releaseAll walks nodes that live in them.
    releaseAll();
    for (int32_t k = 0; k < blockCount; ++k)
        poolFree(blocks[k]);
}

void *CAudioParamEventQueue::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioParamEventQueue::operator delete(void *block) noexcept { poolFree(block); }

CAudioParamEventQueue::Node *CAudioParamEventQueue::takeNode() {
    if (freeList == nullptr) {
        if (blockCount >= m_maxBlocks) {
            debugLog(emptyString, "CAudioParamEventQueue: full at %d events, event dropped", capacity);
            return nullptr;
        }
        // Block k holds 2^k nodes, so after the third block (k 2, 4 nodes) capacity is 7.
        const int32_t size = 1 << blockCount;
        auto *block = static_cast<Node *>(poolAlloc(static_cast<uint64_t>(size) * sizeof(Node)));
        if (block == nullptr) {
            debugLog(emptyString, "CAudioParamEventQueue: out of memory for %d nodes, event dropped", size);
            return nullptr;
        }
        // The free list was empty, so the whole new block becomes it, chained in order.
        for (int32_t i = 0; i < size; ++i) {
            block[i].event = nullptr;
            block[i].next = i + 1 < size ? &block[i + 1] : nullptr;
        }
        freeList = block;
        blocks[blockCount] = block;
        capacity = (1 << (blockCount + 1)) - 1;
        ++blockCount;
    }
    Node *node = freeList;
    freeList = node->next;
    return node;
}

void CAudioParamEventQueue::link(Node *node, CAudioParamEvent *event) {
    node->event = event;
    node->next = nullptr;
    if (head == nullptr)
        head = node;
    else
        tail->next = node;
    tail = node;
}

CAudioParamEvent *CAudioParamEventQueue::addChange(CAudioParam *param, const CAudioParamChange &change, double time) {
    CAudioParamEvent *event = CAudioParamEvent::create(param, change, time);
    if (event == nullptr)
        return nullptr;
    Node *node = takeNode();
    if (node == nullptr) {
        // Releasing the only reference destroys the event.
        event->release();
        return nullptr;
    }
    link(node, event);
    return event;
}

bool CAudioParamEventQueue::append(CAudioParamEvent *event) {
    Node *node = takeNode();
    if (node == nullptr)
        return false;
    // The reference is taken only once a node exists, so a full queue leaves the count untouched.
    event->addRef();
    link(node, event);
    return true;
}

bool CAudioParamEventQueue::mergeChange(CAudioParam *param, const CAudioParamChange &change, double time) {
    if (change.group == CAudioParamChange::kAllGroups)
        return false;
    CAudioParamEvent *candidate = nullptr;
    for (Node *node = head; node != nullptr; node = node->next) {
        CAudioParamEvent *event = node->event;
        if (event->param != param)
            continue;
        if (event->change.group == CAudioParamChange::kAllGroups) {
            // An all-groups event at or after the candidate's time cancels it, since merging into
            // the earlier event would let the change act before that event; e.g. a candidate at
            // 1.0 and an all-groups event at 1.0 drop the candidate.
            if (candidate != nullptr && !(candidate->time > event->time))
                candidate = nullptr;
        } else if (event->change.group == change.group && std::fabs(event->time - time) <= kSameTime) {
            // Later matches replace earlier ones, so the newest event wins.
            candidate = event;
        }
    }
    return candidate != nullptr && candidate->merge(change);
}

int32_t CAudioParamEventQueue::count() const {
    int32_t n = 0;
    for (const Node *node = head; node != nullptr; node = node->next)
        ++n;
    return n;
}

CAudioParamEvent *CAudioParamEventQueue::popFront() {
    Node *node = head;
    if (node == nullptr)
        return nullptr;
    // tail is left stale when the queue empties; head alone marks emptiness, and link resets tail.
    head = node->next;
    CAudioParamEvent *event = node->event;
    node->event = nullptr;
    node->next = freeList;
    freeList = node;
    return event;
}

void CAudioParamEventQueue::releaseAll() {
    while (CAudioParamEvent *event = popFront())
        event->release();
}

} // namespace tarn
