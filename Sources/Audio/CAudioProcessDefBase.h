#pragma once
// The base of every process definition of a description: the container definitions ("audio:process-def")
// and the module definitions ("audio:modGain", "audio:modFilterIIR", ...). A definition holds, as plain data
// read once when the description loads, what is needed to build one node of the audio graph: the flags that
// choose the run-time class and how it binds its parameters, the parameters it brings along, the module
// parameter allocations, and the parameter remaps and filters of the processes made from it.
//
// Definitions are read-only after loading and are read from the audio thread by the processes made from them;
// they must outlive those processes.
#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CAudioParamAllocDef;
class CAudioParamCollector;
class CAudioParamDef;
class CAudioParamFilterDef;
class CAudioParamRemapDef;
class CAudioProcessBase;
struct CAudioOwnerContext;

// A parameter a definition brings along: its definition and the suffix under which it exists below a
// process made from the definition ("." + name, or "." + group + "." + name for a parameter of a
// "core:object" group).
struct CAudioProcessDefParam {
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    CAudioParamDef *definition = nullptr;
    CString suffix;
};

class CAudioProcessDefBase : public CObject {
public:
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);
    CAudioProcessDefBase();
    // Deletes the parameter entries; the children the lists point at belong to the tree.
    ~CAudioProcessDefBase() override;

    // Initialisation: the base's init, then the common attributes. Fails only for a negative "stack-index-shift".
    CError *init() override;
    // Child initialisation: the base's initChilds, then sorts the children: parameter allocations by index, remaps,
    // filters, and the parameters brought along (directly or one level down in a "core:object" group); the
    // "smooth-update-params" names become allocation indexes.
    CError *initChilds() override;

    // Process creation: a new, unconnected run-time process of the definition's own class.
    virtual CAudioProcessBase *newProcess() = 0;

    // Builds a run-time process from the definition into *slot (a process already there is deleted first):
    // a multiband process for "is-multiband" unless noMultiband, else a stacked process for "is-stacked"
    // unless isInstance, else the definition's own class. The process is named by *name (which must outlive
    // it), starts at the time, binds the group and element instanceIndex + "stack-index-shift". Unless
    // isInstance or noMultiband, the definition's global parameters are defined in the collector first and
    // its parameter filters are made; a filter that fails deletes the process and its error is returned with
    // the slot left as it was.
    // An error of the process's init is returned with the process left in the slot.
    CError *createProcess(CAudioProcessBase **slot, const CString *name, const CAudioOwnerContext &owner, double time,
                          int32_t groupIndex, int32_t instanceIndex, bool isInstance, bool inStack, bool noMultiband);
    // Defines every global parameter brought along under the process's name in the collector (a name the
    // collector remaps is left to its target); their values are stamped with the time.
    void registerGlobalParams(const CString &processName, CAudioParamCollector *collector, double time) const;

    // Makes a name written in a definition full against a process's full name: a leading "/" makes the rest
    // absolute, each leading "^" climbs one level, otherwise the name is appended after a ".".
    static CString resolveName(const CString &name, const CString &processName);

    // --- the common attributes ---

    uint8_t isStacked = 0;
    uint8_t isSmoothUpdate = 0;
    CString multibandFreqParam;
    CString multibandCountParam;
    CString stackParam;
    int32_t stackIndexShift = 0;
    uint8_t isMultiband = 0;
    uint8_t isChannelStack = 0;
    uint8_t isTerminalWhole = 0;
    uint8_t isPrototype = 0;
    uint8_t isOutOfOrder = 0;
    uint8_t isGroup0 = 0;
    uint8_t isElement0 = 0;
    int32_t bypassStateId = 0;
    uint8_t useAllParamGroups = 0;
    uint8_t useAllParamElements = 0;
    uint8_t useTimeShift = 0;
    uint8_t isWeightedInput = 0;

    // The module parameter allocations by index (a later one with an index replaces the earlier one).
    CTreeMap<int32_t, CAudioParamAllocDef *> allocations;
    // Parameter remaps and filters of the processes made from the definition, in document order.
    CArray<CAudioParamRemapDef *, 2 * sizeof(void *)> remaps;
    CArray<CAudioParamFilterDef *, 2 * sizeof(void *)> filters;
    // Module parameter indexes (of allocations) whose changes cross-fade, in the order written.
    CArray<int32_t, 8 * sizeof(int32_t)> smoothUpdateIndexes;
    // The parameters brought along, in document order.
    COwningArray<CAudioProcessDefParam, 4 * sizeof(void *)> params;
};

} // namespace tarn
