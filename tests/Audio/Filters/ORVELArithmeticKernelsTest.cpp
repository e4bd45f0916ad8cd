/*
 * Tests the element-wise arithmetic kernels, the cross-fade pair and the kernel table that
 * registers them, all run through a CORVELContext. Each element-wise kernel must match a
 * plain-loop lambda bit for bit across many counts and buffer offsets. The same must hold with the
 * output aliased to an input, and counts below one must write nothing. The cross-fade tests build
 * the three-double record with ORVEL_xfadei and then run ORVEL_xfade, relying on the record to
 * carry the fade from one call to the next. The table tests check the 18 registered descriptors,
 * refusal of malformed ones and duplicates, and the capacity limit.
 */
#include "Audio/Filters/ORVELArithmeticKernels.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELKernelTable.h"
#include "Support/ContextPtr.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace tarn {
namespace {

using test::ContextPtr;

// The fixture owns one context from which every buffer handle of a test is taken.
class ArithmeticKernelsTest : public ::testing::Test {
protected:
    ContextPtr context{new CORVELContext()};

    // A buffer of `count` doubles placed `shift` doubles into its block, filled with random values.
    int32_t randomBuffer(int32_t count, int32_t shift, std::mt19937 &rng) {
        // One double beyond count is allocated after the shift, so the element at index count is a
        // guard that the kernels must leave alone.
        int32_t h = context->acquireBuffer(8 * (count + shift + 1));
        // Moving the handle 8 * shift bytes makes the data start shift doubles into its block, so
        // buffers sit at different offsets.
        h = orvelOffsetHandle(h, 8 * shift);
        std::uniform_real_distribution<double> dist(-4.0, 4.0);
        double *p = context->bufferSamples(h);
        for (int32_t i = 0; i <= count; ++i)
            p[i] = dist(rng);
        return h;
    }
    std::vector<double> read(int32_t h, int32_t count) {
        const double *p = context->bufferSamples(h);
        return std::vector<double>(p, p + count);
    }
};

// memcmp compares bit patterns, so unlike == it tells -0.0 from 0.0 and compares NaNs.
bool sameBits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The plain loop of each element-wise kernel: b[0] is the output, read before written.
using Reference = std::function<double(const std::vector<std::vector<double>> &b, int32_t i, double c)>;

// Pairs a table descriptor with its reference loop; the descriptor's bufferCount decides how many
// buffers each case makes.
struct ElementwiseCase {
    const CORVELKernel *kernel;
    Reference reference;
};

// Each lambda fixes the grouping of its operations, for example ((b1 + b2) + b3) + b4, because the
// bit-exact check fails on any other grouping. addcid and filld take b[1][0] as a single value for
// all elements.
std::vector<ElementwiseCase> elementwiseCases() {
    return {
        {&ORVEL_copy, [](auto &b, int32_t i, double) { return b[1][i]; }},
        {&ORVEL_addcid, [](auto &b, int32_t i, double) { return b[0][i] + b[1][0]; }},
        {&ORVEL_add2, [](auto &b, int32_t i, double) { return b[1][i] + b[2][i]; }},
        {&ORVEL_add2i, [](auto &b, int32_t i, double) { return b[0][i] + b[1][i]; }},
        {&ORVEL_add3, [](auto &b, int32_t i, double) { return (b[1][i] + b[2][i]) + b[3][i]; }},
        {&ORVEL_add4, [](auto &b, int32_t i, double) { return ((b[1][i] + b[2][i]) + b[3][i]) + b[4][i]; }},
        {&ORVEL_add2mul1c, [](auto &b, int32_t i, double c) { return b[1][i] * c + b[2][i]; }},
        {&ORVEL_mix, [](auto &b, int32_t i, double c) { return (b[1][i] - b[2][i]) * c + b[2][i]; }},
        {&ORVEL_add2mul, [](auto &b, int32_t i, double c) { return (b[1][i] + b[2][i]) * c; }},
        {&ORVEL_add3mul, [](auto &b, int32_t i, double c) { return ((b[1][i] + b[2][i]) + b[3][i]) * c; }},
        {&ORVEL_mulc, [](auto &b, int32_t i, double c) { return b[1][i] * c; }},
        {&ORVEL_mul2, [](auto &b, int32_t i, double) { return b[1][i] * b[2][i]; }},
        {&ORVEL_mul2addi, [](auto &b, int32_t i, double) { return b[1][i] * b[2][i] + b[0][i]; }},
        {&ORVEL_fill0, [](auto &, int32_t, double) { return 0.0; }},
        {&ORVEL_fillc, [](auto &, int32_t, double c) { return c; }},
        {&ORVEL_filld, [](auto &b, int32_t, double) { return b[1][0]; }},
    };
}

TEST_F(ArithmeticKernelsTest, ElementwiseKernelsEqualThePlainLoopBitForBit) {
    std::mt19937 rng(1234);
    // The counts sit just below, at and just above 8, 16 and 64, plus 1 and 512.
    const int32_t counts[] = {1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 67, 512};
    const int32_t shifts[] = {0, 1, 3};
    for (const ElementwiseCase &c : elementwiseCases()) {
        for (int32_t n : counts) {
            for (int32_t shift : shifts) {
                // The same constant goes to every kernel; the references that take no constant
                // ignore it.
                const double constant = 0.7071;
                // Unused slots keep -1, and only the first bufferCount handles are made.
                int32_t handles[5] = {-1, -1, -1, -1, -1};
                std::vector<std::vector<double>> before;
                for (uint32_t k = 0; k < c.kernel->bufferCount; ++k) {
                    // Buffer k is shifted by shift + k doubles, so no two buffers in a case share
                    // an offset.
                    handles[k] = randomBuffer(n, shift + int32_t(k), rng);
                    // The snapshots include the guard element at index n.
                    before.push_back(read(handles[k], n + 1));
                }
                std::vector<double> expected(n);
                for (int32_t i = 0; i < n; ++i)
                    expected[i] = c.reference(before, i, constant);
                context->queueKernel(*c.kernel, n, constant, handles[0], handles[1], handles[2], handles[3],
                                     handles[4]);
                std::vector<double> after = read(handles[0], n + 1);
                ASSERT_TRUE(sameBits(std::vector<double>(after.begin(), after.begin() + n), expected))
                    << c.kernel->name << " n=" << n << " shift=" << shift;
                // The element past the end is untouched.
                ASSERT_EQ(after[n], before[0][n]) << c.kernel->name;
                for (uint32_t k = 0; k < c.kernel->bufferCount; ++k)
                    context->releaseBuffer(handles[k]);
            }
        }
    }
}

TEST_F(ArithmeticKernelsTest, OutputMayBeAnInputWithTheSameHandle) {
    std::mt19937 rng(99);
    const int32_t n = 37;
    for (const ElementwiseCase &c : elementwiseCases()) {
        // Kernels with a single buffer have no input that the output could share.
        if (c.kernel->bufferCount < 2)
            continue;
        for (uint32_t shared = 1; shared < c.kernel->bufferCount; ++shared) {
            int32_t handles[5] = {-1, -1, -1, -1, -1};
            std::vector<std::vector<double>> before;
            for (uint32_t k = 0; k < c.kernel->bufferCount; ++k)
                handles[k] = randomBuffer(n, 0, rng);
            // Slot 0 now names the same buffer as slot shared, so each element is read and written
            // through the same address.
            handles[0] = handles[shared];
            // The snapshots are taken after aliasing, so b[0] in the reference holds the shared
            // input's values.
            for (uint32_t k = 0; k < c.kernel->bufferCount; ++k)
                before.push_back(read(handles[k], n));
            std::vector<double> expected(n);
            for (int32_t i = 0; i < n; ++i)
                expected[i] = c.reference(before, i, -1.25);
            context->queueKernel(*c.kernel, n, -1.25, handles[0], handles[1], handles[2], handles[3], handles[4]);
            ASSERT_TRUE(sameBits(read(handles[0], n), expected)) << c.kernel->name << " shares buffer " << shared;
            for (uint32_t k = 1; k < c.kernel->bufferCount; ++k)
                context->releaseBuffer(handles[k]);
        }
    }
}

TEST_F(ArithmeticKernelsTest, ConstantOfBufferOneIsReadOnceBeforeTheLoop) {
    int32_t h = context->acquireBuffer(8 * 4);
    double *p = context->bufferSamples(h);
    p[0] = 1.0, p[1] = 2.0, p[2] = 3.0, p[3] = 4.0;
    // Output and input are both h. Reading the constant once as p[0] = 1 gives 2, 3, 4, 5;
    // rereading it after p[0] became 2 would give 2, 4, 5, 6.
    context->queueKernel(ORVEL_addcid, 4, 0.0, h, h);
    EXPECT_EQ(read(h, 4), (std::vector<double>{2.0, 3.0, 4.0, 5.0}));
    // The output starts 8 bytes (one double) in while the input is h, so p[1..3] are filled from
    // p[0], which is 2 after the first call.
    context->queueKernel(ORVEL_filld, 3, 0.0, orvelOffsetHandle(h, 8), h);
    EXPECT_EQ(read(h, 4), (std::vector<double>{2.0, 2.0, 2.0, 2.0}));
}

TEST_F(ArithmeticKernelsTest, CountsBelowOneTouchNothing) {
    std::mt19937 rng(5);
    // Covers zero, minus one and a large negative count.
    for (int32_t n : {0, -1, -100}) {
        for (const ElementwiseCase &c : elementwiseCases()) {
            int32_t handles[5] = {-1, -1, -1, -1, -1};
            for (uint32_t k = 0; k < c.kernel->bufferCount; ++k)
                handles[k] = randomBuffer(8, 0, rng);
            std::vector<double> before = read(handles[0], 8);
            // Any kernel that wrote would leave a visible change, for example through the constant
            // 3.0.
            context->queueKernel(*c.kernel, n, 3.0, handles[0], handles[1], handles[2], handles[3], handles[4]);
            EXPECT_TRUE(sameBits(read(handles[0], 8), before)) << c.kernel->name << " n=" << n;
            for (uint32_t k = 0; k < c.kernel->bufferCount; ++k)
                context->releaseBuffer(handles[k]);
        }
    }
}

TEST_F(ArithmeticKernelsTest, FillcWritesTheConstantsBitPattern) {
    // The check compares bit patterns because a NaN never equals itself under ==.
    const double payloadNaN = std::bit_cast<double>(uint64_t{0x7ff8dead0000beefull});
    int32_t h = context->acquireBuffer(8 * 3);
    context->queueKernel(ORVEL_fillc, 3, payloadNaN, h);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::bit_cast<uint64_t>(context->bufferSamples(h)[i]), 0x7ff8dead0000beefull);
    // -0.0 must keep its sign, which == could not tell apart from 0.0.
    context->queueKernel(ORVEL_fillc, 3, -0.0, h);
    EXPECT_TRUE(std::signbit(context->bufferSamples(h)[2]));
    // fill0 ignores its constant and writes +0.0.
    context->queueKernel(ORVEL_fill0, 3, -1.0, h);
    EXPECT_FALSE(std::signbit(context->bufferSamples(h)[2]));
}

TEST_F(ArithmeticKernelsTest, CrossFadeRecordFromLengthAndPhase) {
    struct Case {
        int32_t n;
        double phase;
    };
    const Case cases[] = {{10, 0.0}, {10, 0.5}, {662, 0.0}, {1, 0.0}, {3, 0.25}};
    int32_t h = context->acquireBuffer(8 * 3);
    for (const Case &c : cases) {
        context->queueKernel(ORVEL_xfadei, c.n, c.phase, h);
        // The record holds 0.5 sin(phi), 0.5 sin(phi - w) and 2 cos(w): the last two curve samples
        // and the factor of the sine recurrence. For example n = 10 at phase 0 gives phi = π/2, so
        // the record is 0.5, about 0.4755 and about 1.902.
        const double phi = (2.0 * c.phase + 0.5) * std::numbers::pi, w = std::numbers::pi / c.n;
        const double *r = context->bufferSamples(h);
        EXPECT_EQ(r[0], std::sin(phi) * 0.5);
        EXPECT_EQ(r[1], std::sin(phi - w) * 0.5);
        EXPECT_EQ(r[2], std::cos(w) + std::cos(w));
    }
    // Length 1: w = pi, so k = -2 and the weight flips from one end to the other in one sample.
    context->queueKernel(ORVEL_xfadei, 1, 0.0, h);
    EXPECT_DOUBLE_EQ(context->bufferSamples(h)[2], -2.0);
    EXPECT_DOUBLE_EQ(context->bufferSamples(h)[1], -0.5);
    // A length below one is an immediate fade, not an unwritten record.
    context->queueKernel(ORVEL_fill0, 3, 0.0, h);
    context->queueKernel(ORVEL_xfadei, 0, 0.0, h);
    // Length 0 yields the same factor of -2 as length 1.
    EXPECT_DOUBLE_EQ(context->bufferSamples(h)[2], -2.0);
}

TEST_F(ArithmeticKernelsTest, CrossFadeRunsFromBToAAndContinuesAcrossBlocks) {
    const int32_t n = 64;
    int32_t a = context->acquireBuffer(8 * n), b = context->acquireBuffer(8 * n);
    int32_t record = context->acquireBuffer(8 * 3), out = context->acquireBuffer(8 * n);
    // A is -1 and B is 1, so each output sample shows the weights directly.
    context->queueKernel(ORVEL_fillc, n, -1.0, a);
    context->queueKernel(ORVEL_fillc, n, 1.0, b);
    context->queueKernel(ORVEL_xfadei, n, 0.0, record);
    // Two halves in two calls give the one curve 0.5 sin(pi/2 + m pi/n).
    context->queueKernel(ORVEL_xfade, n / 2, 0.0, out, record, a, b);
    // The second half offsets the output and both inputs by n/2 doubles but reuses the record,
    // which the first call advanced to m = 32.
    context->queueKernel(ORVEL_xfade, n / 2, 0.0, orvelOffsetHandle(out, 8 * n / 2), record,
                         orvelOffsetHandle(a, 8 * n / 2), orvelOffsetHandle(b, 8 * n / 2));
    const double *y = context->bufferSamples(out);
    // At m = 0, s = 0.5, so B's weight s + 0.5 is exactly 1 and A's weight is exactly 0.
    EXPECT_EQ(y[0], 1.0); // all B
    for (int32_t m = 0; m < n; ++m) {
        const double s = 0.5 * std::sin(std::numbers::pi / 2 + m * std::numbers::pi / n);
        // For example at m = 32, s = 0.5 sin(π) ≈ 0, so the output is about 0 halfway through the
        // fade.
        EXPECT_NEAR(y[m], (0.5 - s) * -1.0 + (s + 0.5) * 1.0, 1e-12) << m;
    }
    // After n samples the weight has reached A.
    EXPECT_NEAR(context->bufferSamples(record)[0], -0.5, 1e-12);
}

TEST_F(ArithmeticKernelsTest, CrossFadeEndsAreExactAndEmptyCallsKeepTheRecord) {
    const int32_t n = 5;
    int32_t a = context->acquireBuffer(8 * n), b = context->acquireBuffer(8 * n);
    int32_t record = context->acquireBuffer(8 * 3), out = context->acquireBuffer(8 * n);
    double *pa = context->bufferSamples(a), *pb = context->bufferSamples(b);
    for (int i = 0; i < n; ++i)
        pa[i] = 0.1 * (i + 1), pb[i] = -0.37 * (i + 3);
    double *r = context->bufferSamples(record);
    r[0] = 0.5, r[1] = 0.5, r[2] = 2.0; // s stays at 0.5
    context->queueKernel(ORVEL_xfade, n, 0.0, out, record, a, b);
    // With s held at 0.5 the weights are exactly 0 and 1, so the output equals B without rounding.
    EXPECT_EQ(read(out, n), read(b, n));
    // A factor of 2 with both samples at -0.5 holds s at -0.5, so the output is all A.
    r[0] = -0.5, r[1] = -0.5, r[2] = 2.0;
    context->queueKernel(ORVEL_xfade, n, 0.0, out, record, a, b);
    EXPECT_EQ(read(out, n), read(a, n));
    // A zero count must leave this mid-fade record untouched.
    r[0] = 0.25, r[1] = 0.125, r[2] = 1.5;
    context->queueKernel(ORVEL_xfade, 0, 0.0, out, record, a, b);
    EXPECT_EQ(read(record, 3), (std::vector<double>{0.25, 0.125, 1.5}));
}

TEST(ORVELKernelTableTest, ArithmeticDescriptorsMatchTheKernelTable) {
    struct Row {
        const char *name;
        uint32_t buffers;
        uint32_t mask;
    };
    // Each row gives a name, a buffer count and an output mask; only ORVEL_xfade writes two
    // buffers, its output and its record.
    const Row rows[] = {
        {"ORVEL_copy", 2, 0x1},     {"ORVEL_addcid", 2, 0x1},  {"ORVEL_add2", 3, 0x1},      {"ORVEL_add2i", 2, 0x1},
        {"ORVEL_add3", 4, 0x1},     {"ORVEL_add4", 5, 0x1},    {"ORVEL_add2mul1c", 3, 0x1}, {"ORVEL_mix", 3, 0x1},
        {"ORVEL_add2mul", 3, 0x1},  {"ORVEL_add3mul", 4, 0x1}, {"ORVEL_mulc", 2, 0x1},      {"ORVEL_mul2", 3, 0x1},
        {"ORVEL_mul2addi", 3, 0x1}, {"ORVEL_fill0", 1, 0x1},   {"ORVEL_fillc", 1, 0x1},     {"ORVEL_filld", 2, 0x1},
        {"ORVEL_xfadei", 1, 0x1},   {"ORVEL_xfade", 4, 0x3},
    };
    const CORVELKernelTable &table = CORVELKernelTable::global();
    for (const Row &row : rows) {
        const CORVELKernel *k = table.find(row.name);
        ASSERT_NE(k, nullptr) << row.name;
        EXPECT_EQ(k->bufferCount, row.buffers) << row.name;
        EXPECT_EQ(k->outputMask, row.mask) << row.name;
    }
    EXPECT_EQ(table.find("ORVEL_copy"), &ORVEL_copy);
    // An unknown name returns nullptr.
    EXPECT_EQ(table.find("ORVEL_nothing"), nullptr);
    // The count is eighteen, one for each row above.
    EXPECT_EQ(ORVELArithmeticKernelArea.count, 18);
}

// The routine is empty so that each faulty descriptor below fails only on the field it breaks.
void noRoutine(const CORVELTask &) {}

TEST(ORVELKernelTableTest, RefusesBadDescriptorsDuplicatesAndOverflow) {
    // The fields are routine, buffer count, output mask, name and a fifth pointer left null. The
    // faulty ones are a name without the ORVEL_ prefix, 0 and 6 buffers, mask bit 2 with only two
    // buffers, and a null routine.
    const CORVELKernel badName = {noRoutine, 1, 0x1, "copy", nullptr};
    const CORVELKernel noBuffers = {noRoutine, 0, 0x1, "ORVEL_a", nullptr};
    const CORVELKernel sixBuffers = {noRoutine, 6, 0x1, "ORVEL_b", nullptr};
    const CORVELKernel maskBeyond = {noRoutine, 2, 0x4, "ORVEL_c", nullptr};
    const CORVELKernel noRoutineKernel = {nullptr, 2, 0x1, "ORVEL_d", nullptr};
    // This is a local table rather than global(), so these additions do not touch the shared one.
    CORVELKernelTable table;
    for (const CORVELKernel *k : {&badName, &noBuffers, &sixBuffers, &maskBeyond, &noRoutineKernel}) {
        // Each refusal returns a CError that the caller deletes.
        CError *error = table.addKernel(*k);
        EXPECT_NE(error, nullptr) << k->name;
        delete error;
    }
    // The first add succeeds with nullptr; adding the same name again returns an error with the
    // text below.
    EXPECT_EQ(table.addKernel(ORVEL_copy), nullptr);
    CError *duplicate = table.addKernel(ORVEL_copy);
    ASSERT_NE(duplicate, nullptr);
    CString text;
    EXPECT_TRUE(getErrorText(duplicate, text, false));
    EXPECT_EQ(text, CString("Kernel 'ORVEL_copy' has already been added.\r\n"));

    // Static storage keeps the descriptors and their name strings alive beyond this function.
    static std::vector<std::unique_ptr<char[]>> names;
    static std::vector<CORVELKernel> many;
    many.reserve(CORVELKernelTable::kCapacity + 1);
    for (int i = 0; i <= CORVELKernelTable::kCapacity; ++i) {
        names.emplace_back(new char[32]);
        std::snprintf(names.back().get(), 32, "ORVEL_k%d", i);
        many.push_back({noRoutine, 1, 0x1, names.back().get(), nullptr});
    }
    // Counting starts from the current count (one, for ORVEL_copy) and adds until exactly
    // kCapacity.
    int added = table.count();
    for (int i = 0; added < CORVELKernelTable::kCapacity; ++i, ++added)
        ASSERT_EQ(table.addKernel(many[i]), nullptr);
    // One more add is refused, and the count stays at capacity.
    CError *full = table.addKernel(many[CORVELKernelTable::kCapacity]);
    EXPECT_NE(full, nullptr);
    delete full;
    EXPECT_EQ(table.count(), CORVELKernelTable::kCapacity);
}

} // namespace
} // namespace tarn
