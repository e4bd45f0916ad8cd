// The selector row: buttons made from a title list or a count, with their commands wired back to the row;
// one active button; clicks that commit only a change; and rebuilds that keep the choice while its value
// part stays, and otherwise choose and commit the first button.
#include "Support/SelectorTree.h"

#include "Core/CStringList.h"
#include "UI/CValueList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

// A row that notes every selectButton that changed the active button with commit set, and the parameters
// of the extra-button event.
class CNotingSelector : public CSelector {
public:
    static CObject *create(CObjectClass *record) {
        auto *row = new CNotingSelector();
        row->setClassRecord(record);
        return row;
    }
    CError *selectButton(int32_t index, bool commit) override {
        const int32_t old = activeButton();
        if (CError *error = setActiveButton(index))
            return error;
        if (commit && activeButton() != old)
            commits.push_back(index);
        return nullptr;
    }
    CError *onButtonXbutton(CAttrMap &params) override {
        xbutton = mapText(params);
        return nullptr;
    }
    std::vector<int32_t> commits;
    std::string xbutton;
};

class SelectorRow : public Selectors {
protected:
    void SetUp() override {
        Selectors::SetUp();
        static const CRegistryRecord types[] = {
            {"test:noting-selector", CNotingSelector::create, CSelector::buildAttrTable},
            {"", nullptr, nullptr},
        };
        registerTestTypes(types);
    }

    static TestElement row(Attrs attrs, std::vector<TestElement> children = {}, const char *name = "row") {
        return element("test:noting-selector", name, selectorAttrs(std::move(attrs)), std::move(children));
    }
    CNotingSelector *noting(const char *path = "main.row") { return dynamic_cast<CNotingSelector *>(selector(path)); }
    CValueList *titles() { return dynamic_cast<CValueList *>(root->findObject("main.row.titles")); }
    std::string setTitles(std::vector<std::string> items) {
        CStringList list;
        for (const std::string &item : items)
            list.add(item.c_str());
        return errorMessage(titles()->setValues(list));
    }
};

TEST_F(SelectorRow, ButtonsComeFromTheTitleListAndReportTheirIndexToTheRow) {
    ASSERT_EQ(loadRow({row({{"button-title-list", ".titles"}, {"active-button", "1"}, {"button-width", "30"}},
                           {titleList("titles", {"80%", "100%", "125%"})})}),
              "");
    CNotingSelector *r = noting();
    ASSERT_EQ(r->buttonCount(), 3);
    EXPECT_EQ(buttonAttrs(r, "name"), (std::vector<std::string>{"button0", "button1", "button2"}));
    EXPECT_EQ(buttonAttrs(r, "title"), (std::vector<std::string>{"80%", "100%", "125%"}));
    EXPECT_EQ(buttonAttrs(r, "placement"), (std::vector<std::string>{"left", "left", "left"}));
    EXPECT_EQ(buttonAttrs(r, "is-right-click-allowed"), (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(activeFlags(r), "010");
    EXPECT_TRUE(r->commits.empty());
    // The buttons dock left in a row.
    EXPECT_LT(r->button(0)->viewArea()->totalRect().x, r->button(1)->viewArea()->totalRect().x);

    CView *b2 = r->button(2);
    const char *commands[] = {"cmd-release", "cmd-cancel", "cmd-press-r", "cmd-release-r",
                              "cmd-enter",   "cmd-exit",   "cmd-xbutton"};
    ASSERT_EQ(b2->getChildCount(), 8);
    EXPECT_EQ(str(b2->getChild(0)->getName()), "run-event-params");
    EXPECT_EQ(attr(b2->getChild(0)->getChild(0), "value"), "2");
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(str(b2->getChild(i + 1)->getName()), commands[i]);
        EXPECT_EQ(attr(b2->getChild(i + 1), "run-event-target"), "main.row");
    }

    EXPECT_EQ(click(r, 2), "");
    EXPECT_EQ(activeFlags(r), "001");
    EXPECT_EQ(r->commits, std::vector<int32_t>{2});
    // The active button again: nothing changes, nothing is committed.
    EXPECT_EQ(click(r, 2), "");
    EXPECT_EQ(r->commits, std::vector<int32_t>{2});

    CAttrMap params;
    params.findOrInsert("xbutton")->value.setInt(1);
    EXPECT_EQ(errorMessage(r->button(1)->runCommand("mouse-xbutton-release", &params)), "");
    EXPECT_EQ(r->xbutton, "index=1;xbutton=1;");
}

TEST_F(SelectorRow, WithoutTitlesTheCountGivesUntitledButtons) {
    struct Case {
        const char *name;
        const char *count;
        int32_t buttons;
    } cases[] = {{"two", "2", 2}, {"none", "0", 0}, {"negative", "-3", 0}, {"word", "many", 0}};
    std::vector<TestElement> rows;
    for (const Case &c : cases)
        rows.push_back(
            row({{"button-count", c.count}, {"button-title-list", ".missing"}, {"active-button", "0"}}, {}, c.name));
    ASSERT_EQ(loadRow(std::move(rows)), "");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CNotingSelector *r = noting((std::string("main.") + c.name).c_str());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->buttonCount(), c.buttons);
        for (const std::string &title : buttonAttrs(r, "title"))
            EXPECT_EQ(title, "?");
        EXPECT_EQ(r->activeButton(), c.buttons > 0 ? 0 : -1);
    }
}

TEST_F(SelectorRow, TheSeparatorSplitsTheShownTitleFromItsValuePart) {
    ASSERT_EQ(loadRow({row({{"button-title-list", ".titles"}, {"separator-char", "|"}},
                           {titleList("titles", {"Low|-3", "A|B|7", "Plain"})})}),
              "");
    CNotingSelector *r = noting();
    EXPECT_EQ(buttonAttrs(r, "title"), (std::vector<std::string>{"Low", "A|B", "Plain"}));
    EXPECT_EQ(buttonAttrs(r, "real-title"), (std::vector<std::string>{"Low|-3", "A|B|7", "Plain"}));
}

TEST_F(SelectorRow, AnIndexOutsideTheRowLeavesNoButtonActive) {
    ASSERT_EQ(loadRow({row({{"button-count", "3"}, {"active-button", "0"}})}), "");
    CNotingSelector *r = noting();
    EXPECT_EQ(activeFlags(r), "100");
    for (const char *index : {"3", "-1", "abc", ""}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(click(r, 0), "");
        CAttrMap params;
        if (*index != '\0')
            params.findOrInsert("index")->value.setFromText(index);
        EXPECT_EQ(errorMessage(r->runEvent("button-released", params)), "");
        EXPECT_EQ(activeFlags(r), "000");
        EXPECT_EQ(r->activeButton(), -1);
    }
}

// A rebuild keeps the choice while the value part at the active index stays; otherwise the first button is
// chosen and committed. A row that shrank below the active index has lost its value: that is a change too.
TEST_F(SelectorRow, ARebuildCommitsTheFirstButtonWhenTheChosenValueChanged) {
    ASSERT_EQ(loadRow({row({{"button-title-list", ".titles"}, {"separator-char", "|"}},
                           {titleList("titles", {"Off|0", "Low|1", "High|2"})})}),
              "");
    CNotingSelector *r = noting();
    ASSERT_EQ(click(r, 2), "");
    r->commits.clear();

    EXPECT_EQ(setTitles({"Aus|0", "Tief|1", "Hoch|2"}), "");
    EXPECT_EQ(activeFlags(r), "001");
    EXPECT_TRUE(r->commits.empty());

    EXPECT_EQ(setTitles({"Off|0", "Low|1", "High|5"}), "");
    EXPECT_EQ(activeFlags(r), "100");
    EXPECT_EQ(r->commits, std::vector<int32_t>{0});

    ASSERT_EQ(click(r, 2), "");
    r->commits.clear();
    EXPECT_EQ(setTitles({"Only|0"}), "");
    ASSERT_EQ(r->buttonCount(), 1);
    EXPECT_EQ(activeFlags(r), "1");
    EXPECT_EQ(r->commits, std::vector<int32_t>{0});

    // The old buttons leave when their release is delivered; the row keeps its own.
    EXPECT_EQ(deliver(), "");
    EXPECT_EQ(r->getChildCount(), 2); // the title list and the one button
    EXPECT_EQ(activeFlags(r), "1");
}

TEST_F(SelectorRow, AMissingTemplateEndsTheBuild) {
    ASSERT_EQ(loadRow({row({{"button-count", "2"}})}), "");
    CNotingSelector *r = noting();
    for (const char *tag : {"view-command-tag", "button-tag"}) {
        SCOPED_TRACE(tag);
        ASSERT_EQ(errorMessage(r->setAttr(tag, "nope", true)), "");
        EXPECT_EQ(errorMessage(r->runEvent("rebuild-buttons")), "Run-time template 'nope' does not exist.");
    }
    // The button made before the commands failed stays; the one never made is no button.
    EXPECT_EQ(r->buttonCount(), 2);
    EXPECT_EQ(r->button(0), nullptr);
    EXPECT_EQ(activeFlags(r), "--");
    EXPECT_EQ(errorMessage(r->setAttr("button-tag", "ui:button", true)), "");
    EXPECT_EQ(errorMessage(r->setAttr("view-command-tag", "ui:view-command", true)), "");
    EXPECT_EQ(errorMessage(r->runEvent("rebuild-buttons")), "");
    EXPECT_EQ(activeFlags(r), "00");
}

} // namespace
} // namespace tarn::test
