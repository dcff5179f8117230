// The convex mesh core: the CVXM load (through the cooked convex mesh loader, then the low-level hull and
// the checks the support queries rely on), typed access, and the hill-climbing support queries.
#include "physics-sdk/objects/ConvexMeshCore.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/HullValencies.h"
#include "physics-sdk/foundation/cooking/SupportMap.h"
#include "physics-sdk/lowlevel/ContactWorkspace.h"

#include <cmath>
#include <new>
#include <utility>

namespace vireo::physicssdk {

namespace {

// Loads a cooked convex mesh, checks that its indices stay inside its arrays, and answers which
// interval the placed hull covers on an axis. load keeps a mesh only after checkClimbData has
// passed its adjacency, polygon corners and support-map seeds, which is what lets hullHillClimb
// index without bounds tests. projectOnAxis turns the axis into the hull's frame, then climbs from
// two support-map seeds or scans the vertices. The climbs share the visit stamps of the caller's
// ContactWorkspace, so each one needs a new stamp value.
constexpr int32_t kPhysicsTagConvexMeshCore = 294;

// Passes on the reporter's result, so load can report and fail in one return. The line is a
// parameter because __LINE__ in here would name this function instead of the failing check.
bool convexCoreRefuse(const char* what, int32_t line) {
    return reportPhysicsError(kPhysicsErrorInternal, __FILE__, line, nullptr, "convex mesh core: %s", what);
}

// Requires one record per vertex, each neighbour run inside the list and each neighbour a vertex.
// With an adjacencyCount of 24, offset 21 and count 3 end at 24 and pass; offset 22 and count 3
// end at 25 and are refused.
bool convexCoreAdjacencyInRange(const HullValencies& adjacency, uint32_t vertexCount) {
    if (adjacency.vertexCount != vertexCount || adjacency.valencyRecords == nullptr) {
        return false;
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const ValencyRecord& record = adjacency.valencyRecords[v];
        if (uint32_t{record.offset} + record.count > adjacency.adjacencyCount) {
            return false;
        }
        for (uint32_t k = 0; k < record.count; ++k) {
            if (adjacency.adjacentVertices[record.offset + k] >= vertexCount) {
                return false;
            }
        }
    }
    return true;
}

// A hull without polygons passes, since it has no corner to test.
bool convexCorePolygonsInRange(const ConvexHullData& hull) {
    for (uint32_t i = 0; i < hull.polygonCount; ++i) {
        const HullPolygon& polygon = hull.polygons[i];
        for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
            if (polygon.corners[k] >= hull.vertexCount) {
                return false;
            }
        }
    }
    return true;
}

// hullHillClimb uses its start as an index untested, so both seeds of each sample must name a
// vertex. A map without samples is refused because it has no seed to give.
bool convexCoreSeedsInRange(const HullSupportMap& map, uint32_t vertexCount) {
    if (map.minVertexIndices == nullptr || map.maxVertexIndices == nullptr || map.sampleCount == 0) {
        return false;
    }
    for (uint32_t i = 0; i < map.sampleCount; ++i) {
        if (map.minVertexIndices[i] >= vertexCount || map.maxVertexIndices[i] >= vertexCount) {
            return false;
        }
    }
    return true;
}

float convexCoreDot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The climb's answer along the direction from the seed, with a fresh stamp.
float convexCoreClimb(const ConvexMesh& mesh, ContactWorkspace& stamps, uint32_t seed,
                      const Vector3& direction, const Vector3& axis) {
    // direction steers the climb while axis measures the result; they differ when the climb runs
    // along the negated axis. If the climb refuses its input, vertex is still the seed and the
    // seed's projection is returned.
    uint32_t vertex = seed;
    hullHillClimb(vertex, direction, mesh.hull.vertices, &mesh.valencies, stamps.nextVisitStamp(),
                  stamps.visitStamps());
    return convexCoreDot(mesh.hull.vertices[vertex], axis);
}

} // namespace

// ---- loading ----

bool ConvexMeshCore::load(PhysicsStream& stream) {
    // Released before reading, so a failed load does not leave the earlier mesh in place.
    releaseData();
    if (!loadCookedConvexMesh(m_cooked, stream)) {
        return false;
    }
    // Comes before makeConvexGeometry, so the collision hull is built only from indices already
    // known to be in range.
    if (!checkClimbData()) {
        releaseData();
        return convexCoreRefuse("adjacency, polygon or support-map indices outside the hull", __LINE__);
    }
    if (!makeConvexGeometry(m_lowLevelGeometry, m_cooked.hull)) {
        releaseData();
        return convexCoreRefuse("building the collision hull failed", __LINE__);
    }
    m_loaded = true;
    return true;
}

// A missing support map is accepted because projectOnAxis can scan instead; one that is present
// must have usable seeds.
bool ConvexMeshCore::checkClimbData() const {
    const ConvexHullData& hull = m_cooked.hull;
    if (hull.vertexCount == 0 || hull.vertices == nullptr) {
        return false;
    }
    if (!convexCoreAdjacencyInRange(m_cooked.valencies, hull.vertexCount) ||
        !convexCorePolygonsInRange(hull)) {
        return false;
    }
    return m_cooked.supportMap == nullptr || convexCoreSeedsInRange(*m_cooked.supportMap, hull.vertexCount);
}

// Runs on a fresh core, after a half-finished load and in the destructor, so it must not depend on
// m_loaded.
void ConvexMeshCore::releaseData() {
    m_cooked.reset();
    m_lowLevelGeometry = ConvexGeometry{};
    m_loaded = false;
}

// ---- access ----

bool ConvexMeshCore::copyDescriptor(HullMeshDescriptor& out) const {
    // The descriptor receives pointers to the hull's own arrays, not copies, so it must not be
    // used after the hull data is released or loaded again.
    const ConvexHullData& h = hull();
    out.pointCount = h.vertexCount;
    out.triangleCount = h.triangleCount;
    out.pointStride = kConvexElementStride;
    out.triangleStride = kConvexElementStride;
    out.points = h.vertices;
    out.triangles = h.triangles;
    out.flags = 0;
    return true;
}

const ConvexMassInformation* ConvexMeshCore::getMassInformation(ConvexMassInformation& out) const {
    const ConvexMassBlock& block = m_cooked.massBlock;
    // A negative mass marks a mesh without mass data; a mass of 0 is still copied out.
    if (block.mass < 0.0f) {
        return nullptr;
    }
    out.mass = block.mass;
    for (uint32_t i = 0; i < 9; ++i) {
        out.inertia[i] = block.inertia[i];
    }
    for (uint32_t i = 0; i < 3; ++i) {
        out.centerOfMass[i] = block.centreOfMass[i];
    }
    return &out;
}

uint32_t ConvexMeshCore::getCount(uint32_t selector, uint32_t type) const {
    if (selector != kConvexSelectorMesh) {
        return 0;
    }
    const ConvexHullData& h = hull();
    switch (type) {
    case kConvexArrayTriangles:
        return h.triangleCount;
    case kConvexArrayVertices:
    case kConvexArrayVertexNormals:
    case kConvexArrayHullVertices:
        return h.vertexCount;
    case kConvexArrayHullPolygons:
        return h.polygonCount;
    default:
        return 0;
    }
}

const void* ConvexMeshCore::getBase(uint32_t selector, uint32_t type) const {
    if (selector != kConvexSelectorMesh) {
        return nullptr;
    }
    const ConvexHullData& h = hull();
    switch (type) {
    case kConvexArrayTriangles:
        return h.triangles;
    case kConvexArrayVertices:
    case kConvexArrayHullVertices:
        return h.vertices;
    case kConvexArrayVertexNormals:
        return h.vertexNormals;
    case kConvexArrayHullPolygons:
        return h.polygons;
    default:
        return nullptr;
    }
}

uint32_t ConvexMeshCore::getFormat(uint32_t selector, uint32_t type) const {
    if (selector != kConvexSelectorMesh) {
        return 0;
    }
    switch (type) {
    case kConvexArrayTriangles:
        return kConvexFormatIntegers;
    case kConvexArrayVertices:
    case kConvexArrayVertexNormals:
    case kConvexArrayHullVertices:
        return kConvexFormatFloats;
    case kConvexArrayHullPolygons:
        return kConvexFormatPacked;
    default:
        return 0;
    }
}

uint32_t ConvexMeshCore::getStride(uint32_t selector, uint32_t type) const {
    if (selector != kConvexSelectorMesh || type > kConvexArrayHullPolygons) {
        return 0;
    }
    // Polygon records answer 0 just as an unknown type does. getFormat tells the two apart:
    // kConvexFormatPacked for polygons, 0 for an unknown type.
    return type == kConvexArrayHullPolygons ? 0 : kConvexElementStride;
}

// ---- support queries ----

bool hullHillClimb(uint32_t& start, const Vector3& direction, const Vector3* vertices,
                   const HullValencies* adjacency, uint32_t stamp, uint32_t* stampArray) {
    if (vertices == nullptr || adjacency == nullptr || stampArray == nullptr ||
        adjacency->valencyRecords == nullptr) {
        return false;
    }
    uint32_t current = start;
    float best = convexCoreDot(direction, vertices[current]);
    stampArray[current] = stamp;
    for (;;) {
        // The pass stays on passStart's neighbours while current moves to the best one so far, so
        // the whole ring is compared before the climb steps. From a projection of 1 with
        // neighbours at 2, 3 and 3, current ends on the first 3.
        const uint32_t passStart = current;
        const ValencyRecord& record = adjacency->valencyRecords[passStart];
        const uint8_t* neighbours = adjacency->adjacentVertices + record.offset;
        for (uint32_t k = 0; k < record.count; ++k) {
            const uint32_t n = neighbours[k];
            // Skipping a marked vertex loses nothing: best only rises, so a vertex that was
            // compared before cannot beat it now.
            if (stampArray[n] == stamp) {
                continue;
            }
            stampArray[n] = stamp;
            const float d = convexCoreDot(direction, vertices[n]);
            if (d > best) {
                best = d;
                current = n;
            }
        }
        // No neighbour was better, and on a convex hull that makes this vertex the farthest. The
        // loop must end because each step needs a strictly larger projection.
        if (current == passStart) {
            break;
        }
    }
    start = current;
    return true;
}

// Uses dot(R * p + t, axis) = dot(p, transpose(R) * axis) + dot(t, axis): the axis is rotated once
// instead of every vertex, and the translation becomes one offset added at the end.
void ConvexMeshCore::projectOnAxis(ContactWorkspace& stamps, float& minimum, float& maximum,
                                   const Vector3& axis, const Matrix3x4& pose) const {
    Vector3 localAxis;
    pose.rotation.transposeTransformInto(axis, localAxis);
    const float offset = convexCoreDot(pose.translation, axis);
    const ConvexHullData& h = hull();
    // A support map seeds the climbs; a non-finite axis has no sample to look up.
    const HullSupportMap* map = m_cooked.supportMap;
    const bool climb = map != nullptr && h.vertexCount != 0 && std::isfinite(localAxis.x) &&
                       std::isfinite(localAxis.y) && std::isfinite(localAxis.z);
    if (climb) {
        stamps.reserveVisitStamps(h.vertexCount);
    }
    const uint32_t sample = climb ? map->sampleIndex(localAxis) : 0;
    // The capacity is read back after the reservation, so a workspace that could not grow leads to
    // the scan instead of stamps written past its end. A sample outside the map does the same.
    if (climb && stamps.visitCapacity() >= h.vertexCount && sample < map->sampleCount) {
        Vector3 opposite{-localAxis.x, -localAxis.y, -localAxis.z};
        // The climb along localAxis finds the largest projection, so minimum holds the upper end
        // until the swap below. For local x from -1 to 2, axis (1, 0, 0) and translation x 10,
        // this gives 12, the other climb gives 9, and the swap leaves 9 to 12.
        minimum =
            convexCoreClimb(m_cooked, stamps, map->maxVertexIndices[sample], localAxis, localAxis) + offset;
        maximum =
            convexCoreClimb(m_cooked, stamps, map->minVertexIndices[sample], opposite, localAxis) + offset;
    } else {
        // Each bound starts at the opposite extreme, so the first finite projection replaces both.
        minimum = kConvexProjectionLargest;
        maximum = kConvexProjectionLowest;
        for (uint32_t v = 0; v < h.vertexCount; ++v) {
            const float d = convexCoreDot(h.vertices[v], localAxis);
            minimum = d < minimum ? d : minimum;
            maximum = d > maximum ? d : maximum;
        }
        minimum += offset;
        maximum += offset;
    }
    // Needed after the climbs, which deliver the ends in reverse order. It also turns round the
    // untouched start values of an empty hull.
    if (maximum < minimum) {
        std::swap(minimum, maximum);
    }
}

// ---- creation ----

ConvexMeshCore* createConvexMeshCore() {
    return sdkNew<ConvexMeshCore>(kPhysicsTagConvexMeshCore);
}

void destroyConvexMeshCore(ConvexMeshCore* core) {
    if (core != nullptr) {
        sdkDelete(core);
    }
}

} // namespace vireo::physicssdk
