/*
 * Wraps hull and cloth mesh cores in the objects an application holds. A hull descriptor is
 * translated into a simple triangle mesh description, from which the core builds its skeleton, and
 * exporting runs the same translation backwards. The hull object owns its core and publishes a
 * pointer to the skeleton inside it, so the two must end together. The cloth object passes loading
 * on to its core and judges success by the state the core ends in.
 */
#include "physics-sdk/objects/HullAndClothMeshes.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/ObjectNameTable.h"

namespace vireo::physicssdk {

// The 16-bit point limit applies even without a triangle list. Triangles are optional, and their
// stride, whose minimum depends on the index width, matters only when they are given.
bool HullMeshDescriptor::isValid() const {
    const bool indices16 = (flags & kHullMeshIndices16) != 0;
    if (indices16 && pointCount > kHullMeshMostPoints16) {
        return false;
    }
    if (points == nullptr || pointStride < kHullMeshLeastPointStride) {
        return false;
    }
    const uint32_t leastTriangleStride =
        indices16 ? kHullMeshLeastTriangleStride16 : kHullMeshLeastTriangleStride32;
    return triangles == nullptr || triangleStride >= leastTriangleStride;
}

// ---- hull meshes ----

bool HullMeshCore::initialise(const HullMeshDescriptor& descriptor) {
    // Having no points is not a failure: the skeleton is left unbuilt and the call succeeds.
    if (descriptor.points == nullptr) {
        return true;
    }
    SimpleTriangleMeshDescriptor skeleton;
    skeleton.vertexCount = descriptor.pointCount;
    skeleton.triangleCount = descriptor.triangleCount;
    skeleton.vertexStride = descriptor.pointStride;
    skeleton.triangleStride = descriptor.triangleStride;
    skeleton.vertices = descriptor.points;
    skeleton.triangles = descriptor.triangles;
    skeleton.flags = (descriptor.flags & kHullMeshIndices16) != 0 ? kSimpleMeshIndices16 : 0;
    return m_skeleton.build(skeleton) != 0;
}

uint32_t HullMeshCore::exportTriangles(HullMeshDescriptor& out) {
    SimpleTriangleMeshDescriptor exported;
    const uint32_t count = m_skeleton.exportTriangles(exported);
    // The reset clears whatever the caller had in the descriptor, so fields not copied below hold
    // their defaults.
    out = HullMeshDescriptor{};
    out.pointCount = exported.vertexCount;
    out.triangleCount = exported.triangleCount;
    out.pointStride = exported.vertexStride;
    out.triangleStride = exported.triangleStride;
    out.points = exported.vertices;
    out.triangles = exported.triangles;
    return count;
}

void HullMeshCore::release(HullMeshCore* core) {
    if (core != nullptr) {
        sdkDelete(core);
    }
}

// Takes over the core, which the destructor releases. A null core is allowed; saving and exporting
// then report 0.
PhysicsHullMesh::PhysicsHullMesh(HullMeshCore* hullCore) : core(hullCore) {
    internal.application = this;
    if (core != nullptr) {
        core->setOwner(this);
        internal.skeleton = &core->skeleton();
    }
}

PhysicsHullMesh::~PhysicsHullMesh() {
    HullMeshCore::release(core);
    core = nullptr;
    // The skeleton lives inside the core just released, so the published pointer is cleared too.
    internal.skeleton = nullptr;
}

uint32_t PhysicsHullMesh::getSavedSize() const {
    return core != nullptr ? core->getSavedSize() : 0;
}

uint32_t PhysicsHullMesh::saveToMemory(void* out, uint32_t capacity) const {
    return core != nullptr ? core->saveToMemory(out, capacity) : 0;
}

uint32_t PhysicsHullMesh::exportTriangles(HullMeshDescriptor& out) {
    if (core == nullptr) {
        out = HullMeshDescriptor{};
        return 0;
    }
    return core->exportTriangles(out);
}

void PhysicsHullMesh::destroy(PhysicsHullMesh* mesh) {
    if (mesh != nullptr) {
        sdkDelete(mesh);
    }
}

// ---- cloth meshes ----

PhysicsClothMesh::PhysicsClothMesh(ClothMeshCore* clothCore) {
    internal.core = clothCore;
}

PhysicsClothMesh::~PhysicsClothMesh() {
    // Removes the name entry keyed by this address before the memory can be reused by another
    // object.
    unregisterObjectName(this);
}

bool PhysicsClothMesh::load(PhysicsStream& stream) {
    // A load the core reports as done is not enough: its state must also be the loaded one. The
    // order of the tests keeps a null core from being called.
    return internal.core != nullptr && internal.core->load(stream) &&
           internal.core->getState() == kClothMeshCoreLoaded;
}

void PhysicsClothMesh::destroy(PhysicsClothMesh* mesh) {
    if (mesh != nullptr) {
        sdkDelete(mesh);
    }
}

} // namespace vireo::physicssdk
