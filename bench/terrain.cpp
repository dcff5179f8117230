// The terrain's per-frame CPU work for one camera over a 1025 x 1025 height grid of 1 unit a sample: the
// patch choice at a pixel error of 5 for a 1280 x 720 view (60 degrees, near plane 0.3), the crack fixes,
// the buffer moves, and the refills the draws would make (the 17 x 17 vertices of each patch marked for
// new vertices, the cached index list of each patch marked for new indices).
//
// One row: 120 frames of a camera flying 20 units a second at 60 frames a second, 10 units over the
// ground, against 120 frames of the same camera held still (after one frame to settle). Printed: the
// microseconds per frame of each, the still camera's cost over the moving one's (aim: at most 1/6), and the
// triangles drawn per frame over the full grid's 2 * 1024 * 1024 (aim: at most 1/20).
#include "core/objects/ClassRegistry.h"
#include "gfx/textures/TextureClasses.h"
#include "support/EntityTestWorld.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/render/PatchIndexLists.h"
#include "terrain/render/PatchLodRenderer.h"
#include "terrain/render/TerrainPatchDrawItem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace vireo {

namespace {

constexpr int32_t kTerrainBenchResolution = 1025;
constexpr float kTerrainBenchHeight = 120.0f;
constexpr float kTerrainBenchSpeed = 20.0f;
constexpr float kTerrainBenchFrameRate = 60.0f;
constexpr float kTerrainBenchEyeHeight = 10.0f;
constexpr float kTerrainBenchPixelError = 5.0f;
constexpr int kTerrainBenchFrames = 120;
constexpr double kTerrainBenchFullTriangles = 2.0 * 1024.0 * 1024.0;

double terrainBenchSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

float terrainBenchGround(int32_t i, int32_t j) {
    const auto x = static_cast<float>(i);
    const auto z = static_cast<float>(j);
    return 0.5f + 0.25f * std::sin(x * 0.011f) * std::cos(z * 0.013f) +
           0.12f * std::sin(x * 0.05f + z * 0.031f) + 0.03f * std::sin(x * 0.23f) * std::sin(z * 0.19f);
}

class TerrainBench {
public:
    TerrainBench() {
        startEntityTestWorld(
            [] {
                registerTextureClasses();
                registerTerrainDataAssetClass();
            },
            nullptr);
        data = static_cast<TerrainDataAsset*>(
            produceObject(TerrainDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        TerrainHeightGrid& grid = data->heightGrid;
        grid.setResolution(kTerrainBenchResolution);
        grid.setSize({1024.0f, kTerrainBenchHeight, 1024.0f});
        std::vector<float> heights(static_cast<size_t>(kTerrainBenchResolution) * kTerrainBenchResolution);
        for (int32_t j = 0; j < kTerrainBenchResolution; ++j) {
            for (int32_t i = 0; i < kTerrainBenchResolution; ++i) {
                heights[static_cast<size_t>(j) * kTerrainBenchResolution + static_cast<size_t>(i)] =
                    terrainBenchGround(i, j);
            }
        }
        grid.setHeights(0, 0, kTerrainBenchResolution, kTerrainBenchResolution, heights.data(), false);
        renderer = std::make_unique<PatchLodRenderer>(data->getInstanceId(), Vector3{0.0f, 0.0f, 0.0f}, -1);
        renderer->rebuild();
    }
    ~TerrainBench() {
        renderer.reset();
        releasePatchIndexCache();
        stopEntityTestWorld();
    }

    // The camera on its flight line at frame f, 10 units over the ground.
    PatchLodView viewAt(int frame) const {
        const float travelled = static_cast<float>(frame) * kTerrainBenchSpeed / kTerrainBenchFrameRate;
        const float x = 100.0f + travelled;
        const float z = 200.0f + 0.5f * travelled;
        PatchLodView view;
        view.position = {
            x, data->heightGrid.getInterpolatedHeight(x / 1024.0f, z / 1024.0f) + kTerrainBenchEyeHeight, z};
        view.nearClip = 0.3f;
        view.fieldOfView = 60.0f;
        view.pixelHeight = 720.0f;
        return view;
    }

    // One frame's work; returns the triangles drawn.
    int64_t frame(const PatchLodView& view) {
        renderer->chooseNodes(view, 0, kTerrainBenchPixelError, 1000.0f);
        renderer->fixCracksFromRoot();
        renderer->updateMeshes();
        const PatchLodNode* root = renderer->root();
        return root != nullptr ? drawNode(root->x, root->z, root->level) : 0;
    }

    // What the draws of the nodes under (x, z, level) do, reached as the queue reaches them (through the
    // split nodes down to the drawn ones): new vertices where marked, the index list of the edge mask.
    int64_t drawNode(int32_t x, int32_t z, int32_t level) {
        PatchLodNode& node = renderer->nodes[static_cast<size_t>(renderer->nodeIndex(x, z, level))];
        if (node.state == kPatchSplit && level > 0) {
            return drawNode(2 * x, 2 * z, level - 1) + drawNode(2 * x + 1, 2 * z, level - 1) +
                   drawNode(2 * x, 2 * z + 1, level - 1) + drawNode(2 * x + 1, 2 * z + 1, level - 1);
        }
        if (node.state != kPatchDrawn) {
            return 0;
        }
        if ((node.flags & kPatchRebuildVertices) != 0) {
            fillPatchVertices(data->heightGrid, node.x, node.z, node.level, renderer.get(), vertices.data());
            benchmark::DoNotOptimize(vertices.data());
        }
        int32_t count = 0;
        const uint16_t* indices = getPatchIndices(node.edgeMask, count);
        benchmark::DoNotOptimize(indices);
        node.flags = static_cast<uint8_t>(node.flags & ~(kPatchRebuildVertices | kPatchRebuildIndices));
        // A patch is one triangle strip: its triangles, the degenerate joins included.
        return count > 2 ? count - 2 : 0;
    }

    TerrainDataAsset* data = nullptr;
    std::unique_ptr<PatchLodRenderer> renderer;
    std::vector<TerrainPatchVertex> vertices = std::vector<TerrainPatchVertex>(kPatchVertexCount);
};

void BM_TerrainMovingAgainstStillCamera(benchmark::State& state) {
    TerrainBench bench;
    double moving = 0.0;
    double still = 0.0;
    int64_t triangles = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        double start = terrainBenchSeconds();
        for (int f = 0; f < kTerrainBenchFrames; ++f) {
            triangles += bench.frame(bench.viewAt(f));
        }
        moving += terrainBenchSeconds() - start;
        const PatchLodView held = bench.viewAt(kTerrainBenchFrames);
        bench.frame(held);
        start = terrainBenchSeconds();
        for (int f = 0; f < kTerrainBenchFrames; ++f) {
            benchmark::DoNotOptimize(bench.frame(held));
        }
        still += terrainBenchSeconds() - start;
        frames += kTerrainBenchFrames;
    }
    const auto n = static_cast<double>(frames);
    state.counters["moving_us_per_frame"] = 1.0e6 * moving / n;
    state.counters["still_us_per_frame"] = 1.0e6 * still / n;
    state.counters["still_over_moving"] = moving > 0.0 ? still / moving : 0.0;
    state.counters["triangles_per_frame"] = static_cast<double>(triangles) / n;
    state.counters["triangles_over_full_grid"] =
        static_cast<double>(triangles) / n / kTerrainBenchFullTriangles;
}
BENCHMARK(BM_TerrainMovingAgainstStillCamera)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace vireo

BENCHMARK_MAIN();
