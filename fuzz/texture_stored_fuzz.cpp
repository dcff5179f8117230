// libFuzzer entry point for the stored form of a 2D texture: reads the input as a texture's stream (either
// byte order) through a block list with small pages. Whatever the bytes, the texture that comes out either
// holds a pixel block as long as its format, size, mip flag and image count say, or holds none; every view
// of every level, the 32-bit read of every level and an upload (with the device-size copies a device
// without non-power-of-two support needs) must stay inside that block. The seeds are small textures of a
// few formats, stored in both byte orders.
#include "FuzzSupport.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/textures/Texture2D.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"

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
            if (texture.getImageView(view, image, mip)) {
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
            DynamicArray<uint8_t> stream;
            ByteArrayPagedOutput sink(&stream);
            StreamWriter writer(selector != 0 ? kTransferSwapBytes : 0);
            writer.cursor.open(&sink);
            texture.transferStreamWrite(writer);
            writer.cursor.finish();
            DynamicArray<uint8_t> out;
            out.pushBack(static_cast<uint8_t>(selector | 0x22u));
            for (uint8_t byte : stream) {
                out.pushBack(byte);
            }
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
    const uint8_t selector = data[0];
    getGraphicsCaps().nonPowerOfTwoLevel = (selector & 2u) != 0 ? 1 : 2;
    const uint32_t pageSize = 16u * (1u + (selector >> 4));
    const uint32_t total = static_cast<uint32_t>(size - 1);
    std::vector<const uint8_t*> blocks;
    for (uint32_t p = 0; p < total; p += pageSize) {
        blocks.push_back(data + 1 + p);
    }
    BlockListPagedInput source(blocks.data(), total, pageSize);
    Texture2D texture(kMemLabelTexture, kCreateRegistered);
    if ((selector & 1u) != 0) {
        SwappedStreamReader reader;
        reader.cursor.open(&source, 0, total);
        texture.transferStreamReadSwapped(reader);
        reader.cursor.close();
    } else {
        StreamReader reader(0);
        reader.cursor.open(&source, 0, total);
        texture.transferStreamRead(reader);
        reader.cursor.close();
    }
    textureFuzzExercise(texture);
    return 0;
}
