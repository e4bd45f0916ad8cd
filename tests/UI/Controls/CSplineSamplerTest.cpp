// The curve sampler behind freeform drawing: the degenerate inputs, a straight line resampled into evenly
// spaced columns, an overshooting curve that must stay inside its buffer, and the decimation.
#include "UI/Controls/CSplineSampler.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn::test {
namespace {

constexpr double kGuard = -12345.0;

// Renders into M columns followed by guard cells that must stay untouched.
std::vector<double> render(const std::vector<double> &xs, const std::vector<double> &ys, int32_t m,
                           int32_t decimation = 1, bool linear = false, int32_t *last = nullptr) {
    CSplineSampler sampler;
    sampler.setResolution(m, 0.5, linear);
    std::vector<double> out(m + 4, kGuard);
    const int32_t result =
        sampler.render(xs.data(), ys.data(), static_cast<int32_t>(xs.size()), out.data(), m, 0.25, decimation);
    if (last != nullptr)
        *last = result;
    for (int32_t i = m; i < m + 4; ++i)
        EXPECT_EQ(out[i], kGuard) << "written past the buffer at " << i;
    return out;
}

TEST(SplineSampler, NoPointGivesZerosAndOnePointItsHeight) {
    const std::vector<double> none = render({}, {}, 60);
    for (int32_t c = 0; c < 60; ++c)
        EXPECT_EQ(none[c], 0.0) << "zeros, not the fill value";
    int32_t last = 0;
    const std::vector<double> one = render({0.3}, {0.7}, 60, 1, false, &last);
    EXPECT_EQ(last, 59);
    for (int32_t c = 0; c < 60; ++c)
        EXPECT_EQ(one[c], 0.7);
}

TEST(SplineSampler, AStraightLineGivesEvenlyRisingColumns) {
    int32_t last = 0;
    const std::vector<double> out = render({0, 1}, {0, 1}, 60, 1, false, &last);
    EXPECT_EQ(last, 59);
    for (int32_t k = 0; k < 60; ++k)
        EXPECT_NEAR(out[k], k / 59.0, 0.5 / 59) << k;
}

TEST(SplineSampler, AnOvershootingCurveStaysInsideItsColumns) {
    const std::vector<double> out = render({0, 0.95, 1}, {0, 1, 1}, 60);
    for (int32_t k = 0; k < 60; ++k)
        EXPECT_TRUE(out[k] > -1.0 && out[k] < 2.0) << k << " " << out[k];
    EXPECT_NEAR(out[59], 1.0, 0.05);
}

TEST(SplineSampler, DecimationAveragesBoxesOfColumns) {
    int32_t last = 0;
    const std::vector<double> out = render({0, 1}, {0.5, 0.5}, 61, 4, true, &last);
    EXPECT_EQ(last, 15);
    for (int32_t i = 0; i <= last; ++i)
        EXPECT_NEAR(out[i], 0.5, 1e-12) << i;
}

} // namespace
} // namespace tarn::test
