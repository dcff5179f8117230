#pragma once
// CollisionMeshCache: the physics shapes a Mesh keeps for its colliders, so that every mesh collider of
// one mesh shares one triangle shape and one convex shape. The shapes are built, rebuilt and released by
// the 3D physics module through the CollisionShapeBuilder it installs; without one no shape is made. The
// cache only records that the mesh changed under existing shapes (dirty); what that means is the physics
// module's business.

#include "math/Matrix4x4.h"

#include <cstdint>

namespace vireo {

class Mesh;

// Shape kinds.
inline constexpr int32_t kCollisionShapeTriangles = 0;
inline constexpr int32_t kCollisionShapeConvex = 1;
// The mesh's stored option bits that ask for shapes to be built at load.
inline constexpr int32_t kMeshPrebuildConvexShape = 0x02;
inline constexpr int32_t kMeshPrebuildTriangleShape = 0x04;
// Update flags: bit 0 keeps the dirty mark clear, bit 1 rebuilds every existing shape.
inline constexpr uint32_t kCollisionUpdateKeepClean = 0x01;
inline constexpr uint32_t kCollisionUpdateRebuild = 0x02;

// What the physics module does for the cache. Handles are opaque; 0 is no shape.
struct CollisionShapeBuilder {
    uintptr_t (*create)(Mesh& mesh, int32_t kind, const Matrix4x4& transform, int32_t option) = nullptr;
    uintptr_t (*buildFromMesh)(Mesh& mesh, int32_t kind) = nullptr;
    uintptr_t (*rebuild)(Mesh& mesh, int32_t kind, uintptr_t old) = nullptr;
    void (*release)(int32_t kind, uintptr_t shape) = nullptr;
    void (*releaseAfterRebuild)(int32_t kind, uintptr_t shape) = nullptr;
};

// The physics module installs its builder at start-up and null at shutdown.
void setCollisionShapeBuilder(const CollisionShapeBuilder* builder);
const CollisionShapeBuilder* getCollisionShapeBuilder();

struct CollisionMeshCache {
    void clear();
    void release();
    void markDirty();
    uintptr_t getTriangleShape(Mesh& mesh);
    uintptr_t getConvexShape(Mesh& mesh);
    // The shapes the mesh's option word asks for, built now (existing handles are overwritten).
    void prebuild(Mesh& mesh, int32_t options);
    void update(Mesh& mesh, uint32_t flags);

    uintptr_t convexShape = 0;
    uintptr_t triangleShape = 0;
    uint8_t dirty = 0;
};

} // namespace vireo
