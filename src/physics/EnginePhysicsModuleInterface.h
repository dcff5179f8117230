#pragma once
// The 3D physics module's interface object: what other subsystems reach of physics through the physics
// slot (math/PhysicsModuleInterface.h) while the module runs: rigid-body state, gravity, mesh cooking and
// SDK meshes, the terrain's heightfields and its physics material's index, and the skinned vertices of
// the skin-attached cloth. It is installed first at the module's start-up (before the SDK, so it exists
// even when the SDK cannot be made) and removed first at shutdown; every operation is one forwarding call
// and does nothing (or answers null) without an SDK. The
// module also installs the builder of the meshes' shared collision caches (gfx/mesh/CollisionMeshCache.h),
// which cooks through the same operations.

#include "math/PhysicsModuleInterface.h"

namespace vireo {

class EnginePhysicsModuleInterface final : public PhysicsModuleInterface {
public:
    // RigidBody::setPosition, setRotation, setVelocity, setAngularVelocity, in that order.
    void setRigidBodyState(RigidBody& body, const RigidBodyState& state) override;
    void getRigidBodyState(const RigidBody& body, RigidBodyState& out) const override;
    Vector3 getRigidBodyVelocity(const RigidBody& body) const override;
    // The physics manager's gravity; zero while no manager is loaded.
    Vector3 getGravity() const override;
    void* createSdkMeshFromStream(bool convex, MemoryStream& stream) override;
    void releaseSdkTriangleMesh(void* mesh) override;
    void releaseSdkConvexMesh(void* mesh) override;
    // Nothing for a collider that is not a capsule collider.
    void setCapsuleHeight(Collider& collider, float height) override;
    bool cookMesh(const Mesh& mesh, bool convex, const Matrix4x4& transform, uint32_t flags,
                  MemoryStream& stream) override;
    ObjectReference getColliderMaterial(const Collider& collider) const override;
    MemoryStream* cookMeshToStream(const Mesh& mesh, bool convex) override;
    ObjectReference getMeshColliderMesh(const Collider& collider) const override;
    void* createSdkMesh(const Mesh& mesh, bool convex, const Matrix4x4& transform, uint32_t flags) override;
    void releaseCookedStream(MemoryStream* stream) override;
    // The engine heightfields of the heightfield collider (createEngineHeightfield and its kin).
    PhysicsHeightfield* createHeightfield(const PhysicsHeightfieldDescription& description) override;
    void reloadHeightfield(PhysicsHeightfield* heightfield,
                           const PhysicsHeightfieldDescription& description) override;
    void writeHeightfieldBlock(PhysicsHeightfield* heightfield, int32_t firstRow, int32_t firstColumn,
                               int32_t rows, int32_t columns, int32_t rowStrideBytes,
                               const uint32_t* samples) override;
    void releaseHeightfield(PhysicsHeightfield* heightfield) override;
    // SkinAttachedCloth::setSkinnedVertices of the cloth (a SkinAttachedCloth, as the renderer's cloth
    // pointer always is); positions unchanged without a cloth.
    const float* setSkinnedClothVertices(void* cloth, const float* positions, const float* normals,
                                         void* tangents, uint32_t strideBytes) override;
    // The SDK index of the physics material of that instance id; 0 for none, another class or a material
    // without an SDK material.
    int32_t getPhysicsMaterialIndex(int32_t materialInstanceId) const override;
};

// Makes the interface object (physics memory label) and publishes it in the physics slot, with the
// collision cache builder; nothing when installed already.
void installPhysicsModuleInterface();
// Clears the slot (when it still holds this module's object) and frees the object.
void removePhysicsModuleInterface();
// Every mesh's shared collision meshes released while the SDK still runs (after the scenes, whose shapes
// held them), then the cache builder removed.
void releaseMeshCollisionCaches();

} // namespace vireo
