// The interaction manager fed by a scene core's real step: 1,000 random spheres and boxes, each on its own
// body, moved for 200 steps; after every step the manager's interactions equal the brute-force set of
// shape pairs whose world boxes overlap, and the pair reports (touch found, still touching, touch lost)
// equal what a brute-force set of exactly overlapping shape pairs gives against the previous step's. A
// released shape takes its interactions with it; every scene the SDK creates has its interaction manager,
// freed with the scene. A pile at rest keeps its touches and reports step after step while its shapes'
// placement stamps stand still (what lets the link keep its overlap answers), and a sleeping box moved by a
// pose set, or by its shape's local pose, is tested again: its touch goes and comes back with its reports;
// so is a sleeping box's pair with a kinematic box driven against it and back, and a sleeping pair's
// touch follows the filter's answer when the joint-collision switch changes.
// The filter's answer a pair keeps from step to step goes with what the filter reads beyond the two shapes:
// a joint between their bodies, its collision flag, its removal and the SDK's joint-collision switch.
//
// Positions are multiples of 1/64 and sizes sit between those steps (sphere radii 1/512 past one, box half
// extents 1/256 past one), so no pair lies on the boundary of either test and the float answers are exact.
// Boxes stay axis-aligned: each step sets every body's pose and zero velocities before it steps.
#include "../scenecore/SceneStepTestScene.h"
#include "physics-sdk/objects/InteractionSceneLink.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/SceneDescriptor.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/ShapePairDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace vireo::physicssdk::api::interactiontest {

namespace {

using geometrytest::SceneStepTestScene;

constexpr int kSceneShapes = 1000;
constexpr int kSceneSteps = 200;
constexpr double kSceneGrid = 1.0 / 64.0;
constexpr int kSceneCells = 12 * 64; // the world is 12 units wide
constexpr float kSceneStep = 1.0f / 60.0f;
constexpr uint32_t kSceneEvents = kPairEventTouchFound | kPairEventTouching | kPairEventTouchLost;

struct ModelShape {
    bool sphere;
    double half[3]; // radius in all three for a sphere
    int cell[3];    // position in grid steps
    double centre(int axis) const { return cell[axis] * kSceneGrid; }
};

// Brute force over a sweep of the x intervals: pairs whose world boxes overlap.
std::set<std::pair<int, int>> modelBoxPairs(const std::vector<ModelShape>& shapes) {
    std::vector<int> order(shapes.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    const auto low = [&](int i) { return shapes[i].centre(0) - shapes[i].half[0]; };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return low(a) < low(b); });
    std::set<std::pair<int, int>> pairs;
    for (size_t i = 0; i < order.size(); ++i) {
        const ModelShape& a = shapes[order[i]];
        for (size_t j = i + 1; j < order.size() && low(order[j]) <= a.centre(0) + a.half[0]; ++j) {
            const ModelShape& b = shapes[order[j]];
            bool overlap = true;
            for (int axis = 0; axis < 3 && overlap; ++axis) {
                overlap = std::abs(a.centre(axis) - b.centre(axis)) <= a.half[axis] + b.half[axis];
            }
            if (overlap) {
                pairs.insert(std::minmax(order[i], order[j]));
            }
        }
    }
    return pairs;
}

// The exact overlap of two shapes of the model: centre distance, the sphere's distance to the box, or the
// boxes' overlap on the three axes (axis-aligned boxes whose world boxes overlap do overlap).
bool modelShapesOverlap(const ModelShape& a, const ModelShape& b) {
    if (!a.sphere && !b.sphere) {
        return true;
    }
    if (a.sphere && b.sphere) {
        double d2 = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const double d = a.centre(axis) - b.centre(axis);
            d2 += d * d;
        }
        const double r = a.half[0] + b.half[0];
        return d2 <= r * r;
    }
    const ModelShape& sphere = a.sphere ? a : b;
    const ModelShape& box = a.sphere ? b : a;
    double d2 = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const double outside = std::abs(sphere.centre(axis) - box.centre(axis)) - box.half[axis];
        d2 += outside > 0 ? outside * outside : 0.0;
    }
    return d2 <= sphere.half[0] * sphere.half[0];
}

class CollectingReports final : public PairReportCallback {
public:
    void onPairReport(const PairReport& report, uint32_t events) override {
        const auto key = std::minmax(report.actorA, report.actorB);
        for (uint32_t event : {kPairEventTouchFound, kPairEventTouching, kPairEventTouchLost}) {
            if ((events & event) != 0) {
                EXPECT_TRUE(seen[event].insert(key).second) << "one report per pair and step";
            }
        }
    }
    std::map<uint32_t, std::set<std::pair<uint32_t, uint32_t>>> seen;
};

class InteractionSceneTest : public SceneStepTestScene {
protected:
    void makeShapes(std::mt19937& random) {
        std::uniform_int_distribution<int> size(8, 40);
        std::uniform_int_distribution<int> cell(0, kSceneCells);
        std::bernoulli_distribution sphere(0.5);
        for (int i = 0; i < kSceneShapes; ++i) {
            ModelShape shape;
            shape.sphere = sphere(random);
            for (int axis = 0; axis < 3; ++axis) {
                shape.cell[axis] = cell(random);
                shape.half[axis] = shape.sphere ? size(random) * kSceneGrid + 1.0 / 512.0
                                                : size(random) * kSceneGrid + 1.0 / 256.0;
            }
            if (shape.sphere) {
                shape.half[1] = shape.half[2] = shape.half[0];
            }
            const Vector3 half{float(shape.half[0]), float(shape.half[1]), float(shape.half[2])};
            RigidBodyCore* body = makeBody(boxBodyDescriptor(half, positionOf(shape), 1.0f));
            ShapeCore* made = nullptr;
            if (shape.sphere) {
                ShapeCreationRecord record;
                record.kind = kShapeSphere;
                record.body = body;
                record.radius = half.x;
                made = static_cast<ShapeCore*>(stepScene->createShape(record));
                if (made != nullptr) {
                    madeShapes.push_back(made);
                }
            } else {
                made = makeBoxShape(body, half);
            }
            ASSERT_NE(made, nullptr);
            made->getOwner()->reportFlags = kSceneEvents;
            model.push_back(shape);
            bodies.push_back(body);
            shapes.push_back(made);
        }
    }
    static Vector3 positionOf(const ModelShape& shape) {
        return {float(shape.centre(0)), float(shape.centre(1)), float(shape.centre(2))};
    }
    // Every body takes a random walk of at most 8 grid steps per axis, stays in the world and at rest.
    void moveShapes(std::mt19937& random) {
        std::uniform_int_distribution<int> walk(-8, 8);
        for (size_t i = 0; i < model.size(); ++i) {
            for (int& c : model[i].cell) {
                c = std::clamp(c + walk(random), 0, kSceneCells);
            }
            RigidPose pose;
            pose.set(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, positionOf(model[i]));
            bodies[i]->setGlobalPose(pose);
            bodies[i]->setLinearVelocity({0.0f, 0.0f, 0.0f});
            bodies[i]->setAngularVelocity({0.0f, 0.0f, 0.0f});
        }
    }
    std::set<std::pair<int, int>> managerPairs(InteractionSceneLink& link) {
        std::map<const InteractionElement*, int> indexOf;
        for (size_t i = 0; i < shapes.size(); ++i) {
            if (const InteractionElement* element = link.elementOf(shapes[i])) {
                indexOf[element] = static_cast<int>(i);
            }
        }
        std::set<std::pair<int, int>> pairs;
        InteractionManager& manager = link.getManager();
        for (uint32_t kind : {kInteractionContact, kInteractionNoContact, kInteractionVolume,
                              kInteractionTrigger, kInteractionFiltered}) {
            for (uint32_t i = 0; i < manager.interactionCount(kind); ++i) {
                const ElementInteraction* interaction = manager.interactionAt(kind, i);
                const auto a = indexOf.find(interaction->elementA());
                const auto b = indexOf.find(interaction->elementB());
                EXPECT_TRUE(a != indexOf.end() && b != indexOf.end());
                if (a != indexOf.end() && b != indexOf.end()) {
                    EXPECT_TRUE(pairs.insert(std::minmax(a->second, b->second)).second)
                        << "one interaction per pair";
                }
            }
        }
        return pairs;
    }
    uint32_t actorIdOf(int shape) const { return shapes[shape]->getOwner()->actorId; }

    std::vector<ModelShape> model;
    std::vector<RigidBodyCore*> bodies;
    std::vector<ShapeCore*> shapes;
};

TEST_F(InteractionSceneTest, InteractionsAndPairReportsEqualABruteForceOverlapSetEachStep) {
    makeStepScene(Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(stepScene, nullptr);
    std::mt19937 random(109);
    makeShapes(random);
    ASSERT_NE(installInteractionSceneLink(stepScene), nullptr);
    InteractionSceneLink& link = *interactionSceneLinkOf(stepScene);
    CollectingReports reports;
    link.setReportCallback(&reports);
    std::set<std::pair<uint32_t, uint32_t>> touchingBefore;
    size_t touchesSeen = 0;
    for (int step = 0; step < kSceneSteps; ++step) {
        moveShapes(random);
        reports.seen.clear();
        stepOnce(kSceneStep);
        const std::set<std::pair<int, int>> boxPairs = modelBoxPairs(model);
        ASSERT_EQ(managerPairs(link), boxPairs) << "step " << step;
        std::set<std::pair<uint32_t, uint32_t>> touching;
        for (const auto& [a, b] : boxPairs) {
            if (modelShapesOverlap(model[a], model[b])) {
                touching.insert(std::minmax(actorIdOf(a), actorIdOf(b)));
            }
        }
        std::set<std::pair<uint32_t, uint32_t>> found;
        std::set<std::pair<uint32_t, uint32_t>> still;
        std::set<std::pair<uint32_t, uint32_t>> lost;
        for (const auto& pair : touching) {
            (touchingBefore.count(pair) != 0 ? still : found).insert(pair);
        }
        for (const auto& pair : touchingBefore) {
            if (touching.count(pair) == 0) {
                lost.insert(pair);
            }
        }
        ASSERT_EQ(reports.seen[kPairEventTouchFound], found) << "step " << step;
        ASSERT_EQ(reports.seen[kPairEventTouching], still) << "step " << step;
        ASSERT_EQ(reports.seen[kPairEventTouchLost], lost) << "step " << step;
        touchesSeen += touching.size();
        touchingBefore = std::move(touching);
    }
    EXPECT_GT(touchesSeen, size_t{kSceneSteps} * 100) << "the scene is crowded enough to test something";
}

TEST_F(InteractionSceneTest, AReleasedShapeTakesItsInteractionsWithIt) {
    makeStepScene(Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(stepScene, nullptr);
    RigidBodyCore* first = makeBox({0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, 1.0f);
    RigidBodyCore* second = makeBox({0.5f, 0.5f, 0.5f}, {0.75f, 0.0f, 0.0f}, 1.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(installInteractionSceneLink(stepScene), nullptr);
    InteractionSceneLink& link = *interactionSceneLinkOf(stepScene);
    stepOnce(kSceneStep);
    InteractionManager& manager = link.getManager();
    ASSERT_EQ(manager.interactionCount(kInteractionNoContact), 1u);
    ShapeCore* released = madeShapes.back();
    madeShapes.pop_back();
    released->release();
    EXPECT_EQ(manager.interactionCount(kInteractionNoContact), 0u);
    EXPECT_EQ(link.elementOf(released), nullptr);
    released->~ShapeCore();
    physicsFree(released);
    stepOnce(kSceneStep);
    EXPECT_EQ(manager.liveInteractions(), 0u);
}

TEST_F(InteractionSceneTest, FilterAndReportSettingsChangedBetweenStepsRefilterTheInteractions) {
    makeStepScene(Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(stepScene, nullptr);
    makeBox({0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, 1.0f);
    makeBox({0.5f, 0.5f, 0.5f}, {0.75f, 0.0f, 0.0f}, 1.0f);
    ASSERT_EQ(madeShapes.size(), 2u);
    ASSERT_NE(installInteractionSceneLink(stepScene), nullptr);
    InteractionSceneLink& link = *interactionSceneLinkOf(stepScene);
    InteractionManager& manager = link.getManager();
    CollectingReports reports;
    link.setReportCallback(&reports);
    const auto kindNow = [&]() -> int {
        ElementInteraction* found =
            manager.findInteraction(link.elementOf(madeShapes[0]), link.elementOf(madeShapes[1]));
        return found != nullptr ? static_cast<int>(found->kind()) : -1;
    };
    stepOnce(kSceneStep);
    EXPECT_EQ(kindNow(), int(kInteractionNoContact));
    EXPECT_TRUE(reports.seen.empty()) << "no actor asks for reports yet";

    madeShapes[1]->setGroup(1);
    stepScene->setGroupCollisionFlag(0, 1, false);
    stepOnce(kSceneStep);
    EXPECT_EQ(kindNow(), int(kInteractionFiltered)) << "the two groups no longer collide";
    stepScene->setGroupCollisionFlag(0, 1, true);
    stepOnce(kSceneStep);
    EXPECT_EQ(kindNow(), int(kInteractionNoContact));

    madeShapes[0]->setFlags(madeShapes[0]->shapeFlags | kShapeFlagTriggers);
    stepOnce(kSceneStep);
    EXPECT_EQ(kindNow(), int(kInteractionTrigger));
    madeShapes[0]->setFlags(madeShapes[0]->shapeFlags & ~kShapeFlagTriggers);
    stepOnce(kSceneStep);
    EXPECT_EQ(kindNow(), int(kInteractionNoContact));

    madeShapes[0]->getOwner()->reportFlags = kSceneEvents;
    stepOnce(kSceneStep);
    const auto key = std::minmax(madeShapes[0]->getOwner()->actorId, madeShapes[1]->getOwner()->actorId);
    EXPECT_EQ(reports.seen[kPairEventTouchFound].count(key), 1u) << "the pair reports once it is asked to";
}

TEST_F(InteractionSceneTest, AKeptFilterAnswerFollowsTheJointsAndTheSwitchTheFilterReads) {
    const float switchBefore = getSdkParameter(kSdkParameterJointCollision);
    makeStepScene(Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(stepScene, nullptr);
    makeBox({0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, 1.0f);
    makeBox({0.5f, 0.5f, 0.5f}, {0.75f, 0.0f, 0.0f}, 1.0f);
    ASSERT_EQ(madeShapes.size(), 2u);
    ASSERT_NE(installInteractionSceneLink(stepScene), nullptr);
    InteractionSceneLink& link = *interactionSceneLinkOf(stepScene);
    InteractionManager& manager = link.getManager();
    const auto touchingNow = [&] {
        stepOnce(kSceneStep);
        ElementInteraction* found =
            manager.findInteraction(link.elementOf(madeShapes[0]), link.elementOf(madeShapes[1]));
        return found != nullptr && found->kind() == kInteractionNoContact &&
               static_cast<NoContactInteraction*>(found)->isTouching();
    };
    ASSERT_TRUE(setSdkParameter(kSdkParameterJointCollision, 1.0f));
    EXPECT_TRUE(touchingNow());
    EXPECT_TRUE(touchingNow()) << "the kept answer";
    // A joint without collision between the two bodies: the filter refuses the pair while the switch is on.
    JointCoreDescriptor descriptor;
    descriptor.bodies[0] = madeShapes[0]->body;
    descriptor.bodies[1] = madeShapes[1]->body;
    auto joint = std::make_unique<JointCore>(descriptor);
    stepScene->addJoint(joint.get());
    EXPECT_FALSE(touchingNow()) << "a joint without collision was added";
    ASSERT_TRUE(setSdkParameter(kSdkParameterJointCollision, 0.0f));
    EXPECT_TRUE(touchingNow()) << "the switch is off";
    ASSERT_TRUE(setSdkParameter(kSdkParameterJointCollision, 1.0f));
    EXPECT_FALSE(touchingNow()) << "the switch is on again";
    joint->setJointFlags(kJointFlagsCollision);
    EXPECT_TRUE(touchingNow()) << "the joint lets its bodies collide";
    joint->setJointFlags(0);
    EXPECT_FALSE(touchingNow());
    stepScene->removeJoint(joint.get());
    EXPECT_TRUE(touchingNow()) << "the joint is gone";
    setSdkParameter(kSdkParameterJointCollision, switchBefore);
}

// A column of three boxes on a static ground box, stepped until every box sleeps, reporting every event.
class SleepingPileTest : public SceneStepTestScene {
protected:
    static constexpr int kColumn = 3;
    static constexpr int kStepsToSleep = 400;
    static constexpr float kHalf = 0.5f;
    // Apart, yet within the broad phase's reach of the box below.
    static constexpr float kLift = 0.02f;

    void SetUp() override {
        SceneStepTestScene::SetUp();
        makeStepScene(Vector3{0.0f, -9.81f, 0.0f});
        ASSERT_NE(stepScene, nullptr);
        ground = makeStaticBox({5.0f, kHalf, 5.0f}, {0.0f, -kHalf, 0.0f});
        for (int i = 0; i < kColumn; ++i) {
            boxes.push_back(
                makeBox({kHalf, kHalf, kHalf}, {0.0f, kHalf + 2 * kHalf * float(i), 0.0f}, 1.0f, true));
            ASSERT_NE(boxes.back(), nullptr);
            madeShapes.back()->getOwner()->reportFlags = kSceneEvents;
        }
        ASSERT_NE(installInteractionSceneLink(stepScene), nullptr);
        link = interactionSceneLinkOf(stepScene);
        link->setReportCallback(&reports);
        for (int step = 0; step < kStepsToSleep && !allAsleep(); ++step) {
            stepReported();
        }
        ASSERT_TRUE(allAsleep()) << "the column comes to rest";
        // A few steps asleep: the pairs' last tests are of the resting column (a body's pose is counted
        // once more in the step it falls asleep).
        for (int step = 0; step < 5; ++step) {
            stepReported();
        }
    }
    bool allAsleep() const {
        return std::none_of(boxes.begin(), boxes.end(),
                            [](const RigidBodyCore* body) { return body->isAwake(); });
    }
    ShapeCore* shapeOf(int box) const { return madeShapes[1 + box]; }
    // The touching bit of every collision interaction against a fresh overlap test of its two shapes; every
    // neighbouring pair of the column still has its interaction (the broad phase still pairs them).
    void expectTouchesAsTestedNow(const char* when) {
        InteractionManager& manager = link->getManager();
        ASSERT_EQ(manager.interactionCount(kInteractionNoContact), uint32_t{kColumn}) << when;
        for (uint32_t i = 0; i < manager.interactionCount(kInteractionNoContact); ++i) {
            auto* interaction =
                static_cast<CollisionInteraction*>(manager.interactionAt(kInteractionNoContact, i));
            auto* a = static_cast<ShapeCore*>(interaction->elementA()->core);
            auto* b = static_cast<ShapeCore*>(interaction->elementB()->core);
            const TriggerTest test = getShapePairDispatch().triggerTests[shapePairSlot(kShapeBox, kShapeBox)];
            ASSERT_NE(test, nullptr);
            EXPECT_EQ(interaction->isTouching(), test(a, b, nullptr, nullptr)) << when;
        }
    }
    // The actor pair of two neighbouring boxes of the column (-1: the ground).
    std::pair<uint32_t, uint32_t> actorPair(int lower, int upper) const {
        const ShapeCore* below = lower < 0 ? ground : shapeOf(lower);
        return std::minmax(below->getOwner()->actorId, shapeOf(upper)->getOwner()->actorId);
    }
    std::set<std::pair<uint32_t, uint32_t>> columnPairs() const {
        std::set<std::pair<uint32_t, uint32_t>> pairs;
        for (int i = 0; i < kColumn; ++i) {
            pairs.insert(actorPair(i - 1, i));
        }
        return pairs;
    }
    void stepReported() {
        reports.seen.clear();
        stepOnce(kSceneStep);
    }

    ShapeCore* ground = nullptr;
    std::vector<RigidBodyCore*> boxes;
    InteractionSceneLink* link = nullptr;
    CollectingReports reports;
};

TEST_F(SleepingPileTest, AnUnchangedSleepingPileKeepsItsTouchesAndReportsEveryStep) {
    std::vector<uint32_t> stamps;
    std::vector<RigidPose> poses;
    for (int i = 0; i < kColumn; ++i) {
        stamps.push_back(shapeOf(i)->placementStamp());
        poses.push_back(boxes[i]->getPose());
    }
    for (int step = 0; step < 50; ++step) {
        stepReported();
        expectTouchesAsTestedNow("resting");
        EXPECT_EQ(reports.seen[kPairEventTouching], columnPairs()) << "step " << step;
        EXPECT_TRUE(reports.seen[kPairEventTouchFound].empty());
        EXPECT_TRUE(reports.seen[kPairEventTouchLost].empty());
        for (int i = 0; i < kColumn; ++i) {
            EXPECT_EQ(shapeOf(i)->placementStamp(), stamps[i]) << "nothing moved box " << i;
            EXPECT_EQ(std::memcmp(&boxes[i]->getPose(), &poses[i], sizeof(RigidPose)), 0) << "box " << i;
        }
    }
    EXPECT_TRUE(allAsleep());
}

// The top box turned a quarter of a right angle about z stands on a corner: its world box still meets the
// box below (the pair stays), while the shapes touch or not as its corner presses into the top face or stays
// above it. Each move is a pose set (or the shape's local pose) on the sleeping body.
TEST_F(SleepingPileTest, ASleepingBoxMovedWithoutWakingIsTestedAgainAndReportsItsTouches) {
    const int top = kColumn - 1;
    const float reach = kHalf * std::sqrt(2.0f); // the corner's distance from the centre
    const float face = 2 * kHalf * float(top);   // the top face of the box below
    const Quaternion turned{0.0f, 0.0f, 0.38268343f, 0.92387953f};
    const auto placeTop = [&](float x, float y) {
        RigidPose pose;
        pose.set(turned, {x, y, 0.0f});
        boxes[top]->setGlobalPose(pose);
    };
    const std::set<std::pair<uint32_t, uint32_t>> topPair{actorPair(top - 1, top)};

    // Off the edge: the corner is 0.4 past the box below on both axes, 0.11 away along the diagonal.
    const uint32_t before = shapeOf(top)->placementStamp();
    placeTop(kHalf + 0.4f, face + 0.4f);
    EXPECT_NE(shapeOf(top)->placementStamp(), before);
    stepReported();
    EXPECT_FALSE(boxes[top]->isAwake()) << "a pose set leaves the body asleep";
    expectTouchesAsTestedNow("off the edge");
    EXPECT_EQ(reports.seen[kPairEventTouchLost], topPair);
    EXPECT_EQ(reports.seen[kPairEventTouching].count(*topPair.begin()), 0u);

    // On its corner, 0.05 into the face below.
    placeTop(0.0f, face + reach - 0.05f);
    stepReported();
    expectTouchesAsTestedNow("on its corner");
    EXPECT_EQ(reports.seen[kPairEventTouchFound], topPair);

    // The shape's own local pose carries it back off the edge: the world offset from the corner pose to the
    // off-edge one, turned into the body's frame (a turn the other way about z).
    const float dx = kHalf + 0.4f, dy = 0.4f - (reach - 0.05f);
    const float c = std::sqrt(0.5f);
    shapeOf(top)->setLocalPosition({c * (dx + dy), c * (dy - dx), 0.0f});
    stepReported();
    expectTouchesAsTestedNow("shape moved off the edge");
    EXPECT_EQ(reports.seen[kPairEventTouchLost], topPair);
}

// A kinematic box turned an eighth about z rests beside the sleeping column's top box, its lower left edge
// above the top face: its world box meets the top box's (the broad phase pairs them) while the shapes stay
// apart. Driven 0.3 towards the column (its edge then cuts the top box's corner) and back, each step the
// pair's touching bit is that of a fresh test of the two shapes as they stood when the step began, and so
// are the column's own pairs'.
TEST_F(SleepingPileTest, AKinematicBoxDrivenAgainstTheSleepingColumnIsTestedAgainEachStep) {
    const int top = kColumn - 1;
    const float height = kHalf + 2 * kHalf * float(top); // the top box's centre
    // Apart: along the lower left edge, x <= 0.5 needs t <= 0.207, y <= the top face needs t >= 0.3.
    const Vector3 apart{1.0f, height + kHalf + 0.3f, 0.0f};
    const Vector3 against{0.7f, apart.y, 0.0f};
    RigidBodyCore* pusher = makeBox({kHalf, kHalf, kHalf}, apart, 1.0f);
    ASSERT_NE(pusher, nullptr);
    ShapeCore* pusherShape = madeShapes.back();
    RigidPose pose;
    pose.set(Quaternion{0.0f, 0.0f, 0.38268343f, 0.92387953f}, apart);
    pusher->setGlobalPose(pose);
    pusher->setKinematic(true);
    InteractionManager& manager = link->getManager();
    const TriggerTest test = getShapePairDispatch().triggerTests[shapePairSlot(kShapeBox, kShapeBox)];
    ASSERT_NE(test, nullptr);
    // The pass that sets the touching bits runs before the step moves the bodies: each step's bits are those
    // of fresh overlap tests of the shapes as they stood when it began. One step, checked so; true when the
    // pusher's pair with the top box touches.
    using ShapePairKey = std::pair<const ShapeCore*, const ShapeCore*>;
    const auto keyOf = [](const ShapeCore* a, const ShapeCore* b) {
        return a < b ? ShapePairKey{a, b} : ShapePairKey{b, a};
    };
    const auto stepTested = [&](const char* when) {
        std::map<ShapePairKey, bool> before;
        for (uint32_t i = 0; i < manager.interactionCount(kInteractionNoContact); ++i) {
            auto* interaction =
                static_cast<CollisionInteraction*>(manager.interactionAt(kInteractionNoContact, i));
            auto* a = static_cast<ShapeCore*>(interaction->elementA()->core);
            auto* b = static_cast<ShapeCore*>(interaction->elementB()->core);
            before[keyOf(a, b)] = test(a, b, nullptr, nullptr);
        }
        stepReported();
        bool pusherTouches = false;
        for (uint32_t i = 0; i < manager.interactionCount(kInteractionNoContact); ++i) {
            auto* interaction =
                static_cast<CollisionInteraction*>(manager.interactionAt(kInteractionNoContact, i));
            const ShapePairKey key = keyOf(static_cast<ShapeCore*>(interaction->elementA()->core),
                                           static_cast<ShapeCore*>(interaction->elementB()->core));
            const auto found = before.find(key);
            if (found != before.end()) {
                EXPECT_EQ(interaction->isTouching(), found->second) << when;
            }
            const bool pusherPair = key == keyOf(pusherShape, shapeOf(top));
            pusherTouches = pusherTouches || (pusherPair && interaction->isTouching());
        }
        return pusherTouches;
    };
    for (int step = 0; step < 3; ++step) {
        stepReported();
    }
    EXPECT_FALSE(stepTested("beside")) << "the pusher starts apart from the top box";
    ASSERT_NE(link->elementOf(pusherShape), nullptr) << "the broad phase pairs the pusher";
    ASSERT_NE(manager.findInteraction(link->elementOf(pusherShape), link->elementOf(shapeOf(top))), nullptr)
        << "the broad phase pairs the pusher with the top box";
    EXPECT_TRUE(allAsleep());
    pusher->setKinematicTargetPosition(against);
    bool touched = false;
    for (int step = 0; step < 3; ++step) {
        touched = stepTested("driven in") || touched;
    }
    EXPECT_TRUE(touched) << "the driven box reaches the top box";
    pusher->setKinematicTargetPosition(apart);
    bool stillTouching = true;
    for (int step = 0; step < 3; ++step) {
        stillTouching = stepTested("driven back");
    }
    EXPECT_FALSE(stillTouching) << "the driven box leaves the top box";
}

// A joint without collision between the column's two lower boxes, then the SDK's joint-collision switch
// turned on and off while the column sleeps: nothing moves, yet each step the two boxes' pair touches as the
// filter now answers.
TEST_F(SleepingPileTest, TheSleepingColumnsPairsFollowTheFilterSwitchOnTheNextStep) {
    const float switchBefore = getSdkParameter(kSdkParameterJointCollision);
    ASSERT_TRUE(setSdkParameter(kSdkParameterJointCollision, 0.0f));
    JointCoreDescriptor descriptor;
    descriptor.bodies[0] = boxes[0];
    descriptor.bodies[1] = boxes[1];
    auto joint = std::make_unique<JointCore>(descriptor);
    stepScene->addJoint(joint.get());
    for (int step = 0; step < kStepsToSleep && (step < 5 || !allAsleep()); ++step) {
        stepReported();
    }
    ASSERT_TRUE(allAsleep()) << "the joined column comes to rest";
    for (int step = 0; step < 5; ++step) {
        stepReported();
    }
    InteractionManager& manager = link->getManager();
    const auto lowerPairTouches = [&] {
        stepReported();
        ElementInteraction* found =
            manager.findInteraction(link->elementOf(shapeOf(0)), link->elementOf(shapeOf(1)));
        return found != nullptr && found->kind() == kInteractionNoContact &&
               static_cast<NoContactInteraction*>(found)->isTouching();
    };
    EXPECT_TRUE(lowerPairTouches()) << "the switch is off";
    ASSERT_TRUE(setSdkParameter(kSdkParameterJointCollision, 1.0f));
    EXPECT_FALSE(lowerPairTouches()) << "the switch is on: the joint keeps its bodies from colliding";
    EXPECT_FALSE(lowerPairTouches());
    EXPECT_TRUE(allAsleep()) << "nothing woke the column";
    ASSERT_TRUE(setSdkParameter(kSdkParameterJointCollision, 0.0f));
    EXPECT_TRUE(lowerPairTouches()) << "the switch is off again";
    stepScene->removeJoint(joint.get());
    setSdkParameter(kSdkParameterJointCollision, switchBefore);
}

TEST_F(InteractionSceneTest, EverySceneTheSdkCreatesFeedsAnInteractionManagerFreedWithTheScene) {
    // A first scene leaves the root's scene list behind.
    root->releaseScene(root->createScene(SceneDescriptor()));
    const size_t before = allocator.liveBlocks();
    SdkScene* scene = root->createScene(SceneDescriptor());
    ASSERT_NE(scene, nullptr);
    InteractionSceneLink* link = interactionSceneLinkOf(scene->getLowLevelScene());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getManager().liveInteractions(), 0u);
    // The scene object holds the same manager.
    EXPECT_EQ(scene->getInteractionManager(), &link->getManager());
    root->releaseScene(scene);
    EXPECT_EQ(allocator.liveBlocks(), before);
}

} // namespace

} // namespace vireo::physicssdk::api::interactiontest
