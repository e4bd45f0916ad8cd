// The colour-scheme row: one button per palette object under "shared::pal", coloured after it; the stored
// scheme shows as the active button without being written; a click on another palette stores its name.
#include "UI/Controls/CSelectorPalette.h"

#include "Support/SelectorTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

class PaletteSelector : public Selectors {
protected:
    void addPalettes(std::vector<const char *> names) {
        CObject *pal = add(shared, "core:object", "pal");
        for (const char *name : names)
            add(pal, "core:object", name);
    }
    static TestElement row() {
        return element("ui:selector-palette", "schemes",
                       selectorAttrs({{"palette-name", "{*/main.data.ui-color-scheme palette-name}"},
                                      {"shared-attribute", "main.data.ui-color-scheme"}}));
    }
    CSelectorPalette *schemes() { return dynamic_cast<CSelectorPalette *>(selector("main.schemes")); }
};

TEST_F(PaletteSelector, TheStoredSchemeIsShownAndAClickStoresAnother) {
    addPalettes({"Military", "Default", "Red", "Blue", "Green"});
    ASSERT_EQ(loadRow({row()}), "");
    CSelectorPalette *s = schemes();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(attr(s, "button-count"), "5");
    EXPECT_EQ(buttonAttrs(s, "color"), (std::vector<std::string>{"PalIconMilitary", "PalIconDefault", "PalIconRed",
                                                                 "PalIconBlue", "PalIconGreen"}));
    EXPECT_EQ(buttonAttrs(s, "title"), (std::vector<std::string>(5, "?")));
    // The default scheme is active, and nothing is written until the user clicks.
    EXPECT_EQ(activeFlags(s), "10000");
    EXPECT_EQ(localItem("ui-color-scheme"), "<none>");

    EXPECT_EQ(click(s, 3), "");
    EXPECT_EQ(localItem("ui-color-scheme"), "Blue");
    EXPECT_EQ(activeFlags(s), "00010");
    // The stored name comes back through the shared attribute and the binding: the same button stays.
    EXPECT_EQ(deliver(), "");
    EXPECT_EQ(attr(s, "palette-name"), "Blue");
    EXPECT_EQ(activeFlags(s), "00010");

    // Clicking the active button again writes nothing (the marker stays in the store).
    CLocalData::get()->writeString("ui-color-scheme", "Marker", nullptr);
    delivering.queued.clear();
    EXPECT_EQ(click(s, 3), "");
    EXPECT_EQ(localItem("ui-color-scheme"), "Marker");
}

TEST_F(PaletteSelector, ANameFollowsTheSettingAndMatchesExactly) {
    addPalettes({"Military", "Default", "Red", "Blue", "Green"});
    ASSERT_EQ(loadRow({row()}), "");
    CSelectorPalette *s = schemes();
    struct Case {
        const char *stored;
        const char *flags;
    } cases[] = {{"Red", "00100"}, {"blue", "00000"}, {"Green", "00001"}, {"Militar", "00000"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        CLocalData::get()->writeString("ui-color-scheme", c.stored, nullptr);
        EXPECT_EQ(deliver(), "");
        EXPECT_EQ(activeFlags(s), c.flags);
        // Following the setting never writes it.
        EXPECT_EQ(localItem("ui-color-scheme"), c.stored);
    }
}

TEST_F(PaletteSelector, AnEmptyPaletteFolderGivesNoButtons) {
    addPalettes({});
    ASSERT_EQ(loadRow({row()}), "");
    CSelectorPalette *s = schemes();
    EXPECT_EQ(s->buttonCount(), 0);
    EXPECT_EQ(attr(s, "button-count"), "0");
    EXPECT_EQ(s->activeButton(), -1);
}

TEST_F(PaletteSelector, WithoutPalettesTheRowFailsToLoad) {
    EXPECT_EQ(loadRow({row()}), "Unable to locate palette object 'shared::pal'.");
}

} // namespace
} // namespace tarn::test
