// The undo-history control: it follows the engine's history as the interface client reports it (list rows,
// position, undo and redo enabled where they lead somewhere) and only asks the engine to move.
#include "UI/Controls/CHistory.h"

#include "Support/EngineViews.h"

#include "UI/CValueList.h"
#include "UI/Controls/CButton.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// Builds a button whose view command fires on mouse release and runs the named event on the target
// "^", so a click (see click below) turns into "undo-clicked" or "redo-clicked" on the history
// control.
TestElement clickRuns(const char *name, const char *event, Attrs attrs = {}) {
    return element("ui:button-base", name, std::move(attrs),
                   {element("ui:view-command", "command",
                            {{"on-event", "mouse-release"}, {"run-event", event}, {"run-event-target", "^"}})});
}

// The control as the main window's row of buttons holds it.
TestElement historyControl() {
    // The children must carry these exact names; MissingPartsFailTheLoad shows the load failing
    // when the list or the redo button is absent. The select button sends its popup result to "^",
    // which is how a picked row reaches the control.
    return element(
        "ui:history", "history", {{"interface-client", "ui.interface-client"}},
        {element("ui:value-list-manual", "history-list"),
         clickRuns("button-undo", "undo-clicked", {{"image-set-index", "0"}}),
         element("ui:button-base", "button-select", {{"image-set-index", "1"}, {"popup-result-target", "^"}}),
         clickRuns("button-redo", "redo-clicked", {{"image-set-index", "2"}})});
}

// Opens the control next to a parameter owner "surface" holding "gain", bridged to ui.gain so
// edits land in the engine's undo history, and a recorder "watcher" that logs the notifications it
// is told to listen for.
class History : public EngineViews {
protected:
    std::string open() {
        return openViews({historyControl()},
                         {element("test:param-owner", "surface", {},
                                  {uiParam("gain", {{"bridge", "ui.gain"}, {"group-selector", "ui.groups"}})}),
                          element("test:recorder", "watcher")});
    }
    CHistory *control() { return viewAt<CHistory>("ui.main.history"); }
    CValueList *list() { return viewAt<CValueList>("ui.main.history.history-list"); }
    CButton *button(const char *name) {
        return viewAt<CButton>((std::string("ui.main.history.button-") + name).c_str());
    }
    // Reads the list's titles, which the control fills from the engine's history entries.
    Names rows() {
        Names out;
        for (const CString *title : list()->titles)
            out.push_back(str(*title));
        return out;
    }
    // One edit gesture on "gain": one undo entry.
    void edit(double v) {
        CUIParam *gain = paramAt("ui.surface.gain");
        CUIParamValue value = record(v);
        gain->beginEdit(false, -1, nullptr);
        gain->setValue(0, &value);
        gain->endEdit();
    }
    // Both events are needed because the view command runs only on "mouse-release".
    void click(const char *name) {
        const std::string path = std::string("ui.main.history.button-") + name;
        ASSERT_EQ(run(path.c_str(), "mouse-press"), "");
        ASSERT_EQ(run(path.c_str(), "mouse-release"), "");
    }
    // The select button's "selected-item" mirrors the engine's history position, so "0" is the
    // start entry.
    std::string selected() { return attr(button("select"), "selected-item"); }
};

TEST_F(History, TheListAndTheButtonsFollowTheEnginesHistory) {
    ASSERT_EQ(open(), "");
    // A fresh history has only its start entry, at position 0, so undo and redo both have nowhere
    // to go while the select button stays usable.
    EXPECT_EQ(rows(), Names{"Undo history start"});
    EXPECT_EQ(selected(), "0");
    EXPECT_TRUE(button("undo")->isDisabled());
    EXPECT_TRUE(button("redo")->isDisabled());
    EXPECT_FALSE(button("select")->isDisabled());

    edit(2.0);
    // A reset is its own history entry, "V Param reset (1)".
    paramAt("ui.surface.gain")->reset(0, true, false);
    edit(3.0);
    const Names names{"Undo history start", "V Param change (1)", "V Param reset (1)", "V Param change (1)"};
    EXPECT_EQ(history(), names);
    EXPECT_EQ(rows(), names);
    EXPECT_EQ(list()->values.count(), 4);

    struct Case {
        int32_t position;
        bool undoDisabled;
        bool redoDisabled;
    };
    // With four entries, position 3 (the last) leaves nothing to redo, position 1 allows both ways
    // and position 0 leaves nothing to undo; the last case returns to 3 to check that moving back
    // restores the first state.
    for (const Case &c : {Case{3, false, true}, Case{1, false, false}, Case{0, true, false}, Case{3, false, true}}) {
        // The position is moved on the engine side only; the control has to follow without any
        // click.
        client->setUndoHistoryPos(c.position);
        EXPECT_EQ(selected(), std::to_string(c.position));
        EXPECT_EQ(button("undo")->isDisabled(), c.undoDisabled) << c.position;
        EXPECT_EQ(button("redo")->isDisabled(), c.redoDisabled) << c.position;
        EXPECT_EQ(rows(), names) << "moving keeps every entry";
    }
}

TEST_F(History, ClicksAndPicksOnlyAskTheEngineToMove) {
    ASSERT_EQ(open(), "");
    for (double v : {2.0, 3.0, 4.0})
        edit(v);
    // After three edits, position n holds the value after the n-th edit: 2 gives 3.0, 1 gives 2.0,
    // 3 gives 4.0 and 0 gives 1.0.
    client->setUndoHistoryPos(2);
    ASSERT_EQ(selected(), "2");
    click("undo");
    EXPECT_EQ(client->getUndoHistoryPos(), 1);
    EXPECT_EQ(engineValues("gain", 0), std::vector<double>{2.0});
    click("redo");
    click("redo");
    EXPECT_EQ(client->getUndoHistoryPos(), 3);
    EXPECT_EQ(engineValues("gain", 0), std::vector<double>{4.0});

    // A row picked in the popup comes back to the select button, which hands it to the control.
    ASSERT_EQ(run("ui.main.history.button-select", "popup-result", {{"index", "0"}}), "");
    EXPECT_EQ(client->getUndoHistoryPos(), 0);
    EXPECT_EQ(engineValues("gain", 0), std::vector<double>{1.0});
    client->setUndoHistoryPos(2);
    // A popup result with no "index" parameter is read as index 0.
    ASSERT_EQ(run("ui.main.history", "popup-result"), "");
    EXPECT_EQ(client->getUndoHistoryPos(), 0) << "no index is position 0";
}

// Undoing to position 1 and then making a new edit drops the two redo entries; the list is
// refilled in one go, giving three rows, position 2 and a single "values-changed".
TEST_F(History, ANewEntryAfterAnUndoReplacesEveryRowWithOneNotification) {
    ASSERT_EQ(open(), "");
    for (double v : {2.0, 3.0, 4.0})
        edit(v);
    client->setUndoHistoryPos(1);
    viewAt("ui.watcher")->listenObject("ui.main.history.history-list", "values-changed", "ping");
    // Cleared after the undo so the log holds only what the new entry causes.
    objectLog().clear();
    paramAt("ui.surface.gain")->reset(0, true, false);
    EXPECT_EQ(rows(), (Names{"Undo history start", "V Param change (1)", "V Param reset (1)"}));
    EXPECT_EQ(list()->values.count(), 3);
    EXPECT_EQ(selected(), "2");
    EXPECT_EQ(objectLog(), Names{"watcher:ping"});
}

TEST_F(History, WithoutAPositionOrRowsBothButtonsAreDisabled) {
    ASSERT_EQ(open(), "");
    edit(2.0);
    edit(3.0);
    client->setUndoHistoryPos(1);
    ASSERT_FALSE(button("undo")->isDisabled());
    ASSERT_FALSE(button("redo")->isDisabled());
    // Position -1 is set straight on the select button, so updateButtons is called to read the
    // buttons against it.
    ASSERT_EQ(errorMessage(button("select")->setAttr("selected-item", "-1", true)), "");
    ASSERT_EQ(errorMessage(control()->updateButtons()), "");
    EXPECT_TRUE(button("undo")->isDisabled());
    EXPECT_TRUE(button("redo")->isDisabled());

    client->setUndoHistoryPos(2);
    ASSERT_FALSE(button("undo")->isDisabled());
    // The titles are emptied behind the engine's back while position 2 is still valid, to show
    // that no rows is enough to disable both buttons.
    list()->titles.clear();
    ASSERT_EQ(errorMessage(control()->updateButtons()), "");
    EXPECT_TRUE(button("undo")->isDisabled());
    EXPECT_TRUE(button("redo")->isDisabled());
}

TEST_F(History, MissingPartsFailTheLoad) {
    struct Case {
        const char *name;
        std::vector<TestElement> children;
        const char *message;
    };
    const TestElement select = element("ui:button-base", "button-select");
    const TestElement undo = element("ui:button-base", "button-undo");
    const TestElement redo = element("ui:button-base", "button-redo");
    const TestElement values = element("ui:value-list-manual", "history-list");
    // Each case drops or replaces one child; the message names the object by its relative and full
    // path, and a child of the wrong type fails differently from one that is absent.
    const Case cases[] = {
        {"no redo", {values, undo, select}, "Unable to find object '.button-redo' ('ui.main.history.button-redo')"},
        {"no list", {undo, select, redo}, "Unable to find object '.history-list' ('ui.main.history.history-list')"},
        {"a list that is no value list",
         {element("core:object", "history-list"), undo, select, redo},
         "Incompatible type of object '.history-list' ('ui.main.history.history-list')"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(
            openViews({element("ui:history", "history", {{"interface-client", "ui.interface-client"}}, c.children)}),
            c.message)
            << c.name;
        // Released and nulled so the next case opens a new editor instead of stacking on the
        // failed one.
        releaseObject(editor);
        editor = nullptr;
    }
}

} // namespace
} // namespace tarn::test
