// Dynamic palettes: colours by name from tables of linked entry objects, picked by position.
#include "Other/CDynamicPalette.h"

#include "Core/CClassRegistry.h"
#include "Core/CObject.h"
#include "Other/CDynamicColor.h"
#include "Support/DebugLogCapture.h"
#include "Support/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

namespace tarn::test {
namespace {

using Lines = std::vector<std::string>;

// Types of the tests' own: the system creates no dynamic palettes.
void ensureDynamicPaletteTypes() {
    // call_once registers the types once per process, however many times SetUp runs across tests.
    static std::once_flag once;
    std::call_once(once, [] {
        CClassRegistry &registry = CClassRegistry::global();
        // An empty registry is filled with the built-in classes first, so the test types are added
        // beside them and not in their place.
        if (registry.classCount() == 0) {
            EXPECT_EQ(registry.fill(), nullptr);
        }
        const CRegistryRecord table[] = {
            {"test:dynamic-palette", CDynamicPalette::create, CObject::buildAttrTable},
            {"test:dynamic-color", CDynamicColor::create, CObject::buildAttrTable},
        };
        for (const CRegistryRecord &entry : table) {
            // A type name that already has a creator is skipped, so registering again changes
            // nothing.
            if (registry.findCreator(entry.typeName) != nullptr)
                continue;
            // Like the compiled-in class records, these live until the process ends.
            auto *record = new CObjectClass();
            // The builder fills the class record before registerCreator takes it.
            entry.builder(record);
            EXPECT_EQ(CObject::registerCreator(entry.typeName, entry.creator, record), nullptr);
        }
    });
}

// A colour told apart by its opacity.
CColor tagged(double opacity) {
    // makeGrey gives the colour a ramp, and the opacity then serves as the tag that lookUp
    // reports.
    CColor color;
    color.makeGrey();
    color.opacity = opacity;
    return color;
}

// Each test gets a fresh root with one palette child named "palette", and tear-down releases the
// root.
class DynamicPaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureDynamicPaletteTypes();
        root = new CObject();
        root->initRoot();
        palette = static_cast<CDynamicPalette *>(add(root, "test:dynamic-palette", "palette"));
    }
    void TearDown() override { releaseObject(root); }

    CObject *add(CObject *parent, const char *tag, const char *name) {
        CObject *child = nullptr;
        // addChild reports failure as an error chain; an empty entry list means the child was made
        // and returned through the out pointer.
        EXPECT_EQ(entries(parent->addChild(&child, tag, name, false)), Lines{});
        return child;
    }

    // An entry of the palette whose list holds colours of the given opacities.
    CDynamicColor *entry(const char *name, std::initializer_list<double> opacities) {
        auto *made = static_cast<CDynamicColor *>(add(palette, "test:dynamic-color", name));
        for (double opacity : opacities)
            made->appendColor(tagged(opacity));
        return made;
    }

    // The opacity of the colour found, -1 for the palette's default colour.
    double lookUp(const char *name, double position) {
        const CColor *color = palette->getColor(name, position);
        EXPECT_NE(color, nullptr);
        // The result is compared by address with the default colour, so a miss never passes for a
        // found colour. -1 cannot clash with a tag, because the tags here lie between 0 and 1.
        return color == &palette->getDefaultColor() ? -1.0 : color->opacity;
    }

    CObject *root = nullptr;
    CDynamicPalette *palette = nullptr;
};

TEST_F(DynamicPaletteTest, APositionPicksTheRoundedStepAndAStepOutsideTheFirstColour) {
    ASSERT_TRUE(palette->setColorList("Three", entry("three", {0.1, 0.2, 0.3})));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double position;
        double expected;
    };
    // Positions sit on both sides of each boundary: 0.24 still gives the first colour and 0.25 the
    // second. Negative, too large, NaN and huge positions all fall back to the first colour.
    const Case cases[] = {
        {0.0, 0.1},   {0.24, 0.1}, {0.25, 0.2}, {0.5, 0.2}, {1.0, 0.3},   {2.0, 0.1}, // step 4
        {-0.25, 0.1}, {-0.3, 0.1}, {1.3, 0.1},  {nan, 0.1}, {1e300, 0.1}, {-1e300, 0.1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        // The capture shows that positions outside the list are not logged as misses.
        DebugLogCapture log;
        EXPECT_EQ(lookUp("Three", c.position), c.expected);
        EXPECT_EQ(log.lines(), Lines{});
    }
}

TEST_F(DynamicPaletteTest, LinksAreFollowedToTheLastEntry) {
    CDynamicColor *first = entry("first", {0.1});
    CDynamicColor *second = entry("second", {0.2});
    entry("third", {0.3, 0.35});
    // A delegate path names the palette, then the child. The links first → second → third make
    // both the list and the named colour resolve to third's colours.
    first->setDelegatePath("palette.second");
    second->setDelegatePath("palette.third");
    ASSERT_TRUE(palette->setColorList("Chain", first));
    ASSERT_TRUE(palette->setColor("Named", second));
    // Position 1.0 picks the last of third's two colours, 0.35; position 0.0 on "Named" gives
    // third's first, 0.3.
    EXPECT_EQ(lookUp("Chain", 1.0), 0.35);
    EXPECT_EQ(lookUp("Named", 0.0), 0.3);

    // A link to nothing, or to an object that is no entry, ends the chain where it is.
    second->setDelegatePath("palette.nowhere");
    // A broken link leaves second as the last entry, so its own colour 0.2 is used.
    EXPECT_EQ(lookUp("Chain", 0.0), 0.2);
    // "core:object" makes a child that is no CDynamicColor, and the lookup handles it like a
    // missing target.
    add(palette, "core:object", "plain");
    second->setDelegatePath("palette.plain");
    EXPECT_EQ(lookUp("Chain", 0.0), 0.2);
    second->setDelegatePath("");
    EXPECT_EQ(lookUp("Chain", 0.0), 0.2);
}

// A two-entry cycle and a self link "." must both end. Which member of the cycle is reached is not
// fixed, so either 0.1 or 0.2 passes.
TEST_F(DynamicPaletteTest, LinksInACircleEndWithoutHanging) {
    CDynamicColor *first = entry("first", {0.1});
    CDynamicColor *second = entry("second", {0.2});
    first->setDelegatePath("palette.second");
    second->setDelegatePath("palette.first");
    CDynamicColor *self = entry("self", {0.5});
    self->setDelegatePath(".");
    ASSERT_TRUE(palette->setColorList("Circle", first));
    ASSERT_TRUE(palette->setColorList("Self", self));
    const double found = lookUp("Circle", 0.0);
    EXPECT_TRUE(found == 0.1 || found == 0.2) << found;
    EXPECT_EQ(lookUp("Self", 0.0), 0.5);
}

// An entry registered through setColor yields its single colour, when set, in place of its list.
TEST_F(DynamicPaletteTest, TheSingleColourOfANamedEntryTakesPrecedence) {
    CDynamicColor *plain = entry("plain", {0.1, 0.2});
    CDynamicColor *single = entry("single", {0.1, 0.2});
    const CColor only = tagged(0.9);
    single->setSingleColor(&only);
    ASSERT_TRUE(palette->setColor("Plain", plain));
    ASSERT_TRUE(palette->setColor("Single", single));
    EXPECT_EQ(lookUp("Plain", 1.0), 0.2);
    EXPECT_EQ(lookUp("Single", 1.0), 0.9);
    // The list table does not look at single colours, and is asked first.
    ASSERT_TRUE(palette->setColorList("Single", single));
    EXPECT_EQ(lookUp("Single", 1.0), 0.2);
    // Through a link the single colour of the entry reached counts.
    plain->setDelegatePath("palette.single");
    EXPECT_EQ(lookUp("Plain", 0.0), 0.9);
    // Clearing the single colour with null brings back the reached entry's list, whose first
    // colour is 0.1.
    single->setSingleColor(nullptr);
    EXPECT_EQ(lookUp("Plain", 0.0), 0.1);
}

// Empty lists and empty colour entries fall back without a log line. An unknown name logs once,
// with the palette's name as context after " // ".
TEST_F(DynamicPaletteTest, UnknownNamesAndEmptyEntriesGetTheDefaultColour) {
    ASSERT_TRUE(palette->setColorList("EmptyList", entry("empty-list", {})));
    ASSERT_TRUE(palette->setColor("EmptyColor", entry("empty-color", {})));
    const CColor &fallback = palette->getDefaultColor();
    // The default colour is fully opaque, and its ramp maps red 200 to 200.
    EXPECT_EQ(fallback.opacity, 1.0);
    ASSERT_NE(fallback.ramp(), nullptr);
    EXPECT_EQ(fallback.red(200), 200);
    {
        DebugLogCapture log;
        EXPECT_EQ(lookUp("EmptyList", 0.5), -1.0);
        EXPECT_EQ(lookUp("EmptyColor", 0.5), -1.0);
        EXPECT_EQ(log.lines(), Lines{});
    }
    DebugLogCapture log;
    EXPECT_EQ(lookUp("Missing", 0.0), -1.0);
    EXPECT_EQ(log.lines(), Lines{"Color not found: 'Missing' // palette"});
}

// A palette built with new and initRoot has no name, so the miss is logged without the " // "
// context.
TEST_F(DynamicPaletteTest, APaletteWithoutNameLogsNoContext) {
    auto *unnamed = new CDynamicPalette();
    unnamed->initRoot();
    DebugLogCapture log;
    EXPECT_EQ(unnamed->getColor("Missing", 0.0), &unnamed->getDefaultColor());
    EXPECT_EQ(log.lines(), Lines{"Color not found: 'Missing'"});
    // This palette lies outside the fixture's tree, so the test releases it itself.
    releaseObject(unnamed);
}

// Only the palette's own children may enter its tables; both setters refuse an entry that hangs
// under root.
TEST_F(DynamicPaletteTest, OnlyChildrenAreEnteredAndAReleasedChildLeavesTheTables) {
    CDynamicColor *own = entry("own", {0.4});
    auto *elsewhere = static_cast<CDynamicColor *>(add(root, "test:dynamic-color", "elsewhere"));
    EXPECT_FALSE(palette->setColorList("Foreign", elsewhere));
    EXPECT_FALSE(palette->setColor("Foreign", elsewhere));
    ASSERT_TRUE(palette->setColorList("Own", own));
    ASSERT_TRUE(palette->setColor("Own2", own));
    EXPECT_EQ(lookUp("Own", 0.0), 0.4);

    // Releasing the entry drops both names it filled, and each later lookup logs a miss.
    releaseObject(own);
    DebugLogCapture log;
    EXPECT_EQ(lookUp("Own", 0.0), -1.0);
    EXPECT_EQ(lookUp("Own2", 0.0), -1.0);
    EXPECT_EQ(log.lines(), (Lines{"Color not found: 'Own' // palette", "Color not found: 'Own2' // palette"}));

    // Null takes a name out.
    CDynamicColor *again = entry("again", {0.6});
    ASSERT_TRUE(palette->setColorList("Again", again));
    // The removal itself reports success.
    ASSERT_TRUE(palette->setColorList("Again", nullptr));
    EXPECT_EQ(lookUp("Again", 0.0), -1.0);
}

TEST_F(DynamicPaletteTest, ALongNameIsCutInTheLogLine) {
    // A name of 3000 characters is far longer than the log's text limit.
    const std::string name(3000, 'n');
    DebugLogCapture log;
    EXPECT_EQ(lookUp(name.c_str(), 0.0), -1.0);
    // The prefix "Color not found: '" is 18 characters, so the name fills the rest of the message,
    // the closing quote is cut off, and the context follows.
    ASSERT_EQ(log.lines().size(), 1u);
    // The message is cut at its own limit, and the line with the context stays within the line limit.
    EXPECT_EQ(log.lines()[0], "Color not found: '" + std::string(kDebugLogTextLimit - 18, 'n') + " // palette");
}

} // namespace
} // namespace tarn::test
