// Triangle mesh cooking against Bullet (the triangle-mesh collider a user of a physics library would pick),
// on the same 49,928-triangle bumpy grid. BM_CookTriangleMesh: cookTriangleMesh into a memory stream (the
// clean-up, patches, the grouped collision model, bounds, mass and edge flags, then the MESH chunk)
// against building a btBvhTriangleMeshShape with its quantised tree and then btGenerateInternalEdgeInfo
// on it (Bullet's per-edge information for smooth contacts). Loading the cooked chunk back into a
// TriangleMesh is timed beside them (load_ms). Counters: each side's milliseconds from its median pass and
// ours over Bullet's (ratio_vs_bullet; below 1 means faster); chunk_bytes, and triangles_bullet (the
// triangles Bullet's edge pass recorded) against triangles_ours show both did the work over the whole mesh.

#include "PhysicsSdkBench.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kTriangleMeshBenchSide = 158; // quads per side: 2 x 158^2 = 49,928 triangles

struct TriangleMeshBenchMesh {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    std::vector<int> bulletIndices;

    TriangleMeshBenchMesh() {
        PhysicsBenchWavyGrid grid(kTriangleMeshBenchSide);
        vertices = std::move(grid.vertices);
        triangles = std::move(grid.triangles);
        bulletIndices = std::move(grid.bulletIndices);
    }
    MeshDescription description() const {
        MeshDescription d;
        d.vertexCount = static_cast<uint32_t>(vertices.size());
        d.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
        d.pointStride = sizeof(Vector3);
        d.triangleStride = 12;
        d.points = vertices.data();
        d.triangles = triangles.data();
        return d;
    }
};

double triangleMeshBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

template <typename Work> double triangleMeshBenchSeconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CookTriangleMesh(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    if (!initPhysicsCooking(&allocator, &output)) {
        state.SkipWithError("cooking does not start");
        return;
    }
    TriangleMeshBenchMesh mesh;
    const MeshDescription description = mesh.description();
    std::vector<double> ours, bullet, load;
    uint32_t chunkBytes = 0, loadedTriangles = 0;
    int bulletTriangles = 0;
    bool cooked = true;
    for (auto _ : state) {
        CookingBuffer stream(1u << 20, nullptr);
        ours.push_back(
            triangleMeshBenchSeconds([&] { cooked = cookTriangleMesh(description, stream) && cooked; }));
        chunkBytes = stream.totalSize();
        std::vector<uint8_t> bytes(chunkBytes);
        stream.contiguousCopy(bytes.data());
        load.push_back(triangleMeshBenchSeconds([&] {
            CookingBuffer reader(chunkBytes, bytes.data());
            reader.seek(0);
            TriangleMesh loaded;
            cooked = loaded.loadCookedTriangleMesh(reader) && cooked;
            loadedTriangles = loaded.data().triangleCount;
        }));
        bullet.push_back(triangleMeshBenchSeconds([&] {
            btTriangleIndexVertexArray array(
                static_cast<int>(description.triangleCount), mesh.bulletIndices.data(), 3 * sizeof(int),
                static_cast<int>(mesh.vertices.size()), &mesh.vertices[0].x, sizeof(Vector3));
            btBvhTriangleMeshShape shape(&array, true);
            btTriangleInfoMap info;
            btGenerateInternalEdgeInfo(&shape, &info);
            bulletTriangles = info.size();
        }));
    }
    closePhysicsCooking();
    if (!cooked) {
        state.SkipWithError("cooking or loading failed");
        return;
    }
    const double oursMedian = triangleMeshBenchMedian(ours);
    const double bulletMedian = triangleMeshBenchMedian(bullet);
    state.counters["ours_ms"] = oursMedian * 1e3;
    state.counters["bullet_ms"] = bulletMedian * 1e3;
    state.counters["ratio_vs_bullet"] = oursMedian / bulletMedian;
    state.counters["load_ms"] = triangleMeshBenchMedian(load) * 1e3;
    state.counters["chunk_bytes"] = chunkBytes;
    state.counters["triangles_ours"] = loadedTriangles;
    state.counters["triangles_bullet"] = bulletTriangles;
}
BENCHMARK(BM_CookTriangleMesh)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
