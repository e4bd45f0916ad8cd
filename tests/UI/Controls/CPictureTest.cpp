// Pictures: image 0 of the view's set aligned in the view or a cropped part of it, once or tiled, and the
// compact size the image gives the view.
#include "UI/Controls/CPicture.h"

#include "Support/DrawnImageSet.h"
#include "Support/FrameBufferTestSupport.h"
#include "Support/ScratchFolder.h"
#include "Support/UIScaleOverride.h"
#include "Support/ViewTree.h"

#include "UI/CSectorMap.h"

#include <gtest/gtest.h>

namespace tarn::test {

namespace {

class Pictures : public Views {
protected:
    // The image set file is written to the scratch folder and loaded as ui.pics next to a 400 x
    // 300 root view. A failed write returns its message before anything is loaded.
    std::string loadPictures(std::vector<TestElement> children, int32_t width, int32_t height) {
        // Image 0: its first pixel column opaque white, the rest transparent.
        DrawnImageSet set;
        set.add(0, width, height, 0, 4, [](int32_t x, int32_t) {
            return x == 0 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 0};
        });
        const std::string path = (scratch / "pics.is").string();
        if (std::string written = set.writeTo(path); !written.empty())
            return written;
        TestElement description;
        description.children.push_back(
            element("core:object", "ui", {},
                    {element("test:dynamic-palette", "palette"), element("ui:window-shared-data", "window-shared-data"),
                     element("imageset", "pics", {{"file", path}})}));
        description.children.push_back(
            view("main", {{"is-root-view", "true"}, {"width", "400"}, {"height", "300"}}, std::move(children)));
        return errorMessage(loader.load(root, description));
    }
    CPicture *picture(const char *path) { return dynamic_cast<CPicture *>(root->findObject(path)); }
    // Renders the whole root once and gives the red byte of each pixel of row y from x 0 to count - 1.
    std::vector<int> row(int32_t y, int32_t count) {
        // The root is rendered in 128-pixel square sectors. x >> 7 picks the sector column and x &
        // 127 the column inside it; for example, x 200 reads sector 1 at column 72.
        CSectorMap *map = at("main")->sectorMap();
        EXPECT_EQ(errorMessage(map->resize(at("main"), 400, 300)), "");
        EXPECT_EQ(errorMessage(map->renderFrame(at("main"), 1)), "");
        map->endFrame();
        std::vector<int> reds;
        for (int32_t x = 0; x < count; ++x)
            reds.push_back(pixelOf(map->sectorAt(x >> 7, y >> 7)->bitmap, x & 127, y & 127)[2]);
        return reds;
    }

    ScratchFolder scratch;
};

// These are the attributes shared by every picture here. The extra ones are appended after them.
Attrs pictureAt(const char *border, Attrs more) {
    Attrs attrs = {{"placement", "overlay"}, {"outer-border", border}, {"image-set", "ui.pics"}};
    attrs.insert(attrs.end(), more.begin(), more.end());
    return attrs;
}

TEST_F(Pictures, TilesRepeatAtTheImageWidthFromTheAlignedPosition) {
    // The full-size black view puts 0 behind the pictures, so only the image's white first column
    // reads 255.
    ASSERT_EQ(loadPictures({view("black", {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}}),
                            element("ui:picture", "tiles",
                                    pictureAt("L0 T0", {{"width", "100"}, {"height", "20"}, {"is-tiling-x", "true"}})),
                            element("ui:picture", "once", pictureAt("L200 T0", {{"width", "100"}, {"height", "20"}}))},
                           30, 20),
              "");
    std::vector<int> reds = row(5, 330);
    std::vector<int> marked;
    for (int32_t x = 0; x < 330; ++x)
        if (reds[x] == 255)
            marked.push_back(x);
    // A 30-pixel tile repeated across the 100-pixel view marks 0, 30, 60 and 90, and the next one
    // at 120 falls outside. The untiled picture at L200 marks 200 only.
    EXPECT_EQ(marked, (std::vector<int>{0, 30, 60, 90, 200}));
}

TEST_F(Pictures, TilesContinueAcrossSectorsFromTheirFirstPosition) {
    // A 10-pixel tile from x 3: sector (1, 0) starts its tiles at 123 and draws up to the one at 253.
    ASSERT_EQ(loadPictures({view("black", {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}}),
                            element("ui:picture", "tiles",
                                    pictureAt("L3 T0", {{"width", "290"}, {"height", "20"}, {"is-tiling-x", "true"}}))},
                           10, 20),
              "");
    std::vector<int> reds = row(5, 400);
    std::vector<int> marked;
    for (int32_t x = 0; x < 400; ++x)
        if (reds[x] == 255)
            marked.push_back(x);
    // Marks every 10 pixels from 3 through 283 inside the 290-wide view. The list has no break at
    // the sector edges 128 and 256.
    std::vector<int> expected;
    for (int x = 3; x < 293; x += 10)
        expected.push_back(x);
    EXPECT_EQ(marked, expected);
}

TEST_F(Pictures, AlignmentsPlaceTheImageInTheSlot) {
    struct Case {
        const char *h;
        const char *v;
        int32_t x, y;
    } cases[] = {
        {"left", "top", 10, 20}, {"center", "center", 40, 30}, {"right", "bottom", 70, 40}, {"Center", "x", 10, 20}};

    for (const Case &c : cases) {
        // Each case starts from a fresh root and scratch folder, so a picture named p is loaded
        // only once per tree.
        TearDown();
        SetUp();
        ASSERT_EQ(loadPictures({element("ui:picture", "p",
                                        pictureAt("L10 T20", {{"width", "100"},
                                                              {"height", "40"},
                                                              {"pic-alignment-h", c.h},
                                                              {"pic-alignment-v", c.v}}))},
                               40, 20),
                  "");
        EXPECT_EQ(picture("main.p")->imageX(), c.x) << c.h;
        EXPECT_EQ(picture("main.p")->imageY(), c.y) << c.v;
    }
    // Centring 40 x 20 in 35 x 15 at the origin gives -2.5, which rounds away from zero to -3.
    TearDown();
    SetUp();
    ASSERT_EQ(loadPictures({element("ui:picture", "p",
                                    pictureAt("L0 T0", {{"width", "35"},
                                                        {"height", "15"},
                                                        {"pic-alignment-h", "center"},
                                                        {"pic-alignment-v", "center"}}))},
                           40, 20),
              "");
    EXPECT_EQ(picture("main.p")->imageX(), -3);
    EXPECT_EQ(picture("main.p")->imageY(), -3);
}

TEST_F(Pictures, CropAndCompactSizeFollowTheUserInterfaceScale) {
    // At scale 1.25, a 2-pixel crop from top and bottom becomes 2.5. The 40 x 20 image gives a
    // compact size of 40 / 1.25 = 32 by 20 / 1.25 = 16, while the total rect is measured in scaled
    // pixels and stays 40 wide.
    UIScaleOverride scale(1.25);
    ASSERT_EQ(loadPictures(
                  {element("ui:picture", "p", pictureAt("L0 T0", {{"crop", "TB2"}, {"width", "80"}, {"height", "40"}})),
                   element("ui:picture", "c", pictureAt("L0 T100", {{"width", "compact"}, {"height", "compact"}}))},
                  40, 20),
              "");
    CPicture *p = picture("main.p");
    // The cropped image is drawn through a slot past the view's fixed ones. Its requested rect is
    // what is compared with the total rect.
    ASSERT_GT(p->drawSlot(), p->lastFixedDrawSlot());
    const CRect slot = p->drawSlots()[p->drawSlot()]->requested;
    const CRect total = p->lastTotalRect();
    EXPECT_DOUBLE_EQ(slot.y - total.y, 2.5);
    EXPECT_DOUBLE_EQ(total.y + total.height - (slot.y + slot.height), 2.5);
    EXPECT_DOUBLE_EQ(slot.width, total.width);
    EXPECT_DOUBLE_EQ(picture("main.c")->getAttrReal("compact-width"), 32);
    EXPECT_DOUBLE_EQ(picture("main.c")->getAttrReal("compact-height"), 16);
    EXPECT_DOUBLE_EQ(picture("main.c")->lastTotalRect().width, 40);
}

} // namespace

} // namespace tarn::test
