#pragma once
// The two small shared geometry objects the SDK root keeps beside its meshes: hull meshes (at most 64
// points: the skeleton a fast shape's swept collision moves, built from a hull description or loaded
// from a saved block) and cloth meshes (one cooked CLTH chunk the cloths are made on). Each is a thin
// public object around a core, with the reference count of the shapes or cloths that use it; the root
// refuses to release it while that count is not 0 (GeometryRegistries.cpp).

#include "physics-sdk/foundation/cooking/ClothMeshCore.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/SkeletonMesh.h"

#include <cstdint>

namespace vireo::physicssdk {

// Memory tags of the hull core, the two public objects and the cloth mesh core.
inline constexpr int32_t kPhysicsTagHullCore = 101;
inline constexpr int32_t kPhysicsTagHullMesh = 106;
inline constexpr int32_t kPhysicsTagClothMesh = 107;
inline constexpr int32_t kPhysicsTagClothMeshCore = 108;
// A hull mesh holds fewer points than this.
inline constexpr uint32_t kHullMeshPointLimit = 65;
// HullMeshDescriptor (ConvexMeshCore.h) flags: the triangle indices are 16-bit.
inline constexpr uint32_t kHullMeshIndices16 = 2;
// The least strides: a point is three floats, a triangle three 16-bit or three 32-bit indices.
inline constexpr uint32_t kHullMeshLeastPointStride = 12;
inline constexpr uint32_t kHullMeshLeastTriangleStride16 = 6;
inline constexpr uint32_t kHullMeshLeastTriangleStride32 = 12;
// The most points 16-bit indices can name.
inline constexpr uint32_t kHullMeshMostPoints16 = 0xFFFF;

// The hull core: the skeleton built from a hull description or loaded from a saved block, and the
// public object that owns it.
class HullMeshCore {
public:
    HullMeshCore() = default;
    ~HullMeshCore() = default;
    HullMeshCore(const HullMeshCore&) = delete;
    HullMeshCore& operator=(const HullMeshCore&) = delete;

    // Builds the skeleton from the description; an all-empty description (no points) builds nothing and
    // succeeds, so that a block can be loaded later. False (reported by the build) when the skeleton
    // cannot be built.
    bool initialise(const HullMeshDescriptor& descriptor);
    // Loads a saved skeleton block (SkeletonMesh::load): the bytes it consumed, size when the block is
    // accepted, else 0 with nothing kept.
    uint32_t loadFromMemory(const void* data, uint32_t size) { return m_skeleton.load(data, size); }
    uint32_t getSavedSize() const { return m_skeleton.savedSize(); }
    uint32_t saveToMemory(void* out, uint32_t capacity) const { return m_skeleton.save(out, capacity); }
    // The triangle count, with the description over the skeleton's vertices and a 32-bit index list.
    uint32_t exportTriangles(HullMeshDescriptor& out);
    void setOwner(PhysicsHullMesh* owner) { m_owner = owner; }
    PhysicsHullMesh* getOwner() const { return m_owner; }
    SkeletonMesh& skeleton() { return m_skeleton; }
    // Destroys the core and returns its memory to the SDK allocator; null is ignored.
    static void release(HullMeshCore* core);

private:
    SkeletonMesh m_skeleton;
    PhysicsHullMesh* m_owner = nullptr;
};

class PhysicsHullMesh {
public:
    // Takes the core (null for none) and hands itself to it as its owner.
    explicit PhysicsHullMesh(HullMeshCore* core = nullptr);
    // Releases the core.
    virtual ~PhysicsHullMesh();
    PhysicsHullMesh(const PhysicsHullMesh&) = delete;
    PhysicsHullMesh& operator=(const PhysicsHullMesh&) = delete;
    virtual uint32_t getSavedSize() const;
    virtual uint32_t saveToMemory(void* out, uint32_t capacity) const;
    virtual uint32_t exportTriangles(HullMeshDescriptor& out);
    uint32_t getReferenceCount() const { return referenceCount; }
    // Destroys the object (its core with it) and returns its memory to the SDK allocator; null is ignored.
    static void destroy(PhysicsHullMesh* mesh);

    // The shapes that hold the mesh (they count it themselves).
    uint32_t referenceCount = 0;
    HullMeshCore* core;
    // What a shape core keeps: this object and the core's skeleton.
    SweptMeshInternal internal;
};

// The part of a cloth mesh a cloth holds: the core and the count of cloths made on it.
struct ClothMeshInternal {
    void* reserved[2] = {nullptr, nullptr};
    ClothMeshCore* core = nullptr;
    uint32_t referenceCount = 0;
};

class PhysicsClothMesh {
public:
    // The core is not owned: the root deletes it before it deletes the object.
    explicit PhysicsClothMesh(ClothMeshCore* core);
    // Clears the object's name.
    virtual ~PhysicsClothMesh();
    PhysicsClothMesh(const PhysicsClothMesh&) = delete;
    PhysicsClothMesh& operator=(const PhysicsClothMesh&) = delete;
    // The core's load of the stream; true when it loaded (the core's state is then kClothMeshCoreLoaded).
    virtual bool load(PhysicsStream& stream);
    virtual uint32_t getReferenceCount() const { return internal.referenceCount; }
    ClothMeshCore* getCore() const { return internal.core; }
    // Destroys the object (not its core) and returns its memory to the SDK allocator; null is ignored.
    static void destroy(PhysicsClothMesh* mesh);

    ClothMeshInternal internal;
};

} // namespace vireo::physicssdk
