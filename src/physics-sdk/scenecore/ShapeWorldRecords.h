#pragma once
// The world-space records of sphere, box and capsule shapes, through each shape's cached global pose: what
// the primitive tests take.

#include "physics-sdk/primitives/WorldShapes.h"
#include "physics-sdk/scenecore/ShapeCore.h"

namespace vireo::physicssdk {

// Centre = the global pose's translation, half extents the box's, rotation the pose's.
void boxShapeWorldBox(ShapeCore& shape, OrientedBox& out);
// With a = column 1 of the global rotation (the local y axis in the world) and h the half height:
// second = t + a h, first = t - a h.
void capsuleShapeWorldSegment(ShapeCore& shape, Segment& out);
void capsuleShapeWorldCapsule(ShapeCore& shape, Capsule& out);
void sphereShapeWorldSphere(ShapeCore& shape, Sphere& out);

// The body pose inside a body record, and the first kind dimension after the common shape record.
const RigidPose* bodyPoseAddress(const RigidBodyCore& body);
const void* shapeKindData(const ShapeCore& shape);

} // namespace vireo::physicssdk
