// TARN_PASS_ON: a failed step ends the operation and is passed on with the unit, the line of the step and the
// object's full name; a step that succeeds lets the operation go on. TARN_PASS_ON_AT does the same with the
// fixed line it is given.
#include "Core/PassOn.h"
#include "Support/ObjectTreeFixture.h"

#include <string>

namespace tarn::test {
namespace {

const char *const kUnit = "tests/Core/PassOn";
// A fixed line far from any line of this file.
constexpr int32_t kFixedLine = 4321;

// Runs up to three steps, each returning the error it is given; the second stands alone in an if/else.
class CPassing : public CObject {
public:
    static CObject *create(CObjectClass *record) {
        CPassing *object = new CPassing();
        object->setClassRecord(record);
        return object;
    }

    CError *run(CError *first, CError *second, CError *third) {
        lines[0] = __LINE__ + 1;
        TARN_PASS_ON(step(first));
        lines[1] = __LINE__ + 2;
        if (third != nullptr || second != nullptr)
            TARN_PASS_ON(step(second));
        else
            ++elseRuns;
        lines[2] = __LINE__ + 1;
        TARN_PASS_ON(step(third));
        return nullptr;
    }

    // Two steps with fixed lines: a named one, and one handed in as a helper's parameter is.
    CError *runAt(CError *first, CError *second, int32_t secondLine) {
        TARN_PASS_ON_AT(step(first), kFixedLine);
        TARN_PASS_ON_AT(step(second), secondLine);
        return nullptr;
    }

    int steps = 0;
    int elseRuns = 0;
    int lines[3] = {};

private:
    CError *step(CError *result) {
        ++steps;
        return result;
    }
};

CError *failure(const char *message) { return addError(nullptr, "tests/Core/Step", 1, emptyString, message); }

class PassOn : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        static const CRegistryRecord types[] = {
            {"test:passing", CPassing::create, CObject::buildAttrTable},
            {"", nullptr, nullptr},
        };
        registerTestTypes(types);
        passing = static_cast<CPassing *>(add(add(root, "core:object", "ui"), "test:passing", "passing"));
    }

    std::string location(int step) const {
        std::string text(kUnit);
        text += "( ";
        text += std::to_string(passing->lines[step]);
        text += " ) // ui.passing";
        return text;
    }

    CPassing *passing = nullptr;
};

TEST_F(PassOn, SucceedingStepsGoOn) {
    EXPECT_EQ(passing->run(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(passing->steps, 2);
    EXPECT_EQ(passing->elseRuns, 1);
}

TEST_F(PassOn, AFailedStepEndsTheOperationWithTheLocationOfTheStep) {
    struct Case {
        int failing; // which of the three steps fails
        int stepsRun;
    };
    for (const Case &c : {Case{0, 1}, Case{1, 2}, Case{2, 3}}) {
        SCOPED_TRACE(c.failing);
        passing->steps = 0;
        CError *errors[3] = {};
        errors[c.failing] = failure("step failed");
        std::vector<std::string> entries = errorEntries(passing->run(errors[0], errors[1], errors[2]));
        EXPECT_EQ(passing->steps, c.stepsRun);
        EXPECT_EQ(entries, (std::vector<std::string>{"step failed", "tests/Core/Step( 1 )", location(c.failing)}));
    }
}

TEST_F(PassOn, AFixedLineStandsForTheLineOfTheStep) {
    struct Case {
        bool firstFails;
        bool secondFails;
        int stepsRun;
        const char *location; // null: the operation succeeds
    };
    for (const Case &c :
         {Case{false, false, 2, nullptr}, Case{true, false, 1, "tests/Core/PassOn( 4321 ) // ui.passing"},
          Case{false, true, 2, "tests/Core/PassOn( 77 ) // ui.passing"}}) {
        SCOPED_TRACE(c.location == nullptr ? "no step fails" : c.location);
        passing->steps = 0;
        CError *result = passing->runAt(c.firstFails ? failure("first failed") : nullptr,
                                        c.secondFails ? failure("second failed") : nullptr, 77);
        EXPECT_EQ(passing->steps, c.stepsRun);
        if (c.location == nullptr) {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        std::vector<std::string> entries = errorEntries(result);
        ASSERT_EQ(entries.size(), 3U);
        EXPECT_EQ(entries[0], c.firstFails ? "first failed" : "second failed");
        EXPECT_EQ(entries[2], c.location);
    }
}

} // namespace
} // namespace tarn::test
