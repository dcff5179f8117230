// The scene's mirror manager through stepped scenes: a primary-scene static box is copied into the paging
// cell of a compartment ball, which then rests on it instead of falling (free fall computed here); the
// copy goes with the box's actor or its shape, and when the ball leaves the cell; a scene without
// compartments has no client, no cell and no copy; a scene with a compartment runs the mirror passes.
#include "physics-sdk/api/ActorDescriptors.h"
#include "physics-sdk/api/Compartment.h"
#include "physics-sdk/api/PhysicsShape.h"
#include "physics-sdk/api/SdkScene.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace vireo::physicssdk {

namespace {

// Each test builds a whole scene, steps it, and reads the mirror manager's counters between steps.
// makeScene has to run first, because it fills the scene and compartment members that the other
// helpers use. Giving addBall the compartment places the ball there, while the boxes stay in the
// primary scene, so the two can meet only through a copy. New copies are expected after a step,
// but a release has to lower the count at once.
constexpr float kMirrorTestStep = 1.0f / 60.0f;
constexpr float kMirrorTestGravity = -9.81f;
constexpr float kMirrorTestBallRadius = 0.5f;
constexpr float kMirrorTestBallStartY = 2.0f;
// The box's top face is at y = 0.5.
constexpr float kMirrorTestBoxTop = 0.5f;

// Where a ball dropped from rest at y0 would be after t seconds of free fall.
float mirrorTestFreeFall(float y0, float t) {
    // Closed form, so a stepped ball lands only near this value; the tests use it for a wide
    // margin and a message, not for an equality.
    return y0 + 0.5f * kMirrorTestGravity * t * t;
}

class CompartmentMirrorTest : public SdkSceneFixture {
protected:
    // ASSERT_NE returns without a value, so this function must be void and hands its results over
    // through members.
    void makeScene(bool withCompartment) {
        SceneDescriptor descriptor;
        descriptor.gravity = Vector3{0.0f, kMirrorTestGravity, 0.0f};
        scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
        if (withCompartment) {
            CompartmentDescriptor compartmentDescriptor;
            // A ball at (1, 2, 1) spans 0.5 to 1.5 on x and z, and falls to a centre height of
            // about 1, so it stays inside the one cell 0..4 and exactly one held cell is expected.
            compartmentDescriptor.pagingCellSize = 4.0f;
            compartment = scene->createCompartment(compartmentDescriptor);
            ASSERT_NE(compartment, nullptr);
        }
    }
    // A static actor of the primary scene with boxes of half extents (1.5, 0.5, 1.5) at the offsets.
    PhysicsActor* addStaticBoxes(std::initializer_list<Vector3> offsets) {
        // The descriptor takes pointers to these, so they must live until createActor returns. The
        // list may hold at most four offsets.
        BoxShapeDescriptor boxes[4];
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = Vector3{0.0f, 0.0f, 0.0f};
        uint32_t n = 0;
        for (const Vector3& offset : offsets) {
            boxes[n].dimensions = Vector3{1.5f, 0.5f, 1.5f};
            boxes[n].localPose.translation = offset;
            actor.shapes.pushBack(&boxes[n]);
            ++n;
        }
        // No body is set, which is what makes the actor static.
        return scene->createActor(actor);
    }
    PhysicsActor* addBall(const Vector3& position, void* into) {
        SphereShapeDescriptor sphere;
        sphere.radius = kMirrorTestBallRadius;
        BodyDescriptor body;
        // Far longer than any test here runs, so the ball does not fall asleep on the copy and can
        // still drop once the copy is gone.
        body.wakeCountdown = 1e9f;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = position;
        actor.shapes.pushBack(&sphere);
        actor.body = &body;
        actor.density = 1.0f;
        actor.compartment = into;
        return scene->createActor(actor);
    }
    float heightOf(const PhysicsActor* actor) const {
        Vector3 position;
        return actor->getWorldPosition(position).y;
    }
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            stepScene(scene, kMirrorTestStep);
        }
    }
    CompartmentMirrorManager& mirrors() { return scene->getExtension().mirrors(); }

    SdkScene* scene = nullptr;
    SceneCompartment* compartment = nullptr;
};

TEST_F(CompartmentMirrorTest, ACompartmentBallRestsOnTheCopyOfAPrimaryBox) {
    makeScene(true);
    PhysicsActor* box = addStaticBoxes({Vector3{1.0f, 0.0f, 1.0f}});
    ASSERT_NE(box, nullptr);
    PhysicsActor* ball = addBall(Vector3{1.0f, kMirrorTestBallStartY, 1.0f}, compartment);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 0u) << "nothing before the first step pages the ball in";
    // 90 steps are 1.5 s: free fall from 2 would reach about -9.0, far below the -4.5 limit, so a
    // ball still near the box top must have been held up.
    const int count = 90;
    steps(count);
    EXPECT_EQ(mirrors().clientCount(), 1u);
    EXPECT_EQ(mirrors().heldCellCount(), 1u);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 1u);
    const float fallen = mirrorTestFreeFall(kMirrorTestBallStartY, count * kMirrorTestStep);
    ASSERT_LT(fallen, kMirrorTestBoxTop - 5.0f) << "the test's own check: free fall would pass the box";
    // Resting exactly, the centre is at 0.5 + 0.5 = 1.0; the two bounds accept 0.75 to 1.1.
    EXPECT_GT(heightOf(ball), kMirrorTestBoxTop + kMirrorTestBallRadius * 0.5f) << "resting on the copy";
    EXPECT_LT(heightOf(ball), kMirrorTestBoxTop + kMirrorTestBallRadius + 0.1f);
    EXPECT_EQ(mirrors().inStepFlag(), 0u) << "cleared at the end of the step";
}

TEST_F(CompartmentMirrorTest, ReleasingTheSourceActorRemovesItsCopyAndTheBallFallsThrough) {
    makeScene(true);
    PhysicsActor* box = addStaticBoxes({Vector3{1.0f, 0.0f, 1.0f}});
    PhysicsActor* ball = addBall(Vector3{1.0f, kMirrorTestBallStartY, 1.0f}, compartment);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(ball, nullptr);
    // The 1 m drop onto the box takes about 0.45 s, or 27 steps, so after 60 the ball has landed.
    steps(60);
    ASSERT_EQ(mirrors().mirroredObjectCount(), 1u);
    const float resting = heightOf(ball);
    scene->releaseActor(box);
    // Checked before any further step: the release itself must remove the copy, not a later mirror
    // pass.
    EXPECT_EQ(mirrors().mirroredObjectCount(), 0u);
    steps(60);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 0u) << "the cell does not copy a released actor again";
    // One second of free fall from about 1.0 ends near -3.9, well under the limit of -0.5.
    EXPECT_LT(heightOf(ball), kMirrorTestBoxTop - 1.0f)
        << "free fall from " << resting << " gives " << mirrorTestFreeFall(resting, 1.0f);
}

TEST_F(CompartmentMirrorTest, ReleasingOneShapeRemovesOnlyItsCopy) {
    makeScene(true);
    // Both boxes meet the ball's cell (0..4 on every axis).
    PhysicsActor* boxes = addStaticBoxes({Vector3{1.0f, 0.0f, 1.0f}, Vector3{3.0f, 0.0f, 3.0f}});
    ASSERT_NE(boxes, nullptr);
    ASSERT_NE(addBall(Vector3{1.0f, kMirrorTestBallStartY, 1.0f}, compartment), nullptr);
    // Only paging and copying matter here, so the ball need not land. On x and z the boxes span
    // -0.5 to 2.5 and 1.5 to 4.5, and both overlap the cell.
    steps(2);
    ASSERT_EQ(mirrors().mirroredObjectCount(), 2u);
    boxes->releaseShape(*boxes->getShapes()[1]);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 1u);
    // Stepping again shows that the passes neither bring the released shape back nor drop the
    // remaining one.
    steps(2);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 1u);
}

TEST_F(CompartmentMirrorTest, ABallLeavingItsCellTakesTheCopyAwayAndABoxAddedLaterIsCopied) {
    makeScene(true);
    PhysicsActor* ball = addBall(Vector3{1.0f, kMirrorTestBallStartY, 1.0f}, compartment);
    ASSERT_NE(ball, nullptr);
    // The ball is paged in before the box exists, so the box must later reach a cell that is
    // already held.
    steps(1);
    EXPECT_EQ(mirrors().heldCellCount(), 1u);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 0u) << "no primary shape in the cell";
    ASSERT_NE(addStaticBoxes({Vector3{1.0f, 0.0f, 1.0f}}), nullptr);
    steps(1);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 1u) << "the held cell takes the new box";
    // With cells 4 wide, 101 falls in the cell 100..104, and the ball's span of 100.5 to 101.5
    // touches no other on x or z. The box is far outside it, so the copy count must go back to
    // zero.
    ball->setWorldPosition(Vector3{101.0f, kMirrorTestBallStartY, 101.0f});
    steps(1);
    EXPECT_EQ(mirrors().heldCellCount(), 1u) << "the new cell only";
    EXPECT_EQ(mirrors().mirroredObjectCount(), 0u);
}

TEST_F(CompartmentMirrorTest, WithoutCompartmentsNothingIsMirrored) {
    makeScene(false);
    ASSERT_NE(addStaticBoxes({Vector3{1.0f, 0.0f, 1.0f}}), nullptr);
    // A null compartment leaves the ball in the primary scene together with the box, where no copy
    // is needed for them to meet.
    PhysicsActor* ball = addBall(Vector3{1.0f, kMirrorTestBallStartY, 1.0f}, nullptr);
    ASSERT_NE(ball, nullptr);
    steps(30);
    EXPECT_EQ(mirrors().clientCount(), 0u);
    EXPECT_EQ(mirrors().heldCellCount(), 0u);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 0u);
    EXPECT_EQ(mirrors().inStepFlag(), 0u) << "the passes ran and the step flag was cleared";
}

} // namespace

} // namespace vireo::physicssdk
