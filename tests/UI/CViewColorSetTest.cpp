// View colour sets: names built from the base name, colour and slot names and colour states, resolved
// against the root set's palette, with fallbacks for unknown names, bad indices and missing palettes.
#include "UI/CViewColorSet.h"

#include "Core/CMemoryReader.h"
#include "Other/CColor.h"
#include "Other/CPalette.h"
#include "Support/DebugLogCapture.h"
#include "Support/GraphicDataBytes.h"
#include "Support/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Lines = std::vector<std::string>;

// Each test reads the same eleven-colour palette from built bytes and hangs it on m_root; the sets
// under test point their root colours at m_root and resolve their names against that palette.
class ViewColorSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_bytes = paletteBytes({{"Default", 1.0, 1},
                                {"Disabled", 1.0, 2},
                                {"DisabledText", 1.0, 3},
                                {"Panel", 1.0, 4},
                                {"Panel_Hover", 1.0, 5},
                                {"Knob", 1.0, 6},
                                {"KnobText", 1.0, 7},
                                {"KnobText_Hover", 1.0, 8},
                                {"CSSegment", 1.0, 9},
                                {"ButtonABIndicator", 1.0, 10},
                                {"ButtonABIndicator_Hover", 1.0, 11}},
                               {});
        CMemoryReader reader(m_bytes.data(), static_cast<int32_t>(m_bytes.size()));
        // Reading must report nothing; a fatal failure here in SetUp skips the test body before
        // any lookup runs.
        ASSERT_EQ(entries(m_palette.read(reader)), Lines{});
        m_root.setPalette(&m_palette);
        // m_root is its own root colour set, so lookups that reach it end at m_palette.
        m_root.setRootColors(&m_root);
    }

    // The palette's name for a colour, "<default>" for its default.
    std::string nameOf(const CColor &color) const {
        // Matches by address, not by value: a colour counts as a palette entry only if it is that
        // very object, so the built-in fallback and colours of another palette come back as
        // "<other>".
        for (const auto &entry : m_palette.getColors())
            if (entry.value == &color)
                return text(entry.key);
        return &color == m_palette.getDefaultColor() ? "<default>" : "<other>";
    }

    DataBytes m_bytes;
    // Declared before m_root, so it is destroyed after m_root and m_root never outlives the
    // palette it points at.
    CPalette m_palette;
    CViewColorSet m_root;
};

// Names join by plain concatenation: base "Knob" plus colour name "Text" looks up "KnobText",
// while a leading slash, as in "/CSSegment", drops the base and uses the rest alone. A selected
// state adds "_" and its name, so "ButtonAB" + "Indicator" under "Hover" gives
// "ButtonABIndicator_Hover".
TEST_F(ViewColorSetTest, NamesCombineTheBaseNameSlotsAndStates) {
    CViewColorSet set;
    set.setRootColors(&m_root);
    set.setBaseName("Knob");
    set.setColorName(1, "Text");
    set.setColorName(2, "/CSSegment");
    EXPECT_EQ(nameOf(set.getColor(0)), "Knob");
    EXPECT_EQ(nameOf(set.getColor(1)), "KnobText");
    EXPECT_EQ(nameOf(set.getColor(2)), "CSSegment");
    EXPECT_EQ(nameOf(*set.disabledColor()), "Disabled");
    EXPECT_EQ(nameOf(*set.disabledTextColor()), "DisabledText");

    CViewColorSet button;
    button.setRootColors(&m_root);
    button.setBaseName("ButtonAB");
    button.setSlotName(1, "Indicator");
    button.selectState("Hover");
    EXPECT_EQ(nameOf(button.getSlotColor(1)), "ButtonABIndicator_Hover");
    button.selectState("");
    EXPECT_EQ(nameOf(button.getSlotColor(1)), "ButtonABIndicator");
    // Colour 1 was already resolved as "KnobText"; selecting a state afterwards still changes the
    // answer, so an earlier lookup is not kept past a state change.
    set.selectState("Hover");
    EXPECT_EQ(nameOf(set.getColor(1)), "KnobText_Hover");
}

// Colour 3 builds "PanelUnknown", which the palette lacks: the lookup answers the palette default
// and hasColor reports false.
TEST_F(ViewColorSetTest, UnknownNamesGiveTheDefaultAndHaveNoColour) {
    CViewColorSet set;
    set.setRootColors(&m_root);
    set.setBaseName("Panel");
    set.setColorName(3, "Unknown");
    DebugLogCapture log;
    EXPECT_EQ(nameOf(set.getColor(3)), "<default>");
    EXPECT_FALSE(set.hasColor(3));
    EXPECT_TRUE(set.hasColor(0));
    // Names 1 and 2 stay empty and resolve the base colour itself.
    EXPECT_EQ(nameOf(set.getColor(1)), "Panel");
    EXPECT_FALSE(set.hasColor(4));
    // Only the getColor miss is logged; hasColor on the same index adds no line.
    EXPECT_EQ(log.lines(), Lines{"Color not found: 'PanelUnknown'"});
}

// The empty state is the starting one: selecting it leaves a resolved set clean, while "Hover" is
// new, marks the set dirty and brings the number of known states to 2.
TEST_F(ViewColorSetTest, StatesAreAddedOnceAndRebuildBothTables) {
    CViewColorSet set;
    set.setRootColors(&m_root);
    set.setBaseName("Panel");
    set.getColor(0);
    EXPECT_FALSE(set.isDirty());
    set.selectState("");
    EXPECT_FALSE(set.isDirty());
    set.selectState("Hover");
    EXPECT_TRUE(set.isDirty());
    EXPECT_EQ(nameOf(set.getSlotColor(0)), "Panel_Hover");
    EXPECT_EQ(set.stateCount(), 2);
    // A new palette at the root reaches the set without telling it.
    CPalette other;
    const DataBytes bytes = paletteBytes({{"Default", 1.0, 20}, {"Panel_Hover", 1.0, 21}}, {});
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(entries(other.read(reader)), Lines{});
    // The replacement holds only Default and Panel_Hover, and "Hover" is still selected, so colour
    // 0 must now come from it as "Panel_Hover".
    m_root.setPalette(&other);
    EXPECT_EQ(&set.getColor(0), other.getColor("Panel_Hover", 0.0));
    // Restored before other goes out of scope, so m_root does not keep its address past this
    // block.
    m_root.setPalette(&m_palette);
}

// Bad indices are refused with their log line and answered with the default colour; a set without any
// palette answers with a built-in colour instead of nothing.
TEST_F(ViewColorSetTest, BadIndicesAndMissingPalettesFallBack) {
    // Each bad index below, whether read or written, is refused and logged once, in call order.
    CViewColorSet set;
    set.setRootColors(&m_root);
    set.setBaseName("Knob");
    DebugLogCapture log;
    EXPECT_EQ(nameOf(set.getColor(5)), "<default>");
    EXPECT_EQ(nameOf(set.getColor(-1)), "<default>");
    EXPECT_EQ(nameOf(set.getSlotColor(-3)), "<default>");
    set.setColorName(-1, "Text");
    set.setSlotName(-2, "Text");
    set.setSlotName(CViewColorSet::kMaxNames, "Text");
    // Both counts stay at 1: none of the refused names was stored.
    EXPECT_EQ(set.colorNameCount(), 1);
    EXPECT_EQ(set.slotNameCount(), 1);
    // Slot index 4096 is kMaxNames itself and is refused, so that bound is exclusive.
    EXPECT_EQ(log.lines(), (Lines{"WRONG COLOR INDEX 5", "WRONG COLOR INDEX -1", "WRONG SLOT INDEX -3",
                                  "WRONG COLOR INDEX -1", "WRONG SLOT INDEX -2", "WRONG SLOT INDEX 4096"}));

    // bare has neither palette nor root colours; orphan reaches it as its root, so its lookup logs
    // the missing palette, then refuses index 0, and answers the built-in fallback colour, which
    // is fully opaque.
    CViewColorSet bare;
    CViewColorSet orphan;
    orphan.setRootColors(&bare);
    DebugLogCapture bareLog;
    const CColor &fallback = orphan.getColor(0);
    EXPECT_EQ(&fallback, &CViewColorSet::fallbackColor());
    EXPECT_EQ(fallback.opacity, 1.0);
    EXPECT_EQ(fallback.red(200), 200);
    EXPECT_FALSE(orphan.hasColor(0));
    // With no root at all the lookup stops earlier, logging that the root colours are missing
    // before refusing slot 0.
    CViewColorSet rootless;
    EXPECT_EQ(&rootless.getSlotColor(0), &CViewColorSet::fallbackColor());
    EXPECT_EQ(bareLog.lines(),
              (Lines{"PALETTE IS NULL", "WRONG COLOR INDEX 0", "RootColors IS NULL", "WRONG SLOT INDEX 0"}));
}

} // namespace
} // namespace tarn::test
