// Spheres on a terrain through the engine's 3D physics components against Bullet's btHeightfieldTerrainShape
// in the same run: a 257 x 257 terrain data asset (256 x 20 x 256 world units, a flat ground at half height
// with gentle bumps) made solid by a HeightfieldCollider, and 500 entities with a RigidBody and a
// SphereCollider dropped onto it, stepped 600 times by the physics module's fixed-step frame hook (the main
// scene's step and the write-back of the awake bodies' poses onto their transforms), against Bullet's
// stepSimulation of the same spheres on a btHeightfieldTerrainShape of the same heights (the terrain's
// stored samples as world heights) with its motion states.
//
// Both worlds take one step of 1/50 s per call (the engine's fixed delta) with the engine's solver pass
// count, friction 0.6 (Bullet multiplies the two bodies' coefficients, so each of its bodies has the square
// root) without restitution, one sleeping rule and one angular speed limit: the engine bodies' energy test
// (the engine's RigidBody turns it on), which Bullet's world runs in place of its own, with the engine
// bodies' energy threshold and wake counter, and the engine bodies' angular speed limit, which Bullet's world
// applies before each step (PhysicsBenchEngineRules.h). Before the time is taken an untimed run of each side
// checks that they did the same work (PhysicsBenchSameWork.h: every sphere at rest, within 0.1 of where the
// engine's ended, as many asleep), and every sphere of the engine's side ends on the terrain, its centre
// within 0.05 of the surface under it plus its radius.
//
// Counters: the milliseconds of each side (the median of three passes), ours over Bullet's (below 1 means
// ours is faster) with its aim, the same over each side's awake body-steps, each side's awake body-steps,
// and the largest distance of a sphere from its resting height on each side.
//
// The same run then drops 500 spheres for 600 steps at 1/60 s on a 257 x 257 terrain given as a triangle
// mesh shape (the wavy grid of PhysicsBenchWavyGrid with 256 quads a side, cooked by the SDK's cooking
// library), through the physics SDK's root and scene (a static actor with a TriangleMeshShapeDescriptor,
// sphere actors made by createActor, simulate and the blocking fetch), against Bullet's
// btDiscreteDynamicsWorld with btSphereShape bodies on a btBvhTriangleMeshShape over the same triangles, on
// one thread. Both worlds hold the same spheres (radius 0.5, density 1, a 20 x 25 grid 3 m apart, 6 to 9 m
// above the terrain's highest point), friction 0.5 without restitution, gravity -9.81, 10 solver passes and
// sleeping off on both sides. The spheres hit the slopes and roll along the valleys for the whole run (with
// one sleeping rule on both sides, after 10 s Bullet's fastest sphere still rolled at 13 m/s with 61 of 500
// asleep, ours at 1 m/s with 417 asleep: the two did different work).
//
// The result is checked before the time counts, by an untimed run of each world: no sphere of either world
// may end below the terrain's lowest point less its radius (one that did fell through), and both worlds
// kept every sphere awake for every step (the same awake body-steps). Rolling spheres part ways over the
// slopes, so the two ends are not compared body by body: the fastest sphere and the largest distance from
// ours are printed.
//
// Its counters: the microseconds per step of each world (the whole run of 600 steps over 600, from the
// median pass), ours over Bullet's (below 1 means ours is faster) with its aim, the same over each side's
// awake body-steps, each side's awake body-steps and asleep spheres, and each world's spheres that fell
// through.

#include "PhysicsBenchEngineRules.h"
#include "PhysicsBenchSameWork.h"
#include "PhysicsBenchWorld.h"
#include "PhysicsSdkBench.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/PhysicsStream.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/MeshShapes.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/public/SceneDescriptor.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics/HeightfieldCollider.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/render/TerrainModuleService.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vireo {
namespace {

constexpr float kTerrainBenchStep = kPhysicsBenchStep;
constexpr float kTerrainBenchGravity = kPhysicsBenchGravity;
constexpr int32_t kTerrainBenchSolverPasses = kPhysicsSolverPassesDefault;
constexpr float kTerrainBenchFriction = kPhysicsDefaultSceneFriction;
constexpr float kTerrainBenchMass = kRigidBodyDefaultMass;
constexpr float kTerrainBenchAngularDamping = kRigidBodyDefaultAngularResistance;
// The spheres' angular speed limit (radians a second), the same on both sides: a ball free to roll keeps
// rolling down the bumps and never comes to rest in the run, so the scene holds its balls to a slow turn.
constexpr float kTerrainBenchAngularSpeedLimit = 0.15f;
constexpr int32_t kTerrainBenchSamples = 257;
constexpr float kTerrainBenchSide = 256.0f;
constexpr float kTerrainBenchHeight = 20.0f;
// The ground's normalised height and its bumps' amplitude and wavelength (world units).
constexpr float kTerrainBenchGround = 0.5f;
constexpr float kTerrainBenchBump = 0.005f;
constexpr float kTerrainBenchWavelength = 32.0f;
constexpr uint32_t kTerrainBenchSpheresAcross = 25;
constexpr uint32_t kTerrainBenchSphereRows = 20;
constexpr float kTerrainBenchRadius = 0.5f;
constexpr float kTerrainBenchDropHeight = 2.0f;
constexpr uint32_t kTerrainBenchSteps = 600;
constexpr float kTerrainBenchTolerance = 0.05f;
constexpr int kTerrainBenchTimedPasses = 3;
// The checked end: every sphere slower than this (m/s) and within this of the engine's (a sphere rolls on
// the bumps' slopes until it sleeps; with Bullet's spheres sleeping by the rest speeds instead, the two
// sides' spheres rested up to 0.065 apart).
constexpr double kTerrainBenchRestSpeed = 0.05;
constexpr double kTerrainBenchAgreement = 0.1;
constexpr double kTerrainBenchAimVsBullet = 1.0;

// The terrain's normalised heights, sample (i, j) at i * samples + j (i along x, j along z).
std::vector<float> terrainBenchHeights() {
    std::vector<float> heights(size_t{kTerrainBenchSamples} * kTerrainBenchSamples);
    const float k = 2.0f * 3.14159265f / kTerrainBenchWavelength;
    for (int32_t i = 0; i < kTerrainBenchSamples; ++i) {
        for (int32_t j = 0; j < kTerrainBenchSamples; ++j) {
            heights[size_t(i) * kTerrainBenchSamples + size_t(j)] =
                kTerrainBenchGround +
                kTerrainBenchBump * std::sin(k * static_cast<float>(i)) * std::cos(k * static_cast<float>(j));
        }
    }
    return heights;
}

// Where the spheres start, above the ground, in a grid inside the terrain's edges.
std::vector<Vector3> terrainBenchStarts() {
    std::vector<Vector3> starts;
    const float top = kTerrainBenchGround * kTerrainBenchHeight + kTerrainBenchDropHeight;
    for (uint32_t row = 0; row < kTerrainBenchSphereRows; ++row) {
        for (uint32_t k = 0; k < kTerrainBenchSpheresAcross; ++k) {
            starts.push_back({16.0f + 9.0f * static_cast<float>(k), top + 0.1f * static_cast<float>(k % 3),
                              20.0f + 11.0f * static_cast<float>(row)});
        }
    }
    return starts;
}

// ---- the engine's side ----

void registerTerrainBenchClasses() {
    registerHeightfieldColliderClass();
    registerTerrainDataAssetClass();
}

// The entity world of the physics components with the heightfield collider's and the terrain data's classes
// and the terrain module's service, the terrain and the spheres added to it.
class EngineWorld : public PhysicsBenchWorld {
public:
    EngineWorld()
        : PhysicsBenchWorld({registerTerrainBenchClasses, registerHeightfieldColliderMessageHandlers,
                             installTerrainModuleService, uninstallTerrainModuleService}) {}

    TerrainDataAsset* addTerrain(const std::vector<float>& heights) {
        auto* terrain = static_cast<TerrainDataAsset*>(
            produceObject(TerrainDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        terrain->reset();
        terrain->heightGrid.setResolution(kTerrainBenchSamples);
        terrain->heightGrid.setSize({kTerrainBenchSide, kTerrainBenchHeight, kTerrainBenchSide});
        // setHeights takes b * ni + a for sample (a, b): the transpose of the bench's own order.
        std::vector<float> values(heights.size());
        for (int32_t i = 0; i < kTerrainBenchSamples; ++i) {
            for (int32_t j = 0; j < kTerrainBenchSamples; ++j) {
                values[size_t(j) * kTerrainBenchSamples + size_t(i)] =
                    heights[size_t(i) * kTerrainBenchSamples + size_t(j)];
            }
        }
        terrain->heightGrid.setHeights(0, 0, kTerrainBenchSamples, kTerrainBenchSamples, values.data(),
                                       false);
        ObjectReference reference;
        reference.instanceId = terrain->getInstanceId();
        add<HeightfieldCollider>(entityAt({0.0f, 0.0f, 0.0f}))->setTerrainAsset(reference);
        return terrain;
    }
    RigidBody* addSphere(const Vector3& position) {
        Entity* entity = entityAt(position);
        RigidBody* body = add<RigidBody>(entity);
        add<SphereCollider>(entity)->setRadius(kTerrainBenchRadius);
        return body;
    }
};

// ---- Bullet's side ----

class BulletWorld {
public:
    // The terrain's world heights in Bullet's order (x fastest), its lowest and highest.
    BulletWorld(const std::vector<float>& worldHeights, float lowest, float highest)
        : heights(worldHeights), terrainShape(kTerrainBenchSamples, kTerrainBenchSamples, heights.data(),
                                              lowest, highest, 1, false) {
        world.setGravity(btVector3(0, kTerrainBenchGravity, 0));
        world.getSolverInfo().m_numIterations = kTerrainBenchSolverPasses;
        // Bullet centres the grid on its bounds: the terrain's body is moved back to the engine's corner.
        const btVector3 centre(0.5f * kTerrainBenchSide, 0.5f * (lowest + highest), 0.5f * kTerrainBenchSide);
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &terrainShape);
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), centre);
        info.m_friction = std::sqrt(kTerrainBenchFriction);
        info.m_restitution = 0.0f;
        terrain = std::make_unique<btRigidBody>(info);
        world.addRigidBody(terrain.get());
    }
    ~BulletWorld() {
        for (auto& body : bodies) {
            world.removeRigidBody(body.get());
        }
        world.removeRigidBody(terrain.get());
    }
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    // The engine bodies' rules: the energy test with their threshold and wake counter, their angular speed
    // limit.
    void followEngineRules(float energyThreshold, float wakeCounter, float angularSpeedLimit) {
        world.sleepByEnergy(energyThreshold, wakeCounter);
        world.limitAngularSpeed(angularSpeedLimit);
    }
    btRigidBody* addSphere(const Vector3& position) {
        btVector3 inertia(0, 0, 0);
        sphereShape.calculateLocalInertia(kTerrainBenchMass, inertia);
        motions.push_back(std::make_unique<btDefaultMotionState>(
            btTransform(btQuaternion::getIdentity(), btVector3(position.x, position.y, position.z))));
        btRigidBody::btRigidBodyConstructionInfo info(kTerrainBenchMass, motions.back().get(), &sphereShape,
                                                      inertia);
        info.m_friction = std::sqrt(kTerrainBenchFriction);
        info.m_restitution = 0.0f;
        info.m_angularDamping = kTerrainBenchAngularDamping;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addSleepingRuleBody(bodies.back().get());
        return bodies.back().get();
    }
    void step() { world.stepSimulation(kTerrainBenchStep, 0); }

private:
    std::vector<float> heights;
    btHeightfieldTerrainShape terrainShape;
    btSphereShape sphereShape{kTerrainBenchRadius};
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadPhase;
    btSequentialImpulseConstraintSolver solver;
    PhysicsBenchEngineRulesWorld world{&dispatcher, &broadPhase, &solver, &configuration};
    std::unique_ptr<btRigidBody> terrain;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

// ---- the run ----

struct TerrainOutcome {
    double seconds = 0.0;
    float largestMiss = 0.0f;
    // The engine bodies' energy sleep threshold and angular speed limit (the engine's side fills them).
    float energyThreshold = 0.0f;
    float angularSpeedLimit = 0.0f;
    // The checked run's end and awake body-steps (a checked run only).
    PhysicsBenchEnd end;
};

// Steps the world, timed, or (checked) counting the awake bodies after each step; then the world's end.
template <typename World, typename Awake, typename End>
void terrainBenchRun(TerrainOutcome& outcome, bool checked, World& world, Awake awakeBodies, End end) {
    uint64_t awakeBodySteps = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kTerrainBenchSteps; ++s) {
        world.step();
        if (checked) {
            awakeBodySteps += awakeBodies();
        }
    }
    outcome.seconds = benchSeconds(begin);
    outcome.end = end();
    outcome.end.awakeBodySteps = awakeBodySteps;
}

// The stored terrain's world heights, sample (i, j) at i * samples + j.
struct StoredTerrain {
    std::vector<float> heights;
    float lowest = 0.0f;
    float highest = 0.0f;

    // The surface at (x, z), the cell split along its (i, j)-(i + 1, j + 1) diagonal.
    float surfaceAt(float x, float z) const {
        const float fx = std::clamp(x, 0.0f, kTerrainBenchSide - 1e-3f);
        const float fz = std::clamp(z, 0.0f, kTerrainBenchSide - 1e-3f);
        const auto i = static_cast<int32_t>(fx);
        const auto j = static_cast<int32_t>(fz);
        const float u = fx - static_cast<float>(i);
        const float v = fz - static_cast<float>(j);
        auto h = [this](int32_t a, int32_t b) {
            return heights[size_t(a) * kTerrainBenchSamples + size_t(b)];
        };
        if (u >= v) {
            return h(i, j) + u * (h(i + 1, j) - h(i, j)) + v * (h(i + 1, j + 1) - h(i + 1, j));
        }
        return h(i, j) + v * (h(i, j + 1) - h(i, j)) + u * (h(i + 1, j + 1) - h(i, j + 1));
    }
};

// How far a sphere's centre is from its resting height over the terrain; infinite for a centre that is not
// finite (a world that blew up), which must not reach the cell look-up's conversion to an index.
float terrainBenchMiss(const StoredTerrain& terrain, float x, float y, float z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        return INFINITY;
    }
    return std::fabs(y - terrain.surfaceAt(x, z) - kTerrainBenchRadius);
}

TerrainOutcome engineTerrain(const std::vector<float>& heights, const std::vector<Vector3>& starts,
                             StoredTerrain& stored, bool checked) {
    TerrainOutcome outcome;
    EngineWorld world;
    if (!world.hasFixedStepHook()) {
        outcome.largestMiss = INFINITY;
        return outcome;
    }
    TerrainDataAsset* terrain = world.addTerrain(heights);
    stored.heights.assign(heights.size(), 0.0f);
    for (int32_t i = 0; i < kTerrainBenchSamples; ++i) {
        for (int32_t j = 0; j < kTerrainBenchSamples; ++j) {
            stored.heights[size_t(i) * kTerrainBenchSamples + size_t(j)] =
                terrain->heightGrid.getHeight(i, j);
        }
    }
    stored.lowest = *std::min_element(stored.heights.begin(), stored.heights.end());
    stored.highest = *std::max_element(stored.heights.begin(), stored.heights.end());
    std::vector<RigidBody*> bodies;
    for (const Vector3& start : starts) {
        bodies.push_back(world.addSphere(start));
        bodies.back()->setAngularSpeedLimit(kTerrainBenchAngularSpeedLimit);
    }
    if (!bodies.empty() && bodies.front()->getActor() != nullptr) {
        outcome.energyThreshold = bodies.front()->getActor()->getRestEnergyThreshold();
        outcome.angularSpeedLimit = bodies.front()->getActor()->getAngularSpeedLimit();
    }
    struct Stepper {
        EngineWorld& world;
        void step() { world.fixedStep(); }
    } stepper{world};
    terrainBenchRun(
        outcome, checked, stepper,
        [&bodies] {
            uint32_t awake = 0;
            for (const RigidBody* body : bodies) {
                awake += body->isSleeping() ? 0 : 1;
            }
            return awake;
        },
        [&bodies] {
            PhysicsBenchEnd out;
            for (const RigidBody* body : bodies) {
                const Vector3 p = body->getTransform()->getWorldPosition();
                const Vector3 v = body->getVelocity();
                const Vector3 w = body->getAngularVelocity();
                out.add(p.x, p.y, p.z, physicsBenchSpeed(v.x, v.y, v.z, w.x, w.y, w.z, kTerrainBenchRadius),
                        !body->isSleeping());
            }
            return out;
        });
    for (RigidBody* body : bodies) {
        // What the game sees: the transform the write-back left.
        const Vector3 p = body->getTransform()->getWorldPosition();
        outcome.largestMiss = std::max(outcome.largestMiss, terrainBenchMiss(stored, p.x, p.y, p.z));
    }
    return outcome;
}

TerrainOutcome bulletTerrain(const StoredTerrain& stored, const std::vector<Vector3>& starts,
                             const TerrainOutcome& engine, bool checked) {
    TerrainOutcome outcome;
    // Bullet reads its grid with x fastest: value (x, z) at z * width + x.
    std::vector<float> bulletHeights(stored.heights.size());
    for (int32_t i = 0; i < kTerrainBenchSamples; ++i) {
        for (int32_t j = 0; j < kTerrainBenchSamples; ++j) {
            bulletHeights[size_t(j) * kTerrainBenchSamples + size_t(i)] =
                stored.heights[size_t(i) * kTerrainBenchSamples + size_t(j)];
        }
    }
    BulletWorld world(bulletHeights, stored.lowest, stored.highest);
    world.followEngineRules(engine.energyThreshold, kPhysicsWakeCounter, engine.angularSpeedLimit);
    std::vector<btRigidBody*> bodies;
    for (const Vector3& start : starts) {
        bodies.push_back(world.addSphere(start));
    }
    terrainBenchRun(
        outcome, checked, world,
        [&bodies] {
            uint32_t awake = 0;
            for (const btRigidBody* body : bodies) {
                awake += body->isActive() ? 1 : 0;
            }
            return awake;
        },
        [&bodies] {
            PhysicsBenchEnd out;
            for (btRigidBody* body : bodies) {
                btTransform pose;
                body->getMotionState()->getWorldTransform(pose);
                const btVector3& p = pose.getOrigin();
                const btVector3& v = body->getLinearVelocity();
                const btVector3& w = body->getAngularVelocity();
                out.add(p.x(), p.y(), p.z(),
                        physicsBenchSpeed(v.x(), v.y(), v.z(), w.x(), w.y(), w.z(), kTerrainBenchRadius),
                        body->isActive());
            }
            return out;
        });
    for (btRigidBody* body : bodies) {
        btTransform pose;
        body->getMotionState()->getWorldTransform(pose);
        const btVector3& p = pose.getOrigin();
        outcome.largestMiss = std::max(outcome.largestMiss, terrainBenchMiss(stored, p.x(), p.y(), p.z()));
    }
    return outcome;
}

void BM_SpheresOnATerrainThroughTheComponentsAgainstBullet(benchmark::State& state) {
    const std::vector<float> heights = terrainBenchHeights();
    const std::vector<Vector3> starts = terrainBenchStarts();
    // The check before timing: one untimed run of each side.
    StoredTerrain checkedTerrain;
    const TerrainOutcome engineChecked = engineTerrain(heights, starts, checkedTerrain, true);
    const TerrainOutcome bulletChecked = bulletTerrain(checkedTerrain, starts, engineChecked, true);
    if (!(engineChecked.largestMiss <= kTerrainBenchTolerance)) {
        state.SkipWithError("the engine's spheres did not come to rest on the terrain");
    } else if (const char* fault = physicsBenchDisagreement("Bullet", engineChecked.end, bulletChecked.end,
                                                            kTerrainBenchRestSpeed, kTerrainBenchAgreement)) {
        state.SkipWithError(fault);
    }
    std::vector<double> ours, bullet;
    TerrainOutcome engineOutcome, bulletOutcome;
    for (auto _ : state) {
        for (int pass = 0; pass < kTerrainBenchTimedPasses; ++pass) {
            StoredTerrain stored;
            engineOutcome = engineTerrain(heights, starts, stored, false);
            bulletOutcome = bulletTerrain(stored, starts, engineOutcome, false);
            ours.push_back(engineOutcome.seconds);
            bullet.push_back(bulletOutcome.seconds);
        }
    }
    const double ourSeconds = benchMedian(ours);
    const double bulletSeconds = benchMedian(bullet);
    state.counters["ms_ours"] = ourSeconds * 1e3;
    state.counters["ms_bullet"] = bulletSeconds * 1e3;
    state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
    state.counters["ratio_vs_bullet_aim"] = kTerrainBenchAimVsBullet;
    state.counters["ratio_per_awake_body_step_vs_bullet"] =
        (ourSeconds / double(engineChecked.end.awakeBodySteps)) /
        (bulletSeconds / double(bulletChecked.end.awakeBodySteps));
    state.counters["awake_body_steps_ours"] = double(engineChecked.end.awakeBodySteps);
    state.counters["awake_body_steps_bullet"] = double(bulletChecked.end.awakeBodySteps);
    state.counters["asleep_ours"] = engineChecked.end.asleep;
    state.counters["asleep_bullet"] = bulletChecked.end.asleep;
    state.counters["largest_miss_ours"] = engineOutcome.largestMiss;
    state.counters["largest_miss_bullet"] = bulletOutcome.largestMiss;
}

BENCHMARK(BM_SpheresOnATerrainThroughTheComponentsAgainstBullet)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
} // namespace vireo

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kMeshBenchSide = 256;
constexpr uint32_t kMeshBenchColumns = 20;
constexpr uint32_t kMeshBenchRows = 25;
constexpr uint32_t kMeshBenchSteps = 600;
constexpr uint32_t kMeshBenchPasses = 10;
constexpr float kMeshBenchStep = 1.0f / 60.0f;
constexpr float kMeshBenchGravity = -9.81f;
constexpr float kMeshBenchFriction = 0.5f;
constexpr float kMeshBenchRadius = 0.5f;
constexpr float kMeshBenchDensity = 1.0f;
constexpr float kMeshBenchSpacing = 3.0f;
// The wavy grid's heights lie within this of 0.
constexpr float kMeshBenchTerrainAmplitude = 4.0f;
constexpr float kMeshBenchLowestDrop = 6.0f;
constexpr float kMeshBenchDropStep = 1.0f;
constexpr uint32_t kMeshBenchDropLevels = 4;
// The scene core's default material coefficients: dynamic friction, static friction, restitution.
constexpr uint32_t kMeshBenchDynamicFriction = 0;
constexpr uint32_t kMeshBenchStaticFriction = 1;
constexpr uint32_t kMeshBenchRestitution = 2;
// Sleeping off: a wake counter the run cannot count down.
constexpr float kMeshBenchNeverSleep = 1.0e9f;
constexpr double kMeshBenchAimVsBullet = 1.0;

struct MeshBenchStart {
    float x, y, z;
};

std::vector<MeshBenchStart> meshBenchStarts() {
    std::vector<MeshBenchStart> starts;
    const float offsetX = 0.5f * kMeshBenchSpacing * float(kMeshBenchColumns - 1);
    const float offsetZ = 0.5f * kMeshBenchSpacing * float(kMeshBenchRows - 1);
    for (uint32_t row = 0; row < kMeshBenchRows; ++row) {
        for (uint32_t column = 0; column < kMeshBenchColumns; ++column) {
            const uint32_t level = (row * kMeshBenchColumns + column) % kMeshBenchDropLevels;
            starts.push_back(
                {float(column) * kMeshBenchSpacing - offsetX,
                 kMeshBenchTerrainAmplitude + kMeshBenchLowestDrop + float(level) * kMeshBenchDropStep,
                 float(row) * kMeshBenchSpacing - offsetZ});
        }
    }
    return starts;
}

float meshBenchSphereMass() {
    return kMeshBenchDensity * 4.0f / 3.0f * 3.14159265f * kMeshBenchRadius * kMeshBenchRadius *
           kMeshBenchRadius;
}

// A sphere below this fell through the terrain.
float meshBenchFloor(const PhysicsBenchWavyGrid& grid) {
    float lowest = 0.0f;
    for (const Vector3& v : grid.vertices) {
        lowest = std::min(lowest, v.y);
    }
    return lowest - kMeshBenchRadius;
}

// A stream over a byte vector for the cooked terrain.
class MeshBenchStream final : public PhysicsStream {
public:
    uint8_t readByte() override { return read<uint8_t>(); }
    uint16_t readWord() override { return read<uint16_t>(); }
    uint32_t readDword() override { return read<uint32_t>(); }
    float readFloat() override { return read<float>(); }
    double readDouble() override { return read<double>(); }
    void readBuffer(void* destination, uint32_t byteCount) override {
        if (byteCount > bytes.size() - cursor) {
            std::memset(destination, 0, byteCount);
            markReadFailed();
            return;
        }
        std::memcpy(destination, bytes.data() + cursor, byteCount);
        cursor += byteCount;
    }
    PhysicsStream& storeByte(uint8_t v) override { return storeBuffer(&v, 1); }
    PhysicsStream& storeWord(uint16_t v) override { return storeBuffer(&v, 2); }
    PhysicsStream& storeDword(uint32_t v) override { return storeBuffer(&v, 4); }
    PhysicsStream& storeFloat(float v) override { return storeBuffer(&v, 4); }
    PhysicsStream& storeDouble(double v) override { return storeBuffer(&v, 8); }
    PhysicsStream& storeBuffer(const void* source, uint32_t byteCount) override {
        const auto* p = static_cast<const uint8_t*>(source);
        bytes.insert(bytes.end(), p, p + byteCount);
        return *this;
    }
    uint64_t bytesLeft() const override { return bytes.size() - cursor; }

    std::vector<uint8_t> bytes;
    size_t cursor = 0;

private:
    template <typename T> T read() {
        T value{};
        readBuffer(&value, sizeof(T));
        return value;
    }
};

// ---- Bullet's side ----

struct BulletMeshWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadPhase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadPhase, &solver, &configuration};
    btSphereShape sphereShape{kMeshBenchRadius};
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> terrain;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BulletMeshWorld(PhysicsBenchWavyGrid& grid, const std::vector<MeshBenchStart>& starts) {
        world.setGravity(btVector3(0, kMeshBenchGravity, 0));
        world.getSolverInfo().m_numIterations = kMeshBenchPasses;
        arrays = std::make_unique<btTriangleIndexVertexArray>(
            int(grid.bulletIndices.size() / 3), grid.bulletIndices.data(), int(3 * sizeof(int)),
            int(grid.vertices.size()), &grid.vertices[0].x, int(sizeof(Vector3)));
        terrain = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true);
        addBody(*terrain, 0.0f, btVector3(0, 0, 0));
        for (const MeshBenchStart& start : starts) {
            addBody(sphereShape, meshBenchSphereMass(), btVector3(start.x, start.y, start.z));
        }
    }
    ~BulletMeshWorld() {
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
        info.m_friction = kMeshBenchFriction;
        info.m_restitution = 0.0f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        if (mass > 0.0f) {
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        }
        world.addRigidBody(bodies.back().get());
    }
    void step() { world.stepSimulation(kMeshBenchStep, 0); }
    uint32_t awakeBodies() const {
        uint32_t awake = 0;
        for (size_t i = 1; i < bodies.size(); ++i) {
            awake += bodies[i]->getActivationState() != ISLAND_SLEEPING ? 1 : 0;
        }
        return awake;
    }
    PhysicsBenchEnd end() const {
        PhysicsBenchEnd out;
        for (size_t i = 1; i < bodies.size(); ++i) {
            const btVector3& p = bodies[i]->getCenterOfMassPosition();
            const btVector3& v = bodies[i]->getLinearVelocity();
            const btVector3& w = bodies[i]->getAngularVelocity();
            out.add(p.x(), p.y(), p.z(),
                    physicsBenchSpeed(v.x(), v.y(), v.z(), w.x(), w.y(), w.z(), kMeshBenchRadius),
                    bodies[i]->getActivationState() != ISLAND_SLEEPING);
        }
        return out;
    }
    uint32_t fellThrough(float floor) const {
        uint32_t count = 0;
        for (size_t i = 1; i < bodies.size(); ++i) {
            count += bodies[i]->getCenterOfMassPosition().y() < floor ? 1 : 0;
        }
        return count;
    }
};

// ---- our side ----

struct OurMeshWorld {
    SdkRoot* root;
    SdkScene* scene = nullptr;
    PhysicsActor* terrain = nullptr;
    std::vector<PhysicsActor*> actors;

    OurMeshWorld(SdkRoot* sdk, PhysicsTriangleMesh* mesh, const std::vector<MeshBenchStart>& starts)
        : root(sdk) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kMeshBenchGravity, 0.0f);
        scene = root->createScene(descriptor);
        if (scene == nullptr) {
            return;
        }
        MaterialCore* material = scene->getLowLevelScene()->getMaterial(0);
        material->setCoefficient(kMeshBenchDynamicFriction, kMeshBenchFriction);
        material->setCoefficient(kMeshBenchStaticFriction, kMeshBenchFriction);
        material->setCoefficient(kMeshBenchRestitution, 0.0f);
        TriangleMeshShapeDescriptor ground;
        ground.mesh = mesh;
        ActorDescriptor groundActor;
        groundActor.worldPose.rotation.setIdentity();
        groundActor.worldPose.translation.setZero();
        groundActor.shapes.pushBack(&ground);
        terrain = scene->createActor(groundActor);
        SphereShapeDescriptor sphere;
        sphere.radius = kMeshBenchRadius;
        BodyDescriptor body;
        body.solverPassCount = kMeshBenchPasses;
        body.wakeCountdown = kMeshBenchNeverSleep;
        for (const MeshBenchStart& start : starts) {
            ActorDescriptor actor;
            actor.worldPose.rotation.setIdentity();
            actor.worldPose.translation.set(start.x, start.y, start.z);
            actor.body = &body;
            actor.density = kMeshBenchDensity;
            actor.shapes.pushBack(&sphere);
            if (PhysicsActor* made = scene->createActor(actor)) {
                actors.push_back(made);
            }
        }
    }
    ~OurMeshWorld() {
        if (scene != nullptr) {
            root->releaseScene(scene);
        }
    }
    void step() {
        scene->simulate(kMeshBenchStep);
        scene->completeStep(kStepStatusFinished, true, nullptr);
    }
    uint32_t awakeBodies() const {
        uint32_t awake = 0;
        for (const PhysicsActor* actor : actors) {
            awake += actor->isSleeping() ? 0 : 1;
        }
        return awake;
    }
    PhysicsBenchEnd end() const {
        PhysicsBenchEnd out;
        for (const PhysicsActor* actor : actors) {
            Vector3 p, v, w;
            actor->getWorldPosition(p);
            actor->getLinearVelocity(v);
            actor->getAngularVelocity(w);
            out.add(p.x, p.y, p.z, physicsBenchSpeed(v.x, v.y, v.z, w.x, w.y, w.z, kMeshBenchRadius),
                    !actor->isSleeping());
        }
        return out;
    }
    uint32_t fellThrough(float floor) const {
        uint32_t count = 0;
        for (const PhysicsActor* actor : actors) {
            Vector3 p;
            actor->getWorldPosition(p);
            count += p.y < floor ? 1 : 0;
        }
        return count;
    }
};

void* meshBenchLowLevelAllocate(size_t size) {
    return std::malloc(size);
}
void meshBenchLowLevelFree(void* block) {
    std::free(block);
}

template <typename World> double meshBenchRun(World& world) {
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kMeshBenchSteps; ++s) {
        world.step();
    }
    return benchSeconds(begin);
}

PhysicsTriangleMesh* meshBenchCookTerrain(SdkRoot& root, const PhysicsBenchWavyGrid& grid) {
    MeshDescription description;
    description.vertexCount = static_cast<uint32_t>(grid.vertices.size());
    description.triangleCount = static_cast<uint32_t>(grid.triangles.size() / 3);
    description.pointStride = sizeof(Vector3);
    description.triangleStride = 3 * sizeof(uint32_t);
    description.points = grid.vertices.data();
    description.triangles = grid.triangles.data();
    MeshBenchStream cooked;
    if (!cookTriangleMesh(description, cooked)) {
        return nullptr;
    }
    return root.createTriangleMesh(cooked);
}

void BM_SpheresOnATerrainMeshAgainstBullet(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    installSdkRootLayer();
    LowLevelLayerDescriptor layer;
    layer.allocate = &meshBenchLowLevelAllocate;
    layer.free = &meshBenchLowLevelFree;
    initializeLowLevelLayer(layer);
    int32_t code = 0;
    SdkRoot* root = createPhysicsSdk(kPhysicsSdkVersion, &allocator, &output, kEngineSdkDescriptor, &code);
    if (root == nullptr || !initPhysicsCooking(&allocator, &output)) {
        state.SkipWithError("no SDK root or cooking");
        return;
    }
    {
        PhysicsBenchWavyGrid grid(kMeshBenchSide);
        const float floor = meshBenchFloor(grid);
        PhysicsTriangleMesh* mesh = meshBenchCookTerrain(*root, grid);
        const std::vector<MeshBenchStart> starts = meshBenchStarts();
        // The check before timing: one untimed run of each world.
        PhysicsBenchEnd ourEnd, bulletEnd;
        if (mesh != nullptr) {
            {
                OurMeshWorld ours(root, mesh, starts);
                ourEnd = physicsBenchCheckedRun(ours, kMeshBenchSteps);
            }
            {
                BulletMeshWorld bullet(grid, starts);
                bulletEnd = physicsBenchCheckedRun(bullet, kMeshBenchSteps);
            }
            if (ourEnd.awakeBodySteps != bulletEnd.awakeBodySteps) {
                state.SkipWithError("the two worlds kept different numbers of spheres awake");
            }
        }
        std::vector<double> ourPasses, bulletPasses;
        uint32_t ourFell = 0, bulletFell = 0;
        for (auto _ : state) {
            if (mesh == nullptr) {
                state.SkipWithError("the terrain did not cook");
                break;
            }
            {
                OurMeshWorld ours(root, mesh, starts);
                if (ours.terrain == nullptr || ours.actors.size() != starts.size()) {
                    state.SkipWithError("the scene did not take the terrain and the spheres");
                    break;
                }
                ourPasses.push_back(meshBenchRun(ours));
                ourFell = ours.fellThrough(floor);
            }
            {
                BulletMeshWorld bullet(grid, starts);
                bulletPasses.push_back(meshBenchRun(bullet));
                bulletFell = bullet.fellThrough(floor);
            }
            if (ourFell != 0 || bulletFell != 0) {
                state.SkipWithError("spheres fell through the terrain");
                break;
            }
        }
        const double ourSeconds = benchMedian(ourPasses);
        const double bulletSeconds = benchMedian(bulletPasses);
        state.counters["us_per_step_ours"] = ourSeconds / kMeshBenchSteps * 1e6;
        state.counters["us_per_step_bullet"] = bulletSeconds / kMeshBenchSteps * 1e6;
        state.counters["ratio_vs_bullet"] = bulletSeconds > 0.0 ? ourSeconds / bulletSeconds : 0.0;
        state.counters["ratio_vs_bullet_aim"] = kMeshBenchAimVsBullet;
        state.counters["ratio_per_awake_body_step_vs_bullet"] =
            (ourSeconds / double(ourEnd.awakeBodySteps)) / (bulletSeconds / double(bulletEnd.awakeBodySteps));
        state.counters["awake_body_steps_ours"] = double(ourEnd.awakeBodySteps);
        state.counters["awake_body_steps_bullet"] = double(bulletEnd.awakeBodySteps);
        state.counters["asleep_ours"] = ourEnd.asleep;
        state.counters["asleep_bullet"] = bulletEnd.asleep;
        state.counters["fastest_ours"] = ourEnd.fastest;
        state.counters["fastest_bullet"] = bulletEnd.fastest;
        state.counters["farthest_from_ours_bullet"] = bulletEnd.farthestFrom(ourEnd);
        state.counters["fell_through_ours"] = ourFell;
        state.counters["fell_through_bullet"] = bulletFell;
        if (mesh != nullptr) {
            root->releaseTriangleMesh(mesh);
        }
    }
    closePhysicsCooking();
    root->release();
    shutdownLowLevelLayer();
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
}

BENCHMARK(BM_SpheresOnATerrainMeshAgainstBullet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
