/*
 * Forwards cooking operations to the free functions that do the work and returns their answer
 * unchanged, so a failure here is the failure of the call behind it. The object holds no fields,
 * so cooking state lives entirely behind the forwarded calls; initialise has to come before
 * cooking and close after it.
 */
#include "physics-sdk/foundation/cooking/CookingInterface.h"

#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/cooking/PenetrationMap.h"

namespace vireo::physicssdk {

bool CookingInterface::initialise(PhysicsAllocator* allocator, PhysicsOutputStream* stream) {
    return initPhysicsCooking(allocator, stream);
}

bool CookingInterface::close() {
    return closePhysicsCooking();
}

bool CookingInterface::cookConvexMesh(const MeshDescription& description, PhysicsStream& stream) {
    // The namespace qualifier is needed: an unqualified name would find this member first and call
    // itself without end.
    return physicssdk::cookConvexMesh(description, stream);
}

bool CookingInterface::cookTriangleMesh(const MeshDescription& description, PhysicsStream& stream) {
    return physicssdk::cookTriangleMesh(description, stream);
}

bool CookingInterface::cookClothMesh(const ClothMeshDescription& description, PhysicsStream& stream) {
    return physicssdk::cookClothMesh(description, stream);
}

bool CookingInterface::scaleCookedConvexMesh(PhysicsStream& input, float scale, PhysicsStream& output) {
    return physicssdk::scaleCookedConvexMesh(input, scale, output);
}

bool CookingInterface::cookToMemory(CookedMemoryBlock& block, const TriangleMesh* mesh, uint32_t n,
                                    PhysicsOutputStream* errorStream) {
    return physicssdk::cookToMemory(block, mesh, n, errorStream);
}

bool CookingInterface::releaseCookedMemory(CookedMemoryBlock& block) {
    return physicssdk::releaseCookedMemory(block);
}

bool CookingInterface::unsupportedOperation() {
    return false;
}

CookingInterface* getCookingInterface() {
    // Built on the first call and shared by later ones; the caller must not delete it.
    static CookingInterface cooking;
    return &cooking;
}

} // namespace vireo::physicssdk
