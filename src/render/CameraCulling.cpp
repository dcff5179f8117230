#include "render/CameraCulling.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/StoredReference.h"
#include "culling/QueryView.h"
#include "gfx/shaders/Material.h"
#include "math/Frustum.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/TerrainModuleInterface.h"
#include "render/Camera.h"
#include "render/DetailLevelGroup.h"
#include "render/Renderer.h"
#include "render/lighting/Light.h"
#include "render/lighting/RendererScene.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace vireo {

namespace {

Vector3 cullingNormalizeSafe(const Vector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 1e-5f)) {
        return {0.0f, 0.0f, 0.0f};
    }
    return {v.x / length, v.y / length, v.z / length};
}

float cullingDot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The queued draws of the camera: every draw of a culled layer whose bounds pass the planes, in order. The
// boxes are tested together first and the layers of those that pass checked after.
void cullingQueuedDrawsVisibility(const CullingParameters& parameters, const CullingGroupInput& group,
                                  IndexList& out) {
    DynamicArray<int32_t>& indices = out.indices;
    const size_t start = indices.size();
    appendBoxesInsidePlanes(group.bounds, static_cast<size_t>(group.count), sizeof(CenterExtentBox),
                            parameters.planes, parameters.planeCount, indices);
    size_t kept = start;
    for (size_t k = start; k < indices.size(); ++k) {
        const int32_t i = indices[k];
        const uint32_t layer = group.layers != nullptr ? static_cast<uint32_t>(group.layers[i]) & 31u : 0u;
        if ((parameters.cullingMask & (1u << layer)) != 0) {
            indices[kept++] = i;
        }
    }
    indices.resizeUninitialized(kept);
}

// The shadow setting of the current quality level (0: shadows off).
int32_t cullingShadowQuality() {
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
    return level != nullptr ? level->shadowQuality : 0;
}

void cullingFreeShadowRecord(VisibleSet& set) {
    if (set.shadowCulling != nullptr) {
        set.shadowCulling->~CameraCullingParameters();
        freeLabeled(set.shadowCulling, kMemLabelCulling);
        set.shadowCulling = nullptr;
    }
}

// Marks the renderer when one of its materials has a shader without a pre-pass pass.
bool cullingMarkNeedsForward(RendererInterface* renderer) {
    renderer->needsForwardLighting = 0;
    const int32_t count = renderer->getMaterialCount();
    for (int32_t slot = 0; slot < count; ++slot) {
        Material* material =
            resolveStored<Material>(renderer->getMaterialReference(slot), nullptr, "materials");
        if (material == nullptr) {
            material = getDefaultMaterial();
        }
        Shader* shader = material != nullptr ? material->getShaderOrDefault() : getDefaultShader();
        if (shader == nullptr || shader->prepassPassIndex == -1) {
            renderer->needsForwardLighting = 1;
            return true;
        }
    }
    return false;
}

} // namespace

// ---- the set ----------------------------------------------------------------------------------------------

void CullingParameters::init() {
    *this = CullingParameters();
    worldToClipMatrix.setIdentity();
}

VisibleSet::VisibleSet()
    : nodes(kMemLabelCulling), nodeBounds(kMemLabelCulling), nodeLighting(kMemLabelCulling),
      lightIndices(kMemLabelCulling), lightIndexOffsets(kMemLabelCulling),
      shadowCasterIndices(kMemLabelCulling), terrainRenderers(kMemLabelCulling),
      terrainLayers(kMemLabelCulling), terrainBounds(kMemLabelCulling) {
    parameters.init();
}

void VisibleSet::init() {
    for (IndexList& list : groupLists) {
        list.indices.clear();
    }
    occlusionQuery = nullptr;
    nodes.clear();
    nodeBounds.clear();
    nodeLighting.clear();
    activeLights.clear();
    lightIndices.clear();
    lightIndexOffsets.clear();
    shadowCasterIndices.clear();
    terrainRenderers.clear();
    terrainLayers.clear();
    terrainBounds.clear();
    parameters.init();
    cullingFreeShadowRecord(*this);
    overrideShaderId = 0;
    overrideTagNameId = -1;
    hasOverrideTag = 0;
    culled = 0;
}

void VisibleSet::destroy() {
    for (IndexList& list : groupLists) {
        list.free();
    }
    occlusionQuery = nullptr;
    nodes.freeStorage();
    nodeBounds.freeStorage();
    nodeLighting.freeStorage();
    activeLights.clear();
    activeLights.lights.freeStorage();
    lightIndices.freeStorage();
    lightIndexOffsets.freeStorage();
    shadowCasterIndices.freeStorage();
    terrainRenderers.freeStorage();
    terrainLayers.freeStorage();
    terrainBounds.freeStorage();
    cullingFreeShadowRecord(*this);
}

void VisibleSet::reserveVisibleNodes(size_t n) {
    const size_t needed = nodes.size() + n;
    if (needed <= nodes.capacity() && nodes.ownsStorage()) {
        return;
    }
    size_t capacity = nodes.capacity() < 1 ? 1 : nodes.capacity();
    while (capacity < needed) {
        capacity *= 2;
    }
    nodes.reserve(capacity);
}

// ---- the visibility pass ----------------------------------------------------------------------------------

namespace {

// Frustum visibility of the scene's renderers and of the queued draws into the set's group lists.
// The scene's renderers through the precomputed visibility data; false when the data cannot answer for
// this camera (the occlusion flags are then cleared and the caller culls by the planes).
bool cullingSceneWithOcclusion(CullingParameters& parameters, RendererScene& scene,
                               const SceneCullInput& input, DynamicArray<int32_t>& out) {
    // The engine's clip matrices are column-major and map depth to -w..w.
    alignas(16) unsigned char viewMemory[sizeof(QueryView) + 16];
    QueryView* view = QueryView::init(viewMemory);
    if (parameters.planeCount > 6) {
        float extra[kMaxQueryViewClipPlanes][4];
        const int32_t count = parameters.planeCount - 6;
        for (int32_t i = 0; i < count && i < kMaxQueryViewClipPlanes; ++i) {
            const Plane& plane = parameters.planes[6 + i];
            extra[i][0] = plane.normal.x;
            extra[i][1] = plane.normal.y;
            extra[i][2] = plane.normal.z;
            extra[i][3] = plane.d;
        }
        QueryView::setClipPlanes(view, &extra[0][0], count);
    }
    const float position[3] = {parameters.position.x, parameters.position.y, parameters.position.z};
    QueryView::setCamera(view, parameters.worldToClipMatrix.m, position, 1, 0);
    if (scene.cullWithOcclusion(input, view, out)) {
        return true;
    }
    parameters.occlusionActive = 0;
    parameters.occlusionWithStaticData[0] = 0;
    parameters.occlusionWithStaticData[1] = 0;
    return false;
}

void cullGroupsIntoLists(CullingParameters& parameters, RendererScene* scene, VisibleSet& set) {
    if (scene != nullptr) {
        SceneCullInput input;
        input.planes = parameters.planes;
        input.planeCount = parameters.planeCount;
        input.cullingMask = parameters.cullingMask;
        input.layerDistances = parameters.layerFarDistances;
        input.layerCullMode = parameters.layerCullMode;
        input.position = parameters.position;
        input.lodMasks = evaluateDetailLevelsForCulling(parameters, input.lodMaskCount);
        DynamicArray<int32_t>& visible = set.groupLists[kRendererGroupScene].indices;
        scene->forgetCameraQuery();
        if (parameters.occlusionActive == 0 ||
            !cullingSceneWithOcclusion(parameters, *scene, input, visible)) {
            scene->cullFrustum(input, visible);
        }
    }
    for (int group : {kRendererGroupSceneDraws, kRendererGroupQueuedDraws, kRendererGroupTerrain}) {
        const CullingGroupInput& queued = parameters.groups[group];
        if (queued.count > 0 && queued.bounds != nullptr && queued.renderers != nullptr) {
            cullingQueuedDrawsVisibility(parameters, queued, set.groupLists[group]);
        }
    }
}

// How many renderers ahead a walk over renderers asks for their records.
constexpr size_t kCullingFetchAhead = 8;

// Asks for the cache lines of the renderer's render-side record (its flags, matrix and bounds).
void cullingFetchRecord(const RendererInterface* renderer) {
    const char* record = reinterpret_cast<const char*>(renderer);
    __builtin_prefetch(record);
    __builtin_prefetch(record + 64);
    __builtin_prefetch(record + 128);
}

// The node's copy of its renderer's render-side record; the renderer's bounds are refreshed when dirty.
void cullingCopyRendererRecord(RendererInterface* renderer, VisibleNode& node) {
    node.renderer = renderer;
    node.worldBounds = renderer->getWorldBounds();
    node.worldMatrix = renderer->worldMatrix;
    node.localBounds = renderer->localBounds;
    node.inverseUniformScale = renderer->inverseUniformScale;
    node.transformKind = renderer->transformKind;
    node.perObjectValue = 0.0f;
}

// The layer bit of a layer, 0 outside the layers.
uint32_t cullingLayerMask(int32_t layer) {
    return layer >= 0 && layer < kLayerCount ? 1u << layer : 0u;
}

// The packed copies of node i of the set, from the node and its renderer on the given layer.
void cullingPackNode(VisibleSet& set, size_t i, int32_t layer) {
    const VisibleNode& node = set.nodes[i];
    set.nodeBounds[i] = node.worldBounds;
    set.nodeLighting[i] = {cullingLayerMask(layer), node.renderer->rendererKind,
                           static_cast<uint8_t>(node.renderer->hasLightmap() ? 1 : 0)};
}

// The layer of node i: a scene node's from its entry while the entry still holds its renderer, else its
// renderer's.
int32_t cullingNodeLayer(const VisibleSet& set, size_t i) {
    RendererScene* scene = getRendererScene();
    const DynamicArray<int32_t>& handles = set.groupLists[kRendererGroupScene].indices;
    const VisibleNode& node = set.nodes[i];
    if (scene != nullptr && i < handles.size() && handles.size() <= set.nodes.size() &&
        scene->isValidHandle(handles[i])) {
        const RendererSceneEntry& entry = scene->getEntry(handles[i]);
        if (entry.renderer == node.renderer) {
            return entry.layer;
        }
    }
    return node.renderer->getLayer();
}

// Every node's packed copies, from the nodes as they are.
void cullingPackNodes(VisibleSet& set) {
    set.nodeBounds.resizeUninitialized(set.nodes.size());
    set.nodeLighting.resizeUninitialized(set.nodes.size());
    for (size_t i = 0; i < set.nodes.size(); ++i) {
        cullingPackNode(set, i, cullingNodeLayer(set, i));
    }
}

// A node per visible renderer, scene renderers first, each written in place with its renderer's record.
void collectVisibleNodes(const CullingParameters& parameters, RendererScene* scene, VisibleSet& set) {
    size_t total = 0;
    for (const IndexList& list : set.groupLists) {
        total += list.size();
    }
    set.reserveVisibleNodes(total);
    const size_t first = set.nodes.size();
    const size_t added =
        set.groupLists[kRendererGroupScene].size() + set.groupLists[kRendererGroupSceneDraws].size() +
        set.groupLists[kRendererGroupQueuedDraws].size() + set.groupLists[kRendererGroupTerrain].size();
    set.nodes.resizeUninitialized(first + added);
    set.nodeBounds.resizeUninitialized(first + added);
    set.nodeLighting.resizeUninitialized(first + added);
    size_t n = first;
    const DynamicArray<int32_t>& handles = set.groupLists[kRendererGroupScene].indices;
    for (size_t i = 0; i < handles.size(); ++i) {
        // The renderers lie apart in memory: the ones a few places on are fetched while this one is copied.
        if (i + kCullingFetchAhead < handles.size()) {
            cullingFetchRecord(scene->getEntry(handles[i + kCullingFetchAhead]).renderer);
        }
        const RendererSceneEntry& entry = scene->getEntry(handles[i]);
        cullingCopyRendererRecord(entry.renderer, set.nodes[n]);
        cullingPackNode(set, n++, entry.layer);
    }
    for (int group : {kRendererGroupSceneDraws, kRendererGroupQueuedDraws, kRendererGroupTerrain}) {
        const CullingGroupInput& queued = parameters.groups[group];
        for (int32_t index : set.groupLists[group].indices) {
            cullingCopyRendererRecord(queued.renderers[index], set.nodes[n]);
            cullingPackNode(set, n, set.nodes[n].renderer->getLayer());
            ++n;
        }
    }
}

// The light steps of cullLightsForVisibleSet over nodes that are already current.
void cullingLightSteps(CullingParameters& parameters, VisibleSet& set) {
    set.activeLights.clear();
    set.lightIndices.clear();
    set.lightIndexOffsets.clear();
    set.shadowCasterIndices.clear();
    // Without the camera record (its allocation failed) no light is culled for the set.
    if (set.shadowCulling != nullptr) {
        cullLightsForCamera(parameters.planes, parameters.planeCount, *set.shadowCulling, set.activeLights,
                            parameters.occlusionActive != 0);
    }
    if (parameters.forwardLightingDataNeeded != 0) {
        cullObjectsPerLight(set);
    }
    if (cullingShadowQuality() != 0) {
        collectShadowCasterIndices(set.activeLights, set.shadowCasterIndices);
    }
}

} // namespace

bool performCulling(CullingParameters& parameters, VisibleSet& set) {
    RendererScene* scene = getRendererScene();
    if (scene != nullptr) {
        scene->lock();
    }
    cullGroupsIntoLists(parameters, scene, set);
    collectVisibleNodes(parameters, scene, set);
    if (parameters.lightsAndShadows != 0) {
        cullingLightSteps(parameters, set);
    }
    if (scene != nullptr) {
        // Renderers that became visible hear of it once per frame. What they do may move renderers: the
        // nodes are copied again only then.
        const uint32_t changes = scene->getChangeCount();
        scene->markVisible(set.groupLists[kRendererGroupScene].indices);
        scene->unlock();
        if (scene->getChangeCount() != changes) {
            refreshVisibleNodes(set);
        }
    }
    return true;
}

void refreshVisibleNodes(VisibleSet& set) {
    for (VisibleNode& node : set.nodes) {
        const float perObjectValue = node.perObjectValue;
        cullingCopyRendererRecord(node.renderer, node);
        node.perObjectValue = perObjectValue;
    }
    cullingPackNodes(set);
}

void cullLightsForVisibleSet(CullingParameters& parameters, VisibleSet& set) {
    refreshVisibleNodes(set);
    cullingLightSteps(parameters, set);
}

namespace {

// A node whose extent is more than this many cells is kept out of the grid: it would widen every light's
// reach.
constexpr float kCullingGridBinnedExtent = 4.0f;
// About this many nodes share a cell of the grid.
constexpr float kCullingGridNodesPerCell = 4.0f;

bool cullingIsFinite(float v) {
    return v - v == 0.0f;
}

// The cells along a side of the grid for a span of that many cell sides: 1 to kCullingGridMaxCells (a span
// too large to have a number gets the most).
constexpr float kCullingGridMaxCells = 256.0f;
int32_t cullingGridCellCount(float sides) {
    if (!(sides < kCullingGridMaxCells - 1.0f)) {
        return static_cast<int32_t>(kCullingGridMaxCells);
    }
    return sides > 0.0f ? static_cast<int32_t>(sides) + 1 : 1;
}

// The spot and point records binned on a grid over the world's x-z plane, laid over the spread of the
// visible nodes' centres: each record is listed, in record order, in every cell its box (widened by the
// largest extent of a binned node) may touch, so a node looks only at the records of its centre's cell.
// A node much wider than a cell, or whose centre or extent is not finite, is kept apart and looks at
// every record.
class CullingLightGrid {
public:
    CullingLightGrid() : m_cellStarts(kMemLabelTemp), m_cellRecords(kMemLabelTemp) {}

    // Lays the grid over the nodes and bins the records [first, end) of the list.
    void build(const CenterExtentBox* nodeBounds, size_t nodeCount, const ActiveLightList& lights,
               int32_t first);
    // The records a node's box may overlap, [begin, end) into records(); false for a node kept apart.
    bool recordsNear(const CenterExtentBox& box, int32_t& begin, int32_t& end) const;
    const int32_t* records() const { return m_cellRecords.data(); }

private:
    int32_t cellX(float x) const { return cullingGridCell(x, m_minX, m_inverseCellX, m_cellsX); }
    int32_t cellZ(float z) const { return cullingGridCell(z, m_minZ, m_inverseCellZ, m_cellsZ); }
    static int32_t cullingGridCell(float v, float minimum, float inverse, int32_t count) {
        const float f = (v - minimum) * inverse;
        const float last = static_cast<float>(count - 1);
#if defined(__SSE2__)
        // Clamped without branches (a NaN and every value not above 0 go to 0): max_ss(a, b) is
        // a > b ? a : b and min_ss(a, b) is a < b ? a : b.
        return _mm_cvttss_si32(_mm_min_ss(_mm_max_ss(_mm_set_ss(f), _mm_setzero_ps()), _mm_set_ss(last)));
#else
        const float above = f > 0.0f ? f : 0.0f;
        return static_cast<int32_t>(above < last ? above : last);
#endif
    }
    // The cells a record's box may touch: its range widened by the reach, and one more cell on each side
    // against rounding; every cell along a side whose range is not finite.
    void cellRange(float centre, float extent, float reach, bool alongX, int32_t& low, int32_t& high) const;
    void layOver(const CenterExtentBox* nodeBounds, size_t nodeCount);
    // Whether a node of that box is binned by its centre's cell.
    bool binned(const CenterExtentBox& box) const;

    float m_minX = 0.0f;
    float m_minZ = 0.0f;
    float m_inverseCellX = 0.0f;
    float m_inverseCellZ = 0.0f;
    int32_t m_cellsX = 1;
    int32_t m_cellsZ = 1;
    // The largest extent a binned node may have, and the largest a binned node has.
    float m_binnedX = 0.0f;
    float m_binnedZ = 0.0f;
    float m_reachX = 0.0f;
    float m_reachZ = 0.0f;
    DynamicArray<int32_t> m_cellStarts;
    DynamicArray<int32_t> m_cellRecords;
};

void CullingLightGrid::layOver(const CenterExtentBox* nodeBounds, size_t nodeCount) {
    // The spread in locals: members written in the loop would go through memory at every node.
    float minX = 0.0f;
    float minZ = 0.0f;
    float maxX = 0.0f;
    float maxZ = 0.0f;
    bool any = false;
    for (size_t i = 0; i < nodeCount; ++i) {
        const Vector3& c = nodeBounds[i].center;
        if (!cullingIsFinite(c.x) || !cullingIsFinite(c.z)) {
            continue;
        }
        // Finite values: plain comparisons give what fmin and fmax give.
        minX = any && minX < c.x ? minX : c.x;
        minZ = any && minZ < c.z ? minZ : c.z;
        maxX = any && maxX > c.x ? maxX : c.x;
        maxZ = any && maxZ > c.z ? maxZ : c.z;
        any = true;
    }
    m_minX = minX;
    m_minZ = minZ;
    const float spanX = std::fmax(maxX - minX, 1e-3f);
    const float spanZ = std::fmax(maxZ - minZ, 1e-3f);
    const float cells = static_cast<float>(nodeCount > 0 ? nodeCount : 1) / kCullingGridNodesPerCell;
    const float side = std::sqrt(spanX * spanZ / (cells > 1.0f ? cells : 1.0f));
    m_cellsX = cullingGridCellCount(spanX / side);
    m_cellsZ = cullingGridCellCount(spanZ / side);
    const float sizeX = spanX / static_cast<float>(m_cellsX);
    const float sizeZ = spanZ / static_cast<float>(m_cellsZ);
    m_inverseCellX = 1.0f / sizeX;
    m_inverseCellZ = 1.0f / sizeZ;
    // Without a finite centre no node is binned.
    m_binnedX = any ? kCullingGridBinnedExtent * sizeX : -1.0f;
    m_binnedZ = any ? kCullingGridBinnedExtent * sizeZ : -1.0f;
    // The largest extents of the binned nodes: a node kept apart does not widen the records' reach.
    float reachX = 0.0f;
    float reachZ = 0.0f;
    for (size_t i = 0; i < nodeCount; ++i) {
        const CenterExtentBox& box = nodeBounds[i];
        if (binned(box)) {
            reachX = box.extent.x > reachX ? box.extent.x : reachX;
            reachZ = box.extent.z > reachZ ? box.extent.z : reachZ;
        }
    }
    m_reachX = reachX;
    m_reachZ = reachZ;
}

void CullingLightGrid::cellRange(float centre, float extent, float reach, bool alongX, int32_t& low,
                                 int32_t& high) const {
    const int32_t cells = alongX ? m_cellsX : m_cellsZ;
    const float from = centre - (extent + reach);
    const float to = centre + (extent + reach);
    if (!cullingIsFinite(from) || !cullingIsFinite(to)) {
        low = 0;
        high = cells - 1;
        return;
    }
    low = std::max((alongX ? cellX(from) : cellZ(from)) - 1, 0);
    high = std::min((alongX ? cellX(to) : cellZ(to)) + 1, cells - 1);
}

void CullingLightGrid::build(const CenterExtentBox* nodeBounds, size_t nodeCount,
                             const ActiveLightList& lights, int32_t first) {
    layOver(nodeBounds, nodeCount);
    const size_t cellCount = static_cast<size_t>(m_cellsX) * static_cast<size_t>(m_cellsZ);
    m_cellStarts.resizeUninitialized(cellCount + 1);
    std::fill(m_cellStarts.begin(), m_cellStarts.end(), 0);
    const int32_t end = static_cast<int32_t>(lights.lights.size());
    // Counted, then filled: both walks visit the same cells.
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t record = first; record < end; ++record) {
            const CenterExtentBox& box = lights.lights[static_cast<size_t>(record)].bounds;
            int32_t x0, x1, z0, z1;
            cellRange(box.center.x, box.extent.x, m_reachX, true, x0, x1);
            cellRange(box.center.z, box.extent.z, m_reachZ, false, z0, z1);
            for (int32_t z = z0; z <= z1; ++z) {
                const size_t row = static_cast<size_t>(z) * static_cast<size_t>(m_cellsX);
                for (int32_t x = x0; x <= x1; ++x) {
                    const size_t cell = row + static_cast<size_t>(x);
                    if (pass == 0) {
                        ++m_cellStarts[cell + 1];
                    } else {
                        m_cellRecords[static_cast<size_t>(m_cellStarts[cell]++)] = record;
                    }
                }
            }
        }
        if (pass == 0) {
            for (size_t c = 1; c <= cellCount; ++c) {
                m_cellStarts[c] += m_cellStarts[c - 1];
            }
            m_cellRecords.resizeUninitialized(static_cast<size_t>(m_cellStarts[cellCount]));
        }
    }
    // The fill moved each cell's start to the next one's: back by one cell.
    for (size_t c = cellCount; c > 0; --c) {
        m_cellStarts[c] = m_cellStarts[c - 1];
    }
    m_cellStarts[0] = 0;
}

bool CullingLightGrid::binned(const CenterExtentBox& box) const {
    // The comparisons fail for a NaN extent or centre, and an infinite centre fails the finite test.
    return box.extent.x <= m_binnedX && box.extent.z <= m_binnedZ && cullingIsFinite(box.center.x) &&
           cullingIsFinite(box.center.z);
}

bool CullingLightGrid::recordsNear(const CenterExtentBox& box, int32_t& begin, int32_t& end) const {
    if (!binned(box)) {
        return false;
    }
    const size_t cell = static_cast<size_t>(cellZ(box.center.z)) * static_cast<size_t>(m_cellsX) +
                        static_cast<size_t>(cellX(box.center.x));
    begin = m_cellStarts[cell];
    end = m_cellStarts[cell + 1];
    return true;
}

// Whether the record lights the node; box is the node's world box.
bool cullingNodeLit(const ActiveLightList& lights, int32_t record, const ActiveLightReach& reach,
                    const VisibleNode& node, const CenterExtentBox& box,
                    const VisibleNodeLighting& lighting) {
    // There is no lightmap table yet, so the mixed lighting mode is off.
    return activeLightReachesRenderer(lights, record, reach, box, node.localBounds, node.worldMatrix,
                                      node.inverseUniformScale, lighting.rendererKind, lighting.layerMask,
                                      lighting.lightmapped != 0, false);
}

// The spot and point records in [begin, end) of the list that light node i, appended in that order.
void cullingAppendLitRecords(const VisibleSet& set, const ActiveLightReach* reaches, const int32_t* records,
                             int32_t begin, int32_t end, size_t i, DynamicArray<int32_t>& out) {
    // Most nodes' cells list no record: no call for them.
    if (begin >= end) {
        return;
    }
    const VisibleNode& node = set.nodes[i];
    const VisibleNodeLighting& lighting = set.nodeLighting[i];
    // There is no lightmap table yet, so the mixed lighting mode is off.
    appendActiveLightsReachingRenderer(set.activeLights, reaches, records, begin, end, set.nodeBounds[i],
                                       node.localBounds, node.worldMatrix, node.inverseUniformScale,
                                       lighting.rendererKind, lighting.layerMask, lighting.lightmapped != 0,
                                       false, out);
}

} // namespace

void cullObjectsPerLight(VisibleSet& set) {
    set.lightIndices.clear();
    set.lightIndexOffsets.clear();
    const size_t nodeCount = set.nodes.size();
    if (set.nodeBounds.size() != nodeCount || set.nodeLighting.size() != nodeCount) {
        cullingPackNodes(set);
    }
    const ActiveLightList& lights = set.activeLights;
    const int32_t directionalCount = lights.directionalCount;
    const int32_t recordCount = static_cast<int32_t>(lights.lights.size());
    // What each spot and point record's test needs of its light, worked out once.
    DynamicArray<ActiveLightReach> reaches(kMemLabelTemp);
    reaches.resize(static_cast<size_t>(recordCount - directionalCount));
    for (int32_t record = directionalCount; record < recordCount; ++record) {
        prepareActiveLightReach(lights, record, reaches[static_cast<size_t>(record - directionalCount)]);
    }
    CullingLightGrid grid;
    grid.build(set.nodeBounds.data(), nodeCount, lights, directionalCount);
    set.lightIndexOffsets.reserve(nodeCount + 1);
    set.lightIndices.reserve(nodeCount * static_cast<size_t>(directionalCount + 2));
    // A directional record's answer depends only on the node's layer bit and lightmap use: the answers
    // are worked out again only where those change from the node before.
    ActiveLightReach directional;
    DynamicArray<uint8_t> directionalLit(kMemLabelTemp);
    directionalLit.resizeUninitialized(static_cast<size_t>(directionalCount));
    for (size_t i = 0; i < nodeCount; ++i) {
        const VisibleNodeLighting& lighting = set.nodeLighting[i];
        set.lightIndexOffsets.pushBack(static_cast<int32_t>(set.lightIndices.size()));
        if (i == 0 || lighting.layerMask != set.nodeLighting[i - 1].layerMask ||
            lighting.lightmapped != set.nodeLighting[i - 1].lightmapped) {
            for (int32_t record = 0; record < directionalCount; ++record) {
                directionalLit[static_cast<size_t>(record)] =
                    cullingNodeLit(lights, record, directional, set.nodes[i], set.nodeBounds[i], lighting)
                        ? 1
                        : 0;
            }
        }
        // Each node's directional records first, then its spot and point records: the order of the records.
        for (int32_t record = 0; record < directionalCount; ++record) {
            if (directionalLit[static_cast<size_t>(record)] != 0) {
                set.lightIndices.pushBack(record);
            }
        }
        int32_t begin = 0;
        int32_t end = 0;
        if (grid.recordsNear(set.nodeBounds[i], begin, end)) {
            cullingAppendLitRecords(set, reaches.data(), grid.records(), begin, end, i, set.lightIndices);
        } else {
            cullingAppendLitRecords(set, reaches.data(), nullptr, directionalCount, recordCount, i,
                                    set.lightIndices);
        }
    }
    set.lightIndexOffsets.pushBack(static_cast<int32_t>(set.lightIndices.size()));
}

void collectShadowCasterIndices(const ActiveLightList& activeLights, DynamicArray<int32_t>& out) {
    out.clear();
    for (size_t i = 0; i < activeLights.lights.size(); ++i) {
        const ActiveLight& record = activeLights.lights[i];
        if (record.castsShadows != 0 && record.onScreen != 0 && record.light != nullptr &&
            record.light->hasShadows()) {
            out.pushBack(static_cast<int32_t>(i));
        }
    }
}

bool needsForwardLightingData(const CullingParameters& parameters, int32_t path) {
    if (path != kRenderPathLightPrepass) {
        return true;
    }
    bool marked = false;
    RendererScene* scene = getRendererScene();
    for (int group = 0; group < kRendererGroupCount; ++group) {
        const CullingGroupInput& input = parameters.groups[group];
        for (int32_t i = 0; i < input.count; ++i) {
            RendererInterface* renderer = nullptr;
            if (input.renderers != nullptr) {
                renderer = input.renderers[i];
            } else if (group == kRendererGroupScene && scene != nullptr && scene->isValidHandle(i)) {
                renderer = scene->getEntry(i).renderer;
            }
            if (renderer != nullptr && cullingMarkNeedsForward(renderer)) {
                marked = true;
            }
        }
    }
    return marked;
}

// ---- the camera's side ------------------------------------------------------------------------------------

bool Camera::cull(VisibleSet& set) {
    CullRequest request;
    request.camera = this;
    request.flags = occlusionCulling ? (kCullLightsAndShadows | kCullUseOcclusion) : kCullLightsAndShadows;
    return cullInternal(request, set);
}

bool Camera::cullWithOverride(Shader* shader, const char* tag, VisibleSet& set) {
    CullRequest request;
    request.camera = this;
    request.overrideShaderId = shader != nullptr ? shader->getInstanceId() : 0;
    request.hasTag = (tag != nullptr && tag[0] != '\0') ? 1 : 0;
    request.overrideTagNameId = request.hasTag != 0 ? getShaderTagNameId(tag) : -1;
    request.flags =
        kCullEvenWhenDisabled | kCullLightsAndShadows | (occlusionCulling ? kCullUseOcclusion : 0u);
    return cullInternal(request, set);
}

bool Camera::cullInternal(const CullRequest& request, VisibleSet& set) {
    if (isCulling) {
        VIREO_REPORT("A camera cull was started again while the camera is culling", kDiagnosticError,
                     getInstanceId());
        return false;
    }
    if (!isValid()) {
        return false;
    }
    MessageData data;
    sendMessage(kCameraPreCullMessage, &data);
    Entity* entity = getEntity();
    const bool live = entity != nullptr && entity->isActiveInHierarchy() && enabled;
    if (!live && (request.flags & kCullEvenWhenDisabled) == 0) {
        return false;
    }
    isCulling = true;
    // The terrain module chooses its patches and trees for this camera and queues their draws; its near
    // trees come back as the terrain group of the culling.
    set.terrainRenderers.clear();
    set.terrainLayers.clear();
    set.terrainBounds.clear();
    if (TerrainModuleInterface* terrain = getTerrainModuleInterface()) {
        terrain->renderTerrainsForCamera(visibleLayers);
        terrain->collectTreeDrawEntries(set.terrainRenderers, set.terrainLayers, set.terrainBounds);
    }
    refreshRendererScene();
    prepareCullingContext(request, getEffectiveRenderPath(), set);
    if (request.overrideShaderId != 0) {
        set.overrideShaderId = request.overrideShaderId;
        set.overrideTagNameId = request.overrideTagNameId;
        set.hasOverrideTag = request.hasTag;
    } else if (Shader* shader = resolveOverrideShader()) {
        set.overrideShaderId = shader->getInstanceId();
        set.hasOverrideTag = overrideTag.empty() ? 0 : 1;
        set.overrideTagNameId = set.hasOverrideTag != 0 ? getShaderTagNameId(overrideTag.c_str()) : -1;
    } else {
        set.overrideShaderId = 0;
        set.overrideTagNameId = -1;
        set.hasOverrideTag = 0;
    }
    // The camera record of the light and shadow culling.
    if (set.parameters.lightsAndShadows != 0) {
        void* memory = allocateLabeled(sizeof(CameraCullingParameters), alignof(CameraCullingParameters),
                                       kMemLabelCulling, kAllocMayFail, __FILE__, __LINE__);
        if (memory != nullptr) {
            auto* record = new (memory) CameraCullingParameters();
            Shader* replacement = nullptr;
            if (set.overrideShaderId != 0) {
                Object* object = findObjectByInstanceId(set.overrideShaderId);
                replacement = object != nullptr && object->getClassId() == Shader::kClassId
                                  ? static_cast<Shader*>(object)
                                  : nullptr;
            }
            const bool remembersSet = set.parameters.occlusionActive != 0 && set.occlusionQuery != nullptr;
            computeCameraCullingParameters(*this, getPosition(), replacement, set.overrideTagNameId,
                                           set.hasOverrideTag != 0, remembersSet ? &set : nullptr, *record);
            cullingFreeShadowRecord(set);
            set.shadowCulling = record;
        }
    }
    const bool result = performCulling(set.parameters, set);
    set.culled = 1;
    isCulling = false;
    return result;
}

void Camera::computeCullingParameters(CullingParameters& parameters) {
    const Matrix4x4& worldToClip = getWorldToClipMatrix();
    const Vector3 position = getPosition();
    Plane planes[6];
    extractFrustumPlanes(worldToClip, planes);
    float offset;
    if (viewImplicit) {
        const Matrix4x4 cameraToWorld = getCameraToWorldMatrix();
        const Vector3 f = cullingNormalizeSafe({cameraToWorld.m[8], cameraToWorld.m[9], cameraToWorld.m[10]});
        const Vector3 n{-f.x, -f.y, -f.z};
        planes[4] = {n, -cullingDot(n, position) - nearClip};
        planes[5] = {f, -cullingDot(f, position) + farClip};
        offset = -cullingDot(f, position);
    } else {
        offset = planes[5].d - farClip;
    }
    fillCullingParameters(parameters, planes, 6);
    if (sphericalLayerCulling) {
        std::memcpy(parameters.layerFarDistances, layerFarDistances, sizeof(layerFarDistances));
        parameters.layerCullMode = kLayerCullSpherical;
    } else {
        for (int i = 0; i < kLayerCount; ++i) {
            parameters.layerFarDistances[i] =
                offset + (layerFarDistances[i] != 0.0f ? layerFarDistances[i] : farClip);
        }
        parameters.layerCullMode = kLayerCullPlanar;
    }
}

void Camera::fillCullingParameters(CullingParameters& parameters, const Plane* planes, int32_t count) {
    parameters.position = getPosition();
    parameters.fieldOfView = fieldOfView;
    parameters.orthographicHalfHeight = orthographicHalfHeight;
    parameters.pixelHeight = static_cast<int32_t>(getScreenPixelRect(true).height);
    if (count > kMaxCullingPlanes) {
        count = kMaxCullingPlanes;
    }
    for (int32_t i = 0; i < count; ++i) {
        parameters.planes[i] = planes[i];
    }
    parameters.planeCount = count;
    parameters.layerCullMode = kLayerCullNone;
    parameters.orthographic = orthographic ? 1 : 0;
    parameters.cullingMask = visibleLayers;
    parameters.worldToClipMatrix = getWorldToClipMatrix();
    parameters.lodReferencePosition = parameters.position;
}

void Camera::computeCullingPlanesForDistance(Plane planes[6], const Matrix4x4& matrix, float distance,
                                             float& offset, bool forceFromMatrix) {
    extractFrustumPlanes(matrix, planes);
    if (!viewImplicit && !forceFromMatrix) {
        offset = planes[5].d - distance;
        return;
    }
    const Matrix4x4 cameraToWorld = getCameraToWorldMatrix();
    const Vector3 position = getPosition();
    const Vector3 f = cullingNormalizeSafe({cameraToWorld.m[8], cameraToWorld.m[9], cameraToWorld.m[10]});
    const Vector3 n{-f.x, -f.y, -f.z};
    planes[4] = {n, -cullingDot(n, position) - nearClip};
    planes[5] = {f, -cullingDot(f, position)};
    offset = planes[5].d;
    planes[5].d += distance;
}

void Camera::prepareCullingContext(const CullRequest& request, RenderPath path, VisibleSet& set) {
    CullingParameters& parameters = set.parameters;
    RendererScene* scene = getRendererScene();
    // Occlusion runs over the scene's precomputed visibility data, when it has a runtime over one.
    const bool hasRuntime = scene != nullptr && scene->hasOcclusionRuntime();
    parameters.precomputedVisibility[0] = hasRuntime ? scene : nullptr;
    parameters.precomputedVisibility[1] = nullptr;
    parameters.staticRendererCount = scene != nullptr ? scene->getStaticCount() : 0;
    parameters.groups[kRendererGroupScene].count = scene != nullptr ? scene->getCount() : 0;
    parameters.groups[kRendererGroupScene].bounds = scene != nullptr ? scene->getBoundsArray() : nullptr;
    parameters.groups[kRendererGroupQueuedDraws].renderers = queuedDraws->renderers.data();
    parameters.groups[kRendererGroupQueuedDraws].layers = queuedDraws->layers.data();
    parameters.groups[kRendererGroupQueuedDraws].bounds = queuedDraws->bounds.data();
    parameters.groups[kRendererGroupQueuedDraws].count = static_cast<int32_t>(queuedDraws->renderers.size());
    if (scene != nullptr) {
        RendererDrawList& sceneDraws = scene->getQueuedDraws();
        parameters.groups[kRendererGroupSceneDraws].renderers = sceneDraws.renderers.data();
        parameters.groups[kRendererGroupSceneDraws].layers = sceneDraws.layers.data();
        parameters.groups[kRendererGroupSceneDraws].bounds = sceneDraws.bounds.data();
        parameters.groups[kRendererGroupSceneDraws].count = static_cast<int32_t>(sceneDraws.size());
    }
    parameters.groups[kRendererGroupTerrain].renderers = set.terrainRenderers.data();
    parameters.groups[kRendererGroupTerrain].layers = set.terrainLayers.data();
    parameters.groups[kRendererGroupTerrain].bounds = set.terrainBounds.data();
    parameters.groups[kRendererGroupTerrain].count = static_cast<int32_t>(set.terrainRenderers.size());
    for (int i = 0; i < kRendererGroupCount; ++i) {
        set.groupLists[i].allocate(static_cast<size_t>(parameters.groups[i].count));
    }
    computeCullingParameters(parameters);
    parameters.visibleSet = &set;
    parameters.requestValues[0] = request.requestValues[0];
    parameters.requestValues[1] = request.requestValues[1];
    parameters.occlusionActive = hasRuntime && (request.flags & kCullUseOcclusion) != 0 ? 1 : 0;
    parameters.occlusionWithStaticData[0] = parameters.occlusionActive;
    parameters.occlusionWithStaticData[1] = 0;
    parameters.lightsAndShadows = (request.flags & kCullLightsAndShadows) != 0 ? 1 : 0;
    // There is no lightmap table yet: a forward camera has no lightmaps.
    parameters.forwardWithoutLightmaps = path == kRenderPathForward ? 1 : 0;
    parameters.forwardLightingDataNeeded = needsForwardLightingData(parameters, path) ? 1 : 0;
    parameters.renderPath = path;
    parameters.lodSelection = nullptr;
    parameters.lodSelectionCount = 0;
}

} // namespace vireo
