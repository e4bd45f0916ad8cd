// The bypass condition test: which changed groups concern a state, which value it reads, and when it holds.
#include "Audio/CAudioBypassState.h"

#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioProcessBypassStateDef.h"
#include "Support/ProcessTestSupport.h"

#include <string>
#include <vector>

namespace tarn::test {
namespace {

class BypassCondition : public ProcessTree {
protected:
    // A bypass-state definition with the attributes ("param" "p" unless given).
    const CAudioProcessBypassStateDef *define(Attrs attrs) {
        std::string name = "state" + std::to_string(m_count++);
        auto *def =
            dynamic_cast<CAudioProcessBypassStateDef *>(add(shared, "audio:process-bypass-state", name.c_str()));
        EXPECT_NE(def, nullptr);
        EXPECT_EQ(errorMessage(def->setAttr("param", "p", true)), "");
        for (const auto &[attr, value] : attrs)
            EXPECT_EQ(errorMessage(def->setAttr(attr.c_str(), value.c_str(), true)), "");
        EXPECT_EQ(errorMessage(def->init()), "");
        return def;
    }

    // A change of numeric values (element size 1) for a group, from element 0; it points into the values.
    static CAudioParamChange change(int32_t group, const std::vector<double> &values) {
        CAudioParamChange c;
        c.group = group;
        c.elementCount = static_cast<int32_t>(values.size());
        c.isReplacing = 1;
        c.elementSize = 1;
        c.values = values.data();
        return c;
    }
    // Gives a binding's snapshot its shape and the defaults (a change for every group), then the group's
    // values; the state reads the binding.
    void set(CAudioBypassState &state, int32_t which, int32_t group, const std::vector<double> &values,
             const std::vector<double> &defaults = {0.0}) {
        CAudioProcessParam &binding = which == CAudioBypassState::kAndParam ? m_andParam : m_param;
        binding.snapshot.applyChange(change(CAudioParamChange::kAllGroups, defaults));
        binding.snapshot.applyChange(change(group, values));
        (which == CAudioBypassState::kAndParam ? state.andParam : state.param) = &binding;
    }

private:
    int m_count = 0;
    CAudioProcessParam m_param{nullptr, nullptr};
    CAudioProcessParam m_andParam{nullptr, nullptr};
};

TEST_F(BypassCondition, AValueHoldsWithinATenthAndInvertingTurnsItAround) {
    const CAudioProcessBypassStateDef *plain = define({{"value", "1.0"}});
    const CAudioProcessBypassStateDef *inverted = define({{"value", "1.0"}, {"is-inverted", "true"}});
    struct Case {
        double v;
        int32_t holds;
    };
    for (const Case &c : {Case{0.95, 1}, Case{1.0, 1}, Case{1.09, 1}, Case{1.11, 0}, Case{0.89, 0}, Case{-1.0, 0}}) {
        CAudioBypassState a(0, plain), b(0, inverted);
        set(a, CAudioBypassState::kParam, 0, {c.v});
        set(b, CAudioBypassState::kParam, 0, {c.v});
        EXPECT_EQ(a.test(0), c.holds) << c.v;
        EXPECT_EQ(b.test(0), 1 - c.holds) << c.v;
    }
}

TEST_F(BypassCondition, ARangeCountsTheValueInSteps) {
    const CAudioProcessBypassStateDef *closed = define({{"range", "[0;2]"}});
    const CAudioProcessBypassStateDef *open = define({{"range", "(0;2]"}});
    const CAudioProcessBypassStateDef *halves = define({{"range", "(0.5;*;0.5)"}, {"is-inverted", "true"}});
    struct Case {
        const CAudioProcessBypassStateDef *def;
        double v;
        int32_t holds;
    };
    const Case cases[] = {
        {closed, 0.015, 1},  {closed, 2.0, 1},    {closed, 2.004, 1}, {closed, 2.005, 0},
        {closed, -0.004, 1}, {closed, -0.005, 0}, {open, 0.0, 0},     {open, 0.005, 1},
        {halves, 0.7, 1},    {halves, 0.75, 0},   {halves, 100.0, 0},
    };
    for (const Case &c : cases) {
        CAudioBypassState state(0, c.def);
        set(state, CAudioBypassState::kParam, 0, {c.v});
        EXPECT_EQ(state.test(0), c.holds) << str(c.def->getAttrString("range")) << " " << c.v;
    }
}

TEST_F(BypassCondition, TwoTestsUseRangesOnlyWhenBothHaveOne) {
    const CAudioProcessBypassStateDef *ranges =
        define({{"range", "[1;2]"}, {"and-param", "q"}, {"and-range", "[5;*]"}});
    const CAudioProcessBypassStateDef *mixed =
        define({{"range", "[1;2]"}, {"value", "9"}, {"and-param", "q"}, {"and-value", "5"}});
    const CAudioProcessBypassStateDef *inverted =
        define({{"value", "1"}, {"and-param", "q"}, {"and-value", "5"}, {"is-inverted", "true"}});
    struct Case {
        const CAudioProcessBypassStateDef *def;
        double v;
        double w;
        int32_t holds;
    };
    const Case cases[] = {
        {ranges, 1.5, 7.0, 1},
        {ranges, 1.5, 4.0, 0},
        {ranges, 3.0, 7.0, 0},
        // Without a second range both compare by value: the first with its value 0, as "range" kept it unread.
        {mixed, 0.0, 5.0, 1},
        {mixed, 1.5, 5.0, 0},
        {inverted, 1.0, 5.0, 0},
        {inverted, 1.0, 6.0, 1},
        {inverted, 2.0, 5.0, 1},
    };
    for (const Case &c : cases) {
        CAudioBypassState state(0, c.def);
        set(state, CAudioBypassState::kParam, 0, {c.v});
        set(state, CAudioBypassState::kAndParam, 0, {c.w});
        EXPECT_EQ(state.test(0), c.holds) << c.v << " " << c.w;
    }
}

TEST_F(BypassCondition, ChangesConcernAStateOfTheirGroupEveryGroupOrGroupZeroWhenItReadsGroupZero) {
    const CAudioProcessBypassStateDef *own = define({{"value", "1"}});
    const CAudioProcessBypassStateDef *group0 = define({{"value", "1"}, {"is-group0", "true"}});
    const CAudioProcessBypassStateDef *andGroup0 = define({{"value", "1"}, {"is-and-group0", "true"}});
    for (const CAudioProcessBypassStateDef *def : {own, group0, andGroup0}) {
        CAudioBypassState state(3, def);
        // Changed-groups masks: bit g for group g, every bit for a change of all groups.
        EXPECT_TRUE(state.concerns(CAudioProcessParam::kAllGroups));
        EXPECT_EQ(state.concerns(1 << 0), def != own);
        EXPECT_FALSE(state.concerns(1 << 2));
        EXPECT_TRUE(state.concerns(1 << 3));
        EXPECT_FALSE(state.concerns(0));
    }
    // Group 35 counts as bit 3.
    EXPECT_TRUE(CAudioBypassState(35, own).concerns(1 << 3));
}

TEST_F(BypassCondition, TheValueReadFallsBackToTheDefaultsAndToZero) {
    const CAudioProcessBypassStateDef *plain = define({{"value", "0"}});
    const CAudioProcessBypassStateDef *group0 = define({{"value", "0"}, {"is-group0", "true"}});
    const CAudioProcessBypassStateDef *multiband = define({{"value", "0"}, {"is-multiband", "true"}});
    {
        // Not initialised: 0.
        CAudioBypassState state(2, plain);
        EXPECT_EQ(state.readValue(CAudioBypassState::kParam, 0), 0.0);
        EXPECT_EQ(state.test(0), 1);
    }
    {
        // Group 2 holds 7; without "is-multiband" element 0 is read whatever the caller asks.
        CAudioBypassState state(2, plain);
        set(state, CAudioBypassState::kParam, 2, {7.0, 8.0}, {4.0, 5.0});
        EXPECT_EQ(state.readValue(CAudioBypassState::kParam, 1), 7.0);
    }
    {
        // Group 0 of a group-0 state; group 0 holds the defaults written with every group.
        CAudioBypassState state(2, group0);
        set(state, CAudioBypassState::kParam, 2, {7.0}, {4.0, 5.0});
        EXPECT_EQ(state.readValue(CAudioBypassState::kParam, 0), 4.0);
    }
    {
        // Multiband: the element asked for; past the group's elements the default of that element, past
        // the defaults the first default.
        CAudioBypassState state(1, multiband);
        set(state, CAudioBypassState::kParam, 1, {7.0}, {4.0, 5.0, 6.0});
        EXPECT_EQ(state.readValue(CAudioBypassState::kParam, 0), 7.0);
        EXPECT_EQ(state.readValue(CAudioBypassState::kParam, 2), 6.0);
        EXPECT_EQ(state.readValue(CAudioBypassState::kParam, 5), 4.0);
        // A group the snapshot does not hold reads the defaults too.
        CAudioBypassState other(6, multiband);
        other.param = state.param;
        EXPECT_EQ(other.readValue(CAudioBypassState::kParam, 1), 5.0);
    }
}

TEST_F(BypassCondition, TheDenormalStateHoldsWhileTheGuardIsSwitchedOff) {
    const CAudioProcessBypassStateDef *def = define({{"id", "11"},
                                                     {"param", "denorm-enable"},
                                                     {"value", "1.0"},
                                                     {"is-inverted", "true"},
                                                     {"is-group0", "true"},
                                                     {"is-and-group0", "true"}});
    CAudioBypassState state(1, def);
    set(state, CAudioBypassState::kParam, 0, {1.0}, {1.0});
    EXPECT_EQ(state.test(0), 0);
    set(state, CAudioBypassState::kParam, 0, {0.0}, {1.0});
    EXPECT_EQ(state.test(0), 1);
    // Without a binding the value reads as 0.
    CAudioBypassState unbound(1, def);
    EXPECT_EQ(unbound.test(0), 1);
}

} // namespace
} // namespace tarn::test
