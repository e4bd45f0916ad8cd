#pragma once
// Registry type "ui:value-list-manual": a value list whose values and titles its owners write themselves (a tab
// group lists its member views this way). It holds the two lists of equal length and tells its listeners
// "values-changed" when an owner has changed them. Text views read it as a content source too.
#include "Core/CObject.h"
#include "Core/CStringList.h"

namespace tarn {

class CManualValueList : public CObject {
public:
    static CObject *create(CObjectClass *record);

    // Replaces values and titles (titles a copy of the values) and tells the listeners.
    CError *setValues(const CStringList &values);

    CStringList values;
    CStringList titles;
};

} // namespace tarn
