// Immediate mode of the OpenGL ES 3 device: vertices of 412 bytes collected in memory, drawn from memory
// when few and from a pooled buffer otherwise, quads through a pooled index buffer of 512 quads.
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/opengl/gles/GlesDeviceState.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/opengl/gles3/GLES3GraphicsDevice.h"
#include "gfx/opengl/gles3/Gles3BufferPool.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>

namespace vireo {

int32_t gles3ImmediateTexCoordSets(int32_t attributeLimit) {
    return std::clamp(attributeLimit - 3, 0, 8);
}

void GLES3GraphicsDevice::invalidateState() {
    dropImmediateQuadIndices(!isGlesApiLoaded());
    GLES2GraphicsDevice::invalidateState();
    immediateList.clear();
    std::memset(&immediateCurrent, 0, sizeof(immediateCurrent));
}

void GLES3GraphicsDevice::dropImmediateQuadIndices(bool contextLost) {
    if (immediateQuadIndices == nullptr) {
        return;
    }
    if (contextLost) {
        immediateQuadIndices->forgetName();
        VIREO_DELETE(immediateQuadIndices, kMemLabelGfxDevice);
    } else {
        getGLES3BufferPool().release(immediateQuadIndices);
    }
    immediateQuadIndices = nullptr;
}

void GLES3GraphicsDevice::ensureImmediateQuadIndices() {
    if (immediateQuadIndices != nullptr) {
        return;
    }
    constexpr uint32_t kBytes = kGles3ImmediateQuads * 6 * sizeof(uint16_t);
    static_assert(kGles3ImmediateQuads <= kGlesQuadListQuads, "the shared quad list holds the pooled quads");
    immediateQuadIndices = getGLES3BufferPool().acquire(kBytes, kPooledStaticIndices);
    immediateQuadIndices->allocate(kBytes, quadIndexList);
}

void GLES3GraphicsDevice::immediateBegin(int32_t primitive) {
    immediatePrimitive = primitive;
    immediateList.clear();
}

void GLES3GraphicsDevice::immediateVertex(float x, float y, float z) {
    const int32_t count = static_cast<int32_t>(immediateList.size());
    const int32_t multiple = immediatePrimitive == kTopologyTriangles ? 3 : 4;
    if (count >= kImmediateFlushVertices && count % multiple == 0) {
        const int32_t primitive = immediatePrimitive;
        immediateEnd();
        immediateBegin(primitive);
    }
    immediateCurrent.position[0] = x;
    immediateCurrent.position[1] = y;
    immediateCurrent.position[2] = z;
    immediateList.push_back(immediateCurrent);
}

void GLES3GraphicsDevice::immediateNormal(float x, float y, float z) {
    immediateCurrent.normal[0] = x;
    immediateCurrent.normal[1] = y;
    immediateCurrent.normal[2] = z;
}

void GLES3GraphicsDevice::immediateColor(float r, float g, float b, float a) {
    const auto channel = [](float value) {
        return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    immediateCurrent.color = channel(r) | (channel(g) << 8) | (channel(b) << 16) | (channel(a) << 24);
}

void GLES3GraphicsDevice::immediateTexCoordAll(float s, float t, float r) {
    const int32_t sets = std::clamp(getGlesCaps().maxTextureUnits, 0, 32);
    for (int32_t i = 0; i < sets; ++i) {
        immediateCurrent.texCoords[i][0] = s;
        immediateCurrent.texCoords[i][1] = t;
        immediateCurrent.texCoords[i][2] = r;
    }
}

void GLES3GraphicsDevice::immediateTexCoord(int32_t unit, float s, float t, float r) {
    if (unit < 0 || unit >= 8) {
        VIREO_REPORT_ERROR("Immediate-mode texture coordinates name a unit above 7");
        return;
    }
    immediateCurrent.texCoords[unit][0] = s;
    immediateCurrent.texCoords[unit][1] = t;
    immediateCurrent.texCoords[unit][2] = r;
}

void GLES3GraphicsDevice::immediateEnd() {
    const int32_t n = static_cast<int32_t>(immediateList.size());
    if (n == 0) {
        return;
    }
    const GlesApi& gl = gles();
    const uint32_t bytes = static_cast<uint32_t>(n) * kGles3ImmediateVertexSize;
    GLES3BufferPool& pool = getGLES3BufferPool();
    GLES3PooledBuffer* vertices = nullptr;
    const uint8_t* base = nullptr;
    if (n >= kGles3ImmediatePooledVertices) {
        vertices = pool.acquire(bytes, kPooledDynamicVertices);
        vertices->allocate(bytes, immediateList.data());
    } else {
        base = reinterpret_cast<const uint8_t*>(immediateList.data());
    }
    const bool quads = immediatePrimitive == kTopologyQuads;
    if (quads) {
        ensureImmediateQuadIndices();
    }
    bindGlesBuffer(GL_ARRAY_BUFFER, vertices != nullptr ? vertices->getName() : 0);
    constexpr int32_t stride = kGles3ImmediateVertexSize;
    const int32_t sets = gles3ImmediateTexCoordSets(getGlesCaps().maxVertexAttributes);
    uint32_t mask =
        (1u << kGlesAttributePosition) | (1u << kGlesAttributeNormal) | (1u << kGlesAttributeColor);
    for (int32_t i = 0; i < sets; ++i) {
        mask |= 1u << (kGlesAttributeTexCoord0 + i);
    }
    setEnabledVertexAttribArrays(mask);
    setGlesVertexAttribPointer(kGlesAttributePosition, 3, GL_FLOAT, GL_FALSE, stride, base);
    setGlesVertexAttribPointer(kGlesAttributeNormal, 3, GL_FLOAT, GL_FALSE, stride, base + 12);
    setGlesVertexAttribPointer(kGlesAttributeColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + 24);
    // Units that generate their coordinates read the position or the normal in place of their own.
    const bool fromPosition = anyUnitGeneratesFromPosition();
    const bool fromNormal = anyUnitGeneratesFromNormal();
    for (int32_t i = 0; i < sets; ++i) {
        int32_t offset = 28 + 12 * i;
        if (fromPosition && unitGeneratesFromPosition(i)) {
            offset = 0;
        } else if (fromNormal && unitGeneratesFromNormal(i)) {
            offset = 12;
        }
        setGlesVertexAttribPointer(static_cast<uint32_t>(kGlesAttributeTexCoord0 + i), 3, GL_FLOAT, GL_FALSE,
                                   stride, base + offset);
    }
    glesState.vertexColorPresent = 1;
    glesState.primitiveType = immediatePrimitive;
    prepareDraw(true);
    int32_t primitives = 0;
    switch (immediatePrimitive) {
    case kTopologyTriangles:
        gl.glDrawArrays(GL_TRIANGLES, 0, n);
        primitives = n / 3;
        break;
    case kTopologyTriangleStrip:
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, n);
        primitives = n - 2;
        break;
    case kTopologyQuads:
        bindGlesBuffer(GL_ELEMENT_ARRAY_BUFFER, immediateQuadIndices->getName());
        gl.glDrawElements(GL_TRIANGLES, (n / 4) * 6, GL_UNSIGNED_SHORT, nullptr);
        primitives = n / 2;
        break;
    case kTopologyLines:
        gl.glDrawArrays(GL_LINES, 0, n);
        primitives = n / 2;
        break;
    default:
        break;
    }
    if (areFrameStatsRunning() && !isDrawingDynamicBatch()) {
        frameStats.drawCalls += 1;
        frameStats.primitives += primitives;
        frameStats.vertices += n;
    }
    if (quads) {
        immediateQuadIndices->markUsed();
    }
    if (vertices != nullptr) {
        vertices->markUsed();
        pool.release(vertices);
    }
    immediateList.clear();
}

} // namespace vireo
