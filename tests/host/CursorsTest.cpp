// The host's cursors without a display: the arrow and the cursor size, made cursors keeping the image and
// hot spot they were made with, refused images (a table), the current cursor (hidden, unknown handles
// refused) and destroying cursors, the current one among them.
#include "host/Cursors.h"

#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo::host {

namespace {

// Four bytes per pixel, in a pattern where neighbouring bytes differ, so exchanged channels or
// shifted rows would show when an image is compared.
std::vector<uint8_t> cursorsTestPixels(int32_t width, int32_t height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return pixels;
}

} // namespace

// Leaves the current cursor as every test found it: the arrow.
class CursorsTest : public testing::Test {
protected:
    // The arrow is set first, so no made cursor stays current. The count then fails any test that
    // did not destroy what it made.
    void TearDown() override {
        setCursor(loadCursor(IDC_ARROW));
        EXPECT_EQ(getMadeCursorCount(), 0u);
    }
};

TEST_F(CursorsTest, TheArrowIsSharedAndTheSystemCursorsAre32PixelsSquare) {
    const CursorHandle arrow = loadCursor(IDC_ARROW);
    EXPECT_NE(arrow, 0u);
    // Loading twice gives the same handle, and destroying it is refused, since other users hold
    // that handle too.
    EXPECT_EQ(loadCursor(IDC_ARROW), arrow);
    EXPECT_EQ(loadCursor(0x7F01), 0u);
    EXPECT_FALSE(destroyCursor(arrow));
    EXPECT_EQ(getSystemMetrics(SM_CXCURSOR), 32);
    EXPECT_EQ(getSystemMetrics(SM_CYCURSOR), 32);
    EXPECT_EQ(getSystemMetrics(0), 0);
    CursorImage image;
    // Image data can be had for made cursors but not for the arrow, so callers must handle false.
    EXPECT_FALSE(getCursorImage(arrow, image));
}

TEST_F(CursorsTest, AMadeCursorKeepsItsImageAndHotSpotUntilDestroyed) {
    const std::vector<uint8_t> pixels = cursorsTestPixels(3, 2);
    // The hot spot (2, 1) is the last pixel of a 3 x 2 image, the furthest one accepted.
    const CursorHandle cursor = createCursorFromPixels(pixels.data(), 3, 2, 2, 1);
    ASSERT_NE(cursor, 0u);
    EXPECT_EQ(getMadeCursorCount(), 1u);
    CursorImage image;
    ASSERT_TRUE(getCursorImage(cursor, image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.hotX, 2);
    EXPECT_EQ(image.hotY, 1);
    EXPECT_EQ(std::memcmp(image.pixels, pixels.data(), pixels.size()), 0);
    // The same pixels still make a separate cursor: it has its own handle and outlives the first,
    // whose handle is refused once destroyed.
    const CursorHandle second = createCursorFromPixels(pixels.data(), 3, 2, 0, 0);
    EXPECT_NE(second, cursor);
    EXPECT_TRUE(destroyCursor(cursor));
    EXPECT_FALSE(destroyCursor(cursor));
    EXPECT_FALSE(getCursorImage(cursor, image));
    EXPECT_TRUE(destroyCursor(second));
}

TEST_F(CursorsTest, ImagesWithoutPixelsOfBadSidesOrAHotSpotOutsideAreRefused) {
    // Large enough for the 257 x 2 case, so that image is refused for its width and not for
    // missing pixels.
    const std::vector<uint8_t> pixels = cursorsTestPixels(257, 2);
    // A hot spot is an index into the image: with sides of 2, a value of 2 is already outside and
    // 1 would be the last allowed.
    struct Case {
        const char* name;
        const uint8_t* pixels;
        int32_t width, height, hotX, hotY;
    };
    const Case cases[] = {
        {"no pixels", nullptr, 2, 2, 0, 0},
        {"zero width", pixels.data(), 0, 2, 0, 0},
        {"negative height", pixels.data(), 2, -1, 0, 0},
        {"too wide", pixels.data(), 257, 2, 0, 0},
        {"hot spot right of it", pixels.data(), 2, 2, 2, 0},
        {"hot spot below it", pixels.data(), 2, 2, 0, 2},
        {"negative hot spot", pixels.data(), 2, 2, -1, 0},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so one refusal must give exactly one report and cannot make
        // up for another.
        ReportCapture reports;
        EXPECT_EQ(createCursorFromPixels(c.pixels, c.width, c.height, c.hotX, c.hotY), 0u) << c.name;
        EXPECT_EQ(reports.count(), 1u) << c.name;
    }
    EXPECT_EQ(getMadeCursorCount(), 0u);
}

TEST_F(CursorsTest, TheCurrentCursorChangesToKnownCursorsOnlyAndIsGoneWithItsDestruction) {
    const CursorHandle arrow = loadCursor(IDC_ARROW);
    EXPECT_EQ(getCursor(), arrow);
    const std::vector<uint8_t> pixels = cursorsTestPixels(4, 4);
    const CursorHandle cursor = createCursorFromPixels(pixels.data(), 4, 4, 1, 1);
    // setCursor returns the cursor that was current before, which the next calls use to follow the
    // changes.
    EXPECT_EQ(setCursor(cursor), arrow);
    EXPECT_EQ(getCursor(), cursor);
    // An unknown handle changes nothing.
    EXPECT_EQ(setCursor(cursor + 1000), 0u);
    EXPECT_EQ(getCursor(), cursor);
    // None: the pointer is hidden.
    EXPECT_EQ(setCursor(0), cursor);
    EXPECT_EQ(getCursor(), 0u);
    // Made current again after hiding; otherwise the final check would find 0 whatever the
    // destruction did. Destroying the current cursor leaves none, and the arrow does not come back
    // by itself.
    setCursor(cursor);
    EXPECT_TRUE(destroyCursor(cursor));
    EXPECT_EQ(getCursor(), 0u);
}

} // namespace vireo::host
