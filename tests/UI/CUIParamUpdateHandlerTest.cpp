// Owners of UI parameters: direct mode, registered ids with their activity rules, duplicate paths, unmatched
// children, and a released child that unlinks itself.
#include "UI/CUIParamUpdateHandler.h"

#include "Support/UIParamEngine.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// Adds nothing to UIParamEngine; each test loads its own owner.
class UIParamUpdateHandler : public UIParamEngine {};

TEST_F(UIParamUpdateHandler, DirectModeHearsRegistrationActivityAndTheFirstDelivery) {
    // No "register" attribute, so the owner runs in direct mode and logs every notice by parameter
    // name rather than by id.
    ASSERT_EQ(openEditor({element("test:param-owner", "knob", {}, {uiParam("p", {{"bridge", "ui.gain"}})})}), "");
    CParamOwner *owner = ownerAt("ui.knob");
    // The order is fixed: registration first, then the activity state, then one change delivery
    // with element 0 and value 0.
    EXPECT_EQ(owner->log, (Names{"registered p", "active p", "change p 0 0"}));
    EXPECT_FALSE(owner->hasIds());
}

TEST_F(UIParamUpdateHandler, AnUndefinedBridgeReportsInactive) {
    // "ui.none" names no bridge. The parameter reports inactive but still gets its first delivery.
    ASSERT_EQ(openEditor({element("test:param-owner", "knob", {}, {uiParam("p", {{"bridge", "ui.none"}})})}), "");
    EXPECT_EQ(ownerAt("ui.knob")->log, (Names{"registered p", "inactive p", "change p 0 0"}));
}

TEST_F(UIParamUpdateHandler, RegisteredIdsDeliverOnlyWhileEveryCountedParameterIsActive) {
    // ".a,.b" gives id 0 to a and id 1 to b. c shares a's bridge but matches no registered path.
    ASSERT_EQ(openEditor({element("test:param-owner", "pair", {{"register", ".a,.b"}},
                                  {uiParam("a", {{"bridge", "ui.gain"}}), uiParam("b", {{"bridge", "ui.level"}}),
                                   uiParam("c", {{"bridge", "ui.gain"}})})}),
              "");
    CParamOwner *owner = ownerAt("ui.pair");
    EXPECT_TRUE(owner->isAllActive());
    EXPECT_EQ(owner->getRegisteredUIParam(1), paramAt("ui.pair.b"));
    // An id past the registered ones returns null rather than failing.
    EXPECT_EQ(owner->getRegisteredUIParam(7), nullptr);
    owner->log.clear();
    CUIParamValue v = record(20.0);
    paramAt("ui.pair.b")->setValue(0, &v);
    // A registered change is logged as "id <id> <name> ...", so b's write appears under id 1.
    EXPECT_EQ(owner->log, Names{"id 1 b 0 1"});
    paramAt("ui.pair.c")->setValue(0, &v);
    // Nothing is logged for c, yet a hears the echo of the shared bridge "ui.gain".
    EXPECT_EQ(owner->log, (Names{"id 1 b 0 1", "id 0 a 0 1"})) << "c is unmatched; the change reaches a";

    owner->log.clear();
    // Element -1 makes b inactive, which clears the all-active state.
    ASSERT_EQ(errorMessage(paramAt("ui.pair.b")->setAttr("element", CString("-1"), true)), "");
    EXPECT_FALSE(paramAt("ui.pair.b")->isActive());
    EXPECT_FALSE(owner->isAllActive());
    // a itself is still active, but lookups return null while any counted id is inactive.
    EXPECT_EQ(owner->getRegisteredUIParam(0), nullptr);
    paramAt("ui.pair.a")->setValue(0, &v);
    EXPECT_TRUE(owner->log.empty()) << "nothing is delivered while one counted parameter is inactive";
}

TEST_F(UIParamUpdateHandler, ADuplicatePathLinksTheLowerIdOnly) {
    // Both ids name the same child. Only id 0 links, so id 1 stays unlinked and the owner is never
    // all active, which makes id 0's lookup null too.
    ASSERT_EQ(openEditor({element("test:param-owner", "dup", {{"register", ".a,.a"}},
                                  {uiParam("a", {{"bridge", "ui.gain"}})})}),
              "");
    CParamOwner *owner = ownerAt("ui.dup");
    EXPECT_FALSE(owner->isAllActive()) << "id 1 stays unlinked";
    EXPECT_EQ(owner->getRegisteredUIParam(0), nullptr);
}

TEST_F(UIParamUpdateHandler, AnUnlinkedIdCountsAsActiveWhenTheOwnerSaysSo) {
    // ".x" matches no child, and "unlinked-active" makes that unlinked id count as active. The
    // owner is all active with only id 1 linked.
    ASSERT_EQ(openEditor({element("test:param-owner", "ab", {{"register", ".x,.a"}, {"unlinked-active", "true"}},
                                  {uiParam("a", {{"bridge", "ui.gain"}})})}),
              "");
    CParamOwner *owner = ownerAt("ui.ab");
    EXPECT_TRUE(owner->isAllActive());
    EXPECT_EQ(owner->getRegisteredUIParam(1), paramAt("ui.ab.a"));
    EXPECT_EQ(owner->getRegisteredUIParam(0), nullptr);
}

// A released UI parameter leaves its owner's ids: the owner no longer hands it out and is no longer all
// active.
TEST_F(UIParamUpdateHandler, AReleasedParameterUnlinksFromItsOwner) {
    ASSERT_EQ(openEditor({element("test:param-owner", "pair", {{"register", ".a,.b"}},
                                  {uiParam("a", {{"bridge", "ui.gain"}}), uiParam("b", {{"bridge", "ui.level"}})})}),
              "");
    CParamOwner *owner = ownerAt("ui.pair");
    ASSERT_TRUE(owner->isAllActive());
    // Releasing b unlinks id 1. Without "unlinked-active" that id counts as inactive, so
    // deliveries stop even for a.
    releaseObject(paramAt("ui.pair.b"));
    EXPECT_FALSE(owner->isAllActive());
    EXPECT_EQ(owner->getRegisteredUIParam(1), nullptr);
    owner->log.clear();
    CUIParamValue v = record(2.0);
    paramAt("ui.pair.a")->setValue(0, &v);
    EXPECT_TRUE(owner->log.empty());
}

TEST_F(UIParamUpdateHandler, AParentWithoutTheInterfaceFailsTheLoad) {
    // A ui-param under a parent that lacks the update-handler interface stops the load with this
    // message.
    const std::string message = openEditor({element("core:object", "plain", {}, {uiParam("p", {})})});
    EXPECT_EQ(message, "Parent object does not support ui-param.");
}

} // namespace
} // namespace tarn::test

#include "Support/ViewTree.h"

namespace tarn::test {
namespace {

// A view that owns UI parameters and registers ".ui-param-activity", as buttons do.
class CParamView : public CView, public CUIParamUpdateHandler {
public:
    using CView::operator new;
    using CView::operator delete;
    // Factory registered below under "test:param-view".
    static CObject *create(CObjectClass *record) {
        auto *object = new CParamView();
        object->setClassRecord(record);
        return object;
    }
    // The base view's init runs first, and its error is returned before any UI parameter is
    // registered.
    CError *init() override {
        if (CError *error = CView::init())
            return error;
        // Registers the single id 0, which the tests then look up by getRegisteredUIParam(0).
        registerUIParam(CString(".ui-param-activity"), true);
        return nullptr;
    }
};

// View-tree fixture that adds the "test:param-view" type on top of the standard views.
class UIParamViewOwner : public Views {
protected:
    void SetUp() override {
        Views::SetUp();
        // The table ends with an empty name and null functions. It is static, so it stays valid
        // after SetUp returns.
        static const CRegistryRecord types[] = {
            {"test:param-view", CParamView::create, CView::buildAttrTable},
            {"", nullptr, nullptr},
        };
        registerTestTypes(types);
    }
    // Null when the path is missing or names an object of another type.
    CParamView *owner(const char *path) { return dynamic_cast<CParamView *>(root->findObject(path)); }
};

TEST_F(UIParamViewOwner, TheActivityParameterEnablesOrDisablesItsView) {
    // "on" has an active simple-attribute child, "off" has a bridge-mode child with no bridge, and
    // "bare" has no child at all.
    ASSERT_EQ(load({element("test:param-view", "on", {},
                            {element("ui:ui-param", "ui-param-activity", {{"is-simple-attr", "true"}})}),
                    element("test:param-view", "off", {}, {element("ui:ui-param", "ui-param-activity")}),
                    element("test:param-view", "bare")}),
              "");
    EXPECT_FALSE(owner("main.on")->isDisabled());
    EXPECT_TRUE(owner("main.on")->isAllActive());
    EXPECT_TRUE(owner("main.off")->isDisabled()) << "a bridge-mode parameter without a bridge is inactive";
    EXPECT_FALSE(owner("main.bare")->isDisabled()) << "without a child no check runs";
}

// Releasing the linked parameter leaves the id unlinked, which disables the view.
TEST_F(UIParamViewOwner, ReleasingTheActivityParameterDisablesTheView) {
    ASSERT_EQ(load({element("test:param-view", "on", {},
                            {element("ui:ui-param", "ui-param-activity", {{"is-simple-attr", "true"}})})}),
              "");
    CParamView *view = owner("main.on");
    ASSERT_FALSE(view->isDisabled());
    // The release unlinks id 0, and the view disables itself without any further call.
    releaseObject(root->findObject("main.on.ui-param-activity"));
    EXPECT_TRUE(view->isDisabled());
    EXPECT_EQ(view->getRegisteredUIParam(0), nullptr);
}

} // namespace
} // namespace tarn::test
