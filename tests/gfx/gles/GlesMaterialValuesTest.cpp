// What the OpenGL ES devices take from a material, on Mesa's OpenGL ES 2: texture-combiner sets whose
// textures, texture matrices and constant colours are resolved through a property sheet (drawn and read back
// against the CPU's colours; a set the device cannot run is refused), and a user program's resolved value
// block (the shader code's value stream) uploaded into the variant drawn, with unchanged values reaching the
// driver once and a block that does not fit its table refused; an object's property block over those values
// for its own draw only; while a user program is bound every stage is active and no unit generates
// coordinates.
#include "core/names/NameId.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"
#include "support/Gles2DeviceFixture.h"
#include "support/GlesPixelCaseRunner.h"
#include "support/GlesPixelCases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

using gles_cases::Colour;

namespace {

int32_t valuesName(const char* text) {
    return NameId(text).id;
}

} // namespace

TEST_F(Gles2DeviceFixture, ACombinerSetTakesItsTextureMatrixAndConstantColourFromTheSheet) {
    PropertySheet sheet;
    const int32_t albedo = valuesName("_CombinerAlbedo");
    const int32_t mirror = valuesName("_CombinerMirror");
    const int32_t tint = valuesName("_CombinerTint");
    sheet.setTexture(albedo, texture, 2, 2.0f, 2.0f);
    // s' = 1 - s: the texture is read mirrored left to right.
    Matrix4x4 flip;
    flip.setIdentity();
    flip.m[0] = -1.0f;
    flip.m[12] = 1.0f;
    sheet.setMatrix(mirror, 16, flip.m);
    sheet.setVector(tint, PropertyVector{0.5f, 1.0f, 0.25f, 1.0f});
    TextureStage stages[2];
    stages[0].textureProperty = albedo;
    stages[0].matrixProperty = mirror;
    stages[0].colorCombiner = stages[0].alphaCombiner =
        gles_cases::combiner(gles_cases::kSourceTexture, 0, gles_cases::kSourcePrevious);
    stages[1].colorCombiner = stages[1].alphaCombiner =
        gles_cases::combiner(gles_cases::kSourcePrevious, 1, gles_cases::kSourceConstant);
    stages[1].constantColor = StateVector::fromProperty(tint);
    stages[1].hasConstantColor = 1;
    GlesTextureCombinerSet* set = device->createTextureCombiners(2, stages, &sheet, false, false);
    ASSERT_NE(set, nullptr);
    const gles_cases::PixelCase pixelCase{
        "sheet combiners",
        [&](gles_cases::Scene& scene) {
            scene.device.setTextureCombiners(set, &sheet);
            gles_cases::drawQuad(scene);
        },
        [](const gles_cases::Scene& scene, float x, float y, bool& skip) {
            Colour st[4];
            for (int i = 0; i < 4; ++i) {
                st[i] = {scene.coords[i][0], scene.coords[i][1], 0, 0};
            }
            const Colour uv = gles_cases::interpolateQuad(x, y, st);
            return gles_cases::sampleTexels(1.0f - uv.r, uv.g, skip) * Colour{0.5f, 1.0f, 0.25f, 1.0f};
        },
        2};
    runCase(pixelCase);
    GlesGraphicsDevice::destroyTextureCombiners(&set);
    EXPECT_EQ(set, nullptr);
}

TEST_F(Gles2DeviceFixture, ACombinerSetNeedsAVertexAttributeForEachStageBesidesThreeFixedOnes) {
    TextureStage stages[kMaxFixedFunctionTextureUnits + 1];
    GlesCaps& caps = getGlesCaps();
    const int32_t saved = caps.maxVertexAttributes;
    caps.maxVertexAttributes = 6;
    EXPECT_EQ(device->createTextureCombiners(3, stages, nullptr, false, false), nullptr);
    GlesTextureCombinerSet* two = device->createTextureCombiners(2, stages, nullptr, false, false);
    EXPECT_NE(two, nullptr);
    GlesGraphicsDevice::destroyTextureCombiners(&two);
    caps.maxVertexAttributes = saved;
    // More stages than the emulation has units, and a count without stage records.
    EXPECT_EQ(
        device->createTextureCombiners(kMaxFixedFunctionTextureUnits + 1, stages, nullptr, false, false),
        nullptr);
    EXPECT_EQ(device->createTextureCombiners(1, nullptr, nullptr, false, false), nullptr);
}

namespace {

// Colour = tint * scale, the position moved by a matrix value.
const char* const kValueProgram =
    "#ifdef VERTEX\n"
    "attribute highp vec4 vireo_Vertex;\n"
    "uniform highp mat4 vireo_MatrixMVP;\n"
    "uniform highp mat4 offsetMatrix;\n"
    "void main() {\n    gl_Position = vireo_MatrixMVP * (offsetMatrix * vireo_Vertex);\n}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 tint;\n"
    "uniform mediump float scale;\n"
    "void main() {\n    gl_FragColor = vec4(tint.rgb * scale, tint.a);\n}\n"
    "#endif\n";

// The program's parameter table as the shader code builds it: each value's index is its position in the
// program's list.
void fillTable(const GlesGpuProgram& program, GpuProgramParameters& table) {
    const DynamicArray<GlesUniformParameter>& parameters = program.getParameters(0);
    for (size_t i = 0; i < parameters.size(); ++i) {
        const GlesUniformParameter& parameter = parameters[i];
        if (parameter.source != GlesUniformSource::Other) {
            continue;
        }
        if (parameter.kind == GlesUniformKind::Matrix4) {
            table.addMatrixParameter(static_cast<int32_t>(i), 4, parameter.name.c_str(), 4, 4, -1, nullptr);
        } else if (parameter.kind == GlesUniformKind::Float) {
            table.addVectorParameter(static_cast<int32_t>(i), 0, parameter.components, parameter.name.c_str(),
                                     -1, nullptr);
        }
    }
}

} // namespace

class GlesValueStreamTest : public Gles2DeviceFixture {
protected:
    void SetUp() override {
        Gles2DeviceFixture::SetUp();
        program = device->createGlesProgram(kValueProgram);
        ASSERT_TRUE(program->isUsable());
        fillTable(*program, table);
        ASSERT_EQ(table.globalValues.size(), 3u);
        Matrix4x4 identity;
        identity.setIdentity();
        sheet.setMatrix(valuesName("offsetMatrix"), 16, identity.m);
        gles_cases::plainState(*device);
        device->bindUserProgram(program);
    }
    void TearDown() override {
        device->bindUserProgram(nullptr);
        delete program;
        Gles2DeviceFixture::TearDown();
    }

    // Resolves the sheet into a block as the shader code does and hands it to the program.
    bool resolve() {
        block.assign(static_cast<size_t>(table.valueBufferSize), 0);
        bool missing = false;
        const uint8_t* end = table.prepareValues(&sheet, block.data(), missing);
        return program->setValueStream(table, block.data(), static_cast<size_t>(end - block.data()));
    }
    Colour drawnColour() {
        device->clear(kClearColor, {0, 0, 0, 1}, 1.0f, 0);
        gles_cases::Scene scene{*device, texture};
        gles_cases::drawQuad(scene);
        device->finishRendering();
        const gles_cases::Rgba pixel = readBack()[static_cast<size_t>(gles_cases::kWidth * 10 + 10)];
        return {pixel.r / 255.0f, pixel.g / 255.0f, pixel.b / 255.0f, pixel.a / 255.0f};
    }

    GlesGpuProgram* program = nullptr;
    GpuProgramParameters table;
    PropertySheet sheet;
    std::vector<uint8_t> block;
};

TEST_F(GlesValueStreamTest, TheResolvedValuesAreDrawnAndUnchangedValuesReachTheDriverOnce) {
    sheet.setVector(valuesName("tint"), PropertyVector{1.0f, 0.5f, 0.25f, 1.0f});
    sheet.setFloat(valuesName("scale"), 0.8f);
    ASSERT_TRUE(resolve());
    installGlesCallCounter();
    resetGlesCallCounts();
    Colour drawn = drawnColour();
    EXPECT_NEAR(drawn.r, 0.8f, 1.5f / 255.0f);
    EXPECT_NEAR(drawn.g, 0.4f, 1.5f / 255.0f);
    EXPECT_NEAR(drawn.b, 0.2f, 1.5f / 255.0f);
    EXPECT_EQ(getGlesCallCount("glUniform4fv"), 1u);
    EXPECT_EQ(getGlesCallCount("glUniform1fv"), 1u);
    // The same values again: only the matrices go to the driver.
    ASSERT_TRUE(resolve());
    resetGlesCallCounts();
    drawnColour();
    EXPECT_EQ(getGlesCallCount("glUniform4fv"), 0u);
    EXPECT_EQ(getGlesCallCount("glUniform1fv"), 0u);
    EXPECT_GE(getGlesCallCount("glUniformMatrix4fv"), 1u);
    // One changed value: only it is sent.
    sheet.setFloat(valuesName("scale"), 0.4f);
    ASSERT_TRUE(resolve());
    resetGlesCallCounts();
    drawn = drawnColour();
    EXPECT_EQ(getGlesCallCount("glUniform4fv"), 0u);
    EXPECT_EQ(getGlesCallCount("glUniform1fv"), 1u);
    EXPECT_NEAR(drawn.r, 0.4f, 1.5f / 255.0f);
}

TEST_F(GlesValueStreamTest, AFogVariantTakesTheValuesAtItsOwnLocations) {
    sheet.setVector(valuesName("tint"), PropertyVector{0.0f, 1.0f, 0.0f, 1.0f});
    sheet.setFloat(valuesName("scale"), 1.0f);
    ASSERT_TRUE(resolve());
    FogRecord fog{};
    fog.mode = 1;
    fog.start = 100.0f;
    fog.end = 200.0f; // the quad is nearer than the fog starts: unfogged
    fog.color = {1.0f, 0.0f, 1.0f, 1.0f};
    device->enableFog(fog);
    const Colour drawn = drawnColour();
    ASSERT_NE(program->getProgramName(1), 0u);
    EXPECT_NEAR(drawn.r, 0.0f, 1.5f / 255.0f);
    EXPECT_NEAR(drawn.g, 1.0f, 1.5f / 255.0f);
    float stored[4] = {};
    const uint32_t fogged = program->getProgramName(1);
    gles().glGetUniformfv(fogged, gles().glGetUniformLocation(fogged, "tint"), stored);
    EXPECT_EQ(stored[1], 1.0f);
    device->disableFog();
}

TEST_F(GlesValueStreamTest, ABlockShorterThanItsTableOrAnIndexPastTheListIsRefused) {
    sheet.setVector(valuesName("tint"), PropertyVector{0.0f, 0.0f, 1.0f, 1.0f});
    sheet.setFloat(valuesName("scale"), 1.0f);
    ASSERT_TRUE(resolve());
    EXPECT_FALSE(program->setValueStream(table, block.data(), block.size() - 1));
    GpuProgramParameters wrong;
    wrong.addVectorParameter(99, 0, 4, "tint", -1, nullptr);
    std::vector<uint8_t> bytes(static_cast<size_t>(wrong.valueBufferSize), 0);
    EXPECT_FALSE(program->setValueStream(wrong, bytes.data(), bytes.size()));
    // The values kept before still draw.
    const Colour drawn = drawnColour();
    EXPECT_NEAR(drawn.b, 1.0f, 1.5f / 255.0f);
    EXPECT_NEAR(drawn.r, 0.0f, 1.5f / 255.0f);
}

TEST_F(GlesValueStreamTest, AnObjectsPropertyBlockOverridesTheResolvedValuesForItsOwnDrawOnly) {
    sheet.setVector(valuesName("tint"), PropertyVector{0.0f, 0.0f, 1.0f, 1.0f});
    sheet.setFloat(valuesName("scale"), 1.0f);
    ASSERT_TRUE(resolve());
    MaterialPropertyBlock block;
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    block.addVector(valuesName("tint"), red);
    block.addFloat(valuesName("scale"), 0.5f);
    block.addFloat(valuesName("notAUniform"), 1.0f);
    device->setMaterialPropertyBlock(&block);
    Colour drawn = drawnColour();
    EXPECT_NEAR(drawn.r, 0.5f, 1.5f / 255.0f);
    EXPECT_NEAR(drawn.b, 0.0f, 1.5f / 255.0f);
    EXPECT_TRUE(device->propertyBlock.empty());
    // The next draw takes the resolved values again, although the driver last got the block's.
    drawn = drawnColour();
    EXPECT_NEAR(drawn.r, 0.0f, 1.5f / 255.0f);
    EXPECT_NEAR(drawn.b, 1.0f, 1.5f / 255.0f);
}

TEST_F(GlesValueStreamTest, WhileAUserProgramIsBoundEveryStageIsActiveAndNoUnitGeneratesCoordinates) {
    const TextureId texture = device->createTextureId();
    const uint8_t white[4] = {255, 255, 255, 255};
    device->uploadTexture2D(texture, 2, white, 4, 1, 1, kTextureFormatR8G8B8A8, 1, 1, 0, 0, 0);
    device->setTexture(2, 0, 0, texture, 2, 0.0f);
    Matrix4x4 identity;
    identity.setIdentity();
    device->setTextureTransform(0, 2, kTexGenEyeLinear, true, identity);
    EXPECT_TRUE(device->isShaderStageActive(1));
    EXPECT_TRUE(device->isShaderStageActive(2));
    EXPECT_FALSE(device->anyUnitGeneratesFromPosition());
    EXPECT_FALSE(device->unitGeneratesFromPosition(0));
    device->bindUserProgram(nullptr);
    EXPECT_FALSE(device->isShaderStageActive(1));
    EXPECT_TRUE(device->anyUnitGeneratesFromPosition());
    EXPECT_TRUE(device->unitGeneratesFromPosition(0));
    // A unit past the active ones answers false.
    EXPECT_FALSE(device->unitGeneratesFromPosition(5));
    device->setTextureTransform(0, 2, 0, true, identity);
    device->deleteTexture(texture);
}

} // namespace vireo
