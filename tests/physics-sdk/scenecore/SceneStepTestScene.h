#pragma once
// A scene core made by the scene interface's factory over a low-level scene of its own, stepped by the real
// step: the SDK (allocator and report stream), the low-level layer set up on the SDK's allocator, the
// layer's own body calls, and helpers that make boxes on bodies or static boxes through the scene's shape
// registry, step the scene and read its bodies. Teardown releases every shape made here, then the scene.

#include "GeometryTestScene.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/SceneCoreFactory.h"
#include "physics-sdk/scenecore/LowLevelBodyLink.h"
#include "physics-sdk/scenecore/ScenePairManager.h"
#include "physics-sdk/scenecore/SceneStep.h"

#include <vector>

namespace vireo::physicssdk::geometrytest {

inline void* stepSceneAllocate(size_t size) {
    return physicsAllocate(size, 0);
}
inline void stepSceneFree(void* block) {
    physicsFree(block);
}

// The surface the tests' shapes share unless a test sets its own skin width: no skin and a moderate
// friction.
inline constexpr float kStepSkinWidth = 0.0f;
inline constexpr float kStepFriction = 0.5f;

class SceneStepTestScene : public GeometryTestScene {
protected:
    void SetUp() override {
        GeometryTestScene::SetUp();
        setLowLevelBodyCalls(nullptr);
        LowLevelLayerDescriptor layer;
        layer.allocate = &stepSceneAllocate;
        layer.free = &stepSceneFree;
        initializeLowLevelLayer(layer);
    }
    void TearDown() override {
        releaseStepScene();
        setSceneTaskCalls(nullptr);
        shutdownLowLevelLayer();
        GeometryTestScene::TearDown();
    }

    SceneCore* makeStepScene(const Vector3& gravity) {
        SceneCoreDescriptor descriptor;
        descriptor.gravity = gravity;
        descriptor.defaultMaterialDescriptor.coefficients[0] = kStepFriction;
        descriptor.defaultMaterialDescriptor.coefficients[1] = kStepFriction;
        stepScene = createSceneCoreObject(descriptor, 1);
        EXPECT_NE(stepScene, nullptr);
        return stepScene;
    }
    void releaseStepScene() {
        if (stepScene == nullptr) {
            return;
        }
        for (ShapeCore* shape : madeShapes) {
            ActorCore* owner = shape->getOwner();
            shape->release();
            shape->~ShapeCore();
            physicsFree(shape);
            if (owner != nullptr && owner->isStatic()) {
                owner->~ActorCore();
                physicsFree(owner);
            }
        }
        madeShapes.clear();
        SceneCore::release(stepScene);
        stepScene = nullptr;
    }

    // An awake body that never falls asleep unless asked to (sleepy), of the given mass, with a unit-inertia
    // box of the half extents.
    static BodyCoreDescriptor boxBodyDescriptor(const Vector3& halfExtents, const Vector3& position,
                                                float mass, bool sleepy = false) {
        BodyCoreDescriptor descriptor;
        descriptor.globalPosition = position;
        descriptor.wakeCounter = kDefaultWakeCounter;
        descriptor.inverseMass = 1.0f / mass;
        const float x = 2 * halfExtents.x, y = 2 * halfExtents.y, z = 2 * halfExtents.z;
        descriptor.inverseInertia.set(12.0f / (mass * (y * y + z * z)), 12.0f / (mass * (x * x + z * z)),
                                      12.0f / (mass * (x * x + y * y)));
        descriptor.maxAngularVelocitySq = 1e6f;
        descriptor.solverIterationCount = 8;
        if (sleepy) {
            descriptor.sleepLinearVelocitySq = 0.14f;
            descriptor.sleepAngularVelocitySq = 0.15f;
        }
        return descriptor;
    }
    RigidBodyCore* makeBody(const BodyCoreDescriptor& descriptor) {
        RigidBodyCore* body = stepScene->createBody(descriptor);
        EXPECT_NE(body, nullptr);
        return body;
    }
    ShapeCore* makeBoxShape(RigidBodyCore* body, const Vector3& halfExtents,
                            const Vector3& localPosition = Vector3{0, 0, 0}) {
        ShapeCreationRecord record;
        record.kind = kShapeBox;
        record.body = body;
        record.halfExtents = halfExtents;
        record.localPosition = localPosition;
        record.skinWidth = shapeSkinWidth;
        auto* shape = static_cast<ShapeCore*>(stepScene->createShape(record));
        EXPECT_NE(shape, nullptr);
        if (shape != nullptr) {
            madeShapes.push_back(shape);
        }
        return shape;
    }
    RigidBodyCore* makeBox(const Vector3& halfExtents, const Vector3& position, float mass,
                           bool sleepy = false) {
        RigidBodyCore* body = makeBody(boxBodyDescriptor(halfExtents, position, mass, sleepy));
        makeBoxShape(body, halfExtents);
        return body;
    }
    ShapeCore* makeStaticBox(const Vector3& halfExtents, const Vector3& position) {
        return makeBoxShape(nullptr, halfExtents, position);
    }
    // One simulate call of one substep of dt and its fetch.
    void stepOnce(float dt) {
        stepScene->setTimeStep(dt);
        stepScene->simulate(1);
        stepScene->finishFetch(nullptr);
    }

    SceneCore* stepScene = nullptr;
    std::vector<ShapeCore*> madeShapes;
    float shapeSkinWidth = kStepSkinWidth; // of the shapes made from here on
};

} // namespace vireo::physicssdk::geometrytest
