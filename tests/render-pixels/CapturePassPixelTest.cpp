// Capture passes on desktop OpenGL and OpenGL ES 3 on Mesa, one device after the other: with a camera
// rendering, a material's capture passes copy what the camera's target holds (a colour on its left half,
// another on its right) into a temporary of the camera's size and publish it in the global sheet, projected
// onto screen positions (tex-gen mode 3, a matrix that is not the identity). Two passes naming one texture
// copy the screen once and share the texture; two unnamed passes copy it each, the first texture going back
// to the pool when the second is taken. Reading the published texture back gives the two colours where the
// screen had them. The frame's end gives every capture back to the pool. Without a camera rendering a
// capture pass does nothing.
#include "core/objects/InstanceIds.h"
#include "gfx/shaders/CapturePasses.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/Shader.h"
#include "render-pixels/RenderPixelWorld.h"
#include "render/CaptureTextures.h"
#include "support/Gles3DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

constexpr const char* kCaptureShader = R"(shader "Test/Captures" {
    alternative {
        capture { "_SceneCopy" }
        capture { "_SceneCopy" }
        capture { }
        capture { }
        pass { }
    }
})";
constexpr int32_t kCaptureNamedPasses[] = {0, 1};
constexpr int32_t kCaptureUnnamedPasses[] = {2, 3};
constexpr ColorRGBA kCaptureLeft{0.25f, 0.5f, 0.75f, 1.0f};
constexpr ColorRGBA kCaptureRight{1.0f, 0.25f, 0.0f, 1.0f};
constexpr int kCaptureTolerance = 1;

// A device fixture opened and closed inside the test by its own set-up and tear-down, so that one test
// runs on each device in turn.
template <typename Fixture> class CaptureDeviceHost final : public Fixture {
public:
    void TestBody() override {}
    bool open() {
        Fixture::SetUp();
        if (testing::Test::HasFatalFailure() || this->device == nullptr) {
            return false;
        }
        this->device->setScreenSize(kWidth, kHeight);
        this->device->setViewport(0, 0, kWidth, kHeight);
        return true;
    }
    void close() { Fixture::TearDown(); }
    GraphicsDevice& graphics() { return *this->device; }
};

bool captureNear(const Rgba& pixel, const ColorRGBA& colour) {
    return std::abs(pixel.r - unorm8(colour.r)) <= kCaptureTolerance &&
           std::abs(pixel.g - unorm8(colour.g)) <= kCaptureTolerance &&
           std::abs(pixel.b - unorm8(colour.b)) <= kCaptureTolerance;
}

Entity* captureMakeEntity(const char* name) {
    auto* entity =
        static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->reset();
    entity->setName(name);
    auto* transform =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    transform->reset();
    transform->setLocalRotation({0.0f, 1.0f, 0.0f, 0.0f});
    entity->attachComponent(transform);
    entity->activate();
    return entity;
}

// The capture cases on one device: the render loop's world, a camera drawing into the back buffer, and
// the material of the capture shader.
class CaptureScene {
public:
    explicit CaptureScene(GraphicsDevice& device) : device(device) {}

    void run() {
        installOpenGLShaderBackEnds();
        previous = getGraphicsDevice();
        setGraphicsDevice(&device);
        world.start(renderPixelRegisterClasses, renderPixelRegisterHandlers);
        startRenderLoop();
        installCapturePassRunner();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, static_cast<float>(kWidth),
                                                     static_cast<float>(kHeight)};
        checkCaptures();
        RenderTargetTexture::setActive(nullptr, 0, -1, 0);
        releaseCaptureTextures();
        world.stop(stopRenderLoop);
        setGraphicsDevice(previous);
    }

private:
    void checkCaptures() {
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        shader->parseSource(kCaptureShader, std::strlen(kCaptureShader));
        ASSERT_TRUE(shader->isSupported()) << "the device offers no capture passes";
        Material* material = world.materialFor(shader);
        Entity* eye = captureMakeEntity("camera");
        auto* camera =
            static_cast<Camera*>(produceObject(Camera::kClassId, 0, kMemLabelObject, kCreateRegistered));
        camera->reset();
        eye->attachComponent(camera);
        RenderTargetPool& pool = *getRenderTargetPool();

        // Without a camera rendering nothing is copied.
        getQueuedRenderableRegistry()->setCurrentCamera(nullptr);
        const int32_t copiesBefore = getScreenCaptureCopyCount();
        material->applyPass(kCaptureNamedPasses[0], 0, false);
        EXPECT_EQ(getScreenCaptureCopyCount(), copiesBefore);
        EXPECT_EQ(pool.getUsedCount(), 0);

        camera->makeCurrentAndSetup();
        drawTwoHalves();
        for (int32_t pass : kCaptureNamedPasses) {
            material->applyPass(pass, 0, false);
        }
        EXPECT_EQ(getScreenCaptureCopyCount(), copiesBefore + 1) << "a named capture is copied once a frame";
        EXPECT_EQ(pool.getUsedCount(), 1);
        TextureBinding* named = getGlobalPropertySheet().findTextureBinding(NameId("_SceneCopy").id);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->texGenMode, kCaptureTexGenProjected);
        EXPECT_EQ(named->matrixIsIdentity, 0);
        expectTwoHalves(capturedTarget());

        for (int32_t pass : kCaptureUnnamedPasses) {
            material->applyPass(pass, 0, false);
        }
        EXPECT_EQ(getScreenCaptureCopyCount(), copiesBefore + 3) << "an unnamed capture is copied every time";
        // The named texture and the second unnamed one; the first unnamed went back to the pool.
        EXPECT_EQ(pool.getUsedCount(), 2);
        EXPECT_NE(getGlobalPropertySheet().findTextureBinding(NameId(kDefaultCaptureTextureName).id),
                  nullptr);

        releaseCaptureTextures();
        EXPECT_EQ(pool.getUsedCount(), 0);
    }

    // The camera's target: kCaptureLeft on the left half, kCaptureRight on the right.
    void drawTwoHalves() {
        device.clear(kClearColor | kClearDepth, kCaptureRight, 1.0f, 0);
        device.setScissorRect(0, 0, kWidth / 2, kHeight);
        device.clear(kClearColor, kCaptureLeft, 1.0f, 0);
        device.disableScissor();
    }

    // The render target whose texture the named capture published.
    static RenderTargetTexture* capturedTarget() {
        TextureBinding* binding = getGlobalPropertySheet().findTextureBinding(NameId("_SceneCopy").id);
        if (binding == nullptr) {
            return nullptr;
        }
        return findRenderTargetByTextureId(binding->textureId);
    }

    void expectTwoHalves(RenderTargetTexture* target) {
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->width, kWidth);
        EXPECT_EQ(target->height, kHeight);
        ASSERT_TRUE(RenderTargetTexture::setActive(target, 0, -1, 0));
        std::vector<Rgba> pixels(static_cast<size_t>(kWidth * kHeight));
        ASSERT_TRUE(device.readPixels(0, 0, kWidth, kHeight, pixels.data()));
        RenderTargetTexture::setActive(nullptr, 0, -1, 0);
        for (const int y : {1, kHeight / 2, kHeight - 2}) {
            const Rgba& left = pixels[static_cast<size_t>(y * kWidth + 2)];
            const Rgba& right = pixels[static_cast<size_t>(y * kWidth + kWidth - 3)];
            EXPECT_TRUE(captureNear(left, kCaptureLeft))
                << "row " << y << " left: " << int(left.r) << " " << int(left.g) << " " << int(left.b);
            EXPECT_TRUE(captureNear(right, kCaptureRight))
                << "row " << y << " right: " << int(right.r) << " " << int(right.g) << " " << int(right.b);
        }
    }

    static RenderTargetTexture* findRenderTargetByTextureId(TextureId id) {
        DynamicArray<Object*> targets(kMemLabelTemp);
        findObjectsOfClass(RenderTargetTexture::kClassId, &targets, false);
        for (Object* object : targets) {
            auto* target = static_cast<RenderTargetTexture*>(object);
            if (target->textureId == id) {
                return target;
            }
        }
        return nullptr;
    }

    GraphicsDevice& device;
    GraphicsDevice* previous = nullptr;
    MaterialTestWorld world;
};

} // namespace

TEST(CapturePassPixelTest, CapturePassesCopyTheCamerasTargetOnDesktopOpenGLAndOpenGLES3) {
    {
        SCOPED_TRACE("desktop OpenGL");
        CaptureDeviceHost<OpenGLDeviceFixture> host;
        if (host.open()) {
            CaptureScene(host.graphics()).run();
        }
        host.close();
    }
    {
        SCOPED_TRACE("OpenGL ES 3");
        CaptureDeviceHost<Gles3DeviceFixture> host;
        if (host.open()) {
            CaptureScene(host.graphics()).run();
        }
        host.close();
    }
}

} // namespace vireo
