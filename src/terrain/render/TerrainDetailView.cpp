/*
 * Draws a terrain's small details around a camera from meshes cached per patch and draw mode.
 * render refreshes the prototypes and the atlas, marks the cached meshes that pass the distance
 * and frustum tests, and then queues the marked ones with one property block per mode. Meshes are
 * built on first use by the terrain's detail layers and stay until they are pruned, found dirty or
 * cleared. frameCounter ties this together: getPatchMesh stamps what it hands out, and pruning
 * removes what the current call did not stamp.
 */
#include "terrain/render/TerrainDetailView.h"

#include "core/log/Log.h"
#include "core/names/NameId.h"
#include "core/objects/Object.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/QueuedMeshDraw.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "math/Frustum.h"
#include "math/Matrix4x4.h"
#include "render/Camera.h"
#include "render/TunableForce.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

constexpr uint32_t kDetailMaterialFlags = 13;
// The float every detail material gets at construction: the alpha cut of the items' edges.
constexpr char kDetailCutoffProperty[] = "_Cutoff";
constexpr float kDetailCutoffValue = 0.5f;
constexpr char kDetailAtlasProperty[] = "_MainTex";
// The per-mode block's properties.
constexpr char kDetailDistanceProperty[] = "_DetailDistanceSq";
// Camera position relative to the terrain in x, y, z and 1 / distance squared in w.
constexpr char kDetailCameraProperty[] = "_DetailCamera";
// Phase, strength, amount and distance squared, in that order.
constexpr char kDetailSwayProperty[] = "_DetailSway";
// The wind around the camera: direction scaled by strength in x, y, z, the scalar strength in w.
constexpr char kDetailWindProperty[] = "_DetailWind";
constexpr char kDetailTintProperty[] = "_DetailTint";
constexpr char kDetailRightProperty[] = "_DetailRight";
constexpr char kDetailUpProperty[] = "_DetailUp";
// Sway: phase speed, and the scales of strength and amount.
constexpr float kDetailSwaySpeedFactor = 0.1f;
constexpr float kDetailSwayStrengthFactor = 1.0f;
constexpr float kDetailSwayAmountFactor = 1.0f;

// A vector too short to divide by, or one containing NaN, gives the zero vector.
Vector3 detailNormalizeSafe(const Vector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-20f ? Vector3{v.x / length, v.y / length, v.z / length} : Vector3{0.0f, 0.0f, 0.0f};
}

// A patch's index range from a camera coordinate: the float product is clamped before it becomes an int,
// so an unbounded distance cannot overflow the conversion.
int32_t detailPatchReach(float distance, int32_t n, float size) {
    // Patches covered by the distance, rounded up, plus one because the centre is itself rounded.
    // For distance 80, 16 patches and size 500 this is ceil(2.56) + 1 = 4. A negative distance
    // ends at 0 at the least, an unbounded one at n + 1.
    const double reach = std::ceil(static_cast<double>(distance) * n / static_cast<double>(size)) + 1.0;
    if (!(reach < static_cast<double>(n) + 1.0)) { // also NaN
        return n + 1;
    }
    return reach > 0.0 ? static_cast<int32_t>(reach) : 0;
}

int32_t detailPatchCentre(float rel, int32_t n, float size) {
    // The patch border nearest to the camera, not the patch it stands in: 100 units into 500 with
    // 16 patches is floor(3.2 + 0.5) = 3. The limits of n + 2 on either side keep the conversion
    // and the later sums in int range; NaN takes the lower one.
    const double centre = std::floor(static_cast<double>(rel) * n / static_cast<double>(size) + 0.5);
    if (!(centre > -static_cast<double>(n) - 2.0)) {
        return -n - 2;
    }
    return centre < static_cast<double>(n) + 2.0 ? static_cast<int32_t>(centre) : n + 2;
}

} // namespace

// The lightmap index is kept in one byte, so -1 becomes 255. A missing shader is replaced for its
// mode only, and the error is reported once after the loop, however many are missing.
TerrainDetailView::TerrainDetailView(int32_t terrainDataId, const Vector3& position, int32_t lightmap)
    : terrainData{terrainDataId}, lightmapIndex(static_cast<uint8_t>(lightmap)), terrainPosition(position) {
    bool anyMissing = false;
    for (int32_t mode = 0; mode < kDetailDrawModeCount; ++mode) {
        Shader* shader = findShaderByNameForMaterials(kDetailShaderNames[mode]);
        if (shader == nullptr) {
            anyMissing = true;
            shader = findShaderByNameForMaterials(kDetailFallbackShaderName);
        }
        materials[mode] = Material::createForShader(shader, kDetailMaterialFlags);
        if (materials[mode] != nullptr) {
            materialIds[mode] = materials[mode]->getInstanceId();
            materials[mode]->setFloat(NameId(kDetailCutoffProperty).id, kDetailCutoffValue);
        }
    }
    if (anyMissing) {
        VIREO_REPORT_ERROR("A terrain detail shader is missing; those details draw with a plain shader");
    }
}

TerrainDetailView::~TerrainDetailView() {
    // This destroys the meshes but keeps the cache entries; clearPatchMeshes then finds null
    // meshes and just empties the caches.
    releaseResources();
    clearPatchMeshes();
}

// Resetting both fields makes a second call harmless. built and failed are left as they are, so a
// caller that keeps the entry must reset built to have the mesh made again.
void TerrainDetailView::destroyEntryMesh(DetailPatchMeshEntry& entry) {
    if (entry.mesh != nullptr) {
        destroyObjectById(entry.meshId);
    }
    entry.mesh = nullptr;
    entry.meshId = 0;
}

void TerrainDetailView::releaseResources() {
    for (int32_t mode = 0; mode < kDetailDrawModeCount; ++mode) {
        destroyObjectById(materialIds[mode]);
        materials[mode] = nullptr;
        materialIds[mode] = 0;
        for (auto& [key, entry] : caches[mode]) {
            destroyEntryMesh(entry);
            // Lets getPatchMesh build the mesh again on the next request. The materials have no
            // such path: they are created in the constructor alone.
            entry.built = 0;
        }
    }
}

// Removes the entries too, including those marked failed, so a failed patch gets another try.
void TerrainDetailView::clearPatchMeshes() {
    for (DetailPatchMeshCache& cache : caches) {
        for (auto& [key, entry] : cache) {
            destroyEntryMesh(entry);
        }
        cache.clear();
    }
}

void TerrainDetailView::dropDirtyPatchMeshes() {
    auto* data = static_cast<TerrainDataAsset*>(terrainData.resolveChecked(TerrainDataAsset::kClassId));
    for (DetailPatchMeshCache& cache : caches) {
        for (auto it = cache.begin(); it != cache.end();) {
            // Without terrain data everything is dropped. The patch coordinates come from the
            // entry, because the key can be split back into x and y only with the patch count it
            // was made with.
            if (data == nullptr || data->detailLayers.isPatchDirty(it->second.px, it->second.py)) {
                destroyEntryMesh(it->second);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// densityScale matters only while a mesh is being built; a cached mesh keeps the density it was
// made with until its entry is dropped.
DetailPatchMeshEntry& TerrainDetailView::getPatchMesh(int32_t px, int32_t py, int32_t mode,
                                                      float densityScale) {
    auto* data = static_cast<TerrainDataAsset*>(terrainData.resolveChecked(TerrainDataAsset::kClassId));
    const int32_t n = data != nullptr ? data->detailLayers.patchCount : 0;
    // Row by row: patch (3, 2) of 16 per side has key 35. The key depends on the patch count, so
    // entries must not outlive a change of it.
    const uint32_t key = static_cast<uint32_t>(py) * static_cast<uint32_t>(n) + static_cast<uint32_t>(px);
    DetailPatchMeshEntry& entry = caches[mode][key];
    if (entry.built == 0 && data != nullptr) {
        entry.mesh = data->detailLayers.createPatchMesh(px, py, terrainSize, mode, densityScale);
        entry.meshId = entry.mesh != nullptr ? entry.mesh->getInstanceId() : 0;
        // A failure is remembered, and built is set all the same, so that a patch without a mesh
        // is not attempted again at each call.
        entry.failed = entry.mesh == nullptr ? 1 : 0;
        entry.px = px;
        entry.py = py;
        entry.built = 1;
    }
    entry.lastUsedFrame = frameCounter;
    return entry;
}

// Writes first and last x, then first and last z, all inclusive. With centre 3, reach 4 and 16
// patches, -1 to 7 becomes 0 to 7. n must be at least 1, or std::clamp gets crossed limits. The
// range is never empty, even for a camera far outside; the distance test in render sorts that out.
void TerrainDetailView::computePatchRange(const Vector3& rel, float distance, int32_t n, const Vector3& size,
                                          int32_t range[4]) {
    const int32_t cx = detailPatchCentre(rel.x, n, size.x);
    const int32_t cz = detailPatchCentre(rel.z, n, size.z);
    const int32_t rx = detailPatchReach(distance, n, size.x);
    const int32_t rz = detailPatchReach(distance, n, size.z);
    range[0] = std::clamp(cx - rx, 0, n - 1);
    range[1] = std::clamp(cx + rx, 0, n - 1);
    range[2] = std::clamp(cz - rz, 0, n - 1);
    range[3] = std::clamp(cz + rz, 0, n - 1);
}

// Goes through the whole cache of the mode and depends on render having set visible for this call.
// The block is filled once and given to all draws of the mode.
void TerrainDetailView::queueMode(Camera& camera, int32_t mode, int32_t layer, const Vector3& rel,
                                  float distance, const Vector3& right, const Vector3& up,
                                  const TerrainDetailLayers& layers) {
    const float d2 = distance * distance;
    MaterialPropertyBlock block;
    block.addFloat(NameId(kDetailDistanceProperty).id, d2);
    const float cameraValue[4] = {rel.x, rel.y, rel.z, 1.0f / d2};
    block.addVector(NameId(kDetailCameraProperty).id, cameraValue);
    const float sway[4] = {swayPhase, layers.swayStrength * kDetailSwayStrengthFactor,
                           mode == kDetailMeshOwnNormals ? 0.0f : layers.swayAmount * kDetailSwayAmountFactor,
                           d2};
    block.addVector(NameId(kDetailSwayProperty).id, sway);
    // Meshes with their own normals do not sway, so the wind leaves them alone too.
    const float windValue[4] = {
        mode == kDetailMeshOwnNormals ? 0.0f : wind.x, mode == kDetailMeshOwnNormals ? 0.0f : wind.y,
        mode == kDetailMeshOwnNormals ? 0.0f : wind.z, mode == kDetailMeshOwnNormals ? 0.0f : wind.w};
    block.addVector(NameId(kDetailWindProperty).id, windValue);
    block.addColor(NameId(kDetailTintProperty).id, layers.tintColor);
    const float rightValue[4] = {right.x, right.y, right.z, 0.0f};
    const float upValue[4] = {up.x, up.y, up.z, 0.0f};
    block.addVector(NameId(kDetailRightProperty).id, rightValue);
    block.addVector(NameId(kDetailUpProperty).id, upValue);
    Matrix4x4 matrix;
    // A pure translation: the meshes are in terrain space, and the terrain is neither turned nor
    // scaled.
    matrix.setIdentity();
    matrix.m[12] = terrainPosition.x;
    matrix.m[13] = terrainPosition.y;
    matrix.m[14] = terrainPosition.z;
    for (auto& [key, entry] : caches[mode]) {
        if (entry.visible == 0 || entry.mesh == nullptr) {
            continue;
        }
        QueuedMeshDraw* draw =
            queueMeshDrawWithMeshBounds(matrix, entry.mesh, materials[mode], layer, false, true, 0, &camera);
        if (draw != nullptr) {
            draw->setPropertyBlock(block);
            draw->setLightmapIndex(lightmapIndex);
        }
    }
}

void TerrainDetailView::render(Camera& camera, float detailDistance, int32_t layer, float density,
                               bool pruneUnused) {
    // Limits the density to 0 to 1; NaN becomes 0.
    const float densityScale = density > 0.0f ? std::min(density, 1.0f) : 0.0f;
    auto* data = static_cast<TerrainDataAsset*>(terrainData.resolveChecked(TerrainDataAsset::kClassId));
    if (data == nullptr) {
        return;
    }
    TerrainDetailLayers& layers = data->detailLayers;
    const TimeManager* time = getTimeManager();
    // The phase advances only while the game runs, so the details hold still otherwise.
    if (isGameRunning() && time != nullptr) {
        swayPhase += time->getDeltaTime() * layers.swaySpeed * kDetailSwaySpeedFactor;
    }
    // Counts calls of this function, not displayed frames, and must go up before getPatchMesh
    // stamps entries with it.
    ++frameCounter;
    terrainSize = data->heightGrid.getWorldSize();
    const int32_t n = layers.patchCount;
    if (n == 0) {
        return;
    }
    // Comes before the atlas is handed to the materials and before meshes are built, as both use
    // what the prototypes produce.
    layers.rebuildPrototypesIfDirty();
    // Set again on each call because the rebuild above may have replaced the atlas.
    for (Material* material : materials) {
        const NameId atlasName(kDetailAtlasProperty);
        if (material != nullptr && material->hasProperty(atlasName.id)) {
            material->setTexture(atlasName.id, layers.atlasTexture);
        }
    }
    auto* transform = static_cast<Transform*>(camera.getEntity()->getTransform());
    const Vector3 cameraPosition = transform->getWorldPosition();
    const Vector3 rel{cameraPosition.x - terrainPosition.x, cameraPosition.y - terrainPosition.y,
                      cameraPosition.z - terrainPosition.z};
    // The wind zones' force over the items the camera may see.
    wind =
        sumTunableForces(getTunableComponentList(),
                         CenterExtentBox{cameraPosition, {detailDistance, detailDistance, detailDistance}});
    int32_t range[4];
    computePatchRange(rel, detailDistance, n, terrainSize, range);
    Plane planes[6];
    extractFrustumPlanes(camera.getWorldToClipMatrix(), planes);
    // Without a usable shader for the facing quads, the loop below starts at mode 1 and makes no
    // meshes for mode 0.
    const bool billboardSupported = materials[kDetailFacingQuad] != nullptr &&
                                    materials[kDetailFacingQuad]->getShaderOrDefault() != nullptr &&
                                    materials[kDetailFacingQuad]->getShaderOrDefault()->isSupported();
    const float d2 = detailDistance * detailDistance;
    // Without pruning the walk covers the whole terrain and builds its meshes ahead of need; the
    // range then only limits what is visible.
    const int32_t z0 = pruneUnused ? range[2] : 0, z1 = pruneUnused ? range[3] : n - 1;
    const int32_t x0 = pruneUnused ? range[0] : 0, x1 = pruneUnused ? range[1] : n - 1;
    // Cleared for all entries, since the walk may not come back to a patch that was visible last
    // time while queueMode still sees it.
    for (DetailPatchMeshCache& cache : caches) {
        for (auto& [key, entry] : cache) {
            entry.visible = 0;
        }
    }
    for (int32_t z = z0; z <= z1; ++z) {
        for (int32_t x = x0; x <= x1; ++x) {
            if (layers.isPatchEmpty(x, z)) {
                continue;
            }
            for (int32_t mode = billboardSupported ? 0 : 1; mode < kDetailDrawModeCount; ++mode) {
                // Called before the range test on purpose: patches out of range get their mesh and
                // their stamp as well.
                DetailPatchMeshEntry& entry = getPatchMesh(x, z, mode, densityScale);
                const bool inRange = x >= range[0] && x <= range[1] && z >= range[2] && z <= range[3];
                if (entry.failed != 0 || entry.mesh == nullptr || !inRange) {
                    continue;
                }
                const CenterExtentBox& local = entry.mesh->localBounds;
                // The distance is tested in terrain space, with rel and the mesh's own box, but
                // the frustum planes are in world space, so the box is moved for them.
                const CenterExtentBox world{{local.center.x + terrainPosition.x,
                                             local.center.y + terrainPosition.y,
                                             local.center.z + terrainPosition.z},
                                            local.extent};
                entry.visible =
                    sqrDistancePointToBox(rel, local) <= d2 && boxIntersectsPlanes(planes, 6, world) ? 1 : 0;
            }
        }
    }
    // The billboard axes: world up without its part along the viewing axis, and the camera's right.
    Vector3 up = transform->inverseTransformDirection({0.0f, 1.0f, 0.0f});
    // In camera space z is the viewing axis, so zeroing it leaves the part of world up that lies
    // in the picture plane.
    up.z = 0.0f;
    up = detailNormalizeSafe(transform->transformDirection(up));
    // right is the cross product of this vector and up. For an unrotated camera, (0, 0, -1) and
    // (0, 1, 0) give (1, 0, 0).
    const Vector3 back = transform->transformDirection({0.0f, 0.0f, -1.0f});
    const Vector3 right = detailNormalizeSafe(
        {back.y * up.z - back.z * up.y, back.z * up.x - back.x * up.z, back.x * up.y - back.y * up.x});
    for (int32_t mode = 0; mode < kDetailDrawModeCount; ++mode) {
        queueMode(camera, mode, layer, rel, detailDistance, right, up, layers);
    }
    // Safe to do after queueing: a visible entry was stamped during this call, so no mesh queued
    // above is destroyed here.
    if (pruneUnused) {
        for (DetailPatchMeshCache& cache : caches) {
            for (auto it = cache.begin(); it != cache.end();) {
                if (it->second.lastUsedFrame < frameCounter) {
                    destroyEntryMesh(it->second);
                    // erase returns the next entry, so the iterator advances by itself only when
                    // the entry is kept.
                    it = cache.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
}

} // namespace vireo
