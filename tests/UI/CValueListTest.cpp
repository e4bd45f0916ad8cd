// Value lists: the items a rebuild makes from the paragraph children (empty item, manual items, capacity,
// separator), the notifications and when they are left out, a failing fill, and the identifiers read from
// the item texts.
#include "UI/CValueList.h"

#include "Support/ViewTree.h"

#include "Core/CStringList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarn::test {

namespace {

// Hears "values-changed" and "value-list-ready" of the object its "watch" names, in order.
class CValueListListener : public CObject {
public:
    // Registry factory for "test:value-list-listener": it makes a listener and binds it to the
    // class record passed in, which registerValueListTestTypes pairs with buildAttrTable below.
    static CObject *create(CObjectClass *record) {
        auto *object = new CValueListListener();
        object->setClassRecord(record);
        return object;
    }
    // The base table comes first. Each added handler only appends its event's name to heard and
    // returns nullptr for success, so heard keeps the order in which the events actually ran.
    static void buildAttrTable(CObjectClass *record) {
        CObject::buildAttrTable(record);
        record->addEvent("values-changed", static_cast<CEventHandler>([](CObject *object) -> CError * {
                             static_cast<CValueListListener *>(object)->heard.push_back("values-changed");
                             return nullptr;
                         }));
        record->addEvent("value-list-ready", static_cast<CEventHandler>([](CObject *object) -> CError * {
                             static_cast<CValueListListener *>(object)->heard.push_back("value-list-ready");
                             return nullptr;
                         }));
    }
    // An error from the base init returns at once, before any subscription. The "watch" name is
    // resolved against this object, and both events of the watched object are routed to this
    // object's events of the same names.
    CError *init() override {
        if (CError *error = CObject::init())
            return error;
        const CString watched = resolveFullName(getAttrString("watch"));
        listenObject(watched, "values-changed", "values-changed");
        listenObject(watched, "value-list-ready", "value-list-ready");
        return nullptr;
    }
    // Event names, oldest first; tests read and clear this through the fixture's heard().
    std::vector<std::string> heard;
};

// A list whose own items are set by the test, and whose fill fails on demand.
class CFailingValueList : public CValueList {
public:
    // Same factory pattern as the listener; the registry pairs it with CValueList's own attribute
    // table.
    static CObject *create(CObjectClass *record) {
        auto *list = new CFailingValueList();
        list->setClassRecord(record);
        return list;
    }
    // Texts that fill appends, in this order, on each rebuild that does not fail.
    std::vector<std::string> filled;
    // When true, fill returns an error and appends nothing.
    bool fail = false;

protected:
    // On failure the error from addError goes back to the caller and the list is left untouched.
    // Otherwise each string of filled is added in order and nullptr is returned.
    CError *fill(CStringList &list) override {
        if (fail)
            return addError(nullptr, "test", 1, emptyString, "@tarnstr_Test_fill_Fail fill failed");
        for (const std::string &text : filled)
            list.add(text.c_str());
        return nullptr;
    }
};

// Besides the two test types, "content" and "ui:textview-br" are registered as plain objects so
// descriptions using those tags can load. The record with an empty name and null functions ends
// the table.
void registerValueListTestTypes() {
    static const CRegistryRecord table[] = {
        {"test:value-list-listener", CValueListListener::create, CValueListListener::buildAttrTable},
        {"test:failing-value-list", CFailingValueList::create, CValueList::buildAttrTable},
        {"content", CObject::create, CObject::buildAttrTable},
        {"ui:textview-br", CObject::create, CObject::buildAttrTable},
        {"", nullptr, nullptr},
    };
    registerTestTypes(table);
}

// An item as the editor's description writes it: an empty paragraph holding one "content" with the text.
TestElement item(const char *text) {
    // The paragraph's own "content" is empty and the text sits on the child's "value", so changing
    // that child's value changes the item, as NotifiesOnlyRealChanges does.
    return element("ui:textview-p", "", {{"content", ""}}, {element("content", "", {{"value", text}})});
}

// Copies each string into std::string so that EXPECT_EQ can compare against vector literals and
// print any difference.
std::vector<std::string> texts(const CStringList &list) {
    std::vector<std::string> out;
    for (const CString *text : list)
        out.push_back(str(*text));
    return out;
}

class ValueLists : public Views {
protected:
    // Runs again for every case of the rebuild test, which calls TearDown and SetUp in its loop,
    // so the types are registered anew for each fresh fixture.
    void SetUp() override {
        Views::SetUp();
        registerValueListTestTypes();
    }

    // Loads a list "main.list" of the type with the attributes and children, and a listener "main.ear" on it
    // that is created first, so that it hears the notifications of loading.
    std::string loadList(Attrs attrs, std::vector<TestElement> children, const char *type = "ui:value-list-manual") {
        return load({element("test:value-list-listener", "ear", {{"watch", "^list"}}),
                     element(type, "list", std::move(attrs), std::move(children))});
    }
    // dynamic_cast yields nullptr when main.list is absent or of another type; the rebuild test
    // asserts on this before using the list.
    CValueList *list() { return dynamic_cast<CValueList *>(root->findObject("main.list")); }
    // Returned by reference so tests can clear the log in place between steps; it relies on
    // loadList having created main.ear.
    std::vector<std::string> &heard() {
        return dynamic_cast<CValueListListener *>(root->findObject("main.ear"))->heard;
    }
};

TEST_F(ValueLists, RebuildMakesTheItemsFromTheChildren) {
    // prefix is the expected prefixCount, the number of items placed ahead of the filled ones: 1
    // for the empty item, 2 for two manual items.
    struct Case {
        const char *what;
        Attrs attrs;
        std::vector<TestElement> children;
        std::vector<std::string> titles;
        std::vector<std::string> values;
        int32_t prefix;
    };
    // Shared by the capacity cases; with capacity 2 only "1X" and "2X" remain.
    const std::vector<TestElement> five = {item("1X"), item("2X"), item("4X"), item("8X"), item("16X")};
    std::vector<Case> cases;
    cases.push_back({"no children, no empty item", {}, {}, {}, {}, 0});
    cases.push_back({"the empty item alone", {{"add-empty-value", "true"}}, {}, {"---"}, {"---"}, 1});
    cases.push_back({"the empty item does not count against the capacity",
                     {{"add-empty-value", "true"}, {"max-capacity", "2"}},
                     five,
                     {"---", "1X", "2X"},
                     {"---", "1X", "2X"},
                     1});
    cases.push_back({"no limit at capacity 0",
                     {{"max-capacity", "0"}},
                     five,
                     {"1X", "2X", "4X", "8X", "16X"},
                     {"1X", "2X", "4X", "8X", "16X"},
                     0});
    // Worked: the two manual items give prefix 2, the fill repeats them, and capacity 1 keeps only
    // "80%", so three items result.
    cases.push_back({"manual items come in front and again from the fill, only the filled ones are limited",
                     {{"is-add-manual-items", "true"}, {"max-capacity", "1"}},
                     {item("80%"), item("100%")},
                     {"80%", "100%", "80%"},
                     {"80%", "100%", "80%"},
                     2});
    // "a;b;c" is cut at its last ';' into the title "a;b", and ";7" gives an empty title; values
    // always keep the full text.
    cases.push_back({"titles are cut before the last separator",
                     {{"separator-char", ";"}},
                     {item("Title;5"), item("a;b;c"), item(";7"), item("plain")},
                     {"Title", "a;b", "", "plain"},
                     {"Title;5", "a;b;c", ";7", "plain"},
                     0});
    // In "c:::2" the last "::" starts after "c:", giving the title "c:". "b:1" holds no "::", so
    // its title is the whole text.
    cases.push_back({"a separator of several characters matches only whole",
                     {{"separator-char", "::"}},
                     {item("a::1"), item("b:1"), item("c:::2")},
                     {"a", "b:1", "c:"},
                     {"a::1", "b:1", "c:::2"},
                     0});
    cases.push_back({"paragraphs below another tag give nothing",
                     {},
                     {element("core:object", "", {}, {item("hidden")}), item("shown")},
                     {"shown"},
                     {"shown"},
                     0});
    // The children are moved out, so each case is used once. Every case rebuilds the fixture
    // because all of them load the same "main.list".
    for (Case &c : cases) {
        TearDown();
        SetUp();
        ASSERT_EQ(loadList(c.attrs, std::move(c.children)), "") << c.what;
        ASSERT_NE(list(), nullptr) << c.what;
        EXPECT_EQ(texts(list()->titles), c.titles) << c.what;
        EXPECT_EQ(texts(list()->values), c.values) << c.what;
        EXPECT_EQ(list()->prefixCount, c.prefix) << c.what;
    }
}

TEST_F(ValueLists, NotifiesOnlyRealChanges) {
    // Loading with items sends "values-changed" and then "value-list-ready".
    ASSERT_EQ(loadList({{"separator-char", "|"}}, {item("Low|1"), item("High|2")}), "");
    EXPECT_EQ(heard(), (std::vector<std::string>{"values-changed", "value-list-ready"}));
    heard().clear();

    // The same inputs again: nothing stored, nothing sent.
    ASSERT_EQ(errorMessage(list()->runEvent("update-values")), "");
    EXPECT_TRUE(heard().empty());

    // Only an identifier changes: the titles stay, the change is still told.
    CObject *content = list()->getChildren()[1]->getChildren()[0];
    ASSERT_EQ(errorMessage(content->setAttr("value", "High|3", true)), "");
    ASSERT_EQ(errorMessage(list()->runEvent("update-values")), "");
    EXPECT_EQ(heard(), (std::vector<std::string>{"values-changed"}));
    EXPECT_EQ(texts(list()->titles), (std::vector<std::string>{"Low", "High"}));
    EXPECT_EQ(texts(list()->values), (std::vector<std::string>{"Low|1", "High|3"}));
    heard().clear();

    // The same capacity does nothing; a new one rebuilds at once.
    ASSERT_EQ(errorMessage(list()->setAttr("max-capacity", "0", true)), "");
    EXPECT_TRUE(heard().empty());
    ASSERT_EQ(errorMessage(list()->setAttr("max-capacity", "1", true)), "");
    EXPECT_EQ(heard(), (std::vector<std::string>{"values-changed"}));
    EXPECT_EQ(texts(list()->values), (std::vector<std::string>{"Low|1"}));
}

TEST_F(ValueLists, AnEmptyListIsReadyWithoutAChange) {
    ASSERT_EQ(loadList({}, {}), "");
    EXPECT_EQ(heard(), (std::vector<std::string>{"value-list-ready"}));
}

// The separator and the empty item are changed after loading, yet the rebuild still titles "a"
// with no empty item: both are kept as read at load.
TEST_F(ValueLists, TheFixedAttributesAreReadOnce) {
    ASSERT_EQ(loadList({{"separator-char", "|"}}, {item("a|1")}), "");
    ASSERT_EQ(errorMessage(list()->setAttr("separator-char", "", true)), "");
    ASSERT_EQ(errorMessage(list()->setAttr("add-empty-value", "true", true)), "");
    ASSERT_EQ(errorMessage(list()->runEvent("update-values")), "");
    EXPECT_EQ(texts(list()->titles), (std::vector<std::string>{"a"}));
}

TEST_F(ValueLists, AFailingFillKeepsTheItemsAndSendsNothing) {
    // The empty item is on, so the first rebuild below yields "---", "one", "two" with prefix 1.
    ASSERT_EQ(loadList({{"add-empty-value", "true"}}, {}, "test:failing-value-list"), "");
    auto *failing = dynamic_cast<CFailingValueList *>(list());
    ASSERT_NE(failing, nullptr);
    failing->filled = {"one", "two"};
    ASSERT_EQ(errorMessage(failing->rebuild()), "");
    heard().clear();

    failing->fail = true;
    failing->filled = {"three"};
    // The entries start with the message, followed by locations; the loop looks for one inside the
    // value list's own source.
    const std::vector<std::string> entries = errorEntries(failing->rebuild());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], "fill failed");
    bool located = false;
    for (const std::string &entry : entries)
        located = located || entry.find("Sources/UI/CValueList") != std::string::npos;
    EXPECT_TRUE(located);
    // Values and prefix are still those of the last good rebuild, and no event was sent.
    EXPECT_EQ(texts(failing->values), (std::vector<std::string>{"---", "one", "two"}));
    EXPECT_EQ(failing->prefixCount, 1);
    EXPECT_TRUE(heard().empty());
}

TEST_F(ValueLists, IdentifiersAreReadAfterTheLastSeparator) {
    struct Case {
        const char *item;
        const char *title;
        int32_t identifier;
    };
    // The position stands in for an identifier that is missing or not an integer.
    const std::vector<Case> cases = {
        {"Low|-3", "Low", -3},
        {"Mid|0x10", "Mid", 16},
        {"Hi|$1F", "Hi", 31},
        {"Top|007", "Top", 7},
        {"A|B|7", "A|B", 7},
        {"X|abc", "X", 5},
        {"Y|", "Y", 6},
        {"|5", "", 5},
        {"Hash|#a", "Hash", 10},
        {"Zero|0", "Zero", 0},
        {"Minus|-", "Minus", 10},
        {"Bare", "Bare", 11},
        // Beyond 32 bits the reading wraps.
        {"W|4294967297", "W", 1},
        {"V|0x100000010", "V", 16},
        {"N|-2147483649", "N", 2147483647},
        {"M|-0x80000000", "M", -2147483647 - 1},
    };
    // The load has no children, so it makes no items; setValues supplies all of them.
    ASSERT_EQ(loadList({{"separator-char", "|"}}, {}), "");
    CStringList items;
    for (const Case &c : cases)
        items.add(c.item);
    // setValues stores the given texts directly and still sends "values-changed".
    ASSERT_EQ(errorMessage(list()->setValues(items)), "");
    EXPECT_EQ(heard().back(), "values-changed");
    for (int32_t i = 0; i < static_cast<int32_t>(cases.size()); ++i) {
        EXPECT_EQ(str(*list()->titles[i]), cases[i].title) << cases[i].item;
        EXPECT_EQ(str(*list()->values[i]), cases[i].item) << cases[i].item;
        EXPECT_EQ(list()->identifierAt(i), cases[i].identifier) << cases[i].item;
    }
    // The first matching index wins: "Mid|0x10" at index 1 comes before "V|0x100000010", which
    // also reads 16. An identifier that no item has gives -1.
    EXPECT_EQ(list()->findIndexByValue(16), 1);
    EXPECT_EQ(list()->findIndexByValue(5), 5); // "X|abc" by its position comes before "|5"
    EXPECT_EQ(list()->findIndexByValue(999), -1);
}

TEST_F(ValueLists, WithoutASeparatorTheIdentifierIsThePosition) {
    // No separator is set, so each title is the whole text and each identifier is the item's
    // position: 0 and 1 here.
    ASSERT_EQ(loadList({}, {item("Off"), item("On")}), "");
    EXPECT_EQ(texts(list()->titles), (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(list()->identifierAt(0), 0);
    EXPECT_EQ(list()->identifierAt(1), 1);
    EXPECT_EQ(list()->findIndexByValue(1), 1);
}

} // namespace

} // namespace tarn::test
