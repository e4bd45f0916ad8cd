#pragma once
#include "Audio/Filters/CAudioFilterGen.h"

namespace tarn {

// Registry type "audio:fltgen-bypass": the generator of no filter. A module that selects it has an empty list
// and passes its signal through.
class CAudioFilterBypassGen : public CAudioFilterGen {
public:
    // Appends nothing and leaves the latency alone.
    void make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
              const CAudioFilterValueNames &names, CORVELContext *context, void *extra) const override;

    static CObject *create(CObjectClass *record);
};

} // namespace tarn
