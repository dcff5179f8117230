#pragma once
// Camera culling: a camera and the scene become a VisibleSet -- which renderers are visible, in which
// renderer group, with their bounds and matrices copied into VisibleNode records, plus the override-shader
// choice. The camera computes the CullingParameters (planes, distances, masks) and gathers the scene
// inputs; the spatial test over the renderer scene is the scene's own (RendererScene::cullFrustum). With
// lights and shadows wanted the set also gets the lights that matter (LightCulling.h), per visible node the
// indices of the lights that reach it, and the lights whose shadows are rendered.

#include "core/containers/DynamicArray.h"
#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "render/lighting/LightCulling.h"

#include <cstdint>

namespace vireo {

class Camera;
class RendererInterface;

// The label of the culling code's arrays (kept for one camera render).
inline constexpr MemoryLabel kMemLabelCulling = 58;

// Cull flags.
inline constexpr uint32_t kCullEvenWhenDisabled = 1;
inline constexpr uint32_t kCullUseOcclusion = 2;
inline constexpr uint32_t kCullLightsAndShadows = 4;

// The renderer groups: 0-2 the scene's (0 the renderer scene), 3 the camera's queued draws, 4 terrain.
inline constexpr int kRendererGroupCount = 5;
inline constexpr int kRendererGroupScene = 0;
// The draws queued for the whole scene (no camera named).
inline constexpr int kRendererGroupSceneDraws = 1;
inline constexpr int kRendererGroupQueuedDraws = 3;
inline constexpr int kRendererGroupTerrain = 4;

inline constexpr int kMaxCullingPlanes = 10;
inline constexpr int kLayerCount = 32;

// One visible renderer: a copy of its render-side record, the renderer, and a per-object value that is 0
// when the node is appended.
struct VisibleNode {
    Matrix4x4 worldMatrix;
    CenterExtentBox worldBounds;
    CenterExtentBox localBounds;
    float inverseUniformScale = 1.0f;
    int32_t transformKind = 0;
    RendererInterface* renderer = nullptr;
    float perObjectValue = 0.0f;
};

// What the light tests read of a visible node's renderer: its layer bit (0 outside the layers), its kind
// and whether it uses a lightmap.
struct VisibleNodeLighting {
    uint32_t layerMask = 0;
    uint8_t rendererKind = 0;
    uint8_t lightmapped = 0;
};

// The indices of the visible entries of one renderer group.
struct IndexList {
    IndexList() : indices(kMemLabelCulling) {}
    // Room for n indices, size 0.
    void allocate(size_t n) {
        indices.clear();
        indices.reserve(n);
    }
    void free() { indices.freeStorage(); }
    size_t size() const { return indices.size(); }

    DynamicArray<int32_t> indices;
};

// One renderer group of the scene inputs: its renderers, their world bounds and their count.
struct CullingGroupInput {
    RendererInterface* const* renderers = nullptr;
    // The layer of each renderer of a queued-draw group (null: every renderer on layer 0).
    const int32_t* layers = nullptr;
    const CenterExtentBox* bounds = nullptr;
    int32_t count = 0;
};

class VisibleSet;

struct CullingParameters {
    // Everything zero or empty, the planes unused.
    void init();

    // The camera part.
    Vector3 position{0.0f, 0.0f, 0.0f};
    float fieldOfView = 0.0f;
    float orthographicHalfHeight = 0.0f;
    int32_t pixelHeight = 0;
    Plane planes[kMaxCullingPlanes];
    int32_t planeCount = 0;
    uint32_t cullingMask = 0;
    float layerFarDistances[kLayerCount] = {};
    int32_t layerCullMode = 0;
    uint8_t orthographic = 0;
    Matrix4x4 worldToClipMatrix;
    Vector3 lodReferencePosition{0.0f, 0.0f, 0.0f};

    // The scene-input part.
    CullingGroupInput groups[kRendererGroupCount];
    const void* precomputedVisibility[2] = {nullptr, nullptr};
    int32_t staticRendererCount = 0;
    VisibleSet* visibleSet = nullptr;
    int32_t requestValues[2] = {0, 0};
    uint8_t occlusionActive = 0;
    uint8_t occlusionWithStaticData[2] = {0, 0};
    uint8_t forwardWithoutLightmaps = 0;
    uint8_t forwardLightingDataNeeded = 0;
    uint8_t lightsAndShadows = 0;
    int32_t renderPath = 0;
    const int32_t* lodSelection = nullptr;
    int32_t lodSelectionCount = 0;
};

class VisibleSet {
public:
    VisibleSet();
    ~VisibleSet() { destroy(); }
    VisibleSet(const VisibleSet&) = delete;
    VisibleSet& operator=(const VisibleSet&) = delete;

    // Empty lists, no occlusion object, parameters initialised, no override, not culled.
    void init();
    // Frees every list (borrowed storage is left alone); the set can be initialised again.
    void destroy();
    // Room for n more nodes (growth by doubling, at least 1).
    void reserveVisibleNodes(size_t n);

    IndexList groupLists[kRendererGroupCount];
    void* occlusionQuery = nullptr;
    DynamicArray<VisibleNode> nodes;
    // Per node, packed in node order and written with the nodes for the passes that walk all of them: its
    // world bounds and what the light tests read of its renderer. The scene's nodes take their layers from
    // the scene's entries (kept in step with the entities), the others from their renderers.
    DynamicArray<CenterExtentBox> nodeBounds;
    DynamicArray<VisibleNodeLighting> nodeLighting;
    // The visible lights.
    ActiveLightList activeLights;
    // Per node i, the active-light indices lightIndices[lightIndexOffsets[i] .. lightIndexOffsets[i + 1]);
    // empty when no forward lighting data is needed.
    DynamicArray<int32_t> lightIndices;
    DynamicArray<int32_t> lightIndexOffsets;
    // The active lights whose shadow maps are rendered.
    DynamicArray<int32_t> shadowCasterIndices;
    // The terrain group's inputs: the near trees the terrain module hands the camera, with their layers and
    // world bounds (kept for the set's camera render).
    DynamicArray<RendererInterface*> terrainRenderers;
    DynamicArray<int32_t> terrainLayers;
    DynamicArray<CenterExtentBox> terrainBounds;
    CullingParameters parameters;
    // The camera record of the light and shadow culling (null without lights and shadows, or when its
    // allocation failed).
    CameraCullingParameters* shadowCulling = nullptr;
    int32_t overrideShaderId = 0;
    int32_t overrideTagNameId = -1;
    uint8_t hasOverrideTag = 0;
    uint8_t culled = 0;
};

// A camera's cull request, built on the stack by the entry points.
struct CullRequest {
    Camera* camera = nullptr;
    int32_t overrideShaderId = 0;
    int32_t overrideTagNameId = -1;
    uint8_t hasTag = 0;
    uint32_t flags = 0;
    int32_t requestValues[2] = {0, 0};
};

// The visibility pass over the gathered inputs: frustum visibility into the group lists, the visible
// nodes, the view-change notifications, and the refresh of every node's copied renderer data. Returns
// true when it ran.
bool performCulling(CullingParameters& parameters, VisibleSet& set);

// The light steps of the visibility pass: the visible lights from the set's shadow-culling record, the
// nodes' copied renderer data, the per-node light lists when forward lighting data is needed, and the
// shadow casters when the quality level has shadows on.
void cullLightsForVisibleSet(CullingParameters& parameters, VisibleSet& set);
// Copies each node's renderer data from its renderer (the renderer's bounds refreshed when dirty).
void refreshVisibleNodes(VisibleSet& set);
// The per-node light index lists of the set.
void cullObjectsPerLight(VisibleSet& set);
// The active lights with both flag bytes (casts shadows, on screen) set whose light has shadows.
void collectShadowCasterIndices(const ActiveLightList& activeLights, DynamicArray<int32_t>& out);
// True for every path but the light pre-pass; for the pre-pass, true when some renderer of the five groups
// has a material whose shader has no pre-pass pass (each such renderer is marked).
bool needsForwardLightingData(const CullingParameters& parameters, int32_t path);

} // namespace vireo
