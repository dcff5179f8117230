#pragma once
// Per-camera light culling. cullLightsForCamera walks the light list, drops the lights that cannot affect
// the camera, tests bounding spheres against the camera's culling planes, computes each remaining spot and
// point light's screen rectangle and fills the camera's ActiveLightList in a fixed category order:
// directional lights (the main light first), spot and point lights that touch the screen, spot and point
// lights just outside it. collectLightsForRenderer then gives, per visible renderer, the indices of the
// records whose light can reach it.
//
// CameraCullingParameters is the per-camera record that light and shadow culling read (the camera's
// shadow-culling record): position and view axis, the shadow distance, the view and shadow planes.

#include "core/containers/DynamicArray.h"
#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/Rect.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class Camera;
class Light;
class Shader;

inline constexpr MemoryLabel kMemLabelLightCulling = 58;

// Lights dimmer than this are skipped.
inline constexpr float kMinLightIntensity = 0.001f;
// The weights of the main-light score and the bonus of a light with shadows.
inline constexpr float kLuminanceRed = 0.3f;
inline constexpr float kLuminanceGreen = 0.59f;
inline constexpr float kLuminanceBlue = 0.11f;
inline constexpr float kShadowedLightBonus = 16.0f;
// A screen rectangle side must exceed this (fraction of the screen) for the light to be lit on screen.
inline constexpr float kMinScreenRectSize = 0.0001f;
// The camera's near and far distances are scaled by these for the plane-crossing flags.
inline constexpr float kNearPlaneFactor = 1.001f;
inline constexpr float kFarPlaneFactor = 0.999f;
// A point light's depth margin in ranges (its bounding cube's half diagonal).
inline constexpr float kDepthMarginFactor = 1.7320508f;
// The near plane of the screen rectangle is moved back by this times (range + |d|).
inline constexpr float kNearPlaneBias = 0.0001f;
// The near plane of a spot light's frustum for the per-renderer test.
inline constexpr float kSpotNearFactor = 0.01f;
inline constexpr float kSpotNearMinimum = 0.0001f;
inline constexpr float kSpotNearFallback = 0.0001f;

struct CameraCullingParameters {
    Camera* camera = nullptr;
    // The inverse of the culling view-projection: clip-space corners to world.
    Matrix4x4 clipToWorld;
    Matrix4x4 cullViewProjection;
    Matrix4x4 cameraViewProjection;
    Vector3 position{0.0f, 0.0f, 0.0f};
    // The view direction: the negated, normalised third column of the camera-to-world matrix.
    Vector3 forward{0.0f, 0.0f, -1.0f};
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    // Per layer; 0 = no distance limit.
    float layerCullDistances[32] = {};
    uint8_t sphericalLayerCulling = 0;
    float farPlaneOffset = 0.0f;
    // The camera frustum with its far plane at the camera's far distance, and at the shadow distance.
    Plane viewPlanes[6] = {};
    Plane shadowPlanes[6] = {};
    Vector3 shadowSphereCenter{0.0f, 0.0f, 0.0f};
    float shadowSphereRadius = 0.0f;
    float shadowSphereRadiusSquared = 0.0f;
    uint8_t useShadowSphere = 0;
    // min(camera far, the quality level's shadow distance).
    float shadowDistance = 0.0f;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    float shadowDistanceRatio = 0.0f;
    // The visible set when occlusion culling is active, else null.
    void* sceneCullingData = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    uint8_t useReplacementTag = 0;
};

// Fills the record from the camera at position, with the replacement shader data and the scene's culling
// data.
void computeCameraCullingParameters(Camera& camera, const Vector3& position, Shader* replacementShader,
                                    int32_t replacementTag, bool useReplacementTag, void* sceneCullingData,
                                    CameraCullingParameters& out);

struct ActiveLight {
    Light* light = nullptr;
    uint8_t castsShadows = 0;
    uint8_t onScreen = 0;
    int32_t bakeMode = 0;
    uint32_t cullingMask = 0;
    uint8_t crossesNearPlane = 0;
    uint8_t crossesFarPlane = 0;
    CenterExtentBox bounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // Normalised (0..1) screen rectangle of the light volume.
    Rect screenRect{0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t hasCookie = 0;
    int32_t renderMode = 0;
    int32_t type = 0;
    uint8_t offScreen = 0;
    float fade = 0.0f;
};

// The parts of a record's importance (ForwardLighting.h) that do not depend on the point it is ranked at:
// the light's position, its brightness, its attenuation factor and the bias of its render mode.
struct ActiveLightImportance {
    Vector3 position;
    float brightness;
    float quadraticAttenuation;
    float bias;
    uint8_t directional;
};

// The boxes of four records, lane by lane.
struct ActiveLightBoxLanes {
    float centerX[4];
    float centerY[4];
    float centerZ[4];
    float extentX[4];
    float extentY[4];
    float extentZ[4];
};

// The spot and point records binned on a coarse grid over the world's x-z plane, laid over their boxes: per
// cell, one bit per record (wordsPerCell words, record k from the first spot or point record in bit k % 64
// of word k / 64) whose box may touch the cell, each box widened by an eighth of a cell on every side
// against rounding. A record whose box is not finite, or too large for the cells to place it exactly, is in
// every cell. No cells: not built.
struct ActiveLightRecordGrid {
    ActiveLightRecordGrid() : cellRecords(kMemLabelLightCulling) {}
    void clear() {
        cellsX = cellsZ = wordsPerCell = 0;
        cellRecords.clear();
    }

    float minX = 0.0f;
    float minZ = 0.0f;
    float inverseCellX = 0.0f;
    float inverseCellZ = 0.0f;
    // A box whose centre and extent, summed in size, pass this on an axis is not placed by the cells.
    float largestPlaced = 0.0f;
    int32_t cellsX = 0;
    int32_t cellsZ = 0;
    int32_t wordsPerCell = 0;
    DynamicArray<uint64_t> cellRecords;
};

struct ActiveLightList {
    ActiveLightList()
        : lights(kMemLabelLightCulling), boxLanes(kMemLabelLightCulling),
          spotLightToClip(kMemLabelLightCulling), importance(kMemLabelLightCulling) {}
    // No records, no main light, all counts 0 (the storage stays).
    void clear();

    DynamicArray<ActiveLight> lights;
    // What the per-renderer tests need of the spot and point records (those from directionalCount on),
    // worked out once by prepareActiveLightTests: their boxes four records to a group (the lanes past the
    // last record never overlap), and each one's light-to-clip matrix (a point record's unused). Empty for a
    // list not so prepared; the tests then work from the records alone.
    DynamicArray<ActiveLightBoxLanes> boxLanes;
    DynamicArray<Matrix4x4> spotLightToClip;
    // Which spot and point records a renderer's box may overlap, by where it lies; built with the lanes.
    ActiveLightRecordGrid recordGrid;
    // Per record, for the forward assignment's ranking; empty likewise.
    DynamicArray<ActiveLightImportance> importance;
    uint8_t hasMainLight = 0;
    int32_t directionalCount = 0;
    int32_t onScreenSpotCount = 0;
    int32_t onScreenPointCount = 0;
    int32_t offScreenSpotCount = 0;
    int32_t offScreenPointCount = 0;
};

// Fills activeLights (emptied first) from the light list for a camera culled by planes. With
// refineWithOcclusion (the camera's cull went through the scene's visibility data) the spot and point lights
// inside the planes are kept only when their spheres can reach what that query saw.
void cullLightsForCamera(const Plane* planes, int32_t planeCount, const CameraCullingParameters& cameraData,
                         ActiveLightList& activeLights, bool refineWithOcclusion = false);

// The index of the main light among the directional lights, or -1: the brightest eligible one (render mode
// not 2, not area, not baked only), a light with shadows counting kShadowedLightBonus times; the first of
// equal scores wins and a score of 0 never does.
int32_t findMainLight(Light* const* lights, int32_t count);

// The normalised screen rectangle of a spot or point light's volume in front of the camera's near plane;
// false when nothing of it lies in front.
bool computeLightScreenRect(const CameraCullingParameters& cameraData, const Light& light,
                            const Matrix4x4& lightLocalToWorld, Rect& out);

// The eight corners of a point light's cube (centre +- range on each axis) and its six faces, each a ring of
// four corner indices: the volume the light culling bounds a point light by.
void computePointLightCubeCorners(const Vector3& centre, float range, Vector3 out[8]);
extern const int32_t kPointLightCubeFaces[6][4];

// The point in the space of a rigid matrix: the transpose of its 3x3 part applied to (point - its
// translation).
Vector3 inverseRigidTransformPoint(const Matrix4x4& matrix, const Vector3& point);

// Whether record index of the list can light the renderer: a directional record by its masks; a spot or
// point record by its box against the renderer's world bounds, its masks, then its light's shape against
// the renderer's local bounds. layerMask holds the renderer's layer bit.
bool activeLightReachesRenderer(const ActiveLightList& activeLights, int32_t index,
                                const CenterExtentBox& worldBounds, const CenterExtentBox& localBounds,
                                const Matrix4x4& localToWorld, float inverseScale, uint8_t rendererKind,
                                uint32_t layerMask, bool isLightmapped, bool mixedLightingMode);

// A spot light's frustum matrix for the per-renderer test: its projection (near at a small fraction of
// the range, far at the range), the z mirror and its world-to-local matrix.
void computeSpotLightToClip(const Light& light, Matrix4x4& out);

// What the per-renderer test of one record needs of its light, worked out once for many renderers.
struct ActiveLightReach {
    Matrix4x4 spotLightToClip;
    bool isSpot = false;
};
void prepareActiveLightReach(const ActiveLightList& activeLights, int32_t index, ActiveLightReach& out);
// activeLightReachesRenderer with the record's prepared part; the same answer.
bool activeLightReachesRenderer(const ActiveLightList& activeLights, int32_t index,
                                const ActiveLightReach& reach, const CenterExtentBox& worldBounds,
                                const CenterExtentBox& localBounds, const Matrix4x4& localToWorld,
                                float inverseScale, uint8_t rendererKind, uint32_t layerMask,
                                bool isLightmapped, bool mixedLightingMode);

// Appends to out, in that order, each of the spot and point records records[begin .. end) (the indices
// begin .. end themselves when records is null) that activeLightReachesRenderer lets light the renderer,
// each with its prepared part reaches[record - directionalCount]: the same answers, with the tests inline.
void appendActiveLightsReachingRenderer(const ActiveLightList& activeLights, const ActiveLightReach* reaches,
                                        const int32_t* records, int32_t begin, int32_t end,
                                        const CenterExtentBox& worldBounds,
                                        const CenterExtentBox& localBounds, const Matrix4x4& localToWorld,
                                        float inverseScale, uint8_t rendererKind, uint32_t layerMask,
                                        bool isLightmapped, bool mixedLightingMode,
                                        DynamicArray<int32_t>& out);

// Works out the list's boxLanes, recordGrid, spotLightToClip and importance from its records and their
// lights; cullLightsForCamera does it when it fills the list. Run it again after changing the records by
// hand.
void prepareActiveLightTests(ActiveLightList& activeLights);

// Appends to out the indices of the records whose light can light the renderer (activeLightReachesRenderer),
// in record order. layerMask holds the renderer's layer bit.
void collectLightsForRenderer(const ActiveLightList& activeLights, const CenterExtentBox& worldBounds,
                              const CenterExtentBox& localBounds, const Matrix4x4& localToWorld,
                              float inverseScale, uint8_t rendererKind, uint32_t layerMask,
                              bool isLightmapped, bool mixedLightingMode, DynamicArray<int32_t>& out);

} // namespace vireo
