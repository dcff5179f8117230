// The convex mesh shape: bounds from the mesh data, the ray collider over the hull's collision model, the
// overlap tests (the centre against the hull's planes, then the tree colliders over the hull's triangles)
// and the debug drawing of the hull's polygons and normals.
#include "physics-sdk/simulation/ConvexShape.h"

#include "physics-sdk/collision/MeshColliders.h"
#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/MeshRayCollider.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/primitives/WorldShapes.h"
#include "physics-sdk/scenecore/ConvexMeshData.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/simulation/MeshSweeps.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// The ray collider writes its hit records as 32-bit words, with floats stored as raw bits. Copying
// the bytes reads the value without aliasing a word as a float; for example 0x3F800000 comes back
// as 1.0.
float convexShapeWordFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

Vector3 convexShapeToLocal(const Matrix3x4& pose, const Vector3& world) {
    Vector3 out;
    pose.inverseTransformPointInto(world, out);
    return out;
}

// Applies the rotation and leaves the translation out, so it suits directions such as normals but
// not points.
Vector3 convexShapeRotated(const Matrix3x4& pose, const Vector3& local) {
    Vector3 out;
    pose.rotation.transformInto(local, out);
    return out;
}

// The interval's normal in world space, normalised, with its hit bit.
void convexShapeSetNormal(RaycastHit& hit, const Matrix3x4& pose, const Vector3& local, uint32_t bit) {
    hit.impactNormal = convexShapeRotated(pose, local);
    // The incoming normal can have any length: a raw edge cross product or a blend of vertex
    // normals. A degenerate triangle gives a zero vector, which is left as it is because it has no
    // direction to normalise.
    if (hit.impactNormal.lengthSquared() > 0.0f) {
        hit.impactNormal.normalize();
    }
    hit.flags |= bit;
}

// The centre is inside when it is on the inner side of every plane.
bool convexShapeInsidePlanes(const ConvexHullData& hull, const Vector3& p) {
    if (hull.polygonCount != 0) {
        for (uint32_t i = 0; i < hull.polygonCount; ++i) {
            // Only a strictly positive distance rejects the point, so one lying on a face counts
            // as inside. For a cube with faces at 0.5, x = 0.5 has distance 0 and passes, while x
            // = 0.6 has distance 0.1 and fails at once.
            if (hull.polygons[i].plane.distanceTo(p) > 0.0f) {
                return false;
            }
        }
        return true;
    }
    // Without polygons the planes are rebuilt from the triangles on each call. The corner order
    // decides which side is positive, so the triangles must be wound consistently for this test to
    // hold.
    for (uint32_t t = 0; t < hull.triangleCount; ++t) {
        const uint32_t* c = hull.triangles + 3 * size_t(t);
        Plane plane;
        plane.setFromPoints(hull.vertices[c[0]], hull.vertices[c[1]], hull.vertices[c[2]]);
        if (plane.distanceTo(p) > 0.0f) {
            return false;
        }
    }
    // A hull with neither polygons nor triangles contains nothing. Returning plain true here would
    // make an empty hull contain every point, since no plane rejected it.
    return hull.triangleCount != 0;
}

} // namespace

ConvexShape::ConvexShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner,
                         uint32_t index)
    : SimulationShape(record, scene, owner, index), meshFlags(record.convexMeshFlags),
      lowLevelFlag(record.convexLowLevelWord & kConvexLowLevelFlagBit) {
    // The mesh is stored before the body's flags are toggled below, so the shape already has its
    // geometry when the body reacts.
    setMesh(record.convexMesh);
    // A kinematic body re-runs its kinematic handling with the new shape on it.
    if (body != nullptr && (body->bodyFlags & kBodyKinematic) != 0) {
        // The word is copied because the first call is meant to drop the kinematic bit from the
        // body. The second call then passes the full original word, so the bit goes off and on
        // again and the other flags are kept.
        const uint32_t flags = body->bodyFlags;
        body->setBodyFlags(flags & ~kBodyKinematic);
        body->setBodyFlags(flags);
    }
}

// Raycasts, overlaps, sweeps and drawing ask this first, because they go on to read the cooked
// data through the mesh.
bool ConvexShape::isValid() const {
    return mesh != nullptr && mesh->isLoaded();
}

// Nothing derived from the mesh is cached in the shape. Bounds, rays and overlaps read it afresh
// on each call and follow the new pointer at once; null is allowed and makes the shape invalid.
void ConvexShape::setMesh(const ConvexMeshData* data) {
    mesh = data;
}

void* ConvexShape::getMesh() const {
    return mesh != nullptr ? mesh->userObject : nullptr;
}

// Returns false and leaves the descriptor untouched when there is no mesh or the mesh has no
// low-level geometry.
bool ConvexShape::fillLowLevelGeometry(LowLevelShapeDescriptor& out) const {
    const ConvexGeometry* geometry = mesh != nullptr ? mesh->lowLevelGeometry() : nullptr;
    if (geometry == nullptr) {
        return false;
    }
    out.kind = kShapeKindConvex;
    // The descriptor borrows an address inside the mesh's geometry, so the mesh data must outlive
    // every use of it.
    out.cooked = &geometry->bounds;
    out.meshFlagWord = lowLevelFlag;
    return true;
}

// ---- bounds ----

void ConvexShape::computeLocalBounds(MinMaxBox& out) const {
    // No mesh gives the empty box, which computeWorldBoundsAt recognises and passes on as empty.
    if (mesh == nullptr) {
        out.clearToEmpty();
        return;
    }
    out = mesh->cooked().bounds;
}

void ConvexShape::computeWorldBoundsAt(const Matrix3x4& pose, MinMaxBox& out) const {
    MinMaxBox local;
    computeLocalBounds(local);
    // A minimum above the maximum marks the empty box. Going on would turn it into a centre and
    // negative extents, which describe no real volume.
    if (local.minimum.x > local.maximum.x) {
        out.clearToEmpty();
        return;
    }
    Vector3 centre, extents;
    local.centerInto(centre);
    local.extentsInto(extents);
    Vector3 worldCentre;
    pose.transformPointInto(centre, worldCentre);
    Vector3 reach;
    for (int axis = 0; axis < 3; ++axis) {
        float sum = 0.0f;
        for (int i = 0; i < 3; ++i) {
            // The absolute matrix entries add up how far each local half extent reaches along a
            // world axis. With extents (1, 1, 1) turned 45 degrees about z, the x reach is 0.707 +
            // 0.707 = 1.414, so the box grows to enclose the turned one.
            sum += std::fabs(pose.rotation.at(axis, i)) * extents[i];
        }
        *reach.componentAt(axis) = sum;
    }
    out.setCentreExtents(worldCentre, reach);
}

void ConvexShape::computeLocalSphere(BoundingSphere& out) const {
    // Without a mesh the radius is -1, which trips the report below.
    out = mesh != nullptr ? mesh->cooked().boundingSphere : BoundingSphere{{0.0f, 0.0f, 0.0f}, -1.0f};
    // The negated comparison also catches a NaN radius, which a plain "less than zero" would let
    // through. The sphere is only reported, not corrected, so the caller still receives it.
    if (!(out.radius >= 0.0f)) {
        reportInvalidOperation("a convex shape's bounding sphere has a negative radius", __FILE__, __LINE__);
    }
}

void ConvexShape::computeWorldSphere(BoundingSphere& out) {
    BoundingSphere local;
    computeLocalSphere(local);
    getGlobalPose()->transformPointInto(local.centre, out.centre);
    // A rigid pose moves the centre but keeps lengths, so the radius carries over unchanged.
    out.radius = local.radius;
}

// ---- raycast ----

bool ConvexShape::raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit,
                          bool firstHit) {
    if (!isValid()) {
        return false;
    }
    const ConvexMesh& cooked = mesh->cooked();
    const Matrix3x4& pose = *getGlobalPose();
    uint32_t stackHits[kConvexRayStackHits * kHitRecordWords];
    GrowableArray hits;
    // The hit array starts on the stack buffer, which has room for four records of four words, 16
    // words in all.
    hits.wrap(kConvexRayStackHits * kHitRecordWords, stackHits);
    MeshRayCollider collider;
    collider.hits = &hits;
    // Exactly one of the two modes is on: stop at the first contact found, or keep only the
    // closest hit.
    collider.flags = firstHit ? kFirstContact : 0;
    collider.closestHitOnly = !firstHit;
    // From inside a convex hull each face is seen from behind, so a ray that starts inside reports
    // no hit.
    collider.cullBackFaces = true;
    collider.maxDistance = maxDistance;
    collider.barycentricTolerance = cooked.tolerance;
    // The ray in the shape's frame; a rigid pose keeps its lengths.
    Segment local;
    local.first = convexShapeToLocal(pose, ray.origin);
    // The second member of the segment holds a direction here, not an end point, so it is turned
    // by the transposed rotation without any translation.
    pose.rotation.transposeTransformInto(ray.direction, local.second);
    // The count is in words, not hits, so anything below one record's length means that no
    // complete hit was written.
    if (!collider.collide(local, &cooked.collisionModel, nullptr, nullptr) || hits.count < kHitRecordWords) {
        return false;
    }
    // A record holds the triangle index, the distance and the barycentric u and v, in that order;
    // the last three are float bits.
    const uint32_t triangle = hits.data[0];
    const float distance = convexShapeWordFloat(hits.data[1]);
    // This write must stay ahead of the range test, because a hit rejected as too far still has to
    // hand back its distance.
    hit.distance = distance;
    // The index is checked before it is used to read the corner list; a triangle outside the
    // hull's count is treated as no hit.
    if (distance > maxDistance || triangle >= cooked.hull.triangleCount) {
        return false;
    }
    const float u = convexShapeWordFloat(hits.data[2]);
    const float v = convexShapeWordFloat(hits.data[3]);
    const uint32_t* corners = cooked.hull.triangles + 3 * size_t(triangle);
    const Vector3& a = cooked.hull.vertices[corners[0]];
    const Vector3& b = cooked.hull.vertices[corners[1]];
    const Vector3& c = cooked.hull.vertices[corners[2]];
    // The weights add up to 1, with u belonging to the second corner and v to the third. For u =
    // 0.25 and v = 0.5 the first corner gets 0.25.
    const float w = 1.0f - u - v;
    const Vector3 impact{a.x * w + b.x * u + c.x * v, a.y * w + b.y * u + c.y * v,
                         a.z * w + b.z * u + c.z * v};
    pose.transformPointInto(impact, hit.impactPoint);
    hit.shape = interfaceObject;
    hit.faceIndex = triangle;
    hit.meshTriangleIndex = triangle;
    hit.u = u;
    hit.v = v;
    // This assignment discards whatever flags the caller's hit held, so the normal and material
    // bits must be added after it.
    hit.flags = kHitShape | kHitImpact | kHitFaceIndex | kHitDistance | kHitBarycentric;
    // The face normal wins when both normal hints are set; the smooth normal is computed only if
    // the face normal was not asked for.
    if ((hintFlags & kHitFaceNormal) != 0) {
        Vector3 ab, ac, normal;
        b.subtractInto(ab, a);
        c.subtractInto(ac, a);
        ab.crossInto(normal, ac);
        convexShapeSetNormal(hit, pose, normal, kHitFaceNormal);
    } else if ((hintFlags & kHitSmoothNormal) != 0) {
        const Vector3* n = cooked.hull.vertexNormals;
        const Vector3& na = n[corners[0]];
        const Vector3& nb = n[corners[1]];
        const Vector3& nc = n[corners[2]];
        const Vector3 blend{na.x * w + nb.x * u + nc.x * v, na.y * w + nb.y * u + nc.y * v,
                            na.z * w + nb.z * u + nc.z * v};
        convexShapeSetNormal(hit, pose, blend, kHitSmoothNormal);
    }
    if ((hintFlags & kHitMaterial) != 0) {
        hit.materialIndex = materialIndex;
        hit.flags |= kHitMaterial;
    }
    return true;
}

// ---- overlap tests ----

bool ConvexShape::containsCentre(const Vector3& worldPoint) {
    // The validity test comes first and short-circuits, so the hull is not read through a null or
    // unloaded mesh.
    return isValid() &&
           convexShapeInsidePlanes(mesh->hull(), convexShapeToLocal(*getGlobalPose(), worldPoint));
}

bool ConvexShape::overlapSphere(const BoundingSphere& sphere) {
    if (!isValid()) {
        return false;
    }
    // The collider below tests triangles, that is the surface alone. A sphere of radius 0.1 in the
    // middle of a cube with half size 1 touches none of them, and only this centre test finds it.
    if (containsCentre(sphere.centre)) {
        return true;
    }
    GrowableArray touched;
    SphereTouchCache cache;
    cache.resultList = &touched;
    SphereMeshCollider collider;
    // The answer is a plain yes or no, so the search may end at the first touched triangle.
    collider.setFirstContact(true);
    const Sphere local{convexShapeToLocal(*getGlobalPose(), sphere.centre), sphere.radius};
    return collider.collide(cache, local, &mesh->cooked().collisionModel, nullptr, nullptr) &&
           touched.count != 0;
}

bool ConvexShape::overlapOrientedBox(const OrientedBox& box) {
    if (!isValid()) {
        return false;
    }
    // As with the sphere, a box wholly inside the hull reaches no triangle and has to be found by
    // its centre.
    if (containsCentre(box.centre)) {
        return true;
    }
    // The box in the shape's frame; the tree collider reads a box's axes from the rows of its rotation.
    const Matrix3x4& pose = *getGlobalPose();
    OrientedBox local;
    local.centre = convexShapeToLocal(pose, box.centre);
    local.extents = box.extents;
    Matrix3x3 shapeTransposed, localAxes;
    pose.rotation.transposeInto(shapeTransposed);
    shapeTransposed.multiplyInto(box.rotation, localAxes);
    // The product holds the box's axes as columns in the shape's frame, and the transpose turns
    // them into rows. For an unrotated shape, row 0 becomes the first column of the box's own
    // rotation. Without this step the box would be tested with the inverse turn.
    localAxes.transposeInto(local.rotation);
    GrowableArray touched;
    BoxTouchCache cache;
    cache.resultList = &touched;
    BoxMeshCollider collider;
    collider.setFirstContact(true);
    return collider.collide(cache, local, &mesh->cooked().collisionModel, nullptr, nullptr) &&
           touched.count != 0;
}

bool ConvexShape::overlapCapsule(const simulation::CapsuleVolume& capsule) {
    if (!isValid()) {
        return false;
    }
    const Vector3 middle{(capsule.ends[0].x + capsule.ends[1].x) * 0.5f,
                         (capsule.ends[0].y + capsule.ends[1].y) * 0.5f,
                         (capsule.ends[0].z + capsule.ends[1].z) * 0.5f};
    // A capsule that touches no triangle lies wholly inside or wholly outside the hull, so testing
    // one of its points is enough to tell which.
    if (containsCentre(middle)) {
        return true;
    }
    const Matrix3x4& pose = *getGlobalPose();
    Capsule local;
    // Both ends go into the shape's frame, where the collision model's triangles are stored; the
    // radius needs no change under a rigid pose.
    local.segment.first = convexShapeToLocal(pose, capsule.ends[0]);
    local.segment.second = convexShapeToLocal(pose, capsule.ends[1]);
    local.radius = capsule.radius;
    GrowableArray touched;
    CapsuleTouchCache cache;
    cache.resultList = &touched;
    CapsuleMeshCollider collider;
    collider.setFirstContact(true);
    return collider.collide(cache, local, &mesh->cooked().collisionModel, nullptr, nullptr) &&
           touched.count != 0;
}

// ---- sweeps ----

bool ConvexShape::sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) {
    if (!isValid()) {
        return false;
    }
    const MeshShape hull{&mesh->cooked().collisionModel, *getGlobalPose()};
    // A shape without a scene has no narrow-phase contexts to lend, so null is passed in their
    // place.
    return hull.sweepBox(scene != nullptr ? &scene->narrowPhaseContexts : nullptr, query, motion, hit);
}

bool ConvexShape::sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) {
    if (!isValid()) {
        return false;
    }
    const MeshShape hull{&mesh->cooked().collisionModel, *getGlobalPose()};
    return hull.sweepCapsule(scene != nullptr ? &scene->narrowPhaseContexts : nullptr, query, motion, hit);
}

// ---- drawing ----

void ConvexShape::drawKind(DebugRenderer& renderer, float scale) {
    if (!isValid()) {
        return;
    }
    const ConvexHullData& hull = mesh->hull();
    const Matrix3x4& pose = *getGlobalPose();
    // The parameter is both switch and length: zero, in it or in the scale, turns the normals off.
    const float faceNormals = getSdkParameter(kSdkParameterFaceNormals) * scale;
    for (uint32_t i = 0; i < hull.polygonCount; ++i) {
        const HullPolygon& polygon = hull.polygons[i];
        Vector3 average{0.0f, 0.0f, 0.0f};
        for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
            Vector3 from, to;
            pose.transformPointInto(hull.vertices[polygon.corners[k]], from);
            // The remainder closes the outline: in a polygon of four corners, k = 3 joins corner 3
            // back to corner 0.
            pose.transformPointInto(hull.vertices[polygon.corners[(k + 1) % polygon.vertexCount]], to);
            renderer.addLine(from, to, kConvexColourOutline);
            // The corners are summed in the shape's frame, so the average needs only one transform
            // afterwards.
            average.addInPlace(hull.vertices[polygon.corners[k]]);
        }
        // The count is tested as well, because the average divides by it.
        if (faceNormals != 0.0f && polygon.vertexCount != 0) {
            average.scaleInPlace(1.0f / float(polygon.vertexCount));
            Vector3 start, end;
            pose.transformPointInto(average, start);
            // The end point is the start plus the rotated plane normal times the drawing length;
            // the normal is turned but never translated.
            convexShapeRotated(pose, polygon.plane.normal).scaledInto(end, faceNormals).addInPlace(start);
            renderer.addLine(start, end, kConvexColourFaceNormal);
        }
    }
    const float vertexNormals = getSdkParameter(kSdkParameterVertexNormals) * scale;
    if (vertexNormals != 0.0f) {
        for (uint32_t v = 0; v < hull.vertexCount; ++v) {
            Vector3 start, end;
            pose.transformPointInto(hull.vertices[v], start);
            convexShapeRotated(pose, hull.vertexNormals[v]).scaledInto(end, vertexNormals).addInPlace(start);
            renderer.addLine(start, end, kConvexColourVertexNormal);
        }
    }
}

} // namespace vireo::physicssdk
