// The late depth-texture steps of the render sequence after a light pre-pass, through a device that
// records its calls and which surfaces each target binding joins: the pre-pass fallback items drawn once
// more into the depth-normals target, and the transparent items added to the depth and depth-normals
// targets, each followed by the camera's set-up of its own target and viewport.
#include "render/RenderTestWorld.h"

#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "render/CameraCulling.h"
#include "render/CameraRenderContext.h"
#include "support/RecordingGraphicsDevice.h"

#include <cstring>

namespace vireo {

// Also keeps the colour and depth surface of every target binding.
class DepthNormalsSequenceDevice : public RecordingGraphicsDevice {
public:
    struct Binding {
        RenderSurfaceHandle color;
        RenderSurfaceHandle depth;
    };
    void setRenderTargets(int32_t colorCount, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                          int32_t mipLevel, int32_t cubeFace, uint32_t flags) override {
        bindings.push_back({colorCount > 0 ? colors[0] : nullptr, depth});
        RecordingGraphicsDevice::setRenderTargets(colorCount, colors, depth, mipLevel, cubeFace, flags);
    }
    std::vector<Binding> bindings;
};

class CameraDepthNormalsSequenceWorld : public RenderTestWorld {
protected:
    void SetUp() override {
        RenderTestWorld::SetUp();
        destroyGraphicsDevice();
        GraphicsDevice* filler = createNullGraphicsDevice();
        VIREO_DELETE(filler, kMemLabelGfxDevice);
        device = VIREO_NEW(DepthNormalsSequenceDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        savedDepthTextures = getGraphicsCaps().hasDepthTextures;
        getGraphicsCaps().hasDepthTextures = 1;
        getGraphicsCaps().hasRenderTextures = 1;
        getGraphicsCaps().maxRenderTextureSize = 4096;
        // The targets have the window's size, which is not a power of two.
        getGraphicsCaps().hasNonPowerOfTwoTextures = 1;
        getGraphicsCaps().nonPowerOfTwoLevel = 2;
        depthShader = makeShader(2000);
        depthNormalsShader = makeShader(2000);
        setDepthTextureShaders(depthShader, depthNormalsShader);
        depthTarget = makeTarget();
        depthNormalsTarget = makeTarget();
        camera = makeCamera("camera");
        camera->setRenderPath(kRenderPathLightPrepass);
        makeRenderer("glass", {0.0f, 0.0f, -4.0f}, makeMaterial(makeShader(3000)));
        set.init();
        ASSERT_TRUE(camera->cull(set));
        camera->setupRender(kCameraRenderActivateTarget);
        context = camera->getRenderContext();
        context->prepare(false, false);
        RenderQueueBuildInput input;
        input.viewMatrix = context->viewMatrix;
        input.cameraPosition = context->cameraPosition;
        buildRenderQueueItems(input, set, context->opaqueItems, context->transparentItems);
        ASSERT_EQ(context->transparentItems.size(), 1u);
    }
    void TearDown() override {
        set.destroy();
        setDepthTextureShaders(nullptr, nullptr);
        getGraphicsCaps().hasDepthTextures = savedDepthTextures;
        destroyObject(depthTarget);
        destroyObject(depthNormalsTarget);
        RenderTestWorld::TearDown();
    }

    static RenderTargetTexture* makeTarget() {
        RenderTargetTexture* target = createRenderTargetTexture(kMemLabelTexture);
        target->width = 800;
        target->height = 600;
        target->depthKind = 0;
        return target;
    }

    // What setupRender sends for the camera's own back-buffer target (flags 2 or 18: the same here): the
    // surfaces through the activation path, which turns the projection flip off for the back buffer.
    std::vector<std::string> setupCalls() {
        return {
            "setRenderTargets(1,0,-1,0)",
            "setInvertProjectionMatrix(0)",
            "setViewport(0,0,800,600)",
            "setProjectionMatrix(" + formatRecordedMatrix(camera->getProjectionMatrix()) + ")",
            "setViewMatrix(" + formatRecordedMatrix(camera->getWorldToCameraMatrix()) + ")",
        };
    }
    std::vector<std::string> bindThenSetup() {
        std::vector<std::string> calls = {"setRenderTargets(1,0,-1,0)"};
        const std::vector<std::string> setup = setupCalls();
        calls.insert(calls.end(), setup.begin(), setup.end());
        return calls;
    }
    void resetRecording() {
        device->clearRecordedCalls();
        device->bindings.clear();
    }

    DepthNormalsSequenceDevice* device = nullptr;
    uint8_t savedDepthTextures = 0;
    Shader* depthShader = nullptr;
    Shader* depthNormalsShader = nullptr;
    RenderTargetTexture* depthTarget = nullptr;
    RenderTargetTexture* depthNormalsTarget = nullptr;
    Camera* camera = nullptr;
    CameraRenderContext* context = nullptr;
    VisibleSet set;
};

TEST_F(CameraDepthNormalsSequenceWorld, FallbackItemsAreDrawnIntoTheDepthNormalsTargetWithTheCamerasDepth) {
    resetRecording();
    renderFallbackIntoDepthNormals(*context, depthNormalsTarget, context->transparentItems);
    EXPECT_EQ(device->getRecordedTexts(), bindThenSetup());
    ASSERT_EQ(device->bindings.size(), 2u);
    EXPECT_NE(depthNormalsTarget->colorSurface, nullptr);
    EXPECT_EQ(device->bindings[0].color, depthNormalsTarget->colorSurface);
    EXPECT_EQ(device->bindings[0].depth, device->getBackBufferDepthSurface());
    EXPECT_EQ(device->bindings[1].color, device->getBackBufferColorSurface());

    // Without the built-in depth-normals shader the step does nothing.
    setDepthTextureShaders(depthShader, nullptr);
    resetRecording();
    renderFallbackIntoDepthNormals(*context, depthNormalsTarget, context->transparentItems);
    EXPECT_TRUE(device->getRecordedTexts().empty());
}

struct DepthNormalsAdditionCase {
    const char* name;
    uint32_t depthTextureMode;
    bool depthTargetActive;
    bool withDepthNormalsTarget;
    bool emptyItems;
    // The targets bound before each set-up, in order: 'd' the depth target, 'n' the depth-normals target.
    const char* targets;
};

class CameraDepthNormalsAdditionTest : public CameraDepthNormalsSequenceWorld,
                                       public testing::WithParamInterface<DepthNormalsAdditionCase> {};

const DepthNormalsAdditionCase kDepthNormalsAdditionCases[] = {
    {"bothTexturesAsked", kCameraDepthTexture | kCameraDepthNormalsTexture, false, true, false, "dn"},
    {"depthTargetStillActive", kCameraDepthTexture | kCameraDepthNormalsTexture, true, true, false, "dn"},
    {"onlyDepthAsked", kCameraDepthTexture, false, true, false, "d"},
    {"onlyDepthNormalsAsked", kCameraDepthNormalsTexture, false, true, false, "n"},
    {"noDepthNormalsTarget", kCameraDepthTexture | kCameraDepthNormalsTexture, false, false, false, "d"},
    {"nothingAsked", 0, false, true, false, ""},
    {"noItems", kCameraDepthTexture | kCameraDepthNormalsTexture, false, true, true, ""},
};

TEST_P(CameraDepthNormalsAdditionTest, TransparentItemsGoIntoTheAskedDepthTargetsAndTheCameraIsSetUpAgain) {
    const DepthNormalsAdditionCase& c = GetParam();
    camera->depthTextureFlags = c.depthTextureMode;
    DrawRecordArray empty(kMemLabelRenderQueue);
    DrawRecordArray& items = c.emptyItems ? empty : context->transparentItems;
    resetRecording();
    addItemsToDepthTextures(*context, depthTarget, c.withDepthNormalsTarget ? depthNormalsTarget : nullptr,
                            items, c.depthTargetActive, false, 0);
    std::vector<std::string> expected;
    for (const char* t = c.targets; *t != '\0'; ++t) {
        std::vector<std::string> step = bindThenSetup();
        if (*t == 'd' && c.depthTargetActive) {
            // Activating the target also sets the projection flip (off: the device flips targets itself).
            step.insert(step.begin() + 1, "setInvertProjectionMatrix(0)");
        }
        expected.insert(expected.end(), step.begin(), step.end());
    }
    EXPECT_EQ(device->getRecordedTexts(), expected);
    ASSERT_EQ(device->bindings.size(), 2 * std::strlen(c.targets));
    for (size_t i = 0; c.targets[i] != '\0'; ++i) {
        const RenderTargetTexture* target = c.targets[i] == 'd' ? depthTarget : depthNormalsTarget;
        const DepthNormalsSequenceDevice::Binding& bound = device->bindings[2 * i];
        EXPECT_EQ(bound.color, target->colorSurface);
        // A depth target that is still active is bound whole; otherwise its colour goes with the camera's
        // depth surface.
        const bool whole = c.targets[i] == 'd' && c.depthTargetActive;
        EXPECT_EQ(bound.depth, whole ? target->depthSurface : device->getBackBufferDepthSurface());
    }
    empty.freeStorage();
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraDepthNormalsAdditionTest, testing::ValuesIn(kDepthNormalsAdditionCases),
                         [](const testing::TestParamInfo<DepthNormalsAdditionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CameraDepthNormalsSequenceWorld, PrepassRenderWithoutPrepassTargetsAddsNothingToTheDepthTextures) {
    camera->depthTextureFlags = kCameraDepthTexture | kCameraDepthNormalsTexture;
    set.destroy();
    set.init();
    ASSERT_TRUE(camera->cull(set));
    resetRecording();
    // Without render targets the pre-pass can make none of its targets.
    getGraphicsCaps().hasRenderTextures = 0;
    context->render(kRenderPathLightPrepass, set, false);
    getGraphicsCaps().hasRenderTextures = 1;
    // Only the camera's own target is ever bound: the pre-pass made no depth or depth-normals target.
    for (const DepthNormalsSequenceDevice::Binding& bound : device->bindings) {
        EXPECT_NE(bound.color, depthTarget->colorSurface);
        EXPECT_NE(bound.color, depthNormalsTarget->colorSurface);
    }
    EXPECT_EQ(context->visibleSet, nullptr);
    EXPECT_EQ(context->shadowCullData, nullptr);
}

} // namespace vireo
