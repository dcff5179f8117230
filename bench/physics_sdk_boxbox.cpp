// The physics SDK's box-box kernel (collideBoxBox) against Bullet's btBoxBoxDetector (the box-box routine a
// user of a physics library would call), on the same 10^6 random overlapping pairs of oriented boxes. Each
// side gets the pairs in blocks of 4096 in its own pose form (our shape poses, Bullet's transforms), made
// outside the timed part; only the kernel calls are timed. Each side counts the contacts it receives so
// that no call can be dropped. Both keep at most four points a pair.
//
// Before timing, one untimed pass checks that the two sides find the same pairs touching, pair by pair.
// The work differs in one way the kernel's rules fix: ours always takes a face of one box as the reference
// and clips the other box against it, while Bullet may take an edge-edge axis and report one point there.
// The pairs Bullet answers on an edge axis are counted (edge_pairs_bullet), and our time on them alone is
// measured in a further pass and printed as their share of our time (ours_edge_pair_share).
//
// Counters: nanoseconds per pair of each side and ours over Bullet's (below 1 means faster; the aim is at
// most 1.2), from each side's median pass; touching_ours and touching_bullet count the pairs each found in
// contact (every pair overlaps), contacts_ours and contacts_bullet the points.

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/narrowphase/BoxBoxContacts.h"

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kBoxBoxBenchPairs = 1000000;
constexpr uint32_t kBoxBoxBenchBlock = 4096;
constexpr uint32_t kBoxBoxBenchShapes = 1024;

struct BoxBoxBenchPose {
    float rotation[4]; // x, y, z, w
    float position[3];
};

struct BoxBoxBenchPair {
    BoxBoxBenchPose pose[2];
    uint16_t shape[2];
};

struct BoxBoxBenchData {
    std::vector<float> halfExtents; // three per shape
    std::vector<BoxBoxBenchPair> pairs;
};

void boxBoxBenchRandomRotation(std::mt19937& random, float (&q)[4]) {
    std::normal_distribution<float> g(0.0f, 1.0f);
    float n = 0;
    for (float& c : q) {
        c = g(random);
        n += c * c;
    }
    n = std::sqrt(n);
    for (float& c : q) {
        c /= n;
    }
}

// Shapes of half extents 0.25 to 1.5; each pair's centres are closer than the sum of the two boxes'
// smallest half extents (so their inscribed spheres, and the boxes, overlap), at least half that far.
BoxBoxBenchData boxBoxBenchData() {
    std::mt19937 random(20261230);
    std::uniform_real_distribution<float> extent(0.25f, 1.5f);
    std::uniform_real_distribution<float> place(-50.0f, 50.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> reach(0.5f, 0.99f);
    std::uniform_int_distribution<uint32_t> shape(0, kBoxBoxBenchShapes - 1);
    BoxBoxBenchData data;
    data.halfExtents.resize(3 * kBoxBoxBenchShapes);
    for (float& h : data.halfExtents) {
        h = extent(random);
    }
    data.pairs.resize(kBoxBoxBenchPairs);
    for (BoxBoxBenchPair& pair : data.pairs) {
        float smallest[2];
        for (int side = 0; side < 2; ++side) {
            pair.shape[side] = static_cast<uint16_t>(shape(random));
            const float* h = &data.halfExtents[3 * pair.shape[side]];
            smallest[side] = std::min({h[0], h[1], h[2]});
            boxBoxBenchRandomRotation(random, pair.pose[side].rotation);
        }
        float direction[3] = {unit(random), unit(random), unit(random)};
        const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                       direction[2] * direction[2]);
        const float distance = reach(random) * (smallest[0] + smallest[1]);
        for (int c = 0; c < 3; ++c) {
            pair.pose[0].position[c] = place(random);
            pair.pose[1].position[c] = pair.pose[0].position[c] + direction[c] / length * distance;
        }
    }
    return data;
}

class BoxBoxBenchSink final : public ContactSink {
public:
    void addContact(const Vector3&, const Vector3&, float separation, uint32_t, uint32_t) override {
        ++contacts;
        depthSum -= separation;
    }
    uint64_t contacts = 0;
    double depthSum = 0;
};

struct BoxBoxBenchResult final : btDiscreteCollisionDetectorInterface::Result {
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3& normal, const btVector3&, btScalar depth) override {
        ++contacts;
        depthSum -= depth;
        lastNormal = normal;
    }
    uint64_t contacts = 0;
    double depthSum = 0;
    btVector3 lastNormal{0, 0, 0};
};

struct BoxBoxOurSide {
    std::vector<std::unique_ptr<ShapeRecord>> shapes;
    std::vector<ShapePose> poses; // two per pair of a block
    PairCacheRef cache;
    BoxBoxBenchSink sink;
    uint64_t touching = 0;

    explicit BoxBoxOurSide(const BoxBoxBenchData& data) : poses(2 * kBoxBoxBenchBlock) {
        for (uint32_t i = 0; i < kBoxBoxBenchShapes; ++i) {
            shapes.push_back(std::make_unique<ShapeRecord>(nullptr, i));
            shapes.back()->kind = kShapeKindBox;
            std::copy_n(&data.halfExtents[3 * i], 3, shapes.back()->halfExtents);
        }
    }
    void prepare(const BoxBoxBenchPair* pairs, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            for (int side = 0; side < 2; ++side) {
                const BoxBoxBenchPose& from = pairs[i].pose[side];
                ShapePose& pose = poses[2 * i + side];
                pose.orientation =
                    Quaternion{from.rotation[0], from.rotation[1], from.rotation[2], from.rotation[3]};
                pose.rotation.fromQuaternion(pose.orientation);
                pose.position = Vector3{from.position[0], from.position[1], from.position[2]};
            }
        }
    }
    // The pairs from the block's entry at, whose poses prepare made.
    void run(const BoxBoxBenchPair* pairs, uint32_t count, uint32_t at = 0) {
        NarrowPhaseContext context;
        context.pairCache = &cache;
        for (uint32_t i = 0; i < count; ++i) {
            cache.pairWord = 0; // a new pair each time
            touching += collideBoxBox(*shapes[pairs[i].shape[0]], *shapes[pairs[i].shape[1]],
                                      poses[2 * (at + i)], poses[2 * (at + i) + 1], sink, context)
                            ? 1
                            : 0;
        }
    }
};

struct BoxBoxBulletSide {
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<btTransform> transforms; // two per pair of a block
    BoxBoxBenchResult result;
    uint64_t touching = 0;

    explicit BoxBoxBulletSide(const BoxBoxBenchData& data) : transforms(2 * kBoxBoxBenchBlock) {
        for (uint32_t i = 0; i < kBoxBoxBenchShapes; ++i) {
            const float* h = &data.halfExtents[3 * i];
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(h[0], h[1], h[2])));
            shapes.back()->setMargin(0);
        }
    }
    void prepare(const BoxBoxBenchPair* pairs, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            for (int side = 0; side < 2; ++side) {
                const BoxBoxBenchPose& from = pairs[i].pose[side];
                btTransform& t = transforms[2 * i + side];
                t.setRotation(
                    btQuaternion(from.rotation[0], from.rotation[1], from.rotation[2], from.rotation[3]));
                t.setOrigin(btVector3(from.position[0], from.position[1], from.position[2]));
            }
        }
    }
    void run(const BoxBoxBenchPair* pairs, uint32_t count, uint32_t at = 0) {
        for (uint32_t i = 0; i < count; ++i) {
            btBoxBoxDetector detector(shapes[pairs[i].shape[0]].get(), shapes[pairs[i].shape[1]].get());
            btDiscreteCollisionDetectorInterface::ClosestPointInput input;
            input.m_transformA = transforms[2 * (at + i)];
            input.m_transformB = transforms[2 * (at + i) + 1];
            const uint64_t before = result.contacts;
            detector.getClosestPoints(input, result, nullptr);
            touching += result.contacts != before ? 1 : 0;
        }
    }
};

// Whether a unit normal lies along one of the six face axes of the pair (else it is an edge-edge axis).
bool boxBoxBenchAlongAFaceAxis(const btVector3& normal, const btTransform& a, const btTransform& b) {
    for (const btTransform* t : {&a, &b}) {
        for (int axis = 0; axis < 3; ++axis) {
            if (std::fabs(normal.dot(t->getBasis().getColumn(axis))) > 0.9999f) {
                return true;
            }
        }
    }
    return false;
}

// The untimed check: both sides touch the same pairs. Collects the pairs Bullet answers on an edge axis.
bool boxBoxBenchSameTouching(const BoxBoxBenchData& data, std::vector<BoxBoxBenchPair>& edgePairs) {
    BoxBoxOurSide ours(data);
    BoxBoxBulletSide bullet(data);
    for (uint32_t first = 0; first < kBoxBoxBenchPairs; first += kBoxBoxBenchBlock) {
        const uint32_t count = std::min(kBoxBoxBenchBlock, kBoxBoxBenchPairs - first);
        ours.prepare(&data.pairs[first], count);
        bullet.prepare(&data.pairs[first], count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t oursBefore = ours.touching;
            const uint64_t bulletBefore = bullet.touching;
            ours.run(&data.pairs[first + i], 1, i);
            bullet.run(&data.pairs[first + i], 1, i);
            if (ours.touching - oursBefore != bullet.touching - bulletBefore) {
                return false;
            }
            if (bullet.touching != bulletBefore &&
                !boxBoxBenchAlongAFaceAxis(bullet.result.lastNormal, bullet.transforms[2 * i],
                                           bullet.transforms[2 * i + 1])) {
                edgePairs.push_back(data.pairs[first + i]);
            }
        }
    }
    return true;
}

// The seconds of one pass over every pair, blocks prepared untimed.
template <typename Side> double boxBoxBenchPass(Side& side, const std::vector<BoxBoxBenchPair>& pairs) {
    double seconds = 0;
    const uint32_t total = static_cast<uint32_t>(pairs.size());
    for (uint32_t first = 0; first < total; first += kBoxBoxBenchBlock) {
        const uint32_t count = std::min(kBoxBoxBenchBlock, total - first);
        side.prepare(&pairs[first], count);
        const auto start = std::chrono::steady_clock::now();
        side.run(&pairs[first], count);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return seconds;
}

double boxBoxBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

void* boxBoxBenchAllocate(size_t size) {
    return std::malloc(size);
}

void boxBoxBenchFree(void* block) {
    std::free(block);
}

void BM_BoxBoxOverlappingPairs(benchmark::State& state) {
    LowLevelLayerDescriptor descriptor;
    descriptor.allocate = &boxBoxBenchAllocate;
    descriptor.free = &boxBoxBenchFree;
    initializeLowLevelLayer(descriptor);
    {
        const BoxBoxBenchData data = boxBoxBenchData();
        std::vector<BoxBoxBenchPair> edgePairs;
        if (!boxBoxBenchSameTouching(data, edgePairs)) {
            state.SkipWithError("the two sides do not touch the same pairs");
            shutdownLowLevelLayer();
            return;
        }
        BoxBoxOurSide ours(data);
        BoxBoxBulletSide bullet(data);
        std::vector<double> ourPasses;
        std::vector<double> bulletPasses;
        uint64_t passes = 0;
        for (auto _ : state) {
            ourPasses.push_back(boxBoxBenchPass(ours, data.pairs));
            bulletPasses.push_back(boxBoxBenchPass(bullet, data.pairs));
            ++passes;
        }
        const double ourSeconds = boxBoxBenchMedian(ourPasses);
        const double bulletSeconds = boxBoxBenchMedian(bulletPasses);
        BoxBoxOurSide oursOnEdgePairs(data);
        std::vector<double> edgePasses;
        for (int pass = 0; pass < 3; ++pass) {
            edgePasses.push_back(boxBoxBenchPass(oursOnEdgePairs, edgePairs));
        }
        state.counters["edge_pairs_bullet"] = static_cast<double>(edgePairs.size());
        state.counters["ours_edge_pair_share"] = boxBoxBenchMedian(edgePasses) / ourSeconds;
        state.counters["ours_ns"] = ourSeconds * 1e9 / kBoxBoxBenchPairs;
        state.counters["bullet_ns"] = bulletSeconds * 1e9 / kBoxBoxBenchPairs;
        state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
        state.counters["aim_at_most"] = 1.2;
        state.counters["touching_ours"] = static_cast<double>(ours.touching / passes);
        state.counters["touching_bullet"] = static_cast<double>(bullet.touching / passes);
        state.counters["contacts_ours"] = static_cast<double>(ours.sink.contacts / passes);
        state.counters["contacts_bullet"] = static_cast<double>(bullet.result.contacts / passes);
        benchmark::DoNotOptimize(ours.sink.depthSum);
        benchmark::DoNotOptimize(bullet.result.depthSum);
    }
    shutdownLowLevelLayer();
}
BENCHMARK(BM_BoxBoxOverlappingPairs)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
