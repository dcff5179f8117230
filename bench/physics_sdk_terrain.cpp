// 200 convex hulls dropped onto a 128 x 128 heightfield and stepped 600 times at 1/60 s through the
// physics SDK's low-level scene (its broad phase, pair update with the convex-heightfield kernel, and
// dynamics step, driven as the scene layer drives them), against Bullet's btDiscreteDynamicsWorld with
// btConvexHullShape bodies on a btHeightfieldTerrainShape, in one run on one thread. Both worlds hold the
// same terrain (y = 2 sin(0.21 x) cos(0.17 z) sampled every metre, stored as 16-bit samples of 1 cm, the
// same diagonals), the same 14-point hull (a cube of half size 0.4 with its six face centres pushed out to
// 0.55; mass 1 with the inertia of its box), friction 0.5 without restitution, gravity -9.81 and 10
// solver passes. The hulls start in a 10 x 20 grid, 3 m apart and 25 m or more from the terrain's
// borders, 2 m over the terrain's top. The low-level scene has no sleeping (that lives in the scene core
// above it), so Bullet's hulls are kept awake too. Before timing, an untimed run of each world checks that
// they did the same work: the same awake body-steps (every hull awake every step) and no hull fallen
// through on either side. The hulls slide and tumble along the terrain's slopes for the whole run on both
// sides (still 3-5 m/s at the end, the two sides' hulls metres apart), so the two ends cannot be compared
// body by body; the fastest hull at the end and the largest distance from ours are printed instead.
//
// Counters: the microseconds per step of each world (the run of 600 steps divided by 600, from the median
// pass), ours over Bullet's (below 1 means ours is faster) with its aim, each world's awake body-steps, and
// for each world the hulls that ended below
// the terrain under them (fell through: 0 when every hull rests on it) and their mean height over the
// terrain at the end.

#include "PhysicsBenchSameWork.h"
#include "PhysicsSdkBench.h"
#include "PhysicsSdkTerrainBench.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/ConvexHullCooker.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr double kTerrainBenchAimVsBullet = 1.0;
// The farthest point of the hull from its centre: a face centre pushed out to 0.55.
constexpr double kTerrainBenchHullReach = 0.7;

// ---- Bullet's side ----

struct BulletTerrainWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadPhase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadPhase, &solver, &configuration};
    std::vector<float> heightData;
    std::unique_ptr<btHeightfieldTerrainShape> terrain;
    btConvexHullShape hull;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BulletTerrainWorld(const std::vector<int16_t>& heights, const std::vector<Vector3>& hullPoints,
                       const std::vector<TerrainBenchStart>& starts)
        : heightData(heights.size()) {
        world.setGravity(btVector3(0, kTerrainBenchGravity, 0));
        world.getSolverInfo().m_numIterations = kTerrainBenchPasses;
        // Bullet's grid runs i along x and j along z: element j x width + i.
        float low = FLT_MAX, high = -FLT_MAX;
        for (uint32_t row = 0; row < kTerrainBenchSide; ++row) {
            for (uint32_t column = 0; column < kTerrainBenchSide; ++column) {
                const float h = heights[row * kTerrainBenchSide + column] * kTerrainBenchHeightStep;
                heightData[column * kTerrainBenchSide + row] = h;
                low = std::min(low, h);
                high = std::max(high, h);
            }
        }
        terrain = std::make_unique<btHeightfieldTerrainShape>(
            kTerrainBenchSide, kTerrainBenchSide, heightData.data(), 1.0f, low, high, 1, PHY_FLOAT, false);
        // Its local origin is the centre of its box: move it so grid (0, 0) at height 0 is the world origin.
        const float half = 0.5f * (kTerrainBenchSide - 1);
        addBody(terrain.get(), 0.0f, btVector3(half, 0.5f * (low + high), half));
        for (const Vector3& p : hullPoints) {
            hull.addPoint(btVector3(p.x, p.y, p.z), false);
        }
        hull.recalcLocalAabb();
        for (const TerrainBenchStart& start : starts) {
            addBody(&hull, kTerrainBenchMass, btVector3(start.x, start.y, start.z));
        }
    }
    ~BulletTerrainWorld() {
        for (auto& body : bodies) {
            world.removeRigidBody(body.get());
        }
    }
    void addBody(btCollisionShape* shape, float mass, const btVector3& position) {
        const btVector3 inertia =
            mass > 0.0f ? btVector3(kTerrainBenchInertia, kTerrainBenchInertia, kTerrainBenchInertia)
                        : btVector3(0, 0, 0);
        btTransform pose;
        pose.setIdentity();
        pose.setOrigin(position);
        motions.push_back(std::make_unique<btDefaultMotionState>(pose));
        btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), shape, inertia);
        info.m_friction = kTerrainBenchFriction;
        info.m_restitution = 0.0f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        if (mass > 0.0f) {
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        }
        world.addRigidBody(bodies.back().get());
    }
    void step() { world.stepSimulation(kTerrainBenchStep, 0); }
    uint32_t awakeBodies() const {
        uint32_t awake = 0;
        for (size_t i = 1; i < bodies.size(); ++i) {
            awake += bodies[i]->isActive() ? 1 : 0;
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
                    physicsBenchSpeed(v.x(), v.y(), v.z(), w.x(), w.y(), w.z(), kTerrainBenchHullReach),
                    bodies[i]->isActive());
        }
        return out;
    }
    std::vector<Vector3> hullPositions() const {
        std::vector<Vector3> out;
        for (size_t i = 1; i < bodies.size(); ++i) {
            const btVector3& p = bodies[i]->getCenterOfMassPosition();
            out.push_back(Vector3{p.x(), p.y(), p.z()});
        }
        return out;
    }
};

// ---- our side ----

void* terrainBenchLowLevelAllocate(size_t size) {
    return std::malloc(size);
}
void terrainBenchLowLevelFree(void* block) {
    std::free(block);
}

struct OurTerrainWorld {
    LowLevelScene* scene = nullptr;
    LowLevelHeightfield* heightfield = nullptr;
    std::vector<HeightfieldSample> samples;
    ConvexGeometry cooked{};
    std::vector<LowLevelBody*> bodies;
    std::map<std::pair<uint32_t, uint32_t>, PairRecord*> pairs;
    PairDescriptor pairTemplate;
    uint32_t groups = 0;

    OurTerrainWorld(const std::vector<int16_t>& heights, const ConvexHullData& hull,
                    const std::vector<TerrainBenchStart>& starts) {
        scene = createLowLevelScene(1, kBroadPhaseKindSweep, 0, 0, 0);
        if (scene == nullptr) {
            return;
        }
        pairTemplate.staticFriction = kTerrainBenchFriction;
        pairTemplate.dynamicFriction = kTerrainBenchFriction;
        pairTemplate.contactDistance = kTerrainBenchContactDistance;
        samples.resize(heights.size());
        for (size_t i = 0; i < heights.size(); ++i) {
            samples[i] = HeightfieldSample{heights[i], 1, 1};
        }
        HeightfieldDescriptor terrain;
        terrain.rows = kTerrainBenchSide;
        terrain.columns = kTerrainBenchSide;
        terrain.sampleStride = sizeof(HeightfieldSample);
        terrain.samples = samples.data();
        terrain.rowScale = 1.0f;
        terrain.columnScale = 1.0f;
        terrain.heightScale = kTerrainBenchHeightStep;
        terrain.holeMaterial = 0x7F;
        heightfield = LowLevelHeightfield::create(terrain);
        LowLevelShapeDescriptor ground;
        ground.kind = kShapeKindHeightfield;
        ground.heightfield = heightfield;
        addObject(scene->createShape(ground), nullptr, Vector3{0, 0, 0});

        cooked.hull = &hull;
        cooked.bounds.minimum.setAll(kCoordinateMax);
        cooked.bounds.maximum.setAll(kCoordinateMin);
        for (uint32_t i = 0; i < hull.vertexCount; ++i) {
            cooked.bounds.minimum.minimize(hull.vertices[i]);
            cooked.bounds.maximum.maximize(hull.vertices[i]);
        }
        LowLevelShapeDescriptor convex;
        convex.kind = kShapeKindConvex;
        convex.cooked = &cooked.bounds;
        ShapeRecord* shape = scene->createShape(convex);
        for (const TerrainBenchStart& start : starts) {
            LowLevelBodyDescriptor body{};
            body.position.set(start.x, start.y, start.z);
            body.orientation = Quaternion{0, 0, 0, 1};
            body.inverseMass = 1.0f / kTerrainBenchMass;
            body.inverseInertia.setAll(1.0f / kTerrainBenchInertia);
            body.linearAcceleration.set(0, kTerrainBenchGravity, 0);
            body.linearSpeedLimit = FLT_MAX;
            body.angularSpeedLimit = FLT_MAX;
            body.iterationCount = kTerrainBenchPasses;
            body.reportThreshold = kNoReportThreshold;
            LowLevelBody* made = scene->createBody(body);
            if (made != nullptr && shape != nullptr) {
                addObject(shape, made, Vector3{0, 0, 0});
                bodies.push_back(made);
            }
        }
    }
    ~OurTerrainWorld() {
        for (auto& entry : pairs) {
            entry.second->release();
        }
        if (scene != nullptr) {
            scene->release();
        }
        delete heightfield;
    }

    void addObject(ShapeRecord* shape, LowLevelBody* body, const Vector3& position) {
        if (shape == nullptr) {
            return;
        }
        CollisionObjectDescriptor descriptor;
        descriptor.kind = kGeometryKindCollisionObject;
        descriptor.body = body != nullptr ? body->handle() : 0;
        descriptor.shape = shape->handle();
        const float pose[7] = {position.x, position.y, position.z, 0, 0, 0, 1};
        for (int i = 0; i < 7; ++i) {
            descriptor.pose[i] = pose[i];
        }
        CollisionObject* object = scene->createCollisionObject(descriptor);
        if (object != nullptr) {
            scene->broadPhase()->createProxy(
                makeShapeProxyDesc(object->handle(), ++groups, object->handle()));
        }
    }

    static std::pair<uint32_t, uint32_t> key(uint32_t a, uint32_t b) {
        return a < b ? std::pair(a, b) : std::pair(b, a);
    }

    void step() {
        scene->releaseTask(scene->updateBroadPhase());
        BroadPhase& broadPhase = *scene->broadPhase();
        std::vector<BroadPhasePairReport> reports(broadPhase.deletedPairCount());
        broadPhase.writeDeletedPairs(reports.data());
        for (const BroadPhasePairReport& report : reports) {
            const auto found = pairs.find(key(report.value0, report.value1));
            if (found != pairs.end()) {
                found->second->release();
                pairs.erase(found);
            }
        }
        reports.assign(broadPhase.createdPairCount(), BroadPhasePairReport{});
        broadPhase.writeCreatedPairs(reports.data());
        for (const BroadPhasePairReport& report : reports) {
            PairDescriptor descriptor = pairTemplate;
            descriptor.objectA = report.value0;
            descriptor.objectB = report.value1;
            if (PairRecord* pair = scene->createPair(descriptor)) {
                pair->activate();
                pairs[key(report.value0, report.value1)] = pair;
            }
        }
        scene->releaseTask(scene->updatePairs(kTerrainBenchStep));
        scene->releaseTask(scene->simulate(kTerrainBenchStep));
    }
    // The low-level scene's bodies never sleep.
    uint32_t awakeBodies() const { return uint32_t(bodies.size()); }
    PhysicsBenchEnd end() const {
        PhysicsBenchEnd out;
        for (const LowLevelBody* body : bodies) {
            const Vector3& p = body->position;
            const Vector3& v = body->linearVelocity;
            const Vector3& w = body->angularVelocity;
            out.add(p.x, p.y, p.z, physicsBenchSpeed(v.x, v.y, v.z, w.x, w.y, w.z, kTerrainBenchHullReach),
                    true);
        }
        return out;
    }
    std::vector<Vector3> hullPositions() const {
        std::vector<Vector3> out;
        for (const LowLevelBody* body : bodies) {
            out.push_back(body->position);
        }
        return out;
    }
};

template <typename World> double terrainBenchRun(World& world) {
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kTerrainBenchSteps; ++s) {
        world.step();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double terrainBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

void BM_HullsDroppedOnAHeightfieldAgainstBullet(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    int32_t error = 0;
    PhysicsServices* services = createPhysicsServices(kPhysicsServicesVersion, &output, &allocator, &error);
    LowLevelLayerDescriptor layer;
    layer.allocate = &terrainBenchLowLevelAllocate;
    layer.free = &terrainBenchLowLevelFree;
    initializeLowLevelLayer(layer);
    {
        const std::vector<int16_t> heights = terrainBenchHeights();
        const std::vector<Vector3> points = terrainBenchHullPoints();
        const std::vector<TerrainBenchStart> starts = terrainBenchStarts(heights);
        ConvexHullData hull;
        ConvexHullCooker cooker(&hull);
        HullPointsDescription description;
        description.pointCount = static_cast<uint32_t>(points.size());
        description.points = points.data();
        if (!cooker.computeFromPoints(description) || (hull.edgeCount == 0 && !cooker.buildEdges())) {
            state.SkipWithError("the hull did not cook");
        }
        // The check before timing: one untimed run of each world.
        PhysicsBenchEnd ourEnd, bulletEnd;
        {
            OurTerrainWorld ours(heights, hull, starts);
            ourEnd = physicsBenchCheckedRun(ours, kTerrainBenchSteps);
        }
        {
            BulletTerrainWorld bullet(heights, points, starts);
            bulletEnd = physicsBenchCheckedRun(bullet, kTerrainBenchSteps);
        }
        if (ourEnd.awakeBodySteps != bulletEnd.awakeBodySteps) {
            state.SkipWithError("the two worlds kept different numbers of hulls awake");
        }
        std::vector<double> ourPasses, bulletPasses;
        TerrainBenchOutcome ourOutcome, bulletOutcome;
        for (auto _ : state) {
            {
                OurTerrainWorld ours(heights, hull, starts);
                if (ours.bodies.size() != starts.size()) {
                    state.SkipWithError("the low-level scene did not take the hulls");
                    break;
                }
                ourPasses.push_back(terrainBenchRun(ours));
                ourOutcome = terrainBenchOutcome(heights, ours.hullPositions());
            }
            {
                BulletTerrainWorld bullet(heights, points, starts);
                bulletPasses.push_back(terrainBenchRun(bullet));
                bulletOutcome = terrainBenchOutcome(heights, bullet.hullPositions());
            }
        }
        const double ourSeconds = terrainBenchMedian(ourPasses);
        const double bulletSeconds = terrainBenchMedian(bulletPasses);
        state.counters["us_per_step_ours"] = ourSeconds / kTerrainBenchSteps * 1e6;
        state.counters["us_per_step_bullet"] = bulletSeconds / kTerrainBenchSteps * 1e6;
        state.counters["ratio_vs_bullet"] = bulletSeconds > 0.0 ? ourSeconds / bulletSeconds : 0.0;
        state.counters["ratio_vs_bullet_aim"] = kTerrainBenchAimVsBullet;
        state.counters["awake_body_steps_ours"] = double(ourEnd.awakeBodySteps);
        state.counters["awake_body_steps_bullet"] = double(bulletEnd.awakeBodySteps);
        state.counters["fastest_ours"] = ourEnd.fastest;
        state.counters["fastest_bullet"] = bulletEnd.fastest;
        state.counters["farthest_from_ours_bullet"] = bulletEnd.farthestFrom(ourEnd);
        state.counters["fell_through_ours"] = ourOutcome.fellThrough;
        state.counters["fell_through_bullet"] = bulletOutcome.fellThrough;
        state.counters["mean_height_ours"] = ourOutcome.meanHeight;
        state.counters["mean_height_bullet"] = bulletOutcome.meanHeight;
        hull.release();
    }
    shutdownLowLevelLayer();
    if (services != nullptr) {
        services->release();
    }
}

BENCHMARK(BM_HullsDroppedOnAHeightfieldAgainstBullet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
