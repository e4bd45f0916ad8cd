#include "Audio/Filters/CORVELDedozKernels.h"

#include "Audio/Filters/CFFTKit.h"

#include "Audio/Filters/ORVELKernelHelpers.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELKernelTable.h"
#include "Support/CodePaths.h"
#include "Support/DebugLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using tarn::CORVELDedozKernels;
using K = CORVELDedozKernels;

namespace {

using Record = std::array<double, K::kRecordSize>;

// The model values as the tube module writes them: mu, x, kG1, kP, kVB, Imin, Imax, Vbias, Vgain, mult, mode,
// voltage, current (gains as linear factors).
struct SModel {
    double mu = 58.5, x = 1.23, kG1 = 659, kP = 267, kVB = 1849, iMin = 0.5, iMax = 5.5, vBias = 180, vGain = 1.0;
    double mult = 0.6216, voltage = 0.5012, current = 0.5012;
    int mode = 0;
};

Record makeRecord(const SModel &m) {
    Record r;
    r.fill(std::numeric_limits<double>::quiet_NaN());
    const double v[] = {m.mu,    m.x,     m.kG1,  m.kP, m.kVB,     m.iMin,   m.iMax,
                        m.vBias, m.vGain, m.mult, 0.0,  m.voltage, m.current};
    for (int i = 0; i < 13; ++i)
        r[i] = v[i];
    tarn::writeRecordInt32(r.data(), K::kMode, m.mode);
    K::prepare(r.data());
    return r;
}

struct SPair {
    std::vector<double> s, h;
};

// A sine and its exact 90-degree partner: `cycles` whole periods over n samples.
SPair analytic(int n, int cycles, double amplitude, double phase = 0) {
    SPair p{std::vector<double>(n), std::vector<double>(n)};
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * cycles * i / n + phase;
        p.s[i] = amplitude * std::cos(a);
        p.h[i] = amplitude * std::sin(a);
    }
    return p;
}

std::vector<double> run(const Record &r, const SPair &p) {
    std::vector<double> y(p.s.size(), std::numeric_limits<double>::quiet_NaN());
    K::process(y.data(), r.data(), p.s.data(), p.h.data(), static_cast<int>(y.size()));
    return y;
}

// Amplitude of DFT bin k of y (a sine of amplitude A gives A).
double binAmplitude(const std::vector<double> &y, int k) {
    const int n = static_cast<int>(y.size());
    long double re = 0, im = 0;
    for (int i = 0; i < n; ++i) {
        const long double a = 2 * std::numbers::pi_v<long double> * ((static_cast<long long>(k) * i) % n) / n;
        re += y[i] * std::cos(a);
        im -= y[i] * std::sin(a);
    }
    return static_cast<double>(2 * std::sqrt(re * re + im * im) / n);
}

double ownLog(double x) {
    double y;
    K::log(&y, &x, 1);
    return y;
}

double ownExp(double x) {
    double y;
    K::exp(&y, &x, 1);
    return y;
}

// The kernel's equations as written, with its own ln and exp, without any guard.
double unguardedSample(const Record &r, double s, double h) {
    double env = std::sqrt(h * h + s * s) + 1e-20;
    if (tarn::readRecordInt32(r.data(), K::kMode) != 0)
        env = std::max(1.0, env);
    const double inverse = 1.0 / env;
    const double ia = (r[K::kCurrentSwing] * h) * inverse + r[K::kI0];
    const double ep = (r[K::kVoltageSwing] * s) * inverse + r[K::kVBias];
    const double e1 = ownExp(ownLog(ia * r[K::kKG1]) * r[K::kInvX]);
    const double eg =
        (ownLog(ownExp(e1 * r[K::kKP] / ep) - 1.0) * r[K::kInvKP] - r[K::kInvMu]) * std::sqrt(ep * ep + r[K::kKVB]);
    return ((eg - r[K::kEg0]) * r[K::kOutScale]) * env;
}

// The arguments of the four ln and exp calls of one sample, in the kernel's order.
std::array<double, 4> lnExpArguments(const Record &r, double s, double h) {
    double env = std::sqrt(h * h + s * s) + 1e-20;
    if (tarn::readRecordInt32(r.data(), K::kMode) != 0)
        env = std::max(1.0, env);
    const double inverse = 1.0 / env;
    const double ia = (r[K::kCurrentSwing] * h) * inverse + r[K::kI0];
    const double ep = (r[K::kVoltageSwing] * s) * inverse + r[K::kVBias];
    const double a0 = ia * r[K::kKG1];
    const double a1 = ownLog(a0) * r[K::kInvX];
    const double a2 = ownExp(a1) * r[K::kKP] / ep;
    const double a3 = ownExp(a2) - 1.0;
    return {a0, a1, a2, a3};
}

// Every combination of the ends of the twelve real parameter ranges of the tube module.
std::vector<SModel> cornerModels() {
    std::vector<SModel> all;
    for (int combo = 0; combo < 4096; ++combo) {
        auto pick = [combo](int bit, double lo, double hi) { return (combo >> bit) & 1 ? hi : lo; };
        SModel m;
        m.mu = pick(0, 1, 150);
        m.x = pick(1, 1, 3);
        m.kG1 = pick(2, 100, 2000);
        m.kP = pick(3, 10, 1000);
        m.kVB = pick(4, 10, 2000);
        m.iMin = pick(5, 0, 5);
        m.iMax = pick(6, 1, 30);
        m.vBias = pick(7, 50, 250);
        m.vGain = pick(8, 1, 5);
        m.mult = pick(9, 0.5011872336272722, 1.9952623149688795); // -6 and +6 dB
        m.voltage = pick(10, 0.251188643150958, 1.0);             // -12 and 0 dB
        m.current = pick(11, 0.251188643150958, 1.0);
        all.push_back(m);
    }
    return all;
}

} // namespace

TEST(CORVELDedozKernels, PrepareDerivesTheOperatingValues) {
    const Record r = makeRecord(SModel{});
    EXPECT_EQ(r[K::kInvMu], 1 / 58.5);
    EXPECT_EQ(r[K::kInvX], 1 / 1.23);
    EXPECT_EQ(r[K::kInvKP], 1 / 267.0);
    EXPECT_EQ(r[K::kI0], ((0.5 + 5.5) * 0.5) * 0.001);
    EXPECT_EQ(r[K::kCurrentSpan], ((0 - (5.5 - 0.5)) * 0.45) * 0.001);
    EXPECT_EQ(r[K::kVoltageSwing], (58.5 * 1.0) * 0.5012);
    EXPECT_EQ(r[K::kCurrentSwing], (0 - r[K::kCurrentSpan]) * 0.5012);
    EXPECT_EQ(r[K::kOutScale], ((0 - 0.6216) / 1.0) / 0.5012);
    // The grid voltage at rest goes through the stage's own ln and exp.
    EXPECT_NEAR(r[K::kEg0], -1.4286271487566, 1e-12);
    // The model's own values stay as written.
    EXPECT_EQ(r[K::kMu], 58.5);
    EXPECT_EQ(tarn::readRecordInt32(r.data(), K::kMode), 0);
}

TEST(CORVELDedozKernels, SilenceGivesExactZerosInBothModesAtEveryCorner) {
    std::vector<SModel> models = cornerModels();
    models.push_back(SModel{});
    const SPair silence{std::vector<double>(67, 0.0), std::vector<double>(67, 0.0)};
    const SPair negZero{std::vector<double>(67, -0.0), std::vector<double>(67, -0.0)};
    for (SModel m : models) {
        for (int mode : {0, 1, -1}) {
            m.mode = mode;
            const Record r = makeRecord(m);
            for (const SPair *p : {&silence, &negZero})
                for (double v : run(r, *p))
                    ASSERT_EQ(v, 0.0) << "mu " << m.mu << " vBias " << m.vBias << " mode " << mode;
        }
    }
}

TEST(CORVELDedozKernels, ASineGivesAHarmonicSeries) {
    const int n = 4096, k0 = 32;
    for (int mode : {0, 1}) {
        SModel m;
        m.mode = mode;
        const Record r = makeRecord(m);
        const std::vector<double> y = run(r, analytic(n, k0, 1.0));
        const double h1 = binAmplitude(y, k0);
        EXPECT_GT(h1, 0.5);
        EXPECT_LT(h1, 2.0);
        // Even and odd harmonics, falling off with the order.
        double previous = h1;
        for (int h = 2; h <= 6; ++h) {
            const double a = binAmplitude(y, h * k0);
            EXPECT_GT(a, 1e-6 * h1) << "harmonic " << h;
            EXPECT_LT(a, previous) << "harmonic " << h;
            previous = a;
        }
        EXPECT_GT(binAmplitude(y, 2 * k0), 1e-2 * h1);
        EXPECT_GT(binAmplitude(y, 3 * k0), 1e-3 * h1);
        // Nothing between the harmonics: the output is periodic with the input.
        for (int k : {k0 / 2, k0 + 5, 2 * k0 + 11, 3 * k0 - 1, 100})
            EXPECT_LT(binAmplitude(y, k), 1e-12 * h1) << "bin " << k;
    }
}

TEST(CORVELDedozKernels, PhaseOnlyModeScalesWithTheEnvelopeAndLevelModeCleansQuietSignals) {
    const int n = 2048, k0 = 16;
    SModel m;
    const Record omni = makeRecord(m);
    m.mode = 1;
    const Record level = makeRecord(m);

    const std::vector<double> unit = run(omni, analytic(n, k0, 1.0, 0.3));
    for (double scale : {1e-3, 0.1, 7.5, 1e4}) {
        const std::vector<double> y = run(omni, analytic(n, k0, scale, 0.3));
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(y[i], unit[i] * scale, 1e-12 * scale) << scale << " at " << i;
    }

    // From an envelope of 1 upwards both modes agree exactly; below it the level mode drives the tube less.
    EXPECT_EQ(run(level, analytic(n, k0, 1.5)), run(omni, analytic(n, k0, 1.5)));
    const std::vector<double> quietOmni = run(omni, analytic(n, k0, 0.1));
    const std::vector<double> quietLevel = run(level, analytic(n, k0, 0.1));
    const double omniRatio = binAmplitude(quietOmni, 2 * k0) / binAmplitude(quietOmni, k0);
    const double levelRatio = binAmplitude(quietLevel, 2 * k0) / binAmplitude(quietLevel, k0);
    EXPECT_LT(levelRatio, omniRatio * 0.2);
    EXPECT_GT(levelRatio, 0.0);
}

// The output is the grid voltage that the forward triode equation maps back onto the plate current:
// E1 = (Ep / kP) ln(1 + exp(kP (1 / mu + Eg / sqrt(kVB + Ep^2)))), Ip = E1^x / kG1.
TEST(CORVELDedozKernels, OutputSolvesTheForwardTriodeEquation) {
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> u(0, 1);
    int checked = 0;
    for (int trial = 0; trial < 40; ++trial) {
        SModel m;
        if (trial > 0) {
            m.mu = 1 + 149 * u(rng);
            m.x = 1 + 2 * u(rng);
            m.kG1 = 100 + 1900 * u(rng);
            m.kP = 10 + 990 * u(rng);
            m.kVB = 10 + 1990 * u(rng);
            m.iMin = 5 * u(rng);
            m.iMax = 1 + 29 * u(rng);
            m.vBias = 50 + 200 * u(rng);
            m.vGain = 1 + 4 * u(rng);
            m.voltage = 0.25 + 0.75 * u(rng);
            m.current = 0.25 + 0.75 * u(rng);
            m.mode = trial & 1;
        }
        const Record r = makeRecord(m);
        const SPair p = analytic(64, 3, 0.2 + 3 * u(rng), u(rng));
        const std::vector<double> y = run(r, p);
        for (int i = 0; i < 64; ++i) {
            const double s = p.s[i], h = p.h[i];
            double env = std::sqrt(h * h + s * s) + 1e-20;
            if (m.mode)
                env = std::max(1.0, env);
            const long double ia = (r[K::kCurrentSwing] * h) / env + r[K::kI0];
            const long double ep = (r[K::kVoltageSwing] * s) / env + r[K::kVBias];
            if (!std::isfinite(unguardedSample(r, s, h)))
                continue; // outside the valid region (see the corner test)
            const long double eg = y[i] / (r[K::kOutScale] * env) + (long double)r[K::kEg0];
            const long double e1 =
                ep / m.kP * std::log1p(std::exp(m.kP * (1 / (long double)m.mu + eg / std::sqrt(m.kVB + ep * ep))));
            const long double ip = std::pow(e1, (long double)m.x) / m.kG1;
            ASSERT_NEAR(static_cast<double>(ip / ia), 1.0, 1e-7) << "trial " << trial << " at " << i;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1500);
}

namespace {

// The kernel's equations with the C library's ln and exp, in double (the kernel's range) and in long double (a
// reference of higher precision).
template <typename F>
F libraryEquations(const Record &r, double s, double h) {
    double env = std::sqrt(h * h + s * s) + 1e-20;
    if (tarn::readRecordInt32(r.data(), K::kMode) != 0)
        env = std::max(1.0, env);
    const F ia = F((r[K::kCurrentSwing] * h) / env) + F(r[K::kI0]);
    const F ep = F((r[K::kVoltageSwing] * s) / env) + F(r[K::kVBias]);
    const F e1 = std::exp(std::log(ia * F(r[K::kKG1])) * F(r[K::kInvX]));
    const F eg = (std::log(std::exp(e1 * F(r[K::kKP]) / ep) - F(1)) * F(r[K::kInvKP]) - F(r[K::kInvMu])) *
                 std::sqrt(ep * ep + F(r[K::kKVB]));
    return ((eg - F(r[K::kEg0])) * F(r[K::kOutScale])) * F(env);
}

} // namespace

// Corners of the parameter ranges drive the operating point out of the tube's valid region (plate voltage at
// or below zero, exponentials beyond range). The equations would give infinities and NaN there; the kernel
// gives 0 for exactly those samples and the equations' value (with the stage's own ln and exp) everywhere
// else. The samples it flushes are the ones that the C library's ln and exp make non-finite as well, and the
// others stay within 1e-11 (of the output's size plus its offset at rest, which the equations cancel) of the
// equations in long double: the C library's own double results reach 7.5e-13 of that at these corners.
TEST(CORVELDedozKernels, CornersNeverPutANonFiniteSampleOut) {
    const int n = 96;
    long invalid = 0, total = 0, compared = 0;
    for (SModel m : cornerModels()) {
        for (int mode : {0, 1}) {
            m.mode = mode;
            const Record r = makeRecord(m);
            for (double amplitude : {0.05, 1.0, 40.0}) {
                const SPair p = analytic(n, 5, amplitude, 0.1);
                const std::vector<double> y = run(r, p);
                for (int i = 0; i < n; ++i) {
                    ASSERT_TRUE(std::isfinite(y[i]));
                    const double expect = unguardedSample(r, p.s[i], p.h[i]);
                    const double library = libraryEquations<double>(r, p.s[i], p.h[i]);
                    if (std::isfinite(expect)) {
                        ASSERT_EQ(y[i], expect);
                        ASSERT_TRUE(std::isfinite(library)) << "mu " << m.mu << " at " << i;
                        const long double reference = libraryEquations<long double>(r, p.s[i], p.h[i]);
                        const long double scale = std::fabs(reference) + std::fabs(r[K::kEg0] * r[K::kOutScale]);
                        ASSERT_LE(std::fabs(y[i] - reference), 1e-11L * scale) << "mu " << m.mu << " at " << i;
                        ++compared;
                    } else {
                        ASSERT_EQ(y[i], 0.0);
                        ASSERT_FALSE(std::isfinite(library)) << "mu " << m.mu << " at " << i;
                        ++invalid;
                    }
                    ++total;
                }
            }
        }
    }
    EXPECT_GT(invalid, total / 100); // the corners do reach the invalid region
    EXPECT_GT(compared, total / 2);

    // A strong tube at full voltage swing: mu 100 and Vgain 2 swing the plate 200 V around a 180 V rest point.
    SModel m;
    m.mu = 100;
    m.vGain = 2;
    m.voltage = 1.0;
    m.current = 1.0;
    const Record r = makeRecord(m);
    const SPair p = analytic(512, 4, 1.0);
    const std::vector<double> y = run(r, p);
    int flushed = 0;
    for (int i = 0; i < 512; ++i) {
        ASSERT_TRUE(std::isfinite(y[i])) << i;
        flushed += !std::isfinite(unguardedSample(r, p.s[i], p.h[i]));
    }
    EXPECT_GT(flushed, 0);
}

namespace {

// |y - exact| in units of the spacing of doubles at the exact value; an exact value beyond the largest double
// must come out as the infinity of its sign, NaN as NaN.
double ulpError(double y, long double exact) {
    const double inf = std::numeric_limits<double>::infinity();
    if (std::isnan(exact))
        return std::isnan(y) ? 0.0 : inf;
    const double nearest = static_cast<double>(exact);
    if (std::isinf(nearest))
        return y == nearest ? 0.0 : inf;
    if (!std::isfinite(y))
        return inf;
    const double a = std::fabs(nearest);
    const long double ulp = std::nextafter(a, inf) - a;
    return static_cast<double>(std::fabs(y - exact) / ulp);
}

struct SBounds {
    double lnError = 0, expError = 0;
    long lnCount = 0, expCount = 0;
};

void measureLn(const std::vector<double> &x, SBounds &b) {
    std::vector<double> y(x.size());
    K::log(y.data(), x.data(), static_cast<int>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double e = ulpError(y[i], std::log(static_cast<long double>(x[i])));
        ASSERT_LT(e, 1.0) << "ln " << x[i] << " = " << y[i];
        b.lnError = std::max(b.lnError, e);
    }
    b.lnCount += static_cast<long>(x.size());
}

void measureExp(const std::vector<double> &x, SBounds &b) {
    std::vector<double> y(x.size());
    K::exp(y.data(), x.data(), static_cast<int>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double e = ulpError(y[i], std::exp(static_cast<long double>(x[i])));
        ASSERT_LT(e, 1.0) << "exp " << x[i] << " = " << y[i];
        b.expError = std::max(b.expError, e);
    }
    b.expCount += static_cast<long>(x.size());
}

} // namespace

// The stage's own ln and exp stay within 1 ulp of the long-double values over every double: the special values
// and the ends of the ranges, every binade for ln and the whole finite range for exp, and the arguments that the
// kernel hands them at every corner of the parameter ranges.
TEST(CORVELDedozKernels, OwnLnAndExpStayWithinOneUlpOverTheKernelsWholeInputRange) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min(), minNormal = std::numeric_limits<double>::min();
    const double big = std::numeric_limits<double>::max(), sqrtHalf = std::sqrt(0.5);
    SBounds b;

    std::vector<double> lnTable{0.0,
                                -0.0,
                                tiny,
                                2 * tiny,
                                3 * tiny,
                                minNormal,
                                std::nextafter(minNormal, 0.0),
                                minNormal * 1.5,
                                0.5,
                                sqrtHalf,
                                std::nextafter(sqrtHalf, 0.0),
                                std::nextafter(sqrtHalf, 1.0),
                                std::nextafter(1.0, 0.0),
                                1.0,
                                std::nextafter(1.0, 2.0),
                                std::sqrt(2.0),
                                std::nextafter(std::sqrt(2.0), 0.0),
                                2.0,
                                3.0,
                                10.0,
                                1e300,
                                big,
                                inf,
                                -tiny,
                                -1.0,
                                -big,
                                -inf,
                                nan};
    std::mt19937_64 rng(46);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    for (int e = -1074; e <= 1023; ++e)
        for (int j = 0; j < 6; ++j)
            lnTable.push_back(std::ldexp(mantissa(rng), e));
    for (int j = 1; j < 2000; ++j) // around 1, where ln is smallest
        lnTable.push_back(1.0 + (j - 1000) * 1e-6 * mantissa(rng));
    measureLn(lnTable, b);

    std::vector<double> expTable{0.0,
                                 -0.0,
                                 tiny,
                                 -tiny,
                                 0x1p-28,
                                 -0x1p-28,
                                 0.5 * std::numbers::ln2,
                                 0.34657359027997264,
                                 1.0,
                                 -1.0,
                                 709.782712893383973096,
                                 709.7827128933841,
                                 710.0,
                                 -708.3964185322641,
                                 -745.1332191019411,
                                 -745.1332191019412,
                                 -745.14,
                                 -746.0,
                                 -1e300,
                                 1e300,
                                 inf,
                                 -inf,
                                 nan};
    std::uniform_real_distribution<double> range(-746.0, 710.0);
    for (int j = 0; j < 20000; ++j)
        expTable.push_back(range(rng));
    std::uniform_real_distribution<double> small(-1.0, 1.0);
    for (int j = 0; j < 4000; ++j)
        expTable.push_back(small(rng) * std::ldexp(1.0, -(j % 60)));
    measureExp(expTable, b);

    // The kernel's own arguments at the corners: ln of the scaled plate current and of exp - 1, exp of the
    // current law and of the plate term.
    std::vector<double> lnArgs, expArgs;
    for (SModel m : cornerModels()) {
        for (int mode : {0, 1}) {
            m.mode = mode;
            const Record r = makeRecord(m);
            for (double amplitude : {0.05, 1.0, 40.0}) {
                const SPair p = analytic(16, 5, amplitude, 0.1);
                for (int i = 0; i < 16; ++i) {
                    const std::array<double, 4> a = lnExpArguments(r, p.s[i], p.h[i]);
                    lnArgs.push_back(a[0]);
                    expArgs.push_back(a[1]);
                    expArgs.push_back(a[2]);
                    lnArgs.push_back(a[3]);
                }
            }
        }
    }
    measureLn(lnArgs, b);
    measureExp(expArgs, b);

    // Exact where the result is exact, and the special values as IEEE has them.
    EXPECT_EQ(ownLog(1.0), 0.0);
    EXPECT_EQ(ownExp(0.0), 1.0);
    EXPECT_EQ(ownExp(-0.0), 1.0);
    EXPECT_EQ(ownLog(0.0), -inf);
    EXPECT_EQ(ownLog(-0.0), -inf);
    EXPECT_EQ(ownLog(inf), inf);
    EXPECT_TRUE(std::isnan(ownLog(-1.0)));
    EXPECT_TRUE(std::isnan(ownLog(nan)));
    EXPECT_EQ(ownExp(inf), inf);
    EXPECT_EQ(ownExp(-inf), 0.0);
    EXPECT_EQ(ownExp(710.0), inf);
    EXPECT_EQ(ownExp(-746.0), 0.0);
    EXPECT_TRUE(std::isnan(ownExp(nan)));
    EXPECT_GT(ownExp(-745.0), 0.0);
    EXPECT_LT(ownExp(709.78), inf);
    // The worst cases measured: 0.74 ulp for ln, 0.83 ulp for exp.
    EXPECT_GT(b.lnCount, 700000);
    EXPECT_GT(b.expCount, 700000);
}

// Every code path gives the same bits, whole vectors and the padded last samples alike.
TEST(CORVELDedozKernels, EveryCodePathGivesTheSameSamples) {
    using tarn::CFFTKit;
    const CFFTKit::ECodePath saved = CFFTKit::codePath();
    const std::vector<CFFTKit::ECodePath> paths = tarn::test::availableCodePaths();
    if (paths.size() < 2)
        GTEST_SKIP() << "one code path on this processor";
    const std::vector<SModel> models = cornerModels();
    std::vector<double> args;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> range(-800.0, 800.0);
    for (int j = 0; j < 4099; ++j)
        args.push_back(j % 3 ? range(rng) : std::ldexp(range(rng), j % 2000 - 1000));
    std::vector<std::vector<double>> outputs(paths.size());
    for (std::size_t pass = 0; pass < paths.size(); ++pass) {
        ASSERT_EQ(CFFTKit::selectCodePath(paths[pass]), CFFTKit::EStatus::ok);
        for (std::size_t c = 0; c < models.size(); c += 37) {
            SModel m = models[c];
            m.mode = static_cast<int>(c & 1);
            const Record r = makeRecord(m);
            outputs[pass].push_back(r[K::kEg0]);
            for (int n : {1, 2, 3, 5, 67, 131}) {
                const std::vector<double> y = run(r, analytic(n, 1, 1.5, 0.2));
                outputs[pass].insert(outputs[pass].end(), y.begin(), y.end());
            }
        }
        std::vector<double> y(args.size());
        K::log(y.data(), args.data(), static_cast<int>(args.size()));
        outputs[pass].insert(outputs[pass].end(), y.begin(), y.end());
        K::exp(y.data(), args.data(), static_cast<int>(args.size()));
        outputs[pass].insert(outputs[pass].end(), y.begin(), y.end());
    }
    CFFTKit::selectCodePath(saved);
    for (std::size_t pass = 1; pass < paths.size(); ++pass) {
        SCOPED_TRACE(tarn::test::codePathName(paths[pass]));
        ASSERT_EQ(outputs[0].size(), outputs[pass].size());
        for (std::size_t i = 0; i < outputs[0].size(); ++i) {
            if (!(std::isnan(outputs[0][i]) && std::isnan(outputs[pass][i]))) {
                ASSERT_EQ(outputs[0][i], outputs[pass][i]) << i;
            }
        }
    }
}

// ln and exp take a shorter way through vectors whose lanes all lie in the plain ranges: it gives the bits of the
// full way, which runs wherever a lane holds another value. Lanes 1 and 3 of every group of four hold such a
// value here, so every vector of either code path takes the full way for lanes 0 and 2; alone, they take the
// short one. The values span the plain ranges up to their edges.
TEST(CORVELDedozKernels, PlainVectorsOfLnAndExpGiveTheBitsOfTheFullWay) {
    using tarn::CFFTKit;
    const CFFTKit::ECodePath saved = CFFTKit::codePath();
    const double nan = std::numeric_limits<double>::quiet_NaN(), minNormal = std::numeric_limits<double>::min();
    std::mt19937_64 rng(47);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0), range(-708.0, 709.0);
    std::vector<double> lnPlain, expPlain;
    for (int e = -1022; e <= 1023; ++e)
        lnPlain.push_back(std::ldexp(mantissa(rng), e));
    for (double edge : {minNormal, std::nextafter(minNormal, 1.0), std::numeric_limits<double>::max(), 1.0,
                        std::nextafter(1.0, 0.0), std::sqrt(0.5), std::sqrt(2.0), 0.5})
        lnPlain.push_back(edge);
    for (int j = 0; j < 4000; ++j)
        expPlain.push_back(j % 5 == 0 ? std::ldexp(range(rng), -(j % 60)) : range(rng));
    for (double edge : {std::nextafter(-708.0, 0.0), std::nextafter(709.0, 0.0), 0.0, -0.0, 1e-300, -1e-300})
        expPlain.push_back(edge);
    const auto check = [](void (*f)(double *, const double *, int), std::vector<double> plain, const double *others,
                          const char *what) {
        plain.resize((plain.size() + 3) / 4 * 4, 1.0);
        std::vector<double> mixed = plain;
        for (std::size_t i = 0; i < mixed.size(); i += 4) {
            mixed[i + 1] = others[(i / 4) % 3];
            mixed[i + 3] = others[(i / 4 + 1) % 3];
        }
        const int n = static_cast<int>(plain.size());
        std::vector<double> shortWay(n), fullWay(n);
        f(shortWay.data(), plain.data(), n);
        f(fullWay.data(), mixed.data(), n);
        for (int i = 0; i < n; i += 2)
            ASSERT_EQ(std::memcmp(&shortWay[i], &fullWay[i], sizeof(double)), 0)
                << what << " of " << plain[i] << ": " << shortWay[i] << " against " << fullWay[i];
    };
    const double lnOthers[] = {nan, 0.0, 1e-310}, expOthers[] = {nan, 800.0, -740.0};
    for (CFFTKit::ECodePath path : tarn::test::availableCodePaths()) {
        ASSERT_EQ(CFFTKit::selectCodePath(path), CFFTKit::EStatus::ok);
        check(K::log, lnPlain, lnOthers, "ln");
        check(K::exp, expPlain, expOthers, "exp");
    }
    CFFTKit::selectCodePath(saved);
}

TEST(CORVELDedozKernels, NonFiniteAndExtremeInputsGiveFiniteOutput) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> s{nan, inf, -inf, 1e300, -1e300, 1e-300, 0.5, nan, 0.0};
    const std::vector<double> h{0.5, 0.0, 1.0, 1e300, 0.0, -1e-300, inf, nan, 0.0};
    for (int mode : {0, 1}) {
        SModel m;
        m.mode = mode;
        const Record r = makeRecord(m);
        std::vector<double> y(s.size());
        K::process(y.data(), r.data(), s.data(), h.data(), static_cast<int>(s.size()));
        for (double v : y)
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_EQ(y[8], 0.0);
    }
}

TEST(CORVELDedozKernels, ProcessReadsOnlyThePreparedValues) {
    Record r = makeRecord(SModel{});
    const SPair p = analytic(256, 3, 0.8);
    const std::vector<double> before = run(r, p);
    r[K::kMu] = 3;
    r[K::kVGain] = 4;
    r[K::kMult] = 2;
    r[K::kVoltage] = 0.3;
    r[K::kCurrent] = 0.9;
    r[K::kIMin] = 4;
    EXPECT_EQ(run(r, p), before);
    K::prepare(r.data());
    EXPECT_NE(run(r, p), before);

    double out = 42;
    K::process(&out, r.data(), p.s.data(), p.h.data(), 0);
    K::process(&out, r.data(), p.s.data(), p.h.data(), -2);
    EXPECT_EQ(out, 42);
}

TEST(CORVELDedozKernels, KernelsAreInTheTableAndRunTheArrayRoutinesOnAContext) {
    EXPECT_EQ(tarn::ORVEL_koreni.bufferCount, 1u);
    EXPECT_EQ(tarn::ORVEL_koreni.outputMask, 0x1u);
    EXPECT_EQ(tarn::ORVEL_dedoz.bufferCount, 4u);
    EXPECT_EQ(tarn::ORVEL_dedoz.outputMask, 0x3u);
    EXPECT_EQ(tarn::CORVELKernelTable::global().find("ORVEL_koreni"), &tarn::ORVEL_koreni);
    EXPECT_EQ(tarn::CORVELKernelTable::global().find("ORVEL_dedoz"), &tarn::ORVEL_dedoz);

    SModel m;
    m.mode = 1;
    const Record r = makeRecord(m);
    const SPair p = analytic(256, 3, 0.7);
    const std::vector<double> expect = run(r, p);

    std::unique_ptr<tarn::CORVELContext> context(new tarn::CORVELContext());
    const int32_t record = context->acquireBuffer(K::kRecordBytes), out = context->acquireBuffer(256 * 8);
    const int32_t s = context->acquireBuffer(256 * 8), h = context->acquireBuffer(256 * 8);
    std::copy(r.begin(), r.begin() + K::kOutScale, context->bufferSamples(record));
    std::copy(p.s.begin(), p.s.end(), context->bufferSamples(s));
    std::copy(p.h.begin(), p.h.end(), context->bufferSamples(h));
    context->queueKernel(tarn::ORVEL_koreni, 0, 44100, record);
    context->queueKernel(tarn::ORVEL_dedoz, 256, 0, out, record, s, h);
    const double *y = context->bufferSamples(out);
    EXPECT_EQ(std::vector<double>(y, y + 256), expect);

    // Without its partner the stage is silent for the block.
    tarn::test::DebugLogCapture log;
    context->queueKernel(tarn::ORVEL_dedoz, 256, 0, out, record, s, tarn::kORVELNoBuffer);
    EXPECT_EQ(std::vector<double>(y, y + 256), std::vector<double>(256, 0.0));
}
