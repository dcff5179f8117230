// Covers the scene core's step around its edges: simulate with 0 substeps (the parameter flags refreshed,
// no reciprocal), the first context value handed to the low-level bounce threshold, the step's phases timed
// as zones inside the step's zone, the waits for the low level and the low-level tasks' times as zones under
// the step's zone, the visualisation, the optional manager and the fetch timed in their zones, the caller's
// floating-point control word put back and the SDK's mode inside the step; a zero time step (only the broad
// phase, with pairs made and releases flushed, no body moving); a step controller skipping every substep; the
// step stamp's wrap from 0x7FFFFFFF to 0; and a failing low-level task group (a test double of the group's
// status) reported with code 4, on the zero step and on a normal step, with finishFetch handing out the first
// failing status.

#include "CountingManagedObject.h"
#include "SceneStepTestScene.h"
#include "host/FloatControl.h"
#include "physics-sdk/collision/ProfileZones.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/lowlevel/LowLevelObjectEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <map>
#include <string>

namespace vireo::physicssdk::geometrytest {
namespace {

using SceneStepTest = SceneStepTestScene;

const Vector3 kStepUnitHalf{0.5f, 0.5f, 0.5f};
const Vector3 kStepGravity{0.0f, -9.81f, 0.0f};

// A controller that answers one mode and records the floating-point control word it sees.
class StepRecordingController final : public StepController {
public:
    explicit StepRecordingController(uint32_t answered) : mode(answered) {}
    uint32_t getMode() const override {
        seenControlWord = controlFloatingPoint(0, 0);
        ++calls;
        return mode;
    }
    uint32_t getCapabilities() const override { return kStepCapabilityParameterDriven; }
    uint32_t mode;
    mutable uint32_t seenControlWord = 0;
    mutable uint32_t calls = 0;
};

TEST_F(SceneStepTest, ZeroSubstepsRefreshTheParameterFlagsWithNoReciprocalAndStepNothing) {
    SceneCore* s = makeStepScene(kStepGravity);
    RigidBodyCore* body = makeBox(kStepUnitHalf, Vector3{0, 5, 0}, 1.0f);
    s->setTimeStep(1.0f / 60.0f);
    ASSERT_TRUE(setSdkParameter(kSdkParameterDrivenMode, 1.0f));
    const uint32_t stamp = s->stepStamp;
    s->simulate(0);
    EXPECT_EQ(s->inverseSubstepCount, 0.0f);
    EXPECT_EQ(s->substepCount, 0u);
    EXPECT_NE(s->sceneFlags & kSceneFlagParameterDriven, 0u);
    EXPECT_EQ(s->parameterStamp, getSdkParameterTable().changeCount);
    EXPECT_EQ(s->stepStamp, stamp);
    EXPECT_EQ(body->massPose.position.y, 5.0f);
    ASSERT_TRUE(setSdkParameter(kSdkParameterDrivenMode, 0.0f));
    s->simulate(0);
    EXPECT_EQ(s->sceneFlags & kSceneFlagParameterDriven, 0u);
    s->simulate(4);
    EXPECT_EQ(s->inverseSubstepCount, 0.25f);
    EXPECT_EQ(s->totalSubsteps, 4u);
}

TEST_F(SceneStepTest, TheFirstContextValueReachesTheLowLevelBounceThresholdWhenTheParametersChange) {
    SceneCore* s = makeStepScene(kStepGravity);
    LowLevelScene* lowLevel = findSceneByHandle(s->getLowLevelScene());
    ASSERT_NE(lowLevel, nullptr);
    for (const float value : {-5.0f, -0.25f, kParameterDefault4}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(setSdkParameter(kSdkParameterFirstContextValue, value));
        s->simulate(0);
        EXPECT_EQ(lowLevel->dynamics()->bounceThreshold(), value);
    }
}

TEST_F(SceneStepTest, AStepTimesItsPhasesAsZonesInsideTheStepZone) {
    SceneCore* s = makeStepScene(kStepGravity);
    makeBox(kStepUnitHalf, Vector3{0, 5, 0}, 1.0f);
    s->setTimeStep(1.0f / 60.0f);
    s->getProfileReport(true);
    s->simulate(1);
    const ProfileReport report = s->getProfileReport(true);
    std::map<std::string, uint32_t> depths;
    for (uint32_t i = 0; i < report.count; ++i) {
        depths[report.entries[i].name] = report.entries[i].depth;
    }
    // Zones 1 (the step), 2 (pre-step) and 7 (body pass) by their names.
    EXPECT_EQ(depths[sceneZoneName(1)], 0u);
    EXPECT_EQ(depths[sceneZoneName(2)], 1u);
    EXPECT_EQ(depths[sceneZoneName(7)], 1u);
}

// A box resting on a static box: the step waits for the low level's broad-phase, pair and dynamics groups,
// and each of its four tasks (broad phase, pairs, dynamics and the islands inside the dynamics) runs work.
TEST_F(SceneStepTest, AStepTimesItsLowLevelWaitsAndTheLowLevelTasksUnderTheStepZone) {
    SceneCore* s = makeStepScene(kStepGravity);
    makeBox(kStepUnitHalf, Vector3{0, 0.49f, 0}, 1.0f);
    makeStaticBox(Vector3{5, 0.5f, 5}, Vector3{0, -0.5f, 0});
    s->setTimeStep(1.0f / 60.0f);
    s->getProfileReport(true);
    s->simulate(1);
    ASSERT_NE(s->profileZones, nullptr);
    const ProfileZoneRecord* zones = s->profileZones->records();
    LowLevelScene* lowLevel = findSceneByHandle(s->getLowLevelScene());
    ASSERT_NE(lowLevel, nullptr);
    const uint32_t tasks = lowLevel->zoneCount();
    ASSERT_EQ(tasks, kSceneZoneCount);
    ASSERT_EQ(s->profileZones->recordCount(), kSceneFixedZoneCount + tasks + 1);
    const uint32_t wait = 39, prefixed = 40, root = 41;
    for (const uint32_t zone :
         {wait, prefixed, root, kSceneFixedZoneCount + kSceneZoneBroadPhase,
          kSceneFixedZoneCount + kSceneZonePairs, kSceneFixedZoneCount + kSceneZoneDynamics,
          kSceneFixedZoneCount + kSceneZoneIslands}) {
        SCOPED_TRACE(zone);
        EXPECT_GT(zones[zone].counter, 0u);
        EXPECT_GT(zones[zone].totalTicks, 0u);
    }
    // One wait for each of the three groups of a step without the parameter-driven pass.
    EXPECT_EQ(zones[wait].counter, 3u);
    EXPECT_EQ(zones[wait].depth, zones[1].depth + 1);
    // The summaries sit under the step; every task but the islands under the root, the islands under the
    // dynamics, and the top-level tasks' times add up to both summaries.
    uint64_t topLevel = 0;
    for (uint32_t i = 0; i < tasks; ++i) {
        const ProfileZoneRecord& task = zones[kSceneFixedZoneCount + i];
        const uint32_t parent = i == kSceneZoneIslands ? kSceneFixedZoneCount + kSceneZoneDynamics : root;
        EXPECT_EQ(task.parent, parent) << i;
        EXPECT_EQ(task.depth, zones[parent].depth + 1) << i;
        if (parent == root) {
            topLevel += task.totalTicks;
        }
    }
    EXPECT_EQ(zones[prefixed].parent, 1u);
    EXPECT_EQ(zones[root].parent, 1u);
    EXPECT_EQ(zones[prefixed].depth, zones[1].depth + 1);
    EXPECT_EQ(zones[root].totalTicks, topLevel);
    EXPECT_EQ(zones[prefixed].totalTicks, topLevel) << "every task name of the layer carries its prefix";
    EXPECT_EQ(zones[root].childTicks, topLevel);
    EXPECT_EQ(zones[kSceneFixedZoneCount + kSceneZoneDynamics].childTicks,
              zones[kSceneFixedZoneCount + kSceneZoneIslands].totalTicks);
    // The report lists them by name, and a second step's reading starts from 0 again.
    const ProfileReport report = s->getProfileReport(true);
    std::map<std::string, uint32_t> counts;
    for (uint32_t i = 0; i < report.count; ++i) {
        counts[report.entries[i].name] += 1;
    }
    EXPECT_EQ(counts[sceneZoneName(wait)], 1u);
    EXPECT_EQ(counts["LowLevel.Islands"], 1u);
    ProfileZoneReading left[kSceneZoneCount];
    lowLevel->readProfileZones(left);
    for (const ProfileZoneReading& reading : left) {
        EXPECT_EQ(reading.elapsed, 0u) << reading.name << ": read by the step";
    }
}

// Two substeps with a managed object in the scene's optional manager, then the fetch.
TEST_F(SceneStepTest, SimulateTimesItsVisualisationOptionalManagerAndFetchInTheirZonesOutsideTheStep) {
    SceneCore* s = makeStepScene(kStepGravity);
    makeBox(kStepUnitHalf, Vector3{0, 5, 0}, 1.0f);
    ManagedObject* object = s->registerManagedObject(countingManagedObjectDescriptor());
    ASSERT_NE(object, nullptr);
    s->setTimeStep(1.0f / 60.0f);
    s->getProfileReport(true);
    s->simulate(2);
    s->finishFetch(nullptr);
    const ProfileZoneRecord* zones = s->profileZones->records();
    const uint32_t visualisation = 20, fetch = 21, optionalManager = 22;
    for (const uint32_t zone : {visualisation, fetch, optionalManager}) {
        SCOPED_TRACE(zone);
        EXPECT_EQ(zones[zone].counter, zone == optionalManager ? 2u : 1u);
        EXPECT_GT(zones[zone].totalTicks, 0u);
        EXPECT_EQ(zones[zone].depth, 0u);
    }
    EXPECT_EQ(zones[1].counter, 2u) << "one step zone per substep";
    s->unregisterManagedObject(object);
}

TEST_F(SceneStepTest, TheStepRunsRoundingToNearestAndPutsTheCallersControlWordBackBitForBit) {
    SceneCore* s = makeStepScene(kStepGravity);
    makeBox(kStepUnitHalf, Vector3{0, 5, 0}, 1.0f);
    StepRecordingController controller(0);
    s->setStepController(&controller);
    s->setTimeStep(1.0f / 60.0f);
    const FloatUnitState before = saveFloatUnitState();
    controlFloatingPoint(kFloatRoundDown | kFloatPrecision24, kFloatRoundingMask | kFloatPrecisionMask);
    const FloatUnitState callers = saveFloatUnitState();
    s->simulate(1);
    const FloatUnitState after = saveFloatUnitState();
    restoreFloatUnitState(before);
    EXPECT_EQ(controller.calls, 1u);
    EXPECT_EQ(controller.seenControlWord & kFloatRoundingMask, kFloatRoundNearest);
    EXPECT_EQ(controller.seenControlWord & kFloatPrecisionMask, kFloatPrecision64);
    EXPECT_EQ(after.x87ControlWord, callers.x87ControlWord);
    EXPECT_EQ(after.sseControlStatus & 0xFFC0u, callers.sseControlStatus & 0xFFC0u);
}

TEST_F(SceneStepTest, AZeroTimeStepRunsOnlyTheBroadPhaseMakingPairsAndFlushingReleases) {
    SceneCore* s = makeStepScene(kStepGravity);
    RigidBodyCore* body = makeBox(kStepUnitHalf, Vector3{0, 0.5f, 0}, 1.0f);
    makeStaticBox(Vector3{5, 0.5f, 5}, Vector3{0, -0.5f, 0});
    // A static actor released before the step is freed by its end.
    ShapeCreationRecord ownerOnly;
    ownerOnly.kind = kShapeOwnerOnly;
    auto* released = static_cast<ActorCore*>(s->createShape(ownerOnly));
    ASSERT_NE(released, nullptr);
    released->release();
    ASSERT_EQ(s->releasedActors.size(), 1u);
    const uint32_t stamp = s->stepStamp;
    s->setTimeStep(0.0f);
    s->simulate(1);
    EXPECT_EQ(s->releasedActors.size(), 0u);
    EXPECT_EQ(s->getPairManager()->interactionCount(), 1u);
    EXPECT_EQ(s->stepStamp, stamp + 1);
    EXPECT_EQ(body->massPose.position.y, 0.5f);
    EXPECT_EQ(body->linearVelocity.y, 0.0f);
    EXPECT_EQ(s->simulatedTime, 0.0f);
}

TEST_F(SceneStepTest, AControllerSkippingEverySubstepLeavesTheSceneButTheSubstepCount) {
    SceneCore* s = makeStepScene(kStepGravity);
    RigidBodyCore* body = makeBox(kStepUnitHalf, Vector3{0, 5, 0}, 1.0f);
    StepRecordingController controller(kStepModeSkip);
    s->setStepController(&controller);
    s->setTimeStep(1.0f / 60.0f);
    const uint32_t stamp = s->stepStamp;
    s->simulate(3);
    s->finishFetch(nullptr);
    EXPECT_EQ(controller.calls, 3u);
    EXPECT_EQ(s->totalSubsteps, 3u);
    EXPECT_EQ(s->stepStamp, stamp);
    EXPECT_EQ(s->simulatedTime, 0.0f);
    EXPECT_EQ(body->massPose.position.y, 5.0f);
}

TEST_F(SceneStepTest, TheStepStampWrapsFrom0x7FFFFFFFToZero) {
    SceneCore* s = makeStepScene(kStepGravity);
    s->stepStamp = 0x7FFFFFFEu;
    stepOnce(1.0f / 60.0f);
    EXPECT_EQ(s->stepStamp, 0x7FFFFFFFu);
    stepOnce(1.0f / 60.0f);
    EXPECT_EQ(s->stepStamp, 0u);
    stepOnce(0.0f);
    EXPECT_EQ(s->stepStamp, 1u);
}

// ---- a failing task group ----

// The layer's groups run as usual; the waits answer the statuses listed, in turn (success once they run
// out).
std::vector<uint32_t> g_stepFailingStatuses;
uint32_t g_stepWaits = 0;

uint32_t stepFailingWait(LowLevelHandle group) {
    waitLowLevelTasks(group);
    const uint32_t index = g_stepWaits++;
    return index < g_stepFailingStatuses.size() ? g_stepFailingStatuses[index] : kLowLevelTasksSucceeded;
}

const SceneTaskCalls kFailingTaskCalls{&startLowLevelUntimedGroup, &startLowLevelTaskGroup,
                                       &startLowLevelFinalGroup, &stepFailingWait, &releaseLowLevelTasks};

struct FailureCase {
    const char* name;
    float timeStep;
    std::vector<uint32_t> statuses;
    uint32_t reported; // code-4 reports
};

class SceneStepFailureTest : public SceneStepTestScene, public testing::WithParamInterface<FailureCase> {};

TEST_P(SceneStepFailureTest, AFailedGroupIsReportedWithCodeFourAndFetchHandsOutTheFirstStatus) {
    const FailureCase& c = GetParam();
    SceneCore* s = makeStepScene(kStepGravity);
    makeBox(kStepUnitHalf, Vector3{0, 5, 0}, 1.0f);
    g_stepFailingStatuses = c.statuses;
    g_stepWaits = 0;
    setSceneTaskCalls(&kFailingTaskCalls);
    stepOnce(c.timeStep);
    uint32_t error = 0xDEAD;
    s->finishFetch(&error);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInternal), c.reported);
    EXPECT_EQ(error, c.statuses.front() != kLowLevelTasksSucceeded ? c.statuses.front() : c.statuses.back());
    // A later failure keeps the first status.
    g_stepFailingStatuses = {9};
    g_stepWaits = 0;
    stepOnce(c.timeStep);
    s->finishFetch(&error);
    EXPECT_EQ(error, c.statuses.front() != kLowLevelTasksSucceeded ? c.statuses.front() : c.statuses.back());
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInternal), c.reported + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SceneStepFailureTest,
    testing::Values(FailureCase{"ZeroStepBroadPhase", 0.0f, {5}, 1},
                    FailureCase{"NormalStepBroadPhase", 1.0f / 60.0f, {5}, 1},
                    FailureCase{"NormalStepPairUpdate", 1.0f / 60.0f, {kLowLevelTasksSucceeded, 6}, 1},
                    FailureCase{"NormalStepEveryGroup", 1.0f / 60.0f, {7, 6, 3}, 3}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo::physicssdk::geometrytest
