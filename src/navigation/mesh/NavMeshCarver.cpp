/*
 * Cuts convex obstacle hulls out of a tile's polygons and rebuilds what is left as convex pieces
 * with shared vertices. Hull planes are built relative to the tile centre, so the vertices given
 * to the carver must use that same centre. Tile vertices and source polygons go in first; carving
 * then takes one hull at a time: clip the polygon to the hull, cover the rest with triangles,
 * merge them and weld their corners through a hash of grid cells. Polygons and source indices live
 * in two parallel arrays that must change together. Finishing comes last, because it renumbers the
 * vertices and leaves the hash behind.
 */
#include "navigation/mesh/NavMeshCarver.h"

#include "core/memory/MemoryLabel.h"

#include <cmath>
#include <cstring>

namespace vireo {

// ---- obstacle hulls ----

namespace {

// -1.0 for a negative component, else 1.0.
Vector3 carverSignOf(const Vector3& v) {
    // Zero counts as positive, which does no harm: that component of the normal adds nothing to
    // the plane's offset.
    return Vector3{v.x < 0 ? -1.0f : 1.0f, v.y < 0 ? -1.0f : 1.0f, v.z < 0 ? -1.0f : 1.0f};
}

// The face plane of normal n through the face centre, pushed out by the agent's size toward n.
NavHullPlane carverFacePlane(const Vector3& n, const Vector3& faceCentre, float padRadius, float padHeight) {
    // The plane moves out by |n.x| x padRadius + |n.y| x padHeight + |n.z| x padRadius. For n =
    // (0.6, 0, 0.8) and a radius of 0.5 that is 0.3 + 0.4 = 0.7.
    const Vector3 g = carverSignOf(n);
    const Vector3 pad{g.x * padRadius, g.y * padHeight, g.z * padRadius};
    const Vector3 point = pad + faceCentre;
    return NavHullPlane{n, -dotVector3(n, point)};
}

// The normal must point out of the hull: a point p with dot(normal, p) + d above 0 counts as
// outside.
void carverAddPlane(NavObstacleHull& hull, const Vector3& normal, const Vector3& point) {
    hull.planes[hull.planeCount++] = NavHullPlane{normal, -dotVector3(normal, point)};
}

Vector3 carverColumn(const Matrix4x4& m, int k) {
    return Vector3{m.at(0, k), m.at(1, k), m.at(2, k)};
}

float carverComponent(const Vector3& v, int k) {
    return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

} // namespace

// Gives two planes per box axis, plus two for each world axis that no box face is aligned with, so
// 6 to 12 in all. On false the hull has no planes and must not be carved with, since clipping by
// no planes would leave every polygon wholly inside.
bool buildObstacleHull(const Matrix4x4& matrix, const Vector3& halfExtents, const Vector3& boundsMin,
                       const Vector3& boundsMax, const Vector3& tileCentre, float padRadius, float padHeight,
                       NavObstacleHull& out) {
    out.planeCount = 0;
    const Vector3 p = Vector3{matrix.at(0, 3), matrix.at(1, 3), matrix.at(2, 3)} - tileCentre;
    bool covered[3] = {false, false, false};
    for (int k = 0; k < 3; ++k) {
        const Vector3 column = carverColumn(matrix, k);
        const float length = lengthVector3(column);
        // Written as a negated test so that a NaN length is refused too, before the division by
        // length below.
        if (!(length > kNavHullZeroAxisLength)) {
            out.planeCount = 0;
            return false;
        }
        // The half extent is scaled by the raw column, so the matrix scale counts, while the
        // normal is the unit column: column (2, 0, 0) with half extent 0.5 gives s = (1, 0, 0) and
        // n = (1, 0, 0).
        const Vector3 s = column * carverComponent(halfExtents, k);
        const Vector3 n = column / length;
        out.planes[out.planeCount++] = carverFacePlane(-n, p - s, padRadius, padHeight);
        out.planes[out.planeCount++] = carverFacePlane(n, p + s, padRadius, padHeight);
        for (int axis = 0; axis < 3; ++axis) {
            covered[axis] = covered[axis] || std::fabs(carverComponent(n, axis)) > kNavHullAlignmentThreshold;
        }
    }
    // Padded slanted faces meet farther out than the padded bounds, so the bounds trim them. A
    // square of half size 1 turned by 45 degrees with radius 0.5 would reach x = 1.41 + 1.0 =
    // 2.41; its bounds plane stops it at 1.41 + 0.5 = 1.91.
    const Vector3 low = boundsMin - tileCentre;
    const Vector3 high = boundsMax - tileCentre;
    if (!covered[0]) {
        carverAddPlane(out, Vector3{-1, 0, 0}, Vector3{low.x - padRadius, low.y, low.z});
        carverAddPlane(out, Vector3{1, 0, 0}, Vector3{high.x + padRadius, high.y, high.z});
    }
    if (!covered[1]) {
        carverAddPlane(out, Vector3{0, -1, 0}, Vector3{low.x, low.y - padHeight, low.z});
        carverAddPlane(out, Vector3{0, 1, 0}, high);
    }
    if (!covered[2]) {
        carverAddPlane(out, Vector3{0, 0, -1}, Vector3{low.x, low.y, low.z - padRadius});
        carverAddPlane(out, Vector3{0, 0, 1}, Vector3{high.x, high.y, high.z + padRadius});
    }
    return true;
}

// ---- welding ----

namespace {

// Weld hash factors of the integer cell coordinates.
constexpr int64_t kCarverHashX = 835;
constexpr int64_t kCarverHashZ = 799;
constexpr int64_t kCarverHashY = 1983;
// Masking works as a remainder only while the bucket count is a power of two.
constexpr uint32_t kCarverBucketMask = kNavCarverBucketCount - 1;
// Cell coordinates are clamped here before they become integers (a far or NaN point must not overflow).
constexpr double kCarverCellCoordinateLimit = 1.0e15;

// Rounds to the nearest cell, halves upward: value 0.3 with cell 0.25 gives floor(1.2 + 0.5) = 1,
// the grid point 0.25.
int64_t carverCellCoordinate(float value, float cell) {
    double q = std::floor(static_cast<double>(value) / cell + 0.5);
    if (!(q == q)) {
        q = 0; // NaN
    }
    q = q < -kCarverCellCoordinateLimit ? -kCarverCellCoordinateLimit : q;
    q = q > kCarverCellCoordinateLimit ? kCarverCellCoordinateLimit : q;
    return static_cast<int64_t>(q);
}

} // namespace

// The cell is one over a whole number, so whole units fall on the grid. If tileWidth x
// kNavCarverCellFraction is 0.03, 33.3 is cut to 33 and the cell is 1/33, as long as the upper
// limit allows 33.
float navCarverCellSize(float tileWidth) {
    // A wide tile would make trunc(1 / (w x f)) zero (and its inverse infinite): a cell is at most a unit.
    const double cellsPerUnit = 1.0 / (static_cast<double>(tileWidth) * kNavCarverCellFraction);
    double whole = std::trunc(cellsPerUnit);
    if (!(whole >= 1.0)) {
        whole = 1.0;
    }
    whole = whole > kNavCarverMaxCellsPerUnit ? kNavCarverMaxCellsPerUnit : whole;
    return static_cast<float>(1.0 / whole);
}

NavMeshCarver::NavMeshCarver(float tileWidth)
    : m_polygons(kMemLabelNavigation), m_vertices(kMemLabelNavigation), m_sourceIndex(kMemLabelNavigation),
      m_cellSize(navCarverCellSize(tileWidth)) {
    // Filling with 0xFF bytes marks every bucket and chain entry as empty, which relies on
    // kNavCarverNoVertex being the index with all bits set.
    std::memset(m_bucketHeads, 0xFF, sizeof(m_bucketHeads));
    std::memset(m_bucketChain, 0xFF, sizeof(m_bucketChain));
}

// Position and bucket both come from the same integer cell, so points that round to one cell get
// identical coordinates and can be compared with ==. Cell (1, 1, 0) hashes to 835 - 1983 = -1148,
// whose low 12 bits are 2948.
NavCarverSnap NavMeshCarver::snapVertex(const Vector3& p) const {
    const int64_t qx = carverCellCoordinate(p.x, m_cellSize);
    const int64_t qy = carverCellCoordinate(p.y, m_cellSize);
    const int64_t qz = carverCellCoordinate(p.z, m_cellSize);
    // Unsigned arithmetic: the products wrap instead of overflowing; only the low 12 bits are kept.
    const uint64_t hash = static_cast<uint64_t>(qx) * static_cast<uint64_t>(kCarverHashX) +
                          static_cast<uint64_t>(qz) * static_cast<uint64_t>(kCarverHashZ) -
                          static_cast<uint64_t>(qy) * static_cast<uint64_t>(kCarverHashY);
    NavCarverSnap snap;
    snap.position = Vector3{static_cast<float>(qx) * m_cellSize, static_cast<float>(qy) * m_cellSize,
                            static_cast<float>(qz) * m_cellSize};
    snap.bucket = static_cast<uint32_t>(hash) & kCarverBucketMask;
    return snap;
}

// Pushes the vertex at the head of its bucket, so a search meets the newest vertex first. The
// chain is indexed by vertex and must stay in step with m_vertices.
void NavMeshCarver::linkVertex(uint16_t index, uint32_t bucket) {
    m_bucketChain[index] = m_bucketHeads[bucket];
    m_bucketHeads[bucket] = index;
}

// Returns the vertex already on the snapped point, or appends one. Different cells can share a
// bucket, hence the comparison of positions. When the pool is full a known point is still found; a
// new one sets m_overflowed and gives kNavCarverNoVertex.
uint16_t NavMeshCarver::addVertex(const Vector3& p) {
    const NavCarverSnap snap = snapVertex(p);
    for (uint16_t v = m_bucketHeads[snap.bucket]; v != kNavCarverNoVertex; v = m_bucketChain[v]) {
        if (m_vertices[v] == snap.position) {
            return v;
        }
    }
    if (m_vertices.size() >= static_cast<size_t>(kNavCarverMaxVertices)) {
        m_overflowed = true;
        return kNavCarverNoVertex;
    }
    const auto index = static_cast<uint16_t>(m_vertices.size());
    m_vertices.push_back(snap.position);
    linkVertex(index, snap.bucket);
    return index;
}

// Appends without looking for an equal vertex, so that the tile's own numbering holds: on an empty
// carver the first call gets index 0, the next 1, even when both snap to the same point. Add all
// of these before any carving.
void NavMeshCarver::addTileVertex(const Vector3& p) {
    if (m_vertices.size() >= static_cast<size_t>(kNavCarverMaxVertices)) {
        m_overflowed = true;
        return;
    }
    const NavCarverSnap snap = snapVertex(p);
    const auto index = static_cast<uint16_t>(m_vertices.size());
    m_vertices.push_back(snap.position);
    linkVertex(index, snap.bucket);
}

void NavMeshCarver::reserve(int32_t vertexCount, int32_t polygonCount) {
    m_vertices.reserve(static_cast<size_t>(vertexCount > 0 ? vertexCount : 0));
    m_polygons.reserve(static_cast<size_t>(polygonCount > 0 ? polygonCount : 0));
    m_sourceIndex.reserve(static_cast<size_t>(polygonCount > 0 ? polygonCount : 0));
}

// The indices must name vertices already added, and count must fit the polygon's vertex array. The
// polygon and its source are pushed together to keep the two arrays parallel.
void NavMeshCarver::addSourcePolygon(const uint16_t* vertexIndices, int count, int32_t source) {
    NavCarvePolygon polygon{};
    polygon.vertexCount = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        polygon.vertices[i] = vertexIndices[i];
    }
    m_polygons.push_back(polygon);
    m_sourceIndex.push_back(source);
}

void NavMeshCarver::addCarvedPolygon(const NavCarverPiece& piece, int32_t source) {
    NavCarvePolygon polygon{};
    polygon.vertexCount = static_cast<uint8_t>(piece.count);
    polygon.carved = 1;
    for (int i = 0; i < piece.count; ++i) {
        // Welding here makes neighbouring pieces share vertex indices, and the neighbour search
        // pairs edges by index alone.
        polygon.vertices[i] = addVertex(piece.points[i]);
    }
    m_polygons.push_back(polygon);
    m_sourceIndex.push_back(source);
}

// ---- clipping ----

int NavMeshCarver::clipPolygonByPlane(NavCarverClipPolygon& polygon, const NavHullPlane& plane,
                                      int planeIndex) const {
    // Returns 1 when the polygon is empty or wholly outside, -1 when nothing needs cutting, and 0
    // when it was replaced by its inner part, which then has at least one corner. Only 0 changes
    // the polygon.
    const int n = polygon.count;
    float distance[kNavCarverClipCapacity];
    float lowest = 0;
    float highest = 0;
    for (int i = 0; i < n; ++i) {
        float d = dotVector3(plane.normal, polygon.points[i]) + plane.d;
        // Corners within one cell of the plane count as lying on it. Otherwise a cut could make
        // slivers thinner than the weld grid, which would collapse when snapped.
        d = std::fabs(d) < m_cellSize ? 0.0f : d;
        distance[i] = d;
        lowest = i == 0 || d < lowest ? d : lowest;
        highest = i == 0 || d > highest ? d : highest;
    }
    if (n == 0) {
        return 1;
    }
    if (highest < 0) {
        return -1;
    }
    if (lowest > 0) {
        return 1;
    }
    // A single point that gets here lies on the plane, so it stays as it is.
    if (n == 1) {
        return -1;
    }
    // A provenance names the edge that arrives at a corner: the index of the uncut corner where
    // that edge ends, or this flag with the index of the plane the edge lies on. The plane index
    // must not reach the flag bit.
    const auto made = static_cast<uint8_t>(kNavCarverMadeByPlane | planeIndex);
    // The result is built apart because the loop still reads the old corners.
    NavCarverClipPolygon clipped;
    auto emit = [&clipped](const Vector3& point, uint8_t provenance) {
        if (clipped.count < kNavCarverClipCapacity) {
            clipped.points[clipped.count] = point;
            clipped.provenance[clipped.count] = provenance;
            ++clipped.count;
        }
    };
    int previous = n - 1;
    for (int current = 0; current < n; previous = current, ++current) {
        const Vector3& P = polygon.points[previous];
        const Vector3& C = polygon.points[current];
        const float dp = distance[previous];
        const float dc = distance[current];
        // Coming back inside: the edge arriving at this crossing runs along the plane, so the
        // plane is its provenance. With dc = -1 and dp = 3 the crossing lies 1/4 of the way from C
        // to P.
        if (dc < 0 && dp > 0) {
            emit(C + (P - C) * (-dc / (dp - dc)), made);
        } else if (dc > 0 && dp < 0) {
            // Going outside: the arriving edge is still the old one towards C, so the crossing
            // takes C's provenance although C itself is dropped.
            emit(P + (C - P) * (-dp / (dc - dp)), polygon.provenance[current]);
        }
        if (dc <= 0) {
            // A corner on the plane that is reached from outside also ends an edge along the
            // plane, so it is marked as made by it.
            emit(C, dp > 0 && dc == 0 ? made : polygon.provenance[current]);
        }
    }
    polygon = clipped;
    return 0;
}

// The loop index becomes the plane number in the provenance, so the subtraction must be given the
// same hull with its planes in the same order.
void NavMeshCarver::clipPolygonByHull(NavCarverClipPolygon& polygon, const NavObstacleHull& hull) const {
    for (int k = 0; k < hull.planeCount; ++k) {
        if (clipPolygonByPlane(polygon, hull.planes[k], k) == 1) {
            polygon.count = 0;
            return;
        }
    }
}

// ---- subtraction ----

namespace {

bool carverTriangleDegenerate(const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 cross = crossVector3(b - a, c - a);
    return cross.x == 0 && cross.y == 0 && cross.z == 0;
}

} // namespace

bool NavMeshCarver::keepTriangle(Vector3 a, Vector3 b, Vector3 c, bool snapA, bool snapB,
                                 DynamicArray<NavCarverPiece>& out) const {
    // Tested before snapping as well as after: snapping can give a flat triangle a false area, and
    // can flatten a thin one.
    if (carverTriangleDegenerate(a, b, c)) {
        return false;
    }
    // Only points made by clipping need the snap. Uncut corners come from the vertex pool and
    // already lie on the grid.
    a = snapA ? snapVertex(a).position : a;
    b = snapB ? snapVertex(b).position : b;
    if (carverTriangleDegenerate(a, b, c)) {
        return false;
    }
    NavCarverPiece piece;
    piece.points[0] = a;
    piece.points[1] = b;
    piece.points[2] = c;
    piece.count = 3;
    out.push_back(piece);
    return true;
}

void NavMeshCarver::subtractHull(const NavCarverClipPolygon& uncut, const NavCarverClipPolygon& intersection,
                                 const NavObstacleHull& hull, DynamicArray<NavCarverPiece>& out) const {
    // Example in x-z: the square (0,0), (0,4), (4,4), (4,0) against a hull covering x up to 2.
    // Clipping gives (2,0) made by the plane, (0,0), (0,4) and (2,4). The plane triangle is (2,0),
    // (2,4), (4,4), and the forward fan adds (2,0), (4,4), (4,0); together they cover the
    // remaining 2 by 4 strip.
    const int n = uncut.count;
    const int m = intersection.count;
    const Vector3* O = uncut.points;
    const Vector3* I = intersection.points;
    // One flag per uncut edge, named by the corner where it ends. It is set when part of the edge
    // lies in the intersection or a fan has covered it, so no two fans take the same edge.
    bool used[kNavCarverClipCapacity] = {};
    for (int j = 0; j < m; ++j) {
        if ((intersection.provenance[j] & kNavCarverMadeByPlane) == 0 && intersection.provenance[j] < n) {
            used[intersection.provenance[j]] = true;
        }
    }
    // The hull touches the polygon in one point. Fanning from it over the uncut edges gives the
    // whole area back; if the point is a corner, the two edges that meet there give flat triangles
    // and drop out.
    if (m == 1) {
        for (int k = 0; k < n; ++k) {
            if (!used[k]) {
                keepTriangle(I[0], O[k], O[(k + 1) % n], true, false, out);
            }
        }
        return;
    }
    int first[kNavCarverClipCapacity];
    int last[kNavCarverClipCapacity];
    for (int j = 0; j < m; ++j) {
        first[j] = -1;
        last[j] = -1;
    }
    // The part beyond each plane that made an intersection vertex: a triangle from that vertex's edge on
    // the plane to the uncut vertex farthest beyond it.
    for (int j = 0; j < m; ++j) {
        const uint8_t provenance = intersection.provenance[j];
        if ((provenance & kNavCarverMadeByPlane) == 0) {
            continue;
        }
        const int planeIndex = provenance & ~kNavCarverMadeByPlane;
        if (planeIndex >= hull.planeCount) {
            continue;
        }
        // Equally far corners resolve to the lowest index, so the choice is repeatable.
        const int o = findFarthestVertex(hull.planes[planeIndex], O, n);
        if (o < 0) {
            continue;
        }
        const int before = (j + m - 1) % m;
        first[j] = o;
        last[before] = o;
        keepTriangle(I[j], I[before], O[o], true, true, out);
    }
    // Fans from each such vertex over the uncut boundary up to the next one's farthest vertex, and back
    // from that farthest vertex. The backward fan also runs from a vertex that no plane made (the point
    // where the boundary left the hull): it covers the uncut corners between that point and the next
    // plane's farthest vertex, which no forward fan reaches.
    for (int j = 0; j < m; ++j) {
        if (first[j] >= 0) {
            // last[j] can be -1, and then only a used edge or a refused triangle ends the walk.
            // Each step marks an edge, so it cannot go round more than once.
            for (int current = first[j]; current != last[j];) {
                const int next = (current + 1) % n;
                if (used[next] || !keepTriangle(I[j], O[current], O[next], true, false, out)) {
                    break;
                }
                used[next] = true;
                current = next;
            }
        }
        if (last[j] >= 0 && last[j] != first[j]) {
            // Runs after the forward fan and shares its flags, so it takes only edges still
            // uncovered.
            for (int current = last[j]; current != first[j];) {
                const int previous = (current + n - 1) % n;
                if (used[current] || !keepTriangle(I[j], O[previous], O[current], true, false, out)) {
                    break;
                }
                used[current] = true;
                current = previous;
            }
        }
    }
}

// ---- merging ----

namespace {

// The x-z turn of the corner a, b, c (positive for the tiles' winding).
float carverCornerTurn(const Vector3& a, const Vector3& b, const Vector3& c) {
    return (b.z - a.z) * (c.x - a.x) - (c.z - a.z) * (b.x - a.x);
}

} // namespace

// Looks at x and z only and ignores height. Straight corners fail as well, because each turn must
// exceed the epsilon; so does a NaN.
bool isPolygonConvex(const Vector3* points, int count) {
    for (int i = 0; i < count; ++i) {
        const Vector3& a = points[(i + count - 1) % count];
        const Vector3& b = points[i];
        const Vector3& c = points[(i + 1) % count];
        if (!(carverCornerTurn(a, b, c) > kNavCarverConvexEpsilon)) {
            return false;
        }
    }
    return true;
}

// Returns -1 when no point is strictly beyond the plane.
int findFarthestVertex(const NavHullPlane& plane, const Vector3* points, int count) {
    int farthest = -1;
    float best = 0;
    for (int i = 0; i < count; ++i) {
        const float d = dotVector3(plane.normal, points[i]) + plane.d;
        if (d > best) {
            best = d;
            farthest = i;
        }
    }
    return farthest;
}

bool NavMeshCarver::tryMergePolygons(const NavCarverPiece& a, const NavCarverPiece& b, NavCarverPiece& out) {
    const int na = a.count;
    const int nb = b.count;
    // The shared edge's two corners are counted in both pieces, so the result has na + nb - 2
    // corners: two triangles make 4, and 6 is the most accepted.
    if (na < 3 || nb < 3 || na + nb - 2 > 6) {
        return false;
    }
    int ia = -1;
    int ib = -1;
    for (int i = 0; i < na && ia < 0; ++i) {
        for (int j = 0; j < nb; ++j) {
            // Pieces wind the same way, so a shared edge runs in opposite directions in the two.
            // The exact comparison needs both pieces to use identical coordinates for its ends.
            if (a.points[i] == b.points[(j + 1) % nb] && a.points[(i + 1) % na] == b.points[j]) {
                ia = i;
                ib = j;
                break;
            }
        }
    }
    if (ia < 0) {
        return false;
    }
    // The two corners where the shared edge disappears must still turn the right way.
    const Vector3& beforeA = a.points[(ia + na - 1) % na];
    const Vector3& afterB = b.points[(ib + 2) % nb];
    const Vector3& beforeB = b.points[(ib + nb - 1) % nb];
    const Vector3& afterA = a.points[(ia + 2) % na];
    if (!(carverCornerTurn(beforeA, a.points[ia], afterB) > 0) ||
        !(carverCornerTurn(beforeB, a.points[(ia + 1) % na], afterA) > 0)) {
        return false;
    }
    // Takes each piece's corners from the end of the shared edge round to just before its last
    // corner, so both shared corners enter once. For the two triangles of the strip example this
    // gives (2,0), (2,4), (4,4), (4,0).
    NavCarverPiece merged;
    for (int k = 0; k < na - 1; ++k) {
        merged.points[merged.count++] = a.points[(ia + 1 + k) % na];
    }
    for (int k = 0; k < nb - 1; ++k) {
        merged.points[merged.count++] = b.points[(ib + 1 + k) % nb];
    }
    if (!isPolygonConvex(merged.points, merged.count)) {
        return false;
    }
    out = merged;
    return true;
}

void NavMeshCarver::mergePieces(DynamicArray<NavCarverPiece>& pieces) {
    for (size_t j = 0; j < pieces.size(); ++j) {
        NavCarverPiece current = pieces[j];
        // Going from the back, erasing k moves only pieces already tried. The current piece grows
        // during the pass, and those it refused earlier are not tried again for it.
        for (size_t k = pieces.size() - 1; k > j; --k) {
            NavCarverPiece merged;
            if (tryMergePolygons(current, pieces[k], merged)) {
                current = merged;
                pieces.erase(k);
            }
        }
        pieces[j] = current;
    }
}

// ---- carving ----

bool NavMeshCarver::carvePolygon(int32_t polygonIndex, const NavObstacleHull& hull,
                                 DynamicArray<NavCarverPiece>& pieces) {
    const NavCarvePolygon& polygon = m_polygons[polygonIndex];
    NavCarverClipPolygon uncut;
    uncut.count = polygon.vertexCount;
    for (int i = 0; i < polygon.vertexCount; ++i) {
        uncut.points[i] = m_vertices[polygon.vertices[i]];
        // At the start each corner's arriving edge is the uncut edge that ends there.
        uncut.provenance[i] = static_cast<uint8_t>(i);
    }
    NavCarverClipPolygon intersection = uncut;
    clipPolygonByHull(intersection, hull);
    // False leaves the polygon alone. True with no pieces means the hull covers it wholly: no
    // plane made a corner, so no triangle is made and the polygon simply disappears.
    if (intersection.count == 0) {
        return false;
    }
    pieces.clear();
    subtractHull(uncut, intersection, hull, pieces);
    mergePieces(pieces);
    return true;
}

bool NavMeshCarver::carve(const NavObstacleHull* hulls, int hullCount) {
    bool cut = false;
    DynamicArray<NavCarverPiece> pieces(kMemLabelNavigation);
    for (int h = 0; h < hullCount; ++h) {
        // The count is fixed before the loop, so pieces of this hull are not tested against it
        // again, only against later hulls.
        const size_t existing = m_polygons.size();
        size_t front = 0;
        for (size_t c = 0; c < existing; ++c) {
            if (!carvePolygon(static_cast<int32_t>(c), hulls[h], pieces)) {
                continue;
            }
            cut = true;
            // Read before the slot is overwritten. A piece cut again by a later hull thus still
            // names the first source polygon.
            const int32_t source = m_sourceIndex[c];
            // The cut polygon's slot takes the first polygon not yet removed; the removed ones gather at
            // the front and go at once after the hull.
            m_polygons[c] = m_polygons[front];
            m_sourceIndex[c] = m_sourceIndex[front];
            ++front;
            for (const NavCarverPiece& piece : pieces) {
                addCarvedPolygon(piece, source);
            }
        }
        if (front > 0) {
            m_polygons.erase(0, front);
            m_sourceIndex.erase(0, front);
        }
    }
    return cut;
}

// ---- finishing ----

void NavMeshCarver::compactVertices() {
    // Drops vertices that no polygon uses and numbers the others by first use: a first polygon
    // with corners 7, 3, 9 gets 0, 1, 2. The weld buckets keep the old numbers, so no vertex may
    // be welded after this.
    const size_t count = m_vertices.size();
    DynamicArray<uint16_t> remap(kMemLabelNavigation);
    remap.resize(count, kNavCarverNoVertex);
    DynamicArray<Vector3> kept(kMemLabelNavigation);
    kept.reserve(count);
    for (NavCarvePolygon& polygon : m_polygons) {
        for (int i = 0; i < polygon.vertexCount; ++i) {
            const uint16_t old = polygon.vertices[i];
            if (old >= count) {
                continue; // an overflowed weld; the carve is thrown away
            }
            if (remap[old] == kNavCarverNoVertex) {
                remap[old] = static_cast<uint16_t>(kept.size());
                kept.push_back(m_vertices[old]);
            }
            polygon.vertices[i] = remap[old];
        }
    }
    m_vertices.swap(kept);
}

void NavMeshCarver::buildNeighbours() {
    // Edges are listed per smaller end vertex; an edge of the opposite direction pairs with a listed one.
    struct CarverEdge {
        // The larger end vertex; the smaller one is the index of the list the edge is in.
        uint16_t other;
        int32_t polygon;
        int32_t edge;
        int32_t next;
    };
    const size_t vertexCount = m_vertices.size();
    DynamicArray<int32_t> firstEdge(kMemLabelNavigation);
    firstEdge.resize(vertexCount, -1);
    DynamicArray<CarverEdge> edges(kMemLabelNavigation);
    for (size_t p = 0; p < m_polygons.size(); ++p) {
        NavCarvePolygon& polygon = m_polygons[p];
        for (int e = 0; e < polygon.vertexCount; ++e) {
            // 0 means no neighbour, so neighbours are stored as polygon index + 1: polygon 4 is
            // written as 5.
            polygon.neighbours[e] = 0;
            const uint16_t a = polygon.vertices[e];
            const uint16_t b = polygon.vertices[(e + 1) % polygon.vertexCount];
            // Only edges that run from the smaller to the larger index are listed; the second pass
            // looks up those that run the other way.
            if (a < b && a < vertexCount) {
                edges.push_back(CarverEdge{b, static_cast<int32_t>(p), e, firstEdge[a]});
                firstEdge[a] = static_cast<int32_t>(edges.size() - 1);
            }
        }
    }
    for (size_t p = 0; p < m_polygons.size(); ++p) {
        NavCarvePolygon& polygon = m_polygons[p];
        for (int e = 0; e < polygon.vertexCount; ++e) {
            const uint16_t a = polygon.vertices[e];
            const uint16_t b = polygon.vertices[(e + 1) % polygon.vertexCount];
            if (a <= b || b >= vertexCount) {
                continue;
            }
            for (int32_t k = firstEdge[b]; k >= 0; k = edges[k].next) {
                CarverEdge& listed = edges[k];
                // Both ends must match, so edges that only partly overlap stay without a
                // neighbour.
                if (listed.other == a && listed.polygon != static_cast<int32_t>(p)) {
                    m_polygons[listed.polygon].neighbours[listed.edge] = static_cast<uint16_t>(p + 1);
                    polygon.neighbours[e] = static_cast<uint16_t>(listed.polygon + 1);
                    break;
                }
            }
        }
    }
}

void NavMeshCarver::finish() {
    // Compacting comes first, so the edge lists are sized and indexed by the final vertex numbers.
    compactVertices();
    buildNeighbours();
}

} // namespace vireo
