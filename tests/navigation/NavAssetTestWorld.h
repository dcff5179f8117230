#pragma once
// The world of the navigation asset, crowd, agent and obstacle tests: the class registry with the navigation
// classes and their message handlers (and the runtime options, which allow carving), the area table in its
// manager slot, the navigation manager, and assets stored through the test package writer and read back the
// way a scene load reads them.

#include "NavTestMeshes.h"

#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "navigation/NavAgentComponent.h"
#include "navigation/NavLinkComponent.h"
#include "navigation/NavObstacleComponent.h"
#include "navigation/NavigationManager.h"
#include "navigation/NavigationManagers.h"
#include "navigation/mesh/NavMeshDataAsset.h"
#include "resources/PackageReader.h"
#include "resources/RuntimeOptions.h"
#include "support/EntityTestWorld.h"
#include "support/PackageWriter.h"
#include "world/entities/ManagerTable.h"

namespace vireo::test {

class NavAssetTestWorld : public testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(
            [] {
                static const bool recorded = [] {
                    registerClassCallbacks(NavAreaSettings::kClassId, registerNavAreaSettingsClass, nullptr,
                                           nullptr, nullptr);
                    registerClassCallbacks(NavMeshDataAsset::kClassId, registerNavMeshDataAssetClass, nullptr,
                                           nullptr, nullptr);
                    registerClassCallbacks(NavigationSceneSettings::kClassId,
                                           registerNavigationSceneSettingsClass, nullptr, nullptr, nullptr);
                    registerNavAgentComponentClass();
                    registerNavLinkComponentClass();
                    registerNavObstacleComponentClass();
                    registerRuntimeOptionsClassCallbacks();
                    // What an obstacle measures its entity by.
                    registerMeshClass();
                    registerMeshLinkClassCallbacks();
                    return true;
                }();
                (void)recorded;
            },
            &runClassInitCallbacks);
        areas = static_cast<NavAreaSettings*>(
            produceObject(NavAreaSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
        areas->resetToDefaults();
        setManagerInTable(kManagerSlotNavAreas, areas);
        createNavigationManager();
    }
    void TearDown() override {
        destroyNavigationManager();
        stopEntityTestWorld([] {
            setManagerInTable(kManagerSlotNavAreas, nullptr);
            setManagerInTable(kManagerSlotNavigationScene, nullptr);
        });
    }

    static NavMeshDataAsset* newAsset() {
        return static_cast<NavMeshDataAsset*>(
            produceObject(NavMeshDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }
    static NavMeshDataAsset* newAssetWith(const std::vector<uint8_t>& tileSet) {
        NavMeshDataAsset* asset = newAsset();
        for (uint8_t byte : tileSet) {
            asset->tileSetData.push_back(byte);
        }
        return asset;
    }

    // original stored in a package of the given byte order, read back as a new object and awoken.
    static NavMeshDataAsset* storeAndLoad(NavMeshDataAsset& original, bool bigEndian, int32_t instanceId) {
        Object* object = storeAndRead(original, bigEndian, instanceId);
        if (object == nullptr) {
            return nullptr;
        }
        object->awake(0);
        return static_cast<NavMeshDataAsset*>(object);
    }

    // original stored in a package of the given byte order and read back as a new object, not awoken.
    static Object* storeAndRead(Object& original, bool bigEndian, int32_t instanceId) {
        PackageWriter writer(kPackageNewestFormatVersion, bigEndian);
        writer.addClassType(original);
        writer.addLiveObject(1, original);
        const DynamicArray<uint8_t> bytes = writer.write();
        std::vector<const uint8_t*> blocks;
        for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(bytes.data() + at);
        }
        PackageFile package;
        if (!package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("nav"))) {
            return nullptr;
        }
        Object* object = nullptr;
        const TypeTree* stored = nullptr;
        bool converted = true;
        package.readObject(1, instanceId, kCreateRegistered, true, stored, converted, object);
        return object;
    }

    NavAreaSettings* areas = nullptr;
};

} // namespace vireo::test
