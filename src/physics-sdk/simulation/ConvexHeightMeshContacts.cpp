// Convex against height-surface mesh contacts: the tree query, then per triangle the hull-vertex, the
// mesh-vertex and the edge tests.
#include "physics-sdk/simulation/ConvexHeightMeshContacts.h"

#include "physics-sdk/collision/BoxTreeCollider.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/foundation/cooking/RayQueries.h"
#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexMeshContacts.h"
#include "physics-sdk/simulation/DistanceQueries.h"
#include "physics-sdk/simulation/EdgeSweep.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Stands for "no polygon met yet" in pointInsideHullAlongDirection's search for the smallest
// distance.
constexpr float kHeightMeshLargest = 3.402823466e38f;
// Entry k is the flag of the edge from corner k to corner (k + 1) % 3, the order in which
// heightMeshEdges walks them.
constexpr uint8_t kHeightMeshEdgeBits[3] = {kHeightMeshEdge0Active, kHeightMeshEdge1Active,
                                            kHeightMeshEdge2Active};

// The per-call view of the hull and the mesh.
struct HeightMeshScene {
    const ConvexHeightMeshPair& pair;
    const TriangleMeshData& mesh;
    Vector3 direction; // the height direction
    int planA;         // the two axes of the plan
    int planB;
    Vector3 worldVertices[kConvexHeightMeshMostVertices];
    // The same vertices rotated but not translated: vectors from the hull's origin, whose dot
    // product with a triangle normal tells the near side from the far side.
    Vector3 turnedVertices[kConvexHeightMeshMostVertices];
    // Nonzero once a hull vertex has given a contact, so that a later triangle in the list does
    // not report it again.
    uint8_t used[kConvexHeightMeshMostVertices];
    uint32_t* stamps; // null when the workspace could not hold a stamp per mesh vertex
    // A mesh vertex whose entry in stamps equals this value has already given a contact in this
    // call; a new value per call saves clearing the array.
    uint32_t stamp;
};

// The low two bits pick the axis and kHeightDirectionNegative the sign: mode 0x9 is axis 1 with
// the negative bit, hence (0, -1, 0).
Vector3 heightMeshDirection(uint32_t heightMode) {
    Vector3 d{0.0f, 0.0f, 0.0f};
    *d.componentAt(static_cast<int>(heightMode & 3)) =
        (heightMode & kHeightDirectionNegative) != 0 ? -1.0f : 1.0f;
    return d;
}

// Twice the signed area of a, b, p projected on axes i and j, zero when p is on the line. With a
// (0, 0), b (2, 0) and p (1, 1) it is 2 * 1 - 0 * 1 = 2.
float heightMeshEdgeFunction(const Vector3& a, const Vector3& b, const Vector3& p, int i, int j) {
    return (b[i] - a[i]) * (p[j] - a[j]) - (b[j] - a[j]) * (p[i] - a[i]);
}

// Strictly inside the triangle projected on the plan axes, whatever its winding there.
bool heightMeshInsideInPlan(const Vector3* t, const Vector3& p, int i, int j) {
    const float e0 = heightMeshEdgeFunction(t[0], t[1], p, i, j);
    const float e1 = heightMeshEdgeFunction(t[1], t[2], p, i, j);
    const float e2 = heightMeshEdgeFunction(t[2], t[0], p, i, j);
    // Either sign pattern will do because the projected triangle may wind both ways; a zero fails
    // both, so a point exactly over an edge counts as outside.
    return (e0 > 0.0f && e1 > 0.0f && e2 > 0.0f) || (e0 < 0.0f && e1 < 0.0f && e2 < 0.0f);
}

// The base holds the materials and feature numbers common to one triangle's contacts; it is copied
// so that the next contact starts from it unchanged.
void heightMeshAdd(ConvexMeshContactSink& sink, const ConvexMeshContact& base, float separation,
                   const Vector3& point, const Vector3& normal) {
    ConvexMeshContact contact = base;
    contact.separation = separation;
    contact.point = point;
    contact.normal = normal;
    sink.addContactPoint(contact);
}

// Separation here is the perpendicular distance to the triangle's plane, whereas the mesh-vertex
// and edge tests measure along the height direction.
void heightMeshHullVertices(HeightMeshScene& s, const Vector3* corners, const Plane& plane,
                            const ConvexMeshContact& base, ConvexMeshContactSink& sink) {
    const ConvexHullData& hull = *s.pair.hull;
    for (uint32_t i = 0; i < hull.vertexCount; ++i) {
        // For a normal of (0, 0, 1) and a cube of half size 1 about its origin, the corners at z =
        // -1 give -1 and are tested, those at z = 1 give 1 and are skipped. The far side of a
        // deeply sunk hull thus adds no contacts.
        if (s.used[i] != 0 || !(s.turnedVertices[i].dot(plane.normal) < kConvexVertexFacingThreshold)) {
            continue;
        }
        const float d = plane.distanceTo(s.worldVertices[i]);
        // The plane has no bounds, so lying behind it is not enough: the vertex must also be over
        // this very triangle.
        if (d < 0.0f && heightMeshInsideInPlan(corners, s.worldVertices[i], s.planA, s.planB)) {
            heightMeshAdd(sink, base, d, s.worldVertices[i], plane.normal);
            s.used[i] = 1;
        }
    }
}

void heightMeshMeshVertices(HeightMeshScene& s, const uint32_t* indices, const Vector3* corners,
                            const Plane& plane, const ConvexMeshContact& base, ConvexMeshContactSink& sink) {
    // Without stamps a vertex shared by several triangles would be reported by each of them, so
    // this test is left out; the hull-vertex and edge tests still run.
    if (s.stamps == nullptr) {
        return;
    }
    for (int k = 0; k < 3; ++k) {
        const uint32_t vertex = indices[k];
        float separation = 0.0f;
        if (s.stamps[vertex] == s.stamp ||
            !pointInsideHullAlongDirection(corners[k], s.pair.convexPose, s.direction, *s.pair.hull,
                                           separation)) {
            continue;
        }
        Vector3 point;
        // Steps from the mesh vertex against the height direction to the hull's surface: with the
        // vertex at height 2 and a separation of -0.5, the contact lies at height 1.5.
        s.direction.scaledInto(point, -std::fabs(separation)).addInPlace(corners[k]);
        // Used when the mesh has no vertex normals; it then comes from whichever listed triangle
        // reports the vertex first.
        Vector3 normal = plane.normal;
        if (s.mesh.vertexNormals != nullptr) {
            s.pair.meshPose->rotation.transformInto(s.mesh.vertexNormals[vertex], normal);
        }
        heightMeshAdd(sink, base, separation, point, normal);
        s.stamps[vertex] = s.stamp;
    }
}

// Nothing marks an edge as done, so an edge that is active in two listed triangles is swept for
// both.
void heightMeshEdges(HeightMeshScene& s, const Vector3* corners, uint8_t flags, const ConvexMeshContact& base,
                     ConvexMeshContactSink& sink) {
    const ConvexHullData& hull = *s.pair.hull;
    for (uint32_t e = 0; e < hull.edgeCount; ++e) {
        const Vector3& a = s.worldVertices[hull.edgeVertexPairs[2 * e]];
        const Vector3& b = s.worldVertices[hull.edgeVertexPairs[2 * e + 1]];
        for (int k = 0; k < 3; ++k) {
            if ((flags & kHeightMeshEdgeBits[k]) == 0) {
                continue;
            }
            const Vector3& e0 = corners[k];
            const Vector3& e1 = corners[(k + 1) % 3];
            float h = 0.0f;
            Vector3 crossing;
            if (sweepSegmentAgainstEdgeForContacts(a, b, s.direction, e0, e1, h, crossing) == 0) {
                continue;
            }
            // The sweep decides whether the edges meet and how far apart they are; the contact
            // point is found separately, as the hull edge's closest point to the mesh edge.
            Vector3 onHull, onMesh, hullEdge, meshEdge;
            b.subtractInto(hullEdge, a);
            e1.subtractInto(meshEdge, e0);
            simulation::closestPointsOfSegments(onHull, onMesh, a, hullEdge, e0, meshEdge);
            Vector3 ab, ee, normal;
            a.subtractInto(ab, b);
            e0.subtractInto(ee, e1);
            ab.crossInto(normal, ee);
            // Parallel edges have a zero cross product, which must not reach normalize.
            if (normal.lengthSquared() > 0.0f) {
                normal.normalize();
            }
            // The sign of the cross product depends on which way the two edges happen to run, so
            // the normal is turned to the height direction's side.
            if (normal.dot(s.direction) < 0.0f) {
                normal.negatedInto(normal);
            }
            heightMeshAdd(sink, base, -h, onHull, normal);
        }
    }
}

} // namespace

bool pointInsideHullAlongDirection(const Vector3& point, const Matrix3x4* convexPose,
                                   const Vector3& direction, const ConvexHullData& hull, float& separation) {
    // Moving one point and one direction into the hull's frame saves moving every polygon out of
    // it; a rigid pose keeps distances, so the result holds in world space too.
    Vector3 p = point;
    Vector3 d = direction;
    if (convexPose != nullptr) {
        convexPose->inverseTransformPointInto(point, p);
        convexPose->rotation.transposeTransformInto(direction, d);
    }
    if (hull.polygonCount == 0) {
        return false;
    }
    float best = kHeightMeshLargest;
    const Segment ray{p, d};
    for (uint32_t i = 0; i < hull.polygonCount; ++i) {
        const HullPolygon& polygon = hull.polygons[i];
        // One plane with the point in front of it settles the answer for a convex hull. A point
        // exactly on a plane gives 0 and still counts as inside.
        if (polygon.plane.distanceTo(p) > 0.0f) {
            return false;
        }
        float distance = 0.0f;
        const PolygonFanRecord fan{polygon.vertexCount, hull.vertices, polygon.corners, &ray, &distance};
        // The smallest signed distance wins: for a hull from z = 0 to z = 1, a point at z = 0.2
        // and direction +z, the bottom gives -0.2 and the top 0.8, so best ends at -0.2.
        if (intersectRayPolygonFan(fan) && distance < best) {
            best = distance;
        }
    }
    if (best == kHeightMeshLargest) {
        return false;
    }
    separation = best;
    return true;
}

// The used flags and the stamps last for the whole list, so the first triangle to accept a vertex
// decides its contact, and list order matters.
void collideConvexWithTriangles(ContactWorkspace& context, uint32_t triangleCount,
                                const uint32_t* triangleIndices, const ConvexHeightMeshPair& pair,
                                ConvexMeshContactSink& sink) {
    const ConvexHullData& hull = *pair.hull;
    const TriangleMeshData& mesh = pair.mesh->data();
    if (hull.vertexCount > kConvexHeightMeshMostVertices || hull.polygonCount == 0 || triangleCount == 0) {
        return;
    }
    HeightMeshScene s{pair, mesh, heightMeshDirection(pair.mesh->heightMode()), 0, 0, {}, {}, {}, nullptr, 0};
    // Row h holds the two axes other than h. There are three rows, so the mesh's height axis must
    // be at most 2 here.
    static const int kPlanAxes[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    s.planA = kPlanAxes[pair.mesh->heightAxis()][0];
    s.planB = kPlanAxes[pair.mesh->heightAxis()][1];
    for (uint32_t i = 0; i < hull.vertexCount; ++i) {
        pair.convexPose->transformPointInto(hull.vertices[i], s.worldVertices[i]);
        pair.convexPose->rotation.transformInto(hull.vertices[i], s.turnedVertices[i]);
    }
    std::memset(s.used, 0, sizeof(s.used));
    context.reserveVisitStamps(mesh.vertexCount);
    // The capacity is checked after the reservation because that may fail to grow the array;
    // stamps then stays null.
    if (context.visitCapacity() >= mesh.vertexCount) {
        s.stamp = context.nextVisitStamp();
        s.stamps = context.visitStamps();
    }
    for (uint32_t n = 0; n < triangleCount; ++n) {
        const uint32_t j = triangleIndices[n];
        // An index beyond the mesh is passed over before it can reach the triangle, material or
        // remap arrays.
        if (j >= mesh.triangleCount) {
            continue;
        }
        const ConvexMeshContact base{0.0f,
                                     {0.0f, 0.0f, 0.0f},
                                     {0.0f, 0.0f, 0.0f},
                                     pair.convexMaterial,
                                     mesh.materialIndices != nullptr ? mesh.materialIndices[j]
                                                                     : pair.meshMaterial,
                                     -1,
                                     mesh.faceRemap != nullptr ? mesh.faceRemap[j] : j};
        // Widening j first keeps 3 * j from wrapping at 32 bits where size_t is 64 bits wide.
        const uint32_t* indices = mesh.triangles + 3 * size_t(j);
        Vector3 corners[3];
        for (int k = 0; k < 3; ++k) {
            pair.meshPose->transformPointInto(mesh.vertices[indices[k]], corners[k]);
        }
        Plane plane;
        plane.setFromPoints(corners[0], corners[1], corners[2]);
        heightMeshHullVertices(s, corners, plane, base, sink);
        heightMeshMeshVertices(s, indices, corners, plane, base, sink);
        // The cooked flag byte read in edge order (0-1, 1-2, 2-0); a mesh without flags has every edge
        // active.
        heightMeshEdges(s, corners, meshTriangleFlags(mesh, j), base, sink);
    }
}

bool generateConvexHeightMeshContacts(const ConvexHeightMeshPair& pair, const MinMaxBox& convexWorldBounds,
                                      ContactWorkspace& context, ConvexMeshContactSink& sink) {
    // Has to come before the feature tests, which index a three-row table by this axis.
    if (pair.mesh->heightAxis() > 2) {
        return true;
    }
    const TriangleMeshData& mesh = pair.mesh->data();
    // The world box in the mesh's frame: the tree collider reads the box's axes from its rotation's rows.
    OrientedBox box;
    Vector3 centre;
    convexWorldBounds.centerInto(centre);
    convexWorldBounds.extentsInto(box.extents);
    pair.meshPose->inverseTransformPointInto(centre, box.centre);
    box.rotation = pair.meshPose->rotation;
    BoxMeshCollider& query = context.boxCollider;
    // The collider belongs to the context and is reused, so its modes are set on each call;
    // stopping at the first contact would leave the triangle list incomplete.
    query.setFirstContact(false);
    query.setTemporalCoherence(false);
    query.setPrimitiveTests(true);
    // The list must be attached and emptied before the query, or triangles of an earlier pair
    // could be tested again.
    context.meshTouchCache.resultList = &context.array;
    context.array.clear();
    if (mesh.collisionModel == nullptr ||
        !query.collide(context.meshTouchCache, box, mesh.collisionModel, nullptr, nullptr)) {
        return reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                                  "a height-surface mesh without collision data");
    }
    if (query.hasContact() && context.array.count != 0) {
        collideConvexWithTriangles(context, context.array.count, context.array.data, pair, sink);
    }
    return true;
}

} // namespace vireo::physicssdk
