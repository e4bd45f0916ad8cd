/*
 * Records one group's values around an undo step and compares them. capture copies a group into a
 * value run; for parameters with items, each slot's item is copied into the entry's own dataSet
 * and the slot holds the new key, so the record does not depend on the parameter's later items.
 * isUnchanged decides whether a step changed anything, isContinuedBy and takeAfterFrom let a later
 * step's after-values fold in, and clone keeps keys by assigning the whole set.
 */
#include "Audio/CAudioParamUndoEntry.h"

#include "Audio/CAudioParamDataItem.h"
#include "Audio/CAudioParamStorage.h"
#include "Core/CString.h"
#include "Core/PoolAlloc.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tarn {

void *CAudioParamUndoEntry::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioParamUndoEntry::operator delete(void *block) noexcept { poolFree(block); }

void CAudioParamUndoEntry::setShape(const CAudioParamStorage &snapshot) {
    elementSize = snapshot.getElementSize();
    dataType = snapshot.getDataType();
    isSingleGroup = snapshot.isSingleGroup();
    isSingleElement = snapshot.isSingleElement();
    definitionVersion = snapshot.getDefinitionVersion();
}

bool CAudioParamUndoEntry::hasShapeOf(const CAudioParamStorage &snapshot) const {
    return elementSize == snapshot.getElementSize() && dataType == snapshot.getDataType() &&
           isSingleGroup == snapshot.isSingleGroup() && isSingleElement == snapshot.isSingleElement() &&
           definitionVersion == snapshot.getDefinitionVersion();
}

int32_t CAudioParamUndoEntry::capture(const CAudioParamStorage &snapshot, bool absent,
                                      CArray<double, 16 * sizeof(double)> &values) {
    values.clear();
    // An absent group or an uninitialised snapshot gives count 0 and an empty run, which
    // isUnchanged reads as all common elements.
    if (absent || !snapshot.isInitialised())
        return 0;
    const int32_t count = snapshot.getElementCount(group);
    const double *source = snapshot.getValues(group);
    if (count <= 0 || source == nullptr)
        return 0;
    const int32_t size = snapshot.getElementSize();
    // The run holds count x size doubles: 3 elements of size 2 make 6 values, component c of
    // element e at index e x 2 + c.
    values.resize(count * size);
    if (snapshot.hasItems()) {
        for (int32_t i = 0; i < count * size; ++i) {
            int32_t key;
            // Every slot ends up naming an item of the entry's own set: a keyed slot gets a copy
            // of the parameter's item under a new key, and a slot without a key gets a new item,
            // raw when the type is 2, else an empty string.
            values[i] = CAudioParamData::keyFromValue(source[i], key) ? dataSet.copyItem(key, snapshot.getItems())
                        : snapshot.getDataType() == 2                 ? dataSet.addRaw()
                                                                      : dataSet.addString(emptyString);
        }
    } else {
        std::memcpy(values.data(), source, sizeof(double) * static_cast<size_t>(count * size));
    }
    return count;
}

void CAudioParamUndoEntry::recordBefore(const CAudioParamStorage &snapshot, bool absent) {
    beforeCount = capture(snapshot, absent, beforeValues);
    commonValues.clear();
    // Common values are kept only for parameters without items, copied from the snapshot's
    // defaults when the group is first written.
    if (!snapshot.hasItems() && snapshot.getDefaultValues() != nullptr)
        for (int32_t i = 0; i < snapshot.getDefaultCount(); ++i)
            commonValues.append(snapshot.getDefaultValues()[i]);
}

void CAudioParamUndoEntry::recordAfter(const CAudioParamStorage &snapshot, bool absent) {
    // The previous after-values' items are removed first, so repeated writes in one step do not
    // pile up items; the before-values' items stay.
    for (double v : afterValues) {
        int32_t key;
        if (CAudioParamData::keyFromValue(v, key))
            dataSet.removeItem(key);
    }
    afterCount = capture(snapshot, absent, afterValues);
}

namespace {

// Two items of a set, by content: both absent, or of one type with equal text or bytes.
bool sameItem(const CAudioParamData &set, double first, double second) {
    int32_t firstKey = 0;
    int32_t secondKey = 0;
    const bool hasFirst = CAudioParamData::keyFromValue(first, firstKey);
    const bool hasSecond = CAudioParamData::keyFromValue(second, secondKey);
    const CAudioParamDataItem *a = hasFirst ? set.findItem(firstKey) : nullptr;
    const CAudioParamDataItem *b = hasSecond ? set.findItem(secondKey) : nullptr;
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->sameContent(*b);
}

// Two values by what they are worth: steps that add up back to the start (a wheel turned there and back)
// leave rounding far below anything a value can show.
bool sameNumber(double first, double second) {
    // NaN never equals itself, so two NaNs are taken as the same value here and a NaN against a
    // number as different.
    if (std::isnan(first) || std::isnan(second))
        return std::isnan(first) && std::isnan(second);
    // The tolerance is absolute below magnitude 1 and relative above it: 0.1 + 0.2 against 0.3
    // differs by about 5.6e-17 and is equal, and 1000 against 1000.0000005 lies within 1e-6 and is
    // equal too.
    const double scale = std::fmax(1.0, std::fmax(std::fabs(first), std::fabs(second)));
    return std::fabs(first - second) <= 1e-9 * scale;
}

} // namespace

bool CAudioParamUndoEntry::isUnchanged() const {
    if (dataType != 0) {
        // Runs of different counts or lengths count as changed here, since an element missing from
        // one run has no item to compare against.
        if (beforeCount != afterCount || beforeValues.count() != afterValues.count())
            return false;
        for (int32_t i = 0; i < beforeValues.count(); ++i)
            if (!sameItem(dataSet, beforeValues[i], afterValues[i]))
                return false;
        return true;
    }
    // An element size of 0 is read as 1, which keeps the division and the index arithmetic below
    // defined.
    const int32_t size = elementSize > 0 ? elementSize : 1;
    const int32_t commonCount = commonValues.count() / size;
    // Component c of element e as a reader sees it: from the run, else the common element (the first common
    // one past the common values), else 0.
    const auto read = [&](const CArray<double, 16 * sizeof(double)> &values, int32_t count, int32_t e, int32_t c) {
        if (e < count && (e + 1) * size <= values.count())
            return values[e * size + c];
        if (commonCount > 0)
            return commonValues[(e < commonCount ? e : 0) * size + c];
        return 0.0;
    };
    // Past the shorter run its elements read as the common ones, as the parameter itself fills a gap: a run
    // that grew by common elements (a write of the second band while the group held the first) changed
    // nothing a reader sees.
    const int32_t count = beforeCount > afterCount ? beforeCount : afterCount;
    for (int32_t e = 0; e < count; ++e)
        for (int32_t c = 0; c < size; ++c)
            if (!sameNumber(read(beforeValues, beforeCount, e, c), read(afterValues, afterCount, e, c)))
                return false;
    return true;
}

CAudioParamUndoEntry *CAudioParamUndoEntry::clone() const {
    auto *copy = new CAudioParamUndoEntry();
    if (copy == nullptr)
        std::abort();
    copy->group = group;
    copy->elementSize = elementSize;
    copy->dataType = dataType;
    copy->isSingleGroup = isSingleGroup;
    copy->isSingleElement = isSingleElement;
    copy->definitionVersion = definitionVersion;
    copy->beforeCount = beforeCount;
    copy->afterCount = afterCount;
    copy->beforeValues = beforeValues;
    copy->afterValues = afterValues;
    copy->commonValues = commonValues;
    // assign copies the set with its keys, so the copied value runs still name the right items.
    copy->dataSet.assign(dataSet);
    return copy;
}

bool CAudioParamUndoEntry::isContinuedBy(const CAudioParamUndoEntry &later) const {
    // Before counts are not compared: a folded entry keeps its own before-values, so only the
    // after state has to line up.
    return group == later.group && afterCount == later.afterCount && elementSize == later.elementSize &&
           dataType == later.dataType && isSingleGroup == later.isSingleGroup &&
           isSingleElement == later.isSingleElement && definitionVersion == later.definitionVersion;
}

void CAudioParamUndoEntry::takeAfterFrom(const CAudioParamUndoEntry &later) {
    if (dataType != 0) {
        for (double v : afterValues) {
            int32_t key;
            if (CAudioParamData::keyFromValue(v, key))
                dataSet.removeItem(key);
        }
    }
    afterCount = later.afterCount;
    afterValues = later.afterValues;
    if (dataType == 0)
        return;
    // The copied run's keys name items in the later entry's set, so each is re-pointed at a copy
    // made in this set, and slots without a key get new items as in capture.
    for (double &v : afterValues) {
        int32_t key;
        v = CAudioParamData::keyFromValue(v, key) ? dataSet.copyItem(key, later.dataSet)
            : dataType == 2                       ? dataSet.addRaw()
                                                  : dataSet.addString(emptyString);
    }
}

} // namespace tarn
