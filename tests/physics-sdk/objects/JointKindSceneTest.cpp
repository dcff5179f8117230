// The pulley, ball-and-socket and plain joint kinds made through the real scene hold their bodies as
// their core joints do, checked at every step from the actors' poses: an Atwood machine over two pulley
// points keeps its rope's two lengths summed to the rest length while the heavier body sinks at
// g (m1 - m2) / (m1 + m2); a pendulum on a ball-and-socket joint keeps its attachment point on the pivot
// while it swings; and a thrown, spinning body on each plain kind keeps what the kind holds (the fixed
// joint its whole pose, the slider its orientation and its anchor on the axis line, the cylindrical joint
// its anchor on the line and its axis along it, the point-on-line joint its anchor on the line, the
// point-in-plane joint its anchor in the plane) while it moves freely in what the kind leaves free.

#include "physics-sdk/objects/BallSocketJoint.h"
#include "physics-sdk/objects/PlainJoints.h"
#include "physics-sdk/objects/PulleyJoint.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vireo::physicssdk {
namespace {

constexpr float kKindSceneStep = 1.0f / 60.0f;
constexpr float kKindSceneGravity = 9.81f;

class JointKindSceneTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -kKindSceneGravity, 0.0f);
        scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
    }
    // A dynamic box of the mass and half extent at position, never falling asleep.
    PhysicsActor* addBox(const Vector3& position, float mass, float half) const {
        BoxShapeDescriptor box;
        box.dimensions.set(half, half, half);
        BodyDescriptor body;
        body.mass = mass;
        body.wakeCountdown = 1e9f;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = position;
        actor.shapes.pushBack(&box);
        actor.body = &body;
        return scene->createActor(actor);
    }
    // What gravity adds to a position error in two steps: how far a held position may lag.
    static double gravityDrift() { return 2.0 * kKindSceneGravity * kKindSceneStep * kKindSceneStep; }
    static Vector3 worldPoint(const PhysicsActor* actor, const Vector3& local) {
        Matrix3x4 pose;
        actor->getWorldPose(pose);
        Vector3 out;
        return pose.transformPointInto(local, out);
    }
    static Vector3 worldDirection(const PhysicsActor* actor, const Vector3& local) {
        Matrix3x4 pose;
        actor->getWorldPose(pose);
        Vector3 out;
        return pose.rotation.transformInto(local, out);
    }
    static Vector3 positionOf(const PhysicsActor* actor) {
        Vector3 out;
        return actor->getWorldPosition(out);
    }
    static float distance(const Vector3& a, const Vector3& b) {
        Vector3 d;
        return a.subtractInto(d, b).length();
    }

    SdkScene* scene = nullptr;
};

TEST_F(JointKindSceneTest, AnAtwoodMachineKeepsItsRopeAtTheRestLengthAndTheHeavierBodySinksAtTheClosedForm) {
    constexpr float kHeavy = 2.0f;
    constexpr float kLight = 1.0f;
    const Vector3 pulleys[2] = {{-1.0f, 2.0f, 0.0f}, {1.0f, 2.0f, 0.0f}};
    PhysicsActor* heavy = addBox(Vector3{-1.0f, 0.0f, 0.0f}, kHeavy, 0.1f);
    PhysicsActor* light = addBox(Vector3{1.0f, 0.0f, 0.0f}, kLight, 0.1f);
    ASSERT_NE(heavy, nullptr);
    ASSERT_NE(light, nullptr);
    PulleyJointDescriptor d;
    d.actors[0] = heavy;
    d.actors[1] = light;
    d.pulleyPoints[0] = pulleys[0];
    d.pulleyPoints[1] = pulleys[1];
    const float restLength =
        distance(positionOf(heavy), pulleys[0]) + distance(positionOf(light), pulleys[1]);
    d.pulleyValueA = restLength;
    PhysicsJoint* joint = scene->createJoint(d);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getType(), kJointTypePulley);

    constexpr int kSteps = 60;
    // Both bodies move with a = g (m1 - m2) / (m1 + m2): the heavy one down, the light one up. The rope is
    // held within the distance one step at the final speed covers.
    const double t = kSteps * kKindSceneStep;
    const double a = kKindSceneGravity * (kHeavy - kLight) / (kHeavy + kLight);
    const double tolerance = a * t * kKindSceneStep;
    for (int step = 1; step <= kSteps; ++step) {
        stepScene(scene, kKindSceneStep);
        const float rope = distance(positionOf(heavy), pulleys[0]) + distance(positionOf(light), pulleys[1]);
        ASSERT_NEAR(rope, restLength, tolerance) << "step " << step;
    }
    // Each has travelled a t^2 / 2 (within what the rope's hold and one step at the final speed allow).
    const double travelled = 0.5 * a * t * t;
    EXPECT_NEAR(positionOf(heavy).y, -travelled, 2.0 * tolerance);
    EXPECT_NEAR(positionOf(light).y, travelled, 2.0 * tolerance);
    PulleyJointDescriptor saved;
    joint->writeDescriptor(saved);
    EXPECT_EQ(saved.pulleyPoints[0].y, pulleys[0].y);
    EXPECT_EQ(saved.pulleyValueA, restLength);
}

TEST_F(JointKindSceneTest, APendulumOnABallAndSocketJointKeepsItsAttachmentOnThePivotWhileItSwings) {
    const Vector3 pivot{0.0f, 0.0f, 0.0f};
    PhysicsActor* bob = addBox(Vector3{1.0f, 0.0f, 0.0f}, 1.0f, 0.1f);
    ASSERT_NE(bob, nullptr);
    // Sideways too, so that it swings out of the plane.
    bob->setLinearVelocity(Vector3{0.0f, 0.0f, 1.5f});
    BallSocketJointDescriptor d;
    d.actors[1] = bob;
    d.localAnchors[0] = pivot;
    d.localAnchors[1] = Vector3{-1.0f, 0.0f, 0.0f};
    PhysicsJoint* joint = scene->createJoint(d);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getType(), kJointTypeSpherical);

    // A step turns the bob through v dt / L about the pivot, which moves its attachment off the sphere by
    // about (v dt)^2 / (2 L), at most at the bottom's speed sqrt(v0^2 + 2 g L); gravity adds its own drift.
    constexpr double kLength = 1.0;
    const double fastest = std::sqrt(1.5 * 1.5 + 2.0 * kKindSceneGravity * kLength) * kKindSceneStep;
    const double tolerance = fastest * fastest / kLength + gravityDrift();
    float lowest = 0.0f;
    float widest = 0.0f;
    for (int step = 1; step <= 120; ++step) {
        stepScene(scene, kKindSceneStep);
        const Vector3 attachment = worldPoint(bob, d.localAnchors[1]);
        ASSERT_LE(distance(attachment, pivot), tolerance) << "step " << step;
        lowest = std::fmin(lowest, positionOf(bob).y);
        widest = std::fmax(widest, std::fabs(positionOf(bob).z));
    }
    // Let go level with the pivot, the bob falls towards the bottom of its sphere and swings out sideways.
    EXPECT_LT(lowest, -0.5f);
    EXPECT_GT(widest, 0.2f);
}

TEST_F(JointKindSceneTest, ThePulleyAndTheBallAndSocketSaveWhatTheirCoreJointsWereLoadedWith) {
    PhysicsActor* first = addBox(Vector3{0.0f, 0.0f, 0.0f}, 1.0f, 0.1f);
    PhysicsActor* second = addBox(Vector3{1.0f, 0.0f, 0.0f}, 1.0f, 0.1f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    PulleyJointDescriptor pulley;
    pulley.actors[0] = first;
    pulley.actors[1] = second;
    pulley.pulleyPoints[0] = {0.0f, 3.0f, 0.5f};
    pulley.pulleyPoints[1] = {1.0f, 3.5f, -0.5f};
    pulley.pulleyValueA = 6.5f;
    pulley.pulleyValueB = 0.75f;
    pulley.pulleyValueC = 1.25f;
    pulley.pulleyFlags = kPulleyJointFlagRigid | kPulleyJointFlagMotor;
    pulley.motor = MotorRecord{0.5f, 12.0f, 1};
    PhysicsJoint* pulleyJoint = scene->createJoint(pulley);
    ASSERT_NE(pulleyJoint, nullptr);
    PulleyJointDescriptor pulleySaved;
    pulleyJoint->writeDescriptor(pulleySaved);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pulleySaved.pulleyPoints[i].x, pulley.pulleyPoints[i].x);
        EXPECT_EQ(pulleySaved.pulleyPoints[i].y, pulley.pulleyPoints[i].y);
        EXPECT_EQ(pulleySaved.pulleyPoints[i].z, pulley.pulleyPoints[i].z);
    }
    EXPECT_EQ(pulleySaved.pulleyValueA, pulley.pulleyValueA);
    EXPECT_EQ(pulleySaved.pulleyValueB, pulley.pulleyValueB);
    EXPECT_EQ(pulleySaved.pulleyValueC, pulley.pulleyValueC);
    EXPECT_EQ(pulleySaved.pulleyFlags, pulley.pulleyFlags);
    EXPECT_EQ(pulleySaved.motor.targetVelocity, pulley.motor.targetVelocity);
    EXPECT_EQ(pulleySaved.motor.maxForce, pulley.motor.maxForce);
    EXPECT_EQ(pulleySaved.motor.motorFlag, pulley.motor.motorFlag);

    BallSocketJointDescriptor ball;
    ball.actors[0] = first;
    ball.actors[1] = second;
    ball.swingReferenceAxis = {0.0f, 0.6f, 0.8f};
    ball.correctionDistance = 0.3f;
    ball.twistLimits = {{-0.4f, 0.1f, 0.9f}, {0.6f, 0.2f, 0.8f}};
    ball.swingLimit = {0.7f, 0.3f, 0.6f};
    ball.twistSpring = {1.0f, 2.0f, 0.1f};
    ball.swingSpring = {3.0f, 4.0f, 0.2f};
    ball.combinedSpring = {5.0f, 6.0f, 0.3f};
    ball.ballSocketFlags = kBallSocketFlagTwistLimit | kBallSocketFlagSwingSpring;
    ball.correctionMode = 1;
    PhysicsJoint* ballJoint = scene->createJoint(ball);
    ASSERT_NE(ballJoint, nullptr);
    BallSocketJointDescriptor ballSaved;
    ballJoint->writeDescriptor(ballSaved);
    EXPECT_EQ(ballSaved.swingReferenceAxis.y, ball.swingReferenceAxis.y);
    EXPECT_EQ(ballSaved.swingReferenceAxis.z, ball.swingReferenceAxis.z);
    EXPECT_EQ(ballSaved.correctionDistance, ball.correctionDistance);
    const JointLimitBound* savedBounds[3] = {&ballSaved.twistLimits.low, &ballSaved.twistLimits.high,
                                             &ballSaved.swingLimit};
    const JointLimitBound* givenBounds[3] = {&ball.twistLimits.low, &ball.twistLimits.high, &ball.swingLimit};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(savedBounds[i]->value, givenBounds[i]->value);
        EXPECT_EQ(savedBounds[i]->coefficient1, givenBounds[i]->coefficient1);
        EXPECT_EQ(savedBounds[i]->coefficient2, givenBounds[i]->coefficient2);
    }
    const SpringRecord* savedSprings[3] = {&ballSaved.twistSpring, &ballSaved.swingSpring,
                                           &ballSaved.combinedSpring};
    const SpringRecord* givenSprings[3] = {&ball.twistSpring, &ball.swingSpring, &ball.combinedSpring};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(savedSprings[i]->stiffness, givenSprings[i]->stiffness);
        EXPECT_EQ(savedSprings[i]->damping, givenSprings[i]->damping);
        EXPECT_EQ(savedSprings[i]->springTarget, givenSprings[i]->springTarget);
    }
    EXPECT_EQ(ballSaved.ballSocketFlags, ball.ballSocketFlags);
    EXPECT_EQ(ballSaved.correctionMode, ball.correctionMode);

    // A load replaces them, and the kind's setters reach the same core values.
    ball.ballSocketFlags = kBallSocketFlagCombinedSpring;
    ball.swingLimit.value = 0.25f;
    ballJoint->applyDescriptor(ball);
    static_cast<PhysicsBallSocketJoint*>(ballJoint)->setCorrectionMode(0);
    ballJoint->writeDescriptor(ballSaved);
    EXPECT_EQ(ballSaved.ballSocketFlags, kBallSocketFlagCombinedSpring);
    EXPECT_EQ(ballSaved.swingLimit.value, 0.25f);
    EXPECT_EQ(ballSaved.correctionMode, 0);
    static_cast<PhysicsPulleyJoint*>(pulleyJoint)->setFlags(kPulleyJointFlagRigid);
    EXPECT_EQ(static_cast<PhysicsPulleyJoint*>(pulleyJoint)->getFlags(), kPulleyJointFlagRigid);
}

// What a plain kind holds, measured from the poses: the largest position error and rotation error (the
// angle between the axes that must stay parallel, or of the whole rotation) of one step.
struct PlainKindErrors {
    double position = 0.0;
    double rotation = 0.0;
};

struct PlainKindRow {
    const char* name;
    int32_t type;
    // Whether the kind keeps the whole orientation or the axis direction, and what it leaves free:
    // movement along the axis, movement within the plane.
    bool keepsOrientation;
    bool keepsAxis;
    bool slidesAlongAxis;
    bool movesInPlane;
};

const PlainKindRow kPlainKindRows[] = {
    {"Slider", kJointTypeSlider, true, true, true, false},
    {"Cylindrical", kJointTypeCylindrical, false, true, true, false},
    {"PointOnLine", kJointTypePointOnLine, false, false, true, false},
    {"PointInPlane", kJointTypePointInPlane, false, false, false, true},
    {"Fixed", kJointTypeFixed, true, true, false, false},
};

class PlainKindScene : public JointKindSceneTest, public ::testing::WithParamInterface<PlainKindRow> {};

TEST_P(PlainKindScene, AThrownSpinningBodyKeepsWhatTheKindHoldsAndMovesInWhatItLeavesFree) {
    const PlainKindRow& row = GetParam();
    // The joint axis is the world x axis, the normal y; the point-in-plane joint's plane is x = 0.
    const Vector3 axis{1.0f, 0.0f, 0.0f};
    const Vector3 normal{0.0f, 1.0f, 0.0f};
    PhysicsActor* body = addBox(Vector3{0.0f, 0.0f, 0.0f}, 1.0f, 0.2f);
    ASSERT_NE(body, nullptr);
    const Vector3 thrown{1.0f, 0.5f, 0.75f};
    body->setLinearVelocity(thrown);
    const Vector3 spin{0.5f, 1.0f, 0.25f};
    body->setAngularVelocity(spin);
    JointDescriptor d(row.type);
    d.actors[1] = body;
    for (int i = 0; i < 2; ++i) {
        d.localAxes[i] = axis;
        d.localNormals[i] = normal;
    }
    PhysicsJoint* joint = scene->createJoint(d);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getType(), row.type);

    PlainKindErrors worst;
    constexpr int kSteps = 60;
    for (int step = 1; step <= kSteps; ++step) {
        stepScene(scene, kKindSceneStep);
        const Vector3 anchor = positionOf(body);
        const bool onLine = row.type != kJointTypePointInPlane && row.type != kJointTypeFixed;
        double positionError = 0.0;
        if (row.type == kJointTypeFixed) {
            positionError = anchor.length();
        } else if (onLine) {
            positionError = std::hypot(anchor.y, anchor.z);
        } else {
            positionError = std::fabs(anchor.x);
        }
        double rotationError = 0.0;
        if (row.keepsOrientation) {
            Matrix3x4 pose;
            body->getWorldPose(pose);
            const double trace = pose.rotation.m[0] + pose.rotation.m[4] + pose.rotation.m[8];
            rotationError = std::acos(std::fmin(1.0, std::fmax(-1.0, 0.5 * (trace - 1.0))));
        } else if (row.keepsAxis) {
            const Vector3 bodyAxis = worldDirection(body, axis);
            rotationError = std::acos(std::fmin(1.0, static_cast<double>(bodyAxis.dot(axis))));
        }
        worst.position = std::fmax(worst.position, positionError);
        worst.rotation = std::fmax(worst.rotation, rotationError);
    }
    EXPECT_LE(worst.position, gravityDrift());
    // Rotation errors are held within the angle the throw's spin turns in one step.
    EXPECT_LE(worst.rotation, spin.length() * kKindSceneStep);
    // What the kind leaves free is used: the throw's speed along the axis (and within the plane) carries
    // the body at least a third of the way it would travel unheld.
    const Vector3 at = positionOf(body);
    const double unheld = kSteps * kKindSceneStep;
    if (row.slidesAlongAxis) {
        EXPECT_GT(at.x, thrown.x * unheld / 3.0);
    }
    if (row.movesInPlane) {
        EXPECT_GT(at.z, thrown.z * unheld / 3.0);
    }
    scene->releaseJoint(joint);
    EXPECT_EQ(scene->getLowLevelScene()->getJointCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlainKindScene, ::testing::ValuesIn(kPlainKindRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo::physicssdk
