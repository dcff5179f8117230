// Covers what a joint does to the pair between its two actors and to the joint trees: jointed boxes that
// overlap make no contact unless the joint's collide flag is set (a table against unjointed boxes);
// releasing a body detaches every joint that names it (the joint's rows and its interaction go, the
// other bodies' joints keep working) and makes the spring-damper links forget it; the joint interaction's
// active state and its count on the bodies for each pair of sides (none, dynamic, kinematic, asleep), once
// per joint however often it is refreshed; the projection pass asking joints in parent-before-child order
// over random trees, and never a joint whose two sides the solver does not move; a stretched projecting
// hinge pulled back by the step's tree pass (a table of projection modes); a tree's drawing; and the
// interaction naming its first endpoint's scene and that scene's pair manager, whose refresh list it
// leaves when it goes.

#include "CoreJointTestScene.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/scenecore/JointTrees.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>

namespace vireo::physicssdk::geometrytest {
namespace {

using JointInteractionsTest = CoreJointTestScene;

// ---- contacts between jointed actors ----

struct JointedContactCase {
    const char* name;
    bool jointed;
    uint32_t jointFlags;
    bool expectContact;
};

class JointedContactTest : public CoreJointTestScene,
                           public testing::WithParamInterface<JointedContactCase> {};

TEST_P(JointedContactTest, OverlappingBoxesPushApartOnlyWithoutAJointOrWithItsCollideFlag) {
    const JointedContactCase& c = GetParam();
    makeStepScene(Vector3{0, 0, 0});
    // Two unit boxes overlapping by 0.1 along x, at rest.
    RigidBodyCore* a = makeBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0, 0, 0}, 1.0f);
    RigidBodyCore* b = makeBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0.9f, 0, 0}, 1.0f);
    if (c.jointed) {
        // A distance joint whose range the boxes never leave: it binds nothing, it only joins them.
        DistanceCoreDescriptor record;
        record.maxDistance = 10.0f;
        record.flags = kDistanceMaxEnabled;
        JointCoreDescriptor descriptor = describe(a, b, WorldJointFrame{Vector3{0.45f, 0, 0}});
        descriptor.jointFlags = c.jointFlags;
        ASSERT_NE(join(kJointTypeDistance, descriptor, &record), nullptr);
    }
    for (int step = 0; step < 30; ++step) {
        stepOnce(1.0f / 60.0f);
    }
    const float gap = b->massPose.position.x - a->massPose.position.x;
    if (c.expectContact) {
        EXPECT_GT(gap, 0.95f) << "the contact pushed the boxes apart";
    } else {
        // No contact: nothing acts on either box.
        EXPECT_EQ(a->massPose.position.x, 0.0f);
        EXPECT_EQ(b->massPose.position.x, 0.9f);
        EXPECT_EQ(a->linearVelocity.lengthSquared(), 0.0f);
    }
}

const JointedContactCase kJointedContactCases[] = {
    {"NoJoint", false, 0, true},
    {"JointWithoutCollideFlag", true, 0, false},
    {"JointWithCollideFlag", true, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Joints, JointedContactTest, testing::ValuesIn(kJointedContactCases),
                         [](const testing::TestParamInfo<JointedContactCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- releasing a body ----

bool listsJointElement(const ActorCore& actor) {
    for (uint32_t i = 0; i < actor.pairs.size(); ++i) {
        const PairInteraction* pair = PairInteraction::fromElement(actor.pairs.at(i));
        if (pair != nullptr && pair->kind == kPairKindJoint) {
            return true;
        }
    }
    return false;
}

bool sceneListsJoint(const SceneCore& scene, const JointCore* joint) {
    for (const JointCore* listed = scene.jointListHead; listed != nullptr; listed = listed->next) {
        if (listed == joint) {
            return true;
        }
    }
    return false;
}

class ReleasedBodyTest : public CoreJointTestScene, public testing::WithParamInterface<bool> {};

TEST_P(ReleasedBodyTest, ReleasingABodyDetachesItsJointsAndTheOtherJointsKeepWorking) {
    const bool releaseAsSecond = GetParam();
    const float dt = 1.0f / 60.0f;
    makeStepScene(Vector3{0, -9.81f, 0});
    recordCalls();
    // A chain world - top - middle - bottom of fixed joints; the middle body is released.
    RigidBodyCore* top = makePoint(Vector3{0, 0, 0}, 1.0f, 0.1f);
    RigidBodyCore* middle = makePoint(Vector3{0, -1, 0}, 1.0f, 0.1f);
    RigidBodyCore* bottom = makePoint(Vector3{0, -2, 0}, 1.0f, 0.1f);
    auto* hold = join(kJointTypeFixed, describe(nullptr, top, WorldJointFrame{Vector3{0, 0.5f, 0}}));
    // The released body is the joint's first or second body.
    auto* upper = join(kJointTypeFixed, releaseAsSecond ? describe(top, middle, WorldJointFrame{})
                                                        : describe(middle, top, WorldJointFrame{}));
    auto* lower = join(kJointTypeFixed, describe(middle, bottom, WorldJointFrame{Vector3{0, -1.5f, 0}}));
    ASSERT_NE(hold, nullptr);
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    SpringDamperEffector* link = stepScene->createEffector();
    ASSERT_NE(link, nullptr);
    link->setBodies(top, Vector3{0, 0, 0}, middle, Vector3{0, -1, 0});
    for (int step = 0; step < 10; ++step) {
        stepOnce(dt);
    }
    // Every fixed joint holds six rows.
    ASSERT_EQ(jointCallRecord().liveRows.size(), 18u);
    const uint32_t jointsBefore = stepScene->jointCount;

    middle->release();

    for (JointCore* joint : {upper, lower}) {
        EXPECT_EQ(joint->getState(), kJointBroken);
        EXPECT_EQ(joint->bodies[0], nullptr);
        EXPECT_EQ(joint->bodies[1], nullptr);
        EXPECT_EQ(joint->interaction, nullptr);
        EXPECT_FALSE(sceneListsJoint(*stepScene, joint));
    }
    EXPECT_TRUE(sceneListsJoint(*stepScene, hold));
    EXPECT_EQ(stepScene->jointCount, jointsBefore - 2);
    // Only the holding joint's rows are left, and its interaction is the only joint pair of the top body.
    EXPECT_EQ(jointCallRecord().liveRows.size(), 6u);
    EXPECT_FALSE(listsJointElement(*bottom));
    EXPECT_TRUE(listsJointElement(*top));
    // The released body left the islands: the top body's island is itself.
    EXPECT_EQ(top->islandRoot()->islandCount, 1);
    EXPECT_EQ(bottom->islandRoot()->islandCount, 1);
    EXPECT_EQ(link->body0, top);
    EXPECT_EQ(link->body1, nullptr);

    for (int step = 0; step < 60; ++step) {
        stepOnce(dt);
    }
    // The top body still hangs where it was; the bottom one falls freely.
    EXPECT_NEAR(top->massPose.position.y, 0.0f, 1e-3f);
    EXPECT_LT(bottom->massPose.position.y, -2.0f - 0.5f * 9.81f * 0.9f);
    EXPECT_EQ(jointCallRecord().nullHandleCalls, 0u);
    EXPECT_EQ(jointCallRecord().unknownHandleCalls, 0u);
    stepScene->removeEffector(link);
    link->release();
}

INSTANTIATE_TEST_SUITE_P(Sides, ReleasedBodyTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "SecondBody" : "FirstBody");
                         });

// ---- the joint interaction's active state ----

enum class Side { World, Dynamic, Kinematic, Asleep };

struct ActiveStateCase {
    const char* name;
    Side sides[2];
};

class JointActiveStateTest : public CoreJointTestScene, public testing::WithParamInterface<ActiveStateCase> {
protected:
    RigidBodyCore* makeSide(Side side, const Vector3& position) {
        if (side == Side::World) {
            return nullptr;
        }
        BodyCoreDescriptor descriptor = boxBodyDescriptor(Vector3{0.1f, 0.1f, 0.1f}, position, 1.0f);
        if (side == Side::Kinematic) {
            descriptor.flags |= kBodyKinematic;
        }
        if (side == Side::Asleep) {
            descriptor.wakeCounter = 0.0f;
        }
        return makeBody(descriptor);
    }
};

TEST_P(JointActiveStateTest, TheInteractionCountsOnceOnEachBodyWhileTheJointBindsThem) {
    const ActiveStateCase& c = GetParam();
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* bodies[2] = {makeSide(c.sides[0], Vector3{0, 0, 0}),
                                makeSide(c.sides[1], Vector3{1, 0, 0})};
    // The rule, written out: a fixed side has a kinematic body; two fixed sides never bind, one binds
    // while the other side is awake (the world never is), none always.
    const bool fixed[2] = {c.sides[0] == Side::Kinematic, c.sides[1] == Side::Kinematic};
    auto awake = [](Side side) { return side == Side::Dynamic || side == Side::Kinematic; };
    bool expected = true;
    if (fixed[0] && fixed[1]) {
        expected = false;
    } else if (fixed[0] || fixed[1]) {
        expected = awake(fixed[0] ? c.sides[1] : c.sides[0]);
    }
    JointCore* joint = join(kJointTypeFixed, describe(bodies[0], bodies[1], WorldJointFrame{}));
    ASSERT_NE(joint, nullptr);
    ASSERT_NE(joint->interaction, nullptr);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(joint->interaction->active != 0, expected) << "round " << round;
        for (RigidBodyCore* body : bodies) {
            if (body != nullptr) {
                EXPECT_EQ(body->counters[kJointInteractionCounter], expected ? 1u : 0u) << "round " << round;
            }
        }
        joint->interaction->refresh();
    }
    // Taking the joint out of the scene ends its count.
    stepScene->removeJoint(joint);
    for (RigidBodyCore* body : bodies) {
        if (body != nullptr) {
            EXPECT_EQ(body->counters[kJointInteractionCounter], 0u);
        }
    }
}

const ActiveStateCase kActiveStateCases[] = {
    {"DynamicDynamic", {Side::Dynamic, Side::Dynamic}},
    {"WorldDynamic", {Side::World, Side::Dynamic}},
    {"DynamicWorld", {Side::Dynamic, Side::World}},
    {"KinematicKinematic", {Side::Kinematic, Side::Kinematic}},
    {"KinematicDynamic", {Side::Kinematic, Side::Dynamic}},
    {"DynamicKinematic", {Side::Dynamic, Side::Kinematic}},
    {"KinematicAsleep", {Side::Kinematic, Side::Asleep}},
    {"KinematicWorld", {Side::Kinematic, Side::World}},
    {"AsleepAsleep", {Side::Asleep, Side::Asleep}},
};

INSTANTIATE_TEST_SUITE_P(Sides, JointActiveStateTest, testing::ValuesIn(kActiveStateCases),
                         [](const testing::TestParamInfo<ActiveStateCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(JointInteractionsTest, TheInteractionNamesItsFirstEndpointsSceneAndManagerAndLeavesItsRefreshList) {
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* a = makeBody(boxBodyDescriptor(Vector3{0.1f, 0.1f, 0.1f}, Vector3{0, 0, 0}, 1.0f));
    JointCore* toWorld = join(kJointTypeFixed, describe(nullptr, a, WorldJointFrame{}));
    JointCore* toBody = join(kJointTypeFixed, describe(a, nullptr, WorldJointFrame{}));
    ASSERT_NE(toWorld, nullptr);
    ASSERT_NE(toBody, nullptr);
    // The first endpoint is the world's actor for a joint whose first side has no body.
    EXPECT_EQ(toWorld->interaction->actors[0], stepScene->worldActor);
    EXPECT_EQ(toBody->interaction->actors[0], a);
    for (JointCore* joint : {toWorld, toBody}) {
        EXPECT_EQ(joint->interaction->endpointScene(), stepScene);
    }
    stepOnce(1.0f / 60.0f);
    ScenePairManager* manager = stepScene->getPairManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(toBody->interaction->interactionManager(), manager);
    // An interaction waiting in the manager's refresh list leaves it when it goes with its joint.
    manager->refreshList.pushBack(static_cast<PairInteraction*>(toBody->interaction));
    manager->refreshList.pushBack(static_cast<PairInteraction*>(toWorld->interaction));
    stepScene->removeJoint(toBody);
    EXPECT_EQ(toBody->interaction, nullptr);
    ASSERT_EQ(manager->refreshList.size(), 1u);
    EXPECT_EQ(manager->refreshList.at(0), static_cast<PairInteraction*>(toWorld->interaction));
    manager->refreshList.clear();
}

TEST_F(JointInteractionsTest, AJointToAKinematicBodyBindsOnceTheOtherBodyWakes) {
    makeStepScene(Vector3{0, 0, 0});
    BodyCoreDescriptor held = boxBodyDescriptor(Vector3{0.1f, 0.1f, 0.1f}, Vector3{0, 0, 0}, 1.0f);
    held.flags |= kBodyKinematic;
    BodyCoreDescriptor sleeper = boxBodyDescriptor(Vector3{0.1f, 0.1f, 0.1f}, Vector3{1, 0, 0}, 1.0f);
    sleeper.wakeCounter = 0.0f;
    RigidBodyCore* k = makeBody(held);
    RigidBodyCore* d = makeBody(sleeper);
    JointCore* joint = join(kJointTypeFixed, describe(k, d, WorldJointFrame{}));
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->interaction->active, 0);
    d->wakeUp(kDefaultWakeCounter);
    EXPECT_EQ(joint->interaction->active, 1);
    EXPECT_EQ(d->counters[kJointInteractionCounter], 1u);
    // The kinematic body turning dynamic leaves no side fixed: still bound, still counted once.
    k->setKinematic(false);
    EXPECT_EQ(joint->interaction->active, 1);
    EXPECT_EQ(k->counters[kJointInteractionCounter], 1u);
    EXPECT_EQ(d->counters[kJointInteractionCounter], 1u);
}

// ---- the projection pass ----

// A joint that asks for projection and notes each body it is asked to project, in order.
class NotingJoint final : public JointCore {
public:
    NotingJoint(RigidBodyCore* first, RigidBodyCore* second,
                std::vector<std::pair<const JointCore*, const RigidBodyCore*>>& log)
        : JointCore(first, second), noted(log) {}
    bool projectsBodies() const override { return asks; }
    void projectBody(RigidBodyCore* body) override { noted.emplace_back(this, body); }
    bool asks = true;
    std::vector<std::pair<const JointCore*, const RigidBodyCore*>>& noted;
};

struct ProjectionTreeCase {
    const char* name;
    uint32_t seed;
    int bodies;
};

class ProjectionScene : public CoreJointTestScene {
protected:
    void TearDown() override {
        for (NotingJoint* joint : noting) {
            joint->~NotingJoint();
            physicsFree(joint);
        }
        noting.clear();
        CoreJointTestScene::TearDown();
    }
    NotingJoint* addNoting(RigidBodyCore* a, RigidBodyCore* b) {
        void* memory = physicsAllocate(sizeof(NotingJoint), 0);
        auto* joint = new (memory) NotingJoint(a, b, log);
        noting.push_back(joint);
        stepScene->addJoint(joint);
        return joint;
    }
    std::vector<NotingJoint*> noting;
    std::vector<std::pair<const JointCore*, const RigidBodyCore*>> log;
};

class JointTreeProjectionTest : public ProjectionScene,
                                public testing::WithParamInterface<ProjectionTreeCase> {};
using JointTreeSceneTest = ProjectionScene;

TEST_P(JointTreeProjectionTest, EveryJointedBodyIsProjectedOnceAStepAfterItsParent) {
    const ProjectionTreeCase& c = GetParam();
    makeStepScene(Vector3{0, 0, 0});
    std::mt19937 random(c.seed);
    // A random tree hung from the world: body i joins a random earlier body (body 0 the world). The
    // joints are made leaves first, so that the scene's joint list (newest first) runs root to leaves
    // only by chance.
    std::vector<RigidBodyCore*> bodies;
    std::vector<int> parentOf;
    for (int i = 0; i < c.bodies; ++i) {
        bodies.push_back(makePoint(Vector3{float(i), 0, 0}, 1.0f, 0.1f));
        parentOf.push_back(i == 0 ? -1 : int(random() % uint32_t(i)));
    }
    std::map<const JointCore*, const RigidBodyCore*> childOf;
    for (int i = c.bodies - 1; i >= 0; --i) {
        RigidBodyCore* parent = parentOf[size_t(i)] < 0 ? nullptr : bodies[size_t(parentOf[size_t(i)])];
        NotingJoint* joint = addNoting(parent, bodies[size_t(i)]);
        childOf[joint] = bodies[size_t(i)];
    }
    // A grouping joint makes the island want its trees.
    noting.back()->setGroupingFlag(1);
    stepOnce(1.0f / 60.0f);
    ASSERT_EQ(log.size(), size_t(c.bodies)) << "every body once";
    std::map<const RigidBodyCore*, size_t> projectedAt;
    for (size_t k = 0; k < log.size(); ++k) {
        // Each joint projects the body it reaches, the child of its pair.
        EXPECT_EQ(log[k].second, childOf.at(log[k].first));
        EXPECT_TRUE(projectedAt.emplace(log[k].second, k).second);
    }
    for (int i = 1; i < c.bodies; ++i) {
        EXPECT_LT(projectedAt.at(bodies[size_t(parentOf[size_t(i)])]), projectedAt.at(bodies[size_t(i)]))
            << "body " << i;
    }
    log.clear();
    stepOnce(1.0f / 60.0f);
    EXPECT_EQ(log.size(), size_t(c.bodies)) << "and again the next step";
}

const ProjectionTreeCase kProjectionTreeCases[] = {
    {"Pair", 1, 2},
    {"SmallTree", 7, 6},
    {"WideTree", 11, 20},
    {"LargeTree", 23, 50},
};

INSTANTIATE_TEST_SUITE_P(Trees, JointTreeProjectionTest, testing::ValuesIn(kProjectionTreeCases),
                         [](const testing::TestParamInfo<ProjectionTreeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(JointTreeSceneTest, AChainHungFromTheWorldIsProjectedFromTheTopDown) {
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* a = makePoint(Vector3{0, -1, 0}, 1.0f, 0.1f);
    RigidBodyCore* b = makePoint(Vector3{0, -2, 0}, 1.0f, 0.1f);
    NotingJoint* j1 = addNoting(nullptr, a);
    NotingJoint* j2 = addNoting(a, b);
    j1->setGroupingFlag(1);
    stepOnce(1.0f / 60.0f);
    using Entry = std::pair<const JointCore*, const RigidBodyCore*>;
    EXPECT_EQ(log, (std::vector<Entry>{{j1, a}, {j2, b}}));
}

struct FixedSidesCase {
    const char* name;
    Side sides[2];
    bool asks;
    bool expectProjected;
};

class FixedSidesProjectionTest : public ProjectionScene,
                                 public testing::WithParamInterface<FixedSidesCase> {};

TEST_P(FixedSidesProjectionTest, ANodeProjectsThroughItsJointOnlyWhenASideMovesAndTheJointAsks) {
    const FixedSidesCase& c = GetParam();
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* bodies[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        if (c.sides[i] != Side::World) {
            BodyCoreDescriptor descriptor =
                boxBodyDescriptor(Vector3{0.1f, 0.1f, 0.1f}, Vector3{float(i), 0, 0}, 1.0f);
            if (c.sides[i] == Side::Kinematic) {
                descriptor.flags |= kBodyKinematic;
            }
            bodies[i] = makeBody(descriptor);
        }
    }
    void* memory = physicsAllocate(sizeof(NotingJoint), 0);
    auto* joint = new (memory) NotingJoint(bodies[0], bodies[1], log);
    noting.push_back(joint);
    joint->asks = c.asks;
    // A root reached through the joint, with a child through the same joint.
    RigidBodyCore* reached = bodies[1] != nullptr ? bodies[1] : bodies[0];
    JointTreeNode root(nullptr, reached, joint);
    JointTreeNode child(&root, reached, joint);
    root.projectSubtree();
    EXPECT_EQ(log.size(), c.expectProjected ? 2u : 0u);
}

const FixedSidesCase kFixedSidesCases[] = {
    {"DynamicDynamic", {Side::Dynamic, Side::Dynamic}, true, true},
    {"WorldDynamic", {Side::World, Side::Dynamic}, true, true},
    {"KinematicDynamic", {Side::Kinematic, Side::Dynamic}, true, true},
    {"KinematicKinematic", {Side::Kinematic, Side::Kinematic}, true, false},
    {"WorldKinematic", {Side::World, Side::Kinematic}, true, false},
    {"DynamicDynamicNotAsking", {Side::Dynamic, Side::Dynamic}, false, false},
};

INSTANTIATE_TEST_SUITE_P(Sides, FixedSidesProjectionTest, testing::ValuesIn(kFixedSidesCases),
                         [](const testing::TestParamInfo<FixedSidesCase>& info) {
                             return std::string(info.param.name);
                         });

class HingeTreeProjectionTest : public CoreJointTestScene, public testing::WithParamInterface<uint32_t> {};

TEST_P(HingeTreeProjectionTest, AStretchedProjectingHingeIsPulledBackByTheStepsTreePass) {
    const uint32_t mode = GetParam();
    const float limit = 0.01f;
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* bob = makePoint(Vector3{0.5f, 0, 0}, 1.0f, 0.1f);
    HingeCoreDescriptor record;
    record.projectionMode = mode;
    record.projectionDistance = limit;
    auto* hinge = join<HingeCoreJoint>(kJointTypeHinge, describe(nullptr, bob, WorldJointFrame{}), &record);
    ASSERT_NE(hinge, nullptr);
    stepOnce(1.0f / 60.0f);
    // Pulled 3 m out along y: the joint's anchor on the body is then 3 m from the world's.
    bob->setMassPose(bob->massPose.rotation, Vector3{0.5f, 3.0f, 0});
    stepOnce(1.0f / 60.0f);
    const Vector3 a = hinge->anchorSeparation(hinge->getLocalAnchor(0), hinge->getLocalAnchor(1));
    if (mode != 0) {
        EXPECT_LE(a.length(), limit + 1e-4f);
    } else {
        // The solver alone leaves most of the stretch for later steps.
        EXPECT_GT(a.length(), 10 * limit);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HingeTreeProjectionTest, testing::Values(0u, 1u, 2u));

// ---- drawing ----

class LineRecorder final : public DebugRenderer {
public:
    struct Line {
        Vector3 start;
        Vector3 end;
        uint32_t colour;
    };
    void addLine(const Vector3& start, const Vector3& end, uint32_t colour) override {
        lines.push_back({start, end, colour});
    }
    void addCircle(uint32_t, const Matrix3x4&, uint32_t, float, bool) override {}
    std::vector<Line> lines;
};

TEST_F(JointTreeSceneTest, ATreeDrawsAxesAtItsTopBodyAndALineToEachChild) {
    makeStepScene(Vector3{0, 0, 0});
    ASSERT_TRUE(setSdkParameter(kSdkParameterVisualizationScale, 2.0f));
    ASSERT_TRUE(setSdkParameter(kSdkParameterBodyDebugLines, 0.25f));
    RigidBodyCore* a = makePoint(Vector3{1, 2, 3}, 1.0f, 0.1f);
    RigidBodyCore* b = makePoint(Vector3{1, 0, 3}, 1.0f, 0.1f);
    RigidBodyCore* c = makePoint(Vector3{4, 2, 3}, 1.0f, 0.1f);
    JointTreeNode root(nullptr, a, nullptr);
    JointTreeNode first(&root, b, nullptr);
    JointTreeNode second(&root, c, nullptr);
    LineRecorder recorder;
    root.drawDebug(recorder);
    setSdkParameter(kSdkParameterVisualizationScale,
                    getSdkParameterTable().defaults[kSdkParameterVisualizationScale]);
    setSdkParameter(kSdkParameterBodyDebugLines,
                    getSdkParameterTable().defaults[kSdkParameterBodyDebugLines]);
    ASSERT_EQ(recorder.lines.size(), 5u);
    // The unturned top body's axes, each 0.25 x 2 long.
    const Vector3 ends[3] = {{1.5f, 2, 3}, {1, 2.5f, 3}, {1, 2, 3.5f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(recorder.lines[size_t(i)].colour, kJointTreeAxisColour);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(recorder.lines[size_t(i)].start[k], a->massPose.position[k]);
            EXPECT_FLOAT_EQ(recorder.lines[size_t(i)].end[k], ends[i][k]);
        }
    }
    // Then the children, newest first, each a line from the parent's body.
    const RigidBodyCore* children[2] = {c, b};
    for (int i = 0; i < 2; ++i) {
        const LineRecorder::Line& line = recorder.lines[size_t(3 + i)];
        EXPECT_EQ(line.colour, kJointTreeLinkColour);
        EXPECT_EQ(line.start.x, a->massPose.position.x);
        EXPECT_EQ(line.end.x, children[i]->massPose.position.x);
        EXPECT_EQ(line.end.y, children[i]->massPose.position.y);
    }
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
