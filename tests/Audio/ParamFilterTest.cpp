/*
 * Exercises parameter filters, which derive destination parameter values from source parameters.
 * The tests cover definitions read from attributes, count checks, the invert and mult
 * computations, propagation of changes by position and group, undo recording, detaching, refusal
 * of cycles, name lookup through a param collector and the merging of lock groups. The fixture
 * builds each definition as an object under the shared tree, sets its src, dst and other
 * attributes, and initialises it; a filter is then created from it and attached to concrete
 * parameters. After writing to a source through the support helper, a test reads the destination
 * and compares in decibels, so linear products show up as sums of decibels.
 */
#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamFilter.h"
#include "Audio/CAudioParamFilterGroup.h"
#include "Audio/CAudioParamUndoData.h"
#include "Audio/CAudioParamUndoParam.h"
#include "Support/ParamFilterSupport.h"
#include "Audio/ParamFilters/CAudioParamFilterInvert.h"
#include "Audio/ParamFilters/CAudioParamFilterInvertDef.h"
#include "Audio/ParamFilters/CAudioParamFilterMult.h"
#include "Audio/ParamFilters/CAudioParamFilterMultDef.h"
#include "Support/SharedParamsFixture.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

// Filters between runtime parameters described with the shared gain converter.
class ParamFilters : public SharedParamsTree {
protected:
    void SetUp() override {
        SharedParamsTree::SetUp();
        // Every describeGain call below uses this shared gain converter.
        gain = sharedObject<CAudioParamConverter>("audio.paramcvt.gain");
    }

    // A filter definition of the type below "shared" with the attributes set, initialised.
    CAudioParamFilterDef *definition(const char *type, const std::vector<std::pair<const char *, const char *>> &attrs,
                                     CError **error) {
        auto *def = dynamic_cast<CAudioParamFilterDef *>(add(shared, type, "filter"));
        EXPECT_NE(def, nullptr);
        // Each attribute must be accepted with an empty message. The result of init reaches the
        // caller through error, and the definition is returned even when init failed, so tests can
        // inspect what it read.
        for (const auto &[name, value] : attrs)
            EXPECT_EQ(errorMessage(def->setAttr(name, value, false)), "");
        *error = def->init();
        return def;
    }

    // A filter of the definition over the parameters, initialised and attached.
    std::unique_ptr<CAudioParamFilter> attach(const CAudioParamFilterDef &def, std::vector<CAudioParam *> from,
                                              std::vector<CAudioParam *> to) {
        return attachFilter(def, std::move(from), std::move(to), 0.5);
    }

    // An invert definition from em-gain to em-gain-inv, which must initialise without error.
    const CAudioParamFilterDef &invertDef() {
        CError *error = nullptr;
        const CAudioParamFilterDef *def =
            definition("audio:param-filter-invert", {{"src", "em-gain"}, {"dst", "em-gain-inv"}}, &error);
        EXPECT_EQ(errorMessage(error), "");
        return *def;
    }
    // A mult definition from em-gain and eq-gain to eq-gain-in; the is-division text is passed
    // through unchanged.
    const CAudioParamFilterDef &multDef(const char *division) {
        CError *error = nullptr;
        const CAudioParamFilterDef *def =
            definition("audio:param-filter-mult",
                       {{"src", "em-gain,eq-gain"}, {"dst", "eq-gain-in"}, {"is-division", division}}, &error);
        EXPECT_EQ(errorMessage(error), "");
        return *def;
    }

    CAudioParamConverter *gain = nullptr;
    // These parameters have no values until describeGain gives them a range and defaults.
    NamedParam emGain{"em-gain"};
    NamedParam emGainInv{"em-gain-inv"};
    NamedParam eqGain{"eq-gain"};
    NamedParam eqGainIn{"eq-gain-in"};
};

void expectDecibels(const Values &values, const Values &expectedDb, const char *what) {
    ASSERT_EQ(values.size(), expectedDb.size()) << what;
    // Compares through 20 log10, so a linear 2.0 is about 6.02 dB; the sizes must match first.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(20.0 * std::log10(values[i]), expectedDb[i], 1e-9) << what << " [" << i << "]";
}

TEST_F(ParamFilters, DefinitionsReadTheirNames) {
    struct Case {
        const char *type;
        const char *src;
        const char *dst;
        const char *error;
        std::vector<std::string> sources;
        std::vector<std::string> destinations;
    };
    // src is split at commas, with empty pieces dropped and spaces kept: ",a,,b," gives a and b,
    // and "a, b" gives a and " b". A missing or empty source list, or an empty destination, gives
    // its own message, and names read before the failure remain.
    const Case cases[] = {
        {"audio:param-filter-invert", "em-gain", "em-gain-inv", "", {"em-gain"}, {"em-gain-inv"}},
        {"audio:param-filter-mult", "em-gain,eq-gain", "eq-gain-in", "", {"em-gain", "eq-gain"}, {"eq-gain-in"}},
        {"audio:param-filter-mult", ",a,,b,", "c", "", {"a", "b"}, {"c"}},
        {"audio:param-filter-mult", "a, b", "c", "", {"a", " b"}, {"c"}},
        {"audio:param-filter-invert", nullptr, "x", "No source parameters defined.", {}, {}},
        {"audio:param-filter-invert", ",", "x", "No source parameters defined.", {}, {}},
        {"audio:param-filter-invert", "x", "", "No destination parameters defined.", {"x"}, {}},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<const char *, const char *>> attrs = {{"dst", c.dst}};
        if (c.src != nullptr)
            attrs.push_back({"src", c.src});
        CError *error = nullptr;
        CAudioParamFilterDef *def = definition(c.type, attrs, &error);
        std::vector<std::string> entries = errorEntries(error);
        EXPECT_EQ(entries.empty() ? std::string() : entries[0], c.error) << c.src;
        if (!entries.empty()) {
            // The first entry is the message, and the second carries a location in
            // CAudioParamFilterDef's source.
            EXPECT_NE(entries[1].find("Sources/Audio/CAudioParamFilterDef"), std::string::npos);
        }
        std::vector<std::string> sources, destinations;
        for (const CString *name : def->sourceNames)
            sources.push_back(str(*name));
        for (const CString *name : def->destinationNames)
            destinations.push_back(str(*name));
        EXPECT_EQ(sources, c.sources) << c.src;
        EXPECT_EQ(destinations, c.destinations) << c.src;
    }
    CError *error = nullptr;
    // createFilter builds the filter class that matches the definition's type, and a fresh filter
    // is not attached yet.
    std::unique_ptr<CAudioParamFilter> invert(
        definition("audio:param-filter-invert", {{"src", "a"}, {"dst", "b"}}, &error)->createFilter());
    EXPECT_NE(dynamic_cast<CAudioParamFilterInvert *>(invert.get()), nullptr);
    std::unique_ptr<CAudioParamFilter> mult(multDef("true").createFilter());
    EXPECT_NE(dynamic_cast<CAudioParamFilterMult *>(mult.get()), nullptr);
    EXPECT_FALSE(mult->attached);
}

TEST_F(ParamFilters, ParameterCountsAreChecked) {
    std::vector<std::unique_ptr<NamedParam>> params;
    for (int i = 0; i < 12; ++i)
        params.push_back(std::make_unique<NamedParam>(("p" + std::to_string(i)).c_str()));
    // Yields count parameters starting at index from, out of the twelve above.
    auto list = [&](int from, int count) {
        CArray<CAudioParam *> out;
        for (int i = from; i < from + count; ++i)
            out.append(&params[i]->param);
        return out;
    };
    struct Case {
        const char *type;
        int sources;
        int destinations;
        const char *error;
    };
    // The rows check the lower bounds (one source for invert, two for mult) and the upper bound,
    // where nine pass and ten are refused, for mult's sources and for invert's destinations.
    const Case cases[] = {
        {"audio:param-filter-invert", 1, 1, ""},
        {"audio:param-filter-invert", 0, 1, "Not enough source parameters 0 defined in the param filter (required 1)."},
        {"audio:param-filter-mult", 1, 1, "Not enough source parameters 1 defined in the param filter (required 2)."},
        {"audio:param-filter-mult", 9, 1, ""},
        {"audio:param-filter-mult", 10, 1, "Too many source parameters 10 defined in the param filter."},
        {"audio:param-filter-invert", 1, 0,
         "Not enough destination parameters 0 defined in the param filter (required 1)."},
        {"audio:param-filter-invert", 1, 9, ""},
        {"audio:param-filter-invert", 1, 10, "Too many destination parameters 10 defined in the param filter."},
    };
    for (const Case &c : cases) {
        CError *error = nullptr;
        CAudioParamFilterDef *def = definition(c.type, {{"src", "a"}, {"dst", "b"}}, &error);
        ASSERT_EQ(error, nullptr);
        std::unique_ptr<CAudioParamFilter> filter(def->createFilter());
        // Destinations follow the sources when both fit within the twelve; for example, 1 source
        // and 10 destinations use p0 and p1..p10. Otherwise the destinations start again at p0.
        const int destinationStart = c.destinations <= 12 - c.sources ? c.sources : 0;
        // The collector is null, so the parameters are used as given.
        EXPECT_EQ(
            errorMessage(filter->initParams(def, nullptr, list(0, c.sources), list(destinationStart, c.destinations))),
            c.error)
            << c.type << " " << c.sources << "/" << c.destinations;
    }
}

// The invert filter mirrors its source inside the source's range: the reciprocal factor for a range
// symmetric in decibels, whatever the destination's own range.
TEST_F(ParamFilters, InvertMirrorsTheSource) {
    describeGain(emGain.param, gain, -24, 24, {{0}});
    // The destination's ±12 range is narrower than the source's ±24.
    describeGain(emGainInv.param, gain, -12, 12, {{0}});
    auto filter = attach(invertDef(), {&emGain.param}, {&emGainInv.param});
    EXPECT_TRUE(filter->attached);
    ASSERT_EQ(emGain.param.filters.count(), 1);
    expectDecibels(valuesOf(emGainInv.param, -1), {0}, "common values after attaching");

    // 6 dB mirrors to -6 dB and -18 dB mirrors to 18 dB.
    write(emGain.param, 0, 0, {fromDecibels(6), fromDecibels(-18)});
    expectDecibels(valuesOf(emGainInv.param, 0), {-6, 18}, "after a write");
    // 24 dB gives -24 dB even though that lies outside the destination's own ±12 range.
    write(emGain.param, 0, 1, {fromDecibels(24)});
    expectDecibels(valuesOf(emGainInv.param, 0), {-6, -24}, "after writing element 1");
    // 6 dB and -6 dB multiply to a factor of 1.
    EXPECT_NEAR(valuesOf(emGainInv.param, 0)[0] * valuesOf(emGain.param, 0)[0], 1.0, 1e-12);
}

TEST_F(ParamFilters, MultMultipliesOrDivides) {
    struct Case {
        const char *division;
        double a, b, expected;
    };
    // "false" multiplies (2 × 0.5 = 1), "true" divides (2 / 0.5 = 4), and empty text multiplies (3
    // × 0.25 = 0.75).
    const Case cases[] = {{"false", 2.0, 0.5, 1.0}, {"true", 2.0, 0.5, 4.0}, {"", 3.0, 0.25, 0.75}};
    for (const Case &c : cases) {
        // Each case uses fresh parameters, so no value carries over from the one before.
        NamedParam a("a"), b("b"), out("out");
        describeGain(a.param, gain, -24, 24, {{0}});
        describeGain(b.param, gain, -24, 24, {{0}});
        describeGain(out.param, gain, -36, 36, {{0}});
        auto filter = attach(multDef(c.division), {&a.param, &b.param}, {&out.param});
        write(a.param, 0, 0, {c.a});
        write(b.param, 0, 0, {c.b});
        ASSERT_EQ(valuesOf(out.param, 0).size(), 1u);
        EXPECT_DOUBLE_EQ(valuesOf(out.param, 0)[0], c.expected) << c.division;
    }
}

// The positions of the source's change are rewritten; with the replacing flag the run reaches as far as the
// longest source group; a change of every group writes every group.
TEST_F(ParamFilters, ChangedPositionsAreRewritten) {
    describeGain(emGain.param, gain, -24, 24, {{0}});
    describeGain(eqGain.param, gain, -12, 12, {{0}});
    describeGain(eqGainIn.param, gain, -36, 36, {{0}});
    auto filter = attach(multDef("false"), {&emGain.param, &eqGain.param}, {&eqGainIn.param});

    write(eqGain.param, 0, 0, {fromDecibels(1), fromDecibels(2), fromDecibels(3), fromDecibels(4)});
    // em-gain still reads 0 dB, so the product is eq-gain itself.
    expectDecibels(valuesOf(eqGainIn.param, 0), {1, 2, 3, 4}, "eq-gain alone");
    // A change of elements 2 and 3 of the other source.
    write(emGain.param, 0, 0, {1.0, 1.0, fromDecibels(10), fromDecibels(10)});
    // 1.0 is 0 dB, so elements 0 and 1 stay the same while elements 2 and 3 become 3 + 10 and 4 +
    // 10.
    expectDecibels(valuesOf(eqGainIn.param, 0), {1, 2, 13, 14}, "both");
    write(emGain.param, 0, 2, {fromDecibels(-10)});
    // Only position 2 is rewritten, giving 3 - 10 = -7, and element 3 keeps 14.
    expectDecibels(valuesOf(eqGainIn.param, 0), {1, 2, -7, 14}, "element 2 only");

    // Replacing group 0 with one element: the destination's run reaches to four, the longest source group;
    // beyond its one element the source reads its common value (0 dB).
    write(emGain.param, 0, 0, {fromDecibels(5)}, true);
    EXPECT_EQ(valuesOf(emGain.param, 0).size(), 1u);
    // 6 = 5 + 1 at element 0, while elements 1 to 3 combine em-gain's 0 dB common value with
    // eq-gain's 2, 3 and 4 dB.
    expectDecibels(valuesOf(eqGainIn.param, 0), {6, 2, 3, 4}, "replacing");

    // A group that only one source has: the other reads its common value there.
    write(eqGain.param, 1, 0, {fromDecibels(-3)});
    expectDecibels(valuesOf(eqGainIn.param, 1), {-3}, "group 1");
    // Every group at once: computed from group 0 of the sources, written to every group of the destination.
    write(emGain.param, CAudioParamChange::kAllGroups, 0, {fromDecibels(-1)}, true);
    // The common values are eq-gain's group 0 (1, 2, 3, 4 dB) minus 1 dB. Afterwards the
    // destination has only one group, although group 1 had been written before.
    expectDecibels(valuesOf(eqGainIn.param, -1), {0, 1, 2, 3}, "common values");
    expectDecibels(valuesOf(eqGainIn.param, 0), {0, 1, 2, 3}, "group 0 after all groups");
    EXPECT_EQ(eqGainIn.param.valueSnapshot.getGroupCount(), 1);
}

// Until every parameter of the filter has values, the filter does nothing; the first change after that
// computes.
TEST_F(ParamFilters, WaitsForEveryParameter) {
    describeGain(emGain.param, gain, -24, 24, {{0}});
    // em-gain-inv has no description yet, so this write cannot compute into it.
    auto filter = attach(invertDef(), {&emGain.param}, {&emGainInv.param});
    write(emGain.param, 0, 0, {fromDecibels(6)});
    EXPECT_FALSE(emGainInv.param.valueSnapshot.isInitialised());
    describeGain(emGainInv.param, gain, -12, 12, {{3}});
    // The destination shows its own 3 dB default and nothing computed from the earlier 6 dB write.
    expectDecibels(valuesOf(emGainInv.param, -1), {3}, "its own default");
    write(emGain.param, 0, 0, {fromDecibels(12)});
    // The next source write computes: 12 dB mirrors to -12 dB.
    expectDecibels(valuesOf(emGainInv.param, 0), {-12}, "first change after");
}

// Derived values are never part of the writer's undo step.
TEST_F(ParamFilters, DestinationsAreNotRecordedForUndo) {
    describeGain(emGain.param, gain, -24, 24, {{0}});
    describeGain(emGainInv.param, gain, -12, 12, {{0}});
    auto filter = attach(invertDef(), {&emGain.param}, {&emGainInv.param});
    CAudioParamUndoData undo;
    // The undo record receives the source write under the source's name.
    write(emGain.param, 0, 0, {fromDecibels(6)}, false, &undo);
    EXPECT_NE(undo.findParam(CString("em-gain")), nullptr);
    EXPECT_EQ(undo.findParam(CString("em-gain-inv")), nullptr);
    expectDecibels(valuesOf(emGainInv.param, 0), {-6}, "computed all the same");
}

TEST_F(ParamFilters, DestroyingDetaches) {
    describeGain(emGain.param, gain, -24, 24, {{0}});
    describeGain(emGainInv.param, gain, -12, 12, {{0}});
    {
        // The filter is destroyed at the closing brace, and by then the destination holds -6 dB.
        auto filter = attach(invertDef(), {&emGain.param}, {&emGainInv.param});
        write(emGain.param, 0, 0, {fromDecibels(6)});
    }
    // Destruction removes the filter from its source's list, so later writes no longer reach the
    // destination.
    EXPECT_EQ(emGain.param.filters.count(), 0);
    write(emGain.param, 0, 0, {fromDecibels(12)});
    expectDecibels(valuesOf(emGainInv.param, 0), {-6}, "untouched after the filter went");
    // A filter that never attached touches nothing.
    std::unique_ptr<CAudioParamFilter> unattached(invertDef().createFilter());
}

// A filter whose destinations lead back to its sources is refused at set-up.
TEST_F(ParamFilters, CyclesAreRefused) {
    NamedParam x("x"), y("y"), z("z");
    for (NamedParam *p : {&x, &y, &z})
        describeGain(p->param, gain, -24, 24, {{0}});
    // These form the chain x → y → z, and each case below would close a loop back to its source.
    auto xy = attach(invertDef(), {&x.param}, {&y.param});
    auto yz = attach(invertDef(), {&y.param}, {&z.param});
    struct Case {
        CAudioParam *source;
        CAudioParam *destination;
        const char *name;
    };
    // z → x closes x → y → z → x, y → x closes x → y → x, and x → x loops on itself; in each case
    // the message names the source.
    const Case cases[] = {{&z.param, &x.param, "z"}, {&y.param, &x.param, "y"}, {&x.param, &x.param, "x"}};
    for (const Case &c : cases) {
        std::unique_ptr<CAudioParamFilter> back(invertDef().createFilter());
        CArray<CAudioParam *> sources, destinations;
        sources.append(c.source);
        destinations.append(c.destination);
        EXPECT_EQ(errorMessage(back->initParams(&invertDef(), nullptr, sources, destinations)),
                  std::string("Parameter '") + c.name + "' would be computed from itself through parameter filters.");
        // A refused filter keeps none of its sources.
        EXPECT_TRUE(back->sources.isEmpty());
    }
    // A second path to the same parameter is no cycle.
    auto xz = attach(invertDef(), {&x.param}, {&z.param});
    // x → z meets y → z at z but never leads back to x.
    EXPECT_TRUE(xz->attached);
}

// Names reach their parameters through the collector's remapping; parameters not seen yet are created, and
// a filter whose names are refused creates none.
TEST_F(ParamFilters, NamesGoThroughTheCollector) {
    // A plugin object that holds an audio env and a collector pointing at it.
    CObject *plugin = add(root, "core:object", "plugin");
    add(plugin, "audio:audio-env", "audio-env");
    auto *collector = dynamic_cast<CAudioParamCollector *>(add(plugin, "audio:param-collector", "param-collector"));
    ASSERT_NE(collector, nullptr);
    ASSERT_EQ(errorMessage(collector->setAttr("env", "^audio-env", true)), "");
    ASSERT_EQ(errorMessage(collector->init()), "");
    // Requests for plugin.modEmphOut.gain are redirected to plugin.em-gain-inv.
    collector->addRemap(CString("plugin.modEmphOut.gain"), CString("plugin.em-gain-inv"));

    auto names = [](std::vector<const char *> texts) {
        CStringList list;
        for (const char *t : texts)
            list.add(CString(t));
        return list;
    };
    const CAudioParamFilterDef &def = invertDef();
    std::unique_ptr<CAudioParamFilter> refused(def.createFilter());
    // With no source names the count check fails, and plugin.never stays absent from the
    // collector.
    EXPECT_EQ(errorMessage(refused->init(&def, collector, names({}), names({"plugin.never"}))),
              "Not enough source parameters 0 defined in the param filter (required 1).");
    EXPECT_EQ(collector->findParam(CString("plugin.never")), nullptr);

    std::unique_ptr<CAudioParamFilter> filter(def.createFilter());
    // The collector does not know either name yet. The source is created under its own name and
    // the destination under the remapped name, and the requested name is not registered.
    ASSERT_EQ(errorMessage(filter->init(&def, collector, names({"plugin.em-gain"}), names({"plugin.modEmphOut.gain"}))),
              "");
    EXPECT_EQ(filter->collector, collector);
    EXPECT_EQ(filter->definition, &def);
    ASSERT_EQ(filter->sources.count(), 1);
    EXPECT_EQ(filter->sources[0], collector->findParam(CString("plugin.em-gain")));
    EXPECT_EQ(filter->destinations[0], collector->findParam(CString("plugin.em-gain-inv")));
    EXPECT_EQ(collector->findParam(CString("plugin.modEmphOut.gain")), nullptr);

    // The parameters are described only after init. The source's 6 dB default is then computed by
    // update(0.25) without any write.
    describeGain(*filter->sources[0], gain, -24, 24, {{6}});
    describeGain(*filter->destinations[0], gain, -12, 12, {{0}});
    ASSERT_EQ(errorMessage(filter->update(0.25)), "");
    expectDecibels(valuesOf(*filter->destinations[0], 0), {-6}, "through the collector");
}

// Parameters connected by filters share one lock group; a filter joining two groups merges them.
TEST_F(ParamFilters, ConnectedParametersShareOneGroup) {
    NamedParam a("a"), b("b"), c("c"), d("d");
    for (NamedParam *p : {&a, &b, &c, &d})
        describeGain(p->param, gain, -24, 24, {{0}});
    // A parameter has no group until a filter connects it.
    EXPECT_EQ(a.param.filterGroup.load(), nullptr);
    auto ab = attach(invertDef(), {&a.param}, {&b.param});
    auto cd = attach(invertDef(), {&c.param}, {&d.param});
    ASSERT_NE(a.param.filterGroup.load(), nullptr);
    EXPECT_EQ(a.param.filterGroup.load(), b.param.filterGroup.load());
    EXPECT_NE(a.param.filterGroup.load(), c.param.filterGroup.load());
    // b and c bridge the two groups into eq-gain-in, which joins the group even before it is
    // described.
    auto bcd = attach(multDef("false"), {&b.param, &c.param}, {&eqGainIn.param});
    describeGain(eqGainIn.param, gain, -36, 36, {{0}});
    CAudioParamFilterGroup *group = a.param.filterGroup.load();
    for (NamedParam *p : {&b, &c, &d, &eqGainIn})
        EXPECT_EQ(p->param.filterGroup.load(), group) << str(p->name);
    // The five members are a, b, c, d and eq-gain-in.
    EXPECT_EQ(group->getMemberCount(), 5);
}

} // namespace
} // namespace tarn::test
