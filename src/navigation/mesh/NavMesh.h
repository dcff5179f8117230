#pragma once
// The tiled navigation mesh: a fixed number of tile slots holding tile blobs, a small hash from tile
// coordinates to tiles, the salted polygon references that name every polygon, the links between
// polygons (inside a tile, across tile borders and through stored off-mesh links) and the off-mesh links
// added while the game runs. Queries and path search work on it (NavMeshSearch.h).
//
// Every blob is checked whole (validateNavTile) before the mesh uses any of it, and every reference is
// checked before it is decoded, except by the Unchecked forms whose callers validated it.

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "navigation/mesh/NavMeshFormat.h"

namespace vireo {

// Navigation memory (kMemLabelNavigation): allocations that report failure as null.
void* allocateNavigation(size_t size);
void* reallocateNavigation(void* pointer, size_t size);
void freeNavigation(void* pointer);

inline constexpr int32_t kNavTileFreeData = 0x1; // addTile flag: the mesh owns the blob and frees it
inline constexpr int kNavMaxTilesPerCell = 32;   // layers looked at per column and row
// The largest squared distance any nearest search starts from, and the travel cost of what names no
// polygon: larger than anything the world holds.
inline constexpr float kNavFarAway = 3.4e38f;

struct NavMeshTile {
    uint32_t salt;
    int32_t freeLink;
    NavMeshTileHeader* header; // null while the slot is free
    NavMeshPolygon* polygons;
    Vector3* vertices;
    NavMeshLink* links;
    NavMeshDetailMesh* detailMeshes;
    Vector3* detailVertices;
    NavMeshDetailTriangle* detailTriangles;
    NavMeshBoundsNode* boundsNodes; // null when the tile has no bounds tree
    NavMeshOffMeshLink* offMeshLinks;
    uint8_t* data;
    int32_t dataSize;
    int32_t flags;
    NavMeshTile* next; // next tile of the same hash bucket, or next free slot
};

// A connection of a run-time link: on a link's own chain one per end, on a polygon's chain one per link
// that can be entered from that polygon.
struct NavDynamicConnection {
    NavPolygonRef target;
    int32_t next;
    uint8_t end;  // 0 the link's start, 1 its end
    uint8_t side; // on a polygon's chain: kNavInternalSide, or the direction of the link's start tile
    uint8_t overlapMin;
    uint8_t overlapMax;
};

struct NavDynamicLink {
    Vector3 start;
    Vector3 end;
    float radius;
    float costFactor; // kNavNoCostOverride: the area cost applies
    uint16_t polygon;
    uint8_t bidirectional;
    uint8_t side; // direction of the end tile from the start tile, kNavInternalSide when the same
    uint32_t userValue;
    int32_t firstConnection; // -1 while detached
    Vector3 snappedStart;
    Vector3 snappedEnd;
    uint16_t linkValue;
    uint32_t areaFlags;
    uint8_t area;
    int32_t next;
};

// The run-time links that start in one tile slot and the connections of that slot's polygons to links.
struct NavTileDynamicLinks {
    int32_t chainHeadCount;
    int32_t* chainHeads;
    int32_t freeConnection;
    int32_t connectionCapacity;
    NavDynamicConnection* connections;
    int32_t freeLink;
    int32_t linkCapacity;
    NavDynamicLink* links;
    int32_t activeLinks;

    // Frees the connections and links into their pools: no run-time link is left.
    void reset();
    // A free link slot (the pool doubles when empty), or -1 when none can be had.
    int32_t allocateLink();
    // A new connection pushed at the head of the chain *head, or null when none can be had.
    NavDynamicConnection* pushConnection(int32_t* head);
    // Makes sure count connections can be pushed without failing; false when the pool cannot grow.
    bool reserveConnections(int32_t count);
    void freeConnectionRecord(int32_t index);
    void release();
};

// Visits polygons in batches of at most 32, all of one tile.
class PolygonBatchVisitor {
public:
    virtual ~PolygonBatchVisitor() = default;
    virtual void consider(const NavMeshTile* tile, const NavPolygonRef* refs,
                          const NavMeshPolygon* const* polygons, int count) = 0;
};

// Keeps the polygon whose surface comes nearest to centre.
class NearestPolygonCollector : public PolygonBatchVisitor {
public:
    explicit NearestPolygonCollector(const Vector3& centre) : centre(centre) {}
    void consider(const NavMeshTile* tile, const NavPolygonRef* refs, const NavMeshPolygon* const* polygons,
                  int count) override;

    NavPolygonRef nearestRef = 0;
    float nearestDistanceSquared = kNavFarAway;
    Vector3 centre;
    Vector3 nearestPoint{0, 0, 0};
};

// The nearest point to point on the polygon's surface triangles (its detail mesh, or its fan when the
// tile has no detail meshes).
void closestPointOnPolygonDetail(const NavMeshTile* tile, const NavMeshPolygon* polygon, const Vector3& point,
                                 Vector3& outClosest);

// An agent on an off-mesh link, recorded before links or tiles are rebuilt: its crowd slot, the tile slot
// of the link, the stored link's index in that tile (-1 for a run-time link) and the link's user value.
struct NavAgentLinkRecord {
    int32_t agentIndex;
    int32_t tileIndex;
    int32_t linkIndex;
    uint32_t userValue;
};

class NavCrowd;
// The current run-time link of the live link object a user value names, or 0 (installed by the owner of
// run-time links).
using NavLinkRefResolver = NavPolygonRef (*)(uint32_t userValue);
void setNavLinkRefResolver(NavLinkRefResolver resolver);

class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Sets up slotCount empty tile slots. kNavFailure | kNavInvalidParam when the salt would get fewer
    // than 10 bits (the tile and polygon bits leave too few of the 32), or slotCount is not positive.
    NavResultCode init(const NavMeshTiling& params, int32_t slotCount);
    // Places a native-order blob (4-byte aligned) into a slot after checking it whole; lastRef 0 takes
    // the first free slot, else the slot and salt lastRef names. Nothing changes on failure.
    NavResultCode addTile(uint8_t* data, int32_t dataSize, int32_t flags, NavPolygonRef lastRef,
                          NavPolygonRef* outRef);
    NavResultCode removeTile(NavPolygonRef ref, uint8_t** outData, int32_t* outDataSize);
    // Reads a native-order tile set of size bytes; every entry is checked against size before use.
    NavResultCode loadTileSet(const uint8_t* set, size_t size);
    // Puts a fresh copy of the set's entry slotIndex back into slot slotIndex (removing the tile there),
    // with the slot's current salt; an empty slot is filled too.
    NavResultCode reloadTileFromSet(const uint8_t* set, size_t size, int32_t slotIndex);
    void releaseAll();

    NavMeshTile* findTile(int32_t x, int32_t y, int32_t layer) const;
    int collectTilesAt(int32_t x, int32_t y, NavMeshTile** out, int capacity) const;
    int collectNeighbourTiles(int32_t x, int32_t y, int side, NavMeshTile** out, int capacity) const;
    // NaN coordinates give tile 0.
    void tileCoordinatesOf(const Vector3& position, int32_t& outX, int32_t& outY) const;

    NavMeshTile* tileAt(int32_t index) const;
    NavPolygonRef refOfTile(const NavMeshTile* tile) const;
    NavMeshTile* tileOfRef(NavPolygonRef ref) const;
    int32_t tileIndexOf(const NavMeshTile* tile) const { return static_cast<int32_t>(tile - m_tiles); }

    NavResultCode resolvePolygonRef(NavPolygonRef ref, const NavMeshTile** outTile,
                                    const NavMeshPolygon** outPolygon) const;
    void resolvePolygonRefUnchecked(NavPolygonRef ref, const NavMeshTile** outTile,
                                    const NavMeshPolygon** outPolygon) const;
    bool isValidPolygonRef(NavPolygonRef ref) const;

    NavPolygonRef encodeRef(uint32_t salt, uint32_t tileIndex, uint32_t polygonIndex) const {
        return (salt << (m_polygonBits + m_tileBits)) | (tileIndex << m_polygonBits) | polygonIndex;
    }
    uint32_t saltOfRef(NavPolygonRef ref) const {
        return (ref >> (m_polygonBits + m_tileBits)) & ((1u << m_saltBits) - 1);
    }
    uint32_t tileIndexOfRef(NavPolygonRef ref) const {
        return (ref >> m_polygonBits) & ((1u << m_tileBits) - 1);
    }
    uint32_t polygonIndexOfRef(NavPolygonRef ref) const { return ref & ((1u << m_polygonBits) - 1); }

    // ---- polygon queries ----
    void collectPolygonsInBox(const NavMeshTile* tile, const Vector3& centre, const Vector3& extents,
                              PolygonBatchVisitor& visitor) const;
    void collectPolygonsInBoxAllTiles(const Vector3& centre, const Vector3& extents,
                                      PolygonBatchVisitor& visitor) const;
    NavPolygonRef nearestPolygonInTile(const NavMeshTile* tile, const Vector3& centre, const Vector3& extents,
                                       Vector3* outNearestPoint) const;

    // ---- linking ----
    void linkPolygonsWithinTile(NavMeshTile* tile);
    void linkTileToNeighbour(NavMeshTile* tile, NavMeshTile* target, int side);
    void unlinkTileFrom(NavMeshTile* tile, const NavMeshTile* target);
    int collectPolygonsAlongEdge(const Vector3& va, const Vector3& vb, const NavMeshTile* target, int side,
                                 NavPolygonRef* outRefs, float* outRanges, int capacity) const;
    void attachOffMeshLinksWithinTile(NavMeshTile* tile);
    void attachOffMeshLinksFromTile(NavMeshTile* tile, NavMeshTile* target, int side);

    // ---- run-time off-mesh links ----
    // The new link's reference, or 0 (mesh unchanged) when an end finds no polygon within reach, the area
    // is not below 32, or the start tile has no polygon index left for another link.
    NavPolygonRef addDynamicLink(const Vector3& start, const Vector3& end, uint32_t userValue,
                                 bool bidirectional, uint8_t area);
    void removeDynamicLink(NavPolygonRef ref);
    NavDynamicLink* dynamicLinkOfRef(NavPolygonRef ref) const;
    NavDynamicLink* dynamicLinkRecord(NavPolygonRef ref) const { return dynamicLinkOfRef(ref); }
    const NavDynamicConnection* firstDynamicConnection(const NavMeshTile* tile, NavPolygonRef ref) const;
    const NavDynamicConnection* nextDynamicConnection(const NavMeshTile* tile,
                                                      const NavDynamicConnection* connection) const;
    bool polygonReachesLink(NavPolygonRef polygonRef, NavPolygonRef linkRef) const;
    // The portal between a polygon and a run-time link (either way round): the link's snapped point at the
    // end that fromRef's connection to toRef names; kNavFailure when there is no such connection.
    NavResultCode dynamicPortalPoints(const NavMeshTile* fromTile, NavPolygonRef fromRef, NavPolygonRef toRef,
                                      Vector3& outFirst, Vector3& outSecond) const;
    void resetAllDynamicLinks();
    void detachDynamicLinksOfTile(int32_t slotIndex);

    bool offMeshLinkOfRef(NavPolygonRef ref, const NavMeshOffMeshLink** outLink,
                          const NavMeshPolygon** outPolygon) const;
    int32_t offMeshLinkIndexOfRef(NavPolygonRef ref) const;
    NavPolygonRef refOfOffMeshLink(int32_t slotIndex, int32_t linkIndex) const;
    NavResultCode setOffMeshLinkUserValue(NavPolygonRef ref, uint32_t value);
    // Switches a stored off-mesh link on (flags 1 << area) or off (flags 0) and bumps the change counter;
    // kNavFailure when ref names no stored off-mesh link.
    NavResultCode setOffMeshLinkEnabled(NavPolygonRef ref, bool enabled);
    NavResultCode offMeshLinkEndpoints(NavPolygonRef entryRef, NavPolygonRef linkRef, Vector3& outStart,
                                       Vector3& outEnd) const;
    NavResultCode setLinkCostFactor(NavPolygonRef ref, float cost);
    NavResultCode linkUserValue(NavPolygonRef ref, uint32_t& out) const;
    bool linkInfo(NavPolygonRef ref, uint32_t& outUserValue, uint16_t& outLinkValue,
                  int32_t& outActivated) const;

    // ---- agents on links across rebuilds (NavCrowdLinkRecords.cpp) ----
    // One record per crowd agent that is crossing a link; a run-time link without a user value is left out.
    void captureAgentLinkRefs(const NavCrowd& crowd, DynamicArray<NavAgentLinkRecord>& outRecords) const;
    // Looks each recorded link up again (the resolver's link for a user value, else the stored link of the
    // tile and index) and writes a found one back into the agent's traversal.
    void restoreAgentLinkRefs(const DynamicArray<NavAgentLinkRecord>& records, NavCrowd& crowd) const;

    const NavTileDynamicLinks& dynamicLinksOfSlot(int32_t slotIndex) const {
        return m_dynamicLinkTables[slotIndex];
    }
    uint32_t changeCounter() const { return m_changeCounter; }
    int32_t tileSlotCount() const { return m_tileSlotCount; }
    int32_t tileCount() const { return m_tileCount; }
    int32_t saltBits() const { return m_saltBits; }
    int32_t tileBits() const { return m_tileBits; }
    int32_t polygonBits() const { return m_polygonBits; }
    const Vector3& origin() const { return m_origin; }
    float tileWidth() const { return m_tileWidth; }
    float tileHeight() const { return m_tileHeight; }

private:
    NavMeshTile* const* hashBucketOf(int32_t x, int32_t y) const;
    void collectPolygonsInCell(int32_t x, int32_t y, const Vector3& centre, const Vector3& extents,
                               PolygonBatchVisitor& visitor) const;
    void collectPolygonsInOccupiedCells(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY,
                                        const Vector3& centre, const Vector3& extents,
                                        PolygonBatchVisitor& visitor) const;
    bool takeSlot(NavPolygonRef lastRef, NavMeshTile*& outTile);
    void placeSections(NavMeshTile* tile, uint8_t* data, int32_t dataSize, int32_t flags);
    void linkNewTile(NavMeshTile* tile);
    void unlinkLeavingTile(NavMeshTile* tile);
    NavResultCode addTileCopy(const uint8_t* blob, int32_t dataSize, NavPolygonRef lastRef);
    void bumpChangeCounter();
    void removeConnectionsToLink(NavPolygonRef polygonRef, NavPolygonRef linkRef);
    void removeConnectionsOfSide(NavMeshTile* tile, int side);
    void connectLinkToPolygon(NavTileDynamicLinks& table, NavMeshTile* tile, NavPolygonRef polygonRef,
                              NavPolygonRef linkRef, uint8_t end, uint8_t side);

    NavTileDynamicLinks* m_dynamicLinkTables = nullptr;
    Vector3 m_origin{0, 0, 0};
    float m_tileWidth = 0;
    float m_tileHeight = 0;
    int32_t m_tileSlotCount = 0;
    int32_t m_hashSize = 0;
    int32_t m_hashMask = 0;
    int32_t m_tileCount = 0;
    NavMeshTile** m_hash = nullptr;
    NavMeshTile* m_freeTiles = nullptr;
    NavMeshTile* m_tiles = nullptr;
    int32_t m_saltBits = 0;
    int32_t m_tileBits = 0;
    int32_t m_polygonBits = 0;
    uint32_t m_changeCounter = 1;
    int32_t m_minTileX = INT32_MAX;
    int32_t m_minTileY = INT32_MAX;
    int32_t m_maxTileX = INT32_MIN;
    int32_t m_maxTileY = INT32_MIN;
};

// An edge as two (u, y) ends along the tile border (u is z for sides 0 and 4, x for 2 and 6), the end
// with the smaller u first.
void edgeSlabEnds(int side, const Vector3& va, const Vector3& vb, float outMin[2], float outMax[2]);
// True when two slabs share more than 2 x margin of u and their heights cross or come within 2 x climb
// at an end of the shared part.
bool edgeSlabsOverlap(const float aMin[2], const float aMax[2], const float bMin[2], const float bMax[2],
                      float margin, float climb);

// ---- reference lookups (inline: every query step makes several) ----

inline NavMeshTile* NavMesh::tileOfRef(NavPolygonRef ref) const {
    if (ref == 0) {
        return nullptr;
    }
    const uint32_t index = tileIndexOfRef(ref);
    if (index >= static_cast<uint32_t>(m_tileSlotCount) || m_tiles[index].salt != saltOfRef(ref)) {
        return nullptr;
    }
    return &m_tiles[index];
}

inline NavResultCode NavMesh::resolvePolygonRef(NavPolygonRef ref, const NavMeshTile** outTile,
                                                const NavMeshPolygon** outPolygon) const {
    if (ref == 0) {
        return kNavFailure;
    }
    const uint32_t index = tileIndexOfRef(ref);
    if (index >= static_cast<uint32_t>(m_tileSlotCount)) {
        return kNavFailure | kNavInvalidParam;
    }
    const NavMeshTile& tile = m_tiles[index];
    const uint32_t polygon = polygonIndexOfRef(ref);
    if (tile.salt != saltOfRef(ref) || tile.header == nullptr ||
        polygon >= static_cast<uint32_t>(tile.header->polygonCount)) {
        return kNavFailure | kNavInvalidParam;
    }
    *outTile = &tile;
    *outPolygon = &tile.polygons[polygon];
    return kNavSuccess;
}

inline void NavMesh::resolvePolygonRefUnchecked(NavPolygonRef ref, const NavMeshTile** outTile,
                                                const NavMeshPolygon** outPolygon) const {
    const NavMeshTile& tile = m_tiles[tileIndexOfRef(ref)];
    *outTile = &tile;
    *outPolygon = &tile.polygons[polygonIndexOfRef(ref)];
}

inline bool NavMesh::isValidPolygonRef(NavPolygonRef ref) const {
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    return navSucceeded(resolvePolygonRef(ref, &tile, &polygon));
}

NavMesh* createNavMesh();
void destroyNavMesh(NavMesh* mesh);

// The directions of a tile's eight neighbours, indexed by side.
inline constexpr int kNavSideOffsetX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
inline constexpr int kNavSideOffsetY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

} // namespace vireo
