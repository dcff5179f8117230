// The scene's settings and registry under its write lock: setStepTiming refusing with code 1 what scene
// creation refuses (a step that is not finite and above 0, a count below 1, method 2) and storing an
// accepted timing exactly; gravity and timing read back through copyDescriptor; collision groups above
// 31 refused and groups 31 and 0 reaching the scene core; isWriteAvailable true for the thread holding
// the lock and false for another; group pair weights (only the three accepted pairs, invalid groups
// reading (1, 1)), actor group pair flags (bit 0 reported and applied), the pair structure capacity (4
// refused, 5 and up stored), the auxiliary count (only with its flag), the filter settings, the limits and
// the statistics; the extension's timing records (6 and 15 none, 16 the step timer, the
// fetch timer stopped once a step); actors created and released through the scene with their change
// records and statistics, a second release refused with code 2, an invalid descriptor with code 1, and a
// creation from another thread while the lock is held with code 2; materials created through the scene
// into its scene core (an invalid descriptor refused with code 1, a second release with code 2); the
// shape-event, pair-event and third low-level interfaces from the descriptor and their setters reaching the
// scene core and copyDescriptor, refused with code 2 from another thread while the lock is held.
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/public/SceneSubSteps.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "support/PhysicsActorDoubles.h"
#include "support/PhysicsObjectDoubles.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace vireo::physicssdk {

namespace {

// The timing checks compare a default scene's step with this by exact float equality, so it has to
// stay the very single-precision value that a default SceneDescriptor yields; a tolerance would
// hide a step that was altered on its way in.
constexpr float kSettingsStep = 1.0f / 60.0f;

// One argument set for setStepTiming. The count is signed so that a row can pass -1, although
// getStepTiming reads the count back unsigned. The name reaches only SCOPED_TRACE, which tells a
// failing row from the others.
struct RefusedTiming {
    const char* name;
    float step;
    int32_t count;
    int32_t method;
};

} // namespace

using SceneSettingsTest = SdkSceneFixture;

// The refusals come first, while the scene still holds its default timing (1/60, 8 sub-steps,
// fixed): each row is then judged by that timing being unchanged. Storing an accepted timing
// earlier would break the loop's expected values.
TEST_F(SceneSettingsTest, SetStepTimingRefusesWhatSceneCreationRefusesAndStoresTheRestExactly) {
    SdkScene* scene = createScene(SceneDescriptor());
    ASSERT_NE(scene, nullptr);
    // Every row but the first breaks a single rule, so its report can be put down to that rule.
    // The first breaks two at once, a zero step and a negative count, and must still give one
    // report rather than two.
    const RefusedTiming refused[] = {
        {"a zero step with a count of -1", 0.0f, -1, 0},
        {"a negative step", -kSettingsStep, 8, 0},
        {"a step that is not a number", std::numeric_limits<float>::quiet_NaN(), 8, 0},
        {"an infinite step", std::numeric_limits<float>::infinity(), 8, 1},
        {"no sub-steps", kSettingsStep, 0, 0},
        {"method 2", kSettingsStep, 8, kSubStepMethodRefused},
    };
    for (const RefusedTiming& timing : refused) {
        SCOPED_TRACE(timing.name);
        // Reports pile up over the rows, so each row counts from its own baseline. The ASSERT on
        // the count stops the test before lastReportCode could answer with the code of an earlier
        // row.
        const size_t before = reportCount();
        scene->setStepTiming(timing.step, timing.count, timing.method);
        ASSERT_EQ(reportCount(), before + 1);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
        // The outputs start at values that differ from the expected ones, so a getter that wrote
        // nothing would fail instead of passing by chance.
        float step = 0.0f;
        uint32_t count = 0;
        int32_t method = -1;
        // The last argument, the sub-step count of the last step, is optional: null is passed
        // where no step has run and only the stored timing matters.
        scene->getStepTiming(step, count, method, nullptr);
        EXPECT_EQ(step, kSettingsStep);
        EXPECT_EQ(count, 8u);
        EXPECT_EQ(method, kSubStepMethodFixed);
    }
    // A step of 1 second is valid because the rule asks only for a finite value above 0. It is
    // also far from the 0.25 simulated next, which keeps the stored step and the step actually run
    // apart.
    scene->setStepTiming(1.0f, 8, kSubStepMethodVariable);
    float step = 0.0f;
    uint32_t count = 0;
    int32_t method = -1;
    uint32_t lastCount = 99;
    // With the variable method the 0.25 elapsed runs as one sub-step of 0.25. The last count
    // therefore becomes 1 and the sub-step size 0.25, while the stored step stays 1.0 and the
    // stored count 8.
    scene->simulate(0.25f);
    ASSERT_TRUE(scene->completeStep(kStepStatusFinished, true, nullptr));
    scene->getStepTiming(step, count, method, &lastCount);
    EXPECT_EQ(step, 1.0f);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(method, kSubStepMethodVariable);
    EXPECT_EQ(lastCount, 1u);
    EXPECT_EQ(scene->getSubStepSize(), 0.25f) << "variable steps run the elapsed time";
    // Three different components, so that a swapped or dropped one shows: z is read through the
    // copied descriptor and y straight from the scene core, covering both places the value has to
    // reach.
    scene->setGravity(Vector3{1.0f, -2.0f, 3.0f});
    SceneDescriptor copy;
    ASSERT_TRUE(scene->copyDescriptor(copy));
    EXPECT_EQ(copy.fixedSubStep, 1.0f);
    EXPECT_EQ(copy.subStepMethod, kSubStepMethodVariable);
    EXPECT_EQ(copy.gravity.z, 3.0f);
    EXPECT_EQ(scene->getLowLevelScene()->getGravity().y, -2.0f);
}

TEST_F(SceneSettingsTest, CollisionGroupsAbove31AreRefusedAndValidOnesReachTheSceneCore) {
    SdkScene* scene = createScene(SceneDescriptor());
    ASSERT_NE(scene, nullptr);
    // One baseline serves both refusals, the setter's making it +1 and the getter's +2. The calls
    // with valid groups follow, once the counting is done.
    const size_t before = reportCount();
    // 32 is the first group past the range 0 to 31. The bad group is the first argument here and
    // the second in the query below, so both positions are checked.
    scene->setGroupCollision(32, 0, false);
    EXPECT_EQ(reportCount(), before + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    // A refused query also answers false, the same as a pair switched off; only the added report
    // tells the two apart.
    EXPECT_FALSE(scene->getGroupCollision(0, 40));
    EXPECT_EQ(reportCount(), before + 2);
    // The pair starts enabled, without which the false read after the setter would prove nothing.
    EXPECT_TRUE(scene->getGroupCollision(31, 0));
    scene->setGroupCollision(31, 0, false);
    // The core is asked with the groups in the order they were set and the scene with them
    // reversed: the setting belongs to the pair, not to a direction.
    EXPECT_FALSE(scene->getLowLevelScene()->getGroupCollisionFlag(31, 0));
    EXPECT_FALSE(scene->getGroupCollision(0, 31));
}

TEST_F(SceneSettingsTest, GroupWeightsPairFlagsCapacitiesAndCountsFollowTheirRules) {
    SdkScene* scene = createScene(SceneDescriptor());
    ASSERT_NE(scene, nullptr);
    // A valid weight on one side is not enough: kGroupPairWeight is refused beside 0.5 and beside
    // 2.0, and so is zero on both sides.
    const GroupPairWeights refused[] = {{kGroupPairWeight, 0.5f}, {0.0f, 0.0f}, {2.0f, kGroupPairWeight}};
    for (const GroupPairWeights& weights : refused) {
        const size_t before = reportCount();
        scene->setGroupPairWeights(1, 2, weights);
        EXPECT_EQ(reportCount(), before + 1);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    }
    size_t before = reportCount();
    // The weights are an accepted pair in both calls, so the reports come from the groups: a group
    // paired with itself, then one out of range.
    scene->setGroupPairWeights(3, 3, {0.0f, kGroupPairWeight});
    scene->setGroupPairWeights(32, 3, {0.0f, kGroupPairWeight});
    EXPECT_EQ(reportCount(), before + 2);
    // Zeros to start with, so the (1, 1) read below must have been written by the refused query
    // itself.
    GroupPairWeights weights{0.0f, 0.0f};
    scene->getGroupPairWeights(weights, 40, 1);
    EXPECT_EQ(reportCount(), before + 3);
    EXPECT_EQ(weights.first, 1.0f);
    EXPECT_EQ(weights.second, 1.0f);
    // Weights are given in the order of the groups. Stored as (0, kGroupPairWeight) for groups 1
    // and 2, they read back swapped for 2 and 1, so the first weight is then kGroupPairWeight.
    scene->setGroupPairWeights(1, 2, {0.0f, kGroupPairWeight});
    scene->getGroupPairWeights(weights, 1, 2);
    EXPECT_EQ(weights.first, 0.0f);
    EXPECT_EQ(weights.second, kGroupPairWeight);
    scene->getGroupPairWeights(weights, 2, 1);
    EXPECT_EQ(weights.first, kGroupPairWeight) << "seen from the other group";

    before = reportCount();
    // 0xFFFF is refused as an actor group on either side, by the setter and the getter alike; the
    // getter then answers 0, which is also proof that the 4 was not stored.
    scene->setActorGroupPairFlags(0xFFFF, 1, 4);
    EXPECT_EQ(scene->getActorGroupPairFlags(1, 0xFFFF), 0u);
    EXPECT_EQ(reportCount(), before + 2);
    // 0x5 is bits 0 and 2. Bit 0 brings a report but no refusal, and the whole value is kept: a
    // caller cannot take a report from this setter to mean that nothing changed.
    scene->setActorGroupPairFlags(7, 9, 0x5);
    EXPECT_EQ(reportCount(), before + 3) << "bit 0 is reported";
    EXPECT_EQ(scene->getActorGroupPairFlags(7, 9), 0x5u) << "and applied";

    before = reportCount();
    scene->setPairStructureCapacity(4);
    EXPECT_EQ(reportCount(), before + 1);
    EXPECT_EQ(scene->getPairStructureCapacity(), kMinPairStructureCapacity);
    scene->setPairStructureCapacity(9);
    EXPECT_EQ(scene->getPairStructureCapacity(), 9u);
    // Unlike the refused capacity, a count given without the flag is dropped silently: the report
    // total stays at the one that the 4 caused.
    scene->setAuxiliaryCount(12);
    EXPECT_EQ(scene->getAuxiliaryCount(), 0u) << "the scene's flags lack the auxiliary bit";
    EXPECT_EQ(reportCount(), before + 1);

    int marker = 0;
    scene->setUserInterfaceB(&marker);
    EXPECT_EQ(scene->getUserInterfaceB(), &marker);
    // Four different words with the last one checked, so a copy that stopped short would show. The
    // three filter operations below are checked by their last value in the same way.
    const uint32_t constant[4] = {1, 2, 3, 4};
    scene->setLowLevelValueB(constant);
    GroupMask stored = {};
    scene->getLowLevelScene()->getFilterConstant0(stored);
    EXPECT_EQ(stored[3], 4u);
    scene->setLowLevelTriple(1, 2, 3);
    uint32_t ops[3] = {};
    scene->getLowLevelScene()->getFilterOps(ops[0], ops[1], ops[2]);
    EXPECT_EQ(ops[2], 3u);
    scene->setLowLevelValueA(true);
    EXPECT_TRUE(scene->getLowLevelScene()->getFilterBool());
    // Word 10 of the flat record must agree with the actorCount field of the other overload; a
    // change to the record's layout has to keep that position.
    SceneStatisticsRecord statistics;
    scene->getStatistics(statistics);
    EXPECT_EQ(statistics.words[10], scene->getStatistics().actorCount);
}

TEST_F(SceneSettingsTest, TheLimitsAndAuxiliaryCountOfTheDescriptorAreKept) {
    // Five different values, with the first, third and fifth read back, so that limits stored
    // under the wrong name do not go unnoticed.
    const SceneCapacities limits{40, 30, 20, 10, 5};
    SceneDescriptor descriptor;
    descriptor.limits = &limits;
    // This flag is what lets the 12 below be stored; the same call on a scene without it leaves
    // the count at 0.
    descriptor.flags = kSceneFlagAuxiliaryCount;
    SdkScene* scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    scene->setAuxiliaryCount(12);
    EXPECT_EQ(scene->getAuxiliaryCount(), 12u);
    SceneCapacities read{};
    scene->getLimits(read);
    EXPECT_EQ(read.maxActors, 40u);
    EXPECT_EQ(read.maxJoints, 5u);
    SceneDescriptor copy;
    ASSERT_TRUE(scene->copyDescriptor(copy));
    ASSERT_NE(copy.limits, nullptr);
    EXPECT_EQ(copy.limits->maxStaticShapes, 20u);
    EXPECT_EQ(copy.auxiliaryCount, 12u);
}

TEST_F(SceneSettingsTest, TheWriteLockIsAvailableToItsHolderAndRefusesAnotherThread) {
    SdkScene* scene = createScene(SceneDescriptor());
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->getWriteLock()->lock());
    // Starts true, so only an answer of false from the other thread can satisfy the check after
    // the join.
    bool availableElsewhere = true;
    // The timing passed here is valid, which leaves the lock as the only ground for refusing it.
    // The thread only records what it saw; the checks run on the test's thread after the join.
    std::thread other([&] {
        availableElsewhere = scene->isWriteAvailable();
        scene->setStepTiming(0.5f, 2, 0);
    });
    // The join has to come before the unlock, or the other thread could find the lock free and its
    // change would be accepted.
    other.join();
    // The holder last: the lock's nested release lowers its flag, after which other threads wait.
    EXPECT_TRUE(scene->isWriteAvailable());
    scene->setGravity(Vector3{0.0f, -1.0f, 0.0f}); // the holder may change the scene
    scene->getWriteLock()->unlock();
    EXPECT_FALSE(availableElsewhere);
    // The newest report is still the other thread's refusal, which also shows that the holder's
    // setGravity raised none.
    EXPECT_EQ(m_stream.reports.back().code, kPhysicsErrorInvalidOperation);
    float step = 0.0f;
    uint32_t count = 0;
    int32_t method = 0;
    scene->getStepTiming(step, count, method, nullptr);
    EXPECT_EQ(step, kSettingsStep);
    Vector3 gravity;
    scene->getGravity(gravity);
    EXPECT_EQ(gravity.y, -1.0f);
}

TEST_F(SceneSettingsTest,
       TheEventAndThirdLowLevelInterfacesReachTheSceneCoreAndAreRefusedToAnotherThreadWhileLocked) {
    // Only the addresses of these integers matter: the test compares pointers and never steps the
    // scene. A separate set for creation and for the setters shows which of the two a reader got.
    int creationShapeEvents = 0;
    int creationPairEvents = 0;
    SceneDescriptor descriptor;
    descriptor.shapeEventInterface = &creationShapeEvents;
    descriptor.pairEventInterface = &creationPairEvents;
    int creationInterfaceC = 0;
    descriptor.lowLevelInterfaceC = &creationInterfaceC;
    SdkScene* scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    SceneCore* core = scene->getLowLevelScene();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(scene->getShapeEventInterface(), &creationShapeEvents);
    EXPECT_EQ(scene->getPairEventInterface(), &creationPairEvents);
    EXPECT_EQ(core->getShapeEventInterface(), &creationShapeEvents);
    EXPECT_EQ(core->getPairEventInterface(), &creationPairEvents);
    EXPECT_EQ(scene->getLowLevelInterfaceC(), &creationInterfaceC);
    EXPECT_EQ(core->getLowLevelInterfaceC(), &creationInterfaceC);

    int shapeEvents = 0;
    int pairEvents = 0;
    scene->setShapeEventInterface(&shapeEvents);
    scene->setPairEventInterface(&pairEvents);
    int interfaceC = 0;
    scene->setLowLevelInterfaceC(&interfaceC);
    SceneDescriptor copy;
    ASSERT_TRUE(scene->copyDescriptor(copy));
    EXPECT_EQ(copy.shapeEventInterface, &shapeEvents);
    EXPECT_EQ(copy.pairEventInterface, &pairEvents);
    EXPECT_EQ(copy.lowLevelInterfaceC, &interfaceC);
    EXPECT_EQ(core->getLowLevelInterfaceC(), &interfaceC);
    EXPECT_EQ(core->getShapeEventInterface(), &shapeEvents);
    EXPECT_EQ(core->getPairEventInterface(), &pairEvents);

    ASSERT_TRUE(scene->getWriteLock()->lock());
    const size_t before = reportCount();
    // Null is passed because it differs from what is stored: had a call slipped past the lock, the
    // pointers checked afterwards would have changed.
    std::thread other([&] {
        scene->setShapeEventInterface(nullptr);
        scene->setPairEventInterface(nullptr);
        scene->setLowLevelInterfaceC(nullptr);
    });
    other.join();
    scene->getWriteLock()->unlock();
    ASSERT_EQ(reportCount(), before + 3);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    EXPECT_EQ(scene->getShapeEventInterface(), &shapeEvents);
    EXPECT_EQ(scene->getPairEventInterface(), &pairEvents);
    EXPECT_EQ(core->getShapeEventInterface(), &shapeEvents);
    EXPECT_EQ(core->getPairEventInterface(), &pairEvents);
    EXPECT_EQ(core->getLowLevelInterfaceC(), &interfaceC);

    // The same null that was refused under the lock is accepted once it is released, so the
    // refusals above were about the thread and not about the value.
    scene->setShapeEventInterface(nullptr);
    scene->setPairEventInterface(nullptr);
    EXPECT_EQ(core->getShapeEventInterface(), nullptr);
    EXPECT_EQ(core->getPairEventInterface(), nullptr);
}

TEST_F(SceneSettingsTest, TheExtensionsTimingRecordsTimeEachStepOnce) {
    SdkScene* scene = createScene(SceneDescriptor());
    ASSERT_NE(scene, nullptr);
    SceneExtension& extension = scene->getExtension();
    EXPECT_EQ(extension.getTimingRecord(6), nullptr);
    EXPECT_EQ(extension.getTimingRecord(15), nullptr);
    ASSERT_NE(extension.getTimingRecord(kTimingRecordStep), nullptr);
    // These six records exist before a step has run and hold the initial value; the indices 6 and
    // 15 checked above lie in the gap between them and the step record.
    for (uint32_t index : {0u, 1u, 2u, 3u, 4u, 5u}) {
        ASSERT_NE(extension.getTimingRecord(index), nullptr);
        EXPECT_EQ(extension.getTimingRecord(index)->value, kTimingRecordInitialValue);
    }
    EXPECT_EQ(extension.getScene(), scene);
    // simulate alone makes the step record valid. The fetch record stays invalid until
    // completeStep has finished the step, so the two checks between the calls depend on this
    // order.
    scene->simulate(kSettingsStep);
    EXPECT_EQ(extension.getTimingRecord(kTimingRecordStep)->valid, 1u);
    EXPECT_EQ(extension.getTimingRecord(kTimingRecordFetch)->valid, 0u);
    ASSERT_TRUE(scene->completeStep(kStepStatusFinished, true, nullptr));
    // Read once the step has ended the fetch timer. The explicit stop that follows is thus a
    // second one and must leave the ticks as they are.
    const uint64_t fetch = extension.fetchTicks();
    EXPECT_EQ(extension.getTimingRecord(kTimingRecordFetch)->valid, 1u);
    extension.stopFetchTimer();
    EXPECT_EQ(extension.fetchTicks(), fetch) << "stopped once a step";
    EXPECT_EQ(markMirrorChanged(nullptr, 0x4), nullptr);
    MirrorRecord record;
    EXPECT_EQ(markMirrorChanged(&record, 0x4), &record);
    EXPECT_EQ(record.changeMask, 0x4u);
}

// A scene built directly over the object layer's test core, so that the actors it makes can be counted.
class SceneRegistryTest : public testing::Test {
protected:
    // Declared before the core, so it is built first and destroyed last.
    ObjectLayerTestEnvironment m_environment;
    testing_actors::DoubleSceneCore m_core;
};

TEST_F(SceneRegistryTest, ActorsAreCreatedAndReleasedThroughTheSceneWithTheirRecordsAndCounts) {
    ASSERT_TRUE(m_environment.ready());
    // A local of the test body, so it is destroyed before the fixture's m_core, to which it is
    // given a pointer further down.
    SdkScene scene(nullptr);
    ASSERT_TRUE(scene.initFromDescriptor(SceneDescriptor()));
    ActorDescriptor descriptor;
    SphereShapeDescriptor sphere;
    descriptor.shapes.pushBack(&sphere);
    EXPECT_EQ(scene.createActor(descriptor), nullptr) << "no object core yet";
    // takeCodes must hand over the codes and forget them: each later check expects a list of
    // exactly one code.
    EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInternal});
    scene.setObjectCore(&m_core);

    BodyDescriptor body;
    body.mass = 2.0f;
    descriptor.body = &body;
    descriptor.density = 0.0f;
    PhysicsActor* dynamic = scene.createActor(descriptor);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(scene.lastChange().kind, kSceneChangeActorCreated);
    EXPECT_EQ(scene.lastChange().subject, dynamic);
    // The same descriptor without its body makes a static actor, so the actor count rises to 2
    // while the dynamic count stays at 1.
    descriptor.body = nullptr;
    PhysicsActor* fixed = scene.createActor(descriptor);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(scene.getStatistics().actorCount, 2u);
    EXPECT_EQ(scene.getStatistics().dynamicActorCount, 1u);

    BodyDescriptor badBody;
    badBody.mass = -1.0f;
    descriptor.body = &badBody;
    EXPECT_EQ(scene.createActor(descriptor), nullptr);
    EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
    EXPECT_EQ(scene.getActorCount(), 2u);

    // Starts as a real actor, so that the null checked after the join can only be the refused
    // call's result.
    PhysicsActor* fromOtherThread = dynamic;
    ASSERT_TRUE(scene.getWriteLock()->lock());
    std::thread other([&] { fromOtherThread = scene.createActor(ActorDescriptor()); });
    other.join();
    scene.getWriteLock()->unlock();
    EXPECT_EQ(fromOtherThread, nullptr);
    EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidOperation});

    // The list closes up after a release: the static actor, created second, is now at index 0. The
    // dynamic count falls to 0, but its maximum keeps the peak of 1.
    scene.releaseActor(dynamic);
    EXPECT_EQ(scene.lastChange().kind, kSceneChangeActorReleased);
    EXPECT_EQ(scene.getActorCount(), 1u);
    EXPECT_EQ(scene.getActor(0), fixed);
    EXPECT_EQ(scene.getStatistics().dynamicActorCount, 0u);
    EXPECT_EQ(scene.getStatistics().dynamicActorMax, 1u);
    // The pointer no longer belongs to the scene's actors: the call is reported once and must not
    // lower the actor count again.
    scene.releaseActor(dynamic);
    EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidOperation});
    EXPECT_EQ(scene.getStatistics().actorCount, 1u);
}

} // namespace vireo::physicssdk

namespace vireo::physicssdk {

TEST_F(SceneSettingsTest, MaterialsAreCreatedAndReleasedThroughTheSceneIntoItsSceneCore) {
    SdkScene* scene = createScene(SceneDescriptor());
    ASSERT_NE(scene, nullptr);
    MaterialDescriptor descriptor;
    descriptor.restitution = 2.0f;
    size_t before = reportCount();
    EXPECT_EQ(scene->createMaterial(descriptor), nullptr);
    EXPECT_EQ(reportCount(), before + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    descriptor.restitution = 0.25f;
    descriptor.staticFriction = 0.75f;
    descriptor.frictionMixMode = 2;
    PhysicsMaterialObject* material = scene->createMaterial(descriptor);
    ASSERT_NE(material, nullptr);
    // The scene's default material counts too, so one creation gives 2 and its release goes back
    // to 1.
    EXPECT_EQ(scene->getMaterialCount(), 2u);
    EXPECT_EQ(scene->lastChange().kind, kSceneChangeMaterialCreated);
    const uint16_t index = material->getMaterialIndex();
    EXPECT_NE(index, 0u) << "index 0 is the default material";
    MaterialCore* core = scene->getLowLevelScene()->getMaterial(index);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->getCoefficient(1), 0.75f);
    EXPECT_EQ(material->getFrictionMixMode(), 2);
    // The core was looked up before this call, so the new value appearing in it shows that the
    // setter writes through to the existing core. Coefficient 1 holds the static friction and 2
    // the restitution.
    material->setRestitution(0.5f);
    EXPECT_EQ(core->getCoefficient(2), 0.5f);
    EXPECT_EQ(material->getRestitution(), 0.5f);
    scene->releaseMaterial(material);
    EXPECT_EQ(scene->getMaterialCount(), 1u);
    EXPECT_EQ(scene->lastChange().kind, kSceneChangeMaterialReleased);
    before = reportCount();
    scene->releaseMaterial(material);
    EXPECT_EQ(reportCount(), before + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    EXPECT_NE(scene->createMaterial(descriptor), nullptr) << "freed with the scene";
}

} // namespace vireo::physicssdk
