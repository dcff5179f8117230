// Hull polygons: coplanar regions of the hull's triangles found through their adjacency, each region's
// outline chained into a corner loop, the polygon records with their touching outward planes and
// projection ranges, the fan re-triangulation, the convexity check, and polygons given by the caller.
#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/cooking/ConvexHullCooker.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/foundation/cooking/TriangleAdjacency.h"
#include "physics-sdk/foundation/cooking/TripleReducer.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// Starting values of a polygon's projection range, beyond any coordinate.
constexpr float kPolygonsProjectionStart = 1.0e30f;

// Appends words and tells whether they all arrived (the array leaves itself unchanged when it cannot grow).
bool polygonsAppend(GrowableArray& array, const uint32_t* words, uint32_t n) {
    const uint32_t before = array.count;
    array.append(words, n);
    return array.count == before + n;
}

// Takes its word by value, so a word read out of the array being extended stays valid while the
// array grows.
bool polygonsPush(GrowableArray& array, uint32_t word) {
    return polygonsAppend(array, &word, 1);
}

// Removes pair `index` (two words) by moving the last pair into its place.
void polygonsRemovePair(GrowableArray& pairs, uint32_t index) {
    // Needs at least one pair: with none, the unsigned index of the last pair would wrap. The
    // order of the pairs is not kept, so a caller that walks them has to search again after a
    // removal.
    const uint32_t last = pairs.count / 2 - 1;
    pairs.data[2 * index] = pairs.data[2 * last];
    pairs.data[2 * index + 1] = pairs.data[2 * last + 1];
    pairs.count -= 2;
}

// The pairs are undirected: 3 7 and 7 3 are the same edge. Two triangles sharing an edge may list
// its ends in either order, so both orders have to match.
bool polygonsSamePair(const uint32_t* a, const uint32_t* b) {
    return (a[0] == b[0] && a[1] == b[1]) || (a[0] == b[1] && a[1] == b[0]);
}

// Drops both copies of every pair listed twice (an edge inside the region, seen from both sides).
void polygonsRemoveInteriorEdges(GrowableArray& pairs) {
    // A removal moves pairs about, so the scan starts over after each one and ends with a pass
    // that finds no match. An edge listed three times loses two copies and keeps one.
    bool removed = true;
    while (removed) {
        removed = false;
        const uint32_t n = pairs.count / 2;
        for (uint32_t i = 0; i < n && !removed; ++i) {
            for (uint32_t j = i + 1; j < n; ++j) {
                if (!polygonsSamePair(pairs.data + 2 * i, pairs.data + 2 * j)) {
                    continue;
                }
                if (pairs.count < 4) {
                    reportInvalidOperation("fewer than two outline pairs are left to remove", __FILE__,
                                           __LINE__);
                }
                // The later pair goes first. With five pairs, i = 1 and j = 4, removing i first
                // would move pair 4 into slot 1 and leave j past the end.
                polygonsRemovePair(pairs, j);
                polygonsRemovePair(pairs, i);
                removed = true;
                break;
            }
        }
    }
}

// Takes the range over all hull vertices, not just the polygon's own corners, and leaves the
// plane's d out of it. It has to run after the normals have their final direction, since turning a
// normal around swaps and negates the two ends of its range.
void polygonsSetProjections(ConvexHullData& hull) {
    for (uint32_t p = 0; p < hull.polygonCount; ++p) {
        HullPolygon& polygon = hull.polygons[p];
        // The range starts inside out, so the first vertex sets both ends. A hull without vertices
        // keeps the inverted range.
        polygon.minProjection = kPolygonsProjectionStart;
        polygon.maxProjection = -kPolygonsProjectionStart;
        for (uint32_t v = 0; v < hull.vertexCount; ++v) {
            const float d = polygon.plane.normal.dot(hull.vertices[v]);
            polygon.minProjection = d < polygon.minProjection ? d : polygon.minProjection;
            polygon.maxProjection = d > polygon.maxProjection ? d : polygon.maxProjection;
        }
    }
}

// Negating both parts keeps the same surface and swaps its front and back; negating the normal
// alone would move the plane to the other side of the origin.
void polygonsNegatePlane(Plane& plane) {
    plane.normal.negateInPlace();
    plane.d = -plane.d;
}

// Turns a polygon whose plane has the centroid in front of it around; reports one that stays so.
void polygonsFaceAwayFromCentroid(HullPolygon& polygon, const Vector3& centroid) {
    // Corner order and plane are turned together, since the winding has to keep agreeing with the
    // normal. A centroid exactly on the plane counts as behind it and changes nothing.
    if (polygon.plane.distanceTo(centroid) > 0.0f) {
        reverseBytes(polygon.vertexCount, polygon.corners);
        polygonsNegatePlane(polygon.plane);
        if (polygon.plane.distanceTo(centroid) > 0.0f) {
            reportInvalidOperation("the hull's centroid lies in front of a polygon", __FILE__, __LINE__);
        }
    }
}

// The polygon records and the corner list for the given total corner count, the old ones freed.
bool polygonsAllocate(ConvexHullData& hull, uint32_t count, uint32_t corners) {
    // The count drops to zero before the old records go, so a failure further down leaves a hull
    // that reads as having no polygons, with both pointers null.
    hull.polygonCount = 0;
    freeScratch(hull.polygons);
    freeScratch(hull.polygonVertexIndices);
    hull.polygonVertexIndices = nullptr;
    hull.polygons =
        static_cast<HullPolygon*>(allocateScratch(sizeof(HullPolygon) * count + 1, kHullPolygonsFlags));
    if (hull.polygons == nullptr) {
        return false;
    }
    std::memset(hull.polygons, 0, sizeof(HullPolygon) * count);
    // Corner indices take one byte each, which limits the hull to vertex indices 0 to 255. The
    // extra byte keeps the request above zero when there are no corners.
    hull.polygonVertexIndices = static_cast<uint8_t*>(allocateScratch(corners + 1, kHullCornersFlags));
    if (hull.polygonVertexIndices == nullptr) {
        freeScratch(hull.polygons);
        hull.polygons = nullptr;
        return false;
    }
    hull.polygonCount = count;
    return true;
}

// Orients the polygon like the first triangle of its region, then makes its plane touch the hull.
void polygonsOrientAndTouch(ConvexHullData& hull, HullPolygon& polygon, uint32_t firstTriangle) {
    // An empty region arrives here with the triangle count as its first triangle, so it takes the
    // reporting branch and keeps the direction its loop happened to have.
    if (firstTriangle >= hull.triangleCount) {
        reportInvalidOperation("a region names a triangle past the hull's triangles", __FILE__, __LINE__);
    } else {
        const uint32_t* t = hull.triangles + 3 * static_cast<size_t>(firstTriangle);
        Plane own;
        Plane::computeFromPoints(own, hull.vertices[t[0]], hull.vertices[t[1]], hull.vertices[t[2]]);
        // The loop was chained from whichever pair came first, so its direction is arbitrary. The
        // source triangle's winding decides: opposed normals mean the loop runs the wrong way
        // round.
        if (own.normal.dot(polygon.plane.normal) < 0.0f) {
            polygonsNegatePlane(polygon.plane);
            reverseBytes(polygon.vertexCount, polygon.corners);
        }
    }
    // The plane arrives with the average offset of its corners, so some vertices may lie in front
    // of it. Taking the smallest d pushes it outward until none does. With normal (0, 0, 1),
    // corner heights 1 and 1.01 and an average d of -1.005, d becomes -1.01 and the higher corner
    // lies exactly on the plane.
    for (uint32_t v = 0; v < hull.vertexCount; ++v) {
        const float d = -polygon.plane.normal.dot(hull.vertices[v]);
        polygon.plane.d = d < polygon.plane.d ? d : polygon.plane.d;
    }
}

} // namespace

// Works on a copy, strips the interior edges, then follows shared ends from pair to pair and
// appends the corners to the loop. A closed outline ends with its first corner again: the pairs 0
// 1, 2 1, 2 0 give 0 1 2 0. No remaining pairs is a success that leaves the loop as it was. An
// outline that uses up its pairs without returning to the start also gives true, so the caller
// compares the two ends.
bool chainEdgeLoop(GrowableArray& loop, const GrowableArray& edgePairs) {
    GrowableArray pairs;
    if (!polygonsAppend(pairs, edgePairs.data, edgePairs.count)) {
        return false;
    }
    polygonsRemoveInteriorEdges(pairs);
    if (pairs.count < 2) {
        return true;
    }
    uint32_t current = pairs.data[1];
    if (!polygonsPush(loop, pairs.data[0]) || !polygonsPush(loop, current)) {
        return false;
    }
    polygonsRemovePair(pairs, 0);
    while (pairs.count >= 2) {
        uint32_t found = pairs.count / 2;
        for (uint32_t i = 0; i < pairs.count / 2; ++i) {
            if (pairs.data[2 * i] == current || pairs.data[2 * i + 1] == current) {
                found = i;
                break;
            }
        }
        // Pairs remain but none touches the current corner: the outline has a gap or consists of
        // more than one loop, as around a hole.
        if (found == pairs.count / 2) {
            return false;
        }
        current = pairs.data[2 * found] == current ? pairs.data[2 * found + 1] : pairs.data[2 * found];
        if (!polygonsPush(loop, current)) {
            return false;
        }
        polygonsRemovePair(pairs, found);
    }
    return true;
}

// Sums a cross term over the edges, so corners that are not exactly coplanar still give a balanced
// normal. Before normalizing, the sum has twice the polygon's area as its length: the unit square
// (0,0), (1,0), (1,1), (0,1) at z = 0 gives (0, 0, 2), so counterclockwise corners face the
// viewer.
bool computePolygonPlane(Plane& plane, uint32_t cornerCount, const uint8_t* corners,
                         const Vector3* vertices) {
    if (cornerCount == 0 || corners == nullptr || vertices == nullptr) {
        return false;
    }
    Vector3 n{0.0f, 0.0f, 0.0f};
    Vector3 sum{0.0f, 0.0f, 0.0f};
    // Starting from the last corner brings the closing edge into the sum.
    const Vector3* previous = &vertices[corners[cornerCount - 1]];
    for (uint32_t k = 0; k < cornerCount; ++k) {
        const Vector3& p = *previous;
        const Vector3& c = vertices[corners[k]];
        n.x += (p.y - c.y) * (p.z + c.z);
        n.y += (p.z - c.z) * (p.x + c.x);
        n.z += (p.x - c.x) * (p.y + c.y);
        sum.addInPlace(c);
        previous = &c;
    }
    n.normalize();
    plane.normal = n;
    // The plane passes through the average of the corners, so single corners may lie slightly to
    // either side of it.
    plane.d = -n.dot(sum) / static_cast<float>(cornerCount);
    return true;
}

// Both outputs are runs of a length followed by that many words: corners in loops, triangle
// indices in regions, with matching positions in the two lists. The count and the lists are added
// to and not reset, so the caller passes them in empty.
bool ConvexHullCooker::extractPolygonLoops(uint32_t& polygonCount, GrowableArray& loops,
                                           GrowableArray* regions) {
    if (hull->triangles == nullptr) {
        reportInvalidOperation("the hull has no triangle list", __FILE__, __LINE__);
        return false;
    }
    TriangleAdjacency adjacency;
    AdjacencyDescription description;
    description.triangleCount = hull->triangleCount;
    description.triangles32 = hull->triangles;
    description.vertices = hull->vertices;
    description.activeAngle = kHullPolygonAngle;
    // An edge without a second triangle means an open surface, whose regions would have no
    // dependable outline, so such a hull is refused.
    if (!adjacency.build(description) || adjacency.countBoundaryEdges() != 0) {
        return false;
    }
    auto* visited = static_cast<uint8_t*>(allocateScratch(hull->triangleCount, kScratchFlagsCallScratch));
    if (visited == nullptr) {
        return false;
    }
    std::memset(visited, 0, hull->triangleCount);
    bool ok = true;
    GrowableArray region;
    GrowableArray pairs;
    GrowableArray loop;
    for (uint32_t start = 0; ok && start < hull->triangleCount; ++start) {
        if (visited[start] != 0) {
            continue;
        }
        region.clear();
        pairs.clear();
        loop.clear();
        collectSmoothRegion(region, adjacency.links, start, visited);
        for (uint32_t r = 0; r < region.count && ok; ++r) {
            const uint32_t* t = hull->triangles + 3 * static_cast<size_t>(region.data[r]);
            const TriangleLink* links = adjacency.links + 3 * static_cast<size_t>(region.data[r]);
            // Row k has to hold the ends of the edge that link k describes; in another order the
            // active bits would select the wrong sides.
            const uint32_t sides[3][2] = {{t[0], t[1]}, {t[0], t[2]}, {t[1], t[2]}};
            for (uint32_t link = 0; link < 3 && ok; ++link) {
                // Active links mark the sides where the region stops. Sides towards a triangle of
                // the same region are inactive and stay out of the outline.
                if ((links[link] & kActiveLinkBit) != 0) {
                    ok = polygonsAppend(pairs, sides[link], 2);
                }
            }
        }
        if (ok && !chainEdgeLoop(loop, pairs)) {
            reportInvalidOperation("a polygon outline does not chain into one loop", __FILE__, __LINE__);
            ok = false;
        }
        if (!ok) {
            break;
        }
        if (loop.count == 0 || loop.data[0] != loop.data[loop.count - 1]) {
            reportInvalidOperation("a polygon outline does not end where it started", __FILE__, __LINE__);
        }
        // The repeated closing corner is dropped: the loop 0 1 2 0 is stored as 3 0 1 2.
        const uint32_t n = loop.count == 0 ? 0 : loop.count - 1;
        ok = polygonsPush(loops, n) && polygonsAppend(loops, loop.data, n);
        ++polygonCount;
        if (ok && regions != nullptr) {
            ok = polygonsPush(*regions, region.count) && polygonsAppend(*regions, region.data, region.count);
        }
    }
    freeScratch(visited);
    return ok;
}

// The order matters. The region indices refer to the triangle list as it was when the loops were
// extracted, so orientation has to finish before triangulatePolygons replaces that list, and the
// projections need the final normals.
bool ConvexHullCooker::buildPolygons() {
    GrowableArray loops;
    GrowableArray regions;
    uint32_t count = 0;
    hull->polygonCount = 0;
    if (!extractPolygonLoops(count, loops, &regions)) {
        return false;
    }
    // Each polygon spends one word on its length, so the rest are corners: the six quads of a cube
    // make 30 words and 24 corners.
    const uint32_t corners = loops.count - count;
    if (!polygonsAllocate(*hull, count, corners)) {
        return false;
    }
    Vector3 centroid{0.0f, 0.0f, 0.0f};
    hull->computeCentroid(centroid);
    uint32_t loopAt = 0;
    uint32_t regionAt = 0;
    uint8_t* nextCorner = hull->polygonVertexIndices;
    for (uint32_t p = 0; p < count; ++p) {
        HullPolygon& polygon = hull->polygons[p];
        const uint32_t n = loops.data[loopAt++];
        if (n < 3) {
            reportInvalidOperation("a polygon has fewer than three corners", __FILE__, __LINE__);
        }
        // Polygons do not own their corners; they point into the hull's shared corner list, one
        // run after another.
        polygon.corners = nextCorner;
        polygon.vertexCount = static_cast<uint16_t>(n);
        for (uint32_t k = 0; k < n; ++k) {
            nextCorner[k] = static_cast<uint8_t>(loops.data[loopAt++]);
        }
        nextCorner += n;
        computePolygonPlane(polygon.plane, n, polygon.corners, hull->vertices);
        const uint32_t regionSize = regions.data[regionAt];
        polygonsOrientAndTouch(*hull, polygon,
                               regionSize > 0 ? regions.data[regionAt + 1] : hull->triangleCount);
        regionAt += 1 + regionSize;
        polygonsFaceAwayFromCentroid(polygon, centroid);
    }
    polygonsSetProjections(*hull);
    return triangulatePolygons();
}

// Cuts each polygon into a fan around its first corner, n corners giving n - 2 triangles: 4 5 6 7
// becomes 4 5 6 and 4 6 7. The old triangle list stays in place until the new one is complete.
bool ConvexHullCooker::triangulatePolygons() {
    uint32_t counted = 0;
    for (uint32_t p = 0; p < hull->polygonCount; ++p) {
        counted += hull->polygons[p].vertexCount >= 2 ? hull->polygons[p].vertexCount - 2u : 0u;
    }
    auto* fan = static_cast<uint32_t*>(
        allocateScratch(sizeof(uint32_t) * 3 * (size_t(counted) + 1), kHullTrianglesFlags));
    if (fan == nullptr) {
        return false;
    }
    uint32_t kept = 0;
    for (uint32_t p = 0; p < hull->polygonCount; ++p) {
        const HullPolygon& polygon = hull->polygons[p];
        for (uint32_t l = 2; l < polygon.vertexCount; ++l) {
            const uint32_t t[3] = {polygon.corners[0], polygon.corners[l - 1], polygon.corners[l]};
            Vector3 a, b, across;
            hull->vertices[t[1]].subtractInto(a, hull->vertices[t[0]]);
            hull->vertices[t[2]].subtractInto(b, hull->vertices[t[0]]);
            a.crossInto(across, b);
            // Only an exactly zero cross product drops a triangle, as with three corners on a line
            // or a repeated corner; thin ones are kept.
            if (!across.isZero()) {
                std::memcpy(fan + 3 * size_t(kept), t, sizeof(t));
                ++kept;
            }
        }
    }
    freeScratch(hull->triangles);
    hull->triangles = fan;
    hull->triangleCount = kept;
    // Dropped triangles leave spare room, so the list is copied into a block of its own size. If
    // that allocation fails, the hull still owns the larger block with a matching count.
    if (kept < counted) {
        auto* exact = static_cast<uint32_t*>(
            allocateScratch(sizeof(uint32_t) * 3 * (size_t(kept) + 1), kHullTrianglesFlags));
        if (exact == nullptr) {
            return false;
        }
        std::memcpy(exact, fan, sizeof(uint32_t) * 3 * size_t(kept));
        freeScratch(fan);
        hull->triangles = exact;
    }
    Vector3 centroid{0.0f, 0.0f, 0.0f};
    hull->computeCentroid(centroid);
    // Reversed fans are corrected triangle by triangle, so the winding faces away from the
    // centroid whatever the direction of the polygon's corners.
    for (uint32_t i = 0; i < hull->triangleCount; ++i) {
        uint32_t* t = hull->triangles + 3 * size_t(i);
        Plane plane;
        Plane::computeFromPoints(plane, hull->vertices[t[0]], hull->vertices[t[1]], hull->vertices[t[2]]);
        if (plane.distanceTo(centroid) > 0.0f) {
            flipTriangle(t);
        }
    }
    return true;
}

bool ConvexHullCooker::verifyConvexity() {
    if (hull->vertexCount == 0 || hull->triangleCount == 0 || hull->polygonCount < 3) {
        return false;
    }
    for (uint32_t p = 0; p < hull->polygonCount; ++p) {
        const HullPolygon& polygon = hull->polygons[p];
        for (uint32_t v = 0; v < hull->vertexCount; ++v) {
            const uint8_t low = static_cast<uint8_t>(v);
            // A polygon's own corners are exempt: a plane through the average of slightly uneven
            // corners may have some of them in front. The byte search relies on vertex indices
            // fitting in one byte.
            if (std::memchr(polygon.corners, low, polygon.vertexCount) != nullptr) {
                continue;
            }
            if (polygon.plane.distanceTo(hull->vertices[v]) > kHullConvexityTolerance) {
                return false;
            }
        }
    }
    return true;
}

// The list holds each polygon as a length and its corners: 3 0 1 2 4 0 1 2 3 is a triangle and a
// quad, 7 corners in all. Unlike buildPolygons, this has no source triangle to orient by, leaves
// the planes at their average offset and does not touch the triangle list.
bool ConvexHullCooker::storeCallerPolygons(uint32_t count, const uint32_t* list, const uint8_t* flags) {
    uint32_t corners = 0;
    for (uint32_t p = 0, at = 0; p < count; ++p) {
        corners += list[at];
        at += 1 + list[at];
    }
    if (!polygonsAllocate(*hull, count, corners)) {
        return false;
    }
    Vector3 centroid{0.0f, 0.0f, 0.0f};
    hull->computeCentroid(centroid);
    uint8_t* nextCorner = hull->polygonVertexIndices;
    const uint32_t* word = list;
    for (uint32_t p = 0; p < count; ++p) {
        HullPolygon& polygon = hull->polygons[p];
        const uint32_t n = *word++;
        if (n < 3) {
            reportInvalidOperation("a caller's polygon has fewer than three corners", __FILE__, __LINE__);
        }
        polygon.corners = nextCorner;
        polygon.vertexCount = static_cast<uint16_t>(n);
        for (uint32_t k = 0; k < n; ++k) {
            nextCorner[k] = static_cast<uint8_t>(*word++);
        }
        nextCorner += n;
        computePolygonPlane(polygon.plane, n, polygon.corners, hull->vertices);
        polygonsFaceAwayFromCentroid(polygon, centroid);
    }
    polygonsSetProjections(*hull);
    // The flags are optional, one byte per polygon. The records were zeroed on allocation, so
    // polygons without a mark keep a clear bit.
    for (uint32_t p = 0; p < count && flags != nullptr; ++p) {
        if (flags[p] != 0) {
            hull->polygons[p].flags |= kHullPolygonFlagged;
        }
    }
    return true;
}

} // namespace vireo::physicssdk
