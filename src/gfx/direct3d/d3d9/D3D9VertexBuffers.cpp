/*
 * Keeps mesh and dynamic geometry in native Direct3D 9 buffers and turns the engine's topologies
 * into native draws. A mesh draw binds its streams, updates the device state and then draws.
 * Quads, which the interface has no primitive for, and indices supplied by the caller pass through
 * one process-wide ring of 16-bit indices, in batches when they exceed its limit. Each batch has
 * to go in the order acquire, unlock, draw, advance. The dynamic buffer has rings of its own:
 * getChunk locks space, releaseChunk fixes the real counts and moves the offsets, and drawChunk
 * draws the last chunk.
 */
#include "gfx/direct3d/d3d9/D3D9VertexBuffers.h"

#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "host/d3d9/D3D9Interfaces.h"
#include "math/VertexInputBindings.h"

#include <algorithm>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

// The topologies of VertexBuffer draws.
constexpr int32_t kBuffersTriangles = 0;
constexpr int32_t kBuffersStrip = 1;
// Has no native counterpart: index lists of this topology are expanded to two triangles per quad
// before they are drawn.
constexpr int32_t kBuffersQuads = 2;
constexpr int32_t kBuffersLines = 3;
constexpr int32_t kBuffersLineStrip = 4;
constexpr int32_t kBuffersPoints = 5;
constexpr uint32_t kBuffersIndicesPerQuad = 4;
constexpr uint32_t kBuffersTriangleIndicesPerQuad = 6;
// The quads of one batch through the shared space.
constexpr uint32_t kBuffersQuadsPerBatch = kD3D9SharedIndexLimit / kBuffersTriangleIndicesPerQuad;
// Bit of an index descriptor's topology mask that asks for read access (a quad sub-mesh, converted on the
// CPU).
constexpr uint32_t kBuffersQuadTopologyBit = 1u << kBuffersQuads;
// The usage of dynamic native buffers.
constexpr uint32_t kBuffersDynamicUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;

// A ring that successive draws append to. Capacity and offset are in bytes; the offset is where
// the next batch goes unless it no longer fits.
struct SharedIndexBuffer {
    ComHolder<IDirect3DIndexBuffer9> buffer;
    uint32_t capacity = 0;
    uint32_t offset = 0;
};

SharedIndexBuffer g_sharedIndices;

// Registers a native object under its address. buffersUntrack must be called with the same address
// before the object is released, since the address may then be given to another object.
void buffersTrack(const void* object, uint32_t bytes) {
    trackExternalAllocation(ExternalAllocationKind::NativeObject, reinterpret_cast<uintptr_t>(object), bytes,
                            nullptr, __FILE__, __LINE__);
}

void buffersUntrack(const void* object) {
    untrackExternalAllocation(ExternalAllocationKind::NativeObject, reinterpret_cast<uintptr_t>(object),
                              __FILE__, __LINE__);
}

// Untracks while the pointer is still at hand, then lets the reference go. An empty holder is left
// alone, so releasing twice does nothing more.
template <typename Buffer> void buffersRelease(ComHolder<Buffer>& buffer) {
    if (buffer != nullptr) {
        buffersUntrack(buffer);
        buffer.reset();
    }
}

// How many of `available` indices of the topology one batch takes: whole primitives only, and a strip's
// batch an even count so that the next starts with the same winding.
uint32_t buffersBatchIndices(int32_t topology, uint32_t available) {
    // Triangles and lines drop an incomplete primitive: 100 triangle indices give 99. Points and
    // line strips can be cut at any index and take the full count.
    const uint32_t count = std::min(available, kD3D9SharedIndexLimit);
    switch (topology) {
    case kBuffersTriangles:
        return count - count % 3;
    case kBuffersLines:
    case kBuffersStrip:
        return count - count % 2;
    default:
        return count;
    }
}

// The indices a strip's next batch repeats from the end of the one before.
uint32_t buffersBatchOverlap(int32_t topology) {
    // A line strip cut after index 99 must start again at 99, or the line from 99 to 100 would be
    // missing. Separate primitives share nothing and repeat nothing.
    return topology == kBuffersStrip ? 2u : (topology == kBuffersLineStrip ? 1u : 0u);
}

} // namespace

// Quads fall to the default with plain triangles, as they are triangles by the time they are
// drawn.
D3DPRIMITIVETYPE d3d9PrimitiveTypeFor(int32_t topology) {
    switch (topology) {
    case kBuffersStrip:
        return D3DPT_TRIANGLESTRIP;
    case kBuffersLines:
        return D3DPT_LINELIST;
    case kBuffersLineStrip:
        return D3DPT_LINESTRIP;
    case kBuffersPoints:
        return D3DPT_POINTLIST;
    default:
        return D3DPT_TRIANGLELIST;
    }
}

// Twelve indices make 4 triangles, 10 strip triangles, 3 quads of 2 triangles each, 6 lines or 11
// strip lines. For quads the division comes first, so 7 indices count one quad, 2 triangles. An
// unknown topology counts 0.
uint32_t d3d9PrimitiveCountFor(int32_t topology, uint32_t n) {
    switch (topology) {
    case kBuffersTriangles:
        return n / 3;
    case kBuffersStrip:
        return n >= 2 ? n - 2 : 0;
    case kBuffersQuads:
        return n / 4 * 2;
    case kBuffersLines:
        return n / 2;
    case kBuffersLineStrip:
        return n >= 1 ? n - 1 : 0;
    case kBuffersPoints:
        return n;
    default:
        return 0;
    }
}

// ---- the shared index buffer ----

uint16_t* acquireSharedIndexSpace(uint32_t indexCount, uint32_t* bytes) {
    *bytes = std::min(indexCount, kD3D9SharedIndexLimit) * 2;
    // By now *bytes holds the size to be locked, capped at kD3D9SharedIndexLimit indices, and is
    // set even if null is returned. Callers split longer lists beforehand, because the cap would
    // cut them.
    IDirect3DDevice9* native = getD3D9Device();
    if (native == nullptr) {
        return nullptr;
    }
    // Small requests still create a buffer of the minimum size, so that the next ones can be
    // appended instead of needing a new buffer.
    const uint32_t needed = *bytes < kD3D9SharedIndexMinimumBytes - 1 ? kD3D9SharedIndexMinimumBytes : *bytes;
    if (g_sharedIndices.buffer == nullptr || g_sharedIndices.capacity < needed) {
        releaseSharedIndexBuffer();
        const HRESULT result =
            native->CreateIndexBuffer(needed, kBuffersDynamicUsage, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                      g_sharedIndices.buffer.put(), nullptr);
        if (FAILED(result)) {
            logPrintf("Direct3D 9: the shared index buffer of %u bytes could not be created (%s)\n", needed,
                      d3d9ResultName(result));
            g_sharedIndices.buffer = nullptr;
            return nullptr;
        }
        buffersTrack(g_sharedIndices.buffer, needed);
        g_sharedIndices.capacity = needed;
        g_sharedIndices.offset = 0;
    }
    void* data = nullptr;
    HRESULT result = D3D_OK;
    // A batch that fits goes behind the earlier ones; NOOVERWRITE promises not to touch indices
    // the device may still be reading. Otherwise DISCARD supplies fresh memory and the ring
    // restarts at 0. With capacity 1000 and offset 900, a request of 100 bytes is locked at 900,
    // while one of 200 discards.
    if (g_sharedIndices.offset + *bytes > g_sharedIndices.capacity) {
        result = g_sharedIndices.buffer->Lock(0, *bytes, &data, D3DLOCK_DISCARD);
        g_sharedIndices.offset = 0;
    } else {
        result = g_sharedIndices.buffer->Lock(g_sharedIndices.offset, *bytes, &data, D3DLOCK_NOOVERWRITE);
    }
    if (FAILED(result)) {
        logPrintf("Direct3D 9: the shared index buffer could not be locked for %u bytes (%s)\n", *bytes,
                  d3d9ResultName(result));
        return nullptr;
    }
    return static_cast<uint16_t*>(data);
}

// The pointer is borrowed and changes whenever acquireSharedIndexSpace has to grow the buffer, so
// it is fetched again after each acquire.
IDirect3DIndexBuffer9* getSharedIndexBuffer() {
    return g_sharedIndices.buffer;
}

// Converts the byte offset to an index number: 600 bytes is index 300. It is right only between
// acquiring a batch, which may reset the offset, and advancing past it.
uint32_t sharedIndexStart() {
    return g_sharedIndices.offset / 2;
}

// Kept apart from acquiring so that sharedIndexStart still names the batch while it is drawn. It
// needs the byte count acquireSharedIndexSpace returned; a smaller one would let the next
// NOOVERWRITE lock overlap this batch.
void advanceSharedIndexSpace(uint32_t bytes) {
    g_sharedIndices.offset += bytes;
}

// The buffer is in the default pool, whose resources must be gone before a Direct3D 9 device can
// be reset. The next acquire creates a new one.
void releaseSharedIndexBuffer() {
    buffersRelease(g_sharedIndices.buffer);
    g_sharedIndices.capacity = 0;
    g_sharedIndices.offset = 0;
}

// ---- mesh buffers ----

D3D9VertexBuffer::D3D9VertexBuffer(D3D9GraphicsDevice& device) : m_device(device) {}

// Releasing explicitly, instead of leaving it to the holders, also takes the buffers out of the
// allocation tracking.
D3D9VertexBuffer::~D3D9VertexBuffer() {
    releaseDeviceObjects();
}

// The size and the lock flag go with the buffer: deviceMemoryBytes then counts nothing for the
// stream, and a late unlockStream does not reach for a buffer that is gone.
void D3D9VertexBuffer::releaseStream(int stream) {
    buffersRelease(m_streamBuffers[stream]);
    m_streamBytes[stream] = 0;
    streamLocked[stream] = 0;
}

void D3D9VertexBuffer::releaseIndices() {
    buffersRelease(m_indexBuffer);
    m_indexBytes = 0;
}

void D3D9VertexBuffer::releaseDeviceObjects() {
    for (int stream = 0; stream < kVertexStreamCount; ++stream) {
        releaseStream(stream);
    }
    releaseIndices();
}

// Takes over the layout, stream descriptions and vertex count, and the contents if there are any.
// A native buffer is kept while its byte size stays the same and is replaced otherwise. With null
// data the buffers are only allocated, to be filled through lockStream.
void D3D9VertexBuffer::updateVertexData(const VertexDataDescriptor& data) {
    IDirect3DDevice9* native = getD3D9Device();
    for (int stream = 0; stream < kVertexStreamCount; ++stream) {
        streams[stream] = data.streams[stream];
        // A stride of 32 with 100 vertices gives 3200 bytes. An unused stream has stride 0, gives
        // 0 and is released below.
        const uint32_t bytes = static_cast<uint32_t>(streams[stream].stride) * data.vertexCount;
        if (bytes == 0 || native == nullptr) {
            releaseStream(stream);
            continue;
        }
        // Volatile streams get dynamic buffers in the default pool, which can be discarded on each
        // write but do not survive a device reset. The others go to the managed pool, which the
        // runtime restores itself.
        const bool dynamic = streamMode[stream] == kVertexStreamVolatile;
        if (m_streamBuffers[stream] == nullptr || m_streamBytes[stream] != bytes) {
            releaseStream(stream);
            const HRESULT result = native->CreateVertexBuffer(
                bytes, dynamic ? kBuffersDynamicUsage : D3DUSAGE_WRITEONLY, 0,
                dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, m_streamBuffers[stream].put(), nullptr);
            if (FAILED(result)) {
                logPrintf("Direct3D 9: a vertex stream of %u bytes could not be created (%s)\n", bytes,
                          d3d9ResultName(result));
                m_streamBuffers[stream] = nullptr;
                continue;
            }
            buffersTrack(m_streamBuffers[stream], bytes);
            m_streamBytes[stream] = bytes;
        }
        if (data.data == nullptr) {
            continue;
        }
        void* locked = nullptr;
        // The zero offset and size lock the whole buffer. Discarding is allowed for dynamic
        // buffers only, so a managed one is locked without flags.
        const HRESULT result = m_streamBuffers[stream]->Lock(0, 0, &locked, dynamic ? D3DLOCK_DISCARD : 0);
        if (FAILED(result)) {
            logPrintf("Direct3D 9: a vertex stream of %u bytes could not be locked (%s)\n", bytes,
                      d3d9ResultName(result));
            continue;
        }
        copyStreamData(&data, locked, stream);
        m_streamBuffers[stream]->Unlock();
    }
    m_layout = data.layout;
    // Both declarations belong to the old layout. The one with added colour is not rebuilt here;
    // bindStreams makes it when a draw first needs it.
    m_declaration = nullptr;
    m_declarationWithColor = nullptr;
    m_declaration = m_device.getVertexDeclaration(m_layout);
    m_vertexCount = data.vertexCount;
}

// Replaces the whole index list. A null or empty list, or a missing device, releases the buffer
// instead.
void D3D9VertexBuffer::updateIndexData(const IndexDataDescriptor& indices) {
    const uint32_t bytes = indices.indices != nullptr ? indices.indexCount * 2 : 0;
    IDirect3DDevice9* native = getD3D9Device();
    if (bytes == 0 || native == nullptr) {
        releaseIndices();
        return;
    }
    if (m_indexBuffer == nullptr || m_indexBytes != bytes) {
        releaseIndices();
        // draw reads quad indices back on the CPU to expand them, which a write-only buffer does
        // not support. A topology mask of 5 (triangles and quads) has bit 2 set and so gets a
        // readable buffer.
        const uint32_t usage = (indices.topologyMask & kBuffersQuadTopologyBit) != 0 ? 0 : D3DUSAGE_WRITEONLY;
        const HRESULT result = native->CreateIndexBuffer(bytes, usage, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                                         m_indexBuffer.put(), nullptr);
        if (FAILED(result)) {
            logPrintf("Direct3D 9: an index buffer of %u bytes could not be created (%s)\n", bytes,
                      d3d9ResultName(result));
            m_indexBuffer = nullptr;
            return;
        }
        buffersTrack(m_indexBuffer, bytes);
    }
    m_indexBytes = bytes;
    void* locked = nullptr;
    const HRESULT result = m_indexBuffer->Lock(0, 0, &locked, 0);
    if (FAILED(result)) {
        logPrintf("Direct3D 9: an index buffer of %u bytes could not be locked (%s)\n", bytes,
                  d3d9ResultName(result));
        return;
    }
    std::memcpy(locked, indices.indices, bytes);
    m_indexBuffer->Unlock();
}

// Opens a whole stream for writing and describes it in the window, with the vertex count of the
// last updateVertexData. A volatile stream loses its old contents, so the caller has to write all
// its vertices. On failure the window is left untouched. Pair it with unlockStream before drawing.
bool D3D9VertexBuffer::lockStream(StreamWriteWindow& window, int stream) {
    if (stream < 0 || stream >= kVertexStreamCount || m_streamBuffers[stream] == nullptr) {
        logPrintf("Direct3D 9: vertex stream %d has no buffer to write\n", stream);
        return false;
    }
    void* locked = nullptr;
    const HRESULT result = m_streamBuffers[stream]->Lock(
        0, 0, &locked, streamMode[stream] == kVertexStreamVolatile ? D3DLOCK_DISCARD : 0);
    if (FAILED(result)) {
        logPrintf("Direct3D 9: vertex stream %d could not be locked (%s)\n", stream, d3d9ResultName(result));
        return false;
    }
    streamLocked[stream] = 1;
    window = StreamWriteWindow{locked, streams[stream].channelMask, streams[stream].stride, m_vertexCount};
    return true;
}

// The flag makes an unmatched call do nothing, also after releaseStream has dropped the buffer and
// cleared the flag.
void D3D9VertexBuffer::unlockStream(int stream) {
    if (stream < 0 || stream >= kVertexStreamCount || streamLocked[stream] == 0) {
        return;
    }
    streamLocked[stream] = 0;
    m_streamBuffers[stream]->Unlock();
}

bool D3D9VertexBuffer::isStreamLocked(int stream) const {
    return stream >= 0 && stream < kVertexStreamCount && streamLocked[stream] != 0;
}

// A stream described as carrying channels but without a native buffer has lost its data, as after
// handleDeviceReset or a failed creation. updateVertexData has to supply it again.
bool D3D9VertexBuffer::isVertexDataLost() const {
    for (int stream = 0; stream < kVertexStreamCount; ++stream) {
        if (streams[stream].channelMask != 0 && m_streamBuffers[stream] == nullptr) {
            return true;
        }
    }
    return false;
}

// Only volatile streams are in the default pool and must go for the reset; managed streams and the
// index buffer stay. The stream descriptions are kept, which is how isVertexDataLost then notices
// the gap.
void D3D9VertexBuffer::handleDeviceReset() {
    for (int stream = 0; stream < kVertexStreamCount; ++stream) {
        if (streamMode[stream] == kVertexStreamVolatile) {
            releaseStream(stream);
        }
    }
}

// Adds up the sizes requested for this mesh's own buffers. The shared index ring is not part of
// it.
int32_t D3D9VertexBuffer::deviceMemoryBytes() const {
    uint32_t bytes = m_indexBytes;
    for (uint32_t streamBytes : m_streamBytes) {
        bytes += streamBytes;
    }
    return static_cast<int32_t>(bytes);
}

// Binds the mesh's streams and picks the vertex declaration. False tells the caller to skip the
// draw: there is no device, no stream or no declaration.
bool D3D9VertexBuffer::bindStreams(const VertexInputBindings& bindings) {
    IDirect3DDevice9* native = getD3D9Device();
    if (native == nullptr) {
        return false;
    }
    int freeStream = -1;
    bool any = false;
    for (int stream = 0; stream < kVertexStreamCount; ++stream) {
        if (m_streamBuffers[stream] != nullptr) {
            native->SetStreamSource(static_cast<uint32_t>(stream), m_streamBuffers[stream], 0,
                                    streams[stream].stride);
            any = true;
        } else {
            // Remembers a stream number without a buffer, the highest one, for the substitute
            // colours below.
            freeStream = stream;
        }
    }
    if (!any) {
        logPrintf("Direct3D 9: a vertex buffer without streams was drawn\n");
        return false;
    }
    IDirect3DVertexDeclaration9* declaration = m_declaration;
    const bool needsColor = (bindings.channelMask & (1u << kVertexChannelColor)) != 0;
    const bool hasColor = m_layout.channels[kVertexChannelColor].dimension != 0;
    // The draw reads vertex colours that the mesh does not have. The device's default colour
    // stream stands in for them, bound to the free stream number.
    if (needsColor && !hasColor) {
        IDirect3DVertexBuffer9* white = m_device.getDefaultColorStream();
        if (freeStream < 0) {
            VIREO_REPORT_ERROR(
                "Direct3D 9: a draw needs vertex colours, but all four streams of the buffer are "
                "in use; it is drawn without them");
        } else if (white != nullptr) {
            if (m_declarationWithColor == nullptr) {
                // The mesh's layout plus a colour channel at offset 0 of the free stream. The
                // declaration made from it is cached until the next updateVertexData.
                VertexChannelLayout withColor = m_layout;
                withColor.channels[kVertexChannelColor] =
                    VertexChannelDesc{static_cast<uint8_t>(freeStream), 0,
                                      static_cast<uint8_t>(vertexChannelFormat(kVertexChannelColor)), 1};
                m_declarationWithColor = m_device.getVertexDeclaration(withColor);
            }
            // Each vertex takes one colour of 4 bytes, hence the stride.
            native->SetStreamSource(static_cast<uint32_t>(freeStream), white, 0, 4);
            declaration = m_declarationWithColor;
        }
    }
    native->SetVertexDeclaration(declaration);
    return declaration != nullptr;
}

// Reports the primitives of the whole draw, however many batches it took, together with the native
// calls in lastDrawCalls, so it must run after them. Nothing is added while a dynamic batch is
// being drawn.
void D3D9VertexBuffer::countDraw(int32_t topology, uint32_t indexCount, uint32_t vertexCount) {
    if (!GraphicsDevice::isDrawingDynamicBatch()) {
        m_device.addDrawStats(static_cast<int32_t>(d3d9PrimitiveCountFor(topology, indexCount)),
                              static_cast<int32_t>(vertexCount), static_cast<int32_t>(lastDrawCalls));
    }
}

// Draws a range of the mesh's own indices. The range starts at a byte offset, not at an index
// number, and its indices count from the start of the vertex streams.
void D3D9VertexBuffer::draw(const VertexInputBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
                            int32_t topology, uint32_t firstVertex, uint32_t vertexCount) {
    lastDrawCalls = 0;
    if (indexCount == 0) {
        return;
    }
    if (m_indexBuffer == nullptr) {
        logPrintf("Direct3D 9: a vertex buffer without indices was drawn\n");
        return;
    }
    // Computed in 64 bits because the doubling could wrap: 0x80000000 indices would come to 0
    // bytes in 32 bits and pass the check.
    if (static_cast<uint64_t>(firstIndexByte) + static_cast<uint64_t>(indexCount) * 2 > m_indexBytes) {
        logPrintf("Direct3D 9: a draw of %u indices from byte %u reaches past the %u bytes of its buffer\n",
                  indexCount, firstIndexByte, m_indexBytes);
        return;
    }
    if (!bindStreams(bindings)) {
        return;
    }
    // Comes after bindStreams, so a draw that cannot bind leaves the device state alone. The
    // channel bits must be in the key before prepareDraw.
    m_device.beforeDraw(false);
    m_device.updateFixedFunctionChannelBits(bindings);
    m_device.prepareDraw(false);
    IDirect3DDevice9* native = getD3D9Device();
    if (topology == kBuffersQuads) {
        void* quads = nullptr;
        // Rounds down to whole quads: 10 indices are 2 quads, so 8 indices or 16 bytes are read.
        const uint32_t quadBytes = indexCount / kBuffersIndicesPerQuad * kBuffersIndicesPerQuad * 2;
        // A lock size of zero can mean the whole buffer, so fewer than four indices end here.
        if (quadBytes == 0) {
            return;
        }
        const HRESULT result = m_indexBuffer->Lock(firstIndexByte, quadBytes, &quads, D3DLOCK_READONLY);
        if (FAILED(result)) {
            logPrintf("Direct3D 9: quad indices could not be read (%s)\n", d3d9ResultName(result));
            return;
        }
        // The mesh's index buffer stays locked while the batches are copied out of it. The draws
        // inside take their indices from the shared buffer, so they do not depend on the locked
        // one.
        drawQuadsThroughSharedIndices(static_cast<const uint16_t*>(quads), indexCount, firstVertex,
                                      vertexCount);
        m_indexBuffer->Unlock();
    } else {
        native->SetIndices(m_indexBuffer);
        // The base vertex is 0 because the indices are absolute; firstVertex and vertexCount only
        // name the range they may touch. The start is given in indices, so byte 120 becomes index
        // 60.
        native->DrawIndexedPrimitive(d3d9PrimitiveTypeFor(topology), 0, firstVertex, vertexCount,
                                     firstIndexByte / 2, d3d9PrimitiveCountFor(topology, indexCount));
        lastDrawCalls = 1;
    }
    countDraw(topology, indexCount, vertexCount);
}

// Expands quads into the shared ring, six indices for every four, and draws them as triangle
// lists. Leftover indices of an incomplete quad are ignored.
void D3D9VertexBuffer::drawQuadsThroughSharedIndices(const uint16_t* quads, uint32_t indexCount,
                                                     uint32_t firstVertex, uint32_t vertexCount) {
    IDirect3DDevice9* native = getD3D9Device();
    const uint32_t quadCount = indexCount / kBuffersIndicesPerQuad;
    for (uint32_t done = 0; done < quadCount;) {
        const uint32_t batch = std::min(quadCount - done, kBuffersQuadsPerBatch);
        uint32_t bytes = 0;
        uint16_t* shared = acquireSharedIndexSpace(batch * kBuffersTriangleIndicesPerQuad, &bytes);
        // Batches drawn before the failure stay drawn, and lastDrawCalls counts just those.
        if (shared == nullptr) {
            return;
        }
        expandQuadIndicesToTriangles(shared, static_cast<int>(bytes), quads + done * kBuffersIndicesPerQuad,
                                     static_cast<int>(batch));
        // The buffer has to be unlocked before the device can draw from it.
        getSharedIndexBuffer()->Unlock();
        // Set for each batch, because acquiring space may have replaced the buffer.
        native->SetIndices(getSharedIndexBuffer());
        native->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, firstVertex, vertexCount, sharedIndexStart(),
                                     batch * 2);
        // Comes after the draw, since sharedIndexStart reads the offset that this moves.
        advanceSharedIndexSpace(bytes);
        ++lastDrawCalls;
        done += batch;
    }
}

// Copies the caller's indices into the ring batch by batch. If a batch took the first 100 of 150
// line strip indices, the next would start at index 99 and take the remaining 51, giving 99 and 50
// lines, the 149 of the whole strip.
void D3D9VertexBuffer::drawIndicesThroughSharedIndices(const uint16_t* indices, uint32_t indexCount,
                                                       int32_t topology, uint32_t firstVertex,
                                                       uint32_t vertexCount) {
    IDirect3DDevice9* native = getD3D9Device();
    const uint32_t overlap = buffersBatchOverlap(topology);
    uint32_t start = 0;
    while (start < indexCount) {
        const uint32_t count = buffersBatchIndices(topology, indexCount - start);
        // A batch no longer than the overlap holds nothing new and would not move start forward,
        // so the loop would never end. It also stops here when a list has only part of a primitive
        // left, such as 2 triangle indices.
        if (count == 0 || count <= overlap) {
            break;
        }
        uint32_t bytes = 0;
        uint16_t* shared = acquireSharedIndexSpace(count, &bytes);
        if (shared == nullptr) {
            return;
        }
        std::memcpy(shared, indices + start, bytes);
        getSharedIndexBuffer()->Unlock();
        native->SetIndices(getSharedIndexBuffer());
        native->DrawIndexedPrimitive(d3d9PrimitiveTypeFor(topology), 0, firstVertex, vertexCount,
                                     sharedIndexStart(), d3d9PrimitiveCountFor(topology, count));
        advanceSharedIndexSpace(bytes);
        ++lastDrawCalls;
        if (start + count >= indexCount) {
            break;
        }
        start += count - overlap;
    }
}

// Draws the mesh's vertices with indices from the caller's memory, which are copied during the
// call. The vertices used lie from rangeBegin up to but not including rangeEnd. drawnVertexCount
// goes into the statistics alone and does not limit the draw.
void D3D9VertexBuffer::drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* indices,
                                         uint32_t indexCount, int32_t topology, uint32_t rangeBegin,
                                         uint32_t rangeEnd, uint32_t drawnVertexCount) {
    lastDrawCalls = 0;
    if (indices == nullptr || indexCount == 0 || rangeEnd <= rangeBegin) {
        return;
    }
    if (!bindStreams(bindings)) {
        return;
    }
    m_device.beforeDraw(false);
    m_device.updateFixedFunctionChannelBits(bindings);
    m_device.prepareDraw(false);
    if (topology == kBuffersQuads) {
        drawQuadsThroughSharedIndices(indices, indexCount, rangeBegin, rangeEnd - rangeBegin);
    } else {
        drawIndicesThroughSharedIndices(indices, indexCount, topology, rangeBegin, rangeEnd - rangeBegin);
    }
    countDraw(topology, indexCount, drawnVertexCount);
}

// ---- the dynamic buffer ----

D3D9DynamicVertexBuffer::D3D9DynamicVertexBuffer(D3D9GraphicsDevice& device, uint32_t vertexCapacity,
                                                 uint32_t indexCapacity)
    : m_device(device), m_vertexCapacity(vertexCapacity), m_indexCapacity(indexCapacity) {}

// The quad index buffer is managed and survives releaseDeviceObjects, so it is released
// separately.
D3D9DynamicVertexBuffer::~D3D9DynamicVertexBuffer() {
    releaseDeviceObjects();
    buffersRelease(m_quadIndices);
}

// Drops the two default-pool buffers, as a device reset demands. The capacities stay, so the next
// chunk creates buffers of the same size. Clearing locked makes a pending releaseChunk do nothing.
void D3D9DynamicVertexBuffer::releaseDeviceObjects() {
    buffersRelease(m_vertexBuffer);
    buffersRelease(m_indexBuffer);
    m_vertexOffset = 0;
    m_indexOffset = 0;
    locked = 0;
}

// Finds room for one chunk in the vertex ring and leaves its first vertex in m_firstVertex. The
// stride must be set and non-zero before the call, which getChunk takes care of.
bool D3D9DynamicVertexBuffer::lockVertices(uint32_t bytes, void** out) {
    IDirect3DDevice9* native = getD3D9Device();
    // Grows to twice the request, so a second chunk of that size can be appended before the ring
    // restarts: 3000 bytes against a capacity of 2000 give 6000.
    if (bytes > m_vertexCapacity) {
        m_vertexCapacity = bytes * 2;
        buffersRelease(m_vertexBuffer);
    }
    if (m_vertexBuffer == nullptr) {
        const HRESULT result = native->CreateVertexBuffer(m_vertexCapacity, kBuffersDynamicUsage, 0,
                                                          D3DPOOL_DEFAULT, m_vertexBuffer.put(), nullptr);
        if (FAILED(result)) {
            logPrintf("Direct3D 9: the dynamic vertex buffer of %u bytes could not be created (%s)\n",
                      m_vertexCapacity, d3d9ResultName(result));
            m_vertexBuffer = nullptr;
            return false;
        }
        buffersTrack(m_vertexBuffer, m_vertexCapacity);
        m_vertexOffset = 0;
    }
    // Rounds up to a multiple of the current stride, because draws address the chunk by vertex
    // number and the previous chunk may have had another stride. Offset 100 with stride 24 becomes
    // 120, which is vertex 5.
    m_vertexOffset = (m_vertexOffset + stride - 1) / stride * stride;
    HRESULT result = D3D_OK;
    // A chunk that ends exactly at the capacity still fits. Beyond that the ring restarts at 0 in
    // fresh memory, while draws already issued keep the old contents.
    if (static_cast<uint64_t>(m_vertexOffset) + bytes > m_vertexCapacity) {
        m_vertexOffset = 0;
        result = m_vertexBuffer->Lock(0, 0, out, D3DLOCK_DISCARD);
    } else {
        result = m_vertexBuffer->Lock(m_vertexOffset, bytes, out, D3DLOCK_NOOVERWRITE);
    }
    if (FAILED(result)) {
        logPrintf("Direct3D 9: the dynamic vertex buffer could not be locked for %u bytes (%s)\n", bytes,
                  d3d9ResultName(result));
        return false;
    }
    m_firstVertex = m_vertexOffset / stride;
    return true;
}

// The same scheme for 16-bit indices. No rounding is needed, since the offset only ever moves by
// whole indices.
bool D3D9DynamicVertexBuffer::lockIndices(uint32_t count, uint16_t** out) {
    IDirect3DDevice9* native = getD3D9Device();
    const uint32_t bytes = count * 2;
    if (bytes > m_indexCapacity) {
        // The capacity is in bytes, so four per index is twice the need: 500 indices take 1000
        // bytes and get 2000.
        m_indexCapacity = count * 4;
        buffersRelease(m_indexBuffer);
    }
    if (m_indexBuffer == nullptr) {
        const HRESULT result =
            native->CreateIndexBuffer(m_indexCapacity, kBuffersDynamicUsage, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                      m_indexBuffer.put(), nullptr);
        if (FAILED(result)) {
            logPrintf("Direct3D 9: the dynamic index buffer of %u bytes could not be created (%s)\n",
                      m_indexCapacity, d3d9ResultName(result));
            m_indexBuffer = nullptr;
            return false;
        }
        buffersTrack(m_indexBuffer, m_indexCapacity);
        m_indexOffset = 0;
    }
    void* data = nullptr;
    HRESULT result = D3D_OK;
    if (static_cast<uint64_t>(m_indexOffset) + bytes > m_indexCapacity) {
        m_indexOffset = 0;
        result = m_indexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD);
    } else {
        result = m_indexBuffer->Lock(m_indexOffset, bytes, &data, D3DLOCK_NOOVERWRITE);
    }
    if (FAILED(result)) {
        logPrintf("Direct3D 9: the dynamic index buffer could not be locked for %u bytes (%s)\n", bytes,
                  d3d9ResultName(result));
        return false;
    }
    *out = static_cast<uint16_t*>(data);
    m_firstIndex = m_indexOffset / 2;
    return true;
}

// Opens a chunk for writing. On success the caller fills it and calls releaseChunk with the counts
// really used, which must not exceed those asked for. On failure nothing stays locked and the
// returned pointers are null. An indexed kind with 0 indices succeeds without an index pointer.
bool D3D9DynamicVertexBuffer::getChunk(uint32_t mask, uint32_t vertices, uint32_t indices, uint32_t kind,
                                       void** outVertices, uint16_t** outIndices) {
    *outVertices = nullptr;
    if (outIndices != nullptr) {
        *outIndices = nullptr;
    }
    locked = 1;
    topology = kind;
    channelMask = mask;
    stride = vertexStrideForMask(mask);
    if (getD3D9Device() == nullptr || stride == 0) {
        locked = 0;
        return false;
    }
    // Chunks in a row with the same channels share one declaration; it is looked up again only
    // when the mask changes.
    if (mask != m_declarationMask || m_declaration == nullptr) {
        m_declaration = m_device.vertexDeclarationForChannels(mask);
        m_declarationMask = mask;
    }
    // A request for 0 vertices gets room for kD3D9EmptyChunkVertices, so the lock size is not
    // zero.
    const uint32_t count = vertices == 0 ? kD3D9EmptyChunkVertices : vertices;
    if (!lockVertices(count * stride, outVertices)) {
        *outVertices = nullptr;
        locked = 0;
        return false;
    }
    if (isIndexed(kind) && indices > 0) {
        uint16_t* indexPointer = nullptr;
        if (outIndices == nullptr || !lockIndices(indices, &indexPointer)) {
            // The vertices are already locked at this point, so they have to be unlocked again
            // before giving up.
            m_vertexBuffer->Unlock();
            *outVertices = nullptr;
            locked = 0;
            return false;
        }
        *outIndices = indexPointer;
    }
    return true;
}

// Closes the chunk and makes it drawable with the counts given. Without an open chunk it does
// nothing.
void D3D9DynamicVertexBuffer::releaseChunk(uint32_t vertices, uint32_t indices) {
    if (locked == 0) {
        return;
    }
    locked = 0;
    vertexCount = vertices;
    indexCount = indices;
    if (m_vertexBuffer != nullptr) {
        m_vertexBuffer->Unlock();
    }
    const bool indexed = isIndexed(topology);
    // getChunk locks indices only when some were asked for, so an indexed chunk may have none to
    // unlock.
    if (indexed && m_indexBuffer != nullptr && m_indexBuffer->isLocked()) {
        m_indexBuffer->Unlock();
    }
    // Nothing to draw: a zero mask makes drawChunk return at once. The offsets stay put, so the
    // next chunk reuses the space.
    if (vertices == 0 || (indexed && indices == 0)) {
        channelMask = 0;
        return;
    }
    // Moves on by what was used, not by what was locked: 10 vertices of 24 bytes advance 240 bytes
    // even if 1000 were reserved. m_firstVertex and m_firstIndex still point at this chunk, so it
    // can be drawn more than once.
    m_vertexOffset += vertices * stride;
    m_indexOffset += indexed ? indices * 2 : 0;
}

// The index pattern of quads does not change, so it is written once into a managed buffer that
// outlives device resets. A failure is remembered in m_quadIndicesFailed, which keeps later draws
// from trying and logging again.
bool D3D9DynamicVertexBuffer::createQuadIndexBuffer() {
    IDirect3DDevice9* native = getD3D9Device();
    HRESULT result = native->CreateIndexBuffer(kD3D9QuadIndexBufferBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                               D3DPOOL_MANAGED, m_quadIndices.put(), nullptr);
    if (FAILED(result)) {
        logPrintf("Direct3D 9: the quad index buffer could not be created (%s)\n", d3d9ResultName(result));
        m_quadIndices = nullptr;
        m_quadIndicesFailed = 1;
        return false;
    }
    void* data = nullptr;
    result = m_quadIndices->Lock(0, 0, &data, 0);
    if (FAILED(result)) {
        logPrintf("Direct3D 9: the quad index buffer could not be locked (%s)\n", d3d9ResultName(result));
        m_quadIndices = nullptr;
        m_quadIndicesFailed = 1;
        return false;
    }
    fillD3D9QuadIndices(static_cast<uint16_t*>(data), kD3D9QuadIndexBufferQuads);
    m_quadIndices->Unlock();
    // Tracked only once it is filled, because the failed lock above drops the buffer without
    // untracking it.
    buffersTrack(m_quadIndices, kD3D9QuadIndexBufferBytes);
    return true;
}

// Draws the last released chunk. A chunk still open, released empty or without its vertex buffer
// is skipped. The stream is bound from byte 0; the draw calls find the chunk through
// m_firstVertex.
void D3D9DynamicVertexBuffer::drawChunk(const VertexInputBindings& bindings) {
    IDirect3DDevice9* native = getD3D9Device();
    if (channelMask == 0 || locked != 0 || native == nullptr || m_vertexBuffer == nullptr) {
        return;
    }
    native->SetStreamSource(0, m_vertexBuffer, 0, stride);
    native->SetVertexDeclaration(m_declaration);
    m_device.beforeDraw(false);
    m_device.updateFixedFunctionChannelBits(bindings);
    m_device.prepareDraw(false);
    drawChunkPrimitives();
}

// Numbers its topologies differently from the mesh constants above: 1 is a strip without indices,
// 2 quads, 3 an indexed strip, 4 lines, 5 points, and other values are indexed triangles.
void D3D9DynamicVertexBuffer::drawChunkPrimitives() {
    IDirect3DDevice9* native = getD3D9Device();
    uint32_t primitives = 0;
    switch (topology) {
    case 1:
        primitives = vertexCount >= 2 ? vertexCount - 2 : 0;
        native->DrawPrimitive(D3DPT_TRIANGLESTRIP, m_firstVertex, primitives);
        break;
    case 2: {
        // The quad indices are made on the first quad draw. If that has failed once, quad chunks
        // are left out from then on.
        if (m_quadIndices == nullptr && (m_quadIndicesFailed != 0 || !createQuadIndexBuffer())) {
            return;
        }
        // The quad buffer holds so many quads; a longer chunk goes out in pieces of whole quads.
        native->SetIndices(m_quadIndices);
        const uint32_t quads = vertexCount / 4;
        for (uint32_t done = 0; done < quads; done += kD3D9QuadIndexBufferQuads) {
            const uint32_t batch = std::min(quads - done, kD3D9QuadIndexBufferQuads);
            // Each piece uses the same indices from 0 and moves only the base vertex. If the
            // buffer held 1000 quads, a chunk of 2500 would go out as 1000, 1000 and 500, with
            // bases 0, 4000 and 8000 past m_firstVertex.
            native->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<int32_t>(m_firstVertex + done * 4),
                                         0, batch * 4, 0, batch * 2);
        }
        primitives = quads * 2;
        break;
    }
    default: {
        D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
        primitives = indexCount / 3;
        if (topology == 3) {
            type = D3DPT_TRIANGLESTRIP;
            primitives = indexCount >= 2 ? indexCount - 2 : 0;
        } else if (topology == 4) {
            type = D3DPT_LINELIST;
            primitives = indexCount / 2;
        } else if (topology == 5) {
            type = D3DPT_POINTLIST;
            primitives = indexCount;
        }
        native->SetIndices(m_indexBuffer);
        // Unlike mesh indices, a chunk's indices count from its own first vertex, so m_firstVertex
        // is the base and the smallest index is 0.
        native->DrawIndexedPrimitive(type, static_cast<int32_t>(m_firstVertex), 0, vertexCount, m_firstIndex,
                                     primitives);
        break;
    }
    }
    if (!GraphicsDevice::isDrawingDynamicBatch()) {
        m_device.addDrawStats(static_cast<int32_t>(primitives), static_cast<int32_t>(vertexCount), 1);
    }
}

// Splits each quad along the diagonal from corner 0 to corner 2, with both triangles wound the
// same way. Quad 2 starts at vertex 8 and gives 9, 10, 8 and 10, 11, 8. The indices have 16 bits,
// so at most 16384 quads can be numbered before they wrap.
void fillD3D9QuadIndices(uint16_t* indices, uint32_t quads) {
    for (uint32_t q = 0; q < quads; ++q) {
        const uint16_t base = static_cast<uint16_t>(q * 4);
        uint16_t* out = indices + q * 6;
        out[0] = static_cast<uint16_t>(base + 1);
        out[1] = static_cast<uint16_t>(base + 2);
        out[2] = base;
        out[3] = static_cast<uint16_t>(base + 2);
        out[4] = static_cast<uint16_t>(base + 3);
        out[5] = base;
    }
}

} // namespace vireo
