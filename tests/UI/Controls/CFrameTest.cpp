// Frames: nine pieces laid over the view from the corner sizes, corners aligned to their outer corner, edges
// repeated, the centre filled; without borders a fill; the pieces laid out again after a set or range change.
#include "UI/Controls/CFrame.h"

#include "Support/DrawnImageSet.h"
#include "Support/FrameBufferTestSupport.h"
#include "Support/ScratchFolder.h"
#include "Support/ViewTree.h"

#include "UI/CSectorMap.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarn::test {

namespace {

class Frames : public Views {
protected:
    // A frame set as the shipped ones are: pieces 0-7 as images 1-8 under the default range, corners of
    // corner x corner, edges of edge pixels along them; a second range "Big" at 11 with 30-pixel corners.
    std::string loadFrames(std::vector<TestElement> children, int32_t corner, int32_t edge) {
        DrawnImageSet set;
        for (int32_t k = 0; k < 8; ++k) {
            const bool isCorner = k >= 4;
            const bool horizontal = k == 0 || k == 3;
            set.addSolid(k + 1, isCorner ? corner : (horizontal ? edge : corner),
                         isCorner ? corner : (horizontal ? corner : edge));
        }
        for (int32_t k = 0; k < 8; ++k)
            set.addSolid(k + 11, 30, 30);
        set.range("", 1, 8);
        set.range("Big", 11, 18);
        return loadDrawn(std::move(children), set);
    }
    // The children under a root view, with the set as "ui.frame".
    std::string loadDrawn(std::vector<TestElement> children, const DrawnImageSet &set) {
        const std::string path = (scratch / "drawn.is").string();
        if (std::string written = set.writeTo(path); !written.empty())
            return written;
        TestElement description;
        description.children.push_back(
            element("core:object", "ui", {},
                    {element("test:dynamic-palette", "palette"), element("ui:window-shared-data", "window-shared-data"),
                     element("imageset", "frame", {{"file", path}})}));
        description.children.push_back(
            view("main", {{"is-root-view", "true"}, {"width", "400"}, {"height", "300"}}, std::move(children)));
        return errorMessage(loader.load(root, description));
    }
    CFrame *frame(const char *path) { return dynamic_cast<CFrame *>(root->findObject(path)); }
    // One render frame; the first one draws every sector.
    void renderAll() {
        CSectorMap *map = at("main")->sectorMap();
        ASSERT_EQ(errorMessage(map->resize(at("main"), 400, 300)), "");
        ASSERT_EQ(errorMessage(map->renderFrame(at("main"), ++frameNumber)), "");
        map->endFrame();
    }
    Pixel pixel(int32_t x, int32_t y) {
        return pixelOf(at("main")->sectorMap()->sectorAt(x >> 7, y >> 7)->bitmap, x & 127, y & 127);
    }
    int32_t frameNumber = 0;
    std::vector<double> piece(CFrame *f, int32_t c, int32_t r) {
        const CRect &rect = f->drawSlots()[f->pieceSlot(c, r)]->requested;
        return {rect.x, rect.y, rect.width, rect.height};
    }
    ScratchFolder scratch;
};

Attrs frameAt(const char *border, const char *width, const char *height, Attrs more = {}) {
    Attrs attrs = {{"placement", "overlay"},
                   {"outer-border", border},
                   {"width", width},
                   {"height", height},
                   {"image-set", "ui.frame"}};
    // Bordered unless the case says otherwise: without "has-borders" a frame is a plain fill.
    if (std::none_of(more.begin(), more.end(), [](const auto &a) { return a.first == "has-borders"; }))
        attrs.push_back({"has-borders", "true"});
    attrs.insert(attrs.end(), more.begin(), more.end());
    return attrs;
}

TEST_F(Frames, PiecesShareTheViewAndShrinkWhenTheCornersDoNotFit) {
    ASSERT_EQ(loadFrames({element("ui:frame", "narrow", frameAt("L10 T10", "30", "100")),
                          element("ui:frame", "wide", frameAt("L100 T10", "200", "60")),
                          element("ui:frame", "flat", frameAt("L10 T200", "100", "0.05"))},
                         20, 10),
              "");
    CFrame *narrow = frame("main.narrow");
    ASSERT_TRUE(narrow->prepareDraw(1));
    EXPECT_EQ(piece(narrow, 0, 0), (std::vector<double>{10, 10, 15, 20}));
    EXPECT_EQ(piece(narrow, 2, 0), (std::vector<double>{25, 10, 15, 20}));
    EXPECT_EQ(piece(narrow, 1, 0)[2], 0) << "no middle column";
    EXPECT_EQ(narrow->drawSlots()[narrow->pieceSlot(1, 0)]->columns, 0);
    EXPECT_EQ(piece(narrow, 2, 2), (std::vector<double>{25, 90, 15, 20}));

    CFrame *wide = frame("main.wide");
    ASSERT_TRUE(wide->prepareDraw(1));
    EXPECT_EQ(piece(wide, 1, 1), (std::vector<double>{120, 30, 160, 20}));
    // Corners align to their outer corner: the right column's image ends at the right edge.
    EXPECT_DOUBLE_EQ(wide->piecePosition(2, 2).x, 280);
    EXPECT_DOUBLE_EQ(wide->piecePosition(2, 2).y, 50);

    EXPECT_FALSE(frame("main.flat")->prepareDraw(1)) << "0.05 high: nothing to draw";
}

TEST_F(Frames, EdgesRepeatAcrossTheirSlotAndTheCentreIsFilled) {
    ASSERT_EQ(loadFrames({view("black", {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}}),
                          element("ui:frame", "f", frameAt("L0 T0", "100", "60"))},
                         20, 60),
              "");
    CSectorMap *map = at("main")->sectorMap();
    ASSERT_EQ(errorMessage(map->resize(at("main"), 400, 300)), "");
    ASSERT_EQ(errorMessage(map->renderFrame(at("main"), 1)), "");
    // Every pixel of the frame is covered (corners, edges clipped to their slots, the filled centre); the
    // pixel beside it is not.
    const CLinearBitmap &bitmap = map->sectorAt(0, 0)->bitmap;
    for (int32_t y : {0, 10, 30, 59})
        for (int32_t x : {0, 19, 20, 50, 79, 99})
            EXPECT_NE(pixelOf(bitmap, x, y), (Pixel{0, 0, 0, 0})) << x << "," << y;
    EXPECT_EQ(pixelOf(bitmap, 100, 30), (Pixel{0, 0, 0, 0}));
}

TEST_F(Frames, WithoutBordersTheViewIsFilledAndAnotherSetOrRangeLaysThePiecesOutAgain) {
    ASSERT_EQ(loadFrames({element("ui:frame", "plain", frameAt("L0 T0", "50", "50", {{"has-borders", "false"}})),
                          element("ui:frame", "f", frameAt("L100 T0", "100", "100"))},
                         20, 10),
              "");
    CFrame *plain = frame("main.plain");
    EXPECT_TRUE(plain->prepareDraw(1));
    CSectorMap *map = at("main")->sectorMap();
    ASSERT_EQ(errorMessage(map->resize(at("main"), 400, 300)), "");
    ASSERT_EQ(errorMessage(map->renderFrame(at("main"), 1)), "");
    const CLinearBitmap &bitmap = map->sectorAt(0, 0)->bitmap;
    EXPECT_EQ(pixelOf(bitmap, 0, 0), pixelOf(bitmap, 49, 49));
    EXPECT_NE(pixelOf(bitmap, 0, 0), (Pixel{0, 0, 0, 0}));

    CFrame *f = frame("main.f");
    ASSERT_TRUE(f->prepareDraw(2));
    ASSERT_FALSE(f->isLayoutDirty());
    EXPECT_EQ(piece(f, 0, 0)[2], 20);
    ASSERT_EQ(errorMessage(f->setAttr("image-set-range", "Big", true)), "");
    EXPECT_TRUE(f->isLayoutDirty());
    ASSERT_TRUE(f->prepareDraw(3));
    EXPECT_EQ(piece(f, 0, 0)[2], 30);
    ASSERT_EQ(errorMessage(f->setAttr("image-set", "ui.frame", true)), "");
    EXPECT_TRUE(f->isLayoutDirty());
}

TEST_F(Frames, IgnoringColourOpacityDrawsThePiecesAtFullStrength) {
    ASSERT_EQ(loadFrames({view("black", {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}}),
                          element("ui:frame", "full",
                                  frameAt("L0 T0", "50", "50",
                                          {{"draw-opacity", "0.5"}, {"is-ignore-color-opacity", "true"}})),
                          element("ui:frame", "half", frameAt("L60 T0", "50", "50", {{"draw-opacity", "0.5"}}))},
                         20, 10),
              "");
    CSectorMap *map = at("main")->sectorMap();
    ASSERT_EQ(errorMessage(map->resize(at("main"), 400, 300)), "");
    ASSERT_EQ(errorMessage(map->renderFrame(at("main"), 1)), "");
    const CLinearBitmap &bitmap = map->sectorAt(0, 0)->bitmap;
    // The top-left corners: white at full strength, half of it through the draw opacity.
    EXPECT_EQ(pixelOf(bitmap, 2, 2), (Pixel{255, 255, 255, 0}));
    const Pixel half = pixelOf(bitmap, 62, 2);
    EXPECT_GE(half[2], 126);
    EXPECT_LE(half[2], 128);
}

// Under a disabled parent a frame takes the palette's disabled colour; a shadow that ignores the disabled look
// keeps its own (plain fills, which draw in their colour).
TEST_F(Frames, AFrameIgnoringTheDisabledLookKeepsItsColourUnderADisabledParent) {
    ASSERT_EQ(
        loadFrames({view("off", {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}},
                         {element("ui:shadow", "shadow",
                                  frameAt("L0 T0", "50", "50",
                                          {{"has-borders", "false"},
                                           {"color", "Dark"},
                                           {"color-slots", "."},
                                           {"is-ignore-disabled-look", "true"}})),
                          element("ui:frame", "greyed",
                                  frameAt("L60 T0", "50", "50",
                                          {{"has-borders", "false"}, {"color", "Dark"}, {"color-slots", "."}}))})},
                   20, 10),
        "");
    addColour("Dark", 40);
    addColour("Disabled", 200);
    ASSERT_EQ(errorMessage(at("main.off")->setAttr("is-disabled", "true", true)), "");
    renderAll();
    for (int32_t x : {2, 25})
        EXPECT_EQ(pixel(x, 25), (Pixel{40, 40, 40, 0})) << x;
    for (int32_t x : {62, 85})
        EXPECT_EQ(pixel(x, 25), (Pixel{200, 200, 200, 0})) << x;
}

// A set of frame pieces as images 1 to 8 under the default range: 20-pixel corners, and edges whose first
// pixel column (row for the side edges) alone is opaque, 60 pixels along their side.
void markEdges(DrawnImageSet &set) {
    const Pixel white{255, 255, 255, 255}, clear{0, 0, 0, 0};
    for (int32_t k = 4; k < 8; ++k)
        set.addSolid(k + 1, 20, 20);
    set.add(1, 60, 20, 0, 4, [&](int32_t x, int32_t) { return x == 0 ? white : clear; });
    set.add(4, 60, 20, 0, 4, [&](int32_t x, int32_t) { return x == 0 ? white : clear; });
    set.add(2, 20, 60, 0, 4, [&](int32_t, int32_t y) { return y == 0 ? white : clear; });
    set.add(3, 20, 60, 0, 4, [&](int32_t, int32_t y) { return y == 0 ? white : clear; });
    set.range("", 1, 8);
}

// A top edge 60 pixels wide over a 200-pixel middle slot: four copies from the slot's left end, the last cut
// by the slot; the left edge repeats downwards likewise.
TEST_F(Frames, EdgesRepeatFromTheStartOfTheirSlot) {
    DrawnImageSet set;
    markEdges(set);
    ASSERT_EQ(loadDrawn({element("ui:frame", "f", frameAt("L0 T0", "240", "200"))}, set), "");
    renderAll();
    std::vector<int32_t> lit;
    for (int32_t x = 0; x < 260; ++x)
        if (pixel(x, 5)[2] == 255)
            lit.push_back(x);
    std::vector<int32_t> expected;
    for (int32_t x = 0; x < 20; ++x)
        expected.push_back(x);
    for (int32_t x : {20, 80, 140, 200})
        expected.push_back(x);
    for (int32_t x = 220; x < 240; ++x)
        expected.push_back(x);
    EXPECT_EQ(lit, expected);
    std::vector<int32_t> litRows;
    for (int32_t y = 20; y < 180; ++y)
        if (pixel(5, y)[2] == 255)
            litRows.push_back(y);
    EXPECT_EQ(litRows, (std::vector<int32_t>{20, 80, 140}));
}

// Too flat a frame lays nothing out: it keeps its old pieces and is not drawn.
TEST_F(Frames, AFrameTooFlatToLayOutKeepsItsPiecesAndIsNotDrawn) {
    ASSERT_EQ(loadFrames({element("ui:frame", "f", frameAt("L10 T10", "100", "60"))}, 20, 10), "");
    CFrame *f = frame("main.f");
    ASSERT_TRUE(f->prepareDraw(1));
    const std::vector<double> before = piece(f, 2, 2);
    ASSERT_EQ(errorMessage(f->setAttr("height", "0.05", true)), "");
    ASSERT_EQ(errorMessage(f->relayout()), "");
    ASSERT_TRUE(f->isLayoutDirty());
    EXPECT_FALSE(f->prepareDraw(2));
    EXPECT_EQ(piece(f, 2, 2), before);
}

// Without "has-borders" a frame fills its view in the colour-table colour of image 5's layer (the base colour
// in its colour state), has no piece slots, and without an image set has nothing to draw.
TEST_F(Frames, ABorderlessFrameFillsItsViewInImageFivesColour) {
    ASSERT_EQ(loadFrames(
                  {element("ui:frame", "plain",
                           {{"placement", "overlay"},
                            {"outer-border", "L0 T0"},
                            {"width", "50"},
                            {"height", "40"},
                            {"image-set", "ui.frame"},
                            {"color", "Fill"},
                            {"color-slots", "Slot"}}),
                   element("ui:frame", "bare",
                           {{"placement", "overlay"}, {"outer-border", "L100 T0"}, {"width", "50"}, {"height", "40"}})},
                  20, 10),
              "");
    addColour("Fill", 70);
    addColour("FillSlot", 140);
    EXPECT_EQ(frame("main.plain")->drawSlots().count(), 2);
    EXPECT_FALSE(frame("main.bare")->prepareDraw(1));
    renderAll();
    EXPECT_EQ(pixel(0, 0), (Pixel{70, 70, 70, 0}));
    EXPECT_EQ(pixel(49, 39), (Pixel{70, 70, 70, 0}));
    EXPECT_EQ(pixel(50, 39), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel(110, 10), (Pixel{0, 0, 0, 0}));
}

// A frame reaching beyond its parent: with "is-fixed-frame" the pieces lie on the visible (clip) rectangle,
// otherwise on the whole (total) one.
TEST_F(Frames, AFixedFrameLaysItsPiecesOverTheVisiblePart) {
    std::vector<TestElement> frames;
    for (const char *fixed : {"true", "false"})
        frames.push_back(element("ui:frame", fixed[0] == 't' ? "fixed" : "loose",
                                 frameAt("L-20 T0", "140", "50", {{"is-fixed-frame", fixed}})));
    ASSERT_EQ(
        loadFrames(
            {view("box", {{"placement", "overlay"}, {"outer-border", "L0 T0"}, {"width", "100"}, {"height", "100"}},
                  std::move(frames))},
            20, 10),
        "");
    CFrame *fixed = frame("main.box.fixed");
    CFrame *loose = frame("main.box.loose");
    ASSERT_EQ(fixed->lastTotalRect().x, -20);
    ASSERT_EQ(fixed->lastClipRect().width, 100);
    ASSERT_TRUE(fixed->prepareDraw(1));
    ASSERT_TRUE(loose->prepareDraw(1));
    EXPECT_EQ(piece(fixed, 0, 0), (std::vector<double>{0, 0, 20, 20}));
    EXPECT_EQ(piece(fixed, 2, 2), (std::vector<double>{80, 30, 20, 20}));
    EXPECT_EQ(piece(loose, 0, 0), (std::vector<double>{-20, 0, 20, 20}));
    EXPECT_EQ(piece(loose, 2, 2), (std::vector<double>{100, 30, 20, 20}));
}

// A view state that gives the frame another range lays its pieces out for that range at the next frame,
// without any area update; leaving the state lays them out for the old one again.
TEST_F(Frames, AStateOfAnotherRangeLaysThePiecesOutAgain) {
    ASSERT_EQ(
        loadFrames(
            {element(
                "ui:frame", "f", frameAt("L0 T0", "100", "100"),
                {element("ui:view-state", "big",
                         {{"state-name", "big"}, {"state-attrs", "image-set-range"}, {"image-set-range", "Big"}})})},
            20, 10),
        "");
    CFrame *f = frame("main.f");
    ASSERT_TRUE(f->prepareDraw(1));
    EXPECT_EQ(piece(f, 0, 0)[2], 20);
    ASSERT_EQ(errorMessage(f->setState(CString("big"), true)), "");
    ASSERT_TRUE(f->prepareDraw(2));
    EXPECT_EQ(piece(f, 0, 0)[2], 30);
    EXPECT_EQ(piece(f, 1, 1), (std::vector<double>{30, 30, 40, 40}));
    ASSERT_EQ(errorMessage(f->unsetState(CString("big"), true)), "");
    ASSERT_TRUE(f->prepareDraw(3));
    EXPECT_EQ(piece(f, 0, 0)[2], 20);
}

} // namespace

} // namespace tarn::test
