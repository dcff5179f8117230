// The physics SDK's pruning manager (a static AABB-tree pruner for 10,000 static boxes, a dynamic AABB-tree
// pruner for 1,000 moving ones) against Bullet's btDbvtBroadphase (the dynamic AABB-tree broad phase a
// user of a physics library would pick for scene queries), on the same boxes. Each pass runs ten steps;
// a step moves the 1,000 moving boxes on both sides (update and commit here, setAabb there), then casts
// 10,000 rays (segments of length 100, every hit reported: rayTest) and 10,000 box overlaps (aabbTest), so
// a pass makes 10^5 raycasts and 10^5 box overlaps. Counters: each side's milliseconds per pass from its
// median pass, ours over Bullet's (ratio_vs_bullet; below 1 means faster), and the objects each side
// reported (the ray candidates of both are bounds tests, so the counts are close but need not match:
// Bullet's leaves are fattened by its margin).

#include "PhysicsSdkBench.h"
#include "physics-sdk/collision/PruningManager.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsServices.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

namespace vireo::physicssdk {
namespace {

// The static bodies fill indices 0 to 9,999 of the body vector and the moving ones 10,000 to
// 10,999, so kPrunerBenchStatic + i finds moving body i wherever a step, a reset or a recorded
// move needs it. Changing the fill order would break all of those places.
constexpr uint32_t kPrunerBenchStatic = 10000;
constexpr uint32_t kPrunerBenchMoving = 1000;
constexpr uint32_t kPrunerBenchSteps = 10;
constexpr uint32_t kPrunerBenchQueriesPerStep = 10000;
constexpr float kPrunerBenchWorld = 500.0f;
constexpr float kPrunerBenchRayLength = 100.0f;

// One box known to both sides. Ours reads it back through object.owner, which points at the
// element itself, so the vector holding these must not grow or reorder once the objects are
// registered.
struct PrunerBenchBody {
    MinMaxBox box{};
    PrunerObject object;
    btBroadphaseProxy* proxy = nullptr;
};

// Hands the manager a body's current box. The owner must be a PrunerBenchBody, and its box has to
// be written before the object is added or updated, or the old bounds would be read.
void prunerBenchBounds(void* owner, MinMaxBox& out) {
    out = static_cast<PrunerBenchBody*>(owner)->box;
}

// The braces matter: they fix the draws to left-to-right order, so the same seed gives the same
// box with a given standard library. Plain function arguments could be evaluated in another order.
MinMaxBox prunerBenchBox(std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-kPrunerBenchWorld, kPrunerBenchWorld), size(0.5f, 4.0f);
    const Vector3 c{pos(rng), pos(rng), pos(rng)};
    MinMaxBox b;
    b.setCentreExtents(c, Vector3{size(rng), size(rng), size(rng)});
    return b;
}

struct PrunerBenchQueries {
    std::vector<PrunerRay> rays;
    std::vector<MinMaxBox> boxes;
};

// The user pointer must lead to a uint64_t. The float is left as it is and the return value is the
// same for each hit, so no hit alters the query from here.
uint32_t prunerBenchCountHit(PrunerObject*, float*, void* user) {
    ++*static_cast<uint64_t*>(user);
    return 0;
}

// The base class's direction, sign and length fields must be filled for each ray before rayTest.
// The count is not reset between rays, so one counter sums a whole pass.
struct BulletRayCounter final : btBroadphaseRayCallback {
    bool process(const btBroadphaseProxy*) override {
        ++hits;
        return true;
    }
    uint64_t hits = 0;
};

struct BulletBoxCounter final : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy*) override {
        ++hits;
        return true;
    }
    uint64_t hits = 0;
};

btVector3 toBullet(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}

// Calls the work once and returns elapsed wall time; the steady clock cannot be set back during a
// pass.
template <typename Work> double prunerBenchSeconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's pass order alone. Five passes give index 2, the
// third smallest; an even count gives the upper of the middle two.
double prunerBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

void BM_RaycastsAndBoxOverlapsAgainstStaticAndMovingBoxes(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    int32_t error = 0;
    PhysicsServices* services = createPhysicsServices(kPhysicsServicesVersion, &output, &allocator, &error);
    setObjectBoundsCallback(prunerBenchBounds);
    {
        // One generator with a fixed seed supplies the bodies, then the moves, then the queries.
        // An extra draw anywhere shifts all that follow, and the hit counts with them.
        std::mt19937 rng(105);
        std::vector<PrunerBenchBody> bodies(kPrunerBenchStatic + kPrunerBenchMoving);
        PruningManager manager;
        PruningDescriptor descriptor;
        descriptor.structureType[0] = kPrunerTypeStaticTree;
        descriptor.structureType[1] = kPrunerTypeDynamicTree;
        manager.recreatePruners(descriptor);
        btDbvtBroadphase broadphase;
        for (uint32_t i = 0; i < bodies.size(); ++i) {
            PrunerBenchBody& b = bodies[i];
            b.box = prunerBenchBox(rng);
            b.object.owner = &b;
            b.object.partition = 1;
            b.object.prunerSlot = i < kPrunerBenchStatic ? kPrunerSlotStatic : kPrunerSlotDynamic;
            manager.addObject(b.object);
            // Filter group 1 with mask -1, all bits set, and no dispatcher, since only the broad
            // phase is used.
            b.proxy = broadphase.createProxy(toBullet(b.box.minimum), toBullet(b.box.maximum), 0, &b, 1, -1,
                                             nullptr);
        }
        // Committed before the clock starts, so taking in the 11,000 new objects is not charged to
        // a pass.
        manager.commit();
        // The moves of every step, and the queries, drawn once for both sides.
        std::vector<std::vector<MinMaxBox>> moves(kPrunerBenchSteps);
        std::uniform_real_distribution<float> step(-2.0f, 2.0f), unit(-1.0f, 1.0f), half(2.0f, 12.0f);
        for (auto& m : moves)
            for (uint32_t i = 0; i < kPrunerBenchMoving; ++i) {
                // Each move starts from the body's first box, not from the previous step, so the
                // boxes do not drift. A centre at x = 10 with offsets 1.5 and then -1 goes to 11.5
                // and then 9, not 10.5.
                MinMaxBox b = bodies[kPrunerBenchStatic + i].box;
                const Vector3 d{step(rng), step(rng), step(rng)};
                b.minimum.set(b.minimum.x + d.x, b.minimum.y + d.y, b.minimum.z + d.z);
                b.maximum.set(b.maximum.x + d.x, b.maximum.y + d.y, b.maximum.z + d.z);
                m.push_back(b);
            }
        std::vector<PrunerBenchQueries> queries(kPrunerBenchSteps);
        for (auto& q : queries)
            for (uint32_t i = 0; i < kPrunerBenchQueriesPerStep; ++i) {
                // Only the centre of this box is used; the ray starts there and the overlap box is
                // built around it.
                const MinMaxBox at = prunerBenchBox(rng);
                Vector3 o, d{unit(rng), unit(rng), unit(rng)};
                at.centerInto(o);
                // Unit length makes the distance given to both sides a length in world units.
                d.normalize();
                q.rays.push_back(PrunerRay{o, d});
                MinMaxBox box;
                box.setCentreExtents(o, Vector3{half(rng), half(rng), half(rng)});
                q.boxes.push_back(box);
            }
        std::vector<MinMaxBox> initial;
        for (uint32_t i = 0; i < kPrunerBenchMoving; ++i)
            initial.push_back(bodies[kPrunerBenchStatic + i].box);

        QueryScratch scratch;
        PrunerResults results;
        std::vector<double> ours, bullet;
        uint64_t ourRays = 0, ourBoxes = 0, bulletRays = 0, bulletBoxes = 0;
        for (auto _ : state) {
            // Reset for each pass, so the reported counts are those of the last pass and not a sum
            // over all five.
            ourRays = ourBoxes = 0;
            ours.push_back(prunerBenchSeconds([&] {
                for (uint32_t s = 0; s < kPrunerBenchSteps; ++s) {
                    for (uint32_t i = 0; i < kPrunerBenchMoving; ++i) {
                        PrunerBenchBody& b = bodies[kPrunerBenchStatic + i];
                        // The box is written first because updateObject gets only the object, and
                        // the bounds come from the callback. The commit follows all 1,000 updates
                        // and precedes the step's queries.
                        b.box = moves[s][i];
                        manager.updateObject(b.object);
                    }
                    manager.commit();
                    for (const PrunerRay& ray : queries[s].rays)
                        manager.raycast(scratch, prunerBenchCountHit, &ourRays, ray, kPrunerBenchRayLength,
                                        0xFFFFFFFFu, kPrunerSlotMaskStatic | kPrunerSlotMaskDynamic);
                    for (const MinMaxBox& box : queries[s].boxes) {
                        // Emptied so that size() counts this query alone. Queries finding 3 and 2
                        // objects add 5; with the first 3 still held, they would add 8.
                        results.clear();
                        manager.overlapAabb(scratch, results, box,
                                            kPrunerSlotMaskStatic | kPrunerSlotMaskDynamic, 0xFFFFFFFFu);
                        ourBoxes += results.size();
                    }
                }
            }));
            BulletRayCounter rayCounter;
            BulletBoxCounter boxCounter;
            bullet.push_back(prunerBenchSeconds([&] {
                for (uint32_t s = 0; s < kPrunerBenchSteps; ++s) {
                    for (uint32_t i = 0; i < kPrunerBenchMoving; ++i) {
                        PrunerBenchBody& b = bodies[kPrunerBenchStatic + i];
                        broadphase.setAabb(b.proxy, toBullet(moves[s][i].minimum),
                                           toBullet(moves[s][i].maximum), nullptr);
                    }
                    for (const PrunerRay& ray : queries[s].rays) {
                        const btVector3 from = toBullet(ray.origin);
                        const btVector3 to = from + toBullet(ray.direction) * kPrunerBenchRayLength;
                        // As a collision world sets up the callback: inverse of the unit direction, the
                        // segment's length as the largest parameter.
                        const btVector3 dir = (to - from).normalized();
                        for (int k = 0; k < 3; ++k) {
                            // A zero component gets a huge value instead of a division by zero.
                            // Direction (0, 0.5, -0.5) gives (BT_LARGE_FLOAT, 2, -2) and signs 0,
                            // 0, 1; the signs choose which box corner is nearer on each axis.
                            rayCounter.m_rayDirectionInverse[k] =
                                dir[k] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[k];
                        }
                        rayCounter.m_signs[0] = rayCounter.m_rayDirectionInverse[0] < 0.0;
                        rayCounter.m_signs[1] = rayCounter.m_rayDirectionInverse[1] < 0.0;
                        rayCounter.m_signs[2] = rayCounter.m_rayDirectionInverse[2] < 0.0;
                        rayCounter.m_lambda_max = dir.dot(to - from);
                        broadphase.rayTest(from, to, rayCounter);
                    }
                    for (const MinMaxBox& box : queries[s].boxes)
                        broadphase.aabbTest(toBullet(box.minimum), toBullet(box.maximum), boxCounter);
                }
            }));
            bulletRays = rayCounter.hits;
            bulletBoxes = boxCounter.hits;
            // Both sides start the next pass from the same positions.
            for (uint32_t i = 0; i < kPrunerBenchMoving; ++i) {
                PrunerBenchBody& b = bodies[kPrunerBenchStatic + i];
                // Done outside both timed parts. The box must be restored before updateObject here
                // too, and the commit below keeps this work out of the next pass's first step.
                b.box = initial[i];
                manager.updateObject(b.object);
                broadphase.setAabb(b.proxy, toBullet(initial[i].minimum), toBullet(initial[i].maximum),
                                   nullptr);
            }
            manager.commit();
        }
        const double ourSeconds = prunerBenchMedian(ours);
        const double bulletSeconds = prunerBenchMedian(bullet);
        state.counters["ours_ms"] = ourSeconds * 1e3;
        state.counters["bullet_ms"] = bulletSeconds * 1e3;
        state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
        state.counters["ray_hits_ours"] = static_cast<double>(ourRays);
        state.counters["ray_hits_bullet"] = static_cast<double>(bulletRays);
        state.counters["box_hits_ours"] = static_cast<double>(ourBoxes);
        state.counters["box_hits_bullet"] = static_cast<double>(bulletBoxes);
        // Objects and proxies are withdrawn while the manager, the broad phase and the bodies they
        // point to still exist. The pruners go next, then the query buffers, and the block's end
        // destroys the rest before the services are released.
        for (PrunerBenchBody& b : bodies) {
            manager.removeObject(b.object);
            broadphase.destroyProxy(b.proxy, nullptr);
        }
        manager.releasePruners();
        results.release();
        scratch.release();
    }
    // Cleared only after the manager is gone, so nothing can ask for bounds through it; the handle
    // table is then released while the services still live.
    setObjectBoundsCallback(nullptr);
    releasePrunerHandleTable();
    if (services != nullptr) {
        services->release();
    }
}

// Five fixed iterations give five samples a side. The library's own time covers both sides and the
// resets, so compare the counters instead.
BENCHMARK(BM_RaycastsAndBoxOverlapsAgainstStaticAndMovingBoxes)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
