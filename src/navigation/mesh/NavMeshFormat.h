#pragma once
// The stored form of navigation tiles and tile sets: the records of a tile blob (a 104-byte header
// followed by eight sections), the tile-set header, the result codes of the mesh calls and the checks
// and byte-order conversions that make outside bytes safe to use in place.
//
// A tile blob is used where it lies once it is added to a mesh: the section pointers point into it and
// the mesh rewrites the first-link word of every polygon and the whole link section. Every count, size
// and index of a blob is checked by validateNavTile before the mesh uses any of it.

#include "math/Vector.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

// The 32-bit result of navigation-mesh calls: one of the three state bits plus detail bits.
using NavResultCode = uint32_t;
inline constexpr NavResultCode kNavSuccess = 0x40000000u;
inline constexpr NavResultCode kNavFailure = 0x80000000u;
inline constexpr NavResultCode kNavInProgress = 0x20000000u;
inline constexpr NavResultCode kNavWrongMagic = 0x1u;
inline constexpr NavResultCode kNavWrongVersion = 0x2u;
inline constexpr NavResultCode kNavOutOfMemory = 0x4u; // also: out of tile slots
inline constexpr NavResultCode kNavInvalidParam = 0x8u;
inline constexpr NavResultCode kNavBufferTooSmall = 0x10u;
inline constexpr NavResultCode kNavOutOfNodes = 0x20u;
inline constexpr NavResultCode kNavPartialResult = 0x40u;
inline constexpr NavResultCode kNavDetailMask = 0x00FFFFFFu;

inline bool navFailed(NavResultCode status) {
    return (status & kNavFailure) != 0;
}
inline bool navSucceeded(NavResultCode status) {
    return (status & kNavSuccess) != 0;
}

// Salt, tile index and polygon index packed with the bit widths the mesh chose at init; 0 names nothing.
using NavPolygonRef = uint32_t;

inline constexpr uint32_t kNavTileMagic = 0x444E4156u; // D, N, A, V from the most significant byte
inline constexpr int32_t kNavTileVersion = 13;
inline constexpr uint32_t kNavTileSetMagic = 0x4D534554u; // M, S, E, T
inline constexpr int32_t kNavTileSetVersion = 1;

inline constexpr int kNavMaxPolygonVertices = 6;
inline constexpr uint32_t kNavNoLink = 0xFFFFFFFFu;
inline constexpr uint8_t kNavInternalSide = 0xFF;  // a link inside its tile, an off-mesh end in the tile
inline constexpr uint16_t kNavBorderEdge = 0x8000; // neighbour code: the edge lies on the tile border
inline constexpr int kNavAreaCount = 32;
inline constexpr uint8_t kNavPolygonKindGround = 0;
inline constexpr uint8_t kNavPolygonKindOffMesh = 1;
inline constexpr uint32_t kNavTileFlagNoDetailMeshes = 0x1; // heights from the polygons or a sampler
inline constexpr uint8_t kNavOffMeshBidirectional = 0x1;
// The cost factor of an off-mesh link that has no override of its own: the area cost applies. Baked
// tiles never store a negative cost.
inline constexpr float kNavNoCostOverride = -1.0f;

struct NavMeshTileHeader {
    uint32_t magic;
    int32_t version;
    int32_t tileX;
    int32_t tileY;
    int32_t layer;
    uint32_t reserved;
    int32_t polygonCount;
    int32_t vertexCount;
    int32_t linkCapacity;
    int32_t detailMeshCount;
    int32_t detailVertexCount;
    int32_t detailTriangleCount;
    int32_t boundsNodeCount;
    int32_t offMeshLinkCount;
    int32_t offMeshFirstPolygon;
    uint32_t flags;
    float agentHeight;
    float agentRadius;
    float agentClimb;
    Vector3 boundsMin;
    Vector3 boundsMax;
    float boundsQuantization;
};

struct NavMeshPolygon {
    uint32_t firstLink; // run time only
    uint16_t vertices[kNavMaxPolygonVertices];
    uint16_t neighbours[kNavMaxPolygonVertices];
    uint32_t flags; // 1 << area while enabled, 0 while switched off
    uint8_t vertexCount;
    uint8_t areaAndKind; // bits 0-5 area, 6-7 kind

    uint8_t padding[2];

    uint8_t area() const { return areaAndKind & 0x3F; }
    uint8_t kind() const { return static_cast<uint8_t>(areaAndKind >> 6); }
};

struct NavMeshLink {
    NavPolygonRef target;
    uint32_t next;
    uint8_t edge;
    uint8_t side;
    uint8_t overlapMin;
    uint8_t overlapMax;
};

struct NavMeshDetailMesh {
    uint32_t firstDetailVertex;
    uint32_t firstDetailTriangle;
    uint16_t detailVertexCount;
    uint16_t detailTriangleCount;
};

struct NavMeshDetailTriangle {
    uint16_t vertices[3];
    uint16_t unused;
};

struct NavMeshBoundsNode {
    uint16_t quantizedMin[3];
    uint16_t quantizedMax[3];
    int32_t index; // >= 0 leaf for that polygon; -n an inner node spanning n nodes
};

struct NavMeshOffMeshLink {
    Vector3 start;
    Vector3 end;
    float radius;
    float costFactor;
    uint16_t polygon;
    uint8_t linkFlags;
    uint8_t side;
    uint32_t userValue;
};

struct NavMeshTiling {
    Vector3 origin;
    float tileWidth;
    float tileHeight;
    int32_t tileSlotCount;
    int32_t polygonsPerTile;
};

struct NavMeshTileSetHeader {
    uint32_t magic;
    int32_t version;
    int32_t tileCount;
    NavMeshTiling tiling;
};

// The prefix of every tile entry of a set; the blob follows without alignment.
struct NavMeshTileSetEntry {
    uint32_t tileRef;
    int32_t dataSize;
};

static_assert(sizeof(NavMeshTileHeader) == 104);
static_assert(sizeof(NavMeshPolygon) == 36);
static_assert(sizeof(NavMeshLink) == 12);
static_assert(sizeof(NavMeshDetailMesh) == 12);
static_assert(sizeof(NavMeshDetailTriangle) == 8);
static_assert(sizeof(NavMeshBoundsNode) == 16);
static_assert(sizeof(NavMeshOffMeshLink) == 40);
static_assert(sizeof(NavMeshTileSetHeader) == 40);
static_assert(sizeof(NavMeshTileSetEntry) == 8);

// Byte offsets of the eight sections of a blob, and its whole size, from the header's counts.
struct NavTileLayout {
    size_t vertices;
    size_t polygons;
    size_t links;
    size_t detailMeshes;
    size_t detailVertices;
    size_t detailTriangles;
    size_t boundsNodes;
    size_t offMeshLinks;
    size_t totalSize;
};

// False when a count is negative; otherwise the layout (sizes in 64-bit arithmetic, so no count can wrap).
bool computeNavTileLayout(const NavMeshTileHeader& header, NavTileLayout& out);

// Checks a native-order blob before a mesh uses it: magic (kNavWrongMagic), version (kNavWrongVersion),
// then that the size is exactly what the counts give and that every index points inside its section:
// polygon vertices, neighbour codes and sides, area numbers (below 32), kinds, detail meshes, detail
// triangle codes, bounds-tree leaves and skips, off-mesh links and their polygons. kNavSuccess, or
// kNavFailure with the detail bits (kNavInvalidParam for a malformed blob). Reads only the size bytes given.
NavResultCode validateNavTile(const uint8_t* data, size_t size);

// Reverses the 26 words of a tile header that is in the other byte order. False with nothing changed
// when size is below a header, or when the first two words read anything but the reversed magic and
// version (a header already in native order is refused too: converting it again would corrupt it).
bool convertTileHeaderByteOrder(uint8_t* blob, size_t size);
// Converts the eight sections of a blob whose header is already native. False with nothing changed when
// the header is not native or the counts do not add up to exactly size.
bool convertTileBodyByteOrder(uint8_t* blob, size_t size);
// Converts a whole tile set of the other byte order in place. False with nothing changed when the set is
// shorter than its header, already native, or of another magic or version; false with the entries before
// the failing one converted when an entry runs past size or a tile does not convert; false when the
// entries end before size. Every read and write stays inside the size bytes given.
bool convertTileSetByteOrder(uint8_t* bytes, size_t size);

} // namespace vireo
