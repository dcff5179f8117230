// A shape's low-level objects in a scene with a low-level scene of its own: its geometry record (a box's
// half extents, a sphere's radius) and its collision object, the geometry placed on the body's low-level
// body at the shape's pose in the mass frame (at its world pose without a body). The broad phase then
// follows the collision object, and a pair's contact constraint joins two of them.

#include "physics-sdk/geometry/RigidBodyCore.h"
#include "physics-sdk/geometry/SceneCore.h"
#include "physics-sdk/geometry/ShapeCore.h"
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"

namespace vireo::physicssdk {

namespace {

// The geometry record of the kinds the low level collides; false for any other kind.
bool shapeObjectsGeometryOf(const ShapeCore& shape, LowLevelShapeDescriptor& out) {
    switch (shape.getKind()) {
    case kShapeBox: {
        const Vector3& extents = static_cast<const BoxShape&>(shape).halfExtents;
        out.kind = kShapeKindBox;
        out.values[0] = extents.x;
        out.values[1] = extents.y;
        out.values[2] = extents.z;
        return true;
    }
    case kShapeSphere:
        out.kind = kShapeKindSphere;
        out.values[0] = static_cast<const SphereShape&>(shape).radius;
        return true;
    default:
        return false;
    }
}

} // namespace

bool SceneCore::createShapeLowLevelObjects(ShapeCore* shape) {
    if (!ownsLowLevelScene || shape->lowLevelShape != 0) {
        return true;
    }
    LowLevelShapeDescriptor geometry;
    if (!shapeObjectsGeometryOf(*shape, geometry)) {
        return true;
    }
    const LowLevelHandle record = lowLevelCreateGeometry(lowLevelContext, &geometry);
    if (record == 0) {
        return false;
    }
    CollisionObjectDescriptor placed;
    shape->fillLowLevelRecord(placed);
    placed.shape = record;
    const LowLevelHandle object = lowLevelCreateGeometry(lowLevelContext, &placed);
    if (object == 0) {
        lowLevelReleaseGeometry(record);
        return false;
    }
    shape->lowLevelObjectA = record;
    shape->lowLevelShape = object;
    return true;
}

} // namespace vireo::physicssdk
