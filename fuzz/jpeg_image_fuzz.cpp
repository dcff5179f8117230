// libFuzzer entry point for the JPEG reader: the input is JPEG bytes, decoded once (in the pixel order the
// input's length picks, odd lengths RGBA) with a largest side of 1024. Corrupted, oversized or unsupported
// data must be refused with no image, never read past the input nor allocated for beyond the caller's
// limit, and every library error must come back through the reader's jump without leaking; data that
// ends early must give an image whose decoded rows are no more than its rows, the rest filled. The seeds are
// small images of a few sizes and qualities, made by the JPEG writer (one from an alpha-only view).
#include "FuzzSupport.h"

#include "gfx/images/JpegImage.h"

#include <cstddef>
#include <cstdint>

namespace vireo {
namespace {

// The largest side the target's decodes allow: a picture up to a million pixels, decoded in a few
// milliseconds.
constexpr int32_t kJpegFuzzLargestSide = 1024;

void jpegFuzzAddSeed(FuzzSeeds& seeds, const char* name, int32_t width, int32_t height, TextureFormat format,
                     int32_t quality) {
    ImageView view;
    view.initWithStorage(width, height, format);
    for (int32_t i = 0; i < view.pitch * view.height; ++i)
        view.data[i] = static_cast<uint8_t>(i * 7 + (i / view.pitch) * 13);
    DynamicArray<uint8_t> bytes;
    writeJpegImage(view, bytes, quality);
    view.releaseStorage();
    seeds.add(name, bytes);
}

void jpegFuzzWriteSeeds(FuzzSeeds& seeds) {
    jpegFuzzAddSeed(seeds, "rgb-8x8-q90", 8, 8, kTextureFormatR8G8B8, 90);
    jpegFuzzAddSeed(seeds, "rgb-17x5-q50", 17, 5, kTextureFormatR8G8B8, 50);
    jpegFuzzAddSeed(seeds, "rgba-3x20-q10", 3, 20, kTextureFormatR8G8B8A8, 10);
    jpegFuzzAddSeed(seeds, "alpha-9x9-q75", 9, 9, kTextureFormatA8, 75);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::jpegFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both orders share every step but the last copy; one decode an input lets the search go twice as far.
    const bool rgbaOrder = (size & 1u) != 0;
    vireo::ImageView view;
    vireo::JpegReadResult result;
    if (vireo::readJpegImage(data, size, rgbaOrder, vireo::kJpegFuzzLargestSide, view, &result)) {
        if (result.decodedRows < 0 || result.decodedRows > view.height ||
            (!result.truncated && result.decodedRows != view.height))
            __builtin_trap(); // the decoded rows are the image's rows, all of them unless the data ended
        view.releaseStorage();
    }
    return 0;
}
