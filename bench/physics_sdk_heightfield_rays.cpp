// 100,000 rays against a 512 x 512 heightfield: the heightfield shape's raycast walk (its closest hit,
// the distance asked for) against Bullet's btHeightfieldTerrainShape under btCollisionWorld::rayTestSingle
// with a closest-hit callback (the call a user makes for one ray against one terrain object), in one run on
// one thread. Both hold the same terrain (y = 4 sin(0.021 x) cos(0.017 z) + 0.5 sin(0.7 x) sampled every
// metre, stored as 16-bit samples of 1 cm, the same diagonals from (r, c + 1) to (r + 1, c)); the rays start
// 10 to 30 m over the terrain's top at seeded random places over the grid and run 60 m in seeded random
// directions that point down by at least 0.2.
//
// Counters: the nanoseconds per ray of each side (from the median pass), ours over Bullet's (below 1 means
// ours is faster), the rays each side hit, and the rays whose answers differ: one side hit and the other
// not, or both hit at distances more than 1e-4 m apart.

#include "PhysicsSdkBench.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/simulation/HeightfieldShape.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kRayBenchSide = 512;
constexpr float kRayBenchHeightStep = 0.01f; // metres per sample unit
constexpr uint32_t kRayBenchRays = 100000;
constexpr float kRayBenchLength = 60.0f;
constexpr float kRayBenchAgreement = 1e-4f;
constexpr LowLevelHandle kRayBenchContext = 0x100007;

std::vector<int16_t> rayBenchHeights() {
    std::vector<int16_t> heights(kRayBenchSide * kRayBenchSide);
    for (uint32_t row = 0; row < kRayBenchSide; ++row) {
        for (uint32_t column = 0; column < kRayBenchSide; ++column) {
            const float h =
                4.0f * std::sin(0.021f * row) * std::cos(0.017f * column) + 0.5f * std::sin(0.7f * row);
            heights[row * kRayBenchSide + column] =
                static_cast<int16_t>(std::lround(h / kRayBenchHeightStep));
        }
    }
    return heights;
}

struct RayBenchRay {
    Vector3 origin;
    Vector3 direction; // unit
};

std::vector<RayBenchRay> rayBenchRays(float top) {
    std::mt19937 rng(20261231);
    std::uniform_real_distribution<float> across(1.0f, kRayBenchSide - 2.0f);
    std::uniform_real_distribution<float> over(10.0f, 30.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<RayBenchRay> rays;
    rays.reserve(kRayBenchRays);
    while (rays.size() < kRayBenchRays) {
        Vector3 d{unit(rng), unit(rng), unit(rng)};
        const float length = d.length();
        if (length < 0.1f || length > 1.0f) {
            continue;
        }
        d.scaleInPlace(1.0f / length);
        if (d.y > -0.2f) {
            continue;
        }
        rays.push_back(RayBenchRay{Vector3{across(rng), top + over(rng), across(rng)}, d});
    }
    return rays;
}

// One side's answers: the distance of each ray's hit, or -1.
using RayBenchAnswers = std::vector<float>;

// The heightfield shape in a least scene core, its frame the world's.
struct OurRayWorld {
    std::vector<HeightfieldSample> samples;
    HeightFieldData data;
    std::unique_ptr<SceneCore> scene;
    std::unique_ptr<HeightfieldShape> shape;

    explicit OurRayWorld(const std::vector<int16_t>& heights) : samples(heights.size()) {
        for (size_t i = 0; i < heights.size(); ++i) {
            samples[i] = HeightfieldSample{heights[i], 0, 0};
        }
        HeightFieldDescriptor descriptor;
        descriptor.rowCount = kRayBenchSide;
        descriptor.columnCount = kRayBenchSide;
        descriptor.sampleStride = sizeof(HeightfieldSample);
        descriptor.samples = samples.data();
        data.load(descriptor, samples.size() * sizeof(HeightfieldSample));
        scene = std::make_unique<SceneCore>(kRayBenchContext, 0);
        ShapeCreationRecord record;
        record.kind = kShapeHeightfield;
        record.heightField = &data;
        record.heightScale = kRayBenchHeightStep;
        record.holeMaterial = 127;
        shape = std::make_unique<HeightfieldShape>(record, scene.get(), nullptr, scene->shapeIds.take());
    }
    void cast(const std::vector<RayBenchRay>& rays, RayBenchAnswers& out) {
        for (size_t i = 0; i < rays.size(); ++i) {
            RaycastHit hit;
            out[i] = shape->raycast(Ray{rays[i].origin, rays[i].direction}, kRayBenchLength, kHitDistance,
                                    hit, false)
                         ? hit.distance
                         : -1.0f;
        }
    }
};

struct BulletRayWorld {
    std::vector<float> heightData;
    std::unique_ptr<btHeightfieldTerrainShape> terrain;
    btCollisionObject object;
    btTransform transform;

    explicit BulletRayWorld(const std::vector<int16_t>& heights) : heightData(heights.size()) {
        // Bullet's grid runs i along x and j along z: element j x width + i.
        float low = FLT_MAX, high = -FLT_MAX;
        for (uint32_t row = 0; row < kRayBenchSide; ++row) {
            for (uint32_t column = 0; column < kRayBenchSide; ++column) {
                const float h = heights[row * kRayBenchSide + column] * kRayBenchHeightStep;
                heightData[column * kRayBenchSide + row] = h;
                low = std::min(low, h);
                high = std::max(high, h);
            }
        }
        terrain = std::make_unique<btHeightfieldTerrainShape>(kRayBenchSide, kRayBenchSide, heightData.data(),
                                                              1.0f, low, high, 1, PHY_FLOAT, false);
        // Its local origin is the centre of its box: move it so grid (0, 0) at height 0 is the world origin.
        const float half = 0.5f * (kRayBenchSide - 1);
        transform.setIdentity();
        transform.setOrigin(btVector3(half, 0.5f * (low + high), half));
        object.setCollisionShape(terrain.get());
        object.setWorldTransform(transform);
    }
    void cast(const std::vector<RayBenchRay>& rays, RayBenchAnswers& out) {
        btTransform from;
        btTransform to;
        from.setIdentity();
        to.setIdentity();
        for (size_t i = 0; i < rays.size(); ++i) {
            const RayBenchRay& r = rays[i];
            const btVector3 start(r.origin.x, r.origin.y, r.origin.z);
            const btVector3 end =
                start + kRayBenchLength * btVector3(r.direction.x, r.direction.y, r.direction.z);
            from.setOrigin(start);
            to.setOrigin(end);
            btCollisionWorld::ClosestRayResultCallback callback(start, end);
            btCollisionWorld::rayTestSingle(from, to, &object, terrain.get(), transform, callback);
            out[i] = callback.hasHit() ? callback.m_closestHitFraction * kRayBenchLength : -1.0f;
        }
    }
};

template <typename World>
double rayBenchPass(World& world, const std::vector<RayBenchRay>& rays, RayBenchAnswers& out) {
    const auto start = std::chrono::steady_clock::now();
    world.cast(rays, out);
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double rayBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

void BM_RaysAgainstAHeightfieldAgainstBullet(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    installSdkRootLayer();
    int32_t code = 0;
    SdkRoot* root = createPhysicsSdk(kPhysicsSdkVersion, &allocator, &output, kEngineSdkDescriptor, &code);
    if (root == nullptr) {
        state.SkipWithError("no SDK root");
        return;
    }
    {
        const std::vector<int16_t> heights = rayBenchHeights();
        const float top = *std::max_element(heights.begin(), heights.end()) * kRayBenchHeightStep;
        const std::vector<RayBenchRay> rays = rayBenchRays(top);
        OurRayWorld ours(heights);
        BulletRayWorld bullet(heights);
        if (!ours.shape->isValid()) {
            state.SkipWithError("the heightfield shape did not build");
        }
        RayBenchAnswers ourAnswers(rays.size());
        RayBenchAnswers bulletAnswers(rays.size());
        std::vector<double> ourPasses, bulletPasses;
        for (auto _ : state) {
            ourPasses.push_back(rayBenchPass(ours, rays, ourAnswers));
            bulletPasses.push_back(rayBenchPass(bullet, rays, bulletAnswers));
        }
        uint32_t ourHits = 0, bulletHits = 0, differing = 0;
        for (size_t i = 0; i < rays.size(); ++i) {
            const bool a = ourAnswers[i] >= 0.0f;
            const bool b = bulletAnswers[i] >= 0.0f;
            ourHits += a ? 1 : 0;
            bulletHits += b ? 1 : 0;
            if (a != b || (a && std::fabs(ourAnswers[i] - bulletAnswers[i]) > kRayBenchAgreement)) {
                ++differing;
            }
        }
        const double ourSeconds = rayBenchMedian(ourPasses);
        const double bulletSeconds = rayBenchMedian(bulletPasses);
        state.counters["ns_per_ray_ours"] = ourSeconds / rays.size() * 1e9;
        state.counters["ns_per_ray_bullet"] = bulletSeconds / rays.size() * 1e9;
        state.counters["ratio_vs_bullet"] = bulletSeconds > 0.0 ? ourSeconds / bulletSeconds : 0.0;
        state.counters["hits_ours"] = ourHits;
        state.counters["hits_bullet"] = bulletHits;
        state.counters["differing_hits"] = differing;
    }
    root->release();
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
}

BENCHMARK(BM_RaysAgainstAHeightfieldAgainstBullet)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
