// libFuzzer entry point for the cloth state stream ('CLTS', CoreCloth::loadState), each load followed by a
// step. Property: a damaged stream is refused with the cloth's particles unchanged byte for byte, nothing
// is read or written out of bounds, and a stream that loads leaves every particle finite through the
// following steps.
#include "ClothFuzzSupport.h"
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsServices.h"
#include "support/PhysicsByteStream.h"

#include <cstring>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

PhysicsFuzzAllocator g_clothStateAllocator;
PhysicsFuzzOutput g_clothStateOutput;

void clothStateWriteSeeds(FuzzSeeds& seeds) {
    ClothMeshData mesh;
    if (!clothFuzzCookSheet(mesh)) {
        return;
    }
    SceneClothRegistry registry(nullptr);
    CoreCloth* cloth = clothFuzzMakeCloth(registry, mesh);
    if (cloth == nullptr) {
        return;
    }
    registry.step(1.0f / 60.0f);
    PhysicsByteStream stream;
    cloth->saveState(stream);
    seeds.add("sheet", stream.bytes.data(), stream.bytes.size());
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    int32_t error = 0;
    createPhysicsServices(kPhysicsServicesVersion, &g_clothStateOutput, &g_clothStateAllocator, &error);
    fuzzWriteSeedsWhenAsked(clothStateWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    ClothMeshData mesh;
    if (!clothFuzzCookSheet(mesh)) {
        return 0;
    }
    SceneClothRegistry registry(nullptr);
    CoreCloth* cloth = clothFuzzMakeCloth(registry, mesh);
    if (cloth == nullptr) {
        __builtin_trap();
    }
    const std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(cloth->particles.data()),
                                      reinterpret_cast<const uint8_t*>(cloth->particles.data()) +
                                          sizeof(ClothParticle) * cloth->particles.size());
    PhysicsByteStream stream;
    stream.bytes.assign(data, data + size);
    if (!cloth->loadState(stream)) {
        if (std::memcmp(before.data(), cloth->particles.data(), before.size()) != 0) {
            __builtin_trap();
        }
    }
    clothFuzzStep(registry, *cloth);
    return 0;
}
