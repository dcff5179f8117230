// Covers the contact manifold of a low-level pair: grouping of reported points into contact patches (the
// fifth point, opposite and nearly equal normals), the swapped storage order, the update's points for a box
// on a plane and face on face, friction patches kept or dropped (separation along the normal, diverging
// normals, each stale one; kept through a small settling with no contact distance), re-anchored when sliding,
// gaining a second anchor; the point frame of rotationFromXAxis; the pose cache (slots, caching per pass, the
// scratch entry, composed world poses); point handles and the world's registered entries (cleared each step,
// bounded over 10,000 rebuilds, refused past 0xFFFFF); the entry operations.

#include "ContactTestScene.h"

#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/contact/ContactMath.h"
#include "physics-sdk/lowlevel/dynamics/ExternalEntries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo::physicssdk::lowleveltest {
namespace {

// Kept in double, so that expected values are computed more finely than the float code under test
// and lose precision only in the final narrowing.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// q v q* written out with the test's own Hamilton products.
Vector3 manifoldRotateByQuaternion(const Quaternion& q, const Vector3& v) {
    // Widened to double so that rounding in the two products stays far below the test tolerances.
    // The conjugate stands for the inverse, so q has to be of unit length; a longer one would also
    // scale v by its squared length.
    const double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    // t = q (v, 0)
    const double tw = -qx * v.x - qy * v.y - qz * v.z;
    const double tx = qw * v.x + qy * v.z - qz * v.y;
    const double ty = qw * v.y + qz * v.x - qx * v.z;
    const double tz = qw * v.z + qx * v.y - qy * v.x;
    // t q*
    return Vector3{static_cast<float>(-tw * qx + tx * qw - ty * qz + tz * qy),
                   static_cast<float>(-tw * qy + ty * qw - tz * qx + tx * qz),
                   static_cast<float>(-tw * qz + tz * qw - tx * qy + ty * qx)};
}

// A quaternion holds the half angle, so aboutZ(90) is (0, 0, sin 45, cos 45), about (0, 0, 0.7071,
// 0.7071).
Quaternion aboutZ(double degrees) {
    const double half = degrees * kDegree / 2;
    return Quaternion{0, 0, static_cast<float>(std::sin(half)), static_cast<float>(std::cos(half))};
}

// ---- contact patches ----

struct GroupingCase {
    const char* name;
    std::vector<double> angles; // degrees of each point's normal from +y, about z (180: the opposite normal)
    // Expected sizes in the order the patches are opened; they have to add up to the number of
    // angles, as the test also compares the total point count.
    std::vector<uint32_t> patchSizes;
};

class ContactPatchGrouping : public ContactTestScene, public ::testing::WithParamInterface<GroupingCase> {};

// Points go straight into the manifold here, without a contact function, so the grouping of
// addContactPoint is tested alone.
TEST_P(ContactPatchGrouping, PointsShareAPatchOnlyWithNearlyEqualNormalsAndAtMostFour) {
    build(Ground::Plane, {0, 0.5f, 0});
    // Forced off so that normals and features are read back as passed in; a swapped pair would
    // negate the normals and exchange the features.
    manifold->swapped = 0;
    const GroupingCase& c = GetParam();
    for (size_t i = 0; i < c.angles.size(); ++i) {
        const double a = c.angles[i] * kDegree;
        // Sine goes to x because the angle starts at +y: 0 gives (0, 1, 0), 90 gives (1, 0, 0) and
        // 180 gives (0, -1, 0) up to rounding.
        const Vector3 normal{static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)), 0};
        // The point's number is coded into its position, separation and both features, so a point
        // that is lost, reordered or mixed with another shows up when read back.
        manifold->addContactPoint({static_cast<float>(i), 0, 0}, normal, -0.01f * static_cast<float>(i),
                                  10 + i, 20 + i);
    }
    ASSERT_EQ(manifold->contactPatches.count, c.patchSizes.size());
    EXPECT_EQ(manifold->pointCount, c.angles.size());
    // Runs on across patches instead of restarting in each. With sizes {4, 1} the only point of
    // patch 1 is point 4, so it must have x = 4, separation -0.04 and features 14 and 24.
    uint32_t point = 0;
    for (uint32_t g = 0; g < c.patchSizes.size(); ++g) {
        const ContactPatch& patch = manifold->contactPatches[g];
        ASSERT_EQ(patch.pointCount, c.patchSizes[g]) << "patch " << g;
        for (uint32_t k = 0; k < patch.pointCount; ++k, ++point) {
            EXPECT_EQ(patch.points[k].x, static_cast<float>(point));
            EXPECT_EQ(patch.separations[k], -0.01f * static_cast<float>(point));
            EXPECT_EQ(patch.featuresA[k], 10 + point);
            EXPECT_EQ(patch.featuresB[k], 20 + point);
        }
    }
}

// In the alternating case the third point has the normal of patch 0 yet opens a patch of its own,
// so a point can join only the patch opened last. The 1 and 5 degree cases bracket the limit
// (cosines of about 0.99985 and 0.9962) without fixing its exact value.
INSTANTIATE_TEST_SUITE_P(
    Normals, ContactPatchGrouping,
    ::testing::Values(GroupingCase{"FifthPointStartsANewPatch", {0, 0, 0, 0, 0}, {4, 1}},
                      GroupingCase{"NineSameNormalsMakeThreePatches", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {4, 4, 1}},
                      GroupingCase{"OppositeNormalsNeverShare", {0, 180, 0, 180}, {1, 1, 1, 1}},
                      GroupingCase{"OneDegreeApartShare", {0, 1}, {2}},
                      GroupingCase{"FiveDegreesApartDoNot", {0, 5}, {1, 1}},
                      GroupingCase{"ANewNormalAfterAFullPatch", {0, 0, 0, 0, 90, 90}, {4, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

class ContactSwappedStorage : public ContactTestScene, public ::testing::WithParamInterface<bool> {};

TEST_P(ContactSwappedStorage, SwappedPairsStoreNegatedNormalsAndExchangedFeatures) {
    const bool swappedPair = GetParam();
    build(Ground::Plane, {0, 0.5f, 0});
    // The flag is set or cleared explicitly, whatever the scene chose, and this has to come before
    // reset(), which takes the manifold's swapped field from it.
    pair->flags = swappedPair ? (pair->flags | kPairFlagSwapped) : (pair->flags & ~kPairFlagSwapped);
    manifold->reset();
    EXPECT_EQ(manifold->swapped, swappedPair ? 1 : 0);
    // The shapes keep the pair's order in both cases; the swap affects only what is stored for
    // each point.
    EXPECT_EQ(manifold->shapeA, objects[0].get());
    EXPECT_EQ(manifold->shapeB, objects[1].get());
    // Already of unit length and with two different components, so a changed sign or an exchange
    // of x and y can't go unnoticed.
    const Vector3 normal{0.6f, 0.8f, 0};
    manifold->addContactPoint({1, 2, 3}, normal, -0.25f, 3, 7);
    ASSERT_EQ(manifold->contactPatches.count, 1u);
    const ContactPatch& patch = manifold->contactPatches[0];
    const float sign = swappedPair ? -1.0f : 1.0f;
    // A tolerance of zero is fair because changing the sign of a float is exact.
    expectNearVector(patch.normal, {sign * 0.6f, sign * 0.8f, 0}, 0, "normal");
    EXPECT_EQ(patch.featuresA[0], swappedPair ? 7u : 3u);
    EXPECT_EQ(patch.featuresB[0], swappedPair ? 3u : 7u);
    // The position is in world space and belongs to neither shape, so it stays the same in both
    // orders.
    expectNearVector(patch.points[0], {1, 2, 3}, 0, "point");
}

INSTANTIATE_TEST_SUITE_P(Order, ContactSwappedStorage, ::testing::Bool());

// ---- the update ----

struct UpdateCase {
    const char* name;
    ContactTestScene::Ground ground;
    Vector3 boxPosition;
};

class ContactManifoldUpdate : public ContactTestScene, public ::testing::WithParamInterface<UpdateCase> {};

// Runs the scene's real contact function and compares it with points worked out by hand, then
// follows those points into the friction patch made from them in the same update.
TEST_P(ContactManifoldUpdate, ReportsTheExactPointsAndAnchorsTheFarthestPair) {
    const UpdateCase& c = GetParam();
    build(c.ground, c.boxPosition);
    const float cd = pair->contactDistance();
    ASSERT_EQ(updatePair(), 1);
    // The test's own points: the box's bottom face (on a plane all four corners; on a box the overlap).
    const float h = kContactTestHalfExtent;
    const float bottom = c.boxPosition.y - h;
    // The plane lies at height 0 and the ground box's top at h. With h = 0.5, the box on the plane
    // has bottom = gap = -0.01; in the face on face case bottom is 0.495 and gap is -0.005.
    const float gap = c.ground == Ground::Plane ? bottom : bottom - h;
    // On a box the contact area is the overlap of both faces. With h = 0.5 and the box at (0.3,
    // -0.2), x runs from max(-0.2, -0.5) = -0.2 to min(0.8, 0.5) = 0.5, and z from -0.5 to 0.3.
    const float x0 = c.ground == Ground::Plane ? c.boxPosition.x - h : std::fmax(c.boxPosition.x - h, -h);
    const float x1 = c.ground == Ground::Plane ? c.boxPosition.x + h : std::fmin(c.boxPosition.x + h, h);
    const float z0 = c.ground == Ground::Plane ? c.boxPosition.z - h : std::fmax(c.boxPosition.z - h, -h);
    const float z1 = c.ground == Ground::Plane ? c.boxPosition.z + h : std::fmin(c.boxPosition.z + h, h);
    ASSERT_EQ(manifold->contactPatches.count, 1u);
    const ContactPatch& patch = manifold->contactPatches[0];
    ASSERT_EQ(patch.pointCount, 4u);
    EXPECT_EQ(manifold->pointCount, 4u);
    expectNearVector(patch.normal, {0, 1, 0}, 1e-6f, "the normal pushes the box (shape 0) up");
    for (uint32_t k = 0; k < 4; ++k) {
        const Vector3& p = patch.points[k];
        // The reported points lie on the upper box's bottom face, not on the ground's surface, so
        // their height is bottom even where the two differ by the gap.
        EXPECT_NEAR(p.y, bottom, 1e-6f);
        EXPECT_TRUE(std::fabs(p.x - x0) < 1e-6f || std::fabs(p.x - x1) < 1e-6f) << p.x;
        EXPECT_TRUE(std::fabs(p.z - z0) < 1e-6f || std::fabs(p.z - z1) < 1e-6f) << p.z;
        // Stored separations have the contact distance already taken off, so a pair that is merely
        // within that distance still stores a negative value. ContactPointEntry::separation() adds
        // it back.
        EXPECT_NEAR(patch.separations[k], gap - cd, 1e-6f);
    }
    ASSERT_EQ(manifold->frictionPatches.count, 1u);
    const FrictionPatch& friction = manifold->frictionPatches[0];
    EXPECT_EQ(friction.state, kFrictionPatchTouched);
    // The friction patch points at the contact patch inside the manifold and holds no copy, so it
    // follows whatever the manifold stores there.
    EXPECT_EQ(friction.contactPatches, &patch);
    ASSERT_EQ(friction.anchorCount, 2);
    // The farthest pair of the rectangle's corners is a diagonal.
    Vector3 between;
    // Second index 0 selects body 0's frame. The box isn't rotated, so lengths and axes there
    // match the world's.
    friction.anchors[0][0].subtractInto(between, friction.anchors[1][0]);
    // A squared length, to match lengthSquared(). With h = 0.5 it is 1 + 1 = 2 on the plane, and
    // 0.7 * 0.7 + 0.8 * 0.8 = 1.13 for the offset boxes; a pair along one edge would give less.
    const float diagonal = (x1 - x0) * (x1 - x0) + (z1 - z0) * (z1 - z0);
    EXPECT_NEAR(between.lengthSquared(), diagonal, 1e-5f);
    // Both anchors lie on the box's bottom face in its frame.
    EXPECT_NEAR(friction.anchors[0][0].y, -h, 1e-6f);
    EXPECT_NEAR(friction.anchors[1][0].y, -h, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Grounds, ContactManifoldUpdate,
    ::testing::Values(UpdateCase{"BoxOnPlane", ContactTestScene::Ground::Plane, {0.25f, 0.49f, -0.5f}},
                      UpdateCase{"FaceOnFaceOffset", ContactTestScene::Ground::Box, {0.3f, 0.995f, -0.2f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactTestScene, ABoxAboveTheContactDistanceDoesNotTouchAndKeepsNoPatches) {
    // Leaves a gap of 0.03 under the box, which is more than the scene's contact distance.
    build(Ground::Plane, {0, 0.5f + 0.03f, 0});
    EXPECT_EQ(updatePair(), 0);
    EXPECT_EQ(manifold->contactPatches.count, 0u);
    EXPECT_EQ(manifold->frictionPatches.count, 0u);
}

TEST_F(ContactTestScene, APairWithoutAContactFunctionFindsNoContacts) {
    build(Ground::Plane, {0, 0.49f, 0});
    // The box overlaps the plane by 0.01, so it would touch; the missing function alone makes the
    // update report nothing, and it has to be handled without a call through null.
    pair->narrowPhase = nullptr;
    EXPECT_EQ(updatePair(), 0);
    EXPECT_EQ(manifold->pointCount, 0u);
}

// ---- friction patches across updates ----

// The world height of anchor k as body 1 (the plane) holds it.
float anchorHeightOnGround(const ContactManifold& manifold, uint32_t k) {
    // The ground plane's frame is a quarter turn about z at the origin: its local x is world y.
    return manifold.frictionPatches[0].anchors[k][1].x;
}

struct SeparationCase {
    const char* name;
    // Given as a multiple of the contact distance, so the cases stay on either side of the limit
    // if the scene's distance changes.
    float liftInContactDistances;
    bool survives;
};

class FrictionPatchSeparation : public ContactTestScene,
                                public ::testing::WithParamInterface<SeparationCase> {};

TEST_P(FrictionPatchSeparation, APatchIsDroppedOnceAnAnchorSeparatesByTheContactDistance) {
    const SeparationCase& c = GetParam();
    // Deep enough that even the larger lift leaves the box in contact. Otherwise the second update
    // would return 0 and there would be no fresh points to anchor to.
    const float gap = -0.03f;
    build(Ground::Plane, {0, kContactTestHalfExtent + gap, 0});
    ASSERT_EQ(updatePair(), 1);
    ASSERT_EQ(manifold->frictionPatches.count, 1u);
    const float lift = c.liftInContactDistances * pair->contactDistance();
    // The lift carries the box's anchors up while the plane's stay at -0.03, so the two halves of
    // each anchor part along the normal by exactly the lift.
    boxBody->position.y += lift;
    ASSERT_EQ(updatePair(), 1) << "the lifted box still touches";
    ASSERT_EQ(manifold->frictionPatches.count, 1u);
    // There is one friction patch in either case, so the count can't tell a kept patch from a new
    // one. The height held by the plane can: a kept anchor stays at the old gap, a fresh one is
    // taken at the box's raised bottom face.
    const float expected = c.survives ? gap : gap + lift;
    EXPECT_NEAR(anchorHeightOnGround(*manifold, 0), expected, 1e-5f);
    EXPECT_NEAR(anchorHeightOnGround(*manifold, 1), expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Lifts, FrictionPatchSeparation,
                         ::testing::Values(SeparationCase{"HalfTheDistanceKeepsTheAnchors", 0.5f, true},
                                           SeparationCase{"MoreThanTheDistanceReanchors", 1.25f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Resting bodies settle by a fraction of a millimetre from step to step; with no contact distance a patch
// whose survival asked for less than the contact distance could never last a step.
TEST_F(ContactTestScene, WithNoContactDistanceAPatchOutlastsASettlingOfAFifthOfAMillimetre) {
    const float gap = -0.001f;
    build(Ground::Plane, {0, kContactTestHalfExtent + gap, 0});
    // Has to come before the first update, so that both the making of the patch and its survival
    // check see a distance of zero.
    pair->setContactDistance(0.0f);
    ASSERT_EQ(updatePair(), 1);
    ASSERT_EQ(manifold->frictionPatches.count, 1u);
    // Fresh anchors would now lie at -0.0012 instead of -0.001, a difference twenty times the
    // tolerance of the checks below.
    boxBody->position.y -= 0.0002f;
    ASSERT_EQ(updatePair(), 1);
    ASSERT_EQ(manifold->frictionPatches.count, 1u);
    EXPECT_NEAR(anchorHeightOnGround(*manifold, 0), gap, 1e-5f) << "the anchors were kept";
    EXPECT_NEAR(anchorHeightOnGround(*manifold, 1), gap, 1e-5f);
}

struct TiltCase {
    const char* name;
    double degrees;
    bool survives;
};

class FrictionPatchTilt : public ContactTestScene, public ::testing::WithParamInterface<TiltCase> {};

// The patch holds its normal in each body's frame, so turning one body alone makes the two copies
// point apart in the world.
TEST_P(FrictionPatchTilt, APatchIsDroppedWhenTheBodiesNoLongerAgreeOnItsNormal) {
    const TiltCase& c = GetParam();
    build(Ground::Plane, {0, 0.49f, 0});
    // The scripted points and their normal don't follow the box, so its orientation is the only
    // thing that changes between the two updates.
    pair->narrowPhase = &scriptedContacts;
    manifold->swapped = 0;
    g_scriptedContacts = {{{-0.3f, -0.01f, 0}, {0, 1, 0}, -0.03f, 0, 0},
                          {{0.3f, -0.01f, 0}, {0, 1, 0}, -0.03f, 1, 0}};
    ASSERT_EQ(updatePair(), 1);
    ASSERT_EQ(manifold->frictionPatches.count, 1u);
    boxBody->orientation = aboutZ(c.degrees);
    ASSERT_EQ(updatePair(), 1);
    ASSERT_EQ(manifold->frictionPatches.count, 1u);
    // Body 0's frame holds the normal it had when the patch was made.
    const double a = c.degrees * kDegree;
    // A new patch stores the world normal (0, 1, 0) turned back by the tilt, which is (sin a, cos
    // a, 0), about (0.087, 0.996, 0) at 5 degrees. A kept patch still has the (0, 1, 0) stored
    // while the box was upright.
    const Vector3 made = c.survives
                             ? Vector3{0, 1, 0}
                             : Vector3{static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)), 0};
    expectNearVector(manifold->frictionPatches[0].bodyNormals[0], made, 1e-5f, "the body-0 normal");
}

INSTANTIATE_TEST_SUITE_P(Tilts, FrictionPatchTilt,
                         ::testing::Values(TiltCase{"OneDegreeKeepsThePatch", 1.0, true},
                                           TiltCase{"FiveDegreesReplacesIt", 5.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SlidingCase {
    const char* name;
    uint8_t rowType;
    uint8_t rowFlags;
    bool reanchored;
};

class FrictionPatchSliding : public ContactTestScene, public ::testing::WithParamInterface<SlidingCase> {};

// The box doesn't move between the updates, so nothing but the sliding mark can cause the anchors
// to be replaced.
TEST_P(FrictionPatchSliding, ASlidingPatchTakesFreshAnchorsFromTheNextContacts) {
    const SlidingCase& c = GetParam();
    build(Ground::Plane, {0, 0.49f, 0});
    pair->narrowPhase = &scriptedContacts;
    manifold->swapped = 0;
    g_scriptedContacts = {{{-0.3f, -0.01f, 0}, {0, 1, 0}, -0.03f, 0, 0},
                          {{0.3f, -0.01f, 0}, {0, 1, 0}, -0.03f, 1, 0}};
    ASSERT_EQ(updatePair(), 1);
    GenericRow row{};
    row.type = c.rowType;
    row.flags = c.rowFlags;
    // Hands the patch a solved row through its ConstraintFeedback base. The mark is set only if
    // the row is a friction row and also carries the limit flag.
    static_cast<ConstraintFeedback&>(manifold->frictionPatches[0]).receive(row);
    EXPECT_EQ(manifold->frictionPatches[0].sliding, c.reanchored ? 1 : 0);
    // Both points move outwards by 0.1 and along z by 0.1, so old and fresh anchors differ far
    // beyond the tolerance.
    g_scriptedContacts = {{{-0.4f, -0.01f, 0.1f}, {0, 1, 0}, -0.03f, 0, 0},
                          {{0.4f, -0.01f, 0.1f}, {0, 1, 0}, -0.03f, 1, 0}};
    ASSERT_EQ(updatePair(), 1);
    ASSERT_EQ(manifold->frictionPatches.count, 1u);
    const FrictionPatch& patch = manifold->frictionPatches[0];
    ASSERT_EQ(patch.anchorCount, 2);
    // Holds in both cases: taking fresh anchors also clears the mark, otherwise the patch would be
    // anchored anew in every later update.
    EXPECT_EQ(patch.sliding, 0);
    const float x = c.reanchored ? 0.4f : 0.3f;
    const float z = c.reanchored ? 0.1f : 0.0f;
    // Body 0 is the box at (0, 0.49, 0), unrotated.
    expectNearVector(patch.anchors[0][0], {-x, -0.5f, z}, 1e-6f, "anchor 1");
    expectNearVector(patch.anchors[1][0], {x, -0.5f, z}, 1e-6f, "anchor 2");
}

// The last case sets the same flag bit on a normal row, where it must not count as sliding;
// testing the bit without the row type would fail it.
INSTANTIATE_TEST_SUITE_P(
    Rows, FrictionPatchSliding,
    ::testing::Values(SlidingCase{"FrictionRowAtItsLimit", kRowContactFriction, kRowFlagFrictionLimit, true},
                      SlidingCase{"FrictionRowBelowItsLimit", kRowContactFriction, 0, false},
                      SlidingCase{"NormalRowWithTheLimitBit", kRowContactNormal, kRowFlagFrictionLimit,
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactTestScene, MarkSlidingFromACompactBlockAlsoReanchors) {
    build(Ground::Plane, {0, 0.49f, 0});
    pair->narrowPhase = &scriptedContacts;
    manifold->swapped = 0;
    // Starts with two anchors and later offers a single point, so the count of one below shows
    // that re-anchoring replaces the whole set and leaves no old second anchor behind.
    g_scriptedContacts = {{{0.2f, -0.01f, 0}, {0, 1, 0}, -0.03f, 0, 0},
                          {{-0.2f, -0.01f, 0}, {0, 1, 0}, -0.03f, 0, 0}};
    ASSERT_EQ(updatePair(), 1);
    static_cast<ConstraintFeedback&>(manifold->frictionPatches[0]).markSliding();
    g_scriptedContacts = {{{0.1f, -0.01f, 0.3f}, {0, 1, 0}, -0.03f, 0, 0}};
    ASSERT_EQ(updatePair(), 1);
    ASSERT_EQ(manifold->frictionPatches[0].anchorCount, 1);
    expectNearVector(manifold->frictionPatches[0].anchors[0][0], {0.1f, -0.5f, 0.3f}, 1e-6f,
                     "the fresh anchor");
}

struct SecondAnchorCase {
    const char* name;
    // Number of points reported in the second update; the first update reports one.
    uint32_t secondPoints;
    uint8_t anchors;
};

class FrictionPatchSecondAnchor : public ContactTestScene,
                                  public ::testing::WithParamInterface<SecondAnchorCase> {};

TEST_P(FrictionPatchSecondAnchor, OneAnchorGainsASecondWhenAPatchOfTwoPointsArrives) {
    const SecondAnchorCase& c = GetParam();
    build(Ground::Plane, {0, 0.49f, 0});
    pair->narrowPhase = &scriptedContacts;
    manifold->swapped = 0;
    g_scriptedContacts = {{{0.1f, -0.01f, 0.1f}, {0, 1, 0}, -0.03f, 0, 0}};
    ASSERT_EQ(updatePair(), 1);
    ASSERT_EQ(manifold->frictionPatches[0].anchorCount, 1);
    g_scriptedContacts.clear();
    for (uint32_t i = 0; i < c.secondPoints; ++i) {
        // The first point lands at x = -0.4 and the second at 0.4, both away from the old anchor
        // at (0.1, 0.1) in x and z, so the checks can tell which points the anchors came from.
        g_scriptedContacts.push_back(
            {{-0.4f + 0.8f * static_cast<float>(i), -0.01f, -0.2f}, {0, 1, 0}, -0.03f, i, 0});
    }
    ASSERT_EQ(updatePair(), 1);
    const FrictionPatch& patch = manifold->frictionPatches[0];
    ASSERT_EQ(patch.anchorCount, c.anchors);
    // A single new point brings no second anchor, so the patch stays where it first gripped,
    // although the contact itself has moved. With two points both anchors are taken from the new
    // ones and the old anchor isn't kept as one of them.
    if (c.anchors == 1) {
        expectNearVector(patch.anchors[0][0], {0.1f, -0.5f, 0.1f}, 1e-6f, "the old anchor stays");
    } else {
        expectNearVector(patch.anchors[0][0], {-0.4f, -0.5f, -0.2f}, 1e-6f, "anchor 1");
        expectNearVector(patch.anchors[1][0], {0.4f, -0.5f, -0.2f}, 1e-6f, "anchor 2");
    }
}

INSTANTIATE_TEST_SUITE_P(Points, FrictionPatchSecondAnchor,
                         ::testing::Values(SecondAnchorCase{"OnePointKeepsOneAnchor", 1, 1},
                                           SecondAnchorCase{"TwoPointsGiveTwo", 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactTestScene, DifferentNormalsKeepOneFrictionPatchEach) {
    build(Ground::Plane, {0, 0.49f, 0});
    pair->narrowPhase = &scriptedContacts;
    manifold->swapped = 0;
    // The third point has the first one's normal but follows a different one, so it opens a third
    // contact patch, while friction looks through the existing patches and finds the first again.
    g_scriptedContacts = {{{0, 0, 0}, {0, 1, 0}, -0.01f, 0, 0},
                          {{1, 0, 0}, {1, 0, 0}, -0.01f, 0, 0},
                          {{2, 0, 0}, {0, 1, 0}, -0.01f, 0, 0}};
    ASSERT_EQ(updatePair(), 1);
    EXPECT_EQ(manifold->contactPatches.count, 3u);
    ASSERT_EQ(manifold->frictionPatches.count, 2u) << "the third point's normal finds the first patch";
    uint32_t listed = 0;
    // Contact patches that share a friction patch are chained through next; here the first and
    // third are, and the second belongs to the other friction patch.
    for (const ContactPatch* p = manifold->frictionPatches[0].contactPatches; p != nullptr; p = p->next) {
        ++listed;
    }
    EXPECT_EQ(listed, 2u);
}

TEST_F(ContactTestScene, EveryStalePatchGoesEvenWhenTheLastOneIsSwappedIntoAGap) {
    build(Ground::Plane, {0, 0.49f, 0});
    pair->narrowPhase = &scriptedContacts;
    manifold->swapped = 0;
    // Three perpendicular normals, so that no two points can share a friction patch and the
    // survivor can be recognised by its normal.
    g_scriptedContacts = {{{0, 0, 0}, {1, 0, 0}, -0.01f, 0, 0},
                          {{0, 0, 0}, {0, 1, 0}, -0.01f, 0, 0},
                          {{0, 0, 0}, {0, 0, 1}, -0.01f, 0, 0}};
    ASSERT_EQ(updatePair(), 1);
    ASSERT_EQ(manifold->frictionPatches.count, 3u);
    // The first and last are made stale because the last moves into the gap left by the first. A
    // loop that went on to the next index without looking at slot 0 again would keep that stale
    // patch.
    manifold->frictionPatches[0].state = kFrictionPatchStale;
    manifold->frictionPatches[2].state = kFrictionPatchStale;
    g_scriptedContacts.clear();
    // With no contacts the update reports no touch, yet the middle patch is kept: losing its
    // contacts for one update isn't enough to drop a patch.
    EXPECT_EQ(updatePair(), 0);
    ASSERT_EQ(manifold->frictionPatches.count, 1u);
    expectNearVector(manifold->frictionPatches[0].worldNormal, {0, 1, 0}, 1e-6f,
                     "the patch that was not stale");
}

// ---- the point frame ----

class RotationFromXAxis : public ::testing::TestWithParam<Vector3> {};

TEST_P(RotationFromXAxis, TakesTheXAxisOntoTheNormal) {
    Vector3 n = GetParam();
    // Some parameters, such as (1, 2, 3), aren't of unit length, and the rotation is asked for a
    // unit normal.
    n.normalize();
    const Quaternion q = rotationFromXAxis(n);
    const double norm =
        std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    EXPECT_NEAR(norm, 1.0, 1e-6);
    expectNearVector(manifoldRotateByQuaternion(q, {1, 0, 0}), n, 1e-5f, "x rotated");
}

// (-1, 0, 0) is the hard case: it is opposite to x, where the rotation axis is undefined and the
// usual half-way formula gives a zero quaternion. (-1, 0.01, 0) lies next to it, where that
// formula loses precision.
INSTANTIATE_TEST_SUITE_P(Normals, RotationFromXAxis,
                         ::testing::Values(Vector3{1, 0, 0}, Vector3{-1, 0, 0}, Vector3{0, 1, 0},
                                           Vector3{0, 0, -1}, Vector3{1, 2, 3}, Vector3{-0.6f, 0, 0.8f},
                                           Vector3{-1, 0.01f, 0}, Vector3{0.3f, -0.4f, -0.5f}));

// ---- the pose cache ----

TEST(ShapePoseCacheSlots, AnObjectsSlotIsItsIndexPlusOneModulo1024) {
    struct Case {
        uint32_t index;
        uint32_t slot;
    };
    // The cases sit on both sides of the wrap: 1023 + 1 = 1024 gives slot 0, and 5000 + 1 = 5001
    // less 4 * 1024 gives 905.
    for (const Case c :
         {Case{0, 1}, Case{1, 2}, Case{1022, 1023}, Case{1023, 0}, Case{1024, 1}, Case{5000, 905}}) {
        CollisionObject object(nullptr, c.index);
        EXPECT_EQ(ShapePoseCache::slotOf(object), c.slot) << c.index;
    }
}

TEST_F(ContactTestScene, AWorldPoseIsTheBodyPoseComposedWithTheLocalPose) {
    // Two 30 degree turns about different axes. They don't commute, so rotations composed in the
    // wrong order give a different pose.
    const Quaternion bodyTurn =
        contactQuaternionProduct(aboutZ(30), Quaternion{0.2588190f, 0, 0, 0.9659258f});
    build(Ground::Plane, {1, 2, 3}, bodyTurn);
    objects[0]->localPosition = {0.5f, -0.25f, 2};
    objects[0]->localOrientation = aboutZ(-50);
    ShapePose pose;
    computeObjectWorldPose(*objects[0], pose);
    // A second model: matrices of the two rotations multiplied, the offset rotated by the body's quaternion.
    Matrix3x3 body;
    body.fromQuaternion(bodyTurn);
    Matrix3x3 local;
    local.fromQuaternion(objects[0]->localOrientation);
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
            const float expected = body.at(r, 0) * local.at(0, col) + body.at(r, 1) * local.at(1, col) +
                                   body.at(r, 2) * local.at(2, col);
            EXPECT_NEAR(pose.rotation.at(r, col), expected, 1e-6f) << r << "," << col;
        }
    }
    const Vector3 offset = manifoldRotateByQuaternion(bodyTurn, objects[0]->localPosition);
    expectNearVector(pose.position, {1 + offset.x, 2 + offset.y, 3 + offset.z}, 1e-5f, "position");
    expectNearVector(pose.bodyPosition, {1, 2, 3}, 0, "body position");
    EXPECT_EQ(pose.object, objects[0].get());
    // The static plane's pose is its local pose, its own frame standing for its body's.
    ShapePose ground;
    computeObjectWorldPose(*objects[1], ground);
    expectNearVector(ground.position, {0, 0, 0}, 0, "plane position");
    Vector3 normal;
    // A plane's normal is the x axis of its frame, which is column 0 of its rotation.
    ground.rotation.columnInto(0, normal);
    expectNearVector(normal, {0, 1, 0}, 1e-6f, "plane normal");
    // Compared byte for byte, since the two matrices should hold the same values and not merely
    // close ones.
    EXPECT_EQ(std::memcmp(&ground.bodyRotation, &ground.rotation, sizeof(Matrix3x3)), 0);
}

TEST_F(ContactTestScene, APoseIsComputedOncePerPassAndAgainAfterTheNextBegins) {
    build(Ground::Plane, {0, 1, 0});
    cache->beginPass();
    const ShapePose& first = cache->poseOf(*objects[0]);
    EXPECT_EQ(&first, &cache->entries[ShapePoseCache::slotOf(*objects[0])]);
    // Moves the body without telling the cache. Within a pass the old pose is returned, so bodies
    // must not move between beginPass() and the last use of its poses.
    boxBody->position.y = 5;
    EXPECT_EQ(cache->poseOf(*objects[0]).position.y, 1.0f) << "cached within the pass";
    cache->beginPass();
    EXPECT_EQ(cache->poseOf(*objects[0]).position.y, 5.0f) << "recomputed in the next pass";
}

TEST_F(ContactTestScene, TheSecondObjectOfASharedSlotGoesToTheScratchEntry) {
    build(Ground::Plane, {0, 1, 0});
    // An index larger by the cache size falls into the same slot. The object has no body, so its
    // world pose is just the local position set below.
    CollisionObject sharing(scene, objects[0]->index + kShapePoseCacheSize);
    sharing.localPosition = {7, 8, 9};
    cache->beginPass();
    const ShapePose* a = nullptr;
    const ShapePose* b = nullptr;
    // Both poses are needed at the same time, so the second can't simply evict the first from the
    // slot: a and b would then point at the same entry.
    cache->posesOfPair(*objects[0], sharing, a, b);
    EXPECT_EQ(a, &cache->entries[ShapePoseCache::slotOf(*objects[0])]);
    EXPECT_EQ(b, &cache->scratch);
    expectNearVector(b->position, {7, 8, 9}, 0, "scratch pose");
    expectNearVector(a->position, {0, 1, 0}, 0, "the first object's entry is kept");
    // In the same pass a partner with a slot of its own goes back to the normal entries; scratch
    // is used only on a collision.
    cache->posesOfPair(*objects[0], *objects[1], a, b);
    EXPECT_EQ(b, &cache->entries[ShapePoseCache::slotOf(*objects[1])]);
}

// ---- point handles and registered entries ----

TEST_F(ContactTestScene, PointHandlesNameTheWorldsEntriesInPointOrder) {
    build(Ground::Plane, {0, 0.49f, 0});
    pair->narrowPhase = &scriptedContacts;
    manifold->swapped = 0;
    for (uint32_t i = 0; i < 6; ++i) {
        g_scriptedContacts.push_back({{static_cast<float>(i), 0, 0}, {0, 1, 0}, -0.01f, i, 0});
    }
    ASSERT_EQ(updatePair(), 1);
    ASSERT_EQ(manifold->contactPatches.count, 2u);
    LowLevelHandle handles[6] = {};
    manifold->buildPointHandles(handles);
    ExternalEntryList& list = scene->dynamics()->externalEntries();
    ASSERT_EQ(list.count(), 6u);
    ASSERT_EQ(manifold->entries.count, 6u);
    // Each patch takes eight indices although it holds at most four points. The fifth and sixth
    // points are points 0 and 1 of patch 1, so their indices are 8 and 9, while handles and list
    // positions run on without a gap.
    const uint32_t expectedIndex[6] = {0, 1, 2, 3, 8, 9};
    for (uint32_t i = 0; i < 6; ++i) {
        // The scene's slot sits from bit 26 up and the entry's position is added to 0xF00000.
        // Positions start at 0 here because the scene is new.
        EXPECT_EQ(handles[i], (scene->slot() << 26) + 0xF00000u + i);
        EXPECT_EQ(list.at(i).object, pair.get());
        EXPECT_EQ(list.at(i).value, i);
        EXPECT_EQ(manifold->entryAt(i).index, expectedIndex[i]);
        EXPECT_EQ(manifold->entryAt(i).handle, handles[i]);
    }
    LowLevelHandle again[6] = {};
    manifold->buildPointHandles(again);
    EXPECT_EQ(list.count(), 6u) << "within one step the entries are reused";
    EXPECT_EQ(std::memcmp(handles, again, sizeof(handles)), 0);
}

TEST_F(ContactTestScene, TenThousandClearedStepsKeepTheRegisteredListBoundedAndTheHandlesCurrent) {
    build(Ground::Plane, {0, 0.49f, 0});
    ASSERT_EQ(updatePair(), 1);
    DynamicsWorld& world = *scene->dynamics();
    CollisionObject other(scene, 9);
    LowLevelHandle handles[4] = {};
    // The entry registered after this clear is only a probe: it reveals where the running position
    // stands, so the loop needn't assume that it starts at 0.
    world.clearExternalEntries();
    uint32_t nextPosition = lowLevelHandleIndex(registerExternalEntry(world, &other, 0)) + 1;
    for (uint32_t round = 0; round < 10000; ++round) {
        world.clearExternalEntries();
        // Another pair registers first in odd steps, so the positions move between steps.
        if (round % 2 == 1) {
            registerExternalEntry(world, &other, 0);
        }
        manifold->buildPointHandles(handles);
        // In odd rounds the other object takes list index 0, so this pair's entries start at 1; in
        // even rounds they start at 0.
        const uint32_t first = round % 2;
        ASSERT_EQ(world.externalEntries().count(), 4u + first) << "round " << round;
        // Each step's positions follow the last step's, consecutive within the step.
        const uint32_t start = lowLevelHandleIndex(handles[0]);
        // Clearing empties the list but doesn't restart the positions, so a handle kept from the
        // step before doesn't name an entry of this one. The mask wraps after the last position;
        // 10,000 rounds use about 45,000 of them.
        ASSERT_EQ(start, (nextPosition + first) & kExternalEntryLastPosition) << "round " << round;
        nextPosition = (start + 4) & kExternalEntryLastPosition;
        for (uint32_t i = 0; i < 4; ++i) {
            ASSERT_EQ(lowLevelHandleIndex(handles[i]), (start + i) & kExternalEntryLastPosition)
                << "round " << round;
            // The list is indexed from the start of the step while handles carry the running
            // position; find() has to translate one into the other.
            ASSERT_EQ(world.externalEntries().at(first + i).object, pair.get());
            ASSERT_EQ(world.externalEntries().find(lowLevelHandleIndex(handles[i])),
                      &world.externalEntries().at(first + i));
        }
    }
}

TEST_F(ContactTestScene, RegisteringPastTheLastHandlePositionIsRefused) {
    build(Ground::Plane, {0, 0.49f, 0});
    DynamicsWorld& world = *scene->dynamics();
    int marker = 0;
    // Inclusive, so 0x100000 entries are registered and the last handle uses position 0xFFFFF. The
    // assertion stops at the first wrong handle instead of repeating the failure a million times.
    for (uint32_t i = 0; i <= 0xFFFFFu; ++i) {
        const LowLevelHandle handle = registerExternalEntry(world, &marker, i);
        ASSERT_EQ(handle, (scene->slot() << 26) + 0xF00000u + i) << i;
    }
    // Throws away lines recorded so far, so that the single line expected below can only come from
    // the refused call.
    LogRecorder::taken();
    // Zero is the refusal value; the list must stay as it was, which the count below confirms.
    EXPECT_EQ(registerExternalEntry(world, &marker, 7), 0u);
    EXPECT_EQ(world.externalEntries().count(), 0x100000u);
    const auto lines = LogRecorder::taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, kLowLevelLogRejected);
    world.clearExternalEntries();
    // The position after 0xFFFFF wraps to 0, so the first handle after the clear equals the very
    // first one of this test.
    EXPECT_EQ(registerExternalEntry(world, &marker, 7), (scene->slot() << 26) + 0xF00000u);
}

// ---- entry operations ----

TEST_F(ContactTestScene, EntriesReportFramesSeparationsFeaturesAndImpulses) {
    const Quaternion turn = aboutZ(90);
    build(Ground::Plane, {1, 0.49f, 0}, turn);
    pair->narrowPhase = &scriptedContacts;
    pair->flags |= kPairFlagFeedback;
    manifold->swapped = 0;
    g_scriptedContacts = {{{1.5f, -0.01f, 0.25f}, {0, 1, 0}, -0.03f, 11, 22}};
    ASSERT_EQ(updatePair(), 1);
    LowLevelHandle handle = 0;
    manifold->buildPointHandles(&handle);
    const ContactPointEntry& entry = manifold->entryAt(0);
    // The scripted separation is stored as given; the entry adds the contact distance back and
    // returns the result in x.
    EXPECT_NEAR(entry.separation().x, -0.03f + pair->contactDistance(), 1e-7f);
    EXPECT_EQ(entry.featureA(), 11u);
    EXPECT_EQ(entry.featureB(), 22u);
    EXPECT_EQ(entry.body0(), boxBody);
    EXPECT_EQ(entry.body1(), nullptr);
    EXPECT_EQ(entry.staticFriction(), 0.5f);
    EXPECT_EQ(entry.dynamicFriction(), 0.4f);
    EXPECT_TRUE(entry.feedbackRequested());
    // In the box's frame (a quarter turn about z): the point and the normal turned back by -90 degrees.
    Vector3 point;
    Quaternion frame;
    entry.pointFrame(0, point, frame);
    // Relative to the box at (1, 0.49, 0) the point is (0.5, -0.5, 0.25). Turning by -90 degrees
    // about z takes (x, y) to (y, -x), which gives (-0.5, -0.5, 0.25), and takes the normal (0, 1,
    // 0) to (1, 0, 0).
    expectNearVector(point, {-0.5f, -0.5f, 0.25f}, 1e-6f, "point in the box's frame");
    expectNearVector(manifoldRotateByQuaternion(frame, {1, 0, 0}), {1, 0, 0}, 1e-6f,
                     "normal in the box's frame");
    // The plane has no body: the world frame.
    entry.pointFrame(1, point, frame);
    expectNearVector(point, {1.5f, -0.01f, 0.25f}, 0, "point in the world");
    expectNearVector(manifoldRotateByQuaternion(frame, {1, 0, 0}), {0, 1, 0}, 1e-6f, "normal in the world");
    // The impulse shows only once the writer made the feedback valid for the step.
    EXPECT_EQ(entry.normalImpulse().x, 0.0f);
    ASSERT_EQ(writeWith(false, 1.0f / 60), 1u);
    // The two values differ so that the check below shows which one is used: the normal impulse is
    // the second argument.
    static_cast<ConstraintFeedback&>(manifold->feedbackGroups[0].records[0]).reportImpulses(0.5f, 0.75f);
    EXPECT_EQ(entry.normalImpulse().x, 0.75f);
    // The record still holds 0.75; only the request is withdrawn, so the entry must look at the
    // flag on each call and not just at the record.
    pair->flags &= ~kPairFlagFeedback;
    EXPECT_EQ(entry.normalImpulse().x, 0.0f) << "without the feedback request";
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest
