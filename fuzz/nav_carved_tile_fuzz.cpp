// libFuzzer entry point for carving stored navigation tiles: the input is a native-order tile set. A set
// that loads has every tile cut by obstacles at fixed places (its centre, a corner, turned and across its
// side), and each carved tile swapped in, restored from the set and carved again. Whatever the stored
// vertices, polygons, detail meshes and off-mesh links hold, carving must neither read nor write outside
// the tiles' blobs and the carver's own arrays (the mesh checks every carved tile whole before it takes it).
// The seeds are floors of two by two tiles with holes, a ramp and off-mesh links, written by the tests' tile
// writer.
#include "FuzzSupport.h"

#include "navigation/mesh/NavCarvedTile.h"
#include "navigation/mesh/NavMesh.h"
#include "support/NavTileWriter.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

void carvedFuzzWriteSeeds(FuzzSeeds& seeds) {
    test::NavTestGrid grid;
    grid.cellsPerTile = 3;
    grid.height = [](float x, float) { return x > 3.0f ? 0.2f * (x - 3.0f) : 0.0f; };
    grid.holes = {{1, 1}, {2, 4}, {2, 5}};
    for (bool noDetail : {false, true}) {
        grid.noDetailMeshes = noDetail;
        std::vector<test::NavTestSetEntry> entries;
        const int tiles[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (uint32_t i = 0; i < 4; ++i) {
            std::vector<test::NavTestOffMeshLink> links;
            if (i == 1) {
                links.push_back({grid.cellCentre(3, 0), grid.cellCentre(5, 2), 0.5f, true});
                links.push_back({grid.cellCentre(4, 1), grid.cellCentre(5, 1), 0.5f, false});
            }
            const test::NavTestTile tile = grid.makeTile(tiles[i][0], tiles[i][1], links);
            // Salt 1 above two tile bits and five polygon bits.
            entries.push_back({(1u << 7) | (i << 5), test::writeNavTile(tile)});
        }
        const std::vector<uint8_t> set = test::writeNavTileSet(grid.tiling(4, 32), entries);
        seeds.add(noDetail ? "floor-2x2-no-detail" : "floor-2x2", set.data(), set.size());
    }
}

// Obstacles at the tile's centre, near its lowest corner, turned, and across its high x side.
void carvedFuzzCarveTile(NavMesh& mesh, NavMeshTile* tile) {
    const NavMeshTileHeader& header = *tile->header;
    const Vector3 lo = header.boundsMin;
    const Vector3 hi = header.boundsMax;
    const Vector3 centre = (lo + hi) * 0.5f;
    const Vector3 places[4] = {centre, lo + (hi - lo) * 0.2f, centre + (hi - centre) * 0.4f,
                               Vector3{hi.x, centre.y, centre.z}};
    const float turns[4] = {0.0f, 0.3f, 0.785f, 0.0f};
    Matrix4x4 matrices[4];
    Vector3 halfExtents[4];
    Vector3 bounds[8];
    for (int i = 0; i < 4; ++i) {
        const Quaternion rotation{0, std::sin(turns[i] / 2), 0, std::cos(turns[i] / 2)};
        matrices[i].setTranslationRotation(places[i], rotation);
        halfExtents[i] = Vector3{0.4f, 1.0f, 0.3f};
        // Generous world bounds: the box turned any way stays inside.
        bounds[2 * i] = places[i] - Vector3{0.6f, 1.0f, 0.6f};
        bounds[2 * i + 1] = places[i] + Vector3{0.6f, 1.0f, 0.6f};
    }
    carveTile(tile, mesh, 4, matrices, halfExtents, bounds);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::carvedFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    // An exactly sized copy from the C allocator, whose blocks the address sanitizer guards.
    uint8_t* set = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    std::memcpy(set, data, size);
    NavMesh* mesh = createNavMesh();
    if (mesh != nullptr && navSucceeded(mesh->loadTileSet(set, size))) {
        for (int32_t i = 0; i < mesh->tileSlotCount(); ++i) {
            NavMeshTile* tile = mesh->tileAt(i);
            if (tile->header == nullptr) {
                continue;
            }
            carvedFuzzCarveTile(*mesh, tile);
            mesh->reloadTileFromSet(set, size, i);
            if (tile->header != nullptr) {
                carvedFuzzCarveTile(*mesh, tile);
            }
        }
    }
    destroyNavMesh(mesh);
    std::free(set);
    return 0;
}
