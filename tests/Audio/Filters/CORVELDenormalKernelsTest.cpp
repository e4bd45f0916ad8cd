#include "Audio/Filters/CORVELDenormalKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using tarn::CORVELDenormalKernels;

TEST(CORVELDenormalKernels, NoiseIsPlusOrMinusTheLevelByBit23OfTheGenerator) {
    std::uint32_t gen = 0, ref = 0;
    std::vector<double> y(5000);
    CORVELDenormalKernels::noise(y.data(), &gen, 5000);
    int positives = 0;
    for (double v : y) {
        ref = ref * 30013u + 30011u;  // steps before the sample
        ASSERT_EQ(v, (ref & 0x800000u) ? 1e-11 : -1e-11);
        positives += v > 0;
    }
    EXPECT_EQ(gen, ref);
    EXPECT_GT(positives, 2000);
    EXPECT_LT(positives, 3000);
    // The first step from 0 gives 30011, bit 23 clear.
    std::uint32_t g = 0;
    double first = 0;
    CORVELDenormalKernels::noise(&first, &g, 1);
    EXPECT_EQ(first, -1e-11);
    EXPECT_EQ(g, 30011u);
}

TEST(CORVELDenormalKernels, AddNoiseShiftsEachSampleByTheLevel) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> x(3000), y(3000);
    for (double &v : x)
        v = u(rng);
    x[0] = 0.0;
    std::uint32_t gen = 0x12345678u, ref = gen;
    CORVELDenormalKernels::addNoise(y.data(), &gen, x.data(), 3000);
    for (int i = 0; i < 3000; ++i) {
        ref = CORVELDenormalKernels::step(ref);
        const double expect = (x[i] - 1e-11) + static_cast<double>(ref & 0x800000u) * 2.38418579101563e-18;
        ASSERT_EQ(y[i], expect) << i;
        ASSERT_NEAR(y[i] - x[i], (ref & 0x800000u) ? 1e-11 : -1e-11, 1e-16) << i;
    }
    EXPECT_EQ(gen, ref);
}

TEST(CORVELDenormalKernels, OneBlockAndIrregularChunksGiveTheSameOutputAndInPlaceWorks) {
    std::vector<double> x(777, 0.125), whole(777), split(777);
    std::uint32_t a = 99, b = 99, c = 99;
    CORVELDenormalKernels::addNoise(whole.data(), &a, x.data(), 777);
    int pos = 0;
    for (int n = 1; pos < 777; ++n) {
        const int len = std::min(n, 777 - pos);
        CORVELDenormalKernels::addNoise(split.data() + pos, &b, x.data() + pos, len);
        pos += len;
    }
    EXPECT_EQ(split, whole);
    EXPECT_EQ(a, b);
    CORVELDenormalKernels::addNoise(x.data(), &c, x.data(), 777);
    EXPECT_EQ(x, whole);
    CORVELDenormalKernels::addNoise(x.data(), &c, x.data(), 0);
    CORVELDenormalKernels::noise(x.data(), &c, -3);
    EXPECT_EQ(c, a);
    EXPECT_EQ(x, whole);
}
