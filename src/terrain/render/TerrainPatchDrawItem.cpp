/*
 * Draws terrain patches from queued one-frame items and fills their vertex buffers as late as
 * possible. createTerrainPatchDrawItem puts an item on a camera's list or the scene's, the creator
 * ties it to a node with setPatch, and drawSubMesh later refills what the node's flags ask for and
 * issues the draw. Buffer, flags and draw range live in the node, not in the item, so the next
 * frame's item for an unchanged node draws without refilling. The items' memory comes from a pool
 * shared by the whole process, which can be released only while no item is live.
 */
#include "terrain/render/TerrainPatchDrawItem.h"

#include "core/memory/FixedSizeAllocator.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/VertexBuffer.h"
#include "gfx/device/VertexChannels.h"
#include "gfx/mesh/MeshRenderers.h"
#include "math/VertexInputBindings.h"
#include "render/Camera.h"
#include "render/lighting/RendererScene.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainMemory.h"
#include "terrain/render/PatchIndexLists.h"
#include "terrain/render/PatchLodRenderer.h"

#include <new>

namespace vireo {

namespace {

constexpr uint32_t kPatchItemPoolPageSize = 16384;
// Position, normal, and both texture coordinates reading the same data.
constexpr uint32_t kPatchVertexChannelMask = 0x1b;

struct PatchItemPool {
    FixedSizeAllocator* blocks = nullptr;
    int32_t live = 0;
};
PatchItemPool g_patchItemPool;

// A camera's own list comes first; the scene's list serves only when no camera is given, and the
// result is null only when there is no scene either.
RendererDrawList* patchItemListFor(Camera* camera) {
    if (camera != nullptr) {
        return &camera->getQueuedDraws();
    }
    RendererScene* scene = getRendererScene();
    return scene != nullptr ? &scene->getQueuedDraws() : nullptr;
}

// The descriptor only points at the vertices, so they must stay allocated until the buffer update
// has read them. The channel offsets follow TerrainPatchVertex: 3 floats of position end at byte
// 12, 3 of normal at byte 24. A change to that struct has to be repeated here.
VertexDataDescriptor patchVertexDescriptor(const TerrainPatchVertex* vertices) {
    VertexDataDescriptor descriptor{};
    auto channel = [](uint8_t offset, uint8_t dimension) {
        return VertexChannelDesc{0, offset, static_cast<uint8_t>(kVertexFormatFloat), dimension};
    };
    descriptor.layout.channels[kVertexChannelPosition] = channel(0, 3);
    descriptor.layout.channels[kVertexChannelNormal] = channel(12, 3);
    descriptor.layout.channels[kVertexChannelTexCoord0] = channel(24, 2);
    descriptor.layout.channels[kVertexChannelTexCoord1] = channel(24, 2);
    descriptor.streams[0].channelMask = kPatchVertexChannelMask;
    descriptor.streams[0].offset = 0;
    descriptor.streams[0].stride = static_cast<uint8_t>(sizeof(TerrainPatchVertex));
    descriptor.data = vertices;
    // Rounds the size up to a multiple of 16. 289 vertices of 32 bytes are 9248 bytes, already 578
    // times 16, so nothing is added and the size equals what buildPatchVertices allocates.
    descriptor.dataSize =
        static_cast<uint32_t>((kPatchVertexCount * sizeof(TerrainPatchVertex) + 15) & ~size_t{15});
    descriptor.vertexCount = kPatchVertexCount;
    return descriptor;
}

} // namespace

// The pool is made by the first allocation, and again by the first one after a release.
void* TerrainPatchDrawItem::operator new(size_t size) {
    if (g_patchItemPool.blocks == nullptr) {
        g_patchItemPool.blocks = VIREO_NEW(FixedSizeAllocator, kMemLabelTerrain, 0, "TerrainPatchDrawItem",
                                           static_cast<uint32_t>(sizeof(TerrainPatchDrawItem)),
                                           kPatchItemPoolPageSize, kMemLabelTerrain);
    }
    void* block = g_patchItemPool.blocks->allocate(size);
    if (block == nullptr) {
        // This operator new may throw, so a new expression does not test its result for null:
        // returning null would run the constructor on a null address. The live count rises only
        // after this check.
        throw std::bad_alloc();
    }
    ++g_patchItemPool.live;
    return block;
}

void TerrainPatchDrawItem::operator delete(void* block) {
    if (block == nullptr) {
        return;
    }
    if (g_patchItemPool.blocks != nullptr) {
        g_patchItemPool.blocks->release(block);
    }
    --g_patchItemPool.live;
}

// Does nothing while items are live, because their blocks lie in the pool; the caller has to call
// again once they are gone.
void releaseTerrainPatchDrawItemPool() {
    if (g_patchItemPool.live == 0 && g_patchItemPool.blocks != nullptr) {
        VIREO_DELETE(g_patchItemPool.blocks, kMemLabelTerrain);
        g_patchItemPool.blocks = nullptr;
    }
}

int32_t getLiveTerrainPatchDrawItemCount() {
    return g_patchItemPool.live;
}

// The list is looked up before the item is allocated, so a failure leaves nothing to free. setup
// has to come before append, which files the item under its layer. The returned item has no node
// yet: until setPatch is called, drawing it does nothing.
TerrainPatchDrawItem* createTerrainPatchDrawItem(const Matrix4x4& matrix, const CenterExtentBox& bounds,
                                                 Material* material, int32_t layer, bool castShadows,
                                                 bool receiveShadows, Camera* camera) {
    RendererDrawList* list = patchItemListFor(camera);
    if (list == nullptr) {
        return nullptr;
    }
    auto* item = new TerrainPatchDrawItem();
    item->setMesh(nullptr, 0);
    item->setup(matrix, bounds, material, layer, castShadows, receiveShadows);
    list->append(item, item->layer);
    return item;
}

// Neighbouring patches of one level compute the same samples on their shared edge. At level 1 the
// step s is 2: patch x = 0 ends at (0 + 16) * 2 = 32, and patch x = 1 starts at (16 + 0) * 2 = 32.
void fillPatchVertices(const TerrainHeightGrid& grid, int32_t x, int32_t z, int32_t level,
                       const PatchLodRenderer* renderer, TerrainPatchVertex* out) {
    const int32_t s = 1 << level;
    // Dividing by width - 1 puts the last sample at exactly 1: with 513 samples, sample 512 gives
    // 512 / 512. A grid one sample wide gets 0 instead of a division by zero.
    const float inverseWidth = grid.width > 1 ? 1.0f / static_cast<float>(grid.width - 1) : 0.0f;
    const float inverseHeight = grid.height > 1 ? 1.0f / static_cast<float>(grid.height - 1) : 0.0f;
    for (int32_t i = 0; i < kPatchVertexSide; ++i) {
        for (int32_t j = 0; j < kPatchVertexSide; ++j) {
            const int32_t si = (kHeightGridPatchIntervals * x + i) * s;
            const int32_t sj = (kHeightGridPatchIntervals * z + j) * s;
            TerrainPatchVertex& v = out[kPatchVertexSide * i + j];
            v.position[0] = static_cast<float>(si) * grid.scale.x;
            v.position[1] = grid.getHeight(si, sj);
            v.position[2] = static_cast<float>(sj) * grid.scale.z;
            const Vector3 n = grid.getSampleNormalAcross(si, sj, renderer);
            v.normal[0] = n.x;
            v.normal[1] = n.y;
            v.normal[2] = n.z;
            v.uv[0] = static_cast<float>(si) * inverseWidth;
            v.uv[1] = static_cast<float>(sj) * inverseHeight;
        }
    }
}

void buildPatchVertices(const TerrainHeightGrid& grid, VertexBuffer& buffer, PatchDrawRange& range, int32_t x,
                        int32_t z, int32_t level, const PatchLodRenderer* renderer) {
    // 9 KB of vertices: too large for the stack scratch the device path allows, so the heap serves.
    auto* vertices = static_cast<TerrainPatchVertex*>(
        VIREO_MALLOC_ALIGNED(kMemLabelTerrain, kPatchVertexCount * sizeof(TerrainPatchVertex), 32));
    fillPatchVertices(grid, x, z, level, renderer, vertices);
    buffer.updateVertexData(patchVertexDescriptor(vertices));
    // The scratch vertices can go now because the buffer update has finished with them. Only the
    // vertex count of the range is set here; the index fields belong to uploadPatchIndices.
    VIREO_FREE(kMemLabelTerrain, vertices);
    range.vertexCount = kPatchVertexCount;
}

// The index list depends on the edge mask alone, so a changed neighbour level needs new indices
// but no new vertices. The list is not freed here. The descriptor takes the topology as a bit, the
// draw range as a plain value.
void uploadPatchIndices(VertexBuffer& buffer, PatchDrawRange& range, int32_t edgeMask) {
    int32_t count = 0;
    const uint16_t* indices = getPatchIndices(edgeMask, count);
    buffer.updateIndexData(
        IndexDataDescriptor{indices, static_cast<uint32_t>(count), 1u << kTopologyTriangleStrip});
    range.indexCount = static_cast<uint32_t>(count);
    range.topology = static_cast<uint32_t>(kTopologyTriangleStrip);
}

// Each flag is cleared only after its refill is done, so an early return keeps the request and the
// next draw tries again.
void TerrainPatchDrawItem::drawSubMesh(int32_t) {
    if (patchRenderer == nullptr || patchNode == nullptr) {
        return;
    }
    PatchLodNode& node = *patchNode;
    // Taking a buffer does not set the rebuild flags. A node without a buffer must therefore
    // already have both set, or it would be drawn with whatever the buffer held before.
    if (node.vertexBuffer == nullptr) {
        node.vertexBuffer = patchRenderer->acquireVertexBuffer();
        if (node.vertexBuffer == nullptr) {
            return;
        }
    }
    if ((node.flags & kPatchRebuildVertices) != 0) {
        const TerrainDataAsset* data = patchRenderer->resolveTerrainData();
        // The terrain data is needed only for a refill; a node whose vertices are current draws
        // without resolving it.
        if (data == nullptr || data->heightGrid.isEmpty()) {
            return;
        }
        buildPatchVertices(data->heightGrid, *node.vertexBuffer, node.drawRange, node.x, node.z, node.level,
                           patchRenderer);
        // The bounds come from the same heights as the vertices, so both are renewed together.
        node.renderBounds = data->heightGrid.computePatchBounds(node.x, node.z, node.level);
        node.flags = static_cast<uint8_t>(node.flags & ~kPatchRebuildVertices);
    }
    if ((node.flags & kPatchRebuildIndices) != 0) {
        uploadPatchIndices(*node.vertexBuffer, node.drawRange, node.edgeMask);
        node.flags = static_cast<uint8_t>(node.flags & ~kPatchRebuildIndices);
    }
    // The property block goes to the device just before the draw that uses it. Without a device
    // the block is skipped, but the draw call is still made.
    if (propertyBlock != nullptr) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->setMaterialPropertyBlock(propertyBlock);
        }
    }
    const PatchDrawRange& range = node.drawRange;
    node.vertexBuffer->draw(makeDefaultMeshBindings(kPatchVertexChannelMask), range.firstIndexByte,
                            range.indexCount, static_cast<int32_t>(range.topology), range.firstVertex,
                            range.vertexCount);
}

} // namespace vireo
