// Vertex and index buffers, the stream and index bindings and the four draw calls, each checked against the
// interface's rules (and against the bytes the bound buffers hold, so that no draw reads past them) and
// counted by the primitives it draws.
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/d3d9/D3D9GlDevice.h"
#include "host/d3d9/D3D9HostInternal.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <algorithm>
#include <cstring>

namespace vireo::host {

namespace {

// A buffer's contents live in a block of system memory that is mirrored by a GL buffer: locks hand
// out pointers into the block and gather the written range, and the last unlock copies that range
// to GL. Streams and indices are bound by reference, so a bound buffer outlives its caller's own
// release. A draw turns its primitive count into a vertex or index count, builds one GL input per
// element of the current vertex declaration, and passes both to drawThroughGl, which picks the
// fixed or the program path. It must come inside a scene and with a declaration set, or it is
// refused before any GL work.
constexpr uint32_t kDrawLockFlags =
    D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_NOOVERWRITE | D3DLOCK_DISCARD;
// Stream offsets and element offsets lie on this boundary.
constexpr uint32_t kDrawStreamAlignment = 4;

// Bytes of one element of a declaration type the layer takes (0 for another).
uint32_t drawElementBytes(uint8_t type) {
    // The sizes feed the bounds checks of gatherStreamInputs and gatherClientInputs, so a type
    // added here must carry its full byte size or those checks would pass too short a buffer.
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_FLOAT16_2:
        return 4;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT16_4:
        return 8;
    case D3DDECLTYPE_FLOAT3:
        return 12;
    case D3DDECLTYPE_FLOAT4:
        return 16;
    default:
        return 0;
    }
}

// The vertices (or indices) a draw of `count` primitives of the type reads; 0 for an unknown type.
uint32_t drawVerticesFor(D3DPRIMITIVETYPE type, uint32_t count) {
    // Lists use up fresh vertices for each primitive, while strips and fans share them: 10
    // triangles read 30 vertices as a list but 12 as a strip or fan. The draw calls treat the 0 of
    // an unknown type as a refusal.
    switch (type) {
    case D3DPT_POINTLIST:
        return count;
    case D3DPT_LINELIST:
        return count * 2;
    case D3DPT_LINESTRIP:
        return count + 1;
    case D3DPT_TRIANGLELIST:
        return count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return count + 2;
    default:
        return 0;
    }
}

// True when every index lies in [minIndex, minIndex + vertexCount).
bool drawIndicesInRange(const uint8_t* indices, uint32_t count, bool wide, uint32_t minIndex,
                        uint32_t vertexCount) {
    // The sum is taken in 64 bits because minIndex + vertexCount may exceed 32 bits and would wrap
    // to a small end. With minIndex 10 and vertexCount 5, indices 10 to 14 pass and 15 fails.
    const uint64_t end = static_cast<uint64_t>(minIndex) + vertexCount;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        if (wide) {
            // memcpy is used since the indices may come straight from a caller's pointer, which
            // need not be aligned for the index type.
            std::memcpy(&index, indices + static_cast<size_t>(i) * 4, 4);
        } else {
            uint16_t narrow = 0;
            std::memcpy(&narrow, indices + static_cast<size_t>(i) * 2, 2);
            index = narrow;
        }
        if (index < minIndex || index >= end) {
            return false;
        }
    }
    return true;
}

} // namespace

// ---- buffers ----

D3D9Buffer::D3D9Buffer(D3D9ObjectKind kind, IDirect3DDevice9* device, D3DPOOL pool, uint32_t size,
                       uint32_t usage, uint8_t* memory, uint32_t glBuffer)
    : D3D9DeviceChild(kind, device, pool), m_memory(memory), m_size(size), m_usage(usage),
      m_glBuffer(glBuffer) {}

D3D9Buffer::~D3D9Buffer() {
    // The GL buffer goes first, through the device if there still is one; the system memory
    // belongs to this object and is freed in either case.
    releaseDrawingObjects();
    freeLabeled(m_memory, kMemLabelHostD3D9);
}

void D3D9Buffer::releaseDrawingObjects() {
    // Without a device or its GL layer there is nothing to delete through, so only the name is
    // forgotten. Clearing it makes a second call harmless, as happens when orphan() ran before the
    // destructor.
    if (m_glBuffer != 0 && device() != nullptr && device()->gl() != nullptr) {
        device()->gl()->deleteBuffer(m_glBuffer);
    }
    m_glBuffer = 0;
}

void D3D9Buffer::orphan() {
    // Only the GL side is dropped here. The system memory stays until the destructor, so pointers
    // already handed out by lock() remain valid while the buffer object lives.
    releaseDrawingObjects();
}

// Hands out a pointer into the system memory and, for a writing lock, widens the range that
// unlock() will send to GL. Locks may nest; m_locks counts them. On refusal or injected failure
// *data is set to null when there is a data pointer, and neither the lock count nor the dirty
// range changes.
HRESULT D3D9Buffer::lock(D3D9Call call, uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    const bool dynamic = (m_usage & D3DUSAGE_DYNAMIC) != 0;
    const bool writes = (flags & D3DLOCK_READONLY) == 0;
    const bool discard = (flags & D3DLOCK_DISCARD) != 0;
    const bool noOverwrite = (flags & D3DLOCK_NOOVERWRITE) != 0;
    // The order matters: offset > m_size is tested before m_size - offset is computed, so the
    // subtraction cannot wrap. Discard and no-overwrite are taken only on dynamic buffers and
    // never together with read-only.
    if (data == nullptr || device() == nullptr || (flags & ~kDrawLockFlags) != 0 || offset > m_size ||
        (size != 0 && size > m_size - offset) || ((discard || noOverwrite) && !dynamic) ||
        (!writes && (discard || noOverwrite))) {
        if (data != nullptr) {
            *data = nullptr;
        }
        return d3d9RecordArguments(call, D3DERR_INVALIDCALL, true, offset, size, flags);
    }
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(call, &injected)) {
        *data = nullptr;
        return d3d9RecordArguments(call, injected, false, offset, size, flags);
    }
    // A size of 0 means everything from the offset to the end of the buffer. The sum cannot
    // overflow, because the check above has already kept it within m_size.
    const uint32_t end = size == 0 ? m_size : offset + size;
    if (writes) {
        // A discarding lock hands out the whole buffer anew.
        const uint32_t begin = discard ? 0 : offset;
        const uint32_t last = discard ? m_size : end;
        // An end at or below the begin is the mark of an empty range, so the first writing lock
        // sets the range instead of merging with the zeros left by the last upload.
        if (m_dirtyEnd <= m_dirtyBegin) {
            m_dirtyBegin = begin;
            m_dirtyEnd = last;
        } else {
            // One range covers all writing locks since the last upload, gaps included. Locks of 16
            // bytes at 16 and 8 bytes at 64 give [16, 72); the bytes between are sent too, which
            // is harmless as the system copy holds their current values.
            m_dirtyBegin = std::min(m_dirtyBegin, begin);
            m_dirtyEnd = std::max(m_dirtyEnd, last);
        }
        m_discarded = m_discarded || discard;
    }
    ++m_locks;
    *data = m_memory + offset;
    return d3d9RecordArguments(call, D3D_OK, false, offset, size, flags);
}

HRESULT D3D9Buffer::unlock(D3D9Call call) {
    if (m_locks == 0 || device() == nullptr) {
        return d3d9Refuse(call);
    }
    // Nothing is uploaded until the outermost lock ends, since an inner unlock may leave another
    // writer still at work. Read-only locks leave the range empty and cause no upload.
    if (--m_locks == 0 && m_dirtyEnd > m_dirtyBegin) {
        if (device()->gl() != nullptr) {
            // The last argument is true only if some lock discarded. Such a lock dirties the whole
            // buffer, and merging never shrinks the range, so the flag goes along with a write of
            // the full contents.
            device()->gl()->writeBuffer(m_glBuffer, m_dirtyBegin, m_dirtyEnd - m_dirtyBegin,
                                        m_memory + m_dirtyBegin, m_discarded && m_dirtyBegin == 0);
        }
        // All three are reset together; a leftover discard flag would otherwise mark a later
        // partial write that starts at byte 0 as a discard.
        m_dirtyBegin = 0;
        m_dirtyEnd = 0;
        m_discarded = false;
    }
    return d3d9Record(call, D3D_OK);
}

IDirect3DVertexBuffer9::IDirect3DVertexBuffer9(IDirect3DDevice9* device, D3DPOOL pool, uint32_t size,
                                               uint32_t usage, uint8_t* memory, uint32_t glBuffer)
    : D3D9Buffer(D3D9ObjectKind::VertexBuffer, device, pool, size, usage, memory, glBuffer) {}

HRESULT IDirect3DVertexBuffer9::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DVERTEXBUFFER_DESC{D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage(), pool(), size(), 0};
    return D3D_OK;
}

IDirect3DIndexBuffer9::IDirect3DIndexBuffer9(IDirect3DDevice9* device, D3DPOOL pool, uint32_t size,
                                             uint32_t usage, D3DFORMAT format, uint8_t* memory,
                                             uint32_t glBuffer)
    : D3D9Buffer(D3D9ObjectKind::IndexBuffer, device, pool, size, usage, memory, glBuffer), m_format(format) {
}

HRESULT IDirect3DIndexBuffer9::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DINDEXBUFFER_DESC{m_format, D3DRTYPE_INDEXBUFFER, usage(), pool(), size()};
    return D3D_OK;
}

// ---- creation ----

HRESULT IDirect3DDevice9::createBufferStorage(D3D9Call call, uint32_t length, uint32_t usage, D3DPOOL pool,
                                              uint8_t** memory, uint32_t* glBuffer) {
    // Gets the system memory and the GL buffer that both create calls need. A failure is recorded
    // here under the caller's call and leaves the two outputs untouched; a success is left for the
    // caller to record, so that each creation is recorded once.
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(call, &injected)) {
        return d3d9RecordArguments(call, injected, false, length, usage, pool);
    }
    // Only the default pool is refused on a lost device; managed and system memory buffers can
    // still be made.
    if (pool == D3DPOOL_DEFAULT && isLost()) {
        return d3d9RecordArguments(call, D3DERR_DEVICELOST, false, length, usage, pool);
    }
    void* bytes = allocateLabeled(length, 16, kMemLabelHostD3D9, kAllocMayFail, __FILE__, __LINE__);
    if (bytes == nullptr) {
        return d3d9RecordArguments(call, E_OUTOFMEMORY, false, length, usage, pool);
    }
    // The block starts as zeros, so a range that is uploaded, or indices that are checked, before
    // the caller has written them hold defined values.
    std::memset(bytes, 0, length);
    const uint32_t name = m_gl->createBuffer(length);
    if (name == 0) {
        // The block has no owner yet, so it must be given back here when GL cannot supply a
        // buffer.
        freeLabeled(bytes, kMemLabelHostD3D9);
        return d3d9RecordArguments(call, D3DERR_OUTOFVIDEOMEMORY, false, length, usage, pool);
    }
    *memory = static_cast<uint8_t*>(bytes);
    *glBuffer = name;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** buffer, void* sharedHandle) {
    // The pool test rests on the order of the enumeration, in which only the scratch pool follows
    // system memory. A managed buffer may not be dynamic. A refusal here leaves *buffer as it was;
    // past this point it is null until the object exists.
    if (buffer == nullptr || sharedHandle != nullptr || length == 0 || fvf != 0 ||
        (usage & ~kD3D9BufferUsages) != 0 || pool > D3DPOOL_SYSTEMMEM ||
        (pool == D3DPOOL_MANAGED && (usage & D3DUSAGE_DYNAMIC) != 0)) {
        return d3d9RecordArguments(D3D9Call::CreateVertexBuffer, D3DERR_INVALIDCALL, true, length, usage,
                                   pool);
    }
    *buffer = nullptr;
    uint8_t* memory = nullptr;
    uint32_t name = 0;
    const HRESULT result =
        createBufferStorage(D3D9Call::CreateVertexBuffer, length, usage, pool, &memory, &name);
    // createBufferStorage has already recorded the failure, so the result is passed on without a
    // second record.
    if (FAILED(result)) {
        return result;
    }
    *buffer = VIREO_NEW(IDirect3DVertexBuffer9, kMemLabelHostD3D9, this, pool, length, usage, memory, name);
    return d3d9RecordArguments(D3D9Call::CreateVertexBuffer, D3D_OK, false, length, usage, pool);
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer9** buffer, void* sharedHandle) {
    // The format must be one of the two index formats: DrawIndexedPrimitive tells only 32-bit
    // indices apart and reads any other format as 16-bit.
    if (buffer == nullptr || sharedHandle != nullptr || length == 0 ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) || (usage & ~kD3D9BufferUsages) != 0 ||
        pool > D3DPOOL_SYSTEMMEM || (pool == D3DPOOL_MANAGED && (usage & D3DUSAGE_DYNAMIC) != 0)) {
        return d3d9RecordArguments(D3D9Call::CreateIndexBuffer, D3DERR_INVALIDCALL, true, length, usage,
                                   pool);
    }
    *buffer = nullptr;
    uint8_t* memory = nullptr;
    uint32_t name = 0;
    const HRESULT result =
        createBufferStorage(D3D9Call::CreateIndexBuffer, length, usage, pool, &memory, &name);
    if (FAILED(result)) {
        return result;
    }
    *buffer =
        VIREO_NEW(IDirect3DIndexBuffer9, kMemLabelHostD3D9, this, pool, length, usage, format, memory, name);
    return d3d9RecordArguments(D3D9Call::CreateIndexBuffer, D3D_OK, false, length, usage, pool);
}

// ---- bindings ----

void IDirect3DDevice9::bindStream(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset,
                                  uint32_t stride) {
    // The new buffer is referenced before the old one is released. Rebinding a buffer whose sole
    // reference is this slot takes its count from 1 to 2 and back to 1; the other order would
    // destroy it midway. The stream number is not checked here, so callers must pass one below
    // kStreamSlots.
    StreamSource& slot = m_streams[stream];
    if (buffer != nullptr) {
        buffer->AddRef();
        ++buffer->deviceReferences;
    }
    IDirect3DVertexBuffer9* previous = slot.buffer;
    slot = StreamSource{buffer, offset, stride};
    if (previous != nullptr) {
        // deviceReferences, the device's own share of the references, is lowered before Release
        // because the buffer may no longer exist afterwards. The slot already holds the new
        // binding by then.
        --previous->deviceReferences;
        previous->Release();
    }
}

void IDirect3DDevice9::bindIndices(IDirect3DIndexBuffer9* buffer) {
    // Same order as in bindStream: reference the new buffer, replace the binding, then release the
    // old one, so that binding the same buffer again is harmless.
    if (buffer != nullptr) {
        buffer->AddRef();
        ++buffer->deviceReferences;
    }
    IDirect3DIndexBuffer9* previous = m_indices;
    m_indices = buffer;
    if (previous != nullptr) {
        --previous->deviceReferences;
        previous->Release();
    }
}

void IDirect3DDevice9::unbindBuffers() {
    // Walks all the slots rather than the adapter's stream limit, so that no reference held by the
    // device is left behind.
    for (uint32_t stream = 0; stream < kStreamSlots; ++stream) {
        bindStream(stream, nullptr, 0, 0);
    }
    bindIndices(nullptr);
}

HRESULT IDirect3DDevice9::SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset,
                                          uint32_t stride) {
    const D3DCAPS9& caps = adapter().caps;
    // Taking the smaller of the adapter's limit and kStreamSlots keeps the index inside m_streams
    // whatever the adapter reports. A buffer made by another device is refused. A null buffer is
    // accepted and unbinds the stream, though its offset and stride are still stored.
    if (stream >= std::min(caps.MaxStreams, kStreamSlots) || stride > caps.MaxStreamStride ||
        offset % kDrawStreamAlignment != 0 || (buffer != nullptr && buffer->device() != this)) {
        return d3d9RecordArguments(D3D9Call::SetStreamSource, D3DERR_INVALIDCALL, true, stream, offset,
                                   stride);
    }
    bindStream(stream, buffer, offset, stride);
    return d3d9RecordArguments(D3D9Call::SetStreamSource, D3D_OK, false, stream, offset, stride);
}

HRESULT IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* buffer) {
    if (buffer != nullptr && buffer->device() != this) {
        return d3d9Refuse(D3D9Call::SetIndices);
    }
    bindIndices(buffer);
    return d3d9Record(D3D9Call::SetIndices, D3D_OK);
}

// ---- draws ----

bool IDirect3DDevice9::gatherStreamInputs(uint32_t first, uint32_t count, D3D9GlVertexInput* inputs,
                                          uint32_t* inputCount) const {
    *inputCount = 0;
    // A count of 0 has to be turned away here because the end computed below uses the last vertex,
    // first + count - 1.
    if (m_vertexDeclaration == nullptr || count == 0) {
        return false;
    }
    for (const D3DVERTEXELEMENT9& element : m_vertexDeclaration->elements()) {
        const StreamSource& stream = m_streams[element.Stream];
        if (stream.buffer == nullptr) {
            return false;
        }
        // The end is that of the element in the last vertex read, not of a whole stride, so the
        // final vertex may lack trailing bytes the declaration never reads. With offset 0, first
        // 10, count 3, stride 20 and a FLOAT2 at 12, it is 12 * 20 + 12 + 8 = 260 bytes. The
        // 64-bit sums keep large starts from wrapping past the check.
        const uint64_t end = static_cast<uint64_t>(stream.offset) +
                             (static_cast<uint64_t>(first) + count - 1) * stream.stride + element.Offset +
                             drawElementBytes(element.Type);
        if (end > stream.buffer->size()) {
            return false;
        }
        // Inputs are written as the elements pass, so a later failure leaves a partial list; the
        // draws use the list only when this returns true.
        inputs[(*inputCount)++] = D3D9GlVertexInput{stream.buffer->glBuffer(),
                                                    stream.offset + element.Offset,
                                                    static_cast<int32_t>(stream.stride),
                                                    element.Type,
                                                    element.Usage,
                                                    element.UsageIndex};
    }
    return true;
}

bool IDirect3DDevice9::gatherClientInputs(const void* vertices, uint32_t stride, D3D9GlVertexInput* inputs,
                                          uint32_t* inputCount) const {
    *inputCount = 0;
    // The size of the caller's array is not known here. The checks can only confirm that each
    // element fits within one stride, and the caller must supply as many vertices as the draw
    // reads.
    if (m_vertexDeclaration == nullptr || vertices == nullptr || stride == 0) {
        return false;
    }
    for (const D3DVERTEXELEMENT9& element : m_vertexDeclaration->elements()) {
        // The caller's vertices are one stream, and each element lies within one vertex.
        if (element.Stream != 0 || element.Offset + drawElementBytes(element.Type) > stride) {
            return false;
        }
        // Buffer 0 marks an input in client memory, and the offset field then carries the address
        // itself instead of a position in a GL buffer.
        inputs[(*inputCount)++] = D3D9GlVertexInput{0,
                                                    reinterpret_cast<uintptr_t>(vertices) + element.Offset,
                                                    static_cast<int32_t>(stride),
                                                    element.Type,
                                                    element.Usage,
                                                    element.UsageIndex};
    }
    return true;
}

void IDirect3DDevice9::drawThroughGl(const D3D9GlVertexInput* inputs, uint32_t inputCount,
                                     const D3D9GlDraw& call) {
    // The shared last stage of all four draws. Levels, targets, texture stages and vertex state
    // are brought up to date first, because both paths below draw from them.
    refreshGeneratedLevels();
    markTargetsDrawn();
    D3D9GlTextureStage stages[kD3D9GlTextureStages];
    gatherTextureStages(stages);
    prepareVertexState();
    // The compatibility profile's own fog reads the camera distance: table fog on the depth goes through the
    // layer's vertex program, which hands the depth on to the same texture stages.
    if (m_vertexShader == nullptr && m_pixelShader == nullptr && !m_gl->tableFogFromDepth(m_renderStates)) {
        // With neither shader set and no table fog on the depth, the draw goes without a program
        // block. The early return also skips the reset at the end, so constant changes stay
        // pending until a draw that passes the constants on.
        m_gl->draw(inputs, inputCount, m_renderStates, stages, call);
        return;
    }
    gatherSamplers();
    // A null shader tells the GL layer that this stage has no program of the caller's; one stage
    // may be set without the other, and both are null when only table fog led here. The samplers
    // are one array in two runs, the second starting at kD3D9GlPixelSamplers.
    const D3D9GlProgramDraw programs{m_vertexShader != nullptr ? m_vertexShader->glShader() : nullptr,
                                     m_pixelShader != nullptr ? m_pixelShader->glShader() : nullptr,
                                     &m_vertexConstants[0][0],
                                     vertexShaderConstantCount(),
                                     &m_vertexIntegerConstants[0][0],
                                     m_vertexBooleanConstants,
                                     &m_pixelConstants[0][0],
                                     pixelShaderConstantCount(),
                                     &m_pixelIntegerConstants[0][0],
                                     m_pixelBooleanConstants,
                                     &m_glSamplers[0],
                                     &m_glSamplers[kD3D9GlPixelSamplers],
                                     m_vertexConstantChanges,
                                     m_pixelConstantChanges};
    m_gl->draw(inputs, inputCount, m_renderStates, stages, call, &programs);
    // The next draw's changes start here.
    for (D3D9GlConstantChanges* changes : {&m_vertexConstantChanges, &m_pixelConstantChanges}) {
        // The base moves up to the current version and the range becomes empty, so constants set
        // from now on are measured against what this draw was given. This must follow the draw,
        // which reads the old range.
        changes->base = changes->version;
        changes->low = changes->high = 0;
    }
}

HRESULT IDirect3DDevice9::recordDraw(D3D9Call call, D3DPRIMITIVETYPE type, uint32_t primitiveCount,
                                     uint32_t first) {
    // Reached only by accepted draws, among them those skipped because the device is lost; refused
    // draws add nothing to the primitive count.
    d3d9CountDrawnPrimitives(primitiveCount);
    return d3d9RecordArguments(call, D3D_OK, false, type, primitiveCount, first);
}

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex,
                                        uint32_t primitiveCount) {
    // The limit is tested before drawVerticesFor multiplies the count. A count over the limit
    // gives 0 vertices and so meets the same refusal as an unknown type.
    const uint32_t vertices =
        primitiveCount <= adapter().caps.MaxPrimitiveCount ? drawVerticesFor(type, primitiveCount) : 0;
    D3D9GlVertexInput inputs[MAXD3DDECLLENGTH];
    uint32_t inputCount = 0;
    if (!m_inScene || vertices == 0 || !gatherStreamInputs(startVertex, vertices, inputs, &inputCount)) {
        return d3d9RecordArguments(D3D9Call::DrawPrimitive, D3DERR_INVALIDCALL, true, type, primitiveCount,
                                   startVertex);
    }
    // On a lost device a valid draw does nothing but still succeeds and is counted, so a caller
    // sees the loss elsewhere than in its draw results.
    if (!isLost()) {
        const D3D9GlDraw call{
            type, static_cast<int32_t>(startVertex), static_cast<int32_t>(vertices), false, false, 0, 0, 0};
        drawThroughGl(inputs, inputCount, call);
    }
    return recordDraw(D3D9Call::DrawPrimitive, type, primitiveCount, startVertex);
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex,
                                               uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                               uint32_t primitiveCount) {
    const uint32_t indexCount =
        primitiveCount <= adapter().caps.MaxPrimitiveCount ? drawVerticesFor(type, primitiveCount) : 0;
    // The base may be negative as long as the first vertex reached is not: base -4 with minIndex
    // 10 starts at vertex 6. The sum needs 64 bits to show a result outside the 32-bit range.
    const int64_t firstVertex = static_cast<int64_t>(baseVertexIndex) + minIndex;
    bool valid = m_inScene && indexCount > 0 && vertexCount > 0 && m_indices != nullptr && firstVertex >= 0 &&
                 firstVertex <= UINT32_MAX;
    // Testing valid first keeps a null m_indices from being read; the same holds for the size and
    // index checks below.
    const bool wide = valid && m_indices->format() == D3DFMT_INDEX32;
    const uint32_t indexBytes = wide ? 4 : 2;
    // The byte check must precede drawIndicesInRange, which reads the indices from the system
    // copy. With startIndex 6, 12 indices of 16 bits need (6 + 12) * 2 = 36 bytes. The indices are
    // compared before the base is added, as minIndex is also given without it.
    valid = valid && (static_cast<uint64_t>(startIndex) + indexCount) * indexBytes <= m_indices->size() &&
            drawIndicesInRange(m_indices->bytes() + static_cast<size_t>(startIndex) * indexBytes, indexCount,
                               wide, minIndex, vertexCount);
    D3D9GlVertexInput inputs[MAXD3DDECLLENGTH];
    uint32_t inputCount = 0;
    // With each index known to lie in the stated vertex range, checking that range shifted by the
    // base against the streams covers every vertex the draw can fetch.
    if (!valid || !gatherStreamInputs(static_cast<uint32_t>(firstVertex), vertexCount, inputs, &inputCount)) {
        return d3d9RecordArguments(D3D9Call::DrawIndexedPrimitive, D3DERR_INVALIDCALL, true, type,
                                   primitiveCount, startIndex);
    }
    if (!isLost()) {
        // The start is given as a byte offset into the GL index buffer, so startIndex 6 becomes 12
        // with 16-bit indices. The base is passed on separately, and the indices themselves stay
        // unchanged.
        const D3D9GlDraw call{type,
                              0,
                              static_cast<int32_t>(indexCount),
                              true,
                              wide,
                              m_indices->glBuffer(),
                              static_cast<uintptr_t>(startIndex) * indexBytes,
                              baseVertexIndex};
        drawThroughGl(inputs, inputCount, call);
    }
    return recordDraw(D3D9Call::DrawIndexedPrimitive, type, primitiveCount, startIndex);
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount,
                                          const void* vertices, uint32_t stride) {
    const uint32_t vertexCount =
        primitiveCount <= adapter().caps.MaxPrimitiveCount ? drawVerticesFor(type, primitiveCount) : 0;
    D3D9GlVertexInput inputs[MAXD3DDECLLENGTH];
    uint32_t inputCount = 0;
    // A refusal returns here with stream 0 and the indices still bound; only an accepted call goes
    // on to unbind them.
    if (!m_inScene || vertexCount == 0 || !gatherClientInputs(vertices, stride, inputs, &inputCount)) {
        return d3d9RecordArguments(D3D9Call::DrawPrimitiveUP, D3DERR_INVALIDCALL, true, type, primitiveCount,
                                   0);
    }
    if (!isLost()) {
        const D3D9GlDraw call{type, 0, static_cast<int32_t>(vertexCount), false, false, 0, 0, 0};
        drawThroughGl(inputs, inputCount, call);
    }
    // The interface unbinds what the call replaced.
    bindStream(0, nullptr, 0, 0);
    bindIndices(nullptr);
    return recordDraw(D3D9Call::DrawPrimitiveUP, type, primitiveCount, 0);
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex,
                                                 uint32_t vertexCount, uint32_t primitiveCount,
                                                 const void* indices, D3DFORMAT indexFormat,
                                                 const void* vertices, uint32_t stride) {
    const uint32_t indexCount =
        primitiveCount <= adapter().caps.MaxPrimitiveCount ? drawVerticesFor(type, primitiveCount) : 0;
    const bool wide = indexFormat == D3DFMT_INDEX32;
    D3D9GlVertexInput inputs[MAXD3DDECLLENGTH];
    uint32_t inputCount = 0;
    // The null and format tests come before drawIndicesInRange, which reads indexCount indices
    // through the pointer. The caller's array must hold that many, since its length is not passed
    // in.
    if (!m_inScene || indexCount == 0 || vertexCount == 0 || indices == nullptr ||
        (indexFormat != D3DFMT_INDEX16 && !wide) ||
        !drawIndicesInRange(static_cast<const uint8_t*>(indices), indexCount, wide, minIndex, vertexCount) ||
        !gatherClientInputs(vertices, stride, inputs, &inputCount)) {
        return d3d9RecordArguments(D3D9Call::DrawIndexedPrimitiveUP, D3DERR_INVALIDCALL, true, type,
                                   primitiveCount, minIndex);
    }
    if (!isLost()) {
        // Index buffer 0 means the indices are in client memory, and the offset field carries
        // their address, just as gatherClientInputs does for the vertices.
        const D3D9GlDraw call{type, 0, static_cast<int32_t>(indexCount),     true,
                              wide, 0, reinterpret_cast<uintptr_t>(indices), 0};
        drawThroughGl(inputs, inputCount, call);
    }
    // The bindings are dropped on a lost device too, so the state after an accepted call is the
    // same whether or not it was drawn.
    bindStream(0, nullptr, 0, 0);
    bindIndices(nullptr);
    return recordDraw(D3D9Call::DrawIndexedPrimitiveUP, type, primitiveCount, minIndex);
}

} // namespace vireo::host
