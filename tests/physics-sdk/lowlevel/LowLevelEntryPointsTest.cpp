// Covers the handle-based entry points: the descriptor initialisers' defaults (body, the three constraint
// kinds, the two plain records); scene creation and release through handles; geometry creation routed by
// the descriptor's first word (shapes, collision objects, kind 14 refused at level 1, an unknown kind at
// level 4) and release by the handle's type; bodies made, set and read through their codes with the
// unaccepted codes' answers; the shape value chain passing a value on to every later code; shape and
// scene calls with a handle of another kind logging at level 1; broad-phase calls on a scene without broad
// phase logging at level 5; the broad-phase settings and reports; the step calls and their tasks; and the
// constraint calls answering their defaults without a record.
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/LowLevelTestLayer.h"
#include "physics-sdk/lowlevel/StepTask.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/broadphase/GridBroadPhase.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <set>
#include <vector>

namespace vireo::physicssdk::lowleveltest {
namespace {

float entryTestWordFloat(const uint32_t* words, uint32_t word) {
    float value;
    std::memcpy(&value, &words[word], sizeof(value));
    return value;
}

// Expects every word to be zero except the listed ones, which hold the given floats.
template <size_t N>
void expectWords(const uint32_t (&words)[N], const std::vector<std::pair<uint32_t, float>>& nonZero) {
    std::set<uint32_t> listed;
    for (const auto& [word, value] : nonZero) {
        listed.insert(word);
        EXPECT_EQ(entryTestWordFloat(words, word), value) << "word " << word;
    }
    for (uint32_t i = 0; i < N; ++i) {
        if (listed.count(i) == 0) {
            EXPECT_EQ(words[i], 0u) << "word " << i;
        }
    }
}

class LowLevelEntryPointsTest : public LowLevelLayerFixture {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        sceneHandle = lowLevelCreateScene(0, kBroadPhaseKindSweep, 0, 0, 0);
        ASSERT_NE(sceneHandle, 0u);
        LogRecorder::taken();
    }
    void TearDown() override {
        EXPECT_TRUE(lowLevelReleaseScene(sceneHandle));
        LowLevelLayerFixture::TearDown();
    }
    // The levels of the lines logged since the last call.
    static std::vector<int32_t> levels() {
        std::vector<int32_t> out;
        for (const auto& line : LogRecorder::taken()) {
            out.push_back(line.first);
        }
        return out;
    }
    LowLevelHandle sphere(float radius) {
        LowLevelShapeDescriptor descriptor;
        descriptor.kind = kShapeKindSphere;
        descriptor.values[0] = radius;
        return lowLevelCreateGeometry(sceneHandle, &descriptor);
    }

    LowLevelHandle sceneHandle = 0;
};

TEST(LowLevelDescriptorsTest, InitialisersZeroEachDescriptorAndSetItsDefaults) {
    const float large = kLowLevelLargeDefault;
    LowLevelBodyDescriptor body;
    std::memset(&body, 0xAB, sizeof(body));
    lowLevelInitBodyDescriptor(&body);
    uint32_t bodyWords[30];
    std::memcpy(bodyWords, &body, sizeof(bodyWords));
    bodyWords[28] = bodyWords[28] == 4 ? 0 : bodyWords[28]; // an integer, checked apart
    EXPECT_EQ(body.iterationCount, 4u);
    expectWords(bodyWords, {{7, 1.0f}, {24, large}, {25, large}, {29, large}});
    EXPECT_EQ(large, FLT_MAX);

    uint32_t a[kConstraintADescriptorWords];
    std::memset(a, 0xCD, sizeof(a));
    lowLevelInitConstraintADescriptor(a);
    expectWords(a, {{23, 1.0f}, {24, 1.0f}, {19, large}});

    uint32_t b[kConstraintBDescriptorWords];
    std::memset(b, 0xCD, sizeof(b));
    lowLevelInitConstraintBDescriptor(b);
    expectWords(b, {{8, 1.0f}, {15, 1.0f}, {31, 1.0f}, {32, 1.0f}, {23, large}});

    uint32_t c[kConstraintCDescriptorWords];
    std::memset(c, 0xCD, sizeof(c));
    lowLevelInitConstraintCDescriptor(c);
    std::vector<std::pair<uint32_t, float>> cDefaults = {{8, 1.0f},  {15, 1.0f}, {63, 1.0f},
                                                         {73, 1.0f}, {76, 1.0f}, {77, 1.0f}};
    for (uint32_t word = 50; word <= 55; ++word) {
        cDefaults.emplace_back(word, large);
    }
    expectWords(c, cDefaults);

    uint32_t shortWords[kShortDescriptorWords];
    std::memset(shortWords, 0xCD, sizeof(shortWords));
    lowLevelInitShortDescriptor(shortWords);
    expectWords(shortWords, {});
    uint32_t small[kSmallRecordWords];
    std::memset(small, 0xCD, sizeof(small));
    lowLevelInitSmallRecord(small);
    expectWords(small, {});
}

TEST_F(LowLevelEntryPointsTest, GeometryIsCreatedByTheDescriptorsFirstWordAndReleasedByTheHandlesType) {
    const LowLevelHandle shape = sphere(1.0f);
    EXPECT_EQ(lowLevelHandleType(shape), kLowLevelTypeShape);
    CollisionObjectDescriptor object;
    object.kind = kGeometryKindCollisionObject;
    object.shape = shape;
    const LowLevelHandle placed = lowLevelCreateGeometry(sceneHandle, &object);
    EXPECT_EQ(lowLevelHandleType(placed), kLowLevelTypeCollisionObject);
    EXPECT_TRUE(levels().empty());

    struct Refused {
        uint32_t kind;
        int32_t level;
    };
    for (const Refused& r : {Refused{kGeometryKindRefused, kLowLevelLogRejected},
                             Refused{4, kLowLevelLogWarning}, Refused{0, kLowLevelLogWarning},
                             Refused{11, kLowLevelLogWarning}, Refused{9, kLowLevelLogWarning}}) {
        LowLevelShapeDescriptor descriptor;
        descriptor.kind = r.kind;
        EXPECT_EQ(lowLevelCreateGeometry(sceneHandle, &descriptor), 0u) << "kind " << r.kind;
        EXPECT_EQ(levels(), std::vector<int32_t>{r.level}) << "kind " << r.kind;
    }

    LowLevelScene* scene = findSceneByHandle(sceneHandle);
    lowLevelReleaseGeometry(placed);
    EXPECT_EQ(scene->findCollisionObject(placed), nullptr);
    lowLevelReleaseGeometry(makeLowLevelHandle(scene->slot(), kLowLevelTypeKindSixObject, 0));
    EXPECT_EQ(levels(), std::vector<int32_t>{kLowLevelLogWarning});
    lowLevelReleaseGeometry(makeLowLevelHandle(scene->slot(), kLowLevelTypePair, 0));
    EXPECT_TRUE(levels().empty());
    EXPECT_NE(scene->findShape(shape), nullptr);
    lowLevelReleaseGeometry(shape);
    EXPECT_EQ(scene->findShape(shape), nullptr);
}

TEST_F(LowLevelEntryPointsTest, BodyCodesSetAndReadTheBodyAndUnacceptedCodesAnswerAsTabled) {
    LowLevelBodyDescriptor descriptor;
    lowLevelInitBodyDescriptor(&descriptor);
    const LowLevelHandle handle = lowLevelCreateBody(sceneHandle, descriptor);
    ASSERT_EQ(lowLevelHandleType(handle), kLowLevelTypeBody);
    LowLevelBody* body = findSceneByHandle(sceneHandle)->findBody(handle);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->orientation.w, 1.0f);
    EXPECT_EQ(body->iterationCount, 4u);

    struct VectorCase {
        uint32_t code;
        std::vector<float> values;
    };
    const VectorCase vectors[] = {{kBodyCodeMass, {0.5f, 1, 2, 3}},
                                  {kBodyCodeLinearVelocity, {1, -2, 3}},
                                  {kBodyCodeAngularVelocity, {0.1f, 0.2f, 0.3f}},
                                  {kBodyCodeDamping, {0.25f, 0.75f}},
                                  {kBodyCodeSpeedLimits, {3, 4}},
                                  {kBodyCodePose, {1, 2, 3, 0, 0.6f, 0, 0.8f}}};
    for (const VectorCase& c : vectors) {
        EXPECT_EQ(lowLevelSetBodyVector(handle, c.code, c.values.data()), 0u) << "code " << c.code;
        std::vector<float> out(c.values.size(), -99.0f);
        EXPECT_EQ(lowLevelGetBodyVector(handle, c.code, out.data()), 1u);
        EXPECT_EQ(out, c.values) << "code " << c.code;
    }
    EXPECT_EQ(body->squaredLinearSpeedLimit, 9.0f);
    for (uint32_t code : {1u, 6u, 7u, 12u}) {
        const float values[7] = {};
        EXPECT_EQ(lowLevelSetBodyVector(handle, code, values), code);
        float out[7] = {5};
        EXPECT_EQ(lowLevelGetBodyVector(handle, code, out), 0u);
        EXPECT_EQ(out[0], 5.0f) << "nothing written for code " << code;
    }

    EXPECT_EQ(lowLevelSetBodyValue(handle, kBodyCodeListed, 1), 1u);
    EXPECT_EQ(body->listed, 1);
    EXPECT_EQ(findSceneByHandle(sceneHandle)->dynamics()->listedBodies().count, 1u);
    EXPECT_EQ(lowLevelSetBodyValue(handle, kBodyCodeListed, 0), 1u);
    EXPECT_EQ(body->listed, 0);
    EXPECT_EQ(findSceneByHandle(sceneHandle)->dynamics()->listedBodies().count, 0u);
    EXPECT_EQ(lowLevelSetBodyValue(handle, kBodyCodeRotationLimit, 7), 1u);
    EXPECT_EQ(body->limitsRotationPerStep, 1);
    EXPECT_EQ(lowLevelSetBodyValue(handle, kBodyCodeIterations, 12), 1u);
    EXPECT_EQ(body->iterationCount, 12u);
    EXPECT_EQ(lowLevelSetBodyValue(handle, kBodyCodeExcluded, 1), 1u);
    EXPECT_EQ(body->excludedFromIslands, 1);
    EXPECT_TRUE(levels().empty());
    EXPECT_EQ(lowLevelSetBodyValue(handle, 5, 1), 0u);
    EXPECT_EQ(levels(), std::vector<int32_t>{kLowLevelLogRejected});

    lowLevelSetBodyFloat(handle, kBodyCodeReportThreshold, 12.5f);
    EXPECT_EQ(body->reportThreshold, 12.5f);
    lowLevelSetBodyFloat(handle, 10, 1.0f);
    EXPECT_EQ(body->reportThreshold, 12.5f);
    lowLevelSetBodyVariadic(handle, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0);
    EXPECT_EQ(body->linearAcceleration.y, 2.0f);
    EXPECT_EQ(body->angularAcceleration.z, 6.0f);
    lowLevelReleaseBody(handle);
    EXPECT_EQ(findSceneByHandle(sceneHandle)->findBody(handle), nullptr);
}

TEST_F(LowLevelEntryPointsTest, AShapeValuePassesOnToEveryLaterCodeOfTheChain) {
    LowLevelShapeDescriptor descriptor;
    descriptor.kind = kShapeKindCustom;
    // The chain in order: the four kind-8 words, the user value, the mesh flag.
    for (uint32_t start = 0; start < 6; ++start) {
        const LowLevelHandle handle = lowLevelCreateGeometry(sceneHandle, &descriptor);
        ShapeRecord* shape = findSceneByHandle(sceneHandle)->findShape(handle);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(lowLevelSetShapeValue(handle, kShapeValueChain[start], 0x40400000u), 1u);
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(shape->customValue(kCustomGeometryFloatValues + i), i >= start ? 3.0f : 0.0f)
                << "start " << start << " word " << i;
        }
        EXPECT_EQ(shape->userValue, start <= 4 ? 0x40400000u : 0u) << "start " << start;
        EXPECT_EQ(shape->getMeshFlag(), 1) << "start " << start;
    }
    EXPECT_TRUE(levels().empty());
    const LowLevelHandle ball = sphere(1.0f);
    for (uint32_t code : {0u, 5u, 9u, 15u, 19u}) {
        EXPECT_EQ(lowLevelSetShapeValue(ball, code, 1), 0u);
        EXPECT_EQ(levels(), std::vector<int32_t>{kLowLevelLogRejected}) << "code " << code;
    }
}

TEST_F(LowLevelEntryPointsTest, ShapeFloatsAndExtentsReachTheShapeAndOtherHandlesLogAtLevelOne) {
    const LowLevelHandle ball = sphere(1.0f);
    ShapeRecord* shape = findSceneByHandle(sceneHandle)->findShape(ball);
    EXPECT_EQ(lowLevelSetShapeFloat(ball, kShapeCodeRadius, 2.5f), 1u);
    EXPECT_EQ(shape->getRadius(), 2.5f);
    EXPECT_EQ(lowLevelSetShapeFloat(ball, kShapeCodeHalfLength, 4.0f), 1u);
    EXPECT_EQ(shape->getHalfLength(), 4.0f);
    EXPECT_EQ(lowLevelSetShapeVariadic(ball, kShapeCodeHalfExtents, 1.0, 2.0, 3.0), 1u);
    EXPECT_EQ(shape->getHalfExtents()[2], 3.0f);
    EXPECT_TRUE(levels().empty());
    EXPECT_EQ(lowLevelSetShapeFloat(ball, 2, 1.0f), 0u);
    EXPECT_EQ(lowLevelSetShapeVariadic(ball, 0, 1.0), 0u);
    EXPECT_EQ(levels(), (std::vector<int32_t>{kLowLevelLogRejected, kLowLevelLogRejected}));
    // A scene's handle and a body's are not a shape's.
    EXPECT_EQ(lowLevelSetShapeFloat(sceneHandle, kShapeCodeRadius, 1.0f), 0u);
    EXPECT_EQ(lowLevelSetShapeValue(sceneHandle, 18, 1), 0u);
    EXPECT_EQ(levels(), (std::vector<int32_t>{kLowLevelLogRejected, kLowLevelLogRejected}));
}

TEST_F(LowLevelEntryPointsTest, SceneCallsWithAnotherHandleLogAtLevelOneAndAnswerZero) {
    const LowLevelHandle notScene = sphere(1.0f);
    LogRecorder::taken();
    LowLevelHandle pairs[2];
    EXPECT_EQ(lowLevelSimulate(notScene, 0.01f), 0u);
    EXPECT_EQ(lowLevelUpdatePairs(notScene, 0.01f, 0), 0u);
    EXPECT_EQ(lowLevelUpdateBroadPhase(notScene), 0u);
    EXPECT_EQ(lowLevelSetSceneValue(notScene, kSceneCodeBodiesPerTask, 8), 0u);
    EXPECT_EQ(lowLevelSetDispatcher(notScene, nullptr, nullptr), 0u);
    EXPECT_EQ(lowLevelGetForceReports(notScene, pairs), 0u);
    EXPECT_EQ(lowLevelGetForceReportCount(notScene), 0u);
    EXPECT_EQ(levels(), std::vector<int32_t>(7, kLowLevelLogRejected));
    EXPECT_EQ(lowLevelUpdatePairs(sceneHandle, 0.01f, 1), 0u);
    EXPECT_EQ(lowLevelSetSceneValue(sceneHandle, 2, 8), 0u);
    EXPECT_EQ(levels(), (std::vector<int32_t>{kLowLevelLogRejected, kLowLevelLogRejected}));
    EXPECT_EQ(lowLevelSetSceneValue(sceneHandle, kSceneCodeBodiesPerTask, 8), 1u);
    EXPECT_EQ(findSceneByHandle(sceneHandle)->dynamics()->bodiesPerTask(), 8u);
    EXPECT_EQ(lowLevelUnofferedOperation(sceneHandle), 0u);
    EXPECT_EQ(levels(), std::vector<int32_t>{kLowLevelLogWarning});
}

TEST_F(LowLevelEntryPointsTest, StepCallsAnswerTasksTheCallerReadsAndGivesBack) {
    const LowLevelHandle steps[] = {lowLevelUpdateBroadPhase(sceneHandle),
                                    lowLevelUpdatePairs(sceneHandle, 0.01f, 0),
                                    lowLevelSimulate(sceneHandle, 0.01f)};
    for (LowLevelHandle task : steps) {
        EXPECT_EQ(lowLevelGetTaskState(sceneHandle, task), kStepTaskStateCompleted);
        EXPECT_EQ(lowLevelReleaseTask(sceneHandle, task), 1u);
        EXPECT_EQ(lowLevelGetTaskState(sceneHandle, task), kStepTaskStateIdle);
    }
    EXPECT_EQ(lowLevelGetForceReportCount(sceneHandle), 0u);
    LowLevelHandle none[2] = {9, 9};
    EXPECT_EQ(lowLevelGetForceReports(sceneHandle, none), 1u);
    EXPECT_EQ(none[0], 9u);
    EXPECT_TRUE(levels().empty());
}

TEST_F(LowLevelEntryPointsTest, BroadPhaseCallsReachTheBroadPhaseAndLogAtLevelFiveWithoutOne) {
    EXPECT_EQ(lowLevelSetBroadPhaseValue(sceneHandle, kBroadPhaseCodeReportValues, 0), 1u);
    BroadPhase* broadPhase = findSceneByHandle(sceneHandle)->broadPhase();
    EXPECT_FALSE(broadPhase->reportValues());
    EXPECT_EQ(lowLevelSetBroadPhaseValue(sceneHandle, kBroadPhaseCodeReportValues, 1), 1u);
    BroadPhaseProxyDesc desc;
    desc.group = 1;
    desc.extents[0] = desc.extents[1] = desc.extents[2] = 1.0f;
    broadPhase->createProxy(desc);
    desc.group = 2;
    broadPhase->createProxy(desc);
    lowLevelReleaseTask(sceneHandle, lowLevelUpdateBroadPhase(sceneHandle));
    EXPECT_EQ(lowLevelGetBroadPhaseValue(sceneHandle, kBroadPhaseCodeCreatedCount), 1u);
    EXPECT_EQ(lowLevelGetBroadPhaseValue(sceneHandle, kBroadPhaseCodeDeletedCount), 0u);
    EXPECT_EQ(lowLevelGetBroadPhaseValue(sceneHandle, 5), 0u);
    BroadPhasePairReport report{};
    EXPECT_EQ(lowLevelQueryBroadPhase(sceneHandle, kBroadPhaseCodeCreatedPairs, &report), 1);
    EXPECT_EQ(std::set<uint32_t>({report.handle0, report.handle1}).size(), 2u);
    EXPECT_EQ(lowLevelQueryBroadPhase(sceneHandle, 4, &report), 0);
    EXPECT_TRUE(levels().empty());
    // Grid settings on the sweep-and-prune scene, and unknown codes.
    EXPECT_EQ(lowLevelSetBroadPhaseValue(sceneHandle, kBroadPhaseCodeGridUpAxis, 1), 0u);
    EXPECT_EQ(lowLevelSetBroadPhaseFloat(sceneHandle, kBroadPhaseCodeGridSpanU, 1.0f), 0u);
    EXPECT_EQ(levels(), (std::vector<int32_t>{kLowLevelLogRejected, kLowLevelLogRejected}));

    const LowLevelHandle grid = lowLevelCreateScene(0, kBroadPhaseKindGrid, 0, 0, 0);
    EXPECT_EQ(lowLevelSetBroadPhaseValue(grid, kBroadPhaseCodeGridCellsU, 8), 1u);
    EXPECT_EQ(lowLevelSetBroadPhaseFloat(grid, kBroadPhaseCodeGridSpanU, 32.0f), 1u);
    EXPECT_EQ(static_cast<GridBroadPhase*>(findSceneByHandle(grid)->broadPhase())->cellsPerUnitU(), 0.25f);
    EXPECT_TRUE(lowLevelReleaseScene(grid));

    const LowLevelHandle bare = lowLevelCreateScene(0, 7, 0, 0, 0);
    ASSERT_NE(bare, 0u);
    levels();
    EXPECT_EQ(lowLevelGetBroadPhaseValue(bare, kBroadPhaseCodeCreatedCount), 0u);
    EXPECT_EQ(lowLevelQueryBroadPhase(bare, kBroadPhaseCodeCreatedPairs, &report), 0);
    EXPECT_EQ(lowLevelSetBroadPhaseValue(bare, kBroadPhaseCodeReportCreated, 1), 0u);
    EXPECT_EQ(lowLevelSetBroadPhaseFloat(bare, kBroadPhaseCodeGridSpanV, 1.0f), 0u);
    EXPECT_EQ(levels(), std::vector<int32_t>(4, kLowLevelLogMissingPart));
    EXPECT_TRUE(lowLevelReleaseScene(bare));
}

TEST_F(LowLevelEntryPointsTest, TheFirstKindsCodesReadAndWriteTheRowOfItsRecord) {
    LowLevelScene* scene = findSceneByHandle(sceneHandle);
    uint32_t words[kConstraintADescriptorWords];
    lowLevelInitConstraintADescriptor(words);
    words[0] = kSingleAxisLinear;
    const LowLevelHandle row = lowLevelCreateConstraintA(sceneHandle, words);
    ASSERT_NE(row, 0u);
    auto* joint = static_cast<SingleAxisJoint*>(scene->findConstraint(kConstraintFamilySingleAxisJoint, row));
    ASSERT_NE(joint, nullptr);
    struct Case {
        uint32_t code;
        const float* field;
    };
    const Case cases[] = {{4, &joint->biasVelocity}, {5, &joint->targetVelocity}, {6, &joint->minImpulse},
                          {7, &joint->maxImpulse},   {9, &joint->stiffness},      {10, &joint->damping},
                          {12, &joint->bodyFactor0}, {13, &joint->bodyFactor1}};
    float value = 1.5f;
    for (const Case& c : cases) {
        EXPECT_EQ(lowLevelSetConstraintAFloat(row, c.code, value), 0) << c.code;
        EXPECT_EQ(*c.field, value) << c.code;
        EXPECT_EQ(lowLevelGetConstraintAFloat(row, c.code), value) << c.code;
        value += 1.0f;
    }
    // Unaccepted codes answer code - 4 and change nothing.
    EXPECT_EQ(lowLevelSetConstraintAFloat(row, 8, 9.0f), 4);
    EXPECT_EQ(lowLevelSetConstraintAFloat(row, 11, 9.0f), 7);
    // Code 8 reads the impulse of the last solve, within the row's bounds; building the next step's row
    // starts it afresh.
    lowLevelSetConstraintAFloat(row, 6, -3.0f);
    lowLevelSetConstraintAFloat(row, 7, 3.0f);
    joint->feedback.impulseSum = 2.5f;
    EXPECT_EQ(lowLevelGetConstraintAFloat(row, 8), 2.5f);
    joint->feedback.impulseSum = 7.0f;
    EXPECT_EQ(lowLevelGetConstraintAFloat(row, 8), 3.0f);
    joint->feedback.impulseSum = -7.0f;
    EXPECT_EQ(lowLevelGetConstraintAFloat(row, 8), -3.0f);
    ConstraintRowBuffer buffer;
    uint32_t counter = 0;
    joint->buildRows(buffer, 0.0f, counter);
    EXPECT_EQ(lowLevelGetConstraintAFloat(row, 8), 0.0f);
    buffer.release();
    // Vectors 0-3: the two points and the two axes.
    const Vector3* vectors[4] = {&joint->anchor0, &joint->anchor1, &joint->axis0, &joint->axis1};
    for (uint32_t code = 0; code < 4; ++code) {
        EXPECT_EQ(lowLevelSetConstraintAVariadic(row, code, 1.0 + code, 2.0, 3.0), 0u) << code;
        EXPECT_EQ(vectors[code]->x, 1.0f + static_cast<float>(code));
        EXPECT_EQ(vectors[code]->z, 3.0f);
    }
    EXPECT_EQ(lowLevelSetConstraintAVariadic(row, 5, 1.0, 2.0, 3.0), 5u);
    lowLevelReleaseConstraintA(row);
}

TEST_F(LowLevelEntryPointsTest,
       ConstraintsAreMadeFoundAndReleasedByHandleAndCallsWithoutARecordAnswerDefaults) {
    LowLevelScene* scene = findSceneByHandle(sceneHandle);
    const uint32_t slot = scene->slot();
    uint32_t a[kConstraintADescriptorWords];
    lowLevelInitConstraintADescriptor(a);
    uint32_t b[kConstraintBDescriptorWords];
    lowLevelInitConstraintBDescriptor(b);
    uint32_t c[kConstraintCDescriptorWords];
    lowLevelInitConstraintCDescriptor(c);
    struct Made {
        uint32_t family;
        LowLevelHandle handle;
        uint32_t type;
    };
    const Made made[] = {{kConstraintFamilySingleAxisJoint, lowLevelCreateConstraintA(sceneHandle, a),
                          kLowLevelTypeSingleAxisJoint},
                         {kConstraintFamilyPointFrictionJoint, lowLevelCreateConstraintB(sceneHandle, b),
                          kLowLevelTypePointFrictionJoint},
                         {kConstraintFamilySixAxisJoint, lowLevelCreateConstraintC(sceneHandle, c),
                          kLowLevelTypeSixAxisJoint}};
    for (const Made& m : made) {
        EXPECT_EQ(lowLevelHandleType(m.handle), m.type);
        EXPECT_EQ(lowLevelHandleSlot(m.handle), slot);
        ASSERT_NE(scene->findConstraint(m.family, m.handle), nullptr);
        EXPECT_EQ(scene->findConstraint((m.family + 1) % 3, m.handle), nullptr) << "another family's handle";
    }
    lowLevelReleaseConstraintA(made[0].handle);
    lowLevelReleaseConstraintB(made[1].handle);
    lowLevelReleaseConstraintC(made[2].handle);
    for (const Made& m : made) {
        EXPECT_EQ(scene->findConstraint(m.family, m.handle), nullptr) << "released";
    }
    const LowLevelHandle constraint = makeLowLevelHandle(slot, 8, 3);
    EXPECT_EQ(lowLevelSetConstraintAFloat(constraint, 13, 1.0f), 9);
    EXPECT_EQ(lowLevelGetConstraintAFloat(constraint, 8), 0.0f);
    EXPECT_EQ(lowLevelSetConstraintAVariadic(constraint, 2, 1.0), 2u);
    lowLevelSetConstraintBFloat(constraint, 5, 1.0f);
    EXPECT_EQ(lowLevelGetConstraintBFloat(constraint, 5), 0.0f);
    lowLevelSetConstraintBBool(constraint, 12, true);
    EXPECT_EQ(lowLevelGetConstraintBValue(constraint, 14), 0u);
    float vector[3] = {1, 2, 3};
    lowLevelGetConstraintBVector(constraint, 2, vector);
    EXPECT_EQ(vector[0] + vector[1] + vector[2], 0.0f);
    float frame[7] = {1, 1, 1, 1, 1, 1, 0};
    lowLevelGetConstraintBFrame(constraint, 0, frame);
    EXPECT_EQ(frame[0] + frame[1] + frame[2] + frame[3] + frame[4] + frame[5], 0.0f);
    EXPECT_EQ(frame[6], 1.0f);
    lowLevelSetConstraintBVectorVariadic(constraint, 2, 1.0, 2.0, 3.0);
    lowLevelSetConstraintBFrameVariadic(constraint, 0, 1.0);
    lowLevelSetConstraintCFloat(constraint, 11, 1.0f);
    EXPECT_EQ(lowLevelSetConstraintCValue(constraint, 17, 1), 15);
    EXPECT_EQ(lowLevelGetConstraintCValue(constraint, 21), 0u);
    const float first[3] = {1, 2, 3};
    lowLevelSetConstraintCVectors(constraint, 13, first, first);
    float outA[3];
    float outB[3];
    EXPECT_EQ(lowLevelGetConstraintCVectors(constraint, 14, outA, outB), 0);
    EXPECT_EQ(lowLevelSetConstraintCVariadic(constraint, 0, 1.0), nullptr);
    lowLevelReleaseConstraintA(constraint);
    lowLevelReleaseConstraintB(constraint);
    lowLevelReleaseConstraintC(constraint);
    // A handle of an empty slot reaches no scene at all.
    EXPECT_EQ(lowLevelSetConstraintAFloat(makeLowLevelHandle(40, 8, 3), 4, 1.0f), 0);
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest
