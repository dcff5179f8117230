// The immediate-mode GUI's style drawing on desktop OpenGL on Mesa, in a repaint event of the GUI state:
// - a style's background texture is drawn nine-sliced into the rectangle: the borders at their pixel size,
//   the centre stretched;
// - an image as content is placed by the style's alignment and never scaled up, and the image-only and
//   image-left-of-text placements put an image without text at the same place;
// - inside nested regions a box at the local origin lands at the regions' summed corners less the scroll;
// - under a GUI matrix that scales by two the same box covers twice the pixels, its borders too;
// - a selection lights the selected characters' span (from the first one's caret point to the last one's,
//   plus the gap) over one line in the highlight colour, and a caret is a one-pixel column of a line.

#include "render-pixels/RenderPixelWorld.h"

#include "gfx/images/TextureFormat.h"
#include "gfx/textures/BuiltinTextures.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureSettings.h"
#include "ui/ControlStyle.h"
#include "ui/fonts/FontAsset.h"
#include "ui/fonts/FontFaces.h"
#include "ui/gui/ControlContent.h"
#include "ui/gui/GuiStyleDrawing.h"
#include "ui/gui/ImmediateGuiState.h"
#include "ui/text/PreparedText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace vireo {

namespace {

constexpr char kImmediateGuiPixelFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void immediateGuiPixelRegisterClasses() {
    renderPixelRegisterClasses();
    registerTexture2DClass();
    registerFontAssetClass();
}

} // namespace

class ImmediateGuiPixelTest : public RenderPixelWorld {
protected:
    ImmediateGuiPixelTest() { registerClasses = immediateGuiPixelRegisterClasses; }
    void SetUp() override {
        RenderPixelWorld::SetUp();
        initializeFontLibrary();
        createBuiltinTextures();
        createImmediateGui();
    }
    void TearDown() override {
        destroyImmediateGui();
        clearPreparedTextCache();
        RenderPixelWorld::TearDown();
        // The world took the built-in textures with it: the next test makes them again.
        resetBuiltinTextures();
        shutdownFontLibrary();
    }

    // A dynamic DejaVu Sans font of 16 pixels with its atlas texture.
    FontAsset* makeFont() {
        auto* font = static_cast<FontAsset*>(
            produceObject(FontAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        font->reset();
        font->codeMapping = kCodeMappingDynamic;
        font->fontSize = 16;
        std::ifstream file(kImmediateGuiPixelFontPath, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        font->faceData.resize(bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), font->faceData.begin());
        font->faceNames.pushBack(String("DejaVu Sans"));
        font->ascent = 15.0f;
        font->lineSpacing = 19.0f;
        auto* atlas = static_cast<Texture2D*>(
            produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
        font->atlasTexture.instanceId = atlas->getInstanceId();
        font->awake(kAwakeFieldsCopied);
        return font;
    }

    // 8 x 8: corners 2 x 2 red, edges green, the centre blue.
    Texture2D* makeSlicedTexture() {
        auto* texture = static_cast<Texture2D*>(
            produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
        texture->reset();
        EXPECT_TRUE(texture->initTexture(8, 8, kTextureFormatR8G8B8A8, 0, 1, nullptr));
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                const bool edgeX = x < 2 || x >= 6;
                const bool edgeY = y < 2 || y >= 6;
                const ColorRGBA colour = edgeX && edgeY   ? ColorRGBA{1, 0, 0, 1}
                                         : edgeX || edgeY ? ColorRGBA{0, 1, 0, 1}
                                                          : ColorRGBA{0, 0, 1, 1};
                texture->setPixel(0, x, y, colour);
            }
        }
        texture->apply(false, false);
        texture->setFilterMode(kTextureFilterPoint);
        return texture;
    }

    // Runs draw inside a repaint event of the GUI over a black screen and reads the pixels back.
    std::vector<Rgba> repaint(const std::function<void(ImmediateGuiState&)>& draw) {
        device->clear(kClearColor | kClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        ImmediateGuiState& state = *getImmediateGuiState();
        InputEvent event;
        event.kind = kGuiEventRepaint;
        state.setCurrentEvent(event);
        state.clips.beginEvent(*state.currentEvent);
        draw(state);
        state.clips.endEvent(*state.currentEvent);
        device->finishRendering();
        return readBack();
    }

    // The pixel at a GUI point: the GUI's rows run down from the top, the read-back rows up from the bottom.
    Rgba guiPixel(const std::vector<Rgba>& pixels, int x, int y) const {
        return pixelAt(pixels, x, kHeight - 1 - y);
    }

    // The nine-sliced look of a box of (left, top, width, height) pixels with borders of border pixels.
    void expectSlicedBox(const std::vector<Rgba>& pixels, int left, int top, int width, int height,
                         int border) {
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const bool inside = x >= left && x < left + width && y >= top && y < top + height;
                const bool edgeX = x < left + border || x >= left + width - border;
                const bool edgeY = y < top + border || y >= top + height - border;
                Rgba want{0, 0, 0, 255};
                if (inside) {
                    want = edgeX && edgeY   ? Rgba{255, 0, 0, 255}
                           : edgeX || edgeY ? Rgba{0, 255, 0, 255}
                                            : Rgba{0, 0, 255, 255};
                }
                expectNear(guiPixel(pixels, x, y), want, x, y);
            }
        }
    }

    static void expectNear(const Rgba& got, const Rgba& want, int x, int y) {
        ASSERT_LE(std::abs(int(got.r) - int(want.r)), 1) << x << ", " << y;
        ASSERT_LE(std::abs(int(got.g) - int(want.g)), 1) << x << ", " << y;
        ASSERT_LE(std::abs(int(got.b) - int(want.b)), 1) << x << ", " << y;
    }
};

TEST_F(ImmediateGuiPixelTest, TheBackgroundIsNineSlicedIntoTheRectangle) {
    Texture2D* texture = makeSlicedTexture();
    ControlStyle style;
    style.states[kStyleIdle].background.instanceId = texture->getInstanceId();
    style.border = SideOffsets{2, 2, 2, 2};
    ControlContent content;
    const std::vector<Rgba> pixels = repaint([&](ImmediateGuiState& state) {
        style.draw(state, Rect{10.0f, 8.0f, 40.0f, 30.0f}, content, false, false, false, false);
    });
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const bool inside = x >= 10 && x < 50 && y >= 8 && y < 38;
            const bool edgeX = x < 12 || x >= 48;
            const bool edgeY = y < 10 || y >= 36;
            Rgba want{0, 0, 0, 255};
            if (inside) {
                want = edgeX && edgeY   ? Rgba{255, 0, 0, 255}
                       : edgeX || edgeY ? Rgba{0, 255, 0, 255}
                                        : Rgba{0, 0, 255, 255};
            }
            expectNear(guiPixel(pixels, x, y), want, x, y);
        }
    }
}

TEST_F(ImmediateGuiPixelTest, AnImageIsPlacedByTheAlignmentAtItsOwnSizeInEitherImagePlacement) {
    Texture2D* texture = makeSlicedTexture();
    for (const int32_t placement : {int32_t{kImageLeftOfText}, int32_t{kImageOnly}}) {
        SCOPED_TRACE(placement);
        ControlStyle style;
        style.alignment = 4; // the middle centre
        style.imagePlacement = placement;
        ControlContent content;
        content.image = texture->getInstanceId();
        const std::vector<Rgba> pixels = repaint([&](ImmediateGuiState& state) {
            style.draw(state, Rect{10.0f, 8.0f, 40.0f, 30.0f}, content, false, false, false, false);
        });
        // 8 x 8 at the centre of (10..50, 8..38): from (26, 19).
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const bool inside = x >= 26 && x < 34 && y >= 19 && y < 27;
                const bool edgeX = x < 28 || x >= 32;
                const bool edgeY = y < 21 || y >= 25;
                Rgba want{0, 0, 0, 255};
                if (inside) {
                    want = edgeX && edgeY   ? Rgba{255, 0, 0, 255}
                           : edgeX || edgeY ? Rgba{0, 255, 0, 255}
                                            : Rgba{0, 0, 255, 255};
                }
                expectNear(guiPixel(pixels, x, y), want, x, y);
            }
        }
    }
}

TEST_F(ImmediateGuiPixelTest, AGuiMatrixScalesTheDrawingWithItsBorders) {
    Texture2D* texture = makeSlicedTexture();
    ControlStyle style;
    style.states[kStyleIdle].background.instanceId = texture->getInstanceId();
    style.border = SideOffsets{2, 2, 2, 2};
    ControlContent content;
    Matrix4x4 twice;
    twice.setScale(Vector3{2.0f, 2.0f, 1.0f});
    const std::vector<Rgba> pixels = repaint([&](ImmediateGuiState& state) {
        state.clips.setGuiMatrix(*state.currentEvent, twice);
        style.draw(state, Rect{5.0f, 4.0f, 20.0f, 15.0f}, content, false, false, false, false);
    });
    expectSlicedBox(pixels, 10, 8, 40, 30, 4);
}

TEST_F(ImmediateGuiPixelTest, NestedRegionsMoveTheDrawingByTheirCornersAndScroll) {
    Texture2D* texture = makeSlicedTexture();
    ControlStyle style;
    style.states[kStyleIdle].background.instanceId = texture->getInstanceId();
    style.border = SideOffsets{2, 2, 2, 2};
    ControlContent content;
    const std::vector<Rgba> pixels = repaint([&](ImmediateGuiState& state) {
        InputEvent& event = *state.currentEvent;
        state.clips.push(event, Rect{4.0f, 2.0f, 60.0f, 46.0f}, Vector2{0.0f, 0.0f}, Vector2{0.0f, 0.0f},
                         false);
        state.clips.push(event, Rect{8.0f, 8.0f, 50.0f, 36.0f}, Vector2{-2.0f, -2.0f}, Vector2{0.0f, 0.0f},
                         false);
        style.draw(state, Rect{0.0f, 0.0f, 40.0f, 30.0f}, content, false, false, false, false);
        state.clips.pop(event);
        state.clips.pop(event);
    });
    expectSlicedBox(pixels, 10, 8, 40, 30, 2);
}

TEST_F(ImmediateGuiPixelTest, ASelectionLightsItsSpanOverALineAndACaretIsOneColumn) {
    FontAsset* font = makeFont();
    ControlStyle style;
    style.font.instanceId = font->getInstanceId();
    ControlContent content;
    content.text = Utf16Text::fromUtf8("HiW");
    const Rect rect{6.0f, 8.0f, 56.0f, 30.0f};
    const ColorRGBA green{0.0f, 1.0f, 0.0f, 1.0f};
    const ColorRGBA red{1.0f, 0.0f, 0.0f, 1.0f};
    Vector2 from{0.0f, 0.0f};
    Vector2 to{0.0f, 0.0f};
    Vector2 caret{0.0f, 0.0f};
    float line = 0.0f;
    std::vector<Rgba> pixels = repaint([&](ImmediateGuiState& state) {
        from = style.caretPoint(state, rect, content, 1);
        to = style.caretPoint(state, rect, content, 3);
        line = style.lineSpacing();
        style.drawCaretOrSelection(state, rect, content, 3, 1, red, green);
    });
    ASSERT_GT(to.x, from.x + 4.0f) << "the two characters have a width";
    ASSERT_GT(line, 4.0f);
    const int left = static_cast<int>(std::lround(from.x));
    const int right = static_cast<int>(std::lround(to.x + kGuiImageTextGap));
    const int top = static_cast<int>(std::lround(from.y));
    const int bottom = static_cast<int>(std::lround(from.y + line));
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            expectNear(guiPixel(pixels, x, y), inside ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 0, 255}, x, y);
        }
    }

    pixels = repaint([&](ImmediateGuiState& state) {
        caret = style.caretPoint(state, rect, content, 2);
        style.drawCaretOrSelection(state, rect, content, 2, 2, red, green);
    });
    const int column = static_cast<int>(std::lround(caret.x));
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const bool inside = x == column && y >= top && y < bottom;
            expectNear(guiPixel(pixels, x, y), inside ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 255}, x, y);
        }
    }
    content.text.release();
}

} // namespace vireo
