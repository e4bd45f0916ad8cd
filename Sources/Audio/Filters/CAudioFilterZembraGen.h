#pragma once
#include "Audio/Filters/CAudioFilterGen.h"

#include <cstdint>

namespace tarn {

// Registry type "audio:fltgen-zembra": one second-order section from "freq" (Hz), "gain" (linear) and "bw"
// (octaves), matched to an analog prototype at DC, at the centre and at the Nyquist frequency (where it takes
// the prototype's gain there, not its value at infinity).
//   0 peaking, closed form; 1 peaking, also matched at a quarter of the rate; 2 peaking, general form;
//   3 band-pass scaled by the gain, closed form; 4 band-pass also matched at a quarter of the rate; 5 band-pass,
//   general form.
// The peaking types make a gain within 0.001 of 1 a slight cut of 0.999 rather than a flat section. Every set
// runs with the common biquad kernels.
class CAudioFilterZembraGen : public CAudioFilterGen {
public:
    static constexpr int32_t kTypeCount = 6;

    // Raw coefficients of a design, not yet divided by a0.
    struct Coefficients {
        double b0, b1, b2, a0, a1, a2;
    };

    // Initialisation: reads "type" (0 to 5, else the load fails).
    CError *init() override;

    // Appends one section; nothing for a missing value, for 2 freq > rate (half the rate itself is designed)
    // or for a design whose numbers are not finite (a gain or bandwidth that is not positive).
    void make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
              const CAudioFilterValueNames &names, CORVELContext *context, void *extra) const override;

    // The design of a type for freq / rate = U (cycles per sample), gain G and bw octaves.
    static Coefficients design(int32_t type, double U, double G, double bw);
    // The peaking design with prescribed Nyquist gain: reference gain G0, centre gain Gc, band-edge gain GB,
    // centre F0 and bandwidth width, both in cycles per sample.
    static Coefficients generalDesign(double G0, double Gc, double GB, double F0, double width);

    int32_t getType() const { return m_type; }

    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

private:
    int32_t m_type = 0;
};

} // namespace tarn
