/*
 * Lays out, checks and byte-swaps stored navigation tiles and tile sets in place. The counts in a
 * tile's header fix where its eight sections start and how long the blob must be, and both the
 * checker and the body converter refuse a blob of any other size before they index into a section.
 * Data of the other byte order is converted header first, because the body converter reads its
 * counts from a native header; the checker accepts native order alone. A set is walked entry by
 * entry with a running offset that must end exactly at the set's size.
 */
#include "navigation/mesh/NavMeshFormat.h"

#include <cstring>

namespace vireo {

namespace {

constexpr size_t kNavTileHeaderSize = sizeof(NavMeshTileHeader);
constexpr size_t kNavTileSetHeaderSize = sizeof(NavMeshTileSetHeader);
// The word counts suit a plain word-wise swap because the fields of both headers are four bytes
// wide: 104 / 4 = 26 words for a tile, 40 / 4 = 10 for a set. A narrower field would be scrambled
// by it.
constexpr size_t kNavTileHeaderWords = kNavTileHeaderSize / 4;
constexpr size_t kNavTileSetHeaderWords = kNavTileSetHeaderSize / 4;

// 5 becomes 8, 8 stays 8. The present record sizes are all multiples of four, so this changes
// nothing for them; it would keep the next section aligned after a record of another size.
size_t navFormatRoundUp4(size_t value) {
    return (value + 3) & ~static_cast<size_t>(3);
}

// Copies instead of casting, since a blob inside a set follows its prefix without alignment and p
// may be any address.
uint32_t navFormatLoad32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void navFormatSwap16At(uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    v = __builtin_bswap16(v);
    std::memcpy(p, &v, 2);
}

void navFormatSwap32At(uint8_t* p) {
    uint32_t v = __builtin_bswap32(navFormatLoad32(p));
    std::memcpy(p, &v, 4);
}

void navFormatSwapWords32(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        navFormatSwap32At(p + 4 * i);
    }
}

void navFormatSwapWords16(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        navFormatSwap16At(p + 2 * i);
    }
}

// Magic and version both differ from their own byte-reversed values, so a header cannot pass this
// test and the reversed one below.
bool navFormatHeaderIsNative(const uint8_t* p) {
    return navFormatLoad32(p) == kNavTileMagic &&
           static_cast<int32_t>(navFormatLoad32(p + 4)) == kNavTileVersion;
}

bool navFormatHeaderIsReversed(const uint8_t* p) {
    return navFormatLoad32(p) == __builtin_bswap32(kNavTileMagic) &&
           navFormatLoad32(p + 4) == __builtin_bswap32(static_cast<uint32_t>(kNavTileVersion));
}

// ---- validation ----

NavResultCode navFormatInvalid() {
    return kNavFailure | kNavInvalidParam;
}

// A code is 0 for no neighbour, a polygon index plus one, or the border bit with a side. With 5
// polygons, 5 names polygon 4 and 6 is refused; 0x8004 is border side 4, while 0x8003 (odd) and
// 0x8008 (too large) are refused.
bool navFormatNeighbourCodeValid(uint16_t code, int32_t polygonCount) {
    if (code == 0) {
        return true;
    }
    if ((code & kNavBorderEdge) != 0) {
        // Border edges face one of the four axis directions; diagonal sides never lie on an edge.
        const uint16_t side = static_cast<uint16_t>(code & ~kNavBorderEdge);
        return side < 8 && (side % 2) == 0;
    }
    return static_cast<int32_t>(code) - 1 < polygonCount;
}

bool navFormatPolygonValid(const NavMeshPolygon& polygon, const NavMeshTileHeader& header) {
    // The area field has six bits and can hold up to 63, so values from 32 up have to be turned
    // away here.
    if (polygon.area() >= kNavAreaCount) {
        return false;
    }
    if (polygon.kind() == kNavPolygonKindGround) {
        // The count must be bounded before the loop below uses it, as both index arrays hold six
        // entries.
        if (polygon.vertexCount < 3 || polygon.vertexCount > kNavMaxPolygonVertices) {
            return false;
        }
    } else if (polygon.kind() == kNavPolygonKindOffMesh) {
        if (polygon.vertexCount != 2) {
            return false;
        }
    } else {
        return false;
    }
    for (int i = 0; i < polygon.vertexCount; ++i) {
        if (polygon.vertices[i] >= header.vertexCount) {
            return false;
        }
        // An off-mesh polygon's edges are walked like any other's: its codes must name polygons too.
        if (!navFormatNeighbourCodeValid(polygon.neighbours[i], header.polygonCount)) {
            return false;
        }
    }
    return true;
}

bool navFormatDetailMeshValid(const NavMeshDetailMesh& mesh, const NavMeshPolygon& polygon,
                              const NavMeshDetailTriangle* triangles, const NavMeshTileHeader& header) {
    // Summed in 64 bits: a first index near 2^32 plus a count would wrap in 32 bits and pass as
    // small. The header counts must already be known to be non-negative, or their casts would turn
    // into huge limits.
    const uint64_t vertexEnd = uint64_t{mesh.firstDetailVertex} + mesh.detailVertexCount;
    const uint64_t triangleEnd = uint64_t{mesh.firstDetailTriangle} + mesh.detailTriangleCount;
    if (vertexEnd > static_cast<uint64_t>(header.detailVertexCount) ||
        triangleEnd > static_cast<uint64_t>(header.detailTriangleCount)) {
        return false;
    }
    for (uint32_t t = 0; t < mesh.detailTriangleCount; ++t) {
        NavMeshDetailTriangle triangle;
        std::memcpy(&triangle, &triangles[mesh.firstDetailTriangle + t], sizeof(triangle));
        for (uint16_t code : triangle.vertices) {
            // Codes below the polygon's vertex count name its own corners, higher ones the mesh's
            // detail vertices. With 4 corners and 3 detail vertices, 0-3 and 4-6 are valid and 7
            // is refused.
            if (code >= polygon.vertexCount && code - polygon.vertexCount >= mesh.detailVertexCount) {
                return false;
            }
        }
    }
    return true;
}

bool navFormatBoundsTreeValid(const NavMeshBoundsNode* nodes, const NavMeshTileHeader& header) {
    for (int32_t i = 0; i < header.boundsNodeCount; ++i) {
        const int32_t index = nodes[i].index;
        if (index >= 0) {
            if (index >= header.polygonCount) {
                // INT32_MIN is tested before the negation because negating it overflows. With 7
                // nodes, node 2 may span at most 5: index -5 passes, -6 does not. Negative values
                // are at least one node long, so a skip moves forward.
                return false;
            }
        } else if (index == INT32_MIN || -index > header.boundsNodeCount - i) {
            // An inner node's subtree must end inside the node section.
            return false;
        }
    }
    return true;
}

bool navFormatOffMeshLinksValid(const NavMeshOffMeshLink* links, const NavMeshPolygon* polygons,
                                const NavMeshTileHeader& header) {
    // Without links the first-polygon field is not looked at, so any value in it is accepted.
    if (header.offMeshLinkCount == 0) {
        return true;
    }
    // The range is settled before the loop, in 64 bits so that the sum cannot overflow. The loop
    // then ties link i to polygon first + i, which keeps its polygon lookup in bounds: first 10
    // with 3 links means polygons 10, 11 and 12, in that order.
    if (header.offMeshFirstPolygon < 0 ||
        int64_t{header.offMeshFirstPolygon} + header.offMeshLinkCount > header.polygonCount) {
        return false;
    }
    for (int32_t i = 0; i < header.offMeshLinkCount; ++i) {
        const NavMeshOffMeshLink& link = links[i];
        if (link.polygon != header.offMeshFirstPolygon + i) {
            return false;
        }
        if (polygons[link.polygon].kind() != kNavPolygonKindOffMesh) {
            return false;
        }
        if (link.side != kNavInternalSide && link.side >= 8) {
            return false;
        }
    }
    return true;
}

} // namespace

// Places the sections back to back after the header. With 4 vertices, 1 polygon and 2 links,
// vertices start at 104, polygons at 104 + 48 = 152, links at 152 + 36 = 188 and detail meshes at
// 188 + 24 = 212. On false, out is filled only up to the negative count and must not be used.
bool computeNavTileLayout(const NavMeshTileHeader& header, NavTileLayout& out) {
    const int32_t counts[8] = {header.vertexCount,     header.polygonCount,      header.linkCapacity,
                               header.detailMeshCount, header.detailVertexCount, header.detailTriangleCount,
                               header.boundsNodeCount, header.offMeshLinkCount};
    const size_t recordSizes[8] = {
        12, sizeof(NavMeshPolygon),        sizeof(NavMeshLink),       sizeof(NavMeshDetailMesh),
        12, sizeof(NavMeshDetailTriangle), sizeof(NavMeshBoundsNode), sizeof(NavMeshOffMeshLink)};
    size_t* offsets[8] = {&out.vertices,       &out.polygons,        &out.links,       &out.detailMeshes,
                          &out.detailVertices, &out.detailTriangles, &out.boundsNodes, &out.offMeshLinks};
    size_t offset = kNavTileHeaderSize;
    for (int i = 0; i < 8; ++i) {
        if (counts[i] < 0) {
            return false;
        }
        *offsets[i] = offset;
        // Counts are below 2^31 and records at most 40 bytes: the sum stays far below 2^64.
        offset += navFormatRoundUp4(static_cast<size_t>(counts[i]) * recordSizes[i]);
    }
    out.totalSize = offset;
    return true;
}

NavResultCode validateNavTile(const uint8_t* data, size_t size) {
    // Size and alignment come before the cast, because the header and the sections are read
    // through typed pointers from here on.
    if (data == nullptr || size < kNavTileHeaderSize || (reinterpret_cast<uintptr_t>(data) & 3) != 0) {
        return navFormatInvalid();
    }
    const auto& header = *reinterpret_cast<const NavMeshTileHeader*>(data);
    // A blob still in the other byte order ends here with kNavWrongMagic, so conversion has to
    // come before validation.
    if (header.magic != kNavTileMagic) {
        return kNavFailure | kNavWrongMagic;
    }
    if (header.version != kNavTileVersion) {
        return kNavFailure | kNavWrongVersion;
    }
    NavTileLayout layout;
    // The exact size match is what puts all sections inside the blob; the index checks below rely
    // on it and on the counts being non-negative.
    if (!computeNavTileLayout(header, layout) || layout.totalSize != size) {
        return navFormatInvalid();
    }
    const auto* polygons = reinterpret_cast<const NavMeshPolygon*>(data + layout.polygons);
    const auto* detailMeshes = reinterpret_cast<const NavMeshDetailMesh*>(data + layout.detailMeshes);
    const auto* triangles = reinterpret_cast<const NavMeshDetailTriangle*>(data + layout.detailTriangles);
    const bool hasDetail = (header.flags & kNavTileFlagNoDetailMeshes) == 0;
    for (int32_t i = 0; i < header.polygonCount; ++i) {
        if (!navFormatPolygonValid(polygons[i], header)) {
            return navFormatInvalid();
        }
        if (hasDetail && polygons[i].kind() == kNavPolygonKindGround) {
            // Detail meshes go one per ground polygon, in polygon order.
            if (i >= header.detailMeshCount ||
                !navFormatDetailMeshValid(detailMeshes[i], polygons[i], triangles, header)) {
                return navFormatInvalid();
            }
        }
    }
    if (!navFormatBoundsTreeValid(reinterpret_cast<const NavMeshBoundsNode*>(data + layout.boundsNodes),
                                  header) ||
        !navFormatOffMeshLinksValid(reinterpret_cast<const NavMeshOffMeshLink*>(data + layout.offMeshLinks),
                                    polygons, header)) {
        return navFormatInvalid();
    }
    return kNavSuccess;
}

// ---- byte order ----

bool convertTileHeaderByteOrder(uint8_t* blob, size_t size) {
    // Once swapped, the header reads as native, which is the state convertTileBodyByteOrder asks
    // for.
    if (blob == nullptr || size < kNavTileHeaderSize || !navFormatHeaderIsReversed(blob)) {
        return false;
    }
    navFormatSwapWords32(blob, kNavTileHeaderWords);
    return true;
}

// Run this once per blob, after the header. Nothing in the blob records that the body was
// converted, so a second call would pass the same checks and reverse the sections again.
bool convertTileBodyByteOrder(uint8_t* blob, size_t size) {
    if (blob == nullptr || size < kNavTileHeaderSize || !navFormatHeaderIsNative(blob)) {
        return false;
    }
    // Works on a copy because the blob may be unaligned.
    NavMeshTileHeader header;
    std::memcpy(&header, blob, sizeof(header));
    NavTileLayout layout;
    if (!computeNavTileLayout(header, layout) || layout.totalSize != size) {
        return false;
    }
    navFormatSwapWords32(blob + layout.vertices, 3 * static_cast<size_t>(header.vertexCount));
    for (int32_t i = 0; i < header.polygonCount; ++i) {
        uint8_t* p = blob + layout.polygons + sizeof(NavMeshPolygon) * i;
        // Twelve 16-bit values from byte 4 are the six vertex and six neighbour indices; the flags
        // word follows at 28. The first-link word at 0 is run-time data and the bytes from 32 on
        // are single, so both stay.
        navFormatSwapWords16(p + 4, 12);
        navFormatSwap32At(p + 28);
    }
    // The link section holds run-time content only and stays as it is.
    for (int32_t i = 0; i < header.detailMeshCount; ++i) {
        uint8_t* p = blob + layout.detailMeshes + sizeof(NavMeshDetailMesh) * i;
        navFormatSwapWords32(p, 2);
        navFormatSwapWords16(p + 8, 2);
    }
    navFormatSwapWords32(blob + layout.detailVertices, 3 * static_cast<size_t>(header.detailVertexCount));
    navFormatSwapWords16(blob + layout.detailTriangles, 4 * static_cast<size_t>(header.detailTriangleCount));
    for (int32_t i = 0; i < header.boundsNodeCount; ++i) {
        uint8_t* p = blob + layout.boundsNodes + sizeof(NavMeshBoundsNode) * i;
        // Six quantized bounds fill bytes 0-11, then the index word at 12.
        navFormatSwapWords16(p, 6);
        navFormatSwap32At(p + 12);
    }
    for (int32_t i = 0; i < header.offMeshLinkCount; ++i) {
        uint8_t* p = blob + layout.offMeshLinks + sizeof(NavMeshOffMeshLink) * i;
        // Eight words cover both end points, the radius and the cost factor, 32 bytes in all. The
        // polygon index follows at 32, the flag and side bytes at 34 and 35 need no swap, and the
        // user value sits at 36.
        navFormatSwapWords32(p, 8);
        navFormatSwap16At(p + 32);
        navFormatSwap32At(p + 36);
    }
    return true;
}

namespace {

// Converts one entry at offset of a set whose header is converted already; false with the entry unchanged
// when it runs past size or its tile does not convert. Advances offset past the entry.
// One entry in the order prefix, header, body: the body converter refuses a tile whose header counts do
// not add up to the entry's size before any of its sections changes, and a size that leaves the set's
// bytes, or holds no header, is refused before the header is touched.
bool navFormatConvertSetEntry(uint8_t* bytes, size_t size, size_t& offset) {
    // The subtraction cannot wrap: offset starts at the set header's size, which fits, and moves
    // on only past an entry found to fit.
    if (size - offset < sizeof(NavMeshTileSetEntry)) {
        return false;
    }
    navFormatSwapWords32(bytes + offset, 2);
    int32_t dataSize = 0;
    std::memcpy(&dataSize, bytes + offset + 4, 4);
    // The signed test comes first, so a negative size is refused before the cast could make it
    // huge. In a set of 300 bytes with the entry at 40, the blob may take at most 300 - 40 - 8 =
    // 252 bytes.
    if (dataSize < static_cast<int32_t>(kNavTileHeaderSize) ||
        static_cast<size_t>(dataSize) > size - offset - sizeof(NavMeshTileSetEntry)) {
        return false;
    }
    uint8_t* blob = bytes + offset + sizeof(NavMeshTileSetEntry);
    if (!convertTileHeaderByteOrder(blob, static_cast<size_t>(dataSize)) ||
        !convertTileBodyByteOrder(blob, static_cast<size_t>(dataSize))) {
        return false;
    }
    offset += sizeof(NavMeshTileSetEntry) + static_cast<size_t>(dataSize);
    return true;
}

} // namespace

bool convertTileSetByteOrder(uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size < kNavTileSetHeaderSize) {
        return false;
    }
    // Only a set of the other byte order is converted: converting a native set would corrupt it.
    if (navFormatLoad32(bytes) != __builtin_bswap32(kNavTileSetMagic) ||
        navFormatLoad32(bytes + 4) != __builtin_bswap32(static_cast<uint32_t>(kNavTileSetVersion))) {
        return false;
    }
    // The header has to be native before the tile count at byte 8 can be read.
    navFormatSwapWords32(bytes, kNavTileSetHeaderWords);
    int32_t tileCount;
    std::memcpy(&tileCount, bytes + 8, 4);
    if (tileCount < 0) {
        return false;
    }
    size_t offset = kNavTileSetHeaderSize;
    // An oversized tile count costs little, since the first entry that does not fit ends the loop.
    for (int32_t i = 0; i < tileCount; ++i) {
        if (!navFormatConvertSetEntry(bytes, size, offset)) {
            return false;
        }
    }
    // Two tiles of 200 bytes need 40 + 2 * (8 + 200) = 456 bytes; with any bytes beyond that the
    // result is false although both tiles were converted.
    return offset == size;
}

} // namespace vireo
