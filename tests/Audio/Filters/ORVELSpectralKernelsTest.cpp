/*
 * Checks the spectral kernels run through a CORVELContext: their kernel-table descriptors, the
 * real DFT forward and inverse pair and its ring variant, complex bin products over packed
 * spectra, the block acquisition that fills a frame, and the ring of product accumulators. Each
 * test allocates doubles by handle through the fixture's context and queues a kernel with an
 * integer argument, a double argument and buffer handles. It then reads the buffers back and
 * compares them with values computed here or with the result of simpler kernels. Transforms borrow
 * a set-up per order from the context's real DFT workspace and hand it back afterwards, so later
 * iterations can reuse it.
 */
#include "Audio/Filters/ORVELSpectralKernels.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELKernelTable.h"
#include "Audio/Filters/CORVELRealDFTWorkspace.h"
#include "Audio/Filters/CFFTKit.h"
#include "Support/ContextPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace tarn {
namespace {

using test::ContextPtr;

// Each test gets a fresh context, and the fixed seed gives the same random input on every run.
class SpectralKernelsTest : public ::testing::Test {
protected:
    ContextPtr context{new CORVELContext()};
    std::mt19937 rng{77};

    // Acquires room for count doubles (8 bytes each) and fills them uniformly from [-1, 1); the
    // caller owns the handle and must release it.
    int32_t randomBuffer(int32_t count) {
        int32_t h = context->acquireBuffer(8 * count);
        std::uniform_real_distribution<double> dist(-1.0, 1.0);
        for (int32_t i = 0; i < count; ++i)
            context->bufferSamples(h)[i] = dist(rng);
        return h;
    }
    // Copies the first count doubles out, so later kernels cannot change the snapshot being
    // compared.
    std::vector<double> read(int32_t h, int32_t count) {
        const double *p = context->bufferSamples(h);
        return std::vector<double>(p, p + count);
    }
};

// Bit i of the mask marks buffer i as written. rdftfring's 0xD sets bits 0, 2 and 3 and leaves bit
// 1, the ring, as input only, which the ring test relies on.
TEST(ORVELSpectralKernelTableTest, DescriptorsMatchTheKernelTable) {
    struct Row {
        const char *name;
        uint32_t buffers;
        uint32_t mask;
    };
    const Row rows[] = {
        {"ORVEL_convacquire", 3, 0x3}, {"ORVEL_convmult", 3, 0x1}, {"ORVEL_convmultadd", 3, 0x1},
        {"ORVEL_rdftf", 3, 0x7},       {"ORVEL_rdfti", 3, 0x7},    {"ORVEL_rdftfring", 4, 0xD},
    };
    for (const Row &row : rows) {
        const CORVELKernel *k = CORVELKernelTable::global().find(row.name);
        ASSERT_NE(k, nullptr) << row.name;
        EXPECT_EQ(k->bufferCount, row.buffers) << row.name;
        EXPECT_EQ(k->outputMask, row.mask) << row.name;
    }
}

TEST_F(SpectralKernelsTest, ForwardThenInverseScalesTheFrameByItsLength) {
    CORVELRealDFTWorkspace *workspace = CORVELRealDFTWorkspace::get(context.get());
    ASSERT_NE(workspace, nullptr);
    for (int32_t order : {6, 7, 10, 15}) {
        CORVELRealDFTSetup *setup = workspace->takeSetup(order);
        ASSERT_NE(setup, nullptr);
        // For example, order 6 gives l = 64, and the double reciprocal must be exact.
        const int32_t l = 1 << order;
        EXPECT_EQ(setup->length, l);
        EXPECT_EQ(setup->inverseLength, 1.0 / l);
        int32_t frame = randomBuffer(l);
        const std::vector<double> original = read(frame, l);
        // rdftf turns the frame in place into a packed spectrum of l doubles, using the set-up's
        // description and work buffer.
        context->queueKernel(ORVEL_rdftf, l, 0.0, frame, setup->specHandle, setup->workBuffer);
        // Pair 0 holds DC and Nyquist.
        double dc = 0.0, nyquist = 0.0;
        // DC is the plain sum, and Nyquist alternates signs because e^{-iπn} is +1 for even n and
        // -1 for odd n.
        for (int32_t i = 0; i < l; ++i)
            dc += original[i], nyquist += (i % 2 ? -original[i] : original[i]);
        EXPECT_NEAR(context->bufferSamples(frame)[0], dc, 1e-9);
        EXPECT_NEAR(context->bufferSamples(frame)[1], nyquist, 1e-9);
        // The inverse is unnormalised, so the round trip multiplies every sample by l, and the
        // tolerance grows with l to match.
        context->queueKernel(ORVEL_rdfti, l, 0.0, frame, setup->specHandle, setup->workBuffer);
        const double *back = context->bufferSamples(frame);
        for (int32_t i = 0; i < l; ++i)
            ASSERT_NEAR(back[i], original[i] * l, 1e-9 * l) << order << " " << i;
        context->releaseBuffer(frame);
        workspace->returnSetup(setup);
    }
}

// Either half of the ring first: the spectrum of the frame the ring holds in that order, bit for bit as rdftf
// gives it from a joined copy, and the ring unchanged. A half other than 0 or 1, or a length that is not the
// description's, silences the spectrum.
TEST_F(SpectralKernelsTest, RingFrameTransformEqualsTheTransformOfTheJoinedFrame) {
    CORVELRealDFTWorkspace *workspace = CORVELRealDFTWorkspace::get(context.get());
    ASSERT_NE(workspace, nullptr);
    for (int32_t order : {6, 8, 12}) {
        CORVELRealDFTSetup *setup = workspace->takeSetup(order);
        ASSERT_NE(setup, nullptr);
        // n is half a frame, for example 32 doubles at order 6.
        const int32_t l = 1 << order, n = l / 2;
        const int32_t ring = randomBuffer(l);
        const std::vector<double> before = read(ring, l);
        for (int32_t h : {0, 1}) {
            // joined puts half h first and the other half after it: for h = 1 it holds ring[n..l)
            // and then ring[0..n).
            const int32_t joined = context->acquireBuffer(8 * l);
            std::copy_n(before.begin() + h * n, n, context->bufferSamples(joined));
            std::copy_n(before.begin() + (1 - h) * n, n, context->bufferSamples(joined) + n);
            context->queueKernel(ORVEL_rdftf, l, 0.0, joined, setup->specHandle, setup->workBuffer);
            // Random contents show that the kernel overwrites every one of the l doubles.
            const int32_t spectrum = randomBuffer(l);
            context->queueKernel(ORVEL_rdftfring, l, double(h), spectrum, ring, setup->specHandle, setup->workBuffer);
            // The comparison is exact, so the ring path must give identical bits and not merely
            // close values.
            EXPECT_EQ(read(spectrum, l), read(joined, l)) << order << " half " << h;
            EXPECT_EQ(read(ring, l), before);
            context->releaseBuffer(joined);
            context->releaseBuffer(spectrum);
        }
        for (const auto &[length, half] : {std::pair{l, 0.5}, std::pair{l, -1.0}, std::pair{l / 2, 0.0}}) {
            const int32_t spectrum = randomBuffer(l);
            context->queueKernel(ORVEL_rdftfring, length, half, spectrum, ring, setup->specHandle, setup->workBuffer);
            // Only the first length doubles are checked, which is l / 2 in the short-length case.
            EXPECT_EQ(read(spectrum, length), std::vector<double>(length, 0.0)) << length << " " << half;
            context->releaseBuffer(spectrum);
        }
        context->releaseBuffer(ring);
        workspace->returnSetup(setup);
    }
}

// The workspace is one object per context, registered under kKey.
TEST_F(SpectralKernelsTest, SetUpsAreRecycledPerOrder) {
    CORVELRealDFTWorkspace *workspace = CORVELRealDFTWorkspace::get(context.get());
    EXPECT_EQ(CORVELRealDFTWorkspace::get(context.get()), workspace);
    EXPECT_EQ(context->findWorkspace(CORVELRealDFTWorkspace::kKey), workspace);
    // With none free, each take builds a new set-up.
    CORVELRealDFTSetup *a = workspace->takeSetup(8);
    CORVELRealDFTSetup *b = workspace->takeSetup(8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(workspace->setupsMade(), 2);
    // The set-up's description handle points into its description buffer, at the kit's aligned description.
    EXPECT_EQ(orvelSlotOf(a->specHandle), orvelSlotOf(a->specBuffer));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(context->bufferData(a->specHandle)) % CFFTKit::kAlignment, 0u);
    workspace->returnSetup(a);
    workspace->returnSetup(b);
    // Returned set-ups wait in a free list per order and come back last returned first (b, then
    // a), and no further set-up is made.
    EXPECT_EQ(workspace->freeSetups(8), 2);
    EXPECT_EQ(workspace->takeSetup(8), b);
    EXPECT_EQ(workspace->takeSetup(8), a);
    EXPECT_EQ(workspace->setupsMade(), 2);
    workspace->returnSetup(a);
    workspace->returnSetup(b);
    // Orders 5 and 16, just outside those the other tests use, are refused along with 0 and -1.
    for (int32_t order : {0, 5, 16, -1})
        EXPECT_EQ(workspace->takeSetup(order), nullptr) << order;
    const int32_t inUse = context->statistics().buffersInUse;
    EXPECT_EQ(inUse, 4); // two set-ups of two buffers each, the temporary init buffers gone
}

// Bins 0 .. pairs of a packed spectrum as complex numbers.
std::complex<double> bin(const std::vector<double> &s, int32_t k, int32_t pairs) {
    // With pairs = 16, bin 16 reads s[1] and bin 3 reads s[6] and s[7]; DC and Nyquist share pair
    // 0 as two reals.
    if (k == 0)
        return {s[0], 0.0};
    if (k == pairs)
        return {s[1], 0.0};
    return {s[2 * k], s[2 * k + 1]};
}

TEST_F(SpectralKernelsTest, BinRangeProductsMultiplyDcAndNyquistAsReals) {
    // 16 pairs give 17 bins, numbered 0 through 16, packed into 32 doubles.
    const int32_t k = 4, pairs = 1 << k, l = 2 * pairs;
    struct Case {
        int32_t first;
        int32_t count;
    };
    // The cases are the whole spectrum, everything but DC and Nyquist, DC alone, Nyquist alone,
    // inner ranges, and {9, 8}, which ends exactly at Nyquist.
    const Case cases[] = {{0, pairs + 1}, {1, pairs - 1}, {0, 1}, {pairs, 1}, {3, 5}, {0, 7}, {9, pairs - 8}};
    for (bool add : {false, true}) {
        for (const Case &c : cases) {
            int32_t out = randomBuffer(l), a = randomBuffer(l), b = randomBuffer(l);
            const std::vector<double> before = read(out, l), va = read(a, l), vb = read(b, l);
            // The integer argument packs the bin count below bit 24 and log2 of the pair count
            // from bit 24. The double gives the first bin, and the added 0.2 shows that its
            // fraction is dropped.
            context->queueKernel(add ? ORVEL_convmultadd : ORVEL_convmult, c.count | (k << 24), c.first + 0.2, out, a,
                                 b);
            const std::vector<double> after = read(out, l);
            for (int32_t bi = 0; bi <= pairs; ++bi) {
                std::complex<double> expected = bin(before, bi, pairs);
                // Inside the range convmult replaces the bin with the product and convmultadd adds
                // the product to it. Bins outside keep their old values. DC and Nyquist are
                // multiplied as separate reals, not as one complex pair.
                if (bi >= c.first && bi < c.first + c.count)
                    expected = (add ? expected : 0.0) + bin(va, bi, pairs) * bin(vb, bi, pairs);
                EXPECT_NEAR(bin(after, bi, pairs).real(), expected.real(), 1e-12) << c.first << "+" << c.count;
                EXPECT_NEAR(bin(after, bi, pairs).imag(), expected.imag(), 1e-12) << c.first << "+" << c.count;
            }
            // A range from bin 1 that ends before Nyquist leaves both slots of pair 0 alone.
            if (c.first >= 1 && c.first + c.count <= pairs) {
                // Any write to pair 0 here would mean the kernel treated it as a complex bin.
                EXPECT_EQ(after[0], before[0]);
                EXPECT_EQ(after[1], before[1]);
            }
            for (int32_t h : {out, a, b})
                context->releaseBuffer(h);
        }
    }
}

TEST_F(SpectralKernelsTest, SplitRangesGiveTheSameProductAsOneCall) {
    const int32_t k = 5, pairs = 1 << k, l = 2 * pairs;
    int32_t a = randomBuffer(l), b = randomBuffer(l), whole = randomBuffer(l), split = randomBuffer(l);
    // One call covers all 33 bins. The four pieces cover 0, 1..10, 11..23 and 24..32 with no gap
    // or overlap, and the two results must match bit for bit.
    context->queueKernel(ORVEL_convmult, (pairs + 1) | (k << 24), 0.0, whole, a, b);
    const int32_t pieces[][2] = {{0, 1}, {1, 10}, {11, 13}, {24, 9}};
    for (auto &p : pieces)
        context->queueKernel(ORVEL_convmult, p[1] | (k << 24), p[0], split, a, b);
    EXPECT_EQ(read(split, l), read(whole, l));
}

TEST_F(SpectralKernelsTest, AcquireFillsBothHalvesAndRenewsThePreviousBlock) {
    // half = 8, so the frame holds 16 doubles while previous and input hold 8 each; the double
    // argument 2.0 scales the input samples.
    const int32_t k = 3, half = 1 << k;
    int32_t frame = randomBuffer(2 * half), previous = randomBuffer(half), input = randomBuffer(half);
    const std::vector<double> oldPrevious = read(previous, half), in = read(input, half);
    const std::vector<double> frameBefore = read(frame, 2 * half);
    // Count 0 changes nothing.
    context->queueKernel(ORVEL_convacquire, 0 | (k << 24), 2.0, frame, previous, input);
    EXPECT_EQ(read(frame, 2 * half), frameBefore);
    EXPECT_EQ(read(previous, half), oldPrevious);
    // Five samples from position 2, the rest in a second call.
    context->queueKernel(ORVEL_convacquire, 5 | (k << 24), 2.0, orvelOffsetHandle(frame, 16),
                         orvelOffsetHandle(previous, 16), input);
    // Offsets are in bytes. The call before moved frame and previous by 16 (two doubles), so input
    // 0..4 lands at positions 2..6; this call moves input by 40 (five doubles), so input 5..6
    // lands at positions 0..1.
    context->queueKernel(ORVEL_convacquire, 2 | (k << 24), 2.0, frame, previous, orvelOffsetHandle(input, 40));
    const std::vector<double> f = read(frame, 2 * half), p = read(previous, half);
    // At each position the frame's first half gets the scaled input, the second half gets the
    // previous block's old value, and previous is renewed with the scaled input. The old value
    // must therefore be read before previous is overwritten.
    for (int32_t i = 0; i < 7; ++i) {
        const int32_t pos = (i + 2) % 7; // position in the frame of input sample i
        const double x = in[i] * 2.0;
        EXPECT_EQ(f[pos], x) << i;
        EXPECT_EQ(f[pos + half], oldPrevious[pos]) << i;
        EXPECT_EQ(p[pos], x) << i;
    }
    // Position 7 was never covered, so both of its frame slots keep their values.
    EXPECT_EQ(f[7], frameBefore[7]);
    EXPECT_EQ(f[15], frameBefore[15]);
}

TEST(ORVELSpectralKernelTableTest, RingProductsKernelIsInTheTable) {
    const CORVELKernel *k = CORVELKernelTable::global().find("ORVEL_convmacring");
    // The table returns the kernel object itself, so its address equals that of ORVEL_convmacring.
    ASSERT_EQ(k, &ORVEL_convmacring);
    EXPECT_EQ(k->bufferCount, 3u);
    EXPECT_EQ(k->outputMask, 0x1u);
}

// Ring products against one convmult or convmultadd per accumulator, for heads that wrap around the ring and
// every fresh split; the spectra lie kORVELSpectrumStagger doubles apart beyond their length.
TEST_F(SpectralKernelsTest, RingProductsEqualOneProductPerAccumulator) {
    // Accumulator slot s starts at s * stride doubles and impulse j at j * stride; each call uses
    // the whole spectrum of 17 bins.
    const int32_t k = 4, pairs = 1 << k, l = 2 * pairs, stride = l + kORVELSpectrumStagger;
    const int32_t arg = (pairs + 1) | (k << 24);
    for (int32_t partitions : {1, 3, 4, 9}) {
        // The ring has one more slot than there are partitions, so each call leaves exactly one
        // slot untouched.
        const int32_t slots = partitions + 1;
        for (int32_t head = 0; head < slots; ++head) {
            for (int32_t fresh : {0, partitions - 1, partitions}) {
                SCOPED_TRACE(testing::Message() << "P " << partitions << " head " << head << " fresh " << fresh);
                int32_t x = randomBuffer(l), impulses = randomBuffer(stride * partitions);
                int32_t ring = randomBuffer(stride * slots), want = randomBuffer(stride * slots);
                // want starts as a copy of ring, so the slot the reference never writes compares
                // equal.
                std::copy_n(context->bufferSamples(ring), stride * slots, context->bufferSamples(want));
                // Partition j's product goes to slot (head + j) % slots. It is added for j below
                // fresh and overwrites for the rest. For example, P = 3 and head 3 put j = 0, 1, 2
                // into slots 3, 0, 1 and leave slot 2.
                for (int32_t j = 0; j < partitions; ++j)
                    context->queueKernel(j < fresh ? ORVEL_convmultadd : ORVEL_convmult, arg, 0.0,
                                         orvelOffsetHandle(want, 8 * stride * ((head + j) % slots)), x,
                                         orvelOffsetHandle(impulses, 8 * stride * j));
                // The double packs partitions + 65536 × head + 2^32 × fresh.
                context->queueKernel(ORVEL_convmacring, arg, partitions + 65536.0 * head + 4294967296.0 * fresh, ring,
                                     x, impulses);
                EXPECT_EQ(read(ring, stride * slots), read(want, stride * slots));
                for (int32_t h : {x, impulses, ring, want})
                    context->releaseBuffer(h);
            }
        }
    }
}

TEST_F(SpectralKernelsTest, RingProductsRefuseArgumentsOutsideTheRing) {
    // Three partitions share a ring of four slots, with the stride built as above for k = 3.
    const int32_t k = 3, pairs = 1 << k, stride = 2 * pairs + kORVELSpectrumStagger;
    int32_t x = randomBuffer(2 * pairs), impulses = randomBuffer(stride * 3), ring = randomBuffer(stride * 4);
    const std::vector<double> before = read(ring, stride * 4);
    // Each row breaks one rule: a bin count of 8 instead of 9, head 4 when the slots are 0..3,
    // fresh 4 above three partitions, a negative packing, or NaN.
    const struct {
        int32_t intArg;
        double packed;
    } refused[] = {
        {pairs | (k << 24), 3.0},                          // not the whole spectrum
        {(pairs + 1) | (k << 24), 3.0 + 65536.0 * 4},      // head past the ring
        {(pairs + 1) | (k << 24), 3.0 + 4294967296.0 * 4}, // fresh past the partitions
        {(pairs + 1) | (k << 24), -1.0},
        {(pairs + 1) | (k << 24), std::nan("")},
    };
    // The ring is compared only after all five calls, so none of them may write to it.
    for (const auto &r : refused)
        context->queueKernel(ORVEL_convmacring, r.intArg, r.packed, ring, x, impulses);
    EXPECT_EQ(read(ring, stride * 4), before);
    // With the spectrum missing, the accumulators that would have been overwritten fall silent.
    context->queueKernel(ORVEL_convmacring, (pairs + 1) | (k << 24), 3.0 + 65536.0 * 2 + 4294967296.0 * 2, ring,
                         kORVELNoBuffer, impulses);
    // With head 2 and fresh 2, slots 2 and 3 would accumulate and keep their values. Slot 0 would
    // be overwritten, so it becomes zero over its 2 * pairs doubles, and the stagger gap after it
    // is left alone.
    const std::vector<double> after = read(ring, stride * 4);
    for (int32_t slot = 0; slot < 4; ++slot)
        for (int32_t i = 0; i < stride; ++i) {
            const int32_t at = slot * stride + i;
            // Accumulator 2 of head 2 is slot 0.
            EXPECT_EQ(after[at], slot == 0 && i < 2 * pairs ? 0.0 : before[at]) << slot << " " << i;
        }
}

} // namespace
} // namespace tarn
