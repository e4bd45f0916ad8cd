#pragma once
#include "Audio/Filters/CAudioFilterGen.h"

#include <cstdint>

namespace tarn {

// Registry type "audio:fltgen-firhilb": a linear-phase FIR Hilbert transformer, the ideal 90-degree shifter
// with its sign reversed (so its output leads the equally delayed input by 90 degrees) under a Blackman
// window whose zeros lie "length" / 2 seconds from the centre.
//
// The set holds 2e + 1 taps, e = ceil(rate * length / 2); the centre tap and every tap at an even distance
// from it are 0, tap[e + j] = -tap[e - j], and the taps before the centre are positive. e is added to the
// list's latency. The Dedoz stage takes the output as it comes, so the sign of the taps is part of the
// contract.
class CAudioFilterFIRHilbGen : public CAudioFilterGen {
public:
    // Appends one FIR set for "length" (seconds). A length of 0 gives the single zero tap and no delay; so does
    // a negative or non-finite length. A length whose taps would not fit an array appends nothing.
    void make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
              const CAudioFilterValueNames &names, CORVELContext *context, void *extra) const override;

    static CObject *create(CObjectClass *record);
};

} // namespace tarn
