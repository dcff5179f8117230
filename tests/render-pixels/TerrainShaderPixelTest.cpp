// The terrain's own vegetation shaders on desktop OpenGL on Mesa (the far trees also on OpenGL ES 3), drawn
// by the camera's render through the terrain module (no light in the scene, so the trees show the shaders'
// ambient share only):
// - a near tree is its mesh scaled by the instance's scale, in its material's colour times the instance's;
// - a tree in the cross-fade band shows the mesh's colour on about the share of its pixels that its
//   opacity gives, and the background on the others;
// - a far tree is a billboard of the picture the tree shader's picture shader drew into the imposter atlas,
//   in the same colour;
// - grass quads stand facing the camera, show their texture times the items' colour where the texture is
//   opaque and nothing where it is clear, and fade out before the detail distance.
#include "render-pixels/VegetationPixelWorld.h"

#include "gfx/textures/Texture2D.h"
#include "terrain/TerrainInstancePrototypeRuntime.h"
#include "terrain/render/TerrainDetailView.h"
#include "terrain/render/TerrainShaderSources.h"
#include "terrain/render/TerrainTreeView.h"
#include "terrain/render/TreeImposterAtlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vireo {

namespace {

// The prototype's material colour, and the share of light the tree shaders give without lights.
constexpr ColorRGBA kShaderTreeColour{0.8f, 0.6f, 0.4f, 1.0f};
constexpr float kShaderAmbient = 0.45f;

bool shaderPixelNear(const Rgba& got, const Rgba& want, int tolerance) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

} // namespace

template <typename DeviceFixture>
class TerrainShaderPixelTestOn : public VegetationPixelWorldOn<DeviceFixture> {
protected:
    using Base = VegetationPixelWorldOn<DeviceFixture>;
    using Base::compileShaders;
    using Base::draw;
    using Base::makeTerrainCamera;
    using Base::makeTerrainData;
    using Base::makeTreePrototype;
    using Base::pixelAt;
    using Base::runtime;
    using Base::world;

    void SetUp() override {
        Base::SetUp();
        std::vector<std::pair<std::string, std::string>> sources = {
            {kTreePictureShaderName, getTreePictureShaderSource()},
            {kTreeShaderName, getTreeShaderSource()},
            {kTreeBillboardShaderName, getTreeBillboardShaderSource()}};
        for (int32_t mode = 0; mode < kDetailDrawModeCount; ++mode) {
            sources.emplace_back(kDetailShaderNames[mode], getDetailShaderSource(mode));
        }
        ASSERT_NO_FATAL_FAILURE(compileShaders(sources, kTreeShaderName, kTreePictureShaderName));
        ASSERT_NE(
            vegetationPixelFindShader(kTreeShaderName)->findDependency(String(kTreeBillboardDependencyKey)),
            nullptr);
    }

    // The prototype entity: the upright quad, facing the camera, with a renderer of the tree shader's
    // material (the renderer itself off).
    Entity* makePrototype() {
        Material* material = world.materialFor(vegetationPixelFindShader(kTreeShaderName));
        material->setColor(NameId(kTreeColorProperty).id, kShaderTreeColour);
        // A white texture of its own, so that the colour is the material's alone.
        Texture2D* white = createRuntimeTexture2D(kMemLabelObject);
        EXPECT_TRUE(white->initTexture(2, 2, kTextureFormatR8G8B8A8, 0, 1, nullptr));
        const ColorRGBA32 texels[4] = {
            {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
        white->setPixels32(0, texels, 4);
        white->upload();
        material->setTexture(NameId("_MainTex").id, white);
        const Vector3 normals[4] = {
            {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}};
        return makeTreePrototype("tree", *material, normals);
    }

    // A mesh tree, a faded one and a billboard, each in the material's colour under the ambient share (only
    // the form named, when one is).
    void expectTreesInTheirColour(const char* onlyForm = nullptr);
};

template <typename DeviceFixture>
void TerrainShaderPixelTestOn<DeviceFixture>::expectTreesInTheirColour(const char* onlyForm) {
    ASSERT_TRUE(areRenderTargetsAvailable());
    TerrainDataAsset* data = makeTerrainData();
    DynamicArray<TerrainInstancePrototype> prototypes;
    prototypes.pushBack(TerrainInstancePrototype{ObjectReference{makePrototype()->getInstanceId()}, 1.0f});
    data->instanceSet.setPrototypes(prototypes);
    vegetationPixelAddTreeCases(*data);
    data->instanceSet.validateAndNotify();
    Camera* camera = makeTerrainCamera(kVegetationPixelCamera);
    const std::vector<Rgba> pixels = draw(*data, *camera, kDrawTrees, 0.0f);
    ASSERT_EQ(runtime->cameraEntries.size(), 1u);
    const TerrainTreeView* view = runtime->cameraEntries[0].treeView;
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->imposters != nullptr && view->imposters->isAvailable());

    // White instances: the material's colour times the ambient share, through the picture for a billboard.
    const Rgba want{unorm8(kShaderTreeColour.r * kShaderAmbient),
                    unorm8(kShaderTreeColour.g * kShaderAmbient),
                    unorm8(kShaderTreeColour.b * kShaderAmbient), 255};
    for (const VegetationPixelTreeCase& c : kVegetationPixelTreeCases) {
        if (onlyForm != nullptr && std::strcmp(c.form, onlyForm) != 0) {
            continue;
        }
        SCOPED_TRACE(c.form);
        VegetationPixelTreeRect rect;
        ASSERT_NO_FATAL_FAILURE(vegetationPixelProjectTree(c, rect));
        const auto& [left, bottom, right, top] = rect;
        const float distance = std::sqrt(c.side * c.side + c.ahead * c.ahead);
        const float opacity = vegetationPixelOpacity(distance);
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
        const bool billboard = distance >= kVegetationPixelBillboardStart + kVegetationPixelFadeLength;
        const float share = static_cast<float>(shown) / static_cast<float>(inside);
        EXPECT_NEAR(share, billboard ? 1.0f : opacity, 0.15f) << shown << " of " << inside;
        // Beside the tree the background shows.
        EXPECT_EQ(pixelAt(pixels, left - 2, (bottom + top) / 2), (Rgba{0, 0, 0, 255}));
    }
}

class TerrainShaderPixelTest : public TerrainShaderPixelTestOn<OpenGLDeviceFixture> {};
class TerrainShaderPixelTestOnGles3 : public TerrainShaderPixelTestOn<Gles3RenderPixelDevice> {};

TEST_F(TerrainShaderPixelTest, TreesShowTheirColourAsMeshesFadedMeshesAndAtlasBillboards) {
    expectTreesInTheirColour();
}

// The atlas the billboards read is a mip-mapped render texture: on OpenGL ES 3 too it must hold the
// pictures, not read as opaque black.
TEST_F(TerrainShaderPixelTestOnGles3, AFarTreeIsABillboardOfItsAtlasPictureInTheMaterialsColour) {
    expectTreesInTheirColour("billboard");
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
