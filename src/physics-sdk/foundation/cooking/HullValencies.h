#pragma once
// The neighbours of every hull vertex: per vertex a count and an offset into one byte list of adjacent
// vertices, built from the hull's triangles through their edge list (or from the hull's polygon edges)
// and stored in a cooked convex mesh as the VALE sub-chunk. Also the twelve-byte sub-chunk header ('W',
// 'U', 'L', the byte-order byte, the tag, the version) that the hull's sub-chunks share.

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsStream;

// Secondary allocator flags of the valency arrays.
inline constexpr uint32_t kValencyRecordsFlags = 56;
inline constexpr uint32_t kValencyLoadedBlockFlags = 0;
// Neighbours are stored as bytes: a stored valency table names at most this many vertices.
inline constexpr uint32_t kValencyMaxStoredVertices = 256;
inline constexpr uint32_t kValencyNeighboursFlags = 58;
inline constexpr uint32_t kValencyVersion = 2;

struct ValencyRecord {
    uint16_t count;
    uint16_t offset; // into adjacentVertices
};

struct ValencyDescription {
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    const uint32_t* triangles32 = nullptr;
    const uint16_t* triangles16 = nullptr; // read when the 32-bit triangles are null
    bool buildAdjacency = true;
};

struct HullValencies {
    void* loadedBlock;
    uint32_t vertexCount;
    uint32_t adjacencyCount; // entries of adjacentVertices: twice the edge count
    ValencyRecord* valencyRecords;
    uint8_t* adjacentVertices;

    HullValencies();
    ~HullValencies() { destroy(); }
    HullValencies(const HullValencies&) = delete;
    HullValencies& operator=(const HullValencies&) = delete;

    // Counts every vertex's edges and, with buildAdjacency, lists its neighbours in edge order. False when
    // an allocation or the edge list fails. A count that wraps, a neighbour list that does not come to
    // twice the edge count and a vertex index beyond a byte are reported and the build goes on.
    bool build(const ValencyDescription& description);
    // The same counts and neighbour lists over a hull's own edges (two vertex bytes each, in edge order):
    // the neighbours along the hull's polygon edges, without the diagonals its triangles add.
    bool buildFromEdges(uint32_t hullVertexCount, uint32_t edgeCount, const uint8_t* edgeVertexPairs);
    // Frees the loaded block alone when set, else the records and the neighbour bytes.
    void release();
    void destroy() { release(); }
    // VALE version 2: vertex count, adjacency count, largest valency, the valencies at byte or 16-bit
    // width, the neighbour bytes. False only when the header write fails.
    bool writeChunk(PhysicsStream& stream, bool swap) const;
    // A VALE sub-chunk into one block (records, then the neighbour bytes), the old block freed first.
    // False on a wrong header; with a code 4 report for a version other than 2, more vertices than a
    // byte can name, counts the bytes left cannot hold, valencies that do not add up to the neighbour
    // count, a neighbour naming no vertex or a cut stream, the object then empty.
    bool readChunk(PhysicsStream& stream);
};

// Zeroes the five members and returns the record.
HullValencies& clearValencyRecord(HullValencies& record);
// Each record's offset becomes the sum of the counts before it.
void computeValencyOffsets(ValencyRecord* records, uint32_t count);

// Writes the twelve header bytes; true.
bool writeSubChunkHeader(uint8_t t0, uint8_t t1, uint8_t t2, uint8_t t3, uint32_t version, bool swap,
                         PhysicsStream& stream);
// False when the first three bytes are not 'W', 'U', 'L' or the tag differs; swap is set when the byte-order
// byte's bit 0 is clear, then the version is read (swapped when swap is set).
bool readSubChunkHeader(uint8_t t0, uint8_t t1, uint8_t t2, uint8_t t3, uint32_t& version, bool& swap,
                        PhysicsStream& stream);

} // namespace vireo::physicssdk
