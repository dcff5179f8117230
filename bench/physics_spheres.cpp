// 1,000 spheres falling onto a ground plane, stepped 600 times at 1/60 s through the physics SDK's root and
// scene (actors made by createActor on a scene with the descriptor's ground plane, simulate and the
// blocking fetch), against Bullet's btDiscreteDynamicsWorld (btStaticPlaneShape and btSphereShape, its
// sequential impulse solver and dynamic AABB tree broad phase), in one run on one thread. Both worlds hold
// the same shapes (spheres of radius 0.5 and density 1 in a 40 x 25 grid 1.5 apart, dropped from heights
// of 1 to 4 m so they land at different times), friction 0.5 without restitution, gravity -9.81, 10
// solver passes and one sleeping rule: a sphere sleeps once its speeds have stayed below the same
// thresholds (0.374 m/s, 0.387 rad/s: the scene core's default squared speeds) for 0.4 s on both sides.
// Before timing, an untimed run of each world checks that they did the same work
// (PhysicsBenchSameWork.h): every sphere at rest, within 0.05 m of ours, as many asleep.
//
// Counters: the microseconds per step of each world (the whole run of 600 steps divided by 600, from the
// median pass), ours over Bullet's (below 1 means ours is faster) with its aim, the same over each side's
// awake body-steps, the awake body-steps of each side, each world's mean sphere height after the last step
// (0.5 when every sphere rests on the plane) and the number of its spheres asleep then. Bullet is Debian's
// single-precision build.

#include "PhysicsBenchSameWork.h"
#include "PhysicsSdkBench.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/public/SceneDescriptor.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kSpheresBenchColumns = 40;
constexpr uint32_t kSpheresBenchRows = 25;
constexpr uint32_t kSpheresBenchSteps = 600;
constexpr uint32_t kSpheresBenchPasses = 10;
constexpr float kSpheresBenchStep = 1.0f / 60.0f;
constexpr float kSpheresBenchGravity = -9.81f;
constexpr float kSpheresBenchFriction = 0.5f;
constexpr float kSpheresBenchRadius = 0.5f;
constexpr float kSpheresBenchDensity = 1.0f;
constexpr float kSpheresBenchSpacing = 1.5f;
constexpr float kSpheresBenchLowestDrop = 1.0f;
// Drop heights step by this over kSpheresBenchDropLevels levels.
constexpr float kSpheresBenchDropStep = 0.5f;
constexpr uint32_t kSpheresBenchDropLevels = 7;
// The scene core's default material coefficients: dynamic friction, static friction, restitution.
constexpr uint32_t kSpheresBenchDynamicFriction = 0;
constexpr uint32_t kSpheresBenchStaticFriction = 1;
constexpr uint32_t kSpheresBenchRestitution = 2;
// The one sleeping rule: the speeds a sphere must stay below and for how long.
constexpr float kSpheresBenchRestLinearSpeed = 0.374f;
constexpr float kSpheresBenchRestAngularSpeed = 0.387f;
constexpr float kSpheresBenchSleepTime = 0.4f;
// The checked end: every sphere slower than this (m/s) and within this distance (m) of ours.
constexpr double kSpheresBenchRestSpeed = 0.05;
constexpr double kSpheresBenchAgreement = 0.05;
constexpr double kSpheresBenchAimVsBullet = 1.0;

struct SpheresBenchStart {
    float x, y, z;
};

std::vector<SpheresBenchStart> spheresBenchStarts() {
    std::vector<SpheresBenchStart> starts;
    const float offsetX = 0.5f * kSpheresBenchSpacing * float(kSpheresBenchColumns - 1);
    const float offsetZ = 0.5f * kSpheresBenchSpacing * float(kSpheresBenchRows - 1);
    for (uint32_t row = 0; row < kSpheresBenchRows; ++row) {
        for (uint32_t column = 0; column < kSpheresBenchColumns; ++column) {
            const uint32_t level = (row * kSpheresBenchColumns + column) % kSpheresBenchDropLevels;
            starts.push_back(
                {float(column) * kSpheresBenchSpacing - offsetX,
                 kSpheresBenchRadius + kSpheresBenchLowestDrop + float(level) * kSpheresBenchDropStep,
                 float(row) * kSpheresBenchSpacing - offsetZ});
        }
    }
    return starts;
}

// ---- Bullet's side ----

struct BulletSpheresWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadPhase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadPhase, &solver, &configuration};
    btSphereShape sphereShape{kSpheresBenchRadius};
    btStaticPlaneShape planeShape{btVector3(0, 1, 0), 0};
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit BulletSpheresWorld(const std::vector<SpheresBenchStart>& starts) {
        world.setGravity(btVector3(0, kSpheresBenchGravity, 0));
        world.getSolverInfo().m_numIterations = kSpheresBenchPasses;
        addBody(planeShape, 0.0f, btVector3(0, 0, 0));
        const float mass = kSpheresBenchDensity * 4.0f / 3.0f * 3.14159265f * kSpheresBenchRadius *
                           kSpheresBenchRadius * kSpheresBenchRadius;
        for (const SpheresBenchStart& start : starts) {
            addBody(sphereShape, mass, btVector3(start.x, start.y, start.z));
        }
    }
    ~BulletSpheresWorld() {
        for (auto& body : bodies) {
            world.removeRigidBody(body.get());
        }
    }
    void addBody(btCollisionShape& shape, float mass, const btVector3& position) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f) {
            shape.calculateLocalInertia(mass, inertia);
        }
        btTransform pose;
        pose.setIdentity();
        pose.setOrigin(position);
        motions.push_back(std::make_unique<btDefaultMotionState>(pose));
        btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), &shape, inertia);
        info.m_friction = kSpheresBenchFriction;
        info.m_restitution = 0.0f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setSleepingThresholds(kSpheresBenchRestLinearSpeed, kSpheresBenchRestAngularSpeed);
        world.addRigidBody(bodies.back().get());
    }
    // Bullet's sleep time is a global: ours while this world steps.
    void step() {
        const btScalar saved = gDeactivationTime;
        gDeactivationTime = kSpheresBenchSleepTime;
        world.stepSimulation(kSpheresBenchStep, 0);
        gDeactivationTime = saved;
    }
    uint32_t awakeBodies() const { return uint32_t(bodies.size() - 1) - asleep(); }
    PhysicsBenchEnd end() const {
        PhysicsBenchEnd out;
        for (size_t i = 1; i < bodies.size(); ++i) {
            const btVector3& p = bodies[i]->getCenterOfMassPosition();
            const btVector3& v = bodies[i]->getLinearVelocity();
            const btVector3& w = bodies[i]->getAngularVelocity();
            out.add(p.x(), p.y(), p.z(),
                    physicsBenchSpeed(v.x(), v.y(), v.z(), w.x(), w.y(), w.z(), kSpheresBenchRadius),
                    bodies[i]->getActivationState() != ISLAND_SLEEPING);
        }
        return out;
    }
    double meanHeight() const {
        double sum = 0.0;
        for (size_t i = 1; i < bodies.size(); ++i) {
            sum += bodies[i]->getCenterOfMassPosition().y();
        }
        return bodies.size() > 1 ? sum / double(bodies.size() - 1) : 0.0;
    }
    uint32_t asleep() const {
        uint32_t count = 0;
        for (size_t i = 1; i < bodies.size(); ++i) {
            count += bodies[i]->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
        }
        return count;
    }
};

// ---- our side ----

struct OurSpheresWorld {
    SdkRoot* root;
    SdkScene* scene = nullptr;
    std::vector<PhysicsActor*> actors;

    OurSpheresWorld(SdkRoot* sdk, const std::vector<SpheresBenchStart>& starts) : root(sdk) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kSpheresBenchGravity, 0.0f);
        descriptor.addGroundPlane = 1;
        scene = root->createScene(descriptor);
        if (scene == nullptr) {
            return;
        }
        MaterialCore* material = scene->getLowLevelScene()->getMaterial(0);
        material->setCoefficient(kSpheresBenchDynamicFriction, kSpheresBenchFriction);
        material->setCoefficient(kSpheresBenchStaticFriction, kSpheresBenchFriction);
        material->setCoefficient(kSpheresBenchRestitution, 0.0f);
        SphereShapeDescriptor sphere;
        sphere.radius = kSpheresBenchRadius;
        BodyDescriptor body;
        body.solverPassCount = kSpheresBenchPasses;
        body.restLinearSpeed = kSpheresBenchRestLinearSpeed;
        body.restAngularSpeed = kSpheresBenchRestAngularSpeed;
        body.wakeCountdown = kSpheresBenchSleepTime;
        // The speed test, not the energy test a body descriptor starts with.
        body.flags = kBodyDescriptorDefaultFlags & ~kBodyEnergySleep;
        for (const SpheresBenchStart& start : starts) {
            ActorDescriptor actor;
            actor.worldPose.rotation.setIdentity();
            actor.worldPose.translation.set(start.x, start.y, start.z);
            actor.body = &body;
            actor.density = kSpheresBenchDensity;
            actor.shapes.pushBack(&sphere);
            if (PhysicsActor* made = scene->createActor(actor)) {
                actors.push_back(made);
            }
        }
    }
    ~OurSpheresWorld() {
        if (scene != nullptr) {
            root->releaseScene(scene);
        }
    }
    void step() {
        scene->simulate(kSpheresBenchStep);
        scene->completeStep(kStepStatusFinished, true, nullptr);
    }
    double meanHeight() const {
        double sum = 0.0;
        for (const PhysicsActor* actor : actors) {
            Vector3 p;
            actor->getWorldPosition(p);
            sum += p.y;
        }
        return actors.empty() ? 0.0 : sum / double(actors.size());
    }
    uint32_t asleep() const {
        uint32_t count = 0;
        for (const PhysicsActor* actor : actors) {
            count += actor->isSleeping() ? 1 : 0;
        }
        return count;
    }
    uint32_t awakeBodies() const { return uint32_t(actors.size()) - asleep(); }
    PhysicsBenchEnd end() const {
        PhysicsBenchEnd out;
        for (const PhysicsActor* actor : actors) {
            Vector3 p, v, w;
            actor->getWorldPosition(p);
            actor->getLinearVelocity(v);
            actor->getAngularVelocity(w);
            out.add(p.x, p.y, p.z, physicsBenchSpeed(v.x, v.y, v.z, w.x, w.y, w.z, kSpheresBenchRadius),
                    !actor->isSleeping());
        }
        return out;
    }
};

void* spheresBenchLowLevelAllocate(size_t size) {
    return std::malloc(size);
}
void spheresBenchLowLevelFree(void* block) {
    std::free(block);
}

template <typename World> double spheresBenchRun(World& world) {
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kSpheresBenchSteps; ++s) {
        world.step();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double spheresBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

void BM_SpheresFallingOntoAPlaneAgainstBullet(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    installSdkRootLayer();
    LowLevelLayerDescriptor layer;
    layer.allocate = &spheresBenchLowLevelAllocate;
    layer.free = &spheresBenchLowLevelFree;
    initializeLowLevelLayer(layer);
    int32_t code = 0;
    SdkRoot* root = createPhysicsSdk(kPhysicsSdkVersion, &allocator, &output, kEngineSdkDescriptor, &code);
    if (root == nullptr) {
        state.SkipWithError("no SDK root");
        return;
    }
    {
        const std::vector<SpheresBenchStart> starts = spheresBenchStarts();
        // The check before timing: one untimed run of each world.
        PhysicsBenchEnd ourEnd, bulletEnd;
        {
            OurSpheresWorld ours(root, starts);
            if (ours.actors.size() != starts.size()) {
                state.SkipWithError("the scene did not take the spheres");
            }
            ourEnd = physicsBenchCheckedRun(ours, kSpheresBenchSteps);
        }
        {
            BulletSpheresWorld bullet(starts);
            bulletEnd = physicsBenchCheckedRun(bullet, kSpheresBenchSteps);
        }
        if (const char* fault = physicsBenchDisagreement("Bullet", ourEnd, bulletEnd, kSpheresBenchRestSpeed,
                                                         kSpheresBenchAgreement)) {
            state.SkipWithError(fault);
        }
        std::vector<double> ourPasses, bulletPasses;
        double ourHeight = 0.0, bulletHeight = 0.0;
        uint32_t ourAsleep = 0, bulletAsleep = 0;
        for (auto _ : state) {
            {
                OurSpheresWorld ours(root, starts);
                if (ours.actors.size() != starts.size()) {
                    state.SkipWithError("the scene did not take the spheres");
                    break;
                }
                ourPasses.push_back(spheresBenchRun(ours));
                ourHeight = ours.meanHeight();
                ourAsleep = ours.asleep();
            }
            {
                BulletSpheresWorld bullet(starts);
                bulletPasses.push_back(spheresBenchRun(bullet));
                bulletHeight = bullet.meanHeight();
                bulletAsleep = bullet.asleep();
            }
        }
        const double ourSeconds = spheresBenchMedian(ourPasses);
        const double bulletSeconds = spheresBenchMedian(bulletPasses);
        state.counters["us_per_step_ours"] = ourSeconds / kSpheresBenchSteps * 1e6;
        state.counters["us_per_step_bullet"] = bulletSeconds / kSpheresBenchSteps * 1e6;
        state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
        state.counters["ratio_vs_bullet_aim"] = kSpheresBenchAimVsBullet;
        state.counters["ratio_per_awake_body_step_vs_bullet"] =
            (ourSeconds / double(ourEnd.awakeBodySteps)) / (bulletSeconds / double(bulletEnd.awakeBodySteps));
        state.counters["awake_body_steps_ours"] = double(ourEnd.awakeBodySteps);
        state.counters["awake_body_steps_bullet"] = double(bulletEnd.awakeBodySteps);
        state.counters["mean_height_ours"] = ourHeight;
        state.counters["mean_height_bullet"] = bulletHeight;
        state.counters["asleep_ours"] = ourAsleep;
        state.counters["asleep_bullet"] = bulletAsleep;
    }
    root->release();
    shutdownLowLevelLayer();
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
}

BENCHMARK(BM_SpheresFallingOntoAPlaneAgainstBullet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
