#pragma once
// The geometry of directional shadows around a camera: where the splits of the shadow range lie, the
// split-sphere depth factor, the shadow cull sphere and fade values, the convex culling volume of casters
// outside the view that can still throw shadows into it, and which casters go into which split.

#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "render/lighting/LightCulling.h"

#include <cstdint>

namespace vireo {

class Camera;

// The split fractions of the shadow range for two and four splits.
inline constexpr float kShadowSplitFractions2[1] = {0.25f};
inline constexpr float kShadowSplitFractions4[3] = {0.0667f, 0.2f, 0.4667f};
// Entries past the split count are extended by this factor each.
inline constexpr float kShadowSplitExtensionFactor = 2.0f;
// The split-sphere factor: clamp(1 - field of view / angle, 0, 1) * factor.
inline constexpr float kShadowSphereAngle = 180.0f;
inline constexpr float kShadowSphereFactor = 0.5f;
// The shadow fade starts this fraction of the shadow distance before the fade's end.
inline constexpr float kShadowFadeFraction = 0.2f;
inline constexpr float kShadowInfinity = 1e30f;
// Planes of point and spot lights: the light lies inside a plane when above this distance.
inline constexpr float kShadowVolumeEpsilon = 1e-4f;
inline constexpr int32_t kMaxShadowCullPlanes = 10;
inline constexpr int32_t kMaxShadowSplits = 4;
// The least frustum-corner ratio the split-sphere depth factor takes.
inline constexpr float kSplitSphereMinimumK = 1e-3f;

// Shadow fit modes of the quality level.
inline constexpr int32_t kShadowFitClose = 0;
inline constexpr int32_t kShadowFitSplitSpheres = 1;

struct ShadowCullPlanes {
    Plane planes[kMaxShadowCullPlanes];
    int32_t count = 0;
};

struct ShadowSplitSphere {
    bool valid = false;
    Vector3 center{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float splitNear = 0.0f;
    float splitFar = 0.0f;
};

// A shadow caster and the splits it is drawn into (bit i: split i).
struct ShadowCaster {
    CenterExtentBox worldBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    uint32_t splitMask = 0;
};

// distances[0] = near, distances[count] = far, the fractions between from the fixed tables (count 1, 2
// or 4; others are treated as 1).
void computeShadowSplitDistances(float nearClip, float farClip, int32_t count, float* distances5,
                                 float* fractions5);
// Entries count+1..4 of both arrays, each the previous one times kShadowSplitExtensionFactor.
void extendShadowSplitDistances(int32_t count, float* distances5, float* fractions5);

float computeShadowSphereFactor(float fieldOfView);
// (B + sqrt(B^2 + (1 - B)^2 k^2 - B^2 k^2)) / k^2, the radicand clamped at 0 and k at
// kSplitSphereMinimumK, so that the factor is always a number.
float computeSplitSphereDepthFactor(float b, float k);
// The split-sphere shadow cull sphere of a camera: centre on the view axis B * shadow distance ahead of
// the camera, radius (1 - B) * min(far, shadow distance). False unless the fit mode is split spheres.
bool computeShadowCullSphere(int32_t fitMode, const Matrix4x4& cameraToWorld, float fieldOfView,
                             float farClip, float shadowDistance, Vector3& center, float& radius);
bool computeShadowCullSphere(Camera& camera, Vector3& center, float& radius);
// outFade = (1 - strength, far / D, 1 / (e - start), -start / (e - start)); outSphere = (centre, 1) with a
// sphere, else (camera position, 0).
void computeShadowFadeParameters(int32_t fitMode, const Matrix4x4& cameraToWorld, float fieldOfView,
                                 float farClip, float shadowDistance, float strength, Vector4& outFade,
                                 Vector4& outSphere);

// The caster volume of a light around the six planes (left, right, bottom, top, near, far): the planes
// that face away from the light, then silhouette planes through the edges between kept and dropped
// planes and the light (a directional light: parallel to its direction), at most 10. Planes whose bit is
// set in skipMask are not appended themselves. lightVector is the light's position, or its direction of
// travel for a directional light.
void buildShadowVolumePlanes(const Plane* planes6, int32_t lightType, const Vector3& lightVector,
                             uint32_t skipMask, ShadowCullPlanes& out);
void buildShadowCasterCullPlanes(const Plane* cameraPlanes6, int32_t lightType, const Vector3& lightVector,
                                 ShadowCullPlanes& out);
// Whether a light volume's bounds reach the camera's shadow frustum.
bool testShadowCullVolume(const CameraCullingParameters& cameraData, const CenterExtentBox& bounds);

// Every caster's split mask: all splits first; in split-sphere mode a caster whose circle in the light
// plane misses a split's circle leaves it; with more than one split a caster outside a split's volume
// leaves it. lightRight and lightUp are the light's axes, lightDirection its direction of travel.
void assignShadowCastersToSplits(ShadowCaster* casters, int32_t casterCount, const ShadowSplitSphere* splits,
                                 int32_t splitCount, int32_t fitMode, const Vector3& lightRight,
                                 const Vector3& lightUp, const Vector3& lightDirection,
                                 const CameraCullingParameters& cameraData);

} // namespace vireo
