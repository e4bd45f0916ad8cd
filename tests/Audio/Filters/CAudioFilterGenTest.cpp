/*
 * Checks the shared parts of the filter generators: that each listed type name creates its class,
 * how design values are looked up by name, rounding, and how coefficient sections are appended and
 * cleared. It also checks how a context's filter workspace hands out kernel sets by key. The
 * generator tests load objects into a tree through the FilterGenTree fixture and have each fill a
 * CAudioFilterCoeffList for a sample rate and named values. They then compare each set's kernel
 * set with the one the workspace returns for the same context and key. The last test runs each
 * section through its init and process kernels on context buffers and checks the output against
 * the difference equation evaluated directly.
 */
#include "Audio/Filters/CAudioFilterGen.h"

#include "Support/FilterGenTestSupport.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CAudioFilterBypassGen.h"
#include "Audio/Filters/CAudioFilterFIRHilbGen.h"
#include "Audio/Filters/CAudioFilterFIRLPGen.h"
#include "Audio/Filters/CAudioFilterGenArray.h"
#include "Audio/Filters/CAudioFilterLPHP1Gen.h"
#include "Audio/Filters/CAudioFilterRBJGen.h"
#include "Audio/Filters/CAudioFilterSerialGen.h"
#include "Audio/Filters/CAudioFilterZembraGen.h"
#include "Audio/Filters/CORVELFilterWorkspace.h"
#include "Support/RandomSignal.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace tarn::test {
namespace {

using FilterGenRegistryTest = ObjectTree;

// Each type name must have a creator in the global registry and must build an object of the
// expected class. The array, array-item and serial-item types are built as well, but isGenerator
// records that they are not CAudioFilterGen.
TEST_F(FilterGenRegistryTest, EveryGeneratorTypeMakesItsClass) {
    struct Case {
        const char *type;
        bool (*isClass)(CObject *);
        bool isGenerator;
    };
    const Case cases[] = {
        {"audio:fltgen-bypass", [](CObject *o) { return dynamic_cast<CAudioFilterBypassGen *>(o) != nullptr; }, true},
        {"audio:fltgen-rbj", [](CObject *o) { return dynamic_cast<CAudioFilterRBJGen *>(o) != nullptr; }, true},
        {"audio:fltgen-serial", [](CObject *o) { return dynamic_cast<CAudioFilterSerialGen *>(o) != nullptr; }, true},
        {"audio:fltgen-lphp1", [](CObject *o) { return dynamic_cast<CAudioFilterLPHP1Gen *>(o) != nullptr; }, true},
        {"audio:fltgen-firhilb", [](CObject *o) { return dynamic_cast<CAudioFilterFIRHilbGen *>(o) != nullptr; }, true},
        {"audio:fltgen-firlp", [](CObject *o) { return dynamic_cast<CAudioFilterFIRLPGen *>(o) != nullptr; }, true},
        {"audio:fltgen-zembra", [](CObject *o) { return dynamic_cast<CAudioFilterZembraGen *>(o) != nullptr; }, true},
        {"audio:fltgen-array", [](CObject *o) { return dynamic_cast<CAudioFilterGenArray *>(o) != nullptr; }, false},
        {"audio:fltgen-array-item", [](CObject *o) { return dynamic_cast<CAudioFilterGenArrayItem *>(o) != nullptr; },
         false},
        {"audio:fltgen-serial-item", [](CObject *o) { return dynamic_cast<CAudioFilterSerialGenItem *>(o) != nullptr; },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_NE(CClassRegistry::global().findCreator(c.type), nullptr);
        CObject *made = add(root, c.type, "made");
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(c.isClass(made));
        EXPECT_EQ(dynamic_cast<CAudioFilterGen *>(made) != nullptr, c.isGenerator);
        // Released at the end of each case, before the next case adds its own object named "made"
        // under the same root.
        releaseObject(made);
    }
}

// findValue maps a name to a position through the names table and succeeds only when that position
// is at least 0 and below the count. A failed lookup leaves the output untouched, which the two
// checks of 7.0 show.
TEST(CAudioFilterGen, AValueIsPresentOnlyWhenItsPositionLiesBelowTheCount) {
    CAudioFilterValueNames names;
    // freq sits at position 0, gain at 2 and bw at -1. With a count of 3, gain reads values[2] =
    // 3.0, and bw is never found.
    names.findOrInsert(CString("freq"))->value = 0;
    names.findOrInsert(CString("gain"))->value = 2;
    names.findOrInsert(CString("bw"))->value = -1;
    const double values[3] = {100.0, 2.0, 3.0};
    double value = 0.0;
    EXPECT_TRUE(CAudioFilterGen::findValue(values, 3, names, "freq", value));
    EXPECT_EQ(value, 100.0);
    EXPECT_TRUE(CAudioFilterGen::findValue(values, 3, names, "gain", value));
    EXPECT_EQ(value, 3.0);
    value = 7.0;
    EXPECT_FALSE(CAudioFilterGen::findValue(values, 2, names, "gain", value)); // position == count
    EXPECT_FALSE(CAudioFilterGen::findValue(values, 3, names, "bw", value));
    // length has no entry in the table at all.
    EXPECT_FALSE(CAudioFilterGen::findValue(values, 3, names, "length", value));
    EXPECT_EQ(value, 7.0);
    // Names compare as text whatever their width.
    CAudioFilterValueNames wide;
    // A name stored from a UTF-16 literal still matches the narrow "freq", and its position 1
    // reads values[1] = 2.0.
    wide.findOrInsert(CString(u"freq"))->value = 1;
    EXPECT_TRUE(CAudioFilterGen::findValue(values, 3, wide, "freq", value));
    EXPECT_EQ(value, 2.0);
}

// Halves move away from zero: 0.5 gives 1 and -1.5 gives -2. -0.4 gives -0.0, which EXPECT_EQ
// treats as equal to 0.0.
TEST(CAudioFilterGen, RoundingTakesHalvesAwayFromZero) {
    const std::pair<double, double> cases[] = {{0.4, 0.0},   {0.5, 1.0},   {1.5, 2.0}, {-0.5, -1.0},
                                               {-0.4, -0.0}, {-1.5, -2.0}, {2.49, 2.0}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(CAudioFilterGen::roundHalfAway(in), out) << in;
}

// appendSection appends nothing and returns null when any numerator or denominator value is NaN or
// infinite. That holds whether the bad value is in the numerator (inf) or the denominator (NaN).
TEST(CAudioFilterGen, ASectionWithANonFiniteCoefficientIsNotAppended) {
    CAudioFilterCoeffList list;
    const double good[3] = {1.0, 0.5, 0.25}, bad[2] = {0.1, std::numeric_limits<double>::quiet_NaN()};
    const double inf[1] = {std::numeric_limits<double>::infinity()};
    EXPECT_EQ(CAudioFilterGen::appendSection(list, nullptr, 11, good, 3, bad, 2), nullptr);
    EXPECT_EQ(CAudioFilterGen::appendSection(list, nullptr, 11, inf, 1, good, 2), nullptr);
    EXPECT_EQ(list.sets.count(), 0);
    // Only the all-finite call adds a set. With a null kernel set, the appended section has no
    // kernels but is still not FIR.
    CAudioFilterCoeffSet *set = CAudioFilterGen::appendSection(list, nullptr, 11, good, 3, good, 2);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(list.sets.count(), 1);
    EXPECT_EQ(set->kernelSet, nullptr);
    EXPECT_FALSE(set->isFIR());
    EXPECT_EQ(numeratorOf(*set), (std::vector<double>{1.0, 0.5, 0.25}));
    EXPECT_EQ(denominatorOf(*set), (std::vector<double>{1.0, 0.5}));
    // Three values stay in the inline storage.
    EXPECT_TRUE(set->numerator.isInline());
}

// clear() must delete every set, release the buffer a set holds through its bufferContext and
// bufferHandle, and reset latency to 0. buffersInUse dropping from 1 to 0 shows the release.
TEST(CAudioFilterCoeffList, ClearingDeletesTheSetsAndTheirBuffers) {
    auto context = std::make_unique<CORVELContext>();
    CAudioFilterCoeffList list;
    list.latency = 12;
    // A fresh set reads as FIR and starts with bufferHandle -1, before any buffer is attached.
    CAudioFilterCoeffSet *set = list.appendSet();
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->isFIR());
    EXPECT_EQ(set->bufferHandle, -1);
    set->bufferContext = context.get();
    set->bufferHandle = context->acquireBuffer(64);
    set->bufferCount = 8;
    ASSERT_EQ(context->statistics().buffersInUse, 1);
    // A second set that never receives a buffer is cleared alongside the first, so clearing must
    // also cope with a handle of -1.
    list.appendSet();
    list.clear();
    EXPECT_EQ(list.sets.count(), 0);
    EXPECT_EQ(list.latency, 0);
    EXPECT_EQ(context->statistics().buffersInUse, 0);
}

// standardKernelSet(context, key) must name the listed init, update and process kernels and state
// size for each key. Keys 9, 10 and 16 use the one-pole kernels, and keys 11 to 15 use the biquad
// kernels.
TEST(CORVELFilterWorkspace, RowsOfTheKernelSetKeys) {
    struct Row {
        int32_t key;
        const char *init, *update, *process;
        int32_t stateSize;
    };
    const Row rows[] = {
        {9, "ORVEL_fltlphp1i", "ORVEL_fltlphp1u", "ORVEL_fltlp1", 104},
        {10, "ORVEL_fltlphp1i", "ORVEL_fltlphp1u", "ORVEL_flthp1", 104},
        {11, "ORVEL_fltbiqi", "ORVEL_fltbiqu", "ORVEL_fltbiqcommon", 200},
        {12, "ORVEL_fltbiqi", "ORVEL_fltbiqu", "ORVEL_fltbiqlp", 200},
        {13, "ORVEL_fltbiqi", "ORVEL_fltbiqu", "ORVEL_fltbiqhp", 200},
        {14, "ORVEL_fltbiqi", "ORVEL_fltbiqu", "ORVEL_fltbiqbp", 200},
        {15, "ORVEL_fltbiqi", "ORVEL_fltbiqu", "ORVEL_fltbiqnotch", 200},
        {16, "ORVEL_fltlphp1i", "ORVEL_fltlphp1u", "ORVEL_flthp1g", 104},
    };
    auto context = std::make_unique<CORVELContext>();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        CORVELFilterKernelSet *set = CORVELFilterWorkspace::standardKernelSet(context.get(), row.key);
        ASSERT_NE(set, nullptr);
        EXPECT_STREQ(set->initKernel->name, row.init);
        EXPECT_STREQ(set->updateKernel->name, row.update);
        EXPECT_STREQ(set->processKernel->name, row.process);
        EXPECT_EQ(set->stateSize, row.stateSize);
        // A second request for the same key on the same context returns the very same object.
        EXPECT_EQ(CORVELFilterWorkspace::standardKernelSet(context.get(), row.key), set);
    }
    // All eight keys now sit in the context's one filter workspace, which the context finds under
    // 65535. Key 8 has no standard set, and a null context yields null from both static calls.
    CORVELFilterWorkspace *workspace = CORVELFilterWorkspace::get(context.get());
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(context->findWorkspace(65535), workspace);
    EXPECT_EQ(workspace->getContext(), context.get());
    EXPECT_EQ(workspace->kernelSetCount(), 8);
    EXPECT_EQ(CORVELFilterWorkspace::standardKernelSet(context.get(), 8), nullptr);
    EXPECT_EQ(CORVELFilterWorkspace::standardKernelSet(nullptr, 11), nullptr);
    EXPECT_EQ(CORVELFilterWorkspace::get(nullptr), nullptr);
}

// getKernelSet creates an empty entry, with no process kernel, on first use and flags it as new.
TEST(CORVELFilterWorkspace, AnExistingEntryIsReusedAsItStands) {
    auto context = std::make_unique<CORVELContext>();
    CORVELFilterWorkspace *workspace = CORVELFilterWorkspace::get(context.get());
    bool isNew = false;
    CORVELFilterKernelSet *entry = workspace->getKernelSet(11, &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(entry->processKernel, nullptr);
    entry->stateSize = 7;
    // Later calls, including standardKernelSet for the same key, return the existing entry as it
    // stands rather than filling it again, so the stateSize of 7 survives.
    EXPECT_EQ(workspace->getKernelSet(11, &isNew), entry);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(CORVELFilterWorkspace::standardKernelSet(context.get(), 11)->stateSize, 7);
}

class FilterGenBaseTest : public FilterGenTree {};

// The bypass generator appends no section and keeps the list's latency of 5, whatever values it is
// given.
TEST_F(FilterGenBaseTest, TheBypassGeneratorLeavesTheListAlone) {
    ASSERT_EQ(loadGenerator("audio:fltgen-bypass"), "");
    auto *bypass = find<CAudioFilterBypassGen>("audio.flt.gen");
    ASSERT_NE(bypass, nullptr);
    CAudioFilterCoeffList list;
    list.latency = 5;
    makeInto(*bypass, list, 44100.0, {{"freq", 1000.0}, {"gain", 1.0}, {"bw", 1.0}, {"length", 0.01}});
    EXPECT_EQ(list.sets.count(), 0);
    EXPECT_EQ(list.latency, 5);
}

// Kernel sets are kept per context and per key. Low-passes designed at two rates share key 12, a
// second context gets its own set, and designing with no context attaches no kernel set at all.
TEST_F(FilterGenBaseTest, DesignsOfOneKindShareTheirContextsKernelSet) {
    ASSERT_EQ(load({element("core:object", "flt", {},
                            {element("audio:fltgen-rbj", "lp", {{"type", "0"}}),
                             element("audio:fltgen-rbj", "shelf", {{"type", "7"}}),
                             element("audio:fltgen-zembra", "peak", {{"type", "1"}})})}),
              "");
    auto *lp = find<CAudioFilterRBJGen>("audio.flt.lp");
    auto *shelf = find<CAudioFilterRBJGen>("audio.flt.shelf");
    auto *peak = find<CAudioFilterZembraGen>("audio.flt.peak");
    ASSERT_TRUE(lp && shelf && peak);
    auto first = std::make_unique<CORVELContext>(), second = std::make_unique<CORVELContext>();
    const DesignValues values{{"freq", 1000.0}, {"gain", 2.0}, {"bw", 1.0}};
    CAudioFilterCoeffList a, b, c;
    makeInto(*lp, a, 44100.0, values, first.get());
    makeInto(*lp, a, 48000.0, values, first.get());
    makeInto(*shelf, a, 44100.0, values, first.get());
    makeInto(*peak, b, 44100.0, values, first.get());
    makeInto(*lp, c, 44100.0, values, second.get());
    // Passing a null context gives the second set in c a null kernel set.
    makeInto(*lp, c, 44100.0, values, nullptr);
    ASSERT_EQ(a.sets.count(), 3);
    ASSERT_EQ(b.sets.count(), 1);
    ASSERT_EQ(c.sets.count(), 2);
    EXPECT_EQ(a.sets[0]->kernelSet, a.sets[1]->kernelSet);
    EXPECT_EQ(a.sets[0]->kernelSet, CORVELFilterWorkspace::standardKernelSet(first.get(), 12));
    // The shelf of kind 0 and the peaking design share key 11.
    EXPECT_EQ(a.sets[2]->kernelSet, CORVELFilterWorkspace::standardKernelSet(first.get(), 11));
    EXPECT_EQ(b.sets[0]->kernelSet, a.sets[2]->kernelSet);
    EXPECT_NE(c.sets[0]->kernelSet, a.sets[0]->kernelSet);
    EXPECT_EQ(c.sets[0]->kernelSet, CORVELFilterWorkspace::standardKernelSet(second.get(), 12));
    // Without a context the set is still an IIR section, with no kernels named.
    EXPECT_EQ(c.sets[1]->kernelSet, nullptr);
    EXPECT_FALSE(c.sets[1]->isFIR());
    // Only keys 11 and 12 were requested from the first context, so its workspace holds two sets.
    EXPECT_EQ(CORVELFilterWorkspace::get(first.get())->kernelSetCount(), 2);
    // None of these biquad designs adds latency.
    EXPECT_EQ(a.latency + b.latency + c.latency, 0);
}

// A set made for a context runs through the kernels its kernel set names: the coefficient record is the
// numerator followed by the denominator, and the output equals the section's difference equation.
TEST_F(FilterGenBaseTest, SetsRunThroughTheKernelsOfTheirKernelSet) {
    ASSERT_EQ(load({element("core:object", "flt", {},
                            {element("audio:fltgen-rbj", "lp", {{"type", "0"}}),
                             element("audio:fltgen-rbj", "notch", {{"type", "4"}}),
                             element("audio:fltgen-zembra", "peak", {{"type", "1"}}),
                             element("audio:fltgen-lphp1", "lp1", {{"type", "0"}}),
                             element("audio:fltgen-lphp1", "hp1", {{"type", "1"}}),
                             element("audio:fltgen-lphp1", "hp1g", {{"type", "2"}})})}),
              "");
    const char *const paths[] = {"audio.flt.lp",  "audio.flt.notch", "audio.flt.peak",
                                 "audio.flt.lp1", "audio.flt.hp1",   "audio.flt.hp1g"};
    const double rate = 44100.0;
    const int n = 300;
    // The same 300-sample random signal on every run, from seed 7.
    const std::vector<double> input = randomSignal(n, 7);

    auto context = std::make_unique<CORVELContext>();
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        auto *generator = find<CAudioFilterGen>(path);
        ASSERT_NE(generator, nullptr);
        CAudioFilterCoeffList list;
        makeInto(*generator, list, rate, {{"freq", 2500.0}, {"gain", 2.0}, {"bw", 1.5}}, context.get());
        ASSERT_EQ(list.sets.count(), 1);
        const CAudioFilterCoeffSet &set = *list.sets[0];
        ASSERT_NE(set.kernelSet, nullptr);
        // The record is eight bytes per double, and its size decides the coefficient buffer's
        // size.
        std::vector<double> record = numeratorOf(set);
        for (double a : set.denominator)
            record.push_back(a);

        const int32_t coefficients = context->acquireBuffer(static_cast<int32_t>(record.size() * 8));
        const int32_t state = context->acquireBuffer(set.kernelSet->stateSize);
        const int32_t samples = context->acquireBuffer(n * 8);
        std::memcpy(context->bufferData(coefficients), record.data(), record.size() * 8);
        std::memcpy(context->bufferData(samples), input.data(), n * 8);
        // Init must come before process. It fills the state buffer from the rate and the record,
        // and process then filters n samples in place, reading and writing one samples buffer.
        context->queueKernel(*set.kernelSet->initKernel, 0, rate, state, coefficients);
        context->queueKernel(*set.kernelSet->processKernel, n, 0.0, samples, state, samples);

        // y[n] = sum b_i x[n-i] - sum a_i y[n-i]
        std::vector<double> expected(n, 0.0);
        // denominator[k] multiplies y[i-k-1], so the stored denominator starts at a1, with a0
        // taken as 1.
        for (int i = 0; i < n; ++i) {
            double y = 0.0;
            for (int k = 0; k < set.numerator.count(); ++k)
                if (i - k >= 0)
                    y += set.numerator[k] * input[i - k];
            for (int k = 0; k < set.denominator.count(); ++k)
                if (i - k - 1 >= 0)
                    y -= set.denominator[k] * expected[i - k - 1];
            expected[i] = y;
        }
        const double *out = context->bufferSamples(samples);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(out[i], expected[i], 1e-12) << i;
        // All three buffers are released before the next path acquires its own.
        context->releaseBuffer(coefficients);
        context->releaseBuffer(state);
        context->releaseBuffer(samples);
    }
}

} // namespace
} // namespace tarn::test
