// Actors made through the real SDK root and scene (createActor over the scene's own object core, no test
// doubles), stepped by the scene core: a box actor dropped on a ground box actor comes to rest at its half
// height and sleeps; a body given a velocity without gravity travels v t; the ground plane of the
// descriptor is a plane actor of the scene core; every primitive kind (sphere, box, capsule, plane), on a
// static and on a dynamic actor, becomes a shape of the scene core with the world bounds of its closed
// form; a static actor moved takes its shapes along; actors of several shapes keep them all (shapes added
// and released later too); releasing the actors and the scene gives back every block they took from
// the SDK's allocator; an actor's group, body group, shared shape word and flags become its scene-core
// owner's settings, and later changes of the body group and the word reach them too; a shape released from
// a body leaves the shape lists its mass and pose updates walk; and after a finished
// step a connected debugger hears one actor frame from each awake actor (none from a static one).
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "support/PhysicsObjectDoubles.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo::physicssdk {

namespace {

constexpr float kActorCoreStep = 1.0f / 60.0f;
// The distance a resting contact may sink into or float above its support.
constexpr float kActorCoreContactTolerance = 0.02f;
// The scene core's default material coefficients: dynamic friction, static friction, restitution.
constexpr uint32_t kActorCoreDynamicFriction = 0;
constexpr uint32_t kActorCoreStaticFriction = 1;
constexpr uint32_t kActorCoreRestitution = 2;

Matrix3x4 actorCorePoseAt(const Vector3& position) {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation = position;
    return pose;
}

} // namespace

class SceneActorCoreTest : public SdkSceneFixture {
protected:
    SdkScene* makeScene(float gravity, bool groundPlane = false) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, gravity, 0.0f);
        descriptor.addGroundPlane = groundPlane ? 1 : 0;
        SdkScene* scene = createScene(descriptor);
        if (scene != nullptr) {
            MaterialCore* material = scene->getLowLevelScene()->getMaterial(0);
            material->setCoefficient(kActorCoreDynamicFriction, 0.5f);
            material->setCoefficient(kActorCoreStaticFriction, 0.5f);
            material->setCoefficient(kActorCoreRestitution, 0.0f);
        }
        return scene;
    }
    // An actor of one shape at position: static without a body, else dynamic with density 1.
    PhysicsActor* addActor(SdkScene* scene, const Vector3& position, ShapeDescriptor& shape, bool dynamic) {
        ActorDescriptor actor;
        actor.worldPose = actorCorePoseAt(position);
        actor.shapes.pushBack(&shape);
        BodyDescriptor body;
        if (dynamic) {
            actor.body = &body;
            actor.density = 1.0f;
        }
        return scene->createActor(actor);
    }
    PhysicsActor* addBox(SdkScene* scene, const Vector3& position, const Vector3& halfExtents, bool dynamic) {
        BoxShapeDescriptor box;
        box.dimensions = halfExtents;
        return addActor(scene, position, box, dynamic);
    }
    void runActorRound();
    static Vector3 positionOf(const PhysicsActor* actor) {
        Vector3 out;
        actor->getWorldPosition(out);
        return out;
    }
};

TEST_F(SceneActorCoreTest, ABoxActorDroppedOnAGroundBoxActorComesToRestAtItsHalfHeightAndSleeps) {
    SdkScene* scene = makeScene(-9.81f);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(addBox(scene, Vector3{0.0f, -0.5f, 0.0f}, Vector3{20.0f, 0.5f, 20.0f}, false), nullptr);
    PhysicsActor* box = addBox(scene, Vector3{0.0f, 1.5f, 0.0f}, Vector3{0.5f, 0.5f, 0.5f}, true);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isDynamic());
    EXPECT_NEAR(box->getMass(), 1.0f, 1e-5f) << "a unit box of density 1";
    for (uint32_t i = 0; i < 30; ++i) {
        stepScene(scene, kActorCoreStep);
    }
    EXPECT_LT(positionOf(box).y, 1.5f) << "the body falls";
    for (uint32_t i = 0; i < 210; ++i) {
        stepScene(scene, kActorCoreStep);
    }
    const Vector3 rest = positionOf(box);
    EXPECT_NEAR(rest.y, 0.5f, kActorCoreContactTolerance);
    EXPECT_NEAR(rest.x, 0.0f, kActorCoreContactTolerance);
    EXPECT_NEAR(rest.z, 0.0f, kActorCoreContactTolerance);
    EXPECT_TRUE(box->isSleeping()) << "a resting body falls asleep";
}

TEST_F(SceneActorCoreTest, ABodyGivenAVelocityWithoutGravityTravelsItTimesTheTime) {
    SdkScene* scene = makeScene(0.0f);
    ASSERT_NE(scene, nullptr);
    SphereShapeDescriptor sphere;
    sphere.radius = 0.5f;
    PhysicsActor* ball = addActor(scene, Vector3{0.0f, 3.0f, 0.0f}, sphere, true);
    ASSERT_NE(ball, nullptr);
    ball->setLinearVelocity(Vector3{2.0f, 0.0f, -1.0f});
    ball->setLinearDamping(0.0f);
    Vector3 velocity;
    ball->getLinearVelocity(velocity);
    EXPECT_EQ(velocity.x, 2.0f);
    EXPECT_EQ(velocity.z, -1.0f);
    for (uint32_t i = 0; i < 60; ++i) {
        stepScene(scene, kActorCoreStep);
    }
    const Vector3 moved = positionOf(ball);
    EXPECT_NEAR(moved.x, 2.0f, 1e-3f);
    EXPECT_NEAR(moved.y, 3.0f, 1e-3f);
    EXPECT_NEAR(moved.z, -1.0f, 1e-3f);
    EXPECT_FALSE(ball->isSleeping()) << "a moving body stays awake";
}

TEST_F(SceneActorCoreTest, TheDescriptorsGroundPlaneIsAStaticPlaneActorOfTheSceneCore) {
    SdkScene* scene = makeScene(-9.81f, true);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getActorCount(), 1u);
    PhysicsActor* ground = scene->getActor(0);
    EXPECT_FALSE(ground->isDynamic());
    ASSERT_EQ(ground->getShapeCount(), 1u);
    EXPECT_EQ(ground->getShapes()[0]->getType(), kShapePlane);
    EXPECT_EQ(scene->shapeCount(), 1u);
    EXPECT_EQ(scene->getLowLevelScene()->staticShapeCount, 1u);
}

// The world box of each kind at position p: a sphere of radius r spans p +- r, a box p +- its half
// extents, a capsule of radius r and height h along y p +- (r, h / 2 + r, r).
struct ActorCoreKindCase {
    int32_t kind;
    Vector3 expectedHalfExtents;
};

class SceneActorCoreKindTest : public SceneActorCoreTest,
                               public testing::WithParamInterface<ActorCoreKindCase> {};

TEST_P(SceneActorCoreKindTest, EachKindBecomesAShapeOfTheSceneCoreWithTheBoundsOfItsSize) {
    const ActorCoreKindCase& c = GetParam();
    SdkScene* scene = makeScene(0.0f);
    ASSERT_NE(scene, nullptr);
    const Vector3 p{1.0f, 2.0f, 3.0f};
    for (bool dynamic : {false, true}) {
        SCOPED_TRACE(dynamic);
        SphereShapeDescriptor sphere;
        sphere.radius = 0.75f;
        BoxShapeDescriptor box;
        box.dimensions.set(0.5f, 1.5f, 2.5f);
        CapsuleShapeDescriptor capsule;
        capsule.radius = 0.5f;
        capsule.height = 2.0f;
        ShapeDescriptor* shape = c.kind == kShapeSphere ? static_cast<ShapeDescriptor*>(&sphere)
                                 : c.kind == kShapeBox  ? static_cast<ShapeDescriptor*>(&box)
                                                        : static_cast<ShapeDescriptor*>(&capsule);
        const uint32_t before = scene->shapeCount();
        PhysicsActor* actor = addActor(scene, p, *shape, dynamic);
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(scene->shapeCount(), before + 1);
        ASSERT_EQ(actor->getShapeCount(), 1u);
        PhysicsShape* made = actor->getShapes()[0];
        EXPECT_EQ(made->getType(), c.kind);
        MinMaxBox bounds;
        made->getWorldBounds(bounds);
        const float tolerance = 1e-4f;
        EXPECT_NEAR(bounds.minimum.x, p.x - c.expectedHalfExtents.x, tolerance);
        EXPECT_NEAR(bounds.maximum.x, p.x + c.expectedHalfExtents.x, tolerance);
        EXPECT_NEAR(bounds.minimum.y, p.y - c.expectedHalfExtents.y, tolerance);
        EXPECT_NEAR(bounds.maximum.y, p.y + c.expectedHalfExtents.y, tolerance);
        EXPECT_NEAR(bounds.minimum.z, p.z - c.expectedHalfExtents.z, tolerance);
        EXPECT_NEAR(bounds.maximum.z, p.z + c.expectedHalfExtents.z, tolerance);
    }
    EXPECT_EQ(scene->getLowLevelScene()->staticShapeCount, 1u);
    EXPECT_EQ(scene->getLowLevelScene()->dynamicShapeCount, 1u);
}

INSTANTIATE_TEST_SUITE_P(PrimitiveKinds, SceneActorCoreKindTest,
                         testing::Values(ActorCoreKindCase{kShapeSphere, {0.75f, 0.75f, 0.75f}},
                                         ActorCoreKindCase{kShapeBox, {0.5f, 1.5f, 2.5f}},
                                         ActorCoreKindCase{kShapeCapsule, {0.5f, 1.5f, 0.5f}}));

TEST_F(SceneActorCoreTest, ActorsOfSeveralShapesKeepThemAllInTheSceneCoreAsShapesComeAndGo) {
    SdkScene* scene = makeScene(0.0f);
    ASSERT_NE(scene, nullptr);
    SphereShapeDescriptor sphere;
    sphere.radius = 0.5f;
    BoxShapeDescriptor box;
    box.dimensions.set(0.5f, 0.5f, 0.5f);
    box.localPose.translation.set(2.0f, 0.0f, 0.0f);
    PlaneShapeDescriptor plane;
    ActorDescriptor fixed;
    fixed.shapes.pushBack(&sphere);
    fixed.shapes.pushBack(&box);
    fixed.shapes.pushBack(&plane);
    PhysicsActor* statics = scene->createActor(fixed);
    ASSERT_NE(statics, nullptr);
    EXPECT_EQ(statics->getShapeCount(), 3u);
    EXPECT_EQ(scene->getLowLevelScene()->staticShapeCount, 3u);
    EXPECT_EQ(statics->getShapes()[2]->getType(), kShapePlane);

    PhysicsActor* body = addBox(scene, Vector3{0.0f, 5.0f, 0.0f}, Vector3{0.5f, 0.5f, 0.5f}, true);
    ASSERT_NE(body, nullptr);
    PhysicsShape* added = body->createShape(sphere);
    ASSERT_NE(added, nullptr) << "a second shape turns the actor's shape into a compound";
    EXPECT_EQ(body->getShapeCount(), 2u);
    EXPECT_EQ(scene->getLowLevelScene()->dynamicShapeCount, 2u);
    MinMaxBox bounds;
    added->getWorldBounds(bounds);
    EXPECT_NEAR(bounds.minimum.y, 4.5f, 1e-4f) << "the new shape sits on the body's frame";

    statics->releaseShape(*statics->getShapes()[0]);
    EXPECT_EQ(statics->getShapeCount(), 2u);
    body->releaseShape(*added);
    EXPECT_EQ(body->getShapeCount(), 1u);
    EXPECT_EQ(scene->shapeCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        stepScene(scene, kActorCoreStep);
    }
    scene->releaseActor(statics);
    scene->releaseActor(body);
    EXPECT_EQ(scene->shapeCount(), 0u);
    EXPECT_EQ(scene->getActorCount(), 0u);
}

TEST_F(SceneActorCoreTest, AShapeReleasedFromABodyLeavesTheShapesItsMassAndPoseUpdatesWalk) {
    SdkScene* scene = makeScene(0.0f);
    ASSERT_NE(scene, nullptr);
    BodyDescriptor bodyDescriptor;
    bodyDescriptor.mass = 1.0f;
    bodyDescriptor.principalInertia.set(1.0f, 1.0f, 1.0f);
    ActorDescriptor descriptor;
    descriptor.body = &bodyDescriptor;
    PhysicsActor* body = scene->createActor(descriptor);
    ASSERT_NE(body, nullptr);
    BoxShapeDescriptor box;
    box.dimensions.set(0.5f, 0.5f, 0.5f);
    SphereShapeDescriptor sphere;
    sphere.radius = 0.5f;
    sphere.localPose.translation.set(2.0f, 0.0f, 0.0f);
    PhysicsShape* first = body->createShape(box);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(body->createShape(sphere), nullptr);
    body->releaseShape(*first);
    // The mass update moves the body's frame and refreshes its shapes' bounds: the released shape, whose
    // memory went back to the allocator, is no longer among them.
    ASSERT_TRUE(body->computeMassFromShapes(0.0f, 1.0f));
    Vector3 centre;
    body->getCentreOfMassLocalPosition(centre);
    EXPECT_NEAR(centre.x, 2.0f, 1e-5f);
    stepScene(scene, kActorCoreStep);
    scene->releaseActor(body);
    EXPECT_EQ(scene->shapeCount(), 0u);
}

TEST_F(SceneActorCoreTest, AStaticActorMovedTakesItsShapesAlongInTheSceneCore) {
    SdkScene* scene = makeScene(0.0f);
    ASSERT_NE(scene, nullptr);
    BoxShapeDescriptor box;
    box.dimensions.set(1.0f, 0.5f, 2.0f);
    box.localPose.translation.set(0.0f, 1.0f, 0.0f);
    PhysicsActor* wall = addActor(scene, Vector3{3.0f, 0.0f, 0.0f}, box, false);
    ASSERT_NE(wall, nullptr);
    wall->setWorldPosition(Vector3{-2.0f, 4.0f, 1.0f});
    MinMaxBox bounds;
    wall->getShapes()[0]->getWorldBounds(bounds);
    // The shape keeps its place on the actor: centre (-2, 4, 1) + (0, 1, 0).
    EXPECT_NEAR(bounds.minimum.x, -3.0f, 1e-4f);
    EXPECT_NEAR(bounds.maximum.x, -1.0f, 1e-4f);
    EXPECT_NEAR(bounds.minimum.y, 4.5f, 1e-4f);
    EXPECT_NEAR(bounds.maximum.y, 5.5f, 1e-4f);
    EXPECT_NEAR(bounds.minimum.z, -1.0f, 1e-4f);
    EXPECT_NEAR(bounds.maximum.z, 3.0f, 1e-4f);
}

// A scene with a ground plane, a ground box and bodies and static actors of two shapes each, stepped, half
// of its actors released before the scene goes and the rest with it.
void SceneActorCoreTest::runActorRound() {
    SdkScene* scene = makeScene(-9.81f, true);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(addBox(scene, Vector3{0.0f, -0.5f, 0.0f}, Vector3{20.0f, 0.5f, 20.0f}, false), nullptr);
    std::vector<PhysicsActor*> actors;
    for (uint32_t i = 0; i < 6; ++i) {
        SphereShapeDescriptor sphere;
        sphere.radius = 0.3f;
        CapsuleShapeDescriptor capsule;
        capsule.radius = 0.2f;
        ActorDescriptor actor;
        actor.worldPose = actorCorePoseAt(Vector3{static_cast<float>(i), 2.0f, 0.0f});
        actor.shapes.pushBack(&sphere);
        actor.shapes.pushBack(&capsule);
        BodyDescriptor body;
        actor.body = (i % 2 == 0) ? &body : nullptr;
        actor.density = 1.0f;
        actors.push_back(scene->createActor(actor));
        ASSERT_NE(actors.back(), nullptr);
    }
    actors.push_back(addBox(scene, Vector3{0.0f, 0.5f, 0.0f}, Vector3{0.5f, 0.5f, 0.5f}, true));
    for (uint32_t i = 0; i < 30; ++i) {
        stepScene(scene, kActorCoreStep);
    }
    for (uint32_t i = 0; i < actors.size(); i += 2) {
        scene->releaseActor(actors[i]);
    }
    stepScene(scene, kActorCoreStep);
    m_root->releaseScene(scene);
}

// The first round also makes what the SDK keeps for the rest of its life (per-thread records); every
// round after it gives back all it took.
TEST_F(SceneActorCoreTest, ReleasingTheActorsAndTheSceneGivesBackEveryBlockTheyTook) {
    runActorRound();
    const size_t before = m_allocator.liveBlocks();
    runActorRound();
    EXPECT_EQ(m_allocator.liveBlocks(), before);
    runActorRound();
    EXPECT_EQ(m_allocator.liveBlocks(), before);
}

TEST_F(SceneActorCoreTest, AnActorsGroupsWordAndFlagsBecomeItsSceneCoreOwnersSettings) {
    SdkScene* scene = makeScene(0.0f);
    ASSERT_NE(scene, nullptr);
    SceneCore* core = scene->getLowLevelScene();
    BoxShapeDescriptor box;
    box.dimensions.set(0.5f, 0.5f, 0.5f);
    struct Row {
        bool dynamic;
        uint16_t group;
        uint16_t bodyGroup;
        uint32_t sharedWord;
        uint32_t flags;
    };
    const Row rows[] = {{true, 5, 3, 0xA5A5u, 0x20u}, {false, 9, 0, 0x5A5Au, 0x10u}};
    for (const Row& row : rows) {
        ActorDescriptor actor;
        actor.worldPose = actorCorePoseAt(Vector3{0.0f, 0.0f, 0.0f});
        actor.shapes.pushBack(&box);
        actor.group = row.group;
        actor.bodyGroup = row.bodyGroup;
        actor.sharedShapeWord = row.sharedWord;
        actor.flags = row.flags;
        BodyDescriptor body;
        if (row.dynamic) {
            actor.body = &body;
            actor.density = 1.0f;
        }
        const uint32_t before = core->liveActors.size();
        PhysicsActor* made = scene->createActor(actor);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(core->liveActors.size(), before + 1);
        const auto* owner = static_cast<const ActorCore*>(core->liveActors.at(before));
        EXPECT_EQ(owner->isStatic(), !row.dynamic);
        EXPECT_EQ(owner->collisionGroup, static_cast<int16_t>(row.group));
        EXPECT_EQ(owner->dominanceGroup, row.bodyGroup);
        EXPECT_EQ(owner->groupMask, row.sharedWord);
        EXPECT_EQ(owner->actorFlags, row.flags);
        // Later changes reach the same settings.
        made->setSharedShapeWord(0x77u);
        EXPECT_EQ(owner->groupMask, 0x77u);
        if (row.dynamic) {
            made->setBodyGroup(7);
            EXPECT_EQ(owner->dominanceGroup, 7u);
        }
    }
}

TEST_F(SceneActorCoreTest, AfterAFinishedStepEachAwakeActorSendsItsFrameToAConnectedDebugger) {
    SdkScene* scene = makeScene(-9.81f);
    ASSERT_NE(scene, nullptr);
    PhysicsActor* ground = addBox(scene, Vector3{0.0f, -0.5f, 0.0f}, Vector3{10.0f, 0.5f, 10.0f}, false);
    PhysicsActor* falling = addBox(scene, Vector3{0.0f, 5.0f, 0.0f}, Vector3{0.5f, 0.5f, 0.5f}, true);
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(falling, nullptr);
    RecordingDebuggerLink link;
    installObjectDebuggerLink(&link);
    stepScene(scene, kActorCoreStep);
    std::vector<const void*> framed;
    for (const RecordingDebuggerLink::Call& call : link.calls) {
        if (call.operation == "sendActorFrame") {
            framed.push_back(call.identity);
        }
    }
    ASSERT_EQ(framed.size(), 1u);
    EXPECT_EQ(framed[0], static_cast<api::ActorObject*>(falling)->getDebuggerIdentity());

    link.connected = false;
    link.calls.clear();
    stepScene(scene, kActorCoreStep);
    EXPECT_TRUE(link.calls.empty());
    installObjectDebuggerLink(nullptr);
}

} // namespace vireo::physicssdk
