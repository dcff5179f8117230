// A shape moved after its creation collides where it was moved to: a static box made at the origin and
// then placed with setWorldPose (as the engine places its static colliders) carries a crate dropped on
// it at the height of its new top face, and placed again it carries the crate at the next one.
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

namespace vireo::physicssdk {

namespace {

constexpr float kMoveSceneStep = 1.0f / 60.0f;
constexpr float kMoveRestTolerance = 0.02f;
constexpr float kMoveCrateHalf = 0.5f;
constexpr float kMoveGroundHalfHeight = 0.5f;

Matrix3x4 moveScenePose(const Vector3& position) {
    Matrix3x4 pose;
    pose.rotation.fromQuaternion(Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
    pose.translation = position;
    return pose;
}

} // namespace

class SceneShapeMoveTest : public SdkSceneFixture {
protected:
    PhysicsActor* addBoxActor(const Vector3& position, const Vector3& halfExtents, bool dynamic) {
        BoxShapeDescriptor box;
        box.dimensions = halfExtents;
        ActorDescriptor actor;
        actor.worldPose = moveScenePose(position);
        actor.shapes.pushBack(&box);
        BodyDescriptor body;
        if (dynamic) {
            actor.body = &body;
            actor.density = 1.0f;
        }
        return scene->createActor(actor);
    }
    // Drops a crate on the ground's top face and answers where its centre comes to rest.
    float restingHeight(float dropFrom) {
        PhysicsActor* crate =
            addBoxActor({0.0f, dropFrom, 0.0f}, {kMoveCrateHalf, kMoveCrateHalf, kMoveCrateHalf}, true);
        EXPECT_NE(crate, nullptr);
        for (int i = 0; i < 150; ++i) {
            stepScene(scene, kMoveSceneStep);
        }
        Vector3 position;
        crate->getWorldPosition(position);
        scene->releaseActor(crate);
        return position.y;
    }

    SdkScene* scene = nullptr;
};

TEST_F(SceneShapeMoveTest, AStaticShapePlacedAfterItsCreationCarriesACrateAtItsNewTopFace) {
    SceneDescriptor descriptor;
    descriptor.gravity.set(0.0f, -9.81f, 0.0f);
    scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    PhysicsActor* ground = addBoxActor({0.0f, 0.0f, 0.0f}, {5.0f, kMoveGroundHalfHeight, 5.0f}, false);
    ASSERT_NE(ground, nullptr);
    PhysicsShape* shape = ground->getShapes()[0];
    for (float groundY : {-2.0f, 1.0f}) {
        shape->setWorldPose(moveScenePose({0.0f, groundY, 0.0f}));
        const float top = groundY + kMoveGroundHalfHeight;
        EXPECT_NEAR(restingHeight(top + 1.0f), top + kMoveCrateHalf, kMoveRestTolerance)
            << "ground at " << groundY;
    }
}

} // namespace vireo::physicssdk
