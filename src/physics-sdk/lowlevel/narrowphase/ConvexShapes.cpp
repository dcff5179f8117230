/*
 * Checks cooked convex hull and triangle mesh data for the contact code, then shows hulls and
 * boxes to it in one polygon form. The two make functions test counts, indices, coordinates and
 * (for a hull) planes, and write their output once every test has passed. The adapters do not
 * repeat those tests, so a hull adapter needs a geometry that came through makeConvexGeometry.
 * Support and projection queries bring the axis into the shape's frame instead of moving normals
 * or vertices out of it. Cooked arrays are pointed to, not copied, so they must outlive the
 * geometries and adapters made from them.
 */
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// Reports the reason and returns false, so that a caller can report and refuse in a single return
// statement.
bool refuseGeometry(const char* what) {
    reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                       "cooked geometry refused for contacts: %s", what);
    return false;
}

bool finiteVector(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Within kCookedMostCoordinate on every axis (NaN is not).
bool boundedVector(const Vector3& v) {
    // A NaN fails every <= comparison and an infinity exceeds the limit, so no separate finiteness
    // test is needed here.
    return std::fabs(v.x) <= kCookedMostCoordinate && std::fabs(v.y) <= kCookedMostCoordinate &&
           std::fabs(v.z) <= kCookedMostCoordinate;
}

// The axis direction as seen in the frame's own coordinates, and the frame origin's projection on it.
Vector3 axisInFrame(const Vector3& axis, const AxisFrame& frame) {
    // Dotting with the three frame axes applies the inverse rotation, which holds as long as those
    // axes are orthonormal. The length of the axis is kept.
    return Vector3{axis.dot(frame.xAxis), axis.dot(frame.yAxis), axis.dot(frame.zAxis)};
}

// The polygon of the set whose normal placed by the frame has the largest dot product with the direction
// (the first of equal ones).
uint32_t supportPolygonOf(const ConvexPolygon* polygons, uint32_t count, const Vector3& direction,
                          const AxisFrame& frame) {
    // One rotation of the direction replaces rotating every polygon normal into the outer space.
    const Vector3 local = axisInFrame(direction, frame);
    uint32_t best = 0;
    float bestDot = -kUnlimitedValue;
    for (uint32_t i = 0; i < count; ++i) {
        const float d = polygons[i].normal.dot(local);
        // The strict comparison keeps the lowest index among equal polygons, so a direction
        // halfway between two box faces gives the same answer on every call. If no comparison
        // succeeds, as with a NaN direction, polygon 0 is returned.
        if (d > bestDot) {
            bestDot = d;
            best = i;
        }
    }
    return best;
}

// The box's corners (corner i takes the positive half extent along axis k when bit k of i is set), its
// faces counter-clockwise seen from outside, and the edge id of each face edge.
constexpr uint8_t kBoxFaceCorners[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                           {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};

// Gives each of the box's 12 edges one id by matching corner pairs across the faces. Two faces
// that share an edge walk it in opposite directions, so the pair is sorted before the search. Face
// 0 visits 7 then 5 and stores (5, 7) as id 2; face 4 visits 5 then 7 and finds id 2 again.
struct BoxEdgeTable {
    uint16_t ids[6][4];
    BoxEdgeTable() {
        uint8_t ends[12][2] = {};
        uint16_t count = 0;
        for (int f = 0; f < 6; ++f) {
            for (int j = 0; j < 4; ++j) {
                uint8_t a = kBoxFaceCorners[f][j];
                uint8_t b = kBoxFaceCorners[f][(j + 1) % 4];
                if (a > b) {
                    const uint8_t t = a;
                    a = b;
                    b = t;
                }
                // Starts as the next free id; it still equals count after the search only when the
                // pair has not been met before, and then the pair is stored. The 24 face edges
                // reduce to 12 pairs, which exactly fills ends.
                uint16_t id = count;
                for (uint16_t e = 0; e < count; ++e) {
                    if (ends[e][0] == a && ends[e][1] == b) {
                        id = e;
                    }
                }
                if (id == count) {
                    ends[count][0] = a;
                    ends[count][1] = b;
                    ++count;
                }
                ids[f][j] = id;
            }
        }
    }
};

const BoxEdgeTable& boxEdgeTable() {
    // Built on the first call and kept for the rest of the program, because each box adapter
    // stores pointers into ids. The language runs this initialisation once even when several
    // threads arrive together.
    static const BoxEdgeTable table;
    return table;
}

} // namespace

// On refusal out is left untouched. On success it holds a pointer to the caller's hull, and bounds
// computed here from the vertices.
bool makeConvexGeometry(ConvexGeometry& out, const ConvexHullData& hull) {
    if (hull.vertexCount == 0 || hull.vertices == nullptr || hull.polygonCount == 0 ||
        hull.polygons == nullptr) {
        return refuseGeometry("a hull without vertices or polygons");
    }
    // Has to precede the loops: HullPolyhedron later fills one m_polygons entry per polygon with
    // no limit of its own, and corner indices are 8 bits wide.
    if (hull.vertexCount > kConvexMostVertices || hull.polygonCount > kConvexMostPolygons) {
        return refuseGeometry("a hull with more vertices or polygons than 8-bit indices reach");
    }
    // The box starts inside out, so the first vertex sets both its minimum and its maximum.
    CookedShapeBounds bounds{{kUnlimitedValue, kUnlimitedValue, kUnlimitedValue},
                             {-kUnlimitedValue, -kUnlimitedValue, -kUnlimitedValue}};
    for (uint32_t v = 0; v < hull.vertexCount; ++v) {
        const Vector3& p = hull.vertices[v];
        if (!boundedVector(p)) {
            return refuseGeometry("a hull vertex that is not finite or past the coordinate range");
        }
        bounds.minimum.set(std::fmin(bounds.minimum.x, p.x), std::fmin(bounds.minimum.y, p.y),
                           std::fmin(bounds.minimum.z, p.z));
        bounds.maximum.set(std::fmax(bounds.maximum.x, p.x), std::fmax(bounds.maximum.y, p.y),
                           std::fmax(bounds.maximum.z, p.z));
    }
    for (uint32_t i = 0; i < hull.polygonCount; ++i) {
        const HullPolygon& polygon = hull.polygons[i];
        if (polygon.vertexCount < 3 || polygon.corners == nullptr || polygon.edgeIndices == nullptr) {
            return refuseGeometry("a hull polygon of fewer than three corners");
        }
        for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
            // With 8 vertices, corners 0 to 7 pass and 8 is refused. Code that later follows a
            // corner into the vertex array does so without a range check.
            if (polygon.corners[k] >= hull.vertexCount) {
                return refuseGeometry("a hull polygon corner past the vertices");
            }
            if (polygon.edgeIndices[k] >= hull.edgeCount) {
                return refuseGeometry("a hull polygon edge id past the edge count");
            }
        }
        // Must come before the length test below: with a NaN normal that test's > comparison is
        // false, so the normal would pass it.
        if (!finiteVector(polygon.plane.normal) || !std::isfinite(polygon.plane.d) ||
            !std::isfinite(polygon.minProjection) || !std::isfinite(polygon.maxProjection)) {
            return refuseGeometry("a hull plane that is not finite");
        }
        // The tolerance applies to the squared length, so a length error counts about twice: a
        // normal of length 1.01 is off by 0.0201 here.
        if (std::fabs(polygon.plane.normal.lengthSquared() - 1.0f) > kConvexNormalTolerance) {
            return refuseGeometry("a hull plane whose normal is not of unit length");
        }
    }
    if (!finiteVector(hull.centroid)) {
        return refuseGeometry("a hull centroid that is not finite");
    }
    out.bounds = bounds;
    out.hull = &hull;
    return true;
}

// Follows the same pattern as makeConvexGeometry: out is written only at the end, and keeps a
// pointer to the caller's mesh.
bool makeTriangleMeshGeometry(TriangleMeshGeometry& out, const TriangleMeshData& mesh) {
    if (mesh.vertexCount == 0 || mesh.vertices == nullptr || mesh.triangleCount == 0 ||
        mesh.triangles == nullptr || mesh.collisionModel == nullptr) {
        return refuseGeometry("a mesh without vertices, triangles or collision model");
    }
    if (mesh.triangleGroupIds == nullptr || mesh.triangleRegionIds == nullptr ||
        mesh.triangleGroupCount == 0 || mesh.triangleRegionCount == 0) {
        return refuseGeometry("a mesh without its group and polygon id arrays");
    }
    // The null test on collisionModel above has to come first. A limit equal to the triangle count
    // is accepted.
    if (mesh.collisionModel->triangleLimit() > mesh.triangleCount) {
        return refuseGeometry("a collision model over more triangles than the mesh has");
    }
    CookedShapeBounds bounds{{kUnlimitedValue, kUnlimitedValue, kUnlimitedValue},
                             {-kUnlimitedValue, -kUnlimitedValue, -kUnlimitedValue}};
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
        const Vector3& p = mesh.vertices[v];
        if (!boundedVector(p)) {
            return refuseGeometry("a mesh vertex that is not finite or past the coordinate range");
        }
        bounds.minimum.set(std::fmin(bounds.minimum.x, p.x), std::fmin(bounds.minimum.y, p.y),
                           std::fmin(bounds.minimum.z, p.z));
        bounds.maximum.set(std::fmax(bounds.maximum.x, p.x), std::fmax(bounds.maximum.y, p.y),
                           std::fmax(bounds.maximum.z, p.z));
    }
    // Counted in 64 bits because three corners per triangle can pass 2^32: 1431655766 triangles
    // give 4294967298 corners, which would wrap to 2 in 32 bits and leave nearly all of them
    // unchecked.
    const uint64_t corners = uint64_t{mesh.triangleCount} * 3;
    for (uint64_t i = 0; i < corners; ++i) {
        if (mesh.triangles[i] >= mesh.vertexCount) {
            return refuseGeometry("a mesh triangle corner past the vertices");
        }
    }
    out.bounds = bounds;
    out.mesh = &mesh;
    return true;
}

// Returns null for a shape of another kind or one without cooked data, so callers must test the
// result.
const ConvexGeometry* convexGeometryOf(const ShapeRecord& shape) {
    if (shape.kind != kShapeKindConvex || shape.cooked == nullptr) {
        return nullptr;
    }
    // The kind is the only evidence of what cooked points to; whoever fills the record must keep
    // the two in step.
    return reinterpret_cast<const ConvexGeometry*>(shape.cooked);
}

const TriangleMeshGeometry* triangleMeshGeometryOf(const ShapeRecord& shape) {
    if (shape.kind != kShapeKindTriangleMesh || shape.cooked == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<const TriangleMeshGeometry*>(shape.cooked);
}

// ---- the hull adapter ----

HullPolyhedron::HullPolyhedron(const ConvexGeometry& geometry) : m_geometry(geometry) {
    // Dereferenced without a test, so the geometry must already have been filled by
    // makeConvexGeometry.
    const ConvexHullData& hull = *geometry.hull;
    m_polygonCount = hull.polygonCount;
    m_vertexCount = hull.vertexCount;
    m_edgeCount = hull.edgeCount;
    m_vertices = hull.vertices;
    m_centre = hull.centroid;
    for (uint32_t i = 0; i < m_polygonCount; ++i) {
        const HullPolygon& source = hull.polygons[i];
        ConvexPolygon& polygon = m_polygons[i];
        polygon.vertexCount = source.vertexCount;
        // The corner and edge id lists stay in the cooked hull; only the pointers are copied,
        // while the plane and projection values are copied by value.
        polygon.vertexIndices = source.corners;
        polygon.edgeIds = source.edgeIndices;
        polygon.normal = source.plane.normal;
        polygon.distance = source.plane.d;
        polygon.minimumProjection = source.minProjection;
        polygon.maximumProjection = source.maxProjection;
    }
}

uint32_t HullPolyhedron::findSupportPolygon(const Vector3& direction, const AxisFrame& frame) const {
    return supportPolygonOf(m_polygons, m_polygonCount, direction, frame);
}

uint32_t HullPolyhedron::findSupportPolygonEx(const Vector3& direction, const AxisFrame& frame,
                                              float& extra) const {
    const uint32_t best = supportPolygonOf(m_polygons, m_polygonCount, direction, frame);
    // The same dot product by which the polygon won; it is a cosine only if both the direction and
    // the normal are unit vectors.
    extra = m_polygons[best].normal.dot(axisInFrame(direction, frame));
    return best;
}

void HullPolyhedron::project(const Vector3& axis, const AxisFrame& frame, const NarrowPhaseContext&,
                             float& minimum, float& maximum) const {
    const Vector3 local = axisInFrame(axis, frame);
    // A placed vertex projects to its local dot product plus the origin's projection, so the
    // origin is added once after the loop. Local values from -1 to 1 with the origin at 5 along a
    // unit axis give 4 to 6; doubling the axis gives 8 to 12.
    const float offset = axis.dot(frame.origin);
    float lo = kUnlimitedValue;
    float hi = -kUnlimitedValue;
    for (uint32_t v = 0; v < m_vertexCount; ++v) {
        const float d = local.dot(m_vertices[v]);
        lo = d < lo ? d : lo;
        hi = d > hi ? d : hi;
    }
    minimum = lo + offset;
    maximum = hi + offset;
}

void HullPolyhedron::localBounds(Vector3& minimum, Vector3& maximum) const {
    // These are the bounds makeConvexGeometry gathered from the vertices.
    minimum = m_geometry.bounds.minimum;
    maximum = m_geometry.bounds.maximum;
}

// ---- the box adapter ----

BoxPolyhedron::BoxPolyhedron(const BoxGeometry& box) {
    for (int k = 0; k < 3; ++k) {
        m_half[k] = box.halfExtents[k];
    }
    for (int i = 0; i < 8; ++i) {
        // Bit k of the corner number chooses the sign on axis k, which is the numbering
        // kBoxFaceCorners relies on: corner 5 has bits 0 and 2 set and lies at (+x, -y, +z).
        m_vertices[i].set((i & 1) != 0 ? m_half[0] : -m_half[0], (i & 2) != 0 ? m_half[1] : -m_half[1],
                          (i & 4) != 0 ? m_half[2] : -m_half[2]);
    }
    const BoxEdgeTable& edges = boxEdgeTable();
    for (int f = 0; f < 6; ++f) {
        ConvexPolygon& polygon = m_polygons[f];
        // Faces come in pairs per axis, positive side first, matching the rows of kBoxFaceCorners:
        // face 3 is axis 1 with sign -1, and its corners 0, 1, 5, 4 all have bit 1 clear.
        const int axis = f / 2;
        const float sign = (f % 2) == 0 ? 1.0f : -1.0f;
        polygon.vertexCount = 4;
        polygon.vertexIndices = kBoxFaceCorners[f];
        polygon.edgeIds = edges.ids[f];
        polygon.normal.set(axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f);
        // The plane is normal.dot(p) + distance = 0, so the distance is negative for both faces of
        // an axis: with a half extent of 2, the +x face has 2 + (-2) = 0 and the -x face, at x =
        // -2, gives the same.
        polygon.distance = -m_half[axis];
        polygon.minimumProjection = -m_half[axis];
        polygon.maximumProjection = m_half[axis];
    }
}

uint32_t BoxPolyhedron::findSupportPolygon(const Vector3& direction, const AxisFrame& frame) const {
    return supportPolygonOf(m_polygons, 6, direction, frame);
}

uint32_t BoxPolyhedron::findSupportPolygonEx(const Vector3& direction, const AxisFrame& frame,
                                             float& extra) const {
    const uint32_t best = supportPolygonOf(m_polygons, 6, direction, frame);
    extra = m_polygons[best].normal.dot(axisInFrame(direction, frame));
    return best;
}

void BoxPolyhedron::project(const Vector3& axis, const AxisFrame& frame, const NarrowPhaseContext&,
                            float& minimum, float& maximum) const {
    const Vector3 local = axisInFrame(axis, frame);
    const float centre = axis.dot(frame.origin);
    // The absolute values pick the farthest corner without visiting all eight. Half extents (1, 2,
    // 3) and a local axis (0.6, 0.8, 0) give 0.6 + 1.6 = 2.2, so a centre at 5 spans 2.8 to 7.2.
    const float radius =
        std::fabs(local.x) * m_half[0] + std::fabs(local.y) * m_half[1] + std::fabs(local.z) * m_half[2];
    minimum = centre - radius;
    maximum = centre + radius;
}

void BoxPolyhedron::localBounds(Vector3& minimum, Vector3& maximum) const {
    minimum.set(-m_half[0], -m_half[1], -m_half[2]);
    maximum.set(m_half[0], m_half[1], m_half[2]);
}

} // namespace vireo::physicssdk
