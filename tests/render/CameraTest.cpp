// The camera: defaults, matrices behind their dirty flags, rectangles and conversions, target buffers,
// the registry order, copying, and the culling parameters and entry points.
#include "render/RenderTestWorld.h"

#include "core/log/Log.h"
#include "render/CameraCulling.h"

#include <cmath>
#include <cstdarg>

namespace vireo {

// Adds nothing to the base fixture. It gives these tests a suite of their own, while the cameras,
// renderers, transforms and window come through what they inherit from RenderTestWorld.
class CameraTestWorld : public RenderTestWorld {};

// Errors counted since the last cameraTestListenOnce call. It is a global because the listener is
// a plain function with no argument to carry a test's own state.
int g_cameraTestErrors = 0;

// Only the level matters: messages at other levels leave the count alone, and the text is not
// looked at, so a test can check how many errors came but not which.
bool cameraTestCountErrors(int level, const char*, va_list) {
    if (level == kDiagnosticLevelError) {
        ++g_cameraTestErrors;
    }
    return true;
}

// The static flag limits registration to one per process, however many tests call this. The count
// is zeroed on every call, so a test calls it before the actions whose errors it expects.
void cameraTestListenOnce() {
    static bool listening = false;
    if (!listening) {
        addLogListener(cameraTestCountErrors);
        listening = true;
    }
    g_cameraTestErrors = 0;
}

TEST_F(CameraTestWorld, NewCameraHasTheDocumentedDefaults) {
    Camera* camera = makeCamera("camera");
    EXPECT_FLOAT_EQ(camera->viewportRect.x, 0.0f);
    EXPECT_FLOAT_EQ(camera->viewportRect.width, 1.0f);
    EXPECT_FLOAT_EQ(camera->viewportRect.height, 1.0f);
    EXPECT_FLOAT_EQ(camera->depth, 0.0f);
    EXPECT_EQ(camera->clearMode, kClearToSky);
    EXPECT_EQ(camera->visibleLayers, 0xFFFFFFFFu);
    // -1 means the camera picks no path itself; the effective path then follows the project
    // setting, as the fallback test further down checks.
    EXPECT_EQ(camera->renderPathSetting, -1);
    EXPECT_TRUE(camera->occlusionCulling);
    EXPECT_EQ(camera->cubeFace, -1);
    // The automatic aspect follows the 800 x 600 window.
    EXPECT_FLOAT_EQ(camera->aspect, 800.0f / 600.0f);
    EXPECT_TRUE(camera->isValid());
}

TEST_F(CameraTestWorld, PixelRectIsTheViewportClippedToTheTarget) {
    Camera* camera = makeCamera("camera");
    getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 100.0f, 100.0f};
    // The rectangle runs past the target: it starts at pixel 50 and would end at 150. Clipping at
    // 100 leaves 50 in each direction.
    camera->setNormalizedViewportRect({0.5f, 0.5f, 1.0f, 1.0f});
    const Rect r = camera->getScreenPixelRect();
    EXPECT_FLOAT_EQ(r.x, 50.0f);
    EXPECT_FLOAT_EQ(r.y, 50.0f);
    EXPECT_FLOAT_EQ(r.width, 50.0f);
    EXPECT_FLOAT_EQ(r.height, 50.0f);
    // The opposite direction divides by the window size: 10 / 100 gives x 0.1 and 40 / 100 gives
    // height 0.4.
    camera->setScreenPixelRect({10.0f, 20.0f, 30.0f, 40.0f});
    EXPECT_FLOAT_EQ(camera->viewportRect.x, 0.1f);
    EXPECT_FLOAT_EQ(camera->viewportRect.height, 0.4f);
    // An empty window leaves nothing to divide by. The stored width must then be zero rather than
    // infinite, and the camera must report itself invalid.
    getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 0.0f, 0.0f};
    camera->setScreenPixelRect({10.0f, 20.0f, 30.0f, 40.0f});
    EXPECT_FLOAT_EQ(camera->viewportRect.width, 0.0f);
    EXPECT_FALSE(camera->isValid());
}

TEST_F(CameraTestWorld, RectsRoundToWholePixels) {
    // The edges are rounded, not the size, so equal sizes can differ in pixels. Across, 0.4 goes
    // to 0 and 10.6 to 11, giving width 11; down, 0.6 goes to 1 and 10.8 to 11, giving height 10.
    const PixelRect a = roundRectToPixels({0.4f, 0.6f, 10.2f, 10.2f});
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 1);
    EXPECT_EQ(a.width, 11);
    EXPECT_EQ(a.height, 10);
    // A negative origin must round with floor: -1.7 + 0.5 is -1.2, which floors to -2, while
    // cutting off the fraction would give -1.
    const PixelRect b = roundRectToPixels({-1.7f, 0.0f, 1.0f, 2.0f});
    EXPECT_EQ(b.x, -2);
}

TEST_F(CameraTestWorld, ViewFollowsTheTransformUntilSetByHand) {
    Camera* camera = makeCamera("camera", {1.0f, 2.0f, 3.0f});
    Vector3 p = camera->getWorldToCameraMatrix().multiplyPoint3({1.0f, 2.0f, -7.0f});
    EXPECT_NEAR(p.z, -10.0f, 1e-5f); // ten units in front: view space looks down -z
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    // The flag is checked straight after the move, before another matrix read has a chance to
    // rebuild the view.
    transformOf(camera->getEntity())->setLocalPosition({0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(camera->viewDirty);
    Matrix4x4 user;
    user.setTranslation({5.0f, 0.0f, 0.0f});
    camera->setWorldToCameraMatrix(user);
    // This move must not reach the view: the 5 from the hand-set translation has to stay in the
    // last column.
    transformOf(camera->getEntity())->setLocalPosition({9.0f, 9.0f, 9.0f});
    EXPECT_FLOAT_EQ(camera->getWorldToCameraMatrix().at(0, 3), 5.0f);
    // Back on the transform, the camera's own position maps to the view origin, so x is 0. The
    // hand-set matrix would give 9 + 5 = 14.
    camera->restoreAutomaticView();
    EXPECT_NEAR(camera->getWorldToCameraMatrix().multiplyPoint3({9.0f, 9.0f, 9.0f}).x, 0.0f, 1e-5f);
}

TEST_F(CameraTestWorld, ProjectionForAnotherNearKeepsAPlainUserFrustum) {
    Camera* camera = makeCamera("camera");
    Matrix4x4 offCentre;
    // The sides -1 and 3 are uneven, so entry (0, 2) has magnitude 2 / 4 = 0.5. A symmetric
    // projection rebuilt from the camera's parameters would have zero there and fail the check.
    offCentre.setFrustum(-1.0f, 3.0f, 2.0f, -2.0f, camera->nearClip, camera->farClip);
    camera->setProjectionMatrix(offCentre);
    EXPECT_FALSE(camera->nearVariantFromParameters);
    Matrix4x4 moved;
    // Keeping the frustum's shape means its edges grow with the near distance. At twice the near,
    // -1 and 3 become -2 and 6, and 2n / 4 equals 4n / 8, so the checked entries stay the same.
    camera->computeProjectionForNear(2.0f * camera->nearClip, moved);
    EXPECT_NEAR(moved.at(0, 0), offCentre.at(0, 0), 1e-5f);
    EXPECT_NEAR(moved.at(0, 2), offCentre.at(0, 2), 1e-5f);
    EXPECT_NEAR(moved.at(1, 2), offCentre.at(1, 2), 1e-5f);

    // An oblique matrix is not kept: the parameters, or the last plain matrix, stand in.
    camera->restoreAutomaticProjection();
    // The automatic projection is restored first, so the copy starts out plain and the entry
    // changed next is its only oblique part. That entry makes clip depth depend on x, which tilts
    // the near plane.
    Matrix4x4 oblique = camera->getProjectionMatrix();
    oblique.at(2, 0) = 0.25f;
    camera->setProjectionMatrix(oblique);
    EXPECT_TRUE(camera->nearVariantFromParameters);
    Matrix4x4 expected;
    expected.setPerspective(camera->fieldOfView, camera->aspect, 1.0f, camera->farClip);
    camera->computeProjectionForNear(1.0f, moved);
    EXPECT_TRUE(Matrix4x4::approximatelyEqual(moved, expected, 1e-6f));
}

TEST_F(CameraTestWorld, WorldPointsRoundTripThroughTheScreen) {
    Camera* camera = makeCamera("camera", {0.0f, 1.0f, 0.0f});
    bool ok = false;
    const Vector3 world{2.0f, 2.0f, -10.0f};
    const Vector3 screen = camera->convertWorldToScreen(world, &ok);
    ASSERT_TRUE(ok);
    // The screen z is the distance in front of the camera in world units, not a depth-buffer
    // value. That is what lets convertScreenToWorld recover the point from the screen vector
    // alone.
    EXPECT_NEAR(screen.z, 10.0f, 1e-4f);
    const Vector3 back = camera->convertScreenToWorld(screen);
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);
    Vector3 origin, direction;
    // The viewport centre lies on the view axis, so the ray points down world -z. It starts on the
    // near plane, not at the camera, hence an origin z of -nearClip.
    camera->rayThroughViewportPoint({0.5f, 0.5f, 0.0f}, origin, direction);
    EXPECT_NEAR(direction.z, -1.0f, 1e-4f);
    EXPECT_NEAR(origin.z, -camera->nearClip, 1e-4f);
    // Behind the camera the divide fails.
    camera->setOrthographic(false);
    // The point is the camera's own position, so in perspective its clip w is 0 and cannot be
    // divided by. An orthographic w stays 1, which is why the camera is set to perspective first.
    const Vector3 behind = camera->convertWorldToScreen({0.0f, 1.0f, 0.0f}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FLOAT_EQ(behind.x, 0.0f);
}

TEST_F(CameraTestWorld, DepthChangeReordersTheRegistryAndEqualDepthsKeepEnablingOrder) {
    Camera* a = makeCamera("a");
    Camera* b = makeCamera("b");
    Camera* c = makeCamera("c");
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    ASSERT_EQ(registry->screenCameras.size(), 3u);
    EXPECT_EQ(registry->screenCameras[0], a);
    EXPECT_EQ(registry->screenCameras[2], c);
    // Higher depth sorts later, so the order becomes b, c, a.
    a->setDepth(1.0f);
    EXPECT_EQ(registry->screenCameras[0], b);
    EXPECT_EQ(registry->screenCameras[2], a);
    b->setEnabled(false);
    b->setEnabled(true); // re-enabled: behind c at equal depth
    EXPECT_EQ(registry->screenCameras[0], c);
    EXPECT_EQ(registry->screenCameras[1], b);
    // Changes while the cameras render wait for the end of the pass.
    registry->setInsideRender(true);
    // The list must keep its size while cameras are being rendered, so the removal is held back.
    // It is applied by applyPending once the render flag is cleared, leaving b and a.
    c->setEnabled(false);
    EXPECT_EQ(registry->screenCameras.size(), 3u);
    registry->setInsideRender(false);
    registry->applyPending();
    EXPECT_EQ(registry->screenCameras.size(), 2u);
}

TEST_F(CameraTestWorld, TargetBuffersOfDifferentSizesAreRefused) {
    cameraTestListenOnce();
    Camera* camera = makeCamera("camera");
    RenderSurface color;
    color.width = 256;
    color.height = 256;
    RenderSurface depth;
    depth.width = 512;
    depth.height = 512;
    const CameraTargetBuffer colorBuffer{0, &color};
    const CameraTargetBuffer depthBuffer{0, &depth};
    RenderSurfaceHandle before = camera->colorSurfaces[0];
    // A refusal must log one error and leave the earlier colour surface in place, not a
    // half-applied pair.
    EXPECT_FALSE(camera->setTargetBuffers(&colorBuffer, 1, depthBuffer));
    EXPECT_EQ(g_cameraTestErrors, 1);
    EXPECT_EQ(camera->colorSurfaces[0], before);
    depth.width = 256;
    depth.height = 256;
    // With the sizes equal the pair is accepted, and the target rectangle now comes from the
    // 256-wide surface instead of the 800-wide window.
    EXPECT_TRUE(camera->setTargetBuffers(&colorBuffer, 1, depthBuffer));
    EXPECT_EQ(camera->colorSurfaces[0], &color);
    EXPECT_FLOAT_EQ(camera->getTargetRect(true).width, 256.0f);
    // The surfaces are the pair just accepted, so only the first field can cause this refusal. The
    // error count runs on from the earlier one, hence 2.
    const CameraTargetBuffer ownedDepth{-4, &depth};
    EXPECT_FALSE(camera->setTargetBuffers(&colorBuffer, 1, ownedDepth));
    EXPECT_EQ(g_cameraTestErrors, 2);
}

TEST_F(CameraTestWorld, CopyFromTakesTheSettingsButNotTheHdrRequest) {
    Camera* source = makeCamera("source", {1.0f, 2.0f, 3.0f});
    source->setFieldOfView(30.0f);
    source->setClearMode(kClearDepthOnly);
    source->allowHighDynamicRange = true;
    source->setDepth(4.0f);
    Camera* copy = makeCamera("copy");
    // The copy was made without a position, so the y of 2 checked below can only come from the
    // source: the transform is taken over along with the settings.
    copy->copyFrom(*source);
    EXPECT_FLOAT_EQ(copy->fieldOfView, 30.0f);
    EXPECT_EQ(copy->clearMode, kClearDepthOnly);
    EXPECT_FLOAT_EQ(copy->depth, 4.0f);
    EXPECT_FALSE(copy->allowHighDynamicRange);
    EXPECT_FLOAT_EQ(copy->getPosition().y, 2.0f);
}

TEST_F(CameraTestWorld, ConsistencyCheckClampsPathNearAndFar) {
    Camera* camera = makeCamera("camera");
    // The fields are written directly, so the bad values are in place when checkConsistency runs.
    // The far bound is measured from the corrected near, not from the 0 set here.
    camera->renderPathSetting = 7;
    camera->nearClip = 0.0f;
    camera->farClip = -5.0f;
    camera->checkConsistency();
    EXPECT_EQ(camera->renderPathSetting, kRenderPathLightPrepass);
    EXPECT_FLOAT_EQ(camera->nearClip, kCameraMinimumNear);
    EXPECT_GE(camera->farClip, camera->nearClip + kCameraNearFarMargin);
}

TEST_F(CameraTestWorld, LightPrepassFallsBackToForwardWithoutDeviceSupport) {
    Camera* camera = makeCamera("camera");
    camera->setRenderPath(kRenderPathLightPrepass);
    EXPECT_EQ(camera->getEffectiveRenderPath(), kRenderPathForward);
    // With no path set on the camera, the project's choice takes effect.
    camera->setRenderPath(-1);
    setProjectRenderPath(kRenderPathPerVertex);
    EXPECT_EQ(camera->getEffectiveRenderPath(), kRenderPathPerVertex);
}

// ---- culling ----------------------------------------------------------------------------------------------

TEST_F(CameraTestWorld, PlanarLayerCullingOffsetsEachLayersFarPlane) {
    Camera* camera = makeCamera("camera", {0.0f, 0.0f, 4.0f});
    // A zero entry means the layer has no distance of its own. In planar mode such a layer falls
    // back to the camera's far clip.
    float distances[32] = {};
    distances[2] = 20.0f;
    camera->setLayerCullDistances(distances);
    CullingParameters parameters;
    parameters.init();
    camera->computeCullingParameters(parameters);
    EXPECT_EQ(parameters.layerCullMode, kLayerCullPlanar);
    EXPECT_EQ(parameters.planeCount, 6);
    // The far plane faces -z from the camera: d = -dot(f, p) + distance, f = (0, 0, 1), p.z = 4.
    EXPECT_FLOAT_EQ(parameters.layerFarDistances[0], -4.0f + camera->farClip);
    // The offset of 16 puts layer 2's plane at z = -16, which is 20 units in front of the camera
    // at z = 4.
    EXPECT_FLOAT_EQ(parameters.layerFarDistances[2], -4.0f + 20.0f);
    // Spherical mode passes the distances on as they are, with no plane offset, so the unset layer
    // 0 stays 0 instead of taking the far clip. Reusing the same parameters also checks that the
    // planar values are overwritten.
    camera->sphericalLayerCulling = true;
    camera->computeCullingParameters(parameters);
    EXPECT_EQ(parameters.layerCullMode, kLayerCullSpherical);
    EXPECT_FLOAT_EQ(parameters.layerFarDistances[0], 0.0f);
    EXPECT_FLOAT_EQ(parameters.layerFarDistances[2], 20.0f);
}

TEST_F(CameraTestWorld, LayerCullDistanceDropsFartherRenderersOfThatLayer) {
    Camera* camera = makeCamera("camera");
    float distances[32] = {};
    distances[2] = 20.0f;
    camera->setLayerCullDistances(distances);
    makeRenderer("nearLayer2", {0.0f, 0.0f, -10.0f}, nullptr, 2);
    makeRenderer("farLayer2", {0.0f, 0.0f, -40.0f}, nullptr, 2);
    // Shares its position with farLayer2 but is on layer 0, so its being drawn shows that the cut
    // applies to layer 2 alone.
    makeRenderer("farLayer0", {0.0f, 0.0f, -40.0f});
    renderCamerasForFrame();
    EXPECT_EQ(renderTestDrawLog(), (std::vector<std::string>{"nearLayer2", "farLayer0"}));
    // The log gathers draws across frames; without clearing it, the second check would also see
    // the first frame's names.
    renderTestDrawLog().clear();
    camera->sphericalLayerCulling = true;
    renderCamerasForFrame();
    EXPECT_EQ(renderTestDrawLog(), (std::vector<std::string>{"nearLayer2", "farLayer0"}));
}

TEST_F(CameraTestWorld, DisabledCameraCullsOnlyWhenAskedTo) {
    Camera* camera = makeCamera("camera");
    makeRenderer("r", {0.0f, 0.0f, -5.0f});
    camera->setEnabled(false);
    VisibleSet set;
    set.init();
    // A plain cull refuses a disabled camera and leaves the set marked as not culled.
    // cullWithOverride skips that refusal, even with a null first argument and an empty string.
    EXPECT_FALSE(camera->cull(set));
    EXPECT_EQ(set.culled, 0);
    EXPECT_TRUE(camera->cullWithOverride(nullptr, "", set));
    EXPECT_EQ(set.culled, 1);
    EXPECT_EQ(set.nodes.size(), 1u);
    set.destroy();
}

TEST_F(CameraTestWorld, VisibleNodesCarryTheRenderersWorldData) {
    Camera* camera = makeCamera("camera");
    RenderTestMeshRenderer* renderer = makeRenderer("r", {1.0f, 2.0f, -5.0f});
    VisibleSet set;
    set.init();
    ASSERT_TRUE(camera->cull(set));
    // This has to be an ASSERT, because the next line reads element 0 and an empty list would make
    // that read invalid.
    ASSERT_EQ(set.nodes.size(), 1u);
    const VisibleNode& node = set.nodes[0];
    EXPECT_EQ(node.renderer, static_cast<RendererInterface*>(renderer));
    EXPECT_FLOAT_EQ(node.worldBounds.center.y, 2.0f);
    // Row 2, column 3 holds the z translation, so it must equal the renderer's world z.
    EXPECT_FLOAT_EQ(node.worldMatrix.at(2, 3), -5.0f);
    EXPECT_FLOAT_EQ(node.perObjectValue, 0.0f);
    // The visible renderer must also be entered in its group's list, not just in the node array.
    EXPECT_EQ(set.groupLists[kRendererGroupScene].size(), 1u);
    set.destroy();
}

} // namespace vireo
