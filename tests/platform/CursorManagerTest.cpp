// The cursor manager over the headless host: hardware cursors made from a texture's pixels scaled to the
// system's 32 x 32 cursors (the hot spot scaled alike, red and blue in the system's order), reused from the
// cache for the same texture and hot spot and made again (the old one destroyed) for another hot spot;
// software cursors that make nothing and keep the texture; the default cursor (the arrow without a
// texture); cursor messages while the cursor is outside and inside the window; and the manager's end.
#include "platform/CursorManager.h"

#include "gfx/textures/Texture2D.h"
#include "host/Cursors.h"
#include "host/WindowMessages.h"
#include "platform/ScreenManager.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {

namespace {

// Every texel (x, y) of a w x h texture: R = x, G = y, B = 200, A = 255.
Texture2D* cursorTestTexture(int32_t width, int32_t height) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    EXPECT_TRUE(texture->initTexture(width, height, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* texel = texture->getPixelData() + 4 * (y * width + x);
            texel[0] = static_cast<uint8_t>(x);
            texel[1] = static_cast<uint8_t>(y);
            texel[2] = 200;
            texel[3] = 255;
        }
    }
    return texture;
}

} // namespace

class CursorManagerTest : public TextureTestWorld {
protected:
    void SetUp() override {
        TextureTestWorld::SetUp();
        screen = createScreenManager();
        screen->setCursorInsideWindow(true);
        host::setCursor(host::loadCursor(host::IDC_ARROW));
    }
    void TearDown() override {
        destroyCursorManager();
        EXPECT_EQ(host::getMadeCursorCount(), 0u);
        host::setCursor(host::loadCursor(host::IDC_ARROW));
        destroyScreenManager();
        TextureTestWorld::TearDown();
    }

    ScreenManager* screen = nullptr;
};

TEST_F(CursorManagerTest, AHardwareCursorIsTheTexturesPixelsInTheSystemsOrderWithItsHotSpot) {
    Texture2D* texture = cursorTestTexture(32, 32);
    setCursor(texture, 3.0f, 5.0f, kCursorModeHardware);
    const host::CursorHandle made = host::getCursor();
    ASSERT_NE(made, host::loadCursor(host::IDC_ARROW));
    host::CursorImage image;
    ASSERT_TRUE(host::getCursorImage(made, image));
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(image.hotX, 3);
    EXPECT_EQ(image.hotY, 5);
    // Texture row 0 is the cursor's bottom row, as the system's bitmap stores it first.
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            const uint8_t* p = image.pixels + 4 * (y * 32 + x);
            const uint8_t expected[4] = {200, static_cast<uint8_t>(y), static_cast<uint8_t>(x), 255};
            ASSERT_EQ(std::memcmp(p, expected, 4), 0) << x << ", " << y;
        }
    }
}

TEST_F(CursorManagerTest, ATextureOfTwiceTheCursorSizeHalvesItsHotSpot) {
    Texture2D* texture = cursorTestTexture(64, 64);
    setCursor(texture, 32.0f, 32.0f, kCursorModeHardware);
    host::CursorImage image;
    ASSERT_TRUE(host::getCursorImage(host::getCursor(), image));
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.hotX, 16);
    EXPECT_EQ(image.hotY, 16);
    EXPECT_FLOAT_EQ(getCurrentCursorHotSpot().x, 16.0f);
}

TEST_F(CursorManagerTest, TheSameTextureAndHotSpotReuseTheCursorAndAnotherHotSpotReplacesIt) {
    Texture2D* texture = cursorTestTexture(32, 32);
    setCursor(texture, 4.0f, 4.0f, kCursorModeHardware);
    const host::CursorHandle first = host::getCursor();
    setCursor(nullptr, 0.0f, 0.0f, kCursorModeHardware);
    setCursor(texture, 4.0f + kCursorHotSpotEpsilon / 2.0f, 4.0f, kCursorModeHardware);
    EXPECT_EQ(host::getCursor(), first);
    EXPECT_EQ(host::getMadeCursorCount(), 1u);
    setCursor(texture, 6.0f, 4.0f, kCursorModeHardware);
    EXPECT_NE(host::getCursor(), first);
    host::CursorImage image;
    EXPECT_FALSE(host::getCursorImage(first, image));
    EXPECT_EQ(host::getMadeCursorCount(), 1u);
    EXPECT_EQ(findCursorManager()->cache.size(), 1u);
}

TEST_F(CursorManagerTest, ASoftwareCursorMakesNothingAndKeepsItsTextureAndHotSpot) {
    Texture2D* texture = cursorTestTexture(16, 8);
    setCursor(texture, 2.5f, 1.5f, kCursorModeSoftware);
    EXPECT_EQ(host::getMadeCursorCount(), 0u);
    // No system cursor: the pointer is hidden while the engine draws it.
    EXPECT_EQ(host::getCursor(), 0u);
    EXPECT_EQ(getCurrentCursorTexture(), texture);
    EXPECT_FLOAT_EQ(getCurrentCursorHotSpot().x, 2.5f);
    EXPECT_FLOAT_EQ(getCurrentCursorHotSpot().y, 1.5f);
    EXPECT_TRUE(isSoftwareCursorDrawnNow());
    screen->setCursorVisible(false);
    EXPECT_FALSE(isSoftwareCursorDrawnNow());
}

TEST_F(CursorManagerTest, NoTextureRestoresTheDefaultWhichWithoutATextureIsTheArrow) {
    Texture2D* fallback = cursorTestTexture(32, 32);
    setDefaultCursor(fallback, 1.0f, 1.0f);
    Texture2D* texture = cursorTestTexture(8, 8);
    setCursor(texture, 0.0f, 0.0f, kCursorModeHardware);
    setCursor(nullptr, 0.0f, 0.0f, kCursorModeHardware);
    host::CursorImage image;
    ASSERT_TRUE(host::getCursorImage(host::getCursor(), image));
    EXPECT_EQ(image.hotX, 1);
    setDefaultCursor(nullptr, 0.0f, 0.0f);
    EXPECT_EQ(findCursorManager()->defaultIsSystemCursor, 1);
    setCursor(nullptr, 0.0f, 0.0f, kCursorModeHardware);
    EXPECT_EQ(host::getCursor(), host::loadCursor(host::IDC_ARROW));
    // The made default went with its replacement; the texture's cursor stays cached.
    EXPECT_EQ(host::getMadeCursorCount(), 1u);
}

TEST_F(CursorManagerTest, CursorMessagesAreLeftToTheSystemWhileTheCursorIsOutsideTheWindow) {
    Texture2D* texture = cursorTestTexture(32, 32);
    screen->setCursorInsideWindow(false);
    setCursor(texture, 0.0f, 0.0f, kCursorModeHardware);
    EXPECT_EQ(host::getCursor(), host::loadCursor(host::IDC_ARROW));
    EXPECT_FALSE(handleCursorMessage(host::WM_SETCURSOR));
    EXPECT_FALSE(handleCursorMessage(host::WM_MOUSEMOVE));
    EXPECT_EQ(host::getCursor(), host::loadCursor(host::IDC_ARROW));
    screen->setCursorInsideWindow(true);
    EXPECT_FALSE(handleCursorMessage(host::WM_MOUSEMOVE));
    const host::CursorHandle made = host::getCursor();
    EXPECT_NE(made, host::loadCursor(host::IDC_ARROW));
    host::setCursor(host::loadCursor(host::IDC_ARROW));
    EXPECT_TRUE(handleCursorMessage(host::WM_SETCURSOR));
    EXPECT_EQ(host::getCursor(), made);
    EXPECT_FALSE(handleCursorMessage(host::WM_KEYDOWN));
}

TEST_F(CursorManagerTest, TheManagersEndDestroysItsCursorsAndALaterCallMakesAFreshOne) {
    setDefaultCursor(cursorTestTexture(32, 32), 0.0f, 0.0f);
    setCursor(cursorTestTexture(16, 16), 0.0f, 0.0f, kCursorModeHardware);
    setCursor(cursorTestTexture(8, 8), 0.0f, 0.0f, kCursorModeSoftware);
    EXPECT_EQ(host::getMadeCursorCount(), 2u);
    destroyCursorManager();
    EXPECT_EQ(findCursorManager(), nullptr);
    EXPECT_EQ(host::getMadeCursorCount(), 0u);
    EXPECT_EQ(getCurrentCursorTexture(), nullptr);
    EXPECT_NE(findCursorManager(), nullptr);
}

} // namespace vireo
