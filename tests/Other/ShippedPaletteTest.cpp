// The five shipped colour schemes as the library embeds them: each reads whole and in place, holds exactly the
// colour names and gradients the views look up, writes back to the same bytes, keeps its translucent colours
// few and on the agreed opacities, and shows the palette chooser's icons alike.
#include "Core/CMemoryReader.h"
#include "Core/CResourceReader.h"
#include "Other/CPalette.h"
#include "Support/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

// Each scheme is one instance of the fixture and one part of the icon names;
// ShippedPalettesTogether takes the first entry as the reference the other four must match.
const char *const kSchemes[] = {"Blue", "Default", "Green", "Military", "Red"};
// Every embedded scheme must be exactly this many bytes, checked together with the reader ending
// with no bytes left.
constexpr size_t kFileBytes = 678750;

// A run of base names: prefix + number for each number in [from, to] + tail, or prefix + tail alone when
// from is 0.
struct BaseNames {
    // from 0 must go with to 0, because expectedNames runs n from from to to and would otherwise
    // yield the same base again, which add() flags as a duplicate; {"CustomSpec", 1, 16, ""} gives
    // CustomSpec1 to CustomSpec16.
    const char *prefix;
    int32_t from, to;
    const char *tail;
};

// Each base in bases is expected bare and as base + "_" + each suffix, so b bases with s suffixes
// add b × (s + 1) names.
struct NameGroup {
    std::vector<BaseNames> bases;
    std::vector<const char *> suffixes;
};

// The eight groups yield 385 names: 100 hover-only bases give 200, the six active-state bases 24,
// the 19 ButtonText and Custom bases with five suffixes 114, and the remaining groups 16, 16, 7, 3
// and 5.
std::vector<NameGroup> nameGroups() {
    std::vector<BaseNames> hoverOnly;
    for (const char *name : {"Action",
                             "ActionAlt",
                             "ActionAltText",
                             "ActionError",
                             "ActionErrorText",
                             "ActionText",
                             "Background",
                             "BackgroundText",
                             "Border",
                             "ButtonAB",
                             "ButtonABText",
                             "ButtonABTextInactive",
                             "Bypass",
                             "CSBackground",
                             "CSPoint",
                             "CSPointNum",
                             "CSPointNumText",
                             "CSPointOff",
                             "CSPointUnderlay",
                             "CSReadouts",
                             "CSReadoutsGrey",
                             "CSReadoutsGreyText",
                             "CSReadoutsText",
                             "CSSegment",
                             "CSSegmentUnderlay",
                             "CSSelectBG",
                             "CSSelectLine",
                             "CSSliderBar",
                             "CSSliderBarPit",
                             "CSSliderBarUnderlay",
                             "CrosshairLine",
                             "Custom10",
                             "Default",
                             "Disabled",
                             "DisabledText",
                             "GraphCurrentAltLines",
                             "GraphCurrentLines",
                             "GraphLines",
                             "GraphSummaryAltLines",
                             "GraphSummaryLines",
                             "GraphWeightedLines",
                             "HIDIcon",
                             "HIDIcon[2]",
                             "HoveredParagraph",
                             "Indicator",
                             "Knob",
                             "KnobCaption",
                             "KnobIndicator",
                             "KnobLabels",
                             "KnobLabelsText",
                             "KnobText",
                             "LevelMeter",
                             "LevelMeterBGLines",
                             "LevelMeterGraph",
                             "LevelMeterGraph2",
                             "LevelMeterPeak",
                             "LevelMeterPeakRed",
                             "LevelMeterThreshold",
                             "LevelMeterWaveform",
                             "LevelMeterWaveform2",
                             "Line",
                             "ListItemMarker",
                             "OfflineRender",
                             "Panel",
                             "PanelGradient",
                             "PanelText",
                             "PanelTexture",
                             "RealisticPanel",
                             "RealisticPanelGradient",
                             "RealisticPanelText",
                             "ScrollerBarNeutralBG",
                             "ScrollerButton",
                             "Selection",
                             "SelectionText",
                             "Shadow",
                             "ShadowLight",
                             "ShadowLightCS",
                             "SpectrumGroup",
                             "SpectrumMain",
                             "TitleFrame",
                             "TitleFrameText",
                             "WindowBlocker",
                             "WindowTitle",
                             "WindowTitleText"})
        hoverOnly.push_back({name, 0, 0, ""});
    hoverOnly.push_back({"CustomSpec", 1, 16, ""});

    std::vector<BaseNames> activeStates;
    for (const char *name :
         {"AlarmText", "ButtonUnderlayText", "BypassText", "Checkbox", "CheckboxTick", "OfflineRenderText"})
        activeStates.push_back({name, 0, 0, ""});
    // The palette chooser's icon names, with the same states, come from iconNames().

    return {
        {hoverOnly, {"Hover"}},
        {activeStates, {"Active", "ActiveHover", "Hover"}},
        {{{"ButtonText", 0, 0, ""}, {"Custom", 1, 9, ""}, {"Custom", 1, 9, "Text"}},
         {"Active", "ActiveHover", "Error", "ErrorHover", "Hover"}},
        {{{"ScrollerBar", 0, 0, ""},
          {"ScrollerBarEdge", 0, 0, ""},
          {"ScrollerBarNeutral", 0, 0, ""},
          {"ScrollerBarNeutralEdge", 0, 0, ""}},
         {"Hilite", "HiliteHover", "Hover"}},
        {{{"ComplexButton", 0, 0, ""}, {"ComplexButtonText", 0, 0, ""}},
         {"Active", "ActiveError", "ActiveErrorHover", "ActiveHover", "Error", "ErrorHover", "Hover"}},
        {{{"Button", 0, 0, ""}}, {"Active", "ActiveHover", "ActiveHoverHover", "Error", "ErrorHover", "Hover"}},
        {{{"ButtonABIndicator", 0, 0, ""}}, {"Hover", "HoverHover"}},
        {{{"ButtonUnderlay", 0, 0, ""}}, {"Active", "ActiveHover", "ActiveHoverHover", "Hover"}},
    };
}

// Maps each gradient to its step count; the steps must appear as colours named name|0 to
// name|count-1, eight gradients of 32 and two of 64 giving 384 such colours, while the gradient
// names themselves are not expected as colours.
const std::map<std::string, int32_t> kGradients = {
    {"Alarm", 32},
    {"Alarm_Active", 32},
    {"Alarm_ActiveHover", 32},
    {"Alarm_Hover", 32},
    {"Bypass_Active", 32},
    {"Bypass_ActiveHover", 32},
    {"LevelMeterZoneGradient", 64},
    {"LevelMeterZoneGradient_Hover", 64},
    {"OfflineRender_Active", 32},
    {"OfflineRender_ActiveHover", 32},
};

// The palette chooser's icon names of every scheme, with their state suffixes.
std::vector<std::string> iconNames() {
    // Five schemes, four parts and four suffixes give 80 names such as PalIconRedOuter_Hover; here
    // each suffix carries its own underscore, and the empty suffix gives the bare name.
    std::vector<std::string> names;
    for (const char *scheme : kSchemes)
        for (const char *part : {"", "Inner", "Outer", "Text"})
            for (const char *suffix : {"", "_Active", "_ActiveHover", "_Hover"})
                names.push_back(std::string("PalIcon") + scheme + part + suffix);
    return names;
}

// Collects every colour name a scheme must hold: 385 from the groups, 80 icons and 384 gradient
// steps, 849 in all.
std::set<std::string> expectedNames() {
    std::set<std::string> names;
    // Inserting a name twice fails the running test, so overlapping lists cannot shrink the set
    // without notice.
    auto add = [&names](const std::string &name) { EXPECT_TRUE(names.insert(name).second) << name; };
    for (const NameGroup &group : nameGroups())
        for (const BaseNames &run : group.bases)
            for (int32_t n = run.from; n <= run.to; ++n) {
                // The number is written only for runs starting above 0: {"Custom", 1, 9, "Text"}
                // at n = 3 gives Custom3Text, while {"Button", 0, 0, ""} gives Button.
                const std::string base = run.prefix + (run.from > 0 ? std::to_string(n) : "") + run.tail;
                add(base);
                for (const char *suffix : group.suffixes)
                    add(base + "_" + suffix);
            }
    for (const std::string &name : iconNames())
        add(name);
    for (const auto &[name, steps] : kGradients)
        for (int32_t step = 0; step < steps; ++step)
            add(name + "|" + std::to_string(step));
    return names;
}

// The embedded blob of that name: its length word, then its bytes.
Bytes embedded(const std::string &name) {
    // Walks tarnEmbeddedResources up to the record with a null blob, matching the name exactly.
    for (const CEmbeddedResource *record = tarnEmbeddedResources; record->blob != nullptr; ++record)
        if (name == record->name) {
            const unsigned char *b = record->blob;
            // The length is little-endian, so a blob of 678750 bytes starts 0x5E 0x5B 0x0A 0x00;
            // b[3] is widened to unsigned first because an unsigned char promotes to int, where a
            // top byte of 128 or more shifted by 24 would not fit.
            const uint32_t size = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
            return Bytes(b + 4, b + 4 + size);
        }
    // An unknown name gives an empty blob rather than an error here.
    return {};
}

// The name embedded() looks for, e.g. "Green" becomes ../../../Gfx/Palettes/Green.pal.
std::string resourceName(const char *scheme) { return std::string("../../../Gfx/Palettes/") + scheme + ".pal"; }

// Runs every test below once per scheme; SetUp reads the palette straight from m_bytes, and the
// colours' ramps point into those bytes.
class ShippedPaletteTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        m_bytes = embedded(resourceName(GetParam()));
        CMemoryReader reader(m_bytes.data(), static_cast<int32_t>(m_bytes.size()));
        // An empty message means the read succeeded; otherwise ASSERT_EQ ends the test before its
        // body runs.
        ASSERT_EQ(message(m_palette.read(reader)), "");
        // Zero here means the read consumed the whole blob.
        m_bytesLeft = reader.bytesLeft();
    }

    // Declared before m_palette, so it is destroyed after the palette whose ramps point into it.
    Bytes m_bytes;
    CPalette m_palette;
    int64_t m_bytesLeft = -1;
};

TEST_P(ShippedPaletteTest, ReadsInPlaceToItsLastByte) {
    EXPECT_EQ(m_bytes.size(), kFileBytes);
    EXPECT_EQ(m_bytesLeft, 0);
    const uint8_t *begin = m_bytes.data(), *end = begin + m_bytes.size();
    for (const auto &entry : m_palette.getColors()) {
        const uint8_t *ramp = entry.value->resourceRamp();
        // Each ramp must lie wholly inside the blob, from its first byte at or after begin to its
        // last of kRampBytes before end.
        EXPECT_TRUE(ramp != nullptr && ramp >= begin && ramp + CColor::kRampBytes <= end) << text(entry.key);
        EXPECT_EQ(entry.value->ownedRamp(), nullptr) << text(entry.key);
    }
}

TEST_P(ShippedPaletteTest, HoldsExactlyTheNamesTheViewsLookUp) {
    std::set<std::string> names;
    for (const auto &entry : m_palette.getColors())
        names.insert(text(entry.key));
    const std::set<std::string> expected = expectedNames();
    // 385 group names, 80 icon names and 384 gradient steps.
    EXPECT_EQ(expected.size(), 849u);
    std::vector<std::string> missing, extra;
    // Both inputs are sorted sets, as set_difference needs; missing holds expected names the
    // scheme lacks and extra the ones it holds beyond them, and comparing each with an empty
    // vector prints the offenders.
    std::set_difference(expected.begin(), expected.end(), names.begin(), names.end(), std::back_inserter(missing));
    std::set_difference(names.begin(), names.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(extra, std::vector<std::string>{});
}

TEST_P(ShippedPaletteTest, EveryGradientHasItsStepsAndNoMore) {
    std::map<std::string, int32_t> gradients;
    for (const auto &entry : m_palette.getGradients())
        gradients[text(entry.key)] = entry.value;
    // Map equality checks the gradient names and every step count at once.
    EXPECT_EQ(gradients, kGradients);
    for (const auto &[name, steps] : kGradients) {
        for (int32_t step = 0; step < steps; ++step)
            EXPECT_NE(m_palette.getColors().find(CString((name + "|" + std::to_string(step)).c_str())), nullptr)
                << name << "|" << step;
        // A colour at index steps, one past the last, would be a step too many.
        EXPECT_EQ(m_palette.getColors().find(CString((name + "|" + std::to_string(steps)).c_str())), nullptr) << name;
        // The ends of the position range pick the first and the last step.
        EXPECT_EQ(m_palette.getColor(CString(name.c_str()), 0.0),
                  m_palette.getColors().find(CString((name + "|0").c_str()))->value);
        EXPECT_EQ(m_palette.getColor(CString(name.c_str()), 1.0),
                  m_palette.getColors().find(CString((name + "|" + std::to_string(steps - 1)).c_str()))->value);
    }
}

// Writing the read palette back must reproduce the embedded blob byte for byte.
TEST_P(ShippedPaletteTest, WritesBackToTheSameBytes) { EXPECT_TRUE(written(m_palette) == m_bytes); }

TEST_P(ShippedPaletteTest, FewColoursAreTranslucentAndOnlyAtAgreedOpacities) {
    const std::set<double> allowed = {0.0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.65, 0.7, 0.75, 0.8};
    int32_t translucent = 0;
    for (const auto &entry : m_palette.getColors()) {
        const double opacity = entry.value->opacity;
        if (opacity == 1.0)
            continue;
        ++translucent;
        EXPECT_EQ(allowed.count(opacity), 1u) << text(entry.key) << " opacity " << opacity;
    }
    // Each scheme has between 32 and 34 translucent colours.
    EXPECT_GE(translucent, 32);
    EXPECT_LE(translucent, 34);
    // The palette's default colour must match the colour named Default in opacity and ramp bytes;
    // memcmp compares contents, so the two need not be the same object.
    const CColor *named = m_palette.getColors().find(CString("Default"))->value;
    EXPECT_EQ(named->opacity, 1.0);
    ASSERT_NE(m_palette.getDefaultColor(), nullptr);
    EXPECT_EQ(m_palette.getDefaultColor()->opacity, 1.0);
    EXPECT_EQ(std::memcmp(m_palette.getDefaultColor()->ramp(), named->ramp(), CColor::kRampBytes), 0);
}

// Shaded images rely on every ramp growing lighter (or staying) from entry 0 to the colour at entry 255.
TEST_P(ShippedPaletteTest, RampsGrowLighterTowardTheColour) {
    for (const auto &entry : m_palette.getColors()) {
        const CColor &c = *entry.value;
        for (int32_t i = 1; i < 256; ++i) {
            // No red, green or blue channel may fall from one of the 256 entries to the next;
            // ASSERT_TRUE stops at the first colour that breaks this rather than reporting every
            // entry.
            ASSERT_TRUE(c.red(i) >= c.red(i - 1) && c.green(i) >= c.green(i - 1) && c.blue(i) >= c.blue(i - 1))
                << text(entry.key) << " at entry " << i;
        }
    }
}

// Names each instance after its scheme, e.g.
// Schemes/ShippedPaletteTest.WritesBackToTheSameBytes/Red.
INSTANTIATE_TEST_SUITE_P(Schemes, ShippedPaletteTest, ::testing::ValuesIn(kSchemes),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// The chooser shows each scheme's own colours in its icon, so it looks the same whichever scheme is in use;
// everything else belongs to the scheme, and the schemes do differ.
TEST(ShippedPalettesTogether, IconsAreAlikeAndPanelsDiffer) {
    // Each blob is kept for the whole test beside the palette read from it.
    std::vector<Bytes> bytes;
    std::vector<std::unique_ptr<CPalette>> palettes;
    for (const char *scheme : kSchemes) {
        bytes.push_back(embedded(resourceName(scheme)));
        palettes.push_back(std::make_unique<CPalette>());
        ASSERT_EQ(message(readFrom(*palettes.back(), bytes.back())), "") << scheme;
    }
    // Looks a colour up by name in one palette, giving null when absent.
    auto colour = [&](size_t palette, const std::string &name) {
        const auto *entry = palettes[palette]->getColors().find(CString(name.c_str()));
        return entry != nullptr ? entry->value : nullptr;
    };
    // Every icon colour must exist in each scheme and equal the first scheme's, Blue, in opacity
    // and in all ramp bytes.
    for (const std::string &name : iconNames()) {
        const CColor *first = colour(0, name);
        ASSERT_NE(first, nullptr) << name;
        for (size_t p = 1; p < palettes.size(); ++p) {
            const CColor *other = colour(p, name);
            ASSERT_NE(other, nullptr) << name;
            EXPECT_EQ(other->opacity, first->opacity) << name << " in " << kSchemes[p];
            EXPECT_EQ(std::memcmp(other->ramp(), first->ramp(), CColor::kRampBytes), 0)
                << name << " in " << kSchemes[p];
        }
    }
    // All ten pairs of schemes must differ in their Panel ramp.
    for (size_t a = 0; a < palettes.size(); ++a)
        for (size_t b = a + 1; b < palettes.size(); ++b)
            EXPECT_NE(std::memcmp(colour(a, "Panel")->ramp(), colour(b, "Panel")->ramp(), CColor::kRampBytes), 0)
                << kSchemes[a] << " and " << kSchemes[b];
}

} // namespace
} // namespace tarn::test
