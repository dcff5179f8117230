/*
 * Draws meshes and streamed geometry on OpenGL ES 3 from pooled buffers. Mesh streams are kept in
 * CPU copies and uploaded into rings of three buffers each, so a rewrite can move off a buffer the
 * GPU may still read; draws bind the ring's current buffers and then mark them used, which later
 * writes test through isInFlight. The streaming class instead hands out one chunk at a time:
 * getChunk, then releaseChunk, then drawChunk, with a new getChunk dropping the previous chunk.
 * Both classes return buffers to the shared pool on release, but after a context loss they delete
 * the wrappers, because the GL names behind them are gone.
 */
#include "gfx/opengl/gles3/Gles3VertexBuffers.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/opengl/gles/GlesDeviceState.h"
#include "gfx/opengl/gles/GlesGraphicsDevice.h"
#include "gfx/opengl/gles2/Gles2VertexBuffers.h"
#include "gfx/opengl/gles3/Gles3BufferPool.h"
#include "math/VertexInputBindings.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// Quads have no mode in OpenGL ES and fall to the default, so a quad list is right here only after
// its indices were expanded to triangles.
uint32_t gles3ModeOfTopology(int32_t topology) {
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

// Adding 63 and clearing the low six bits moves up to the next multiple of 64: 0 stays 0, 64 stays
// 64, 65 becomes 128. An input above 0xffffffc0 would wrap to 0, so callers have to bound the size
// first.
uint32_t roundUpTo64(uint32_t bytes) {
    return (bytes + 63u) & ~63u;
}

// Takes the pointer by reference and clears it, so the owner can't reach a buffer the pool may
// hand to someone else, and a second call does nothing.
void releaseToPool(GLES3PooledBuffer*& buffer) {
    if (buffer != nullptr) {
        getGLES3BufferPool().release(buffer);
        buffer = nullptr;
    }
}

// Counterpart of releaseToPool for a lost context. The GL name is dropped first and the wrapper is
// deleted instead of pooled, since the pool would otherwise hand out a buffer whose storage no
// longer exists.
void forgetPooled(GLES3PooledBuffer*& buffer) {
    if (buffer != nullptr) {
        buffer->forgetName();
        VIREO_DELETE(buffer, kMemLabelGfxDevice);
        buffer = nullptr;
    }
}

void markUsedWhenThere(GLES3PooledBuffer* buffer) {
    if (buffer != nullptr) {
        buffer->markUsed();
    }
}

} // namespace

// ---- vertex buffers ----

GLES3VertexBuffer::GLES3VertexBuffer(GlesGraphicsDevice& owner) : device(owner) {}

GLES3VertexBuffer::~GLES3VertexBuffer() {
    releaseDeviceObjects();
}

// The kind given to the pool follows the stream's mode: zero means static vertices, anything else
// dynamic ones.
int32_t GLES3VertexBuffer::streamKind(int stream) const {
    return streamMode[stream] != 0 ? kPooledDynamicVertices : kPooledStaticVertices;
}

// Empties the three-buffer rings of all streams. The mapped buffer is found through the ring
// position, so unmapping has to come before the positions are reset.
void GLES3VertexBuffer::releaseStreams() {
    for (int s = 0; s < kVertexStreamCount; ++s) {
        // A buffer goes back to the pool unmapped.
        if (streamMapped[s] != 0 && streamBuffer(s) != nullptr) {
            streamBuffer(s)->unmap();
        }
        streamMapped[s] = 0;
    }
    for (StreamRing& ring : rings) {
        for (GLES3PooledBuffer*& buffer : ring.buffers) {
            releaseToPool(buffer);
        }
        ring.position = 0;
        ring.size = 0;
    }
}

// Without a loaded API no GL call can be made, so the pointers are left as they are. The CPU
// copies stay untouched, which lets restoreDeviceStorage rebuild the buffers later.
void GLES3VertexBuffer::releaseDeviceObjects() {
    if (!isGlesApiLoaded()) {
        return;
    }
    releaseStreams();
    releaseToPool(indices);
    for (GLES3PooledBuffer*& buffer : feedback) {
        releaseToPool(buffer);
    }
    // The feedback buffers are gone, so stream 0 of the next draw must come from its ring again.
    skinnedOutput = 0;
}

// Drops the wrappers without unmapping or pooling. Vertices that exist in a CPU copy can be
// uploaded again by restoreDeviceStorage; for the others vertexDataLost is raised so the owner can
// write them again.
void GLES3VertexBuffer::handleContextLoss() {
    for (int s = 0; s < kVertexStreamCount; ++s) {
        // A stream last written through a mapping lived only in the lost buffer.
        if (copyBehind[s] != 0 || streamMapped[s] != 0) {
            vertexDataLost = 1;
        }
        // Cleared only after the test above has read it. A flag left set would make a later
        // release unmap a buffer that was never mapped.
        streamMapped[s] = 0;
        streamLocked[s] = 0;
    }
    for (StreamRing& ring : rings) {
        for (GLES3PooledBuffer*& buffer : ring.buffers) {
            forgetPooled(buffer);
        }
        ring.position = 0;
    }
    forgetPooled(indices);
    for (GLES3PooledBuffer*& buffer : feedback) {
        forgetPooled(buffer);
    }
    skinnedOutput = 0;
}

// Rebuilds from the CPU copies alone. A stream whose copy was behind gets its older vertices, and
// vertexDataLost stays set until updateVertexData.
void GLES3VertexBuffer::restoreDeviceStorage() {
    uploadIndices();
    for (int s = 0; s < kVertexStreamCount; ++s) {
        uploadStream(s);
    }
}

// Returns the buffer the next write of the stream goes to, and leaves the ring position on it so
// that draws read the same one. With position 2 in flight the position wraps to 0; if slot 0 is
// also in flight, or smaller than size, it is swapped for a buffer from the pool. An idle current
// buffer that is large enough is simply reused.
GLES3PooledBuffer* GLES3VertexBuffer::writableStreamBuffer(int stream, uint32_t size) {
    StreamRing& ring = rings[stream];
    GLES3PooledBuffer*& current = ring.buffers[ring.position];
    if (current != nullptr && current->isInFlight()) {
        // The GPU may still read the current buffer: the rewrite goes to the next one of the ring.
        ring.position = (ring.position + 1) % 3;
    }
    GLES3PooledBuffer*& slot = ring.buffers[ring.position];
    if (slot != nullptr && (slot->isInFlight() || slot->getSize() < size)) {
        releaseToPool(slot);
    }
    if (slot == nullptr) {
        slot = getGLES3BufferPool().acquire(size, streamKind(stream));
    }
    return slot;
}

void GLES3VertexBuffer::uploadStream(int stream) {
    const VertexStreamDesc& desc = copyStreams[stream];
    StreamRing& ring = rings[stream];
    if (desc.channelMask == 0 || getDataCopy() == nullptr) {
        return;
    }
    // Each stream has a buffer of its own, so its size is stride times vertex count: 100 vertices
    // of 32 bytes take 3200 bytes.
    ring.size = desc.stride * copyVertexCount;
    if (ring.size == 0) {
        return;
    }
    writableStreamBuffer(stream, ring.size)->allocate(ring.size, streamDataPointer(stream));
}

// Indices have no ring: a buffer that is in flight or too small goes back to the pool and another
// is acquired. An empty copy leaves indices null, which drawWithIndexBuffer takes as nothing to
// draw.
void GLES3VertexBuffer::uploadIndices() {
    if (indexCopy.empty()) {
        releaseToPool(indices);
        return;
    }
    const uint32_t bytes = static_cast<uint32_t>(indexCopy.size() * 2);
    if (indices != nullptr && (indices->isInFlight() || indices->getSize() < bytes)) {
        releaseToPool(indices);
    }
    if (indices == nullptr) {
        indices = getGLES3BufferPool().acquire(bytes, indicesVolatile != 0 ? kPooledDynamicIndices
                                                                           : kPooledStaticIndices);
    }
    indices->allocate(bytes, indexCopy.data());
}

// Replaces all streams at once. The old buffers go first, while streamMapped still tells which of
// them need unmapping; then the flags are cleared, because the new copy holds the complete
// contents again.
void GLES3VertexBuffer::updateVertexData(const VertexDataDescriptor& data) {
    releaseStreams();
    std::memset(streamMapped, 0, sizeof(streamMapped));
    std::memset(copyBehind, 0, sizeof(copyBehind));
    vertexDataLost = 0;
    copyAllStreams(data);
    for (int s = 0; s < kVertexStreamCount; ++s) {
        uploadStream(s);
    }
}

// A null pointer or a zero count empties the copy, and uploadIndices then gives up the device
// buffer too. Indices are 16-bit, hence two bytes each.
void GLES3VertexBuffer::updateIndexData(const IndexDataDescriptor& data) {
    indexCopy.clear();
    if (data.indices != nullptr && data.indexCount > 0) {
        indexCopy.resizeUninitialized(data.indexCount);
        std::memcpy(indexCopy.data(), data.indices, static_cast<size_t>(data.indexCount) * 2);
    }
    uploadIndices();
}

// Gives the caller a place to write one stream. When range mapping is missing, the stream is empty
// or the map fails, the window set up by the base class stays in place and unlockStream uploads
// the copy.
bool GLES3VertexBuffer::lockStream(StreamWriteWindow& window, int stream) {
    if (!BufferedVertexBuffer::lockStream(window, stream)) {
        return false;
    }
    const uint32_t size = copyStreams[stream].stride * copyVertexCount;
    if (getGlesCaps().hasBufferRangeMapping == 0 || size == 0) {
        return true;
    }
    rings[stream].size = size;
    GLES3PooledBuffer* buffer = writableStreamBuffer(stream, size);
    buffer->reserve(size);
    // Unsynchronized mapping skips the driver's wait for the GPU, so the buffer must come from
    // writableStreamBuffer, which moves off one in flight. Invalidation leaves the old contents
    // undefined: the writer has to fill the whole stream, not just the changed vertices.
    void* mapped =
        buffer->map(0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (mapped != nullptr) {
        window.data = mapped;
        streamMapped[stream] = 1;
    }
    return true;
}

// Finishes either path of lockStream. Writes into the CPU copy are uploaded here; writes through a
// mapping are already in the buffer, and the copy is marked behind because it never saw them.
void GLES3VertexBuffer::unlockStream(int stream) {
    BufferedVertexBuffer::unlockStream(stream);
    if (stream < 0 || stream >= kVertexStreamCount) {
        return;
    }
    if (streamMapped[stream] == 0) {
        copyBehind[stream] = 0;
        uploadStream(stream);
        return;
    }
    streamMapped[stream] = 0;
    copyBehind[stream] = 1;
    GLES3PooledBuffer* buffer = streamBuffer(stream);
    if (buffer != nullptr && !buffer->unmap()) {
        // The driver lost the mapped bytes (its storage was corrupted meanwhile): the copy goes up instead,
        // and the owner is told the written vertices are gone.
        VIREO_REPORT_ERROR(
            "OpenGL ES 3: a mapped vertex stream lost its contents; its owner must write it again");
        uploadStream(stream);
        vertexDataLost = 1;
    }
}

// Sums the ring and index buffers by their full size, not by the bytes in use; feedback buffers
// aren't part of the sum. The 64-bit total is capped at 0x7fffffff to fit the signed result.
int32_t GLES3VertexBuffer::deviceMemoryBytes() const {
    uint64_t bytes = 0;
    for (const StreamRing& ring : rings) {
        for (const GLES3PooledBuffer* buffer : ring.buffers) {
            bytes += buffer != nullptr ? buffer->getSize() : 0;
        }
    }
    bytes += indices != nullptr ? indices->getSize() : 0;
    return static_cast<int32_t>(std::min<uint64_t>(bytes, 0x7fffffff));
}

// The buffer holding the stream's latest write, or null for an index out of range or a stream
// without storage.
GLES3PooledBuffer* GLES3VertexBuffer::streamBuffer(int stream) const {
    if (stream < 0 || stream >= kVertexStreamCount) {
        return nullptr;
    }
    return rings[stream].buffers[rings[stream].position];
}

// Picks a buffer for skinned vertices by the same ring rule as writableStreamBuffer, so earlier
// skinned results still being drawn aren't overwritten. Setting skinnedOutput makes
// drawWithIndexBuffer read stream 0 from this buffer instead of the ring.
GLES3PooledBuffer* GLES3VertexBuffer::transformFeedbackOutput(uint32_t size) {
    GLES3PooledBuffer* current = feedback[feedbackPosition];
    if (current != nullptr && current->isInFlight()) {
        feedbackPosition = (feedbackPosition + 1) % 3;
    }
    GLES3PooledBuffer*& slot = feedback[feedbackPosition];
    if (slot != nullptr && (slot->isInFlight() || slot->getSize() < size)) {
        releaseToPool(slot);
    }
    if (slot == nullptr) {
        slot = getGLES3BufferPool().acquire(size, kPooledTransformFeedback);
    }
    slot->reserve(size);
    skinnedOutput = 1;
    return slot;
}

// Uploads a one-off index list and reports in drawn how many indices it holds. Quads become two
// triangles each: 10 indices give 2 whole quads and 12 drawn indices, and the last 2 are dropped.
// The result is null when nothing is left to draw; otherwise the caller must release it to the
// pool.
GLES3PooledBuffer* GLES3VertexBuffer::temporaryIndices(const uint16_t* source, uint32_t count, bool quads,
                                                       uint32_t& drawn) {
    const uint16_t* list = source;
    drawn = count;
    if (quads) {
        expanded.resizeUninitialized(static_cast<size_t>(count / 4) * 6);
        expandQuadIndicesToTriangles(expanded.data(), static_cast<int>(expanded.size() * 2), source,
                                     static_cast<int>(count / 4));
        list = expanded.data();
        drawn = static_cast<uint32_t>(expanded.size());
    }
    if (drawn == 0) {
        return nullptr;
    }
    GLES3PooledBuffer* buffer = getGLES3BufferPool().acquire(drawn * 2, kPooledDynamicIndices);
    buffer->allocate(drawn * 2, list);
    return buffer;
}

// The common end of all mesh draws. Quads must already be expanded, and firstIndexByte is an
// offset into elementBuffer, not an address.
void GLES3VertexBuffer::drawWithIndexBuffer(const VertexInputBindings& bindings,
                                            GLES3PooledBuffer* elementBuffer, uintptr_t firstIndexByte,
                                            uint32_t indexCount, int32_t topology, uint32_t vertexCount) {
    if (elementBuffer == nullptr || indexCount == 0) {
        return;
    }
    uint32_t names[kVertexStreamCount] = {};
    GLES3PooledBuffer* used[kVertexStreamCount] = {};
    VertexStreamDesc streamsInBuffers[kVertexStreamCount];
    for (int s = 0; s < kVertexStreamCount; ++s) {
        streamsInBuffers[s] = copyStreams[s];
        // The offsets in copyStreams don't apply on the device, where each stream starts at byte 0
        // of its own buffer.
        streamsInBuffers[s].offset = 0;
        used[s] = s == 0 && skinnedOutput != 0 ? feedback[feedbackPosition] : streamBuffer(s);
        names[s] = used[s] != nullptr ? used[s]->getName() : 0;
    }
    // Stream 0 has channels but no buffer, so there is nothing to fetch from; leaving here keeps
    // the device state unchanged.
    if (names[0] == 0 && copyStreams[0].channelMask != 0) {
        return;
    }
    GlesDeviceState& state = device.deviceState();
    // Vertex color presence and primitive type are set before prepareDraw, so that it works with
    // this draw's values and not the previous one's.
    state.vertexColorPresent =
        bindGlesVertexChannels(device, bindings, copyLayout, streamsInBuffers, nullptr, names) ? 1 : 0;
    state.primitiveType = topology;
    device.prepareDraw(false);
    bindGlesBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer->getName());
    // The index buffer stays bound (as the draws of both devices leave their buffers): a mesh drawn
    // again binds nothing.
    gles().glDrawElements(gles3ModeOfTopology(topology), static_cast<int32_t>(indexCount), GL_UNSIGNED_SHORT,
                          reinterpret_cast<const void*>(firstIndexByte));
    // Draws made while a dynamic batch is running are left out of the count here.
    if (!GraphicsDevice::isDrawingDynamicBatch()) {
        device.countDraw(topology, static_cast<int32_t>(indexCount), static_cast<int32_t>(vertexCount));
    }
    // Marked after the draw call, so later writes find these buffers in flight and move to another
    // one.
    for (GLES3PooledBuffer* buffer : used) {
        markUsedWhenThere(buffer);
    }
    elementBuffer->markUsed();
}

// The range is checked against the CPU copy, whose size matches the uploaded indices. With 16
// indices, firstIndexByte 24 is index 12, and a count of 6 would end at 18, so the draw is
// refused.
void GLES3VertexBuffer::draw(const VertexInputBindings& bindings, uint32_t firstIndexByte,
                             uint32_t indexCount, int32_t topology, uint32_t, uint32_t vertexCount) {
    const size_t first = firstIndexByte / 2;
    if (first + indexCount > indexCopy.size()) {
        VIREO_REPORT_ERROR("A draw names indices past the end of the buffer's");
        return;
    }
    if (topology == kTopologyQuads) {
        uint32_t drawn = 0;
        // Quads are expanded from the CPU copy on each draw, since the device buffer holds the
        // unexpanded list. The new list starts at the wanted index, so the draw's byte offset is
        // 0.
        GLES3PooledBuffer* temporary = temporaryIndices(indexCopy.data() + first, indexCount, true, drawn);
        drawWithIndexBuffer(bindings, temporary, 0, drawn, kTopologyTriangles, vertexCount);
        // Released only after the draw has marked it used. A null from an empty expansion is
        // accepted by both calls.
        releaseToPool(temporary);
        return;
    }
    drawWithIndexBuffer(bindings, indices, firstIndexByte, indexCount, topology, vertexCount);
}

// Draws with the caller's own indices instead of the stored ones. They are uploaded for this call
// only, so list needn't outlive it.
void GLES3VertexBuffer::drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* list,
                                          uint32_t indexCount, int32_t topology, uint32_t, uint32_t,
                                          uint32_t drawnVertexCount) {
    if (list == nullptr || indexCount == 0) {
        return;
    }
    uint32_t drawn = 0;
    const bool quads = topology == kTopologyQuads;
    GLES3PooledBuffer* temporary = temporaryIndices(list, indexCount, quads, drawn);
    drawWithIndexBuffer(bindings, temporary, 0, drawn, quads ? kTopologyTriangles : topology,
                        drawnVertexCount);
    releaseToPool(temporary);
}

// ---- the streaming buffer ----

GLES3DynamicVertexBuffer::GLES3DynamicVertexBuffer(GlesGraphicsDevice& owner) : device(owner) {}

GLES3DynamicVertexBuffer::~GLES3DynamicVertexBuffer() {
    releaseDeviceObjects();
}

bool GLES3DynamicVertexBuffer::mappingAllowed() const {
    return getGlesCaps().hasBufferRangeMapping != 0;
}

// Drops the current chunk, even one still locked. Unmapping comes before the release, and the zero
// counts keep drawChunk idle until the next releaseChunk. The quad index list is kept, as it
// doesn't depend on the chunk's contents.
void GLES3DynamicVertexBuffer::discard() {
    if (vertexMapped != 0 && vertexBuffer != nullptr) {
        vertexBuffer->unmap();
    }
    if (indexMapped != 0 && indexBuffer != nullptr) {
        indexBuffer->unmap();
    }
    vertexMapped = 0;
    indexMapped = 0;
    releaseToPool(vertexBuffer);
    releaseToPool(indexBuffer);
    vertexCount = 0;
    indexCount = 0;
    locked = 0;
}

void GLES3DynamicVertexBuffer::releaseDeviceObjects() {
    if (!isGlesApiLoaded()) {
        return;
    }
    discard();
    releaseToPool(quadIndices);
    channelMask = 0;
}

// For a lost context: nothing is unmapped or pooled, and the zero channel mask disables drawing
// until getChunk runs again.
void GLES3DynamicVertexBuffer::forgetDeviceObjects() {
    forgetPooled(vertexBuffer);
    forgetPooled(indexBuffer);
    forgetPooled(quadIndices);
    vertexMapped = 0;
    indexMapped = 0;
    vertexCount = 0;
    indexCount = 0;
    channelMask = 0;
    locked = 0;
}

// Hands out memory for one chunk, either mapped from a pooled buffer or taken from a CPU array.
// Mapping is tried only from kGles3PooledChunkBytes up; smaller chunks, and those whose mapping
// fails, use the array. The pointers are for writing only and end with releaseChunk.
bool GLES3DynamicVertexBuffer::getChunk(uint32_t mask, uint32_t vertexCountWanted, uint32_t indexCountWanted,
                                        uint32_t chunkTopology, void** outVertices, uint16_t** outIndices) {
    discard();
    channelMask = mask;
    stride = vertexStrideForMask(mask);
    topology = chunkTopology;
    constexpr uint32_t kAccess = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT |
                                 GL_MAP_UNSYNCHRONIZED_BIT;
    // Multiplied in 64 bits so a huge request can't wrap. The limit is itself a multiple of 64, so
    // rounding up never passes it and the size still fits a signed 32-bit value.
    const uint64_t wantedBytes = static_cast<uint64_t>(vertexCountWanted) * stride;
    if (wantedBytes > 0x7fffffc0ull) {
        VIREO_REPORT_ERROR("OpenGL ES 3: a streamed chunk is too large");
        // A zero mask makes drawChunk return early after the refused request.
        channelMask = 0;
        return false;
    }
    // 100 vertices of 28 bytes need 2800 bytes and get 2816.
    const uint32_t vertexBytes = roundUpTo64(static_cast<uint32_t>(wantedBytes));
    void* vertexPointer = nullptr;
    if (mappingAllowed() && vertexBytes >= kGles3PooledChunkBytes) {
        vertexBuffer = getGLES3BufferPool().acquire(vertexBytes, kPooledDynamicVertices);
        vertexBuffer->reserve(vertexBytes);
        vertexPointer = vertexBuffer->map(0, vertexBytes, kAccess);
        vertexMapped = vertexPointer != nullptr ? 1 : 0;
    }
    if (vertexPointer == nullptr) {
        // Gives back a buffer that couldn't be mapped. Its null pointer afterwards tells
        // releaseChunk that the vertices are in the CPU array, which only grows and is reused
        // between chunks.
        releaseToPool(vertexBuffer);
        if (vertices.size() < vertexBytes) {
            vertices.resizeUninitialized(vertexBytes);
        }
        vertexPointer = vertexBytes != 0 ? vertices.data() : nullptr;
    }
    uint16_t* indexPointer = nullptr;
    // Strips are drawn without indices and quads use the shared list of ensureQuadIndices, so for
    // both the caller gets a null index pointer.
    const bool indexed =
        indexCountWanted > 0 && chunkTopology != kTopologyTriangleStrip && chunkTopology != kTopologyQuads;
    if (indexed) {
        const uint32_t indexBytes = roundUpTo64(indexCountWanted * 2);
        if (mappingAllowed() && indexBytes >= kGles3PooledChunkBytes) {
            indexBuffer = getGLES3BufferPool().acquire(indexBytes, kPooledDynamicIndices);
            indexBuffer->reserve(indexBytes);
            indexPointer = static_cast<uint16_t*>(indexBuffer->map(0, indexBytes, kAccess));
            indexMapped = indexPointer != nullptr ? 1 : 0;
        }
        if (indexPointer == nullptr) {
            releaseToPool(indexBuffer);
            if (indices.size() * 2 < indexBytes) {
                indices.resizeUninitialized(indexBytes / 2);
            }
            indexPointer = indices.data();
        }
    }
    *outVertices = vertexPointer;
    if (outIndices != nullptr) {
        *outIndices = indexPointer;
    }
    chunkVertexCapacity = vertexCountWanted;
    // Zero for chunks without indices, so releaseChunk cuts a written index count for them down to
    // 0.
    chunkIndexCapacity = indexed ? indexCountWanted : 0;
    locked = 1;
    return true;
}

// Ends writing and makes the chunk drawable. Counts above what getChunk granted are reported and
// clamped, which keeps the flushes and uploads below inside the memory that was handed out.
void GLES3DynamicVertexBuffer::releaseChunk(uint32_t writtenVertices, uint32_t writtenIndices) {
    if (writtenVertices > chunkVertexCapacity || writtenIndices > chunkIndexCapacity) {
        VIREO_REPORT_ERROR("OpenGL ES 3: more was written into a streamed chunk than it was asked for");
        writtenVertices = std::min(writtenVertices, chunkVertexCapacity);
        writtenIndices = std::min(writtenIndices, chunkIndexCapacity);
    }
    vertexCount = writtenVertices;
    indexCount = writtenIndices;
    locked = 0;
    const uint32_t vertexBytes = writtenVertices * stride;
    const uint32_t indexBytes = writtenIndices * 2;
    if (vertexBuffer != nullptr) {
        if (vertexBytes != 0) {
            // The mapping uses explicit flushing, so only flushed bytes are sure to reach the
            // buffer, and the flush must precede the unmap. 10 vertices of 24 bytes are 240 bytes,
            // flushed as 256.
            vertexBuffer->flushRange(0, std::min(roundUpTo64(vertexBytes), vertexBuffer->getSize()));
        }
        vertexBuffer->unmap();
        vertexMapped = 0;
    } else if (vertexBytes >= kGles3PooledChunkBytes) {
        const uint32_t bytes = roundUpTo64(vertexBytes);
        vertexBuffer = getGLES3BufferPool().acquire(bytes, kPooledDynamicVertices);
        vertexBuffer->allocate(bytes, vertices.data());
    }
    if (indexBuffer != nullptr) {
        if (indexBytes != 0) {
            indexBuffer->flushRange(0, std::min(roundUpTo64(indexBytes), indexBuffer->getSize()));
        }
        indexBuffer->unmap();
        indexMapped = 0;
    } else if (indexBytes >= kGles3PooledChunkBytes) {
        const uint32_t bytes = roundUpTo64(indexBytes);
        indexBuffer = getGLES3BufferPool().acquire(bytes, kPooledDynamicIndices);
        indexBuffer->allocate(bytes, indices.data());
    }
}

// Provides the index list shared by quad chunks, rebuilt only when the present buffer is too small
// or has no storage. A quad takes 12 bytes: six 16-bit indices.
GLES3PooledBuffer* GLES3DynamicVertexBuffer::ensureQuadIndices(uint32_t quads) {
    const uint32_t bytes = quads * 12;
    if (quadIndices != nullptr && quadIndices->getSize() >= bytes && quadIndices->isAllocated()) {
        return quadIndices;
    }
    DynamicArray<uint16_t> list;
    list.resizeUninitialized(static_cast<size_t>(quads) * 6);
    for (uint32_t q = 0; q < quads; ++q) {
        // Quad 1 starts at vertex 4 and gives the triangles 5, 6, 4 and 6, 7, 4, which share an
        // edge and wind the same way.
        const uint16_t a = static_cast<uint16_t>(q * 4);
        uint16_t* out = list.data() + static_cast<size_t>(q) * 6;
        out[0] = static_cast<uint16_t>(a + 1);
        out[1] = static_cast<uint16_t>(a + 2);
        out[2] = a;
        out[3] = static_cast<uint16_t>(a + 2);
        out[4] = static_cast<uint16_t>(a + 3);
        out[5] = a;
    }
    // Filling the buffer in place would change indices the GPU may still read, so one in flight is
    // exchanged first.
    if (quadIndices != nullptr && quadIndices->isInFlight()) {
        releaseToPool(quadIndices);
    }
    if (quadIndices == nullptr) {
        quadIndices = getGLES3BufferPool().acquire(bytes, kPooledStaticIndices);
    }
    quadIndices->allocate(bytes, list.data());
    return quadIndices;
}

// Draws the released chunk and can be called repeatedly until the next getChunk. Vertices and
// indices are chosen separately: each comes from its pooled buffer if there is one, or else from
// the CPU array.
void GLES3DynamicVertexBuffer::drawChunk(const VertexInputBindings& bindings) {
    if (channelMask == 0 || vertexCount == 0 || locked != 0) {
        return;
    }
    // 16-bit indices reach 65536 vertices. The last of 16384 quads begins at 65532 and ends at
    // 65535; one more would wrap to vertex 0.
    constexpr uint32_t kMaxQuads = 65536 / 4;
    if (topology == kTopologyQuads && vertexCount / 4 > kMaxQuads) {
        VIREO_REPORT_ERROR("OpenGL ES 3: a streamed chunk has more quads than 16-bit indices reach");
        return;
    }
    VertexChannelLayout layout;
    buildVertexChannelLayout(channelMask, layout);
    VertexStreamDesc streams[kVertexStreamCount] = {};
    streams[0].channelMask = channelMask;
    streams[0].stride = static_cast<uint8_t>(stride);
    GlesDeviceState& state = device.deviceState();
    state.primitiveType = topology == kTopologyTriangleStrip || topology == kTopologyLines ? 1
                          : topology == kTopologyLineStrip                                 ? 3
                          : topology == kTopologyPoints                                    ? 5
                                                                                           : 0;
    state.vertexColorPresent = (channelMask & (1u << kVertexChannelColor)) != 0 ? 1 : 0;
    device.prepareDraw(false);
    const bool client = vertexBuffer == nullptr;
    // Binding 0 matters for client vertices: with a buffer bound, GL would take the array's
    // address as an offset into it.
    bindGlesBuffer(GL_ARRAY_BUFFER, client ? 0 : vertexBuffer->getName());
    GLES3PooledBuffer* elements =
        topology == kTopologyQuads ? ensureQuadIndices(vertexCount / 4) : indexBuffer;
    bindGlesBuffer(GL_ELEMENT_ARRAY_BUFFER, elements != nullptr ? elements->getName() : 0);
    bindGlesVertexChannels(device, bindings, layout, streams, client ? vertices.data() : nullptr);
    // The same argument of glDrawElements is an offset when an element buffer is bound and an
    // address when none is, so it is null in the first case and the CPU array in the second.
    const void* indexData = elements != nullptr ? nullptr : static_cast<const void*>(indices.data());
    const GlesApi& gl = gles();
    int32_t drawn = 0;
    switch (topology) {
    case kTopologyTriangleStrip:
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<int32_t>(vertexCount));
        drawn = static_cast<int32_t>(vertexCount);
        break;
    case kTopologyQuads:
        // Only whole quads are drawn: 10 vertices give 2 quads and 12 indices.
        drawn = static_cast<int32_t>(vertexCount / 4 * 6);
        gl.glDrawElements(GL_TRIANGLES, drawn, GL_UNSIGNED_SHORT, nullptr);
        break;
    default:
        drawn = static_cast<int32_t>(indexCount);
        gl.glDrawElements(gles3ModeOfTopology(static_cast<int32_t>(topology)), drawn, GL_UNSIGNED_SHORT,
                          indexData);
        break;
    }
    // Unbound again, so that a following draw with indices in client memory isn't read as an
    // offset into this buffer.
    bindGlesBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (!GraphicsDevice::isDrawingDynamicBatch()) {
        device.countDraw(topology == kTopologyQuads ? kTopologyTriangles : static_cast<int32_t>(topology),
                         drawn, static_cast<int32_t>(vertexCount));
    }
    // Keeps the vertex and index buffers, including the shared quad list, from being rewritten
    // while this draw may still read them.
    markUsedWhenThere(vertexBuffer);
    markUsedWhenThere(elements);
}

} // namespace vireo
