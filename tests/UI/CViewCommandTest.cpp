// View commands on small compiled descriptions: a view's commands run in document order when its event
// comes, run events on their targets with parameters of their own (or later, through the event bridge),
// change states and attributes, reset shared settings, and a run that leads back into itself ends with an
// error instead of the stack.
#include "Support/ScratchStores.h"
#include "Support/TemplateElement.h"
#include "Support/ViewTree.h"
#include "Support/WindowTestSupport.h"

#include "Core/CLocalData.h"
#include "Core/CSharedAttribute.h"
#include "UI/CStdEventBridge.h"
#include "UI/CUIEventBridge.h"
#include "UI/CViewCommand.h"
#include "UI/CViewState.h"
#include "UI/RenderClock.h"

#include <algorithm>
#include <functional>

namespace tarn::test {
namespace {

// Every "note" any listener receives, in order: "<name>:<key>=<type letter><text>;..." with the types b, r,
// i, t. A listener changes the map it was given, so that a map shared between targets would show.
std::vector<std::string> &notes() {
    // Function-local static, so every listener in every test appends to the same list; SetUp
    // clears it.
    static std::vector<std::string> list;
    return list;
}

// Builds "key=<letter><text>;" entries in the map's own order, which the expected strings show
// sorted by key; the value's type number indexes letters, so an empty value prints as "n" with no
// text.
std::string typedText(const CAttrMap &map) {
    static const char letters[] = "britpn";
    std::string out;
    for (const auto &entry : map)
        out += str(entry.key) + "=" + letters[entry.value.type()] + str(entry.value.getText()) + ";";
    return out;
}

// Test-only object whose "note" event records its own name and the parameters it got, so the
// targets a command reached and what each received can be checked afterwards.
class CNoteListener : public CObject {
public:
    // Registry factory: creates the listener and attaches the class record it was created for.
    static CObject *create(CObjectClass *record) {
        auto *object = new CNoteListener();
        object->setClassRecord(record);
        return object;
    }
    // Keeps the base attributes and adds just the "note" event.
    static void buildAttrTable(CObjectClass *record) {
        CObject::buildAttrTable(record);
        record->addEvent("note", static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) -> CError * {
                             notes().push_back(str(object->getName()) + ":" + typedText(params));
                             // Written after the note is taken, so a note never shows it; if two
                             // targets shared one map, the second note would carry touched=i1,
                             // which the expected notes rule out.
                             params.findOrInsert("touched")->value.setInt(1);
                             return nullptr;
                         }));
    }
};

// Every command element is named "command", so several share that name under one view.
TestElement command(Attrs attrs, std::vector<TestElement> children = {}) {
    return element("ui:view-command", "command", std::move(attrs), std::move(children));
}

TestElement listener(const char *name) { return element("test:note-listener", name); }

// A ui:param-data child giving parameter name the text value; the value's type follows the text,
// as "7" arriving as i7 and "true" as btrue show.
TestElement param(const char *name, const char *value) {
    return element("ui:param-data", "param", {{"attr", name}, {"value", value}});
}

TestElement plainView(const char *name, std::vector<TestElement> children, Attrs attrs = {}) {
    return element("ui:view", name, std::move(attrs), std::move(children));
}

// Views fixture with the note listener registered and the render clock at 10.0, so morph times in
// the tests count from there.
class ViewCommands : public Views {
protected:
    void SetUp() override {
        ensureWindowClasses();
        Views::SetUp();
        // Static so the records live past SetUp; the empty record closes the table.
        static const CRegistryRecord types[] = {
            {"test:note-listener", CNoteListener::create, CNoteListener::buildAttrTable},
            {"", nullptr, nullptr},
        };
        registerTestTypes(types);
        // notes() outlives each test; clearing it keeps one test's notes out of the next.
        notes().clear();
        setRenderClock(10.0);
    }
    // Puts the render clock back to 0.0 so no later test starts at this test's time.
    void TearDown() override {
        setRenderClock(0.0);
        Views::TearDown();
    }

    // Loads a view "v" of class "ui:view" holding the commands, beside listeners "a" and "b", the view "w"
    // whose states commands change, and more.
    std::string loadCommands(std::vector<TestElement> commands, std::vector<TestElement> more = {}) {
        // These land under "main" as main.a, main.b, main.w and main.v, with the commands as
        // children of v; anything in more joins them as a sibling.
        std::vector<TestElement> children = {listener("a"), listener("b"), plainView("w", {}),
                                             plainView("v", std::move(commands))};
        for (TestElement &e : more)
            children.push_back(std::move(e));
        return load(std::move(children));
    }
    // Null when the path names nothing or names an object that is not a view state.
    CViewBaseState *viewAt(const char *path) { return dynamic_cast<CViewBaseState *>(root->findObject(path)); }
    CViewBaseState *v() { return viewAt("main.v"); }
    // Runs v's commands for one event as if it had come in; a null map means the event brought no
    // parameters.
    std::string run(const char *eventName, CAttrMap *params = nullptr) {
        return errorMessage(v()->runCommand(eventName, params));
    }
    // Captured log lines that contain text, in their logged order.
    std::vector<std::string> linesWith(const char *text) {
        std::vector<std::string> found;
        for (const std::string &line : logLines)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }
};

// Commands of one event run in load order, whatever lies between them. For mouse-press: the first
// notes b; the third splits its target text on runs of spaces, logs main.ghost and notes a then b;
// the fourth, with an empty target, notes nothing; the fifth notes a: four notes in all.
TEST_F(ViewCommands, CommandsRunInDocumentOrderAndAMissingTargetIsOnlyLogged) {
    ASSERT_EQ(loadCommands({
                  command({{"on-event", "mouse-press"}, {"run-event", "note"}, {"run-event-target", "main.b"}}),
                  command({{"on-event", "mouse-release"}, {"run-event", "note"}, {"run-event-target", "main.a"}}),
                  command({{"on-event", "mouse-press"},
                           {"run-event", "note"},
                           {"run-event-target", "  main.ghost main.a  main.b "}}),
                  command({{"on-event", "mouse-press"}, {"run-event", "note"}, {"run-event-target", ""}}),
                  command({{"on-event", "mouse-press"}, {"run-event", "note"}, {"run-event-target", "main.a"}}),
              }),
              "");
    EXPECT_EQ(run("mouse-press"), "");
    EXPECT_EQ(notes(), std::vector<std::string>({"b:", "a:", "b:", "a:"}));
    // One line only, naming the unknown path, the event and the view that ran it; the empty target
    // logs nothing.
    EXPECT_EQ(linesWith("Target not found"),
              std::vector<std::string>({"Target not found: 'main.ghost' (command mouse-press) // main.v"}));
    // An event without commands does nothing; the view's own input handler runs the same list.
    notes().clear();
    EXPECT_EQ(run("mouse-exit"), "");
    EXPECT_TRUE(notes().empty());
    // runEvent with a map of its own reaches the same command list as runCommand and picks only
    // the mouse-release command.
    CAttrMap input;
    EXPECT_EQ(errorMessage(v()->runEvent("mouse-release", input)), "");
    EXPECT_EQ(notes(), std::vector<std::string>({"a:"}));
}

// The parameter object gives each target a fresh map, and forwarded names are copied from the
// trigger over it. In the first case x (integer 12) and mode ("coarse") come from the trigger,
// "absent" is skipped because the trigger lacks it, and "other" stays behind because it is not
// listed; the params object's own popup-tag arrives as a parameter too.
TEST_F(ViewCommands, EachTargetGetsParametersOfItsOwnWithForwardedOnesWinning) {
    ASSERT_EQ(loadCommands({
                  command({{"on-event", "mouse-press"},
                           {"run-event", "note"},
                           {"run-event-target", "main.a main.b"},
                           {"run-event-params", "^params"},
                           {"run-event-forward-params", "x  mode absent"}}),
                  element("core:object", "params", {{"popup-tag", "menu"}},
                          {param("count", "7"), param("mode", "fine"), param("on", "true"), param("empty", "")}),
              }),
              "");
    struct Case {
        bool withParams;
        const char *expected;
    } cases[] = {
        // From the trigger x keeps its integer type and mode replaces the described one.
        {true, "count=i7;empty=n;mode=tcoarse;on=btrue;popup-tag=tmenu;x=i12;"},
        // Run without parameters (as on "mouse-cancel"), nothing is forwarded.
        {false, "count=i7;empty=n;mode=tfine;on=btrue;popup-tag=tmenu;"},
    };
    for (const Case &c : cases) {
        notes().clear();
        // Built anew on each pass, so nothing changed during one pass can reach the next.
        CAttrMap trigger;
        trigger.findOrInsert("x")->value.setInt(12);
        trigger.findOrInsert("mode")->value.setFromText("coarse");
        trigger.findOrInsert("other")->value.setFromText("left out");
        EXPECT_EQ(run("mouse-press", c.withParams ? &trigger : nullptr), "");
        const std::string a = std::string("a:") + c.expected;
        const std::string b = std::string("b:") + c.expected;
        EXPECT_EQ(notes(), std::vector<std::string>({a, b})) << c.withParams;
    }
}

// The first failure ends the run. On mouse-press the stray core:object inside params fails while
// the first command's parameters are built, so neither a nor b gets a note; on mouse-release the
// unknown event fails, the same command's set-attr is not applied and the command for b never
// runs.
TEST_F(ViewCommands, ARunEndsAtItsFirstError) {
    ASSERT_EQ(loadCommands({
                  command({{"on-event", "mouse-press"},
                           {"run-event", "note"},
                           {"run-event-target", "main.a"},
                           {"run-event-params", "^params"}}),
                  command({{"on-event", "mouse-press"}, {"run-event", "note"}, {"run-event-target", "main.b"}}),
                  command({{"on-event", "mouse-release"},
                           {"run-event", "no-such-event"},
                           {"run-event-target", "main.a main.b"},
                           {"set-attr", "reached"},
                           {"set-attr-value", "yes"}}),
                  command({{"on-event", "mouse-release"}, {"run-event", "note"}, {"run-event-target", "main.b"}}),
                  element("core:object", "params", {}, {param("count", "7"), element("core:object", "stray")}),
              }),
              "");
    struct Case {
        const char *eventName;
        const char *message;
    } cases[] = {
        {"mouse-press", "Unexpected tag 'core:object', expected <param>."},
        {"mouse-release", "Unknown event 'no-such-event'."},
    };
    for (const Case &c : cases) {
        notes().clear();
        CError *error = v()->runCommand(c.eventName, nullptr);
        ASSERT_NE(error, nullptr);
        // The error holds a chain of entries: the cause first, then at least one trace entry
        // starting with the CViewBaseState source path and naming the view as "// main.v".
        const std::vector<std::string> entries = errorEntries(error);
        EXPECT_EQ(entries.front(), c.message);
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::string &entry) {
            return entry.find("Sources/UI/CViewBaseState") == 0 && entry.find("// main.v") != std::string::npos;
        })) << c.eventName;
        EXPECT_TRUE(notes().empty()) << c.eventName;
    }
    EXPECT_FALSE(v()->hasAttr("reached"));
}

TEST_F(ViewCommands, ABridgedEventRunsAfterTheCurrentOneOnTheSameThread) {
    ASSERT_EQ(loadCommands({
                  command({{"on-event", "mouse-press"},
                           {"run-event", "note"},
                           {"run-event-target", "ui.bridge.late"},
                           {"run-event-params", "^params"},
                           {"is-run-event-bridged", "true"}}),
                  command({{"on-event", "mouse-press"}, {"run-event", "note"}, {"run-event-target", "main.a"}}),
                  element("core:object", "params", {}, {param("count", "7")}),
              }),
              "");
    auto *bridge = dynamic_cast<CStdEventBridge *>(add(root->findObject("ui"), "ui:ui-event-bridge", "bridge"));
    ASSERT_NE(bridge, nullptr);
    add(bridge, "test:note-listener", "late");
    EXPECT_EQ(run("mouse-press"), "");
    EXPECT_EQ(notes(), std::vector<std::string>({"a:"}));
    EXPECT_EQ(bridge->getBridge()->queuedCount(), 1);
    // ASSERT_TRUE ends the test if the queued note never arrives while pumping.
    ASSERT_TRUE(pumpUntil([] { return notes().size() == 2; }));
    const int32_t lateId = root->findObject("ui.bridge.late")->getListenerId();
    // Delivered through the bridge, the parameters gain the listener's path, id and event name and
    // the sender's path beside count; the id is read from the object rather than written out.
    EXPECT_EQ(notes()[1], "late:count=i7;listener=tui.bridge.late;listener-id=i" + std::to_string(lateId) +
                              ";listener-proc=tnote;sender=tmain.v;");
}

TEST_F(ViewCommands, ConditionsHoldOnlyWhileNoMorphRuns) {
    ASSERT_EQ(loadCommands({
                  command({{"on-event", "mouse-press"},
                           {"condition-state-set", "hover"},
                           {"run-event", "note"},
                           {"run-event-target", "main.a"}}),
                  command({{"on-event", "mouse-press"},
                           {"condition-state-unset", "hover"},
                           {"run-event", "note"},
                           {"run-event-target", "main.b"}}),
                  element("ui:view-state", "fade",
                          {{"state-name", "fade"}, {"state-attrs", "opacity"}, {"opacity", "0.5"}, {"duration", "1"}}),
              }),
              "");
    // "ui" stands for the window: its "render" drives the morphs from the next change of states on.
    ASSERT_EQ(set("main", "window", "ui"), "");
    struct Case {
        const char *setStates;
        const char *unsetStates;
        double clock;
        const char *ran;
    } cases[] = {
        {"", "hover", 10.1, "b:"},
        {"hover", "", 10.2, "a:"},
        // "fade" starts a one-second morph of the opacity: neither condition holds while it runs.
        {"fade", "", 10.3, ""},
        {"", "", 10.8, ""},
        {"", "", 11.5, "a:"},
        {"", "hover fade", 11.6, "b:"},
    };
    // Each pass moves the clock, changes states, then lets one frame 0.01 later pass before the
    // commands run.
    for (const Case &c : cases) {
        setRenderClock(c.clock);
        ASSERT_EQ(errorMessage(v()->setState(c.setStates, false)), "");
        ASSERT_EQ(errorMessage(v()->unsetState(c.unsetStates, false)), "");
        // Every change restarts the morphs; one of no duration ends on the next frame.
        setRenderClock(c.clock + 0.01);
        // The window's render notify is what advances and ends morphs; without it the morph
        // started by the change would still be running.
        ASSERT_EQ(errorMessage(root->findObject("ui")->notify("render")), "");
        // Cleared after the frame, so only notes from the run below are compared.
        notes().clear();
        EXPECT_EQ(run("mouse-press"), "");
        std::string ran;
        for (const std::string &note : notes())
            ran += note;
        EXPECT_EQ(ran, c.ran) << c.setStates << "/" << c.unsetStates << " at " << c.clock;
    }
}

// state-target names the view whose states change, and "." names v itself. Trace: press sets on
// and open; move toggles pinned on; release unsets open; the second move toggles pinned off; exit
// aims at a listener and a missing path and changes nothing; enter sets own on v.
TEST_F(ViewCommands, StateActionsChangeTheStateTarget) {
    ASSERT_EQ(loadCommands({
                  command({{"on-event", "mouse-press"}, {"set-state", "on  open"}, {"state-target", "main.w"}}),
                  command({{"on-event", "mouse-release"}, {"unset-state", "open"}, {"state-target", "main.w"}}),
                  command({{"on-event", "mouse-move"}, {"toggle-state", "pinned"}, {"state-target", "main.w"}}),
                  command({{"on-event", "mouse-enter"}, {"set-state", "own"}, {"state-target", "."}}),
                  // Not a view, and nothing at all: passed over.
                  command({{"on-event", "mouse-exit"}, {"set-state", "lost"}, {"state-target", "main.a"}}),
                  command({{"on-event", "mouse-exit"}, {"set-state", "lost"}, {"state-target", "main.ghost"}}),
              }),
              "");
    // Names of the active states in the view's own order, which the cases show is by name, each
    // followed by a space.
    auto states = [](CViewBaseState *view) {
        std::string names;
        for (const auto &entry : view->activeStates())
            names += str(entry.key) + " ";
        return names;
    };
    struct Case {
        const char *eventName;
        const char *w;
        const char *v;
    } cases[] = {
        {"mouse-press", "on open ", ""},     {"mouse-move", "on open pinned ", ""},
        {"mouse-release", "on pinned ", ""}, {"mouse-move", "on ", ""},
        {"mouse-exit", "on ", ""},           {"mouse-enter", "on ", "own "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.eventName), "") << c.eventName;
        EXPECT_EQ(states(viewAt("main.w")), c.w) << c.eventName;
        EXPECT_EQ(states(v()), c.v) << c.eventName;
    }
    // Passing over a non-view or a missing target leaves no log line mentioning the state name.
    EXPECT_TRUE(logLines.empty() || linesWith("lost").empty());
}

TEST_F(ViewCommands, AttributeActionsSetAndToggle) {
    ASSERT_EQ(loadCommands({
                  command({{"on-event", "mouse-press"},
                           {"set-attr", "title"},
                           {"set-attr-target", "main.a"},
                           {"set-attr-value", "Gain"}}),
                  command({{"on-event", "mouse-press"},
                           {"set-attr", "title"},
                           {"set-attr-target", "main.ghost"},
                           {"set-attr-value", "Mute"}}),
                  command({{"on-event", "mouse-move"}, {"toggle-attr", "is-active"}, {"toggle-attr-target", "main.b"}}),
                  command({{"on-event", "mouse-move"}, {"toggle-attr", "is-open"}, {"toggle-attr-target", ""}}),
              }),
              "");
    // Starts main.b at false so its toggles read 1, 0, 1; v has no is-open yet and its first
    // toggle also gives 1.
    ASSERT_EQ(errorMessage(root->findObject("main.b")->setAttr("is-active", "false", true)), "");
    EXPECT_EQ(run("mouse-press"), "");
    EXPECT_EQ(attr(root->findObject("main.a"), "title"), "Gain");
    // A target that names nothing is the view.
    EXPECT_EQ(attr(v(), "title"), "Mute");
    for (const char *expected : {"1", "0", "1"}) {
        EXPECT_EQ(run("mouse-move"), "");
        EXPECT_EQ(attr(root->findObject("main.b"), "is-active"), expected);
        EXPECT_EQ(attr(v(), "is-open"), expected);
    }
}

// reset-shared-attr writes the shared attribute's def-value back into local data under its
// data-name; a path to anything that is not a shared attribute is passed over without an error.
TEST_F(ViewCommands, ASharedAttributeIsResetToItsDefault) {
    ScratchStores stores;
    ASSERT_EQ(loadCommands({command({{"on-event", "mouse-press"}, {"reset-shared-attr", "main.scheme"}}),
                            command({{"on-event", "mouse-release"}, {"reset-shared-attr", "main.a"}})},
                           {element("core:shared-attribute", "scheme",
                                    {{"is-global", "false"},
                                     {"attribute", "palette-name"},
                                     {"data-name", "command-scheme"},
                                     {"def-value", "Military"}})}),
              "");
    auto *shared = dynamic_cast<CSharedAttribute *>(root->findObject("main.scheme"));
    ASSERT_NE(shared, nullptr);
    // storeValue puts "Red" in local data under command-scheme, so the reset below has something
    // to undo.
    ASSERT_EQ(errorMessage(shared->storeValue("Red")), "");
    ASSERT_EQ(str(CLocalData::get()->readString("command-scheme", "none")), "Red");
    EXPECT_EQ(run("mouse-release"), ""); // not a shared attribute: passed over
    EXPECT_EQ(str(CLocalData::get()->readString("command-scheme", "none")), "Red");
    EXPECT_EQ(run("mouse-press"), "");
    EXPECT_EQ(str(CLocalData::get()->readString("command-scheme", "none")), "Military");
}

// A command joins its view's list for its on-event; registering the same command again adds no
// second entry.
TEST_F(ViewCommands, CommandsJoinAndLeaveTheirViewsList) {
    ASSERT_EQ(loadCommands({
                  command({{"on-event", "mouse-press"}, {"run-event", "note"}, {"run-event-target", "main.a"}}),
                  command({{"on-event", "mouse-press"}, {"run-event", "note"}, {"run-event-target", "main.b"}}),
              }),
              "");
    // commandsOf answers the list for one event name, or null once no command is left for it.
    const CArray<CViewCommand *> *list = v()->commandsOf("mouse-press");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    CViewCommand *first = (*list)[0];
    EXPECT_EQ(first->view(), v());
    v()->registerCommand("mouse-press", first);
    EXPECT_EQ(v()->commandsOf("mouse-press")->count(), 2);
    // Renamed after init, the command stays where it joined, and leaves from there: no list may keep a
    // command that is gone.
    ASSERT_EQ(errorMessage(first->setAttr("on-event", "mouse-move", true)), "");
    // After this release only the b command remains, which the run below confirms.
    releaseObject(first);
    EXPECT_EQ(v()->commandsOf("mouse-press")->count(), 1);
    EXPECT_EQ(run("mouse-press"), "");
    EXPECT_EQ(notes(), std::vector<std::string>({"b:"}));
    // The remaining command is found by the shared name; with it gone the event's list disappears
    // and running the event is still no error.
    releaseObject(root->findObject("main.v.command"));
    EXPECT_EQ(v()->commandsOf("mouse-press"), nullptr);
    EXPECT_EQ(run("mouse-press"), "");
}

// The defaults of commands come from the description's run-time templates (as in
// tests/data/ui/view-commands.xml); a command made from them acts on its own view, at once.
TEST_F(ViewCommands, ACommandFromTheTemplatesActsOnItsOwnView) {
    // A template called name whose content is one element of type with attrs; the description's
    // templates give a newly made object its defaults.
    auto runtimeTemplate = [](const char *name, const char *type, Attrs attrs) {
        return templateElement(name, type, element(type, "", std::move(attrs)));
    };
    // Templates only, so v starts with no commands. The command template aims run-event, state and
    // toggle-attr at "." and turns bridging off; the params template gives an empty popup-tag.
    ASSERT_EQ(loadCommands({}, {runtimeTemplate("ui:view-command", "ui:view-command",
                                                {{"run-event-target", "."},
                                                 {"is-run-event-bridged", "false"},
                                                 {"state-target", "."},
                                                 {"toggle-attr-target", "."}}),
                                runtimeTemplate("ui:run-event-params", "core:object", {{"popup-tag", ""}})}),
              "");
    CObject *params = nullptr;
    // params is made from the ui:run-event-params template and given one parameter, state=lit, for
    // the command below to pick up as ^params.
    ASSERT_EQ(errorMessage(v()->createChild(&params, "ui:run-event-params", "params", true, nullptr, nullptr)), "");
    CObject *data = add(params, "ui:param-data", "param");
    ASSERT_EQ(errorMessage(data->setAttr("attr", "state", true)), "");
    ASSERT_EQ(errorMessage(data->setAttr("value", "lit", true)), "");
    CAttrMap attrs;
    attrs.findOrInsert("on-event")->value.setFromText("mouse-press");
    attrs.findOrInsert("run-event")->value.setFromText("set-state");
    attrs.findOrInsert("run-event-params")->value.setFromText("^params");
    attrs.findOrInsert("set-state")->value.setFromText("on");
    attrs.findOrInsert("toggle-attr")->value.setFromText("is-open");
    CViewCommand *made = nullptr;
    // The command's attributes come partly from attrs and the rest from the template; its
    // mouse-press then acts three times on v: run-event set-state with state=lit activates lit,
    // set-state activates on, and toggle-attr turns is-open to 1.
    ASSERT_EQ(errorMessage(v()->createChild(&made, "ui:view-command", "made", true, &attrs, nullptr)), "");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(run("mouse-press"), "");
    EXPECT_TRUE(v()->isStateActive("lit"));
    EXPECT_TRUE(v()->isStateActive("on"));
    EXPECT_EQ(attr(v(), "is-open"), "1");
}

// A command whose parent is a plain core:object is refused at load.
TEST_F(ViewCommands, ACommandOutsideAViewFailsToLoad) {
    EXPECT_EQ(load({element("core:object", "holder", {}, {command({{"on-event", "mouse-press"}})})}),
              "Parent object is not a view.");
}

// A "state-ready" command that sets a state already active makes the view ready again at once, and an event
// run on the view itself comes back to the same commands: both nest until the cap ends the run.
TEST_F(ViewCommands, CommandsThatLeadBackToThemselvesEndAtTheNestingCap) {
    // main.loop's mouse-enter command runs mouse-enter on its own view; main.ready's state-ready
    // command sets on, which is already active the second time, so the view is ready at once and
    // the command runs again.
    ASSERT_EQ(
        load(
            {plainView(
                 "loop",
                 {command({{"on-event", "mouse-enter"}, {"run-event", "mouse-enter"}, {"run-event-target", "."}})}),
             plainView("ready", {element("ui:view-state", "on",
                                         {{"state-name", "on"}, {"state-attrs", "color-state"}, {"color-state", "On"}}),
                                 command({{"on-event", "state-ready"}, {"set-state", "on"}, {"state-target", "."}})})}),
        "");
    // With the window set, state changes on ready start fades that render frames drive.
    ASSERT_EQ(set("main", "window", "ui"), "");
    struct Case {
        const char *path;
        std::function<CError *(CViewBaseState *)> trigger;
        const char *message;
    } cases[] = {
        {"main.loop", [](CViewBaseState *view) { return view->runEvent("mouse-enter"); },
         "Commands of event 'mouse-enter' nested too deeply."},
        {"main.ready", [](CViewBaseState *view) { return view->setState("on", false); },
         "Commands of event 'state-ready' nested too deeply."},
    };
    for (const Case &c : cases) {
        CViewBaseState *view = viewAt(c.path);
        ASSERT_NE(view, nullptr);
        // The "ready" view finishes its first fade on a frame; from then on "on" only repeats.
        ASSERT_EQ(errorMessage(root->findObject("ui")->notify("render")), "") << c.path;
        // Two rounds show the nesting count starts over after the cap ends a run: each round gets
        // the same error and logs exactly one line naming the level kMaxCommandNesting.
        for (int round = 0; round < 2; ++round) {
            logLines.clear();
            EXPECT_EQ(errorMessage(c.trigger(view)), c.message) << c.path;
            const std::vector<std::string> lines = linesWith("nested too deeply");
            ASSERT_EQ(lines.size(), 1u) << c.path;
            EXPECT_NE(lines[0].find("(level " + std::to_string(CViewBaseState::kMaxCommandNesting) + ")"),
                      std::string::npos)
                << lines[0];
        }
    }
}

} // namespace
} // namespace tarn::test
