#include "physics-sdk/geometry/SceneCore.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/geometry/BodyPool.h"

#include "physics-sdk/geometry/LowLevelBodyLink.h"
#include "physics-sdk/geometry/RigidBodyCore.h"
#include "physics-sdk/geometry/ShapeCore.h"

#include <new>

namespace vireo::physicssdk {

namespace {

void sceneDestroyPooledBody(void* element) {
    static_cast<RigidBodyCore*>(element)->~RigidBodyCore();
}

} // namespace

SceneCore::SceneCore(LowLevelHandle lowLevelScene, uint32_t kind)
    : lowLevelContext(lowLevelScene), sceneKind(kind) {
    for (uint32_t& word : groupCollision) {
        word = 0xFFFFFFFFu;
    }
    initDominanceDefaults();
    defaultMaterial.loadDescriptor(MaterialDescriptor{});
    materials.pushBack(&defaultMaterial);
    if (void* memory = physicsAllocate(sizeof(BodyPool), kPhysicsTagBodyPool)) {
        bodyPool = new (memory) BodyPool();
        bodyPool->init(kBodyPoolElementsPerBlock, sizeof(RigidBodyCore), &sceneDestroyPooledBody);
    }
}

SceneCore::~SceneCore() {
    if (bodyPool != nullptr) {
        bodyPool->~BodyPool();
        physicsFree(bodyPool);
    }
    for (uint32_t i = 1; i < materials.size(); ++i) {
        auto* material = static_cast<MaterialCore*>(materials.at(i));
        material->~MaterialCore();
        physicsFree(material);
    }
    materials.release();
    groupPairFlags.release();
    newJoints.release();
    shapePairFlags.release();
    actorPairFlags.release();
}

RigidBodyCore* SceneCore::createBody(const BodyCoreDescriptor& descriptor) {
    void* element = bodyPool != nullptr ? bodyPool->acquire() : nullptr;
    if (element == nullptr) {
        return nullptr;
    }
    auto* body = new (element) RigidBodyCore(this, descriptor);
    body->initFromDescriptor(descriptor);
    if (body->lowLevelBody == 0) {
        destroyBody(body);
        return nullptr;
    }
    return body;
}

void SceneCore::destroyBody(RigidBodyCore* body) {
    body->~RigidBodyCore();
    bodyPool->giveBack(body);
}

void SceneCore::listChangedBody(RigidBodyCore* body) {
    if (body->hasStateFlag(kBodyStateInChangedList)) {
        return;
    }
    body->setStateFlag(kBodyStateInChangedList);
    changedBodies.pushBack(body);
}

void SceneCore::releaseBody(RigidBodyCore* body) {
    if (body->hasStateFlag(kBodyStateInChangedList)) {
        changedBodies.removeSwapLast(body, nullptr);
        body->clearStateFlag(kBodyStateInChangedList);
    }
}

void SceneCore::flushBody(RigidBodyCore& body) {
    if (body.lowLevelBody == 0) {
        return;
    }
    if (body.poseDirty != 0) {
        setLowLevelBodyPose(body.lowLevelBody, kLowLevelBodyMassPose, body.massPose);
        body.poseDirty = 0;
    }
    if (body.velocitiesDirty != 0) {
        const Vector3 velocities[2] = {body.linearVelocity, body.angularVelocity};
        setLowLevelBodyBytes(body.lowLevelBody, kLowLevelBodyVelocities, velocities, sizeof(velocities));
        body.velocitiesDirty = 0;
    }
}

void SceneCore::queueBoundsUpdate(ShapeCore* shape, uint32_t mode) {
    shape->setState(kShapeStateBoundsQueued |
                    (mode == 0 ? kShapeStateUpdateOnce : kShapeStateUpdateEveryStep));
    boundsUpdates.pushBack(shape);
}

void SceneCore::unregisterShape(ShapeCore* shape) {
    broadPhaseClient.removeShape(shape);
    shapeIds.giveBack(shape->shapeIndex);
    if (shape->hasState(kShapeStateBoundsQueued)) {
        boundsUpdates.removeSwapLast(shape, nullptr);
        shape->clearState(kShapeStateBoundsQueued | kShapeStateUpdateOnce | kShapeStateUpdateEveryStep);
    }
}

} // namespace vireo::physicssdk
