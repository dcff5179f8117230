// The engine's 3D physics through its components against Bullet's btDiscreteDynamicsWorld in the same run: a
// pyramid of 10 layers of unit boxes (55 entities with a RigidBody and a BoxCollider) on a static ground
// collider, stepped 600 times by the physics module's fixed-step frame hook (the main scene's step and the
// write-back of the awake bodies' poses onto their transforms), against Bullet's stepSimulation of the same
// boxes with its motion states. (The raycasts into static colliders through the components are
// bench/physics_queries.cpp.)
//
// Both worlds hold the same boxes (mass 1, the inertia of a unit cube), take one step of 1/50 s per call
// (the engine's fixed delta) with the engine's solver pass count, friction 0.6 (Bullet multiplies the two
// bodies' coefficients, so each of its bodies has the square root) without restitution, and sleep by their
// own rules. The result is checked before the time is taken: every box of the engine's pyramid within 0.05
// of its start and asleep at the end.
//
// Counters: the milliseconds of each side (the median of three passes), ours over Bullet's (below 1 means
// ours is faster), and the pyramid's largest displacement and sleeping boxes on each side.

#include "PhysicsBenchWorld.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace vireo {
namespace {

constexpr float kComponentsBenchStep = kPhysicsBenchStep;
constexpr float kComponentsBenchGravity = kPhysicsBenchGravity;
constexpr int32_t kComponentsBenchSolverPasses = kPhysicsSolverPassesDefault;
constexpr float kComponentsBenchFriction = kPhysicsDefaultSceneFriction;
constexpr float kComponentsBenchMass = kRigidBodyDefaultMass;
constexpr float kComponentsBenchAngularDamping = kRigidBodyDefaultAngularResistance;
constexpr uint32_t kPyramidLayers = 10;
constexpr uint32_t kPyramidSteps = 600;
// The boxes of a layer stand this far apart, so that they start without touching their neighbours.
constexpr float kPyramidGap = 0.05f;
// A box that ends farther than this from its start has not stayed in place.
constexpr float kPyramidTolerance = 0.05f;
constexpr float kGroundHalfSize = 20.0f;
constexpr float kGroundHalfHeight = 0.5f;
constexpr int kComponentsBenchTimedPasses = 3;

struct BenchBox {
    btVector3 position;
    btQuaternion rotation;
    btVector3 halfExtents;
};

// Layer i (from the ground up) holds kPyramidLayers - i unit boxes resting on the layer below.
std::vector<BenchBox> pyramidBoxes() {
    std::vector<BenchBox> boxes;
    const float pitch = 1.0f + kPyramidGap;
    for (uint32_t layer = 0; layer < kPyramidLayers; ++layer) {
        const uint32_t count = kPyramidLayers - layer;
        const float left = -0.5f * pitch * static_cast<float>(count - 1);
        for (uint32_t i = 0; i < count; ++i) {
            boxes.push_back(
                {btVector3(left + pitch * static_cast<float>(i), 0.5f + static_cast<float>(layer), 0),
                 btQuaternion::getIdentity(), btVector3(0.5f, 0.5f, 0.5f)});
        }
    }
    return boxes;
}

// ---- the engine's side ----

// The entity world of the physics components, with the pyramid's boxes added to it.
class EngineWorld : public PhysicsBenchWorld {
public:
    // An active entity at the box's pose with a box collider of its size, and a rigid body when dynamic.
    BoxCollider* addBox(const BenchBox& box, bool dynamic, RigidBody** body) {
        Entity* entity = entityAt({box.position.x(), box.position.y(), box.position.z()},
                                  {box.rotation.x(), box.rotation.y(), box.rotation.z(), box.rotation.w()});
        if (dynamic) {
            *body = add<RigidBody>(entity);
        }
        auto* collider = add<BoxCollider>(entity);
        collider->setSize(
            {2.0f * box.halfExtents.x(), 2.0f * box.halfExtents.y(), 2.0f * box.halfExtents.z()});
        return collider;
    }
};

// ---- Bullet's side ----

class BulletWorld {
public:
    BulletWorld() {
        world.setGravity(btVector3(0, kComponentsBenchGravity, 0));
        world.getSolverInfo().m_numIterations = kComponentsBenchSolverPasses;
    }
    ~BulletWorld() {
        for (auto& body : bodies) {
            world.removeRigidBody(body.get());
        }
    }
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    btRigidBody* addBox(const BenchBox& box, bool dynamic) {
        shapes.push_back(std::make_unique<btBoxShape>(box.halfExtents));
        const float mass = dynamic ? kComponentsBenchMass : 0.0f;
        btVector3 inertia(0, 0, 0);
        if (dynamic) {
            shapes.back()->calculateLocalInertia(mass, inertia);
        }
        motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(box.rotation, box.position)));
        btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), shapes.back().get(),
                                                      inertia);
        info.m_friction = std::sqrt(kComponentsBenchFriction);
        info.m_restitution = 0.0f;
        info.m_angularDamping = dynamic ? kComponentsBenchAngularDamping : 0.0f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    void step() { world.stepSimulation(kComponentsBenchStep, 0); }

private:
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadPhase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadPhase, &solver, &configuration};
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

// ---- the pyramid ----

struct PyramidOutcome {
    double seconds = 0.0;
    float largestMove = 0.0f;
    uint32_t sleeping = 0;
};

float pyramidMove(const BenchBox& start, float x, float y, float z) {
    const float dx = x - start.position.x(), dy = y - start.position.y(), dz = z - start.position.z();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

const BenchBox kGroundBox{btVector3(0, -kGroundHalfHeight, 0), btQuaternion::getIdentity(),
                          btVector3(kGroundHalfSize, kGroundHalfHeight, kGroundHalfSize)};

PyramidOutcome enginePyramid(const std::vector<BenchBox>& boxes) {
    PyramidOutcome outcome;
    EngineWorld world;
    if (!world.hasFixedStepHook()) {
        outcome.largestMove = INFINITY;
        return outcome;
    }
    world.addBox(kGroundBox, false, nullptr);
    std::vector<RigidBody*> bodies;
    for (const BenchBox& box : boxes) {
        RigidBody* body = nullptr;
        world.addBox(box, true, &body);
        bodies.push_back(body);
    }
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kPyramidSteps; ++s) {
        world.fixedStep();
    }
    outcome.seconds = benchSeconds(begin);
    for (size_t i = 0; i < bodies.size(); ++i) {
        // What the game sees: the transform the write-back left.
        const Vector3 p = bodies[i]->getTransform()->getWorldPosition();
        outcome.largestMove = std::max(outcome.largestMove, pyramidMove(boxes[i], p.x, p.y, p.z));
        outcome.sleeping += bodies[i]->isSleeping() ? 1 : 0;
    }
    return outcome;
}

PyramidOutcome bulletPyramid(const std::vector<BenchBox>& boxes) {
    PyramidOutcome outcome;
    BulletWorld world;
    world.addBox(kGroundBox, false);
    std::vector<btRigidBody*> bodies;
    for (const BenchBox& box : boxes) {
        bodies.push_back(world.addBox(box, true));
    }
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kPyramidSteps; ++s) {
        world.step();
    }
    outcome.seconds = benchSeconds(begin);
    for (size_t i = 0; i < bodies.size(); ++i) {
        btTransform pose;
        bodies[i]->getMotionState()->getWorldTransform(pose);
        const btVector3& p = pose.getOrigin();
        outcome.largestMove = std::max(outcome.largestMove, pyramidMove(boxes[i], p.x(), p.y(), p.z()));
        outcome.sleeping += bodies[i]->isActive() ? 0 : 1;
    }
    return outcome;
}

void BM_PyramidThroughTheComponentsAgainstBullet(benchmark::State& state) {
    const std::vector<BenchBox> boxes = pyramidBoxes();
    std::vector<double> ours, bullet;
    PyramidOutcome engineOutcome, bulletOutcome;
    for (auto _ : state) {
        for (int pass = 0; pass < kComponentsBenchTimedPasses; ++pass) {
            engineOutcome = enginePyramid(boxes);
            bulletOutcome = bulletPyramid(boxes);
            ours.push_back(engineOutcome.seconds);
            bullet.push_back(bulletOutcome.seconds);
        }
    }
    if (!(engineOutcome.largestMove <= kPyramidTolerance) || engineOutcome.sleeping != boxes.size()) {
        state.SkipWithError("the engine's pyramid did not stay standing and fall asleep");
    }
    const double ourSeconds = benchMedian(ours);
    const double bulletSeconds = benchMedian(bullet);
    state.counters["ms_ours"] = ourSeconds * 1e3;
    state.counters["ms_bullet"] = bulletSeconds * 1e3;
    state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
    state.counters["largest_move_ours"] = engineOutcome.largestMove;
    state.counters["largest_move_bullet"] = bulletOutcome.largestMove;
    state.counters["asleep_ours"] = engineOutcome.sleeping;
    state.counters["asleep_bullet"] = bulletOutcome.sleeping;
}

BENCHMARK(BM_PyramidThroughTheComponentsAgainstBullet)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
