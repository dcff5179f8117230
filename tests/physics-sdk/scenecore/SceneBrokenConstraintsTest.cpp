// Covers the constraints the low level breaks in a step and the island pass that breaks their joints,
// through a real scene and its real step: a low-level six-axis joint locking a body to the world, or two
// bodies together, under a load that grows each step with a break force the load passes in step 3 is listed
// (its two body handles) in that step alone, while the same joint under its break force is never listed; a
// joint core holding such a joint with unlimited thresholds of its own (so only the low level's break can
// break it) is broken by the island pass in that step, once, with its row gone; and a box pressed on the
// ground past its contact report threshold breaks nothing. Six bodies each locked to the world, breaking in
// different steps (some in the same one) and solved one island per task, give each step the list the test
// computes (the joints that broke in it, in the order they were made) on one worker and on four.

#include "../lowlevel/ThreadedTaskDispatcher.h"
#include "SceneStepTestScene.h"
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelObjectEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"
#include "physics-sdk/scenecore/SceneJoints.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

constexpr float kBrokenStepDt = 1.0f / 60.0f;
constexpr float kBrokenMass = 2.0f;
constexpr float kBrokenBoxHalf = 0.5f;
// The force on the loaded body in step k is k times this, downwards.
constexpr float kBrokenGrowth = 6.0f;
constexpr int kBrokenStep = 3;
constexpr int kBrokenSteps = 6;

// A joint core holding a six-axis joint of the low level as its one multi-axis row, releasing it with its
// rows.
class SixAxisHoldingJoint : public JointCore {
public:
    using JointCore::JointCore;
    ~SixAxisHoldingJoint() override { SixAxisHoldingJoint::releaseRows(); }
    void releaseRows() override {
        if (held != 0) {
            lowLevelReleaseConstraintC(held);
            held = 0;
        }
        JointCore::releaseRows();
    }
    void hold(LowLevelHandle row) {
        held = row;
        rows = &held;
        rowCapacity = 1;
        firstPlainRow = 1;
    }
    LowLevelHandle held = 0;
};

struct BrokenCase {
    const char* name;
    bool twoBodies;    // the joint locks two bodies together, else a body to the world
    bool belowTheLoad; // the break force lies between the loads of steps 2 and 3, else far above any load
    bool ownedByJoint; // a joint core of the scene holds the low-level joint
};

class SceneBrokenConstraintsTest : public SceneStepTestScene, public testing::WithParamInterface<BrokenCase> {
protected:
    void TearDown() override {
        joint.reset();
        SceneStepTestScene::TearDown();
    }

    // The impulse the joint takes in step k: the whole force's with a body held to the world; with two
    // equal bodies locked together the pulled body passes half of it on to the other.
    static double jointLoad(const BrokenCase& c, int k) {
        const double share = c.twoBodies ? 0.5 : 1.0;
        return share * double(kBrokenGrowth) * k * double(kBrokenStepDt);
    }

    // A six-axis joint locking every axis: body0 to body1 (the world when null) at anchors given in each
    // body's frame (the world's for the world).
    LowLevelHandle makeLockingJoint(RigidBodyCore* body0, RigidBodyCore* body1, const Vector3& anchor0,
                                    const Vector3& anchor1, float breakForce) {
        uint32_t words[kConstraintCDescriptorWords];
        lowLevelInitConstraintCDescriptor(words);
        LowLevelSixAxisJointDescriptor descriptor;
        std::memcpy(&descriptor, words, sizeof(descriptor));
        descriptor.body0 = body0->lowLevelBody;
        descriptor.body1 = body1 != nullptr ? body1->lowLevelBody : 0;
        descriptor.frame0.anchor = anchor0;
        descriptor.frame1.anchor = anchor1;
        descriptor.motion = 0;
        for (int axis = 0; axis < 6; ++axis) {
            descriptor.motion |= kMotionLocked << (2 * axis);
        }
        descriptor.breakForce = breakForce;
        descriptor.breakTorque = 1e30f;
        descriptor.resetFeedback = 1;
        std::memcpy(words, &descriptor, sizeof(descriptor));
        return lowLevelCreateConstraintC(stepScene->getLowLevelScene(), words);
    }

    std::vector<LowLevelHandle> brokenList() {
        const uint32_t count = getLowLevelBrokenCount(stepScene->getLowLevelScene());
        std::vector<LowLevelHandle> entries(2 * count);
        if (count != 0) {
            EXPECT_EQ(getLowLevelBrokenList(stepScene->getLowLevelScene(), entries.data()), 1u);
        }
        return entries;
    }

    std::unique_ptr<SixAxisHoldingJoint> joint;
};

TEST_P(SceneBrokenConstraintsTest, AJointIsListedInTheStepItsLoadPassesItsBreakForceAloneAndBreaksItsOwner) {
    const BrokenCase& c = GetParam();
    makeStepScene(Vector3{0.0f, 0.0f, 0.0f});
    const Vector3 half{kBrokenBoxHalf, kBrokenBoxHalf, kBrokenBoxHalf};
    // The loaded body hangs below the other (or the world's point at its centre), both centres on the
    // y axis, so the load pulls straight along the line between them.
    RigidBodyCore* upper =
        c.twoBodies ? makeBody(boxBodyDescriptor(half, Vector3{0, 0, 0}, kBrokenMass)) : nullptr;
    RigidBodyCore* loaded = makeBody(boxBodyDescriptor(half, Vector3{0, -1.5f, 0}, kBrokenMass));
    ASSERT_NE(loaded, nullptr);
    const float breakForce = c.belowTheLoad
                                 ? float(0.5 * (jointLoad(c, kBrokenStep - 1) + jointLoad(c, kBrokenStep)))
                                 : float(100.0 * jointLoad(c, kBrokenSteps));
    const LowLevelHandle row =
        c.twoBodies ? makeLockingJoint(loaded, upper, Vector3{0, 0.75f, 0}, Vector3{0, -0.75f, 0}, breakForce)
                    : makeLockingJoint(loaded, nullptr, Vector3{0, 0, 0}, Vector3{0, -1.5f, 0}, breakForce);
    ASSERT_NE(row, 0u);
    if (c.ownedByJoint) {
        JointCoreDescriptor descriptor;
        descriptor.bodies[0] = loaded;
        descriptor.bodies[1] = upper;
        joint = std::make_unique<SixAxisHoldingJoint>(descriptor);
        joint->hold(row);
        stepScene->addJoint(joint.get());
        ASSERT_NE(joint->interaction, nullptr);
    }
    const LowLevelHandle expected0 = loaded->lowLevelBody;
    const LowLevelHandle expected1 = upper != nullptr ? upper->lowLevelBody : 0;
    for (int k = 1; k <= kBrokenSteps; ++k) {
        const Vector3 force{0, -kBrokenGrowth * float(k), 0};
        loaded->addForce(&force, nullptr, kForceModeAcceleration);
        stepOnce(kBrokenStepDt);
        const std::vector<LowLevelHandle> entries = brokenList();
        if (c.belowTheLoad && k == kBrokenStep) {
            ASSERT_EQ(entries.size(), 2u) << "the one joint listed in step " << k;
            EXPECT_EQ(entries[0], expected0);
            EXPECT_EQ(entries[1], expected1);
        } else {
            EXPECT_TRUE(entries.empty()) << "nothing listed in step " << k;
        }
        if (joint != nullptr) {
            const bool broken = c.belowTheLoad && k >= kBrokenStep;
            EXPECT_EQ(joint->getState() == kJointBroken, broken) << "the joint core after step " << k;
            EXPECT_EQ(stepScene->eventList.size(), broken ? 1u : 0u) << "events after step " << k;
            EXPECT_EQ(joint->held == 0, broken) << "its row after step " << k;
        }
    }
    if (joint != nullptr && c.belowTheLoad) {
        const auto* event = static_cast<const JointBreakEvent*>(stepScene->eventList.at(0));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->joint, joint.get());
        // No threshold of the joint core's own was reached: the low level's break carries 0.
        EXPECT_EQ(event->breakImpulse, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Joints, SceneBrokenConstraintsTest,
    testing::Values(BrokenCase{"ABodyAndTheWorldPastTheBreakForce", false, true, false},
                    BrokenCase{"TwoBodiesPastTheBreakForce", true, true, false},
                    BrokenCase{"ABodyAndTheWorldUnderTheBreakForce", false, false, false},
                    BrokenCase{"TwoBodiesUnderTheBreakForce", true, false, false},
                    BrokenCase{"AJointCoresBodyAndTheWorldPastTheBreakForce", false, true, true},
                    BrokenCase{"AJointCoresTwoBodiesPastTheBreakForce", true, true, true},
                    BrokenCase{"AJointCoresTwoBodiesUnderTheBreakForce", true, false, true}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

class SceneBrokenContactTest : public SceneStepTestScene {
protected:
    void TearDown() override {
        joint.reset();
        SceneStepTestScene::TearDown();
    }
    std::unique_ptr<JointCore> joint;
};

TEST_F(SceneBrokenContactTest, ABoxPressedPastItsContactReportThresholdBreaksNothing) {
    const float g = 9.81f;
    makeStepScene(Vector3{0.0f, -g, 0.0f});
    makeStaticBox(Vector3{1.0f, 0.5f, 1.0f}, Vector3{0.0f, -0.5f, 0.0f});
    BodyCoreDescriptor descriptor = boxBodyDescriptor(Vector3{kBrokenBoxHalf, kBrokenBoxHalf, kBrokenBoxHalf},
                                                      Vector3{0.0f, kBrokenBoxHalf, 0.0f}, kBrokenMass);
    // The report threshold is a tenth of what the contacts take each step to hold the box up.
    descriptor.pairSetting = 0.1f * kBrokenMass * g * kBrokenStepDt;
    RigidBodyCore* box = makeBody(descriptor);
    makeBoxShape(box, Vector3{kBrokenBoxHalf, kBrokenBoxHalf, kBrokenBoxHalf});
    // A joint between the box and the world that nothing of its own can break, its bodies colliding.
    JointCoreDescriptor jointDescriptor;
    jointDescriptor.bodies[0] = box;
    jointDescriptor.jointFlags = 1u;
    joint = std::make_unique<JointCore>(jointDescriptor);
    stepScene->addJoint(joint.get());
    for (int n = 0; n < 30; ++n) {
        // Pressed down by three times its weight on top of it.
        const Vector3 press{0.0f, -3.0f * kBrokenMass * g, 0.0f};
        box->addForce(&press, nullptr, kForceModeAcceleration);
        stepOnce(kBrokenStepDt);
        EXPECT_EQ(getLowLevelBrokenCount(stepScene->getLowLevelScene()), 0u) << "step " << n;
    }
    EXPECT_NEAR(box->massPose.position.y, kBrokenBoxHalf, 0.01f) << "the box rests on the ground";
    EXPECT_GT(lowLevelGetForceReportCount(stepScene->getLowLevelScene()), 0u)
        << "the contact passed its report threshold";
    EXPECT_NE(joint->getState(), kJointBroken);
    EXPECT_EQ(stepScene->eventList.size(), 0u);
}

void brokenStepDispatch(uint32_t phase, LowLevelTaskFunction task, void* taskData, void* userData) {
    auto* dispatcher = static_cast<lowleveltest::ThreadedTaskDispatcher*>(userData);
    if (phase == kDispatchPhaseSubmit) {
        dispatcher->submit(task, taskData);
    } else {
        dispatcher->waitForAll();
    }
}

// The step in which each body's joint breaks.
constexpr int kBrokenThreadSteps[] = {2, 3, 3, 5, 2, 4};
constexpr int kBrokenThreadJoints = sizeof(kBrokenThreadSteps) / sizeof(kBrokenThreadSteps[0]);

using BrokenStepLists = std::vector<std::vector<LowLevelHandle>>;

class SceneBrokenThreadsTest : public SceneStepTestScene {
protected:
    // Each step's list; expected gets each step's list the test computes.
    BrokenStepLists runJoints(uint32_t workers, BrokenStepLists& expected) {
        makeStepScene(Vector3{0.0f, 0.0f, 0.0f});
        std::unique_ptr<lowleveltest::ThreadedTaskDispatcher> dispatcher;
        LowLevelScene* lowLevel = findSceneByHandle(stepScene->getLowLevelScene());
        if (workers > 1) {
            dispatcher = std::make_unique<lowleveltest::ThreadedTaskDispatcher>(workers);
            lowLevel->setDispatcher(&brokenStepDispatch, dispatcher.get());
        }
        lowLevel->dynamics()->setBodiesPerTask(1);
        const Vector3 half{kBrokenBoxHalf, kBrokenBoxHalf, kBrokenBoxHalf};
        std::vector<RigidBodyCore*> bodies;
        for (int i = 0; i < kBrokenThreadJoints; ++i) {
            const Vector3 centre{3.0f * float(i), 0.0f, 0.0f};
            RigidBodyCore* body = makeBody(boxBodyDescriptor(half, centre, kBrokenMass));
            bodies.push_back(body);
            // The joint takes growth k dt in step k: its break force lies between its step's load and the
            // step before's.
            const int s = kBrokenThreadSteps[i];
            const float breakForce = float(0.5 * double(kBrokenGrowth) * (2 * s - 1) * double(kBrokenStepDt));
            uint32_t words[kConstraintCDescriptorWords];
            lowLevelInitConstraintCDescriptor(words);
            LowLevelSixAxisJointDescriptor descriptor;
            std::memcpy(&descriptor, words, sizeof(descriptor));
            descriptor.body0 = body->lowLevelBody;
            descriptor.frame1.anchor = centre;
            descriptor.motion = 0;
            for (int axis = 0; axis < 6; ++axis) {
                descriptor.motion |= kMotionLocked << (2 * axis);
            }
            descriptor.breakForce = breakForce;
            descriptor.breakTorque = 1e30f;
            descriptor.resetFeedback = 1;
            std::memcpy(words, &descriptor, sizeof(descriptor));
            EXPECT_NE(lowLevelCreateConstraintC(stepScene->getLowLevelScene(), words), 0u);
        }
        BrokenStepLists lists;
        expected.clear();
        const int steps = 6;
        for (int k = 1; k <= steps; ++k) {
            for (RigidBodyCore* body : bodies) {
                const Vector3 force{0, -kBrokenGrowth * float(k), 0};
                body->addForce(&force, nullptr, kForceModeAcceleration);
            }
            stepOnce(kBrokenStepDt);
            const uint32_t count = getLowLevelBrokenCount(stepScene->getLowLevelScene());
            std::vector<LowLevelHandle> entries(2 * count);
            if (count != 0) {
                EXPECT_EQ(getLowLevelBrokenList(stepScene->getLowLevelScene(), entries.data()), 1u);
            }
            lists.push_back(entries);
            std::vector<LowLevelHandle> due;
            for (int i = 0; i < kBrokenThreadJoints; ++i) {
                if (kBrokenThreadSteps[i] == k) {
                    due.push_back(bodies[i]->lowLevelBody);
                    due.push_back(0);
                }
            }
            expected.push_back(due);
        }
        releaseStepScene();
        return lists;
    }
};

TEST_F(SceneBrokenThreadsTest, JointsBrokenInIslandsOfSeveralTasksAreListedInTheOrderTheyWereMade) {
    BrokenStepLists expectedOne, expectedFour;
    const BrokenStepLists one = runJoints(1, expectedOne);
    EXPECT_EQ(one, expectedOne) << "on one worker";
    const BrokenStepLists four = runJoints(4, expectedFour);
    EXPECT_EQ(four, expectedFour) << "on four workers";
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
