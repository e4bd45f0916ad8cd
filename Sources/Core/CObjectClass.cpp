/*
 * Fills and queries a class record's three name-keyed tables: attribute handlers, attribute
 * declarations and event entries. Registration goes through findOrInsert, so a repeated name
 * replaces its earlier entry. Lookups return null for an unknown name.
 */
#include "Core/CObjectClass.h"

namespace tarn {

// Both overloads write all three fields, so registering a name again with the other kind of
// handler clears the one it had.
void CObjectClass::addEvent(const CString &name, CEventHandler handler) {
    CEventEntry &entry = addEvent(name);
    entry.handler = handler;
    entry.paramHandler = nullptr;
    entry.takesParams = 0;
}

void CObjectClass::addEvent(const CString &name, CEventParamHandler handler) {
    CEventEntry &entry = addEvent(name);
    entry.handler = nullptr;
    entry.paramHandler = handler;
    entry.takesParams = 1;
}

void CObjectClass::addAttr(const CString &name, CAttrHandler handler) {
    attrHandlers.findOrInsert(name)->value = handler;
    // Only the read mode is touched, so an attribute declared earlier keeps its type and default
    // but becomes live.
    attrDecls.findOrInsert(name)->value.read = CAttrRead::live;
}

void CObjectClass::declareAttr(const CString &name, CAttrType type, const char *defaultText, CAttrRead read) {
    CAttrDecl &decl = attrDecls.findOrInsert(name)->value;
    decl.type = type;
    if (defaultText == nullptr) {
        const bool number = type == CAttrType::integer || type == CAttrType::real;
        // For example, a real declared without a default gets "0", a boolean gets "false" and a
        // path gets "".
        defaultText = type == CAttrType::boolean ? "false" : number ? "0" : "";
    }
    decl.defaultText = defaultText;
    // Whichever of addAttr and declareAttr runs first, a name that has a handler ends up live.
    decl.read = attrHandlers.find(name) != nullptr ? CAttrRead::live : read;
}

const CAttrDecl *CObjectClass::findAttrDecl(const CString &name) const {
    auto *node = attrDecls.find(name);
    return node != nullptr ? &node->value : nullptr;
}

CAttrHandler CObjectClass::findAttrHandler(const CString &name) const {
    auto *node = attrHandlers.find(name);
    return node != nullptr ? node->value : nullptr;
}

const CEventEntry *CObjectClass::findEvent(const CString &name) const {
    auto *node = eventHandlers.find(name);
    return node != nullptr ? &node->value : nullptr;
}

} // namespace tarn
