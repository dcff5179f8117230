// A shape's low-level objects in a scene with a low-level scene of its own: its geometry record (the
// kind's own, fillLowLevelGeometry) and its collision object, the geometry placed on the body's low-level
// body at the shape's pose in the mass frame (at its world pose without a body). The broad phase then
// follows the collision object, and a pair's contact constraint joins two of them.

#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"

namespace vireo::physicssdk {

bool SceneCore::createShapeLowLevelObjects(ShapeCore* shape) {
    if (!ownsLowLevelScene || shape->lowLevelShape != 0) {
        return true;
    }
    LowLevelShapeDescriptor geometry;
    if (!shape->fillLowLevelGeometry(geometry)) {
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
