// State conditions: the "if" language parsed into groups of conditions, its errors, and the truth rule over
// bridge readings (rounding, saturation, offsets, inactive and unknown bridges).
#include "UI/CStateExpression.h"

#include "UI/CStateReadings.h"

#include "Support/CaseName.h"
#include "Support/DebugLogCapture.h"
#include "Support/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

// One line per expression: groups joined by " | ", conditions by " & ", each "name@offset=v,v" ("!=" negated).
std::string describe(const CStateExpression &expression) {
    // Reads groups() and each group's conditions by index; an expression with no groups gives an
    // empty string.
    std::string out;
    for (int32_t g = 0; g < expression.groups().count(); ++g) {
        if (g > 0)
            out += " | ";
        const auto &conditions = expression.groups()[g]->conditions;
        for (int32_t c = 0; c < conditions.count(); ++c) {
            const CStateExpression::CCondition &condition = *conditions[c];
            if (c > 0)
                out += " & ";
            // The sign comes from isNegated alone, and a condition with no values prints nothing
            // after it, as in "c@0=" when a parse stopped at that condition.
            out += text(condition.name) + "@" + std::to_string(condition.elementOffset) +
                   (condition.isNegated ? "!=" : "=");
            for (int32_t v = 0; v < condition.values.count(); ++v)
                out += (v > 0 ? "," : "") + std::to_string(condition.values[v]);
        }
    }
    return out;
}

// One parse: text and defaultBridge are the first two arguments to parse, groups is compared only
// when error is null, and error is compared with the first line of the refusal.
struct ParseCase {
    const char *text;
    const char *defaultBridge;
    const char *groups; // the description on success
    const char *error;  // the message on failure, else null
};

// Found by gtest for ParseCase values, so a failing case names its text and default bridge.
void PrintTo(const ParseCase &c, std::ostream *out) {
    *out << "'" << c.text << "' default '" << c.defaultBridge << "'";
}

class StateExpressionParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StateExpressionParse, ReadsTheTextOrRefusesIt) {
    const ParseCase &c = GetParam();
    CStateExpression expression;
    // parse takes the text, the default bridge, an optional resolver and a context string; entries
    // splits the returned error into lines and gives none on success.
    const std::vector<std::string> error = entries(expression.parse(c.text, c.defaultBridge, nullptr, "ui.switch"));
    if (c.error == nullptr) {
        EXPECT_EQ(error, std::vector<std::string>{});
        EXPECT_EQ(describe(expression), c.groups);
        return;
    }
    // A refusal has exactly two lines: the message, then the parser's location, which starts with
    // its source path and ends with the context passed to parse. The ASSERT stops the test before
    // error[1] is read if a line is missing.
    ASSERT_EQ(error.size(), 2u);
    EXPECT_EQ(error[0], c.error);
    EXPECT_EQ(error[1].rfind("Sources/UI/CStateExpression( ", 0), 0u) << error[1];
    EXPECT_NE(error[1].find(" // ui.switch"), std::string::npos) << error[1];
}

// Values read as signed 32-bit integers. "0x", "0X", "#" and "$" mark hexadecimal ("#10" is 16,
// "$ff" is 255), while a leading zero stays decimal ("08" is 8). Only spaces separate values. "=="
// reads as "=", "||" as "|", and "!" before the value list negates. A bracket offset that is not a
// number reads 0, an unclosed bracket stays in the name, and text after the brackets is dropped.
// Text with no name before "=", or with no "=" at all, gives values for the default bridge, whose
// own bracket sets the offset ("3" with "d.e[2]" is "d.e@2=3").
const ParseCase kParseCases[] = {
    {"ui.host-offline-bridge=0", "", "ui.host-offline-bridge@0=0", nullptr},
    {"a.b=1 2 & c.d!=0 | e.f[1]=#10", "", "a.b@0=1,2 & c.d@0!=0 | e.f@1=16", nullptr},
    {"a=0x1F", "", "a@0=31", nullptr},
    {"a=0X1f", "", "a@0=31", nullptr},
    {"a=$ff", "", "a@0=255", nullptr},
    {"a=08", "", "a@0=8", nullptr},
    {"a=-2", "", "a@0=-2", nullptr},
    {"a=-2147483648 2147483647", "", "a@0=-2147483648,2147483647", nullptr},
    {"a[2]=5", "", "a@2=5", nullptr},
    {"a[-1]=5", "", "a@-1=5", nullptr},
    {"a[x]=5", "", "a@0=5", nullptr},
    {"a[2=5", "", "a[2@0=5", nullptr},
    {"a [1] tail=5", "", "a@1=5", nullptr},
    {"a[1]!=0", "", "a@1!=0", nullptr},
    {"=3", "d.e", "d.e@0=3", nullptr},
    {"!1 2", "d.e", "d.e@0!=1,2", nullptr},
    {"3", "d.e[2]", "d.e@2=3", nullptr},
    {"a==1", "", "a@0=1", nullptr},
    {"a=1||b=2", "", "a@0=1 | b@0=2", nullptr},
    {"a=!1 2", "", "a@0!=1,2", nullptr},
    {"a!=!1", "", "a@0!=1", nullptr},
    {"  my name  =   1    2  \t", "", "my name@0=1,2", nullptr},
    {"|", "", "", "Condition group list cannot be empty: '|'"},
    {" | ", "", "", "Default bridge name is not set."},
    {" | ", "d.e", "", "Value list cannot be empty: ' '"},
    {"a=1|&", "", "", "Condition list cannot be empty: '&'"},
    {"a=1=2", "", "", "Invalid 'if' attribute syntax."},
    {"=", "d.e", "", "Invalid 'if' attribute syntax."},
    {"a=1 !2", "", "", "The '!' sign is only allowed before the list of values: '1 !2'"},
    {"a=!!1", "", "", "The '!' sign is only allowed before the list of values: '!1'"},
    {"a=1.5", "", "", "Invalid integer value '1.5'"},
    {"a=+1", "", "", "Invalid integer value '+1'"},
    {"a=1,2", "", "", "Invalid integer value '1,2'"},
    {"a=1\t2", "", "", "Invalid integer value '1\t2'"},
    {"a=0x", "", "", "Invalid integer value '0x'"},
    {"a=-", "", "", "Invalid integer value '-'"},
    // A number beyond 32 bits is refused, not wrapped to a small one (4294967297 would read 1).
    {"a=4294967297", "", "", "Invalid integer value '4294967297'"},
    {"a=2147483648", "", "", "Invalid integer value '2147483648'"},
    {"a=", "", "", "Default bridge name is not set."},
    {"a=", "d.e", "", "Invalid integer value 'a'"},
};

// The index keeps names unique where two cases share a text, as the two " | " cases with different
// default bridges do.
INSTANTIATE_TEST_SUITE_P(Cases, StateExpressionParse, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase> &info) {
                             return std::to_string(info.index) + "_" + caseName(info.param.text);
                         });

TEST(StateExpression, WhatWasParsedBeforeAnErrorStays) {
    CStateExpression expression;
    // The parse stops at "x" but keeps both groups built so far, including the condition whose
    // value failed, which is left with no values.
    EXPECT_EQ(message(expression.parse("a=1 | b=2 & c=x", "", nullptr, "")), "Invalid integer value 'x'");
    EXPECT_EQ(describe(expression), "a@0=1 | b@0=2 & c@0=");
}

// Records each condition as it is bound; refuses the name "bad".
class RecordingResolver : public CStateExpression::CResolver {
public:
    // Called by parse once per condition as soon as its value list is complete. Returning an error
    // ends the parse, so "c=4" is never seen.
    CError *resolveCondition(const CStateExpression::CCondition &condition) override {
        seen.push_back(text(condition.name) + "@" + std::to_string(condition.elementOffset) + ":" +
                       std::to_string(condition.values.count()));
        if (condition.name == "bad")
            return addError(nullptr, "Resolver", 7, emptyString, "Unable to find object 'bad'");
        return nullptr;
    }
    std::vector<std::string> seen;
};

TEST(StateExpression, EachConditionIsBoundWhenCompleteAndARefusalEndsTheParse) {
    RecordingResolver resolver;
    CStateExpression expression;
    const std::vector<std::string> error =
        entries(expression.parse("a[1]=1 2 & bad=3 | c=4", "", &resolver, "ui.switch"));
    EXPECT_EQ(resolver.seen, (std::vector<std::string>{"a@1:2", "bad@0:1"}));
    // Three lines: the resolver's message first, and the parser's own location line last.
    ASSERT_EQ(error.size(), 3u);
    EXPECT_EQ(error[0], "Unable to find object 'bad'");
    EXPECT_EQ(error[2].rfind("Sources/UI/CStateExpression( ", 0), 0u);
}

// One truth test: condition is parsed with no default bridge, and reading is put on bridge "a" at
// element 0.
struct ReadingCase {
    const char *condition;
    double reading;
    bool holds;
};

void PrintTo(const ReadingCase &c, std::ostream *out) { *out << "'" << c.condition << "' reading " << c.reading; }

class StateExpressionReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(StateExpressionReading, RoundsHalfAwayFromZeroAndSaturates) {
    const ReadingCase &c = GetParam();
    CStateExpression expression;
    ASSERT_EQ(message(expression.parse(c.condition, "", nullptr, "")), "");
    CStateReadings readings;
    readings.setReading("a", 0, c.reading);
    // holds takes the readings and a context string that is added to any line it logs.
    EXPECT_EQ(expression.holds(readings, ""), c.holds);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Readings round half away from zero before comparing: 2.5 gives 3, -2.5 gives -3, 0.4999 gives 0
// and 1.49 gives 1, so "a=0 1" holds for 1.49 and fails for 1.5. 4294967296.0 saturates to
// 2147483647 rather than wrapping to 0, so "a=0" fails.
const ReadingCase kReadingCases[] = {
    {"a=3", 2.5, true},
    {"a=2", 2.5, false},
    {"a=-3", -2.5, true},
    {"a=-2", -2.5, false},
    {"a=0", 0.4999, true},
    {"a=0", -0.4999, true},
    {"a=1", 0.5, true},
    {"a!=0", 0.5, true},
    {"a!=0", -0.5, true},
    {"a!=0", 0.2, false},
    {"a=0 1", 1.49, true},
    {"a=0 1", -0.3, true},
    {"a=0 1", 1.5, false},
    // Beyond 32 bits a reading saturates instead of converting out of range.
    {"a=2147483647", 1e300, true},
    {"a=2147483647", kInf, true},
    {"a=-2147483648", -kInf, true},
    {"a=-2147483648", -3e9, true},
    {"a=0", 4294967296.0, false},
    // Not a number is listed nowhere: the plain test fails, the negated one holds.
    {"a=0", kNaN, false},
    {"a=-2147483648 2147483647", kNaN, false},
    {"a!=0", kNaN, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, StateExpressionReading, ::testing::ValuesIn(kReadingCases),
                         [](const ::testing::TestParamInfo<ReadingCase> &info) {
                             return std::to_string(info.index) + "_" + caseName(info.param.condition);
                         });

TEST(StateExpression, AnInactiveBridgeAndAnOffsetOutsideTheBridgeReadZero) {
    CStateReadings readings;
    readings.setReading("a", 0, 4.0);
    readings.setReading("a", 1, 5.0);
    const auto holds = [&readings](const char *text) {
        CStateExpression expression;
        EXPECT_EQ(message(expression.parse(text, "", nullptr, "")), "");
        return expression.holds(readings, "");
    };
    EXPECT_TRUE(holds("a=4"));
    EXPECT_TRUE(holds("a[1]=5"));
    // Only offsets 0 and 1 were set; offsets 2, 100000 and -1 lie outside them and read 0.
    EXPECT_TRUE(holds("a[2]=0"));
    EXPECT_TRUE(holds("a[100000]=0"));
    EXPECT_TRUE(holds("a[-1]=0"));
    // An inactive bridge reads 0 at every offset, including the two that were set, so "a=4" now
    // fails.
    readings.setActive("a", false);
    EXPECT_TRUE(holds("a=0"));
    EXPECT_TRUE(holds("a[1]=0"));
    EXPECT_FALSE(holds("a=4"));
}

TEST(StateExpression, GroupsAreAlternativesOfAllTheirConditions) {
    CStateReadings readings;
    readings.setReading("a", 0, 1.0);
    readings.setReading("b", 0, 2.0);
    CStateExpression expression;
    // With a=1 and b=2 only the third group holds, since b is 2 and a is not 0. Setting a to 0
    // breaks that group and no other group holds; a=2 then makes the second group hold on its own.
    ASSERT_EQ(message(expression.parse("a=1 & b=3 | a=2 | b=2 & a!=0", "", nullptr, "")), "");
    EXPECT_TRUE(expression.holds(readings, ""));
    readings.setReading("a", 0, 0.0);
    EXPECT_FALSE(expression.holds(readings, ""));
    readings.setReading("a", 0, 2.0);
    EXPECT_TRUE(expression.holds(readings, ""));
}

TEST(StateExpression, ABridgeWithoutUIParameterHoldsAndIsLogged) {
    CStateReadings readings;
    readings.setReading("a", 0, 1.0);
    CStateExpression expression;
    ASSERT_EQ(message(expression.parse("x.y=5 & a=1 | a=7", "", nullptr, "")), "");
    DebugLogCapture log;
    // x.y has no reading on record: its condition is logged and counts as holding, so the first
    // group holds on a=1.
    EXPECT_TRUE(expression.holds(readings, "ui.switch"));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"No UIParam for x.y // ui.switch"});
    // Without a context the line stands alone; the unknown bridge cannot rescue a failing group either.
    readings.setReading("a", 0, 2.0);
    // Now a is 2: the first group fails on a=1 and the second on a=7, so the result is false even
    // though x.y counts as holding.
    EXPECT_FALSE(expression.holds(readings, ""));
    EXPECT_EQ(log.lines().back(), "No UIParam for x.y");
}

} // namespace
} // namespace tarn::test
