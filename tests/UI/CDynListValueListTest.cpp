// A value list offered as a dynamic list: titles cut at the last separator, values read from the rest as
// 32-bit integers (wrapping), the position where there is no number; a change of the value list reaches the
// list's consumers.
#include "Support/TemplateElement.h"
#include "Support/ViewTree.h"

#include "UI/CDynListValueList.h"
#include "UI/CValueList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

// Each test loads a value list "main.values" and a dynamic list "main.list" that names it with
// "^values".
class DynListValueLists : public Views {
protected:
    // A value list "values" with the separator and entries, and "main.list" serving it.
    std::string loadValues(const char *separator, const std::vector<const char *> &entries) {
        // Each entry becomes the content of a text view inside the value list.
        std::vector<TestElement> items;
        for (const char *entry : entries)
            items.push_back(element("ui:textview-p", "", {{"content", entry}}));
        return load({element("ui:value-list-manual", "values", {{"separator-char", separator}}, std::move(items)),
                     element("ui:dynlist-value-list", "list", {{"value-list", "^values"}})});
    }
    CDynListValueList *list() { return dynamic_cast<CDynListValueList *>(root->findObject("main.list")); }
    // Refreshes list 0, which also renews its marks, and returns the titles.
    std::vector<std::string> titles() {
        CStringList texts;
        list()->refreshList(0, texts);
        std::vector<std::string> out;
        for (const CString *text : texts)
            out.push_back(str(*text));
        return out;
    }
    // Reads the values of the first count items of list 0, one getItemValue call each.
    std::vector<int32_t> values(int32_t count) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(list()->getItemValue(0, i));
        return out;
    }
};

TEST_F(DynListValueLists, WithoutSeparatorTheTitlesAreWholeAndValuedByPosition) {
    // With an empty separator nothing is cut. "On|1" keeps its whole text and gets the value 1
    // from its position, the same as "Off" gets 0.
    ASSERT_EQ(loadValues("", {"Off", "On|1"}), "");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Off", "On|1"}));
    EXPECT_EQ(values(2), (std::vector<int32_t>{0, 1}));
    EXPECT_FALSE(list()->findItem(0, 1));
}

TEST_F(DynListValueLists, TheTextAfterTheLastSeparatorIsTheValueWhenItIsAnInteger) {
    // "Low|-3" gives -3 and "Top|007" gives 7. "Mid|0x10" (16) and "Hi|$1F" (31) are read as
    // hexadecimal, and "Q|-0X1f" as -31. "A|B|7" is cut at its last separator, so the title is
    // "A|B" and the value 7. Where the rest is not an integer ("abc", nothing, "#", "-"), the
    // title is still cut and the value is the position: 5, 6, 8, 9. "Plain" has no separator and
    // gets 11.
    ASSERT_EQ(loadValues("|", {"Low|-3", "Mid|0x10", "Hi|$1F", "Top|007", "A|B|7", "X|abc", "Y|", "|5", "Z|#", "N|-",
                               "Q|-0X1f", "Plain"}),
              "");
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"Low", "Mid", "Hi", "Top", "A|B", "X", "Y", "", "Z", "N", "Q", "Plain"}));
    EXPECT_EQ(values(12), (std::vector<int32_t>{-3, 16, 31, 7, 7, 5, 6, 5, 8, 9, -31, 11}));
    // Items 3 ("Top") and 4 ("A|B") are both valued 7, so the lower index is returned.
    EXPECT_EQ(list()->findIndexByValue(0, 16), 1);
    EXPECT_EQ(list()->findIndexByValue(0, 7), 3) << "the first of two items valued alike";
    EXPECT_EQ(list()->findIndexByValue(0, 4), -1);
}

TEST_F(DynListValueLists, ThirtyTwoBitTextsWrapAroundInsteadOfOverflowing) {
    // The values are taken modulo 2^32 as signed 32-bit numbers. 4294967297 is 2^32 + 1 and gives
    // 1, 2147483648 gives INT32_MIN, 0xFFFFFFFF gives -1, -2147483649 gives INT32_MAX, and
    // 99999999999 minus 23 × 4294967296 gives 1215752191.
    ASSERT_EQ(loadValues("|", {"a|4294967297", "b|2147483648", "c|0xFFFFFFFF", "d|-2147483649", "e|99999999999"}), "");
    titles();
    EXPECT_EQ(values(5), (std::vector<int32_t>{1, INT32_MIN, -1, INT32_MAX, 1215752191}));
}

TEST_F(DynListValueLists, AChangedValueListDropsTheMarksAndTellsTheConsumers) {
    ASSERT_EQ(loadValues("|", {"Low|-3", "Mid|0x10"}), "");
    // The first question fills the cache, so the change below has marks to drop.
    EXPECT_EQ(list()->findIndexByValue(0, 16), 1);
    auto *values = dynamic_cast<CValueList *>(root->findObject("main.values"));
    CStringList entries;
    entries.add("Mid|0x10");
    entries.add("Low|-3");
    // The new values put the same two entries in the other order. Setting them empties the list's
    // cache, and the next question finds 16 at index 0.
    ASSERT_EQ(errorMessage(values->setValues(entries)), "");
    EXPECT_TRUE(list()->itemCache().isEmpty());
    EXPECT_EQ(list()->findIndexByValue(0, 16), 0);
}

TEST_F(DynListValueLists, AMissingValueListGivesAnEmptyListAndAReport) {
    // A value-list target that names no object loads without error, gives an empty list and logs
    // the missing target with the attribute's name.
    ASSERT_EQ(load({element("ui:dynlist-value-list", "list", {{"value-list", "^nothing"}})}), "");
    EXPECT_TRUE(titles().empty());
    bool reported = false;
    for (const std::string &line : logLines)
        reported = reported || line.find("Target object not found: ^nothing (attr: value-list)") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(DynListValueLists, AViewThatNamesAValueListGetsOneFromTheProductTemplate) {
    ASSERT_EQ(
        load({templateElement("ui:dynlist-value-list", "ui:dynlist-value-list", element("ui:dynlist-value-list", "")),
              element("ui:value-list-manual", "values", {{"separator-char", "|"}},
                      {element("ui:textview-p", "", {{"content", "1X|-1"}}),
                       element("ui:textview-p", "", {{"content", "2X|0"}})}),
              view("v", {{"object-value-list", "^values"}, {"dynlist-value-list-tag", "ui:dynlist-value-list"}})}),
        "");
    CTarget<CDynListObject *> link;
    // findListByAttr makes the dynamic list from the template as a child of the view, named after
    // the tag, and the link then finds it.
    ASSERT_EQ(errorMessage(at("main.v")->findListByAttr(link, "object-value-list", "", true)), "");
    CDynListObject *made = link.find();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getFullName(), "main.v.dynlist-value-list");
    // The list made for the view serves "^values": "1X|-1" gives the value -1 at index 0, and
    // "2X|0" gives 0 at index 1.
    EXPECT_EQ(made->findIndexByValue(0, -1), 0);
    EXPECT_EQ(made->findIndexByValue(0, 0), 1);
}

} // namespace
} // namespace tarn::test
