// Convex mesh cooking against Bullet's btConvexHullComputer (the hull a user of a physics library would
// pick), on the same 5,000 random points in a box: ours is cookConvexMesh as the engine calls it (the
// hull, its polygons, edges and valencies, the collision model, bounds, mass and, for hulls of more than
// 32 vertices, the support map, written as a CVXM chunk into memory), Bullet's the bare hull with no
// shrink. Loading the cooked chunk back is timed beside them. Both sides allocate through malloc.
// Counters: the milliseconds per call of each side from each side's median pass, ours over Bullet's
// (below 1 means faster), the load time, and the vertex counts of both hulls (ours welds points in the
// unit box of the cloud, so it keeps fewer). A box keeps the hull below the 256 vertices and polygons a
// cooked convex mesh can index with bytes; the points of a ball would not.

#include "PhysicsSdkBench.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"

#include <LinearMath/btConvexHullComputer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kConvexBenchPoints = 5000;

std::vector<Vector3> convexBenchPoints() {
    std::mt19937 random(23120);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Vector3> points;
    while (points.size() < kConvexBenchPoints) {
        points.push_back(Vector3{unit(random) * 10.0f, unit(random) * 5.0f, unit(random) * 2.5f});
    }
    return points;
}

double convexBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

double convexBenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CookConvexMeshOfRandomPoints(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput stream;
    int32_t error = 0;
    PhysicsServices* services = createPhysicsServices(kPhysicsServicesVersion, &stream, &allocator, &error);
    initPhysicsCooking(&allocator, &stream);
    const std::vector<Vector3> points = convexBenchPoints();
    MeshDescription description;
    description.vertexCount = kConvexBenchPoints;
    description.pointStride = sizeof(Vector3);
    description.points = points.data();
    description.flags = kConvexFlagComputeHull;
    std::vector<double> ourPasses;
    std::vector<double> loadPasses;
    std::vector<double> bulletPasses;
    uint32_t ourVertices = 0;
    int bulletVertices = 0;
    bool cooked = true;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        CookingBuffer buffer(4096, nullptr);
        cooked = cookConvexMesh(description, buffer) && cooked;
        ourPasses.push_back(convexBenchSeconds(start));
        std::vector<uint8_t> bytes(buffer.totalSize());
        buffer.contiguousCopy(bytes.data());
        start = std::chrono::steady_clock::now();
        CookingBuffer reader(static_cast<uint32_t>(bytes.size()), bytes.data());
        reader.seek(0);
        ConvexMesh mesh;
        cooked = loadCookedConvexMesh(mesh, reader) && cooked;
        loadPasses.push_back(convexBenchSeconds(start));
        ourVertices = mesh.hull.vertexCount;
        start = std::chrono::steady_clock::now();
        btConvexHullComputer bullet;
        bullet.compute(&points[0].x, sizeof(Vector3), static_cast<int>(points.size()), 0.0f, 0.0f);
        bulletVertices = bullet.vertices.size();
        bulletPasses.push_back(convexBenchSeconds(start));
    }
    if (!cooked) {
        state.SkipWithError("cookConvexMesh or the load failed");
    }
    const double ours = convexBenchMedian(ourPasses);
    const double bullet = convexBenchMedian(bulletPasses);
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["bullet_ms"] = bullet * 1e3;
    state.counters["ratio_vs_bullet"] = ours / bullet;
    state.counters["load_ms"] = convexBenchMedian(loadPasses) * 1e3;
    state.counters["vertices_ours"] = ourVertices;
    state.counters["vertices_bullet"] = bulletVertices;
    closePhysicsCooking();
    if (services != nullptr) {
        services->release();
    }
}
BENCHMARK(BM_CookConvexMeshOfRandomPoints)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
