// Scenes made through the SDK's public face, stepped at 1/60 s with the default solver passes, against
// the closed forms of the physics they show: a pendulum on a hinge and on a ball-and-socket joint swings
// with the small-angle period 2 pi sqrt(L / g) (a table); two equal spheres of restitution 1 meeting head on
// swap their velocities (a table of speeds), and go on together when the SDK's bounce threshold is above
// their meeting speed; a ball thrown at 45 degrees over a plane lands at v^2 / g; a ball on tilted ground
// rolls with (5/7) g sin(theta); a chain of 100
// ball-and-socket links, hanging at rest and swinging from 0.5 rad, keeps every joint within 1 % of its link
// length, its whole length within 1 % of the links' sum and gains no energy (a table), and at rest hangs
// where the straight chain's links are.

#include "physics-sdk/objects/BallSocketJoint.h"
#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/MaterialObject.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr double kClosedFormPi = 3.14159265358979323846;
constexpr float kClosedFormStep = 1.0f / 60.0f;
constexpr float kClosedFormGravity = 9.81f;

class SceneClosedFormTest : public SdkSceneFixture {
protected:
    void makeScene(float gravity) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -gravity, 0.0f);
        scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
    }
    // A dynamic actor of the shape at position, never falling asleep.
    PhysicsActor* addBody(ShapeDescriptor& shape, const Vector3& position, float mass) const {
        BodyDescriptor body;
        body.mass = mass;
        body.wakeCountdown = 1e9f;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = position;
        actor.shapes.pushBack(&shape);
        actor.body = &body;
        return scene->createActor(actor);
    }
    PhysicsActor* addSphere(const Vector3& position, float radius, float mass, uint16_t material = 0) const {
        SphereShapeDescriptor sphere;
        sphere.radius = radius;
        sphere.materialIndex = material;
        return addBody(sphere, position, mass);
    }
    static Vector3 positionOf(const PhysicsActor* actor) {
        Vector3 out;
        return actor->getWorldPosition(out);
    }
    static Vector3 velocityOf(const PhysicsActor* actor) {
        Vector3 out;
        actor->getLinearVelocity(out);
        return out;
    }
    void step() const { stepScene(scene, kClosedFormStep); }

    // The mean time between upward crossings of x = 0 (interpolated within the step) over the seconds.
    double swingPeriod(const PhysicsActor* bob, double seconds) const {
        std::vector<double> crossings;
        double previous = positionOf(bob).x;
        const int steps = int(seconds / kClosedFormStep);
        for (int s = 1; s <= steps; ++s) {
            step();
            const double x = positionOf(bob).x;
            if (previous < 0.0 && x >= 0.0) {
                crossings.push_back(kClosedFormStep * (s - 1 + previous / (previous - x)));
            }
            previous = x;
        }
        if (crossings.size() < 2) {
            return 0.0;
        }
        return (crossings.back() - crossings.front()) / double(crossings.size() - 1);
    }

    SdkScene* scene = nullptr;
};

// ---- pendulums ----

constexpr float kPendulumLength = 1.0f;
constexpr float kPendulumStart = 0.1f; // radians from the vertical
// A small bob: its own inertia lengthens the period by (2/5) r^2 / (2 L^2), a 0.05 % here.
constexpr float kPendulumBobRadius = 0.05f;

enum class PendulumJoint { Hinge, BallSocket };

struct PendulumCase {
    const char* name;
    PendulumJoint joint;
};

class ScenePendulumTest : public SceneClosedFormTest, public testing::WithParamInterface<PendulumCase> {};

TEST_P(ScenePendulumTest, APendulumSwingsWithTheSmallAnglePeriod) {
    makeScene(kClosedFormGravity);
    const Vector3 start{kPendulumLength * std::sin(kPendulumStart),
                        -kPendulumLength * std::cos(kPendulumStart), 0.0f};
    PhysicsActor* bob = addSphere(start, kPendulumBobRadius, 1.0f);
    ASSERT_NE(bob, nullptr);
    // The pivot at the origin, the swing about z.
    Vector3 anchorOnBob;
    Vector3{0.0f, 0.0f, 0.0f}.subtractInto(anchorOnBob, start);
    PhysicsJoint* joint = nullptr;
    if (GetParam().joint == PendulumJoint::Hinge) {
        HingeJointDescriptor d;
        d.actors[1] = bob;
        d.localAnchors[1] = anchorOnBob;
        joint = scene->createJoint(d);
    } else {
        BallSocketJointDescriptor d;
        d.actors[1] = bob;
        d.localAnchors[1] = anchorOnBob;
        joint = scene->createJoint(d);
    }
    ASSERT_NE(joint, nullptr);
    const double period = swingPeriod(bob, 8.0);
    const double expected = 2.0 * kClosedFormPi * std::sqrt(double(kPendulumLength) / kClosedFormGravity);
    EXPECT_NEAR(period, expected, 0.02 * expected);
}

const PendulumCase kPendulumCases[] = {
    {"Hinge", PendulumJoint::Hinge},
    {"BallSocket", PendulumJoint::BallSocket},
};

INSTANTIATE_TEST_SUITE_P(Joints, ScenePendulumTest, testing::ValuesIn(kPendulumCases),
                         [](const testing::TestParamInfo<PendulumCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- bounce ----

class SceneBounceTest : public SceneClosedFormTest, public testing::WithParamInterface<float> {};

TEST_P(SceneBounceTest, TwoEqualSpheresOfRestitutionOneSwapTheirVelocities) {
    const float speed = GetParam();
    makeScene(0.0f);
    MaterialDescriptor bouncy;
    bouncy.restitution = 1.0f;
    PhysicsMaterialObject* material = scene->createMaterial(bouncy);
    ASSERT_NE(material, nullptr);
    const uint16_t index = material->getMaterialIndex();
    PhysicsActor* moving = addSphere(Vector3{-1.0f, 0.0f, 0.0f}, 0.25f, 1.0f, index);
    PhysicsActor* resting = addSphere(Vector3{0.0f, 0.0f, 0.0f}, 0.25f, 1.0f, index);
    ASSERT_NE(moving, nullptr);
    ASSERT_NE(resting, nullptr);
    moving->setLinearVelocity(Vector3{speed, 0.0f, 0.0f});
    for (int s = 0; s < 60; ++s) {
        step();
    }
    EXPECT_NEAR(velocityOf(moving).x, 0.0f, 0.05f * speed);
    EXPECT_NEAR(velocityOf(resting).x, speed, 0.05f * speed);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SceneBounceTest, testing::Values(2.0f, 5.0f));

// The SDK's bounce threshold reaches the contacts: a threshold of 0.5 m/s makes a meeting at 1 m/s bounce
// (below the default's speed), and one of 3 m/s keeps a meeting at 2 m/s from bouncing (the two spheres
// then go on together at half the speed).
struct BounceThresholdCase {
    const char* name;
    float threshold;
    float speed;
    bool bounces;
};

class SceneBounceThresholdTest : public SceneClosedFormTest,
                                 public testing::WithParamInterface<BounceThresholdCase> {};

TEST_P(SceneBounceThresholdTest, TheSdksBounceThresholdDecidesWhetherAMeetingBounces) {
    const BounceThresholdCase& c = GetParam();
    ASSERT_TRUE(m_root->setParameter(kSdkParameterBounceThreshold, c.threshold));
    makeScene(0.0f);
    MaterialDescriptor bouncy;
    bouncy.restitution = 1.0f;
    PhysicsMaterialObject* material = scene->createMaterial(bouncy);
    ASSERT_NE(material, nullptr);
    PhysicsActor* moving = addSphere(Vector3{-1.0f, 0.0f, 0.0f}, 0.25f, 1.0f, material->getMaterialIndex());
    PhysicsActor* resting = addSphere(Vector3{0.0f, 0.0f, 0.0f}, 0.25f, 1.0f, material->getMaterialIndex());
    ASSERT_NE(moving, nullptr);
    ASSERT_NE(resting, nullptr);
    moving->setLinearVelocity(Vector3{c.speed, 0.0f, 0.0f});
    for (int s = 0; s < 90; ++s) {
        step();
    }
    const float kept = c.bounces ? 0.0f : 0.5f * c.speed;
    EXPECT_NEAR(velocityOf(moving).x, kept, 0.05f * c.speed);
    EXPECT_NEAR(velocityOf(resting).x, c.speed - kept, 0.05f * c.speed);
}

const BounceThresholdCase kBounceThresholdCases[] = {
    {"LowThresholdBounces", -0.5f, 1.0f, true},
    {"HighThresholdHolds", -3.0f, 2.0f, false},
};

INSTANTIATE_TEST_SUITE_P(Thresholds, SceneBounceThresholdTest, testing::ValuesIn(kBounceThresholdCases),
                         [](const testing::TestParamInfo<BounceThresholdCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- projectile ----

TEST_F(SceneClosedFormTest, ABallThrownAtFortyFiveDegreesLandsAtTheClosedFormRange) {
    constexpr float kSpeed = 10.0f;
    constexpr float kRadius = 0.1f;
    makeScene(kClosedFormGravity);
    PhysicsActor* ball = addSphere(Vector3{0.0f, kRadius, 0.0f}, kRadius, 1.0f);
    ASSERT_NE(ball, nullptr);
    const float along = kSpeed * std::sqrt(0.5f);
    ball->setLinearVelocity(Vector3{along, along, 0.0f});
    double previousX = 0.0, previousY = kRadius, landed = -1.0;
    bool risen = false;
    for (int s = 0; s < 240 && landed < 0.0; ++s) {
        step();
        const Vector3 p = positionOf(ball);
        risen = risen || p.y > kRadius;
        if (risen && p.y <= kRadius) {
            landed = previousX + (p.x - previousX) * (previousY - kRadius) / (previousY - p.y);
        }
        previousX = p.x;
        previousY = p.y;
    }
    const double range = double(kSpeed) * kSpeed / kClosedFormGravity;
    EXPECT_NEAR(landed, range, 0.02 * range);
}

// ---- rolling ----

// A rough ball set down at rest on the ground under gravity tilted by theta rolls without slipping: its
// centre gains (5/7) g sin(theta) along the ground each second and it turns at v / r. The body leaves its
// angular speed limit unset, as the engine's bodies do, so the SDK's default limit must not hold a rolling
// ball back.
TEST_F(SceneClosedFormTest, ABallOnATiltedGroundRollsWithFiveSeventhsOfGravityAlongIt) {
    constexpr float kRadius = 0.5f;
    constexpr int kSteps = 120;
    const float tilt = std::atan(0.1f);
    SceneDescriptor descriptor;
    descriptor.gravity.set(kClosedFormGravity * std::sin(tilt), -kClosedFormGravity * std::cos(tilt), 0.0f);
    descriptor.addGroundPlane = 1;
    scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    MaterialDescriptor rough;
    rough.staticFriction = 0.5f;
    rough.dynamicFriction = 0.5f;
    PhysicsMaterialObject* material = scene->createMaterial(rough);
    ASSERT_NE(material, nullptr);
    PhysicsActor* ball = addSphere(Vector3{0.0f, kRadius, 0.0f}, kRadius, 1.0f, material->getMaterialIndex());
    ASSERT_NE(ball, nullptr);
    for (int s = 0; s < kSteps; ++s) {
        step();
    }
    const double speed = 5.0 / 7.0 * kClosedFormGravity * std::sin(double(tilt)) * kSteps * kClosedFormStep;
    EXPECT_NEAR(velocityOf(ball).x, speed, 0.03 * speed);
    Vector3 turning;
    ball->getAngularVelocity(turning);
    EXPECT_NEAR(turning.z, -speed / kRadius, 0.03 * speed / kRadius);
    EXPECT_NEAR(positionOf(ball).y, kRadius, 0.02f);
}

// ---- chains ----

constexpr uint32_t kChainLinks = 100;
constexpr float kChainLinkLength = 0.25f; // a 25 m chain
constexpr float kChainLinkMass = 1.0f;
// Every link turns as a cube of the link's length: m s^2 / 6 about each axis.
constexpr float kChainLinkInertia = kChainLinkMass * kChainLinkLength * kChainLinkLength / 6.0f;

struct ChainCase {
    const char* name;
    float tilt; // the straight chain's start from the vertical (radians)
    int steps;
};

class SceneChainTest : public SceneClosedFormTest, public testing::WithParamInterface<ChainCase> {
protected:
    // Point s along the straight chain (s in link lengths), hanging from the origin at the tilt in x-y.
    Vector3 chainPoint(float s) const {
        const float tilt = GetParam().tilt;
        return Vector3{s * kChainLinkLength * std::sin(tilt), -s * kChainLinkLength * std::cos(tilt), 0.0f};
    }
    // Link i runs from joint i (at i link lengths) to joint i + 1; its centre is midway.
    void makeChain() {
        makeScene(kClosedFormGravity);
        BodyDescriptor body;
        body.mass = kChainLinkMass;
        body.principalInertia.set(kChainLinkInertia, kChainLinkInertia, kChainLinkInertia);
        body.wakeCountdown = 1e9f;
        PhysicsActor* previous = nullptr;
        for (uint32_t i = 0; i < kChainLinks; ++i) {
            ActorDescriptor actor;
            actor.worldPose.rotation.setIdentity();
            actor.worldPose.translation = chainPoint(float(i) + 0.5f);
            actor.body = &body;
            PhysicsActor* link = scene->createActor(actor);
            ASSERT_NE(link, nullptr);
            BallSocketJointDescriptor joint;
            joint.actors[0] = previous;
            joint.actors[1] = link;
            const Vector3 anchor = chainPoint(float(i));
            joint.localAnchors[0] = anchor;
            if (previous != nullptr) {
                joint.localAnchors[0].subtractInPlace(chainPoint(float(i) - 0.5f));
            }
            anchor.subtractInto(joint.localAnchors[1], chainPoint(float(i) + 0.5f));
            ASSERT_NE(scene->createJoint(joint), nullptr);
            links.push_back(link);
            previous = link;
        }
    }
    // Where link i's end at `along` (-0.5 its upper joint, 0.5 its lower one) is now: the end's start
    // offset from the centre, turned with the link.
    Vector3 linkEnd(uint32_t i, float along) const {
        Vector3 offset;
        chainPoint(float(i) + 0.5f + along).subtractInto(offset, chainPoint(float(i) + 0.5f));
        Quaternion turn;
        links[i]->getWorldOrientationQuat(turn);
        Vector3 end = turn.rotateVector(offset);
        return end.addInPlace(positionOf(links[i]));
    }
    // The largest distance between a joint's two anchors (the first joint's world one is the origin).
    double largestGap() const {
        double largest = 0.0;
        Vector3 above{0.0f, 0.0f, 0.0f};
        for (uint32_t i = 0; i < kChainLinks; ++i) {
            Vector3 gap;
            linkEnd(i, -0.5f).subtractInto(gap, above);
            largest = std::max(largest, double(gap.length()));
            above = linkEnd(i, 0.5f);
        }
        return largest;
    }
    // Kinetic plus potential energy (zero height at the origin).
    double energy() const {
        double sum = 0.0;
        for (const PhysicsActor* link : links) {
            Vector3 w;
            link->getAngularVelocity(w);
            sum += 0.5 * kChainLinkMass * velocityOf(link).lengthSquared() +
                   0.5 * kChainLinkInertia * w.lengthSquared() +
                   kChainLinkMass * kClosedFormGravity * positionOf(link).y;
        }
        return sum;
    }

    std::vector<PhysicsActor*> links;
};

TEST_P(SceneChainTest, AChainOfBallJointsHoldsItsLinksTogetherAndGainsNoEnergy) {
    makeChain();
    ASSERT_EQ(links.size(), kChainLinks);
    const double length = double(kChainLinks) * kChainLinkLength;
    // The energy the chain has to swing with: its start's over hanging straight down at rest.
    double hanging = 0.0;
    for (uint32_t i = 0; i < kChainLinks; ++i) {
        hanging -= kChainLinkMass * kClosedFormGravity * (double(i) + 0.5) * kChainLinkLength;
    }
    const double start = energy();
    const double swing = start - hanging;
    double largestGapSeen = 0.0;
    double longestSeen = 0.0;
    double mostEnergy = start;
    for (int s = 0; s < GetParam().steps; ++s) {
        step();
        largestGapSeen = std::max(largestGapSeen, largestGap());
        longestSeen = std::max(longestSeen, double(linkEnd(kChainLinks - 1, 0.5f).length()));
        mostEnergy = std::max(mostEnergy, energy());
    }
    EXPECT_LE(largestGapSeen, 0.01 * kChainLinkLength);
    EXPECT_LE(longestSeen, 1.01 * length);
    // No more than a hundredth of the swing's energy (or of a link's weight over its length at rest) gained.
    EXPECT_LE(mostEnergy - start,
              0.01 * std::max(swing, double(kChainLinkMass * kClosedFormGravity * kChainLinkLength)));
    if (GetParam().tilt == 0.0f) {
        // At rest the chain hangs straight down: every link where it started, its end 25 m below the origin.
        double farthest = 0.0;
        for (uint32_t i = 0; i < kChainLinks; ++i) {
            Vector3 moved;
            positionOf(links[i]).subtractInto(moved, chainPoint(float(i) + 0.5f));
            farthest = std::max(farthest, double(moved.length()));
        }
        EXPECT_LE(farthest, 0.01 * kChainLinkLength);
        EXPECT_NEAR(linkEnd(kChainLinks - 1, 0.5f).length(), length, 0.01 * length);
    }
}

const ChainCase kChainCases[] = {
    {"AtRest", 0.0f, 60},
    {"Swinging", 0.5f, 240},
};

INSTANTIATE_TEST_SUITE_P(Chains, SceneChainTest, testing::ValuesIn(kChainCases),
                         [](const testing::TestParamInfo<ChainCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vireo::physicssdk
