// Tile pools of the Direct3D 11 device's tiled textures: the pool buffer and its growth, the mapping of
// single tiles onto pool tiles and the writing of their contents.

#include "gfx/direct3d/d3d11/D3D11TilePools.h"

#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/images/PixelFormat.h"
#include "gfx/images/TextureFormat.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <algorithm>

namespace vireo {

using namespace host;

namespace {

// The size of a level of the texture, in texels.
void tilesLevelSize(ID3D11Resource* texture, uint32_t mip, uint32_t& width, uint32_t& height) {
    // The pointer is cast without a check, so the texture has to be a 2D texture. Each level
    // halves the one before, rounded down and held at 1: for a 300 by 5 texture, level 3 is 300 >>
    // 3 = 37 texels wide and 5 >> 3 = 0, so 1, texel high.
    D3D11_TEXTURE2D_DESC desc{};
    static_cast<ID3D11Texture2D*>(texture)->GetDesc(&desc);
    width = std::max(1u, desc.Width >> mip);
    height = std::max(1u, desc.Height >> mip);
}

// Rows of the engine's format as 32-bit RGBA, packed; false for a format the converter does not know.
bool tilesConvertToRgba(const uint8_t* source, int32_t width, int32_t height, int32_t rowPitch,
                        TextureFormat format, DynamicArray<uint8_t>& out) {
    // A format whose descriptor has no bits per pixel fails here, before out is resized, so the
    // caller can give up without having written anything.
    const PixelFormatDescriptor from = pixelFormatDescriptorForTextureFormat(format);
    if (pixelBitsPerPixel(from) == 0) {
        return false;
    }
    out.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // The four masks sit in ascending bytes, red first, which is the memory order of
    // DXGI_FORMAT_R8G8B8A8_UNORM.
    const PixelFormatDescriptor to =
        makePixelFormatDescriptor(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, kPixelPackedMasks);
    PixelSurface sourceSurface{};
    PixelSurface destinationSurface{};
    // The source keeps the caller's row pitch while the destination rows are exactly width * 4
    // bytes, so padding between source rows is dropped during the conversion.
    initPixelSurface(sourceSurface, width, height, rowPitch, from, const_cast<uint8_t*>(source));
    initPixelSurface(destinationSurface, width, height, width * 4, to, out.data());
    convertPixels(destinationSurface, sourceSurface, kPixelScaleNone);
    return true;
}

// The texels a write of the level covers: a tile, or the whole of a packed level.
void tilesWrittenSize(const TilePoolRecord& record, ID3D11Resource* texture, uint32_t mip, uint32_t& width,
                      uint32_t& height) {
    // A tile at the right or bottom edge still counts as a full tile, so its data has to cover the
    // part outside the level too. With tiles 128 texels wide, the third column of a 300 texel wide
    // level starts at 256 and still takes 128 texels per row.
    width = record.tileWidth;
    height = record.tileHeight;
    if (mip >= record.standardMips) {
        tilesLevelSize(texture, mip, width, height);
    }
}

// Whether rows rowPitch bytes apart, dataSize bytes in all, hold the write.
bool tilesDataFits(const TilePoolRecord& record, ID3D11Resource* texture, uint32_t mip, int32_t dataSize,
                   int32_t rowPitch) {
    uint32_t width = 0;
    uint32_t height = 0;
    tilesWrittenSize(record, texture, mip, width, height);
    // The size is that of the caller's data, so it is measured in the engine's format and not in
    // the format the device texture uses after a conversion.
    const int64_t rowBytes =
        static_cast<int64_t>(width) * bytesPerPixel(static_cast<TextureFormat>(record.engineFormat));
    // The last row needs no padding after it. For 128 rows of 512 bytes, 600 bytes apart, the data
    // must hold 600 * 127 + 512 = 76712 bytes. The signed 64-bit comparison also turns away a
    // negative pitch or size, and a format without a byte size fails on rowBytes.
    return rowBytes > 0 && rowPitch >= rowBytes &&
           static_cast<int64_t>(rowPitch) * (height - 1) + rowBytes <= static_cast<int64_t>(dataSize);
}

} // namespace

D3D11TilePools::~D3D11TilePools() {
    destroyAllTilePools();
}

// The result points into m_pools, so it must not be kept past a release of the id. A record whose
// pool buffer could not be made is found as well; callers that need the buffer have to test pool
// themselves.
const TilePoolRecord* D3D11TilePools::findPool(TextureId id) const {
    auto found = m_pools.find(id);
    return found != m_pools.end() ? &found->second : nullptr;
}

void D3D11TilePools::createTilePool(TextureId id, ID3D11Resource* texture, int32_t engineFormat,
                                    uint32_t dxgiFormat, int32_t outTileSize[2]) {
    // The size is set before the first return, so the caller reads (1, 1) whenever no record is
    // made.
    outTileSize[0] = 1;
    outTileSize[1] = 1;
    D3D11RuntimeState& runtime = getD3D11Runtime();
    if (texture == nullptr || runtime.device2 == nullptr || runtime.context2 == nullptr) {
        return;
    }
    UINT tileCount = 0;
    D3D11_PACKED_MIP_DESC packed{};
    D3D11_TILE_SHAPE shape{};
    UINT tilingCount = 1;
    D3D11_SUBRESOURCE_TILING tiling{};
    // Only the number of standard levels and the tile shape are used further on. They decide which
    // levels are written tile by tile and how many texels one tile covers.
    runtime.device2->GetResourceTiling(texture, &tileCount, &packed, &shape, &tilingCount, 0, &tiling);
    // An older record under the same id is erased first, so that the one made below starts from
    // default counters and empty lists rather than handing out pool tiles of the old pool.
    releaseTilePool(id, nullptr);
    TilePoolRecord& record = m_pools[id];
    const D3D11_BUFFER_DESC desc{
        kD3D11TilePoolInitialBytes, D3D11_USAGE_DEFAULT, 0, 0, D3D11_RESOURCE_MISC_TILE_POOL, 0};
    const HRESULT result = runtime.device->CreateBuffer(&desc, nullptr, record.pool.put());
    // The record stays in the map without a pool. Later updateTile calls then report an error,
    // while releaseTilePool still finds the id and erases it.
    if (FAILED(result)) {
        record.pool = nullptr;
        reportD3D11CreationFailure("Direct3D 11: the tile pool of texture %d could not be made (%s)\n", id,
                                   d3d11ResultName(result));
    } else {
        String name;
        formatString(name, "tile pool of texture %d", id);
        setDebugObjectName(record.pool, name);
    }
    record.standardMips = packed.NumStandardMips;
    record.engineFormat = engineFormat;
    record.dxgiFormat = dxgiFormat;
    // A shape of zero is raised to 1, because writeTile divides by the tile width and the size
    // goes back to the caller.
    record.tileWidth = std::max(1u, shape.WidthInTexels);
    record.tileHeight = std::max(1u, shape.HeightInTexels);
    // This entry keeps the list from being empty. Its y is 0xFFFFFFFF, which no tile that passes
    // the range check in updateTile can have, so the search there never finds it.
    record.mappedTiles.push_back(D3D11MappedTile{0, kD3D11TileUnmappedY, 0, 0});
    if (record.pool != nullptr) {
        // Every tile shows pool tile 0 until it is written.
        const UINT rangeFlags = D3D11_TILE_RANGE_REUSE_SINGLE_TILE;
        const UINT offset = 0;
        // Null coordinates and region sizes make the one range cover the whole texture, packed
        // levels included. Because pool tile 0 is taken this way, tiles of their own start at
        // index 1.
        runtime.context2->UpdateTileMappings(texture, 1, nullptr, nullptr, record.pool, 1, &rangeFlags,
                                             &offset, nullptr, D3D11_TILE_MAPPING_NO_OVERWRITE);
    }
    outTileSize[0] = static_cast<int32_t>(record.tileWidth);
    outTileSize[1] = static_cast<int32_t>(record.tileHeight);
}

void D3D11TilePools::releaseTilePool(TextureId id, ID3D11Resource* texture) {
    auto found = m_pools.find(id);
    if (found == m_pools.end()) {
        return;
    }
    ID3D11DeviceContext2* context = getD3D11Runtime().context2;
    // The mappings are cleared while the record still holds the pool. Without a texture, as when
    // createTilePool replaces a record, only the record goes.
    if (texture != nullptr && context != nullptr && found->second.pool != nullptr) {
        const UINT rangeFlags = D3D11_TILE_RANGE_NULL;
        context->UpdateTileMappings(texture, 1, nullptr, nullptr, found->second.pool, 1, &rangeFlags, nullptr,
                                    nullptr, 0);
    }
    m_pools.erase(found);
}

void D3D11TilePools::destroyAllTilePools() {
    // Erasing the records releases the pool buffers; the textures' mappings are not touched here,
    // unlike in releaseTilePool.
    m_pools.clear();
}

// Points the one tile at its pool tile (or unmaps it); false when the pool cannot grow.
bool D3D11TilePools::mapTile(TilePoolRecord& record, ID3D11Resource* texture, const D3D11MappedTile& tile,
                             bool release) {
    const D3D11_TILED_RESOURCE_COORDINATE start{tile.x, tile.y, 0, tile.mip};
    const D3D11_TILE_REGION_SIZE size{1, 1, 1, 1, 1};
    const UINT rangeFlags = D3D11_TILE_RANGE_REUSE_SINGLE_TILE;
    // A released tile is not left without memory: it is pointed back at pool tile 0 and shows the
    // shared default again.
    const UINT offset = release ? 0 : tile.tileIndex;
    return SUCCEEDED(getD3D11Runtime().context2->UpdateTileMappings(
        texture, 1, &start, &size, record.pool, 1, &rangeFlags, &offset, nullptr,
        release ? 0 : D3D11_TILE_MAPPING_NO_OVERWRITE));
}

void D3D11TilePools::updateTile(TextureId id, ID3D11Resource* texture, int32_t x, int32_t y, int32_t mip,
                                const void* data, int32_t dataSize, int32_t rowPitch) {
    auto found = m_pools.find(id);
    if (found == m_pools.end() || found->second.pool == nullptr || texture == nullptr) {
        VIREO_REPORT_ERROR("Direct3D 11: a tile is written for a texture without a tile pool");
        return;
    }
    TilePoolRecord& record = found->second;
    uint32_t levelWidth = 0;
    uint32_t levelHeight = 0;
    // A negative level must not reach the shift in tilesLevelSize. The level size then stays 0,
    // and the check below refuses the tile.
    if (mip >= 0) {
        tilesLevelSize(texture, static_cast<uint32_t>(mip), levelWidth, levelHeight);
    }
    // The products are taken in 64 bits so that a large coordinate cannot wrap into the valid
    // range. On a level 300 texels wide with tiles of 128, x = 2 starts at 256 and passes, while x
    // = 3 starts at 384 and is refused.
    if (x < 0 || y < 0 || mip < 0 || static_cast<uint64_t>(x) * record.tileWidth >= levelWidth ||
        static_cast<uint64_t>(y) * record.tileHeight >= levelHeight) {
        VIREO_REPORT_ERROR("Direct3D 11: a tile outside its texture level is not written");
        return;
    }
    const bool packed = static_cast<uint32_t>(mip) >= record.standardMips;
    const bool release = data == nullptr;
    auto mapped =
        std::find_if(record.mappedTiles.begin(), record.mappedTiles.end(), [&](const D3D11MappedTile& t) {
            return t.x == static_cast<uint32_t>(x) && t.y == static_cast<uint32_t>(y) &&
                   t.mip == static_cast<uint32_t>(mip);
        });
    const bool isMapped = mapped != record.mappedTiles.end();
    // Giving back a tile that was never written does nothing and reports nothing. The same goes
    // for packed levels, which have no entries in mappedTiles.
    if (release) {
        if (isMapped && !packed) {
            // The entry is copied first because its slot is overwritten by the last entry, which
            // closes the gap without shifting the list. The order of mappedTiles therefore carries
            // no meaning.
            D3D11MappedTile tile = *mapped;
            record.freeTiles.push_back(tile.tileIndex);
            *mapped = record.mappedTiles.back();
            record.mappedTiles.popBack();
            mapTile(record, texture, tile, true);
        }
        return;
    }
    // This has to pass before a pool tile is taken, so that refused data neither uses up an index
    // nor changes a mapping.
    if (!tilesDataFits(record, texture, static_cast<uint32_t>(mip), dataSize, rowPitch)) {
        VIREO_REPORT_ERROR("Direct3D 11: a tile's data is shorter than the tile");
        return;
    }
    D3D11MappedTile tile{static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(mip), 0};
    // A tile written before keeps its pool tile, so rewriting it takes no new space and needs no
    // new mapping.
    if (isMapped) {
        tile.tileIndex = mapped->tileIndex;
    }
    if (!isMapped && !packed) {
        if (!record.freeTiles.empty()) {
            tile.tileIndex = record.freeTiles.back();
            record.freeTiles.popBack();
        } else {
            // The index is raised before use because pool tile 0 is the shared one. With a
            // capacity of 16, the first fifteen tiles get 1 to 15; the next gets 16, which is not
            // below 16, so the capacity becomes 32.
            tile.tileIndex = ++record.highestIndex;
            if (tile.tileIndex >= record.capacity) {
                record.capacity *= 2;
                // The pool is resized before mapTile runs, as a mapping may not refer to a tile
                // beyond the pool's end.
                getD3D11Runtime().context2->ResizeTilePool(record.pool,
                                                           uint64_t{record.capacity} * kD3D11TileSizeInBytes);
            }
        }
        mapTile(record, texture, tile, false);
        record.mappedTiles.push_back(tile);
    }
    writeTile(record, texture, tile, static_cast<const uint8_t*>(data), rowPitch);
}

void D3D11TilePools::writeTile(TilePoolRecord& record, ID3D11Resource* texture, const D3D11MappedTile& tile,
                               const uint8_t* data, int32_t rowPitch) {
    const bool packed = tile.mip >= record.standardMips;
    uint32_t width = 0;
    uint32_t height = 0;
    tilesWrittenSize(record, texture, tile.mip, width, height);
    const auto format = static_cast<TextureFormat>(record.engineFormat);
    const int64_t rowBytes = static_cast<int64_t>(width) * bytesPerPixel(format);
    DynamicArray<uint8_t> converted(kMemLabelGfxDevice);
    const uint8_t* pixels = data;
    uint32_t pitch = static_cast<uint32_t>(rowPitch);
    // Only data for an RGBA texture in some other engine format is converted. RGBA and BGRA data
    // go on unchanged with the caller's pitch.
    if (record.dxgiFormat == DXGI_FORMAT_R8G8B8A8_UNORM && format != kTextureFormatR8G8B8A8) {
        if (!tilesConvertToRgba(data, static_cast<int32_t>(width), static_cast<int32_t>(height), rowPitch,
                                format, converted)) {
            VIREO_REPORT_ERROR("Direct3D 11: a tile could not be converted for the device");
            return;
        }
        pixels = converted.data();
        pitch = width * 4;
    }
    // UpdateSubresource takes a row pitch, so a packed level needs no repacking and is written
    // whole, whatever x and y were.
    if (packed) {
        getImmediateContext()->UpdateSubresource(texture, tile.mip, nullptr, pixels, pitch, 0);
        return;
    }
    // A tile's bytes go in as packed rows.
    DynamicArray<uint8_t> rows(kMemLabelGfxDevice);
    const uint32_t packedRow =
        width *
        (record.dxgiFormat == DXGI_FORMAT_R8G8B8A8_UNORM ? 4u : static_cast<uint32_t>(rowBytes / width));
    // UpdateTiles takes no pitch and reads rows back to back. Rows of 512 bytes that arrive 600
    // apart are therefore moved together; converted data is already packed and skips the copy.
    if (pitch != packedRow) {
        rows.resize(static_cast<size_t>(packedRow) * height);
        for (uint32_t row = 0; row < height; ++row) {
            std::copy_n(pixels + static_cast<size_t>(row) * pitch, packedRow,
                        rows.data() + static_cast<size_t>(row) * packedRow);
        }
        pixels = rows.data();
    }
    const D3D11_TILED_RESOURCE_COORDINATE start{tile.x, tile.y, 0, tile.mip};
    const D3D11_TILE_REGION_SIZE size{1, 1, 1, 1, 1};
    getD3D11Runtime().context2->UpdateTiles(texture, &start, &size, pixels, 0);
}

} // namespace vireo

namespace vireo {

using namespace host;

// ---- the device's tiled textures ----

void D3D11GraphicsDevice::createTiledTexture(int32_t out[2], TextureId texture, int32_t width, int32_t height,
                                             int32_t format, int32_t mipCount, const TiledTextureSettings*) {
    // Each early return leaves the caller with a tile size of (1, 1); createTilePool writes the
    // real one at the end.
    out[0] = 1;
    out[1] = 1;
    D3D11RuntimeState& runtime = getD3D11Runtime();
    // An id that already has a texture record is left as it is, not replaced.
    if (runtime.device2 == nullptr || runtime.context2 == nullptr || width <= 0 || height <= 0 ||
        findD3D11TextureRecord(texture) != nullptr) {
        return;
    }
    // 32-bit RGBA and BGRA are kept; every other uncompressed format is converted to 32-bit RGBA per tile.
    const auto engineFormat = static_cast<TextureFormat>(format);
    if (isCompressedTextureFormat(engineFormat) || bytesPerPixel(engineFormat) <= 0) {
        VIREO_REPORT_ERROR("Direct3D 11: a tiled texture needs an uncompressed format");
        return;
    }
    const DXGI_FORMAT deviceFormat =
        engineFormat == kTextureFormatB8G8R8A8 ? DXGI_FORMAT_B8G8R8A8_UNORM : DXGI_FORMAT_R8G8B8A8_UNORM;
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = static_cast<uint32_t>(width);
    desc.Height = static_cast<uint32_t>(height);
    // Direct3D reads 0 levels as a full chain, so a count of 0 or less is turned into a single
    // level.
    desc.MipLevels = static_cast<uint32_t>(std::max(1, mipCount));
    desc.ArraySize = 1;
    desc.Format = deviceFormat;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    desc.MiscFlags = D3D11_RESOURCE_MISC_TILED;
    ComHolder<ID3D11Texture2D> created;
    HRESULT result = runtime.device->CreateTexture2D(&desc, nullptr, created.put());
    ComHolder<ID3D11ShaderResourceView> view;
    if (SUCCEEDED(result)) {
        result = runtime.device->CreateShaderResourceView(created, nullptr, view.put());
    }
    if (FAILED(result)) {
        reportD3D11CreationFailure("Direct3D 11: tiled texture %d of %dx%d could not be made (%s)\n", texture,
                                   width, height, d3d11ResultName(result));
        return;
    }
    // When the texture is not adopted, the two holders still own the objects and release them on
    // return. This is why they are detached only afterwards.
    if (adoptTexture(texture, created, view, nullptr, false) == nullptr) {
        return;
    }
    // The record holds both from here on.
    view.detach();
    m_tilePools.createTilePool(texture, created.detach(), format, deviceFormat, out);
}

void D3D11GraphicsDevice::uploadTextureTile(TextureId texture, int32_t tileX, int32_t tileY, int32_t mipLevel,
                                            const void* data, int32_t dataSize, int32_t rowPitch) {
    D3D11TextureRecord* record = findD3D11TextureRecord(texture);
    if (record == nullptr || record->texture == nullptr) {
        VIREO_REPORT_ERROR("Direct3D 11: a tile is written for a texture that does not exist");
        return;
    }
    m_tilePools.updateTile(texture, record->texture, tileX, tileY, mipLevel, data, dataSize, rowPitch);
}

void D3D11GraphicsDevice::releaseTiledTexture(TextureId texture) {
    // Textures without a tile pool are ignored, so this can be called for one that is not tiled.
    if (m_tilePools.findPool(texture) == nullptr) {
        return;
    }
    D3D11TextureRecord* record = findD3D11TextureRecord(texture);
    // If the texture record is already gone, null is passed and the pool is dropped without
    // unmapping.
    m_tilePools.releaseTilePool(texture, record != nullptr ? record->texture : nullptr);
}

} // namespace vireo
