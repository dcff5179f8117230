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

// Shadow fit modes of the quality level (other values fit the split's corners).
inline constexpr int32_t kShadowFitClose = 0;
inline constexpr int32_t kShadowFitSplitSpheres = 1;
// A split whose share t of the camera range is not above this fails.
inline constexpr float kShadowSplitMinimumShare = 1e-4f;
// The caster box's eye stands this many half diagonals behind its centre.
inline constexpr float kShadowCasterEyeFactor = 1.0f;
// The split's eye stands this many half depth spans before the depth middle; its orthographic volume
// reaches from near factor to far factor half spans from the eye, so that it holds every caster.
inline constexpr float kShadowSplitEyeFactor = 1.5f;
inline constexpr float kShadowSplitNearFactor = 0.4f;
inline constexpr float kShadowSplitFarFactor = 2.6f;
// The least half depth span of a split: a flat scene lit head-on still gets a volume.
inline constexpr float kShadowSplitMinimumHalfDepth = 0.01f;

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

class RendererInterface;

// A shadow caster and the splits it is drawn into (bit i: split i); the renderer, its draw items
// [firstItem, endItem) and whether the camera's view misses it (drawn into the map only).
struct ShadowCaster {
    CenterExtentBox worldBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    uint32_t splitMask = 0;
    RendererInterface* renderer = nullptr;
    int32_t firstItem = 0;
    int32_t endItem = 0;
    uint8_t shadowOnly = 0;
};

// The shadow state of one light around one camera: the camera's culling record, the split count, the
// split boundaries in camera depth units and as shares of the shadow range, per split the bounding
// sphere (centre and squared radius; w = -kShadowInfinity when there is none), and the shift of the map
// size. fitMode and sphereFactor are the quality level's fit mode and the camera's split-sphere factor.
struct ShadowRenderContext {
    CameraCullingParameters culling;
    int32_t splitCount = 1;
    float splitDistances[5] = {};
    float splitFractions[5] = {};
    Vector4 splitSpheres[kMaxShadowSplits] = {};
    int32_t resolutionShift = 0;
    int32_t fitMode = kShadowFitSplitSpheres;
    float sphereFactor = 0.0f;
};

// One directional split: the light's frame at its eye, the orthographic volume, the world-to-texture
// matrix, the split's bounding sphere (split-sphere mode) and its camera depth range.
struct ShadowSplit {
    bool valid = false;
    Matrix4x4 lightToWorld;
    Matrix4x4 view;
    Matrix4x4 projection;
    Matrix4x4 viewProjection;
    Matrix4x4 shadowMatrix;
    Vector3 sphereCenter{0.0f, 0.0f, 0.0f};
    float sphereRadius = 0.0f;
    float splitNear = 0.0f;
    float splitFar = 0.0f;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
};

// Clip space to texture space: x, y and depth from -1..1 to 0..1. The same on every device: one that draws
// a texture's rows from the top mirrors the projection while the map is drawn, which stores the map with
// its first row at the bottom, as OpenGL stores it.
Matrix4x4 shadowBiasMatrix();

// Fits split splitIndex of a directional light whose world-to-local matrix is lightWorldToLocal (rows:
// the light's right, up and forward axes): the slice of the camera frustum the split covers (clipped
// to the receivers' box across the light in close-fit mode, its bounding sphere in split-sphere mode),
// seen from an eye behind the casters, its centre snapped to whole texels of a tile of tileWidth x
// tileHeight. False (out.valid false, identity frame) when the split's share of the camera range is
// empty or, in close-fit mode, the slice misses the receivers.
bool fitDirectionalShadowSplit(const ShadowRenderContext& context, const MinMaxBox& casterBounds,
                               int32_t splitIndex, int32_t tileWidth, int32_t tileHeight,
                               const MinMaxBox& receiverBounds, const Matrix4x4& lightWorldToLocal,
                               ShadowSplit& out);

// The split values the receiving passes read (global shader values): matrices 1..3 (the caller sets
// matrix 0 with the map), the near boundaries (distances 0..3) and far boundaries (1..4), the split spheres
// and their squared radii, the split count with the light's shadow strength, and the camera's depth plane
// (a point's camera depth is its dot product with (point, 1)).
void uploadShadowSplitsToDevice(const Matrix4x4* matrices4, const float* splitDistances5,
                                const Vector4* splitSpheres4, int32_t splitCount, float strength,
                                const Vector4& cameraDepthPlane);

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
// The plane of the shadow planes at the shadow distance (the frustum's far plane there).
inline constexpr int32_t kShadowDistancePlane = 5;
// Whether a light volume's bounds can cast a shadow the camera sees: with the shadow cull sphere in use,
// when the bounds' centre lies inside it or the box meets it; without it, when the bounds reach the near
// side of the plane at the shadow distance (casters beside or behind the view still cast into it).
bool testShadowCullVolume(const CameraCullingParameters& cameraData, const CenterExtentBox& bounds);

// Every caster's split mask: all splits first; in split-sphere mode a caster whose circle in the light
// plane misses a split's circle leaves it; with more than one split a caster outside a split's volume
// leaves it. lightRight and lightUp are the light's axes, lightDirection its direction of travel.
void assignShadowCastersToSplits(ShadowCaster* casters, int32_t casterCount, const ShadowSplitSphere* splits,
                                 int32_t splitCount, int32_t fitMode, const Vector3& lightRight,
                                 const Vector3& lightUp, const Vector3& lightDirection,
                                 const CameraCullingParameters& cameraData);

} // namespace vireo
