// libFuzzer entry point for the texture runtime's JPEG stream decoder kernel: the input's first byte
// chooses the destination (bits 0-2 and 3-5, each modulo 5, its log2 width and height from 16 to 256
// pixels; bit 6 work items of one block row or of two) and the rest is the stream, given to the kernel in
// an exactly sized copy with its length.
// Property: whatever the stream holds (cut segments, broken or over-full Huffman tables, stray or missing
// restart markers, frames larger than the destination, data that ends early), probe mode and decoding
// read nothing outside the stream and write nothing outside the destination and the scratch images, do
// nothing undefined and end; probe mode writes no pixel; and one call over the whole image writes the
// same pixels as work items by block rows taken from the bottom up.
// The seeds are streams that libjpeg-turbo encodes: grey, 4:4:4, 4:2:2 and 4:2:0 at qualities 50 and 90,
// with and without restart intervals, some larger than their destinations.
#include "FuzzSupport.h"

#include "support/TexgenJpegStreams.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vireo {
namespace {

void jpegFuzzAdd(FuzzSeeds& seeds, const char* name, uint8_t control, uint32_t width, uint32_t height,
                 const TestJpegForm& form) {
    std::vector<uint8_t> picture = testJpegPicture(width, height, form.components);
    std::vector<uint8_t> stream = encodeTestJpeg(picture.data(), width, height, form);
    std::vector<uint8_t> bytes(1, control);
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    seeds.add(name, bytes.data(), bytes.size());
}

void jpegFuzzWriteSeeds(FuzzSeeds& seeds) {
    jpegFuzzAdd(seeds, "grey-q50", 0x09, 32, 32, {1, 1, 1, 50, 0});
    jpegFuzzAdd(seeds, "grey-q90-restart", 0x51, 40, 24, {1, 1, 1, 90, 2});
    jpegFuzzAdd(seeds, "yuv444-q90", 0x09, 24, 20, {3, 1, 1, 90, 0});
    jpegFuzzAdd(seeds, "yuv444-q50-restart", 0x52, 48, 40, {3, 1, 1, 50, 3});
    jpegFuzzAdd(seeds, "yuv422-q90-restart", 0x12, 40, 33, {3, 2, 1, 90, 1});
    jpegFuzzAdd(seeds, "yuv420-q50-restart", 0x5B, 64, 64, {3, 2, 2, 50, 4});
    jpegFuzzAdd(seeds, "yuv420-q90-larger-than-destination", 0x00, 20, 70, {3, 2, 2, 90, 0});
}

void jpegFuzzDecode(const uint8_t* stream, uint32_t length, KernelTestImage* destination, uint32_t itemRows) {
    ImageStreamTestJob job(stream, length, &destination->image);
    if (itemRows == 0) {
        job.run();
    } else {
        job.run({itemRows});
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    fuzzWriteSeedsWhenAsked(jpegFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 1) {
        return 0;
    }
    const uint8_t control = data[0];
    const uint32_t log2Width = 4 + (control & 7) % 5;
    const uint32_t log2Height = 4 + ((control >> 3) & 7) % 5;
    const uint32_t itemRows = (control & 0x40) != 0 ? 2 : 1;
    // An exactly sized copy, whose ends the address sanitizer guards.
    const size_t length = size - 1;
    std::unique_ptr<uint8_t[]> stream(new uint8_t[length == 0 ? 1 : length]);
    std::memcpy(stream.get(), data + 1, length);

    KernelTestImage probeTarget(4, 4, kTexFormatRgba8);
    std::memset(probeTarget.data(), 0x5A, probeTarget.bytes());
    ImageStreamTestJob probe(stream.get(), uint32_t(length), &probeTarget.image, true);
    probe.run();
    for (size_t i = 0; i < probeTarget.bytes(); ++i) {
        if (probeTarget.data()[i] != 0x5A) {
            std::abort(); // probe mode wrote a pixel
        }
    }

    KernelTestImage whole(log2Width, log2Height, kTexFormatRgba8);
    KernelTestImage parts(log2Width, log2Height, kTexFormatRgba8);
    jpegFuzzDecode(stream.get(), uint32_t(length), &whole, 0);
    jpegFuzzDecode(stream.get(), uint32_t(length), &parts, itemRows);
    if (std::memcmp(whole.data(), parts.data(), whole.bytes()) != 0) {
        std::abort(); // work items wrote other pixels than one call
    }
    return 0;
}
