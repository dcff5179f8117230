/*
 * Forwards the engine's scene, parameter and geometry requests to the SDK root, which is looked up
 * afresh on each call that needs it rather than cached. Because stopPhysicsSdk clears that pointer
 * before releasing the root, late creations and releases turn into no-ops instead of reaching a
 * dead object. Scene queries and stepping work on the scene itself and do not look at the root, so
 * they depend on the caller holding a live scene.
 */
#include "physics/sdk/PhysicsSdkRoot.h"

#include "physics-sdk/objects/EffectorRegistry.h"
#include "physics-sdk/objects/SceneEffectors.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics/sdk/PhysicsSdkBinding.h"

namespace vireo {

// The extern declaration in the header gives this constant external linkage; without it a
// namespace-scope const would be private to this file and other users would fail to link.
const uint32_t kEngineSceneFlagNoSdkLock = physicssdk::kSceneFlagNoSdkLock;

namespace {

// Every scene the engine holds came from its root's createScene, so it is the root's scene kind.
const physicssdk::SdkScene& rootSceneOf(const physicssdk::PhysicsScene& scene) {
    // The cast is not checked at run time: a scene of any other kind passed in here would be
    // undefined behavior.
    return static_cast<const physicssdk::SdkScene&>(scene);
}

} // namespace

// ---- scenes ----

physicssdk::PhysicsScene* createEnginePhysicsScene(const physicssdk::SceneDescriptor& descriptor) {
    physicssdk::SdkRoot* root = getEnginePhysicsSdk();
    return root != nullptr ? root->createScene(descriptor) : nullptr;
}

void releaseEnginePhysicsScene(physicssdk::PhysicsScene* scene) {
    // A release after shutdown is skipped, since the root is already null. The pointer is passed
    // by value, so the caller's copy is not cleared and must not be used again.
    if (physicssdk::SdkRoot* root = getEnginePhysicsSdk(); root != nullptr && scene != nullptr) {
        root->releaseScene(static_cast<physicssdk::SdkScene*>(scene));
    }
}

uint32_t getEnginePhysicsSceneActorCount(const physicssdk::PhysicsScene& scene) {
    // Reads the scene without a root check, so the scene must not have been released.
    return rootSceneOf(scene).getActorCount();
}

physicssdk::PhysicsActor* getEnginePhysicsSceneActor(const physicssdk::PhysicsScene& scene, uint32_t index) {
    // The index is passed on unchecked; keep it below getEnginePhysicsSceneActorCount for the same
    // scene.
    return rootSceneOf(scene).getActor(index);
}

uint32_t getEnginePhysicsSceneJointCount(const physicssdk::PhysicsScene& scene) {
    return rootSceneOf(scene).getJointCount();
}

uint32_t getEnginePhysicsSceneEffectorCount(const physicssdk::PhysicsScene& scene) {
    physicssdk::SceneEffectors* effectors = rootSceneOf(scene).getEffectors();
    // A scene may have no effector object at all, so the pointer is tested before its registry is
    // reached.
    return effectors != nullptr ? effectors->getRegistry().getEffectorCount() : 0;
}

void stepEnginePhysicsScene(physicssdk::PhysicsScene& scene, float elapsed) {
    // Both calls go through the general scene interface, so no cast to the root's scene kind is
    // needed. The second one must follow the first, as it completes the step that simulate began.
    scene.simulate(elapsed);
    scene.completeStep(physicssdk::kStepStatusFinished, true, nullptr);
}

bool setEnginePhysicsSdkParameter(uint32_t id, float value) {
    physicssdk::SdkRoot* root = getEnginePhysicsSdk();
    // The && stops at a null root, so setParameter runs only when there is one.
    return root != nullptr && root->setParameter(id, value);
}

float getEnginePhysicsSdkParameter(uint32_t id) {
    physicssdk::SdkRoot* root = getEnginePhysicsSdk();
    // A result of 0 is ambiguous: it can be the parameter's real value or mean that there is no
    // root.
    return root != nullptr ? root->getParameter(id) : 0.0f;
}

// ---- the root's shared geometry ----

physicssdk::PhysicsTriangleMesh* createEngineTriangleMesh(physicssdk::PhysicsStream& stream) {
    physicssdk::SdkRoot* root = getEnginePhysicsSdk();
    // For a MemoryStream, storing does not move the read cursor, so a freshly written stream can
    // be passed as it is; one already read from needs rewind() first.
    return root != nullptr ? root->createTriangleMesh(stream) : nullptr;
}

physicssdk::PhysicsConvexMesh* createEngineConvexMesh(physicssdk::PhysicsStream& stream) {
    physicssdk::SdkRoot* root = getEnginePhysicsSdk();
    return root != nullptr ? root->createConvexMesh(stream) : nullptr;
}

physicssdk::PhysicsHeightField* createEngineHeightField(const physicssdk::HeightFieldDescriptor& descriptor,
                                                        size_t sampleBytes) {
    physicssdk::SdkRoot* root = getEnginePhysicsSdk();
    // The byte count of the samples travels beside the descriptor and is passed on unchanged, so
    // the caller has to keep the two in agreement.
    return root != nullptr ? root->createHeightField(descriptor, sampleBytes) : nullptr;
}

physicssdk::PhysicsHullMesh* createEngineSweptMesh(const physicssdk::HullMeshDescriptor& descriptor) {
    physicssdk::SdkRoot* root = getEnginePhysicsSdk();
    return root != nullptr ? root->createSweptMesh(descriptor) : nullptr;
}

physicssdk::PhysicsClothMesh* createEngineClothMesh(physicssdk::PhysicsStream& stream) {
    physicssdk::SdkRoot* root = getEnginePhysicsSdk();
    return root != nullptr ? root->createClothMesh(stream) : nullptr;
}

void releaseEngineTriangleMesh(physicssdk::PhysicsTriangleMesh* mesh) {
    // The root and the mesh are both tested before the call, so owners can release
    // unconditionally, even for a mesh whose creation returned null.
    if (physicssdk::SdkRoot* root = getEnginePhysicsSdk(); root != nullptr && mesh != nullptr) {
        root->releaseTriangleMesh(mesh);
    }
}

void releaseEngineConvexMesh(physicssdk::PhysicsConvexMesh* mesh) {
    if (physicssdk::SdkRoot* root = getEnginePhysicsSdk(); root != nullptr && mesh != nullptr) {
        root->releaseConvexMesh(mesh);
    }
}

void releaseEngineHeightField(physicssdk::PhysicsHeightField* heightField) {
    if (physicssdk::SdkRoot* root = getEnginePhysicsSdk(); root != nullptr && heightField != nullptr) {
        root->releaseHeightField(heightField);
    }
}

void releaseEngineSweptMesh(physicssdk::PhysicsHullMesh* mesh) {
    if (physicssdk::SdkRoot* root = getEnginePhysicsSdk(); root != nullptr && mesh != nullptr) {
        root->releaseSweptMesh(mesh);
    }
}

void releaseEngineClothMesh(physicssdk::PhysicsClothMesh* mesh) {
    // As with the other releases, nothing is returned, so a caller cannot learn from this call
    // whether the root took the mesh back.
    if (physicssdk::SdkRoot* root = getEnginePhysicsSdk(); root != nullptr && mesh != nullptr) {
        root->releaseClothMesh(mesh);
    }
}

} // namespace vireo
