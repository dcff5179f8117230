/*
 * Checks the cloth descriptor before anything else and reports an invalid one with
 * kPhysicsErrorInvalidParameter; a caller of createCloth has to handle a null answer.
 */
#include "physics-sdk/api/ClothDescriptor.h"
#include "physics-sdk/api/PhysicsCloth.h"
#include "physics-sdk/api/SdkScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

namespace vireo::physicssdk {

PhysicsCloth* SdkScene::createCloth(const ClothDescriptor& descriptor) {
    if (!descriptor.isValid()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "createCloth: the cloth descriptor is invalid");
        return nullptr;
    }
    return nullptr;
}

void SdkScene::releaseCloth(PhysicsCloth*) {}

} // namespace vireo::physicssdk
