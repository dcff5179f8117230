#pragma once
// MeshCollider (class 64): the collision shape of a Mesh asset, as a convex hull (SDK shape kind 5) or as a
// triangle mesh (kind 6). Under a transform without scale the shape uses the mesh's shared cooked mesh,
// cooked once for every collider of the mesh; under any scale, or while the mesh's shared cache is marked
// as not usable, the collider cooks a private SDK mesh with the scale baked in, which lives exactly as long
// as the shape built from it. The collider is a user of its mesh while it has a shape: a change of the
// mesh's data (or its unloading) drops the shape, which comes back at the next build request.
//
// The kind's own clean-up (the user link, the private mesh) runs in its destructor before the base's, so
// that a destroyed collider leaves no SDK mesh behind.

#include "core/objects/ObjectReference.h"
#include "gfx/mesh/Mesh.h"
#include "physics/Collider.h"

#include <cstdint>

namespace vireo {

// The meshFlags word both mesh descriptors get when the collider's mesh shape flag is set.
inline constexpr uint32_t kMeshColliderShapeFlagBit = 1;

class MeshCollider : public Collider {
public:
    static constexpr int32_t kClassId = 64;
    static constexpr char kClassName[] = "MeshCollider";
    static constexpr int32_t kTransferVersion = 2;

    MeshCollider(MemoryLabel label, ObjectCreationMode mode);
    // Its own destroyShape first (user link, shape, private mesh), then the base's.
    ~MeshCollider() override;
    int32_t getClassId() const override { return kClassId; }

    // Takes the mesh of the entity's mesh-holder when none is set (building when the entity is active),
    // then clears both switches.
    void reset() override;
    void validate() override;
    // With a shape: rebuilds when its kind, its mesh flag or its mesh disagrees with the stored fields;
    // then the base's awake.
    void awake(int32_t mode) override;
    void buildShape(RigidBody* excluded) override;
    // A scale change needs new cooking: a full build.
    void applyScale() override;
    // Unlinks from the mesh, removes the shape, and releases a private cooked mesh.
    void destroyShape() override;
    // A new shape over the same cooked mesh (never cooks again), with no exclusion.
    void rebuildShape() override;
    void onTransformChanged(uint32_t flags) override;

    // Nothing when the mesh is the one the shape was built for; else stored, and built when the entity is
    // active.
    void setMesh(const ObjectReference& value);
    const ObjectReference& getMesh() const { return mesh; }
    Mesh* resolveMesh() const;
    // Stored; with a shape, a build.
    void setBuildConvex(bool value);
    bool getBuildConvex() const { return buildConvex != 0; }
    void setMeshShapeFlag(bool value);
    bool getMeshShapeFlag() const { return meshShapeFlag != 0; }
    bool isUsingSharedMesh() const { return usesSharedMesh != 0; }
    int32_t getBuiltMeshId() const { return builtMeshId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    uint8_t meshShapeFlag = 0;
    uint8_t buildConvex = 0;
    uint8_t usesSharedMesh = 0;
    ObjectReference mesh;
    int32_t builtMeshId = 0;
    MeshUserNode meshUserNode;

private:
    // The SDK mesh the live shape was made from (a PhysicsConvexMesh or PhysicsTriangleMesh); null without
    // a shape.
    void* liveShapeMesh() const;
    // The shared or private cooked mesh for the current transform, or null; usesSharedMesh follows.
    void* acquireCookedMesh(Mesh& source);
    void createMeshShape(void* cookedMesh, RigidBody* excluded);
    // The base's removal of the shape, the cooked mesh left alone.
    void removeShapeKeepingMesh();
    // Releases a private cooked mesh of the kind (shared ones belong to the mesh).
    void releasePrivateMesh(void* cookedMesh, bool convex) const;
};

// The texture coordinate of a ray hit on a collider: for a mesh collider, the triangle's three vertex
// coordinates of the set (set 1 when asked for and present, else set 0 when present) weighted by the
// barycentric pair (b0, b1) as uv(i1) b0 + uv(i2) b1 + uv(i0) (1 - b0 - b1); for a heightfield collider, the
// point's x and z from the transform's world position times the terrain's inverse size; the zero pair for
// no collider, a collider of another kind, a missing mesh, triangle or coordinate set.
Vector2 computeHitTextureCoordinate(const Collider* collider, const Vector3& point,
                                    const Vector2& barycentric, uint32_t triangleIndex,
                                    int32_t coordinateSet);

void registerMeshColliderClass();
void registerMeshColliderMessageHandlers();

} // namespace vireo
