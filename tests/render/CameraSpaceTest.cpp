// Camera conversions between world, screen and viewport space and the rays through screen points,
// checked against projection and view matrices written out here from their textbook formulas (in double
// precision) for a table of perspective and orthographic cameras, viewports and points.
#include "render/RenderTestWorld.h"

#include <cmath>

namespace vireo {

struct CameraSpaceCase {
    const char* name;
    bool orthographic;
    float fieldOfView;
    float halfHeight;
    float nearClip;
    float farClip;
    Rect viewport;
    Vector3 position;
    float yawDegrees; // turn of the camera's transform about world y; 180 looks down world -z
};

namespace {

const CameraSpaceCase kCameraSpaceCases[] = {
    {"perspectiveFull",
     false,
     60.0f,
     5.0f,
     0.3f,
     1000.0f,
     {0.0f, 0.0f, 1.0f, 1.0f},
     {0.0f, 0.0f, 0.0f},
     180.0f},
    {"perspectiveWideMoved",
     false,
     90.0f,
     5.0f,
     1.0f,
     200.0f,
     {0.25f, 0.1f, 0.5f, 0.6f},
     {3.0f, -2.0f, 7.0f},
     150.0f},
    {"perspectiveNarrowSideways",
     false,
     30.0f,
     5.0f,
     0.5f,
     500.0f,
     {0.5f, 0.5f, 0.5f, 0.5f},
     {-4.0f, 1.0f, 0.0f},
     90.0f},
    {"orthographicFull",
     true,
     60.0f,
     5.0f,
     0.3f,
     1000.0f,
     {0.0f, 0.0f, 1.0f, 1.0f},
     {0.0f, 0.0f, 0.0f},
     180.0f},
    {"orthographicMovedPartial",
     true,
     60.0f,
     12.5f,
     0.1f,
     100.0f,
     {0.1f, 0.2f, 0.4f, 0.5f},
     {2.0f, 3.0f, -1.0f},
     200.0f},
};

// Camera-space points (x, y, distance in front of the camera), turned into world points per case.
const Vector3 kCameraSpacePoints[] = {
    {0.0f, 0.0f, 10.0f}, {1.5f, -0.75f, 4.0f},  {-2.0f, 1.0f, 25.0f},
    {0.3f, 0.2f, 0.9f},  {-0.5f, -1.5f, 60.0f},
};

// Row-major 4x4 in double precision.
struct CameraSpaceMatrix {
    double m[4][4] = {};

    static CameraSpaceMatrix identity() {
        CameraSpaceMatrix out;
        for (int i = 0; i < 4; ++i) {
            out.m[i][i] = 1.0;
        }
        return out;
    }
    CameraSpaceMatrix operator*(const CameraSpaceMatrix& b) const {
        CameraSpaceMatrix out;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                for (int k = 0; k < 4; ++k) {
                    out.m[r][c] += m[r][k] * b.m[k][c];
                }
            }
        }
        return out;
    }
    void apply(const double in[4], double out[4]) const {
        for (int r = 0; r < 4; ++r) {
            out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + m[r][3] * in[3];
        }
    }
};

constexpr double kCameraSpacePi = 3.14159265358979323846;

// The camera's view: world to camera space, looking down camera -z.
CameraSpaceMatrix cameraSpaceView(const CameraSpaceCase& c) {
    const double a = c.yawDegrees * kCameraSpacePi / 180.0;
    // Inverse of translation(position) * rotationY(a) = rotationY(-a) * translation(-position), then
    // the mirror of z.
    CameraSpaceMatrix rotation = CameraSpaceMatrix::identity();
    rotation.m[0][0] = std::cos(a);
    rotation.m[0][2] = -std::sin(a);
    rotation.m[2][0] = std::sin(a);
    rotation.m[2][2] = std::cos(a);
    CameraSpaceMatrix translation = CameraSpaceMatrix::identity();
    translation.m[0][3] = -c.position.x;
    translation.m[1][3] = -c.position.y;
    translation.m[2][3] = -c.position.z;
    CameraSpaceMatrix mirror = CameraSpaceMatrix::identity();
    mirror.m[2][2] = -1.0;
    return mirror * rotation * translation;
}

CameraSpaceMatrix cameraSpaceProjection(const CameraSpaceCase& c, double aspect) {
    CameraSpaceMatrix p;
    const double n = c.nearClip;
    const double f = c.farClip;
    if (c.orthographic) {
        const double top = c.halfHeight;
        const double right = c.halfHeight * aspect;
        p.m[0][0] = 1.0 / right;
        p.m[1][1] = 1.0 / top;
        p.m[2][2] = -2.0 / (f - n);
        p.m[2][3] = -(f + n) / (f - n);
        p.m[3][3] = 1.0;
    } else {
        const double focal = 1.0 / std::tan(c.fieldOfView * kCameraSpacePi / 360.0);
        p.m[0][0] = focal / aspect;
        p.m[1][1] = focal;
        p.m[2][2] = (f + n) / (n - f);
        p.m[2][3] = 2.0 * f * n / (n - f);
        p.m[3][2] = -1.0;
    }
    return p;
}

// Camera space (x, y, distance in front) to world: the inverse of the view.
Vector3 cameraSpaceToWorld(const CameraSpaceCase& c, const Vector3& q) {
    const double a = c.yawDegrees * kCameraSpacePi / 180.0;
    // Undo the mirror, then rotationY(a), then the translation.
    const double x = q.x;
    const double y = q.y;
    const double z = q.z; // transform-local z = -camera z = distance
    const double wx = std::cos(a) * x + std::sin(a) * z + c.position.x;
    const double wz = -std::sin(a) * x + std::cos(a) * z + c.position.z;
    return {static_cast<float>(wx), static_cast<float>(y + c.position.y), static_cast<float>(wz)};
}

} // namespace

class CameraSpaceTestWorld : public RenderTestWorld, public testing::WithParamInterface<CameraSpaceCase> {
protected:
    Camera* makeCaseCamera(const CameraSpaceCase& c) {
        Camera* camera = makeCamera("camera", c.position);
        const double a = c.yawDegrees * kCameraSpacePi / 360.0;
        transformOf(camera->getEntity())
            ->setLocalRotation(
                {0.0f, static_cast<float>(std::sin(a)), 0.0f, static_cast<float>(std::cos(a))});
        camera->setOrthographic(c.orthographic);
        camera->setFieldOfView(c.fieldOfView);
        camera->setOrthographicHalfHeight(c.halfHeight);
        camera->setNearClip(c.nearClip);
        camera->setFarClip(c.farClip);
        camera->setNormalizedViewportRect(c.viewport);
        return camera;
    }
};

TEST_P(CameraSpaceTestWorld, ConversionsAndRaysAgreeWithTextbookMatrices) {
    const CameraSpaceCase& c = GetParam();
    Camera* camera = makeCaseCamera(c);
    // The pixel rect over the 800 x 600 window, and its rounding to whole pixels.
    const double rx = c.viewport.x * 800.0;
    const double ry = c.viewport.y * 600.0;
    const double rw = c.viewport.width * 800.0;
    const double rh = c.viewport.height * 600.0;
    const double x0 = std::floor(rx + 0.5);
    const double y0 = std::floor(ry + 0.5);
    const double roundedW = std::trunc(rx + rw + 0.5) - x0;
    const double roundedH = std::trunc(ry + rh + 0.5) - y0;
    const double aspect = rw / rh;
    EXPECT_NEAR(camera->aspect, aspect, 1e-5);

    const CameraSpaceMatrix view = cameraSpaceView(c);
    const CameraSpaceMatrix projection = cameraSpaceProjection(c, aspect);
    const CameraSpaceMatrix clip = projection * view;
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
            EXPECT_NEAR(camera->getWorldToCameraMatrix().at(r, col), view.m[r][col], 1e-4) << r << "," << col;
            EXPECT_NEAR(camera->getProjectionMatrix().at(r, col), projection.m[r][col], 1e-4)
                << r << "," << col;
        }
    }

    for (const Vector3& q : kCameraSpacePoints) {
        SCOPED_TRACE(testing::Message() << "point " << q.x << " " << q.y << " " << q.z);
        const Vector3 world = cameraSpaceToWorld(c, q);
        const double in[4] = {world.x, world.y, world.z, 1.0};
        double out[4];
        clip.apply(in, out);
        const double ndcX = out[0] / out[3];
        const double ndcY = out[1] / out[3];
        const double sx = x0 + (ndcX + 1.0) / 2.0 * roundedW;
        const double sy = y0 + (ndcY + 1.0) / 2.0 * roundedH;

        bool ok = false;
        const Vector3 screen = camera->convertWorldToScreen(world, &ok);
        ASSERT_TRUE(ok);
        EXPECT_NEAR(screen.x, sx, 2e-3);
        EXPECT_NEAR(screen.y, sy, 2e-3);
        EXPECT_NEAR(screen.z, q.z, 1e-4);

        // Viewport coordinates are over the unrounded pixel rect (origin at zero within the target).
        const Vector3 viewportPoint = camera->convertWorldToViewport(world);
        EXPECT_NEAR(viewportPoint.x, (sx - rx) / rw, 1e-5);
        EXPECT_NEAR(viewportPoint.y, (sy - ry) / rh, 1e-5);
        EXPECT_NEAR(viewportPoint.z, q.z, 1e-4);

        // Back from the screen and from the viewport to the same world point.
        const float tolerance = 1e-4f * (1.0f + q.z);
        const Vector3 back =
            camera->convertScreenToWorld({static_cast<float>(sx), static_cast<float>(sy), q.z});
        EXPECT_NEAR(back.x, world.x, tolerance);
        EXPECT_NEAR(back.y, world.y, tolerance);
        EXPECT_NEAR(back.z, world.z, tolerance);
        const Vector3 fromViewport = camera->convertViewportToWorld(viewportPoint);
        EXPECT_NEAR(fromViewport.x, world.x, tolerance);
        EXPECT_NEAR(fromViewport.y, world.y, tolerance);
        EXPECT_NEAR(fromViewport.z, world.z, tolerance);

        // The ray through the point starts on the near plane and runs through the point (perspective) or
        // along the view direction (orthographic).
        Vector3 origin;
        Vector3 direction;
        camera->rayThroughScreenPoint({static_cast<float>(sx), static_cast<float>(sy), 0.0f}, origin,
                                      direction);
        const Vector3 nearPoint =
            c.orthographic
                ? cameraSpaceToWorld(c, {q.x, q.y, c.nearClip})
                : cameraSpaceToWorld(c, {q.x * c.nearClip / q.z, q.y * c.nearClip / q.z, c.nearClip});
        EXPECT_NEAR(origin.x, nearPoint.x, 1e-3);
        EXPECT_NEAR(origin.y, nearPoint.y, 1e-3);
        EXPECT_NEAR(origin.z, nearPoint.z, 1e-3);
        const Vector3 from = c.orthographic ? nearPoint : c.position;
        const Vector3 target = c.orthographic ? cameraSpaceToWorld(c, {q.x, q.y, c.nearClip + 1.0f}) : world;
        const double dx = target.x - from.x;
        const double dy = target.y - from.y;
        const double dz = target.z - from.z;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        EXPECT_NEAR(direction.x, dx / length, 1e-3);
        EXPECT_NEAR(direction.y, dy / length, 1e-3);
        EXPECT_NEAR(direction.z, dz / length, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraSpaceTestWorld, testing::ValuesIn(kCameraSpaceCases),
                         [](const testing::TestParamInfo<CameraSpaceCase>& info) { return info.param.name; });

} // namespace vireo
