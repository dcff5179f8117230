// The trigger and contact reports a scene hands the report objects installed on it, through the real SDK
// root and scene: a ball dropped on a static box, for each report-flag setting of the actor group pair,
// gives the started, continues and ended events the flags ask for (started once when it lands, continues
// on every later step while it lies there, ended once when it is lifted away), each started and continues
// report naming the two actors with a contact stream whose points lie on the box's top face with a
// vertical normal and whose references name the two shapes; a ball falling through a trigger box enters
// once, stays while it is inside and leaves once, on the steps whose starting poses overlap, in the primary
// scene and in an actor compartment alike; an actor
// released while touching, and a shape released inside a trigger, give no further report (nothing of
// theirs is read again); a report installed over a sleeping scene hears its pairs start, then continue on
// every step; a change of the report flags (a group pair's, an actor pair's, an actor's group) over a
// resting scene is heard on the next step; a step that runs no sub-step reports nothing.
#include "physics-sdk/objects/Compartment.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/public/SceneReports.h"
#include "physics-sdk/public/SceneSubSteps.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

namespace vireo::physicssdk {

namespace {

constexpr float kReportSceneStep = 1.0f / 60.0f;
constexpr float kReportSceneGravity = -9.81f;
constexpr float kReportBallRadius = 0.25f;
// The top face of the static box the ball lands on.
constexpr float kReportBoxTop = 1.5f;
constexpr float kReportPointTolerance = 0.05f;
constexpr uint16_t kReportBallGroup = 1;
constexpr uint16_t kReportGroundGroup = 0;

// One point of a contact stream, read by the test's own walk of the layout.
struct ReadPoint {
    const void* shapes[2];
    Vector3 position;
    Vector3 normal;
};

// The points of a stream; false when its counts run past its words.
bool readReportStream(const ContactPair& pair, std::vector<ReadPoint>& out) {
    const uint32_t* w = pair.stream;
    const uint32_t n = pair.streamWordCount;
    if (n == 0) {
        return true;
    }
    uint32_t at = 1;
    for (uint32_t p = 0; p < w[0]; ++p) {
        if (at + kContactStreamPairHeadWords > n) {
            return false;
        }
        const void* shapes[2] = {readContactShapeReference(w + at), readContactShapeReference(w + at + 2)};
        const uint32_t flags = w[at + 4] >> kContactPairFlagShift;
        const uint32_t patches = w[at + 4] & kContactPairPatchCountMask;
        at += kContactStreamPairHeadWords;
        for (uint32_t q = 0; q < patches; ++q) {
            if (at + kContactStreamPatchHeadWords > n) {
                return false;
            }
            Vector3 normal;
            std::memcpy(&normal, w + at, sizeof(normal));
            const uint32_t points = w[at + 3];
            at += kContactStreamPatchHeadWords;
            for (uint32_t k = 0; k < points; ++k) {
                if (at + kContactStreamPointWords > n) {
                    return false;
                }
                ReadPoint point{{shapes[0], shapes[1]}, {}, normal};
                std::memcpy(&point.position, w + at, sizeof(point.position));
                const uint32_t separation = w[at + 3];
                at += kContactStreamPointWords;
                at += (flags & kContactPairPointForces) != 0 ? 1 : 0;
                if ((flags & kContactPairFeatures) != 0) {
                    at += (separation & kContactSeparationWideFeatures) != 0 ? 2 : 1;
                }
                out.push_back(point);
            }
        }
    }
    return at == n;
}

struct ContactRecord {
    PhysicsActor* actors[2];
    uint32_t events;
    std::vector<ReadPoint> points;
    bool streamWhole;
};

class RecordingContactReport final : public PhysicsContactReport {
public:
    void onContactPair(const ContactPair& pair, uint32_t events) override {
        ContactRecord record{{pair.actors[0], pair.actors[1]}, events, {}, false};
        record.streamWhole = readReportStream(pair, record.points);
        step.push_back(record);
    }
    std::vector<ContactRecord> step;
};

struct TriggerRecordSeen {
    PhysicsShape* trigger;
    PhysicsShape* other;
    uint32_t status;
};

class RecordingTriggerReport final : public PhysicsTriggerReport {
public:
    void triggerEvent(PhysicsShape* trigger, PhysicsShape* other, uint32_t status) override {
        step.push_back({trigger, other, status});
    }
    std::vector<TriggerRecordSeen> step;
};

Matrix3x4 reportScenePose(const Vector3& position) {
    Matrix3x4 pose;
    pose.rotation.fromQuaternion(Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
    pose.translation = position;
    return pose;
}

} // namespace

class SceneReportDeliveryTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kReportSceneGravity, 0.0f);
        scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
    }
    PhysicsActor* addActor(const Vector3& position, ShapeDescriptor& shape, bool dynamic, uint16_t group) {
        ActorDescriptor actor;
        actor.worldPose = reportScenePose(position);
        actor.shapes.pushBack(&shape);
        actor.compartment = actorCompartment;
        BodyDescriptor body;
        if (dynamic) {
            actor.body = &body;
            actor.density = 1.0f;
        }
        PhysicsActor* made = scene->createActor(actor);
        if (made != nullptr) {
            made->setActorGroup(group);
        }
        return made;
    }
    PhysicsActor* addBall(const Vector3& position, uint32_t shapeFlags = 0) {
        SphereShapeDescriptor sphere;
        sphere.radius = kReportBallRadius;
        sphere.flags |= shapeFlags;
        return addActor(position, sphere, true, kReportBallGroup);
    }
    PhysicsActor* addStaticBox(const Vector3& position, const Vector3& halfExtents, uint32_t shapeFlags = 0) {
        BoxShapeDescriptor box;
        box.dimensions = halfExtents;
        box.flags |= shapeFlags;
        return addActor(position, box, false, kReportGroundGroup);
    }
    void setGroupFlags(uint32_t flags) {
        scene->setActorGroupPairFlags(kReportBallGroup, kReportGroundGroup, flags);
        scene->setActorGroupPairFlags(kReportGroundGroup, kReportBallGroup, flags);
    }
    void step() { stepScene(scene, kReportSceneStep); }
    void triggerFallThrough();
    // Two balls set on the box with the report installed, stepped until both sleep.
    void restTwoBallsOnTheBox(PhysicsContactReport& report, PhysicsActor*& ground,
                              PhysicsActor* (&balls)[2]) {
        ground = addStaticBox({0.0f, 1.0f, 0.0f}, {2.0f, 0.5f, 2.0f});
        balls[0] = addBall({-1.0f, kReportBoxTop + kReportBallRadius, 0.0f});
        balls[1] = addBall({1.0f, kReportBoxTop + kReportBallRadius, 0.0f});
        ASSERT_NE(ground, nullptr);
        ASSERT_NE(balls[0], nullptr);
        ASSERT_NE(balls[1], nullptr);
        scene->setContactReport(&report);
        for (int i = 0; i < 120; ++i) {
            step();
        }
        ASSERT_TRUE(balls[0]->isSleeping() && balls[1]->isSleeping()) << "both come to rest";
    }
    // Whether the record is of the pair of a and b, in either order.
    static bool isPairOf(const ContactRecord& record, const PhysicsActor* a, const PhysicsActor* b) {
        return (record.actors[0] == a && record.actors[1] == b) ||
               (record.actors[0] == b && record.actors[1] == a);
    }
    // The compartment new actors go into (null: the primary scene).
    void* actorCompartment = nullptr;
    static Vector3 positionOf(const PhysicsActor* actor) {
        Vector3 out;
        actor->getWorldPosition(out);
        return out;
    }

    SdkScene* scene = nullptr;
};

struct ContactFlagsCase {
    const char* name;
    uint32_t flags;
};

void PrintTo(const ContactFlagsCase& c, std::ostream* out) {
    *out << c.name;
}

class SceneContactReportTest : public SceneReportDeliveryTest,
                               public testing::WithParamInterface<ContactFlagsCase> {};

TEST_P(SceneContactReportTest, ABallLandingLyingAndLiftedGivesTheEventsItsFlagsAskFor) {
    const uint32_t flags = GetParam().flags;
    setGroupFlags(flags);
    PhysicsActor* ground = addStaticBox({0.0f, 1.0f, 0.0f}, {2.0f, 0.5f, 2.0f});
    PhysicsActor* ball = addBall({0.5f, 2.5f, 0.3f});
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ball, nullptr);
    RecordingContactReport report;
    scene->setContactReport(&report);
    EXPECT_EQ(scene->getContactReport(), &report);
    PhysicsShape* shapes[2] = {ball->getShapes()[0], ground->getShapes()[0]};

    // The step each event was seen in: started while falling or on landing, then one report per step.
    int startedAt = -1;
    int continues = 0;
    int reportsSeen = 0;
    constexpr int kLyingSteps = 180;
    for (int i = 0; i < kLyingSteps; ++i) {
        report.step.clear();
        step();
        for (const ContactRecord& record : report.step) {
            ++reportsSeen;
            EXPECT_TRUE((record.actors[0] == ball && record.actors[1] == ground) ||
                        (record.actors[0] == ground && record.actors[1] == ball));
            EXPECT_EQ(record.events & ~flags, 0u) << "only what the flags ask for";
            EXPECT_EQ(record.events & kContactEventEnded, 0u) << "step " << i;
            EXPECT_TRUE(record.streamWhole);
            if ((record.events & kContactEventStarted) != 0) {
                EXPECT_EQ(startedAt, -1) << "started once";
                startedAt = i;
                EXPECT_FALSE(record.points.empty()) << "a landing has points";
            }
            if ((record.events & kContactEventContinues) != 0) {
                ++continues;
            }
            for (const ReadPoint& point : record.points) {
                EXPECT_NEAR(point.position.y, kReportBoxTop, kReportPointTolerance);
                EXPECT_NEAR(std::fabs(point.normal.y), 1.0f, 1e-4f);
                EXPECT_TRUE((point.shapes[0] == shapes[0] && point.shapes[1] == shapes[1]) ||
                            (point.shapes[0] == shapes[1] && point.shapes[1] == shapes[0]));
            }
        }
    }
    EXPECT_NEAR(positionOf(ball).y, kReportBoxTop + kReportBallRadius, kReportPointTolerance) << "it lies";
    const bool wantsStarted = (flags & kContactEventStarted) != 0;
    const bool wantsContinues = (flags & kContactEventContinues) != 0;
    if (wantsStarted) {
        EXPECT_GE(startedAt, 0);
    }
    if (wantsContinues) {
        // Touching from some step on, and reported on every step after it: the first touching step is
        // the one after the last step without a report.
        EXPECT_GT(continues, 0);
        EXPECT_EQ(reportsSeen, continues + (wantsStarted ? 1 : 0));
    } else {
        EXPECT_EQ(continues, 0);
        EXPECT_EQ(reportsSeen, wantsStarted ? 1 : 0);
    }

    // Lifted far above the box: one ended report without points, then nothing.
    ball->setWorldPosition({0.5f, 10.0f, 0.3f});
    report.step.clear();
    step();
    if ((flags & kContactEventEnded) != 0) {
        ASSERT_EQ(report.step.size(), 1u);
        EXPECT_EQ(report.step[0].events, kContactEventEnded);
        EXPECT_TRUE(report.step[0].points.empty());
        EXPECT_TRUE(report.step[0].streamWhole);
    } else {
        EXPECT_TRUE(report.step.empty());
    }
    report.step.clear();
    step();
    EXPECT_TRUE(report.step.empty());
}

INSTANTIATE_TEST_SUITE_P(Flags, SceneContactReportTest,
                         testing::Values(ContactFlagsCase{"None", 0u}, ContactFlagsCase{"StartAndEnd", 6u},
                                         ContactFlagsCase{"StartEndAndContinues", 14u},
                                         ContactFlagsCase{"ContinuesOnly", 8u},
                                         ContactFlagsCase{"StartOnly", 2u}),
                         [](const testing::TestParamInfo<ContactFlagsCase>& info) {
                             return info.param.name;
                         });

TEST_F(SceneReportDeliveryTest, AnActorReleasedWhileTouchingGivesNoFurtherReport) {
    setGroupFlags(kContactEventsAll);
    ASSERT_NE(addStaticBox({0.0f, 1.0f, 0.0f}, {2.0f, 0.5f, 2.0f}), nullptr);
    PhysicsActor* ball = addBall({0.0f, 1.5f + kReportBallRadius, 0.0f});
    ASSERT_NE(ball, nullptr);
    RecordingContactReport report;
    scene->setContactReport(&report);
    for (int i = 0; i < 10; ++i) {
        step();
    }
    ASSERT_FALSE(report.step.empty()) << "touching";
    scene->releaseActor(ball);
    report.step.clear();
    step();
    step();
    EXPECT_TRUE(report.step.empty());
}

// Two balls lie on the box until they sleep; a report installed then hears both pairs start, then continue
// step after step, and after one ball is released only the other.
TEST_F(SceneReportDeliveryTest, AReportInstalledOverARestingSceneHearsItsPairsStartThenContinue) {
    setGroupFlags(kContactEventsAll);
    PhysicsActor* ground = nullptr;
    PhysicsActor* balls[2] = {};
    RecordingContactReport first;
    restTwoBallsOnTheBox(first, ground, balls);
    if (HasFatalFailure()) {
        return;
    }
    // The events each ball's pair with the ground was reported with in the last step.
    const auto eventsOf = [&](const RecordingContactReport& report, const PhysicsActor* ball) {
        uint32_t events = 0;
        for (const ContactRecord& record : report.step) {
            events |= isPairOf(record, ball, ground) ? record.events : 0u;
        }
        return events;
    };
    RecordingContactReport second;
    scene->setContactReport(&second);
    for (int i = 0; i < 5; ++i) {
        second.step.clear();
        step();
        const uint32_t expected = i == 0 ? kContactEventStarted : kContactEventContinues;
        EXPECT_EQ(second.step.size(), 2u) << "step " << i;
        EXPECT_EQ(eventsOf(second, balls[0]), expected) << "step " << i;
        EXPECT_EQ(eventsOf(second, balls[1]), expected) << "step " << i;
    }
    scene->releaseActor(balls[0]);
    second.step.clear();
    step();
    ASSERT_EQ(second.step.size(), 1u);
    EXPECT_EQ(eventsOf(second, balls[1]), kContactEventContinues);
}

// Two balls lie asleep on the box with no report flags between their groups: nothing is reported. Each
// change of what the flags ask for is heard on the next step of the resting scene: the group pair's flags,
// one ball moved to a group that asks for nothing, the flags of one actor pair, and the group pair's flags
// taken back.
TEST_F(SceneReportDeliveryTest, ReportFlagsChangedOverARestingSceneAreHeardOnTheNextStep) {
    constexpr uint16_t kQuietGroup = 2;
    PhysicsActor* ground = nullptr;
    PhysicsActor* balls[2] = {};
    RecordingContactReport report;
    restTwoBallsOnTheBox(report, ground, balls);
    if (HasFatalFailure()) {
        return;
    }
    // Which balls' pairs with the ground one step reports as continuing.
    const auto continuing = [&]() {
        report.step.clear();
        step();
        std::vector<bool> heard(2, false);
        for (const ContactRecord& record : report.step) {
            EXPECT_EQ(record.events, kContactEventContinues);
            for (int b = 0; b < 2; ++b) {
                heard[b] = heard[b] || isPairOf(record, balls[b], ground);
            }
        }
        return heard;
    };
    EXPECT_EQ(continuing(), std::vector<bool>({false, false}));
    EXPECT_EQ(continuing(), std::vector<bool>({false, false}));
    setGroupFlags(kContactEventContinues);
    EXPECT_EQ(continuing(), std::vector<bool>({true, true}));
    EXPECT_EQ(continuing(), std::vector<bool>({true, true}));
    balls[0]->setActorGroup(kQuietGroup);
    EXPECT_EQ(continuing(), std::vector<bool>({false, true}));
    EXPECT_EQ(continuing(), std::vector<bool>({false, true}));
    scene->setActorPairFlags(balls[0], ground, kContactEventContinues);
    EXPECT_EQ(continuing(), std::vector<bool>({true, true}));
    setGroupFlags(0);
    EXPECT_EQ(continuing(), std::vector<bool>({true, false}));
    scene->setActorPairFlags(balls[0], ground, 0);
    EXPECT_EQ(continuing(), std::vector<bool>({false, false}));
}

void SceneReportDeliveryTest::triggerFallThrough() {
    constexpr Vector3 kHalf{1.0f, 0.5f, 1.0f};
    PhysicsActor* box = addStaticBox({0.0f, 0.0f, 0.0f}, kHalf, kShapeFlagTriggers);
    PhysicsActor* ball = addBall({0.0f, 1.5f, 0.0f});
    ASSERT_NE(box, nullptr);
    ASSERT_NE(ball, nullptr);
    RecordingTriggerReport report;
    scene->setTriggerReport(&report);
    EXPECT_EQ(scene->getTriggerReport(), &report);
    std::vector<uint32_t> statuses;
    std::vector<bool> overlapped;
    for (int i = 0; i < 90; ++i) {
        // The overlap test sees the poses at the step's start.
        overlapped.push_back(std::fabs(positionOf(ball).y) < kHalf.y + kReportBallRadius);
        report.step.clear();
        step();
        ASSERT_LE(report.step.size(), 1u);
        statuses.push_back(report.step.empty() ? 0u : report.step[0].status);
        if (!report.step.empty()) {
            EXPECT_EQ(report.step[0].trigger, box->getShapes()[0]);
            EXPECT_EQ(report.step[0].other, ball->getShapes()[0]);
        }
    }
    ASSERT_LT(positionOf(ball).y, -kHalf.y - kReportBallRadius) << "it fell through";
    // Every overlapping step reports enter (the first) or stay; the step after the last one leaves.
    bool inside = false;
    int enters = 0;
    int leaves = 0;
    for (size_t i = 0; i < statuses.size(); ++i) {
        if (overlapped[i]) {
            EXPECT_EQ(statuses[i], inside ? kTriggerStatusStay : kTriggerStatusEnter) << "step " << i;
            enters += inside ? 0 : 1;
            inside = true;
        } else {
            EXPECT_EQ(statuses[i], inside ? kTriggerStatusLeave : 0u) << "step " << i;
            leaves += inside ? 1 : 0;
            inside = false;
        }
    }
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
    scene->setTriggerReport(nullptr);
}

TEST_F(SceneReportDeliveryTest, ABallFallingThroughATriggerEntersStaysAndLeavesOnTheStepsItOverlaps) {
    for (const bool inCompartment : {false, true}) {
        SCOPED_TRACE(inCompartment ? "in an actor compartment" : "in the primary scene");
        if (inCompartment) {
            SceneDescriptor descriptor;
            descriptor.gravity.set(0.0f, kReportSceneGravity, 0.0f);
            scene = createScene(descriptor);
            ASSERT_NE(scene, nullptr);
            CompartmentDescriptor compartment;
            compartment.type = kCompartmentTypeActors;
            actorCompartment = scene->createCompartment(compartment);
            ASSERT_NE(actorCompartment, nullptr);
        }
        triggerFallThrough();
    }
}

TEST_F(SceneReportDeliveryTest, AShapeReleasedInsideATriggerGivesNoFurtherReport) {
    scene->setGravity({0.0f, 0.0f, 0.0f});
    ASSERT_NE(addStaticBox({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, kShapeFlagTriggers), nullptr);
    PhysicsActor* ball = addBall({0.0f, 0.0f, 0.0f});
    ASSERT_NE(ball, nullptr);
    RecordingTriggerReport report;
    scene->setTriggerReport(&report);
    step();
    ASSERT_EQ(report.step.size(), 1u);
    EXPECT_EQ(report.step[0].status, kTriggerStatusEnter);
    ball->releaseShape(*ball->getShapes()[0]);
    report.step.clear();
    step();
    step();
    EXPECT_TRUE(report.step.empty());
}

TEST_F(SceneReportDeliveryTest, AStepWithoutSubStepsReportsNothing) {
    scene->setGravity({0.0f, 0.0f, 0.0f});
    ASSERT_NE(addStaticBox({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, kShapeFlagTriggers), nullptr);
    ASSERT_NE(addBall({0.0f, 0.0f, 0.0f}), nullptr);
    RecordingTriggerReport report;
    scene->setTriggerReport(&report);
    // Fixed sub-steps of a second: a sixtieth of a second runs none.
    scene->setStepTiming(1.0f, 8, kSubStepMethodFixed);
    step();
    EXPECT_TRUE(report.step.empty());
    stepScene(scene, 1.0f);
    ASSERT_EQ(report.step.size(), 1u);
    EXPECT_EQ(report.step[0].status, kTriggerStatusEnter);
}

} // namespace vireo::physicssdk
