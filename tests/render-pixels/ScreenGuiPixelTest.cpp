// The screen GUI on desktop OpenGL on Mesa, drawn by a camera that clears to black and carries a screen
// GUI layer:
// - a screen text element shows a line of rich text whose every pixel is the coverage of FreeType's own
//   rendering of its glyphs (the test rasterises them itself with FreeType), placed by the layout's quads,
//   within one grey level, in the colours of its colour tags; its bold and italic tags in a face with no
//   bold or italic file show FreeType's rendering through the synthetic styles' transform; centred lines
//   stand where FreeType's advances and the font's line spacing put them;
// - a screen texture element draws nine-sliced: its border rows and columns show the texture's borders
//   at their pixel size, the centre is stretched;
// - the layer's hit test finds the element with the greatest local z under a point, skips layer 2 and
//   answers null outside the camera or without a camera.

#include "render-pixels/RenderPixelWorld.h"

#include "gfx/images/TextureFormat.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureSettings.h"
#include "ui/WorldTextComponent.h"
#include "ui/fonts/FontAsset.h"
#include "ui/fonts/FontFaces.h"
#include "ui/screen/ScreenElements.h"
#include "ui/text/PreparedText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace vireo {

namespace {

constexpr char kScreenGuiPixelFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// A family with a regular face only: its bold and italic are made by FreeType's transform of the outline.
constexpr char kScreenGuiPixelMathFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf";
constexpr FT_Fixed kScreenGuiPixelBoldScale = 0x14000;
constexpr FT_Fixed kScreenGuiPixelItalicShear = 0x4000;
constexpr int32_t kScreenGuiPixelFontSize = 16;
// White text coverage: the vertex colour, the atlas's coverage as alpha, blended over what is there.
constexpr char kScreenGuiTextShader[] = R"(shader "Test/Text" {
    properties {
        _MainTex ("Font", 2d) = "white"
    }
    alternative {
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthtest always depthwrite off lighting off blend srcalpha oneminussrcalpha
            stage _MainTex { combine primary, texture * primary }
        }
    }
})";

void screenGuiPixelRegisterClasses() {
    renderPixelRegisterClasses();
    registerTexture2DClass();
    registerMeshClass();
    registerUnskinnedRendererClassCallbacks();
    registerFontAssetClass();
    registerWorldTextComponentCallbacks();
    registerScreenElementCallbacks();
}

void screenGuiPixelRegisterHandlers() {
    renderPixelRegisterHandlers();
    registerUnskinnedRendererMessageHandlers();
    registerWorldTextMessageHandlers();
}

// FreeType's unhinted 8-bit rendering of one glyph and its metrics at the test's size, through the
// transform (x scale, shear) that makes a synthetic bold or italic.
struct ReferenceGlyph {
    int32_t width = 0, rows = 0, left = 0, top = 0, pitch = 0;
    // The unhinted advance in whole pixels.
    float advance = 0.0f;
    std::vector<uint8_t> pixels;
};

ReferenceGlyph referenceGlyph(char16_t code, const char* path = kScreenGuiPixelFontPath,
                              FT_Fixed xx = 0x10000, FT_Fixed xy = 0) {
    ReferenceGlyph out;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Face(library, path, 0, &face);
    FT_Matrix matrix{xx, xy, 0, 0x10000};
    FT_Set_Transform(face, &matrix, nullptr);
    FT_Set_Char_Size(face, 0, kScreenGuiPixelFontSize * 64, 72, 72);
    FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    out.width = static_cast<int32_t>(bitmap.width);
    out.rows = static_cast<int32_t>(bitmap.rows);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.advance = std::floor(static_cast<float>(face->glyph->metrics.horiAdvance) / 64.0f + 0.5f);
    for (int32_t y = 0; y < out.rows; ++y) {
        for (int32_t x = 0; x < out.width; ++x) {
            out.pixels.push_back(bitmap.buffer[y * bitmap.pitch + x]);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

} // namespace

class ScreenGuiPixelTest : public RenderPixelWorld {
protected:
    ScreenGuiPixelTest() {
        registerClasses = screenGuiPixelRegisterClasses;
        registerHandlers = screenGuiPixelRegisterHandlers;
    }
    void SetUp() override {
        RenderPixelWorld::SetUp();
        initializeFontLibrary();
        createScreenGuiRegistry();
        getGraphicsCaps().maxTextureSize = 4096;
    }
    void TearDown() override {
        clearPreparedTextCache();
        RenderPixelWorld::TearDown();
        destroyScreenGuiRegistry();
        shutdownFontLibrary();
    }

    template <typename T> static T* makeObject() {
        auto* object = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        object->reset();
        return object;
    }
    // A black camera whose entity carries an enabled screen GUI layer.
    Camera* makeGuiCamera() {
        Camera* camera = makeCamera();
        camera->setClearMode(kClearToColor);
        camera->setBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
        camera->getEntity()->attachComponent(makeObject<ScreenGuiLayer>());
        return camera;
    }
    template <typename T> T* makeElement(const Vector3& position, uint32_t layer = 0) {
        Entity* entity = makeEntity("element", position);
        if (layer != 0) {
            entity->setLayer(layer);
        }
        auto* element = makeObject<T>();
        entity->attachComponent(element);
        return element;
    }
    FontAsset* makeFont(const char* path = kScreenGuiPixelFontPath, const char* faceName = "DejaVu Sans") {
        auto* font = makeObject<FontAsset>();
        font->codeMapping = kCodeMappingDynamic;
        font->fontSize = kScreenGuiPixelFontSize;
        std::ifstream file(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        font->faceData.resize(bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), font->faceData.begin());
        font->faceNames.pushBack(String(faceName));
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        FT_Init_FreeType(&library);
        FT_New_Face(library, path, 0, &face);
        FT_Set_Char_Size(face, 0, kScreenGuiPixelFontSize * 64, 72, 72);
        font->ascent = static_cast<float>(face->size->metrics.ascender) / 64.0f;
        font->lineSpacing = static_cast<float>(face->size->metrics.height) / 64.0f;
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        auto* atlas = static_cast<Texture2D*>(
            produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
        font->atlasTexture.instanceId = atlas->getInstanceId();
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        shader->setSource(String(kScreenGuiTextShader));
        Material* material = world.materialFor(shader);
        font->material.instanceId = material->getInstanceId();
        font->awake(kAwakeFieldsCopied);
        if (Texture2D* texture = font->getAtlasTexture()) {
            texture->setFilterMode(kTextureFilterPoint);
        }
        return font;
    }
    std::vector<Rgba> renderCamera(Camera& camera) {
        device->clear(kClearColor | kClearDepth, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, 0);
        camera.render(kCameraRenderActivateTarget, nullptr, nullptr);
        device->finishRendering();
        return readBack();
    }
};

TEST_F(ScreenGuiPixelTest, RichTextLineShowsFreeTypesCoverageInItsTagColours) {
    FontAsset* font = makeFont();
    Camera* camera = makeGuiCamera();
    auto* text = makeElement<ScreenTextElement>({0.0625f, 0.75f, 0.0f});
    text->font.instanceId = font->getInstanceId();
    text->text = String("Hi<color=#00ff00>W</color>");
    const std::vector<Rgba> pixels = renderCamera(*camera);

    // The test's own placement: the element's pixel position, each glyph at the pen of the advances before
    // it, its bitmap's top-left corner at (left, top) from the pen on the line's baseline, ascent below the
    // top.
    const int32_t originX = static_cast<int32_t>(std::floor(kWidth * 0.0625f + 0.5f));
    const int32_t originY = static_cast<int32_t>(std::floor(kHeight * 0.75f + 0.5f));
    std::vector<int> want(static_cast<size_t>(kWidth * kHeight), 0);
    std::vector<int> green(static_cast<size_t>(kWidth * kHeight), 0);
    float pen = 0.0f;
    for (char16_t code : std::u16string(u"HiW")) {
        const ReferenceGlyph glyph = referenceGlyph(code);
        const int32_t topEdge = originY - static_cast<int32_t>(font->ascent) + glyph.top;
        for (int32_t r = 0; r < glyph.rows; ++r) {
            for (int32_t c = 0; c < glyph.width; ++c) {
                const int32_t x = originX + static_cast<int32_t>(pen) + glyph.left + c;
                const int32_t y = topEdge - r - 1;
                if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
                    want[static_cast<size_t>(y * kWidth + x)] =
                        glyph.pixels[static_cast<size_t>(r * glyph.width + c)];
                    green[static_cast<size_t>(y * kWidth + x)] = code == 'W' ? 1 : 0;
                }
            }
        }
        pen += font->glyphAdvance(code, 0, 0);
    }
    int lit = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const Rgba got = pixelAt(pixels, x, y);
            const int coverage = want[static_cast<size_t>(y * kWidth + x)];
            const bool isGreen = green[static_cast<size_t>(y * kWidth + x)] != 0;
            ASSERT_LE(std::abs(int(got.g) - coverage), 1) << "pixel " << x << ", " << y;
            ASSERT_LE(std::abs(int(got.r) - (isGreen ? 0 : coverage)), 1) << "pixel " << x << ", " << y;
            ASSERT_LE(std::abs(int(got.b) - (isGreen ? 0 : coverage)), 1) << "pixel " << x << ", " << y;
            lit += coverage > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 30);
}

// Bold and italic tags in a face without bold or italic files: the synthetic styles' pixels are FreeType's
// rendering through the emboldening scale and the italic shear, each glyph at the pen of the advances
// before it.
TEST_F(ScreenGuiPixelTest, SyntheticBoldAndItalicShowFreeTypesTransformedCoverage) {
    FontAsset* font = makeFont(kScreenGuiPixelMathFontPath, "DejaVu Math TeX Gyre");
    Camera* camera = makeGuiCamera();
    auto* text = makeElement<ScreenTextElement>({0.0625f, 0.75f, 0.0f});
    text->font.instanceId = font->getInstanceId();
    text->text = String("H<b>H</b><i>H</i><b><i>d</i></b>");
    const std::vector<Rgba> pixels = renderCamera(*camera);

    struct StyledCode {
        char16_t code;
        int32_t style;
    };
    const StyledCode line[] = {{u'H', 0},
                               {u'H', kGlyphStyleBold},
                               {u'H', kGlyphStyleItalic},
                               {u'd', kGlyphStyleBold | kGlyphStyleItalic}};
    const int32_t originX = static_cast<int32_t>(std::floor(kWidth * 0.0625f + 0.5f));
    const int32_t originY = static_cast<int32_t>(std::floor(kHeight * 0.75f + 0.5f));
    std::vector<int> want(static_cast<size_t>(kWidth * kHeight), 0);
    float pen = 0.0f;
    for (const StyledCode& styled : line) {
        const FT_Fixed xx = (styled.style & kGlyphStyleBold) != 0 ? kScreenGuiPixelBoldScale : 0x10000;
        const FT_Fixed xy = (styled.style & kGlyphStyleItalic) != 0 ? kScreenGuiPixelItalicShear : 0;
        const ReferenceGlyph glyph = referenceGlyph(styled.code, kScreenGuiPixelMathFontPath, xx, xy);
        const int32_t topEdge = originY - static_cast<int32_t>(font->ascent) + glyph.top;
        for (int32_t r = 0; r < glyph.rows; ++r) {
            for (int32_t c = 0; c < glyph.width; ++c) {
                const int32_t x = originX + static_cast<int32_t>(pen) + glyph.left + c;
                const int32_t y = topEdge - r - 1;
                if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
                    // Where slanted glyphs overlap, the later one is blended over the earlier.
                    int& slot = want[static_cast<size_t>(y * kWidth + x)];
                    const int alpha = glyph.pixels[static_cast<size_t>(r * glyph.width + c)];
                    slot = alpha + (slot * (255 - alpha) + 127) / 255;
                }
            }
        }
        pen += font->glyphAdvance(styled.code, 0, styled.style);
    }
    int lit = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const Rgba got = pixelAt(pixels, x, y);
            const int coverage = want[static_cast<size_t>(y * kWidth + x)];
            ASSERT_LE(std::abs(int(got.g) - coverage), 1) << "pixel " << x << ", " << y;
            lit += coverage > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 60);
}

// Two lines centred on each other, the second one and a half line spacings down: every glyph stands where
// FreeType's advances and the font's line spacing put it, in FreeType's coverage.
TEST_F(ScreenGuiPixelTest, CentredLinesStandWhereFreeTypesMetricsPutThem) {
    FontAsset* font = makeFont();
    Camera* camera = makeGuiCamera();
    auto* text = makeElement<ScreenTextElement>({0.25f, 0.75f, 0.0f});
    text->font.instanceId = font->getInstanceId();
    text->text = String("HdHo\nWd");
    text->alignment = 1;
    text->lineSpacing = 1.5f;
    const std::vector<Rgba> pixels = renderCamera(*camera);

    const std::u16string lines[] = {u"HdHo", u"Wd"};
    float widths[2] = {};
    for (int i = 0; i < 2; ++i) {
        for (char16_t code : lines[i]) {
            widths[i] += referenceGlyph(code).advance;
        }
    }
    const float block = std::max(widths[0], widths[1]);
    const int32_t step = static_cast<int32_t>(std::floor(font->lineSpacing * 1.5f + 0.5f));
    const int32_t originX = static_cast<int32_t>(std::floor(kWidth * 0.25f + 0.5f));
    const int32_t originY = static_cast<int32_t>(std::floor(kHeight * 0.75f + 0.5f));
    std::vector<int> want(static_cast<size_t>(kWidth * kHeight), 0);
    for (int i = 0; i < 2; ++i) {
        // Each line centred on the origin, the block shifted back by half its width.
        float pen = std::floor(-widths[i] * 0.5f + 0.5f) + std::floor(block * 0.5f + 0.5f);
        for (char16_t code : lines[i]) {
            const ReferenceGlyph glyph = referenceGlyph(code);
            const int32_t topEdge = originY - i * step - static_cast<int32_t>(font->ascent) + glyph.top;
            for (int32_t r = 0; r < glyph.rows; ++r) {
                for (int32_t c = 0; c < glyph.width; ++c) {
                    const int32_t x = originX + static_cast<int32_t>(pen) + glyph.left + c;
                    const int32_t y = topEdge - r - 1;
                    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
                        want[static_cast<size_t>(y * kWidth + x)] =
                            glyph.pixels[static_cast<size_t>(r * glyph.width + c)];
                    }
                }
            }
            pen += glyph.advance;
        }
    }
    int lit = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const int coverage = want[static_cast<size_t>(y * kWidth + x)];
            ASSERT_LE(std::abs(int(pixelAt(pixels, x, y).g) - coverage), 1) << "pixel " << x << ", " << y;
            lit += coverage > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 60);
}

TEST_F(ScreenGuiPixelTest, TextureElementDrawsNineSlicedBorders) {
    Camera* camera = makeGuiCamera();
    // 8 x 8: corners 2 x 2 red, edges green, the centre blue.
    auto* texture = makeObject<Texture2D>();
    ASSERT_TRUE(texture->initTexture(8, 8, kTextureFormatR8G8B8A8, 0, 1, nullptr));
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
    // A zero scale: the inset alone, 40 x 30 pixels from (10, 8).
    auto* element = makeElement<ScreenTextureElement>({0.0f, 0.0f, 0.0f});
    static_cast<Transform*>(element->getEntity()->getTransform())->setLocalScale({0.0f, 0.0f, 0.0f});
    element->setTexture(texture);
    element->setColor(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    element->pixelInset = Rect{10.0f, 8.0f, 40.0f, 30.0f};
    element->borderLeft = element->borderRight = element->borderTop = element->borderBottom = 2;
    const std::vector<Rgba> pixels = renderCamera(*camera);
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
            const Rgba got = pixelAt(pixels, x, y);
            ASSERT_LE(std::abs(int(got.r) - int(want.r)), 1) << x << ", " << y;
            ASSERT_LE(std::abs(int(got.g) - int(want.g)), 1) << x << ", " << y;
            ASSERT_LE(std::abs(int(got.b) - int(want.b)), 1) << x << ", " << y;
        }
    }
}

// A world text in front of the camera is drawn by its entity's renderer: its glyphs light pixels in the
// text's colour over the black background.
TEST_F(ScreenGuiPixelTest, WorldTextIsDrawnByItsEntitysRenderer) {
    FontAsset* font = makeFont();
    Camera* camera = makeGuiCamera();
    camera->setOrthographic(true);
    camera->setOrthographicHalfHeight(1.0f);
    Entity* entity = makeEntity("sign", {0.0f, 0.0f, -5.0f});
    // Turned half a turn like the camera, so that the text reads from the camera's side.
    static_cast<Transform*>(entity->getTransform())->setLocalRotation({0.0f, 1.0f, 0.0f, 0.0f});
    auto* renderer = makeObject<UnskinnedRenderer>();
    entity->attachComponent(renderer);
    renderer->setMaterialCount(1);
    renderer->setMaterialAt(ObjectReference{font->material.instanceId}, 0);
    auto* text = makeObject<WorldTextComponent>();
    entity->attachComponent(text);
    text->setFont(font->getInstanceId());
    text->setAnchor(4);
    text->setCharacterSize(0.5f);
    text->setColor(ColorRGBA32{0, 255, 0, 255}.toWord());
    text->setText("HIW");
    const std::vector<Rgba> pixels = renderCamera(*camera);
    int lit = 0;
    for (const Rgba& p : pixels) {
        lit += p.g > 128 && p.r < 32 && p.b < 32 ? 1 : 0;
    }
    EXPECT_GT(lit, 30);
}

TEST_F(ScreenGuiPixelTest, HitTestTakesTheGreatestDepthAndSkipsLayerTwo) {
    Camera* camera = makeGuiCamera();
    auto* layer =
        static_cast<ScreenGuiLayer*>(camera->getEntity()->findComponentByClassId(ScreenGuiLayer::kClassId));
    auto* texture = makeObject<Texture2D>();
    ASSERT_TRUE(texture->initTexture(4, 4, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    auto place = [&](float z, uint32_t entityLayer) {
        auto* element = makeElement<ScreenTextureElement>({0.0f, 0.0f, z}, entityLayer);
        static_cast<Transform*>(element->getEntity()->getTransform())->setLocalScale({0.0f, 0.0f, 0.0f});
        element->setTexture(texture);
        element->pixelInset = Rect{10.0f, 10.0f, 20.0f, 20.0f};
        return element;
    };
    ScreenTextureElement* low = place(1.0f, 0);
    ScreenTextureElement* high = place(5.0f, 0);
    place(9.0f, kScreenGuiIgnoreHitsLayer);
    renderCamera(*camera);
    EXPECT_EQ(layer->hitTest({15.0f, 15.0f}), high);
    // The far edges are outside, the near ones inside.
    EXPECT_EQ(layer->hitTest({30.0f, 15.0f}), nullptr);
    EXPECT_EQ(layer->hitTest({10.0f, 10.0f}), high);
    EXPECT_EQ(layer->hitTest({-1.0f, 15.0f}), nullptr);
    EXPECT_EQ(layer->hitTest({15.0f, static_cast<float>(kHeight)}), nullptr);
    high->setEnabled(false);
    renderCamera(*camera);
    EXPECT_EQ(layer->hitTest({15.0f, 15.0f}), low);
    // A layer on an entity without a camera answers null (it draws nothing either).
    Entity* bare = makeEntity("no camera", {0.0f, 0.0f, 0.0f});
    auto* orphan = makeObject<ScreenGuiLayer>();
    bare->attachComponent(orphan);
    EXPECT_EQ(orphan->hitTest({15.0f, 15.0f}), nullptr);
    orphan->drawElements();
}

} // namespace vireo
