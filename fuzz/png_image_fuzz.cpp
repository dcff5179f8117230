// libFuzzer entry point for the PNG reader: the input is PNG bytes, decoded in both pixel orders.
// Truncated, corrupted or oversized data must be refused with no image, never read past the input nor
// allocated for beyond the image-size limit. The seeds are small images of each written layout, made by
// the PNG writer.
#include "FuzzSupport.h"

#include "gfx/images/PngImage.h"

#include <cstddef>
#include <cstdint>

namespace vireo {
namespace {

void pngFuzzAddSeed(FuzzSeeds& seeds, const char* name, int32_t width, int32_t height, TextureFormat format) {
    ImageView view;
    view.initWithStorage(width, height, format);
    for (int32_t i = 0; i < view.pitch * view.height; ++i)
        view.data[i] = static_cast<uint8_t>(i * 41 + 5);
    DynamicArray<uint8_t> bytes;
    writePngImage(view, bytes);
    view.releaseStorage();
    seeds.add(name, bytes);
}

void pngFuzzWriteSeeds(FuzzSeeds& seeds) {
    pngFuzzAddSeed(seeds, "rgb-5x3", 5, 3, kTextureFormatR8G8B8);
    pngFuzzAddSeed(seeds, "rgba-4x4", 4, 4, kTextureFormatR8G8B8A8);
    pngFuzzAddSeed(seeds, "rgba-1x9", 1, 9, kTextureFormatA8);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::pngFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool rgbaOrder : {false, true}) {
        vireo::ImageView view;
        if (vireo::readPngImage(data, size, rgbaOrder, view))
            view.releaseStorage();
    }
    return 0;
}
