// Box and capsule controllers: the actor each creates (kinematic body, density, one shape of the
// controller's size times the skin factor, the controller tag in its user word), the pose turned for a
// capsule with up axis 2 and never for a box; setPosition with and without an actor; setCollision;
// the box's bounds; the setters that resize the actor's shape; the actor released once with the
// controller; the descriptor's validity rules.
#include "physics-sdk/controller/Controller.h"
#include "support/ControllerTestScene.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so a world that
// did not start is reported there as well. The world is a plain member, so each test gets its own
// scene and can index its requests and actors from 0.
class ControllerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(world.start()); }
    void TearDown() override { EXPECT_TRUE(world.stop()); }

    // Gives the rotated vector back by value, so nothing refers to the local buffer after the
    // call.
    static Vector3 rotate(const Matrix3x3& m, const Vector3& v) {
        Vector3 out;
        return m.transformInto(v, out);
    }

    ControllerTestWorld world;
};

TEST_F(ControllerTest, ACapsuleCreatesAKinematicActorWithOneTaggedCapsuleShapeOfItsSizeTimesTheSkinFactor) {
    CapsuleControllerDescriptor descriptor;
    // Set explicitly because only up axis 2 turns a capsule's pose; with 1 the rotation check
    // further down can demand the identity.
    descriptor.upAxis = 1;
    CapsuleController* capsule = world.addCapsule({1.5, 2.0, -4.0}, 0.4f, 1.8f, descriptor);
    ASSERT_NE(capsule, nullptr);
    ASSERT_EQ(world.scene.requests.size(), 1u);
    const TestActorRequest& r = world.scene.requests[0];
    EXPECT_TRUE(r.hasBody);
    EXPECT_EQ(r.bodyFlags, 0x980u);
    EXPECT_EQ(r.iterationCount, 4u);
    EXPECT_EQ(r.mass, 0.0f);
    Matrix3x3 identity;
    identity.setIdentity();
    // Compares bytes, not values, so even a negative zero in the matrix would fail.
    EXPECT_EQ(std::memcmp(r.massFrame.rotation.m, identity.m, sizeof(identity.m)), 0);
    EXPECT_EQ(r.density, kControllerDensity);
    EXPECT_EQ(r.shapeCount, 1u);
    EXPECT_EQ(r.shapeType, kShapeCapsule);
    EXPECT_EQ(r.shapeFlags, 0x120008u);
    EXPECT_EQ(r.shapeGroup, 0u);
    EXPECT_EQ(r.shapeMaterial, 0u);
    EXPECT_EQ(r.shapeUserWord, 0x43435453u);
    char tagBytes[4];
    // Copies the word in memory order: 0x43435453 is stored low byte first on a little-endian
    // machine, as 53 54 43 43, which reads "STCC".
    std::memcpy(tagBytes, &r.shapeUserWord, 4);
    EXPECT_EQ(std::string(tagBytes, 4), "STCC");
    // Exact equality holds only if the controller does this same single float multiplication;
    // another order of operations could round differently.
    EXPECT_EQ(r.capsuleRadius, 0.4f * kControllerSkinFactor);
    EXPECT_EQ(r.capsuleHeight, 1.8f * kControllerSkinFactor);
    EXPECT_EQ(r.pose.translation.x, 1.5f);
    EXPECT_EQ(r.pose.translation.z, -4.0f);
    EXPECT_EQ(std::memcmp(r.pose.rotation.m, identity.m, sizeof(identity.m)), 0);
    EXPECT_EQ(capsule->getActor(), world.scene.actors[0].get());
}

// The turned pose must carry the shape's y axis onto the world's z axis and keep x.
TEST_F(ControllerTest, OnlyACapsuleWithUpAxisTwoGetsAPoseTurningItsShapeAxisOntoZ) {
    for (uint32_t up : {0u, 1u, 2u}) {
        // Each round adds the capsule before the box, so capsules take requests 0, 2 and 4 and
        // boxes 1, 3 and 5. The later loop depends on this order.
        CapsuleControllerDescriptor capsule;
        capsule.upAxis = up;
        ASSERT_NE(world.addCapsule({double(up) * 5.0, 0, 0}, 0.5f, 1.0f, capsule), nullptr);
        BoxControllerDescriptor box;
        box.upAxis = up;
        ASSERT_NE(world.addBox({double(up) * 5.0, 10, 0}, {0.5f, 0.5f, 0.5f}, box), nullptr);
    }
    ASSERT_EQ(world.scene.requests.size(), 6u);
    Matrix3x3 identity;
    identity.setIdentity();
    for (size_t i = 0; i < 6; ++i) {
        const TestActorRequest& r = world.scene.requests[i];
        // Index 4 is the capsule of the third round, where up is 2. The box of that round is
        // request 5 and must keep the identity.
        const bool turned = r.shapeType == kShapeCapsule && i == 4;
        if (!turned) {
            EXPECT_EQ(std::memcmp(r.pose.rotation.m, identity.m, sizeof(identity.m)), 0) << i;
            continue;
        }
        const Vector3 y = rotate(r.pose.rotation, Vector3{0, 1, 0});
        EXPECT_NEAR(y.x, 0.0f, 1e-6f);
        EXPECT_NEAR(y.y, 0.0f, 1e-6f);
        EXPECT_NEAR(y.z, 1.0f, 1e-6f);
        const Vector3 x = rotate(r.pose.rotation, Vector3{1, 0, 0});
        EXPECT_EQ(x.x, 1.0f);
        // With x kept and y sent to z, a determinant of 1 leaves only z going to minus y, a
        // quarter turn about x. A mirrored matrix sending z to plus y would give -1.
        EXPECT_NEAR(r.pose.rotation.determinant(), 1.0f, 1e-6f);
    }
}

TEST_F(ControllerTest, ABoxActorShapeIsTheHalfExtentsTimesTheSkinFactor) {
    BoxController* box = world.addBox({0, 0, 0}, {0.5f, 1.0f, 1.5f});
    ASSERT_NE(box, nullptr);
    const TestActorRequest& r = world.scene.requests[0];
    EXPECT_EQ(r.shapeType, kShapeBox);
    // The request carries half extents: 0.5 is scaled as it stands, and a doubled full size would
    // fail here.
    EXPECT_EQ(r.boxDimensions.x, 0.5f * kControllerSkinFactor);
    EXPECT_EQ(r.boxDimensions.y, 1.0f * kControllerSkinFactor);
    EXPECT_EQ(r.boxDimensions.z, 1.5f * kControllerSkinFactor);
    EXPECT_EQ(r.shapeUserWord, kControllerShapeTag);
}

TEST_F(ControllerTest, SetPositionWithoutAnActorStillUpdatesEveryStoredPosition) {
    // Must be set before the controller is added, because the actor is requested during creation.
    // The refusal still leaves a usable controller, only one whose actor is null.
    world.scene.refuseActors = true;
    CapsuleControllerDescriptor descriptor;
    descriptor.upAxis = 2;
    CapsuleController* capsule = world.addCapsule({0, 0, 0}, 0.5f, 1.0f, descriptor);
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->getActor(), nullptr);
    EXPECT_TRUE(capsule->setPosition({4.0, 5.0, 6.0}));
    EXPECT_EQ(capsule->getPosition().y, 5.0);
    EXPECT_EQ(capsule->getFilteredPosition().z, 6.0);
    EXPECT_EQ(capsule->filteredPosition.x, 4.0);
    // The filtered height is the coordinate along the up axis, here z, hence 6. The three
    // coordinates differ so that a mixed-up axis shows.
    EXPECT_EQ(capsule->filteredUp, 6.0);
    // Without an actor there is no flag to change and the call reports false, while setRadius
    // below still stores its value and reports true.
    EXPECT_FALSE(capsule->setCollision(false));
    EXPECT_TRUE(capsule->setRadius(2.0f));
    EXPECT_EQ(capsule->getRadius(), 2.0f);
}

TEST_F(ControllerTest, SetPositionMovesTheActorsKinematicTarget) {
    CapsuleController* capsule = world.addCapsule({0, 0, 0}, 0.5f, 1.0f);
    // Near a million, floats are 1/16 apart, so the 0.25 survives the narrowing from double to
    // float and the target can be compared exactly.
    EXPECT_TRUE(capsule->setPosition({1.0e6 + 0.25, -3.0, 2.0}));
    const auto& targets = world.scene.actorOf(capsule->getActor())->targets;
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].x, static_cast<float>(1.0e6 + 0.25));
    EXPECT_EQ(targets[0].y, -3.0f);
    // Of the three coordinates only y is -3, so this also relies on the default descriptor having
    // y as its up axis.
    EXPECT_EQ(capsule->filteredUp, -3.0);
}

TEST_F(ControllerTest, SetCollisionRaisesOrClearsTheActorsNoCollisionFlag) {
    BoxController* box = world.addBox({0, 0, 0}, {1, 1, 1});
    TestPhysicsActor* actor = world.scene.actorOf(box->getActor());
    EXPECT_TRUE(box->setCollision(false));
    // Compares the whole flag word, so raising any other flag along with this one would fail too.
    EXPECT_EQ(actor->actorFlags, kActorFlagNoCollision);
    EXPECT_TRUE(box->setCollision(true));
    EXPECT_EQ(actor->actorFlags, 0u);
    EXPECT_EQ(actor->flagCalls, 2u);
}

TEST_F(ControllerTest, ABoxsWorldBoundsArePositionMinusAndPlusItsHalfExtents) {
    BoxController* box = world.addBox({10, 0, 0}, {1, 2, 3});
    ExtendedBox bounds;
    // The bounds use the plain half extents without the skin factor, unlike the actor's shape: 10
    // - 1 = 9 and 10 + 1 = 11 on x.
    ASSERT_TRUE(box->worldBounds(bounds));
    EXPECT_EQ(bounds.minimum.x, 9.0);
    EXPECT_EQ(bounds.minimum.y, -2.0);
    EXPECT_EQ(bounds.minimum.z, -3.0);
    EXPECT_EQ(bounds.maximum.x, 11.0);
    EXPECT_EQ(bounds.maximum.y, 2.0);
    EXPECT_EQ(bounds.maximum.z, 3.0);
}

TEST_F(ControllerTest, TheSettersResizeTheActorsShapeByTheSkinFactor) {
    BoxController* box = world.addBox({0, 0, 0}, {1, 1, 1});
    CapsuleController* capsule = world.addCapsule({5, 0, 0}, 0.5f, 1.0f);
    EXPECT_TRUE(box->setExtents({2.0f, 3.0f, 4.0f}));
    EXPECT_TRUE(capsule->setRadius(0.75f));
    EXPECT_TRUE(capsule->setHeight(2.5f));
    const TestPhysicsShape& boxShape = *world.scene.actorOf(box->getActor())->shape;
    const TestPhysicsShape& capsuleShape = *world.scene.actorOf(capsule->getActor())->shape;
    EXPECT_EQ(boxShape.halfExtents.y, 3.0f * kControllerSkinFactor);
    // The getters return the size as it was set; only the actor's shape holds the scaled one.
    EXPECT_EQ(box->getExtents().z, 4.0f);
    EXPECT_EQ(capsuleShape.radius, 0.75f * kControllerSkinFactor);
    EXPECT_EQ(capsuleShape.height, 2.5f * kControllerSkinFactor);
    EXPECT_EQ(capsule->getHeight(), 2.5f);
}

TEST_F(ControllerTest, ReleasingAControllerReleasesItsActorOnce) {
    Controller* capsule = world.addCapsule({0, 0, 0}, 0.5f, 1.0f);
    world.manager->releaseController(capsule);
    // The counter catches a second release, and the empty list below catches an actor left behind.
    EXPECT_EQ(world.scene.releasedActors, 1u);
    EXPECT_TRUE(world.scene.actors.empty());
}

struct DescriptorCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*spoil)(CapsuleControllerDescriptor&);
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// DescriptorCase; without it, failures would print the struct's raw bytes.
void PrintTo(const DescriptorCase& c, std::ostream* os) {
    *os << c.name;
}

class ControllerDescriptorTest : public testing::TestWithParam<DescriptorCase> {};

TEST_P(ControllerDescriptorTest, ASpoiledDescriptorIsNotValid) {
    CapsuleControllerDescriptor descriptor;
    // Proves the untouched descriptor valid first, so a later refusal can only come from the one
    // field the case changed.
    ASSERT_TRUE(descriptor.isValid());
    GetParam().spoil(descriptor);
    EXPECT_FALSE(descriptor.isValid());
}

// Each case breaks a single field. The names become part of the test names, so they must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, ControllerDescriptorTest,
    testing::Values(
        DescriptorCase{"UpAxisThree", [](CapsuleControllerDescriptor& d) { d.upAxis = 3; }},
        DescriptorCase{"NanPosition", [](CapsuleControllerDescriptor& d) { d.position.x = std::nan(""); }},
        DescriptorCase{"SlopeAboveOne", [](CapsuleControllerDescriptor& d) { d.slopeLimit = 1.5f; }},
        DescriptorCase{"NegativeSkin", [](CapsuleControllerDescriptor& d) { d.skinWidth = -0.1f; }},
        DescriptorCase{"InfiniteStep", [](CapsuleControllerDescriptor& d) { d.stepOffset = INFINITY; }},
        DescriptorCase{"ZeroRadius", [](CapsuleControllerDescriptor& d) { d.radius = 0.0f; }},
        DescriptorCase{"NegativeHeight", [](CapsuleControllerDescriptor& d) { d.height = -1.0f; }},
        DescriptorCase{"ClimbingModeTwo", [](CapsuleControllerDescriptor& d) { d.climbingMode = 2; }},
        DescriptorCase{"WrongKind", [](CapsuleControllerDescriptor& d) { d.kind = kControllerKindBox; }}),
    [](const testing::TestParamInfo<DescriptorCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace vireo::physicssdk
