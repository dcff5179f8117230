#pragma once
// The world of the 3D physics binding tests: the script world with the physics classes registered (the
// colliders of every kind, rigid bodies, joints, the steady force, the material, the terrain data, meshes
// and the cloth components), the
// physics manager in its slot and the module started, its main scene with gravity (0, -10, 0) stepped by
// step(); components made and attached as the engine makes them; the probes of the test scripts called
// with call().
#include "gfx/mesh/Mesh.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics/CharacterMover.h"
#include "physics/ClothMeshRenderer.h"
#include "physics/FreeCloth.h"
#include "physics/HeightfieldCollider.h"
#include "physics/JointKinds.h"
#include "physics/MeshCollider.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsModule.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "physics/SkinAttachedCloth.h"
#include "physics/SteadyForce.h"
#include "physics/SuspensionWheelCollider.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "scripting/ScriptAsset.h"
#include "scripting/bindings/BindingFramework.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/render/TerrainModuleService.h"
#include "world/entities/NamedAsset.h"

#include "../ScriptComponentTestWorld.h"

#include <string>
#include <vector>

namespace vireo {

inline void physicsBindingsRegisterClasses() {
    registerScriptAssetClass();
    registerNamedAssetClass();
    registerPhysicsManagerClass();
    registerRigidBodyClass();
    registerColliderClass();
    registerPrimitiveColliderClasses();
    registerTerrainDataAssetClass();
    registerHeightfieldColliderClass();
    registerSuspensionWheelColliderClass();
    registerMeshColliderClass();
    registerCharacterMoverClass();
    registerJointClasses();
    registerSteadyForceClass();
    registerPhysicsMaterialClass();
    registerMeshClass();
    registerFreeClothClass();
    registerSkinAttachedClothClass();
    registerClothMeshRendererClass();
}

// The terrain: 33 x 33 samples over 8 x 2 x 8 units, every sample a quarter of the height.
inline constexpr int32_t kPhysicsBindingsTerrainSamples = 33;
inline constexpr float kPhysicsBindingsTerrainSide = 8.0f;
inline constexpr float kPhysicsBindingsTerrainHeight = 2.0f;
inline constexpr float kPhysicsBindingsTerrainFraction = 0.25f;
inline constexpr float kPhysicsBindingsSphereRadius = 0.25f;
// Where the terrain's entity stands: away from the origin, so that a shape left there would be missed.
inline constexpr Vector3 kPhysicsBindingsTerrainPlace{-20.0f, 1.0f, -30.0f};

class PhysicsBindingsTestWorld : public ScriptComponentTestWorld {
protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        registerScriptAssets = physicsBindingsRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        time->fixedClock.deltaTime = kStep;
        manager = static_cast<PhysicsManager*>(
            produceObject(PhysicsManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager->reset();
        setManagerInTable(kManagerSlotPhysics, manager);
        initPhysicsModule();
        installTerrainModuleService();
        scene = getMainPhysicsScene();
        ASSERT_NE(scene, nullptr);
        scene->setGravity({0.0f, -10.0f, 0.0f});
    }
    void TearDown() override {
        uninstallTerrainModuleService();
        shutdownPhysicsModule();
        setManagerInTable(kManagerSlotPhysics, nullptr);
        ScriptComponentTestWorld::TearDown();
    }
    template <typename T> static T* add(Entity* entity) {
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->reset();
        entity->attachComponent(component);
        component->awake(kAwakeDefault);
        return component;
    }
    Entity* placed(const Vector3& position) {
        Entity* entity = makeEntity();
        static_cast<Transform*>(entity->getTransform())->setWorldPosition(position);
        return entity;
    }
    static TerrainDataAsset* makeTerrain() {
        auto* terrain = static_cast<TerrainDataAsset*>(
            produceObject(TerrainDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        terrain->reset();
        terrain->heightGrid.setResolution(kPhysicsBindingsTerrainSamples);
        terrain->heightGrid.setSize(
            {kPhysicsBindingsTerrainSide, kPhysicsBindingsTerrainHeight, kPhysicsBindingsTerrainSide});
        const std::vector<float> heights(size_t{kPhysicsBindingsTerrainSamples} *
                                             kPhysicsBindingsTerrainSamples,
                                         kPhysicsBindingsTerrainFraction);
        terrain->heightGrid.setHeights(0, 0, kPhysicsBindingsTerrainSamples, kPhysicsBindingsTerrainSamples,
                                       heights.data(), false);
        return terrain;
    }
    // The height the terrain's stored samples stand for.
    static float storedSurface(const TerrainDataAsset& terrain) {
        const TerrainHeightGrid& grid = terrain.heightGrid;
        return static_cast<float>(grid.heights[0]) * grid.scale.y / static_cast<float>(kHeightGridFullScale);
    }
    void step() {
        scene->setStepTiming(1.0f, 8, 1);
        scene->simulate(kStep);
        scene->completeStep(physicssdk::kStepStatusFinished, true, nullptr);
    }
    static std::string call(const char* method, std::vector<void*> arguments,
                            const char* probe = "PhysicsBindingProbe") {
        return scriptingTestText(scriptingTestInvoke(
            scriptingTestMethod(probe, method, static_cast<int32_t>(arguments.size())), arguments.data()));
    }
    // A sphere body dropped from above the middle of the terrain.
    RigidBody* dropSphere() {
        Entity* ball = placed({kPhysicsBindingsTerrainPlace.x + 0.5f * kPhysicsBindingsTerrainSide,
                               kPhysicsBindingsTerrainPlace.y + 2.0f,
                               kPhysicsBindingsTerrainPlace.z + 0.5f * kPhysicsBindingsTerrainSide});
        RigidBody* body = add<RigidBody>(ball);
        add<SphereCollider>(ball)->setRadius(kPhysicsBindingsSphereRadius);
        return body;
    }

    PhysicsManager* manager = nullptr;
    physicssdk::PhysicsScene* scene = nullptr;
};

} // namespace vireo
