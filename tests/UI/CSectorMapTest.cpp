// The sector grid of a window: its size, the sectors a rectangle reaches, membership in z order, hit tests,
// the static-layer cache rules and what a render frame redraws.
#include "UI/CSectorMap.h"

#include "Support/FrameBufferTestSupport.h"
#include "Support/ViewTree.h"

#include "Platform/Surface.h"
#include "UI/CViewColorSet.h"
#include "UI/CViewDrawSlot.h"
#include "UI/RenderClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {

namespace {

// Fills a window rectangle through a draw slot of its own, so that its edges round as every slot's do, and
// counts its draws. A null colour draws nothing.
class CRectView : public CView {
public:
    // Factory for the registry table in registerRectView: builds the view and gives it the class
    // record it was registered with.
    static CObject *create(CObjectClass *record) {
        auto *view = new CRectView();
        view->setClassRecord(record);
        return view;
    }
    // Counts and records every call, even those that then paint nothing, so tests can count draws
    // per sector or see which colour state each draw ran in.
    void draw() override {
        ++draws;
        statesDrawn.push_back(colorSet()->currentState());
        // Checked before the null test, so a view with whiteState set gets a colour even when
        // colour was left null.
        if (whiteState >= 0)
            colour = colorSet()->currentState() == whiteState ? whiteColour : blackColour;
        if (colour == nullptr || drawTarget() == nullptr)
            return;
        // A fresh slot per draw turns the window-space paint rectangle into pixel pieces, one for
        // each sector it reaches.
        CViewDrawSlot slot;
        slot.requested = paint;
        slot.updatePixelRect();
        // Only the piece for the sector being drawn matters; null means the rectangle reaches no
        // pixel of this sector.
        const CPixelRect *piece = slot.pieceAt(sectorColumn(), sectorRow());
        if (piece == nullptr)
            return;
        // Intersects the piece with the sector's clip; an empty intersection paints nothing.
        const CPixelRect &c = sectorClip();
        const int32_t left = std::max(piece->x, c.x);
        const int32_t top = std::max(piece->y, c.y);
        const int32_t right = std::min(piece->x + piece->width, c.x + c.width);
        const int32_t bottom = std::min(piece->y + piece->height, c.y + c.height);
        if (right > left && bottom > top)
            drawTarget()->fillRect({left, top, right - left, bottom - top}, colour, 255, totalDrawOpacity());
    }
    // Window coordinates; tests set it to the area the view should cover.
    CRect paint;
    const CColor *colour = nullptr;
    int32_t draws = 0;
    // With whiteState set, the colour follows the colour state: white in that one, black in any other.
    std::vector<int32_t> statesDrawn;
    // -1 turns state-driven colouring off.
    int32_t whiteState = -1;
    const CColor *whiteColour = nullptr;
    const CColor *blackColour = nullptr;
};

// Registers the base test view types first, then the rect view under "test:rect-view"; the table
// ends with a terminator entry whose functions are null.
void registerRectView() {
    registerViewTestTypes();
    static const CRegistryRecord table[] = {
        {"test:rect-view", CRectView::create, CView::buildAttrTable},
        {"", nullptr, nullptr},
    };
    registerTestTypes(table);
}

TestElement rectView(const char *name, Attrs attrs = {}, std::vector<TestElement> children = {}) {
    return element("test:rect-view", name, std::move(attrs), std::move(children));
}

// Flattens a range as first and last column, then first and last row, so whole ranges compare in
// one EXPECT_EQ.
std::vector<int32_t> rangeOf(const CSectorMap::Range &r) {
    return {r.firstColumn, r.lastColumn, r.firstRow, r.lastRow};
}
std::vector<int32_t> rectOf(const CPixelRect &r) { return {r.x, r.y, r.width, r.height}; }

class SectorMaps : public Views {
protected:
    // White and black are flat colour ramps at full opacity, shared by every test through their
    // addresses.
    void SetUp() override {
        Views::SetUp();
        registerRectView();
        fillFlatRamp(white, 255, 255, 255, 1.0);
        fillFlatRamp(black, 0, 0, 0, 1.0);
    }
    void TearDown() override {
        // Clears any injected surface failure, so a test that makes resize fail cannot leak that
        // failure into the next one.
        platform::setSurfaceStepFailure(platform::SurfaceStep::none, 0);
        Views::TearDown();
    }
    CSectorMap *map() { return at("main")->sectorMap(); }
    // Looks up by full path; dynamic_cast yields null if the object found is not a view.
    CView *cv(const char *path) { return dynamic_cast<CView *>(root->findObject(path)); }
    CRectView *rectAt(const char *path) { return dynamic_cast<CRectView *>(root->findObject(path)); }
    // One render frame as the window runs it, the window's share included.
    std::vector<std::string> frame() {
        // The frame number rises each call so every render runs as a new frame.
        EXPECT_EQ(errorMessage(map()->renderFrame(at("main"), ++frameNumber)), "");
        std::vector<std::string> redrawn;
        // Read before endFrame closes the frame; each entry is "column,row".
        for (const CSectorMap::Position &p : map()->redrawnSectors())
            redrawn.push_back(std::to_string(p.column) + "," + std::to_string(p.row));
        map()->endFrame();
        return redrawn;
    }
    // Sectors are 128 pixels square: x >> 7 picks the column and x & 127 the offset inside it,
    // e.g. x = 141 reads pixel 13 of column 1.
    Pixel pixel(int32_t x, int32_t y) { return pixelOf(map()->sectorAt(x >> 7, y >> 7)->bitmap, x & 127, y & 127); }

    CColor white;
    CColor black;
    int32_t frameNumber = 0;
};

TEST_F(SectorMaps, GridSizesFollowTheRoundedSizePlusOne) {
    ASSERT_EQ(load({}), "");
    struct Case {
        double width, height;
        int32_t columns, rows;
    } cases[] = {{640, 384, 6, 4}, {594, 215, 5, 2}, {743, 269, 6, 3},
                 {256, 10, 3, 1},  {0, 0, 1, 1},     {127.4, 127.6, 1, 2}};
    for (const Case &c : cases) {
        ASSERT_EQ(errorMessage(map()->resize(at("main"), c.width, c.height)), "");
        EXPECT_EQ(map()->columns(), c.columns) << c.width;
        EXPECT_EQ(map()->rows(), c.rows) << c.height;
        // A resize marks every sector of the new grid dirty.
        EXPECT_EQ(map()->dirtySectors().count(), c.columns * c.rows) << c.width;
        // Closes each case's frame before the next resize.
        map()->endFrame();
    }
}

TEST_F(SectorMaps, SectorRangesClampIntoTheGridAndEndAtTheLastPixel) {
    ASSERT_EQ(load({}), "");
    EXPECT_TRUE(map()->getSectorRange({0, 0, 50, 50}).isEmpty()) << "no grid yet";
    ASSERT_EQ(errorMessage(map()->resize(at("main"), 640, 384)), "");
    struct Case {
        CRect rect;
        std::vector<int32_t> range;
    } cases[] = {
        {{-300, 10, 200, 10}, {0, 0, 0, 0}},    {{0.5, 0, 128, 10}, {0, 1, 0, 0}},
        {{0, 0, 128, 128}, {0, 0, 0, 0}},       {{0, 0, 128.6, 128}, {0, 1, 0, 0}},
        {{600, 300, 5000, 5000}, {4, 5, 2, 3}}, {{0, 0, 0.000009, 10}, {0, -1, 0, -1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rangeOf(map()->getSectorRange(c.rect)), c.range) << c.rect.x << " " << c.rect.width;

    map()->endFrame();
    // A rectangle wholly left of the window still dirties column 0, as its range clamps there; the
    // empty range that follows dirties nothing more.
    map()->invalidateRect({-300, 10, 200, 10});
    ASSERT_EQ(map()->dirtySectors().count(), 1);
    EXPECT_EQ(map()->dirtySectors()[0].column, 0);
    map()->invalidateRect({0, 0, 0.000009, 10});
    EXPECT_EQ(map()->dirtySectors().count(), 1);
}

TEST_F(SectorMaps, HitTestsRoundIntoOneSectorAndWalkTheZOrderDownwards) {
    // a and b share one z-index: b joins the sectors later, so it lies on top.
    ASSERT_EQ(
        load({view("a", {{"placement", "overlay"},
                         {"outer-border", "L10 T10"},
                         {"width", "50"},
                         {"height", "50"},
                         {"z-index", "100001"}}),
              view("b", {{"placement", "overlay"}, {"outer-border", "L30 T30"}, {"width", "50"}, {"height", "50"}}),
              view("deco", {{"placement", "overlay"},
                            {"outer-border", "L200 T10"},
                            {"width", "50"},
                            {"height", "50"},
                            {"is-decorative", "true"},
                            {"hint", "Gain"}}),
              view("h",
                   {{"placement", "overlay"},
                    {"outer-border", "L300 T10"},
                    {"width", "60"},
                    {"height", "60"},
                    {"hint", "Output"}},
                   {view("kid", {{"placement", "overlay"}, {"width", "20"}, {"height", "20"}})})}),
        "");
    ASSERT_EQ(at("main.a")->zIndex(), at("main.b")->zIndex());
    ASSERT_EQ(errorMessage(map()->resize(at("main"), 400, 300)), "");
    struct Case {
        double x, y;
        bool forHint;
        const char *found;
    } cases[] = {
        {40, 40, false, "main.b"},    {15, 15, false, "main.a"},      {-0.4, 10, false, "main"},
        {-0.6, 10, false, nullptr},   {400, 10, false, nullptr},      {399.9, 10, false, "main"},
        {59.9, 20, false, "main.a"},  {60, 20, false, "main"},        {210, 20, false, "main"},
        {210, 20, true, "main.deco"}, {305, 15, false, "main.h.kid"}, {305, 15, true, "main.h"},
        {40, 40, true, nullptr},
    };
    // The root's area starts at 0: a point left of it is in sector (0, 0) but inside no view.
    cases[2].found = nullptr;
    // The 400-wide grid ends before x = 400, and -0.6 rounds to column -1; both miss every sector.
    for (const Case &c : cases) {
        CView *found = map()->getViewAt(c.x, c.y, c.forHint);
        EXPECT_EQ(found == nullptr ? std::string("null") : str(found->getFullName()),
                  std::string(c.found == nullptr ? "null" : c.found))
            << c.x << "," << c.y << " hint " << c.forHint;
    }
    // Drawing runs the other way: a before b.
    const CSectorMap::CSector *sector = map()->sectorAt(0, 0);
    // Each sector keeps its views per z-index, each list in the order the views joined.
    const auto *list = sector->views.find(at("main.a")->zIndex())->value;
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ((*list)[0], at("main.a"));
    EXPECT_EQ((*list)[1], at("main.b"));
}

// A view that no ancestor clips reaches left of the window: a point at -0.4 rounds into sector (0, 0) and
// finds it there; one at -0.6 rounds to -1 and lies outside the grid.
TEST_F(SectorMaps, PointsJustLeftOfTheWindowRoundIntoTheFirstSector) {
    ASSERT_EQ(load({view("left", {{"placement", "overlay"},
                                  {"outer-border", "L-10 T100"},
                                  {"width", "50"},
                                  {"height", "50"},
                                  {"unclip-level", "1"}})}),
              "");
    // unclip-level lets the view reach left of the window; its clip must reach past -0.6, so the
    // null at -0.6 comes from rounding, not from the view's edge.
    ASSERT_LT(at("main.left")->viewArea()->clipRect().x, -0.6);
    ASSERT_EQ(errorMessage(map()->resize(at("main"), 400, 300)), "");
    EXPECT_EQ(map()->getViewAt(-0.4, 110, false), at("main.left"));
    EXPECT_EQ(map()->getViewAt(-0.6, 110, false), nullptr);
    EXPECT_EQ(map()->getViewAt(0, 110, false), at("main.left"));
}

// Of two overlapping views with one z-index, the one that joined the sector later is drawn over the other.
TEST_F(SectorMaps, EqualZIndicesDrawInTheOrderTheViewsJoined) {
    ASSERT_EQ(
        load({rectView("a", {{"placement", "overlay"},
                             {"outer-border", "L10 T10"},
                             {"width", "50"},
                             {"height", "50"},
                             {"z-index", "100001"}}),
              rectView("b",
                       {{"placement", "overlay"}, {"outer-border", "L30 T30"}, {"width", "50"}, {"height", "50"}})}),
        "");
    ASSERT_EQ(cv("main.a")->zIndex(), cv("main.b")->zIndex());
    rectAt("main.a")->colour = &white;
    rectAt("main.a")->paint = {10, 10, 50, 50};
    rectAt("main.b")->colour = &black;
    rectAt("main.b")->paint = {30, 30, 50, 50};
    ASSERT_EQ(errorMessage(map()->resize(at("main"), 400, 300)), "");
    frame();
    // 20,20 lies only in a; 40,40 lies in both.
    EXPECT_EQ(pixel(20, 20)[2], 255);
    EXPECT_EQ(pixel(40, 40)[2], 0) << "b lies on top";
    EXPECT_EQ(map()->getViewAt(40, 40, false), cv("main.b"));
}

TEST_F(SectorMaps, StaticAndDynamicChangesReachTheCacheOnlyThroughTheStaticLayer) {
    ASSERT_EQ(
        load({rectView("panel", {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}}),
              rectView("knob", {{"placement", "overlay"},
                                {"outer-border", "L20 T20"},
                                {"width", "200"},
                                {"height", "40"},
                                {"is-dynamic", "true"}}),
              rectView("lid",
                       {{"placement", "overlay"}, {"outer-border", "L150 T10"}, {"width", "20"}, {"height", "20"}})}),
        "");
    ASSERT_EQ(errorMessage(map()->resize(at("main"), 400, 300)), "");
    // 400 by 300 gives 4 columns (401 / 128 rounded up) and 3 rows (301 / 128), all 12 redrawn on
    // the first frame.
    EXPECT_EQ(frame().size(), 12u);
    CSectorMap::CSector *first = map()->sectorAt(0, 0);
    CSectorMap::CSector *second = map()->sectorAt(1, 0);
    ASSERT_TRUE(first->isCacheValid && second->isCacheValid);
    EXPECT_TRUE(map()->isInStaticLayer({0, 0}, cv("main.panel")));
    // The knob is dynamic, so it stays out of the static layer that the sector cache holds.
    EXPECT_FALSE(map()->isInStaticLayer({0, 0}, cv("main.knob")));
    // lid lies above the dynamic knob in (1, 0): not in that static layer.
    EXPECT_FALSE(map()->isInStaticLayer({1, 0}, cv("main.lid")));

    // A dynamic view's change only marks the sector dirty; the cache keeps the static layer.
    map()->invalidateViewRect({20, 20, 10, 10}, cv("main.knob"));
    EXPECT_TRUE(first->isCacheValid);
    EXPECT_EQ(map()->dirtySectors().count(), 1);
    // A static view's change in the same sector drops the cache, and the next frame redraws only
    // that sector.
    map()->invalidateViewRect({20, 20, 10, 10}, cv("main.panel"));
    EXPECT_FALSE(first->isCacheValid);
    EXPECT_EQ(frame(), std::vector<std::string>({"0,0"}));

    // Moving the static lid out of (1, 0), above a dynamic view there, only adds its old rectangle.
    ASSERT_EQ(errorMessage(cv("main.lid")->setAttr("outer-border", "L10 T200", true)), "");
    ASSERT_EQ(errorMessage(cv("main.lid")->relayout()), "");
    EXPECT_TRUE(second->isCacheValid);
    // The old lid rectangle, 150..170, is what the next frame will redraw in (1, 0).
    EXPECT_EQ(std::vector<double>({second->dirtyRect.x, second->dirtyRect.width}), std::vector<double>({150, 20}));
    frame();
    // Moving the panel out of (0, 0), where nothing dynamic lies below it, drops that cache.
    ASSERT_EQ(errorMessage(cv("main.panel")->setAttr("outer-border", "L200", true)), "");
    ASSERT_EQ(errorMessage(cv("main.panel")->relayout()), "");
    EXPECT_FALSE(first->isCacheValid);
    frame();

    // Hiding a static view throws whole sectors away; hiding a dynamic one leaves them to its rectangle.
    ASSERT_EQ(errorMessage(cv("main.knob")->setAttr("is-hidden", "true", true)), "");
    // The knob's old area, 20..220 across, reaches column 1, yet that sector keeps its cache.
    EXPECT_TRUE(map()->sectorAt(1, 0)->isCacheValid);
    frame();
    ASSERT_EQ(errorMessage(cv("main.lid")->setAttr("is-hidden", "true", true)), "");
    // The lid now lies at 10..30 by 200..220, inside sector (0, 1), whose cache is dropped.
    EXPECT_FALSE(map()->sectorAt(0, 1)->isCacheValid);
}

TEST_F(SectorMaps, ASameCountResizeRedrawsNothingAndOtherCountsRedrawEverySectorInFull) {
    ASSERT_EQ(load({rectView("panel", {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}})}), "");
    ASSERT_EQ(errorMessage(map()->resize(at("main"), 400, 300)), "");
    frame();
    CSectorMap::CSector *kept = map()->sectorAt(1, 1);
    // 420 by 310 still gives 4 columns and 3 rows, so the grid is kept as it is.
    ASSERT_EQ(errorMessage(map()->resize(at("main"), 420, 310)), "");
    EXPECT_EQ(map()->dirtySectors().count(), 0);
    EXPECT_TRUE(frame().empty());
    ASSERT_EQ(errorMessage(map()->resize(at("main"), 600, 300)), "");
    // Growing to 600 wide (5 columns) keeps existing sector objects but drops their caches and
    // dirties all 15.
    EXPECT_EQ(map()->sectorAt(1, 1), kept);
    EXPECT_FALSE(kept->isCacheValid);
    EXPECT_EQ(map()->dirtySectors().count(), 15);
    // Column 4 lies beyond the 400-pixel root: nothing to draw there, so no redraw and no window update.
    EXPECT_EQ(frame().size(), 12u);
    EXPECT_TRUE(map()->sectorAt(3, 2)->wasFullRedraw);
    EXPECT_FALSE(map()->sectorAt(4, 2)->isCacheValid);
}

TEST_F(SectorMaps, AFailedResizeLeavesAnEmptyGridThatTheNextResizeRebuilds) {
    ASSERT_EQ(load({rectView("panel", {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}})}), "");
    ASSERT_EQ(errorMessage(map()->resize(at("main"), 200, 100)), "");
    frame();
    // Makes the surface step that creates a sector bitmap fail with code 8, so the resize below
    // fails part way.
    platform::setSurfaceStepFailure(platform::SurfaceStep::createSection, 8);
    CError *error = map()->resize(at("main"), 400, 300);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(errorMessage(error).find("CreateDIBSection() error 8"), std::string::npos);
    // After the failure the map is left with a 0 by 0 grid and is not mid-rebuild.
    EXPECT_FALSE(map()->isRebuilding());
    EXPECT_EQ(map()->columns(), 0);
    EXPECT_EQ(map()->rows(), 0);
    EXPECT_EQ(map()->sectorAt(0, 0), nullptr);
    // Every operation finds no sector; the frame draws nothing.
    map()->invalidateRect({0, 0, 400, 300});
    // With no sectors, invalidation, moves and hit tests find nothing and must not fail.
    map()->moveView(cv("main.panel"), {0, 0, 400, 300}, {0, 0, 400, 300});
    EXPECT_EQ(map()->getViewAt(10, 10, false), nullptr);
    EXPECT_TRUE(frame().empty());

    platform::setSurfaceStepFailure(platform::SurfaceStep::none, 0);
    ASSERT_EQ(errorMessage(map()->resize(at("main"), 400, 300)), "");
    EXPECT_EQ(map()->columns() * map()->rows(), 12);
    EXPECT_EQ(frame().size(), 12u);
    // The first 200 by 100 frame drew the panel in 2 sectors (201 / 128 rounds up to 2 columns,
    // 101 / 128 to 1 row); the rebuilt grid adds 12.
    EXPECT_EQ(rectAt("main.panel")->draws, 12 + 2);
}

TEST_F(SectorMaps, RestoreRectanglesReachTheLastPixelASlotDraws) {
    struct Case {
        CRect dirty;
        int32_t column, row;
        std::vector<int32_t> restored;
    } cases[] = {
        {{130.2, 5, 10, 10}, 1, 0, {2, 5, 11, 11}},     {{130.9, 5, 10.6, 10}, 1, 0, {2, 5, 12, 11}},
        {{10.2, 10.7, 0.5, 0.5}, 0, 0, {10, 10, 1, 1}}, {{120, 0, 20, 10}, 1, 0, {0, 0, 13, 11}},
        {{120, 0, 20, 10}, 0, 0, {120, 0, 8, 11}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rectOf(CSectorMap::restoreRect(c.dirty, c.column, c.row)), c.restored) << c.dirty.x;
}

TEST_F(SectorMaps, ADirtySectorWithAValidCacheRestoresItsRectangleAndRedrawsTheDynamicViews) {
    ASSERT_EQ(
        load({rectView("panel", {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}}),
              rectView("knob",
                       {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}, {"is-dynamic", "true"}})}),
        "");
    CRectView *panel = rectAt("main.panel");
    CRectView *knob = rectAt("main.knob");
    panel->colour = &black;
    panel->paint = {0, 0, 400, 300};
    knob->colour = &white;
    // The slot for this rectangle paints up to pixel 141 and not 142, as the two pixel checks
    // after the first frame confirm.
    knob->paint = {130.9, 5, 10.6, 10};
    ASSERT_EQ(errorMessage(map()->resize(at("main"), 400, 300)), "");
    frame();
    EXPECT_EQ(pixel(141, 5), (Pixel{255, 255, 255, 0}));
    EXPECT_EQ(pixel(142, 5), (Pixel{0, 0, 0, 0}));
    const int32_t panelDraws = panel->draws;

    // The knob goes; its old rectangle comes back from the cache, the last pixel it drew included.
    knob->colour = nullptr;
    // Only the knob's rectangle goes dirty, and it lies in sector (1, 0), whose cache is valid.
    knob->invalidateRect({130.9, 5, 10.6, 10});
    EXPECT_EQ(frame(), std::vector<std::string>({"1,0"}));
    CSectorMap::CSector *sector = map()->sectorAt(1, 0);
    EXPECT_FALSE(sector->wasFullRedraw);
    // The restored area is local to sector 1: 2..13 covers window pixels 130..141, the last pixel
    // the knob painted.
    EXPECT_EQ(rectOf(sector->lastRedraw), (std::vector<int32_t>{2, 5, 12, 11}));
    EXPECT_EQ(panel->draws, panelDraws) << "static views come from the cache";
    // Every pixel the knob covered shows the cached black panel again, 142 included as a control.
    for (int32_t x = 130; x <= 142; ++x)
        EXPECT_EQ(pixel(x, 5), (Pixel{0, 0, 0, 0})) << x;

    // (130.2, 5, 10, 10) is restored as (2, 5, 11, 11).
    knob->invalidateRect({130.2, 5, 10, 10});
    frame();
    EXPECT_EQ(rectOf(sector->lastRedraw), (std::vector<int32_t>{2, 5, 11, 11}));
}

TEST_F(SectorMaps, RemovingAViewTakesItOutOfItsSectors) {
    ASSERT_EQ(
        load({view("a", {{"placement", "overlay"}, {"outer-border", "L100 T10"}, {"width", "100"}, {"height", "20"}})}),
        "");
    ASSERT_EQ(errorMessage(map()->resize(at("main"), 400, 300)), "");
    // Clears the dirty marks of the resize, so the count below comes from the removal alone.
    map()->endFrame();
    EXPECT_EQ(map()->getViewAt(150, 15, false), at("main.a"));
    const CRect clip = at("main.a")->viewArea()->clipRect();
    // Takes the view out of every sector its clip reaches: 100..200 across covers columns 0 and 1,
    // hence 2 dirty sectors and the hit test falling through to main.
    map()->removeView(at("main.a"), clip);
    EXPECT_EQ(map()->getViewAt(150, 15, false), at("main"));
    EXPECT_EQ(map()->dirtySectors().count(), 2);
    EXPECT_FALSE(map()->sectorAt(0, 0)->isCacheValid);
}

} // namespace

} // namespace tarn::test

namespace tarn::test {

namespace {

using ViewRendering = SectorMaps;

// A white view over a black panel, drawn by one frame: what reaches the sector at its first pixel.
TEST_F(ViewRendering, OpacityGoesThroughTheLayerAndTinyOrFlatViewsDrawNothing) {
    struct Case {
        const char *opacity;
        const char *drawOpacity;
        const char *height;
        bool withShared;
        uint8_t red;
        // Whether the view went through the opacity layer, which takes the sector's size on its first use.
        bool layered;
    } cases[] = {
        {"1", "1", "10", true, 255, false},
        {"0.5", "1", "10", true, 128, true},
        {"0.9995", "1", "10", true, 255, false},
        {"0.0009", "1", "10", true, 0, false},
        {"1", "0.5", "10", true, 127, false},
        {"1", "1", "0.1", true, 0, false},
        // No window shared data, no layers: the view goes straight into the sector.
        {"0.5", "1", "10", false, 255, false},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh tree, so a layer left by one case cannot be seen by the
        // next.
        TearDown();
        SetUp();
        ASSERT_EQ(load({rectView("panel", {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}}),
                        rectView("v", {{"placement", "overlay"},
                                       {"outer-border", "L10 T10"},
                                       {"width", "20"},
                                       {"height", c.height},
                                       {"opacity", c.opacity},
                                       {"draw-opacity", c.drawOpacity}})},
                       {}, c.withShared),
                  "");
        rectAt("main.panel")->colour = &black;
        rectAt("main.panel")->paint = {0, 0, 400, 300};
        rectAt("main.v")->colour = &white;
        rectAt("main.v")->paint = {10, 10, 20, 10};
        ASSERT_EQ(errorMessage(map()->resize(at("main"), 400, 300)), "");
        frame();
        // (15, 10) is in the view's first pixel row; (5, 10) beside it must keep the panel's
        // black.
        EXPECT_EQ(pixel(15, 10)[2], c.red)
            << c.opacity << " " << c.drawOpacity << " " << c.height << " " << c.withShared;
        EXPECT_EQ(pixel(5, 10)[2], 0);
        const CLinearBitmap *layer = rectAt("main.v")->layerBitmap(0);
        EXPECT_EQ(layer != nullptr && layer->width == 128, c.layered) << c.opacity;
    }
}

} // namespace

} // namespace tarn::test

namespace tarn::test {

namespace {

using LookFades = SectorMaps;

// A view fading from a black look to a white one over black: through the two layers the sector gets the
// blend at the morph's factor; without layers the view is drawn once, in its target look.
TEST_F(LookFades, ACrossFadeBlendsBothLooksAndWithoutLayersShowsTheTarget) {
    for (bool withShared : {true, false}) {
        TearDown();
        SetUp();
        // A fixed clock, so the morph factor depends only on the times set here.
        setRenderClock(10.0);
        ASSERT_EQ(
            load({rectView("v",
                           {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}, {"color-state", "Base"}},
                           {element("ui:view-state", "hover",
                                    {{"state-name", "hover"},
                                     {"state-attrs", "color-state"},
                                     {"color-state", "Hover"},
                                     {"morph-duration", "1"}})})},
                 {}, withShared),
            "");
        // Sets main's window attribute to ui, the object whose render notify is sent later in this
        // test.
        ASSERT_EQ(set("main", "window", "ui"), "");
        CRectView *v = rectAt("main.v");
        v->whiteColour = &white;
        v->blackColour = &black;
        // The first frame paints black in whatever state, giving the look to fade from.
        v->colour = &black;
        v->paint = {0, 0, 400, 300};
        ASSERT_EQ(errorMessage(map()->resize(at("main"), 400, 300)), "");
        frame();
        ASSERT_FALSE(v->statesDrawn.empty());
        const int32_t before = v->statesDrawn.back();
        // Entering hover changes color-state with a one-second morph.
        ASSERT_EQ(errorMessage(v->setState("hover", false)), "");
        ASSERT_TRUE(v->isLookMorphing());
        // Half way through the one-second morph; the test needs only a factor well inside 0 to 1.
        setRenderClock(10.5);
        ASSERT_EQ(errorMessage(root->findObject("ui")->notify("render")), "");
        const double t = v->lookMorphFactor();
        ASSERT_GT(t, 0.05);
        ASSERT_LT(t, 0.95);
        v->statesDrawn.clear();
        v->invalidate();
        frame();
        ASSERT_FALSE(v->statesDrawn.empty());
        // The last draw is in the target look; from here that state paints white and any other
        // black, so the next frame shows the blend.
        v->whiteState = v->statesDrawn.back();
        if (withShared) {
            // With layers each sector draws the old look first, then the target one.
            ASSERT_EQ(v->statesDrawn.size(), 24u) << "two looks in each of 12 sectors";
            EXPECT_EQ(v->statesDrawn[0], before) << "the look faded from";
            EXPECT_NE(v->statesDrawn[1], before);
        } else {
            EXPECT_EQ(v->statesDrawn.size(), 12u) << "no layers: one draw per sector";
            EXPECT_EQ(v->statesDrawn[0], v->statesDrawn[11]);
            EXPECT_NE(v->statesDrawn[0], before) << "the target look";
        }
        v->invalidate();
        frame();
        // With layers the target white is weighted by t over the black old look, e.g. t = 0.5
        // gives about 127; without them the target is drawn alone at 255.
        const int expected = withShared ? static_cast<int>(255 * t) : 255;
        EXPECT_NEAR(pixel(5, 5)[2], expected, 2) << "shared " << withShared << " t " << t;
        // Resets the clock before the next pass rebuilds the tree.
        setRenderClock(0.0);
    }
}

} // namespace

} // namespace tarn::test
