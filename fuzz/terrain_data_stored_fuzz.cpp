// libFuzzer entry point for the stored form of a terrain data asset: reads the input as the asset's
// stream (either byte order) through a block list with small pages, then uses what came out: heights
// sampled and edited, a patch renderer choosing and fixing its patches from two camera positions, and the
// asset woken with small textures. Whatever the bytes (counts past the data, a patch resolution of 0,
// levels of 27 and more, huge resolutions, instances of missing prototypes), the read must end with a
// grid whose tables fit its size and every count inside its bounds, and nothing may crash, hang or size
// an allocation by a damaged count. The seeds are filled assets in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureClasses.h"
#include "serialize/TransferFlags.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainModule.h"
#include "terrain/render/PatchLodRenderer.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vireo {
namespace {

// Textures made for a fuzzed asset stay this small, and assets with more layers are not woken: the work
// an input causes stays bounded by its size.
constexpr int32_t kTerrainFuzzTextureResolution = 32;
constexpr size_t kTerrainFuzzMostLayers = 16;

[[noreturn]] void terrainFuzzFail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void terrainFuzzCheckRead(const TerrainDataAsset& data) {
    const TerrainHeightGrid& grid = data.heightGrid;
    if (grid.isEmpty()) {
        if (!grid.heights.empty()) {
            terrainFuzzFail("an empty grid kept samples");
        }
    } else {
        const size_t samples = static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height);
        if (grid.width != grid.height || grid.width > kHeightGridMaxResolution || grid.levels < 0 ||
            grid.levels > kHeightGridMaxLevels ||
            grid.width != (kHeightGridPatchIntervals << grid.levels) + 1) {
            terrainFuzzFail("a grid shape outside its bounds after the read");
        }
        const auto patches = static_cast<size_t>(heightGridPatchCount(grid.levels));
        if (grid.heights.size() != samples || grid.patchErrors.size() != patches ||
            grid.patchHeightRanges.size() != 2 * patches) {
            terrainFuzzFail("grid tables of the wrong sizes after the read");
        }
        if (!(grid.scale.x > 0.0f) || !(grid.scale.z > 0.0f)) {
            terrainFuzzFail("a grid scale that is not positive after the read");
        }
    }
    const TerrainTextureLayers& layers = data.textureLayers;
    if (layers.weightTextureResolution < kTerrainMinTextureResolution ||
        layers.weightTextureResolution > kTerrainMaxTextureResolution ||
        layers.baseTextureResolution < kTerrainMinTextureResolution ||
        layers.baseTextureResolution > kTerrainMaxTextureResolution) {
        terrainFuzzFail("a texture resolution outside its bounds after the read");
    }
    for (const TerrainInstance& instance : data.instanceSet.instances) {
        if (instance.prototypeIndex < 0 ||
            static_cast<size_t>(instance.prototypeIndex) >= data.instanceSet.prototypes.size()) {
            terrainFuzzFail("an instance of a missing prototype after the read");
        }
    }
}

void terrainFuzzUse(TerrainDataAsset& data) {
    TerrainHeightGrid& grid = data.heightGrid;
    if (grid.isEmpty()) {
        return;
    }
    (void)grid.getInterpolatedHeight(0.5f, 0.25f);
    (void)grid.getInterpolatedNormal(0.75f, 1.0f);
    const float values[4] = {0.1f, 0.9f, -1.0f, 2.0f};
    grid.setHeights(grid.width - 1, grid.height - 1, 2, 2, values, false);
    grid.setHeights(-1, 0, 2, 2, values, true);
    DynamicArray<int32_t> changed;
    grid.resolvePendingErrors(changed);
    PatchLodRenderer renderer(data.getInstanceId(), {0.0f, 0.0f, 0.0f}, -1);
    renderer.rebuild();
    for (const Vector3& position : {Vector3{0.0f, 2.0f, 0.0f}, Vector3{1.0e4f, 50.0f, -3.0f}}) {
        PatchLodView view;
        view.position = position;
        view.pixelHeight = 480.0f;
        renderer.chooseNodes(view, 0, 5.0f, 100.0f);
        renderer.fixCracksFromRoot();
        renderer.updateMeshes();
    }
}

void terrainFuzzWake(TerrainDataAsset& data) {
    TerrainTextureLayers& layers = data.textureLayers;
    if (layers.layers.size() > kTerrainFuzzMostLayers) {
        return;
    }
    layers.weightTextureResolution = std::min(layers.weightTextureResolution, kTerrainFuzzTextureResolution);
    layers.baseTextureResolution = std::min(layers.baseTextureResolution, kTerrainFuzzTextureResolution);
    data.awake(0);
}

TerrainDataAsset* terrainFuzzAsset() {
    return static_cast<TerrainDataAsset*>(
        produceObject(TerrainDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
}

void terrainFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (int32_t resolution : {17, 33, 65}) {
        TerrainDataAsset* data = terrainFuzzAsset();
        TerrainHeightGrid& grid = data->heightGrid;
        grid.setResolution(resolution);
        grid.setSize({64.0f, 10.0f, 48.0f});
        DynamicArray<float> heights;
        for (int32_t k = 0; k < resolution * resolution; ++k) {
            heights.pushBack(static_cast<float>((k * 37) % 101) / 100.0f);
        }
        grid.setHeights(0, 0, resolution, resolution, heights.data(), false);
        for (int32_t k = 0; k < 2; ++k) {
            TerrainTextureLayer layer;
            layer.tileSize = {5.0f + static_cast<float>(k), 5.0f};
            data->textureLayers.layers.pushBack(layer);
        }
        data->textureLayers.weightTextureResolution = 16;
        data->textureLayers.baseTextureResolution = 16;
        TerrainDetailLayers& detail = data->detailLayers;
        detail.patchCount = 1;
        detail.patchResolution = 8;
        TerrainDetailPrototype prototype;
        detail.prototypes.pushBack(prototype);
        TerrainDetailPatch patch;
        patch.layerIds.pushBack(0);
        patch.counts.resize(64, 2);
        detail.patches.pushBack(patch);
        data->instanceSet.prototypes.pushBack(TerrainInstancePrototype{ObjectReference{}, 1.0f});
        TerrainInstance instance;
        instance.position = {0.25f, 0.5f, 0.75f};
        data->instanceSet.instances.pushBack(instance);
        for (uint8_t swapped : {0, 1}) {
            const DynamicArray<uint8_t> out = fuzzStoredObjectSeed(
                *data, static_cast<uint8_t>(swapped | 0x20u), swapped != 0 ? kTransferSwapBytes : 0);
            char name[32];
            std::snprintf(name, sizeof(name), "grid-%d-%u", static_cast<int>(resolution), swapped);
            seeds.add(name, out);
        }
        destroyObject(data);
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    setGraphicsDevice(createNullGraphicsDevice());
    createClassRegistry();
    createObjectEventCallbackPool();
    registerEntityClass();
    registerComponentClass();
    registerTransformClass();
    registerShaderClass();
    registerMaterialClass();
    registerTextureClasses();
    registerTerrainModuleClasses();
    runClassRegistrationCallbacks();
    initializeMessageSystem();
    runClassInitCallbacks();
    finalizeMessageHandlers();
    createEntityLists();
    fuzzWriteSeedsWhenAsked(terrainFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 18)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bits 4-7 the page size.
    TerrainDataAsset* asset = terrainFuzzAsset();
    fuzzReadStoredObject(*asset, data, size);
    terrainFuzzCheckRead(*asset);
    terrainFuzzUse(*asset);
    terrainFuzzWake(*asset);
    destroyObject(asset);
    // The weight textures are assets of their own: they go with the input.
    DynamicArray<Object*> textures;
    findObjectsOfClass(Texture2D::kClassId, &textures, false);
    for (Object* texture : textures) {
        destroyObject(texture);
    }
    return 0;
}
