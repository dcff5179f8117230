#pragma once
// A fixture of the scene tests: the low-level layer started as the engine's physics module starts it,
// the engine's SDK root over a counting allocator and a recording report stream, scenes made through
// the root (released with it), and helpers that put bodies straight into a scene's scene core (a sphere
// or box body, a static box) and read their poses back; and a step controller that holds a scene's step
// (on its own thread) until the test lets it go.

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/SceneDescriptor.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SceneStep.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeCreationRecord.h"
#include "support/PhysicsSdkTestSupport.h"
#include "support/StepComparison.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace vireo::physicssdk {

inline void* sdkSceneFixtureAllocate(size_t size) {
    return physicsAllocate(size, 0);
}
inline void sdkSceneFixtureFree(void* block) {
    physicsFree(block);
}

// Holds the scene core's step until the test lets it go (a step controller is asked each sub-step).
class HoldingStepController final : public StepController {
public:
    uint32_t getMode() const override {
        entered.store(true);
        while (!released.load()) {
        }
        return 0;
    }
    uint32_t getCapabilities() const override { return 0; }
    mutable std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
};

class SdkSceneFixture : public testing::Test {
protected:
    void SetUp() override {
        installSdkRootLayer();
        LowLevelLayerDescriptor layer;
        layer.allocate = &sdkSceneFixtureAllocate;
        layer.free = &sdkSceneFixtureFree;
        initializeLowLevelLayer(layer);
        int32_t code = 0;
        m_root = createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
        ASSERT_NE(m_root, nullptr);
    }
    void TearDown() override {
        releaseShapes();
        if (m_root != nullptr) {
            m_root->release();
        }
        shutdownLowLevelLayer();
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }

    SdkScene* createScene(const SceneDescriptor& descriptor) { return m_root->createScene(descriptor); }
    int32_t lastReportCode() const { return m_stream.reports.empty() ? 0 : m_stream.reports.back().code; }
    size_t reportCount() const { return m_stream.reports.size(); }

    // A dynamic body of unit mass at position, with a sphere or box shape.
    RigidBodyCore* addSphereBody(SceneCore* scene, const Vector3& position, float radius) {
        return addBody(scene, position, kShapeSphere, radius, Vector3{0.0f, 0.0f, 0.0f});
    }
    RigidBodyCore* addBoxBody(SceneCore* scene, const Vector3& position, const Vector3& halfExtents) {
        return addBody(scene, position, kShapeBox, 0.0f, halfExtents);
    }
    RigidBodyCore* addBody(SceneCore* scene, const Vector3& position, uint32_t kind, float radius,
                           const Vector3& halfExtents,
                           const Quaternion& orientation = {0.0f, 0.0f, 0.0f, 1.0f}) {
        BodyCoreDescriptor body;
        body.globalPosition = position;
        body.globalOrientation = orientation;
        body.wakeCounter = 0.4f;
        body.inverseMass = 1.0f;
        const float inertia = kind == kShapeSphere
                                  ? 0.4f * radius * radius
                                  : (halfExtents.y * halfExtents.y + halfExtents.z * halfExtents.z) / 3.0f;
        body.inverseInertia.set(1.0f / inertia, 1.0f / inertia, 1.0f / inertia);
        body.maxAngularVelocitySq = 49.0f;
        body.sleepLinearVelocitySq = 0.0225f;
        body.sleepAngularVelocitySq = 0.0225f;
        body.solverIterationCount = 8;
        RigidBodyCore* made = scene->createBody(body);
        if (made == nullptr) {
            return nullptr;
        }
        ShapeCreationRecord shape;
        shape.kind = kind;
        shape.body = made;
        shape.radius = radius;
        shape.halfExtents = halfExtents;
        keepShape(scene->createShape(shape));
        return made;
    }
    // A static box (its own static actor) at position.
    ShapeCore* addStaticBox(SceneCore* scene, const Vector3& position, const Vector3& halfExtents,
                            const Quaternion& orientation = {0.0f, 0.0f, 0.0f, 1.0f}) {
        ShapeCreationRecord ground;
        ground.kind = kShapeBox;
        ground.localPosition = position;
        ground.localOrientation = orientation;
        ground.halfExtents = halfExtents;
        return keepShape(scene->createShape(ground));
    }
    ShapeCore* keepShape(void* shape) {
        if (shape != nullptr) {
            m_shapes.push_back(static_cast<ShapeCore*>(shape));
        }
        return static_cast<ShapeCore*>(shape);
    }
    // Shapes and their static actors go before their scene.
    void releaseShapes() {
        for (ShapeCore* shape : m_shapes) {
            ActorCore* owner = shape->getOwner();
            shape->release();
            shape->~ShapeCore();
            physicsFree(shape);
            if (owner != nullptr && owner->isStatic()) {
                owner->~ActorCore();
                physicsFree(owner);
            }
        }
        m_shapes.clear();
    }
    // One engine step: simulate, then the blocking fetch of the whole step.
    static void stepScene(SdkScene* scene, float elapsed) {
        scene->simulate(elapsed);
        scene->completeStep(kStepStatusFinished, true, nullptr);
    }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    SdkRoot* m_root = nullptr;
    std::vector<ShapeCore*> m_shapes;
};

// The state of scene actors as the SDK's interface gives it, for the step-by-step determinism comparison:
// each actor's world pose (its rotation's rows and its translation) and both velocities, by its index.
inline void addSdkActors(testsupport::StepState& state, const std::vector<PhysicsActor*>& actors) {
    for (uint32_t i = 0; i < actors.size(); ++i) {
        Matrix3x4 pose;
        actors[i]->getWorldPose(pose);
        for (int row = 0; row < 3; ++row) {
            state.addVector(
                i, "pose row " + std::to_string(row),
                Vector3{pose.rotation.at(row, 0), pose.rotation.at(row, 1), pose.rotation.at(row, 2)});
        }
        state.addVector(i, "pose translation", pose.translation);
        Vector3 velocity;
        state.addVector(i, "linear velocity", actors[i]->getLinearVelocity(velocity));
        state.addVector(i, "angular velocity", actors[i]->getAngularVelocity(velocity));
    }
}

} // namespace vireo::physicssdk
