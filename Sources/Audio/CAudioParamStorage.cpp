/*
 * Keeps a parameter's values as groups of elements, each element being elementSize doubles, along
 * with a default block and, when hasItems holds, an item set whose keys are the stored values.
 * applyChange is the way changes enter. A kAllGroups change redefines the shape, the default block
 * and group 0. Any other change must match the current shape and goes through writeGroup, which
 * pads gaps from the default block and imports items into m_items. save and load move the whole
 * snapshot as a versioned block. write and read move a single change as a message and renumber
 * item keys on both sides.
 */
#include "Audio/CAudioParamStorage.h"

#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamInfo.h"
#include "Core/CError.h"
#include "Core/CInputStream.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/COutputStream.h"
#include "Core/CString.h"
#include "Core/PoolAlloc.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioParamStorage";

// Values a storage-block or message reader takes into storage at a time, so that a count larger than the
// data fails at the end of the stream instead of allocating ahead of it.
constexpr int32_t kReadPiece = 4096;

// Reads count doubles (or u32 keys, as doubles) into values, growing it as the data arrives.
template <class Array>
CError *readValues(CInputStream &stream, Array &values, int64_t count, bool asKeys) {
    // On a read error the values read so far stay in the array. Callers either discard it or clear
    // it on the next call.
    values.clear();
    for (int64_t done = 0; done < count;) {
        // The piece is the smaller of what remains and kReadPiece. For example, a count of 10000
        // reads 4096, 4096, then 1808 values.
        auto piece = static_cast<int32_t>(count - done < kReadPiece ? count - done : kReadPiece);
        int32_t at = values.count();
        values.resize(at + piece);
        for (int32_t i = 0; i < piece; ++i) {
            if (asKeys) {
                uint32_t key;
                if (CError *error = stream.readUInt32(key))
                    return error;
                // The key's bits are taken as a signed 32-bit number, which matches the int32 keys
                // of the item sets and the casts that later turn these doubles back into keys.
                values[at + i] = static_cast<double>(static_cast<int32_t>(key));
            } else {
                if (CError *error = stream.readDouble(values[at + i]))
                    return error;
            }
        }
        done += piece;
    }
    return nullptr;
}

CError *countError(int line, int64_t count) {
    return addError(nullptr, kUnit, line, emptyString,
                    "@tarnstr_CAudioParamStorage_load_CountError Value count %1 out of range.",
                    CString::fromInt64(count));
}

} // namespace

// Releases every group array, the items and the default block.
CAudioParamStorage::~CAudioParamStorage() { clear(); }

// n counts doubles, not elements; callers pass elements times elementSize. The array only ever
// grows, and allocation failure aborts.
void CAudioParamStorage::growGroup(Group &group, int32_t n) {
    if (n <= group.capacity)
        return;
    auto *values = static_cast<double *>(poolRealloc(group.values, static_cast<uint64_t>(n) * sizeof(double)));
    if (values == nullptr)
        std::abort();
    group.values = values;
    group.capacity = n;
}

// Leaves the group empty with no array, as a freshly added group is.
void CAudioParamStorage::freeGroup(Group &group) {
    poolFree(group.values);
    group.values = nullptr;
    group.count = 0;
    group.capacity = 0;
}

// Items hold one key per element, so e indexes values directly. Values that do not decode to a key
// are skipped.
void CAudioParamStorage::removeKeys(const Group &group, int32_t from, int32_t to) {
    for (int32_t e = from; e < to; ++e) {
        int32_t key;
        if (CAudioParamData::keyFromValue(group.values[e], key))
            m_items.removeItem(key);
    }
}

// Returns a key in m_items. It is a copy of the source's item when the value names one there,
// otherwise a fresh empty item of the storage's type.
int32_t CAudioParamStorage::importItem(double value, const CAudioParamData *source) {
    int32_t key;
    if (source != nullptr && CAudioParamData::keyFromValue(value, key) && source->findItem(key) != nullptr)
        return m_items.copyItem(key, *source);
    return m_dataType == CAudioParamInfo::kRaw ? m_items.addRaw() : m_items.addString(emptyString);
}

// The mirror of importItem: it copies from m_items into fresh and falls back to an empty item when
// the key is unknown.
int32_t CAudioParamStorage::exportItem(double value, CAudioParamData &fresh) const {
    int32_t key;
    if (CAudioParamData::keyFromValue(value, key) && m_items.findItem(key) != nullptr)
        return fresh.copyItem(key, m_items);
    return m_dataType == CAudioParamInfo::kRaw ? fresh.addRaw() : fresh.addString(emptyString);
}

void CAudioParamStorage::setShape(const CAudioParamInfo &description) {
    reset(description.elementSize, description.dataType, description.isSingleGroup, description.isSingleElement,
          description.definitionVersion);
}

// clear drops the groups, items and default block. The shape fields are then set and the storage
// counts as initialised.
void CAudioParamStorage::reset(int32_t elementSize, uint32_t dataType, uint8_t isSingleGroup, uint8_t isSingleElement,
                               uint32_t definitionVersion) {
    clear();
    m_elementSize = elementSize;
    m_dataType = dataType;
    m_isSingleGroup = isSingleGroup != 0;
    m_isSingleElement = isSingleElement != 0;
    m_definitionVersion = definitionVersion;
    m_initialised = 1;
}

// Shape fields and m_initialised are left as they are, so only reset or a kAllGroups change
// establishes a new shape.
void CAudioParamStorage::clear() {
    for (Group &group : m_groups)
        freeGroup(group);
    m_groups.clear();
    m_items.clear();
    m_defaults.clear();
}

// Negative counts become zero. Dropped groups release their item keys first, so no item outlives
// the values that name it.
void CAudioParamStorage::setGroupCount(int32_t count) {
    if (count < 0)
        count = 0;
    while (m_groups.count() > count) {
        Group &group = m_groups.last();
        if (hasItems())
            removeKeys(group, 0, group.count);
        freeGroup(group);
        m_groups.resize(m_groups.count() - 1);
    }
    if (m_groups.count() < count)
        m_groups.resize(count); // new groups: no array, no elements
}

void CAudioParamStorage::copyShapeTo(CAudioParamChange &change) const {
    change.elementSize = m_elementSize;
    change.dataType = m_dataType;
    change.isSingleGroup = m_isSingleGroup;
    change.isSingleElement = m_isSingleElement;
    change.definitionVersion = m_definitionVersion;
}

// All five shape fields must agree. Non-kAllGroups changes that differ in any of them are ignored
// by applyChange and refused by holdsChange.
bool CAudioParamStorage::hasShapeOf(const CAudioParamChange &change) const {
    return m_elementSize == change.elementSize && m_dataType == change.dataType &&
           m_isSingleGroup == (change.isSingleGroup != 0) && m_isSingleElement == (change.isSingleElement != 0) &&
           m_definitionVersion == change.definitionVersion;
}

int32_t CAudioParamStorage::getElementCount(int32_t g) const {
    return g >= 0 && g < m_groups.count() ? m_groups[g].count : 0;
}

// Returns null for a missing or empty group, so callers must read the count before the pointer.
const double *CAudioParamStorage::getValues(int32_t g) const {
    return g >= 0 && g < m_groups.count() && m_groups[g].count > 0 ? m_groups[g].values : nullptr;
}

// For example, a default block of 6 doubles with elementSize 2 holds 3 elements.
int32_t CAudioParamStorage::getDefaultElementCount() const {
    return m_elementSize > 0 ? m_defaults.count() / m_elementSize : 0;
}

void CAudioParamStorage::applyChange(const CAudioParamChange &change) {
    const int32_t size = change.elementSize;
    // Invalid changes are dropped silently; applyChange reports nothing.
    if (change.firstElement < 0 || change.elementCount < 0 || size < 1)
        return;
    // Items are one key per element.
    if (change.dataType > CAudioParamInfo::kRaw || (change.dataType != CAudioParamInfo::kNumeric && size != 1))
        return;
    // This bounds the end of the written run so that end times elementSize cannot exceed
    // kMaxValues and the int32 size arithmetic in writeGroup stays in range.
    if (static_cast<int64_t>(change.firstElement) + change.elementCount > kMaxValues / size)
        return;
    if (change.elementCount > 0 && change.values == nullptr)
        return;

    // A kAllGroups change does not need the current shape or an initialised storage; it replaces
    // both.
    if (change.group == CAudioParamChange::kAllGroups) {
        // The new default block and its items are made before anything is dropped: the change's values and
        // data set may be this snapshot's own.
        const int32_t n = change.elementCount * size;
        CArray<double, 16 * sizeof(double)> defaults;
        defaults.resize(n);
        CAudioParamData items;
        if (change.dataType != CAudioParamInfo::kNumeric) {
            for (int32_t i = 0; i < n; ++i) {
                int32_t key;
                const CAudioParamData *source = change.dataSet;
                if (source != nullptr && CAudioParamData::keyFromValue(change.values[i], key) &&
                    source->findItem(key) != nullptr)
                    defaults[i] = items.copyItem(key, *source);
                else
                    defaults[i] =
                        change.dataType == CAudioParamInfo::kRaw ? items.addRaw() : items.addString(emptyString);
            }
        } else if (n > 0) {
            std::memcpy(defaults.data(), change.values, sizeof(double) * static_cast<size_t>(n));
        }
        // Only after the copies exist is the old snapshot dropped, including the items that
        // change.values may have pointed into.
        clear();
        m_elementSize = size;
        m_dataType = change.dataType;
        m_isSingleGroup = change.isSingleGroup != 0;
        m_isSingleElement = change.isSingleElement != 0;
        m_definitionVersion = change.definitionVersion;
        m_initialised = 1;
        m_items.takeFrom(items);
        m_defaults = defaults;

        // Group 0 receives the same values, read back from the default block.
        CAudioParamChange first = change;
        first.group = 0;
        first.values = m_defaults.data();
        first.dataSet = &m_items;
        writeGroup(0, first);
        return;
    }

    // Ordinary group changes are ignored until a shape exists and while the change's shape differs
    // from it.
    if (!m_initialised || !hasShapeOf(change))
        return;
    // The group index is bounded by kMaxGroups; writeGroup then adds groups up to it.
    if (change.group < 0 || change.group >= kMaxGroups)
        return;
    writeGroup(change.group, change);
}

// Answers whether applying the change would leave the snapshot exactly as it is. Storages with
// items always answer false, because writing would import new keys even for equal items.
bool CAudioParamStorage::holdsChange(const CAudioParamChange &change) const {
    const int32_t size = m_elementSize;
    if (!m_initialised || !hasShapeOf(change) || hasItems() || size < 1)
        return false;
    if (change.firstElement < 0 || change.elementCount < 0 || (change.elementCount > 0 && change.values == nullptr))
        return false;
    const int64_t end = static_cast<int64_t>(change.firstElement) + change.elementCount;
    if (end > kMaxValues / size)
        return false;
    const size_t bytes = sizeof(double) * static_cast<size_t>(change.elementCount) * static_cast<size_t>(size);
    // An empty run counts as equal, which also keeps memcmp away from a null values pointer.
    auto same = [bytes](const double *a, const double *b) { return bytes == 0 || std::memcmp(a, b, bytes) == 0; };

    if (change.group == CAudioParamChange::kAllGroups) {
        // It leaves group 0 alone, holding the change's values, which also become the default block.
        const int64_t n = static_cast<int64_t>(change.elementCount) * size;
        return change.firstElement == 0 && m_groups.count() == 1 && m_groups[0].count == change.elementCount &&
               m_defaults.count() == n && same(m_groups[0].values, change.values) &&
               same(m_defaults.data(), change.values);
    }
    // A group that does not exist yet is not held, even though applying the change would create
    // it.
    if (change.group < 0 || change.group >= m_groups.count())
        return false;
    const Group &group = m_groups[change.group];
    // No padding, no growth, no cut: only the written run can differ.
    if (group.count < end || (change.isReplacing && group.count != end))
        return false;
    return same(group.values + static_cast<ptrdiff_t>(change.firstElement) * size, change.values);
}

// Expects a change that applyChange has validated: first and count are non-negative, the end is
// bounded, and values exist when count is positive.
void CAudioParamStorage::writeGroup(int32_t g, const CAudioParamChange &change) {
    const int32_t size = m_elementSize;
    const int32_t first = change.firstElement;
    const int32_t count = change.elementCount;
    const int32_t end = first + count;

    // The new values are taken (and their items copied in) before the group changes, so a change may carry
    // values and items of this very snapshot.
    CArray<double, 16 * sizeof(double)> incoming;
    // With items, elementSize is 1, so count doubles are count keys.
    incoming.resize(count * size);
    if (hasItems()) {
        for (int32_t j = 0; j < count; ++j)
            incoming[j] = importItem(change.values[j], change.dataSet);
    } else if (count > 0) {
        std::memcpy(incoming.data(), change.values, sizeof(double) * static_cast<size_t>(count * size));
    }

    // Writing to group g creates every missing group up to it, each empty.
    if (g >= m_groups.count())
        setGroupCount(g + 1);
    Group &group = m_groups[g];

    // Pad a gap before the first written element from the default block.
    if (group.count < first) {
        growGroup(group, first * size);
        const int32_t defaultElements = getDefaultElementCount();
        for (int32_t i = group.count; i < first; ++i) {
            int32_t source = i < defaultElements ? i : 0;
            double *target = group.values + static_cast<ptrdiff_t>(i) * size;
            if (defaultElements == 0) {
                // No default block to pad from: zeros, or fresh empty items.
                for (int32_t c = 0; c < size; ++c)
                    target[c] = hasItems() ? importItem(0.0, nullptr) : 0.0;
            } else if (hasItems()) {
                // Each padded element gets its own copy of the default item, so removing it later
                // leaves the default block's item intact.
                target[0] = importItem(m_defaults[source], &m_items);
            } else {
                std::memcpy(target, m_defaults.data() + static_cast<ptrdiff_t>(source) * size,
                            sizeof(double) * static_cast<size_t>(size));
            }
        }
        group.count = first;
    }

    const int32_t n = group.count;
    if (hasItems())
        removeKeys(group, first, change.isReplacing ? n : (n < end ? n : end));
    // A longer run extends the group. A replacing change also cuts it to end, while any other
    // change keeps the elements after the run.
    if (n < end) {
        growGroup(group, end * size);
        group.count = end;
    } else if (change.isReplacing) {
        group.count = end;
    }
    if (count > 0)
        std::memcpy(group.values + static_cast<ptrdiff_t>(first) * size, incoming.data(),
                    sizeof(double) * static_cast<size_t>(count * size));
}

// Takes the shape from the description and makes default group 0 the default block. It then writes
// each default group, or only the one asked for, as a replacing change from element 0.
void CAudioParamStorage::initDefaults(const CAudioParamInfo &description, int32_t group, int32_t lastElement) {
    setShape(description);
    const int32_t size = m_elementSize;
    if (size < 1 || description.defaultGroups.isEmpty())
        return;
    const CAudioParamValueArray &row0 = *description.defaultGroups[0];
    setDefaults(row0.count(), row0.data(), &description.items);

    CAudioParamChange change;
    change.firstElement = 0;
    change.isReplacing = 1;
    change.originator = this;
    copyShapeTo(change);
    // Item values in the rows are keys into the description's items, which are copied into m_items
    // as each group is written.
    change.dataSet = &description.items;
    for (int32_t i = 0; i < description.defaultGroups.count(); ++i) {
        if (group != -1 && i != group)
            continue;
        const CAudioParamValueArray &row = *description.defaultGroups[i];
        // For example, a row of 8 values with elementSize 2 gives 4 elements, and lastElement 1
        // limits this to 2. An out-of-range lastElement leaves the full count.
        int32_t count = row.count() / size;
        if (lastElement != -1 && lastElement >= 0 && lastElement < count)
            count = lastElement + 1;
        change.group = i;
        change.elementCount = count;
        change.values = row.data();
        applyChange(change);
    }
}

void CAudioParamStorage::setDefaults(int32_t count, const double *values, const CAudioParamData *items) {
    // Invalid input changes nothing, silently.
    if (count < 0 || count > kMaxValues || (count > 0 && values == nullptr))
        return;
    CArray<double, 16 * sizeof(double)> defaults;
    defaults.resize(count);
    if (hasItems()) {
        // New items are imported before the old default keys are released, so the values may name
        // items of m_items itself.
        for (int32_t i = 0; i < count; ++i)
            defaults[i] = importItem(values[i], items);
        for (double old : m_defaults) {
            int32_t key;
            if (CAudioParamData::keyFromValue(old, key))
                m_items.removeItem(key);
        }
    } else if (count > 0) {
        std::memcpy(defaults.data(), values, sizeof(double) * static_cast<size_t>(count));
    }
    m_defaults = defaults;
}

void CAudioParamStorage::copyGroupsFrom(const CAudioParamStorage &source) {
    // Only element size and data type are compared. The default block and the remaining shape
    // fields stay this storage's own.
    if (&source == this || source.m_elementSize != m_elementSize || source.m_dataType != m_dataType)
        return;
    if (hasItems())
        for (const Group &group : m_groups)
            removeKeys(group, 0, group.count);
    for (Group &group : m_groups)
        group.count = 0;
    setGroupCount(source.m_groups.count());
    const int32_t size = m_elementSize;
    for (int32_t g = 0; g < source.m_groups.count(); ++g) {
        const Group &from = source.m_groups[g];
        Group &group = m_groups[g];
        growGroup(group, from.count * size);
        for (int32_t i = 0; i < from.count * size; ++i)
            group.values[i] = hasItems() ? importItem(from.values[i], &source.m_items) : from.values[i];
        group.count = from.count;
    }
}

void CAudioParamStorage::clampToRange(const CAudioParamInfo &description) {
    // Keys are handed out without bound, so a range would only damage them.
    if (hasItems())
        return;
    const int32_t size = m_elementSize;
    if (size < 1 || description.minValues.count() < size || description.maxValues.count() < size)
        return;
    for (Group &group : m_groups) {
        for (int32_t e = 0; e < group.count; ++e) {
            double *element = group.values + static_cast<ptrdiff_t>(e) * size;
            for (int32_t c = 0; c < size; ++c) {
                double low = description.minValues[c];
                double high = description.maxValues[c];
                // Reversed bounds are swapped, so low 1 and high 0 clamp to 0..1. A value of 1.5
                // then becomes 1, and NaN becomes the lower bound.
                if (low > high) {
                    double swap = low;
                    low = high;
                    high = swap;
                }
                double v = element[c];
                if (std::isnan(v) || v < low)
                    element[c] = low;
                else if (v > high)
                    element[c] = high;
            }
        }
    }
}

CError *CAudioParamStorage::save(COutputStream &stream, int32_t group) const {
    const int32_t size = m_elementSize;
    // A negative group saves every group. Any other group saves just that one, written as 0
    // elements when it does not exist.
    const int32_t firstGroup = group < 0 ? 0 : group;
    const int32_t groupCount = group < 0 ? m_groups.count() : 1;
    // The block starts with format version 1, the element size, the data type and the group count,
    // as load expects.
    if (CError *error = stream.writeUInt32(1))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(size)))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(m_dataType))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(groupCount)))
        return withLocation(error, kUnit, __LINE__);

    if (!hasItems()) {
        for (int32_t g = firstGroup; g < firstGroup + groupCount; ++g) {
            const int32_t n = getElementCount(g);
            if (CError *error = stream.writeUInt32(static_cast<uint32_t>(n)))
                return withLocation(error, kUnit, __LINE__);
            const double *values = getValues(g);
            // When n is 0 the loop does not run, so the null pointer from getValues is never read.
            for (int32_t i = 0; i < n * size; ++i)
                if (CError *error = stream.writeDouble(values[i]))
                    return withLocation(error, kUnit, __LINE__);
        }
        return nullptr;
    }

    // Items renumbered in writing order: one fresh item per element, even for equal texts. The keys are
    // collected first because the item block precedes them.
    CAudioParamData fresh;
    CMemoryWriteBuffer sections;
    for (int32_t g = firstGroup; g < firstGroup + groupCount; ++g) {
        const int32_t n = getElementCount(g);
        if (CError *error = sections.writeUInt32(static_cast<uint32_t>(n)))
            return withLocation(error, kUnit, __LINE__);
        const double *values = getValues(g);
        for (int32_t e = 0; e < n; ++e)
            if (CError *error = sections.writeUInt32(static_cast<uint32_t>(exportItem(values[e], fresh))))
                return withLocation(error, kUnit, __LINE__);
    }
    if (CError *error = fresh.save(stream))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = sections.writeToStream(stream))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CAudioParamStorage::load(CInputStream &stream) {
    uint32_t version;
    uint32_t elementSize;
    uint32_t dataType;
    uint32_t groupCount;
    if (CError *error = stream.readUInt32(version))
        return withLocation(error, kUnit, __LINE__);
    if (version != 1)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioParamStorage_load_VersionError Unsupported data set version %1.",
                        CString::fromInt64(version));
    if (CError *error = stream.readUInt32(elementSize))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.readUInt32(dataType))
        return withLocation(error, kUnit, __LINE__);
    // A block only loads into a storage of the same element size and data type; load never changes
    // the shape.
    if (elementSize != static_cast<uint32_t>(m_elementSize) || dataType != m_dataType)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioParamStorage_load_FormatError Unsupported storage format (esize=%1, "
                        "dtype=%2; should be: esize=%3, dtype=%4).",
                        CString::fromInt64(elementSize), CString::fromInt64(dataType),
                        CString::fromInt64(m_elementSize), CString::fromInt64(m_dataType));
    // A storage without a valid element size refuses every block, even one whose header matches
    // its zero size.
    if (m_elementSize < 1)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioParamStorage_load_FormatError Unsupported storage format (esize=%1, "
                        "dtype=%2; should be: esize=%3, dtype=%4).",
                        CString::fromInt64(elementSize), CString::fromInt64(dataType),
                        CString::fromInt64(m_elementSize), CString::fromInt64(m_dataType));
    if (CError *error = stream.readUInt32(groupCount))
        return withLocation(error, kUnit, __LINE__);
    // kMaxGroups bounds how many groups a block can create.
    if (groupCount > static_cast<uint32_t>(kMaxGroups))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioParamStorage_load_GroupCountError Group count %1 out of range.",
                        CString::fromInt64(groupCount));

    // Everything is read into local storage first; the snapshot changes only once the block proved whole.
    const int32_t size = m_elementSize;
    CAudioParamData loadedItems;
    if (hasItems())
        if (CError *error = loadedItems.load(stream))
            return withLocation(error, kUnit, __LINE__);
    COwningArray<CArray<double, 16 * sizeof(double)>> loaded;
    for (uint32_t g = 0; g < groupCount; ++g) {
        uint32_t n;
        if (CError *error = stream.readUInt32(n))
            return withLocation(error, kUnit, __LINE__);
        // With items a group is n keys, otherwise n elements of elementSize doubles; for example,
        // 3 elements of size 2 are 6 doubles.
        int64_t values = hasItems() ? static_cast<int64_t>(n) : static_cast<int64_t>(n) * size;
        // The error quotes the element count read, not the number of values.
        if (values > kMaxValues)
            return countError(__LINE__, n);
        auto *array = new CArray<double, 16 * sizeof(double)>();
        loaded.append(array);
        if (CError *error = readValues(stream, *array, values, hasItems()))
            return withLocation(error, kUnit, __LINE__);
        if (hasItems()) {
            for (double v : *array) {
                // The value holds the key's bits as read by readValues, so the cast restores the
                // stream's key.
                int32_t key = static_cast<int32_t>(v);
                if (loadedItems.findItem(key) == nullptr)
                    return addError(nullptr, kUnit, __LINE__, emptyString,
                                    "@tarnstr_CAudioParamStorage_load_KeyError Item key %1 not found.",
                                    CString::fromInt64(key));
            }
        }
    }

    // As in copyGroupsFrom, keys are released and counts zeroed before resizing. The default block
    // and its items are not touched.
    if (hasItems())
        for (const Group &group : m_groups)
            removeKeys(group, 0, group.count);
    for (Group &group : m_groups)
        group.count = 0;
    setGroupCount(static_cast<int32_t>(groupCount));
    for (int32_t g = 0; g < static_cast<int32_t>(groupCount); ++g) {
        const CArray<double, 16 * sizeof(double)> &array = *loaded[g];
        Group &group = m_groups[g];
        growGroup(group, array.count());
        group.count = array.count() / (hasItems() ? 1 : size);
        for (int32_t i = 0; i < array.count(); ++i)
            group.values[i] = hasItems() ? m_items.copyItem(static_cast<int32_t>(array[i]), loadedItems) : array[i];
    }
    return nullptr;
}

// A change message is nine u32 fields followed by either elementCount times elementSize doubles,
// or one key per element followed by the item block. This order is the reverse of save's, and read
// follows it.
CError *CAudioParamStorage::write(const CAudioParamChange &change, COutputStream &stream) {
    // Signed fields are written as their u32 bits, so negative values such as a group of
    // kAllGroups come back unchanged through read's casts.
    const uint32_t fields[9] = {static_cast<uint32_t>(change.group),
                                static_cast<uint32_t>(change.firstElement),
                                static_cast<uint32_t>(change.elementCount),
                                change.isReplacing != 0 ? 1u : 0u,
                                static_cast<uint32_t>(change.elementSize),
                                change.dataType,
                                change.isSingleGroup != 0 ? 1u : 0u,
                                change.isSingleElement != 0 ? 1u : 0u,
                                change.definitionVersion};
    for (uint32_t field : fields)
        if (CError *error = stream.writeUInt32(field))
            return withLocation(error, kUnit, __LINE__);
    // A negative count writes no values, although the header still carries it.
    const int32_t count = change.elementCount > 0 ? change.elementCount : 0;
    if (change.dataType == CAudioParamInfo::kNumeric) {
        const int64_t n = static_cast<int64_t>(count) * (change.elementSize > 0 ? change.elementSize : 0);
        for (int64_t i = 0; i < n; ++i)
            if (CError *error = stream.writeDouble(change.values[i]))
                return withLocation(error, kUnit, __LINE__);
        return nullptr;
    }
    CAudioParamData fresh;
    for (int32_t j = 0; j < count; ++j) {
        int32_t key;
        int32_t newKey;
        if (change.dataSet != nullptr && CAudioParamData::keyFromValue(change.values[j], key) &&
            change.dataSet->findItem(key) != nullptr)
            newKey = fresh.copyItem(key, *change.dataSet);
        else
            newKey = change.dataType == CAudioParamInfo::kRaw ? fresh.addRaw() : fresh.addString(emptyString);
        if (CError *error = stream.writeUInt32(static_cast<uint32_t>(newKey)))
            return withLocation(error, kUnit, __LINE__);
    }
    if (CError *error = fresh.save(stream))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

// Reads one message written by write into holder, which owns the values and items the resulting
// change points to. The caller's change is only replaced at the end, so it stays as it was on
// failure.
CError *CAudioParamStorage::read(CChangeHolder &holder, CInputStream &stream, CAudioParamChange &change) {
    uint32_t fields[9];
    for (uint32_t &field : fields)
        if (CError *error = stream.readUInt32(field))
            return withLocation(error, kUnit, __LINE__);
    CAudioParamChange read;
    read.group = static_cast<int32_t>(fields[0]);
    read.firstElement = static_cast<int32_t>(fields[1]);
    read.elementCount = static_cast<int32_t>(fields[2]);
    read.isReplacing = fields[3] != 0;
    read.elementSize = static_cast<int32_t>(fields[4]);
    read.dataType = fields[5];
    read.isSingleGroup = fields[6] != 0;
    read.isSingleElement = fields[7] != 0;
    read.definitionVersion = fields[8];
    // The originator is not part of the message; it is kept from the change the caller passed in.
    read.originator = change.originator;

    const bool items = read.dataType != CAudioParamInfo::kNumeric;
    const int64_t n =
        items ? static_cast<int64_t>(read.elementCount) : static_cast<int64_t>(read.elementCount) * read.elementSize;
    // Negative counts, sizes and positions are refused before anything is read into the holder.
    if (read.elementCount < 0 || read.elementSize < 0 || read.firstElement < 0 || n > kMaxValues)
        return countError(__LINE__, n);

    holder.items.clear();
    if (CError *error = readValues(stream, holder.values, n, items))
        return withLocation(error, kUnit, __LINE__);
    if (items) {
        CAudioParamData received;
        if (CError *error = received.load(stream))
            return withLocation(error, kUnit, __LINE__);
        for (double &v : holder.values) {
            int32_t key = static_cast<int32_t>(v);
            if (received.findItem(key) == nullptr)
                return addError(nullptr, kUnit, __LINE__, emptyString,
                                "@tarnstr_CAudioParamStorage_load_KeyError Item key %1 not found.",
                                CString::fromInt64(key));
            // Keys are renumbered into holder.items, so the change stays valid after the received
            // item set is gone.
            v = holder.items.copyItem(key, received);
        }
    }
    // An empty change carries a null values pointer, matching applyChange's check that only
    // non-empty changes need values.
    read.values = holder.values.count() > 0 ? holder.values.data() : nullptr;
    read.dataSet = &holder.items;
    change = read;
    return nullptr;
}

} // namespace tarn
