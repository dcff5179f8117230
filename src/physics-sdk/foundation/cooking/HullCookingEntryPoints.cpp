// The two ways into a cooked hull: a point cloud through a Delaunay insertion in double precision around
// four far anchors (only the tetrahedra touching an anchor are ever made, and those touching exactly one
// give the hull's triangles), and a convex mesh taken as it is, cleaned and checked. Both end with the
// polygons, the centroid and the convexity check.
#include "core/threads/Mutex.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/cooking/ConvexHullCooker.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/foundation/cooking/HullLibrary.h"
#include "physics-sdk/foundation/cooking/MeshConsolidator.h"
#include "physics-sdk/foundation/cooking/TripleReducer.h"

#include <cstring>
#include <initializer_list>

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kInsertLargestCorner = 0xFFFF;
// Real points and anchors have indices from 0 up, so -1 in v[0] cannot be mistaken for either.
constexpr int32_t kInsertDeadMark = -1;
constexpr uint32_t kInsertNoMaterial = 0xFFFFFFFFu;
constexpr uint32_t kInsertSmoothingGroup = 1;

struct DoublePoint {
    double x, y, z;
};

struct HullTetrahedron {
    int32_t v[4]; // anchors first, then real points in insertion order; v[0] == -1 when dead
};

struct HullSphere {
    double cx, cy, cz;
    double radiusSquared;
};

struct CavityFace {
    int32_t v[3];
};

// The working records of one insertion run, freed together.
struct InsertWork {
    uint32_t n = 0;
    uint32_t slots = 0;
    DoublePoint* points = nullptr;
    HullTetrahedron* tetrahedra = nullptr;
    HullSphere* spheres = nullptr;
    // Used as a stack. A slot enters when its tetrahedron dies and dead ones are passed over after
    // that, so it never holds a slot twice and slots entries are enough.
    uint32_t* freeSlots = nullptr;
    uint32_t freeCount = 0;
    uint32_t slotsUsed = 0; // slots below this have been handed out at least once
    // Brought up to date at the end of insertPoint, which can therefore use it as the count at its
    // start.
    uint32_t live = 0;
    CavityFace* faces = nullptr;
    uint32_t faceCount = 0;

    ~InsertWork() {
        freeScratch(points);
        freeScratch(tetrahedra);
        freeScratch(spheres);
        freeScratch(freeSlots);
        freeScratch(faces);
    }
    bool allocate(uint32_t pointCount) {
        n = pointCount;
        slots = kHullTetraSlotsPerPoint * n + kHullTetraSlotsExtra;
        // Indices n to n + 3 are the anchors, which is why a test against n tells an anchor from a
        // real point throughout.
        points = static_cast<DoublePoint*>(
            allocateScratch(sizeof(DoublePoint) * (size_t(n) + 4), kScratchFlagsCallScratch));
        tetrahedra = static_cast<HullTetrahedron*>(
            allocateScratch(sizeof(HullTetrahedron) * slots, kScratchFlagsCallScratch));
        spheres =
            static_cast<HullSphere*>(allocateScratch(sizeof(HullSphere) * slots, kScratchFlagsCallScratch));
        freeSlots =
            static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * slots, kScratchFlagsCallScratch));
        faces = static_cast<CavityFace*>(
            allocateScratch(sizeof(CavityFace) * kHullMaxCavityFaces, kScratchFlagsCallScratch));
        return points != nullptr && tetrahedra != nullptr && spheres != nullptr && freeSlots != nullptr &&
               faces != nullptr;
    }
};

// The unique points, widened, jittered by the 16-bit sequence, and the four anchors after them.
void insertPlacePoints(InsertWork& w, const Vector3* unique) {
    double lo[3] = {unique[0].x, unique[0].y, unique[0].z};
    double hi[3] = {lo[0], lo[1], lo[2]};
    for (uint32_t i = 0; i < w.n; ++i) {
        const double p[3] = {unique[i].x, unique[i].y, unique[i].z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = p[k] < lo[k] ? p[k] : lo[k];
            hi[k] = p[k] > hi[k] ? p[k] : hi[k];
        }
        w.points[i] = DoublePoint{p[0], p[1], p[2]};
    }
    const double d[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    const double largest = d[0] > d[1] ? (d[0] > d[2] ? d[0] : d[2]) : (d[1] > d[2] ? d[1] : d[2]);
    // Scaling by the largest extent makes the jitter follow the size of the mesh. It moves the
    // working copies, not unique, from which the hull's vertices are later copied without jitter.
    const double scale = largest * kHullJitterScale;
    // Restarting from the seed in each run makes the same points give the same jitter and so the
    // same hull.
    uint32_t sequence = kHullJitterSeed;
    const auto next = [&sequence]() {
        sequence = (sequence * kHullJitterMultiplier + kHullJitterIncrement) & 0xFFFFu;
        return double(sequence);
    };
    for (uint32_t i = 0; i < w.n; ++i) {
        w.points[i].x += (kHullJitterCentre - next() * kHullJitterStep) * scale;
        w.points[i].y += (kHullJitterCentre - next() * kHullJitterStep) * scale;
        w.points[i].z += (kHullJitterCentre - next() * kHullJitterStep) * scale;
    }
    const double far = kHullAnchorFar;
    const double near = kHullAnchorNear;
    // Each of the first three anchors goes out by far extents along its own axis and near extents
    // along the other two, the fourth by near along all three. With lo = 0 and extents of 2, the
    // first stands at (2 far, 2 near, 2 near).
    w.points[w.n + 0] = DoublePoint{lo[0] + far * d[0], lo[1] + near * d[1], lo[2] + near * d[2]};
    w.points[w.n + 1] = DoublePoint{lo[0] + near * d[0], lo[1] + far * d[1], lo[2] + near * d[2]};
    w.points[w.n + 2] = DoublePoint{lo[0] + near * d[0], lo[1] + near * d[1], lo[2] + far * d[2]};
    w.points[w.n + 3] = DoublePoint{lo[0] + near * d[0], lo[1] + near * d[1], lo[2] + near * d[2]};
}

// The sphere through the face's three vertices and p, by Cramer's rule on rows v_k - p.
HullSphere insertSphere(const InsertWork& w, const CavityFace& face, const DoublePoint& p) {
    // The centre c is as far from p as from each v, so the dot product of v - p and c equals half
    // of |v| squared less |p| squared. The four points must not lie in one plane, or the
    // determinant is zero.
    double m[3][3];
    double rhs[3];
    for (int k = 0; k < 3; ++k) {
        const DoublePoint& v = w.points[face.v[k]];
        m[k][0] = v.x - p.x;
        m[k][1] = v.y - p.y;
        m[k][2] = v.z - p.z;
        // The factored form of half the difference of squares: for x values 3 and 1 it gives 4 * 2
        // * 0.5 = 4, as (9 - 1) / 2 does, without first subtracting two large squares.
        rhs[k] = ((v.x + p.x) * (v.x - p.x) + (v.y + p.y) * (v.y - p.y) + (v.z + p.z) * (v.z - p.z)) * 0.5;
    }
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double inverse = 1.0 / (m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02);
    HullSphere s;
    s.cx = inverse * (rhs[0] * c00 + rhs[1] * (m[2][1] * m[0][2] - m[0][1] * m[2][2]) +
                      rhs[2] * (m[0][1] * m[1][2] - m[1][1] * m[0][2]));
    s.cy = inverse * (rhs[0] * c01 + rhs[1] * (m[0][0] * m[2][2] - m[2][0] * m[0][2]) +
                      rhs[2] * (m[1][0] * m[0][2] - m[0][0] * m[1][2]));
    s.cz = inverse * (rhs[0] * c02 + rhs[1] * (m[2][0] * m[0][1] - m[0][0] * m[2][1]) +
                      rhs[2] * (m[0][0] * m[1][1] - m[1][0] * m[0][1]));
    const double dx = p.x - s.cx, dy = p.y - s.cy, dz = p.z - s.cz;
    s.radiusSquared = dx * dx + dy * dy + dz * dz;
    return s;
}

// Inside (or on) the sphere: the squared radius less the squared differences, axis by axis.
bool insertInSphere(const HullSphere& s, const DoublePoint& p) {
    // Leaves as soon as one axis uses up the radius: with 9 and differences 2 and 4, 9 - 4 = 5 and
    // 5 - 16 is negative, so z is not looked at. An exact zero counts as inside.
    double rest = s.radiusSquared - (p.x - s.cx) * (p.x - s.cx);
    if (rest < 0.0) {
        return false;
    }
    rest -= (p.y - s.cy) * (p.y - s.cy);
    if (rest < 0.0) {
        return false;
    }
    rest -= (p.z - s.cz) * (p.z - s.cz);
    return rest >= 0.0;
}

// A face of a removed tetrahedron: a face shared with another removed one goes; false past the list's
// capacity.
bool insertAddFace(InsertWork& w, const CavityFace& face) {
    // The first removed tetrahedron brings four different faces, so those are appended without a
    // search.
    if (w.faceCount >= 4) {
        for (uint32_t f = 0; f < w.faceCount; ++f) {
            const CavityFace& g = w.faces[f];
            // Comparing position by position is enough because vertices keep one order everywhere:
            // anchors first, then points as inserted. Leaving one out does not disturb that order,
            // so two tetrahedra list their shared face alike.
            if (g.v[0] == face.v[0] && g.v[1] == face.v[1] && g.v[2] == face.v[2]) {
                w.faces[f] = w.faces[--w.faceCount];
                return true;
            }
        }
    }
    if (w.faceCount == kHullMaxCavityFaces) {
        return false;
    }
    w.faces[w.faceCount++] = face;
    return true;
}

bool insertRemoveHit(InsertWork& w, uint32_t slot) {
    HullTetrahedron& t = w.tetrahedra[slot];
    w.freeSlots[w.freeCount++] = slot;
    for (int k = 0; k < 4; ++k) {
        CavityFace face;
        // Face k is the tetrahedron without vertex k: from {9, 1, 4, 6} and k = 1 comes {9, 4, 6}.
        for (int j = 0, at = 0; j < 4; ++j) {
            if (j != k) {
                face.v[at++] = t.v[j];
            }
        }
        if (!insertAddFace(w, face)) {
            return false;
        }
    }
    t.v[0] = kInsertDeadMark;
    return true;
}

// Refills the latest freed slot before touching a new one. Answers w.slots, one past the end, when
// the table is full, which insertPoint treats as failure.
uint32_t insertTakeSlot(InsertWork& w) {
    if (w.freeCount > 0) {
        return w.freeSlots[--w.freeCount];
    }
    return w.slotsUsed < w.slots ? w.slotsUsed++ : w.slots;
}

// One point: the tetrahedra whose spheres hold it go, and their cavity's faces that touch an anchor
// join it.
bool insertPoint(InsertWork& w, uint32_t i) {
    const DoublePoint& p = w.points[i];
    w.faceCount = 0;
    const uint32_t liveAtStart = w.live;
    uint32_t removed = 0;
    // Stops once all tetrahedra alive at the start have been met: with 10 slots handed out and 7
    // alive, dead slots after the seventh live one are not visited. The counter must also run for
    // those being removed.
    for (uint32_t slot = 0, seen = 0; slot < w.slotsUsed && seen < liveAtStart; ++slot) {
        if (w.tetrahedra[slot].v[0] == kInsertDeadMark) {
            continue;
        }
        ++seen;
        if (insertInSphere(w.spheres[slot], p)) {
            if (!insertRemoveHit(w, slot)) {
                return false;
            }
            ++removed;
        }
    }
    uint32_t created = 0;
    for (uint32_t f = 0; f < w.faceCount; ++f) {
        const CavityFace& face = w.faces[f];
        // Anchors come first, so a real v[0] means three real points. With n = 8, {1, 2, 5} is
        // passed over and {9, 2, 5} is joined to the new point.
        if (uint32_t(face.v[0]) < w.n) {
            continue; // made of real points only: an inside tetrahedron, never kept
        }
        const uint32_t slot = insertTakeSlot(w);
        if (slot == w.slots) {
            return false;
        }
        w.tetrahedra[slot] = HullTetrahedron{{face.v[0], face.v[1], face.v[2], int32_t(i)}};
        w.spheres[slot] = insertSphere(w, face, p);
        ++created;
    }
    w.live = w.live + created - removed;
    return true;
}

// The triangles of the tetrahedra with one anchor (a 32-bit count in front), in slot order; null when the
// insertion fails.
uint32_t* insertHullTriangles(const Vector3* unique, uint32_t n) {
    InsertWork w;
    if (!w.allocate(n)) {
        return nullptr;
    }
    insertPlacePoints(w, unique);
    // The run starts from one tetrahedron made of the four anchors. Its sphere is given, not
    // computed, and has to hold the first point, or no face would ever be created.
    w.tetrahedra[0] = HullTetrahedron{{int32_t(n), int32_t(n + 1), int32_t(n + 2), int32_t(n + 3)}};
    w.spheres[0] = HullSphere{0.0, 0.0, 0.0, kHullHugeRadiusSquared};
    w.slotsUsed = 1;
    w.live = 1;
    for (uint32_t i = 0; i < n; ++i) {
        if (!insertPoint(w, i)) {
            return nullptr;
        }
    }
    uint32_t count = 0;
    for (uint32_t slot = 0; slot < w.slotsUsed; ++slot) {
        const HullTetrahedron& t = w.tetrahedra[slot];
        // The v[0] of a live tetrahedron is an anchor, so a real v[1] means exactly one anchor.
        // With n = 8, {9, 1, 4, 6} counts and {8, 10, 4, 6} does not.
        count += t.v[0] != kInsertDeadMark && uint32_t(t.v[1]) < n ? 1 : 0;
    }
    auto* out = static_cast<uint32_t*>(
        allocateScratch(sizeof(uint32_t) * (3 * size_t(count) + 1), kScratchFlagsCallScratch));
    if (out == nullptr) {
        return nullptr;
    }
    out[0] = count;
    uint32_t at = 1;
    for (uint32_t slot = 0; slot < w.slotsUsed; ++slot) {
        const HullTetrahedron& t = w.tetrahedra[slot];
        if (t.v[0] != kInsertDeadMark && uint32_t(t.v[1]) < n) {
            out[at++] = uint32_t(t.v[1]);
            out[at++] = uint32_t(t.v[2]);
            out[at++] = uint32_t(t.v[3]);
        }
    }
    return out;
}

void insertReportWideCorners(const uint32_t* triangles, uint32_t count) {
    for (uint32_t t = 0; t < count; ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            if (triangles[3 * t + k] > kInsertLargestCorner) {
                reportInvalidOperation("a hull triangle corner is beyond 16 bits", __FILE__, __LINE__);
            }
        }
    }
}

// Keeps the points that triangles use, in index order, and renumbers the corners.
bool insertKeepUsedVertices(ConvexHullData& hull, const Vector3* unique, uint32_t n) {
    auto* used = static_cast<uint8_t*>(allocateScratch(n, kScratchFlagsCallScratch));
    auto* map = static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * n, kScratchFlagsCallScratch));
    bool kept = used != nullptr && map != nullptr;
    if (kept) {
        std::memset(used, 0, n);
        for (uint32_t c = 0; c < 3 * hull.triangleCount; ++c) {
            used[hull.triangles[c]] = 1;
        }
        uint32_t count = 0;
        for (uint32_t v = 0; v < n; ++v) {
            count += used[v];
        }
        auto* vertices =
            static_cast<Vector3*>(allocateScratch(sizeof(Vector3) * (size_t(count) + 1), kHullVerticesFlags));
        kept = vertices != nullptr;
        uint32_t copied = 0;
        for (uint32_t v = 0; kept && v < n; ++v) {
            if (used[v] != 0) {
                // With points 0, 2 and 3 in use, they become 0, 1 and 2. The entry of point 1 is
                // left unset, and is not read because no triangle names it.
                map[v] = copied;
                vertices[copied++] = unique[v];
            }
        }
        freeScratch(hull.vertices); // after the copy: the source may be the hull's own array
        hull.vertices = vertices;
        hull.vertexCount = kept ? count : 0;
        if (kept && copied != count) {
            reportInvalidOperation("the kept hull vertices do not come to their count", __FILE__, __LINE__);
        }
        for (uint32_t c = 0; kept && c < 3 * hull.triangleCount; ++c) {
            hull.triangles[c] = map[hull.triangles[c]];
        }
    }
    freeScratch(used);
    freeScratch(map);
    return kept;
}

// Drops the vertices that no polygon has as a corner (a point lying inside a merged face, or one a
// collapse left behind), keeping the others in order and renumbering corners and triangles.
bool hullDropVerticesOffPolygons(ConvexHullData& hull) {
    if (hull.polygons == nullptr || hull.vertexCount == 0) {
        return true;
    }
    auto* map = static_cast<uint32_t*>(
        allocateScratch(sizeof(uint32_t) * hull.vertexCount, kScratchFlagsCallScratch));
    if (map == nullptr) {
        return false;
    }
    // The map does two jobs: first a flag for each vertex that is a corner, then, in the loop
    // below, its new number.
    std::memset(map, 0, sizeof(uint32_t) * hull.vertexCount);
    const uint32_t corners = hull.cornerCount();
    for (uint32_t c = 0; c < corners; ++c) {
        if (hull.polygonVertexIndices[c] < hull.vertexCount) {
            map[hull.polygonVertexIndices[c]] = 1;
        }
    }
    uint32_t kept = 0;
    for (uint32_t v = 0; v < hull.vertexCount; ++v) {
        // The flag is read before its place is overwritten. Flags 1, 0, 1 turn into numbers 0, 1,
        // 1 with two vertices kept.
        const bool used = map[v] != 0;
        map[v] = kept;
        if (used) {
            hull.vertices[kept++] = hull.vertices[v]; // kept <= v: in place
        }
    }
    // When nothing was dropped the numbers are unchanged and both rewriting loops are skipped. A
    // new number is at most the old one, so it still fits the corner byte.
    for (uint32_t c = 0; c < corners && kept != hull.vertexCount; ++c) {
        hull.polygonVertexIndices[c] = static_cast<uint8_t>(map[hull.polygonVertexIndices[c]]);
    }
    for (uint32_t c = 0; c < 3 * hull.triangleCount && kept != hull.vertexCount; ++c) {
        hull.triangles[c] = map[hull.triangles[c]];
    }
    hull.vertexCount = kept;
    freeScratch(map);
    return true;
}

// Copies the caller's vertices and triangles into the hull; false when an allocation fails.
bool meshCopyIntoHull(ConvexHullData& hull, const HullMeshDescription& d) {
    hull.releaseArrays();
    hull.vertexCount = d.vertexCount;
    hull.vertices = static_cast<Vector3*>(
        allocateScratch(sizeof(Vector3) * (size_t(d.vertexCount) + 1), kHullVerticesFlags));
    if (hull.vertices == nullptr) {
        return false;
    }
    std::memcpy(hull.vertices, d.vertices, sizeof(Vector3) * d.vertexCount);
    hull.triangleCount = d.triangleCount;
    // Not a failure: a mesh given by polygons needs no triangles, and computeFromMesh refuses a
    // missing list where it does need one.
    if (d.triangles == nullptr) {
        return true;
    }
    hull.triangles = static_cast<uint32_t*>(
        allocateScratch(sizeof(uint32_t) * (3 * size_t(d.triangleCount) + 1), kHullTrianglesFlags));
    if (hull.triangles == nullptr) {
        return false;
    }
    std::memcpy(hull.triangles, d.triangles, sizeof(uint32_t) * 3 * d.triangleCount);
    insertReportWideCorners(hull.triangles, hull.triangleCount);
    return true;
}

// Every index of the caller's triangles and polygons names one of its vertices (and, for polygons, fits
// a corner byte); reported as a rejected argument otherwise.
bool meshIndicesValid(const HullMeshDescription& d, const uint32_t* polygonCount, const uint32_t* list) {
    for (uint32_t c = 0; d.triangles != nullptr && c < 3 * d.triangleCount; ++c) {
        if (d.triangles[c] >= d.vertexCount) {
            return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                                      "a hull triangle names vertex %u of %u", d.triangles[c], d.vertexCount);
        }
    }
    if (polygonCount == nullptr || list == nullptr) {
        return true;
    }
    // The list is a corner count followed by that many vertex indices, over and over: 3, 0, 1, 2,
    // 4, 0, 2, 3, 4 is a triangle and a quad. Its length is not passed, so the counts in it must
    // be right.
    const uint32_t* word = list;
    for (uint32_t p = 0; p < *polygonCount; ++p) {
        const uint32_t n = *word++;
        for (uint32_t k = 0; k < n; ++k, ++word) {
            if (*word >= d.vertexCount || *word > 0xFF) {
                return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                                          "a hull polygon names vertex %u of %u", *word, d.vertexCount);
            }
        }
    }
    return true;
}

} // namespace

bool ConvexHullCooker::computeFromPoints(const HullPointsDescription& description) {
    // Held to the end of the call, as in computeFromMesh, so the two kinds of build do not run at
    // the same time.
    MutexLock lock(hullCookingLock());
    if (description.pointCount == 0 || description.points == nullptr) {
        return false;
    }
    TripleReducer reducer;
    // Points are read as runs of three 32-bit words, so they must be packed floats without a
    // stride.
    reducer.init(reinterpret_cast<const uint32_t*>(description.points), description.pointCount);
    TripleReducerResult welded;
    if (!reducer.reduce(&welded)) {
        return false;
    }
    const uint32_t n = welded.uniqueCount;
    const auto* unique = reinterpret_cast<const Vector3*>(welded.uniqueRecords);
    // Runs before the hull is touched, so a failed insertion leaves the previous hull as it was.
    uint32_t* found = insertHullTriangles(unique, n);
    if (found == nullptr) {
        return false;
    }
    hull->releaseArrays();
    hull->triangleCount = found[0];
    hull->triangles = static_cast<uint32_t*>(
        allocateScratch(sizeof(uint32_t) * (3 * size_t(found[0]) + 1), kHullTrianglesFlags));
    if (hull->triangles == nullptr) {
        hull->triangleCount = 0;
        freeScratch(found);
        return false;
    }
    std::memcpy(hull->triangles, found + 1, sizeof(uint32_t) * 3 * found[0]);
    freeScratch(found);
    insertReportWideCorners(hull->triangles, hull->triangleCount);
    removeDuplicateTriangles(hull->triangleCount, hull->triangles, true);
    // Corners still refer to the unique points here, hence n and unique rather than the hull's
    // vertices.
    if (description.orientTriangles != 0) {
        orientTrianglesOutward(n, unique, hull->triangleCount, hull->triangles, true);
    }
    // Renumbers corners to the hull's own vertices first; from then on hull->vertices is the array
    // they index, which the collapse relies on.
    if (!insertKeepUsedVertices(*hull, unique, n) ||
        !collapseDegenerateTriangles(hull->triangleCount, hull->triangles, hull->vertices, true)) {
        return false;
    }
    // Merging triangles into polygons can leave vertices that are no corner, so dropping comes
    // after buildPolygons.
    if (description.buildPolygons != 0 && (!buildPolygons() || !hullDropVerticesOffPolygons(*hull))) {
        return false;
    }
    hull->computeCentroid(hull->centroid);
    return verifyConvexity();
}

bool ConvexHullCooker::computeFromMesh(const HullMeshDescription& description, const uint32_t* polygonCount,
                                       const uint32_t* polygonList, const uint8_t* polygonFlags) {
    MutexLock lock(hullCookingLock());
    // The order matters: indices are checked before meshCopyIntoHull releases the old arrays and
    // before anything follows an index.
    if (description.vertices == nullptr || !meshIndicesValid(description, polygonCount, polygonList) ||
        !meshCopyIntoHull(*hull, description)) {
        return false;
    }
    // Both pointers are needed to use the caller's polygons. This route skips the cleaning,
    // orienting and merging of the triangle route; the convexity check still decides.
    if (polygonCount != nullptr && polygonList != nullptr) {
        if (!storeCallerPolygons(*polygonCount, polygonList, polygonFlags)) {
            return false;
        }
        hull->computeCentroid(hull->centroid);
        return verifyConvexity();
    }
    // Each step works in place on what the one before left, and counts may shrink on the way. The
    // first failure ends the chain, and the hull is then left part-built.
    if (hull->triangles == nullptr ||
        !cleanAndOrientHullMesh(hull->triangleCount, hull->triangles, hull->vertexCount, hull->vertices) ||
        !removeDuplicateTriangles(hull->triangleCount, hull->triangles, false) ||
        !orientTrianglesOutward(hull->vertexCount, hull->vertices, hull->triangleCount, hull->triangles,
                                false) ||
        !buildPolygons() || !hullDropVerticesOffPolygons(*hull)) {
        return false;
    }
    hull->computeCentroid(hull->centroid);
    return verifyConvexity();
}

bool cleanAndOrientHullMesh(uint32_t& triangleCount, uint32_t* triangles, uint32_t& vertexCount,
                            Vector3* vertices) {
    if (!cleanHullMesh(vertexCount, triangleCount, vertices, triangles)) {
        return false;
    }
    // The four results are not looked at, so only a failed clean makes this answer false;
    // computeFromMesh runs duplicate removal and orientation again and does stop on their answers.
    removeDuplicateTriangles(triangleCount, triangles, true);
    orientTrianglesOutward(vertexCount, vertices, triangleCount, triangles, true);
    orientTrianglesOutward(vertexCount, vertices, triangleCount, triangles, true);
    removeDuplicateTriangles(triangleCount, triangles, true);
    return true;
}

// Hands the triangles to a MeshConsolidator and writes its result over the caller's arrays and
// counts. That writing waits for a successful build, so an earlier failure returns before it.
bool cleanHullMesh(uint32_t& vertexCount, uint32_t& triangleCount, Vector3* vertices, uint32_t* triangles) {
    ConsolidationInput input;
    input.positionCount = vertexCount;
    input.faceCount = triangleCount;
    input.positions = vertices;
    for (uint32_t option :
         {kConsolidateSkipDegenerate, kConsolidateIndexedPositions, kConsolidateIndexedTexCoords,
          kConsolidateIndexedColours, kConsolidateRestartNumbering, kConsolidateAngleWeights}) {
        input.options[option] = 1;
    }
    MeshConsolidator consolidator;
    if (!consolidator.init(input)) {
        return false;
    }
    for (uint32_t t = 0; t < triangleCount; ++t) {
        ConsolidationFace face;
        face.faceId = t;
        // Same material and smoothing group on all faces, so neither can set two triangles apart.
        face.material = kInsertNoMaterial;
        face.smoothingMask = kInsertSmoothingGroup;
        face.positions = triangles + 3 * size_t(t);
        if (!consolidator.addFace(face)) {
            return false;
        }
    }
    ConsolidationResult result;
    if (!consolidator.build(result) || result.positions == nullptr || result.positionIndices == nullptr) {
        return false;
    }
    // The arrays are not resized, so they must have room for the result.
    std::memcpy(vertices, result.positions, sizeof(Vector3) * result.positionCount);
    vertexCount = result.positionCount;
    for (uint32_t c = 0; c < 3 * result.faceCount; ++c) {
        // Two steps: a corner names a consolidated vertex, and positionIndices gives its position.
        // Corner value 5 with positionIndices[5] = 2 becomes 2.
        triangles[c] = result.positionIndices[result.triangles[c]];
    }
    triangleCount = result.faceCount;
    return true;
}

} // namespace vireo::physicssdk
