// libFuzzer entry point for the stored form of the character mover. The input is read as its stream
// (either byte order) through a block list with small pages; with bit 1 of the selector clear the same bytes
// are also read through version 1 of its type tree, whose slopes above the default are read as the
// default. Whatever the bytes, nothing is read outside them, and after the load check every value is one
// the controller can be made from: sizes, step height, contact margin and threshold finite and not
// negative, the slope and the centre finite (and a version 1 slope at most the default). The seeds are one
// mover stored in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "physics/CharacterMover.h"
#include "serialize/TypeTree.h"

#include <cmath>

namespace vireo {
namespace {

bool moverFuzzUsable(float value) {
    return std::isfinite(value) && value >= 0.0f;
}

// The load check, then what it promises.
void moverFuzzCheck(CharacterMover& mover) {
    mover.validate();
    if (!moverFuzzUsable(mover.radius) || !moverFuzzUsable(mover.height) ||
        !moverFuzzUsable(mover.stepHeight) || !moverFuzzUsable(mover.contactMargin) ||
        !moverFuzzUsable(mover.moveThreshold) || !std::isfinite(mover.maxSlopeAngle) ||
        !std::isfinite(mover.center.x) || !std::isfinite(mover.center.y) || !std::isfinite(mover.center.z)) {
        __builtin_trap(); // a value the controller descriptor cannot take
    }
}

// The bytes read through version 1 of the mover's type tree.
void moverFuzzReadOlder(const uint8_t* data, size_t size) {
    CharacterMover written(kMemLabelDefault, kCreateRegistered);
    written.reset();
    TypeTree tree;
    generateTypeTree(written, tree, 0);
    tree.version = 1;
    DynamicArray<uint8_t> bytes;
    for (size_t i = 0; i < size; ++i) {
        bytes.pushBack(data[i]);
    }
    CharacterMover read(kMemLabelDefault, kCreateRegistered);
    read.reset();
    readObjectConverting(read, tree, bytes);
    if (read.maxSlopeAngle > kDefaultMaxSlopeAngle) {
        __builtin_trap(); // an older slope past the default kept
    }
    moverFuzzCheck(read);
}

void moverFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t swapped : {0, 1}) {
        CharacterMover mover(kMemLabelDefault, kCreateRegistered);
        mover.reset();
        const uint8_t selector = static_cast<uint8_t>(swapped | 0x20u);
        seeds.add(swapped != 0 ? "mover-swapped" : "mover",
                  fuzzStoredObjectSeed(mover, selector, swapped != 0 ? kTransferSwapBytes : 0));
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::moverFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 16)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bit 1 no older read, bits 4-7 the page size.
    CharacterMover mover(kMemLabelDefault, kCreateRegistered);
    mover.reset();
    fuzzReadStoredObject(mover, data, size);
    moverFuzzCheck(mover);
    if ((data[0] & 3u) == 0) {
        moverFuzzReadOlder(data + 1, size - 1);
    }
    return 0;
}
