// The render loop of a frame through the null device: cameras cull the renderer scene, build and sort the
// render queue and draw through the renderers; the frame's draw counts match what is visible, and the
// draws come in the order the queue comparators give, the cameras in depth order (a NaN depth last). Also
// the camera's clears, explicit and override-shader renders and the viewport conversion to the device's
// origin.
#include "render/RenderTestWorld.h"

#include "core/log/Log.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "render/CameraCulling.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace vireo {

// Adds nothing to the fixture; the separate name groups the tests below into a suite of their own.
class CameraRenderingTestWorld : public RenderTestWorld {};

using CameraRenderingTestLog = std::vector<std::string>;

// Each renderer left out of the log fails for a different reason: it is behind the camera, off to
// the side, too far away, on a masked layer, disabled, or on an inactive entity. The log is
// compared as an ordered list, so a wrong draw order fails here as well as a wrong selection.
TEST_F(CameraRenderingTestWorld, FrameDrawsTheVisibleRenderersAndNoneOfTheCulledOnes) {
    Camera* camera = makeCamera("camera");
    // All bits are set but bit 3, so the renderer created on layer 3 is culled although it stands
    // in plain view at z = -8.
    camera->setVisibleLayers(~(1u << 3));
    makeRenderer("near", {0.0f, 0.0f, -5.0f});
    makeRenderer("far", {0.0f, 0.0f, -10.0f});
    makeRenderer("behind", {0.0f, 0.0f, 5.0f});
    makeRenderer("aside", {200.0f, 0.0f, -10.0f});
    makeRenderer("beyondFarPlane", {0.0f, 0.0f, -2000.0f});
    makeRenderer("maskedLayer", {0.0f, 0.0f, -8.0f}, nullptr, 3);
    RenderTestMeshRenderer* disabled = makeRenderer("disabled", {0.0f, 0.0f, -6.0f});
    disabled->setEnabled(false);
    RenderTestMeshRenderer* inactive = makeRenderer("inactive", {0.0f, 0.0f, -7.0f});
    inactive->getEntity()->setActive(false);

    const FrameStats stats = renderCamerasForFrame();
    EXPECT_EQ(renderTestDrawLog(), (CameraRenderingTestLog{"near", "far"}));
    EXPECT_EQ(stats.drawCalls, 2);
    // Each box is one draw of 36 indices, which is 12 triangles, over 24 vertices: two boxes give
    // 24 primitives and 48 vertices.
    EXPECT_EQ(stats.primitives, 24);
    EXPECT_EQ(stats.vertices, 48);
    // A renderer that is disabled, or whose entity is inactive, holds no place in the renderer
    // scene, which its handle shows as -1. It is therefore out before culling looks at anything.
    EXPECT_EQ(disabled->sceneHandle, -1);
    EXPECT_EQ(inactive->sceneHandle, -1);

    // The next frame counts afresh; a renderer moved into view and one enabled again are drawn too.
    renderTestDrawLog().clear();
    // Moved while it is still out of the scene, so enabling it has to pick up the new position. At
    // a distance of 20 it sorts behind "far" at 10; its old place at 6 would have put it between
    // the other two.
    transformOf(disabled->getEntity())->setLocalPosition({0.0f, 0.0f, -20.0f});
    disabled->setEnabled(true);
    const FrameStats second = renderCamerasForFrame();
    EXPECT_EQ(renderTestDrawLog(), (CameraRenderingTestLog{"near", "far", "disabled"}));
    // Three and not five: the two draws of the first frame are not carried over into these counts.
    EXPECT_EQ(second.drawCalls, 3);
}

// The renderer stays enabled throughout; moving its transform alone has to reach the bounds that
// the next frame culls with. A stale box at z = -5 would be drawn again.
TEST_F(CameraRenderingTestWorld, RendererMovedOutOfViewIsNoLongerDrawn) {
    makeCamera("camera");
    RenderTestMeshRenderer* mover = makeRenderer("mover", {0.0f, 0.0f, -5.0f});
    EXPECT_EQ(renderCamerasForFrame().drawCalls, 1);
    transformOf(mover->getEntity())->setLocalPosition({0.0f, 0.0f, 50.0f});
    EXPECT_EQ(renderCamerasForFrame().drawCalls, 0);
}

// The two queues sort by distance in opposite directions. The solids at 3 and 12 go near to far,
// then the glass at 14 and 4 goes far to near, since blending needs what lies behind to be drawn
// already. The creation order mixes both kinds, so it cannot pass for the sorted one.
TEST_F(CameraRenderingTestWorld, OpaqueDrawsNearFirstThenTransparentFarFirst) {
    makeCamera("camera");
    Material* glass = makeMaterial(makeShader(3000));
    makeRenderer("glassNear", {0.0f, 0.0f, -4.0f}, glass);
    makeRenderer("solidFar", {0.0f, 0.0f, -12.0f});
    makeRenderer("glassFar", {0.0f, 0.0f, -14.0f}, glass);
    makeRenderer("solidNear", {0.0f, 0.0f, -3.0f});
    renderCamerasForFrame();
    EXPECT_EQ(renderTestDrawLog(),
              (CameraRenderingTestLog{"solidNear", "solidFar", "glassFar", "glassNear"}));
}

// The keys rank as sorting layer, then order within the layer, then queue. The three boxes have
// queues 1000, 2000 and 2400 at distances 5, 6 and 7, so sorting by queue or by distance would
// give exactly the reverse of the expected list.
TEST_F(CameraRenderingTestWorld, SortingLayerAndOrderComeBeforeTheQueue) {
    makeCamera("camera");
    ASSERT_TRUE(SortingLayers::addLayer(7, "front"));
    Material* early = makeMaterial(makeShader(1000));
    RenderTestMeshRenderer* frontEarly = makeRenderer("frontEarly", {0.0f, 0.0f, -5.0f}, early);
    frontEarly->setSortingLayerName("front");
    makeRenderer("defaultLayer", {0.0f, 0.0f, -6.0f});
    RenderTestMeshRenderer* lowOrderLateQueue =
        makeRenderer("lowOrderLateQueue", {0.0f, 0.0f, -7.0f}, makeMaterial(makeShader(2400)));
    // Within the default layer, -1 goes before the 0 of "defaultLayer", which outweighs the later
    // queue 2400.
    lowOrderLateQueue->setSortingOrder(-1);
    renderCamerasForFrame();
    EXPECT_EQ(renderTestDrawLog(),
              (CameraRenderingTestLog{"lowOrderLateQueue", "defaultLayer", "frontEarly"}));
}

// The pass index ranks above distance for these two renderers of one material: sorting by distance
// first would give a, a, b, b. Two renderers with two passes make the four draws.
TEST_F(CameraRenderingTestWorld, EveryFirstPassDrawsBeforeAnySecondPass) {
    makeCamera("camera");
    Material* twoPass = makeMaterial(makeShader(2000, 2));
    makeRenderer("a", {0.0f, 0.0f, -5.0f}, twoPass);
    makeRenderer("b", {0.0f, 0.0f, -9.0f}, twoPass);
    const FrameStats stats = renderCamerasForFrame();
    EXPECT_EQ(renderTestDrawLog(), (CameraRenderingTestLog{"a", "b", "a", "b"}));
    EXPECT_EQ(stats.drawCalls, 4);
}

// Slot 0 is logged under the plain name and later slots with their index, so the log shows both
// that three draws happen and that they run in slot order.
TEST_F(CameraRenderingTestWorld, EachMaterialSlotDrawsItsSubMesh) {
    makeCamera("camera");
    RenderTestMeshRenderer* renderer = makeRenderer("slots", {0.0f, 0.0f, -5.0f});
    renderer->setMaterialCount(3);
    renderCamerasForFrame();
    EXPECT_EQ(renderTestDrawLog(), (CameraRenderingTestLog{"slots", "slots:1", "slots:2"}));
}

// The camera with the higher depth is created first, so the list cannot be right by creation order
// alone.
TEST_F(CameraRenderingTestWorld, EveryEnabledCameraRendersInDepthOrder) {
    Camera* late = makeCamera("late");
    late->setDepth(5.0f);
    Camera* early = makeCamera("early");
    early->setDepth(-1.0f);
    Camera* off = makeCamera("off");
    off->setEnabled(false);
    makeRenderer("box", {0.0f, 0.0f, -5.0f});
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    // Stops the test here if the count is wrong, because the next lines index the list. The
    // disabled camera is not in it.
    ASSERT_EQ(registry->screenCameras.size(), 2u);
    EXPECT_EQ(registry->screenCameras[0], early);
    EXPECT_EQ(registry->screenCameras[1], late);
    // One box seen by two cameras counts as two draws.
    EXPECT_EQ(renderCamerasForFrame().drawCalls, 2);
    // The camera rendered last stays current once the frame is over.
    EXPECT_EQ(registry->getCurrentCamera(), late);
}

// A NaN compares false with every number, so a plain less-than gives it no fixed place and can
// upset the order of the cameras around it. The list must stay sorted whatever the insertion
// order: -1, 0 and 2 come first, then the two NaN cameras as they were enabled. The infinite
// depth, enabled after both of them, ends up last.
TEST_F(CameraRenderingTestWorld, CamerasWithANaNDepthRenderAfterTheFiniteOnesInEnablingOrder) {
    const float depths[] = {std::numeric_limits<float>::quiet_NaN(), 2.0f,
                            std::numeric_limits<float>::quiet_NaN(), -1.0f,
                            std::numeric_limits<float>::infinity(),  0.0f};
    std::vector<Camera*> cameras;
    for (size_t i = 0; i < std::size(depths); ++i) {
        cameras.push_back(makeCamera(("camera" + std::to_string(i)).c_str()));
    }
    // Each new depth enables the camera again, so the enabling order is the order of these calls.
    for (size_t i = 0; i < std::size(depths); ++i) {
        // Camera 5 is the hard case: it is enabled last, with depth 0, and still has to be placed
        // between -1 and 2, ahead of the NaN and infinite entries already in the list.
        cameras[i]->setDepth(depths[i]);
    }
    const DynamicArray<Camera*>& list = getQueuedRenderableRegistry()->screenCameras;
    const std::vector<Camera*> expected = {cameras[3], cameras[5], cameras[1],
                                           cameras[0], cameras[2], cameras[4]};
    EXPECT_EQ(std::vector<Camera*>(list.begin(), list.end()), expected);
}

TEST_F(CameraRenderingTestWorld, FrameDrawCountsAreLoggedAsOneLine) {
    makeCamera("camera");
    makeRenderer("one", {0.0f, 0.0f, -5.0f});
    makeRenderer("two", {1.0f, 0.0f, -5.0f});
    // Static because the lambda below captures nothing and can still name a static local. It
    // outlives the test body, so it is emptied first in case the test runs more than once in a
    // process.
    static std::vector<std::string> lines;
    lines.clear();
    setLogHook([](int, const char* format, va_list args) {
        char text[256];
        // Formats at once, since the argument list is valid just during the call. The text is cut
        // at 255 characters plus the terminator, well above the length of the expected line.
        std::vsnprintf(text, sizeof(text), format, args);
        lines.push_back(text);
        return false;
    });
    logFrameDrawCounts(renderCamerasForFrame());
    // Taken out before the assertions, so a failing one that leaves the test early does not leave
    // the hook installed for the tests that follow.
    setLogHook(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Frame draws: 2 draw calls, 0 batched, 24 primitives, 48 vertices\n");
}

// A disabled camera is not among the screen cameras and so gets no draws from a frame; calling
// render on it directly works all the same.
TEST_F(CameraRenderingTestWorld, ExplicitRenderDrawsWithADisabledCameraAndRestoresTheWireframeState) {
    Camera* camera = makeCamera("camera");
    camera->setEnabled(false);
    makeRenderer("box", {0.0f, 0.0f, -5.0f});
    GraphicsDevice* device = getGraphicsDevice();
    device->setWireframe(true);
    device->resetFrameStats();
    // The frame function normally opens and closes the counting. This render runs outside it, so
    // the test brackets the call itself to have a draw count to read.
    device->beginFrameStats();
    camera->render(kCameraRenderActivateTarget, nullptr, "");
    device->endFrameStats();
    EXPECT_EQ(device->getFrameStats().drawCalls, 1);
    EXPECT_TRUE(device->getWireframe());
    // The render opened a frame on the device and has to close it again; a value other than 0
    // would mean the two calls are out of balance.
    EXPECT_EQ(device->inFrame, 0);
}

// An override picks, for each material, the sub-shader of the replacement whose value for the tag
// equals that of the material's own shader. Both "tagged" and sub-shader 1 carry RenderKind =
// Opaque, so they pair up; "plain" was given no such tag and is dropped.
TEST_F(CameraRenderingTestWorld, OverrideShaderDrawsOnlyMaterialsWhoseShaderHasTheTag) {
    Camera* camera = makeCamera("camera");
    const int32_t tag = getShaderTagNameId("RenderKind");
    const int32_t opaque = getShaderTagNameId("Opaque");
    Shader* tagged = makeShader(2000);
    tagged->subShaders[0].setTag(tag, opaque);
    Shader* replacement = makeShader(2000);
    // The matching tag goes on the second sub-shader, so a correct match must report index 1. An
    // implementation that simply took the first one would report 0.
    replacement->subShaderCount = 2;
    replacement->subShaders[1].setTag(tag, opaque);
    replacement->subShaders[1].renderQueue = 3100;
    makeRenderer("tagged", {0.0f, 0.0f, -5.0f}, makeMaterial(tagged));
    makeRenderer("plain", {0.0f, 0.0f, -6.0f});

    VisibleSet set;
    set.init();
    ASSERT_TRUE(camera->cullWithOverride(replacement, "RenderKind", set));
    // Builds the queues by hand, without drawing, so that the draw records themselves can be
    // examined.
    RenderQueueBuildInput input;
    input.viewMatrix = camera->getWorldToCameraMatrix();
    DrawRecordArray opaqueItems(kMemLabelRenderQueue);
    DrawRecordArray transparentItems(kMemLabelRenderQueue);
    buildRenderQueueItems(input, set, opaqueItems, transparentItems);
    // The queue value comes from the chosen sub-shader and not from the replaced material: 3100
    // moves the box to the transparent list although its own shader has queue 2000.
    EXPECT_EQ(opaqueItems.size(), 0u);
    ASSERT_EQ(transparentItems.size(), 1u);
    EXPECT_EQ(transparentItems[0].subShaderIndex, 1);
    EXPECT_EQ(transparentItems[0].shader, replacement);
    EXPECT_EQ(transparentItems[0].renderQueue, 3100);
    set.destroy();

    // The same override through the whole render. The cull and the queue building above drew
    // nothing, so the log holds just this one entry.
    camera->render(kCameraRenderActivateTarget, replacement, "RenderKind");
    EXPECT_EQ(renderTestDrawLog(), (CameraRenderingTestLog{"tagged"}));
}

// Clear flags by clear mode and colour-only request, seen through what the null device marks cleared.
struct CameraRenderingClearCase {
    // A plain integer, so that the table can also hold a value that is none of the named modes.
    uint32_t mode;
    bool colorOnly;
    bool clearsColor;
    bool clearsDepth;
};

class CameraRenderingClearTest : public RenderTestWorld,
                                 public testing::WithParamInterface<CameraRenderingClearCase> {};

// Both surfaces are first marked undefined, so a cleared mark afterwards can come from this clear
// alone. The scissor used to limit the clear to the camera's rectangle must be off again, or it
// would cut later draws.
TEST_P(CameraRenderingClearTest, ClearModeSelectsTheClearedBuffers) {
    const CameraRenderingClearCase& c = GetParam();
    Camera* camera = makeCamera("camera");
    camera->setClearMode(c.mode);
    GraphicsDevice* device = getGraphicsDevice();
    RenderSurfaceHandle color = device->getBackBufferColorSurface();
    RenderSurfaceHandle depth = device->getBackBufferDepthSurface();
    device->beginFrameStats();
    color->loadState = kSurfaceLoadUndefined;
    depth->loadState = kSurfaceLoadUndefined;
    camera->clear(c.colorOnly);
    device->endFrameStats();
    EXPECT_EQ(color->loadState == kSurfaceLoadCleared, c.clearsColor);
    EXPECT_EQ(depth->loadState == kSurfaceLoadCleared, c.clearsDepth);
    EXPECT_FALSE(device->isScissorEnabled());
}

// A colour-only request takes the depth clear away from whatever the mode asks for: the colour
// mode is left with colour, and the depth-only mode with nothing at all. The unknown mode 99 falls
// back to clearing both buffers.
INSTANTIATE_TEST_SUITE_P(Modes, CameraRenderingClearTest,
                         testing::Values(CameraRenderingClearCase{kClearToSky, false, true, true},
                                         CameraRenderingClearCase{kClearToColor, false, true, true},
                                         CameraRenderingClearCase{kClearDepthOnly, false, false, true},
                                         CameraRenderingClearCase{kClearNone, false, false, false},
                                         CameraRenderingClearCase{kClearDepthOnly, true, false, false},
                                         CameraRenderingClearCase{kClearNone, true, false, false},
                                         CameraRenderingClearCase{kClearToColor, true, true, false},
                                         CameraRenderingClearCase{99, false, true, true}));

// The rectangle is changed in place: y becomes the window height minus the top edge, and the
// height stays. For the band, 600 - (100 + 200) = 300; a rectangle of full height maps to itself.
TEST_F(CameraRenderingTestWorld, ViewportsMoveToTheDeviceOriginWithTheWindowHeight) {
    GraphicsDevice* device = getGraphicsDevice();
    PixelRect whole{0, 0, 800, 600};
    convertViewportToDeviceOrigin(*device, whole);
    EXPECT_EQ(whole.y, 0);
    EXPECT_EQ(whole.height, 600);
    PixelRect band{0, 100, 800, 200};
    convertViewportToDeviceOrigin(*device, band);
    EXPECT_EQ(band.y, 300);
    EXPECT_EQ(band.height, 200);
}

TEST_F(CameraRenderingTestWorld, SetupPutsTheCameraMatricesAndViewportOnTheDevice) {
    Camera* camera = makeCamera("camera", {0.0f, 2.0f, 0.0f});
    // The upper left quarter, measured from the bottom: x 0 to 400 and y 300 to 600 in an 800 x
    // 600 window. Seen from the top that is y = 600 - (300 + 300) = 0, hence the 0 expected in
    // viewport[1].
    camera->setNormalizedViewportRect({0.0f, 0.5f, 0.5f, 0.5f});
    camera->setupRender(kCameraRenderActivateTarget);
    GraphicsDevice* device = getGraphicsDevice();
    EXPECT_EQ(device->viewport[0], 0);
    EXPECT_EQ(device->viewport[1], 0);
    EXPECT_EQ(device->viewport[2], 400);
    EXPECT_EQ(device->viewport[3], 300);
    EXPECT_TRUE(
        Matrix4x4::approximatelyEqual(device->projectionMatrix, camera->getProjectionMatrix(), 1e-6f));
    const CameraShaderGlobals& globals = getCameraShaderGlobals();
    EXPECT_FLOAT_EQ(globals.worldSpaceCameraPosition.y, 2.0f);
    // The shader globals carry the width of the camera's viewport, 400, and not that of the
    // window, 800.
    EXPECT_FLOAT_EQ(globals.screenParameters.x, 400.0f);
    EXPECT_FLOAT_EQ(globals.projectionParameters.y, camera->nearClip);
    EXPECT_FLOAT_EQ(globals.projectionParameters.z, camera->farClip);
}

// The null device with a record of the scissor rectangles, the target bindings and the culling inversion.
class CameraRenderPartsDevice : public NullGraphicsDevice {
public:
    // Receives the rectangle as the device sees it, after any conversion of its origin. The base
    // is still called so that its own scissor state follows.
    void setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override {
        scissors.push_back({x, y, width, height});
        NullGraphicsDevice::setScissorRect(x, y, width, height);
    }
    // Adds one entry per binding, with a negative face where the target is not a cube face. Tests
    // that look for cube faces therefore filter out the negative entries.
    void setRenderTargets(int32_t colorCount, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                          int32_t mipLevel, int32_t cubeFace, uint32_t flags) override {
        targetFaces.push_back(cubeFace);
        NullGraphicsDevice::setRenderTargets(colorCount, colors, depth, mipLevel, cubeFace, flags);
    }
    // Records the value and does not pass it on to the base.
    void setInvertCulling(bool invert) override { invertCulling.push_back(invert); }

    // These lists grow for the life of the device. A test that cares about one call clears them
    // just before it.
    std::vector<PixelRect> scissors;
    std::vector<int32_t> targetFaces;
    std::vector<bool> invertCulling;
};

// Swaps the device for the recording one and sets the capabilities the tests here rely on.
// Capabilities, the keyword mask, the depth shaders and the soft-particle setting are shared
// beyond a single test, and tests change them freely, so they are set again for each one.
class CameraRenderPartsWorld : public RenderTestWorld {
protected:
    void SetUp() override {
        RenderTestWorld::SetUp();
        destroyGraphicsDevice();
        device = VIREO_NEW(CameraRenderPartsDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        GraphicsCaps& caps = getGraphicsCaps();
        caps.hasRenderTextures = 1;
        caps.maxRenderTextureSize = 4096;
        caps.hasDepthTextures = 1;
        caps.hasRenderToCubeMap = 1;
        caps.hasNativeDepthTexture = 0;
        caps.restrictsCubeRendering = 0;
        // The function returns a reference to the mask, so this assignment clears all the keywords
        // it holds.
        getGlobalShaderKeywordMask() = 0;
        setSoftParticlesQuality(false);
    }
    void TearDown() override {
        // The shaders registered here belong to the test's own world, so they are unregistered
        // before the base tears that world down.
        setDepthTextureShaders(nullptr, nullptr);
        setSoftParticlesQuality(false);
        getGlobalShaderKeywordMask() = 0;
        RenderTestWorld::TearDown();
    }

    // The device installed in SetUp, kept under its own type so that tests can read the recorded
    // lists. The fixture does not delete it.
    CameraRenderPartsDevice* device = nullptr;
};

TEST_F(CameraRenderPartsWorld, PartialClearScissorsTheGivenRectAtTheDeviceOriginAndTimesTheClear) {
    Camera* camera = makeCamera("camera");
    // Zeroed first, so that the ticks checked at the end come from this clear and not from earlier
    // work.
    device->resetFrameStats();
    device->beginFrameStats();
    clearCameraRectWithScissor(*camera, kClearColor, {0.0f, 0.0f, 0.0f, 1.0f},
                               {10.0f, 100.0f, 300.0f, 200.0f});
    device->endFrameStats();
    ASSERT_EQ(device->scissors.size(), 1u);
    // Window height 600: a band from 100 to 300 up from the bottom is 300 to 500 down from the top.
    EXPECT_EQ(device->scissors[0].x, 10);
    EXPECT_EQ(device->scissors[0].y, 300);
    EXPECT_EQ(device->scissors[0].width, 300);
    EXPECT_EQ(device->scissors[0].height, 200);
    EXPECT_FALSE(device->isScissorEnabled());
    EXPECT_GT(device->getFrameStats().batchTicks, 0u);
}

// Follows two targets through the pool: lent out, handed to the camera's context, returned by it,
// lent again and finally freed for age.
TEST_F(CameraRenderPartsWorld, ReleasedTemporaryTargetsGoBackToThePoolForReuse) {
    Camera* camera = makeCamera("camera");
    RenderTargetPool* pool = getRenderTargetPool();
    ASSERT_NE(pool, nullptr);
    CameraRenderContext* context = camera->getRenderContext();
    RenderTargetTexture* a = pool->getTemporary(64, 32, 2, 0, 0, 0, 1);
    RenderTargetTexture* b = pool->getTemporary(64, 32, 2, 0, 0, 0, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The first target is still lent out when the identical second request arrives, so the pool
    // may not answer with the same one.
    EXPECT_NE(a, b);
    EXPECT_TRUE(context->addTemporaryTarget(a));
    EXPECT_TRUE(context->addTemporaryTarget(b));
    context->releaseTemporaryTargets();
    EXPECT_EQ(context->temporaryTargetCount, 0);
    // The slot is emptied as well as the count reset, so the context keeps no pointer to a target
    // that the pool may now lend to someone else.
    EXPECT_EQ(context->temporaryTargets[0], nullptr);
    EXPECT_EQ(pool->getUsedCount(), 0);
    EXPECT_EQ(pool->getFreeCount(), 2);
    // The same request is served from the returned targets; another size gets a new one.
    RenderTargetTexture* again = pool->getTemporary(64, 32, 2, 0, 0, 0, 1);
    EXPECT_TRUE(again == a || again == b);
    RenderTargetTexture* other = pool->getTemporary(32, 32, 2, 0, 0, 0, 1);
    EXPECT_NE(other, a);
    EXPECT_NE(other, b);
    // These two were never added to the context, so they are returned by hand. Together with the
    // one left unused, the pool now has three free targets.
    pool->releaseTemporary(again);
    pool->releaseTemporary(other);
    // Targets nobody asks for again are freed by the end-of-use step after a while.
    for (int i = 0; i <= kTemporaryTargetMaxAge; ++i) {
        // The loop runs one time more than the age limit, enough for targets that nobody uses to
        // pass it.
        pool->collectUnused(kTemporaryTargetMaxAge);
    }
    EXPECT_EQ(pool->getFreeCount(), 0);
}

TEST_F(CameraRenderPartsWorld, PoolLendsNothingWithoutRenderTextures) {
    getGraphicsCaps().hasRenderTextures = 0;
    EXPECT_EQ(getRenderTargetPool()->getTemporary(16, 16, 0, 0, 0, 0, 1), nullptr);
}

TEST_F(CameraRenderPartsWorld, ImageEffectStageActivatesItsTargetWithTheRectLimitedToIt) {
    Camera* camera = makeCamera("camera");
    camera->setClearMode(kClearDepthOnly); // draws over the back buffer: no intermediate target
    // The entry has no callback. The test checks just whether a stage starts and what it binds,
    // and runs no effect.
    ImageEffectEntry entry;
    entry.object = camera;
    entry.opaqueStage = true;
    camera->addImageEffect(entry);
    CameraRenderContext* context = camera->getRenderContext();
    RenderTargetTexture* target = getRenderTargetPool()->getTemporary(256, 128, 0, 0, 0, 0, 1);
    ASSERT_NE(target, nullptr);
    // Put in by hand, as no render runs here to supply the scene target.
    context->imageEffects.sceneTarget = target;
    // The second argument picks the opaque stage. The camera's 800 x 600 rectangle is larger than
    // the 256 x 128 target, so the active rectangle is cut down to the target's size.
    EXPECT_EQ(context->beginImageEffects(false, true), target);
    EXPECT_EQ(target->activeRect[0], 0);
    EXPECT_EQ(target->activeRect[1], 0);
    EXPECT_EQ(target->activeRect[2], 256);
    EXPECT_EQ(target->activeRect[3], 128);
    EXPECT_EQ(device->activeRenderTargets[0], target);
    // With only opaque effects and no intermediate target the final stage reads the scene target too.
    EXPECT_EQ(context->beginImageEffects(false, false), target);
    // Without effects the stage does not start.
    camera->removeImageEffect(camera, nullptr);
    EXPECT_EQ(context->beginImageEffects(false, true), nullptr);
    // The target is unbound and dropped from the context before it goes back, so that neither
    // still refers to a texture the pool may lend out again.
    RenderTargetTexture::setActive(nullptr, 0, -1, 0);
    context->imageEffects.sceneTarget = nullptr;
    getRenderTargetPool()->releaseTemporary(target);
}

// Both callbacks do nothing. They exist for their addresses, by which entries are told apart on
// removal.
void cameraRenderPartsEffectA(Component*, RenderTargetTexture*, RenderTargetTexture*) {}
void cameraRenderPartsEffectB(Component*, RenderTargetTexture*, RenderTargetTexture*) {}

TEST_F(CameraRenderPartsWorld, ImageEffectsKeepComponentOrderAndRemoveByObjectAndCallback) {
    Camera* camera = makeCamera("camera");
    Entity* entity = camera->getEntity();
    // Slot 0 holds the transform, slot 1 the camera; a later component has a higher index.
    auto* later =
        static_cast<Camera*>(produceObject(Camera::kClassId, 0, kMemLabelObject, kCreateRegistered));
    later->reset();
    entity->attachComponent(later);
    // The last field chooses the list: true puts the entry among the opaque effects, false among
    // the final ones.
    ImageEffectEntry first{later, &cameraRenderPartsEffectA, false, false};
    ImageEffectEntry second{camera, &cameraRenderPartsEffectA, false, false};
    ImageEffectEntry third{camera, &cameraRenderPartsEffectB, false, false};
    ImageEffectEntry opaque{camera, &cameraRenderPartsEffectA, false, true};
    // The later component's entry goes in first on purpose. The final list then grows from [later
    // A] to [camera A, later A] to [camera A, camera B, later A], so appending alone would fail.
    camera->addImageEffect(first);
    camera->addImageEffect(second);
    camera->addImageEffect(third);
    camera->addImageEffect(opaque);
    // A reference to the live chain, so the checks after the removal see the changed lists.
    const ImageEffectChain& chain = camera->getRenderContext()->imageEffects;
    ASSERT_EQ(chain.finalEffects.size(), 3u);
    ASSERT_EQ(chain.opaqueEffects.size(), 1u);
    // The camera's entries go before the later component's, in the order they were added.
    EXPECT_EQ(chain.finalEffects[0].callback, &cameraRenderPartsEffectA);
    EXPECT_EQ(chain.finalEffects[0].object, camera);
    EXPECT_EQ(chain.finalEffects[1].callback, &cameraRenderPartsEffectB);
    EXPECT_EQ(chain.finalEffects[2].object, later);
    // Object and callback must both match, and both lists are searched: the camera's A entry
    // leaves the final and the opaque list, while its B entry and the other component's A entry
    // stay.
    camera->removeImageEffect(camera, &cameraRenderPartsEffectA);
    ASSERT_EQ(chain.finalEffects.size(), 2u);
    EXPECT_EQ(chain.finalEffects[0].callback, &cameraRenderPartsEffectB);
    EXPECT_EQ(chain.finalEffects[1].object, later);
    EXPECT_TRUE(chain.opaqueEffects.empty());
}

// The depth-texture mode rule: which textures a camera renders by path and the device's native depth
// texture, and the soft-particle keyword.
struct CameraDepthModeCase {
    RenderPath path;
    // A bit mask: 1 asks for the depth texture, 2 for the depth-normals texture, 3 for both.
    uint32_t requested;
    bool nativeDepth;
    bool softParticles;
    bool rendersDepth;
    bool rendersDepthNormals;
    bool keyword;
};

class CameraDepthModeTest : public CameraRenderPartsWorld,
                            public testing::WithParamInterface<CameraDepthModeCase> {};

TEST_P(CameraDepthModeTest, PathAndNativeDepthDecideTheDepthTextures) {
    const CameraDepthModeCase& c = GetParam();
    // Replaces the 0 that SetUp wrote, so it has to be set before the camera renders its textures.
    getGraphicsCaps().hasNativeDepthTexture = c.nativeDepth ? 1 : 0;
    setSoftParticlesQuality(c.softParticles);
    setGlobalShaderKeyword(kSoftParticlesKeywordIndex, true); // cleared first by every render
    Shader* depthShader = makeShader(2000);
    Shader* normalsShader = makeShader(2000);
    setDepthTextureShaders(depthShader, normalsShader);
    Camera* camera = makeCamera("camera");
    camera->depthTextureFlags = c.requested;
    camera->setRenderPath(c.path);
    // Temporaries of the camera's size need the camera to be the current one, as while it renders.
    camera->makeCurrentAndSetup();
    VisibleSet set;
    set.init();
    // The set has been initialised but not culled into. What is checked is which textures are
    // made, not what is drawn in them.
    camera->renderDepthTextures(set);
    EXPECT_EQ(camera->depthTexture != nullptr, c.rendersDepth);
    EXPECT_EQ(camera->depthNormalsTexture != nullptr, c.rendersDepthNormals);
    EXPECT_EQ(isGlobalShaderKeywordSet(kSoftParticlesKeywordIndex), c.keyword);
    // Clears the camera's pointers and returns the temporaries; the pool's count of 0 shows that
    // none stays lent out.
    camera->releaseDepthTextures();
    EXPECT_EQ(camera->depthTexture, nullptr);
    EXPECT_EQ(getRenderTargetPool()->getUsedCount(), 0);
    set.destroy();
}

// The keyword goes on when the soft-particle setting is on and a depth texture is rendered. The
// setting alone requests no texture, as the first row shows, and a depth-normals texture does not
// stand in for the depth one, as the fourth shows. On the forward path a native depth texture does
// not cancel the request.
INSTANTIATE_TEST_SUITE_P(
    Modes, CameraDepthModeTest,
    testing::Values(CameraDepthModeCase{kRenderPathForward, 0, false, true, false, false, false},
                    CameraDepthModeCase{kRenderPathForward, 1, false, false, true, false, false},
                    CameraDepthModeCase{kRenderPathForward, 1, false, true, true, false, true},
                    CameraDepthModeCase{kRenderPathForward, 2, false, true, false, true, false},
                    CameraDepthModeCase{kRenderPathForward, 3, true, false, true, true, false},
                    CameraDepthModeCase{kRenderPathPerVertex, 3, false, false, true, true, false}));

// On the light prepass path the request is ignored: 0, 2 and 3 all give the depth texture alone,
// or nothing when the device has a native one. The other two paths return the request unchanged,
// native or not.
TEST(CameraDepthModeRuleTest, LightPrepassRendersOnlyTheDepthTextureAndOnlyWithoutANativeOne) {
    EXPECT_EQ(selectDepthTextureMode(0, kRenderPathLightPrepass, false), kCameraDepthTexture);
    EXPECT_EQ(selectDepthTextureMode(3, kRenderPathLightPrepass, false), kCameraDepthTexture);
    EXPECT_EQ(selectDepthTextureMode(3, kRenderPathLightPrepass, true), 0u);
    EXPECT_EQ(selectDepthTextureMode(2, kRenderPathLightPrepass, false), kCameraDepthTexture);
    EXPECT_EQ(selectDepthTextureMode(3, kRenderPathForward, true), 3u);
    EXPECT_EQ(selectDepthTextureMode(2, kRenderPathPerVertex, false), 2u);
}

// Takes the conditions one at a time: first no shaders, then shaders without device support, then
// both. Just the last call may create textures, so each earlier null is due to a single missing
// condition.
TEST_F(CameraRenderPartsWorld, DepthTexturesNeedDeviceSupportAndAShader) {
    Camera* camera = makeCamera("camera");
    camera->depthTextureFlags = kCameraDepthTexture | kCameraDepthNormalsTexture;
    camera->makeCurrentAndSetup();
    VisibleSet set;
    set.init();
    camera->renderDepthTextures(set); // no shaders: nothing
    EXPECT_EQ(camera->depthTexture, nullptr);
    setDepthTextureShaders(makeShader(2000), makeShader(2000));
    getGraphicsCaps().hasDepthTextures = 0;
    camera->renderDepthTextures(set);
    EXPECT_EQ(camera->depthTexture, nullptr);
    getGraphicsCaps().hasDepthTextures = 1;
    camera->renderDepthTextures(set);
    // Stops the test if nothing was made, since the following lines read through the pointer.
    ASSERT_NE(camera->depthTexture, nullptr);
    EXPECT_EQ(camera->depthTexture->format, 1);
    EXPECT_EQ(camera->depthTexture->settings.filterMode, 0);
    EXPECT_EQ(camera->depthNormalsTexture->format, 0);
    camera->releaseDepthTextures();
    set.destroy();
}

TEST_F(CameraRenderPartsWorld, CubeRenderRendersTheMaskedFacesAndRestoresTheCamera) {
    Camera* camera = makeCamera("camera", {1.0f, 2.0f, 3.0f});
    // A cube face spans 90 degrees, so the render has to change the field of view. Starting from
    // 50 makes a missing restore visible.
    camera->setFieldOfView(50.0f);
    const float aspect = camera->aspect;
    RenderTargetTexture* cube = createRenderTargetTexture(kMemLabelTexture);
    cube->width = 32;
    cube->height = 32;
    cube->dimension = kTextureDimensionCube;
    device->targetFaces.clear();
    // Bit n of the mask selects face n: 0x05 is binary 101, so faces 0 and 2 are rendered and the
    // other four skipped.
    EXPECT_TRUE(camera->renderIntoCubeFaces(cube, 0x05));
    std::vector<int32_t> faces;
    for (int32_t face : device->targetFaces) {
        if (face >= 0) {
            faces.push_back(face);
        }
    }
    EXPECT_EQ(faces, (std::vector<int32_t>{0, 2}));
    EXPECT_FLOAT_EQ(camera->fieldOfView, 50.0f);
    EXPECT_FLOAT_EQ(camera->aspect, aspect);
    // Restoring the numbers is not enough: the flags that mark aspect and view as implicit have to
    // be true as well once the faces are done.
    EXPECT_TRUE(camera->aspectImplicit);
    EXPECT_TRUE(camera->viewImplicit);
    // Guards the call to back(), which is undefined on an empty vector. The last recorded value
    // must be false, or later draws would be culled with the inverted winding.
    ASSERT_FALSE(device->invertCulling.empty());
    EXPECT_FALSE(device->invertCulling.back());
    // A null active target stands for the back buffer, so no cube face is left bound.
    EXPECT_EQ(device->activeRenderTargets[0], nullptr);
    // Face mask 0 renders nothing and still succeeds.
    device->targetFaces.clear();
    EXPECT_TRUE(camera->renderIntoCubeFaces(cube, 0));
    for (int32_t face : device->targetFaces) {
        EXPECT_LT(face, 0);
    }
    destroyObject(cube);
}

// Three refusals: a texture of another dimension, a null pointer, and a device that restricts cube
// rendering. The mask 0x3f has the six low bits set and asks for all the faces, so an empty mask
// cannot be the cause.
TEST_F(CameraRenderPartsWorld, CubeRenderRefusesATextureThatIsNotACubeAndMissingSupport) {
    Camera* camera = makeCamera("camera");
    RenderTargetTexture* flat = createRenderTargetTexture(kMemLabelTexture);
    flat->width = 8;
    flat->height = 8;
    EXPECT_FALSE(camera->renderIntoCubeFaces(flat, 0x3f));
    EXPECT_FALSE(camera->renderIntoCubeFaces(nullptr, 0x3f));
    RenderTargetTexture* cube = createRenderTargetTexture(kMemLabelTexture);
    cube->dimension = kTextureDimensionCube;
    // Set after the first two calls, so that those were refused for their texture and not for the
    // capability.
    getGraphicsCaps().restrictsCubeRendering = 1;
    EXPECT_FALSE(camera->renderIntoCubeFaces(cube, 0x3f));
    destroyObject(flat);
    destroyObject(cube);
}

TEST_F(CameraRenderPartsWorld, CubeFaceRowsAreOrthonormalAndLookAlongTheirAxis) {
    // The order of the axes is that of the face index, +x, -x, +y, -y, +z, -z, and so also of the
    // bits in a face mask.
    const Vector3 axes[kCubeFaceCount] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                          {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (int32_t face = 0; face < kCubeFaceCount; ++face) {
        const Vector3* rows = kCubeFaceBasisRows[face];
        // View space looks down -z: the third row is minus the face's direction.
        EXPECT_FLOAT_EQ(rows[2].x, -axes[face].x);
        EXPECT_FLOAT_EQ(rows[2].y, -axes[face].y);
        EXPECT_FLOAT_EQ(rows[2].z, -axes[face].z);
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                // The dot product of two rows: 1 for a row with itself, so it has unit length, and
                // 0 for two different rows, so they are at right angles.
                const float d = rows[a].x * rows[b].x + rows[a].y * rows[b].y + rows[a].z * rows[b].z;
                EXPECT_FLOAT_EQ(d, a == b ? 1.0f : 0.0f);
            }
        }
    }
}

// A global because the hook is a plain function without parameters and has no other place to
// count. The test that uses it resets it first.
int g_cameraRenderPartsHookCalls = 0;
void cameraRenderPartsHook() {
    ++g_cameraRenderPartsHookCalls;
}

TEST_F(CameraRenderPartsWorld, ExplicitRenderRunsThePreRenderHooks) {
    Camera* camera = makeCamera("camera");
    g_cameraRenderPartsHookCalls = 0;
    // The same function fills both hook slots, so one render has to raise the counter by two.
    setCameraPreRenderHooks(&cameraRenderPartsHook, &cameraRenderPartsHook);
    camera->render(kCameraRenderActivateTarget, nullptr, nullptr);
    // Removed before the check, so that renders in later tests do not call into this counter.
    setCameraPreRenderHooks(nullptr, nullptr);
    EXPECT_EQ(g_cameraRenderPartsHookCalls, 2);
}

} // namespace vireo
