/*
 * Declares the definition that makes inverting filters, with a static create for its class record.
 */
#pragma once

#include "Audio/CAudioParamFilterDef.h"

namespace tarn {

// "audio:param-filter-invert": makes CAudioParamFilterInvert filters.
class CAudioParamFilterInvertDef : public CAudioParamFilterDef {
public:
    CAudioParamFilter *createFilter() const override;

    static CObject *create(CObjectClass *record);
};

} // namespace tarn
