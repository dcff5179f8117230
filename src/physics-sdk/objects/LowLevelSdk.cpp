#include "physics-sdk/objects/LowLevelSdk.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/InteractionSceneLink.h"
#include "physics-sdk/objects/SceneCoreFactory.h"
#include "physics-sdk/public/SceneDescriptor.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <new>

namespace vireo::physicssdk {

namespace {

LowLevelSdk* g_lowLevelSdk = nullptr;

bool lowLevelBoxIsEmpty(const MinMaxBox& box) {
    return !(box.maximum.x > box.minimum.x || box.maximum.y > box.minimum.y || box.maximum.z > box.minimum.z);
}

// The scene core's own descriptor from the record the root derived: gravity, the event interfaces, bounds
// (only a box the scene descriptor gave) and the five capacities; the rest keeps the scene core's defaults.
SceneCoreDescriptor lowLevelSceneCoreDescriptor(const LowLevelSceneDescriptor& descriptor) {
    SceneCoreDescriptor core;
    core.gravity = descriptor.gravity;
    core.shapeEventInterface = descriptor.shapeEventInterface;
    core.pairEventInterface = descriptor.pairEventInterface;
    core.lowLevelInterfaceC = descriptor.lowLevelInterfaceC;
    if (!lowLevelBoxIsEmpty(descriptor.sceneBoundsBox)) {
        core.worldBounds = descriptor.sceneBoundsBox;
    }
    for (uint32_t i = 0; i < 5; ++i) {
        core.pruningSettings[i] = descriptor.limits[i];
    }
    return core;
}

} // namespace

LowLevelSdk::LowLevelSdk() {
    g_lowLevelSdk = this;
    resetSdkParameterTable();
}

LowLevelSdk::~LowLevelSdk() {
    m_word = 0;
    if (g_lowLevelSdk == this) {
        g_lowLevelSdk = nullptr;
    }
}

bool LowLevelSdk::setParameter(int32_t id, float value) {
    // A negative id reads as one far past the table.
    return setSdkParameter(static_cast<uint32_t>(id), value);
}

float LowLevelSdk::getParameter(int32_t id) const {
    return getSdkParameter(static_cast<uint32_t>(id));
}

SceneCore* LowLevelSdk::createLowLevelScene(const LowLevelSceneDescriptor& descriptor,
                                            uint32_t simulationType, uint32_t mode) {
    SceneCore* scene = createSceneCoreObject(lowLevelSceneCoreDescriptor(descriptor), mode);
    // Every scene core the SDK makes feeds an interaction manager; a scene runs without one when memory
    // for it fails. The scene descriptor's simulation type is the scene core's simulation kind (what
    // paged meshes read).
    if (scene != nullptr) {
        scene->simulationKind = simulationType;
        api::installInteractionSceneLink(scene);
    }
    return scene;
}

TriangleMesh* LowLevelSdk::createTriangleMeshCore() {
    return sdkNew<TriangleMesh>(kLowLevelTagTriangleMeshCore);
}

ConvexMeshCore* LowLevelSdk::createConvexMeshCore() {
    return sdkNew<ConvexMeshCore>(kLowLevelTagConvexMeshCore);
}

HeightFieldData* LowLevelSdk::createHeightFieldCore() {
    return sdkNew<HeightFieldData>(kLowLevelTagHeightFieldCore);
}

HullMeshCore* LowLevelSdk::createHullCore(const HullMeshDescriptor& descriptor) {
    HullMeshCore* core = sdkNew<HullMeshCore>(kPhysicsTagHullCore);
    if (core != nullptr && !core->initialise(descriptor)) {
        HullMeshCore::release(core);
        return nullptr;
    }
    return core;
}

void LowLevelSdk::release() {
    sdkDelete(this);
}

LowLevelSdk* createLowLevelSdk(PhysicsServices* services, const SdkDescriptor* descriptor,
                               int32_t* errorOut) {
    // The services already installed the allocator the SDK allocates from.
    (void)services;
    (void)descriptor;
    *errorOut = kPhysicsErrorNone;
    auto* made = sdkNew<LowLevelSdk>(kPhysicsTagLowLevelSdk);
    if (made == nullptr) {
        *errorOut = kPhysicsErrorOutOfMemory;
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for the low-level SDK");
        return nullptr;
    }
    return made;
}

LowLevelSdk* getLowLevelSdk() {
    return g_lowLevelSdk;
}

} // namespace vireo::physicssdk
