// Navigation mesh queries over a floor of 8 x 8 tiles of 16 x 16 cells with walls left as holes (the
// tests' tile writer):
//   - a path query that expands about 2,000 nodes, the engine's sliced search run to its end against
//     Boost Graph's astar_search over the same polygon graph (one vertex per polygon, one edge per link,
//     weighted by the distance between the polygons' centres, the same straight-line heuristic, stopping
//     when the goal is examined) in the same run; both must reach the goal before timing, and the ratio
//     is printed;
//   - nearest-polygon queries at points spread over the floor, as queries per second.

#include "navigation/mesh/NavMesh.h"
#include "navigation/mesh/NavMeshSearch.h"
#include "support/NavTileWriter.h"

#include <benchmark/benchmark.h>
// Boost Graph's edge iterators trip GCC's maybe-uninitialized analysis at -O2 where the search
// instantiates them (a false positive inside the library's optional); the warning is off for this file.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace vireo {
namespace {

constexpr int kBenchTiles = 8;
constexpr int kBenchCellsPerTile = 16;
constexpr int kBenchCells = kBenchTiles * kBenchCellsPerTile;

double benchNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Walls of holes: every eighth column blocked except for one gap that moves along the rows.
test::NavTestGrid benchGrid() {
    test::NavTestGrid grid;
    grid.cellsPerTile = kBenchCellsPerTile;
    for (int column = 6; column < kBenchCells; column += 8) {
        const int gap = (column * 37) % kBenchCells;
        for (int row = 0; row < kBenchCells; ++row) {
            if (std::abs(row - gap) > 1) {
                grid.holes.insert({column, row});
            }
        }
    }
    return grid;
}

struct BenchFloor {
    test::NavTestGrid grid = benchGrid();
    NavMesh* mesh = nullptr;
    NavMeshSearch* query = nullptr;

    BenchFloor() {
        std::vector<test::NavTestSetEntry> entries;
        // 64 slots: 6 tile bits; 256 polygons: 8 polygon bits.
        for (int ty = 0; ty < kBenchTiles; ++ty) {
            for (int tx = 0; tx < kBenchTiles; ++tx) {
                const uint32_t slot = static_cast<uint32_t>(ty * kBenchTiles + tx);
                entries.push_back({(1u << 14) | (slot << 8), test::writeNavTile(grid.makeTile(tx, ty))});
            }
        }
        const std::vector<uint8_t> set = test::writeNavTileSet(grid.tiling(64, 256), entries);
        mesh = createNavMesh();
        if (navFailed(mesh->loadTileSet(set.data(), set.size()))) {
            std::fprintf(stderr, "navigation benchmark: the floor did not load\n");
        }
        query = createNavMeshSearch(mesh, 8192);
    }
    ~BenchFloor() {
        destroyNavMeshSearch(query);
        destroyNavMesh(mesh);
    }
    NavPolygonRef refAt(const Vector3& p) const {
        NavPolygonRef ref = 0;
        Vector3 nearest;
        query->nearestPolygon(p, {0.1f, 1.0f, 0.1f}, NavCostFilter(), ref, nearest);
        return ref;
    }
};

BenchFloor& benchFloor() {
    static BenchFloor floor;
    return floor;
}

// ---- the reference graph ----

using BenchGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, float>>;
using BenchVertex = boost::graph_traits<BenchGraph>::vertex_descriptor;

struct BenchPolygonGraph {
    BenchGraph graph;
    std::vector<Vector3> centres;
    std::unordered_map<NavPolygonRef, BenchVertex> vertexOf;
};

Vector3 benchCentre(const NavMeshTile* tile, const NavMeshPolygon& polygon) {
    Vector3 sum{0, 0, 0};
    for (int i = 0; i < polygon.vertexCount; ++i) {
        sum = sum + tile->vertices[polygon.vertices[i]];
    }
    return sum / static_cast<float>(polygon.vertexCount);
}

BenchPolygonGraph benchBuildGraph(const NavMesh& mesh) {
    BenchPolygonGraph g;
    for (int32_t s = 0; s < mesh.tileSlotCount(); ++s) {
        const NavMeshTile* tile = mesh.tileAt(s);
        for (int32_t p = 0; tile->header != nullptr && p < tile->header->polygonCount; ++p) {
            g.vertexOf[mesh.refOfTile(tile) | static_cast<NavPolygonRef>(p)] = g.centres.size();
            g.centres.push_back(benchCentre(tile, tile->polygons[p]));
        }
    }
    g.graph = BenchGraph(g.centres.size());
    for (int32_t s = 0; s < mesh.tileSlotCount(); ++s) {
        const NavMeshTile* tile = mesh.tileAt(s);
        for (int32_t p = 0; tile->header != nullptr && p < tile->header->polygonCount; ++p) {
            const BenchVertex u = g.vertexOf[mesh.refOfTile(tile) | static_cast<NavPolygonRef>(p)];
            for (uint32_t l = tile->polygons[p].firstLink; l != kNavNoLink; l = tile->links[l].next) {
                const BenchVertex v = g.vertexOf.at(tile->links[l].target);
                const Vector3 d = g.centres[v] - g.centres[u];
                boost::add_edge(u, v, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), g.graph);
            }
        }
    }
    return g;
}

struct BenchFoundGoal {};

class BenchDistanceHeuristic : public boost::astar_heuristic<BenchGraph, float> {
public:
    BenchDistanceHeuristic(const std::vector<Vector3>& centres, BenchVertex goal)
        : m_centres(&centres), m_goal(goal) {}
    float operator()(BenchVertex v) const {
        const Vector3 d = (*m_centres)[m_goal] - (*m_centres)[v];
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }

private:
    const std::vector<Vector3>* m_centres;
    BenchVertex m_goal;
};

class BenchGoalVisitor : public boost::default_astar_visitor {
public:
    explicit BenchGoalVisitor(BenchVertex goal) : m_goal(goal) {}
    template <typename Graph> void examine_vertex(BenchVertex u, const Graph&) {
        if (u == m_goal) {
            throw BenchFoundGoal();
        }
    }

private:
    BenchVertex m_goal;
};

// Runs the reference search; the number of polygons on its path, 0 when the goal was not reached.
size_t benchBoostPath(BenchPolygonGraph& g, BenchVertex start, BenchVertex goal,
                      std::vector<BenchVertex>& predecessors, std::vector<float>& distances,
                      std::vector<float>& costs) {
    try {
        boost::astar_search(g.graph, start, BenchDistanceHeuristic(g.centres, goal),
                            boost::predecessor_map(predecessors.data())
                                .distance_map(distances.data())
                                .rank_map(costs.data())
                                .visitor(BenchGoalVisitor(goal)));
    } catch (const BenchFoundGoal&) {
        size_t count = 1;
        for (BenchVertex v = goal; v != start; v = predecessors[v]) {
            ++count;
        }
        return count;
    }
    return 0;
}

// The engine's whole path query; the iterations its search took.
int benchEnginePath(NavMeshSearch& query, NavPolygonRef start, NavPolygonRef end, const Vector3& from,
                    const Vector3& to, NavPolygonRef* path, int& count) {
    const NavCostFilter filter;
    query.beginPathSearch(start, end, from, to, filter);
    int iterations = 0;
    query.continuePathSearch(65535, &iterations);
    query.endPathSearch(path, count, 256);
    return iterations;
}

void BM_PathQueryAgainstBoostAstar(benchmark::State& state) {
    BenchFloor& floor = benchFloor();
    BenchPolygonGraph graph = benchBuildGraph(*floor.mesh);
    const Vector3 from = floor.grid.cellCentre(2, 60);
    const Vector3 to = floor.grid.cellCentre(18, 40);
    const NavPolygonRef start = floor.refAt(from);
    const NavPolygonRef end = floor.refAt(to);
    std::vector<BenchVertex> predecessors(graph.centres.size());
    std::vector<float> distances(graph.centres.size());
    std::vector<float> costs(graph.centres.size());
    NavPolygonRef path[256];
    int count = 0;
    const int iterations = benchEnginePath(*floor.query, start, end, from, to, path, count);
    const size_t boostCount = benchBoostPath(graph, graph.vertexOf.at(start), graph.vertexOf.at(end),
                                             predecessors, distances, costs);
    if (count == 0 || path[count - 1] != end || boostCount == 0) {
        state.SkipWithError("the two searches do not both reach the goal");
        return;
    }
    double engineSeconds = 0;
    double boostSeconds = 0;
    for (auto _ : state) {
        const double t0 = benchNow();
        benchEnginePath(*floor.query, start, end, from, to, path, count);
        const double t1 = benchNow();
        benchmark::DoNotOptimize(benchBoostPath(graph, graph.vertexOf.at(start), graph.vertexOf.at(end),
                                                predecessors, distances, costs));
        const double t2 = benchNow();
        engineSeconds += t1 - t0;
        boostSeconds += t2 - t1;
    }
    state.counters["engine_nodes"] = iterations;
    state.counters["engine_path"] = count;
    state.counters["boost_path"] = static_cast<double>(boostCount);
    state.counters["ratio_vs_boost_astar"] = engineSeconds / boostSeconds;
    std::printf(
        "path query of %d expanded nodes: engine %.1f us, Boost Graph astar_search %.1f us, ratio %.2f\n",
        iterations, 1e6 * engineSeconds / static_cast<double>(state.iterations()),
        1e6 * boostSeconds / static_cast<double>(state.iterations()), engineSeconds / boostSeconds);
}
BENCHMARK(BM_PathQueryAgainstBoostAstar)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_NearestPolygonQueries(benchmark::State& state) {
    BenchFloor& floor = benchFloor();
    std::vector<Vector3> points;
    uint32_t seed = 7;
    for (int i = 0; i < 1024; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float x = static_cast<float>(seed >> 8 & 0xFFFF) / 65536.0f * kBenchCells;
        seed = seed * 1664525u + 1013904223u;
        const float z = static_cast<float>(seed >> 8 & 0xFFFF) / 65536.0f * kBenchCells;
        points.push_back({x, 0.5f, z});
    }
    const NavCostFilter filter;
    size_t at = 0;
    for (auto _ : state) {
        NavPolygonRef ref = 0;
        Vector3 nearest;
        floor.query->nearestPolygon(points[at], {1.0f, 2.0f, 1.0f}, filter, ref, nearest);
        benchmark::DoNotOptimize(ref);
        at = (at + 1) & 1023;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_NearestPolygonQueries);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
