/*
 * Builds an array's number-to-generator table from its item children. Each item checks its parent,
 * resolves its generator and reads its index in its own init. After the base initChilds succeeds,
 * the array's initChilds walks the children and files each item at its index, growing the table as
 * needed. getFilterGen only reads that table, so every lookup gives null until initChilds has run.
 */
#include "Audio/Filters/CAudioFilterGenArray.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/Audio/Filters/CAudioFilterGenArray";

} // namespace

CError *CAudioFilterGenArray::initChilds() {
    if (CError *error = CObject::initChilds())
        return withLocation(error, kUnit, __LINE__, getName());
    // Children of other types are skipped, and so is an item with a negative index.
    for (CObject *child : getChildren()) {
        auto *item = dynamic_cast<CAudioFilterGenArrayItem *>(child);
        if (item == nullptr || item->getIndex() < 0)
            continue;
        // The table grows to index + 1: items at 0 and 3 give four positions, with 1 and 2 left
        // unclaimed.
        if (m_items.count() <= item->getIndex())
            m_items.resize(item->getIndex() + 1);
        m_items[item->getIndex()] = item;
    }
    return nullptr;
}

CAudioFilterGen *CAudioFilterGenArray::getFilterGen(int32_t index) const {
    if (index < 0 || index >= m_items.count() || m_items[index] == nullptr)
        return nullptr;
    return m_items[index]->getGenerator();
}

CObject *CAudioFilterGenArray::create(CObjectClass *record) {
    auto *object = new CAudioFilterGenArray();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CAudioFilterGenArray::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("fltgen", CAttrType::path);
    record->declareAttr("index", CAttrType::integer);
}

CError *CAudioFilterGenArrayItem::init() {
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    // An item placed outside an array fails the load here rather than being silently left out.
    if (dynamic_cast<CAudioFilterGenArray *>(getParent()) == nullptr)
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioFilterGenArrayItem_init_InvalidParent CAudioFilterGenArray class parent "
                        "expected.");
    if (CError *error = findObjectByAttr(&m_generator, "fltgen", true))
        return withLocation(error, kUnit, __LINE__, getName());
    m_index = getAttrInt("index");
    return nullptr;
}

CObject *CAudioFilterGenArrayItem::create(CObjectClass *record) {
    auto *object = new CAudioFilterGenArrayItem();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CAudioFilterGenArrayItem::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("fltgen", CAttrType::path);
    record->declareAttr("index", CAttrType::integer);
}

} // namespace tarn
