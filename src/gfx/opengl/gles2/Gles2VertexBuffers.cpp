/*
 * Feeds vertex and index data to OpenGL ES 2 and issues the draw calls, for retained meshes, for
 * data streamed per draw and for vertices that have no arrays at all. A mesh buffer keeps a memory
 * copy, uploads it whenever that copy changes and draws from the uploaded buffers by binding
 * channels to attribute locations. Streamed chunks go through getChunk, writing by the caller,
 * releaseChunk and then drawChunk, with storage coming either from client memory or from rings of
 * buffer objects. ES 2 has no quad primitive, so indexed quads are rewritten as triangles and
 * streamed quads share one static index buffer. The draw paths record the topology and the
 * presence of vertex colours in the device state before they call prepareDraw.
 */
#include "gfx/opengl/gles2/Gles2VertexBuffers.h"

#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/opengl/gles/GlesDeviceState.h"
#include "gfx/opengl/gles/GlesGraphicsDevice.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/opengl/gles2/GLES2GraphicsDevice.h"
#include "math/VertexInputBindings.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// The slot whose feeding bindGlesVertexChannels reports back; glesAttributeLocationOfSlot puts it
// at location 1.
constexpr int32_t kColorSlot = 2;

// Quads have no mode of their own here and fall into the default with triangle lists, so a caller
// must have turned its quad indices into triangle indices before it uses the result.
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

// Returns false and leaves type untouched for a format it does not know; the caller then skips
// that channel and the rest of the draw goes on.
bool glTypeOfFormat(int32_t format, uint32_t& type) {
    switch (format) {
    case kVertexFormatFloat:
        type = GL_FLOAT;
        return true;
    case kVertexFormatHalf:
        // The half-float enum of the ES 2 extension has a different value from the one in core ES
        // 3, so it has to come from the capabilities and not from a constant.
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
    // Only whole quads count: 10 indices give 10 / 4 = 2 quads and 12 output indices, and the last
    // two are dropped. The byte size passed below is twice the element count because indices are
    // 16-bit.
    out.resizeUninitialized(static_cast<size_t>(count / 4) * 6);
    expandQuadIndicesToTriangles(out.data(), static_cast<int>(out.size() * 2), quads,
                                 static_cast<int>(count / 4));
}

} // namespace

// Packs the usable slots into consecutive locations: slots 1 to 3 become 0 to 2, and slots 5 to 12
// become 3 to 10. Slots 0, 4 and anything above 12 have no location and give -1, which makes the
// binding loop pass over them.
int32_t glesAttributeLocationOfSlot(int32_t slot) {
    if (slot >= 1 && slot <= 3) {
        return slot - 1;
    }
    if (slot >= 5 && slot <= 12) {
        return slot - 2;
    }
    return -1;
}

// Points the attributes at their channels and returns whether the colour channel feeds the colour
// slot. With streamBuffers given, the buffer of each stream is bound here. Without it, the caller
// must already have bound GL_ARRAY_BUFFER, since glVertexAttribPointer captures the buffer bound
// at that moment. The base is a memory address when buffer 0 is bound, and otherwise null, so that
// the pointers become byte offsets.
bool bindGlesVertexChannels(GlesGraphicsDevice& device, const VertexInputBindings& bindings,
                            const VertexChannelLayout& layout,
                            const VertexStreamDesc streams[kVertexStreamCount], const uint8_t* base,
                            const uint32_t* streamBuffers) {
    const int32_t limit = getGlesCaps().maxVertexAttributes;
    uint32_t mask = 0;
    bool colorFed = false;
    // Offsets into a bound buffer start at 0: whether a channel was seen is kept apart from its pointer.
    const uint8_t* positionPointer = nullptr;
    // A stride of -1 means the channel has not been seen. The pointer cannot tell this, because a
    // position at offset 0 of a buffer is a null pointer too.
    int32_t positionStride = -1;
    uint32_t positionBuffer = 0;
    const uint8_t* normalPointer = nullptr;
    int32_t normalStride = -1;
    uint32_t normalBuffer = 0;
    // Visits the set bits from lowest to highest; slots &= slots - 1 clears the lowest one. For a
    // mask of 0b1010 the loop sees slot 1, then slot 3. The test against 0 also keeps
    // __builtin_ctz from being called with 0, where its result is undefined.
    for (uint32_t slots = bindings.slotMask; slots != 0; slots &= slots - 1) {
        const int32_t slot = __builtin_ctz(slots);
        const int32_t location = glesAttributeLocationOfSlot(slot);
        // The mask has room for 32 slots, so the slot is checked against the table's size before
        // the lookup.
        const int32_t channel = slot < VertexInputBindings::kSlotCount ? bindings.channelOfSlot[slot] : -1;
        if (location < 0 || location >= limit || channel < 0 || channel >= kVertexChannelCount) {
            continue;
        }
        const VertexChannelDesc& desc = layout.channels[channel];
        uint32_t type = 0;
        if (desc.dimension == 0 || !glTypeOfFormat(desc.format, type)) {
            continue;
        }
        // A stream number outside the table falls back to stream 0, which keeps the index into
        // streams and streamBuffers in range.
        const int32_t streamIndex = desc.stream < kVertexStreamCount ? desc.stream : 0;
        const VertexStreamDesc& stream = streams[streamIndex];
        if (streamBuffers != nullptr) {
            bindGlesBuffer(GL_ARRAY_BUFFER, streamBuffers[streamIndex]);
        }
        const uint8_t* pointer = base + stream.offset + desc.offset;
        // Colours are scaled to the unit range, so a byte of 255 reads as 1.0. Signed bytes are
        // scaled as well, 127 becoming 1.0, except at location 0, where the shader receives the
        // plain integer values as floats.
        const bool normalised = channel == kVertexChannelColor || (location != 0 && type == GL_BYTE);
        // Colours in unsigned bytes are four components whatever dimension the layout states;
        // other channels use the dimension as given.
        const int32_t components =
            channel == kVertexChannelColor && type == GL_UNSIGNED_BYTE ? 4 : desc.dimension;
        setGlesVertexAttribPointer(static_cast<uint32_t>(location), components, type, normalised ? 1 : 0,
                                   stream.stride, pointer);
        mask |= 1u << location;
        colorFed = colorFed || (slot == kColorSlot && channel == kVertexChannelColor);
        if (channel == kVertexChannelPosition) {
            positionPointer = pointer;
            positionStride = stream.stride;
            positionBuffer = streamBuffers != nullptr ? streamBuffers[streamIndex] : 0;
        } else if (channel == kVertexChannelNormal) {
            normalPointer = pointer;
            normalStride = stream.stride;
            normalBuffer = streamBuffers != nullptr ? streamBuffers[streamIndex] : 0;
        }
    }
    // Units that generate coordinates from the position or the normal read that channel.
    const bool fromPosition = device.anyUnitGeneratesFromPosition();
    const bool fromNormal = device.anyUnitGeneratesFromNormal();
    // Runs after the slot loop on purpose: a texture coordinate location that the loop has already
    // set is pointed at the position or normal channel instead. Nothing happens for a unit whose
    // source channel was not bound above, because its stride is still -1.
    for (int32_t unit = 0; (fromPosition || fromNormal) && unit < kMaxFixedFunctionTextureUnits; ++unit) {
        const int32_t location = kGlesAttributeTexCoord0 + unit;
        if (location >= limit) {
            break;
        }
        if (fromPosition && device.unitGeneratesFromPosition(unit) && positionStride >= 0) {
            if (streamBuffers != nullptr) {
                // The loop above may have left another stream's buffer bound, and the pointer call
                // would capture that one.
                bindGlesBuffer(GL_ARRAY_BUFFER, positionBuffer);
            }
            setGlesVertexAttribPointer(static_cast<uint32_t>(location), 3, GL_FLOAT, 0, positionStride,
                                       positionPointer);
            mask |= 1u << location;
        } else if (fromNormal && device.unitGeneratesFromNormal(unit) && normalStride >= 0) {
            if (streamBuffers != nullptr) {
                bindGlesBuffer(GL_ARRAY_BUFFER, normalBuffer);
            }
            setGlesVertexAttribPointer(static_cast<uint32_t>(location), 3, GL_FLOAT, 0, normalStride,
                                       normalPointer);
            mask |= 1u << location;
        }
    }
    // Handed over as one complete mask, so that the enabled arrays match the locations set up by
    // this call and not those of an earlier draw.
    setEnabledVertexAttribArrays(mask);
    return colorFed;
}

// ---- generated vertices ----

bool GLES2GraphicsDevice::drawInstancedArrays(uint32_t, int32_t, int32_t) {
    return false;
}

// Draws with no vertex arrays enabled, so the vertices must come from the shader itself. Quads are
// refused because there are no indices here that could be expanded; counts of zero or less draw
// nothing and report nothing.
void GLES2GraphicsDevice::drawGeneratedVertices(int32_t topology, int32_t vertexCount,
                                                int32_t instanceCount) {
    if (topology == kTopologyQuads) {
        VIREO_REPORT_ERROR("OpenGL ES draws no quads; the generated vertices are not drawn");
        return;
    }
    if (vertexCount <= 0 || instanceCount <= 0) {
        return;
    }
    setEnabledVertexAttribArrays(0);
    bindGlesBuffer(GL_ARRAY_BUFFER, 0);
    GlesDeviceState& state = deviceState();
    state.vertexColorPresent = 0;
    state.primitiveType = topology;
    prepareDraw(false);
    const uint32_t mode = glModeOfTopology(topology);
    // A single instance needs no instancing support and takes the plain call, so it works where
    // drawInstancedArrays returns false.
    if (instanceCount == 1) {
        gles().glDrawArrays(mode, 0, vertexCount);
    } else if (!drawInstancedArrays(mode, vertexCount, instanceCount)) {
        VIREO_REPORT_ERROR("This OpenGL ES context draws no instances; the generated vertices are not drawn");
    }
}

// ---- vertex buffers ----

Gles2VertexBuffer::Gles2VertexBuffer(GlesGraphicsDevice& owner) : device(owner) {}

Gles2VertexBuffer::~Gles2VertexBuffer() {
    releaseDeviceObjects();
}

// Deletes the buffers but keeps the memory copy, so restoreDeviceStorage can build them again.
// Zeroing the names makes a second call harmless, which matters because the destructor calls this
// too.
void Gles2VertexBuffer::releaseDeviceObjects() {
    // Without the loaded API there are no entry points through which the buffers could be deleted.
    if (!isGlesApiLoaded()) {
        return;
    }
    if (vertexBuffer != 0) {
        // Untracking comes before the deletion because the name is the key of the record, and
        // deleting resets it for reuse by GL.
        untrackExternalAllocation(ExternalAllocationKind::Buffer, vertexBuffer, __FILE__, __LINE__);
        deleteGlesBuffers(1, &vertexBuffer);
        vertexBuffer = 0;
    }
    if (indexBuffer != 0) {
        untrackExternalAllocation(ExternalAllocationKind::Buffer, indexBuffer, __FILE__, __LINE__);
        deleteGlesBuffers(1, &indexBuffer);
        indexBuffer = 0;
    }
}

// The GL objects are gone together with their context, so the names are forgotten and not deleted:
// in a new context the same numbers could belong to other buffers. The memory copy stays and
// restoreDeviceStorage uploads it again.
void Gles2VertexBuffer::handleContextLoss() {
    untrackExternalAllocation(ExternalAllocationKind::Buffer, vertexBuffer, __FILE__, __LINE__);
    untrackExternalAllocation(ExternalAllocationKind::Buffer, indexBuffer, __FILE__, __LINE__);
    vertexBuffer = 0;
    indexBuffer = 0;
    vertexBufferSize = 0;
}

// Needs a current context. After handleContextLoss both names are 0, so each upload generates a
// new buffer and specifies its full storage.
void Gles2VertexBuffer::restoreDeviceStorage() {
    uploadVertices();
    uploadIndices();
}

// Sends the whole memory copy to the vertex buffer. With no copy or an empty one it returns early
// and leaves an existing buffer and its contents as they are, unlike uploadIndices, which deletes
// its buffer when there are no indices.
void Gles2VertexBuffer::uploadVertices() {
    if (getDataCopy() == nullptr || copyUsedSize == 0) {
        return;
    }
    const GlesApi& gl = gles();
    // One volatile or rewritable stream is enough to mark the whole buffer as streaming, since all
    // streams share a single buffer object.
    const uint32_t usage = hasStreamInMode(kVertexStreamVolatile) || hasStreamInMode(kVertexStreamRewritable)
                               ? GL_STREAM_DRAW
                               : GL_STATIC_DRAW;
    if (vertexBuffer == 0) {
        gl.glGenBuffers(1, &vertexBuffer);
        // A new name has no storage. Resetting the size forces the glBufferData path below;
        // glBufferSubData would fail on a buffer that was never specified.
        vertexBufferSize = 0;
    }
    bindGlesBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // Storage is reused only for an exact match: 4096 bytes after 4096 is a sub-upload, while 2048
    // after 4096 specifies the buffer anew. A capability flag can force the second path for
    // devices that want it each time.
    if (vertexBufferSize != copyUsedSize || getGlesCaps().alwaysRespecifyBuffers != 0) {
        gl.glBufferData(GL_ARRAY_BUFFER, copyUsedSize, getDataCopy(), usage);
        vertexBufferSize = copyUsedSize;
        trackExternalAllocation(ExternalAllocationKind::Buffer, vertexBuffer, copyUsedSize, this, __FILE__,
                                __LINE__);
    } else {
        gl.glBufferSubData(GL_ARRAY_BUFFER, 0, copyUsedSize, getDataCopy());
    }
    bindGlesBuffer(GL_ARRAY_BUFFER, 0);
}

void Gles2VertexBuffer::uploadIndices() {
    const GlesApi& gl = gles();
    // No indices means no index buffer: an old one is deleted so that stale indices do not stay on
    // the device.
    if (indexCopy.empty()) {
        if (indexBuffer != 0) {
            untrackExternalAllocation(ExternalAllocationKind::Buffer, indexBuffer, __FILE__, __LINE__);
            deleteGlesBuffers(1, &indexBuffer);
            indexBuffer = 0;
        }
        return;
    }
    if (indexBuffer == 0) {
        gl.glGenBuffers(1, &indexBuffer);
    }
    bindGlesBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<intptr_t>(indexCopy.size() * 2), indexCopy.data(),
                    indicesVolatile != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    trackExternalAllocation(ExternalAllocationKind::Buffer, indexBuffer, indexCopy.size() * 2, this, __FILE__,
                            __LINE__);
    // Unbinding matters for client-memory draws, since a bound element buffer makes glDrawElements
    // read its pointer as an offset.
    bindGlesBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Gles2VertexBuffer::updateVertexData(const VertexDataDescriptor& data) {
    copyAllStreams(data);
    uploadVertices();
}

// Replaces all indices. A null pointer or a count of zero leaves the copy empty, and uploadIndices
// then drops the device buffer. The copy is kept after the upload because draw expands quads from
// it and a restored context is refilled from it.
void Gles2VertexBuffer::updateIndexData(const IndexDataDescriptor& data) {
    indexCopy.clear();
    if (data.indices != nullptr && data.indexCount > 0) {
        indexCopy.resizeUninitialized(data.indexCount);
        std::memcpy(indexCopy.data(), data.indices, static_cast<size_t>(data.indexCount) * 2);
    }
    uploadIndices();
}

// The base class ends the lock first; the upload reads the memory copy and has to come after that.
void Gles2VertexBuffer::unlockStream(int stream) {
    BufferedVertexBuffer::unlockStream(stream);
    uploadVertices();
}

// The common end of the mesh draws. Indices come either from clientIndices, or from indexBuffer
// starting at the byte offset indexOffset; when clientIndices is given the offset is ignored. The
// topology must not be quads, which the callers expand beforehand.
void Gles2VertexBuffer::drawRange(const VertexInputBindings& bindings, const uint16_t* clientIndices,
                                  uintptr_t indexOffset, uint32_t indexCount, int32_t topology,
                                  uint32_t vertexCount) {
    // The vertex buffer has no name until the first upload with data, so a mesh without vertices
    // draws nothing.
    if (vertexBuffer == 0 || indexCount == 0) {
        return;
    }
    const GlesApi& gl = gles();
    bindGlesBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // The binding decides how glDrawElements reads its last argument: with buffer 0 it is a memory
    // address, with any other buffer a byte offset into it. It must therefore agree with the
    // choice made for indices below.
    bindGlesBuffer(GL_ELEMENT_ARRAY_BUFFER, clientIndices != nullptr ? 0 : indexBuffer);
    GlesDeviceState& state = device.deviceState();
    // The base is null since the vertices lie in the buffer bound above, and no stream buffers are
    // passed because that one buffer holds all streams. The result has to be known before
    // prepareDraw runs.
    state.vertexColorPresent =
        bindGlesVertexChannels(device, bindings, copyLayout, copyStreams, nullptr) ? 1 : 0;
    state.primitiveType = topology;
    device.prepareDraw(false);
    const void* indices = clientIndices != nullptr ? static_cast<const void*>(clientIndices)
                                                   : reinterpret_cast<const void*>(indexOffset);
    gl.glDrawElements(glModeOfTopology(topology), static_cast<int32_t>(indexCount), GL_UNSIGNED_SHORT,
                      indices);
    // Draws issued as part of a dynamic batch are left out of the statistics here.
    if (!GraphicsDevice::isDrawingDynamicBatch()) {
        device.countDraw(topology == kTopologyQuads ? kTopologyTriangles : topology,
                         static_cast<int32_t>(indexCount), static_cast<int32_t>(vertexCount));
    }
}

// Quads cannot be drawn from the index buffer, so their indices are taken from the memory copy,
// expanded and passed as client indices. Other topologies use the index buffer directly, with
// firstIndexByte as the offset.
void Gles2VertexBuffer::draw(const VertexInputBindings& bindings, uint32_t firstIndexByte,
                             uint32_t indexCount, int32_t topology, uint32_t, uint32_t vertexCount) {
    if (topology == kTopologyQuads) {
        // Bytes to 16-bit indices: byte 24 is index 12. With 8 indices to draw, the copy must then
        // hold at least 20, or the expansion would read beyond its end.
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

// The caller's indices are read from memory during the call. Quads go through expandedIndices,
// which is reused between draws and overwritten by the next quad draw.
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

// ---- streaming rings ----

namespace {

// Ring sizes are bytes per buffer and the counts are buffers per ring, so the small vertex ring
// starts at 32 * 8096 = 259072 bytes. The client scratch sizes are bytes as well.
constexpr uint32_t kSmallVertexRingSize = 8096;
constexpr int32_t kSmallVertexRingBuffers = 32;
constexpr uint32_t kSmallIndexRingSize = 4096;
constexpr int32_t kSmallIndexRingBuffers = 16;
constexpr uint32_t kLargeVertexRingSize = 32768;
constexpr int32_t kLargeVertexRingBuffers = 32;
constexpr uint32_t kLargeIndexRingSize = 16384;
constexpr int32_t kLargeIndexRingBuffers = 32;
constexpr uint32_t kMappedVertexRingSize = 32768;
constexpr uint32_t kMappedIndexRingSize = 8096;
constexpr uint32_t kClientVertexScratch = 8096;
constexpr uint32_t kClientIndexScratch = 4096;

// 1 gives 1024, 1024 stays 1024 and 1025 gives 2048; 0 stays 0.
uint32_t roundUpToKilobytes(uint32_t bytes) {
    return (bytes + 1023u) / 1024u * 1024u;
}

} // namespace

// Makes no GL calls: the names start as 0, and the first acquire creates them. A ring can thus be
// constructed early and stays cheap on the device if it is never used.
GlesStreamRing::GlesStreamRing(uint32_t ringTarget, uint32_t size, int32_t count, bool isMapped)
    : target(ringTarget), ringSize(size), mapped(isMapped) {
    names.resize(static_cast<size_t>(count), 0u);
    sizes.resize(static_cast<size_t>(count), 0u);
    // The memory copy is 8-byte rounded; the allocator aligns it for vector copies.
    copy.resizeUninitialized((size + 7u) & ~7u);
}

GlesStreamRing::~GlesStreamRing() {
    release(!isGlesApiLoaded());
}

// Generates the names in one call. Unmapped buffers get their full storage now, so that commits up
// to ringSize can be plain sub-uploads.
void GlesStreamRing::createNames() {
    const GlesApi& gl = gles();
    gl.glGenBuffers(static_cast<int32_t>(names.size()), names.data());
    for (size_t i = 0; i < names.size(); ++i) {
        if (mapped) {
            // Storage for a mapped buffer is specified in acquire. The recorded size of 0 makes
            // the first acquire differ from it and so register the allocation.
            sizes[i] = 0;
            continue;
        }
        bindGlesBuffer(target, names[i]);
        gl.glBufferData(target, ringSize, nullptr, GL_STREAM_DRAW);
        bindGlesBuffer(target, 0);
        sizes[i] = ringSize;
        trackExternalAllocation(ExternalAllocationKind::Buffer, names[i], ringSize, this, __FILE__, __LINE__);
    }
}

// Before the names exist this answers with the planned size, so chooseRing can pick a ring without
// creating it. Afterwards it is the size of the buffer used last, which can have grown.
uint32_t GlesStreamRing::currentBufferSize() const {
    return names.empty() || names[0] == 0 ? ringSize : sizes[static_cast<size_t>(next)];
}

// Returns memory for size bytes, to be written before the matching commit. Mapped rings hand out
// the buffer's own storage, and null if mapping fails; the others hand out the memory copy, which
// commit uploads.
uint8_t* GlesStreamRing::acquire(uint32_t size) {
    if (names[0] == 0) {
        createNames();
    }
    usedSize = size;
    if (mapped) {
        // Orphan the buffer, then map the new storage for writing.
        const GlesApi& gl = gles();
        const uint32_t name = names[static_cast<size_t>(next)];
        bindGlesBuffer(target, name);
        // Specifying storage with null data lets the driver keep the old block for draws still in
        // flight, so mapping need not wait for them. This is why a mapped ring manages with one
        // buffer.
        gl.glBufferData(target, size, nullptr, GL_STREAM_DRAW);
        if (sizes[static_cast<size_t>(next)] != size) {
            sizes[static_cast<size_t>(next)] = size;
            trackExternalAllocation(ExternalAllocationKind::Buffer, name, size, this, __FILE__, __LINE__);
        }
        const GlesExtensionTable& table = getActiveGlesExtensionTable();
        mappedPointer = table.mapBuffer != nullptr
                            ? static_cast<uint8_t*>(table.mapBuffer(target, GL_WRITE_ONLY_OES))
                            : nullptr;
        bindGlesBuffer(target, 0);
        return mappedPointer;
    }
    if (copy.size() < size) {
        copy.resizeUninitialized((size + 7u) & ~7u, true);
    }
    return copy.data();
}

// Finishes the write begun by acquire and returns the buffer to draw from, or 0 if there is none.
// For mapped rings the size is unused, because the data is already in place.
uint32_t GlesStreamRing::commit(uint32_t size) {
    if (names[0] == 0) {
        return 0;
    }
    const GlesApi& gl = gles();
    if (mapped) {
        const uint32_t name = names[static_cast<size_t>(next)];
        bindGlesBuffer(target, name);
        // Unmapping can report that the contents were lost. The name is then withheld, and
        // drawChunk skips the draw when it finds 0.
        const bool unmapped =
            mappedPointer != nullptr && getActiveGlesExtensionTable().unmapBuffer(target) != 0;
        bindGlesBuffer(target, 0);
        mappedPointer = nullptr;
        usedSize = 0;
        return unmapped ? name : 0;
    }
    // Moves on before writing, so the buffer of the previous draw is left alone until the ring
    // comes round. With 32 buffers the first commit writes number 1, and number 0 is reached on
    // the 32nd.
    next = (next + 1) % static_cast<int32_t>(names.size());
    const size_t index = static_cast<size_t>(next);
    bindGlesBuffer(target, names[index]);
    // Buffers grow on demand and normally do not shrink: 10240 bytes into an 8096-byte buffer
    // specify it anew, and a later 2048 bytes go into the same 10240 by sub-upload.
    if (sizes[index] < size || getGlesCaps().alwaysRespecifyBuffers != 0) {
        gl.glBufferData(target, size, copy.data(), GL_STREAM_DRAW);
        if (sizes[index] != size) {
            trackExternalAllocation(ExternalAllocationKind::Buffer, names[index], size, this, __FILE__,
                                    __LINE__);
        }
        sizes[index] = size;
    } else {
        gl.glBufferSubData(target, 0, size, copy.data());
    }
    bindGlesBuffer(target, 0);
    usedSize = 0;
    return names[index];
}

// With forgetOnly the names are dropped without a GL call, for a context that is already gone. The
// ring remains usable either way, since names[0] being 0 makes the next acquire create new
// buffers.
void GlesStreamRing::release(bool forgetOnly) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == 0) {
            continue;
        }
        untrackExternalAllocation(ExternalAllocationKind::Buffer, names[i], __FILE__, __LINE__);
        if (!forgetOnly) {
            deleteGlesBuffers(1, &names[i]);
        }
        names[i] = 0;
        sizes[i] = 0;
    }
    next = 0;
    mappedPointer = nullptr;
}

// ---- the streaming buffer ----

Gles2DynamicVertexBuffer::Gles2DynamicVertexBuffer(GlesGraphicsDevice& owner) : device(owner) {
    // With mapping there is one single-buffer ring per target and no small rings; chooseRing
    // relies on the null pointers. Without it, small and large rings cycle through many buffers
    // instead.
    if (getGlesCaps().hasBufferMapping != 0) {
        largeVertexRing =
            VIREO_NEW(GlesStreamRing, kMemLabelGfxDevice, GL_ARRAY_BUFFER, kMappedVertexRingSize, 1, true);
        largeIndexRing = VIREO_NEW(GlesStreamRing, kMemLabelGfxDevice, GL_ELEMENT_ARRAY_BUFFER,
                                   kMappedIndexRingSize, 1, true);
    } else {
        smallVertexRing = VIREO_NEW(GlesStreamRing, kMemLabelGfxDevice, GL_ARRAY_BUFFER, kSmallVertexRingSize,
                                    kSmallVertexRingBuffers, false);
        smallIndexRing = VIREO_NEW(GlesStreamRing, kMemLabelGfxDevice, GL_ELEMENT_ARRAY_BUFFER,
                                   kSmallIndexRingSize, kSmallIndexRingBuffers, false);
        largeVertexRing = VIREO_NEW(GlesStreamRing, kMemLabelGfxDevice, GL_ARRAY_BUFFER, kLargeVertexRingSize,
                                    kLargeVertexRingBuffers, false);
        largeIndexRing = VIREO_NEW(GlesStreamRing, kMemLabelGfxDevice, GL_ELEMENT_ARRAY_BUFFER,
                                   kLargeIndexRingSize, kLargeIndexRingBuffers, false);
    }
    // The rings exist in this mode too, because acquireStreamSpace can be told to use GL storage.
    // The index scratch is halved since its elements are two bytes: 4096 bytes are 2048 indices.
    if (usesClientMemory()) {
        vertices.resizeUninitialized(kClientVertexScratch);
        indices.resizeUninitialized(kClientIndexScratch / 2);
    }
}

Gles2DynamicVertexBuffer::~Gles2DynamicVertexBuffer() {
    releaseBuffers(!isGlesApiLoaded());
    for (GlesStreamRing* ring : {smallVertexRing, smallIndexRing, largeVertexRing, largeIndexRing}) {
        if (ring != nullptr) {
            VIREO_DELETE(ring, kMemLabelGfxDevice);
        }
    }
}

bool Gles2DynamicVertexBuffer::usesClientMemory() const {
    return getGlesCaps().drawFromClientMemory != 0;
}

// Besides the buffers this clears the current chunk, so drawChunk returns early until another
// chunk has been filled. The quad index buffer is rebuilt on its next use.
void Gles2DynamicVertexBuffer::releaseBuffers(bool forgetOnly) {
    for (GlesStreamRing* ring : {smallVertexRing, smallIndexRing, largeVertexRing, largeIndexRing}) {
        if (ring != nullptr) {
            ring->release(forgetOnly);
        }
    }
    if (quadIndexBuffer != 0) {
        untrackExternalAllocation(ExternalAllocationKind::Buffer, quadIndexBuffer, __FILE__, __LINE__);
        if (!forgetOnly) {
            deleteGlesBuffers(1, &quadIndexBuffer);
        }
        quadIndexBuffer = 0;
    }
    vertexBufferName = 0;
    indexBufferName = 0;
    channelMask = 0;
    vertexCount = 0;
}

// Takes the large ring when the request exceeds twice the small buffer or reaches half the large
// one. With fresh vertex rings, 4096 bytes go to the small ring, and so do 15360, whose buffer
// then grows on commit; 16384 is over 2 * 8096 and goes to the large ring.
GlesStreamRing& Gles2DynamicVertexBuffer::chooseRing(uint32_t target, uint32_t size) {
    GlesStreamRing* small = target == GL_ARRAY_BUFFER ? smallVertexRing : smallIndexRing;
    GlesStreamRing* large = target == GL_ARRAY_BUFFER ? largeVertexRing : largeIndexRing;
    // Small batches (most GUI batches) keep to the small ring, so they never grow large buffers.
    if (small == nullptr || 2 * small->currentBufferSize() < size || size >= large->currentBufferSize() / 2) {
        return *large;
    }
    return *small;
}

// One request can be open at a time, as streamRing remembers a single ring for commitStreamSpace.
// Client memory is the same array getChunk uses, for either target, so the space is valid only
// until the next request or chunk.
uint8_t* Gles2DynamicVertexBuffer::acquireStreamSpace(uint32_t target, uint32_t size, bool forceGl) {
    if (usesClientMemory() && !forceGl) {
        if (vertices.size() < size) {
            vertices.resizeUninitialized(size);
        }
        streamRing = nullptr;
        return vertices.data();
    }
    streamRing = &chooseRing(target, size);
    return streamRing->acquire(size);
}

// Returns 0 for client memory, where there is no buffer to name, and also when the ring's commit
// yields none.
uint32_t Gles2DynamicVertexBuffer::commitStreamSpace(uint32_t size, bool) {
    if (streamRing == nullptr) {
        return 0;
    }
    const uint32_t name = streamRing->commit(size);
    streamRing = nullptr;
    return name;
}

// Built on first use and then shared by all streamed quads. Quad q covers vertices 4q to 4q + 3,
// so quad 1 gets 5, 6, 4, 6, 7, 4. Indices are 16-bit, so the quad count must not exceed 16384,
// whose last vertex is 65535.
uint32_t Gles2DynamicVertexBuffer::ensureQuadIndexBuffer() {
    if (quadIndexBuffer != 0) {
        return quadIndexBuffer;
    }
    DynamicArray<uint16_t> quads;
    quads.resizeUninitialized(static_cast<size_t>(kGles2QuadIndexBufferQuads) * 6);
    for (uint32_t q = 0; q < kGles2QuadIndexBufferQuads; ++q) {
        const uint16_t a = static_cast<uint16_t>(q * 4);
        uint16_t* out = quads.data() + static_cast<size_t>(q) * 6;
        out[0] = static_cast<uint16_t>(a + 1);
        out[1] = static_cast<uint16_t>(a + 2);
        out[2] = a;
        out[3] = static_cast<uint16_t>(a + 2);
        out[4] = static_cast<uint16_t>(a + 3);
        out[5] = a;
    }
    const GlesApi& gl = gles();
    const uint32_t bytes = static_cast<uint32_t>(quads.size() * 2);
    gl.glGenBuffers(1, &quadIndexBuffer);
    bindGlesBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, quads.data(), GL_STATIC_DRAW);
    bindGlesBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    trackExternalAllocation(ExternalAllocationKind::Buffer, quadIndexBuffer, bytes, this, __FILE__, __LINE__);
    return quadIndexBuffer;
}

// Opens a chunk and returns write pointers that hold until releaseChunk. The index pointer is null
// for strips, quads and an index count of 0, and outIndices itself may be null. On failure the
// channel mask is cleared, so a following drawChunk does nothing.
bool Gles2DynamicVertexBuffer::getChunk(uint32_t mask, uint32_t vertexCountWanted, uint32_t indexCountWanted,
                                        uint32_t chunkTopology, void** outVertices, uint16_t** outIndices) {
    channelMask = mask;
    stride = vertexStrideForMask(mask);
    topology = chunkTopology;
    // Cleared first because a null vertexRing is how releaseChunk and drawChunk recognise client
    // memory; a ring left from the last chunk would send them down the wrong path.
    vertexRing = nullptr;
    indexRing = nullptr;
    // An empty chunk still reserves room for eight vertices; sizes grow by whole kilobytes.
    const uint32_t vertexBytes =
        roundUpToKilobytes((vertexCountWanted != 0 ? vertexCountWanted : 8) * stride);
    if (usesClientMemory()) {
        if (vertices.size() < vertexBytes) {
            vertices.resizeUninitialized(vertexBytes);
        }
        vertexPointer = vertices.data();
    } else {
        vertexRing = &chooseRing(GL_ARRAY_BUFFER, vertexBytes);
        vertexPointer = vertexRing->acquire(vertexBytes);
        if (vertexPointer == nullptr) {
            VIREO_REPORT_ERROR("OpenGL ES 2: the streaming buffer cannot be mapped");
            channelMask = 0;
            return false;
        }
    }
    *outVertices = vertexPointer;
    indexPointer = nullptr;
    const bool indexed =
        indexCountWanted > 0 && chunkTopology != kTopologyTriangleStrip && chunkTopology != kTopologyQuads;
    if (indexed) {
        const uint32_t indexBytes = roundUpToKilobytes(indexCountWanted * 2);
        if (usesClientMemory()) {
            if (indices.size() * 2 < indexBytes) {
                indices.resizeUninitialized(indexBytes / 2);
            }
            indexPointer = indices.data();
        } else {
            indexRing = &chooseRing(GL_ELEMENT_ARRAY_BUFFER, indexBytes);
            indexPointer = reinterpret_cast<uint16_t*>(indexRing->acquire(indexBytes));
            if (indexPointer == nullptr) {
                VIREO_REPORT_ERROR("OpenGL ES 2: the streaming index buffer cannot be mapped");
                // The vertex buffer is already mapped at this point; the commit unmaps it, as a
                // buffer that is still mapped cannot be drawn from.
                vertexRing->commit(0);
                channelMask = 0;
                return false;
            }
        }
    }
    if (outIndices != nullptr) {
        *outIndices = indexPointer;
    }
    locked = 1;
    return true;
}

// Takes the counts really written, which may be below those requested, and uploads just that much
// from unmapped rings. The ring pointers are kept, since drawChunk still needs to know where the
// vertices are.
void Gles2DynamicVertexBuffer::releaseChunk(uint32_t writtenVertices, uint32_t writtenIndices) {
    vertexCount = writtenVertices;
    indexCount = topology == kTopologyTriangleStrip || topology == kTopologyQuads ? 0 : writtenIndices;
    locked = 0;
    vertexBufferName = 0;
    indexBufferName = 0;
    if (vertexRing != nullptr) {
        vertexBufferName = vertexRing->commit(writtenVertices * stride);
    }
    if (indexRing != nullptr) {
        indexBufferName = indexRing->commit(writtenIndices * 2);
    }
}

void Gles2DynamicVertexBuffer::drawChunk(const VertexInputBindings& bindings) {
    if (channelMask == 0 || vertexCount == 0) {
        return;
    }
    const bool client = vertexRing == nullptr;
    if (!client && vertexBufferName == 0) {
        return; // the mapped write failed
    }
    // Beyond this count the draw would read past the end of the shared index buffer.
    if (topology == kTopologyQuads && vertexCount / 4 > kGles2QuadIndexBufferQuads) {
        VIREO_REPORT_ERROR("OpenGL ES 2: a streamed chunk has more quads than the quad index buffer");
        return;
    }
    VertexChannelLayout layout;
    buildVertexChannelLayout(channelMask, layout);
    VertexStreamDesc streams[kVertexStreamCount] = {};
    // A chunk is a single interleaved stream starting at offset 0, so filling in stream 0 is
    // enough.
    streams[0].channelMask = channelMask;
    streams[0].stride = static_cast<uint8_t>(stride);
    const GlesApi& gl = gles();
    GlesDeviceState& state = device.deviceState();
    state.primitiveType = topology == kTopologyTriangleStrip || topology == kTopologyLines ? 1
                          : topology == kTopologyLineStrip                                 ? 3
                          : topology == kTopologyPoints                                    ? 5
                                                                                           : 0;
    state.vertexColorPresent = (channelMask & (1u << kVertexChannelColor)) != 0 ? 1 : 0;
    device.prepareDraw(false);
    bindGlesBuffer(GL_ARRAY_BUFFER, client ? 0 : vertexBufferName);
    // Quads use the shared index buffer even when the vertices are in client memory; the two
    // bindings are independent. For other client chunks the name is 0, which makes indexData a
    // real address.
    const uint32_t elements = topology == kTopologyQuads ? ensureQuadIndexBuffer() : indexBufferName;
    bindGlesBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
    // Must follow the array buffer binding above, which gives the pointers their meaning:
    // addresses into the client array, or offsets from null into the ring's buffer.
    bindGlesVertexChannels(device, bindings, layout, streams, client ? vertices.data() : nullptr);
    // Client indices are addressed by pointer, buffer indices from offset 0.
    const void* indexData = elements != 0 ? nullptr : static_cast<const void*>(indices.data());
    int32_t drawn = 0;
    switch (topology) {
    case kTopologyTriangleStrip:
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<int32_t>(vertexCount));
        drawn = static_cast<int32_t>(vertexCount);
        break;
    case kTopologyQuads: {
        // Ten vertices make 2 whole quads and 12 indices; the two left over are not drawn.
        const int32_t quadIndices = static_cast<int32_t>(vertexCount / 4 * 6);
        gl.glDrawElements(GL_TRIANGLES, quadIndices, GL_UNSIGNED_SHORT, nullptr);
        drawn = quadIndices;
        break;
    }
    default:
        gl.glDrawElements(glModeOfTopology(static_cast<int32_t>(topology)), static_cast<int32_t>(indexCount),
                          GL_UNSIGNED_SHORT, indexData);
        drawn = static_cast<int32_t>(indexCount);
        break;
    }
    // Quads are counted as the triangles they were drawn as, with six indices each.
    if (!GraphicsDevice::isDrawingDynamicBatch()) {
        device.countDraw(topology == kTopologyQuads ? kTopologyTriangles : static_cast<int32_t>(topology),
                         drawn, static_cast<int32_t>(vertexCount));
    }
}

} // namespace vireo
