// The Direct3D 9 device's geometry operations: its vertex buffers, the dynamic buffer, the default colour
// stream, the declarations of channel masks, and immediate mode (vertices gathered on the CPU and drawn
// from the caller's memory, in pieces of at most about 8,188 vertices).
#include "core/containers/NumericHelpers.h"
#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "gfx/direct3d/d3d9/D3D9VertexBuffers.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <cstddef>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

// The count sizes the declaration's element array, bounds the unit accepted by immediateTexCoord,
// and has to match the number of coordinate sets in D3D9ImmediateVertex, since immediateElements
// computes an offset for each set.
constexpr uint32_t kImmediateTextureSets = 8;
// Vertices a strip's next piece repeats from the end of the piece drawn.
constexpr uint32_t kImmediateStripOverlap = 2;

// The elements of the immediate vertex.
void immediateElements(D3DVERTEXELEMENT9 (&elements)[4 + kImmediateTextureSets]) {
    // Offsets come from the struct itself, so the declaration follows a reordering of
    // D3D9ImmediateVertex. A changed field type still needs its D3DDECLTYPE changed here.
    elements[0] = D3DVERTEXELEMENT9{0,
                                    offsetof(D3D9ImmediateVertex, position),
                                    D3DDECLTYPE_FLOAT3,
                                    D3DDECLMETHOD_DEFAULT,
                                    D3DDECLUSAGE_POSITION,
                                    0};
    elements[1] = D3DVERTEXELEMENT9{0,
                                    offsetof(D3D9ImmediateVertex, normal),
                                    D3DDECLTYPE_FLOAT3,
                                    D3DDECLMETHOD_DEFAULT,
                                    D3DDECLUSAGE_NORMAL,
                                    0};
    // One packed 32-bit value, in the layout that immediateColor builds.
    elements[2] = D3DVERTEXELEMENT9{0,
                                    offsetof(D3D9ImmediateVertex, color),
                                    D3DDECLTYPE_D3DCOLOR,
                                    D3DDECLMETHOD_DEFAULT,
                                    D3DDECLUSAGE_COLOR,
                                    0};
    // Each set is three floats, 12 bytes, so set 2 starts 24 bytes into texCoords. The usage index
    // equals the set number, 0 to 7.
    for (uint32_t set = 0; set < kImmediateTextureSets; ++set) {
        elements[3 + set] = D3DVERTEXELEMENT9{
            0,
            static_cast<uint16_t>(offsetof(D3D9ImmediateVertex, texCoords) + set * 3 * sizeof(float)),
            D3DDECLTYPE_FLOAT3,
            D3DDECLMETHOD_DEFAULT,
            D3DDECLUSAGE_TEXCOORD,
            static_cast<uint8_t>(set)};
    }
    // The end marker has to be the last element, because CreateVertexDeclaration reads until it
    // finds one. With 8 sets it lands at index 11, the last of the array's 12.
    elements[3 + kImmediateTextureSets] =
        D3DVERTEXELEMENT9{kD3DDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
}

// Whether n pending vertices of the kind end a primitive (triangles by threes, every other kind by fours).
bool immediateAtPrimitiveEnd(int32_t kind, size_t n) {
    // Four suits quads, lines (two whole lines) and strips, where it guarantees the even count
    // that keeps the winding. For triangles 9 pending gives true and 10 gives false.
    return kind == kD3D9ImmediateTriangles ? n % 3 == 0 : n % 4 == 0;
}

} // namespace

// ---- buffers ----

VertexBuffer* D3D9GraphicsDevice::createVertexBuffer() {
    D3D9VertexBuffer* buffer = VIREO_NEW(D3D9VertexBuffer, kMemLabelGfxDevice, *this);
    // Tracked from creation until deleteVertexBuffer, which undoes both steps with the same memory
    // label.
    trackResource(buffer);
    return buffer;
}

void D3D9GraphicsDevice::deleteVertexBuffer(VertexBuffer* buffer) {
    if (buffer == nullptr) {
        return;
    }
    // Untracked first, while the pointer still refers to a live buffer.
    untrackResource(buffer);
    VIREO_DELETE(buffer, kMemLabelGfxDevice);
}

// Created on first use and owned by the device. The pointer returned is valid until
// releaseDynamicGeometry, after which the next call here builds a new buffer.
DynamicVertexBuffer* D3D9GraphicsDevice::getDynamicVertexBuffer() {
    if (m_dynamicBuffer == nullptr) {
        m_dynamicBuffer = VIREO_NEW(D3D9DynamicVertexBuffer, kMemLabelGfxDevice, *this,
                                    kD3D9DynamicVertexBytes, kD3D9DynamicIndexBytes);
    }
    return m_dynamicBuffer;
}

void D3D9GraphicsDevice::releaseDynamicGeometry() {
    if (m_dynamicBuffer != nullptr) {
        VIREO_DELETE(m_dynamicBuffer, kMemLabelGfxDevice);
        // Cleared so that getDynamicVertexBuffer creates a fresh buffer instead of returning the
        // deleted one.
        m_dynamicBuffer = nullptr;
    }
    releaseSharedIndexBuffer();
}

// Builds the stream once and returns the same buffer from then on. The device keeps its own
// reference. Any failure leaves the member null, so the caller gets null and the next call tries
// again.
IDirect3DVertexBuffer9* D3D9GraphicsDevice::getDefaultColorStream() {
    if (m_defaultColorStream != nullptr) {
        return m_defaultColorStream;
    }
    IDirect3DDevice9* native = getD3D9Device();
    if (native == nullptr) {
        return nullptr;
    }
    // The managed pool keeps a system-memory copy, so the white contents survive a device reset
    // without being filled again.
    HRESULT result = native->CreateVertexBuffer(kD3D9DefaultColorStreamBytes, D3DUSAGE_WRITEONLY, 0,
                                                D3DPOOL_MANAGED, m_defaultColorStream.put(), nullptr);
    if (FAILED(result)) {
        logPrintf("Direct3D 9: the default colour stream could not be created (%s)\n",
                  d3d9ResultName(result));
        m_defaultColorStream = nullptr;
        return nullptr;
    }
    void* data = nullptr;
    result = m_defaultColorStream->Lock(0, 0, &data, 0);
    if (FAILED(result)) {
        logPrintf("Direct3D 9: the default colour stream could not be locked (%s)\n", d3d9ResultName(result));
        // Dropped on a failed lock, or the check at the top would hand out a buffer whose contents
        // were never written.
        m_defaultColorStream = nullptr;
        return nullptr;
    }
    // All bits set makes every 32-bit colour 0xFFFFFFFF, opaque white.
    std::memset(data, 0xFF, kD3D9DefaultColorStreamBytes);
    m_defaultColorStream->Unlock();
    trackExternalAllocation(ExternalAllocationKind::NativeObject,
                            reinterpret_cast<uintptr_t>(m_defaultColorStream.get()),
                            kD3D9DefaultColorStreamBytes, nullptr, __FILE__, __LINE__);
    return m_defaultColorStream;
}

IDirect3DVertexDeclaration9* D3D9GraphicsDevice::vertexDeclarationForChannels(uint32_t channelMask) {
    VertexChannelLayout layout{};
    buildVertexChannelLayout(channelMask, layout);
    return getVertexDeclaration(layout);
}

// ---- immediate mode ----

void D3D9GraphicsDevice::immediateNormal(float x, float y, float z) {
    m_immediateVertex.normal[0] = x;
    m_immediateVertex.normal[1] = y;
    m_immediateVertex.normal[2] = z;
}

void D3D9GraphicsDevice::immediateColor(float r, float g, float b, float a) {
    // Packed as alpha, red, green, blue from the top byte down: bytes a=255, r=255, g=0, b=0 give
    // 0xFFFF0000. The casts come before the shifts so that a byte moved by 24 stays in unsigned
    // arithmetic.
    m_immediateVertex.color =
        static_cast<D3DCOLOR>(unitFloatToByte(a)) << 24 | static_cast<D3DCOLOR>(unitFloatToByte(r)) << 16 |
        static_cast<D3DCOLOR>(unitFloatToByte(g)) << 8 | static_cast<D3DCOLOR>(unitFloatToByte(b));
}

void D3D9GraphicsDevice::immediateTexCoordAll(float s, float t, float r) {
    for (float(&set)[3] : m_immediateVertex.texCoords) {
        set[0] = s;
        set[1] = t;
        set[2] = r;
    }
}

void D3D9GraphicsDevice::immediateTexCoord(int32_t unit, float s, float t, float r) {
    // Checked before indexing, as the unit is used directly as an array index. A rejected unit
    // leaves the current vertex as it was.
    if (unit < 0 || unit >= static_cast<int32_t>(kImmediateTextureSets)) {
        VIREO_REPORT_ERROR("Direct3D 9: immediate-mode texture coordinates for a unit above 7 are ignored");
        return;
    }
    m_immediateVertex.texCoords[unit][0] = s;
    m_immediateVertex.texCoords[unit][1] = t;
    m_immediateVertex.texCoords[unit][2] = r;
}

// Starts an empty batch of the given kind. Vertices gathered but not yet drawn by immediateEnd are
// discarded.
void D3D9GraphicsDevice::immediateBegin(int32_t primitive) {
    m_immediateKind = primitive;
    m_immediateVertices.clear();
}

// Appends the current vertex at the given position. A full batch is drawn when the next vertex
// arrives, not when it fills, so a shape that ends exactly at the limit is left to the caller's
// immediateEnd.
void D3D9GraphicsDevice::immediateVertex(float x, float y, float z) {
    const size_t pending = m_immediateVertices.size();
    if (pending >= kD3D9ImmediateFlushVertices && immediateAtPrimitiveEnd(m_immediateKind, pending)) {
        // A strip's next piece starts with the last two vertices drawn, so that the triangles joining the
        // pieces are drawn too; the piece drawn has an even count, so the winding carries on unchanged.
        D3D9ImmediateVertex joint[kImmediateStripOverlap];
        const bool strip = m_immediateKind == kD3D9ImmediateStrip;
        if (strip) {
            joint[0] = m_immediateVertices[pending - 2];
            joint[1] = m_immediateVertices[pending - 1];
        }
        // The joint vertices are copied out beforehand because immediateEnd empties the array on
        // every path, including its failures.
        immediateEnd();
        immediateBegin(m_immediateKind);
        // The strip restarts with two vertices and the one added below makes three, the first
        // joining triangle. The other kinds restart empty, since their pieces end on whole
        // primitives.
        if (strip) {
            m_immediateVertices.pushBack(joint[0]);
            m_immediateVertices.pushBack(joint[1]);
        }
    }
    m_immediateVertex.position[0] = x;
    m_immediateVertex.position[1] = y;
    m_immediateVertex.position[2] = z;
    m_immediateVertices.pushBack(m_immediateVertex);
}

// Draws the gathered vertices and empties the array, whatever happens. Without a device or a
// declaration the batch is dropped, not kept for later. The kind stays set, which lets
// immediateVertex pass it back to immediateBegin.
void D3D9GraphicsDevice::immediateEnd() {
    const uint32_t n = static_cast<uint32_t>(m_immediateVertices.size());
    IDirect3DDevice9* native = getD3D9Device();
    if (n == 0 || native == nullptr) {
        m_immediateVertices.clear();
        return;
    }
    // Built on the first draw and kept. After a failure the member stays null, so the next batch
    // tries again.
    if (m_immediateDeclaration == nullptr) {
        D3DVERTEXELEMENT9 elements[4 + kImmediateTextureSets];
        immediateElements(elements);
        const HRESULT result = native->CreateVertexDeclaration(elements, m_immediateDeclaration.put());
        if (FAILED(result)) {
            logPrintf("Direct3D 9: the immediate-mode declaration could not be created (%s)\n",
                      d3d9ResultName(result));
            m_immediateDeclaration = nullptr;
            m_immediateVertices.clear();
            return;
        }
    }
    native->SetVertexDeclaration(m_immediateDeclaration);
    beforeDraw(true);
    prepareDraw(true);
    const void* vertices = m_immediateVertices.data();
    constexpr uint32_t stride = sizeof(D3D9ImmediateVertex);
    uint32_t primitives = 0;
    switch (m_immediateKind) {
    case kD3D9ImmediateTriangles:
        // Leftover vertices are ignored: 7 vertices draw 2 triangles.
        primitives = n / 3;
        if (primitives > 0) {
            native->DrawPrimitiveUP(D3DPT_TRIANGLELIST, primitives, vertices, stride);
        }
        break;
    case kD3D9ImmediateStrip:
        // The test comes before the subtraction because n is unsigned: with 1 vertex, n - 2 would
        // wrap to a huge count.
        primitives = n >= 3 ? n - 2 : 0;
        if (primitives > 0) {
            native->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, primitives, vertices, stride);
        }
        break;
    case kD3D9ImmediateQuadKind:
        // Dividing first drops an incomplete quad: 10 vertices give 2 quads and 4 triangles, where
        // 10 * 2 / 4 would give 5.
        primitives = n / 4 * 2;
        if (primitives > 0) {
            // The index list is filled once, six 16-bit indices per quad, and reused by every
            // later batch. kD3D9ImmediateQuads has to cover the largest batch immediateVertex lets
            // through, or the draw would read past the list.
            if (m_immediateQuadIndices.empty()) {
                m_immediateQuadIndices.resizeUninitialized(static_cast<size_t>(kD3D9ImmediateQuads) * 6);
                fillD3D9QuadIndices(m_immediateQuadIndices.data(), kD3D9ImmediateQuads);
            }
            native->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, n, primitives,
                                           m_immediateQuadIndices.data(), D3DFMT_INDEX16, vertices, stride);
        }
        break;
    case kD3D9ImmediateLines:
        primitives = n / 2;
        if (primitives > 0) {
            native->DrawPrimitiveUP(D3DPT_LINELIST, primitives, vertices, stride);
        }
        break;
    default:
        break;
    }
    // Counts one draw call, and only if something was drawn. The vertex figure is all of n,
    // leftovers included.
    if (primitives > 0) {
        addDrawStats(static_cast<int32_t>(primitives), static_cast<int32_t>(n), 1);
    }
    // The user-pointer draws have taken their vertices by the time they return, so the array can
    // be emptied straight away.
    m_immediateVertices.clear();
}

} // namespace vireo
