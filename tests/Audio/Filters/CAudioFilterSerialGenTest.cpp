/*
 * Tests the serial filter generator, which passes the design values to each of its stages in child
 * order after scaling them by that stage's comma-separated factors. The factor parser is checked
 * on its own first. Whole object trees are then loaded through FilterGenTree. A recording
 * generator, registered once per process, serves as a stage: it keeps each call's values, rate and
 * extra pointer, and adds to the list's latency so the call count shows in the result. Later cases
 * chain real one-pole stages, nest serial generators inside each other, and check the exact load
 * errors for stages that are missing, of the wrong type or refer back to their own chain.
 */
#include "Audio/Filters/CAudioFilterSerialGen.h"

#include "Support/CaseName.h"
#include "Support/FilterGenTestSupport.h"

#include "Audio/Filters/CAudioFilterLPHP1Gen.h"

#include <cmath>

namespace tarn::test {
namespace {

// The text is split at commas. The table shows that empty pieces are dropped. A piece that is not
// a plain signed decimal yields 1.0: a blank, a leading plus, an exponent, a second dot or a
// second sign. A lone minus yields negative zero.
TEST(CAudioFilterSerialGenItem, AdjustTexts) {
    struct Case {
        const char *text;
        std::vector<double> factors;
    };
    const Case cases[] = {
        {"0.6435815012", {0.6435815012}},
        {"0.5,,2", {0.5, 2.0}},
        {"0.5, 2", {0.5, 1.0}}, // the second piece holds a blank
        {"-1.25", {-1.25}},
        {"1.", {1.0}},
        {"", {}},
        {",,", {}},
        {",3,", {3.0}},
        {".5", {0.5}},
        {"-", {-0.0}},
        {"+2", {1.0}},
        {"1e3", {1.0}},
        {"2-1", {1.0}},
        {"1.2.3", {1.0}},
        {"007.250", {7.25}},
        {"12345678901234567890", {12345678901234567890.0}},
        {"0.1234567890123456789999", {0.123456789012345678}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CArray<double, 32> factors;
        CAudioFilterSerialGenItem::parseFactors(CString(c.text), factors);
        // ASSERT rather than EXPECT, because the loop below indexes c.factors by the parsed count;
        // a longer parse would otherwise read past the expected vector.
        ASSERT_EQ(factors.count(), static_cast<int32_t>(c.factors.size()));
        for (int32_t i = 0; i < factors.count(); ++i) {
            EXPECT_DOUBLE_EQ(factors[i], c.factors[i]) << i;
            // EXPECT_DOUBLE_EQ treats 0.0 and -0.0 as equal, so the sign bit is compared on its
            // own to pin down the "-" case.
            EXPECT_EQ(std::signbit(factors[i]), std::signbit(c.factors[i])) << i;
        }
    }
    // A short decimal reads as the nearest double, as the literal does.
    CArray<double, 32> factors;
    CAudioFilterSerialGenItem::parseFactors(CString("0.6435815012,-0.1"), factors);
    // Exact equality here, unlike the four-ULP tolerance of EXPECT_DOUBLE_EQ above, so the parse
    // must round exactly as the compiler rounds the literal.
    EXPECT_EQ(factors[0], 0.6435815012);
    EXPECT_EQ(factors[1], -0.1);
}

// Records every call as the values it received.
class CRecordingGen : public CAudioFilterGen {
public:
    // Copies the incoming values and keeps the rate and extra pointer. It appends no coefficient
    // set. Adding 10 to the latency lets a test count the calls from the list alone.
    void make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
              const CAudioFilterValueNames &, CORVELContext *, void *extra) const override {
        calls.push_back(std::vector<double>(values, values + count));
        extras.push_back(extra);
        rates.push_back(rate);
        list.latency += 10;
    }
    // Creator handed to the class registry. It attaches the class record built in SetUp, so the
    // loaded object carries that attribute table.
    static CObject *create(CObjectClass *record) {
        auto *object = new CRecordingGen();
        object->setClassRecord(record);
        return object;
    }
    // Mutable because make is const. The records only grow across calls, so the tests compare the
    // whole history of one loaded recorder.
    mutable std::vector<std::vector<double>> calls;
    mutable std::vector<void *> extras;
    mutable std::vector<double> rates;
};

class SerialGenTest : public FilterGenTree {
protected:
    void SetUp() override {
        FilterGenTree::SetUp();
        // The registry is process-wide and outlives each test, so the lookup makes the
        // registration happen only the first time the fixture runs.
        if (CClassRegistry::global().findCreator("test:fltgen-recording") == nullptr) {
            // Lives for the rest of the process, like the compiled-in class records.
            auto *record = new CObjectClass();
            CAudioFilterGen::buildAttrTable(record);
            // The recorder takes the base generator's attribute table. The test expects
            // registerCreator to return null for a name not yet taken.
            EXPECT_EQ(CObject::registerCreator("test:fltgen-recording", CRecordingGen::create, record), nullptr);
        }
    }
    // Builds a serial-item child that names its generator through the fltgen attribute. With
    // adjust left null the element has no adjust attribute, and the stage passes its values
    // unscaled, as stage b below shows.
    static TestElement stage(const char *name, const char *generator, const char *adjust = nullptr) {
        std::vector<std::pair<std::string, std::string>> attrs{{"fltgen", generator}};
        if (adjust != nullptr)
            attrs.emplace_back("adjust", adjust);
        return element("audio:fltgen-serial-item", name, attrs);
    }
};

TEST_F(SerialGenTest, StagesRunInChildOrderWithTheirFactorsByPosition) {
    // The core:object child between the stages is skipped, so the chain counts three stages.
    // Stages a and c reach rec by the relative path ^^rec, and b by its full shared name; all
    // three resolve to the same recorder.
    ASSERT_EQ(load({element("core:object", "flt", {},
                            {element("test:fltgen-recording", "rec"),
                             element("audio:fltgen-serial", "chain", {},
                                     {stage("a", "^^rec", "2,0.5"), element("core:object", "not-a-stage"),
                                      stage("b", "shared::audio.flt.rec"), stage("c", "^^rec", "1,1,1,3,4")})})}),
              "");
    auto *chain = find<CAudioFilterSerialGen>("audio.flt.chain");
    auto *rec = find<CRecordingGen>("audio.flt.rec");
    ASSERT_TRUE(chain && rec);
    EXPECT_EQ(chain->getItemCount(), 3);
    CAudioFilterCoeffList list;
    int marker = 0;
    const DesignValues values{{"freq", 100.0}, {"gain", 3.0}, {"bw", 5.0}};
    // Trace with freq 100, gain 3 and bw 5. Stage a's factors 2 and 0.5 give 200 and 1.5, and bw
    // stays 5. Stage b has no factors. Stage c's first three factors are all 1, so its 3 and 4 go
    // unused.
    chain->make(list, 48000.0, values.data(), values.count(), values.names, nullptr, &marker);
    // More values than factors: the rest pass unscaled; more factors than values: the rest are unused.
    EXPECT_EQ(rec->calls, (std::vector<std::vector<double>>{{200.0, 1.5, 5.0}, {100.0, 3.0, 5.0}, {100.0, 3.0, 5.0}}));
    EXPECT_EQ(rec->extras, (std::vector<void *>{&marker, &marker, &marker}));
    EXPECT_EQ(rec->rates, (std::vector<double>{48000.0, 48000.0, 48000.0}));
    // Each of the three calls added 10, so 30 shows that latency accumulates across stages.
    EXPECT_EQ(list.latency, 30);
}

TEST_F(SerialGenTest, MoreValuesThanFitOnTheStackAndNestedChains) {
    ASSERT_EQ(load({element("core:object", "flt", {},
                            {element("test:fltgen-recording", "rec"),
                             element("audio:fltgen-serial", "inner", {}, {stage("a", "^^rec", "2,2,2,2,2,2")}),
                             element("audio:fltgen-serial", "outer", {}, {stage("a", "^^inner", "3")}),
                             element("audio:fltgen-serial", "empty")})}),
              "");
    auto *outer = find<CAudioFilterSerialGen>("audio.flt.outer");
    auto *empty = find<CAudioFilterSerialGen>("audio.flt.empty");
    auto *rec = find<CRecordingGen>("audio.flt.rec");
    ASSERT_TRUE(outer && empty && rec);
    // Six design values meet six inner factors of 2 and one outer factor of 3.
    const DesignValues values{{"a", 1.0}, {"b", 1.0}, {"c", 1.0}, {"d", 1.0}, {"e", 1.0}, {"f", 1.0}};
    CAudioFilterCoeffList list;
    // Outer multiplies the first value by 3, then inner doubles all six: 1 × 3 × 2 = 6 for the
    // first value, and 1 × 2 = 2 for each of the rest.
    makeInto(*outer, list, 44100.0, values);
    // A stage that is itself a serial generator scales the scaled values again.
    EXPECT_EQ(rec->calls, (std::vector<std::vector<double>>{{6.0, 2.0, 2.0, 2.0, 2.0, 2.0}}));
    // A chain with no stages appends no sets and calls nothing, so rec still holds only the single
    // call made through outer.
    makeInto(*empty, list, 44100.0, values);
    EXPECT_EQ(list.sets.count(), 0);
    EXPECT_EQ(rec->calls.size(), 1u);
}

TEST_F(SerialGenTest, TheDCFilterStagesAreOnePolesAtTheScaledFrequency) {
    ASSERT_EQ(load({element("core:object", "flt", {},
                            {element("audio:fltgen-lphp1", "hp1", {{"type", "1"}}),
                             element("audio:fltgen-serial", "hp1b", {},
                                     {stage("s1", "^^hp1", "0.6435815012"), stage("s2", "^^hp1", "0.6435815012")})})}),
              "");
    auto *hp1b = find<CAudioFilterSerialGen>("audio.flt.hp1b");
    ASSERT_NE(hp1b, nullptr);
    CAudioFilterCoeffList list;
    makeInto(*hp1b, list, 44100.0, {{"freq", 7.0}});
    ASSERT_EQ(list.sets.count(), 2);
    // Expected pole from the scaled frequency as an angle per sample: 7 Hz × 0.6435815012 × 2π /
    // 44100.
    const double p = CAudioFilterLPHP1Gen::pole(7.0 * 0.6435815012 * 6.283185307179586 / 44100.0);
    for (int i = 0; i < 2; ++i) {
        // Each set must be numerator {p, -p} over denominator {-p}, bit for bit.
        EXPECT_EQ(numeratorOf(*list.sets[i]), (std::vector<double>{p, -p}));
        EXPECT_EQ(denominatorOf(*list.sets[i]), std::vector<double>{-p});
    }
    // A stage whose value is missing appends nothing and leaves the others alone.
    CAudioFilterCoeffList none;
    makeInto(*hp1b, none, 44100.0, {{"gain", 7.0}});
    EXPECT_EQ(none.sets.count(), 0);
}

// One refused tree. what names the test case, flt holds the children placed under audio.flt, and
// message is the exact text that load must return.
struct BadStageCase {
    const char *what;
    std::vector<TestElement> flt;
    const char *message;
};

class SerialGenBadStages : public SerialGenTest, public ::testing::WithParamInterface<BadStageCase> {
public:
    static std::vector<BadStageCase> cases() {
        // From an item, ^ names its chain and ^^ names the chain's parent. So "^" refers the item
        // to its own chain, and "^^" from an item in s reaches audio.flt, a plain object. In the
        // last case, b's stage reaches a, and a's stage j reaches its child b, so a and b contain
        // each other.
        return {
            {"no fltgen",
             {element("audio:fltgen-serial", "s", {}, {element("audio:fltgen-serial-item", "i", {{"adjust", "2"}})})},
             "Object name attribute 'fltgen' cannot be empty."},
            {"fltgen names no generator",
             {element("audio:fltgen-serial", "s", {}, {stage("i", "^^")})},
             "Name attribute 'fltgen' refers to object '^^' ('audio.flt') of incompatible type."},
            {"a stage of itself",
             {element("audio:fltgen-serial", "s", {}, {stage("i", "^")})},
             "Serial filter generator 'audio.flt.s' contains itself through its stages."},
            // A loop built through an earlier generator: the one that closes it fails.
            {"a loop through an earlier generator",
             {element("audio:fltgen-serial", "a", {},
                      {element("audio:fltgen-serial", "b", {}, {stage("i", "^^")}), stage("j", "^b")})},
             "Serial filter generator 'audio.flt.a' contains itself through its stages."},
        };
    }
};

// load returns its error text, and each case must fail with exactly the listed message.
TEST_P(SerialGenBadStages, BadStagesFailTheLoad) {
    const BadStageCase &c = GetParam();
    EXPECT_EQ(load({element("core:object", "flt", {}, c.flt)}), c.message);
}

// caseName turns each description into the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Stages, SerialGenBadStages, ::testing::ValuesIn(SerialGenBadStages::cases()),
                         [](const auto &info) { return caseName(info.param.what); });

} // namespace
} // namespace tarn::test
