// Box and capsule sweeps against a triangle mesh: the physics SDK's mesh sweeps (the collision model's box
// collider of the thread's pooled narrow-phase context gathering the triangles under the swept volume,
// then the box-triangle sweep or the extruded capsule batch) against Bullet's
// btCollisionWorld::convexSweepTest with btBoxShape and btCapsuleShape on a btBvhTriangleMeshShape (what a
// user of a physics library would pick for the same query), on the terrain mesh the hull benchmarks drop
// their hulls on (PhysicsSdkTerrainBench.h: 128 x 128 samples, 32,258 triangles) and the same 100,000 random
// motions, half boxes and half capsules, each side keeping the closest hit. Before any timing one pass of
// each side checks that they agree: a sweep that only one side finds a hit for, or whose two hit points lie
// more than kSweepBenchPointTolerance apart along its motion, counts as a disagreement, and more than
// kSweepBenchMostDisagreements of them stop the benchmark with an error. Counters: each side's
// milliseconds for all sweeps from its median pass and ours over Bullet's (ratio_vs_bullet; below 1 means
// faster); hits_ours and hits_bullet count the sweeps that hit, disagreements those of the check, and
// fraction_gap the mean difference of the fractions where both hit (Bullet sweeps with its own tolerances,
// so the two agree closely rather than exactly).

#include "PhysicsSdkBench.h"
#include "PhysicsSdkTerrainBench.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/scenecore/NarrowPhaseContextPool.h"
#include "physics-sdk/simulation/MeshSweeps.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kSweepBenchMotions = 100000;
// The check's tolerance between the two sides' hit points along a motion (metres), and the most sweeps on
// which the two may disagree: Bullet's cast of a box without margin stops a little late on a few sweeps
// (on 2027-01-01 33 of the 100,000 were more than 1 cm apart, in each of them the box already overlapping
// the mesh halfway between the two hit points).
constexpr float kSweepBenchPointTolerance = 1e-2f;
constexpr uint32_t kSweepBenchMostDisagreements = kSweepBenchMotions / 1000;
// Starts lie over the terrain's inside, this far from its border, and this far over its top or more.
constexpr float kSweepBenchBorder = 4.0f;
constexpr float kSweepBenchLowestStart = 2.0f;

struct SweepBenchMotion {
    bool capsule;
    Quaternion turn;
    Matrix3x3 rotation;
    Vector3 start;
    Vector3 extents; // box half extents
    float radius;    // capsule
    float halfHeight;
    Vector3 motion;
};

std::vector<SweepBenchMotion> sweepBenchMotions(float top) {
    std::mt19937 engine(107);
    std::uniform_real_distribution<float> across(kSweepBenchBorder,
                                                 kTerrainBenchSide - 1 - kSweepBenchBorder),
        height(top + kSweepBenchLowestStart, top + kSweepBenchLowestStart + 4.0f), unit(-1.0f, 1.0f),
        size(0.2f, 1.0f), drop(-12.0f, -4.0f), drift(-4.0f, 4.0f);
    std::vector<SweepBenchMotion> out(kSweepBenchMotions);
    for (uint32_t i = 0; i < kSweepBenchMotions; ++i) {
        SweepBenchMotion& m = out[i];
        m.capsule = (i & 1) != 0;
        Quaternion q{unit(engine), unit(engine), unit(engine), unit(engine)};
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        m.turn = Quaternion{q.x / n, q.y / n, q.z / n, q.w / n};
        m.rotation.fromQuaternion(m.turn);
        m.start.set(across(engine), height(engine), across(engine));
        m.extents.set(size(engine), size(engine), size(engine));
        m.radius = size(engine) * 0.6f;
        m.halfHeight = size(engine);
        m.motion.set(drift(engine), drop(engine), drift(engine));
    }
    return out;
}

double sweepBenchSeconds(const auto& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double sweepBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

// The low-level layer over malloc: the narrow-phase contexts' colliders allocate through it.
void* sweepBenchLowLevelAllocate(size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}
void sweepBenchLowLevelFree(void* block) {
    std::free(block);
}

btTransform sweepBenchTransform(const SweepBenchMotion& m, const Vector3& at) {
    return btTransform(btQuaternion(m.turn.x, m.turn.y, m.turn.z, m.turn.w), btVector3(at.x, at.y, at.z));
}

void BM_BoxAndCapsuleSweepsAgainstAMesh(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    int32_t error = 0;
    PhysicsServices* services = createPhysicsServices(kPhysicsServicesVersion, &output, &allocator, &error);
    LowLevelLayerDescriptor layer;
    layer.allocate = &sweepBenchLowLevelAllocate;
    layer.free = &sweepBenchLowLevelFree;
    initializeLowLevelLayer(layer);
    {
        const std::vector<int16_t> heights = terrainBenchHeights();
        TerrainBenchMesh grid(heights);
        MeshView view;
        view.triangleCount = static_cast<uint32_t>(grid.triangles.size() / 3);
        view.vertexCount = static_cast<uint32_t>(grid.vertices.size());
        view.triangles = grid.triangles.data();
        view.vertices = grid.vertices.data();
        MeshCollisionModel model;
        model.buildForMesh(&view, false);
        MeshShape mesh;
        mesh.model = &model;
        mesh.meshToWorld.rotation.setIdentity();
        mesh.meshToWorld.translation.setZero();
        NarrowPhaseContextPool contexts;
        const float top = *std::max_element(heights.begin(), heights.end()) * kTerrainBenchHeightStep;
        const std::vector<SweepBenchMotion> motions = sweepBenchMotions(top);

        btTriangleIndexVertexArray array(static_cast<int>(view.triangleCount), grid.bulletIndices.data(),
                                         3 * sizeof(int), static_cast<int>(grid.vertices.size()),
                                         &grid.vertices[0].x, sizeof(Vector3));
        btBvhTriangleMeshShape meshShape(&array, true, true);
        meshShape.setMargin(0.0f);
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btCollisionWorld world(&dispatcher, &broadphase, &configuration);
        btCollisionObject terrain;
        terrain.setCollisionShape(&meshShape);
        world.addCollisionObject(&terrain);
        world.updateAabbs();
        std::vector<btBoxShape> boxShapes;
        std::vector<btCapsuleShape> capsuleShapes;
        boxShapes.reserve(motions.size());
        capsuleShapes.reserve(motions.size());
        for (const SweepBenchMotion& m : motions) {
            boxShapes.emplace_back(btVector3(m.extents.x, m.extents.y, m.extents.z));
            boxShapes.back().setMargin(0.0f);
            capsuleShapes.emplace_back(m.radius, 2.0f * m.halfHeight);
        }

        std::vector<float> ourFractions(motions.size()), bulletFractions(motions.size());
        const auto ourPass = [&] {
            for (size_t i = 0; i < motions.size(); ++i) {
                const SweepBenchMotion& m = motions[i];
                SweepHit hit;
                bool found = false;
                if (m.capsule) {
                    Vector3 axis;
                    m.rotation.columnInto(1, axis);
                    CapsuleSweepQuery swept;
                    swept.capsule = Capsule{
                        Segment{Vector3{m.start.x - axis.x * m.halfHeight, m.start.y - axis.y * m.halfHeight,
                                        m.start.z - axis.z * m.halfHeight},
                                Vector3{m.start.x + axis.x * m.halfHeight, m.start.y + axis.y * m.halfHeight,
                                        m.start.z + axis.z * m.halfHeight}},
                        m.radius};
                    found = mesh.sweepCapsule(&contexts, swept, m.motion, hit);
                } else {
                    BoxSweepQuery swept;
                    swept.box.set(m.start, m.extents, m.rotation);
                    found = mesh.sweepBox(&contexts, swept, m.motion, hit);
                }
                ourFractions[i] = found ? hit.fraction : -1.0f;
            }
        };
        const auto bulletPass = [&] {
            for (size_t i = 0; i < motions.size(); ++i) {
                const SweepBenchMotion& m = motions[i];
                const Vector3 end{m.start.x + m.motion.x, m.start.y + m.motion.y, m.start.z + m.motion.z};
                const btTransform from = sweepBenchTransform(m, m.start);
                const btTransform to = sweepBenchTransform(m, end);
                btCollisionWorld::ClosestConvexResultCallback callback(from.getOrigin(), to.getOrigin());
                const btConvexShape* shape = m.capsule ? static_cast<const btConvexShape*>(&capsuleShapes[i])
                                                       : static_cast<const btConvexShape*>(&boxShapes[i]);
                world.convexSweepTest(shape, from, to, callback, 0.0f);
                bulletFractions[i] = callback.hasHit() ? callback.m_closestHitFraction : -1.0f;
            }
        };

        // The check: one pass of each side, before any timing.
        ourPass();
        bulletPass();
        uint32_t oursHits = 0, bulletHits = 0, both = 0, disagreements = 0;
        double gap = 0.0;
        for (size_t i = 0; i < motions.size(); ++i) {
            const bool ourHit = ourFractions[i] >= 0.0f;
            const bool bulletHit = bulletFractions[i] >= 0.0f;
            oursHits += ourHit ? 1 : 0;
            bulletHits += bulletHit ? 1 : 0;
            if (ourHit && bulletHit) {
                ++both;
                const float apart = std::fabs(ourFractions[i] - bulletFractions[i]);
                gap += apart;
                disagreements += apart * motions[i].motion.length() > kSweepBenchPointTolerance ? 1 : 0;
            } else {
                disagreements += ourHit != bulletHit ? 1 : 0;
            }
        }
        state.counters["hits_ours"] = oursHits;
        state.counters["hits_bullet"] = bulletHits;
        state.counters["disagreements"] = disagreements;
        state.counters["fraction_gap"] = both > 0 ? gap / both : 0.0;
        if (disagreements > kSweepBenchMostDisagreements) {
            state.SkipWithError("the SDK's sweeps and Bullet's disagree on more sweeps than grazing ones");
        }

        std::vector<double> ours, bullet;
        for (auto _ : state) {
            ours.push_back(sweepBenchSeconds(ourPass));
            bullet.push_back(sweepBenchSeconds(bulletPass));
        }
        const double ourSeconds = sweepBenchMedian(ours);
        const double bulletSeconds = sweepBenchMedian(bullet);
        state.counters["ours_ms"] = ourSeconds * 1e3;
        state.counters["bullet_ms"] = bulletSeconds * 1e3;
        state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
        world.removeCollisionObject(&terrain);
    }
    shutdownLowLevelLayer();
    if (services != nullptr) {
        services->release();
    }
}
BENCHMARK(BM_BoxAndCapsuleSweepsAgainstAMesh)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
