/*
 * Builds, grows, merges and frees parameter-change events. create copies a change and turns string
 * and raw values into keys of the event's own item set. merge folds a later change of the same
 * shape into the event, cutting off, overwriting or keeping element runs and their items. reserve
 * grows the pool-backed value array, release drops references, and syncValues re-points
 * change.values after every change to the run.
 */
#include "Audio/CAudioParamEvent.h"

#include "Audio/CAudioParamStorage.h"
#include "Core/DebugLog.h"
#include "Core/PoolAlloc.h"

#include <cstring>
#include <new>

namespace tarn {

namespace {

// The source of a value that names no item: copying from it hands out a new key with nothing under it.
const CAudioParamData &noItems() {
    static const CAudioParamData empty;
    return empty;
}

// Number of doubles of count elements of size elementSize, or -1 when the run is malformed or larger than any
// snapshot may hold.
int64_t valueCountOf(int32_t count, int32_t elementSize) {
    // E.g. 3 elements of size 2 give 6 doubles; a product above kMaxValues is refused, which also
    // bounds every later int32 cast of a reserved count.
    if (count < 0 || elementSize < 1)
        return -1;
    const int64_t n = static_cast<int64_t>(count) * elementSize;
    return n > CAudioParamStorage::kMaxValues ? -1 : n;
}

} // namespace

void *CAudioParamEvent::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioParamEvent::operator delete(void *block) noexcept { poolFree(block); }

CAudioParamEvent::~CAudioParamEvent() {
    if (valueArray != inlineValues)
        poolFree(valueArray);
}

CAudioParamEvent *CAudioParamEvent::create(CAudioParam *param, const CAudioParamChange &change, double time) {
    // A change without elements (count 0 or below) needs no values, and its values pointer may be
    // null.
    int64_t n = 0;
    if (change.elementCount > 0) {
        n = valueCountOf(change.elementCount, change.elementSize);
        if (n < 0 || change.values == nullptr) {
            debugLog(emptyString, "CAudioParamEvent: change of %d elements of size %d not queued", change.elementCount,
                     change.elementSize);
            return nullptr;
        }
    }
    auto *event = new CAudioParamEvent();
    if (event == nullptr || !event->reserve(n)) {
        debugLog(emptyString, "CAudioParamEvent: out of memory for a change of %d elements", change.elementCount);
        delete event;
        return nullptr;
    }
    event->time = time;
    event->param = param;
    event->change = change;
    // Values are read from the caller's change, and items from its data set, before dataSet is
    // re-pointed to the event's own set below.
    if (change.dataType == 0) {
        if (n > 0)
            std::memcpy(event->valueArray, change.values, static_cast<size_t>(n) * sizeof(double));
    } else {
        for (int64_t i = 0; i < n; ++i)
            event->valueArray[i] = event->importValue(change.values[i], change.dataSet);
    }
    event->change.dataSet = &event->data;
    event->syncValues();
    return event;
}

void CAudioParamEvent::release() {
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference;
    // acq_rel orders the other holders' writes before the delete.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

bool CAudioParamEvent::reserve(int64_t n) {
    if (n <= valueCapacity)
        return true;
    auto *grown = static_cast<double *>(poolAlloc(static_cast<uint64_t>(n) * sizeof(double)));
    if (grown == nullptr)
        return false;
    // The values kept are counted from the current element count, so callers reserve before
    // raising it.
    const int64_t held = valueCountOf(change.elementCount, change.elementSize);
    if (held > 0)
        std::memcpy(grown, valueArray, static_cast<size_t>(held) * sizeof(double));
    if (valueArray != inlineValues)
        poolFree(valueArray);
    valueArray = grown;
    valueCapacity = static_cast<int32_t>(n);
    return true;
}

double CAudioParamEvent::importValue(double value, const CAudioParamData *source) {
    int32_t key = 0;
    // A non-key value, or a missing source set, still gets a fresh key with no item, copied from
    // the empty set.
    if (source == nullptr || !CAudioParamData::keyFromValue(value, key))
        return data.copyItem(0, noItems());
    return data.copyItem(key, *source);
}

void CAudioParamEvent::removeItems(int32_t from, int32_t to) {
    if (change.dataType == 0)
        return;
    const int32_t s = change.elementSize;
    // Element indices times element size give value indices: from 1 to 3 with size 1 checks values
    // 1 and 2.
    for (int64_t i = static_cast<int64_t>(from) * s; i < static_cast<int64_t>(to) * s; ++i) {
        int32_t key = 0;
        if (CAudioParamData::keyFromValue(valueArray[i], key))
            data.removeItem(key);
    }
}

bool CAudioParamEvent::merge(const CAudioParamChange &other) {
    if (!change.hasShapeOf(other))
        return false;
    const int32_t s = change.elementSize;
    const int64_t u = other.firstElement, c = other.elementCount;
    const int64_t v = change.firstElement, b = change.elementCount < 0 ? 0 : change.elementCount;
    if (u < 0 || valueCountOf(other.elementCount, s) < 0 || (c > 0 && other.values == nullptr))
        return false;
    const bool items = change.dataType != 0;
    const double *source = other.values;

    if (u > v) {
        // The change starts inside the event's run or right after it.
        if (u > v + b)
            return false;
        // E.g. event run 2..4 (v 2, b 3) and change u 4, c 3: e is 5, element 4's item is removed,
        // the run grows to 5 elements and the change's values start at offset 2.
        const int64_t e = (u - v) + c;
        if (valueCountOf(e > INT32_MAX ? -1 : static_cast<int32_t>(e), s) < 0 || !reserve(e * s))
            return false;
        // A replacing change also ends the run: the items of the elements it cuts off go too.
        removeItems(static_cast<int32_t>(u - v), static_cast<int32_t>(other.isReplacing || e > b ? b : e));
        if (e > b)
            change.elementCount = static_cast<int32_t>(e);
        double *out = valueArray + (u - v) * s;
        for (int64_t i = 0; i < c * s; ++i)
            out[i] = items ? importValue(source[i], other.dataSet) : source[i];
        if (other.isReplacing) {
            change.elementCount = static_cast<int32_t>(e);
            change.isReplacing = 1;
        }
        syncValues();
        return true;
    }

    if (other.isReplacing) {
        // The change starts at or before the event and ends the group: it replaces the event.
        if (!reserve(c * s))
            return false;
        // Old keys are read from the array, so their items are removed before the new values
        // overwrite them.
        removeItems(0, static_cast<int32_t>(b));
        for (int64_t i = 0; i < c * s; ++i)
            valueArray[i] = items ? importValue(source[i], other.dataSet) : source[i];
        change.firstElement = static_cast<int32_t>(u);
        change.elementCount = static_cast<int32_t>(c);
        change.isReplacing = 1;
        syncValues();
        return true;
    }

    // The change starts at or before the event and keeps what lies beyond it.
    if (u + c < v)
        return false;
    // E.g. u 0, c 3, v 2, b 4: e is 6 and cut is 1, so the event's element 0 loses its item and
    // the result is the change's 3 values, then the event's last 3.
    const int64_t e = (v - u) + b;
    if (c < e) {
        // The event reaches past the change's end: the change's values, then the event's tail.
        if (valueCountOf(e > INT32_MAX ? -1 : static_cast<int32_t>(e), s) < 0)
            return false;
        const int64_t cut = c - (v - u);
        // The joined run is built apart from valueArray because the tail read from it moves right,
        // and writing the change's values in place would overwrite it first; up to kInlineValues
        // doubles fit on the stack.
        double local[kInlineValues];
        double *joined = e * s <= kInlineValues
                             ? local
                             : static_cast<double *>(poolAlloc(static_cast<uint64_t>(e * s) * sizeof(double)));
        if (joined == nullptr)
            return false;
        // A failure here frees the scratch block and leaves the event as it was.
        if (!reserve(e * s)) {
            if (joined != local)
                poolFree(joined);
            return false;
        }
        removeItems(0, static_cast<int32_t>(cut));
        for (int64_t i = 0; i < c * s; ++i)
            joined[i] = items ? importValue(source[i], other.dataSet) : source[i];
        std::memcpy(joined + c * s, valueArray + cut * s, static_cast<size_t>((b - cut) * s) * sizeof(double));
        std::memcpy(valueArray, joined, static_cast<size_t>(e * s) * sizeof(double));
        if (joined != local)
            poolFree(joined);
        change.elementCount = static_cast<int32_t>(e);
    } else {
        // The change covers the whole event.
        if (!reserve(c * s))
            return false;
        removeItems(0, static_cast<int32_t>(b));
        for (int64_t i = 0; i < c * s; ++i)
            valueArray[i] = items ? importValue(source[i], other.dataSet) : source[i];
        change.elementCount = static_cast<int32_t>(c);
    }
    // Both non-replacing outcomes start the merged run where the change starts.
    change.firstElement = static_cast<int32_t>(u);
    syncValues();
    return true;
}

} // namespace tarn
