// The physics the SDK's scenes give against their closed forms and against Bullet's btDiscreteDynamicsWorld
// on the same scenes, each stepped at 1/60 s with each library's default solver passes (ours 4, Bullet's
// 10), in one run on one thread: a pendulum of 1 m with a sphere bob of radius 0.05 let go at 0.1 rad on a
// hinge (Bullet's btHingeConstraint) and on a ball-and-socket joint (btPoint2PointConstraint), timed by its
// upward crossings of the vertical over 8 s; two equal spheres of restitution 1, one meeting the other at
// rest at 2 and at 5 m/s (their velocities after a second); a ball of radius 0.1 thrown at 45 degrees
// and 10 m/s over a plane (where its centre comes back down to its start height); a chain of 100 links joined
// by ball-and-socket joints (btPoint2PointConstraint), each link of mass 1 turning as a 0.25 m cube, with
// centres 0.25 m apart and the joints midway (a 25 m chain), no shapes that collide, let go straight at 0.5
// rad and stepped 240 times (its largest joint gap over the run as a share of a link, and its free end's
// largest distance from the anchor as a share of the chain's length).
//
// Counters: for each scene ours, Bullet's and the closed form (period 2 pi sqrt(L / g), the swapped
// velocities 0 and v, the range v^2 / g, a chain whose joints hold: gaps within 0.01 of a link, reach at
// most 1), and the seconds each world takes for all the scenes.
// Bullet is Debian's single-precision build.

#include "PhysicsSdkBench.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/BallSocketJoint.h"
#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/MaterialObject.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/public/SceneDescriptor.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vireo::physicssdk {
namespace {

// In single precision this lands slightly above 1/60. Both worlds advance by this same value and
// the readings multiply step counts by it, so a change here reaches simulation and timing
// together.
constexpr float kAnswersStep = 1.0f / 60.0f;
constexpr float kAnswersGravity = 9.81f;
constexpr float kAnswersPendulumLength = 1.0f;
constexpr float kAnswersPendulumStart = 0.1f;
constexpr float kAnswersBobRadius = 0.05f;
constexpr float kAnswersPendulumSeconds = 8.0f;
constexpr float kAnswersBallRadius = 0.25f;
constexpr float kAnswersThrowSpeed = 10.0f;
constexpr float kAnswersThrowRadius = 0.1f;
constexpr double kAnswersPi = 3.14159265358979323846;
constexpr uint32_t kAnswersChainLinks = 100;
constexpr float kAnswersChainLink = 0.25f;
// The moment of inertia of a solid cube about its centre is m a^2 / 6: 0.25 * 0.25 / 6 is about
// 0.0104 for mass 1. The links carry no volume to derive it from, so both chains are handed this
// number for all three axes.
constexpr float kAnswersChainInertia = kAnswersChainLink * kAnswersChainLink / 6.0f; // mass 1
constexpr float kAnswersChainTilt = 0.5f;
constexpr int kAnswersChainSteps = 240;

enum class AnswersJoint { Hinge, Ball };

// ---- the scene's readings, shared by both worlds ----

// Upward crossings of x = 0, interpolated within the step; the mean time between them.
struct AnswersCrossings {
    std::vector<double> times;
    // Holds the last sample's x. The caller feeds samples in step order, starting with step 0,
    // which does no more than seed this value.
    double previous = 0.0;
    void add(int step, double x) {
        // The sign test is strict on one side only, so a sample exactly at 0 counts once: it ends
        // the crossing, and as the next `previous` it is no longer negative. Downward passes are
        // ignored, which makes neighbouring entries a full period apart instead of half of one.
        if (step > 0 && previous < 0.0 && x >= 0.0) {
            // The crossing lies at the fraction previous / (previous - x) of the step that has
            // just ended. With previous = -0.03 and x = 0.01 at step 91, that is 0.75, so the time
            // is 90.75 steps or about 1.5125 s. The test above makes the divisor strictly
            // negative, so it can't be zero.
            times.push_back(kAnswersStep * (step - 1 + previous / (previous - x)));
        }
        previous = x;
    }
    double period() const {
        // The gaps between crossings add up to last minus first, so dividing by one less than the
        // count gives their mean. A period near 2 s leaves about four crossings in the run, hence
        // three periods. With fewer than two crossings there is nothing to average and 0 is
        // returned.
        return times.size() < 2 ? 0.0 : (times.back() - times.front()) / double(times.size() - 1);
    }
};

// Where a thrown centre comes back down to its start height, interpolated within the step.
struct AnswersLanding {
    // The previous sample starts as the launch point, x = 0 at the ball's radius, so the first
    // step can be interpolated too. A negative `landed` means not down yet, which works because
    // the throw goes towards +x and a real landing is positive.
    double previousX = 0.0, previousY = kAnswersThrowRadius, landed = -1.0;
    // The launch height is also the landing height, so a height test alone could report a landing
    // at the start. The centre must first have been seen above it.
    bool risen = false;
    void add(double x, double y) {
        risen = risen || y > kAnswersThrowRadius;
        if (landed < 0.0 && risen && y <= kAnswersThrowRadius) {
            // Linear interpolation between the last sample above the start height and the first at
            // or below it. From (10.0, 0.14) to (10.1, 0.06) the result is 10.0 + 0.1 * 0.04 /
            // 0.08 = 10.05. Here previousY is above the radius and y is not, so the divisor is
            // positive. Once set, the value is kept by the test on `landed`.
            landed = previousX + (x - previousX) * (previousY - kAnswersThrowRadius) / (previousY - y);
        }
        previousX = x;
        previousY = y;
    }
};

// Point s along the straight chain (s in links) hanging from the origin at the tilt, and the largest joint
// gap and reach of a chain whose link i has its upper anchor at `upper(i)` and its lower one at `lower(i)`.
Vector3 answersChainPoint(float s) {
    return Vector3{s * kAnswersChainLink * std::sin(kAnswersChainTilt),
                   -s * kAnswersChainLink * std::cos(kAnswersChainTilt), 0.0f};
}
// Keeps running maxima, so one instance is fed after each step of a run. Templated accessors let
// the two engines share the arithmetic while each works out link ends in its own types.
struct AnswersChainReading {
    double gapShare = 0.0, reachShare = 0.0;
    template <typename Upper, typename Lower> void add(Upper upper, Lower lower) {
        // The origin is the fixed anchor of the first link, so the first gap measured is the one
        // between the world and link 0.
        Vector3 above{0, 0, 0};
        for (uint32_t i = 0; i < kAnswersChainLinks; ++i) {
            Vector3 gap;
            upper(i).subtractInto(gap, above);
            // A gap of 0.0025 m is a share of 0.01 of a 0.25 m link.
            gapShare = std::max(gapShare, double(gap.length()) / kAnswersChainLink);
            above = lower(i);
        }
        // After the loop `above` is the lower end of the last link, the chain's free end, and its
        // length is the distance from the anchor at the origin. The full length is 100 * 0.25 = 25
        // m, so an end at 25.5 m reads 1.02: a value above 1 means the joints have stretched.
        reachShare = std::max(reachShare, double(above.length()) / (kAnswersChainLinks * kAnswersChainLink));
    }
};

// ---- our side ----

struct OurAnswersScene {
    SdkRoot* root;
    SdkScene* scene = nullptr;

    // Gravity is given as a positive magnitude and turned to point down -y here; 0 gives the
    // weightless scene of the bounce.
    OurAnswersScene(SdkRoot* sdk, float gravity, bool ground) : root(sdk) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -gravity, 0.0f);
        descriptor.addGroundPlane = ground ? 1 : 0;
        scene = root->createScene(descriptor);
    }
    ~OurAnswersScene() {
        if (scene != nullptr) {
            root->releaseScene(scene);
        }
    }
    // Makes an unrotated sphere of mass 1. Because the rotation is the identity, callers can use
    // plain differences of world positions as anchors in the body's own frame.
    PhysicsActor* sphere(const Vector3& at, float radius, uint16_t material) const {
        SphereShapeDescriptor shape;
        shape.radius = radius;
        shape.materialIndex = material;
        BodyDescriptor body;
        body.mass = 1.0f;
        // A countdown far longer than the few simulated seconds, the counterpart of
        // DISABLE_DEACTIVATION on Bullet's side.
        body.wakeCountdown = 1e9f;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = at;
        // The descriptor holds the addresses of the local shape and body, so createActor has to be
        // called while both are still in scope.
        actor.shapes.pushBack(&shape);
        actor.body = &body;
        return scene->createActor(actor);
    }
    // The two calls belong together: the scenes read positions and velocities only after
    // completeStep has returned, never between it and simulate.
    void step() const {
        scene->simulate(kAnswersStep);
        scene->completeStep(kStepStatusFinished, true, nullptr);
    }
    static Vector3 position(const PhysicsActor* actor) {
        Vector3 p;
        return actor->getWorldPosition(p);
    }
};

// Hangs the bob from the world origin and returns its mean period in seconds, or 0 if the body
// can't be created or too few crossings were seen.
double ourPendulum(SdkRoot* root, AnswersJoint kind) {
    OurAnswersScene world(root, kAnswersGravity, false);
    const Vector3 start{kAnswersPendulumLength * std::sin(kAnswersPendulumStart),
                        -kAnswersPendulumLength * std::cos(kAnswersPendulumStart), 0.0f};
    PhysicsActor* bob = world.sphere(start, kAnswersBobRadius, 0);
    if (bob == nullptr) {
        return 0.0;
    }
    // The bob starts unrotated, so the world origin seen from its centre is simply minus its
    // position.
    const Vector3 anchor{-start.x, -start.y, 0.0f};
    if (kind == AnswersJoint::Hinge) {
        // Just the bob's side is filled in. The other actor, its anchor and the hinge axis stay at
        // the descriptor's defaults, so this scene depends on them: the swing is in the x-y plane,
        // about z.
        HingeJointDescriptor d;
        d.actors[1] = bob;
        d.localAnchors[1] = anchor;
        world.scene->createJoint(d);
    } else {
        BallSocketJointDescriptor d;
        d.actors[1] = bob;
        d.localAnchors[1] = anchor;
        world.scene->createJoint(d);
    }
    AnswersCrossings crossings;
    crossings.add(0, OurAnswersScene::position(bob).x);
    // The float step is a little over 1/60, so the quotient falls just short of 480 and the cast
    // truncates it to 479 steps. The period comes from the crossings, not from the run's length,
    // so the last step doesn't matter.
    for (int s = 1; s <= int(kAnswersPendulumSeconds / kAnswersStep); ++s) {
        world.step();
        crossings.add(s, OurAnswersScene::position(bob).x);
    }
    return crossings.period();
}

// Builds the chain from the top down, joining each new link to the one before it, then steps it
// and samples all joints after each step. If a link can't be created the reading comes back as
// zeros.
AnswersChainReading ourChain(SdkRoot* root) {
    OurAnswersScene world(root, kAnswersGravity, false);
    BodyDescriptor body;
    body.mass = 1.0f;
    // With no shapes attached there is no geometry to supply an inertia, so it is set directly.
    body.principalInertia.set(kAnswersChainInertia, kAnswersChainInertia, kAnswersChainInertia);
    body.wakeCountdown = 1e9f;
    std::vector<PhysicsActor*> links;
    PhysicsActor* previous = nullptr;
    for (uint32_t i = 0; i < kAnswersChainLinks; ++i) {
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = answersChainPoint(float(i) + 0.5f);
        actor.body = &body;
        PhysicsActor* link = world.scene->createActor(actor);
        if (link == nullptr) {
            return AnswersChainReading{};
        }
        BallSocketJointDescriptor d;
        // Null for the first link, which ties it to the world.
        d.actors[0] = previous;
        d.actors[1] = link;
        const Vector3 anchor = answersChainPoint(float(i));
        d.localAnchors[0] = anchor;
        if (previous != nullptr) {
            // An anchor is relative to its body's centre, while for the world it is the point
            // itself; that is why the first link skips this. For link 3 the joint is at s = 3,
            // between centres 2.5 and 3.5, so the two anchors are half a link, 0.125 m, along the
            // chain in opposite directions.
            d.localAnchors[0].subtractInPlace(answersChainPoint(float(i) - 0.5f));
        }
        anchor.subtractInto(d.localAnchors[1], answersChainPoint(float(i) + 0.5f));
        world.scene->createJoint(d);
        links.push_back(link);
        previous = link;
    }
    // A link's end `along` (-0.5 its upper joint, 0.5 its lower one) turns with the link.
    auto end = [&](uint32_t i, float along) {
        Vector3 offset;
        // The offset is taken from the starting layout, where the links are unrotated, so it is
        // the anchor in the link's own frame. Turning it by the current orientation and adding the
        // current centre gives where that end is now.
        answersChainPoint(float(i) + 0.5f + along).subtractInto(offset, answersChainPoint(float(i) + 0.5f));
        Quaternion turn;
        links[i]->getWorldOrientationQuat(turn);
        Vector3 at = turn.rotateVector(offset);
        return at.addInPlace(OurAnswersScene::position(links[i]));
    };
    AnswersChainReading reading;
    for (int s = 0; s < kAnswersChainSteps; ++s) {
        world.step();
        reading.add([&](uint32_t i) { return end(i, -0.5f); }, [&](uint32_t i) { return end(i, 0.5f); });
    }
    return reading;
}

// The velocities of the moving and the resting sphere a second after they met.
void ourBounce(SdkRoot* root, float speed, double& moving, double& resting) {
    OurAnswersScene world(root, 0.0f, false);
    MaterialDescriptor bouncy;
    bouncy.restitution = 1.0f;
    PhysicsMaterialObject* material = world.scene->createMaterial(bouncy);
    // Spheres refer to a material by its index; without the bouncy one they fall back to index 0.
    const uint16_t index = material != nullptr ? material->getMaterialIndex() : 0;
    PhysicsActor* a = world.sphere(Vector3{-1.0f, 0.0f, 0.0f}, kAnswersBallRadius, index);
    PhysicsActor* b = world.sphere(Vector3{0.0f, 0.0f, 0.0f}, kAnswersBallRadius, index);
    if (a == nullptr || b == nullptr) {
        return;
    }
    a->setLinearVelocity(Vector3{speed, 0.0f, 0.0f});
    // The centres start 1 m apart and touch at 0.5 m, so the gap of 0.5 m closes in 0.25 s at 2
    // m/s and 0.1 s at 5 m/s. The 90 steps last 1.5 s, which leaves more than a second after the
    // contact at both speeds.
    for (int s = 0; s < 90; ++s) {
        world.step();
    }
    Vector3 v;
    a->getLinearVelocity(v);
    moving = v.x;
    b->getLinearVelocity(v);
    resting = v.x;
}

// Returns the distance along x, 0 if the ball can't be created, or -1 if it hasn't come down when
// the steps run out.
double ourThrow(SdkRoot* root) {
    OurAnswersScene world(root, kAnswersGravity, true);
    PhysicsActor* ball = world.sphere(Vector3{0.0f, kAnswersThrowRadius, 0.0f}, kAnswersThrowRadius, 0);
    if (ball == nullptr) {
        return 0.0;
    }
    // At 45 degrees both components are 10 * sqrt(0.5), about 7.07 m/s.
    const float along = kAnswersThrowSpeed * std::sqrt(0.5f);
    ball->setLinearVelocity(Vector3{along, along, 0.0f});
    AnswersLanding landing;
    // The flight takes about 2 * 7.07 / 9.81 = 1.44 s, some 87 steps, so 240 is only a bound for a
    // ball that fails to land.
    for (int s = 0; s < 240 && landing.landed < 0.0; ++s) {
        world.step();
        const Vector3 p = OurAnswersScene::position(ball);
        landing.add(p.x, p.y);
    }
    return landing.landed;
}

// ---- Bullet's side ----

struct BulletAnswersWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;

    explicit BulletAnswersWorld(float gravity) { world.setGravity(btVector3(0, -gravity, 0)); }
    // The world keeps raw pointers and is destroyed after the vectors, so everything must be taken
    // out of it first. Constraints come out before bodies because removing one still touches the
    // bodies it joins.
    ~BulletAnswersWorld() {
        for (auto& c : constraints) {
            world.removeConstraint(c.get());
        }
        for (auto& b : bodies) {
            world.removeRigidBody(b.get());
        }
    }
    // Takes ownership of `shape`, so pass a fresh allocation that nothing else deletes. The
    // returned pointer is borrowed; it stays valid as more bodies are added, since the vector
    // moves the unique_ptrs and not the bodies.
    btRigidBody* add(btCollisionShape* shape, const btVector3& at, float mass, float restitution) {
        shapes.emplace_back(shape);
        btTransform start;
        start.setIdentity();
        start.setOrigin(at);
        states.push_back(std::make_unique<btDefaultMotionState>(start));
        btVector3 inertia(0, 0, 0);
        // Bullet treats mass 0 as a static body, whose inertia stays zero.
        if (mass > 0.0f) {
            shape->calculateLocalInertia(mass, inertia);
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, states.back().get(), shape, inertia);
        // Bullet multiplies the restitutions of the two bodies in contact, so a fully elastic
        // bounce needs 1 on both.
        info.m_restitution = restitution;
        info.m_friction = 0.5f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        // Bullet puts slow bodies to sleep. The pendulum's bob peaks near 0.31 m/s, below the
        // default linear threshold of 0.8 m/s, and would be frozen in mid-run without this.
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    // With 0 as the maximum of substeps Bullet takes one step of exactly the given length, with no
    // time accumulated or interpolated between calls, so each call matches one step on our side.
    void step() { world.stepSimulation(kAnswersStep, 0, kAnswersStep); }
};

double bulletPendulum(AnswersJoint kind) {
    BulletAnswersWorld w(kAnswersGravity);
    const btVector3 start(kAnswersPendulumLength * std::sin(kAnswersPendulumStart),
                          -kAnswersPendulumLength * std::cos(kAnswersPendulumStart), 0);
    btRigidBody* bob = w.add(new btSphereShape(kAnswersBobRadius), start, 1.0f, 0.0f);
    const btVector3 anchor = -start;
    if (kind == AnswersJoint::Hinge) {
        // The constructors that take a single body pin it to the world at the point where the
        // pivot lies now, here the origin. The z axis keeps the swing in the x-y plane.
        w.constraints.push_back(std::make_unique<btHingeConstraint>(*bob, anchor, btVector3(0, 0, 1)));
    } else {
        w.constraints.push_back(std::make_unique<btPoint2PointConstraint>(*bob, anchor));
    }
    w.world.addConstraint(w.constraints.back().get());
    AnswersCrossings crossings;
    crossings.add(0, bob->getCenterOfMassPosition().x());
    for (int s = 1; s <= int(kAnswersPendulumSeconds / kAnswersStep); ++s) {
        w.step();
        crossings.add(s, bob->getCenterOfMassPosition().x());
    }
    return crossings.period();
}

AnswersChainReading bulletChain() {
    BulletAnswersWorld w(kAnswersGravity);
    std::vector<btRigidBody*> links;
    auto toBullet = [](const Vector3& v) { return btVector3(v.x, v.y, v.z); };
    // The offset from a link's centre to its upper joint. The chain is straight and the links
    // start unrotated, so this one pair of offsets serves all of them.
    const btVector3 up = toBullet(answersChainPoint(0.0f)) - toBullet(answersChainPoint(0.5f));
    const btVector3 down = -up;
    // The bodies are built here and not through `add`, which asks the shape for the inertia; an
    // empty shape has none to give.
    for (uint32_t i = 0; i < kAnswersChainLinks; ++i) {
        auto* shape = new btEmptyShape();
        w.shapes.emplace_back(shape);
        btTransform start;
        start.setIdentity();
        start.setOrigin(toBullet(answersChainPoint(float(i) + 0.5f)));
        w.states.push_back(std::make_unique<btDefaultMotionState>(start));
        const btVector3 inertia(kAnswersChainInertia, kAnswersChainInertia, kAnswersChainInertia);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, w.states.back().get(), shape, inertia);
        w.bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* link = w.bodies.back().get();
        link->setActivationState(DISABLE_DEACTIVATION);
        w.world.addRigidBody(link);
        if (links.empty()) {
            w.constraints.push_back(std::make_unique<btPoint2PointConstraint>(*link, up));
        } else {
            w.constraints.push_back(
                std::make_unique<btPoint2PointConstraint>(*links.back(), *link, down, up));
        }
        // The `true` turns off collisions between the two joined bodies.
        w.world.addConstraint(w.constraints.back().get(), true);
        links.push_back(link);
    }
    auto end = [&](uint32_t i, const btVector3& local) {
        // Multiplying by the transform both rotates and moves the local point, giving the joint
        // end in world space.
        const btVector3 at = links[i]->getCenterOfMassTransform() * local;
        return Vector3{at.x(), at.y(), at.z()};
    };
    AnswersChainReading reading;
    for (int s = 0; s < kAnswersChainSteps; ++s) {
        w.step();
        reading.add([&](uint32_t i) { return end(i, up); }, [&](uint32_t i) { return end(i, down); });
    }
    return reading;
}

// The same layout, speeds and step count as ourBounce, so the two results can be compared
// directly.
void bulletBounce(float speed, double& moving, double& resting) {
    BulletAnswersWorld w(0.0f);
    btRigidBody* a = w.add(new btSphereShape(kAnswersBallRadius), btVector3(-1, 0, 0), 1.0f, 1.0f);
    btRigidBody* b = w.add(new btSphereShape(kAnswersBallRadius), btVector3(0, 0, 0), 1.0f, 1.0f);
    a->setLinearVelocity(btVector3(speed, 0, 0));
    for (int s = 0; s < 90; ++s) {
        w.step();
    }
    moving = a->getLinearVelocity().x();
    resting = b->getLinearVelocity().x();
}

double bulletThrow() {
    BulletAnswersWorld w(kAnswersGravity);
    // Mass 0 makes the plane static. The returned pointer isn't needed, as the world struct owns
    // the body.
    w.add(new btStaticPlaneShape(btVector3(0, 1, 0), 0), btVector3(0, 0, 0), 0.0f, 0.0f);
    btRigidBody* ball =
        w.add(new btSphereShape(kAnswersThrowRadius), btVector3(0, kAnswersThrowRadius, 0), 1.0f, 0.0f);
    const float along = kAnswersThrowSpeed * std::sqrt(0.5f);
    ball->setLinearVelocity(btVector3(along, along, 0));
    AnswersLanding landing;
    for (int s = 0; s < 240 && landing.landed < 0.0; ++s) {
        w.step();
        const btVector3 p = ball->getCenterOfMassPosition();
        landing.add(p.x(), p.y());
    }
    return landing.landed;
}

// ---- the run ----

void* answersLowLevelAllocate(size_t size) {
    return std::malloc(size);
}
void answersLowLevelFree(void* block) {
    std::free(block);
}

// The zeros are also what shows up for a bounce whose bodies could not be created, because
// ourBounce then writes nothing.
struct AnswersReadings {
    double hinge = 0, ball = 0, moving2 = 0, resting2 = 0, moving5 = 0, resting5 = 0, range = 0;
    AnswersChainReading chain;
};

// Runs the scenes one after another, each in a scene of its own that is gone before the next
// begins. Keep the list in step with bulletReadings, or the two timings no longer cover the same
// work.
AnswersReadings ourReadings(SdkRoot* root) {
    AnswersReadings r;
    r.hinge = ourPendulum(root, AnswersJoint::Hinge);
    r.ball = ourPendulum(root, AnswersJoint::Ball);
    ourBounce(root, 2.0f, r.moving2, r.resting2);
    ourBounce(root, 5.0f, r.moving5, r.resting5);
    r.range = ourThrow(root);
    r.chain = ourChain(root);
    return r;
}

AnswersReadings bulletReadings() {
    AnswersReadings r;
    r.hinge = bulletPendulum(AnswersJoint::Hinge);
    r.ball = bulletPendulum(AnswersJoint::Ball);
    bulletBounce(2.0f, r.moving2, r.resting2);
    bulletBounce(5.0f, r.moving5, r.resting5);
    r.range = bulletThrow();
    r.chain = bulletChain();
    return r;
}

// The suffix separates the two sides under the same names, for example hinge_period_ours and
// hinge_period_bullet.
void answersCounters(benchmark::State& state, const char* who, const AnswersReadings& r) {
    const std::string suffix = std::string("_") + who;
    state.counters["hinge_period" + suffix] = r.hinge;
    state.counters["ball_period" + suffix] = r.ball;
    state.counters["bounce2_moving" + suffix] = r.moving2;
    state.counters["bounce2_resting" + suffix] = r.resting2;
    state.counters["bounce5_moving" + suffix] = r.moving5;
    state.counters["bounce5_resting" + suffix] = r.resting5;
    state.counters["throw_range" + suffix] = r.range;
    state.counters["chain_gap_share" + suffix] = r.chain.gapShare;
    state.counters["chain_reach_share" + suffix] = r.chain.reachShare;
}

// The low-level layer is set up before the SDK root is created, and the root is released before
// the layer is shut down. The allocator and output are locals handed over by address, so the root
// must be released before this function ends.
void BM_ClosedFormScenesAgainstBullet(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    installSdkRootLayer();
    LowLevelLayerDescriptor layer;
    layer.allocate = &answersLowLevelAllocate;
    layer.free = &answersLowLevelFree;
    initializeLowLevelLayer(layer);
    int32_t code = 0;
    SdkRoot* root = createPhysicsSdk(kPhysicsSdkVersion, &allocator, &output, kEngineSdkDescriptor, &code);
    if (root == nullptr) {
        state.SkipWithError("no SDK root");
        return;
    }
    // Overwritten on each iteration, so the counters report the last pass and not a mean. The same
    // holds for the two times.
    AnswersReadings ours, bullet;
    double ourSeconds = 0.0, bulletSeconds = 0.0;
    for (auto _ : state) {
        // The clock covers building and tearing down the scenes as well as stepping them, on both
        // sides alike.
        auto begin = std::chrono::steady_clock::now();
        ours = ourReadings(root);
        ourSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        begin = std::chrono::steady_clock::now();
        bullet = bulletReadings();
        bulletSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    answersCounters(state, "ours", ours);
    answersCounters(state, "bullet", bullet);
    // About 2.0061 s, for a point mass at a vanishing swing. A rigid sphere of radius 0.05 adds
    // 0.4 r^2 / L^2, or 0.1%, to the inertia and so 0.05% to the period, and a swing of 0.1 rad
    // adds about 0.06%, so an accurate solver should read slightly higher.
    state.counters["period_closed_form"] =
        2.0 * kAnswersPi * std::sqrt(double(kAnswersPendulumLength) / kAnswersGravity);
    // 100 / 9.81, about 10.19 m.
    state.counters["range_closed_form"] = double(kAnswersThrowSpeed) * kAnswersThrowSpeed / kAnswersGravity;
    state.counters["chain_gap_share_aim"] = 0.01;
    state.counters["chain_reach_share_aim"] = 1.0;
    state.counters["seconds_ours"] = ourSeconds;
    state.counters["seconds_bullet"] = bulletSeconds;
    root->release();
    shutdownLowLevelLayer();
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
}

BENCHMARK(BM_ClosedFormScenesAgainstBullet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
