// libFuzzer entry point for the block decoders (DXT1, DXT3, DXT5 and the three ETC2 formats): the first
// four bytes give the format (one of the six), the image's width and height (1 to 64) and the
// destination's size (the image's, or one a block smaller); the rest is block data, which may be shorter
// than the image needs. Short data must be refused; every decode must stay inside the block data and the
// destination.
#include "FuzzSupport.h"

#include "gfx/images/BlockDecoding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vireo {
namespace {

constexpr TextureFormat kBlockFuzzFormats[] = {kTextureFormatDxt1,      kTextureFormatDxt3,
                                               kTextureFormatDxt5,      kTextureFormatEtc2Rgb,
                                               kTextureFormatEtc2RgbA1, kTextureFormatEtc2Rgba};

void blockFuzzWriteSeeds(FuzzSeeds& seeds) {
    std::vector<uint8_t> input = {0, 7, 9, 0};
    for (int i = 0; i < 16 * 12; ++i)
        input.push_back(static_cast<uint8_t>(i * 53 + 1));
    for (uint8_t format = 0; format < 6; ++format) {
        input[0] = format;
        const char* names[] = {"dxt1", "dxt3", "dxt5", "etc2-rgb", "etc2-rgba1", "etc2-rgba"};
        seeds.add(names[format], input.data(), input.size());
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::blockFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const vireo::TextureFormat format = vireo::kBlockFuzzFormats[data[0] % 6];
    const int32_t width = 1 + data[1] % 64, height = 1 + data[2] % 64;
    const bool smaller = (data[3] & 1) != 0;
    const int32_t destinationWidth = smaller && width > 4 ? width - 4 : width;
    const int32_t destinationHeight = smaller && height > 4 ? height - 4 : height;
    // The block data in a buffer of its own size, so a read past it is caught.
    std::vector<uint8_t> blocks(data + 4, data + size);
    std::vector<uint8_t> pixels(size_t(destinationWidth) * size_t(destinationHeight) * 4);
    vireo::decompressBlockImage(format, width, height, blocks.data(), blocks.size(), destinationWidth,
                                destinationHeight, pixels.data());
    return 0;
}
