/*
 * Keeps one triangle and one convex shape handle for a mesh, made on first request or by prebuild.
 * The work is done by function pointers in one builder shared by all caches, and each pointer is
 * tested before it is called. Handle 0 means no shape, so a getter that obtained none tries again
 * on its next call.
 */
#include "gfx/mesh/CollisionMeshCache.h"

namespace vireo {

namespace {

// Only the pointer is kept, so the builder object must outlive its installation here.
const CollisionShapeBuilder* g_collisionShapeBuilder = nullptr;

uintptr_t collisionCacheCreate(Mesh& mesh, int32_t kind) {
    const CollisionShapeBuilder* builder = g_collisionShapeBuilder;
    if (builder == nullptr || builder->create == nullptr) {
        return 0;
    }
    Matrix4x4 identity;
    identity.setIdentity();
    return builder->create(mesh, kind, identity, 0);
}

// Zeroing the caller's handle makes a second release do nothing.
void collisionCacheRelease(int32_t kind, uintptr_t& shape) {
    if (shape == 0) {
        return;
    }
    const CollisionShapeBuilder* builder = g_collisionShapeBuilder;
    if (builder != nullptr && builder->release != nullptr) {
        builder->release(kind, shape);
    }
    shape = 0;
}

// Replaces an existing shape and never creates a first one. The old handle goes to
// releaseAfterRebuild only after rebuild has used it.
void collisionCacheRebuild(Mesh& mesh, int32_t kind, uintptr_t& shape) {
    const CollisionShapeBuilder* builder = g_collisionShapeBuilder;
    if (shape == 0 || builder == nullptr || builder->rebuild == nullptr) {
        return;
    }
    const uintptr_t old = shape;
    shape = builder->rebuild(mesh, kind, old);
    if (builder->releaseAfterRebuild != nullptr) {
        builder->releaseAfterRebuild(kind, old);
    }
}

} // namespace

void setCollisionShapeBuilder(const CollisionShapeBuilder* builder) {
    g_collisionShapeBuilder = builder;
}

const CollisionShapeBuilder* getCollisionShapeBuilder() {
    return g_collisionShapeBuilder;
}

// Forgets the handles without releasing them; call release first if the cache still owns its
// shapes.
void CollisionMeshCache::clear() {
    convexShape = 0;
    triangleShape = 0;
    dirty = 0;
}

void CollisionMeshCache::release() {
    collisionCacheRelease(kCollisionShapeTriangles, triangleShape);
    collisionCacheRelease(kCollisionShapeConvex, convexShape);
}

void CollisionMeshCache::markDirty() {
    if (triangleShape != 0 || convexShape != 0) {
        dirty = 1;
    }
}

uintptr_t CollisionMeshCache::getTriangleShape(Mesh& mesh) {
    if (triangleShape == 0) {
        triangleShape = collisionCacheCreate(mesh, kCollisionShapeTriangles);
    }
    return triangleShape;
}

uintptr_t CollisionMeshCache::getConvexShape(Mesh& mesh) {
    if (convexShape == 0) {
        convexShape = collisionCacheCreate(mesh, kCollisionShapeConvex);
    }
    return convexShape;
}

// Without a buildFromMesh function the held shapes stay untouched, whatever the options ask for.
void CollisionMeshCache::prebuild(Mesh& mesh, int32_t options) {
    const CollisionShapeBuilder* builder = g_collisionShapeBuilder;
    if (builder == nullptr || builder->buildFromMesh == nullptr) {
        return;
    }
    // A shape built again replaces the one the cache holds, which is released first.
    if ((options & kMeshPrebuildTriangleShape) != 0) {
        collisionCacheRelease(kCollisionShapeTriangles, triangleShape);
        triangleShape = builder->buildFromMesh(mesh, kCollisionShapeTriangles);
    }
    if ((options & kMeshPrebuildConvexShape) != 0) {
        collisionCacheRelease(kCollisionShapeConvex, convexShape);
        convexShape = builder->buildFromMesh(mesh, kCollisionShapeConvex);
    }
}

// The two bits are independent: 0x02 marks existing shapes dirty and rebuilds them, 0x03 rebuilds
// without marking. The keep-clean bit does not reset a mark set earlier.
void CollisionMeshCache::update(Mesh& mesh, uint32_t flags) {
    if ((triangleShape != 0 || convexShape != 0) && (flags & kCollisionUpdateKeepClean) == 0) {
        dirty = 1;
    }
    if ((flags & kCollisionUpdateRebuild) != 0) {
        collisionCacheRebuild(mesh, kCollisionShapeTriangles, triangleShape);
        collisionCacheRebuild(mesh, kCollisionShapeConvex, convexShape);
    }
}

} // namespace vireo
