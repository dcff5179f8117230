// Box queries over the polygons of tiles, the nearest polygon inside one tile and the closest point on a
// polygon's surface.

#include "navigation/mesh/NavGeometry.h"
#include "navigation/mesh/NavMesh.h"

#include <algorithm>

namespace vireo {

namespace {

// Finds the polygons whose bounds touch a box and passes them to a visitor in batches, each from a
// single tile. A query over all tiles turns the box into a range of tile cells, visits the tiles
// in each cell, and searches every tile through its bounds tree, or polygon by polygon if it has
// none. The nearest-polygon search is one such visitor: it measures the true 3D distance to each
// candidate's surface and keeps the smallest. A batch has to be finished after the last add, or
// its remaining polygons are never delivered.
constexpr int kNavPolygonBatchSize = 32;

// A tile cell as one key that sorts as the cell walk visits: by z row, then by x (offset to be unsigned
// below the row's bits).
constexpr int64_t kPolygonQueryCellRow = int64_t{1} << 32;
constexpr int64_t kPolygonQueryCellOffsetX = int64_t{1} << 31;

// The offset makes the x part non-negative and smaller than one row, so it cannot spill into y.
// Cell (-3, 2) becomes 2 rows plus 2^31 - 3, which sorts just before (-2, 2) and after any cell of
// row 1.
int64_t polygonQueryCellKey(int32_t x, int32_t y) {
    return int64_t{y} * kPolygonQueryCellRow + (int64_t{x} + kPolygonQueryCellOffsetX);
}
int32_t polygonQueryCellX(int64_t key) {
    return static_cast<int32_t>((key & (kPolygonQueryCellRow - 1)) - kPolygonQueryCellOffsetX);
}
// The low 32 bits hold a non-negative x part, so the arithmetic shift returns y exactly, for
// negative rows too.
int32_t polygonQueryCellY(int64_t key) {
    return static_cast<int32_t>(key >> 32);
}

// Collects polygons of one tile and hands them to the visitor 32 at a time.
struct NavPolygonBatch {
    const NavMeshTile* tile;
    PolygonBatchVisitor& visitor;
    NavPolygonRef refs[kNavPolygonBatchSize];
    const NavMeshPolygon* polygons[kNavPolygonBatchSize];
    int count = 0;

    void add(NavPolygonRef ref, const NavMeshPolygon* polygon) {
        // Flushing happens before a new entry is stored, so a full batch waits until the next add
        // or finish.
        if (count == kNavPolygonBatchSize) {
            visitor.consider(tile, refs, polygons, count);
            count = 0;
        }
        refs[count] = ref;
        polygons[count] = polygon;
        ++count;
    }
    void finish() {
        if (count > 0) {
            visitor.consider(tile, refs, polygons, count);
        }
    }
};

// Maps a world coordinate to the tile's 16-bit grid after clamping it to the tile's bounds. The
// bias of 1 lifts an upper limit by a step, because the conversion truncates.
uint16_t polygonQueryQuantize(float value, float minimum, float maximum, float origin, float factor,
                              float bias) {
    value = value < minimum ? minimum : (value > maximum ? maximum : value);
    const float q = (value - origin) * factor + bias;
    // The tile's bounds and factor come from the blob: keep the conversion inside uint16.
    if (!(q >= 0.0f)) {
        return 0;
    }
    return q >= 65535.0f ? 65535 : static_cast<uint16_t>(q);
}

// Runs through the bounds tree without a stack: nodes lie in depth-first order, and an inner node
// stores how far to jump to get past its subtree.
void polygonQueryWalkTree(const NavMeshTile* tile, const Vector3& qmin, const Vector3& qmax,
                          NavPolygonBatch& batch, NavPolygonRef base) {
    const NavMeshTileHeader& header = *tile->header;
    const float factor = header.boundsQuantization;
    const Vector3& bmin = header.boundsMin;
    const Vector3& bmax = header.boundsMax;
    // Lower limits are rounded down to even and upper ones up to odd, so quantizing can widen the
    // box but not shrink it. With origin 10 and factor 4, a coordinate of 12.6 scales to 10.4 and
    // gives 10 as lower and 11 as upper limit.
    const uint16_t lo[3] = {
        static_cast<uint16_t>(polygonQueryQuantize(qmin.x, bmin.x, bmax.x, bmin.x, factor, 0) & 0xFFFE),
        static_cast<uint16_t>(polygonQueryQuantize(qmin.y, bmin.y, bmax.y, bmin.y, factor, 0) & 0xFFFE),
        static_cast<uint16_t>(polygonQueryQuantize(qmin.z, bmin.z, bmax.z, bmin.z, factor, 0) & 0xFFFE)};
    const uint16_t hi[3] = {
        static_cast<uint16_t>(polygonQueryQuantize(qmax.x, bmin.x, bmax.x, bmin.x, factor, 1) | 1),
        static_cast<uint16_t>(polygonQueryQuantize(qmax.y, bmin.y, bmax.y, bmin.y, factor, 1) | 1),
        static_cast<uint16_t>(polygonQueryQuantize(qmax.z, bmin.z, bmax.z, bmin.z, factor, 1) | 1)};
    int32_t i = 0;
    while (i < header.boundsNodeCount) {
        const NavMeshBoundsNode& node = tile->boundsNodes[i];
        bool overlap = true;
        for (int axis = 0; axis < 3; ++axis) {
            overlap = overlap && node.quantizedMax[axis] >= lo[axis] && node.quantizedMin[axis] <= hi[axis];
        }
        // The sign of index tells the node types apart: zero or more is a leaf's polygon index, a
        // negative value an inner node's skip. An index of -5 on a node outside the box moves 5
        // nodes on, while a leaf or an overlapping node moves on by one.
        const bool leaf = node.index >= 0;
        if (leaf && overlap) {
            batch.add(base | static_cast<NavPolygonRef>(node.index), &tile->polygons[node.index]);
        }
        // The loader checked that every skip ends inside the node section.
        i += (overlap || leaf) ? 1 : -node.index;
    }
}

// The fallback for tiles without a tree computes each ground polygon's bounds from its vertices.
// It compares boxes, not shapes, so a polygon can be reported although the query box touches just
// an empty corner of its bounds. Touching sides count as overlap.
void polygonQueryScanPolygons(const NavMeshTile* tile, const Vector3& qmin, const Vector3& qmax,
                              NavPolygonBatch& batch, NavPolygonRef base) {
    for (int32_t i = 0; i < tile->header->polygonCount; ++i) {
        const NavMeshPolygon& polygon = tile->polygons[i];
        if (polygon.kind() != kNavPolygonKindGround) {
            continue;
        }
        Vector3 pmin = tile->vertices[polygon.vertices[0]];
        Vector3 pmax = pmin;
        for (int v = 1; v < polygon.vertexCount; ++v) {
            minVector3InPlace(pmin, tile->vertices[polygon.vertices[v]]);
            maxVector3InPlace(pmax, tile->vertices[polygon.vertices[v]]);
        }
        if (qmin.x <= pmax.x && qmax.x >= pmin.x && qmin.y <= pmax.y && qmax.y >= pmin.y &&
            qmin.z <= pmax.z && qmax.z >= pmin.z) {
            batch.add(base | static_cast<NavPolygonRef>(i), &polygon);
        }
    }
}

} // namespace

// Visits nothing for a null tile or one without a header. The extents are half sizes, and tile
// polygon indices are combined with the tile's base ref to form full refs.
void NavMesh::collectPolygonsInBox(const NavMeshTile* tile, const Vector3& centre, const Vector3& extents,
                                   PolygonBatchVisitor& visitor) const {
    if (tile == nullptr || tile->header == nullptr) {
        return;
    }
    const Vector3 qmin = centre - extents;
    const Vector3 qmax = centre + extents;
    NavPolygonBatch batch{tile, visitor};
    const NavPolygonRef base = refOfTile(tile);
    if (tile->boundsNodes != nullptr) {
        polygonQueryWalkTree(tile, qmin, qmax, batch, base);
    } else {
        polygonQueryScanPolygons(tile, qmin, qmax, batch, base);
    }
    batch.finish();
}

void NavMesh::collectPolygonsInBoxAllTiles(const Vector3& centre, const Vector3& extents,
                                           PolygonBatchVisitor& visitor) const {
    if (m_tileCount == 0 || !navPointFinite(centre) || !navPointFinite(extents)) {
        return;
    }
    int32_t minX, minY, maxX, maxY;
    tileCoordinatesOf(centre - extents, minX, minY);
    tileCoordinatesOf(centre + extents, maxX, maxY);
    // Clamping to the range of known tiles keeps a large box from walking cells that cannot hold
    // any; an empty range afterwards means the box misses the mesh.
    minX = minX < m_minTileX ? m_minTileX : minX;
    minY = minY < m_minTileY ? m_minTileY : minY;
    maxX = maxX > m_maxTileX ? m_maxTileX : maxX;
    maxY = maxY > m_maxTileY ? m_maxTileY : maxY;
    if (minX > maxX || minY > maxY) {
        return;
    }
    // Widened to 64 bits before subtracting, since the span between two 32-bit coordinates may not
    // fit in 32. A 10 by 10 range with 12 tiles loaded is 100 cells, so the search starts from the
    // tiles instead.
    const uint64_t cells = (uint64_t(int64_t{maxX} - minX) + 1) * (uint64_t(int64_t{maxY} - minY) + 1);
    if (cells > static_cast<uint64_t>(m_tileCount)) {
        // A box over more cells than there are tiles (a tiny tile size, tiles far apart, a huge box): the
        // cells that hold tiles are found from the tiles, so the walk grows with the tiles loaded.
        collectPolygonsInOccupiedCells(minX, minY, maxX, maxY, centre, extents, visitor);
        return;
    }
    // 64-bit counters let the loops end even if a maximum is the largest 32-bit value, where a
    // 32-bit counter would overflow.
    for (int64_t y = minY; y <= maxY; ++y) {
        for (int64_t x = minX; x <= maxX; ++x) {
            collectPolygonsInCell(static_cast<int32_t>(x), static_cast<int32_t>(y), centre, extents, visitor);
        }
    }
}

// A cell can hold several tiles, and each is searched as its own batch.
void NavMesh::collectPolygonsInCell(int32_t x, int32_t y, const Vector3& centre, const Vector3& extents,
                                    PolygonBatchVisitor& visitor) const {
    NavMeshTile* tiles[kNavMaxTilesPerCell];
    const int count = collectTilesAt(x, y, tiles, kNavMaxTilesPerCell);
    for (int i = 0; i < count; ++i) {
        collectPolygonsInBox(tiles[i], centre, extents, visitor);
    }
}

// Collects the cells of the loaded tiles within range, then visits them as the plain walk would,
// so visitors that keep the first of equal results behave alike on both paths. If the temporary
// array cannot be allocated, nothing is visited.
void NavMesh::collectPolygonsInOccupiedCells(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY,
                                             const Vector3& centre, const Vector3& extents,
                                             PolygonBatchVisitor& visitor) const {
    // The occupied cells in range, in the order of the cell walk (rows of z, then x), each once.
    auto* cells =
        static_cast<int64_t*>(allocateNavigation(sizeof(int64_t) * static_cast<size_t>(m_tileCount)));
    if (cells == nullptr) {
        return;
    }
    int32_t cellCount = 0;
    // The second condition keeps the writes inside the array, which has room for m_tileCount keys.
    for (int32_t i = 0; i < m_tileSlotCount && cellCount < m_tileCount; ++i) {
        const NavMeshTileHeader* header = m_tiles[i].header;
        if (header != nullptr && header->tileX >= minX && header->tileX <= maxX && header->tileY >= minY &&
            header->tileY <= maxY) {
            cells[cellCount++] = polygonQueryCellKey(header->tileX, header->tileY);
        }
    }
    // Sorting both sets the visiting order and puts equal keys side by side, as std::unique needs.
    // Without removing duplicates, a cell with two tiles would be visited twice and each of its
    // tiles reported twice.
    std::sort(cells, cells + cellCount);
    const int64_t* end = std::unique(cells, cells + cellCount);
    for (const int64_t* cell = cells; cell != end; ++cell) {
        collectPolygonsInCell(polygonQueryCellX(*cell), polygonQueryCellY(*cell), centre, extents, visitor);
    }
    freeNavigation(cells);
}

// Searches the surface in three dimensions, unlike the XZ method that fixes x and z first, so on a
// slope the two can return different points.
void closestPointOnPolygonDetail(const NavMeshTile* tile, const NavMeshPolygon* polygon, const Vector3& point,
                                 Vector3& outClosest) {
    float best = kNavFarAway;
    outClosest = point;
    auto consider = [&](const Vector3& a, const Vector3& b, const Vector3& c) {
        const Vector3 candidate = closestPointOnTriangle(point, a, b, c);
        const float d = distanceSquared3(candidate, point);
        if (d < best) {
            best = d;
            outClosest = candidate;
        }
    };
    if (polygon->kind() != kNavPolygonKindGround) {
        // An off-mesh link polygon is the segment between its two end vertices.
        const Vector3& a = tile->vertices[polygon->vertices[0]];
        const Vector3& b = tile->vertices[polygon->vertices[1]];
        const Vector3 ab = b - a;
        const float lengthSquared = dotVector3(ab, ab);
        // Projects the point onto the link and clamps it to the ends: t = 1.4 becomes 1 and gives
        // b. A link of zero length uses t = 0, which avoids the division and gives a.
        float t = lengthSquared > 0.0f ? dotVector3(point - a, ab) / lengthSquared : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        outClosest = scaleAddVector3(a, ab, t);
        return;
    }
    if ((tile->header->flags & kNavTileFlagNoDetailMeshes) != 0) {
        // Without detail meshes the polygon itself is the surface, taken as a fan of triangles
        // around vertex 0.
        for (int i = 2; i < polygon->vertexCount; ++i) {
            consider(tile->vertices[polygon->vertices[0]], tile->vertices[polygon->vertices[i - 1]],
                     tile->vertices[polygon->vertices[i]]);
        }
        return;
    }
    const NavMeshDetailMesh& mesh = tile->detailMeshes[polygon - tile->polygons];
    auto vertexOf = [&](uint16_t code) -> const Vector3& {
        return code < polygon->vertexCount
                   ? tile->vertices[polygon->vertices[code]]
                   : tile->detailVertices[mesh.firstDetailVertex + (code - polygon->vertexCount)];
    };
    for (uint32_t t = 0; t < mesh.detailTriangleCount; ++t) {
        const NavMeshDetailTriangle& triangle = tile->detailTriangles[mesh.firstDetailTriangle + t];
        consider(vertexOf(triangle.vertices[0]), vertexOf(triangle.vertices[1]),
                 vertexOf(triangle.vertices[2]));
    }
}

// Applies no filter, and the strict comparison keeps the earlier polygon when two are equally
// near. The running best carries over from one batch to the next.
void NearestPolygonCollector::consider(const NavMeshTile* tile, const NavPolygonRef* refs,
                                       const NavMeshPolygon* const* polygons, int count) {
    for (int i = 0; i < count; ++i) {
        Vector3 closest;
        closestPointOnPolygonDetail(tile, polygons[i], centre, closest);
        const float d = distanceSquared3(closest, centre);
        if (d < nearestDistanceSquared) {
            nearestDistanceSquared = d;
            nearestRef = refs[i];
            nearestPoint = closest;
        }
    }
}

// Returns 0 when no polygon's bounds meet the box, and then leaves outNearestPoint as it was. The
// box picks the candidates, but the nearest point itself may lie outside it.
NavPolygonRef NavMesh::nearestPolygonInTile(const NavMeshTile* tile, const Vector3& centre,
                                            const Vector3& extents, Vector3* outNearestPoint) const {
    NearestPolygonCollector collector(centre);
    collectPolygonsInBox(tile, centre, extents, collector);
    if (outNearestPoint != nullptr && collector.nearestRef != 0) {
        *outNearestPoint = collector.nearestPoint;
    }
    return collector.nearestRef;
}

} // namespace vireo
