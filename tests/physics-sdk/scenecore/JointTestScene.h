#pragma once
// The set-up of the joint tests that need the low level: GeometryTestScene with the body calls routed to a
// real low-level scene (sweep broad phase) that the scene core is built over, so that bodies get low-level
// bodies and the joints' rows are made, solved and reported back there. stepLowLevel runs one low-level
// step; pullFromLowLevel copies a body's low-level mass pose and velocities into its body core, as the
// scene's fetch does; rowRecord is the low-level record of a single-axis row. A derived fixture destroys
// its joints before calling TearDown.

#include "GeometryTestScene.h"
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/LowLevelTestLayer.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"
#include "physics-sdk/scenecore/LowLevelBodyLink.h"

namespace vireo::physicssdk::geometrytest {

class JointTestScene : public GeometryTestScene {
protected:
    void SetUp() override {
        GeometryTestScene::SetUp();
        setLowLevelBodyCalls(nullptr);
        initializeLowLevelLayer(lowleveltest::countingLayerDescriptor());
        lowLevelScene = lowLevelCreateScene(0, kBroadPhaseKindSweep, 0, 0, 0);
        ASSERT_NE(lowLevelScene, 0u);
        lowLevel = findSceneByHandle(lowLevelScene);
        scene = std::make_unique<SceneCore>(lowLevelScene, 0);
        scene->gravity.set(0.0f, -9.81f, 0.0f);
    }
    void TearDown() override {
        for (auto& body : bodies) {
            body->release();
        }
        // The released bodies are the fixture's own: the scene frees none of them.
        scene->releasedActors.clear();
        shapes.clear();
        bodies.clear();
        scene.reset();
        EXPECT_TRUE(lowLevelReleaseScene(lowLevelScene));
        shutdownLowLevelLayer();
        GeometryTestScene::TearDown();
    }

    void stepLowLevel(float dt) {
        lowLevel->releaseTask(lowLevel->updateBroadPhase());
        lowLevel->releaseTask(lowLevel->updatePairs(dt));
        lowLevel->releaseTask(lowLevel->simulate(dt));
    }
    void pullFromLowLevel(RigidBodyCore* body) {
        float values[13] = {};
        getLowLevelBodyBytes(body->lowLevelBody, kLowLevelBodyPoseAndVelocities, values, sizeof(values));
        body->massPose.position.set(values[0], values[1], values[2]);
        body->massPose.rotation = Quaternion{values[3], values[4], values[5], values[6]};
        body->linearVelocity.set(values[7], values[8], values[9]);
        body->angularVelocity.set(values[10], values[11], values[12]);
        body->updateActorPose();
    }
    // Null for a handle that names no single-axis row.
    const SingleAxisJoint* rowRecord(LowLevelHandle row) const {
        return static_cast<const SingleAxisJoint*>(
            lowLevel->findConstraint(kConstraintFamilySingleAxisJoint, row));
    }
    const LowLevelBody* lowLevelBodyOf(const RigidBodyCore* body) const {
        return body != nullptr ? lowLevel->findBody(body->lowLevelBody) : nullptr;
    }

    LowLevelHandle lowLevelScene = 0;
    LowLevelScene* lowLevel = nullptr;
};

} // namespace vireo::physicssdk::geometrytest
