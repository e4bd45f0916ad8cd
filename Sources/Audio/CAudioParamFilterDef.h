#pragma once

#include "Core/CObject.h"
#include "Core/CStringList.h"

namespace tarn {

class CAudioParamFilter;

// Base of the filter definitions ("audio:param-filter-invert", "audio:param-filter-mult") that a process
// definition holds: the names of the source and the destination parameters, from the attributes "src" and
// "dst" (names separated by ","; empty pieces left out, nothing trimmed). The names are relative; the process
// makes them full before it gives them to the run-time filter it creates here.
class CAudioParamFilterDef : public CObject {
public:
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);
    // Initialisation: the base's init, then "src" and "dst"; a definition without sources or without destinations
    // fails.
    CError *init() override;

    // Filter creation: a new run-time filter of the definition's kind, not yet initialised; the caller owns it.
    virtual CAudioParamFilter *createFilter() const = 0;

    CStringList sourceNames;
    CStringList destinationNames;
};

} // namespace tarn
