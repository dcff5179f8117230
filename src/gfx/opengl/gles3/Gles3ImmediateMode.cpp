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

// Position, normal and colour take three attributes, and what remains goes to texture coordinates,
// up to 8 sets. A limit of 16 gives 8, a limit of 8 gives 5, and a limit of 2 gives 0.
int32_t gles3ImmediateTexCoordSets(int32_t attributeLimit) {
    return std::clamp(attributeLimit - 3, 0, 8);
}

// Unloaded GL entry points are taken as the sign of a lost context. Vertices still waiting are
// thrown away without being drawn, and the current vertex values go back to zero.
void GLES3GraphicsDevice::invalidateState() {
    dropImmediateQuadIndices(!isGlesApiLoaded());
    GLES2GraphicsDevice::invalidateState();
    immediateBatch3.vertices.clear();
    std::memset(&immediateBatch3.current, 0, sizeof(immediateBatch3.current));
}

// After a context loss the buffer's name means nothing any more, so the object forgets it and is
// deleted. Otherwise the buffer goes back to the pool for reuse.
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

// Made at the first quad draw and kept until dropImmediateQuadIndices. Each quad takes six 16-bit
// indices, so 512 quads need 512 * 6 * 2 = 6144 bytes.
void GLES3GraphicsDevice::ensureImmediateQuadIndices() {
    if (immediateQuadIndices != nullptr) {
        return;
    }
    constexpr uint32_t kBytes = kGles3ImmediateQuads * 6 * sizeof(uint16_t);
    // allocate is given kBytes together with the shared list, so a shorter list would be read past
    // its end.
    static_assert(kGles3ImmediateQuads <= kGlesQuadListQuads, "the shared quad list holds the pooled quads");
    immediateQuadIndices = getGLES3BufferPool().acquire(kBytes, kPooledStaticIndices);
    immediateQuadIndices->allocate(kBytes, quadIndexList);
}

void GLES3GraphicsDevice::immediateBegin(int32_t primitive) {
    immediateBatch3.begin(primitive);
}

void GLES3GraphicsDevice::immediateVertex(float x, float y, float z) {
    // A full batch is drawn and started again with the same primitive before the new vertex goes
    // in, so callers need not count vertices.
    if (immediateBatch3.fullBeforeVertex()) {
        const int32_t primitive = immediateBatch3.primitive;
        immediateEnd();
        immediateBegin(primitive);
    }
    immediateBatch3.addVertex(x, y, z);
}

void GLES3GraphicsDevice::immediateNormal(float x, float y, float z) {
    immediateBatch3.setNormal(x, y, z);
}

void GLES3GraphicsDevice::immediateColor(float r, float g, float b, float a) {
    immediateBatch3.setColor(r, g, b, a);
}

void GLES3GraphicsDevice::immediateTexCoordAll(float s, float t, float r) {
    const int32_t sets = std::clamp(getGlesCaps().maxTextureUnits, 0, 32);
    for (int32_t i = 0; i < sets; ++i) {
        immediateBatch3.setTexCoord(i, s, t, r);
    }
}

void GLES3GraphicsDevice::immediateTexCoord(int32_t unit, float s, float t, float r) {
    immediateBatch3.setUnitTexCoord(unit, s, t, r);
}

// Draws the collected vertices and empties the batch. With none collected it returns before
// touching any GL state.
void GLES3GraphicsDevice::immediateEnd() {
    const int32_t n = static_cast<int32_t>(immediateBatch3.vertices.size());
    if (n == 0) {
        return;
    }
    const GlesApi& gl = gles();
    const uint32_t bytes = static_cast<uint32_t>(n) * kGles3ImmediateVertexSize;
    GLES3BufferPool& pool = getGLES3BufferPool();
    GLES3PooledBuffer* vertices = nullptr;
    const uint8_t* base = nullptr;
    // A large batch goes through a pooled buffer and base stays null, which makes the attribute
    // pointers below plain offsets. A small one is read from memory, so base is a real address and
    // the vector must not change before the draw.
    if (n >= kGles3ImmediatePooledVertices) {
        vertices = pool.acquire(bytes, kPooledDynamicVertices);
        vertices->allocate(bytes, immediateBatch3.vertices.data());
    } else {
        base = reinterpret_cast<const uint8_t*>(immediateBatch3.vertices.data());
    }
    const bool quads = immediateBatch3.primitive == kTopologyQuads;
    if (quads) {
        ensureImmediateQuadIndices();
    }
    // The attribute calls below refer to the buffer bound at that moment; 0 makes them read from
    // memory.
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
    // The colour is four bytes at offset 24, scaled to the range 0 to 1 for the shader.
    setGlesVertexAttribPointer(kGlesAttributeColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + 24);
    // Units that generate their coordinates read the position or the normal in place of their own.
    const bool fromPosition = anyUnitGeneratesFromPosition();
    const bool fromNormal = anyUnitGeneratesFromNormal();
    for (int32_t i = 0; i < sets; ++i) {
        // Coordinate sets follow the colour at 12 bytes each, so set 2 starts at 28 + 24 = 52. The
        // vertex of 412 bytes has room for 32 sets, of which at most 8 are passed on.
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
    glesState.primitiveType = immediateBatch3.primitive;
    prepareDraw(true);
    int32_t primitives = 0;
    switch (immediateBatch3.primitive) {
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
        // Four vertices become two triangles, so 8 vertices draw 12 indices. The division drops an
        // incomplete last quad.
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
    // Draws made as part of a dynamic batch are left out of these counts.
    if (areFrameStatsRunning() && !isDrawingDynamicBatch()) {
        frameStats.drawCalls += 1;
        frameStats.primitives += primitives;
        frameStats.vertices += n;
    }
    if (quads) {
        immediateQuadIndices->markUsed();
    }
    if (vertices != nullptr) {
        // Marked used only after the draw is issued and before the pool gets it back, so that the
        // pool receives it with the mark already set.
        vertices->markUsed();
        pool.release(vertices);
    }
    immediateBatch3.vertices.clear();
}

} // namespace vireo
