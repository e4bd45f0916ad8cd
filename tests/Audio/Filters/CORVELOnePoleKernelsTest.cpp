/*
 * Checks the one-pole filter kernels in three forms: low-pass, high-pass, and high-pass scaled by
 * a gain. init turns b0, b1, a1 into a state record holding alpha (1 + a1), a gain, the running
 * value and a fade length of 15 ms at the rate. update posts new coefficients, and process reaches
 * them through a raised-cosine fade counted down per sample; updates that arrive mid-fade wait,
 * and only the latest is kept. The tests compare against a long double difference equation, trace
 * fades sample by sample, and check chunking, zero counts, missing coefficient buffers, the kernel
 * table, runs queued on a context, and the stereo-pair variants.
 */
#include "Audio/Filters/CORVELOnePoleKernels.h"

#include "Audio/Filters/ORVELKernelHelpers.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELKernelTable.h"
#include "Support/DebugLogCapture.h"
#include "Support/PairKernelCheck.h"
#include "Support/RandomSignal.h"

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
#include <string>
#include <vector>

using tarn::CORVELOnePoleKernels;
using EForm = CORVELOnePoleKernels::EForm;
using Coeffs = std::array<double, 3>; // b0, b1, a1
using tarn::test::randomSignal;

namespace {

// Every loop over forms runs all three.
constexpr EForm kForms[] = {EForm::lowPass, EForm::highPass, EForm::highPassGain};

// The one-pole designs the kernels run: low-pass at half power at `freq`, the matching high-pass, and that
// high-pass scaled to be 3 dB down at `freq`.
Coeffs design(EForm form, double freq, double fs) {
    // w0 is the cut-off in radians per sample. For example, at fs / 4, cos w0 = 0, so k = 2, g =
    // sqrt(3) - 1 (about 0.732), p = 0.268 and q = -0.268.
    const double w0 = freq * 6.283185307179586 / fs;
    const double k = 2 - std::cos(w0);
    const double g = (1 - k) + std::sqrt(k * k - 1);
    const double p = 1 - g, q = 0 - p;
    switch (form) {
    case EForm::lowPass:
        // Low-pass: a1 = q = g - 1, so y = g x + (1 - g) y1.
        return {g, 0, q};
    case EForm::highPass:
        // High-pass: y = p (x - x1 + y1), with the low-pass pole at p = 1 - g and a zero at DC.
        return {p, q, q};
    case EForm::highPassGain: {
        const double c = std::cos(w0), s = std::sin(w0);
        // num and den are the squared magnitudes of p + q e^{-j w0} and 1 + q e^{-j w0}, so num /
        // den is the high-pass power gain at w0. S rescales the section so that its magnitude
        // there becomes the 3 dB-down level.
        const double num = (p + c * q) * (p + c * q) + (s * q) * (s * q);
        const double den = (c * q + 1) * (c * q + 1) + (s * q) * (s * q);
        const double S = 0.7079457843841379 / std::sqrt(num / den);
        return {p * S, S * q, q};
    }
    }
    // Reached only for a value outside the three forms; all coefficients are then zero.
    return {};
}

// y = b0 x + b1 x1 - a1 y1 in extended precision.
std::vector<double> differenceEquation(const Coeffs &c, const std::vector<double> &x) {
    // x1 and y1 start at zero, matching the zero value that init stores, so the reference and the
    // kernel begin alike.
    long double x1 = 0, y1 = 0;
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const long double v = (long double)c[0] * x[i] + (long double)c[1] * x1 - (long double)c[2] * y1;
        x1 = x[i];
        y1 = v;
        y[i] = static_cast<double>(v);
    }
    return y;
}

struct SState {
    // Zero-initialised here; initState overwrites it with NaN before init.
    std::array<double, CORVELOnePoleKernels::kStateElements> r{};
    double *data() { return r.data(); }
    // The fade counter and the fade length are int32 fields inside double slots, read through the
    // record helper.
    int counter() const { return tarn::readRecordInt32(r.data(), CORVELOnePoleKernels::kFadeCounter); }
    int fadeLength() const {
        return tarn::readRecordInt32(r.data(), CORVELOnePoleKernels::kFlags, CORVELOnePoleKernels::kFadeLengthOffset);
    }
};

SState initState(const Coeffs &c, double rate) {
    SState s;
    // The NaN fill makes any slot that init leaves unset visible.
    s.r.fill(std::numeric_limits<double>::quiet_NaN());
    CORVELOnePoleKernels::init(s.data(), c.data(), rate);
    return s;
}

struct SUpdate {
    std::size_t position;
    Coeffs coeffs;
};

std::vector<double> runKernel(EForm form, SState &st, const std::vector<double> &x, const std::vector<SUpdate> &updates,
                              const std::vector<int> &chunks) {
    // NaN fill, so any sample the kernel fails to write shows up as a mismatch.
    std::vector<double> y(x.size(), std::numeric_limits<double>::quiet_NaN());
    std::size_t pos = 0, u = 0, c = 0;
    while (pos < x.size()) {
        // Every update scheduled at this position is applied in order before the block, so several
        // at one position act like back-to-back update calls.
        while (u < updates.size() && updates[u].position == pos)
            CORVELOnePoleKernels::update(st.data(), updates[u++].coeffs.data());
        std::size_t len = static_cast<std::size_t>(chunks[c++ % chunks.size()]);
        len = std::min(len, x.size() - pos);
        // Blocks stop at the next update position, so each update lands on exactly its sample
        // whatever the chunk pattern.
        if (u < updates.size())
            len = std::min(len, updates[u].position - pos);
        CORVELOnePoleKernels::process(form, y.data() + pos, st.data(), x.data() + pos, static_cast<int>(len));
        pos += len;
    }
    return y;
}

} // namespace

TEST(CORVELOnePoleKernels, EachFormFiltersLikeItsDifferenceEquation) {
    const double freqs[] = {7, 150, 2000, 15000};
    for (EForm form : kForms) {
        for (double f : freqs) {
            const Coeffs c = design(form, f, 44100);
            const std::vector<double> x = randomSignal(4000, static_cast<unsigned>(f));
            const std::vector<double> ref = differenceEquation(c, x);
            SState st = initState(c, 44100);
            // Blocks of 129, 1 and 7 in turn cover long, single-sample and odd runs.
            const std::vector<double> y = runKernel(form, st, x, {}, {129, 1, 7});
            for (std::size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR(y[i], ref[i], 1e-12) << int(form) << " f " << f << " at " << i;
        }
    }
}

TEST(CORVELOnePoleKernels, InitDerivesAlphaAndGainAndAFifteenMillisecondFade) {
    const Coeffs hp = design(EForm::highPass, 7, 44100);
    SState st = initState(hp, 44100);
    // In the high-pass design a1 = q = g - 1, so alpha is g and the gain q / q is 1.
    EXPECT_EQ(st.r[CORVELOnePoleKernels::kAlpha], 1 + hp[2]);
    EXPECT_EQ(st.r[CORVELOnePoleKernels::kGain], 1.0);
    EXPECT_EQ(st.r[CORVELOnePoleKernels::kValue], 0.0);
    EXPECT_EQ(st.counter(), 0);

    struct SCase {
        double rate;
        int length;
    } cases[] = {{44100, 662}, {48000, 720}, {88200, 1323}, {96000, 1440}, {192000, 2880}, {34, 1}, {33, 0}, {0, 0}};
    for (const SCase &k : cases)
        EXPECT_EQ(initState(hp, k.rate).fadeLength(), k.length) << k.rate;
}

TEST(CORVELOnePoleKernels, AFadeGlidesAlphaAndGainToTheTargetInNSamples) {
    const double rate = 44100;
    const Coeffs from = design(EForm::highPassGain, 100, rate), to = design(EForm::highPassGain, 3000, rate);
    SState st = initState(from, rate);
    std::vector<double> x = randomSignal(2000, 1), y(2000);
    CORVELOnePoleKernels::process(EForm::highPassGain, y.data(), st.data(), x.data(), 100);
    CORVELOnePoleKernels::update(st.data(), to.data());
    // update arms the fade with the full 662-sample count.
    EXPECT_EQ(st.counter(), 662);
    CORVELOnePoleKernels::process(EForm::highPassGain, y.data() + 100, st.data(), x.data() + 100, 661);
    EXPECT_EQ(st.counter(), 1);
    // After 661 of the 662 fade samples the stored alpha still holds the source value; it switches
    // on the last sample.
    EXPECT_EQ(st.r[CORVELOnePoleKernels::kAlpha], 1 + from[2]);
    CORVELOnePoleKernels::process(EForm::highPassGain, y.data() + 761, st.data(), x.data() + 761, 1);
    EXPECT_EQ(st.counter(), 0);
    EXPECT_EQ(st.r[CORVELOnePoleKernels::kAlpha], 1 + to[2]);
    EXPECT_EQ(st.r[CORVELOnePoleKernels::kGain], to[1] / to[2]);

    // Afterwards: the plain recurrence with the new alpha and gain.
    double s = st.r[CORVELOnePoleKernels::kValue];
    // s resumes from the stored value, so the hand-written recurrence must match the kernel bit
    // for bit.
    const double alpha = 1 + to[2], g = to[1] / to[2];
    CORVELOnePoleKernels::process(EForm::highPassGain, y.data() + 762, st.data(), x.data() + 762, 300);
    for (int i = 762; i < 1062; ++i) {
        s = s + (x[i] - s) * alpha;
        // Gained high-pass: the input minus the low-passed state, times the gain.
        ASSERT_EQ(y[i], (x[i] - s) * g) << i;
    }
}

TEST(CORVELOnePoleKernels, FadeWeightsFollowTheRaisedCosine) {
    // A low-pass on a constant input holds its state at the input whatever alpha does; the high-pass with gain
    // therefore shows the gain's glide directly once the state has settled.
    const double rate = 4000;                                        // fade of 60 samples
    // from has b1 = -0.25 and a1 = -0.5, so alpha is 0.5 and the gain is -0.25 / -0.5 = 0.5; to
    // has b1 = -1 and gain 2. With equal alphas the state decays the same way through the fade,
    // and only the gain moves.
    const Coeffs from{0, 0.5 * -0.5, -0.5}, to{0, 2.0 * -0.5, -0.5}; // alpha 0.5, gain 0.5 -> 2
    SState st = initState(from, rate);
    std::vector<double> x(200, 0.0), y(200);
    x[0] = 1.0; // an impulse, then silence: (x - s) = -s decays by half per sample
    CORVELOnePoleKernels::process(EForm::highPassGain, y.data(), st.data(), x.data(), 1);
    CORVELOnePoleKernels::update(st.data(), to.data());
    CORVELOnePoleKernels::process(EForm::highPassGain, y.data() + 1, st.data(), x.data() + 1, 61);
    for (int m = 0; m < 60; ++m) {
        // w = 0.5 cos(m pi / 60). m = 0 gives w = 0.5 and the old gain 0.5; m = 30 gives w = 0 and
        // the midpoint 1.25; the weights would reach 2 at m = 60.
        const double w = 0.5 * std::sin(std::numbers::pi / 2 + m * std::numbers::pi / 60);
        const double gain = (0.5 - w) * 2.0 + (w + 0.5) * 0.5;
        const double s = std::ldexp(0.5, -(m + 1)); // state after m + 2 samples of alpha 0.5
        ASSERT_NEAR(y[1 + m], -s * gain, 1e-12 * s) << m;
    }
    // At sample 61 the fade is over and the gain is exactly 2: the state 0.5^62 times -2.
    EXPECT_EQ(y[61], -std::ldexp(0.5, -61) * 2.0);
}

TEST(CORVELOnePoleKernels, UpdatesDuringAFadeWaitAndOnlyTheLatestSurvives) {
    const double rate = 4000; // fade of 60 samples
    const Coeffs a = design(EForm::lowPass, 100, rate), b = design(EForm::lowPass, 200, rate),
                 c = design(EForm::lowPass, 300, rate), d = design(EForm::lowPass, 400, rate);
    SState st = initState(a, rate);
    const std::vector<double> x = randomSignal(200, 3);
    std::vector<double> y(200);
    // b starts a 60-sample fade at once, since nothing is fading yet.
    CORVELOnePoleKernels::update(st.data(), b.data());
    CORVELOnePoleKernels::process(EForm::lowPass, y.data(), st.data(), x.data(), 5);
    // c and d arrive at sample 5 while b's fade runs, so both must wait.
    CORVELOnePoleKernels::update(st.data(), c.data());
    CORVELOnePoleKernels::update(st.data(), d.data());
    CORVELOnePoleKernels::process(EForm::lowPass, y.data() + 5, st.data(), x.data() + 5, 55);
    // After 60 samples b's fade is complete. d, the latest waiting set, has become the target with
    // a full count, and c never takes effect.
    EXPECT_EQ(st.r[CORVELOnePoleKernels::kAlpha], 1 + b[2]);
    EXPECT_EQ(st.r[CORVELOnePoleKernels::kAlphaTarget], 1 + d[2]);
    EXPECT_EQ(st.counter(), 60);
    CORVELOnePoleKernels::process(EForm::lowPass, y.data() + 60, st.data(), x.data() + 60, 60);
    EXPECT_EQ(st.r[CORVELOnePoleKernels::kAlpha], 1 + d[2]);
    EXPECT_EQ(st.counter(), 0);
}

TEST(CORVELOnePoleKernels, OneBlockAndIrregularChunksGiveTheSameOutput) {
    std::mt19937_64 rng(12);
    for (EForm form : kForms) {
        // At 48000 the fade is 720 samples, so the update at 300 arrives while the one from 50 is
        // still fading, and the one at 1600 while 1500's is.
        const std::vector<SUpdate> updates{{50, design(form, 500, 48000)},
                                           {300, design(form, 20, 48000)},
                                           {1500, design(form, 9000, 48000)},
                                           {1600, design(form, 40, 48000)}};
        const std::vector<double> x = randomSignal(5000, 21);
        SState a = initState(design(form, 1000, 48000), 48000), b = a;
        // One chunk of 1 << 20 makes each block run to the next update or to the end.
        const std::vector<double> whole = runKernel(form, a, x, updates, {1 << 20});
        std::vector<int> chunks;
        std::uniform_int_distribution<int> len(1, 61);
        for (int i = 0; i < 100; ++i)
            chunks.push_back(len(rng));
        const std::vector<double> split = runKernel(form, b, x, updates, chunks);
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(split[i], whole[i]) << int(form) << " at " << i;
        // The whole state records must match as well as the samples.
        EXPECT_EQ(a.r, b.r);
    }
}

TEST(CORVELOnePoleKernels, WithoutAFadeLengthUpdatesNeverReachTheActivePair) {
    // At a rate of 20 the fade length is round(0.3) = 0. Updates then never take effect: the
    // output and alpha stay those of a.
    const Coeffs a = design(EForm::highPass, 5, 20), b = design(EForm::highPass, 1, 20);
    SState st = initState(a, 20), plain = initState(a, 20);
    const std::vector<double> x = randomSignal(100, 4);
    EXPECT_EQ(runKernel(EForm::highPass, st, x, {{0, b}, {30, b}}, {17}),
              runKernel(EForm::highPass, plain, x, {}, {17}));
    EXPECT_EQ(st.r[CORVELOnePoleKernels::kAlpha], 1 + a[2]);
}

TEST(CORVELOnePoleKernels, NonPositiveCountsTouchNothing) {
    SState st = initState(design(EForm::lowPass, 100, 44100), 44100);
    // A pending update shows that the zero-count calls also leave a waiting fade untouched.
    CORVELOnePoleKernels::update(st.data(), design(EForm::lowPass, 200, 44100).data());
    const SState before = st;
    double out = 5;
    const double in = 1;
    for (EForm form : kForms) {
        CORVELOnePoleKernels::process(form, &out, st.data(), &in, 0);
        CORVELOnePoleKernels::process(form, &out, st.data(), &in, -1);
    }
    EXPECT_EQ(st.r, before.r);
    EXPECT_EQ(out, 5);
}

TEST(CORVELOnePoleKernels, DescriptorsAreInTheKernelTable) {
    struct SRow {
        const tarn::CORVELKernel *kernel;
        const char *name;
        unsigned buffers, mask;
    } rows[] = {{&tarn::ORVEL_fltlphp1i, "ORVEL_fltlphp1i", 2, 0x1},
                {&tarn::ORVEL_fltlphp1u, "ORVEL_fltlphp1u", 2, 0x1},
                {&tarn::ORVEL_fltlp1, "ORVEL_fltlp1", 3, 0x3},
                {&tarn::ORVEL_flthp1, "ORVEL_flthp1", 3, 0x3},
                {&tarn::ORVEL_flthp1g, "ORVEL_flthp1g", 3, 0x3}};
    // Setup kernels take state and coefficients and write only the state (mask 0x1). Filter
    // kernels take output, state and input and write output and state (mask 0x3).
    for (const SRow &r : rows) {
        EXPECT_STREQ(r.kernel->name, r.name);
        EXPECT_EQ(r.kernel->bufferCount, r.buffers) << r.name;
        EXPECT_EQ(r.kernel->outputMask, r.mask) << r.name;
        EXPECT_EQ(tarn::CORVELKernelTable::global().find(r.name), r.kernel) << r.name;
    }
}

TEST(CORVELOnePoleKernels, QueuedOnAContextTheKernelsRunTheArrayRoutines) {
    std::unique_ptr<tarn::CORVELContext> context(new tarn::CORVELContext());
    const struct {
        const tarn::CORVELKernel *kernel;
        EForm form;
    } kinds[] = {{&tarn::ORVEL_fltlp1, EForm::lowPass},
                 {&tarn::ORVEL_flthp1, EForm::highPass},
                 {&tarn::ORVEL_flthp1g, EForm::highPassGain}};
    for (const auto &kind : kinds) {
        const Coeffs first = design(kind.form, 300, 8000), second = design(kind.form, 40, 8000);
        const std::vector<double> x = randomSignal(1000, 23);
        SState st = initState(first, 8000);
        const std::vector<double> expect = runKernel(kind.form, st, x, {{400, second}}, {200});

        // 104 bytes is 13 doubles, the state record that the missing-buffer test also fills.
        const int32_t coeffs = context->acquireBuffer(3 * 8), state = context->acquireBuffer(104);
        const int32_t in = context->acquireBuffer(1000 * 8), out = context->acquireBuffer(1000 * 8);
        std::copy(first.begin(), first.end(), context->bufferSamples(coeffs));
        std::copy(x.begin(), x.end(), context->bufferSamples(in));
        // init takes the rate as the numeric argument with a count of 0.
        context->queueKernel(tarn::ORVEL_fltlphp1i, 0, 8000, state, coeffs);
        for (int block = 0; block < 5; ++block) {
            // New coefficients before block 2, at sample 400, mirror runKernel's update at 400
            // with 200-sample chunks.
            if (block == 2) {
                std::copy(second.begin(), second.end(), context->bufferSamples(coeffs));
                context->queueKernel(tarn::ORVEL_fltlphp1u, 0, 0, state, coeffs);
            }
            // Offset handles move each block's output and input 200 samples further into the same
            // buffers.
            context->queueKernel(*kind.kernel, 200, 0, tarn::orvelOffsetHandle(out, block * 200 * 8), state,
                                 tarn::orvelOffsetHandle(in, block * 200 * 8));
        }
        const double *y = context->bufferSamples(out);
        EXPECT_EQ(std::vector<double>(y, y + 1000), expect) << int(kind.form);
        // Released before the next form acquires its own buffers.
        for (int32_t h : {coeffs, state, in, out})
            context->releaseBuffer(h);
    }
}

TEST(CORVELOnePoleKernels, WithoutItsCoefficientBufferASectionTakesItsNeutralSetting) {
    tarn::test::DebugLogCapture log;
    std::unique_ptr<tarn::CORVELContext> context(new tarn::CORVELContext());
    const int32_t state = context->acquireBuffer(104);
    const int32_t in = context->acquireBuffer(64 * 8), out = context->acquireBuffer(64 * 8);
    const std::vector<double> x = randomSignal(64, 2);
    std::copy(x.begin(), x.end(), context->bufferSamples(in));
    const double *y = context->bufferSamples(out);
    const struct {
        const tarn::CORVELKernel *kernel;
        bool passes;
    } kinds[] = {{&tarn::ORVEL_fltlp1, false}, {&tarn::ORVEL_flthp1, true}, {&tarn::ORVEL_flthp1g, false}};
    for (const auto &kind : kinds) {
        // The state is NaN before each init, so nothing carries over from the previous kind.
        std::fill_n(context->bufferSamples(state), 13, std::numeric_limits<double>::quiet_NaN());
        // With no coefficient buffer, init leaves a neutral section: the low-pass and the gained
        // high-pass give silence, and the plain high-pass passes its input unchanged.
        context->queueKernel(tarn::ORVEL_fltlphp1i, 0, 44100, state, tarn::kORVELNoBuffer);
        context->queueKernel(*kind.kernel, 64, 0, out, state, in);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(y[i], kind.passes ? x[i] : 0.0) << kind.kernel->name << " " << i;
    }
}

// The stereo-pair loop against two single calls, bit for bit (samples and whole state records after every
// block): every form, unlike sections and states per channel, blocks of 1, odd and long lengths, fades in one
// channel only, in both at once, pending pairs, and states that decay through the denormal range.
TEST(CORVELOnePoleKernels, APairCallGivesTheSamplesAndStatesOfTwoSingleCalls) {
    // Each case names a block schedule and whether both states start subnormal.
    const tarn::test::PairSchedule cases[] = {
        {"steady", {{1, false, false}, {7, false, false}, {4096, false, false}, {3, false, false}}, false},
        {"denormal", {{1, false, false}, {513, false, false}, {4000, false, false}}, true},
        {"fadeLeftOnly", {{5, false, false}, {100, true, false}, {1, false, false}, {4099, false, false}}, false},
        {"fadeRightOnly", {{64, false, true}, {333, false, false}, {17, false, false}}, false},
        {"fadesInStep", {{9, true, true}, {1, false, false}, {110, false, false}, {801, false, false}}, false},
        {"pendingPairs",
         {{3, true, true}, {60, true, false}, {150, false, true}, {1, true, true}, {2000, false, false}},
         false},
        {"fadeFromDenormal", {{31, true, true}, {700, false, false}}, true},
    };
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> freq(5.0, 3000.0);
    for (EForm form : kForms) {
        for (const tarn::test::PairSchedule &c : cases) {
            const std::string what = std::to_string(static_cast<int>(form)) + "/" + c.name;
            SState left = initState(design(form, freq(rng), 8000), 8000);
            SState right = initState(design(form, freq(rng), 8000), 8000);
            if (c.denormal) {
                // Both values lie below the smallest normal double (about 2.2e-308), so the pair
                // loop must treat subnormal states as the single calls do.
                left.r[CORVELOnePoleKernels::kValue] = 3.1e-310;
                right.r[CORVELOnePoleKernels::kValue] = -4.9e-322;
            }
            tarn::test::PairSubnormals subnormals;
            ASSERT_NO_FATAL_FAILURE(tarn::test::expectPairMatchesSingles<CORVELOnePoleKernels>(
                form, what, left, right, c, [&] { return design(form, freq(rng), 8000); }, subnormals));
            if (c.denormal) {
                // A nonzero count shows that subnormal values actually appeared during the run.
                EXPECT_GT(subnormals.left + subnormals.right, 0) << what;
            }
        }
    }
}

TEST(CORVELOnePoleKernels, PairKernelsWriteLeftThenRightIntoOneBlockAndAreInTheKernelTable) {
    std::unique_ptr<tarn::CORVELContext> context(new tarn::CORVELContext());
    const struct {
        const tarn::CORVELKernel *kernel;
        const char *name;
        EForm form;
    } kinds[] = {{&tarn::ORVEL_fltlp1pair, "ORVEL_fltlp1pair", EForm::lowPass},
                 {&tarn::ORVEL_flthp1pair, "ORVEL_flthp1pair", EForm::highPass},
                 {&tarn::ORVEL_flthp1gpair, "ORVEL_flthp1gpair", EForm::highPassGain}};
    for (const auto &kind : kinds) {
        const Coeffs cl = design(kind.form, 200, 8000), cr = design(kind.form, 1500, 8000);
        SState left = initState(cl, 8000), right = initState(cr, 8000);
        // Cut-offs and inputs differ per channel, so any mix-up of left and right would show.
        const std::vector<double> xl = randomSignal(301, 21), xr = randomSignal(301, 22);
        std::vector<double> yl(301), yr(301);
        CORVELOnePoleKernels::process(kind.form, yl.data(), left.data(), xl.data(), 301);
        CORVELOnePoleKernels::process(kind.form, yr.data(), right.data(), xr.data(), 301);
        // The reference outputs come from two single calls over all 301 samples, which the pair
        // kernel run on the context must reproduce.
        tarn::test::expectPairKernelRun(*context, {kind.kernel, kind.name, &tarn::ORVEL_fltlphp1i, 104, 1,
                                                   std::vector<double>(cl.begin(), cl.end()),
                                                   std::vector<double>(cr.begin(), cr.end()), xl, xr, yl, yr});
    }
}
