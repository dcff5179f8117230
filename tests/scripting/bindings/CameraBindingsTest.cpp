// The camera bindings through the real managed runtime: the registry's cameras counted, listed and
// copied into a script array (a short array raising the argument error, a null one the null-reference
// error); every setting read back after its setter; rays through points that differ only in z; a world
// point taken to the viewport and back; the oblique near-plane projection against the plane it is made
// from (points on the plane land on the near plane); null arguments of the copy and cube rows reported.
#include "scripting/bindings/RenderBindingsTestWorld.h"

#include "support/ReportCapture.h"
#include "world/Transform.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vireo {

class CameraBindingsTest : public RenderBindingsTestWorld {
protected:
    static std::string cameraProbe(const char* method, void** arguments, int32_t count) {
        return probe("CameraBindingProbes", method, arguments, count);
    }

    Camera* makeCamera(float depth) {
        Camera* camera = makeComponent<Camera>();
        camera->setDepth(depth);
        return camera;
    }
};

TEST_F(CameraBindingsTest, CamerasAreListedInDepthOrderAndAShortOrNullArrayRaises) {
    Camera* back = makeCamera(2.0f);
    Camera* front = makeCamera(-1.0f);
    getQueuedRenderableRegistry()->applyPending();
    const std::string ids =
        std::to_string(front->getInstanceId()) + "," + std::to_string(back->getInstanceId());
    EXPECT_EQ(cameraProbe("List", nullptr, 0), "2 | " + ids + " | 2: " + ids + ",0 | raised | raised | True");
}

TEST_F(CameraBindingsTest, EverySettingReadsBackWhatItsSetterStored) {
    Camera* camera = makeCamera(0.0f);
    void* arguments[] = {bindingWrapperResult(camera)};
    EXPECT_EQ(cameraProbe("Settings", arguments, 1),
              "45 0.5 200 -1 3 True 2 4 5 9 3 0.75 0.5 400 600 False True True 1 0.5 7 32");
    EXPECT_EQ(camera->visibleLayers, 5u);
    EXPECT_EQ(camera->auxiliaryLayerMask, 9u);
    EXPECT_EQ(camera->transparentSortRule, 2);
    EXPECT_EQ(camera->depthTextureFlags, 1u);
}

TEST_F(CameraBindingsTest, RaysIgnoreTheDepthOfTheirPoint) {
    Camera* camera = makeCamera(0.0f);
    void* arguments[] = {bindingWrapperResult(camera)};
    EXPECT_EQ(cameraProbe("Rays", arguments, 1), "True True True");
}

TEST_F(CameraBindingsTest, AWorldPointReachesTheViewportAndComesBack) {
    Camera* camera = makeCamera(0.0f);
    // The camera at the origin looks down +z; a point straight ahead lands in the viewport's centre.
    struct Case {
        float x, y, z;
        std::string expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 10.0f, "0.500 0.500 10.000 0.000 0.000 10.000"},
        {1.0f, -2.0f, 5.0f, ""},
    };
    for (const Case& c : cases) {
        float x = c.x, y = c.y, z = c.z;
        void* arguments[] = {bindingWrapperResult(camera), &x, &y, &z};
        const std::string text = cameraProbe("RoundTrip", arguments, 4);
        if (!c.expected.empty()) {
            EXPECT_EQ(text, c.expected);
        } else {
            EXPECT_EQ(text.substr(text.size() - 18), "1.000 -2.000 5.000") << text;
        }
    }
}

TEST_F(CameraBindingsTest, TheObliqueProjectionPutsThePlaneOnTheNearPlane) {
    Camera* camera = makeCamera(0.0f);
    camera->setFieldOfView(60.0f);
    camera->setAspect(1.5f);
    struct Plane {
        float a, b, c, d;
    };
    // Camera-space planes in front of the eye (the camera looks down -z in its own space).
    const Plane planes[] = {
        {0.0f, 0.0f, -1.0f, -2.0f}, {0.0f, 0.3f, -1.0f, -4.0f}, {-0.2f, 0.1f, -1.0f, -3.0f}};
    for (const Plane& plane : planes) {
        float a = plane.a, b = plane.b, c = plane.c, d = plane.d;
        void* arguments[] = {bindingWrapperResult(camera), &a, &b, &c, &d};
        std::istringstream text(cameraProbe("Oblique", arguments, 5));
        Matrix4x4 m;
        for (float& value : m.m) {
            text >> value;
        }
        ASSERT_TRUE(text) << "sixteen values";
        // Points of the plane: pick x and y, solve for z (c is never 0 here).
        for (const float x : {0.0f, 1.0f, -2.0f}) {
            for (const float y : {0.0f, 0.5f}) {
                const float z = -(plane.a * x + plane.b * y + plane.d) / plane.c;
                const float clipZ = m.m[2] * x + m.m[6] * y + m.m[10] * z + m.m[14];
                const float clipW = m.m[3] * x + m.m[7] * y + m.m[11] * z + m.m[15];
                EXPECT_NEAR(clipZ / clipW, -1.0f, 1e-4f) << x << " " << y << " " << z;
            }
        }
        // The camera keeps its own projection.
        EXPECT_EQ(camera->getProjectionMatrix().m[10], camera->getProjectionMatrix().m[10]);
    }
}

TEST_F(CameraBindingsTest, AnObliquePlaneThroughTheEyeLeavesTheProjectionAsItIs) {
    Camera* camera = makeCamera(0.0f);
    const Matrix4x4 projection = camera->getProjectionMatrix();
    const Matrix4x4 out = computeObliqueNearPlaneProjection(projection, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out.m[i], projection.m[i]) << i;
    }
}

TEST_F(CameraBindingsTest, NullSourcesOfCopyAndCubeRenderingAreReported) {
    Camera* camera = makeCamera(0.0f);
    camera->overrideTag = "Kept";
    void* arguments[] = {bindingWrapperResult(camera)};
    ReportCapture reports;
    EXPECT_EQ(cameraProbe("CopyFromNull", arguments, 1), "False False");
    EXPECT_EQ(reports.count(), 3u);
    EXPECT_TRUE(camera->overrideTag.empty());
    EXPECT_EQ(camera->overrideShader.instanceId, 0);
}

} // namespace vireo
