// The dynamic batches every back end shares: small meshes gathered into one draw, either as indices over
// the caller's vertex buffer or as transformed vertices in a chunk of the device's streaming buffer. One
// batch of each kind at a time in the process, on the thread that owns the device.

#include "gfx/device/GraphicsDevice.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/time/Clock.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/VertexBuffer.h"
#include "math/BatchGeometry.h"

namespace vireo {

namespace {

// The dynamic batches: one at a time in the process, on the thread that owns the device.
struct DynamicBatchState {
    // Allocated by the first beginDynamicBatch and kept from one batch to the next. Only
    // closeDynamicBatches gives it back.
    uint16_t* indexScratch = nullptr;

    // Batch over a caller's vertex buffer.
    bool open = false;
    VertexInputBindings bindings;
    int32_t topology = 0;
    int32_t indexCount = 0;
    // Sum of the vertex counts of the added pieces. Two pieces over the same vertices count them
    // twice, so this can exceed maxVertex - minVertex.
    int32_t vertexTotal = 0;
    int32_t drawCount = 0;
    uint32_t minVertex = 0xFFFFFFFFu;
    // One past the highest vertex of the pieces added, not the last vertex itself.
    uint32_t maxVertex = 0;
    uint64_t startTicks = 0;

    // Batch into the device's streaming buffer.
    bool bufferOpen = false;
    VertexInputBindings bufferBindings;
    // Bit c selects channel c. Bit 0 is the position, which batchSourcesFromDescriptor insists on.
    uint32_t channelMask = 0;
    uint32_t vertexStride = 0;
    int32_t bufferTopology = 0;
    // Room reserved in the chunk when the batch begins. It does not grow, so the begin call has to
    // state the totals of all pieces that will be appended.
    int32_t vertexCapacity = 0;
    int32_t indexCapacity = 0;
    int32_t verticesWritten = 0;
    int32_t indicesWritten = 0;
    int32_t bufferDrawCount = 0;
    // Both cursors point at the next free place in the chunk and move together with
    // verticesWritten and indicesWritten.
    uint8_t* vertexCursor = nullptr;
    uint16_t* indexCursor = nullptr;
    DynamicVertexBuffer* chunkBuffer = nullptr;
    uint64_t bufferStartTicks = 0;
};

// The two groups of fields are independent: each begin resets only its own group, so a batch of
// one kind may be open while the other kind is in progress.
DynamicBatchState g_batch;
// Set while a batch draws its collected geometry. Per thread: the threaded front end batches on the main
// thread while the back end's buffers count their draws on the render thread.
thread_local bool g_batchDrawing = false;

// Counted in 16-bit indices, not bytes, because it is compared with index counts.
constexpr int32_t kBatchIndexCapacity =
    static_cast<int32_t>(kDynamicBatchIndexScratchBytes / sizeof(uint16_t));

uint16_t* dynamicBatchIndexScratch() {
    if (g_batch.indexScratch == nullptr) {
        g_batch.indexScratch = static_cast<uint16_t*>(allocateLabeled(
            kDynamicBatchIndexScratchBytes, 32, kMemLabelGfxDevice, kAllocNoFlags, __FILE__, __LINE__));
    }
    return g_batch.indexScratch;
}

void freeDynamicBatchIndexScratch() {
    if (g_batch.indexScratch != nullptr) {
        freeLabeled(g_batch.indexScratch, kMemLabelGfxDevice);
        // Clearing the pointer makes a second call harmless and lets the next beginDynamicBatch
        // allocate again.
        g_batch.indexScratch = nullptr;
    }
}

// The streaming buffer's chunk kind of a batch topology.
int32_t chunkTopologyForBatch(int32_t topology) {
    // The number goes to getChunk as its topology argument. Topologies without a case of their
    // own, plain triangle lists among them, give 0.
    switch (topology) {
    case kTopologyTriangleStrip:
        return 3;
    case kTopologyQuads:
        return 6;
    case kTopologyLines:
        return 4;
    case kTopologyPoints:
        return 5;
    default:
        return 0;
    }
}

// Zero values for a channel a batch asks for and a mesh lacks.
const float kMissingChannelValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// The sources of the batch's channels in a mesh's vertex data, from its first vertex; false (reported) when
// a selected channel's stream reaches past the data.
bool batchSourcesFromDescriptor(const VertexDataDescriptor& vertices, uint32_t channelMask,
                                int32_t firstVertex, int32_t vertexCount, BatchVertexSources& sources) {
    for (int c = 0; c < kBatchChannelCount; ++c) {
        sources.pointers[c] = nullptr;
        sources.strides[c] = 0;
        if ((channelMask & (1u << c)) == 0) {
            continue;
        }
        const VertexChannelDesc& channel = vertices.layout.channels[c];
        // A channel the mesh cannot supply reads the shared zeros. Its stride stays 0 from above,
        // so stepping from vertex to vertex never leaves those four floats.
        if (channel.dimension == 0 || vertices.data == nullptr || channel.stream >= kVertexStreamCount) {
            sources.pointers[c] = kMissingChannelValue;
            continue;
        }
        const VertexStreamDesc& stream = vertices.streams[channel.stream];
        // Computed in 64 bits so that large counts cannot wrap. With offset 64, stride 32,
        // firstVertex 10 and vertexCount 4 the end is 64 + 14 * 32 = 512, which passes when
        // dataSize is at least 512. A negative firstVertex would turn into a huge unsigned value
        // here, hence its separate test.
        const uint64_t end =
            static_cast<uint64_t>(stream.offset) +
            (static_cast<uint64_t>(firstVertex) + static_cast<uint64_t>(vertexCount)) * stream.stride;
        if (firstVertex < 0 || end > vertices.dataSize) {
            VIREO_REPORT_ERROR("Batched vertices reach past the end of their vertex data");
            return false;
        }
        sources.pointers[c] = static_cast<const uint8_t*>(vertices.data) + stream.offset + channel.offset +
                              static_cast<size_t>(firstVertex) * stream.stride;
        sources.strides[c] = stream.stride;
    }
    // Tests the batch's mask, not the mesh: a selected position that the mesh lacks has already
    // been given zeros above.
    if ((channelMask & 1u) == 0) {
        VIREO_REPORT_ERROR("Batched vertices need a position channel");
        return false;
    }
    return true;
}

Matrix4x4 identityMatrix() {
    Matrix4x4 m;
    m.setIdentity();
    return m;
}

} // namespace

// Answers for the calling thread only, and is true just while one of the two end methods is inside
// its draw call.
bool GraphicsDevice::isDrawingDynamicBatch() {
    return g_batchDrawing;
}

// Starts over whether or not a batch is open: pieces collected by one that was never ended are
// dropped undrawn. The scratch is fetched before the clock is read, so a first allocation is not
// counted in the batch's time.
void GraphicsDevice::beginDynamicBatch(const VertexInputBindings& bindings, int32_t topology) {
    dynamicBatchIndexScratch();
    g_batch.startTicks = getHighResolutionTicks();
    g_batch.bindings = bindings;
    g_batch.topology = topology;
    g_batch.indexCount = 0;
    g_batch.vertexTotal = 0;
    g_batch.drawCount = 0;
    // Opposite extremes, so the first piece added sets both ends of the range.
    g_batch.minVertex = 0xFFFFFFFFu;
    g_batch.maxVertex = 0;
    g_batch.open = true;
}

// Collects indices only; the vertices stay in the caller's buffer. baseVertex and vertexCount
// widen the vertex range and are not applied to the indices, which are passed on without a rebase.
void GraphicsDevice::addToDynamicBatch(int32_t baseVertex, int32_t vertexCount, const IndexSource& indices,
                                       int32_t indexCount) {
    if (!g_batch.open || g_batch.indexScratch == nullptr) {
        VIREO_REPORT_ERROR("Geometry added outside a dynamic batch");
        return;
    }
    // A byteSize of 0 skips the bounds test. Otherwise each index takes two bytes: byteOffset 6
    // with 3 indices needs a byteSize of at least 12.
    if (indexCount < 0 || vertexCount < 0 || baseVertex < 0 || (indexCount > 0 && indices.data == nullptr) ||
        (indices.byteSize != 0 &&
         static_cast<uint64_t>(indices.byteOffset) + 2ull * static_cast<uint64_t>(indexCount) >
             indices.byteSize)) {
        VIREO_REPORT_ERROR("Bad index range for a dynamic batch");
        return;
    }
    // The joins of a strip add at most three indices; other topologies are copied as they are.
    const int32_t joinIndices = g_batch.topology == kTopologyTriangleStrip ? 3 : 0;
    // Tested before any total changes, so a refused piece leaves the batch open and exactly as it
    // was.
    if (g_batch.indexCount + indexCount + joinIndices > kBatchIndexCapacity) {
        VIREO_REPORT_ERROR("Dynamic batch index scratch is full");
        return;
    }
    g_batch.vertexTotal += vertexCount;
    // Pieces at 100 with 24 vertices and at 40 with 10 give minVertex 40, maxVertex 124 and
    // vertexTotal 34.
    if (static_cast<uint32_t>(baseVertex) < g_batch.minVertex) {
        g_batch.minVertex = static_cast<uint32_t>(baseVertex);
    }
    if (static_cast<uint32_t>(baseVertex + vertexCount) > g_batch.maxVertex) {
        g_batch.maxVertex = static_cast<uint32_t>(baseVertex + vertexCount);
    }
    const uint16_t* source =
        reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(indices.data) + indices.byteOffset);
    // Assigned, not added: the call takes the current count and returns the new total, including
    // indices put in to join strips.
    g_batch.indexCount = appendStripIndices(g_batch.indexScratch, g_batch.indexCount, source, indexCount,
                                            g_batch.topology == kTopologyTriangleStrip);
    ++g_batch.drawCount;
}

DrawCounts GraphicsDevice::endDynamicBatch(VertexBuffer* buffer, const Matrix4x4& matrix,
                                           int32_t transformType) {
    DrawCounts counts;
    if (!g_batch.open) {
        VIREO_REPORT_ERROR("Dynamic batch ended without a begin");
        return counts;
    }
    // The one matrix serves the whole batch, since the vertices were not transformed on the way
    // in. It has to be set before the draw below.
    setWorldMatrixAndType(matrix, static_cast<uint32_t>(transformType));
    if (buffer != nullptr && g_batch.indexCount > 0) {
        // Raised around the draw alone, so code called from it can tell a batch draw from an
        // ordinary one. The batch adds its own totals to frameStats further down.
        g_batchDrawing = true;
        buffer->drawCustomIndices(g_batch.bindings, g_batch.indexScratch,
                                  static_cast<uint32_t>(g_batch.indexCount), g_batch.topology,
                                  g_batch.minVertex, g_batch.maxVertex,
                                  static_cast<uint32_t>(g_batch.vertexTotal));
        g_batchDrawing = false;
    }
    counts.primitives = primitiveCountForTopology(g_batch.topology, g_batch.indexCount);
    counts.vertices = g_batch.vertexTotal;
    if (areFrameStatsRunning()) {
        frameStats.drawCalls += 1;
        // Twelve pieces drawn together add 1 to drawCalls and 12 to batches.
        frameStats.batches += g_batch.drawCount;
        frameStats.batchTicks += ticksElapsedSince(g_batch.startTicks);
        frameStats.primitives += counts.primitives;
        frameStats.vertices += counts.vertices;
    }
    g_batch.open = false;
    return counts;
}

// vertexCount and indexCount are upper bounds for all pieces together, with quad indices counted
// as four per quad. On failure bufferOpen stays false, so later appends are reported and dropped,
// and the end call draws nothing.
void GraphicsDevice::beginDynamicBufferBatch(const VertexInputBindings& bindings, uint32_t channelMask,
                                             int32_t vertexCount, int32_t indexCount, int32_t topology) {
    g_batch.bufferOpen = false;
    g_batch.bufferStartTicks = getHighResolutionTicks();
    g_batch.bufferBindings = bindings;
    g_batch.channelMask = channelMask;
    g_batch.vertexStride = vertexStrideForMask(channelMask);
    g_batch.bufferTopology = topology;
    g_batch.vertexCapacity = vertexCount > 0 ? vertexCount : 0;
    // Strip pieces of three or more indices each add at most three joining indices.
    int32_t indexCapacity = indexCount > 0 ? indexCount : 0;
    if (topology == kTopologyQuads) {
        // Each quad of four indices becomes two triangles of six: 8 indices reserve 12.
        indexCapacity = indexCapacity / 4 * 6;
    } else if (topology == kTopologyTriangleStrip && indexCapacity > 0) {
        // For a piece of n >= 3 indices, n + 3 is at most 2n, so doubling covers the joins. Two
        // strips of 4 indices reserve 8 * 2 + 3 = 19, and need at most 14.
        indexCapacity = indexCapacity * 2 + 3;
    }
    g_batch.indexCapacity = indexCapacity;
    g_batch.verticesWritten = 0;
    g_batch.indicesWritten = 0;
    g_batch.bufferDrawCount = 0;
    g_batch.vertexCursor = nullptr;
    g_batch.indexCursor = nullptr;
    g_batch.chunkBuffer = getDynamicVertexBuffer();
    if (g_batch.chunkBuffer == nullptr) {
        return;
    }
    void* vertexMemory = nullptr;
    uint16_t* indexMemory = nullptr;
    if (!g_batch.chunkBuffer->getChunk(channelMask, static_cast<uint32_t>(g_batch.vertexCapacity),
                                       static_cast<uint32_t>(g_batch.indexCapacity),
                                       static_cast<uint32_t>(chunkTopologyForBatch(topology)), &vertexMemory,
                                       &indexMemory)) {
        VIREO_REPORT_ERROR("The streaming buffer refused a dynamic batch");
        g_batch.chunkBuffer = nullptr;
        return;
    }
    g_batch.vertexCursor = static_cast<uint8_t*>(vertexMemory);
    g_batch.indexCursor = indexMemory;
    // Without index memory the capacity drops to 0, so a piece with indices to write is turned
    // away as full before the null cursor is used.
    if (indexMemory == nullptr) {
        g_batch.indexCapacity = 0;
    }
    g_batch.bufferOpen = true;
}

namespace {

// Appends vertexCount vertices of the mesh from firstVertex, transformed by the matrix, and indexCount
// indices that refer to vertex numbers from indexBase on, rebased onto the vertices written so far. Returns
// the vertices written (0 after a report when the geometry does not fit or does not check out).
int32_t appendToDynamicBuffer(const Matrix4x4& matrix, const VertexDataDescriptor& vertices,
                              int32_t firstVertex, int32_t vertexCount, const uint16_t* indices,
                              int32_t indexCount, int32_t indexBase) {
    if (!g_batch.bufferOpen) {
        VIREO_REPORT_ERROR("Geometry appended outside a dynamic buffer batch");
        return 0;
    }
    const bool quads = g_batch.bufferTopology == kTopologyQuads;
    const bool strip = g_batch.bufferTopology == kTopologyTriangleStrip;
    const int32_t quadCount = quads ? indexCount / 4 : 0;
    // The most this piece can write. Ten quad indices make 2 whole quads and 12 written indices;
    // the 2 left over are ignored. A strip reserves room for a join even when it is the first
    // piece.
    const int32_t maxWritten = quads ? quadCount * 6 : indexCount + (strip ? 3 : 0);
    if (vertexCount <= 0 || indexCount < 0 || (indexCount > 0 && indices == nullptr)) {
        return 0;
    }
    // This and the source check come before any write, so a refused piece leaves the cursors and
    // counts untouched and the batch can go on.
    if (g_batch.verticesWritten + vertexCount > g_batch.vertexCapacity ||
        g_batch.indicesWritten + maxWritten > g_batch.indexCapacity) {
        VIREO_REPORT_ERROR("Dynamic buffer batch is full");
        return 0;
    }
    BatchVertexSources sources;
    if (!batchSourcesFromDescriptor(vertices, g_batch.channelMask, firstVertex, vertexCount, sources)) {
        return 0;
    }

    int32_t appended = 0;
    if (quads && quadCount > 0) {
        // Twelve bytes per quad: six 16-bit indices. The expansion goes to temporary memory
        // because the rebase below reads from one array and writes to the chunk.
        uint16_t* expanded = static_cast<uint16_t*>(allocateLabeled(
            static_cast<size_t>(quadCount) * 12, 4, kMemLabelTemp, kAllocNoFlags, __FILE__, __LINE__));
        if (expanded == nullptr) {
            return 0;
        }
        expandQuadIndicesToTriangles(expanded, quadCount * 12, indices, quadCount);
        // With indexBase 100 and 24 vertices already written, index 103 becomes 27. Triangle lists
        // need no joining, hence the false.
        appended = appendOffsetIndices(g_batch.indexCursor, expanded, quadCount * 6, indexBase,
                                       g_batch.verticesWritten, false);
        freeLabeled(expanded, kMemLabelTemp);
    } else if (!quads && indexCount > 0) {
        // A strip joins the previous run only when there is one.
        appended = appendOffsetIndices(g_batch.indexCursor, indices, indexCount, indexBase,
                                       g_batch.verticesWritten, strip && g_batch.indicesWritten > 0);
    }
    transformVerticesIntoBuffer(g_batch.vertexCursor, matrix, sources, vertexCount);

    // The counts move only now because the index rebase above needs verticesWritten as it was
    // before this piece. Unlike appendStripIndices, the append here returns just the number it
    // added.
    g_batch.indicesWritten += appended;
    g_batch.indexCursor += appended;
    g_batch.verticesWritten += vertexCount;
    // vertexStride comes from the batch's channel mask, not from the mesh, whose own layout may be
    // wider.
    g_batch.vertexCursor += static_cast<size_t>(vertexCount) * g_batch.vertexStride;
    ++g_batch.bufferDrawCount;
    return vertexCount;
}

} // namespace

int32_t GraphicsDevice::appendMeshToDynamicBuffer(const Matrix4x4& matrix,
                                                  const VertexDataDescriptor& vertices, int32_t firstVertex,
                                                  int32_t vertexCount, const IndexSource& indices,
                                                  int32_t indexStart, int32_t indexCount) {
    // indexStart counts indices, not bytes: start 6 and count 12 at byteOffset 0 need 36 bytes. As
    // in addToDynamicBatch, a byteSize of 0 skips the bounds test.
    if (indexStart < 0 || indexCount < 0 ||
        (indices.byteSize != 0 &&
         static_cast<uint64_t>(indices.byteOffset) + 2ull * (static_cast<uint64_t>(indexStart) + indexCount) >
             indices.byteSize)) {
        VIREO_REPORT_ERROR("Bad index range for a dynamic buffer batch");
        return 0;
    }
    // Null data stays null instead of becoming an offset from null, so the null test in
    // appendToDynamicBuffer still catches it.
    const uint16_t* source = indices.data != nullptr
                                 ? reinterpret_cast<const uint16_t*>(
                                       static_cast<const uint8_t*>(indices.data) + indices.byteOffset) +
                                       indexStart
                                 : nullptr;
    // firstVertex is passed twice: as the place to read vertices from and as indexBase, because
    // the mesh's indices number its vertices from the start of the mesh.
    return appendToDynamicBuffer(matrix, vertices, firstVertex, vertexCount, source, indexCount, firstVertex);
}

// Reads vertices from the start of the data; baseVertex is only the number the indices use for
// that first vertex. With baseVertex 200, index 200 means vertex 0. The count written is not
// returned, so a refused piece shows only in the log, if it was reported.
void GraphicsDevice::appendVerticesToDynamicBuffer(const Matrix4x4& matrix,
                                                   const VertexDataDescriptor& vertices, int32_t vertexCount,
                                                   const uint16_t* indices, int32_t indexCount,
                                                   int32_t baseVertex) {
    appendToDynamicBuffer(matrix, vertices, 0, vertexCount, indices, indexCount, baseVertex);
}

DrawCounts GraphicsDevice::endDynamicBufferBatch(int32_t transformType) {
    DrawCounts counts;
    DynamicVertexBuffer* chunk = g_batch.chunkBuffer;
    if (!g_batch.bufferOpen || chunk == nullptr) {
        g_batch.bufferOpen = false;
        return counts;
    }
    // Hands back the chunk with the amounts really written, which may be less than was reserved.
    // This comes before drawChunk, and nothing may be written through the cursors afterwards.
    chunk->releaseChunk(static_cast<uint32_t>(g_batch.verticesWritten),
                        static_cast<uint32_t>(g_batch.indicesWritten));
    // The vertices were transformed by their own matrices as they were appended, so any other
    // world matrix would transform them a second time.
    setWorldMatrixAndType(identityMatrix(), static_cast<uint32_t>(transformType));
    g_batchDrawing = true;
    chunk->drawChunk(g_batch.bufferBindings);
    g_batchDrawing = false;

    // Quads were written as triangle lists.
    const int32_t drawnTopology =
        g_batch.bufferTopology == kTopologyQuads ? kTopologyTriangles : g_batch.bufferTopology;
    // Two quads were written as 12 indices and count as 4 triangles. Counting those 12 as quads
    // would give 3.
    counts.primitives = primitiveCountForTopology(drawnTopology, g_batch.indicesWritten);
    counts.vertices = g_batch.verticesWritten;
    if (areFrameStatsRunning()) {
        frameStats.drawCalls += 1;
        frameStats.batches += g_batch.bufferDrawCount;
        frameStats.batchTicks += ticksElapsedSince(g_batch.bufferStartTicks);
        frameStats.primitives += counts.primitives;
        frameStats.vertices += counts.vertices;
    }
    g_batch.bufferOpen = false;
    g_batch.chunkBuffer = nullptr;
    return counts;
}

// Drops open batches without drawing them. The index scratch is allocated again if another batch
// begins.
void GraphicsDevice::closeDynamicBatches() {
    freeDynamicBatchIndexScratch();
    g_batch.open = false;
    g_batch.bufferOpen = false;
}

} // namespace vireo
