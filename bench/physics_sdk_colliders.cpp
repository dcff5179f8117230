// The physics SDK's oriented-box mesh collider (BoxMeshCollider::collide, triangle tests on) against
// Bullet's btBvhTriangleMeshShape::processAllTriangles (the quantised triangle-mesh tree a user of a
// physics library would pick), on the same 100,352-triangle bumpy grid and the same 100,000 random oriented
// boxes. Bullet's side queries each box's axis-aligned bounds and runs the same box-triangle test (the
// triangle carried into the box's frame, then the 13-axis test of BoxOverlap.h) on every triangle it is
// handed, so both sides answer the same set. Counters: each side's milliseconds for all boxes from its
// median pass and ours over Bullet's (ratio_vs_bullet; below 1 means faster); touched_ours and
// touched_bullet count the touching triangles each found, which must agree.

#include "PhysicsSdkBench.h"
#include "physics-sdk/collision/BoxTreeCollider.h"
#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/BoxOverlap.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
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

constexpr uint32_t kColliderBenchSide = 224; // quads per side: 2 x 224^2 = 100,352 triangles
constexpr uint32_t kColliderBenchBoxes = 100000;

struct ColliderBenchMesh {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    std::vector<int> bulletIndices;
    MeshView view;

    ColliderBenchMesh() {
        PhysicsBenchWavyGrid grid(kColliderBenchSide);
        vertices = std::move(grid.vertices);
        triangles = std::move(grid.triangles);
        bulletIndices = std::move(grid.bulletIndices);
        view.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
        view.vertexCount = static_cast<uint32_t>(vertices.size());
        view.triangles = triangles.data();
        view.vertices = vertices.data();
    }
};

// A box as both sides use it: the query box (axes as rotation rows), its frame for the triangle test and
// its axis-aligned bounds for Bullet.
struct ColliderBenchBox {
    OrientedBox box;
    Vector3 boundsMin, boundsMax;
};

void colliderBenchRotation(std::mt19937& random, Matrix3x3& out) {
    std::normal_distribution<float> g(0.0f, 1.0f);
    float q[4];
    float n = 0;
    for (float& c : q) {
        c = g(random);
        n += c * c;
    }
    n = std::sqrt(n);
    Quaternion rotation;
    rotation.set(q[0] / n, q[1] / n, q[2] / n, q[3] / n);
    out.fromQuaternion(rotation);
}

// Boxes of half extents 0.25 to 2 over the whole grid, their centres within 5 of the surface's height range.
std::vector<ColliderBenchBox> colliderBenchBoxes() {
    std::mt19937 random(104104);
    const float half = kColliderBenchSide * 0.5f;
    std::uniform_real_distribution<float> across(-half, half);
    std::uniform_real_distribution<float> height(-6.0f, 6.0f);
    std::uniform_real_distribution<float> extent(0.25f, 2.0f);
    std::vector<ColliderBenchBox> boxes(kColliderBenchBoxes);
    for (ColliderBenchBox& b : boxes) {
        Matrix3x3 rotation;
        colliderBenchRotation(random, rotation);
        b.box.set(Vector3{across(random), height(random), across(random)},
                  Vector3{extent(random), extent(random), extent(random)}, rotation);
        for (int k = 0; k < 3; ++k) {
            float reach = 0;
            for (int i = 0; i < 3; ++i)
                reach += b.box.extents[i] * std::fabs(rotation.at(i, k));
            *b.boundsMin.componentAt(k) = b.box.centre[k] - reach;
            *b.boundsMax.componentAt(k) = b.box.centre[k] + reach;
        }
    }
    return boxes;
}

// The collider's triangle test: the corners in box coordinates (rows of the rotation), then the 13 axes.
bool colliderBenchTouches(const OrientedBox& box, const btVector3* corners) {
    Vector3 local[3];
    for (int c = 0; c < 3; ++c) {
        const Vector3 d{corners[c].x() - box.centre.x, corners[c].y() - box.centre.y,
                        corners[c].z() - box.centre.z};
        box.rotation.transformInto(d, local[c]);
    }
    const Vector3 origin{0.0f, 0.0f, 0.0f};
    return overlapTriangleBox(local[0], local[1], local[2], origin, box.extents);
}

struct ColliderBenchCallback final : btTriangleCallback {
    void processTriangle(btVector3* triangle, int, int) override {
        touched += colliderBenchTouches(*box, triangle) ? 1 : 0;
    }
    const OrientedBox* box = nullptr;
    uint64_t touched = 0;
};

template <typename Work> double colliderBenchSeconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double colliderBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

void BM_OrientedBoxesAgainstAMesh(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    int32_t error = 0;
    PhysicsServices* services = createPhysicsServices(kPhysicsServicesVersion, &output, &allocator, &error);
    {
        ColliderBenchMesh mesh;
        const std::vector<ColliderBenchBox> boxes = colliderBenchBoxes();
        MeshCollisionModel model;
        TreeBuildSettings settings;
        settings.mesh = &mesh.view;
        model.build(settings);
        btTriangleIndexVertexArray array(static_cast<int>(mesh.view.triangleCount), mesh.bulletIndices.data(),
                                         3 * sizeof(int), static_cast<int>(mesh.vertices.size()),
                                         &mesh.vertices[0].x, sizeof(Vector3));
        btBvhTriangleMeshShape shape(&array, true, true);

        BoxMeshCollider collider;
        GrowableArray results;
        BoxTouchCache cache;
        cache.resultList = &results;
        ColliderBenchCallback callback;
        std::vector<double> ours, bullet;
        uint64_t oursTouched = 0;
        for (auto _ : state) {
            oursTouched = callback.touched = 0;
            ours.push_back(colliderBenchSeconds([&] {
                for (const ColliderBenchBox& b : boxes) {
                    collider.setPrimitiveTests(true);
                    collider.collide(cache, b.box, &model, nullptr, nullptr);
                    oursTouched += results.count;
                }
            }));
            bullet.push_back(colliderBenchSeconds([&] {
                for (const ColliderBenchBox& b : boxes) {
                    callback.box = &b.box;
                    shape.processAllTriangles(&callback,
                                              btVector3(b.boundsMin.x, b.boundsMin.y, b.boundsMin.z),
                                              btVector3(b.boundsMax.x, b.boundsMax.y, b.boundsMax.z));
                }
            }));
        }
        const double ourSeconds = colliderBenchMedian(ours);
        const double bulletSeconds = colliderBenchMedian(bullet);
        state.counters["ours_ms"] = ourSeconds * 1e3;
        state.counters["bullet_ms"] = bulletSeconds * 1e3;
        state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
        state.counters["touched_ours"] = static_cast<double>(oursTouched);
        state.counters["touched_bullet"] = static_cast<double>(callback.touched);
    }
    if (services != nullptr) {
        services->release();
    }
}
BENCHMARK(BM_OrientedBoxesAgainstAMesh)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
