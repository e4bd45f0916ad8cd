// The parameter-group selector against an engine in the same process: the index it announces, its
// validation against a list of active groups (and the remembered request coming back), the engine
// parameter it follows and sets, and the refusal of a change that arrives while one is being applied.
#include "UI/CParamGroupSelector.h"

#include "Support/UIParamEngine.h"
#include "UI/CValueList.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;

// Hears the "group-change" of the selector its "watch" names, and counts the "param-change" echoes of the
// bridge "ui.level"; when "reselect" is set, asks the selector for that index while it is being told.
class CGroupFollower : public CObject {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CGroupFollower();
        object->setClassRecord(record);
        return object;
    }
    static void buildAttrTable(CObjectClass *record) {
        CObject::buildAttrTable(record);
        record->addEvent("group-change",
                         static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) -> CError * {
                             return static_cast<CGroupFollower *>(object)->onGroupChange(params);
                         }));
        record->addEvent("param-change", static_cast<CEventHandler>([](CObject *object) -> CError * {
                             ++static_cast<CGroupFollower *>(object)->echoes;
                             return nullptr;
                         }));
    }
    CError *init() override {
        if (CError *error = CObject::init())
            return error;
        listenObject(resolveFullName(getAttrString("watch")), "group-change", "group-change");
        listenObject("ui.level", "param-change", "param-change");
        return nullptr;
    }
    CError *onGroupChange(CAttrMap &params) {
        heard.push_back(params.findOrInsert("index")->value.getInt());
        if (hasAttr("reselect"))
            return dynamic_cast<CParamGroupSelector *>(findObject(getAttrString("watch")))
                ->setGroupIndex(getAttrInt("reselect"));
        return nullptr;
    }
    std::vector<int32_t> heard;
    int32_t echoes = 0;
};

TestElement item(const char *text) {
    return element("ui:textview-p", "", {}, {element("content", "", {{"value", text}})});
}

class GroupSelector : public UIParamEngine {
protected:
    void SetUp() override {
        UIParamEngine::SetUp();
        static const CRegistryRecord types[] = {
            {"test:group-follower", CGroupFollower::create, CGroupFollower::buildAttrTable},
            {"content", CObject::create, CObject::buildAttrTable},
            {"", nullptr, nullptr},
        };
        registerTestTypes(types);
    }

    // A selector "sel" whose child follows the single-group engine parameter "level", the list "groups-list"
    // with the given titles (none: no list linked) and a follower of the selector.
    std::string open(const std::vector<const char *> *titles, Attrs selectorAttrs = {}, Attrs followerAttrs = {}) {
        std::vector<TestElement> objects;
        if (titles != nullptr) {
            std::vector<TestElement> items;
            for (const char *title : *titles)
                items.push_back(item(title));
            objects.push_back(element("ui:value-list-manual", "groups-list", {}, std::move(items)));
            selectorAttrs.push_back({"active-groups-list", "ui.groups-list"});
        }
        selectorAttrs.push_back({"interface-client", "ui.interface-client"});
        objects.push_back(element("ui:param-group-selector", "sel", std::move(selectorAttrs),
                                  {uiParam("ui-param-group", {{"bridge", "ui.level"}})}));
        followerAttrs.push_back({"watch", "ui.sel"});
        objects.push_back(element("test:group-follower", "follower", std::move(followerAttrs)));
        std::string result = openEditor(std::move(objects));
        sel = dynamic_cast<CParamGroupSelector *>(editor->findObject("ui.sel"));
        follower = dynamic_cast<CGroupFollower *>(editor->findObject("ui.follower"));
        list = dynamic_cast<CValueList *>(editor->findObject("ui.groups-list"));
        return result;
    }
    double engineLevel() { return engineValues("level", 0).at(0); }

    CParamGroupSelector *sel = nullptr;
    CGroupFollower *follower = nullptr;
    CValueList *list = nullptr;
};

TEST_F(GroupSelector, WithoutAListEveryIndexIsStoredSentToTheEngineAndAnnounced) {
    ASSERT_EQ(open(nullptr), "");
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->getCurrentGroup(), 0);
    EXPECT_TRUE(follower->heard.empty());

    ASSERT_EQ(errorMessage(sel->setGroupIndex(5)), "");
    EXPECT_EQ(sel->getCurrentGroup(), 5);
    EXPECT_EQ(engineLevel(), 5.0);
    ASSERT_EQ(errorMessage(sel->setGroupIndex(-1)), "");
    EXPECT_EQ(sel->getCurrentGroup(), -1);
    EXPECT_EQ(follower->heard, (std::vector<int32_t>{5, -1}));

    // The current index again: nothing goes to the engine and nothing is announced.
    const int32_t echoes = follower->echoes;
    ASSERT_EQ(errorMessage(sel->setGroupIndex(-1)), "");
    EXPECT_EQ(follower->echoes, echoes);
    EXPECT_EQ(follower->heard.size(), 2u);
}

// While loading, the attribute is applied before the child UI parameter exists; once the child delivers,
// the engine's value decides. Later changes of the attribute go to the engine.
TEST_F(GroupSelector, TheEngineValueOutranksTheAttributeGivenWhileLoading) {
    ASSERT_EQ(open(nullptr, {{"group-index", "2"}}), "");
    EXPECT_EQ(sel->getCurrentGroup(), 0);
    EXPECT_EQ(engineLevel(), 0.0);
    ASSERT_EQ(errorMessage(sel->setAttr("group-index", CString("3"), true)), "");
    EXPECT_EQ(sel->getCurrentGroup(), 3);
    EXPECT_EQ(engineLevel(), 3.0);
}

TEST_F(GroupSelector, AnEngineValueSelectsItsRoundedGroup) {
    ASSERT_EQ(open(nullptr), "");
    const std::pair<double, int32_t> cases[] = {{2.5, 3}, {2.4, 2}, {0.5, 1}, {0.0, 0}};
    for (const auto &[value, group] : cases) {
        bridgeAt("level")->setValues(0, 0, record(value));
        EXPECT_EQ(sel->getCurrentGroup(), group) << value;
    }
    EXPECT_EQ(follower->heard, (std::vector<int32_t>{3, 2, 1, 0}));
}

TEST_F(GroupSelector, AnIndexNotListedFallsBackToTheFirstListedGroup) {
    struct Case {
        std::vector<const char *> titles;
        int32_t asked;
        int32_t selected;
    };
    const Case cases[] = {
        {{"Main;1", "Side;3"}, 2, 2},
        {{"Main;1", "Side;3"}, 1, 0},
        {{"Spare;x", "Back;2"}, 4, 1},
        {{"Spare;", "Back;2"}, 0, 1},
        {{}, 6, 0},
        {{"Plain", "Side;3"}, 1, 0},
        {{"Plain", "Side;3"}, 2, 2},
        {{"Side;0x3"}, 2, 2},
        {{"Side;3"}, -1, -1},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(open(&c.titles), "");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(errorMessage(sel->setGroupIndex(c.asked)), "");
        EXPECT_EQ(sel->getCurrentGroup(), c.selected) << c.asked;
        EXPECT_EQ(sel->getRequestedGroup(), c.asked);
        releaseObject(editor);
        editor = nullptr;
    }
}

TEST_F(GroupSelector, TheRequestedGroupComesBackWhenTheListHoldsItAgain) {
    const std::vector<const char *> titles = {"Main;1", "Side;3"};
    ASSERT_EQ(open(&titles), "");
    ASSERT_EQ(errorMessage(sel->setGroupIndex(1)), "");
    EXPECT_EQ(sel->getCurrentGroup(), 0);
    EXPECT_EQ(sel->getRequestedGroup(), 1);

    CStringList values;
    values.add("Main;1");
    values.add("Mid;2");
    ASSERT_EQ(errorMessage(list->setValues(values)), "");
    EXPECT_EQ(sel->getCurrentGroup(), 1);
    EXPECT_EQ(engineLevel(), 1.0);
    EXPECT_EQ(follower->heard, (std::vector<int32_t>{1}));

    // A new group count from the engine validates the request again as well.
    values.clear();
    values.add("Side;3");
    ASSERT_EQ(errorMessage(list->setValues(values)), "");
    EXPECT_EQ(sel->getCurrentGroup(), 2);
    ASSERT_EQ(errorMessage(client->notify("update-group-count")), "");
    EXPECT_EQ(sel->getCurrentGroup(), 2);
}

TEST_F(GroupSelector, AChangeAskedForWhileOneIsAnnouncedIsIgnored) {
    ASSERT_EQ(open(nullptr, {}, {{"reselect", "4"}}), "");
    ASSERT_EQ(errorMessage(sel->setGroupIndex(2)), "");
    EXPECT_EQ(sel->getCurrentGroup(), 2);
    EXPECT_EQ(follower->heard, (std::vector<int32_t>{2}));
    EXPECT_EQ(engineLevel(), 2.0);
}

TEST_F(GroupSelector, UIParametersFollowTheSelectedGroup) {
    ASSERT_EQ(openEditor({element("ui:param-group-selector", "sel", {{"group-index", "1"}}),
                          element("test:param-owner", "knob", {},
                                  {uiParam("gain", {{"bridge", "ui.gain"}, {"group-selector", "ui.sel"}})})}),
              "");
    CUIParam *gain = paramAt("ui.knob.gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->getGroup(), 1);
    auto *selector = dynamic_cast<CParamGroupSelector *>(editor->findObject("ui.sel"));
    ASSERT_EQ(errorMessage(selector->setGroupIndex(2)), "");
    EXPECT_EQ(gain->getGroup(), 2);
}

} // namespace
} // namespace tarn::test
