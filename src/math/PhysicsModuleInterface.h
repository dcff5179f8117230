#pragma once
// The interface object that the 3D physics module publishes through the physics slot
// (ModuleInterfaceSlots.h) while it runs. The contract lives here, with the slot, so that code below the
// physics module (the particles' gravity, the terrain's heightfield) can reach the module without
// depending on it.

#include "core/objects/ObjectReference.h"
#include "math/Quaternion.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

// Physics and mesh types the interface passes by pointer or reference; opaque below the physics module.
class Collider;
struct Matrix4x4;
class MemoryStream;
class Mesh;
class RigidBody;

// A rigid body's state as other subsystems read and write it (replication, cloth).
struct RigidBodyState {
    Vector3 position{0.0f, 0.0f, 0.0f};
    Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 velocity{0.0f, 0.0f, 0.0f};
    Vector3 angularVelocity{0.0f, 0.0f, 0.0f};
};

// The physics engine's heightfield object; opaque outside the physics module.
class PhysicsHeightfield;

// A heightfield handed to the physics engine: rowCount x columnCount samples of sampleStride bytes, the
// second index fastest. Each sample is the 16-bit height in bits 0-15, the material index in bits 16-22
// and again in 24-30, and bit 23 set. The caller owns the samples and frees them after the call.
struct PhysicsHeightfieldDescription {
    int32_t rowCount = 0;
    int32_t columnCount = 0;
    int32_t format = 1;
    int32_t sampleStride = 4;
    uint32_t* samples = nullptr;
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
    // The thickness below the surface that still counts as inside, in the physics engine's units.
    float thickness = 0.0f;
    int32_t reserved2 = 0;
};

// The operations keep the order in which other subsystems know them; a module without an operation keeps
// its default, which does nothing and answers null, zero or false.
class PhysicsModuleInterface {
public:
    virtual ~PhysicsModuleInterface() = default;
    // Position, rotation, velocity and angular velocity, set in that order (so that a kinematic body takes
    // its pose as a teleport and a target before its velocities), and read back.
    virtual void setRigidBodyState(RigidBody& body, const RigidBodyState& state) {
        (void)body;
        (void)state;
    }
    virtual void getRigidBodyState(const RigidBody& body, RigidBodyState& out) const {
        (void)body;
        out = RigidBodyState();
    }
    virtual Vector3 getRigidBodyVelocity(const RigidBody& body) const {
        (void)body;
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    // The world gravity acceleration, in world space.
    virtual Vector3 getGravity() const = 0;

    // Meshes for collision: an SDK mesh made from a cooked stream (a convex or a triangle mesh; null on
    // failure), and the release of each kind. SDK meshes are opaque handles here.
    virtual void* createSdkMeshFromStream(bool convex, MemoryStream& stream) {
        (void)convex;
        (void)stream;
        return nullptr;
    }
    virtual void releaseSdkTriangleMesh(void* mesh) { (void)mesh; }
    virtual void releaseSdkConvexMesh(void* mesh) { (void)mesh; }
    // The capsule collider's height, as the engine's primitive objects set it.
    virtual void setCapsuleHeight(Collider& collider, float height) {
        (void)collider;
        (void)height;
    }
    // The mesh cooked into the stream with the transform applied when flags is not 0; false when it
    // cannot be cooked.
    virtual bool cookMesh(const Mesh& mesh, bool convex, const Matrix4x4& transform, uint32_t flags,
                          MemoryStream& stream) {
        (void)mesh;
        (void)convex;
        (void)transform;
        (void)flags;
        (void)stream;
        return false;
    }
    // The collider's material reference.
    virtual ObjectReference getColliderMaterial(const Collider& collider) const {
        (void)collider;
        return ObjectReference();
    }
    // A new stream holding the mesh cooked with the identity (empty when cooking failed); the caller hands
    // it back to releaseCookedStream.
    virtual MemoryStream* cookMeshToStream(const Mesh& mesh, bool convex) {
        (void)mesh;
        (void)convex;
        return nullptr;
    }
    // The mesh reference of a mesh collider; none for a collider of another kind.
    virtual ObjectReference getMeshColliderMesh(const Collider& collider) const {
        (void)collider;
        return ObjectReference();
    }
    // The SDK mesh cooked from the mesh (the transform applied when flags is not 0); null on failure.
    virtual void* createSdkMesh(const Mesh& mesh, bool convex, const Matrix4x4& transform, uint32_t flags) {
        (void)mesh;
        (void)convex;
        (void)transform;
        (void)flags;
        return nullptr;
    }
    virtual void releaseCookedStream(MemoryStream* stream) { (void)stream; }

    // Heightfields: made from a description (null when the module cannot), reloaded whole, rewritten by
    // block (firstRow, firstColumn, rows x columns samples, rowStrideBytes apart) and released. A module
    // without heightfields keeps these defaults: none is made.
    virtual PhysicsHeightfield* createHeightfield(const PhysicsHeightfieldDescription& description) {
        (void)description;
        return nullptr;
    }
    virtual void reloadHeightfield(PhysicsHeightfield* heightfield,
                                   const PhysicsHeightfieldDescription& description) {
        (void)heightfield;
        (void)description;
    }
    virtual void writeHeightfieldBlock(PhysicsHeightfield* heightfield, int32_t firstRow, int32_t firstColumn,
                                       int32_t rows, int32_t columns, int32_t rowStrideBytes,
                                       const uint32_t* samples) {
        (void)heightfield;
        (void)firstRow;
        (void)firstColumn;
        (void)rows;
        (void)columns;
        (void)rowStrideBytes;
        (void)samples;
    }
    virtual void releaseHeightfield(PhysicsHeightfield* heightfield) { (void)heightfield; }
    // The skinning pass's hand-over to the skin-attached cloth that drives a skinned renderer (the
    // renderer's cloth pointer): the freshly skinned positions, normals (null: none) and tangents (null:
    // none, else four floats a vertex), strideBytes apart, one per mesh vertex. The cloth takes them as its
    // targets and remembers the three streams to write its simulated vertices back into after its scene
    // has stepped; they must stay valid and untouched until then. May be called from the thread that
    // skins. Returns the positions stream.
    virtual const float* setSkinnedClothVertices(void* cloth, const float* positions, const float* normals,
                                                 void* tangents, uint32_t strideBytes) {
        (void)cloth;
        (void)normals;
        (void)tangents;
        (void)strideBytes;
        return positions;
    }
    // The 32-bit index field of the physics material of that instance id; 0 for none.
    virtual int32_t getPhysicsMaterialIndex(int32_t materialInstanceId) const {
        (void)materialInstanceId;
        return 0;
    }
};

} // namespace vireo
