#pragma once

#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamData.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tarn {

class CAudioParam;

// A time-stamped copy of one parameter change on its way to the audio side, shared by reference between the
// queues that hold it (the collector's pending queue, the parameter's hand-over events, each listener's
// queue). The copy owns its values and, for string and raw changes, its items: change.values points at the
// event's own array (null when it holds no elements) and change.dataSet at its own data set.
//
// References: a new event has one, its creator's queue's. Every queue that takes the event adds one; whoever
// drops one calls release, and the last release destroys the event. The count is atomic: the audio thread
// and a thread that drops its private queue after handing it over may release one event at the same time.
// Everything else about an event is changed only by the holder of the collector's pending queue (merging)
// before the audio side sees it.
class CAudioParamEvent {
public:
    // Values held inside the event; longer arrays live in a pool block.
    static constexpr int32_t kInlineValues = 16;

    // A new event with one reference: the change copied, its values and items copied into the event (string
    // and raw values as keys of the event's own items). Null, with a log line, when the change's values do not
    // fit the bounds of a parameter snapshot or memory runs out.
    static CAudioParamEvent *create(CAudioParam *param, const CAudioParamChange &change, double time);

    void addRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the event.
    void release();

    // Merges a later change of the same parameter and group into the event, so that applying the event
    // afterwards equals applying the event and then the change. Refused (false, nothing changed) when the
    // shapes differ, when the change's run and the event's leave a gap between them, or when the change is
    // malformed. Only the element run, the replacing flag, the values and the items change; time stays.
    bool merge(const CAudioParamChange &other);

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    double time = 0.0;
    CAudioParam *param = nullptr;
    CAudioParamChange change;
    double inlineValues[kInlineValues];
    double *valueArray = inlineValues;
    int32_t valueCapacity = kInlineValues;
    CAudioParamData data;
    std::atomic<int32_t> refCount{1};

private:
    CAudioParamEvent() = default;
    ~CAudioParamEvent();
    CAudioParamEvent(const CAudioParamEvent &) = delete;
    CAudioParamEvent &operator=(const CAudioParamEvent &) = delete;

    // Makes room for n doubles, keeping the values held. False when memory runs out.
    bool reserve(int64_t n);
    // The value to store for one value of a change: the value itself for numeric data, else the key under
    // which this event keeps a copy of the item that the value names in source (a value that is not a valid
    // key, or names no item, gets a new key without an item).
    double importValue(double value, const CAudioParamData *source);
    // Removes the items that elements [from, to) of the event name.
    void removeItems(int32_t from, int32_t to);
    // Points change.values at the array, or at null while no element is held.
    void syncValues() { change.values = change.elementCount > 0 ? valueArray : nullptr; }
};

} // namespace tarn
