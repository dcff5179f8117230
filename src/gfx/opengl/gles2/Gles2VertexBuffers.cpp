#include "gfx/opengl/gles2/Gles2VertexBuffers.h"

#include "core/log/Log.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/opengl/gles/GlesGraphicsDevice.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "math/VertexInputBindings.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

constexpr int32_t kColorSlot = 2;

uint32_t glModeOfTopology(int32_t topology) {
    switch (topology) {
    case kTopologyTriangleStrip:
        return GL_TRIANGLE_STRIP;
    case kTopologyLines:
        return GL_LINES;
    case kTopologyLineStrip:
        return GL_LINE_STRIP;
    case kTopologyPoints:
        return GL_POINTS;
    default:
        return GL_TRIANGLES;
    }
}

bool glTypeOfFormat(int32_t format, uint32_t& type) {
    switch (format) {
    case kVertexFormatFloat:
        type = GL_FLOAT;
        return true;
    case kVertexFormatHalf:
        type = getGlesCaps().halfFloatType;
        return true;
    case kVertexFormatUnsignedByte:
        type = GL_UNSIGNED_BYTE;
        return true;
    case kVertexFormatSignedByte:
        type = GL_BYTE;
        return true;
    default:
        VIREO_REPORT_ERROR("A vertex channel has a component type the device cannot draw");
        return false;
    }
}

// Quads as triangles: a, b, c, a, c, d per quad (the winding of the quad list).
void expandQuads(const uint16_t* quads, uint32_t count, DynamicArray<uint16_t>& out) {
    out.resizeUninitialized(static_cast<size_t>(count / 4) * 6);
    expandQuadIndicesToTriangles(out.data(), static_cast<int>(out.size() * 2), quads,
                                 static_cast<int>(count / 4));
}

} // namespace

int32_t glesAttributeLocationOfSlot(int32_t slot) {
    if (slot >= 1 && slot <= 3) {
        return slot - 1;
    }
    if (slot >= 5 && slot <= 12) {
        return slot - 2;
    }
    return -1;
}

bool bindGlesVertexChannels(GlesGraphicsDevice& device, const VertexInputBindings& bindings,
                            const VertexChannelLayout& layout,
                            const VertexStreamDesc streams[kVertexStreamCount], const uint8_t* base) {
    const GlesApi& gl = gles();
    const int32_t limit = getGlesCaps().maxVertexAttributes;
    uint32_t mask = 0;
    bool colorFed = false;
    // Offsets into a bound buffer start at 0: whether a channel was seen is kept apart from its pointer.
    const uint8_t* positionPointer = nullptr;
    int32_t positionStride = -1;
    const uint8_t* normalPointer = nullptr;
    int32_t normalStride = -1;
    for (int32_t slot = 0; slot < VertexInputBindings::kSlotCount; ++slot) {
        const int32_t location = glesAttributeLocationOfSlot(slot);
        const int32_t channel = bindings.channelOfSlot[slot];
        if ((bindings.slotMask & (1u << slot)) == 0 || location < 0 || location >= limit || channel < 0 ||
            channel >= kVertexChannelCount) {
            continue;
        }
        const VertexChannelDesc& desc = layout.channels[channel];
        uint32_t type = 0;
        if (desc.dimension == 0 || !glTypeOfFormat(desc.format, type)) {
            continue;
        }
        const VertexStreamDesc& stream = streams[desc.stream < kVertexStreamCount ? desc.stream : 0];
        const uint8_t* pointer = base + stream.offset + desc.offset;
        const bool normalised = channel == kVertexChannelColor || (location != 0 && type == GL_BYTE);
        const int32_t components =
            channel == kVertexChannelColor && type == GL_UNSIGNED_BYTE ? 4 : desc.dimension;
        gl.glVertexAttribPointer(static_cast<uint32_t>(location), components, type, normalised ? 1 : 0,
                                 stream.stride, pointer);
        mask |= 1u << location;
        colorFed = colorFed || (slot == kColorSlot && channel == kVertexChannelColor);
        if (channel == kVertexChannelPosition) {
            positionPointer = pointer;
            positionStride = stream.stride;
        } else if (channel == kVertexChannelNormal) {
            normalPointer = pointer;
            normalStride = stream.stride;
        }
    }
    // Units that generate coordinates from the position or the normal read that channel.
    for (int32_t unit = 0; unit < kMaxFixedFunctionTextureUnits; ++unit) {
        const int32_t location = kGlesAttributeTexCoord0 + unit;
        if (location >= limit) {
            break;
        }
        if (device.anyUnitGeneratesFromPosition() && device.unitGeneratesFromPosition(unit) &&
            positionStride >= 0) {
            gl.glVertexAttribPointer(static_cast<uint32_t>(location), 3, GL_FLOAT, 0, positionStride,
                                     positionPointer);
            mask |= 1u << location;
        } else if (device.anyUnitGeneratesFromNormal() && device.unitGeneratesFromNormal(unit) &&
                   normalStride >= 0) {
            gl.glVertexAttribPointer(static_cast<uint32_t>(location), 3, GL_FLOAT, 0, normalStride,
                                     normalPointer);
            mask |= 1u << location;
        }
    }
    setEnabledVertexAttribArrays(mask);
    return colorFed;
}

// ---- vertex buffers ----

Gles2VertexBuffer::Gles2VertexBuffer(GlesGraphicsDevice& owner) : device(owner) {}

Gles2VertexBuffer::~Gles2VertexBuffer() {
    releaseDeviceObjects();
}

void Gles2VertexBuffer::releaseDeviceObjects() {
    if (!isGlesApiLoaded()) {
        return;
    }
    if (vertexBuffer != 0) {
        gles().glDeleteBuffers(1, &vertexBuffer);
        vertexBuffer = 0;
    }
    if (indexBuffer != 0) {
        gles().glDeleteBuffers(1, &indexBuffer);
        indexBuffer = 0;
    }
}

void Gles2VertexBuffer::handleContextLoss() {
    vertexBuffer = 0;
    indexBuffer = 0;
    vertexBufferSize = 0;
}

void Gles2VertexBuffer::restoreDeviceStorage() {
    uploadVertices();
    uploadIndices();
}

void Gles2VertexBuffer::uploadVertices() {
    if (getDataCopy() == nullptr || copyUsedSize == 0) {
        return;
    }
    const GlesApi& gl = gles();
    const uint32_t usage = hasStreamInMode(kVertexStreamVolatile) || hasStreamInMode(kVertexStreamRewritable)
                               ? GL_STREAM_DRAW
                               : GL_STATIC_DRAW;
    if (vertexBuffer == 0) {
        gl.glGenBuffers(1, &vertexBuffer);
        vertexBufferSize = 0;
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    if (vertexBufferSize != copyUsedSize || getGlesCaps().alwaysRespecifyBuffers != 0) {
        gl.glBufferData(GL_ARRAY_BUFFER, copyUsedSize, getDataCopy(), usage);
        vertexBufferSize = copyUsedSize;
    } else {
        gl.glBufferSubData(GL_ARRAY_BUFFER, 0, copyUsedSize, getDataCopy());
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Gles2VertexBuffer::uploadIndices() {
    const GlesApi& gl = gles();
    if (indexCopy.empty()) {
        if (indexBuffer != 0) {
            gl.glDeleteBuffers(1, &indexBuffer);
            indexBuffer = 0;
        }
        return;
    }
    if (indexBuffer == 0) {
        gl.glGenBuffers(1, &indexBuffer);
    }
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<intptr_t>(indexCopy.size() * 2), indexCopy.data(),
                    indicesVolatile != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Gles2VertexBuffer::updateVertexData(const VertexDataDescriptor& data) {
    copyAllStreams(data);
    uploadVertices();
}

void Gles2VertexBuffer::updateIndexData(const IndexDataDescriptor& data) {
    indexCopy.clear();
    if (data.indices != nullptr && data.indexCount > 0) {
        indexCopy.resizeUninitialized(data.indexCount);
        std::memcpy(indexCopy.data(), data.indices, static_cast<size_t>(data.indexCount) * 2);
    }
    uploadIndices();
}

void Gles2VertexBuffer::unlockStream(int stream) {
    BufferedVertexBuffer::unlockStream(stream);
    uploadVertices();
}

void Gles2VertexBuffer::drawRange(const VertexInputBindings& bindings, const uint16_t* clientIndices,
                                  uintptr_t indexOffset, uint32_t indexCount, int32_t topology,
                                  uint32_t vertexCount) {
    if (vertexBuffer == 0 || indexCount == 0) {
        return;
    }
    const GlesApi& gl = gles();
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, clientIndices != nullptr ? 0 : indexBuffer);
    GlesDeviceState& state = device.deviceState();
    state.vertexColorPresent =
        bindGlesVertexChannels(device, bindings, copyLayout, copyStreams, nullptr) ? 1 : 0;
    state.primitiveType = topology;
    device.prepareDraw(false);
    const void* indices = clientIndices != nullptr ? static_cast<const void*>(clientIndices)
                                                   : reinterpret_cast<const void*>(indexOffset);
    gl.glDrawElements(glModeOfTopology(topology), static_cast<int32_t>(indexCount), GL_UNSIGNED_SHORT,
                      indices);
    if (!GraphicsDevice::isDrawingDynamicBatch()) {
        device.countDraw(topology == kTopologyQuads ? kTopologyTriangles : topology,
                         static_cast<int32_t>(indexCount), static_cast<int32_t>(vertexCount));
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Gles2VertexBuffer::draw(const VertexInputBindings& bindings, uint32_t firstIndexByte,
                             uint32_t indexCount, int32_t topology, uint32_t, uint32_t vertexCount) {
    if (topology == kTopologyQuads) {
        const size_t first = firstIndexByte / 2;
        if (first + indexCount > indexCopy.size()) {
            VIREO_REPORT_ERROR("A draw names indices past the end of the buffer's");
            return;
        }
        expandQuads(indexCopy.data() + first, indexCount, expandedIndices);
        drawRange(bindings, expandedIndices.data(), 0, static_cast<uint32_t>(expandedIndices.size()),
                  kTopologyTriangles, vertexCount);
        return;
    }
    drawRange(bindings, nullptr, firstIndexByte, indexCount, topology, vertexCount);
}

void Gles2VertexBuffer::drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* indices,
                                          uint32_t indexCount, int32_t topology, uint32_t, uint32_t,
                                          uint32_t drawnVertexCount) {
    if (topology == kTopologyQuads) {
        expandQuads(indices, indexCount, expandedIndices);
        drawRange(bindings, expandedIndices.data(), 0, static_cast<uint32_t>(expandedIndices.size()),
                  kTopologyTriangles, drawnVertexCount);
        return;
    }
    drawRange(bindings, indices, 0, indexCount, topology, drawnVertexCount);
}

// ---- the streaming buffer ----

Gles2DynamicVertexBuffer::Gles2DynamicVertexBuffer(GlesGraphicsDevice& owner) : device(owner) {}

bool Gles2DynamicVertexBuffer::getChunk(uint32_t mask, uint32_t vertexCountWanted, uint32_t indexCountWanted,
                                        uint32_t chunkTopology, void** outVertices, uint16_t** outIndices) {
    channelMask = mask;
    stride = vertexStrideForMask(mask);
    topology = chunkTopology;
    // An empty chunk still reserves room for eight vertices; sizes grow by whole kilobytes.
    const size_t bytes =
        ((static_cast<size_t>(vertexCountWanted != 0 ? vertexCountWanted : 8) * stride + 1023) / 1024) * 1024;
    if (vertices.size() < bytes) {
        vertices.resizeUninitialized(bytes);
    }
    *outVertices = vertices.data();
    if (outIndices != nullptr) {
        *outIndices = nullptr;
        if (indexCountWanted > 0 && chunkTopology != kTopologyTriangleStrip &&
            chunkTopology != kTopologyQuads) {
            const size_t count = ((static_cast<size_t>(indexCountWanted) * 2 + 1023) / 1024) * 512;
            if (indices.size() < count) {
                indices.resizeUninitialized(count);
            }
            *outIndices = indices.data();
        }
    }
    locked = 1;
    return true;
}

void Gles2DynamicVertexBuffer::releaseChunk(uint32_t writtenVertices, uint32_t writtenIndices) {
    vertexCount = writtenVertices;
    indexCount = topology == kTopologyTriangleStrip || topology == kTopologyQuads ? 0 : writtenIndices;
    locked = 0;
}

void Gles2DynamicVertexBuffer::drawChunk(const VertexInputBindings& bindings) {
    if (channelMask == 0 || vertexCount == 0) {
        return;
    }
    VertexChannelLayout layout;
    buildVertexChannelLayout(channelMask, layout);
    VertexStreamDesc streams[kVertexStreamCount] = {};
    streams[0].channelMask = channelMask;
    streams[0].stride = static_cast<uint8_t>(stride);
    const GlesApi& gl = gles();
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GlesDeviceState& state = device.deviceState();
    state.primitiveType = topology == kTopologyTriangleStrip || topology == kTopologyLines ? 1
                          : topology == kTopologyLineStrip                                 ? 3
                          : topology == kTopologyPoints                                    ? 5
                                                                                           : 0;
    state.vertexColorPresent = (channelMask & (1u << kVertexChannelColor)) != 0 ? 1 : 0;
    device.prepareDraw(false);
    bindGlesVertexChannels(device, bindings, layout, streams, vertices.data());
    int32_t drawn = 0;
    switch (topology) {
    case kTopologyTriangleStrip:
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<int32_t>(vertexCount));
        drawn = static_cast<int32_t>(vertexCount);
        break;
    case kTopologyQuads: {
        const uint32_t quads = vertexCount / 4;
        quadIndices.resizeUninitialized(static_cast<size_t>(quads) * 6);
        for (uint32_t q = 0; q < quads; ++q) {
            const uint16_t a = static_cast<uint16_t>(q * 4);
            uint16_t* out = quadIndices.data() + q * 6;
            out[0] = static_cast<uint16_t>(a + 1);
            out[1] = static_cast<uint16_t>(a + 2);
            out[2] = a;
            out[3] = static_cast<uint16_t>(a + 2);
            out[4] = static_cast<uint16_t>(a + 3);
            out[5] = a;
        }
        gl.glDrawElements(GL_TRIANGLES, static_cast<int32_t>(quads * 6), GL_UNSIGNED_SHORT,
                          quadIndices.data());
        drawn = static_cast<int32_t>(quads * 6);
        break;
    }
    default:
        gl.glDrawElements(glModeOfTopology(topology), static_cast<int32_t>(indexCount), GL_UNSIGNED_SHORT,
                          indices.data());
        drawn = static_cast<int32_t>(indexCount);
        break;
    }
    if (!GraphicsDevice::isDrawingDynamicBatch()) {
        device.countDraw(topology == kTopologyQuads ? kTopologyTriangles : topology, drawn,
                         static_cast<int32_t>(vertexCount));
    }
}

} // namespace vireo
