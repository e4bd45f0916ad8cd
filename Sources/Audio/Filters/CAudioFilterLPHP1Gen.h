#pragma once
#include "Audio/Filters/CAudioFilterGen.h"

#include <cstdint>

namespace tarn {

// Registry type "audio:fltgen-lphp1": one first-order section y[n] = b0 x[n] + b1 x[n-1] - a1 y[n-1] from
// "freq" (Hz). "type" 0 is the one-pole low-pass with its half-power point exactly at freq, 1 the matching
// high-pass, 2 that high-pass scaled to be exactly 3 dB down at freq. The pole is not checked against the
// rate: a frequency above half the rate folds back.
class CAudioFilterLPHP1Gen : public CAudioFilterGen {
public:
    enum { kLowPass = 0, kHighPass = 1, kHighPassGain = 2 };

    // Initialisation: reads "type" (0 to 2, else the load fails).
    CError *init() override;

    // Appends one section {b0, b1} / {a1}: low-pass {g, 0} / {-p}, high-pass {p, -p} / {-p}, high-pass with
    // gain {p S, -p S} / {-p}, with p the pole, g = 1 - p and S the gain correction.
    void make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
              const CAudioFilterValueNames &names, CORVELContext *context, void *extra) const override;

    // The pole whose one-pole low-pass y[n] = (1 - p) x[n] + p y[n-1] is at half power at w0 (radians per
    // sample).
    static double pole(double w0);

    int32_t getType() const { return m_type; }

    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

private:
    int32_t m_type = 0;
};

} // namespace tarn
