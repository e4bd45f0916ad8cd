// The A/B button: a click switches the shown state, writes it to the A/B parameter and asks the plug-in
// control for the exchange; a value from the engine only changes what is shown, on the button, its labels and
// the copy button.
#include "UI/Controls/CButtonAB.h"

#include "Support/EngineViews.h"

#include "Audio/CAudioParamRegistry.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

// The plug-in control as far as the A/B button uses it: the event "on-ab", counted.
class CExchangeCounter : public CObject {
public:
    // Builds the counter for the "test:plugin-control" type and sets its class record, so the
    // object carries the table that buildAttrTable fills.
    static CObject *create(CObjectClass *record) {
        auto *object = new CExchangeCounter();
        object->setClassRecord(record);
        return object;
    }
    // Keeps the base attributes and adds the event "on-ab". Its handler only counts, and returns
    // no error, so running the event never fails.
    static void buildAttrTable(CObjectClass *record) {
        CObject::buildAttrTable(record);
        record->addEvent("on-ab", static_cast<CEventHandler>([](CObject *object) -> CError * {
                             ++static_cast<CExchangeCounter *>(object)->exchanges;
                             return nullptr;
                         }));
    }
    // Counts the "on-ab" events the A/B button has run on this object. It starts at 0, so a test
    // can tell a click, which exchanges, from a value that only changes the display.
    int32_t exchanges = 0;
};

// The labels start in the look that shown() reads as "A": the letter a is marked and b is plain.
// The "BR1" border is the one click() expects back after a release.
TestElement labels() {
    return element("ui:view", "labels", {{"inner-border", "BR1"}},
                   {element("ui:view", "a", {{"title", "[B]A[/B]"}}), element("ui:view", "b", {{"title", "B"}})});
}

// The row of the main window: "ab" with its children, then the copy button.
std::vector<TestElement> abRow(std::vector<TestElement> params) {
    // The labels go after any parameters, so they are the last child of "ab".
    params.push_back(labels());
    // The copy button comes after "ab" in the row, so the button can only apply its state to it
    // once that sibling is built.
    return {element("ui:button-ab", "ab", {{"copy-button-path", "^copy"}}, std::move(params)),
            element("ui:button-base", "copy", {{"title", "A[IMG=is.button#ArrowRight:Action]B"}})};
}

class ABButtons : public EngineViews {
protected:
    void SetUp() override {
        EngineViews::SetUp();
        // Registers the counter under "test:plugin-control", so openRow can place it as
        // "ui.plugin-control" beside the main window.
        static const CRegistryRecord types[] = {
            {"test:plugin-control", CExchangeCounter::create, CExchangeCounter::buildAttrTable},
            {"", nullptr, nullptr},
        };
        registerTestTypes(types);
    }
    // Returns the error text of the load, which is empty on success.
    std::string openRow(std::vector<TestElement> params) {
        return openViews(abRow(std::move(params)), {element("test:plugin-control", "plugin-control")});
    }
    CButtonAB *ab() { return viewAt<CButtonAB>("ui.main.ab"); }
    CButton *copy() { return viewAt<CButton>("ui.main.copy"); }
    int32_t exchanges() { return viewAt<CExchangeCounter>("ui.plugin-control")->exchanges; }
    // A click is a press and then a release. The labels' border moves to "LT1" while the button is
    // held and back to "BR1" on release.
    void click() {
        ASSERT_EQ(run("ui.main.ab", "mouse-press"), "");
        EXPECT_EQ(attr(viewAt("ui.main.ab.labels"), "inner-border"), "LT1") << "the letters move while held";
        ASSERT_EQ(run("ui.main.ab", "mouse-release"), "");
        EXPECT_EQ(attr(viewAt("ui.main.ab.labels"), "inner-border"), "BR1");
    }
    // The shown state: "A" or "B" when the button, its copy button and both labels agree, else what differs.
    std::string shown() {
        // Reads every place the state shows: the button's own state, the copy button's state, both
        // label titles and isAActive. A half-applied state then shows up as "mixed".
        const bool b = ab()->isStateActive("b-state");
        const std::string a = attr(viewAt("ui.main.ab.labels.a"), "title");
        const std::string bTitle = attr(viewAt("ui.main.ab.labels.b"), "title");
        if (!b && copy()->isStateActive("b-state") == b && a == "[B]A[/B]" && bTitle == "B" && ab()->isAActive())
            return "A";
        if (b && copy()->isStateActive("b-state") == b && a == "A" && bTitle == "[B]B[/B]" && !ab()->isAActive())
            return "B";
        return "mixed: " + a + " " + bTitle;
    }
};

// Each click flips the display and writes 1.0 for B or 0.0 for A to the engine's "level". It also
// runs "on-ab" once, so the count goes 1, then 2.
TEST_F(ABButtons, AClickSwitchesWritesTheParameterAndAsksForTheExchange) {
    ASSERT_EQ(openRow({uiParam("ui-param-ab-state", {{"bridge", "ui.level"}})}), "");
    EXPECT_EQ(shown(), "A") << "the copy button, a later sibling, follows once it is ready";
    EXPECT_FALSE(ab()->isDisabled());
    EXPECT_EQ(exchanges(), 0);
    click();
    EXPECT_EQ(shown(), "B");
    EXPECT_EQ(engineValues("level", 0), std::vector<double>{1.0});
    EXPECT_EQ(exchanges(), 1);
    click();
    EXPECT_EQ(shown(), "A");
    EXPECT_EQ(engineValues("level", 0), std::vector<double>{0.0});
    EXPECT_EQ(exchanges(), 2);
}

// "other" owns a second parameter bridged to the same engine "level". Writing 1.0 through it
// reaches the A/B parameter as an engine value.
TEST_F(ABButtons, AValueFromTheEngineOnlyChangesWhatIsShown) {
    ASSERT_EQ(openViews(abRow({uiParam("ui-param-ab-state", {{"bridge", "ui.level"}})}),
                        {element("test:plugin-control", "plugin-control"),
                         element("test:param-owner", "other", {}, {uiParam("level", {{"bridge", "ui.level"}})})}),
              "");
    CUIParamValue one = record(1.0);
    paramAt("ui.other.level")->setValue(0, &one);
    EXPECT_EQ(shown(), "B");
    EXPECT_EQ(exchanges(), 0);
    EXPECT_EQ(engineValues("level", 0), std::vector<double>{1.0});
    // The same value again only applies the states and labels again.
    ASSERT_EQ(errorMessage(copy()->unsetState("b-state", false)), "");
    ASSERT_EQ(run("ui.main.ab", "copy-button-ready"), "");
    EXPECT_EQ(shown(), "B");
    EXPECT_EQ(exchanges(), 0);
}

// The state is B when the value rounds away from zero. For example, 0.5 and -0.5 round to 1 and
// -1, so they show B, while 0.49 and -0.4 round to 0 and show A.
TEST_F(ABButtons, TheStateFollowsTheRoundedValueAndNotTheActivityParameter) {
    ASSERT_EQ(openRow({uiParam("ui-param-activity", {{"is-simple-attr", "true"}}),
                       uiParam("ui-param-ab-state", {{"is-simple-attr", "true"}})}),
              "");
    CUIParam *state = paramAt("ui.main.ab.ui-param-ab-state");
    struct Case {
        const char *value;
        const char *shown;
    };
    for (const Case &c : {Case{"0.5", "B"}, Case{"0.49", "A"}, Case{"-0.5", "B"}, Case{"-0.4", "A"}, Case{"1", "B"}}) {
        ASSERT_EQ(errorMessage(state->setAttr("shared-attribute-value", c.value, true)), "");
        EXPECT_EQ(shown(), c.shown) << c.value;
        EXPECT_EQ(attr(state, "shared-attribute-value"), c.value) << "not written back";
    }
    EXPECT_EQ(exchanges(), 0);
    // The last case left the state at "1". Setting the activity parameter to "0" afterwards must
    // leave B shown.
    ASSERT_EQ(errorMessage(paramAt("ui.main.ab.ui-param-activity")->setAttr("shared-attribute-value", "0", true)), "");
    EXPECT_EQ(shown(), "B") << "the activity parameter does not touch the A/B state";
}

TEST_F(ABButtons, WithoutAStateParameterAClickStillSwitchesAndExchanges) {
    ASSERT_EQ(openRow({}), "");
    click();
    EXPECT_EQ(shown(), "B");
    EXPECT_EQ(exchanges(), 1);
}

// With the real plug-in control, the registry has no shadow preset until the first click runs the
// exchange.
TEST_F(ABButtons, TheRealPluginControlTakesTheExchangeToTheEngine) {
    ASSERT_EQ(openViews(abRow({uiParam("ui-param-ab-state", {{"bridge", "ui.level"}})}),
                        {element("ui:plugin-control", "plugin-control",
                                 {{"interface-client", "ui.interface-client"},
                                  {"param-registry", "plugin.param-registry"}})}),
              "");
    auto *registry = dynamic_cast<CAudioParamRegistry *>(root->findObject("plugin.param-registry"));
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->shadowPreset, nullptr) << "no A/B state before the first exchange";
    click();
    EXPECT_EQ(shown(), "B");
    EXPECT_NE(registry->shadowPreset, nullptr) << "the engine exchanged its state";
}

// Each case lacks one part the button needs at load. The load returns the matching lookup or type
// error.
TEST_F(ABButtons, MissingPartsFailTheLoad) {
    struct Case {
        const char *name;
        std::vector<TestElement> objects;
        std::vector<TestElement> children;
        const char *message;
    };
    const Case cases[] = {
        {"no plug-in control", {}, {labels()}, "Unable to find object 'ui.plugin-control' ('ui.plugin-control')"},
        {"not a plug-in control",
         {element("core:object", "plugin-control")},
         {labels()},
         "Incompatible type of object 'ui.plugin-control' ('ui.plugin-control')"},
        {"no labels",
         {element("test:plugin-control", "plugin-control")},
         {},
         "Unable to find object '.labels' ('ui.main.ab.labels')"},
        {"no letter b",
         {element("test:plugin-control", "plugin-control")},
         {element("ui:view", "labels", {}, {element("ui:view", "a")})},
         "Unable to find object '.labels.b' ('ui.main.ab.labels.b')"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(openViews({element("ui:button-ab", "ab", {}, c.children)}, c.objects), c.message) << c.name;
        // Releases the editor and clears it, so the next case opens a new window set.
        releaseObject(editor);
        editor = nullptr;
    }
}

} // namespace
} // namespace tarn::test
