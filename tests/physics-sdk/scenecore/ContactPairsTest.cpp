// Covers the contact-constraint pair: the constraint's descriptor from the pair's flags, shapes, materials
// and groups; refresh (parameter writes by reason, recreation when the material key changes, a lost touch
// when the constraint is gone); the activity request; creation failure; the constraint's activity from the
// bodies' rest (deactivated once as it comes to rest, not at every check); the per-point material pass
// (restricted friction, the directional frame path, the user's contact modification); the contact reports
// (points, snapped separations and forces); the report flags each dirty mask refreshes with the report list
// entry; the active pair count; the stream's word access; and the actor pair's per-step force sums; the
// conversion of a pair-list element back to its pair interaction (every pair kind, joint pairs included; null
// and other records' elements none) and the marking of a shape's and an actor's pairs past such elements.

#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/FakeLowLevelPairs.h"
#include "physics-sdk/scenecore/GeometryTestScene.h"
#include "physics-sdk/scenecore/MaterialCombination.h"
#include "physics-sdk/scenecore/PairInteraction.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/ShapeTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vireo::physicssdk::geometrytest {
namespace {

// Copies the bits rather than converting the value: the constraint descriptor and the contact
// stream keep floats in 32-bit integer words.
float bitsToFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Mixes as the two materials' larger mode asks: 0 average, 1 minimum, 2 product, 3 maximum.
double mixD(int mode, double a, double b) {
    switch (mode) {
    case 0:
        return (a + b) / 2;
    case 1:
        return std::min(a, b);
    case 2:
        return a * b;
    default:
        return std::max(a, b);
    }
}

// One contact-constraint pair between two awake bodies, over low-level pairs that only record the
// calls. The two sides differ in dominance group, material and skin width, so swapped sides or a
// wrong mixing mode show in the numbers. No constraint exists after SetUp: a test sets its flags
// first and then calls createContactConstraint.
class ContactPairsTest : public GeometryTestScene {
protected:
    void SetUp() override {
        GeometryTestScene::SetUp();
        // Installed before a constraint can be made, so that the tests' creations, releases and
        // parameter writes all end up in its lists.
        fake.install();
        body0 = makeBody(awakeDescriptor());
        body1 = makeBody(awakeDescriptor());
        body0->setAwake(true);
        body1->setAwake(true);
        body0->dominanceGroup = 3;
        body1->dominanceGroup = 5;
        // The two values differ so that a mix-up of the bodies shows. They come back as the
        // descriptor's group values and as the two body weights of a dominance refresh.
        scene->setDominancePair(3, 5, 0.0f, 1.0f);
        manager.scene = scene.get();

        MaterialCoreDescriptor a;
        a.coefficients[0] = 0.4f; // dynamic friction
        a.coefficients[1] = 0.6f; // static friction
        a.coefficients[2] = 0.2f; // restitution
        a.moreWords[0] = 0;       // friction: average
        a.moreWords[1] = 1;       // restitution: minimum
        MaterialCoreDescriptor b;
        b.coefficients[0] = 0.8f;
        b.coefficients[1] = 1.0f;
        b.coefficients[2] = 0.5f;
        b.moreWords[0] = 2; // friction: product wins over average
        b.moreWords[1] = 3; // restitution: maximum wins over minimum
        ASSERT_NE(scene->createMaterial(a, materialA), nullptr);
        ASSERT_NE(scene->createMaterial(b, materialB), nullptr);

        ShapeCreationRecord record;
        record.body = body0;
        record.materialIndex = materialA;
        record.skinWidth = 0.01f;
        shape0 = makeShape<BoxShape>(record, body0, Vector3{1.0f, 1.0f, 1.0f});
        record.body = body1;
        record.materialIndex = materialB;
        record.skinWidth = 0.02f;
        shape1 = makeShape<BoxShape>(record, body1, Vector3{1.0f, 1.0f, 1.0f});
        // Made-up handles: the tests only compare them with the two body fields of the constraint
        // descriptor.
        shape0->lowLevelShape = 0x500001;
        shape1->lowLevelShape = 0x500002;

        actorPair.actors[0] = body0;
        actorPair.actors[1] = body1;
        actorPair.scene = scene.get();
        pair.initKindOneLevel(shape0, shape1, &actorPair, &manager, kPairKindContactConstraint);
        // Half a second makes the inverse step exactly 2, the factor from impulse to force in the
        // report test.
        scene->setTimeStep(0.5f);
    }

    void TearDown() override {
        // The pair's and manager's storage goes back while the SDK's allocator is still installed.
        pair.releaseContactConstraint();
        // Tests that prepared no force record get here with a null one. The pointer is cleared
        // afterwards so that the pair does not keep a record that has gone back to the manager.
        manager.returnForceRecord(pair.forceRecord);
        pair.forceRecord = nullptr;
        manager.reportList.release();
        manager.refreshList.release();
        actorPair.stream.stream.destroy();
        GeometryTestScene::TearDown();
    }

    // The expected friction pair (static, dynamic) and restitution of the two materials.
    double expectedStatic() const { return mixD(2, 0.6, 1.0); }
    // Friction mixes by product: static 0.6 * 1.0 = 0.6 and dynamic 0.4 * 0.8 = 0.32. Restitution
    // takes the maximum of 0.2 and 0.5, which is 0.5.
    double expectedDynamic() const { return mixD(2, 0.4, 0.8); }
    double expectedRestitution() const { return mixD(3, 0.2, 0.5); }

    // Copies the writes with this id in the order they were made. The result is empty when there
    // were none, so callers use at(0), which throws instead of reading past the end.
    std::vector<FakeLowLevelPairs::Parameter> parametersWith(uint32_t id) const {
        std::vector<FakeLowLevelPairs::Parameter> out;
        for (const auto& p : fake.parameters) {
            if (p.id == id) {
                out.push_back(p);
            }
        }
        return out;
    }

    FakeLowLevelPairs fake;
    RigidBodyCore* body0 = nullptr;
    RigidBodyCore* body1 = nullptr;
    BoxShape* shape0 = nullptr;
    BoxShape* shape1 = nullptr;
    uint16_t materialA = 0;
    uint16_t materialB = 0;
    PairManager manager{nullptr};
    ActorPair actorPair;
    PairInteraction pair;
};

struct DescriptorCase {
    const char* name;
    uint32_t flags;
    uint32_t touch;
    // As the cases below set them, the first word goes with reports of forces or points, the
    // second with either kind of force report, and the third with whatever needs a pass over the
    // points: the material pass, contact modification, swept contacts or an activity request.
    uint32_t options[3];
    uint32_t optionWord;
};

class ContactPairDescriptorTest : public ContactPairsTest,
                                  public testing::WithParamInterface<DescriptorCase> {};

TEST_P(ContactPairDescriptorTest, TheConstraintDescriptorFollowsThePairsFlagsShapesMaterialsAndGroups) {
    const DescriptorCase& c = GetParam();
    // Flags and touch state have to be in place before the creation, because the descriptor is
    // built from them at that moment.
    pair.flags = c.flags;
    pair.touchState = c.touch;
    pair.createContactConstraint();
    ASSERT_EQ(fake.created.size(), 1u);
    const LowLevelConstraintDesc& d = fake.created[0];
    EXPECT_EQ(d.kind, 1);
    EXPECT_EQ(d.count, 40);
    EXPECT_EQ(d.body0, shape0->lowLevelShape);
    EXPECT_EQ(d.body1, shape1->lowLevelShape);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.optionWords[i], c.options[i]) << "option word " << i + 1;
    }
    EXPECT_EQ(d.optionWord, c.optionWord);
    // This flag zeroes the two friction values only; the restitution is still combined and is
    // checked below for every case.
    if ((c.flags & kPairFlagNoMaterialValues) != 0) {
        EXPECT_EQ(bitsToFloat(d.firstMaterialValue), 0.0f);
        EXPECT_EQ(bitsToFloat(d.secondMaterialValue), 0.0f);
    } else {
        EXPECT_NEAR(bitsToFloat(d.firstMaterialValue), expectedStatic(), 1e-6);
        EXPECT_NEAR(bitsToFloat(d.secondMaterialValue), expectedDynamic(), 1e-6);
    }
    EXPECT_NEAR(bitsToFloat(d.combinedValue), expectedRestitution(), 1e-6);
    // The offset is the sum of both skin widths, 0.01 + 0.02.
    EXPECT_NEAR(d.offset, 0.03, 1e-7);
    EXPECT_FLOAT_EQ(d.scaledOffset, d.offset * kConstraintOffsetScale);
    EXPECT_EQ(d.groupValues[0], 0.0f);
    EXPECT_EQ(d.groupValues[1], 1.0f);
    // The pair keeps the handle the creation returned; this is the first one the fake gives out.
    EXPECT_EQ(pair.contactConstraint, 0x700001u);
}

// Each case sets at most one named flag or touch bit, so a wrong option word points straight at
// its cause.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContactPairDescriptorTest,
    testing::Values(DescriptorCase{"plain", 0, 0, {0, 0, 0}, 0},
                    DescriptorCase{"forces", kPairFlagReportForces, 0, {1, 1, 0}, 0},
                    DescriptorCase{"points", kPairFlagReportPoints, 0, {1, 0, 0}, 0},
                    DescriptorCase{"pointForces", kPairFlagReportPointForces, 0, {1, 1, 0}, 0},
                    DescriptorCase{"materialPass", kPairFlagMaterialPass, 0, {0, 0, 1}, 0},
                    DescriptorCase{"modify", kPairFlagContactModify, 0, {0, 0, 1}, 0},
                    DescriptorCase{"swept", kPairFlagSweptContacts, 0, {0, 0, 1}, 0},
                    DescriptorCase{"activityRequest", 0, kTouchActivityRequest, {0, 0, 1}, 0},
                    DescriptorCase{"noPointConstraints", kPairFlagNoPointConstraints, 0, {0, 0, 0}, 1},
                    DescriptorCase{"noMaterialValues", kPairFlagNoMaterialValues, 0, {0, 0, 0}, 0}),
    [](const testing::TestParamInfo<DescriptorCase>& info) { return std::string(info.param.name); });

TEST_F(ContactPairsTest, ANewConstraintIsActivatedWhileABodyIsAwakeAndLeftRestingWhenBothSleep) {
    pair.createContactConstraint();
    ASSERT_EQ(fake.activated.size(), 1u);
    EXPECT_TRUE(fake.deactivated.empty());
    EXPECT_FALSE(pair.hasTouch(kTouchConstraintResting));

    // The first constraint is released so that the next creation starts afresh with both bodies
    // asleep.
    pair.releaseContactConstraint();
    body0->setAwake(false);
    body1->setAwake(false);
    pair.createContactConstraint();
    EXPECT_EQ(fake.activated.size(), 1u);
    // A constraint created while both bodies sleep is deactivated straight away, and the
    // activation count stays at the 1 of the first creation.
    ASSERT_EQ(fake.deactivated.size(), 1u);
    EXPECT_TRUE(pair.hasTouch(kTouchConstraintResting));
    // A resting constraint has no points to apply materials to or report.
    fake.addPoint(pair.contactConstraint);
    pair.flags = kPairFlagMaterialPass | kPairFlagRestricted | kPairFlagReportPoints;
    pair.applyMaterials();
    pair.reportContacts();
    // The material pass and the report both stop before they ask for a single point, although the
    // constraint has one.
    EXPECT_EQ(fake.pointCalls(), 0u);

    // One awake body is enough: the next rest check activates the constraint and takes the resting
    // mark off.
    body1->setAwake(true);
    pair.onRestCheck();
    EXPECT_EQ(fake.activated.size(), 2u);
    EXPECT_FALSE(pair.hasTouch(kTouchConstraintResting));
}

// A sleeping pair's constraint is deactivated when it comes to rest, not again at every later check; it is
// deactivated anew once it was woken and comes to rest again.
TEST_F(ContactPairsTest, ARestingConstraintIsDeactivatedOnceUntilItIsWokenAgain) {
    pair.createContactConstraint();
    ASSERT_EQ(fake.activated.size(), 1u);
    body0->setAwake(false);
    body1->setAwake(false);
    // Three checks in a row while both bodies sleep must give a single deactivation; the resting
    // mark tells the later checks that the work is done.
    for (int check = 0; check < 3; ++check) {
        pair.updateConstraintActivity();
    }
    EXPECT_EQ(fake.deactivated.size(), 1u);
    EXPECT_TRUE(pair.hasTouch(kTouchConstraintResting));
    // Waking clears the resting mark, so the next time both bodies sleep the constraint is
    // deactivated anew. Both counts end at 2.
    body1->setAwake(true);
    pair.updateConstraintActivity();
    EXPECT_EQ(fake.activated.size(), 2u);
    body1->setAwake(false);
    pair.updateConstraintActivity();
    pair.updateConstraintActivity();
    EXPECT_EQ(fake.deactivated.size(), 2u);
    EXPECT_EQ(fake.activated.size(), 2u);
}

TEST_F(ContactPairsTest, ARefreshWritesTheParametersItsReasonsNameAndKeepsTheConstraint) {
    pair.createContactConstraint();
    const LowLevelHandle constraint = pair.contactConstraint;
    // Set by hand to the current key, so that the material refresh further down sees no change and
    // writes parameters instead of recreating the constraint.
    pair.constraintMaterialKey = pair.materialKey();
    fake.parameters.clear();

    pair.markRefresh(kRefreshSkinWidth);
    pair.refresh();
    ASSERT_EQ(fake.parameters.size(), 1u);
    EXPECT_EQ(fake.parameters[0].id, kConstraintParameterOffset);
    EXPECT_NEAR(fake.parameters[0].value, 0.03, 1e-7);
    EXPECT_EQ(pair.contactConstraint, constraint);
    EXPECT_TRUE(fake.released.empty());
    EXPECT_EQ(fake.created.size(), 1u);

    fake.parameters.clear();
    pair.markRefresh(kRefreshDominance);
    pair.refresh();
    // Exactly two writes, and the offset is not among them: the first refresh used up the skin
    // width reason.
    ASSERT_EQ(fake.parameters.size(), 2u);
    EXPECT_EQ(fake.parameters[0].id, kConstraintParameterFirstBodyWeight);
    EXPECT_EQ(fake.parameters[0].value, 0.0f);
    EXPECT_EQ(fake.parameters[1].id, kConstraintParameterSecondBodyWeight);
    EXPECT_EQ(fake.parameters[1].value, 1.0f);

    fake.parameters.clear();
    pair.markRefresh(kRefreshMaterial);
    pair.refresh();
    // Looked up by id, so the test does not depend on the order of the three writes.
    EXPECT_NEAR(parametersWith(kConstraintParameterCombined).at(0).value, expectedRestitution(), 1e-6);
    EXPECT_NEAR(parametersWith(kConstraintParameterSecondMaterial).at(0).value, expectedDynamic(), 1e-6);
    EXPECT_NEAR(parametersWith(kConstraintParameterFirstMaterial).at(0).value, expectedStatic(), 1e-6);
    EXPECT_EQ(pair.contactConstraint, constraint);
    EXPECT_TRUE(fake.released.empty());
}

TEST_F(ContactPairsTest, AChangedMaterialKeyRecreatesTheConstraintAndReportsTheLostTouchOnce) {
    pair.createContactConstraint();
    pair.constraintMaterialKey = pair.materialKey();
    const LowLevelHandle first = pair.contactConstraint;
    pair.setTouch(kTouchFound);
    // A stamp that is easy to recognise: the lost touch has to record the step in which it was
    // noticed.
    scene->stepStamp = 77;
    // Both shapes now use material A, so the pair's key no longer matches the stored one and a
    // parameter write is not enough.
    shape1->materialIndex = materialA;
    pair.markRefresh(kRefreshMaterial);
    pair.refresh();
    ASSERT_EQ(fake.released.size(), 1u);
    EXPECT_EQ(fake.released[0], first);
    ASSERT_EQ(fake.created.size(), 2u);
    // The new constraint has a handle of its own, so a handle kept from before the refresh no
    // longer names this pair's constraint.
    EXPECT_NE(pair.contactConstraint, first);
    EXPECT_EQ(pair.touchEndStamp, 77);
    EXPECT_FALSE(pair.hasTouch(kTouchFound | kTouchCheckPending));
}

TEST_F(ContactPairsTest, TheActivityRequestRebuildsTheConstraintOnlyWhenItChanges) {
    pair.createContactConstraint();
    // The request is already off, so this changes nothing and must not cost a rebuild.
    pair.setActivityRequest(false);
    EXPECT_TRUE(fake.released.empty());
    EXPECT_EQ(fake.created.size(), 1u);

    pair.setActivityRequest(true);
    EXPECT_EQ(fake.released.size(), 1u);
    ASSERT_EQ(fake.created.size(), 2u);
    // The request reaches the low level only through the third option word at creation, which is
    // why a change means releasing the constraint and making a new one.
    EXPECT_EQ(fake.created[1].optionWords[2], 1u);
    pair.setActivityRequest(true);
    EXPECT_EQ(fake.created.size(), 2u);

    // A disabled pair ignores the change altogether: there is no rebuild, and the request bit
    // stays as it was.
    pair.setFlag(kPairFlagDisabled);
    pair.setActivityRequest(false);
    EXPECT_EQ(fake.created.size(), 2u);
    EXPECT_TRUE(pair.hasTouch(kTouchActivityRequest));
}

TEST_F(ContactPairsTest, AFailedCreationKeepsNoConstraintAndTheNextRefreshReportsTheLostTouch) {
    // Stays on to the end of the test, so the refresh below cannot get a constraint either.
    fake.refuse = true;
    pair.createContactConstraint();
    // Handle 0 stands for no constraint. The activation is skipped with it, and the material pass
    // finds no points to ask for.
    EXPECT_EQ(pair.contactConstraint, 0u);
    EXPECT_TRUE(fake.activated.empty());
    pair.flags = kPairFlagMaterialPass | kPairFlagRestricted | kPairFlagReportPoints;
    pair.applyMaterials();
    EXPECT_EQ(fake.pointCalls(), 0u);

    // Set by hand, as if the pair had touched earlier. The refresh finds no constraint behind the
    // touch, so it ends the touch and stamps it with the current step.
    pair.setTouch(kTouchFound);
    scene->stepStamp = 12;
    pair.refresh();
    EXPECT_EQ(pair.contactConstraint, 0u);
    EXPECT_EQ(pair.touchEndStamp, 12);
    EXPECT_FALSE(pair.hasTouch(kTouchFound));
}

TEST_F(ContactPairsTest, ADisabledPairReleasesItsConstraintAtTheRefresh) {
    pair.createContactConstraint();
    const LowLevelHandle constraint = pair.contactConstraint;
    // Kind bits 1 and 2 both set mark a pair that the filter disables.
    pair.kind = 6;
    pair.markRefresh(kRefreshShapeFilter);
    pair.refresh();
    // The refresh derives the disabled flag from the kind bits. The old constraint is then
    // released and no new one takes its place, so the creation count stays at 1.
    EXPECT_TRUE(pair.hasFlag(kPairFlagDisabled));
    ASSERT_EQ(fake.released.size(), 1u);
    EXPECT_EQ(fake.released[0], constraint);
    EXPECT_EQ(pair.contactConstraint, 0u);
    EXPECT_EQ(fake.created.size(), 1u);
}

TEST_F(ContactPairsTest, RestrictedFrictionKeepsOnlyTheSeparationOfEveryPoint) {
    pair.createContactConstraint();
    const LowLevelHandle p0 = fake.addPoint(pair.contactConstraint);
    const LowLevelHandle p1 = fake.addPoint(pair.contactConstraint);
    // The x component is the separation and must survive the pass; y and z are set to nonzero
    // values so that their clearing can be seen.
    fake.point(p0).vectors[2] = {-0.1f, 0.3f, 0.4f};
    fake.point(p1).vectors[2] = {0.2f, -0.5f, 0.6f};
    pair.flags = kPairFlagMaterialPass | kPairFlagRestricted;
    pair.applyMaterials();
    EXPECT_EQ(fake.point(p0).vectors[2].x, -0.1f);
    EXPECT_EQ(fake.point(p1).vectors[2].x, 0.2f);
    for (LowLevelHandle p : {p0, p1}) {
        EXPECT_EQ(fake.point(p).vectors[2].y, 0.0f);
        EXPECT_EQ(fake.point(p).vectors[2].z, 0.0f);
    }
}

TEST_F(ContactPairsTest, TheFramePathTurnsBothLocalFramesAcrossTheAnisotropicMaterialsTurnedAxis) {
    MaterialCoreDescriptor directional;
    // Coefficients 0 and 1 are the plain dynamic and static friction, 3 and 4 the dynamic and
    // static friction along the material's direction. All four differ, so each expected product
    // below belongs to one of them.
    directional.coefficients[0] = 0.3f;
    directional.coefficients[1] = 0.5f;
    directional.coefficients[3] = 0.1f; // along the direction
    directional.coefficients[4] = 0.2f;
    directional.flags = kMaterialAnisotropic;
    // Direction (1, 1, 0) before projection; the contact normal is world x after the body's turn.
    directional.scale = 1.0f;
    // The descriptor holds these words as integers, so the float goes in bit by bit.
    const float one = 1.0f;
    std::memcpy(&directional.words[0], &one, sizeof one);
    uint16_t index = 0;
    ASSERT_NE(scene->createMaterial(directional, index), nullptr);
    shape0->materialIndex = index;
    // Body 0 turned 90 degrees about z; its local frame turned back, so the normal is world x.
    const double h = std::sqrt(0.5);
    // The quaternion (0, 0, sin 45, cos 45) is a quarter turn about z. The point's local frame
    // below has the opposite turn, so the two cancel and the frame's x axis, the normal, is world
    // x.
    body0->massPose.rotation.set(0.0f, 0.0f, static_cast<float>(h), static_cast<float>(h));
    pair.createContactConstraint();
    const LowLevelHandle p = fake.addPoint(pair.contactConstraint);
    fake.point(p).frames[0].rotation.set(0.0f, 0.0f, -static_cast<float>(h), static_cast<float>(h));
    fake.point(p).vectors[2] = {-0.05f, 0.1f, 0.2f};
    pair.flags = kPairFlagMaterialPass | kPairFlagFrameMaterial;
    pair.applyMaterials();

    const FakeContactPoint& out = fake.point(p);
    EXPECT_EQ(out.ints[12], 1);
    // The material's direction (1, 1, 0) is turned by its shape's world rotation; the first friction
    // direction is that axis crossed with the normal (world x), the second the normal crossed with the first.
    const Matrix3x3& turn = shape0->getGlobalPose()->rotation;
    // With that quarter turn as the shape's rotation, (1, 1, 0) becomes (-1, 1, 0). Crossed with
    // the normal (1, 0, 0) it gives the first direction (0, 0, -1), and the normal crossed with
    // that gives the second, (0, 1, 0): the axis laid into the contact plane.
    std::array<double, 3> axis{};
    for (int r = 0; r < 3; ++r) {
        // The rotation applied to (1, 1, 0) is simply the sum of its first two columns.
        axis[r] = double(turn.at(r, 0)) + double(turn.at(r, 1));
    }
    const std::array<double, 3> normal = {1, 0, 0};
    std::array<double, 3> first = {axis[1] * normal[2] - axis[2] * normal[1],
                                   axis[2] * normal[0] - axis[0] * normal[2],
                                   axis[0] * normal[1] - axis[1] * normal[0]};
    // The axis need not be at right angles to the normal, so the cross product can have any length
    // and is scaled to 1. The second direction needs no scaling, being the product of two unit
    // vectors at right angles.
    const double firstLength = std::sqrt(first[0] * first[0] + first[1] * first[1] + first[2] * first[2]);
    for (double& c : first) {
        c /= firstLength;
    }
    const std::array<double, 3> second = {normal[1] * first[2] - normal[2] * first[1],
                                          normal[2] * first[0] - normal[0] * first[2],
                                          normal[0] * first[1] - normal[1] * first[0]};
    const std::array<std::array<double, 3>, 3> axes = {normal, first, second};
    // World frame of side 0: body rotation times local frame; its axes are the normal and the two
    // directions.
    const auto body = matrixOfD(toPoseD(body0->massPose).q);
    const auto local = matrixOfD(toPoseD(RigidPose{{0, 0, 0}, out.frames[0].rotation}).q);
    const auto world = multiplyD(body, local);
    for (int a = 0; a < 3; ++a) {
        for (int r = 0; r < 3; ++r) {
            // The matrices are stored row by row, so axis a is column a and its component r is at
            // 3 * r + a.
            EXPECT_NEAR(world[3 * r + a], axes[a][r], 1e-5) << a << "," << r;
        }
    }
    // Side 1's body is unturned: its local frame is the world frame itself.
    const auto local1 = matrixOfD(toPoseD(RigidPose{{0, 0, 0}, out.frames[1].rotation}).q);
    for (int a = 0; a < 3; ++a) {
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(local1[3 * r + a], axes[a][r], 1e-5);
        }
    }
    // Friction combines by the larger mode (product, of the second material), the directional material's
    // values along its direction; the restitution by the maximum.
    EXPECT_NEAR(out.floats[7], mixD(2, 0.5, 1.0), 1e-6);  // static, first direction
    // The second direction is the one along the material's axis, so it takes the directional
    // values: 0.2 * 1.0 = 0.2 static and 0.1 * 0.8 = 0.08 dynamic. The first takes the plain ones,
    // 0.5 and 0.24.
    EXPECT_NEAR(out.floats[8], mixD(2, 0.2, 1.0), 1e-6);  // static, second direction
    EXPECT_NEAR(out.floats[9], mixD(2, 0.3, 0.8), 1e-6);  // dynamic, first direction
    EXPECT_NEAR(out.floats[10], mixD(2, 0.1, 0.8), 1e-6); // dynamic, second direction
    // The directional material sets no restitution, so the expected value is the larger of 0 and
    // 0.5.
    EXPECT_NEAR(out.floats[11], mixD(3, 0.0, 0.5), 1e-6);
    // The frame path turns the frames but leaves the separation as it was.
    EXPECT_EQ(out.vectors[2].x, -0.05f);
}

// Stores a copy of each record before changing it, so the tests can check what the pair passed in.
// With accept off it returns before it touches the record or the change mask.
class RecordingModifyCallback final : public ContactModifyCallback {
public:
    bool onContactConstraint(uint32_t& changes, const void* a, const void* b, int32_t f0, int32_t f1,
                             ContactModifyRecord& record) override {
        seen.push_back(record);
        shapes[0] = a;
        shapes[1] = b;
        features[0] = f0;
        features[1] = f1;
        if (!accept) {
            return false;
        }
        record.coefficients[0] = 0.125f;
        record.restitution = 0.875f;
        record.separation.set(-0.0f, 0.0f, 0.0f);
        record.localPosition1.set(1.0f, 2.0f, 3.0f);
        // The mask names the fields to be written back. The literal 0x20 goes with localPosition1,
        // which the test finds again in the position of the point's second frame.
        changes = kModifyCoefficient0 | kModifyRestitution | kModifySeparation | 0x20;
        return true;
    }
    bool accept = true;
    std::vector<ContactModifyRecord> seen;
    const void* shapes[2] = {nullptr, nullptr};
    int32_t features[2] = {0, 0};
};

TEST_F(ContactPairsTest, TheContactModificationCallbackSeesEachPointAndItsChangesAreWrittenBack) {
    RecordingModifyCallback callback;
    manager.contactModifyCallback = &callback;
    pair.createContactConstraint();
    const LowLevelHandle p = fake.addPoint(pair.contactConstraint);
    FakeContactPoint& point = fake.point(p);
    // The values are all different, so a field read from the wrong slot would show in the record.
    point.floats[5] = 9.0f;
    point.floats[6] = -9.0f;
    point.floats[8] = 0.7f;
    point.ints[14] = 3;
    // Larger than 16 bits can hold: the callback has to get the feature index unshortened.
    point.ints[15] = 70000;
    point.vectors[2] = {0.5f, 0.1f, 0.2f};
    pair.flags = kPairFlagMaterialPass | kPairFlagContactModify;
    pair.applyMaterials();
    ASSERT_EQ(callback.seen.size(), 1u);
    EXPECT_EQ(callback.seen[0].maxImpulse, 9.0f);
    EXPECT_EQ(callback.seen[0].minImpulse, -9.0f);
    EXPECT_EQ(callback.seen[0].coefficients[1], 0.7f);
    EXPECT_EQ(callback.shapes[0], shape0);
    EXPECT_EQ(callback.shapes[1], shape1);
    EXPECT_EQ(callback.features[0], 3);
    EXPECT_EQ(callback.features[1], 70000);
    EXPECT_EQ(point.floats[7], 0.125f);
    EXPECT_EQ(point.floats[11], 0.875f);
    // Negative and positive zero compare equal, so this checks that the old 0.5 has been replaced,
    // not the sign.
    EXPECT_EQ(point.vectors[2].x, -0.0f);
    EXPECT_EQ(point.frames[1].position.y, 2.0f);
    // The second coefficient and the maximum impulse are not named in the change mask and keep the
    // values they had.
    EXPECT_EQ(point.floats[8], 0.7f);
    EXPECT_EQ(point.floats[5], 9.0f);

    callback.accept = false;
    pair.applyMaterials();
    // A refusal sets both impulse limits to 0, so the solver can apply nothing at this point.
    EXPECT_EQ(point.floats[5], 0.0f);
    EXPECT_EQ(point.floats[6], 0.0f);
    // The coefficient from the accepted pass is still there: a refusal changes the limits and
    // takes nothing else back.
    EXPECT_EQ(point.floats[7], 0.125f);
}

// A reader of the contact stream written from the layout alone.
struct ParsedPoint {
    const void* shapes[2];
    uint32_t pairFlags;
    Vector3 normal;
    Vector3 point;
    float separation;
    float force;
    uint32_t features[2];
};

// The layout is one word with the number of pairs, then for each pair two shape references and a
// header with flags above and the patch count below bit 16. Each patch has its normal and point
// count, and each point has three position words, a separation, then a force and features if the
// pair's flags announce them.
std::vector<ParsedPoint> parseStream(const ContactStreamWriter& writer) {
    std::vector<ParsedPoint> out;
    const uint32_t* w = writer.words();
    uint32_t i = 0;
    const uint32_t pairs = w[i++];
    for (uint32_t pairIndex = 0; pairIndex < pairs; ++pairIndex) {
        ParsedPoint base{};
        // A reference takes two words, so the second shape starts two words on and both together
        // take four.
        base.shapes[0] = readStreamReference(w, i);
        base.shapes[1] = readStreamReference(w, i + 2);
        i += 4;
        const uint32_t header = w[i++];
        base.pairFlags = header >> 16;
        const uint32_t patches = header & 0xFFFF;
        for (uint32_t patch = 0; patch < patches; ++patch) {
            std::memcpy(&base.normal, w + i, 12);
            i += 3;
            const uint32_t points = w[i++];
            for (uint32_t k = 0; k < points; ++k) {
                // Starts from the pair's shapes and flags and the current patch's normal. Force
                // and features are 0 in the base, so they read 0 when the stream leaves them out.
                ParsedPoint p = base;
                std::memcpy(&p.point, w + i, 12);
                i += 3;
                const uint32_t separationWord = w[i++];
                const uint32_t sign = separationWord & 0x80000000u;
                // Bit 31 of the separation word is the wide-feature mark, so its sign is lost: separations
                // are written as their magnitude bits.
                p.separation = bitsToFloat(separationWord & 0x7FFFFFFFu);
                if ((base.pairFlags & kStreamPairForces) != 0) {
                    p.force = bitsToFloat(w[i++]);
                }
                if ((base.pairFlags & kStreamPairFeatures) != 0) {
                    // Wide features take a word each; narrow ones share one, the first in the low
                    // half. Features 1 and 2 are thus read from the single word 0x00020001.
                    if (sign != 0) {
                        p.features[0] = w[i++];
                        p.features[1] = w[i++];
                    } else {
                        p.features[0] = w[i] & 0xFFFF;
                        p.features[1] = w[i] >> 16;
                        ++i;
                    }
                }
                out.push_back(p);
            }
        }
    }
    // The reader must stop exactly at the written length; an optional word read too often or too
    // seldom would shift everything after it.
    EXPECT_EQ(i, writer.wordCount());
    return out;
}

TEST_F(ContactPairsTest, ReportedPointsCarryTheWorldPointNormalSnappedSeparationFeaturesAndForces) {
    // The first shape's flags alone turn on features and point forces for the pair's part of the
    // stream; the second shape's are left alone.
    shape0->shapeFlags |= kShapeFlagFeatureIndices | kShapeFlagPointForces;
    const double h = std::sqrt(0.5);
    body0->massPose.rotation.set(0.0f, 0.0f, static_cast<float>(h), static_cast<float>(h));
    body0->massPose.position.set(1.0f, 2.0f, 3.0f);
    pair.createContactConstraint();
    // The low level measures separation with the skins included, the report without them, so each
    // case adds this sum to what it wants reported.
    const float skins = shape0->skinWidth + shape1->skinWidth;
    struct Case {
        float separation; // beyond both skins
        float expected;
        int32_t features[2];
    };
    // One case below the snapping distance, reported as exactly 0; one at twice that distance,
    // kept as it is, with a feature too big for 16 bits; and one penetrating, with a negative
    // feature index.
    const Case cases[] = {
        {0.5f * kReportSeparationSnap, 0.0f, {1, 2}},
        {2.0f * kReportSeparationSnap, 2.0f * kReportSeparationSnap, {0x12345, 7}},
        {-0.02f, -0.02f, {4, -1}},
    };
    const Vector3 impulse{2.0f, 0.5f, -1.0f};
    for (const Case& c : cases) {
        const LowLevelHandle p = fake.addPoint(pair.contactConstraint);
        fake.point(p).vectors[2] = {c.separation + skins, 0.0f, 0.0f};
        fake.point(p).vectors[4] = impulse;
        fake.point(p).frames[0].position = {0.5f, 0.0f, 0.0f};
        fake.point(p).ints[14] = c.features[0];
        fake.point(p).ints[15] = c.features[1];
    }
    // The force sums belong to the step of this stamp, so it is set before the report adds to
    // them.
    scene->stepStamp = 5;
    actorPair.stream.reset();
    pair.flags = kPairFlagReportPoints | kPairFlagReportPointForces | kPairFlagReportForces;
    // Gives the pair its force record before the report runs; TearDown returns it to the manager.
    pair.prepareForceRecord();
    pair.reportContacts();

    const std::vector<ParsedPoint> points = parseStream(actorPair.stream);
    ASSERT_EQ(points.size(), 3u);
    // The inverse of the half-second step set in SetUp.
    const double invDt = 2.0;
    // World normal: body 0's turn of x = (0, 1, 0); world point: the turn of (0.5, 0, 0) plus the position.
    for (size_t i = 0; i < 3; ++i) {
        const ParsedPoint& p = points[i];
        EXPECT_EQ(p.shapes[0], shape0);
        EXPECT_EQ(p.shapes[1], shape1);
        EXPECT_EQ(p.pairFlags, kStreamPairFeatures | kStreamPairForces);
        EXPECT_NEAR(p.normal.x, 0.0, 1e-6);
        EXPECT_NEAR(p.normal.y, 1.0, 1e-6);
        EXPECT_NEAR(p.point.x, 1.0, 1e-6);
        EXPECT_NEAR(p.point.y, 2.5, 1e-6);
        EXPECT_NEAR(p.point.z, 3.0, 1e-6);
        // Compared with the magnitude, because the reader masks the sign bit away: the penetration
        // of -0.02 is read as 0.02.
        EXPECT_NEAR(p.separation, std::fabs(cases[i].expected), 1e-7);
        // A point's force is the normal part of its impulse over the step, 2 * 2 = 4; the friction
        // parts go into the pair's second sum only.
        EXPECT_NEAR(p.force, impulse.x * invDt, 1e-6);
        EXPECT_EQ(p.features[0], static_cast<uint32_t>(cases[i].features[0]));
    }
    EXPECT_EQ(points[0].separation, 0.0f);
    EXPECT_EQ(points[1].features[0], 0x12345u);
    EXPECT_EQ(points[1].features[1], 7u);
    // Feature -1 is wide: both words are written whole.
    EXPECT_EQ(points[2].features[1], 0xFFFFFFFFu);

    // Forces: the normal part i.x n and the rest of the world impulse, each over the step, three times.
    const std::array<double, 3> n = {0.0, 1.0, 0.0};
    const auto q = matrixOfD(toPoseD(body0->massPose).q);
    // The quarter turn takes the impulse (2, 0.5, -1) to (-0.5, 2, -1) in world space. Of this (0,
    // 2, 0) is the normal part and (-0.5, 0, -1) the rest.
    const auto iw = applyD(q, {impulse.x, impulse.y, impulse.z});
    const Vector3 f0 = actorPair.force0();
    const Vector3 f1 = actorPair.force1();
    // Three points of 2 * 2 each give (0, 12, 0) as the normal sum, and the rest adds up to 3 * 2
    // * (-0.5, 0, -1) = (-3, 0, -6).
    const double normalSum[3] = {3 * n[0] * impulse.x * invDt, 3 * n[1] * impulse.x * invDt,
                                 3 * n[2] * impulse.x * invDt};
    EXPECT_NEAR(f0.x, normalSum[0], 1e-5);
    EXPECT_NEAR(f0.y, normalSum[1], 1e-5);
    EXPECT_NEAR(f0.z, normalSum[2], 1e-5);
    EXPECT_NEAR(f1.x, 3 * (iw[0] - n[0] * impulse.x) * invDt, 1e-5);
    EXPECT_NEAR(f1.y, 3 * (iw[1] - n[1] * impulse.x) * invDt, 1e-5);
    EXPECT_NEAR(f1.z, 3 * (iw[2] - n[2] * impulse.x) * invDt, 1e-5);
    // A later step reads no force until it adds its own.
    scene->stepStamp = 6;
    // Nothing has cleared the sums here: they read as 0 because their stamp no longer matches the
    // scene's.
    EXPECT_EQ(actorPair.force0().y, 0.0f);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest

namespace vireo::physicssdk::geometrytest {
namespace {

// One dirty mask with the shape, actor, body or material setting it has to pick up. The expected
// bits are checked singly, so other flags may change without failing a case.
struct ReportFlagCase {
    const char* name;
    uint32_t dirty;
    uint32_t shapeFlags0;
    uint32_t actorFlags1;
    uint32_t bodyState0;
    bool kinematic1;
    uint32_t materialFlags; // of material B
    uint32_t expectedSet;
    uint32_t expectedClear;
};

class ReportFlagsTest : public ContactPairsTest, public testing::WithParamInterface<ReportFlagCase> {};

TEST_P(ReportFlagsTest, EachDirtyMaskRefreshesItsFlags) {
    const ReportFlagCase& c = GetParam();
    shape0->shapeFlags = c.shapeFlags0;
    body1->actorFlags = c.actorFlags1;
    body0->stateFlags |= c.bodyState0;
    if (c.kinematic1) {
        body1->bodyFlags |= kBodyKinematic;
    }
    MaterialCoreDescriptor m;
    // Saved and loaded back with only the flags changed, so that the material keeps its friction,
    // restitution and mixing modes.
    scene->getMaterial(materialB)->saveDescriptor(m);
    m.flags = c.materialFlags;
    scene->getMaterial(materialB)->loadDescriptor(m);
    // The pair starts with exactly the bits that must go, so the check shows that the refresh
    // clears stale flags as well as setting new ones.
    pair.flags = c.expectedClear;
    pair.refreshReportFlags(c.dirty);
    EXPECT_EQ(pair.flags & c.expectedSet, c.expectedSet) << c.name;
    EXPECT_EQ(pair.flags & c.expectedClear, 0u) << c.name;
    // Any report bit puts the pair in the manager's report list, once.
    const bool wants = (pair.flags & kPairReportMask) != 0;
    EXPECT_EQ(manager.isInReportList(&pair), wants) << c.name;
    // The second refresh with the same mask must find the pair already listed and not add it
    // again.
    pair.refreshReportFlags(c.dirty);
    EXPECT_EQ(manager.reportList.size(), wants ? 1u : 0u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFlagsTest,
    testing::Values(ReportFlagCase{"pointForcesFromTheShape", 2, kShapeFlagPointForces, 0, 0, false, 0,
                                   kPairFlagReportPointForces,
                                   kPairFlagReportForces | kPairFlagContactModify},
                    ReportFlagCase{"modificationFromTheActor", 2, 0, 0x10, 0, false, 0,
                                   kPairFlagContactModify | kPairFlagMaterialPass,
                                   kPairFlagReportPointForces},
                    ReportFlagCase{"notificationFromTheBody", 2, 0, 0, kBodyStateNotifyContacts, false, 0,
                                   kPairFlagWantsNotification | kPairFlagReportForces, kPairFlagReportPoints},
                    ReportFlagCase{"noPointConstraintsFromTheShape", 0x13, kShapeFlagNoPointConstraints, 0, 0,
                                   false, 0, kPairFlagNoPointConstraints, kPairFlagSweptContacts},
                    ReportFlagCase{"sweptContactsFromTheActor", 0x13, 0, 0x20, 0, false, 0,
                                   kPairFlagSweptContacts, kPairFlagNoPointConstraints},
                    ReportFlagCase{"kinematicSecondBody", 0x0B, 0, 0, 0, true, 0, kPairFlagKinematic1,
                                   kPairFlagKinematic0},
                    ReportFlagCase{"restrictedMaterial", kRefreshMaterial, 0, 0, 0, false, 0x20,
                                   kPairFlagRestricted | kPairFlagMaterialPass,
                                   kPairFlagNoMaterialValues | kPairFlagFrameMaterial},
                    ReportFlagCase{"frictionlessMaterial", kRefreshMaterial, 0, 0, 0, false, 0x10,
                                   kPairFlagNoMaterialValues, kPairFlagRestricted | kPairFlagFrameMaterial},
                    ReportFlagCase{"directionalMaterial", kRefreshMaterial, 0, 0, 0, false, 0x1,
                                   kPairFlagFrameMaterial | kPairFlagMaterialPass, kPairFlagRestricted}),
    [](const testing::TestParamInfo<ReportFlagCase>& info) { return std::string(info.param.name); });

TEST_F(ContactPairsTest, TheActivePairCountFollowsTheDisabledAndKinematicSides) {
    const uint32_t before0 = body0->counters[0];
    // The counts are compared with their starting values, so the test does not rely on the bodies
    // beginning at 0.
    const uint32_t before1 = body1->counters[0];
    pair.updateActiveCount();
    EXPECT_EQ(body0->counters[0], before0 + 1);
    EXPECT_EQ(body1->counters[0], before1 + 1);
    pair.updateActiveCount();
    EXPECT_EQ(body0->counters[0], before0 + 1) << "counted once";
    // A kinematic first side counts only while it is awake.
    pair.setFlag(kPairFlagKinematic0);
    body0->setAwake(false);
    pair.updateActiveCount();
    EXPECT_EQ(body0->counters[0], before0);
    // Both bodies lose the pair, although only the first is kinematic and asleep: the pair counts
    // for both sides or for neither.
    EXPECT_EQ(body1->counters[0], before1);
    body0->setAwake(true);
    pair.updateActiveCount();
    EXPECT_EQ(body0->counters[0], before0 + 1);
    // Disabling takes the pair out of the count even though both bodies are awake.
    pair.setFlag(kPairFlagDisabled);
    pair.updateActiveCount();
    EXPECT_EQ(body1->counters[0], before1);
}

TEST_F(ContactPairsTest, AStreamWordPastTheEndIsReportedAsAnInvalidOperation) {
    actorPair.stream.reset();
    // A reset stream still has its first word, the number of pairs, so index 0 is valid and 1 is
    // the first index past the end.
    ASSERT_EQ(actorPair.stream.wordCount(), 1u);
    EXPECT_NE(actorPair.stream.wordAt(0), nullptr);
    // Measured just before the call, because reports from earlier in the test stay counted.
    const size_t before = reportsWithCode(2);
    EXPECT_EQ(actorPair.stream.wordAt(1), nullptr);
    EXPECT_EQ(reportsWithCode(2), before + 1);
}

TEST_F(ContactPairsTest, ActorPairForcesBelongToTheStepTheyWereAddedIn) {
    scene->stepStamp = 4;
    actorPair.addForce0({1.0f, 0.0f, 0.0f});
    actorPair.addForce1({0.0f, 2.0f, 0.0f});
    actorPair.addForce0({1.0f, 0.0f, 0.0f});
    // Additions within one step add up: 1 + 1 = 2 for the first sum, while the second keeps its
    // own 2.
    EXPECT_EQ(actorPair.force0().x, 2.0f);
    EXPECT_EQ(actorPair.force1().y, 2.0f);
    scene->stepStamp = 5;
    EXPECT_EQ(actorPair.force0().x, 0.0f);
    // The first addition in a new step resets both sums, not just its own, so force0 still reads 0
    // below instead of the old 2.
    actorPair.addForce1({0.0f, 1.0f, 0.0f});
    EXPECT_EQ(actorPair.force1().y, 1.0f) << "the old step's sums were reset first";
    EXPECT_EQ(actorPair.force0().x, 0.0f);
}

TEST_F(ContactPairsTest, AnElementOfAPairListTurnsBackIntoItsInteractionOrIntoNone) {
    // One interaction for each kind from 0 to the highest. The conversion goes by the kind word,
    // so the rest can stay as constructed.
    PairInteraction kinds[kPairKindHighest + 1];
    for (uint32_t kind = 0; kind <= kPairKindHighest; ++kind) {
        kinds[kind].kind = kind;
    }
    JointInteraction joint(body0, body1, nullptr);
    PairElement foreign[3];
    // One past the highest kind tests the boundary itself. 0x100 has a low byte of 0 and would
    // pass for kind 0 if only that byte were read, and 0xFFFFFFFF would be -1, below the limit, in
    // a signed comparison.
    foreign[0].kind = kPairKindHighest + 1;
    foreign[1].kind = 0x100;
    foreign[2].kind = 0xFFFFFFFFu;
    struct Case {
        const char* name;
        PairElement* element;
        PairInteraction* expected;
    };
    const Case cases[] = {
        {"point-contact pair", kinds[kPairKindPointContact].asElement(), &kinds[kPairKindPointContact]},
        {"contact-constraint pair", kinds[kPairKindContactConstraint].asElement(),
         &kinds[kPairKindContactConstraint]},
        {"linked pair", kinds[kPairKindLinked].asElement(), &kinds[kPairKindLinked]},
        {"interface-only pair", kinds[kPairKindInterfaceOnly].asElement(), &kinds[kPairKindInterfaceOnly]},
        {"kind 4 record", kinds[kPairKindJoint].asElement(), &kinds[kPairKindJoint]},
        {"kind 5 record", kinds[kPairKindHighest].asElement(), &kinds[kPairKindHighest]},
        {"joint interaction", joint.asElement(), &joint},
        {"the real kind-1 pair", pair.asElement(), &pair},
        {"kind 6", &foreign[0], nullptr},
        {"kind 0x100", &foreign[1], nullptr},
        {"kind 0xFFFFFFFF", &foreign[2], nullptr},
        {"null", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The element has to lead back to the very interaction it came from, so addresses are
        // compared and not contents.
        EXPECT_EQ(PairInteraction::fromElement(c.element), c.expected);
    }
}

TEST_F(ContactPairsTest, MarkingPairsPassesOverElementsOfOtherRecords) {
    // What a pair list may hold besides interactions: an element of another record, whose kind word is all
    // it shares with them.
    PairElement foreign;
    // Given the first kind beyond the interactions, so a walk that treats it as one would write
    // reasons into memory that is not there.
    foreign.kind = kPairKindHighest + 1;
    // Put in front of the real pair in both lists, so the marking has to get past it to reach the
    // pair behind.
    shape0->element.pairs.pushBack(&foreign);
    shape0->element.pairs.pushBack(pair.asElement());
    body0->pairs.pushBack(&foreign);
    body0->pairs.pushBack(pair.asElement());
    shape0->markPairs(kRefreshMaterial, nullptr, isContactPair);
    EXPECT_EQ(pair.refreshReasons, kRefreshMaterial);
    body0->markPairs(kRefreshDominance, nullptr, isContactPair);
    // The reasons pile up until a refresh uses them: the shape's mark is still there beside the
    // actor's, and each of the two calls counted as one mark.
    EXPECT_EQ(pair.refreshReasons, kRefreshMaterial | kRefreshDominance);
    EXPECT_EQ(pair.markCount, 2u);
    EXPECT_EQ(foreign.kind, kPairKindHighest + 1) << "the foreign element is left as it was";
    // The foreign element is a local of this test while the shape and the body live on until
    // TearDown, so the lists must not keep its address.
    shape0->element.pairs.clear();
    body0->pairs.clear();
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
