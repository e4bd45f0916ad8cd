// Dynamic lists in the object tree: a view finds its list by attribute (a value list is served through a
// dynamic list made for it), and a list that changes drops its marks and makes its consumers refill.
#include "Support/TemplateElement.h"
#include "Support/ViewTree.h"

#include "UI/CDynListObject.h"
#include "UI/CValueList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

// "test:marking-list": the comma-separated "items" of its attribute, each marked with its position as value.
class CMarkingList : public CDynListObject {
public:
    // Sets the class record on the new list so it gets the attributes and events of its registered
    // type.
    static CObject *create(CObjectClass *record) {
        auto *list = new CMarkingList();
        list->setClassRecord(record);
        return list;
    }
    // Counts each fill, splits "items" at commas, and marks item i with the value i while adding
    // its text.
    void fillList(int32_t listId, CStringList &texts) override {
        ++fills;
        CStringList items;
        getAttrString("items").split(items, ',', true);
        for (int32_t i = 0; i < items.count(); ++i) {
            markItem(listId, i).value = i;
            texts.add(*items[i]);
        }
    }
    int fills = 0;
};

// "test:list-view": a view with a list link whose event "list-updated" is counted.
class CListView : public CView {
public:
    static CObject *create(CObjectClass *record) {
        auto *view = new CListView();
        view->setClassRecord(record);
        return view;
    }
    static void buildAttrTable(CObjectClass *record) {
        CView::buildAttrTable(record);
        // The handler only counts. Returning null reports that the event succeeded.
        record->addEvent("list-updated", static_cast<CEventHandler>([](CObject *object) -> CError * {
                             ++static_cast<CListView *>(object)->updates;
                             return nullptr;
                         }));
    }
    CTarget<CDynListObject *> list;
    int updates = 0;
};

class DynListObjects : public Views {
protected:
    void SetUp() override {
        Views::SetUp();
        static const CRegistryRecord types[] = {
            {"test:marking-list", CMarkingList::create, CObject::buildAttrTable},
            {"test:list-view", CListView::create, CListView::buildAttrTable},
            {"", nullptr, nullptr},
        };
        registerTestTypes(types);
    }

    // Loads a template "tpl-values" of the marking list, a list "presets" holding a, b, c, a value
    // list "values" with Off and On, and the view "v" with the given attributes.
    std::string loadWith(Attrs viewAttrs) {
        return load({templateElement("tpl-values", "test:marking-list", element("test:marking-list", "")),
                     element("test:marking-list", "presets", {{"items", "a,b,c"}}),
                     element("ui:value-list-manual", "values", {},
                             {element("ui:textview-p", "", {{"content", "Off"}}),
                              element("ui:textview-p", "", {{"content", "On"}})}),
                     element("test:list-view", "v", std::move(viewAttrs))});
    }
    CListView *v() { return dynamic_cast<CListView *>(root->findObject("main.v")); }
    // Resolves the view's list link from the named attribute, tied to the given event, and returns
    // the error text or "".
    std::string find(const char *attr, const char *event, bool required) {
        return errorMessage(v()->findListByAttr(v()->list, attr, event, required));
    }
};

TEST_F(DynListObjects, AListNamedByTheAttributeIsLinkedAndItsUpdatesReachTheView) {
    ASSERT_EQ(loadWith({{"item-list", "^presets"}}), "");
    ASSERT_EQ(find("item-list", "list-updated", true), "");
    auto *presets = dynamic_cast<CMarkingList *>(root->findObject("main.presets"));
    ASSERT_EQ(v()->list.find(), presets);
    const int before = v()->updates;

    // Reading an item value fills the list and leaves one cache entry; item 2 carries its
    // position, 2.
    EXPECT_EQ(presets->getItemValue(0, 2), 2);
    EXPECT_EQ(presets->itemCache().count(), 1);
    EXPECT_EQ(errorMessage(presets->notifyListUpdated()), "");
    EXPECT_EQ(v()->updates, before + 1);
    EXPECT_TRUE(presets->itemCache().isEmpty()) << "every mark goes with an update";

    // The link follows its attribute.
    ASSERT_EQ(errorMessage(v()->setAttr("item-list", "^values", true)), "");
    EXPECT_EQ(v()->list.find(), nullptr) << "a value list named later is not a dynamic list of its own";
}

// The view names a value list, so a dynamic list is made from "tpl-values" as its child
// "dynlist-value-list" and pointed at "main.values".
TEST_F(DynListObjects, AValueListIsServedThroughADynamicListMadeFromTheViewsTemplate) {
    ASSERT_EQ(loadWith({{"object-value-list", "^values"}, {"dynlist-value-list-tag", "tpl-values"}}), "");
    ASSERT_EQ(find("object-value-list", "list-updated", false), "");
    CObject *made = root->findObject("main.v.dynlist-value-list");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(v()->list.find(), dynamic_cast<CDynListObject *>(made));
    EXPECT_EQ(attr(made, "value-list"), "main.values");
    const int before = v()->updates;
    EXPECT_EQ(errorMessage(v()->list.find()->notifyListUpdated()), "");
    EXPECT_EQ(v()->updates, before + 1);
}

TEST_F(DynListObjects, AMissingListFailsOnlyWhenRequiredAndAMissingTemplateAlways) {
    // A missing list that is not required gives no error and a null link, but the link stays
    // bound.
    ASSERT_EQ(loadWith({{"item-list", "^nothing"}, {"bad-list", "^values"}}), "");
    EXPECT_EQ(find("item-list", "list-updated", false), "");
    EXPECT_EQ(v()->list.find(), nullptr);
    EXPECT_TRUE(v()->list.isBound()) << "the link resolves again on later use";
    // When required, a missing name and an absent attribute both fail, with the attribute's text
    // ('' for none) in the message.
    EXPECT_EQ(find("item-list", "", true),
              "Name attribute 'item-list' refers to invalid dynamic/value list '^nothing' (in 'main.v').");
    EXPECT_EQ(find("absent", "", true),
              "Name attribute 'absent' refers to invalid dynamic/value list '' (in 'main.v').");
    // No "dynlist-value-list-tag": the value list cannot be served.
    CError *error = v()->findListByAttr(v()->list, "bad-list", "", false);
    ASSERT_NE(error, nullptr);
    const std::vector<std::string> entries = errorEntries(error);
    EXPECT_NE(entries.front().find("does not exist"), std::string::npos) << entries.front();
    EXPECT_NE(entries.back().find("Sources/UI/CDynListValueList"), std::string::npos) << entries.back();
}

} // namespace
} // namespace tarn::test
