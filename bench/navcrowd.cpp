// The navigation crowd over 1,000 agents at avoidance level 4 on an open floor of 4 x 3 tiles of 16 x 16
// cells (the tests' tile writer): a lattice of 40 x 25 agents 1.2 apart walking east and west in a
// checkerboard, so that every agent meets the ones beside and ahead of it and senses a full neighbourhood.
// Paths are searched before the first update and handed to the crowd; a few untimed updates bring the agents
// to speed.
//   - The crowd update on the calling thread alone, and on job queues of 1, 3 and 4 workers with the
//     calling thread helping while it waits, as the frame runs it: milliseconds per update and the scaling
//     over the calling thread alone (ratio, and ratio per thread). Every run ends with the same positions
//     bit for bit, checked before the figures are printed.
//   - The neighbour search of the sense stage (the grid sized and filled, then every agent's eight most
//     urgent neighbours) against a hand-written per-agent loop over every other agent: the same candidate
//     rule (the two look-ahead boxes cover a common cell of the grid's size), the same vertical, priority
//     and time-to-contact tests and the same bounded choice of eight, on one thread as the engine's side.
//     Both lists must agree before timing; the ratio is printed with its aim (at least 5).

#include "core/jobs/JobQueue.h"
#include "navigation/NavigationManager.h"
#include "navigation/crowd/NavCrowdSteps.h"
#include "navigation/mesh/NavMesh.h"
#include "navigation/mesh/NavMeshSearch.h"
#include "support/NavTileWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace vireo {
namespace {

constexpr int kCrowdTilesX = 4;
constexpr int kCrowdTilesZ = 3;
constexpr int kCrowdCellsPerTile = 16;
constexpr int kCrowdColumns = 40;
constexpr int kCrowdRows = 25;
constexpr int kCrowdAgents = kCrowdColumns * kCrowdRows;
constexpr float kCrowdSpacing = 1.2f;
constexpr float kCrowdFirstX = 8.0f;
constexpr float kCrowdFirstZ = 4.0f;
constexpr float kCrowdStep = 1.0f / 30.0f;
constexpr int kCrowdWarmUpdates = 15;
constexpr int kCrowdTimedUpdates = 30;

double crowdNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

NavCrowdAgentSettings crowdAgentSettings() {
    NavCrowdAgentSettings settings;
    settings.radius = 0.35f;
    settings.height = 2.0f;
    settings.speedLimit = 1.5f;
    settings.accelerationLimit = 8.0f;
    settings.avoidanceLevel = 4;
    return settings;
}

// The floor, a navigation manager's crowd over it (with the manager's avoidance settings) and the agents
// walking their paths.
class CrowdBenchScene {
public:
    CrowdBenchScene() {
        test::NavTestGrid grid;
        grid.cellsPerTile = kCrowdCellsPerTile;
        std::vector<test::NavTestSetEntry> entries;
        constexpr int kSlots = kCrowdTilesX * kCrowdTilesZ;
        // 16 slots: 4 tile bits; 256 polygons: 8 polygon bits; salt 1.
        for (int tz = 0; tz < kCrowdTilesZ; ++tz) {
            for (int tx = 0; tx < kCrowdTilesX; ++tx) {
                const uint32_t slot = static_cast<uint32_t>(tz * kCrowdTilesX + tx);
                entries.push_back({(1u << 12) | (slot << 8), test::writeNavTile(grid.makeTile(tx, tz))});
            }
        }
        const std::vector<uint8_t> set = test::writeNavTileSet(grid.tiling(kSlots, 256), entries);
        m_mesh = createNavMesh();
        if (navFailed(m_mesh->loadTileSet(set.data(), set.size()))) {
            return;
        }
        m_manager = std::make_unique<NavigationManager>();
        m_manager->installNavMesh(m_mesh, nullptr);
        m_crowd = m_manager->getCrowd();
        m_ready = m_crowd != nullptr && addWalkers();
    }
    ~CrowdBenchScene() {
        m_manager.reset();
        destroyNavMesh(m_mesh);
    }
    CrowdBenchScene(const CrowdBenchScene&) = delete;
    CrowdBenchScene& operator=(const CrowdBenchScene&) = delete;

    bool ready() const { return m_ready; }
    NavCrowd& crowd() { return *m_crowd; }

    // Seconds the updates took.
    double runUpdates(JobQueue* queue, int updates) {
        const double start = crowdNow();
        for (int i = 0; i < updates; ++i) {
            m_crowd->updateWithQueue(kCrowdStep, nullptr, queue);
        }
        return crowdNow() - start;
    }

    std::vector<Vector3> positions() const {
        std::vector<Vector3> out;
        for (int32_t handle : m_handles) {
            out.push_back(m_crowd->getAgent(handle)->position);
        }
        return out;
    }

private:
    // Every agent with its searched path to the far side of the floor, east and west in a checkerboard.
    bool addWalkers() {
        NavMeshSearch* search = createNavMeshSearch(m_mesh, 8192);
        bool ok = search != nullptr;
        std::vector<NavPolygonRef> path(256);
        for (int i = 0; ok && i < kCrowdAgents; ++i) {
            const int row = i / kCrowdColumns;
            const float z = kCrowdFirstZ + kCrowdSpacing * static_cast<float>(row);
            const Vector3 start{kCrowdFirstX + kCrowdSpacing * static_cast<float>(i % kCrowdColumns), 0, z};
            const bool east = (row + i % kCrowdColumns) % 2 == 0;
            const Vector3 target{east ? kCrowdTilesX * kCrowdCellsPerTile - 1.0f : 1.0f, 0, z};
            int32_t handle = -1;
            ok = m_crowd->addAgent(handle, start, crowdAgentSettings());
            NavPolygonRef startRef = 0;
            NavPolygonRef endRef = 0;
            Vector3 nearest;
            search->nearestPolygon(start, m_crowd->queryExtents(), NavCostFilter(), startRef, nearest);
            search->nearestPolygon(target, m_crowd->queryExtents(), NavCostFilter(), endRef, nearest);
            int count = 0;
            ok = ok && startRef != 0 && endRef != 0 &&
                 !navFailed(search->beginPathSearch(startRef, endRef, start, target, NavCostFilter()));
            ok = ok && navSucceeded(search->continuePathSearch(65535, nullptr)) &&
                 navSucceeded(search->endPathSearch(path.data(), count, 256)) && count > 0 &&
                 path[count - 1] == endRef;
            if (ok) {
                m_crowd->setAgentPath(handle, start, target, path.data(), count, false);
                m_handles.push_back(handle);
            }
        }
        destroyNavMeshSearch(search);
        return ok;
    }

    NavMesh* m_mesh = nullptr;
    std::unique_ptr<NavigationManager> m_manager;
    NavCrowd* m_crowd = nullptr;
    std::vector<int32_t> m_handles;
    bool m_ready = false;
};

// ---- the crowd update over worker counts ----

struct CrowdRunFigures {
    double seconds = 0;
    std::vector<Vector3> positions;
};

// A fresh scene brought to speed, then the timed updates on a queue of this many workers (0: the calling
// thread alone, every stage inline).
bool crowdRun(int32_t workers, CrowdRunFigures& out) {
    CrowdBenchScene scene;
    if (!scene.ready()) {
        return false;
    }
    std::unique_ptr<JobQueue> queue;
    if (workers > 0) {
        queue = std::make_unique<JobQueue>(workers, JobQueue::kGlobalGroupCount, -1);
    }
    // The untimed updates also let the workers start.
    scene.runUpdates(queue.get(), kCrowdWarmUpdates);
    out.seconds += scene.runUpdates(queue.get(), kCrowdTimedUpdates);
    out.positions = scene.positions();
    return true;
}

void BM_CrowdUpdateOverWorkerCounts(benchmark::State& state) {
    constexpr int32_t kWorkerCounts[] = {0, 1, 3, 4};
    constexpr int kRuns = static_cast<int>(sizeof(kWorkerCounts) / sizeof(kWorkerCounts[0]));
    CrowdRunFigures figures[kRuns];
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            if (!crowdRun(kWorkerCounts[r], figures[r])) {
                state.SkipWithError("the crowd's floor or paths could not be built");
                return;
            }
            if (figures[r].positions.size() != figures[0].positions.size() ||
                std::memcmp(figures[r].positions.data(), figures[0].positions.data(),
                            figures[0].positions.size() * sizeof(Vector3)) != 0) {
                state.SkipWithError("the worker counts did not give the same positions");
                return;
            }
        }
    }
    const double updates = static_cast<double>(state.iterations()) * kCrowdTimedUpdates;
    const double alone = figures[0].seconds / updates;
    std::printf("crowd update of %d agents at avoidance level 4, per update:\n", kCrowdAgents);
    for (int r = 0; r < kRuns; ++r) {
        const double perUpdate = figures[r].seconds / updates;
        const int threads = kWorkerCounts[r] + 1;
        const double scaling = alone / perUpdate;
        std::printf("  %d worker(s) and the calling thread (%d thread(s)): %.3f ms, scaling %.2f, %.2f per "
                    "thread\n",
                    kWorkerCounts[r], threads, 1e3 * perUpdate, scaling, scaling / threads);
        char name[32];
        std::snprintf(name, sizeof(name), "ms_%d_workers", kWorkerCounts[r]);
        state.counters[name] = 1e3 * perUpdate;
    }
    const double oneWorker = figures[1].seconds / updates;
    const double fourWorkers = figures[3].seconds / updates;
    std::printf("  1 worker against 4 workers: ratio %.2f\n", oneWorker / fourWorkers);
    state.counters["scaling_4_threads"] = figures[0].seconds / figures[2].seconds;
    state.counters["ratio_1_to_4_workers"] = oneWorker / fourWorkers;
}
BENCHMARK(BM_CrowdUpdateOverWorkerCounts)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// ---- the neighbour search against a brute-force loop ----

// The agents' look-ahead data in arrays, and the cell range each box covers.
struct BruteNeighbourScratch {
    std::vector<float> x, z, bottom, top, radius, vx, vz;
    std::vector<int32_t> priority, cellX0, cellZ0, cellX1, cellZ1;
    std::vector<NavNeighbour> neighbours; // kNavMaxNeighbours per agent
    std::vector<NavNeighbour> candidates; // as many as there are agents
    std::vector<int32_t> counts;

    void resize(size_t n) {
        for (std::vector<float>* v : {&x, &z, &bottom, &top, &radius, &vx, &vz}) {
            v->resize(n);
        }
        for (std::vector<int32_t>* v : {&priority, &cellX0, &cellZ0, &cellX1, &cellZ1, &counts}) {
            v->resize(n);
        }
        neighbours.resize(n * kNavMaxNeighbours);
        candidates.resize(n);
    }
};

// Keeps the kNavMaxNeighbours smallest keys in ascending order; a later equal key goes after.
void bruteInsert(NavNeighbour* list, int32_t& count, int32_t id, float key) {
    int at = count;
    while (at > 0 && list[at - 1].key > key) {
        --at;
    }
    if (at >= kNavMaxNeighbours) {
        return;
    }
    const int last = count < kNavMaxNeighbours ? count : kNavMaxNeighbours - 1;
    for (int k = last; k > at; --k) {
        list[k] = list[k - 1];
    }
    list[at] = NavNeighbour{id, key};
    count = count < kNavMaxNeighbours ? count + 1 : kNavMaxNeighbours;
}

// Every active agent against every other; no obstacles are in the scene. Every agent senses neighbours
// and none is on a link.
void bruteNeighbourSearch(const NavCrowd& crowd, BruteNeighbourScratch& s) {
    const int32_t n = crowd.activeAgentCount();
    const int32_t* active = crowd.activeAgents();
    s.resize(static_cast<size_t>(n));
    float w = 0;
    float d = 0;
    for (int32_t k = 0; k < n; ++k) {
        const NavCrowdAgent& agent = *crowd.getAgent(active[k]);
        const float r = agent.settings.radius;
        w = std::max(w, kNavNeighbourLookAhead * r + kNavNeighbourLookAhead * std::fabs(agent.velocity.x));
        d = std::max(d, kNavNeighbourLookAhead * r + kNavNeighbourLookAhead * std::fabs(agent.velocity.z));
    }
    const float inverseW = w > 0 ? 1.0f / w : 1.0f;
    const float inverseD = d > 0 ? 1.0f / d : 1.0f;
    for (int32_t k = 0; k < n; ++k) {
        const NavCrowdAgent& agent = *crowd.getAgent(active[k]);
        float box[4];
        queryBoxOfMover(box, agent.position, agent.velocity, agent.settings.radius);
        s.x[k] = agent.position.x;
        s.z[k] = agent.position.z;
        s.bottom[k] = agent.position.y;
        s.top[k] = agent.position.y + agent.settings.height;
        s.radius[k] = agent.settings.radius;
        s.vx[k] = agent.velocity.x;
        s.vz[k] = agent.velocity.z;
        s.priority[k] = agent.settings.priority;
        s.cellX0[k] = static_cast<int32_t>(std::floor(box[0] * inverseW));
        s.cellZ0[k] = static_cast<int32_t>(std::floor(box[1] * inverseD));
        s.cellX1[k] = static_cast<int32_t>(std::floor(box[2] * inverseW));
        s.cellZ1[k] = static_cast<int32_t>(std::floor(box[3] * inverseD));
    }
    for (int32_t i = 0; i < n; ++i) {
        NavNeighbour* list = &s.neighbours[static_cast<size_t>(i) * kNavMaxNeighbours];
        NavNeighbour* candidates = s.candidates.data();
        int32_t count = 0;
        int candidateCount = 0;
        for (int32_t j = 0; j < n; ++j) {
            if (s.cellX1[j] < s.cellX0[i] || s.cellX0[j] > s.cellX1[i] || s.cellZ1[j] < s.cellZ0[i] ||
                s.cellZ0[j] > s.cellZ1[i] || j == i) {
                continue;
            }
            // The engine's tests, worked out without branches as there.
            const float dx = s.x[j] - s.x[i];
            const float dz = s.z[j] - s.z[i];
            const float dist = std::sqrt(dx * dx + dz * dz);
            const float gap = dist - s.radius[j] - s.radius[i];
            const float closing = (s.vx[i] - s.vx[j]) * dx + (s.vz[i] - s.vz[j]) * dz;
            const bool touching = !(gap > kNavEpsilon);
            const float key = touching ? 0.0f : dist * gap / closing;
            const bool overlapping = !(s.bottom[j] > s.top[i]) & !(s.bottom[i] > s.top[j]);
            const bool kept = (s.priority[j] >= s.priority[i]) & overlapping &
                              (touching | ((key >= 0) & !(key > kNavNeighbourHorizon)));
            candidates[candidateCount] = NavNeighbour{j, key};
            candidateCount += kept ? 1 : 0;
        }
        for (int c = 0; c < candidateCount; ++c) {
            bruteInsert(list, count, candidates[c].id, candidates[c].key);
        }
        s.counts[i] = count;
    }
}

void engineNeighbourSearch(NavCrowd& crowd) {
    const int32_t n = crowd.activeAgentCount();
    crowd.sizeNeighbourGrid(n, 0);
    crowd.fillNeighbourGrid(n, 0);
    const NavCrowdUpdateContext context = crowd.updateContext();
    for (int32_t k = 0; k < n; ++k) {
        gatherNeighbours(k, context);
    }
}

// Both sides' lists as sets (ordered by key, then id: the order among equal keys is open); the number of
// agents whose lists differ.
int neighbourListsDiffer(const NavCrowd& crowd, const BruteNeighbourScratch& s) {
    auto sorted = [](const NavNeighbour* list, int32_t count) {
        std::vector<std::pair<float, int32_t>> out;
        for (int32_t i = 0; i < count; ++i) {
            out.push_back({list[i].key, list[i].id});
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    int differ = 0;
    for (int32_t k = 0; k < crowd.activeAgentCount(); ++k) {
        const int32_t slot = crowd.activeAgents()[k];
        differ += sorted(crowd.agentNeighbours(slot), crowd.agentNeighbourCount(slot)) !=
                          sorted(&s.neighbours[static_cast<size_t>(k) * kNavMaxNeighbours], s.counts[k])
                      ? 1
                      : 0;
    }
    return differ;
}

void BM_NeighbourSearchAgainstBruteForceLoop(benchmark::State& state) {
    CrowdBenchScene scene;
    if (!scene.ready()) {
        state.SkipWithError("the crowd's floor or paths could not be built");
        return;
    }
    scene.runUpdates(nullptr, kCrowdWarmUpdates);
    NavCrowd& crowd = scene.crowd();
    BruteNeighbourScratch scratch;
    engineNeighbourSearch(crowd);
    bruteNeighbourSearch(crowd, scratch);
    const int differ = neighbourListsDiffer(crowd, scratch);
    if (differ != 0) {
        std::printf("neighbour search: %d agents' lists differ from the brute-force loop's\n", differ);
        state.SkipWithError("the neighbour lists differ");
        return;
    }
    int64_t listed = 0;
    int32_t full = 0;
    for (int32_t k = 0; k < crowd.activeAgentCount(); ++k) {
        listed += scratch.counts[k];
        full += scratch.counts[k] == kNavMaxNeighbours ? 1 : 0;
    }
    double engineSeconds = 0;
    double bruteSeconds = 0;
    for (auto _ : state) {
        const double t0 = crowdNow();
        engineNeighbourSearch(crowd);
        const double t1 = crowdNow();
        bruteNeighbourSearch(crowd, scratch);
        const double t2 = crowdNow();
        benchmark::DoNotOptimize(scratch.counts.data());
        engineSeconds += t1 - t0;
        bruteSeconds += t2 - t1;
    }
    const double iterations = static_cast<double>(state.iterations());
    const double agents = static_cast<double>(crowd.activeAgentCount());
    state.counters["neighbours_per_agent"] = static_cast<double>(listed) / agents;
    state.counters["full_share"] = full / agents;
    state.counters["ratio_vs_brute_force"] = bruteSeconds / engineSeconds;
    // The least the brute-force loop's time over the engine's aims at.
    state.counters["aim_at_least"] = 5.0;
    std::printf("neighbour search of %d agents (%.2f neighbours each, %.0f%% full): engine %.1f us, "
                "brute-force loop %.1f us, engine %.2fx faster (aim at least 5x)\n",
                crowd.activeAgentCount(), static_cast<double>(listed) / agents, 100.0 * full / agents,
                1e6 * engineSeconds / iterations, 1e6 * bruteSeconds / iterations,
                bruteSeconds / engineSeconds);
}
BENCHMARK(BM_NeighbourSearchAgainstBruteForceLoop)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
