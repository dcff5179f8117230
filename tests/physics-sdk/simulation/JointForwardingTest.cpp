// Covers what a joint interaction forwards to its joint: each of its two forwarders makes the joint drop
// its low-level joint, which its next step builds again (the clearing one also clears the pending refresh
// reasons); the scene's dominance change of two groups reaches every joint at once and the next step's
// solver joint carries the new factors; a body's dominance group change or kinematic switch marks the
// joint's pair and the next step rebuilds the joint from the bodies as they are then. A body the joint
// no longer moves keeps its velocity while the other stops (a table against the same pair without the
// change, where both share the momentum).

#include "CoreJointTestScene.h"

#include <string>

namespace vireo::physicssdk::geometrytest {
namespace {

constexpr float kForwardingStep = 1.0f / 60.0f;
constexpr uint16_t kLeadGroup = 1;
constexpr uint16_t kFollowGroup = 2;

class JointForwardingTest : public CoreJointTestScene {
protected:
    // Two boxes 1 m apart along x, hinged about z at their midpoint, stepped once so the hinge holds its
    // solver joint. The two groups start moving each other (the scene's own start lets the lower group
    // dominate).
    HingeCoreJoint* hingeTwoBoxes(uint16_t group0, uint16_t group1) {
        makeStepScene(Vector3{0, 0, 0});
        stepScene->setDominancePair(kLeadGroup, kFollowGroup, 1.0f, 1.0f);
        recordCalls();
        bodies[0] = makePoint(Vector3{0, 0, 0}, 1.0f, 0.1f);
        bodies[1] = makePoint(Vector3{1, 0, 0}, 1.0f, 0.1f);
        bodies[0]->setDominanceGroup(group0);
        bodies[1]->setDominanceGroup(group1);
        HingeCoreDescriptor record;
        auto* hinge = join<HingeCoreJoint>(
            kJointTypeHinge, describe(bodies[0], bodies[1], WorldJointFrame{Vector3{0.5f, 0, 0}}), &record);
        stepOnce(kForwardingStep);
        return hinge;
    }

    static size_t solverJointsMade() { return jointCallRecord().solverJoints.size(); }
    static const LowLevelSixAxisJointDescriptor& lastSolverJoint() {
        return jointCallRecord().solverJoints.back();
    }

    RigidBodyCore* bodies[2] = {nullptr, nullptr};
};

// ---- the two forwarders ----

struct ForwarderCase {
    const char* name;
    bool clearing;
};

class JointForwarderTest : public JointForwardingTest, public testing::WithParamInterface<ForwarderCase> {};

TEST_P(JointForwarderTest, AForwarderMakesTheJointDropItsSolverJointWhichTheNextStepBuildsAgain) {
    HingeCoreJoint* hinge = hingeTwoBoxes(0, 0);
    ASSERT_NE(hinge, nullptr);
    ASSERT_EQ(jointCallRecord().liveSolverJoints.size(), 1u);
    ASSERT_EQ(solverJointsMade(), 1u);
    JointInteraction* interaction = hinge->interaction;
    ASSERT_NE(interaction, nullptr);
    interaction->refreshReasons = kRefreshDominance;
    if (GetParam().clearing) {
        interaction->clearDirtyAndForward();
        EXPECT_EQ(interaction->refreshReasons, 0u);
    } else {
        interaction->forwardToJoint();
        EXPECT_EQ(interaction->refreshReasons, kRefreshDominance);
        interaction->refreshReasons = 0;
    }
    EXPECT_TRUE(jointCallRecord().liveSolverJoints.empty());
    EXPECT_EQ(hinge->getHandle(0), 0u);
    stepOnce(kForwardingStep);
    EXPECT_EQ(jointCallRecord().liveSolverJoints.size(), 1u);
    EXPECT_EQ(solverJointsMade(), 2u);
    EXPECT_EQ(jointCallRecord().nullHandleCalls, 0u);
    EXPECT_EQ(jointCallRecord().unknownHandleCalls, 0u);
}

const ForwarderCase kForwarderCases[] = {{"Plain", false}, {"ClearingFirst", true}};

INSTANTIATE_TEST_SUITE_P(Forwarders, JointForwarderTest, testing::ValuesIn(kForwarderCases),
                         [](const testing::TestParamInfo<ForwarderCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(JointForwardingTest, AnUnmarkedJointKeepsItsSolverJointFromStepToStep) {
    HingeCoreJoint* hinge = hingeTwoBoxes(0, 0);
    ASSERT_NE(hinge, nullptr);
    const LowLevelHandle first = hinge->getHandle(0);
    for (int step = 0; step < 5; ++step) {
        stepOnce(kForwardingStep);
    }
    EXPECT_EQ(hinge->getHandle(0), first);
    EXPECT_EQ(solverJointsMade(), 1u);
}

// ---- what reaches the forwarders ----

TEST_F(JointForwardingTest,
       TheScenesDominanceChangeReachesTheJointAndItsNextSolverJointCarriesTheNewFactors) {
    HingeCoreJoint* hinge = hingeTwoBoxes(kLeadGroup, kFollowGroup);
    ASSERT_NE(hinge, nullptr);
    EXPECT_EQ(lastSolverJoint().bodyFactor0, 1.0f);
    EXPECT_EQ(lastSolverJoint().bodyFactor1, 1.0f);
    // The lead group is not moved by the follow group; the follow group is.
    stepScene->setDominancePair(kLeadGroup, kFollowGroup, 0.0f, 1.0f);
    EXPECT_TRUE(jointCallRecord().liveSolverJoints.empty()) << "the change reaches the joint at once";
    stepOnce(kForwardingStep);
    ASSERT_EQ(solverJointsMade(), 2u);
    EXPECT_EQ(lastSolverJoint().bodyFactor0, 0.0f);
    EXPECT_EQ(lastSolverJoint().bodyFactor1, 1.0f);
}

TEST_F(JointForwardingTest, ABodysDominanceGroupChangeMarksTheJointAndTheNextStepRebuildsIt) {
    HingeCoreJoint* hinge = hingeTwoBoxes(kFollowGroup, kFollowGroup);
    ASSERT_NE(hinge, nullptr);
    stepScene->setDominancePair(kLeadGroup, kFollowGroup, 0.0f, 1.0f);
    stepOnce(kForwardingStep);
    // Both bodies in one group: the pair of the group with itself, which the change left at (1, 1).
    ASSERT_EQ(solverJointsMade(), 2u);
    EXPECT_EQ(lastSolverJoint().bodyFactor0, 1.0f);
    bodies[0]->setDominanceGroup(kLeadGroup);
    EXPECT_NE(hinge->interaction->refreshReasons & kRefreshDominance, 0u);
    stepOnce(kForwardingStep);
    EXPECT_EQ(hinge->interaction->refreshReasons, 0u);
    ASSERT_EQ(solverJointsMade(), 3u);
    EXPECT_EQ(lastSolverJoint().bodyFactor0, 0.0f);
    EXPECT_EQ(lastSolverJoint().bodyFactor1, 1.0f);
}

TEST_F(JointForwardingTest, AKinematicSwitchMarksTheJointAndTheNextStepRebuildsIt) {
    HingeCoreJoint* hinge = hingeTwoBoxes(0, 0);
    ASSERT_NE(hinge, nullptr);
    bodies[0]->setKinematic(true);
    stepOnce(kForwardingStep);
    EXPECT_EQ(hinge->interaction->refreshReasons, 0u);
    EXPECT_EQ(solverJointsMade(), 2u);
    EXPECT_EQ(jointCallRecord().liveSolverJoints.size(), 1u);
}

// ---- the effect on the bodies ----

struct DominanceMotionCase {
    const char* name;
    bool leadIgnoresFollower;
};

class JointDominanceMotionTest : public JointForwardingTest,
                                 public testing::WithParamInterface<DominanceMotionCase> {};

TEST_P(JointDominanceMotionTest, ABodyTheJointNoLongerMovesKeepsItsVelocity) {
    const DominanceMotionCase& c = GetParam();
    HingeCoreJoint* hinge = hingeTwoBoxes(kLeadGroup, kFollowGroup);
    ASSERT_NE(hinge, nullptr);
    if (c.leadIgnoresFollower) {
        stepScene->setDominancePair(kLeadGroup, kFollowGroup, 0.0f, 1.0f);
    }
    // The follower pushes along the line of the two bodies, which the hinge locks.
    const float speed = 1.0f;
    bodies[1]->setLinearVelocity(Vector3{speed, 0, 0});
    for (int step = 0; step < 10; ++step) {
        stepOnce(kForwardingStep);
    }
    // Equal masses held together share the momentum; a lead the joint does not move stays at rest and
    // the follower is brought to its speed.
    const float leadSpeed = c.leadIgnoresFollower ? 0.0f : 0.5f * speed;
    EXPECT_NEAR(bodies[0]->linearVelocity.x, leadSpeed, 0.01f);
    EXPECT_NEAR(bodies[1]->linearVelocity.x, leadSpeed, 0.01f);
}

const DominanceMotionCase kDominanceMotionCases[] = {{"Shared", false}, {"LeadDominates", true}};

INSTANTIATE_TEST_SUITE_P(Dominance, JointDominanceMotionTest, testing::ValuesIn(kDominanceMotionCases),
                         [](const testing::TestParamInfo<DominanceMotionCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vireo::physicssdk::geometrytest
