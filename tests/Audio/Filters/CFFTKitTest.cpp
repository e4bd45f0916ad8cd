/*
 * Tests the real-input FFT kit on every code path the processor offers. Lengths are powers of two
 * from order 1 upward. getSizes reports the byte sizes, init builds the description, and forward
 * and inverse work in place on a packed spectrum: DC in slot 0, Nyquist in slot 1, then the real
 * and imaginary parts of bins 1 to L/2−1. Results are checked against direct sums in long double,
 * against known spectra, across the code paths, and with guard values that would reveal stray
 * writes. The complex-product helpers used for spectral convolution are checked per slot, per bin
 * range and per partition sweep, together with the status each function returns for bad input.
 */
#include "Audio/Filters/CFFTKit.h"
#include "Platform/CFloatControlGuard.h"

#include "Support/CodePaths.h"
#include "Support/RandomSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using tarn::CFFTKit;
using tarn::SFFTKitDescription;
using EStatus = CFFTKit::EStatus;
using ECodePath = CFFTKit::ECodePath;
using tarn::test::randomSignal;

namespace {

// A transform of one order with its description and work buffer in deliberately misaligned blocks (8 bytes
// past a 64-byte boundary), as a caller's pool may hand them out.
struct SKit {
    // Asks the kit for the byte sizes, then builds the description inside its own block. The 16
    // extra doubles (128 bytes) cover the shift of up to 71 bytes that misaligned can add.
    explicit SKit(int order) : order(order) {
        int descBytes = 0, initBytes = -1, workBytes = 0;
        EXPECT_EQ(CFFTKit::getSizes(order, &descBytes, &initBytes, &workBytes), EStatus::ok);
        // This kit needs no init buffer: the test expects a size of zero, which overwrites the -1
        // it starts with.
        EXPECT_EQ(initBytes, 0);
        descBlock.assign(descBytes / 8 + 16, 0.0);
        // The work buffer starts as NaN, so a transform that read work memory before writing it
        // would carry NaN into its output.
        workBlock.assign(workBytes / 8 + 16, std::numeric_limits<double>::quiet_NaN());
        // init receives the misaligned block and returns the description through its last
        // argument.
        EXPECT_EQ(CFFTKit::init(order, misaligned(descBlock), descBytes, nullptr, &description), EStatus::ok);
        work = misaligned(workBlock);
    }

    static double *misaligned(std::vector<double> &v) {
        auto a = reinterpret_cast<std::uintptr_t>(v.data());
        // Rounds up to the next multiple of 64 and adds 8. For example, 0x1010 becomes 0x1040 and
        // then 0x1048. The result is 8-byte aligned but never 16-byte aligned.
        a = (a + 63) / 64 * 64 + 8;
        return reinterpret_cast<double *>(a);
    }

    int order;
    std::vector<double> descBlock, workBlock;
    // description points into descBlock and work points into workBlock, so both depend on this
    // kit's own vectors.
    SFFTKitDescription *description = nullptr;
    double *work = nullptr;
};

// Restores the process-wide code path after each test.
class CFFTKitTest : public ::testing::Test {
protected:
    void SetUp() override { saved = CFFTKit::codePath(); }
    // Tests select paths freely; restoring the saved path keeps each later test from inheriting
    // another test's path.
    void TearDown() override { CFFTKit::selectCodePath(saved); }

    // The paths this processor can run, as reported by the support code.
    static std::vector<ECodePath> paths() { return tarn::test::availableCodePaths(); }

    static std::string name(ECodePath p) { return tarn::test::codePathName(p); }

    // Holds only until SetUp overwrites it with the current path.
    ECodePath saved = ECodePath::sse2;
};

// cos and sin of 2 pi j / L for j = 0 .. L-1 in extended precision.
struct SRoots {
    // Tables are kept in long double so the reference sums carry more precision than the double
    // transforms they judge.
    explicit SRoots(int length) : c(length), s(length) {
        const long double kTwoPi = 6.283185307179586476925286766559L;
        for (int j = 0; j < length; ++j) {
            // Each angle is computed from j directly rather than by repeated rotation, so errors
            // do not build up along the table.
            c[j] = std::cos(kTwoPi * j / length);
            s[j] = std::sin(kTwoPi * j / length);
        }
    }
    std::vector<long double> c, s;
};

// Direct DFT into the packed layout.
std::vector<double> naiveForward(const std::vector<double> &x) {
    const int n = static_cast<int>(x.size());
    const SRoots w(n);
    std::vector<double> out(n);
    // Only bins 0 to n/2 are computed; the rest of a real signal's spectrum mirrors them.
    for (int k = 0; k <= n / 2; ++k) {
        long double re = 0, im = 0;
        for (int j = 0; j < n; ++j) {
            // j·k is reduced modulo n in long long, because for large n the product leaves int's
            // range; at n = 65536 it approaches 2^32.
            const int t = static_cast<int>((static_cast<long long>(j) * k) % n);
            re += x[j] * w.c[t];
            // The imaginary part is subtracted because the forward transform uses e^(−i2πjk/n).
            im -= x[j] * w.s[t];
        }
        // DC and Nyquist are both real, so they share pair 0: DC in slot 0 and Nyquist in slot 1.
        if (k == 0)
            out[0] = static_cast<double>(re);
        else if (k == n / 2)
            out[1] = static_cast<double>(re);
        else {
            out[2 * k] = static_cast<double>(re);
            out[2 * k + 1] = static_cast<double>(im);
        }
    }
    return out;
}

// Direct unscaled inverse of a packed spectrum of a real signal.
std::vector<double> naiveInverse(const std::vector<double> &spectrum) {
    const int n = static_cast<int>(spectrum.size());
    const SRoots w(n);
    std::vector<double> out(n);
    for (int j = 0; j < n; ++j) {
        // DC plus Nyquist times (−1)^j, then each complex bin counted twice for its mirrored
        // conjugate, as 2·(re·cos − im·sin). There is no 1/n factor, so an inverse after a forward
        // returns n times the signal.
        long double v = spectrum[0] + ((j & 1) ? -spectrum[1] : spectrum[1]);
        for (int k = 1; k < n / 2; ++k) {
            const int t = static_cast<int>((static_cast<long long>(j) * k) % n);
            v += 2 * (spectrum[2 * k] * w.c[t] - spectrum[2 * k + 1] * w.s[t]);
        }
        out[j] = static_cast<double>(v);
    }
    return out;
}

// Largest deviation relative to the largest magnitude of the reference.
double relativeError(const double *got, const std::vector<double> &want) {
    double err = 0, scale = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        err = std::max(err, std::fabs(got[i] - want[i]));
        scale = std::max(scale, std::fabs(want[i]));
    }
    // An all-zero reference falls back to the absolute error instead of dividing by zero.
    return scale > 0 ? err / scale : err;
}

// Runs a transform on a copy placed one double past an aligned boundary.
std::vector<double> transformed(SKit &kit, const std::vector<double> &in, bool forward) {
    // The 16 extra doubles cover misaligned's shift, so the data starts 8 bytes past a 64-byte
    // boundary.
    std::vector<double> block(in.size() + 16);
    double *data = SKit::misaligned(block);
    std::copy(in.begin(), in.end(), data);
    const EStatus s =
        forward ? CFFTKit::forward(data, kit.description, kit.work) : CFFTKit::inverse(data, kit.description, kit.work);
    EXPECT_EQ(s, EStatus::ok);
    // The transform works in place, so the result is read back from the copy and the caller's
    // input stays unchanged.
    return std::vector<double>(data, data + in.size());
}

} // namespace

TEST_F(CFFTKitTest, ForwardAndInverseMatchDirectTransform) {
    for (ECodePath path : paths()) {
        // Selecting a path and reading it back must agree for every available path.
        ASSERT_EQ(CFFTKit::selectCodePath(path), EStatus::ok);
        ASSERT_EQ(CFFTKit::codePath(), path);
        for (int order = 1; order <= 12; ++order) {
            SCOPED_TRACE(name(path) + " order " + std::to_string(order));
            SKit kit(order);
            const int n = 1 << order;
            const std::vector<double> x = randomSignal(n, 100 + order);
            const std::vector<double> spectrum = transformed(kit, x, true);
            EXPECT_LT(relativeError(spectrum.data(), naiveForward(x)), 1e-13);

            // y is a random packed spectrum of its own, not the transform of x, fed straight to
            // the inverse.
            const std::vector<double> y = randomSignal(n, 200 + order);
            const std::vector<double> signal = transformed(kit, y, false);
            EXPECT_LT(relativeError(signal.data(), naiveInverse(y)), 1e-13);
        }
    }
}

TEST_F(CFFTKitTest, LongTransformsMatchDirectSumsAtSampledBins) {
    // The long lengths mix radix-4 and radix-8 passes and join the split to a pass; a wrong twiddle or index in
    // any of them shows in some bins, so bins spread over the spectrum (both ends, the quarter points and their
    // neighbours, the ones around M/2) are checked against direct sums in extended precision.
    for (ECodePath path : paths()) {
        ASSERT_EQ(CFFTKit::selectCodePath(path), EStatus::ok);
        for (int order = 13; order <= 16; ++order) {
            SCOPED_TRACE(name(path) + " order " + std::to_string(order));
            SKit kit(order);
            const int n = 1 << order;
            // Twelve random bins in 1 … n/2−1 are added to the fixed ones. The generator is seeded
            // by the order, so a failure repeats with the same bins.
            std::vector<int> bins = {1, 2, 3, n / 16 - 1, n / 8, n / 8 + 1, n / 4 - 1, n / 4 + 5, n / 2 - 1};
            std::mt19937 rng(order);
            for (int i = 0; i < 12; ++i)
                bins.push_back(1 + static_cast<int>(rng() % static_cast<unsigned>(n / 2 - 1)));
            const std::vector<double> x = randomSignal(n, 500 + order);
            const std::vector<double> spectrum = transformed(kit, x, true);
            const long double kTwoPi = 6.283185307179586476925286766559L;
            long double dc = 0, nyquist = 0, scale = 0;
            for (int j = 0; j < n; ++j) {
                dc += x[j];
                nyquist += (j & 1) ? -x[j] : x[j];
                scale = std::max(scale, static_cast<long double>(std::fabs(x[j])));
            }
            // Bins are sums of n terms: rounding grows with sqrt(n) log n at worst, far below this bound.
            const double tolerance = 1e-13 * static_cast<double>(scale) * n;
            EXPECT_NEAR(spectrum[0], static_cast<double>(dc), tolerance);
            EXPECT_NEAR(spectrum[1], static_cast<double>(nyquist), tolerance);
            for (int k : bins) {
                long double re = 0, im = 0;
                for (int j = 0; j < n; ++j) {
                    // The same modular reduction as in naiveForward is applied before the angle is
                    // formed, so cos and sin always get arguments below 2π.
                    const long double a = kTwoPi * static_cast<long double>((static_cast<long long>(j) * k) % n) / n;
                    re += x[j] * std::cos(a);
                    im -= x[j] * std::sin(a);
                }
                EXPECT_NEAR(spectrum[2 * k], static_cast<double>(re), tolerance) << "bin " << k;
                EXPECT_NEAR(spectrum[2 * k + 1], static_cast<double>(im), tolerance) << "bin " << k;
            }
            // The inverse at sampled positions, from a random packed spectrum.
            const std::vector<double> y = randomSignal(n, 600 + order);
            const std::vector<double> signal = transformed(kit, y, false);
            // The sampled bin numbers are reused as sample positions; all of them lie below n/2,
            // inside the signal.
            for (int t : bins) {
                long double v = y[0] + ((t & 1) ? -y[1] : y[1]);
                for (int k = 1; k < n / 2; ++k) {
                    const long double a = kTwoPi * static_cast<long double>((static_cast<long long>(t) * k) % n) / n;
                    v += 2 * (y[2 * k] * std::cos(a) - y[2 * k + 1] * std::sin(a));
                }
                EXPECT_NEAR(signal[t], static_cast<double>(v), tolerance) << "sample " << t;
            }
        }
    }
}

TEST_F(CFFTKitTest, RoundTripScalesByLength) {
    for (ECodePath path : paths()) {
        ASSERT_EQ(CFFTKit::selectCodePath(path), EStatus::ok);
        // Orders 17 and 18 are checked only by this round trip.
        for (int order = 1; order <= 18; ++order) {
            SCOPED_TRACE(name(path) + " order " + std::to_string(order));
            SKit kit(order);
            const int n = 1 << order;
            const std::vector<double> x = randomSignal(n, 300 + order);
            // A forward transform followed by the unscaled inverse multiplies each sample by n; at
            // order 3, for example, by 8.
            std::vector<double> back = transformed(kit, transformed(kit, x, true), false);
            std::vector<double> want(x);
            for (double &v : want)
                v *= n;
            EXPECT_LT(relativeError(back.data(), want), 1e-13);
        }
    }
}

TEST_F(CFFTKitTest, CodePathsAgree) {
    if (paths().size() < 2)
        GTEST_SKIP() << "only one code path on this processor";
    for (int order = 1; order <= 16; ++order) {
        SKit kit(order);
        const std::vector<double> x = randomSignal(1 << order, 400 + order);
        // The SSE2 results serve as the reference. Every path, SSE2 included, must come within
        // 1e-14 of them, which is looser than bit equality.
        CFFTKit::selectCodePath(ECodePath::sse2);
        // The inverse is applied here to x read as a packed spectrum.
        const std::vector<double> f1 = transformed(kit, x, true), i1 = transformed(kit, x, false);
        for (ECodePath path : paths()) {
            SCOPED_TRACE(name(path) + " order " + std::to_string(order));
            CFFTKit::selectCodePath(path);
            const std::vector<double> f2 = transformed(kit, x, true), i2 = transformed(kit, x, false);
            EXPECT_LT(relativeError(f2.data(), f1), 1e-14);
            EXPECT_LT(relativeError(i2.data(), i1), 1e-14);
        }
    }
}

// Halves apart, in reverse order in memory and misaligned by one double: the spectrum must equal the in-place
// transform of the joined signal bit for bit on every path, and the halves must stay as they were.
TEST_F(CFFTKitTest, ForwardFromHalvesEqualsForwardInPlaceBitForBit) {
    for (ECodePath path : paths()) {
        CFFTKit::selectCodePath(path);
        for (int order = 1; order <= 16; ++order) {
            SCOPED_TRACE(name(path) + " order " + std::to_string(order));
            SKit kit(order);
            const int length = 1 << order, half = length / 2;
            const std::vector<double> x = randomSignal(length, 700 + order);
            const std::vector<double> want = transformed(kit, x, true);
            std::vector<double> halves(length + 40);
            // upper starts at the misaligned pointer, and lower starts 3 doubles past upper's end,
            // so the first half sits higher in memory than the second. length + 40 covers a shift
            // of up to 9 doubles plus both halves and the gap.
            double *upper = SKit::misaligned(halves), *lower = upper + half + 3;
            std::copy(x.begin(), x.begin() + half, lower);
            std::copy(x.begin() + half, x.end(), upper);
            const std::vector<double> before = halves;
            // out is offset by one double, with -1 sentinels at out[0] and out[length + 1] to
            // catch writes just outside the spectrum.
            std::vector<double> out(length + 16, -1.0);
            ASSERT_EQ(CFFTKit::forwardHalves(out.data() + 1, lower, upper, kit.description, kit.work), EStatus::ok);
            // memcmp compares bits, so even a last-place rounding difference from the in-place
            // path fails.
            EXPECT_EQ(std::memcmp(out.data() + 1, want.data(), sizeof(double) * length), 0);
            EXPECT_EQ(out[0], -1.0);
            EXPECT_EQ(out[length + 1], -1.0);
            // The halves are read only: the whole block, gap included, must be unchanged.
            EXPECT_EQ(halves, before);
        }
    }
    SKit kit(6);
    std::vector<double> a(32, 1.0), b(32, 1.0), out(64, 2.0);
    // Each null pointer, whether output, either half, description or work, is refused with
    // badArgument.
    EXPECT_EQ(CFFTKit::forwardHalves(out.data(), nullptr, b.data(), kit.description, kit.work), EStatus::badArgument);
    EXPECT_EQ(CFFTKit::forwardHalves(out.data(), a.data(), nullptr, kit.description, kit.work), EStatus::badArgument);
    EXPECT_EQ(CFFTKit::forwardHalves(nullptr, a.data(), b.data(), kit.description, kit.work), EStatus::badArgument);
    EXPECT_EQ(CFFTKit::forwardHalves(out.data(), a.data(), b.data(), nullptr, kit.work), EStatus::badArgument);
    EXPECT_EQ(CFFTKit::forwardHalves(out.data(), a.data(), b.data(), kit.description, nullptr), EStatus::badArgument);
    // No refused call wrote anything, so out keeps its 2.0 fill.
    EXPECT_EQ(out, std::vector<double>(64, 2.0));
}

// The wide paths write whole vectors, and the longer transforms mirror blocks near the middle of the spectrum:
// guard values around the data and past the end of the work buffer must stay as they were at every length.
TEST_F(CFFTKitTest, TransformsWriteOnlyTheirDataAndWorkBuffer) {
    // Guards of 64 doubles sit on each side of the data and after the work buffer, all filled with
    // one distinctive mark.
    constexpr int kGuard = 64;
    constexpr double kMark = -12345.0;
    for (ECodePath path : paths()) {
        CFFTKit::selectCodePath(path);
        for (int order = 1; order <= 16; ++order) {
            SCOPED_TRACE(name(path) + " order " + std::to_string(order));
            SKit kit(order);
            int workBytes = 0;
            ASSERT_EQ(CFFTKit::getSizes(order, nullptr, nullptr, &workBytes), EStatus::ok);
            // workBytes / 8 is the work size in doubles, and the guard region begins right after
            // it.
            const int length = 1 << order, workDoubles = workBytes / 8;
            // Here work comes straight from the vector rather than through misaligned. The data
            // needs up to 9 doubles of shift plus a 64-double guard on each side, which length +
            // 144 holds.
            std::vector<double> work(workDoubles + kGuard, kMark), data(length + 2 * kGuard + 16, kMark);
            double *x = SKit::misaligned(data) + kGuard;
            const std::vector<double> signal = randomSignal(length, 800 + order);
            std::copy(signal.begin(), signal.end(), x);
            ASSERT_EQ(CFFTKit::forward(x, kit.description, work.data()), EStatus::ok);
            ASSERT_EQ(CFFTKit::inverse(x, kit.description, work.data()), EStatus::ok);
            for (int j = 0; j < length; ++j)
                ASSERT_NEAR(x[j], length * signal[j], 1e-10 * length) << j;
            // x[-1] to x[-64] and x[length] to x[length + 63] must still hold the mark.
            for (int j = 1; j <= kGuard; ++j) {
                ASSERT_EQ(x[-j], kMark) << -j;
                ASSERT_EQ(x[length - 1 + j], kMark) << length - 1 + j;
            }
            // Work writes must stay within the workDoubles the kit reported.
            for (int j = workDoubles; j < workDoubles + kGuard; ++j)
                ASSERT_EQ(work[j], kMark) << j;
        }
    }
}

TEST_F(CFFTKitTest, KnownSpectraOfLengthEight) {
    const double kHalfRoot = std::sqrt(0.5);
    struct SCase {
        const char *what;
        std::vector<double> signal, spectrum;
    };
    // Length 8. An impulse has every bin equal to 1. The constant signal sums to 8 at DC and the
    // alternating one to 8 at Nyquist. cos(2πj/8) gives 4 = 8/2 in bin 1's real part, and
    // sin(2π·2j/8) gives −4 in bin 2's imaginary part (slot 5). An impulse at sample 1 gives bin k
    // = e^(−iπk/4): (√½, −√½), (0, −1), (−√½, −√½), and Nyquist −1.
    const std::vector<SCase> cases = {
        {"impulse", {1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 1, 0, 1, 0}},
        {"constant", {1, 1, 1, 1, 1, 1, 1, 1}, {8, 0, 0, 0, 0, 0, 0, 0}},
        {"alternating", {1, -1, 1, -1, 1, -1, 1, -1}, {0, 8, 0, 0, 0, 0, 0, 0}},
        {"cosine at bin 1", {1, kHalfRoot, 0, -kHalfRoot, -1, -kHalfRoot, 0, kHalfRoot}, {0, 0, 4, 0, 0, 0, 0, 0}},
        {"sine at bin 2", {0, 1, 0, -1, 0, 1, 0, -1}, {0, 0, 0, 0, 0, -4, 0, 0}},
        {"delayed impulse", {0, 1, 0, 0, 0, 0, 0, 0}, {1, -1, kHalfRoot, -kHalfRoot, 0, -1, -kHalfRoot, -kHalfRoot}},
    };
    for (ECodePath path : paths()) {
        CFFTKit::selectCodePath(path);
        SKit kit(3);
        for (const SCase &c : cases) {
            SCOPED_TRACE(name(path) + " " + c.what);
            const std::vector<double> got = transformed(kit, c.signal, true);
            for (int i = 0; i < 8; ++i)
                EXPECT_NEAR(got[i], c.spectrum[i], 1e-15) << "slot " << i;
            // Each listed spectrum fed to the inverse must return 8 times its signal.
            const std::vector<double> back = transformed(kit, c.spectrum, false);
            for (int i = 0; i < 8; ++i)
                EXPECT_NEAR(back[i], 8 * c.signal[i], 1e-14) << "sample " << i;
        }
    }
}

TEST_F(CFFTKitTest, DescriptionSurvivesCopyToAnotherAlignedBlock) {
    SKit kit(10);
    const std::vector<double> x = randomSignal(1024, 7);
    const std::vector<double> want = transformed(kit, x, true);

    std::vector<double> other(kit.descBlock.size() + 16);
    // misaligned points 8 bytes past a 64-byte boundary, so one double back is the boundary
    // itself.
    double *copy = SKit::misaligned(other) - 1; // 64-byte aligned
    // Copies exactly totalBytes, the size the description records for itself. The original block
    // is then zeroed, so the copy alone must give the same result.
    std::memcpy(copy, kit.description, static_cast<std::size_t>(kit.description->totalBytes));
    std::fill(kit.descBlock.begin(), kit.descBlock.end(), 0.0);
    kit.description = reinterpret_cast<SFFTKitDescription *>(copy);
    const std::vector<double> got = transformed(kit, x, true);
    // Exact equality: the moved description must produce the same bits.
    EXPECT_EQ(got, want);
}

TEST_F(CFFTKitTest, SizesAndInitialisationRefuseBadArguments) {
    int d = -1, i = -1, w = -1;
    // 0 is refused along with the negative and too-large orders, so order 1 (length 2) is the
    // smallest accepted.
    for (int order : {-1, 0, CFFTKit::kMaxOrder + 1, 31, 64}) {
        SCOPED_TRACE(order);
        EXPECT_EQ(CFFTKit::getSizes(order, &d, &i, &w), EStatus::badOrder);
        std::vector<double> block(64);
        SFFTKitDescription *desc = reinterpret_cast<SFFTKitDescription *>(block.data());
        // desc starts out pointing into the block, and a refused init must reset it to null.
        EXPECT_EQ(CFFTKit::init(order, block.data(), 512, nullptr, &desc), EStatus::badOrder);
        EXPECT_EQ(desc, nullptr);
    }
    ASSERT_EQ(CFFTKit::getSizes(CFFTKit::kMaxOrder, &d, &i, &w), EStatus::ok);
    EXPECT_GT(d, 0);
    EXPECT_GT(w, 0);

    ASSERT_EQ(CFFTKit::getSizes(8, &d, &i, &w), EStatus::ok);
    // A vector of chars carries no alignment promise, yet the description must come out aligned to
    // kAlignment and still end inside the d bytes.
    std::vector<char> block(d);
    SFFTKitDescription *desc = nullptr;
    // A block one byte short is refused as badSize, and desc stays null.
    EXPECT_EQ(CFFTKit::init(8, block.data(), d - 1, nullptr, &desc), EStatus::badSize);
    EXPECT_EQ(desc, nullptr);
    EXPECT_EQ(CFFTKit::init(8, nullptr, d, nullptr, &desc), EStatus::badArgument);
    EXPECT_EQ(CFFTKit::init(8, block.data(), d, nullptr, nullptr), EStatus::badArgument);
    EXPECT_EQ(CFFTKit::init(8, block.data(), d, nullptr, &desc), EStatus::ok);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(desc) % CFFTKit::kAlignment, 0u);
    EXPECT_EQ(desc->order, 8);
    EXPECT_EQ(desc->length, 256);
    EXPECT_LE(reinterpret_cast<char *>(desc) + desc->totalBytes, block.data() + d);
}

TEST_F(CFFTKitTest, TransformsRefuseDamagedDescriptions) {
    SKit kit(6);
    std::vector<double> data(64, 1.0);
    EXPECT_EQ(CFFTKit::forward(data.data(), nullptr, kit.work), EStatus::badArgument);
    EXPECT_EQ(CFFTKit::forward(nullptr, kit.description, kit.work), EStatus::badArgument);
    EXPECT_EQ(CFFTKit::inverse(data.data(), kit.description, nullptr), EStatus::badArgument);

    // A block filled with 3.0 is no valid description, and both directions refuse it.
    std::vector<double> garbage(512, 3.0);
    const auto *bad = reinterpret_cast<const SFFTKitDescription *>(garbage.data());
    EXPECT_EQ(CFFTKit::forward(data.data(), bad, kit.work), EStatus::badDescription);
    EXPECT_EQ(CFFTKit::inverse(data.data(), bad, kit.work), EStatus::badDescription);

    // Setting length to 128 on an order-6 description (length 64) makes it inconsistent. The
    // refusal leaves the data untouched.
    kit.description->length = 128;
    EXPECT_EQ(CFFTKit::forward(data.data(), kit.description, kit.work), EStatus::badDescription);
    EXPECT_EQ(data, std::vector<double>(64, 1.0));
}

// multiply and multiplyAdd treat every pair, pair 0 included, as one plain complex number, unlike
// the bin-range functions further down.
TEST_F(CFFTKitTest, ComplexProductsOfAnyCountAndAlignment) {
    for (ECodePath path : paths()) {
        CFFTKit::selectCodePath(path);
        for (int pairs = 0; pairs <= 11; ++pairs) {
            for (int offset = 0; offset < 2; ++offset) {
                SCOPED_TRACE(name(path) + " pairs " + std::to_string(pairs) + " offset " + std::to_string(offset));
                // Four spare doubles past the pairs keep c's values, and those values must
                // survive.
                const std::vector<double> a = randomSignal(2 * pairs + 4, 11 + pairs);
                const std::vector<double> b = randomSignal(2 * pairs + 4, 23 + pairs);
                const std::vector<double> c = randomSignal(2 * pairs + 4, 37 + pairs);
                std::vector<double> mul(c), mac(c);
                const int at = offset;
                // With offset 1, all three arrays start one double in.
                CFFTKit::multiply(mul.data() + at, a.data() + at, b.data() + at, pairs);
                CFFTKit::multiplyAdd(mac.data() + at, a.data() + at, b.data() + at, pairs);
                for (int i = 0; i < static_cast<int>(c.size()); ++i) {
                    // With i = 0 and at = 1, (i − at) / 2 truncates to 0, so the separate i < at
                    // test is what marks slot 0 as outside the pairs.
                    const int k = (i - at) / 2;
                    if (i < at || k >= pairs) {
                        EXPECT_EQ(mul[i], c[i]) << "outside slot " << i;
                        EXPECT_EQ(mac[i], c[i]) << "outside slot " << i;
                        continue;
                    }
                    const double ar = a[at + 2 * k], ai = a[at + 2 * k + 1];
                    const double br = b[at + 2 * k], bi = b[at + 2 * k + 1];
                    // Even slots take the real part of the product, and odd slots the imaginary
                    // part.
                    const double want = ((i - at) % 2 == 0) ? ar * br - ai * bi : ar * bi + ai * br;
                    EXPECT_NEAR(mul[i], want, 1e-15);
                    // multiplyAdd adds the product onto the existing values from c.
                    EXPECT_NEAR(mac[i], c[i] + want, 1e-15);
                }
            }
        }
    }
}

TEST_F(CFFTKitTest, ProductsInPlace) {
    for (ECodePath path : paths()) {
        CFFTKit::selectCodePath(path);
        SCOPED_TRACE(name(path));
        const std::vector<double> a = randomSignal(18, 5), b = randomSignal(18, 6);
        std::vector<double> want(18), inPlace(a);
        CFFTKit::multiply(want.data(), a.data(), b.data(), 9);
        // dst aliases a, and the result must equal the separate-buffer call exactly.
        CFFTKit::multiply(inPlace.data(), inPlace.data(), b.data(), 9);
        EXPECT_EQ(inPlace, want);
    }
}

namespace {

// Reference bin products over a packed spectrum of `pairs` pairs.
void naiveBins(std::vector<double> &dst, const std::vector<double> &a, const std::vector<double> &b, int first,
               int count, int pairs, bool accumulate) {
    // Bins run from 0 to pairs inclusive. Bin 0 is the real DC in slot 0 and bin pairs the real
    // Nyquist in slot 1, each a single real product. Bins 1 … pairs−1 are complex, at slots 2·bin
    // and 2·bin + 1.
    for (int bin = first; bin < first + count; ++bin) {
        if (bin == 0 || bin == pairs) {
            const int slot = bin == 0 ? 0 : 1;
            const double v = a[slot] * b[slot];
            dst[slot] = accumulate ? dst[slot] + v : v;
            continue;
        }
        const double ar = a[2 * bin], ai = a[2 * bin + 1], br = b[2 * bin], bi = b[2 * bin + 1];
        const double re = ar * br - ai * bi, im = ar * bi + ai * br;
        dst[2 * bin] = accumulate ? dst[2 * bin] + re : re;
        dst[2 * bin + 1] = accumulate ? dst[2 * bin + 1] + im : im;
    }
}

} // namespace

TEST_F(CFFTKitTest, BinRangesTreatDcAndNyquistAsReals) {
    struct SRange {
        int first, count;
    };
    // 16 pairs give 17 bins, numbered 0 to 16.
    const int pairs = 16;
    // The zero-length ranges at the end are accepted and write nothing, even {17, 0}, which starts
    // one past the last bin.
    const std::vector<SRange> ranges = {
        {0, 17}, // the whole spectrum
        {0, 1},  // DC only
        {16, 1}, // Nyquist only
        {1, 15}, // every complex bin, neither slot of pair 0
        {1, 14}, // stops before the last complex bin
        {0, 16}, // DC and complex bins, no Nyquist
        {1, 16}, // complex bins and Nyquist, no DC
        {3, 5},  {7, 10}, {5, 1}, {15, 2}, {0, 2}, {2, 0}, {0, 0}, {17, 0},
    };
    for (ECodePath path : paths()) {
        CFFTKit::selectCodePath(path);
        for (const SRange &r : ranges) {
            for (bool accumulate : {false, true}) {
                SCOPED_TRACE(name(path) + " first " + std::to_string(r.first) + " count " + std::to_string(r.count) +
                             (accumulate ? " mac" : " mul"));
                const std::vector<double> a = randomSignal(2 * pairs, 51), b = randomSignal(2 * pairs, 52);
                const std::vector<double> start = randomSignal(2 * pairs, 53);
                std::vector<double> got(start), want(start);
                const EStatus s =
                    accumulate ? CFFTKit::multiplyAddBins(got.data(), a.data(), b.data(), r.first, r.count, pairs)
                               : CFFTKit::multiplyBins(got.data(), a.data(), b.data(), r.first, r.count, pairs);
                // Every range here lies inside the spectrum, so each call must return ok.
                EXPECT_EQ(s, EStatus::ok);
                naiveBins(want, a, b, r.first, r.count, pairs, accumulate);
                // Comparing all slots against the random start values also catches writes outside
                // the range.
                for (int i = 0; i < 2 * pairs; ++i)
                    EXPECT_NEAR(got[i], want[i], 1e-15) << "slot " << i;
            }
        }
    }
}

TEST_F(CFFTKitTest, ConsecutiveBinRangesEqualOneCall) {
    const int pairs = 64;
    const std::vector<double> a = randomSignal(2 * pairs, 61), b = randomSignal(2 * pairs, 62);
    const std::vector<double> start = randomSignal(2 * pairs, 63);
    // Each split sums to 65, the bin count for 64 pairs; for example, 7 + 13 + 1 + 0 + 44.
    // Applying the pieces in order must equal one whole call exactly.
    const std::vector<std::vector<int>> splits = {{65}, {1, 64}, {64, 1}, {7, 13, 1, 0, 44}, {2, 2, 2, 59}};
    for (ECodePath path : paths()) {
        CFFTKit::selectCodePath(path);
        std::vector<double> whole(start), wholeMac(start);
        CFFTKit::multiplyBins(whole.data(), a.data(), b.data(), 0, pairs + 1, pairs);
        CFFTKit::multiplyAddBins(wholeMac.data(), a.data(), b.data(), 0, pairs + 1, pairs);
        for (const std::vector<int> &split : splits) {
            SCOPED_TRACE(name(path) + " split of " + std::to_string(split.size()));
            std::vector<double> parts(start), partsMac(start);
            int first = 0;
            for (int count : split) {
                EXPECT_EQ(CFFTKit::multiplyBins(parts.data(), a.data(), b.data(), first, count, pairs), EStatus::ok);
                EXPECT_EQ(CFFTKit::multiplyAddBins(partsMac.data(), a.data(), b.data(), first, count, pairs),
                          EStatus::ok);
                first += count;
            }
            EXPECT_EQ(parts, whole);
            EXPECT_EQ(partsMac, wholeMac);
        }
    }
}

TEST_F(CFFTKitTest, PartitionSweepEqualsOneCallPerPartitionBitForBit) {
    struct SCase {
        // fresh counts the leading partitions that are added into; the rest are overwritten, as
        // the reference loop shows.
        int pairs, count, fresh;
    };
    // Pair counts below, at and past the vector steps; groups beyond one sweep's eight; every fresh split.
    const std::vector<SCase> cases = {
        {1, 3, 0},  {2, 3, 2},  {3, 1, 1},   {5, 4, 1},   {8, 2, 1},   {9, 5, 4},    {16, 3, 2},
        {17, 6, 0}, {64, 5, 4}, {128, 3, 3}, {128, 8, 7}, {33, 11, 9}, {64, 20, 19}, {64, 17, 3},
    };
    for (ECodePath path : paths()) {
        CFFTKit::selectCodePath(path);
        for (const SCase &c : cases) {
            SCOPED_TRACE(name(path) + " pairs " + std::to_string(c.pairs) + " count " + std::to_string(c.count) +
                         " fresh " + std::to_string(c.fresh));
            const int length = 2 * c.pairs;
            const std::vector<double> a = randomSignal(length, 71);
            std::vector<std::vector<double>> impulses, start;
            for (int j = 0; j < c.count; ++j) {
                impulses.push_back(randomSignal(length, 100 + j));
                start.push_back(randomSignal(length, 200 + j));
            }
            std::vector<std::vector<double>> got(start), want(start);
            std::vector<double *> dst;
            std::vector<const double *> b;
            for (int j = 0; j < c.count; ++j) {
                dst.push_back(got[j].data());
                b.push_back(impulses[j].data());
                if (j < c.fresh)
                    CFFTKit::multiplyAddBins(want[j].data(), a.data(), b[j], 0, c.pairs + 1, c.pairs);
                else
                    CFFTKit::multiplyBins(want[j].data(), a.data(), b[j], 0, c.pairs + 1, c.pairs);
            }
            // One call sweeps every partition against the shared a, and each dst must match its
            // reference bit for bit.
            ASSERT_EQ(CFFTKit::multiplyPartitions(dst.data(), a.data(), b.data(), c.count, c.fresh, c.pairs),
                      EStatus::ok);
            for (int j = 0; j < c.count; ++j)
                EXPECT_EQ(std::memcmp(got[j].data(), want[j].data(), sizeof(double) * length), 0) << "partition " << j;
        }
    }
    double *none = nullptr;
    const double *noneConst = nullptr;
    const std::vector<double> a = randomSignal(8, 72);
    // A null entry in the dst array, or a null dst array, is badArgument.
    EXPECT_EQ(CFFTKit::multiplyPartitions(&none, a.data(), &noneConst, 1, 0, 4), EStatus::badArgument);
    EXPECT_EQ(CFFTKit::multiplyPartitions(nullptr, a.data(), &noneConst, 1, 0, 4), EStatus::badArgument);
    std::vector<double> d(8), h(8);
    double *dp = d.data();
    const double *hp = h.data();
    // Zero pairs is badRange.
    EXPECT_EQ(CFFTKit::multiplyPartitions(&dp, a.data(), &hp, 1, 0, 0), EStatus::badRange);
}

TEST_F(CFFTKitTest, BinRangesOutsideTheSpectrumAreRefusedWhole) {
    struct SRange {
        int first, count, pairs;
    };
    // Refused ranges: any that run past bin pairs (0 + 18 exceeds 17 bins), a negative first or
    // count, zero or negative pairs, and first + count beyond int's range.
    const std::vector<SRange> bad = {
        {0, 18, 16}, {16, 2, 16}, {17, 1, 16},         {-1, 2, 16},         {3, -1, 16},
        {0, 1, 0},   {0, 1, -4},  {1, 0x7fffffff, 16}, {0x7fffffff, 1, 16},
    };
    const std::vector<double> a = randomSignal(64, 71), b = randomSignal(64, 72), start = randomSignal(64, 73);
    for (const SRange &r : bad) {
        SCOPED_TRACE("first " + std::to_string(r.first) + " count " + std::to_string(r.count) + " pairs " +
                     std::to_string(r.pairs));
        std::vector<double> dst(start);
        EXPECT_EQ(CFFTKit::multiplyBins(dst.data(), a.data(), b.data(), r.first, r.count, r.pairs), EStatus::badRange);
        EXPECT_EQ(CFFTKit::multiplyAddBins(dst.data(), a.data(), b.data(), r.first, r.count, r.pairs),
                  EStatus::badRange);
        // A refused range writes nothing to dst from either call.
        EXPECT_EQ(dst, start);
    }
    std::vector<double> dst(start);
    // Null destination or null operand pointers are badArgument.
    EXPECT_EQ(CFFTKit::multiplyBins(nullptr, a.data(), b.data(), 0, 1, 16), EStatus::badArgument);
    EXPECT_EQ(CFFTKit::multiplyBins(dst.data(), nullptr, b.data(), 0, 1, 16), EStatus::badArgument);
}

TEST_F(CFFTKitTest, SpectralProductIsCircularConvolution) {
    // The use the kit exists for: the product of two packed spectra, transformed back, is the circular
    // convolution of the signals times L.
    for (ECodePath path : paths()) {
        CFFTKit::selectCodePath(path);
        for (int order : {1, 2, 5, 9}) {
            SCOPED_TRACE(name(path) + " order " + std::to_string(order));
            const int n = 1 << order;
            SKit kit(order);
            const std::vector<double> x = randomSignal(n, 81), h = randomSignal(n, 82);
            std::vector<double> fx = transformed(kit, x, true), fh = transformed(kit, h, true);
            std::vector<double> product(n);
            // Covers all n/2 + 1 bins of n/2 pairs, with DC and Nyquist multiplied as reals.
            ASSERT_EQ(CFFTKit::multiplyBins(product.data(), fx.data(), fh.data(), 0, n / 2 + 1, n / 2), EStatus::ok);
            const std::vector<double> y = transformed(kit, product, false);
            std::vector<double> want(n);
            for (int i = 0; i < n; ++i) {
                long double acc = 0;
                for (int j = 0; j < n; ++j)
                    acc += static_cast<long double>(x[j]) * h[(i - j + n) % n];
                // Scaled by n because the inverse is unscaled.
                want[i] = static_cast<double>(acc * n);
            }
            EXPECT_LT(relativeError(y.data(), want), 1e-13);
        }
    }
}

TEST_F(CFFTKitTest, AutomaticSelectionPicksAnAvailablePath) {
    EXPECT_EQ(CFFTKit::selectCodePath(ECodePath::automatic), EStatus::ok);
    const ECodePath p = CFFTKit::codePath();
    EXPECT_TRUE(CFFTKit::isAvailable(p));
    EXPECT_NE(p, ECodePath::automatic);
    // The widest vectors the processor runs, AVX-512 only where it keeps the clock; asking for a path the
    // processor lacks keeps the current one.
    const bool wide = tarn::platform::processorRunsAVX512AtFullSpeed();
    // Expected choice: AVX-512 when the processor runs it at full speed, otherwise AVX2 when
    // available, otherwise SSE2.
    EXPECT_EQ(p, wide ? ECodePath::avx512 : CFFTKit::isAvailable(ECodePath::avx2) ? ECodePath::avx2 : ECodePath::sse2);
    if (wide) {
        EXPECT_TRUE(CFFTKit::isAvailable(ECodePath::avx512));
    }
    for (ECodePath path : {ECodePath::avx2, ECodePath::avx512}) {
        if (!CFFTKit::isAvailable(path)) {
            // Only paths the processor lacks are tried here, and each refusal must leave the
            // automatically chosen path in place.
            EXPECT_EQ(CFFTKit::selectCodePath(path), EStatus::unavailable);
            EXPECT_EQ(CFFTKit::codePath(), p);
        }
    }
}
