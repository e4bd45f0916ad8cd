/*
 * Tests the biquad section kernels against two reference models. The first is an
 * extended-precision direct-form difference equation for steady filtering. The second is a
 * sample-by-sample model of the coefficient fade, used for bit-exact comparison on every code
 * path. A state record is created with init, retargeted with update and advanced with process or
 * processPair. runKernel and SModel replay the same update schedule so kernel output can be
 * compared sample for sample. Later tests queue the same routines as kernels on a context through
 * buffer handles, and check the table descriptors, the missing-buffer fallbacks and the
 * stereo-pair variants.
 */
#include "Audio/Filters/CORVELBiquadKernels.h"

#include "Audio/Filters/ORVELKernelHelpers.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELKernelTable.h"
#include "Audio/Filters/CFFTKit.h"
#include "Support/CodePaths.h"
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

using tarn::CORVELBiquadKernels;
using EForm = CORVELBiquadKernels::EForm;
using Coeffs = std::array<double, 5>; // b0, b1, b2, a1, a2
using tarn::test::randomSignal;

namespace {

// Numerator shapes the kernels specialise for; most tests loop over all five so each shape's
// output formula is exercised.
constexpr EForm kForms[] = {EForm::common, EForm::lowPass, EForm::highPass, EForm::bandPass, EForm::notch};

using tarn::CFFTKit;

// The steady recurrence's new w as the current code path forms it: every operation rounded on the baseline path,
// the last product and sum fused on the paths of processors with fused multiply-adds.
double steadyW(double x, double w1, double w2, double c3, double c4) {
    // The baseline SSE2 path rounds after each multiply and add, so the grouping (x + c4 w2) + w1
    // c3 must match the kernel's exactly for the ASSERT_EQ comparisons; the other paths fuse the
    // last multiply with the add, which changes the low bits.
    if (CFFTKit::codePath() == CFFTKit::ECodePath::sse2)
        return (x + c4 * w2) + w1 * c3;
    return tarn::test::fusedMultiplyAdd(w1, c3, x + c4 * w2);
}

// Runs `body` once on every code path this processor has, and restores the path.
template <class Body>
void onEveryCodePath(Body body) {
    // Saved so the loop can restore the selection afterwards and later tests run on the path they
    // started with.
    const CFFTKit::ECodePath saved = CFFTKit::codePath();
    for (CFFTKit::ECodePath path : tarn::test::availableCodePaths()) {
        ASSERT_EQ(CFFTKit::selectCodePath(path), CFFTKit::EStatus::ok);
        // Labels any failure inside body with the path it ran on.
        SCOPED_TRACE(tarn::test::codePathName(path));
        body();
    }
    CFFTKit::selectCodePath(saved);
}

std::string formName(EForm f) {
    switch (f) {
    case EForm::common:
        return "common";
    case EForm::lowPass:
        return "lowPass";
    case EForm::highPass:
        return "highPass";
    case EForm::bandPass:
        return "bandPass";
    case EForm::notch:
        return "notch";
    }
    // Reached only for a value outside the five enumerators, since the switch covers each of them.
    return "?";
}

// A stable section whose numerator satisfies the constraint of the form.
Coeffs randomCoeffs(EForm form, std::mt19937_64 &rng) {
    // Poles are drawn as a conjugate pair at radius r and angle ±theta; with r below 0.95 they
    // stay inside the unit circle, so every random section is stable. For example r = 0.5 and
    // theta = pi/2 give a1 = 0 and a2 = 0.25.
    std::uniform_real_distribution<double> radius(0.2, 0.95), angle(0.05, 3.0), u(-1.0, 1.0);
    const double r = radius(rng), theta = angle(rng);
    // These are the coefficients of (1 - r e^{i theta} z^-1)(1 - r e^{-i theta} z^-1) = 1 - 2r
    // cos(theta) z^-1 + r^2 z^-2.
    const double a1 = -2 * r * std::cos(theta), a2 = r * r;
    const double b0 = u(rng);
    // Each form fixes the numerator the kernel assumes: low-pass b0(1, 2, 1), high-pass b0(1, -2,
    // 1), band-pass b0(1, 0, -1), notch with b2 = b0 and a free b1; only common draws all three
    // freely.
    switch (form) {
    case EForm::common:
        return {b0, u(rng), u(rng), a1, a2};
    case EForm::lowPass:
        return {b0, 2 * b0, b0, a1, a2};
    case EForm::highPass:
        return {b0, -2 * b0, b0, a1, a2};
    case EForm::bandPass:
        return {b0, 0.0, -b0, a1, a2};
    case EForm::notch:
        return {b0, u(rng), b0, a1, a2};
    }
    return {};
}

// Direct form I in extended precision: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
std::vector<double> directForm(const Coeffs &c, const std::vector<double> &x) {
    // Histories and sums are long double, so the reference carries less rounding than the kernel
    // wherever long double is wider than double; each output is rounded to double only once.
    long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const long double v = (long double)c[0] * x[i] + (long double)c[1] * x1 + (long double)c[2] * x2 -
                              (long double)c[3] * y1 - (long double)c[4] * y2;
        // Histories shift after the output is formed: x2 and y2 take the previous x1 and y1 before
        // the newest input and output become x1 and y1.
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        y1 = v;
        y[i] = static_cast<double>(v);
    }
    return y;
}

// View of a kernel state record: the raw doubles plus accessors for the fade counter, the fade
// length stored beside the flags byte, and the active coefficients turned back into b0..a2 order.
struct SState {
    std::array<double, CORVELBiquadKernels::kStateElements> r{};
    double *data() { return r.data(); }
    // Integer fields live inside the double-typed record, so they are read through readRecordInt32
    // at their element index (and byte offset) instead of as doubles.
    int counter() const { return tarn::readRecordInt32(r.data(), CORVELBiquadKernels::kFadeCounter); }
    int fadeLength() const {
        return tarn::readRecordInt32(r.data(), CORVELBiquadKernels::kFlags, CORVELBiquadKernels::kFadeLengthOffset);
    }
    Coeffs active() const {
        const double *c = r.data() + CORVELBiquadKernels::kActive;
        // The record keeps c3 = -a1 and c4 = -a2, so negating them lets tests compare directly
        // with a Coeffs in a1, a2 form.
        return {c[0], c[1], c[2], -c[3], -c[4]};
    }
};

SState initState(const Coeffs &c, double rate) {
    SState s;
    s.r.fill(std::numeric_limits<double>::quiet_NaN()); // fresh context buffers hold anything
    // Any field that init leaves unwritten and the kernel later reads stays NaN, and that NaN
    // would reach the outputs compared below.
    CORVELBiquadKernels::init(s.data(), c.data(), rate);
    return s;
}

// Sample-by-sample model of the gliding section, written from the description of the fade: the active and
// target sets, the old filter's state, the weight recurrence and a pending set.
struct SModel {
    EForm form;
    // Fade length in samples: 25 ms of the rate rounded half away from zero. For example, 8000 Hz
    // gives 200 and 44100 Hz gives 1102.5, which becomes 1103.
    int n;
    Coeffs c{}, t{}, pend{}; // in kernel form (c3 = -a1, c4 = -a2)
    // w1 and w2 are the section's own history, which the gliding filter advances; z1 and z2 are
    // the old filter's copy taken at fade start. s and sp are the current and previous terms of
    // the weight recurrence, and k is its multiplier.
    double w1 = 0, w2 = 0, z1 = 0, z2 = 0, s = 0, sp = 0, k = 0;
    // counter is the number of fade samples still to run; pending marks that pend holds a set
    // received during a fade.
    int counter = 0;
    bool pending = false;

    // Converts b0, b1, b2, a1, a2 into kernel form by negating the denominator, matching what init
    // stores.
    static Coeffs form_(const Coeffs &b) { return {b[0], b[1], b[2], -b[3], -b[4]}; }

    SModel(EForm f, const Coeffs &b, double rate) : form(f), c(form_(b)) {
        const double v = 0.025 * rate;
        // floor(v + 0.5) for v >= 0 and its mirror for negative v round halves away from zero. A
        // negative rate yields a negative n, which the n >= 1 check in update treats like zero.
        n = static_cast<int>(v >= 0 ? std::floor(v + 0.5) : -std::floor(0.5 - v));
    }

    // Numerator output for one form from the new w and the histories a = w1 and b = w2. The
    // groupings follow the kernel's operation order so the test can demand equal bits; for
    // example, low-pass forms w + 2a + b as ((w + a) + a) + b before a single multiply by b0.
    double y(const Coeffs &q, double w, double a, double b) const {
        switch (form) {
        case EForm::common:
            return (q[0] * w + q[1] * a) + q[2] * b;
        case EForm::lowPass:
            return (((w + a) + a) + b) * q[0];
        case EForm::highPass:
            return (((w - a) - a) + b) * q[0];
        case EForm::bandPass:
            return (w - b) * q[0];
        case EForm::notch:
            return q[1] * a + (b + w) * q[0];
        }
        return 0;
    }

    // Starts the weight at 0.5 cos 0 = 0.5 and seeds the previous term with 0.5 cos(pi/n). The
    // recurrence s' = k s - sp with k = 2 cos(pi/n) then yields 0.5 cos(m pi/n) after m samples
    // and reaches -0.5 after n. The old filter's history is copied from the section so both
    // filters start from the same past.
    void startFade() {
        s = std::sin(std::numbers::pi / 2) * 0.5;
        sp = std::sin(std::numbers::pi / 2 - std::numbers::pi / n) * 0.5;
        k = 2 * std::cos(std::numbers::pi / n);
        counter = n;
        z1 = w1;
        z2 = w2;
    }

    void update(const Coeffs &b) {
        // While a fade runs, a new set only replaces pend, so of several updates within one fade
        // just the last is kept.
        if (counter != 0) {
            pend = form_(b);
            pending = true;
            return;
        }
        t = form_(b);
        // With a fade length below one the target is stored but no fade ever starts, so the active
        // set never changes.
        if (n >= 1)
            startFade();
    }

    double step(double x) {
        if (counter >= 1) {
            // B weights the gliding set and M the old filter. At the first fade sample s = 0.5
            // gives B = 0 and M = 1, so the output is the old filter alone; B grows toward 1 as s
            // falls toward -0.5.
            const double B = 0.5 - s, M = s + 0.5;
            Coeffs l;
            // The gliding coefficients mix target and active set with the same weights that mix
            // the two outputs.
            for (int j = 0; j < 5; ++j)
                l[j] = t[j] * B + c[j] * M;
            // The gliding filter advances the section's own history, so when the fade ends the
            // section continues from that history without any copy.
            const double w = (w1 * l[3] + l[4] * w2) + x;
            const double yNew = y(l, w, w1, w2);
            w2 = w1;
            w1 = w;
            // The old filter runs the active set on its own history. Its sum is grouped
            // differently from steadyW, which is why a fade's first sample matches the steady
            // output only up to rounding.
            const double z = (z1 * c[3] + x) + c[4] * z2;
            const double yOld = y(c, z, z1, z2);
            z2 = z1;
            z1 = z;
            // The weight advances after each sample, so the n fade samples use m = 0..n-1 and the
            // last one still gives M slightly above zero.
            const double out = yNew * B + yOld * M;
            const double sn = k * s - sp;
            sp = s;
            s = sn;
            // When the counter reaches zero the target becomes active. A pending set starts its
            // fade at once from the history just reached, so its first sample is again the newly
            // active set alone.
            if (--counter == 0) {
                c = t;
                if (pending) {
                    t = pend;
                    pending = false;
                    startFade();
                }
            }
            return out;
        }
        // Outside a fade the section runs direct form II: the new history value w feeds the
        // numerator together with the two previous ones.
        const double w = steadyW(x, w1, w2, c[3], c[4]);
        const double out = y(c, w, w1, w2);
        w2 = w1;
        w1 = w;
        return out;
    }
};

// A coefficient set to apply before the sample at position. runKernel and the model loop both
// consume these in order, so positions must ascend.
struct SUpdate {
    std::size_t position;
    Coeffs coeffs;
};

// Runs the kernel over `x` in chunks whose lengths cycle through `chunks`, queuing each update right before
// the sample at its position.
std::vector<double> runKernel(EForm form, SState &st, const std::vector<double> &x, const std::vector<SUpdate> &updates,
                              const std::vector<int> &chunks) {
    // Output starts as NaN so any sample the kernel fails to write makes the comparisons fail.
    std::vector<double> y(x.size(), std::numeric_limits<double>::quiet_NaN());
    std::size_t pos = 0, u = 0, c = 0;
    while (pos < x.size()) {
        // Several updates at one position are all applied, in order, before that sample.
        while (u < updates.size() && updates[u].position == pos)
            CORVELBiquadKernels::update(st.data(), updates[u++].coeffs.data());
        std::size_t len = static_cast<std::size_t>(chunks[c++ % chunks.size()]);
        len = std::min(len, x.size() - pos);
        // Chunks are cut at the next update position so each update lands exactly before its
        // sample. For example, chunks {97, 3} with one update at 150 give blocks of 97, 3 and 50,
        // then the update.
        if (u < updates.size())
            len = std::min(len, updates[u].position - pos);
        CORVELBiquadKernels::process(form, y.data() + pos, st.data(), x.data() + pos, static_cast<int>(len));
        pos += len;
    }
    return y;
}

double maxAbs(const std::vector<double> &v) {
    double m = 0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

} // namespace

TEST(CORVELBiquadKernels, EachFormFiltersLikeTheDirectFormDifferenceEquation) {
    std::mt19937_64 rng(20240611);
    const int blockSizes[] = {1, 7, 64, 333, 1001};
    for (EForm form : kForms) {
        for (int trial = 0; trial < 6; ++trial) {
            const Coeffs c = randomCoeffs(form, rng);
            const std::vector<double> x = randomSignal(3000, 100 + trial);
            const std::vector<double> ref = directForm(c, x);
            SState st = initState(c, 44100);
            // Chunk lengths cycle through one listed block size, then 1 and 13, so block
            // boundaries fall at many positions in the signal.
            const std::vector<double> y = runKernel(form, st, x, {}, {blockSizes[trial % 5], 1, 13});
            const double scale = std::max(1.0, maxAbs(ref));
            for (std::size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR(y[i], ref[i], 1e-12 * scale) << formName(form) << " trial " << trial << " at " << i;
        }
    }
}

TEST(CORVELBiquadKernels, FadeLengthIsTwentyFiveMillisecondsRoundedHalfAway) {
    struct SCase {
        double rate;
        int length;
    } cases[] = {{44100, 1103}, {48000, 1200}, {88200, 2205}, {96000, 2400}, {176400, 4410}, {192000, 4800},
                 {22050, 551},  {20, 1},       {19.9, 0},     {0, 0},        {-44100, 0}};
    const Coeffs c{1, 0, 0, 0, 0};
    for (const SCase &k : cases) {
        const SState st = initState(c, k.rate);
        EXPECT_EQ(st.fadeLength(), k.length) << k.rate;
        EXPECT_EQ(st.counter(), 0);
        EXPECT_EQ(tarn::readRecordByte(st.r.data(), CORVELBiquadKernels::kFlags), 0);
    }
}

TEST(CORVELBiquadKernels, InitLoadsCoefficientsWithNegatedDenominatorAndClearsTheFilter) {
    // With a1 = -1.5 and a2 = 0.75 the record must hold 1.5 and -0.75 in its fourth and fifth
    // elements. The numerator is kept as given, and both history elements start at zero despite
    // the NaN fill.
    const Coeffs c{0.5, -0.25, 0.125, -1.5, 0.75};
    const SState st = initState(c, 48000);
    const double *r = st.r.data();
    EXPECT_EQ(r[0], 0.5);
    EXPECT_EQ(r[1], -0.25);
    EXPECT_EQ(r[2], 0.125);
    EXPECT_EQ(r[3], 1.5);
    EXPECT_EQ(r[4], -0.75);
    EXPECT_EQ(r[CORVELBiquadKernels::kW1], 0.0);
    EXPECT_EQ(r[CORVELBiquadKernels::kW2], 0.0);
}

// Bit-exact agreement with the sample-by-sample model on every code path, through fades, pending sets and block
// boundaries.
TEST(CORVELBiquadKernels, MatchesTheSampleModelExactlyThroughFadesAndPendingSets) {
    // Every form on every code path is checked against SModel with ASSERT_EQ, so any change to the
    // kernel's operation order or grouping must be mirrored in SModel and steadyW.
    onEveryCodePath([&] {
        std::mt19937_64 rng(77);
        for (EForm form : kForms) {
            const double rate = 8000; // fade of 200 samples
            const Coeffs first = randomCoeffs(form, rng);
            std::vector<SUpdate> updates;
            // At 8000 Hz each fade lasts 200 samples. The update at 0 fades over samples 0-199.
            // The update at 150 waits as pending and fades over 200-399. The set from 260 is
            // overwritten by the one from 300, which fades over 400-599. The update at 1199
            // arrives with one fade sample left, and those at 1200 and 1401 arrive while pending
            // fades run.
            for (std::size_t p : {std::size_t(0), std::size_t(150), std::size_t(260), std::size_t(300),
                                  std::size_t(1000), std::size_t(1199), std::size_t(1200), std::size_t(1401)})
                updates.push_back({p, randomCoeffs(form, rng)});
            const std::vector<double> x = randomSignal(2500, 5);

            SModel model(form, first, rate);
            std::vector<double> expect(x.size());
            std::size_t u = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                while (u < updates.size() && updates[u].position == i)
                    model.update(updates[u++].coeffs);
                expect[i] = model.step(x[i]);
            }

            SState st = initState(first, rate);
            // Irregular chunks, including single samples, split fades and pending transitions
            // across process calls.
            const std::vector<double> y = runKernel(form, st, x, updates, {97, 3, 1, 250, 64});
            for (std::size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ(y[i], expect[i]) << formName(form) << " at " << i;
        }
    });
}

TEST(CORVELBiquadKernels, OneBlockAndIrregularChunksGiveTheSameOutput) {
    std::mt19937_64 rng(9);
    for (EForm form : kForms) {
        const Coeffs first = randomCoeffs(form, rng);
        const std::vector<SUpdate> updates{{100, randomCoeffs(form, rng)},
                                           {900, randomCoeffs(form, rng)},
                                           {1000, randomCoeffs(form, rng)},
                                           {4000, randomCoeffs(form, rng)}};
        const std::vector<double> x = randomSignal(6000, 11);
        SState a = initState(first, 44100), b = initState(first, 44100);
        // A chunk length of 2^20 exceeds the input, so this run is cut only at the four update
        // positions.
        const std::vector<double> whole = runKernel(form, a, x, updates, {1 << 20});
        std::vector<int> chunks;
        std::uniform_int_distribution<int> len(1, 97);
        for (int i = 0; i < 200; ++i)
            chunks.push_back(len(rng));
        const std::vector<double> split = runKernel(form, b, x, updates, chunks);
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(split[i], whole[i]) << formName(form) << " at " << i;
        // Whole state records must match too, not just the output, so the way a run is split
        // cannot leave any trace in the state.
        EXPECT_EQ(a.r, b.r);
    }
}

TEST(CORVELBiquadKernels, AFadeStartsOnTheOldFilterAndEndsOnTheTargetAfterExactlyNSamples) {
    const double rate = 44100;
    const Coeffs oldC{0.2, 0.3, 0.1, -0.6, 0.2}, newC{0.9, -0.4, 0.05, 0.3, 0.1};
    const std::vector<double> x = randomSignal(4000, 3);
    SState fading = initState(oldC, rate), steady = initState(oldC, rate);
    std::vector<double> a(x.size()), b(x.size());
    // The steady copy runs one sample further, so b[500] is what the old set alone outputs at the
    // fade's first sample.
    CORVELBiquadKernels::process(EForm::common, a.data(), fading.data(), x.data(), 500);
    CORVELBiquadKernels::process(EForm::common, b.data(), steady.data(), x.data(), 501);

    CORVELBiquadKernels::update(fading.data(), newC.data());
    // 44100 Hz times 25 ms is 1102.5, rounded to 1103 fade samples.
    EXPECT_EQ(fading.counter(), 1103);
    CORVELBiquadKernels::process(EForm::common, a.data() + 500, fading.data(), x.data() + 500, 1);
    // Weight 0 on the gliding filter: the old filter alone (its sum is grouped differently from the steady
    // recurrence's, so only up to rounding).
    EXPECT_NEAR(a[500], b[500], 1e-15);

    // After 1 + 1101 = 1102 fade samples one remains, and the old set is still active.
    CORVELBiquadKernels::process(EForm::common, a.data() + 501, fading.data(), x.data() + 501, 1101);
    EXPECT_EQ(fading.counter(), 1);
    EXPECT_EQ(fading.active(), oldC);
    CORVELBiquadKernels::process(EForm::common, a.data() + 1602, fading.data(), x.data() + 1602, 1);
    EXPECT_EQ(fading.counter(), 0);
    EXPECT_EQ(fading.active(), newC);
    // The weight has stepped through a full half period: 0.5 cos(pi) = -0.5.
    EXPECT_NEAR(fading.r[CORVELBiquadKernels::kWeight], -0.5, 1e-9);

    // From now on the section runs the plain recurrence of the new set from its own state.
    double w1 = fading.r[CORVELBiquadKernels::kW1], w2 = fading.r[CORVELBiquadKernels::kW2];
    CORVELBiquadKernels::process(EForm::common, a.data() + 1603, fading.data(), x.data() + 1603, 200);
    for (int i = 1603; i < 1803; ++i) {
        // Kernel form negates a1 and a2, so steadyW receives -newC[3] and -newC[4]. The output
        // must equal the steady recurrence to the bit.
        const double w = steadyW(x[i], w1, w2, -newC[3], -newC[4]);
        ASSERT_EQ(a[i], (newC[0] * w + newC[1] * w1) + newC[2] * w2) << i;
        w2 = w1;
        w1 = w;
    }
}

// Fading to the set already active must change the output only by rounding, because the mixed
// coefficients t B + c M equal c when t = c and B + M = 1.
TEST(CORVELBiquadKernels, GlidingToTheSameCoefficientsLeavesTheOutputUndisturbed) {
    for (EForm form : kForms) {
        std::mt19937_64 rng(31);
        const Coeffs c = randomCoeffs(form, rng);
        const std::vector<double> x = randomSignal(3000, 8);
        SState a = initState(c, 48000), b = initState(c, 48000);
        // The update at 700 starts a 1200-sample fade at 48000 Hz.
        const std::vector<double> glide = runKernel(form, a, x, {{700, c}}, {256});
        const std::vector<double> plain = runKernel(form, b, x, {}, {256});
        const double scale = std::max(1.0, maxAbs(plain));
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(glide[i], plain[i], 1e-12 * scale) << formName(form) << " at " << i;
    }
}

TEST(CORVELBiquadKernels, OutputSettlesOnTheNewResponseAfterAFade) {
    // Constant input: a low-pass of DC gain 1 glides to a section of DC gain 0.25.
    const double rate = 48000;
    // DC gain is (b0 + b1 + b2) / (1 + a1 + a2), which is 1 for these values; scaling only the
    // numerator by 0.25 gives the target a gain of 0.25.
    const Coeffs lp{0.0200833655642112, 0.0401667311284225, 0.0200833655642112, -1.56101807580072, 0.641351538057563};
    Coeffs quarter = lp;
    for (int j = 0; j < 3; ++j)
        quarter[j] *= 0.25;
    SState st = initState(lp, rate);
    const std::vector<double> x(8000, 1.0);
    // The fade runs over samples 2000-3199. By sample 1999 the step response has settled at 1, and
    // by 7999 it has settled at the new gain.
    const std::vector<double> y = runKernel(EForm::common, st, x, {{2000, quarter}}, {480});
    EXPECT_NEAR(y[1999], 1.0, 1e-9);
    // The step bound that follows covers the whole fade and 100 samples after it.
    EXPECT_NEAR(y[7999], 0.25, 1e-9);
    // The change is spread over the fade: no sample jumps by more than the low-pass allows.
    for (std::size_t i = 2001; i < 3300; ++i)
        ASSERT_LT(std::fabs(y[i] - y[i - 1]), 0.01) << i;
}

TEST(CORVELBiquadKernels, UpdatesDuringAFadeWaitAndOnlyTheLatestSurvives) {
    const Coeffs c0{1, 0, 0, 0, 0}, c1{0.5, 0, 0, 0, 0}, c2{0.25, 0, 0, 0, 0}, c3{0.125, 0, 0, 0, 0};
    SState st = initState(c0, 4000); // fade of 100 samples
    const std::vector<double> x(400, 1.0);
    std::vector<double> y(400, -1.0);
    CORVELBiquadKernels::update(st.data(), c1.data());
    CORVELBiquadKernels::process(EForm::common, y.data(), st.data(), x.data(), 10);
    CORVELBiquadKernels::update(st.data(), c2.data());
    CORVELBiquadKernels::update(st.data(), c3.data());
    // Both updates arrive during the running fade. The flag byte reads 1, and c3 has overwritten
    // c2 as the pending set.
    EXPECT_EQ(tarn::readRecordByte(st.r.data(), CORVELBiquadKernels::kFlags), 1);
    CORVELBiquadKernels::process(EForm::common, y.data() + 10, st.data(), x.data() + 10, 90);
    EXPECT_EQ(st.active(), c1);
    EXPECT_EQ(st.counter(), 100); // the pending set's fade began at once
    EXPECT_EQ(tarn::readRecordByte(st.r.data(), CORVELBiquadKernels::kFlags), 0);
    CORVELBiquadKernels::process(EForm::common, y.data() + 100, st.data(), x.data() + 100, 101);
    EXPECT_EQ(st.active(), c3);
    EXPECT_EQ(st.counter(), 0);
    EXPECT_EQ(y[100], 0.5); // the second fade starts on the first set alone
    // Sample 200 is the first one after the second fade. It runs on c3 alone, which has no poles,
    // so the output is exactly 0.125.
    EXPECT_EQ(y[200], 0.125);
    for (std::size_t i = 0; i <= 200; ++i)
        ASSERT_GE(y[i], 0.125 - 1e-12) << "the lost set 0.25 must not be reached alone";
}

// At 10 Hz the fade length is 0.25, rounded to 0. Updates therefore store a target that never
// becomes active, and the output matches a section that received none.
TEST(CORVELBiquadKernels, WithoutAFadeLengthUpdatesNeverReachTheActiveSet) {
    const Coeffs c0{0.3, 0.2, 0.1, -0.5, 0.1}, c1{1, 0, 0, 0, 0};
    SState st = initState(c0, 10), plain = initState(c0, 10);
    const std::vector<double> x = randomSignal(300, 2);
    const std::vector<double> y = runKernel(EForm::common, st, x, {{0, c1}, {50, c1}}, {37});
    const std::vector<double> ref = runKernel(EForm::common, plain, x, {}, {37});
    EXPECT_EQ(y, ref);
    EXPECT_EQ(st.active(), c0);
    EXPECT_EQ(st.counter(), 0);
}

TEST(CORVELBiquadKernels, NonPositiveCountsTouchNothingAndInPlaceMatchesSeparateBuffers) {
    const Coeffs c{0.3, 0.2, 0.1, -0.5, 0.1};
    SState st = initState(c, 44100);
    // The update starts a fade, so the record has a running counter that zero and negative counts
    // must also leave untouched.
    CORVELBiquadKernels::update(st.data(), Coeffs{1, 0, 0, 0, 0}.data());
    const SState before = st;
    // out starts at 7 so any write by a non-positive count would show.
    double out[2] = {7, 7};
    const double in[2] = {1, 1};
    for (EForm form : kForms) {
        CORVELBiquadKernels::process(form, out, st.data(), in, 0);
        CORVELBiquadKernels::process(form, out, st.data(), in, -5);
    }
    EXPECT_EQ(st.r, before.r);
    EXPECT_EQ(out[0], 7);

    for (EForm form : kForms) {
        std::mt19937_64 rng(4);
        const Coeffs k = randomCoeffs(form, rng);
        std::vector<double> x = randomSignal(2000, 6);
        SState a = initState(k, 8000), b = initState(k, 8000);
        const Coeffs next = randomCoeffs(form, rng);
        const std::vector<double> separate = runKernel(form, a, x, {{10, next}}, {333});
        // In place: input and output share one buffer, split at the update position 10 just as
        // runKernel splits the separate-buffer run. 8000 Hz gives the 200-sample fade checked
        // below.
        CORVELBiquadKernels::process(form, x.data(), b.data(), x.data(), 10);
        CORVELBiquadKernels::update(b.data(), next.data());
        EXPECT_EQ(b.counter(), 200);
        CORVELBiquadKernels::process(form, x.data() + 10, b.data(), x.data() + 10, 1990);
        EXPECT_EQ(x, separate) << formName(form);
    }
}

TEST(CORVELBiquadKernels, DescriptorsAreInTheKernelTable) {
    struct SRow {
        const tarn::CORVELKernel *kernel;
        const char *name;
        // The init and update kernels must take two buffers with mask 0x1, and the process kernels
        // three buffers with mask 0x3. Each descriptor must also be found in the global table
        // under its name.
        unsigned buffers, mask;
    } rows[] = {
        {&tarn::ORVEL_fltbiqi, "ORVEL_fltbiqi", 2, 0x1},           {&tarn::ORVEL_fltbiqu, "ORVEL_fltbiqu", 2, 0x1},
        {&tarn::ORVEL_fltbiqcommon, "ORVEL_fltbiqcommon", 3, 0x3}, {&tarn::ORVEL_fltbiqlp, "ORVEL_fltbiqlp", 3, 0x3},
        {&tarn::ORVEL_fltbiqhp, "ORVEL_fltbiqhp", 3, 0x3},         {&tarn::ORVEL_fltbiqbp, "ORVEL_fltbiqbp", 3, 0x3},
        {&tarn::ORVEL_fltbiqnotch, "ORVEL_fltbiqnotch", 3, 0x3}};
    for (const SRow &r : rows) {
        EXPECT_STREQ(r.kernel->name, r.name);
        EXPECT_EQ(r.kernel->bufferCount, r.buffers) << r.name;
        EXPECT_EQ(r.kernel->outputMask, r.mask) << r.name;
        EXPECT_EQ(tarn::CORVELKernelTable::global().find(r.name), r.kernel) << r.name;
    }
}

TEST(CORVELBiquadKernels, QueuedOnAContextTheKernelsRunTheArrayRoutines) {
    std::unique_ptr<tarn::CORVELContext> context(new tarn::CORVELContext());
    std::mt19937_64 rng(3);
    const struct {
        const tarn::CORVELKernel *kernel;
        EForm form;
    } kinds[] = {{&tarn::ORVEL_fltbiqcommon, EForm::common},
                 {&tarn::ORVEL_fltbiqlp, EForm::lowPass},
                 {&tarn::ORVEL_fltbiqhp, EForm::highPass},
                 {&tarn::ORVEL_fltbiqbp, EForm::bandPass},
                 {&tarn::ORVEL_fltbiqnotch, EForm::notch}};
    for (const auto &kind : kinds) {
        const Coeffs first = randomCoeffs(kind.form, rng), second = randomCoeffs(kind.form, rng);
        const std::vector<double> x = randomSignal(1500, 17);
        SState st = initState(first, 8000);
        const std::vector<double> expect = runKernel(kind.form, st, x, {{500, second}}, {250});

        // Sizes are in bytes: five doubles for coefficients, 200 bytes for the state record, and
        // 1500 doubles each for input and output.
        const int32_t coeffs = context->acquireBuffer(5 * 8), state = context->acquireBuffer(200);
        const int32_t in = context->acquireBuffer(1500 * 8), out = context->acquireBuffer(1500 * 8);
        std::copy(first.begin(), first.end(), context->bufferSamples(coeffs));
        std::copy(x.begin(), x.end(), context->bufferSamples(in));
        // 8000 is passed where the direct run passed its rate, so both sections share the
        // 200-sample fade.
        context->queueKernel(tarn::ORVEL_fltbiqi, 0, 8000, state, coeffs);
        for (int block = 0; block < 6; ++block) {
            // Updating before block 2 places the new set at sample 500, matching the direct run's
            // update schedule.
            if (block == 2) {
                std::copy(second.begin(), second.end(), context->bufferSamples(coeffs));
                context->queueKernel(tarn::ORVEL_fltbiqu, 0, 0, state, coeffs);
            }
            // Handles with offsets address each block of the input and output buffers.
            context->queueKernel(*kind.kernel, 250, 0, tarn::orvelOffsetHandle(out, block * 250 * 8), state,
                                 tarn::orvelOffsetHandle(in, block * 250 * 8));
        }
        const double *y = context->bufferSamples(out);
        EXPECT_EQ(std::vector<double>(y, y + 1500), expect) << formName(kind.form);
        for (int32_t h : {coeffs, state, in, out})
            context->releaseBuffer(h);
    }
}

TEST(CORVELBiquadKernels, WithoutItsCoefficientBufferASectionStartsSilentAndGlidesToItsFirstUpdate) {
    tarn::test::DebugLogCapture log;
    std::unique_ptr<tarn::CORVELContext> context(new tarn::CORVELContext());
    const int32_t state = context->acquireBuffer(200), coeffs = context->acquireBuffer(40);
    const int32_t in = context->acquireBuffer(800 * 8), out = context->acquireBuffer(800 * 8);
    // The 25 doubles of the state buffer start as NaN, so the zeros checked below must come from
    // init writing a silent section and not from leftover contents.
    std::fill_n(context->bufferSamples(state), 25, std::numeric_limits<double>::quiet_NaN());
    std::fill_n(context->bufferSamples(in), 800, 1.0);
    // Init gets no coefficient buffer, and the first 300 outputs must be exact zeros.
    context->queueKernel(tarn::ORVEL_fltbiqi, 0, 4000, state, tarn::kORVELNoBuffer);
    context->queueKernel(tarn::ORVEL_fltbiqcommon, 300, 0, out, state, in);
    const double *y = context->bufferSamples(out);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(y[i], 0.0) << i;

    const Coeffs unity{1, 0, 0, 0, 0};
    std::copy(unity.begin(), unity.end(), context->bufferSamples(coeffs));
    // At 4000 Hz the first update fades over 100 samples, starting from the silent set. So y[0] is
    // 0, and y[199], 100 samples past the fade, is close to 1.
    context->queueKernel(tarn::ORVEL_fltbiqu, 0, 0, state, coeffs);
    context->queueKernel(tarn::ORVEL_fltbiqcommon, 200, 0, out, state, in);
    EXPECT_EQ(y[0], 0.0);
    EXPECT_NEAR(y[199], 1.0, 1e-3);

    // A process kernel without its state leaves silence in its output.
    std::fill_n(context->bufferSamples(out), 800, 5.0);
    context->queueKernel(tarn::ORVEL_fltbiqlp, 800, 0, out, tarn::kORVELNoBuffer, in);
    for (int i = 0; i < 800; ++i)
        ASSERT_EQ(y[i], 0.0) << i;
    // The missing buffers must leave at least one line in the debug log.
    EXPECT_FALSE(log.lines().empty());
}

using tarn::test::sameBits;

// The stereo-pair loop against two single calls on every code path, bit for bit (samples and whole state records
// after every block): every form, unlike sections and histories per channel, blocks of 1, odd and long lengths, fades in
// one channel only, in both at once, pending sets, and histories that decay through the denormal range.
TEST(CORVELBiquadKernels, APairCallGivesTheSamplesAndStatesOfTwoSingleCalls) {
    // Each schedule lists blocks as a length with one flag per channel, as the case names
    // indicate, plus whether the histories start subnormal.
    const tarn::test::PairSchedule cases[] = {
        {"steady", {{1, false, false}, {7, false, false}, {4096, false, false}, {3, false, false}}, false},
        {"denormal", {{1, false, false}, {513, false, false}, {2048, false, false}}, true},
        {"fadeLeftOnly", {{5, false, false}, {150, true, false}, {1, false, false}, {4099, false, false}}, false},
        {"fadeRightOnly", {{64, false, true}, {333, false, false}, {17, false, false}}, false},
        {"fadesInStep", {{9, true, true}, {1, false, false}, {190, false, false}, {801, false, false}}, false},
        {"pendingSets",
         {{3, true, true}, {120, true, false}, {250, false, true}, {1, true, true}, {2000, false, false}},
         false},
        {"fadeFromDenormal", {{31, true, true}, {700, false, false}}, true},
    };
    onEveryCodePath([&] {
        std::mt19937_64 rng(11);
        for (EForm form : kForms) {
            for (const tarn::test::PairSchedule &c : cases) {
                const std::string what = formName(form) + "/" + c.name;
                SState left = initState(randomCoeffs(form, rng), 8000),
                       right = initState(randomCoeffs(form, rng), 8000);
                // These history values lie below the smallest normal double, about 2.2e-308, so
                // the first samples run through subnormal arithmetic on both channels.
                if (c.denormal) {
                    left.r[CORVELBiquadKernels::kW1] = 3.1e-310;
                    left.r[CORVELBiquadKernels::kW2] = -1.7e-309;
                    right.r[CORVELBiquadKernels::kW1] = -2.2e-311;
                    right.r[CORVELBiquadKernels::kW2] = 4.9e-322;
                }
                tarn::test::PairSubnormals subnormals;
                ASSERT_NO_FATAL_FAILURE(tarn::test::expectPairMatchesSingles<CORVELBiquadKernels>(
                    form, what, left, right, c, [&] { return randomCoeffs(form, rng); }, subnormals));
                // The count the helper reports for the left channel must be positive, so the
                // denormal cases really pass through that range.
                if (c.denormal) {
                    EXPECT_GT(subnormals.left, 0) << what;
                }
            }
        }
    });
}

TEST(CORVELBiquadKernels, APairCallFiltersInPlaceAndACountBelowOneDoesNothing) {
    std::mt19937_64 rng(12);
    for (EForm form : kForms) {
        SState left = initState(randomCoeffs(form, rng), 44100), right = initState(randomCoeffs(form, rng), 44100);
        SState pairLeft = left, pairRight = right;
        std::vector<double> xl = randomSignal(999, 5), xr = randomSignal(999, 6);
        std::vector<double> yl(999), yr(999);
        CORVELBiquadKernels::process(form, yl.data(), left.data(), xl.data(), 999);
        CORVELBiquadKernels::process(form, yr.data(), right.data(), xr.data(), 999);
        // Output pointers equal the input pointers, so the pair call filters in place; its results
        // must equal the two separate-buffer single calls bit for bit.
        CORVELBiquadKernels::processPair(form, xl.data(), xr.data(), pairLeft.data(), pairRight.data(), xl.data(),
                                         xr.data(), 999);
        EXPECT_TRUE(sameBits(xl.data(), yl.data(), 999)) << formName(form);
        EXPECT_TRUE(sameBits(xr.data(), yr.data(), 999)) << formName(form);

        const SState beforeLeft = pairLeft, beforeRight = pairRight;
        // Counts 0 and -3 must leave both records and the already filtered buffers unchanged.
        for (int count : {0, -3})
            CORVELBiquadKernels::processPair(form, xl.data(), xr.data(), pairLeft.data(), pairRight.data(), xl.data(),
                                             xr.data(), count);
        EXPECT_EQ(pairLeft.r, beforeLeft.r) << formName(form);
        EXPECT_EQ(pairRight.r, beforeRight.r) << formName(form);
        EXPECT_TRUE(sameBits(xl.data(), yl.data(), 999)) << formName(form);
    }
}

TEST(CORVELBiquadKernels, PairKernelsWriteLeftThenRightIntoOneBlockAndAreInTheKernelTable) {
    std::unique_ptr<tarn::CORVELContext> context(new tarn::CORVELContext());
    std::mt19937_64 rng(13);
    const struct {
        const tarn::CORVELKernel *kernel;
        const char *name;
        EForm form;
    } kinds[] = {{&tarn::ORVEL_fltbiqcommonpair, "ORVEL_fltbiqcommonpair", EForm::common},
                 {&tarn::ORVEL_fltbiqlppair, "ORVEL_fltbiqlppair", EForm::lowPass},
                 {&tarn::ORVEL_fltbiqhppair, "ORVEL_fltbiqhppair", EForm::highPass},
                 {&tarn::ORVEL_fltbiqbppair, "ORVEL_fltbiqbppair", EForm::bandPass},
                 {&tarn::ORVEL_fltbiqnotchpair, "ORVEL_fltbiqnotchpair", EForm::notch}};
    for (const auto &kind : kinds) {
        const Coeffs cl = randomCoeffs(kind.form, rng), cr = randomCoeffs(kind.form, rng);
        SState left = initState(cl, 8000), right = initState(cr, 8000);
        const std::vector<double> xl = randomSignal(300, 21), xr = randomSignal(300, 22);
        std::vector<double> yl(300), yr(300);
        // Single-channel runs give the expected left and right output, which the queued pair
        // kernel must reproduce from the same sets and inputs.
        CORVELBiquadKernels::process(kind.form, yl.data(), left.data(), xl.data(), 300);
        CORVELBiquadKernels::process(kind.form, yr.data(), right.data(), xr.data(), 300);
        tarn::test::expectPairKernelRun(*context, {kind.kernel, kind.name, &tarn::ORVEL_fltbiqi, 200, 2,
                                                   std::vector<double>(cl.begin(), cl.end()),
                                                   std::vector<double>(cr.begin(), cr.end()), xl, xr, yl, yr});
    }
}
