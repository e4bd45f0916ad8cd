/*
 * Checks a bitmap that also owns a window-system memory context and section: sizing, blits into
 * another bitmap's context, and recovery when one window-system step fails. Tests size bitmaps
 * with resize, then write pixels directly or through drawing calls. They call
 * platform::flushSurfaceDrawing on both sides of each blit and compare bytes through the support
 * helpers. Failures are injected with platform::setSurfaceStepFailure, which stays set until
 * cleared, so tests clear it right after the failing call and the fixture clears it again on
 * teardown.
 */
#include "UI/CLinearBitmapDC.h"

#include "Other/CColor.h"
#include "Platform/Surface.h"
#include "Support/DebugLogCapture.h"
#include "Support/FrameBufferTestSupport.h"
#include "Support/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarn;
using namespace tarn::test;

namespace {

// Puts the window system's steps back to working whatever a test made fail.
class CLinearBitmapDCTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so a failure injected by one test never reaches
    // the next.
    void TearDown() override { platform::setSurfaceStepFailure(platform::SurfaceStep::none, 0); }
};

// A pattern no two neighbouring pixels share, byte 3 included.
void drawPattern(CLinearBitmap &bitmap) {
    // Ramp at full colour opacity; each tile picks one entry from it by index.
    CColor colour;
    fillTestRamp(colour, 1.0);
    // Fills 8 by 8 tiles, each with ramp index (x * 7 + y * 3) & 255 taken at the tile's corner;
    // for example the tile at (8, 16) gets 56 + 48 = 104.
    for (int32_t y = 0; y < bitmap.height; y += 8)
        for (int32_t x = 0; x < bitmap.width; x += 8)
            bitmap.fillRect({x, y, 8, 8}, &colour, (x * 7 + y * 3) & 255, 1.0);
    // Flips one byte of every pixel by 0x5A. The next XOR uses a rectangle that starts and ends
    // inside tiles, so neighbours also differ where tiles meet.
    bitmap.xorRect({0, 0, bitmap.width, bitmap.height}, 0x5A, 0, 0, 0);
    bitmap.xorRect({3, 5, 60, 70}, 0x81, 0x11, 0x22, 0x33);
}

TEST_F(CLinearBitmapDCTest, ASectorBlittedIntoAnotherSectionReadsBackEqual) {
    CLinearBitmapDC source, target;
    ASSERT_EQ(source.resize(128, 128), nullptr);
    ASSERT_EQ(target.resize(128, 128), nullptr);
    // Four bytes per pixel with no padding: 128 * 4 = 512.
    EXPECT_EQ(source.stride, 512);
    ASSERT_NE(source.pixels, nullptr);
    ASSERT_NE(source.memoryDC, nullptr);
    ASSERT_NE(source.dib, nullptr);
    drawPattern(source);
    // Called between the direct pixel writes and the window-system copy, and again before reading
    // back, so both sides of the blit are flushed.
    platform::flushSurfaceDrawing();
    source.blitTo(target.memoryDC, 0, 0);
    platform::flushSurfaceDrawing();
    EXPECT_EQ(snapshot(target), snapshot(source));
}

TEST_F(CLinearBitmapDCTest, ABlitLandsAtItsPositionAndLeavesTheRestOfTheTarget) {
    CLinearBitmapDC source, target;
    ASSERT_EQ(source.resize(128, 128), nullptr);
    // The target is 256 by 192 and filled with 7s; the 128 by 128 source placed at (64, 32) covers
    // x 64 to 191 and y 32 to 159.
    paint(target, 256, 192, {7, 7, 7, 7});
    drawPattern(source);
    platform::flushSurfaceDrawing();
    source.blitTo(target.memoryDC, 64, 32);
    platform::flushSurfaceDrawing();
    // Samples every fifth column and every third row; inside the blit each target pixel must equal
    // the source pixel shifted back by (64, 32).
    for (int32_t y = 0; y < 192; y += 3)
        for (int32_t x = 0; x < 256; x += 5) {
            const bool inside = x >= 64 && x < 192 && y >= 32 && y < 160;
            EXPECT_EQ(pixelOf(target, x, y), (inside ? pixelOf(source, x - 64, y - 32) : Pixel{7, 7, 7, 7}))
                << x << "," << y;
        }
}

TEST_F(CLinearBitmapDCTest, ResizeToTheCurrentSizeKeepsTheSectionAndNothingEmptiesIt) {
    CLinearBitmapDC bitmap;
    ASSERT_EQ(bitmap.resize(16, 8), nullptr);
    setPixel(bitmap, 15, 7, {1, 2, 3, 4});
    // Kept to show that resizing to the same size reuses the same section instead of making a new
    // one.
    uint8_t *bits = bitmap.pixels;
    EXPECT_EQ(bitmap.resize(16, 8), nullptr);
    EXPECT_EQ(bitmap.pixels, bits);
    EXPECT_EQ(pixelOf(bitmap, 15, 7), (Pixel{1, 2, 3, 4}));
    // Zero and negative sizes each start from a full 16 by 8 bitmap and must release everything:
    // the pixels, the context and the section.
    for (const auto &size : {std::pair{0, 50}, std::pair{-4, 4}}) {
        ASSERT_EQ(bitmap.resize(16, 8), nullptr);
        EXPECT_EQ(bitmap.resize(size.first, size.second), nullptr);
        EXPECT_EQ(bitmap.width, 0);
        EXPECT_EQ(bitmap.height, 0);
        EXPECT_EQ(bitmap.stride, 0);
        EXPECT_EQ(bitmap.pixels, nullptr);
        EXPECT_EQ(bitmap.memoryDC, nullptr);
        EXPECT_EQ(bitmap.dib, nullptr);
    }
}

TEST_F(CLinearBitmapDCTest, AFailingWindowSystemStepGivesItsMessageAndAnEmptyBitmap) {
    const struct {
        platform::SurfaceStep step;
        platform::SystemError error;
        const char *message;
    } cases[] = {
        {platform::SurfaceStep::createContext, 8, "CreateCompatibleDC() execution error 8."},
        {platform::SurfaceStep::createSection, 14, "CreateDIBSection() error 14 (width=128, height=64)."},
        {platform::SurfaceStep::selectSection, 6, "SelectObject() error 6."},
    };
    for (const auto &c : cases) {
        CLinearBitmapDC bitmap;
        ASSERT_EQ(bitmap.resize(32, 32), nullptr);
        // The chosen step fails with the given system error on the next resize; it is cleared at
        // once so the recovery resize below can succeed.
        platform::setSurfaceStepFailure(c.step, c.error);
        // The first entry names the failing call and its error, and the createSection message also
        // carries the requested 128 by 64; every later entry is a source location line.
        std::vector<std::string> error = entries(bitmap.resize(128, 64));
        platform::setSurfaceStepFailure(platform::SurfaceStep::none, 0);
        ASSERT_GE(error.size(), 2u) << c.message;
        EXPECT_EQ(error[0], c.message);
        for (size_t i = 1; i < error.size(); ++i)
            EXPECT_EQ(error[i].rfind("Sources/UI/CLinearBitmapDC( ", 0), 0u) << error[i];
        // A failed resize leaves no half-built state: all sizes are zero and all three handles
        // null.
        EXPECT_EQ(bitmap.width, 0);
        EXPECT_EQ(bitmap.height, 0);
        EXPECT_EQ(bitmap.stride, 0);
        EXPECT_EQ(bitmap.pixels, nullptr);
        EXPECT_EQ(bitmap.memoryDC, nullptr);
        EXPECT_EQ(bitmap.dib, nullptr);
        // The next resize starts afresh.
        EXPECT_EQ(bitmap.resize(128, 64), nullptr);
        EXPECT_EQ(bitmap.width, 128);
        EXPECT_NE(bitmap.pixels, nullptr);
    }
}

TEST_F(CLinearBitmapDCTest, ACopyWhoseResizeFailsCopiesNothingAndLogsTheError) {
    CLinearBitmap source;
    paint(source, 8, 8, {1, 2, 3, 4});
    CLinearBitmapDC target;
    ASSERT_EQ(target.resize(4, 4), nullptr);
    DebugLogCapture log;
    // Section creation fails while copyFrom resizes the 4 by 4 target to the source's 8 by 8;
    // copyFrom returns no error list, so the message is looked for in the debug log.
    platform::setSurfaceStepFailure(platform::SurfaceStep::createSection, 14);
    target.copyFrom(source);
    platform::setSurfaceStepFailure(platform::SurfaceStep::none, 0);
    EXPECT_EQ(target.width, 0);
    EXPECT_EQ(target.height, 0);
    EXPECT_EQ(target.pixels, nullptr);
    bool logged = false;
    for (const std::string &line : log.lines())
        if (line.find("CreateDIBSection() error 14 (width=8, height=8).") != std::string::npos)
            logged = true;
    EXPECT_TRUE(logged);

    // With the failure cleared, the same copy resizes the target and copies every byte.
    target.copyFrom(source);
    ASSERT_EQ(target.width, 8);
    EXPECT_EQ(snapshot(target), snapshot(source));
}

TEST_F(CLinearBitmapDCTest, ABitmapWithoutContextBlitsNothing) {
    CLinearBitmapDC empty, target;
    ASSERT_EQ(target.resize(4, 4), nullptr);
    setPixel(target, 0, 0, {9, 9, 9, 9});
    // The empty bitmap has a null context, so the blit must leave the target's pixel (0, 0) as it
    // was set.
    empty.blitTo(target.memoryDC, 0, 0);
    platform::flushSurfaceDrawing();
    EXPECT_EQ(pixelOf(target, 0, 0), (Pixel{9, 9, 9, 9}));
}

} // namespace
