// The counted shape of a streaming-buffer chunk's draw, shared by the buffers that count by the chunk's kind.

#include "gfx/device/DynamicVertexBuffer.h"

#include "gfx/device/DeviceTypes.h"

namespace vireo {

void dynamicChunkDrawShape(const DynamicVertexBuffer& chunk, int32_t& topology, int32_t& count) {
    const int32_t vertices = static_cast<int32_t>(chunk.vertexCount);
    const int32_t indices = static_cast<int32_t>(chunk.indexCount);
    switch (chunk.topology) {
    case 1:
        topology = kTopologyTriangleStrip;
        count = vertices;
        break;
    case 2:
        topology = kTopologyQuads;
        count = vertices;
        break;
    case 3:
        topology = kTopologyTriangleStrip;
        count = indices;
        break;
    case 4:
        topology = kTopologyLines;
        count = indices;
        break;
    case 5:
        topology = kTopologyPoints;
        count = indices;
        break;
    default:
        topology = kTopologyTriangles;
        count = indices;
        break;
    }
}

} // namespace vireo
