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

// The kind of value an attribute's reader expects. Values are texts in a description; the type says how the
// reader takes them: int and real as numbers, bool as "true" / "false" / a number, path as the name of an
// object (resolved from the reader), text and list as they stand (a list is split by its reader).
enum class CAttrType : uint8_t { text, integer, real, boolean, path, list };
// When an attribute is read: once (at initialisation, or when an operation runs) or live (through the
// handler table, whenever it is set).
enum class CAttrRead : uint8_t { once, live };

// The declaration of one attribute a class reads: its type, its default (the value a reader takes when the
// attribute is missing) and when it is read.
struct CAttrDecl {
    CAttrType type = CAttrType::text;
    CAttrRead read = CAttrRead::live;
    const char *defaultText = "";
};

using CAttrHandlerTable = CTreeMap<CString, CAttrHandler>;
using CAttrDeclTable = CTreeMap<CString, CAttrDecl>;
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
//
// The record also declares every attribute the class reads (attrDecls): the handler table's attributes are
// declared as they are registered (live), the ones read by name at initialisation or by an operation with
// declareAttr. A description may give an object of the type only declared attributes (descriptions are
// checked against the records when they are compiled); classes that keep free-form data accept any name.
class CObjectClass {
public:
    CAttrHandlerTable attrHandlers;
    CEventTable eventHandlers;
    CAttrDeclTable attrDecls;
    // True for classes whose objects carry attributes of any name (data that their readers look up by names
    // the description chooses).
    bool acceptsAnyAttr = false;

    // The entry of an event, inserted empty when it is new; the caller writes all three fields.
    CEventEntry &addEvent(const CString &name) { return eventHandlers.findOrInsert(name)->value; }
    // Registers (or replaces) the handler of an attribute, and declares it as read live when it is not declared.
    void addAttr(const CString &name, CAttrHandler handler);
    // Declares (or re-declares) an attribute the class reads by name; one that has a handler stays live. Without
    // a default text the default is what a reader of the type gets for a missing attribute: "" for a text,
    // path or list, "0" for a number, "false" for a flag.
    void declareAttr(const CString &name, CAttrType type, const char *defaultText = nullptr,
                     CAttrRead read = CAttrRead::once);
    // True when objects of the class may carry the attribute.
    bool declaresAttr(const CString &name) const { return acceptsAnyAttr || attrDecls.find(name) != nullptr; }
    // The declaration of an attribute, or null.
    const CAttrDecl *findAttrDecl(const CString &name) const;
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
