// Covers shape-pair dispatch and trigger pairs: hashShapeIndexPair and its buckets against the Python
// rendering of the rule (TriggerHashReferenceTable.h), nextPowerOfTwoAbove, pair classification, contact
// dispatch in (lower kind, higher kind) order with the special-mesh routines, trigger tests (ordering,
// two triggers and SDK parameter 70), enter, stay and leave reports over steps, sleeping pairs that keep
// reporting stay, removal of a shape's records, and the registration of swept pairs.

#include "physics-sdk/scenecore/ShapePairDispatch.h"
#include "physics-sdk/scenecore/GeometryTestScene.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/SweptPairs.h"
#include "physics-sdk/scenecore/TriggerHashReferenceTable.h"
#include "physics-sdk/scenecore/TriggerPairs.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

// The table fixes the exact hash values, so a change to the hash that still spreads well fails
// here too.
TEST(ShapePairHashTest, TheHashAndItsBucketsEqualThePythonRenderingOfTheRule) {
    for (const TriggerHashCase& c : kTriggerHashReference) {
        const int32_t hash = hashShapeIndexPair(c.first, c.second);
        EXPECT_EQ(hash, c.hash) << c.first << ", " << c.second;
        for (size_t i = 0; i < std::size(kTriggerHashBucketCounts); ++i) {
            // Masking with count - 1 picks a bucket only when the count is a power of two: with 16
            // buckets the mask is 15. The cast makes the hash unsigned first, so a negative one
            // such as -1 lands in bucket 15 and not at a negative index.
            EXPECT_EQ(static_cast<uint32_t>(hash) & (kTriggerHashBucketCounts[i] - 1), c.buckets[i]);
        }
    }
}

// Strictly greater is the point: 4 gives 8, not 4, and 0 gives 1. The last case, 0x7FFFFFFF, is
// the largest argument whose answer still fits in 32 bits.
TEST(ShapePairHashTest, NextPowerOfTwoAboveIsTheSmallestPowerGreaterThanItsArgument) {
    struct Case {
        uint32_t x;
        uint32_t expected;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 4}, Case{4, 8}, Case{7, 8}, Case{8, 16},
                          Case{1000, 1024}, Case{0x7FFFFFFFu, 0x80000000u}}) {
        EXPECT_EQ(nextPowerOfTwoAbove(c.x), c.expected) << c.x;
        // The brute-force answer for the small ones.
        if (c.x < 4096) {
            // Doubles from 1 until the power passes x: for 7 it runs 1, 2, 4, 8 and stops. The <=
            // keeps it going when x is itself a power of two.
            uint32_t p = 1;
            while (p <= c.x) {
                p <<= 1;
            }
            EXPECT_EQ(nextPowerOfTwoAbove(c.x), p);
        }
    }
}

// A shape of any kind code, with mesh data for kind 6.
class KindShape final : public ShapeCore {
public:
    // The kind and the mesh are set after the ShapeCore constructor has run, and virtual calls
    // made inside that constructor do not reach the overrides below. Anything that depends on the
    // kind therefore has to happen later.
    KindShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t index,
              uint32_t shapeKind, const MeshDispatchData* meshData)
        : ShapeCore(record, scene, owner, index), kind(shapeKind), mesh(meshData) {}
    uint32_t getKind() const override { return kind; }
    void getLocalBounds(MinMaxBox& out) const override { out = MinMaxBox{{0, 0, 0}, {0, 0, 0}}; }
    // Dispatch reads mesh data back from this untyped pointer, so it must be a MeshDispatchData
    // address. The constructor's parameter type makes that conversion before the type is lost. It
    // is null for shapes made without mesh data.
    const void* getGeometry() const override { return mesh; }
    uint32_t kind;
    // Not owned: the mesh has to live as long as the shape may be dispatched.
    const MeshDispatchData* mesh;
};

class AnsweringMesh final : public MeshDispatchData {
public:
    bool meshQuery() const override { return answer; }
    // Can be changed between calls, although the shapes hold the mesh through a const pointer. One
    // mesh thus serves cases with different answers.
    bool answer = false;
};

// Keeps the two shapes in the order the routine received them, which is what the ordering tests
// compare, and a number that tells the routines apart.
struct RoutineCall {
    ShapeCore* first;
    ShapeCore* second;
    int routine;
};
// Global because the dispatch tables hold plain function pointers, which cannot carry a test
// object. The fixture's SetUp empties it, so calls do not leak from one test into the next.
std::vector<RoutineCall> g_calls;
void routineA(ShapeCore* a, ShapeCore* b, void*, void*) {
    g_calls.push_back({a, b, 1});
}
void routineSpecial(ShapeCore* a, ShapeCore* b, void*, void*) {
    g_calls.push_back({a, b, 2});
}
// Answers true without looking at the shapes, so the trigger test goes on to make a record
// wherever they are.
bool overlapAlways(ShapeCore* a, ShapeCore* b, OverlapPairCache*, PairTestScratch*) {
    g_calls.push_back({a, b, 3});
    return true;
}

// Shared by the dispatch, trigger and swept-pair tests. The buffers live through a whole test,
// because enter, stay and leave come from comparing the overlaps of one step with those of the
// step before.
class ShapePairDispatchTest : public GeometryTestScene {
protected:
    void SetUp() override {
        GeometryTestScene::SetUp();
        g_calls.clear();
        body = makeBody(awakeDescriptor());
        // Awake is set explicitly because the trigger records note whether each side sleeps.
        body->setAwake(true);
    }
    void TearDown() override {
        // Both arrays hold raw shape pointers, so they are emptied before the base class tears
        // down.
        buffers.release();
        reports.release();
        GeometryTestScene::TearDown();
    }
    // A dynamic shape goes on the fixture's one body, and a static one gets neither a record body
    // nor an owner. Both places must agree. The cast gives makeShape the base pointer type that
    // the KindShape constructor takes.
    ShapeCore* kindShape(uint32_t kind, bool dynamic, uint32_t shapeFlags = 0,
                         const MeshDispatchData* mesh = nullptr) {
        ShapeCreationRecord record;
        record.body = dynamic ? body : nullptr;
        record.shapeFlags = shapeFlags;
        return makeShape<KindShape>(record, dynamic ? static_cast<ActorCore*>(body) : nullptr, kind, mesh);
    }
    RigidBodyCore* movingBody(const Vector3& at) {
        RigidBodyCore* b = makeBody(awakeDescriptor());
        b->setAwake(true);
        RigidPose pose;
        // setIdentityPose returns the pose it filled, so the rotation is reset first and the
        // position is then written into the same object.
        setIdentityPose(pose).position = at;
        b->setGlobalPose(pose);
        return b;
    }
    SphereShape* sphereOn(RigidBodyCore* owner, float radius, uint32_t shapeFlags) {
        ShapeCreationRecord record;
        record.body = owner;
        record.shapeFlags = shapeFlags;
        return makeShape<SphereShape>(record, owner, radius);
    }
    // Without a body the local position is the world position, so the sphere is placed directly
    // and stays there.
    SphereShape* staticSphere(const Vector3& at, float radius, uint32_t shapeFlags) {
        ShapeCreationRecord record;
        record.shapeFlags = shapeFlags;
        record.localPosition = at;
        return makeShape<SphereShape>(record, nullptr, radius);
    }
    // One step of trigger tests over the pairs, then the reports.
    std::vector<TriggerReport> step(std::initializer_list<std::pair<ShapeCore*, ShapeCore*>> pairs) {
        // Only the reports are cleared. The pair buffers must keep the last step's overlaps, or
        // every overlap would be reported as an enter again.
        reports.clear();
        for (const auto& p : pairs) {
            TriggerPairRecord record;
            record.shapes[0] = p.first;
            record.shapes[1] = p.second;
            record.buffers = &buffers;
            // Goes through the SDK's own table, so the sphere tests really measure the overlap. A
            // pair left out of the list is one the broad phase no longer passes on.
            getShapePairDispatch().testTrigger(record);
        }
        // Has to follow the tests of the step: it compares this step's overlaps with the last
        // step's and then turns the former into the latter.
        updateTriggerReports(buffers, reports);
        std::vector<TriggerReport> out;
        for (uint32_t i = 0; i < reports.size(); ++i) {
            // Copied out because the next step clears and refills the array.
            out.push_back(reports[i]);
        }
        return out;
    }

    RigidBodyCore* body = nullptr;
    TriggerPairBuffers buffers;
    TriggerReportArray reports;
};

// Every row is checked in both orders, since the caller does not promise which shape comes first.
TEST_F(ShapePairDispatchTest, ClassificationFollowsFilteringTriggersWheelsRoutinesAndSpecialMeshes) {
    AnsweringMesh special;
    special.specialDispatch = kMeshSpecialDispatch;
    AnsweringMesh plain;
    const ShapePairDispatch& dispatch = getShapePairDispatch();
    struct Case {
        const char* name;
        ShapeCore* a;
        ShapeCore* b;
        bool meshAnswer;
        uint32_t expected;
    };
    // The rows for the special mesh show the query's effect: true links the pair, false hands it
    // to the low level. With two meshes even a false answer leaves the pair with the SDK, so that
    // case must not be routed through the single-mesh rule.
    const Case cases[] = {
        {"two static shapes never collide", kindShape(kShapeBox, false), kindShape(kShapeBox, false), false,
         kPairClassNone},
        {"a trigger", kindShape(kShapeBox, true), kindShape(kShapeSphere, false, kShapeFlagTriggerEnter),
         false, kPairClassTrigger},
        {"a wheel", kindShape(kShapeWheel, true), kindShape(kShapeBox, false), false, kPairClassSdkContacts},
        {"box-box has no routine", kindShape(kShapeBox, true), kindShape(kShapeBox, false), false,
         kPairClassLowLevel},
        {"a plain mesh", kindShape(kShapeTriangleMesh, false, 0, &plain), kindShape(kShapeSphere, true),
         false, kPairClassSdkContacts},
        {"a special mesh whose query answers true", kindShape(kShapeSphere, true),
         kindShape(kShapeTriangleMesh, false, 0, &special), true, kPairClassLinked},
        {"a special mesh whose query answers false", kindShape(kShapeSphere, true),
         kindShape(kShapeTriangleMesh, false, 0, &special), false, kPairClassLowLevel},
        {"two meshes", kindShape(kShapeTriangleMesh, true, 0, &special),
         kindShape(kShapeTriangleMesh, false, 0, &special), false, kPairClassSdkContacts},
    };
    for (const Case& c : cases) {
        // Several rows share the one special mesh, so its answer is set just before the pair is
        // classified and not when the row is built.
        special.answer = c.meshAnswer;
        EXPECT_EQ(dispatch.classifyPair(*c.a, *c.b), c.expected) << c.name;
        EXPECT_EQ(dispatch.classifyPair(*c.b, *c.a), c.expected) << c.name << " (swapped)";
    }
}

TEST_F(ShapePairDispatchTest, ContactsAreDispatchedLowerKindFirstAndSpecialMeshesUseTheOtherKindsRoutine) {
    // A table of its own, so the test can fill slots without touching the SDK's shared one.
    ShapePairDispatch dispatch;
    dispatch.contactRoutines[shapePairSlot(kShapeBox, kShapeTriangleMesh)] = routineA;
    dispatch.contactRoutines[shapePairSlot(kShapeWheel, kShapeTriangleMesh)] = routineA;
    dispatch.meshSpecialRoutines[kShapeWheel] = routineSpecial;
    // The box keeps a normal mesh routine but has no special one. That sets up the case below
    // where nothing may be called.
    dispatch.meshSpecialRoutines[kShapeBox] = nullptr;
    AnsweringMesh plain;
    AnsweringMesh special;
    special.specialDispatch = kMeshSpecialDispatch;
    ShapeCore* box = kindShape(kShapeBox, true);
    ShapeCore* wheel = kindShape(kShapeWheel, true);
    ShapeCore* plainMesh = kindShape(kShapeTriangleMesh, false, 0, &plain);
    ShapeCore* specialMesh = kindShape(kShapeTriangleMesh, false, 0, &special);

    // The mesh is passed first, yet the routine must get the box first, because routines are
    // written for one fixed order of kinds.
    dispatch.dispatchContacts(plainMesh, box, nullptr, nullptr);
    // The normal wheel-mesh slot holds routineA, so routine number 2 proves that the special table
    // was chosen.
    dispatch.dispatchContacts(specialMesh, wheel, nullptr, nullptr);
    // There is no fallback: the normal box-mesh slot is filled, but a special mesh without a
    // special routine for the other kind makes no contacts here.
    dispatch.dispatchContacts(specialMesh, box, nullptr, nullptr); // no special routine for a box
    dispatch.dispatchContacts(box, box, nullptr, nullptr);         // no routine at all
    // Four calls, two of them silent. The assertion stops the test before the indexing below could
    // run past the end.
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].routine, 1);
    EXPECT_EQ(g_calls[0].first, box);
    EXPECT_EQ(g_calls[0].second, plainMesh);
    EXPECT_EQ(g_calls[1].routine, 2);
    EXPECT_EQ(g_calls[1].first, wheel);
    EXPECT_EQ(g_calls[1].second, specialMesh);
    // The SDK's own table: the wheel's special routine is its wheel-mesh routine.
    const ShapePairDispatch& sdk = getShapePairDispatch();
    EXPECT_EQ(sdk.meshSpecialRoutines[kShapeWheel],
              sdk.contactRoutines[shapePairSlot(kShapeWheel, kShapeTriangleMesh)]);
    // Heightfields share the wheel's mesh routine, so a change to that routine reaches both kinds.
    EXPECT_EQ(sdk.contactRoutines[shapePairSlot(kShapeWheel, kShapeHeightfield)],
              sdk.contactRoutines[shapePairSlot(kShapeWheel, kShapeTriangleMesh)]);
}

// Two orders are at work: the overlap routine gets the lower kind first, while the stored record
// puts the trigger first. The heightfield is the trigger and the higher kind, so the orders differ
// and a mix-up shows.
TEST_F(ShapePairDispatchTest, ATriggerTestTakesTheLowerKindFirstAndRecordsTheTriggerFirst) {
    ShapePairDispatch dispatch;
    dispatch.triggerTests[shapePairSlot(kShapeBox, kShapeHeightfield)] = overlapAlways;
    ShapeCore* heightfield = kindShape(kShapeHeightfield, false, kShapeFlagTriggerEnter);
    ShapeCore* box = kindShape(kShapeBox, true);
    TriggerPairRecord record;
    record.shapes[0] = heightfield;
    record.shapes[1] = box;
    record.buffers = &buffers;
    dispatch.testTrigger(record);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].first, box);
    EXPECT_EQ(g_calls[0].second, heightfield);
    ASSERT_EQ(buffers.current->size(), 1u);
    EXPECT_EQ((*buffers.current)[0].trigger, heightfield);
    EXPECT_EQ((*buffers.current)[0].other, box);
    // The static heightfield has no body that could be awake and counts as asleep. The box's body
    // was woken in SetUp.
    EXPECT_EQ((*buffers.current)[0].triggerAsleep, 1);
    EXPECT_EQ((*buffers.current)[0].otherAsleep, 0);
}

// The spheres are 0.5 apart with radii adding up to 2, so they overlap in both steps and the
// parameter alone decides.
TEST_F(ShapePairDispatchTest, TwoTriggersMakeARecordOnlyWhileParameter70IsSet) {
    SphereShape* a = staticSphere({0, 0, 0}, 1.0f, kShapeFlagTriggers);
    SphereShape* b = sphereOn(movingBody({0.5f, 0, 0}), 1.0f, kShapeFlagTriggers);
    // The parameter is shared by the whole process, so its value is saved here. It is put back
    // before the assertions, because a failed ASSERT leaves the function at once.
    const float before = getSdkParameter(kSdkParameterTriggerTriggerPairs);
    setSdkParameter(kSdkParameterTriggerTriggerPairs, 0.0f);
    EXPECT_TRUE(step({{a, b}}).empty());
    setSdkParameter(kSdkParameterTriggerTriggerPairs, 1.0f);
    const auto reports = step({{a, b}});
    setSdkParameter(kSdkParameterTriggerTriggerPairs, before);
    ASSERT_EQ(reports.size(), 1u);
    // An enter and not a stay: the step with the parameter off left no record that this one could
    // continue.
    EXPECT_EQ(reports[0].status, kTriggerEnter);
}

// One pair goes through a fixed series of positions, and each expected status depends on the step
// before as well as on the distance.
TEST_F(ShapePairDispatchTest, TriggersReportEnterStayAndLeaveInTheStepsTheyHappen) {
    SphereShape* trigger = staticSphere({0, 0, 0}, 1.0f, kShapeFlagTriggers);
    RigidBodyCore* mover = movingBody({0.5f, 0, 0});
    SphereShape* ball = sphereOn(mover, 0.5f, 0);
    struct Step {
        float x;
        uint32_t expected; // 0: no report
    };
    // Overlap while |x| < 1.5 (the sum of the radii; spheres that only touch are apart).
    const Step steps[] = {{3.0f, 0},
                          {1.4f, kTriggerEnter},
                          {1.0f, kTriggerStay},
                          {0.0f, kTriggerStay},
                          {1.6f, kTriggerLeave},
                          {2.0f, 0},
                          {1.5f, 0},
                          {1.49f, kTriggerEnter}};
    for (const Step& s : steps) {
        RigidPose pose;
        setIdentityPose(pose).position.set(s.x, 0.0f, 0.0f);
        mover->setGlobalPose(pose);
        // The ball is passed first, but the report must still name the trigger as the trigger. At
        // 1.6 the test finds no overlap, and leave is reported once; at 2.0 there is nothing left
        // to report.
        const auto reports = step({{ball, trigger}});
        if (s.expected == 0) {
            EXPECT_TRUE(reports.empty()) << s.x;
            continue;
        }
        ASSERT_EQ(reports.size(), 1u) << s.x;
        EXPECT_EQ(reports[0].trigger, trigger);
        EXPECT_EQ(reports[0].other, ball);
        EXPECT_EQ(reports[0].status, s.expected) << s.x;
    }
}

// Enter and stay are held back, but the overlap must still be tracked, or the leave at the end
// could not be noticed.
TEST_F(ShapePairDispatchTest, OnlyTheStatusesOfTheTriggersBitsAreReported) {
    SphereShape* trigger = staticSphere({0, 0, 0}, 1.0f, kShapeFlagTriggerLeave);
    RigidBodyCore* mover = movingBody({0.0f, 0, 0});
    SphereShape* ball = sphereOn(mover, 0.5f, 0);
    EXPECT_TRUE(step({{trigger, ball}}).empty());
    EXPECT_TRUE(step({{trigger, ball}}).empty());
    // No pair is tested in this step. The trigger is static and counts as asleep, but the ball is
    // awake, so the pair is not carried on and leaves.
    const auto reports = step({});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, kTriggerLeave);
}

TEST_F(ShapePairDispatchTest, ASleepingPairThatIsNoLongerTestedKeepsReportingStay) {
    RigidBodyCore* triggerBody = movingBody({0, 0, 0});
    SphereShape* trigger = sphereOn(triggerBody, 1.0f, kShapeFlagTriggers);
    RigidBodyCore* mover = movingBody({0.5f, 0, 0});
    SphereShape* ball = sphereOn(mover, 0.5f, 0);
    // at(0) throws on an empty list, which fails the test cleanly where operator[] would read past
    // the end.
    ASSERT_EQ(step({{trigger, ball}}).at(0).status, kTriggerEnter);
    // Both fall asleep; the broad phase stops testing the pair.
    triggerBody->setAwake(false);
    mover->setAwake(false);
    // Several steps, because the carried record has to be renewed in each one. Keeping it just
    // once would pass the first round and fail the second.
    for (int i = 0; i < 3; ++i) {
        const auto reports = step({});
        ASSERT_EQ(reports.size(), 1u) << i;
        EXPECT_EQ(reports[0].status, kTriggerStay);
        EXPECT_EQ(reports[0].trigger, trigger);
    }
    // Both wake and the pair is not tested again: the record made while they slept stays once more, the
    // next one (made awake) leaves.
    mover->setAwake(true);
    triggerBody->setAwake(true);
    ASSERT_EQ(step({}).at(0).status, kTriggerStay);
    const auto reports = step({});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, kTriggerLeave);
    // A leave is final: the record is gone from both arrays, and the pair stays silent.
    EXPECT_TRUE(step({}).empty());
}

TEST_F(ShapePairDispatchTest, RemovingAShapeDropsEveryRecordThatNamesItInEitherArray) {
    SphereShape* trigger = staticSphere({0, 0, 0}, 2.0f, kShapeFlagTriggers);
    SphereShape* a = sphereOn(movingBody({0.5f, 0, 0}), 0.5f, 0);
    SphereShape* b = sphereOn(movingBody({-0.5f, 0, 0}), 0.5f, 0);
    // The same shape is tested twice and gives two records, since testing appends without looking
    // for duplicates. One a stands before b and one at the end, so a removal that stops at the
    // first match, or skips an entry moved up from the end, is caught.
    for (SphereShape* s : {a, b, a}) {
        TriggerPairRecord record;
        record.shapes[0] = trigger;
        record.shapes[1] = s;
        record.buffers = &buffers;
        getShapePairDispatch().testTrigger(record);
    }
    ASSERT_EQ(buffers.current->size(), 3u);
    buffers.removeShape(a);
    ASSERT_EQ(buffers.current->size(), 1u);
    EXPECT_EQ((*buffers.current)[0].other, b);
    // Compared, the overlap of b waits in the previous array until the next step: b released then leaves
    // it, and the next comparison has nothing of it to read.
    TriggerReportArray reports;
    // The comparison turns the current overlaps into the previous ones, which is why b is looked
    // for there.
    updateTriggerReports(buffers, reports);
    ASSERT_EQ(buffers.previous->size(), 1u);
    buffers.removeShape(b);
    EXPECT_EQ(buffers.previous->size(), 0u);
    TriggerReportArray after;
    updateTriggerReports(buffers, after);
    // The removed shape gets no leave report either, since such a report would point at a shape
    // that is being released.
    EXPECT_EQ(after.size(), 0u);
}

// Describes shape A on the fixture's body, its partner B, and the kind of swept pair that must
// come out.
struct SweptCase {
    const char* name;
    uint32_t fastA;  // state bits of A's body
    bool kinematicB; // B on a kinematic body (else static)
    uint32_t kindB;
    bool skeletons; // both shapes have swept skeletons
    uint32_t sweptFlag;
    int expected; // 0 nothing, 1 static pair, 2 moving pair
};

class SweptPairTest : public ShapePairDispatchTest, public testing::WithParamInterface<SweptCase> {};

TEST_P(SweptPairTest, FastBodiesGetTheSweptPairTheirPartnerCalls) {
    const SweptCase& c = GetParam();
    body->stateFlags |= c.fastA;
    SkeletonMesh* skeleton = reinterpret_cast<SkeletonMesh*>(&buffers); // only its presence is read
    // The swept flag goes on A alone, while the skeletons, when asked for, go on both shapes.
    ShapeCore* a = kindShape(kShapeSphere, true, c.sweptFlag);
    RigidBodyCore* other = nullptr;
    if (c.kinematicB) {
        BodyCoreDescriptor descriptor = awakeDescriptor();
        other = makeBody(descriptor);
        other->bodyFlags |= kBodyKinematic;
    }
    ShapeCreationRecord record;
    record.body = other;
    auto* b = makeShape<KindShape>(record, other, c.kindB, nullptr);
    if (c.skeletons) {
        // Written straight into the fields, so the setter's own work on the body and the broad
        // phase stays out of this test.
        a->sweptSkeleton = skeleton;
        b->sweptSkeleton = skeleton;
    }
    // B is passed first although A is the fast one. Registration has to find the moving side
    // itself, as the check of the pair's members shows.
    scene->registerSweptPair(b, a);
    const SweptPairLists* lists = scene->sweptPairLists;
    // The lists may not exist when no pair was registered, so a null pointer counts as zero pairs.
    const uint32_t statics = lists != nullptr ? lists->staticPairs.size() : 0;
    const uint32_t moving = lists != nullptr ? lists->movingPairs.size() : 0;
    EXPECT_EQ(statics, c.expected == 1 ? 1u : 0u);
    EXPECT_EQ(moving, c.expected == 2 ? 1u : 0u);
    if (c.expected == 1) {
        EXPECT_EQ(lists->staticPairs[0].moving, a);
        EXPECT_EQ(lists->staticPairs[0].other, b);
    }
}

// A fast body gets a static pair against a mesh or a convex but not against a box, and a mesh on a
// kinematic body still counts as static. The last three rows share the kinematic box: the first
// has both the dynamic bit and the skeletons, and the others drop one each, so both are shown to
// be needed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SweptPairTest,
    testing::Values(
        SweptCase{"slowBodyNothing", 0, false, kShapeTriangleMesh, false, 0, 0},
        SweptCase{"fastAgainstStaticMesh", kBodyStateFastLinear, false, kShapeTriangleMesh, false, 0, 1},
        SweptCase{"fastAgainstStaticConvex", kBodyStateFastAngular, false, kShapeConvex, false, 0, 1},
        SweptCase{"fastAgainstStaticBox", kBodyStateFastLinear, false, kShapeBox, false, 0, 0},
        SweptCase{"kinematicMeshIsNotMoving", kBodyStateFastLinear, true, kShapeTriangleMesh, false, 0, 1},
        SweptCase{"kinematicBoxMovesWithSkeletons", kBodyStateFastLinear, true, kShapeBox, true,
                  kShapeFlagDynamicSwept, 2},
        SweptCase{"movingPairNeedsTheDynamicBit", kBodyStateFastLinear, true, kShapeBox, true, 0, 0},
        SweptCase{"movingPairNeedsSkeletons", kBodyStateFastLinear, true, kShapeBox, false,
                  kShapeFlagDynamicSwept, 0}),
    [](const testing::TestParamInfo<SweptCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo::physicssdk::geometrytest
