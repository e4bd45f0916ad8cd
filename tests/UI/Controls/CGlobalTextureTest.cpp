// The global light: one light image per panel placed in window coordinates from the window's size, the
// light's fractional position and a quarter of the panel's own position, drawn once and clipped by the panel.
#include "UI/Controls/CGlobalTexture.h"

#include "Support/FrameBufferTestSupport.h"
#include "Support/ImageSetBytes.h"
#include "Support/ScratchFolder.h"
#include "Support/StreamTestSupport.h"
#include "Support/ViewTree.h"

#include "Other/CImageLayer.h"
#include "UI/CSectorMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace tarn::test {

namespace {

constexpr int32_t kLightSize = 600;

// A light image of 600 x 600 pixels, transparent but for opaque white columns at 0, 300 (the centre) and 400.
Bytes lightImage() {
    std::vector<uint8_t> source(static_cast<size_t>(kLightSize) * kLightSize * 4, 0);
    for (int32_t y = 0; y < kLightSize; ++y)
        for (int32_t x : {0, 300, 400}) {
            uint8_t *p = &source[(static_cast<size_t>(y) * kLightSize + x) * 4];
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    CImageLayer layer;
    CImageLayer::encode(layer, 1.0, 0, source.data(), kLightSize, kLightSize, 32, 0, 0, 0, 0, 0.0, 4, false);
    VariantBytes v;
    v.width = v.pixelWidth = kLightSize;
    v.height = v.pixelHeight = kLightSize;
    v.pixels = contents(layer.pixels);
    return imageRecord(0, {layerRecord(0, 4, {v})});
}

class GlobalLight : public Views {
protected:
    // A window of 800 x 600 with one panel and the light laid over it.
    std::string loadLight(Attrs panel, Attrs light) {
        const std::string path = (scratch / "light.is").string();
        const Bytes bytes = imageSetStream({}, {lightImage()});
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        Attrs lightAttrs = {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}, {"image-set", "ui.light"}};
        lightAttrs.insert(lightAttrs.end(), light.begin(), light.end());
        // An overlay at the top left unless the panel is placed otherwise.
        Attrs panelAttrs = panel;
        if (std::none_of(panel.begin(), panel.end(), [](const auto &a) { return a.first == "placement"; }))
            panelAttrs.insert(panelAttrs.end(),
                              {{"placement", "overlay"}, {"alignment-h", "left"}, {"alignment-v", "top"}});
        TestElement description;
        description.children.push_back(
            element("core:object", "ui", {},
                    {element("test:dynamic-palette", "palette"), element("ui:window-shared-data", "window-shared-data"),
                     element("imageset", "light", {{"file", path}})}));
        description.children.push_back(
            view("main", {{"is-root-view", "true"}, {"width", "800"}, {"height", "600"}},
                 {view("panel", panelAttrs, {element("ui:overlay-global-light", "light", lightAttrs)})}));
        return errorMessage(loader.load(root, description));
    }
    CGlobalTexture *light() { return dynamic_cast<CGlobalTexture *>(root->findObject("main.panel.light")); }

    ScratchFolder scratch;
};

TEST_F(GlobalLight, CentresTheImageAtTheWindowFractionPlusAQuarterOfThePanelPosition) {
    struct Case {
        const char *border;
        const char *posX;
        const char *posY;
        int32_t left, top;
    } cases[] = {
        // 800 x 0.3 - 300 + 400 / 4 = 40 (centre 340); 600 x 0.2 - 300 + 0 = -180.
        {"L400 T0", "0.3", "0.2", 40, -180},
        {"L0 T200", "0.3", "0.2", -60, -130},
        // Halves of the quarter offset round away from zero: 40.5 to 41, -59.5 to -60.
        {"L402 T0", "0.3", "0.5", 41, 0},
        {"L2 T0", "0.3", "0.5", -60, 0},
        // Without a position the centre is at the window's left and top edges plus the quarter offset.
        {"L400 T100", nullptr, nullptr, -200, -275},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        Attrs attrs;
        if (c.posX != nullptr)
            attrs = {{"pos-x", c.posX}, {"pos-y", c.posY}};
        ASSERT_EQ(loadLight({{"outer-border", c.border}, {"width", "400"}, {"height", "300"}}, attrs), "");
        EXPECT_EQ(light()->imageX(), c.left) << c.border;
        EXPECT_EQ(light()->imageY(), c.top) << c.border;
    }
}

TEST_F(GlobalLight, DrawsOnceInsideThePanel) {
    ASSERT_EQ(loadLight({{"outer-border", "L400 T0"}, {"width", "400"}, {"height", "300"}},
                        {{"pos-x", "0.3"}, {"pos-y", "0.2"}}),
              "");
    CSectorMap *map = at("main")->sectorMap();
    ASSERT_EQ(errorMessage(map->resize(at("main"), 800, 600)), "");
    ASSERT_EQ(errorMessage(map->renderFrame(at("main"), 1)), "");
    map->endFrame();
    // Image columns 0 and 300 fall left of the panel (window x 40 and 340); column 400 shows at 440; the image
    // is not repeated, so nothing marks x 640 (40 + 600).
    std::vector<int> lit;
    for (int32_t x = 0; x < 800; ++x)
        if (pixelOf(map->sectorAt(x >> 7, 0)->bitmap, x & 127, 10)[2] == 255)
            lit.push_back(x);
    EXPECT_EQ(lit, std::vector<int>{440});
    // Below the panel nothing is drawn.
    EXPECT_EQ(pixelOf(map->sectorAt(440 >> 7, 310 >> 7)->bitmap, 440 & 127, 310 & 127)[2], 0);
}

TEST_F(GlobalLight, FollowsThePanelWhenTheWindowSizeMovesIt) {
    // A panel docked at the window's right edge: 800 wide puts it at x 400.
    ASSERT_EQ(
        loadLight({{"placement", "right"}, {"width", "400"}, {"height", "300"}}, {{"pos-x", "0.3"}, {"pos-y", "0.2"}}),
        "");
    EXPECT_EQ(light()->imageX(), 40);
    ASSERT_EQ(set("main", "width", "1000"), "");
    ASSERT_EQ(errorMessage(at("main")->viewArea()->updateLayout()), "");
    // The panel at x 600: 1000 x 0.3 - 300 + 150.
    EXPECT_EQ(light()->imageX(), 150);
    // Its own position is read once.
    ASSERT_EQ(errorMessage(light()->setAttr("pos-x", "0.5", true)), "");
    EXPECT_DOUBLE_EQ(light()->posX(), 0.3);
}

} // namespace

} // namespace tarn::test
