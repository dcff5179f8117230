// The physics the SDK's scenes give against their closed forms and against Bullet's btDiscreteDynamicsWorld
// on the same scenes, each stepped at 1/60 s with each library's default solver passes (ours 4, Bullet's
// 10), in one run on one thread: a pendulum of 1 m with a sphere bob of radius 0.05 let go at 0.1 rad on a
// hinge (Bullet's btHingeConstraint) and on a ball-and-socket joint (btPoint2PointConstraint), timed by its
// upward crossings of the vertical over 8 s; two equal spheres of restitution 1, one meeting the other at
// rest at 2 and at 5 m/s (their velocities after a second); a ball of radius 0.1 thrown at 45 degrees and
// 10 m/s over a plane (where its centre comes back down to its start height).
//
// Counters: for each scene ours, Bullet's and the closed form (period 2 pi sqrt(L / g), the swapped
// velocities 0 and v, the range v^2 / g), and the seconds each world takes for all the scenes.
// Bullet is Debian's single-precision build.

#include "PhysicsSdkBench.h"
#include "physics-sdk/api/ActorDescriptors.h"
#include "physics-sdk/api/BallSocketJoint.h"
#include "physics-sdk/api/HingeJoint.h"
#include "physics-sdk/api/MaterialObject.h"
#include "physics-sdk/api/PhysicsShape.h"
#include "physics-sdk/api/SceneDescriptor.h"
#include "physics-sdk/api/SdkRoot.h"
#include "physics-sdk/api/SdkScene.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vireo::physicssdk {
namespace {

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

enum class AnswersJoint { Hinge, Ball };

// ---- the scene's readings, shared by both worlds ----

// Upward crossings of x = 0, interpolated within the step; the mean time between them.
struct AnswersCrossings {
    std::vector<double> times;
    double previous = 0.0;
    void add(int step, double x) {
        if (step > 0 && previous < 0.0 && x >= 0.0) {
            times.push_back(kAnswersStep * (step - 1 + previous / (previous - x)));
        }
        previous = x;
    }
    double period() const {
        return times.size() < 2 ? 0.0 : (times.back() - times.front()) / double(times.size() - 1);
    }
};

// Where a thrown centre comes back down to its start height, interpolated within the step.
struct AnswersLanding {
    double previousX = 0.0, previousY = kAnswersThrowRadius, landed = -1.0;
    bool risen = false;
    void add(double x, double y) {
        risen = risen || y > kAnswersThrowRadius;
        if (landed < 0.0 && risen && y <= kAnswersThrowRadius) {
            landed = previousX + (x - previousX) * (previousY - kAnswersThrowRadius) / (previousY - y);
        }
        previousX = x;
        previousY = y;
    }
};

// ---- our side ----

struct OurAnswersScene {
    SdkRoot* root;
    SdkScene* scene = nullptr;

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
    PhysicsActor* sphere(const Vector3& at, float radius, uint16_t material) const {
        SphereShapeDescriptor shape;
        shape.radius = radius;
        shape.materialIndex = material;
        BodyDescriptor body;
        body.mass = 1.0f;
        body.wakeCountdown = 1e9f;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = at;
        actor.shapes.pushBack(&shape);
        actor.body = &body;
        return scene->createActor(actor);
    }
    void step() const {
        scene->simulate(kAnswersStep);
        scene->completeStep(kStepStatusFinished, true, nullptr);
    }
    static Vector3 position(const PhysicsActor* actor) {
        Vector3 p;
        return actor->getWorldPosition(p);
    }
};

double ourPendulum(SdkRoot* root, AnswersJoint kind) {
    OurAnswersScene world(root, kAnswersGravity, false);
    const Vector3 start{kAnswersPendulumLength * std::sin(kAnswersPendulumStart),
                        -kAnswersPendulumLength * std::cos(kAnswersPendulumStart), 0.0f};
    PhysicsActor* bob = world.sphere(start, kAnswersBobRadius, 0);
    if (bob == nullptr) {
        return 0.0;
    }
    const Vector3 anchor{-start.x, -start.y, 0.0f};
    if (kind == AnswersJoint::Hinge) {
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
    for (int s = 1; s <= int(kAnswersPendulumSeconds / kAnswersStep); ++s) {
        world.step();
        crossings.add(s, OurAnswersScene::position(bob).x);
    }
    return crossings.period();
}

// The velocities of the moving and the resting sphere a second after they met.
void ourBounce(SdkRoot* root, float speed, double& moving, double& resting) {
    OurAnswersScene world(root, 0.0f, false);
    MaterialDescriptor bouncy;
    bouncy.restitution = 1.0f;
    PhysicsMaterialObject* material = world.scene->createMaterial(bouncy);
    const uint16_t index = material != nullptr ? material->getMaterialIndex() : 0;
    PhysicsActor* a = world.sphere(Vector3{-1.0f, 0.0f, 0.0f}, kAnswersBallRadius, index);
    PhysicsActor* b = world.sphere(Vector3{0.0f, 0.0f, 0.0f}, kAnswersBallRadius, index);
    if (a == nullptr || b == nullptr) {
        return;
    }
    a->setLinearVelocity(Vector3{speed, 0.0f, 0.0f});
    for (int s = 0; s < 90; ++s) {
        world.step();
    }
    Vector3 v;
    a->getLinearVelocity(v);
    moving = v.x;
    b->getLinearVelocity(v);
    resting = v.x;
}

double ourThrow(SdkRoot* root) {
    OurAnswersScene world(root, kAnswersGravity, true);
    PhysicsActor* ball = world.sphere(Vector3{0.0f, kAnswersThrowRadius, 0.0f}, kAnswersThrowRadius, 0);
    if (ball == nullptr) {
        return 0.0;
    }
    const float along = kAnswersThrowSpeed * std::sqrt(0.5f);
    ball->setLinearVelocity(Vector3{along, along, 0.0f});
    AnswersLanding landing;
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
    ~BulletAnswersWorld() {
        for (auto& c : constraints) {
            world.removeConstraint(c.get());
        }
        for (auto& b : bodies) {
            world.removeRigidBody(b.get());
        }
    }
    btRigidBody* add(btCollisionShape* shape, const btVector3& at, float mass, float restitution) {
        shapes.emplace_back(shape);
        btTransform start;
        start.setIdentity();
        start.setOrigin(at);
        states.push_back(std::make_unique<btDefaultMotionState>(start));
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f) {
            shape->calculateLocalInertia(mass, inertia);
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, states.back().get(), shape, inertia);
        info.m_restitution = restitution;
        info.m_friction = 0.5f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    void step() { world.stepSimulation(kAnswersStep, 0, kAnswersStep); }
};

double bulletPendulum(AnswersJoint kind) {
    BulletAnswersWorld w(kAnswersGravity);
    const btVector3 start(kAnswersPendulumLength * std::sin(kAnswersPendulumStart),
                          -kAnswersPendulumLength * std::cos(kAnswersPendulumStart), 0);
    btRigidBody* bob = w.add(new btSphereShape(kAnswersBobRadius), start, 1.0f, 0.0f);
    const btVector3 anchor = -start;
    if (kind == AnswersJoint::Hinge) {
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

struct AnswersReadings {
    double hinge = 0, ball = 0, moving2 = 0, resting2 = 0, moving5 = 0, resting5 = 0, range = 0;
};

AnswersReadings ourReadings(SdkRoot* root) {
    AnswersReadings r;
    r.hinge = ourPendulum(root, AnswersJoint::Hinge);
    r.ball = ourPendulum(root, AnswersJoint::Ball);
    ourBounce(root, 2.0f, r.moving2, r.resting2);
    ourBounce(root, 5.0f, r.moving5, r.resting5);
    r.range = ourThrow(root);
    return r;
}

AnswersReadings bulletReadings() {
    AnswersReadings r;
    r.hinge = bulletPendulum(AnswersJoint::Hinge);
    r.ball = bulletPendulum(AnswersJoint::Ball);
    bulletBounce(2.0f, r.moving2, r.resting2);
    bulletBounce(5.0f, r.moving5, r.resting5);
    r.range = bulletThrow();
    return r;
}

void answersCounters(benchmark::State& state, const char* who, const AnswersReadings& r) {
    const std::string suffix = std::string("_") + who;
    state.counters["hinge_period" + suffix] = r.hinge;
    state.counters["ball_period" + suffix] = r.ball;
    state.counters["bounce2_moving" + suffix] = r.moving2;
    state.counters["bounce2_resting" + suffix] = r.resting2;
    state.counters["bounce5_moving" + suffix] = r.moving5;
    state.counters["bounce5_resting" + suffix] = r.resting5;
    state.counters["throw_range" + suffix] = r.range;
}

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
    AnswersReadings ours, bullet;
    double ourSeconds = 0.0, bulletSeconds = 0.0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        ours = ourReadings(root);
        ourSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        begin = std::chrono::steady_clock::now();
        bullet = bulletReadings();
        bulletSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    answersCounters(state, "ours", ours);
    answersCounters(state, "bullet", bullet);
    state.counters["period_closed_form"] =
        2.0 * kAnswersPi * std::sqrt(double(kAnswersPendulumLength) / kAnswersGravity);
    state.counters["range_closed_form"] = double(kAnswersThrowSpeed) * kAnswersThrowSpeed / kAnswersGravity;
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
