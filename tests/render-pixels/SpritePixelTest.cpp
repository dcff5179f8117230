// The sprite effects on desktop OpenGL on Mesa, drawn by a camera that clears to black and compared with
// squares the test computes from the camera's projection: a camera-facing sprite straight ahead adds its
// colour over the square of its size at its depth, and a projected sprite set whose source is straight
// ahead adds its element's colour (times the white texture of the source's set) over the square of the
// element's size at the source's depth. Pixels within a pixel and a half of a square's edge are not
// compared.
#include "render-pixels/RenderPixelWorld.h"

#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "render/sprites/CameraFacingSprites.h"
#include "render/sprites/ProjectedSprites.h"
#include "render/sprites/SpriteDrawing.h"
#include "render/sprites/SpriteSetAsset.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vireo {

namespace {

void spritePixelRegisterClasses() {
    renderPixelRegisterClasses();
    registerTexture2DClass();
    registerSpriteSetAssetClass();
    registerProjectedSpriteSetClass();
    registerProjectedSpriteLayerClass();
    registerCameraFacingSpriteClass();
    registerCameraFacingSpriteManagerClass();
}

void spritePixelRegisterHandlers() {
    renderPixelRegisterHandlers();
    registerProjectedSpriteSetMessageHandlers();
    registerCameraFacingSpriteMessageHandlers();
}

Shader* g_spritePixelShaders[2] = {nullptr, nullptr};

Shader* spritePixelShaderByName(const char* name) {
    const std::string wanted(name);
    if (wanted == kProjectedSpriteShaderName) {
        return g_spritePixelShaders[0];
    }
    return wanted == kCameraFacingSpriteShaderName ? g_spritePixelShaders[1] : nullptr;
}

// The margin, in pixels, around a square's edge where pixels are not compared.
constexpr float kSpritePixelEdgeMargin = 1.5f;

} // namespace

class SpritePixelTest : public RenderPixelWorld {
protected:
    SpritePixelTest() {
        registerClasses = spritePixelRegisterClasses;
        registerHandlers = spritePixelRegisterHandlers;
    }
    void SetUp() override {
        RenderPixelWorld::SetUp();
        g_spritePixelShaders[0] =
            world.shaderFromSource(getProjectedSpriteShaderSource(), device->rendererType);
        g_spritePixelShaders[1] =
            world.shaderFromSource(getCameraFacingSpriteShaderSource(), device->rendererType);
        ASSERT_NE(g_spritePixelShaders[0], nullptr);
        ASSERT_NE(g_spritePixelShaders[1], nullptr);
        setShaderByNameLookup(&spritePixelShaderByName);
        // Each draw steps the fades by a whole second.
        setGameRunning(false);
    }
    void TearDown() override {
        setGameRunning(true);
        setShaderByNameLookup(nullptr);
        g_spritePixelShaders[0] = nullptr;
        g_spritePixelShaders[1] = nullptr;
        RenderPixelWorld::TearDown();
    }

    template <typename T> static T* makeObject() {
        auto* object = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        object->reset();
        return object;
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

    // Every pixel well inside the square of half size halfSize at depth straight ahead of a camera with
    // the default field of view shows colour; every pixel well outside it is black.
    void expectSquare(const std::vector<Rgba>& pixels, float halfSize, float depth, const uint8_t colour[3]) {
        const float t = std::tan(kCameraDefaultFieldOfView * 0.5f * 3.14159265f / 180.0f);
        const float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
        const float halfWidth = halfSize / (depth * t * aspect) * kWidth * 0.5f;
        const float halfHeight = halfSize / (depth * t) * kHeight * 0.5f;
        int inside = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const float dx = std::fabs(x + 0.5f - kWidth * 0.5f) - halfWidth;
                const float dy = std::fabs(y + 0.5f - kHeight * 0.5f) - halfHeight;
                const float outside = std::fmax(dx, dy);
                if (std::fabs(outside) < kSpritePixelEdgeMargin) {
                    continue;
                }
                const Rgba got = pixelAt(pixels, x, y);
                const uint8_t have[3] = {got.r, got.g, got.b};
                for (int k = 0; k < 3; ++k) {
                    const int want = outside < 0.0f ? colour[k] : 0;
                    ASSERT_LE(std::abs(int(have[k]) - want), 1)
                        << "pixel " << x << ", " << y << " channel " << k;
                }
                inside += outside < 0.0f ? 1 : 0;
            }
        }
        EXPECT_GT(inside, 16);
    }
};

TEST_F(SpritePixelTest, ACameraFacingSpriteAddsItsColourOverTheSquareOfItsSize) {
    auto* manager = makeObject<CameraFacingSpriteManager>();
    setManagerInTable(kManagerSlotCameraFacingSpriteSettings, manager);
    manager->awake(0);
    Camera* camera = makeBlackCamera();
    auto* sprite = makeObject<CameraFacingSprite>();
    sprite->color = {255, 128, 0, 255};
    sprite->size = 1.0f;
    makeEntity("sprite", {0.0f, 0.0f, -4.0f})->attachComponent(sprite);
    const uint8_t colour[3] = {255, 128, 0};
    expectSquare(renderCamera(*camera), 1.0f, 4.0f, colour);
}

TEST_F(SpritePixelTest, AProjectedSpriteAddsItsElementColourTimesTheTextureOverItsSquare) {
    Camera* camera = makeBlackCamera();
    camera->getEntity()->attachComponent(makeObject<ProjectedSpriteLayer>());
    auto* texture = makeObject<Texture2D>();
    texture->resize(2, 2, kTextureFormatR8G8B8A8, false);
    const ColorRGBA32 white[4] = {
        {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    texture->setPixels32(0, white, 4);
    texture->setFilterMode(0);
    texture->uploadToDevice(true);
    auto* asset = makeObject<SpriteSetAsset>();
    asset->awake(0);
    asset->setTexture(texture);
    // One cell: the whole texture.
    asset->layout = kSpriteLayoutFirstGrid;
    SpriteSetElement& element = asset->elements[0];
    element.zoom = 0;
    element.useSourceColor = 0;
    element.color = {1.0f, 0.5f, 0.25f, 1.0f};
    auto* set = makeObject<ProjectedSpriteSet>();
    set->setAsset(asset);
    set->setFadeSpeed(100.0f);
    makeEntity("source", {0.0f, 0.0f, -10.0f})->attachComponent(set);
    const uint8_t colour[3] = {255, 128, 64};
    expectSquare(renderCamera(*camera), kSpriteZoomScale * element.size * 10.0f, 10.0f, colour);
}

} // namespace vireo
