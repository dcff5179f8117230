// The six-axis joint: the four drive-target setters forward any value unchanged, wake both actors, send
// nothing and work on a broken joint; a load hands the core every kind field (angular motions by name,
// not by the core's axis order); the debugger mirror announces the joint with its three sub-objects below
// its identity, sends zeros (an identity matrix) at construction and the current values after
// initialisation, and release withdraws the sub-objects.
#include "support/PhysicsJointDoubles.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace vireo::physicssdk {
namespace {

// Builds one six-axis joint between two actor doubles, then judges it by what the recorders hold:
// the core double's call list and stored record, the debugger link's call list, the error codes
// and each actor's wake-up count. SetUp's own traffic stays in those logs. The creation and mirror
// tests read it and so must not call forget(), while the target, load and release tests call
// forget() first so that only their own action is counted. Sub-objects have no pointers of their
// own here; the tests work out their identities as the joint's identity less 1, 2 and 3 bytes.
class JointSixAxisTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(environment.ready());
        descriptor.actors[0] = &first;
        descriptor.actors[1] = &second;
        // The Y and Z linear motions keep the descriptor's defaults, which the mirror test later
        // expects to see as "free".
        descriptor.linearMotionX = kAxisLocked;
        descriptor.swingMotionA = kAxisLimited;
        descriptor.swingMotionB = kAxisLocked;
        descriptor.twistMotion = kAxisFree;
        // This value comes back in the mirror test as the second swingLimitA sent, so the two must
        // be changed together.
        descriptor.swingLimitA.value = 0.5f;
        descriptor.correctionMode = 1;
        joint = static_cast<PhysicsSixAxisJoint*>(scene.createJoint(descriptor));
        ASSERT_NE(joint, nullptr);
        // Taken straight after createJoint, because lastCore() is asked for no particular joint
        // and another creation could change its answer.
        core = &scene.lastCore();
        identity = jointObjectOf(joint);
    }
    // Empties the logs and counts but leaves the core's state and stored joint values as they are.
    // takeCodes() is called only for its effect of draining the codes.
    void forget() {
        core->calls.clear();
        environment.link.calls.clear();
        environment.takeCodes();
        first.wakeUps = 0;
        second.wakeUps = 0;
    }

    // Declaration order matters: the actors are given the scene's address, so the scene comes
    // before them, and the environment is built first and destroyed last.
    ObjectLayerTestEnvironment environment;
    JointDoubleScene scene;
    JointTestActor first{&scene, true};
    JointTestActor second{&scene, true};
    SixAxisJointDescriptor descriptor;
    PhysicsSixAxisJoint* joint = nullptr;
    RecordingJointCore* core = nullptr;
    // Used only as a label to compare and count down from, never dereferenced, so it stays usable
    // after the joint is released.
    const void* identity = nullptr;
};

struct SixAxisTargetRow {
    // Becomes the test's name suffix, so it must be unique among the rows and hold only characters
    // GoogleTest accepts in a name.
    const char* name;
    std::function<void(PhysicsSixAxisJoint&)> set;
    // The one core call expected, compared with the whole call list.
    const char* forwarded;
    std::function<bool(const SixAxisCoreRecord&)> stored;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row's namespace;
// without it a failure would print the row's raw bytes.
void PrintTo(const SixAxisTargetRow& row, std::ostream* out) {
    *out << row.name;
}

// Adds the parameter to the plain fixture, so the target rows run against the same joint set-up as
// the unparameterised tests.
class JointSixAxisTargets : public JointSixAxisTest,
                            public ::testing::WithParamInterface<SixAxisTargetRow> {};

TEST_P(JointSixAxisTargets, AreForwardedUncheckedWakeBothActorsAndSendNothingEvenWhenBroken) {
    for (const bool broken : {false, true}) {
        // Both passes use the same joint, so without this the second would find two calls in the
        // core's list and two wake-ups per actor.
        forget();
        // The state is written straight into the core double, so no breaking event has to be
        // staged and none reaches the logs.
        core->state = broken ? kJointStateBroken : 1;
        GetParam().set(*joint);
        EXPECT_TRUE(environment.takeCodes().empty());
        // Comparing the complete list also rules out any further recorded core call, not just a
        // missing one.
        EXPECT_EQ(core->calls, std::vector<std::string>{GetParam().forwarded});
        EXPECT_TRUE(GetParam().stored(core->sixAxis));
        EXPECT_EQ(first.wakeUps, 1u);
        EXPECT_EQ(second.wakeUps, 1u);
        EXPECT_TRUE(environment.link.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryTarget, JointSixAxisTargets,
    ::testing::Values(
        SixAxisTargetRow{"Position",
                         [](PhysicsSixAxisJoint& j) {
                             // 1e30 would not survive clamping, and the unequal x and y would
                             // expose swapped components.
                             j.setDriveTargetPosition({1e30f, -2.0f, 0.0f});
                         },
                         "setDriveGoalPosition",
                         [](const SixAxisCoreRecord& r) {
                             return r.targetPosition.x == 1e30f && r.targetPosition.y == -2.0f;
                         }},
        SixAxisTargetRow{"Orientation",
                         [](PhysicsSixAxisJoint& j) {
                             // A quaternion of length 3: normalising it would turn z into 1, and
                             // the check for exactly 3 would fail.
                             j.setDriveTargetOrientation({0.0f, 0.0f, 3.0f, 0.0f});
                         },
                         "setDriveGoalOrientation",
                         [](const SixAxisCoreRecord& r) {
                             return r.targetOrientation.z == 3.0f && r.targetOrientation.w == 0.0f;
                         }},
        SixAxisTargetRow{"LinearVelocity",
                         [](PhysicsSixAxisJoint& j) {
                             j.setDriveTargetLinearVelocity({0.0f, 0.0f, -7.0f});
                         },
                         "setDriveGoalLinearVelocity",
                         [](const SixAxisCoreRecord& r) { return r.targetLinearVelocity.z == -7.0f; }},
        SixAxisTargetRow{"AngularVelocity",
                         [](PhysicsSixAxisJoint& j) {
                             // Only x is non-zero here and only z in the linear row, so a value
                             // that lands in another component is noticed.
                             j.setDriveTargetAngularVelocity({4.0f, 0.0f, 0.0f});
                         },
                         "setDriveGoalAngularVelocity",
                         [](const SixAxisCoreRecord& r) { return r.targetAngularVelocity.x == 4.0f; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The three angular motions go from limited, locked, free to free, limited, locked. Each differs
// from its creation value and from the other two, so both a stale value and a swap between names
// would show.
TEST_F(JointSixAxisTest, ALoadHandsTheCoreEachAngularMotionUnderItsOwnName) {
    forget();
    SixAxisJointDescriptor d = descriptor;
    d.swingMotionA = kAxisFree;
    d.swingMotionB = kAxisLimited;
    d.twistMotion = kAxisLocked;
    d.swingLimitB.value = 0.25f;
    // Z is element 2 of the core's linear array; X stays locked in element 0, which checks both
    // ends of the mapping.
    d.linearMotionZ = kAxisLimited;
    joint->applyDescriptor(d);
    EXPECT_TRUE(environment.takeCodes().empty());
    EXPECT_EQ(core->count("loadSixAxisJoint"), 1u);
    EXPECT_EQ(core->sixAxis.swingMotionA, kAxisFree);
    EXPECT_EQ(core->sixAxis.swingMotionB, kAxisLimited);
    EXPECT_EQ(core->sixAxis.twistMotion, kAxisLocked);
    EXPECT_EQ(core->sixAxis.linearMotion[0], kAxisLocked);
    EXPECT_EQ(core->sixAxis.linearMotion[2], kAxisLimited);
    EXPECT_EQ(core->sixAxis.swingLimitB.value, 0.25f);
    EXPECT_EQ(core->common.type, kJointTypeSixAxis);
}

TEST_F(JointSixAxisTest, CreationAnnouncesTheJointWithItsThreeSubObjectsBelowItsIdentity) {
    // Pointer arithmetic needs a complete type, so the identity is viewed as char to step down one
    // byte at a time.
    const char* base = static_cast<const char*>(identity);
    const auto created = environment.link.callsOf("createObject");
    std::vector<const void*> identities;
    for (const auto& call : created) {
        // createObject calls with other type codes are passed over, so only the joint and its
        // sub-objects enter the comparison.
        if (call.typeCode == kJointKindDebugType) {
            identities.push_back(call.identity);
            EXPECT_EQ(call.group, kJointDebugGroup);
        }
    }
    // Once at construction, once at initialisation.
    const std::vector<const void*> once = {base, base - 1, base - 2, base - 3};
    // Eight entries in a fixed order: joint first, then its sub-objects, and the same four again.
    std::vector<const void*> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(identities, twice);
    size_t attachedBelow = 0;
    for (const auto& call : environment.link.callsOf("attachObject")) {
        if (call.identity == identity) {
            ++attachedBelow;
        }
    }
    // Three sub-objects attached in each of two announcements gives 3 * 2 = 6.
    EXPECT_EQ(attachedBelow, 6u);
    EXPECT_EQ(environment.link.callsOf("declareFlagNames", "sixAxisFlags").size(), 2u);
}

TEST_F(JointSixAxisTest, TheMirrorSendsZerosAtConstructionAndTheMotionsAfterInitialisation) {
    // Holds every text sent, whatever its field. The loop keeps those under the joint's own
    // identity, which drops texts of sub-objects such as projectionMode.
    const auto swingA = environment.link.callsOf("sendString");
    std::vector<std::string> motions;
    for (const auto& call : swingA) {
        if (call.identity == identity) {
            motions.push_back(call.name);
        }
    }
    // Construction sends the empty text, initialisation the descriptor's motions; the common mirror's
    // name text goes first at initialisation.
    const std::vector<std::string> zeros = {"linearMotionX=", "linearMotionY=", "linearMotionZ=",
                                            "swingMotionA=",  "swingMotionB=",  "twistMotion="};
    // Guards the iterator arithmetic below, which needs six texts at each end. It is a minimum
    // because other texts may lie between the two groups.
    ASSERT_GE(motions.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(motions.begin(), motions.begin() + 6), zeros);
    const std::vector<std::string> current = {"linearMotionX=locked", "linearMotionY=free",
                                              "linearMotionZ=free",   "swingMotionA=limited",
                                              "swingMotionB=locked",  "twistMotion=free"};
    EXPECT_EQ(std::vector<std::string>(motions.end() - 6, motions.end()), current);
    const auto orientation = environment.link.callsOf("sendMatrix", "driveOrientation");
    // One send from construction and one from initialisation; element 0 is the construction one.
    ASSERT_EQ(orientation.size(), 2u);
    EXPECT_EQ(orientation[0].floats, (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(orientation[0].identity, static_cast<const char*>(identity) - 2);
    // The value is part of the text matched, so construction's send is not counted. "point" is how
    // the descriptor's correctionMode of 1 appears.
    const auto projection = environment.link.callsOf("sendString", "projectionMode=point");
    ASSERT_EQ(projection.size(), 1u);
    EXPECT_EQ(projection[0].identity, static_cast<const char*>(identity) - 3);
    EXPECT_EQ(projection[0].group, kJointDebugGroup);
    const auto swingLimit = environment.link.callsOf("sendFloat", "swingLimitA");
    ASSERT_EQ(swingLimit.size(), 2u);
    EXPECT_EQ(swingLimit[1].floats[0], 0.5f);
    EXPECT_EQ(swingLimit[1].identity, static_cast<const char*>(identity) - 1);
    // The limit's number travels in the value group, unlike the projection text above, which uses
    // the joint's group.
    EXPECT_EQ(swingLimit[1].group, kJointDebugValueGroup);
}

TEST_F(JointSixAxisTest, ReleaseWithdrawsTheSubObjectsAndTheJoint) {
    forget();
    scene.releaseJoint(joint);
    // Read after the release, so the scene double has to keep the core alive beyond its joint.
    EXPECT_TRUE(core->released);
    std::vector<const void*> removed;
    for (const auto& call : environment.link.callsOf("removeObject")) {
        removed.push_back(call.identity);
        EXPECT_EQ(call.group, kJointDebugGroup);
    }
    const char* base = static_cast<const char*>(identity);
    // The order is part of the check: sub-objects go first and the joint they hang below goes
    // last.
    EXPECT_EQ(removed, (std::vector<const void*>{base - 1, base - 2, base - 3, base}));
}

} // namespace
} // namespace vireo::physicssdk
