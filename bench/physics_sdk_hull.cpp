// The cooking library's convex hull against Bullet's btConvexHullComputer (the hull a user of a physics
// library would pick), on the same 5,000 random points in a ball: ours as the convex cooker asks for it
// (triangles, the 4,096 vertex limit, the weld distance of the unit box), Bullet's with no shrink. Both
// allocate through malloc. Counters: the milliseconds per hull of each side and ours over Bullet's (below
// 1 means faster), from each side's median pass; vertices_ours and vertices_bullet show both found about
// the same hull (ours drops points that are not the support in a small cone around their normal and
// points welded in the unit box, so it keeps somewhat fewer).

#include "PhysicsSdkBench.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/ConvexHullComputation.h"

#include <LinearMath/btConvexHullComputer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kHullBenchPoints = 5000;

std::vector<Vector3> hullBenchPoints() {
    std::mt19937 random(23120);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Vector3> points;
    while (points.size() < kHullBenchPoints) {
        const Vector3 p{unit(random), unit(random), unit(random)};
        if (p.lengthSquared() <= 1.0f) {
            points.push_back(Vector3{p.x * 10.0f, p.y * 10.0f, p.z * 10.0f});
        }
    }
    return points;
}

double hullBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

void BM_ConvexHullOfRandomPoints(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput stream;
    int32_t error = 0;
    PhysicsServices* services = createPhysicsServices(kPhysicsServicesVersion, &stream, &allocator, &error);
    const std::vector<Vector3> points = hullBenchPoints();
    HullRequest request;
    request.flags = kHullTriangles;
    request.vertexCount = kHullBenchPoints;
    request.vertices = points.data();
    request.vertexStrideBytes = sizeof(Vector3);
    request.normalEpsilon = 0.001f;
    request.maxVertices = 4096;
    std::vector<double> ourPasses;
    std::vector<double> bulletPasses;
    uint32_t ourVertices = 0;
    int bulletVertices = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        HullResult result;
        if (computeConvexHull(request, result) == 0) {
            ourVertices = result.outputVertexCount;
            releaseHullResult(result);
        }
        ourPasses.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        start = std::chrono::steady_clock::now();
        btConvexHullComputer bullet;
        bullet.compute(&points[0].x, sizeof(Vector3), static_cast<int>(points.size()), 0.0f, 0.0f);
        bulletVertices = bullet.vertices.size();
        bulletPasses.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double ours = hullBenchMedian(ourPasses);
    const double bullet = hullBenchMedian(bulletPasses);
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["bullet_ms"] = bullet * 1e3;
    state.counters["ratio_vs_bullet"] = ours / bullet;
    state.counters["vertices_ours"] = ourVertices;
    state.counters["vertices_bullet"] = bulletVertices;
    if (services != nullptr) {
        services->release();
    }
}
BENCHMARK(BM_ConvexHullOfRandomPoints)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
