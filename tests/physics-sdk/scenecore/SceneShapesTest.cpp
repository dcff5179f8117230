// Covers the scene's shape registry: a static sphere made with a new static owner and a body's box are
// counted (also in the scene's statistics) and held in the pruner of their slot, a shape on an awake body
// queued for bounds upkeep every step (none on a sleeping body), the query flag keeps a shape out of the
// pruners, kind 9 answers the owner, unregistering undoes the registration, and a shape of a kind the scene
// cannot build or with unusable dimensions leaves no block, id, count or pruner object behind. Also: the
// owner (new, a body or an existing owner part) takes the record's four owner settings and kind 9 hands it
// the attach object; registration sizes the pair manager for the shapes; a passive scene keeps its shapes
// out of the broad phase, and unregistering one drops its pairs without telling the broad phase.

#include "GeometryTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/scenecore/ScenePairManager.h"

#include <limits>

namespace vireo::physicssdk::geometrytest {
namespace {

class SceneShapesTest : public GeometryTestScene {
protected:
    void SetUp() override {
        GeometryTestScene::SetUp();
        // Brute-force pruners in both slots.
        scene->configurePruning(nullptr, 1, 6, 0, 0);
        ASSERT_NE(scene->pruningManager.pruner(0), nullptr);
        ASSERT_NE(scene->pruningManager.pruner(1), nullptr);
    }
    void TearDown() override {
        for (ShapeCore* shape : made) {
            scene->unregisterShape(shape);
            if (RigidBodyCore* carrier = shape->getOwner()->getBody()) {
                carrier->onShapeRemoved(shape);
            } else {
                shape->getOwner()->detachShape(shape);
            }
            scene->releaseShape(shape);
            shape->~ShapeCore();
            physicsFree(shape);
        }
        for (ActorCore* owner : madeOwners) {
            owner->~ActorCore();
            physicsFree(owner);
        }
        scene->pruningManager.releasePruners();
        GeometryTestScene::TearDown();
    }
    uint32_t prunedIn(uint32_t slot) const { return scene->pruningManager.pruner(slot)->pool().total; }
    ShapeCore* createKept(const ShapeCreationRecord& record) {
        auto* shape = static_cast<ShapeCore*>(scene->createShape(record));
        if (shape != nullptr) {
            made.push_back(shape);
            if (record.body == nullptr && record.ownerPart == nullptr) {
                madeOwners.push_back(shape->getOwner());
            }
        }
        return shape;
    }

    std::vector<ShapeCore*> made;
    std::vector<ActorCore*> madeOwners;
};

TEST_F(SceneShapesTest, ShapesAreCountedAndHeldInThePrunerOfTheirSlot) {
    ShapeCreationRecord sphere;
    sphere.kind = kShapeSphere;
    sphere.radius = 2.0f;
    sphere.localPosition.set(0.0f, 5.0f, 0.0f);
    ShapeCore* still = createKept(sphere);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->getKind(), kShapeSphere);
    EXPECT_TRUE(still->getOwner()->isStatic());

    RigidBodyCore* body = makeBody(awakeDescriptor());
    ShapeCreationRecord box;
    box.kind = kShapeBox;
    box.body = body;
    box.halfExtents.set(1.0f, 1.0f, 1.0f);
    ShapeCore* moving = createKept(box);
    ASSERT_NE(moving, nullptr);
    EXPECT_EQ(moving->getOwner(), body);

    box.shapeFlags = kShapeQueryFlagNotPruned;
    ShapeCore* hidden = createKept(box);
    ASSERT_NE(hidden, nullptr);

    EXPECT_EQ(scene->getShapeCount(), 3u);
    EXPECT_EQ(scene->staticShapeCount, 1u);
    EXPECT_EQ(scene->dynamicShapeCount, 2u);
    EXPECT_EQ(prunedIn(0), 1u);
    EXPECT_EQ(prunedIn(1), 1u);
    EXPECT_EQ(moving->prunerObject.prunerSlot, kPrunerSlotDynamic);
    EXPECT_EQ(moving->prunerObject.partition, 1u);
    EXPECT_FALSE(hidden->prunerObject.isRegistered());
    // The pruner reads the shape's bounds through the scene's callback.
    const MinMaxBox* bounds = still->prunerObject.pooledBounds();
    ASSERT_NE(bounds, nullptr);

    // Statistics pairs 6 and 7 (words 10-13): the static and dynamic shape counts with their maxima.
    uint32_t statistics[kSceneStatisticsWords];
    scene->getStatistics(statistics);
    EXPECT_EQ(statistics[10], 1u);
    EXPECT_EQ(statistics[11], 1u);
    EXPECT_EQ(statistics[12], 2u);
    EXPECT_EQ(statistics[13], 2u);

    scene->unregisterShape(moving);
    scene->getStatistics(statistics);
    EXPECT_EQ(statistics[12], 1u);
    EXPECT_EQ(statistics[13], 2u);
    EXPECT_EQ(scene->getShapeCount(), 2u);
    EXPECT_EQ(scene->dynamicShapeCount, 1u);
    EXPECT_EQ(prunedIn(1), 0u);
    scene->unregisterShape(moving); // a second time changes nothing
    EXPECT_EQ(scene->getShapeCount(), 2u);
}

TEST_F(SceneShapesTest, AShapeOnAnAwakeBodyFollowsItsBoundsEveryStepAndOneOnASleepingBodyWaits) {
    RigidBodyCore* awake = makeBody(awakeDescriptor());
    RigidBodyCore* sleeping = makeBody(awakeDescriptor());
    sleeping->setWakeCounter(-1.0f);
    ASSERT_TRUE(awake->isAwake());
    ASSERT_FALSE(sleeping->isAwake());
    ShapeCreationRecord box;
    box.kind = kShapeBox;
    box.halfExtents.set(1.0f, 1.0f, 1.0f);
    box.body = awake;
    ShapeCore* following = createKept(box);
    box.body = sleeping;
    ShapeCore* waiting = createKept(box);
    ASSERT_NE(waiting, nullptr);
    ASSERT_EQ(scene->pendingBoundsShapes.size(), 1u);
    EXPECT_EQ(scene->pendingBoundsShapes.at(0), following);
    EXPECT_TRUE(following->hasState(kShapeStateBoundsQueued));
    EXPECT_TRUE(following->hasState(kShapeStateUpdateEveryStep));
    EXPECT_FALSE(waiting->hasState(kShapeStateBoundsQueued));
    EXPECT_EQ(awake->getShapeCount(), 1u);
    EXPECT_EQ(sleeping->getShapeCount(), 1u);
}

TEST_F(SceneShapesTest, KindNineAnswersTheOwnerWithoutAShape) {
    RigidBodyCore* body = makeBody(awakeDescriptor());
    ShapeCreationRecord record;
    record.kind = kShapeOwnerOnly;
    record.body = body;
    EXPECT_EQ(scene->createShape(record), static_cast<ActorCore*>(body));
    EXPECT_EQ(scene->getShapeCount(), 0u);
}

// Distinct values, so that a setting written into another's field shows.
constexpr uint16_t kOwnerGroup = 7;
constexpr uint16_t kOwnerDominance = 3;
constexpr uint32_t kOwnerMask = 0x55AA0F0Fu;
constexpr uint32_t kOwnerFlags = 0x1230u;

ShapeCreationRecord withOwnerSettings(ShapeCreationRecord record) {
    record.ownerSettingA = kOwnerGroup;
    record.ownerSettingB = kOwnerDominance;
    record.ownerSettingC = kOwnerMask;
    record.ownerSettingD = kOwnerFlags;
    return record;
}

void expectOwnerSettings(const ActorCore& owner) {
    EXPECT_EQ(owner.collisionGroup, static_cast<int16_t>(kOwnerGroup));
    EXPECT_EQ(owner.dominanceGroup, kOwnerDominance);
    EXPECT_EQ(owner.groupMask, kOwnerMask);
    EXPECT_EQ(owner.actorFlags, kOwnerFlags);
}

TEST_F(SceneShapesTest, EveryKindOfOwnerTakesTheRecordsFourOwnerSettings) {
    ShapeCreationRecord sphere;
    sphere.kind = kShapeSphere;
    sphere.radius = 1.0f;
    ShapeCore* onNewOwner = createKept(withOwnerSettings(sphere));
    ASSERT_NE(onNewOwner, nullptr);
    expectOwnerSettings(*onNewOwner->getOwner());

    RigidBodyCore* body = makeBody(awakeDescriptor());
    ShapeCreationRecord box;
    box.kind = kShapeBox;
    box.body = body;
    box.halfExtents.set(1.0f, 1.0f, 1.0f);
    ASSERT_NE(createKept(withOwnerSettings(box)), nullptr);
    expectOwnerSettings(*body);

    ActorCore existing(scene.get(), true, 0);
    ShapeCreationRecord member = sphere;
    member.ownerPart = &existing;
    ShapeCore* onExisting = createKept(withOwnerSettings(member));
    ASSERT_NE(onExisting, nullptr);
    EXPECT_EQ(onExisting->getOwner(), &existing);
    expectOwnerSettings(existing);
    scene->unregisterShape(onExisting);
    existing.detachShape(onExisting);
    scene->releaseShape(onExisting);
    onExisting->~ShapeCore();
    physicsFree(onExisting);
    made.pop_back();
}

TEST_F(SceneShapesTest, KindNineHandsTheAttachObjectToTheOwnerWithItsSettings) {
    int attached = 0;
    ShapeCreationRecord record;
    record.kind = kShapeOwnerOnly;
    record.attachObject = &attached;
    auto* owner = static_cast<ActorCore*>(scene->createShape(withOwnerSettings(record)));
    ASSERT_NE(owner, nullptr);
    madeOwners.push_back(owner);
    EXPECT_EQ(owner->attachedObject, &attached);
    expectOwnerSettings(*owner);
    EXPECT_EQ(scene->getShapeCount(), 0u);

    // Without an attach object the owner keeps the one it has.
    record.ownerPart = owner;
    record.attachObject = nullptr;
    EXPECT_EQ(scene->createShape(record), owner);
    EXPECT_EQ(owner->attachedObject, &attached);
}

TEST_F(SceneShapesTest, RegistrationSizesThePairManagerForOneShapeMore) {
    ScenePairManager* pairs = scene->getPairManager();
    ASSERT_NE(pairs, nullptr);
    ASSERT_EQ(pairs->interactions.capacity(), 0u);
    ShapeCreationRecord sphere;
    sphere.kind = kShapeSphere;
    sphere.radius = 1.0f;
    for (uint32_t n = 1; n <= 5; ++n) {
        ASSERT_NE(createKept(sphere), nullptr);
        EXPECT_GE(pairs->interactions.capacity(), n + 0u) << "after shape " << n;
    }
    // The list grows by doubling, not by one entry per shape.
    EXPECT_LE(pairs->interactions.capacity(), 8u);
    EXPECT_EQ(pairs->interactionCount(), 0u);
}

// Records what the broad phase tells its observer.
class RemovalObserver final : public ScenePairObserver {
public:
    void addPair(void*, void*) override {}
    void removePair(void*, void*) override {}
    void finishAdditions() override {}
    void removeEntry(void*) override { ++removedEntries; }
    void onFilteringChanged() override {}
    void afterPairs() override {}
    void afterStep() override {}
    void onSceneDestroyed() override {}
    uint32_t removedEntries = 0;
};

TEST_F(SceneShapesTest, APassiveScenesShapeStaysOutOfTheBroadPhaseAndLeavesThroughThePairManager) {
    SceneCore passive(kTestContext, kSceneKindPassive);
    passive.configurePruning(nullptr, 1, 6, 0, 0);
    RemovalObserver observer;
    passive.broadPhaseClient.pairObserver = &observer;
    ScenePairManager* pairs = passive.getPairManager();
    ASSERT_NE(pairs, nullptr);

    BodyCoreDescriptor descriptor = awakeDescriptor();
    RigidBodyCore body(&passive, descriptor);
    body.initFromDescriptor(descriptor);
    ShapeCreationRecord ball;
    ball.kind = kShapeSphere;
    ball.radius = 1.0f;
    ball.body = &body;
    auto* moving = static_cast<ShapeCore*>(passive.createShape(ball));
    ShapeCreationRecord ground = ball;
    ground.body = nullptr;
    auto* still = static_cast<ShapeCore*>(passive.createShape(ground));
    ASSERT_NE(moving, nullptr);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(passive.getShapeCount(), 2u);
    EXPECT_EQ(moving->element.entryId, kBroadPhaseNoEntry);
    EXPECT_EQ(still->element.entryId, kBroadPhaseNoEntry);
    EXPECT_EQ(passive.broadPhaseClient.pendingShapes.size(), 0u);

    // A pair the scene interface made between the two shapes.
    pairs->addPair(&moving->element, &still->element);
    ASSERT_EQ(pairs->interactionCount(), 1u);
    EXPECT_TRUE(passive.unregisterShape(moving));
    EXPECT_EQ(pairs->interactionCount(), 0u);
    EXPECT_EQ(observer.removedEntries, 0u);
    EXPECT_EQ(passive.getShapeCount(), 1u);
    EXPECT_EQ(passive.dynamicShapeCount, 0u);
    EXPECT_EQ(passive.pruningManager.pruner(1)->pool().total, 0u);

    passive.unregisterShape(still);
    ActorCore* stillOwner = still->getOwner();
    for (ShapeCore* shape : {moving, still}) {
        if (RigidBodyCore* carrier = shape->getOwner()->getBody()) {
            carrier->onShapeRemoved(shape);
        } else {
            shape->getOwner()->detachShape(shape);
        }
        passive.releaseShape(shape);
        shape->~ShapeCore();
        physicsFree(shape);
    }
    stillOwner->~ActorCore();
    physicsFree(stillOwner);
    passive.broadPhaseClient.pairObserver = nullptr;
    passive.pruningManager.releasePruners();
}

struct RefusedShapeCase {
    const char* name;
    uint32_t kind;
    float radius;
    bool withBody;
};

class SceneRefusedShapeTest : public SceneShapesTest, public testing::WithParamInterface<RefusedShapeCase> {};

TEST_P(SceneRefusedShapeTest, LeavesNoBlockIdCountOrPrunerObjectBehind) {
    const RefusedShapeCase& c = GetParam();
    RigidBodyCore* body = c.withBody ? makeBody(awakeDescriptor()) : nullptr;
    {
        // The scene's actor list has its storage before the count is taken (it keeps it until the scene
        // goes).
        ActorCore warmUp(scene.get(), true, 0);
    }
    const size_t blocks = allocator.liveBlocks();
    const uint32_t actors = scene->actorIds.liveCount();
    const uint32_t shapeIdsLive = scene->shapeIds.liveCount();
    ShapeCreationRecord record;
    record.kind = c.kind;
    record.body = body;
    record.radius = c.radius;
    record.halfHeight = 1.0f;
    EXPECT_EQ(scene->createShape(record), nullptr);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), 1u);
    EXPECT_EQ(allocator.liveBlocks(), blocks);
    EXPECT_EQ(scene->actorIds.liveCount(), actors);
    EXPECT_EQ(scene->shapeIds.liveCount(), shapeIdsLive);
    EXPECT_EQ(scene->getShapeCount(), 0u);
    EXPECT_EQ(prunedIn(0) + prunedIn(1), 0u);
    if (body != nullptr) {
        EXPECT_EQ(body->getShapeCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneRefusedShapeTest,
                         testing::Values(RefusedShapeCase{"UnknownKind", 8, 1.0f, false},
                                         RefusedShapeCase{"KindPastTheTable", 42, 1.0f, false},
                                         RefusedShapeCase{"ZeroRadiusSphere", kShapeSphere, 0.0f, false},
                                         RefusedShapeCase{"NotANumberCapsule", kShapeCapsule,
                                                          std::numeric_limits<float>::quiet_NaN(), false},
                                         RefusedShapeCase{"InfiniteSphereOnABody", kShapeSphere,
                                                          std::numeric_limits<float>::infinity(), true}),
                         [](const testing::TestParamInfo<RefusedShapeCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace vireo::physicssdk::geometrytest
