// Distance joints made and loaded through the real scene: a descriptor whose bounds are crossed while
// exactly the two bound bits are set is refused with code 1 at creation (no joint, no core joint) and at a
// load (the live joint keeps the bounds it had), while the same crossed bounds with the spring bit or with
// one bound only are taken as they are; and a rope (upper bound only) holds a falling body at its length
// while letting it come closer.

#include "physics-sdk/objects/DistanceJoint.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo::physicssdk {
namespace {

constexpr float kDistanceSceneStep = 1.0f / 60.0f;
constexpr float kDistanceSceneGravity = 9.81f;
// The SDK parameter of the position tolerance: the joint corrects only beyond it.
constexpr uint32_t kDistanceSceneToleranceParameter = 1;
constexpr uint32_t kDistanceSceneBothBounds = kDistanceJointFlagMax | kDistanceJointFlagMin;

class DistanceJointSceneTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -kDistanceSceneGravity, 0.0f);
        scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
        BoxShapeDescriptor box;
        box.dimensions.set(0.1f, 0.1f, 0.1f);
        BodyDescriptor body;
        body.mass = 1.0f;
        body.wakeCountdown = 1e9f;
        ActorDescriptor actorDescriptor;
        actorDescriptor.worldPose.rotation.setIdentity();
        actorDescriptor.worldPose.translation.set(0.0f, -1.0f, 0.0f);
        actorDescriptor.shapes.pushBack(&box);
        actorDescriptor.body = &body;
        actor = scene->createActor(actorDescriptor);
        ASSERT_NE(actor, nullptr);
    }
    // Between the world origin and the actor's centre.
    DistanceJointDescriptor towardsActor(float maxDistance, float minDistance, uint32_t flags) const {
        DistanceJointDescriptor d;
        d.actors[1] = actor;
        d.maxDistance = maxDistance;
        d.minDistance = minDistance;
        d.distanceFlags = flags;
        return d;
    }

    SdkScene* scene = nullptr;
    PhysicsActor* actor = nullptr;
};

struct DistanceCrossedRow {
    const char* name;
    float maxDistance;
    float minDistance;
    uint32_t flags;
    bool taken;
};

const DistanceCrossedRow kDistanceCrossedRows[] = {
    {"BothBoundsCrossed", 1.0f, 2.0f, kDistanceSceneBothBounds, false},
    {"BothBoundsInOrder", 2.0f, 1.0f, kDistanceSceneBothBounds, true},
    {"BothBoundsEqual", 1.5f, 1.5f, kDistanceSceneBothBounds, true},
    {"CrossedWithTheSpring", 1.0f, 2.0f, kDistanceSceneBothBounds | kDistanceJointFlagSpring, true},
    {"CrossedWithTheUpperBoundOnly", 1.0f, 2.0f, kDistanceJointFlagMax, true},
    {"CrossedWithTheLowerBoundOnly", 1.0f, 2.0f, kDistanceJointFlagMin, true},
    {"NegativeLowerBoundWithTheSpring", 1.0f, -2.0f, kDistanceSceneBothBounds | kDistanceJointFlagSpring,
     false},
};

class DistanceJointCrossed : public DistanceJointSceneTest,
                             public ::testing::WithParamInterface<DistanceCrossedRow> {};

TEST_P(DistanceJointCrossed, BoundsAreRefusedOrTakenAtCreationAndAtALoad) {
    const DistanceCrossedRow& row = GetParam();
    const DistanceJointDescriptor asked = towardsActor(row.maxDistance, row.minDistance, row.flags);
    const size_t reports = reportCount();
    PhysicsJoint* created = scene->createJoint(asked);
    EXPECT_EQ(created != nullptr, row.taken);
    EXPECT_EQ(scene->getJointCount(), row.taken ? 1u : 0u);
    EXPECT_EQ(scene->getLowLevelScene()->getJointCount(), row.taken ? 1u : 0u);
    if (!row.taken) {
        EXPECT_EQ(reportCount(), reports + 1);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    }

    // The same settings loaded into a live joint with sound bounds.
    PhysicsJoint* live = created;
    if (live == nullptr) {
        live = scene->createJoint(towardsActor(3.0f, 0.5f, kDistanceSceneBothBounds));
        ASSERT_NE(live, nullptr);
    }
    const size_t before = reportCount();
    live->applyDescriptor(asked);
    DistanceJointDescriptor saved;
    live->writeDescriptor(saved);
    if (row.taken) {
        EXPECT_EQ(reportCount(), before);
        EXPECT_EQ(saved.maxDistance, row.maxDistance);
        EXPECT_EQ(saved.minDistance, row.minDistance);
        EXPECT_EQ(saved.distanceFlags, row.flags);
    } else {
        EXPECT_EQ(reportCount(), before + 1);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
        EXPECT_EQ(saved.maxDistance, 3.0f);
        EXPECT_EQ(saved.minDistance, 0.5f);
        EXPECT_EQ(saved.distanceFlags, kDistanceSceneBothBounds);
    }
    scene->releaseJoint(live);
}

INSTANTIATE_TEST_SUITE_P(Rows, DistanceJointCrossed, ::testing::ValuesIn(kDistanceCrossedRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DistanceJointSceneTest, ARopeHoldsAFallingBodyAtItsLengthAndLetsItComeCloser) {
    constexpr float kRopeLength = 2.0f;
    PhysicsJoint* rope = scene->createJoint(towardsActor(kRopeLength, 0.0f, kDistanceJointFlagMax));
    ASSERT_NE(rope, nullptr);
    // Thrown up towards the anchor first, the body passes inside the rope's length freely.
    actor->setLinearVelocity(Vector3{0.0f, 3.0f, 0.0f});
    const double tolerance = getSdkParameter(kDistanceSceneToleranceParameter) +
                             2.0 * kDistanceSceneGravity * kDistanceSceneStep * kDistanceSceneStep;
    float nearest = 1.0f;
    for (int step = 1; step <= 300; ++step) {
        stepScene(scene, kDistanceSceneStep);
        Vector3 position;
        const float distance = actor->getWorldPosition(position).length();
        nearest = distance < nearest ? distance : nearest;
        ASSERT_LE(distance, kRopeLength + tolerance) << "step " << step;
    }
    // Thrown at 3 m/s from 1 m below the anchor, it rises 3^2 / (2 g) before falling back (within the
    // distance one step covers at the throw's speed).
    EXPECT_NEAR(nearest, 1.0 - 9.0 / (2.0 * kDistanceSceneGravity), 3.0 * kDistanceSceneStep);
    Vector3 position;
    EXPECT_NEAR(actor->getWorldPosition(position).length(), kRopeLength, tolerance);
}

} // namespace
} // namespace vireo::physicssdk
