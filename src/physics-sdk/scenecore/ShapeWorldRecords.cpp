/*
 * Turns a shape's local dimensions and its global pose into the world-space box, segment, capsule
 * or sphere that primitive tests take. The capsule record is built on the segment one.
 */
#include "physics-sdk/scenecore/ShapeWorldRecords.h"

#include "physics-sdk/scenecore/RigidBodyCore.h"

namespace vireo::physicssdk {

void boxShapeWorldBox(ShapeCore& shape, OrientedBox& out) {
    const Matrix3x4* pose = shape.getGlobalPose();
    out.centre = pose->translation;
    shape.getBoxHalfExtents(out.extents);
    out.rotation.copyFrom(pose->rotation);
}

void capsuleShapeWorldSegment(ShapeCore& shape, Segment& out) {
    const Matrix3x4* pose = shape.getGlobalPose();
    Vector3 axis;
    pose->rotation.columnInto(1, axis);
    Vector3 reach;
    // The half height covers the segment only, without the round caps: an unrotated capsule at (0,
    // 5, 0) with half height 2 runs from (0, 3, 0) to (0, 7, 0).
    axis.scaledInto(reach, shape.getCapsuleHalfHeight());
    pose->translation.addInto(out.second, reach);
    pose->translation.subtractInto(out.first, reach);
}

void capsuleShapeWorldCapsule(ShapeCore& shape, Capsule& out) {
    capsuleShapeWorldSegment(shape, out.segment);
    out.radius = shape.getCapsuleRadius();
}

void sphereShapeWorldSphere(ShapeCore& shape, Sphere& out) {
    out.centre = shape.getGlobalPose()->translation;
    out.radius = shape.getSphereRadius();
}

const RigidPose* bodyPoseAddress(const RigidBodyCore& body) {
    return &body.pose;
}

const void* shapeKindData(const ShapeCore& shape) {
    return shape.getGeometry();
}

} // namespace vireo::physicssdk
