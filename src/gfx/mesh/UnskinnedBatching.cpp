/*
 * Draws a run of unskinned renderers' items by walking it from left to right. At each position it
 * measures how many following items can join the first, tries a static batch, then a dynamic
 * batch, and otherwise draws the item alone. The run length functions hold the joining rules, and
 * the batch functions rely on them by taking their items as already matched. The device's inverse
 * scale is shared state: a dynamic batch sets it to 1, so a single draw first restores the value
 * the run began with.
 */
#include "gfx/mesh/UnskinnedBatching.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/mesh/ImmediateDrawing.h"

#include <algorithm>

namespace vireo {

namespace {

// Read for each batch head in drawUnskinnedRun. drawDynamicBatch does not look at it, so a direct
// caller has to check it first.
bool gDynamicBatching = true;

// What the joining rules compare and add up for one item. It can be partly filled when
// itemGeometry returns false, so its values count only after true.
struct ItemGeometry {
    Mesh* mesh = nullptr;
    VertexBuffer* buffer = nullptr;
    uint32_t availableChannels = 0;
    int32_t subMesh = 0;
    int32_t topology = 0;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
};

// The cast is unchecked: a record whose renderer is of another class must not get here. A null
// renderer gives null.
UnskinnedRenderer* meshRendererOf(const RenderBatchItem& item) {
    return item.renderer != nullptr ? static_cast<UnskinnedRenderer*>(static_cast<Renderer*>(item.renderer))
                                    : nullptr;
}

// The item's mesh, buffer and clamped sub-mesh; false when the mesh or its device buffer is missing.
bool itemGeometry(const RenderBatchItem& item, uint32_t channels, ItemGeometry& out) {
    UnskinnedRenderer* renderer = meshRendererOf(item);
    if (renderer == nullptr) {
        return false;
    }
    out.mesh = renderer->getMeshToDraw();
    // A mesh without sub-meshes must leave here, because the clamp below would otherwise get an
    // upper bound of -1 under its lower bound of 0.
    if (out.mesh == nullptr || out.mesh->getSubMeshCount() == 0) {
        return false;
    }
    out.buffer = out.mesh->getGpuBufferForChannels(out.mesh->getChannelMask());
    if (out.buffer == nullptr) {
        return false;
    }
    // The channels that the pass asks for and the buffer also holds. For a pass mask of 0x7,
    // buffers holding 0xF and 0x3 give 0x7 and 0x3, and such items do not share a batch.
    out.availableChannels = out.mesh->gpuBufferChannels & channels;
    out.subMesh = std::clamp(item.subsetIndex, 0, out.mesh->getSubMeshCount() - 1);
    const SubMesh& sub = out.mesh->subMeshes[static_cast<size_t>(out.subMesh)];
    out.topology = sub.topology;
    out.indexCount = out.mesh->getSubMeshIndexCountInBuffer(out.subMesh);
    out.vertexCount = sub.vertexCount;
    return true;
}

// Key 0 stands for an item outside static batches; an item without a renderer gets it too.
int32_t staticKeyOf(const RenderBatchItem& item) {
    const UnskinnedRenderer* renderer = meshRendererOf(item);
    return renderer != nullptr ? renderer->getStaticBatchKey() : 0;
}

// The length of the static batch that starts at first (1 when nothing follows that can join it).
int32_t staticRunLength(const RenderBatchItem* items, int32_t first, int32_t count, uint32_t channels,
                        const ItemGeometry& head) {
    const int32_t key = staticKeyOf(items[first]);
    // Strips need extra indices where they are joined: 1 is counted for the head and 3 for each
    // later item. Strips of 10 and 7 indices count as 10 + 1 = 11, then 11 + 7 + 3 = 21. Other
    // topologies add nothing.
    const uint32_t stripExtra = head.topology == kMeshTopologyTriangleStrip ? 3 : 0;
    uint32_t indexTotal = head.indexCount + (stripExtra != 0 ? 1 : 0);
    int32_t end = first + 1;
    for (; end < count; ++end) {
        const RenderBatchItem& item = items[end];
        ItemGeometry next;
        // The order of the tests matters: itemGeometry fills next, so the comparisons that read it
        // must stay behind it. The first item that fails ends the run, as only neighbours are
        // merged and the draw order is kept.
        if (item.transformKind != items[first].transformKind || staticKeyOf(item) != key ||
            !itemGeometry(item, channels, next) || next.topology != head.topology ||
            next.buffer != head.buffer || next.availableChannels != head.availableChannels ||
            indexTotal + next.indexCount + stripExtra > static_cast<uint32_t>(kMaxBatchIndices)) {
            break;
        }
        indexTotal += next.indexCount + stripExtra;
    }
    return end - first;
}

// The dynamic batch that starts at first: its length and vertex and index totals.
int32_t dynamicRunLength(const RenderBatchItem* items, int32_t first, int32_t count, uint32_t channels,
                         const ItemGeometry& head, uint32_t& vertexTotal, uint32_t& indexTotal) {
    const uint32_t stripExtra = head.topology == kMeshTopologyTriangleStrip ? 3 : 0;
    vertexTotal = head.vertexCount;
    indexTotal = head.indexCount + (stripExtra != 0 ? 1 : 0);
    int32_t end = first + 1;
    for (; end < count; ++end) {
        const RenderBatchItem& item = items[end];
        ItemGeometry next;
        // Unlike in a static run, the buffers may differ, since the vertices are copied. Followers
        // must have static key 0. canDynamicBatch comes before the vertex sum and limits
        // next.vertexCount to 300, so that sum cannot wrap around.
        if (item.transformKind != items[first].transformKind || staticKeyOf(item) != 0 ||
            !itemGeometry(item, channels, next) || next.topology != head.topology ||
            !canDynamicBatch(*next.mesh, channels, next.vertexCount) ||
            vertexTotal + next.vertexCount > kMaxDynamicBatchVertices ||
            indexTotal + next.indexCount + stripExtra > static_cast<uint32_t>(kMaxBatchIndices) ||
            next.availableChannels != head.availableChannels) {
            break;
        }
        vertexTotal += next.vertexCount;
        indexTotal += next.indexCount + stripExtra;
    }
    return end - first;
}

// An item drawn by itself gets back the inverse scale the run began with (a batch before it set 1).
void drawItemAlone(const RenderBatchItem& item, const VertexInputBindings& passBinding, uint32_t channels,
                   float runInverseScale) {
    ItemGeometry geometry;
    if (!itemGeometry(item, channels, geometry)) {
        return;
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->setInverseScale(runInverseScale);
        device->setWorldMatrixAndType(item.worldMatrix, static_cast<uint32_t>(item.transformKind));
    }
    drawMeshSubMesh(passBinding, *geometry.mesh, geometry.subMesh);
}

} // namespace

// Adds up bits in pairs, then nibbles, then bytes; the multiplication gathers the four byte counts
// in the top byte. For 0x2B the steps give 0x16, 0x13 and 0x04, and the result is 4.
uint32_t countBits32(uint32_t value) {
    value = value - ((value >> 1) & 0x55555555u);
    value = (value & 0x33333333u) + ((value >> 2) & 0x33333333u);
    value = (value + (value >> 4)) & 0x0F0F0F0Fu;
    return (value * 0x01010101u) >> 24;
}

// Both limits apply: 3 channels allow the full 300 vertices, 4 channels allow 900 / 4 = 225 and 6
// allow 150. The vertex limit is tested first, which also keeps the product small enough not to
// overflow.
bool canDynamicBatch(const Mesh& mesh, uint32_t channels, uint32_t vertexCount) {
    return mesh.streamLayout == 0 && !mesh.indexBuffer.empty() &&
           vertexCount <= kMaxDynamicBatchSubMeshVertices &&
           vertexCount * countBits32(channels) <= kMaxDynamicBatchVertexChannels;
}

// Apart from the first item, renderers and meshes are not checked for null here, so the items must
// come from a run that staticRunLength accepted.
bool drawStaticBatch(VertexBuffer* vertexBuffer, const RenderBatchItem* items, int32_t count,
                     const VertexInputBindings& passBinding) {
    GraphicsDevice* device = getGraphicsDevice();
    if (count < 2 || device == nullptr || vertexBuffer == nullptr || items[0].renderer == nullptr) {
        return false;
    }
    Mesh* mesh = meshRendererOf(items[0])->getMeshToDraw();
    if (mesh == nullptr || mesh->getSubMeshCount() == 0) {
        return false;
    }
    IndexBufferSource indexSource;
    mesh->makeIndexBufferSource(indexSource);
    if (indexSource.indices == nullptr) {
        return false;
    }
    const int32_t head = std::clamp(items[0].subsetIndex, 0, mesh->getSubMeshCount() - 1);
    device->beginDynamicBatch(passBinding, mesh->subMeshes[static_cast<size_t>(head)].topology);
    IndexSource indices;
    indices.data = indexSource.indices;
    // The indices are 16 bits wide, hence two bytes each. The data pointer is the first mesh's
    // while the byte offset below is each item's own, so those offsets must be valid within the
    // first mesh's index data.
    indices.byteSize = indexSource.indexCount * 2u;
    for (int32_t i = 0; i < count; ++i) {
        Mesh* itemMesh = meshRendererOf(items[i])->getMeshToDraw();
        const int32_t s = std::clamp(items[i].subsetIndex, 0, itemMesh->getSubMeshCount() - 1);
        const SubMesh& sub = itemMesh->subMeshes[static_cast<size_t>(s)];
        indices.byteOffset = sub.firstByte;
        device->addToDynamicBatch(static_cast<int32_t>(sub.firstVertex),
                                  static_cast<int32_t>(sub.vertexCount), indices,
                                  static_cast<int32_t>(itemMesh->getSubMeshIndexCountInBuffer(s)));
    }
    // One matrix and one transform kind, the first item's, serve the whole batch, so the vertices
    // of all items must be right under that matrix.
    device->endDynamicBatch(vertexBuffer, items[0].worldMatrix, items[0].transformKind);
    mesh->cpuFence = device->insertCpuFence();
    mesh->fencePending = 1;
    return true;
}

void setDynamicBatchingEnabled(bool enabled) {
    gDynamicBatching = enabled;
}

bool isDynamicBatchingEnabled() {
    return gDynamicBatching;
}

bool drawDynamicBatch(const RenderBatchItem* items, int32_t count, uint32_t totalVertices,
                      uint32_t totalIndices, const VertexInputBindings& passBinding, uint32_t channels,
                      int32_t topology) {
    GraphicsDevice* device = getGraphicsDevice();
    if (count < 2 || device == nullptr) {
        return false;
    }
    // Refusals have to come before beginDynamicBufferBatch: on false the caller draws the first
    // item by itself, which is right only while nothing has been appended.
    if (device->restrictsDynamicBatches != 0 && (passBinding.passFlags & kPassRestrictedDynamicBatch) != 0) {
        return false;
    }
    // One fence serves the whole batch; each mesh whose data is appended below is marked with it.
    const int32_t fence = device->insertCpuFence();
    device->beginDynamicBufferBatch(passBinding, channels, static_cast<int32_t>(totalVertices),
                                    static_cast<int32_t>(totalIndices), topology);
    int32_t kind = 0;
    for (int32_t i = 0; i < count; ++i) {
        ItemGeometry geometry;
        // A skipped item adds nothing, so the totals given to the device are upper bounds on what
        // is appended.
        if (!itemGeometry(items[i], channels, geometry)) {
            continue;
        }
        Mesh& mesh = *geometry.mesh;
        VertexDataDescriptor vertices;
        mesh.makeVertexBufferSource(vertices, channels);
        IndexBufferSource indexSource;
        mesh.makeIndexBufferSource(indexSource);
        if (indexSource.indices == nullptr || geometry.vertexCount == 0 || geometry.indexCount == 0) {
            continue;
        }
        mesh.cpuFence = fence;
        mesh.fencePending = 1;
        const SubMesh& sub = mesh.subMeshes[static_cast<size_t>(geometry.subMesh)];
        IndexSource indices;
        indices.data = indexSource.indices;
        indices.byteOffset = sub.firstByte;
        indices.byteSize = indexSource.indexCount * 2u;
        device->appendMeshToDynamicBuffer(items[i].worldMatrix, vertices,
                                          static_cast<int32_t>(sub.firstVertex),
                                          static_cast<int32_t>(geometry.vertexCount), indices, 0,
                                          static_cast<int32_t>(geometry.indexCount));
        kind = items[i].transformKind;
    }
    // The merged normals are no longer uniformly scaled.
    if ((kind & kTransformKindUniformScale) != 0) {
        kind = (kind & ~kTransformKindUniformScale) | kTransformKindNonUniformScale;
    }
    // The merged vertices are in world space already.
    device->setInverseScale(1.0f);
    device->endDynamicBufferBatch(kind);
    device->insertCpuFence();
    return true;
}

void drawUnskinnedRun(const RenderBatchItem* items, int32_t count, const VertexInputBindings& passBinding) {
    const uint32_t channels = passBinding.channelMask;
    GraphicsDevice* device = getGraphicsDevice();
    // Must be read before the loop, because the first dynamic batch overwrites it with 1.
    const float runInverseScale = device != nullptr ? device->getInverseScale() : 1.0f;
    int32_t position = 0;
    while (position < count) {
        ItemGeometry head;
        // Items that have nothing to draw are passed over. Each path through the loop moves
        // position on by at least one, so the walk ends.
        if (!itemGeometry(items[position], channels, head)) {
            ++position;
            continue;
        }
        if (staticKeyOf(items[position]) != 0) {
            const int32_t length = staticRunLength(items, position, count, channels, head);
            if (length >= 2 && drawStaticBatch(head.buffer, items + position, length, passBinding)) {
                position += length;
                continue;
            }
        }
        // A head with a static key also gets here when its static batch was too short or refused.
        // If this batch is refused as well, only the head is drawn alone, and the next item is
        // measured as a new head.
        if (gDynamicBatching && head.topology != kMeshTopologyLineStrip &&
            canDynamicBatch(*head.mesh, channels, head.vertexCount) &&
            head.indexCount < static_cast<uint32_t>(kMaxBatchIndices)) {
            uint32_t vertexTotal = 0, indexTotal = 0;
            const int32_t length =
                dynamicRunLength(items, position, count, channels, head, vertexTotal, indexTotal);
            if (length >= 2 && vertexTotal != 0 && indexTotal != 0 &&
                drawDynamicBatch(items + position, length, vertexTotal, indexTotal, passBinding, channels,
                                 head.topology)) {
                position += length;
                continue;
            }
        }
        drawItemAlone(items[position], passBinding, channels, runInverseScale);
        ++position;
    }
}

// RenderBatchItem is another name for BatchRecord, so the records pass through unconverted.
void drawMeshRendererBatch(const BatchRecord* records, int32_t count,
                           const VertexInputBindings& passBinding) {
    drawUnskinnedRun(records, count, passBinding);
}

} // namespace vireo
