// Drawing with a replacement shader on the desktop OpenGL device on Mesa: each renderer's slot picks the
// override shader's sub-shader by its own shader's tag value and draws every pass of it with the slot
// material's values (and the renderer's property block) bound on the device; slots without a match draw
// nothing. The read-back pixels are compared with the colour the test computes from those values.
#include "render/OverrideShaderRendering.h"

#include "core/names/NameId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/opengl/OpenGLDeviceFixture.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/devices/OpenGLShaderBackEnds.h"
#include "render/CameraCulling.h"
#include "render/CameraRendering.h"
#include "render/Renderer.h"
#include "support/MaterialTestWorld.h"
#include "support/ShaderDrawing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vireo {

namespace {

constexpr uint8_t kOverrideTestRendererKind = 0;

// A renderer of one material slot whose sub-mesh is a full-screen quad.
class OverrideQuadRenderer : public RendererInterface {
public:
    OverrideQuadRenderer(GraphicsDevice& device, Material* material)
        : RendererInterface(kOverrideTestRendererKind), device(device), material(material) {}
    void drawSubMesh(int32_t) override {
        ++draws;
        drawFullQuad(device);
    }
    int32_t getMaterialCount() const override { return 1; }
    ObjectReference getMaterialReference(int32_t) const override {
        return ObjectReference{material != nullptr ? material->getInstanceId() : 0};
    }

    GraphicsDevice& device;
    Material* material;
    int32_t draws = 0;
};

// A material shader that gives the depth tag the value and draws its base colour itself.
std::string overrideTestOwnShader(const char* tagValue) {
    return std::string(R"(shader "Override/Own" {
        properties { _Base ("Base", colour) = (1, 1, 1, 1) }
        alternative { tags { "DepthGroup" = ")") +
           tagValue + R"(" } pass { cull off depthtest always program vtx { compiled { text `)" +
           glslProgram(false, "uniform vec4 _Base;\n", "_Base") + R"(` } } } }
    })";
}

// Sub-shader 0 ("Opaque") swaps the base colour's red and blue; sub-shader 1 ("Cutout") draws green in
// its first pass and adds the base colour's blue as red in its second.
std::string overrideTestReplacementShader() {
    return std::string(R"(shader "Override/Replacement" {
        alternative { tags { "DepthGroup" = "Opaque" }
            pass { cull off depthtest always program vtx { compiled { text `)") +
           glslProgram(false, "uniform vec4 _Base;\n", "vec4(_Base.b, _Base.g, _Base.r, 1.0)") +
           R"(` } } } }
        alternative { tags { "DepthGroup" = "Cutout" }
            pass { cull off depthtest always program vtx { compiled { text `)" +
           glslProgram(false, "", "vec4(0.0, 0.5, 0.0, 1.0)") + R"(` } } }
            pass { cull off depthtest always blend one one program vtx { compiled { text `)" +
           glslProgram(false, "uniform vec4 _Base;\n", "vec4(_Base.b, 0.0, 0.0, 0.0)") + R"(` } } }
        }
    })";
}

} // namespace

class OverrideShaderDrawTest : public OpenGLDeviceFixture {
protected:
    void SetUp() override {
        OpenGLDeviceFixture::SetUp();
        installOpenGLShaderBackEnds();
        world.start();
        previous = getGraphicsDevice();
        setGraphicsDevice(device);
        replacement = shaderFromText(overrideTestReplacementShader());
        ASSERT_NE(replacement, nullptr);
        ASSERT_TRUE(replacement->isSupported());
    }
    void TearDown() override {
        world.stop();
        setGraphicsDevice(previous);
        OpenGLDeviceFixture::TearDown();
    }

    // A shader compiled from the text for the current device, as stored shaders are.
    static Shader* shaderFromText(const std::string& text) {
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        shader->setSource(String(text.c_str()));
        return shader;
    }
    Material* materialWith(const char* tagValue, const ColorRGBA& base) {
        Shader* own = shaderFromText(overrideTestOwnShader(tagValue));
        Material* material = Material::createForShader(own, 0);
        material->setColor(NameId("_Base").id, base);
        return material;
    }
    // The pixels after the renderer drew with the replacement shader over the clear colour.
    std::vector<Rgba> drawWithReplacement(OverrideQuadRenderer& renderer, const ColorRGBA& clear) {
        drawPlainly(*device);
        device->clear(kClearColor | kClearDepth, {clear.r, clear.g, clear.b, clear.a}, 1.0f, 0);
        VisibleNode node;
        node.worldMatrix.setIdentity();
        node.renderer = &renderer;
        renderWithOverrideShader(&node, 1, replacement, kDepthTextureOverrideTag);
        device->finishRendering();
        std::vector<Rgba> pixels = readBack();
        drawPlainly(*device);
        return pixels;
    }
    static void expectEveryPixel(const std::vector<Rgba>& pixels, const ColorRGBA& want, const char* what) {
        const uint8_t bytes[4] = {colourChannelByte(want.r), colourChannelByte(want.g),
                                  colourChannelByte(want.b), colourChannelByte(want.a)};
        ASSERT_FALSE(pixels.empty());
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint8_t got[4] = {pixels[i].r, pixels[i].g, pixels[i].b, pixels[i].a};
            for (int k = 0; k < 4; ++k) {
                ASSERT_LE(std::abs(int(got[k]) - int(bytes[k])), 2)
                    << what << " pixel " << i << " channel " << k << ": got " << int(got[k]) << ", want "
                    << int(bytes[k]);
            }
        }
    }

    MaterialTestWorld world;
    GraphicsDevice* previous = nullptr;
    Shader* replacement = nullptr;
};

TEST_F(OverrideShaderDrawTest, AMatchingSlotDrawsTheReplacementPassWithItsMaterialsValues) {
    const ColorRGBA base{0.8f, 0.4f, 0.2f, 1.0f};
    OverrideQuadRenderer renderer(*device, materialWith("Opaque", base));
    const std::vector<Rgba> pixels = drawWithReplacement(renderer, {0, 0, 0, 1});
    EXPECT_EQ(renderer.draws, 1);
    // The replacement pass's program, not the material's own (which would draw the base colour as it is).
    expectEveryPixel(pixels, {base.b, base.g, base.r, 1.0f}, "opaque");
}

TEST_F(OverrideShaderDrawTest, EveryPassOfTheMatchedSubShaderDrawsInOrder) {
    const ColorRGBA base{0.1f, 0.2f, 0.75f, 1.0f};
    OverrideQuadRenderer renderer(*device, materialWith("Cutout", base));
    const std::vector<Rgba> pixels = drawWithReplacement(renderer, {0, 0, 0, 1});
    EXPECT_EQ(renderer.draws, 2);
    // Green from the first pass, the base colour's blue added as red by the second.
    expectEveryPixel(pixels, {base.b, 0.5f, 0.0f, 1.0f}, "cutout");
}

TEST_F(OverrideShaderDrawTest, ASlotWithoutAMatchingSubShaderDrawsNothing) {
    OverrideQuadRenderer renderer(*device, materialWith("Special", {1, 1, 1, 1}));
    const ColorRGBA clear{0.0f, 0.0f, 1.0f, 1.0f};
    expectEveryPixel(drawWithReplacement(renderer, clear), clear, "unmatched");
    EXPECT_EQ(renderer.draws, 0);
}

TEST_F(OverrideShaderDrawTest, TheRenderersPropertyBlockOverridesTheMaterialForTheReplacementPass) {
    OverrideQuadRenderer renderer(*device, materialWith("Opaque", {0.8f, 0.4f, 0.2f, 1.0f}));
    MaterialPropertyBlock block;
    const float base[4] = {0.25f, 0.5f, 1.0f, 1.0f};
    block.addVector(NameId("_Base").id, base);
    renderer.propertyBlock = &block;
    const std::vector<Rgba> pixels = drawWithReplacement(renderer, {0, 0, 0, 1});
    renderer.propertyBlock = nullptr;
    device->setMaterialPropertyBlock(nullptr);
    expectEveryPixel(pixels, {1.0f, 0.5f, 0.25f, 1.0f}, "with the block");
}

} // namespace vireo
