// Terrain vegetation on desktop OpenGL on Mesa, drawn by the camera's render through the terrain module: one
// prototype (a flat upright quad) placed at three distances in front of a camera that looks along the
// ground, among 10,000 trees of two prototypes (the others behind the camera), on a terrain with two
// detail layers whose patches around the camera are built. The near tree is drawn as its mesh,
// the tree in the cross-fade band as its mesh faded to the band's opacity, and the far tree as a billboard
// whose picture the imposter atlas rendered from the prototype. The test shaders show each form in a
// channel of its own: the mesh adds its opacity as green, the atlas picture of the prototype is red, so a
// pixel says which form drew it and how faded it is. Grass of two detail layers in front of the camera
// stands up as camera-facing quads and ends at the detail distance.
#include "render-pixels/VegetationPixelWorld.h"

#include "gfx/textures/Texture2D.h"
#include "terrain/render/TerrainDetailView.h"
#include "terrain/render/TerrainTreeView.h"
#include "terrain/render/TreeImposterAtlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vireo {

namespace {

constexpr char kTreePixelMeshShaderName[] = "Test/Pixel Tree";
constexpr char kTreePixelPictureShaderName[] = "Test/Pixel Tree Picture";

// The near tree's mesh: opacity as green, added over the black background. The tree's own matrix holds
// its place only: the shader scales and bends it by the per-tree properties.
constexpr char kTreePixelMeshShader[] = R"(shader "Test/Pixel Tree" {
    properties { _Color ("Main", colour) = (1, 1, 1, 1) }
    depends "BillboardShader" = "Test/Pixel Tree Picture"
    alternative { pass { bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0, "texcoord1" = texcoord1 } cull off depthwrite off lighting off fog { mode disabled } blend one one program vtx { compiled { text `#glsl
uniform mat4 _TreeRotation;
uniform vec4 _TreeScale;
uniform float _TreeFade;
#ifdef VERTEX
void main() {
    vec4 p = _TreeRotation * vec4(gl_Vertex.xyz * _TreeScale.xyz, 1.0);
    gl_Position = gl_ModelViewProjectionMatrix * vec4(p.xyz, 1.0);
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(0.0, 2.0 * _TreeFade - 1.0, 0.0, 1.0); }
#endif
` } } } }
})";

// The prototype as the imposter atlas pictures it: plain red.
constexpr char kTreePixelPictureShader[] = R"(shader "Test/Pixel Tree Picture" {
    alternative { pass { bind { "position" = vertex } cull off lighting off fog { mode disabled } program vtx { compiled { text `#glsl
#ifdef VERTEX
void main() { gl_Position = ftransform(); }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
` } } } }
})";

// The billboards: each corner moves from the tree's position along the atlas camera's right and up axes
// by its offsets; the picture is read from the atlas at its finest level and its background (no coverage)
// is cut away.
constexpr char kTreePixelBillboardShader[] = R"(shader "Hidden/Vireo/Terrain/Tree Billboard" {
    properties { _MainTex ("Atlas", 2d) = "white" }
    alternative { pass { bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0, "texcoord1" = texcoord1 } cull off depthwrite off lighting off fog { mode disabled } blend one one program vtx { compiled { text `#glsl
uniform vec4 _ImposterBasisX;
uniform vec4 _ImposterBasisY;
uniform sampler2D _MainTex;
varying vec2 uv;
#ifdef VERTEX
void main() {
    vec3 p = gl_Vertex.xyz + _ImposterBasisX.xyz * gl_MultiTexCoord1.x + _ImposterBasisY.xyz * gl_MultiTexCoord1.y;
    uv = vec2(gl_MultiTexCoord0.x, gl_MultiTexCoord0.y > 0.0 ? 1.0 : 0.0);
    gl_Position = gl_ModelViewProjectionMatrix * vec4(p, 1.0);
}
#endif
#ifdef FRAGMENT
void main() {
    vec4 c = texture2D(_MainTex, uv, -16.0);
    if (c.a < 0.5) discard;
    gl_FragColor = vec4(c.rgb, 1.0);
}
#endif
` } } } }
})";

// The detail items, in every draw mode: plain blue where they land. A camera-facing quad has its four
// corners at its ground point; each moves by its offsets (the tangent channel, bound to the third
// texture-coordinate slot) along the renderer's right and up axes.
std::string treePixelDetailShader(const char* name) {
    return std::string("shader \"") + name + R"(" {
    properties { _MainTex ("Atlas", 2d) = "white" }
    alternative { pass { bind { "position" = vertex, "tangent" = texcoord2 } cull off lighting off fog { mode disabled } program vtx { compiled { text `#glsl
uniform vec4 _DetailRight;
uniform vec4 _DetailUp;
#ifdef VERTEX
void main() {
    vec3 p = gl_Vertex.xyz + _DetailRight.xyz * gl_MultiTexCoord2.x + _DetailUp.xyz * gl_MultiTexCoord2.y;
    gl_Position = gl_ModelViewProjectionMatrix * vec4(p, 1.0);
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }
#endif
` } } } }
})";
}

// The grass: 200 cells a side in patches of 8 (25 x 25 patches), growing on the first 16 rows (z below 16,
// behind the camera), drawn to 30 units.
constexpr int32_t kTreePixelGrassCells = 200;
constexpr int32_t kTreePixelGrassPatchCells = 8;
constexpr int32_t kTreePixelGrassRows = 16;
constexpr float kTreePixelGrassDistance = 30.0f;

} // namespace

class TreePixelTest : public VegetationPixelWorld {
protected:
    void SetUp() override {
        VegetationPixelWorld::SetUp();
        std::vector<std::pair<std::string, std::string>> sources = {
            {kTreePixelPictureShaderName, kTreePixelPictureShader},
            {kTreePixelMeshShaderName, kTreePixelMeshShader},
            {kTreeBillboardShaderName, kTreePixelBillboardShader}};
        for (const char* name : kDetailShaderNames) {
            sources.emplace_back(name, treePixelDetailShader(name));
        }
        // The tree shader finds its picture shader by name among its dependencies.
        ASSERT_NO_FATAL_FAILURE(
            compileShaders(sources, kTreePixelMeshShaderName, kTreePixelPictureShaderName));
    }

    // A prototype entity: the upright quad as a mesh with a renderer of the tree material.
    Entity* makePrototype(const char* name) {
        return makeTreePrototype(
            name, *world.materialFor(vegetationPixelFindShader(kTreePixelMeshShaderName)), nullptr);
    }

    // The three trees of the cases, then the crowd behind the camera, of both prototypes.
    TerrainDataAsset* makeForest(size_t crowd) {
        TerrainDataAsset* data = makeTerrainData();
        DynamicArray<TerrainInstancePrototype> prototypes;
        for (const char* name : {"tree", "other tree"}) {
            prototypes.pushBack(
                TerrainInstancePrototype{ObjectReference{makePrototype(name)->getInstanceId()}, 1.0f});
        }
        data->instanceSet.setPrototypes(prototypes);
        vegetationPixelAddTreeCases(*data);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(0.0f, 1.0f);
        std::uniform_real_distribution<float> behind(0.0f, (kVegetationPixelCamera.z - 2.0f) /
                                                               kVegetationPixelTerrainSize.z);
        for (size_t k = 0; k < crowd; ++k) {
            TerrainInstance instance;
            instance.position = {across(random), 0.0f, behind(random)};
            instance.prototypeIndex = static_cast<int32_t>(k % 2);
            data->instanceSet.instances.pushBack(instance);
        }
        data->instanceSet.validateAndNotify();
        addGrass(*data, 0, kTreePixelGrassRows);
        return data;
    }

    // Two detail layers of camera-facing grass quads 1 unit square, one cell per unit in patches of 8 x 8
    // cells, growing on the rows from firstRow to lastRow (cells along z).
    static void addGrass(TerrainDataAsset& data, int32_t firstRow, int32_t lastRow) {
        TerrainDetailLayers& detail = data.detailLayers;
        DynamicArray<TerrainDetailPrototype> grass;
        for (int k = 0; k < 2; ++k) {
            Texture2D* texture = createRuntimeTexture2D(kMemLabelObject);
            texture->initTexture(8, 8, kTextureFormatR8G8B8A8, 0, 1, nullptr);
            TerrainDetailPrototype prototype;
            prototype.texture.instanceId = texture->getInstanceId();
            prototype.drawMode = kDetailFacingQuad;
            prototype.widthMin = prototype.widthMax = 1.0f;
            prototype.heightMin = prototype.heightMax = 1.0f;
            grass.pushBack(prototype);
        }
        detail.setDetailPrototypes(grass);
        detail.setResolution(kTreePixelGrassCells, kTreePixelGrassPatchCells);
        const int32_t rows = lastRow - firstRow;
        const std::vector<int32_t> densities(static_cast<size_t>(kTreePixelGrassCells) * rows, 3);
        for (int32_t layer = 0; layer < 2; ++layer) {
            detail.writeLayerRegion(0, firstRow, kTreePixelGrassCells, rows, layer, densities.data());
        }
    }

    std::vector<Rgba> draw(TerrainDataAsset& data, Camera& camera,
                           int32_t flags = kDrawTrees | kDrawDetails) {
        return VegetationPixelWorld::draw(data, camera, flags, kTreePixelGrassDistance);
    }
};

TEST_F(TreePixelTest, ANearTreeIsItsMeshTheBandFadesItAndAFarTreeIsItsAtlasPicture) {
    ASSERT_TRUE(areRenderTargetsAvailable());
    ASSERT_TRUE(areRenderTargetsAvailable());
    TerrainDataAsset* data = makeForest(10000 - 3);
    Camera* camera = makeTerrainCamera();
    const std::vector<Rgba> pixels = draw(*data, *camera);
    ASSERT_EQ(runtime->cameraEntries.size(), 1u);
    const TerrainTreeView* view = runtime->cameraEntries[0].treeView;
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->imposters, nullptr);
    ASSERT_TRUE(view->imposters->isAvailable());

    // The grass patches around the camera were built and the others were not: 25 patches across, 2 rows
    // of them hold grass, and the camera (at the corner of patch 13) reaches 5 patches (30 units and one)
    // to either side.
    const TerrainDetailView* grass = runtime->cameraEntries[0].detailRenderer;
    ASSERT_NE(grass, nullptr);
    const auto& built = grass->caches[kDetailFacingQuad];
    EXPECT_EQ(built.size(), 2u * 11u);
    for (const auto& [key, entry] : built) {
        EXPECT_NE(entry.mesh, nullptr) << key;
        EXPECT_LE(std::abs(entry.px - 13), 5) << key;
        EXPECT_LT(entry.py, 2) << key;
    }

    for (const VegetationPixelTreeCase& c : kVegetationPixelTreeCases) {
        SCOPED_TRACE(c.form);
        // The tree's screen rectangle; pixels one in from its edges are wholly inside it.
        VegetationPixelTreeRect rect;
        ASSERT_NO_FATAL_FAILURE(vegetationPixelProjectTree(c, rect));
        const auto& [left, bottom, right, top] = rect;
        const float distance = std::sqrt(c.side * c.side + c.ahead * c.ahead);
        const float opacity = vegetationPixelOpacity(distance);
        for (int py = bottom + 1; py < top - 1; ++py) {
            for (int px = left + 1; px < right - 1; ++px) {
                const Rgba got = pixelAt(pixels, px, py);
                if (distance < kVegetationPixelBillboardStart) {
                    ASSERT_EQ(got, (Rgba{0, 255, 0, 255})) << px << ", " << py;
                } else if (distance < kVegetationPixelBillboardStart + kVegetationPixelFadeLength) {
                    ASSERT_GT(opacity, 0.1f);
                    ASSERT_LT(opacity, 0.9f);
                    ASSERT_EQ(got.r, 0) << px << ", " << py;
                    ASSERT_NEAR(got.g, unorm8(opacity), 2) << px << ", " << py;
                } else {
                    ASSERT_EQ(got, (Rgba{255, 0, 0, 255})) << px << ", " << py;
                }
            }
        }
        // Beside the tree the background shows.
        ASSERT_EQ(pixelAt(pixels, left - 2, (bottom + top) / 2), (Rgba{0, 0, 0, 255}));
    }
}

// Grass before the camera, out to 80 units, drawn to 30: the quads stand up facing the camera below the
// horizon (they are 1 unit tall under a camera 3 units up), and no patch beyond the reach is drawn, so the
// rows just below the horizon, where grass beyond about 40 units would show, stay empty.
TEST_F(TreePixelTest, GrassQuadsFaceTheCameraAndEndAtTheDetailDistance) {
    TerrainDataAsset* data = makeTerrainData();
    const auto ahead = static_cast<int32_t>(kVegetationPixelCamera.z);
    addGrass(*data, ahead + 2, ahead + 80);
    Camera* camera = makeTerrainCamera();
    static_cast<Transform*>(camera->getEntity()->getTransform())
        ->setLocalPosition({kVegetationPixelCamera.x, 3.0f, kVegetationPixelCamera.z});
    const std::vector<Rgba> pixels = draw(*data, *camera, kDrawDetails);
    int grass = 0;
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            const Rgba got = pixelAt(pixels, px, py);
            ASSERT_EQ(got.r + got.g, 0) << px << ", " << py;
            if (got.b == 0) {
                continue;
            }
            ASSERT_EQ(got.b, 255) << px << ", " << py;
            // The top of a quad at 40 units (the reach and the part of its last patch) projects
            // 2 / (40 tan 20 degrees) of the half height below the middle, about 3.3 rows; grass at 80
            // units would reach the third row below it.
            ASSERT_LT(py, kHeight / 2 - 3) << px << ", " << py;
            ++grass;
        }
    }
    EXPECT_GT(grass, kWidth * kHeight / 8);
}

} // namespace vireo
