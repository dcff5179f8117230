// The physics SDK's sweep-and-prune broad phase against Bullet's btAxisSweep3 (the incremental
// sweep-and-prune a user of a physics library would pick), on the same 10,000 boxes moving through the
// same frames: each frame every box gets its new bounds and the broad phase runs once; both sides keep the
// pair set incrementally (Bullet's in its hashed pair cache) and the created and deleted counts are read on
// ours. Every box pairs with every other (distinct groups here, one filter group there). Counters: the
// microseconds per frame of each side and ours over Bullet's (below 1 means faster), from each side's median
// pass; pairs_ours and pairs_bullet show both sides hold about the same pairs (Bullet rounds its bounds
// outward to 16-bit integers, so it holds a few more).
//
// The second run is 500 boxes in a smaller cube, all moving each frame while 10 of them are removed and 10
// new ones inserted (release and create on ours, destroyProxy and createProxy on Bullet's), one broad-phase
// update per frame; the same counters, with pairs_ours the stored pairs after the last frame.

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/broadphase/SapBroadPhase.h"

#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kBroadPhaseBenchBoxes = 10000;
constexpr uint32_t kBroadPhaseBenchFrames = 30;
constexpr float kBroadPhaseBenchWorld = 100.0f;

struct BenchBox {
    float centre[3];
    float velocity[3];
    float extents[3];
};

// Boxes of half size 0.5 to 1.5 in a cube of 200 units, moving up to 0.5 a frame and bouncing off the walls.
std::vector<BenchBox> broadPhaseBenchBoxes() {
    std::mt19937 random(24122);
    std::uniform_real_distribution<float> place(-kBroadPhaseBenchWorld, kBroadPhaseBenchWorld);
    std::uniform_real_distribution<float> speed(-0.5f, 0.5f);
    std::uniform_real_distribution<float> size(0.5f, 1.5f);
    std::vector<BenchBox> boxes(kBroadPhaseBenchBoxes);
    for (BenchBox& box : boxes) {
        for (int i = 0; i < 3; ++i) {
            box.centre[i] = place(random);
            box.velocity[i] = speed(random);
            box.extents[i] = size(random);
        }
    }
    return boxes;
}

void broadPhaseBenchAdvance(std::vector<BenchBox>& boxes) {
    for (BenchBox& box : boxes) {
        for (int i = 0; i < 3; ++i) {
            box.centre[i] += box.velocity[i];
            if (std::abs(box.centre[i]) > kBroadPhaseBenchWorld) {
                box.velocity[i] = -box.velocity[i];
            }
        }
    }
}

void* broadPhaseBenchAllocate(size_t size) {
    return std::malloc(size);
}

void broadPhaseBenchFree(void* block) {
    std::free(block);
}

struct OurSide {
    LowLevelScene* scene = nullptr;
    BroadPhase* broadPhase = nullptr;
    std::vector<BroadPhaseProxy*> proxies;
    uint64_t pairs = 0;

    explicit OurSide(const std::vector<BenchBox>& boxes) {
        scene = createLowLevelScene(0, kBroadPhaseKindSweep, 0, 0, 0);
        broadPhase = scene->broadPhase();
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            BroadPhaseProxyDesc desc;
            desc.group = i;
            desc.userData = i;
            std::copy(boxes[i].centre, boxes[i].centre + 3, desc.centre);
            std::copy(boxes[i].extents, boxes[i].extents + 3, desc.extents);
            proxies.push_back(broadPhase->createProxy(desc));
        }
        broadPhase->update();
        pairs = broadPhase->createdPairCount();
    }
    ~OurSide() { scene->release(); }
    void frame(const std::vector<BenchBox>& boxes) {
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            proxies[i]->setCentre(boxes[i].centre);
        }
        broadPhase->update();
        pairs += broadPhase->createdPairCount();
        pairs -= broadPhase->deletedPairCount();
    }
};

struct BulletSide {
    btAxisSweep3 sweep;
    std::vector<btBroadphaseProxy*> proxies;

    explicit BulletSide(const std::vector<BenchBox>& boxes)
        : sweep(btVector3(-2 * kBroadPhaseBenchWorld, -2 * kBroadPhaseBenchWorld, -2 * kBroadPhaseBenchWorld),
                btVector3(2 * kBroadPhaseBenchWorld, 2 * kBroadPhaseBenchWorld, 2 * kBroadPhaseBenchWorld),
                static_cast<unsigned short>(kBroadPhaseBenchBoxes + 2)) {
        for (const BenchBox& box : boxes) {
            btVector3 lo, hi;
            bounds(box, lo, hi);
            proxies.push_back(sweep.createProxy(lo, hi, 0, nullptr, 1, -1, nullptr));
        }
        sweep.calculateOverlappingPairs(nullptr);
    }
    ~BulletSide() {
        for (btBroadphaseProxy* proxy : proxies) {
            sweep.destroyProxy(proxy, nullptr);
        }
    }
    static void bounds(const BenchBox& box, btVector3& lo, btVector3& hi) {
        lo = btVector3(box.centre[0] - box.extents[0], box.centre[1] - box.extents[1],
                       box.centre[2] - box.extents[2]);
        hi = btVector3(box.centre[0] + box.extents[0], box.centre[1] + box.extents[1],
                       box.centre[2] + box.extents[2]);
    }
    void frame(const std::vector<BenchBox>& boxes) {
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            btVector3 lo, hi;
            bounds(boxes[i], lo, hi);
            sweep.setAabb(proxies[i], lo, hi, nullptr);
        }
        sweep.calculateOverlappingPairs(nullptr);
    }
    uint64_t pairs() {
        return static_cast<uint64_t>(sweep.getOverlappingPairCache()->getNumOverlappingPairs());
    }
};

double medianTimesCount(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2] * static_cast<double>(passes.size());
}

void BM_SweepAndPruneMovingBoxes(benchmark::State& state) {
    LowLevelLayerDescriptor descriptor;
    descriptor.allocate = &broadPhaseBenchAllocate;
    descriptor.free = &broadPhaseBenchFree;
    initializeLowLevelLayer(descriptor);
    {
        std::vector<BenchBox> ourBoxes = broadPhaseBenchBoxes();
        std::vector<BenchBox> bulletBoxes = ourBoxes;
        OurSide ours(ourBoxes);
        BulletSide bullet(bulletBoxes);
        std::vector<double> ourPasses;
        std::vector<double> bulletPasses;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            for (uint32_t f = 0; f < kBroadPhaseBenchFrames; ++f) {
                broadPhaseBenchAdvance(ourBoxes);
                ours.frame(ourBoxes);
            }
            ourPasses.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            start = std::chrono::steady_clock::now();
            for (uint32_t f = 0; f < kBroadPhaseBenchFrames; ++f) {
                broadPhaseBenchAdvance(bulletBoxes);
                bullet.frame(bulletBoxes);
            }
            bulletPasses.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        const double frames =
            static_cast<double>(kBroadPhaseBenchFrames) * static_cast<double>(state.iterations());
        const double ourSeconds = medianTimesCount(ourPasses);
        const double bulletSeconds = medianTimesCount(bulletPasses);
        state.counters["ours_us"] = ourSeconds * 1e6 / frames;
        state.counters["bullet_us"] = bulletSeconds * 1e6 / frames;
        state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
        state.counters["pairs_ours"] = static_cast<double>(ours.pairs);
        state.counters["pairs_bullet"] = static_cast<double>(bullet.pairs());
    }
    shutdownLowLevelLayer();
}
BENCHMARK(BM_SweepAndPruneMovingBoxes)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- moving boxes with inserts and removals ----

constexpr uint32_t kChurnBenchBoxes = 500;
constexpr uint32_t kChurnBenchFrames = 200;
constexpr uint32_t kChurnBenchReplacedPerFrame = 10;
constexpr float kChurnBenchWorld = 10.0f;

// One frame of the churn run: every box moves, then the listed slots lose their box and get the new one.
struct ChurnFrame {
    std::vector<uint32_t> slots;
    std::vector<BenchBox> fresh;
};

BenchBox churnBenchBox(std::mt19937& random) {
    std::uniform_real_distribution<float> place(-kChurnBenchWorld, kChurnBenchWorld);
    std::uniform_real_distribution<float> speed(-0.2f, 0.2f);
    std::uniform_real_distribution<float> size(0.4f, 1.2f);
    BenchBox box;
    for (int i = 0; i < 3; ++i) {
        box.centre[i] = place(random);
        box.velocity[i] = speed(random);
        box.extents[i] = size(random);
    }
    return box;
}

std::vector<ChurnFrame> churnBenchScript(std::mt19937& random) {
    std::vector<ChurnFrame> frames(kChurnBenchFrames);
    std::uniform_int_distribution<uint32_t> slot(0, kChurnBenchBoxes - 1);
    for (ChurnFrame& frame : frames) {
        while (frame.slots.size() < kChurnBenchReplacedPerFrame) {
            const uint32_t s = slot(random);
            if (std::find(frame.slots.begin(), frame.slots.end(), s) == frame.slots.end()) {
                frame.slots.push_back(s);
                frame.fresh.push_back(churnBenchBox(random));
            }
        }
    }
    return frames;
}

void churnBenchAdvance(std::vector<BenchBox>& boxes) {
    for (BenchBox& box : boxes) {
        for (int i = 0; i < 3; ++i) {
            box.centre[i] += box.velocity[i];
            if (std::abs(box.centre[i]) > kChurnBenchWorld) {
                box.velocity[i] = -box.velocity[i];
            }
        }
    }
}

// Our sweep-and-prune fed through the scene's broad phase: moves by new centres, removals by releasing the
// proxy, inserts by new proxies, one update per frame; the live pair count follows created and deleted.
struct OurChurnSide {
    LowLevelScene* scene = nullptr;
    BroadPhase* broadPhase = nullptr;
    std::vector<BroadPhaseProxy*> proxies;
    uint32_t nextGroup = 0;
    uint64_t reported = 0;

    explicit OurChurnSide(const std::vector<BenchBox>& boxes) {
        scene = createLowLevelScene(1, kBroadPhaseKindSweep, 0, 0, 0);
        broadPhase = scene->broadPhase();
        for (const BenchBox& box : boxes) {
            proxies.push_back(create(box));
        }
        broadPhase->update();
    }
    ~OurChurnSide() { scene->release(); }
    BroadPhaseProxy* create(const BenchBox& box) {
        BroadPhaseProxyDesc desc;
        desc.group = nextGroup++;
        std::copy(box.centre, box.centre + 3, desc.centre);
        std::copy(box.extents, box.extents + 3, desc.extents);
        return broadPhase->createProxy(desc);
    }
    void frame(std::vector<BenchBox>& boxes, const ChurnFrame& churn) {
        churnBenchAdvance(boxes);
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            proxies[i]->setCentre(boxes[i].centre);
        }
        for (size_t k = 0; k < churn.slots.size(); ++k) {
            const uint32_t slot = churn.slots[k];
            broadPhase->releaseProxy(proxies[slot]);
            boxes[slot] = churn.fresh[k];
            proxies[slot] = create(boxes[slot]);
        }
        broadPhase->update();
        // The step's reports, read as a user of the broad phase would.
        reported += broadPhase->createdPairCount() + broadPhase->deletedPairCount();
    }
    // A released proxy's pairs leave without a deleted report, so the live pairs are the stored ones.
    int64_t livePairs() const {
        return countSetBits(static_cast<const SapBroadPhase*>(broadPhase)->core().pairs().current());
    }
};

struct BulletChurnSide {
    btAxisSweep3 sweep;
    std::vector<btBroadphaseProxy*> proxies;

    explicit BulletChurnSide(const std::vector<BenchBox>& boxes)
        : sweep(btVector3(-2 * kChurnBenchWorld, -2 * kChurnBenchWorld, -2 * kChurnBenchWorld),
                btVector3(2 * kChurnBenchWorld, 2 * kChurnBenchWorld, 2 * kChurnBenchWorld),
                static_cast<unsigned short>(2 * kChurnBenchBoxes)) {
        for (const BenchBox& box : boxes) {
            proxies.push_back(create(box));
        }
        sweep.calculateOverlappingPairs(nullptr);
    }
    ~BulletChurnSide() {
        for (btBroadphaseProxy* proxy : proxies) {
            sweep.destroyProxy(proxy, nullptr);
        }
    }
    btBroadphaseProxy* create(const BenchBox& box) {
        btVector3 lo, hi;
        BulletSide::bounds(box, lo, hi);
        return sweep.createProxy(lo, hi, 0, nullptr, 1, -1, nullptr);
    }
    void frame(std::vector<BenchBox>& boxes, const ChurnFrame& churn) {
        churnBenchAdvance(boxes);
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            btVector3 lo, hi;
            BulletSide::bounds(boxes[i], lo, hi);
            sweep.setAabb(proxies[i], lo, hi, nullptr);
        }
        for (size_t k = 0; k < churn.slots.size(); ++k) {
            const uint32_t slot = churn.slots[k];
            sweep.destroyProxy(proxies[slot], nullptr);
            boxes[slot] = churn.fresh[k];
            proxies[slot] = create(boxes[slot]);
        }
        sweep.calculateOverlappingPairs(nullptr);
    }
    int64_t pairs() { return sweep.getOverlappingPairCache()->getNumOverlappingPairs(); }
};

void BM_SweepAndPruneInsertsAndRemovals(benchmark::State& state) {
    LowLevelLayerDescriptor descriptor;
    descriptor.allocate = &broadPhaseBenchAllocate;
    descriptor.free = &broadPhaseBenchFree;
    initializeLowLevelLayer(descriptor);
    {
        std::mt19937 random(5009);
        std::vector<BenchBox> ourBoxes;
        for (uint32_t i = 0; i < kChurnBenchBoxes; ++i) {
            ourBoxes.push_back(churnBenchBox(random));
        }
        const std::vector<ChurnFrame> script = churnBenchScript(random);
        std::vector<BenchBox> bulletBoxes = ourBoxes;
        OurChurnSide ours(ourBoxes);
        BulletChurnSide bullet(bulletBoxes);
        std::vector<double> ourPasses;
        std::vector<double> bulletPasses;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            for (const ChurnFrame& frame : script) {
                ours.frame(ourBoxes, frame);
            }
            ourPasses.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            start = std::chrono::steady_clock::now();
            for (const ChurnFrame& frame : script) {
                bullet.frame(bulletBoxes, frame);
            }
            bulletPasses.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        const double frames = static_cast<double>(script.size()) * static_cast<double>(state.iterations());
        const double ourSeconds = medianTimesCount(ourPasses);
        const double bulletSeconds = medianTimesCount(bulletPasses);
        state.counters["ours_us"] = ourSeconds * 1e6 / frames;
        state.counters["bullet_us"] = bulletSeconds * 1e6 / frames;
        state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
        state.counters["pairs_ours"] = static_cast<double>(ours.livePairs());
        state.counters["pairs_bullet"] = static_cast<double>(bullet.pairs());
    }
    shutdownLowLevelLayer();
}
BENCHMARK(BM_SweepAndPruneInsertsAndRemovals)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
