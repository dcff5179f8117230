// UI canvases, lines and trails on desktop OpenGL on Mesa, compared with pixels this test computes itself:
// three overlapping quads of an overlay canvas (two materials, so that the batching must keep the canvas
// order) cover each other in hierarchy order at the pixels their rectangles give; a line of two points
// straight ahead of the camera covers the band its width gives at the projection of its ends, its colour
// running from the start colour to the end colour; a trail narrows from the object to its oldest point
// through its five colours; two tinted sprites draw in their sorting order, not their distance; a mirroring
// scale flips a sprite drawn alone or batched; a camera's own render draws the world canvases in its view;
// the overlay covers the screen rectangle whatever viewport a camera left. Pixels within a pixel and a half
// of an edge are not compared.
#include "render-pixels/RenderPixelWorld.h"

#include "core/names/NameId.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/textures/Sprite.h"
#include "gfx/textures/Texture2D.h"
#include "ui/LineComponent.h"
#include "ui/SpriteComponent.h"
#include "ui/TrailComponent.h"
#include "ui/UiAnchoredRect.h"
#include "ui/canvas/UiCanvas.h"
#include "ui/canvas/UiGeometryRenderer.h"
#include "ui/canvas/UiModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// The vertex colour over a white texture, without depth or blending.
constexpr char kUiPixelShader[] = R"(shader "Test/UiColour" {
    properties {
        _MainTex ("Texture", 2d) = "white"
    }
    alternative {
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthtest always depthwrite off lighting off
            stage _MainTex { combine primary, texture * primary }
        }
    }
})";
constexpr float kUiPixelEdgeMargin = 1.5f;
constexpr int kUiPixelTolerance = 8;

void uiPixelRegisterClasses() {
    renderPixelRegisterClasses();
    registerTexture2DClass();
    registerMeshClass();
    registerLineComponentClass();
    registerTrailComponentClass();
    registerSpriteClass();
    registerSpriteComponentClass();
    registerUiModule(nullptr);
}

void uiPixelRegisterHandlers() {
    renderPixelRegisterHandlers();
    runClassInitCallbacks();
}

struct UiPixelQuad {
    float x, y, w, h;
    uint8_t color[3];
    int material;
};

bool uiPixelNear(const Rgba& got, int r, int g, int b) {
    return std::abs(got.r - r) <= kUiPixelTolerance && std::abs(got.g - g) <= kUiPixelTolerance &&
           std::abs(got.b - b) <= kUiPixelTolerance;
}

} // namespace

class UiCanvasPixelTest : public RenderPixelWorld {
protected:
    UiCanvasPixelTest() {
        registerClasses = uiPixelRegisterClasses;
        registerHandlers = uiPixelRegisterHandlers;
    }
    void SetUp() override {
        RenderPixelWorld::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        device->setCurrentScreenSize(kWidth, kHeight);
        shader = world.shaderFromSource(kUiPixelShader, device->rendererType);
        ASSERT_NE(shader, nullptr);
    }
    void TearDown() override {
        RenderPixelWorld::TearDown();
        destroyUiCanvasManager();
    }
    template <typename T> static T* makeObject(int32_t classId) {
        auto* object = static_cast<T*>(produceObject(classId, 0, kMemLabelObject, kCreateRegistered));
        object->reset();
        return object;
    }
    static Entity* makeUiEntity(Entity* parent) {
        auto* entity = makeObject<Entity>(Entity::kClassId);
        auto* rect = makeObject<UiAnchoredRect>(UiAnchoredRect::kClassId);
        entity->attachComponent(rect);
        if (parent != nullptr) {
            rect->setParent(static_cast<Transform*>(parent->getTransform()));
        }
        return entity;
    }
    Camera* makeBlackCamera() {
        Camera* camera = makeCamera();
        camera->setClearMode(kClearToColor);
        camera->setBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
        return camera;
    }
    std::vector<Rgba> renderCamera(Camera& camera) {
        device->clear(kClearColor | kClearDepth, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, 0);
        camera.render(kCameraRenderActivateTarget, nullptr, nullptr);
        device->finishRendering();
        return readBack();
    }
    // The pixel x, y of a point at camera depth (a positive distance) straight ahead of the default camera,
    // which is turned half a turn: world +x lies to the left of the screen.
    static float pixelX(float worldX, float depth) {
        const float t = std::tan(kCameraDefaultFieldOfView * 0.5f * 3.14159265f / 180.0f);
        const float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
        return kWidth * 0.5f - worldX / (depth * t * aspect) * kWidth * 0.5f;
    }
    static float pixelY(float worldY, float depth) {
        const float t = std::tan(kCameraDefaultFieldOfView * 0.5f * 3.14159265f / 180.0f);
        return kHeight * 0.5f + worldY / (depth * t) * kHeight * 0.5f;
    }

    Shader* shader = nullptr;
};

TEST_F(UiCanvasPixelTest, OverlappingElementsCoverEachOtherInCanvasOrder) {
    Material* first = world.materialFor(shader);
    Material* second = world.materialFor(shader);
    Entity* canvasEntity = makeUiEntity(nullptr);
    auto* canvas = makeObject<UiCanvas>(UiCanvas::kClassId);
    canvas->spaceMode = kScreenOverlay;
    canvasEntity->attachComponent(canvas);
    canvasEntity->activate();
    getUiCanvasManager()->refitCanvases();
    // Canvas space has its origin at the screen's centre: a vertex at (x, y) lands on pixel (x + 32, y + 24).
    const UiPixelQuad quads[] = {
        {-20.0f, -14.0f, 24.0f, 20.0f, {255, 0, 0}, 0},
        {-8.0f, -6.0f, 24.0f, 20.0f, {0, 255, 0}, 1},
        {4.0f, 0.0f, 20.0f, 16.0f, {0, 0, 255}, 0},
    };
    for (const UiPixelQuad& q : quads) {
        Entity* element = makeUiEntity(canvasEntity);
        auto* renderer = makeObject<UiGeometryRenderer>(UiGeometryRenderer::kClassId);
        element->attachComponent(renderer);
        element->activate();
        UiVertex v[4] = {};
        const Vector2 corners[4] = {{q.x, q.y}, {q.x, q.y + q.h}, {q.x + q.w, q.y + q.h}, {q.x + q.w, q.y}};
        for (int i = 0; i < 4; ++i) {
            v[i].position = Vector3{corners[i].x, corners[i].y, 0.0f};
            std::memcpy(v[i].color, q.color, 3);
            v[i].color[3] = 255;
        }
        renderer->setVertices(v, 4);
        renderer->setMaterial(q.material == 0 ? first : second, nullptr);
    }
    RenderTargetTexture::setActive(nullptr, 0, -1, 0);
    device->clear(kClearColor | kClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    getUiCanvasManager()->drawOverlayCanvases();
    device->finishRendering();
    EXPECT_EQ(canvas->countBatches(), 3);
    const std::vector<Rgba> pixels = readBack();
    int compared = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float cx = x + 0.5f - kWidth * 0.5f;
            const float cy = y + 0.5f - kHeight * 0.5f;
            const uint8_t* want = nullptr;
            bool nearEdge = false;
            for (const UiPixelQuad& q : quads) {
                const float dx = std::fmax(q.x - cx, cx - (q.x + q.w));
                const float dy = std::fmax(q.y - cy, cy - (q.y + q.h));
                const float outside = std::fmax(dx, dy);
                nearEdge = nearEdge || std::fabs(outside) < kUiPixelEdgeMargin;
                if (outside < 0.0f) {
                    want = q.color; // the later quad wins
                }
            }
            if (nearEdge) {
                continue;
            }
            const Rgba got = pixelAt(pixels, x, y);
            const int r = want != nullptr ? want[0] : 0;
            const int g = want != nullptr ? want[1] : 0;
            const int b = want != nullptr ? want[2] : 0;
            ASSERT_TRUE(uiPixelNear(got, r, g, b))
                << "pixel " << x << ", " << y << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b);
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
}

namespace {

// A quad of the given colour over (x, y, w, h) of the element's space, on a new element under parent.
void uiPixelAddQuad(Entity* parent, const UiPixelQuad& q, Material* material) {
    auto* element =
        static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
    element->reset();
    auto* rect = static_cast<UiAnchoredRect*>(
        produceObject(UiAnchoredRect::kClassId, 0, kMemLabelObject, kCreateRegistered));
    rect->reset();
    element->attachComponent(rect);
    rect->setParent(static_cast<Transform*>(parent->getTransform()));
    auto* renderer = static_cast<UiGeometryRenderer*>(
        produceObject(UiGeometryRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
    renderer->reset();
    element->attachComponent(renderer);
    element->activate();
    UiVertex v[4] = {};
    const Vector2 corners[4] = {{q.x, q.y}, {q.x, q.y + q.h}, {q.x + q.w, q.y + q.h}, {q.x + q.w, q.y}};
    for (int i = 0; i < 4; ++i) {
        v[i].position = Vector3{corners[i].x, corners[i].y, 0.0f};
        std::memcpy(v[i].color, q.color, 3);
        v[i].color[3] = 255;
    }
    renderer->setVertices(v, 4);
    renderer->setMaterial(material, nullptr);
}

} // namespace

TEST_F(UiCanvasPixelTest, ACamerasOwnRenderDrawsTheWorldCanvasesInItsView) {
    Camera* camera = makeBlackCamera();
    // A world canvas 5 units ahead, at 1/50 of a unit per canvas unit: its quad of 100 units spans 2.
    Entity* canvasEntity = makeUiEntity(nullptr);
    auto* canvasTransform = static_cast<Transform*>(canvasEntity->getTransform());
    canvasTransform->setLocalPosition(Vector3{0.0f, 0.0f, -5.0f});
    canvasTransform->setLocalScale(Vector3{0.02f, 0.02f, 0.02f});
    auto* canvas = makeObject<UiCanvas>(UiCanvas::kClassId);
    canvas->spaceMode = kWorldSpace;
    canvasEntity->attachComponent(canvas);
    canvasEntity->activate();
    uiPixelAddQuad(canvasEntity, UiPixelQuad{-50.0f, -50.0f, 100.0f, 100.0f, {0, 255, 0}, 0},
                   world.materialFor(shader));
    // Nothing queues the canvas but the camera's render itself.
    const std::vector<Rgba> pixels = renderCamera(*camera);
    const float left = pixelX(1.0f, 5.0f), right = pixelX(-1.0f, 5.0f);
    const float bottom = pixelY(-1.0f, 5.0f), top = pixelY(1.0f, 5.0f);
    int inside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float outside =
                std::fmax(std::fmax(left - px, px - right), std::fmax(bottom - py, py - top));
            if (std::fabs(outside) < kUiPixelEdgeMargin) {
                continue;
            }
            const Rgba got = pixelAt(pixels, x, y);
            ASSERT_TRUE(outside > 0.0f ? uiPixelNear(got, 0, 0, 0) : uiPixelNear(got, 0, 255, 0))
                << "pixel " << x << ", " << y << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b);
            inside += outside < 0.0f ? 1 : 0;
        }
    }
    EXPECT_GT(inside, 50);
}

TEST_F(UiCanvasPixelTest, TheOverlayCoversTheScreenRectangleWhateverViewportACameraLeft) {
    Entity* canvasEntity = makeUiEntity(nullptr);
    auto* canvas = makeObject<UiCanvas>(UiCanvas::kClassId);
    canvas->spaceMode = kScreenOverlay;
    canvasEntity->attachComponent(canvas);
    canvasEntity->activate();
    getUiCanvasManager()->refitCanvases();
    // A quad over the whole screen (canvas space has its origin at the screen's centre).
    uiPixelAddQuad(
        canvasEntity,
        UiPixelQuad{-kWidth * 0.5f, -kHeight * 0.5f, float(kWidth), float(kHeight), {0, 0, 255}, 0},
        world.materialFor(shader));
    RenderTargetTexture::setActive(nullptr, 0, -1, 0);
    device->clear(kClearColor | kClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    // A camera of a corner of the screen left its viewport behind.
    device->setViewport(0, 0, kWidth / 4, kHeight / 4);
    getUiCanvasManager()->drawOverlayCanvases();
    device->finishRendering();
    const std::vector<Rgba> pixels = readBack();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgba got = pixelAt(pixels, x, y);
            ASSERT_TRUE(uiPixelNear(got, 0, 0, 255))
                << "pixel " << x << ", " << y << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b);
        }
    }
}

TEST_F(UiCanvasPixelTest, ALineCoversTheBandOfItsWidthWithItsColourGradient) {
    Camera* camera = makeBlackCamera();
    Entity* entity = makeEntity("line", {0.0f, 0.0f, 0.0f});
    auto* line = makeObject<LineComponent>(LineComponent::kClassId);
    entity->attachComponent(line);
    line->setMaterialCount(1);
    line->setMaterial(world.materialFor(shader), 0);
    line->setPosition(0, Vector3{-2.0f, 0.0f, -5.0f});
    line->setPosition(1, Vector3{2.0f, 0.0f, -5.0f});
    line->setWidths(1.0f, 1.0f);
    line->setColors(ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f}, ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f});
    const std::vector<Rgba> pixels = renderCamera(*camera);
    const float left = pixelX(2.0f, 5.0f);
    const float right = pixelX(-2.0f, 5.0f);
    const float bottom = pixelY(-0.5f, 5.0f);
    const float top = pixelY(0.5f, 5.0f);
    int inside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            const float outside =
                std::fmax(std::fmax(left - px, px - right), std::fmax(bottom - py, py - top));
            if (std::fabs(outside) < kUiPixelEdgeMargin) {
                continue;
            }
            const Rgba got = pixelAt(pixels, x, y);
            if (outside > 0.0f) {
                ASSERT_TRUE(uiPixelNear(got, 0, 0, 0)) << "pixel " << x << ", " << y;
                continue;
            }
            // The start (red) lies at world x = -2, on the right.
            const float t = (right - px) / (right - left);
            ASSERT_TRUE(uiPixelNear(got, static_cast<int>(255 * (1 - t)), 0, static_cast<int>(255 * t)))
                << "pixel " << x << ", " << y << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b);
            ++inside;
        }
    }
    EXPECT_GT(inside, 100);
}

TEST_F(UiCanvasPixelTest, ATrailNarrowsFromTheObjectThroughItsFiveColours) {
    Camera* camera = makeBlackCamera();
    Entity* entity = makeEntity("trail", {2.0f, 0.0f, -5.0f});
    auto* trail = makeObject<TrailComponent>(TrailComponent::kClassId);
    entity->attachComponent(trail);
    trail->setMaterialCount(1);
    trail->setMaterial(world.materialFor(shader), 0);
    trail->parameters.startWidth = 2.0f;
    trail->parameters.endWidth = 0.0f;
    // Red, red, green, green, blue (bytes R, G, B, A in memory order).
    const uint8_t table[5][4] = {
        {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    std::memcpy(trail->colors, table, sizeof(table));
    // Newest first, one unit apart, so that each point takes the next entry of the table: the object's own
    // position leads, the oldest point lies at x = -2.
    for (const float x : {2.0f, 1.0f, 0.0f, -1.0f, -2.0f}) {
        trail->points.pushBack(Vector3{x, 0.0f, -5.0f});
        trail->pointTimes.pushBack(0.0f);
    }
    const std::vector<Rgba> pixels = renderCamera(*camera);
    const float objectX = pixelX(2.0f, 5.0f);
    const float oldestX = pixelX(-2.0f, 5.0f);
    const float halfAtObject = pixelY(1.0f, 5.0f) - kHeight * 0.5f;
    int inside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float px = x + 0.5f;
            const float py = y + 0.5f - kHeight * 0.5f;
            const float t = (objectX - px) / (objectX - oldestX);
            const float half = halfAtObject * (1.0f - t);
            const float outside = t < 0.0f || t > 1.0f
                                      ? std::fmax(-t, t - 1.0f) * std::fabs(objectX - oldestX)
                                      : std::fabs(py) - half;
            if (std::fabs(outside) < kUiPixelEdgeMargin + 1.0f) {
                continue;
            }
            const Rgba got = pixelAt(pixels, x, y);
            if (outside > 0.0f) {
                ASSERT_TRUE(uiPixelNear(got, 0, 0, 0)) << "pixel " << x << ", " << y;
                continue;
            }
            // Between the points the colours of the table's entries are interpolated: red to t = 0.25, red to
            // green by 0.5, green to 0.75, green to blue by 1.
            const float s = t * 4.0f;
            const int k = std::min(static_cast<int>(s), 3);
            const float w = s - static_cast<float>(k);
            int want[3];
            for (int c = 0; c < 3; ++c) {
                want[c] = static_cast<int>(table[k][c] + (table[k + 1][c] - table[k][c]) * w);
            }
            ASSERT_TRUE(uiPixelNear(got, want[0], want[1], want[2]))
                << "pixel " << x << ", " << y << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b);
            ++inside;
        }
    }
    EXPECT_GT(inside, 40);
}

// Two sprites of a white texture tinted red and blue: the red one is nearer but has the higher sorting
// order, so it is drawn last and covers the blue one where they overlap (by distance alone, the nearer red
// sprite would be drawn first and the blue one over it, the pass testing no depth).
TEST_F(UiCanvasPixelTest, SpritesDrawWithTheirTintInTheirSortingOrder) {
    Camera* camera = makeBlackCamera();
    auto* texture = makeObject<Texture2D>(Texture2D::kClassId);
    ASSERT_TRUE(texture->initTexture(4, 4, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    std::vector<ColorRGBA32> white(16, ColorRGBA32{255, 255, 255, 255});
    texture->setPixels32(0, white.data(), 16);
    texture->upload();
    auto* sprite = makeObject<Sprite>(Sprite::kClassId);
    // 4 pixels at 4 pixels per unit: one unit square about its centre.
    ASSERT_TRUE(sprite->initialize(texture, Rect{0, 0, 4, 4}, Vector2{0.5f, 0.5f}, 4.0f, 0, kSpriteMeshQuad,
                                   Vector4{0, 0, 0, 0}));
    Material* material = world.materialFor(shader);
    const auto addSprite = [&](const char* name, const Vector3& at, const ColorRGBA& tint, int16_t order) {
        Entity* entity = makeEntity(name, at);
        auto* renderer = makeObject<SpriteComponent>(SpriteComponent::kClassId);
        entity->attachComponent(renderer);
        renderer->setMaterialCount(1);
        renderer->setMaterial(material, 0);
        renderer->setSprite(sprite->getInstanceId());
        renderer->color = tint;
        renderer->setSortingOrder(order);
    };
    addSprite("red", Vector3{0.0f, 0.0f, -4.0f}, ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f}, 1);
    addSprite("blue", Vector3{0.6f, 0.0f, -5.0f}, ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f}, 0);
    const std::vector<Rgba> pixels = renderCamera(*camera);
    const int y = static_cast<int>(pixelY(0.0f, 4.0f));
    // Inside both (the red one's right half as world x runs to the left of the screen).
    const Rgba both = pixelAt(pixels, static_cast<int>(pixelX(0.28f, 4.0f)), y);
    EXPECT_TRUE(uiPixelNear(both, 255, 0, 0)) << int(both.r) << " " << int(both.g) << " " << int(both.b);
    // The blue one alone, past the red one's edge.
    const Rgba blue = pixelAt(pixels, static_cast<int>(pixelX(0.9f, 5.0f)), y);
    EXPECT_TRUE(uiPixelNear(blue, 0, 0, 255)) << int(blue.r) << " " << int(blue.g) << " " << int(blue.b);
    // Beside both: the black clear.
    const Rgba outside = pixelAt(pixels, static_cast<int>(pixelX(-1.0f, 4.0f)), y);
    EXPECT_TRUE(uiPixelNear(outside, 0, 0, 0));
}

// The texture itself over the vertex colour.
constexpr char kUiPixelTextureShader[] = R"(shader "Test/UiTexture" {
    properties {
        _MainTex ("Texture", 2d) = "white"
    }
    alternative {
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthtest always depthwrite off lighting off
            stage _MainTex { combine texture * primary }
        }
    }
})";

// A sprite of a texture whose left half is red and right half blue, scaled by x: a mirroring scale shows
// the blue half where the unmirrored sprite shows the red one. Drawn alone (a single draw) and then beside
// an unmirrored one of the same sprite and material (one batched run).
TEST_F(UiCanvasPixelTest, AMirroringScaleFlipsASpriteDrawnAloneOrBatched) {
    Camera* camera = makeBlackCamera();
    Shader* textured = world.shaderFromSource(kUiPixelTextureShader, device->rendererType);
    ASSERT_NE(textured, nullptr);
    auto* texture = makeObject<Texture2D>(Texture2D::kClassId);
    ASSERT_TRUE(texture->initTexture(4, 4, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    std::vector<ColorRGBA32> halves(16);
    for (int i = 0; i < 16; ++i) {
        halves[static_cast<size_t>(i)] =
            i % 4 < 2 ? ColorRGBA32{255, 0, 0, 255} : ColorRGBA32{0, 0, 255, 255};
    }
    texture->setPixels32(0, halves.data(), 16);
    texture->upload();
    auto* sprite = makeObject<Sprite>(Sprite::kClassId);
    ASSERT_TRUE(sprite->initialize(texture, Rect{0, 0, 4, 4}, Vector2{0.5f, 0.5f}, 4.0f, 0, kSpriteMeshQuad,
                                   Vector4{0, 0, 0, 0}));
    Material* material = world.materialFor(textured);
    material->setTexture(NameId("_MainTex").id, texture);
    const auto addSprite = [&](const char* name, float x, float scaleX) {
        Entity* entity = makeEntity(name, Vector3{x, 0.0f, -4.0f});
        static_cast<Transform*>(entity->getTransform())->setLocalScale(Vector3{scaleX, 1.0f, 1.0f});
        auto* renderer = makeObject<SpriteComponent>(SpriteComponent::kClassId);
        entity->attachComponent(renderer);
        renderer->setMaterialCount(1);
        renderer->setMaterial(material, 0);
        renderer->setSprite(sprite->getInstanceId());
    };
    // The colour 0.3 units to world -x of a sprite's centre: inside the texture's left (red) half unless
    // mirrored.
    const auto expectLeftHalf = [&](const std::vector<Rgba>& pixels, float centreX, bool mirrored) {
        const Rgba got = pixelAt(pixels, static_cast<int>(pixelX(centreX - 0.3f, 4.0f)),
                                 static_cast<int>(pixelY(0.0f, 4.0f)));
        EXPECT_TRUE(mirrored ? uiPixelNear(got, 0, 0, 255) : uiPixelNear(got, 255, 0, 0))
            << centreX << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b);
    };
    addSprite("mirrored", -1.0f, -1.0f);
    expectLeftHalf(renderCamera(*camera), -1.0f, true);
    addSprite("plain", 1.0f, 1.0f);
    const std::vector<Rgba> both = renderCamera(*camera);
    expectLeftHalf(both, -1.0f, true);
    expectLeftHalf(both, 1.0f, false);
}

} // namespace vireo
