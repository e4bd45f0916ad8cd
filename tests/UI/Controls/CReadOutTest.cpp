// The readout against an engine in the same process: the value text as title, the default text, the
// element and the disabled state, committed text as one undo entry, the plain text view without a binding,
// and gestures through the optional controller.
#include "UI/Controls/CReadOut.h"

#include "Support/TemplateElement.h"
#include "Support/UIParamEngine.h"
#include "Support/ViewTree.h"
#include "Support/WindowTree.h"

#include "UI/CUIParam.h"
#include "UI/CWindowSharedData.h"
#include "UI/Controls/CUIParamController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

// Fixture that opens an editor with one readout inside a 400 by 300 root view and keeps a pointer
// to it, so each test drives the readout through its attributes, its parameter and its events.
class ReadOut : public UIParamEngine {
protected:
    void SetUp() override {
        UIParamEngine::SetUp();
        registerViewTestTypes();
    }

    // The defaults come first and the test's pairs are appended after them. "default-value" "?" is
    // the text the tests expect when the parameter or element is unusable. The expected titles of
    // the gesture test are computed with the zero drag and wheel precisions and the controller
    // sensitivity of 1.
    std::string open(Attrs attrs) {
        Attrs all = {{"ui-param-tag", "ui:ui-param"},
                     {"ui-param-controller-tag", "ui:ui-param-controller"},
                     {"default-value", "?"},
                     {"is-read-only", "true"}};
        all.insert(all.end(), attrs.begin(), attrs.end());
        std::string result = openEditor(
            {element("test:dynamic-palette", "palette"), element("ui:window-shared-data", "window-shared-data"),
             element("core:object", "global-settings", {{"drag-precision", "0"}, {"mouse-wheel-precision", "0"}}),
             templateElement("ui:ui-param", "ui:ui-param", element("ui:ui-param", "")),
             templateElement("ui:ui-param-controller", "ui:ui-param-controller",
                             element("ui:ui-param-controller", "", {{"sensitivity", "1"}})),
             view("main", {{"is-root-view", "true"}, {"width", "400"}, {"height", "300"}},
                  {element("ui:readout", "readout", all)})});
        // The pointer is null if "ui.main.readout" is missing or is not a CReadOut, so each test
        // asserts that open returned no error before it uses the pointer.
        readout = dynamic_cast<CReadOut *>(editor->findObject("ui.main.readout"));
        return result;
    }
    std::string title() { return str(readout->getAttrString("title")); }
    // The user typed text and it was committed.
    std::string commit(const char *typed) {
        // Sets the title as if typed, then runs onTextChanged as the commit. The commit step is
        // skipped once setting the text has failed, and the first error text is returned.
        if (std::string e = errorMessage(readout->setAttr("title", typed, true)); !e.empty())
            return e;
        return errorMessage(readout->onTextChanged());
    }

    CReadOut *readout = nullptr;
};

TEST_F(ReadOut, TheTitleFollowsTheParameterAndItsElement) {
    ASSERT_EQ(open({{"bridge", "ui.gain"}, {"element", "0"}}), "");
    ASSERT_NE(readout->uiParam(), nullptr);
    EXPECT_EQ(readout->controller(), nullptr) << "none asked for";
    EXPECT_EQ(title(), "1");
    EXPECT_FALSE(readout->isDisabled());
    CUIParam *p = readout->uiParam();
    // One begin/end bracket wraps the normalized write. 0.35 of the 0 .. 10 range is 3.5, which a
    // format without decimals shows as "4".
    p->beginEdit(false, -1, nullptr);
    CUIParamValue v = record(0.35);
    p->setNormalizedValue(0, &v);
    p->endEdit();
    EXPECT_EQ(title(), "4") << "3.5 with no decimals";

    struct Case {
        const char *element;
        const char *title;
        bool disabled;
    };
    // The cases alternate a negative element with 0, so each return to 0 checks that the value
    // text and the enabled state come back. The -7 case checks that any negative index is read as
    // -1.
    for (const Case c : {Case{"-1", "?", true}, Case{"0", "4", false}, Case{"-7", "?", true}, Case{"0", "4", false}}) {
        ASSERT_EQ(errorMessage(readout->setAttr("element", c.element, true)), "");
        EXPECT_EQ(readout->element(), c.element[0] == '-' ? -1 : 0) << "every negative element is none";
        EXPECT_EQ(title(), c.title) << c.element;
        EXPECT_EQ(readout->isDisabled(), c.disabled) << c.element;
    }
}

TEST_F(ReadOut, AnUnusableParameterShowsTheDefaultAndDisablesTheReadout) {
    ASSERT_EQ(open({{"bridge", "ui.none"}}), "");
    EXPECT_EQ(title(), "?");
    EXPECT_TRUE(readout->isDisabled());
}

TEST_F(ReadOut, CommittedTextBecomesOneUndoEntryUnlessItEqualsTheValue) {
    ASSERT_EQ(open({{"bridge", "ui.gain"}}), "");
    // The count is taken after open, so only the entries made by the commits are compared.
    const size_t entries = history().size();
    // " 1 " trims to "1", which is the text already shown, so no edit is recorded and the title
    // stays.
    ASSERT_EQ(commit(" 1 "), "");
    EXPECT_EQ(history().size(), entries) << "the shown value, trimmed";
    EXPECT_EQ(title(), "1");
    // "7" differs from the shown value. The engine receives 7.0, one history entry is added, and
    // the host's last log line ends the edit.
    ASSERT_EQ(commit("7"), "");
    EXPECT_EQ(history().size(), entries + 1);
    EXPECT_EQ(engineValues("gain", 0), std::vector<double>{7.0});
    EXPECT_EQ(title(), "7") << "the echo";
    EXPECT_EQ(host.log.back(), "end plugin.modMain.gain 0 0");
}

TEST_F(ReadOut, WithoutABindingItIsAPlainTextView) {
    // Without a "bridge" attribute no parameter is bound, no children are made and the readout
    // stays enabled.
    ASSERT_EQ(open({}), "");
    EXPECT_EQ(readout->uiParam(), nullptr);
    EXPECT_EQ(readout->getChildCount(), 0);
    EXPECT_FALSE(readout->isDisabled());
    // The committed text is stored with the leading spaces and the trailing space and tab removed.
    ASSERT_EQ(commit("  typed text \t"), "");
    EXPECT_EQ(title(), "typed text");
}

TEST_F(ReadOut, TheControllerTakesDragsAndTheWheel) {
    ASSERT_EQ(open({{"bridge", "ui.gain"}, {"needs-ui-param-controller", "true"}}), "");
    ASSERT_NE(readout->controller(), nullptr);
    EXPECT_EQ(readout->controller()->uiParam(), readout->uiParam());
    CAttrMap wheel;
    // One wheel step of delta 1.0 takes the shown value from 1 to 3.
    wheel.findOrInsert("delta")->value.setReal(1.0);
    ASSERT_EQ(errorMessage(readout->runEvent("mouse-wheel", wheel)), "");
    EXPECT_EQ(title(), "3") << "0.1 + 0.2 of 0 .. 10";

    auto *shared = dynamic_cast<CWindowSharedData *>(editor->findObject("ui.window-shared-data"));
    // The press is recorded at 200,200 and the move at 200,196. The drag is therefore four pixels
    // upward, and the value goes from 3 to 5.
    moveCursor(shared, 200, 200);
    CAttrMap press;
    ASSERT_EQ(errorMessage(readout->runEvent("mouse-press", press)), "");
    EXPECT_TRUE(readout->controller()->isDragging());
    moveCursor(shared, 200, 196);
    CAttrMap move;
    ASSERT_EQ(errorMessage(readout->runEvent("mouse-move", move)), "");
    CAttrMap release;
    ASSERT_EQ(errorMessage(readout->runEvent("mouse-release", release)), "");
    EXPECT_FALSE(readout->controller()->isDragging());
    EXPECT_EQ(title(), "5") << "four pixels up at 0.05 per pixel";
}

} // namespace
} // namespace tarn::test
