// Covers the spring-damper effector: the spring's and the damper's piecewise-linear forces as tables against
// the test's own rendering of the rules (saturation at both ends, the rest distance taking the compression
// branch, zero maxima giving nothing); world anchors kept in the bodies' mass frames and given back; the
// saved descriptor; apply pulling two stretched bodies together by F dt each along the line (their velocity
// changes computed by the test) and leaving sleeping or kinematic bodies alone, with a table of the two
// sides (awake, asleep, kinematic or the world) where the other body still takes its share; a table of
// distances and speeds through apply (all maxima 0 and the rest distance applying nothing, the ramps and
// saturations of spring and damper); a released body forgotten by its effector.

#include "physics-sdk/scenecore/SpringDamperEffector.h"
#include "GeometryTestScene.h"

#include <cmath>

namespace vireo::physicssdk::geometrytest {
namespace {

class SpringDamperEffectorTest : public GeometryTestScene {
protected:
    SpringDamperEffector* makeEffector() {
        SpringDamperEffector* effector = scene->createEffector();
        created.push_back(effector);
        return effector;
    }
    void TearDown() override {
        for (SpringDamperEffector* effector : created) {
            scene->removeEffector(effector);
            effector->release();
        }
        GeometryTestScene::TearDown();
    }
    std::vector<SpringDamperEffector*> created;
};

// The spring rule written out: negative pulls together.
double modelSpring(double d, double cs, double rest, double ss, double maxC, double maxS) {
    if (d > rest) {
        return maxS > 0 ? (d < ss ? -maxS * (d - rest) / (ss - rest) : -maxS) : 0.0;
    }
    return maxC > 0 ? (d > cs ? maxC * (d - rest) / (cs - rest) : maxC) : 0.0;
}

double modelDamper(double u, double cv, double sv, double maxC, double maxS) {
    if (u > 0) {
        return maxS > 0 ? (u < sv ? -u * maxS / sv : -maxS) : 0.0;
    }
    return maxC > 0 ? (u > cv ? u * maxC / cv : maxC) : 0.0;
}

TEST_F(SpringDamperEffectorTest, TheSpringAndDamperFollowTheirPiecewiseRules) {
    SpringDamperEffector* effector = makeEffector();
    effector->setLinearSpring(0.5f, 1.0f, 2.0f, 30.0f, 20.0f);
    effector->setLinearDamper(-4.0f, 4.0f, 8.0f, 6.0f);
    for (float d : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f}) {
        EXPECT_NEAR(effector->springForce(d), modelSpring(d, 0.5, 1.0, 2.0, 30.0, 20.0), 1e-5) << d;
    }
    EXPECT_EQ(effector->springForce(1.0f), 0.0f); // the rest distance: compression branch at d = rest
    for (float u : {-8.0f, -4.0f, -2.0f, 0.0f, 1.0f, 4.0f, 9.0f}) {
        EXPECT_NEAR(effector->dampingForce(u), modelDamper(u, -4.0, 4.0, 8.0, 6.0), 1e-5) << u;
    }
    effector->setLinearSpring(0.5f, 1.0f, 2.0f, 0.0f, 0.0f);
    effector->setLinearDamper(-4.0f, 4.0f, 0.0f, 0.0f);
    for (float d : {0.0f, 3.0f}) {
        EXPECT_EQ(effector->springForce(d), 0.0f);
        EXPECT_EQ(effector->dampingForce(d - 1.5f), 0.0f);
    }
}

TEST_F(SpringDamperEffectorTest, AnchorsAreKeptInTheMassFramesAndSavedAsWorldPoints) {
    RigidBodyCore* a = makeBody(awakeDescriptor());
    const float h = std::sqrt(0.5f);
    a->setMassPose(Quaternion{0.0f, 0.0f, h, h}, Vector3{1.0f, 0.0f, 0.0f});
    SpringDamperEffector* effector = makeEffector();
    effector->setBodies(a, Vector3{1.0f, 2.0f, 0.0f}, nullptr, Vector3{5.0f, 5.0f, 5.0f});
    // (0, 2, 0) from the mass origin, turned back by the quarter turn about z: (2, 0, 0) in the mass frame.
    EXPECT_NEAR(effector->anchor0.x, 2.0f, 1e-6f);
    EXPECT_NEAR(effector->anchor0.y, 0.0f, 1e-6f);
    EXPECT_EQ(effector->anchor1.x, 5.0f);
    effector->setLinearSpring(0.1f, 0.2f, 0.3f, 0.4f, 0.5f);
    effector->setLinearDamper(0.6f, 0.7f, 0.8f, 0.9f);
    SpringDamperSettings saved;
    effector->saveToDescriptor(saved);
    EXPECT_NEAR(saved.worldAnchor0.y, 2.0f, 1e-6f);
    EXPECT_EQ(saved.worldAnchor1.z, 5.0f);
    EXPECT_EQ(saved.restDistance, 0.2f);
    EXPECT_EQ(saved.maxStretchDamping, 0.9f);
}

TEST_F(SpringDamperEffectorTest, ApplyPullsStretchedBodiesTogetherByTheForceTimesTheStep) {
    RigidBodyCore* a = makeBody(awakeDescriptor()); // inverse mass 0.5
    RigidBodyCore* b = makeBody(awakeDescriptor());
    a->setMassPose(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, Vector3{0.0f, 0.0f, 0.0f});
    b->setMassPose(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, Vector3{3.0f, 0.0f, 0.0f});
    a->linearVelocity.setZero();
    b->linearVelocity.setZero();
    a->angularVelocity.setZero();
    b->angularVelocity.setZero();
    scene->setTimeStep(0.1f);
    SpringDamperEffector* effector = makeEffector();
    effector->setBodies(a, Vector3{0.0f, 0.0f, 0.0f}, b, Vector3{3.0f, 0.0f, 0.0f});
    effector->setLinearSpring(0.5f, 1.0f, 5.0f, 0.0f, 40.0f);
    effector->apply();
    // d = 3: f = -40 (3 - 1) / (5 - 1) = -20 along +x (a to b); b gets -20 x 0.1 x 0.5, a the opposite.
    const double f = modelSpring(3.0, 0.5, 1.0, 5.0, 0.0, 40.0);
    EXPECT_NEAR(b->linearVelocity.x, f * 0.1 * 0.5, 1e-5);
    EXPECT_NEAR(a->linearVelocity.x, -f * 0.1 * 0.5, 1e-5);
    // Anchors at the mass origins give no turning.
    EXPECT_TRUE(a->angularVelocity.isZero());

    // A sleeping body and a kinematic one take nothing.
    a->linearVelocity.setZero();
    b->linearVelocity.setZero();
    a->setWakeCounter(-1.0f);
    b->setKinematic(true);
    b->linearVelocity.setZero();
    effector->apply();
    EXPECT_TRUE(a->linearVelocity.isZero());
    EXPECT_TRUE(b->linearVelocity.isZero());
}

enum class EffectorSide { Awake, Asleep, Kinematic, World };

struct EffectorApplyCase {
    const char* name;
    EffectorSide first;
    EffectorSide second;
};

class EffectorApplyTable : public SpringDamperEffectorTest,
                           public testing::WithParamInterface<EffectorApplyCase> {
protected:
    // A body at x on the x axis in the given state, or null for the world.
    RigidBodyCore* sideAt(EffectorSide side, float x) {
        if (side == EffectorSide::World) {
            return nullptr;
        }
        RigidBodyCore* body = makeBody(awakeDescriptor()); // inverse mass 0.5
        body->setMassPose(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, Vector3{x, 0.0f, 0.0f});
        if (side == EffectorSide::Asleep) {
            body->setWakeCounter(-1.0f);
        } else if (side == EffectorSide::Kinematic) {
            body->setKinematic(true);
        }
        body->linearVelocity.setZero();
        body->angularVelocity.setZero();
        return body;
    }
};

TEST_P(EffectorApplyTable, OnlyAwakeDynamicBodiesTakeTheForceAndEachTakesItsOwnShare) {
    const EffectorApplyCase& c = GetParam();
    RigidBodyCore* a = sideAt(c.first, 0.0f);
    RigidBodyCore* b = sideAt(c.second, 3.0f);
    scene->setTimeStep(0.1f);
    SpringDamperEffector* effector = makeEffector();
    effector->setBodies(a, Vector3{0.0f, 0.0f, 0.0f}, b, Vector3{3.0f, 0.0f, 0.0f});
    effector->setLinearSpring(0.5f, 1.0f, 5.0f, 0.0f, 40.0f);
    effector->apply();
    // The stretched spring pulls along +x from the first point to the second: the first body gains
    // -f dt / m, the second +f dt / m, each only when it is awake and dynamic.
    const double share = modelSpring(3.0, 0.5, 1.0, 5.0, 0.0, 40.0) * 0.1 * 0.5;
    if (a != nullptr) {
        EXPECT_NEAR(a->linearVelocity.x, c.first == EffectorSide::Awake ? -share : 0.0, 1e-5);
    }
    if (b != nullptr) {
        EXPECT_NEAR(b->linearVelocity.x, c.second == EffectorSide::Awake ? share : 0.0, 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sides, EffectorApplyTable,
    testing::Values(EffectorApplyCase{"BothAwake", EffectorSide::Awake, EffectorSide::Awake},
                    EffectorApplyCase{"FirstAsleep", EffectorSide::Asleep, EffectorSide::Awake},
                    EffectorApplyCase{"SecondAsleep", EffectorSide::Awake, EffectorSide::Asleep},
                    EffectorApplyCase{"FirstKinematic", EffectorSide::Kinematic, EffectorSide::Awake},
                    EffectorApplyCase{"SecondKinematic", EffectorSide::Awake, EffectorSide::Kinematic},
                    EffectorApplyCase{"FirstToTheWorld", EffectorSide::Awake, EffectorSide::World},
                    EffectorApplyCase{"WorldToSecond", EffectorSide::World, EffectorSide::Awake}),
    [](const testing::TestParamInfo<EffectorApplyCase>& info) { return std::string(info.param.name); });

struct EffectorForceCase {
    const char* name;
    float spring[5]; // compress saturate, rest, stretch saturate distances; compress and stretch maxima
    float damper[4]; // compress and stretch saturate velocities; compress and stretch maxima
    float distance;  // the second body's anchor on the x axis, the first's at the origin
    float separatingSpeed;
};

class EffectorForceTable : public SpringDamperEffectorTest,
                           public testing::WithParamInterface<EffectorForceCase> {};

TEST_P(EffectorForceTable, ApplyGivesEachBodyTheRulesForceTimesTheStep) {
    const EffectorForceCase& c = GetParam();
    RigidBodyCore* a = makeBody(awakeDescriptor()); // inverse mass 0.5
    RigidBodyCore* b = makeBody(awakeDescriptor());
    a->setMassPose(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, Vector3{0.0f, 0.0f, 0.0f});
    b->setMassPose(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, Vector3{c.distance, 0.0f, 0.0f});
    a->linearVelocity.setZero();
    b->linearVelocity.set(c.separatingSpeed, 0.0f, 0.0f);
    a->angularVelocity.setZero();
    b->angularVelocity.setZero();
    scene->setTimeStep(0.1f);
    SpringDamperEffector* effector = makeEffector();
    effector->setBodies(a, Vector3{0.0f, 0.0f, 0.0f}, b, Vector3{c.distance, 0.0f, 0.0f});
    effector->setLinearSpring(c.spring[0], c.spring[1], c.spring[2], c.spring[3], c.spring[4]);
    effector->setLinearDamper(c.damper[0], c.damper[1], c.damper[2], c.damper[3]);
    effector->apply();
    // The line runs along +x; the damping input is the separating speed times the distance.
    const double f =
        modelSpring(c.distance, c.spring[0], c.spring[1], c.spring[2], c.spring[3], c.spring[4]) +
        modelDamper(double(c.separatingSpeed) * c.distance, c.damper[0], c.damper[1], c.damper[2],
                    c.damper[3]);
    EXPECT_NEAR(a->linearVelocity.x, -f * 0.1 * 0.5, 1e-5);
    EXPECT_NEAR(b->linearVelocity.x, c.separatingSpeed + f * 0.1 * 0.5, 1e-5);
    if (f == 0.0) {
        EXPECT_EQ(a->linearVelocity.x, 0.0f) << "nothing applied";
        EXPECT_EQ(b->linearVelocity.x, c.separatingSpeed) << "nothing applied";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forces, EffectorForceTable,
    testing::Values(
        EffectorForceCase{
            "AllMaximaZeroStretchedAndSeparating", {0.5f, 1, 2, 0, 0}, {-4, 4, 0, 0}, 3.0f, 2.0f},
        EffectorForceCase{
            "AllMaximaZeroCompressedAndClosing", {0.5f, 1, 2, 0, 0}, {-4, 4, 0, 0}, 0.2f, -2.0f},
        EffectorForceCase{"AtTheRestDistanceStill", {0.5f, 1, 2, 30, 20}, {-4, 4, 8, 6}, 1.0f, 0.0f},
        EffectorForceCase{"StretchedWithinTheRamp", {0.5f, 1, 2, 30, 20}, {-4, 4, 8, 6}, 1.5f, 0.0f},
        EffectorForceCase{"StretchedPastSaturation", {0.5f, 1, 2, 30, 20}, {-4, 4, 8, 6}, 3.0f, 0.0f},
        EffectorForceCase{"CompressedPastSaturation", {0.5f, 1, 2, 30, 20}, {-4, 4, 8, 6}, 0.25f, 0.0f},
        EffectorForceCase{
            "AtRestSeparatingPastTheDamperSaturation", {0.5f, 1, 2, 30, 20}, {-4, 4, 8, 6}, 1.0f, 5.0f},
        EffectorForceCase{"AtRestClosingOnTheDamperRamp", {0.5f, 1, 2, 30, 20}, {-4, 4, 8, 6}, 1.0f, -1.0f}),
    [](const testing::TestParamInfo<EffectorForceCase>& info) { return std::string(info.param.name); });

TEST_F(SpringDamperEffectorTest, AReleasedBodyIsForgottenByItsEffectors) {
    RigidBodyCore* a = makeBody(awakeDescriptor());
    RigidBodyCore* b = makeBody(awakeDescriptor());
    SpringDamperEffector* effector = makeEffector();
    effector->setBodies(a, Vector3{0.0f, 0.0f, 0.0f}, b, Vector3{1.0f, 0.0f, 0.0f});
    EXPECT_EQ(a->observers.size(), 1u);
    scene->releaseBody(a);
    EXPECT_EQ(effector->body0, nullptr);
    EXPECT_EQ(effector->body1, b);
    EXPECT_EQ(a->observers.size(), 0u);
    effector->setBodies(nullptr, Vector3{}, nullptr, Vector3{});
    EXPECT_EQ(b->observers.size(), 0u);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
