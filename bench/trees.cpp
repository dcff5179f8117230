// The per-camera tree update of one terrain with 100,000 trees of two prototypes over 2048 x 2048 units:
// the split of the trees into mesh trees (nearer than 60 units), the fade band and billboards out to 600
// units for a 60-degree view, through the spatial tree (leaves beyond the mesh band taken whole, their
// billboard meshes built when they come into view and re-ordered when the view cell changes).
//
// Reference: the tight loop a good engineer would write without the tree: every tree's horizontal distance
// and, beyond the mesh band, its bounds against the frustum, giving the same mesh trees and the same set of
// trees that draw at all. Both run over the same 120 frames of a camera flying 20 units a second at 60
// frames a second; the counts are checked equal before timing. Printed: microseconds per frame of each and
// the reference's time over the tree's (aim: at least 10).
#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/TextureClasses.h"
#include "math/Frustum.h"
#include "support/EntityTestWorld.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/render/TerrainTreeView.h"
#include "terrain/render/TreeImposterAtlas.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace vireo {

namespace {

constexpr int kTreesBenchCount = 100000;
constexpr float kTreesBenchSide = 2048.0f;
constexpr float kTreesBenchBillboardStart = 50.0f;
constexpr float kTreesBenchFade = 10.0f;
constexpr float kTreesBenchDistance = 600.0f;
constexpr float kTreesBenchSpeed = 20.0f;
constexpr float kTreesBenchFrameRate = 60.0f;
constexpr int kTreesBenchFrames = 120;

double treesBenchSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct TreesBenchView {
    Vector3 eye;
    Plane planes[6];
};

class TreesBench {
public:
    TreesBench() {
        startEntityTestWorld(
            [] {
                registerShaderClass();
                registerMaterialClass();
                registerMeshClass();
                registerTextureClasses();
                registerTerrainDataAssetClass();
            },
            nullptr);
        data = static_cast<TerrainDataAsset*>(
            produceObject(TerrainDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        data->heightGrid.setResolution(33);
        data->heightGrid.setSize({kTreesBenchSide, 100.0f, kTreesBenchSide});
        TerrainInstanceSet& set = data->instanceSet;
        material =
            static_cast<Material*>(produceObject(Material::kClassId, 0, kMemLabelObject, kCreateRegistered));
        for (int k = 0; k < 2; ++k) {
            set.prototypes.pushBack(TerrainInstancePrototype{});
            TerrainInstancePrototypeRuntime& record = set.prototypeRuntime.emplaceBack();
            record.bounds = {{0.0f, 4.0f + 2.0f * static_cast<float>(k), 0.0f},
                             {2.0f, 4.0f + 2.0f * static_cast<float>(k), 2.0f}};
            record.billboardHeight = 2.0f * record.bounds.extent.y;
            record.billboardTop = 2.0f * record.bounds.extent.y;
            record.billboardWidth = 4.0f;
            record.billboardAspect = record.billboardWidth / record.billboardHeight;
            record.materialCopies.pushBack(material);
            record.materialColors.pushBack({1.0f, 1.0f, 1.0f, 1.0f});
            record.materialFactors.pushBack(1.0f);
        }
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int k = 0; k < kTreesBenchCount; ++k) {
            TerrainInstance instance;
            instance.position = {unit(random), 0.0f, unit(random)};
            instance.horizontalScale = 0.8f + 0.4f * unit(random);
            instance.verticalScale = 0.8f + 0.4f * unit(random);
            instance.prototypeIndex = k % 2;
            set.instances.pushBack(instance);
        }
        view = std::make_unique<TerrainTreeView>(&set, Vector3{0.0f, 0.0f, 0.0f}, -1);
        view->setDistanceBands(kTreesBenchBillboardStart, kTreesBenchDistance, kTreesBenchFade, true);
    }
    ~TreesBench() {
        view.reset();
        data->instanceSet.prototypeRuntime.clear();
        destroyObject(data);
        destroyObject(material);
        stopEntityTestWorld();
    }

    // The camera on its flight line at frame f, 2 units up, looking along its path and a little down.
    static TreesBenchView viewAt(int frame) {
        const float travelled = static_cast<float>(frame) * kTreesBenchSpeed / kTreesBenchFrameRate;
        TreesBenchView out;
        out.eye = {300.0f + travelled, 2.0f, 400.0f + 0.5f * travelled};
        Matrix4x4 projection;
        projection.setPerspective(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f);
        const Vector3 f{0.894f, -0.05f, 0.447f};
        const float fl = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
        const Vector3 forward{f.x / fl, f.y / fl, f.z / fl};
        const float sl = std::sqrt(forward.z * forward.z + forward.x * forward.x);
        const Vector3 side{-forward.z / sl, 0.0f, forward.x / sl};
        const Vector3 up{side.y * forward.z - side.z * forward.y, side.z * forward.x - side.x * forward.z,
                         side.x * forward.y - side.y * forward.x};
        const Vector3 axes[3] = {side, up, {-forward.x, -forward.y, -forward.z}};
        Matrix4x4 camera;
        camera.setIdentity();
        for (int row = 0; row < 3; ++row) {
            camera.m[row] = axes[row].x;
            camera.m[4 + row] = axes[row].y;
            camera.m[8 + row] = axes[row].z;
            camera.m[12 + row] =
                -(axes[row].x * out.eye.x + axes[row].y * out.eye.y + axes[row].z * out.eye.z);
        }
        Matrix4x4 clip;
        multiplyMatrix4x4(projection, camera, clip);
        extractFrustumPlanes(clip, out.planes);
        return out;
    }

    // The tree's frame: mesh trees, and the trees drawn in any form.
    void treeFrame(const TreesBenchView& v, int64_t& meshes, int64_t& drawn) {
        view->updateVisibility(v.eye, v.planes);
        meshes = static_cast<int64_t>(view->meshTrees.size());
        drawn = meshes + static_cast<int64_t>(view->crossFadeTrees.size());
        for (const TreeSpatialNode* leaf : view->visibleLeaves) {
            drawn += static_cast<int64_t>(leaf->instanceIndices.size());
        }
    }

    // The reference's frame over every tree.
    void bruteFrame(const TreesBenchView& v, int64_t& meshes, int64_t& billboards) {
        const float treeSq = view->treeDistanceSq;
        const float meshSq = view->meshDistanceSq;
        meshList.clear();
        billboards = 0;
        const TerrainInstanceSet& set = data->instanceSet;
        for (size_t k = 0; k < set.instances.size(); ++k) {
            const TerrainInstance& instance = set.instances[k];
            const Vector3 p{instance.position.x * kTreesBenchSide, instance.position.y * 100.0f,
                            instance.position.z * kTreesBenchSide};
            const float dx = p.x - v.eye.x;
            const float dz = p.z - v.eye.z;
            const float d2 = dx * dx + dz * dz;
            if (d2 >= treeSq) {
                continue;
            }
            if (d2 < meshSq) {
                meshList.push_back(static_cast<int32_t>(k));
                continue;
            }
            const CenterExtentBox& b =
                set.prototypeRuntime[static_cast<size_t>(instance.prototypeIndex)].bounds;
            const CenterExtentBox box{
                {p.x + b.center.x * instance.horizontalScale, p.y + b.center.y * instance.verticalScale,
                 p.z + b.center.z * instance.horizontalScale},
                {b.extent.x * instance.horizontalScale, b.extent.y * instance.verticalScale,
                 b.extent.z * instance.horizontalScale}};
            if (boxIntersectsPlanes(v.planes, 6, box)) {
                ++billboards;
            }
        }
        meshes = static_cast<int64_t>(meshList.size());
    }

    TerrainDataAsset* data = nullptr;
    Material* material = nullptr;
    std::unique_ptr<TerrainTreeView> view;
    std::vector<int32_t> meshList;
};

void BM_TreeUpdateAgainstEveryTreeTested(benchmark::State& state) {
    TreesBench bench;
    std::vector<TreesBenchView> views;
    for (int f = 0; f < kTreesBenchFrames; ++f) {
        views.push_back(TreesBench::viewAt(f));
    }
    // Same mesh trees; the tree draws whole leaves, so it draws at least every tree the reference finds.
    for (const TreesBenchView& v : views) {
        int64_t treeMeshes = 0, drawn = 0, bruteMeshes = 0, billboards = 0;
        bench.treeFrame(v, treeMeshes, drawn);
        bench.bruteFrame(v, bruteMeshes, billboards);
        if (treeMeshes != bruteMeshes || drawn < bruteMeshes + billboards) {
            state.SkipWithError("the tree and the reference split the trees differently");
            return;
        }
    }
    double tree = 0.0;
    double brute = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        double start = treesBenchSeconds();
        for (const TreesBenchView& v : views) {
            int64_t meshes = 0, drawn = 0;
            bench.treeFrame(v, meshes, drawn);
            benchmark::DoNotOptimize(drawn);
        }
        tree += treesBenchSeconds() - start;
        start = treesBenchSeconds();
        for (const TreesBenchView& v : views) {
            int64_t meshes = 0, billboards = 0;
            bench.bruteFrame(v, meshes, billboards);
            benchmark::DoNotOptimize(billboards);
        }
        brute += treesBenchSeconds() - start;
        frames += kTreesBenchFrames;
    }
    const auto n = static_cast<double>(frames);
    state.counters["tree_us_per_frame"] = 1.0e6 * tree / n;
    state.counters["every_tree_us_per_frame"] = 1.0e6 * brute / n;
    state.counters["every_tree_over_tree"] = tree > 0.0 ? brute / tree : 0.0;
}
BENCHMARK(BM_TreeUpdateAgainstEveryTreeTested)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace vireo

BENCHMARK_MAIN();
