/*
 * Designs one first-order section from a frequency. init checks the type once. make derives the
 * pole from freq and the rate with the same arithmetic as pole and picks the low-pass, high-pass
 * or gain-corrected high-pass numerator. It then hands that numerator, the denominator {-p} and
 * the matching kernel key to appendSection.
 */
#include "Audio/Filters/CAudioFilterLPHP1Gen.h"

#include "Audio/Filters/CORVELFilterWorkspace.h"

#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/Audio/Filters/CAudioFilterLPHP1Gen";

constexpr double kTwoPi = 6.283185307179586;
// 10^(-3/20): the type-2 section is 3 dB down at its frequency (not 1/sqrt(2)).
constexpr double kMinus3dB = 0.7079457843841379;

} // namespace

CError *CAudioFilterLPHP1Gen::init() {
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    m_type = getAttrInt("type");
    if (m_type < kLowPass || m_type > kHighPassGain)
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioFilterLPHP1Gen_init_InvalidType Invalid filter type '%1' specified.",
                        getAttrString("type"));
    return nullptr;
}

double CAudioFilterLPHP1Gen::pole(double w0) {
    const double k = 2.0 - std::cos(w0);
    // Half power with g = 1 - p leads to p^2 - 2kp + 1 = 0, k = 2 - cos w0, whose root inside the
    // unit circle is p = k - sqrt(k^2 - 1). Example: w0 = pi/2 gives k = 2, g = 0.732, p = 0.268.
    const double g = (1.0 - k) + std::sqrt(k * k - 1.0);
    return 1.0 - g;
}

void CAudioFilterLPHP1Gen::make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
                                const CAudioFilterValueNames &names, CORVELContext *context, void *) const {
    double freq = 0.0;
    if (!findValue(values, count, names, "freq", freq))
        return;
    const double w0 = freq * kTwoPi / rate;
    const double sinW0 = std::sin(w0);
    const double cosW0 = std::cos(w0);
    const double k = 2.0 - cosW0;
    const double g = (1.0 - k) + std::sqrt(k * k - 1.0);
    const double p = 1.0 - g;
    // a1 is -p because sections subtract a1 y[n-1]; the same value is the high-pass b1.
    const double q = 0.0 - p;

    double numerator[2];
    int32_t key;
    switch (m_type) {
    case kLowPass:
        numerator[0] = g;
        numerator[1] = 0.0;
        key = CORVELFilterWorkspace::kOnePoleLowPass;
        break;
    case kHighPass:
        numerator[0] = p;
        numerator[1] = q;
        key = CORVELFilterWorkspace::kOnePoleHighPass;
        break;
    default: {
        // The squared magnitude of the type-1 section at w0, corrected to the -3 dB point.
        const double re = p + cosW0 * q, im = sinW0 * q;
        const double dre = cosW0 * q + 1.0;
        // S brings the magnitude at w0 to exactly 0.708; the numerator is p + q e^(-j w0) and the
        // denominator 1 + q e^(-j w0), whose imaginary parts differ only in sign.
        const double S = kMinus3dB / std::sqrt((re * re + im * im) / (dre * dre + im * im));
        numerator[0] = p * S;
        numerator[1] = S * q;
        key = CORVELFilterWorkspace::kOnePoleHighPassGain;
        break;
    }
    }
    const double denominator[1] = {q};
    // A rate of 0 makes w0 infinite or NaN, so appendSection rejects the section and nothing is
    // appended.
    appendSection(list, context, key, numerator, 2, denominator, 1);
}

CObject *CAudioFilterLPHP1Gen::create(CObjectClass *record) {
    auto *object = new CAudioFilterLPHP1Gen();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CAudioFilterLPHP1Gen::buildAttrTable(CObjectClass *record) {
    CAudioFilterGen::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("type", CAttrType::integer);
}

} // namespace tarn
