// libFuzzer entry point for the polygon fill kernels' command lists: the input's first byte chooses the
// destination (bit 0 colour, bits 1-2 and 3-4 its log2 width and height above 16 pixels) and the rest is
// the command list, given to the kernel in an exactly sized copy with its length as the walk's bound.
// Property: whatever the list holds (no end command, counts past its end, cut words, points that are not
// numbers or infinite, opcodes above 5), the walk reads nothing outside the list, does nothing undefined
// and ends; and since every block walks the list on its own, drawing the blocks in reverse order writes the
// same pixels as in order.
// The seeds are small lists of the command forms: a filled triangle in a colour, a star, skipped commands,
// a list without an end and one with an opcode past the last.
#include "FuzzSupport.h"

#include "proctex/kernels/PolygonKernels.h"
#include "support/TexgenKernelImages.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vireo {
namespace {

struct PolygonFuzzList {
    std::vector<uint8_t> bytes;

    void word(uint32_t value) {
        uint8_t b[4];
        std::memcpy(b, &value, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void point(float x, float y) {
        uint32_t w[2];
        std::memcpy(&w[0], &x, 4);
        std::memcpy(&w[1], &y, 4);
        word(w[0]);
        word(w[1]);
    }
};

void polygonFuzzAdd(FuzzSeeds& seeds, const char* name, uint8_t control, const PolygonFuzzList& list) {
    std::vector<uint8_t> bytes(1, control);
    bytes.insert(bytes.end(), list.bytes.begin(), list.bytes.end());
    seeds.add(name, bytes.data(), bytes.size());
}

void polygonFuzzWriteSeeds(FuzzSeeds& seeds) {
    PolygonFuzzList triangle;
    triangle.word(kPolygonOpColour | 0x336699u << 8);
    triangle.word(kPolygonOpFill);
    triangle.word(3);
    triangle.point(0.1f, 0.1f);
    triangle.point(0.9f, 0.3f);
    triangle.point(0.4f, 0.9f);
    PolygonFuzzList ended = triangle;
    ended.word(kPolygonOpEnd);
    polygonFuzzAdd(seeds, "triangle-grey", 0x00, ended);
    polygonFuzzAdd(seeds, "triangle-colour", 0x1B, ended);
    polygonFuzzAdd(seeds, "triangle-without-end", 0x01, triangle);
    PolygonFuzzList star;
    star.word(kPolygonOpColour | 0xFFu << 8);
    star.word(kPolygonOpFill);
    star.word(5);
    const float points[5][2] = {
        {0.5f, 0.05f}, {0.76f, 0.86f}, {0.07f, 0.36f}, {0.93f, 0.36f}, {0.24f, 0.86f}};
    for (const auto& p : points) {
        star.point(p[0], p[1]);
    }
    star.word(kPolygonOpEnd);
    polygonFuzzAdd(seeds, "star", 0x0A, star);
    PolygonFuzzList skipped;
    skipped.word(kPolygonOpSkip);
    skipped.word(kPolygonOpFill);
    skipped.word(0xFFFFFFFFu);
    skipped.word(0);
    skipped.word(kPolygonOpPointsSkipped);
    skipped.word(1);
    skipped.point(0.5f, 0.5f);
    skipped.word(kPolygonOpMarker);
    skipped.bytes.insert(skipped.bytes.end(), triangle.bytes.begin(), triangle.bytes.end());
    skipped.word(9);
    skipped.bytes.insert(skipped.bytes.end(), triangle.bytes.begin(), triangle.bytes.end());
    polygonFuzzAdd(seeds, "skipped-and-past-the-last-opcode", 0x13, skipped);
}

void polygonFuzzDraw(KernelTestImage* destination, const uint8_t* list, size_t size, bool reversed) {
    bool colour = (destination->image.format & kTexFormatSizeMask) == kTexFormatRgba8;
    KernelTestJob job(kKernelFamilyPolygons + (colour ? 2 : 1),
                      colour ? fillPolygonsColour : fillPolygonsGrey, &destination->image);
    job.job.paramPointers[0] = const_cast<uint8_t*>(list);
    job.job.params[kPolygonListPointer] = 0;
    job.job.params[kPolygonListBytes] = static_cast<uint32_t>(size);
    TexgenKernelCall call;
    call.job = &job.job;
    call.phase = kPhaseSetup;
    job.job.kernel(&call);
    call.phase = kPhaseBlock;
    uint32_t columns = tiledBlockColumns(destination->image.log2Width);
    uint32_t rows = tiledBlockRows(destination->image.log2Height);
    uint32_t blocks = columns * rows;
    for (uint32_t i = 0; i < blocks; ++i) {
        uint32_t block = reversed ? blocks - 1 - i : i;
        texgenFillBlockCall(&call, block % columns, block / columns);
        job.job.kernel(&call);
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    fuzzWriteSeedsWhenAsked(polygonFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 1) {
        return 0;
    }
    const uint8_t control = data[0];
    const TexPixelFormat format = (control & 1) != 0 ? kTexFormatRgba8 : kTexFormatGrey16;
    const uint32_t log2Width = 4 + ((control >> 1) & 3);
    const uint32_t log2Height = 4 + ((control >> 3) & 3);
    // An exactly sized copy, whose ends the address sanitizer guards.
    const size_t listSize = size - 1;
    std::unique_ptr<uint8_t[]> list(new uint8_t[listSize == 0 ? 1 : listSize]);
    std::memcpy(list.get(), data + 1, listSize);
    KernelTestImage inOrder(log2Width, log2Height, format);
    KernelTestImage reversed(log2Width, log2Height, format);
    polygonFuzzDraw(&inOrder, list.get(), listSize, false);
    polygonFuzzDraw(&reversed, list.get(), listSize, true);
    if (std::memcmp(inOrder.data(), reversed.data(), inOrder.bytes()) != 0) {
        std::abort(); // a block's pixels depended on the blocks drawn before it
    }
    return 0;
}
