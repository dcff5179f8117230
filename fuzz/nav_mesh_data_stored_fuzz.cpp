// libFuzzer entry point for the stored form of a navigation mesh asset: reads the input as the asset's
// stream (either byte order) through a block list with small pages, builds its mesh from the tile set it
// holds, then asks it for a path, its corners, a ray, a nearest point and edge, and its triangles.
// Whatever the bytes (counts past the data, a tile set that is truncated, damaged or of the wrong byte
// order), the read ends with an asset that has a checked mesh or none, and every query answers without
// reading outside the tiles. The seeds are an asset over a floor of 2 x 2 tiles with a height source, in
// both byte orders, an input that once made its queries hang and a floor bent at a damaged corner.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "navigation/mesh/NavMeshDataAsset.h"
#include "support/NavTileWriter.h"

#include <limits>
#include <utility>
#include <vector>

namespace vireo {
namespace {

void navDataFuzzExercise(NavMeshDataAsset& asset) {
    asset.createNavMesh();
    const NavCostFilter filter;
    NavPathResult path;
    const Vector3 from{0.5f, 0.0f, 0.5f};
    const Vector3 to{7.5f, 0.0f, 7.5f};
    if (asset.planPath(path, from, to, filter) > 0) {
        Vector3 corners[16];
        asset.buildCornerPathOf(path, corners, 16);
    }
    NavSurfaceHit hit;
    asset.castSurfaceRay(hit, from, to, filter);
    asset.findNearestSurfacePoint(hit, to, filter, 2.0f);
    asset.findNearestBoundaryEdge(hit, from, filter);
    NavMeshTriangles triangles;
    asset.triangulate(triangles);
}

// The asset of a set of tiles whose first tile gives the query extents; with height sources.
DynamicArray<uint8_t> navDataFuzzSeed(const test::NavTestGrid& grid,
                                      const std::vector<std::pair<int, int>>& tiles, uint8_t selector) {
    const bool reversed = (selector & 1) != 0;
    std::vector<test::NavTestSetEntry> entries;
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Slots of 2 tile bits and 6 polygon bits, salt 1.
        const uint32_t ref = (1u << 8) | (static_cast<uint32_t>(i) << 6);
        entries.push_back(
            {ref, test::writeNavTile(grid.makeTile(tiles[i].first, tiles[i].second), reversed)});
    }
    const std::vector<uint8_t> set = test::writeNavTileSet(grid.tiling(4, 64), entries, reversed);
    NavMeshDataAsset stored(kMemLabelObject, kCreateRegistered);
    for (uint8_t byte : set) {
        stored.tileSetData.pushBack(byte);
    }
    NavHeightSource source;
    source.position = Vector3{1.0f, 0.0f, 1.0f};
    stored.heightSources.pushBack(source);
    return fuzzStoredObjectSeed(stored, static_cast<uint8_t>(selector | 0x20u),
                                reversed ? kTransferSwapBytes : 0);
}

// An input that once made queries hang: an agent wide enough for its query box to span the 10^10 empty
// cells between two tiles far apart (the nearest-polygon search of every path walked them); and a floor
// whose path bends at a corner of no height (a height that is not a number), where the corner path's
// funnel restarted at the same portal, filling the corners with repeats of it.
void navDataFuzzWriteFindingSeeds(FuzzSeeds& seeds) {
    test::NavTestGrid wide;
    wide.agentRadius = 1.0e9f;
    seeds.add("finding-wide-agent-far-tiles", navDataFuzzSeed(wide, {{0, 0}, {100000, 100000}}, 0));
    test::NavTestGrid bent;
    bent.holes = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}};
    bent.height = [](float x, float z) {
        return x == 7.0f && z == 1.0f ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
    };
    seeds.add("corner-of-no-height", navDataFuzzSeed(bent, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 0));
}

void navDataFuzzWriteSeeds(FuzzSeeds& seeds) {
    navDataFuzzWriteFindingSeeds(seeds);
    const test::NavTestGrid grid;
    for (uint8_t selector : {0, 1}) {
        const bool reversed = selector != 0;
        std::vector<test::NavTestSetEntry> entries;
        const int tiles[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            // Slots of 2 tile bits and 6 polygon bits, salt 1.
            const uint32_t ref = (1u << 8) | (static_cast<uint32_t>(i) << 6);
            entries.push_back({ref, test::writeNavTile(grid.makeTile(tiles[i][0], tiles[i][1]), reversed)});
        }
        const std::vector<uint8_t> set = test::writeNavTileSet(grid.tiling(4, 64), entries, reversed);
        NavMeshDataAsset stored(kMemLabelObject, kCreateRegistered);
        for (uint8_t byte : set) {
            stored.tileSetData.pushBack(byte);
        }
        NavHeightSource source;
        source.position = Vector3{1.0f, 0.0f, 1.0f};
        stored.heightSources.pushBack(source);
        seeds.add(reversed ? "floor-swapped" : "floor",
                  fuzzStoredObjectSeed(stored, static_cast<uint8_t>(selector | 0x20u),
                                       reversed ? kTransferSwapBytes : 0));
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::navDataFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bits 4-7 the page size.
    NavMeshDataAsset asset(kMemLabelObject, kCreateRegistered);
    fuzzReadStoredObject(asset, data, size);
    navDataFuzzExercise(asset);
    return 0;
}
