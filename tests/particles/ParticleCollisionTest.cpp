// The collision module: particles bounce off a plane with the module's bounce and dampen (positions and
// velocities after the hit computed here from the reflection rule), lose lifetime and die when too slow,
// also in a local-space system; a collision sub-emitter spawns at the bounced particle; world collisions
// through a segment-testing physics query object record events and send the collision messages; a hit
// reported for a segment parallel to its surface leaves the particle alone; a system without a query
// budget in its job reaches no physics world; and the post-read clamps.
#include "ParticleTestWorld.h"
#include "math/PhysicsQueryInterface.h"

#include <cmath>
#include <vector>

namespace vireo {

namespace {

ParticleRecord collisionRecord(const Vector3& position, const Vector3& velocity) {
    ParticleRecord r{};
    r.position = position;
    r.velocity = velocity;
    r.rotationAxis = kParticleDefaultRotationAxis;
    r.size = 1.0f;
    r.color = 0xFFFFFFFFu;
    r.randomSeed = 3;
    r.lifetime = 10.0f;
    r.startLifetime = 10.0f;
    return r;
}

void collisionQuiet(ParticleSystemComponent& s, bool local) {
    s.emissionModule.rate.scalar = 0.0f;
    s.shapeModule.enabled = false;
    s.startValuesModule.startLifetime.scalar = 10.0f;
    s.settings->simulateInLocalSpace = local;
    s.collisionModule->enabled = true;
}

// A ground at y = 0 for every segment that crosses it downwards; or, with sideways set, a hit on a wall
// whose normal is perpendicular to the segment. Counts its calls.
class SegmentGround : public PhysicsQueryInterface {
public:
    size_t testSegments(const CollisionQuery* queries, size_t count, CollisionQueryResult* results, uint32_t,
                        bool) override {
        ++calls;
        size_t n = 0;
        for (size_t q = 0; q < count; ++q) {
            const Vector3 a = queries[q].start;
            const Vector3 b = queries[q].end;
            if (!(a.y > 0.0f && b.y <= 0.0f)) {
                continue;
            }
            const float t = a.y / (a.y - b.y);
            const Vector3 point = a + (b - a) * t;
            results[n++] = CollisionQueryResult{
                static_cast<uint32_t>(q), point,
                sideways ? Vector3{1.0f, 0.0f, 0.0f} : Vector3{0.0f, 1.0f, 0.0f}, 17, colliderId};
        }
        return n;
    }
    bool raycastClosest(const Vector3&, const Vector3&, float, uint32_t, PhysicsRayHit&) override {
        return false;
    }
    int calls = 0;
    int32_t colliderId = 0;
    bool sideways = false;
};

} // namespace

class ParticleCollisionTest : public ParticleTestWorld {
protected:
    void TearDown() override {
        setPhysicsQueryInterface(nullptr);
        ParticleTestWorld::TearDown();
    }
    // A plane through the origin facing +y: its object's z axis turned onto y.
    Transform* makeGroundPlane() {
        Entity* entity = makeEntity();
        auto* transform = static_cast<Transform*>(entity->getTransform());
        transform->setWorldRotation(Quaternion{-0.70710678f, 0.0f, 0.0f, 0.70710678f});
        return transform;
    }
};

TEST_F(ParticleCollisionTest, AParticleBouncesOffAPlaneWithTheModulesBounceAndDampen) {
    struct Case {
        float bounce;
        float dampen;
        float lifetimeLoss;
        float minKillSpeed;
        bool local;
        bool survives;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f, 0.0f, false, true},  // mirrored exactly
        {0.5f, 0.2f, 0.0f, 0.0f, false, true},  // part of the normal speed kept, all of it damped
        {0.0f, 0.0f, 0.0f, 0.0f, false, true},  // the normal part removed: the particle slides
        {1.0f, 0.0f, 0.0f, 0.0f, true, true},   // in local space, the plane brought into it
        {1.0f, 0.0f, 1.0f, 0.0f, false, false}, // all of the start lifetime lost at the first hit
        {1.0f, 0.5f, 0.0f, 6.0f, false, false}, // slower than the kill speed after the hit
    };
    for (const Case& c : cases) {
        Transform* plane = makeGroundPlane();
        const float lift = c.local ? 5.0f : 0.0f;
        ParticleSystemComponent* system =
            makeSystem(makeEntity({0.0f, lift, 0.0f}), [&](ParticleSystemComponent& s) {
                collisionQuiet(s, c.local);
                s.collisionModule->bounce = c.bounce;
                s.collisionModule->dampen = c.dampen;
                s.collisionModule->lifetimeLoss = c.lifetimeLoss;
                s.collisionModule->minKillSpeed = c.minKillSpeed;
                s.collisionModule->planes[0].instanceId = plane->getInstanceId();
            });
        // From y 0.95 at -10 per second: 0.75, 0.55, 0.35, 0.15, then -0.05 in the fifth step, where the
        // particle meets the plane at the radius.
        system->emitParticle(collisionRecord({0.0f, 0.95f - lift, 0.0f}, {0.0f, -10.0f, 0.0f}));
        for (int f = 0; f < 5; ++f) {
            frame();
        }
        if (!c.survives) {
            EXPECT_TRUE(system->particles.empty()) << c.bounce << " " << c.dampen;
            system->stopAndClear();
            continue;
        }
        ASSERT_EQ(system->particles.size(), 1u);
        const float r = system->collisionModule->particleRadius;
        const float p = 0.95f - 5 * 10.0f * kStep;
        const float t = -(p - r) / -10.0f;
        const float contact = p - 10.0f * t;
        // The offset past the contact and the velocity, reflected, damped and with (1 - bounce) of the
        // normal part taken away.
        const float keep = (1.0f - c.dampen) * c.bounce;
        EXPECT_NEAR(system->particles.positions[0].y + lift, contact + (contact - p) * keep, 1e-5f)
            << c.bounce;
        EXPECT_NEAR(system->particles.velocities[0].y, 10.0f * keep, 1e-4f) << c.bounce;
        EXPECT_NEAR(system->particles.positions[0].x, 0.0f, 1e-6f);
        system->stopAndClear();
    }
}

TEST_F(ParticleCollisionTest, ACollisionSubEmitterSpawnsAtTheParticleItBounced) {
    Transform* plane = makeGroundPlane();
    ParticleSystemComponent* target = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        collisionQuiet(s, false);
        s.collisionModule->enabled = false;
        s.emissionModule.burstCount = 1;
        s.emissionModule.burstTimes[0] = 0.0f;
        s.emissionModule.burstCounts[0] = 3;
        s.settings->autoPlay = false;
        s.startValuesModule.startSpeed.scalar = 0.0f;
    });
    ParticleSystemComponent* system = makeSystem(makeEntity(), [&](ParticleSystemComponent& s) {
        collisionQuiet(s, false);
        s.collisionModule->bounce = 0.0f;
        s.collisionModule->planes[0].instanceId = plane->getInstanceId();
        s.subEmitterLinksModule->enabled = true;
        s.subEmitterLinksModule->links[2].instanceId = target->getInstanceId();
    });
    system->emitParticle(collisionRecord({2.0f, 0.95f, 0.0f}, {0.0f, -10.0f, 0.0f}));
    for (int f = 0; f < 4; ++f) {
        frame();
        EXPECT_TRUE(target->particles.empty());
    }
    frame();
    ASSERT_EQ(target->particles.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(target->particles.positions[i].x, 2.0f, 1e-5f);
        EXPECT_NEAR(target->particles.positions[i].y, system->collisionModule->particleRadius, 1e-5f);
    }
}

TEST_F(ParticleCollisionTest, WorldCollisionsBounceOffTheQueriedSurfaceAndRecordTheFramesEvents) {
    SegmentGround ground;
    Entity* floor = makeEntity();
    ground.colliderId = floor->getTransform()->getInstanceId();
    setPhysicsQueryInterface(&ground);
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        collisionQuiet(s, false);
        s.collisionModule->type = kCollisionWorld;
        s.collisionModule->sendCollisionMessages = true;
    });
    system->emitParticle(collisionRecord({0.0f, 0.1f, 0.0f}, {0.0f, -10.0f, 0.0f}));
    system->emitParticle(collisionRecord({1.0f, 0.1f, 0.0f}, {0.0f, -10.0f, 0.0f}));
    frame();
    ASSERT_EQ(system->particles.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // The contact sits the offset above the surface; the reflected overshoot is measured from it.
        EXPECT_NEAR(system->particles.positions[i].y, 0.1f + 2.0f * kWorldCollisionOffset, 1e-5f);
        EXPECT_NEAR(system->particles.velocities[i].y, 10.0f, 1e-4f);
    }
    CollisionEventRecord events[4];
    ASSERT_EQ(system->particles.collisionEvents.copyEventsFor(floor, events, 4), 2u);
    EXPECT_NEAR(events[0].point.y, kWorldCollisionOffset, 1e-5f);
    EXPECT_EQ(events[0].velocity.y, -10.0f);
    EXPECT_EQ(events[0].colliderA, 17);
}

TEST_F(ParticleCollisionTest, AHitOnASurfaceParallelToTheMotionLeavesTheParticleAlone) {
    SegmentGround wall;
    wall.sideways = true;
    wall.colliderId = makeEntity()->getTransform()->getInstanceId();
    setPhysicsQueryInterface(&wall);
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        collisionQuiet(s, false);
        s.collisionModule->type = kCollisionWorld;
    });
    system->emitParticle(collisionRecord({0.0f, 0.1f, 0.0f}, {0.0f, -10.0f, 0.0f}));
    frame();
    EXPECT_GT(wall.calls, 0);
    ASSERT_EQ(system->particles.size(), 1u);
    EXPECT_NEAR(system->particles.positions[0].y, 0.1f - 10.0f * kStep, 1e-6f);
    EXPECT_EQ(system->particles.positions[0].x, 0.0f);
    EXPECT_EQ(system->particles.velocities[0].y, -10.0f);
}

TEST_F(ParticleCollisionTest, ASystemWithoutAQueryBudgetInItsJobReachesNoPhysicsWorld) {
    SegmentGround ground;
    ground.colliderId = makeEntity()->getTransform()->getInstanceId();
    setPhysicsQueryInterface(&ground);
    ParticleSystemComponent* system =
        makeSystem(makeEntity({0.0f, 0.1f, 0.0f}), [](ParticleSystemComponent& s) {
            collisionQuiet(s, false);
            s.collisionModule->type = kCollisionWorld;
            s.emissionModule.burstCount = 1;
            s.emissionModule.burstTimes[0] = 0.0f;
            s.emissionModule.burstCounts[0] = 3;
            s.startValuesModule.startSpeed.scalar = -10.0f;
        });
    // No particles when the budget is handed out: the burst of the first of two steps meets the ground in
    // the second, inside a job that runs while the frame goes on.
    frame(0.3f);
    EXPECT_EQ(system->collisionBudget, 0);
    EXPECT_EQ(ground.calls, 0);
    frame();
    EXPECT_EQ(system->collisionBudget, 3);
    EXPECT_EQ(ground.calls, 1);
}

TEST_F(ParticleCollisionTest, TheReadClampsBringEveryValueIntoItsRange) {
    struct Case {
        float dampen, bounce, loss, radius, cell;
        float wantDampen, wantBounce, wantLoss, wantRadius, wantCell;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {-1.0f, 5.0f, 2.0f, 0.0f, 0.0f, 0.0f, kCollisionMaxBounce, 1.0f, kCollisionMinParticleRadius,
         kCollisionMinCacheCellSize},
        {0.5f, 0.5f, 0.5f, 1.0f, -3.0f, 0.5f, 0.5f, 0.5f, 1.0f, kCollisionMinCacheCellSize},
        {nan, nan, nan, nan, nan, 0.0f, 1.0f, 0.0f, kCollisionMinParticleRadius,
         kCollisionDefaultCacheCellSize},
        {0.0f, 1.0f, 0.0f, 0.02f, 8.0f, 0.0f, 1.0f, 0.0f, 0.02f, 8.0f},
    };
    for (const Case& c : cases) {
        CollisionModule module;
        module.dampen = c.dampen;
        module.bounce = c.bounce;
        module.lifetimeLoss = c.loss;
        module.particleRadius = c.radius;
        module.cacheCellSize = c.cell;
        module.validate();
        EXPECT_EQ(module.dampen, c.wantDampen);
        EXPECT_EQ(module.bounce, c.wantBounce);
        EXPECT_EQ(module.lifetimeLoss, c.wantLoss);
        EXPECT_EQ(module.particleRadius, c.wantRadius);
        EXPECT_EQ(module.cacheCellSize, c.wantCell);
    }
}

} // namespace vireo
