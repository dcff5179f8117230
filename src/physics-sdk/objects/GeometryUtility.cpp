/*
 * Gathers mass, box, bounds, ray, distance and sweep helpers behind two fronts: methods of one
 * shared library object and free functions for callers that want no object. Much of the code
 * passes its arguments straight to kernels in the simulation and physicssdk namespaces, reordering
 * them where the kernel expects another order. The flat mass and inertia functions go through the
 * library object, while other flat functions call the kernels directly, so a change to a method
 * does not always reach its flat twin. Logic of its own sits in the box-to-plane conversion, the
 * joint anchor and axis setters, and the triangle sweep with its culling. A sweep query object at
 * the end adapts the flat sweep functions to a virtual interface.
 */
#include "physics-sdk/objects/GeometryUtility.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/BoxOverlap.h"
#include "physics-sdk/foundation/cooking/ByteChecksum.h"
#include "physics-sdk/foundation/cooking/MassProperties.h"
#include "physics-sdk/foundation/cooking/RayQueries.h"
#include "physics-sdk/foundation/cooking/VertexNormals.h"
#include "physics-sdk/objects/JointObject.h"
#include "physics-sdk/primitives/OverlapTests.h"
#include "physics-sdk/primitives/PrimitiveMass.h"
#include "physics-sdk/primitives/RayTests.h"
#include "physics-sdk/public/SceneInterfaces.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/DistanceQueries.h"
#include "physics-sdk/simulation/EdgeSweep.h"
#include "physics-sdk/simulation/LinearSweeps.h"
#include "physics-sdk/simulation/MeshSweeps.h"
#include "physics-sdk/simulation/TriangleBatchSweeps.h"

#include <cmath>

namespace vireo::physicssdk {

// The mode setters return nothing, so a caller that wants its earlier precision, rounding or
// exception mode back has to know it and set it again explicitly.
void GeometryUtilityLibrary::setPrecision24() {
    simulation::setFloatPrecision24();
}
void GeometryUtilityLibrary::setPrecision53() {
    simulation::setFloatPrecision53();
}
void GeometryUtilityLibrary::setPrecision64() {
    simulation::setFloatPrecision64();
}
void GeometryUtilityLibrary::setRoundingTowardZero() {
    simulation::setRoundingTowardZero();
}
void GeometryUtilityLibrary::setRoundingUp() {
    simulation::setRoundingUp();
}
void GeometryUtilityLibrary::setRoundingDown() {
    simulation::setRoundingDown();
}
void GeometryUtilityLibrary::setRoundingNearest() {
    simulation::setRoundingNearest();
}
void GeometryUtilityLibrary::setExceptionsMasked(bool masked) {
    simulation::setFloatExceptionsMasked(masked);
}

// Mass is volume times density. A sphere of radius 1 has a volume of about 4.18879, so a density
// of 2 gives a mass of about 8.37758.
float GeometryUtilityLibrary::sphereMass(float radius, float density) {
    return sphereVolume(radius) * density;
}
// Inverse of sphereMass: a radius of 1 and a mass of 8.37758 give back a density of about 2. The
// volume is the divisor and is not checked here, so the radius must not be zero.
float GeometryUtilityLibrary::sphereDensity(float radius, float mass) {
    return mass / sphereVolume(radius);
}
float GeometryUtilityLibrary::boxMass(const Vector3& dimensions, float density) {
    return boxVolume(dimensions) * density;
}
// As with the sphere, the volume divides the mass, so no dimension may be zero. The dimensions
// must follow the same convention as those given to boxMass, because both use boxVolume.
float GeometryUtilityLibrary::boxDensity(const Vector3& dimensions, float mass) {
    return mass / boxVolume(dimensions);
}
float GeometryUtilityLibrary::ellipsoidMass(const Vector3& radii, float density) {
    return ellipsoidVolume(radii) * density;
}
float GeometryUtilityLibrary::ellipsoidDensity(const Vector3& radii, float mass) {
    return mass / ellipsoidVolume(radii);
}
float GeometryUtilityLibrary::cylinderMass(float radius, float halfHeight, float density) {
    return cylinderVolume(radius, halfHeight) * density;
}
// Takes half the height, as cylinderMass does, whereas the cone functions take the full parameter
// named height. Radius and half height must both be non-zero because their volume is the divisor.
float GeometryUtilityLibrary::cylinderDensity(float radius, float halfHeight, float mass) {
    return mass / cylinderVolume(radius, halfHeight);
}
float GeometryUtilityLibrary::coneMass(float radius, float height, float density) {
    return coneVolume(radius, height) * density;
}
// Radius and height must both be non-zero, since a flat or needle-thin cone has no volume to
// divide by.
float GeometryUtilityLibrary::coneDensity(float radius, float height, float mass) {
    return mass / coneVolume(radius, height);
}

// Returns only the three diagonal terms, packed in a vector, so the result describes the tensor in
// the box's own axes. The dimensions are split into separate arguments for the kernel.
Vector3 GeometryUtilityLibrary::boxInertia(float mass, const Vector3& dimensions) {
    return boxInertiaDiagonal(mass, dimensions.x, dimensions.y, dimensions.z);
}
Vector3 GeometryUtilityLibrary::sphereInertia(float mass, float radius, bool hollow) {
    return sphereInertiaDiagonal(mass, radius, hollow);
}

// The declaration reads as a method returning a pointer to rows of two constant indices, so
// table[i][0] and table[i][1] are the two entries of row i. The row count is not part of the type,
// so callers must know where to stop.
const uint32_t (*GeometryUtilityLibrary::boxEdgeTable())[2] {
    return simulation::getBoxEdgeTable();
}
// Same form as the edge table, but with three indices to a row.
const uint32_t (*GeometryUtilityLibrary::boxTriangleTable())[3] {
    return simulation::getBoxTriangleTable();
}
// Valid indices are 0 to 5. Anything higher is reported as an invalid parameter and yields null,
// so callers with an unchecked index must test the pointer before they read it.
const Vector3* GeometryUtilityLibrary::boxFaceNormal(uint32_t index) {
    if (index >= kBoxFaceCount) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "box face %u is past the six faces", index);
        return nullptr;
    }
    // The namespace qualifier is required: inside this method the bare name would find the method
    // itself and recurse instead of reaching the free function. The same holds for the other
    // methods that share a name with their kernel.
    return &physicssdk::boxFaceNormal(index);
}

bool GeometryUtilityLibrary::isPointInBox(const OrientedBox& box, const Vector3& point) {
    return simulation::isPointInBox(box, point);
}
// The output must have room for all eight corners, as only a bare pointer is passed and no
// capacity can be checked.
bool GeometryUtilityLibrary::computeBoxCorners(const OrientedBox& box, Vector3* out) {
    return simulation::computeBoxCorners(box, out);
}
bool GeometryUtilityLibrary::computeBoxCornerDirections(const OrientedBox& box, Vector3* out) {
    return simulation::computeBoxCornerDirections(box, out);
}
void GeometryUtilityLibrary::computeCapsuleAroundBox(const OrientedBox& box, simulation::CapsuleVolume& out) {
    simulation::computeCapsuleAroundBox(box, out);
}
bool GeometryUtilityLibrary::isBoxInsideBox(const OrientedBox& inner, const OrientedBox& outer) {
    return simulation::isBoxInsideBox(inner, outer);
}
// The bounds are taken in the local frame of the pose, so the result can be a turned box, not an
// axis-aligned one.
OrientedBox GeometryUtilityLibrary::boxFromBounds(const MinMaxBox& bounds, const Matrix3x4& pose) {
    return simulation::columnBoxOfLocalBounds(bounds, pose);
}

void GeometryUtilityLibrary::buildPerpendicularAxes(const Vector3& n, Vector3& u, Vector3& v) {
    physicssdk::buildPerpendicularAxes(n, u, v);
}
void GeometryUtilityLibrary::rotationBetweenVectors(const Vector3& from, const Vector3& to, Matrix3x3& out) {
    physicssdk::rotationBetweenVectors(from, to, out);
}
void GeometryUtilityLibrary::computeBounds(MinMaxBox& out, const Vector3* points, uint32_t count) {
    MinMaxBox::fromPoints(out, points, count);
}
uint32_t GeometryUtilityLibrary::computeBoundingSphere(BoundingSphere& out, uint32_t count,
                                                       const Vector3* points) {
    return physicssdk::computeBoundingSphere(out, count, points);
}
BoundingSphere& GeometryUtilityLibrary::mergeSpheres(BoundingSphere& out, const BoundingSphere& first,
                                                     const BoundingSphere& second) {
    return physicssdk::mergeSpheres(out, first, second);
}
bool GeometryUtilityLibrary::computeVertexNormals(uint32_t triangleCount, uint32_t vertexCount,
                                                  const Vector3* vertices, const uint32_t* triangles,
                                                  Vector3* normals) {
    // The kernel has one slot for 32-bit indices and one for 16-bit indices. This method fills the
    // first and leaves the other null; geomComputeVertexNormals16 does the reverse.
    return physicssdk::computeVertexNormals(triangleCount, vertexCount, vertices, triangles, nullptr, normals,
                                            false);
}

bool GeometryUtilityLibrary::intersectRayPlane(const Segment& ray, const Plane& plane, float& distance,
                                               Vector3& point) {
    return physicssdk::intersectRayPlane(ray, plane, distance, point);
}
bool GeometryUtilityLibrary::intersectRaySphere(const Vector3& origin, const Vector3& direction,
                                                float maxDistance, const Vector3& centre, float radius,
                                                float& distance) {
    // This overload has no output for the hit point and takes the distance output as its second
    // argument. geomRaySphere uses the other overload, which also yields the point, so the two
    // argument orders must not be mixed up.
    return physicssdk::intersectRaySphere(origin, distance, direction, maxDistance, centre, radius);
}
bool GeometryUtilityLibrary::overlapTriangleBox(const Vector3& a, const Vector3& b, const Vector3& c,
                                                const Vector3& boxCentre, const Vector3& boxHalfExtents) {
    return physicssdk::overlapTriangleBox(a, b, c, boxCentre, boxHalfExtents);
}
// The result is squared, which avoids a square root. Compare it with a squared limit: for a radius
// of 3, test against 9. The nearest point on the box is not requested here;
// geomSegmentBoxSquaredDistance can return it.
float GeometryUtilityLibrary::segmentBoxSquaredDistance(const Segment& segment, const OrientedBox& box,
                                                        float* parameter) {
    return simulation::segmentBoxSquaredDistance(segment, box.centre, box.extents, box.rotation, parameter,
                                                 nullptr);
}
float GeometryUtilityLibrary::segmentSegmentSquaredDistance(const Segment& a, const Segment& b, float* ra,
                                                            float* rb) {
    return simulation::segmentSegmentSquaredDistance(a, b, ra, rb);
}
float GeometryUtilityLibrary::pointTriangleSquaredDistance(const Vector3& point, const Vector3& a,
                                                           const Vector3& b, const Vector3& c, float* s,
                                                           float* t) {
    return distancePointTriangleSquared(point, a, b, c, s, t);
}
uint32_t GeometryUtilityLibrary::sweepSegmentAgainstEdge(const Vector3& p0, const Vector3& p1,
                                                         const Vector3& direction, const Vector3& a,
                                                         const Vector3& b, float& distance, Vector3& point) {
    return physicssdk::sweepSegmentAgainstEdge(p0, p1, direction, a, b, distance, point);
}
void GeometryUtilityLibrary::computeTriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c,
                                                   Vector3& normal) {
    physicssdk::computeTriangleNormal(a, b, c, normal);
}

// The object is built on the first call, and C++ makes that construction happen once even with
// several threads. It has static storage, so callers borrow the pointer and must not delete it.
GeometryUtilityLibrary* getUtilityLibrary() {
    static GeometryUtilityLibrary library;
    return &library;
}

// ---- flat entry points ----

void geomSetFpuPrecision24() {
    // These flat setters call the simulation functions themselves and do not go through the
    // library object, so a change to the matching method has to be repeated here.
    simulation::setFloatPrecision24();
}
void geomSetFpuPrecision53() {
    simulation::setFloatPrecision53();
}
void geomSetFpuPrecision64() {
    simulation::setFloatPrecision64();
}
void geomSetFpuRoundChop() {
    simulation::setRoundingTowardZero();
}
void geomSetFpuRoundUp() {
    simulation::setRoundingUp();
}
void geomSetFpuRoundDown() {
    simulation::setRoundingDown();
}
void geomSetFpuRoundNear() {
    simulation::setRoundingNearest();
}
void geomSetFpuExceptions(bool masked) {
    simulation::setFloatExceptionsMasked(masked);
}

bool geomBoxContainsPoint(const OrientedBox& box, const Vector3& point) {
    return simulation::isPointInBox(box, point);
}

// Builds the box from its parts: the centre of the bounds is passed through the transposed
// rotation and then offset by the translation.
void geomBoxFromBounds(OrientedBox& out, const MinMaxBox& bounds, const Matrix3x3& rotation,
                       const Vector3& translation) {
    Vector3 localCentre;
    bounds.centerInto(localCentre);
    Vector3 turned;
    rotation.transposeTransformInto(localCentre, turned);
    translation.addInto(out.centre, turned);
    // The extents are taken from the bounds unrotated, because the box stores its rotation
    // separately and its extents are measured along its own axes.
    bounds.extentsInto(out.extents);
    out.rotation = rotation;
}

// Writes six planes with outward normals, two for each box axis: the positive face at 2 * axis and
// the negative face at 2 * axis + 1. The output must hold six entries. A null output returns false
// before anything is written.
bool geomBoxToPlanes(const OrientedBox& box, Plane* out) {
    if (out == nullptr) {
        return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        Vector3 a;
        // The box axes are read as the columns of the rotation. They must be of unit length, or
        // the extent added below would not be a true distance along the axis.
        box.rotation.columnInto(axis, a);
        const float extent = *box.extents.componentAt(axis);
        const float centreAlong = a.dot(box.centre);
        // The +axis face lies at a . centre + e along a, the -axis face at a . centre - e.
        out[2 * axis].normal = a;
        // A plane holds the points where normal . x + d is zero, so d is the negated face
        // position. With a centre at 5 along the axis and an extent of 2, the face is at 7 and d
        // is -7.
        out[2 * axis].d = -(centreAlong + extent);
        out[2 * axis + 1].normal.set(-a.x, -a.y, -a.z);
        // With the normal flipped, the signs of d flip too. For the same centre of 5 and extent of
        // 2, the face is at 3 and d is 3, since -3 + 3 is zero. The centre then gives -2 against
        // both planes, so inside points are negative.
        out[2 * axis + 1].d = centreAlong - extent;
    }
    return true;
}

bool geomBoxCorners(const OrientedBox& box, Vector3* out) {
    return simulation::computeBoxCorners(box, out);
}
bool geomBoxDirections(const OrientedBox& box, Vector3* out) {
    return simulation::computeBoxCornerDirections(box, out);
}
const uint32_t (*geomBoxEdgeTable())[2] {
    return simulation::getBoxEdgeTable();
}
const uint32_t (*geomBoxTriangleTable())[3] {
    return simulation::getBoxTriangleTable();
}

// Takes the face normal at the given index through the transposed box rotation. Valid indices are
// 0 to 5; for others the result of the error report is returned and the output is left untouched.
bool geomBoxTableAt(const OrientedBox& box, uint32_t index, Vector3& out) {
    if (index >= kBoxFaceCount) {
        return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                                  "box table entry %u is past the six faces", index);
    }
    box.rotation.transposeTransformInto(physicssdk::boxFaceNormal(index), out);
    return true;
}

void geomCapsuleAroundBox(const OrientedBox& box, simulation::CapsuleVolume& out) {
    simulation::computeCapsuleAroundBox(box, out);
}

OrientedBox geomTransformBox(const Matrix3x4& pose, const OrientedBox& box) {
    return simulation::transformOrientedBox(pose, box);
}

void geomCapsuleToBox(const Capsule& capsule, OrientedBox& out) {
    physicssdk::capsuleEnclosingBox(out, capsule);
}

uint32_t geomComputeSphere(BoundingSphere& out, uint32_t count, const Vector3* points) {
    return physicssdk::computeBoundingSphere(out, count, points);
}
// Uses Ritter's method, which is quick but in general gives a sphere somewhat larger than the
// smallest one. Note that it returns a bool, where geomComputeSphere returns an integer.
bool geomComputeFastSphere(BoundingSphere& out, uint32_t count, const Vector3* points) {
    return physicssdk::computeRitterSphere(out, count, points);
}
BoundingSphere& geomMergeSpheres(BoundingSphere& out, const BoundingSphere& first,
                                 const BoundingSphere& second) {
    return physicssdk::mergeSpheres(out, first, second);
}
void geomPerpendicularAxes(const Vector3& n, Vector3& u, Vector3& v) {
    physicssdk::buildPerpendicularAxes(n, u, v);
}
bool geomDiagonalize(const Matrix3x3& tensor, Vector3& eigenvalues, Matrix3x3& rotation) {
    return physicssdk::diagonalizeInertia(tensor, eigenvalues, rotation);
}
BoundingSphere& geomTransformSphere(BoundingSphere& sphere, const Vector3& translation,
                                    const Matrix3x3& rotation) {
    return physicssdk::transformSphere(sphere, translation, rotation);
}
void geomComputeBounds(MinMaxBox& out, const Vector3* points, uint32_t count) {
    MinMaxBox::fromPoints(out, points, count);
}
uint32_t geomChecksum(const void* bytes, size_t length) {
    return physicssdk::computeByteChecksum(bytes, length);
}
bool geomComputeVertexNormals(uint32_t triangleCount, uint32_t vertexCount, const Vector3* vertices,
                              const uint32_t* triangles, Vector3* normals) {
    return physicssdk::computeVertexNormals(triangleCount, vertexCount, vertices, triangles, nullptr, normals,
                                            false);
}
// Variant for meshes with 16-bit indices: they go into the second index slot of the kernel and the
// 32-bit slot stays null.
bool geomComputeVertexNormals16(uint32_t triangleCount, uint32_t vertexCount, const Vector3* vertices,
                                const uint16_t* triangles, Vector3* normals) {
    return physicssdk::computeVertexNormals(triangleCount, vertexCount, vertices, nullptr, triangles, normals,
                                            false);
}

// From here to geomSphereInertia the calls go through the shared library object, so each formula
// lives in one place and the non-zero size rules of the density methods apply here too.
float geomSphereMass(float radius, float density) {
    return getUtilityLibrary()->sphereMass(radius, density);
}
float geomSphereDensity(float radius, float mass) {
    return getUtilityLibrary()->sphereDensity(radius, mass);
}
float geomBoxMass(const Vector3& dimensions, float density) {
    return getUtilityLibrary()->boxMass(dimensions, density);
}
float geomBoxDensity(const Vector3& dimensions, float mass) {
    return getUtilityLibrary()->boxDensity(dimensions, mass);
}
float geomEllipsoidMass(const Vector3& radii, float density) {
    return getUtilityLibrary()->ellipsoidMass(radii, density);
}
float geomEllipsoidDensity(const Vector3& radii, float mass) {
    return getUtilityLibrary()->ellipsoidDensity(radii, mass);
}
float geomCylinderMass(float radius, float halfHeight, float density) {
    return getUtilityLibrary()->cylinderMass(radius, halfHeight, density);
}
float geomCylinderDensity(float radius, float halfHeight, float mass) {
    return getUtilityLibrary()->cylinderDensity(radius, halfHeight, mass);
}
float geomConeMass(float radius, float height, float density) {
    return getUtilityLibrary()->coneMass(radius, height, density);
}
float geomConeDensity(float radius, float height, float mass) {
    return getUtilityLibrary()->coneDensity(radius, height, mass);
}
Vector3 geomBoxInertia(float mass, const Vector3& dimensions) {
    return getUtilityLibrary()->boxInertia(mass, dimensions);
}
Vector3 geomSphereInertia(float mass, float radius, bool hollow) {
    return getUtilityLibrary()->sphereInertia(mass, radius, hollow);
}

// Stores one world-space anchor in the local frame of each of the two actors. The actors must
// already be set in the descriptor, and their poses are read now, so moving an actor afterwards
// leaves its stored anchor where it was on the body.
void geomJointSetGlobalAnchor(JointDescriptor& descriptor, const Vector3& anchor) {
    for (int side = 0; side < 2; ++side) {
        if (descriptor.actors[side] == nullptr) {
            // A side without an actor is attached to the world, whose frame is the global one, so
            // the anchor is stored unchanged.
            descriptor.localAnchors[side] = anchor;
            continue;
        }
        Matrix3x4 pose;
        descriptor.actors[side]->getWorldPose(pose);
        // Undoes the actor's pose. For an unrotated actor at (10, 0, 0), a global anchor of (12,
        // 0, 0) becomes the local anchor (2, 0, 0).
        pose.inverseTransformPointInto(anchor, descriptor.localAnchors[side]);
    }
}

// Stores a world-space axis, and a normal perpendicular to it, in the frame of each actor. As with
// the anchor, the actors must be set first and their current poses count. The axis must not be
// zero, as a zero vector has no direction to normalize.
void geomJointSetGlobalAxis(JointDescriptor& descriptor, const Vector3& axis) {
    Vector3 unit = axis;
    unit.normalize();
    Vector3 u;
    Vector3 v;
    // The perpendicular pair is built once, before the loop, so both sides start from the same
    // world normal and their joint frames agree at the current poses. Only v is stored; u is just
    // a by-product of the call.
    physicssdk::buildPerpendicularAxes(unit, u, v);
    for (int side = 0; side < 2; ++side) {
        if (descriptor.actors[side] == nullptr) {
            descriptor.localAxes[side] = unit;
            descriptor.localNormals[side] = v;
            continue;
        }
        Matrix3x4 pose;
        descriptor.actors[side]->getWorldPose(pose);
        // Only the rotation is undone, because an axis and a normal are directions and the
        // position of the actor does not affect them.
        pose.rotation.transposeTransformInto(unit, descriptor.localAxes[side]);
        pose.rotation.transposeTransformInto(v, descriptor.localNormals[side]);
    }
}

bool geomBoxesOverlap(const OrientedBox& a, const OrientedBox& b, bool testEdgeAxes) {
    return physicssdk::overlapOrientedBoxes(a.extents, a.centre, a.rotation, b.extents, b.centre, b.rotation,
                                            testEdgeAxes);
}
bool geomTriangleBoxOverlap(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& boxCentre,
                            const Vector3& boxHalfExtents) {
    return physicssdk::overlapTriangleBox(a, b, c, boxCentre, boxHalfExtents);
}
int geomMostSeparatingAxis(const OrientedBox& a, const OrientedBox& b, bool testEdgeAxes) {
    return physicssdk::findMostSeparatingAxis(a.extents, a.centre, a.rotation, b.extents, b.centre,
                                              b.rotation, testEdgeAxes);
}
bool geomRayPlane(const Segment& ray, const Plane& plane, float& distance, Vector3& point) {
    return physicssdk::intersectRayPlane(ray, plane, distance, point);
}
// Hands the two end points to the line test and returns nothing, so unlike geomRayPlane it gives
// the caller no flag saying whether the plane was met.
void geomSegmentPlane(const Segment& segment, const Plane& plane, float& distance, Vector3& point) {
    physicssdk::intersectLinePlane(segment.first, segment.second, plane, distance, point);
}
bool geomRaySphere(const Vector3& origin, const Vector3& direction, float maxDistance, const Vector3& centre,
                   float radius, float& distance, Vector3& point) {
    return physicssdk::intersectRaySphere(origin, direction, maxDistance, centre, radius, distance, point);
}
uint32_t geomRayCapsule(const Vector3& origin, const Vector3& direction, const Capsule& capsule,
                        float* parameters) {
    return physicssdk::intersectRayCapsule(capsule, parameters, origin, direction);
}
bool geomRayTriangle(const Vector3& origin, const Vector3& direction, const Vector3& a, const Vector3& b,
                     const Vector3& c, float& distance, float& u, float& v, bool cullBackFaces) {
    return physicssdk::intersectRayTriangle(origin, direction, a, b, c, distance, u, v, cullBackFaces);
}
bool geomSweptSpheresOverlap(const Sphere& sphere1, const Vector3& motion1, const Sphere& sphere2,
                             const Vector3& motion2) {
    return physicssdk::sweptSpheresOverlap(sphere1, motion1, sphere2, motion2);
}
float geomPointBoxSquaredDistance(const Vector3& point, const Vector3& centre, const Vector3& halfExtents,
                                  const Matrix3x3& rotation, Vector3* closest) {
    return simulation::pointBoxSquaredDistance(point, centre, halfExtents, rotation, closest);
}
float geomSegmentBoxSquaredDistance(const Segment& segment, const Vector3& centre, const Vector3& halfExtents,
                                    const Matrix3x3& rotation, float* parameter, Vector3* closest) {
    return simulation::segmentBoxSquaredDistance(segment, centre, halfExtents, rotation, parameter, closest);
}

namespace {

// The sweep form of a column box: its rotation transposed into rows.
SweepBox geometrySweepBoxOf(const OrientedBox& box) {
    SweepBox out;
    return SweepBox::fromParts(out, box.extents, &box.centre, &box.rotation);
}

// Gives the position of p along d. It is a true distance only when d has unit length: (3, 4, 0)
// along (1, 0, 0) gives 3, but along (2, 0, 0) it gives 6.
float geometryProjection(const Vector3& p, const Vector3& d) {
    return p.dot(d);
}

} // namespace

bool geomSweepCapsuleBox(const OrientedBox& box, const Capsule& capsule, const Vector3& direction,
                         float distance, float& hitDistance, Vector3& normal) {
    return sweepCapsuleBox(geometrySweepBoxOf(box), capsule, direction, distance, hitDistance, normal);
}

bool geomSweepSphereBox(const OrientedBox& box, const Sphere& sphere, const Vector3& direction,
                        float distance, float& hitDistance, Vector3& normal) {
    return sweepSphereBox(geometrySweepBoxOf(box), sphere, direction, distance, hitDistance, normal);
}

bool geomSweepCapsuleCapsule(const Capsule& fixed, const Capsule& moving, const Vector3& direction,
                             float distance, float& hitDistance, Vector3& point, Vector3& normal) {
    return sweepCapsuleCapsule(fixed, moving, direction, distance, hitDistance, point, normal);
}

// The sphere comes first here but the capsule comes first in the kernel, which also wants the
// sphere split into centre and radius.
bool geomSweepSphereCapsule(const Sphere& sphere, const Capsule& capsule, const Vector3& direction,
                            float distance, float& hitDistance, Vector3& point, Vector3& normal) {
    return sweepSphereCapsule(capsule, sphere.centre, sphere.radius, direction, distance, hitDistance, point,
                              normal);
}

// The kernel takes the normal output first and the hit distance last. Both boxes are converted to
// the sweep form, with the moving one passed first.
bool geomSweepBoxBox(const OrientedBox& moving, const OrientedBox& fixed, const Vector3& direction,
                     float distance, Vector3& point, Vector3& normal, float& hitDistance) {
    return sweepBoxBox(normal, geometrySweepBoxOf(moving), geometrySweepBoxOf(fixed), direction, distance,
                       point, hitDistance);
}

// Sweeps an axis-aligned box against a list of triangles and keeps the earliest hit. The direction
// should be of unit length, because projections onto it are compared with travel distances. On a
// miss the point, normal and hit distance are left untouched, but index may already hold the hint.
bool geomSweepBoundsTriangles(uint32_t count, const Triangle* triangles, const Vector3* edgeNormals,
                              const uint32_t* flags, const MinMaxBox& bounds, const Vector3& direction,
                              float distance, Vector3& point, Vector3& normal, float& hitDistance,
                              uint32_t& index, const uint32_t* hint) {
    // The index is both input and output. Without a hint its incoming value picks the first
    // triangle to test, so the caller must have set it; with a hint it is overwritten even when
    // the sweep then finds nothing.
    if (hint != nullptr) {
        index = *hint;
    }
    if (count == 0 || triangles == nullptr) {
        return false;
    }
    Vector3 corners[kSweepBoxCornerCount];
    minMaxBoxCorners(bounds.minimum, bounds.maximum, corners);
    Vector3 centre;
    Vector3 extents;
    bounds.centerInto(centre);
    bounds.extentsInto(extents);
    // Half the width of the box as seen along the direction. Extents (1, 2, 3) and direction (0.6,
    // 0.8, 0) give 0.6 + 1.6 = 2.2. The absolute values stop components of opposite sign from
    // cancelling.
    const float reach = std::fabs(direction.x) * extents.x + std::fabs(direction.y) * extents.y +
                        std::fabs(direction.z) * extents.z;
    const float centreAlong = geometryProjection(centre, direction);
    // An index past the end falls back to triangle 0. Starting with a likely hit, such as the one
    // from an earlier query, shortens best early, so more of the later triangles can be culled.
    const uint32_t first = index < count ? index : 0;
    float best = distance;
    bool hit = false;
    for (uint32_t k = 0; k < count; ++k) {
        // The indexed triangle first; triangle 0 takes its place in the order.
        const uint32_t i = k == 0 ? first : (k == first ? 0 : k);
        const Triangle& t = triangles[i];
        const float pa = geometryProjection(t.a, direction);
        const float pb = geometryProjection(t.b, direction);
        const float pc = geometryProjection(t.c, direction);
        const float nearest = pa < pb ? (pa < pc ? pa : pc) : (pb < pc ? pb : pc);
        // Skips a triangle whose nearest corner lies beyond the front of the box after the best
        // travel so far: with centreAlong 0, reach 1 and best 5, that is anything past 6. It also
        // skips a triangle whose corners all lie behind the centre of the box, measured from the
        // centre and not from the rear face.
        if (nearest > centreAlong + reach + best ||
            (pa < centreAlong && pb < centreAlong && pc < centreAlong)) {
            continue;
        }
        // Results go into locals first, so a triangle that is rejected cannot overwrite the point
        // and normal of an earlier, better hit.
        float candidate = best;
        Vector3 candidatePoint;
        Vector3 candidateNormal;
        // Each triangle owns three consecutive edge normals, hence the stride of 3; widening i to
        // size_t keeps that product from wrapping at 32 bits. Edge normals and flags are both
        // optional: missing normals are passed as null and missing flags as 0.
        if (sweepBoxTriangle(t, edgeNormals != nullptr ? edgeNormals + 3 * size_t(i) : nullptr,
                             flags != nullptr ? flags[i] : 0u, bounds.minimum, bounds.maximum, corners,
                             direction, candidatePoint, candidateNormal, candidate) &&
            candidate < best) {
            // The comparison is strict, so on a tie the triangle tested first wins, and a hit at
            // exactly the full sweep distance does not count. Lowering best also tightens the
            // culling test for the triangles that follow.
            best = candidate;
            point = candidatePoint;
            normal = candidateNormal;
            index = i;
            hit = true;
        }
    }
    if (hit) {
        hitDistance = best;
    }
    return hit;
}

// Sweeps a capsule aligned with the given axis against triangles. The unnamed integer is ignored.
// As in the box version, index is read as well as written, so it must be set by the caller or
// through the hint.
bool geomSweepAxisCapsuleTriangles(uint32_t axis, uint32_t count, const Triangle* triangles, uint32_t,
                                   const Vector3& centre, float radius, float height,
                                   const Vector3& direction, float distance, Vector3& point, Vector3& normal,
                                   float& hitDistance, uint32_t& index, const uint32_t* hint) {
    if (hint != nullptr) {
        index = *hint;
    }
    // The kernel uses a signed index, with a marker for no starting triangle. A starting index at
    // or past count becomes that marker, which also covers an empty list.
    int32_t found = index < count ? static_cast<int32_t>(index) : kSweepNoTriangle;
    if (!sweepAxisCapsuleTriangles(centre, axis, count, triangles, direction, radius, height, distance, point,
                                   normal, hitDistance, found)) {
        return false;
    }
    // A negative value after a hit names no triangle, so index then keeps its earlier value
    // instead of turning into a huge unsigned number.
    index = found >= 0 ? static_cast<uint32_t>(found) : index;
    return true;
}

namespace {

// Adapter that exposes the flat sweep and distance functions through the virtual interface. It
// adds no fields of its own; its methods pack loose segments, centres and radii into shapes and
// put the outputs in the order the flat functions expect.
class GeometrySweepQueries final : public SweepQueryUtility {
public:
    bool sweepBoxBox(const OrientedBox& moving, const OrientedBox& other, const Vector3& direction,
                     float limit, Vector3& impact, Vector3& normal, float& distance) override {
        return geomSweepBoxBox(moving, other, direction, limit, impact, normal, distance);
    }
    bool sweepBoxCapsule(const OrientedBox& box, const Segment& capsule, float radius,
                         const Vector3& direction, float limit, float& distance, Vector3& normal) override {
        // The interface passes a capsule as a segment and a radius, so the two are joined in a
        // temporary that lives until the call returns.
        return geomSweepCapsuleBox(box, Capsule{capsule, radius}, direction, limit, distance, normal);
    }
    bool sweepBoxSphere(const OrientedBox& box, const Vector3& centre, float radius, const Vector3& direction,
                        float limit, float& distance, Vector3& normal) override {
        return geomSweepSphereBox(box, Sphere{centre, radius}, direction, limit, distance, normal);
    }
    bool sweepCapsuleCapsule(const Segment& a, float radiusA, const Segment& b, float radiusB,
                             const Vector3& direction, float limit, float& distance, Vector3& impact,
                             Vector3& normal) override {
        return geomSweepCapsuleCapsule(Capsule{a, radiusA}, Capsule{b, radiusB}, direction, limit, distance,
                                       impact, normal);
    }
    bool sweepSphereCapsule(const Vector3& centre, float radius, const Segment& capsule, float capsuleRadius,
                            const Vector3& direction, float limit, float& distance, Vector3& impact,
                            Vector3& normal) override {
        return geomSweepSphereCapsule(Sphere{centre, radius}, Capsule{capsule, capsuleRadius}, direction,
                                      limit, distance, impact, normal);
    }
    bool sweepBoxTriangles(uint32_t count, const TriangleVertices* world, const float* edges,
                           const uint32_t* flags, const MinMaxBox& box, const Vector3& direction, float limit,
                           Vector3& impact, Vector3& normal, float& distance, uint32_t& hitIndex,
                           uint32_t hint) override {
        // Three edge normals of three floats each per triangle.
        return geomSweepBoundsTriangles(count, world, reinterpret_cast<const Vector3*>(edges), flags, box,
                                        direction, limit, impact, normal, distance, hitIndex, &hint);
    }
    bool sweepCapsuleTriangles(uint32_t upAxis, uint32_t count, const TriangleVertices* world,
                               const uint32_t*, const Vector3& centre, float radius, float height,
                               const Vector3& direction, float limit, Vector3& impact, Vector3& normal,
                               float& distance, uint32_t& hitIndex, uint32_t hint) override {
        // The flags of the interface are not used, and 0 fills the parameter that the flat
        // function ignores. The hint sets hitIndex before the sweep, so the caller need not
        // initialise it.
        return geomSweepAxisCapsuleTriangles(upAxis, count, world, 0, centre, radius, height, direction,
                                             limit, impact, normal, distance, hitIndex, &hint);
    }
    void closestPointOnBox(const Vector3& point, const Vector3& centre, const Vector3& halfExtents,
                           const Matrix3x3& rotation, Vector3& closest) override {
        // Called for its side output: the squared distance it returns is dropped and only the
        // closest point is kept.
        geomPointBoxSquaredDistance(point, centre, halfExtents, rotation, &closest);
    }
    void closestPointSegmentBox(const Segment& segment, const Vector3& centre, const Vector3& halfExtents,
                                const Matrix3x3& rotation, float& parameter, Vector3& boxPoint) override {
        // Also drops the squared distance, keeping the position along the segment and the matching
        // point on the box.
        geomSegmentBoxSquaredDistance(segment, centre, halfExtents, rotation, &parameter, &boxPoint);
    }
};

} // namespace

// Like getUtilityLibrary, it hands out one object built on first use. The caller borrows it and
// must not delete it.
SweepQueryUtility* getGeometrySweepQueries() {
    static GeometrySweepQueries queries;
    return &queries;
}

} // namespace vireo::physicssdk
