// libFuzzer entry point for the stored form of a volume texture: reads the input as a volume's stream
// (either byte order) through a block list with small pages. Whatever the bytes, the volume that comes out
// either holds a block exactly as long as its format, sides and mip flag say (sides powers of two up to
// 1024, an uncompressed format) or holds none; the pixel read of every level, the first slice's copy, the
// mip rebuild and an upload must stay inside that block. The seeds are small volumes of a few formats, with
// and without mip maps, stored in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/images/ImageView.h"
#include "gfx/textures/VolumeTexture.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vireo {
namespace {

void volumeFuzzExercise(VolumeTexture& volume) {
    if (volume.pixelData == nullptr) {
        volume.upload();
        return;
    }
    const uint32_t expected =
        volumeStorageSize(volume.format, volume.getMipCount(), volume.width, volume.height, volume.depth);
    if (static_cast<uint32_t>(volume.dataSize) != expected || volume.width > kMaxVolumeTextureSide ||
        volume.height > kMaxVolumeTextureSide || volume.depth > kMaxVolumeTextureSide) {
        std::abort();
    }
    volatile uint32_t sum = volume.pixelData[0] + volume.pixelData[volume.dataSize - 1];
    (void)sum;
    // Large volumes are only checked, not read texel by texel: a read costs the whole level.
    if (volume.getLevelTexelCount(0) <= (1 << 16)) {
        for (int32_t mip = 0; mip < volume.getMipCount(); ++mip) {
            std::vector<ColorRGBA> texels(static_cast<size_t>(volume.getLevelTexelCount(mip)));
            volume.getPixels(texels.data(), mip);
        }
        volume.rebuildMipMaps();
    }
    ImageView slice;
    slice.initWithStorage(4, 4, kTextureFormatR8G8B8A8);
    volume.copyFirstSliceTo(slice);
    slice.releaseStorage();
    volume.upload();
}

void volumeFuzzWriteSeeds(FuzzSeeds& seeds) {
    const TextureFormat formats[] = {kTextureFormatA8, kTextureFormatR8G8B8A8, kTextureFormatR5G6B5};
    for (TextureFormat format : formats) {
        for (uint8_t selector : {0, 1}) {
            VolumeTexture volume(kMemLabelTexture, kCreateRegistered);
            if (!volume.initTexture(4, 2, 2, format, selector == 0)) {
                continue;
            }
            for (int32_t i = 0; i < volume.dataSize; ++i) {
                volume.pixelData[i] = static_cast<uint8_t>(i * 53 + 7);
            }
            const DynamicArray<uint8_t> out = fuzzStoredObjectSeed(
                volume, static_cast<uint8_t>(selector | 0x22u), selector != 0 ? kTransferSwapBytes : 0);
            char name[32];
            std::snprintf(name, sizeof(name), "volume-%u-%u", format, selector);
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::setGraphicsDevice(vireo::createNullGraphicsDevice());
    vireo::fuzzWriteSeedsWhenAsked(vireo::volumeFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bits 4-7 the page size.
    VolumeTexture volume(kMemLabelTexture, kCreateRegistered);
    fuzzReadStoredObject(volume, data, size);
    volumeFuzzExercise(volume);
    return 0;
}
