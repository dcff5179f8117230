#pragma once
// The Direct3D 9 device's geometry: D3D9VertexBuffer (a mesh's streams and 16-bit indices in native
// buffers), D3D9DynamicVertexBuffer (streamed chunks in one dynamic vertex and one dynamic index buffer,
// appended without overwriting until full), the process-wide shared index buffer that converted quads and
// callers' indices are drawn from, the quad index buffer and the default colour stream.
//
// A draw's index space is at most kD3D9SharedIndexLimit indices: longer draws go out in batches of whole
// primitives (a strip's next batch starts again with the two vertices that join it to the one before).
// Default-pool objects (the dynamic streams, the dynamic buffer, the shared index buffer) go before a
// device reset and are made again on next use; managed ones survive it.

#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/VertexBuffer.h"
#include "host/ComHolder.h"
#include "host/d3d9/D3D9Types.h"

#include <cstdint>

namespace vireo {

namespace host {
class IDirect3DVertexBuffer9;
class IDirect3DIndexBuffer9;
class IDirect3DVertexDeclaration9;
} // namespace host

class D3D9GraphicsDevice;

// The most indices one draw takes from the shared index buffer.
inline constexpr uint32_t kD3D9SharedIndexLimit = 64000;
// The shared index buffer's smallest capacity in bytes.
inline constexpr uint32_t kD3D9SharedIndexMinimumBytes = 32768;
// The quads the dynamic buffer's quad index buffer holds, and its bytes.
inline constexpr uint32_t kD3D9QuadIndexBufferQuads = 16380;
inline constexpr uint32_t kD3D9QuadIndexBufferBytes = kD3D9QuadIndexBufferQuads * 6 * 2;
// The default colour stream's bytes (every byte 255: white for each vertex at stride 4).
inline constexpr uint32_t kD3D9DefaultColorStreamBytes = 0x40000;
// The dynamic buffer's first capacities.
inline constexpr uint32_t kD3D9DynamicVertexBytes = 0x100000;
inline constexpr uint32_t kD3D9DynamicIndexBytes = 0x10000;
// The vertices a chunk of 0 vertices gets room for.
inline constexpr uint32_t kD3D9EmptyChunkVertices = 8;

// The native primitive type of a topology (0 triangles, 1 strip, 2 quads, 3 lines, 4 line strip, 5 points;
// quads as triangle lists) and its primitives for n indices (0 for another topology).
host::D3DPRIMITIVETYPE d3d9PrimitiveTypeFor(int32_t topology);
uint32_t d3d9PrimitiveCountFor(int32_t topology, uint32_t indexCount);

// Fills quads x 6 indices: quad q gives 4q+1, 4q+2, 4q, 4q+2, 4q+3, 4q.
void fillD3D9QuadIndices(uint16_t* indices, uint32_t quads);

// Room for indexCount indices (at most kD3D9SharedIndexLimit) in the shared buffer, locked: the pointer,
// the bytes handed out and the buffer; null (logged) when it cannot be had. The caller unlocks the buffer,
// draws from sharedIndexStart() and then advances with advanceSharedIndexSpace.
uint16_t* acquireSharedIndexSpace(uint32_t indexCount, uint32_t* bytes);
host::IDirect3DIndexBuffer9* getSharedIndexBuffer();
// The first index of the space handed out last.
uint32_t sharedIndexStart();
void advanceSharedIndexSpace(uint32_t bytes);
// Releases the shared buffer (device loss, destruction); capacity and offset become 0.
void releaseSharedIndexBuffer();

class D3D9VertexBuffer final : public VertexBuffer {
public:
    explicit D3D9VertexBuffer(D3D9GraphicsDevice& device);
    ~D3D9VertexBuffer() override;

    void updateVertexData(const VertexDataDescriptor& data) override;
    void updateIndexData(const IndexDataDescriptor& indices) override;
    void draw(const VertexInputBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
              int32_t topology, uint32_t firstVertex, uint32_t vertexCount) override;
    void drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                           int32_t topology, uint32_t rangeBegin, uint32_t rangeEnd,
                           uint32_t drawnVertexCount) override;
    bool lockStream(StreamWriteWindow& window, int stream) override;
    void unlockStream(int stream) override;
    bool isStreamLocked(int stream) const override;
    // True when a stream in use has no native buffer (a reset took its dynamic one).
    bool isVertexDataLost() const override;
    // Releases the dynamic streams (they live in the default pool, which a reset empties).
    void handleDeviceReset() override;
    void releaseDeviceObjects() override;
    int32_t deviceMemoryBytes() const override;

    // The native calls made by the last draw (batches of the shared index space count one each).
    uint32_t lastDrawCalls = 0;

private:
    // Binds the streams and the declaration for a draw; false when there is nothing to draw from.
    bool bindStreams(const VertexInputBindings& bindings);
    void releaseStream(int stream);
    void releaseIndices();
    // Draws quads (a, b, c, d) as triangles through the shared buffer, in batches of whole quads.
    void drawQuadsThroughSharedIndices(const uint16_t* quads, uint32_t indexCount, uint32_t firstVertex,
                                       uint32_t vertexCount);
    // Draws the caller's indices through the shared buffer in batches of whole primitives.
    void drawIndicesThroughSharedIndices(const uint16_t* indices, uint32_t indexCount, int32_t topology,
                                         uint32_t firstVertex, uint32_t vertexCount);
    void countDraw(int32_t topology, uint32_t indexCount, uint32_t vertexCount);

    D3D9GraphicsDevice& m_device;
    host::ComHolder<host::IDirect3DVertexBuffer9> m_streamBuffers[kVertexStreamCount];
    uint32_t m_streamBytes[kVertexStreamCount] = {};
    host::ComHolder<host::IDirect3DIndexBuffer9> m_indexBuffer;
    uint32_t m_indexBytes = 0;
    uint32_t m_vertexCount = 0;
    VertexChannelLayout m_layout{};
    host::IDirect3DVertexDeclaration9* m_declaration = nullptr;
    host::IDirect3DVertexDeclaration9* m_declarationWithColor = nullptr;
};

class D3D9DynamicVertexBuffer final : public DynamicVertexBuffer {
public:
    D3D9DynamicVertexBuffer(D3D9GraphicsDevice& device, uint32_t vertexCapacity, uint32_t indexCapacity);
    ~D3D9DynamicVertexBuffer() override;

    bool getChunk(uint32_t channelMask, uint32_t vertexCount, uint32_t indexCount, uint32_t topology,
                  void** outVertices, uint16_t** outIndices) override;
    void releaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void drawChunk(const VertexInputBindings& bindings) override;
    void releaseDeviceObjects() override;

    uint32_t vertexCapacity() const { return m_vertexCapacity; }
    uint32_t vertexWriteOffset() const { return m_vertexOffset; }
    uint32_t indexWriteOffset() const { return m_indexOffset; }

private:
    bool isIndexed(uint32_t topology) const { return topology != 1 && topology != 2; }
    bool lockVertices(uint32_t bytes, void** out);
    bool lockIndices(uint32_t count, uint16_t** out);
    bool createQuadIndexBuffer();
    void drawChunkPrimitives();

    D3D9GraphicsDevice& m_device;
    uint32_t m_vertexCapacity;
    uint32_t m_vertexOffset = 0;
    uint32_t m_indexCapacity;
    uint32_t m_indexOffset = 0;
    host::ComHolder<host::IDirect3DVertexBuffer9> m_vertexBuffer;
    host::ComHolder<host::IDirect3DIndexBuffer9> m_indexBuffer;
    host::IDirect3DVertexDeclaration9* m_declaration = nullptr;
    uint32_t m_declarationMask = 0;
    uint32_t m_firstVertex = 0;
    uint32_t m_firstIndex = 0;
    host::ComHolder<host::IDirect3DIndexBuffer9> m_quadIndices;
    uint8_t m_quadIndicesFailed = 0;
};

} // namespace vireo
