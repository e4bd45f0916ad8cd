#include "Audio/Filters/CAudioFilterFIRHilbGen.h"

#include <cmath>

namespace tarn {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
// Half-spans at or beyond this many samples would overflow the tap count.
constexpr double kMaxHalfSpan = 1 << 29;

} // namespace

void CAudioFilterFIRHilbGen::make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
                                  const CAudioFilterValueNames &names, CORVELContext *, void *) const {
    double length = 0.0;
    if (!findValue(values, count, names, "length", length))
        return;
    // The half-span in samples; the window reaches its zeros x samples from the centre.
    double x = rate * 0.5 * length;
    if (!(x > 0.0))
        x = 0.0; // a negative length (or no number at all) is the design of length 0
    if (x >= kMaxHalfSpan)
        return;
    const auto e = static_cast<int32_t>(std::ceil(x));

    CAudioFilterCoeffSet *set = list.appendSet();
    if (set == nullptr)
        return;
    list.latency += e;
    set->numerator.resize(2 * e + 1);
    double *tap = set->numerator.data();
    tap[e] = 0.0;
    if (e == 0)
        return;

    // Six sin/cos evaluations whatever the length: cos(k pi), cos(k W) and cos(2k W) for k = -e .. -1 run as
    // two-term recurrences, each seeded with its values at k = -e and k = -e - 1.
    const double W = kTwoPi / (2.0 * x);
    const double eW = e * W;
    double sign = std::sin((0.5 - e) * kPi), signPrev = std::sin((0.5 - e) * kPi - kPi);
    const double signStep = 2.0 * std::cos(kPi);
    double c1 = std::sin(kHalfPi - eW), c1Prev = std::sin(kHalfPi - eW - W);
    const double c1Step = 2.0 * std::cos(W);
    double c2 = std::sin(kHalfPi - 2.0 * eW), c2Prev = std::sin(kHalfPi - 2.0 * eW - 2.0 * W);
    const double c2Step = 2.0 * std::cos(2.0 * W);
    double kPiTimes = -e * kPi;

    for (int32_t i = 0; i < e; ++i) {
        tap[i] = (sign - 1.0) * (0.42 + 0.5 * c1 + 0.08 * c2) / kPiTimes;
        double next = signStep * sign - signPrev;
        signPrev = sign;
        sign = next;
        next = c1Step * c1 - c1Prev;
        c1Prev = c1;
        c1 = next;
        next = c2Step * c2 - c2Prev;
        c2Prev = c2;
        c2 = next;
        kPiTimes += kPi;
    }
    for (int32_t j = 1; j <= e; ++j)
        tap[e + j] = -tap[e - j];
}

CObject *CAudioFilterFIRHilbGen::create(CObjectClass *record) {
    auto *object = new CAudioFilterFIRHilbGen();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

} // namespace tarn
