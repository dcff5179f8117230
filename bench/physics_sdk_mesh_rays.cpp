// 100,000 closest-hit rays against a 20,000-triangle mesh: the physics SDK's triangle mesh shape (its
// raycast through the cooked mesh's collision model, with the hit's impact point, face and distance filled
// in, on a static shape of a scene) against Bullet's btBvhTriangleMeshShape::performRaycast with a
// btTriangleRaycastCallback that keeps the nearest hit (the triangle mesh a user of a physics library would
// pick), on the same wavy grid of 100 x 100 quads, both sides testing both faces of every triangle. The
// rays start 20 m above random points of the grid, slanted by up to half a unit sideways, and reach 40 m.
//
// Counters: each side's milliseconds for the 100,000 rays from its median pass, ours over Bullet's
// (ratio_vs_bullet; below 1 means ours is faster), the rays each side found a hit for, and the rays whose
// answers differ: a hit on one side only, or hit distances more than 1e-4 apart.

#include "PhysicsSdkBench.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCreationRecord.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kMeshRaysSide = 100; // 2 x 100^2 = 20,000 triangles
constexpr uint32_t kMeshRaysCount = 100000;
constexpr float kMeshRaysLength = 40.0f;
constexpr float kMeshRaysStartHeight = 20.0f;
// Compared in double against distances of around 20, where neighbouring floats lie about 1.9e-6
// apart, so the tolerance is some fifty float steps.
constexpr double kMeshRaysDistanceTolerance = 1e-4;

// Adapts physicsAllocate to the one-argument hook the layer descriptor takes. Its blocks must go
// back through meshRaysLowLevelFree, as both work on the same heap.
void* meshRaysLowLevelAllocate(size_t size) {
    return physicsAllocate(size, 0);
}
void meshRaysLowLevelFree(void* block) {
    physicsFree(block);
}

// The seed is fixed, so every run of one build casts the same rays. The braced lists evaluate left
// to right, which also keeps the order of the draws fixed.
std::vector<Ray> meshRaysMake() {
    std::mt19937 rng(20231);
    const float half = kMeshRaysSide * 0.5f;
    std::uniform_real_distribution<float> across(-half, half);
    std::uniform_real_distribution<float> slant(-0.5f, 0.5f);
    std::vector<Ray> rays(kMeshRaysCount);
    for (Ray& ray : rays) {
        Vector3 d{slant(rng), -1.0f, slant(rng)};
        d.normalize();
        const Vector3 target{across(rng), 0.0f, across(rng)};
        // Steps back 20 units along the ray from a target on the plane y = 0. With a slant of 0.5
        // in x only, d is about (0.447, -0.894, 0) and the origin lies about 17.9 above the plane
        // and 8.9 to the side. The ray therefore crosses the plane at distance 20, half its
        // length, leaving as much reach below as above.
        ray.origin = Vector3{target.x - d.x * kMeshRaysStartHeight, target.y - d.y * kMeshRaysStartHeight,
                             target.z - d.z * kMeshRaysStartHeight};
        ray.direction = d;
    }
    return rays;
}

// Passes no flags to the base class, so back faces are not filtered out, matching the double-sided
// shape on our side.
struct BulletNearestHit final : btTriangleRaycastCallback {
    BulletNearestHit(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
    btScalar reportHit(const btVector3&, btScalar hitFraction, int, int) override {
        if (hitFraction < fraction) {
            fraction = hitFraction;
        }
        hit = true;
        // Bullet takes the returned value as its new limit, so later triangles are reported only
        // when nearer. Returning 1 instead would keep it testing against the full segment.
        return hitFraction;
    }
    bool hit = false;
    // Starts at the segment's far end, which is why a miss has to be told by the hit flag and not
    // by this value.
    btScalar fraction = 1;
};

// Sorts its own copy, so the caller's passes keep their order. Five passes give the third
// smallest; an even count gives the upper of the two middle ones.
double meshRaysMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

template <typename Work> double meshRaysSeconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The SDK with a scene holding the grid as a static triangle mesh shape.
struct MeshRaysWorld {
    // The SDK is given the addresses of these two, so they must outlive it. The destructor's body
    // releases the root before any member is destroyed.
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    SdkRoot* root = nullptr;
    SdkScene* scene = nullptr;
    TriangleMesh mesh;
    // Stays null unless every step of the constructor succeeded, so callers test this alone.
    TriangleMeshShape* shape = nullptr;

    // A failed step returns early and does not throw, so the destructor still runs and has to cope
    // with whichever pointers are still null.
    explicit MeshRaysWorld(const PhysicsBenchWavyGrid& grid) {
        installSdkRootLayer();
        LowLevelLayerDescriptor layer;
        layer.allocate = &meshRaysLowLevelAllocate;
        layer.free = &meshRaysLowLevelFree;
        initializeLowLevelLayer(layer);
        int32_t code = 0;
        root = createPhysicsSdk(kPhysicsSdkVersion, &allocator, &output, kEngineSdkDescriptor, &code);
        if (root == nullptr || !initPhysicsCooking(&allocator, &output)) {
            return;
        }
        MeshDescription description;
        description.vertexCount = static_cast<uint32_t>(grid.vertices.size());
        description.triangleCount = static_cast<uint32_t>(grid.triangles.size() / 3);
        description.pointStride = sizeof(Vector3);
        description.triangleStride = 3 * sizeof(uint32_t);
        description.points = grid.vertices.data();
        description.triangles = grid.triangles.data();
        CookingBuffer cooked(1 << 20, nullptr);
        if (!cookTriangleMesh(description, cooked)) {
            return;
        }
        // The cooked bytes are copied into one block and loaded through a second buffer laid over
        // it. That block lives only until the constructor ends.
        std::vector<uint8_t> bytes(cooked.totalSize());
        cooked.contiguousCopy(bytes.data());
        CookingBuffer reader(static_cast<uint32_t>(bytes.size()), bytes.data());
        reader.seek(0);
        if (!mesh.loadCookedTriangleMesh(reader)) {
            return;
        }
        scene = root->createScene(SceneDescriptor{});
        if (scene == nullptr) {
            return;
        }
        ShapeCreationRecord record;
        record.kind = kShapeTriangleMesh;
        // The record points at the member mesh, so the mesh data has to stay until the shape is
        // gone.
        record.triangleMesh = &mesh;
        record.meshFlags = kSurfaceDoubleSided;
        shape = static_cast<TriangleMeshShape*>(scene->getLowLevelScene()->createShape(record));
    }
    // Takes things down in reverse: shape and its actor, scene, mesh data, cooking, root, and last
    // the low-level layer that was set up before the root.
    ~MeshRaysWorld() {
        if (shape != nullptr) {
            // Read first, because the owner can't be asked for once the shape is destroyed.
            ActorCore* owner = shape->getOwner();
            shape->release();
            // The memory goes back through physicsFree and not delete, so the destructor has to be
            // called by hand.
            shape->~TriangleMeshShape();
            physicsFree(shape);
            if (owner != nullptr) {
                owner->~ActorCore();
                physicsFree(owner);
            }
        }
        if (scene != nullptr) {
            root->releaseScene(scene);
        }
        mesh.releaseMeshData();
        closePhysicsCooking();
        if (root != nullptr) {
            root->release();
        }
        shutdownLowLevelLayer();
    }
};

void BM_MeshShapeClosestHitRays(benchmark::State& state) {
    PhysicsBenchWavyGrid grid(kMeshRaysSide);
    MeshRaysWorld world(grid);
    if (world.shape == nullptr) {
        state.SkipWithError("the mesh shape could not be made");
        return;
    }
    // Bullet keeps pointers to these arrays and copies nothing, so grid must outlive both array
    // and the shape built on it.
    btTriangleIndexVertexArray array(static_cast<int>(grid.triangles.size() / 3), grid.bulletIndices.data(),
                                     3 * sizeof(int), static_cast<int>(grid.vertices.size()),
                                     &grid.vertices[0].x, sizeof(Vector3));
    // The tree is built here, outside the timed passes.
    btBvhTriangleMeshShape bullet(&array, true, true);
    const std::vector<Ray> rays = meshRaysMake();
    // -1 marks a miss, since a real hit distance is never negative. Each pass overwrites the
    // lists, so the comparison below sees the last one.
    std::vector<float> oursDistance(rays.size(), -1.0f);
    std::vector<float> bulletDistance(rays.size(), -1.0f);
    std::vector<double> ours;
    std::vector<double> theirs;
    for (auto _ : state) {
        ours.push_back(meshRaysSeconds([&] {
            for (size_t i = 0; i < rays.size(); ++i) {
                RaycastHit hit;
                oursDistance[i] =
                    world.shape->raycast(rays[i], kMeshRaysLength, 0, hit, false) ? hit.distance : -1.0f;
            }
        }));
        theirs.push_back(meshRaysSeconds([&] {
            for (size_t i = 0; i < rays.size(); ++i) {
                const Ray& ray = rays[i];
                const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
                // Bullet takes two end points, not a direction and a length. This conversion is
                // part of its timed work.
                const btVector3 to(ray.origin.x + ray.direction.x * kMeshRaysLength,
                                   ray.origin.y + ray.direction.y * kMeshRaysLength,
                                   ray.origin.z + ray.direction.z * kMeshRaysLength);
                BulletNearestHit callback(from, to);
                bullet.performRaycast(&callback, from, to);
                // The direction has unit length, so the fraction scales straight to a distance:
                // 0.5 becomes 20.
                bulletDistance[i] = callback.hit ? callback.fraction * kMeshRaysLength : -1.0f;
            }
        }));
    }
    uint32_t oursHits = 0;
    uint32_t bulletHits = 0;
    uint32_t differing = 0;
    for (size_t i = 0; i < rays.size(); ++i) {
        oursHits += oursDistance[i] >= 0.0f ? 1 : 0;
        bulletHits += bulletDistance[i] >= 0.0f ? 1 : 0;
        const bool both = oursDistance[i] >= 0.0f && bulletDistance[i] >= 0.0f;
        const bool neither = oursDistance[i] < 0.0f && bulletDistance[i] < 0.0f;
        // Two misses agree. A hit at 20 against a miss differs, as do hits at 20 and 20.001, while
        // 20 and 20.00005 agree.
        if (!neither &&
            (!both || std::fabs(double(oursDistance[i]) - bulletDistance[i]) > kMeshRaysDistanceTolerance)) {
            ++differing;
        }
    }
    state.counters["ours_ms"] = meshRaysMedian(ours) * 1e3;
    state.counters["bullet_ms"] = meshRaysMedian(theirs) * 1e3;
    // A ratio of the two medians, not a median of per-pass ratios.
    state.counters["ratio_vs_bullet"] = meshRaysMedian(ours) / meshRaysMedian(theirs);
    state.counters["hits_ours"] = oursHits;
    state.counters["hits_bullet"] = bulletHits;
    state.counters["hits_differing"] = differing;
}
// The library's own time covers both sides together, so only the counters tell them apart. The
// fixed count gives each median five passes.
BENCHMARK(BM_MeshShapeClosestHitRays)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
