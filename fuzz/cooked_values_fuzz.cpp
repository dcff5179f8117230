// libFuzzer entry point for the cooked value readers over the cooking buffer: the input is a cooked chunk
// as a loader meets it (the twelve-byte header, then counts, index maxima, index arrays, words and
// floats in an order the input's own bytes choose), read from a CookingBuffer holding exactly the input.
// A count is bounded by the bytes left before it sizes anything, as a loader must. Every read that runs
// past the end must mark the stream failed, and no read within the data may; nothing may be read outside
// the buffer.
#include "FuzzSupport.h"

#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"

#include <cstring>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

void cookedValuesFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (bool swap : {false, true}) {
        CookingBuffer buffer(64, nullptr);
        writeCookedHeader('M', 'E', 'S', 'H', 1, swap, buffer);
        const uint32_t indices[] = {0, 300, 2, 5};
        buffer.writeByte(1); // an index array
        writeCookedU32(4, swap, buffer);
        writeCookedU32(300, swap, buffer);
        writeCookedIndexArray(300, 4, indices, buffer, swap);
        buffer.writeByte(2); // a float
        writeCookedF32(0.5f, swap, buffer);
        std::vector<uint8_t> bytes(buffer.totalSize());
        buffer.contiguousCopy(bytes.data());
        seeds.add(swap ? "mesh-swapped" : "mesh-native", bytes.data(), bytes.size());
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::cookedValuesFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    const uint32_t length = static_cast<uint32_t>(size);
    CookingBuffer buffer(length, size != 0 ? data : nullptr);
    buffer.seek(0);
    uint32_t consumed = 0;
    // After each read: failed exactly when the bytes it needed ran past the end.
    const auto check = [&](uint32_t needed) {
        consumed += needed;
        if (buffer.readFailed() != (consumed > length)) {
            __builtin_trap();
        }
    };
    uint8_t tag[4];
    readCookedBytes4(tag[0], tag[1], tag[2], tag[3], buffer);
    check(4);
    const bool swap = tag[3] == kCookedByteOrderSwapped;
    readCookedBytes4(tag[0], tag[1], tag[2], tag[3], buffer);
    check(4);
    readCookedU32(swap, buffer);
    check(4);
    while (!buffer.readFailed()) {
        const uint8_t kind = buffer.readByte();
        check(1);
        if (buffer.readFailed()) {
            break;
        }
        switch (kind % 4) {
        case 0:
            readCookedU16(swap, buffer);
            check(2);
            break;
        case 1: {
            const uint32_t count = readCookedU32(swap, buffer);
            check(4);
            const uint32_t maximum = readCookedU32(swap, buffer);
            check(4);
            const uint32_t width = cookedIndexWidth(maximum);
            const uint32_t left = consumed < length ? length - consumed : 0;
            if (buffer.readFailed() || count > left / width) {
                return 0; // a loader refuses a count its bytes cannot hold
            }
            std::vector<uint32_t> indices(count);
            readCookedIndexArray(maximum, count, indices.data(), buffer, swap);
            check(count * width);
            break;
        }
        case 2:
            readCookedF32(swap, buffer);
            check(4);
            break;
        default: {
            uint32_t words[3];
            readCookedU32Array(words, 3, swap, buffer);
            check(12);
            break;
        }
        }
    }
    return 0;
}
