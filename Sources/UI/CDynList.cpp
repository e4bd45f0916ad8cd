/*
 * Default behaviour and mark cache of a dynamic list. Reads go through cachedList, which produces
 * a missing list once through cacheList, then look an item up by index or scan it for a value.
 * markItem is the write path that fillList uses, and refreshList renews a list's marks while
 * handing its texts back.
 */
#include "UI/CDynList.h"

namespace tarn {

CDynList::~CDynList() = default;

int32_t CDynList::getActiveItem(int32_t) { return -1; }

CError *CDynList::getItemParams(int32_t, int32_t, ItemParams &params) {
    params.clear();
    return nullptr;
}

// Only the no-parent id -1 leads anywhere, to list 0; no item of any list opens another.
int32_t CDynList::getChildListId(int32_t listId, int32_t) { return listId == -1 ? 0 : -1; }

// The texts are thrown away; only the marks that fillList set through markItem stay in the cache.
void CDynList::cacheList(int32_t listId) {
    CStringList texts;
    fillList(listId, texts);
}

CDynList::ItemMap *CDynList::cachedList(int32_t listId) {
    if (auto *entry = m_itemCache.find(listId))
        return &entry->value;
    // With this cacheList, a list whose fillList marks no item leaves no entry, so the lookup
    // stays null and the list is produced again on each call.
    cacheList(listId);
    auto *entry = m_itemCache.find(listId);
    return entry != nullptr ? &entry->value : nullptr;
}

bool CDynList::findItem(int32_t listId, int32_t index) {
    ItemMap *items = cachedList(listId);
    auto *item = items != nullptr ? items->find(index) : nullptr;
    return item != nullptr && item->value.isUnavailable;
}

int32_t CDynList::getItemValue(int32_t listId, int32_t index) {
    ItemMap *items = cachedList(listId);
    auto *item = items != nullptr ? items->find(index) : nullptr;
    return item != nullptr ? item->value.value : -1;
}

int32_t CDynList::findIndexByValue(int32_t listId, int32_t value) {
    ItemMap *items = cachedList(listId);
    if (items == nullptr)
        return -1;
    for (const auto &item : *items)
        if (item.value.value == value)
            return item.key;
    return -1;
}

void CDynList::refreshList(int32_t listId, CStringList &texts) {
    texts.clear();
    // Clearing first drops marks of items that are gone or no longer marked; the entry exists
    // afterwards even when nothing gets marked.
    m_itemCache.findOrInsert(listId)->value.clear();
    fillList(listId, texts);
}

CDynListItem &CDynList::markItem(int32_t listId, int32_t index) {
    return m_itemCache.findOrInsert(listId)->value.findOrInsert(index)->value;
}

} // namespace tarn
