#include "Audio/Filters/CAudioFilterFIRLPGen.h"

#include "Audio/Filters/CRealFFT.h"
#include "Core/CArray.h"

#include <cmath>

namespace tarn {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
// Half-widths at or beyond this many samples would overflow the tap count.
constexpr double kMaxHalfWidth = 1 << 29;

} // namespace

void CAudioFilterFIRLPGen::make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
                                const CAudioFilterValueNames &names, CORVELContext *, void *) const {
    double length = 0.0, freq = 0.0;
    if (!findValue(values, count, names, "length", length) || !findValue(values, count, names, "freq", freq))
        return;
    // The window spans length seconds at a cut-off of rate/4: X = (length rate / 2) (rate / (4 freq)).
    const double X = rate * rate * length / freq * 0.125;
    if (!(X >= 0.0 && X < kMaxHalfWidth))
        return;
    int32_t N = static_cast<int32_t>(std::floor(X));

    int32_t power = 0;
    double powerValue = 0.0;
    if (findValue(values, count, names, "power", powerValue)) {
        const double rounded = roundHalfAway(powerValue);
        power = rounded > 0.0 ? (rounded < 31.0 ? static_cast<int32_t>(rounded) : 31) : 0;
    }
    const int64_t taps = 2 * static_cast<int64_t>(N) + 1;
    int32_t fftOrder = 0;
    if (power > 0) {
        // The self-convolution needs a transform of at least (2N + 1) 2^P points to stay free of wrap-around.
        const int64_t squaredTaps = taps << power;
        while (fftOrder <= CRealFFT::kMaxOrder && (int64_t{1} << fftOrder) < squaredTaps)
            ++fftOrder;
        if (fftOrder > CRealFFT::kMaxOrder)
            return;
    }

    CAudioFilterCoeffSet *set = list.appendSet();
    if (set == nullptr)
        return;
    set->numerator.resize(static_cast<int32_t>(taps));
    double *tap = set->numerator.data();

    const double omega = kTwoPi * freq / rate;
    // A half-width below one sample leaves the centre tap alone, 2 freq / rate (a half-width of 0 would
    // give the window no finite step).
    const double beta = N > 0 ? kTwoPi / (2.0 * X) : 0.0;
    // sin(omega n), cos(beta n) and cos(2 beta n) run from n = -N to N as two-term recurrences seeded at
    // n = -N and n = -N - 1: six sin/cos evaluations whatever the length.
    double s = std::sin(omega * -N), sPrev = std::sin(omega * (-N - 1));
    const double sStep = 2.0 * std::cos(omega);
    double c1 = std::sin(kHalfPi - beta * -N), c1Prev = std::sin(kHalfPi - beta * (-N - 1));
    const double c1Step = 2.0 * std::cos(beta);
    double c2 = std::sin(kHalfPi - 2.0 * beta * -N), c2Prev = std::sin(kHalfPi - 2.0 * beta * (-N - 1));
    const double c2Step = 2.0 * std::cos(2.0 * beta);
    for (int32_t n = -N; n <= N; ++n) {
        // The Blackman window stretched so that its zeros fall at n = +-X.
        const double window = 0.42 + 0.5 * c1 + 0.08 * c2;
        tap[n + N] = n != 0 ? s / (kPi * n) * window : omega / kPi * window;
        double next = sStep * s - sPrev;
        sPrev = s;
        s = next;
        next = c1Step * c1 - c1Prev;
        c1Prev = c1;
        c1 = next;
        next = c2Step * c2 - c2Prev;
        c2Prev = c2;
        c2 = next;
    }

    if (power > 0) {
        CRealFFT fft(fftOrder);
        const int32_t size = fft.getSize();
        const auto squaredTaps = static_cast<int32_t>(taps << power);
        CArray<double, 32> buffer;
        buffer.resize(size);
        double *data = buffer.data();
        for (int32_t i = 0; i < static_cast<int32_t>(taps); ++i)
            data[i] = tap[i];
        fft.transform(1, data);
        for (int32_t p = 0; p < power; ++p) {
            data[0] = data[0] * data[0];
            data[1] = data[1] * data[1];
            for (int32_t k = 1; k < size / 2; ++k) {
                const double re = data[2 * k], im = data[2 * k + 1];
                data[2 * k + 1] = im * 2.0 * re;
                data[2 * k] = re * re - im * im;
            }
        }
        fft.transform(-1, data);
        set->numerator.resize(squaredTaps);
        tap = set->numerator.data();
        const double scale = fft.getScale();
        for (int32_t i = 0; i < squaredTaps; ++i)
            tap[i] = data[i] * scale;
        N <<= power;
    }
    list.latency += N;
}

CObject *CAudioFilterFIRLPGen::create(CObjectClass *record) {
    auto *object = new CAudioFilterFIRLPGen();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

} // namespace tarn
