// The scene core's shape registry: making a shape and its owner from a creation record, counting and
// registering shapes with the broad phase and the pruners, and configuring the two pruners.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ScenePairManager.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/WheelShape.h"

#include <atomic>
#include <new>

namespace vireo::physicssdk {

namespace {

// The scene builds wheels and owner-only records itself and every other kind through the installed
// constructor of the library above.
bool sceneBuildsKind(const ShapeCreationRecord& record) {
    const uint32_t kind = record.kind;
    if (kind == kShapeOwnerOnly || (kind == kShapeWheel && record.wheel != nullptr)) {
        return true;
    }
    if (kind == kShapeTriangleMesh) {
        return getShapeKindConstructor() != nullptr && record.triangleMesh != nullptr;
    }
    return getShapeKindConstructor() != nullptr &&
           (kind == kShapePlane || kind == kShapeSphere || kind == kShapeBox || kind == kShapeCapsule ||
            kind == kShapeHeightfield || kind == kShapeConvex);
}

ShapeCore* sceneConstructShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner,
                               uint32_t index) {
    if (record.kind == kShapeWheel) {
        return sdkNew<WheelShape>(kPhysicsTagWheelShape, record, *record.wheel, scene, owner, index);
    }
    const ShapeKindConstructor construct = getShapeKindConstructor();
    return construct != nullptr ? construct(record, scene, owner, index) : nullptr;
}

void sceneDeleteShape(ShapeCore* shape) {
    sdkDelete(shape);
}

// The pruners compute a shape's bounds and sphere through these.
void sceneShapeBounds(void* owner, MinMaxBox& out) {
    static_cast<ShapeCore*>(owner)->computeFreshWorldBounds(out);
}

void sceneShapeSphere(void* owner, float* sphereOut) {
    MinMaxBox bounds;
    static_cast<ShapeCore*>(owner)->computeFreshWorldBounds(bounds);
    Vector3 centre;
    Vector3 extents;
    bounds.centerInto(centre);
    bounds.extentsInto(extents);
    sphereOut[0] = centre.x;
    sphereOut[1] = centre.y;
    sphereOut[2] = centre.z;
    sphereOut[3] = extents.length();
}

// The shape counts of the scene's statistics: pair 6 (static shapes) and pair 7 (dynamic shapes), each its
// current value then its maximum. Both are changed with interlocked operations.
constexpr uint32_t kSceneShapesStaticStatistic = 10;
constexpr uint32_t kSceneShapesDynamicStatistic = 12;

void sceneShapesRaiseStatistic(uint32_t (&statistics)[kSceneStatisticsWords], bool dynamic) {
    const uint32_t index = dynamic ? kSceneShapesDynamicStatistic : kSceneShapesStaticStatistic;
    const uint32_t now = std::atomic_ref<uint32_t>(statistics[index]).fetch_add(1) + 1;
    std::atomic_ref<uint32_t> maximum(statistics[index + 1]);
    uint32_t seen = maximum.load();
    while (seen < now && !maximum.compare_exchange_weak(seen, now)) {
    }
}

void sceneShapesLowerStatistic(uint32_t (&statistics)[kSceneStatisticsWords], bool dynamic) {
    const uint32_t index = dynamic ? kSceneShapesDynamicStatistic : kSceneShapesStaticStatistic;
    std::atomic_ref<uint32_t>(statistics[index]).fetch_sub(1);
}

// The owner's shape-owner part takes the record's four owner settings, in the order A, D, B, C: the
// actor's collision group, its flags, its dominance group and its group mask word.
void sceneWriteOwnerSettings(ActorCore& owner, const ShapeCreationRecord& record) {
    owner.setCollisionGroup(record.ownerSettingA);
    owner.setActorFlags(record.ownerSettingD);
    owner.setDominanceGroup(record.ownerSettingB);
    owner.setGroupMask(record.ownerSettingC);
}

// The pair manager sizes its lists for this many entries (a hint: nothing when it does not exist yet).
void sceneSizePairManager(SceneCore& scene, uint32_t count) {
    if (scene.stepPairManager != nullptr) {
        scene.stepPairManager->reserveEntries(count);
    }
}

// A swept shape in a hardware scene the low level cannot run, and a swept shape that is also a trigger,
// are kept but reported.
void sceneWarnAboutSweptShape(const SceneCore& scene, const ShapeCore& shape) {
    if (!shape.hasSweptCapability()) {
        return;
    }
    if (scene.getMode() == kSceneModeHardware &&
        (scene.getLowLevelCapabilities() & kLowLevelCapabilityHardware) == 0) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "swept collision of a shape is not available in a hardware scene");
    }
    if (shape.triggerBits() != 0) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "a trigger shape does not take part in swept collision");
    }
}

} // namespace

bool mapPrunerKind(uint32_t kind, int32_t& target) {
    switch (kind) {
    case 0:
        target = kPrunerTypeBruteForce;
        break;
    case 1:
        target = kPrunerTypeOctree;
        break;
    case 2:
        target = kPrunerTypeQuadtree;
        break;
    case 3:
        target = kPrunerTypeDynamicTree;
        break;
    case 4:
        target = kPrunerTypeStaticTree;
        break;
    default:
        break;
    }
    return kind != 1 && kind != 2;
}

void SceneCore::configurePruning(const MinMaxBox* bounds, int32_t upAxis, int32_t subdivisionLevel,
                                 uint32_t kind0, uint32_t kind1, uint32_t value) {
    setObjectBoundsCallback(&sceneShapeBounds);
    setObjectSphereCallback(&sceneShapeSphere);
    PruningDescriptor descriptor;
    if (bounds != nullptr) {
        descriptor.worldMin = bounds->minimum;
        descriptor.worldMax = bounds->maximum;
    }
    descriptor.upAxis = upAxis;
    descriptor.subdivisionLevel = subdivisionLevel;
    if (mapPrunerKind(kind0, prunerTypes[0])) {
        mapPrunerKind(kind1, prunerTypes[1]);
    }
    descriptor.capacityHint[0] = static_cast<int32_t>(pruningSettings[2]);
    descriptor.capacityHint[1] = static_cast<int32_t>(pruningSettings[3]);
    descriptor.structureType[0] = prunerTypes[0];
    descriptor.structureType[1] = prunerTypes[1];
    pruningManager.recreatePruners(descriptor);
    setPruningValue(value);
}

void* SceneCore::createShape(const ShapeCreationRecord& record) {
    ScopedPhysicsLock guard(&sceneLock);
    // The kind is checked before any owner is made, so a refused kind leaves nothing behind.
    if (!sceneBuildsKind(record)) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "shape kind %u cannot be created in this scene", record.kind);
        return nullptr;
    }
    ActorCore* owner = record.body != nullptr ? record.body : static_cast<ActorCore*>(record.ownerPart);
    ActorCore* madeOwner = nullptr;
    if (owner == nullptr) {
        owner = madeOwner = sdkNew<ActorCore>(kPhysicsTagStaticActor, this, true, record.creationValue);
        if (owner == nullptr) {
            return nullptr;
        }
    }
    sceneWriteOwnerSettings(*owner, record);
    if (record.kind == kShapeOwnerOnly) {
        if (record.attachObject != nullptr) {
            owner->attach(record.attachObject);
        }
        return owner;
    }
    const uint32_t index = shapeIds.take();
    ShapeCore* shape = index != kIdAllocatorNone ? sceneConstructShape(record, this, owner, index) : nullptr;
    if (shape != nullptr && !shape->isValid()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "the dimensions of a shape of kind %u are not usable", record.kind);
        sceneDeleteShape(shape);
        shape = nullptr;
    }
    if (shape == nullptr) {
        if (index != kIdAllocatorNone) {
            shapeIds.giveBack(index);
        }
        if (madeOwner != nullptr) {
            broadPhaseClient.releaseGroupId(madeOwner->broadPhaseGroup);
            sdkDelete(madeOwner);
        }
        return nullptr;
    }
    // A body's own notice also queues the shape's bounds upkeep while the body is awake.
    if (record.body != nullptr) {
        record.body->onShapeAdded(shape);
    } else {
        owner->attachShape(shape);
    }
    createShapeLowLevelObjects(shape);
    registerShape(shape, record.body != nullptr);
    sceneWarnAboutSweptShape(*this, *shape);
    // The body's swept reach covers its new shape, so that its swept bounds hold the shape's motion.
    if (record.body != nullptr && shape->hasSweptCapability()) {
        record.body->updateSweepRadiusFromActor();
    }
    return shape;
}

void SceneCore::registerShape(ShapeCore* shape, bool dynamic) {
    ScopedPhysicsLock guard(&sceneLock);
    if (shape->registeredInScene != 0) {
        return;
    }
    sceneSizePairManager(*this, getShapeCount() + 1);
    ++(dynamic ? dynamicShapeCount : staticShapeCount);
    sceneShapesRaiseStatistic(statistics, dynamic);
    if (sceneKind != kSceneKindPassive) {
        broadPhaseClient.addShape(shape, dynamic ? 1 : 0);
    }
    ++shapeCount;
    shape->prunerObject.prunerSlot = dynamic ? kPrunerSlotDynamic : kPrunerSlotStatic;
    shape->prunerObject.setPartition(1);
    if ((shape->queryFlags & kShapeQueryFlagNotPruned) == 0) {
        pruningManager.addObject(shape->prunerObject);
    }
    shape->registeredInScene = 1;
}

bool SceneCore::unregisterShape(ShapeCore* shape) {
    ScopedPhysicsLock guard(&sceneLock);
    // A passive scene's shapes never entered the broad phase: only the pair manager knows their pairs.
    if (sceneKind == kSceneKindPassive) {
        if (stepPairManager != nullptr) {
            stepPairManager->removeEntry(&shape->element);
        }
    } else {
        broadPhaseClient.removeShape(shape);
    }
    if (shape->registeredInScene == 0) {
        return true;
    }
    --(shape->body != nullptr ? dynamicShapeCount : staticShapeCount);
    sceneShapesLowerStatistic(statistics, shape->body != nullptr);
    if (shape->prunerObject.isRegistered()) {
        pruningManager.removeObject(shape->prunerObject);
    }
    --shapeCount;
    shape->registeredInScene = 0;
    return true;
}

void SceneCore::releaseShape(ShapeCore* shape) {
    if (stepPairManager != nullptr) {
        stepPairManager->triggerBuffers.removeShape(shape);
    }
    shapeIds.giveBack(shape->shapeIndex);
    cancelBoundsUpdate(shape, false, true);
    onShapeReleased(shape);
    forgetWheelContactsWith(shape);
}

} // namespace vireo::physicssdk
