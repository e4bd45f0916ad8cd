#pragma once

#include "Audio/CAudioParamFilterDef.h"

namespace tarn {

// "audio:param-filter-mult": makes CAudioParamFilterMult filters, which read its "is-division".
class CAudioParamFilterMultDef : public CAudioParamFilterDef {
public:
    CAudioParamFilter *createFilter() const override;

    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);
};

} // namespace tarn
