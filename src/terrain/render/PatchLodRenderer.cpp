/*
 * A node's state and previousState drive the work here. The level choice and the crack fixes write
 * state; the mesh walk compares it with previousState to decide which device buffers return to the
 * pool and what must be refilled. The calls go in the order beginCamera or chooseNodes,
 * fixCracksFromRoot, then render or updateMeshes. Linked renderers must all have chosen before one
 * of them fixes cracks, because a choice restarts at the root and would wipe the splits a
 * neighbour forced into this tree. Vertices and indices are only flagged for refill here, not
 * written.
 */
#include "terrain/render/PatchLodRenderer.h"

#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/VertexBuffer.h"
#include "gfx/shaders/Material.h"
#include "math/Matrix4x4.h"
#include "render/Camera.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainMemory.h"
#include "terrain/render/TerrainLayerMaterialSet.h"
#include "terrain/render/TerrainPatchDrawItem.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// Neighbour links may form loops; a look-up follows this many links at most.
constexpr int32_t kPatchMostNeighbourSteps = 4;

} // namespace

PatchLodRenderer::PatchLodRenderer(int32_t terrainDataId, const Vector3& positionValue,
                                   int32_t lightmapIndexValue)
    : nodes(kMemLabelTerrain), position(positionValue), lightmapIndex(lightmapIndexValue),
      bufferPool(kMemLabelTerrain) {
    terrainData.instanceId = terrainDataId;
    // levels has to be set before buildNodes runs, since the node array is sized from this member
    // and not from the grid.
    if (const TerrainDataAsset* data = resolveTerrainData()) {
        scale = data->heightGrid.scale;
        levels = data->heightGrid.levels;
    }
    layerMaterials = VIREO_NEW(TerrainLayerMaterialSet, kMemLabelTerrain, terrainDataId);
    buildNodes();
}

PatchLodRenderer::~PatchLodRenderer() {
    VIREO_DELETE(layerMaterials, kMemLabelTerrain);
    // The nodes hand their buffers to the pool first, so that deleteBuffers, which knows only the
    // pool, reaches them too.
    for (PatchLodNode& node : nodes) {
        releaseNodeBuffer(node);
    }
    deleteBuffers();
}

TerrainDataAsset* PatchLodRenderer::resolveTerrainData() const {
    return static_cast<TerrainDataAsset*>(terrainData.resolveChecked(TerrainDataAsset::kClassId));
}

void PatchLodRenderer::deleteBuffers() {
    GraphicsDevice* device = getGraphicsDevice();
    for (VertexBuffer* buffer : bufferPool) {
        if (device != nullptr) {
            device->deleteVertexBuffer(buffer);
        }
    }
    bufferPool.clear();
}

void PatchLodRenderer::setNeighbours(PatchLodRenderer* negX, PatchLodRenderer* posZ, PatchLodRenderer* posX,
                                     PatchLodRenderer* negZ) {
    neighbourNegX = negX;
    neighbourPosZ = posZ;
    neighbourPosX = posX;
    neighbourNegZ = negZ;
    // Unlinking needs no reset of its own: chooseNodes keeps choiceValid false as long as any link
    // is set, so the first choice after the links are gone is made afresh anyway.
    if (negX != nullptr || posZ != nullptr || posX != nullptr || negZ != nullptr) {
        choiceValid = false;
    }
}

// Compares addresses only and does not read other, so it works while that renderer is being torn
// down. All four links are checked because one renderer may sit on several sides.
void PatchLodRenderer::forgetNeighbour(const PatchLodRenderer* other) {
    for (PatchLodRenderer** link : {&neighbourNegX, &neighbourPosX, &neighbourNegZ, &neighbourPosZ}) {
        if (*link == other) {
            *link = nullptr;
        }
    }
}

// ---- the tree ----

int32_t PatchLodRenderer::nodeIndex(int32_t x, int32_t z, int32_t level) const {
    // Level c holds 4^(levels - c) nodes, so the offset is the sum over the finer levels. With
    // levels = 2, level 0 fills 0 to 15, level 1 starts at 16 and the root is 20; node (1, 1) of
    // level 1 is 16 + 1 * 2 + 1 = 19. The root therefore comes last, which root() relies on.
    int64_t offset = 0;
    for (int32_t c = 0; c < level; ++c) {
        offset += int64_t{1} << (2 * (levels - c));
    }
    return static_cast<int32_t>(offset + static_cast<int64_t>(z) * (int64_t{1} << (levels - level)) + x);
}

// Each pass of the loop either finds the node in the current tree or moves over one border and
// rewrites the coordinate that left it. A coordinate may lie just one patch outside (-1 or n);
// anything further gives null. A corner such as (-1, -1) takes two passes, x first and then z.
PatchLodNode* PatchLodRenderer::findNode(int32_t x, int32_t z, int32_t level) {
    if (level < 0) {
        return nullptr;
    }
    PatchLodRenderer* r = this;
    for (int32_t step = 0; step <= kPatchMostNeighbourSteps; ++step) {
        // This test comes before the shift below, whose count would be negative for a level above
        // the tree's root.
        if (r->nodes.empty() || level > r->levels) {
            return nullptr;
        }
        const int32_t n = 1 << (r->levels - level);
        if (x >= 0 && x < n && z >= 0 && z < n) {
            return &r->nodes[static_cast<size_t>(r->nodeIndex(x, z, level))];
        }
        // Patches along one side of the neighbour at this level, 0 when its tree is too shallow. A
        // neighbour with levels = 3 has 4 at level 1, so x = -1 becomes x = 3 there; with 0, the
        // level test of the next pass returns null.
        auto side = [level](const PatchLodRenderer* next) {
            return next->levels >= level ? 1 << (next->levels - level) : 0;
        };
        if (x == -1 && r->neighbourNegX != nullptr) {
            r = r->neighbourNegX;
            x = side(r) - 1;
        } else if (x == n && r->neighbourPosX != nullptr) {
            r = r->neighbourPosX;
            x = 0;
        } else if (z == n && r->neighbourPosZ != nullptr) {
            r = r->neighbourPosZ;
            z = 0;
        } else if (z == -1 && r->neighbourNegZ != nullptr) {
            r = r->neighbourNegZ;
            z = side(r) - 1;
        } else {
            return nullptr;
        }
    }
    return nullptr;
}

// Reports the tree as well because fixCracks goes on to look up and split the node's parent, which
// must happen in the tree that holds it and with that tree's own levels. owner is null whenever
// the result is null.
PatchLodNode* PatchLodRenderer::findNodeWithOwner(int32_t x, int32_t z, int32_t level,
                                                  PatchLodRenderer*& owner) {
    owner = nullptr;
    if (level < 0 || nodes.empty() || level > levels) {
        return nullptr;
    }
    const int32_t n = 1 << (levels - level);
    if (x >= 0 && x < n && z >= 0 && z < n) {
        owner = this;
        return &nodes[static_cast<size_t>(nodeIndex(x, z, level))];
    }
    auto side = [level](const PatchLodRenderer* next) {
        return next->levels >= level ? 1 << (next->levels - level) : 0;
    };
    PatchLodRenderer* next = nullptr;
    if (x == -1 && neighbourNegX != nullptr) {
        next = neighbourNegX;
        x = side(next) - 1;
    } else if (x == n && neighbourPosX != nullptr) {
        next = neighbourPosX;
        x = 0;
    } else if (z == n && neighbourPosZ != nullptr) {
        next = neighbourPosZ;
        z = 0;
    } else if (z == -1 && neighbourNegZ != nullptr) {
        next = neighbourNegZ;
        z = side(next) - 1;
    } else {
        return nullptr;
    }
    PatchLodNode* node = next->findNode(x, z, level);
    owner = node != nullptr ? next : nullptr;
    return node;
}

// Bit 0 of i picks the x half and bit 1 the z half: child 3 of node (1, 2) is (3, 5), one level
// finer. The node must be above level 0; the callers check this or stop before it.
PatchLodNode& PatchLodRenderer::childNode(PatchLodNode& node, int32_t i) {
    const int32_t cx = 2 * node.x + (i & 1);
    const int32_t cz = 2 * node.z + (i >> 1);
    return nodes[static_cast<size_t>(nodeIndex(cx, cz, node.level - 1))];
}

// Sets the nodes below node, not node itself. A child already in that state ends the descent,
// which relies on a rule of the tree: below an unused node everything is unused. Code that marks a
// node unused must clear its subtree as well.
void PatchLodRenderer::clearSubtreeState(PatchLodNode& node, int32_t state) {
    if (node.level == 0) {
        return;
    }
    for (int32_t i = 0; i < 4; ++i) {
        PatchLodNode& child = childNode(node, i);
        if (child.state != state) {
            child.state = state;
            clearSubtreeState(child, state);
        }
    }
}

// An unused neighbour means the area beyond that edge is drawn by a coarser ancestor, so the edge
// is stitched and its bit stays clear. A split neighbour counts as full resolution, as its finer
// patches do the stitching on their side. A missing neighbour also sets the bit: with only +z
// unused the mask is 1 + 2 + 8 = 11. Correct only after the crack fixes.
int32_t PatchLodRenderer::edgeMask(PatchLodNode& node) {
    static constexpr int32_t kStepX[4] = {-1, 1, 0, 0};
    static constexpr int32_t kStepZ[4] = {0, 0, 1, -1};
    int32_t mask = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const PatchLodNode* other = findNode(node.x + kStepX[i], node.z + kStepZ[i], node.level);
        if (other == nullptr || other->state != kPatchUnused) {
            mask |= 1 << i;
        }
    }
    return mask;
}

void PatchLodRenderer::buildNodes() {
    const TerrainDataAsset* data = resolveTerrainData();
    if (data == nullptr || data->heightGrid.isEmpty()) {
        // With no nodes root() is null, and the choice, the crack fixes and the mesh walk all do
        // nothing.
        nodes.clear();
        return;
    }
    const TerrainHeightGrid& grid = data->heightGrid;
    nodes.resize(static_cast<size_t>(heightGridPatchCount(levels)));
    for (int32_t level = 0; level <= levels; ++level) {
        const int32_t n = 1 << (levels - level);
        for (int32_t z = 0; z < n; ++z) {
            for (int32_t x = 0; x < n; ++x) {
                PatchLodNode& node = nodes[static_cast<size_t>(nodeIndex(x, z, level))];
                node.x = x;
                node.z = z;
                node.level = level;
                node.geometricError = grid.getPatchError(x, z, level);
                node.lodBounds = grid.computePatchBounds(x, z, level);
                // lodBounds is kept in world space because it is measured against the camera's
                // world position; renderBounds stays relative to the terrain.
                node.lodBounds.center = {node.lodBounds.center.x + position.x,
                                         node.lodBounds.center.y + position.y,
                                         node.lodBounds.center.z + position.z};
            }
        }
    }
}

void PatchLodRenderer::reloadNodeErrors() {
    // The errors feed the level choice, so the next chooseNodes must not keep the old one even for
    // a still camera.
    choiceValid = false;
    const TerrainDataAsset* data = resolveTerrainData();
    if (data == nullptr) {
        return;
    }
    for (PatchLodNode& node : nodes) {
        node.geometricError = data->heightGrid.getPatchError(node.x, node.z, node.level);
    }
}

void PatchLodRenderer::reloadNodeBounds() {
    choiceValid = false;
    const TerrainDataAsset* data = resolveTerrainData();
    if (data == nullptr) {
        return;
    }
    for (PatchLodNode& node : nodes) {
        node.lodBounds = data->heightGrid.computePatchBounds(node.x, node.z, node.level);
        node.lodBounds.center = {node.lodBounds.center.x + position.x, node.lodBounds.center.y + position.y,
                                 node.lodBounds.center.z + position.z};
    }
}

// Clearing both states makes the next mesh walk treat a drawn node as newly drawn, so it goes
// through prepareNodeMesh again.
void PatchLodRenderer::resetNodes() {
    for (PatchLodNode& node : nodes) {
        releaseNodeBuffer(node);
        node.state = kPatchUnused;
        node.previousState = kPatchUnused;
    }
}

void PatchLodRenderer::rebuild() {
    choiceValid = false;
    // Were this still set, fixCracksFromRoot would skip its pass and the mesh walk would trust old
    // edge masks.
    choiceReused = false;
    resetNodes();
    if (layerMaterials != nullptr) {
        layerMaterials->clear();
    }
    VIREO_DELETE(layerMaterials, kMemLabelTerrain);
    layerMaterials = VIREO_NEW(TerrainLayerMaterialSet, kMemLabelTerrain, terrainData.instanceId);
    const TerrainDataAsset* data = resolveTerrainData();
    if (data != nullptr) {
        scale = data->heightGrid.scale;
        levels = data->heightGrid.levels;
    }
    // resetNodes has already moved the buffers to the pool, so dropping the nodes loses none of
    // them. The new tree may have a different number of levels.
    nodes.clear();
    buildNodes();
}

void PatchLodRenderer::releaseDeviceBuffers() {
    for (PatchLodNode& node : nodes) {
        releaseNodeBuffer(node);
        // Must follow releaseNodeBuffer, which clears both flags. The states are kept, so a node
        // that stays drawn does not pass through prepareNodeMesh again and these flags alone ask
        // for its refill.
        node.flags = static_cast<uint8_t>(node.flags | kPatchRebuildVertices | kPatchRebuildIndices);
    }
    deleteBuffers();
}

// ---- choosing the drawn nodes ----

float PatchLodRenderer::sqrDistanceTo(const PatchLodNode& node) const {
    return sqrDistancePointToBox(cameraPosition, node.lodBounds);
}

void PatchLodRenderer::beginCamera(Camera* cameraValue, int32_t maxLod, float pixelError,
                                   float baseDistance) {
    // Without a camera the previous choice stays in place.
    if (cameraValue == nullptr) {
        return;
    }
    PatchLodView view;
    view.position = cameraValue->getPosition();
    view.nearClip = cameraValue->nearClip;
    view.fieldOfView = cameraValue->fieldOfView;
    view.pixelHeight = cameraValue->getScreenPixelRect(true).height;
    chooseNodes(view, maxLod, pixelError, baseDistance);
}

void PatchLodRenderer::chooseNodes(const PatchLodView& view, int32_t maxLod, float pixelError,
                                   float baseDistance) {
    // A still camera over an unchanged terrain without neighbours keeps last frame's choice: the crack
    // fixes of neighbouring terrains may have split nodes, so a linked renderer always chooses again.
    const bool linked = neighbourNegX != nullptr || neighbourPosX != nullptr || neighbourNegZ != nullptr ||
                        neighbourPosZ != nullptr;
    const bool sameView = view.position.x == lastView.position.x && view.position.y == lastView.position.y &&
                          view.position.z == lastView.position.z && view.nearClip == lastView.nearClip &&
                          view.fieldOfView == lastView.fieldOfView &&
                          view.pixelHeight == lastView.pixelHeight;
    if (choiceValid && !linked && sameView && maxLod == lastMaxLod && pixelError == lastPixelError &&
        baseDistance == lastBaseDistance) {
        choiceReused = true;
        return;
    }
    choiceReused = false;
    choiceValid = !linked;
    lastView = view;
    lastMaxLod = maxLod;
    lastPixelError = pixelError;
    lastBaseDistance = baseDistance;
    // maxLod is the finest level selectLod may draw: 2 keeps levels 0 and 1 out. selectLod
    // descends from the root and stops on equality, so a value outside 0 to levels would let it
    // run below level 0.
    maxLodClamped = maxLod < 0 ? 0 : std::min(maxLod, levels);
    // For a positive near plane this comes to errorScale = pixelHeight / (2 * pixelError *
    // tan(half the field of view)), the distance per unit of geometric error at which the error
    // spans exactly pixelError pixels. At 90 degrees, 1000 pixels and an allowed error of 5, k = 1
    // and m = 0.01 give 100, so a node with error 0.5 is drawn beyond 50 units. A pixelError of 0
    // makes the scale infinite and splits down to maxLodClamped.
    const float theta = view.fieldOfView * 0.5f * (3.14159265358979f / 180.0f);
    const float t = std::tan(theta);
    const float f = t * view.nearClip;
    const float g = std::fabs(f);
    const float k = view.nearClip / g;
    const float m = pixelError * 2.0f / view.pixelHeight;
    errorScale = k / m;
    // selectLod reads the camera position and the base distance from the members, so they are set
    // before the walk.
    cameraPosition = view.position;
    baseDistanceSq = baseDistance * baseDistance;
    if (PatchLodNode* top = root()) {
        selectLod(*top);
    }
}

// Compares squares to avoid a root. At distance 0 the test e2 < d2 cannot hold, so the patches
// around the camera split down to maxLodClamped.
void PatchLodRenderer::selectLod(PatchLodNode& node) {
    const float d2 = sqrDistanceTo(node);
    const float e = errorScale * node.geometricError;
    const float e2 = e * e;
    if (e2 < d2 || node.level == maxLodClamped) {
        node.state = kPatchDrawn;
        node.flags = static_cast<uint8_t>(d2 < baseDistanceSq ? (node.flags | kPatchNear)
                                                              : (node.flags & ~kPatchNear));
        // The finer nodes may still carry states from an earlier choice; left there, edgeMask and
        // fixCracks would take them for drawn neighbours.
        clearSubtreeState(node, kPatchUnused);
        return;
    }
    node.state = kPatchSplit;
    for (int32_t i = 0; i < 4; ++i) {
        selectLod(childNode(node, i));
    }
}

// Makes node itself drawn, together with its three siblings, by splitting its parent. If the
// parent is unused too, it is first made drawn the same way: for an unused level 1 node under a
// drawn level 3 node, level 3 splits into four level 2 nodes and then one of these into four of
// level 1.
void PatchLodRenderer::forceSplitParent(PatchLodNode& node) {
    if (node.level >= levels) {
        return;
    }
    PatchLodNode* parent = findNode(node.x / 2, node.z / 2, node.level + 1);
    if (parent == nullptr) {
        return;
    }
    if (parent->state == kPatchUnused) {
        forceSplitParent(*parent);
    }
    // Still unused here means that no ancestor is drawn, as in a neighbour tree that has made no
    // choice yet; that tree is left alone.
    if (parent->state != kPatchDrawn) {
        return;
    }
    for (int32_t i = 0; i < 4; ++i) {
        PatchLodNode& child = childNode(*parent, i);
        child.state = kPatchDrawn;
        child.flags = static_cast<uint8_t>(
            sqrDistanceTo(child) < baseDistanceSq ? (child.flags | kPatchNear) : (child.flags & ~kPatchNear));
        clearSubtreeState(child, kPatchUnused);
    }
    // The parent must read as split before the children are checked, because fixCracks can recurse
    // through neighbours and come back to this area. The new patches are finer than the old one,
    // so they can open a two-level step of their own.
    parent->state = kPatchSplit;
    for (int32_t i = 0; i < 4; ++i) {
        fixCracks(childNode(*parent, i));
    }
}

// For a drawn node, an unused neighbour of the same level is fine as long as that neighbour's
// parent is in use: one level of difference is what the stitched edges cover. If the parent is
// unused as well, the area is at least two levels coarser and is split until the parent is drawn.
// A neighbour that is its tree's root has no parent to test.
void PatchLodRenderer::fixCracks(PatchLodNode& node) {
    if (node.state == kPatchUnused) {
        return;
    }
    if (node.state == kPatchSplit) {
        for (int32_t i = 0; i < 4; ++i) {
            fixCracks(childNode(node, i));
        }
        return;
    }
    static constexpr int32_t kStepX[4] = {-1, 1, 0, 0};
    static constexpr int32_t kStepZ[4] = {0, 0, 1, -1};
    for (int32_t i = 0; i < 4; ++i) {
        PatchLodRenderer* owner = nullptr;
        PatchLodNode* other = findNodeWithOwner(node.x + kStepX[i], node.z + kStepZ[i], node.level, owner);
        if (other == nullptr || owner == nullptr || other->state != kPatchUnused ||
            other->level == owner->levels) {
            continue;
        }
        PatchLodNode* coarser = owner->findNode(other->x / 2, other->z / 2, other->level + 1);
        if (coarser != nullptr && coarser->state == kPatchUnused) {
            owner->forceSplitParent(*coarser);
        }
    }
}

void PatchLodRenderer::fixCracksFromRoot() {
    // The kept states already contain the splits of the earlier pass.
    if (choiceReused) {
        return;
    }
    if (PatchLodNode* top = root()) {
        fixCracks(*top);
    }
}

// ---- buffers and draws ----

VertexBuffer* PatchLodRenderer::acquireVertexBuffer() {
    // A pooled buffer still holds the data of the node that gave it up. It comes back to the pool
    // only through a node's vertexBuffer, so the caller has to store it there. Null when the pool
    // is empty and there is no device.
    if (!bufferPool.empty()) {
        VertexBuffer* buffer = bufferPool.back();
        bufferPool.popBack();
        return buffer;
    }
    GraphicsDevice* device = getGraphicsDevice();
    return device != nullptr ? device->createVertexBuffer() : nullptr;
}

void PatchLodRenderer::releaseNodeBuffer(PatchLodNode& node) {
    if (node.vertexBuffer == nullptr) {
        return;
    }
    bufferPool.pushBack(node.vertexBuffer);
    // A node without a buffer has nothing to refill. Callers that want a refill set the flags
    // after this call.
    node.flags = static_cast<uint8_t>(node.flags & ~(kPatchRebuildVertices | kPatchRebuildIndices));
    node.vertexBuffer = nullptr;
}

// Follows previousState and not state, since the buffers belong to the nodes drawn by the last
// mesh walk and the new choice has already cleared state below a drawn node.
void PatchLodRenderer::releaseSubtreeBuffers(PatchLodNode& node) {
    if (node.previousState == kPatchDrawn) {
        releaseNodeBuffer(node);
    } else if (node.previousState == kPatchSplit && node.level > 0) {
        for (int32_t i = 0; i < 4; ++i) {
            releaseSubtreeBuffers(childNode(node, i));
        }
    }
    node.previousState = kPatchUnused;
}

void PatchLodRenderer::prepareNodeMesh(PatchLodNode& node) {
    releaseNodeBuffer(node);
    if (const TerrainDataAsset* data = resolveTerrainData()) {
        node.renderBounds = data->heightGrid.computePatchBounds(node.x, node.z, node.level);
    }
    node.flags = static_cast<uint8_t>(node.flags | kPatchRebuildVertices | kPatchRebuildIndices);
}

// Handles the change from previousState to state. A newly drawn node is prepared in full, a node
// that stays drawn refills only what changed, and nodes that stop being drawn give their buffers
// back, whether they were merged into this node or split into its children.
void PatchLodRenderer::updateNodeMeshes(PatchLodNode& node, bool submit) {
    if (node.state == kPatchDrawn) {
        // A kept choice keeps every neighbour's state, so the edges stay as they were.
        const int32_t mask =
            choiceReused && node.previousState == kPatchDrawn ? node.edgeMask : edgeMask(node);
        if (node.previousState != kPatchDrawn) {
            prepareNodeMesh(node);
            node.edgeMask = mask;
        } else {
            // While the error is pending, the vertices are marked again at each walk.
            if (node.geometricError == kPatchErrorPending) {
                node.flags = static_cast<uint8_t>(node.flags | kPatchRebuildVertices);
            }
            if (mask != node.edgeMask) {
                node.flags = static_cast<uint8_t>(node.flags | kPatchRebuildIndices);
                node.edgeMask = mask;
            }
        }
        ++drawnNodeCount;
        vertexRefillCount += (node.flags & kPatchRebuildVertices) != 0 ? 1 : 0;
        indexRefillCount += (node.flags & kPatchRebuildIndices) != 0 ? 1 : 0;
        if (submit) {
            submitNode(node);
        }
        if (node.previousState == kPatchSplit && node.level > 0) {
            for (int32_t i = 0; i < 4; ++i) {
                releaseSubtreeBuffers(childNode(node, i));
            }
        }
    } else if (node.state == kPatchSplit) {
        if (node.previousState == kPatchDrawn) {
            // The buffer reaches the pool before the children are visited.
            releaseNodeBuffer(node);
        }
        for (int32_t i = 0; i < 4; ++i) {
            updateNodeMeshes(childNode(node, i), submit);
        }
    } else {
        if (node.previousState == kPatchSplit && node.level > 0) {
            for (int32_t i = 0; i < 4; ++i) {
                releaseSubtreeBuffers(childNode(node, i));
            }
        } else if (node.previousState == kPatchDrawn) {
            releaseNodeBuffer(node);
        }
    }
    // Comes last because the branches above still need the old value.
    node.previousState = node.state;
}

void PatchLodRenderer::updateMeshes() {
    drawnNodeCount = 0;
    vertexRefillCount = 0;
    indexRefillCount = 0;
    if (PatchLodNode* top = root()) {
        updateNodeMeshes(*top, false);
    }
}

// The materials are fetched before the walk because submitNode reads them from the members.
// Without layerMaterials they stay null instead of keeping the previous call's pointers.
void PatchLodRenderer::render(Camera* cameraValue, int32_t layerValue, bool castShadowsValue,
                              Material* material) {
    layer = layerValue;
    camera = cameraValue;
    castShadows = castShadowsValue ? 1 : 0;
    passMaterialCount = 0;
    passMaterials = nullptr;
    baseMaterial = nullptr;
    if (layerMaterials != nullptr) {
        passMaterials = layerMaterials->getPassMaterials(material, passMaterialCount);
        baseMaterial = layerMaterials->getBaseMaterial(material);
    }
    drawnNodeCount = 0;
    vertexRefillCount = 0;
    indexRefillCount = 0;
    if (PatchLodNode* top = root()) {
        updateNodeMeshes(*top, true);
    }
}

void PatchLodRenderer::submitNode(PatchLodNode& node) {
    Matrix4x4 matrix;
    matrix.setTranslation(position);
    auto queue = [&](Material* material) {
        TerrainPatchDrawItem* item = createTerrainPatchDrawItem(matrix, node.renderBounds, material, layer,
                                                                castShadows != 0, true, camera);
        if (item != nullptr) {
            // The item gets the address of a node inside the array, which rebuild makes stale.
            item->setPatch(this, &node);
            item->setLightmapIndex(lightmapIndex);
        }
    };
    // A near node gets one item per pass material; one without pass materials falls back to the
    // base material like a far node.
    if ((node.flags & kPatchNear) != 0 && passMaterials != nullptr && passMaterialCount > 0) {
        for (int32_t i = 0; i < passMaterialCount; ++i) {
            queue(passMaterials[i]);
        }
    } else {
        queue(baseMaterial);
    }
}

} // namespace vireo
