// libFuzzer entry point for the stored form of a tiled texture: reads the input as a tiled texture's
// stream (either byte order) through a block list with small pages, on a device that has tiled textures.
// Whatever the bytes, the texture that comes out has no device texture, sides from 0 to 16384, a format
// that is valid and a mip count its sides allow; the tile queries of every level, tile uploads (refused
// before create) and a create from the stored description must not fail. The seeds are small tiled
// textures of a few formats and level counts, stored in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/textures/TiledTexture.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vireo {
namespace {

void tiledFuzzExercise(TiledTexture& texture) {
    if (texture.isCreated != 0 || texture.width < 0 || texture.height < 0 ||
        texture.width > kMaxTiledTextureSide || texture.height > kMaxTiledTextureSide ||
        !isValidTextureFormat(texture.format) || texture.getMipCount() < 1 ||
        texture.getMipCount() > computeMipCount(std::max(texture.width, 1), std::max(texture.height, 1), 1)) {
        std::abort();
    }
    volatile int32_t sum = texture.getDataWidth() + texture.getDataHeight();
    for (int32_t mip = 0; mip < texture.getMipCount(); ++mip) {
        int32_t w = 0;
        int32_t h = 0;
        texture.tileSizeAtLevel(mip, w, h);
        sum = sum + w + h;
    }
    const ColorRGBA32 pixel{1, 2, 3, 4};
    texture.setTilePixels(0, 0, 0, &pixel, 1);
    texture.uploadTile(0, 0, 0, nullptr, 0);
    if (texture.create(texture.width, texture.height, texture.format, texture.getMipCount(),
                       texture.colorSpaceFlag == 0)) {
        int32_t w = 0;
        int32_t h = 0;
        texture.tileSizeAtLevel(texture.getMipCount() - 1, w, h);
        std::vector<ColorRGBA32> tile(static_cast<size_t>(w) * static_cast<size_t>(h));
        texture.setTilePixels(0, 0, texture.getMipCount() - 1, tile.data(), w * h);
    }
}

void tiledFuzzWriteSeeds(FuzzSeeds& seeds) {
    const TextureFormat formats[] = {kTextureFormatR8G8B8A8, kTextureFormatA8, kTextureFormatR5G6B5};
    for (TextureFormat format : formats) {
        for (uint8_t selector : {0, 1}) {
            TiledTexture texture(kMemLabelTexture, kCreateRegistered);
            if (!texture.create(64, 32, format, selector == 0 ? -1 : 1, selector != 0)) {
                continue;
            }
            const DynamicArray<uint8_t> out = fuzzStoredObjectSeed(
                texture, static_cast<uint8_t>(selector | 0x22u), selector != 0 ? kTransferSwapBytes : 0);
            char name[32];
            std::snprintf(name, sizeof(name), "tiled-%u-%u", format, selector);
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::setGraphicsDevice(vireo::createNullGraphicsDevice());
    vireo::getGraphicsCaps().hasTiledTextures = 1;
    vireo::fuzzWriteSeedsWhenAsked(vireo::tiledFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 16)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bits 4-7 the page size.
    TiledTexture texture(kMemLabelTexture, kCreateRegistered);
    fuzzReadStoredObject(texture, data, size);
    tiledFuzzExercise(texture);
    return 0;
}
