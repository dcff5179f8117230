// Covers the joint core record: the joint frames cached in each body's mass frame (a table of mass-frame
// and joint-frame poses against the test's double-precision rendering, the world side kept as given), the
// rebuild after a mass-frame change with one onFramesChanged, the global anchor and axis, the joint flags,
// setBodies (unchanged bodies change nothing; new bodies re-register the joint with the new body holding
// it), detach and onBodyRemoved (bodies woken, joint pending, the body no longer lists it), the interaction
// object in both actors' pair lists with refilterPairs marking only the contact pairs between the two
// actors, and prepareStep (inactive and broken joints build nothing and drop their rows; an active one is
// state 1 with its impulse cleared and its rows built).

#include "JointTestScene.h"
#include "physics-sdk/scenecore/ConstraintRowLink.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"

#include <cmath>

namespace vireo::physicssdk::geometrytest {
namespace {

// A joint kind that counts the operations the core calls on it.
class CountingJoint : public JointCore {
public:
    using JointCore::JointCore;
    // Only counts, and makes no rows of its own.
    void buildRows(float) override { ++builds; }
    void onFramesChanged() override { ++frameChanges; }
    // Goes on to the base, so the rows held by the limit planes are really released and not just
    // counted.
    void releaseRows() override {
        ++releases;
        JointCore::releaseRows();
    }
    int builds = 0;
    int frameChanges = 0;
    int releases = 0;
};

// Owns the joints the tests make and offers lookups in the body and scene lists, so a test can
// check where a joint is registered.
class JointCoreTest : public JointTestScene {
protected:
    void TearDown() override {
        // A joint's destructor takes it out of the scene and its interaction out of the bodies'
        // pair lists, so the joints have to go while scene and bodies still exist.
        joints.clear();
        JointTestScene::TearDown();
    }
    RigidBodyCore* makeDynamic() { return makeBody(awakeDescriptor()); }
    // An awake dynamic body whose mass frame differs from its own frame, which is what gives the
    // joint something to convert.
    RigidBodyCore* makeBodyWithMassFrame(const Quaternion& orientation, const Vector3& position) {
        BodyCoreDescriptor descriptor = awakeDescriptor();
        descriptor.massLocalOrientation = orientation;
        descriptor.massLocalPosition = position;
        return makeBody(descriptor);
    }
    // Makes the joint without adding it to the scene. The vector holds owning pointers, so the
    // returned pointer stays valid when the vector grows, until joints is cleared.
    CountingJoint* makeJoint(const JointCoreDescriptor& descriptor) {
        joints.push_back(std::make_unique<CountingJoint>(descriptor));
        return joints.back().get();
    }
    // A joint registered with the scene, its interaction made, its first body holding it.
    CountingJoint* makeRegisteredJoint(RigidBodyCore* a, RigidBodyCore* b) {
        // A null body stands for the world. addJoint does the registering; tests of prepareStep,
        // leaving and refiltering rely on it.
        JointCoreDescriptor descriptor;
        descriptor.bodies[0] = a;
        descriptor.bodies[1] = b;
        CountingJoint* joint = makeJoint(descriptor);
        scene->addJoint(joint);
        return joint;
    }
    static bool bodyLists(const RigidBodyCore& body, const JointCore* joint) {
        for (uint32_t i = 0; i < body.joints.size(); ++i) {
            if (body.joints.at(i) == joint) {
                return true;
            }
        }
        return false;
    }
    // Walks the scene's pending list through the joints' own next links. A joint put here no
    // longer counts in getJointCount.
    static bool pendingHolds(const SceneCore& owner, const JointCore* joint) {
        for (const JointCore* j = owner.pendingJointListHead; j != nullptr; j = j->next) {
            if (j == joint) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::unique_ptr<CountingJoint>> joints;
};

// Float to double is exact, so the result can also be compared with tolerance 0.
std::array<double, 3> d3(const Vector3& v) {
    return {v.x, v.y, v.z};
}

// Tolerance 0 asks for equal values, used where a vector must be kept and not computed again.
void expectVectorNear(const Vector3& actual, const std::array<double, 3>& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected[0], tolerance);
    EXPECT_NEAR(actual.y, expected[1], tolerance);
    EXPECT_NEAR(actual.z, expected[2], tolerance);
}

// The transpose of a row-major rotation applied to v: the rotation's inverse.
std::array<double, 3> applyTransposeD(const std::array<double, 9>& m, const std::array<double, 3>& v) {
    // Each result element is a column of m times v. For a rotation the transpose is the inverse,
    // so no general matrix inversion is needed.
    return {m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
            m[2] * v[0] + m[5] * v[1] + m[8] * v[2]};
}

// One row of the frame table: the body's mass frame, then the joint frame, both given in the
// body's own frame.
struct FrameCase {
    const char* name;
    Quaternion massOrientation;
    Vector3 massPosition;
    Quaternion jointOrientation;
    Vector3 anchor;
};

class JointFrameTable : public JointCoreTest, public testing::WithParamInterface<FrameCase> {};

// Expected values are worked out as inverse mass rotation times joint axis, and inverse mass
// rotation times anchor minus mass origin, then held against each cached field.
TEST_P(JointFrameTable, TheCachedFrameIsTheJointFrameSeenFromTheBodysMassFrame) {
    const FrameCase& c = GetParam();
    RigidBodyCore* body = makeBodyWithMassFrame(c.massOrientation, c.massPosition);
    JointCoreDescriptor descriptor;
    descriptor.bodies[0] = body;
    // Both sides get the same frame, but only side 0 has a body. Side 1 is the world, so it shows
    // what the joint does without a mass frame.
    descriptor.localOrientation[0] = c.jointOrientation;
    descriptor.localAnchor[0] = c.anchor;
    descriptor.localOrientation[1] = c.jointOrientation;
    descriptor.localAnchor[1] = c.anchor;
    CountingJoint* joint = makeJoint(descriptor);

    // The mass frame as the body stored it (it may renormalise the orientation).
    const auto massRotation = matrixOfD(toPoseD(body->massLocalPose).q);
    // Read back from the body, like the rotation, so the expected values start from what the joint
    // itself saw.
    const auto massOrigin = d3(body->massLocalPose.position);
    const auto jointRotation = matrixOfD(toPoseD(RigidPose{c.anchor, c.jointOrientation}).q);
    // The columns of a row-major matrix are elements 0, 3, 6 and so on: the joint frame's axes.
    // The second is negated because the record stores that axis with its sign turned.
    const std::array<std::array<double, 3>, 3> columns = {
        std::array<double, 3>{jointRotation[0], jointRotation[3], jointRotation[6]},
        std::array<double, 3>{-jointRotation[1], -jointRotation[4], -jointRotation[7]},
        std::array<double, 3>{jointRotation[2], jointRotation[5], jointRotation[8]}};
    expectVectorNear(joint->axis0[0], applyTransposeD(massRotation, columns[0]), 1e-5);
    expectVectorNear(joint->negAxis1[0], applyTransposeD(massRotation, columns[1]), 1e-5);
    expectVectorNear(joint->axis2[0], applyTransposeD(massRotation, columns[2]), 1e-5);
    // For ShiftedMass the anchor (1, 2, 3) minus the mass origin (0.5, -1, 2) is (0.5, 3, 1),
    // which the unturned mass frame leaves as it is.
    const std::array<double, 3> offset = {c.anchor.x - massOrigin[0], c.anchor.y - massOrigin[1],
                                          c.anchor.z - massOrigin[2]};
    expectVectorNear(joint->anchorInMass[0], applyTransposeD(massRotation, offset), 1e-5);
    // The cached orientation turns the unit axes as the mass frame's inverse after the joint frame.
    const auto cached = matrixOfD(toPoseD(RigidPose{{0, 0, 0}, joint->orientationInMass[0]}).q);
    for (int column = 0; column < 3; ++column) {
        // Compares turned axes and not quaternion elements, since q and -q are the same rotation
        // and either may be stored.
        const std::array<double, 3> turned = {cached[column], cached[3 + column], cached[6 + column]};
        const std::array<double, 3> expected = applyTransposeD(
            massRotation, {jointRotation[column], jointRotation[3 + column], jointRotation[6 + column]});
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(turned[k], expected[k], 1e-5) << "column " << column;
        }
    }
    // The stamp records which version of the mass frame the cache was built from;
    // ensureFramesCurrent relies on it to notice a change.
    EXPECT_EQ(joint->massFrameStamp[0], body->massFrameChangeCount);
    // The world side keeps its values as given, unstamped.
    expectVectorNear(joint->anchorInMass[1], d3(c.anchor), 0.0);
    // The anchor above must match exactly, but this axis is calculated from the quaternion and so
    // gets a small tolerance.
    expectVectorNear(joint->axis2[1], columns[2], 1e-6);
    EXPECT_EQ(joint->massFrameStamp[1], kJointFrameNeverBuilt);
}

// The first cases change one thing at a time, so a failure points to the mass shift, the mass turn
// or the joint turn. The last combines them all and would also show a wrong order of the
// rotations.
INSTANTIATE_TEST_SUITE_P(
    Frames, JointFrameTable,
    testing::Values(FrameCase{"Identity", {0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0, 1}, {1, 2, 3}},
                    FrameCase{"ShiftedMass", {0, 0, 0, 1}, {0.5f, -1, 2}, {0, 0, 0, 1}, {1, 2, 3}},
                    FrameCase{"TurnedMass", axisAngle(0, 1, 0, 0.7), {0, 0, 0}, {0, 0, 0, 1}, {1, 0, 0}},
                    FrameCase{"TurnedJoint", {0, 0, 0, 1}, {0, 0, 0}, axisAngle(1, 0, 0, 1.2), {0, 1, 0}},
                    FrameCase{"BothTurnedAndShifted",
                              axisAngle(1, 2, 3, 2.1),
                              {3, -2, 1},
                              axisAngle(-1, 0.5, 2, -0.8),
                              {-1, 4, 0.5f}}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// Only the side whose body changed is rebuilt, and a second call finds nothing to do.
TEST_F(JointCoreTest, AMassFrameChangeRebuildsThatFrameOnceWithOneFramesChangedCall) {
    RigidBodyCore* a = makeDynamic();
    RigidBodyCore* b = makeDynamic();
    JointCoreDescriptor descriptor;
    descriptor.bodies[0] = a;
    descriptor.bodies[1] = b;
    descriptor.localAnchor[0].set(1, 0, 0);
    descriptor.localAnchor[1].set(0, 1, 0);
    CountingJoint* joint = makeJoint(descriptor);
    // True means the frames were already current: making the joint built them, without an
    // onFramesChanged call.
    EXPECT_TRUE(joint->ensureFramesCurrent());
    EXPECT_EQ(joint->frameChanges, 0);

    // Changes the body's count and leaves the joint alone; its cache stays stale until
    // ensureFramesCurrent is called.
    b->setMassLocalPosition(Vector3{0, 0.25f, 0});
    const Vector3 aBefore = joint->anchorInMass[0];
    EXPECT_NE(joint->massFrameStamp[1], b->massFrameChangeCount);
    // False reports that a frame had to be rebuilt, not that something failed.
    EXPECT_FALSE(joint->ensureFramesCurrent());
    EXPECT_EQ(joint->frameChanges, 1);
    EXPECT_EQ(joint->massFrameStamp[1], b->massFrameChangeCount);
    // The anchor at y = 1 seen from a mass origin at y = 0.25 is 0.75.
    EXPECT_FLOAT_EQ(joint->anchorInMass[1].y, 0.75f);
    // Body a did not change, so its side must be the same to the bit.
    expectVectorNear(joint->anchorInMass[0], d3(aBefore), 0.0);
    EXPECT_TRUE(joint->ensureFramesCurrent());
    EXPECT_EQ(joint->frameChanges, 1);
}

TEST_F(JointCoreTest, TheGlobalAnchorOfAJointToTheWorldIsTheMidpointOfTheBodysAnchorAndTheWorldAnchor) {
    RigidBodyCore* body = makeDynamic();
    // A quarter turn about z: the body's x axis becomes world y, and its -y axis becomes world x.
    body->setGlobalPose(RigidPose{{2, 0, -1}, axisAngle(0, 0, 1, 1.5707963)});
    JointCoreDescriptor descriptor;
    descriptor.bodies[0] = body;
    descriptor.localAnchor[0].set(1, 0, 0);
    // Side 1 has no body, so this anchor is already a world position.
    descriptor.localAnchor[1].set(4, 6, 1);
    descriptor.localOrientation[0] = axisAngle(1, 0, 0, 1.5707963); // the frame's z axis along -y
    CountingJoint* joint = makeJoint(descriptor);

    // The body's x axis points along world y, so its anchor sits at (2, 1, -1).
    const Vector3 anchor = joint->getGlobalAnchor();
    // The midpoint of (2, 1, -1) and (4, 6, 1) is (3, 3.5, 0).
    expectVectorNear(anchor, {(2.0 + 4.0) / 2, (1.0 + 6.0) / 2, (-1.0 + 1.0) / 2}, 1e-5);
    // The frame's z axis: local -y, which the body turns into world +x.
    expectVectorNear(joint->getGlobalAxis(), {1, 0, 0}, 1e-5);
    // First point minus second, with the first given in the body's frame and the second in the
    // world's: (2, 1, -1) - (4, 6, 1) = (-2, -5, -2).
    const Vector3 separation = joint->anchorSeparation(Vector3{1, 0, 0}, Vector3{4, 6, 1});
    expectVectorNear(separation, {2 - 4.0, 1 - 6.0, -1 - 1.0}, 1e-5);
}

TEST_F(JointCoreTest, JointFlagsMapToTheStateBitsAndBack) {
    CountingJoint* joint = makeJoint(JointCoreDescriptor{});
    // Runs past the two known flags on purpose: 4 reads back as 0 and 7 as 3, so the third bit is
    // dropped.
    for (uint32_t flags = 0; flags < 8; ++flags) {
        joint->setJointFlags(flags);
        EXPECT_EQ(joint->getJointFlags(), flags & 3u) << flags;
        EXPECT_EQ((joint->state & kJointStateCollisionEnabled) != 0, (flags & 1u) != 0);
        EXPECT_EQ((joint->state & kJointStateVisualized) != 0, (flags & 2u) != 0);
        // The flags and the joint's state share one word, so changing the flags must leave the
        // state part as it was.
        EXPECT_EQ(joint->getState(), kJointNew);
    }
    JointCoreDescriptor flagged;
    flagged.jointFlags = 3;
    // The flags given in the descriptor end up in the same bits as those set later.
    EXPECT_EQ(makeJoint(flagged)->getJointFlags(), 3u);
}

TEST_F(JointCoreTest, SetBodiesWithTheSameBodiesChangesNothing) {
    RigidBodyCore* a = makeDynamic();
    RigidBodyCore* b = makeDynamic();
    CountingJoint* joint = makeRegisteredJoint(a, b);
    // Takes the joint out of its new state first. A joint that was registered again would come
    // back broken, so the comparison below would notice it.
    joint->prepareStep(0.01f);
    const uint32_t stateBefore = joint->state;
    joint->setBodies(a, b);
    EXPECT_EQ(joint->state, stateBefore);
    EXPECT_EQ(joint->scene, scene.get());
    EXPECT_EQ(scene->getJointCount(), 1u);
    EXPECT_EQ(joint->massFrameStamp[0], a->massFrameChangeCount);
}

TEST_F(JointCoreTest, SetBodiesWithNewBodiesReRegistersTheJointHeldByTheNewFirstBody) {
    RigidBodyCore* a = makeDynamic();
    RigidBodyCore* b = makeDynamic();
    RigidBodyCore* c = makeDynamic();
    CountingJoint* joint = makeRegisteredJoint(a, b);
    // Only the first body changes, yet the joint leaves the scene and comes back, because the body
    // that holds it is another one.
    joint->setBodies(c, b);
    EXPECT_EQ(joint->bodies[0], c);
    EXPECT_EQ(joint->bodies[1], b);
    // The joint comes back broken though it is registered and counted. In that state prepareStep
    // builds no rows for it.
    EXPECT_EQ(joint->getState(), kJointBroken);
    EXPECT_EQ(joint->scene, scene.get());
    EXPECT_EQ(scene->getJointCount(), 1u);
    EXPECT_EQ(scene->jointListHead, joint);
    // The joint is listed by its first body, so it has to move from a's list to c's.
    EXPECT_FALSE(bodyLists(*a, joint));
    EXPECT_TRUE(bodyLists(*c, joint));
    // The frame cached for a says nothing about c, so the stamp marks it as still to be built.
    EXPECT_EQ(joint->massFrameStamp[0], kJointFrameNeverBuilt);
    // The limit roles follow the new pair: the point belongs to the second body and the plane to
    // the first.
    EXPECT_EQ(joint->pointBody, b);
    EXPECT_EQ(joint->planeBody, c);
}

// The three ways a joint can lose its bodies. All of them must end in the same state.
enum class Leaving { Detach, FirstBodyRemoved, SecondBodyRemoved };

class JointLeavingTable : public JointCoreTest, public testing::WithParamInterface<Leaving> {};

TEST_P(JointLeavingTable, TheJointWakesItsBodiesLetsGoOfThemAndWaitsOnThePendingList) {
    RigidBodyCore* a = makeDynamic();
    RigidBodyCore* b = makeDynamic();
    CountingJoint* joint = makeRegisteredJoint(a, b);
    // Puts both counters far below the default, so the check for at least kDefaultWakeCounter
    // passes only if the joint raised them again.
    a->setWakeCounter(-1.0f);
    b->setWakeCounter(-1.0f);
    scene->stepStamp += 5; // past the explicit sleep's guard
    switch (GetParam()) {
    case Leaving::Detach:
        joint->detach();
        break;
    case Leaving::FirstBodyRemoved:
        // Removing one body makes the joint let go of both, and wakes both: the one that stays is
        // no longer held and has to move on its own.
        joint->onBodyRemoved(a);
        break;
    case Leaving::SecondBodyRemoved:
        joint->onBodyRemoved(b);
        break;
    }
    EXPECT_EQ(joint->bodies[0], nullptr);
    EXPECT_EQ(joint->bodies[1], nullptr);
    EXPECT_EQ(joint->getState(), kJointBroken);
    EXPECT_EQ(joint->interaction, nullptr);
    EXPECT_EQ(scene->getJointCount(), 0u);
    // Off the scene's list but not forgotten: the joint waits on the pending list until it is
    // removed or gets bodies again.
    EXPECT_TRUE(pendingHolds(*scene, joint));
    EXPECT_FALSE(bodyLists(*a, joint));
    // The joint's interaction was the only pair either body had, so an empty list shows that it
    // was unlinked from both.
    EXPECT_EQ(a->pairs.size(), 0u);
    EXPECT_EQ(b->pairs.size(), 0u);
    EXPECT_GE(a->wakeCounter, kDefaultWakeCounter);
    EXPECT_GE(b->wakeCounter, kDefaultWakeCounter);
    // removeJoint also works on a joint that is only pending, and takes it off that list.
    scene->removeJoint(joint);
    EXPECT_FALSE(pendingHolds(*scene, joint));
}

INSTANTIATE_TEST_SUITE_P(Ways, JointLeavingTable,
                         testing::Values(Leaving::Detach, Leaving::FirstBodyRemoved,
                                         Leaving::SecondBodyRemoved));

// A body's removal reaches the joint only if it is one of the joint's two bodies; otherwise
// nothing is let go.
TEST_F(JointCoreTest, ABodyThatIsNotTheJointsLeavesTheJointAlone) {
    RigidBodyCore* a = makeDynamic();
    RigidBodyCore* b = makeDynamic();
    RigidBodyCore* other = makeDynamic();
    CountingJoint* joint = makeRegisteredJoint(a, b);
    joint->onBodyRemoved(other);
    EXPECT_EQ(joint->bodies[0], a);
    EXPECT_EQ(scene->getJointCount(), 1u);
    EXPECT_NE(joint->interaction, nullptr);
}

TEST_F(JointCoreTest, RefilterPairsMarksOnlyTheContactPairsBetweenTheTwoActors) {
    RigidBodyCore* a = makeDynamic();
    RigidBodyCore* b = makeDynamic();
    RigidBodyCore* c = makeDynamic();
    CountingJoint* joint = makeRegisteredJoint(a, b);
    ASSERT_NE(joint->interaction, nullptr);
    EXPECT_EQ(joint->interaction->kind, kPairKindJoint);
    // Each actor starts with one entry, the joint's own interaction.
    ASSERT_EQ(a->pairs.size(), 1u);
    ASSERT_EQ(b->pairs.size(), 1u);

    // These pairs live on the stack and are linked in by hand, so they must be taken out of the
    // lists again before the test ends.
    PairInteraction between;
    between.actors[0] = a;
    between.actors[1] = b;
    PairInteraction elsewhere;
    elsewhere.actors[0] = a;
    elsewhere.actors[1] = c;
    PairInteraction elsewhereB;
    elsewhereB.actors[0] = b;
    elsewhereB.actors[1] = c;
    // a lists more pairs than b, so b's list is the one walked; both must find the pair between them.
    for (PairInteraction* pair : {&between, &elsewhere}) {
        a->pairs.pushBack(pair);
    }
    for (PairInteraction* pair : {&between, &elsewhereB}) {
        b->pairs.pushBack(pair);
    }
    // A second entry of the same pair makes a's list 4 long against 3 for b, which settles which
    // list is walked.
    a->pairs.pushBack(&elsewhere);
    joint->refilterPairs();
    EXPECT_EQ(between.refreshReasons, kRefreshShapeFilter);
    // Marked once, though the pair stands in both actors' lists.
    EXPECT_EQ(between.markCount, 1u);
    EXPECT_EQ(elsewhere.markCount, 0u);
    EXPECT_EQ(elsewhereB.markCount, 0u);
    // The joint's interaction also lies between these two actors, but it is not a contact pair and
    // is passed over.
    EXPECT_EQ(joint->interaction->markCount, 0u);
    // elsewhere is named twice because it was added twice. What stays behind is the joint's own
    // interaction, which the joint's destructor unlinks.
    for (PairInteraction* pair : {&between, &elsewhere, &elsewhere}) {
        a->pairs.removeSwapLast(pair, nullptr);
    }
    for (PairInteraction* pair : {&between, &elsewhereB}) {
        b->pairs.removeSwapLast(pair, nullptr);
    }
}

// A combination of bodies by kind, and whether a joint between them has nothing it could move.
struct InactiveCase {
    const char* name;
    int first; // 0 none, 1 dynamic, 2 kinematic
    int second;
    bool inactive;
};

class JointInactiveTable : public JointCoreTest, public testing::WithParamInterface<InactiveCase> {
protected:
    // A kinematic body is made as a dynamic one and then switched over. Null stands for the world.
    RigidBodyCore* bodyOf(int kind) {
        if (kind == 0) {
            return nullptr;
        }
        RigidBodyCore* body = makeDynamic();
        if (kind == 2) {
            body->setKinematic(true);
        }
        return body;
    }
};

TEST_P(JointInactiveTable, AJointWithoutADynamicBodyBuildsNoRowsAndDropsTheOnesItHad) {
    const InactiveCase& c = GetParam();
    RigidBodyCore* a = bodyOf(c.first);
    RigidBodyCore* b = bodyOf(c.second);
    CountingJoint* joint = makeRegisteredJoint(a, b);
    // Inactive means that neither side is dynamic: kinematic bodies and the world are not moved by
    // a joint, so rows between them would do nothing.
    EXPECT_EQ(joint->isInactive(), c.inactive);
    // A limit point behind a plane gives the joint a row whenever it is prepared as active.
    ASSERT_TRUE(joint->setLimitPoint(Vector3{0, -1, 0}, false));
    // The point (0, -1, 0) against the plane y = 0 with normal (0, 1, 0) gives -1, so it is on the
    // wrong side.
    ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{0, 0, 0}, 0.0f));
    ConstraintRowDescriptor held;
    initConstraintRowDescriptor(held);
    held.setKind(kConstraintRowKindLinear);
    // A row made by hand, so the test knows its handle and can ask the low level afterwards
    // whether it still exists.
    const LowLevelHandle before = createConstraintRow(lowLevelScene, held);
    ASSERT_NE(rowRecord(before), nullptr);
    // From here the plane holds the row: releasing the joint's rows or purging the planes is what
    // frees it.
    joint->limitPlanes->row = before;
    joint->prepareStep(0.02f);
    if (c.inactive) {
        EXPECT_EQ(joint->builds, 0);
        // Dropping the rows is one call to releaseRows, which clears the plane's handle and leaves
        // the plane itself in place.
        EXPECT_EQ(joint->releases, 1);
        EXPECT_EQ(joint->limitPlanes->row, 0u);
        EXPECT_EQ(rowRecord(before), nullptr) << "the low level's row is released";
        // An inactive joint is passed over and not broken, so it keeps the state it had before the
        // step.
        EXPECT_EQ(joint->getState(), kJointNew);
    } else {
        EXPECT_EQ(joint->builds, 1);
        EXPECT_EQ(joint->releases, 0);
        // The same handle as before: an active joint must not release its row and make a new one
        // on each step.
        EXPECT_EQ(joint->limitPlanes->row, before) << "the row is updated in place";
        EXPECT_NE(rowRecord(before), nullptr);
        EXPECT_EQ(joint->getState(), kJointActive);
    }
    // Frees the row in the active case. In the inactive one it is already gone, and purging a
    // plane without a row must work as well.
    joint->purgeLimitPlanes();
    EXPECT_EQ(rowRecord(before), nullptr) << "purged with its plane";
}

// The joint is active as soon as one side is dynamic, whichever side that is; the last three cases
// cover this.
INSTANTIATE_TEST_SUITE_P(Bodies, JointInactiveTable,
                         testing::Values(InactiveCase{"WorldAndWorld", 0, 0, true},
                                         InactiveCase{"KinematicAndWorld", 2, 0, true},
                                         InactiveCase{"WorldAndKinematic", 0, 2, true},
                                         InactiveCase{"KinematicAndKinematic", 2, 2, true},
                                         InactiveCase{"DynamicAndWorld", 1, 0, false},
                                         InactiveCase{"WorldAndDynamic", 0, 1, false},
                                         InactiveCase{"KinematicAndDynamic", 2, 1, false}),
                         [](const testing::TestParamInfo<InactiveCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(JointCoreTest, PrepareStepMakesTheJointActiveClearsItsImpulseAndBuildsItsRowsUntilItBreaks) {
    RigidBodyCore* a = makeDynamic();
    CountingJoint* joint = makeRegisteredJoint(a, nullptr);
    // Left over from an earlier step as far as the joint can tell, so prepareStep has to clear it
    // before new impulses are added.
    joint->lastImpulse.set(1, 2, 3);
    joint->prepareStep(0.02f);
    EXPECT_EQ(joint->getState(), kJointActive);
    expectVectorNear(joint->lastImpulse, {0, 0, 0}, 0.0);
    EXPECT_EQ(joint->builds, 1);
    // Broken counts more than having a dynamic body: the next step builds nothing, drops the rows
    // and does not make the joint active again.
    joint->setState(kJointBroken);
    joint->prepareStep(0.02f);
    EXPECT_EQ(joint->builds, 1);
    EXPECT_EQ(joint->releases, 1);
    EXPECT_EQ(joint->getState(), kJointBroken);
}

// Destroying a joint that is still registered must leave no pointer to it in the scene or in the
// bodies, which live on.
TEST_F(JointCoreTest, TheDestructorTakesTheJointOutOfItsSceneAndItsInteractionOutOfThePairLists) {
    RigidBodyCore* a = makeDynamic();
    RigidBodyCore* b = makeDynamic();
    // Taken after the bodies are made, so the rise checked below comes from the joint and its
    // limit plane alone.
    const size_t before = allocator.liveBlocks();
    {
        CountingJoint* joint = makeRegisteredJoint(a, b);
        ASSERT_TRUE(joint->addLimitPlane(Vector3{1, 0, 0}, Vector3{0, 0, 0}, 0.5f));
        EXPECT_GT(allocator.liveBlocks(), before);
        // Runs the destructor with the joint still in the scene. The local pointer dangles from
        // here on, which is why its scope ends at once.
        joints.clear();
    }
    EXPECT_EQ(scene->getJointCount(), 0u);
    EXPECT_EQ(scene->jointListHead, nullptr);
    EXPECT_EQ(a->pairs.size(), 0u);
    EXPECT_EQ(b->pairs.size(), 0u);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
