// libFuzzer entry point for the stored form of a 2D texture: reads the input as a texture's stream (either
// byte order) through a block list with small pages. Whatever the bytes, the texture that comes out either
// holds a pixel block as long as its format, size, mip flag and image count say, or holds none; every view
// of every level, the 32-bit read of every level and an upload (with the device-size copies a device
// without non-power-of-two support needs) must stay inside that block. The seeds are small textures of a
// few formats, stored in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/textures/Texture2D.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

void textureFuzzExercise(Texture2D& texture) {
    if (texture.pixelData == nullptr) {
        return;
    }
    const uint64_t expected = texture.hasMipMaps()
                                  ? computeMipChainSize(texture.width, texture.height, texture.format)
                                  : computeImageStorageSize(texture.width, texture.height, texture.format);
    if (static_cast<uint64_t>(texture.bytesPerImage) != expected || texture.imageCount < 1) {
        std::abort();
    }
    volatile uint32_t sum = 0;
    for (int32_t image = 0; image < texture.imageCount; ++image) {
        for (int32_t mip = 0; mip < texture.getImageMipCount(); ++mip) {
            ImageView view;
            // A view of a format whose pixels an image view does not keep has no data to read.
            if (texture.getImageView(view, image, mip) && view.data != nullptr) {
                const uint8_t* last =
                    view.data + static_cast<size_t>(view.height - 1) * view.pitch + view.pitch - 1;
                sum = sum + *view.data + *last;
            }
        }
    }
    for (int32_t mip = 0; mip < texture.getImageMipCount(); ++mip) {
        const size_t w = static_cast<size_t>(std::max(1, texture.width >> mip));
        const size_t h = static_cast<size_t>(std::max(1, texture.height >> mip));
        std::vector<ColorRGBA32> pixels(w * h);
        texture.getPixels32(mip, pixels.data());
    }
    texture.upload();
}

void textureFuzzWriteSeeds(FuzzSeeds& seeds) {
    const TextureFormat formats[] = {kTextureFormatR8G8B8A8, kTextureFormatR5G6B5, kTextureFormatDxt1,
                                     kTextureFormatA32R32G32B32Float};
    for (TextureFormat format : formats) {
        for (uint8_t selector : {0, 1}) {
            Texture2D texture(kMemLabelTexture, kCreateRegistered);
            texture.initTexture(6, 5, format, kTextureInitMipMaps, 2, nullptr);
            const DynamicArray<uint8_t> out = fuzzStoredObjectSeed(
                texture, static_cast<uint8_t>(selector | 0x22u), selector != 0 ? kTransferSwapBytes : 0);
            char name[32];
            std::snprintf(name, sizeof(name), "texture-%u-%u", format, selector);
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::setGraphicsDevice(vireo::createNullGraphicsDevice());
    vireo::fuzzWriteSeedsWhenAsked(vireo::textureFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bit 1 a device with restricted non-power-of-two support,
    // bits 4-7 the page size.
    getGraphicsCaps().nonPowerOfTwoLevel = (data[0] & 2u) != 0 ? 1 : 2;
    Texture2D texture(kMemLabelTexture, kCreateRegistered);
    fuzzReadStoredObject(texture, data, size);
    textureFuzzExercise(texture);
    return 0;
}
