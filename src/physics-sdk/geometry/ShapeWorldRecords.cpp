/*
 * Combines a shape's global pose with its own sizes into world-space records for the overlap and
 * distance tests.
 */
#include "physics-sdk/geometry/ShapeWorldRecords.h"

#include "physics-sdk/geometry/RigidBodyCore.h"

namespace vireo::physicssdk {

void boxShapeWorldBox(BoxShape& shape, OrientedBox& out) {
    const Matrix3x4* pose = shape.getGlobalPose();
    out.centre = pose->translation;
    out.extents = shape.halfExtents;
    // Copied as it is, with the box's axes in the columns; worldBoxOf transposes it for tests that
    // want rows.
    out.rotation.copyFrom(pose->rotation);
}

void capsuleShapeWorldSegment(CapsuleShape& shape, Segment& out) {
    const Matrix3x4* pose = shape.getGlobalPose();
    Vector3 axis;
    // Column 1 is the shape's local y axis in world space, along which the capsule lies.
    pose->rotation.columnInto(1, axis);
    Vector3 reach;
    axis.scaledInto(reach, shape.halfHeight);
    // An unrotated capsule at the origin with half height 2 runs from (0, -2, 0) to (0, 2, 0); the
    // radius reaches beyond both ends.
    pose->translation.addInto(out.second, reach);
    pose->translation.subtractInto(out.first, reach);
}

void capsuleShapeWorldCapsule(CapsuleShape& shape, Capsule& out) {
    capsuleShapeWorldSegment(shape, out.segment);
    out.radius = shape.radius;
}

void sphereShapeWorldSphere(SphereShape& shape, Sphere& out) {
    out.centre = shape.getGlobalPose()->translation;
    out.radius = shape.radius;
}

const RigidPose* bodyPoseAddress(const RigidBodyCore& body) {
    return &body.pose;
}

const void* shapeKindData(const ShapeCore& shape) {
    return shape.getGeometry();
}

} // namespace vireo::physicssdk
