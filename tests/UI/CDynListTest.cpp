// The item cache of dynamic lists: marks come into being as a side effect of producing a list and are read
// back by index or value; a list is produced again only when its entry is missing.
#include "Support/ObjectTreeFixture.h"

#include "UI/CDynList.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

// One scripted item: its text and, when marked, its mark.
struct Item {
    // Only a marked item gets an entry in the cache; unavailable and value apply only to marked
    // items.
    std::string text;
    bool marked = false;
    bool unavailable = false;
    int32_t value = -1;
};

// plain leaves the item unmarked, valued marks it with a value, and unavailable marks it as
// unavailable with the value -1.
Item plain(const char *text) { return {text}; }
Item valued(const char *text, int32_t value) { return {text, true, false, value}; }
Item unavailable(const char *text) { return {text, true, true, -1}; }

class ScriptedList : public CDynList {
public:
    // Counts each production of a list in fills. For every marked item it creates the cache entry
    // through markItem and sets its flag and value, and it adds the text of every item, marked or
    // not. A list id with no script produces nothing.
    void fillList(int32_t listId, CStringList &texts) override {
        ++fills[listId];
        for (size_t i = 0; i < lists[listId].size(); ++i) {
            const Item &item = lists[listId][i];
            if (item.marked) {
                CDynListItem &mark = markItem(listId, static_cast<int32_t>(i));
                mark.isUnavailable = item.unavailable;
                mark.value = item.value;
            }
            texts.add(item.text.c_str());
        }
    }
    std::map<int32_t, std::vector<Item>> lists;
    std::map<int32_t, int> fills;
};

std::vector<std::string> texts(const CStringList &list) {
    std::vector<std::string> out;
    for (const CString *text : list)
        out.push_back(str(*text));
    return out;
}

TEST(DynListCache, AMissingEntryIsProducedOnDemandAndAListWithoutMarksEveryTime) {
    ScriptedList list;
    list.lists[0] = {valued("Off", 0), unavailable("Gone"), valued("On", 1)};
    list.lists[5] = {plain("a"), plain("b")};

    // The first question about list 0 produces the list once; the three later questions are
    // answered from the marks it left.
    EXPECT_TRUE(list.findItem(0, 1));
    EXPECT_FALSE(list.findItem(0, 0));
    EXPECT_EQ(list.getItemValue(0, 2), 1);
    EXPECT_EQ(list.findIndexByValue(0, 1), 2);
    EXPECT_EQ(list.fills[0], 1) << "the marks stay once the list set one";

    // List 5 marks nothing, so each findItem produces it again, which makes two productions.
    EXPECT_FALSE(list.findItem(5, 0));
    EXPECT_FALSE(list.findItem(5, 1));
    EXPECT_EQ(list.fills[5], 2) << "a list that marks nothing leaves no entry, so every request produces it";
    // refreshList produces the list a third time and leaves an empty entry, so the questions after
    // it are answered without producing again.
    CStringList shown;
    list.refreshList(5, shown);
    EXPECT_EQ(texts(shown), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(list.findItem(5, 0));
    EXPECT_EQ(list.getItemValue(5, 0), -1);
    EXPECT_EQ(list.findIndexByValue(5, -1), -1) << "unmarked items are not in the cache";
    EXPECT_EQ(list.fills[5], 3) << "after a refresh its (empty) entry answers";
}

TEST(DynListCache, MissingItemsAndValuesReadAsAvailableAndMinusOne) {
    ScriptedList list;
    // Two items share the value 16, and "z" is marked with the value -1.
    list.lists[0] = {valued("x", 16), valued("y", 16), unavailable("z")};
    struct Case {
        int32_t listId, index;
        bool unavailable;
        int32_t value;
    } cases[] = {{0, 0, false, 16},  {0, 2, true, -1},  {0, 3, false, -1},
                 {0, -1, false, -1}, {7, 0, false, -1}, {-1, 0, false, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.listId) + "/" + std::to_string(c.index));
        EXPECT_EQ(list.findItem(c.listId, c.index), c.unavailable);
        EXPECT_EQ(list.getItemValue(c.listId, c.index), c.value);
    }
    EXPECT_EQ(list.findIndexByValue(0, 16), 0) << "the lower index wins";
    EXPECT_EQ(list.findIndexByValue(0, 17), -1);
    EXPECT_EQ(list.findIndexByValue(0, -1), 2) << "a mark without value carries -1";
    EXPECT_EQ(list.findIndexByValue(7, -1), -1);
}

TEST(DynListCache, ARefreshRenewsOnlyItsOwnListAndHoldsExactlyTheNewMarks) {
    ScriptedList list;
    list.lists[0] = {valued("a", 1), valued("b", 2), unavailable("c"), valued("d", 4)};
    list.lists[1] = {valued("p", 9)};
    // The first questions produce both lists with their first scripts.
    EXPECT_TRUE(list.findItem(0, 2));
    EXPECT_EQ(list.getItemValue(1, 0), 9);

    // New scripts leave the cache alone until a list is produced again.
    list.lists[0] = {valued("a", 3)};
    list.lists[1] = {valued("p", 10)};
    CStringList shown;
    // The refresh replaces the given texts instead of appending to them, and it replaces list 0's
    // marks as a whole: the old marks at 2 and 3 are gone, and index 0 now carries 3.
    shown.add("left over");
    list.refreshList(0, shown);
    EXPECT_EQ(texts(shown), std::vector<std::string>{"a"});
    EXPECT_FALSE(list.findItem(0, 2));
    EXPECT_EQ(list.getItemValue(0, 3), -1);
    EXPECT_EQ(list.getItemValue(0, 0), 3);
    EXPECT_EQ(list.getItemValue(1, 0), 9) << "list 1 keeps its marks until it is refreshed or all are dropped";

    // Dropping every entry makes the next question about list 1 produce it from its new script.
    // Only list 1 is produced, so the cache holds a single entry.
    list.clearItemCache();
    EXPECT_EQ(list.getItemValue(1, 0), 10);
    EXPECT_EQ(list.itemCache().count(), 1);
}

TEST(DynListCache, TheDefaultsDescribeAFlatListWithoutCurrentItemOrParameters) {
    ScriptedList list;
    // Under the defaults the parent -1 leads to list 0 for any index, from -5 to 1000, and every
    // other list has no children.
    for (int32_t index : {-5, 0, 3, 1000}) {
        EXPECT_EQ(list.getChildListId(-1, index), 0);
        EXPECT_EQ(list.getChildListId(0, index), -1);
        EXPECT_EQ(list.getChildListId(4, index), -1);
    }
    EXPECT_EQ(list.getActiveItem(0), -1);
    // The stale entry shows that getItemParams empties the parameters it is given even though it
    // returns null.
    CDynList::ItemParams params;
    params.findOrInsert("stale")->value = "x";
    EXPECT_EQ(list.getItemParams(0, 0, params), nullptr);
    EXPECT_TRUE(params.isEmpty());
}

} // namespace
} // namespace tarn::test
