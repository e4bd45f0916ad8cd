#pragma once

#include "Core/CObject.h"
#include "Core/CSharedAttributeBridge.h"

namespace tarn {

class CApplicationData;

// Registry type "core:shared-attribute": keeps one of its own attributes equal to a text item of a settings
// store. It reads the item when it is initialised, writes it through storeValue, and follows every later
// write of the item in the process: the store's notification posts "update" through the nearest event
// bridge, and the update sets the attribute on that bridge's thread.
//
// Attributes read once by init: "is-global" (true: the maker-wide store, else the product store),
// "attribute" (the own attribute kept in step; required), "data-name" (the item's name; the object's name
// when empty), "def-value" (the text while the item is missing or empty).
class CSharedAttribute : public CObject {
public:
    CSharedAttribute();
    // Leaves the store if still subscribed.
    ~CSharedAttribute() override;

    // Initialisation: chooses the store, reads the names and the default, subscribes to the item and sets the
    // attribute from it.
    CError *init() override;
    // Shutdown: leaves the store, then withdraws what every object withdraws.
    void deinit() override;

    // The event "update": sets the attribute to the item's text, or to the default when the item is missing
    // or empty. The text comes from outside the descriptions, so it is stored as it stands.
    virtual CError *update();

    // Writes the text as the item. The attribute itself changes when the store's notification comes back
    // through the bridge. Always null.
    CError *storeValue(const CString &text);

    // The store chosen by init (null before it, or when the process-wide store is gone).
    CApplicationData *getStore() const { return m_store; }
    const CString &getAttributeName() const { return m_attributeName; }
    // The kept attribute's entry, or null. Its name is the description's choice, so no class declares it: it is
    // data of the object, read as such.
    const CAttrValue *getKeptValue() const;
    const CString &getDataName() const { return m_dataName; }
    const CString &getDefaultValue() const { return m_defaultValue; }

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

private:
    CSharedAttributeBridge m_bridge;
    CApplicationData *m_store;
    CString m_attributeName;
    CString m_dataName;
    CString m_defaultValue;
};

} // namespace tarn
