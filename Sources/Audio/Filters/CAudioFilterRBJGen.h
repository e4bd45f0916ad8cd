#pragma once
#include "Audio/Filters/CAudioFilterGen.h"

#include <cstdint>

namespace tarn {

// What a biquad design routine reads and writes: the six raw coefficients (not yet divided by a0) and the
// biquad kind are outputs, the rest inputs.
struct CAudioFilterRBJDesign {
    double b0, b1, b2, a0, a1, a2;
    int32_t kind; // 0 common, 1 low-pass, 2 high-pass, 3 band-pass, 4 notch
    double A;     // sqrt(gain)
    double bw;    // the "bw" value as given
    double cosW0, sinW0;
    double alpha;
    double beta; // 2 sqrt(A) alpha
    uint8_t isInverted;
};

// Registry type "audio:fltgen-rbj": one second-order section from the audio-EQ cookbook formulas, chosen by
// "type":
//   0 low-pass, 1 high-pass, 2 band-pass (0 dB peak), 3 band-pass (constant skirt gain), 4 notch, 5 all-pass,
//   6 peaking, 7 low shelf, 8 high shelf, 9 all-pass with the pole radius "bw", 10 resonance (unity gain at 0
//   and -1 at half the rate).
// "bw" is a bandwidth in octaves, read with the digital correction w0 / sin w0 unless "is-type2" is set, or a
// Q when "is-q" is set. "is-inverted" negates the numerator of the low-pass and the high-pass. make reads
// "freq" (Hz), "gain" (linear) and "bw", all three whatever the type.
class CAudioFilterRBJGen : public CAudioFilterGen {
public:
    enum { kKindCommon = 0, kKindLowPass, kKindHighPass, kKindBandPass, kKindNotch };
    static constexpr int32_t kTypeCount = 11;

    // Initialisation: reads "type" (0 to 10, else the load fails) and the three flags.
    CError *init() override;

    // Appends one section, or nothing for a missing value or a frequency above half the rate. At exactly half
    // the rate the octave forms divide by a vanishing sin w0; such a design, like any whose coefficients are
    // not finite, appends nothing.
    void make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
              const CAudioFilterValueNames &names, CORVELContext *context, void *extra) const override;

    // Fills the raw coefficients and the kind of a type from the prepared design record.
    static void design(int32_t type, CAudioFilterRBJDesign &d);

    int32_t getType() const { return m_type; }
    bool isQ() const { return m_isQ; }
    bool isType2() const { return m_isType2; }
    bool isInverted() const { return m_isInverted; }

    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

private:
    int32_t m_type = 0;
    bool m_isQ = false;
    bool m_isType2 = false;
    bool m_isInverted = false;
};

} // namespace tarn
