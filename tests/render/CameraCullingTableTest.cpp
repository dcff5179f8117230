// Camera::cull over a table of boxes, compared with a brute-force test written out here: the six frustum
// planes are built from the frustum's eight corner points (in double precision, from the camera's
// position, orientation, field of view or half height, aspect and clip distances), and a box is rejected
// when all eight of its corners lie behind one plane. Per-layer cull distances move the far plane
// (planar mode) or limit the distance from the camera to the box (spherical mode); layers outside the
// culling mask are never visible. Each box also has the outcome it must have, so a fault shared by both
// tests still shows.
#include "render/RenderTestWorld.h"

#include "render/CameraCulling.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>

namespace vireo {

struct CameraCullingTableCamera {
    const char* name;
    bool orthographic;
    float fieldOfView;
    float halfHeight;
    float nearClip;
    float farClip;
    float aspect; // 0: automatic (the 800 x 600 window)
    Vector3 position;
    float yawDegrees;   // about world y; 180 looks down world -z
    float pitchDegrees; // about the camera's own x, applied before the yaw
    bool spherical;
};

// gtest prints a case by its name.
inline void PrintTo(const CameraCullingTableCamera& camera, std::ostream* out) {
    *out << camera.name;
}

// What a box must do, whatever the camera: be drawn, be culled, or only agree with the brute force (the
// plane test keeps some boxes beside the frustum's corners that touch no point of it).
enum CameraCullingTableOutcome { kCullTableVisible, kCullTableCulled, kCullTableEither };

struct CameraCullingTableBox {
    const char* name;
    // The centre in the camera's frame: u and v in half-widths and half-heights of the frustum at the
    // centre's depth (1 lies on the right or top plane), depth along the view axis (from the camera, or
    // from its far plane when fromFar); then an offset in units of the extent added along the camera's
    // right, up and view axes.
    float u, v, depth;
    bool fromFar;
    Vector3 offsetInExtents;
    float extent;
    uint32_t layer;
    CameraCullingTableOutcome planarOutcome;
    CameraCullingTableOutcome sphericalOutcome;
};

namespace {

// Layer 3 is limited to 30 units, layer 4 to 0 (planar: the camera's far distance; spherical: no limit),
// layer 5 is left out of the culling mask.
constexpr uint32_t kCameraCullingTableLimitedLayer = 3;
constexpr uint32_t kCameraCullingTableUnlimitedLayer = 4;
constexpr uint32_t kCameraCullingTableExcludedLayer = 5;
constexpr float kCameraCullingTableLayerLimit = 30.0f;

const CameraCullingTableCamera kCameraCullingTableCameras[] = {
    {"perspectiveDefault", false, 60.0f, 5.0f, 0.3f, 100.0f, 0.0f, {0.0f, 0.0f, 0.0f}, 180.0f, 0.0f, false},
    {"perspectiveTurnedAndMoved",
     false,
     75.0f,
     5.0f,
     0.5f,
     120.0f,
     1.6f,
     {4.0f, -3.0f, 9.0f},
     145.0f,
     20.0f,
     false},
    {"perspectiveSpherical",
     false,
     50.0f,
     5.0f,
     0.3f,
     100.0f,
     0.0f,
     {-2.0f, 1.0f, 3.0f},
     200.0f,
     -10.0f,
     true},
    {"orthographicDefault", true, 60.0f, 12.0f, 0.3f, 100.0f, 0.0f, {0.0f, 0.0f, 0.0f}, 180.0f, 0.0f, false},
    {"orthographicTurned", true, 60.0f, 8.0f, 1.0f, 90.0f, 1.25f, {1.0f, 2.0f, -5.0f}, 100.0f, 35.0f, false},
    {"orthographicSpherical", true, 60.0f, 20.0f, 0.3f, 100.0f, 2.0f, {0.0f, 0.0f, 0.0f}, 180.0f, 0.0f, true},
};

constexpr CameraCullingTableOutcome kCtV = kCullTableVisible;
constexpr CameraCullingTableOutcome kCtC = kCullTableCulled;
constexpr CameraCullingTableOutcome kCtE = kCullTableEither;

const CameraCullingTableBox kCameraCullingTableBoxes[] = {
    // Inside.
    {"centre", 0.0f, 0.0f, 10.0f, false, {0, 0, 0}, 0.5f, 0, kCtV, kCtV},
    {"insideOffCentre", 0.5f, -0.5f, 20.0f, false, {0, 0, 0}, 0.5f, 0, kCtV, kCtV},
    {"insideNearRightTop", 0.8f, 0.8f, 5.0f, false, {0, 0, 0}, 0.05f, 0, kCtV, kCtV},
    {"insideDeep", -0.3f, 0.2f, 80.0f, false, {0, 0, 0}, 1.0f, 0, kCtV, kCtV},
    {"containsTheCamera", 0.0f, 0.0f, 0.0f, false, {0, 0, 0}, 3.0f, 0, kCtV, kCtV},
    {"largerThanTheFrustum", 0.0f, 0.0f, 50.0f, false, {0, 0, 0}, 400.0f, 0, kCtV, kCtV},
    // Straddling one plane (the centre lies on it).
    {"straddlesRight", 1.0f, 0.0f, 20.0f, false, {0, 0, 0}, 1.0f, 0, kCtV, kCtV},
    {"straddlesLeft", -1.0f, 0.3f, 12.0f, false, {0, 0, 0}, 0.5f, 0, kCtV, kCtV},
    {"straddlesTop", 0.2f, 1.0f, 15.0f, false, {0, 0, 0}, 0.5f, 0, kCtV, kCtV},
    {"straddlesBottom", -0.4f, -1.0f, 25.0f, false, {0, 0, 0}, 1.0f, 0, kCtV, kCtV},
    {"straddlesNear", 0.0f, 0.0f, 0.0f, false, {0, 0, 0.5f}, 1.0f, 0, kCtV, kCtV},
    {"straddlesFar", 0.1f, 0.1f, 0.0f, true, {0, 0, 0}, 2.0f, kCameraCullingTableUnlimitedLayer, kCtV, kCtV},
    // Outside one plane.
    {"outsideRight", 1.0f, 0.0f, 20.0f, false, {4.0f, 0, 0}, 1.0f, 0, kCtC, kCtC},
    {"outsideLeft", -2.5f, 0.0f, 30.0f, false, {0, 0, 0}, 0.5f, 0, kCtC, kCtC},
    {"outsideTop", 0.0f, 1.0f, 40.0f, false, {0, 4.0f, 0}, 1.0f, 0, kCtC, kCtC},
    {"outsideBottom", 0.3f, -3.0f, 10.0f, false, {0, 0, 0}, 0.5f, 0, kCtC, kCtC},
    {"beforeNear", 0.0f, 0.0f, 0.1f, false, {0, 0, 0}, 0.02f, 0, kCtC, kCtC},
    {"beyondFar", 0.0f, 0.0f, 10.0f, true, {0, 0, 0}, 2.0f, 0, kCtC, kCtC},
    // Behind the camera.
    {"behind", 0.0f, 0.0f, -10.0f, false, {0, 0, 0}, 1.0f, 0, kCtC, kCtC},
    {"behindClose", 0.0f, 0.0f, -2.0f, false, {0, 0, 0}, 1.0f, 0, kCtC, kCtC},
    {"behindAndWide", 0.0f, 0.0f, -30.0f, false, {0, 0, 0}, 10.0f, 0, kCtC, kCtC},
    // Near the frustum's corners: on an edge (inside part of it), just inside a corner, beyond a corner
    // on both sides and clear of every plane, and beside the far-right edge: outside the frustum but not
    // wholly behind either the far or the right plane.
    {"onRightTopEdge", 1.0f, 1.0f, 30.0f, false, {0, 0, 0}, 0.5f, 0, kCtV, kCtV},
    {"insideLeftBottomCorner", -0.9f, -0.9f, 60.0f, false, {0, 0, 0}, 0.2f, 0, kCtV, kCtV},
    {"beyondRightTopCorner", 1.0f, 1.0f, 30.0f, false, {4.0f, 4.0f, 0}, 0.5f, 0, kCtC, kCtC},
    {"besideFarRightEdge",
     1.0f,
     0.0f,
     0.0f,
     true,
     {1.2f, 0, 0.5f},
     1.0f,
     kCameraCullingTableUnlimitedLayer,
     kCtE,
     kCtE},
    // Excluded layer: nothing on it is drawn, inside or not.
    {"excludedLayerInside",
     0.0f,
     0.0f,
     10.0f,
     false,
     {0, 0, 0},
     0.5f,
     kCameraCullingTableExcludedLayer,
     kCtC,
     kCtC},
    {"excludedLayerStraddling",
     1.0f,
     0.0f,
     20.0f,
     false,
     {0, 0, 0},
     1.0f,
     kCameraCullingTableExcludedLayer,
     kCtC,
     kCtC},
    // The layer limited to 30: planar mode cuts along the view axis, spherical mode by distance.
    {"limitedLayerNear",
     0.0f,
     0.0f,
     20.0f,
     false,
     {0, 0, 0},
     0.5f,
     kCameraCullingTableLimitedLayer,
     kCtV,
     kCtV},
    {"limitedLayerBeyond",
     0.0f,
     0.0f,
     40.0f,
     false,
     {0, 0, 0},
     0.5f,
     kCameraCullingTableLimitedLayer,
     kCtC,
     kCtC},
    {"limitedLayerStraddles",
     0.0f,
     0.0f,
     30.0f,
     false,
     {0, 0, 0},
     1.0f,
     kCameraCullingTableLimitedLayer,
     kCtV,
     kCtV},
    {"limitedLayerSideways",
     0.0f,
     0.0f,
     28.0f,
     false,
     {30.0f, 0, 0},
     0.5f,
     kCameraCullingTableLimitedLayer,
     kCtE,
     kCtC},
    // The unlimited layer reaches the camera's far plane in both modes.
    {"unlimitedLayerDeep",
     0.0f,
     0.0f,
     -5.0f,
     true,
     {0, 0, 0},
     0.5f,
     kCameraCullingTableUnlimitedLayer,
     kCtV,
     kCtV},
};

// ---- double-precision geometry of the test ----------------------------------------------------------------

struct CullTableVec {
    double x, y, z;
};

CullTableVec cullTableAdd(CullTableVec a, CullTableVec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
CullTableVec cullTableSub(CullTableVec a, CullTableVec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
CullTableVec cullTableScale(CullTableVec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double cullTableDot(CullTableVec a, CullTableVec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
CullTableVec cullTableCross(CullTableVec a, CullTableVec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
CullTableVec cullTableFrom(const Vector3& v) {
    return {v.x, v.y, v.z};
}

// A plane through three points, its normal turned towards inside.
struct CullTablePlane {
    CullTableVec normal;
    double d;
    double distance(CullTableVec p) const { return cullTableDot(normal, p) + d; }
};

CullTablePlane cullTablePlaneThrough(CullTableVec a, CullTableVec b, CullTableVec c, CullTableVec inside) {
    CullTableVec n = cullTableCross(cullTableSub(b, a), cullTableSub(c, a));
    const double length = std::sqrt(cullTableDot(n, n));
    n = cullTableScale(n, 1.0 / length);
    CullTablePlane plane{n, -cullTableDot(n, a)};
    if (plane.distance(inside) < 0.0) {
        plane = {cullTableScale(n, -1.0), -plane.d};
    }
    return plane;
}

constexpr double kCullTablePi = 3.14159265358979323846;

// The camera's frame and frustum, from the table's numbers alone.
struct CullTableFrustum {
    CullTableVec position, right, up, forward;
    double halfWidthPerDepth = 0.0, halfHeightPerDepth = 0.0; // perspective
    double halfWidth = 0.0, halfHeight = 0.0;                 // orthographic
    bool orthographic = false;
    double nearClip = 0.0, farClip = 0.0;

    double halfWidthAt(double depth) const { return orthographic ? halfWidth : depth * halfWidthPerDepth; }
    double halfHeightAt(double depth) const { return orthographic ? halfHeight : depth * halfHeightPerDepth; }
    CullTableVec pointAt(double u, double v, double depth) const {
        CullTableVec p = cullTableAdd(position, cullTableScale(forward, depth));
        p = cullTableAdd(p, cullTableScale(right, u * halfWidthAt(depth)));
        return cullTableAdd(p, cullTableScale(up, v * halfHeightAt(depth)));
    }

    // Left, right, bottom, top, near, far; the far face at farDistance.
    void planes(double farDistance, CullTablePlane out[6]) const {
        auto corner = [&](double u, double v, bool far) {
            return pointAt(u, v, far ? farDistance : nearClip);
        };
        const CullTableVec inside = pointAt(0.0, 0.0, 0.5 * (nearClip + farDistance));
        out[0] =
            cullTablePlaneThrough(corner(-1, -1, false), corner(-1, 1, false), corner(-1, -1, true), inside);
        out[1] =
            cullTablePlaneThrough(corner(1, -1, false), corner(1, 1, false), corner(1, -1, true), inside);
        out[2] =
            cullTablePlaneThrough(corner(-1, -1, false), corner(1, -1, false), corner(-1, -1, true), inside);
        out[3] =
            cullTablePlaneThrough(corner(-1, 1, false), corner(1, 1, false), corner(-1, 1, true), inside);
        out[4] =
            cullTablePlaneThrough(corner(-1, -1, false), corner(1, -1, false), corner(-1, 1, false), inside);
        out[5] =
            cullTablePlaneThrough(corner(-1, -1, true), corner(1, -1, true), corner(-1, 1, true), inside);
    }
};

CullTableFrustum cullTableFrustumOf(const CameraCullingTableCamera& c) {
    CullTableFrustum f;
    const double yaw = c.yawDegrees * kCullTablePi / 180.0;
    const double pitch = c.pitchDegrees * kCullTablePi / 180.0;
    // Rotation = yaw about y after pitch about x; the camera's transform looks along its +z.
    f.right = {std::cos(yaw), 0.0, -std::sin(yaw)};
    f.up = {std::sin(pitch) * std::sin(yaw), std::cos(pitch), std::sin(pitch) * std::cos(yaw)};
    f.forward = {std::cos(pitch) * std::sin(yaw), -std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    f.position = cullTableFrom(c.position);
    const double aspect = c.aspect > 0.0f ? c.aspect : 800.0 / 600.0;
    f.orthographic = c.orthographic;
    f.halfHeightPerDepth = std::tan(0.5 * c.fieldOfView * kCullTablePi / 180.0);
    f.halfWidthPerDepth = f.halfHeightPerDepth * aspect;
    f.halfHeight = c.halfHeight;
    f.halfWidth = c.halfHeight * aspect;
    f.nearClip = c.nearClip;
    f.farClip = c.farClip;
    return f;
}

Quaternion cullTableRotationOf(const CameraCullingTableCamera& c) {
    const double hy = 0.5 * c.yawDegrees * kCullTablePi / 180.0;
    const double hp = 0.5 * c.pitchDegrees * kCullTablePi / 180.0;
    // (yaw about y) * (pitch about x), Hamilton product.
    return {static_cast<float>(std::cos(hy) * std::sin(hp)), static_cast<float>(std::sin(hy) * std::cos(hp)),
            static_cast<float>(-std::sin(hy) * std::sin(hp)),
            static_cast<float>(std::cos(hy) * std::cos(hp))};
}

CullTableVec cullTableBoxCentre(const CullTableFrustum& f, const CameraCullingTableBox& box) {
    CullTableVec p = f.pointAt(box.u, box.v, box.fromFar ? f.farClip + box.depth : box.depth);
    p = cullTableAdd(p, cullTableScale(f.right, box.offsetInExtents.x * box.extent));
    p = cullTableAdd(p, cullTableScale(f.up, box.offsetInExtents.y * box.extent));
    return cullTableAdd(p, cullTableScale(f.forward, box.offsetInExtents.z * box.extent));
}

// True unless all eight corners of the box lie behind one plane.
bool cullTableCornersPass(const CullTablePlane planes[6], CullTableVec centre, double extent) {
    for (int i = 0; i < 6; ++i) {
        bool allBehind = true;
        for (int corner = 0; corner < 8 && allBehind; ++corner) {
            const CullTableVec p{centre.x + ((corner & 1) != 0 ? extent : -extent),
                                 centre.y + ((corner & 2) != 0 ? extent : -extent),
                                 centre.z + ((corner & 4) != 0 ? extent : -extent)};
            allBehind = planes[i].distance(p) < 0.0;
        }
        if (allBehind) {
            return false;
        }
    }
    return true;
}

double cullTableSquaredDistanceToBox(CullTableVec p, CullTableVec centre, double extent) {
    auto axis = [extent](double q, double c) {
        const double gap = std::fabs(q - c) - extent;
        return gap > 0.0 ? gap * gap : 0.0;
    };
    return axis(p.x, centre.x) + axis(p.y, centre.y) + axis(p.z, centre.z);
}

bool cullTableBruteForceVisible(const CameraCullingTableCamera& camera, const CullTableFrustum& f,
                                const CameraCullingTableBox& box, CullTableVec centre) {
    if (box.layer == kCameraCullingTableExcludedLayer) {
        return false;
    }
    const bool limited = box.layer == kCameraCullingTableLimitedLayer;
    CullTablePlane planes[6];
    f.planes(!camera.spherical && limited ? kCameraCullingTableLayerLimit : f.farClip, planes);
    if (!cullTableCornersPass(planes, centre, box.extent)) {
        return false;
    }
    if (camera.spherical && limited) {
        const double limit = kCameraCullingTableLayerLimit;
        return cullTableSquaredDistanceToBox(f.position, centre, box.extent) <= limit * limit;
    }
    return true;
}

} // namespace

class CameraCullingTableTest : public RenderTestWorld,
                               public testing::WithParamInterface<CameraCullingTableCamera> {};

TEST_P(CameraCullingTableTest, CullAgreesWithCornersAgainstGeometricPlanes) {
    const CameraCullingTableCamera& c = GetParam();
    const CullTableFrustum frustum = cullTableFrustumOf(c);

    Camera* camera = makeCamera("camera", c.position);
    transformOf(camera->getEntity())->setLocalRotation(cullTableRotationOf(c));
    camera->setOrthographic(c.orthographic);
    camera->setFieldOfView(c.fieldOfView);
    camera->setOrthographicHalfHeight(c.halfHeight);
    camera->setNearClip(c.nearClip);
    camera->setFarClip(c.farClip);
    if (c.aspect > 0.0f) {
        camera->setAspect(c.aspect);
    }
    camera->setVisibleLayers(~(1u << kCameraCullingTableExcludedLayer));
    float distances[32] = {};
    distances[kCameraCullingTableLimitedLayer] = kCameraCullingTableLayerLimit;
    camera->setLayerCullDistances(distances);
    camera->sphericalLayerCulling = c.spherical;

    // The frame the test assumes is the camera's: its view axis is the transform's +z.
    const Matrix4x4 cameraToWorld = camera->getCameraToWorldMatrix();
    const CullTableVec back = {cameraToWorld.m[8], cameraToWorld.m[9], cameraToWorld.m[10]};
    ASSERT_NEAR(cullTableDot(back, frustum.forward), -1.0, 1e-5);
    ASSERT_NEAR(
        std::fabs(cullTableDot(cullTableFrom({cameraToWorld.m[0], cameraToWorld.m[1], cameraToWorld.m[2]}),
                               frustum.right)),
        1.0, 1e-5);

    std::vector<RenderTestMeshRenderer*> renderers;
    std::vector<bool> expected;
    for (const CameraCullingTableBox& box : kCameraCullingTableBoxes) {
        const CullTableVec centre = cullTableBoxCentre(frustum, box);
        RenderTestMeshRenderer* renderer = makeRenderer(
            box.name,
            {static_cast<float>(centre.x), static_cast<float>(centre.y), static_cast<float>(centre.z)},
            nullptr, box.layer);
        // The mesh's local box has extent 0.5.
        transformOf(renderer->getEntity())
            ->setLocalScale({2.0f * box.extent, 2.0f * box.extent, 2.0f * box.extent});
        renderers.push_back(renderer);

        const bool bruteForce = cullTableBruteForceVisible(c, frustum, box, centre);
        expected.push_back(bruteForce);
        const CameraCullingTableOutcome outcome = c.spherical ? box.sphericalOutcome : box.planarOutcome;
        if (outcome != kCullTableEither) {
            EXPECT_EQ(bruteForce, outcome == kCullTableVisible) << "the test's own planes, box " << box.name;
        }
    }

    VisibleSet set;
    set.init();
    ASSERT_TRUE(camera->cull(set));
    std::multiset<const RendererInterface*> seen;
    for (const VisibleNode& node : set.nodes) {
        seen.insert(node.renderer);
    }
    for (size_t i = 0; i < renderers.size(); ++i) {
        const CameraCullingTableBox& box = kCameraCullingTableBoxes[i];
        const RendererInterface* renderer = renderers[i];
        EXPECT_EQ(seen.count(renderer), expected[i] ? 1u : 0u) << "box " << box.name;
        // The culled bounds are the ones the brute force tested.
        const CenterExtentBox& bounds = renderers[i]->getWorldBounds();
        EXPECT_NEAR(bounds.extent.x, box.extent, 1e-4f * std::max(1.0f, box.extent)) << "box " << box.name;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(std::count(expected.begin(), expected.end(), true)));
    set.destroy();
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraCullingTableTest, testing::ValuesIn(kCameraCullingTableCameras),
                         [](const testing::TestParamInfo<CameraCullingTableCamera>& info) {
                             return std::string(info.param.name);
                         });

} // namespace vireo
