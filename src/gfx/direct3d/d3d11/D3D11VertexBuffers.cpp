/*
 * Feeds vertices and 16-bit indices to Direct3D 11 draws, for meshes and for chunks filled shortly
 * before drawing. Mesh streams and indices live in buffers of their own, volatile ones mapped
 * directly and the others filled through a staging copy. Converted or caller-supplied indices pass
 * through a shared index ring in a fixed order: map, fill, unmap, draw, advance. The dynamic
 * buffer is used as getChunk, releaseChunk, drawChunk. Buffers come from buffersCreate and go
 * through buffersRelease, so that memory tracking stays in step.
 */
#include "gfx/direct3d/d3d11/D3D11VertexBuffers.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "math/VertexInputBindings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

constexpr uint32_t kBuffersIndicesPerQuad = 4;
constexpr uint32_t kBuffersTriangleIndicesPerQuad = 6;
// Rounded down so that a full batch of quads never asks for more than the shared limit.
// mapD3D11SharedIndexSpace cuts larger requests short, and the fill loop would then write past the
// space it was given.
constexpr uint32_t kBuffersQuadsPerBatch = kD3D11SharedIndexLimit / kBuffersTriangleIndicesPerQuad;
// Index-descriptor topology bits that keep a processor copy of the indices (strips and quads are
// converted from it).
constexpr uint32_t kBuffersCopiedTopologies = (1u << kD3D11TopologyStrip) | (1u << kD3D11TopologyQuads);
// One packed colour takes four bytes, so the default stream serves kD3D11DefaultColorBytes / 4
// vertices.
constexpr uint32_t kBuffersColorStride = 4;

// Capacity and offset are in bytes, not indices. From the map to the advance, offset marks the
// start of the space in use; afterwards it marks the first free byte.
struct SharedIndices {
    ComHolder<ID3D11Buffer> buffer;
    uint32_t capacity = 0;
    uint32_t offset = 0;
    uint32_t mappedOffset = 0;
};

SharedIndices g_sharedIndices;
ComHolder<ID3D11Buffer> g_defaultColors;
// Remembers the topology last set so that repeated draws skip the call. It is right only while the
// topology is set through setD3D11PrimitiveTopology; code that changes the context otherwise must
// call forgetD3D11PrimitiveTopology.
D3D11_PRIMITIVE_TOPOLOGY g_boundTopology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;

void buffersTrack(const void* object, uint32_t bytes) {
    // The object's address is the key of the tracking entry, so the same address has to be passed
    // when the entry is removed.
    trackExternalAllocation(ExternalAllocationKind::NativeObject, reinterpret_cast<uintptr_t>(object), bytes,
                            nullptr, __FILE__, __LINE__);
}

void buffersRelease(ComHolder<ID3D11Buffer>& buffer) {
    // The entry is removed while the address is still at hand. Resetting a holder directly would
    // leave a stale entry behind; an empty holder is simply skipped.
    if (buffer != nullptr) {
        untrackExternalAllocation(ExternalAllocationKind::NativeObject,
                                  reinterpret_cast<uintptr_t>(buffer.get()), __FILE__, __LINE__);
        buffer.reset();
    }
}

ComHolder<ID3D11Buffer> buffersCreate(uint32_t bytes, D3D11_USAGE usage, uint32_t bindFlags,
                                      uint32_t cpuAccess, const void* initialData, const char* kind) {
    ID3D11Device* device = getD3D11Device();
    // A null result covers a missing device, a size of zero and a failed creation alike, so
    // callers only have to test the holder.
    if (device == nullptr || bytes == 0) {
        return nullptr;
    }
    D3D11_BUFFER_DESC description{};
    description.ByteWidth = bytes;
    description.Usage = usage;
    description.BindFlags = bindFlags;
    description.CPUAccessFlags = cpuAccess;
    D3D11_SUBRESOURCE_DATA initial{};
    initial.pSysMem = initialData;
    ComHolder<ID3D11Buffer> buffer;
    // The initial-data structure is passed only when there is data. Immutable buffers must have
    // it, since they cannot be written later.
    const HRESULT result =
        device->CreateBuffer(&description, initialData != nullptr ? &initial : nullptr, buffer.put());
    if (FAILED(result)) {
        reportD3D11CreationFailure("Direct3D 11: a %s of %u bytes could not be made (%s)\n", kind, bytes,
                                   d3d11ResultName(result));
        return nullptr;
    }
    buffersTrack(buffer, bytes);
    char name[64];
    std::snprintf(name, sizeof(name), "%s (%u bytes)", kind, bytes);
    setDebugObjectName(buffer, String(name));
    return buffer;
}

void* buffersMap(ID3D11Buffer* buffer, D3D11_MAP mapType, const char* kind, uint32_t bytes) {
    // The returned pointer is the start of the buffer, also for a map without overwrite, so ring
    // users add their own offset. The byte count serves the log message only.
    D3D11_MAPPED_SUBRESOURCE mapped{};
    const HRESULT result = getImmediateContext()->Map(buffer, 0, mapType, 0, &mapped);
    if (FAILED(result)) {
        logPrintf("Direct3D 11: a %s of %u bytes could not be mapped (%s)\n", kind, bytes,
                  d3d11ResultName(result));
        return nullptr;
    }
    return mapped.pData;
}

// Whether the bindings read a channel the layout does not have.
bool buffersReadsMissingColor(const VertexInputBindings& bindings, const VertexChannelLayout& layout) {
    return (bindings.channelMask & (1u << kVertexChannelColor)) != 0 &&
           layout.channels[kVertexChannelColor].dimension == 0;
}

} // namespace

uint32_t d3d11PrimitiveCount(int32_t topology, uint32_t n) {
    // Incomplete primitives are not counted: 7 triangle indices give 2, and 9 quad indices give 9
    // / 4 * 2 = 4 triangles. Strips shorter than one primitive give 0 instead of wrapping below
    // zero, as does an unknown topology.
    switch (topology) {
    case kD3D11TopologyTriangles:
        return n / 3;
    case kD3D11TopologyStrip:
        return n >= 2 ? n - 2 : 0;
    case kD3D11TopologyQuads:
        return n / 4 * 2;
    case kD3D11TopologyLines:
        return n / 2;
    case kD3D11TopologyLineStrip:
        return n >= 1 ? n - 1 : 0;
    case kD3D11TopologyPoints:
        return n;
    default:
        return 0;
    }
}

uint32_t d3d11BatchIndices(int32_t topology, uint32_t available) {
    const uint32_t count = std::min(available, kD3D11SharedIndexLimit);
    // Lists are cut at whole primitives so that none is split between two batches: of 8 triangle
    // indices, 6 go out. An even strip batch less its overlap of 2 moves the start by an even
    // number, which keeps the winding of the triangles that follow.
    switch (topology) {
    case kD3D11TopologyTriangles:
        return count - count % 3;
    case kD3D11TopologyLines:
    case kD3D11TopologyStrip:
        return count - count % 2;
    default:
        return count;
    }
}

uint32_t d3d11BatchOverlap(int32_t topology) {
    // A strip's next batch repeats the last two indices, a line strip's the last one, as the first
    // new primitive is built on them. Lists share nothing.
    return topology == kD3D11TopologyStrip ? 2u : (topology == kD3D11TopologyLineStrip ? 1u : 0u);
}

void fillD3D11QuadIndices(uint16_t* indices, uint32_t quads) {
    for (uint32_t quad = 0; quad < quads; ++quad) {
        // The triangles are (1, 2, 0) and (2, 3, 0), the same winding as (0, 1, 2) and (0, 2, 3).
        // Quad 1 gives 5, 6, 4, 6, 7, 4. Indices are 16 bits wide, so the quads must stay within
        // 65536 vertices.
        const uint32_t base = quad * 4;
        uint16_t* out = indices + quad * 6;
        out[0] = static_cast<uint16_t>(base + 1);
        out[1] = static_cast<uint16_t>(base + 2);
        out[2] = static_cast<uint16_t>(base);
        out[3] = static_cast<uint16_t>(base + 2);
        out[4] = static_cast<uint16_t>(base + 3);
        out[5] = static_cast<uint16_t>(base);
    }
}

bool setD3D11PrimitiveTopology(int32_t topology, D3D11GraphicsDevice& device, ID3D11DeviceContext* context) {
    static constexpr D3D11_PRIMITIVE_TOPOLOGY kMain[6] = {
        D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP,
        D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, D3D11_PRIMITIVE_TOPOLOGY_LINELIST,
        D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP,    D3D11_PRIMITIVE_TOPOLOGY_POINTLIST};
    // With tessellation only triangle lists (and converted strips and quads) draw, as patches of three.
    constexpr D3D11_PRIMITIVE_TOPOLOGY kPatches = D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST;
    constexpr D3D11_PRIMITIVE_TOPOLOGY kNone = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    static constexpr D3D11_PRIMITIVE_TOPOLOGY kTessellated[6] = {kPatches, kNone, kPatches,
                                                                 kNone,    kNone, kNone};
    if (topology < 0 || topology >= 6 || context == nullptr) {
        return false;
    }
    // Either stage is enough to need patch input. Both tables are indexed by the topology number,
    // so their order must follow the topology constants.
    const bool tessellated =
        device.hasStageProgram(kD3D11StageHull) || device.hasStageProgram(kD3D11StageDomain);
    const D3D11_PRIMITIVE_TOPOLOGY value = tessellated ? kTessellated[topology] : kMain[topology];
    // False tells the caller to skip the draw: the topology has no form the bound stages can take,
    // such as lines under tessellation. The context and the remembered value stay unchanged.
    if (value == D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED) {
        return false;
    }
    if (value != g_boundTopology) {
        context->IASetPrimitiveTopology(value);
        g_boundTopology = value;
    }
    return true;
}

void forgetD3D11PrimitiveTopology() {
    // The undefined value matches no topology that is ever set, so the next call always reaches
    // the context.
    g_boundTopology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
}

// ---- the shared index buffer ----

uint16_t* mapD3D11SharedIndexSpace(uint32_t count, uint32_t* outBytes) {
    // The request is capped at the limit and the capped size goes back to the caller. Callers size
    // their batches beforehand, so that the cap does not cut off indices they are about to write.
    const uint32_t bytes = std::min(count, kD3D11SharedIndexLimit) * 2;
    *outBytes = bytes;
    if (getImmediateContext() == nullptr) {
        return nullptr;
    }
    const uint32_t needed = std::max(bytes, kD3D11SharedIndexMinimumBytes);
    // A buffer too small is replaced instead of extended. Capacity and offset are cleared first,
    // so a failed creation leaves no size without a buffer.
    if (g_sharedIndices.buffer == nullptr || g_sharedIndices.capacity < needed) {
        buffersRelease(g_sharedIndices.buffer);
        g_sharedIndices.capacity = 0;
        g_sharedIndices.offset = 0;
        g_sharedIndices.buffer = buffersCreate(needed, D3D11_USAGE_DYNAMIC, D3D11_BIND_INDEX_BUFFER,
                                               D3D11_CPU_ACCESS_WRITE, nullptr, "shared index buffer");
        if (g_sharedIndices.buffer == nullptr) {
            return nullptr;
        }
        g_sharedIndices.capacity = needed;
    }
    // Writing without overwrite promises the driver that space used by earlier draws is left
    // alone, so the map need not wait for them.
    D3D11_MAP mapType = D3D11_MAP_WRITE_NO_OVERWRITE;
    // When the rest is too short, the write starts over at 0 and the discard gives it fresh
    // memory, leaving earlier draws their data. With a capacity of 1000 bytes and an offset of
    // 900, 200 more bytes reach 1100 and restart.
    if (g_sharedIndices.offset + bytes > g_sharedIndices.capacity) {
        mapType = D3D11_MAP_WRITE_DISCARD;
        g_sharedIndices.offset = 0;
    }
    auto* data =
        static_cast<uint8_t*>(buffersMap(g_sharedIndices.buffer, mapType, "shared index buffer", bytes));
    if (data == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<uint16_t*>(data + g_sharedIndices.offset);
}

void unmapD3D11SharedIndexBuffer() {
    // Call this only after a successful map and before the draw, since a mapped buffer cannot be
    // drawn from.
    if (g_sharedIndices.buffer != nullptr && getImmediateContext() != nullptr) {
        getImmediateContext()->Unmap(g_sharedIndices.buffer, 0);
    }
}

ID3D11Buffer* getD3D11SharedIndexBuffer() {
    return g_sharedIndices.buffer;
}

uint32_t d3d11SharedIndexStart() {
    // In indices, as DrawIndexed wants it. It names the current batch only until
    // advanceD3D11SharedIndexSpace moves the offset.
    return g_sharedIndices.offset / 2;
}

void advanceD3D11SharedIndexSpace(uint32_t bytes) {
    // Takes the byte count that the map call returned, once the draw has been issued. Without it
    // the next map would write over indices still waiting to be read.
    g_sharedIndices.offset += bytes;
}

uint32_t d3d11SharedIndexCapacity() {
    return g_sharedIndices.capacity;
}

void releaseD3D11SharedIndexBuffers() {
    // Both the ring and the default colours are made again on their next use, so this can run
    // whenever the device objects have to go.
    buffersRelease(g_sharedIndices.buffer);
    g_sharedIndices.capacity = 0;
    g_sharedIndices.offset = 0;
    buffersRelease(g_defaultColors);
}

ID3D11Buffer* getD3D11DefaultColorBuffer() {
    // Made on first use. If the creation fails the holder stays empty, the caller gets null and
    // the next call tries again.
    if (g_defaultColors == nullptr) {
        auto* white = static_cast<uint8_t*>(VIREO_MALLOC(kMemLabelGfxDevice, kD3D11DefaultColorBytes));
        std::memset(white, 0xFF, kD3D11DefaultColorBytes);
        g_defaultColors = buffersCreate(kD3D11DefaultColorBytes, D3D11_USAGE_IMMUTABLE,
                                        D3D11_BIND_VERTEX_BUFFER, 0, white, "default colour stream");
        // CreateBuffer copies the initial data, so the block can be freed whether or not the
        // buffer was made.
        VIREO_FREE(kMemLabelGfxDevice, white);
    }
    return g_defaultColors;
}

// ---- mesh buffers ----

D3D11VertexBuffer::D3D11VertexBuffer(D3D11GraphicsDevice& device) : m_device(device) {}

D3D11VertexBuffer::~D3D11VertexBuffer() {
    releaseDeviceObjects();
}

void D3D11VertexBuffer::releaseStream(int stream) {
    // Clearing the byte count matters as much as dropping the buffers: updateVertexData compares
    // it to decide whether a buffer can be reused.
    buffersRelease(m_buffers[stream]);
    buffersRelease(m_staging[stream]);
    m_streamBytes[stream] = 0;
    streamLocked[stream] = 0;
}

void D3D11VertexBuffer::releaseIndices() {
    buffersRelease(m_indexBuffer);
    buffersRelease(m_indexStaging);
    m_indexBytes = 0;
}

void D3D11VertexBuffer::releaseDeviceObjects() {
    for (int stream = 0; stream < kVertexStreamCount; ++stream) {
        releaseStream(stream);
    }
    // releaseIndices leaves the processor copy alone, so it is freed separately below.
    releaseIndices();
    if (m_indexCopy != nullptr) {
        VIREO_FREE(kMemLabelGfxDevice, m_indexCopy);
        m_indexCopy = nullptr;
        m_indexCopyCount = 0;
    }
}

void D3D11VertexBuffer::updateVertexData(const VertexDataDescriptor& data) {
    ID3D11DeviceContext* context = getImmediateContext();
    for (int stream = 0; stream < kVertexStreamCount; ++stream) {
        streams[stream] = data.streams[stream];
        // An empty stream gives its buffers up. A null buffer is how bindStreams later recognises
        // a stream without data.
        const uint32_t bytes = static_cast<uint32_t>(streams[stream].stride) * data.vertexCount;
        if (bytes == 0 || context == nullptr) {
            releaseStream(stream);
            continue;
        }
        const bool dynamic = streamMode[stream] == kVertexStreamVolatile;
        // A buffer is reused only at exactly the same size. The staging copy goes with it, because
        // CopyResource needs both to be of equal size.
        if (m_buffers[stream] == nullptr || m_streamBytes[stream] != bytes) {
            releaseStream(stream);
            // Stream output has to be asked for when the buffer is made; bindAsStreamOutput cannot
            // add the flag later.
            const uint32_t bind =
                D3D11_BIND_VERTEX_BUFFER | (m_streamOutput != 0 ? D3D11_BIND_STREAM_OUTPUT : 0);
            m_buffers[stream] =
                dynamic ? buffersCreate(bytes, D3D11_USAGE_DYNAMIC, bind, D3D11_CPU_ACCESS_WRITE, nullptr,
                                        "vertex stream")
                        : buffersCreate(bytes, D3D11_USAGE_DEFAULT, bind, 0, nullptr, "vertex stream");
            // The byte count is still 0 from releaseStream, so the next update tries again. The
            // other streams are handled regardless.
            if (m_buffers[stream] == nullptr) {
                continue;
            }
            m_streamBytes[stream] = bytes;
        }
        // A default-usage buffer cannot be mapped here, so its writes go to a staging buffer that
        // is kept for later updates and for lockStream.
        if (!dynamic && m_staging[stream] == nullptr) {
            m_staging[stream] = buffersCreate(bytes, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_WRITE, nullptr,
                                              "vertex staging copy");
        }
        // Without source data the buffers are only sized, ready to be filled through lockStream.
        if (data.data == nullptr) {
            continue;
        }
        ID3D11Buffer* target = dynamic ? m_buffers[stream] : m_staging[stream];
        if (target == nullptr) {
            continue;
        }
        // The discard lets a volatile stream be rewritten while earlier draws still read the old
        // contents. It also loses those contents, so the copy has to fill the whole stream.
        void* mapped =
            buffersMap(target, dynamic ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE, "vertex stream", bytes);
        if (mapped == nullptr) {
            continue;
        }
        copyStreamData(&data, mapped, stream);
        context->Unmap(target, 0);
        if (!dynamic) {
            // The copy is queued after the unmap, since a mapped resource cannot be copied from.
            context->CopyResource(m_buffers[stream], m_staging[stream]);
        }
    }
    m_layout = data.layout;
    m_vertexCount = data.vertexCount;
}

void D3D11VertexBuffer::updateIndexData(const IndexDataDescriptor& indices) {
    ID3D11DeviceContext* context = getImmediateContext();
    // Indices are two bytes each. A null pointer counts as no indices, whatever count comes with
    // it, and leaves the mesh without an index buffer.
    const uint32_t bytes = indices.indices != nullptr ? indices.indexCount * 2 : 0;
    if (bytes != m_indexBytes) {
        releaseIndices();
    }
    if (bytes == 0 || context == nullptr) {
        m_indexBytes = 0;
        return;
    }
    const bool dynamic = indicesVolatile != 0;
    if (m_indexBuffer == nullptr) {
        m_indexBuffer = dynamic ? buffersCreate(bytes, D3D11_USAGE_DYNAMIC, D3D11_BIND_INDEX_BUFFER,
                                                D3D11_CPU_ACCESS_WRITE, nullptr, "index buffer")
                                : buffersCreate(bytes, D3D11_USAGE_DEFAULT, D3D11_BIND_INDEX_BUFFER, 0,
                                                nullptr, "index buffer");
        if (m_indexBuffer == nullptr) {
            return;
        }
    }
    // Set only once the buffer exists. draw takes 0 as a mesh without indices and derives its
    // range check from this value.
    m_indexBytes = bytes;
    if ((indices.topologyMask & kBuffersCopiedTopologies) != 0) {
        if (m_indexCopy != nullptr) {
            VIREO_FREE(kMemLabelGfxDevice, m_indexCopy);
        }
        m_indexCopy = static_cast<uint16_t*>(VIREO_MALLOC(kMemLabelGfxDevice, bytes));
        std::memcpy(m_indexCopy, indices.indices, bytes);
        m_indexCopyCount = indices.indexCount;
    }
    if (!dynamic && m_indexStaging == nullptr) {
        m_indexStaging = buffersCreate(bytes, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_WRITE, nullptr,
                                       "index staging copy");
    }
    // As with vertex streams, volatile indices are written in place and the others through the
    // staging buffer.
    ID3D11Buffer* target = dynamic ? m_indexBuffer : m_indexStaging;
    if (target == nullptr) {
        return;
    }
    void* mapped =
        buffersMap(target, dynamic ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE, "index buffer", bytes);
    if (mapped == nullptr) {
        return;
    }
    std::memcpy(mapped, indices.indices, bytes);
    context->Unmap(target, 0);
    if (!dynamic) {
        context->CopyResource(m_indexBuffer, m_indexStaging);
    }
}

void D3D11VertexBuffer::setIndexMode(bool volatileIndices) {
    const uint8_t value = volatileIndices ? 1 : 0;
    // The two modes need different buffer usages, so a change drops the buffers and indices must
    // be supplied again before the next draw. Setting the same mode keeps them.
    if (value != indicesVolatile) {
        releaseIndices();
        indicesVolatile = value;
    }
}

bool D3D11VertexBuffer::lockStream(StreamWriteWindow& window, int stream) {
    if (stream < 0 || stream >= kVertexStreamCount || m_buffers[stream] == nullptr) {
        logPrintf("Direct3D 11: a vertex stream without a buffer cannot be written\n");
        return false;
    }
    // unlockStream makes the same choice again from streamMode, so the mode must not change while
    // the stream is locked.
    const bool dynamic = streamMode[stream] == kVertexStreamVolatile;
    ID3D11Buffer* target = dynamic ? m_buffers[stream] : m_staging[stream];
    if (target == nullptr) {
        return false;
    }
    // A volatile stream comes back with undefined contents and must be written whole. The staging
    // copy of another stream keeps its last contents, so it can be changed in part.
    void* mapped = buffersMap(target, dynamic ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE, "vertex stream",
                              m_streamBytes[stream]);
    if (mapped == nullptr) {
        return false;
    }
    // Set only after the map has succeeded, so unlockStream never unmaps a buffer that was not
    // mapped.
    streamLocked[stream] = 1;
    window.data = mapped;
    window.channelMask = streams[stream].channelMask;
    window.stride = streams[stream].stride;
    window.vertexCount = m_vertexCount;
    return true;
}

void D3D11VertexBuffer::unlockStream(int stream) {
    // Unlocking a stream that is not locked does nothing.
    if (stream < 0 || stream >= kVertexStreamCount || streamLocked[stream] == 0) {
        return;
    }
    streamLocked[stream] = 0;
    ID3D11DeviceContext* context = getImmediateContext();
    const bool dynamic = streamMode[stream] == kVertexStreamVolatile;
    context->Unmap(dynamic ? m_buffers[stream] : m_staging[stream], 0);
    // The changes become visible to draws only with this copy, as the staging buffer itself is
    // never bound.
    if (!dynamic) {
        context->CopyResource(m_buffers[stream], m_staging[stream]);
    }
}

int32_t D3D11VertexBuffer::deviceMemoryBytes() const {
    // Counts the vertex streams and the index buffer; staging buffers and the processor copy of
    // the indices are left out. Strides of 24 and 8 with 100 vertices and 600 index bytes give
    // 3800.
    uint32_t strides = 0;
    for (const VertexStreamDesc& stream : streams) {
        strides += stream.stride;
    }
    return static_cast<int32_t>(strides * m_vertexCount + m_indexBytes);
}

void D3D11VertexBuffer::bindAsStreamOutput() {
    if (ID3D11DeviceContext* context = getImmediateContext()) {
        // Only stream 0 receives the output, written from the start of its buffer.
        const uint32_t offset = 0;
        ID3D11Buffer* const targets[1] = {m_buffers[0]};
        context->SOSetTargets(1, targets, &offset);
    }
}

void D3D11VertexBuffer::unbindStreamOutput() {
    if (ID3D11DeviceContext* context = getImmediateContext()) {
        // A null target takes the buffer off the output, as Direct3D does not let it be an output
        // and a vertex input at once.
        ID3D11Buffer* none = nullptr;
        const uint32_t offset = 0;
        context->SOSetTargets(1, &none, &offset);
    }
}

bool D3D11VertexBuffer::bindStreams(const VertexInputBindings& bindings) {
    ID3D11DeviceContext* context = getImmediateContext();
    // Ends up as the highest-numbered stream without a buffer, or -1 when all are in use. The
    // default colours can borrow that slot.
    int32_t freeStream = -1;
    for (int stream = 0; stream < kVertexStreamCount; ++stream) {
        if (m_buffers[stream] == nullptr) {
            freeStream = stream;
            continue;
        }
        const uint32_t stride = streams[stream].stride;
        const uint32_t offset = 0;
        ID3D11Buffer* const buffer[1] = {m_buffers[stream]};
        context->IASetVertexBuffers(static_cast<uint32_t>(stream), 1, buffer, &stride, &offset);
    }
    m_device.applyVertexChannelsToFixedFunction(bindings);
    m_device.prepareDraw();
    // A copy, so that redirecting the colour channel lasts for this draw only and m_layout keeps
    // describing the mesh's own data.
    VertexChannelLayout layout = m_layout;
    if (buffersReadsMissingColor(bindings, m_layout)) {
        ID3D11Buffer* colors = getD3D11DefaultColorBuffer();
        if (freeStream < 0) {
            VIREO_REPORT_ERROR("No free vertex stream is left for the default vertex colours");
        } else if (colors != nullptr) {
            const uint32_t stride = kBuffersColorStride;
            const uint32_t offset = 0;
            context->IASetVertexBuffers(static_cast<uint32_t>(freeStream), 1, &colors, &stride, &offset);
            // The colour now comes from the borrowed stream at offset 0, four bytes per vertex,
            // all 0xFF and therefore white.
            layout.channels[kVertexChannelColor] = {static_cast<uint8_t>(freeStream), 0,
                                                    kVertexFormatUnsignedByte, 1};
        }
    }
    // The layout is set last because the colour channel may just have been changed. If no stream
    // was free or the colours could not be made, it is the mesh's own layout.
    m_device.setInputLayoutFor(layout);
    return true;
}

void D3D11VertexBuffer::countDraw(int32_t topology, uint32_t indexCount, uint32_t vertexCount) {
    // Counts the batches of one mesh draw, and does so also inside a dynamic batch, where the
    // device's statistics are left to the batching code.
    ++lastDrawCalls;
    if (!GraphicsDevice::isDrawingDynamicBatch()) {
        m_device.countDraw(topology, static_cast<int32_t>(indexCount), static_cast<int32_t>(vertexCount));
    }
}

void D3D11VertexBuffer::draw(const VertexInputBindings& bindings, uint32_t firstIndexByte,
                             uint32_t indexCount, int32_t topology, uint32_t, uint32_t vertexCount) {
    lastDrawCalls = 0;
    // A mesh without indices is a normal case and is passed over silently, while the missing
    // buffers below are logged.
    if (m_indexBytes == 0) {
        return;
    }
    ID3D11DeviceContext* context = getImmediateContext();
    if (m_buffers[0] == nullptr || m_indexBuffer == nullptr || context == nullptr) {
        logPrintf("Direct3D 11: a mesh without its vertex or index buffer is not drawn\n");
        return;
    }
    const uint32_t firstIndex = firstIndexByte / 2;
    // Summed in 64 bits so that a large count cannot wrap past the check. With 600 index bytes
    // there are 300 indices: first 290 with 10 more passes, with 11 it is refused.
    if (static_cast<uint64_t>(firstIndex) + indexCount > m_indexBytes / 2) {
        VIREO_REPORT_ERROR("A mesh draw reaches past its index buffer: it is not drawn");
        return;
    }
    bindStreams(bindings);
    const bool tessellated =
        m_device.hasStageProgram(kD3D11StageHull) || m_device.hasStageProgram(kD3D11StageDomain);
    if (tessellated && topology == kD3D11TopologyStrip && m_indexCopy != nullptr) {
        // A strip is drawn as its triangles; every triangle of an odd place turns to keep the winding.
        DynamicArray<uint16_t> triangles(kMemLabelGfxDevice);
        // The condition is written as i + 2 < indexCount because indexCount - 2 would wrap for
        // fewer than two indices.
        for (uint32_t i = 0; i + 2 < indexCount; ++i) {
            const uint16_t* s = m_indexCopy + firstIndex + i;
            // Triangles with a repeated index have no area; strips use them to join separate
            // parts. They are dropped, but i still counts them, so the winding of later triangles
            // stays right.
            if (s[0] == s[1] || s[1] == s[2] || s[0] == s[2]) {
                continue;
            }
            // In the strip 0, 1, 2, 3 the triangle at i = 0 is 0, 1, 2 and the one at i = 1
            // becomes 1, 3, 2.
            const bool odd = (i & 1) != 0;
            triangles.push_back(s[0]);
            triangles.push_back(odd ? s[2] : s[1]);
            triangles.push_back(odd ? s[1] : s[2]);
        }
        drawThroughSharedIndices(triangles.data(), static_cast<uint32_t>(triangles.size()),
                                 kD3D11TopologyTriangles, vertexCount);
        return;
    }
    // Direct3D 11 has no quad lists, so quads are turned into triangles from the processor copy.
    if (!tessellated && topology == kD3D11TopologyQuads && m_indexCopy != nullptr) {
        drawQuadsThroughSharedIndices(m_indexCopy + firstIndex, indexCount, vertexCount);
        return;
    }
    context->IASetIndexBuffer(m_indexBuffer, DXGI_FORMAT_R16_UINT, 0);
    if (!setD3D11PrimitiveTopology(topology, m_device, context)) {
        return;
    }
    context->DrawIndexed(indexCount, firstIndex, 0);
    countDraw(topology, indexCount, vertexCount);
}

void D3D11VertexBuffer::drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* indices,
                                          uint32_t indexCount, int32_t topology, uint32_t, uint32_t,
                                          uint32_t drawnVertexCount) {
    lastDrawCalls = 0;
    // Only stream 0 is required here. The mesh's own index buffer plays no part, as the indices
    // come from the caller.
    if (m_buffers[0] == nullptr || getImmediateContext() == nullptr) {
        logPrintf("Direct3D 11: a mesh without its vertex buffer is not drawn\n");
        return;
    }
    if (indices == nullptr || indexCount == 0) {
        return;
    }
    bindStreams(bindings);
    if (topology == kD3D11TopologyQuads) {
        drawQuadsThroughSharedIndices(indices, indexCount, drawnVertexCount);
        return;
    }
    drawThroughSharedIndices(indices, indexCount, topology, drawnVertexCount);
}

void D3D11VertexBuffer::drawThroughSharedIndices(const uint16_t* indices, uint32_t indexCount,
                                                 int32_t topology, uint32_t vertexCount) {
    ID3D11DeviceContext* context = getImmediateContext();
    const uint32_t overlap = d3d11BatchOverlap(topology);
    uint32_t start = 0;
    while (start < indexCount) {
        const uint32_t count = d3d11BatchIndices(topology, indexCount - start);
        // A leftover too short for a new primitive ends the loop: 7 triangle indices draw 6, and
        // the last one gives a count of 0. Without the overlap test the start would stop advancing
        // and the loop would not end.
        if (count == 0 || count <= overlap) {
            return;
        }
        uint32_t bytes = 0;
        uint16_t* shared = mapD3D11SharedIndexSpace(count, &bytes);
        if (shared == nullptr) {
            return;
        }
        std::memcpy(shared, indices + start, static_cast<size_t>(count) * 2);
        unmapD3D11SharedIndexBuffer();
        // Bound anew for each batch, as the map call may have replaced the buffer.
        context->IASetIndexBuffer(getD3D11SharedIndexBuffer(), DXGI_FORMAT_R16_UINT, 0);
        if (setD3D11PrimitiveTopology(topology, m_device, context)) {
            context->DrawIndexed(count, d3d11SharedIndexStart(), 0);
            countDraw(topology, count, vertexCount);
        }
        // The space is given up even if the topology could not be set and nothing was drawn, so
        // the next batch never writes over it.
        advanceD3D11SharedIndexSpace(bytes);
        if (start + count >= indexCount) {
            return;
        }
        // If the limit were 6, a line strip of 10 indices would go out as 0 to 5 and then 5 to 9,
        // so the segment between 5 and 6 is not lost.
        start += count - overlap;
    }
}

void D3D11VertexBuffer::drawQuadsThroughSharedIndices(const uint16_t* quads, uint32_t indexCount,
                                                      uint32_t vertexCount) {
    ID3D11DeviceContext* context = getImmediateContext();
    // Indices beyond the last whole quad are ignored: 10 indices give 2 quads.
    const uint32_t quadCount = indexCount / kBuffersIndicesPerQuad;
    uint32_t done = 0;
    while (done < quadCount) {
        const uint32_t batch = std::min(quadCount - done, kBuffersQuadsPerBatch);
        uint32_t bytes = 0;
        uint16_t* shared = mapD3D11SharedIndexSpace(batch * kBuffersTriangleIndicesPerQuad, &bytes);
        if (shared == nullptr) {
            return;
        }
        for (uint32_t q = 0; q < batch; ++q) {
            const uint16_t* quad = quads + (done + q) * kBuffersIndicesPerQuad;
            uint16_t* out = shared + q * kBuffersTriangleIndicesPerQuad;
            // Quad 8, 9, 10, 11 becomes 8, 9, 10 and 8, 10, 11, both wound like the quad.
            out[0] = quad[0];
            out[1] = quad[1];
            out[2] = quad[2];
            out[3] = quad[0];
            out[4] = quad[2];
            out[5] = quad[3];
        }
        unmapD3D11SharedIndexBuffer();
        context->IASetIndexBuffer(getD3D11SharedIndexBuffer(), DXGI_FORMAT_R16_UINT, 0);
        if (setD3D11PrimitiveTopology(kD3D11TopologyTriangles, m_device, context)) {
            context->DrawIndexed(batch * kBuffersTriangleIndicesPerQuad, d3d11SharedIndexStart(), 0);
            // Counted as quads, so the statistics show the four indices of the source and not the
            // six that were drawn.
            countDraw(kD3D11TopologyQuads, batch * kBuffersIndicesPerQuad, vertexCount);
        }
        advanceD3D11SharedIndexSpace(bytes);
        done += batch;
    }
}

// ---- the dynamic buffer ----

D3D11DynamicVertexBuffer::D3D11DynamicVertexBuffer(D3D11GraphicsDevice& device, uint32_t vertexCapacity,
                                                   uint32_t indexCapacity)
    : m_device(device), m_vertexCapacity(vertexCapacity), m_indexCapacity(indexCapacity) {}

D3D11DynamicVertexBuffer::~D3D11DynamicVertexBuffer() {
    releaseDeviceObjects();
}

void D3D11DynamicVertexBuffer::releaseDeviceObjects() {
    // The offsets belong to the buffers and restart with them. The capacities are kept, so new
    // buffers are made at the size reached so far.
    buffersRelease(m_vertexBuffer);
    buffersRelease(m_indexBuffer);
    buffersRelease(m_quadIndices);
    m_vertexOffset = 0;
    m_indexOffset = 0;
}

bool D3D11DynamicVertexBuffer::getChunk(uint32_t mask, uint32_t vertices, uint32_t indices, uint32_t kind,
                                        void** outVertices, uint16_t** outIndices) {
    locked = 1;
    channelMask = mask;
    topology = kind;
    *outVertices = nullptr;
    if (outIndices != nullptr) {
        *outIndices = nullptr;
    }
    // A request for 0 vertices still reserves room for kD3D11EmptyChunkVertices of them.
    const uint32_t count = vertices == 0 ? kD3D11EmptyChunkVertices : vertices;
    stride = vertexStrideForMask(mask);
    ID3D11DeviceContext* context = getImmediateContext();
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * count;
    // The limit is half of the signed 32-bit range, so the doubling below still fits. A mask with
    // no stride is refused here too, as the offset is later divided by it.
    if (context == nullptr || stride == 0 || vertexBytes > 0x7FFFFFFFu / 2) {
        locked = 0;
        return false;
    }
    // Growing to twice the request leaves room for another chunk of that size. With a capacity of
    // 200000 bytes, a chunk of 300000 makes it 600000.
    if (m_vertexCapacity < vertexBytes) {
        m_vertexCapacity = static_cast<uint32_t>(vertexBytes * 2);
        buffersRelease(m_vertexBuffer);
    }
    if (m_vertexBuffer == nullptr) {
        m_vertexBuffer = buffersCreate(m_vertexCapacity, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER,
                                       D3D11_CPU_ACCESS_WRITE, nullptr, "dynamic vertex buffer");
        m_vertexOffset = 0;
        if (m_vertexBuffer == nullptr) {
            locked = 0;
            return false;
        }
    }
    // Chunks may differ in stride, and the start must be a whole number of vertices because the
    // draw finds it through the base vertex. An offset of 100 with a stride of 24 moves up to 120,
    // which is vertex 5.
    m_vertexOffset = (m_vertexOffset + stride - 1) / stride * stride;
    D3D11_MAP mapType = D3D11_MAP_WRITE_NO_OVERWRITE;
    // A chunk that no longer fits starts over in fresh memory, so earlier draws keep the vertices
    // they still read.
    if (m_vertexOffset + vertexBytes > m_vertexCapacity) {
        mapType = D3D11_MAP_WRITE_DISCARD;
        m_vertexOffset = 0;
    }
    auto* data = static_cast<uint8_t*>(
        buffersMap(m_vertexBuffer, mapType, "dynamic vertex buffer", static_cast<uint32_t>(vertexBytes)));
    if (data == nullptr) {
        locked = 0;
        return false;
    }
    // Kept for drawChunk, since releaseChunk moves the offset past the chunk before the draw.
    m_baseVertex = m_vertexOffset / stride;
    *outVertices = data + m_vertexOffset;
    if (indices == 0 || !isIndexed(kind)) {
        return true;
    }
    const uint64_t indexBytes = static_cast<uint64_t>(indices) * 2;
    if (indexBytes > 0x7FFFFFFFu / 2) {
        // The vertex buffer is already mapped at this point, so a failure on the index side has to
        // unmap it before returning.
        context->Unmap(m_vertexBuffer, 0);
        *outVertices = nullptr;
        locked = 0;
        return false;
    }
    if (m_indexCapacity < indexBytes) {
        m_indexCapacity = static_cast<uint32_t>(indexBytes * 2);
        buffersRelease(m_indexBuffer);
    }
    if (m_indexBuffer == nullptr) {
        m_indexBuffer = buffersCreate(m_indexCapacity, D3D11_USAGE_DYNAMIC, D3D11_BIND_INDEX_BUFFER,
                                      D3D11_CPU_ACCESS_WRITE, nullptr, "dynamic index buffer");
        m_indexOffset = 0;
    }
    uint8_t* indexData = nullptr;
    if (m_indexBuffer != nullptr) {
        mapType = D3D11_MAP_WRITE_NO_OVERWRITE;
        if (m_indexOffset + indexBytes > m_indexCapacity) {
            mapType = D3D11_MAP_WRITE_DISCARD;
            m_indexOffset = 0;
        }
        indexData = static_cast<uint8_t*>(
            buffersMap(m_indexBuffer, mapType, "dynamic index buffer", static_cast<uint32_t>(indexBytes)));
    }
    // Covers both a buffer that could not be made and one that could not be mapped. The vertex
    // pointer handed out above is withdrawn together with its mapping.
    if (indexData == nullptr) {
        context->Unmap(m_vertexBuffer, 0);
        *outVertices = nullptr;
        locked = 0;
        return false;
    }
    // In indices: an offset of 600 bytes is index 300.
    m_baseIndex = m_indexOffset / 2;
    if (outIndices != nullptr) {
        *outIndices = reinterpret_cast<uint16_t*>(indexData + m_indexOffset);
    }
    return true;
}

void D3D11DynamicVertexBuffer::releaseChunk(uint32_t vertices, uint32_t indices) {
    locked = 0;
    // These are the counts really written, and they may be lower than those reserved; drawChunk
    // draws by them.
    vertexCount = vertices;
    indexCount = indices;
    ID3D11DeviceContext* context = getImmediateContext();
    if (context == nullptr) {
        return;
    }
    const bool indexed = isIndexed(topology);
    if (m_vertexBuffer != nullptr) {
        context->Unmap(m_vertexBuffer, 0);
    }
    if (indexed && m_indexBuffer != nullptr) {
        context->Unmap(m_indexBuffer, 0);
    }
    // A cleared mask marks the chunk as empty and makes drawChunk return at once. The offsets
    // stay, so the next chunk reuses the space.
    if (vertices == 0 || (indexed && indices == 0)) {
        channelMask = 0;
        return;
    }
    // Moves by what was used, not by what was reserved: 200 vertices written out of 1000 cost 200
    // strides.
    m_vertexOffset += vertices * stride;
    if (indexed) {
        m_indexOffset += indices * 2;
    }
}

bool D3D11DynamicVertexBuffer::createQuadIndexBuffer() {
    // The pattern is the same for any chunk, so it is built once and kept until the device objects
    // are released.
    if (m_quadIndices != nullptr) {
        return true;
    }
    auto* indices = static_cast<uint16_t*>(VIREO_MALLOC(kMemLabelGfxDevice, kD3D11QuadIndexBufferBytes));
    fillD3D11QuadIndices(indices, kD3D11QuadIndexBufferQuads);
    m_quadIndices = buffersCreate(kD3D11QuadIndexBufferBytes, D3D11_USAGE_IMMUTABLE, D3D11_BIND_INDEX_BUFFER,
                                  0, indices, "quad index buffer");
    VIREO_FREE(kMemLabelGfxDevice, indices);
    return m_quadIndices != nullptr;
}

void D3D11DynamicVertexBuffer::drawChunk(const VertexInputBindings& bindings) {
    ID3D11DeviceContext* context = getImmediateContext();
    if (channelMask == 0 || context == nullptr || m_vertexBuffer == nullptr) {
        return;
    }
    const uint32_t offset = 0;
    ID3D11Buffer* const buffer[1] = {m_vertexBuffer};
    // Bound at offset 0, with the chunk's place given by the base vertex in the draw call. This is
    // why getChunk aligns the start to the stride.
    context->IASetVertexBuffers(0, 1, buffer, &stride, &offset);
    m_device.applyVertexChannelsToFixedFunction(bindings);
    m_device.prepareDraw();
    VertexChannelLayout layout{};
    buildVertexChannelLayout(channelMask, layout);
    m_device.setInputLayoutFor(layout);
    const bool count = !GraphicsDevice::isDrawingDynamicBatch();
    // Kinds 1 and 2 draw without indices from the caller; the others read the chunk's index buffer
    // further down.
    switch (topology) {
    case 1:
        // When the topology cannot be set, as for a strip under tessellation, nothing is drawn or
        // counted.
        if (setD3D11PrimitiveTopology(kD3D11TopologyStrip, m_device, context)) {
            context->Draw(vertexCount, m_baseVertex);
            if (count) {
                m_device.countDraw(kD3D11TopologyStrip, static_cast<int32_t>(vertexCount),
                                   static_cast<int32_t>(vertexCount));
            }
        }
        return;
    case 2: {
        if (!createQuadIndexBuffer() ||
            !setD3D11PrimitiveTopology(kD3D11TopologyTriangles, m_device, context)) {
            return;
        }
        context->IASetIndexBuffer(m_quadIndices, DXGI_FORMAT_R16_UINT, 0);
        // A chunk of more quads than the quad buffer holds goes out in pieces of it.
        const uint32_t quads = vertexCount / 4;
        for (uint32_t done = 0; done < quads;) {
            const uint32_t piece = std::min(quads - done, kD3D11QuadIndexBufferQuads);
            // The quad indices always start at 0 and the base vertex moves by four per quad done.
            // A piece therefore keeps within 16-bit indices however long the chunk is.
            context->DrawIndexed(piece * 6, 0, static_cast<int32_t>(m_baseVertex + done * 4));
            done += piece;
        }
        // The pieces count as one draw, unlike the batches of a mesh, which are counted one by
        // one.
        if (count) {
            m_device.countDraw(kD3D11TopologyQuads, static_cast<int32_t>(quads * 4),
                               static_cast<int32_t>(vertexCount));
        }
        return;
    }
    default:
        break;
    }
    // Kinds 3, 4 and 5 are strips, lines and points, and the rest draw as triangle lists.
    const int32_t drawTopology = topology == 3   ? kD3D11TopologyStrip
                                 : topology == 4 ? kD3D11TopologyLines
                                 : topology == 5 ? kD3D11TopologyPoints
                                                 : kD3D11TopologyTriangles;
    if (m_indexBuffer == nullptr || !setD3D11PrimitiveTopology(drawTopology, m_device, context)) {
        return;
    }
    context->IASetIndexBuffer(m_indexBuffer, DXGI_FORMAT_R16_UINT, 0);
    // The chunk's indices count from its own first vertex, and the base vertex moves them to its
    // place in the buffer.
    context->DrawIndexed(indexCount, m_baseIndex, static_cast<int32_t>(m_baseVertex));
    if (count) {
        m_device.countDraw(drawTopology, static_cast<int32_t>(indexCount), static_cast<int32_t>(vertexCount));
    }
}

} // namespace vireo
