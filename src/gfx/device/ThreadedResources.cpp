/*
 * Front-end vertex and skinning buffers that stand between the calling thread and the back end's
 * own objects. While the front end is recording, most calls become commands in its stream, with
 * vertex and index data written in behind them; otherwise they go straight to the back end's
 * buffer on the calling thread. A vertex buffer and the render thread share a small heap box that
 * holds the back end's pointer, so commands name the box and work even before that pointer is
 * filled in. Dynamic chunks follow a fixed order: get, fill, release, then draw.
 */
#include "gfx/device/ThreadedResources.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/device/VertexChannels.h"
#include "math/VertexInputBindings.h"

namespace vireo {

// ---- ThreadedGpuSkinningBuffer ----

void ThreadedGpuSkinningBuffer::describe(int32_t vertices, uint32_t channels, int32_t stride, int32_t bones,
                                         const void* influences, VertexBuffer* output) {
    // The output buffer goes to the base class only; the real buffer gets the same description
    // with null in its place. The real pointer is used unchecked, so it must be set before this
    // call.
    GpuSkinningBuffer::describe(vertices, channels, stride, bones, influences, output);
    real->describe(vertices, channels, stride, bones, influences, nullptr);
}

// ---- ThreadedVertexBuffer ----

ThreadedVertexBuffer::ThreadedVertexBuffer(ThreadedGraphicsDevice* frontEnd)
    : frontEnd(frontEnd), box(VIREO_NEW(VertexBufferBox, kMemLabelGfxDevice)) {
    GraphicsDevice* backEnd = frontEnd->realDevice;
    // Only this branch sets the direct pointer, which the lost-data and memory queries later test
    // to ask the back end itself. In both threaded cases it stays null and those queries use the
    // state kept here.
    if (!frontEnd->threaded) {
        if (backEnd != nullptr) {
            direct = backEnd->createVertexBuffer();
            box->real = direct;
        }
        return;
    }
    if (!frontEnd->recording) {
        // The calling thread holds the back end: the buffer is made here, as the render thread would.
        if (backEnd != nullptr) {
            box->real = backEnd->createVertexBuffer();
        }
        return;
    }
    ThreadedGraphicsDevice::MainStreamScope mainStream(*frontEnd);
    // The back end's pointer isn't known when this returns. Later commands therefore carry the
    // box's address, and rely on this creation command coming before them.
    frontEnd->writeCommand(kCmdCreateVertexBuffer, ThreadedGraphicsDevice::pointerItem(box));
    frontEnd->submit();
}

ThreadedVertexBuffer::~ThreadedVertexBuffer() {
    if (frontEnd->threaded && frontEnd->recording) {
        // The render thread deletes the back end's buffer and frees the box.
        ThreadedGraphicsDevice::MainStreamScope mainStream(*frontEnd);
        // From here the box belongs to the render thread, so nothing below may touch it; the early
        // return keeps it from being freed twice.
        frontEnd->writeCommand(kCmdDeleteVertexBuffer, ThreadedGraphicsDevice::pointerItem(box));
        frontEnd->submit();
        return;
    }
    // The box is freed below even when no back end buffer was ever made for it.
    if (box->real != nullptr && frontEnd->realDevice != nullptr) {
        frontEnd->realDevice->deleteVertexBuffer(box->real);
    }
    VIREO_DELETE(box, kMemLabelGfxDevice);
}

bool ThreadedVertexBuffer::isRecording() const {
    return frontEnd->recording;
}

void ThreadedVertexBuffer::updateVertexData(const VertexDataDescriptor& data) {
    if (isRecording()) {
        VertexDataDescriptor item = data;
        const bool hasData = data.data != nullptr;
        // In the recorded descriptor the caller's pointer is swapped for a flag, 1 or 0, telling
        // the reader whether a data block follows. The caller's address itself never enters the
        // stream.
        item.data = reinterpret_cast<const void*>(static_cast<uintptr_t>(hasData ? 1 : 0));
        frontEnd->markCaptureUnresolved();
        frontEnd->writeCommand(kCmdUpdateVertexData, ThreadedGraphicsDevice::pointerItem(box), item);
        if (hasData) {
            frontEnd->writeDataBlock(data.data, data.dataSize);
        } else {
            frontEnd->submit();
        }
        // The base class gets the original descriptor, not the recorded item, whose pointer is now
        // only a flag. The copy it keeps is what stream locks work on while recording; with
        // discardCopy set, the copy is dropped instead.
        if (discardCopy != 0) {
            releaseDataCopy();
        } else {
            BufferedVertexBuffer::updateVertexData(data);
        }
    } else if (box->real != nullptr) {
        box->real->updateVertexData(data);
    }
    vertexDataSize = data.dataSize;
    vertexDataLost = 0;
}

void ThreadedVertexBuffer::updateIndexData(const IndexDataDescriptor& indices) {
    // Indices without data travel as an empty index list.
    const uint32_t count = indices.indices != nullptr ? indices.indexCount : 0u;
    if (isRecording()) {
        frontEnd->markCaptureUnresolved();
        frontEnd->writeCommand(kCmdUpdateIndexData, ThreadedGraphicsDevice::pointerItem(box), count,
                               indices.topologyMask);
        // Indices are 16 bits wide, so 6 of them make a 12-byte block. Unlike vertex data, the
        // block is written even for a count of 0, so this command is always followed by one.
        frontEnd->writeDataBlock(indices.indices, 2u * count);
    } else if (box->real != nullptr) {
        box->real->updateIndexData(indices);
    }
    indexDataSize = 2u * count;
    indexDataLost = 0;
}

void ThreadedVertexBuffer::draw(const VertexInputBindings& bindings, uint32_t firstIndexByte,
                                uint32_t indexCount, int32_t topology, uint32_t firstVertex,
                                uint32_t vertexCount) {
    frontEnd->beforeDraw(false);
    frontEnd->countDraw(topology, static_cast<int32_t>(indexCount), static_cast<int32_t>(vertexCount));
    if (!isRecording()) {
        if (box->real != nullptr) {
            box->real->draw(bindings, firstIndexByte, indexCount, topology, firstVertex, vertexCount);
        }
        return;
    }
    // The five words are read by position, and their order belongs to the command: here the byte
    // offset of the first index comes first, while the custom-index draw starts with its count.
    const ThreadedDrawItem item{
        reinterpret_cast<uint64_t>(box),
        bindings,
        {firstIndexByte, indexCount, static_cast<uint32_t>(topology), firstVertex, vertexCount}};
    frontEnd->writeCommand(kCmdDrawVertexBuffer, item);
    frontEnd->submit();
}

void ThreadedVertexBuffer::drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* indices,
                                             uint32_t indexCount, int32_t topology, uint32_t rangeBegin,
                                             uint32_t rangeEnd, uint32_t drawnVertexCount) {
    frontEnd->beforeDraw(false);
    frontEnd->countDraw(topology, static_cast<int32_t>(indexCount), static_cast<int32_t>(drawnVertexCount));
    if (!isRecording()) {
        if (box->real != nullptr) {
            box->real->drawCustomIndices(bindings, indices, indexCount, topology, rangeBegin, rangeEnd,
                                         drawnVertexCount);
        }
        return;
    }
    // A null index pointer is recorded as zero indices, so the count in the item and the size of
    // the array behind it agree: 36 indices give 72 bytes, null gives 0.
    const uint32_t count = indices != nullptr ? indexCount : 0u;
    const ThreadedDrawItem item{
        reinterpret_cast<uint64_t>(box),
        bindings,
        {count, static_cast<uint32_t>(topology), rangeBegin, rangeEnd, drawnVertexCount}};
    frontEnd->writeCommand(kCmdDrawCustomIndices, item);
    frontEnd->writeStreamedArray(indices, 2u * count);
}

void ThreadedVertexBuffer::releaseDeviceObjects() {
    if (!isRecording()) {
        if (box->real != nullptr) {
            box->real->releaseDeviceObjects();
        }
        return;
    }
    frontEnd->writeCommand(kCmdReleaseVertexBufferObjects, ThreadedGraphicsDevice::pointerItem(box));
}

bool ThreadedVertexBuffer::lockStream(StreamWriteWindow& window, int stream) {
    // Rejecting a bad stream number first protects the streamLocked access below.
    if (stream < 0 || stream >= kVertexStreamCount) {
        return false;
    }
    // While recording, the window comes from the base class's copy on this side, so the caller's
    // writes reach the back end only when unlockStream uploads them.
    if (isRecording()) {
        return BufferedVertexBuffer::lockStream(window, stream);
    }
    const bool locked = box->real != nullptr && box->real->lockStream(window, stream);
    streamLocked[stream] = locked ? 1 : 0;
    return locked;
}

void ThreadedVertexBuffer::unlockStream(int stream) {
    if (stream < 0 || stream >= kVertexStreamCount) {
        return;
    }
    if (isRecording()) {
        streamLocked[stream] = 0;
        const uint8_t* bytes = streamDataPointer(stream);
        // The whole stream is uploaded, not just the locked window: 100 vertices at a stride of 32
        // send 3200 bytes. Without a copy the command still goes out, with size 0.
        const uint32_t size = bytes != nullptr ? copyVertexCount * copyStreams[stream].stride : 0u;
        const ThreadedStreamItem item{reinterpret_cast<uint64_t>(box), stream, static_cast<int32_t>(size)};
        frontEnd->writeCommand(kCmdUploadVertexStream, item);
        frontEnd->writeStreamedArray(bytes, size);
    } else if (box->real != nullptr) {
        box->real->unlockStream(stream);
    }
    // One unlock ends the locked state of every stream, whichever stream was named.
    for (uint8_t& locked : streamLocked) {
        locked = 0;
    }
}

bool ThreadedVertexBuffer::isVertexDataLost() const {
    // The flags kept here are set by the reset and context-loss handlers and cleared by the next
    // update of the same kind of data.
    return direct != nullptr ? direct->isVertexDataLost() : vertexDataLost != 0;
}

bool ThreadedVertexBuffer::isIndexDataLost() const {
    return direct != nullptr ? direct->isIndexDataLost() : indexDataLost != 0;
}

void ThreadedVertexBuffer::setStreamMode(int stream, uint8_t mode) {
    // Setting the mode a stream already has costs neither a command nor a back end call.
    if (stream < 0 || stream >= kVertexStreamCount || streamMode[stream] == mode) {
        return;
    }
    streamMode[stream] = mode;
    if (!isRecording()) {
        if (box->real != nullptr) {
            box->real->setStreamMode(stream, mode);
        }
        return;
    }
    // The item's last field holds the mode here, whereas the upload command uses the same field
    // for a byte count.
    const ThreadedStreamItem item{reinterpret_cast<uint64_t>(box), stream, mode};
    frontEnd->writeCommand(kCmdSetStreamMode, item);
}

void ThreadedVertexBuffer::useAsDeviceOutput() {
    // This goes through the shared box instead of a command. Relaxed order makes the flag itself
    // atomic but publishes no other write, so a reader must not infer from it that anything else
    // is visible.
    box->deviceOutput.store(1, std::memory_order_relaxed);
    if (!isRecording() && box->real != nullptr) {
        box->real->useAsDeviceOutput();
    }
}

void ThreadedVertexBuffer::setIndexMode(bool volatileIndices) {
    const uint8_t value = volatileIndices ? 1 : 0;
    if (indicesVolatile == value) {
        return;
    }
    indicesVolatile = value;
    if (!isRecording()) {
        if (box->real != nullptr) {
            box->real->setIndexMode(volatileIndices);
        }
        return;
    }
    frontEnd->writeCommand(kCmdSetIndexMode, ThreadedGraphicsDevice::pointerItem(box),
                           static_cast<uint32_t>(value));
}

int32_t ThreadedVertexBuffer::deviceMemoryBytes() const {
    if (direct != nullptr) {
        return direct->deviceMemoryBytes();
    }
    // While the render thread drives the back end its buffer is not read from here.
    if (isRecording()) {
        return 0;
    }
    return box->real != nullptr ? box->real->deviceMemoryBytes() : 0;
}

void ThreadedVertexBuffer::handleDeviceReset() {
    // A reset costs only buffers with a volatile stream their vertex data, and leaves the index
    // flag alone; a context loss marks both as lost.
    if (hasStreamInMode(kVertexStreamVolatile)) {
        vertexDataLost = 1;
    }
}

void ThreadedVertexBuffer::handleContextLoss() {
    vertexDataLost = 1;
    indexDataLost = 1;
}

void ThreadedVertexBuffer::restoreDeviceStorage() {
    if (!isRecording()) {
        if (box->real != nullptr) {
            box->real->restoreDeviceStorage();
        }
        return;
    }
    frontEnd->writeCommand(kCmdRestoreVertexBufferStorage, ThreadedGraphicsDevice::pointerItem(box));
}

// ---- ThreadedDynamicVertexBuffer ----

ThreadedDynamicVertexBuffer::ThreadedDynamicVertexBuffer(ThreadedGraphicsDevice* frontEnd)
    : frontEnd(frontEnd), vertexBytes(kMemLabelGfxDynamicArrays), indices(kMemLabelGfxDynamicArrays) {}

bool ThreadedDynamicVertexBuffer::getChunk(uint32_t mask, uint32_t vertices, uint32_t indexTotal,
                                           uint32_t kind, void** outVertices, uint16_t** outIndices) {
    locked = 1;
    channelMask = mask;
    topology = kind;
    vertexCount = vertices;
    indexCount = indexTotal;
    stride = vertexStrideForMask(mask);
    // The chunk stays undrawable until releaseChunk accepts it, so a draw in between does nothing.
    chunkValid = 0;
    chunkHasIndices = outIndices != nullptr && indexTotal != 0 ? 1 : 0;
    // Release and draw follow this pointer rather than the recording flag, so a chunk finishes on
    // the path it was started on. It must be cleared here, or a recorded chunk would go to an
    // earlier chunk's back end buffer.
    direct = nullptr;
    if (!frontEnd->recording) {
        // The calling thread holds the back end: the chunk is its buffer's own, written there at once.
        GraphicsDevice* backEnd = frontEnd->realDevice;
        DynamicVertexBuffer* buffer = backEnd != nullptr ? backEnd->getDynamicVertexBuffer() : nullptr;
        if (buffer == nullptr ||
            !buffer->getChunk(mask, vertices, indexTotal, kind, outVertices, outIndices)) {
            locked = 0;
            return false;
        }
        direct = buffer;
        return true;
    }
    // The product needs 64 bits: a stride of 32 with 134217728 vertices is 4294967296, which would
    // wrap to 0 in 32. The limit also keeps the 32-bit sizes in releaseChunk from overflowing,
    // since counts can only shrink there.
    const uint64_t bytes = static_cast<uint64_t>(stride) * vertices;
    if (bytes > 0x7fffffffull || 2ull * indexTotal > 0x7fffffffull) {
        VIREO_REPORT_ERROR("Dynamic vertex chunk too large");
        locked = 0;
        return false;
    }
    // The contents are undefined until the caller writes them. The pointers handed out lead into
    // these arrays, so the next getChunk may invalidate them.
    vertexBytes.resizeUninitialized(static_cast<size_t>(bytes));
    indices.resizeUninitialized(indexTotal);
    if (outVertices != nullptr) {
        *outVertices = vertexBytes.data();
    }
    if (outIndices != nullptr) {
        *outIndices = indices.data();
    }
    return true;
}

void ThreadedDynamicVertexBuffer::releaseChunk(uint32_t vertices, uint32_t indexTotal) {
    locked = 0;
    if (vertices > vertexCount || indexTotal > indexCount) {
        VIREO_REPORT_ERROR("A dynamic chunk is released with more vertices or indices than it was given");
        chunkValid = 0;
        if (direct != nullptr) {
            // The back end's chunk is let go empty, so that it draws nothing.
            direct->releaseChunk(0, 0);
        }
        return;
    }
    // A chunk that was given indices needs some at release. With 100 vertices and 150 indices
    // given, releasing 80 and 0 makes it invalid, while the same release of a chunk without
    // indices is valid.
    chunkValid = vertices != 0 && !(chunkHasIndices != 0 && indexTotal == 0) ? 1 : 0;
    vertexCount = vertices;
    indexCount = chunkHasIndices != 0 ? indexTotal : 0u;
    if (direct != nullptr) {
        // The back end's chunk is released even when it turned out empty, so it isn't left open.
        direct->releaseChunk(vertices, indexTotal);
        return;
    }
    if (chunkValid == 0) {
        return;
    }
    // The reader learns the array sizes from these words: 80 vertices at stride 24 mean 1920
    // bytes, and 120 indices mean 240 more. The index array is present only when the fourth word
    // isn't 0.
    const uint32_t words[5] = {channelMask, stride, vertexCount, indexCount, topology};
    frontEnd->writeCommand(kCmdFillDynamicChunk, words);
    frontEnd->writeStreamedArray(vertexBytes.data(), vertexCount * stride);
    if (indexCount != 0) {
        frontEnd->writeStreamedArray(indices.data(), 2u * indexCount);
    }
    frontEnd->submit();
}

void ThreadedDynamicVertexBuffer::drawChunk(const VertexInputBindings& bindings) {
    if (chunkValid == 0) {
        return;
    }
    frontEnd->beforeDraw(false);
    // Counted here, recorded or not, as the vertex buffers' draws are: the front end's frame statistics
    // are the ones kept, and a back end counts only in its own.
    int32_t drawnTopology = kTopologyTriangles;
    int32_t count = 0;
    dynamicChunkDrawShape(*this, drawnTopology, count);
    frontEnd->countDraw(drawnTopology, count, static_cast<int32_t>(vertexCount));
    if (direct != nullptr) {
        direct->drawChunk(bindings);
        return;
    }
    // Only the bindings travel here. The geometry is that of the last recorded fill, so this must
    // come after it in the stream; the chunk stays valid and can be drawn again with other
    // bindings.
    frontEnd->writeCommand(kCmdDrawDynamicChunk, bindings);
    frontEnd->submit();
}

void ThreadedDynamicVertexBuffer::releaseDeviceObjects() {
    GraphicsDevice* backEnd = frontEnd->realDevice;
    // While recording, the back end isn't touched from this thread and no command is written, so
    // the call has no effect.
    if (frontEnd->recording || backEnd == nullptr) {
        return;
    }
    if (DynamicVertexBuffer* buffer = backEnd->getDynamicVertexBuffer()) {
        buffer->releaseDeviceObjects();
    }
}

} // namespace vireo
