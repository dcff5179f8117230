// Tiled textures and their tile pools on the Direct3D 11 device over the host layer: a fresh pool holds 16
// tiles and doubles when the sixteenth new tile is written, a tile written twice is mapped once and written
// twice, a released tile's pool index goes to the next new tile, packed levels are written whole, and a
// tile outside its level, short data or an id without a pool is reported and ignored; a released tile shows
// zeros again while the tiles beside it keep theirs.
#include "gfx/images/TextureFormat.h"
#include "support/D3D11DeviceFixture.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

using namespace host;

// BadTileWritesAreReportedAndIgnored uses the id after this one as an id without a pool, so
// nothing in the fixture may create a tiled texture under it.
constexpr TextureId kTiledId = 4242;
// Level 0 is 8 by 8 tiles, so a tile is 128 texels on a side. Halving 1024 down to 1 gives the 11
// levels that SetUp asks for.
constexpr int32_t kTextureSide = 1024;

// Creates a new tiled texture for each test, so the capacity, the highest index and the mapped
// tiles start from the same state whatever ran before.
class D3D11TilePoolTest : public D3D11DeviceFixture {
protected:
    void SetUp() override {
        D3D11DeviceFixture::SetUp();
        if (device == nullptr) {
            return;
        }
        device->createTiledTexture(tileSize, kTiledId, kTextureSide, kTextureSide, kTextureFormatR8G8B8A8, 11,
                                   nullptr);
        // The tests dereference pool() unchecked. A fatal failure in SetUp keeps the test body
        // from running, so these two checks guard them all.
        ASSERT_NE(pool(), nullptr);
        ASSERT_NE(pool()->pool, nullptr);
        // 64 KiB of 32-bit texels.
        ASSERT_EQ(tileSize[0] * tileSize[1] * 4, 65536);
        // With every byte 0x5A a written texel reads back as 0x5A5A5A5A whatever the channel
        // order, and cannot be taken for the zeros of an unmapped tile.
        tile.assign(static_cast<size_t>(tileSize[0]) * tileSize[1] * 4, 0x5A);
    }
    void TearDown() override {
        if (device != nullptr) {
            device->deleteTexture(kTiledId);
            EXPECT_EQ(pool(), nullptr) << "the pool goes with its texture";
        }
        D3D11DeviceFixture::TearDown();
    }
    const TilePoolRecord* pool() { return device->getTilePools().findPool(kTiledId); }
    // x and y count tiles, not texels: write(7, 1) is the last tile of the second row. They are
    // signed so that a test can pass -1.
    void write(int32_t x, int32_t y, int32_t mip = 0) {
        device->uploadTextureTile(kTiledId, x, y, mip, tile.data(), static_cast<int32_t>(tile.size()),
                                  tileSize[0] * 4);
    }
    // Returns the pool index that level 0's tile (x, y) is mapped to, or 0 when it has none. Zero
    // can mean "not mapped" because written tiles take indices from 1 up. Entries marked with
    // kD3D11TileUnmappedY belong to released tiles and never match.
    uint32_t indexOf(uint32_t x, uint32_t y) {
        for (const D3D11MappedTile& entry : pool()->mappedTiles) {
            if (entry.x == x && entry.y == y && entry.mip == 0 && entry.y != kD3D11TileUnmappedY) {
                return entry.tileIndex;
            }
        }
        return 0;
    }
    // The first texel of tile (x, y) of level 0 as read back.
    uint32_t firstTexel(uint32_t x, uint32_t y) {
        // The CPU reads through a staging texture of a single texel, into which the wanted texel
        // is copied first.
        const D3D11_TEXTURE2D_DESC desc{
            1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0};
        ID3D11Texture2D* staging = nullptr;
        if (getD3D11Device()->CreateTexture2D(&desc, nullptr, &staging) != S_OK) {
            // Differs from both values the tests expect, 0 and 0x5A5A5A5A, so a failed creation or
            // mapping fails the comparison instead of passing as an empty tile.
            return 0xDEADBEEFu;
        }
        const uint32_t left = x * static_cast<uint32_t>(tileSize[0]);
        const uint32_t top = y * static_cast<uint32_t>(tileSize[1]);
        // The right, bottom and back edges are exclusive. For tile (1, 0) with 128-texel tiles the
        // box runs from (128, 0) to (129, 1), one texel.
        const D3D11_BOX box{left, top, 0, left + 1, top + 1, 1};
        context->CopySubresourceRegion(
            staging, 0, 0, 0, 0, static_cast<ID3D11Resource*>(device->getNativeTexture(kTiledId)), 0, &box);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        uint32_t value = 0xDEADBEEFu;
        if (context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped) == S_OK) {
            std::memcpy(&value, mapped.pData, 4);
            context->Unmap(staging, 0);
        }
        staging->Release();
        return value;
    }
    int32_t tileSize[2] = {};
    std::vector<uint8_t> tile;
};

TEST_F(D3D11TilePoolTest, AReleasedTileShowsZerosAgainWhileItsNeighboursKeepTheirTexels) {
    write(0, 0);
    write(1, 0);
    EXPECT_EQ(firstTexel(0, 0), 0x5A5A5A5Au);
    EXPECT_EQ(firstTexel(1, 0), 0x5A5A5A5Au);
    EXPECT_EQ(firstTexel(2, 0), 0u) << "a tile never written shows the empty pool tile";
    // Null data with size 0 is the request to release the tile.
    device->uploadTextureTile(kTiledId, 0, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(firstTexel(0, 0), 0u);
    EXPECT_EQ(firstTexel(1, 0), 0x5A5A5A5Au);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

// Indices start at 1, so fifteen tiles take 1 to 15 and still fit a capacity of 16. The sixteenth
// needs index 16, which is past the end, and the pool grows to 32.
TEST_F(D3D11TilePoolTest, AFreshPoolDoublesAtTheSixteenthNewTile) {
    EXPECT_EQ(pool()->capacity, kD3D11TilePoolInitialTiles);
    // The layer's counters also hold the calls made before this point, so the tests compare
    // differences from a starting value.
    const uint64_t resizes = d3d11CallCount(D3D11Call::ResizeTilePool);
    for (int32_t i = 0; i < 15; ++i) {
        // Fills row 0 and the first seven tiles of row 1: i = 14 gives tile (6, 1). That leaves
        // (7, 1) as the sixteenth.
        write(i % 8, i / 8);
    }
    EXPECT_EQ(pool()->capacity, 16u);
    EXPECT_EQ(d3d11CallCount(D3D11Call::ResizeTilePool) - resizes, 0u);
    write(7, 1);
    EXPECT_EQ(pool()->capacity, 32u);
    EXPECT_EQ(d3d11CallCount(D3D11Call::ResizeTilePool) - resizes, 1u);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11TilePoolTest, ATileWrittenTwiceIsMappedOnceAndWrittenTwice) {
    const uint64_t mappings = d3d11CallCount(D3D11Call::UpdateTileMappings);
    const uint64_t writes = d3d11CallCount(D3D11Call::UpdateTiles);
    write(2, 3);
    write(2, 3);
    EXPECT_EQ(d3d11CallCount(D3D11Call::UpdateTileMappings) - mappings, 1u);
    EXPECT_EQ(d3d11CallCount(D3D11Call::UpdateTiles) - writes, 2u);
    // The second write found the existing mapping and took no new index.
    EXPECT_EQ(pool()->highestIndex, 1u);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11TilePoolTest, AReleasedTilesIndexGoesToTheNextNewTile) {
    write(0, 0);
    write(1, 0);
    const uint32_t released = indexOf(0, 0);
    ASSERT_NE(released, 0u);
    device->uploadTextureTile(kTiledId, 0, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(indexOf(0, 0), 0u) << "the tile is unmapped";
    write(5, 5);
    EXPECT_EQ(indexOf(5, 5), released);
    // The first two tiles took 1 and 2. Tile (5, 5) reused the freed index, so the highest stays
    // at 2 rather than moving to 3.
    EXPECT_EQ(pool()->highestIndex, 2u);
    // Releasing a tile that was never written does nothing.
    const uint64_t mappings = d3d11CallCount(D3D11Call::UpdateTileMappings);
    device->uploadTextureTile(kTiledId, 6, 6, 0, nullptr, 0, 0);
    EXPECT_EQ(d3d11CallCount(D3D11Call::UpdateTileMappings) - mappings, 0u);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11TilePoolTest, APackedLevelIsWrittenWholeWithoutTiles) {
    // standardMips counts the levels made of whole tiles, so as a level number it names the first
    // packed one. The bounds below make sure that such a level exists among the 11.
    const uint32_t packedMip = pool()->standardMips;
    ASSERT_GT(packedMip, 0u);
    ASSERT_LT(packedMip, 11u);
    // If four levels are standard, for example, the packed level's side is 1024 >> 4 = 64 texels.
    const int32_t side = kTextureSide >> packedMip;
    std::vector<uint8_t> level(static_cast<size_t>(side) * side * 4, 0x33);
    const uint64_t writes = d3d11CallCount(D3D11Call::UpdateTiles);
    const uint64_t updates = d3d11CallCount(D3D11Call::UpdateSubresource);
    device->uploadTextureTile(kTiledId, 0, 0, static_cast<int32_t>(packedMip), level.data(),
                              static_cast<int32_t>(level.size()), side * 4);
    EXPECT_EQ(d3d11CallCount(D3D11Call::UpdateTiles) - writes, 0u);
    // The level goes through a single UpdateSubresource call, and UpdateTiles is not used for it.
    EXPECT_EQ(d3d11CallCount(D3D11Call::UpdateSubresource) - updates, 1u);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11TilePoolTest, BadTileWritesAreReportedAndIgnored) {
    ReportCapture reports;
    const uint64_t writes = d3d11CallCount(D3D11Call::UpdateTiles);
    write(8, 0); // one past the 8 tiles of a row
    write(-1, 0);
    // One byte less than the tile's rows need at this pitch.
    device->uploadTextureTile(kTiledId, 0, 0, 0, tile.data(), static_cast<int32_t>(tile.size()) - 1,
                              tileSize[0] * 4);
    device->uploadTextureTile(kTiledId + 1, 0, 0, 0, tile.data(), static_cast<int32_t>(tile.size()),
                              tileSize[0] * 4);
    EXPECT_EQ(reports.count(), 4u);
    EXPECT_EQ(d3d11CallCount(D3D11Call::UpdateTiles) - writes, 0u);
    // The bad writes were turned away before any of them took a pool index.
    EXPECT_EQ(pool()->highestIndex, 0u);
}

} // namespace

} // namespace vireo

namespace vireo {

namespace {

TEST_F(D3D11TilePoolTest, AWrittenTileHoldsItsTexelsAtItsPlaceInTheLevel) {
    const uint32_t width = static_cast<uint32_t>(tileSize[0]);
    const uint32_t height = static_cast<uint32_t>(tileSize[1]);
    // Each texel's word is its index in the tile, rows packed with 16 bytes of padding after each.
    const int32_t pitch = static_cast<int32_t>(width * 4 + 16);
    // The padding reads as 0xFFFFFFFF, a value no texel index reaches, so rows read with the wrong
    // pitch show up as wrong texels.
    std::vector<uint8_t> padded(static_cast<size_t>(pitch) * height, 0xFF);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // With 128-texel rows, texel (3, 2) holds 2 * 128 + 3 = 259. Since all values differ,
            // a shifted or swapped row is noticed.
            const uint32_t value = y * width + x;
            std::memcpy(&padded[static_cast<size_t>(y) * pitch + x * 4], &value, 4);
        }
    }
    device->uploadTextureTile(kTiledId, 2, 1, 0, padded.data(), static_cast<int32_t>(padded.size()), pitch);
    const D3D11_TEXTURE2D_DESC desc{width,
                                    height,
                                    1,
                                    1,
                                    DXGI_FORMAT_R8G8B8A8_UNORM,
                                    {1, 0},
                                    D3D11_USAGE_STAGING,
                                    0,
                                    D3D11_CPU_ACCESS_READ,
                                    0};
    ID3D11Texture2D* staging = nullptr;
    ASSERT_EQ(getD3D11Device()->CreateTexture2D(&desc, nullptr, &staging), S_OK);
    // Tile (2, 1) of level 0: with 128-texel tiles, x from 256 to 384 and y from 128 to 256, end
    // edges excluded.
    const D3D11_BOX box{2 * width, height, 0, 3 * width, 2 * height, 1};
    context->CopySubresourceRegion(staging, 0, 0, 0, 0,
                                   static_cast<ID3D11Resource*>(device->getNativeTexture(kTiledId)), 0, &box);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    // Mismatches are counted and checked once, so a misplaced tile gives one failure instead of
    // thousands.
    int wrong = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t value = 0;
            // Rows of the mapped texture are RowPitch bytes apart, which may be more than width *
            // 4.
            std::memcpy(&value, static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch + x * 4, 4);
            wrong += value != y * width + x ? 1 : 0;
        }
    }
    context->Unmap(staging, 0);
    staging->Release();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

} // namespace

} // namespace vireo
