// The engine's 3D physics through its components, against Bullet's btDiscreteDynamicsWorld in the same run:
//   - a pyramid of 10 layers of unit boxes (55 entities with a RigidBody and a BoxCollider) on a static
//     ground collider, stepped 600 times by the physics module's fixed-step frame hook (the main scene's
//     step and the write-back of the awake bodies' poses onto their transforms), against Bullet's
//     stepSimulation of the same boxes with its motion states;
//   - 100,000 closest-hit raycasts into 1,000 static boxes (entities with only a BoxCollider), through the
//     main scene's closest-shape raycast with the hit turned into the engine's PhysicsHit, against Bullet's
//     rayTest with its ClosestRayResultCallback.
// Both worlds hold the same boxes (mass 1, the inertia of a unit cube), take one step of 1/50 s per call
// (the engine's fixed delta) with the engine's solver pass count, friction 0.6 (Bullet multiplies the two
// bodies' coefficients, so each of its bodies has the square root) without restitution, and sleep by their
// own rules. The results are checked before the time is taken: every box of the pyramid within 0.05 of its
// start and asleep at the end, and every ray hitting the same box at the same distance on both sides.
//
// Counters: the milliseconds of each side (the median pass), ours over Bullet's (below 1 means ours is
// faster), the pyramid's largest displacement and sleeping boxes on each side, and the rays that hit and
// the rays whose answers differ.

#include "physics-sdk/api/SceneInterfaces.h"
#include "physics-sdk/simulation/RaycastHit.h"
#include "physics/Collider.h"
#include "physics/PhysicsHit.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsModule.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "support/EntityTestWorld.h"
#include "world/EnableableComponent.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ManagerTable.h"
#include "world/entities/NamedAsset.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace vireo {
namespace {

constexpr float kComponentsBenchStep = 0.02f;
constexpr float kComponentsBenchGravity = kPhysicsDefaultGravityY;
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
constexpr uint32_t kRayBoxCount = 1000;
constexpr uint32_t kRayCount = 100000;
// The static boxes lie in a cube of this half size; the rays start on a sphere of kRayStartRadius round
// it, aim at a point of the cube and reach kRayReach.
constexpr float kRayFieldHalfSize = 50.0f;
constexpr float kRayStartRadius = 120.0f;
constexpr float kRayReach = 300.0f;
// Two answers of one ray agree when their distances differ by at most this share of the distance.
constexpr float kRayDistanceTolerance = 2.0e-5f;
constexpr int kComponentsBenchTimedPasses = 3;

struct BenchBox {
    btVector3 position;
    btQuaternion rotation;
    btVector3 halfExtents;
};

double benchSeconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double benchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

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

// Boxes of random sizes and orientations spread over the field, the same in every run.
std::vector<BenchBox> rayFieldBoxes() {
    std::mt19937 random(112);
    std::uniform_real_distribution<float> place(-kRayFieldHalfSize, kRayFieldHalfSize);
    std::uniform_real_distribution<float> half(0.25f, 2.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    std::vector<BenchBox> boxes;
    for (uint32_t i = 0; i < kRayBoxCount; ++i) {
        btVector3 axis(unit(random), unit(random), unit(random));
        if (axis.length2() < 1.0e-4f) {
            axis = btVector3(0, 1, 0);
        }
        const btVector3 position(place(random), place(random), place(random));
        const btQuaternion rotation(axis.normalized(), angle(random));
        const btVector3 extents(half(random), half(random), half(random));
        boxes.push_back({position, rotation, extents});
    }
    return boxes;
}

struct BenchRay {
    btVector3 origin;
    btVector3 direction;
};

std::vector<BenchRay> benchRays() {
    std::mt19937 random(1120);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> target(-kRayFieldHalfSize, kRayFieldHalfSize);
    std::vector<BenchRay> rays;
    while (rays.size() < kRayCount) {
        btVector3 onSphere(unit(random), unit(random), unit(random));
        if (onSphere.length2() < 1.0e-2f || onSphere.length2() > 1.0f) {
            continue;
        }
        const btVector3 origin = onSphere.normalized() * kRayStartRadius;
        const btVector3 aim(target(random), target(random), target(random));
        rays.push_back({origin, (aim - origin).normalized()});
    }
    return rays;
}

// ---- the engine's side ----

// What the physics module hands the shell: the bench keeps the frame hooks and calls the fixed step's.
PhysicsFrameHook g_componentsBenchHooks[kPhysicsFrameHookFirstSlot + kPhysicsFrameHookCount] = {};

void componentsBenchSetHook(int slot, PhysicsFrameHook hook) {
    if (slot >= 0 && slot < kPhysicsFrameHookFirstSlot + kPhysicsFrameHookCount) {
        g_componentsBenchHooks[slot] = hook;
    }
}
void componentsBenchAddUnloadHook(PhysicsFrameHook) {}
int componentsBenchProcessors() {
    return 1;
}

// The entity world with the time manager at the fixed step, the physics module started by the class
// stages as the program starts it, and its manager in its slot.
class EngineWorld {
public:
    EngineWorld() {
        setPhysicsShellHooks(
            {componentsBenchSetHook, componentsBenchAddUnloadHook, componentsBenchProcessors});
        startEntityTestWorld(
            [] {
                registerTimeManagerClass();
                registerEnableableComponentClass();
                registerNamedAssetClass();
                registerPhysicsManagerCallbacks();
                registerRigidBodyClass();
                registerColliderClass();
                registerPrimitiveColliderClasses();
            },
            [] {
                registerRigidBodyMessageHandlers();
                registerColliderMessageHandlers();
            });
        auto* time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        time->fixedClock.deltaTime = kComponentsBenchStep;
        time->activeClock.deltaTime = kComponentsBenchStep;
        runClassInitCallbacks();
        manager = static_cast<PhysicsManager*>(
            produceObject(PhysicsManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager->reset();
        setManagerInTable(kManagerSlotPhysics, manager);
        manager->awake(kAwakeDefault);
        manager->setGravity({0.0f, kComponentsBenchGravity, 0.0f});
        manager->setSolverPassCount(kComponentsBenchSolverPasses);
        setGameRunning(true);
    }
    ~EngineWorld() {
        setGameRunning(false);
        runClassCleanupCallbacks();
        setPhysicsShellHooks({});
        stopEntityTestWorld([] {
            setManagerInTable(kManagerSlotTime, nullptr);
            setManagerInTable(kManagerSlotPhysics, nullptr);
        });
    }
    EngineWorld(const EngineWorld&) = delete;
    EngineWorld& operator=(const EngineWorld&) = delete;

    // An active entity at the box's pose with a box collider of its size, and a rigid body when dynamic.
    BoxCollider* addBox(const BenchBox& box, bool dynamic, RigidBody** body) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        transform->setWorldPositionAndRotationSilently(
            {box.position.x(), box.position.y(), box.position.z()},
            {box.rotation.x(), box.rotation.y(), box.rotation.z(), box.rotation.w()});
        entity->activate();
        if (dynamic) {
            *body = add<RigidBody>(entity);
        }
        auto* collider = add<BoxCollider>(entity);
        collider->setSize(
            {2.0f * box.halfExtents.x(), 2.0f * box.halfExtents.y(), 2.0f * box.halfExtents.z()});
        return collider;
    }
    void fixedStep() { g_componentsBenchHooks[kPhysicsFrameHookFirstSlot](); }
    bool hasFixedStepHook() const { return g_componentsBenchHooks[kPhysicsFrameHookFirstSlot] != nullptr; }
    // The closest hit as the engine's hit record; false without one.
    static bool raycastClosest(const BenchRay& ray, float reach, PhysicsHit& hit) {
        physicssdk::PhysicsScene* scene = getMainPhysicsScene();
        physicssdk::Ray sdkRay{{ray.origin.x(), ray.origin.y(), ray.origin.z()},
                               {ray.direction.x(), ray.direction.y(), ray.direction.z()}};
        physicssdk::RaycastHit sdkHit;
        if (scene->raycastClosestShape(sdkRay, kQueryAllShapeKinds, sdkHit, ~0u, reach, ~0u, nullptr,
                                       nullptr) == nullptr) {
            return false;
        }
        hit = physicsHitFromRaycast(sdkHit);
        return true;
    }

    PhysicsManager* manager = nullptr;

private:
    // The scene queries' shape kinds: static and dynamic shapes.
    static constexpr uint32_t kQueryAllShapeKinds = 3;

    template <typename T> static T* add(Entity* entity) {
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->reset();
        entity->attachComponent(component);
        component->awake(kAwakeDefault);
        return component;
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
    // The closest hit's distance and body; false without one.
    bool raycastClosest(const BenchRay& ray, float reach, float& distance, const btCollisionObject*& hit) {
        const btVector3 to = ray.origin + ray.direction * reach;
        btCollisionWorld::ClosestRayResultCallback callback(ray.origin, to);
        world.rayTest(ray.origin, to, callback);
        if (!callback.hasHit()) {
            return false;
        }
        distance = callback.m_closestHitFraction * reach;
        hit = callback.m_collisionObject;
        return true;
    }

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

// ---- the raycasts ----

// The exact closest hit of a ray over every box grown by grow on every side: the slab test in each box's
// own frame, in double precision. The index of the box and the distance; false when no box lies within the
// reach.
bool bruteForceClosest(const std::vector<BenchBox>& boxes, const BenchRay& ray, float reach, double grow,
                       size_t& index, float& distance) {
    bool found = false;
    double best = reach;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const btMatrix3x3 turn(boxes[i].rotation);
        const double offset[3] = {double(ray.origin.x()) - boxes[i].position.x(),
                                  double(ray.origin.y()) - boxes[i].position.y(),
                                  double(ray.origin.z()) - boxes[i].position.z()};
        double enter = 0.0, leave = reach;
        for (int axis = 0; axis < 3 && enter <= leave; ++axis) {
            // The box's axis is the rotation's column: the ray's coordinates along it.
            double origin = 0.0, direction = 0.0;
            for (int k = 0; k < 3; ++k) {
                origin += double(turn[k][axis]) * offset[k];
                direction += double(turn[k][axis]) * ray.direction[k];
            }
            const double half = boxes[i].halfExtents[axis] + grow;
            if (std::fabs(direction) < 1.0e-12) {
                leave = std::fabs(origin) > half ? -1.0 : leave;
                continue;
            }
            const double near = (-half - origin) / direction;
            const double far = (half - origin) / direction;
            enter = std::max(enter, std::min(near, far));
            leave = std::min(leave, std::max(near, far));
        }
        if (enter <= leave && enter < best) {
            found = true;
            best = enter;
            index = i;
        }
    }
    distance = static_cast<float>(best);
    return found;
}

// How many rays hit a box, and how many answers of each side name another box than the exact test or hit
// it at another distance.
struct RayAgreement {
    uint32_t hits = 0;
    uint32_t oursWrong = 0;
    uint32_t bulletWrong = 0;
};

// Whether an answer differs from the exact one. Distances agree within a share of the distance (the
// precision of single-precision poses); a ray that grazes a box within that much of its surface may hit or
// miss it.
bool rayAnswerDiffers(const std::vector<BenchBox>& boxes, const BenchRay& ray, bool hit, size_t index,
                      float distance) {
    size_t expectedIndex = 0;
    float expectedDistance = 0.0f;
    const bool expected = bruteForceClosest(boxes, ray, kRayReach, 0.0, expectedIndex, expectedDistance);
    if (hit && expected) {
        const float tolerance = kRayDistanceTolerance * std::max(1.0f, expectedDistance);
        return index != expectedIndex || std::fabs(distance - expectedDistance) > tolerance;
    }
    if (hit == expected) {
        return false;
    }
    const double grazing = kRayDistanceTolerance * kRayReach;
    size_t grazedIndex = 0;
    float grazedDistance = 0.0f;
    const bool grazed =
        bruteForceClosest(boxes, ray, kRayReach, hit ? grazing : -grazing, grazedIndex, grazedDistance);
    return grazed != hit || (hit && grazedIndex != index);
}

RayAgreement checkRays(const std::vector<BenchBox>& boxes, const std::vector<BenchRay>& rays,
                       BulletWorld& bullet, std::map<const Collider*, size_t>& engineIndex,
                       std::map<const btCollisionObject*, size_t>& bulletIndex) {
    RayAgreement agreement;
    for (const BenchRay& ray : rays) {
        PhysicsHit ourHit;
        const bool ours = EngineWorld::raycastClosest(ray, kRayReach, ourHit);
        agreement.hits += ours ? 1 : 0;
        const size_t ourIndex = ours ? engineIndex[ourHit.collider] : 0;
        agreement.oursWrong += rayAnswerDiffers(boxes, ray, ours, ourIndex, ourHit.distance) ? 1 : 0;
        float bulletDistance = 0.0f;
        const btCollisionObject* bulletHit = nullptr;
        const bool theirs = bullet.raycastClosest(ray, kRayReach, bulletDistance, bulletHit);
        const size_t bulletHitIndex = theirs ? bulletIndex[bulletHit] : 0;
        agreement.bulletWrong += rayAnswerDiffers(boxes, ray, theirs, bulletHitIndex, bulletDistance) ? 1 : 0;
    }
    return agreement;
}

void BM_RaycastsIntoStaticCollidersAgainstBullet(benchmark::State& state) {
    const std::vector<BenchBox> boxes = rayFieldBoxes();
    const std::vector<BenchRay> rays = benchRays();
    EngineWorld engine;
    BulletWorld bullet;
    std::map<const Collider*, size_t> engineIndex;
    std::map<const btCollisionObject*, size_t> bulletIndex;
    for (size_t i = 0; i < boxes.size(); ++i) {
        engineIndex[engine.addBox(boxes[i], false, nullptr)] = i;
        bulletIndex[bullet.addBox(boxes[i], false)] = i;
    }
    // One step on each side, as a game's first frame takes, before the queries.
    engine.fixedStep();
    bullet.step();
    const RayAgreement agreement = checkRays(boxes, rays, bullet, engineIndex, bulletIndex);

    std::vector<double> ours, theirs;
    uint32_t sink = 0;
    for (auto _ : state) {
        for (int pass = 0; pass < kComponentsBenchTimedPasses; ++pass) {
            auto begin = std::chrono::steady_clock::now();
            for (const BenchRay& ray : rays) {
                PhysicsHit hit;
                sink += EngineWorld::raycastClosest(ray, kRayReach, hit) ? 1 : 0;
            }
            ours.push_back(benchSeconds(begin));
            begin = std::chrono::steady_clock::now();
            for (const BenchRay& ray : rays) {
                float distance = 0.0f;
                const btCollisionObject* hit = nullptr;
                sink += bullet.raycastClosest(ray, kRayReach, distance, hit) ? 1 : 0;
            }
            theirs.push_back(benchSeconds(begin));
        }
    }
    benchmark::DoNotOptimize(sink);
    if (agreement.oursWrong != 0) {
        state.SkipWithError("the engine's rays do not find the boxes the exact test finds");
    }
    const double ourSeconds = benchMedian(ours);
    const double bulletSeconds = benchMedian(theirs);
    state.counters["ms_ours"] = ourSeconds * 1e3;
    state.counters["ms_bullet"] = bulletSeconds * 1e3;
    state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
    state.counters["rays_hit"] = agreement.hits;
    state.counters["rays_wrong_ours"] = agreement.oursWrong;
    state.counters["rays_wrong_bullet"] = agreement.bulletWrong;
}

BENCHMARK(BM_PyramidThroughTheComponentsAgainstBullet)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RaycastsIntoStaticCollidersAgainstBullet)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
