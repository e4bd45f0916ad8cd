// The gradient overlay: a strip 32 pixels wide and as high as the view (at most 512 rows) whose alpha rises to
// full in the middle and falls again, regenerated only when the height moves by two rows or more, drawn
// tiled in the view's colour.
#include "UI/Controls/CGradient.h"

#include "Support/FrameBufferTestSupport.h"
#include "Support/ImageSetBytes.h"
#include "Support/ScratchFolder.h"
#include "Support/StreamTestSupport.h"
#include "Support/ViewTree.h"

#include "Other/CImageLayer.h"
#include "Other/CImageSet.h"
#include "UI/CSectorMap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace tarn::test {

namespace {

class Gradients : public Views {
protected:
    // A black window of 200 x 800 with a gradient at its top left, tiled both ways as the editor lays it.
    // "ui.other" is an image set of one opaque white pixel.
    std::string loadGradient(const char *height) {
        const std::string path = (scratch / "other.is").string();
        const uint8_t white[4] = {255, 255, 255, 255};
        CImageLayer layer;
        CImageLayer::encode(layer, 1.0, 0, white, 1, 1, 32, 0, 0, 0, 0, 0.0, 4, false);
        VariantBytes v;
        v.pixels = contents(layer.pixels);
        const Bytes bytes = imageSetStream({}, {imageRecord(0, {layerRecord(0, 4, {v})})});
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        TestElement description;
        description.children.push_back(
            element("core:object", "ui", {},
                    {element("test:dynamic-palette", "palette"), element("ui:window-shared-data", "window-shared-data"),
                     element("imageset", "other", {{"file", path}})}));
        description.children.push_back(view("main", {{"is-root-view", "true"}, {"width", "200"}, {"height", "800"}},
                                            {element("ui:overlay-gradient", "g",
                                                     {{"placement", "overlay"},
                                                      {"alignment-h", "left"},
                                                      {"alignment-v", "top"},
                                                      {"width", "full"},
                                                      {"height", height},
                                                      {"is-tiling-x", "true"},
                                                      {"is-tiling-y", "true"}})}));
        return errorMessage(loader.load(root, description));
    }
    CGradient *gradient() { return dynamic_cast<CGradient *>(root->findObject("main.g")); }
    std::string setHeight(const char *height) {
        if (CError *error = gradient()->setAttr("height", height, true))
            return errorMessage(error);
        return errorMessage(at("main")->viewArea()->updateLayout());
    }
    // Renders the window and gives the red byte down column x from row 0 to count - 1.
    std::vector<int> column(int32_t x, int32_t count) {
        CSectorMap *map = at("main")->sectorMap();
        EXPECT_EQ(errorMessage(map->resize(at("main"), 200, 800)), "");
        EXPECT_EQ(errorMessage(map->renderFrame(at("main"), ++m_frame)), "");
        map->endFrame();
        std::vector<int> reds;
        for (int32_t y = 0; y < count; ++y)
            reds.push_back(pixelOf(map->sectorAt(x >> 7, y >> 7)->bitmap, x & 127, y & 127)[2]);
        return reds;
    }

    ScratchFolder scratch;

private:
    int32_t m_frame = 0;
};

TEST_F(Gradients, RegeneratesOnlyWhenTheRoundedCappedHeightMovesByTwoRows) {
    struct Case {
        const char *first;
        int32_t rowsFirst;
        const char *second;
        int32_t rowsSecond;
    } cases[] = {
        {"300.4", 300, "301.2", 300},
        {"300.4", 300, "302", 302},
        // 298.5 rounds away from zero to 299, one row from 300: kept.
        {"300", 300, "298.5", 300},
        {"700", 512, "600", 512},
        {"700", 512, "510", 510},
        // A first height of one row generates nothing; two rows do.
        {"1", 0, "2", 2},
        {"1", 0, "1.4", 0},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        ASSERT_EQ(loadGradient(c.first), "");
        EXPECT_EQ(gradient()->rowsGenerated(), c.rowsFirst) << c.first;
        ASSERT_EQ(setHeight(c.second), "");
        EXPECT_EQ(gradient()->rowsGenerated(), c.rowsSecond) << c.first << " then " << c.second;
        const CImageLayer *layer = gradient()->layer();
        ASSERT_NE(layer, nullptr);
        if (c.rowsSecond > 0) {
            EXPECT_EQ(layer->pixelWidth, 32u);
            EXPECT_EQ(layer->pixelHeight, static_cast<uint32_t>(c.rowsSecond));
            EXPECT_EQ(layer->channels, 2u);
        } else {
            EXPECT_EQ(layer->codedPixels(), nullptr);
        }
    }
}

TEST_F(Gradients, WhiteOverBlackRisesToFullInTheMiddleRow) {
    struct Case {
        const char *height;
        std::vector<int> reds;
    } cases[] = {
        // Alphas 0, 127, 255, 127 and 0, 127, 255 blended over black; the peak is row ceil(rows / 2).
        {"4", {0, 126, 255, 126}},
        {"3", {0, 126, 255}},
        {"2", {0, 255}},
        {"5", {0, 84, 169, 255, 169}},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        ASSERT_EQ(loadGradient(c.height), "");
        std::vector<int> reds = column(7, static_cast<int32_t>(c.reds.size()));
        EXPECT_EQ(reds, c.reds) << c.height;
    }
}

TEST_F(Gradients, TheStripRepeatsBelowItsLastRow) {
    ASSERT_EQ(loadGradient("700"), "");
    ASSERT_EQ(gradient()->rowsGenerated(), 512);
    const std::vector<int> reds = column(40, 700);
    // The peak at row 256 and the strip again from row 512; nothing below the view.
    EXPECT_EQ(reds[256], 255);
    EXPECT_EQ(reds[512], reds[0]);
    EXPECT_EQ(reds[600], reds[88]);
    EXPECT_GT(reds[600], 0);
    EXPECT_EQ(column(40, 760)[750], 0);
}

TEST_F(Gradients, NothingIsDrawnBeforeTheFirstStrip) {
    ASSERT_EQ(loadGradient("1"), "");
    EXPECT_EQ(column(7, 2), (std::vector<int>{0, 0}));
    ASSERT_EQ(setHeight("4"), "");
    EXPECT_EQ(column(7, 4), (std::vector<int>{0, 126, 255, 126}));
}

TEST_F(Gradients, AnImageSetAttributeHasNoEffect) {
    ASSERT_EQ(loadGradient("4"), "");
    const CImageSet *own = gradient()->imageSet();
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(errorMessage(gradient()->setAttr("image-set", "ui.other", true)), "");
    EXPECT_EQ(gradient()->imageSet(), own);
    EXPECT_EQ(column(7, 4), (std::vector<int>{0, 126, 255, 126}));
}

} // namespace

} // namespace tarn::test
