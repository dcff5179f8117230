// The engine's 3D physics through its components against Bullet's btDiscreteDynamicsWorld in the same run: a
// pyramid of 10 layers of unit boxes (55 entities with a RigidBody and a BoxCollider) on a static ground
// collider, stepped 600 times by the physics module's fixed-step frame hook (the main scene's step and the
// write-back of the awake bodies' poses onto their transforms), against Bullet's stepSimulation of the same
// boxes with its motion states. (The raycasts into static colliders through the components are
// bench/physics_queries.cpp.)
//
// Both worlds hold the same boxes (mass 1, the inertia of a unit cube), take one step of 1/50 s per call
// (the engine's fixed delta) with the engine's solver pass count, friction 0.6 (Bullet multiplies the two
// bodies' coefficients, so each of its bodies has the square root) without restitution, and one sleeping
// rule: Bullet's boxes are given the engine bodies' rest speeds and the engine's wake time (0.4 s) as the
// time they must stay below them (by its own rule Bullet kept a resting box awake for 2 s). Before the time
// is taken an untimed run of each side checks that they did the same work (PhysicsBenchSameWork.h): every
// box at rest, within 0.05 of where the engine's ended, as many asleep; and every box of the engine's
// pyramid within 0.05 of its start and asleep.
//
// Counters: the milliseconds of each side (the median of three passes), ours over Bullet's (below 1 means
// ours is faster) with its aim, the same over each side's awake body-steps, each side's awake body-steps,
// and the pyramid's largest displacement and sleeping boxes on each side.

#include "PhysicsBenchSameWork.h"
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
// The checked end: every box slower than this (m/s, its corners' speed) and within this of the engine's.
constexpr double kComponentsBenchRestSpeed = 0.05;
constexpr double kComponentsBenchAgreement = 0.05;
constexpr double kComponentsBenchAimVsBullet = 1.0;
// The farthest point of a unit box from its centre.
constexpr double kComponentsBenchBoxReach = 0.8660254;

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

    // The one sleeping rule: the engine's rest speeds, and its wake time as the time below them.
    void sleepLike(float restSpeed, float restAngularSpeed) {
        m_restSpeed = restSpeed;
        m_restAngularSpeed = restAngularSpeed;
    }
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
        bodies.back()->setSleepingThresholds(m_restSpeed, m_restAngularSpeed);
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    // Bullet's sleep time is a global: the engine's wake time while this world steps.
    void step() {
        const btScalar saved = gDeactivationTime;
        gDeactivationTime = kPhysicsWakeCounter;
        world.stepSimulation(kComponentsBenchStep, 0);
        gDeactivationTime = saved;
    }

private:
    float m_restSpeed = 0.0f;
    float m_restAngularSpeed = 0.0f;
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
    // Filled by the checked run only.
    PhysicsBenchEnd end;
};

float pyramidMove(const BenchBox& start, float x, float y, float z) {
    const float dx = x - start.position.x(), dy = y - start.position.y(), dz = z - start.position.z();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

const BenchBox kGroundBox{btVector3(0, -kGroundHalfHeight, 0), btQuaternion::getIdentity(),
                          btVector3(kGroundHalfSize, kGroundHalfHeight, kGroundHalfSize)};

// The engine's pyramid stepped by the fixed-step hook; checked, the awake bodies counted after each step.
struct EnginePyramid {
    EngineWorld world;
    std::vector<RigidBody*> bodies;

    explicit EnginePyramid(const std::vector<BenchBox>& boxes) {
        if (!world.hasFixedStepHook()) {
            return;
        }
        world.addBox(kGroundBox, false, nullptr);
        for (const BenchBox& box : boxes) {
            RigidBody* body = nullptr;
            world.addBox(box, true, &body);
            bodies.push_back(body);
        }
    }
    void step() { world.fixedStep(); }
    uint32_t awakeBodies() const {
        uint32_t awake = 0;
        for (const RigidBody* body : bodies) {
            awake += body->isSleeping() ? 0 : 1;
        }
        return awake;
    }
    PhysicsBenchEnd end() const {
        PhysicsBenchEnd out;
        for (const RigidBody* body : bodies) {
            // What the game sees: the transform the write-back left.
            const Vector3 p = body->getTransform()->getWorldPosition();
            const Vector3 v = body->getVelocity();
            const Vector3 w = body->getAngularVelocity();
            out.add(p.x, p.y, p.z, physicsBenchSpeed(v.x, v.y, v.z, w.x, w.y, w.z, kComponentsBenchBoxReach),
                    !body->isSleeping());
        }
        return out;
    }
};

struct BulletPyramid {
    BulletWorld world;
    std::vector<btRigidBody*> bodies;

    BulletPyramid(const std::vector<BenchBox>& boxes, float restSpeed, float restAngularSpeed) {
        world.sleepLike(restSpeed, restAngularSpeed);
        world.addBox(kGroundBox, false);
        for (const BenchBox& box : boxes) {
            bodies.push_back(world.addBox(box, true));
        }
    }
    void step() { world.step(); }
    uint32_t awakeBodies() const {
        uint32_t awake = 0;
        for (const btRigidBody* body : bodies) {
            awake += body->isActive() ? 1 : 0;
        }
        return awake;
    }
    PhysicsBenchEnd end() const {
        PhysicsBenchEnd out;
        for (btRigidBody* body : bodies) {
            btTransform pose;
            body->getMotionState()->getWorldTransform(pose);
            const btVector3& p = pose.getOrigin();
            const btVector3& v = body->getLinearVelocity();
            const btVector3& w = body->getAngularVelocity();
            out.add(p.x(), p.y(), p.z(),
                    physicsBenchSpeed(v.x(), v.y(), v.z(), w.x(), w.y(), w.z(), kComponentsBenchBoxReach),
                    body->isActive());
        }
        return out;
    }
};

template <typename Pyramid>
PyramidOutcome pyramidOutcome(Pyramid& pyramid, const std::vector<BenchBox>& boxes, bool checked) {
    PyramidOutcome outcome;
    if (checked) {
        outcome.end = physicsBenchCheckedRun(pyramid, kPyramidSteps);
    } else {
        const auto begin = std::chrono::steady_clock::now();
        for (uint32_t s = 0; s < kPyramidSteps; ++s) {
            pyramid.step();
        }
        outcome.seconds = benchSeconds(begin);
    }
    const PhysicsBenchEnd end = checked ? outcome.end : pyramid.end();
    for (size_t i = 0; i < boxes.size() && 3 * i + 2 < end.positions.size(); ++i) {
        outcome.largestMove = std::max(outcome.largestMove, pyramidMove(boxes[i], float(end.positions[3 * i]),
                                                                        float(end.positions[3 * i + 1]),
                                                                        float(end.positions[3 * i + 2])));
    }
    outcome.sleeping = end.asleep;
    return outcome;
}

void BM_PyramidThroughTheComponentsAgainstBullet(benchmark::State& state) {
    const std::vector<BenchBox> boxes = pyramidBoxes();
    // The engine bodies' rest speeds, which Bullet's boxes are given.
    float restSpeed = 0.0f, restAngularSpeed = 0.0f;
    PyramidOutcome engineChecked, bulletChecked;
    {
        EnginePyramid engine(boxes);
        if (engine.bodies.size() != boxes.size()) {
            state.SkipWithError("the engine's world has no fixed-step hook");
            return;
        }
        restSpeed = engine.bodies.front()->getRestSpeed();
        restAngularSpeed = engine.bodies.front()->getRestAngularSpeed();
        engineChecked = pyramidOutcome(engine, boxes, true);
    }
    {
        BulletPyramid bullet(boxes, restSpeed, restAngularSpeed);
        bulletChecked = pyramidOutcome(bullet, boxes, true);
    }
    if (!(engineChecked.largestMove <= kPyramidTolerance) || engineChecked.sleeping != boxes.size()) {
        state.SkipWithError("the engine's pyramid did not stay standing and fall asleep");
    } else if (const char* fault =
                   physicsBenchDisagreement("Bullet", engineChecked.end, bulletChecked.end,
                                            kComponentsBenchRestSpeed, kComponentsBenchAgreement)) {
        state.SkipWithError(fault);
    }
    std::vector<double> ours, bullet;
    PyramidOutcome engineOutcome, bulletOutcome;
    for (auto _ : state) {
        for (int pass = 0; pass < kComponentsBenchTimedPasses; ++pass) {
            {
                EnginePyramid engine(boxes);
                engineOutcome = pyramidOutcome(engine, boxes, false);
            }
            {
                BulletPyramid reference(boxes, restSpeed, restAngularSpeed);
                bulletOutcome = pyramidOutcome(reference, boxes, false);
            }
            ours.push_back(engineOutcome.seconds);
            bullet.push_back(bulletOutcome.seconds);
        }
    }
    const double ourSeconds = benchMedian(ours);
    const double bulletSeconds = benchMedian(bullet);
    state.counters["ms_ours"] = ourSeconds * 1e3;
    state.counters["ms_bullet"] = bulletSeconds * 1e3;
    state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
    state.counters["ratio_vs_bullet_aim"] = kComponentsBenchAimVsBullet;
    state.counters["ratio_per_awake_body_step_vs_bullet"] =
        (ourSeconds / double(engineChecked.end.awakeBodySteps)) /
        (bulletSeconds / double(bulletChecked.end.awakeBodySteps));
    state.counters["awake_body_steps_ours"] = double(engineChecked.end.awakeBodySteps);
    state.counters["awake_body_steps_bullet"] = double(bulletChecked.end.awakeBodySteps);
    state.counters["largest_move_ours"] = engineOutcome.largestMove;
    state.counters["largest_move_bullet"] = bulletOutcome.largestMove;
    state.counters["asleep_ours"] = engineOutcome.sleeping;
    state.counters["asleep_bullet"] = bulletOutcome.sleeping;
}

BENCHMARK(BM_PyramidThroughTheComponentsAgainstBullet)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
