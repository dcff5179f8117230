// The CVHL sub-chunk: the writer of a cooked hull and the reader into one block. The reader takes stored
// counts, indices, offsets and floats as outside data: the counts must fit in the bytes left before the
// block is sized, every index and offset must land inside its array and every float must be finite, and
// the hull is only replaced once the whole sub-chunk has read back sound.
#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsStream.h"
#include "physics-sdk/foundation/cooking/ConvexHullCooker.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/foundation/cooking/HullNormalCode.h"
#include "physics-sdk/foundation/cooking/HullValencies.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Two 16-bit words, two 32-bit offsets and six floats: 4 + 8 + 24 = 36 bytes, without padding, so
// the record does not depend on how HullPolygon is laid out in memory.
constexpr uint32_t kChunkPolygonBytes = 36;
// Written when a list pointer yields no usable offset. With the zero bases this writer stores, the
// reader refuses it: as an edge offset it is odd, and as a corner offset it lies past the corner
// list.
constexpr uint32_t kChunkNoOffset = 0xFFFFFFFFu;
// The versions that brought the rawNormals word, normal codes and the polygon corner and edge lists; the
// oldest stored its vertex normals pointing inward.
constexpr uint32_t kChunkRawNormalsVersion = 5;
constexpr uint32_t kChunkNormalCodesVersion = 4;
constexpr uint32_t kChunkCornerListsVersion = 3;
constexpr uint32_t kChunkOutwardNormalsVersion = 2;
// A largest value of 255 still goes out as bytes, 256 switches the whole list to 16-bit words.
constexpr uint32_t kChunkByteWidthLimit = 256;

// The order of the six stored counts: vertices, triangles, edges, polygons, polygon corners and
// edge-face entries. writeHullChunk fills its array in this order and the reader indexes by it, so
// moving an entry changes the stream format.
enum ChunkCount { kChunkV, kChunkT, kChunkE, kChunkP, kChunkC, kChunkF, kChunkCountTotal };

// ---- writing ----

void chunkWriteNormals(const Vector3* normals, uint32_t count, bool raw, bool swap, PhysicsStream& stream) {
    // Raw normals take 12 bytes each and codes 2, with nothing in this list to tell them apart;
    // the reader decides from the version and the rawNormals word.
    for (uint32_t i = 0; i < count; ++i) {
        if (raw) {
            writeCookedF32Array(&normals[i], 3, swap, stream);
        } else {
            writeCookedU16(settledNormalCode(normals[i]), swap, stream);
        }
    }
}

// A list of 16-bit values behind its largest value, at byte width below 256, else 16 bits.
template <typename Value>
void chunkWriteWordList(uint32_t count, Value value, bool swap, PhysicsStream& stream) {
    // The width must be known before the first value goes out, hence two passes. The values 3 and
    // 255 become the word 255 and two bytes, 3 and 256 the word 256 and two 16-bit values; an
    // empty list is just a zero word.
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        largest = value(i) > largest ? value(i) : largest;
    }
    writeCookedU32(largest, swap, stream);
    for (uint32_t i = 0; i < count; ++i) {
        if (largest < kChunkByteWidthLimit) {
            stream.storeByte(static_cast<uint8_t>(value(i)));
        } else {
            writeCookedU16(static_cast<uint16_t>(value(i)), swap, stream);
        }
    }
}

// Turns a pointer into a byte distance from the array's start, so the sixth entry of the 16-bit
// edge list stores 10. A null pointer or one before the base is reported, but writing goes on with
// kChunkNoOffset in its place.
uint32_t chunkOffsetOf(const void* element, const void* base) {
    const ptrdiff_t offset = static_cast<const uint8_t*>(element) - static_cast<const uint8_t*>(base);
    const uint32_t stored =
        element == nullptr || base == nullptr || offset < 0 ? kChunkNoOffset : uint32_t(offset);
    if (stored == kChunkNoOffset) {
        reportInvalidOperation("a polygon's list offset cannot be stored", __FILE__, __LINE__);
    }
    return stored;
}

void chunkWritePolygon(const ConvexHullData& hull, const HullPolygon& polygon, bool swap,
                       PhysicsStream& stream) {
    const uint16_t words[2] = {polygon.vertexCount, polygon.flags};
    const uint32_t offsets[2] = {chunkOffsetOf(polygon.corners, hull.polygonVertexIndices),
                                 chunkOffsetOf(polygon.edgeIndices, hull.polygonEdgeIndices)};
    const float floats[6] = {polygon.plane.normal.x, polygon.plane.normal.y, polygon.plane.normal.z,
                             polygon.plane.d,        polygon.minProjection,  polygon.maxProjection};
    // Filled at fixed places, words at 0, offsets at 4 and floats at 12, each value swapped on its
    // own, so the finished record goes out as plain bytes.
    uint8_t record[kChunkPolygonBytes];
    for (int i = 0; i < 2; ++i) {
        const uint16_t w = swap ? cookedSwap16(words[i]) : words[i];
        std::memcpy(record + 2 * i, &w, 2);
    }
    for (int i = 0; i < 2; ++i) {
        const uint32_t o = swap ? cookedSwap32(offsets[i]) : offsets[i];
        std::memcpy(record + 4 + 4 * i, &o, 4);
    }
    for (int i = 0; i < 6; ++i) {
        // The swap works on the bit pattern held in an integer, since a byte-swapped float kept in
        // a float variable could be a NaN whose bits do not survive copying.
        uint32_t bits;
        std::memcpy(&bits, &floats[i], 4);
        bits = swap ? cookedSwap32(bits) : bits;
        std::memcpy(record + 12 + 4 * i, &bits, 4);
    }
    stream.storeBuffer(record, kChunkPolygonBytes);
}

void chunkWriteEdges(const ConvexHullData& hull, bool raw, bool swap, PhysicsStream& stream) {
    const uint32_t e = hull.edgeCount;
    writeCookedU32(0, swap, stream); // corner list base
    writeCookedU32(0, swap, stream); // edge-index list base
    stream.storeBuffer(hull.edgeVertexPairs, 2 * e);
    chunkWriteNormals(hull.edgeNormals, e, raw, swap, stream);
    const EdgeFaceRange* ranges = hull.edgeFaceRanges;
    chunkWriteWordList(
        e, [ranges](uint32_t i) -> uint32_t { return ranges[i].firstWord; }, swap, stream);
    chunkWriteWordList(
        e, [ranges](uint32_t i) -> uint32_t { return ranges[i].faceCount; }, swap, stream);
    // Offsets can pass 16 bits, so they go through the index-array writer, which the reader
    // matches with one call for all e values. They sit inside structs and are handed over singly;
    // the same largest each time keeps one width for the whole list.
    uint32_t largest = 0;
    for (uint32_t i = 0; i < e; ++i) {
        largest = ranges[i].offset > largest ? ranges[i].offset : largest;
    }
    writeCookedU32(largest, swap, stream);
    for (uint32_t i = 0; i < e; ++i) {
        writeCookedIndexArray(largest, 1, &ranges[i].offset, stream, swap);
    }
    stream.storeBuffer(hull.edgeFaces, hull.edgeFaceCount());
}

// ---- reading ----

struct ChunkLayout {
    // Byte offsets from the start of the block, not pointers; ChunkReader::at turns them into
    // typed addresses.
    size_t polygons, vertices, triangles, vertexNormals, edgeNormals, edgeRanges, edgeVertices, edgeIndices,
        corners, edgeFaces, total;
};

// Rounds up to the next multiple: 13 at alignment 4 gives 16 / 4 * 4 = 16, and 16 stays 16.
size_t chunkAlign(size_t offset, size_t alignment) {
    return (offset + alignment - 1) / alignment * alignment;
}

// Where each array lies in the block; every product is taken in 64 bits from counts already bounded.
ChunkLayout chunkPlanBlock(const uint32_t* n) {
    ChunkLayout l{};
    size_t at = 0;
    // Pads the running end up to the alignment, notes where the array starts, then moves past it.
    // With at = 10, 24 bytes at alignment 4 start at 12 and leave at = 36.
    const auto place = [&at](size_t& field, size_t bytes, size_t alignment) {
        at = chunkAlign(at, alignment);
        field = at;
        at += bytes;
    };
    place(l.polygons, sizeof(HullPolygon) * n[kChunkP], alignof(HullPolygon));
    place(l.vertices, sizeof(Vector3) * n[kChunkV], alignof(Vector3));
    place(l.triangles, sizeof(uint32_t) * 3 * size_t(n[kChunkT]), alignof(uint32_t));
    place(l.vertexNormals, sizeof(Vector3) * n[kChunkV], alignof(Vector3));
    place(l.edgeNormals, sizeof(Vector3) * n[kChunkE], alignof(Vector3));
    place(l.edgeRanges, sizeof(EdgeFaceRange) * n[kChunkE], alignof(EdgeFaceRange));
    place(l.edgeVertices, 2 * size_t(n[kChunkE]), 2);
    place(l.edgeIndices, sizeof(uint16_t) * n[kChunkC], alignof(uint16_t));
    place(l.corners, n[kChunkC], 1);
    place(l.edgeFaces, n[kChunkF], 1);
    // The extra byte keeps the size above zero when all counts are zero.
    l.total = at + 1;
    return l;
}

// The fewest stream bytes the counts can be stored in (every list at its narrowest width).
uint64_t chunkLeastBytes(const uint32_t* n, uint32_t version) {
    // 64-bit copies keep the sum from wrapping for any 32-bit counts.
    const uint64_t v = n[kChunkV], t = n[kChunkT], e = n[kChunkE], p = n[kChunkP], c = n[kChunkC],
                   f = n[kChunkF];
    // In stream order: vertices, triangle list, vertex normal codes, centroid, polygons, the two
    // bases, edge normal codes, three edge lists and the edge faces. A cube with 8 vertices, 12
    // triangles, 12 edges, 6 polygons and 24 corners and edge faces needs 484 bytes here, and 562
    // at version 5 after the two additions below.
    uint64_t bytes = 12 * v + 4 + 3 * t + 2 * v + 12 + kChunkPolygonBytes * p + 8 + 2 * e + 3 * (4 + e) + f;
    if (version >= kChunkRawNormalsVersion) {
        bytes += 2;
    }
    if (version >= kChunkCornerListsVersion) {
        bytes += c + 4 + c + 2 * e;
    }
    return bytes;
}

bool chunkFinite(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

// The reader's state: the stream, its byte order, the block being filled and the counts.
struct ChunkReader {
    PhysicsStream& stream;
    bool swap;
    uint32_t version;
    const uint32_t* n;
    uint8_t* block;
    ChunkLayout layout;
    // Stays false until chunkReadBody reaches the word, which must come before either normal array
    // is read.
    bool rawNormals = false;

    template <typename T> T* at(size_t offset) const { return reinterpret_cast<T*>(block + offset); }
    // Asked after a run of reads rather than after each, but before a value read is used as an
    // index or offset.
    bool sound() const { return !stream.readFailed(); }

    void readFloats(float* out, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            out[i] = readCookedF32(swap, stream);
        }
    }
    // Codes or floats as the version and the rawNormals word say; false for a float that is not finite.
    bool readNormals(Vector3* out, uint32_t count, bool negateOld) {
        // Version 4 has codes without a choice, version 5 codes unless its word is set, versions 1
        // to 3 plain floats.
        if (version >= kChunkNormalCodesVersion && !rawNormals) {
            decodeNormals(count, out, swap, stream);
            return sound();
        }
        readFloats(&out[0].x, 3 * size_t(count));
        // Applies to the vertex normals of version 1; edge normals come with negateOld false and
        // keep their sign.
        if (negateOld && version < kChunkOutwardNormalsVersion) {
            for (uint32_t i = 0; i < count; ++i) {
                out[i].negateInPlace();
            }
        }
        return sound() && chunkFinite(&out[0].x, 3 * size_t(count));
    }
    // A list of count values behind its largest, at the width the largest selects (at most wordOnly).
    bool readList(uint32_t count, uint32_t* out, bool wordOnly) {
        const uint32_t largest = readCookedU32(swap, stream);
        // Callers that narrow the values to 16 bits ask for wordOnly, so a largest of 65,536 is
        // refused instead of being cut to 0. The largest only sets the width; holding each value
        // against its array is left to the callers.
        if (!sound() || (wordOnly && largest > 0xFFFF)) {
            return false;
        }
        readCookedIndexArray(largest, count, out, stream, swap);
        return sound();
    }
};

bool chunkReadTriangles(ChunkReader& r) {
    const uint32_t count = 3 * r.n[kChunkT];
    uint32_t* triangles = r.at<uint32_t>(r.layout.triangles);
    if (!r.readList(count, triangles, false)) {
        return false;
    }
    // Checked at once, as the vertex count is known; the corner, edge and face indices wait for
    // chunkIndicesInRange.
    for (uint32_t i = 0; i < count; ++i) {
        if (triangles[i] >= r.n[kChunkV]) {
            return false;
        }
    }
    return true;
}

// A stored polygon record; its offsets are checked and turned into pointers once the bases are read.
struct ChunkPolygon {
    uint32_t cornerOffset;
    uint32_t edgeOffset;
};

bool chunkReadPolygons(ChunkReader& r, ChunkPolygon* stored) {
    HullPolygon* polygons = r.at<HullPolygon>(r.layout.polygons);
    for (uint32_t p = 0; p < r.n[kChunkP]; ++p) {
        HullPolygon& polygon = polygons[p];
        // Read in the order chunkWritePolygon packs. The polygon's two list pointers stay zeroed
        // until chunkLinkPolygons, since the bases they are relative to come later in the stream.
        polygon.vertexCount = readCookedU16(r.swap, r.stream);
        polygon.flags = readCookedU16(r.swap, r.stream);
        stored[p].cornerOffset = readCookedU32(r.swap, r.stream);
        stored[p].edgeOffset = readCookedU32(r.swap, r.stream);
        float floats[6];
        r.readFloats(floats, 6);
        if (!r.sound() || !chunkFinite(floats, 6)) {
            return false;
        }
        polygon.plane.normal = Vector3{floats[0], floats[1], floats[2]};
        polygon.plane.d = floats[3];
        polygon.minProjection = floats[4];
        polygon.maxProjection = floats[5];
    }
    return true;
}

bool chunkReadCornerLists(ChunkReader& r) {
    const uint32_t c = r.n[kChunkC];
    uint8_t* corners = r.at<uint8_t>(r.layout.corners);
    r.stream.readBuffer(corners, c);
    // readList hands out 32-bit values, so the edge numbers pass through a scratch list before
    // being narrowed. The extra element keeps the request above zero bytes for an empty list.
    uint32_t* words =
        static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * (size_t(c) + 1), kScratchFlagsCallScratch));
    if (words == nullptr) {
        return false;
    }
    const bool read = r.sound() && r.readList(c, words, true);
    uint16_t* edgeIndices = r.at<uint16_t>(r.layout.edgeIndices);
    for (uint32_t i = 0; read && i < c; ++i) {
        edgeIndices[i] = static_cast<uint16_t>(words[i]);
    }
    freeScratch(words);
    return read;
}

// Every polygon's corner and edge-index pointers from its stored offsets less the two bases; false for
// corner counts that do not add up to C, an offset below its base, an odd edge offset or a list running
// past the corner count.
bool chunkLinkPolygons(ChunkReader& r, const ChunkPolygon* stored) {
    const uint32_t cornerBase = readCookedU32(r.swap, r.stream);
    const uint32_t edgeBase = readCookedU32(r.swap, r.stream);
    if (!r.sound()) {
        return false;
    }
    HullPolygon* polygons = r.at<HullPolygon>(r.layout.polygons);
    const uint64_t c = r.n[kChunkC];
    uint64_t corners = 0;
    for (uint32_t p = 0; p < r.n[kChunkP]; ++p) {
        corners += polygons[p].vertexCount;
    }
    if (corners != c) {
        return false; // C is the sum of the polygons' corner counts
    }
    for (uint32_t p = 0; p < r.n[kChunkP]; ++p) {
        // Tested before the subtractions below, which are unsigned and would wrap to huge values.
        if (stored[p].cornerOffset < cornerBase || stored[p].edgeOffset < edgeBase) {
            return false;
        }
        const uint64_t corner = stored[p].cornerOffset - cornerBase;
        const uint64_t edgeBytes = stored[p].edgeOffset - edgeBase;
        const uint64_t count = polygons[p].vertexCount;
        // Edge offsets count bytes of a 16-bit list, so an odd one would split an entry. With C =
        // 24, a four-corner polygon at corner 20 and edge byte 40 ends at 24 in both lists and
        // passes; a fifth corner is refused.
        if ((edgeBytes & 1) != 0 || corner + count > c || edgeBytes / 2 + count > c) {
            return false;
        }
        polygons[p].corners = r.at<uint8_t>(r.layout.corners) + corner;
        polygons[p].edgeIndices = r.at<uint16_t>(r.layout.edgeIndices) + edgeBytes / 2;
    }
    return true;
}

bool chunkReadEdgeRanges(ChunkReader& r) {
    const uint32_t e = r.n[kChunkE];
    uint32_t* words =
        static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * (size_t(e) + 1), kScratchFlagsCallScratch));
    if (words == nullptr) {
        return false;
    }
    EdgeFaceRange* ranges = r.at<EdgeFaceRange>(r.layout.edgeRanges);
    // The three lists share one scratch array in turn, so each is copied into the ranges before
    // the next is read. Their order is that of chunkWriteEdges: first words, face counts, offsets.
    bool read = r.readList(e, words, true);
    for (uint32_t i = 0; read && i < e; ++i) {
        ranges[i].firstWord = static_cast<uint16_t>(words[i]);
    }
    read = read && r.readList(e, words, true);
    for (uint32_t i = 0; read && i < e; ++i) {
        ranges[i].faceCount = static_cast<uint16_t>(words[i]);
    }
    read = read && r.readList(e, words, false);
    for (uint32_t i = 0; read && i < e; ++i) {
        ranges[i].offset = words[i];
        // An edge at offset 22 with 2 faces just fits F = 24. The test needs the face counts
        // stored by the loop above.
        read = uint64_t(words[i]) + ranges[i].faceCount <= r.n[kChunkF];
    }
    freeScratch(words);
    // F is the offset plus the count of the last edge.
    const uint64_t end = e == 0 ? 0 : uint64_t(ranges[e - 1].offset) + ranges[e - 1].faceCount;
    // The equality also ties F to the ranges: a stream whose faces run on past the last edge is
    // refused, as is a non-zero F without edges.
    return read && end == r.n[kChunkF];
}

// Corner bytes and edge vertices below V, corner edge numbers below E, edge faces below P.
bool chunkIndicesInRange(const ChunkReader& r) {
    const uint8_t* corners = r.at<uint8_t>(r.layout.corners);
    const uint16_t* edgeIndices = r.at<uint16_t>(r.layout.edgeIndices);
    for (uint32_t i = 0; i < r.n[kChunkC]; ++i) {
        if (corners[i] >= r.n[kChunkV] || edgeIndices[i] >= r.n[kChunkE]) {
            return false;
        }
    }
    const uint8_t* edgeVertices = r.at<uint8_t>(r.layout.edgeVertices);
    for (uint32_t i = 0; i < 2 * r.n[kChunkE]; ++i) {
        if (edgeVertices[i] >= r.n[kChunkV]) {
            return false;
        }
    }
    const uint8_t* faces = r.at<uint8_t>(r.layout.edgeFaces);
    for (uint32_t i = 0; i < r.n[kChunkF]; ++i) {
        if (faces[i] >= r.n[kChunkP]) {
            return false;
        }
    }
    return true;
}

// Reads the sections in stream order and stops at the first bad one. It fills the new block,
// stored and centroid, not the hull, so a refusal costs the caller nothing of its old hull.
bool chunkReadBody(ChunkReader& r, ChunkPolygon* stored, Vector3& centroid) {
    Vector3* vertices = r.at<Vector3>(r.layout.vertices);
    r.readFloats(&vertices[0].x, 3 * size_t(r.n[kChunkV]));
    if (!r.sound() || !chunkFinite(&vertices[0].x, 3 * size_t(r.n[kChunkV])) || !chunkReadTriangles(r)) {
        return false;
    }
    r.rawNormals = r.version < kChunkRawNormalsVersion ? false : readCookedU16(r.swap, r.stream) != 0;
    if (!r.readNormals(r.at<Vector3>(r.layout.vertexNormals), r.n[kChunkV], true)) {
        return false;
    }
    float c[3];
    r.readFloats(c, 3);
    if (!r.sound() || !chunkFinite(c, 3) || !chunkReadPolygons(r, stored)) {
        return false;
    }
    centroid = Vector3{c[0], c[1], c[2]};
    // Versions 1 and 2 do not carry these lists; reading them anyway would shift everything after.
    // Their arrays keep the zeros the block was filled with.
    if (r.version >= kChunkCornerListsVersion && !chunkReadCornerLists(r)) {
        return false;
    }
    if (!chunkLinkPolygons(r, stored)) {
        return false;
    }
    if (r.version >= kChunkCornerListsVersion) {
        r.stream.readBuffer(r.at<uint8_t>(r.layout.edgeVertices), 2 * r.n[kChunkE]);
    }
    if (!r.sound() || !r.readNormals(r.at<Vector3>(r.layout.edgeNormals), r.n[kChunkE], false) ||
        !chunkReadEdgeRanges(r)) {
        return false;
    }
    r.stream.readBuffer(r.at<uint8_t>(r.layout.edgeFaces), r.n[kChunkF]);
    return r.sound() && chunkIndicesInRange(r);
}

bool chunkRefuse(const char* why) {
    return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                              "CVHL sub-chunk: %s", why);
}

} // namespace

bool ConvexHullCooker::writeHullChunk(PhysicsStream& stream) {
    return writeHullChunk(stream, isBigEndianTarget());
}

bool ConvexHullCooker::writeHullChunk(PhysicsStream& stream, bool swap) {
    // Missing pieces are built before the first byte goes out, so a failure here leaves the stream
    // untouched. The hull itself may be changed by the call.
    if ((hull->edgeVertexPairs == nullptr || hull->edgeFaceRanges == nullptr ||
         hull->edgeNormals == nullptr || hull->polygons == nullptr) &&
        !buildEdges()) {
        return false;
    }
    if (hull->vertexNormals == nullptr && !computeVertexNormals()) {
        return false;
    }
    const ConvexHullData& h = *hull;
    const uint32_t corners = h.cornerCount();
    writeSubChunkHeader('C', 'V', 'H', 'L', kHullChunkVersion, swap, stream);
    // Corner and edge-face counts are stored separately, but the reader accepts the chunk only
    // when they are equal.
    const uint32_t counts[kChunkCountTotal] = {h.vertexCount,  h.triangleCount, h.edgeCount,
                                               h.polygonCount, corners,         h.edgeFaceCount()};
    for (uint32_t count : counts) {
        writeCookedU32(count, swap, stream);
    }
    writeCookedF32Array(h.vertices, 3 * h.vertexCount, swap, stream);
    // Stored ahead of the indices because it selects their width; the reader has to know it first.
    const uint32_t largest = maxIndexValue(h.triangles, 3 * h.triangleCount);
    writeCookedU32(largest, swap, stream);
    writeCookedIndexArray(largest, 3 * h.triangleCount, h.triangles, stream, swap);
    writeCookedU16(rawNormals, swap, stream);
    chunkWriteNormals(h.vertexNormals, h.vertexCount, rawNormals != 0, swap, stream);
    writeCookedF32Array(&h.centroid, 3, swap, stream);
    for (uint32_t p = 0; p < h.polygonCount; ++p) {
        chunkWritePolygon(h, h.polygons[p], swap, stream);
    }
    stream.storeBuffer(h.polygonVertexIndices, corners);
    const uint16_t* edgeIndices = h.polygonEdgeIndices;
    chunkWriteWordList(
        corners, [edgeIndices](uint32_t i) -> uint32_t { return edgeIndices[i]; }, swap, stream);
    chunkWriteEdges(h, rawNormals != 0, swap, stream);
    return true;
}

bool ConvexHullData::readHullChunk(PhysicsStream& stream) {
    uint32_t version = 0;
    bool swap = false;
    if (!readSubChunkHeader('C', 'V', 'H', 'L', version, swap, stream) || stream.readFailed()) {
        return chunkRefuse("not a hull sub-chunk");
    }
    if (version == 0 || version > kHullChunkVersion) {
        return chunkRefuse("a version this reader does not know");
    }
    uint32_t n[kChunkCountTotal];
    for (uint32_t& count : n) {
        count = readCookedU32(swap, stream);
    }
    // Held against the stream before the counts size anything, so a short stream claiming millions
    // of vertices is refused without a large allocation.
    if (stream.readFailed() || chunkLeastBytes(n, version) > stream.bytesLeft()) {
        return chunkRefuse("counts larger than the bytes left");
    }
    // Every polygon side is one edge-face entry: the corner lists (absent before version 3) are bounded
    // by the edge faces every version stores.
    if (n[kChunkC] != n[kChunkF]) {
        return chunkRefuse("corner and edge-face counts that differ");
    }
    const ChunkLayout layout = chunkPlanBlock(n);
    auto* block = static_cast<uint8_t*>(allocateScratch(layout.total, kHullLoadedBlockFlags));
    auto* stored = static_cast<ChunkPolygon*>(
        allocateScratch(sizeof(ChunkPolygon) * (size_t(n[kChunkP]) + 1), kScratchFlagsCallScratch));
    // Either request may have failed alone, so both are given back.
    if (block == nullptr || stored == nullptr) {
        freeScratch(block);
        freeScratch(stored);
        return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                  "CVHL sub-chunk block");
    }
    // Polygon pointers and the lists an old version does not store rely on starting out as zero.
    std::memset(block, 0, layout.total);
    ChunkReader reader{stream, swap, version, n, block, layout};
    Vector3 readCentroid{0.0f, 0.0f, 0.0f};
    const bool sound = chunkReadBody(reader, stored, readCentroid);
    freeScratch(stored);
    if (!sound) {
        freeScratch(block);
        return chunkRefuse("a damaged or cut section");
    }
    // First change to the hull: every refusal above returns before it, so a failed read keeps the
    // previous arrays.
    releaseArrays();
    loadedBlock = block;
    vertexCount = n[kChunkV];
    triangleCount = n[kChunkT];
    edgeCount = n[kChunkE];
    polygonCount = n[kChunkP];
    // These arrays all lie inside loadedBlock, so none can be freed or resized alone.
    polygons = reader.at<HullPolygon>(layout.polygons);
    vertices = reader.at<Vector3>(layout.vertices);
    triangles = reader.at<uint32_t>(layout.triangles);
    vertexNormals = reader.at<Vector3>(layout.vertexNormals);
    edgeNormals = reader.at<Vector3>(layout.edgeNormals);
    edgeFaceRanges = reader.at<EdgeFaceRange>(layout.edgeRanges);
    edgeVertexPairs = reader.at<uint8_t>(layout.edgeVertices);
    polygonEdgeIndices = reader.at<uint16_t>(layout.edgeIndices);
    polygonVertexIndices = reader.at<uint8_t>(layout.corners);
    edgeFaces = reader.at<uint8_t>(layout.edgeFaces);
    centroid = readCentroid;
    return true;
}

} // namespace vireo::physicssdk
