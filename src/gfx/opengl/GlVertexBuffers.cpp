// The desktop OpenGL device's vertex buffers and client arrays: buffer objects for a mesh's vertices and
// indices, the channels bound to the fixed-function arrays or generic attributes that the pass's bindings
// name, with the array enables and buffer bindings cached.
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/GlDynamicVertexBuffer.h"
#include "gfx/opengl/GlEnums.h"
#include "gfx/opengl/GlVertexBuffer.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "math/VertexInputBindings.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

using namespace glenum;

// Gives the component type the GL pointer calls take. A format outside the four cases is reported
// and gives 0, which names no GL type.
uint32_t glTypeForChannelFormat(uint8_t format) {
    switch (format) {
    case kVertexFormatFloat:
        return GL_FLOAT;
    case kVertexFormatHalf:
        return GL_HALF_FLOAT;
    case kVertexFormatUnsignedByte:
        return GL_UNSIGNED_BYTE;
    case 3:
        return GL_BYTE;
    default:
        VIREO_REPORT_ERROR("OpenGL: a vertex channel of an unknown format is drawn with type 0");
        return 0;
    }
}

// Counts whole primitives for the draw statistics; indices left over at the end count for nothing.
// A triangle list of 7 indices gives 2, a triangle strip of 5 gives 3, and max keeps a strip of 0
// or 1 index from going negative.
int32_t primitivesFor(int32_t topology, int32_t count) {
    switch (topology) {
    case 0:
        return count / 3;
    case 1:
        return std::max(0, count - 2);
    case 2:
        return count / 4;
    case 3:
        return count / 2;
    case 4:
        return std::max(0, count - 1);
    case 5:
        return count;
    default:
        return 0;
    }
}

} // namespace

// The table's order is the device's topology numbering. primitivesFor and the table in
// immediateEnd use the same numbers, so a change to one must reach the others.
uint32_t glModeForTopology(int32_t topology) {
    constexpr uint32_t kModes[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_QUADS,
                                    GL_LINES,     GL_LINE_STRIP,     GL_POINTS};
    return topology >= 0 && topology < 6 ? kModes[topology] : GL_TRIANGLES;
}

// Skips the GL call when the buffer is already bound. The cache is 64 bits wide so that -1,
// meaning unknown, equals no 32-bit buffer name; after a reset even a bind of 0 is sent.
void OpenGLGraphicsDevice::bindArrayBuffer(uint32_t buffer) {
    if (boundArrayBuffer != static_cast<int64_t>(buffer)) {
        gl().bindBuffer(GL_ARRAY_BUFFER, buffer);
        boundArrayBuffer = buffer;
    }
}

void OpenGLGraphicsDevice::bindElementBuffer(uint32_t buffer) {
    if (boundElementBuffer != static_cast<int64_t>(buffer)) {
        gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        boundElementBuffer = buffer;
    }
}

// The check belongs here because the two bind functions call bindBuffer without testing the
// pointer.
void OpenGLGraphicsDevice::unbindGlBuffers() {
    if (gl().bindBuffer != nullptr) {
        bindArrayBuffer(0);
        bindElementBuffer(0);
    }
}

// Must run before a buffer is deleted. GL may hand the same name out again, and a cache still
// holding it would skip the bind of the new buffer.
void OpenGLGraphicsDevice::forgetBufferBinding(uint32_t buffer) {
    if (boundArrayBuffer == static_cast<int64_t>(buffer)) {
        boundArrayBuffer = -1;
    }
    if (boundElementBuffer == static_cast<int64_t>(buffer)) {
        boundElementBuffer = -1;
    }
}

// Sets -1, unknown, everywhere, so the next use of each array and buffer sends its GL call
// whatever state the context is in.
void OpenGLGraphicsDevice::resetClientArrayCache() {
    requestedArrays = 0;
    std::fill(std::begin(clientArrayEnabled), std::end(clientArrayEnabled), static_cast<int8_t>(-1));
    boundArrayBuffer = -1;
    boundElementBuffer = -1;
}

// Points one input slot at its data and marks it as requested; updateClientArrayStates does the
// enabling later. Slots 1 to 3 are position, colour and normal, 5 to 12 texture coordinates, 13 to
// 28 generic attributes. GL ties the pointer to the array buffer bound at this moment, so that
// buffer must be bound first.
void OpenGLGraphicsDevice::setClientArray(int32_t slot, int32_t size, uint32_t type, int32_t stride,
                                          const void* pointer) {
    const GlDeviceEntryPoints& entries = gl();
    if (slot == 1) {
        entries.vertexPointer(size, type, stride, pointer);
    } else if (slot == 2) {
        entries.colorPointer(size, type, stride, pointer);
    } else if (slot == 3) {
        entries.normalPointer(type, stride, pointer);
    } else if (slot >= 5 && slot <= 12) {
        if (entries.clientActiveTexture != nullptr) {
            // The texture coordinate pointer belongs to the selected client unit: slot 7 selects
            // unit 2.
            entries.clientActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(slot - 5));
        }
        entries.texCoordPointer(size, type, stride, pointer);
    } else if (slot >= 13 && slot <= 28 && entries.vertexAttribPointer != nullptr) {
        // The 1 asks GL to normalize integer data, so an unsigned byte of 255 reaches the shader
        // as 1.0. Float data is not changed by it.
        entries.vertexAttribPointer(static_cast<uint32_t>(slot - 13), size, type, 1, stride, pointer);
    } else {
        VIREO_REPORT_ERROR("OpenGL: this vertex input slot has no client array");
        return;
    }
    requestedArrays |= 1u << slot;
}

// Brings the GL array enables in line with requestedArrays, sending only the differences. Call it
// after the last setClientArray of a draw, or arrays of the previous draw stay on.
void OpenGLGraphicsDevice::updateClientArrayStates() {
    const GlDeviceEntryPoints& entries = gl();
    const GlCapabilities& caps = getGlCapabilities();
    const auto apply = [&](int32_t slot, bool on) {
        if (slot <= 3) {
            constexpr uint32_t kArrays[4] = {0, GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY};
            if (on) {
                entries.enableClientState(kArrays[slot]);
            } else {
                entries.disableClientState(kArrays[slot]);
            }
        } else if (slot >= 5 && slot <= 12) {
            // With a single coordinate set there is no other client unit to select, so the call is
            // left out.
            if (entries.clientActiveTexture != nullptr && caps.maxTextureCoords > 1) {
                entries.clientActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(slot - 5));
            }
            if (on) {
                entries.enableClientState(GL_TEXTURE_COORD_ARRAY);
            } else {
                entries.disableClientState(GL_TEXTURE_COORD_ARRAY);
            }
        } else if (slot >= 13 && entries.enableVertexAttribArray != nullptr) {
            if (on) {
                entries.enableVertexAttribArray(static_cast<uint32_t>(slot - 13));
            } else {
                entries.disableVertexAttribArray(static_cast<uint32_t>(slot - 13));
            }
        }
    };
    // Slots beyond the driver's limits are never touched. With 8 coordinate sets and 16 attributes
    // the usable slots are 1 to 3, 5 to 12 and 13 to 28.
    const auto usable = [&](int32_t slot) {
        return slot == 1 || slot == 2 || slot == 3 || (slot >= 5 && slot < 5 + caps.maxTextureCoords) ||
               (slot >= 13 && slot < 13 + std::min(16, caps.vertexProgramAttributes));
    };
    // Unwanted arrays go off first, then wanted ones go on. A cached -1 differs from both 0 and 1,
    // so an array in an unknown state is set explicitly in either pass.
    for (int32_t slot = 1; slot < kClientArraySlots; ++slot) {
        if (usable(slot) && (requestedArrays & (1u << slot)) == 0 && clientArrayEnabled[slot] != 0) {
            apply(slot, false);
            clientArrayEnabled[slot] = 0;
        }
    }
    for (int32_t slot = 1; slot < kClientArraySlots; ++slot) {
        if (usable(slot) && (requestedArrays & (1u << slot)) != 0 && clientArrayEnabled[slot] != 1) {
            apply(slot, true);
            clientArrayEnabled[slot] = 1;
        }
    }
}

void OpenGLGraphicsDevice::setVertexChannelArray(const VertexChannelDesc& desc,
                                                 const VertexStreamDesc* streams, int32_t slot,
                                                 const uint8_t* base) {
    const VertexStreamDesc& stream = streams[desc.stream];
    // With a null base the sum is a byte offset into the bound buffer object: a stream at 1200 and
    // a channel at 12 within it give 1212.
    const uint8_t* pointer = base + desc.offset + stream.offset;
    // Unsigned byte channels are passed as four components whatever dimension the descriptor
    // holds.
    const int32_t size = desc.format == kVertexFormatUnsignedByte ? 4 : desc.dimension;
    setClientArray(slot, size, glTypeForChannelFormat(desc.format), stream.stride, pointer);
}

// For data without a channel descriptor: type and size follow from the channel number alone, four
// bytes or floats of the channel's dimension.
void OpenGLGraphicsDevice::setVertexChannelArrayFromFormat(int32_t slot, int32_t channel, int32_t stride,
                                                           const void* pointer) {
    const bool bytes = vertexChannelFormat(channel) == kVertexFormatUnsignedByte;
    setClientArray(slot, bytes ? 4 : vertexChannelDimension(channel), bytes ? GL_UNSIGNED_BYTE : GL_FLOAT,
                   stride, pointer);
}

// Sets up every array a draw needs, then calls prepareDraw. The base is null when the vertices lie
// in the bound buffer object, otherwise it is the address the offsets count from.
void OpenGLGraphicsDevice::bindVertexChannels(const VertexInputBindings& bindings,
                                              const VertexChannelLayout& layout,
                                              const VertexStreamDesc* streams, const uint8_t* base) {
    requestedArrays = 0;
    for (int32_t slot = 0; slot < VertexInputBindings::kSlotCount; ++slot) {
        if ((bindings.slotMask & (1u << slot)) == 0) {
            continue;
        }
        const int32_t channel = bindings.channelOfSlot[slot];
        // A channel the mesh lacks leaves its slot unrequested, so the array is switched off below
        // and GL uses the slot's current constant value instead of reading stale memory.
        if (channel < 0 || channel >= kVertexChannelCount || layout.channels[channel].dimension == 0) {
            continue;
        }
        setVertexChannelArray(layout.channels[channel], streams, slot, base);
    }
    updateClientArrayStates();
    prepareDraw();
}

VertexBuffer* OpenGLGraphicsDevice::createVertexBuffer() {
    auto* buffer = VIREO_NEW(GlVertexBuffer, kMemLabelGfxDevice, *this);
    trackResource(buffer);
    return buffer;
}

// Accepts null. The buffer leaves the device's resource tracking before its memory goes, so the
// tracking never holds a dead pointer.
void OpenGLGraphicsDevice::deleteVertexBuffer(VertexBuffer* buffer) {
    if (buffer != nullptr) {
        untrackResource(buffer);
        VIREO_DELETE(buffer, kMemLabelGfxDevice);
    }
}

// Created on first use and owned by the device, whose destructor deletes it.
DynamicVertexBuffer* OpenGLGraphicsDevice::getDynamicVertexBuffer() {
    if (dynamicVertexBuffer == nullptr) {
        dynamicVertexBuffer = VIREO_NEW(GlDynamicVertexBuffer, kMemLabelGfxDevice, *this);
    }
    return dynamicVertexBuffer;
}

GlVertexBuffer::GlVertexBuffer(OpenGLGraphicsDevice& owner) : device(owner) {}

GlVertexBuffer::~GlVertexBuffer() {
    for (uint32_t* buffer : {&vertexBuffer, &indexBuffer}) {
        if (*buffer != 0) {
            // The cache must drop the name first; see forgetBufferBinding. The delete then needs
            // the device's context to be current.
            device.forgetBufferBinding(*buffer);
            gl().deleteBuffers(1, buffer);
            *buffer = 0;
        }
    }
}

// Replaces the layout, the stream table and the whole vertex store. bufferData allocates anew, so
// a change of size needs no special case.
void GlVertexBuffer::updateVertexData(const VertexDataDescriptor& data) {
    layout = data.layout;
    std::memcpy(streams, data.streams, sizeof(streams));
    // A second upload counts as dynamic even without a volatile stream. The test must precede
    // genBuffers, which makes vertexBuffer nonzero.
    const bool dynamic = hasStreamInMode(kVertexStreamVolatile) || vertexBuffer != 0;
    if (vertexBuffer == 0) {
        gl().genBuffers(1, &vertexBuffer);
    }
    device.bindArrayBuffer(vertexBuffer);
    gl().bufferData(GL_ARRAY_BUFFER, static_cast<intptr_t>(data.dataSize), data.data,
                    dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    vertexBytes = data.dataSize;
    vertexCount = data.vertexCount;
}

void GlVertexBuffer::updateIndexData(const IndexDataDescriptor& indices) {
    // Indices are 16 bits wide, so 300 of them take 600 bytes. Null indices give 0, which makes
    // draw return without drawing; an existing buffer object is kept for the next upload.
    indexBytes = indices.indices != nullptr ? indices.indexCount * 2u : 0u;
    if (indexBytes == 0) {
        return;
    }
    const bool existing = indexBuffer != 0;
    if (!existing) {
        gl().genBuffers(1, &indexBuffer);
    }
    device.bindElementBuffer(indexBuffer);
    // Passing null only allocates the store; the indices are copied in through the mapping below.
    gl().bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<intptr_t>(indexBytes), nullptr,
                    existing ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    void* mapped = gl().mapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY);
    if (mapped != nullptr) {
        std::memcpy(mapped, indices.indices, indexBytes);
        gl().unmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    }
}

// Maps one stream's bytes for writing and describes them in the window. It returns false, with the
// window untouched, for a bad or absent stream, before the first upload, or when GL gives no
// pointer. All streams share one buffer object, which GL maps once at a time, so a second stream
// cannot be locked meanwhile.
bool GlVertexBuffer::lockStream(StreamWriteWindow& window, int stream) {
    if (stream < 0 || stream >= kVertexStreamCount || vertexBuffer == 0 || streams[stream].channelMask == 0) {
        return false;
    }
    device.bindArrayBuffer(vertexBuffer);
    // Each stream occupies one contiguous block: 1000 vertices with a stride of 32 map 32000 bytes
    // from the stream's offset.
    const uint32_t size = streams[stream].stride * vertexCount;
    bool others = false;
    for (int i = 0; i < kVertexStreamCount; ++i) {
        others = others || (i != stream && streams[i].channelMask != 0);
    }
    void* pointer = nullptr;
    if (getGlCapabilities().hasMapBufferRange) {
        // A volatile stream is mapped without discarding, so bytes the caller leaves alone keep
        // their values. Otherwise old contents may go: only this range when other streams live in
        // the buffer, the whole buffer when the stream is alone.
        const uint32_t access = streamMode[stream] == kVertexStreamVolatile
                                    ? GL_MAP_WRITE_BIT
                                    : (others ? GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT
                                              : GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        pointer = gl().mapBufferRange(GL_ARRAY_BUFFER, streams[stream].offset, size, access);
    } else {
        // Without range mapping, a lone stream gets a fresh store of the same size, so the driver
        // need not wait for draws that still read the old one. With other streams present that
        // would lose their data.
        if (streamMode[stream] != kVertexStreamVolatile && !others) {
            gl().bufferData(GL_ARRAY_BUFFER, vertexBytes, nullptr, GL_DYNAMIC_DRAW);
        }
        uint8_t* whole = static_cast<uint8_t*>(gl().mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
        // mapBuffer maps from the start of the buffer, so the stream's offset is added by hand.
        pointer = whole != nullptr ? whole + streams[stream].offset : nullptr;
    }
    if (pointer == nullptr) {
        return false;
    }
    streamLocked[stream] = 1;
    window = StreamWriteWindow{pointer, streams[stream].channelMask, streams[stream].stride, vertexCount};
    return true;
}

// Ignores a stream that is not locked, so an unmatched call unmaps nothing.
void GlVertexBuffer::unlockStream(int stream) {
    if (stream < 0 || stream >= kVertexStreamCount || streamLocked[stream] == 0) {
        return;
    }
    streamLocked[stream] = 0;
    // Unmapping acts on the bound buffer, and another may have been bound since the lock.
    device.bindArrayBuffer(vertexBuffer);
    gl().unmapBuffer(GL_ARRAY_BUFFER);
}

int32_t GlVertexBuffer::deviceMemoryBytes() const {
    return static_cast<int32_t>(vertexBytes + indexBytes);
}

void GlVertexBuffer::draw(const VertexInputBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
                          int32_t topology, uint32_t, uint32_t drawVertexCount) {
    lastDrawCalls = 0;
    if (indexBytes == 0) {
        return;
    }
    device.bindElementBuffer(indexBuffer);
    // While an element buffer is bound, GL reads the index pointer as a byte offset into it, hence
    // the cast from a number.
    drawRange(bindings, reinterpret_cast<const uint16_t*>(static_cast<uintptr_t>(firstIndexByte)), indexCount,
              topology, drawVertexCount);
}

void GlVertexBuffer::drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* indices,
                                       uint32_t indexCount, int32_t topology, uint32_t, uint32_t,
                                       uint32_t drawnVertexCount) {
    lastDrawCalls = 0;
    // With no element buffer bound, GL reads the indices from the caller's memory.
    device.bindElementBuffer(0);
    drawRange(bindings, indices, indexCount, topology, drawnVertexCount);
}

// Shared tail of both draws. The caller has bound or unbound the element buffer and zeroed
// lastDrawCalls, which the loop counts up.
void GlVertexBuffer::drawRange(const VertexInputBindings& bindings, const uint16_t* indices,
                               uint32_t indexCount, int32_t topology, uint32_t drawVertexCount) {
    // Comes before bindVertexChannels, since the array pointers take the buffer bound when they
    // are set.
    device.bindArrayBuffer(vertexBuffer);
    device.beforeDraw(false);
    device.bindVertexChannels(bindings, layout, streams, nullptr);
    const uint32_t mode = glModeForTopology(topology);
    // A strip's next piece repeats the indices that its first primitive needs.
    const uint32_t overlap = topology == 1 ? 2u : (topology == 4 ? 1u : 0u);
    uint32_t start = 0;
    while (start < indexCount) {
        // A triangle list breaks evenly, as 65535 is 21845 triangles. A line strip of 100000
        // indices draws 65535, goes on at 65534 and draws the last 34466: 65534 plus 34465
        // segments make all 99999.
        const uint32_t count = std::min(kGlMaxIndicesPerDraw, indexCount - start);
        gl().drawElements(mode, static_cast<int32_t>(count), GL_UNSIGNED_SHORT, indices + start);
        ++lastDrawCalls;
        if (start + count >= indexCount || count <= overlap) {
            break;
        }
        start += count - overlap;
    }
    // Draws made while a dynamic batch is being drawn are not counted here.
    if (!GraphicsDevice::isDrawingDynamicBatch()) {
        const int32_t primitives = primitivesFor(topology, static_cast<int32_t>(indexCount));
        device.addDrawStats(primitives, static_cast<int32_t>(drawVertexCount), lastDrawCalls);
    }
}

} // namespace vireo
