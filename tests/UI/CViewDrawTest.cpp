// The drawing routines of views, run inside real render frames of a sector map: cross-fades of looks, aligned
// and tiled images, image ranges, layer and fill colours by colour state, single layers, inverted slots and
// trimmed polylines.
#include "Support/DrawnImageSet.h"
#include "Support/FrameBufferTestSupport.h"
#include "Support/ScratchFolder.h"
#include "Support/ViewTree.h"

#include "Core/CResourceReader.h"
#include "Other/CBrush.h"
#include "Other/CDynamicPalette.h"
#include "UI/CSectorMap.h"
#include "UI/CViewColorSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tarn::test {

namespace {

// A view that draws through the test's routine and notes the colour state of every draw; fade() puts it in
// the middle of a look cross-fade at a chosen factor.
class CDrawView : public CView {
public:
    static CObject *create(CObjectClass *record) {
        auto *view = new CDrawView();
        view->setClassRecord(record);
        return view;
    }
    void draw() override {
        states.push_back(colorSet()->currentState());
        if (drawer)
            drawer(*this);
    }
    void fade(double t, const char *fromState, const char *toState) {
        m_currentLook = Look{CString("from"), CString(fromState), emptyString};
        m_nextLook = Look{CString("to"), CString(toState), emptyString};
        m_lookMorphFactor = t;
        m_isLookMorphing = true;
    }
    std::function<void(CDrawView &)> drawer;
    std::vector<int32_t> states;
};

void registerDrawTypes() {
    registerViewTestTypes();
    static const CRegistryRecord table[] = {
        {"test:draw-view", CDrawView::create, CView::buildAttrTable},
        {"", nullptr, nullptr},
    };
    registerTestTypes(table);
}

TestElement drawView(const char *name, Attrs attrs = {}) { return element("test:draw-view", name, std::move(attrs)); }

Attrs placedAt(const char *border, const char *width, const char *height, Attrs more = {}) {
    Attrs attrs = {{"placement", "overlay"}, {"outer-border", border}, {"width", width}, {"height", height}};
    attrs.insert(attrs.end(), more.begin(), more.end());
    return attrs;
}

// d moved towards s by weight, as a blend does it.
double mixed(double d, double s, double weight) { return d + (s - d) * weight; }

class ViewDrawing : public Views {
protected:
    void SetUp() override {
        Views::SetUp();
        registerDrawTypes();
        fillFlatRamp(black, 0, 0, 0, 1.0);
        fillFlatRamp(white, 255, 255, 255, 1.0);
    }

    // Loads the root "main" (400 x 300) over a black panel, with the image sets written first.
    std::string loadDrawing(std::vector<TestElement> children,
                            const std::vector<std::pair<const char *, DrawnImageSet *>> &sets = {},
                            Attrs rootAttrs = {}) {
        std::vector<TestElement> services = {element("test:dynamic-palette", "palette"),
                                             element("ui:window-shared-data", "window-shared-data")};
        for (const auto &[name, set] : sets) {
            const std::string path = (scratch / (std::string(name) + ".is")).string();
            if (std::string written = set->writeTo(path); !written.empty())
                return written;
            services.push_back(element("imageset", name, {{"file", path}}));
        }
        children.insert(children.begin(), drawView("panel", placedAt("L0 T0", "full", "full")));
        TestElement description;
        description.children.push_back(element("core:object", "ui", {}, std::move(services)));
        Attrs attrs = {{"is-root-view", "true"}, {"width", "400"}, {"height", "300"}};
        attrs.insert(attrs.end(), rootAttrs.begin(), rootAttrs.end());
        description.children.push_back(view("main", attrs, std::move(children)));
        const std::string loaded = errorMessage(loader.load(root, description));
        if (loaded.empty())
            drawn("main.panel")->drawer = [this](CDrawView &v) { v.fillDrawSlot(v.lastFixedDrawSlot(), &black, 255); };
        return loaded;
    }
    CDrawView *drawn(const char *path) { return dynamic_cast<CDrawView *>(root->findObject(path)); }
    CSectorMap *map() { return at("main")->sectorMap(); }
    // One render frame; the first one draws every sector.
    void frame() {
        ASSERT_EQ(errorMessage(map()->resize(at("main"), 400, 300)), "");
        ASSERT_EQ(errorMessage(map()->renderFrame(at("main"), ++frameNumber)), "");
        map()->endFrame();
    }
    Pixel pixel(int32_t x, int32_t y) { return pixelOf(map()->sectorAt(x >> 7, y >> 7)->bitmap, x & 127, y & 127); }
    ScratchFolder scratch;
    CColor black;
    CColor white;
    int32_t frameNumber = 0;
};

// A look fading from "W" (white) to "G" (grey 100) over black: a look whose weight is at most 0.01 is not
// drawn; the second look is blended over what the first left.
TEST_F(ViewDrawing, ACrossFadeDrawsEachLookAboveOnePercentAndBlendsTheSecondOverTheFirst) {
    struct Case {
        double t;
        std::vector<int32_t> states;
        double red;
    } cases[] = {
        {0.005, {1}, mixed(0, 255, 0.995)},
        {0.995, {2}, mixed(0, 100, 0.995)},
        {0.5, {1, 2}, mixed(mixed(0, 255, 0.5), 100, 0.5)},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        ASSERT_EQ(loadDrawing({drawView("v", placedAt("L10 T10", "20", "10"))}), "");
        CDrawView *v = drawn("main.v");
        CColor grey;
        fillFlatRamp(grey, 100, 100, 100, 1.0);
        // The states get fixed indices: 1 for "W", 2 for "G".
        v->colorSet()->selectState(CString("W"));
        v->colorSet()->selectState(CString("G"));
        v->drawer = [&](CDrawView &view) {
            view.fillDrawSlot(view.lastFixedDrawSlot(), view.colorSet()->currentState() == 1 ? &white : &grey, 255);
        };
        v->fade(c.t, "W", "G");
        v->states.clear();
        frame();
        EXPECT_EQ(v->states, c.states) << c.t;
        EXPECT_NEAR(pixel(15, 12)[2], c.red, 1.0) << c.t;
        EXPECT_EQ(pixel(5, 12)[2], 0) << c.t;
    }
}

// Alignment inside a slot: 0 centres (halves away from zero), 1 right or bottom, any other code left or top;
// slot 0 is logged and still used; without the image nothing is written.
TEST_F(ViewDrawing, AlignedImagePositionsRoundHalvesAwayFromZero) {
    DrawnImageSet set;
    set.addSolid(0, 10, 4);
    ASSERT_EQ(loadDrawing({drawView("v", placedAt("L0 T0", "100", "50", {{"image-set", "ui.set"}}))}, {{"set", &set}}),
              "");
    CDrawView *v = drawn("main.v");
    const int32_t slot = v->addDrawSlot();
    struct Case {
        double slotWidth;
        int32_t image, alignH, slot;
        int32_t x;
    } cases[] = {
        {5, 0, 0, slot, -3},  {15, 0, 0, slot, 3},  {15, 0, 1, slot, 5}, {15, 0, 2, slot, 0},
        {15, 0, -1, slot, 0}, {15, 7, 0, slot, 99}, {15, 0, 1, 0, 90},
    };
    for (const Case &c : cases) {
        v->setDrawSlotRect(slot, CRect{0, 0, c.slotWidth, 10});
        logLines.clear();
        int32_t x = 99, y = 99;
        v->getAlignedImageCoords(c.image, false, c.alignH, 1, c.slot, x, y);
        EXPECT_EQ(x, c.x) << c.slotWidth << " align " << c.alignH << " slot " << c.slot;
        if (c.slot == 0) {
            EXPECT_EQ(y, 46) << "the clip slot is 50 high";
            EXPECT_EQ(logLines, std::vector<std::string>({"getAlignedImageCoords CLIP 0 // main.v"}));
        } else {
            EXPECT_TRUE(logLines.empty());
        }
    }
    // The fixed slots are the view's: setting slot 1 and clearing slot 0 change nothing.
    const CRect before = v->drawSlots()[1]->requested;
    v->setDrawSlotRect(1, CRect{1, 2, 3, 4});
    v->clearDrawSlot(0);
    EXPECT_EQ(v->drawSlots()[1]->requested.width, before.width);
    EXPECT_EQ(v->drawSlots()[0]->requested.width, 100);
}

// A 10-pixel image anchored at x = 3 and tiled across the window: in the sector from 128 the first tile
// starts at 123 and the last at 253, so every pixel shows image column (x - 3) mod 10.
TEST_F(ViewDrawing, TilesStartAtTheLastAnchorNotRightOfTheSectorAndCoverIt) {
    DrawnImageSet set;
    set.add(0, 10, 4, 0, 4, [](int32_t x, int32_t) {
        const uint8_t shade = static_cast<uint8_t>(10 + 20 * x);
        return Pixel{shade, shade, shade, 255};
    });
    ASSERT_EQ(
        loadDrawing({drawView("v", placedAt("L0 T0", "full", "full", {{"image-set", "ui.set"}}))}, {{"set", &set}}),
        "");
    drawn("main.v")->drawer = [](CDrawView &v) {
        v.drawImage(0, false, 3, 20, v.lastFixedDrawSlot(), 1.0, true, false, false);
    };
    frame();
    std::vector<int> expected, seen;
    for (int32_t x = 0; x < 384; ++x) {
        expected.push_back(10 + 20 * (((x - 3) % 10 + 10) % 10));
        seen.push_back(pixel(x, 21)[2]);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(pixel(128, 21)[2], 10 + 20 * 5) << "the tile from 123";
    EXPECT_EQ(pixel(255, 21)[2], 10 + 20 * 2) << "the tile from 253";
    EXPECT_EQ(pixel(50, 24)[2], 0) << "one row of tiles only";
}

// The use-range flag: the view's range name is looked up in the set, the empty name too; a set whose
// empty-named range starts at 1 turns image 0 into image 1; an unknown name adds nothing and is logged.
TEST_F(ViewDrawing, RangeNamesOffsetImageIndicesAndUnknownOnesAreLogged) {
    DrawnImageSet plain, framed;
    for (DrawnImageSet *set : {&plain, &framed})
        for (int32_t i = 0; i < 5; ++i)
            set->addSolid(i, 10 + i, 5);
    framed.range("", 1, 4);
    framed.range("Big", 3, 4);
    ASSERT_EQ(loadDrawing({drawView("p", {{"image-set", "ui.plain"}}), drawView("f", {{"image-set", "ui.framed"}})},
                          {{"plain", &plain}, {"framed", &framed}}),
              "");
    struct Case {
        const char *view;
        const char *range;
        bool useRange;
        int32_t image;
        double width;
        const char *logged;
    } cases[] = {
        {"main.p", "", true, 0, 10, nullptr},
        {"main.f", "", true, 0, 11, nullptr},
        {"main.f", "", false, 0, 10, nullptr},
        {"main.f", "Big", true, 1, 14, nullptr},
        {"main.f", "Big", true, 2, 0, nullptr},
        {"main.p", "Nope", true, 2, 12, "Range not found <Nope>"},
        {"main.f", "Nope", true, 0, 10, "Range not found <Nope>"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(errorMessage(drawn(c.view)->setAttr("image-set-range", c.range, true)), "");
        logLines.clear();
        double width = -1, height = -1;
        drawn(c.view)->getImageSize(c.image, c.useRange, width, height);
        EXPECT_EQ(width, c.width) << c.view << " <" << c.range << "> " << c.image;
        EXPECT_EQ(logLines, c.logged == nullptr ? std::vector<std::string>() : std::vector<std::string>({c.logged}))
            << c.view << " <" << c.range << ">";
    }
}

// Layer colour slot n in colour state s takes entry n + s x (slots) of the image-layer colour table: slot 3
// with two slots in state 1 is entry 5, the second slot's colour in state 2; a table of four entries has no
// entry 5 and gives the palette's default colour with a log line. Fills take the colour table instead.
TEST_F(ViewDrawing, LayerColoursAddressTheSlotTableAcrossStates) {
    DrawnImageSet set;
    set.add(0, 4, 4, 3, 1, [](int32_t, int32_t) { return Pixel{0, 0, 0, 255}; });
    set.add(1, 4, 4, 0, 1, [](int32_t, int32_t) { return Pixel{0, 0, 0, 255}; });
    struct Case {
        std::vector<const char *> states;
        uint8_t red;
        const char *logged;
    } cases[] = {
        {{"X", "Y"}, 200, nullptr},
        {{"X"}, 0, "WRONG SLOT INDEX 3"},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        ASSERT_EQ(
            loadDrawing(
                {drawView("v", placedAt("L0 T0", "50", "50",
                                        {{"image-set", "ui.set"}, {"color-slots", "a|b"}, {"color-state", "X"}}))},
                {{"set", &set}}),
            "");
        addColour("Panelb_Y", 200);
        addColour("Panela_X", 150);
        addColour("Panel_X", 120);
        CDynamicPalette *palette = dynamic_cast<CDynamicPalette *>(root->findObject("ui.palette"));
        fillFlatRamp(palette->getDefaultColor(), 0, 0, 0, 1.0);
        CDrawView *v = drawn("main.v");
        for (const char *state : c.states)
            v->colorSet()->selectState(CString(state));
        v->drawer = [](CDrawView &view) {
            view.drawImage(0, false, 0, 0, view.lastFixedDrawSlot(), 1.0, false, false, false);
            view.drawImage(1, false, 10, 0, view.lastFixedDrawSlot(), 1.0, false, false, false);
        };
        logLines.clear();
        frame();
        EXPECT_EQ(v->colorSet()->currentState(), 1);
        EXPECT_EQ(pixel(1, 1)[2], c.red) << c.states.size();
        EXPECT_EQ(pixel(11, 1)[2], 150) << "slot 0 in state 1: the slot table's \"Panela_X\"";
        EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "WRONG SLOT INDEX 3"), c.logged != nullptr ? 1 : 0);

        // The fill colour of an image: its layer's slot in the colour table, whose one name is the base's:
        // slot 0 in state 1 is "Panel_X"; slot 3 lies beyond the table.
        const CColor *colour = nullptr;
        int32_t ramp = -1;
        v->getImageColor(1, false, colour, ramp);
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(colour->red(255), 120);
        EXPECT_EQ(ramp, v->imageSet()->imageAt(1)->layers[0]->firstColorIndex);
        logLines.clear();
        v->getImageColor(0, false, colour, ramp);
        EXPECT_EQ(colour, &v->colorSet()->defaultOrFallback());
        EXPECT_EQ(logLines, std::vector<std::string>({"WRONG COLOR INDEX 3"}));
        v->getImageColor(7, false, colour, ramp);
        EXPECT_EQ(colour, nullptr);
        EXPECT_EQ(ramp, 0);
    }
}

// A fill and a single layer drawn disabled take the disabled colours; the layer routine takes the disabled
// text colour for text. The view's draw opacity scales both (the layer lies over the fill); a disabled view at
// opacity 0.5 still blends.
TEST_F(ViewDrawing, DisabledViewsDrawInTheDisabledColours) {
    DrawnImageSet set;
    set.add(0, 4, 4, 0, 1, [](int32_t, int32_t) { return Pixel{0, 0, 0, 255}; });
    struct Case {
        const char *disabled;
        const char *opacity;
        const char *drawOpacity;
        bool asText;
        double fill, layer;
    } cases[] = {
        {"false", "1", "1", false, 255, 255}, {"true", "1", "1", false, 60, 60},
        {"true", "1", "1", true, 60, 90},     {"false", "1", "0.5", true, 127.5, mixed(127.5, 255, 0.5)},
        {"true", "0.5", "1", false, 30, 30},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        ASSERT_EQ(loadDrawing({drawView("v", placedAt("L0 T0", "50", "50",
                                                      {{"image-set", "ui.set"},
                                                       {"is-disabled", c.disabled},
                                                       {"opacity", c.opacity},
                                                       {"draw-opacity", c.drawOpacity}}))},
                              {{"set", &set}}),
                  "");
        addColour("Disabled", 60);
        addColour("DisabledText", 90);
        CDrawView *v = drawn("main.v");
        const CImageLayer *layer = v->imageSet()->imageAt(0)->layers[0];
        v->drawer = [&](CDrawView &view) {
            view.fillDrawSlot(view.lastFixedDrawSlot(), &white, 255);
            view.drawImageLayer(*layer, 20, 0, view.lastFixedDrawSlot(), &white, 1.0, c.asText, false);
        };
        frame();
        EXPECT_NEAR(pixel(1, 1)[2], c.fill, 1.0) << c.disabled << " " << c.opacity << " " << c.asText;
        EXPECT_NEAR(pixel(21, 1)[2], c.layer, 1.0) << c.disabled << " " << c.opacity << " " << c.asText;
    }
}

// Inverting a slot XORs byte 3, red and green with 255 and blue with 64, inside the slot and the sector only.
TEST_F(ViewDrawing, InvertingASlotFlipsItsPartOfTheSector) {
    ASSERT_EQ(loadDrawing({drawView("v", placedAt("L120 T0", "20", "10"))}), "");
    drawn("main.v")->drawer = [](CDrawView &v) { v.invertDrawSlot(v.lastFixedDrawSlot()); };
    frame();
    for (int32_t x : {120, 127, 128, 139})
        EXPECT_EQ(pixel(x, 5), (Pixel{64, 255, 255, 255})) << x;
    EXPECT_EQ(pixel(119, 5), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel(140, 5), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel(125, 10), (Pixel{0, 0, 0, 0}));
}

// With trim, a curve of one point per pixel column hands on only the points a stroke can need in the sector:
// a 3-pixel brush (half 2) over the part x 0, width 128 of the sector at 256, from x = 0 with 1000 points,
// skips 253 and draws 135.
TEST_F(ViewDrawing, TrimmedPolylinesKeepThePointsThatReachTheSector) {
    struct Case {
        double firstX;
        int32_t count;
        double brush;
        CPixelRect part;
        int32_t origin;
        int32_t skipped, drawn;
    } cases[] = {
        {0, 1000, 3, {0, 0, 128, 128}, 256, 253, 135},   {0.7, 1000, 3, {0, 0, 128, 128}, 256, 253, 135},
        {300, 1000, 3, {0, 0, 128, 128}, 256, 0, 88},    {300, 10, 3, {0, 0, 128, 128}, 256, 0, 10},
        {388, 10, 3, {0, 0, 128, 128}, 256, 0, 0},       {0, 253, 3, {0, 0, 128, 128}, 256, 0, 0},
        {0, 1000, 1.48, {10, 0, 20, 128}, 128, 136, 25},
    };
    for (const Case &c : cases) {
        int32_t skipped = -1;
        const int32_t drawn = CView::trimPolyline(c.firstX, c.count, c.brush, c.part, c.origin, skipped);
        EXPECT_EQ(drawn, c.drawn) << c.firstX << " " << c.count;
        if (drawn > 0) {
            EXPECT_EQ(skipped, c.skipped) << c.firstX << " " << c.count;
        }
    }

    // Drawn across three sectors with the shipped brush nearest to 1: each sector gets its stretch of the line.
    CResourceReader::buildIndex();
    CObject *brushes = add(shared, "brushset", "brushes");
    ASSERT_EQ(errorMessage(brushes->setAttr("file", "../../../Gfx/Brushes/brushes.bs", true)), "");
    ASSERT_EQ(loadDrawing({drawView("v", placedAt("L0 T0", "full", "full", {{"brush-set", "shared::brushes"}}))}), "");
    std::vector<CPoint> line;
    for (int32_t x = 0; x < 1000; ++x)
        line.push_back(CPoint{static_cast<double>(x), 40.5});
    drawn("main.v")->drawer = [&](CDrawView &v) { v.drawPolyline(line.data(), 1000, 1.0, &white, 255, true); };
    frame();
    for (int32_t x : {5, 127, 128, 200, 256, 390})
        EXPECT_GT(pixel(x, 40)[2], 64) << x;
    EXPECT_EQ(pixel(200, 60)[2], 0);
}

} // namespace

} // namespace tarn::test
