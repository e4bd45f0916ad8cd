/*
 * Checks the array generator that files filter generators by index: an "audio:fltgen-array"
 * element whose "audio:fltgen-array-item" children each name a generator through "fltgen" and a
 * position through "index". The fixture's helpers build a "flt" object of three bypass generators
 * and items that point at them; gen finds a generator by its short name under "audio.flt.". Tests
 * cover lookup with gaps and out-of-range indices, duplicate and missing indices, load errors with
 * their location entries, and the shared configuration, whose hp1 array holds the DC filter's off,
 * 6 dB and 12 dB high-pass choices.
 */
#include "Audio/Filters/CAudioFilterGenArray.h"

#include "Support/CaseName.h"
#include "Support/FilterGenTestSupport.h"

#include "Audio/Filters/CAudioFilterBypassGen.h"
#include "Audio/Filters/CAudioFilterLPHP1Gen.h"
#include "Audio/Filters/CAudioFilterRBJGen.h"
#include "Audio/Filters/CAudioFilterSerialGen.h"
#include "Audio/Filters/CAudioFilterZembraGen.h"

#include <cmath>
#include <numbers>

namespace tarn::test {
namespace {

class FilterGenArrayTest : public FilterGenTree {
protected:
    // Builds an array item that files the generator named by generator at the given index string.
    static TestElement item(const char *name, const char *index, const char *generator) {
        return element("audio:fltgen-array-item", name, {{"index", index}, {"fltgen", generator}});
    }
    // Three interchangeable bypass generators a, b and c; tests tell them apart only by identity.
    static TestElement generators() {
        return element("core:object", "flt", {},
                       {element("audio:fltgen-bypass", "a"), element("audio:fltgen-bypass", "b"),
                        element("audio:fltgen-bypass", "c")});
    }
    CAudioFilterGen *gen(const char *name) { return find<CAudioFilterGen>((std::string("audio.flt.") + name).c_str()); }
};

TEST_F(FilterGenArrayTest, ItemsAreFiledByIndexWithGapsLeftEmpty) {
    ASSERT_EQ(load({generators(),
                    element("core:object", "fltarray", {},
                            {element("audio:fltgen-array", "arr", {},
                                     {item("i5", "5", "shared::audio.flt.c"), item("i0", "0", "shared::audio.flt.a"),
                                      item("i2", "2", "shared::audio.flt.b"), item("neg", "-1", "shared::audio.flt.c"),
                                      element("core:object", "other")})})}),
              "");
    auto *array = find<CAudioFilterGenArray>("audio.fltarray.arr");
    ASSERT_NE(array, nullptr);
    // Six positions, one past the highest index, 5; neither the -1 item nor the plain "other"
    // child adds any.
    EXPECT_EQ(array->positionCount(), 6);
    // Gaps at 1, 3 and 4, and indices outside 0..5 such as -1, 6 and 1000, all return nullptr
    // rather than failing.
    const std::pair<int32_t, const char *> cases[] = {{0, "a"},      {1, nullptr}, {2, "b"},
                                                      {3, nullptr},  {4, nullptr}, {5, "c"},
                                                      {-1, nullptr}, {6, nullptr}, {1000, nullptr}};
    for (const auto &[index, name] : cases)
        EXPECT_EQ(array->getFilterGen(index), name != nullptr ? gen(name) : nullptr) << index;
}

TEST_F(FilterGenArrayTest, TheLaterOfTwoItemsWithOneIndexWins) {
    // The relative "^^^flt.a" form reaches the same generators as the "shared::audio.flt." names
    // used elsewhere.
    ASSERT_EQ(load({generators(), element("core:object", "fltarray", {},
                                          {element("audio:fltgen-array", "arr", {},
                                                   {item("x", "1", "^^^flt.a"), item("y", "1", "^^^flt.b")})})}),
              "");
    auto *array = find<CAudioFilterGenArray>("audio.fltarray.arr");
    ASSERT_NE(array, nullptr);
    // Both items use index 1: there are two positions, 0 stays empty and the later item, y, holds
    // position 1.
    EXPECT_EQ(array->positionCount(), 2);
    EXPECT_EQ(array->getFilterGen(0), nullptr);
    EXPECT_EQ(array->getFilterGen(1), gen("b"));
    // A missing index is 0.
    ASSERT_EQ(errorMessage(loader.load(shared,
                                       [] {
                                           TestElement d;
                                           d.children = {element("audio:fltgen-array", "arr2", {},
                                                                 {element("audio:fltgen-array-item", "i",
                                                                          {{"fltgen", "shared::audio.flt.c"}})})};
                                           return d;
                                       }())),
              "");
    auto *second = find<CAudioFilterGenArray>("arr2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getFilterGen(0), gen("c"));
}

struct BadItemCase {
    const char *what;
    TestElement parent;
    const char *message;
};

// Each case loads the three generators alongside one malformed parent and expects the load to fail
// with exactly the given message.
class FilterGenArrayBadItems : public FilterGenArrayTest, public ::testing::WithParamInterface<BadItemCase> {
public:
    static std::vector<BadItemCase> cases() {
        return {
            {"item outside an array", element("core:object", "arr", {}, {item("i", "0", "shared::audio.flt.a")}),
             "CAudioFilterGenArray class parent expected."},
            {"no fltgen",
             element("audio:fltgen-array", "arr", {}, {element("audio:fltgen-array-item", "i", {{"index", "0"}})}),
             "Object name attribute 'fltgen' cannot be empty."},
            {"fltgen leads nowhere",
             element("audio:fltgen-array", "arr", {}, {item("i", "0", "shared::audio.flt.missing")}),
             "Name attribute 'fltgen' refers to a non-existent object 'shared::audio.flt.missing' "
             "('audio.flt.missing')"},
            {"fltgen names no generator",
             element("audio:fltgen-array", "arr", {}, {item("i", "0", "shared::audio.flt")}),
             "Name attribute 'fltgen' refers to object 'shared::audio.flt' ('audio.flt') of incompatible type."},
        };
    }
};

TEST_P(FilterGenArrayBadItems, BadItemsFailTheLoad) {
    const BadItemCase &c = GetParam();
    EXPECT_EQ(load({generators(), element("core:object", "fltarray", {}, {c.parent})}), c.message);
}

// caseName turns each case's what into its test name.
INSTANTIATE_TEST_SUITE_P(Items, FilterGenArrayBadItems, ::testing::ValuesIn(FilterGenArrayBadItems::cases()),
                         [](const auto &info) { return caseName(info.param.what); });

TEST_F(FilterGenArrayTest, ErrorsCarryTheLocationOfTheItem) {
    TestElement bad = element("core:object", "arr", {}, {item("i", "0", "shared::audio.flt.a")});
    TestElement description;
    description.children = {element("core:object", "audio", {}, {generators(), bad})};
    const std::vector<std::string> entries = errorEntries(loader.load(shared, description));
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0], "CAudioFilterGenArray class parent expected.");
    // rfind(..., 0) == 0 is a starts-with test: the second entry is a location naming the array's
    // source and, through " // i", the failing item.
    EXPECT_EQ(entries[1].rfind("Sources/Audio/Filters/CAudioFilterGenArray( ", 0), 0u) << entries[1];
    EXPECT_NE(entries[1].find(" // i"), std::string::npos) << entries[1];
}

// The generators and arrays of the shared description that runs, and what the DC filter's arrays make.
TEST_F(FilterGenArrayTest, TheConfigurationThatRuns) {
    // The RBJ generators differ only in type; the checks below read type 7 back from ls_rbj and
    // type 1 from hp2_rbj.
    const auto rbj = [](const char *name, const char *type) {
        return element("audio:fltgen-rbj", name,
                       {{"type", type}, {"is-q", "false"}, {"is-type2", "false"}, {"is-inverted", "false"}});
    };
    const auto serialItem = [](const char *name) {
        // Both stages of hp1b reach hp1 through "^^hp1" with an adjust factor of 0.6435815012; the
        // checks below compare them with hp1 designed at 7 Hz times that factor.
        return element("audio:fltgen-serial-item", name, {{"fltgen", "^^hp1"}, {"adjust", "0.6435815012"}});
    };
    // Builds an array whose i-th item files the named generator at index i.
    const auto array = [](const char *name, std::vector<const char *> generators) {
        std::vector<TestElement> items;
        for (size_t i = 0; i < generators.size(); ++i)
            items.push_back(
                element("audio:fltgen-array-item", ("i" + std::to_string(i)).c_str(),
                        {{"index", std::to_string(i)}, {"fltgen", std::string("shared::audio.flt.") + generators[i]}}));
        return element("audio:fltgen-array", name, {}, items);
    };
    ASSERT_EQ(
        load({element("core:object", "flt", {},
                      {element("audio:fltgen-bypass", "bypass"), element("audio:fltgen-lphp1", "hp1", {{"type", "1"}}),
                       element("audio:fltgen-serial", "hp1b", {}, {serialItem("s1"), serialItem("s2")}),
                       rbj("lp2_rbj", "0"), rbj("hp2_rbj", "1"), rbj("ls_rbj", "7"), rbj("hs_rbj", "8"),
                       element("audio:fltgen-zembra", "peak_zembraB", {{"type", "1"}}),
                       element("audio:fltgen-firlp", "firlp"), element("audio:fltgen-firhilb", "firhilb")}),
              element("core:object", "fltarray", {},
                      {array("std", {"bypass", "peak_zembraB", "ls_rbj", "hs_rbj", "lp2_rbj", "hp2_rbj"}),
                       array("firlp", {"firlp"}), array("firhilb", {"firhilb"}),
                       array("hp1", {"bypass", "hp1", "hp1b"})})}),
        "");
    auto *standard = find<CAudioFilterGenArray>("audio.fltarray.std");
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->getFilterGen(1), gen("peak_zembraB"));
    EXPECT_EQ(dynamic_cast<CAudioFilterRBJGen *>(standard->getFilterGen(2))->getType(), 7);
    EXPECT_EQ(dynamic_cast<CAudioFilterRBJGen *>(standard->getFilterGen(5))->getType(), 1);
    // std files six generators, at 0 to 5, so index 6 is empty.
    EXPECT_EQ(standard->getFilterGen(6), nullptr);

    auto *hp1 = find<CAudioFilterGenArray>("audio.fltarray.hp1");
    ASSERT_NE(hp1, nullptr);
    const DesignValues dc{{"freq", 7.0}};
    const double rate = 44100.0;
    CAudioFilterCoeffList off, sixDb, twelveDb, single;
    // Index 0 (bypass) makes no set, 1 makes the single first-order section, and 2 makes the
    // two-stage serial cascade.
    makeInto(*hp1->getFilterGen(0), off, rate, dc);
    makeInto(*hp1->getFilterGen(1), sixDb, rate, dc);
    makeInto(*hp1->getFilterGen(2), twelveDb, rate, dc);
    EXPECT_EQ(off.sets.count(), 0);
    ASSERT_EQ(sixDb.sets.count(), 1);
    ASSERT_EQ(twelveDb.sets.count(), 2);
    // Each stage of "HP-12dB" is the "HP-6dB" section designed at 0.6435815012 times the frequency.
    makeInto(*gen("hp1"), single, rate, {{"freq", 7.0 * 0.6435815012}});
    for (int i = 0; i < 2; ++i) {
        // Exact equality: each serial stage matches the scaled single design tap for tap.
        EXPECT_EQ(numeratorOf(*twelveDb.sets[i]), numeratorOf(*single.sets[0]));
        EXPECT_EQ(denominatorOf(*twelveDb.sets[i]), denominatorOf(*single.sets[0]));
    }
    // The factor puts the cascade's half-power point at the DC filter's frequency.
    const double w = 2 * std::numbers::pi * 7.0 / rate;
    const double stage = std::abs(responseAt(*single.sets[0], w));
    EXPECT_NEAR(std::abs(responseAt(*twelveDb.sets[0], w)) * std::abs(responseAt(*twelveDb.sets[1], w)), stage * stage,
                1e-12);
    // A stage gain of about 0.8409 at 7 Hz puts the cascade's product near sqrt(0.5) ≈ 0.7071, the
    // half-power point, within 1e-3.
    EXPECT_NEAR(stage * stage, std::sqrt(0.5), 1e-3);
}

} // namespace
} // namespace tarn::test
