#pragma once
// Mesh in the form a renderer needs to draw one: local bounds, the device vertex buffer that holds the
// vertices and indices, and the index range of each sub-mesh. The mesh asset (data, channels, uploads,
// skinning) extends it.

#include "core/containers/DynamicArray.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/device/VertexBuffer.h"
#include "math/Bounds.h"
#include "math/VertexInputBindings.h"

#include <cstdint>

namespace vireo {

inline constexpr MemoryLabel kMemLabelMeshData = 58;

// One sub-mesh: its 16-bit indices in the buffer and the vertex range they refer to.
struct SubMeshRange {
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kTopologyTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

struct Mesh {
    Mesh() : subMeshes(kMemLabelMeshData) {}

    int32_t getSubMeshCount() const { return static_cast<int32_t>(subMeshes.size()); }

    CenterExtentBox localBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // Owned by whoever made it through GraphicsDevice::createVertexBuffer; null: nothing to draw.
    VertexBuffer* vertexBuffer = nullptr;
    DynamicArray<SubMeshRange> subMeshes;
};

// Draws one sub-mesh with the pass's vertex input bindings; nothing without a buffer or for an index
// outside the sub-mesh list.
inline void drawMeshSubMesh(const VertexInputBindings& bindings, Mesh& mesh, int32_t subMeshIndex) {
    if (mesh.vertexBuffer == nullptr || subMeshIndex < 0 || subMeshIndex >= mesh.getSubMeshCount()) {
        return;
    }
    const SubMeshRange& range = mesh.subMeshes[static_cast<size_t>(subMeshIndex)];
    mesh.vertexBuffer->draw(bindings, range.firstIndexByte, range.indexCount, range.topology,
                            range.firstVertex, range.vertexCount);
}

} // namespace vireo
