// The render loop of a frame through the null device: cameras cull the renderer scene, build and sort the
// render queue and draw through the renderers; the frame's draw counts match what is visible, and the
// draws come in the order the queue comparators give. Also the camera's clears, explicit and
// override-shader renders and the viewport conversion to the device's origin.
#include "scene/RenderTestWorld.h"

#include "core/log/Log.h"
#include "scene/CameraCulling.h"

#include <cstdarg>
#include <cstdio>

namespace vireo {

// Adds nothing to the shared world; it gives these tests a suite name of their own.
class CameraRenderingTestWorld : public RenderTestWorld {};

using CameraRenderingTestLog = std::vector<std::string>;

TEST_F(CameraRenderingTestWorld, FrameDrawsTheVisibleRenderersAndNoneOfTheCulledOnes) {
    Camera* camera = makeCamera("camera");
    // Clears bit 3 of the mask, so the renderer put on layer 3 below is skipped although it stands
    // in plain view.
    camera->setVisibleLayers(~(1u << 3));
    makeRenderer("near", {0.0f, 0.0f, -5.0f});
    makeRenderer("far", {0.0f, 0.0f, -10.0f});
    // The camera sits at the origin and looks along negative z, so a positive z is behind it.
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
    // Each draw here counts 12 primitives and 24 vertices, so two draws give 24 and 48. A culled
    // renderer that slipped through would change all three counts.
    EXPECT_EQ(stats.primitives, 24);
    EXPECT_EQ(stats.vertices, 48);
    // A handle of -1 means the renderer is not in the renderer scene at all: disabling it or its
    // entity takes it out, so culling never sees it.
    EXPECT_EQ(disabled->sceneHandle, -1);
    EXPECT_EQ(inactive->sceneHandle, -1);

    // The next frame counts afresh; a renderer moved into view and one enabled again are drawn too.
    renderTestDrawLog().clear();
    // Moved from -6 to -20 while it is out of the scene. It must then sort behind "far" at -10;
    // with a stale position it would be drawn between the other two.
    transformOf(disabled->getEntity())->setLocalPosition({0.0f, 0.0f, -20.0f});
    disabled->setEnabled(true);
    const FrameStats second = renderCamerasForFrame();
    EXPECT_EQ(renderTestDrawLog(), (CameraRenderingTestLog{"near", "far", "disabled"}));
    EXPECT_EQ(second.drawCalls, 3);
}

TEST_F(CameraRenderingTestWorld, RendererMovedOutOfViewIsNoLongerDrawn) {
    makeCamera("camera");
    RenderTestMeshRenderer* mover = makeRenderer("mover", {0.0f, 0.0f, -5.0f});
    EXPECT_EQ(renderCamerasForFrame().drawCalls, 1);
    // Only the transform is touched. The next frame has to pick up the new bounds by itself, or
    // the renderer would be culled at its old place and still be drawn.
    transformOf(mover->getEntity())->setLocalPosition({0.0f, 0.0f, 50.0f});
    EXPECT_EQ(renderCamerasForFrame().drawCalls, 0);
}

// Solid surfaces go near to far, so that hidden pixels can fail the depth test; transparent ones
// go far to near, so that they blend over what lies behind. The renderers are made in a mixed
// order, so creation order cannot pass by chance.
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

// Each renderer is placed so that a weaker key would give the wrong answer. "frontEarly" has the
// lowest queue and is the nearest, yet its layer puts it last; "lowOrderLateQueue" has the highest
// queue and is the farthest, yet its order of -1 puts it first.
TEST_F(CameraRenderingTestWorld, SortingLayerAndOrderComeBeforeTheQueue) {
    makeCamera("camera");
    ASSERT_TRUE(SortingLayers::addLayer(7, "front"));
    Material* early = makeMaterial(makeShader(1000));
    RenderTestMeshRenderer* frontEarly = makeRenderer("frontEarly", {0.0f, 0.0f, -5.0f}, early);
    frontEarly->setSortingLayerName("front");
    makeRenderer("defaultLayer", {0.0f, 0.0f, -6.0f});
    RenderTestMeshRenderer* lowOrderLateQueue =
        makeRenderer("lowOrderLateQueue", {0.0f, 0.0f, -7.0f}, makeMaterial(makeShader(2400)));
    lowOrderLateQueue->setSortingOrder(-1);
    renderCamerasForFrame();
    EXPECT_EQ(renderTestDrawLog(),
              (CameraRenderingTestLog{"lowOrderLateQueue", "defaultLayer", "frontEarly"}));
}

// Both renderers share a material with two passes. Sorting by pass before distance gives a, b, a,
// b; finishing one renderer at a time would give a, a, b, b.
TEST_F(CameraRenderingTestWorld, EveryFirstPassDrawsBeforeAnySecondPass) {
    makeCamera("camera");
    Material* twoPass = makeMaterial(makeShader(2000, 2));
    makeRenderer("a", {0.0f, 0.0f, -5.0f}, twoPass);
    makeRenderer("b", {0.0f, 0.0f, -9.0f}, twoPass);
    const FrameStats stats = renderCamerasForFrame();
    EXPECT_EQ(renderTestDrawLog(), (CameraRenderingTestLog{"a", "b", "a", "b"}));
    EXPECT_EQ(stats.drawCalls, 4);
}

// One renderer gives one draw for each material slot, in slot order. The log adds the sub-mesh
// index to the name for the slots after the first.
TEST_F(CameraRenderingTestWorld, EachMaterialSlotDrawsItsSubMesh) {
    makeCamera("camera");
    RenderTestMeshRenderer* renderer = makeRenderer("slots", {0.0f, 0.0f, -5.0f});
    renderer->setMaterialCount(3);
    renderCamerasForFrame();
    EXPECT_EQ(renderTestDrawLog(), (CameraRenderingTestLog{"slots", "slots:1", "slots:2"}));
}

// The cameras are made in the opposite order to their depths, so the registry must sort them: -1
// before 5. The disabled one is not listed at all.
TEST_F(CameraRenderingTestWorld, EveryEnabledCameraRendersInDepthOrder) {
    Camera* late = makeCamera("late");
    late->setDepth(5.0f);
    Camera* early = makeCamera("early");
    early->setDepth(-1.0f);
    Camera* off = makeCamera("off");
    off->setEnabled(false);
    makeRenderer("box", {0.0f, 0.0f, -5.0f});
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    ASSERT_EQ(registry->screenCameras.size(), 2u);
    EXPECT_EQ(registry->screenCameras[0], early);
    EXPECT_EQ(registry->screenCameras[1], late);
    // One box seen by two cameras counts as two draws.
    EXPECT_EQ(renderCamerasForFrame().drawCalls, 2);
    // The camera that rendered last stays the current one after the frame.
    EXPECT_EQ(registry->getCurrentCamera(), late);
}

TEST_F(CameraRenderingTestWorld, FrameDrawCountsAreLoggedAsOneLine) {
    makeCamera("camera");
    makeRenderer("one", {0.0f, 0.0f, -5.0f});
    makeRenderer("two", {1.0f, 0.0f, -5.0f});
    // Static, because the hook is a lambda without captures and can reach only variables of static
    // storage. It is cleared since it outlives the test and would keep its lines if the test ran
    // again in the same process.
    static std::vector<std::string> lines;
    lines.clear();
    setLogHook([](int, const char* format, va_list args) {
        char text[256];
        std::vsnprintf(text, sizeof(text), format, args);
        lines.push_back(text);
        return false;
    });
    logFrameDrawCounts(renderCamerasForFrame());
    // The hook is removed before the assertions: a failing ASSERT leaves the function at once, and
    // the hook would stay installed for later tests.
    setLogHook(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    // Two draws of 12 primitives and 24 vertices each. The line break belongs to the message.
    EXPECT_EQ(lines[0], "Frame draws: 2 draw calls, 0 batched, 24 primitives, 48 vertices\n");
}

// Being disabled only keeps a camera out of the frame loop; a direct call to render still draws.
TEST_F(CameraRenderingTestWorld, ExplicitRenderDrawsWithADisabledCameraAndRestoresTheWireframeState) {
    Camera* camera = makeCamera("camera");
    camera->setEnabled(false);
    makeRenderer("box", {0.0f, 0.0f, -5.0f});
    GraphicsDevice* device = getGraphicsDevice();
    // Set to true beforehand, so the check below shows that the old state was put back and not
    // just switched off.
    device->setWireframe(true);
    device->resetFrameStats();
    // The explicit render runs outside renderCamerasForFrame, so the test opens and closes the
    // statistics frame itself.
    device->beginFrameStats();
    camera->render(kCameraRenderActivateTarget, nullptr, "");
    device->endFrameStats();
    EXPECT_EQ(device->getFrameStats().drawCalls, 1);
    EXPECT_TRUE(device->getWireframe());
    // Back at zero, so the render has closed whatever it opened on the device.
    EXPECT_EQ(device->inFrame, 0);
}

// The replacement's sub-shader is chosen by tag value: the one whose "RenderKind" equals that of
// the material's own shader. A material without the tag finds no match and is left out.
TEST_F(CameraRenderingTestWorld, OverrideShaderDrawsOnlyMaterialsWhoseShaderHasTheTag) {
    Camera* camera = makeCamera("camera");
    const int32_t tag = getShaderTagNameId("RenderKind");
    const int32_t opaque = getShaderTagNameId("Opaque");
    Shader* tagged = makeShader(2000);
    tagged->subShaders[0].setTag(tag, opaque);
    Shader* replacement = makeShader(2000);
    // Only the second sub-shader gets the tag, so a match must yield index 1; picking the first
    // one blindly would be noticed.
    replacement->subShaderCount = 2;
    replacement->subShaders[1].setTag(tag, opaque);
    // The material's own shader has queue 2000. With 3100 here, the item lands among the
    // transparent ones only if the queue comes from the replacement.
    replacement->subShaders[1].renderQueue = 3100;
    makeRenderer("tagged", {0.0f, 0.0f, -5.0f}, makeMaterial(tagged));
    makeRenderer("plain", {0.0f, 0.0f, -6.0f});

    // The set is initialised and destroyed by hand around its use; the queue items are built from
    // it, so it has to live until they are checked.
    VisibleSet set;
    set.init();
    ASSERT_TRUE(camera->cullWithOverride(replacement, "RenderKind", set));
    RenderQueueBuildInput input;
    input.viewMatrix = camera->getWorldToCameraMatrix();
    DrawRecordArray opaqueItems(kMemLabelRenderQueue);
    DrawRecordArray transparentItems(kMemLabelRenderQueue);
    buildRenderQueueItems(input, set, opaqueItems, transparentItems);
    EXPECT_EQ(opaqueItems.size(), 0u);
    ASSERT_EQ(transparentItems.size(), 1u);
    EXPECT_EQ(transparentItems[0].subShaderIndex, 1);
    EXPECT_EQ(transparentItems[0].shader, replacement);
    EXPECT_EQ(transparentItems[0].renderQueue, 3100);
    set.destroy();

    // The same choice once more through the full render path, with the draw log as evidence.
    camera->render(kCameraRenderActivateTarget, replacement, "RenderKind");
    EXPECT_EQ(renderTestDrawLog(), (CameraRenderingTestLog{"tagged"}));
}

// Clear flags by clear mode and colour-only request, seen through what the null device marks cleared.
struct CameraRenderingClearCase {
    uint32_t mode;
    bool colorOnly;
    bool clearsColor;
    bool clearsDepth;
};

// The world is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class CameraRenderingClearTest : public RenderTestWorld,
                                 public testing::WithParamInterface<CameraRenderingClearCase> {};

TEST_P(CameraRenderingClearTest, ClearModeSelectsTheClearedBuffers) {
    const CameraRenderingClearCase& c = GetParam();
    Camera* camera = makeCamera("camera");
    camera->setClearMode(c.mode);
    GraphicsDevice* device = getGraphicsDevice();
    RenderSurfaceHandle color = device->getBackBufferColorSurface();
    RenderSurfaceHandle depth = device->getBackBufferDepthSurface();
    device->beginFrameStats();
    // Both surfaces are marked undefined first, so a cleared state afterwards can only come from
    // the call under test.
    color->loadState = kSurfaceLoadUndefined;
    depth->loadState = kSurfaceLoadUndefined;
    camera->clear(c.colorOnly);
    device->endFrameStats();
    // Comparing two bools checks both directions: a buffer that should be cleared is, and one that
    // should not be is left alone.
    EXPECT_EQ(color->loadState == kSurfaceLoadCleared, c.clearsColor);
    EXPECT_EQ(depth->loadState == kSurfaceLoadCleared, c.clearsDepth);
    EXPECT_FALSE(device->isScissorEnabled());
}

// A colour-only request takes the depth clear away from any mode tested with it, so depth-only
// then clears nothing. The unknown mode 99 behaves like the sky and colour modes and clears both.
INSTANTIATE_TEST_SUITE_P(Modes, CameraRenderingClearTest,
                         testing::Values(CameraRenderingClearCase{kClearToSky, false, true, true},
                                         CameraRenderingClearCase{kClearToColor, false, true, true},
                                         CameraRenderingClearCase{kClearDepthOnly, false, false, true},
                                         CameraRenderingClearCase{kClearNone, false, false, false},
                                         CameraRenderingClearCase{kClearDepthOnly, true, false, false},
                                         CameraRenderingClearCase{kClearNone, true, false, false},
                                         CameraRenderingClearCase{kClearToColor, true, true, false},
                                         CameraRenderingClearCase{99, false, true, true}));

TEST_F(CameraRenderingTestWorld, ViewportsMoveToTheDeviceOriginWithTheWindowHeight) {
    GraphicsDevice* device = getGraphicsDevice();
    PixelRect whole{0, 0, 800, 600};
    convertViewportToDeviceOrigin(*device, whole);
    EXPECT_EQ(whole.y, 0);
    EXPECT_EQ(whole.height, 600);
    // The y coordinate is flipped within the window height of 600: 600 - 100 - 200 = 300. A
    // full-height rectangle maps onto itself, so only this band shows whether the flip happens.
    PixelRect band{0, 100, 800, 200};
    convertViewportToDeviceOrigin(*device, band);
    EXPECT_EQ(band.y, 300);
    EXPECT_EQ(band.height, 200);
}

TEST_F(CameraRenderingTestWorld, SetupPutsTheCameraMatricesAndViewportOnTheDevice) {
    Camera* camera = makeCamera("camera", {0.0f, 2.0f, 0.0f});
    // The upper left quarter: in an 800 by 600 window it starts at x 0, y 300 and is 400 by 300
    // pixels. On the device y becomes 600 - 300 - 300 = 0.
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
    // The width of the camera's viewport, not the 800 of the window.
    EXPECT_FLOAT_EQ(globals.screenParameters.x, 400.0f);
    EXPECT_FLOAT_EQ(globals.projectionParameters.y, camera->nearClip);
    EXPECT_FLOAT_EQ(globals.projectionParameters.z, camera->farClip);
}

} // namespace vireo
