// The style: the four look switches turned into the nine presentation attributes that views bind to, applied
// whole on every switch change, with every listed window's root view marked for a full redraw.
#include "UI/CStyle.h"

#include "Support/ViewTree.h"

#include "UI/CWindowSharedData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tarn::test {

namespace {

class Styles : public Views {
protected:
    // The services, the style with the given switches, and the root views "main" (with the given children),
    // "second" and "third", each with an object "window" standing in for its renderer.
    std::string loadStyle(Attrs switches, std::vector<TestElement> mainChildren = {}) {
        mainChildren.push_back(element("core:object", "window"));
        TestElement description;
        description.children.push_back(
            element("core:object", "ui", {},
                    {element("test:dynamic-palette", "palette"), element("ui:window-shared-data", "window-shared-data"),
                     element("ui:style", "style", switches)}));
        for (const char *name : {"main", "second", "third"})
            description.children.push_back(view(name, {{"is-root-view", "true"}, {"width", "100"}, {"height", "100"}},
                                                std::string(name) == "main"
                                                    ? mainChildren
                                                    : std::vector<TestElement>{element("core:object", "window")}));
        return errorMessage(loader.load(root, description));
    }
    CStyle *style() { return dynamic_cast<CStyle *>(root->findObject("ui.style")); }
    CWindowSharedData *shared() { return dynamic_cast<CWindowSharedData *>(root->findObject("ui.window-shared-data")); }
    // The nine derived attributes as one line.
    std::string derived() {
        CStyle *s = style();
        char line[256];
        std::snprintf(line, sizeof line, "%s %d %d %s %.2f %.2f %.2f %s %s",
                      str(s->getAttrString("button-image-set")).c_str(), s->getAttrInt("is-global-light-hidden"),
                      s->getAttrInt("is-shadow-hidden"), str(s->getAttrString("title-frame-spread")).c_str(),
                      s->getAttrReal("overlay-gradient-opacity"), s->getAttrReal("scroller-shadow-opacity"),
                      s->getAttrReal("overlay-texture-opacity"), str(s->getAttrString("panel-color")).c_str(),
                      str(s->getAttrString("panel-gradient-color")).c_str());
        return line;
    }
};

TEST_F(Styles, TheSwitchesGiveTheDerivedAttributes) {
    struct Case {
        Attrs switches;
        const char *derived;
    } cases[] = {
        // The description's defaults: shadows, spotlight and textures on.
        {{{"ui-shadows", "true"}, {"ui-spotlight", "true"}, {"ui-textures", "true"}},
         "shared::is.button 0 0 0 0.66 0.33 1.00 Panel PanelGradient"},
        // Flat panels only.
        {{{"ui-flat-panels", "true"}}, "shared::is.buttonreal 1 1 1 0.00 0.00 0.00 Panel RealisticPanelGradient"},
        // Neither flat panels nor textures; the spotlight off raises the gradient to full.
        {{{"ui-shadows", "true"}, {"ui-spotlight", "true"}},
         "shared::is.button 0 0 0 0.66 0.33 0.33 RealisticPanel RealisticPanelGradient"},
        {{{"ui-shadows", "true"}}, "shared::is.button 1 0 0 1.00 0.33 0.33 RealisticPanel RealisticPanelGradient"},
        // Flat panels with textures.
        {{{"ui-flat-panels", "true"}, {"ui-textures", "true"}, {"ui-spotlight", "true"}},
         "shared::is.buttonreal 0 1 1 0.00 0.00 0.50 Panel PanelGradient"},
        // Switches that do not read as true count as off.
        {{{"ui-textures", "maybe"}}, "shared::is.button 1 1 0 1.00 0.00 0.33 RealisticPanel RealisticPanelGradient"},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        ASSERT_EQ(loadStyle(c.switches), "");
        EXPECT_EQ(derived(), c.derived);
    }
}

TEST_F(Styles, AnySwitchReappliesAllNineWhateverItsValue) {
    ASSERT_EQ(loadStyle({{"ui-shadows", "true"}, {"ui-spotlight", "true"}, {"ui-textures", "true"}}), "");
    const std::string before = derived();
    for (const char *name : {"button-image-set", "is-global-light-hidden", "is-shadow-hidden", "title-frame-spread",
                             "overlay-gradient-opacity", "scroller-shadow-opacity", "overlay-texture-opacity",
                             "panel-color", "panel-gradient-color"})
        ASSERT_EQ(errorMessage(style()->setAttr(name, "7", true)), "");
    // The same value again: every derived attribute is written anew.
    ASSERT_EQ(errorMessage(style()->setAttr("ui-spotlight", "true", true)), "");
    EXPECT_EQ(derived(), before);
    // Another value: the switch reads as set.
    ASSERT_EQ(errorMessage(style()->setAttr("ui-textures", "false", true)), "");
    EXPECT_EQ(derived(), "shared::is.button 0 0 0 0.66 0.33 0.33 RealisticPanel RealisticPanelGradient");
}

TEST_F(Styles, BoundViewsFollowAndAFailingOneStopsTheRest) {
    ASSERT_EQ(loadStyle({{"ui-shadows", "true"}, {"ui-spotlight", "true"}, {"ui-textures", "true"}},
                        {view("panel", {{"color", "{*/ui.style panel-color}"}}),
                         view("shade", {{"is-hidden", "{*/ui.style is-shadow-hidden}"}})}),
              "");
    EXPECT_EQ(str(at("main.panel")->getAttrString("color")), "Panel");
    ASSERT_EQ(errorMessage(style()->setAttr("ui-textures", "false", true)), "");
    EXPECT_EQ(str(at("main.panel")->getAttrString("color")), "RealisticPanel");

    at("main.shade")->failHidden = true;
    const std::vector<std::string> entries = errorEntries(style()->setAttr("ui-shadows", "false", true));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], "hidden failed");
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Sources/UI/CStyle( 65 ) // ui.style"), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Sources/UI/CStyle( 30 ) // ui.style"), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Sources/UI/CStyle( 26 )"), entries.end());
    // What came before the failing one is set; what follows it is not.
    EXPECT_EQ(style()->getAttrInt("is-shadow-hidden"), 1);
    EXPECT_DOUBLE_EQ(style()->getAttrReal("scroller-shadow-opacity"), 0.33);
}

TEST_F(Styles, AChangeMarksTheRootViewOfEveryListedWindow) {
    ASSERT_EQ(loadStyle({{"ui-textures", "true"}}), "");
    // Names that resolve to nothing, or to an object whose parent is no view, are passed over.
    for (const char *name : {"main.window", "third.window", "ui.palette", "second.window"})
        ASSERT_EQ(errorMessage(shared()->addWindow(root->findObject(name))), "");
    releaseObject(root->findObject("third.window"));
    for (const char *name : {"main", "second", "third"})
        at(name)->clearDirty();
    ASSERT_EQ(errorMessage(style()->setAttr("ui-flat-panels", "true", true)), "");
    EXPECT_TRUE(at("main")->isFullyDirty());
    EXPECT_TRUE(at("second")->isFullyDirty());
    EXPECT_FALSE(at("third")->isFullyDirty());
}

TEST_F(Styles, WithNoWindowListedNothingIsMarked) {
    ASSERT_EQ(loadStyle({{"ui-textures", "true"}}), "");
    at("main")->clearDirty();
    ASSERT_EQ(errorMessage(style()->setAttr("ui-shadows", "true", true)), "");
    EXPECT_FALSE(at("main")->isFullyDirty());
}

} // namespace

} // namespace tarn::test
