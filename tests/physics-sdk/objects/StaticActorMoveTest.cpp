// A static actor moved after it is made (setWorldPose, setWorldPosition, setWorldOrientation) through the
// real SDK root and scene: its box stops a falling sphere at the new height, whether the move comes before
// the first step or after the box is already in the broad phase; a box moved out from under a sphere no
// longer stops it; a ray and an overlap find the moved box at its new place and not at its old, before and
// after a step; and a box turned in place turns the face a sphere rolls on (the sphere keeps its radius
// from the tilted face and runs downhill).
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/simulation/SceneQueries.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace vireo::physicssdk {

// Which of the actor's pose setters carries the static actor to its new place.
enum class StaticMoveSetter { Pose, Position };

namespace {

constexpr float kStaticMoveStep = 1.0f / 60.0f;
constexpr float kStaticMoveGravity = -9.81f;
// The distance a resting contact may sink into or float above its support.
constexpr float kStaticMoveContactTolerance = 0.02f;
constexpr float kStaticMoveBallRadius = 0.25f;
// The ground box's half extents: a wide, thin slab.
const Vector3 kStaticMoveSlab{2.0f, 0.5f, 2.0f};
// The scene core's default material coefficients: dynamic friction, static friction, restitution.
constexpr uint32_t kStaticMoveDynamicFriction = 0;
constexpr uint32_t kStaticMoveStaticFriction = 1;
constexpr uint32_t kStaticMoveRestitution = 2;

Matrix3x4 staticMovePose(const Vector3& position, const Quaternion& rotation = {0, 0, 0, 1}) {
    Matrix3x4 pose;
    pose.rotation.fromQuaternion(rotation);
    pose.translation = position;
    return pose;
}

// Collects every batch of an overlap.
class StaticMoveOverlapReport final : public ShapeOverlapReport {
public:
    bool onShapes(uint32_t count, void* const* shapes) override {
        found.insert(found.end(), shapes, shapes + count);
        return true;
    }
    std::vector<void*> found;
};

void moveStaticActor(PhysicsActor& actor, StaticMoveSetter setter, const Vector3& position) {
    if (setter == StaticMoveSetter::Pose) {
        actor.setWorldPose(staticMovePose(position));
    } else {
        actor.setWorldPosition(position);
    }
}

} // namespace

class StaticActorMoveTest : public SdkSceneFixture {
protected:
    SdkScene* makeScene() {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kStaticMoveGravity, 0.0f);
        SdkScene* scene = createScene(descriptor);
        if (scene != nullptr) {
            MaterialCore* material = scene->getLowLevelScene()->getMaterial(0);
            material->setCoefficient(kStaticMoveDynamicFriction, 0.5f);
            material->setCoefficient(kStaticMoveStaticFriction, 0.5f);
            material->setCoefficient(kStaticMoveRestitution, 0.0f);
        }
        return scene;
    }
    static PhysicsActor* addStaticSlab(SdkScene* scene, const Vector3& position,
                                       const Vector3& halfExtents = kStaticMoveSlab) {
        BoxShapeDescriptor box;
        box.dimensions = halfExtents;
        ActorDescriptor actor;
        actor.worldPose = staticMovePose(position);
        actor.shapes.pushBack(&box);
        return scene->createActor(actor);
    }
    static PhysicsActor* addBall(SdkScene* scene, const Vector3& position) {
        SphereShapeDescriptor sphere;
        sphere.radius = kStaticMoveBallRadius;
        BodyDescriptor body;
        ActorDescriptor actor;
        actor.worldPose = staticMovePose(position);
        actor.shapes.pushBack(&sphere);
        actor.body = &body;
        actor.density = 1.0f;
        return scene->createActor(actor);
    }
    static Vector3 positionOf(const PhysicsActor* actor) {
        Vector3 out;
        actor->getWorldPosition(out);
        return out;
    }
    static void steps(SdkScene* scene, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            stepScene(scene, kStaticMoveStep);
        }
    }
};

struct StaticMoveCase {
    const char* name;
    StaticMoveSetter setter;
    uint32_t stepsBeforeMove; // 0: moved before the scene ever stepped with it
};

void PrintTo(const StaticMoveCase& c, std::ostream* out) {
    *out << c.name;
}

class StaticActorMoveUpTest : public StaticActorMoveTest,
                              public testing::WithParamInterface<StaticMoveCase> {};

TEST_P(StaticActorMoveUpTest, ABoxMovedUpUnderAFallingSphereStopsItAtTheNewHeight) {
    const StaticMoveCase c = GetParam();
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    PhysicsActor* slab = addStaticSlab(scene, Vector3{0.0f, -10.0f, 0.0f});
    ASSERT_NE(slab, nullptr);
    PhysicsActor* ball = addBall(scene, Vector3{0.3f, 1.5f, -0.2f});
    ASSERT_NE(ball, nullptr);
    steps(scene, c.stepsBeforeMove);
    const size_t reportsBefore = reportCount();
    moveStaticActor(*slab, c.setter, Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_EQ(reportCount(), reportsBefore + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorWarning) << "a static actor moved warns";
    steps(scene, 180);
    const Vector3 rest = positionOf(ball);
    EXPECT_NEAR(rest.y, kStaticMoveSlab.y + kStaticMoveBallRadius, kStaticMoveContactTolerance)
        << "the ball rests on the top face at its new height";
    EXPECT_NEAR(rest.x, 0.3f, kStaticMoveContactTolerance);
    EXPECT_NEAR(rest.z, -0.2f, kStaticMoveContactTolerance);
}

INSTANTIATE_TEST_SUITE_P(Setters, StaticActorMoveUpTest,
                         testing::Values(StaticMoveCase{"PoseBeforeAnyStep", StaticMoveSetter::Pose, 0},
                                         StaticMoveCase{"PositionBeforeAnyStep", StaticMoveSetter::Position,
                                                        0},
                                         StaticMoveCase{"PoseAfterSteps", StaticMoveSetter::Pose, 5},
                                         StaticMoveCase{"PositionAfterSteps", StaticMoveSetter::Position, 5}),
                         [](const testing::TestParamInfo<StaticMoveCase>& info) { return info.param.name; });

TEST_F(StaticActorMoveTest, ABoxMovedAwayFromUnderAFallingSphereNoLongerStopsIt) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    PhysicsActor* slab = addStaticSlab(scene, Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(slab, nullptr);
    const float startHeight = 1.0f;
    PhysicsActor* ball = addBall(scene, Vector3{0.0f, startHeight, 0.0f});
    ASSERT_NE(ball, nullptr);
    // Both are in the broad phase, the ball still in the air.
    steps(scene, 2);
    ASSERT_GT(positionOf(ball).y, kStaticMoveSlab.y + kStaticMoveBallRadius + 0.1f);
    slab->setWorldPosition(Vector3{40.0f, 0.0f, 0.0f});
    const uint32_t fallSteps = 60;
    steps(scene, fallSteps);
    // Free fall from rest for the whole second: y0 - g t^2 / 2 with t counted from the start, less a
    // generous allowance for the integrator's step error.
    const float t = static_cast<float>(fallSteps + 2) * kStaticMoveStep;
    const float freeFall = startHeight + 0.5f * kStaticMoveGravity * t * t;
    EXPECT_NEAR(positionOf(ball).y, freeFall, 0.2f) << "nothing is left where the box was";
    EXPECT_NEAR(positionOf(ball).x, 0.0f, kStaticMoveContactTolerance);
}

TEST_F(StaticActorMoveTest, RaysAndOverlapsFindAMovedBoxAtItsNewPlaceAndNotAtItsOld) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    const Vector3 oldPlace{0.0f, -10.0f, 0.0f};
    const Vector3 newPlace{6.0f, 2.0f, -3.0f};
    PhysicsActor* slab = addStaticSlab(scene, oldPlace);
    ASSERT_NE(slab, nullptr);
    PhysicsShape* box = slab->getShapes()[0];
    // Downward rays from 5 above each place; the top face is half a height above the centre.
    const auto rayAbove = [&](const Vector3& place, RaycastHit& hit) {
        const Ray ray{Vector3{place.x, place.y + 5.0f, place.z}, Vector3{0.0f, -1.0f, 0.0f}};
        return scene->raycastClosestShape(ray, kQueryAllShapes, hit, ~0u, 20.0f, kHitPrimitiveFields, nullptr,
                                          nullptr);
    };
    const auto overlapAt = [&](const Vector3& place, bool exact) {
        StaticMoveOverlapReport report;
        scene->overlapSphereShapes(BoundingSphere{place, 0.2f}, kQueryAllShapes, 0, nullptr, &report, ~0u,
                                   nullptr, exact);
        return report.found;
    };
    steps(scene, 1);
    RaycastHit before;
    ASSERT_NE(rayAbove(oldPlace, before), nullptr);
    ASSERT_EQ(before.shape, box) << "the queries report the application's shape";
    slab->setWorldPosition(newPlace);
    // Asked right after the move, and again after the scene stepped with it.
    for (uint32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "before a step" : "after a step");
        RaycastHit hit;
        EXPECT_EQ(rayAbove(newPlace, hit), box);
        EXPECT_NEAR(hit.distance, 5.0f - kStaticMoveSlab.y, 1e-4f);
        EXPECT_NEAR(hit.impactPoint.y, newPlace.y + kStaticMoveSlab.y, 1e-4f);
        RaycastHit stale;
        EXPECT_EQ(rayAbove(oldPlace, stale), nullptr);
        for (bool exact : {false, true}) {
            EXPECT_EQ(overlapAt(newPlace, exact), std::vector<void*>{box}) << "exact " << exact;
            EXPECT_TRUE(overlapAt(oldPlace, exact).empty()) << "exact " << exact;
        }
        steps(scene, 1);
    }
}

TEST_F(StaticActorMoveTest, ABoxTurnedInPlaceTurnsTheFaceASphereRollsOn) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    const Vector3 wide{6.0f, 0.5f, 6.0f};
    PhysicsActor* slab = addStaticSlab(scene, Vector3{0.0f, 0.0f, 0.0f}, wide);
    ASSERT_NE(slab, nullptr);
    PhysicsActor* ball = addBall(scene, Vector3{0.0f, 1.5f, 0.0f});
    ASSERT_NE(ball, nullptr);
    steps(scene, 2);
    // A turn about z: the top face rises towards +x, so downhill is -x.
    const float angle = 0.35f;
    const Quaternion turn{0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle)};
    Matrix3x3 orientation;
    orientation.fromQuaternion(turn);
    slab->setWorldOrientation(orientation);
    steps(scene, 90);
    // The turned top face: normal R (0, 1, 0) at half the box's height from its centre at the origin.
    const Vector3 normal{-std::sin(angle), std::cos(angle), 0.0f};
    const Vector3 centre = positionOf(ball);
    const float aboveFace = normal.x * centre.x + normal.y * centre.y + normal.z * centre.z - wide.y;
    EXPECT_NEAR(aboveFace, kStaticMoveBallRadius, kStaticMoveContactTolerance)
        << "the ball keeps its radius from the tilted face";
    EXPECT_LT(centre.x, -0.3f) << "the ball runs downhill along the turned face";
    EXPECT_NEAR(centre.z, 0.0f, kStaticMoveContactTolerance);
}

} // namespace vireo::physicssdk
