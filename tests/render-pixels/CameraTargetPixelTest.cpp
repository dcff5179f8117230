// A camera that draws into a target texture instead of the screen, on desktop OpenGL on Mesa: the camera
// moves to the registry's list of texture cameras and back; its viewport lies over the texture's size (a
// camera on the right half of a 32 x 16 texture clears that half and leaves the left half as it was); the
// screen camera's picture is left alone; the texture and the screen read back hold exactly the colours the
// cameras clear to. A camera whose texture has been destroyed draws on the screen. A screen camera set up
// after a texture target that mirrored the projection (a shadow map, on a device that does not flip render
// textures) binds the screen through the activation path: the projection is no longer mirrored and no
// texture is recorded as bound.
#include "render-pixels/RenderPixelWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vireo {

namespace {

constexpr int32_t kTargetWidth = 32;
constexpr int32_t kTargetHeight = 16;
constexpr ColorRGBA kScreenColour{0.0f, 0.0f, 1.0f, 1.0f};
constexpr ColorRGBA kTargetColour{1.0f, 0.0f, 0.0f, 1.0f};
constexpr ColorRGBA kUntouchedColour{0.0f, 0.0f, 0.0f, 1.0f};

bool cameraTargetListed(const DynamicArray<Camera*>& list, const Camera* camera) {
    return std::find(list.begin(), list.end(), camera) != list.end();
}

} // namespace

class CameraTargetPixelTest : public RenderPixelWorld {
protected:
    Camera* makeClearingCamera(const ColorRGBA& colour, float depth) {
        Camera* camera = makeCamera();
        camera->setClearMode(kClearToColor);
        camera->setBackgroundColor(colour);
        camera->depth = depth;
        return camera;
    }

    // The pixels of the target (null: the screen), which is left active.
    std::vector<Rgba> readTarget(RenderTargetTexture* target, int32_t width, int32_t height) {
        RenderTargetTexture::setActive(target, 0, -1, 0);
        std::vector<Rgba> pixels(static_cast<size_t>(width * height));
        EXPECT_TRUE(device->readPixels(0, 0, width, height, pixels.data()));
        return pixels;
    }

    // Every pixel of the rows holds the colour expected at its column.
    template <typename Expected>
    void expectColumns(const char* what, const std::vector<Rgba>& pixels, int32_t width, Expected expected) {
        for (size_t i = 0; i < pixels.size(); ++i) {
            const ColorRGBA want = expected(static_cast<int32_t>(i) % width);
            const Rgba& got = pixels[i];
            ASSERT_TRUE(got.r == unorm8(want.r) && got.g == unorm8(want.g) && got.b == unorm8(want.b) &&
                        got.a == unorm8(want.a))
                << what << " pixel " << i << ": got " << int(got.r) << " " << int(got.g) << " " << int(got.b)
                << " " << int(got.a);
        }
    }
};

TEST_F(CameraTargetPixelTest, ACameraWithATargetTextureDrawsIntoItAndLeavesTheScreenAlone) {
    RenderTargetTexture* texture = createRenderTargetTexture(kMemLabelObject);
    texture->setWidth(kTargetWidth);
    texture->setHeight(kTargetHeight);
    ASSERT_TRUE(texture->create());
    // Black first, so that what the camera leaves shows.
    RenderTargetTexture::setActive(texture, 0, -1, 0);
    device->clear(kClearColor | kClearDepth, kUntouchedColour, 1.0f, 0);
    RenderTargetTexture::setActive(nullptr, 0, -1, 0);

    Camera* screen = makeClearingCamera(kScreenColour, 0.0f);
    Camera* camera = makeClearingCamera(kTargetColour, 1.0f);
    camera->setNormalizedViewportRect({0.5f, 0.0f, 0.5f, 1.0f});
    camera->setRenderTarget(texture);
    EXPECT_EQ(camera->resolveTargetTexture(), texture);
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    EXPECT_TRUE(cameraTargetListed(registry->textureCameras, camera));
    EXPECT_FALSE(cameraTargetListed(registry->screenCameras, camera));
    EXPECT_TRUE(cameraTargetListed(registry->screenCameras, screen));
    const Rect pixels = camera->getScreenPixelRect(true);
    EXPECT_EQ(pixels.x, 16.0f);
    EXPECT_EQ(pixels.width, 16.0f);
    EXPECT_EQ(pixels.height, 16.0f);

    renderTextureCameras();
    renderScreenCameras();
    device->finishRendering();
    expectColumns("screen", readTarget(nullptr, kWidth, kHeight), kWidth,
                  [](int32_t) { return kScreenColour; });
    expectColumns("texture", readTarget(texture, kTargetWidth, kTargetHeight), kTargetWidth,
                  [](int32_t x) { return x < kTargetWidth / 2 ? kUntouchedColour : kTargetColour; });
    RenderTargetTexture::setActive(nullptr, 0, -1, 0);

    // Back to the screen: the camera returns to the screen list and takes the window's size.
    camera->setRenderTarget(nullptr);
    EXPECT_EQ(camera->resolveTargetTexture(), nullptr);
    EXPECT_TRUE(cameraTargetListed(registry->screenCameras, camera));
    EXPECT_FALSE(cameraTargetListed(registry->textureCameras, camera));
    EXPECT_EQ(camera->getScreenPixelRect(true).width, static_cast<float>(kWidth / 2));
}

TEST_F(CameraTargetPixelTest, ACameraWhoseTargetTextureIsDestroyedDrawsOnTheScreen) {
    RenderTargetTexture* texture = createRenderTargetTexture(kMemLabelObject);
    texture->setWidth(kTargetWidth);
    texture->setHeight(kTargetHeight);
    ASSERT_TRUE(texture->create());
    Camera* camera = makeClearingCamera(kTargetColour, 0.0f);
    camera->setNormalizedViewportRect({0.5f, 0.0f, 0.5f, 1.0f});
    camera->setRenderTarget(texture);
    deleteObject(texture);
    EXPECT_EQ(camera->resolveTargetTexture(), nullptr);
    EXPECT_EQ(camera->getScreenPixelRect(true).width, static_cast<float>(kWidth / 2));

    device->clear(kClearColor | kClearDepth, kScreenColour, 1.0f, 0);
    camera->render(kCameraRenderActivateTarget, nullptr, nullptr);
    device->finishRendering();
    expectColumns("screen", readTarget(nullptr, kWidth, kHeight), kWidth,
                  [](int32_t x) { return x < kWidth / 2 ? kScreenColour : kTargetColour; });
}

TEST_F(CameraTargetPixelTest, AScreenCameraSetUpAfterAMirroredTextureTargetUnmirrorsTheProjection) {
    // The Direct3D devices' rule: the engine mirrors the projection while a texture is drawn into.
    const RenderTargetCaps caps = getRenderTargetCaps();
    getRenderTargetCaps().flipsRenderTextures = 0;
    RenderTargetTexture* texture = createRenderTargetTexture(kMemLabelObject);
    texture->setWidth(kTargetWidth);
    texture->setHeight(kTargetHeight);
    ASSERT_TRUE(texture->create());
    RenderTargetTexture::setActive(texture, 0, -1, 0);
    EXPECT_TRUE(device->isYFlipped());
    EXPECT_EQ(device->activeRenderTargets[0], texture);

    Camera* screen = makeClearingCamera(kScreenColour, 0.0f);
    screen->setupRender(kCameraRenderActivateTarget);
    EXPECT_FALSE(device->isYFlipped());
    EXPECT_EQ(device->activeRenderTargets[0], nullptr);
    EXPECT_EQ(device->backBufferIsTarget, 1);
    EXPECT_EQ(device->getActiveRenderColorSurface(0), device->getBackBufferColorSurface());
    getRenderTargetCaps() = caps;
}

} // namespace vireo
