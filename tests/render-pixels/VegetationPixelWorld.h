#pragma once
// The world of the terrain vegetation pixel tests: the render pixel world with the terrain's classes, the
// terrain module service and a shader look-up by name over the shaders a test compiles; a flat terrain of
// 200 x 200 units seen by a camera 2 units up near its side z = 0, looking along +z; the tree bands (meshes
// to 30 units, faded meshes to 60, billboards to 200); one tree prototype, an upright quad 2 wide and 4 tall
// standing on its origin, placed at three distances; and the screen projection and mesh opacity the tests
// work out their expected pixels from.

#include "render-pixels/RenderPixelWorld.h"
#include "support/Gles3DeviceFixture.h"

#include "core/objects/InstanceIds.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureClasses.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/render/TerrainModuleService.h"
#include "terrain/render/TerrainRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vireo {

inline constexpr Vector3 kVegetationPixelTerrainSize{200.0f, 10.0f, 200.0f};
inline constexpr Vector3 kVegetationPixelCamera{100.0f, 2.0f, 20.0f};
inline constexpr float kVegetationPixelFieldOfView = 40.0f;
inline constexpr float kVegetationPixelBillboardStart = 30.0f;
inline constexpr float kVegetationPixelFadeLength = 30.0f;
inline constexpr float kVegetationPixelTreeDistance = 200.0f;
inline constexpr float kVegetationPixelTreeHalfWidth = 1.0f;
inline constexpr float kVegetationPixelTreeHeight = 4.0f;

// One tree of the tests: where it stands relative to the camera (x sideways, z ahead) and its scale, which
// grows with the distance so that every tree covers about the same part of the picture.
struct VegetationPixelTreeCase {
    const char* form;
    float side;
    float ahead;
    float scale;
};
inline constexpr VegetationPixelTreeCase kVegetationPixelTreeCases[] = {
    {"mesh", -4.0f, 15.0f, 1.0f},
    {"cross-fade", 0.0f, 45.0f, 3.0f},
    {"billboard", 20.0f, 90.0f, 6.0f},
};

// The instance ids of the compiled shaders by name, which the shader look-up reads.
inline std::map<std::string, int32_t>& vegetationPixelShaderTable() {
    static std::map<std::string, int32_t> ids;
    return ids;
}

inline Shader* vegetationPixelFindShader(const char* name) {
    const auto it = vegetationPixelShaderTable().find(name);
    Object* object =
        it != vegetationPixelShaderTable().end() ? ObjectReference::resolve(it->second) : nullptr;
    return object != nullptr ? static_cast<Shader*>(object) : nullptr;
}

inline void vegetationPixelRegisterClasses() {
    renderPixelRegisterClasses();
    registerTexture2DClass();
    registerTerrainDataAssetClass();
    registerMeshClass();
    registerMeshLinkClassCallbacks();
    registerUnskinnedRendererClassCallbacks();
}

inline void vegetationPixelRegisterHandlers() {
    renderPixelRegisterHandlers();
    registerUnskinnedRendererMessageHandlers();
    registerMeshLinkMessageHandlers();
}

// The screen pixel (x, y, rows from the bottom) of a world point seen by the test camera; false for a point
// not in front of it.
inline bool vegetationPixelProject(const Vector3& p, int& x, int& y) {
    const float dz = p.z - kVegetationPixelCamera.z;
    if (dz <= 0.0f) {
        return false;
    }
    const float t = std::tan(kVegetationPixelFieldOfView * 0.5f * 3.14159265f / 180.0f);
    const float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
    const float nx = (p.x - kVegetationPixelCamera.x) / (dz * t * aspect);
    const float ny = (p.y - kVegetationPixelCamera.y) / (dz * t);
    x = static_cast<int>(std::floor((nx + 1.0f) * 0.5f * kWidth));
    y = static_cast<int>(std::floor((ny + 1.0f) * 0.5f * kHeight));
    return true;
}

// The opacity of a mesh tree at horizontal distance d: 3 t^2 - 2 t^3 across the band.
inline float vegetationPixelOpacity(float d) {
    const float meshEnd = kVegetationPixelBillboardStart + kVegetationPixelFadeLength;
    const float t = std::clamp((meshEnd - d) / kVegetationPixelFadeLength, 0.0f, 1.0f);
    return 3.0f * t * t - 2.0f * t * t * t;
}

// A tree case's quad on the screen: the pixel columns of its sides and the rows of its foot and top.
struct VegetationPixelTreeRect {
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;
};

// Projects the quad of tree case c, which must stand in front of the camera and cover at least 4 x 8 pixels.
inline void vegetationPixelProjectTree(const VegetationPixelTreeCase& c, VegetationPixelTreeRect& rect) {
    const float x = kVegetationPixelCamera.x + c.side;
    const float z = kVegetationPixelCamera.z + c.ahead;
    ASSERT_TRUE(vegetationPixelProject({x - kVegetationPixelTreeHalfWidth * c.scale, 0.0f, z}, rect.left,
                                       rect.bottom));
    ASSERT_TRUE(vegetationPixelProject(
        {x + kVegetationPixelTreeHalfWidth * c.scale, kVegetationPixelTreeHeight * c.scale, z}, rect.right,
        rect.top));
    ASSERT_GE(rect.right - rect.left, 4);
    ASSERT_GE(rect.top - rect.bottom, 8);
}

// One instance of the first prototype for each tree case, in the terrain's normalised coordinates.
inline void vegetationPixelAddTreeCases(TerrainDataAsset& data) {
    for (const VegetationPixelTreeCase& c : kVegetationPixelTreeCases) {
        TerrainInstance instance;
        instance.position = {(kVegetationPixelCamera.x + c.side) / kVegetationPixelTerrainSize.x, 0.0f,
                             (kVegetationPixelCamera.z + c.ahead) / kVegetationPixelTerrainSize.z};
        instance.horizontalScale = c.scale;
        instance.verticalScale = c.scale;
        data.instanceSet.instances.pushBack(instance);
    }
}

// The OpenGL ES 3 device on Mesa as a device fixture of the render pixel world.
class Gles3RenderPixelDevice : public Gles3DeviceFixture {
protected:
    std::vector<Rgba> readBack() {
        std::vector<Rgba> pixels(static_cast<size_t>(kWidth * kHeight));
        EXPECT_TRUE(device->readPixels(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }
    Rgba pixelAt(const std::vector<Rgba>& pixels, int x, int y) const {
        return pixels[static_cast<size_t>(y * kWidth + x)];
    }
};

template <typename DeviceFixture> class VegetationPixelWorldOn : public RenderPixelWorldOn<DeviceFixture> {
protected:
    using Base = RenderPixelWorldOn<DeviceFixture>;
    using Base::makeCamera;
    using Base::makeEntity;
    using Base::world;

    // The world with the terrain's classes, the module service and the look-up over the shader table.
    void SetUp() override {
        this->registerClasses = vegetationPixelRegisterClasses;
        this->registerHandlers = vegetationPixelRegisterHandlers;
        Base::SetUp();
        installTerrainModuleService();
        setShaderByNameLookup(&vegetationPixelFindShader);
    }
    void TearDown() override {
        runtime.reset();
        setShaderByNameLookup(nullptr);
        vegetationPixelShaderTable().clear();
        Base::TearDown();
        uninstallTerrainModuleService();
    }

    // Compiles the (name, source) pairs in order into the shader table, each of them supported; the shader
    // named treeShader finds the one named pictureShader (compiled before it) among its dependencies.
    static void compileShaders(const std::vector<std::pair<std::string, std::string>>& sources,
                               const char* treeShader, const char* pictureShader) {
        for (const auto& [name, source] : sources) {
            auto* shader =
                static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
            if (name == treeShader) {
                shader->dependencies.pushBack(vegetationPixelShaderTable()[pictureShader]);
                shader->resolveFromList = 1;
            }
            shader->parseSource(source.c_str(), source.size());
            ASSERT_TRUE(shader->isSupported()) << name;
            vegetationPixelShaderTable()[name] = shader->getInstanceId();
        }
    }

    // A prototype entity: the upright quad facing the camera (with the given four normals, when not null)
    // as a mesh, with a renderer of material; the prototype entity itself is not drawn.
    static Entity* makeTreePrototype(const char* name, Material& material, const Vector3* normals) {
        Entity* entity = makeEntity(name, {0.0f, -100.0f, 0.0f});
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        const Vector3 corners[4] = {{-kVegetationPixelTreeHalfWidth, 0.0f, 0.0f},
                                    {kVegetationPixelTreeHalfWidth, 0.0f, 0.0f},
                                    {-kVegetationPixelTreeHalfWidth, kVegetationPixelTreeHeight, 0.0f},
                                    {kVegetationPixelTreeHalfWidth, kVegetationPixelTreeHeight, 0.0f}};
        mesh->setVertices(corners, 4);
        if (normals != nullptr) {
            mesh->setNormals(normals, 4);
        }
        const uint16_t triangles[6] = {0, 1, 2, 2, 1, 3};
        mesh->setIndices(triangles, 6, 0, kMeshTopologyTriangles, kIndices16Bit);
        mesh->recalculateBounds();
        auto* renderer = static_cast<UnskinnedRenderer*>(
            produceObject(UnskinnedRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(renderer);
        auto* link =
            static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(link);
        link->setMeshFromObject(mesh);
        renderer->setMaterialCount(1);
        renderer->setMaterialAt(ObjectReference{material.getInstanceId()}, 0);
        renderer->setEnabled(false);
        return entity;
    }

    // The flat terrain, with no trees and no grass yet.
    static TerrainDataAsset* makeTerrainData() {
        auto* data = static_cast<TerrainDataAsset*>(
            produceObject(TerrainDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        data->heightGrid.setResolution(33);
        data->heightGrid.setSize(kVegetationPixelTerrainSize);
        return data;
    }

    // The test camera at position, looking along +z, over a black background.
    static Camera* makeTerrainCamera(const Vector3& position = kVegetationPixelCamera) {
        Camera* camera = makeCamera(position);
        static_cast<Transform*>(camera->getEntity()->getTransform())
            ->setLocalRotation({0.0f, 0.0f, 0.0f, 1.0f});
        camera->setFieldOfView(kVegetationPixelFieldOfView);
        camera->setNearClip(0.3f);
        camera->setFarClip(1000.0f);
        camera->setBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
        return camera;
    }

    // The pixels of camera's render of a terrain of data in the test's tree bands, drawing what flags name
    // and grass to detailDistance, with the patches beyond the reach pruned; runtime holds the terrain.
    std::vector<Rgba> draw(TerrainDataAsset& data, Camera& camera, int32_t flags, float detailDistance) {
        Entity* entity = makeEntity("terrain", {0.0f, 0.0f, 0.0f});
        runtime = std::make_unique<TerrainRuntime>(entity);
        runtime->terrainData.instanceId = data.getInstanceId();
        runtime->drawFlags = flags;
        runtime->detailDistance = detailDistance;
        runtime->pruneDetailMeshes = 1;
        runtime->treeBillboardStart = kVegetationPixelBillboardStart;
        runtime->treeFadeLength = kVegetationPixelFadeLength;
        runtime->treeDistance = kVegetationPixelTreeDistance;
        runtime->registerAsUser();
        getTerrainModuleService()->addTerrain(runtime.get());
        this->device->clear(kClearColor | kClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        camera.render(kCameraRenderActivateTarget, nullptr, nullptr);
        this->device->finishRendering();
        return this->readBack();
    }

    std::unique_ptr<TerrainRuntime> runtime;
};

using VegetationPixelWorld = VegetationPixelWorldOn<OpenGLDeviceFixture>;

} // namespace vireo
