// State switches against an engine in the same process: the states that match a reading are all applied (or
// else the default state), a reading change switches them, a state's template replaces the switch's targets
// under the same name and parent, and a missing template or target leaves the tree intact.
#include "UI/CStateSwitch.h"

#include "Support/UIParamEngine.h"
#include "Support/TemplateElement.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;

TestElement stateData(const char *name, Attrs attrs) { return element("ui:state-data", name, std::move(attrs)); }

// The template the switch makes its UI parameters from.
TestElement uiParamTemplate() { return templateElement("ui:ui-param", "ui:ui-param", element("ui:ui-param", "p")); }

class StateSwitch : public UIParamEngine {
protected:
    std::string open(std::vector<TestElement> objects) {
        objects.insert(objects.begin(), uiParamTemplate());
        std::string result = openEditor(std::move(objects));
        sw = dynamic_cast<CStateSwitch *>(editor->findObject("ui.switch"));
        return result;
    }
    // Sets the engine value behind a bridge through the switch's own UI parameter; the echo arrives at once.
    void setReading(const char *bridge, double v) {
        CUIParam *param = sw->findUIParam(CString(bridge));
        ASSERT_NE(param, nullptr) << bridge;
        const CUIParamValue value = record(v);
        param->setValue(0, &value);
    }
    std::string v(const char *path, const char *name = "v") {
        CObject *object = editor->findObject(path);
        return object == nullptr ? "<none>" : attr(object, name);
    }
    bool logged(const std::string &part) const {
        for (const std::string &line : logLines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    CStateSwitch *sw = nullptr;
};

// A: gain 1 writes a; B: level 0 writes a and b; C: gain 7 writes b; the default writes a.
std::vector<TestElement> overlappingStates() {
    return {element("core:object", "a"), element("core:object", "b"),
            element("ui:state-switch", "switch", {{"bridge", "ui.gain"}},
                    {stateData("A", {{"if", "ui.gain=1"}, {"state-target", "ui.a"}, {"state-attrs", "v"}, {"v", "A"}}),
                     element("core:object", "nested", {},
                             {stateData("B", {{"if", "ui.level=0"},
                                              {"state-target", "ui.a ui.b"},
                                              {"state-attrs", "v w"},
                                              {"v", "B"},
                                              {"w", "5"}})}),
                     stateData("C", {{"if", "ui.gain=7"}, {"state-target", "ui.b"}, {"state-attrs", "v"}, {"v", "C"}}),
                     stateData("D", {{"state-target", "ui.a"}, {"state-attrs", "v"}, {"v", "D"}})})};
}

TEST_F(StateSwitch, RegistersStatesInDocumentOrderWithOneUIParamPerBridge) {
    ASSERT_EQ(open(overlappingStates()), "");
    ASSERT_NE(sw, nullptr);
    ASSERT_EQ(sw->getStates().count(), 3);
    EXPECT_EQ(sw->getStates()[1]->targets.first()->key, CString("ui.a ui.b"));
    EXPECT_EQ(sw->getDefaultState().targets.count(), 1);
    CUIParam *gain = sw->findUIParam(CString("ui.gain"));
    CUIParam *level = sw->findUIParam(CString("ui.level"));
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(level, nullptr);
    EXPECT_NE(gain, level);
    EXPECT_EQ(gain->getParent(), sw);
    EXPECT_EQ(str(gain->getName()), "ui-param-dynamic");
    EXPECT_EQ(level->getParent(), sw);
}

TEST_F(StateSwitch, AUIParamReleasedOnItsOwnIsForgotten) {
    ASSERT_EQ(open(overlappingStates()), "");
    releaseObject(sw->findUIParam(CString("ui.gain")));
    EXPECT_EQ(sw->findUIParam(CString("ui.gain")), nullptr);
    // The next evaluation reads the gain bridge as having no UI parameter instead of a freed one.
    setReading("ui.level", 0.0);
    EXPECT_TRUE(logged("No UIParam for ui.gain"));
}

TEST_F(StateSwitch, AppliesEveryMatchingStateInOrderOrElseTheDefault) {
    ASSERT_EQ(open(overlappingStates()), "");
    ASSERT_NE(sw, nullptr);
    // Loaded with gain 1 and level 0: A then B, so B's value stays on a; the default is not applied.
    EXPECT_EQ(v("ui.a"), "B");
    EXPECT_EQ(v("ui.b"), "B");
    EXPECT_EQ(v("ui.b", "w"), "5");

    // Nothing is withdrawn: what a state wrote stays until another state writes it again.
    struct Step {
        double gain, level;
        const char *a, *b;
    };
    const Step steps[] = {
        {7, 50, "B", "C"}, // only C
        {3, 50, "D", "C"}, // none: the default
        {1, 50, "A", "C"}, // only A
        {7, 0, "B", "C"},  // B then C
        {1, 0, "B", "B"},  // A then B
        {2, 3, "D", "B"},  // none again
    };
    for (const Step &s : steps) {
        setReading("ui.gain", s.gain);
        setReading("ui.level", s.level);
        EXPECT_EQ(v("ui.a"), s.a) << s.gain << " " << s.level;
        EXPECT_EQ(v("ui.b"), s.b) << s.gain << " " << s.level;
    }
}

TEST_F(StateSwitch, EveryChangeRewritesTheAttributesEvenWithoutANewResult) {
    ASSERT_EQ(open(overlappingStates()), "");
    ASSERT_NE(sw, nullptr);
    editor->findObject("ui.a")->setAttr(CString("v"), CString("touched"), true);
    ASSERT_EQ(v("ui.a"), "touched");
    setReading("ui.level", 0); // same reading, same states: still written again
    EXPECT_EQ(v("ui.a"), "B");
}

TEST_F(StateSwitch, EmptyDefaultStateChangesNothing) {
    ASSERT_EQ(
        open({element("core:object", "a", {{"v", "orig"}}),
              element("ui:state-switch", "switch", {},
                      {stateData("A",
                                 {{"if", "ui.gain=9"}, {"state-target", "ui.a"}, {"state-attrs", "v"}, {"v", "A"}})})}),
        "");
    EXPECT_EQ(v("ui.a"), "orig");
}

TEST_F(StateSwitch, DefaultEntriesMergeTheLaterValueWinning) {
    ASSERT_EQ(
        open({element("core:object", "a"),
              element("ui:state-switch", "switch", {},
                      {stateData("d1", {{"state-target", "ui.a"}, {"state-attrs", "v w"}, {"v", "1"}, {"w", "1"}}),
                       stateData("d2", {{"state-target", "ui.a"}, {"state-attrs", "v"}, {"v", "2"}})})}),
        "");
    EXPECT_EQ(v("ui.a"), "2");
    EXPECT_EQ(v("ui.a", "w"), "1");
}

TEST_F(StateSwitch, RejectsStateDataWithoutAttributesOrWithReservedNames) {
    struct Case {
        Attrs attrs;
        const char *message;
    };
    const Case cases[] = {
        {{{"if", "ui.gain=1"}, {"state-target", "ui.a"}}, "Both state-attrs and state-tag are empty in ui.switch.s"},
        {{{"state-attrs", "v if"}, {"state-target", "ui.a"}},
         "Reserved attribute name specified in state-attrs in ui.switch.s"},
        {{{"state-attrs", "state-target"}}, "Reserved attribute name specified in state-attrs in ui.switch.s"},
    };
    for (const Case &c : cases) {
        if (editor != nullptr)
            releaseObject(editor);
        editor = nullptr;
        const std::string error =
            open({element("core:object", "a"), element("ui:state-switch", "switch", {}, {stateData("s", c.attrs)})});
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// A holder with the panel the switch swaps, and the two templates it swaps it for.
std::vector<TestElement> taggedStates(const char *targets) {
    return {templateElement("panel-on", "core:object", element("core:object", "root", {{"kind", "on"}})),
            templateElement("panel-off", "core:object", element("core:object", "root", {{"kind", "off"}})),
            element("core:object", "holder", {},
                    {element("core:object", "before"), element("core:object", "panel", {{"kind", "orig"}}),
                     element("core:object", "after")}),
            element("ui:state-switch", "switch", {{"target", targets}},
                    {stateData("on", {{"if", "ui.gain=1"}, {"state-tag", "panel-on"}}),
                     stateData("off", {{"state-tag", "panel-off"}})})};
}

TEST_F(StateSwitch, ATagSwapReplacesTheTargetUnderTheSameNameAndParent) {
    ASSERT_EQ(open(taggedStates("ui.holder.panel")), "");
    ASSERT_NE(sw, nullptr);
    CObject *holder = editor->findObject("ui.holder");
    EXPECT_EQ(v("ui.holder.panel", "kind"), "on");
    EXPECT_EQ(str(sw->getCurrentTag()), "panel-on");

    CObject *on = editor->findObject("ui.holder.panel");
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->getParent(), holder);
    EXPECT_EQ(str(on->getName()), "panel");
    EXPECT_EQ(holder->getChildCount(), 3);

    setReading("ui.gain", 4);
    CObject *off = editor->findObject("ui.holder.panel");
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(attr(off, "kind"), "off");
    EXPECT_EQ(off->getParent(), holder);
    EXPECT_EQ(str(off->getName()), "panel");
    EXPECT_EQ(holder->getChildCount(), 3);

    // The same tag again does not recreate the target.
    setReading("ui.gain", 5);
    EXPECT_EQ(editor->findObject("ui.holder.panel"), off);
    EXPECT_EQ(attr(off, "kind"), "off");

    setReading("ui.gain", 1);
    EXPECT_EQ(v("ui.holder.panel", "kind"), "on");
}

TEST_F(StateSwitch, AMissingTemplateKeepsTheTarget) {
    ASSERT_EQ(open(taggedStates("ui.holder.panel")), "");
    ASSERT_NE(sw, nullptr);
    CObject *panel = editor->findObject("ui.holder.panel");
    ASSERT_NE(panel, nullptr);
    const std::string error = errorMessage(sw->applyStateTag(CString("nowhere")));
    EXPECT_NE(error.find("Run-time template 'nowhere' does not exist."), std::string::npos) << error;
    // The panel was not released before the template was looked for.
    EXPECT_EQ(editor->findObject("ui.holder.panel"), panel);
    EXPECT_EQ(attr(panel, "kind"), "on");
    EXPECT_EQ(str(sw->getCurrentTag()), "panel-on");
}

TEST_F(StateSwitch, ATargetThatDoesNotExistIsSkippedAndLogged) {
    ASSERT_EQ(open(taggedStates("ui.ghost ui.holder.panel")), "");
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(logged("ui.ghost"));
    EXPECT_EQ(v("ui.holder.panel", "kind"), "on");
    logLines.clear();
    setReading("ui.gain", 0);
    EXPECT_EQ(v("ui.holder.panel", "kind"), "off");
    EXPECT_TRUE(logged("ui.ghost"));
    EXPECT_EQ(str(sw->getCurrentTag()), "panel-off");
}

} // namespace
} // namespace tarn::test
