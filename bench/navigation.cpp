// Navigation mesh queries over a floor of 8 x 8 tiles of 16 x 16 cells with walls left as holes (the
// tests' tile writer):
//   - a path query that expands about 2,000 nodes, the engine's sliced search run to its end against
//     Boost Graph's astar_search over the same polygon graph (one vertex per polygon, one edge per link) in
//     the same run, with the engine's cost model: a vertex's position is the point of its portal nearest
//     to the vertex it is first reached from, an edge costs the distance between the two positions times
//     the area cost (plus the last stretch to the end point for the goal), and the heuristic is the
//     distance from the polygon's point nearest the end, scaled by 0.999, computed once per vertex. The
//     geometry (portal points, nearest points on polygons) is the navigation mesh's own in both, so what
//     differs is the search; both must reach the goal through as many polygons before timing, and the
//     ratio is printed with its aim (at most 1.5);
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

#include <algorithm>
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
                                         boost::property<boost::edge_index_t, uint32_t>>;
using BenchVertex = boost::graph_traits<BenchGraph>::vertex_descriptor;
using BenchEdge = boost::graph_traits<BenchGraph>::edge_descriptor;

struct BenchPolygonGraph {
    BenchGraph graph;
    std::vector<NavPolygonRef> refs;
    std::unordered_map<NavPolygonRef, BenchVertex> vertexOf;
    uint32_t edgeCount = 0;
};

BenchPolygonGraph benchBuildGraph(const NavMesh& mesh) {
    BenchPolygonGraph g;
    for (int32_t s = 0; s < mesh.tileSlotCount(); ++s) {
        const NavMeshTile* tile = mesh.tileAt(s);
        for (int32_t p = 0; tile->header != nullptr && p < tile->header->polygonCount; ++p) {
            const NavPolygonRef ref = mesh.refOfTile(tile) | static_cast<NavPolygonRef>(p);
            g.vertexOf[ref] = g.refs.size();
            g.refs.push_back(ref);
        }
    }
    g.graph = BenchGraph(g.refs.size());
    for (int32_t s = 0; s < mesh.tileSlotCount(); ++s) {
        const NavMeshTile* tile = mesh.tileAt(s);
        for (int32_t p = 0; tile->header != nullptr && p < tile->header->polygonCount; ++p) {
            const BenchVertex u = g.vertexOf[mesh.refOfTile(tile) | static_cast<NavPolygonRef>(p)];
            for (uint32_t l = tile->polygons[p].firstLink; l != kNavNoLink; l = tile->links[l].next) {
                boost::add_edge(u, g.vertexOf.at(tile->links[l].target), g.edgeCount++, g.graph);
            }
        }
    }
    return g;
}

// The per-query state of the reference search: positions and heuristics fixed when a vertex is first
// reached, and the edge weights written as each edge is examined (before it is relaxed).
struct BenchSearchState {
    const NavMeshSearch* query = nullptr;
    const BenchPolygonGraph* graph = nullptr;
    NavCostFilter filter;
    Vector3 endPosition{0, 0, 0};
    BenchVertex goal = 0;
    std::vector<uint8_t> seen;
    std::vector<Vector3> positions;
    std::vector<float> heuristics;
    std::vector<float> weights;
    float expandedAreaCost = 1.0f; // the area cost of the vertex being expanded, for all its edges
    int examined = 0;

    float areaCost(BenchVertex v) const {
        const NavMeshTile* tile = nullptr;
        const NavMeshPolygon* polygon = nullptr;
        query->mesh()->resolvePolygonRef(graph->refs[v], &tile, &polygon);
        return filter.areaCosts[polygon->area()];
    }
    float heuristicOf(BenchVertex v) const {
        if (v == goal) {
            return 0.0f;
        }
        Vector3 nearest;
        if (navSucceeded(query->closestPointOnPolygon(graph->refs[v], endPosition, nearest))) {
            const Vector3 d = nearest - endPosition;
            return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 0.999f;
        }
        return 0.0f;
    }
};

float benchDistance(const Vector3& a, const Vector3& b) {
    const Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

struct BenchFoundGoal {};

class BenchCachedHeuristic : public boost::astar_heuristic<BenchGraph, float> {
public:
    explicit BenchCachedHeuristic(const BenchSearchState& state) : m_state(&state) {}
    float operator()(BenchVertex v) const { return m_state->heuristics[v]; }

private:
    const BenchSearchState* m_state;
};

class BenchCostVisitor : public boost::default_astar_visitor {
public:
    explicit BenchCostVisitor(BenchSearchState& state) : m_state(&state) {}
    template <typename Graph> void examine_vertex(BenchVertex u, const Graph&) {
        ++m_state->examined;
        if (u == m_state->goal) {
            throw BenchFoundGoal();
        }
        m_state->expandedAreaCost = m_state->areaCost(u);
    }
    template <typename Graph> void examine_edge(const BenchEdge& e, const Graph& g) {
        BenchSearchState& s = *m_state;
        const BenchVertex u = boost::source(e, g);
        const BenchVertex v = boost::target(e, g);
        if (s.seen[v] == 0) {
            s.seen[v] = 1;
            s.heuristics[v] = s.heuristicOf(v);
            Vector3 first, second;
            uint8_t fromKind, toKind;
            s.query->portalPointsByRef(s.graph->refs[u], s.graph->refs[v], first, second, fromKind, toKind);
            const Vector3 span = second - first;
            const float lengthSquared = span.x * span.x + span.y * span.y + span.z * span.z;
            if (lengthSquared > 1e-6f) {
                const Vector3 fromFirst = s.positions[u] - first;
                float t =
                    (fromFirst.x * span.x + fromFirst.y * span.y + fromFirst.z * span.z) / lengthSquared;
                t = t < 0.001f ? 0.001f : (t > 0.999f ? 0.999f : t);
                s.positions[v] = first + span * t;
            } else {
                s.positions[v] = first;
            }
        }
        float cost = benchDistance(s.positions[u], s.positions[v]) * s.expandedAreaCost;
        if (v == s.goal) {
            cost += benchDistance(s.positions[v], s.endPosition) * s.areaCost(v);
        }
        s.weights[boost::get(boost::edge_index, g, e)] = cost;
    }

private:
    BenchSearchState* m_state;
};

// Runs the reference search; the number of polygons on its path, 0 when the goal was not reached.
size_t benchBoostPath(BenchPolygonGraph& g, BenchSearchState& state, BenchVertex start, BenchVertex goal,
                      const Vector3& from, const Vector3& to, std::vector<BenchVertex>& predecessors,
                      std::vector<float>& distances, std::vector<float>& costs) {
    state.goal = goal;
    state.endPosition = to;
    state.examined = 0;
    std::fill(state.seen.begin(), state.seen.end(), uint8_t{0});
    state.seen[start] = 1;
    state.positions[start] = from;
    state.heuristics[start] = state.heuristicOf(start);
    try {
        boost::astar_search(g.graph, start, BenchCachedHeuristic(state),
                            boost::predecessor_map(predecessors.data())
                                .distance_map(distances.data())
                                .rank_map(costs.data())
                                .weight_map(boost::make_iterator_property_map(
                                    state.weights.data(), boost::get(boost::edge_index, g.graph)))
                                .visitor(BenchCostVisitor(state)));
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

// The most the engine's path query time over Boost Graph's aims at.
constexpr double kBenchPathAim = 1.5;

void BM_PathQueryAgainstBoostAstar(benchmark::State& state) {
    BenchFloor& floor = benchFloor();
    BenchPolygonGraph graph = benchBuildGraph(*floor.mesh);
    const Vector3 from = floor.grid.cellCentre(2, 60);
    const Vector3 to = floor.grid.cellCentre(18, 40);
    const NavPolygonRef start = floor.refAt(from);
    const NavPolygonRef end = floor.refAt(to);
    const size_t vertices = graph.refs.size();
    std::vector<BenchVertex> predecessors(vertices);
    std::vector<float> distances(vertices);
    std::vector<float> costs(vertices);
    BenchSearchState search;
    search.query = floor.query;
    search.graph = &graph;
    search.seen.resize(vertices);
    search.positions.resize(vertices);
    search.heuristics.resize(vertices);
    search.weights.resize(graph.edgeCount);
    NavPolygonRef path[256];
    int count = 0;
    const int iterations = benchEnginePath(*floor.query, start, end, from, to, path, count);
    const size_t boostCount = benchBoostPath(graph, search, graph.vertexOf.at(start), graph.vertexOf.at(end),
                                             from, to, predecessors, distances, costs);
    if (count == 0 || path[count - 1] != end || boostCount == 0) {
        state.SkipWithError("the two searches do not both reach the goal");
        return;
    }
    if (static_cast<size_t>(count) != boostCount) {
        state.SkipWithError("the two searches' paths pass through different numbers of polygons");
        return;
    }
    double engineSeconds = 0;
    double boostSeconds = 0;
    for (auto _ : state) {
        const double t0 = benchNow();
        benchEnginePath(*floor.query, start, end, from, to, path, count);
        const double t1 = benchNow();
        benchmark::DoNotOptimize(benchBoostPath(graph, search, graph.vertexOf.at(start),
                                                graph.vertexOf.at(end), from, to, predecessors, distances,
                                                costs));
        const double t2 = benchNow();
        engineSeconds += t1 - t0;
        boostSeconds += t2 - t1;
    }
    state.counters["engine_nodes"] = iterations;
    state.counters["engine_path"] = count;
    state.counters["boost_path"] = static_cast<double>(boostCount);
    state.counters["boost_nodes"] = search.examined;
    state.counters["ratio_vs_boost_astar"] = engineSeconds / boostSeconds;
    state.counters["aim_at_most"] = kBenchPathAim;
    std::printf("path query of %d expanded nodes: engine %.1f us, Boost Graph astar_search %.1f us, ratio "
                "%.2f (aim at "
                "most %.2f)\n",
                iterations, 1e6 * engineSeconds / static_cast<double>(state.iterations()),
                1e6 * boostSeconds / static_cast<double>(state.iterations()), engineSeconds / boostSeconds,
                kBenchPathAim);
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
