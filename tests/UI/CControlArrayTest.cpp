// The control array against the engine of the test process: objects made from the template per count,
// their value indexes and titles from a parameter and a value list, and the edits (popup pick, toggle) that
// become parameter changes with one undo entry per pick.
#include "Support/TemplateElement.h"
#include "Support/UIParamEngine.h"
#include "Support/ViewTree.h"

#include "UI/CControlArray.h"
#include "UI/CDynListObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

class ControlArrays : public InterfaceEngine {
protected:
    // Registers the view types and a "test:kilo-cvt" converter, then defines the parameters under
    // "audio.modMain". These are "choice" (range 1 to 9, default text "1,1,1"), "count" (-5 to 10,
    // default 2) and "group-names". The engine is started with a registry for "plugin.modMain".
    void SetUp() override {
        InterfaceEngine::SetUp();
        registerViewTestTypes();
        // The registry table ends with an empty record.
        static const CRegistryRecord types[] = {
            {"test:kilo-cvt", CKiloConverter::create, CObject::buildAttrTable},
            {"", nullptr, nullptr},
        };
        registerTestTypes(types);
        // Every parameter made here is marked "is-single-group".
        auto number = [](const char *name, const char *min, const char *max, const char *def) {
            return numberDefinition(name, min, max, def, {{"is-single-group", "true"}});
        };
        TestElement definitions;
        definitions.children.push_back(
            element("core:object", "audio", {},
                    {element("core:object", "paramcvt", {}, {element("test:kilo-cvt", "num")}),
                     number("param-enable-viz", "0", "1", "0"),
                     element("core:object", "modMain", {},
                             {number("choice", "1", "9", "1,1,1"), number("count", "-5", "10", "2"),
                              number("group-names", "0", "9", "7")})}));
        // A fatal failure while starting the engine ends SetUp, so no test runs against a
        // half-started engine.
        ASSERT_NO_FATAL_FAILURE(
            startEngine(definitions,
                        {engineRegistry("param-registry",
                                        {{"id", "818w"}, {"hierarchy", "plugin.modMain"}, {"is-master", "true"}})},
                        {"choice", "count", "group-names"}, host));
    }

    // The editor is released only if the test left one open. Tests that reopen release it
    // themselves and set it to null, so it is never released twice.
    void TearDown() override {
        if (editor != nullptr)
            releaseObject(editor);
        editor = nullptr;
        InterfaceEngine::TearDown();
    }

    // The editor with a value list "values" of the entries (separator ";") and the control array "array".
    std::string openArray(Attrs attrs, std::vector<const char *> entries, bool withCount = false,
                          const char *valuesBridge = "ui.choice") {
        // An editor root that could not be made is reported before anything is loaded.
        if (std::string e = newEditorRoot(editor, eventBridge); !e.empty())
            return e;
        std::vector<TestElement> items;
        for (const char *entry : entries)
            items.push_back(element("ui:textview-p", "", {{"content", entry}}));
        // The values parameter is always present, bridged to "ui.choice" unless a test passes
        // another bridge. The count parameter is added only when withCount is set.
        std::vector<TestElement> params = {element("ui:ui-param", "ui-param-values", {{"bridge", valuesBridge}})};
        if (withCount)
            params.push_back(element("ui:ui-param", "ui-param-count", {{"bridge", "ui.count"}}));
        Attrs arrayAttrs = {{"object-tag", "obj"},
                            {"dynlist-value-list-tag", "tpl-dyn"},
                            {"interface-client", "ui.interface-client"},
                            {"value-separator-char", ";"}};
        // A caller's attribute replaces the default of the same name instead of adding a second
        // one. For example, {"object-tag", ""} removes "obj".
        for (const auto &[name, value] : attrs) {
            std::erase_if(arrayAttrs, [&](const auto &entry) { return entry.first == name; });
            arrayAttrs.push_back({name, value});
        }
        TestElement description;
        std::vector<TestElement> children = interfaceClient();
        // "none" bridges to "missing", a parameter the engine does not define. The "bad" template
        // makes a "core:object", which is not a view. Both are used by the failure tests.
        children.insert(children.end(),
                        {bridge("choice", "choice"), bridge("none", "missing"), bridge("count", "count"),
                         templateElement("obj", "ui:view", element("ui:view", "")),
                         templateElement("bad", "core:object", element("core:object", "")),
                         templateElement("tpl-dyn", "ui:dynlist-value-list", element("ui:dynlist-value-list", "")),
                         element("ui:value-list-manual", "values", {{"separator-char", ";"}}, std::move(items)),
                         element("test:dynamic-palette", "palette"),
                         element("ui:window-shared-data", "window-shared-data"),
                         element("ui:view", "main", {{"is-root-view", "true"}, {"width", "400"}, {"height", "300"}},
                                 {element("ui:control-array", "array", arrayAttrs, std::move(params))})});
        description.children.push_back(element("core:object", "ui", {}, std::move(children)));
        std::string result = errorMessage(loader.load(editor, description));
        // Both lookups can be null when loading fails, so the load result is returned for the test
        // to assert first.
        array = dynamic_cast<CControlArray *>(editor->findObject("ui.main.array"));
        client = dynamic_cast<CAudioInterfaceClient *>(editor->findObject("ui.interface-client"));
        return result;
    }

    CUIParam *param(const char *name) {
        return dynamic_cast<CUIParam *>(editor->findObject((std::string("ui.main.array.") + name).c_str()));
    }
    // Writes only the first component of the chosen element of the named array parameter.
    void set(const char *name, int32_t element, double v) {
        CUIParamValue value;
        value.value[0] = v;
        param(name)->setValue(element, &value);
    }
    double get(int32_t element) { return param("ui-param-values")->getValue(element).value[0]; }
    std::string childAttr(int32_t index, const char *name) { return str(array->objectAt(index)->getAttrString(name)); }
    std::vector<std::string> history() {
        std::vector<std::string> out;
        for (const CString *name : client->getUndoHistoryNames())
            out.push_back(str(*name));
        return out;
    }
    // Sends "popup-result" as if it came from the child "objectN" and chose list item "index".
    // combine asks for the change to join the array's undo group.
    std::string pick(int32_t object, int32_t index, bool combine = false) {
        CAttrMap params;
        params.findOrInsert("source")->value.setFromText(CString("ui.main.array.object") + CString::fromInt(object));
        params.findOrInsert("index")->value.setInt(index);
        params.findOrInsert("combine-changes")->value.setInt(combine ? 1 : 0);
        return errorMessage(array->runEvent("popup-result", params));
    }
    // Sends "toggle-default-value" for the object at that position; the index is not range-checked
    // here.
    std::string toggle(int32_t object) {
        CAttrMap params;
        params.findOrInsert("object-index")->value.setInt(object);
        return errorMessage(array->runEvent("toggle-default-value", params));
    }

    // Records the events the editor posts. The tests count these posts to see releases that happen
    // later.
    CRecordingBridge eventBridge;
    CHostLog host;
    CObject *editor = nullptr;
    CControlArray *array = nullptr;
    CAudioInterfaceClient *client = nullptr;
};

// Growing keeps the existing children (object0 stays the same pointer). Each new child gets the
// name "objectN", index N, index+1, and the path of the array's own dynamic list. Shrinking hides
// the surplus children and posts one release for each. A count below zero gives no objects.
TEST_F(ControlArrays, ObjectsAreMadeAndReleasedToTheCountWhichIsNeverNegative) {
    ASSERT_EQ(openArray({{"object-count", "2"}, {"object-value-list", "ui.values"}}, {"A", "B", "C"}), "");
    ASSERT_EQ(array->objectCount(), 2);
    CView *first = array->objectAt(0);
    ASSERT_EQ(errorMessage(array->changeObjectCount(5)), "");
    ASSERT_EQ(array->objectCount(), 5);
    EXPECT_EQ(array->objectAt(0), first);
    for (int32_t i = 2; i < 5; ++i) {
        EXPECT_EQ(str(array->objectAt(i)->getName()), "object" + std::to_string(i));
        EXPECT_EQ(childAttr(i, "object-index"), std::to_string(i));
        EXPECT_EQ(childAttr(i, "object-index-incr"), std::to_string(i + 1));
        EXPECT_EQ(childAttr(i, "object-value-list"), "ui.main.array.dynlist-value-list");
    }
    std::vector<CView *> surplus = {array->objectAt(2), array->objectAt(3), array->objectAt(4)};
    // Cleared so that only the posts from shrinking 5 to 2 are counted.
    eventBridge.posts.clear();
    ASSERT_EQ(errorMessage(array->changeObjectCount(2)), "");
    EXPECT_EQ(array->objectCount(), 2);
    for (CView *view : surplus)
        EXPECT_TRUE(view->getAttrBool("is-hidden"));
    EXPECT_EQ(eventBridge.posts.size(), 3u) << "each surplus child is released later by its parent";
    ASSERT_EQ(errorMessage(array->changeObjectCount(-4)), "");
    EXPECT_EQ(array->objectCount(), 0);
}

TEST_F(ControlArrays, ACountParameterRoundsHalvesAwayAndANegativeCountMakesNoObject) {
    ASSERT_EQ(openArray({}, {"A"}, true), "");
    struct Case {
        double value;
        int32_t objects;
    } cases[] = {{2.5, 3}, {2.4999, 2}, {4, 4}, {-0.5, 0}, {-3, 0}, {1.5, 2}};
    for (const Case &c : cases) {
        set("ui-param-count", 0, c.value);
        EXPECT_EQ(array->objectCount(), c.objects) << c.value;
    }
}

// Without a value list, the index is the value minus the minimum: 3 - 1 = 2, and the title is "?".
// With items valued 2, 3 and 4, the value 3 (difference 2) picks item 0, "Two". The value 4 picks
// item 1, whose title loses its "[N/A]" marker and its ";3". The value 9 (difference 8) matches no
// item, giving -1, "?" and the "error" state.
TEST_F(ControlArrays, TheValueIndexCountsFromTheMinimumAndGoesThroughTheItemValues) {
    ASSERT_EQ(openArray({{"object-count", "1"}}, {}), "");
    set("ui-param-values", 0, 3.0);
    EXPECT_EQ(childAttr(0, "object-value"), "2") << "no value list: the difference itself";
    EXPECT_EQ(childAttr(0, "object-value-title"), "?");
    // Released here and set to null so TearDown does not release it again.
    releaseObject(editor);
    editor = nullptr;

    ASSERT_EQ(
        openArray({{"object-count", "1"}, {"object-value-list", "ui.values"}}, {"Two;2", "[N/A]Auto;3", "Four;4"}), "");
    set("ui-param-values", 0, 3.0);
    EXPECT_EQ(childAttr(0, "object-value"), "0") << "the item valued 2";
    EXPECT_EQ(childAttr(0, "object-value-title"), "Two");
    set("ui-param-values", 0, 4.0);
    EXPECT_EQ(childAttr(0, "object-value"), "1");
    EXPECT_EQ(childAttr(0, "object-value-title"), "Auto") << "marker and value cut off";
    set("ui-param-values", 0, 9.0);
    EXPECT_EQ(childAttr(0, "object-value"), "-1");
    EXPECT_EQ(childAttr(0, "object-value-title"), "?");
    EXPECT_TRUE(array->objectAt(0)->isStateActive("error"));
}

// Objects 0 and 2 start at 3. Picking item 2 for object 1 sets it to 1 + 2 = 3. Because unique
// values are on, objects 0 and 2 move off 3, and all of it is recorded as a single undo entry.
TEST_F(ControlArrays, APickSetsItsObjectsElementAsOneUndoEntryAndOnlyForAnExistingObject) {
    ASSERT_EQ(openArray({{"object-count", "3"}, {"object-value-list", "ui.values"}, {"is-unique-values-only", "true"}},
                        {"a", "b", "c", "d"}),
              "");
    set("ui-param-values", 0, 3.0);
    set("ui-param-values", 2, 3.0);
    const size_t before = history().size();
    ASSERT_EQ(pick(1, 2), "");
    EXPECT_EQ(get(1), 3.0) << "item 2 is the value 2 above the minimum 1";
    EXPECT_NE(get(0), 3.0) << "unique values: the others holding it are reset";
    EXPECT_NE(get(2), 3.0);
    EXPECT_EQ(history().size(), before + 1) << "the pick and the resets are one entry";
    EXPECT_EQ(childAttr(1, "object-value-title"), "c");

    ASSERT_EQ(pick(2, 3, true), "");
    EXPECT_EQ(get(2), 4.0);
    EXPECT_EQ(history().size(), before + 2) << "a combined pick is one entry of the array's undo group";

    // The values are snapshotted so the pick from an object whose index no longer names one can be
    // shown to change nothing.
    const std::vector<double> values = {get(0), get(1), get(2)};
    CAttrMap params;
    params.findOrInsert("source")->value.setFromText("ui.main.array.object2");
    // object2 now carries index 7, so its popup result names no object among the three.
    array->objectAt(2)->setAttrInt("object-index", 7, false);
    params.findOrInsert("index")->value.setInt(1);
    ASSERT_EQ(errorMessage(array->runEvent("popup-result", params)), "");
    EXPECT_EQ((std::vector<double>{get(0), get(1), get(2)}), values) << "index 7 names no object";
    EXPECT_EQ(history().size(), before + 2);
}

// "Same" appears at positions 2 and 5; the first one, 2, is taken. A text that matches no item
// leaves the value at 2.
TEST_F(ControlArrays, AValueChosenByItsTextSetsTheFirstMatchingIndex) {
    ASSERT_EQ(openArray({{"object-count", "1"}, {"object-value-list", "ui.values"}, {"is-attr-mode", "true"}},
                        {"a", "b", "Same", "c", "d", "Same"}),
              "");
    CAttrMap params;
    params.findOrInsert("string")->value.setFromText("Same");
    ASSERT_EQ(errorMessage(array->runEvent("set-object-value-by-string", params)), "");
    EXPECT_EQ(array->getAttrInt("object-value"), 2);
    EXPECT_EQ(childAttr(0, "object-value-title"), "Same") << "attribute mode shows the array's own value";
    params.findOrInsert("string")->value.setFromText("none");
    ASSERT_EQ(errorMessage(array->runEvent("set-object-value-by-string", params)), "");
    EXPECT_EQ(array->getAttrInt("object-value"), 2);
}

// While the values parameter is known, "is-disabled" follows the attribute. "selected-object"
// accepts 4 even though only one object exists.
TEST_F(ControlArrays, AnInactiveValuesParameterKeepsTheArrayDisabled) {
    ASSERT_EQ(openArray({{"object-count", "1"}}, {}), "");
    EXPECT_FALSE(array->isDisabled());
    ASSERT_EQ(errorMessage(array->setAttr("is-disabled", "true", true)), "");
    EXPECT_TRUE(array->isDisabled());
    ASSERT_EQ(errorMessage(array->setAttr("is-disabled", "false", true)), "");
    EXPECT_FALSE(array->isDisabled());
    ASSERT_EQ(errorMessage(array->setAttr("selected-object", "4", true)), "");
    EXPECT_EQ(array->selectedObject(), 4);
    releaseObject(editor);
    editor = nullptr;

    // Bridged to "ui.none", which points at "missing", the array stays disabled whatever
    // "is-disabled" is set to.
    ASSERT_EQ(openArray({{"object-count", "1"}}, {}, false, "ui.none"), "");
    EXPECT_TRUE(array->isDisabled());
    ASSERT_EQ(errorMessage(array->setAttr("is-disabled", "false", true)), "");
    EXPECT_TRUE(array->isDisabled()) << "the values parameter names nothing the engine knows";
}

// Object 1 at 7 toggles to its default 1, then back to the last other value, 7. Object 0 is
// already at its default and never held another value, so it stays at 1.
TEST_F(ControlArrays, TheToggleSwitchesBetweenTheDefaultAndTheLastOtherValue) {
    ASSERT_EQ(openArray({{"object-count", "2"}}, {}), "");
    set("ui-param-values", 1, 7.0);
    ASSERT_EQ(toggle(1), "");
    EXPECT_EQ(get(1), 1.0);
    ASSERT_EQ(toggle(1), "");
    EXPECT_EQ(get(1), 7.0);
    ASSERT_EQ(toggle(0), "");
    EXPECT_EQ(get(0), 1.0) << "never toggled and at its default: the default again";
    // Element 2 is read because it exists in the parameter but has no object; it stays 1 for every
    // out-of-range index.
    for (int32_t outside : {2, -1, 1000000}) {
        ASSERT_EQ(toggle(outside), "");
        EXPECT_EQ(get(2), 1.0) << "an index past the objects toggles nothing: " << outside;
    }
    EXPECT_EQ(get(1), 7.0);
}

// An empty "object-tag" fails loading with the message shown.
TEST_F(ControlArrays, WithoutObjectTagInitFailsAndAFailedGrowthKeepsOnlyTheObjectsMade) {
    ASSERT_EQ(openArray({{"object-tag", ""}}, {}), "Object tag not defined.");
    releaseObject(editor);
    editor = nullptr;
    // The "bad" template loads, and a count of -1 makes no objects at load time.
    ASSERT_EQ(openArray({{"object-tag", "bad"}, {"object-count", "-1"}}, {}), "");
    EXPECT_EQ(array->objectCount(), 0) << "-1 leaves the count to later events";
    // Growth fails because the template does not make a view. No child "object0" is left behind.
    EXPECT_EQ(errorMessage(array->changeObjectCount(2)), "Object is not a view.");
    EXPECT_EQ(array->objectCount(), 0);
    EXPECT_EQ(editor->findObject("ui.main.array.object0"), nullptr);
}

} // namespace
} // namespace tarn::test
