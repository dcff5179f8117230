// The terrain's own vegetation shaders on desktop OpenGL on Mesa, drawn by the camera's render through the
// terrain module (no light in the scene, so the trees show the shaders' ambient share only):
// - a near tree is its mesh scaled by the instance's scale, in its material's colour times the instance's;
// - a tree in the cross-fade band shows the mesh's colour on about the share of its pixels that its
//   opacity gives, and the background on the others;
// - a far tree is a billboard of the picture the tree shader's picture shader drew into the imposter atlas,
//   in the same colour;
// - grass quads stand facing the camera, show their texture times the items' colour where the texture is
//   opaque and nothing where it is clear, and fade out before the detail distance.
#include "render-pixels/RenderPixelWorld.h"

#include "core/objects/InstanceIds.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureClasses.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainInstancePrototypeRuntime.h"
#include "terrain/render/TerrainDetailView.h"
#include "terrain/render/TerrainModuleService.h"
#include "terrain/render/TerrainRuntime.h"
#include "terrain/render/TerrainShaderSources.h"
#include "terrain/render/TerrainTreeView.h"
#include "terrain/render/TreeImposterAtlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vireo {

namespace {

std::map<std::string, int32_t>& terrainShaderTable() {
    static std::map<std::string, int32_t> ids;
    return ids;
}

Shader* terrainShaderFind(const char* name) {
    const auto it = terrainShaderTable().find(name);
    Object* object = it != terrainShaderTable().end() ? ObjectReference::resolve(it->second) : nullptr;
    return object != nullptr ? static_cast<Shader*>(object) : nullptr;
}

void terrainShaderRegisterClasses() {
    renderPixelRegisterClasses();
    registerTexture2DClass();
    registerTerrainDataAssetClass();
    registerMeshClass();
    registerMeshLinkClassCallbacks();
    registerUnskinnedRendererClassCallbacks();
}

void terrainShaderRegisterHandlers() {
    renderPixelRegisterHandlers();
    registerUnskinnedRendererMessageHandlers();
    registerMeshLinkMessageHandlers();
}

// A flat terrain of 200 x 200 units; the camera 2 units up near its side z = 0, looking along +z. Trees are
// meshes to 30 units, faded meshes to 60, billboards to 200.
constexpr Vector3 kShaderTerrainSize{200.0f, 10.0f, 200.0f};
constexpr Vector3 kShaderCamera{100.0f, 2.0f, 20.0f};
constexpr float kShaderFieldOfView = 40.0f;
constexpr float kShaderBillboardStart = 30.0f;
constexpr float kShaderFadeLength = 30.0f;
constexpr float kShaderTreeDistance = 200.0f;
// The prototype: an upright quad 2 wide and 4 tall standing on its origin, in one material colour.
constexpr float kShaderTreeHalfWidth = 1.0f;
constexpr float kShaderTreeHeight = 4.0f;
constexpr ColorRGBA kShaderTreeColour{0.8f, 0.6f, 0.4f, 1.0f};
// The share of light the tree shaders give without lights.
constexpr float kShaderAmbient = 0.45f;

struct ShaderTreeCase {
    const char* form;
    float side;
    float ahead;
    float scale;
};
constexpr ShaderTreeCase kShaderTreeCases[] = {
    {"mesh", -4.0f, 15.0f, 1.0f},
    {"cross-fade", 0.0f, 45.0f, 3.0f},
    {"billboard", 20.0f, 90.0f, 6.0f},
};

// The screen pixel (x, y, rows from the bottom) of a world point seen by the camera at camera.
bool shaderProject(const Vector3& camera, const Vector3& p, int& x, int& y) {
    const float dz = p.z - camera.z;
    if (dz <= 0.0f) {
        return false;
    }
    const float t = std::tan(kShaderFieldOfView * 0.5f * 3.14159265f / 180.0f);
    const float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
    x = static_cast<int>(std::floor(((p.x - camera.x) / (dz * t * aspect) + 1.0f) * 0.5f * kWidth));
    y = static_cast<int>(std::floor(((p.y - camera.y) / (dz * t) + 1.0f) * 0.5f * kHeight));
    return true;
}

// The opacity of a mesh tree at horizontal distance d: 3 t^2 - 2 t^3 across the band.
float shaderOpacity(float d) {
    const float meshEnd = kShaderBillboardStart + kShaderFadeLength;
    const float t = std::clamp((meshEnd - d) / kShaderFadeLength, 0.0f, 1.0f);
    return 3.0f * t * t - 2.0f * t * t * t;
}

bool shaderPixelNear(const Rgba& got, const Rgba& want, int tolerance) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

} // namespace

class TerrainShaderPixelTest : public RenderPixelWorld {
protected:
    void SetUp() override {
        registerClasses = terrainShaderRegisterClasses;
        registerHandlers = terrainShaderRegisterHandlers;
        RenderPixelWorld::SetUp();
        installTerrainModuleService();
        setShaderByNameLookup(&terrainShaderFind);
        std::vector<std::pair<std::string, std::string>> sources = {
            {kTreePictureShaderName, getTreePictureShaderSource()},
            {kTreeShaderName, getTreeShaderSource()},
            {kTreeBillboardShaderName, getTreeBillboardShaderSource()}};
        for (int32_t mode = 0; mode < kDetailDrawModeCount; ++mode) {
            sources.emplace_back(kDetailShaderNames[mode], getDetailShaderSource(mode));
        }
        for (const auto& [name, source] : sources) {
            auto* shader =
                static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
            if (name == kTreeShaderName) {
                shader->dependencies.pushBack(terrainShaderTable()[kTreePictureShaderName]);
                shader->resolveFromList = 1;
            }
            shader->parseSource(source.c_str(), source.size());
            ASSERT_TRUE(shader->isSupported()) << name;
            terrainShaderTable()[name] = shader->getInstanceId();
        }
        ASSERT_NE(terrainShaderFind(kTreeShaderName)->findDependency(String(kTreeBillboardDependencyKey)),
                  nullptr);
    }
    void TearDown() override {
        runtime.reset();
        setShaderByNameLookup(nullptr);
        terrainShaderTable().clear();
        RenderPixelWorld::TearDown();
        uninstallTerrainModuleService();
    }

    // The prototype entity: the upright quad, facing the camera, with a renderer of the tree shader's
    // material (the renderer itself off).
    Entity* makePrototype() {
        Entity* entity = makeEntity("tree", {0.0f, -100.0f, 0.0f});
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        const Vector3 corners[4] = {{-kShaderTreeHalfWidth, 0.0f, 0.0f},
                                    {kShaderTreeHalfWidth, 0.0f, 0.0f},
                                    {-kShaderTreeHalfWidth, kShaderTreeHeight, 0.0f},
                                    {kShaderTreeHalfWidth, kShaderTreeHeight, 0.0f}};
        const Vector3 normals[4] = {
            {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}};
        mesh->setVertices(corners, 4);
        mesh->setNormals(normals, 4);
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
        Material* material = world.materialFor(terrainShaderFind(kTreeShaderName));
        material->setColor(NameId(kTreeColorProperty).id, kShaderTreeColour);
        // A white texture of its own, so that the colour is the material's alone.
        Texture2D* white = createRuntimeTexture2D(kMemLabelObject);
        EXPECT_TRUE(white->initTexture(2, 2, kTextureFormatR8G8B8A8, 0, 1, nullptr));
        const ColorRGBA32 texels[4] = {
            {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
        white->setPixels32(0, texels, 4);
        white->upload();
        material->setTexture(NameId("_MainTex").id, white);
        renderer->setMaterialCount(1);
        renderer->setMaterialAt(ObjectReference{material->getInstanceId()}, 0);
        renderer->setEnabled(false);
        return entity;
    }

    TerrainDataAsset* makeTerrainData() {
        auto* data = static_cast<TerrainDataAsset*>(
            produceObject(TerrainDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        data->heightGrid.setResolution(33);
        data->heightGrid.setSize(kShaderTerrainSize);
        return data;
    }

    Camera* makeTerrainCamera(const Vector3& position) {
        Camera* camera = makeCamera(position);
        static_cast<Transform*>(camera->getEntity()->getTransform())
            ->setLocalRotation({0.0f, 0.0f, 0.0f, 1.0f});
        camera->setFieldOfView(kShaderFieldOfView);
        camera->setNearClip(0.3f);
        camera->setFarClip(1000.0f);
        camera->setBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
        return camera;
    }

    std::vector<Rgba> draw(TerrainDataAsset& data, Camera& camera, int32_t flags, float detailDistance) {
        Entity* entity = makeEntity("terrain", {0.0f, 0.0f, 0.0f});
        runtime = std::make_unique<TerrainRuntime>(entity);
        runtime->terrainData.instanceId = data.getInstanceId();
        runtime->drawFlags = flags;
        runtime->detailDistance = detailDistance;
        runtime->treeBillboardStart = kShaderBillboardStart;
        runtime->treeFadeLength = kShaderFadeLength;
        runtime->treeDistance = kShaderTreeDistance;
        runtime->registerAsUser();
        getTerrainModuleService()->addTerrain(runtime.get());
        device->clear(kClearColor | kClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        camera.render(kCameraRenderActivateTarget, nullptr, nullptr);
        device->finishRendering();
        return readBack();
    }

    std::unique_ptr<TerrainRuntime> runtime;
};

TEST_F(TerrainShaderPixelTest, TreesShowTheirColourAsMeshesFadedMeshesAndAtlasBillboards) {
    ASSERT_TRUE(areRenderTargetsAvailable());
    TerrainDataAsset* data = makeTerrainData();
    DynamicArray<TerrainInstancePrototype> prototypes;
    prototypes.pushBack(TerrainInstancePrototype{ObjectReference{makePrototype()->getInstanceId()}, 1.0f});
    data->instanceSet.setPrototypes(prototypes);
    for (const ShaderTreeCase& c : kShaderTreeCases) {
        TerrainInstance instance;
        instance.position = {(kShaderCamera.x + c.side) / kShaderTerrainSize.x, 0.0f,
                             (kShaderCamera.z + c.ahead) / kShaderTerrainSize.z};
        instance.horizontalScale = c.scale;
        instance.verticalScale = c.scale;
        data->instanceSet.instances.pushBack(instance);
    }
    data->instanceSet.validateAndNotify();
    Camera* camera = makeTerrainCamera(kShaderCamera);
    const std::vector<Rgba> pixels = draw(*data, *camera, kDrawTrees, 0.0f);
    ASSERT_EQ(runtime->cameraEntries.size(), 1u);
    const TerrainTreeView* view = runtime->cameraEntries[0].treeView;
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->imposters != nullptr && view->imposters->isAvailable());

    // White instances: the material's colour times the ambient share, through the picture for a billboard.
    const Rgba want{unorm8(kShaderTreeColour.r * kShaderAmbient),
                    unorm8(kShaderTreeColour.g * kShaderAmbient),
                    unorm8(kShaderTreeColour.b * kShaderAmbient), 255};
    for (const ShaderTreeCase& c : kShaderTreeCases) {
        SCOPED_TRACE(c.form);
        const float x = kShaderCamera.x + c.side;
        const float z = kShaderCamera.z + c.ahead;
        int left = 0;
        int bottom = 0;
        int right = 0;
        int top = 0;
        ASSERT_TRUE(
            shaderProject(kShaderCamera, {x - kShaderTreeHalfWidth * c.scale, 0.0f, z}, left, bottom));
        ASSERT_TRUE(shaderProject(
            kShaderCamera, {x + kShaderTreeHalfWidth * c.scale, kShaderTreeHeight * c.scale, z}, right, top));
        ASSERT_GE(right - left, 4);
        ASSERT_GE(top - bottom, 8);
        const float distance = std::sqrt(c.side * c.side + c.ahead * c.ahead);
        const float opacity = shaderOpacity(distance);
        int shown = 0;
        int inside = 0;
        for (int py = bottom + 1; py < top - 1; ++py) {
            for (int px = left + 1; px < right - 1; ++px) {
                const Rgba got = pixelAt(pixels, px, py);
                ++inside;
                if (shaderPixelNear(got, want, 2)) {
                    ++shown;
                } else {
                    ASSERT_TRUE(shaderPixelNear(got, Rgba{0, 0, 0, 255}, 0))
                        << px << ", " << py << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b);
                }
            }
        }
        // A mesh tree of opacity 1 and a billboard show everywhere; a faded one on about its opacity's share.
        const bool billboard = distance >= kShaderBillboardStart + kShaderFadeLength;
        const float share = static_cast<float>(shown) / static_cast<float>(inside);
        EXPECT_NEAR(share, billboard ? 1.0f : opacity, 0.15f) << shown << " of " << inside;
        // Beside the tree the background shows.
        EXPECT_EQ(pixelAt(pixels, left - 2, (bottom + top) / 2), (Rgba{0, 0, 0, 255}));
    }
}

// A row of grass items one cell deep, one item in every third cell so that no two quads overlap, seen by a
// wide camera 1 unit up: a row 4 units ahead shows each quad's opaque half in the texture's colour times
// the items' grey and nothing of its clear half; a row 9 units ahead, within the detail distance of 10
// but past the share of it where the items have faded below the cut, shows nothing, though its patch
// mesh holds the items.
TEST_F(TerrainShaderPixelTest, GrassQuadsShowTheOpaqueHalfOfTheirTextureAndFadeBeforeTheDetailDistance) {
    constexpr float kDetailDistance = 10.0f;
    const Vector3 camera{100.0f, 1.0f, 20.0f};
    constexpr int32_t kSide = 8;
    const ColorRGBA32 orange{240, 120, 60, 255};
    const struct {
        const char* row;
        int32_t ahead;
        bool shows;
    } kCases[] = {{"near", 4, true}, {"faded", 9, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.row);
        TerrainDataAsset* data = makeTerrainData();
        TerrainDetailLayers& detail = data->detailLayers;
        detail.swayAmount = 0.0f;
        detail.swayStrength = 0.0f;
        Texture2D* texture = createRuntimeTexture2D(kMemLabelObject);
        ASSERT_TRUE(texture->initTexture(kSide, kSide, kTextureFormatR8G8B8A8, 0, 1, nullptr));
        std::vector<ColorRGBA32> texels(kSide * kSide);
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                texels[static_cast<size_t>(y * kSide + x)] = x < kSide / 2 ? orange : ColorRGBA32{0, 0, 0, 0};
            }
        }
        texture->setPixels32(0, texels.data(), kSide * kSide);
        texture->setFilterMode(0);
        texture->upload();
        TerrainDetailPrototype prototype;
        prototype.texture.instanceId = texture->getInstanceId();
        prototype.drawMode = kDetailFacingQuad;
        prototype.widthMin = prototype.widthMax = 1.0f;
        prototype.heightMin = prototype.heightMax = 1.0f;
        prototype.firstColor = prototype.secondColor = ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f};
        DynamicArray<TerrainDetailPrototype> grass;
        grass.pushBack(prototype);
        detail.setDetailPrototypes(grass);
        // One cell per unit in patches of 8 x 8.
        detail.setResolution(200, 8);
        std::vector<int32_t> densities(21, 0);
        for (size_t k = 0; k < densities.size(); k += 3) {
            densities[k] = 1;
        }
        detail.writeLayerRegion(90, static_cast<int32_t>(camera.z) + c.ahead, 21, 1, 0, densities.data());
        Camera* view = makeTerrainCamera(camera);
        view->setFieldOfView(90.0f);
        const std::vector<Rgba> pixels = draw(*data, *view, kDrawDetails, kDetailDistance);

        // The items the patch meshes hold: four corners each at the item's ground point.
        ASSERT_EQ(runtime->cameraEntries.size(), 1u);
        const TerrainDetailView* renderer = runtime->cameraEntries[0].detailRenderer;
        ASSERT_NE(renderer, nullptr);
        int seen = 0;
        for (const auto& [key, entry] : renderer->caches[kDetailFacingQuad]) {
            if (entry.mesh == nullptr) {
                continue;
            }
            const StridedChannel positions = entry.mesh->getChannelBegin(kVertexChannelPosition);
            ASSERT_NE(positions.pointer, nullptr);
            for (uint32_t v = 0; v < entry.mesh->getVertexCount(); v += 4) {
                Vector3 ground;
                std::memcpy(&ground, positions.pointer + static_cast<size_t>(v) * positions.stride,
                            sizeof(ground));
                // The middle of the quad's left and right halves, half way up, through the wide camera.
                const float dz = ground.z - camera.z;
                const float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
                const auto column = [&](float x) {
                    return static_cast<int>(
                        std::floor(((x - camera.x) / (dz * aspect) + 1.0f) * 0.5f * kWidth));
                };
                const int leftX = column(ground.x - 0.25f);
                const int rightX = column(ground.x + 0.25f);
                const int y =
                    static_cast<int>(std::floor(((ground.y + 0.5f - camera.y) / dz + 1.0f) * 0.5f * kHeight));
                const float dx = ground.x - camera.x;
                if (leftX < 1 || rightX >= kWidth - 1 ||
                    dx * dx + dz * dz >= kDetailDistance * kDetailDistance) {
                    continue;
                }
                ++seen;
                const Rgba opaque = pixelAt(pixels, leftX, y);
                EXPECT_EQ(pixelAt(pixels, rightX, y), (Rgba{0, 0, 0, 255})) << rightX << ", " << y;
                if (!c.shows) {
                    EXPECT_EQ(opaque, (Rgba{0, 0, 0, 255})) << leftX << ", " << y;
                    continue;
                }
                // The texel times the quad's grey, which runs from 160 at its foot to 255 at its top.
                EXPECT_GE(opaque.r, orange.r * 160 / 255 - 2) << leftX << ", " << y;
                EXPECT_LE(opaque.r, orange.r + 1) << leftX << ", " << y;
                EXPECT_NEAR(opaque.g * 2, opaque.r, 3) << leftX << ", " << y;
                EXPECT_NEAR(opaque.b * 4, opaque.r, 5) << leftX << ", " << y;
            }
        }
        EXPECT_GE(seen, 2);
    }
}

} // namespace vireo
