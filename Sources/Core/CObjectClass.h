#pragma once

#include "Core/CAttrValue.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"
#include "Core/PoolAlloc.h"

#include <cstdint>

namespace tarn {

class CError;
class CObject;
class CObjectClass;

// An object's attributes, and the parameters of an event: values by name.
using CAttrMap = CTreeMap<CString, CAttrValue>;

// Runs the setter of one attribute on an object, with the attribute's entry of the object's attribute map.
using CAttrHandler = CError *(*)(CObject *object, CAttrValue &value);
// Event handlers: one without parameters, one that receives (and may change) a parameter map.
using CEventHandler = CError *(*)(CObject *object);
using CEventParamHandler = CError *(*)(CObject *object, CAttrMap &params);

// One entry of an event-handler table, copied into subscriptions: takesParams selects which handler runs; a
// builder sets only that one.
struct CEventEntry {
    CEventHandler handler = nullptr;
    CEventParamHandler paramHandler = nullptr;
    uint8_t takesParams = 0;

    // Runs the selected handler; a handler that takes parameters gets params.
    CError *run(CObject *object, CAttrMap &params) const {
        return takesParams ? paramHandler(object, params) : handler(object);
    }
};

using CAttrHandlerTable = CTreeMap<CString, CAttrHandler>;
using CEventTable = CTreeMap<CString, CEventEntry>;

// Makes a new object of one registry type for its class record; the object is not linked anywhere yet.
using CObjectCreator = CObject *(*)(CObjectClass *record);
// Fills a class record's tables: the base class's registrations first, then the class's own attributes,
// then its own events.
using CTableBuilder = void (*)(CObjectClass *record);

// One record of a compiled-in registry table. A table ends with a record whose creator is null.
struct CRegistryRecord {
    const char *typeName;
    CObjectCreator creator;
    CTableBuilder builder;
};

// The class record of one registry type: which attribute and event names its objects handle, and how. Built
// once by the type's table builder and never changed afterwards; every object of the type points at it.
class CObjectClass {
public:
    CAttrHandlerTable attrHandlers;
    CEventTable eventHandlers;

    // The entry of an event, inserted empty when it is new; the caller writes all three fields.
    CEventEntry &addEvent(const CString &name) { return eventHandlers.findOrInsert(name)->value; }
    // Registers (or replaces) the handler of an attribute.
    void addAttr(const CString &name, CAttrHandler handler) { attrHandlers.findOrInsert(name)->value = handler; }
    // Registers (or replaces) an event that takes no parameters, or one that takes a parameter map.
    void addEvent(const CString &name, CEventHandler handler);
    void addEvent(const CString &name, CEventParamHandler handler);

    // The handler registered for an attribute, or null.
    CAttrHandler findAttrHandler(const CString &name) const;
    // The entry of an event, or null.
    const CEventEntry *findEvent(const CString &name) const;

    static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
    static void operator delete(void *block) noexcept { poolFree(block); }
};

} // namespace tarn

// Wrappers that bind a name of a class's table to one of its virtual operations. The error of the operation
// is passed on with the location of the wrapper: the class's unit path and the line where the wrapper stands.
// Use them inside a table builder:
//   record->addAttr("fps", TARN_ATTR_WRAPPER(CTimer, attrFps, "Sources/Core/CTimer"));
//   record->addEvent("update", TARN_EVENT_WRAPPER(CSharedAttribute, update, "Sources/Core/CSharedAttribute"));
#define TARN_ATTR_WRAPPER(Class, Operation, Unit) TARN_ATTR_WRAPPER_AT(Class, Operation, Unit, __LINE__)
// The same with a fixed line, part of a stored text; a class keeps those in named constants (k<Operation>Line).
#define TARN_ATTR_WRAPPER_AT(Class, Operation, Unit, Line)                                                             \
    static_cast<::tarn::CAttrHandler>([](::tarn::CObject *object, ::tarn::CAttrValue &value) -> ::tarn::CError * {     \
        return ::tarn::withLocation(static_cast<Class *>(object)->Operation(value), Unit, Line);                       \
    })
#define TARN_EVENT_WRAPPER(Class, Operation, Unit)                                                                     \
    static_cast<::tarn::CEventHandler>([](::tarn::CObject *object) -> ::tarn::CError * {                               \
        return ::tarn::withLocation(static_cast<Class *>(object)->Operation(), Unit, __LINE__);                        \
    })
#define TARN_PARAM_EVENT_WRAPPER(Class, Operation, Unit)                                                               \
    static_cast<::tarn::CEventParamHandler>(                                                                           \
        [](::tarn::CObject *object, ::tarn::CAttrMap &params) -> ::tarn::CError * {                                    \
            return ::tarn::withLocation(static_cast<Class *>(object)->Operation(params), Unit, __LINE__);              \
        })
