// Colour swatches: numbered palette colour names taken once from the children that declare "is-color".
#include "UI/CColorSwatch.h"

#include "Support/ObjectTreeFixture.h"
#include "Support/SharedTreeLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {

namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;

class Swatches : public ObjectTree {
protected:
    // Wraps each attribute list in a "core:object" child named "color" under one "ui:color-swatch"
    // named "swatch", and loads that under root with no error expected. It returns null if
    // "swatch" is missing or is not a CColorSwatch.
    CColorSwatch *load(std::vector<Attrs> children) {
        std::vector<TestElement> colors;
        for (Attrs &attrs : children)
            colors.push_back(element("core:object", "color", std::move(attrs)));
        TestElement description;
        description.children.push_back(element("ui:color-swatch", "swatch", {}, std::move(colors)));
        EXPECT_EQ(errorMessage(loader.load(root, description)), "");
        return dynamic_cast<CColorSwatch *>(root->findObject("swatch"));
    }
    // Flattens colors() into "key=value;" text in the order colors() yields it, so a whole table
    // is checked in one comparison. A swatch with no entries gives "".
    static std::string entries(const CColorSwatch *swatch) {
        std::string text;
        for (const auto &entry : swatch->colors())
            text += std::to_string(entry.key) + "=" + str(entry.value) + ";";
        return text;
    }

    DescriptionLoader loader;
};

TEST_F(Swatches, EntriesComeFromTheChildrenThatAreColours) {
    struct Case {
        const char *what;
        std::vector<Attrs> children;
        std::string entries;
    } cases[] = {
        {"no is-color, or false, is ignored",
         {{{"index", "1"}, {"color", "Custom1"}},
          {{"is-color", "false"}, {"index", "2"}, {"color", "Custom2"}},
          {{"is-color", "true"}, {"index", "4"}, {"color", "Custom4"}}},
         "4=Custom4;"},
        {"the later of two children with one index wins",
         {{{"is-color", "true"}, {"index", "3"}, {"color", "Early"}},
          {{"is-color", "true"}, {"index", "1"}, {"color", "One"}},
          {{"is-color", "true"}, {"index", "3"}, {"color", "Late"}}},
         "1=One;3=Late;"},
        {"no index stores under 0, no colour the empty name",
         {{{"is-color", "true"}, {"color", "Zero"}}, {{"is-color", "true"}, {"index", "7"}}},
         "0=Zero;7=;"},
        {"an unconvertible index counts as 0", {{{"is-color", "true"}, {"index", "x"}, {"color", "Bad"}}}, "0=Bad;"},
        {"no children", {}, ""},
    };
    // TearDown then SetUp give each case a fresh tree, so a swatch or its entries from one case
    // cannot reach the next.
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        CColorSwatch *swatch = load(c.children);
        ASSERT_NE(swatch, nullptr) << c.what;
        EXPECT_EQ(entries(swatch), c.entries) << c.what;
    }
}

// An index no child declared (3) and a negative index (-1) both read as the empty name.
TEST_F(Swatches, AnUndeclaredIndexGivesTheEmptyNameAndLaterChangesAreNotFollowed) {
    CColorSwatch *swatch = load({{{"is-color", "true"}, {"index", "0"}, {"color", "Custom1"}},
                                 {{"is-color", "true"}, {"index", "7"}, {"color", "Custom8"}}});
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(str(swatch->colorName(7)), "Custom8");
    EXPECT_EQ(str(swatch->colorName(3)), "");
    EXPECT_EQ(str(swatch->colorName(-1)), "");
    // Changes the colour of the child with index 0 after loading; the swatch still reports the
    // name it took at load time.
    ASSERT_EQ(errorMessage(swatch->getChild(0)->setAttr("color", "Other", true)), "");
    EXPECT_EQ(str(swatch->colorName(0)), "Custom1");
}

} // namespace

} // namespace tarn::test
