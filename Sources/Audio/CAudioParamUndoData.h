#pragma once

#include "Audio/CAudioParamUndoParam.h"
#include "Core/CArray.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CAudioParam;
class CAudioParamStorage;

// One undo step: a label and, per parameter written during the step (by full name), the values of each
// written group before the step and after its latest write. Filled by the central setter and the loads while
// changes are applied; nothing in it points back at a parameter.
class CAudioParamUndoData {
public:
    CAudioParamUndoData() = default;
    explicit CAudioParamUndoData(const CString &label) : label(label) {}
    CAudioParamUndoData(const CAudioParamUndoData &) = delete;
    CAudioParamUndoData &operator=(const CAudioParamUndoData &) = delete;

    // Before a change is stored: the first write of a group in the step records the group's values (none
    // when absent); later writes of the group record nothing.
    void recordBefore(const CString &paramName, int32_t group, const CAudioParamStorage &snapshot, bool absent);
    // After a change is stored: replaces the after-values of the group's entry; nothing when there is no
    // entry or the snapshot's shape differs from the entry's.
    void recordAfter(const CString &paramName, int32_t group, const CAudioParamStorage &snapshot, bool absent);

    // The record of a parameter, or null.
    CAudioParamUndoParam *findParam(const CString &paramName) const;

    // Group records over all parameters; a step without any changed nothing.
    int32_t countGroupRecords() const;
    // True when some group record's after-values differ from its before-values: a step whose writes all put
    // back the values that were there changed nothing either.
    bool changesAnything() const;
    // A deep copy: label, flags and every parameter's group records with their values and items.
    CAudioParamUndoData *clone() const;
    // True when this step continues the earlier one, so that it may fold into it: both mergeable with the same
    // merge id, the same parameters, and per parameter the same group records in the same order, each with the
    // same after count and shape.
    bool continues(const CAudioParamUndoData &earlier) const;
    // Gives the earlier step this step's after-values; the earlier keeps its label and before-values.
    void foldInto(CAudioParamUndoData &earlier) const;

    // One element an editor marked as edited.
    struct CEditMark {
        CAudioParam *param;
        int32_t element;
        int32_t group;
    };
    // Every parameter's edit marks, parameters in name order.
    void collectParams(CArray<CEditMark, 8 * sizeof(CEditMark)> &marks) const;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    CString label;
    uint8_t isMergeable = 0;
    int32_t mergeId = 0;
    COwningTreeMap<CString, CAudioParamUndoParam> params;
};

} // namespace tarn
