// libFuzzer entry point for the stored form of the mesh collider. The selector's bit 0 picks the
// byte-swapped reader and bits 4-7 the page size; the rest is the collider's stream. Whatever the bytes,
// nothing is read outside them, and after the load check every switch byte (trigger, enabled, mesh flag,
// convex) is 0 or 1. The seeds are a reset collider and one with every switch set, in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "physics/MeshCollider.h"

#include <cstdio>

namespace vireo {
namespace {

void meshColliderFuzzCheck(MeshCollider& collider) {
    collider.validate();
    if (collider.triggerMode > 1 || collider.enabled > 1 || collider.meshShapeFlag > 1 ||
        collider.buildConvex > 1) {
        __builtin_trap(); // a switch byte other than 0 and 1
    }
}

void meshColliderFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t set : {0, 1}) {
        for (uint8_t swapped : {0, 1}) {
            MeshCollider collider(kMemLabelDefault, kCreateRegistered);
            collider.reset();
            collider.meshShapeFlag = set;
            collider.buildConvex = set;
            collider.triggerMode = set;
            collider.mesh.instanceId = set != 0 ? 2 : 0;
            const uint8_t selector = static_cast<uint8_t>(swapped | 0x20u);
            const DynamicArray<uint8_t> out =
                fuzzStoredObjectSeed(collider, selector, swapped != 0 ? kTransferSwapBytes : 0);
            char name[32];
            std::snprintf(name, sizeof(name), "mesh-collider%s%s", set != 0 ? "-set" : "",
                          swapped != 0 ? "-swapped" : "");
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::meshColliderFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 16)) {
        return 0;
    }
    MeshCollider collider(kMemLabelDefault, kCreateRegistered);
    collider.reset();
    fuzzReadStoredObject(collider, data, size);
    meshColliderFuzzCheck(collider);
    return 0;
}
