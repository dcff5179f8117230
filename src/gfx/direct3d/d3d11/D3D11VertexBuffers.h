#pragma once
// The Direct3D 11 device's geometry: D3D11VertexBuffer (a mesh's streams and 16-bit indices in native
// buffers, written through staging copies unless dynamic), D3D11DynamicVertexBuffer (streamed chunks in one
// dynamic vertex and one dynamic index buffer, appended without overwriting until full), and the shared
// draw plumbing: the topology cache, the process-wide shared index buffer that converted quads and callers'
// indices are drawn from, the immutable quad index buffer and the default white colour stream.
//
// A draw through the shared index space takes at most kD3D11SharedIndexLimit indices: longer ones go out
// in batches of whole primitives (a strip's next batch starts again with the two indices that join it to
// the one before), so no index is drawn that was not written and none is left out.

#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/VertexBuffer.h"
#include "host/ComHolder.h"

#include <cstdint>

namespace vireo {

namespace host {
class ID3D11Buffer;
class ID3D11DeviceContext;
} // namespace host

class D3D11GraphicsDevice;
struct VertexInputBindings;

// The most indices one draw takes from the shared index buffer, and the buffer's smallest capacity.
inline constexpr uint32_t kD3D11SharedIndexLimit = 64000;
inline constexpr uint32_t kD3D11SharedIndexMinimumBytes = 32768;
// The quad index buffer: 16,380 quads of six indices.
inline constexpr uint32_t kD3D11QuadIndexBufferQuads = 16380;
inline constexpr uint32_t kD3D11QuadIndexBufferBytes = kD3D11QuadIndexBufferQuads * 6 * 2;
// The default colour stream: 262,144 bytes of 255 (white at stride 4).
inline constexpr uint32_t kD3D11DefaultColorBytes = 262144;
// The dynamic buffer's first capacities, and the vertices a chunk of none gets room for.
inline constexpr uint32_t kD3D11DynamicVertexBytes = 0x100000;
inline constexpr uint32_t kD3D11DynamicIndexBytes = 0x10000;
inline constexpr uint32_t kD3D11EmptyChunkVertices = 8;

// Mesh topologies: triangles, strip, quads, lines, line strip, points.
inline constexpr int32_t kD3D11TopologyTriangles = 0;
inline constexpr int32_t kD3D11TopologyStrip = 1;
inline constexpr int32_t kD3D11TopologyQuads = 2;
inline constexpr int32_t kD3D11TopologyLines = 3;
inline constexpr int32_t kD3D11TopologyLineStrip = 4;
inline constexpr int32_t kD3D11TopologyPoints = 5;

// Primitives of n indices of the topology (0 for another).
uint32_t d3d11PrimitiveCount(int32_t topology, uint32_t n);
// How many of `available` indices one batch takes (whole primitives, a strip's batch even), and how many a
// batch repeats from the end of the one before.
uint32_t d3d11BatchIndices(int32_t topology, uint32_t available);
uint32_t d3d11BatchOverlap(int32_t topology);
// Quad q gives 4q+1, 4q+2, 4q, 4q+2, 4q+3, 4q.
void fillD3D11QuadIndices(uint16_t* indices, uint32_t quads);

// Sets the topology (cached); false when it cannot be drawn (with hull or domain programs active a patch
// list stands for triangles).
bool setD3D11PrimitiveTopology(int32_t topology, D3D11GraphicsDevice& device,
                               host::ID3D11DeviceContext* context);
// The cached topology forgotten (the device's state invalidation).
void forgetD3D11PrimitiveTopology();

// Room for count indices (at most kD3D11SharedIndexLimit) in the shared buffer, mapped; outBytes takes the
// bytes handed out. Null (logged) when it cannot be had. The caller unmaps, draws from
// d3d11SharedIndexStart() and then advances.
uint16_t* mapD3D11SharedIndexSpace(uint32_t count, uint32_t* outBytes);
void unmapD3D11SharedIndexBuffer();
host::ID3D11Buffer* getD3D11SharedIndexBuffer();
uint32_t d3d11SharedIndexStart();
void advanceD3D11SharedIndexSpace(uint32_t bytes);
// The shared index buffer and the default colour buffer released.
void releaseD3D11SharedIndexBuffers();
// The immutable white colour stream (made on first use; null when it cannot be).
host::ID3D11Buffer* getD3D11DefaultColorBuffer();
uint32_t d3d11SharedIndexCapacity();

class D3D11VertexBuffer final : public VertexBuffer {
public:
    explicit D3D11VertexBuffer(D3D11GraphicsDevice& device);
    ~D3D11VertexBuffer() override;

    void updateVertexData(const VertexDataDescriptor& data) override;
    void updateIndexData(const IndexDataDescriptor& indices) override;
    void draw(const VertexInputBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
              int32_t topology, uint32_t firstVertex, uint32_t vertexCount) override;
    void drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                           int32_t topology, uint32_t rangeBegin, uint32_t rangeEnd,
                           uint32_t drawnVertexCount) override;
    bool lockStream(StreamWriteWindow& window, int stream) override;
    void unlockStream(int stream) override;
    void setIndexMode(bool volatileIndices) override;
    void releaseDeviceObjects() override;
    int32_t deviceMemoryBytes() const override;
    // The vertex buffers are also stream-output targets from their next creation on.
    void useAsDeviceOutput() override { m_streamOutput = 1; }
    void bindAsStreamOutput();
    void unbindStreamOutput();
    // The native buffer of the stream (null: none made).
    host::ID3D11Buffer* streamBuffer(int stream) const { return m_buffers[stream]; }

    // The native draw calls the last draw made (batches count one each).
    uint32_t lastDrawCalls = 0;

private:
    bool bindStreams(const VertexInputBindings& bindings);
    void releaseStream(int stream);
    void releaseIndices();
    void drawThroughSharedIndices(const uint16_t* indices, uint32_t indexCount, int32_t topology,
                                  uint32_t vertexCount);
    void drawQuadsThroughSharedIndices(const uint16_t* quads, uint32_t indexCount, uint32_t vertexCount);
    void countDraw(int32_t topology, uint32_t indexCount, uint32_t vertexCount);

    D3D11GraphicsDevice& m_device;
    host::ComHolder<host::ID3D11Buffer> m_buffers[kVertexStreamCount];
    VertexChannelLayout m_layout{};
    host::ComHolder<host::ID3D11Buffer> m_staging[kVertexStreamCount];
    uint32_t m_streamBytes[kVertexStreamCount] = {};
    host::ComHolder<host::ID3D11Buffer> m_indexBuffer;
    host::ComHolder<host::ID3D11Buffer> m_indexStaging;
    uint16_t* m_indexCopy = nullptr;
    uint32_t m_indexCopyCount = 0;
    uint32_t m_indexBytes = 0;
    uint32_t m_vertexCount = 0;
    uint8_t m_streamOutput = 0;
};

class D3D11DynamicVertexBuffer final : public DynamicVertexBuffer {
public:
    D3D11DynamicVertexBuffer(D3D11GraphicsDevice& device, uint32_t vertexCapacity, uint32_t indexCapacity);
    ~D3D11DynamicVertexBuffer() override;

    bool getChunk(uint32_t channelMask, uint32_t vertexCount, uint32_t indexCount, uint32_t topology,
                  void** outVertices, uint16_t** outIndices) override;
    void releaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void drawChunk(const VertexInputBindings& bindings) override;
    void releaseDeviceObjects() override;

    uint32_t vertexCapacity() const { return m_vertexCapacity; }
    uint32_t vertexWriteOffset() const { return m_vertexOffset; }
    uint32_t indexWriteOffset() const { return m_indexOffset; }
    // The immutable quad index buffer, made on first use (null when it cannot be).
    host::ID3D11Buffer* quadIndexBuffer() { return createQuadIndexBuffer() ? m_quadIndices : nullptr; }

private:
    static bool isIndexed(uint32_t kind) { return kind != 1 && kind != 2; }
    bool createQuadIndexBuffer();

    D3D11GraphicsDevice& m_device;
    uint32_t m_vertexCapacity;
    uint32_t m_vertexOffset = 0;
    uint32_t m_indexCapacity;
    uint32_t m_indexOffset = 0;
    host::ComHolder<host::ID3D11Buffer> m_vertexBuffer;
    host::ComHolder<host::ID3D11Buffer> m_indexBuffer;
    uint32_t m_baseVertex = 0;
    uint32_t m_baseIndex = 0;
    host::ComHolder<host::ID3D11Buffer> m_quadIndices;
};

} // namespace vireo
