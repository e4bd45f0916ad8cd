#pragma once
// Numbered lists of filter generators: a filter module names an array and picks the generator whose number
// equals its "index" parameter.
#include "Audio/Filters/CAudioFilterGen.h"
#include "Core/CArray.h"
#include "Core/CObject.h"

#include <cstdint>

namespace tarn {

class CAudioFilterGenArrayItem;

// Registry type "audio:fltgen-array". Its "audio:fltgen-array-item" children file generators under their
// numbers; positions that no item claims hold null. The tree owns the items, the array only points at them.
class CAudioFilterGenArray : public CObject {
public:
    CAudioFilterGenArray() = default;
    ~CAudioFilterGenArray() override = default;

    // Child initialisation: the base's initChilds, then every item child with a non-negative index is filed at its
    // index, a later child replacing an earlier one of the same index.
    CError *initChilds() override;

    // The generator of the item at the index; null for a negative index, one past the positions, or a
    // position no item claims.
    CAudioFilterGen *getFilterGen(int32_t index) const;
    int32_t positionCount() const { return m_items.count(); }

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

private:
    CArray<CAudioFilterGenArrayItem *> m_items;
};

// Registry type "audio:fltgen-array-item": files the generator named by "fltgen" (required, resolved at init)
// under the number "index" (default 0) of its parent array.
class CAudioFilterGenArrayItem : public CObject {
public:
    CAudioFilterGenArrayItem() = default;
    ~CAudioFilterGenArrayItem() override = default;

    // Initialisation: the parent must be an array; "fltgen" is resolved and "index" read.
    CError *init() override;

    CAudioFilterGen *getGenerator() const { return m_generator; }
    int32_t getIndex() const { return m_index; }

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

private:
    CAudioFilterGen *m_generator = nullptr;
    int32_t m_index = 0;
};

} // namespace tarn
