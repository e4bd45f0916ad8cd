// Where windows stand, on numbers: alignment with its opener, the cursor and the desktop, stored positions
// scaled by the ui-scale, the pull onto a work area and the place a popup asks for under its view.
#include "UI/WindowPlacement.h"

#include "Support/ObjectTreeFixture.h"
#include "Support/ScratchStores.h"

#include "Core/CLocalData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

// Builds an input whose window and root share one size, so each case below needs to set only the
// alignment and the placement data.
CWindowAlignInput sized(const char *alignment, double width, double height) {
    CWindowAlignInput input;
    input.alignment = alignment;
    input.width = input.rootWidth = width;
    input.height = input.rootHeight = height;
    return input;
}

// Packs the position and its two set flags into one vector, so a case is checked by a single
// comparison; a flag reads 1 when the axis was set and 0 when it was left to the system.
std::vector<double> placed(const CWindowAlignResult &r) {
    return {r.x, r.y, r.isXSet ? 1.0 : 0.0, r.isYSet ? 1.0 : 0.0};
}

// The expected points are derived from the window at (100, 200), size 400 x 500, and the new
// window of 120 x 60. Centring over the opener's window gives 240 = 100 + (400 − 120) / 2 and 420
// = 200 + (500 − 60) / 2. Centring under the opener gives 90 = 110 + 40 − 60. "left" gives −20 =
// 100 − 120 and "right" gives 500 = 100 + 400. "cursor" lands 5 right of and 3 below (700, 650).
// "bottom" keeps W and H but sets neither axis.
TEST(WindowPlacement, AlignmentsPlaceAgainstTheOpenerCursorAndDesktop) {
    // The opening view at (10, 300, 80, 20) in a 400 x 500 window at screen (100, 200): W and H are the point
    // under its bottom-left corner.
    auto opened = [](const char *alignment) {
        CWindowAlignInput input = sized(alignment, 120, 60);
        input.window = CPoint{110, 520};
        input.hasOpener = true;
        input.opener = CRect{10, 300, 80, 20};
        input.openerRootWidth = 400;
        input.openerRootHeight = 500;
        input.cursor = CPoint{700, 650};
        return input;
    };
    struct Case {
        CWindowAlignInput input;
        std::vector<double> expected;
    } cases[] = {
        {opened("bottom"), {110, 520, 0, 0}},
        {opened("bottom-center"), {240, 520, 1, 0}},
        {opened("bottom-local-center"), {90, 520, 1, 0}},
        {opened("center"), {240, 420, 1, 1}},
        {opened("center-overlay"), {90, 500, 1, 1}},
        {opened("left"), {-20, 200, 1, 1}},
        {opened("right"), {500, 200, 1, 1}},
        {opened("cursor"), {705, 653, 1, 1}},
    };
    for (const Case &c : cases) {
        CWindowAlignResult result;
        ASSERT_EQ(errorMessage(alignWindow(c.input, result)), "") << str(c.input.alignment);
        EXPECT_TRUE(result.isAligned);
        EXPECT_EQ(placed(result), c.expected) << str(c.input.alignment);
    }
}

// A width of 801 is used so the centring has a half pixel to drop: (1920 − 801) / 2 = 559.5 gives
// 559, and (1080 − 600) / 2 = 240.
TEST(WindowPlacement, AStandAloneMainWindowCentresOnTheDesktopUnlessTheCursorPlacesIt) {
    CWindowAlignInput input = sized("center", 801, 600);
    input.isStandaloneMain = true;
    input.desktopRight = 1920;
    input.desktopBottom = 1080;
    CWindowAlignResult result;
    ASSERT_EQ(errorMessage(alignWindow(input, result)), "");
    EXPECT_EQ(placed(result), std::vector<double>({559, 240, 1, 1}));

    // With the cursor alignment, the desktop plays no part: the window stands at the cursor offset
    // by (5, 3), as for an opened window.
    input.alignment = "cursor";
    input.cursor = CPoint{30, 40};
    ASSERT_EQ(errorMessage(alignWindow(input, result)), "");
    EXPECT_EQ(placed(result), std::vector<double>({35, 43, 1, 1}));
}

// A popup of height 200 with constrain-y 600 stands at y 400, so its bottom edge touches 600. A
// constrain-y of 0 still applies and gives −200, while −1 keeps the window's own y. Non-popups and
// center-overlay ignore constrain-y.
TEST(WindowPlacement, APopupKeepsItsBottomEdgeAtConstrainY) {
    struct Case {
        const char *alignment;
        bool isPopup;
        double constrainY;
        double y;
    } cases[] = {
        {"bottom", true, 600, 400}, {"bottom-local-center", true, 600, 400},
        {"bottom", true, 0, -200},  {"bottom", true, -1, 10},
        {"bottom", false, 600, 10}, {"center-overlay", true, 600, 10},
    };
    for (const Case &c : cases) {
        CWindowAlignInput input = sized(c.alignment, 150, 200);
        input.window = CPoint{5, 10};
        input.isPopup = c.isPopup;
        input.constrainY = c.constrainY;
        CWindowAlignResult result;
        ASSERT_EQ(errorMessage(alignWindow(input, result)), "");
        EXPECT_EQ(result.y, c.y) << c.alignment << " " << c.constrainY;
    }
}

// The alignment text is matched exactly: an empty text, "Center" in capitals and "top" are all
// rejected with the message shown.
TEST(WindowPlacement, AnUnknownAlignmentFailsOnlyOnceTheWindowHasASize) {
    CWindowAlignResult result;
    for (const char *alignment : {"", "Center", "top"}) {
        EXPECT_EQ(errorMessage(alignWindow(sized(alignment, 10, 10), result)),
                  "Invalid window alignment '" + std::string(alignment) + "'");
        EXPECT_FALSE(result.isAligned);
    }
    // When either side is below 1, nothing is aligned and no error is raised, even for "top",
    // which fails above once the window has a size.
    for (double side : {0.0, 0.99}) {
        EXPECT_EQ(errorMessage(alignWindow(sized("top", side, 10), result)), "");
        EXPECT_FALSE(result.isAligned);
        EXPECT_EQ(errorMessage(alignWindow(sized("cursor", 10, side), result)), "");
        EXPECT_FALSE(result.isAligned);
    }
}

// With an owner, the item name is "winpos-<owner>-<name>"; without an owner, it is just
// "winpos-<name>".
TEST(WindowPlacement, StoredPositionsNameTheOwnerAndScaleTheirOffsets) {
    const CString owner("plugin");
    EXPECT_EQ(str(storedPositionName(&owner, "preset-manager")), "winpos-plugin-preset-manager");
    EXPECT_EQ(str(storedPositionName(nullptr, "settings")), "winpos-settings");

    struct Case {
        const char *text;
        bool ok;
        int32_t x, y;
    } cases[] = {
        {"-10 25", true, -10, 25}, {"  7   -3 ", true, 7, -3}, {"0x10 $A", true, 16, 10}, {"#ff abc", true, 255, 0},
        {"12", false, 0, 0},       {"1 2 3", false, 0, 0},     {"", false, 0, 0},
    };
    // The cases require exactly two numbers; one or three numbers fail. Hex is accepted with a 0x,
    // $ or # prefix. The "abc" in "#ff abc" reads as 0 rather than failing the parse.
    for (const Case &c : cases) {
        int32_t x = 0;
        int32_t y = 0;
        EXPECT_EQ(parseStoredPosition(c.text, x, y), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::vector<int32_t>({x, y}), std::vector<int32_t>({c.x, c.y})) << c.text;
        }
    }

    // At ui-scale 1.5 the offset (-10, 25) is (-15, 37.5) from the owner; the position handler takes the
    // integers rounded half away from zero.
    const CPoint place = storedPositionPlace(CPoint{300, 200}, -10, 25, 1.5);
    // The offsets are scaled before being added to the owner: 300 + (−10 × 1.5) = 285 and 200 + 25
    // × 1.5 = 237.5.
    EXPECT_EQ(std::vector<double>({place.x, place.y}), std::vector<double>({285, 237.5}));
    EXPECT_EQ(std::vector<double>({roundHalfAway(place.x - 300), roundHalfAway(place.y - 200)}),
              std::vector<double>({-15, 38}));
    // Written back, the offsets divide by the scale and round half away from zero.
    EXPECT_EQ(str(storedPositionText(CPoint{285, 237.5}, CPoint{300, 200}, 1.5)), "-10 25");
    // (96.5 − 100) / 1.0 = −3.5, which rounds away from zero to −4 rather than to −3.
    EXPECT_EQ(str(storedPositionText(CPoint{96.5, 0}, CPoint{100, 0}, 1.0)), "-4 0");
}

// A stored position goes through the same parse and scaling as above, but is read from the
// process's local store.
TEST(WindowPlacement, AStoredPositionIsReadFromItsStore) {
    ScratchStores stores;
    CApplicationData *store = CLocalData::get();
    store->writeString("winpos-plugin-settings", "-10 25", nullptr);
    store->writeString("winpos-plugin-bad", "-10 25 3", nullptr);
    CPoint place{1, 2};
    ASSERT_TRUE(readStoredPosition(store, "winpos-plugin-settings", CPoint{300, 200}, 1.5, place));
    EXPECT_EQ(std::vector<double>({place.x, place.y}), std::vector<double>({285, 237.5}));
    // Place is reset before the failing reads. A text with three numbers, a missing item and a
    // null store each return false, and together they leave place at (1, 2).
    place = CPoint{1, 2};
    EXPECT_FALSE(readStoredPosition(store, "winpos-plugin-bad", CPoint{300, 200}, 1.5, place));
    EXPECT_FALSE(readStoredPosition(store, "winpos-plugin-missing", CPoint{300, 200}, 1.5, place));
    EXPECT_FALSE(readStoredPosition(nullptr, "winpos-plugin-settings", CPoint{300, 200}, 1.5, place));
    EXPECT_EQ(std::vector<double>({place.x, place.y}), std::vector<double>({1, 2}));
}

// The work area is 1920 x 1040. A window hanging over the bottom is lifted to 1040 − 300 = 740,
// and one hanging over the right is moved to 1920 − 400 = 1520. Windows larger than the area keep
// their top-left corner at (0, 0).
TEST(WindowPlacement, WindowsArePulledOntoTheWorkArea) {
    const CPixelRect work{0, 0, 1920, 1040};
    struct Case {
        CPixelRect window;
        double x, y;
    } cases[] = {
        {{100, 900, 400, 300}, 100, 740}, {{1700, 10, 400, 300}, 1520, 10}, {{-50, -20, 400, 300}, 0, 0},
        {{30, 40, 2500, 1200}, 0, 0},     {{30, 40, 400, 300}, 30, 40},
    };
    for (const Case &c : cases) {
        const CPoint p = keepOnWorkArea(work, c.window);
        EXPECT_EQ(std::vector<double>({p.x, p.y}), std::vector<double>({c.x, c.y})) << c.window.x << "," << c.window.y;
    }
}

// Each value is set from text, as an attribute written in a description would be.
CAttrMap paramsOf(std::vector<std::pair<const char *, const char *>> entries) {
    CAttrMap params;
    for (const auto &[name, value] : entries)
        params.findOrInsert(name)->value.setFromText(value);
    return params;
}

// Each expected string is built from the origin (100, 200) and the view. Case 1 gives y 519 = 200
// + 300 + 20 − 1 and width 77 = 80 − 3. At scale 2, the shifts double (114, 528) and the width is
// 80 / 2 − 3 = 37. With manual coordinates, the shifts apply from the origin (105, 206). Only the
// view at y 300 gets a constrain-y; the views at 30 and 190 do not.
TEST(WindowPlacement, PopupsStandUnderTheirViewOrAboveItInTheLowerHalf) {
    const CPoint origin{100, 200};
    struct Case {
        CRect view;
        std::vector<std::pair<const char *, const char *>> params;
        double scale;
        std::string expected; // window-x window-y constrain-y width
    } cases[] = {
        {{10, 300, 80, 20}, {{"shift-y", "-1"}, {"is-same-width", "true"}, {"width-modif", "-3"}}, 1, "110 519 502 77"},
        {{10, 30, 80, 20}, {{"shift-y", "-1"}, {"is-same-width", "true"}, {"width-modif", "-3"}}, 1, "110 249 - 77"},
        {{10, 300, 80, 20},
         {{"shift-x", "2"}, {"shift-y", "4"}, {"is-same-width", "true"}, {"width-modif", "-3"}},
         2,
         "114 528 484 37"},
        {{10, 300, 80, 20}, {{"is-manual-coords", "true"}, {"shift-x", "5"}, {"shift-y", "6"}}, 1, "105 206 - compact"},
        {{10, 190, 80, 20}, {}, 1, "110 410 - compact"},
    };
    for (const Case &c : cases) {
        const CPopupPlacement p = placePopup(paramsOf(c.params), origin, c.view, 400, c.scale);
        const std::string text = str(CString::fromReal(p.windowX, 0)) + " " + str(CString::fromReal(p.windowY, 0)) +
                                 " " + (p.hasConstrainY ? str(CString::fromReal(p.constrainY, 0)) : "-") + " " +
                                 (p.isSameWidth ? str(CString::fromReal(p.popupWidth, 0)) : "compact");
        EXPECT_EQ(text, c.expected) << c.view.y << " at " << c.scale;
    }
}

// The shift, width, manual-coords, showerror and tag parameters are dropped. The opener and
// window-x are replaced by the computed values. Constrain-y keeps the parameter's 7 while the
// placement has none, and popup-width becomes "compact" when the placement is not same-width.
TEST(WindowPlacement, PopupAttributesDropTheirPlacementParametersAndTakeTheComputedOnes) {
    const CAttrMap params = paramsOf({{"popup-tag", "ui:list"},
                                      {"window-alignment", "bottom"},
                                      {"shift-x", "1"},
                                      {"shift-y", "-1"},
                                      {"width-modif", "-3"},
                                      {"is-same-width", "true"},
                                      {"is-manual-coords", "false"},
                                      {"do-showerror", "true"},
                                      {"tag", "x"},
                                      {"opener", "someone"},
                                      {"window-x", "1"},
                                      {"constrain-y", "7"}});
    CPopupPlacement placement;
    placement.windowX = 110;
    placement.windowY = 519;
    CAttrMap out;
    popupAttributes(params, "main.list", placement, out);
    EXPECT_EQ(mapText(out), "constrain-y=7;opener=main.list;popup-tag=ui:list;popup-width=compact;"
                            "window-alignment=bottom;window-x=110.0000;window-y=519.0000;");
    // The same output map is filled a second time; the computed constrain-y and width now replace
    // the parameter's 7 and "compact".
    placement.hasConstrainY = true;
    placement.constrainY = 502;
    placement.isSameWidth = true;
    placement.popupWidth = 77;
    popupAttributes(params, "main.list", placement, out);
    EXPECT_EQ(out.find("constrain-y")->value.getReal(), 502);
    EXPECT_EQ(out.find("popup-width")->value.getReal(), 77);
}

} // namespace
} // namespace tarn::test
