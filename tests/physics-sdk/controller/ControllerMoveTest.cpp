// Controller moves against the test scene's exact sweeps, with expected positions worked out here from
// the geometry: a zero move; a drop along each up axis for both volumes; sharpness -1 reporting without
// moving; a drop onto flat ground ending one skin width above it with kCollisionDown only; a diagonal move
// into a wall giving kCollisionSides and a slide by the projected remainder, with one shape report per sweep
// that hits; a slope steeper than the limit not climbed (climbed with slope handling off, a gentle one
// climbed); standing on a steep slope slides down it; a drop onto another controller's rounded top slides off
// in the extra iterations of the down pass and reports that controller; a low ledge stepped onto, a tall one
// not; filtered positions with sharpness below 1; the actor's target only after a move that changed the
// position; a move without a query object; invalidateCache.
#include "physics-sdk/controller/Controller.h"
#include "support/ControllerTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo::physicssdk {

namespace {

constexpr float kSkin = 0.125f;

class RecordingControllerReport final : public ControllerReport {
public:
    void onShapeHit(const ShapeHitReport& hit) override { shapeHits.push_back(hit); }
    void onControllerHit(const ControllerHitReport& hit) override { controllerHits.push_back(hit); }
    std::vector<ShapeHitReport> shapeHits;
    std::vector<ControllerHitReport> controllerHits;
};

class ControllerMoveTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(world.start()); }
    void TearDown() override { EXPECT_TRUE(world.stop()); }

    // A capsule of radius 0.5 and inner height 1 (its bottom 1 below its centre), up axis y.
    CapsuleController* capsuleAt(const ExtendedVector3& at, float slopeLimit = 0.707f,
                                 float stepOffset = 0.0f) {
        CapsuleControllerDescriptor descriptor;
        descriptor.skinWidth = kSkin;
        descriptor.slopeLimit = slopeLimit;
        descriptor.stepOffset = stepOffset;
        descriptor.report = &report;
        return world.addCapsule(at, 0.5f, 1.0f, descriptor);
    }
    // A square of half size 20 in the y = height plane.
    void addGround(float height) {
        world.scene.addQuad({-20, height, -20}, {-20, height, 20}, {20, height, 20}, {20, height, -20});
    }
    // A wall in the x = at plane.
    void addWall(float at) {
        world.scene.addQuad({at, -20, -20}, {at, -20, 20}, {at, 20, 20}, {at, 20, -20});
    }
    // A plane rising towards +x at the angle (radians) through the point, as a large quad.
    void addSlope(float angle, const Vector3& through) {
        const Vector3 along{std::cos(angle) * 20.0f, std::sin(angle) * 20.0f, 0.0f};
        const Vector3 across{0.0f, 0.0f, 20.0f};
        world.scene.addQuad(
            testSub(testSub(through, along), across), testAdd(testSub(through, along), across),
            testAdd(testAdd(through, along), across), testSub(testAdd(through, along), across));
    }
    uint32_t move(Controller* controller, const Vector3& displacement, float sharpness = 1.0f,
                  float minimumDistance = 0.0f) {
        uint32_t flags = 0xDEAD;
        controller->move(displacement, kTestAllGroups, minimumDistance, flags, sharpness, nullptr);
        return flags;
    }
    const std::vector<Vector3>& targets(Controller* controller) {
        return world.scene.actorOf(controller->getActor())->targets;
    }

    ControllerTestWorld world;
    RecordingControllerReport report;
};

TEST_F(ControllerMoveTest, AZeroMoveGivesNoFlagsAndMovesNothing) {
    addGround(-1.5f);
    CapsuleController* capsule = capsuleAt({1.0, 2.0, 3.0});
    EXPECT_EQ(move(capsule, {0, 0, 0}), 0u);
    EXPECT_EQ(capsule->getPosition().x, 1.0);
    EXPECT_EQ(capsule->getPosition().y, 2.0);
    EXPECT_EQ(capsule->getPosition().z, 3.0);
    EXPECT_TRUE(targets(capsule).empty());
    EXPECT_TRUE(report.shapeHits.empty());
}

// Ground at y = 0; the capsule's bottom starts 2 above it, so the sweep hits after 2 and stops kSkin short.
TEST_F(ControllerMoveTest, ADropOntoFlatGroundStopsOneSkinWidthAboveItWithOnlyTheDownFlag) {
    addGround(0.0f);
    CapsuleController* capsule = capsuleAt({0.0, 3.0, 0.0});
    EXPECT_EQ(move(capsule, {0, -5, 0}), kCollisionDown);
    EXPECT_NEAR(capsule->getPosition().y, 1.0 + kSkin, 1e-6);
    EXPECT_EQ(capsule->getPosition().x, 0.0);
    ASSERT_EQ(targets(capsule).size(), 1u);
    EXPECT_NEAR(targets(capsule)[0].y, 1.0f + kSkin, 1e-6f);
    ASSERT_EQ(report.shapeHits.size(), 1u);
    EXPECT_NEAR(report.shapeHits[0].worldNormal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(report.shapeHits[0].worldPosition.y, 0.0, 1e-6);
    EXPECT_EQ(report.shapeHits[0].length, 5.0f);
    EXPECT_EQ(report.shapeHits[0].controller, capsule);
}

struct UpAxisCase {
    const char* name;
    uint32_t upAxis;
    bool box;
};

void PrintTo(const UpAxisCase& c, std::ostream* os) {
    *os << c.name;
}

class ControllerUpAxisTest : public ControllerMoveTest, public testing::WithParamInterface<UpAxisCase> {};

// Ground across the up axis at 0; the volume reaches 1 below its centre along that axis (the capsule's
// radius plus half its inner height, or the box's half extent), starting 3 up.
TEST_P(ControllerUpAxisTest, ADropAlongTheUpAxisLandsOneSkinWidthAboveTheGround) {
    const UpAxisCase& c = GetParam();
    auto corner = [&](float first, float second) {
        Vector3 p{0.0f, 0.0f, 0.0f};
        *p.componentAt(int((c.upAxis + 1) % 3)) = first;
        *p.componentAt(int((c.upAxis + 2) % 3)) = second;
        return p;
    };
    world.scene.addQuad(corner(-20, -20), corner(-20, 20), corner(20, 20), corner(20, -20));
    ExtendedVector3 start{0.25, -0.5, 0.75};
    start.at(c.upAxis) = 3.0;
    Controller* controller = nullptr;
    if (c.box) {
        BoxControllerDescriptor descriptor;
        descriptor.upAxis = c.upAxis;
        descriptor.skinWidth = kSkin;
        controller = world.addBox(start, {1.0f, 1.0f, 1.0f}, descriptor);
    } else {
        CapsuleControllerDescriptor descriptor;
        descriptor.upAxis = c.upAxis;
        descriptor.skinWidth = kSkin;
        controller = world.addCapsule(start, 0.5f, 1.0f, descriptor);
    }
    ASSERT_NE(controller, nullptr);
    Vector3 fall{0.0f, 0.0f, 0.0f};
    *fall.componentAt(int(c.upAxis)) = -5.0f;
    EXPECT_EQ(move(controller, fall), kCollisionDown);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(controller->getPosition()[k], k == c.upAxis ? 1.0 + kSkin : start[k]) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Axes, ControllerUpAxisTest,
                         testing::Values(UpAxisCase{"CapsuleX", 0, false}, UpAxisCase{"CapsuleY", 1, false},
                                         UpAxisCase{"CapsuleZ", 2, false}, UpAxisCase{"BoxX", 0, true},
                                         UpAxisCase{"BoxY", 1, true}, UpAxisCase{"BoxZ", 2, true}),
                         [](const testing::TestParamInfo<UpAxisCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ControllerMoveTest, SharpnessMinusOneReportsTheFlagsButLeavesControllerAndActorInPlace) {
    addGround(0.0f);
    CapsuleController* capsule = capsuleAt({0.0, 3.0, 0.0});
    EXPECT_EQ(move(capsule, {0, -5, 0}, -1.0f), kCollisionDown);
    EXPECT_EQ(capsule->getPosition().y, 3.0);
    EXPECT_EQ(capsule->getFilteredPosition().y, 3.0);
    EXPECT_TRUE(targets(capsule).empty());
}

// The capsule (radius 0.5) meets the wall at x = 1.5 when its centre reaches x = 1, after 1 / cos a along
// the direction; it stops kSkin short and slides the rest of the way along the wall's plane, the
// remainder projected (the direction's z part, not renormalised).
TEST_F(ControllerMoveTest, ADiagonalMoveIntoAWallSlidesByTheProjectedRemainderWithOneReportPerHittingSweep) {
    addWall(1.5f);
    CapsuleController* capsule = capsuleAt({0.0, 0.0, 0.0});
    const Vector3 d{2.0f, 0.0f, 1.0f};
    EXPECT_EQ(move(capsule, d), kCollisionSides);

    const double length = std::sqrt(5.0);
    const double ux = 2.0 / length;
    const double uz = 1.0 / length;
    const double hit = 1.0 / ux;
    const double advanced = hit - kSkin;
    const double rest = length - advanced;
    EXPECT_NEAR(capsule->getPosition().x, ux * advanced, 1e-5);
    EXPECT_NEAR(capsule->getPosition().z, uz * advanced + uz * rest, 1e-5);
    EXPECT_EQ(capsule->getPosition().y, 0.0);

    ASSERT_EQ(report.shapeHits.size(), 1u);
    const ShapeHitReport& r = report.shapeHits[0];
    EXPECT_NEAR(r.direction.x, ux, 1e-6);
    EXPECT_NEAR(r.direction.z, uz, 1e-6);
    EXPECT_NEAR(r.length, length, 1e-6);
    EXPECT_NEAR(r.worldNormal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(r.worldPosition.x, 1.5, 1e-5);
    EXPECT_EQ(r.shape, world.scene.order[0]);
}

// Side and down sweeps each hit once: the wall during the side pass, the ground during the down pass.
TEST_F(ControllerMoveTest, ASlideAlongAWallAndThenOntoTheFloorReportsEachHittingSweepOnce) {
    addWall(1.5f);
    addGround(-2.0f);
    CapsuleController* capsule = capsuleAt({0.0, 0.0, 0.0});
    EXPECT_EQ(move(capsule, {2.0f, -3.0f, 1.0f}), kCollisionSides | kCollisionDown);
    ASSERT_EQ(report.shapeHits.size(), 2u);
    const double side = std::sqrt(5.0);
    EXPECT_NEAR(report.shapeHits[0].length, side, 1e-6);
    EXPECT_NEAR(report.shapeHits[0].direction.x, 2.0 / side, 1e-6);
    EXPECT_EQ(report.shapeHits[1].length, 3.0f);
    EXPECT_EQ(report.shapeHits[1].direction.y, -1.0f);
    EXPECT_NEAR(report.shapeHits[1].worldNormal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(capsule->getPosition().y, -1.0 + kSkin, 1e-5);
}

struct SlopeCase {
    const char* name;
    float angleDegrees;
    float slopeLimit;
    bool climbs;
};

void PrintTo(const SlopeCase& c, std::ostream* os) {
    *os << c.name;
}

class ControllerSlopeTest : public ControllerMoveTest, public testing::WithParamInterface<SlopeCase> {};

// A slope rising towards +x from x = 1.5 at the capsule's foot; the move goes 2 along +x.
TEST_P(ControllerSlopeTest, ASideMoveIntoASlopeClimbsItOnlyWhenItIsNotTooSteep) {
    const SlopeCase& c = GetParam();
    const float angle = c.angleDegrees * 3.14159265358979f / 180.0f;
    addSlope(angle, {1.5f, -1.0f, 0.0f});
    CapsuleController* capsule = capsuleAt({0.0, 0.0, 0.0}, c.slopeLimit);
    const uint32_t flags = move(capsule, {2.0f, 0.0f, 0.0f});
    EXPECT_NE(flags & kCollisionSides, 0u);
    if (c.climbs) {
        EXPECT_GT(capsule->getPosition().y, 0.1);
    } else {
        // The constrained rerun stops where the lower sphere meets the slope, kSkin short along x.
        const Vector3 normal{-std::sin(angle), std::cos(angle), 0.0f};
        const Vector3 deepest = testSub(Vector3{0.0f, -0.5f, 0.0f}, testScale(normal, 0.5f));
        const double gap = testSub(deepest, Vector3{1.5f, -1.0f, 0.0f}).dot(normal);
        EXPECT_EQ(capsule->getPosition().y, 0.0);
        EXPECT_NEAR(capsule->getPosition().x, gap / std::sin(double(angle)) - kSkin, 1e-5);
    }
    // One report, from the first run's first side sweep: the slides hit nothing, the rerun reports nothing.
    EXPECT_EQ(report.shapeHits.size(), 1u);
    for (const ShapeHitReport& hit : report.shapeHits) {
        EXPECT_NEAR(hit.worldNormal.y, std::cos(angle), 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Slopes, ControllerSlopeTest,
                         testing::Values(SlopeCase{"TooSteep", 60.0f, 0.707f, false},
                                         SlopeCase{"TooSteepWithSlopeHandlingOff", 60.0f, 0.0f, true},
                                         SlopeCase{"Gentle", 30.0f, 0.707f, true}),
                         [](const testing::TestParamInfo<SlopeCase>& info) {
                             return std::string(info.param.name);
                         });

// Over a 60-degree slope rising towards +x, whose plane lies 0.25 beyond the capsule's lower sphere (so
// a vertical fall meets it after 0.25 / cos 60): the first run finds the slope too steep, the constrained
// rerun falls straight down onto it and stops one skin width short, without being pushed along it.
TEST_F(ControllerMoveTest, AFallOntoASlopeTooSteepToStandOnStopsOnItStraightBelow) {
    const float angle = 60.0f * 3.14159265358979f / 180.0f;
    const Vector3 normal{-std::sin(angle), std::cos(angle), 0.0f};
    const float gap = 0.25f;
    addSlope(angle, testSub(Vector3{0.0f, -0.5f, 0.0f}, testScale(normal, 0.5f + gap)));
    CapsuleController* capsule = capsuleAt({0.0, 0.0, 0.0});
    EXPECT_EQ(move(capsule, {0.0f, -1.0f, 0.0f}), kCollisionDown);
    const double fall = gap / std::cos(double(angle));
    EXPECT_NEAR(capsule->getPosition().y, -(fall - kSkin), 1e-5);
    EXPECT_EQ(capsule->getPosition().x, 0.0);
    EXPECT_EQ(capsule->getPosition().z, 0.0);
    ASSERT_EQ(report.shapeHits.size(), 1u); // the first run's down pass; the rerun reports nothing
}

// The other capsule's top sphere is centred at (0, 0.5, 0); the mover's bottom sphere starts at
// (0.3, 2.5, 0) and first touches it when their centres are 1 apart.
TEST_F(ControllerMoveTest, ADropOntoAnotherControllersTopSlidesOffItInTheDownPassesExtraIterations) {
    CapsuleController* below = capsuleAt({0.0, 0.0, 0.0});
    CapsuleController* mover = capsuleAt({0.3, 3.0, 0.0});
    const uint32_t flags = move(mover, {0.0f, -5.0f, 0.0f});
    EXPECT_EQ(flags, kCollisionDown);
    // One sweep would leave it kSkin above the first contact, straight above its start.
    const double firstContact = 1.0 + std::sqrt(1.0 - 0.09);
    EXPECT_LT(mover->getPosition().y, firstContact);
    EXPECT_GT(mover->getPosition().x, 1.0);
    ASSERT_EQ(report.controllerHits.size(), 1u);
    EXPECT_EQ(report.controllerHits[0].controller, mover);
    EXPECT_EQ(report.controllerHits[0].other, below);
    EXPECT_TRUE(report.shapeHits.empty());
}

struct LedgeCase {
    const char* name;
    float ledgeHeight;
    uint32_t flags;
    double x, y; // where the capsule ends
};

void PrintTo(const LedgeCase& c, std::ostream* os) {
    *os << c.name;
}

class ControllerLedgeTest : public ControllerMoveTest, public testing::WithParamInterface<LedgeCase> {};

// Standing on the ground (centre 1 + kSkin up) with step offset 0.5, walking 1.5 towards a box ledge
// whose face is at x = 1: the up pass lifts by the step, the side pass passes over a low ledge and the
// down pass lands on it (kSkin above its top); a ledge taller than the capsule stops it kSkin short of
// its face and the down pass puts it back on the ground.
TEST_P(ControllerLedgeTest, ALedgeLowerThanTheStepOffsetIsSteppedOntoAndATallOneStopsTheCharacter) {
    const LedgeCase& c = GetParam();
    addGround(0.0f);
    world.scene.addBox({3.0f, c.ledgeHeight * 0.5f, 0.0f}, {2.0f, c.ledgeHeight * 0.5f, 2.0f});
    CapsuleController* capsule = capsuleAt({0.0, 1.0 + kSkin, 0.0}, 0.707f, 0.5f);
    EXPECT_EQ(move(capsule, {1.5f, -0.125f, 0.0f}), c.flags);
    EXPECT_NEAR(capsule->getPosition().x, c.x, 1e-5);
    EXPECT_NEAR(capsule->getPosition().y, c.y, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Ledges, ControllerLedgeTest,
                         testing::Values(LedgeCase{"Low", 0.25f, kCollisionDown, 1.5, 0.25 + 1.0 + kSkin},
                                         LedgeCase{"Tall", 2.5f, kCollisionSides | kCollisionDown,
                                                   1.0 - 0.5 - kSkin, 1.0 + kSkin}),
                         [](const testing::TestParamInfo<LedgeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ControllerMoveTest, ASharpnessBelowOneSmoothsOnlyTheUpCoordinateOfTheFilteredPosition) {
    CapsuleController* capsule = capsuleAt({0.0, 4.0, 0.0});
    move(capsule, {1.0f, -2.0f, 0.0f}, 0.25f);
    EXPECT_EQ(capsule->getPosition().y, 2.0);
    EXPECT_EQ(capsule->getFilteredPosition().y, 0.75 * 4.0 + 0.25 * 2.0);
    EXPECT_EQ(capsule->getFilteredPosition().x, 1.0);
    move(capsule, {0.0f, -2.0f, 0.0f}, -0.5f); // reports only, but still smooths towards where it is
    EXPECT_EQ(capsule->getPosition().y, 2.0);
    EXPECT_EQ(capsule->getFilteredPosition().y, 0.5 * 3.5 + 0.5 * 2.0);
    move(capsule, {0.0f, -1.0f, 0.0f}, 1.0f);
    EXPECT_EQ(capsule->getPosition().y, 1.0);
    EXPECT_EQ(capsule->getFilteredPosition().y, 1.0); // the position, the smoothed value kept aside
    EXPECT_EQ(capsule->filteredUp, 2.75);
}

TEST_F(ControllerMoveTest, TheActorFollowsOnlyMovesThatChangedThePosition) {
    addWall(1.0f + kSkin + 0.5f);
    CapsuleController* capsule = capsuleAt({0.0, 0.0, 0.0});
    move(capsule, {0.5f, 0.0f, 0.0f});
    ASSERT_EQ(targets(capsule).size(), 1u);
    EXPECT_NEAR(targets(capsule)[0].x, 0.5f, 1e-6f);
    move(capsule, {1.0f, 0.0f, 0.0f}); // already one skin width from the wall
    EXPECT_EQ(move(capsule, {1.0f, 0.0f, 0.0f}), kCollisionSides);
    EXPECT_EQ(targets(capsule).size(), 2u);
}

TEST_F(ControllerMoveTest, WithoutAQueryObjectAMoveDoesNothing) {
    addGround(0.0f);
    CapsuleController* capsule = capsuleAt({0.0, 3.0, 0.0});
    setSdkRootSlot(nullptr);
    EXPECT_EQ(move(capsule, {0, -5, 0}), 0xDEADu);
    EXPECT_EQ(capsule->getPosition().y, 3.0);
    setSdkRootSlot(&world.query);
    EXPECT_EQ(move(capsule, {0, -5, 0}), kCollisionDown);
}

TEST_F(ControllerMoveTest, AfterInvalidateCacheAMoveInsideTheOldCacheGathersTheSceneAgain) {
    addGround(0.0f);
    CapsuleController* capsule = capsuleAt({0.0, 3.0, 0.0});
    auto staticQueries = [&] {
        uint32_t n = 0;
        for (const TestOverlapQuery& q : world.scene.queries) {
            n += q.filter == kShapeFilterStatic;
        }
        return n;
    };
    move(capsule, {0.1f, 0.0f, 0.0f});
    const uint32_t first = staticQueries();
    EXPECT_EQ(first, 1u);
    move(capsule, {-0.1f, 0.0f, 0.0f});
    EXPECT_EQ(staticQueries(), first);
    capsule->invalidateCache();
    move(capsule, {0.1f, 0.0f, 0.0f});
    EXPECT_EQ(staticQueries(), first + 1);
}

} // namespace

} // namespace vireo::physicssdk
