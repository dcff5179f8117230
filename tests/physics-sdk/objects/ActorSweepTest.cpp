// An actor's linear sweep through PhysicsActor::sweepLinear over the doubles of the scene core (which
// records every box and capsule sweep and answers hits a test writes) with the real primitive shapes:
// each sweeping shape goes out as its kind's world volume (a sphere as a capsule with both ends at its
// centre) with its group's collision mask, the motion, flags, user data and the sweeping actor; triggers
// and shapes kept out of sweeps stay home; closest-hit mode keeps the nearest hit (the earlier shape on a
// tie) named by the shape that made it, into the array or the report; all-hits mode fills the array in
// shape order and stops at its capacity, or hands every hit to the report and answers 0; shapes of other
// kinds answer 0, with one warning 206 each in all-hits mode; a zero motion sweeps nothing, flag 4 warns;
// a cache is refreshed for the actor's swept bounds only when it asks, and its data reaches the sweeps.
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "support/PhysicsActorDoubles.h"
#include "support/PhysicsObjectDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vireo::physicssdk {

using testing_actors::DoubleSceneCore;

namespace {

void sweepExpectNear(const Vector3& got, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
}

class RecordingSweepReport final : public SweepReport {
public:
    void onHit(const SweepHit& hit) override { hits.push_back(hit); }
    std::vector<SweepHit> hits;
};

class ScriptedSweepCache final : public SweepCache {
public:
    bool needsUpdate(const MinMaxBox&) const override { return wantsUpdate; }
    void* data() override { return &payload; }
    bool wantsUpdate = true;
    int payload = 0;
};

class ActorSweepTest : public testing::Test {
protected:
    void SetUp() override {
        installSdkRootLayer();
        int32_t code = 0;
        m_root = createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
        ASSERT_NE(m_root, nullptr);
        m_lock = std::make_unique<PhysicsMutex>();
        installObjectDebuggerLink(&m_link);
        m_link.connected = false;
        m_motion.set(0.0f, 0.0f, -10.0f);
        // A quarter turn about z at (1, 2, 3).
        m_pose.rotation.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        m_pose.translation.set(1.0f, 2.0f, 3.0f);
        m_sphere.radius = 0.5f;
        m_box.dimensions.set(1.0f, 2.0f, 3.0f);
        m_box.localPose.translation.set(2.0f, 0.0f, 0.0f);
        m_box.group = 3;
        m_capsule.radius = 0.25f;
        m_capsule.height = 2.0f;
        m_trigger.radius = 4.0f;
        m_trigger.flags |= 1; // a trigger bit
        m_unswept.radius = 4.0f;
        m_unswept.flags |= kShapeFlagSecondWord;
        m_sceneCore.groupMasks[3] = 0x0F0Fu;
    }
    void TearDown() override {
        for (api::ActorObject* actor : m_actors) {
            api::releaseActorObject(actor);
        }
        installObjectDebuggerLink(nullptr);
        m_lock.reset();
        m_root->release();
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }
    api::ActorObject* create(const std::vector<ShapeDescriptor*>& shapes, bool dynamic) {
        BodyDescriptor body;
        body.mass = 1.0f;
        body.principalInertia.set(1.0f, 1.0f, 1.0f);
        ActorDescriptor descriptor;
        descriptor.worldPose = m_pose;
        if (dynamic) {
            descriptor.body = &body;
        }
        for (ShapeDescriptor* shape : shapes) {
            descriptor.shapes.pushBack(shape);
        }
        api::ActorObject* actor = api::createActorObject(&m_sceneCore, m_lock.get(), 77, descriptor);
        if (actor != nullptr) {
            m_actors.push_back(actor);
        }
        m_stream.reports.clear();
        return actor;
    }
    // The four shapes that sweep or not, in the order sphere, trigger, box, kept out, capsule.
    api::ActorObject* mixedActor() {
        return create({&m_sphere, &m_trigger, &m_box, &m_unswept, &m_capsule}, true);
    }
    uint32_t warnings() const {
        uint32_t n = 0;
        for (const auto& report : m_stream.reports) {
            n += report.code == kPhysicsErrorWarning ? 1 : 0;
        }
        return n;
    }
    // The shape interfaces of the actor in shape order.
    std::vector<PhysicsShape*> shapesOf(api::ActorObject* actor) {
        std::vector<PhysicsShape*> out;
        ShapeObject* const* objects = actor->getCore().getShapeObjects();
        for (uint32_t i = 0; i < actor->getShapeCount(); ++i) {
            out.push_back(&objects[i]->getShapeInterface());
        }
        return out;
    }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    RecordingDebuggerLink m_link;
    SdkRoot* m_root = nullptr;
    DoubleSceneCore m_sceneCore;
    std::unique_ptr<PhysicsMutex> m_lock;
    std::vector<api::ActorObject*> m_actors;
    Matrix3x4 m_pose;
    Vector3 m_motion;
    SphereShapeDescriptor m_sphere;
    SphereShapeDescriptor m_trigger;
    BoxShapeDescriptor m_box;
    SphereShapeDescriptor m_unswept;
    CapsuleShapeDescriptor m_capsule;
    int m_userData = 0;
};

TEST_F(ActorSweepTest, EachSweepingShapeGoesOutAsItsWorldVolumeWithItsGroupsMask) {
    api::ActorObject* actor = mixedActor();
    ASSERT_NE(actor, nullptr);
    SweepHit hit;
    EXPECT_EQ(
        actor->sweepLinear(m_motion, kSweepStatics | kSweepDynamics, &m_userData, 1, &hit, nullptr, nullptr),
        0u);
    ASSERT_EQ(m_sceneCore.sweeps.size(), 3u);
    const auto& sphere = m_sceneCore.sweeps[0];
    const auto& box = m_sceneCore.sweeps[1];
    const auto& capsule = m_sceneCore.sweeps[2];
    EXPECT_FALSE(sphere.box);
    sweepExpectNear(sphere.capsule.segment.first, m_pose.translation);
    sweepExpectNear(sphere.capsule.segment.second, m_pose.translation);
    EXPECT_EQ(sphere.capsule.radius, 0.5f);
    EXPECT_EQ(sphere.groupMask, 0xFFFFFFFFu);
    EXPECT_TRUE(box.box);
    // (2, 0, 0) in the actor frame is (0, 2, 0) from the actor after the quarter turn.
    sweepExpectNear(box.orientedBox.centre, Vector3{1.0f, 4.0f, 3.0f});
    sweepExpectNear(box.orientedBox.extents, Vector3{1.0f, 2.0f, 3.0f});
    EXPECT_NEAR(box.orientedBox.rotation.m[1], -1.0f, 1e-6f);
    EXPECT_EQ(box.groupMask, 0x0F0Fu);
    EXPECT_FALSE(capsule.box);
    const auto* capsuleCore =
        static_cast<const RecordingShapeCore*>(actor->getCore().getShapeObjects()[4]->getCore());
    sweepExpectNear(capsule.capsule.segment.first, capsuleCore->worldCapsule.segment.first);
    EXPECT_EQ(capsule.capsule.radius, capsuleCore->worldCapsule.radius);
    for (const auto& sweep : m_sceneCore.sweeps) {
        sweepExpectNear(sweep.motion, m_motion);
        EXPECT_EQ(sweep.flags, kSweepStatics | kSweepDynamics);
        EXPECT_EQ(sweep.userData, &m_userData);
        EXPECT_EQ(sweep.capacity, 1u);
        EXPECT_EQ(sweep.report, nullptr);
        EXPECT_EQ(sweep.sweeping, actor);
        EXPECT_EQ(sweep.cacheData, nullptr);
    }
    EXPECT_EQ(hit.fraction, kSweepNoHitDistance); // no hit: the array is left alone
    EXPECT_TRUE(m_stream.reports.empty());
}

TEST_F(ActorSweepTest, ClosestHitModeKeepsTheNearestHitTheEarlierShapeOnATie) {
    api::ActorObject* actor = mixedActor();
    ASSERT_NE(actor, nullptr);
    const std::vector<PhysicsShape*> shapes = shapesOf(actor);
    // Sphere 0.7, box 0.3, capsule 0.3: the box keeps the tie.
    const float distances[3] = {0.7f, 0.3f, 0.3f};
    PhysicsShape* hitShapes[3] = {shapes[1], shapes[3], shapes[0]};
    m_sceneCore.onSweep = [&](const DoubleSceneCore::Sweep& sweep) {
        const size_t i = m_sceneCore.sweeps.size() - 1;
        sweep.hits[0].fraction = distances[i];
        sweep.hits[0].hitShape = hitShapes[i];
        sweep.hits[0].faceIndex = static_cast<uint32_t>(10 + i);
        return 1u;
    };
    SweepHit hit;
    EXPECT_EQ(actor->sweepLinear(m_motion, kSweepStatics, &m_userData, 4, &hit, nullptr, nullptr), 1u);
    EXPECT_EQ(hit.fraction, 0.3f);
    EXPECT_EQ(hit.hitShape, shapes[3]);
    EXPECT_EQ(hit.faceIndex, 11u);
    EXPECT_EQ(hit.sweepShape, shapes[2]); // the box made it
    EXPECT_EQ(hit.userData, &m_userData);

    // With a report object the one hit goes there and the array is left alone.
    m_sceneCore.sweeps.clear();
    RecordingSweepReport report;
    SweepHit untouched;
    EXPECT_EQ(actor->sweepLinear(m_motion, kSweepStatics, &m_userData, 4, &untouched, &report, nullptr), 1u);
    ASSERT_EQ(report.hits.size(), 1u);
    EXPECT_EQ(report.hits[0].sweepShape, shapes[2]);
    EXPECT_EQ(untouched.fraction, kSweepNoHitDistance);
    for (const auto& sweep : m_sceneCore.sweeps) {
        EXPECT_EQ(sweep.report, nullptr);
        EXPECT_EQ(sweep.capacity, 1u);
    }
}

TEST_F(ActorSweepTest, AllHitsModeFillsTheArrayInShapeOrderAndStopsAtTheCapacity) {
    api::ActorObject* actor = mixedActor();
    ASSERT_NE(actor, nullptr);
    // Each sweep writes up to two hits numbered by the sweep.
    m_sceneCore.onSweep = [&](const DoubleSceneCore::Sweep& sweep) {
        const uint32_t n = sweep.capacity < 2 ? sweep.capacity : 2;
        for (uint32_t i = 0; i < n; ++i) {
            sweep.hits[i].faceIndex = static_cast<uint32_t>(m_sceneCore.sweeps.size() * 10 + i);
        }
        return n;
    };
    SweepHit hits[3];
    EXPECT_EQ(
        actor->sweepLinear(m_motion, kSweepStatics | kSweepAllHits, &m_userData, 3, hits, nullptr, nullptr),
        3u);
    ASSERT_EQ(m_sceneCore.sweeps.size(), 2u); // the capsule is never swept: the array is full
    EXPECT_EQ(m_sceneCore.sweeps[0].capacity, 3u);
    EXPECT_EQ(m_sceneCore.sweeps[0].hits, &hits[0]);
    EXPECT_EQ(m_sceneCore.sweeps[1].capacity, 1u);
    EXPECT_EQ(m_sceneCore.sweeps[1].hits, &hits[2]);
    EXPECT_EQ(hits[0].faceIndex, 10u);
    EXPECT_EQ(hits[1].faceIndex, 11u);
    EXPECT_EQ(hits[2].faceIndex, 20u);

    // With a report object every shape sweeps into it and the answer is 0.
    m_sceneCore.sweeps.clear();
    m_sceneCore.onSweep = nullptr;
    RecordingSweepReport report;
    EXPECT_EQ(
        actor->sweepLinear(m_motion, kSweepStatics | kSweepAllHits, &m_userData, 3, hits, &report, nullptr),
        0u);
    ASSERT_EQ(m_sceneCore.sweeps.size(), 3u);
    for (const auto& sweep : m_sceneCore.sweeps) {
        EXPECT_EQ(sweep.report, &report);
    }
}

TEST_F(ActorSweepTest, ShapesOfOtherKindsAnswerZeroWarningOncePerShapeOnlyInAllHitsMode) {
    PlaneShapeDescriptor floor;
    PlaneShapeDescriptor wall;
    wall.normal.set(1.0f, 0.0f, 0.0f);
    api::ActorObject* actor = create({&floor, &wall}, false);
    ASSERT_NE(actor, nullptr);
    SweepHit hits[4];
    EXPECT_EQ(actor->sweepLinear(m_motion, kSweepStatics, nullptr, 4, hits, nullptr, nullptr), 0u);
    EXPECT_EQ(warnings(), 0u);
    EXPECT_EQ(actor->sweepLinear(m_motion, kSweepStatics | kSweepAllHits, nullptr, 4, hits, nullptr, nullptr),
              0u);
    EXPECT_EQ(warnings(), 2u);
    EXPECT_TRUE(m_sceneCore.sweeps.empty());
}

TEST_F(ActorSweepTest, AZeroMotionSweepsNothingAndFlagFourWarnsFirst) {
    api::ActorObject* actor = mixedActor();
    ASSERT_NE(actor, nullptr);
    SweepHit hit;
    const Vector3 still{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(actor->sweepLinear(still, kSweepStatics, nullptr, 1, &hit, nullptr, nullptr), 0u);
    EXPECT_TRUE(m_stream.reports.empty());
    EXPECT_EQ(actor->sweepLinear(still, kSweepStatics | kSweepUnsupportedForActors, nullptr, 1, &hit, nullptr,
                                 nullptr),
              0u);
    EXPECT_EQ(warnings(), 1u);
    EXPECT_TRUE(m_sceneCore.sweeps.empty());
    EXPECT_EQ(actor->sweepLinear(m_motion, kSweepStatics | kSweepUnsupportedForActors, nullptr, 1, &hit,
                                 nullptr, nullptr),
              0u);
    EXPECT_EQ(warnings(), 2u);
    EXPECT_EQ(m_sceneCore.sweeps.size(), 3u); // it goes on after the warning
}

TEST_F(ActorSweepTest, ACacheIsRefreshedForTheSweptBoundsOnlyWhenItAsksAndItsDataReachesTheSweeps) {
    api::ActorObject* actor = create({&m_sphere, &m_box}, true);
    ASSERT_NE(actor, nullptr);
    ShapeObject* const* objects = actor->getCore().getShapeObjects();
    static_cast<RecordingShapeCore*>(objects[0]->getCore())
        ->worldBounds.set(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    static_cast<RecordingShapeCore*>(objects[1]->getCore())
        ->worldBounds.set(2.0f, -1.0f, 0.5f, 3.0f, 0.0f, 2.0f);
    ScriptedSweepCache cache;
    SweepHit hit;
    actor->sweepLinear(m_motion, kSweepStatics, nullptr, 1, &hit, nullptr, &cache);
    ASSERT_EQ(m_sceneCore.cacheUpdates.size(), 1u);
    EXPECT_EQ(m_sceneCore.cacheUpdates[0].first, &cache);
    // The shapes' union (0, -1, 0)-(3, 1, 2) and the same moved by (0, 0, -10).
    const MinMaxBox& swept = m_sceneCore.cacheUpdates[0].second;
    sweepExpectNear(swept.minimum, Vector3{0.0f, -1.0f, -10.0f});
    sweepExpectNear(swept.maximum, Vector3{3.0f, 1.0f, 2.0f});
    ASSERT_EQ(m_sceneCore.sweeps.size(), 2u);
    EXPECT_EQ(m_sceneCore.sweeps[0].cacheData, &cache.payload);
    EXPECT_EQ(m_sceneCore.sweeps[1].cacheData, &cache.payload);

    cache.wantsUpdate = false;
    m_sceneCore.sweeps.clear();
    actor->sweepLinear(m_motion, kSweepStatics, nullptr, 1, &hit, nullptr, &cache);
    EXPECT_EQ(m_sceneCore.cacheUpdates.size(), 1u);
    ASSERT_EQ(m_sceneCore.sweeps.size(), 2u);
    EXPECT_EQ(m_sceneCore.sweeps[0].cacheData, &cache.payload);
}

} // namespace
} // namespace vireo::physicssdk
