#pragma once
#include "Audio/Filters/CAudioFilterGen.h"

#include <cstdint>

namespace tarn {

// Registry type "audio:fltgen-firlp": a linear-phase low-pass FIR, a windowed sinc of cut-off "freq" (Hz)
// whose Blackman window spans "length" seconds when the cut-off is a quarter of the rate and widens as the
// cut-off falls. With "power" P > 0 (rounded, halves away from zero) the impulse is convolved with itself
// 2^P - 1 times in the frequency domain, to deepen the stop band.
//
// The half-width is X = rate^2 length / freq / 8 and N = floor(X): the set holds 2N + 1 taps (2N + 1 shifted
// left by P after the squarings), not normalised, and N (shifted left by P) is added to the list's latency.
class CAudioFilterFIRLPGen : public CAudioFilterGen {
public:
    // Appends one FIR set, or nothing when "freq" or "length" is missing, when the half-width is not a
    // finite non-negative number, or when the design would not fit an array.
    void make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
              const CAudioFilterValueNames &names, CORVELContext *context, void *extra) const override;

    static CObject *create(CObjectClass *record);
};

} // namespace tarn
