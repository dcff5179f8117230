#pragma once
// Meshes the navigation tests share: grids of tiles written by NavTileWriter, loaded through a tile set
// in either byte order, and the mesh that owns them.

#include "../support/NavTileWriter.h"

#include "navigation/mesh/NavMesh.h"
#include "navigation/mesh/NavMeshSearch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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

// Bytes in storage of exactly their size from the C allocator, which the address sanitizer guards: the
// engine's own allocator (and so operator new) serves blocks from its pools without red zones.
class NavExactBytes {
public:
    NavExactBytes(const uint8_t* bytes, size_t size)
        : m_data(static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1))) {
        std::memcpy(m_data, bytes, size);
    }
    ~NavExactBytes() { std::free(m_data); }
    NavExactBytes(const NavExactBytes&) = delete;
    NavExactBytes& operator=(const NavExactBytes&) = delete;
    uint8_t* data() { return m_data; }

private:
    uint8_t* m_data;
};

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
