/*
 * Keeps a material's descriptor together with a private copy of its optional extra record.
 * Loading, resetting and destruction go through freeExtra, so the old record is freed before its
 * pointer is overwritten, and saving hands out the words with a null pointer.
 */
#include "physics-sdk/scenecore/MaterialCore.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <new>

namespace vireo::physicssdk {

MaterialCore::MaterialCore(uint16_t index) : materialIndex(index) {}

MaterialCore::~MaterialCore() {
    freeExtra();
}

void MaterialCore::freeExtra() {
    if (descriptor.extra != nullptr) {
        physicsFree(descriptor.extra);
        descriptor.extra = nullptr;
    }
}

bool MaterialCore::loadDescriptor(const MaterialCoreDescriptor& source) {
    // Read everything first: the source may be this material's own descriptor.
    const bool hasExtra = source.extra != nullptr;
    const MaterialExtra extraValues = hasExtra ? *source.extra : MaterialExtra{};
    const MaterialCoreDescriptor words = source;
    freeExtra();
    descriptor = words;
    // The copied words still hold the source's pointer, so it is nulled at once; otherwise two
    // descriptors would own one record.
    descriptor.extra = nullptr;
    if (!hasExtra) {
        return true;
    }
    descriptor.extra = sdkNew<MaterialExtra>(kPhysicsTagMaterialExtra, extraValues);
    if (descriptor.extra == nullptr) {
        return false;
    }
    return true;
}

void MaterialCore::saveDescriptor(MaterialCoreDescriptor& out) const {
    out = descriptor;
    out.extra = nullptr;
}

void MaterialCore::resetDescriptor() {
    freeExtra();
    descriptor = MaterialCoreDescriptor{};
}

} // namespace vireo::physicssdk
