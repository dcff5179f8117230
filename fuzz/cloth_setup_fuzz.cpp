// libFuzzer entry point for a cloth's set-up from a cooked cloth mesh (a CLTH chunk read by
// ClothMeshData::load, then CoreCloth::loadFromDescriptor through the registry), each made cloth
// followed by a step. Property: a mesh whose maps, indices or records point outside its arrays is
// refused (no cloth), nothing is read or written out of bounds, and a cloth that is made steps.
#include "ClothFuzzSupport.h"
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsServices.h"
#include "support/PhysicsByteStream.h"

namespace vireo {

using namespace physicssdk;
namespace {

PhysicsFuzzAllocator g_clothSetupAllocator;
PhysicsFuzzOutput g_clothSetupOutput;

void clothSetupWriteSeeds(FuzzSeeds& seeds) {
    ClothMeshData mesh;
    if (!clothFuzzCookSheet(mesh)) {
        return;
    }
    PhysicsByteStream stream;
    if (mesh.save(stream, false)) {
        seeds.add("sheet", stream.bytes.data(), stream.bytes.size());
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    int32_t error = 0;
    createPhysicsServices(kPhysicsServicesVersion, &g_clothSetupOutput, &g_clothSetupAllocator, &error);
    fuzzWriteSeedsWhenAsked(clothSetupWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    PhysicsByteStream stream;
    stream.bytes.assign(data, data + size);
    ClothMeshData mesh;
    if (!mesh.load(stream)) {
        return 0;
    }
    SceneClothRegistry registry(nullptr);
    CoreCloth* cloth = clothFuzzMakeCloth(registry, mesh);
    if (cloth != nullptr) {
        clothFuzzStep(registry, *cloth);
    }
    return 0;
}
