// The physics SDK's mesh collision model and mesh ray collider against Bullet's btBvhTriangleMeshShape
// (the quantised triangle-mesh tree a user of a physics library would pick), on the same 100,352-triangle
// bumpy grid. BM_MeshCollisionModelBuild: building our grouped model (packed lean tree) against
// constructing a btBvhTriangleMeshShape with its quantised tree, both with one triangle a leaf and boxes of
// 16-bit codes (checked before timing: our leaf groups all hold one triangle, and Bullet's tree has a leaf
// per triangle). Both sides find the mesh's bounds in one pass over the triangles: Bullet's shape is given
// them through setPremadeAabb from calculateAabbBruteForce inside its timed part, since left to itself it
// finds them with six support-point passes, work our build does not do. The grouped build's rules make it
// build a second box tree over the first tree's leaf boxes, work Bullet does not do: that build alone is
// timed on the same leaf boxes and printed as its share of our time (second_tree_share). The aim is at
// most 1.2. BM_MeshClosestHitRays: 10^6 closest-hit
// segments of length 40 through our collider against btBvhTriangleMeshShape::performRaycast with a
// btTriangleRaycastCallback that keeps the nearest hit. Counters: each side's figure from its median
// pass and ours over Bullet's (ratio_vs_bullet; below 1 means faster); hits_ours and hits_bullet show
// both found the same number of hit rays.

#include "PhysicsSdkBench.h"
#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/BoxTree.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/foundation/cooking/MeshRayCollider.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kMeshBenchSide = 224; // quads per side: 2 x 224^2 = 100,352 triangles
constexpr uint32_t kMeshBenchRays = 1000000;
constexpr float kMeshBenchRayLength = 40.0f;

struct MeshBenchMesh {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    std::vector<int> bulletIndices;
    MeshView view;

    MeshBenchMesh() {
        PhysicsBenchWavyGrid grid(kMeshBenchSide);
        vertices = std::move(grid.vertices);
        triangles = std::move(grid.triangles);
        bulletIndices = std::move(grid.bulletIndices);
        view.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
        view.vertexCount = static_cast<uint32_t>(vertices.size());
        view.triangles = triangles.data();
        view.vertices = vertices.data();
    }
};

// Segments from above the grid towards random points on it, with some slant.
std::vector<Segment> meshBenchRays() {
    std::mt19937 rng(16023);
    const float half = kMeshBenchSide * 0.5f;
    std::uniform_real_distribution<float> across(-half, half);
    std::uniform_real_distribution<float> slant(-0.5f, 0.5f);
    std::vector<Segment> rays(kMeshBenchRays);
    for (Segment& ray : rays) {
        Vector3 d{slant(rng), -1.0f, slant(rng)};
        d.normalize();
        const Vector3 target{across(rng), 0.0f, across(rng)};
        ray.first = Vector3{target.x - d.x * 20.0f, target.y - d.y * 20.0f, target.z - d.z * 20.0f};
        ray.second = d;
    }
    return rays;
}

struct BulletMesh {
    btTriangleIndexVertexArray array;
    explicit BulletMesh(MeshBenchMesh& mesh)
        : array(static_cast<int>(mesh.view.triangleCount), mesh.bulletIndices.data(), 3 * sizeof(int),
                static_cast<int>(mesh.vertices.size()), &mesh.vertices[0].x, sizeof(Vector3)) {}
};

struct BulletClosestHit final : btTriangleRaycastCallback {
    BulletClosestHit(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
    btScalar reportHit(const btVector3&, btScalar fraction, int, int) override {
        hit = true;
        return fraction; // later triangles must be nearer
    }
    bool hit = false;
};

double meshBenchMedianTimesCount(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2] * static_cast<double>(passes.size());
}

template <typename Work> double meshBenchSeconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct MeshBenchServices {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    PhysicsServices* services = nullptr;
    MeshBenchServices() {
        int32_t error = 0;
        services = createPhysicsServices(kPhysicsServicesVersion, &output, &allocator, &error);
    }
    ~MeshBenchServices() {
        if (services != nullptr) {
            services->release();
        }
    }
};

// The leaf groups of a built model: how many hold exactly one triangle.
uint32_t meshBenchSingleTriangleLeaves(const MeshCollisionModel& model) {
    uint32_t single = 0;
    for (uint32_t i = 0; i < model.firstTableCount(); ++i) {
        single += (model.firstTable()[i] & 0xF) == 0 ? 1 : 0;
    }
    return single;
}

void BM_MeshCollisionModelBuild(benchmark::State& state) {
    MeshBenchServices services;
    MeshBenchMesh mesh;
    BulletMesh bulletMesh(mesh);
    uint32_t oursLeaves = 0;
    uint32_t bulletLeaves = 0;
    {
        MeshCollisionModel model;
        TreeBuildSettings settings;
        settings.mesh = &mesh.view;
        model.build(settings);
        oursLeaves = meshBenchSingleTriangleLeaves(model);
        btVector3 min, max;
        bulletMesh.array.calculateAabbBruteForce(min, max);
        bulletMesh.array.setPremadeAabb(min, max);
        btBvhTriangleMeshShape shape(&bulletMesh.array, true, true);
        btQuantizedBvh* tree = shape.getOptimizedBvh();
        // The nodes in use are the root's subtree, its escape index long (the array has room to spare).
        const btQuantizedBvhNode* nodes = tree != nullptr ? &tree->getQuantizedNodeArray()[0] : nullptr;
        const int used = nodes != nullptr && !nodes[0].isLeafNode() ? nodes[0].getEscapeIndex() : 0;
        for (int i = 0; i < used; ++i) {
            bulletLeaves += nodes[i].isLeafNode() ? 1 : 0;
        }
    }
    if (oursLeaves != mesh.view.triangleCount || bulletLeaves != mesh.view.triangleCount) {
        state.SkipWithError("the two trees do not both hold one triangle a leaf");
        return;
    }
    // The triangles' boxes, the leaf boxes the second tree of the grouped build is made over.
    std::vector<MinMaxBox> leafBoxes(mesh.view.triangleCount);
    for (uint32_t i = 0; i < mesh.view.triangleCount; ++i) {
        const uint32_t* t = &mesh.triangles[3 * static_cast<size_t>(i)];
        leafBoxes[i].setFromCorners(mesh.vertices[t[0]], mesh.vertices[t[0]]);
        for (int k = 1; k < 3; ++k) {
            const Vector3& v = mesh.vertices[t[k]];
            leafBoxes[i].minimum.set(std::min(leafBoxes[i].minimum.x, v.x),
                                     std::min(leafBoxes[i].minimum.y, v.y),
                                     std::min(leafBoxes[i].minimum.z, v.z));
            leafBoxes[i].maximum.set(std::max(leafBoxes[i].maximum.x, v.x),
                                     std::max(leafBoxes[i].maximum.y, v.y),
                                     std::max(leafBoxes[i].maximum.z, v.z));
        }
    }
    std::vector<double> ours, bullet, second;
    for (auto _ : state) {
        ours.push_back(meshBenchSeconds([&] {
            MeshCollisionModel model;
            TreeBuildSettings settings;
            settings.mesh = &mesh.view;
            benchmark::DoNotOptimize(model.build(settings));
        }));
        bullet.push_back(meshBenchSeconds([&] {
            btVector3 min, max;
            bulletMesh.array.calculateAabbBruteForce(min, max);
            bulletMesh.array.setPremadeAabb(min, max);
            btBvhTriangleMeshShape shape(&bulletMesh.array, true, true);
            benchmark::DoNotOptimize(shape.getOptimizedBvh());
        }));
        second.push_back(meshBenchSeconds([&] {
            BoxTree tree;
            BoxSourceBuilder builder;
            builder.rules = kSplitAtLongestAxisCentre;
            builder.leafLimit = 1;
            builder.primitiveCount = mesh.view.triangleCount;
            builder.boxes = leafBoxes.data();
            benchmark::DoNotOptimize(tree.build(&builder));
        }));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = meshBenchMedianTimesCount(ours) * 1e3 / n;
    state.counters["bullet_ms"] = meshBenchMedianTimesCount(bullet) * 1e3 / n;
    state.counters["ratio_vs_bullet"] = meshBenchMedianTimesCount(ours) / meshBenchMedianTimesCount(bullet);
    state.counters["aim_at_most"] = 1.2;
    state.counters["second_tree_share"] = meshBenchMedianTimesCount(second) / meshBenchMedianTimesCount(ours);
    state.counters["leaves_ours"] = oursLeaves;
    state.counters["leaves_bullet"] = bulletLeaves;
}
BENCHMARK(BM_MeshCollisionModelBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MeshClosestHitRays(benchmark::State& state) {
    MeshBenchServices services;
    MeshBenchMesh mesh;
    BulletMesh bulletMesh(mesh);
    const std::vector<Segment> rays = meshBenchRays();
    MeshCollisionModel model;
    TreeBuildSettings settings;
    settings.mesh = &mesh.view;
    model.build(settings);
    btBvhTriangleMeshShape shape(&bulletMesh.array, true, true);
    GrowableArray hits;
    MeshRayCollider collider;
    collider.hits = &hits;
    collider.closestHitOnly = true;
    collider.cullBackFaces = false;
    collider.maxDistance = kMeshBenchRayLength;
    std::vector<double> ours, bullet;
    uint32_t oursHit = 0, bulletHit = 0;
    for (auto _ : state) {
        oursHit = bulletHit = 0;
        ours.push_back(meshBenchSeconds([&] {
            for (const Segment& ray : rays) {
                collider.collide(ray, &model, nullptr, nullptr);
                oursHit += collider.hasContact() ? 1 : 0;
            }
        }));
        bullet.push_back(meshBenchSeconds([&] {
            for (const Segment& ray : rays) {
                const btVector3 from(ray.first.x, ray.first.y, ray.first.z);
                const btVector3 to(ray.first.x + ray.second.x * kMeshBenchRayLength,
                                   ray.first.y + ray.second.y * kMeshBenchRayLength,
                                   ray.first.z + ray.second.z * kMeshBenchRayLength);
                BulletClosestHit callback(from, to);
                shape.performRaycast(&callback, from, to);
                bulletHit += callback.hit ? 1 : 0;
            }
        }));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = meshBenchMedianTimesCount(ours) * 1e3 / n;
    state.counters["bullet_ms"] = meshBenchMedianTimesCount(bullet) * 1e3 / n;
    state.counters["ratio_vs_bullet"] = meshBenchMedianTimesCount(ours) / meshBenchMedianTimesCount(bullet);
    state.counters["hits_ours"] = oursHit;
    state.counters["hits_bullet"] = bulletHit;
}
BENCHMARK(BM_MeshClosestHitRays)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
