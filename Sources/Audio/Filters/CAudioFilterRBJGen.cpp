/*
 * Designs one biquad per make call. init fixes the type index and three flags once. make turns
 * freq, gain and bw into w0, A, alpha and beta, and runs the type's routine from a table to fill
 * b0 .. a2 and a kind. It then appends the section divided by a0, keyed kBiquadCommon plus that
 * kind. Each routine touches only the design record it is given.
 */
#include "Audio/Filters/CAudioFilterRBJGen.h"

#include "Audio/Filters/CORVELFilterWorkspace.h"

#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/Audio/Filters/CAudioFilterRBJGen";

constexpr double kTwoPi = 6.283185307179586;
constexpr double kLn2 = 0.6931471805599453;

using DesignRoutine = void (*)(CAudioFilterRBJDesign &d);

// Each coefficient is computed as written in the cookbook's form, so that the designs are reproducible to the
// last bit on one runtime.
void lowPass(CAudioFilterRBJDesign &d) {
    const double c = d.cosW0;
    d.b0 = 0.5 * (1.0 - c);
    d.b1 = 1.0 - c;
    d.b2 = 0.5 * (1.0 - c);
    d.a0 = 1.0 + d.alpha;
    d.a1 = -(c + c);
    d.a2 = 1.0 - d.alpha;
    // Only the low- and high-pass routines honour isInverted; negating the numerator flips the
    // output's polarity.
    if (d.isInverted) {
        d.b0 = -d.b0;
        d.b1 = -d.b1;
        d.b2 = -d.b2;
    }
    d.kind = CAudioFilterRBJGen::kKindLowPass;
}

void highPass(CAudioFilterRBJDesign &d) {
    const double c = d.cosW0;
    // -0.5 (-1 - c) is (1 + c) / 2; at w0 = pi/2, c = 0 gives the numerator {0.5, -1, 0.5}.
    d.b0 = -0.5 * (-1.0 - c);
    d.b1 = -1.0 - c;
    d.b2 = -0.5 * (-1.0 - c);
    d.a0 = 1.0 + d.alpha;
    d.a1 = -(c + c);
    d.a2 = 1.0 - d.alpha;
    if (d.isInverted) {
        d.b0 = -d.b0;
        d.b1 = -d.b1;
        d.b2 = -d.b2;
    }
    d.kind = CAudioFilterRBJGen::kKindHighPass;
}

void bandPassPeak(CAudioFilterRBJDesign &d) {
    // Numerator alpha (1 - z^-2) peaks at 0 dB; the skirt form below scales it by sin w0 / (2
    // alpha), which is Q when "is-q" is set.
    d.b0 = d.alpha;
    d.b1 = 0.0;
    d.b2 = -d.alpha;
    d.a0 = 1.0 + d.alpha;
    d.a1 = -(d.cosW0 + d.cosW0);
    d.a2 = 1.0 - d.alpha;
    d.kind = CAudioFilterRBJGen::kKindBandPass;
}

void bandPassSkirt(CAudioFilterRBJDesign &d) {
    d.b0 = 0.5 * d.sinW0;
    d.b1 = 0.0;
    d.b2 = -(0.5 * d.sinW0);
    d.a0 = 1.0 + d.alpha;
    d.a1 = -(d.cosW0 + d.cosW0);
    d.a2 = 1.0 - d.alpha;
    d.kind = CAudioFilterRBJGen::kKindBandPass;
}

void notch(CAudioFilterRBJDesign &d) {
    d.b0 = 1.0;
    // The numerator 1 - 2c z^-1 + z^-2 puts both zeros on the unit circle at +-w0.
    d.b1 = -(d.cosW0 + d.cosW0);
    d.b2 = 1.0;
    d.a0 = 1.0 + d.alpha;
    d.a1 = -(d.cosW0 + d.cosW0);
    d.a2 = 1.0 - d.alpha;
    d.kind = CAudioFilterRBJGen::kKindNotch;
}

void allPass(CAudioFilterRBJDesign &d) {
    // The numerator is the denominator reversed, so the magnitude is 1 at every frequency.
    d.b0 = 1.0 - d.alpha;
    d.b1 = -(d.cosW0 + d.cosW0);
    d.b2 = 1.0 + d.alpha;
    d.a0 = 1.0 + d.alpha;
    d.a1 = -(d.cosW0 + d.cosW0);
    d.a2 = 1.0 - d.alpha;
    d.kind = CAudioFilterRBJGen::kKindCommon;
}

void peaking(CAudioFilterRBJDesign &d) {
    // At w0 the magnitude is A^2, the linear "gain" value itself.
    d.b0 = 1.0 + d.alpha * d.A;
    d.b1 = -2.0 * d.cosW0;
    d.b2 = 1.0 - d.alpha * d.A;
    d.a0 = 1.0 + d.alpha / d.A;
    d.a1 = -2.0 * d.cosW0;
    d.a2 = 1.0 - d.alpha / d.A;
    d.kind = CAudioFilterRBJGen::kKindCommon;
}

void lowShelf(CAudioFilterRBJDesign &d) {
    const double A = d.A, c = d.cosW0;
    // At DC the numerator sums to 4 A^2 (1 - c) and the denominator to 4 (1 - c), so the shelf
    // reaches gain = A^2 there.
    d.b0 = A * (d.beta + ((A + 1.0) - (A - 1.0) * c));
    d.b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
    d.b2 = A * (((A + 1.0) - (A - 1.0) * c) - d.beta);
    d.a0 = d.beta + ((A + 1.0) + (A - 1.0) * c);
    d.a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
    d.a2 = ((A + 1.0) + (A - 1.0) * c) - d.beta;
    d.kind = CAudioFilterRBJGen::kKindCommon;
}

void highShelf(CAudioFilterRBJDesign &d) {
    const double A = d.A, c = d.cosW0;
    // The same sums taken at half the rate give A^2 there instead of at DC.
    d.b0 = A * (d.beta + ((A + 1.0) + (A - 1.0) * c));
    d.b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
    d.b2 = A * (((A + 1.0) + (A - 1.0) * c) - d.beta);
    d.a0 = d.beta + ((A + 1.0) - (A - 1.0) * c);
    d.a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
    d.a2 = ((A + 1.0) - (A - 1.0) * c) - d.beta;
    d.kind = CAudioFilterRBJGen::kKindCommon;
}

// Poles at r e^(+-j w0), zeros at the mirrored radius 1/r: r is the "bw" value itself.
void allPassRadius(CAudioFilterRBJDesign &d) {
    const double r = d.bw, c = d.cosW0, s = d.sinW0;
    const double r2 = r * r;
    d.b0 = r2;
    // b2 reduces to 1 for r != 0, so the numerator is the denominator reversed. Example: r = 0.9,
    // w0 = pi/2 gives about {0.81, 0, 1} over {1, 0, 0.81}. r = 0 yields non-finite values and no
    // section.
    d.b1 = -2.0 * (c / r) * r2;
    d.b2 = r2 * ((c / r) * (c / r) + (s / r) * (s / r));
    d.a0 = 1.0;
    d.a1 = -2.0 * (c * r);
    d.a2 = (c * r) * (c * r) + (s * r) * (s * r);
    d.kind = CAudioFilterRBJGen::kKindCommon;
}

void resonance(CAudioFilterRBJDesign &d) {
    // The numerator sums to 2 - 2c at DC and -(2 + 2c) at half the rate, against the denominator's
    // 2 - 2c and 2 + 2c, so the gain is 1 and -1 there.
    d.b0 = -d.cosW0;
    d.b1 = 2.0;
    d.b2 = -d.cosW0;
    d.a0 = 1.0 + d.alpha;
    d.a1 = -(d.cosW0 + d.cosW0);
    d.a2 = 1.0 - d.alpha;
    d.kind = CAudioFilterRBJGen::kKindCommon;
}

// The position is the "type" number, from 0 (lowPass) to 10 (resonance); reordering changes what
// each stored type number designs.
const DesignRoutine kDesigns[CAudioFilterRBJGen::kTypeCount] = {
    lowPass, highPass, bandPassPeak, bandPassSkirt, notch,     allPass,
    peaking, lowShelf, highShelf,    allPassRadius, resonance,
};

} // namespace

CError *CAudioFilterRBJGen::init() {
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    m_type = getAttrInt("type");
    if (m_type < 0 || m_type >= kTypeCount)
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioFilterRBJGen_init_InvalidType Invalid filter type '%1' specified.",
                        getAttrString("type"));
    m_isQ = getAttrBool("is-q");
    m_isType2 = getAttrBool("is-type2");
    m_isInverted = getAttrBool("is-inverted");
    return nullptr;
}

void CAudioFilterRBJGen::design(int32_t type, CAudioFilterRBJDesign &d) {
    if (type >= 0 && type < kTypeCount)
        kDesigns[type](d);
}

void CAudioFilterRBJGen::make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
                              const CAudioFilterValueNames &names, CORVELContext *context, void *) const {
    double freq = 0.0, gain = 0.0, bw = 0.0;
    // Frequencies above half the rate return early; exactly half the rate is accepted.
    if (!findValue(values, count, names, "freq", freq) || 2.0 * freq > rate)
        return;
    if (!findValue(values, count, names, "gain", gain) || !findValue(values, count, names, "bw", bw))
        return;

    CAudioFilterRBJDesign d{};
    const double w0 = freq * kTwoPi / rate;
    // A = sqrt(gain), so a negative gain makes A NaN and the forms that use A or beta give no
    // section.
    d.A = std::sqrt(gain);
    d.bw = bw;
    d.sinW0 = std::sin(w0);
    d.cosW0 = std::cos(w0);
    if (m_isQ) {
        // With "is-q", bw is Q. Example: Q = 0.7071 at w0 = pi/2 gives alpha = 0.707.
        d.alpha = d.sinW0 / (bw + bw);
        d.beta = d.sinW0 * std::sqrt(d.A) / bw;
    } else {
        // bw is in octaves here, and type 2 drops the w0 / sin w0 factor. Example: bw = 1 at w0 =
        // pi/2 gives alpha 0.354, against 0.572 without type 2.
        if (m_isType2)
            d.alpha = d.sinW0 * std::sinh(bw * 0.5 * kLn2);
        else
            d.alpha = d.sinW0 * std::sinh(((bw * 0.5) * w0 * kLn2) / d.sinW0);
        d.beta = d.alpha * (2.0 * std::sqrt(d.A));
    }
    d.isInverted = m_isInverted ? 1 : 0;
    design(m_type, d);

    // Dividing by a0 stores the set in its a0 = 1 form; an a0 of 0 gives non-finite values, which
    // appendSection rejects.
    const double numerator[3] = {d.b0 / d.a0, d.b1 / d.a0, d.b2 / d.a0};
    const double denominator[2] = {d.a1 / d.a0, d.a2 / d.a0};
    appendSection(list, context, CORVELFilterWorkspace::kBiquadCommon + d.kind, numerator, 3, denominator, 2);
}

CObject *CAudioFilterRBJGen::create(CObjectClass *record) {
    auto *object = new CAudioFilterRBJGen();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CAudioFilterRBJGen::buildAttrTable(CObjectClass *record) {
    CAudioFilterGen::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("is-inverted", CAttrType::boolean);
    record->declareAttr("is-q", CAttrType::boolean);
    record->declareAttr("is-type2", CAttrType::boolean);
    record->declareAttr("type", CAttrType::integer);
}

} // namespace tarn
