// Box against height-surface mesh contacts: the tree query, the single-triangle shortcut, then per
// triangle the corner, the mesh-vertex and the edge tests.
#include "physics-sdk/simulation/BoxHeightMeshContacts.h"

#include "physics-sdk/collision/BoxTreeCollider.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/narrowphase/BoxExitQuery.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexMeshContacts.h"
#include "physics-sdk/simulation/BoxUtilities.h"
#include "physics-sdk/simulation/ConvexHeightMeshContacts.h"
#include "physics-sdk/simulation/DistanceQueries.h"
#include "physics-sdk/simulation/EdgeSweep.h"
#include "physics-sdk/simulation/SweepVectorMath.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"

#include <cmath>

namespace vireo::physicssdk {

using namespace sweepmath;

namespace {

// Indexed by triangle edge: entry k belongs to the edge from vertex k to vertex (k + 1) % 3, the
// numbering boxMeshEdges loops over.
constexpr uint8_t kBoxMeshEdgeSkipBits[3] = {kBoxMeshEdge0Skipped, kBoxMeshEdge1Skipped,
                                             kBoxMeshEdge2Skipped};

// The unit vector of the height axis, negated for a mesh whose solid lies on the axis's positive side.
Vector3 boxMeshHeightDirection(const TriangleMesh& mesh) {
    // One component becomes 1 or -1, so the height axis must be 0, 1 or 2; both callers up the
    // chain return early on a larger value.
    Vector3 d{0.0f, 0.0f, 0.0f};
    *d.componentAt(static_cast<int>(mesh.heightAxis())) =
        (mesh.heightMode() & kHeightDirectionNegative) != 0 ? -1.0f : 1.0f;
    return d;
}

// The two axes of the plan of a height axis: 0 -> (1, 2), 1 -> (2, 0), 2 -> (0, 1).
void boxMeshPlanAxes(uint32_t heightAxis, int& first, int& second) {
    first = static_cast<int>((heightAxis + 1) % 3);
    second = static_cast<int>((heightAxis + 2) % 3);
}

// Drops the height coordinate and tests p against the triangle's first corner and its two edge
// vectors in the plan. With height axis 1 the plan is (z, x), so p = (4, 9, 7) is tested as (7,
// 4).
bool boxMeshInPlan(const Vector3& p, const Vector3 (&t)[3], int a, int b) {
    return pointInTriangle2D(p[a], p[b], t[0][a], t[0][b], t[1][a] - t[0][a], t[1][b] - t[0][b],
                             t[2][a] - t[0][a], t[2][b] - t[0][b]);
}

// The column box of the box shape: its axes the columns of the rotation.
OrientedBox boxMeshWorldBox(ShapeCore& box) {
    OrientedBox out;
    Vector3 extents;
    box.getBoxHalfExtents(extents);
    const Matrix3x4& pose = *box.getGlobalPose();
    out.set(pose.translation, extents, pose.rotation);
    return out;
}

// What one call of the feature tests shares.
struct BoxMeshCall {
    // Lives for one call of collideBoxWithHeightTriangles and only refers to the caller's objects.
    // The stamps and the corner mask carry over from triangle to triangle, which keeps a shared
    // vertex or a box corner from giving a second contact.
    ShapeCore& box;
    TriangleMeshShape& mesh;
    MeshContactSink& sink;
    const OrientedBox& worldBox;
    const Vector3* corners;
    const Vector3* cornerDirections;
    Vector3 direction; // the height direction
    int planA;
    int planB;
    uint32_t* stamps; // null when the workspace could not hold a stamp per mesh vertex
    uint32_t stamp;
    // Bit k is set once box corner k has given a contact.
    uint8_t cornerMask;
};

// One mesh triangle in world space, its vertices in index order, so v[k] matches both the k-th
// mesh index and the start of edge k.
struct BoxMeshTriangle {
    uint32_t index;
    Vector3 v[3];
    Plane plane;
    uint16_t material;
    int32_t userIndex;
};

// Separation is negative for penetration, and the box goes in as the first shape, the mesh as the
// second.
void boxMeshAdd(BoxMeshCall& call, const BoxMeshTriangle& t, float separation, const Vector3& point,
                const Vector3& normal) {
    call.sink.addContact(&call.box, &call.mesh, separation, point, normal, call.box.materialIndex, t.material,
                         kMeshContactNoFeature, t.userIndex);
}

// A corner counts when it points against the triangle's normal, lies behind its plane and falls
// inside it in the plan. With normal (0, 1, 0), a corner 0.02 below the plane gives separation
// -0.02; one exactly on the plane gives nothing.
void boxMeshCorners(BoxMeshCall& call, const BoxMeshTriangle& t) {
    for (uint32_t k = 0; k < 8; ++k) {
        const uint8_t bit = static_cast<uint8_t>(1u << k);
        if ((call.cornerMask & bit) != 0 || !(dot(call.cornerDirections[k], t.plane.normal) < 0.0f)) {
            continue;
        }
        const float d = t.plane.distanceTo(call.corners[k]);
        if (d < 0.0f && boxMeshInPlan(call.corners[k], t.v, call.planA, call.planB)) {
            boxMeshAdd(call, t, d, call.corners[k], t.plane.normal);
            // Marked only after a contact, so a corner that misses this triangle is still tried on
            // the next, while one over a shared edge is not reported twice.
            call.cornerMask = static_cast<uint8_t>(call.cornerMask | bit);
        }
    }
}

void boxMeshVertices(BoxMeshCall& call, const BoxMeshTriangle& t) {
    // Without stamps a vertex shared by several triangles would be reported once for each, so the
    // whole vertex test is left out; the corner and edge tests still run.
    if (call.stamps == nullptr) {
        return;
    }
    const TriangleMeshData& data = call.mesh.meshData();
    const uint32_t* indices = data.triangles + 3 * size_t{t.index};
    const Matrix3x3& axes = call.worldBox.rotation; // columns: the box axes
    const Vector3 boxMaximum = call.worldBox.extents;
    const Vector3 boxMinimum = neg(boxMaximum);
    Vector3 localDirection;
    // Points against the height direction, in box coordinates, so the exit query looks from the
    // vertex down into the mesh's solid side.
    axes.transposeTransformInto(neg(call.direction), localDirection);
    Plane localPlane;
    axes.transposeTransformInto(t.plane.normal, localPlane.normal);
    // The box centre is the origin of the local frame, so the plane's constant there is its world
    // distance at the centre: a plane at height 1 facing up, with the centre at 1.5, gives 0.5.
    localPlane.d = t.plane.distanceTo(call.worldBox.centre);
    for (int k = 0; k < 3; ++k) {
        const uint32_t vertex = indices[k];
        if (call.stamps[vertex] == call.stamp || !simulation::isPointInBox(call.worldBox, t.v[k])) {
            continue;
        }
        Vector3 localVertex;
        axes.transposeTransformInto(sub(t.v[k], call.worldBox.centre), localVertex);
        float depth = 0.0f;
        const int32_t face =
            boxExitQuery(boxMinimum, boxMaximum, localVertex, localDirection, localPlane, depth);
        // No usable exit face. The vertex stays unstamped, so a later triangle sharing it can try
        // again with its own plane.
        if (face < 0 || face > 5) {
            continue;
        }
        Vector3 normal = t.plane.normal;
        if (data.vertexNormals != nullptr) {
            call.mesh.getGlobalPose()->rotation.transformInto(data.vertexNormals[vertex], normal);
        }
        // The point is moved from the vertex against the height direction by the depth. With
        // direction (0, 1, 0), a vertex at y = 2 and depth 0.1, the contact sits at y = 1.9 with
        // separation -0.1.
        boxMeshAdd(call, t, -depth, madd(t.v[k], call.direction, -std::fabs(depth)), normal);
        call.stamps[vertex] = call.stamp;
    }
}

// Tries each of the 12 box edges against the triangle's three edges, except those its flags switch
// off. A box edge may give several contacts, as no mark is kept here.
void boxMeshEdges(BoxMeshCall& call, const BoxMeshTriangle& t, uint8_t flags) {
    const uint32_t(*edges)[2] = simulation::getBoxEdgeTable();
    for (uint32_t e = 0; e < 12; ++e) {
        Vector3 p0 = call.corners[edges[e][0]];
        Vector3 p1 = call.corners[edges[e][1]];
        // The sweep, the closest points and the normal below all use the segment as this call
        // leaves it, not the bare box edge.
        meshContactExtendSegment(p0, p1, kBoxMeshEdgeExtension);
        for (int k = 0; k < 3; ++k) {
            if ((flags & kBoxMeshEdgeSkipBits[k]) != 0) {
                continue;
            }
            const Vector3& a = t.v[k];
            const Vector3& b = t.v[(k + 1) % 3];
            float travel = 0.0f;
            Vector3 crossing;
            if (sweepSegmentAgainstEdgeForContacts(p0, p1, call.direction, a, b, travel, crossing) == 0) {
                continue;
            }
            Vector3 onBox, onMesh;
            simulation::closestPointsOfSegments(onBox, onMesh, p0, sub(p1, p0), a, sub(b, a));
            // Perpendicular to both edges, but its sign depends on the order of their end points,
            // so it is turned to the height direction's side: (0, -1, 0) becomes (0, 1, 0) when
            // the height direction is +y.
            Vector3 normal = unit(cross(sub(a, b), sub(p0, p1)));
            if (dot(normal, call.direction) < 0.0f) {
                normal = neg(normal);
            }
            boxMeshAdd(call, t, -travel, onBox, normal);
        }
    }
}

} // namespace

// Shortcut for a box that lies wholly over the inside of one triangle, where only its corners can
// touch first. False means nothing was added and the full tests must run; true means the pair is
// done, even with no contact.
bool collideBoxSingleTriangle(ShapeCore& box, TriangleMeshShape& mesh, const uint32_t* triangles,
                              MeshContactSink& sink) {
    Vector3 v[3];
    mesh.worldTriangle(triangles[0], v);
    const Vector3 n = cross(sub(v[1], v[0]), sub(v[2], v[0]));
    const OrientedBox worldBox = boxMeshWorldBox(box);
    const float radius = worldBox.extents.length();
    for (int k = 0; k < 3; ++k) {
        const Plane side = meshContactPlaneThrough(v[k], add(v[k], n), v[(k + 1) % 3]);
        // The bounding sphere must clear all three side planes. Half extents 0.3, 0.4 and 1.2 give
        // radius 1.3, so a centre 1.2 inside one side is refused.
        if (side.distanceTo(worldBox.centre) < radius) {
            return false;
        }
    }
    const Plane face = meshContactPlaneThrough(v[0], v[1], v[2]);
    Vector3 corners[8];
    simulation::computeBoxCorners(worldBox, corners);
    for (const Vector3& corner : corners) {
        const float h = face.distanceTo(corner);
        // No plan test is needed: the corners lie within the sphere, hence between the side
        // planes.
        if (h < 0.0f) {
            sink.addContact(&box, &mesh, h, corner, face.normal, kMeshContactNoMaterial,
                            kMeshContactNoMaterial, kMeshContactNoFeature, kMeshContactNoFeature);
        }
    }
    return true;
}

// Both corner arrays need eight entries in the order the box edge table uses, since the corner
// mask and the edges index them alike.
void collideBoxWithHeightTriangles(ContactWorkspace& context, uint32_t triangleCount,
                                   const uint32_t* triangles, ShapeCore& box, TriangleMeshShape& mesh,
                                   MeshContactSink& sink, const OrientedBox& worldBox, const Vector3* corners,
                                   const Vector3* cornerDirections) {
    const TriangleMesh& source = *mesh.getMeshData();
    const TriangleMeshData& data = source.data();
    if (source.heightAxis() > 2 || triangleCount == 0) {
        return;
    }
    BoxMeshCall call{box, mesh, sink,    worldBox, corners, cornerDirections, boxMeshHeightDirection(source),
                     0,   0,    nullptr, 0,        0};
    boxMeshPlanAxes(source.heightAxis(), call.planA, call.planB);
    context.reserveVisitStamps(data.vertexCount);
    // The reserve can fall short, so the capacity is checked before the stamps are used. One fresh
    // stamp serves all triangles of the call, which makes marks from earlier calls stale without
    // clearing them.
    if (context.visitCapacity() >= data.vertexCount) {
        call.stamp = context.nextVisitStamp();
        call.stamps = context.visitStamps();
    }
    for (uint32_t n = 0; n < triangleCount; ++n) {
        BoxMeshTriangle t;
        t.index = triangles[n];
        if (t.index >= data.triangleCount) {
            continue;
        }
        mesh.worldTriangle(t.index, t.v);
        t.plane = meshContactPlaneThrough(t.v[0], t.v[1], t.v[2]);
        t.material = mesh.triangleMaterial(t.index);
        t.userIndex = static_cast<int32_t>(mesh.userTriangleIndex(t.index));
        boxMeshCorners(call, t);
        boxMeshVertices(call, t);
        boxMeshEdges(call, t, meshTriangleFlags(data, t.index));
    }
}

void generateBoxHeightMeshContacts(ShapeCore& box, TriangleMeshShape& mesh, MeshContactSink& sink,
                                   MeshContactContext& context) {
    const TriangleMesh* source = mesh.getMeshData();
    if (source == nullptr || source->heightAxis() > 2 || box.getKind() != static_cast<uint32_t>(kShapeBox)) {
        return;
    }
    const TriangleMeshData& data = source->data();
    const OrientedBox worldBox = boxMeshWorldBox(box);
    // The tree collider reads the box's axes from the rows of its rotation.
    OrientedBox rowBox = worldBox;
    // Only the tree query takes this transposed copy; the contact tests keep worldBox, whose
    // columns are the axes.
    worldBox.rotation.transposeInto(rowBox.rotation);
    ColumnMatrix4x4 meshToWorld;
    meshToWorld.fromMatrix3x4(*mesh.getGlobalPose());
    ContactWorkspace& workspace = context.workspace;
    BoxMeshCollider& query = workspace.boxCollider;
    query.setFirstContact(false);
    query.setTemporalCoherence(false);
    query.setPrimitiveTests(false);
    // The query writes its triangle list into the workspace array, so the array is attached and
    // emptied first; otherwise the count read below could include earlier results.
    workspace.meshTouchCache.resultList = &workspace.array;
    workspace.array.clear();
    if (data.collisionModel == nullptr ||
        !query.collide(workspace.meshTouchCache, rowBox, data.collisionModel, nullptr, &meshToWorld)) {
        reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                           "the box query of a height-surface mesh could not run");
        return;
    }
    const uint32_t count = workspace.array.count;
    if (!query.hasContact() || count == 0) {
        return;
    }
    // Points into the workspace array, which must not be refilled until the contact tests are
    // done.
    const uint32_t* triangles = workspace.array.data;
    if (count == 1 && collideBoxSingleTriangle(box, mesh, triangles, sink)) {
        return;
    }
    Vector3 corners[8];
    Vector3 directions[8];
    simulation::computeBoxCorners(worldBox, corners);
    simulation::computeBoxCornerDirections(worldBox, directions);
    collideBoxWithHeightTriangles(workspace, count, triangles, box, mesh, sink, worldBox, corners,
                                  directions);
}

} // namespace vireo::physicssdk
