/*
 * Builds one second-order section per make call from the "freq", "gain" and "bw" values. init
 * reads the type and rejects any outside 0 to 5. make turns the frequency into cycles per sample,
 * U = freq / rate, and passes it to design. design picks one of three methods: a closed form
 * (types 0 and 3), a form also matched at a quarter of the rate (types 1 and 4), or generalDesign
 * (types 2 and 5). make then divides the six raw coefficients by a0 and appends them as a common
 * biquad.
 */
#include "Audio/Filters/CAudioFilterZembraGen.h"

#include "Audio/Filters/CORVELFilterWorkspace.h"

#include <algorithm>
#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/Audio/Filters/CAudioFilterZembraGen";

constexpr double kPi = 3.141592653589793;
constexpr double kInverseTwoPi = 0.15915494309189535;
// The frequency limits of the closed forms are single-precision numbers.
constexpr double kLimitCentre = 0.49000000953674316;
constexpr double kLimitEdge = 0.47999998927116394;

double sq(double v) { return v * v; }

// Squared magnitudes of the analog prototypes with centre w0 and lower band edge wl, at w.
double peakingPrototype(double G, double w0, double wl, double w) {
    const double w02 = w0 * w0, wl2 = wl * wl, w2 = w * w;
    const double side = G * wl2 * sq(w02 - w2);
    const double band = sq(w02 - wl2) * w2;
    return (side + G * G * band) / (side + band);
}

// Squared magnitude is 0 at DC and 1 at the centre w0, where the side term vanishes.
double bandPassPrototype(double w0, double wl, double w) {
    const double w02 = w0 * w0, wl2 = wl * wl, w2 = w * w;
    const double band = sq(w02 - wl2) * w2;
    return band / (wl2 * sq(w02 - w2) + band);
}

} // namespace

CError *CAudioFilterZembraGen::init() {
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    m_type = getAttrInt("type");
    if (m_type < 0 || m_type >= kTypeCount)
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioFilterZembraGen_init_InvalidType Invalid filter type '%1' specified.",
                        getAttrString("type"));
    return nullptr;
}

// The analog prototype's Nyquist gain G1 is computed first. The remaining terms map the prototype
// to the digital section with prescribed gains G0 at DC, G1 at Nyquist, Gc at the centre and GB at
// the band edges. F is zero when Gc equals GB, and A and B are then not finite.
CAudioFilterZembraGen::Coefficients CAudioFilterZembraGen::generalDesign(double G0, double Gc, double GB, double F0,
                                                                         double width) {
    const double w0 = 2.0 * kPi * F0;
    const double dw = 2.0 * kPi * width;
    const double Gc2 = Gc * Gc, GB2 = GB * GB, G02 = G0 * G0;
    const double F = std::fabs(Gc2 - GB2);
    const double G00 = std::fabs(Gc2 - G02);
    const double F00 = std::fabs(GB2 - G02);
    const double pi2 = kPi * kPi;
    // Zero when w0 = pi, that is F0 = 0.5 cycles per sample.
    const double detune = sq(w0 * w0 - pi2);
    // The prototype's gain at the Nyquist frequency.
    const double G1 = std::sqrt((G02 * detune * F + Gc2 * pi2 * F00 * dw * dw) / (detune * F + pi2 * F00 * dw * dw));
    const double G01 = std::fabs(Gc2 - G0 * G1);
    const double G11 = std::fabs(Gc2 - G1 * G1);
    const double F01 = std::fabs(GB2 - G0 * G1);
    const double F11 = std::fabs(GB2 - G1 * G1);
    const double W2 = std::sqrt(G11 / G00) * sq(std::tan(w0 / 2.0));
    const double DW = (1.0 + std::sqrt(F00 / F11) * W2) * std::tan(dw / 2.0);
    const double Kc = F11 * DW * DW - 2.0 * W2 * (F01 - std::sqrt(F00 * F11));
    const double Kd = 2.0 * W2 * (G01 - std::sqrt(G00 * G11));
    const double A = std::sqrt((Kc + Kd) / F);
    const double B = std::sqrt((Gc2 * Kc + GB2 * Kd) / F);
    return {G1 + G0 * W2 + B, -2.0 * (G1 - G0 * W2), G1 - B + G0 * W2, 1.0 + W2 + A, -2.0 * (1.0 - W2), 1.0 + W2 - A};
}

// R is half the bandwidth in octaves, so the band edges U 2^-R and U 2^R sit geometrically around
// U. With bw = 2 and U = 0.1, R = 1, the lower edge is 0.05 and the upper edge is 0.2.
CAudioFilterZembraGen::Coefficients CAudioFilterZembraGen::design(int32_t type, double U, double G, double bw) {
    const double R = bw / 2.0;
    // Several peaking terms divide by zero at G = 1: G2 - 1 in type 0, P - G2 in type 1, and Gc^2
    // - GB^2 = G^2 - G in type 2. The nudge keeps them finite.
    if (type <= 2 && std::fabs(G - 1.0) < 0.001)
        G = 0.999;
    const double G2 = G * G;
    const double below = std::pow(0.5, R); // 2^-R

    switch (type) {
    case 0:
    case 3: {
        // Centre and lower edge, in radians per sample, are clamped just below half the rate.
        const double w0 = 2.0 * kPi * std::min(kLimitCentre, U);
        const double wl = 2.0 * kPi * std::min(kLimitEdge, U * below);
        const double s = sq(std::tan(w0 / 2.0));
        const double T = sq(std::tan(w0 * w0 * kInverseTwoPi));
        if (type == 0) {
            // Evaluated at pi, which is the Nyquist frequency in radians per sample. The section's
            // Nyquist gain G1 therefore equals the prototype's value there.
            const double P = peakingPrototype(G, w0, wl, kPi);
            const double G1 = std::sqrt(P);
            const double r = std::sqrt((G2 - P) * (G2 - 1.0)) * std::fabs(1.0 / (G2 - 1.0));
            const double W = s * r;
            const double A2 = s * (2.0 * (r - 1.0) - (1.0 - P) * s / ((G2 - 1.0) * T));
            const double A = std::sqrt(A2);
            const double B = std::sqrt(W * (2.0 * G1 * (1.0 - G1) - W * (1.0 - P) / T) + P * A2);
            return {G1 + B + W, 2.0 * (W - G1), G1 - B + W, 1.0 + A + W, 2.0 * (W - 1.0), 1.0 - A + W};
        }
        const double P = bandPassPrototype(w0, wl, kPi);
        const double G1 = std::sqrt(P);
        const double r = std::sqrt(1.0 - P);
        const double W = s * r;
        const double A2 = s * (2.0 * (r - 1.0) + P * s / T);
        const double A = std::sqrt(A2);
        const double B = std::sqrt(W * (P * W / T - 2.0 * P) + P * A2);
        // The band-pass numerator is scaled by G, so the centre gain is G rather than 1.
        return {G * (G1 + B), -2.0 * G1 * G, G * (G1 - B), 1.0 + A + W, 2.0 * (W - 1.0), 1.0 - A + W};
    }
    case 1:
    case 4: {
        // Frequencies relative to the Nyquist frequency; the quarter-rate match degenerates at V = 0.5.
        double V = std::min(0.99, 2.0 * U);
        double D = std::min(0.98, 2.0 * U * below);
        if (std::fabs(V - 0.5) < 0.01) {
            V *= 0.99;
            D *= 0.99;
        }
        // tan^2(pi V / 2) is the same quantity as tan^2(w0 / 2) in the closed forms.
        const double s = sq(std::tan(kPi * V / 2.0));
        if (type == 1) {
            // On this Nyquist-relative scale, 1 is the Nyquist frequency and 0.5 is a quarter of
            // the rate. P and Q are the prototype's squared gains at those two points.
            const double P = peakingPrototype(G, V, D, 1.0);
            const double Q = peakingPrototype(G, V, D, 0.5);
            const double t = std::sqrt((1.0 - G2) / (P - G2));
            const double k = 1.0 / ((Q - G2) * (P - G2));
            const double h = (1.0 - G2) * (P - Q) + s * s * (P - G2) * (1.0 - Q);
            const double g = (G2 - 1.0) * 2.0 * s * (P - G2);
            const double u = (Q - G2) * t * 2.0 * s * (P - G2);
            const double e = std::sqrt(k * (h + g + u));
            const double d = std::sqrt(k * (G2 * h + Q * g + std::sqrt(P) * u));
            const double m = std::sqrt(P) * t;
            return {s + d + m, 2.0 * (s - m), s - d + m, s + t + e, 2.0 * (s - t), s + t - e};
        }
        const double P = bandPassPrototype(V, D, 1.0);
        const double Q = bandPassPrototype(V, D, 0.5);
        const double t = std::sqrt(1.0 / (1.0 - P));
        const double k = 1.0 / ((P - 1.0) * (Q - 1.0));
        const double h = (Q - P) - s * s * Q * (P - 1.0);
        const double g = 2.0 * s * (P - 1.0);
        const double u = (Q - 1.0) * t * 2.0 * s * (P - 1.0);
        const double e = std::sqrt(k * (h + g + u));
        const double d = std::sqrt(k * (h + Q * g));
        const double m = std::sqrt(P) * t;
        return {d + m, -2.0 * m, m - d, s + t + e, 2.0 * (s - t), s + t - e};
    }
    case 2:
        // Peaking type 2 uses reference gain 1, centre gain G and edge gain sqrt(G). The width is
        // the distance between the edges: U = 0.1 and R = 1 give 0.1 × (2 - 0.5) = 0.15.
        return generalDesign(1.0, G, std::sqrt(G), U, U * (std::exp2(R) - below));
    default: {
        // Band-pass with reference gain 0 and centre gain 1. Both the centre and the upper edge
        // are capped at 0.5. Example: F0 = 0.4 and R = 1 give an upper edge of min(0.5, 0.8) = 0.5
        // and a width of 0.5 - 0.2 = 0.3.
        const double F0 = std::min(0.5, U);
        const double width = std::min(0.5, std::exp2(R) * F0) - below * F0;
        return generalDesign(0.0, 1.0, 0.7071067811865476, F0, width);
    }
    }
}

void CAudioFilterZembraGen::make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
                                 const CAudioFilterValueNames &names, CORVELContext *context, void *) const {
    double freq = 0.0, gain = 0.0, bw = 0.0;
    // freq is checked before the other values are looked up. Exactly half the rate passes and is
    // designed.
    if (!findValue(values, count, names, "freq", freq) || 2.0 * freq > rate)
        return;
    if (!findValue(values, count, names, "gain", gain) || !findValue(values, count, names, "bw", bw))
        return;
    // Dividing by a0 normalises the leading denominator coefficient to 1. That coefficient is not
    // passed, so the denominator has only two entries.
    const Coefficients c = design(m_type, freq / rate, gain, bw);
    const double numerator[3] = {c.b0 / c.a0, c.b1 / c.a0, c.b2 / c.a0};
    const double denominator[2] = {c.a1 / c.a0, c.a2 / c.a0};
    appendSection(list, context, CORVELFilterWorkspace::kBiquadCommon, numerator, 3, denominator, 2);
}

CObject *CAudioFilterZembraGen::create(CObjectClass *record) {
    auto *object = new CAudioFilterZembraGen();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CAudioFilterZembraGen::buildAttrTable(CObjectClass *record) {
    CAudioFilterGen::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("type", CAttrType::integer);
}

} // namespace tarn
