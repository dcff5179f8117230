// The physics query service: its segment query on random scenes of box, sphere and capsule colliders
// (PhysicsQueryModel.h), all shapes and static only, equals the model's nearest solid entry of every
// segment and names the collider and its body; more candidate shapes than one batch of the scene are all
// tested; a trigger is not answered but a solid collider behind it is; the module installs and removes the
// service; the lock keeps two threads' shape ray tests apart and lets one waiter in per release; two
// threads' segment queries at once answer as one alone; and a particle system's world collisions reach a
// ground collider through the service: a fountain's sparks never end below it and leave it upwards with
// the module's bounce.

#include "math/Intersection.h"
#include "math/ModuleInterfaceSlots.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/ParticleUpdate.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics/PhysicsHit.h"
#include "physics/PhysicsQueries.h"
#include "physics/PhysicsQueryModel.h"

#include <atomic>
#include <map>
#include <thread>

namespace vireo {
namespace {

using PhysicsQueryServiceTest = PhysicsQueryTestWorld;

TEST_F(PhysicsQueryServiceTest, SegmentQueriesAnswerEverySegmentThatEntersASolidColliderWithTheNearest) {
    for (uint32_t seed : kSceneSeeds) {
        buildRandomScene(seed, kSceneShapeCount);
        for (bool staticOnly : {false, true}) {
            const uint32_t mask = randomMask();
            std::vector<QuerySegment> segments;
            std::vector<std::optional<ModelRayAnswer>> expected;
            const auto accept = [&](const ModelShape& s) {
                return inMask(s, mask) && !s.trigger && !(staticOnly && s.onBody);
            };
            for (int i = 0; i < 200; ++i) {
                const Vector3 start = randomOutsidePoint(kSceneHalfSide + 4.0);
                const Vector3 end =
                    vectorOf(modelOf(start) + modelOf(randomDirection()) * uniform(0.5, 12.0));
                segments.push_back({static_cast<uint32_t>(1000 + i), start, end});
                const ModelVec o = modelOf(start), along = modelOf(end) - o;
                const double length = modelLength(along);
                expected.push_back(nearestEntry(o, along * (1.0 / length), length, accept));
            }
            std::vector<SegmentHit> hits(segments.size());
            const size_t count = getPhysicsQueryInterface()->testSegments(segments.data(), segments.size(),
                                                                          hits.data(), mask, staticOnly);
            ASSERT_LE(count, segments.size());
            std::map<uint32_t, SegmentHit> answered;
            uint32_t previous = 0;
            for (size_t h = 0; h < count; ++h) {
                // In segment order, each segment once.
                EXPECT_TRUE(h == 0 || hits[h].queryIndex > previous);
                previous = hits[h].queryIndex;
                answered[hits[h].queryIndex] = hits[h];
            }
            int compared = 0;
            for (size_t i = 0; i < segments.size(); ++i) {
                if (!expected[i]) {
                    continue;
                }
                ++compared;
                const ModelShape* shape = expected[i]->shape;
                ASSERT_EQ(answered.count(static_cast<uint32_t>(i)), shape != nullptr ? 1u : 0u)
                    << "seed " << seed << " segment " << i << " static only " << staticOnly;
                if (shape == nullptr) {
                    continue;
                }
                const SegmentHit& hit = answered[static_cast<uint32_t>(i)];
                EXPECT_EQ(hit.colliderA, shape->colliderId);
                EXPECT_EQ(hit.colliderB, shape->bodyId);
                const ModelVec o = modelOf(segments[i].start), along = modelOf(segments[i].end) - o;
                expectNear(hit.point, o + along * (expected[i]->distance / modelLength(along)),
                           kDistanceTolerance);
                expectNear(hit.normal, expected[i]->normal, kNormalTolerance);
            }
            EXPECT_GT(compared, 150);
        }
    }
}

TEST_F(PhysicsQueryServiceTest, EverySegmentIsAnsweredWhenMoreShapesThanOneSceneBatchAreCandidates) {
    // A row of 300 small boxes, each under one particle's segment: all of them are candidates of the one
    // box query over the segments.
    constexpr int kParticles = 300;
    std::vector<QuerySegment> segments;
    std::vector<int32_t> ids;
    for (int i = 0; i < kParticles; ++i) {
        const Vector3 position{static_cast<float>(i) * 2.0f, 0.0f, 0.0f};
        auto* box = add<BoxCollider>(makeEntity(position));
        box->setSize({1.0f, 1.0f, 1.0f});
        ids.push_back(box->getInstanceId());
        segments.push_back({static_cast<uint32_t>(i), position + Vector3{0.0f, 2.0f, 0.0f}, position});
    }
    std::vector<SegmentHit> hits(segments.size());
    const size_t count = getPhysicsQueryInterface()->testSegments(segments.data(), segments.size(),
                                                                  hits.data(), kAllLayers, false);
    ASSERT_EQ(count, segments.size());
    for (int i = 0; i < kParticles; ++i) {
        EXPECT_EQ(hits[i].queryIndex, static_cast<uint32_t>(i));
        EXPECT_EQ(hits[i].colliderA, ids[i]);
        EXPECT_NEAR(hits[i].point.y, 0.5f, kDistanceTolerance);
        EXPECT_NEAR(hits[i].normal.y, 1.0f, kNormalTolerance);
    }
}

TEST_F(PhysicsQueryServiceTest, ASegmentIntoATriggerIsNotAnsweredButASolidColliderBehindItIs) {
    auto* trigger = add<BoxCollider>(makeEntity({0.0f, 0.0f, 0.0f}));
    trigger->setSize({2.0f, 2.0f, 2.0f});
    trigger->setTriggerMode(true);
    auto* solid = add<SphereCollider>(makeEntity({0.0f, 0.0f, 5.0f}));
    solid->setRadius(1.0f);
    const QuerySegment segments[] = {
        {0, {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}}, // ends inside the trigger
        {1, {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 8.0f}}, // passes through it to the sphere
    };
    SegmentHit hits[2];
    ASSERT_EQ(getPhysicsQueryInterface()->testSegments(segments, 2, hits, kAllLayers, false), 1u);
    EXPECT_EQ(hits[0].queryIndex, 1u);
    EXPECT_EQ(hits[0].colliderA, solid->getInstanceId());
    EXPECT_EQ(hits[0].colliderB, solid->getInstanceId());
    EXPECT_NEAR(hits[0].point.z, 4.0f, kDistanceTolerance);
    // The manager's closest ray stops at the trigger.
    PhysicsHit hit;
    ASSERT_TRUE(
        manager->raycastClosest(Ray{{0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}}, 20.0f, hit, kAllLayers));
    EXPECT_EQ(hit.collider, trigger);
}

TEST_F(PhysicsQueryServiceTest, TheServiceIsInstalledByTheModuleStartAndRemovedByItsShutdown) {
    PhysicsQueryInterface* installed = getPhysicsQueryInterface();
    ASSERT_NE(dynamic_cast<PhysicsQueryService*>(installed), nullptr);
    shutdownPhysicsModule();
    EXPECT_EQ(getPhysicsQueryInterface(), nullptr);
    initPhysicsModule();
    EXPECT_NE(dynamic_cast<PhysicsQueryService*>(getPhysicsQueryInterface()), nullptr);
}

// ---- threads ----

// A shape whose ray test records how many tests run at once. Each test stays inside until a second one
// has come in or a bounded number of yields have passed, so two tests that could overlap do.
class ConcurrencyRecordingShape final : public physicssdk::PhysicsShape {
public:
    bool raycast(const physicssdk::PhysicsRay&, float, uint32_t, physicssdk::ShapeRaycastHit&,
                 bool) const override {
        const int now = inside.fetch_add(1) + 1;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        for (int i = 0; i < 200 && inside.load() < 2; ++i) {
            std::this_thread::yield();
        }
        inside.fetch_sub(1);
        calls.fetch_add(1);
        return false;
    }
    physicssdk::PhysicsActor* getActor() const override { return nullptr; }
    void setGroup(uint16_t) override {}
    uint16_t getGroup() const override { return 0; }
    void getWorldBounds(physicssdk::MinMaxBox& out) const override { out.set(-1, -1, -1, 1, 1, 1); }
    void setFlag(uint32_t, bool) override {}
    uint32_t readFlag(uint32_t) const override { return 0; }
    void setLocalPose(const physicssdk::Matrix3x4&) override {}
    void setLocalPosition(const physicssdk::Vector3&) override {}
    void setLocalOrientation(const physicssdk::Matrix3x3&) override {}
    void getLocalPose(physicssdk::Matrix3x4&) const override {}
    void getLocalPosition(physicssdk::Vector3&) const override {}
    void getLocalOrientation(physicssdk::Matrix3x3&) const override {}
    void setWorldPose(const physicssdk::Matrix3x4&) override {}
    void setWorldPosition(const physicssdk::Vector3&) override {}
    void setWorldOrientation(const physicssdk::Matrix3x3&) override {}
    void getWorldPose(physicssdk::Matrix3x4&) const override {}
    void getWorldPosition(physicssdk::Vector3&) const override {}
    void getWorldOrientation(physicssdk::Matrix3x3&) const override {}
    void setMaterialIndex(uint16_t) override {}
    uint16_t getMaterialIndex() const override { return 0; }
    void setContactTolerance(float) override {}
    float getContactTolerance() const override { return 0.0f; }
    int32_t getType() const override { return 0; }
    void setSweptMesh(physicssdk::SweptCollisionMesh*) override {}
    physicssdk::SweptCollisionMesh* getSweptMesh() const override { return nullptr; }
    void setName(const char*) override {}
    PhysicsShape* isKind(int32_t) override { return nullptr; }
    const char* getName() const override { return nullptr; }
    physicssdk::ShapeCoreInterface* getCoreCopy() const override { return nullptr; }
    bool checkCollidersInSphere(const physicssdk::Sphere&) const override { return false; }
    bool checkOverlapBox(const physicssdk::OrientedBox&) const override { return false; }
    bool checkOverlapCapsule(const physicssdk::Segment&, float) const override { return false; }
    bool checkOverlapBounds(const physicssdk::MinMaxBox&) const override { return false; }
    void setFilterMask(const uint32_t*) override {}
    void getFilterMask(uint32_t*) const override {}
    void setAuxiliaryWord(uint32_t) override {}
    uint32_t getAuxiliaryWord() const override { return 0; }

    static inline std::atomic<int> inside{0};
    static inline std::atomic<int> most{0};
    static inline std::atomic<int> calls{0};
};

using PhysicsQueryThreadsTest = PhysicsQueryTestWorld;

TEST_F(PhysicsQueryThreadsTest, TwoThreadsOnTheServiceNeverRunShapeRayTestsAtOnce) {
    constexpr int kShapes = 4;
    constexpr int kRaysPerThread = 50;
    ConcurrencyRecordingShape recorders[kShapes];
    physicssdk::PhysicsShape* shapeList[kShapes];
    CenterExtentBox boxes[kShapes];
    for (int i = 0; i < kShapes; ++i) {
        shapeList[i] = &recorders[i];
        boxes[i] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    }
    auto* service = dynamic_cast<PhysicsQueryService*>(getPhysicsQueryInterface());
    ASSERT_NE(service, nullptr);
    std::atomic<int> ready{0};
    const auto cast = [&] {
        ready.fetch_add(1);
        while (ready.load() < 2) {
            std::this_thread::yield();
        }
        for (int r = 0; r < kRaysPerThread; ++r) {
            PhysicsQueryHit hit;
            EXPECT_FALSE(service->raycastNearestShape({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, 10.0f,
                                                      shapeList, boxes, kShapes, hit));
        }
    };
    std::thread first(cast), second(cast);
    first.join();
    second.join();
    EXPECT_EQ(ConcurrencyRecordingShape::calls.load(), 2 * kRaysPerThread * kShapes);
    EXPECT_EQ(ConcurrencyRecordingShape::most.load(), 1);
}

TEST_F(PhysicsQueryThreadsTest, ReleasingTheLockWithTwoWaitersLetsExactlyOneIn) {
    LightweightLock lock;
    lock.acquire();
    std::atomic<int> inside{0}, most{0}, permits{0}, finished{0};
    const auto wait = [&] {
        lock.acquire();
        const int now = inside.fetch_add(1) + 1;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Holds the lock until the main thread lets one holder go.
        for (;;) {
            int available = permits.load();
            if (available > 0 && permits.compare_exchange_weak(available, available - 1)) {
                break;
            }
            std::this_thread::yield();
        }
        inside.fetch_sub(1);
        lock.release();
        finished.fetch_add(1);
    };
    std::thread a(wait), b(wait);
    while (lock.getCount() < 3) {
        std::this_thread::yield();
    }
    lock.release();
    while (inside.load() < 1) {
        std::this_thread::yield();
    }
    // A second wake-up would let the other waiter in while the first still holds the lock.
    for (int i = 0; i < 2000; ++i) {
        EXPECT_LE(inside.load(), 1);
        std::this_thread::yield();
    }
    EXPECT_EQ(lock.getCount(), 2);
    permits.fetch_add(1);
    while (finished.load() < 1) {
        std::this_thread::yield();
    }
    permits.fetch_add(1);
    a.join();
    b.join();
    EXPECT_EQ(finished.load(), 2);
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(lock.getCount(), 0);
}

TEST_F(PhysicsQueryThreadsTest, TwoThreadsSegmentQueriesAtOnceAnswerAsOneThreadAlone) {
    buildRandomScene(kSceneSeeds[0], kSceneShapeCount);
    std::vector<QuerySegment> segments;
    for (int i = 0; i < 200; ++i) {
        const Vector3 start = randomOutsidePoint(kSceneHalfSide + 4.0);
        segments.push_back({static_cast<uint32_t>(i), start,
                            vectorOf(modelOf(start) + modelOf(randomDirection()) * uniform(0.5, 12.0))});
    }
    PhysicsQueryInterface* service = getPhysicsQueryInterface();
    std::vector<SegmentHit> alone(segments.size());
    const size_t aloneCount =
        service->testSegments(segments.data(), segments.size(), alone.data(), kAllLayers, false);
    ASSERT_GT(aloneCount, 0u);
    std::vector<SegmentHit> results[2] = {std::vector<SegmentHit>(segments.size()),
                                          std::vector<SegmentHit>(segments.size())};
    size_t counts[2] = {0, 0};
    std::atomic<int> ready{0};
    const auto query = [&](int k) {
        ready.fetch_add(1);
        while (ready.load() < 2) {
            std::this_thread::yield();
        }
        for (int repeat = 0; repeat < 5; ++repeat) {
            counts[k] =
                service->testSegments(segments.data(), segments.size(), results[k].data(), kAllLayers, false);
        }
    };
    std::thread first(query, 0), second(query, 1);
    first.join();
    second.join();
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(counts[k], aloneCount);
        for (size_t h = 0; h < aloneCount; ++h) {
            EXPECT_EQ(results[k][h].queryIndex, alone[h].queryIndex);
            EXPECT_EQ(results[k][h].colliderA, alone[h].colliderA);
            EXPECT_EQ(results[k][h].point.x, alone[h].point.x);
        }
    }
}

// ---- particles ----

// The physics world with the particle system's classes: a particle system's world collisions reach the
// colliders through the query service.
class PhysicsParticleCollisionTest : public PhysicsQueryTestWorld {
protected:
    void SetUp() override {
        // The class clean-up stage frees the callback rows, so every world records them again.
        extraClasses = registerParticleSystemCallbacks;
        extraMessageHandlers = registerParticleSystemMessageHandlers;
        PhysicsQueryTestWorld::SetUp();
    }
    void TearDown() override {
        PhysicsQueryTestWorld::TearDown();
        extraClasses = nullptr;
        extraMessageHandlers = nullptr;
    }
    static ParticleRecord fallingParticle(const Vector3& position) {
        ParticleRecord r{};
        r.position = position;
        r.velocity = {0.0f, -10.0f, 0.0f};
        r.rotationAxis = kParticleDefaultRotationAxis;
        r.size = 1.0f;
        r.color = 0xFFFFFFFFu;
        r.randomSeed = 3;
        r.lifetime = 10.0f;
        r.startLifetime = 10.0f;
        return r;
    }
    void frame() {
        time->activeClock.deltaTime = kStep;
        startParticleUpdateOn(nullptr);
        finishParticleUpdate();
    }
};

TEST_F(PhysicsParticleCollisionTest, ParticlesBounceOffAGroundColliderAndRecordItAsTheColliderHit) {
    // A ground box whose top face is the plane y = 0.
    Entity* ground = makeEntity({0.0f, -0.5f, 0.0f});
    auto* floor = add<BoxCollider>(ground);
    floor->setSize({20.0f, 1.0f, 20.0f});
    auto* system = static_cast<ParticleSystemComponent*>(
        produceObject(ParticleSystemComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    system->settings->randomSeed = 7;
    system->emissionModule.rate.scalar = 0.0f;
    system->shapeModule.enabled = false;
    system->startValuesModule.startLifetime.scalar = 10.0f;
    system->collisionModule->enabled = true;
    system->collisionModule->type = kCollisionWorld;
    system->collisionModule->sendCollisionMessages = true;
    system->emissionModule.rate.rebuildFastForms();
    system->startValuesModule.startSpeed.rebuildFastForms();
    system->startValuesModule.startLifetime.rebuildFastForms();
    makeEntity()->attachComponent(system);
    system->emitParticle(fallingParticle({0.0f, 0.1f, 0.0f}));
    system->emitParticle(fallingParticle({1.0f, 0.1f, 0.0f}));
    frame();
    ASSERT_EQ(system->particles.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // From 0.1 at -10 per second the step ends 0.1 below the face: mirrored about the contact, which
        // sits the collision offset above it, and the velocity turned.
        EXPECT_NEAR(system->particles.positions[i].y, 0.1f + 2.0f * kWorldCollisionOffset, 1e-4f);
        EXPECT_NEAR(system->particles.velocities[i].y, 10.0f, 1e-3f);
    }
    CollisionEventRecord events[4];
    ASSERT_EQ(system->particles.collisionEvents.copyEventsFor(ground, events, 4), 2u);
    EXPECT_NEAR(events[0].point.y, kWorldCollisionOffset, 1e-4f);
    EXPECT_EQ(events[0].colliderA, floor->getInstanceId());
}

TEST_F(PhysicsParticleCollisionTest, AFountainsSparksBounceOffTheGroundColliderByTheModulesBounce) {
    constexpr float kBounce = 0.6f;
    constexpr float kFall = -5.0f; // the sparks' own downward force per unit mass
    constexpr int kFrames = 300;
    Entity* ground = makeEntity({0.0f, -0.5f, 0.0f});
    add<BoxCollider>(ground)->setSize({20.0f, 1.0f, 20.0f});
    // Sparks shot upwards in a cone from just above the ground's top face (y = 0), pulled down by a force
    // of their own, bouncing off what the query service finds.
    auto* system = static_cast<ParticleSystemComponent*>(
        produceObject(ParticleSystemComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    system->settings->randomSeed = 5;
    system->settings->simulateInLocalSpace = false;
    system->emissionModule.rate.scalar = 60.0f;
    system->shapeModule.radius = 0.1f;
    system->shapeModule.angle = 20.0f;
    system->startValuesModule.startLifetime.scalar = 1.2f;
    system->startValuesModule.startSpeed.scalar = 2.0f;
    system->startValuesModule.gravityScale = 0.0f;
    ForceByAgeModule& fall = *system->forceByAgeModule;
    fall.enabled = true;
    fall.inWorldSpace = 1;
    fall.forceX.scalar = 0.0f;
    fall.forceY.scalar = kFall;
    fall.forceZ.scalar = 0.0f;
    system->collisionModule->enabled = true;
    system->collisionModule->type = kCollisionWorld;
    system->collisionModule->bounce = kBounce;
    for (RangeCurve* range :
         {&system->emissionModule.rate, &system->startValuesModule.startLifetime,
          &system->startValuesModule.startSpeed, &fall.forceX, &fall.forceY, &fall.forceZ}) {
        range->rebuildFastForms();
    }
    Entity* fountain = makeEntity({0.0f, 0.05f, 0.0f});
    // The cone emits along its +z axis: turned to point up.
    transformOf(fountain)->setWorldRotation(Quaternion{-0.70710678f, 0.0f, 0.0f, 0.70710678f});
    fountain->attachComponent(system);

    // Each spark by its seed: its position and velocity after the last frame.
    struct Spark {
        Vector3 position, velocity;
    };
    std::map<uint32_t, Spark> before;
    std::map<uint32_t, float> bouncedAt; // sparks that bounced in the last frame, by height
    int bounces = 0;
    for (int f = 0; f < kFrames; ++f) {
        frame();
        const ParticleStore& sparks = system->particles;
        std::map<uint32_t, Spark> after;
        std::map<uint32_t, float> bounced;
        for (size_t i = 0; i < sparks.size(); ++i) {
            const Vector3 p = sparks.positions[i];
            const Vector3 v = sparks.velocities[i];
            ASSERT_GE(p.y, 0.0f) << "frame " << f;
            const uint32_t seed = sparks.randomSeeds[i];
            after[seed] = {p, v};
            if (auto was = bouncedAt.find(seed); was != bouncedAt.end()) {
                // The frame after its bounce the spark is higher up.
                EXPECT_GT(p.y, was->second) << "frame " << f;
            }
            auto last = before.find(seed);
            if (last == before.end()) {
                continue;
            }
            // The velocity the step met the ground with: the last one and this step's force.
            const Vector3 in{last->second.velocity.x, last->second.velocity.y + kFall * kStep,
                             last->second.velocity.z};
            if (in.y < 0.0f && v.y > 0.0f) {
                ++bounces;
                bounced[seed] = p.y;
                // Turned about the ground's normal, the normal part scaled by the bounce.
                EXPECT_NEAR(v.y, -kBounce * in.y, 1e-4f) << "frame " << f;
                EXPECT_NEAR(v.x, in.x, 1e-5f);
                EXPECT_NEAR(v.z, in.z, 1e-5f);
            }
        }
        before.swap(after);
        bouncedAt.swap(bounced);
    }
    // Most sparks of the run came down on the ground and bounced.
    EXPECT_GT(bounces, kFrames / 2);
}

} // namespace
} // namespace vireo
