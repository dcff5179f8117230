// libFuzzer entry point for the stored form of a cube texture: reads the input as a cube's stream (either
// byte order) through a block list with small pages. Whatever the bytes, the cube that comes out either
// holds six square faces of a power-of-two side in a block as long as its format, size and mip flag say,
// or holds no block; every face's pixels, every view of every level, the 32-bit read of every level, the
// edge smoothing, the mip rebuild and an upload must stay inside that block. The seeds are small cubes of a
// few formats, with and without mip maps, stored in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/textures/CubeTexture.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vireo {
namespace {

void cubeFuzzCheckBlock(const CubeTexture& cube) {
    if (cube.pixelData == nullptr) {
        return;
    }
    const uint64_t expected = cube.hasMipMaps()
                                  ? computeMipChainSize(cube.width, cube.height, cube.format)
                                  : computeImageStorageSize(cube.width, cube.height, cube.format);
    const bool powerOfTwo = cube.width > 0 && (cube.width & (cube.width - 1)) == 0;
    if (static_cast<uint64_t>(cube.bytesPerImage) != expected || cube.imageCount != kCubeTextureFaceCount ||
        cube.width != cube.height || !powerOfTwo) {
        std::abort();
    }
}

void cubeFuzzExercise(CubeTexture& cube) {
    cubeFuzzCheckBlock(cube);
    if (cube.pixelData == nullptr) {
        cube.uploadToDevice(true);
        return;
    }
    volatile uint32_t sum = 0;
    const int32_t faceBytes = cube.getFaceByteSize();
    for (int32_t face = 0; face < kCubeTextureFaceCount; ++face) {
        const uint8_t* pixels = cube.getFacePixels(face);
        if (pixels != nullptr && faceBytes > 0) {
            sum = sum + pixels[0] + pixels[faceBytes - 1];
        }
        for (int32_t mip = 0; mip < cube.getImageMipCount(); ++mip) {
            ImageView view;
            if (cube.getImageView(view, face, mip) && view.data != nullptr) {
                sum = sum + *view.data + view.data[static_cast<size_t>(view.height) * view.pitch - 1];
            }
        }
    }
    for (int32_t mip = 0; mip < cube.getImageMipCount(); ++mip) {
        const size_t w = static_cast<size_t>(std::max(1, cube.width >> mip));
        const size_t h = static_cast<size_t>(std::max(1, cube.height >> mip));
        std::vector<ColorRGBA32> pixels(w * h);
        cube.getPixels32(mip, pixels.data());
    }
    cube.smoothEdges(2);
    cube.rebuildMipMaps();
    cube.uploadToDevice(true);
}

void cubeFuzzWriteSeeds(FuzzSeeds& seeds) {
    const TextureFormat formats[] = {kTextureFormatA8R8G8B8, kTextureFormatR8G8B8, kTextureFormatDxt1,
                                     kTextureFormatA32R32G32B32Float};
    for (TextureFormat format : formats) {
        for (uint8_t selector : {0, 1}) {
            CubeTexture cube(kMemLabelTexture, kCreateRegistered);
            const int32_t flags = selector == 0 ? kTextureInitMipMaps : 0;
            if (!cube.initTexture(4, 4, format, flags, kCubeTextureFaceCount, nullptr)) {
                continue;
            }
            for (int32_t i = 0; i < kCubeTextureFaceCount * cube.bytesPerImage; ++i) {
                cube.pixelData[i] = static_cast<uint8_t>(i * 37 + 11);
            }
            const DynamicArray<uint8_t> out = fuzzStoredObjectSeed(
                cube, static_cast<uint8_t>(selector | 0x22u), selector != 0 ? kTransferSwapBytes : 0);
            char name[32];
            std::snprintf(name, sizeof(name), "cube-%u-%u", format, selector);
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::setGraphicsDevice(vireo::createNullGraphicsDevice());
    vireo::fuzzWriteSeedsWhenAsked(vireo::cubeFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bits 4-7 the page size.
    CubeTexture cube(kMemLabelTexture, kCreateRegistered);
    fuzzReadStoredObject(cube, data, size);
    cubeFuzzExercise(cube);
    return 0;
}
