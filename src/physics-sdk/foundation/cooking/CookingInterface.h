#pragma once
// The cooking library as one object: each operation forwards to the cooking call of the same name, so that
// the engine (and a tool that loads the library) reaches cooking through one table of operations.

#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsAllocator;
class PhysicsOutputStream;
class TriangleMesh;
struct CookedMemoryBlock;

class CookingInterface {
public:
    virtual ~CookingInterface() = default;
    // initPhysicsCooking and closePhysicsCooking.
    virtual bool initialise(PhysicsAllocator* allocator, PhysicsOutputStream* stream);
    virtual bool close();
    virtual bool cookConvexMesh(const MeshDescription& description, PhysicsStream& stream);
    virtual bool cookTriangleMesh(const MeshDescription& description, PhysicsStream& stream);
    virtual bool cookClothMesh(const ClothMeshDescription& description, PhysicsStream& stream);
    virtual bool scaleCookedConvexMesh(PhysicsStream& input, float scale, PhysicsStream& output);
    // The penetration map of a triangle mesh at resolution n, cooked into a block the caller owns.
    virtual bool cookToMemory(CookedMemoryBlock& block, const TriangleMesh* mesh, uint32_t n,
                              PhysicsOutputStream* errorStream);
    virtual bool releaseCookedMemory(CookedMemoryBlock& block);
    // An operation this cooking library does not offer: always false.
    virtual bool unsupportedOperation();
};

// The process-wide cooking object.
CookingInterface* getCookingInterface();

} // namespace vireo::physicssdk
