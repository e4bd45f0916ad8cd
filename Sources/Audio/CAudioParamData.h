#pragma once

#include "Audio/CAudioParamDataItem.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CAudioParamDataItem;
class CError;
class CInputStream;
class COutputStream;
class CString;

// The keyed texts and byte blocks of a string or raw parameter. A value of such a parameter is a double that
// stands for a key of a set; keys mean something only together with their set, and a receiver copies the
// items it keeps into its own set under new keys (copyItem).
//
// Keys handed out are lastKey + 1, so they start at 1 and only grow; a key is never handed out twice. Keys
// read by load or copied by assign keep their values, 0 and negative ones included. No lock: the owner
// serialises access.
class CAudioParamData {
public:
    using ItemMap = COwningTreeMap<int32_t, CAudioParamDataItem>;

    CAudioParamData() = default;
    CAudioParamData(const CAudioParamData &) = delete;
    CAudioParamData &operator=(const CAudioParamData &) = delete;
    ~CAudioParamData() = default;

    // The key that a stored double stands for: the nearest integer, halves away from zero (2.5 gives 3,
    // -2.5 gives -3). A value that is not finite or lies outside the signed 32-bit range stands for no key:
    // false, and key is left alone.
    static bool keyFromValue(double value, int32_t &key);

    // A new string item holding a copy of the text (same width); returns its key.
    int32_t addString(const CString &text);
    // A new empty raw item; returns its key.
    int32_t addRaw();
    // Copies the source's item under key (the source may be this set) into this set under a new key and
    // returns that key. When the source holds no such key, the new key is handed out with no item under it.
    int32_t copyItem(int32_t key, const CAudioParamData &source);
    // Deletes the item under key; an absent key is ignored. lastKey is unchanged.
    void removeItem(int32_t key);
    // The item under key, or null.
    const CAudioParamDataItem *findItem(int32_t key) const;
    // The text of the string item under key; the shared empty string for an absent key or a raw item.
    const CString &getString(int32_t key) const;
    // Makes this set a deep copy of the source: same keys, same lastKey, items of its own.
    void assign(const CAudioParamData &source);
    // Deletes every item; lastKey goes back to 0.
    void clear();
    // Replaces this set's content by the other's items and lastKey without copying them; the other is left
    // empty.
    void takeFrom(CAudioParamData &other);

    int32_t getLastKey() const { return m_lastKey; }
    int32_t count() const { return m_items.count(); }
    const ItemMap &items() const { return m_items; }

    // Writes the item block: u32 count, then per item in ascending signed key order u32 key, u32 type and the
    // payload.
    CError *save(COutputStream &stream) const;
    // Replaces the whole content by an item block read from the stream. A count of 0, or one with the top bit
    // set, reads as an empty block. A failed load (damaged or cut-short block, unknown type) leaves the set as
    // it was.
    CError *load(CInputStream &stream);

private:
    // The next free key: lastKey + 1, or, once lastKey has reached the top of the range, the smallest
    // positive key not in use.
    int32_t nextKey();

    int32_t m_lastKey = 0;
    ItemMap m_items;
};

} // namespace tarn
