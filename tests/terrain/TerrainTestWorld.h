#pragma once
// The world that the terrain tests run in: the entity world with the texture classes, the terrain data
// class and a probe component that records every terrain change its entity hears of, a recording graphics
// device, and the terrain module service installed. Helpers make a terrain data asset of a resolution and
// size, fill its heights from a function, and make an entity with a transform.

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/TextureClasses.h"
#include "render/Camera.h"
#include "render/CameraRendering.h"
#include "render/TunableForce.h"
#include "render/lighting/Light.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "support/EntityTestWorld.h"
#include "support/RecordingGraphicsDevice.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainModule.h"
#include "terrain/render/TerrainModuleService.h"
#include "world/EnableableComponent.h"
#include "world/TimeManager.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vireo {

// A component that records the change masks its entity receives, and in which order they came.
class TerrainUserProbe : public Component {
public:
    static constexpr int32_t kClassId = 233;
    static constexpr char kClassName[] = "TerrainUserProbe";
    TerrainUserProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(TerrainUserProbe, label, label, mode);
    }
    static std::vector<int32_t>& received() {
        static std::vector<int32_t> masks;
        return masks;
    }
    // Runs for every message, before the mask is recorded (for tests that look at the asset then).
    static std::function<void(int32_t)>& onMessage() {
        static std::function<void(int32_t)> hook;
        return hook;
    }
    static int handle(Object*, int, MessageData* data) {
        const auto mask = static_cast<int32_t>(data->value);
        if (onMessage()) {
            onMessage()(mask);
        }
        received().push_back(mask);
        return 1;
    }
};

// The classes a tree prototype entity is made of: a mesh link and an unskinned renderer with its mesh.
// Shaders found by name while it lives: each made from a one-pass source of that name, so it is supported
// whatever default shader the process made before. The lookup is restored to none at the end.
class NamedTestShaders {
public:
    explicit NamedTestShaders(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            auto* shader =
                static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
            shader->setSource(
                String(("shader \"" + std::string(name) + "\" { alternative { pass { } } }").c_str()));
            table()[name] = shader->getInstanceId();
        }
        setShaderByNameLookup(&find);
    }
    ~NamedTestShaders() {
        setShaderByNameLookup(nullptr);
        table().clear();
    }
    NamedTestShaders(const NamedTestShaders&) = delete;
    NamedTestShaders& operator=(const NamedTestShaders&) = delete;

private:
    static std::map<std::string, int32_t>& table() {
        static std::map<std::string, int32_t> ids;
        return ids;
    }
    static Shader* find(const char* name) {
        const auto it = table().find(name);
        Object* object = it != table().end() ? ObjectReference::resolve(it->second) : nullptr;
        return object != nullptr ? static_cast<Shader*>(object) : nullptr;
    }
};

inline void registerTreePrototypeClasses() {
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, registerRendererMessageHandlers,
                           nullptr, nullptr);
    registerMeshClass();
    registerMeshLinkClassCallbacks();
    registerUnskinnedRendererClassCallbacks();
    registerTunableComponentClassCallbacks();
}

class TerrainTestWorld : public testing::Test {
protected:
    void SetUp() override {
        getGraphicsCaps().reset();
        device = VIREO_NEW(RecordingGraphicsDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        startEntityTestWorld(
            [] {
                registerTimeManagerClass();
                registerEnableableComponentClass();
                registerCameraClassRecord();
                registerShaderClass();
                registerMaterialClass();
                registerTextureClasses();
                registerTerrainDataAssetClass();
                registerTreePrototypeClasses();
                registerLightClassRecord();
                addClassRecord(TerrainUserProbe::kClassId, Component::kClassId, TerrainUserProbe::kClassName,
                               static_cast<int32_t>(sizeof(TerrainUserProbe)), &TerrainUserProbe::create,
                               false);
            },
            [] {
                registerCameraMessagesAndRenames();
                registerRendererMessageHandlers();
                registerUnskinnedRendererMessageHandlers();
                registerMeshLinkMessageHandlers();
                registerMessageHandler(TerrainUserProbe::kClassId, kTerrainChangedMessage,
                                       &TerrainUserProbe::handle, kMessageParameterInt);
            });
        startRenderLoop();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 800.0f, 600.0f};
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        installTerrainModuleService();
        TerrainUserProbe::received().clear();
        TerrainUserProbe::onMessage() = nullptr;
    }
    void TearDown() override {
        // A terrain data being destroyed tells its users' entities: it goes while they are whole.
        DynamicArray<Object*> assets;
        findObjectsOfClass(TerrainDataAsset::kClassId, &assets, false);
        for (Object* asset : assets) {
            deleteObject(asset);
        }
        stopEntityTestWorld([] {
            stopRenderLoop();
            setManagerInTable(kManagerSlotTime, nullptr);
        });
        uninstallTerrainModuleService();
        resetTextureProcessState();
        destroyGraphicsDevice();
        getGraphicsCaps().reset();
        TerrainUserProbe::onMessage() = nullptr;
    }

    static TerrainDataAsset* newTerrainData() {
        return static_cast<TerrainDataAsset*>(
            produceObject(TerrainDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }
    // A grid of the resolution and world size, its heights h(i, j) in 0..1.
    static TerrainDataAsset* makeTerrainData(int32_t resolution, const Vector3& size,
                                             const std::function<float(int32_t, int32_t)>& h = nullptr) {
        TerrainDataAsset* data = newTerrainData();
        data->heightGrid.setResolution(resolution);
        data->heightGrid.setSize(size);
        if (h) {
            fillHeights(*data, h);
        }
        return data;
    }
    static void fillHeights(TerrainDataAsset& data, const std::function<float(int32_t, int32_t)>& h) {
        TerrainHeightGrid& grid = data.heightGrid;
        std::vector<float> values(static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height));
        for (int32_t j = 0; j < grid.height; ++j) {
            for (int32_t i = 0; i < grid.width; ++i) {
                values[static_cast<size_t>(j) * static_cast<size_t>(grid.width) + static_cast<size_t>(i)] =
                    h(i, j);
            }
        }
        grid.setHeights(0, 0, grid.width, grid.height, values.data(), false);
    }
    static Entity* makeEntity(const Vector3& position = {0.0f, 0.0f, 0.0f}) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        transform->setWorldPosition(position);
        entity->activate();
        return entity;
    }
    static TerrainUserProbe* addProbe(Entity* entity) {
        auto* probe = static_cast<TerrainUserProbe*>(
            produceObject(TerrainUserProbe::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(probe);
        return probe;
    }

    // A camera at position looking along world -z, with the given culling mask, made the one being
    // rendered.
    static Camera* makeCurrentCamera(const Vector3& position, uint32_t cullingMask = 0xffffffffu) {
        Entity* entity = makeEntity(position);
        static_cast<Transform*>(entity->getTransform())->setLocalRotation({0.0f, 1.0f, 0.0f, 0.0f});
        auto* camera =
            static_cast<Camera*>(produceObject(Camera::kClassId, 0, kMemLabelObject, kCreateRegistered));
        camera->reset();
        entity->attachComponent(camera);
        camera->visibleLayers = cullingMask;
        getQueuedRenderableRegistry()->setCurrentCamera(camera);
        return camera;
    }

    RecordingGraphicsDevice* device = nullptr;
    TimeManager* time = nullptr;
};

} // namespace vireo
