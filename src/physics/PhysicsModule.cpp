#include "physics/PhysicsModule.h"

#include "physics-sdk/api/SceneDescriptor.h"
#include "physics-sdk/api/SdkRoot.h"
#include "physics-sdk/api/SdkScene.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsSdkBinding.h"
#include "world/entities/ManagerTable.h"

namespace vireo {

using physicssdk::PhysicsScene;
using physicssdk::SceneDescriptor;
using physicssdk::SdkRoot;
using physicssdk::SdkScene;

namespace {

SdkScene* g_mainPhysicsScene = nullptr;
SdkScene* g_inactiveBodyScene = nullptr;

} // namespace

PhysicsScene* getMainPhysicsScene() {
    return g_mainPhysicsScene;
}

PhysicsScene* getInactiveBodyScene() {
    return g_inactiveBodyScene;
}

PhysicsManager* getPhysicsManager() {
    return static_cast<PhysicsManager*>(getManagerFromTable(kManagerSlotPhysics));
}

void createPhysicsScenes() {
    SdkRoot* sdk = getEnginePhysicsSdk();
    if (sdk == nullptr) {
        return;
    }
    SceneDescriptor descriptor;
    if (g_inactiveBodyScene == nullptr) {
        g_inactiveBodyScene = sdk->createScene(descriptor);
    }
    g_mainPhysicsScene = sdk->createScene(descriptor);
}

void releasePhysicsScenes() {
    SdkRoot* sdk = getEnginePhysicsSdk();
    if (sdk == nullptr) {
        return;
    }
    if (g_mainPhysicsScene != nullptr) {
        sdk->releaseScene(g_mainPhysicsScene);
        g_mainPhysicsScene = nullptr;
    }
    if (g_inactiveBodyScene != nullptr) {
        sdk->releaseScene(g_inactiveBodyScene);
        g_inactiveBodyScene = nullptr;
    }
}

} // namespace vireo
