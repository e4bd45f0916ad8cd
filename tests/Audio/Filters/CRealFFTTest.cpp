/*
 * Tests CRealFFT, an in-place real-input FFT of size 2^order with a packed spectrum. Slot 0 holds
 * DC, slot 1 holds Nyquist, and slots 2k and 2k+1 hold the cosine and sine sums of bin k. Direct
 * O(n^2) sums define both directions. A forward-then-inverse round trip multiplied by getScale
 * (2/n) must return the input. Orders outside 1..kMaxOrder and directions other than 1 and -1
 * leave the data unchanged.
 */
#include "Audio/Filters/CRealFFT.h"

#include "Support/RandomSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace tarn {
namespace {

// The 32-bit engine keeps the frames these tests were written with.
std::vector<double> randomFrame(int n, unsigned seed) { return test::randomSignal<std::mt19937>(n, seed); }

// The layout by its definition: DC, Nyquist, then cosine and sine sums per bin.
std::vector<double> directForward(const std::vector<double> &x) {
    const int n = static_cast<int>(x.size());
    std::vector<double> a(n, 0.0);
    for (int j = 0; j < n; ++j) {
        a[0] += x[j];
        a[1] += (j % 2 == 0 ? 1.0 : -1.0) * x[j];
    }
    for (int k = 1; k < n / 2; ++k)
        for (int j = 0; j < n; ++j) {
            // Reducing j*k modulo n before scaling keeps the angle below 2π, so cos and sin lose
            // no precision on large products; the cast to long keeps j*k from overflowing.
            const double angle = 2 * std::numbers::pi * static_cast<double>((static_cast<long>(j) * k) % n) / n;
            a[2 * k] += x[j] * std::cos(angle);
            a[2 * k + 1] += x[j] * std::sin(angle);
        }
    return a;
}

// The inverse by its definition: DC and Nyquist halved, no other scaling.
std::vector<double> directInverse(const std::vector<double> &a) {
    const int n = static_cast<int>(a.size());
    std::vector<double> x(n, 0.0);
    for (int j = 0; j < n; ++j) {
        // DC and Nyquist each count at half weight, and the Nyquist term alternates sign with j.
        x[j] = 0.5 * (a[0] + (j % 2 == 0 ? a[1] : -a[1]));
        for (int k = 1; k < n / 2; ++k) {
            const double angle = 2 * std::numbers::pi * static_cast<double>((static_cast<long>(j) * k) % n) / n;
            x[j] += a[2 * k] * std::cos(angle) + a[2 * k + 1] * std::sin(angle);
        }
    }
    return x;
}

TEST(CRealFFT, BothDirectionsMatchTheirDefinitions) {
    for (int order = 1; order <= 10; ++order) {
        SCOPED_TRACE(order);
        const int n = 1 << order;
        CRealFFT fft(order);
        ASSERT_TRUE(fft.isValid());
        EXPECT_EQ(fft.getSize(), n);
        // 2/n is exact in binary for power-of-two sizes, so an exact comparison is sound.
        EXPECT_EQ(fft.getScale(), 2.0 / n);
        const std::vector<double> x = randomFrame(n, 100 + order);
        std::vector<double> data = x;
        fft.transform(1, data.data());
        const std::vector<double> expected = directForward(x);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(data[i], expected[i], 1e-12 * n) << i;
        // The same object again (its tables made by the first call), now inverse.
        std::vector<double> spectrum = randomFrame(n, 200 + order);
        // The reference is computed first because transform then overwrites spectrum in place.
        const std::vector<double> back = directInverse(spectrum);
        fft.transform(-1, spectrum.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(spectrum[i], back[i], 1e-12 * n) << i;
    }
}

TEST(CRealFFT, ForwardThenInverseScalesByHalfTheSize) {
    // Orders go up to 16 (65536 points), beyond what the direct sums could check in reasonable
    // time.
    for (int order : {1, 2, 5, 12, 16}) {
        SCOPED_TRACE(order);
        CRealFFT fft(order);
        const int n = fft.getSize();
        const std::vector<double> x = randomFrame(n, order);
        std::vector<double> data = x;
        fft.transform(1, data.data());
        // Inverse after forward yields n/2 times the input, for example 4x for n = 8, which
        // getScale's 0.25 undoes.
        fft.transform(-1, data.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(data[i] * fft.getScale(), x[i], 1e-13) << i;
    }
}

TEST(CRealFFT, UnusableOrdersAndDirectionsChangeNothing) {
    // Zero, a negative order and one past kMaxOrder are each refused, giving size 0.
    for (int order : {0, -1, CRealFFT::kMaxOrder + 1}) {
        CRealFFT fft(order);
        EXPECT_FALSE(fft.isValid());
        EXPECT_EQ(fft.getSize(), 0);
        double data[2] = {1.0, 2.0};
        fft.transform(1, data);
        EXPECT_EQ(data[0], 1.0);
        EXPECT_EQ(data[1], 2.0);
    }
    CRealFFT fft(3);
    std::vector<double> data = randomFrame(8, 1), before = data;
    // Directions 0 and 2 are neither forward (1) nor inverse (-1), so the frame must stay
    // identical.
    fft.transform(0, data.data());
    fft.transform(2, data.data());
    EXPECT_EQ(data, before);
}

} // namespace
} // namespace tarn
