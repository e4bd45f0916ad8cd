/*
 * Implements the keyed item set of string and raw parameters. Items live in a tree map that the
 * set owns, and fresh keys come from nextKey. copyItem, assign, takeFrom and load all rebuild that
 * map. save and load share one record layout. load stages every record in a temporary set and
 * moves it in with takeFrom only after the whole block has been read. Every allocation goes
 * through checked, so a null item aborts the process instead of entering the map.
 */
#include "Audio/CAudioParamData.h"

#include "Audio/CAudioParamDataItemRaw.h"
#include "Audio/CAudioParamDataItemString.h"
#include "Core/CError.h"
#include "Core/CInputStream.h"
#include "Core/COutputStream.h"
#include "Core/CString.h"

#include <cmath>
#include <cstdlib>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioParamData";

template <class T>
T *checked(T *item) {
    if (item == nullptr)
        std::abort();
    return item;
}

} // namespace

bool CAudioParamData::keyFromValue(double value, int32_t &key) {
    if (!std::isfinite(value))
        return false;
    double rounded = roundHalfAway(value);
    // The range check comes after rounding. For example, 2147483647.4 rounds to INT32_MAX and is
    // accepted, while 2147483647.5 rounds to 2147483648 and is refused.
    if (rounded < static_cast<double>(INT32_MIN) || rounded > static_cast<double>(INT32_MAX))
        return false;
    key = static_cast<int32_t>(rounded);
    return true;
}

int32_t CAudioParamData::nextKey() {
    if (m_lastKey < INT32_MAX)
        return ++m_lastKey;
    // Keys are never reused below lastKey in ordinary use; only a set loaded with the largest key gets here.
    int32_t candidate = 1;
    // The map is walked in ascending key order. Keys below 1 are skipped, each key equal to the
    // candidate pushes it up by one, and the first larger key marks a gap. Example: keys -3, 1, 2
    // and 5 give 3.
    for (const auto &node : m_items) {
        if (node.key < candidate)
            continue;
        if (node.key > candidate)
            break;
        if (candidate == INT32_MAX)
            std::abort();
        ++candidate;
    }
    return candidate;
}

int32_t CAudioParamData::addString(const CString &text) {
    int32_t key = nextKey();
    m_items.findOrInsert(key)->value = checked(new CAudioParamDataItemString(text));
    return key;
}

int32_t CAudioParamData::addRaw() {
    int32_t key = nextKey();
    m_items.findOrInsert(key)->value = checked(new CAudioParamDataItemRaw());
    return key;
}

int32_t CAudioParamData::copyItem(int32_t key, const CAudioParamData &source) {
    // The clone is made before this set changes, so the source may be this set.
    const CAudioParamDataItem *item = source.findItem(key);
    // The key is drawn even when the source holds no item, so the returned key is always fresh.
    CAudioParamDataItem *copy = item != nullptr ? checked(item->clone()) : nullptr;
    int32_t newKey = nextKey();
    if (copy != nullptr)
        m_items.findOrInsert(newKey)->value = copy;
    return newKey;
}

void CAudioParamData::removeItem(int32_t key) { m_items.remove(key); }

const CAudioParamDataItem *CAudioParamData::findItem(int32_t key) const {
    ItemMap::Node *node = m_items.find(key);
    return node != nullptr ? node->value : nullptr;
}

const CString &CAudioParamData::getString(int32_t key) const {
    const CAudioParamDataItem *item = findItem(key);
    if (item == nullptr || item->getType() != CAudioParamDataItem::kTypeString)
        return emptyString;
    return static_cast<const CAudioParamDataItemString *>(item)->text;
}

void CAudioParamData::assign(const CAudioParamData &source) {
    if (&source == this)
        return;
    // The self check above matters because clearing this map first would delete the very items
    // about to be cloned.
    m_lastKey = source.m_lastKey;
    m_items.clear();
    for (const auto &node : source.m_items)
        m_items.findOrInsert(node.key)->value = checked(node.value->clone());
}

void CAudioParamData::clear() {
    m_items.clear();
    m_lastKey = 0;
}

void CAudioParamData::takeFrom(CAudioParamData &other) {
    if (&other == this)
        return;
    m_items.clear();
    m_lastKey = other.m_lastKey;
    for (auto &node : other.m_items) {
        m_items.findOrInsert(node.key)->value = node.value;
        // Nulling the moved pointer keeps other.clear() from deleting items that this set now
        // owns.
        node.value = nullptr;
    }
    other.clear();
}

CError *CAudioParamData::save(COutputStream &stream) const {
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(m_items.count())))
        return withLocation(error, kUnit, __LINE__);
    for (const auto &node : m_items) {
        // Signed keys are written as their unsigned bit pattern. load casts them back, so negative
        // keys round-trip unchanged.
        if (CError *error = stream.writeUInt32(static_cast<uint32_t>(node.key)))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeUInt32(static_cast<uint32_t>(node.value->getType())))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = node.value->save(stream))
            return withLocation(error, kUnit, __LINE__);
    }
    return nullptr;
}

CError *CAudioParamData::load(CInputStream &stream) {
    // The block is read into a set of its own and taken over only when it is whole, so that damaged data
    // never leaves a half-replaced set behind.
    CAudioParamData loaded;
    uint32_t count;
    if (CError *error = stream.readUInt32(count))
        return withLocation(error, kUnit, __LINE__);
    if (static_cast<int32_t>(count) > 0) {
        // Every record takes at least 12 bytes, so a count larger than the data ends at the stream's end
        // instead of allocating ahead of it.
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t rawKey;
            uint32_t type;
            if (CError *error = stream.readUInt32(rawKey))
                return withLocation(error, kUnit, __LINE__);
            auto key = static_cast<int32_t>(rawKey);
            // lastKey becomes the largest key read. When only negative keys are read, it stays 0,
            // and nextKey still starts at 1.
            if (key > loaded.m_lastKey)
                loaded.m_lastKey = key;
            if (CError *error = stream.readUInt32(type))
                return withLocation(error, kUnit, __LINE__);
            CAudioParamDataItem *item;
            if (type == CAudioParamDataItem::kTypeString)
                item = checked(new CAudioParamDataItemString());
            else if (type == CAudioParamDataItem::kTypeRaw)
                item = checked(new CAudioParamDataItemRaw());
            else
                return addError(nullptr, kUnit, __LINE__, emptyString,
                                "@tarnstr_CAudioParamData_load_TypeError Unknown data type %1 encountered",
                                CString::fromInt(static_cast<int32_t>(type), 0, 10));
            CError *error = item->load(stream);
            if (error != nullptr) {
                delete item;
                return withLocation(error, kUnit, __LINE__);
            }
            // When a key repeats in the block, the later record replaces and deletes the earlier
            // item.
            ItemMap::Node *node = loaded.m_items.findOrInsert(key);
            delete node->value;
            node->value = item;
        }
    }
    takeFrom(loaded);
    return nullptr;
}

} // namespace tarn
