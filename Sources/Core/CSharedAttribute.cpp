/*
 * Keeps one attribute of the object equal to a text item of a settings store. buildAttrTable
 * registers the update event and the attributes that init reads. init picks the global or local
 * store, resolves the names, subscribes the bridge and runs update once. update reads the item and
 * sets the attribute. storeValue only writes the item, and the attribute follows when the store's
 * notification comes back through the bridge. deinit and the destructor both disconnect the
 * bridge.
 */
#include "Core/CSharedAttribute.h"

#include "Core/CApplicationData.h"
#include "Core/CError.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryReader.h"
#include "Core/PassOn.h"

namespace tarn {

namespace {
constexpr const char *kUnit = "Sources/Core/CSharedAttribute";
} // namespace

// The bridge's owner is set here so its notifications can reach this object; m_store stays null
// until init.
CSharedAttribute::CSharedAttribute() : m_store(nullptr) { m_bridge.setOwner(this); }

CSharedAttribute::~CSharedAttribute() { m_bridge.disconnect(); }

CObject *CSharedAttribute::create(CObjectClass *record) {
    CSharedAttribute *object = new CSharedAttribute();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CSharedAttribute::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // update is registered as an event so that the bridge can post it by name.
    record->addEvent("update", TARN_EVENT_WRAPPER(CSharedAttribute, update, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("attribute", CAttrType::text);
    record->declareAttr("data-name", CAttrType::text);
    record->declareAttr("def-value", CAttrType::text);
    record->declareAttr("is-global", CAttrType::boolean);
    record->declareAttr("name", CAttrType::text);
}

CError *CSharedAttribute::init() {
    TARN_PASS_ON(CObject::init());
    // The store is chosen once; changing is-global later has no effect.
    if (getAttrBool("is-global"))
        m_store = CGlobalData::get();
    else
        m_store = CLocalData::get();
    m_attributeName = getAttrString("attribute");
    if (m_attributeName.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CSharedAttribute_init_NoAttribute No attached attribute name specified.");
    m_dataName = getAttrString("data-name");
    // An empty data-name falls back to the object's own name.
    if (m_dataName.isEmpty())
        m_dataName = getAttrString("name");
    m_defaultValue = getAttrString("def-value");
    // Without a store nothing is subscribed, and update then always uses the default.
    if (m_store != nullptr)
        m_bridge.connect(m_store, &m_dataName);
    // Runs update at once, so the attribute holds the item's current text before any notification
    // arrives.
    TARN_PASS_ON(update());
    return nullptr;
}

CError *CSharedAttribute::update() {
    CString text;
    CMemoryBlock block;
    if (m_store != nullptr)
        m_store->read(m_dataName, block, CApplicationData::kTypeText, false);
    if (block.isEmpty()) {
        text = m_defaultValue;
    } else {
        CMemoryReader reader(block.data(), block.size());
        // A failed decode is logged rather than returned, so the attribute is still set from
        // whatever text was read.
        logAndRelease(reader.readString(text));
    }
    TARN_PASS_ON(setAttrText(m_attributeName, text, true));
    return nullptr;
}

const CAttrValue *CSharedAttribute::getKeptValue() const {
    const auto *node = getAttrs().find(m_attributeName);
    return node != nullptr ? &node->value : nullptr;
}

CError *CSharedAttribute::storeValue(const CString &text) {
    // Without a store the write is skipped, and null is still returned.
    if (m_store != nullptr)
        m_store->writeString(m_dataName, text, this);
    return nullptr;
}

void CSharedAttribute::deinit() {
    // Leaving the store first means no update is posted while the base class tears down.
    m_bridge.disconnect();
    CObject::deinit();
}

} // namespace tarn
