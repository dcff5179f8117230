// The checked build's validations of the dynamics step, each shown to pass on what the step builds and to
// fire on a structure broken on purpose: the row stream the solver walks (block counts and lengths, row
// types, body records, the stream's end) and the islands the step builds (member lists and counts, the
// sorted roots, joints and pairs against their bodies).
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include "LowLevelTestLayer.h"
#include "support/AssertRecorder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

namespace {

// ---- the row stream ----

// Two body records, the static record, and a stream of a generic block of two joint rows followed by a
// compact block of one normal and one friction row.
struct ValidationStream {
    SolverBody bodies[2];
    SolverBody staticRecord;
    // The buffer holds the two generic rows first and the compact block directly after them. It is
    // aligned to 16 bytes because the accessors below reinterpret its addresses as rows and
    // headers.
    alignas(16) uint8_t bytes[2 * sizeof(GenericRow) + contactBlockBytes(1, 1)];
    // Kept apart from the buffer's size so that a case can shorten the stream the validation sees
    // while the bytes behind it stay in place.
    uint32_t length = sizeof(bytes);

    ValidationStream() {
        std::memset(static_cast<void*>(bodies), 0, sizeof(bodies));
        resetStaticSolverBody(staticRecord);
        std::memset(bytes, 0, sizeof(bytes));
        // The count of rows following goes down to zero at the block's last row: row 0 gets 1 - 0
        // = 1 and row 1 gets 1 - 1 = 0. Both rows share one type and name the same two records.
        for (uint8_t i = 0; i < 2; ++i) {
            GenericRow& row = generic(i);
            row.type = kRowJointLinear;
            row.rowsFollowing = uint8_t(1 - i);
            row.body0 = &bodies[0];
            row.body1 = &bodies[1];
        }
        // The compact block pairs an island record with the static record, so the unbroken stream
        // covers both kinds of record a row may act on.
        ContactBlockHeader& header = block();
        header.type = kRowContactBlock;
        header.normalCount = 1;
        header.frictionCount = 1;
        header.body0 = &bodies[1];
        header.body1 = &staticRecord;
    }
    GenericRow& generic(uint32_t i) { return reinterpret_cast<GenericRow*>(bytes)[i]; }
    ContactBlockHeader& block() {
        return *reinterpret_cast<ContactBlockHeader*>(bytes + 2 * sizeof(GenericRow));
    }
    // The two body records are passed as the island's range and the static record separately, so a
    // pointer to any other record counts as outside.
    void validate() const { validateRowStream(bytes, length, bodies, 2, &staticRecord); }
};

// One way to break the stream. The name becomes the suffix of the generated test's name, so it
// must be unique and hold only letters, digits or underscores; the reason is the check's message
// that the recorder is asked for.
struct RowStreamBreak {
    const char* name;
    std::function<void(ValidationStream&)> breakIt;
    const char* reason;
};

class RowStreamValidationTest : public testing::TestWithParam<RowStreamBreak> {};

TEST(RowStreamValidation, AStreamAsTheWritersLayItOutPasses) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    ValidationStream stream;
    stream.validate();
    // An empty stream, given as a null pointer with length 0, must pass as well.
    validateRowStream(nullptr, 0, stream.bodies, 2, &stream.staticRecord);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(recorder.failures().empty()) << recorder.failures().front();
}

TEST_P(RowStreamValidationTest, ABrokenStreamIsNamedByItsCheck) {
    // With the assertions compiled out nothing would be recorded and every case here would fail,
    // so the test is skipped instead.
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    ValidationStream stream;
    GetParam().breakIt(stream);
    stream.validate();
    // Only the named check is asked for, because one break may trip others too. Each case starts
    // from a newly built stream, so no break carries over to the next.
    EXPECT_TRUE(recorder.saw(GetParam().reason)) << GetParam().name;
}

// A record that is neither in a stream's body array nor its static record; only its address
// matters. At namespace scope, the captureless lambdas below can name it.
SolverBody g_rowStreamOutsider;

// Each case changes one property of the valid stream. The check on the compact block's end is
// reached from both sides: once the header claims a second friction row the bytes lack, once the
// length loses the one friction row the header counts.
INSTANTIATE_TEST_SUITE_P(
    Breaks, RowStreamValidationTest,
    testing::Values(RowStreamBreak{"RowCountsThatDoNotGoDownByOne",
                                   [](ValidationStream& s) { s.generic(1).rowsFollowing = 1; },
                                   "a row counts the rows still following in its block"},
                    RowStreamBreak{"ABlockCountingMoreRowsThanTheStreamHolds",
                                   [](ValidationStream& s) { s.generic(0).rowsFollowing = 9; },
                                   "a generic block's rows end within the stream"},
                    RowStreamBreak{"ARowOfAnotherTypeInABlock",
                                   [](ValidationStream& s) { s.generic(1).type = kRowJointAngular; },
                                   "a generic block's rows share its type"},
                    RowStreamBreak{"AnUnknownRowType",
                                   [](ValidationStream& s) {
                                       // Both rows take the unknown type, so they still agree with
                                       // each other and the block does not break the shared-type
                                       // rule as well.
                                       s.generic(0).type = kConstraintRowTypeCount;
                                       s.generic(1).type = kConstraintRowTypeCount;
                                   },
                                   "every block starts with a known row type"},
                    RowStreamBreak{"ARowOnABodyRecordOutsideTheIsland",
                                   [](ValidationStream& s) { s.generic(1).body1 = &g_rowStreamOutsider; },
                                   "a row acts on the island's body records or the static record"},
                    RowStreamBreak{"ACompactBlockOnABodyRecordOutsideTheIsland",
                                   [](ValidationStream& s) { s.block().body0 = &g_rowStreamOutsider; },
                                   "a compact block acts on the island's body records or the static record"},
                    RowStreamBreak{"ACompactBlockWithoutANormalRow",
                                   [](ValidationStream& s) { s.block().normalCount = 0; },
                                   "a compact block holds a normal row at least"},
                    RowStreamBreak{"ACompactBlockLongerThanTheStream",
                                   [](ValidationStream& s) { s.block().frictionCount = 2; },
                                   "a compact block's rows end within the stream"},
                    RowStreamBreak{
                        "AStreamThatStopsInsideABlock",
                        [](ValidationStream& s) { s.length -= uint32_t(sizeof(ContactBlockFrictionRow)); },
                        "a compact block's rows end within the stream"},
                    RowStreamBreak{"AStreamLengthOfPartRows", [](ValidationStream& s) { s.length -= 8; },
                                   "the stream is whole rows"}),
    [](const testing::TestParamInfo<RowStreamBreak>& info) { return std::string(info.param.name); });

// ---- the islands ----

LowLevelBodyDescriptor validationBodyDescriptor(float x) {
    LowLevelBodyDescriptor descriptor{};
    descriptor.position = Vector3{x, 0, 0};
    descriptor.orientation = Quaternion{0, 0, 0, 1};
    descriptor.inverseMass = 1.0f;
    descriptor.inverseInertia = Vector3{1, 1, 1};
    descriptor.linearSpeedLimit = FLT_MAX;
    descriptor.angularSpeedLimit = FLT_MAX;
    descriptor.iterationCount = 4;
    descriptor.reportThreshold = kNoReportThreshold;
    return descriptor;
}

// Three bodies: the first two held by a joint (one island), the third alone; stepped once, so that the
// world's islands are those of the step.
class IslandValidationTest : public LowLevelLayerFixture {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        scene = createLowLevelScene(2, 0, 0, 0, 0);
        ASSERT_NE(scene, nullptr);
        world = scene->dynamics();
        // The bodies stand at x = 0, 3 and 6 and have no shapes, so the joint alone can tie two of
        // them together.
        for (int i = 0; i < 3; ++i) {
            bodies[i] = world->createBody(validationBodyDescriptor(3.0f * float(i)));
            ASSERT_NE(bodies[i], nullptr);
        }
        SingleAxisJointDescriptor d;
        std::memset(&d, 0, sizeof(d));
        d.mode = kSingleAxisLinear;
        d.body0 = bodies[0]->handle();
        d.body1 = bodies[1]->handle();
        joint = world->createSingleAxisJoint(d);
        ASSERT_NE(joint, nullptr);
        // The step builds the islands; the tests then validate them or alter them in place,
        // without stepping again.
        world->step(1.0f / 60.0f);
    }
    void TearDown() override {
        scene->release();
        LowLevelLayerFixture::TearDown();
    }

    LowLevelScene* scene = nullptr;
    DynamicsWorld* world = nullptr;
    LowLevelBody* bodies[3] = {};
    SingleAxisJoint* joint = nullptr;
};

TEST_F(IslandValidationTest, TheIslandsTheStepBuildsPass) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    // The expected islands are bodies 0 and 1 together and body 2 alone. Checking this first keeps
    // the validation from passing merely because there were no islands to look at.
    ASSERT_EQ(world->islandRoots().count, 2u);
    EXPECT_EQ(bodies[0]->islandCount, 2u);
    world->validateIslands();
    EXPECT_TRUE(recorder.failures().empty()) << recorder.failures().front();
}

TEST_F(IslandValidationTest, AMemberCountThatDisagreesWithTheMemberListIsNamed) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    // The root's count now says 3 while its list still holds bodies 0 and 1.
    bodies[0]->islandCount = 3;
    world->validateIslands();
    EXPECT_TRUE(recorder.saw("an island's member list holds its member count"));
}

TEST_F(IslandValidationTest, ABodyListedInTwoIslandsIsNamed) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    // The lone body's island takes the jointed pair's second member into its list as well.
    bodies[2]->islandNext = bodies[1];
    // Count and last member are set to match the longer list, body 2 then body 1, so the list
    // agrees with itself and only the membership is wrong.
    bodies[2]->islandCount = 2;
    bodies[2]->islandLast = bodies[1];
    world->validateIslands();
    // Two checks fire: the table still joins body 1 to body 0's root, and body 1 is reached from
    // both lists.
    EXPECT_TRUE(recorder.saw("an island's members are those the table joins to its root"));
    EXPECT_TRUE(recorder.saw("a body is a member of one island at most"));
}

TEST_F(IslandValidationTest, ABodyMissingFromItsIslandsListIsNamed) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    // Body 0's list is cut to itself with count and last member matching, so it is consistent;
    // body 1 is then in no list although the step left it in the islands.
    bodies[0]->islandNext = nullptr;
    bodies[0]->islandCount = 1;
    bodies[0]->islandLast = bodies[0];
    world->validateIslands();
    EXPECT_TRUE(recorder.saw("a body left in the islands is a member of a listed island"));
}

TEST_F(IslandValidationTest, RootsOutOfOrderAreNamed) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    // The swap writes to the world's own root array. It needs two roots, which the fixture's two
    // islands provide, and breaks the order without making a duplicate.
    LowLevelBody** roots = world->islandRoots().roots;
    std::swap(roots[0], roots[1]);
    world->validateIslands();
    EXPECT_TRUE(recorder.saw("the island roots are sorted without duplicates"));
}

TEST_F(IslandValidationTest, AJointWhoseBodiesLieInTwoIslandsIsNamed) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    // A second joint from the lone body to the first, made after the islands were built.
    SingleAxisJointDescriptor d;
    std::memset(&d, 0, sizeof(d));
    d.mode = kSingleAxisLinear;
    d.body0 = bodies[0]->handle();
    d.body1 = bodies[2]->handle();
    // No step follows, so the islands stay {0, 1} and {2} while the new joint spans both; another
    // step would build them anew.
    ASSERT_NE(world->createSingleAxisJoint(d), nullptr);
    testsupport::AssertRecorder recorder;
    world->validateIslands();
    EXPECT_TRUE(recorder.saw("a joint's two bodies share an island"));
}

TEST_F(IslandValidationTest, AJointInTheListOfABodyItDoesNotNameIsNamed) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    // The node is taken out of its present list before it is appended to body 2's, since a linked
    // node can be in one list at a time. The joint itself still names bodies 0 and 1.
    joint->listNode.unlink();
    bodies[2]->constraints.appendNode(joint->listNode);
    world->validateIslands();
    EXPECT_TRUE(recorder.saw("a body's joints name it"));
    // Taken out again before TearDown releases the scene, so body 2 does not keep a joint that is
    // not its own.
    joint->listNode.unlink();
}

} // namespace
