#pragma once
// VisibilityTestViews: cameras and a brute-force visibility reference for the visibility queries' tests and
// benchmarks. A camera is a row-major world-to-clip matrix with depth 0 at the near plane and 1 at the far
// plane (the queries' convention). The reference decides from rooms laid out along x (the rooms of
// VisibilityRoomsDescription) whether an object can be seen: some sample point of its box lies in the view
// and the straight line from the camera to it crosses every wall inside an open doorway.

#include "support/VisibilityDataWriter.h"

#include <cmath>
#include <vector>

namespace vireo {

struct VisibilityTestCamera {
    float eye[3];
    float clip[16];
};

// Looking from the eye along the direction (any length), with a vertical field of view in degrees.
inline VisibilityTestCamera visibilityLookCamera(const float* eye, const float* direction, float fovDegrees,
                                                 float nearPlane, float farPlane, float aspect = 1.0f) {
    VisibilityTestCamera camera;
    float f[3] = {direction[0], direction[1], direction[2]};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& c : f) {
        c /= fl;
    }
    const float worldUp[3] = {std::fabs(f[1]) > 0.99f ? 1.0f : 0.0f, std::fabs(f[1]) > 0.99f ? 0.0f : 1.0f,
                              0.0f};
    float r[3] = {f[1] * worldUp[2] - f[2] * worldUp[1], f[2] * worldUp[0] - f[0] * worldUp[2],
                  f[0] * worldUp[1] - f[1] * worldUp[0]};
    const float rl = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    for (float& c : r) {
        c /= rl;
    }
    const float u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
    const float cot = 1.0f / std::tan(fovDegrees * 0.5f * 3.14159265f / 180.0f);
    const float depthScale = farPlane / (farPlane - nearPlane);
    const float* axes[3] = {r, u, f};
    const float scale[3] = {cot / aspect, cot, depthScale};
    for (int row = 0; row < 3; ++row) {
        const float* a = axes[row];
        const float translation = -(a[0] * eye[0] + a[1] * eye[1] + a[2] * eye[2]);
        for (int c = 0; c < 3; ++c) {
            camera.clip[row * 4 + c] = a[c] * scale[row];
        }
        camera.clip[row * 4 + 3] = translation * scale[row];
    }
    camera.clip[2 * 4 + 3] -= depthScale * nearPlane;
    for (int c = 0; c < 3; ++c) {
        camera.clip[12 + c] = f[c];
    }
    camera.clip[15] = -(f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2]);
    for (int c = 0; c < 3; ++c) {
        camera.eye[c] = eye[c];
    }
    return camera;
}

inline bool visibilityTestInView(const VisibilityTestCamera& camera, const float* p) {
    float c[4];
    for (int r = 0; r < 4; ++r) {
        c[r] = camera.clip[r * 4] * p[0] + camera.clip[r * 4 + 1] * p[1] + camera.clip[r * 4 + 2] * p[2] +
               camera.clip[r * 4 + 3];
    }
    return c[3] > 0.0f && c[0] >= -c[3] && c[0] <= c[3] && c[1] >= -c[3] && c[1] <= c[3] && c[2] >= 0.0f &&
           c[2] <= c[3];
}

// Rooms along x: whether the segment from the eye to p crosses every inner wall inside an open doorway.
inline bool visibilityTestLineOpen(const VisibilityRoomsDescription& rooms, const std::vector<bool>& doorOpen,
                                   const float* eye, const float* p) {
    for (size_t wall = 1; wall + 1 < rooms.bounds.size(); ++wall) {
        const float x = rooms.bounds[wall];
        if ((eye[0] - x) * (p[0] - x) >= 0.0f) {
            continue;
        }
        const float t = (x - eye[0]) / (p[0] - eye[0]);
        const float y = eye[1] + t * (p[1] - eye[1]);
        const float z = eye[2] + t * (p[2] - eye[2]);
        const VisibilityDoorwayDescription& doorway = rooms.doorways[wall - 1];
        if (doorway.door >= 0 && !doorOpen[static_cast<size_t>(doorway.door)]) {
            return false;
        }
        if (y < doorway.openingMin[0] || y > doorway.openingMax[0] || z < doorway.openingMin[1] ||
            z > doorway.openingMax[1]) {
            return false;
        }
    }
    return true;
}

// Whether any of samples^3 points of the box is in view with an open line to the eye.
inline bool visibilityTestBoxSeen(const VisibilityRoomsDescription& rooms, const std::vector<bool>& doorOpen,
                                  const VisibilityTestCamera& camera, const Vector3& low, const Vector3& high,
                                  int samples = 9) {
    for (int i = 0; i < samples; ++i) {
        for (int j = 0; j < samples; ++j) {
            for (int k = 0; k < samples; ++k) {
                const float s = static_cast<float>(samples - 1);
                const float p[3] = {low.x + (high.x - low.x) * static_cast<float>(i) / s,
                                    low.y + (high.y - low.y) * static_cast<float>(j) / s,
                                    low.z + (high.z - low.z) * static_cast<float>(k) / s};
                if (visibilityTestInView(camera, p) &&
                    visibilityTestLineOpen(rooms, doorOpen, camera.eye, p)) {
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace vireo
