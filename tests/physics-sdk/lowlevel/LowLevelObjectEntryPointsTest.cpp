// The handle entry points of a pair's contact constraint and the scene's task groups: the constraint
// descriptor's defaults, creation refused for each rule (kind, scene, body types, bodies the scene does not
// know) and made inactive from the descriptor's values otherwise, activation and the pair-update group
// through its wait, the touch counts and lists naming the constraint and its owner, the point count and
// point handles, each parameter id reaching its value, deactivation and release; type-8 handles that find
// nothing and log one level-4 line for each operation they do not offer; the broad-phase and dynamics
// groups; a wait or release of a handle that names no group.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelObjectEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/StepTask.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/contact/ContactManifold.h"
#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

namespace {

// Runs the constraint and task-group entry points against a real scene holding two box objects,
// with the box-against-box contact function swapped for one that reports fixed contacts. A test
// gets a handle from a create or start call, passes it to the other entry points, and checks the
// outcome in the pair record behind the handle or in what the calls return. The log recorder is
// shared: taking its lines also empties it, so a check covers just what was logged since the last
// take. Contacts can be read only after the constraint is activated and a pair group has been
// waited for.
constexpr uint32_t kObjectEntryTestPoints = 3;

// Three contacts for any two boxes: the pair touches from its first update on.
bool objectEntryTestContacts(const ShapeRecord&, const ShapeRecord&, const ShapePose&, const ShapePose&,
                             ContactSink& sink, const NarrowPhaseContext&) {
    // The shapes and poses are not read, so the points land at x = 0, 1 and 2 wherever the boxes
    // stand.
    for (uint32_t i = 0; i < kObjectEntryTestPoints; ++i) {
        sink.addContact(Vector3{static_cast<float>(i), 0, 0}, Vector3{0, 1, 0}, -0.01f, 0, 0);
    }
    return true;
}

// The descriptor holds its material values as 32-bit words, so a float has to go in as its bit
// pattern: 0.25f becomes 0x3E800000. Copying the bytes avoids reading a float through an integer
// pointer, which the language leaves undefined.
uint32_t objectEntryBitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace

class LowLevelObjectEntryPointsTest : public LowLevelLayerFixture {
protected:
    // A fatal assertion here makes gtest skip the test body, but TearDown still runs.
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        sceneHandle = lowLevelCreateScene(0, kBroadPhaseKindSweep, 0, 0, 0);
        ASSERT_NE(sceneHandle, 0u);
        scene = findSceneByHandle(sceneHandle);
        // The registration names no scene, so it would outlast this fixture's scene if TearDown
        // did not undo it.
        setContactFunction(kShapeKindBox, kShapeKindBox, &objectEntryTestContacts);
        for (LowLevelHandle& object : objects) {
            // Each pass makes a shape of its own first, because the collision object refers to it
            // by handle.
            LowLevelShapeDescriptor shape;
            shape.kind = kShapeKindBox;
            shape.values[0] = shape.values[1] = shape.values[2] = 0.5f;
            CollisionObjectDescriptor placed;
            placed.kind = kGeometryKindCollisionObject;
            placed.shape = lowLevelCreateGeometry(sceneHandle, &shape);
            object = lowLevelCreateGeometry(sceneHandle, &placed);
            // Checking the type says more than checking for non-zero, since the same call also
            // creates the shapes.
            ASSERT_EQ(lowLevelHandleType(object), kLowLevelTypeCollisionObject);
        }
        // Drops anything logged during setup, so that a test expecting an empty log sees only its
        // own lines.
        LogRecorder::taken();
    }
    void TearDown() override {
        // Clears the contact function, so that later tests do not meet the fixed contacts.
        setContactFunction(kShapeKindBox, kShapeKindBox, nullptr);
        EXPECT_TRUE(lowLevelReleaseScene(sceneHandle));
        LowLevelLayerFixture::TearDown();
    }
    // A descriptor that creation accepts, so a test changes only the field it is about. The owner
    // 77 is a marker that is looked for again in the pair's user value and in the touch list.
    LowLevelConstraintDesc contactDesc() const {
        LowLevelConstraintDesc desc;
        initLowLevelConstraintDesc(&desc);
        desc.kind = kLowLevelConstraintKindContact;
        desc.owner = 77;
        desc.body0 = objects[0];
        desc.body1 = objects[1];
        return desc;
    }
    // Keeps the levels in the order they were logged and drops the texts. It empties the recorder,
    // so a second call returns only what was logged in between.
    static std::vector<int32_t> levels() {
        std::vector<int32_t> out;
        for (const auto& line : LogRecorder::taken()) {
            out.push_back(line.first);
        }
        return out;
    }

    LowLevelHandle sceneHandle = 0;
    // Borrowed from the scene table and valid until TearDown releases the scene.
    LowLevelScene* scene = nullptr;
    LowLevelHandle objects[2] = {0, 0};
};

TEST(LowLevelConstraintDescTest, InitWritesTheDefaults) {
    LowLevelConstraintDesc desc;
    // Fills every byte with a pattern first, so a field the initialiser skips cannot pass by
    // happening to be zero already.
    std::memset(static_cast<void*>(&desc), 0xAB, sizeof(desc));
    initLowLevelConstraintDesc(&desc);
    EXPECT_EQ(desc.kind, 0);
    EXPECT_EQ(desc.owner, 0u);
    EXPECT_EQ(desc.body0, 0u);
    EXPECT_EQ(desc.body1, 0u);
    EXPECT_EQ(desc.firstMaterialValue, 0u);
    EXPECT_EQ(desc.secondMaterialValue, 0u);
    EXPECT_EQ(desc.combinedValue, 0u);
    EXPECT_EQ(desc.count, 0);
    for (uint32_t word : desc.optionWords) {
        EXPECT_EQ(word, 0u);
    }
    EXPECT_EQ(desc.offset, kDefaultConstraintOffset);
    EXPECT_EQ(desc.scaledOffset, kDefaultScaledOffset);
    EXPECT_EQ(desc.optionWord, 0u);
    EXPECT_EQ(desc.groupValues[0], 1.0f);
    EXPECT_EQ(desc.groupValues[1], 1.0f);
}

// Each case breaks an otherwise valid request in one way, so a refusal points to a single rule.
TEST_F(LowLevelObjectEntryPointsTest, CreationIsRefusedByEachRule) {
    struct Refusal {
        const char* what;
        // Takes the scene handle as well, because one rule concerns the target scene and not the
        // descriptor.
        void (*change)(LowLevelConstraintDesc&, LowLevelHandle& scene);
    };
    const Refusal refusals[] = {
        {"kind 0", [](LowLevelConstraintDesc& d, LowLevelHandle&) { d.kind = 0; }},
        {"kind 2", [](LowLevelConstraintDesc& d, LowLevelHandle&) { d.kind = 2; }},
        {"no scene", [](LowLevelConstraintDesc&, LowLevelHandle& s) { s = makeLowLevelSceneHandle(9); }},
        {"body 0 a shape",
         [](LowLevelConstraintDesc& d, LowLevelHandle&) {
             // Keeps the slot of the live scene and changes the type, so the type is what gets
             // refused.
             d.body0 = makeLowLevelHandle(lowLevelHandleSlot(d.body0), kLowLevelTypeShape, 0);
         }},
        {"body 1 of another type",
         [](LowLevelConstraintDesc& d, LowLevelHandle&) {
             d.body1 = makeLowLevelHandle(lowLevelHandleSlot(d.body1), kLowLevelTypePair, 0);
         }},
        {"body 1 not a live object",
         [](LowLevelConstraintDesc& d, LowLevelHandle&) {
             // The slot and type are right here; only index 200 is wrong, in a scene where setup
             // created two objects.
             d.body1 = makeLowLevelHandle(lowLevelHandleSlot(d.body1), kLowLevelTypeCollisionObject, 200);
         }},
    };
    for (const Refusal& refusal : refusals) {
        // Both are made afresh for each case, so one change does not carry over into the next.
        LowLevelConstraintDesc desc = contactDesc();
        LowLevelHandle target = sceneHandle;
        refusal.change(desc, target);
        EXPECT_EQ(createLowLevelConstraint(target, desc), 0u) << refusal.what;
    }
    // The refusals' own lines are discarded unchecked; this test looks only at the returned
    // handles and the scene.
    LogRecorder::taken();
    EXPECT_EQ(scene->pairs().liveBits().test(0), false) << "no pair was left behind";
}

// The material, offset and scale values all differ, so two fields swapped on the way into the pair
// would fail a check.
TEST_F(LowLevelObjectEntryPointsTest, AConstraintIsMadeInactiveFromTheDescriptorsValues) {
    LowLevelConstraintDesc desc = contactDesc();
    // Assigning 0.6f directly would convert it to the integer 0 and lose the value.
    desc.firstMaterialValue = objectEntryBitsOf(0.6f);
    desc.secondMaterialValue = objectEntryBitsOf(0.45f);
    desc.combinedValue = objectEntryBitsOf(0.25f);
    desc.offset = 0.03f;
    desc.groupValues[0] = 0.5f;
    desc.groupValues[1] = 2.0f;
    // A 1 in the first option word is what the pair later reports as feedback requested.
    desc.optionWords[0] = 1;
    const LowLevelHandle constraint = createLowLevelConstraint(sceneHandle, desc);
    ASSERT_EQ(lowLevelHandleType(constraint), kLowLevelTypePair);
    const PairRecord* pair = scene->findPair(constraint);
    ASSERT_NE(pair, nullptr);
    EXPECT_FALSE(pair->active());
    EXPECT_EQ(pair->staticFriction(), 0.6f);
    EXPECT_EQ(pair->dynamicFriction(), 0.45f);
    EXPECT_EQ(pair->restitution(), 0.25f);
    EXPECT_EQ(pair->contactDistance(), 0.03f);
    EXPECT_EQ(pair->scaleA, 0.5f);
    EXPECT_EQ(pair->scaleB, 2.0f);
    EXPECT_TRUE(pair->feedbackRequested());
    EXPECT_EQ(pair->userValue, 77u);
    EXPECT_TRUE(levels().empty());
}

// Follows one constraint through its life in the order the calls need: create, activate, update,
// read, deactivate, release.
TEST_F(LowLevelObjectEntryPointsTest, AnActiveConstraintTouchesInThePairGroupAndAnswersItsPoints) {
    const LowLevelHandle constraint = createLowLevelConstraint(sceneHandle, contactDesc());
    ASSERT_NE(constraint, 0u);
    activateLowLevelObject(constraint);
    EXPECT_TRUE(scene->findPair(constraint)->active());
    EXPECT_EQ(getLowLevelObjectData(constraint), 0u) << "no contacts before the first update";

    const LowLevelHandle group = startLowLevelTaskGroup(sceneHandle, 1.0f / 60.0f);
    ASSERT_EQ(lowLevelHandleType(group), kLowLevelTypeTask);
    // The results below are read only after the wait returns, and the group is released after it
    // as well.
    EXPECT_EQ(waitLowLevelTasks(group), kStepTaskStateCompleted);
    releaseLowLevelTasks(group);

    uint32_t started = 0;
    uint32_t stopped = 0;
    EXPECT_EQ(getLowLevelTouchCounts(sceneHandle, &started, &stopped), 1u);
    EXPECT_EQ(started, 1u);
    EXPECT_EQ(stopped, 0u);
    // Each touch takes two entries, the constraint and then its owner, so the single started touch
    // fills both.
    LowLevelHandle startedList[2] = {0, 0};
    LowLevelHandle stoppedList[2] = {0, 0};
    EXPECT_EQ(getLowLevelTouchLists(sceneHandle, startedList, stoppedList), 1u);
    EXPECT_EQ(startedList[0], constraint);
    EXPECT_EQ(startedList[1], 77u) << "the owner";

    ASSERT_EQ(getLowLevelObjectData(constraint), kObjectEntryTestPoints);
    // One entry more than there are points, all zero: with 3 points, entry 3 must still be 0 after
    // the fill, or the call wrote too far.
    std::vector<LowLevelHandle> points(kObjectEntryTestPoints + 1, 0);
    fillLowLevelObjectHandles(constraint, points.data());
    for (uint32_t i = 0; i < kObjectEntryTestPoints; ++i) {
        EXPECT_NE(points[i], 0u) << "point " << i;
    }
    EXPECT_EQ(points[kObjectEntryTestPoints], 0u) << "no more handles than points";

    EXPECT_EQ(deactivateLowLevelObject(constraint), 1u);
    EXPECT_FALSE(scene->findPair(constraint)->active());
    // From here on the handle is stale. Calls with it return 0 and log nothing, unlike a task
    // handle that names no group.
    releaseLowLevelObject(constraint);
    EXPECT_EQ(scene->findPair(constraint), nullptr);
    EXPECT_EQ(getLowLevelObjectData(constraint), 0u);
    EXPECT_EQ(deactivateLowLevelObject(constraint), 0u) << "a released constraint answers nothing";
    EXPECT_TRUE(levels().empty());
}

TEST_F(LowLevelObjectEntryPointsTest, EachParameterIdSetsItsValueAndOtherIdsAreIgnored) {
    const LowLevelHandle constraint = createLowLevelConstraint(sceneHandle, contactDesc());
    ASSERT_NE(constraint, 0u);
    // Taken once and read after each write, so a parameter has to change this same record in
    // place.
    const PairRecord* pair = scene->findPair(constraint);
    struct Case {
        uint32_t id;
        float value;
        float (*read)(const PairRecord&);
    };
    const Case cases[] = {
        {8, 0.7f, [](const PairRecord& p) { return p.staticFriction(); }},
        {9, 0.65f, [](const PairRecord& p) { return p.dynamicFriction(); }},
        {10, 0.3f, [](const PairRecord& p) { return p.restitution(); }},
        {11, 0.04f, [](const PairRecord& p) { return p.contactDistance(); }},
        {12, 50.0f, [](const PairRecord& p) { return p.forceThreshold(); }},
        {15, 0.25f, [](const PairRecord& p) { return p.scaleA; }},
        {16, 4.0f, [](const PairRecord& p) { return p.scaleB; }},
    };
    for (const Case& c : cases) {
        setLowLevelObjectParameter(constraint, c.id, c.value);
        EXPECT_EQ(c.read(*pair), c.value) << "id " << c.id;
    }
    // The scales are separate members outside this array, so they are compared on their own below.
    float before[5];
    std::memcpy(before, pair->params, sizeof(before));
    // These ids lie below 8, in the gap between 12 and 15, and above 16. The value 9 matches none
    // set before, so a stray write would show.
    for (uint32_t id : {0u, 7u, 13u, 14u, 17u}) {
        setLowLevelObjectParameter(constraint, id, 9.0f);
    }
    EXPECT_EQ(std::memcmp(before, pair->params, sizeof(before)), 0) << "other ids change nothing";
    EXPECT_EQ(pair->scaleA, 0.25f);
    EXPECT_EQ(pair->scaleB, 4.0f);
    EXPECT_TRUE(levels().empty());
}

TEST_F(LowLevelObjectEntryPointsTest, TypeEightHandlesFindNothingAndLogWhatTheyDoNotOffer) {
    // Built by hand on the live scene's slot, so a missing scene is not the reason these calls
    // find nothing.
    const LowLevelHandle second = makeLowLevelHandle(scene->slot(), kLowLevelTypeSecondKind, 0);
    releaseLowLevelObject(second);
    activateLowLevelObject(second);
    EXPECT_EQ(deactivateLowLevelObject(second), 0u);
    EXPECT_TRUE(levels().empty()) << "release and activation are offered";
    // Filled with 5 so that even a fill writing zeros would be noticed.
    LowLevelHandle buffer[2] = {5, 5};
    int record = 0;
    EXPECT_EQ(getLowLevelObjectData(second), 0u);
    fillLowLevelObjectHandles(second, buffer);
    EXPECT_EQ(attachToLowLevelObject(second, &record), 0u);
    detachFromLowLevelObject(second, &record);
    setLowLevelObjectParameter(second, 8, 1.0f);
    // One warning for each of the five calls since the last take: data, fill, attach, detach and
    // parameter.
    EXPECT_EQ(levels(), (std::vector<int32_t>(5, kLowLevelLogWarning)));
    EXPECT_EQ(buffer[0], 5u);
}

TEST_F(LowLevelObjectEntryPointsTest, TheBroadPhaseAndDynamicsGroupsCompleteAndUnknownGroupsAreRefused) {
    // The braced list is evaluated before the loop body runs, so both groups have been started
    // before the first is waited for.
    for (const LowLevelHandle group :
         {startLowLevelUntimedGroup(sceneHandle), startLowLevelFinalGroup(sceneHandle, 1.0f / 60.0f)}) {
        ASSERT_EQ(lowLevelHandleType(group), kLowLevelTypeTask);
        EXPECT_EQ(waitLowLevelTasks(group), kStepTaskStateCompleted);
        releaseLowLevelTasks(group);
    }
    EXPECT_TRUE(levels().empty());
    // The scene and the type are valid, but index 900 names no group.
    const LowLevelHandle unknown = makeLowLevelHandle(scene->slot(), kLowLevelTypeTask, 900);
    EXPECT_EQ(waitLowLevelTasks(unknown), 0u);
    releaseLowLevelTasks(unknown);
    EXPECT_EQ(startLowLevelTaskGroup(makeLowLevelSceneHandle(40), 0.1f), 0u);
    // One rejection each for the wait, the release and the start on scene slot 40.
    EXPECT_EQ(levels(), (std::vector<int32_t>(3, kLowLevelLogRejected)));
}
