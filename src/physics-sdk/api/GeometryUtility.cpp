#include "physics-sdk/api/GeometryUtility.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/BoxOverlap.h"
#include "physics-sdk/foundation/cooking/MassProperties.h"
#include "physics-sdk/foundation/cooking/RayQueries.h"
#include "physics-sdk/foundation/cooking/VertexNormals.h"
#include "physics-sdk/geometry/primitives/PrimitiveMass.h"
#include "physics-sdk/geometry/primitives/RayTests.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/DistanceQueries.h"
#include "physics-sdk/simulation/EdgeSweep.h"

namespace vireo::physicssdk {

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

float GeometryUtilityLibrary::sphereMass(float radius, float density) {
    return sphereVolume(radius) * density;
}
float GeometryUtilityLibrary::sphereDensity(float radius, float mass) {
    return mass / sphereVolume(radius);
}
float GeometryUtilityLibrary::boxMass(const Vector3& dimensions, float density) {
    return boxVolume(dimensions) * density;
}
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
float GeometryUtilityLibrary::cylinderDensity(float radius, float halfHeight, float mass) {
    return mass / cylinderVolume(radius, halfHeight);
}
float GeometryUtilityLibrary::coneMass(float radius, float height, float density) {
    return coneVolume(radius, height) * density;
}
float GeometryUtilityLibrary::coneDensity(float radius, float height, float mass) {
    return mass / coneVolume(radius, height);
}

Vector3 GeometryUtilityLibrary::boxInertia(float mass, const Vector3& dimensions) {
    return boxInertiaDiagonal(mass, dimensions.x, dimensions.y, dimensions.z);
}
Vector3 GeometryUtilityLibrary::sphereInertia(float mass, float radius, bool hollow) {
    return sphereInertiaDiagonal(mass, radius, hollow);
}

const uint32_t (*GeometryUtilityLibrary::boxEdgeTable())[2] {
    return simulation::getBoxEdgeTable();
}
const uint32_t (*GeometryUtilityLibrary::boxTriangleTable())[3] {
    return simulation::getBoxTriangleTable();
}
const Vector3* GeometryUtilityLibrary::boxFaceNormal(uint32_t index) {
    if (index >= kBoxFaceCount) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "box face %u is past the six faces", index);
        return nullptr;
    }
    return &physicssdk::boxFaceNormal(index);
}

bool GeometryUtilityLibrary::isPointInBox(const OrientedBox& box, const Vector3& point) {
    return simulation::isPointInBox(box, point);
}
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
    return physicssdk::intersectRaySphere(origin, distance, direction, maxDistance, centre, radius);
}
bool GeometryUtilityLibrary::overlapTriangleBox(const Vector3& a, const Vector3& b, const Vector3& c,
                                                const Vector3& boxCentre, const Vector3& boxHalfExtents) {
    return physicssdk::overlapTriangleBox(a, b, c, boxCentre, boxHalfExtents);
}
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

GeometryUtilityLibrary* getUtilityLibrary() {
    static GeometryUtilityLibrary library;
    return &library;
}

} // namespace vireo::physicssdk
