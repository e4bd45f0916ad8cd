/*
 * Builds the item lists of value lists, shared by every derived list. `rebuild` puts an optional
 * "---" item and, when enabled, the written paragraph texts in front, appends what `fill`
 * delivers, and cuts the filled part to `maxCapacity`. It then derives each title by cutting its
 * item before the last separator, and stores and notifies only when titles or values differ from
 * the stored ones. `identifierAt` reads the integer behind the separator back out of a stored
 * item.
 */
#include "UI/CValueList.h"

#include "Core/CObjectClass.h"
#include "Core/PassOn.h"

namespace tarn {

// Explicit instantiation that matches the header's extern template, so other units use this one
// instead of instantiating the link type themselves.
template class CTarget<CValueList *>;

namespace {

const char *const kUnit = "Sources/UI/CValueList";

// Equal counts and equal texts at every position; order matters.
bool sameTexts(const CStringList &a, const CStringList &b) {
    if (a.count() != b.count())
        return false;
    for (int32_t i = 0; i < a.count(); ++i)
        if (*a[i] != *b[i])
            return false;
    return true;
}

} // namespace

// With separator "|", "Room|3" gives "Room"; "A|B|7" gives "A|B".
CString cutAtSeparator(const CString &item, const CString &separator) {
    if (separator.isEmpty())
        return item;
    const int32_t at = item.findLast(separator);
    return at >= 0 ? item.substring(0, at) : item;
}

// Text collects across siblings until a paragraph flushes it. A paragraph's own "content" joins
// any pending content and "[BR]" markers, the joined text becomes one item, and then the
// paragraph's children are walked in turn.
void collectParagraphTexts(const CObject *object, CStringList &list) {
    CString text;
    for (const CObject *child : object->getChildren()) {
        const CString &tag = child->getTag();
        if (tag == "content") {
            text += child->getAttrString("value");
        } else if (tag == "ui:textview-br") {
            text += "[BR]";
        } else if (tag == "ui:textview-p") {
            text += child->getAttrString("content");
            if (!text.isEmpty()) {
                list.add(text);
                text = CString();
            }
            collectParagraphTexts(child, list);
        }
    }
    // Content or breaks after the last paragraph still give an item.
    if (!text.isEmpty())
        list.add(text);
}

CObject *CValueList::create(CObjectClass *record) {
    auto *list = new CValueList();
    if (list != nullptr)
        list->setClassRecord(record);
    return list;
}

void CValueList::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addAttr("max-capacity", TARN_ATTR_WRAPPER(CValueList, attrMaxCapacity, kUnit));
    record->addEvent("update-values", TARN_EVENT_WRAPPER(CValueList, onUpdateValues, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("add-empty-value", CAttrType::boolean);
    record->declareAttr("is-add-manual-items", CAttrType::boolean);
    record->declareAttr("separator-char", CAttrType::text);
}

CValueList::~CValueList() = default;

// The three fields are read once here, so rebuilds use the values from loading time.
CError *CValueList::init() {
    TARN_PASS_ON(CObject::init());
    addEmptyValue = getAttrBool("add-empty-value");
    addManualItems = getAttrBool("is-add-manual-items");
    separator = getAttrString("separator-char");
    return nullptr;
}

// The rebuild runs only after the base has set up the children, since the paragraph texts come
// from them.
CError *CValueList::initChilds() {
    TARN_PASS_ON(CObject::initChilds());
    TARN_PASS_ON(rebuild());
    return withLocation(notify("value-list-ready"), kUnit, __LINE__, getFullName());
}

// An unchanged value causes no rebuild; zero or less means no limit in `rebuild`.
CError *CValueList::attrMaxCapacity(CAttrValue &value) {
    const int32_t capacity = value.getInt();
    if (capacity == maxCapacity)
        return nullptr;
    maxCapacity = capacity;
    return withLocation(rebuild(), kUnit, __LINE__, getFullName());
}

CError *CValueList::onUpdateValues() { return withLocation(rebuild(), kUnit, __LINE__, getFullName()); }

CError *CValueList::fill(CStringList &list) {
    collectParagraphTexts(this, list);
    return nullptr;
}

CError *CValueList::rebuild() {
    CStringList items;
    if (addEmptyValue)
        items.add("---");
    if (addManualItems)
        collectParagraphTexts(this, items);
    // Taken before `fill`, so it counts exactly the items in front. When a derived `fill` clears
    // the list, the difference below is negative and nothing is cut.
    prefixCount = items.count();
    TARN_PASS_ON(fill(items));
    // The limit counts filled items only: the empty item and the manual items never count against it.
    if (maxCapacity > 0 && items.count() - prefixCount > maxCapacity)
        items.resize(prefixCount + maxCapacity);
    CStringList cut;
    for (const CString *item : items)
        cut.add(cutAtSeparator(*item, separator));
    // Both must match to skip, because one title can come from different items ("A|1" and "A|2").
    if (sameTexts(cut, titles) && sameTexts(items, values))
        return nullptr;
    titles.assign(cut);
    values.assign(items);
    return withLocation(notify("values-changed"), kUnit, __LINE__, getFullName());
}

// Unlike `rebuild`, this stores and notifies even when nothing differs.
CError *CValueList::setValues(const CStringList &newValues) {
    values.assign(newValues);
    titles.clear();
    for (const CString *value : values)
        titles.add(cutAtSeparator(*value, separator));
    return withLocation(notify("values-changed"), kUnit, __LINE__, getFullName());
}

// With separator "|", "Hall|12" gives 12. "Hall" and "Hall|x" give `index`, since `toInt` falls
// back to it. An index out of range comes back unchanged.
int32_t CValueList::identifierAt(int32_t index) const {
    if (index < 0 || index >= values.count())
        return index;
    const CString &item = *values[index];
    const int32_t at = separator.isEmpty() ? -1 : item.findLast(separator);
    if (at < 0)
        return index;
    return item.substring(at + separator.length()).toInt(index);
}

// Linear search through `identifierAt`, so an item without an identifier matches its own position.
int32_t CValueList::findIndexByValue(int32_t value) const {
    for (int32_t i = 0; i < values.count(); ++i)
        if (identifierAt(i) == value)
            return i;
    return -1;
}

} // namespace tarn
