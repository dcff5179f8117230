// Body integration and island bookkeeping of the dynamics step: free fall bit-equal to a plain binary32 run
// of v += g dt, x += v dt and close to the closed form, damping that stops a body, speed limits that leave a
// body at the limit, rotation by the angular velocity with its two limits, the union-find table against a
// brute-force component search, the sorted root set (roots met at random and in address order), the force
// accumulator's sums and threshold, the solver record's velocities from before the step's accelerations, and
// the step's islands of only the bodies not kept out of them (none listed while every body is kept out).
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/Islands.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include "LowLevelTestLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

namespace {

// Every body here starts from this descriptor, and a test overrides only what it examines. The
// orientation has to be set because a quaternion of four zeros is no rotation. Both speed limits
// stand at FLT_MAX so that no clamp changes a velocity unless a test lowers them.
LowLevelBodyDescriptor movingBodyDescriptor() {
    LowLevelBodyDescriptor descriptor{};
    descriptor.orientation = Quaternion{0, 0, 0, 1};
    descriptor.inverseMass = 1.0f;
    descriptor.inverseInertia = Vector3{1, 1, 1};
    descriptor.linearSpeedLimit = FLT_MAX;
    descriptor.angularSpeedLimit = FLT_MAX;
    descriptor.iterationCount = 4;
    descriptor.reportThreshold = kNoReportThreshold;
    return descriptor;
}

// The gap from a value to the next float above it, used as a tolerance that grows with the value:
// about 4.8e-7 at 7.3 and 1.5e-5 at 250.
float ulpOf(float value) {
    return std::nextafter(value, FLT_MAX) - value;
}

} // namespace

// Gives each test a scene of its own. Tests either call the integration functions directly on
// bodies of that scene or run its dynamics world through a whole step.
class IslandIntegrationTest : public LowLevelLayerFixture {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        scene = createLowLevelScene(2, 0, 0, 0, 0);
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override {
        // The scene goes before the layer it was created on, the reverse of SetUp.
        scene->release();
        LowLevelLayerFixture::TearDown();
    }
    // The body belongs to the scene's dynamics world, so a world step acts on it as well. Tests
    // that loop over cases release each body before making the next one.
    LowLevelBody& newBody(const LowLevelBodyDescriptor& descriptor) {
        LowLevelBody* body = scene->dynamics()->createBody(descriptor);
        EXPECT_NE(body, nullptr);
        return *body;
    }

    LowLevelScene* scene = nullptr;
};

TEST_F(IslandIntegrationTest, FreeFallIsBitEqualToPlainSinglePrecisionStepsAndCloseToTheClosedForm) {
    const float dt = 1.0f / 60.0f;
    const float g = -9.81f;
    LowLevelBodyDescriptor descriptor = movingBodyDescriptor();
    descriptor.position = Vector3{1.5f, 20.0f, -3.0f};
    descriptor.linearVelocity = Vector3{0.25f, 4.0f, 0.0f};
    descriptor.linearAcceleration = Vector3{0, g, 0};
    LowLevelBody& body = newBody(descriptor);

    float vx = 0.25f, vy = 4.0f, vz = 0.0f;
    float x = 1.5f, y = 20.0f, z = -3.0f;
    for (int n = 1; n <= 120; ++n) {
        // Velocity has to be integrated before the pose, so that each step moves the body with the
        // velocity it has just gained. The plain run below updates vy before y for the same
        // reason.
        integrateBodyVelocity(body, dt);
        ASSERT_TRUE(integrateBodyPose(body, dt));
        // Bit equality depends on the same float products and sums in the same order. A wider
        // intermediate or a fused multiply-add on one side alone could round differently.
        vy = vy + g * dt;
        x = x + vx * dt;
        y = y + vy * dt;
        z = z + vz * dt;
        ASSERT_EQ(body.linearVelocity.y, vy) << "step " << n;
        ASSERT_EQ(body.position.x, x) << "step " << n;
        ASSERT_EQ(body.position.y, y) << "step " << n;
        ASSERT_EQ(body.position.z, z) << "step " << n;
        // Step k adds k times g dt², because velocity is updated first, so n steps add n(n + 1)/2
        // of them and not the n²/2 of continuous fall. After 2 steps that is 1 + 2 = 3 times g
        // dt². Over the 120 steps the height stays between about 8.2 and 20.8, clear of zero, so a
        // relative tolerance is meaningful.
        const double closed =
            20.0 + 4.0 * n * double(dt) + double(g) * double(dt) * double(dt) * n * (n + 1) / 2.0;
        ASSERT_NEAR(body.position.y, closed, 1e-4 * std::fabs(closed)) << "step " << n;
    }
    // Without angular velocity the orientation must stay exactly the identity, with no drift from
    // repeated normalising.
    EXPECT_EQ(body.orientation.w, 1.0f);
}

TEST_F(IslandIntegrationTest, DampingTimesTheStepOfOneOrMoreStopsTheBodyAndLessScalesIt) {
    struct Case {
        float damping;
        float dt;
    };
    // The products of damping and step are about 1, 1.5, 2 and 0.05. The first three must stop the
    // body; the last scales it by 0.95, so a component of 3 becomes 2.85.
    for (const Case c :
         {Case{60.0f, 1.0f / 60.0f}, Case{3.0f, 0.5f}, Case{100.0f, 0.02f}, Case{0.5f, 0.1f}}) {
        LowLevelBodyDescriptor descriptor = movingBodyDescriptor();
        descriptor.linearVelocity = Vector3{3, -4, 5};
        descriptor.angularVelocity = Vector3{1, 2, 3};
        descriptor.linearDamping = c.damping;
        descriptor.angularDamping = c.damping;
        LowLevelBody& body = newBody(descriptor);
        integrateBodyVelocity(body, c.dt);
        const float factor = 1.0f - c.damping * c.dt;
        // A plain factor of 1 - damping * dt would be -0.5 for the second case and send the body
        // backwards, so a product of one or more has to give exactly zero.
        if (c.damping * c.dt >= 1.0f) {
            EXPECT_TRUE(body.linearVelocity.isZero()) << c.damping;
            EXPECT_TRUE(body.angularVelocity.isZero()) << c.damping;
            EXPECT_FALSE(integrateBodyPose(body, c.dt)) << "a stopped body has not moved";
        } else {
            EXPECT_FLOAT_EQ(body.linearVelocity.x, 3 * factor);
            EXPECT_FLOAT_EQ(body.angularVelocity.z, 3 * factor);
        }
        // The velocity held for the solver must follow the damped one, whether the body was
        // stopped or only slowed.
        EXPECT_EQ(body.solverLinearVelocity.x, body.linearVelocity.x);
        body.release();
    }
}

TEST_F(IslandIntegrationTest, ABodyOverTheSpeedLimitLeavesAtTheLimitWithinOneUlp) {
    const Vector3 directions[] = {{3, 4, 12}, {1, 0, 0}, {-0.3f, 0.7f, 0.2f}, {1e-3f, -5, 2}};
    for (const float limit : {7.3f, 0.01f, 250.0f}) {
        for (const Vector3& d : directions) {
            LowLevelBodyDescriptor descriptor = movingBodyDescriptor();
            // Brings the speed to three times the limit whatever the length of d. For (3, 4, 12),
            // of length 13, and a limit of 7.3, the scale is about 1.68 and the speed 21.9.
            const float scale = 3.0f * limit / d.length();
            descriptor.linearVelocity = Vector3{d.x * scale, d.y * scale, d.z * scale};
            // The same components in another order: equal in length, so equally over the limit,
            // but pointing elsewhere than the linear velocity.
            descriptor.angularVelocity = Vector3{d.z * scale, d.x * scale, d.y * scale};
            descriptor.linearSpeedLimit = limit;
            descriptor.angularSpeedLimit = limit;
            LowLevelBody& body = newBody(descriptor);
            integrateBodyVelocity(body, 1.0f / 60.0f);
            const Vector3 v = body.linearVelocity;
            const Vector3 w = body.angularVelocity;
            // Measured in double, so that rounding in the measurement does not use up the single
            // ulp allowed.
            const double linear = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
            const double angular = std::sqrt(double(w.x) * w.x + double(w.y) * w.y + double(w.z) * w.z);
            EXPECT_LE(std::fabs(linear - limit), ulpOf(limit)) << limit;
            EXPECT_LE(std::fabs(angular - limit), ulpOf(limit)) << limit;
            // The direction is kept.
            EXPECT_NEAR(v.x / linear, d.x / d.length(), 1e-6);
            body.release();
        }
    }
}

// Runs three steps per case and compares the final orientation with the quaternion of the whole
// expected turn about the fixed axis.
TEST_F(IslandIntegrationTest, AngularVelocityTurnsTheOrientationAboutItsAxisWithinItsLimits) {
    struct Case {
        float speed;
        uint8_t limitsRotationPerStep;
        float expectedAnglePerStep; // from the limits the case sets
    };
    const float dt = 0.01f;
    // In turn: a speed under both limits, one at twice the largest angular speed, then 0.9 and 3
    // times the largest rotation per step with that limit switched on. The expected angles let at
    // most one limit act in each case.
    const Case cases[] = {
        {2.0f, 0, 2.0f * dt},
        {2.0f * kLargestAngularSpeed, 0, kLargestAngularSpeed * dt},
        {0.9f * kLargestRotationPerStep / dt, 1, 0.9f * kLargestRotationPerStep},
        {3.0f * kLargestRotationPerStep / dt, 1, kLargestRotationPerStep},
    };
    for (const Case& c : cases) {
        LowLevelBodyDescriptor descriptor = movingBodyDescriptor();
        // Of unit length (0.36 + 0.64 = 1), so the case's speed is the length of the angular
        // velocity.
        const Vector3 axis{0.6f, 0.0f, 0.8f};
        descriptor.angularVelocity = Vector3{axis.x * c.speed, 0, axis.z * c.speed};
        LowLevelBody& body = newBody(descriptor);
        body.limitsRotationPerStep = c.limitsRotationPerStep;
        const int steps = 3;
        for (int i = 0; i < steps; ++i) {
            integrateBodyVelocity(body, dt);
            ASSERT_TRUE(integrateBodyPose(body, dt));
        }
        const double angle = steps * double(c.expectedAnglePerStep);
        const Quaternion q = body.orientation;
        // A turn by an angle about a unit axis has w = cos(angle / 2) and a vector part of axis *
        // sin(angle / 2). The first case turns 3 * 0.02 = 0.06 rad, which gives w = cos(0.03),
        // about 0.99955.
        EXPECT_NEAR(q.w, std::cos(angle / 2), 2e-5) << c.speed;
        EXPECT_NEAR(q.x, axis.x * std::sin(angle / 2), 2e-5) << c.speed;
        EXPECT_NEAR(q.y, 0.0, 2e-5) << c.speed;
        EXPECT_NEAR(q.z, axis.z * std::sin(angle / 2), 2e-5) << c.speed;
        EXPECT_EQ(body.angularVelocity.length(), body.solverAngularVelocity.length())
            << "the limits bound the turn of the step, not the body's velocity";
        body.release();
    }
}

TEST_F(IslandIntegrationTest, ABodyAtRestOrAZeroStepIsNotMarkedMoved) {
    LowLevelBody& resting = newBody(movingBodyDescriptor());
    integrateBodyVelocity(resting, 0.02f);
    EXPECT_FALSE(integrateBodyPose(resting, 0.02f));

    LowLevelBodyDescriptor descriptor = movingBodyDescriptor();
    descriptor.linearVelocity = Vector3{1, 0, 0};
    LowLevelBody& moving = newBody(descriptor);
    // The body has a velocity, but a step of zero length moves it nowhere, so it must not count as
    // moved.
    EXPECT_FALSE(integrateBodyPose(moving, 0.0f));
    EXPECT_EQ(moving.position.x, 0.0f);

    moving.proxies.add(4);
    // Bit 70 cannot share a 64-bit word with bit 4, so marking has to reach beyond the first word
    // of a set that starts out empty.
    moving.proxies.add(70);
    BitSet moved;
    markBodyMoved(moving, 9, moved);
    EXPECT_EQ(moving.lastMovedStamp, 9u);
    EXPECT_TRUE(moved.test(4));
    EXPECT_TRUE(moved.test(70));
    // A neighbour of a marked proxy stays clear: only the body's own proxies are marked.
    EXPECT_FALSE(moved.test(5));
    moved.release();
}

// Three bodies moving at 1 m/s along x through the world's step: all kept out of the islands, no island is
// listed and none moves; one taken back in moves alone; a body released
// while kept out and a new one made leave the new one and the taken-back one moving.
TEST_F(IslandIntegrationTest, OnlyBodiesTheIslandsMayTakeAreSolvedAndAllKeptOutListNoIsland) {
    // Half a second at 1 m/s gives steps of 0.5, which floats add exactly at these small
    // positions. The comparison with == in stepMoved relies on that.
    constexpr float kDt = 0.5f;
    LowLevelBodyDescriptor descriptor = movingBodyDescriptor();
    descriptor.linearVelocity = Vector3{1, 0, 0};
    std::vector<LowLevelBody*> bodies;
    for (int i = 0; i < 3; ++i) {
        bodies.push_back(&newBody(descriptor));
    }
    DynamicsWorld& world = *scene->dynamics();
    // Steps once; which of the bodies moved (by half a metre).
    const auto stepMoved = [&](const std::vector<LowLevelBody*>& watched) {
        std::vector<float> before;
        for (const LowLevelBody* body : watched) {
            before.push_back(body->position.x);
        }
        EXPECT_TRUE(world.step(kDt));
        std::vector<bool> moved;
        for (size_t i = 0; i < watched.size(); ++i) {
            moved.push_back(watched[i]->position.x == before[i] + kDt);
        }
        return moved;
    };
    EXPECT_EQ(stepMoved(bodies), std::vector<bool>({true, true, true}));
    // Nothing links these bodies, so each one taken in forms an island alone and the root count
    // equals the number of bodies solved.
    EXPECT_EQ(world.islandRoots().count, 3u);
    for (LowLevelBody* body : bodies) {
        world.setExcludedFromIslands(*body, true);
    }
    EXPECT_EQ(stepMoved(bodies), std::vector<bool>({false, false, false}));
    // The three roots of the step before must be gone as well, not merely left unsolved.
    EXPECT_EQ(world.islandRoots().count, 0u);
    // The body has to move the full half metre again, so being kept out must not have cost it its
    // velocity.
    world.setExcludedFromIslands(*bodies[1], false);
    EXPECT_EQ(stepMoved(bodies), std::vector<bool>({false, true, false}));
    EXPECT_EQ(world.islandRoots().count, 1u);
    world.setExcludedFromIslands(*bodies[1], true);
    EXPECT_EQ(stepMoved(bodies), std::vector<bool>({false, false, false}));
    // Released while still kept out. The new body gets no call to setExcludedFromIslands and must
    // move in the next step, so nothing of the old body's exclusion may pass to it.
    bodies[2]->release();
    bodies.pop_back();
    bodies.push_back(&newBody(descriptor));
    world.setExcludedFromIslands(*bodies[1], false);
    EXPECT_EQ(stepMoved(bodies), std::vector<bool>({false, true, true}));
    EXPECT_EQ(world.islandRoots().count, 2u);
}

TEST_F(IslandIntegrationTest, TheSolverRecordCarriesTheWorldInverseInertiaOfTheOrientation) {
    LowLevelBodyDescriptor descriptor = movingBodyDescriptor();
    // A quarter turn about z takes body x onto world y.
    descriptor.orientation = Quaternion{0, 0, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f)};
    // Three different values, so the world matrix shows which body axis ended up on which world
    // axis.
    descriptor.inverseInertia = Vector3{2, 5, 7};
    descriptor.inverseMass = 0.5f;
    descriptor.reportThreshold = 3.0f;
    LowLevelBody& body = newBody(descriptor);
    SolverBody record;
    fillSolverBody(body, record);
    const Matrix3x3& i = record.inverseInertiaWorld;
    // The world matrix is R * diag(2, 5, 7) * transpose(R). Body x now lies along world y, so the
    // 2 appears at (1, 1) and the 5 at (0, 0), while the 7 stays on the turn's own axis.
    EXPECT_NEAR(i.at(0, 0), 5, 1e-5);
    EXPECT_NEAR(i.at(1, 1), 2, 1e-5);
    EXPECT_NEAR(i.at(2, 2), 7, 1e-5);
    EXPECT_NEAR(i.at(0, 1), 0, 1e-5);
    EXPECT_EQ(record.inverseMass, 0.5f);
    EXPECT_EQ(record.owner, &body);
    EXPECT_EQ(record.reportThreshold, 3.0f);
    EXPECT_EQ(record.iterationCount, 4u);
}

TEST_F(IslandIntegrationTest, TheSolverRecordKeepsTheVelocitiesTheStepBeganWith) {
    LowLevelBodyDescriptor descriptor = movingBodyDescriptor();
    descriptor.linearVelocity = Vector3{1.0f, -4.0f, 0.5f};
    descriptor.angularVelocity = Vector3{0.0f, 2.0f, 0.0f};
    descriptor.linearAcceleration = Vector3{0.0f, -9.81f, 0.0f};
    descriptor.angularAcceleration = Vector3{3.0f, 0.0f, 0.0f};
    descriptor.linearDamping = 0.5f;
    LowLevelBody& body = newBody(descriptor);
    const float dt = 1.0f / 60.0f;
    SolverBody record;
    integrateIntoSolverBody(body, dt, record);
    // The record moves on from the integrated velocities; what the step began with is recovered exactly
    // enough for a bounce to reflect it.
    const double damping = 1.0 - 0.5 * dt;
    // Acceleration comes first and damping then scales the sum: (-4 - 0.1635) * 0.99167 is about
    // -4.1288. Damping first would give about -4.1302, far outside the tolerance. Angular damping
    // is not set here, so the angular velocity gains a plain 3 / 60 = 0.05.
    EXPECT_NEAR(record.linearVelocity.y, (-4.0 - 9.81 * dt) * damping, 1e-6);
    EXPECT_NEAR(record.angularVelocity.x, 3.0 * dt, 1e-6);
    // Getting back to -4 means undoing both the damping and the acceleration. Taking off the
    // acceleration alone would leave the damped value.
    const Vector3 linear = record.stepStartLinearVelocity();
    const Vector3 angular = record.stepStartAngularVelocity();
    EXPECT_NEAR(linear.x, 1.0f, 1e-6f);
    EXPECT_NEAR(linear.y, -4.0f, 1e-6f);
    EXPECT_NEAR(linear.z, 0.5f, 1e-6f);
    EXPECT_NEAR(angular.x, 0.0f, 1e-6f);
    EXPECT_NEAR(angular.y, 2.0f, 1e-6f);
    EXPECT_NEAR(angular.z, 0.0f, 1e-6f);
}

TEST_F(IslandIntegrationTest, UnionFindGivesTheComponentsOfABruteForceSearchWithTheSmallestIndexAsRoot) {
    std::mt19937 random(17);
    for (const uint32_t count : {1u, 10u, 300u}) {
        IslandUnionFind sets;
        sets.reset(count);
        std::vector<std::vector<uint32_t>> edges(count);
        std::uniform_int_distribution<uint32_t> pick(0, count - 1);
        // Gives 0, 6 and 200 unions for the three counts. A union joins at most two sets, so at
        // least 100 components remain of the 300. Both ends may be the same index and pairs may
        // repeat; neither may upset the table.
        for (uint32_t e = 0; e < count * 2 / 3; ++e) {
            const uint32_t a = pick(random);
            const uint32_t b = pick(random);
            sets.unite(a, b);
            edges[a].push_back(b);
            edges[b].push_back(a);
        }
        std::vector<uint32_t> component(count, UINT32_MAX);
        for (uint32_t start = 0; start < count; ++start) {
            if (component[start] != UINT32_MAX) {
                continue;
            }
            std::vector<uint32_t> stack{start};
            component[start] = start; // visited in ascending order, so start is the smallest
            while (!stack.empty()) {
                const uint32_t at = stack.back();
                stack.pop_back();
                for (const uint32_t next : edges[at]) {
                    if (component[next] == UINT32_MAX) {
                        // Marked when pushed, not when popped, so an index reachable by several
                        // edges enters the stack once.
                        component[next] = start;
                        stack.push_back(next);
                    }
                }
            }
        }
        for (uint32_t i = 0; i < count; ++i) {
            // Agreement within a component is not enough: the root itself must be the component's
            // smallest index, whatever the order of the unions.
            EXPECT_EQ(sets.find(i), component[i]) << "body " << i << " of " << count;
        }
        sets.release();
    }
}

TEST_F(IslandIntegrationTest, TheRootSetKeepsRootsSortedByAddressWithoutDuplicates) {
    std::vector<LowLevelBody*> bodies;
    for (int i = 0; i < 40; ++i) {
        bodies.push_back(&newBody(movingBodyDescriptor()));
    }
    IslandRootSet roots;
    std::set<LowLevelBody*> expected;
    std::mt19937 random(5);
    // With 120 draws from 40 bodies, at least 80 meet a body already in the set.
    for (int i = 0; i < 120; ++i) {
        LowLevelBody* body = bodies[random() % bodies.size()];
        roots.insert(body);
        expected.insert(body);
    }
    ASSERT_EQ(roots.count, expected.size());
    // std::set orders pointers with std::less, so walking both in step checks the order and the
    // absence of duplicates together.
    uint32_t at = 0;
    for (LowLevelBody* body : expected) {
        EXPECT_EQ(roots.roots[at++], body);
    }
    roots.release();
}

// Roots met in address order (each one past the last, the last met again, then an earlier one) keep the
// set as sorted and free of duplicates as roots met at random.
TEST_F(IslandIntegrationTest, TheRootSetStaysSortedWithoutDuplicatesWhenRootsComeInAddressOrder) {
    std::vector<LowLevelBody*> bodies;
    for (int i = 0; i < 40; ++i) {
        bodies.push_back(&newBody(movingBodyDescriptor()));
    }
    // std::less gives a total order even for pointers into unrelated allocations, where the
    // built-in < promises none.
    std::sort(bodies.begin(), bodies.end(), std::less<LowLevelBody*>());
    IslandRootSet roots;
    std::set<LowLevelBody*> expected;
    // Even positions arrive in ascending order, each twice. From i = 4 on, the odd position three
    // back follows and must be inserted below the end: at i = 4 body 1 goes between bodies 0 and
    // 2. That makes 20 even and 18 odd positions, 38 roots in all.
    for (size_t i = 0; i < bodies.size(); i += 2) {
        for (int again = 0; again < 2; ++again) {
            roots.insert(bodies[i]);
            expected.insert(bodies[i]);
        }
        // Also keeps the unsigned i - 3 from wrapping below zero.
        if (i >= 3) {
            roots.insert(bodies[i - 3]);
            expected.insert(bodies[i - 3]);
        }
    }
    ASSERT_EQ(roots.count, expected.size());
    uint32_t at = 0;
    for (LowLevelBody* body : expected) {
        EXPECT_EQ(roots.roots[at++], body);
    }
    roots.release();
}

TEST_F(IslandIntegrationTest, ForceRecordsOfOnePairAreSummedInEitherOrderBeforeTheThresholdTest) {
    LowLevelBody& a = newBody(movingBodyDescriptor());
    LowLevelBody& b = newBody(movingBodyDescriptor());
    LowLevelBody& c = newBody(movingBodyDescriptor());
    // With a single bucket the three pairs share it, so entries must be told apart by their bodies
    // and not by the bucket they fall in.
    for (const uint32_t buckets : {1u, 7u, 64u}) {
        ForceAccumulator accumulator;
        accumulator.reset(buckets);
        accumulator.add(&a, 1, &b, 2, 3.0f, 5.0f);
        accumulator.add(&b, 2, &a, 1, 2.5f, 5.0f); // together 5.5 > 5
        accumulator.add(&a, 1, &c, 3, 5.0f, 5.0f); // exactly the threshold: not reported
        // An entry without a first body. Its report must name c as body0 and leave body1 null.
        accumulator.add(nullptr, UINT32_MAX, &c, 3, 9.0f, 1.0f);
        // Four records make three entries, because the two between a and b are merged when added.
        EXPECT_EQ(accumulator.entryCount(), 3u);
        LowLevelArray<ForceReport> reports;
        accumulator.fold(reports);
        ASSERT_EQ(reports.count, 2u) << buckets;
        // The reports are expected in the order their pairs were first added, for each of the
        // bucket counts.
        EXPECT_EQ(reports.data[0].body0, &a);
        EXPECT_EQ(reports.data[0].body1, &b);
        EXPECT_EQ(reports.data[1].body0, &c);
        EXPECT_EQ(reports.data[1].body1, nullptr);
        // Folding also empties the accumulator.
        EXPECT_EQ(accumulator.entryCount(), 0u);
        reports.release();
    }
}
