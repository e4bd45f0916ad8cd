#include "Core/CObjectClass.h"

namespace tarn {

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

CAttrHandler CObjectClass::findAttrHandler(const CString &name) const {
    auto *node = attrHandlers.find(name);
    return node != nullptr ? node->value : nullptr;
}

const CEventEntry *CObjectClass::findEvent(const CString &name) const {
    auto *node = eventHandlers.find(name);
    return node != nullptr ? &node->value : nullptr;
}

} // namespace tarn
