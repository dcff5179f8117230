// libFuzzer entry point for a navigation mesh's stored tile set: the input is the set, in either byte
// order. A set of the other order is converted on an exactly sized copy; the set is loaded into a mesh,
// and a mesh that loads answers nearest-polygon queries around its tiles, a path search between the
// polygons found with the corner path through it, and a ray and a slide from the start. Damaged sets must
// be refused or queried without reading or writing outside the set's copy and the mesh's own blobs.
// The seeds are floors of two by two tiles with holes, a ramp and an off-mesh link across a gap, written
// by the tests' tile writer in both byte orders, and a set of a denormal tile size with a far tile.
#include "FuzzSupport.h"

#include "navigation/mesh/NavMesh.h"
#include "navigation/mesh/NavMeshSearch.h"
#include "support/NavTileWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo {
namespace {

// A denormal tile width and depth with one tile a hundred thousand tiles from the others: every coordinate of
// the queries becomes the coordinate limit, and their boxes once spanned 10^10 empty cells between the tiles.
void navFuzzWriteFarTileSeed(FuzzSeeds& seeds) {
    test::NavTestGrid grid;
    grid.cellsPerTile = 3;
    const int tiles[3][2] = {{0, 0}, {1, 0}, {100000, 100000}};
    std::vector<test::NavTestSetEntry> entries;
    for (uint32_t i = 0; i < 3; ++i) {
        entries.push_back(
            {(1u << 6) | (i << 4), test::writeNavTile(grid.makeTile(tiles[i][0], tiles[i][1]))});
    }
    NavMeshTiling tiling = grid.tiling(4, 16);
    tiling.tileWidth = std::numeric_limits<float>::denorm_min();
    tiling.tileHeight = std::numeric_limits<float>::denorm_min();
    const std::vector<uint8_t> set = test::writeNavTileSet(tiling, entries);
    seeds.add("finding-denormal-tile-size-far-tile", set.data(), set.size());
}

void navFuzzWriteSeeds(FuzzSeeds& seeds) {
    test::NavTestGrid grid;
    grid.cellsPerTile = 3;
    grid.height = [](float x, float) { return x > 3.0f ? 0.2f * (x - 3.0f) : 0.0f; };
    grid.holes = {{1, 1}, {2, 4}, {2, 5}};
    const test::NavTestOffMeshLink link{grid.cellCentre(1, 4), grid.cellCentre(3, 4), 0.5f, true};
    for (bool reversed : {false, true}) {
        std::vector<test::NavTestSetEntry> entries;
        const int tiles[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (uint32_t i = 0; i < 4; ++i) {
            std::vector<test::NavTestOffMeshLink> links;
            if (i == 2) {
                links.push_back(link);
                links.back().side = 0; // its end lies in the tile to the east
            }
            const test::NavTestTile tile = grid.makeTile(tiles[i][0], tiles[i][1], links);
            // Salt 1 above two tile bits and four polygon bits.
            entries.push_back({(1u << 6) | (i << 4), test::writeNavTile(tile, reversed)});
        }
        const std::vector<uint8_t> set = test::writeNavTileSet(grid.tiling(4, 16), entries, reversed);
        seeds.add(reversed ? "floor-2x2-swapped" : "floor-2x2", set.data(), set.size());
    }
    navFuzzWriteFarTileSeed(seeds);
}

void navFuzzQueries(const NavMesh& mesh) {
    NavMeshSearch* query = createNavMeshSearch(&mesh, 512);
    if (query == nullptr) {
        return;
    }
    const NavCostFilter filter;
    const Vector3 extents{2.0f, 4.0f, 2.0f};
    const Vector3& origin = mesh.origin();
    const float w = mesh.tileWidth();
    const float h = mesh.tileHeight();
    const Vector3 startPoint{origin.x + 0.3f * w, origin.y, origin.z + 0.3f * h};
    const Vector3 endPoint{origin.x + 1.7f * w, origin.y, origin.z + 1.6f * h};
    NavPolygonRef startRef = 0, endRef = 0;
    Vector3 start{}, end{};
    query->nearestPolygon(startPoint, extents, filter, startRef, start);
    query->nearestPolygon(endPoint, extents, filter, endRef, end);
    if (startRef != 0 && endRef != 0 &&
        navSucceeded(query->beginPathSearch(startRef, endRef, start, end, filter))) {
        query->continuePathSearch(2000, nullptr);
        NavPolygonRef path[64];
        int count = 0;
        if (navSucceeded(query->endPathSearch(path, count, 64)) && count > 0) {
            if (count > 64) {
                __builtin_trap(); // a path never exceeds its buffer
            }
            Vector3 corners[16];
            uint8_t flags[16];
            NavPolygonRef refs[16];
            int cornerCount = 0;
            query->buildCornerPath(start, end, path, count, corners, flags, refs, cornerCount, 16);
            if (cornerCount > 16) {
                __builtin_trap();
            }
        }
    }
    if (startRef != 0) {
        float t = 0;
        Vector3 hit{}, normal{};
        NavPolygonRef visited[16];
        int visitedCount = 0;
        query->castRayThroughPolygons(startRef, start, end, filter, t, hit, normal, visited, &visitedCount,
                                      16);
        Vector3 moved{};
        query->slideAlongSurface(startRef, start, end, filter, moved, visited, visitedCount, 16);
        uint32_t wallFlags = 0;
        query->nearestWall(startRef, start, filter, wallFlags, normal, hit);
    }
    destroyNavMeshSearch(query);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::navFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    // An exactly sized copy from the C allocator, whose blocks the address sanitizer guards (the engine's
    // pools have no red zones): the converter works in place, and reads past the end are caught.
    uint8_t* set = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    std::memcpy(set, data, size);
    uint32_t magic = 0;
    if (size >= 4) {
        std::memcpy(&magic, set, 4);
    }
    if (magic != __builtin_bswap32(kNavTileSetMagic) || convertTileSetByteOrder(set, size)) {
        NavMesh* mesh = createNavMesh();
        if (mesh != nullptr && navSucceeded(mesh->loadTileSet(set, size)) && mesh->tileCount() > 0) {
            navFuzzQueries(*mesh);
        }
        destroyNavMesh(mesh);
    }
    std::free(set);
    return 0;
}
