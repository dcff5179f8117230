/*
 * Implements the sphere, capsule and plane shapes: bounds, ray casts, overlap tests, low-level
 * geometry and debug drawing, with a few operations on SimulationShape that they build on. Sphere
 * and capsule queries start from the current global pose, while the plane keeps its normal and
 * distance in world space and ignores the pose. A setter stores the new value, calls
 * notifyGeometryChanged and then updates the low level: sphere and capsule send a single float if
 * they have a low-level object, the plane sends a new pose. Ray casts find the distance first,
 * then let fillPrimitiveHit reset the common hit fields before they add the impact point and, on
 * request, the normal.
 */
#include "physics-sdk/simulation/SimpleShapes.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/primitives/RayTests.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/simulation/DistanceQueries.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Below this |normal . direction| a ray runs along the plane.
constexpr float kSimpleShapeParallelEpsilon = 1.0e-6f;
// The radii of the plane's debug circles beyond the unit one.
constexpr float kPlaneDebugRadii[] = {1.0f, 4.0f, 16.0f, 64.0f};

Segment simpleShapeSegmentOf(const simulation::CapsuleVolume& capsule) {
    Segment out;
    out.first = capsule.ends[0];
    out.second = capsule.ends[1];
    return out;
}

// Projects the point onto the segment's line and clamps the parameter to the segment. For the
// segment (0,0,0)-(0,4,0) and the point (3,5,0), t is 20/16 = 1.25, clamped to 1, so the closest
// point is (0,4,0) and the result is 9 + 1 = 10. The closest pointer may be null.
float simpleShapePointSegmentSquared(const Vector3& point, const Segment& segment, Vector3* closest) {
    Vector3 direction;
    segment.second.subtractInto(direction, segment.first);
    const float lengthSquared = direction.lengthSquared();
    float t = 0.0f;
    // A segment of no length would divide by zero here; t stays 0 and the first end serves as the
    // closest point.
    if (lengthSquared > 0.0f) {
        Vector3 offset;
        point.subtractInto(offset, segment.first);
        t = offset.dot(direction) / lengthSquared;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    Vector3 onSegment;
    direction.scaledInto(onSegment, t);
    onSegment.addInPlace(segment.first);
    if (closest != nullptr) {
        *closest = onSegment;
    }
    return point.squaredDistanceTo(onSegment);
}

Matrix3x4 simpleShapeFrame(const Matrix3x3& rotation, const Vector3& origin) {
    Matrix3x4 out;
    out.rotation = rotation;
    out.translation = origin;
    return out;
}

// The frame whose first two axes are the pose columns a and b.
Matrix3x4 simpleShapeCircleFrame(const Matrix3x4& pose, int a, int b, int c, const Vector3& origin) {
    Vector3 columns[3];
    pose.rotation.columnInto(a, columns[0]);
    pose.rotation.columnInto(b, columns[1]);
    pose.rotation.columnInto(c, columns[2]);
    Matrix3x3 rotation;
    rotation.setColumn(0, columns[0]).setColumn(1, columns[1]).setColumn(2, columns[2]);
    return simpleShapeFrame(rotation, origin);
}

// An axis-aligned box is an oriented box with identity rotation, so centre and half extents carry
// over unchanged.
OrientedBox simpleShapeBoxOf(const MinMaxBox& box) {
    OrientedBox out;
    box.centerInto(out.centre);
    box.extentsInto(out.extents);
    out.rotation.setIdentity();
    return out;
}

// Only reports; the caller's sphere keeps the radius as it is. The negated comparison also catches
// NaN, which a plain test for below zero would let through.
void simpleShapeReportNegativeRadius(float radius) {
    if (!(radius >= 0.0f)) {
        reportInvalidOperation("a shape's bounding sphere has a negative radius", __FILE__, __LINE__);
    }
}

} // namespace

// ---- the common operations ----

bool SimulationShape::overlapMinMaxBox(const MinMaxBox& box) {
    return overlapOrientedBox(simpleShapeBoxOf(box));
}

// To be called after the new dimensions are stored, as the setters below do, so that whatever the
// two notifications recompute sees the new values.
void SimulationShape::notifyGeometryChanged() {
    onBoundsChanged();
    onPoseChanged();
}

// Draws only if the shape's own visualization flag is set and both SDK parameters, scale and
// outlines, are non-zero. The scale also multiplies the drawn sizes: at 2 a sphere of radius 3
// appears with radius 6.
void SimulationShape::drawDebug(DebugRenderer& renderer) {
    if (!hasAnyFlag(kShapeFlagVisualization)) {
        return;
    }
    const float scale = getSdkParameter(kSdkParameterVisualizationScale);
    if (scale == 0.0f || getSdkParameter(kSdkParameterShapeOutlines) == 0.0f) {
        return;
    }
    drawKind(renderer, scale);
}

// Assigns the flags rather than adding to them, so callers must run this before they add
// kHitNormals or that bit would be lost. The impact point and normal are left to the caller, and
// materialIndex is written only when the hint asks for it; readers should check kHitMaterial
// first.
void SimulationShape::fillPrimitiveHit(RaycastHit& hit, float distance, uint32_t hintFlags) const {
    hit.shape = interfaceObject;
    hit.faceIndex = 0;
    hit.meshTriangleIndex = 0;
    hit.u = 0.0f;
    hit.v = 0.0f;
    hit.distance = distance;
    hit.flags = kHitPrimitiveFields;
    if ((hintFlags & kHitMaterial) != 0) {
        hit.materialIndex = materialIndex;
        hit.flags |= kHitMaterial;
    }
}

// ---- sphere ----

SphereShape::SphereShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner,
                         uint32_t index)
    : SimulationShape(record, scene, owner, index), radius(record.radius) {}

bool SphereShape::fillLowLevelGeometry(LowLevelShapeDescriptor& out) const {
    out.kind = kShapeKindSphere;
    out.values[0] = radius;
    return true;
}

void SphereShape::setRadius(float r) {
    if (r <= 0.0f) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "a sphere's radius must be above 0");
    }
    radius = r;
    notifyGeometryChanged();
    // A zero handle means there is no low-level object to update; the radius then reaches the low
    // level through fillLowLevelGeometry.
    if (lowLevelObjectA != 0) {
        lowLevelSetShapeFloat(lowLevelObjectA, kShapeCodeRadius, r);
    }
}

void SphereShape::computeLocalBounds(MinMaxBox& out) const {
    out.set(-radius, -radius, -radius, radius, radius, radius);
}

// Only the translation matters, since turning a sphere does not change its box.
void SphereShape::computeWorldBoundsAt(const Matrix3x4& pose, MinMaxBox& out) const {
    const Vector3& p = pose.translation;
    out.set(p.x - radius, p.y - radius, p.z - radius, p.x + radius, p.y + radius, p.z + radius);
}

void SphereShape::computeLocalSphere(BoundingSphere& out) const {
    out.centre.setZero();
    out.radius = radius;
    simpleShapeReportNegativeRadius(out.radius);
}

void SphereShape::computeWorldSphere(BoundingSphere& out) {
    out.centre = getGlobalPose()->translation;
    out.radius = radius;
    simpleShapeReportNegativeRadius(out.radius);
}

// Geometric ray-sphere test that needs a unit ray direction, as the projection is used directly as
// a distance. With the centre offset (5, 0.6, 0), direction +x and radius 1, the projection is 5,
// the squared miss 0.36, the half chord sqrt(1 - 0.36) = 0.8 and the hit distance 4.2.
bool SphereShape::raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit, bool) {
    const Vector3& centre = getGlobalPose()->translation;
    Vector3 offset;
    centre.subtractInto(offset, ray.origin);
    const float squaredDistance = offset.lengthSquared();
    const float squaredRadius = radius * radius;
    const float projection = offset.dot(ray.direction);
    // Inside or on the sphere, the centre behind the origin, or out of reach: no hit.
    if (squaredDistance <= squaredRadius || projection < 0.0f) {
        return false;
    }
    // A surface point within maxDistance has its centre at most one radius further away, so this
    // rejects distant spheres before the square root. It is only a coarse bound; the exact
    // distance is checked again below.
    const float reach = maxDistance + radius;
    if (squaredDistance > reach * reach) {
        return false;
    }
    // Pythagoras gives the squared distance from the centre to the ray's line. The comparison that
    // follows also keeps the square root's argument from going negative.
    const float squaredMiss = squaredDistance - projection * projection;
    if (squaredMiss > squaredRadius) {
        return false;
    }
    const float distance = projection - std::sqrt(squaredRadius - squaredMiss);
    if (distance > maxDistance) {
        return false;
    }
    fillPrimitiveHit(hit, distance, hintFlags);
    ray.direction.scaledInto(hit.impactPoint, distance).addInPlace(ray.origin);
    if ((hintFlags & kHitNormals) != 0) {
        // Uses the impact point computed just above, so the two steps cannot be swapped.
        hit.impactPoint.subtractInto(hit.impactNormal, centre).normalize();
        hit.flags |= kHitNormals;
    }
    return true;
}

bool SphereShape::overlapSphere(const BoundingSphere& sphere) {
    const float reach = radius + sphere.radius;
    return getGlobalPose()->translation.squaredDistanceTo(sphere.centre) < reach * reach;
}

// Compares squared distances strictly: a centre 2 away from the box with radius 2 gives 4 < 4,
// which is no overlap.
bool SphereShape::overlapOrientedBox(const OrientedBox& box) {
    const float squared = simulation::pointBoxSquaredDistance(getGlobalPose()->translation, box.centre,
                                                              box.extents, box.rotation, nullptr);
    return squared < radius * radius;
}

bool SphereShape::overlapCapsule(const simulation::CapsuleVolume& capsule) {
    const float reach = radius + capsule.radius;
    return simpleShapePointSegmentSquared(getGlobalPose()->translation, simpleShapeSegmentOf(capsule),
                                          nullptr) < reach * reach;
}

// Three full circles, one for each pair of pose axes. The axis orders 0-1-2, 1-2-0 and 2-0-1 are
// cyclic, so the frames keep the handedness of the pose.
void SphereShape::drawKind(DebugRenderer& renderer, float scale) {
    const Matrix3x4& pose = *getGlobalPose();
    const uint32_t colour = shapeColour();
    const float r = radius * scale;
    renderer.addCircle(kShapeDebugCircleSegments, simpleShapeCircleFrame(pose, 0, 1, 2, pose.translation),
                       colour, r, true);
    renderer.addCircle(kShapeDebugCircleSegments, simpleShapeCircleFrame(pose, 1, 2, 0, pose.translation),
                       colour, r, true);
    renderer.addCircle(kShapeDebugCircleSegments, simpleShapeCircleFrame(pose, 2, 0, 1, pose.translation),
                       colour, r, true);
}

// ---- capsule ----

CapsuleShape::CapsuleShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner,
                           uint32_t index)
    : SimulationShape(record, scene, owner, index), radius(record.radius), halfHeight(record.halfHeight),
      capsuleFlags(record.capsuleFlags) {
    // A quaternion holds the sine and cosine of half the angle, hence the 0.5. A turn of 60
    // degrees about z, say, would be stored as (0, 0, 0.5, 0.866).
    const float half = kCapsuleLowLevelTurnDegrees * kDegreesToRadians * 0.5f;
    geometryOffset.rotation.set(0.0f, 0.0f, std::sin(half), std::cos(half));
}

bool CapsuleShape::fillLowLevelGeometry(LowLevelShapeDescriptor& out) const {
    out.kind = kShapeKindCapsule;
    out.values[0] = radius;
    out.values[1] = halfHeight;
    return true;
}

void CapsuleShape::setRadius(float r) {
    radius = r;
    notifyGeometryChanged();
    if (lowLevelObjectA != 0) {
        lowLevelSetShapeFloat(lowLevelObjectA, kShapeCodeRadius, r);
    }
}

// Takes the full distance between the two segment ends, without the round caps, while the creation
// record already holds the half. A height of 4 with radius 1 stores halfHeight 2 and makes the
// capsule 6 long in total.
void CapsuleShape::setHeight(float h) {
    halfHeight = h * 0.5f;
    notifyGeometryChanged();
    if (lowLevelObjectA != 0) {
        lowLevelSetShapeFloat(lowLevelObjectA, kShapeCodeHalfLength, halfHeight);
    }
}

// The capsule's axis is the pose's second column, its local y. ends[0] is the end on the negative
// side and ends[1] the one on the positive side; the two coincide when halfHeight is 0.
void CapsuleShape::getWorldCapsule(simulation::CapsuleVolume& out) {
    const Matrix3x4& pose = *getGlobalPose();
    Vector3 axis;
    pose.rotation.columnInto(1, axis);
    axis.scaleInPlace(halfHeight);
    pose.translation.subtractInto(out.ends[0], axis);
    pose.translation.addInto(out.ends[1], axis);
    out.radius = radius;
}

void CapsuleShape::computeLocalBounds(MinMaxBox& out) const {
    const float reach = halfHeight + radius;
    out.set(-radius, -reach, -radius, radius, reach, radius);
}

// A capsule is the convex hull of its two end spheres, so the union of their boxes is its exact
// box. It works from the given pose rather than the shape's current one, which is why it does not
// go through getWorldCapsule.
void CapsuleShape::computeWorldBoundsAt(const Matrix3x4& pose, MinMaxBox& out) const {
    Vector3 axis;
    pose.rotation.columnInto(1, axis);
    axis.scaleInPlace(halfHeight);
    Vector3 ends[2];
    pose.translation.subtractInto(ends[0], axis);
    pose.translation.addInto(ends[1], axis);
    // Must come before the includes: starting from an empty box keeps stale contents of out from
    // widening the result.
    out.clearToEmpty();
    for (const Vector3& end : ends) {
        MinMaxBox around;
        around.set(end.x - radius, end.y - radius, end.z - radius, end.x + radius, end.y + radius,
                   end.z + radius);
        out.include(around);
    }
}

// The farthest points are the tips of the caps, halfHeight + radius from the centre. This sphere
// encloses the capsule whatever its rotation, so computeWorldSphere uses the same radius.
void CapsuleShape::computeLocalSphere(BoundingSphere& out) const {
    out.centre.setZero();
    out.radius = halfHeight + radius;
    simpleShapeReportNegativeRadius(out.radius);
}

void CapsuleShape::computeWorldSphere(BoundingSphere& out) {
    out.centre = getGlobalPose()->translation;
    out.radius = halfHeight + radius;
    simpleShapeReportNegativeRadius(out.radius);
}

// Intersects the ray with the world capsule and keeps the nearer crossing, provided it lies in
// front of the origin and within maxDistance. The normal points from the nearest point of the axis
// segment to the impact point, which suits both the caps and the cylindrical side.
bool CapsuleShape::raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit, bool) {
    simulation::CapsuleVolume volume;
    getWorldCapsule(volume);
    Capsule capsule;
    capsule.segment = simpleShapeSegmentOf(volume);
    capsule.radius = volume.radius;
    float parameters[2] = {0.0f, 0.0f};
    const uint32_t count = intersectRayCapsule(capsule, parameters, ray.origin, ray.direction);
    if (count == 0) {
        return false;
    }
    float distance = parameters[0];
    // The two parameters are not assumed to be sorted. With -1 and 3 the smaller, -1, is chosen
    // and the range check below rejects it, since the origin lies inside.
    if (count == 2) {
        if (parameters[0] < 0.0f && parameters[1] < 0.0f) {
            return false;
        }
        distance = parameters[1] < parameters[0] ? parameters[1] : parameters[0];
    }
    // A ray starting inside the capsule has its smaller distance behind it: no hit.
    if (distance < 0.0f || distance > maxDistance) {
        return false;
    }
    fillPrimitiveHit(hit, distance, hintFlags);
    ray.direction.scaledInto(hit.impactPoint, distance).addInPlace(ray.origin);
    if ((hintFlags & kHitNormals) != 0) {
        Vector3 closest;
        simpleShapePointSegmentSquared(hit.impactPoint, capsule.segment, &closest);
        hit.impactPoint.subtractInto(hit.impactNormal, closest).normalize();
        hit.flags |= kHitNormals;
    }
    return true;
}

// Reduces the capsule to its axis segment and adds its radius to the sphere's. With radii 1 and 2,
// a centre at 2.9 from the segment overlaps (8.41 < 9) and one at exactly 3 does not.
bool CapsuleShape::overlapSphere(const BoundingSphere& sphere) {
    simulation::CapsuleVolume volume;
    getWorldCapsule(volume);
    const float reach = radius + sphere.radius;
    return simpleShapePointSegmentSquared(sphere.centre, simpleShapeSegmentOf(volume), nullptr) <
           reach * reach;
}

bool CapsuleShape::overlapOrientedBox(const OrientedBox& box) {
    simulation::CapsuleVolume volume;
    getWorldCapsule(volume);
    const float squared = simulation::segmentBoxSquaredDistance(simpleShapeSegmentOf(volume), box.centre,
                                                                box.extents, box.rotation, nullptr, nullptr);
    return squared < radius * radius;
}

// Two capsules overlap when their axis segments come closer than the sum of the radii, so a single
// segment-to-segment distance decides it, caps included.
bool CapsuleShape::overlapCapsule(const simulation::CapsuleVolume& capsule) {
    simulation::CapsuleVolume volume;
    getWorldCapsule(volume);
    const float reach = radius + capsule.radius;
    return simulation::segmentSegmentSquaredDistance(
               simpleShapeSegmentOf(volume), simpleShapeSegmentOf(capsule), nullptr, nullptr) < reach * reach;
}

void CapsuleShape::drawKind(DebugRenderer& renderer, float scale) {
    const Matrix3x4& pose = *getGlobalPose();
    const uint32_t colour = shapeColour();
    const float r = radius * scale;
    const float h = halfHeight * scale;
    Vector3 axes[3];
    for (int i = 0; i < 3; ++i) {
        pose.rotation.columnInto(i, axes[i]);
    }
    Vector3 ends[2];
    Vector3 reach;
    axes[1].scaledInto(reach, h);
    pose.translation.subtractInto(ends[0], reach);
    pose.translation.addInto(ends[1], reach);
    // The four side lines, offset along the first and third axes.
    for (int side = 0; side < 4; ++side) {
        Vector3 offset;
        // Sides 0 and 1 lie at plus and minus r along the first axis, sides 2 and 3 at plus and
        // minus r along the third.
        axes[side < 2 ? 0 : 2].scaledInto(offset, (side % 2 == 0) ? r : -r);
        Vector3 from;
        Vector3 to;
        ends[0].addInto(from, offset);
        ends[1].addInto(to, offset);
        renderer.addLine(from, to, colour);
    }
    // The half circles at each end in two orientations, then the two end rings.
    for (int end = 0; end < 2; ++end) {
        Matrix3x4 first = simpleShapeCircleFrame(pose, 0, 1, 2, ends[end]);
        Matrix3x4 second = simpleShapeCircleFrame(pose, 2, 1, 0, ends[end]);
        // ends[0] is the negative end, so its half circles need the capsule axis reversed to bulge
        // outward; otherwise they would curve into the body.
        if (end == 0) {
            first.rotation.setColumn(1, Vector3{-axes[1].x, -axes[1].y, -axes[1].z});
            second.rotation.setColumn(1, Vector3{-axes[1].x, -axes[1].y, -axes[1].z});
        }
        renderer.addCircle(kShapeDebugCircleSegments, first, colour, r, false);
        renderer.addCircle(kShapeDebugCircleSegments, second, colour, r, false);
    }
    for (const Vector3& end : ends) {
        renderer.addCircle(kShapeDebugCircleSegments, simpleShapeCircleFrame(pose, 2, 0, 1, end), colour, r,
                           true);
    }
}

// ---- plane ----

uint32_t planeAxisCode(const Vector3& normal) {
    const uint32_t one = sdkFloatBits(1.0f);
    const uint32_t zero = sdkFloatBits(0.0f);
    const uint32_t x = sdkFloatBits(normal.x) & 0x7FFFFFFFu;
    const uint32_t y = sdkFloatBits(normal.y) & 0x7FFFFFFFu;
    const uint32_t z = sdkFloatBits(normal.z) & 0x7FFFFFFFu;
    if (x == one && y == zero && z == zero) {
        return kPlaneAxisX;
    }
    if (x == zero && y == one && z == zero) {
        return kPlaneAxisY;
    }
    if (x == zero && y == zero && z == one) {
        return kPlaneAxisZ;
    }
    return kPlaneAxisNone;
}

PlaneShape::PlaneShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t index)
    : SimulationShape(record, scene, owner, index), normal(record.planeNormal),
      distance(record.planeDistance) {
    // Must follow the initialisation of normal, from which the axis code and both in-plane axes
    // are derived.
    computeAxes();
}

// A NaN or infinity in the normal or distance makes the plane invalid, and so does a zero normal,
// which gives no direction to build axes from.
bool PlaneShape::isValid() const {
    return std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z) &&
           std::isfinite(distance) && !normal.isZero();
}

namespace {

// The sign bit of from copied onto to.
float planeWithSign(float to, float from) {
    return std::copysign(to, from);
}

} // namespace

// Derives the axis code and two in-plane axes from the normal, so it must run again whenever the
// normal changes. In the three axis-aligned cases the normal's sign goes into uAxis, so normal x
// uAxis = vAxis for both directions. For normal (-1,0,0), uAxis is (0,-1,0) and the cross product
// is (0,0,1). Without the sign, computePlanePose would build a mirrored matrix, which no
// quaternion can represent.
void PlaneShape::computeAxes() {
    axisCode = planeAxisCode(normal);
    switch (axisCode) {
    case kPlaneAxisX:
        uAxis.set(0.0f, planeWithSign(1.0f, normal.x), 0.0f);
        vAxis.set(0.0f, 0.0f, 1.0f);
        break;
    case kPlaneAxisY:
        uAxis.set(0.0f, 0.0f, planeWithSign(1.0f, normal.y));
        vAxis.set(1.0f, 0.0f, 0.0f);
        break;
    case kPlaneAxisZ:
        uAxis.set(planeWithSign(1.0f, normal.z), 0.0f, 0.0f);
        vAxis.set(0.0f, 1.0f, 0.0f);
        break;
    default:
        buildPerpendicularAxes(normal, uAxis, vAxis);
        break;
    }
}

// Only the kind is written: the plane's normal and distance reach the low level through the pose
// from lowLevelInstancePose.
bool PlaneShape::fillLowLevelGeometry(LowLevelShapeDescriptor& out) const {
    out.kind = kShapeKindPlane;
    return true;
}

// Places the pose at the plane's point nearest the origin, given a unit normal. The plane equation
// is normal . p + distance = 0, so normal (0,1,0) with distance -3 gives the position (0,3,0).
void PlaneShape::computePlanePose(RigidPose& out) const {
    normal.scaledInto(out.position, -distance);
    Matrix3x3 rotation;
    rotation.setColumn(0, normal).setColumn(1, uAxis).setColumn(2, vAxis);
    // The quaternion of that matrix turns the low-level plane's x axis onto the normal, which is how the
    // low level reads a plane's pose (its rotation's first column); its conjugate would turn the normal onto
    // x instead.
    Quaternion::fromMatrix3x3(out.rotation, rotation);
}

void PlaneShape::lowLevelInstancePose(RigidPose& out) const {
    computePlanePose(out);
}

void PlaneShape::getPlaneGeometry(Vector3& outNormal, float& outDistance) const {
    getPlane(outNormal, outDistance);
}

void PlaneShape::getPlane(Vector3& outNormal, float& outDistance) const {
    outNormal = normal;
    outDistance = distance;
}

// The axes are rebuilt before the notifications and the pose update, because the bounds read
// axisCode and the low-level pose reads uAxis and vAxis; a later rebuild would publish the old
// orientation.
void PlaneShape::setPlane(const Vector3& planeNormal, float planeDistance) {
    normal = planeNormal;
    distance = planeDistance;
    computeAxes();
    notifyGeometryChanged();
    updateLowLevelPose();
}

void PlaneShape::computeLocalBounds(MinMaxBox& out) const {
    // The matrix is only a placeholder, as the function called ignores its pose.
    computeWorldBoundsAt(Matrix3x4{}, out);
}

// Starts from a box of kPlaneBoundsReach in each direction and, for an axis-aligned normal, cuts
// off the empty front side. Normal (0,1,0) with distance -3 sets the maximum y to 3; normal
// (0,-1,0) with distance 3 describes the same surface facing down and sets the minimum y to 3. A
// tilted plane keeps the whole box.
void PlaneShape::computeWorldBoundsAt(const Matrix3x4&, MinMaxBox& out) const {
    out.set(-kPlaneBoundsReach, -kPlaneBoundsReach, -kPlaneBoundsReach, kPlaneBoundsReach, kPlaneBoundsReach,
            kPlaneBoundsReach);
    if (axisCode == kPlaneAxisNone) {
        return;
    }
    const float component = *normal.componentAt(static_cast<int>(axisCode));
    if (component > 0.0f) {
        *out.maximum.componentAt(static_cast<int>(axisCode)) = -distance;
    } else {
        *out.minimum.componentAt(static_cast<int>(axisCode)) = distance;
    }
}

// A plane has no finite bounding sphere, so a fixed radius about the origin stands in for it,
// whatever the normal and distance.
void PlaneShape::computeLocalSphere(BoundingSphere& out) const {
    out.centre.setZero();
    out.radius = kPlaneSphereRadius;
}

void PlaneShape::computeWorldSphere(BoundingSphere& out) {
    computeLocalSphere(out);
}

bool PlaneShape::raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit, bool) {
    const float along = normal.dot(ray.direction);
    // Parallel rays and rays leaving the front side miss.
    if (along >= 0.0f || std::fabs(along) < kSimpleShapeParallelEpsilon) {
        return false;
    }
    // Solves normal . (origin + t * direction) + distance = 0. From (0,5,0) straight down onto the
    // plane y = 0, along is -1 and t is 5. An origin on or behind the plane gives t <= 0 and
    // misses; the negated test below also rejects NaN.
    const float t = -(normal.dot(ray.origin) + distance) / along;
    if (!(t > 0.0f) || t > maxDistance) {
        return false;
    }
    fillPrimitiveHit(hit, t, hintFlags);
    ray.direction.scaledInto(hit.impactPoint, t).addInPlace(ray.origin);
    if ((hintFlags & kHitNormals) != 0) {
        hit.impactNormal = normal;
        hit.flags |= kHitNormals;
    }
    return true;
}

// The solid is the whole half space behind the plane, so a sphere lying deep behind it overlaps as
// well as one that crosses the surface.
bool PlaneShape::overlapSphere(const BoundingSphere& sphere) {
    return signedDistance(sphere.centre) - sphere.radius <= 0.0f;
}

// Signed distance is linear, so its minimum over the box lies at a corner; if no corner reaches
// the plane, no other point of the box does.
bool PlaneShape::overlapOrientedBox(const OrientedBox& box) {
    Vector3 corners[8];
    simulation::computeBoxCorners(box, corners);
    for (const Vector3& corner : corners) {
        if (signedDistance(corner) <= 0.0f) {
            return true;
        }
    }
    return false;
}

// The lowest point of the axis segment is one of its ends, so testing both ends covers the whole
// capsule.
bool PlaneShape::overlapCapsule(const simulation::CapsuleVolume& capsule) {
    return signedDistance(capsule.ends[0]) < capsule.radius ||
           signedDistance(capsule.ends[1]) < capsule.radius;
}

void PlaneShape::drawKind(DebugRenderer& renderer, float scale) {
    Vector3 centre;
    normal.scaledInto(centre, -distance);
    Matrix3x3 rotation;
    // The normal goes last because the circles lie in the frame's first two axes. computePlanePose
    // puts it first instead, so the two matrices are not interchangeable.
    rotation.setColumn(0, uAxis).setColumn(1, vAxis).setColumn(2, normal);
    const Matrix3x4 frame = simpleShapeFrame(rotation, centre);
    for (float r : kPlaneDebugRadii) {
        // The scale multiplies the radii but not the centre: at 0.5 the circles measure 0.5, 2, 8
        // and 32 and still lie on the plane.
        renderer.addCircle(kShapeDebugCircleSegments, frame, shapeColour(), r * scale, true);
    }
}

} // namespace vireo::physicssdk
