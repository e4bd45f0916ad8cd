// The shipped image sets of the knobs, buttons, small icons, overlays and logo, read from the library's own
// resource table: what each set holds (ranges, images, layers, slots, channels, sizes), that every blob is a
// whole version-1 set with each layer in the three UI scales, that the button frames fit together, that the
// button set answers the range look-ups of the texts, and that every knob frame points where the knob's radial
// drag reads its value.
#include "Core/CMemoryReader.h"
#include "Core/CResourceReader.h"
#include "Core/CString.h"
#include "Other/CColor.h"
#include "Other/CImage.h"
#include "Other/CImageLayer.h"
#include "Other/CImageSet.h"
#include "Support/DebugLogCapture.h"
#include "Support/FrameBufferTestSupport.h"
#include "Support/ImageSetWalk.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/UIScaleOverride.h"
#include "UI/CLinearBitmap.h"
#include "UI/Resources/CImageSetObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

std::string resourceName(const std::string &set) { return "../../../Gfx/Imagesets/" + set + ".is"; }

const CResourceEntry *shippedBlob(const std::string &set) {
    CResourceReader::buildIndex();
    return CResourceReader::findResource(CString(resourceName(set).c_str()));
}

// Images first..last: the same colour slots (bottom layer first), channels and size at scale 1.0 (0: any).
struct ImageGroup {
    int32_t first, last;
    std::vector<uint32_t> slots;
    uint32_t channels;
    uint32_t width, height;
};

struct SetCase {
    const char *name;
    std::map<std::string, std::pair<int32_t, int32_t>> ranges; // exactly these
    std::vector<ImageGroup> images;                            // exactly these images are present
};

// The nine-part frames: pieces bottom, left, right, top, bottom-left, bottom-right, top-left, top-right.
std::vector<ImageGroup> framePieces(int32_t first, std::vector<uint32_t> slots) {
    std::vector<ImageGroup> pieces;
    for (int32_t piece = 0; piece < 8; ++piece)
        pieces.push_back({first + piece, first + piece, slots, 2, 0, 0});
    return pieces;
}

std::vector<ImageGroup> join(std::vector<std::vector<ImageGroup>> parts) {
    std::vector<ImageGroup> all;
    for (auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The marks that texts take from the button sets ([IMG=is.button#...]): one layer of slot 0 each.
std::vector<ImageGroup> marks() { return {{70, 73, {0}, 2, 0, 0}}; }
const std::map<std::string, std::pair<int32_t, int32_t>> kButtonRanges = {
    {"", {1, 8}},     {"Active", {9, 16}},         {"Pushed", {17, 24}},    {"DynListArrow", {70, 70}},
    {"HR", {71, 71}}, {"DynListCircle", {72, 72}}, {"ArrowRight", {73, 73}}};

std::vector<SetCase> shippedSets() {
    return {
        {"knob", {{"", {0, 84}}, {"LabelBG", {85, 85}}}, {{0, 84, {0, 1, 2}, 2, 70, 74}, {85, 85, {0}, 2, 94, 94}}},
        {"shadowknob", {}, {{0, 0, {0}, 2, 70, 74}}},
        {"button", kButtonRanges, join({framePieces(1, {0}), framePieces(9, {0}), framePieces(17, {0}), marks()})},
        {"buttonreal", kButtonRanges, join({framePieces(1, {0}), framePieces(9, {0}), framePieces(17, {0}), marks()})},
        {"buttonab",
         {{"", {1, 8}}, {"B", {9, 16}}, {"Pushed", {17, 24}}},
         // The lamp strips (slot 1) lie along the sides: not in the top and bottom edges.
         {{1, 1, {0}, 2, 0, 0},
          {2, 3, {0, 1}, 2, 0, 0},
          {4, 4, {0}, 2, 0, 0},
          {5, 8, {0, 1}, 2, 0, 0},
          {9, 9, {0}, 2, 0, 0},
          {10, 11, {0, 1}, 2, 0, 0},
          {12, 12, {0}, 2, 0, 0},
          {13, 16, {0, 1}, 2, 0, 0},
          {17, 17, {0}, 2, 0, 0},
          {18, 19, {0, 1}, 2, 0, 0},
          {20, 20, {0}, 2, 0, 0},
          {21, 24, {0, 1}, 2, 0, 0}}},
        {"checkbox",
         {{"", {0, 0}}, {"Active", {1, 1}}, {"Pushed", {2, 2}}},
         {{0, 0, {0}, 2, 14, 14}, {1, 1, {0, 1}, 2, 14, 14}, {2, 2, {0}, 2, 14, 14}}},
        {"close", {}, {{0, 0, {0}, 2, 0, 0}}},
        {"history", {}, {{0, 2, {0}, 2, 0, 0}}},
        {"listoutline", {{"Arrow", {0, 0}}}, {{0, 0, {0}, 2, 0, 0}}},
        {"palicon", {}, {{0, 0, {0, 1, 2, 3}, 2, 0, 0}}},
        {"globallight", {}, {{0, 0, {0}, 2, 600, 600}}},
        {"texture", {}, {{0, 0, {0}, 2, 0, 0}}},
        {"tarnwell", {}, {{0, 0, {0}, 4, 0, 0}}},
    };
}

int32_t halfAwayFromZero(double value) { return static_cast<int32_t>(std::lround(value)); }

class ShippedImageSetsA : public ::testing::TestWithParam<SetCase> {};

TEST_P(ShippedImageSetsA, HoldTheirRangesImagesAndLayersInAllThreeScales) {
    const SetCase &c = GetParam();
    const CResourceEntry *blob = shippedBlob(c.name);
    ASSERT_NE(blob, nullptr) << resourceName(c.name);

    // As stored: version 1 to the last byte, every layer in the scales 0.8, 1.0 and 1.25 in this order.
    CMemoryReader stream(blob->data, blob->size);
    WalkedImageSet walked;
    ASSERT_NO_FATAL_FAILURE(walkImageSet(stream, walked));
    EXPECT_EQ(stream.bytesLeft(), 0);
    std::map<int32_t, const ImageGroup *> expected;
    for (const ImageGroup &group : c.images)
        for (int32_t index = group.first; index <= group.last; ++index)
            expected[index] = &group;
    std::vector<int32_t> present, wanted;
    for (const WalkedImage &image : walked.images)
        present.push_back(static_cast<int32_t>(image.index));
    for (const auto &entry : expected)
        wanted.push_back(entry.first);
    ASSERT_EQ(present, wanted);
    for (const WalkedImage &image : walked.images) {
        const ImageGroup &group = *expected[static_cast<int32_t>(image.index)];
        std::vector<uint32_t> slots;
        for (const WalkedLayer &layer : image.layers) {
            slots.push_back(layer.colorSlot);
            EXPECT_EQ(layer.channels, group.channels) << "image " << image.index;
            EXPECT_EQ(layer.scales, (std::vector<double>{0.8, 1.0, 1.25})) << "image " << image.index;
            // Only glyphs move a pen.
            EXPECT_EQ(layer.advances, (std::vector<double>{0.0, 0.0, 0.0})) << "image " << image.index;
        }
        EXPECT_EQ(slots, group.slots) << "image " << image.index;
    }

    // As read at each scale: the ranges, and every layer's box the 1.0 box times the scale, halves away from zero.
    std::map<int32_t, std::vector<std::pair<uint32_t, uint32_t>>> sizes; // at 1.0, by image and layer
    for (double scale : {1.0, 0.8, 1.25}) {
        UIScaleOverride override(scale);
        CMemoryReader in(blob->data, blob->size);
        CImageSet set;
        ASSERT_EQ(errorMessage(set.read(in)), "") << c.name << " at " << scale;
        EXPECT_EQ(in.bytesLeft(), 0);
        if (scale == 1.0) {
            std::map<std::string, std::pair<int32_t, int32_t>> ranges;
            for (const auto &range : set.ranges)
                ranges[str(range.key)] = {range.value.first, range.value.last};
            EXPECT_EQ(ranges, c.ranges);
        }
        for (const auto &[index, group] : expected) {
            const CImage *image = set.imageAt(index);
            ASSERT_NE(image, nullptr) << "image " << index;
            for (int32_t j = 0; j < image->layers.count(); ++j) {
                const CImageLayer &layer = *image->layers[j];
                if (scale == 1.0) {
                    EXPECT_GT(layer.width * layer.height, 0u) << "image " << index;
                    if (group->width != 0) {
                        EXPECT_EQ(layer.width, group->width) << "image " << index;
                        EXPECT_EQ(layer.height, group->height) << "image " << index;
                    }
                    sizes[index].emplace_back(layer.width, layer.height);
                    continue;
                }
                const auto &[width, height] = sizes[index][static_cast<size_t>(j)];
                EXPECT_EQ(layer.width, static_cast<uint32_t>(halfAwayFromZero(width * scale)))
                    << "image " << index << " at " << scale;
                EXPECT_EQ(layer.height, static_cast<uint32_t>(halfAwayFromZero(height * scale)))
                    << "image " << index << " at " << scale;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedImageSetsA, ::testing::ValuesIn(shippedSets()),
                         [](const auto &info) { return std::string(info.param.name); });

// A frame set at scale s: the nominal size of image index of the set.
struct PieceSize {
    uint32_t width, height;
};

TEST(ShippedImageSetsAFrames, PiecesFitTogetherAndTheCentreTakesTheFlatFaceOfTheBottomRightCorner) {
    for (const char *name : {"button", "buttonreal", "buttonab"}) {
        for (double scale : {0.8, 1.0, 1.25}) {
            UIScaleOverride override(scale);
            const CResourceEntry *blob = shippedBlob(name);
            ASSERT_NE(blob, nullptr);
            CImageSet set;
            CMemoryReader in(blob->data, blob->size);
            ASSERT_EQ(errorMessage(set.read(in)), "");
            for (const auto &range : set.ranges) {
                if (range.value.last - range.value.first != 7)
                    continue; // a mark, not a frame
                auto size = [&](int32_t piece) {
                    const CImageLayer *layer = set.imageAt(range.value.first + piece)->layers[0];
                    return PieceSize{layer->width, layer->height};
                };
                // Corners are square and of one size; edges are as thick as the corners.
                const uint32_t corner = size(4).width;
                for (int32_t piece : {4, 5, 6, 7}) {
                    EXPECT_EQ(size(piece).width, corner) << name << " " << scale << " piece " << piece;
                    EXPECT_EQ(size(piece).height, corner) << name << " " << scale << " piece " << piece;
                }
                EXPECT_EQ(size(0).height, corner);
                EXPECT_EQ(size(3).height, corner);
                EXPECT_EQ(size(1).width, corner);
                EXPECT_EQ(size(2).width, corner);
                // The frame view fills the centre with the ramp entry the bottom-right corner's first row
                // starts with: that must be the face along the left and right edges' middle.
                const CImageLayer *bottomRight = set.imageAt(range.value.first + 5)->layers[0];
                const CImageLayer *left = set.imageAt(range.value.first + 1)->layers[0];
                CColor grey;
                uint8_t *ramp = grey.ownRamp();
                for (int32_t i = 0; i < 256; ++i)
                    ramp[i] = ramp[256 + i] = ramp[512 + i] = static_cast<uint8_t>(i);
                grey.opacity = 1.0;
                CLinearBitmap bitmap;
                paint(bitmap, static_cast<int32_t>(left->width), static_cast<int32_t>(left->height), {0, 0, 0, 0});
                bitmap.drawImageLayer(*left, 0, 0, {0, 0, bitmap.width, bitmap.height}, &grey, 1.0, false);
                const Pixel face = pixelOf(bitmap, bitmap.width - 1, bitmap.height / 2);
                EXPECT_NEAR(bottomRight->firstColorIndex, face[0], 1)
                    << name << " " << str(range.key) << " at " << scale;
            }
        }
    }
}

// The button set from its registry object, as the texts find their marks.
class ShippedButtonSetLookUp : public ObjectTree {};

TEST_F(ShippedButtonSetLookUp, AnswersTheRangesTheTextsAsk) {
    CResourceReader::buildIndex();
    CObject *is = add(shared, "core:object", "is");
    CObject *button = add(is, "imageset", "button");
    ASSERT_EQ(errorMessage(button->init()), "");
    ASSERT_EQ(errorMessage(button->setAttr("file", resourceName("button").c_str(), false)), "");
    ASSERT_EQ(errorMessage(button->initAttrs()), "");
    CImageSet *set = dynamic_cast<CImageSetObject *>(button)->getImageSet();
    ASSERT_NE(set, nullptr);

    DebugLogCapture capture;
    EXPECT_EQ(findImageSetRange("is.button", "DynListArrow", false), set->imageAt(70));
    EXPECT_EQ(findImageSetRange("is.button", "", false), set->imageAt(1));
    EXPECT_EQ(findImageSetRange("is.button", "HR", false), set->imageAt(71));
    EXPECT_NE(findImageSetRange("is.button", "DynListCircle", false), nullptr);
    EXPECT_NE(findImageSetRange("is.button", "ArrowRight", false), nullptr);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(findImageSetRange("is.button", "Missing", true), nullptr); // no image 0 to fall back on
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Range not found <Missing>"}));
}

// A layer's coverage drawn in white over black: the red byte of each pixel of its nominal box.
std::vector<std::vector<double>> coverage(const CImageLayer &layer) {
    CColor white;
    fillFlatRamp(white, 255, 255, 255, 1.0);
    CLinearBitmap bitmap;
    paint(bitmap, static_cast<int32_t>(layer.width), static_cast<int32_t>(layer.height), {0, 0, 0, 0});
    bitmap.drawImageLayer(layer, 0, 0, {0, 0, bitmap.width, bitmap.height}, &white, 1.0, false);
    std::vector<std::vector<double>> rows(bitmap.height, std::vector<double>(bitmap.width));
    for (int32_t y = 0; y < bitmap.height; ++y)
        for (int32_t x = 0; x < bitmap.width; ++x)
            rows[y][x] = pixelOf(bitmap, x, y)[2] / 255.0;
    return rows;
}

double total(const std::vector<std::vector<double>> &rows) {
    double sum = 0;
    for (const auto &row : rows)
        for (double value : row)
            sum += value;
    return sum;
}

// Where a knob frame points: the coverage-weighted direction of its pointer layer (slot 1) from the knob's
// centre, in the screen angle the radial drag uses (atan2 with y down).
double pointerAngle(const CImageLayer &pointer, double centreX, double centreY) {
    const auto rows = coverage(pointer);
    double sumX = 0, sumY = 0;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            sumX += rows[y][x] * (x + 0.5 - centreX);
            sumY += rows[y][x] * (y + 0.5 - centreY);
        }
    return std::atan2(sumY, sumX);
}

TEST(ShippedKnob, EachFramePointsWhereTheRadialDragReadsItsValue) {
    const double pi = std::acos(-1.0);
    for (double scale : {0.8, 1.0, 1.25}) {
        UIScaleOverride override(scale);
        const CResourceEntry *blob = shippedBlob("knob");
        ASSERT_NE(blob, nullptr);
        CImageSet set;
        CMemoryReader in(blob->data, blob->size);
        ASSERT_EQ(errorMessage(set.read(in)), "");
        for (int32_t frame : {0, 21, 42, 63, 84}) {
            const CImage *image = set.imageAt(frame);
            ASSERT_NE(image, nullptr);
            const CImageLayer *pointer = image->layers[1];
            ASSERT_EQ(pointer->colorSlot, 1u);
            // The view's centre: 0.5 and 0.45 of the 70 x 74 knob.
            const double angle = pointerAngle(*pointer, 0.5 * 70 * scale, 0.45 * 74 * scale);
            const double turns = 0.89 + 0.71 * frame / 84;
            const double expected = 2 * pi * (turns - 0.5);
            EXPECT_NEAR(std::remainder(angle - expected, 2 * pi), 0.0, 2.0 * pi / 180)
                << "frame " << frame << " at scale " << scale;
        }
        // The value arc (slot 2) runs from the start of the sweep to the pointer: nothing at the first frame,
        // then growing with every frame.
        double previous = -1;
        for (int32_t frame : {0, 1, 21, 42, 63, 84}) {
            const CImageLayer *arc = set.imageAt(frame)->layers[2];
            ASSERT_EQ(arc->colorSlot, 2u);
            const double lit = total(coverage(*arc));
            if (frame == 0) {
                EXPECT_EQ(lit, 0.0);
            } else {
                EXPECT_GT(lit, previous) << "frame " << frame << " at scale " << scale;
            }
            previous = lit;
        }
    }
}

} // namespace
} // namespace tarn::test
