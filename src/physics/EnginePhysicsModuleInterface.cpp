/*
 * Puts the physics code behind a module interface object and installs it, together with a builder
 * of collision meshes for the Mesh caches. Many of its methods just pass their arguments on to the
 * engine's physics functions. SDK meshes travel as void pointers or integer handles, with a convex
 * flag or a shape kind to say which type they are, so the same choice must be given on creation
 * and release. Install, cache release and removal are separate calls that share one global object
 * pointer and one constant builder.
 */
#include "physics/EnginePhysicsModuleInterface.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/ObjectReference.h"
#include "gfx/mesh/CollisionMeshCache.h"
#include "gfx/mesh/Mesh.h"
#include "math/Matrix4x4.h"
#include "math/ModuleInterfaceSlots.h"
#include "physics/Collider.h"
#include "physics/HeightfieldCollider.h"
#include "physics/MeshCollider.h"
#include "physics/MeshCooking.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsScenes.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "physics/SkinAttachedCloth.h"
#include "physics/sdk/MemoryStream.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/PhysicsSdkRoot.h"

namespace vireo {

namespace {

EnginePhysicsModuleInterface* g_enginePhysicsModuleInterface = nullptr;

// Any kind other than kCollisionShapeConvex is handled as a triangle mesh.
bool interfaceIsConvex(int32_t kind) {
    return kind == kCollisionShapeConvex;
}

// The flag picks the type the untyped pointer is cast to, so it must match the one used to make
// the mesh. Once the SDK is gone the pointer is not touched.
void interfaceReleaseMesh(bool convex, void* mesh) {
    if (getEnginePhysicsSdk() == nullptr || mesh == nullptr) {
        return;
    }
    if (convex) {
        releaseEngineConvexMesh(static_cast<physicssdk::PhysicsConvexMesh*>(mesh));
    } else {
        releaseEngineTriangleMesh(static_cast<physicssdk::PhysicsTriangleMesh*>(mesh));
    }
}

// ---- the meshes' shared collision caches ----

uintptr_t interfaceCacheCreate(Mesh& mesh, int32_t kind, const Matrix4x4& transform, int32_t option) {
    return reinterpret_cast<uintptr_t>(
        createSdkMeshFromMesh(mesh, interfaceIsConvex(kind), transform, static_cast<uint32_t>(option)));
}

// A mesh's shapes built at load: cooked into a stream, the SDK mesh made from it, the stream freed at once.
uintptr_t interfaceCacheBuildFromMesh(Mesh& mesh, int32_t kind) {
    const bool convex = interfaceIsConvex(kind);
    MemoryStream* stream = cookMeshToNewStream(mesh, convex);
    // A stream of size 0 skips mesh creation and gives a null result. The stream is released after
    // the mesh is made, because creation reads from it.
    void* made = stream->getSize() != 0 ? createSdkMeshFromStream(convex, *stream) : nullptr;
    releaseCookedStream(stream);
    return reinterpret_cast<uintptr_t>(made);
}

// Ignores the old handle, so it neither reuses nor releases it, and builds a new mesh with the
// identity transform and option 0.
uintptr_t interfaceCacheRebuild(Mesh& mesh, int32_t kind, uintptr_t) {
    Matrix4x4 identity;
    identity.setIdentity();
    return interfaceCacheCreate(mesh, kind, identity, 0);
}

void interfaceCacheRelease(int32_t kind, uintptr_t shape) {
    interfaceReleaseMesh(interfaceIsConvex(kind), reinterpret_cast<void*>(shape));
}

// The entries are matched by position, and one release function fills the last two. The address of
// this object also serves to recognise the installed builder later.
const CollisionShapeBuilder kInterfaceCacheBuilder{interfaceCacheCreate, interfaceCacheBuildFromMesh,
                                                   interfaceCacheRebuild, interfaceCacheRelease,
                                                   interfaceCacheRelease};

} // namespace

void EnginePhysicsModuleInterface::setRigidBodyState(RigidBody& body, const RigidBodyState& state) {
    body.setPosition(state.position);
    body.setRotation(state.rotation);
    body.setVelocity(state.velocity);
    body.setAngularVelocity(state.angularVelocity);
}

void EnginePhysicsModuleInterface::getRigidBodyState(const RigidBody& body, RigidBodyState& out) const {
    out.position = body.getPosition();
    out.rotation = body.getRotation();
    out.velocity = body.getVelocity();
    out.angularVelocity = body.getAngularVelocity();
}

Vector3 EnginePhysicsModuleInterface::getRigidBodyVelocity(const RigidBody& body) const {
    return body.getVelocity();
}

Vector3 EnginePhysicsModuleInterface::getGravity() const {
    const PhysicsManager* manager = getPhysicsManager();
    // Without a manager the answer is zero gravity.
    return manager != nullptr ? manager->getGravity() : Vector3{0.0f, 0.0f, 0.0f};
}

void* EnginePhysicsModuleInterface::createSdkMeshFromStream(bool convex, MemoryStream& stream) {
    // The vireo:: prefix is needed: without it the name would find this method itself, which would
    // then call itself without end. cookMesh and releaseCookedStream below need it for the same
    // reason.
    return vireo::createSdkMeshFromStream(convex, stream);
}

void EnginePhysicsModuleInterface::releaseSdkTriangleMesh(void* mesh) {
    interfaceReleaseMesh(false, mesh);
}

void EnginePhysicsModuleInterface::releaseSdkConvexMesh(void* mesh) {
    interfaceReleaseMesh(true, mesh);
}

// A collider of another kind is ignored without a report; the class test is what makes the cast
// valid.
void EnginePhysicsModuleInterface::setCapsuleHeight(Collider& collider, float height) {
    if (isDerivedFrom(collider.getClassId(), CapsuleCollider::kClassId)) {
        static_cast<CapsuleCollider&>(collider).setHeight(height);
    }
}

bool EnginePhysicsModuleInterface::cookMesh(const Mesh& mesh, bool convex, const Matrix4x4& transform,
                                            uint32_t flags, MemoryStream& stream) {
    return vireo::cookMesh(mesh, convex, transform, flags, stream);
}

ObjectReference EnginePhysicsModuleInterface::getColliderMaterial(const Collider& collider) const {
    return collider.getMaterial();
}

MemoryStream* EnginePhysicsModuleInterface::cookMeshToStream(const Mesh& mesh, bool convex) {
    return cookMeshToNewStream(mesh, convex);
}

ObjectReference EnginePhysicsModuleInterface::getMeshColliderMesh(const Collider& collider) const {
    // A collider that is no mesh collider gives a default reference.
    if (!isDerivedFrom(collider.getClassId(), MeshCollider::kClassId)) {
        return ObjectReference();
    }
    return static_cast<const MeshCollider&>(collider).getMesh();
}

void* EnginePhysicsModuleInterface::createSdkMesh(const Mesh& mesh, bool convex, const Matrix4x4& transform,
                                                  uint32_t flags) {
    return createSdkMeshFromMesh(mesh, convex, transform, flags);
}

void EnginePhysicsModuleInterface::releaseCookedStream(MemoryStream* stream) {
    vireo::releaseCookedStream(stream);
}

PhysicsHeightfield*
EnginePhysicsModuleInterface::createHeightfield(const PhysicsHeightfieldDescription& description) {
    return createEngineHeightfield(description);
}

void EnginePhysicsModuleInterface::reloadHeightfield(PhysicsHeightfield* heightfield,
                                                     const PhysicsHeightfieldDescription& description) {
    reloadEngineHeightfield(heightfield, description);
}

void EnginePhysicsModuleInterface::writeHeightfieldBlock(PhysicsHeightfield* heightfield, int32_t firstRow,
                                                         int32_t firstColumn, int32_t rows, int32_t columns,
                                                         int32_t rowStrideBytes, const uint32_t* samples) {
    writeEngineHeightfieldBlock(heightfield, firstRow, firstColumn, rows, columns, rowStrideBytes, samples);
}

void EnginePhysicsModuleInterface::releaseHeightfield(PhysicsHeightfield* heightfield) {
    releaseEngineHeightfield(heightfield);
}

const float* EnginePhysicsModuleInterface::setSkinnedClothVertices(void* cloth, const float* positions,
                                                                   const float* normals, void* tangents,
                                                                   uint32_t strideBytes) {
    // Without a cloth the caller gets its own positions back and can go on with them.
    if (cloth == nullptr) {
        return positions;
    }
    return static_cast<SkinAttachedCloth*>(cloth)->setSkinnedVertices(positions, normals, tangents,
                                                                      strideBytes);
}

int32_t EnginePhysicsModuleInterface::getPhysicsMaterialIndex(int32_t materialInstanceId) const {
    // The class id given to the checked resolve is what the cast relies on. An unresolved material
    // or a negative index gives 0: an index of -1 yields 0, an index of 3 yields 3.
    const auto* material = static_cast<const PhysicsMaterial*>(
        ObjectReference::resolveChecked(materialInstanceId, PhysicsMaterial::kClassId));
    return material != nullptr && material->getSdkIndex() >= 0 ? material->getSdkIndex() : 0;
}

// A second call does nothing, so one object serves until removePhysicsModuleInterface clears the
// pointer.
void installPhysicsModuleInterface() {
    if (g_enginePhysicsModuleInterface != nullptr) {
        return;
    }
    g_enginePhysicsModuleInterface = VIREO_NEW(EnginePhysicsModuleInterface, kMemLabelPhysicsSdk);
    setPhysicsModuleInterface(g_enginePhysicsModuleInterface);
    setCollisionShapeBuilder(&kInterfaceCacheBuilder);
}

void removePhysicsModuleInterface() {
    if (g_enginePhysicsModuleInterface == nullptr) {
        return;
    }
    // Withdrawn before the delete, so that getPhysicsModuleInterface does not hand out a deleted
    // object. If a different interface is installed by now, it is kept.
    if (getPhysicsModuleInterface() == g_enginePhysicsModuleInterface) {
        setPhysicsModuleInterface(nullptr);
    }
    VIREO_DELETE(g_enginePhysicsModuleInterface, kMemLabelPhysicsSdk);
    g_enginePhysicsModuleInterface = nullptr;
}

// Does nothing unless kInterfaceCacheBuilder is the installed builder. It has to run while the
// physics SDK still exists, because interfaceReleaseMesh returns without releasing once the SDK is
// gone.
void releaseMeshCollisionCaches() {
    if (getCollisionShapeBuilder() != &kInterfaceCacheBuilder) {
        return;
    }
    // With no Mesh class registered there is nothing to search for.
    if (findClassRecord(Mesh::kClassId) != nullptr) {
        DynamicArray<Object*> meshes;
        findObjectsOfClass(Mesh::kClassId, &meshes, false);
        for (Object* object : meshes) {
            static_cast<Mesh*>(object)->collisionShapes.release();
        }
    }
    // Cleared last, so the builder is still installed while the meshes drop their shapes.
    setCollisionShapeBuilder(nullptr);
}

} // namespace vireo
