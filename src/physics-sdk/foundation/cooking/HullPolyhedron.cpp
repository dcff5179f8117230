// The plane-cropped inflated hull: hull planes and bevels, the box polyhedron, the crop by one plane with
// its cap, the consistency check and the greedy choice of the next plane.
#include "physics-sdk/foundation/cooking/HullPolyhedron.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace vireo::physicssdk {

// Shared by the crop, the consistency check and the plane choice as the distance at which a vertex
// counts as on a plane. polyStartBox sets it again from the size of each hull, under the cooking
// lock.
float hullPlaneEpsilon = kHullInitialPlaneEpsilon;
// In degrees. It is compared through its cosine, so two planes count as parallel when the dot
// product of their normals lies above that cosine.
float hullCoplanarAngle = kHullInitialCoplanarAngle;

namespace {

constexpr float kPolyDegreesToRadians = 3.14159265358979f / 180.0f;

// Half-edges of the box topology as (opposite, vertex, facet), four per facet.
constexpr HullEdge kPolyBoxEdges[24] = {
    {11, 0, 0}, {23, 1, 0}, {15, 3, 0}, {16, 2, 0}, {13, 6, 1}, {21, 7, 1}, {9, 5, 1},  {18, 4, 1},
    {19, 0, 2}, {6, 4, 2},  {20, 5, 2}, {0, 1, 2},  {22, 3, 3}, {4, 7, 3},  {17, 6, 3}, {2, 2, 3},
    {3, 0, 4},  {14, 2, 4}, {7, 6, 4},  {8, 4, 4},  {10, 1, 5}, {5, 5, 5},  {12, 7, 5}, {1, 3, 5},
};

// The classes of a vertex against a cutting plane, as bits so that a facet can keep their union.
constexpr uint8_t kPolyUnder = 1;
constexpr uint8_t kPolyOn = 2;
constexpr uint8_t kPolyOver = 4;

// Working-table limits of one crop.
constexpr uint32_t kPolyMaxVertices = 256;
// A crop that outgrows one of these tables raises the overflow flag and gives no result.
constexpr uint32_t kPolyMaxNewEdges = 512;
constexpr uint32_t kPolyMaxCapEdges = 512;
constexpr uint32_t kPolyMaxFacets = 128;
constexpr uint32_t kPolyMaxOldEdges = 480;
// Stands for "no index yet" in the vertex and half-edge maps, and for an entry or exit not yet
// found.
constexpr int32_t kPolyNone = -1;

float polyCosine(float degrees) {
    return std::cos(degrees * kPolyDegreesToRadians);
}

// Exact comparison is enough here, because a cap facet stores the cutting plane unchanged and the
// same plane is later looked up again.
bool polyPlanesEqual(const Plane& a, const Plane& b) {
    return a.normal.x == b.normal.x && a.normal.y == b.normal.y && a.normal.z == b.normal.z && a.d == b.d;
}

} // namespace

// ---- polyhedron records ----

bool HullPolyhedron::init(uint32_t vertexCount, uint32_t edgeCount, uint32_t facetCount) {
    // Reserves at least one element per array, so an empty polyhedron does not ask for zero
    // elements. The counts are set once all three reservations have succeeded.
    if (!vertices.reserve(vertexCount > 0 ? vertexCount : 1) ||
        !edges.reserve(edgeCount > 0 ? edgeCount : 1) || !facets.reserve(facetCount > 0 ? facetCount : 1)) {
        return false;
    }
    vertices.count = vertexCount;
    edges.count = edgeCount;
    facets.count = facetCount;
    return true;
}

void HullPolyhedron::release() {
    vertices.release();
    edges.release();
    facets.release();
}

// Accepts null, so callers can pass on a failed crop without a test. The arrays go first, since
// freeing the record alone would lose them.
void destroyPolyhedron(HullPolyhedron* polyhedron) {
    if (polyhedron != nullptr) {
        polyhedron->release();
        hullFree(polyhedron);
    }
}

namespace {

// The memory comes raw from hullAllocate, so the record is constructed in place. The counts are
// already set on return, but the caller has to fill in the elements.
HullPolyhedron* polyCreate(uint32_t vertexCount, uint32_t edgeCount, uint32_t facetCount) {
    auto* p = static_cast<HullPolyhedron*>(hullAllocate(sizeof(HullPolyhedron)));
    if (!VIREO_HULL_CHECK(p != nullptr)) {
        return nullptr;
    }
    new (p) HullPolyhedron();
    if (!p->init(vertexCount, edgeCount, facetCount)) {
        destroyPolyhedron(p);
        return nullptr;
    }
    return p;
}

} // namespace

HullPolyhedron* clonePolyhedron(const HullPolyhedron& source) {
    HullPolyhedron* p = polyCreate(source.vertices.count, source.edges.count, source.facets.count);
    if (p != nullptr) {
        std::memcpy(p->vertices.data, source.vertices.data, sizeof(Vector3) * source.vertices.count);
        std::memcpy(p->edges.data, source.edges.data, sizeof(HullEdge) * source.edges.count);
        std::memcpy(p->facets.data, source.facets.data, sizeof(Plane) * source.facets.count);
    }
    return p;
}

// Vertex i takes its maximum x, y and z from bits 2, 1 and 0 of i: vertex 6 is (max.x, max.y,
// min.z). kPolyBoxEdges depends on this numbering; its facet 0 lists 0, 1, 3, 2, the four corners
// with the minimum x.
HullPolyhedron* makeBoxPolyhedron(const Vector3& min, const Vector3& max) {
    HullPolyhedron* p = polyCreate(8, 24, 6);
    if (p == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < 8; ++i) {
        p->vertices.data[i].set((i & 4) != 0 ? max.x : min.x, (i & 2) != 0 ? max.y : min.y,
                                (i & 1) != 0 ? max.z : min.z);
    }
    std::memcpy(p->edges.data, kPolyBoxEdges, sizeof(kPolyBoxEdges));
    // Normals point out of the box and distances are positive outside: at x = min.x the first
    // plane gives -min.x + min.x = 0.
    p->facets.data[0].set(Vector3{-1.0f, 0.0f, 0.0f}, min.x);
    p->facets.data[1].set(Vector3{1.0f, 0.0f, 0.0f}, -max.x);
    p->facets.data[2].set(Vector3{0.0f, -1.0f, 0.0f}, min.y);
    p->facets.data[3].set(Vector3{0.0f, 1.0f, 0.0f}, -max.y);
    p->facets.data[4].set(Vector3{0.0f, 0.0f, -1.0f}, min.z);
    p->facets.data[5].set(Vector3{0.0f, 0.0f, 1.0f}, -max.z);
    return p;
}

HullPolyhedron* makeUnitCubePolyhedron() {
    return makeBoxPolyhedron(Vector3{0.0f, 0.0f, 0.0f}, Vector3{1.0f, 1.0f, 1.0f});
}

// ---- consistency ----

namespace {

// The half-edge after i around its facet.
uint32_t polyNextEdge(const HullPolyhedron& p, uint32_t i) {
    // Half-edges of one facet are stored as one unbroken run, and there is no stored link to the
    // next one. Past the end of the run the search goes back to its start: in the box, edge 4
    // follows edge 7. Code that builds edges has to keep the runs contiguous.
    const uint32_t next = i + 1;
    if (next < p.edges.count && p.edges.data[next].facet == p.edges.data[i].facet) {
        return next;
    }
    uint32_t first = i;
    while (first > 0 && p.edges.data[first - 1].facet == p.edges.data[i].facet) {
        --first;
    }
    return first;
}

// Twins have to name each other, and a twin has to start where its partner ends. In the box, edge
// 0 runs from vertex 0 to vertex 1, and its twin 11 starts at vertex 1.
bool polyTwinsLinked(const HullPolyhedron& p) {
    for (uint32_t i = 0; i < p.edges.count; ++i) {
        const int32_t twin = p.edges.data[i].opposite;
        // A half-edge whose partner was never emitted still carries -1, so a crop with an open
        // seam fails here.
        if (twin == 255 || twin < 0 || static_cast<uint32_t>(twin) >= p.edges.count) {
            return false;
        }
        const HullEdge& t = p.edges.data[twin];
        if (t.opposite != static_cast<int32_t>(i) || t.vertex != p.edges.data[polyNextEdge(p, i)].vertex) {
            return false;
        }
    }
    return true;
}

// The middle corner lies within the tolerance of the line through its neighbours (cross is
// (vj - vi) x (vk - vj)): which way such a corner turns is rounding, not shape, as it is for a vertex
// within the tolerance of a plane.
bool polyCornerWithinTolerance(const Vector3& vi, const Vector3& vj, const Vector3& vk,
                               const Vector3& cross) {
    // The cross product's length over the chord's length is the middle corner's distance from the
    // line. For (0,0,0), (5,0.001,0), (10,0,0) the cross product has length 0.01 and the chord 10,
    // giving 0.001. With a chord no longer than the tolerance the line has no usable direction, so
    // the distance to the first corner decides.
    Vector3 chord;
    vk.subtractInto(chord, vi);
    const float length = chord.length();
    if (length <= hullPlaneEpsilon) {
        Vector3 a;
        vj.subtractInto(a, vi);
        return a.length() <= hullPlaneEpsilon;
    }
    return cross.length() <= hullPlaneEpsilon * length;
}

// Two tests per half-edge: its start vertex lies on its facet's plane within the tolerance, and
// the corner after it turns the way the facet's normal demands, which makes the outline convex and
// correctly wound.
bool polyCornersOnFacets(const HullPolyhedron& p) {
    for (uint32_t i = 0; i < p.edges.count; ++i) {
        const HullEdge& e = p.edges.data[i];
        if (e.vertex >= p.vertices.count || e.facet >= p.facets.count) {
            return false;
        }
        const Plane& plane = p.facets.data[e.facet];
        const Vector3& vi = p.vertices.data[e.vertex];
        if (std::fabs(plane.distanceTo(vi)) > hullPlaneEpsilon) {
            return false;
        }
        const uint32_t j = polyNextEdge(p, i);
        const uint32_t k = polyNextEdge(p, j);
        // A facet of one or two half-edges comes straight back to its start and has no corner to
        // test.
        if (k == i) {
            continue;
        }
        const Vector3& vj = p.vertices.data[p.edges.data[j].vertex];
        const Vector3& vk = p.vertices.data[p.edges.data[k].vertex];
        Vector3 a, b, n;
        vj.subtractInto(a, vi);
        vk.subtractInto(b, vj);
        a.crossInto(n, b);
        if (polyCornerWithinTolerance(vi, vj, vk, n)) {
            continue;
        }
        if (n.lengthSquared() == 0.0f) {
            n.set(1.0f, 0.0f, 0.0f);
        } else {
            n.normalize();
        }
        // Written as a negation so that a dot product that is not a number also fails.
        if (!(n.dot(plane.normal) > 0.0f)) {
            return false;
        }
    }
    return true;
}

} // namespace

int32_t checkPolyhedron(const HullPolyhedron& polyhedron) {
    return polyTwinsLinked(polyhedron) && polyCornersOnFacets(polyhedron) ? 1 : 0;
}

// ---- the crop by one plane ----

namespace {

// The working state of one crop, used in a fixed order: classify, walkFacet for the facets in
// stored order, closeCap, result. New vertex indices put the under vertices first and the created
// ones after them. The source and the plane are held by reference and have to outlive the crop;
// the tables are not cleared on construction, so classify and the caller fill the ones that are
// read.
struct PolyCrop {
    const HullPolyhedron& source;
    const Plane& plane;
    uint8_t cls[kPolyMaxVertices];
    int32_t vertexMap[kPolyMaxVertices]; // new index of an under or on vertex, kPolyNone before
    uint32_t underCount = 0;
    Vector3 created[kPolyMaxVertices]; // on-plane vertices and cut points, in creation order
    uint32_t createdCount = 0;
    HullEdge edges[kPolyMaxNewEdges];
    uint32_t edgeCount = 0;
    int32_t edgeMap[kPolyMaxOldEdges];   // new half-edge of each old one
    uint32_t facetFirst[kPolyMaxFacets]; // range of each old facet's new half-edges
    uint32_t facetEnd[kPolyMaxFacets];
    Plane keptFacets[kPolyMaxFacets];
    uint32_t keptCount = 0;
    // Caps: start (entry) and end (exit) vertex and the along-cut half-edge each one twins.
    uint8_t capStart[kPolyMaxCapEdges];
    uint8_t capEnd[kPolyMaxCapEdges];
    uint32_t capTwin[kPolyMaxCapEdges];
    uint32_t capCount = 0;
    // Set when a table is full. The index 0 returned at that moment is a filler, so the half-edges
    // must not be used once this is set.
    bool overflow = false;

    float band; // vertices this close to the plane are on it

    PolyCrop(const HullPolyhedron& s, const Plane& p, float onBand) : source(s), plane(p), band(onBand) {}

    uint32_t totalVertices() const { return underCount + createdCount; }

    int32_t addVertex(const Vector3& v) {
        if (totalVertices() >= kHullNoVertex) {
            overflow = true;
            return 0;
        }
        created[createdCount++] = v;
        // The under vertices count in the index, so they all have to be numbered before the first
        // vertex is created: after 5 under vertices, the first created one gets index 5.
        return static_cast<int32_t>(totalVertices() - 1);
    }
    int32_t indexOfOldVertex(uint32_t v) {
        // Several facets may meet in one on-plane vertex. The map gives them all the same new
        // index instead of a copy each.
        if (vertexMap[v] == kPolyNone) {
            vertexMap[v] = addVertex(source.vertices.data[v]);
        }
        return vertexMap[v];
    }
    // Appends a half-edge starting at the given vertex. Its facet stays 0 until walkFacet knows
    // the facet's new number. An old edge of -1 marks an edge along the cut, which has no
    // predecessor to map.
    int32_t emit(int32_t oldEdge, int32_t vertex) {
        if (edgeCount >= kPolyMaxNewEdges) {
            overflow = true;
            return 0;
        }
        const uint32_t index = edgeCount++;
        edges[index] = HullEdge{-1, static_cast<uint8_t>(vertex), 0};
        if (oldEdge >= 0) {
            edgeMap[oldEdge] = static_cast<int32_t>(index);
            const int32_t twin = source.edges.data[oldEdge].opposite;
            // Linked when the second half of a pair is emitted, as only then do both new indices
            // exist. With box edges 0 and 11, emitting 0 leaves -1 and emitting 11 fills in both
            // sides.
            if (twin >= 0 && twin < oldEdge && edgeMap[twin] != kPolyNone) {
                edges[index].opposite = static_cast<int16_t>(edgeMap[twin]);
                edges[edgeMap[twin]].opposite = static_cast<int16_t>(index);
            }
        }
        return static_cast<int32_t>(index);
    }
    // The facet's new edge runs from exit to entry and its twin on the cap runs back from entry to
    // exit. The cap half is just recorded here; result appends it and links the two.
    void emitAlongCut(int32_t exitVertex, int32_t entryVertex) {
        const int32_t along = emit(-1, exitVertex);
        if (capCount >= kPolyMaxCapEdges) {
            overflow = true;
            return;
        }
        capStart[capCount] = static_cast<uint8_t>(entryVertex);
        capEnd[capCount] = static_cast<uint8_t>(exitVertex);
        capTwin[capCount] = static_cast<uint32_t>(along);
        ++capCount;
    }
    // The point where the old edge h crosses the cutting plane. It is the point common to the edge's two
    // facet planes and the cutting plane, but taken along the edge: two nearly parallel facets make the
    // three-plane solution ill-conditioned, the edge's end points do not.
    int32_t cutPoint(uint32_t a, uint32_t b) {
        const Vector3& pa = source.vertices.data[a];
        const Vector3& pb = source.vertices.data[b];
        const float da = plane.distanceTo(pa);
        const float db = plane.distanceTo(pb);
        // Used for an edge with one end under and one over the band, so da and db differ in sign
        // and the divisor is not zero. Distances -1 and 3 give t = -1 / -4 = 0.25, a quarter of
        // the way from a to b.
        const float t = da / (da - db);
        return addVertex(
            Vector3{pa.x + (pb.x - pa.x) * t, pa.y + (pb.y - pa.y) * t, pa.z + (pb.z - pa.z) * t});
    }
    void classify();
    void walkFacet(uint32_t facet, uint32_t first, uint32_t end);
    bool closeCap();
    HullPolyhedron* result();
};

// Under vertices are numbered here in source order; on-plane ones get an index when a kept edge
// first reaches them, and over ones never do. The classes under, on, over, under give the map 0,
// -1, -1, 1.
void PolyCrop::classify() {
    for (uint32_t v = 0; v < source.vertices.count; ++v) {
        const float d = plane.distanceTo(source.vertices.data[v]);
        cls[v] = d > band ? kPolyOver : (d < -band ? kPolyUnder : kPolyOn);
        vertexMap[v] = cls[v] == kPolyUnder ? static_cast<int32_t>(underCount++) : kPolyNone;
    }
}

// Goes once around the facet, keeping the parts under the plane. An edge leaving that side sets
// the exit, one coming back sets the entry, and whichever is found second also triggers the edge
// along the cut, which therefore lands between the leaving and the returning edge in the run.
// Edges with neither end under are dropped, so a side lying in the plane is replaced by an
// along-cut edge.
void PolyCrop::walkFacet(uint32_t facet, uint32_t first, uint32_t end) {
    int32_t entry = kPolyNone;
    int32_t exit = kPolyNone;
    uint8_t classes = 0;
    const uint32_t emittedFirst = edgeCount;
    for (uint32_t h = first; h < end && !overflow; ++h) {
        const uint32_t next = h + 1 < end ? h + 1 : first;
        const uint32_t a = source.edges.data[h].vertex;
        const uint32_t b = source.edges.data[next].vertex;
        const int32_t twin = source.edges.data[h].opposite;
        // The facet across this edge came earlier and kept its half, so the cut vertex already
        // exists. It has to be reused: computing it again would add a second vertex and leave the
        // seam open.
        const bool twinWalked = twin >= 0 && static_cast<uint32_t>(twin) < h && edgeMap[twin] != kPolyNone;
        classes |= cls[a];
        if (cls[a] == kPolyUnder && cls[b] == kPolyUnder) {
            emit(static_cast<int32_t>(h), vertexMap[a]);
        } else if (cls[a] == kPolyUnder) {
            emit(static_cast<int32_t>(h), vertexMap[a]);
            if (twinWalked) {
                // The twin runs the other way, from the cut back under the plane, so its start is
                // this edge's exit.
                exit = edges[edgeMap[twin]].vertex;
            } else {
                exit = cls[b] == kPolyOn ? indexOfOldVertex(b) : cutPoint(a, b);
            }
            // Equal entry and exit mean the facet just touches the plane at one vertex, and an
            // edge along the cut would have no length.
            if (entry != kPolyNone && entry != exit) {
                emitAlongCut(exit, entry);
            }
        } else if (cls[b] == kPolyUnder) {
            if (twinWalked) {
                // Here the twin starts at the under vertex, so the cut vertex is its end, the
                // start of the half-edge after it. That one may be the first of the run, hence the
                // wrap. The twin's facet is finished by now, so its range is known.
                const uint32_t twinFacet = source.edges.data[twin].facet;
                uint32_t after = static_cast<uint32_t>(edgeMap[twin]) + 1;
                if (after >= facetEnd[twinFacet]) {
                    after = facetFirst[twinFacet];
                }
                entry = edges[after].vertex;
            } else {
                entry = cls[a] == kPolyOn ? indexOfOldVertex(a) : cutPoint(a, b);
            }
            if (exit != kPolyNone && exit != entry) {
                emitAlongCut(exit, entry);
            }
            emit(static_cast<int32_t>(h), entry);
        }
    }
    // Stored under the old facet number, since later facets look it up through the facet of an old
    // twin.
    facetFirst[facet] = emittedFirst;
    facetEnd[facet] = edgeCount;
    // A facet with no corner under the plane disappears. The rest are renumbered without gaps, so
    // their half-edges get the new number here and not the old one.
    if ((classes & kPolyUnder) != 0 && !overflow) {
        if (keptCount >= kPolyMaxFacets) {
            overflow = true;
            return;
        }
        for (uint32_t i = emittedFirst; i < edgeCount; ++i) {
            edges[i].facet = static_cast<uint8_t>(keptCount);
        }
        keptFacets[keptCount++] = source.facets.data[facet];
    }
}

// Puts the cap half-edges in loop order; false when the loop does not close.
bool PolyCrop::closeCap() {
    // Each step looks for the edge that starts where edge k ends and swaps it into place k + 1.
    // The cap edges 0-1, 2-0, 1-2 become 0-1, 1-2, 2-0. The order is needed because a facet's run
    // has to follow its outline.
    for (uint32_t k = 0; k + 1 < capCount; ++k) {
        if (capStart[k + 1] == capEnd[k]) {
            continue;
        }
        uint32_t found = capCount;
        for (uint32_t j = k + 2; j < capCount; ++j) {
            if (capStart[j] == capEnd[k]) {
                found = j;
                break;
            }
        }
        if (found == capCount) {
            return false;
        }
        // The three arrays describe the same edge, so their entries move together; otherwise
        // result would link a cap edge to the wrong twin.
        std::swap(capStart[k + 1], capStart[found]);
        std::swap(capEnd[k + 1], capEnd[found]);
        std::swap(capTwin[k + 1], capTwin[found]);
    }
    return true;
}

HullPolyhedron* PolyCrop::result() {
    // Without along-cut edges there is no cap, and the plane adds no facet.
    const uint32_t facetCount = keptCount + (capCount > 0 ? 1 : 0);
    HullPolyhedron* out = polyCreate(totalVertices(), edgeCount + capCount, facetCount);
    if (out == nullptr) {
        return nullptr;
    }
    for (uint32_t v = 0; v < source.vertices.count; ++v) {
        if (cls[v] == kPolyUnder) {
            out->vertices.data[vertexMap[v]] = source.vertices.data[v];
        }
    }
    std::memcpy(out->vertices.data + underCount, created, sizeof(Vector3) * createdCount);
    std::memcpy(out->edges.data, edges, sizeof(HullEdge) * edgeCount);
    // The cap's half-edges come after all others, which makes them one run with the highest facet
    // number. Both directions of the twin link are written here, as the along-cut edges still
    // carry -1.
    for (uint32_t k = 0; k < capCount; ++k) {
        const uint32_t index = edgeCount + k;
        out->edges.data[index] =
            HullEdge{static_cast<int16_t>(capTwin[k]), capStart[k], static_cast<uint8_t>(keptCount)};
        out->edges.data[capTwin[k]].opposite = static_cast<int16_t>(index);
    }
    std::memcpy(out->facets.data, keptFacets, sizeof(Plane) * keptCount);
    if (capCount > 0) {
        // Stored unaltered, so that findCropPlane recognizes a plane already used by exact
        // comparison.
        out->facets.data[keptCount] = plane;
    }
    return out;
}

} // namespace

namespace {

HullPolyhedron* polyCropWithBand(const HullPolyhedron& polyhedron, const Plane& plane, float band);

} // namespace

HullPolyhedron* cropPolyhedron(const HullPolyhedron& polyhedron, const Plane& plane) {
    // Uses the full tolerance as the band and does not check the result. Null means a limit was
    // exceeded, memory ran out or the cap did not chain.
    return polyCropWithBand(polyhedron, plane, hullPlaneEpsilon);
}

namespace {

HullPolyhedron* polyCropWithBand(const HullPolyhedron& polyhedron, const Plane& plane, float band) {
    if (!VIREO_HULL_CHECK(polyhedron.edges.count < kPolyMaxOldEdges) ||
        polyhedron.vertices.count > kPolyMaxVertices || polyhedron.facets.count > kPolyMaxFacets) {
        return nullptr;
    }
    // The working tables live on the stack: a crop allocates only its result.
    PolyCrop working(polyhedron, plane, band);
    PolyCrop* crop = &working;
    crop->classify();
    bool anyOver = false;
    // With no vertex over the plane nothing is cut and the result is a copy. Either way the caller
    // gets a separate polyhedron to destroy, and the source is left as it was.
    for (uint32_t v = 0; v < polyhedron.vertices.count; ++v) {
        anyOver = anyOver || crop->cls[v] == kPolyOver;
    }
    HullPolyhedron* out = nullptr;
    if (!anyOver) {
        out = clonePolyhedron(polyhedron);
    } else {
        // Has to be done before the first facet is walked, as a twin's entry is read to see
        // whether its half was kept.
        for (uint32_t h = 0; h < polyhedron.edges.count; ++h) {
            crop->edgeMap[h] = kPolyNone;
        }
        uint32_t first = 0;
        // Facets are found as runs of equal facet numbers and finished one at a time, which the
        // twin lookups in walkFacet rely on.
        while (first < polyhedron.edges.count && !crop->overflow) {
            uint32_t end = first + 1;
            const uint8_t facet = polyhedron.edges.data[first].facet;
            while (end < polyhedron.edges.count && polyhedron.edges.data[end].facet == facet) {
                ++end;
            }
            crop->walkFacet(facet, first, end);
            first = end;
        }
        if (!crop->overflow && crop->closeCap()) {
            out = crop->result();
        }
    }
    return out;
}

// A crop that passes checkPolyhedron, or null. Vertices within hullPlaneEpsilon of the plane count as on it,
// which may leave a vertex slightly under the plane as a corner of the cap and turn the cap's outline
// inward there; such a crop is made again with only vertices within a hundredth of the tolerance counted
// as on the plane, the others cut along their edges.
HullPolyhedron* polyCropChecked(const HullPolyhedron& polyhedron, const Plane& plane) {
    for (const float band : {hullPlaneEpsilon, hullPlaneEpsilon * kHullNarrowOnBand}) {
        HullPolyhedron* cut = polyCropWithBand(polyhedron, plane, band);
        if (cut != nullptr && checkPolyhedron(*cut) != 0) {
            return cut;
        }
        destroyPolyhedron(cut);
    }
    return nullptr;
}

} // namespace

// ---- choosing the next plane ----

namespace {

// Some facet nearly parallel to the plane has a corner strictly inside it.
bool polyParallelFacetInside(const HullPolyhedron& p, const Plane& plane, float parallel) {
    // Going over the half-edges visits every corner of every facet. Such a plane would shave a
    // face off almost parallel to one that exists, leaving a sliver between them.
    for (uint32_t i = 0; i < p.edges.count; ++i) {
        const HullEdge& e = p.edges.data[i];
        if (p.facets.data[e.facet].normal.dot(plane.normal) > parallel &&
            plane.distanceTo(p.vertices.data[e.vertex]) < 0.0f) {
            return true;
        }
    }
    return false;
}

bool polyIsFacet(const HullPolyhedron& p, const Plane& plane) {
    for (uint32_t f = 0; f < p.facets.count; ++f) {
        if (polyPlanesEqual(p.facets.data[f], plane)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Picks the plane that cuts off the largest share of the polyhedron's extent along its normal.
// With vertex distances from -1 to 3 the share is 3 / 4 = 0.75. Both extremes start at 0, so the
// span always reaches the plane itself. On equal shares the earlier plane wins; -1 means that no
// share exceeds the threshold.
int32_t findCropPlane(const HullPolyhedron& polyhedron, const Plane* planes, uint32_t planeCount,
                      float threshold) {
    const float parallel = polyCosine(hullCoplanarAngle);
    float best = 0.0f;
    int32_t result = -1;
    for (uint32_t i = 0; i < planeCount; ++i) {
        float dmax = 0.0f;
        float dmin = 0.0f;
        for (uint32_t v = 0; v < polyhedron.vertices.count; ++v) {
            const float d = planes[i].distanceTo(polyhedron.vertices.data[v]);
            dmax = maxFloat(dmax, d);
            dmin = minFloat(dmin, d);
        }
        float span = dmax - dmin;
        // The largest distance is then below the tolerance too, so the share comes out as 0.
        if (span < hullPlaneEpsilon) {
            span = 1.0f;
        }
        // A plane that no vertex is over by more than the tolerance cuts nothing (its crop is a copy);
        // chosen, it would be chosen again at every step and use up the crops the other planes need.
        float share = dmax > hullPlaneEpsilon ? dmax / span : 0.0f;
        // The scans over facets and corners run just for a plane that would otherwise win.
        if (share > best && (polyIsFacet(polyhedron, planes[i]) ||
                             polyParallelFacetInside(polyhedron, planes[i], parallel))) {
            share = 0.0f;
        }
        if (share > best) {
            best = share;
            result = static_cast<int32_t>(i);
        }
    }
    return best > threshold ? result : -1;
}

// ---- the planes of the hull ----

namespace {

float polyTriangleArea(const Vector3* p, const HullTriangle& t) {
    Vector3 a, b, n;
    p[t.vertex1].subtractInto(a, p[t.vertex0]);
    p[t.vertex2].subtractInto(b, p[t.vertex0]);
    a.crossInto(n, b);
    return n.length() * 0.5f;
}

// How far the points reach along the normal; a plane with minus this value as its d touches them
// with none in front.
float polyLargestDot(const Vector3* p, uint32_t count, const Vector3& n) {
    float best = -kCoordinateMax;
    for (uint32_t i = 0; i < count; ++i) {
        best = maxFloat(best, n.dot(p[i]));
    }
    return best;
}

// The bevel planes along the hull's sharp edges, each edge once (from the triangle of smaller id).
bool polyCollectBevels(const Vector3* p, uint32_t count, float bevel, HullArray<Plane>& bevels) {
    // Reads the triangles that growIncrementalHull left in the shared list, where a neighbour's id
    // is its index. It needs the full list: once triangles have been merged away, neighbour ids
    // lead to empty entries.
    HullArray<HullTriangle*>& list = hullTriangleList();
    for (uint32_t i = 0; i < list.count; ++i) {
        HullTriangle* t = list.data[i];
        if (t == nullptr) {
            continue;
        }
        const Vector3 own = t->normal;
        for (int k = 0; k < 3; ++k) {
            if (t->neighbour(k) < t->id) {
                continue;
            }
            HullTriangle* n = list[static_cast<uint32_t>(t->neighbour(k))];
            if (!VIREO_HULL_CHECK(n != nullptr)) {
                continue;
            }
            const Vector3 other = n->normal;
            // The limit is a cosine, so a smaller dot product means a sharper edge. Flatter edges
            // get no bevel.
            if (!(other.dot(own) < bevel)) {
                continue;
            }
            Vector3 e, a, b, normal;
            // Neighbour k lies across the edge opposite vertex k. The two cross products point out
            // of the two triangles across that edge, so their sum leans over it midway: edge
            // (0,1,0) with normals (0,0,1) and (1,0,0) gives (1,0,0) - (0,0,-1) = (1,0,1).
            p[t->vertex((k + 2) % 3)].subtractInto(e, p[t->vertex((k + 1) % 3)]);
            // An edge without length has no direction to cross with, so the sum of the two normals
            // takes its place.
            if (e.isZero()) {
                own.addInto(normal, other);
            } else {
                e.crossInto(a, own);
                e.crossInto(b, other);
                a.subtractInto(normal, b);
            }
            if (!VIREO_HULL_CHECK(!normal.isZero())) {
                return false;
            }
            normal.normalize();
            Plane plane;
            // Placed at the farthest point along its normal, the bevel touches the hull without
            // cutting into it.
            plane.set(normal, -polyLargestDot(p, count, normal));
            if (!bevels.pushBack(plane)) {
                return false;
            }
        }
    }
    return true;
}

// Of two live triangles with nearly the same normal, the smaller goes.
void polyMergeCoplanar(const Vector3* p, float coplanar) {
    HullArray<HullTriangle*>& list = hullTriangleList();
    for (uint32_t i = 0; i < list.count; ++i) {
        // The outer entry is tested on every turn because it may be the one removed on the turn
        // before.
        for (uint32_t k = i + 1; k < list.count && list.data[i] != nullptr; ++k) {
            HullTriangle* a = list.data[i];
            HullTriangle* b = list.data[k];
            if (b == nullptr || !(a->normal.dot(b->normal) > coplanar)) {
                continue;
            }
            // On equal areas the later triangle goes. Its list entry is cleared before it is
            // freed, so nothing later reaches it through the list, though the neighbour ids of the
            // remaining triangles are left as they are.
            HullTriangle* gone = polyTriangleArea(p, *b) > polyTriangleArea(p, *a) ? a : b;
            list.data[gone->id] = nullptr;
            hullFree(gone);
        }
    }
}

bool polyHasParallelPlane(const HullArray<Plane>& planes, const Plane& plane, float coplanar) {
    for (uint32_t i = 0; i < planes.count; ++i) {
        if (planes.data[i].normal.dot(plane.normal) > coplanar) {
            return true;
        }
    }
    return false;
}

bool polyPlanesFromTriangles(const Vector3* p, uint32_t count, float coplanar, float bevel,
                             HullArray<Plane>& planes) {
    // The bevels are collected first because they need the neighbours that merging removes.
    // Triangle planes then take the front of the list, and a bevel joins only if nothing already
    // there, earlier bevels included, points nearly the same way.
    HullArray<Plane> bevels;
    bool ok = polyCollectBevels(p, count, bevel, bevels);
    if (ok) {
        polyMergeCoplanar(p, coplanar);
        HullArray<HullTriangle*>& list = hullTriangleList();
        for (uint32_t i = 0; i < list.count && ok; ++i) {
            if (list.data[i] != nullptr) {
                const Vector3 n = list.data[i]->normal;
                Plane plane;
                plane.set(n, -n.dot(p[list.data[i]->vertex0]));
                ok = planes.pushBack(plane);
            }
        }
        for (uint32_t i = 0; i < bevels.count && ok; ++i) {
            if (!polyHasParallelPlane(planes, bevels.data[i], coplanar)) {
                ok = planes.pushBack(bevels.data[i]);
            }
        }
    }
    bevels.release();
    return ok;
}

} // namespace

bool computeHullPlanes(const Vector3* points, uint32_t count, uint32_t vertexLimit, HullArray<Plane>& planes,
                       float bevelAngle) {
    // The lock covers the shared triangle list from growth to clean-up. computeInflatedHull calls
    // this while holding the same lock, so it has to allow a second acquisition by the same
    // thread.
    MutexLock lock(hullCookingLock());
    planes.count = 0;
    bool ok = growIncrementalHull(points, count, vertexLimit);
    if (ok) {
        ok = polyPlanesFromTriangles(points, count, polyCosine(hullCoplanarAngle), polyCosine(bevelAngle),
                                     planes);
    }
    // Runs after a failure too, so the next hull does not start with leftover triangles.
    emptyHullTriangleList();
    return ok;
}

// ---- the crop ----

namespace {

// The polygon list of a polyhedron: face count, then per facet run its length and its start vertices.
bool polyPolygonList(const HullPolyhedron& p, InflatedHull& out) {
    // One word for the face count, one per facet for its length and one per half-edge: a box takes
    // 1 + 6 + 24 = 31.
    const uint32_t total = p.edges.count + p.facets.count + 1;
    auto* list = static_cast<int32_t*>(hullAllocate(sizeof(int32_t) * total));
    if (!VIREO_HULL_CHECK(list != nullptr)) {
        return false;
    }
    uint32_t at = 1;
    int32_t faces = 0;
    uint32_t first = 0;
    while (first < p.edges.count && at < total) {
        uint32_t end = first + 1;
        while (end < p.edges.count && p.edges.data[end].facet == p.edges.data[first].facet) {
            ++end;
        }
        list[at++] = static_cast<int32_t>(end - first);
        for (uint32_t h = first; h < end && at < total; ++h) {
            list[at++] = p.edges.data[h].vertex;
        }
        ++faces;
        first = end;
    }
    list[0] = faces;
    // The runs found have to match the facet records; a facet without edges or one split into two
    // runs would show up here.
    VIREO_HULL_CHECK(static_cast<uint32_t>(faces) == p.facets.count);
    VIREO_HULL_CHECK(at == total);
    // The list now belongs to the output record.
    out.polygons = list;
    out.polygonWords = at;
    return true;
}

HullPolyhedron* polyStartBox(const Vector3* points, uint32_t count, const Plane* planes, uint32_t planeCount,
                             float inflation) {
    MinMaxBox box;
    box.clearToEmpty();
    for (uint32_t i = 0; i < count; ++i) {
        box.includePoint(points[i]);
    }
    Vector3 extent;
    box.maximum.subtractInto(extent, box.minimum);
    const float diameter = extent.length();
    const float margin = inflation * kHullBoxMarginFactor;
    Vector3 min{box.minimum.x - margin, box.minimum.y - margin, box.minimum.z - margin};
    Vector3 max{box.maximum.x + margin, box.maximum.y + margin, box.maximum.z + margin};
    Vector3 grown;
    max.subtractInto(grown, min);
    // The tolerance follows the size of the grown box. It is set before any crop, since everything
    // after this point measures against it.
    hullPlaneEpsilon = grown.length() * kHullEpsilonScale;
    const float threshold = polyCosine(hullCoplanarAngle);
    // Where a hull plane faces almost along an axis, that side of the box moves out by another
    // half diameter, so the plane has something clear to cut instead of nearly coinciding with the
    // side. With a diameter of 2 the side moves out by 1.
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            Vector3 direction{0.0f, 0.0f, 0.0f};
            *direction.componentAt(axis) = side == 0 ? -1.0f : 1.0f;
            bool faced = false;
            for (uint32_t i = 0; i < planeCount && !faced; ++i) {
                faced = planes[i].normal.dot(direction) > threshold;
            }
            if (faced) {
                *(side == 0 ? min : max).componentAt(axis) += (side == 0 ? -0.5f : 0.5f) * diameter;
            }
        }
    }
    return makeBoxPolyhedron(min, max);
}

} // namespace

bool cropHullFromPlanes(const Vector3* points, uint32_t count, Plane* planes, uint32_t planeCount,
                        uint32_t maxCropPlanes, float inflation, InflatedHull& out) {
    MutexLock lock(hullCookingLock());
    if (count < 4) {
        return false;
    }
    for (uint32_t i = 0; i < planeCount; ++i) {
        // Moves each plane outward along its unit normal: (1, 0, 0) with d = -2 and an inflation
        // of 0.1 becomes d = -2.1, the surface x = 2.1. The caller's array is changed, so passing
        // it in again would inflate it twice.
        planes[i].d -= inflation;
    }
    HullPolyhedron* current = polyStartBox(points, count, planes, planeCount, inflation);
    if (current == nullptr) {
        return false;
    }
    // No more crops than planes, even when the caller allows more.
    const uint32_t crops = maxCropPlanes < planeCount ? maxCropPlanes : planeCount;
    for (uint32_t step = 0; step < crops; ++step) {
        const int32_t i = findCropPlane(*current, planes, planeCount, kHullCropThreshold);
        if (i < 0) {
            break;
        }
        HullPolyhedron* cut = polyCropChecked(*current, planes[i]);
        // A crop that fails both attempts ends the loop, and the last good polyhedron becomes the
        // result. That is why the current one is destroyed only after its successor exists.
        if (cut == nullptr) {
            break;
        }
        destroyPolyhedron(current);
        current = cut;
    }
    VIREO_HULL_CHECK(checkPolyhedron(*current) != 0);
    const bool listed = polyPolygonList(*current, out);
    if (listed) {
        out.vertexCount = current->vertices.count;
        out.vertices = current->vertices.data;
        // The vertex array passes to the output without a copy. Clearing the pointer keeps
        // destroyPolyhedron from freeing it.
        current->vertices.data = nullptr;
    }
    destroyPolyhedron(current);
    return listed;
}

bool computeInflatedHull(const Vector3* points, uint32_t count, uint32_t vertexLimit, uint32_t maxCropPlanes,
                         float inflation, float bevelAngle, InflatedHull& out) {
    // Held across both stages, which take it again themselves, so no other thread's hull can
    // change the shared tolerances in between.
    MutexLock lock(hullCookingLock());
    if (count == 0) {
        return false;
    }
    HullArray<Plane> planes;
    // The crop runs only if the planes were found. They are released on either outcome, since the
    // result keeps no reference to them.
    bool ok = computeHullPlanes(points, count, vertexLimit, planes, bevelAngle) &&
              cropHullFromPlanes(points, count, planes.data, planes.count, maxCropPlanes, inflation, out);
    planes.release();
    return ok;
}

} // namespace vireo::physicssdk
