// Tiled resources of the immediate context: tile mappings, tile writes and pool resizing. The drawing half
// keeps a tiled texture's storage whole, so the mappings are applied by content: a tile pool keeps the bytes
// of each of its 64 KiB tiles, a tiled texture the pool tile each of its tiles shows, and every tile whose
// mapping or pool tile changes is written into the texture again (an unmapped tile as zeros). Tiles of the
// packed levels (smaller than one tile) are written straight into the texture as before.
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/d3d11/D3D11GlDevice.h"
#include "host/d3d11/D3D11HostInternal.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "host/d3d11/D3D11Resources.h"

#include <cstring>

namespace vireo::host {

namespace {

// What an unmapped tile, or a pool tile never written, shows.
const uint8_t kTiledZeroTile[kD3D11TileSizeInBytes] = {};

// The region's tiles by their index across the resource, in the order the mapping ranges take them; false
// when one lies outside the resource. A null start is the whole resource.
bool tiledRegionTiles(const D3D11_TEXTURE2D_DESC& desc, const D3D11TileLayout& layout,
                      const D3D11_TILED_RESOURCE_COORDINATE* start, const D3D11_TILE_REGION_SIZE* size,
                      DynamicArray<uint32_t>& out) {
    // The region size is ignored here. The list is every index from 0 to totalTiles - 1, so it
    // takes in the packed levels' tiles as well.
    if (start == nullptr) {
        for (uint32_t i = 0; i < layout.totalTiles; ++i) {
            out.pushBack(i);
        }
        return true;
    }
    // Subresources count level by level inside each array slice: with 4 levels, subresource 9 is
    // level 1 of slice 2. Z must be 0 because the texture is two-dimensional.
    if (start->Subresource >= desc.MipLevels * desc.ArraySize || start->Z != 0) {
        return false;
    }
    const uint32_t level = start->Subresource % desc.MipLevels;
    if (level >= layout.packed.NumStandardMips) {
        // A packed level's tiles count from the packed block's first tile.
        const uint32_t slice = start->Subresource / desc.MipLevels;
        // The packed start plus the packed count serves as one slice's tile total. With 20
        // standard tiles and 1 packed tile per slice, slice 2 begins at 42 and its packed tile is
        // 42 + 20 = 62. Y plays no part for a packed level.
        const uint32_t first =
            slice * (layout.packed.StartTileIndexInOverallResource + layout.packed.NumTilesForPackedMips) +
            layout.packed.StartTileIndexInOverallResource + start->X;
        const uint32_t count = size != nullptr && size->bUseBox == 0 ? size->NumTiles : 1;
        // The count is compared with what is left after first, since first + count could wrap in
        // 32 bits. The earlier test on first keeps that subtraction from going below zero.
        if (count == 0 || first >= layout.totalTiles || count > layout.totalTiles - first) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            out.pushBack(first + i);
        }
        return true;
    }
    const D3D11_SUBRESOURCE_TILING tiling = d3d11SubresourceTiling(desc, layout, start->Subresource);
    if (size != nullptr && size->bUseBox != 0) {
        // The order of these tests matters: each size is checked against the level before it is
        // subtracted from it, so neither difference can go negative. An empty box is refused, not
        // treated as an empty list.
        if (size->Width == 0 || size->Height == 0 || size->Depth != 1 || size->Width > tiling.WidthInTiles ||
            start->X > tiling.WidthInTiles - size->Width || size->Height > tiling.HeightInTiles ||
            start->Y > static_cast<uint32_t>(tiling.HeightInTiles - size->Height)) {
            return false;
        }
        // The box is walked row by row, and callers pair ranges and data with tiles in this order.
        // In a level 4 tiles wide that starts at index 10, a 2 by 2 box at (1, 1) gives 15, 16,
        // 19, 20.
        for (uint32_t y = 0; y < size->Height; ++y) {
            for (uint32_t x = 0; x < size->Width; ++x) {
                out.pushBack(tiling.StartTileIndexInOverallResource + (start->Y + y) * tiling.WidthInTiles +
                             start->X + x);
            }
        }
        return true;
    }
    if (start->X >= tiling.WidthInTiles || start->Y >= tiling.HeightInTiles) {
        return false;
    }
    // NumTiles tiles in index order from the start.
    const uint32_t first = tiling.StartTileIndexInOverallResource + start->Y * tiling.WidthInTiles + start->X;
    // Without a box the run wraps at the level's right edge: from (2, 1) in a level 4 tiles wide
    // starting at index 0, five tiles are 6, 7, 8, 9, 10. It may run on into the next subresource,
    // since only the resource's total bounds it. No size means one tile.
    const uint32_t count = size != nullptr ? size->NumTiles : 1;
    if (count == 0 || first >= layout.totalTiles || count > layout.totalTiles - first) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        out.pushBack(first + i);
    }
    return true;
}

// Where a standard tile lies: its level, layer and texel box (cut at the level's edges); false for a tile
// of the packed levels.
bool tiledTileBox(const D3D11_TEXTURE2D_DESC& desc, const D3D11TileLayout& layout, uint32_t index,
                  D3D11SubresourceLayout* where, D3D11_BOX* box) {
    const uint32_t subresources = desc.MipLevels * desc.ArraySize;
    for (uint32_t s = 0; s < subresources; ++s) {
        // Packed levels are passed over, so an index in the packed block matches nothing and the
        // search ends in false.
        if (s % desc.MipLevels >= layout.packed.NumStandardMips) {
            continue;
        }
        const D3D11_SUBRESOURCE_TILING tiling = d3d11SubresourceTiling(desc, layout, s);
        const uint32_t count = tiling.WidthInTiles * tiling.HeightInTiles;
        if (index < tiling.StartTileIndexInOverallResource ||
            index - tiling.StartTileIndexInOverallResource >= count) {
            continue;
        }
        const uint32_t local = index - tiling.StartTileIndexInOverallResource;
        *where = d3d11Texture2DSubresource(desc, s);
        // The local index becomes a column and a row of the tile grid. In a 300 by 200 level with
        // 128 by 128 tiles, 3 across, local tile 5 is column 2, row 1: its box starts at (256,
        // 128) and is cut from (384, 256) to (300, 200).
        const uint32_t x0 = (local % tiling.WidthInTiles) * layout.shape.WidthInTexels;
        const uint32_t y0 = (local / tiling.WidthInTiles) * layout.shape.HeightInTexels;
        const uint32_t x1 = x0 + layout.shape.WidthInTexels;
        const uint32_t y1 = y0 + layout.shape.HeightInTexels;
        *box = D3D11_BOX{
            x0, y0, 0, x1 < where->width ? x1 : where->width, y1 < where->height ? y1 : where->height, 1};
        return true;
    }
    return false;
}

// The result is never null and always has a whole tile of readable bytes, so the caller needs no
// case for unmapped tiles. Pool storage grows only when tiles are written, hence an index past the
// array's end is a valid tile that reads as zeros.
const uint8_t* tiledPoolTileBytes(const ID3D11Buffer* pool, uint32_t poolTile) {
    if (pool == nullptr || poolTile == kD3D11TileUnmapped || poolTile >= pool->poolTiles.size() ||
        pool->poolTiles[poolTile] == nullptr) {
        return kTiledZeroTile;
    }
    return pool->poolTiles[poolTile];
}

// Writes the tile's pool bytes (zeros when unmapped) into the texture.
void tiledRefreshTile(ID3D11Texture2D* texture, const D3D11TileLayout& layout, uint32_t index) {
    // With no current GL context or no GL texture, nothing is written, though the mapping itself
    // stays recorded by the caller. A packed tile also stops here, because it has no texel box.
    D3D11GlDevice* gl = texture->device() != nullptr ? texture->device()->gl() : nullptr;
    D3D11SubresourceLayout where{};
    D3D11_BOX box{};
    if (gl == nullptr || texture->glTexture == 0 || !gl->makeCurrent() ||
        !tiledTileBox(texture->desc(), layout, index, &where, &box)) {
        return;
    }
    const uint32_t mapped =
        index < texture->tileMappings.size() ? texture->tileMappings[index] : kD3D11TileUnmapped;
    // The row pitch is that of a full tile even when the box was cut at the level's edge, because
    // the pool keeps every tile at full width. With tiles of 128 texels at 4 bytes, rows are 512
    // bytes apart even if only 44 texels of each are used.
    gl->writeTexture(texture->glTexture, texture->glTarget, texture->desc().Format, where.level, where.layer,
                     box, tiledPoolTileBytes(texture->tilePool, mapped),
                     d3d11RowPitch(texture->desc().Format, layout.shape.WidthInTexels), 0);
}

// Must run before the mappings are indexed by tile. Afterwards there is one entry per tile of the
// resource, and entries added here start unmapped.
void tiledEnsureMappings(ID3D11Texture2D* texture, const D3D11TileLayout& layout) {
    if (texture->tileMappings.size() != layout.totalTiles) {
        texture->tileMappings.resize(layout.totalTiles, kD3D11TileUnmapped);
    }
}

// Points the texture at the pool (a reference moved over); a new pool leaves every earlier mapping unmapped.
void tiledUsePool(ID3D11Texture2D* texture, const D3D11TileLayout& layout, ID3D11Buffer* pool,
                  DynamicArray<uint8_t>& changed) {
    // A null pool keeps the current pool and its mappings, so a call that only unmaps or skips
    // tiles need not name one.
    if (pool == nullptr || pool == texture->tilePool) {
        return;
    }
    for (uint32_t i = 0; i < texture->tileMappings.size(); ++i) {
        // Resetting first matters when old and new pool use the same tile number. A tile on old
        // tile 5 that is then mapped to new tile 5 would otherwise compare equal and keep showing
        // the old pool's bytes. `changed` must already hold an entry for every mapping.
        if (texture->tileMappings[i] != kD3D11TileUnmapped) {
            texture->tileMappings[i] = kD3D11TileUnmapped;
            changed[i] = 1;
        }
    }
    texture->tilePool = ComHolder<ID3D11Buffer>::share(pool);
    (void)layout;
}

// The old path for the packed levels: each tile's rows written where the region starts.
void tiledWritePacked(ID3D11Texture2D* texture, const D3D11TileLayout& layout,
                      const D3D11_TILED_RESOURCE_COORDINATE& start, const D3D11_TILE_REGION_SIZE& size,
                      const uint8_t* bytes) {
    D3D11GlDevice* gl = texture->device()->gl();
    if (gl == nullptr || texture->glTexture == 0 || !gl->makeCurrent()) {
        return;
    }
    const D3D11SubresourceLayout where = d3d11Texture2DSubresource(texture->desc(), start.Subresource);
    const uint32_t tiles = size.bUseBox != 0 ? size.Width : size.NumTiles;
    for (uint32_t tx = 0; tx < tiles; ++tx) {
        // The sum is widened to 64 bits before the multiplication, so a large X cannot wrap round
        // to a position inside the level.
        const uint64_t x0 = static_cast<uint64_t>(start.X + tx) * layout.shape.WidthInTexels;
        // A tile wholly right of the level is skipped but still uses up its 64 KiB of the source,
        // since the source offset follows tx and not the number of tiles written.
        if (x0 >= where.width) {
            continue;
        }
        const uint64_t x1 = x0 + layout.shape.WidthInTexels;
        const uint32_t y1 =
            layout.shape.HeightInTexels < where.height ? layout.shape.HeightInTexels : where.height;
        const D3D11_BOX box{static_cast<uint32_t>(x0),
                            0,
                            0,
                            static_cast<uint32_t>(x1 < where.width ? x1 : where.width),
                            y1,
                            1};
        gl->writeTexture(texture->glTexture, texture->glTarget, texture->desc().Format, where.level,
                         where.layer, box, bytes + static_cast<size_t>(tx) * kD3D11TileSizeInBytes,
                         d3d11RowPitch(texture->desc().Format, layout.shape.WidthInTexels), 0);
    }
}

} // namespace

// Works in two phases: regions and ranges are fully checked before any mapping changes, so a
// refused call leaves the texture as it was. Then the ranges are laid over the flat tile list, and
// the tiles marked as changed are rewritten together at the end.
HRESULT ID3D11DeviceContext2::UpdateTileMappings(ID3D11Resource* tiledResource, UINT regionCount,
                                                 const D3D11_TILED_RESOURCE_COORDINATE* regionStarts,
                                                 const D3D11_TILE_REGION_SIZE* regionSizes,
                                                 ID3D11Buffer* tilePool, UINT rangeCount,
                                                 const UINT* rangeFlags, const UINT* tilePoolStartOffsets,
                                                 const UINT* rangeTileCounts, UINT flags) {
    constexpr D3D11Call kCall = D3D11Call::UpdateTileMappings;
    // Null region starts are accepted only with a single region, which then means the whole
    // resource. Several ranges need explicit counts, as there is no other way to divide the tiles
    // among them.
    if (device() == nullptr || tiledResource == nullptr || !ownChild(tiledResource) ||
        tiledResource->objectKind() != D3D11ObjectKind::Texture2D ||
        (tiledResource->miscFlags() & D3D11_RESOURCE_MISC_TILED) == 0 ||
        (tilePool != nullptr &&
         (!ownChild(tilePool) || (tilePool->miscFlags() & D3D11_RESOURCE_MISC_TILE_POOL) == 0)) ||
        (regionCount > 0 && regionStarts == nullptr && regionCount != 1) ||
        (flags & ~D3D11_TILE_MAPPING_NO_OVERWRITE) != 0 || (rangeCount > 1 && rangeTileCounts == nullptr)) {
        return d3d11Refuse(kCall);
    }
    auto* texture = static_cast<ID3D11Texture2D*>(tiledResource);
    const D3D11TileLayout layout = d3d11TileLayout(texture->desc());
    DynamicArray<uint32_t> tiles(kMemLabelTemp);
    // The regions are joined into one list in call order. A tile named by two regions appears
    // twice, and the later range entry decides its mapping.
    for (UINT r = 0; r < regionCount; ++r) {
        if (!tiledRegionTiles(texture->desc(), layout, regionStarts != nullptr ? &regionStarts[r] : nullptr,
                              regionSizes != nullptr ? &regionSizes[r] : nullptr, tiles)) {
            return d3d11Refuse(kCall);
        }
    }
    // Every range must name pool tiles that exist, unless it unmaps or skips; a range without a count
    // covers every tile of the regions.
    const uint64_t poolTiles = tilePool != nullptr ? tilePool->tilePoolSize / kD3D11TileSizeInBytes : 0;
    for (UINT i = 0; i < rangeCount; ++i) {
        const UINT rangeFlag = rangeFlags != nullptr ? rangeFlags[i] : 0;
        if ((rangeFlag & (D3D11_TILE_RANGE_NULL | D3D11_TILE_RANGE_SKIP)) != 0) {
            continue;
        }
        const UINT start = tilePoolStartOffsets != nullptr ? tilePoolStartOffsets[i] : 0;
        // A range that reuses a single tile needs just that one pool tile, however many tiles it
        // covers. The sum below is made in 64 bits so that a start near the 32-bit limit cannot
        // wrap and pass.
        const uint64_t count = (rangeFlag & D3D11_TILE_RANGE_REUSE_SINGLE_TILE) != 0 ? 1
                               : rangeTileCounts != nullptr                          ? rangeTileCounts[i]
                                                                                     : tiles.size();
        if (tilePool == nullptr || static_cast<uint64_t>(start) + count > poolTiles) {
            return d3d11Refuse(kCall);
        }
    }
    HRESULT injected = S_OK;
    // An injected failure is taken after validation but before the first change of state, so it
    // too leaves the mappings and the pool untouched.
    if (d3d11TakeInjectedFailure(kCall, &injected)) {
        return d3d11Record(kCall, injected);
    }
    // The mappings are sized first, because switching the pool marks entries of `changed` by
    // mapping index, and both arrays must have totalTiles entries by then.
    tiledEnsureMappings(texture, layout);
    DynamicArray<uint8_t> changed(kMemLabelTemp);
    changed.resize(layout.totalTiles, 0);
    tiledUsePool(texture, layout, tilePool, changed);
    size_t next = 0;
    // `next` runs across range and region borders alike. With regions of 3 and 2 tiles and ranges
    // of 4 and 1, the first range takes the whole first region and one tile of the second. Tiles
    // left over when the ranges end keep their mapping.
    for (UINT i = 0; i < rangeCount && next < tiles.size(); ++i) {
        const UINT rangeFlag = rangeFlags != nullptr ? rangeFlags[i] : 0;
        const UINT start = tilePoolStartOffsets != nullptr ? tilePoolStartOffsets[i] : 0;
        const size_t count = rangeTileCounts != nullptr ? rangeTileCounts[i] : tiles.size();
        for (size_t k = 0; k < count && next < tiles.size(); ++k) {
            const uint32_t tile = tiles[next++];
            // A skipped tile has already advanced `next`, so later ranges still line up with their
            // tiles.
            if ((rangeFlag & D3D11_TILE_RANGE_SKIP) != 0) {
                continue;
            }
            // Unmapping wins over reuse when both flags are set. For a start of 8 and three tiles,
            // a plain range gives 8, 9, 10 and a reusing one gives 8, 8, 8.
            const uint32_t poolTile = (rangeFlag & D3D11_TILE_RANGE_NULL) != 0 ? kD3D11TileUnmapped
                                      : (rangeFlag & D3D11_TILE_RANGE_REUSE_SINGLE_TILE) != 0
                                          ? start
                                          : start + static_cast<uint32_t>(k);
            if (texture->tileMappings[tile] != poolTile) {
                texture->tileMappings[tile] = poolTile;
                changed[tile] = 1;
            }
        }
    }
    // Refreshing waits until all ranges are applied, so a tile touched several times is written
    // once, with its final mapping and from the new pool.
    for (uint32_t i = 0; i < layout.totalTiles; ++i) {
        if (changed[i] != 0) {
            tiledRefreshTile(texture, layout, i);
        }
    }
    return d3d11Record(kCall, S_OK, false, regionCount, rangeCount);
}

// Standard tiles go through the pool, so tiles of this texture that share a pool tile stay alike.
// Packed levels bypass the pool. The source holds one 64 KiB block per tile, in the region's
// order.
void ID3D11DeviceContext2::UpdateTiles(ID3D11Resource* tiledResource,
                                       const D3D11_TILED_RESOURCE_COORDINATE* regionStart,
                                       const D3D11_TILE_REGION_SIZE* regionSize, const void* data,
                                       UINT flags) {
    constexpr D3D11Call kCall = D3D11Call::UpdateTiles;
    if (device() == nullptr || tiledResource == nullptr || regionStart == nullptr || regionSize == nullptr ||
        data == nullptr || !ownChild(tiledResource) ||
        tiledResource->objectKind() != D3D11ObjectKind::Texture2D ||
        (tiledResource->miscFlags() & D3D11_RESOURCE_MISC_TILED) == 0 || flags > 7) {
        d3d11Refuse(kCall);
        return;
    }
    auto* texture = static_cast<ID3D11Texture2D*>(tiledResource);
    const D3D11TileLayout layout = d3d11TileLayout(texture->desc());
    DynamicArray<uint32_t> tiles(kMemLabelTemp);
    if (!tiledRegionTiles(texture->desc(), layout, regionStart, regionSize, tiles)) {
        d3d11Refuse(kCall);
        return;
    }
    d3d11Record(kCall, S_OK, false, regionStart->X, regionStart->Y, regionStart->Subresource);
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (regionStart->Subresource % texture->desc().MipLevels >= layout.packed.NumStandardMips) {
        tiledWritePacked(texture, layout, *regionStart, *regionSize, bytes);
        return;
    }
    // Each tile's bytes go to the pool tile it shows (a tile that shows none drops them); then every tile
    // of the texture that shows a written pool tile is written again.
    tiledEnsureMappings(texture, layout);
    ID3D11Buffer* pool = texture->tilePool;
    DynamicArray<uint8_t> written(kMemLabelTemp);
    for (size_t k = 0; k < tiles.size(); ++k) {
        const uint32_t poolTile = texture->tileMappings[tiles[k]];
        // A tile without a pool tile is passed over, yet k still advances, so the following tiles
        // read their own blocks of the source.
        if (pool == nullptr || poolTile == kD3D11TileUnmapped ||
            poolTile >= pool->tilePoolSize / kD3D11TileSizeInBytes) {
            continue;
        }
        // Pool storage is made on first write: the array grows just far enough for this index, and
        // the new entries stay null, which reads as zeros.
        if (pool->poolTiles.size() <= poolTile) {
            pool->poolTiles.resize(poolTile + 1, nullptr);
        }
        uint8_t*& storage = pool->poolTiles[poolTile];
        if (storage == nullptr) {
            storage =
                static_cast<uint8_t*>(allocateLabeled(kD3D11TileSizeInBytes, kDefaultMemoryAlignment,
                                                      kMemLabelHostD3D11, kAllocMayFail, __FILE__, __LINE__));
            // If memory runs out, this tile's data is dropped and it is not marked as written; the
            // remaining tiles are still handled.
            if (storage == nullptr) {
                continue;
            }
        }
        std::memcpy(storage, bytes + k * kD3D11TileSizeInBytes, kD3D11TileSizeInBytes);
        if (written.size() <= poolTile) {
            written.resize(poolTile + 1, 0);
        }
        written[poolTile] = 1;
    }
    // A second pass is needed because tiles outside the region may show a written pool tile. If
    // tiles 2 and 7 both map to pool tile 4, updating tile 2 rewrites both. It also lets the last
    // write win when the region holds both.
    for (uint32_t i = 0; i < texture->tileMappings.size(); ++i) {
        const uint32_t poolTile = texture->tileMappings[i];
        if (poolTile != kD3D11TileUnmapped && poolTile < written.size() && written[poolTile] != 0) {
            tiledRefreshTile(texture, layout, i);
        }
    }
}

// The new size must be a whole number of tiles, no smaller than the present size and at most 2^32
// bytes, which is 65536 tiles of 64 KiB.
HRESULT ID3D11DeviceContext2::ResizeTilePool(ID3D11Buffer* tilePool, uint64_t newSize) {
    constexpr D3D11Call kCall = D3D11Call::ResizeTilePool;
    if (device() == nullptr || tilePool == nullptr || !ownChild(tilePool) ||
        (tilePool->miscFlags() & D3D11_RESOURCE_MISC_TILE_POOL) == 0 ||
        newSize % kD3D11TileSizeInBytes != 0 || newSize < tilePool->tilePoolSize ||
        newSize > (static_cast<uint64_t>(1) << 32)) {
        return d3d11Refuse(kCall);
    }
    HRESULT injected = S_OK;
    if (d3d11TakeInjectedFailure(kCall, &injected)) {
        return d3d11Record(kCall, injected);
    }
    // Only the size changes. Existing tile bytes and mappings stay valid, and storage for the
    // added tiles is allocated when UpdateTiles first writes them.
    tilePool->tilePoolSize = newSize;
    return d3d11Record(kCall, S_OK, false, static_cast<uint32_t>(newSize / kD3D11TileSizeInBytes));
}

// Does nothing: the tile calls above issue their texture writes before they return and queue no
// work here.
void ID3D11DeviceContext2::TiledResourceBarrier(ID3D11DeviceChild*, ID3D11DeviceChild*) {}

} // namespace vireo::host
