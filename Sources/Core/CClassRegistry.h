#pragma once

#include "Core/CArray.h"
#include "Core/CObjectClass.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"

namespace tarn {

class CError;

// The registry records of the core's own types: the plain objects, the attribute doubler, the shared attribute
// and the timer.
extern const CRegistryRecord coreClassTable[];

// What the creator registry holds per registry type.
struct CCreatorEntry {
    CObjectCreator creator = nullptr;
    CObjectClass *record = nullptr;
};

// The class registry: the creator registry (type name -> creator and class record), the class records it
// owns, and the default class record of roots and of objects whose tag names no registered type.
//
// One process-wide instance (global()) serves every object tree; start-up fills it once and it is read-only
// afterwards, from any thread, without locks. Further instances exist only to be filled and inspected on
// their own.
class CClassRegistry {
public:
    CClassRegistry() = default;
    CClassRegistry(const CClassRegistry &) = delete;
    CClassRegistry &operator=(const CClassRegistry &) = delete;
    ~CClassRegistry() = default;

    static CClassRegistry &global();

    // The compiled-in registry tables of every area, in registry order; the list ends with null. Each area
    // keeps its own table, ended by a record whose creator is null. The core knows only its own table: the
    // composition root, which knows every area, hands over the whole list (setCompiledTables) before start-up.
    static const CRegistryRecord *const *compiledTables();
    // Replaces the list that compiledTables gives; the list must live as long as the process.
    static void setCompiledTables(const CRegistryRecord *const *tables);

    // Registers "release-child-bridged" in the default class record, then, table after table and record after
    // record, gives each type a class record of its own, runs its table builder and enters it in the creator
    // registry. A type name seen before stops the filling with the duplicate error; the records made so far
    // stay.
    CError *fill(const CRegistryRecord *const *tables);
    // Fills from the compiled-in tables.
    CError *fill() { return fill(compiledTables()); }

    // Adds a type to the creator registry; a type that is present already gives the duplicate error and
    // leaves the registry as it was.
    CError *registerCreator(const CString &typeName, CObjectCreator creator, CObjectClass *record);

    // Takes a type out of the creator registry, as in a build without its class; its class record stays. True
    // when the type was registered. For tools and tests that check how descriptions fail on a missing class.
    bool removeCreator(const CString &typeName) { return m_creators.remove(typeName); }

    // The creator and class record of a type, or null when the type is not registered.
    const CCreatorEntry *findCreator(const CString &typeName) const;

    CObjectClass &defaultClass() { return m_defaultClass; }
    int32_t classCount() const { return m_classes.count(); }
    CObjectClass *classAt(int32_t index) const { return m_classes[index]; }
    int32_t creatorCount() const { return m_creators.count(); }

    // True for the type names of the registry's vocabulary: every type the descriptions may name. Such a type
    // that is not registered has no class in this build, and an element of it cannot be loaded.
    static bool isRegistryType(const CString &typeName);

private:
    // Destroyed in reverse order: the class records, then the creator registry, then the default record.
    CObjectClass m_defaultClass;
    CTreeMap<CString, CCreatorEntry> m_creators;
    COwningArray<CObjectClass> m_classes;
};

} // namespace tarn
