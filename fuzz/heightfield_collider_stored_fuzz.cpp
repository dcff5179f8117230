// libFuzzer entry point for the stored form of the heightfield collider. The input is read as its stream
// (either byte order, the selector's bit 0) through a block list with small pages. Whatever the bytes,
// nothing is read outside them, and after the load check every switch byte (trigger, enabled, tree actors)
// is 0 or 1. The seeds are a reset collider and one with every field changed, each stored in both byte
// orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "physics/HeightfieldCollider.h"

#include <cstdio>
#include <memory>

namespace vireo {
namespace {

std::unique_ptr<HeightfieldCollider> heightfieldFuzzMake() {
    auto collider = std::make_unique<HeightfieldCollider>(kMemLabelDefault, kCreateRegistered);
    collider->reset();
    return collider;
}

void heightfieldFuzzCheck(HeightfieldCollider& collider) {
    collider.validate();
    if (collider.triggerMode > 1 || collider.enabled > 1 || collider.buildTreeActors > 1) {
        __builtin_trap(); // a switch byte other than 0 and 1
    }
}

void heightfieldFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t changed : {0, 1}) {
        for (uint8_t swapped : {0, 1}) {
            std::unique_ptr<HeightfieldCollider> collider = heightfieldFuzzMake();
            if (changed != 0) {
                collider->terrainAsset.instanceId = 77;
                collider->buildTreeActors = 0;
                collider->triggerMode = 1;
                collider->enabled = 0;
            }
            const uint8_t selector = static_cast<uint8_t>(swapped | 0x30u);
            const DynamicArray<uint8_t> out =
                fuzzStoredObjectSeed(*collider, selector, swapped != 0 ? kTransferSwapBytes : 0);
            char name[32];
            std::snprintf(name, sizeof(name), "%s%s", changed != 0 ? "changed" : "reset",
                          swapped != 0 ? "-swapped" : "");
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::heightfieldFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 16)) {
        return 0;
    }
    std::unique_ptr<HeightfieldCollider> collider = heightfieldFuzzMake();
    fuzzReadStoredObject(*collider, data, size);
    heightfieldFuzzCheck(*collider);
    return 0;
}
