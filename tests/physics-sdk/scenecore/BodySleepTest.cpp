// Covers a body's sleeping and waking: wakeUp's rules (a higher counter kept, an explicit sleep blocking it
// for the simulate call's substeps, a positive counter waking), the explicit requests, the hooks' low-level
// writes and scene lists, the velocity test (thresholds, countdown, sleep thresholds 0 waking every step,
// smoothing against the test's own average), the energy test (dt 0 leaves the counter; an energy above the
// threshold wakes with the counter the test computes) and sleep damping; the islands: merges by rank with
// counts and member lists, an edge to the world, addEdge's holder by id, dissolving a three-body chain, and
// the joined-without-collision query.

#include "GeometryTestScene.h"
#include "physics-sdk/scenecore/SceneJoints.h"

#include <cmath>

namespace vireo::physicssdk::geometrytest {
namespace {

using Call = RecordingLowLevelBodyCalls::Call;

class BodySleepTest : public GeometryTestScene {
protected:
    RigidBodyCore* awakeBody() {
        RigidBodyCore* body = makeBody(awakeDescriptor());
        body->wakeCounter = kDefaultWakeCounter;
        return body;
    }
    // The last value written to a body's int property.
    float lastInt(const RigidBodyCore* body, uint32_t property) const {
        float value = -1.0f;
        for (const auto& record : calls.callsOf(Call::SetInt, static_cast<int32_t>(property))) {
            if (record.handle == body->lowLevelBody) {
                value = record.payload[0];
            }
        }
        return value;
    }
};

TEST_F(BodySleepTest, WakeUpKeepsAHigherCounterAndAnExplicitSleepBlocksItForTheSubsteps) {
    RigidBodyCore* body = awakeBody();
    body->wakeCounter = 2.0f;
    body->wakeUp(kDefaultWakeCounter);
    EXPECT_EQ(body->wakeCounter, 2.0f);

    scene->substepCount = 2;
    scene->stepStamp = 10;
    body->setWakeCounter(-1.0f);
    EXPECT_TRUE(body->hasStateFlag(kBodyStateAsleep));
    EXPECT_FALSE(body->isAwake());
    EXPECT_EQ(body->wakeCounter, 0.0f);
    EXPECT_EQ(lastInt(body, kLowLevelBodyAsleep), 1.0f);
    EXPECT_EQ(lastInt(body, kLowLevelBodyAwake), 0.0f);
    // Steps 10 to 12 lie within the two substeps of the explicit sleep; step 13 does not.
    for (uint32_t stamp : {10u, 11u, 12u}) {
        scene->stepStamp = stamp;
        body->wakeUp(kDefaultWakeCounter);
        EXPECT_TRUE(body->hasStateFlag(kBodyStateAsleep)) << stamp;
    }
    scene->stepStamp = 13;
    body->wakeUp(kDefaultWakeCounter);
    EXPECT_FALSE(body->hasStateFlag(kBodyStateAsleep));
    EXPECT_TRUE(body->isAwake());
    EXPECT_EQ(body->wakeCounter, kDefaultWakeCounter);
    EXPECT_EQ(lastInt(body, kLowLevelBodyAsleep), 0.0f);
    EXPECT_EQ(lastInt(body, kLowLevelBodyAwake), 1.0f);
}

TEST_F(BodySleepTest, AnExplicitWakeCounterWakesAtOnceAndTheHooksFillTheScenesLists) {
    RigidBodyCore* body = awakeBody();
    scene->wakingActors.clear();
    body->setWakeCounter(-1.0f);
    ASSERT_EQ(scene->goingToSleepActors.size(), 1u);
    EXPECT_EQ(scene->goingToSleepActors.at(0), static_cast<ActorCore*>(body));
    body->setWakeCounter(0.5f);
    EXPECT_TRUE(body->isAwake());
    EXPECT_EQ(body->wakeCounter, 0.5f);
    EXPECT_EQ(body->sleepStamp, -1);
    ASSERT_EQ(scene->wakingActors.size(), 1u);
    EXPECT_EQ(scene->wakingActors.at(0), static_cast<ActorCore*>(body));
}

TEST_F(BodySleepTest, TheVelocityTestCountsDownBelowBothThresholdsAndWakesOtherwise) {
    struct Case {
        float linearThreshold, angularThreshold;
        Vector3 linear, angular;
        bool countsDown;
    };
    const Case cases[] = {
        {1.0f, 1.0f, {0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, true},
        {1.0f, 1.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false}, // 1 is not below 1
        {1.0f, 1.0f, {0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, false},
        {0.0f, 0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false}, // thresholds 0: never counts down
    };
    for (const Case& c : cases) {
        RigidBodyCore* body = awakeBody();
        body->sleepLinearVelocitySq = c.linearThreshold;
        body->sleepAngularVelocitySq = c.angularThreshold;
        body->linearVelocity = c.linear;
        body->angularVelocity = c.angular;
        body->wakeCounter = 0.3f;
        body->updateSleep(0.1f);
        if (c.countsDown) {
            EXPECT_FLOAT_EQ(body->wakeCounter, 0.2f);
        } else {
            EXPECT_EQ(body->wakeCounter, kDefaultWakeCounter);
        }
    }
    // Counting down to zero puts the body to sleep with a counter of exactly 0.
    RigidBodyCore* body = awakeBody();
    body->sleepLinearVelocitySq = body->sleepAngularVelocitySq = 1.0f;
    body->wakeCounter = 0.05f;
    body->updateSleep(0.1f);
    EXPECT_EQ(body->wakeCounter, 0.0f);
    EXPECT_TRUE(body->hasStateFlag(kBodyStateAsleep));
}

TEST_F(BodySleepTest, TheSmoothedVelocityTestComparesTheMeanOfTheOldAndNewAverages) {
    RigidBodyCore* body = awakeBody();
    body->bodyFlags |= kBodySmoothedSleepVelocities;
    body->smoothedLinearVelocity.set(1.0f, 0.0f, 0.0f);
    body->linearVelocity.set(0.0f, 0.0f, 0.0f);
    // New average 0.8; the tested squared speed is ((0.8 + 1) / 2)^2 = 0.81.
    const double newAverage = 0.8 * 1.0 + 0.2 * 0.0;
    const double tested = std::pow((newAverage + 1.0) / 2.0, 2.0);
    body->sleepAngularVelocitySq = 1.0f;
    body->sleepLinearVelocitySq = static_cast<float>(tested) + 1e-4f;
    body->wakeCounter = 0.3f;
    body->updateSleep(0.1f);
    EXPECT_FLOAT_EQ(body->wakeCounter, 0.2f); // just under the threshold: counts down
    EXPECT_FLOAT_EQ(body->smoothedLinearVelocity.x, static_cast<float>(newAverage));

    RigidBodyCore* other = awakeBody();
    other->bodyFlags |= kBodySmoothedSleepVelocities;
    other->smoothedLinearVelocity.set(1.0f, 0.0f, 0.0f);
    other->sleepAngularVelocitySq = 1.0f;
    other->sleepLinearVelocitySq = static_cast<float>(tested) - 1e-4f;
    other->wakeCounter = 0.3f;
    other->updateSleep(0.1f);
    EXPECT_EQ(other->wakeCounter, kDefaultWakeCounter); // just over: woken
}

TEST_F(BodySleepTest, TheEnergyTestWithAZeroStepLeavesTheCounterAndAboveTheThresholdWakes) {
    RigidBodyCore* body = awakeBody();
    body->bodyFlags |= kBodyEnergySleep;
    body->sleepEnergyThreshold = 1.0f;
    body->wakeCounter = 0.25f;
    body->massPose.position.set(5.0f, 0.0f, 0.0f); // moved, but dt 0 gives no estimated velocity
    body->updateSleep(0.0f);
    EXPECT_EQ(body->wakeCounter, 0.25f);
    EXPECT_TRUE(body->energyLinearSum.isZero());

    // Moved by (0, 0.3, 0) in a step of 0.1: v = 3, E = 4.5 against T = 1 (no counters): woken with
    // min(4.5, 2) * window + dt, then counted down by dt.
    RigidBodyCore* moving = awakeBody();
    moving->bodyFlags |= kBodyEnergySleep;
    moving->sleepEnergyThreshold = 1.0f;
    moving->inverseInertia.set(1.0f, 1.0f, 1.0f);
    moving->wakeCounter = 0.1f;
    moving->previousMassPose.position.set(0.0f, 0.0f, 0.0f);
    moving->massPose.position.set(0.0f, 0.3f, 0.0f);
    moving->updateSleep(0.1f);
    const float expected = (2.0f * kEnergySleepWindow + 0.1f) - 0.1f;
    EXPECT_NEAR(moving->wakeCounter, expected, 1e-6f);
    EXPECT_TRUE(moving->energyLinearSum.isZero());
}

TEST_F(BodySleepTest, SleepDampingScalesBothVelocitiesByThePowerOfItsBase) {
    RigidBodyCore* body = awakeBody();
    body->sleepLinearVelocitySq = body->sleepAngularVelocitySq = 100.0f;
    body->sleepDamping = 2.0f;
    body->linearVelocity.set(1.0f, 0.0f, 0.0f);
    body->angularVelocity.set(0.0f, 0.0f, 2.0f);
    body->wakeCounter = 0.2f;
    body->updateSleep(0.05f);
    // Counted down to 0.15 first, then damped by max(0.15 * ramp, floor)^(2 * 0.05).
    const double factor =
        std::pow(std::max(0.15 * double(kSleepDampingRamp), double(kSleepDampingFloor)), 2.0 * 0.05);
    EXPECT_NEAR(body->linearVelocity.x, factor, 1e-6);
    EXPECT_NEAR(body->angularVelocity.z, 2.0 * factor, 1e-6);
}

class BodyIslandTest : public BodySleepTest {};

TEST_F(BodyIslandTest, MergingKeepsTheHigherRankRootAndCountsAndListsEveryMember) {
    RigidBodyCore* a = awakeBody();
    RigidBodyCore* b = awakeBody();
    // Equal ranks 0: the other body's root survives with rank 1 and both members.
    a->mergeIslands(b);
    EXPECT_EQ(a->islandRoot(), b);
    EXPECT_EQ(b->islandRank, 1u);
    EXPECT_EQ(b->islandCount, 2);
    EXPECT_TRUE(b->hasStateFlag(kBodyStateJointTreesRequested));
    // A rank-0 body merged into a rank-3 root that is the other body's: the root's rank grows to 4.
    RigidBodyCore* c = awakeBody();
    b->islandRank = 3;
    c->mergeIslands(b);
    EXPECT_EQ(c->islandRoot(), b);
    EXPECT_EQ(b->islandRank, 4u);
    EXPECT_EQ(b->islandCount, 3);
    std::vector<RigidBodyCore*> members;
    for (RigidBodyCore* m = b; m != nullptr; m = m->islandNext) {
        members.push_back(m);
    }
    EXPECT_EQ(members, (std::vector<RigidBodyCore*>{b, a, c}));
    EXPECT_EQ(b->islandTail, c);
}

TEST_F(BodyIslandTest, AnEdgeToTheWorldNeitherWakesNorMergesButRequestsTheTrees) {
    RigidBodyCore* body = awakeBody();
    body->setWakeCounter(0.0f);
    body->wakeCounter = 0.0f;
    JointCore toWorld(nullptr, body);
    body->addEdge(&toWorld);
    EXPECT_EQ(body->wakeCounter, 0.0f);
    EXPECT_EQ(body->islandRoot(), body);
    EXPECT_EQ(body->firstEdges, &toWorld);
    EXPECT_TRUE(body->hasStateFlag(kBodyStateJointTreesRequested));
}

TEST_F(BodyIslandTest, AnEdgeBetweenBodiesWakesBothAndTheSmallerIdHoldsIt) {
    RigidBodyCore* a = awakeBody();
    RigidBodyCore* b = awakeBody();
    ASSERT_LT(a->bodyId, b->bodyId);
    a->wakeCounter = b->wakeCounter = 0.0f;
    JointCore joint(b, a); // added from b's side: a still holds it (smaller id)
    joint.groupingFlag = 1;
    b->addEdge(&joint);
    EXPECT_EQ(a->wakeCounter, kDefaultWakeCounter);
    EXPECT_EQ(b->wakeCounter, kDefaultWakeCounter);
    EXPECT_EQ(a->firstEdges, &joint);
    EXPECT_EQ(b->secondEdges, &joint);
    EXPECT_EQ(a->islandRoot(), b->islandRoot());
    EXPECT_TRUE(a->islandRoot()->hasStateFlag(kBodyStateJointTreesWanted));
}

TEST_F(BodyIslandTest, DissolvingAThreeBodyChainCollectsItsEdgesAndLeavesThreeAwakeIslands) {
    for (int keptIndex : {-1, 0}) {
        RigidBodyCore* a = awakeBody();
        RigidBodyCore* b = awakeBody();
        RigidBodyCore* c = awakeBody();
        JointCore ab(a, b);
        JointCore bc(b, c);
        a->addEdge(&ab);
        b->addEdge(&bc);
        ASSERT_EQ(a->islandRoot()->islandCount, 3);
        for (RigidBodyCore* body : {a, b, c}) {
            body->wakeCounter = 0.0f;
        }
        JointCore* kept = keptIndex == 0 ? &ab : nullptr;
        PointerArray edges;
        a->dissolveIsland(kept, edges);
        EXPECT_EQ(edges.size(), keptIndex == 0 ? 1u : 2u);
        for (RigidBodyCore* body : {a, b, c}) {
            EXPECT_EQ(body->islandRoot(), body);
            EXPECT_EQ(body->islandCount, 1);
            EXPECT_EQ(body->firstEdges, nullptr);
            EXPECT_EQ(body->secondEdges, nullptr);
            EXPECT_EQ(body->wakeCounter, kDefaultWakeCounter);
        }
        EXPECT_EQ(ab.linkInBody0, nullptr);
        EXPECT_EQ(bc.linkInBody1, nullptr);
        edges.release();
    }
}

TEST_F(BodyIslandTest, JoinedBodiesCollideOnlyWhenTheirEdgeAllowsIt) {
    RigidBodyCore* a = awakeBody();
    RigidBodyCore* b = awakeBody();
    RigidBodyCore* c = awakeBody();
    JointCore joint(a, b);
    a->addEdge(&joint);
    EXPECT_TRUE(a->jointedWithoutCollision(b));
    EXPECT_TRUE(b->jointedWithoutCollision(a));
    EXPECT_FALSE(a->jointedWithoutCollision(c));
    joint.state |= kJointStateCollisionEnabled;
    EXPECT_FALSE(a->jointedWithoutCollision(b));
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
