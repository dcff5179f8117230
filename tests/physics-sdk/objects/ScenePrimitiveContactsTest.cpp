// Round and flat shapes touching through the real SDK root and scene (actors made by createActor,
// stepped by simulate and the blocking fetch): a sphere dropped on the descriptor's ground plane rests at
// its radius within the contact tolerance, falls asleep and is named once by actorsSlept; a table of
// shapes set down on the ground plane (a sphere, a capsule lying along x, a unit box) each rest at the
// height of their closed form without turning and sleep; a sphere dropped on a static box rests on its
// top face, also when the box was moved after it was made (a table of the shape's pose setters, on a
// static actor and on a body); a sphere at the centre of walled bounds stays put and one thrown at each
// wall stays inside; and a heap of spheres, capsules and boxes falling onto the plane gives actors
// bit-equal after every step stepped on the caller's thread and with four built-in workers; actor and shape
// pair flags reaching the scene core (read back as the scene core's rule gives them), their refusals with
// code 1 (the same actor or shape twice, an actor of another scene, shape flags above 1), and overlapping
// balls whose actor pair or shape pair is ignored staying where they are while an unflagged pair pushes
// apart.
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

namespace vireo::physicssdk {

namespace {

constexpr float kPrimitiveSceneStep = 1.0f / 60.0f;
constexpr float kPrimitiveSceneGravity = -9.81f;
// The distance a resting contact may sink into or float above its support.
constexpr float kPrimitiveSceneContactTolerance = 0.02f;
// The scene core's default material coefficients: dynamic friction, static friction, restitution.
constexpr uint32_t kPrimitiveSceneDynamicFriction = 0;
constexpr uint32_t kPrimitiveSceneStaticFriction = 1;
constexpr uint32_t kPrimitiveSceneRestitution = 2;

class PrimitiveSleepRecorder final : public SceneStepNotifier {
public:
    bool jointBroken(float, PhysicsJoint*) override { return false; }
    void actorsWoke(PhysicsActor* const*, uint32_t) override {}
    void actorsSlept(PhysicsActor* const* actors, uint32_t count) override {
        slept.emplace_back(actors, actors + count);
    }
    std::vector<std::vector<PhysicsActor*>> slept;
};

Matrix3x4 primitiveScenePose(const Vector3& position, const Quaternion& rotation = {0, 0, 0, 1}) {
    Matrix3x4 pose;
    pose.rotation.fromQuaternion(rotation);
    pose.translation = position;
    return pose;
}

} // namespace

class ScenePrimitiveContactsTest : public SdkSceneFixture {
protected:
    SdkScene* makeScene(bool groundPlane) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kPrimitiveSceneGravity, 0.0f);
        descriptor.addGroundPlane = groundPlane ? 1 : 0;
        SdkScene* scene = createScene(descriptor);
        if (scene != nullptr) {
            MaterialCore* material = scene->getLowLevelScene()->getMaterial(0);
            material->setCoefficient(kPrimitiveSceneDynamicFriction, 0.5f);
            material->setCoefficient(kPrimitiveSceneStaticFriction, 0.5f);
            material->setCoefficient(kPrimitiveSceneRestitution, 0.0f);
        }
        return scene;
    }
    // An actor of one shape: dynamic of density 1 with a body, static without.
    static PhysicsActor* addActor(SdkScene* scene, const Matrix3x4& pose, ShapeDescriptor& shape,
                                  bool dynamic) {
        ActorDescriptor actor;
        actor.worldPose = pose;
        actor.shapes.pushBack(&shape);
        BodyDescriptor body;
        if (dynamic) {
            actor.body = &body;
            actor.density = 1.0f;
        }
        return scene->createActor(actor);
    }
    static Vector3 positionOf(const PhysicsActor* actor) {
        Vector3 out;
        actor->getWorldPosition(out);
        return out;
    }
};

TEST_F(ScenePrimitiveContactsTest, ASphereDroppedOnTheGroundPlaneRestsAtItsRadiusSleepsAndIsNamedOnce) {
    SdkScene* scene = makeScene(true);
    ASSERT_NE(scene, nullptr);
    PrimitiveSleepRecorder recorder;
    scene->setStepNotifier(&recorder);
    const float radius = 0.5f;
    SphereShapeDescriptor sphere;
    sphere.radius = radius;
    PhysicsActor* ball = addActor(scene, primitiveScenePose(Vector3{1.0f, 3.0f, -2.0f}), sphere, true);
    ASSERT_NE(ball, nullptr);
    uint32_t steps = 0;
    for (; steps < 600 && recorder.slept.empty(); ++steps) {
        stepScene(scene, kPrimitiveSceneStep);
    }
    ASSERT_EQ(recorder.slept.size(), 1u) << "still awake at height " << positionOf(ball).y;
    ASSERT_EQ(recorder.slept[0].size(), 1u);
    EXPECT_EQ(recorder.slept[0][0], ball);
    EXPECT_TRUE(ball->isSleeping());
    const Vector3 rest = positionOf(ball);
    EXPECT_NEAR(rest.y, radius, kPrimitiveSceneContactTolerance);
    EXPECT_NEAR(rest.x, 1.0f, kPrimitiveSceneContactTolerance)
        << "a ball dropped straight down stays over its place";
    EXPECT_NEAR(rest.z, -2.0f, kPrimitiveSceneContactTolerance);
    for (uint32_t i = 0; i < 60; ++i) {
        stepScene(scene, kPrimitiveSceneStep);
    }
    EXPECT_EQ(recorder.slept.size(), 1u) << "a sleeping body is reported once";
    EXPECT_NEAR(positionOf(ball).y, radius, kPrimitiveSceneContactTolerance);
}

struct PrimitiveRestCase {
    const char* name;
    int32_t kind;
    float size;   // sphere and capsule radius, box half extent
    float height; // capsule height between its end centres
    Quaternion rotation;
    float restHeight; // the closed form: where the shape's centre rests above the plane
};

void PrintTo(const PrimitiveRestCase& c, std::ostream* out) {
    *out << c.name;
}

class ScenePrimitiveRestTest : public ScenePrimitiveContactsTest,
                               public testing::WithParamInterface<PrimitiveRestCase> {};

TEST_P(ScenePrimitiveRestTest,
       AShapeSetDownOnTheGroundPlaneRestsAtItsClosedFormHeightWithoutTurningAndSleeps) {
    const PrimitiveRestCase c = GetParam();
    SdkScene* scene = makeScene(true);
    ASSERT_NE(scene, nullptr);
    SphereShapeDescriptor sphere;
    CapsuleShapeDescriptor capsule;
    BoxShapeDescriptor box;
    ShapeDescriptor* shape = nullptr;
    if (c.kind == kShapeSphere) {
        sphere.radius = c.size;
        shape = &sphere;
    } else if (c.kind == kShapeCapsule) {
        capsule.radius = c.size;
        capsule.height = c.height;
        shape = &capsule;
    } else {
        box.dimensions.set(c.size, c.size, c.size);
        shape = &box;
    }
    // Set down 2 cm above its resting place.
    PhysicsActor* actor = addActor(
        scene, primitiveScenePose(Vector3{0.0f, c.restHeight + 0.02f, 0.0f}, c.rotation), *shape, true);
    ASSERT_NE(actor, nullptr);
    for (uint32_t i = 0; i < 300; ++i) {
        stepScene(scene, kPrimitiveSceneStep);
    }
    const Vector3 rest = positionOf(actor);
    EXPECT_NEAR(rest.y, c.restHeight, kPrimitiveSceneContactTolerance);
    EXPECT_NEAR(rest.x, 0.0f, kPrimitiveSceneContactTolerance);
    EXPECT_NEAR(rest.z, 0.0f, kPrimitiveSceneContactTolerance);
    Matrix3x4 pose;
    actor->getWorldPose(pose);
    const Matrix3x4 start = primitiveScenePose(Vector3{0, 0, 0}, c.rotation);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_NEAR(pose.rotation.at(row, column), start.rotation.at(row, column), 0.01f)
                << "turned: entry " << row << ", " << column;
        }
    }
    EXPECT_TRUE(actor->isSleeping()) << "a resting body falls asleep";
}

// A capsule's axis is its local y: a quarter turn about z lays it along x.
const Quaternion kPrimitiveLying{0.0f, 0.0f, 0.70710678f, 0.70710678f};

INSTANTIATE_TEST_SUITE_P(
    Shapes, ScenePrimitiveRestTest,
    testing::Values(PrimitiveRestCase{"Sphere", kShapeSphere, 0.5f, 0.0f, {0, 0, 0, 1}, 0.5f},
                    PrimitiveRestCase{"CapsuleLyingAlongX", kShapeCapsule, 0.3f, 1.5f, kPrimitiveLying, 0.3f},
                    PrimitiveRestCase{"UnitBox", kShapeBox, 0.5f, 0.0f, {0, 0, 0, 1}, 0.5f}),
    [](const testing::TestParamInfo<PrimitiveRestCase>& info) { return info.param.name; });

TEST_F(ScenePrimitiveContactsTest, ASphereDroppedOnAStaticBoxRestsOnItsTopFace) {
    SdkScene* scene = makeScene(false);
    ASSERT_NE(scene, nullptr);
    BoxShapeDescriptor ground;
    ground.dimensions.set(2.0f, 0.5f, 2.0f);
    ASSERT_NE(addActor(scene, primitiveScenePose(Vector3{0.0f, 1.0f, 0.0f}), ground, false), nullptr);
    const float radius = 0.25f;
    SphereShapeDescriptor sphere;
    sphere.radius = radius;
    PhysicsActor* ball = addActor(scene, primitiveScenePose(Vector3{0.5f, 3.0f, 0.3f}), sphere, true);
    ASSERT_NE(ball, nullptr);
    for (uint32_t i = 0; i < 300; ++i) {
        stepScene(scene, kPrimitiveSceneStep);
    }
    const Vector3 rest = positionOf(ball);
    EXPECT_NEAR(rest.y, 1.5f + radius, kPrimitiveSceneContactTolerance) << "on the top face at y = 1.5";
    EXPECT_NEAR(rest.x, 0.5f, kPrimitiveSceneContactTolerance);
    EXPECT_NEAR(rest.z, 0.3f, kPrimitiveSceneContactTolerance);
    EXPECT_TRUE(ball->isSleeping());
}

// The ways a shape is moved after it was made: on a static actor by its world pose, world position and
// local position; on a body by its local pose.
enum class PrimitiveShapeMove { kWorldPose, kWorldPosition, kLocalPosition, kLocalPoseOnBody };

struct PrimitiveMoveCase {
    const char* name;
    PrimitiveShapeMove move;
};

void PrintTo(const PrimitiveMoveCase& c, std::ostream* out) {
    *out << c.name;
}

class ScenePrimitiveMovedShapeTest : public ScenePrimitiveContactsTest,
                                     public testing::WithParamInterface<PrimitiveMoveCase> {};

// A box made at the origin and then moved 1 unit down and 2 across collides where it was moved, not where
// it was made: a sphere dropped over its new top face rests on it.
TEST_P(ScenePrimitiveMovedShapeTest, AShapeMovedAfterItWasMadeCollidesWhereItWasMoved) {
    const PrimitiveMoveCase c = GetParam();
    SdkScene* scene = makeScene(false);
    ASSERT_NE(scene, nullptr);
    const Vector3 moved{2.0f, -1.0f, 0.0f};
    const float halfHeight = 0.5f;
    BoxShapeDescriptor box;
    box.dimensions.set(1.0f, halfHeight, 1.0f);
    const bool onBody = c.move == PrimitiveShapeMove::kLocalPoseOnBody;
    PhysicsActor* holder = nullptr;
    if (onBody) {
        // A kinematic body that stays where it is made, its box moved within it.
        BodyDescriptor body;
        body.flags |= kBodyKinematic;
        ActorDescriptor actor;
        actor.worldPose = primitiveScenePose(Vector3{0.0f, 0.0f, 0.0f});
        actor.shapes.pushBack(&box);
        actor.body = &body;
        actor.density = 1.0f;
        holder = scene->createActor(actor);
    } else {
        holder = addActor(scene, primitiveScenePose(Vector3{0.0f, 0.0f, 0.0f}), box, false);
    }
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->getShapeCount(), 1u);
    PhysicsShape* shape = holder->getShapes()[0];
    switch (c.move) {
    case PrimitiveShapeMove::kWorldPose:
        shape->setWorldPose(primitiveScenePose(moved));
        break;
    case PrimitiveShapeMove::kWorldPosition:
        shape->setWorldPosition(moved);
        break;
    case PrimitiveShapeMove::kLocalPosition:
        shape->setLocalPosition(moved);
        break;
    case PrimitiveShapeMove::kLocalPoseOnBody:
        shape->setLocalPose(primitiveScenePose(moved));
        break;
    }
    const float radius = 0.25f;
    SphereShapeDescriptor sphere;
    sphere.radius = radius;
    PhysicsActor* ball = addActor(scene, primitiveScenePose(Vector3{moved.x, 1.0f, moved.z}), sphere, true);
    ASSERT_NE(ball, nullptr);
    for (uint32_t i = 0; i < 300; ++i) {
        stepScene(scene, kPrimitiveSceneStep);
    }
    const Vector3 rest = positionOf(ball);
    EXPECT_NEAR(rest.y, moved.y + halfHeight + radius, kPrimitiveSceneContactTolerance)
        << "on the moved box's top face";
    EXPECT_NEAR(rest.x, moved.x, kPrimitiveSceneContactTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ScenePrimitiveMovedShapeTest,
    testing::Values(PrimitiveMoveCase{"StaticWorldPose", PrimitiveShapeMove::kWorldPose},
                    PrimitiveMoveCase{"StaticWorldPosition", PrimitiveShapeMove::kWorldPosition},
                    PrimitiveMoveCase{"StaticLocalPosition", PrimitiveShapeMove::kLocalPosition},
                    PrimitiveMoveCase{"LocalPoseOnABody", PrimitiveShapeMove::kLocalPoseOnBody}),
    [](const testing::TestParamInfo<PrimitiveMoveCase>& info) { return info.param.name; });

// The walls of a scene's bounds planes, each a plane facing into the box: a sphere at the centre touches
// none, one thrown at a wall stays inside.
TEST_F(ScenePrimitiveContactsTest, ASphereInsideWalledBoundsStaysPutAndOneThrownAtEachWallStaysInside) {
    const MinMaxBox bounds{{-5.0f, 0.0f, -5.0f}, {5.0f, 10.0f, 5.0f}};
    const float radius = 0.5f;
    const Vector3 centre{0.0f, 5.0f, 0.0f};
    const Vector3 throws[] = {{0, 0, 0},   {12, 0, 0}, {-12, 0, 0}, {0, 12, 0},
                              {0, -12, 0}, {0, 0, 12}, {0, 0, -12}};
    for (const Vector3& velocity : throws) {
        SCOPED_TRACE(testing::Message() << velocity.x << ", " << velocity.y << ", " << velocity.z);
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, 0.0f, 0.0f);
        descriptor.sceneBoundsBox = &bounds;
        descriptor.addBoundsPlanes = 1;
        SdkScene* scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->getActorCount(), 6u);
        SphereShapeDescriptor sphere;
        sphere.radius = radius;
        PhysicsActor* ball = addActor(scene, primitiveScenePose(centre), sphere, true);
        ASSERT_NE(ball, nullptr);
        ball->setLinearVelocity(velocity);
        ball->setLinearDamping(0.0f);
        // Contacts start within the contact margin, so a step may carry the ball up to one step's travel
        // into a wall before the wall pushes it back.
        const float travel = velocity.length() * kPrimitiveSceneStep;
        for (uint32_t i = 0; i < 120; ++i) {
            stepScene(scene, kPrimitiveSceneStep);
            const Vector3 p = positionOf(ball);
            for (int axis = 0; axis < 3; ++axis) {
                ASSERT_GE(p[axis], bounds.minimum[axis] + radius - travel - kPrimitiveSceneContactTolerance)
                    << "step " << i << " axis " << axis;
                ASSERT_LE(p[axis], bounds.maximum[axis] - radius + travel + kPrimitiveSceneContactTolerance)
                    << "step " << i << " axis " << axis;
            }
        }
        const Vector3 end = positionOf(ball);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(end[axis], bounds.minimum[axis] + radius - kPrimitiveSceneContactTolerance) << axis;
            EXPECT_LE(end[axis], bounds.maximum[axis] - radius + kPrimitiveSceneContactTolerance) << axis;
        }
        if (velocity.isZero()) {
            const Vector3 p = positionOf(ball);
            EXPECT_EQ(p.x, centre.x) << "no wall touches a sphere at the centre";
            EXPECT_EQ(p.y, centre.y);
            EXPECT_EQ(p.z, centre.z);
        }
        m_root->releaseScene(scene);
    }
}

TEST_F(ScenePrimitiveContactsTest,
       AHeapOfSpheresCapsulesAndBoxesIsBitEqualAfterEveryStepWithAndWithoutWorkers) {
    std::vector<testsupport::StepTrace> traces;
    for (uint32_t workers : {0u, 4u}) {
        SCOPED_TRACE(workers);
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kPrimitiveSceneGravity, 0.0f);
        descriptor.addGroundPlane = 1;
        descriptor.workerThreadCount = workers;
        SdkScene* scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
        SphereShapeDescriptor sphere;
        sphere.radius = 0.4f;
        CapsuleShapeDescriptor capsule;
        capsule.radius = 0.25f;
        capsule.height = 1.0f;
        BoxShapeDescriptor box;
        box.dimensions.set(0.4f, 0.3f, 0.5f);
        ShapeDescriptor* shapes[] = {&sphere, &capsule, &box};
        // Falling onto each other in a narrow column, so every pair of kinds meets.
        std::vector<PhysicsActor*> actors;
        for (uint32_t i = 0; i < 15; ++i) {
            const Vector3 position{0.25f * static_cast<float>(i % 3) - 0.25f,
                                   0.8f + 0.9f * static_cast<float>(i), 0.2f * static_cast<float>(i % 2)};
            const Quaternion tilt{0.0f, 0.0f, std::sin(0.3f * static_cast<float>(i)),
                                  std::cos(0.3f * static_cast<float>(i))};
            actors.push_back(addActor(scene, primitiveScenePose(position, tilt), *shapes[i % 3], true));
            ASSERT_NE(actors.back(), nullptr);
        }
        testsupport::StepTrace& trace = traces.emplace_back();
        for (uint32_t step = 0; step < 200; ++step) {
            stepScene(scene, kPrimitiveSceneStep);
            addSdkActors(trace.emplace_back(), actors);
        }
        m_root->releaseScene(scene);
    }
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(traces[0], traces[1])));
}

} // namespace vireo::physicssdk

namespace vireo::physicssdk {

TEST_F(ScenePrimitiveContactsTest, IgnoredActorOrShapePairsDoNotPushWhileAnUnflaggedPairDoes) {
    SdkScene* scene = makeScene(false);
    ASSERT_NE(scene, nullptr);
    scene->setGravity(Vector3{0.0f, 0.0f, 0.0f});
    SphereShapeDescriptor sphere;
    sphere.radius = 0.5f;
    // Three pairs of overlapping balls 0.6 apart, far from each other: by actor flags, by shape flags, none.
    PhysicsActor* balls[3][2];
    for (int pair = 0; pair < 3; ++pair) {
        for (int side = 0; side < 2; ++side) {
            const Vector3 at{0.6f * static_cast<float>(side), 2.0f, 10.0f * static_cast<float>(pair)};
            balls[pair][side] = addActor(scene, primitiveScenePose(at), sphere, true);
            ASSERT_NE(balls[pair][side], nullptr);
        }
    }
    BoxShapeDescriptor box;
    box.dimensions.set(1.0f, 0.5f, 1.0f);
    PhysicsActor* ground = addActor(scene, primitiveScenePose(Vector3{0.0f, -5.0f, 0.0f}), box, false);
    ASSERT_NE(ground, nullptr);
    PhysicsActor* left = balls[0][0];
    PhysicsActor* right = balls[0][1];
    PhysicsShape* leftShape = balls[1][0]->getShapes()[0];
    PhysicsShape* rightShape = balls[1][1]->getShapes()[0];

    // Any actor pair value is kept, a static actor's included; the scene core reads one with its ignore
    // bit as 1.
    scene->setActorPairFlags(left, ground, 0x6);
    EXPECT_EQ(scene->getActorPairFlags(ground, left), 0x6u);
    scene->setActorPairFlags(left, ground, 0x7);
    EXPECT_EQ(scene->getActorPairFlags(left, ground), kPairFlagIgnore);
    scene->setActorPairFlags(left, ground, 0);
    EXPECT_EQ(scene->getActorPairFlags(left, ground), 0u);

    SdkScene* other = makeScene(false);
    ASSERT_NE(other, nullptr);
    PhysicsActor* stranger = addActor(other, primitiveScenePose(Vector3{0.0f, 2.0f, 0.0f}), sphere, true);
    ASSERT_NE(stranger, nullptr);
    struct Refusal {
        const char* name;
        void (*call)(SdkScene*, PhysicsActor*, PhysicsActor*, PhysicsActor*);
    };
    const Refusal refusals[] = {
        {"the same actor twice",
         [](SdkScene* s, PhysicsActor* a, PhysicsActor*, PhysicsActor*) { s->setActorPairFlags(a, a, 1); }},
        {"an actor of another scene",
         [](SdkScene* s, PhysicsActor* a, PhysicsActor*, PhysicsActor* x) { s->setActorPairFlags(a, x, 1); }},
        {"shape flags of 2",
         [](SdkScene* s, PhysicsActor* a, PhysicsActor* b, PhysicsActor*) {
             s->setShapePairFlags(a->getShapes()[0], b->getShapes()[0], 2);
         }},
        {"the same shape twice",
         [](SdkScene* s, PhysicsActor* a, PhysicsActor*, PhysicsActor*) {
             s->setShapePairFlags(a->getShapes()[0], a->getShapes()[0], 1);
         }},
        {"a shape of another scene",
         [](SdkScene* s, PhysicsActor* a, PhysicsActor*, PhysicsActor* x) {
             s->setShapePairFlags(a->getShapes()[0], x->getShapes()[0], 1);
         }},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const size_t before = reportCount();
        refusal.call(scene, left, right, stranger);
        ASSERT_EQ(reportCount(), before + 1);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
        EXPECT_EQ(scene->getActorPairFlags(left, right), 0u);
        EXPECT_EQ(scene->getShapePairFlags(left->getShapes()[0], right->getShapes()[0]), 0u);
    }
    const size_t before = reportCount();
    EXPECT_EQ(scene->getActorPairFlags(left, left), 0u);
    EXPECT_EQ(scene->getActorPairFlags(left, stranger), 0u);
    EXPECT_EQ(scene->getShapePairFlags(leftShape, leftShape), 0u);
    EXPECT_EQ(reportCount(), before + 3);

    scene->setActorPairFlags(left, right, kPairFlagIgnore);
    scene->setShapePairFlags(leftShape, rightShape, kPairFlagIgnore);
    EXPECT_EQ(scene->getActorPairFlags(right, left), kPairFlagIgnore);
    EXPECT_EQ(scene->getShapePairFlags(rightShape, leftShape), kPairFlagIgnore);
    for (int i = 0; i < 20; ++i) {
        stepScene(scene, kPrimitiveSceneStep);
    }
    const char* names[3] = {"the ignored actor pair", "the ignored shape pair", "the unflagged pair"};
    for (int pair = 0; pair < 3; ++pair) {
        SCOPED_TRACE(names[pair]);
        const float gap = positionOf(balls[pair][1]).x - positionOf(balls[pair][0]).x;
        if (pair < 2) {
            EXPECT_EQ(gap, 0.6f);
        } else {
            EXPECT_GT(gap, 0.9f);
        }
    }
}

} // namespace vireo::physicssdk
