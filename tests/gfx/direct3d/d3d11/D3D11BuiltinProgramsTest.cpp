// The Direct3D 11 programs of the built-in shaders:
// - every program of every variant the built-in sources ask for (the lit passes with their shadows,
//   cookies and lightmaps, the per-vertex pass, the shadow writer, the gathering, the sky, the blurs, the
//   image copy) is taken by the independent reader (vkd3d-shader's translation, then the SPIR-V validator);
// - drawn on the device with the values their lines name, the lit passes give the closed-form light of a
//   quad under one directional light (the ambient term plus the light's colour times N.L, the additive pass
//   the light alone), the screen's shadow read at the pixel's window position, and the sky its gradient at
//   the quad's direction;
// - the terrain's vegetation drawn the same way: a detail item's swayed, tinted colour and its cut by the
//   fade at its moved corners (on the ground and as a camera-facing quad), a near tree lit after the wind's
//   turn and faded by its screen door, a prototype's picture under the published lights, a far tree's
//   billboard in its instance colour with the atlas's background cut;
// - with the writer installed, a program block of the built-in sources carries a Direct3D 11 vertex and
//   pixel entry per variant, with its keywords, its constant buffer, textures and channel bindings, which
//   the Direct3D 11 renderer's compile keeps and the desktop OpenGL renderer's drops.
#include "gfx/direct3d/d3d11/D3D11BuiltinPrograms.h"
#include "core/names/NameId.h"
#include "gfx/direct3d/d3d11/D3D11GpuProgram.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"
#include "gfx/direct3d/d3d11/D3D11TextureStore.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/LitShaderText.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "gfx/shaders/compiler/CompileMessages.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"
#include "support/D3D11DeviceFixture.h"
#include "support/dxbc/DxbcIndependentReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vireo {
namespace {

// The program text of an entry (between the backticks).
std::string entryProgramText(const std::string& entry) {
    const size_t start = entry.find('`');
    const size_t end = entry.find('`', start + 1);
    return start == std::string::npos || end == std::string::npos ? std::string()
                                                                  : entry.substr(start + 1, end - start - 1);
}

// The words of the entry after its program text.
std::vector<std::string> entryWords(const std::string& entry) {
    const size_t end = entry.find('`', entry.find('`') + 1);
    std::istringstream in(entry.substr(end + 1));
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

struct ProgramCase {
    const char* name;
    BuiltinProgramRequest request;
};

BuiltinProgramRequest requestOf(BuiltinProgramKind kind, LitShadow shadow = LitShadow::kNone,
                                bool native = false, LitCookie cookie = LitCookie::kNone,
                                bool lightmapped = false) {
    BuiltinProgramRequest request;
    request.kind = kind;
    request.shadow = shadow;
    request.native = native;
    request.cookie = cookie;
    request.lightmapped = lightmapped;
    return request;
}

using K = BuiltinProgramKind;
const ProgramCase kProgramCases[] = {
    {"BasePlain", requestOf(K::kLitBase)},
    {"BaseLightmapped", requestOf(K::kLitBase, LitShadow::kNone, false, LitCookie::kNone, true)},
    {"BaseDepthShadow", requestOf(K::kLitBase, LitShadow::kDepth)},
    {"BaseNativeShadowCookie", requestOf(K::kLitBase, LitShadow::kDepth, true, LitCookie::kDirectional)},
    {"BaseScreenShadowLightmapped",
     requestOf(K::kLitBase, LitShadow::kScreen, false, LitCookie::kNone, true)},
    {"ExtraCubeShadowPointCookie", requestOf(K::kLitExtra, LitShadow::kCube, false, LitCookie::kPoint)},
    {"ExtraSpotCookieNativeShadow", requestOf(K::kLitExtra, LitShadow::kDepth, true, LitCookie::kSpot)},
    {"VertexLit", requestOf(K::kLitVertex)},
    {"VertexLitLightmapped", requestOf(K::kLitVertex, LitShadow::kNone, false, LitCookie::kNone, true)},
    {"CasterDepth", requestOf(K::kLitCaster)},
    {"CasterCube", requestOf(K::kLitCaster, LitShadow::kCube)},
    {"GatherPlain", requestOf(K::kLitGather, LitShadow::kDepth)},
    {"GatherNative", requestOf(K::kLitGather, LitShadow::kDepth, true)},
    {"Sky", requestOf(K::kSkyGradient)},
    {"Blur", requestOf(K::kShadowBlur)},
    {"BlurFine", requestOf(K::kShadowBlurFine)},
    {"ImageCopy", requestOf(K::kImageCopy)},
    {"PrepassBase", requestOf(K::kLitPrepassBase)},
    {"PrepassFinal", requestOf(K::kLitPrepassFinal)},
    {"PrepassFinalLightmapped",
     requestOf(K::kLitPrepassFinal, LitShadow::kNone, false, LitCookie::kNone, true)},
    {"PrepassLightSpotShadow", requestOf(K::kPrepassLight, LitShadow::kDepth, false, LitCookie::kSpot)},
    {"PrepassLightPointCube", requestOf(K::kPrepassLight, LitShadow::kCube, false, LitCookie::kPoint)},
    {"Detail", requestOf(K::kDetail)},
    {"DetailFacingQuad", requestOf(K::kDetailFacingQuad)},
    {"Tree", requestOf(K::kTree)},
    {"TreePicture", requestOf(K::kTreePicture)},
    {"TreeBillboard", requestOf(K::kTreeBillboard)},
};

class D3D11BuiltinProgramReaderTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(D3D11BuiltinProgramReaderTest, BothProgramsAreTakenByTheIndependentReader) {
    const BuiltinDeviceEntries entries = writeD3D11BuiltinPrograms(GetParam().request);
    ASSERT_FALSE(entries.vertex.empty());
    ASSERT_FALSE(entries.pixel.empty());
    for (const std::string* entry : {&entries.vertex, &entries.pixel}) {
        DynamicArray<uint8_t> bytes(kMemLabelScriptHandlers);
        const std::string text = entryProgramText(*entry);
        EXPECT_EQ(decodeProgramBytecodeText(text.c_str(), bytes), 4) << text.substr(0, 8);
        const test::DxbcReaderVerdict verdict = test::readWithIndependentReader(bytes.data(), bytes.size());
        EXPECT_TRUE(verdict.translated) << verdict.messages;
        EXPECT_TRUE(verdict.valid) << verdict.messages;
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, D3D11BuiltinProgramReaderTest, ::testing::ValuesIn(kProgramCases),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- the entries in the built-in sources ----

// The main light's block of the base pass in a shader of one pass, parsed for the renderer: the pass's
// vertex and pixel blocks' sub-program counts, and the vertex and pixel entries kept.
struct ParsedBlock {
    size_t vertexEntries = 0;
    size_t pixelEntries = 0;
    std::vector<const SubProgramNode*> vertex;
    std::vector<const SubProgramNode*> pixel;
};

class D3D11BuiltinEntriesTest : public ::testing::Test {
protected:
    void SetUp() override { installD3D11BuiltinPrograms(); }
    void TearDown() override {
        setBuiltinDeviceProgramWriter(kD3D11BuiltinPlatformWord, nullptr);
        if (tree != nullptr) {
            tree->destroy();
            VIREO_DELETE(tree, kMemLabelShader);
        }
    }

    ParsedBlock parse(RendererType renderer) {
        const std::string block = litVariantBlock(
            [](const LitDialect& dialect, const LitVariant&) {
                return std::string(dialect.tag) + "#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\n"
                                                  "void main() {}\n#endif\n";
            },
            litMainLightVariants(), BuiltinProgramKind::kLitBase);
        const std::string source =
            "shader \"T\" {\n    alternative {\n        pass {\n" + block + "        }\n    }\n}\n";
        CompileMessageSet messages;
        tree = parseShaderText(source.c_str(), source.size(), renderer, messages);
        ParsedBlock parsed;
        EXPECT_FALSE(hasCompileError(messages));
        if (tree == nullptr || tree->alternatives.empty() || tree->alternatives[0]->passes.empty()) {
            ADD_FAILURE() << "no pass";
            return parsed;
        }
        const auto* pass = static_cast<const RenderPassNode*>(tree->alternatives[0]->passes[0]);
        for (int slot : {1, 2}) {
            const ProgramBlock* programs = pass->programSlots[slot];
            std::vector<const SubProgramNode*>& kept = slot == 1 ? parsed.vertex : parsed.pixel;
            if (programs != nullptr) {
                for (const SubProgramNode* node : programs->subPrograms) {
                    kept.push_back(node);
                }
            }
        }
        parsed.vertexEntries = parsed.vertex.size();
        parsed.pixelEntries = parsed.pixel.size();
        return parsed;
    }

    ShaderSyntaxTree* tree = nullptr;
};

TEST_F(D3D11BuiltinEntriesTest, TheDirect3D11CompileKeepsOneVertexAndPixelEntryPerVariantWithItsTables) {
    const LitVariantList variants = litMainLightVariants();
    const ParsedBlock parsed = parse(kRendererDirect3D11);
    ASSERT_EQ(parsed.vertexEntries, variants.count);
    ASSERT_EQ(parsed.pixelEntries, variants.count);
    std::vector<uint64_t> masks;
    for (size_t i = 0; i < variants.count; ++i) {
        const SubProgramNode& vertex = *parsed.vertex[i];
        const SubProgramNode& pixel = *parsed.pixel[i];
        EXPECT_EQ(vertex.programText.c_str()[4], 'v');
        EXPECT_EQ(pixel.programText.c_str()[4], 'p');
        EXPECT_EQ(vertex.keywordMask, pixel.keywordMask);
        masks.push_back(vertex.keywordMask);
        // The vertex program reads the position, the normal and the texture coordinates.
        EXPECT_EQ(vertex.channelBindings.channelsUsed & 0x1Bu, 0x0Bu) << i;
        ASSERT_EQ(vertex.constantBuffers.size(), 1u);
        EXPECT_EQ(vertex.constantBuffers[0].name, String(kD3D11BuiltinVertexBufferName));
        EXPECT_FALSE(vertex.constantBuffers[0].matrixParameters.empty());
        ASSERT_EQ(pixel.constantBuffers.size(), 1u);
        EXPECT_EQ(pixel.constantBuffers[0].name, String(kD3D11BuiltinPixelBufferName));
        EXPECT_FALSE(pixel.constantBuffers[0].vectorParameters.empty());
        EXPECT_FALSE(pixel.textureBindings.empty());
    }
    // Each variant under keywords of its own.
    std::sort(masks.begin(), masks.end());
    EXPECT_EQ(std::unique(masks.begin(), masks.end()), masks.end());
}

TEST_F(D3D11BuiltinEntriesTest, TheDesktopOpenGLCompileKeepsOnlyItsGlslEntries) {
    const ParsedBlock parsed = parse(kRendererOpenGL);
    EXPECT_EQ(parsed.vertexEntries, litMainLightVariants().count);
    EXPECT_EQ(parsed.pixelEntries, 0u);
    for (const SubProgramNode* node : parsed.vertex) {
        EXPECT_EQ(std::string(node->programText.c_str()).rfind("#glsl", 0), 0u);
    }
}

// ---- drawn on the device ----

// The values of the names the test sets; every other vector reads zero.
struct DrawValues {
    std::map<std::string, std::array<float, 4>> vectors;
    std::map<std::string, std::array<float, 16>> matrices;
};

class D3D11BuiltinProgramDrawTest : public D3D11DeviceFixture {
protected:
    void SetUp() override {
        D3D11DeviceFixture::SetUp();
        installD3D11ShaderBackEnd();
        device->setViewport(0, 0, 160, 120);
        Matrix4x4 identity;
        identity.setIdentity();
        device->setViewMatrix(identity);
        device->setProjectionMatrix(identity);
        device->setWorldMatrix(identity);
        RasterStateDesc none;
        none.cullMode = 0;
        device->setRasterState(device->createRasterState(none));
        white = device->createTextureId();
        const uint8_t texel[4] = {255, 255, 255, 255};
        device->uploadTexture2D(white, 2, texel, 4, 1, 1, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
        device->setTextureParams(white, 2, 0, 1, 1, false, 0);
    }

    void TearDown() override {
        GpuProgram* none[kShaderStageCount] = {};
        const GpuProgramParameters* noParameters[kShaderStageCount] = {};
        const uint8_t* noValues[kShaderStageCount] = {};
        device->setGpuPrograms(none, noParameters, noValues);
        for (std::unique_ptr<D3D11GpuProgram>& program : programs) {
            device->forgetShaderProgram(program.get());
            program.reset();
        }
        device->deleteTexture(white);
        for (const TextureId id : extraTextures) {
            device->deleteTexture(id);
        }
        setShaderProgramBackEnd(kRendererDirect3D11, nullptr);
        D3D11DeviceFixture::TearDown();
    }

    // The entry's program, its table from the entry's lines, and the packed values of the table (the
    // test's vectors, zero elsewhere, every texture the white one).
    struct Stage {
        D3D11GpuProgram* program = nullptr;
        GpuProgramParameters table;
        std::vector<uint8_t> values;
    };
    void load(const std::string& entry, const DrawValues& given, Stage& stage) {
        programs.emplace_back(createD3D11GpuProgram(String(entryProgramText(entry).c_str())));
        stage.program = programs.back().get();
        ASSERT_NE(stage.program, nullptr);
        ASSERT_FALSE(stage.program->failed);
        const std::vector<std::string> words = entryWords(entry);
        int32_t buffer = -1;
        std::vector<std::string> names;
        std::vector<TextureId> stageTextures;
        for (size_t i = 0; i + 2 < words.size(); ++i) {
            if (words[i] == "cbuffer") {
                buffer = stage.table.addConstantBuffer(
                    NameId(words[i + 1].substr(1, words[i + 1].size() - 2).c_str()).id);
            } else if (words[i] == "vector" || words[i] == "matrix" || words[i] == "float") {
                const int32_t offset = std::stoi(words[i + 1]);
                if (words[i] != "matrix") {
                    stage.table.addVectorParameter(offset, 0, words[i] == "float" ? 1 : 4,
                                                   words[i + 2].c_str(), buffer, nullptr);
                } else {
                    stage.table.addMatrixParameter(offset, 0, words[i + 2].c_str(), 4, 4, buffer, nullptr);
                }
                names.push_back((words[i] == "matrix" ? "m" : "v") + words[i + 2]);
            } else if (words[i] == "texture") {
                const int32_t unit = std::stoi(words[i + 1]);
                stage.table.addTextureParameter(unit, unit, words[i + 2].c_str(), 2, nullptr);
                const auto chosen = textureOverrides.find(words[i + 2]);
                stageTextures.push_back(chosen != textureOverrides.end() ? chosen->second : white);
            }
        }
        for (const std::string& entryName : names) {
            const std::string name = entryName.substr(1);
            if (entryName[0] == 'm') {
                const size_t at = stage.values.size();
                stage.values.resize(at + kMatrixValueBytes, 0);
                const auto matrix = given.matrices.find(name);
                if (matrix != given.matrices.end()) {
                    const uint32_t count = 16;
                    std::memcpy(stage.values.data() + at, &count, sizeof(count));
                    std::memcpy(stage.values.data() + at + 4, matrix->second.data(), sizeof(float) * 16);
                }
                continue;
            }
            std::array<float, 4> value{};
            const auto found = given.vectors.find(name);
            if (found != given.vectors.end()) {
                value = found->second;
            }
            const size_t at = stage.values.size();
            stage.values.resize(at + kVectorValueBytes);
            std::memcpy(stage.values.data() + at, value.data(), sizeof(value));
        }
        for (size_t t = 0; t < stage.table.textureParameters.size(); ++t) {
            TextureUnitRecord record;
            record.textureId = stageTextures[t];
            record.flags = 2;
            const size_t at = stage.values.size();
            stage.values.resize(at + kTextureValueBytes, 0);
            std::memcpy(stage.values.data() + at, &record, sizeof(record));
        }
        stage.values.resize(stage.values.size() + kMatrixValueBytes, 0);
    }

    // The request's pair drawn over the whole target as a quad facing +z with the normal given; the centre
    // pixel read back.
    std::array<int, 4> draw(const BuiltinProgramRequest& request, const DrawValues& given,
                            const float normal[3]) {
        const BuiltinDeviceEntries entries = writeD3D11BuiltinPrograms(request);
        Stage vertex;
        Stage pixel;
        load(entries.vertex, given, vertex);
        load(entries.pixel, given, pixel);
        GpuProgram* bound[kShaderStageCount] = {nullptr, vertex.program, pixel.program};
        const GpuProgramParameters* tables[kShaderStageCount] = {nullptr, &vertex.table, &pixel.table};
        const uint8_t* values[kShaderStageCount] = {nullptr, vertex.values.data(), pixel.values.data()};
        device->setGpuPrograms(bound, tables, values);
        device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
        device->immediateBegin(kD3D11ImmediateQuads);
        device->immediateColor(vertexColour[0], vertexColour[1], vertexColour[2], vertexColour[3]);
        device->immediateNormal(normal[0], normal[1], normal[2]);
        device->immediateTexCoordAll(normal[0], normal[1], normal[2]);
        const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
        for (const auto& corner : corners) {
            device->immediateVertex(corner[0], corner[1], 0.5f);
        }
        device->immediateEnd();
        uint8_t texel[4] = {};
        EXPECT_TRUE(device->readPixels(readX, 60, 1, 1, texel));
        return {texel[0], texel[1], texel[2], texel[3]};
    }

    // A texture of one texel in place of the white one under the parameter name.
    void useTexel(const char* name, const uint8_t texel[4]) {
        const TextureId id = device->createTextureId();
        device->uploadTexture2D(id, 2, texel, 4, 1, 1, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
        device->setTextureParams(id, 2, 0, 1, 1, false, 0);
        textureOverrides[name] = id;
        extraTextures.push_back(id);
    }

    TextureId white = 0;
    std::vector<TextureId> extraTextures;
    // The quad's vertex colour (white unless a test sets it).
    std::array<float, 4> vertexColour = {1.0f, 1.0f, 1.0f, 1.0f};
    // Textures by parameter name in place of the white one, and the column read back.
    std::map<std::string, TextureId> textureOverrides;
    int readX = 80;
    std::vector<std::unique_ptr<D3D11GpuProgram>> programs;
};

struct LitDrawCase {
    const char* name;
    BuiltinProgramRequest request;
    bool ambient; // the ambient term is added
    float alpha;  // the alpha written
};

class D3D11LitDrawTest : public D3D11BuiltinProgramDrawTest,
                         public ::testing::WithParamInterface<LitDrawCase> {};

TEST_P(D3D11LitDrawTest, AQuadUnderOneDirectionalLightShowsTheAmbientAndTheLightTimesTheCosine) {
    const LitDrawCase& drawCase = GetParam();
    // The light towards (0.3, 0.4, z), the normal tilted away from +z.
    const float normal[3] = {0.0f, 0.6f, 0.8f};
    const float towards[3] = {0.3f, 0.4f, std::sqrt(1.0f - 0.25f)};
    const float colour[3] = {0.8f, 0.6f, 0.4f};
    const float ambient[3] = {0.1f, 0.2f, 0.05f};
    DrawValues given;
    given.vectors["vr_LightPosition0"] = {towards[0], towards[1], towards[2], 0.0f};
    given.vectors["vr_LightColor0"] = {colour[0], colour[1], colour[2], 1.0f};
    given.vectors["_Colour"] = {1.0f, 1.0f, 1.0f, 1.0f};
    given.vectors["vr_ProbeCoefficient0"] = {0.0f, 0.0f, 0.0f, ambient[0]};
    given.vectors["vr_ProbeCoefficient1"] = {0.0f, 0.0f, 0.0f, ambient[1]};
    given.vectors["vr_ProbeCoefficient2"] = {0.0f, 0.0f, 0.0f, ambient[2]};
    const std::array<int, 4> got = draw(drawCase.request, given, normal);
    const float cosine =
        std::max(0.0f, normal[0] * towards[0] + normal[1] * towards[1] + normal[2] * towards[2]);
    for (int c = 0; c < 3; ++c) {
        const float expected = std::min(1.0f, (drawCase.ambient ? ambient[c] : 0.0f) + colour[c] * cosine);
        EXPECT_NEAR(got[c], expected * 255.0f, 1.5f) << "channel " << c;
    }
    EXPECT_NEAR(got[3], drawCase.alpha * 255.0f, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, D3D11LitDrawTest,
    ::testing::Values(LitDrawCase{"Base", requestOf(K::kLitBase), true, 1.0f},
                      LitDrawCase{"Additive", requestOf(K::kLitExtra), false, 0.0f},
                      LitDrawCase{"PerVertex", requestOf(K::kLitVertex), true, 1.0f},
                      LitDrawCase{"BaseDepthShadowOutsideTheMap", requestOf(K::kLitBase, LitShadow::kDepth),
                                  true, 1.0f}),
    [](const ::testing::TestParamInfo<LitDrawCase>& info) { return std::string(info.param.name); });

// The screen's shadow texture: black in its left half, white in its right, read at the window position over
// the target's size: the left of the quad shows the ambient term alone, the right the light as well.
TEST_F(D3D11BuiltinProgramDrawTest, TheScreenShadowIsReadAtThePixelsWindowPosition) {
    const TextureId halves = device->createTextureId();
    const uint8_t texels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    device->uploadTexture2D(halves, 2, texels, 8, 2, 1, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    device->setTextureParams(halves, 2, 0, 1, 1, false, 0);
    textureOverrides["vr_ShadowMapTexture"] = halves;
    DrawValues given;
    given.vectors["vr_LightPosition0"] = {0.0f, 0.0f, 1.0f, 0.0f};
    given.vectors["vr_LightColor0"] = {0.5f, 0.5f, 0.5f, 1.0f};
    given.vectors["_Colour"] = {1.0f, 1.0f, 1.0f, 1.0f};
    given.vectors["vr_ProbeCoefficient0"] = {0.0f, 0.0f, 0.0f, 0.25f};
    given.vectors["_ShadowScreenParams"] = {1.0f / 160.0f, 1.0f / 120.0f, 0.0f, 0.0f};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    readX = 40;
    const std::array<int, 4> shadowed = draw(requestOf(K::kLitBase, LitShadow::kScreen), given, normal);
    readX = 120;
    const std::array<int, 4> lit = draw(requestOf(K::kLitBase, LitShadow::kScreen), given, normal);
    device->deleteTexture(halves);
    EXPECT_NEAR(shadowed[0], 0.25f * 255.0f, 1.5f);
    EXPECT_NEAR(lit[0], 0.75f * 255.0f, 1.5f);
}

// The gathering pass against a map of a known depth, at a reference depth in front of it and behind it: lit
// (1) in front, the light's full strength of shadow (0) behind. The device's comparison reads a shadow depth
// map cleared to its depth; the plain reading a colour map holding the depth in its first channel
// (_ShadowMapEncoding x 1: packed).
struct DepthMapCase {
    const char* name;
    bool native;
    float reference;
    int expected;
};

class D3D11DepthMapTest : public D3D11BuiltinProgramDrawTest,
                          public ::testing::WithParamInterface<DepthMapCase> {
protected:
    // The depth the map holds: a quarter (the packed texel 64 / 255 in its first channel).
    static constexpr uint8_t kPackedTexel = 64;
};

TEST_P(D3D11DepthMapTest, TheGatheringComparesTheMapsDepthWithTheReference) {
    const TextureId mapId = device->createTextureId();
    RenderSurfaceHandle map = nullptr;
    DrawValues given;
    if (GetParam().native) {
        device->createRenderDepthSurface(map, mapId, 16, 16, 1, kD3D11SurfaceDimension2D, kD3D11Depth16,
                                         kD3D11SurfaceShadowDepth);
        ASSERT_NE(map, nullptr);
        device->setRenderTargetsWithoutFlags(0, nullptr, map, 0, -1);
        device->clear(2, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, kPackedTexel / 255.0f, 0);
        bindEyeRenderSurfaces(0);
        device->setViewport(0, 0, 160, 120);
    } else {
        const uint8_t texel[4] = {kPackedTexel, 0, 0, 0};
        device->uploadTexture2D(mapId, 2, texel, 4, 1, 1, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
        device->setTextureParams(mapId, 2, 0, 1, 1, false, 0);
        given.vectors["_ShadowMapEncoding"] = {1.0f, 0.0f, 0.0f, 0.0f};
    }
    textureOverrides["vr_ShadowMapTexture"] = mapId;
    // Every point to the map's middle at the reference depth.
    std::array<float, 16> toMap{};
    toMap[12] = 0.5f;
    toMap[13] = 0.5f;
    toMap[14] = GetParam().reference;
    toMap[15] = 1.0f;
    given.matrices["_WorldToShadow"] = toMap;
    given.vectors["_ShadowSplitParams"] = {1.0f, 1.0f, 0.0f, 0.0f};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    const std::array<int, 4> got =
        draw(requestOf(K::kLitGather, LitShadow::kDepth, GetParam().native), given, normal);
    if (map != nullptr) {
        device->destroyRenderSurface(&map);
        EXPECT_EQ(findD3D11TextureRecord(mapId), nullptr) << "the map's record goes with its surface";
    } else {
        device->deleteTexture(mapId);
    }
    EXPECT_NEAR(got[0], GetParam().expected, 1);
}

INSTANTIATE_TEST_SUITE_P(Comparisons, D3D11DepthMapTest,
                         ::testing::Values(DepthMapCase{"NativeInFront", true, 0.1f, 255},
                                           DepthMapCase{"NativeBehind", true, 0.4f, 0},
                                           DepthMapCase{"PlainInFront", false, 0.1f, 255},
                                           DepthMapCase{"PlainBehind", false, 0.4f, 0}),
                         [](const ::testing::TestParamInfo<DepthMapCase>& info) {
                             return std::string(info.param.name);
                         });

// A point light in front of the quad, with and without a spot cone around the axis through the quad's
// middle: the additive pass gives the colour times the cosine, the attenuation 1 / (1 + q d^2) and the
// cone's share (1 - across x cotangent / along) x sharpness, at the read pixel's world point.
struct PointLightCase {
    const char* name;
    float cotangent; // 0: no cone
    float sharpness;
};

class D3D11PointLightTest : public D3D11BuiltinProgramDrawTest,
                            public ::testing::WithParamInterface<PointLightCase> {};

TEST_P(D3D11PointLightTest, TheAdditivePassAttenuatesAndConesThePointLight) {
    const float light[3] = {0.0f, 0.0f, 1.5f};
    const float quadratic = 0.5f;
    DrawValues given;
    given.vectors["vr_LightPosition0"] = {light[0], light[1], light[2], 1.0f};
    given.vectors["vr_LightColor0"] = {1.0f, 1.0f, 1.0f, 1.0f};
    given.vectors["vr_LightAttenuation0"] = {quadratic, 0.0f, 0.0f, 0.0f};
    given.vectors["_Colour"] = {1.0f, 1.0f, 1.0f, 1.0f};
    given.vectors["_SpotCone"] = {0.0f, 0.0f, -1.0f, GetParam().cotangent};
    given.vectors["_SpotConeEdge"] = {GetParam().sharpness, 0.0f, 0.0f, 0.0f};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    const std::array<int, 4> got = draw(requestOf(K::kLitExtra), given, normal);
    // The read pixel's centre in the quad's plane (identity transforms: clip space is world space).
    const float x = (static_cast<float>(readX) + 0.5f) / 160.0f * 2.0f - 1.0f;
    const float y = (60.5f / 120.0f) * 2.0f - 1.0f;
    const float to[3] = {light[0] - x, light[1] - y, light[2] - 0.5f};
    const float squared = to[0] * to[0] + to[1] * to[1] + to[2] * to[2];
    const float cosine = to[2] / std::sqrt(squared);
    float cone = 1.0f;
    if (GetParam().cotangent > 0.0f) {
        const float along = light[2] - 0.5f;
        const float across = std::sqrt(x * x + y * y);
        cone = std::clamp((1.0f - across * GetParam().cotangent / along) * GetParam().sharpness, 0.0f, 1.0f);
    }
    const float expected = cosine / (1.0f + quadratic * squared) * cone;
    EXPECT_NEAR(got[0], expected * 255.0f, 1.5f);
    EXPECT_NEAR(got[1], expected * 255.0f, 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Cones, D3D11PointLightTest,
                         ::testing::Values(PointLightCase{"NoCone", 0.0f, 1.0f},
                                           PointLightCase{"InsideTheCone", 2.0f, 4.0f},
                                           PointLightCase{"OnTheConesEdge", 40.0f, 1.0f}),
                         [](const ::testing::TestParamInfo<PointLightCase>& info) {
                             return std::string(info.param.name);
                         });

// The device's fog patches both programs of a lit pass (no variant refused) and mixes the fog colour in.
TEST_F(D3D11BuiltinProgramDrawTest, TheLitProgramsTakeTheDevicesFog) {
    DrawValues given;
    given.vectors["vr_LightPosition0"] = {0.0f, 0.0f, 1.0f, 0.0f};
    given.vectors["vr_LightColor0"] = {0.8f, 0.0f, 0.0f, 1.0f};
    given.vectors["_Colour"] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    const std::array<int, 4> clear = draw(requestOf(K::kLitBase), given, normal);
    FogRecord fog;
    fog.mode = 2;
    fog.density = 1.5f;
    fog.color = ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f};
    device->enableFog(fog);
    const std::array<int, 4> fogged = draw(requestOf(K::kLitBase), given, normal);
    for (const std::unique_ptr<D3D11GpuProgram>& program : programs) {
        EXPECT_EQ(program->failedVariants(), 0u);
    }
    EXPECT_EQ(device->fog.mode, 2);
    EXPECT_EQ(clear[2], 0);
    EXPECT_GT(fogged[2], 64) << "the fog colour mixed in";
    EXPECT_LT(fogged[0], clear[0] - 32) << "the lit colour fades";
}

TEST_F(D3D11BuiltinProgramDrawTest, TheSkyShowsTheGradientBetweenHorizonAndZenithAtTheDirectionsHeight) {
    DrawValues given;
    const float top[3] = {0.2f, 0.4f, 0.9f};
    const float horizon[3] = {0.9f, 0.8f, 0.7f};
    given.vectors["_SkyTop"] = {top[0], top[1], top[2], 1.0f};
    given.vectors["_SkyHorizon"] = {horizon[0], horizon[1], horizon[2], 1.0f};
    given.vectors["_SkyBottom"] = {0.0f, 0.0f, 0.0f, 1.0f};
    // A direction of height 0.6 once normalised.
    const float direction[3] = {0.0f, 1.2f, 1.6f};
    const std::array<int, 4> got = draw(requestOf(K::kSkyGradient), given, direction);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(got[c], (horizon[c] + (top[c] - horizon[c]) * 0.6f) * 255.0f, 1.5f) << "channel " << c;
    }
}

// ---- the terrain's vegetation ----

// A colour as the vertex's 8-bit channel carries it.
float storedColour(float value) {
    return std::round(value * 255.0f) / 255.0f;
}

// A detail item over the whole target: its vertex colour swayed by the wave at the quad's texture
// coordinates and tinted as it bends, its corners moved by the sway, the wind and (camera-facing) the
// offsets along the camera's axes; the camera stands straight in front of the moved quad's middle at a
// distance whose fade puts the atlas's alpha times the fade just above or below the cutoff.
struct DetailCase {
    const char* name;
    bool facesCamera;
    float colourAlpha;
    float swayAmount; // _DetailSway z
    float windX;
    float cutoffMargin; // the cutoff is the fade minus this: kept above 0, dropped below
};

class D3D11DetailDrawTest : public D3D11BuiltinProgramDrawTest,
                            public ::testing::WithParamInterface<DetailCase> {};

TEST_P(D3D11DetailDrawTest, TheDetailItemShowsItsSwayedTintedColourAndIsCutByItsFade) {
    const DetailCase& detail = GetParam();
    // The quad's texture coordinates (both sets) and, for a camera-facing quad, its corner offsets.
    const float uv[3] = {0.5f, 0.3f, 0.0f};
    const float colour[4] = {0.8f, 0.6f, 0.4f, detail.colourAlpha};
    const float sway[4] = {0.3f, 0.7f, detail.swayAmount, 0.0f};
    const float wind[4] = {detail.windX, 0.0f, 3.0f, 0.5f};
    const float tint[3] = {0.5f, 1.0f, 0.25f};
    const float right[3] = {0.4f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 0.2f};
    vertexColour = {colour[0], colour[1], colour[2], colour[3]};
    const float a = storedColour(colour[3]);
    const double wave = std::sin(sway[0] * 6.2831853 + (uv[0] + uv[1]) * 60.0) * a;
    double shift[3] = {0.0, 0.0, 0.0};
    if (detail.facesCamera) {
        for (int k = 0; k < 3; ++k) {
            shift[k] += right[k] * uv[0] + up[k] * uv[1];
        }
    }
    shift[0] += 0.1 * wave * sway[2] + wind[0] * 0.05 * (1.0 + wave) * a;
    shift[2] += 0.05 * wave * sway[2] + wind[2] * 0.05 * (1.0 + wave) * a;
    // Every corner lies sqrt(2 + h^2) from the camera: the fade 2 (1 - d^2 / D^2) of 0.6.
    const double h = 0.4;
    const double squared = 2.0 + h * h;
    const double fade = 0.6;
    const double inverse = (1.0 - fade / 2.0) / squared;
    DrawValues given;
    given.vectors["_DetailSway"] = {sway[0], sway[1], sway[2], 0.0f};
    given.vectors["_DetailWind"] = {wind[0], wind[1], wind[2], wind[3]};
    given.vectors["_DetailTint"] = {tint[0], tint[1], tint[2], 1.0f};
    given.vectors["_DetailRight"] = {right[0], right[1], right[2], 0.0f};
    given.vectors["_DetailUp"] = {up[0], up[1], up[2], 0.0f};
    given.vectors["_DetailCamera"] = {static_cast<float>(shift[0]), static_cast<float>(shift[1]),
                                      static_cast<float>(0.5 + shift[2] + h), static_cast<float>(inverse)};
    given.vectors["_Cutoff"] = {static_cast<float>(fade - detail.cutoffMargin), 0.0f, 0.0f, 0.0f};
    const std::array<int, 4> got =
        draw(requestOf(detail.facesCamera ? K::kDetailFacingQuad : K::kDetail), given, uv);
    if (detail.cutoffMargin < 0.0f) {
        EXPECT_EQ(got, (std::array<int, 4>{0, 0, 0, 0})) << "the item is cut";
        return;
    }
    const double bend = std::clamp(std::fabs(wave) * (sway[1] + wind[3]), 0.0, 1.0) * 0.5;
    for (int c = 0; c < 3; ++c) {
        const double stored = storedColour(colour[c]);
        const double expected = stored + (stored * tint[c] * 1.5 - stored) * bend;
        EXPECT_NEAR(got[c], expected * 255.0, 1.5) << "channel " << c;
    }
    EXPECT_EQ(got[3], 255);
}

INSTANTIATE_TEST_SUITE_P(Items, D3D11DetailDrawTest,
                         ::testing::Values(DetailCase{"StillItemKept", false, 0.0f, 4.0f, 0.0f, 0.01f},
                                           DetailCase{"SwayingItemKept", false, 1.0f, 4.0f, 2.0f, 0.01f},
                                           DetailCase{"SwayingItemCut", false, 1.0f, 4.0f, 2.0f, -0.01f},
                                           DetailCase{"FacingQuadKept", true, 0.6f, 3.0f, -1.5f, 0.01f},
                                           DetailCase{"FacingQuadCut", true, 0.6f, 3.0f, -1.5f, -0.01f}),
                         [](const ::testing::TestParamInfo<DetailCase>& info) {
                             return std::string(info.param.name);
                         });

// treeLight(n): the fixed ambient share plus each published light's colour times N.L.
std::array<double, 3> treeLightOf(const double n[3], const float directions[4][3],
                                  const float colours[4][3]) {
    std::array<double, 3> light = {0.45, 0.45, 0.45};
    for (int i = 0; i < 4; ++i) {
        const double cosine =
            std::max(0.0, n[0] * directions[i][0] + n[1] * directions[i][1] + n[2] * directions[i][2]);
        for (int c = 0; c < 3; ++c) {
            light[c] += colours[i][c] * cosine;
        }
    }
    return light;
}

// The published lights of the tree tests: two lit from the sides, one behind the normals, one unused.
constexpr float kTreeDirections[4][3] = {{0.6f, 0.0f, 0.8f}, {0.0f, 0.8f, 0.6f}, {0.0f, 0.0f, -1.0f}, {}};
constexpr float kTreeColours[4][3] = {{0.3f, 0.2f, 0.1f}, {0.1f, 0.2f, 0.05f}, {1.0f, 1.0f, 1.0f}, {}};

void giveTreeLights(DrawValues& given) {
    for (int i = 0; i < 4; ++i) {
        const std::string index = std::to_string(i);
        given.vectors["_TreeLightDirection" + index] = {kTreeDirections[i][0], kTreeDirections[i][1],
                                                        kTreeDirections[i][2], 0.0f};
        given.vectors["_TreeLightColor" + index] = {kTreeColours[i][0], kTreeColours[i][1],
                                                    kTreeColours[i][2], 1.0f};
    }
}

// The picture of a prototype: the texel times the material's colour under the published lights at the
// normalised normal.
TEST_F(D3D11BuiltinProgramDrawTest, TheTreePictureShowsTheTexelInTheMaterialColourUnderThePublishedLights) {
    const uint8_t texel[4] = {255, 128, 64, 255};
    useTexel("_MainTex", texel);
    DrawValues given;
    giveTreeLights(given);
    const float material[3] = {0.9f, 0.7f, 0.5f};
    given.vectors["_Color"] = {material[0], material[1], material[2], 1.0f};
    // A normal of length 2 towards (0.6, 0, 0.8).
    const float normal[3] = {1.2f, 0.0f, 1.6f};
    const double n[3] = {0.6, 0.0, 0.8};
    const std::array<int, 4> got = draw(requestOf(K::kTreePicture), given, normal);
    const std::array<double, 3> light = treeLightOf(n, kTreeDirections, kTreeColours);
    for (int c = 0; c < 3; ++c) {
        const double expected = std::min(1.0, texel[c] / 255.0 * material[c] * light[c]);
        EXPECT_NEAR(got[c], expected * 255.0, 1.5) << "channel " << c;
    }
    EXPECT_EQ(got[3], 255);
}

// A near tree turned by the wind's rotation (a quarter turn about z, which maps the quad onto itself) and
// scaled: its normal lit after the turn, the tree colour and texel; a fade of 1 keeps every pixel and one of
// a half (opacity 0) none.
struct TreeCase {
    const char* name;
    float fade;
    bool kept;
};

class D3D11TreeDrawTest : public D3D11BuiltinProgramDrawTest,
                          public ::testing::WithParamInterface<TreeCase> {};

TEST_P(D3D11TreeDrawTest, TheNearTreeIsLitAfterTheWindsTurnAndFadedByItsOpacity) {
    const uint8_t texel[4] = {200, 255, 100, 255};
    useTexel("_MainTex", texel);
    DrawValues given;
    giveTreeLights(given);
    const float treeColour[3] = {0.8f, 0.9f, 0.6f};
    given.vectors["_TreeColor"] = {treeColour[0], treeColour[1], treeColour[2], 1.0f};
    given.vectors["_TreeScale"] = {1.5f, 1.25f, 1.0f, 1.0f};
    given.vectors["_TreeFade"] = {GetParam().fade, 0.0f, 0.0f, 0.0f};
    // Columns: x to y, y to -x, z kept.
    std::array<float, 16> turn{};
    turn[1] = 1.0f;
    turn[4] = -1.0f;
    turn[10] = 1.0f;
    turn[15] = 1.0f;
    given.matrices["_TreeRotation"] = turn;
    // The normal (0.8, 0, 0.6) turns to (0, 0.8, 0.6): the second light's direction.
    const float normal[3] = {0.8f, 0.0f, 0.6f};
    const double turned[3] = {0.0, 0.8, 0.6};
    const std::array<int, 4> got = draw(requestOf(K::kTree), given, normal);
    if (!GetParam().kept) {
        EXPECT_EQ(got, (std::array<int, 4>{0, 0, 0, 0})) << "the faded tree is cut";
        return;
    }
    const std::array<double, 3> light = treeLightOf(turned, kTreeDirections, kTreeColours);
    for (int c = 0; c < 3; ++c) {
        const double expected = std::min(1.0, texel[c] / 255.0 * treeColour[c] * light[c]);
        EXPECT_NEAR(got[c], expected * 255.0, 1.5) << "channel " << c;
    }
    EXPECT_EQ(got[3], 255);
}

INSTANTIATE_TEST_SUITE_P(Fades, D3D11TreeDrawTest,
                         ::testing::Values(TreeCase{"Opaque", 1.0f, true},
                                           TreeCase{"Transparent", 0.5f, false}),
                         [](const ::testing::TestParamInfo<TreeCase>& info) {
                             return std::string(info.param.name);
                         });

// Between the two, the screen door keeps the pixels whose noise of their window position lies below the
// opacity: over the whole target, the share the same noise gives.
TEST_F(D3D11BuiltinProgramDrawTest, TheHalfFadedTreeKeepsTheShareOfPixelsItsNoiseLetsThrough) {
    DrawValues given;
    given.vectors["_TreeColor"] = {1.0f, 1.0f, 1.0f, 1.0f};
    given.vectors["_TreeScale"] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float opacity = 0.5f;
    given.vectors["_TreeFade"] = {(opacity + 1.0f) / 2.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, 16> identity{};
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    given.matrices["_TreeRotation"] = identity;
    // Unlit: the ambient share alone over the clear black.
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    draw(requestOf(K::kTree), given, normal);
    std::vector<uint8_t> frame(160 * 120 * 4);
    ASSERT_TRUE(device->readPixels(0, 0, 160, 120, frame.data()));
    int kept = 0;
    int expected = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            kept += frame[4 * (y * 160 + x)] > 0 ? 1 : 0;
            double noise = std::sin(x * 12.9898 + y * 78.233) * 43758.5453;
            noise -= std::floor(noise);
            expected += noise < opacity ? 1 : 0;
        }
    }
    EXPECT_GT(expected, 0);
    EXPECT_NEAR(kept, expected, 160 * 120 / 20) << "of " << 160 * 120;
}

// A far tree's quad moved from its position along the atlas camera's axes by its offsets: it shows the
// texel times the instance colour where the texel is opaque, and nothing over the atlas's background.
struct BillboardCase {
    const char* name;
    uint8_t texelAlpha;
};

class D3D11BillboardDrawTest : public D3D11BuiltinProgramDrawTest,
                               public ::testing::WithParamInterface<BillboardCase> {};

TEST_P(D3D11BillboardDrawTest, TheFarTreeShowsTheOpaqueAtlasTexelInTheInstanceColour) {
    const uint8_t texel[4] = {255, 200, 100, GetParam().texelAlpha};
    useTexel("_MainTex", texel);
    const float colour[4] = {0.4f, 0.8f, 1.0f, 1.0f};
    vertexColour = {colour[0], colour[1], colour[2], colour[3]};
    DrawValues given;
    // Offsets (0.5, 0.25) along the axes move the quad by a tenth across x and back in depth: the read
    // pixel still lies inside it.
    given.vectors["_ImposterBasisX"] = {0.1f, 0.0f, 0.2f, 0.0f};
    given.vectors["_ImposterBasisY"] = {0.2f, 0.0f, 0.0f, 0.0f};
    const float uv[3] = {0.5f, 0.25f, 0.0f};
    const std::array<int, 4> got = draw(requestOf(K::kTreeBillboard), given, uv);
    if (GetParam().texelAlpha < 128) {
        EXPECT_EQ(got, (std::array<int, 4>{0, 0, 0, 0})) << "the background is cut";
        return;
    }
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(got[c], texel[c] * storedColour(colour[c]), 1.5) << "channel " << c;
    }
    EXPECT_EQ(got[3], 255);
}

INSTANTIATE_TEST_SUITE_P(Texels, D3D11BillboardDrawTest,
                         ::testing::Values(BillboardCase{"Opaque", 255}, BillboardCase{"Background", 0}),
                         [](const ::testing::TestParamInfo<BillboardCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vireo
