// Hull valencies: the build from the triangles' edge list, the release, the VALE writer and the
// sub-chunk header.
#include "physics-sdk/foundation/cooking/HullValencies.h"

#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsStream.h"
#include "physics-sdk/foundation/cooking/TriangleEdgeList.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// The edge list needs no angle here: no vertex positions are given, so no active flags are computed.
constexpr float kValencyActiveAngle = 0.0f;
// Neighbours are stored one byte each, so an index above this would lose its high bits in the cast
// in valencyAppend.
constexpr uint32_t kValencyLargestNeighbour = 255;

// The count is 16 bits wide. The report fires when it reaches 65535, one step before another
// increment would bring it back to 0; counting itself is not stopped.
void valencyCount(ValencyRecord& record) {
    ++record.count;
    if (record.count == 0xFFFF) {
        reportInvalidOperation("a vertex valency wraps", __FILE__, __LINE__);
    }
}

// Uses the record's offset as a write cursor: it starts at the vertex's first slot and moves on
// with every neighbour. Once all edges are in, it stands at the end of the vertex's list, so the
// offsets must be computed again before anyone reads them.
void valencyAppend(HullValencies& v, uint32_t vertex, uint32_t neighbour) {
    ValencyRecord& record = v.valencyRecords[vertex];
    if (record.offset < v.adjacencyCount) {
        v.adjacentVertices[record.offset] = static_cast<uint8_t>(neighbour);
    }
    ++record.offset;
}

// Works in two passes over counts that are already complete: offsets are derived from them, then
// each edge is listed at both its ends. Edges 0-1, 1-2 and 0-2 give counts 2, 2, 2 and offsets 0,
// 2, 4, and the array fills to 1, 2, 0, 2, 1, 0.
bool valencyBuildAdjacency(HullValencies& v, const EdgeRecord* edges, uint32_t edgeCount) {
    computeValencyOffsets(v.valencyRecords, v.vertexCount);
    // Needs at least one vertex, which valencyStart ensures by refusing a count of zero.
    const ValencyRecord& last = v.valencyRecords[v.vertexCount - 1];
    v.adjacencyCount = uint32_t(last.offset) + last.count;
    // An edge counts once at both its ends: a tetrahedron's 6 edges make 12 neighbour entries.
    if (v.adjacencyCount != 2 * edgeCount) {
        reportInvalidOperation("neighbour lists do not come to twice the edge count", __FILE__, __LINE__);
    }
    // The extra byte keeps the request above zero when there are no edges.
    v.adjacentVertices =
        static_cast<uint8_t*>(allocateScratch(v.adjacencyCount + 1, kValencyNeighboursFlags));
    if (v.adjacentVertices == nullptr) {
        return false;
    }
    for (uint32_t e = 0; e < edgeCount; ++e) {
        const uint32_t a = edges[e].first;
        const uint32_t b = edges[e].second;
        if (a > kValencyLargestNeighbour) {
            reportInvalidOperation("an edge's first vertex is beyond a byte", __FILE__, __LINE__);
        }
        if (b > kValencyLargestNeighbour) {
            reportInvalidOperation("an edge's second vertex is beyond a byte", __FILE__, __LINE__);
        }
        valencyAppend(v, a, b);
        valencyAppend(v, b, a);
    }
    // Puts the offsets back to the list starts after valencyAppend has moved them.
    computeValencyOffsets(v.valencyRecords, v.vertexCount);
    return true;
}

// Zeroed records for the vertices; false without vertices or when the allocation fails.
bool valencyStart(HullValencies& v, uint32_t vertexCount) {
    // The object may still own arrays from an earlier build or load, and the pointers are about to
    // be overwritten.
    v.release();
    v.vertexCount = vertexCount;
    v.adjacencyCount = 0;
    if (vertexCount == 0) {
        return false;
    }
    v.valencyRecords = static_cast<ValencyRecord*>(
        allocateScratch(sizeof(ValencyRecord) * vertexCount, kValencyRecordsFlags));
    if (v.valencyRecords == nullptr) {
        return false;
    }
    // valencyCount increments in place, so the counts must start at zero.
    std::memset(v.valencyRecords, 0, sizeof(ValencyRecord) * vertexCount);
    return true;
}

// Counts both ends of every edge and, when asked, lists the neighbours.
bool valencyFromEdges(HullValencies& v, const EdgeRecord* edges, uint32_t edgeCount, bool buildAdjacency) {
    for (uint32_t e = 0; e < edgeCount; ++e) {
        const uint32_t a = edges[e].first;
        const uint32_t b = edges[e].second;
        if (a >= v.vertexCount || b >= v.vertexCount) {
            reportInvalidOperation("an edge names a vertex beyond the vertex count", __FILE__, __LINE__);
            continue;
        }
        valencyCount(v.valencyRecords[a]);
        valencyCount(v.valencyRecords[b]);
    }
    // Without adjacency only the counts are filled: the offsets keep the zeros from valencyStart,
    // adjacencyCount stays 0 and there is no neighbour array.
    return !buildAdjacency || valencyBuildAdjacency(v, edges, edgeCount);
}

} // namespace

// release() looks at the pointers to decide what to free, and every build and load calls it first,
// so they must be null from the start.
HullValencies::HullValencies() {
    clearValencyRecord(*this);
}

// Overwrites the pointers without freeing them, so a record that owns memory has to be released
// first.
HullValencies& clearValencyRecord(HullValencies& record) {
    record.loadedBlock = nullptr;
    record.vertexCount = 0;
    record.adjacencyCount = 0;
    record.valencyRecords = nullptr;
    record.adjacentVertices = nullptr;
    return record;
}

// A running sum in which each list starts where the previous one ends: counts 3, 4, 3 give offsets
// 0, 3, 7.
void computeValencyOffsets(ValencyRecord* records, uint32_t count) {
    uint32_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        records[i].offset = static_cast<uint16_t>(offset);
        offset += records[i].count;
    }
}

// Memory is owned in one of two ways. After readChunk both arrays lie inside loadedBlock, so only
// the block may be freed; after a build they are separate allocations. The counts are left as they
// are, and callers reset them.
void HullValencies::release() {
    if (loadedBlock != nullptr) {
        freeScratch(loadedBlock);
        loadedBlock = nullptr;
    } else {
        if (valencyRecords != nullptr) {
            freeScratch(valencyRecords);
        }
        if (adjacentVertices != nullptr) {
            freeScratch(adjacentVertices);
        }
    }
    valencyRecords = nullptr;
    adjacentVertices = nullptr;
}

bool HullValencies::build(const ValencyDescription& description) {
    if (!valencyStart(*this, description.vertexCount)) {
        return false;
    }
    TriangleEdgeList edges;
    EdgeListDescription list;
    list.triangleCount = description.triangleCount;
    list.triangles32 = description.triangles32;
    // The 32-bit indices win when both are given, so the edge list sees a single index source.
    list.triangles16 = description.triangles32 == nullptr ? description.triangles16 : nullptr;
    list.keepTriangleEdges = true;
    list.keepEdgeFaces = false;
    list.activeAngle = kValencyActiveAngle;
    if (!edges.build(list)) {
        return false;
    }
    return valencyFromEdges(*this, edges.edges, edges.edgeCount, description.buildAdjacency);
}

// Edge e is the byte pair at 2e and 2e + 1. The pairs are widened into edge records so that this
// path shares valencyFromEdges with build().
bool HullValencies::buildFromEdges(uint32_t hullVertexCount, uint32_t edgeCount,
                                   const uint8_t* edgeVertexPairs) {
    if (!valencyStart(*this, hullVertexCount)) {
        return false;
    }
    auto* edges = static_cast<EdgeRecord*>(
        allocateScratch(sizeof(EdgeRecord) * (size_t(edgeCount) + 1), kScratchFlagsCallScratch));
    if (edges == nullptr) {
        return false;
    }
    for (uint32_t e = 0; e < edgeCount; ++e) {
        edges[e].first = edgeVertexPairs[2 * size_t(e)];
        edges[e].second = edgeVertexPairs[2 * size_t(e) + 1];
    }
    // The result is held so that the temporary edges are freed on success and failure alike.
    const bool built = valencyFromEdges(*this, edges, edgeCount, true);
    freeScratch(edges);
    return built;
}

// readChunk expects this exact order: header, vertex count, neighbour count, largest valency,
// valencies, neighbours. Offsets are not stored, since the reader recomputes them from the
// valencies.
bool HullValencies::writeChunk(PhysicsStream& stream, bool swap) const {
    if (!writeSubChunkHeader('V', 'A', 'L', 'E', kValencyVersion, swap, stream)) {
        return false;
    }
    writeCookedU32(vertexCount, swap, stream);
    writeCookedU32(adjacencyCount, swap, stream);
    auto* counts = static_cast<uint16_t*>(
        allocateScratch(sizeof(uint16_t) * (vertexCount + 1), kScratchFlagsCallScratch));
    uint32_t largest = 0;
    for (uint32_t i = 0; i < vertexCount && counts != nullptr; ++i) {
        counts[i] = valencyRecords[i].count;
        largest = counts[i] > largest ? counts[i] : largest;
    }
    writeCookedU32(largest, swap, stream);
    for (uint32_t i = 0; i < vertexCount && counts != nullptr; ++i) {
        // One width serves all valencies, and the largest one, written ahead of them, tells the
        // reader which. A largest of 6 gives one byte each; a largest of 300 gives two bytes each,
        // even for a valency of 3.
        if (largest < 256) {
            stream.storeByte(static_cast<uint8_t>(counts[i]));
        } else {
            writeCookedU16(counts[i], swap, stream);
        }
    }
    freeScratch(counts);
    if (adjacencyCount > 0) {
        stream.storeBuffer(adjacentVertices, adjacencyCount);
    }
    return true;
}

namespace {

// Leaves the object empty before reporting, with the counts cleared here because release() keeps
// them. The line comes from the caller, so the report points at the check that failed.
bool valencyDamaged(HullValencies& v, const char* what, int32_t line) {
    v.release();
    v.vertexCount = 0;
    v.adjacencyCount = 0;
    return reportPhysicsError(kPhysicsErrorInternal, __FILE__, line, nullptr, "valency sub-chunk: %s", what);
}

// The stored valencies at the width their largest value selects; false when one is above that value.
bool valencyReadCounts(HullValencies& v, uint32_t largest, bool swap, PhysicsStream& stream) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < v.vertexCount; ++i) {
        const uint16_t count = largest < 256 ? stream.readByte() : readCookedU16(swap, stream);
        if (count > largest) {
            return false;
        }
        v.valencyRecords[i].count = count;
        total += count;
    }
    // The offsets are sums of these counts, so a matching total keeps every list inside the
    // neighbour array.
    return total == v.adjacencyCount;
}

} // namespace

bool HullValencies::readChunk(PhysicsStream& stream) {
    uint32_t version = 0;
    bool swap = false;
    release();
    vertexCount = 0;
    adjacencyCount = 0;
    if (!readSubChunkHeader('V', 'A', 'L', 'E', version, swap, stream)) {
        return false;
    }
    if (version != kValencyVersion) {
        return valencyDamaged(*this, "a version other than 2", __LINE__);
    }
    const uint32_t storedVertices = readCookedU32(swap, stream);
    const uint32_t storedAdjacency = readCookedU32(swap, stream);
    const uint32_t largest = readCookedU32(swap, stream) & 0xFFFF;
    // Computed in 64 bits so that a large stored vertex count cannot wrap the product and pass the
    // size test.
    const uint64_t countBytes = uint64_t(storedVertices) * (largest < 256 ? 1 : 2);
    // Sizes are checked before anything is allocated from them. With 8 vertices, a largest valency
    // of 3 and 24 neighbours, 8 + 24 = 32 bytes must still be in the stream.
    if (stream.readFailed() || storedVertices > kValencyMaxStoredVertices ||
        storedAdjacency > uint64_t(storedVertices) * storedVertices ||
        countBytes + storedAdjacency > stream.bytesLeft()) {
        return valencyDamaged(*this, "counts the data cannot hold", __LINE__);
    }
    // One block holds both arrays, the records first, so they get the block's own alignment; the
    // neighbours are bytes and can start anywhere.
    const size_t recordBytes = sizeof(ValencyRecord) * size_t(storedVertices);
    loadedBlock = allocateScratch(recordBytes + storedAdjacency + 1, kValencyLoadedBlockFlags);
    if (loadedBlock == nullptr) {
        return false;
    }
    // Set only once the block exists, so a failed allocation leaves the counts at zero.
    // valencyReadCounts relies on them.
    vertexCount = storedVertices;
    adjacencyCount = storedAdjacency;
    valencyRecords = static_cast<ValencyRecord*>(loadedBlock);
    adjacentVertices = static_cast<uint8_t*>(loadedBlock) + recordBytes;
    if (!valencyReadCounts(*this, largest, swap, stream)) {
        return valencyDamaged(*this, "valencies that do not add up to the neighbour count", __LINE__);
    }
    stream.readBuffer(adjacentVertices, adjacencyCount);
    for (uint32_t i = 0; i < adjacencyCount; ++i) {
        if (adjacentVertices[i] >= vertexCount) {
            return valencyDamaged(*this, "a neighbour names no vertex", __LINE__);
        }
    }
    if (stream.readFailed()) {
        return valencyDamaged(*this, "the data ends early", __LINE__);
    }
    computeValencyOffsets(valencyRecords, vertexCount);
    return true;
}

bool writeSubChunkHeader(uint8_t t0, uint8_t t1, uint8_t t2, uint8_t t3, uint32_t version, bool swap,
                         PhysicsStream& stream) {
    stream.storeByte('W').storeByte('U').storeByte('L');
    stream.storeByte(swap ? kCookedByteOrderSwapped : kCookedByteOrderNative);
    stream.storeByte(t0).storeByte(t1).storeByte(t2).storeByte(t3);
    stream.storeDword(swap ? cookedSwap32(version) : version);
    return true;
}

bool readSubChunkHeader(uint8_t t0, uint8_t t1, uint8_t t2, uint8_t t3, uint32_t& version, bool& swap,
                        PhysicsStream& stream) {
    uint8_t a, b, c, order;
    readCookedBytes4(a, b, c, order, stream);
    if (a != 'W' || b != 'U' || c != 'L') {
        return false;
    }
    uint8_t r0, r1, r2, r3;
    readCookedBytes4(r0, r1, r2, r3, stream);
    if (r0 != t0 || r1 != t1 || r2 != t2 || r3 != t3) {
        return false;
    }
    // The order byte's low bit decides this, clear meaning swapped. It must be settled before the
    // version, the first multi-byte value, is read; the tags before it are single bytes and need
    // no order.
    swap = (order & 1) == 0;
    version = readCookedU32(swap, stream);
    return true;
}

} // namespace vireo::physicssdk
