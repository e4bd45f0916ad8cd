// The interface-scale row: the button of the nearest factor follows the setting without writing it; a click
// stores the button's percentage as a factor with four decimals; titles that do not read count as 0.
#include "UI/Controls/CSelectorScale.h"

#include "Support/SelectorTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

class ScaleSelector : public Selectors {
protected:
    // Builds a title list named ui-scale-titles beside the row and points the row at it with
    // "^ui-scale-titles"; entries in more replace the default attributes of the same name.
    std::string loadScale(std::vector<std::string> titles, Attrs more = {}) {
        return loadRow({titleList("ui-scale-titles", std::move(titles)),
                        element("ui:selector-scale", "scale",
                                selectorAttrs(overrideAttrs({{"button-title-list", "^ui-scale-titles"},
                                                             {"scale", "{*/main.data.ui-scale scale}"},
                                                             {"shared-attribute", "main.data.ui-scale"}},
                                                            more)))});
    }
    CSelectorScale *scale() { return dynamic_cast<CSelectorScale *>(selector("main.scale")); }
};

// Titles 80%, 100% and 125% give factors 0.8, 1.0 and 1.25. For 1.1 the distances are 0.1 and
// 0.15, so 1.0 wins. For 1.125 both distances are 0.125 and the lower factor is kept. The values
// 0, "0,8" and "big" all land on the first button, and 5 lands on the last.
TEST_F(ScaleSelector, TheNearestFactorIsActiveTheLowerOfTwoEquallyNear) {
    ASSERT_EQ(loadScale({"80%", "100%", "125%"}), "");
    CSelectorScale *s = scale();
    // The default "1.0" of the setting.
    EXPECT_EQ(activeFlags(s), "010");
    struct Case {
        const char *scale;
        const char *flags;
    } cases[] = {{"1.0", "010"}, {"1.1", "010"}, {"1.2", "001"}, {"1.125", "010"},
                 {"0", "100"},   {"5", "001"},   {"0,8", "100"}, {"big", "100"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        // Setting the scale directly moves the active button only; the check at the end of the
        // test shows that the store still holds nothing.
        EXPECT_EQ(errorMessage(s->setAttr("scale", c.scale, true)), "");
        EXPECT_EQ(activeFlags(s), c.flags);
    }
    EXPECT_EQ(localItem("ui-scale"), "<none>");
}

TEST_F(ScaleSelector, AClickStoresTheFactorWithFourDecimals) {
    ASSERT_EQ(loadScale({"80%", "100%", "125%"}), "");
    CSelectorScale *s = scale();
    EXPECT_EQ(click(s, 2), "");
    // A click on 125% stores 125 / 100 = 1.25, written with four decimals.
    EXPECT_EQ(localItem("ui-scale"), "1.2500");
    EXPECT_EQ(deliver(), "");
    EXPECT_EQ(attr(s, "scale"), "1.2500");
    EXPECT_EQ(activeFlags(s), "001");
    EXPECT_EQ(click(s, 0), "");
    EXPECT_EQ(localItem("ui-scale"), "0.8000");

    // Neither the active button again nor a release that names no button writes anything.
    CLocalData::get()->writeString("ui-scale", "Marker", nullptr);
    // Drops the queued deliveries, so the marker written above never comes back to the row through
    // its binding.
    delivering.queued.clear();
    EXPECT_EQ(click(s, 0), "");
    CAttrMap params;
    params.findOrInsert("index")->value.setFromText("x");
    // The index "x" names no button, so the row is cleared and nothing is written.
    EXPECT_EQ(errorMessage(s->runEvent("button-released", params)), "");
    EXPECT_EQ(activeFlags(s), "000");
    EXPECT_EQ(localItem("ui-scale"), "Marker");
}

TEST_F(ScaleSelector, TitlesThatDoNotReadCountAsZero) {
    // "Auto" and "125 %" (space before the sign) read as 0, while "1,5%" reads as 1.5% = 0.015.
    // Against the default 1.0, the nearest factor is therefore 0.015 on the last button.
    ASSERT_EQ(loadScale({"Auto", "125 %", "1,5%"}), "");
    CSelectorScale *s = scale();
    EXPECT_DOUBLE_EQ(s->factorOf(0), 0.0);
    EXPECT_DOUBLE_EQ(s->factorOf(1), 0.0);
    EXPECT_DOUBLE_EQ(s->factorOf(2), 0.015);
    EXPECT_EQ(activeFlags(s), "001");
    EXPECT_EQ(click(s, 1), "");
    EXPECT_EQ(localItem("ui-scale"), "0.0000");
}

// The empty row has no titles, so it has no active button. The plain row has no shared-attribute,
// so its click only moves the active button.
TEST_F(ScaleSelector, WithoutButtonsNoneIsActiveAndWithoutTheSettingNothingIsStored) {
    ASSERT_EQ(loadRow({titleList("titles", {"80%", "100%", "125%"}), titleList("no-titles", {}),
                       element("ui:selector-scale", "empty",
                               selectorAttrs({{"button-title-list", "^no-titles"},
                                              {"scale", "1.0"},
                                              {"shared-attribute", "main.data.ui-scale"}})),
                       element("ui:selector-scale", "plain",
                               selectorAttrs({{"button-title-list", "^titles"}, {"scale", "1.25"}}))}),
              "");
    CSelector *empty = selector("main.empty");
    EXPECT_EQ(empty->buttonCount(), 0);
    EXPECT_EQ(attr(empty, "active-button"), "-1");
    CSelector *plain = selector("main.plain");
    EXPECT_EQ(activeFlags(plain), "001");
    EXPECT_EQ(click(plain, 0), "");
    EXPECT_EQ(activeFlags(plain), "100");
    EXPECT_EQ(localItem("ui-scale"), "<none>");
}

} // namespace
} // namespace tarn::test
