// The spring joint over the SDK's distance joint: the band the SDK receives ordered whichever way it was
// given (at creation, through the live setters, and from a stored form of either byte order), equal
// distances as both bounds; both bounds and the spring switched on while the flag word's other bits and
// the spring's target are kept; stiffness and damping reaching the live joint; a moved anchor reframing
// the live joint in place; values set without an SDK joint stored and used at the next creation; the
// collision flag rewritten on the live joint; the reset's defaults; and two free bodies on a spring whose
// band is one rest length, pulled in or pushed out, settling at that length within 1 % (and within the
// joint's position tolerance), at rest relative to each other, their centre of mass unmoved.

#include "JointTestWorld.h"

#include "physics-sdk/objects/DistanceJoint.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"

#include <cmath>
#include <string>

namespace vireo {
namespace {

using physicssdk::DistanceJointDescriptor;

// The SDK parameter of the position tolerance: the distance joint corrects only beyond it.
constexpr uint32_t kSpringTestToleranceParameter = 1;
constexpr uint32_t kSpringTestAllFlags = physicssdk::kDistanceJointFlagMax |
                                         physicssdk::kDistanceJointFlagMin |
                                         physicssdk::kDistanceJointFlagSpring;

class JointSpringTest : public JointTestWorld {
protected:
    static DistanceJointDescriptor live(const SpringJoint& joint) {
        return liveDescriptor<DistanceJointDescriptor>(joint);
    }
    // A spring joint on body towards other (the world when null), its other anchor the other body's
    // centre rather than derived from the own anchor.
    static SpringJoint* addSpring(RigidBody* body, RigidBody* other, float minimum, float maximum,
                                  float stiffness, float damping) {
        return addJoint<SpringJoint>(body, [&](SpringJoint& j) {
            j.otherBody = referenceTo(other);
            j.deriveOtherAnchor = 0;
            j.otherAnchor = {0.0f, 0.0f, 0.0f};
            j.minimumDistance = minimum;
            j.maximumDistance = maximum;
            j.stiffness = stiffness;
            j.damping = damping;
        });
    }
};

// ---- the band ----

struct SpringBandRow {
    const char* name;
    float minimum;
    float maximum;
    float lower;
    float upper;
};

const SpringBandRow kSpringBandRows[] = {
    {"InOrder", 1.0f, 3.0f, 1.0f, 3.0f},        {"Reversed", 3.0f, 1.0f, 1.0f, 3.0f},
    {"Equal", 2.5f, 2.5f, 2.5f, 2.5f},          {"FromZero", 0.0f, 4.0f, 0.0f, 4.0f},
    {"ReversedToZero", 4.0f, 0.0f, 0.0f, 4.0f},
};

class JointSpringBand : public JointSpringTest, public ::testing::WithParamInterface<SpringBandRow> {};

TEST_P(JointSpringBand, ReachesTheSdkOrderedAtCreationAndThroughTheLiveSetters) {
    const SpringBandRow& row = GetParam();
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    SpringJoint* spring = addSpring(body, nullptr, row.minimum, row.maximum, 5.0f, 1.0f);
    ASSERT_NE(spring->getSdkJoint(), nullptr);
    DistanceJointDescriptor built = live(*spring);
    EXPECT_EQ(built.minDistance, row.lower);
    EXPECT_EQ(built.maxDistance, row.upper);
    EXPECT_EQ(built.distanceFlags, kSpringTestAllFlags);
    // The getters keep the values as given.
    EXPECT_EQ(spring->getMinimumDistance(), row.minimum);
    EXPECT_EQ(spring->getMaximumDistance(), row.maximum);

    // The same band reached from another one through the two setters, in either order of calls.
    SpringJoint* later = addSpring(makeBox({5.0f, 0.0f, 0.0f}), nullptr, 7.0f, 8.0f, 5.0f, 1.0f);
    later->setMaximumDistance(row.maximum);
    later->setMinimumDistance(row.minimum);
    DistanceJointDescriptor loaded = live(*later);
    EXPECT_EQ(loaded.minDistance, row.lower);
    EXPECT_EQ(loaded.maxDistance, row.upper);
    EXPECT_EQ(sdkJointCount(), 2u) << "the setters reload the live joints in place";
}

INSTANTIATE_TEST_SUITE_P(Rows, JointSpringBand, ::testing::ValuesIn(kSpringBandRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JointSpringTest, ABandStoredAsThreeToOneReachesTheSdkOrdered) {
    SpringJoint stored(kMemLabelObject, kCreateRegistered);
    stored.reset();
    stored.minimumDistance = 3.0f;
    stored.maximumDistance = 1.0f;
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        DynamicArray<uint8_t> bytes = writeObjectData(stored, bigEndian);
        auto* spring = static_cast<SpringJoint*>(
            produceObject(SpringJoint::kClassId, 0, kMemLabelObject, kCreateRegistered));
        if (!bigEndian) {
            ASSERT_TRUE(readObjectStream(*spring, bytes));
        } else {
            ByteArrayPagedInput source(&bytes);
            SwappedStreamReader reader;
            reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
            spring->transferStreamReadSwapped(reader);
            ASSERT_FALSE(reader.cursor.hasFailed());
        }
        spring->validate();
        RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
        body->getEntity()->attachComponent(spring);
        ASSERT_NE(spring->getSdkJoint(), nullptr);
        const DistanceJointDescriptor built = live(*spring);
        EXPECT_EQ(built.minDistance, 1.0f);
        EXPECT_EQ(built.maxDistance, 3.0f);
        EXPECT_EQ(spring->getMinimumDistance(), 3.0f);
    }
}

// ---- the descriptor ----

TEST_F(JointSpringTest, TheSpringReachesTheLiveJointAndABuildKeepsTheTargetAndTheOtherFlagBits) {
    constexpr uint32_t kForeignBit = 0x10;
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    SpringJoint* spring = addSpring(body, nullptr, 1.0f, 2.0f, 5.0f, 1.0f);
    ASSERT_NE(spring->getSdkJoint(), nullptr);
    EXPECT_EQ(live(*spring).spring.stiffness, 5.0f);
    EXPECT_EQ(live(*spring).spring.damping, 1.0f);
    EXPECT_EQ(live(*spring).spring.springTarget, 0.0f);
    spring->setStiffness(30.0f);
    spring->setDamping(0.75f);
    EXPECT_EQ(live(*spring).spring.stiffness, 30.0f);
    EXPECT_EQ(live(*spring).spring.damping, 0.75f);

    // A target and a flag bit the component does not own, put on the live joint, survive its next build.
    DistanceJointDescriptor changed = live(*spring);
    changed.spring.springTarget = 1.5f;
    changed.distanceFlags = kForeignBit;
    spring->getSdkJoint()->applyDescriptor(changed);
    spring->createOrUpdateJoint();
    const DistanceJointDescriptor rebuilt = live(*spring);
    EXPECT_EQ(rebuilt.spring.springTarget, 1.5f);
    EXPECT_EQ(rebuilt.distanceFlags, kForeignBit | kSpringTestAllFlags);
    EXPECT_EQ(rebuilt.spring.stiffness, 30.0f);
    EXPECT_EQ(sdkJointCount(), 1u);
}

TEST_F(JointSpringTest, ValuesSetWithoutAnSdkJointAreStoredAndUsedAtTheNextCreation) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f}, false);
    SpringJoint* spring = addSpring(body, nullptr, 0.0f, 1.0f, 5.0f, 1.0f);
    EXPECT_EQ(spring->getSdkJoint(), nullptr);
    spring->setMinimumDistance(6.0f);
    spring->setMaximumDistance(2.0f);
    spring->setStiffness(12.0f);
    spring->setDamping(3.0f);
    EXPECT_EQ(spring->getSdkJoint(), nullptr);
    EXPECT_EQ(spring->getStiffness(), 12.0f);
    EXPECT_EQ(spring->getDamping(), 3.0f);
    body->getEntity()->setActive(true);
    ASSERT_NE(spring->getSdkJoint(), nullptr);
    const DistanceJointDescriptor built = live(*spring);
    EXPECT_EQ(built.minDistance, 2.0f);
    EXPECT_EQ(built.maxDistance, 6.0f);
    EXPECT_EQ(built.spring.stiffness, 12.0f);
    EXPECT_EQ(built.spring.damping, 3.0f);
}

TEST_F(JointSpringTest, TheCollisionSetterRewritesTheLiveFlag) {
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
    RigidBody* other = makeBox({0.0f, 2.0f, 0.0f});
    SpringJoint* spring = addSpring(own, other, 0.0f, 2.0f, 5.0f, 1.0f);
    ASSERT_NE(spring->getSdkJoint(), nullptr);
    EXPECT_EQ(live(*spring).jointFlags & physicssdk::kJointFlagCollision, 0u);
    spring->setBodiesCollide(true);
    EXPECT_NE(live(*spring).jointFlags & physicssdk::kJointFlagCollision, 0u);
    EXPECT_TRUE(spring->getBodiesCollide());
    spring->setBodiesCollide(false);
    EXPECT_EQ(live(*spring).jointFlags & physicssdk::kJointFlagCollision, 0u);
    EXPECT_EQ(live(*spring).actors[1], other->getActor());
}

TEST_F(JointSpringTest, MovingTheAnchorReframesTheLiveJointAndKeepsItsBandAndSpring) {
    RigidBody* own = makeBox({1.0f, 0.0f, 0.0f});
    RigidBody* other = makeBox({1.0f, 3.0f, 0.0f});
    SpringJoint* spring = addSpring(own, other, 2.0f, 1.0f, 7.0f, 0.5f);
    ASSERT_NE(spring->getSdkJoint(), nullptr);
    physicssdk::PhysicsJoint* before = spring->getSdkJoint();
    spring->setAnchor({0.0f, 0.5f, 0.0f});
    EXPECT_EQ(spring->getSdkJoint(), before);
    const DistanceJointDescriptor moved = live(*spring);
    expectNear(moved.localAnchors[0], {0.0f, 0.5f, 0.0f}, 1e-6f);
    // The other anchor is not derived: the other body's centre.
    expectNear(moved.localAnchors[1], {0.0f, 0.0f, 0.0f}, 1e-6f);
    EXPECT_EQ(moved.minDistance, 1.0f);
    EXPECT_EQ(moved.maxDistance, 2.0f);
    EXPECT_EQ(moved.spring.stiffness, 7.0f);
    EXPECT_EQ(moved.distanceFlags, kSpringTestAllFlags);
}

TEST_F(JointSpringTest, TheResetGivesTheDefaultBandAndSpring) {
    SpringJoint spring(kMemLabelObject, kCreateRegistered);
    EXPECT_EQ(spring.getMinimumDistance(), kSpringJointDefaultMinimum);
    EXPECT_EQ(spring.getMaximumDistance(), kSpringJointDefaultMaximum);
    EXPECT_EQ(spring.getStiffness(), kSpringJointDefaultStiffness);
    EXPECT_EQ(spring.getDamping(), kSpringJointDefaultDamping);
    spring.setMinimumDistance(3.0f);
    spring.setMaximumDistance(4.0f);
    spring.setStiffness(1.0f);
    spring.setDamping(2.0f);
    spring.setAxis({0.0f, 1.0f, 0.0f});
    spring.reset();
    EXPECT_EQ(spring.getMinimumDistance(), kSpringJointDefaultMinimum);
    EXPECT_EQ(spring.getMaximumDistance(), kSpringJointDefaultMaximum);
    EXPECT_EQ(spring.getStiffness(), kSpringJointDefaultStiffness);
    EXPECT_EQ(spring.getDamping(), kSpringJointDefaultDamping);
    EXPECT_EQ(spring.getAxis(), (Vector3{1.0f, 0.0f, 0.0f}));
}

// ---- bodies on a spring ----

struct SpringRestRow {
    const char* name;
    // The other body's start above the own body; both distances of the band (the rest length); the two
    // bodies' masses; the stiffness.
    float startDistance;
    float restLength;
    float mass;
    float otherMass;
    float stiffness;
    // The damping as a share of the critical damping of the pair's relative motion.
    float dampingRatio;
};

const SpringRestRow kSpringRestRows[] = {
    {"PulledIn", 4.0f, 2.0f, 1.0f, 1.0f, 50.0f, 1.0f},
    {"PushedOut", 1.2f, 2.0f, 1.0f, 1.0f, 50.0f, 1.0f},
    {"UnequalMassesPulledIn", 3.5f, 1.5f, 3.0f, 1.0f, 80.0f, 0.7f},
    {"AStiffSpringPushedOut", 1.1f, 3.0f, 1.0f, 2.0f, 400.0f, 1.0f},
};

class JointSpringRest : public JointSpringTest, public ::testing::WithParamInterface<SpringRestRow> {};

TEST_P(JointSpringRest, TwoBodiesSettleAtTheRestLengthWithinOnePercent) {
    const SpringRestRow& row = GetParam();
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
    own->setMass(row.mass);
    RigidBody* other = makeBox({0.0f, row.startDistance, 0.0f});
    other->setMass(row.otherMass);
    // The pair's reduced mass and the critical damping of its relative motion on the spring.
    const double reduced = row.mass * row.otherMass / (row.mass + row.otherMass);
    const double critical = 2.0 * std::sqrt(row.stiffness * reduced);
    SpringJoint* spring = addSpring(own, other, row.restLength, row.restLength, row.stiffness,
                                    static_cast<float>(row.dampingRatio * critical));
    ASSERT_NE(spring->getSdkJoint(), nullptr);
    // Kept awake, so that the bodies come to rest through the spring rather than by falling asleep.
    own->getActor()->wakeUp(1e9f);
    other->getActor()->wakeUp(1e9f);

    // With both ends of the band at the rest length the joint holds it both ways, correcting nothing
    // within the position tolerance.
    const double tolerance = physicssdk::getSdkParameter(kSpringTestToleranceParameter);
    stepScene(300);
    const double length = lengthVector3(other->getPosition() - own->getPosition());
    EXPECT_NEAR(length, row.restLength, 0.01 * row.restLength);
    EXPECT_NEAR(length, row.restLength, tolerance + 1e-3);
    physicssdk::Vector3 ownVelocity;
    physicssdk::Vector3 otherVelocity;
    own->getActor()->getLinearVelocity(ownVelocity);
    other->getActor()->getLinearVelocity(otherVelocity);
    EXPECT_LT(lengthVector3(fromSdk(ownVelocity) - fromSdk(otherVelocity)), 1e-2f);
    // Nothing else moved the pair: its centre of mass stays where it started.
    const Vector3 centre =
        (own->getPosition() * row.mass + other->getPosition() * row.otherMass) / (row.mass + row.otherMass);
    expectNear(centre, {0.0f, row.startDistance * row.otherMass / (row.mass + row.otherMass), 0.0f}, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Rows, JointSpringRest, ::testing::ValuesIn(kSpringRestRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo
