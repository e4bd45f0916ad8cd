// Buttons: the pushed look and hover around the description's commands, the guards of the right button and
// of the disabled state, the active flag with its state, shadow and parameter, the shared-setting toggle, the
// popup toggle, the item list (cycling, stepping, the empty list) and the picture mode.
#include "UI/Controls/CButton.h"

#include "Support/DrawnImageSet.h"
#include "Support/EngineViews.h"
#include "Support/TemplateElement.h"
#include "Support/UIScaleOverride.h"

#include "Core/CLocalData.h"
#include "Core/CSharedAttribute.h"
#include "UI/CDynListObject.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// A command that pings the recorder "ui.<event>" when the event comes.
TestElement ping(const char *event) {
    // Builds a command that, on the event, runs "ping" on the recorder named after that event. For
    // example, ping("mouse-press") pings "ui.mouse-press".
    return element("ui:view-command", "command",
                   {{"on-event", event}, {"run-event", "ping"}, {"run-event-target", std::string("ui.") + event}});
}

TestElement button(const char *name, Attrs attrs, std::vector<TestElement> children = {}) {
    return element("ui:button-base", name, std::move(attrs), std::move(children));
}

class Buttons : public EngineViews {
protected:
    // Recorders named after the events whose commands ping them.
    static std::vector<TestElement> recorders(std::initializer_list<const char *> events) {
        std::vector<TestElement> out;
        for (const char *event : events)
            out.push_back(element("test:recorder", event));
        return out;
    }
    CButton *b(const char *name = "b") { return viewAt<CButton>((std::string("ui.main.") + name).c_str()); }
    // Runs the event on "ui.main.<name>" with the given parameters. It returns the error text,
    // which is empty on success.
    std::string at(const char *name, const char *event, Attrs params = {}) {
        return run((std::string("ui.main.") + name).c_str(), event, std::move(params));
    }
    // The pings since the last call.
    static Names pings() {
        Names out;
        for (const std::string &line : objectLog())
            if (line.ends_with(":ping"))
                out.push_back(line.substr(0, line.size() - 5));
        objectLog().clear();
        return out;
    }
    // The states of interest of a button, as "pushed hover active temp-pushed" where set.
    static std::string states(CButton *button) {
        std::string out;
        for (const char *name : {"pushed", "hover", "active", "temp-pushed"})
            if (button->isStateActive(name))
                out += out.empty() ? name : std::string(" ") + name;
        return out;
    }
};

// Each event runs its own command once. Leaving while pressed drops "pushed" and "hover" but keeps
// isPressed, and entering again brings "pushed" back. A release or cancel ends the press.
TEST_F(Buttons, ThePressTakesThePushedLookAfterItsCommandsAndLeavingKeepsThePress) {
    const auto events = {"mouse-press", "mouse-release", "mouse-enter", "mouse-exit", "mouse-cancel"};
    std::vector<TestElement> commands;
    for (const char *event : events)
        commands.push_back(ping(event));
    ASSERT_EQ(openViews({button("b", {}, std::move(commands))}, recorders(events)), "");
    // Drops any pings from opening, so the first step sees only its own.
    pings();
    struct Step {
        const char *event;
        const char *states;
        bool pressed;
        const char *shadowHidden;
    };
    // The shadow is hidden ("1") exactly while "pushed" shows. Before any press the attribute is
    // still empty.
    const Step steps[] = {
        {"mouse-enter", "hover", false, ""},    {"mouse-press", "pushed hover", true, "1"},
        {"mouse-exit", "", true, "0"},          {"mouse-enter", "pushed hover", true, "1"},
        {"mouse-release", "hover", false, "0"}, {"mouse-press", "pushed hover", true, "1"},
        {"mouse-cancel", "hover", false, "0"},
    };
    for (const Step &s : steps) {
        ASSERT_EQ(at("b", s.event), "") << s.event;
        EXPECT_EQ(pings(), Names{s.event}) << "the commands of the event run";
        EXPECT_EQ(states(b()), s.states) << s.event;
        EXPECT_EQ(b()->isPressed(), s.pressed) << s.event;
        EXPECT_EQ(attr(b(), "is-shadow-hidden"), s.shadowHidden) << s.event;
    }
}

// "plain" lacks is-right-click-allowed. It ignores all three right-button events and runs none of
// their commands.
TEST_F(Buttons, TheRightButtonActsOnlyWhereAllowed) {
    const auto events = {"mouse-press-r", "mouse-release-r", "mouse-cancel-r"};
    auto commands = [&] {
        std::vector<TestElement> list;
        for (const char *event : events)
            list.push_back(ping(event));
        return list;
    };
    ASSERT_EQ(
        openViews({button("plain", {}, commands()), button("right", {{"is-right-click-allowed", "true"}}, commands())},
                  recorders(events)),
        "");
    pings();
    for (const char *event : events) {
        ASSERT_EQ(at("plain", event), "");
        EXPECT_EQ(pings(), Names{}) << event;
        EXPECT_EQ(states(b("plain")), "") << event;
        EXPECT_FALSE(b("plain")->isPressed());
    }
    // The allowed button takes the pushed look on a right press, and a right cancel clears it.
    // Only those two events ping.
    ASSERT_EQ(at("right", "mouse-press-r"), "");
    EXPECT_EQ(states(b("right")), "pushed");
    EXPECT_TRUE(b("right")->isPressed());
    ASSERT_EQ(at("right", "mouse-cancel-r"), "");
    EXPECT_EQ(states(b("right")), "");
    EXPECT_EQ(pings(), (Names{"mouse-press-r", "mouse-cancel-r"}));
}

// Disabling the panel reaches the child button. Enter and exit then neither run commands nor set
// hover, until the panel is enabled again.
TEST_F(Buttons, WhileAnAncestorIsDisabledEnteringAndLeavingDoNothing) {
    ASSERT_EQ(openViews({element("ui:view", "panel", {}, {button("b", {}, {ping("mouse-enter"), ping("mouse-exit")})})},
                        recorders({"mouse-enter", "mouse-exit"})),
              "");
    pings();
    ASSERT_EQ(errorMessage(viewAt("ui.main.panel")->setAttr("is-disabled", "true", true)), "");
    CButton *button = viewAt<CButton>("ui.main.panel.b");
    for (const char *event : {"mouse-enter", "mouse-exit"}) {
        ASSERT_EQ(run("ui.main.panel.b", event), "");
        EXPECT_EQ(pings(), Names{}) << event;
        EXPECT_EQ(states(button), "") << event;
    }
    ASSERT_EQ(errorMessage(viewAt("ui.main.panel")->setAttr("is-disabled", "false", true)), "");
    ASSERT_EQ(run("ui.main.panel.b", "mouse-enter"), "");
    EXPECT_EQ(pings(), Names{"mouse-enter"});
    EXPECT_EQ(states(button), "hover");
}

// The "active" state follows the flag, and "inverse" flips it. The shadow follows the flag itself
// for "plain" and "inverse", but is never hidden for "checkbox". "true" counts like "1".
TEST_F(Buttons, TheActiveFlagDrivesTheStateAndTheShadow) {
    ASSERT_EQ(openViews({button("plain", {}), button("inverse", {{"is-inverse", "true"}}),
                         button("checkbox", {{"is-checkbox", "true"}})}),
              "");
    // "inverse" with no value set has no "active" state yet, though its flag is off.
    EXPECT_EQ(states(b("inverse")), "") << "a button that never switched keeps its initial states";
    struct Case {
        const char *button;
        const char *active;
        const char *states;
        const char *shadowHidden;
    };
    const Case cases[] = {
        {"plain", "1", "active", "1"},   {"plain", "0", "", "0"},          {"inverse", "1", "", "1"},
        {"inverse", "0", "active", "0"}, {"checkbox", "1", "active", "0"}, {"checkbox", "true", "active", "0"},
        {"checkbox", "0", "", "0"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(errorMessage(b(c.button)->setAttr("is-active", c.active, true)), "");
        EXPECT_EQ(states(b(c.button)), c.states) << c.button << " " << c.active;
        EXPECT_EQ(attr(b(c.button), "is-shadow-hidden"), c.shadowHidden) << c.button << " " << c.active;
    }
    // The style can hide the shadow of any button.
    ASSERT_EQ(errorMessage(b("checkbox")->setAttr("ui-style-shadow-hidden", "true", true)), "");
    EXPECT_EQ(attr(b("checkbox"), "is-shadow-hidden"), "1");
    ASSERT_EQ(errorMessage(b("plain")->setAttr("is-temp-pushed", "true", true)), "");
    EXPECT_EQ(states(b("plain")), "temp-pushed");
    ASSERT_EQ(errorMessage(b("plain")->setAttr("is-temp-pushed", "false", true)), "");
    EXPECT_EQ(states(b("plain")), "");
}

// The activity value rounds to on or off, so 0.5 and -0.5 switch the button on, while 0.49 and
// -0.49 switch it off. The flag, the "active" state and "is-active" all agree, and the value is
// never written back.
TEST_F(Buttons, AnActivityValueSwitchesTheButtonWithoutBeingWrittenBack) {
    ASSERT_EQ(openViews({button("b", {}, {uiParam("ui-param-activity", {{"is-simple-attr", "true"}})})}), "");
    CUIParam *activity = paramAt("ui.main.b.ui-param-activity");
    ASSERT_NE(activity, nullptr);
    struct Case {
        const char *value;
        bool on;
    };
    const Case cases[] = {{"0.5", true}, {"0.49", false}, {"-0.5", true}, {"-0.49", false}, {"1", true}, {"0", false}};
    for (const Case &c : cases) {
        ASSERT_EQ(errorMessage(activity->setAttr("shared-attribute-value", c.value, true)), "");
        EXPECT_EQ(b()->isActiveFlag(), c.on) << c.value;
        EXPECT_EQ(b()->isStateActive("active"), c.on) << c.value;
        EXPECT_EQ(b()->getAttrBool("is-active"), c.on) << c.value;
        EXPECT_EQ(attr(activity, "shared-attribute-value"), c.value) << "not written back";
    }
}

// A release or an x-button release toggles "is-active". The activity parameter carries that to the
// engine's "gain".
TEST_F(Buttons, SwitchingWritesTheParameterInsideOneGesture) {
    ASSERT_EQ(
        openViews({button(
            "b", {{"is-x-button-allowed", "true"}},
            {uiParam("ui-param-activity", {{"bridge", "ui.gain"}}),
             element("ui:view-command", "click", {{"on-event", "mouse-release"}, {"toggle-attr", "is-active"}}),
             element("ui:view-command", "x", {{"on-event", "mouse-xbutton-release"}, {"toggle-attr", "is-active"}})})}),
        "");
    // The parameter's default of 1 switches the button on at load. Opening leaves only the start
    // entry in the undo history.
    EXPECT_TRUE(b()->isActiveFlag()) << "the default 1 shows the button on";
    EXPECT_EQ(history(), Names{"Undo history start"});
    // Clears the host log, so only the begin and end of this gesture remain.
    host.log.clear();

    ASSERT_EQ(at("b", "mouse-press"), "");
    ASSERT_EQ(at("b", "mouse-release"), "");
    EXPECT_FALSE(b()->isActiveFlag());
    EXPECT_EQ(engineValues("gain", 0), std::vector<double>{0.0});
    EXPECT_EQ(history(), (Names{"Undo history start", "V Param change (1)"}));
    // The write is framed by one begin and one end for "gain", and it adds one undo entry.
    EXPECT_EQ(host.log, (Names{"begin plugin.modMain.gain 0 0", "end plugin.modMain.gain 0 0"}));

    // Setting the value the button already has adds no history entry, so the size stays 2.
    ASSERT_EQ(errorMessage(b()->setAttr("is-active", "0", true)), "");
    EXPECT_EQ(history().size(), 2u) << "the current value writes nothing";

    // A wheel notch runs the x-button commands, so it toggles like a click.
    ASSERT_EQ(at("b", "mouse-wheel", {{"delta", "1"}}), "");
    EXPECT_TRUE(b()->isActiveFlag());
    EXPECT_EQ(engineValues("gain", 0), std::vector<double>{1.0});
    EXPECT_EQ(history().size(), 3u);

    // Undo comes back from the engine and switches the button without a new entry.
    client->setUndoHistoryPos(1);
    EXPECT_FALSE(b()->isActiveFlag());
    EXPECT_EQ(history().size(), 3u);
}

// Three sources can disable: the "is-disabled" request, a parameter the engine lacks, and an empty
// item list. Clearing the request cannot undo either of the other two.
TEST_F(Buttons, TheDisabledStateJoinsTheRequestTheActivityParameterAndTheValueState) {
    ASSERT_EQ(
        openViews({button("b", {}), button("unbound", {}, {uiParam("ui-param-activity", {{"bridge", "ui.none"}})}),
                   button("titled", {{"title", "?"}})}),
        "");
    EXPECT_FALSE(b()->isDisabled());
    ASSERT_EQ(errorMessage(b()->setAttr("is-disabled", "true", true)), "");
    EXPECT_TRUE(b()->isDisabled());
    ASSERT_EQ(errorMessage(b()->setAttr("is-disabled", "false", true)), "");
    EXPECT_FALSE(b()->isDisabled());

    EXPECT_TRUE(b("unbound")->isDisabled()) << "a parameter the engine does not know";
    ASSERT_EQ(errorMessage(b("unbound")->setAttr("is-disabled", "false", true)), "");
    EXPECT_TRUE(b("unbound")->isDisabled()) << "its own attribute does not make an unusable parameter usable";

    // With no item list, a title of "?" or "---" marks the value undefined, but it does not
    // disable the button.
    EXPECT_EQ(attr(b("titled"), "is-value-undefined"), "1");
    EXPECT_EQ(attr(b("titled"), "is-item-list-empty"), "0");
    EXPECT_FALSE(b("titled")->isDisabled());
    for (const auto &[title, undefined] : {std::pair{"---", "1"}, {"Off", "0"}, {"?", "1"}}) {
        ASSERT_EQ(errorMessage(b("titled")->setAttr("title", title, true)), "");
        EXPECT_EQ(attr(b("titled"), "is-value-undefined"), undefined) << title;
    }
}

// Each "shared-attr-toggle" flips the setting stored under "button-test-setting". It starts from
// the default false, so the values go true, false, true.
TEST_F(Buttons, TheSettingToggleFlipsTheStoredSetting) {
    ASSERT_EQ(
        openViews(
            {button("b", {{"shared-attribute", "ui.setting"}}), button("loose", {{"shared-attribute", "ui.nothing"}})},
            {element("core:shared-attribute", "setting",
                     {{"attribute", "value"}, {"data-name", "button-test-setting"}, {"def-value", "false"}})}),
        "");
    auto *setting = dynamic_cast<CSharedAttribute *>(editor->findObject("ui.setting"));
    ASSERT_NE(setting, nullptr);
    for (const char *expected : {"true", "false", "true"}) {
        ASSERT_EQ(at("b", "shared-attr-toggle"), "");
        EXPECT_EQ(str(CLocalData::get()->readString("button-test-setting", "none")), expected);
        ASSERT_EQ(errorMessage(setting->update()), "");
    }
    // "ui.nothing" names no object, so the toggle finds no setting and returns no error.
    EXPECT_EQ(at("loose", "shared-attr-toggle"), "") << "an unresolved link does nothing";
}

TEST_F(Buttons, APopupLeftOpenByTheToggleShowsTheButtonActiveInsteadOfPushed) {
    ASSERT_EQ(openViews({button("b", {}), element("ui:view", "popup")}), "");
    // Reports "ui.main.popup" as this button's open popup.
    ASSERT_EQ(at("b", "popup-created", {{"window", "ui.main.popup"}, {"is-popup", "true"}}), "");
    ASSERT_EQ(at("b", "mouse-press"), "");
    // Without a short list to cycle, the press check toggles the popup with the press's parameters.
    ASSERT_EQ(at("b", "popup-toggle-check-press", {{"is-popup-toggle-always-create", "true"}}), "");
    // The popup stays open. The button drops the press and shows only "active", with the flag set.
    EXPECT_TRUE(b()->isPopupOpen());
    EXPECT_TRUE(b()->isActiveFlag());
    EXPECT_FALSE(b()->isPressed());
    EXPECT_EQ(states(b()), "active");

    // Closing the popup clears the active flag and writes "0" to "is-active".
    ASSERT_EQ(at("b", "popup-closed"), "");
    EXPECT_FALSE(b()->isActiveFlag());
    EXPECT_EQ(attr(b(), "is-active"), "0");

    // A toggle that closes the popup leaves the press alone.
    ASSERT_EQ(at("b", "popup-created", {{"window", "ui.main.popup"}, {"is-popup", "true"}}), "");
    ASSERT_EQ(at("b", "mouse-press"), "");
    // This toggle closes the open popup, and the press stays.
    ASSERT_EQ(at("b", "popup-toggle"), "");
    EXPECT_FALSE(b()->isPopupOpen());
    EXPECT_TRUE(b()->isPressed());
    EXPECT_EQ(states(b()), "pushed");
}

// "test:button-list": the comma-separated "items"; an item written "!text" is marked unavailable.
class CButtonList : public CDynListObject {
public:
    // Builds the list and sets its class record, so the "items" attribute can be read through it.
    static CObject *create(CObjectClass *record) {
        auto *list = new CButtonList();
        list->setClassRecord(record);
        return list;
    }
    // Splits "items" on commas. Each item's index is its place in that split, and a leading "!"
    // marks the item unavailable and is dropped from its text. For example, "a,!b,c" gives the
    // texts a, b and c, with index 1 unavailable.
    void fillList(int32_t listId, CStringList &texts) override {
        CStringList items;
        getAttrString("items").split(items, ',', true);
        for (int32_t i = 0; i < items.count(); ++i) {
            const bool marked = items[i]->startsWith("!");
            markItem(listId, i).isUnavailable = marked;
            texts.add(marked ? items[i]->substring(1) : *items[i]);
        }
    }
};

class ListButtons : public Buttons {
protected:
    // Registers "test:button-list" with only the base attributes. "items" is read by name in
    // fillList.
    void SetUp() override {
        Buttons::SetUp();
        static const CRegistryRecord types[] = {
            {"test:button-list", CButtonList::create, CObject::buildAttrTable},
            {"", nullptr, nullptr},
        };
        registerTestTypes(types);
    }
    // A button "b" over the list "ui.main.list", beside a view "popup" to stand for its popup; its popup
    // results are echoed to "ui.results".
    std::string openList(const char *items, Attrs attrs = {}) {
        // Points the button at the list "ui.main.list", its sibling.
        attrs.push_back({"item-list", "^list"});
        return openViews({element("test:button-list", "list", {{"items", items}}), element("ui:view", "popup"),
                          button("b", std::move(attrs), {announcer()})},
                         {element("test:recorder", "results")});
    }
    // On "popup-result", echoes the result's "index" and "combine-changes" to "ui.results", so
    // announced() can read them.
    static TestElement announcer() {
        return element("ui:view-command", "announce",
                       {{"on-event", "popup-result"},
                        {"run-event", "echo"},
                        {"run-event-target", "ui.results"},
                        {"run-event-forward-params", "index combine-changes"}});
    }
    // The parameters of the popup results since the last call.
    Names announced() {
        Names out;
        for (const std::string &line : objectLog())
            if (line == "results:echo")
                out.push_back(viewAt<CRecorder>("ui.results")->lastParams);
        objectLog().clear();
        return out;
    }
    CButtonList *list() { return viewAt<CButtonList>("ui.main.list"); }
};

// On release, a list of two or fewer items announces the next available index, wrapping. From 1 in
// "Off,On" that gives 0, and from -7 it gives 0. An unavailable other item stops the cycle. Three
// items announce nothing, and a press closes the popup instead.
TEST_F(ListButtons, AShortListCyclesOnReleaseAndALongerOneOpensThePopupOnPress) {
    struct Case {
        const char *items;
        const char *selected;
        Names released;
        bool toggles;
    };
    const Case cases[] = {
        {"Off,On", "1", {"index=0;"}, false}, {"Off,On", "0", {"index=1;"}, false},  {"Off,[N/A]On", "0", {}, false},
        {"Only", "0", {"index=0;"}, false},   {"Off,On", "-7", {"index=0;"}, false}, {"a,b,c", "0", {}, true},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(openList(c.items, {{"selected-item", c.selected}}), "") << c.items;
        // Drops the announcements from opening, so the check sees only the release.
        announced();
        ASSERT_EQ(at("b", "popup-toggle-check-release"), "");
        EXPECT_EQ(announced(), c.released) << c.items << " from " << c.selected;
        // An open popup shows whether the press toggled.
        ASSERT_EQ(at("b", "popup-created", {{"window", "ui.main.popup"}, {"is-popup", "true"}}), "");
        ASSERT_EQ(at("b", "popup-toggle-check-press"), "");
        // The popup stays open unless the press toggled it, which here means it closed.
        EXPECT_EQ(b()->isPopupOpen(), !c.toggles) << c.items;
        releaseObject(editor);
        editor = nullptr;
    }
}

// A wheel delta of 1 or an x-button 1 steps forward, and delta -1 or no delta steps back, both
// wrapping. Unavailable items are skipped. For example, stepping forward from 1 in "a,b,[N/A]c"
// passes c and lands on 0. When no other item is available, nothing is announced.
TEST_F(ListButtons, TheWheelAndTheExtraButtonsStepOverUnavailableItemsAndWrap) {
    struct Case {
        const char *items;
        const char *selected;
        const char *event;
        Attrs params;
        Names announced;
    };
    const Case cases[] = {
        {"a,b,c", "2", "mouse-wheel", {{"delta", "1"}}, {"combine-changes=1;index=0;"}},
        {"a,b,c", "0", "mouse-wheel", {{"delta", "-1"}}, {"combine-changes=1;index=2;"}},
        {"a,b,c", "0", "mouse-wheel", {}, {"combine-changes=1;index=2;"}},
        {"a,!b,c", "0", "mouse-xbutton-release", {{"xbutton", "1"}}, {"combine-changes=1;index=2;"}},
        {"a,b,[N/A]c", "1", "mouse-xbutton-release", {{"xbutton", "1"}}, {"combine-changes=1;index=0;"}},
        // A selection past the end wraps to the first item whichever the direction.
        {"a,b,c", "9", "mouse-xbutton-release", {{"xbutton", "2"}}, {"combine-changes=1;index=0;"}},
        {"a,!b,[N/A]c", "0", "mouse-wheel", {{"delta", "1"}}, {}},
        {"!a,!b", "0", "mouse-wheel", {{"delta", "1"}}, {}},
        {"", "0", "mouse-wheel", {{"delta", "1"}}, {}},
        {"a,b,c", "0", "mouse-xbutton-release", {{"xbutton", "3"}}, {}},
        {"a,b,c", "0", "mouse-xbutton-release", {}, {}},
    };
    for (const Case &c : cases) {
        // Each case opens a new set with stepping allowed, and then releases it.
        ASSERT_EQ(openList(c.items, {{"selected-item", c.selected}, {"is-x-button-allowed", "true"}}), "") << c.items;
        announced();
        ASSERT_EQ(at("b", c.event, c.params), "");
        EXPECT_EQ(announced(), c.announced) << c.items << " from " << c.selected << " by " << c.event;
        releaseObject(editor);
        editor = nullptr;
    }
    ASSERT_EQ(openList("a,b,c"), "");
    announced();
    ASSERT_EQ(at("b", "mouse-wheel", {{"delta", "1"}}), "");
    // The same step without "is-x-button-allowed" announces nothing.
    EXPECT_EQ(announced(), Names{}) << "stepping needs is-x-button-allowed";
}

TEST_F(ListButtons, AnEmptyListDisablesTheButtonUntilTheListGetsItems) {
    // A list whose only item is "---" counts as empty. The button is then undefined and disabled.
    ASSERT_EQ(openList("---"), "");
    EXPECT_EQ(attr(b(), "is-item-list-empty"), "1");
    EXPECT_EQ(attr(b(), "is-value-undefined"), "1");
    EXPECT_TRUE(b()->isDisabled());
    // Clearing "is-disabled" cannot enable a button over an empty list.
    ASSERT_EQ(errorMessage(b()->setAttr("is-disabled", "false", true)), "");
    EXPECT_TRUE(b()->isDisabled()) << "its own attribute does not enable a button over an empty list";

    struct Step {
        const char *items;
        const char *empty;
        bool disabled;
    };
    // Over a list, "is-value-undefined" follows emptiness. "---" counts as empty only when alone,
    // and "?" counts as an ordinary item, unlike in a bare title. Each step notifies the button
    // after changing the items.
    for (const Step &s :
         {Step{"Off,On", "0", false}, Step{"", "1", true}, Step{"---,On", "0", false}, Step{"?", "0", false}}) {
        ASSERT_EQ(errorMessage(list()->setAttr("items", s.items, true)), "");
        ASSERT_EQ(errorMessage(list()->notifyListUpdated()), "");
        EXPECT_EQ(attr(b(), "is-item-list-empty"), s.empty) << s.items;
        EXPECT_EQ(attr(b(), "is-value-undefined"), s.empty) << s.items;
        EXPECT_EQ(b()->isDisabled(), s.disabled) << s.items;
    }
    // Over a non-empty list, the button's own request still disables it.
    ASSERT_EQ(errorMessage(b()->setAttr("is-disabled", "true", true)), "");
    EXPECT_TRUE(b()->isDisabled());
}

TEST_F(ListButtons, AValueListIsSteppedThroughTheListMadeForIt) {
    // The value list has three entries with the middle one marked unavailable. The button builds
    // its own "dynlist-value-list" from the template "tpl-values" and steps through it.
    ASSERT_EQ(openViews({element("ui:value-list-manual", "values", {{"separator-char", "|"}},
                                 {element("ui:textview-p", "", {{"content", "Low|3"}}),
                                  element("ui:textview-p", "", {{"content", "[N/A]Mid|5"}}),
                                  element("ui:textview-p", "", {{"content", "High|9"}})}),
                         button("b",
                                {{"item-list", "^values"},
                                 {"dynlist-value-list-tag", "tpl-values"},
                                 {"selected-item", "0"},
                                 {"is-x-button-allowed", "true"}},
                                {announcer()})},
                        {templateElement("tpl-values", "ui:dynlist-value-list", element("ui:dynlist-value-list", "")),
                         element("test:recorder", "results")}),
              "");
    EXPECT_NE(editor->findObject("ui.main.b.dynlist-value-list"), nullptr);
    EXPECT_EQ(attr(b(), "is-item-list-empty"), "0");
    announced();
    // Stepping forward from 0 skips the unavailable middle entry and announces 2.
    ASSERT_EQ(at("b", "mouse-xbutton-release", {{"xbutton", "1"}}), "");
    EXPECT_EQ(announced(), Names{"combine-changes=1;index=2;"});
    ASSERT_EQ(at("b", "popup-toggle-check-release"), "");
    EXPECT_EQ(announced(), Names{}) << "three items open the popup instead of cycling";
}

class PictureButtons : public Buttons {
protected:
    // Image 3 of the set "ui.pics" is 30 x 20.
    std::string openPictures(std::vector<TestElement> views) {
        // Writes a set holding a solid 30 x 20 image at index 3 to a scratch file. If the write
        // fails, it returns that error instead of opening.
        DrawnImageSet set;
        set.addSolid(3, 30, 20);
        const std::string path = (stores->scratch() / "pics.is").string();
        if (std::string written = set.writeTo(path); !written.empty())
            return written;
        return openViews(std::move(views), {element("imageset", "pics", {{"file", path}})});
    }
    // A 100 x 50 overlay button with a 10-pixel left and top outer border, showing image 3 of
    // "ui.pics".
    static TestElement picture(const char *name, const char *h, const char *v) {
        return button(name, {{"is-picture", "true"},
                             {"image-set", "ui.pics"},
                             {"image-set-index", "3"},
                             {"pic-alignment-h", h},
                             {"pic-alignment-v", v},
                             {"placement", "overlay"},
                             {"outer-border", "L10 T10"},
                             {"width", "100"},
                             {"height", "50"}});
    }
};

TEST_F(PictureButtons, ThePictureIsAlignedInTheButton) {
    ASSERT_EQ(openPictures({picture("center", "center", "center"), picture("far", "right", "bottom"),
                            picture("near", "left", "top"), picture("other", "middle", "centre")}),
              "");
    struct Case {
        const char *name;
        int32_t x;
        int32_t y;
    };
    // The position is the border plus the alignment within the full button. For example, center
    // gives x = 10 + (100 - 30) / 2 = 45 and y = 10 + (50 - 20) / 2 = 25. Far gives 10 + 70 = 80
    // and 10 + 30 = 40. The unknown names "middle" and "centre" fall back to left and top.
    for (const Case &c : {Case{"center", 45, 25}, Case{"far", 80, 40}, Case{"near", 10, 10}, Case{"other", 10, 10}}) {
        EXPECT_EQ(b(c.name)->picturePosX(), c.x) << c.name;
        EXPECT_EQ(b(c.name)->picturePosY(), c.y) << c.name;
    }
}

TEST_F(PictureButtons, TheCompactSizeIsThePicturesPixelSizeAtEveryScale) {
    for (double scale : {1.0, 1.25}) {
        // The scale override lives for one loop round and covers both the load and the size
        // update.
        UIScaleOverride override(scale);
        ASSERT_EQ(openPictures({picture("p", "left", "top")}), "");
        ASSERT_EQ(errorMessage(b("p")->updateContentSize()), "");
        // The compact size is in scaled units, so it times the scale gives the image's pixels. At
        // 1.25 the width is 24, and 24 × 1.25 = 30.
        EXPECT_DOUBLE_EQ(b("p")->getAttrReal("compact-width") * scale, 30.0) << scale;
        EXPECT_DOUBLE_EQ(b("p")->getAttrReal("compact-height") * scale, 20.0) << scale;
        // Releases the editor, so the next scale loads the pictures again.
        releaseObject(editor);
        editor = nullptr;
    }
}

} // namespace
} // namespace tarn::test
