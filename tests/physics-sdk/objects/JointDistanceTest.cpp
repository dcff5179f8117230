// The distance joint: its descriptor's rules (bounds not below 0, bounds in order only when exactly the
// two bound bits are set, spring stiffness and damping not below 0, NaN failing each); the record its core
// is built and loaded with, and a save that reads the core back; its debugger mirror (the class object,
// the three flag bits, the bounds and the spring in that order, first as zeros); and its drawing, a
// line between the two world attachment points while the joint frames or the joint axis are drawn.
#include "support/PhysicsJointDoubles.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vireo::physicssdk {
namespace {

// NaN compares false with everything, so a check written only as "less than 0 is bad" would let it
// through; the NaN rows need the descriptor to turn it away as well.
constexpr float kDistanceTestNaN = std::numeric_limits<float>::quiet_NaN();

// The maximum comes before the minimum, so a row starting 2.0f, 1.0f holds bounds that are in
// order. The flags are raw bits, which lets a row combine them freely.
struct DistanceRuleRow {
    const char* name;
    float maxDistance;
    float minDistance;
    uint32_t flags;
    float stiffness;
    float damping;
    bool valid;
};

// The order of the bounds counts only when the flags equal 3 exactly: maximum 1 with minimum 2
// fails at 3, yet passes at 7, where the spring bit is added, and at 1. The sign and NaN rules
// don't depend on the bound bits, since the rows with flags 0 and a negative or NaN bound are
// still invalid.
const DistanceRuleRow kDistanceRuleRows[] = {
    {"BoundsInOrder", 2.0f, 1.0f, 3, 0.0f, 0.0f, true},
    {"BoundsOutOfOrderWithBothBounds", 1.0f, 2.0f, 3, 0.0f, 0.0f, false},
    {"BoundsOutOfOrderWithTheSpringToo", 1.0f, 2.0f, 7, 0.0f, 0.0f, true},
    {"BoundsOutOfOrderWithOneBound", 1.0f, 2.0f, 1, 0.0f, 0.0f, true},
    {"NegativeMinimum", 2.0f, -0.5f, 0, 0.0f, 0.0f, false},
    {"NegativeMaximum", -1.0f, 0.0f, 0, 0.0f, 0.0f, false},
    {"NaNMaximum", kDistanceTestNaN, 0.0f, 0, 0.0f, 0.0f, false},
    {"NegativeStiffness", 0.0f, 0.0f, 4, -1.0f, 0.0f, false},
    {"NaNDamping", 0.0f, 0.0f, 4, 1.0f, kDistanceTestNaN, false},
    {"ASpring", 0.0f, 0.0f, 7, 5.0f, 0.5f, true},
};

class DistanceJointRules : public ::testing::TestWithParam<DistanceRuleRow> {};

TEST_P(DistanceJointRules, DecideTheDescriptorsValidity) {
    const DistanceRuleRow& row = GetParam();
    // A descriptor with the world on both sides is invalid whatever its values, so one real actor
    // is set to leave the verdict to the row.
    JointTestActor actor{nullptr, true};
    DistanceJointDescriptor d;
    d.actors[0] = &actor;
    d.maxDistance = row.maxDistance;
    d.minDistance = row.minDistance;
    d.distanceFlags = row.flags;
    d.spring.stiffness = row.stiffness;
    d.spring.damping = row.damping;
    EXPECT_EQ(d.isValid(), row.valid);
}

// The row's name becomes part of the test's name, so names must be unique and made of characters
// GoogleTest accepts there, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Rows, DistanceJointRules, ::testing::ValuesIn(kDistanceRuleRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DistanceJointDescriptorTest, TheCommonRulesFollowTheKindsOwn) {
    DistanceJointDescriptor d; // both sides the world
    EXPECT_FALSE(d.isValid());
    EXPECT_EQ(d.type, kJointTypeDistance);
    // A value other than the default makes the reset visible; the type has to survive it.
    d.maxDistance = 5.0f;
    d.setToDefault();
    EXPECT_EQ(d.maxDistance, 0.0f);
    EXPECT_EQ(d.type, kJointTypeDistance);
}

class JointDistanceTest : public ::testing::Test {
protected:
    // A fatal failure here keeps GoogleTest from running the test body. The minimum is given a
    // value while its bit stays clear, so tests can tell a bound's value from its being enabled.
    void SetUp() override {
        ASSERT_TRUE(environment.ready());
        descriptor.actors[0] = &first;
        descriptor.actors[1] = &second;
        descriptor.maxDistance = 3.0f;
        descriptor.minDistance = 1.0f;
        descriptor.spring = {8.0f, 0.5f, 2.0f};
        descriptor.distanceFlags = kDistanceJointFlagMax | kDistanceJointFlagSpring;
    }
    // Tests change the descriptor before calling this, as the joint is made from its state at that
    // moment. The core pointer is set only on success and stays null otherwise, so callers assert
    // on the joint before using it.
    PhysicsJoint* create() {
        PhysicsJoint* joint = scene.createJoint(descriptor);
        if (joint != nullptr) {
            core = &scene.lastCore();
        }
        return joint;
    }
    // The names and values the mirror sent with the kind's value group, in order.
    std::vector<std::string> valueNames() const {
        // Filtering by group leaves out the class object's own announcement, which is sent under
        // another group.
        std::vector<std::string> names;
        for (const auto& call : environment.link.calls) {
            if (call.group == kJointDebugValueGroup) {
                names.push_back(call.name);
            }
        }
        return names;
    }

    // Declaration order matters: the actors take the scene's address, so the scene is built before
    // them and destroyed after them, and the environment outlives both.
    ObjectLayerTestEnvironment environment;
    JointDoubleScene scene;
    JointTestActor first{&scene, true};
    JointTestActor second{&scene, true};
    DistanceJointDescriptor descriptor;
    RecordingJointCore* core = nullptr;
};

TEST_F(JointDistanceTest, TheCoreIsBuiltFromTheDescriptorsBoundsSpringAndFlags) {
    PhysicsJoint* joint = create();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getType(), kJointTypeDistance);
    const DistanceCoreRecord& built = scene.cores.back().distance;
    EXPECT_EQ(built.maxDistance, 3.0f);
    EXPECT_EQ(built.minDistance, 1.0f);
    EXPECT_EQ(built.spring.stiffness, 8.0f);
    EXPECT_EQ(built.spring.springTarget, 2.0f);
    EXPECT_EQ(built.distanceFlags, kDistanceJointFlagMax | kDistanceJointFlagSpring);
}

TEST_F(JointDistanceTest, ALoadReachesTheCoreAndASaveReadsTheCoreBack) {
    PhysicsJoint* joint = create();
    ASSERT_NE(joint, nullptr);
    DistanceJointDescriptor loaded = descriptor;
    // Minimum 1 stays below the new maximum 6, and with only one bound bit set the order would not
    // be checked anyway.
    loaded.maxDistance = 6.0f;
    loaded.distanceFlags = kDistanceJointFlagMin;
    joint->applyDescriptor(loaded);
    EXPECT_EQ(core->count("loadDistanceJoint"), 1u);
    EXPECT_EQ(core->distance.maxDistance, 6.0f);
    // The save answers what the core holds, not what the object was given.
    core->distance.minDistance = 0.25f;
    // Written straight into the core, so an answer from the object's own copy would show up as
    // damping 0.5 instead of 4.
    core->distance.spring.damping = 4.0f;
    DistanceJointDescriptor saved;
    joint->writeDescriptor(saved);
    EXPECT_EQ(saved.maxDistance, 6.0f);
    EXPECT_EQ(saved.minDistance, 0.25f);
    EXPECT_EQ(saved.spring.damping, 4.0f);
    EXPECT_EQ(saved.distanceFlags, kDistanceJointFlagMin);
    EXPECT_EQ(saved.actors[0], &first);
}

TEST_F(JointDistanceTest, ADescriptorOfAnotherKindOrAnInvalidOneIsRefused) {
    PhysicsJoint* joint = create();
    ASSERT_NE(joint, nullptr);
    // Takes the codes reported so far, so the comparison below covers just the two refused loads.
    environment.takeCodes();
    HingeJointDescriptor hinge;
    // With an actor set, the refusal can't be put down to both sides being the world.
    hinge.actors[0] = &first;
    joint->applyDescriptor(hinge);
    DistanceJointDescriptor invalid = descriptor;
    // Refused even though the minimum's bit is clear in these flags.
    invalid.minDistance = -1.0f;
    joint->applyDescriptor(invalid);
    EXPECT_EQ(environment.takeCodes(),
              (std::vector<int32_t>{kPhysicsErrorInvalidParameter, kPhysicsErrorInvalidParameter}));
    // Neither load got as far as the core, and building the joint doesn't count as a load.
    EXPECT_EQ(core->count("loadDistanceJoint"), 0u);
}

TEST_F(JointDistanceTest, TheMirrorShowsTheFlagBitsTheBoundsAndTheSpringInOrder) {
    PhysicsJoint* joint = create();
    ASSERT_NE(joint, nullptr);
    const auto created = environment.link.callsOf("createObject", "DistanceJoint");
    // Announced as it is made (values as zeros), then again with the descriptor's values.
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].identity, jointObjectOf(joint));
    EXPECT_EQ(created[0].typeCode, kJointKindDebugType);
    EXPECT_EQ(created[0].group, kJointDebugGroup);
    const std::vector<std::string> order = {"maxDistanceEnabled", "minDistanceEnabled", "springEnabled",
                                            "maxDistance",        "minDistance",        "springStiffness",
                                            "springDamping",      "springTarget"};
    // Creation sends the eight names twice, the whole sequence repeated rather than each name
    // doubled.
    std::vector<std::string> twice = order;
    twice.insert(twice.end(), order.begin(), order.end());
    EXPECT_EQ(valueNames(), twice);
    const auto maxima = environment.link.callsOf("sendFloat", "maxDistance");
    ASSERT_EQ(maxima.size(), 2u);
    EXPECT_EQ(maxima[0].floats[0], 0.0f);
    EXPECT_EQ(maxima[1].floats[0], 3.0f);
    // Both passes made during creation are marked initial, unlike the later load checked below.
    EXPECT_TRUE(maxima[0].initial && maxima[1].initial);

    // Drops the calls from creation so that only the load's are examined.
    environment.link.calls.clear();
    joint->applyDescriptor(descriptor);
    EXPECT_EQ(valueNames(), order) << "a load mirrors the kind's values once";
    std::vector<RecordingDebuggerLink::Call> calls;
    for (const auto& call : environment.link.calls) {
        if (call.group == kJointDebugValueGroup) {
            calls.push_back(call);
        }
    }
    ASSERT_EQ(calls.size(), order.size());
    // The fixture sets the maximum and spring bits, so the three flags read 1, 0, 1.
    EXPECT_EQ(calls[0].integer, 1);
    EXPECT_EQ(calls[1].integer, 0);
    EXPECT_EQ(calls[2].integer, 1);
    const std::vector<float> values = {3.0f, 1.0f, 8.0f, 0.5f, 2.0f};
    // The flags fill slots 0 to 2, so the floats start at 3: calls[3] is the maximum 3.0 and
    // calls[7] the spring target 2.0.
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(calls[3 + i].floats[0], values[i]) << order[3 + i];
        EXPECT_FALSE(calls[3 + i].initial);
    }
}

TEST_F(JointDistanceTest, TheAttachmentPointsAreJoinedByALineWhileFramesOrAxisAreDrawn) {
    first.pose.translation = {1.0f, 0.0f, 0.0f};
    // Actor 1 turned a quarter about z: its local x is the world's y.
    second.pose.rotation.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    second.pose.translation = {0.0f, 0.0f, 5.0f};
    // Expected ends: the first anchor (0, 2, 0) moved by (1, 0, 0) gives (1, 2, 0); the second,
    // (1, 0, 0), turns to (0, 1, 0) and moves to (0, 1, 5).
    descriptor.localAnchors[0] = {0.0f, 2.0f, 0.0f};
    descriptor.localAnchors[1] = {1.0f, 0.0f, 0.0f};
    PhysicsJoint* joint = create();
    ASSERT_NE(joint, nullptr);
    RecordingRenderBuffer buffer;
    // The scale alone draws nothing; one of the two joint parameters must be on as well.
    scene.sdk.parameters[kSdkParameterVisualScale] = 1.0f;
    jointObjectOf(joint)->visualize(buffer);
    EXPECT_TRUE(buffer.strokes.empty());
    for (const uint32_t parameter : {kSdkParameterJointFrames, kSdkParameterJointAxis}) {
        // Both are cleared before one is set, so each pass shows that its parameter is enough by
        // itself.
        scene.sdk.parameters[kSdkParameterJointFrames] = 0.0f;
        scene.sdk.parameters[kSdkParameterJointAxis] = 0.0f;
        scene.sdk.parameters[parameter] = 1.0f;
        buffer.strokes.clear();
        jointObjectOf(joint)->visualize(buffer);
        // Exactly one stroke means the frames parameter adds no axes of its own here; the assert
        // also guards the indexing below.
        ASSERT_EQ(buffer.strokes.size(), 1u) << parameter;
        EXPECT_FALSE(buffer.strokes[0].arrow);
        EXPECT_EQ(buffer.strokes[0].start.x, 1.0f);
        EXPECT_EQ(buffer.strokes[0].start.y, 2.0f);
        EXPECT_EQ(buffer.strokes[0].end.x, 0.0f);
        EXPECT_EQ(buffer.strokes[0].end.y, 1.0f);
        EXPECT_EQ(buffer.strokes[0].end.z, 5.0f);
        EXPECT_EQ(buffer.strokes[0].colour, kDistanceJointColour);
    }
}

} // namespace
} // namespace vireo::physicssdk
