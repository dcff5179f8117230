// The immediate-mode GUI's style drawing on desktop OpenGL on Mesa, in a repaint event of the GUI state:
// - a style's background texture is drawn nine-sliced into the rectangle: the borders at their pixel size,
//   the centre stretched;
// - an image as content is placed by the style's alignment and never scaled up, and the image-only and
//   image-left-of-text placements put an image without text at the same place;
// - inside nested regions a box at the local origin lands at the regions' summed corners less the scroll,
//   cut at the inner region's corner;
// - under a GUI matrix that scales by two the same box covers twice the pixels, its borders too;
// - a selection lights the selected characters' span (from the first one's caret point to the last one's,
//   plus the gap) over one line in the highlight colour, and a caret is a one-pixel column of a line;
// - under a rotated and scaled GUI matrix, boxes drawn far past nested regions light only the pixels whose
//   points (through the inverse matrix) lie in their region, and nothing outside;
// - text is drawn in the style's text colour inside its line, and is cut at a region's edge;
// - an image above text sits centred over it with the text below, and text-only content leaves the image out.

#include "render-pixels/RenderPixelWorld.h"

#include "gfx/images/TextureFormat.h"
#include "gfx/mesh/Mesh.h"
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
    // Prepared texts keep their glyphs in a mesh.
    registerMeshClass();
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

    // 4 x 4 of one colour.
    Texture2D* makeSolidTexture(const ColorRGBA& colour) {
        auto* texture = static_cast<Texture2D*>(
            produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
        texture->reset();
        EXPECT_TRUE(texture->initTexture(4, 4, kTextureFormatR8G8B8A8, 0, 1, nullptr));
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 4; ++x) {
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

    // The nine-sliced look of a box of (left, top, width, height) pixels with borders of border pixels, cut
    // where a clip region starts at (clipLeft, clipTop).
    void expectSlicedBox(const std::vector<Rgba>& pixels, int left, int top, int width, int height,
                         int border, int clipLeft = 0, int clipTop = 0) {
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const bool inside = x >= left && x < left + width && y >= top && y < top + height &&
                                    x >= clipLeft && y >= clipTop;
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

    // Pixels whose centre lies within kClipMargin of a clip edge (in region coordinates) may go either way.
    static constexpr float kClipMargin = 1.0f;
    // 1 when the point lies in the rect by more than the margin, 0 when outside it by more, -1 between.
    static int clipSide(const Rect& rect, const Vector2& p) {
        const auto inside = [&](float grow) {
            return p.x >= rect.x - grow && p.x < rect.x + rect.width + grow && p.y >= rect.y - grow &&
                   p.y < rect.y + rect.height + grow;
        };
        return inside(-kClipMargin) ? 1 : (inside(kClipMargin) ? -1 : 0);
    }

    static bool isLit(const Rgba& p) { return p.r > 8 || p.g > 8 || p.b > 8; }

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
    // The scroll moves the box 2 pixels past the inner region's corner (12, 10), which cuts it there.
    expectSlicedBox(pixels, 10, 8, 40, 30, 2, 12, 10);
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

TEST_F(ImmediateGuiPixelTest, NothingIsDrawnOutsideNestedClipsUnderARotatedAndScaledMatrix) {
    Texture2D* red = makeSolidTexture(ColorRGBA{1, 0, 0, 1});
    Texture2D* blue = makeSolidTexture(ColorRGBA{0, 0, 1, 1});
    ControlStyle outerStyle;
    outerStyle.states[kStyleIdle].background.instanceId = red->getInstanceId();
    ControlStyle innerStyle;
    innerStyle.states[kStyleIdle].background.instanceId = blue->getInstanceId();
    ControlContent content;
    // 20 degrees about z, scaled by (1.25, 1.1), moved 14 pixels right.
    const float half = 10.0f * 3.14159265f / 180.0f;
    Matrix4x4 matrix;
    matrix.setTranslationRotationScale(Vector3{14.0f, 0.0f, 0.0f},
                                       Quaternion{0.0f, 0.0f, std::sin(half), std::cos(half)},
                                       Vector3{1.25f, 1.1f, 1.0f});
    Matrix4x4 inverse;
    ASSERT_TRUE(invertMatrix4x4(matrix, inverse));
    // The outer region (4, 2, 28, 22); the inner one starts at (12, 7) and reaches past the outer's right
    // and bottom edges, so it is cut to (12, 7, 20, 17).
    const Rect outer{4.0f, 2.0f, 28.0f, 22.0f};
    const Rect inner{12.0f, 7.0f, 20.0f, 17.0f};
    Rect innerClipped{};
    const std::vector<Rgba> pixels = repaint([&](ImmediateGuiState& state) {
        InputEvent& event = *state.currentEvent;
        state.clips.setGuiMatrix(event, matrix);
        state.clips.push(event, outer, Vector2{0.0f, 0.0f}, Vector2{0.0f, 0.0f}, false);
        outerStyle.draw(state, Rect{-60.0f, -60.0f, 300.0f, 300.0f}, content, false, false, false, false);
        state.clips.push(event, Rect{8.0f, 5.0f, 40.0f, 40.0f}, Vector2{-3.0f, -2.0f}, Vector2{0.0f, 0.0f},
                         false);
        innerClipped = state.clips.innermostClippedRect();
        innerStyle.draw(state, Rect{-60.0f, -60.0f, 300.0f, 300.0f}, content, false, false, false, false);
        state.clips.pop(event);
        state.clips.pop(event);
    });
    ASSERT_EQ(innerClipped.x, inner.x);
    ASSERT_EQ(innerClipped.y, inner.y);
    ASSERT_EQ(innerClipped.width, inner.width);
    ASSERT_EQ(innerClipped.height, inner.height);
    int32_t bluePixels = 0;
    int32_t redPixels = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            Vector3 local;
            inverse.perspectiveMultiplyPoint(
                Vector3{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 0.0f}, local);
            const Vector2 point{local.x, local.y};
            const int inInner = clipSide(inner, point);
            const int inOuter = clipSide(outer, point);
            if (inInner == -1 || inOuter == -1) {
                continue;
            }
            const Rgba want = inInner == 1   ? Rgba{0, 0, 255, 255}
                              : inOuter == 1 ? Rgba{255, 0, 0, 255}
                                             : Rgba{0, 0, 0, 255};
            bluePixels += inInner == 1 ? 1 : 0;
            redPixels += inInner == 0 && inOuter == 1 ? 1 : 0;
            expectNear(guiPixel(pixels, x, y), want, x, y);
        }
    }
    EXPECT_GT(bluePixels, 200);
    EXPECT_GT(redPixels, 200);
}

TEST_F(ImmediateGuiPixelTest, TextIsDrawnInItsColourInsideItsLineAndCutAtARegionEdge) {
    FontAsset* font = makeFont();
    ControlStyle style;
    style.font.instanceId = font->getInstanceId();
    style.states[kStyleIdle].textColour = ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f};
    ControlContent content;
    content.text = Utf16Text::fromUtf8("HHHH");
    const Rect rect{4.0f, 6.0f, 58.0f, 30.0f};
    float line = 0.0f;
    std::vector<Rgba> pixels = repaint([&](ImmediateGuiState& state) {
        line = style.lineSpacing();
        style.draw(state, rect, content, false, false, false, false);
    });
    ASSERT_GT(line, 4.0f);
    // Upper-left alignment: the glyphs lie in the line from the rect's corner, in pure green over black.
    int32_t ink = 0;
    int32_t rightmost = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const Rgba p = guiPixel(pixels, x, y);
            if (!isLit(p)) {
                continue;
            }
            ++ink;
            rightmost = std::max(rightmost, x);
            EXPECT_TRUE(x >= 4 && x < 62 && y >= 6 && y < 6 + static_cast<int>(std::ceil(line)))
                << x << ", " << y;
            EXPECT_LE(p.r, 1) << x << ", " << y;
            EXPECT_LE(p.b, 1) << x << ", " << y;
        }
    }
    EXPECT_GT(ink, 60);
    // An H's stems are fully covered: some pixels are the text colour itself.
    int32_t full = 0;
    for (const Rgba& p : pixels) {
        full += p.g >= 250 ? 1 : 0;
    }
    EXPECT_GT(full, 20);
    ASSERT_GT(rightmost, 30) << "the text runs past the region edge below";

    // The same text in a region 24 pixels wide: nothing right of its edge.
    pixels = repaint([&](ImmediateGuiState& state) {
        InputEvent& event = *state.currentEvent;
        state.clips.push(event, Rect{0.0f, 0.0f, 24.0f, 48.0f}, Vector2{0.0f, 0.0f}, Vector2{0.0f, 0.0f},
                         false);
        style.draw(state, rect, content, false, false, false, false);
        state.clips.pop(event);
    });
    int32_t kept = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            if (!isLit(guiPixel(pixels, x, y))) {
                continue;
            }
            ++kept;
            EXPECT_LT(x, 24) << x << ", " << y;
        }
    }
    EXPECT_GT(kept, 20);
    content.text.release();
}

TEST_F(ImmediateGuiPixelTest, AnImageAboveTextIsCentredOverItAndTextOnlyLeavesTheImageOut) {
    FontAsset* font = makeFont();
    Texture2D* texture = makeSolidTexture(ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f});
    ControlStyle style;
    style.font.instanceId = font->getInstanceId();
    style.states[kStyleIdle].textColour = ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f};
    style.alignment = 1; // the upper centre
    style.imagePlacement = kImageAboveText;
    ControlContent content;
    content.text = Utf16Text::fromUtf8("HH");
    content.image = texture->getInstanceId();
    const Rect rect{4.0f, 2.0f, 56.0f, 44.0f};
    std::vector<Rgba> pixels = repaint(
        [&](ImmediateGuiState& state) { style.draw(state, rect, content, false, false, false, false); });
    // The 4 x 4 image at the rect's top, centred in its width (32), with the text below it.
    int32_t imageLeft = kWidth, imageRight = -1, imageTop = kHeight, imageBottom = -1;
    int32_t textTop = kHeight, textLeft = kWidth, textRight = -1;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const Rgba p = guiPixel(pixels, x, y);
            if (p.b > 8) {
                expectNear(p, Rgba{0, 0, 255, 255}, x, y);
                imageLeft = std::min(imageLeft, x);
                imageRight = std::max(imageRight, x);
                imageTop = std::min(imageTop, y);
                imageBottom = std::max(imageBottom, y);
            } else if (isLit(p)) {
                textTop = std::min(textTop, y);
                textLeft = std::min(textLeft, x);
                textRight = std::max(textRight, x);
            }
        }
    }
    EXPECT_EQ(imageRight - imageLeft, 3) << "drawn at its own size";
    EXPECT_EQ(imageBottom - imageTop, 3) << "drawn at its own size";
    EXPECT_EQ(imageTop, 2);
    EXPECT_LE(std::abs(imageLeft + 2 - 32), 1) << imageLeft;
    ASSERT_LE(textLeft, textRight) << "the text is drawn";
    EXPECT_GT(textTop, imageBottom) << "the text lies below the image";
    // Centred too: its ink is balanced about the rect's centre within a glyph's side bearing.
    EXPECT_LE(std::abs((textLeft + textRight + 1) / 2 - 32), 2) << textLeft << " .. " << textRight;

    style.imagePlacement = kTextOnly;
    pixels = repaint(
        [&](ImmediateGuiState& state) { style.draw(state, rect, content, false, false, false, false); });
    int32_t ink = 0;
    for (const Rgba& p : pixels) {
        EXPECT_LE(p.b, 1);
        ink += isLit(p) ? 1 : 0;
    }
    EXPECT_GT(ink, 20);
    content.text.release();
}

} // namespace vireo
