// The controllers' closest-hit search and its twelve pair tests, against the exact test sweeps: for each
// mover (box, capsule) and record kind, a head-on approach along x whose distance, normal and world point
// the test works out from the shapes' sizes (gap between surfaces; the point on the obstacle at impact, or
// on the mover at its start for the tests that sweep the obstacle the other way); overlapping at the start
// is a hit at 0 only for box against box, and no hit for spheres and capsules; an earlier record wins a
// tie; no records leave the contact empty; a mesh hit names its triangle's place in the cache, remembers
// it per pass as the next sweep's first triangle, and hands a box mover's edge triangles over.
#include "physics-sdk/controller/Controller.h"
#include "physics-sdk/controller/ControllerSweepTest.h"
#include "support/ControllerTestScene.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace vireo::physicssdk {

namespace {

// Everything sits this far out on x, so the records' offsets matter.
constexpr double kFar = 1000.0;

enum class Obstacle { UserBox, UserCapsule, Wall, Box, Sphere, Capsule };

class ControllerSweepsFixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(world.start()); }
    void TearDown() override { EXPECT_TRUE(world.stop()); }

    ControllerCore* makeMover(bool box, const ExtendedVector3& at) {
        BoxControllerDescriptor boxDescriptor;
        boxDescriptor.skinWidth = 0.1f;
        CapsuleControllerDescriptor capsuleDescriptor;
        capsuleDescriptor.skinWidth = 0.1f;
        if (box) {
            return world.addBox(at, {0.5f, 0.5f, 0.5f}, boxDescriptor);
        }
        return world.addCapsule(at, 0.5f, 1.0f, capsuleDescriptor);
    }

    // One obstacle whose near surface faces the mover at x = kFar + 2.5 (kFar + 3 for the wall).
    void addObstacle(Obstacle kind) {
        const float x = static_cast<float>(kFar + 3.0);
        switch (kind) {
        case Obstacle::UserBox:
            otherBox = world.addBox({kFar + 3.0, 0.0, 0.0}, {0.5f, 0.5f, 0.5f});
            break;
        case Obstacle::UserCapsule:
            otherCapsule = world.addCapsule({kFar + 3.0, 0.0, 0.0}, 0.5f, 1.0f);
            break;
        case Obstacle::Wall:
            world.scene.addQuad({x, -4, -4}, {x, -4, 4}, {x, 4, 4}, {x, 4, -4});
            break;
        case Obstacle::Box:
            world.scene.addBox({x, 0, 0}, {0.5f, 0.5f, 0.5f});
            break;
        case Obstacle::Sphere:
            world.scene.addSphere({x, 0, 0}, 0.5f);
            break;
        case Obstacle::Capsule:
            world.scene.addCapsule({x, 0, 0}, 0.5f, 1.0f);
            break;
        }
    }

    // The other controllers as the move would pass them: world bounds of boxes, segments of capsules.
    MoveContext context(ControllerCore* mover) {
        boxes.clear();
        boxCores.clear();
        capsules.clear();
        capsuleCores.clear();
        for (uint32_t i = 0; i < world.manager->controllerCount(); ++i) {
            ControllerCore* other = world.manager->coreAt(i);
            if (other == mover) {
                continue;
            }
            if (other->kind == kControllerKindBox) {
                ExtendedBox bounds;
                other->worldBounds(bounds);
                boxes.push_back(bounds);
                boxCores.push_back(other);
            } else {
                const auto* capsule = static_cast<CapsuleController*>(other);
                CapsuleObstacle obstacle{other->position, other->position, capsule->getRadius()};
                obstacle.start.y -= capsule->getHeight() * 0.5;
                obstacle.end.y += capsule->getHeight() * 0.5;
                capsules.push_back(obstacle);
                capsuleCores.push_back(other);
            }
        }
        MoveContext c{&world.scene, mover, {}, {}, kTestAllGroups, 0.0f, nullptr};
        c.boxObstacles = BoxObstacles{boxes.data(), boxCores.data(), static_cast<uint32_t>(boxes.size())};
        c.capsuleObstacles =
            CapsuleObstacles{capsules.data(), capsuleCores.data(), static_cast<uint32_t>(capsules.size())};
        return c;
    }

    // Gathers around the mover and searches along direction with the given limit.
    bool search(ControllerCore* mover, const Vector3& direction, float limit, SweptContact& contact) {
        ControllerSweepTest& sweep = mover->sweepTest;
        sweep.utility = &world.query;
        sweep.skinWidth = mover->skinWidth;
        sweep.upAxis = mover->upAxis;
        const ExtendedBox around{{mover->position.x - 2.0, -2.0, -2.0}, {mover->position.x + 2.0, 2.0, 2.0}};
        sweep.updateTouchedGeometry(context(mover), mover->volume(), around);
        contact = SweptContact{};
        contact.distance = limit;
        contact.triangleIndex = 12345;
        return sweep.findClosestHit(contact, mover->volume(), mover->position, direction);
    }

    ControllerTestWorld world;
    BoxController* otherBox = nullptr;
    CapsuleController* otherCapsule = nullptr;
    std::vector<ExtendedBox> boxes;
    std::vector<ControllerCore*> boxCores;
    std::vector<CapsuleObstacle> capsules;
    std::vector<ControllerCore*> capsuleCores;
};

struct PairCase {
    const char* name;
    bool boxMover;
    Obstacle obstacle;
    TouchedKind kind;
    float distance; // the gap between the surfaces along x
    double pointX;  // relative to kFar
};

void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name;
}

class PairTestTest : public ControllerSweepsFixture, public testing::WithParamInterface<PairCase> {};

TEST_P(PairTestTest, AHeadOnApproachHitsAtTheGapWithTheNormalFacingTheMover) {
    const PairCase& c = GetParam();
    ControllerCore* mover = makeMover(c.boxMover, {kFar, 0.0, 0.0});
    addObstacle(c.obstacle);
    SweptContact contact;
    ASSERT_TRUE(search(mover, Vector3{1, 0, 0}, 10.0f, contact));
    ASSERT_NE(contact.touched, nullptr);
    EXPECT_EQ(contact.touched->kind, c.kind);
    EXPECT_NEAR(contact.distance, c.distance, 1e-5f);
    EXPECT_NEAR(contact.normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(contact.normal.y, 0.0f, 1e-5f);
    EXPECT_NEAR(contact.normal.z, 0.0f, 1e-5f);
    EXPECT_NEAR(contact.worldPoint.x, kFar + c.pointX, 1e-4);
    EXPECT_NEAR(contact.worldPoint.y, 0.0, 0.5 + 1e-4); // anywhere on the contact face or line
    EXPECT_NEAR(contact.worldPoint.z, 0.0, 1e-4);
    EXPECT_EQ(contact.triangleIndex == kNoTriangle, c.kind != kTouchedMesh);
}

// Box against box, sphere or capsule: the near surfaces are 2 apart. The tests that sweep the obstacle
// against the box the other way report the box's point closest to the obstacle at the mover's start.
INSTANTIATE_TEST_SUITE_P(
    Table, PairTestTest,
    testing::Values(PairCase{"BoxVsUserBox", true, Obstacle::UserBox, kTouchedUserBox, 2.0f, 2.5},
                    PairCase{"BoxVsUserCapsule", true, Obstacle::UserCapsule, kTouchedUserCapsule, 2.0f, 0.5},
                    PairCase{"BoxVsMesh", true, Obstacle::Wall, kTouchedMesh, 2.5f, 3.0},
                    PairCase{"BoxVsBox", true, Obstacle::Box, kTouchedBox, 2.0f, 2.5},
                    PairCase{"BoxVsSphere", true, Obstacle::Sphere, kTouchedSphere, 2.0f, 2.5},
                    PairCase{"BoxVsCapsule", true, Obstacle::Capsule, kTouchedCapsule, 2.0f, 0.5},
                    PairCase{"CapsuleVsUserBox", false, Obstacle::UserBox, kTouchedUserBox, 2.0f, 2.5},
                    PairCase{"CapsuleVsUserCapsule", false, Obstacle::UserCapsule, kTouchedUserCapsule, 2.0f,
                             0.5},
                    PairCase{"CapsuleVsMesh", false, Obstacle::Wall, kTouchedMesh, 2.5f, 3.0},
                    PairCase{"CapsuleVsBox", false, Obstacle::Box, kTouchedBox, 2.0f, 2.5},
                    PairCase{"CapsuleVsSphere", false, Obstacle::Sphere, kTouchedSphere, 2.0f, 0.5},
                    PairCase{"CapsuleVsCapsule", false, Obstacle::Capsule, kTouchedCapsule, 2.0f, 0.5}),
    [](const testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

TEST_P(PairTestTest, AnObstacleBeyondTheLimitIsNotHit) {
    const PairCase& c = GetParam();
    ControllerCore* mover = makeMover(c.boxMover, {kFar, 0.0, 0.0});
    addObstacle(c.obstacle);
    SweptContact contact;
    EXPECT_FALSE(search(mover, Vector3{1, 0, 0}, c.distance * 0.99f, contact));
    EXPECT_EQ(contact.touched, nullptr);
    EXPECT_EQ(contact.triangleIndex, kNoTriangle);
}

struct OverlapCase {
    const char* name;
    bool boxMover;
    Obstacle obstacle;
    bool hit;
};

void PrintTo(const OverlapCase& c, std::ostream* os) {
    *os << c.name;
}

class StartOverlapTest : public ControllerSweepsFixture, public testing::WithParamInterface<OverlapCase> {};

// The obstacle is moved onto the mover (its near surface 0.25 inside it).
TEST_P(StartOverlapTest, OverlappingAtTheStartIsAHitAtZeroOnlyBetweenBoxes) {
    const OverlapCase& c = GetParam();
    ControllerCore* mover = makeMover(c.boxMover, {kFar + 2.25, 0.0, 0.0});
    addObstacle(c.obstacle);
    SweptContact contact;
    EXPECT_EQ(search(mover, Vector3{1, 0, 0}, 10.0f, contact), c.hit);
    if (c.hit) {
        EXPECT_EQ(contact.distance, 0.0f);
    } else {
        EXPECT_EQ(contact.touched, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StartOverlapTest,
                         testing::Values(OverlapCase{"BoxInUserBox", true, Obstacle::UserBox, true},
                                         OverlapCase{"BoxInBox", true, Obstacle::Box, true},
                                         OverlapCase{"BoxInSphere", true, Obstacle::Sphere, false},
                                         OverlapCase{"BoxInCapsule", true, Obstacle::Capsule, false},
                                         OverlapCase{"BoxInUserCapsule", true, Obstacle::UserCapsule, false},
                                         OverlapCase{"CapsuleInBox", false, Obstacle::Box, false},
                                         OverlapCase{"CapsuleInUserBox", false, Obstacle::UserBox, false},
                                         OverlapCase{"CapsuleInSphere", false, Obstacle::Sphere, false},
                                         OverlapCase{"CapsuleInCapsule", false, Obstacle::Capsule, false}),
                         [](const testing::TestParamInfo<OverlapCase>& info) {
                             return std::string(info.param.name);
                         });

using ControllerSweepsTest = ControllerSweepsFixture;

TEST_F(ControllerSweepsTest, WithoutRecordsTheContactStaysEmpty) {
    ControllerCore* mover = makeMover(false, {0.0, 0.0, 0.0});
    SweptContact contact;
    EXPECT_FALSE(search(mover, Vector3{1, 0, 0}, 10.0f, contact));
    EXPECT_EQ(contact.touched, nullptr);
    EXPECT_EQ(contact.triangleIndex, kNoTriangle);
    EXPECT_EQ(contact.distance, 10.0f);
}

TEST_F(ControllerSweepsTest, OfTwoRecordsHitAtTheSameDistanceTheEarlierWins) {
    ControllerCore* mover = makeMover(true, {0.0, 0.0, 0.0});
    TestPhysicsShape& first = world.scene.addBox({2.0f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.5f});
    world.scene.addBox({2.0f, 0.0f, -0.5f}, {0.5f, 0.5f, 0.5f});
    SweptContact contact;
    ASSERT_TRUE(search(mover, Vector3{1, 0, 0}, 10.0f, contact));
    EXPECT_EQ(contact.distance, 1.0f);
    EXPECT_EQ(contact.touched->user, &first);
}

TEST_F(ControllerSweepsTest, TheClosestOfSeveralRecordsWins) {
    ControllerCore* mover = makeMover(false, {0.0, 0.0, 0.0});
    world.scene.addSphere({1.9f, 0.0f, 0.0f}, 0.25f);
    TestPhysicsShape& nearer = world.scene.addBox({1.5f, 0.0f, 0.0f}, {0.25f, 0.25f, 0.25f});
    world.scene.addCapsule({1.8f, 0.0f, 0.0f}, 0.25f, 0.5f);
    SweptContact contact;
    ASSERT_TRUE(search(mover, Vector3{1, 0, 0}, 10.0f, contact));
    EXPECT_EQ(contact.touched->user, &nearer);
    EXPECT_NEAR(contact.distance, 0.75f, 1e-6f);
}

TEST_F(ControllerSweepsTest, AMeshHitNamesItsTrianglesPlaceInTheCacheAndIsTriedFirstNextTimeInThatPass) {
    ControllerCore* mover = makeMover(false, {0.0, 0.0, -0.3});
    // A floor off to the side (two triangles, gathered first), then the wall ahead.
    world.scene.addQuad({-1.5f, -1.9f, -1.5f}, {-1.5f, -1.9f, 1.5f}, {-1.2f, -1.9f, 1.5f},
                        {-1.2f, -1.9f, -1.5f});
    world.scene.addQuad({1.5f, -4, -4}, {1.5f, -4, 4}, {1.5f, 4, 4}, {1.5f, 4, -4});
    SweptContact contact;
    // The first search fills the cache, which puts the pass index back at the up pass.
    ASSERT_TRUE(search(mover, Vector3{1, 0, 0}, 10.0f, contact));
    // The hit at (1.5, 0, -0.3) lies in the wall's second triangle (z below y in its y-z corners).
    EXPECT_EQ(contact.triangleIndex, 3u);
    EXPECT_NEAR(contact.distance, 1.0f, 1e-6f);
    EXPECT_EQ(mover->sweepTest.cachedTriangle[kPassUp], 1u);

    mover->sweepTest.passIndex = kPassDown;
    ASSERT_TRUE(search(mover, Vector3{1, 0, 0}, 10.0f, contact));
    EXPECT_EQ(world.query.lastHint, 0u);
    EXPECT_EQ(mover->sweepTest.cachedTriangle[kPassDown], 1u);
    ASSERT_TRUE(search(mover, Vector3{1, 0, 0}, 10.0f, contact));
    EXPECT_EQ(world.query.lastHint, 1u); // the wall's second triangle first
    EXPECT_EQ(mover->sweepTest.cachedTriangle[kPassSide], 0u);
}

TEST_F(ControllerSweepsTest, ACachedTriangleBeyondTheRecordsCountIsNotUsedAsTheHint) {
    ControllerCore* mover = makeMover(true, {0.0, 0.0, 0.0});
    world.scene.addQuad({1.5f, -4, -4}, {1.5f, -4, 4}, {1.5f, 4, 4}, {1.5f, 4, -4});
    ControllerSweepTest& sweep = mover->sweepTest;
    sweep.utility = &world.query;
    sweep.skinWidth = 0.1f;
    sweep.updateTouchedGeometry(context(mover), mover->volume(), ExtendedBox{{-2, -2, -2}, {2, 2, 2}});
    sweep.cachedTriangle[kPassUp] = 5; // past the wall's two triangles
    SweptContact contact{};
    contact.distance = 10.0f;
    ASSERT_TRUE(sweep.findClosestHit(contact, mover->volume(), mover->position, Vector3{1, 0, 0}));
    EXPECT_EQ(world.query.lastHint, 0u);
    // A box mover hands its edge triangles over with the run.
    EXPECT_EQ(world.query.lastEdges, &sweep.edgeTriangles.begin[0].a.x);
    EXPECT_EQ(world.query.lastFlags, sweep.triangleFlags.begin);
}

} // namespace

} // namespace vireo::physicssdk
