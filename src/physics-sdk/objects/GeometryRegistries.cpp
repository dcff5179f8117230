// The SDK root's shared geometry registries: triangle meshes, convex meshes, height fields, hull meshes
// and cloth meshes, each listed under its own lock. Creation and release first lock every scene unless
// SDK parameter 96 says not to, so that no step runs on geometry that changes under it; the registry lock
// comes after the scene locks.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/LowLevelSdk.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// The all-scenes lock of a create or release, taken only while parameter 96 is exactly 0.
class RegistrySceneGuard {
public:
    RegistrySceneGuard(SdkRoot* root, const char* operation)
        : m_lock(root->getParameter(kSdkParameterSkipGeometryLock) == 0.0f ? root : nullptr, operation) {}
    bool isHeld() const { return m_lock.isHeld(); }

private:
    AllScenesLock m_lock;
};

void registryLink(const SdkRoot* root, uintptr_t group, const void* object) {
    const void* parent = reinterpret_cast<const uint8_t*>(root) + group;
    objectDebuggerLink()->attachObject(parent, object, kSharedGeometryDebugGroup);
}

// Lists the object; an empty mesh registry first makes room for kGeometryRegistryFirstReserve entries.
bool registryAppend(PointerArray& registry, void* object, bool reserveFirst) {
    if (reserveFirst && registry.size() == 0 && registry.capacity() < kGeometryRegistryFirstReserve) {
        registry.reserveExact(kGeometryRegistryFirstReserve);
    }
    return registry.pushBack(object);
}

// The registry's index of the object, or -1.
int64_t registryFind(const PointerArray& registry, const void* object) {
    for (uint32_t i = 0; i < registry.size(); ++i) {
        if (registry.at(i) == object) {
            return i;
        }
    }
    return -1;
}

// Takes the entry out; the last entry moves into its place. An emptied registry frees its storage.
void registryRemoveAt(PointerArray& registry, uint32_t index) {
    registry.begin()[index] = registry.at(registry.size() - 1);
    registry.popBack();
    if (registry.size() == 0) {
        registry.release();
    }
}

// The release every kind shares: refused while used, refused (code 2) or ignored when not listed.
template <typename Object>
void registryRelease(SdkRoot* root, PointerArray& registry, PhysicsMutex& lock, Object* object,
                     const char* operation, void (*destroy)(Object*)) {
    RegistrySceneGuard scenes(root, operation);
    if (!scenes.isHeld()) {
        return;
    }
    ScopedPhysicsLock guard(&lock);
    const int64_t index = registryFind(registry, object);
    if (index >= 0 && object->getReferenceCount() != 0) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           "%s: the object is still used by %u shapes or cloths", operation,
                           object->getReferenceCount());
        return;
    }
    if (index < 0) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           "%s: the object is not one of this SDK's", operation);
        return;
    }
    registryRemoveAt(registry, static_cast<uint32_t>(index));
    destroy(object);
}

void registryDestroyClothMesh(PhysicsClothMesh* mesh) {
    if (ClothMeshCore* core = mesh->getCore()) {
        sdkDelete(core);
    }
    PhysicsClothMesh::destroy(mesh);
}

} // namespace

// ---- triangle meshes, convex meshes, height fields ----

PhysicsTriangleMesh* SdkRoot::createTriangleMesh(PhysicsStream& stream) {
    RegistrySceneGuard scenes(this, "createTriangleMesh");
    if (!scenes.isHeld()) {
        return nullptr;
    }
    ScopedPhysicsLock guard(&m_triangleMeshLock);
    TriangleMesh* core = m_lowLevelSdk->createTriangleMeshCore();
    if (core == nullptr) {
        return nullptr;
    }
    auto* mesh = sdkNew<PhysicsTriangleMesh>(kPhysicsTagTriangleMeshObject, core);
    if (mesh == nullptr) {
        TriangleMesh::destroy(core);
        return nullptr;
    }
    core->setUserMesh(mesh);
    // Every refused stream is reported here, also those the reader refuses silently (a chunk of another
    // kind, a stream too short to hold a chunk header), so that a caller never gets a null without a word.
    if (!mesh->load(stream)) {
        PhysicsTriangleMesh::destroy(mesh);
        reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                           "createTriangleMesh: the cooked triangle mesh did not load");
        return nullptr;
    }
    registryLink(this, kRootDebugGroupTriangleMeshes, mesh);
    if (!registryAppend(m_triangleMeshes, mesh, true)) {
        PhysicsTriangleMesh::destroy(mesh);
        return nullptr;
    }
    return core->getUserMesh();
}

PhysicsConvexMesh* SdkRoot::createConvexMesh(PhysicsStream& stream) {
    RegistrySceneGuard scenes(this, "createConvexMesh");
    if (!scenes.isHeld()) {
        return nullptr;
    }
    ScopedPhysicsLock guard(&m_convexMeshLock);
    ConvexMeshCore* core = m_lowLevelSdk->createConvexMeshCore();
    if (core == nullptr) {
        return nullptr;
    }
    auto* mesh = sdkNew<PhysicsConvexMesh>(kPhysicsTagConvexMeshObject, core);
    if (mesh == nullptr) {
        destroyConvexMeshCore(core);
        return nullptr;
    }
    core->userObject = mesh;
    if (!mesh->load(stream)) {
        PhysicsConvexMesh::destroy(mesh);
        reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                           "createConvexMesh: the cooked convex mesh did not load");
        return nullptr;
    }
    registryLink(this, kRootDebugGroupConvexMeshes, mesh);
    if (!registryAppend(m_convexMeshes, mesh, true)) {
        PhysicsConvexMesh::destroy(mesh);
        return nullptr;
    }
    return mesh;
}

PhysicsHeightField* SdkRoot::createHeightField(const HeightFieldDescriptor& descriptor, size_t sampleBytes) {
    RegistrySceneGuard scenes(this, "createHeightField");
    if (!scenes.isHeld()) {
        return nullptr;
    }
    ScopedPhysicsLock guard(&m_heightFieldLock);
    HeightFieldData* core = m_lowLevelSdk->createHeightFieldCore();
    if (core == nullptr) {
        return nullptr;
    }
    PhysicsHeightField* heightField = sdkNew<HeightFieldObject>(kPhysicsTagHeightFieldObject, core);
    if (heightField == nullptr) {
        sdkDelete(core);
        return nullptr;
    }
    core->setUserObject(heightField);
    if (!core->load(descriptor, sampleBytes)) {
        HeightFieldObject::destroy(heightField);
        return nullptr;
    }
    registryLink(this, kRootDebugGroupHeightFields, heightField);
    if (!registryAppend(m_heightFields, heightField, false)) {
        HeightFieldObject::destroy(heightField);
        return nullptr;
    }
    return core->getUserObject();
}

void SdkRoot::releaseTriangleMesh(PhysicsTriangleMesh* mesh) {
    registryRelease(this, m_triangleMeshes, m_triangleMeshLock, mesh, "releaseTriangleMesh",
                    &PhysicsTriangleMesh::destroy);
}

void SdkRoot::releaseConvexMesh(PhysicsConvexMesh* mesh) {
    registryRelease(this, m_convexMeshes, m_convexMeshLock, mesh, "releaseConvexMesh",
                    &PhysicsConvexMesh::destroy);
}

void SdkRoot::releaseHeightField(PhysicsHeightField* heightField) {
    registryRelease(this, m_heightFields, m_heightFieldLock, heightField, "releaseHeightField",
                    &HeightFieldObject::destroy);
}

// ---- hull meshes ----

namespace {

// The hull mesh around the core, listed; null (the core released) when either cannot be had.
PhysicsHullMesh* registryListHullMesh(PointerArray& registry, HullMeshCore* core) {
    auto* mesh = sdkNew<PhysicsHullMesh>(kPhysicsTagHullMesh, core);
    if (mesh == nullptr) {
        HullMeshCore::release(core);
        return nullptr;
    }
    if (!registry.pushBack(mesh)) {
        PhysicsHullMesh::destroy(mesh);
        return nullptr;
    }
    return mesh;
}

} // namespace

PhysicsHullMesh* SdkRoot::createHullMesh(const HullMeshDescriptor& descriptor) {
    RegistrySceneGuard scenes(this, "createHullMesh");
    if (!scenes.isHeld()) {
        return nullptr;
    }
    ScopedPhysicsLock guard(&m_hullMeshLock);
    if (!descriptor.isValid()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "createHullMesh: the hull mesh descriptor is invalid");
        return nullptr;
    }
    if (descriptor.pointCount >= kHullMeshPointLimit) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "createHullMesh: a hull mesh has at most %u points, not %u",
                           kHullMeshPointLimit - 1, descriptor.pointCount);
        return nullptr;
    }
    HullMeshCore* core = m_lowLevelSdk->createHullCore(descriptor);
    return core != nullptr ? registryListHullMesh(m_hullMeshes, core) : nullptr;
}

PhysicsHullMesh* SdkRoot::createHullMeshFromMemory(const void* data, uint32_t size) {
    RegistrySceneGuard scenes(this, "createHullMeshFromMemory");
    if (!scenes.isHeld()) {
        return nullptr;
    }
    ScopedPhysicsLock guard(&m_hullMeshLock);
    if (data == nullptr || size == 0) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "createHullMeshFromMemory: the block is empty");
        return nullptr;
    }
    HullMeshCore* core = m_lowLevelSdk->createHullCore(HullMeshDescriptor{});
    if (core == nullptr) {
        return nullptr;
    }
    if (core->loadFromMemory(data, size) != size) {
        HullMeshCore::release(core);
        return nullptr;
    }
    return registryListHullMesh(m_hullMeshes, core);
}

void SdkRoot::releaseHullMesh(PhysicsHullMesh* mesh) {
    registryRelease(this, m_hullMeshes, m_hullMeshLock, mesh, "releaseHullMesh", &PhysicsHullMesh::destroy);
}

// ---- cloth meshes ----

PhysicsClothMesh* SdkRoot::createClothMesh(PhysicsStream& stream) {
    RegistrySceneGuard scenes(this, "createClothMesh");
    if (!scenes.isHeld()) {
        return nullptr;
    }
    ScopedPhysicsLock guard(&m_clothMeshLock);
    auto* core = sdkNew<ClothMeshCore>(kPhysicsTagClothMeshCore);
    if (core == nullptr) {
        return nullptr;
    }
    auto* mesh = sdkNew<PhysicsClothMesh>(kPhysicsTagClothMesh, core);
    if (mesh == nullptr) {
        sdkDelete(core);
        return nullptr;
    }
    // A mesh whose stream did not load would leave its cloths reading an empty core: it is not kept.
    if (!mesh->load(stream)) {
        registryDestroyClothMesh(mesh);
        reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                           "createClothMesh: the cooked cloth mesh did not load");
        return nullptr;
    }
    core->setOwner(mesh);
    if (!m_clothMeshes.pushBack(mesh)) {
        registryDestroyClothMesh(mesh);
        return nullptr;
    }
    return mesh;
}

void SdkRoot::releaseClothMesh(PhysicsClothMesh* mesh) {
    RegistrySceneGuard scenes(this, "releaseClothMesh");
    if (!scenes.isHeld()) {
        return;
    }
    ScopedPhysicsLock guard(&m_clothMeshLock);
    const int64_t index = registryFind(m_clothMeshes, mesh);
    if (index >= 0 && mesh->getReferenceCount() != 0) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           "releaseClothMesh: %u cloths are still made on the mesh",
                           mesh->getReferenceCount());
        return;
    }
    if (index >= 0) {
        registryRemoveAt(m_clothMeshes, static_cast<uint32_t>(index));
        registryDestroyClothMesh(mesh);
    }
}

// ---- iteration and the root's end ----

ConvexMeshIterator& SdkRoot::beginConvexMeshIteration(ConvexMeshIterator& iterator) {
    iterator.registry = &m_convexMeshes;
    iterator.lock = &m_convexMeshLock;
    iterator.position = 0;
    m_convexMeshLock.lock();
    return iterator;
}

PhysicsConvexMesh* ConvexMeshIterator::next() {
    if (registry == nullptr || position >= registry->size()) {
        return nullptr;
    }
    return static_cast<PhysicsConvexMesh*>(registry->at(position++));
}

void ConvexMeshIterator::finish() {
    if (lock != nullptr) {
        lock->unlock();
    }
    registry = nullptr;
    lock = nullptr;
}

void SdkRoot::releaseSharedGeometry() {
    for (uint32_t i = 0; i < m_convexMeshes.size(); ++i) {
        PhysicsConvexMesh::destroy(static_cast<PhysicsConvexMesh*>(m_convexMeshes.at(i)));
    }
    m_convexMeshes.release();
    for (uint32_t i = 0; i < m_triangleMeshes.size(); ++i) {
        PhysicsTriangleMesh::destroy(static_cast<PhysicsTriangleMesh*>(m_triangleMeshes.at(i)));
    }
    m_triangleMeshes.release();
    for (uint32_t i = 0; i < m_heightFields.size(); ++i) {
        HeightFieldObject::destroy(static_cast<PhysicsHeightField*>(m_heightFields.at(i)));
    }
    m_heightFields.release();
    for (uint32_t i = 0; i < m_hullMeshes.size(); ++i) {
        PhysicsHullMesh::destroy(static_cast<PhysicsHullMesh*>(m_hullMeshes.at(i)));
    }
    m_hullMeshes.release();
    for (uint32_t i = 0; i < m_clothMeshes.size(); ++i) {
        registryDestroyClothMesh(static_cast<PhysicsClothMesh*>(m_clothMeshes.at(i)));
    }
    m_clothMeshes.release();
}

} // namespace vireo::physicssdk
