// Direct3D 11 immediate mode: vertices gathered one by one (position, normal, colour and eight texture
// coordinates), streamed into one dynamic buffer and drawn with the full input layout; a batch is drawn
// once 8,188 vertices are pending and a primitive ends, and a strip starts its next batch with the last
// two vertices, so that no triangle of the strip is lost at the joint.
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"

#include "core/containers/NumericHelpers.h"
#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d11/D3D11VertexBuffers.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <cstring>

namespace vireo {

using namespace host;

namespace {

constexpr uint32_t kImmediateStride = sizeof(D3D11ImmediateVertex);
// The vertices a strip's next batch takes again from the end of the one before.
constexpr uint32_t kImmediateStripJoint = 2;

// Whether the pending vertices end a primitive of the kind.
bool immediateOnBoundary(int32_t kind, uint32_t count) {
    // A multiple of four also closes whole lines and keeps a strip's count even, so the next
    // batch's first triangle has the winding it would have had in one long strip. With the
    // threshold at 8,188, quads and strips are drawn at 8,188 vertices, while triangles wait for
    // 8,190, the next multiple of three.
    return kind == kD3D11ImmediateTriangles ? count % 3 == 0 : count % 4 == 0;
}

int32_t immediateTopology(int32_t kind) {
    switch (kind) {
    case kD3D11ImmediateStrip:
        return kD3D11TopologyStrip;
    case kD3D11ImmediateLines:
        return kD3D11TopologyLines;
    default:
        return kD3D11TopologyTriangles;
    }
}

} // namespace

// Vertices still pending from a batch that was not ended are dropped here. m_immediateVertex is
// kept, so a colour set earlier carries over into the new batch.
void D3D11GraphicsDevice::immediateBegin(int32_t primitive) {
    m_immediateKind = primitive;
    m_immediateVertices.clear();
    m_immediateColorSet = 0;
}

// Changes just the template that immediateVertex copies, so a colour holds for later vertices
// until the next call. The flag counts for the whole batch: one call is enough to make
// uploadImmediate clear noVertexColor.
void D3D11GraphicsDevice::immediateColor(float r, float g, float b, float a) {
    m_immediateVertex.color[0] = unitFloatToByte(r);
    m_immediateVertex.color[1] = unitFloatToByte(g);
    m_immediateVertex.color[2] = unitFloatToByte(b);
    m_immediateVertex.color[3] = unitFloatToByte(a);
    m_immediateColorSet = 1;
}

void D3D11GraphicsDevice::immediateVertex(float x, float y, float z) {
    const auto count = static_cast<uint32_t>(m_immediateVertices.size());
    if (count >= kD3D11ImmediateFlushVertices && immediateOnBoundary(m_immediateKind, count)) {
        // The strip goes on from its last two vertices.
        D3D11ImmediateVertex joint[kImmediateStripJoint] = {};
        const bool strip = m_immediateKind == kD3D11ImmediateStrip;
        if (strip) {
            // Copied out now because immediateEnd empties the vector; the flush threshold
            // guarantees that both indices exist.
            joint[0] = m_immediateVertices[count - 2];
            joint[1] = m_immediateVertices[count - 1];
        }
        // immediateBegin resets the flag to 0; without this copy the rest of the run would be
        // drawn as if no colour had been given.
        const uint8_t colorSet = m_immediateColorSet;
        const int32_t kind = m_immediateKind;
        immediateEnd();
        immediateBegin(kind);
        m_immediateColorSet = colorSet;
        if (strip) {
            m_immediateVertices.push_back(joint[0]);
            m_immediateVertices.push_back(joint[1]);
        }
    }
    m_immediateVertex.position[0] = x;
    m_immediateVertex.position[1] = y;
    m_immediateVertex.position[2] = z;
    m_immediateVertices.push_back(m_immediateVertex);
}

// Copies the pending vertices into the dynamic buffer, binds it and prepares the draw state. On
// success firstVertex is the batch's start in the buffer, counted in vertices; on false it is
// untouched and immediateEnd draws nothing.
bool D3D11GraphicsDevice::uploadImmediate(uint32_t* firstVertex) {
    ID3D11DeviceContext* context = getImmediateContext();
    if (m_immediateVertices.empty() || context == nullptr) {
        return false;
    }
    if (m_immediateBuffer == nullptr) {
        D3D11_BUFFER_DESC desc{};
        desc.ByteWidth = kD3D11ImmediateBufferBytes;
        desc.Usage = D3D11_USAGE_DYNAMIC;
        desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        if (FAILED(getD3D11Device()->CreateBuffer(&desc, nullptr, m_immediateBuffer.put()))) {
            m_immediateBuffer = nullptr;
            return false;
        }
        trackExternalAllocation(ExternalAllocationKind::NativeObject,
                                reinterpret_cast<uintptr_t>(m_immediateBuffer.get()),
                                kD3D11ImmediateBufferBytes, nullptr, __FILE__, __LINE__);
        setDebugObjectName(m_immediateBuffer, String("immediate-mode vertices"));
        m_immediateOffset = 0;
    }
    const uint32_t bytes = static_cast<uint32_t>(m_immediateVertices.size()) * kImmediateStride;
    if (bytes > kD3D11ImmediateBufferBytes) {
        return false;
    }
    // NO_OVERWRITE promises the driver that bytes used by earlier draws are left alone, which
    // holds while the offset moves forward. When the batch would run past the end, DISCARD asks
    // for fresh storage and writing restarts at 0, so the GPU can go on reading the old contents.
    D3D11_MAP mapType = D3D11_MAP_WRITE_NO_OVERWRITE;
    if (m_immediateOffset + bytes > kD3D11ImmediateBufferBytes) {
        mapType = D3D11_MAP_WRITE_DISCARD;
        m_immediateOffset = 0;
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(context->Map(m_immediateBuffer, 0, mapType, 0, &mapped))) {
        return false;
    }
    *firstVertex = m_immediateOffset / kImmediateStride;
    std::memcpy(static_cast<uint8_t*>(mapped.pData) + m_immediateOffset, m_immediateVertices.data(), bytes);
    context->Unmap(m_immediateBuffer, 0);
    // Grows by whole vertices, so dividing it by the stride is exact: after a first batch of 100
    // vertices of 124 bytes it is 12,400, and the next batch starts at vertex 100.
    m_immediateOffset += bytes;
    const uint32_t stride = kImmediateStride;
    const uint32_t offset = 0;
    ID3D11Buffer* const buffer[1] = {m_immediateBuffer};
    context->IASetVertexBuffers(0, 1, buffer, &stride, &offset);
    m_fixedKey.noVertexColor = m_immediateColorSet == 0 ? 1 : 0;
    if (!hasStageProgram(kD3D11StageVertex)) {
        const int32_t units = std::min(getGraphicsCaps().textureCoordinateSets, kD3D11TextureUnits);
        for (int32_t unit = 0; unit < units; ++unit) {
            // Without a vertex program, a unit whose source lies below the sphere map value is
            // pointed at the coordinate set with its own number; the other sources are kept.
            if (m_fixedKey.getTexCoordSource(static_cast<uint32_t>(unit)) < kFixedFunctionSourceSphereMap) {
                m_fixedKey.setTexCoordSource(static_cast<uint32_t>(unit), static_cast<uint32_t>(unit));
            }
        }
    }
    prepareDraw();
    return true;
}

void D3D11GraphicsDevice::immediateEnd() {
    uint32_t first = 0;
    ID3D11DeviceContext* context = getImmediateContext();
    const auto count = static_cast<uint32_t>(m_immediateVertices.size());
    if (uploadImmediate(&first)) {
        ID3D11InputLayout* layout = m_inputLayouts.getFullInputLayout(d3d11CurrentInputSignature());
        if (layout != nullptr) {
            if (layout != d3d11BoundInputLayout()) {
                context->IASetInputLayout(layout);
                d3d11BoundInputLayout() = layout;
            }
            if (m_immediateKind == kD3D11ImmediateQuads) {
                auto* dynamic = static_cast<D3D11DynamicVertexBuffer*>(getDynamicVertexBuffer());
                ID3D11Buffer* quads = dynamic != nullptr ? dynamic->quadIndexBuffer() : nullptr;
                // A trailing incomplete quad is left out, and the count is capped at what the
                // index buffer covers. Ten vertices give 2 quads, drawn with 12 indices; the base
                // vertex moves those indices to this batch's place in the buffer.
                const uint32_t quadCount = std::min(count / 4, kD3D11QuadIndexBufferQuads);
                if (quads != nullptr && setD3D11PrimitiveTopology(kD3D11TopologyTriangles, *this, context)) {
                    context->IASetIndexBuffer(quads, DXGI_FORMAT_R16_UINT, 0);
                    context->DrawIndexed(quadCount * 6, 0, static_cast<int32_t>(first));
                    countDraw(kD3D11TopologyQuads, static_cast<int32_t>(quadCount * 4),
                              static_cast<int32_t>(count));
                }
            } else if (setD3D11PrimitiveTopology(immediateTopology(m_immediateKind), *this, context)) {
                context->Draw(count, first);
                countDraw(immediateTopology(m_immediateKind), static_cast<int32_t>(count),
                          static_cast<int32_t>(count));
            }
        }
    }
    // Runs on failure too, so a batch that could not be drawn is dropped and does not mix into the
    // next one.
    m_immediateVertices.clear();
}

} // namespace vireo
