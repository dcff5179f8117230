#pragma once
// The tile pools behind the Direct3D 11 device's tiled textures: one pool buffer per tiled texture, keyed by
// TextureId. Every tile of a new texture shows pool tile 0 (the shared default tile) until it is written; a
// written tile gets a pool tile of its own (a released one first, else the next), the pool doubling when it
// is full; a tile written with no data goes back. Levels below the standard mip count are written tile by
// tile, the packed levels whole.

#include "core/containers/DynamicArray.h"
#include "core/containers/TreeMap.h"
#include "gfx/device/GraphicsDevice.h"
#include "host/ComHolder.h"

#include <cstdint>

namespace vireo {

namespace host {
class ID3D11Buffer;
class ID3D11Resource;
} // namespace host

// A fresh pool holds 16 tiles of 64 KiB.
inline constexpr uint32_t kD3D11TilePoolInitialTiles = 16;
inline constexpr uint32_t kD3D11TilePoolInitialBytes = 1048576;
// The mapped-tile entry every record starts with (it matches no tile).
inline constexpr uint32_t kD3D11TileUnmappedY = 0xFFFFFFFFu;

struct D3D11MappedTile {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t mip = 0;
    uint32_t tileIndex = 0;
};
static_assert(sizeof(D3D11MappedTile) == 16, "a mapped-tile entry is 16 bytes");

struct TilePoolRecord {
    host::ComHolder<host::ID3D11Buffer> pool;
    uint32_t capacity = kD3D11TilePoolInitialTiles;
    uint32_t highestIndex = 0;
    uint32_t standardMips = 0;
    int32_t engineFormat = 0;
    uint32_t dxgiFormat = 0;
    uint32_t tileWidth = 1;
    uint32_t tileHeight = 1;
    DynamicArray<uint32_t> freeTiles = DynamicArray<uint32_t>(kMemLabelGfxDevice);
    DynamicArray<D3D11MappedTile> mappedTiles = DynamicArray<D3D11MappedTile>(kMemLabelGfxDevice);
};

class D3D11TilePools {
public:
    D3D11TilePools() = default;
    ~D3D11TilePools();
    D3D11TilePools(const D3D11TilePools&) = delete;
    D3D11TilePools& operator=(const D3D11TilePools&) = delete;

    // The texture's pool, every tile mapped to pool tile 0; writes the tile's width and height in texels
    // ((1, 1) for a null texture). A pool that cannot be made is logged and leaves a record without one.
    void createTilePool(TextureId id, host::ID3D11Resource* texture, int32_t engineFormat,
                        uint32_t dxgiFormat, int32_t outTileSize[2]);
    // Unmaps every tile of the texture (when given), releases the pool and forgets the id.
    void releaseTilePool(TextureId id, host::ID3D11Resource* texture);
    // Writes one tile (rows rowPitch bytes apart, dataSize bytes in all); null data gives the tile back.
    // An id without a pool, a tile outside the texture or data shorter than the tile is reported and
    // ignored.
    void updateTile(TextureId id, host::ID3D11Resource* texture, int32_t x, int32_t y, int32_t mip,
                    const void* data, int32_t dataSize, int32_t rowPitch);
    void destroyAllTilePools();

    const TilePoolRecord* findPool(TextureId id) const;

private:
    bool mapTile(TilePoolRecord& record, host::ID3D11Resource* texture, const D3D11MappedTile& tile,
                 bool release);
    void writeTile(TilePoolRecord& record, host::ID3D11Resource* texture, const D3D11MappedTile& tile,
                   const uint8_t* data, int32_t rowPitch);
    TreeMap<TextureId, TilePoolRecord> m_pools;
};

} // namespace vireo
