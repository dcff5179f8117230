#pragma once
// Meshes the navigation tests share: grids of tiles written by NavTileWriter, loaded through a tile set
// in either byte order, and the mesh that owns them.

#include "../support/NavTileWriter.h"

#include "navigation/mesh/NavMesh.h"
#include "navigation/mesh/NavMeshSearch.h"

#include <gtest/gtest.h>

#include <memory>

namespace vireo::test {

struct NavMeshDeleter {
    void operator()(NavMesh* mesh) const { destroyNavMesh(mesh); }
};
using NavMeshHandle = std::unique_ptr<NavMesh, NavMeshDeleter>;
struct NavSearchDeleter {
    void operator()(NavMeshSearch* query) const { destroyNavMeshSearch(query); }
};
using NavSearchHandle = std::unique_ptr<NavMeshSearch, NavSearchDeleter>;

struct NavTestTilePlan {
    int tx;
    int ty;
    std::vector<NavTestOffMeshLink> links;
};

// The set of the grid's tiles, each entry with the reference of slot i (salt 1).
inline std::vector<uint8_t> navTestTileSet(const NavTestGrid& grid, const std::vector<NavTestTilePlan>& plans,
                                           int32_t slots, int32_t polygonsPerTile, bool reversed) {
    const NavMeshTiling tiling = grid.tiling(slots, polygonsPerTile);
    // Reference bits as the mesh computes them, for the stored tile references.
    int tileBits = 1;
    while ((1 << tileBits) < slots) {
        ++tileBits;
    }
    int polygonBits = 0;
    while ((1 << polygonBits) < polygonsPerTile) {
        ++polygonBits;
    }
    std::vector<NavTestSetEntry> entries;
    for (size_t i = 0; i < plans.size(); ++i) {
        const uint32_t ref = (1u << (tileBits + polygonBits)) | (static_cast<uint32_t>(i) << polygonBits);
        entries.push_back(
            {ref, writeNavTile(grid.makeTile(plans[i].tx, plans[i].ty, plans[i].links), reversed)});
    }
    return writeNavTileSet(tiling, entries, reversed);
}

inline NavMeshHandle navTestLoad(std::vector<uint8_t> set) {
    NavMeshHandle mesh(createNavMesh());
    EXPECT_TRUE(navSucceeded(mesh->loadTileSet(set.data(), set.size())));
    return mesh;
}

inline NavMeshHandle navTestMesh(const NavTestGrid& grid, const std::vector<NavTestTilePlan>& plans,
                                 int32_t polygonsPerTile = 64) {
    return navTestLoad(
        navTestTileSet(grid, plans, static_cast<int32_t>(plans.size()), polygonsPerTile, false));
}

} // namespace vireo::test
