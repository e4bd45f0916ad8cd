#pragma once
// A list whose texts are produced on demand: one object serves several lists, each named by a 32-bit list id
// (0 = the top-level list; -1 as a parent id = no parent), and an item of one list may open another. Beside
// the texts every list keeps marks per item (unavailable, integer value) in a two-level cache, set while a
// list is produced and read back by index or by value. Producing a list is the class's job (fillList); the
// cache is this base's.
#include "Core/CCheckedObject.h"
#include "Core/CError.h"
#include "Core/CString.h"
#include "Core/CStringList.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

struct CDynListItem {
    // Shown but not choosable.
    bool isUnavailable = false;
    // The number the item stands for; -1 = none.
    int32_t value = -1;
};

class CDynList : public CCheckedObject {
public:
    using ItemMap = CTreeMap<int32_t, CDynListItem>;
    using ListMap = CTreeMap<int32_t, ItemMap>;
    using ItemParams = CTreeMap<CString, CString>;

    CDynList() = default;
    ~CDynList() override;

    CDynList(const CDynList &) = delete;
    CDynList &operator=(const CDynList &) = delete;

    // The item to show as the current one of a list; -1 = none.
    virtual int32_t getActiveItem(int32_t listId);
    // Extra key/value pairs the choice of an item carries; none by default.
    virtual CError *getItemParams(int32_t listId, int32_t index, ItemParams &params);
    // The list that item index of listId opens, -1 for none; listId -1 (no parent) gives the top-level list.
    // By default the list is flat.
    virtual int32_t getChildListId(int32_t listId, int32_t index);
    // Appends the texts of the list, in item order, to texts (handed in empty); may mark items.
    virtual void fillList(int32_t listId, CStringList &texts) = 0;
    // Makes sure the marks of a list exist: produces the list and keeps only the marks.
    virtual void cacheList(int32_t listId);

    // True when the item is marked unavailable; false when it is not marked or does not exist.
    bool findItem(int32_t listId, int32_t index);
    // The item's value; -1 when the item does not exist.
    int32_t getItemValue(int32_t listId, int32_t index);
    // The lowest index whose value equals value; -1 when none does.
    int32_t findIndexByValue(int32_t listId, int32_t value);
    // Refills texts with the list's items and renews its marks; the list's cache entry exists afterwards.
    void refreshList(int32_t listId, CStringList &texts);

    // The mark of an item, created available with value -1 when it is new: for fillList.
    CDynListItem &markItem(int32_t listId, int32_t index);
    // Drops every mark of every list.
    void clearItemCache() { m_itemCache.clear(); }
    const ListMap &itemCache() const { return m_itemCache; }

private:
    // The list's entry, produced through cacheList once when it is missing; null when it is still missing.
    ItemMap *cachedList(int32_t listId);

    ListMap m_itemCache;
};

} // namespace tarn
