// The 2D world and its step: bodies falling onto a ground match a bare Box2D world bit for bit, rest and
// sleep; poses are written back parents first and not while asleep; interpolation and extrapolation
// between steps (the turn in radians); the contact filter (layers, ignored pairs, kinematic pairs); the
// root-motion anti-gravity applied per fixed step; every listener of a moved body's entity hears each
// write-back once; the world reset between scenes; a body that stays put
// still gets back a transform moved away from it (by a parent's write-back or silently); the turn replaced
// and the tilt kept over a table of tilts; the write-back reaching the entity's transform after its
// component list is reordered or its transform replaced; a flipped body's collider placed where its
// transform puts it.

#include "PlanarTestWorld.h"

#include "math/Rotation.h"
#include "world/RootMotionMessage.h"
#include "world/components/ObjectDestruction.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {
namespace {

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// The engine's mass model for one fixture of density 1 (a body of mass `mass`), written out here.
void bareSetMass(b2Body* body, float mass) {
    b2MassData shape;
    body->GetFixtureList()->GetShape()->ComputeMass(&shape, 1.0f);
    const b2Vec2 centre = (1.0f / shape.mass) * (shape.mass * shape.center);
    const float central = (shape.I - shape.mass * b2Dot(centre, centre)) * (mass / shape.mass);
    b2MassData data{mass, centre, central + mass * b2Dot(centre, centre)};
    body->SetMassData(&data);
}

class PlanarWorldTest : public PlanarTestWorld {};

TEST_F(PlanarWorldTest, BoxesAndCirclesFallOntoTheGroundExactlyAsABareBox2DWorldAndSleep) {
    settings->setGravity({0.0f, -10.0f});
    makeGround();
    struct Falling {
        Vector3 start;
        bool circle;
        float mass;
    };
    const Falling falling[] = {{{-4.0f, 3.0f, 0.0f}, false, 1.0f},
                               {{0.0f, 5.0f, 0.0f}, true, 2.0f},
                               {{4.0f, 1.0f, 0.0f}, false, 0.5f}};
    std::vector<PlanarRigidBody*> bodies;
    for (const Falling& f : falling) {
        Entity* entity = makeEntity(f.start);
        PlanarRigidBody* body = add<PlanarRigidBody>(entity);
        body->setMass(f.mass);
        if (f.circle) {
            add<PlanarCircleCollider>(entity);
        } else {
            add<PlanarBoxCollider>(entity);
        }
        bodies.push_back(body);
    }

    b2World bare(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDef;
    b2Body* ground = bare.CreateBody(&groundDef);
    b2PolygonShape groundShape;
    const b2Vec2 groundCorners[4] = {{-10.0f, -1.0f}, {10.0f, -1.0f}, {10.0f, 0.0f}, {-10.0f, 0.0f}};
    groundShape.Set(groundCorners, 4);
    b2FixtureDef groundFixture;
    groundFixture.shape = &groundShape;
    groundFixture.friction = kDefaultFriction;
    groundFixture.density = 1.0f;
    ground->CreateFixture(&groundFixture);
    std::vector<b2Body*> bareBodies;
    for (const Falling& f : falling) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(f.start.x, f.start.y);
        def.angularDamping = kDefaultAngularDamping;
        b2Body* body = bare.CreateBody(&def);
        b2PolygonShape box;
        const b2Vec2 corners[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        box.Set(corners, 4);
        b2CircleShape circle;
        circle.m_radius = kDefaultHalfSize;
        b2FixtureDef fixture;
        fixture.shape = f.circle ? static_cast<const b2Shape*>(&circle) : &box;
        fixture.friction = kDefaultFriction;
        fixture.density = 1.0f;
        body->CreateFixture(&fixture);
        bareSetMass(body, f.mass);
        bareBodies.push_back(body);
    }

    for (int i = 0; i < 400; ++i) {
        step();
        bare.Step(kStep, 8, 3);
        for (size_t b = 0; b < bodies.size(); ++b) {
            const b2Vec2 expected = bareBodies[b]->GetPosition();
            const b2Vec2 actual = bodies[b]->getBody()->GetPosition();
            ASSERT_TRUE(sameBits(expected.x, actual.x) && sameBits(expected.y, actual.y))
                << "body " << b << " at step " << i;
            ASSERT_TRUE(sameBits(bareBodies[b]->GetAngle(), bodies[b]->getBody()->GetAngle()));
            ASSERT_EQ(bareBodies[b]->IsAwake(), bodies[b]->isAwake());
        }
    }
    for (size_t b = 0; b < bodies.size(); ++b) {
        EXPECT_TRUE(bodies[b]->isSleeping()) << b;
        // Resting on the ground (the top at 0) and written back to the transform.
        const Vector3 position = transformOf(bodies[b]->getEntity())->getWorldPosition();
        EXPECT_NEAR(position.y, 0.5f, 0.02f) << b;
        EXPECT_EQ(position.x, bodies[b]->getBody()->GetPosition().x);
    }
    // Gravity set again wakes them; (0, 0) would not.
    settings->setGravity({0.0f, 0.0f});
    EXPECT_TRUE(bodies[0]->isSleeping());
    settings->setGravity({0.0f, -10.0f});
    EXPECT_TRUE(bodies[0]->isAwake());
}

TEST_F(PlanarWorldTest, ASleepingBodyKeepsItsTransformUntouchedByTheStep) {
    Entity* entity = makeEntity({0.0f, 5.0f, 0.0f});
    PlanarRigidBody* body = add<PlanarRigidBody>(entity);
    add<PlanarBoxCollider>(entity);
    body->setSleeping(true);
    transformOf(entity)->setWorldPositionSilently({7.0f, 7.0f, 0.0f});
    step(3);
    EXPECT_EQ(transformOf(entity)->getWorldPosition().x, 7.0f);
    body->setSleeping(false);
    step();
    EXPECT_NE(transformOf(entity)->getWorldPosition().x, 7.0f);
}

TEST_F(PlanarWorldTest, ChildBodiesAreWrittenBackAfterTheirParentsAndDeepOnesShareTheLastBucket) {
    settings->setGravity({0.0f, 0.0f});
    Entity* root = makeEntity({0.0f, 0.0f, 0.0f});
    Entity* parent = root;
    for (int depth = 1; depth <= 5; ++depth) {
        parent = makeEntity({0.0f, 0.0f, 0.0f}, parent);
    }
    PlanarRigidBody* deep = add<PlanarRigidBody>(parent);
    PlanarRigidBody* top = add<PlanarRigidBody>(root);
    deep->setVelocity({0.0f, 1.0f});
    top->setVelocity({1.0f, 0.0f});
    step();
    // The root moved by its own velocity; the child followed its parent (written first) and then took its
    // own pose from its body.
    EXPECT_FLOAT_EQ(transformOf(root)->getWorldPosition().x, top->getBody()->GetPosition().x);
    EXPECT_FLOAT_EQ(transformOf(parent)->getWorldPosition().x, deep->getBody()->GetPosition().x);
    EXPECT_FLOAT_EQ(transformOf(parent)->getWorldPosition().y, deep->getBody()->GetPosition().y);
}

TEST_F(PlanarWorldTest, EveryListenerOfAMovedBodyHearsEachWriteBackOnceAndSeesTheBodysPose) {
    settings->setGravity({0.0f, 0.0f});
    // A root body, and a body below a turned and shifted parent without a body; each entity has a
    // recorder that takes the transform's change message beside the body.
    Entity* root = makeEntity({1.0f, 2.0f, 0.0f});
    PlanarRigidBody* rootBody = add<PlanarRigidBody>(root);
    add<PlanarMessageRecorder>(root);
    Entity* parent = makeEntity({-3.0f, 1.0f, 0.0f});
    Quaternion turned;
    eulerToQuaternion(turned, {0.0f, 0.0f, 0.6f});
    transformOf(parent)->setWorldRotation(turned);
    Entity* child = makeEntity({-2.0f, 4.0f, 0.0f}, parent);
    PlanarRigidBody* childBody = add<PlanarRigidBody>(child);
    add<PlanarMessageRecorder>(child);
    for (PlanarRigidBody* body : {rootBody, childBody}) {
        body->setVelocity({0.5f, -0.25f});
        body->setAngularVelocity(30.0f);
        body->setSleepMode(kPlanarSleepNever);
    }
    step();
    for (int i = 0; i < 4; ++i) {
        PlanarMessageRecorder::transformChanges().clear();
        step();
        // One change each, position and rotation, in either order.
        const int moved = static_cast<int>(kTransformChangedPosition | kTransformChangedRotation);
        std::vector<std::pair<Entity*, int>> expected = {{root, moved}, {child, moved}};
        std::vector<std::pair<Entity*, int>> heard = PlanarMessageRecorder::transformChanges();
        std::sort(expected.begin(), expected.end());
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ(heard, expected) << i;
        // The root's transform shows the body's position as written; the child's up to its parent's
        // rounding.
        const Vector3 rootPosition = transformOf(root)->getWorldPosition();
        EXPECT_EQ(rootPosition.x, rootBody->getBody()->GetPosition().x) << i;
        EXPECT_EQ(rootPosition.y, rootBody->getBody()->GetPosition().y) << i;
        const Vector3 childPosition = transformOf(child)->getWorldPosition();
        EXPECT_NEAR(childPosition.x, childBody->getBody()->GetPosition().x, 1e-5f) << i;
        EXPECT_NEAR(childPosition.y, childBody->getBody()->GetPosition().y, 1e-5f) << i;
        for (auto [entity, body] : {std::pair{root, rootBody}, std::pair{child, childBody}}) {
            const Quaternion q = transformOf(entity)->getWorldRotation();
            EXPECT_NEAR(
                std::remainder(2.0f * std::atan2(q.z, q.w) - body->getBody()->GetAngle(), 2.0f * 3.14159265f),
                0.0f, 2e-5f)
                << i;
        }
    }
}

TEST_F(PlanarWorldTest, InterpolationBlendsTheTwoLastPosesAndClampsItsFactor) {
    settings->setGravity({0.0f, 0.0f});
    Entity* entity = makeEntity();
    PlanarRigidBody* body = add<PlanarRigidBody>(entity);
    body->setInterpolationMode(kPlanarInterpolationInterpolate);
    body->setVelocity({1.0f, 0.0f});
    step();
    // Linked into the interpolated list by this step, not yet valid.
    time->activeClock.time = time->fixedClock.time;
    world->interpolatePoses();
    const float afterFirst = transformOf(entity)->getWorldPosition().x;
    step();
    const float afterSecond = body->getBody()->GetPosition().x;
    struct Case {
        double offset;
        float expected;
    };
    const Case cases[] = {
        {-0.01, afterFirst}, {0.5 * kStep, 0.5f * (afterFirst + afterSecond)}, {0.05, afterSecond}};
    for (const Case& c : cases) {
        time->activeClock.time = time->fixedClock.time + c.offset;
        world->interpolatePoses();
        EXPECT_NEAR(transformOf(entity)->getWorldPosition().x, c.expected, 1e-5f) << c.offset;
    }
}

TEST_F(PlanarWorldTest, ExtrapolationTurnsTheBodyByItsAngularVelocityInRadians) {
    settings->setGravity({0.0f, 0.0f});
    Entity* entity = makeEntity();
    PlanarRigidBody* body = add<PlanarRigidBody>(entity);
    body->setInterpolationMode(kPlanarInterpolationExtrapolate);
    body->setAngularDamping(0.0f);
    body->setAngularVelocity(90.0f);
    // The getter reports what the setter took: degrees per second.
    EXPECT_NEAR(body->getAngularVelocity(), 90.0f, 1e-3f);
    step(2);
    const float angle = body->getBody()->GetAngle();
    time->activeClock.time = time->fixedClock.time + 0.1;
    world->interpolatePoses();
    const float expected = angle + 0.5f * 3.14159265f * 0.1f;
    EXPECT_NEAR(planarAngleOfRotation(transformOf(entity)->getWorldRotation()), expected, 1e-4f);
}

TEST_F(PlanarWorldTest, RotatingATiltedObjectKeepsItsTilt) {
    settings->setGravity({0.0f, 0.0f});
    Entity* entity = makeEntity();
    Quaternion tilt;
    eulerToQuaternion(tilt, {0.3f, 0.0f, 0.0f});
    transformOf(entity)->setWorldRotation(tilt);
    PlanarRigidBody* body = add<PlanarRigidBody>(entity);
    body->setAngularDamping(0.0f);
    body->setAngularVelocity(45.0f);
    step();
    const Quaternion q = transformOf(entity)->getWorldRotation();
    const Quaternion turn = planarRotationAboutZ(body->getBody()->GetAngle());
    Quaternion expected;
    quaternionMultiply(expected, turn, tilt);
    EXPECT_NEAR(q.x, expected.x, 1e-5f);
    EXPECT_NEAR(q.y, expected.y, 1e-5f);
    EXPECT_NEAR(q.z, expected.z, 1e-5f);
    EXPECT_NEAR(q.w, expected.w, 1e-5f);
}

// A body flipped half a turn about an axis in the plane (the transform's z and w both zero) reads the turn
// of that axis, and keeps the turn it is given from step to step: each write-back replaces the turn about
// z rather than adding it once more.
TEST_F(PlanarWorldTest, AFlippedBodyReadsAndKeepsItsTurn) {
    settings->setGravity({0.0f, 0.0f});
    for (float axisAngle : {0.0f, 0.5f, 2.0f}) {
        Entity* entity = makeEntity();
        // A half turn about the axis (cos a, sin a, 0): a half turn about x, then Rz(2a).
        const Quaternion flip{std::cos(axisAngle), std::sin(axisAngle), 0.0f, 0.0f};
        transformOf(entity)->setWorldRotation(flip);
        PlanarRigidBody* body = add<PlanarRigidBody>(entity);
        body->setAngularDamping(0.0f);
        step();
        EXPECT_NEAR(body->getBody()->GetAngle(), 2.0f * axisAngle, 1e-5f) << axisAngle;
        // Turned by 0.7 more and left still: twenty write-backs show the same rotation.
        const float turned = 2.0f * axisAngle + 0.7f;
        body->getBody()->SetTransform(body->getBody()->GetPosition(), turned);
        for (int i = 0; i < 20; ++i) {
            step();
        }
        const Quaternion q = transformOf(entity)->getWorldRotation();
        const Quaternion expected{std::cos(0.5f * turned), std::sin(0.5f * turned), 0.0f, 0.0f};
        // q and -q are the same rotation.
        const float sign = q.x * expected.x + q.y * expected.y >= 0.0f ? 1.0f : -1.0f;
        EXPECT_NEAR(sign * q.x, expected.x, 1e-4f) << axisAngle;
        EXPECT_NEAR(sign * q.y, expected.y, 1e-4f) << axisAngle;
        EXPECT_NEAR(q.z, 0.0f, 1e-5f) << axisAngle;
        EXPECT_NEAR(q.w, 0.0f, 1e-5f) << axisAngle;
    }
}

// The collider of a flipped body reads the body's turn the same way (the angle of the flip's axis, not 0):
// its box lands where the transform puts the collider's offset. The expected point is the offset rotated
// by the transform's quaternion here, q v q* by the expanded formula.
TEST_F(PlanarWorldTest, AFlippedBodysColliderSitsWhereItsTransformPutsIt) {
    settings->setGravity({0.0f, 0.0f});
    for (float axisAngle : {0.0f, 0.5f, 2.0f}) {
        Entity* entity = makeEntity({3.0f, 2.0f, 0.0f});
        const Quaternion flip{std::cos(axisAngle), std::sin(axisAngle), 0.0f, 0.0f};
        transformOf(entity)->setWorldRotation(flip);
        PlanarRigidBody* body = add<PlanarRigidBody>(entity);
        PlanarBoxCollider* box = add<PlanarBoxCollider>(entity);
        box->setSize({0.2f, 0.2f});
        box->setOffset({1.0f, 0.5f});
        step();
        const b2Fixture* fixture = body->getBody()->GetFixtureList();
        ASSERT_NE(fixture, nullptr);
        const auto* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
        const b2Vec2 centre = body->getBody()->GetWorldPoint(polygon->m_centroid);
        const float x = flip.x;
        const float y = flip.y;
        // A rotation with z = w = 0 maps (px, py, 0) to ((x^2 - y^2) px + 2xy py, 2xy px + (y^2 - x^2) py).
        const float expectedX = 3.0f + (x * x - y * y) * 1.0f + 2.0f * x * y * 0.5f;
        const float expectedY = 2.0f + 2.0f * x * y * 1.0f + (y * y - x * x) * 0.5f;
        EXPECT_NEAR(centre.x, expectedX, 1e-4f) << axisAngle;
        EXPECT_NEAR(centre.y, expectedY, 1e-4f) << axisAngle;
    }
}

TEST_F(PlanarWorldTest, RootMotionAntiGravityIsAppliedPerFixedStepAndDoesNotPileUpBetweenSteps) {
    for (float gravityScale : {0.0f, 1.0f}) {
        Entity* entity = makeEntity({0.0f, 10.0f, 0.0f});
        PlanarRigidBody* body = add<PlanarRigidBody>(entity);
        add<PlanarBoxCollider>(entity);
        body->setGravityScale(gravityScale);
        // Frames of varying length above the fixed rate: most run no fixed step.
        // Each body's frames start at the fixed clock's time.
        double frameTime = time->fixedClock.time;
        const float frameLengths[4] = {0.007f, 0.011f, 0.013f, 0.016f};
        for (int frame = 0; frame < 1000; ++frame) {
            const float dt = frameLengths[frame % 4];
            frameTime += dt;
            time->activeClock.deltaTime = dt;
            time->activeClock.inverseDeltaTime = 1.0f / dt;
            while (time->fixedClock.time + kStep <= frameTime) {
                step();
            }
            time->activeClock.time = frameTime;
            world->interpolatePoses();
            RootMotionRecord record{{0.0f, 0.0f, 0.0f}, kQuaternionIdentity, 0.0f, 0};
            MessageData data;
            data.value = reinterpret_cast<uintptr_t>(&record);
            body->getEntity()->sendMessage(kRootMotionMessage, &data);
            EXPECT_EQ(record.consumed, 1);
        }
        EXPECT_NEAR(body->getPosition().y, 10.0f, 0.05f) << gravityScale;
        destroyEntityHierarchy(entity);
    }
}

TEST_F(PlanarWorldTest, TheLayerMatrixAndIgnoredPairsKeepCollidersApart) {
    settings->setGravity({0.0f, -10.0f});
    Entity* ground = makeGround();
    auto* groundCollider =
        static_cast<PlanarColliderBase*>(ground->findComponentDerivedFrom(PlanarColliderBase::kClassId));
    Entity* a = makeEntity({-3.0f, 1.0f, 0.0f});
    add<PlanarRigidBody>(a);
    PlanarColliderBase* colliderA = add<PlanarBoxCollider>(a);
    a->setLayer(3);
    settings->setIgnoreLayerCollision(3, 0, true);
    Entity* b = makeEntity({3.0f, 1.0f, 0.0f});
    add<PlanarRigidBody>(b);
    PlanarColliderBase* colliderB = add<PlanarBoxCollider>(b);
    world->ignoreCollision(colliderB, groundCollider, true);
    Entity* c = makeEntity({0.0f, 1.0f, 0.0f});
    add<PlanarRigidBody>(c);
    add<PlanarBoxCollider>(c);
    step(100);
    EXPECT_LT(transformOf(a)->getWorldPosition().y, -1.0f);
    EXPECT_LT(transformOf(b)->getWorldPosition().y, -1.0f);
    EXPECT_NEAR(transformOf(c)->getWorldPosition().y, 0.5f, 0.05f);
    EXPECT_TRUE(world->isCollisionIgnored(groundCollider, colliderB));
    EXPECT_FALSE(world->isCollisionIgnored(groundCollider, colliderA));
    // Ignoring a collider against itself, or un-ignoring what never was, changes nothing.
    world->ignoreCollision(colliderA, colliderA, true);
    world->ignoreCollision(colliderA, groundCollider, false);
    EXPECT_EQ(world->getIgnoredPairCount(), 1u);
    // A collider that goes away takes its pairs with it.
    destroyEntityHierarchy(b);
    EXPECT_EQ(world->getIgnoredPairCount(), 0u);
}

TEST_F(PlanarWorldTest, TwoKinematicBodiesWithoutSensorsNeverTouch) {
    Entity* a = makeEntity();
    add<PlanarRigidBody>(a)->setKinematic(true);
    add<PlanarBoxCollider>(a);
    add<PlanarMessageRecorder>(a);
    Entity* b = makeEntity({0.2f, 0.0f, 0.0f});
    add<PlanarRigidBody>(b)->setKinematic(true);
    add<PlanarBoxCollider>(b);
    step(3);
    EXPECT_TRUE(PlanarMessageRecorder::log().empty());
    EXPECT_EQ(getPlanarContactListener()->getPairCount(), 0u);
}

TEST_F(PlanarWorldTest, TheBox2DWorldIsRecreatedOnlyWhenNothingButTheGroundIsLeft) {
    settings->setGravity({0.0f, -3.0f});
    Entity* entity = makeEntity();
    add<PlanarRigidBody>(entity);
    b2World* before = getPlanarB2World();
    resetPlanarB2WorldIfEmpty();
    EXPECT_EQ(getPlanarB2World(), before);
    destroyEntityHierarchy(entity);
    resetPlanarB2WorldIfEmpty();
    ASSERT_NE(getPlanarB2World(), nullptr);
    EXPECT_EQ(getPlanarB2World()->GetGravity().y, -3.0f);
    EXPECT_EQ(getPlanarB2World()->GetBodyCount(), 1);
}

TEST_F(PlanarWorldTest, ANonFinitePoseIsResetBeforeItIsWrittenBack) {
    settings->setGravity({0.0f, 0.0f});
    Entity* entity = makeEntity({1.0f, 1.0f, 0.0f});
    PlanarRigidBody* body = add<PlanarRigidBody>(entity);
    body->getBody()->SetTransform(b2Vec2(NAN, 0.0f), 0.0f);
    step();
    EXPECT_EQ(transformOf(entity)->getWorldPosition().x, 0.0f);
    EXPECT_EQ(transformOf(entity)->getWorldPosition().y, 0.0f);
}

} // namespace
} // namespace vireo

namespace vireo {
namespace {

TEST_F(PlanarWorldTest, ABodyDeletedWithoutADeactivationTakesItsCollidersFixturesAlong) {
    Entity* entity = makeEntity();
    PlanarRigidBody* body = add<PlanarRigidBody>(entity);
    PlanarBoxCollider* box = add<PlanarBoxCollider>(entity);
    ASSERT_EQ(box->getShapeCount(), 1);
    entity->removeComponentAt(entity->indexOfComponent(body));
    deleteObject(body);
    EXPECT_EQ(box->getShapeCount(), 0);
    step();
    entity->removeComponentAt(entity->indexOfComponent(box));
    deleteObject(box);
    EXPECT_EQ(getPlanarB2World()->GetBodyCount(), 1);
}

TEST_F(PlanarWorldTest, ABodyThatStaysPutGetsBackATransformMovedAwayFromIt) {
    settings->setGravity({0.0f, 0.0f});
    // A parent body moving right carries a child entity whose own awake body stays where it is.
    Entity* parent = makeEntity({0.0f, 0.0f, 0.0f});
    add<PlanarRigidBody>(parent)->setVelocity({1.0f, 0.0f});
    Entity* child = makeEntity({0.0f, 3.0f, 0.0f}, parent);
    PlanarRigidBody* still = add<PlanarRigidBody>(child);
    still->setSleepMode(kPlanarSleepNever);
    // A lone awake body at rest whose transform is moved without telling anyone.
    Entity* lone = makeEntity({5.0f, 5.0f, 0.0f});
    PlanarRigidBody* loneBody = add<PlanarRigidBody>(lone);
    loneBody->setSleepMode(kPlanarSleepNever);
    step(2);
    transformOf(lone)->setWorldPositionSilently({7.0f, 7.0f, 0.0f});
    step();
    for (int i = 0; i < 3; ++i) {
        step();
        EXPECT_EQ(still->getBody()->GetPosition().x, 0.0f);
        EXPECT_NEAR(transformOf(child)->getWorldPosition().x, 0.0f, 1e-6f) << i;
        EXPECT_FLOAT_EQ(transformOf(child)->getWorldPosition().y, 3.0f) << i;
    }
    EXPECT_EQ(transformOf(lone)->getWorldPosition().x, 5.0f);
    EXPECT_EQ(transformOf(lone)->getWorldPosition().y, 5.0f);
}

// A tilt (Euler angles in radians) and a turn rate in degrees per second.
struct PlanarTiltCase {
    Vector3 euler;
    float degreesPerSecond;
};

class PlanarTiltTest : public PlanarTestWorld, public testing::WithParamInterface<PlanarTiltCase> {};

TEST_P(PlanarTiltTest, TheWriteBackReplacesTheTurnAboutZAndKeepsTheTilt) {
    settings->setGravity({0.0f, 0.0f});
    Entity* entity = makeEntity();
    Quaternion start;
    eulerToQuaternion(start, GetParam().euler);
    transformOf(entity)->setWorldRotation(start);
    PlanarRigidBody* body = add<PlanarRigidBody>(entity);
    body->setAngularDamping(0.0f);
    body->setAngularVelocity(GetParam().degreesPerSecond);
    for (int i = 0; i < 3; ++i) {
        const Quaternion q = transformOf(entity)->getWorldRotation();
        step();
        // Rz(angle) * Rz(2·atan2(q.z, q.w))^-1 * q, built from angles.
        const float twist = 2.0f * std::atan2(q.z, q.w);
        const float angle = body->getBody()->GetAngle();
        const Quaternion turn{0.0f, 0.0f, std::sin(0.5f * (angle - twist)), std::cos(0.5f * (angle - twist))};
        Quaternion expected;
        quaternionMultiply(expected, turn, q);
        const Quaternion got = transformOf(entity)->getWorldRotation();
        // q and -q are the same rotation.
        const float sign =
            got.x * expected.x + got.y * expected.y + got.z * expected.z + got.w * expected.w < 0.0f ? -1.0f
                                                                                                     : 1.0f;
        EXPECT_NEAR(got.x, sign * expected.x, 2e-6f) << i;
        EXPECT_NEAR(got.y, sign * expected.y, 2e-6f) << i;
        EXPECT_NEAR(got.z, sign * expected.z, 2e-6f) << i;
        EXPECT_NEAR(got.w, sign * expected.w, 2e-6f) << i;
        // The turn about z of the result is the body's angle.
        EXPECT_NEAR(std::remainder(2.0f * std::atan2(got.z, got.w) - angle, 2.0f * 3.14159265f), 0.0f, 2e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Tilts, PlanarTiltTest,
                         testing::Values(PlanarTiltCase{{0.0f, 0.0f, 0.0f}, 45.0f},
                                         PlanarTiltCase{{0.3f, 0.0f, 0.0f}, 45.0f},
                                         PlanarTiltCase{{0.0f, -0.7f, 1.2f}, -120.0f},
                                         PlanarTiltCase{{0.5f, 0.4f, -2.5f}, 200.0f},
                                         PlanarTiltCase{{2.8f, 0.1f, 0.6f}, 30.0f}));

TEST_F(PlanarWorldTest,
       TheWriteBackReachesTheTransformAfterTheComponentListIsReorderedOrTheTransformReplaced) {
    settings->setGravity({0.0f, 0.0f});
    Entity* entity = makeEntity();
    PlanarRigidBody* body = add<PlanarRigidBody>(entity);
    body->setVelocity({1.0f, 0.0f});
    step();
    ASSERT_EQ(entity->indexOfComponent(transformOf(entity)), 0);
    entity->getComponentSlots().swapSlots(0, 1);
    step();
    EXPECT_EQ(transformOf(entity)->getWorldPosition().x, body->getBody()->GetPosition().x);
    // The transform removed and freed, another (made first, so not in the freed memory) attached in its
    // place.
    auto* replacement =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    replacement->reset();
    Transform* old = transformOf(entity);
    entity->removeComponentAt(entity->indexOfComponent(old));
    entity->attachComponent(replacement);
    deleteObject(old);
    step();
    EXPECT_EQ(replacement->getWorldPosition().x, body->getBody()->GetPosition().x);
    EXPECT_GT(replacement->getWorldPosition().x, 0.0f);
}

} // namespace
} // namespace vireo
