// The Direct3D 9 programs of the built-in shaders:
// - every program of every variant written (the lit per-pixel passes with their shadows, cookies and
//   lightmaps, the per-vertex pass, the shadow writer, the gathering, the blurs, the light pre-pass, the sky,
//   the image copy) is taken by the layer's assembler and made into a shader;
// - drawn on the device with the values their lines name, the lit passes give the closed-form light of a
//   quad under one directional light (the ambient term plus the light's colour times N.L, the additive pass
//   the light alone), a point light's attenuation and spot cone at the read pixel's world point, the shadow
//   writer the packed depth of the quad, the pre-pass base its folded normal and packed depth, and the sky
//   its gradient at the quad's direction; the device's fog patches a lit pass's programs and mixes its colour
//   in;
// - the base pass's shadow: the screen's shadow read at the pixel's window position, a packed depth map
//   compared with the reference depth (and the gathering's verdict of the same map);
// - the additive pass's cube shadow compares the point's distance with the cube's;
// - with the writer installed, a program block of the built-in sources carries a Direct3D 9 vertex and
//   pixel entry per variant, with its keywords, parameters, textures and channel bindings, which the
//   Direct3D 9 renderer's compile keeps;
// - the terrain's vegetation: a tree picture lit by the published lights over the fixed ambient share, a near
//   tree scaled and turned by its instance (its normal turned with it) and cut away entirely at a fade of
//   one half, a detail item faded by its distance from the camera (interpolated between its corners) and
//   cut against the cutoff, its colour tinted as the wave bends it, and a far tree's billboard moved along
//   the atlas camera's axis, reading the column's bottom or top by the sign of v and cut where the
//   picture's alpha falls below a half.
#include "gfx/direct3d/d3d9/D3D9BuiltinPrograms.h"

#include "core/names/NameId.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/direct3d/d3d9/D3D9GpuProgram.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/LitShaderText.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/compiler/CompileMessages.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"
#include "support/D3D9DeviceFixture.h"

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

using namespace host;

// The program text of an entry (between the backticks), without its language tag line.
std::string entryAssembly(const std::string& entry) {
    const size_t start = entry.find('`');
    const size_t end = entry.find('`', start + 1);
    if (start == std::string::npos || end == std::string::npos) {
        return std::string();
    }
    const std::string text = entry.substr(start + 1, end - start - 1);
    const size_t lineEnd = text.find('\n');
    return lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1);
}

// The language tag of the entry's program text.
std::string entryTag(const std::string& entry) {
    const size_t start = entry.find('`');
    return start == std::string::npos ? std::string() : entry.substr(start + 1, 6);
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

BuiltinProgramRequest requestOf(BuiltinProgramKind kind, LitShadow shadow = LitShadow::kNone,
                                LitCookie cookie = LitCookie::kNone, bool lightmapped = false,
                                bool native = false) {
    BuiltinProgramRequest request;
    request.native = native;
    request.kind = kind;
    request.shadow = shadow;
    request.cookie = cookie;
    request.lightmapped = lightmapped;
    return request;
}

using K = BuiltinProgramKind;

// The texture parameters of the maps the tests upload: nearest texel, clamped.
constexpr int32_t kMapFilterPoint = 0;
constexpr int32_t kMapWrapClamp = 1;

struct ProgramCase {
    const char* name;
    BuiltinProgramRequest request;
};

const ProgramCase kProgramCases[] = {
    {"BasePlain", requestOf(K::kLitBase)},
    {"BaseLightmapped", requestOf(K::kLitBase, LitShadow::kNone, LitCookie::kNone, true)},
    {"BaseDirectionalCookie", requestOf(K::kLitBase, LitShadow::kNone, LitCookie::kDirectional)},
    {"BaseDepthShadow", requestOf(K::kLitBase, LitShadow::kDepth)},
    {"BaseNativeShadowCookie",
     requestOf(K::kLitBase, LitShadow::kDepth, LitCookie::kDirectional, false, true)},
    {"BaseScreenShadowLightmapped", requestOf(K::kLitBase, LitShadow::kScreen, LitCookie::kNone, true)},
    {"ExtraPlain", requestOf(K::kLitExtra)},
    {"ExtraSpotCookieNativeShadow",
     requestOf(K::kLitExtra, LitShadow::kDepth, LitCookie::kSpot, false, true)},
    {"ExtraSpotCookie", requestOf(K::kLitExtra, LitShadow::kNone, LitCookie::kSpot)},
    {"ExtraPointCookie", requestOf(K::kLitExtra, LitShadow::kNone, LitCookie::kPoint)},
    {"ExtraCubeShadowPointCookie", requestOf(K::kLitExtra, LitShadow::kCube, LitCookie::kPoint)},
    {"VertexLit", requestOf(K::kLitVertex)},
    {"VertexLitLightmapped", requestOf(K::kLitVertex, LitShadow::kNone, LitCookie::kNone, true)},
    {"CasterDepth", requestOf(K::kLitCaster)},
    {"CasterCube", requestOf(K::kLitCaster, LitShadow::kCube)},
    {"GatherPlain", requestOf(K::kLitGather, LitShadow::kDepth)},
    {"GatherNative", requestOf(K::kLitGather, LitShadow::kDepth, LitCookie::kNone, false, true)},
    {"Blur", requestOf(K::kShadowBlur)},
    {"BlurFine", requestOf(K::kShadowBlurFine)},
    {"PrepassBase", requestOf(K::kLitPrepassBase)},
    {"PrepassFinal", requestOf(K::kLitPrepassFinal)},
    {"PrepassFinalLightmapped", requestOf(K::kLitPrepassFinal, LitShadow::kNone, LitCookie::kNone, true)},
    {"PrepassLightSpotShadow", requestOf(K::kPrepassLight, LitShadow::kDepth, LitCookie::kSpot)},
    {"PrepassLightPointCube", requestOf(K::kPrepassLight, LitShadow::kCube, LitCookie::kPoint)},
    {"Sky", requestOf(K::kSkyGradient)},
    {"ImageCopy", requestOf(K::kImageCopy)},
    {"Detail", requestOf(K::kDetail)},
    {"DetailFacingQuad", requestOf(K::kDetailFacingQuad)},
    {"Tree", requestOf(K::kTree)},
    {"TreePicture", requestOf(K::kTreePicture)},
    {"TreeBillboard", requestOf(K::kTreeBillboard)},
};

void PrintTo(const ProgramCase& programCase, std::ostream* out) {
    *out << programCase.name;
}

class D3D9BuiltinProgramAssemblyTest : public D3D9DeviceFixture,
                                       public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(D3D9BuiltinProgramAssemblyTest, BothProgramsAssembleIntoShadersOfModelThree) {
    const BuiltinDeviceEntries entries = writeD3D9BuiltinPrograms(GetParam().request);
    ASSERT_FALSE(entries.vertex.empty());
    ASSERT_FALSE(entries.pixel.empty());
    EXPECT_EQ(entryTag(entries.vertex), "#d9v30");
    EXPECT_EQ(entryTag(entries.pixel), "#d9p30");
    D3D9VertexProgram vertex{String(entryAssembly(entries.vertex).c_str())};
    D3D9PixelProgram pixel{String(entryAssembly(entries.pixel).c_str())};
    EXPECT_FALSE(vertex.failed) << entries.vertex;
    EXPECT_FALSE(pixel.failed) << entries.pixel;
    EXPECT_EQ(vertex.profile(), 3);
    EXPECT_EQ(pixel.profile(), 3);
    // The vertex program reads the position.
    EXPECT_NE(entries.vertex.find("bind \"position\" vertex"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Variants, D3D9BuiltinProgramAssemblyTest, ::testing::ValuesIn(kProgramCases),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- the entries in the built-in sources ----

// With the writer installed, the base pass's block of the main light's variants parsed for the Direct3D 9
// renderer keeps one vertex and one pixel entry per variant, under the variant's keywords, with the
// entry's parameters, textures and channel bindings.
class D3D9BuiltinEntriesTest : public ::testing::Test {
protected:
    void SetUp() override { installD3D9BuiltinPrograms(); }
    void TearDown() override {
        setBuiltinDeviceProgramWriter(kD3D9BuiltinPlatformWord, nullptr);
        if (tree != nullptr) {
            tree->destroy();
            VIREO_DELETE(tree, kMemLabelShader);
        }
    }

    ShaderSyntaxTree* tree = nullptr;
};

TEST_F(D3D9BuiltinEntriesTest, TheDirect3D9CompileKeepsOneVertexAndPixelEntryPerVariantWithItsTables) {
    const LitVariantList variants = litMainLightVariants();
    const std::string block = litVariantBlock(
        [](const LitDialect& dialect, const LitVariant&) {
            return std::string(dialect.tag) + "#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\n"
                                              "void main() {}\n#endif\n";
        },
        variants, BuiltinProgramKind::kLitBase);
    const std::string source =
        "shader \"T\" {\n    alternative {\n        pass {\n" + block + "        }\n    }\n}\n";
    CompileMessageSet messages;
    tree = parseShaderText(source.c_str(), source.size(), kRendererDirect3D9, messages);
    EXPECT_FALSE(hasCompileError(messages));
    ASSERT_NE(tree, nullptr);
    ASSERT_FALSE(tree->alternatives.empty());
    ASSERT_FALSE(tree->alternatives[0]->passes.empty());
    const auto* pass = static_cast<const RenderPassNode*>(tree->alternatives[0]->passes[0]);
    const ProgramBlock* vertexBlock = pass->programSlots[1];
    const ProgramBlock* pixelBlock = pass->programSlots[2];
    ASSERT_NE(vertexBlock, nullptr);
    ASSERT_NE(pixelBlock, nullptr);
    ASSERT_EQ(vertexBlock->subPrograms.size(), variants.count);
    ASSERT_EQ(pixelBlock->subPrograms.size(), variants.count);
    std::vector<uint64_t> masks;
    for (size_t i = 0; i < variants.count; ++i) {
        const SubProgramNode& vertex = *vertexBlock->subPrograms[i];
        const SubProgramNode& pixel = *pixelBlock->subPrograms[i];
        EXPECT_EQ(std::string(vertex.programText.c_str()).rfind("#d9v30\nvs_3_0\n", 0), 0u) << i;
        EXPECT_EQ(std::string(pixel.programText.c_str()).rfind("#d9p30\nps_3_0\n", 0), 0u) << i;
        EXPECT_EQ(vertex.keywordMask, pixel.keywordMask);
        masks.push_back(vertex.keywordMask);
        // The vertex program reads the position, the normal and the texture coordinates.
        EXPECT_EQ(vertex.channelBindings.channelsUsed & 0x1Bu, 0x0Bu) << i;
        EXPECT_FALSE(vertex.matrixParameters.empty()) << i;
        EXPECT_FALSE(pixel.vectorParameters.empty()) << i;
        EXPECT_FALSE(pixel.textureBindings.empty()) << i;
    }
    // Each variant under keywords of its own.
    std::sort(masks.begin(), masks.end());
    EXPECT_EQ(std::unique(masks.begin(), masks.end()), masks.end());
}

// ---- drawn on the device ----

// The values of the names the test sets; every other vector reads zero.
struct DrawValues {
    std::map<std::string, std::array<float, 4>> vectors;
    std::map<std::string, std::array<float, 16>> matrices;
};

class D3D9BuiltinProgramDrawTest : public D3D9DeviceFixture {
protected:
    void SetUp() override {
        D3D9DeviceFixture::SetUp();
        if (device == nullptr) {
            return;
        }
        device->setViewport(0, 0, static_cast<int32_t>(kWindowWidth), static_cast<int32_t>(kWindowHeight));
        Matrix4x4 identity;
        identity.setIdentity();
        device->setViewMatrix(identity);
        device->setProjectionMatrix(identity);
        device->setWorldMatrix(identity);
        white = device->createTextureId();
        const uint8_t texel[4] = {255, 255, 255, 255};
        device->uploadTexture2D(white, 2, texel, 4, 1, 1, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    }

    void TearDown() override {
        if (device != nullptr) {
            GpuProgram* none[kShaderStageCount] = {};
            const GpuProgramParameters* noParameters[kShaderStageCount] = {};
            const uint8_t* noValues[kShaderStageCount] = {};
            device->setGpuPrograms(none, noParameters, noValues);
            for (std::unique_ptr<GpuProgram>& program : programs) {
                device->forgetShaderProgram(program.get());
                program.reset();
            }
            device->deleteTexture(white);
        }
        D3D9DeviceFixture::TearDown();
    }

    // The entry's table from its lines and the packed values of the table (the test's vectors, zero
    // elsewhere, every texture the white one).
    struct Stage {
        GpuProgram* program = nullptr;
        GpuProgramParameters table;
        std::vector<uint8_t> values;
    };
    void load(const std::string& entry, bool vertex, const DrawValues& given, Stage& stage) {
        const String assembly(entryAssembly(entry).c_str());
        if (vertex) {
            programs.emplace_back(new D3D9VertexProgram(assembly));
        } else {
            programs.emplace_back(new D3D9PixelProgram(assembly));
        }
        stage.program = programs.back().get();
        ASSERT_FALSE(stage.program->failed) << entry;
        const std::vector<std::string> words = entryWords(entry);
        std::vector<std::string> names;
        for (size_t i = 0; i + 2 < words.size(); ++i) {
            if (words[i] == "vector" || words[i] == "float") {
                stage.table.addVectorParameter(std::stoi(words[i + 1]), 0, words[i] == "float" ? 1 : 4,
                                               words[i + 2].c_str(), -1, nullptr);
                names.push_back("v" + words[i + 2]);
            } else if (words[i] == "matrix") {
                stage.table.addMatrixParameter(std::stoi(words[i + 1]), 0, words[i + 2].c_str(), 4, 4, -1,
                                               nullptr);
                names.push_back("m" + words[i + 2]);
            } else if (words[i] == "texture" && i + 3 < words.size()) {
                const int32_t unit = std::stoi(words[i + 1]);
                const int32_t dimension = words[i + 3] == "cube" ? kTextureDimensionCube : 2;
                stage.table.addTextureParameter(unit, unit, words[i + 2].c_str(), dimension, nullptr);
            }
        }
        for (const std::string& entryName : names) {
            const size_t at = stage.values.size();
            if (entryName[0] == 'm') {
                // The device's built-in matrices take their values from the transforms.
                stage.values.resize(at + kMatrixValueBytes, 0);
                const auto matrix = given.matrices.find(entryName.substr(1));
                if (matrix != given.matrices.end()) {
                    const uint32_t count = 16;
                    std::memcpy(stage.values.data() + at, &count, sizeof(count));
                    std::memcpy(stage.values.data() + at + 4, matrix->second.data(), sizeof(float) * 16);
                }
                continue;
            }
            std::array<float, 4> value{};
            const auto found = given.vectors.find(entryName.substr(1));
            if (found != given.vectors.end()) {
                value = found->second;
            }
            stage.values.resize(at + kVectorValueBytes);
            std::memcpy(stage.values.data() + at, value.data(), sizeof(value));
        }
        for (size_t t = 0; t < stage.table.textureParameters.size(); ++t) {
            TextureUnitRecord record;
            record.textureId = white;
            for (const auto& [name, texture] : textureOverrides) {
                if (stage.table.textureParameters[t].nameId == NameId(name.c_str()).id) {
                    record.textureId = texture;
                }
            }
            record.flags = static_cast<uint32_t>(stage.table.textureParameters[t].dimension);
            const size_t at = stage.values.size();
            stage.values.resize(at + kTextureValueBytes, 0);
            std::memcpy(stage.values.data() + at, &record, sizeof(record));
        }
        stage.values.resize(stage.values.size() + kMatrixValueBytes, 0);
    }

    // The request's pair drawn over the whole target as a quad at depth z with the normal given; the
    // centre pixel read back.
    std::array<int, 4> draw(const BuiltinProgramRequest& request, const DrawValues& given,
                            const float normal[3], float z = 0.5f) {
        const BuiltinDeviceEntries entries = writeD3D9BuiltinPrograms(request);
        Stage vertex;
        Stage pixel;
        load(entries.vertex, true, given, vertex);
        load(entries.pixel, false, given, pixel);
        if (::testing::Test::HasFatalFailure()) {
            return {};
        }
        device->beginFrame();
        device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
        GpuProgram* bound[kShaderStageCount] = {nullptr, vertex.program, pixel.program};
        const GpuProgramParameters* tables[kShaderStageCount] = {nullptr, &vertex.table, &pixel.table};
        const uint8_t* values[kShaderStageCount] = {nullptr, vertex.values.data(), pixel.values.data()};
        device->setGpuPrograms(bound, tables, values);
        native->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        native->SetRenderState(D3DRS_ZENABLE, 0);
        device->immediateBegin(kD3D9ImmediateQuadKind);
        device->immediateColor(vertexColour[0], vertexColour[1], vertexColour[2], vertexColour[3]);
        device->immediateNormal(normal[0], normal[1], normal[2]);
        device->immediateTexCoordAll(normal[0], normal[1], normal[2]);
        const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
        for (const auto& corner : corners) {
            device->immediateVertex(corner[0], corner[1], z);
        }
        device->immediateEnd();
        device->endFrame();
        uint8_t texel[4] = {};
        EXPECT_TRUE(device->readPixels(readX, 60, 1, 1, texel));
        EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
        return {texel[0], texel[1], texel[2], texel[3]};
    }

    TextureId white = 0;
    // Textures by parameter name in place of the white one.
    std::map<std::string, TextureId> textureOverrides;
    // The column read back.
    int32_t readX = 80;
    // The quad's vertex colour.
    std::array<float, 4> vertexColour = {1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<std::unique_ptr<GpuProgram>> programs;
};

struct LitDrawCase {
    const char* name;
    BuiltinProgramRequest request;
    bool ambient; // the ambient term is added
    float alpha;  // the alpha written
};

void PrintTo(const LitDrawCase& drawCase, std::ostream* out) {
    *out << drawCase.name;
}

class D3D9LitDrawTest : public D3D9BuiltinProgramDrawTest,
                        public ::testing::WithParamInterface<LitDrawCase> {};

TEST_P(D3D9LitDrawTest, AQuadUnderOneDirectionalLightShowsTheAmbientAndTheLightTimesTheCosine) {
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
    Passes, D3D9LitDrawTest,
    ::testing::Values(LitDrawCase{"Base", requestOf(K::kLitBase), true, 1.0f},
                      LitDrawCase{"Additive", requestOf(K::kLitExtra), false, 0.0f},
                      LitDrawCase{"PerVertex", requestOf(K::kLitVertex), true, 1.0f},
                      LitDrawCase{"BaseDepthShadowOutsideTheMap", requestOf(K::kLitBase, LitShadow::kDepth),
                                  true, 1.0f}),
    [](const ::testing::TestParamInfo<LitDrawCase>& info) { return std::string(info.param.name); });

// The shadow writer stores the quad's clip depth in four 8-bit parts: depth = r + g / 255 + b / 255^2 (the
// last part the rest).
TEST_F(D3D9BuiltinProgramDrawTest, TheShadowWriterStoresThePackedClipDepth) {
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    for (const float z : {0.3f, 0.7f}) {
        const std::array<int, 4> got = draw(requestOf(K::kLitCaster), DrawValues(), normal, z);
        // The device's clip depth of the quad at z: read back from the depth the device draws at.
        const float unpacked = static_cast<float>(got[0]) / 255.0f + static_cast<float>(got[1]) / 65025.0f +
                               static_cast<float>(got[2]) / 16581375.0f;
        const float expected = (z + 1.0f) * 0.5f;
        EXPECT_NEAR(unpacked, expected, 1.5f / 255.0f) << "z " << z;
    }
}

// A point light in front of the quad, with and without a spot cone around the axis through the quad's
// middle: the additive pass gives the colour times the cosine, the attenuation 1 / (1 + q d^2) and the
// cone's share (1 - across x cotangent / along) x sharpness, at the read pixel's world point.
struct PointLightCase {
    const char* name;
    float cotangent; // 0: no cone
    float sharpness;
};

void PrintTo(const PointLightCase& pointCase, std::ostream* out) {
    *out << pointCase.name;
}

class D3D9PointLightTest : public D3D9BuiltinProgramDrawTest,
                           public ::testing::WithParamInterface<PointLightCase> {};

TEST_P(D3D9PointLightTest, TheAdditivePassAttenuatesAndConesThePointLight) {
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
    readX = 100;
    const std::array<int, 4> got = draw(requestOf(K::kLitExtra), given, normal);
    // The read pixel's world point in the quad's plane (identity transforms: clip space is world space), at
    // the pixel's centre: the device aligns its draws to OpenGL's pixel centres.
    const float x = (static_cast<float>(readX) + 0.5f) / 160.0f * 2.0f - 1.0f;
    const float y = 1.0f - (60.5f / 120.0f) * 2.0f;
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

INSTANTIATE_TEST_SUITE_P(Cones, D3D9PointLightTest,
                         ::testing::Values(PointLightCase{"NoCone", 0.0f, 1.0f},
                                           PointLightCase{"SharplyInsideTheCone", 2.0f, 4.0f},
                                           PointLightCase{"TowardsTheConesEdge", 3.0f, 1.0f},
                                           PointLightCase{"OutsideTheCone", 8.0f, 1.0f}),
                         [](const ::testing::TestParamInfo<PointLightCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(D3D9BuiltinProgramDrawTest, TheSkyShowsTheGradientBetweenHorizonAndZenithAtTheDirectionsHeight) {
    DrawValues given;
    const float top[3] = {0.2f, 0.4f, 0.9f};
    const float horizon[3] = {0.9f, 0.8f, 0.7f};
    const float bottom[3] = {0.1f, 0.0f, 0.3f};
    given.vectors["_SkyTop"] = {top[0], top[1], top[2], 1.0f};
    given.vectors["_SkyHorizon"] = {horizon[0], horizon[1], horizon[2], 1.0f};
    given.vectors["_SkyBottom"] = {bottom[0], bottom[1], bottom[2], 1.0f};
    // Directions of height 0.6 and -0.6 once normalised: towards the top and the bottom colour.
    for (const float sign : {1.0f, -1.0f}) {
        const float direction[3] = {0.0f, 1.2f * sign, 1.6f};
        const std::array<int, 4> got = draw(requestOf(K::kSkyGradient), given, direction);
        const float* towards = sign > 0.0f ? top : bottom;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(got[c], (horizon[c] + (towards[c] - horizon[c]) * 0.6f) * 255.0f, 1.5f)
                << "channel " << c << " height " << 0.6f * sign;
        }
        EXPECT_EQ(got[3], 255);
    }
}

// The screen's shadow texture: black in its left half, white in its right, read at the window position over
// the target's size: the left of the quad shows the ambient term alone, the right the light as well.
TEST_F(D3D9BuiltinProgramDrawTest, TheScreenShadowIsReadAtThePixelsWindowPosition) {
    const TextureId halves = device->createTextureId();
    const uint8_t texels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    device->uploadTexture2D(halves, 2, texels, 8, 2, 1, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    device->setTextureParams(halves, 2, kMapFilterPoint, kMapWrapClamp, 1, false, 0);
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

// The base pass and the gathering against a packed map of a known depth (a quarter: the texel 64 / 255 in its
// first channel), every point mapped to the map's middle at a reference depth in front of it or behind it:
// lit in front; behind, the light's full strength of shadow (the base pass shows the ambient term alone,
// the gathering writes 0).
struct DepthMapCase {
    const char* name;
    BuiltinProgramKind kind;
    float reference;
    bool lit;
};

void PrintTo(const DepthMapCase& mapCase, std::ostream* out) {
    *out << mapCase.name;
}

class D3D9DepthMapTest : public D3D9BuiltinProgramDrawTest,
                         public ::testing::WithParamInterface<DepthMapCase> {};

TEST_P(D3D9DepthMapTest, TheMapsDepthIsComparedWithTheReference) {
    const TextureId map = device->createTextureId();
    const uint8_t texel[4] = {64, 0, 0, 0};
    device->uploadTexture2D(map, 2, texel, 4, 1, 1, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    device->setTextureParams(map, 2, kMapFilterPoint, kMapWrapClamp, 1, false, 0);
    textureOverrides["vr_ShadowMapTexture"] = map;
    DrawValues given;
    std::array<float, 16> toMap{};
    toMap[12] = 0.5f;
    toMap[13] = 0.5f;
    toMap[14] = GetParam().reference;
    toMap[15] = 1.0f;
    given.matrices["_WorldToShadow"] = toMap;
    given.vectors["_ShadowSplitParams"] = {1.0f, 1.0f, 0.0f, 0.0f};
    given.vectors["_ShadowMapEncoding"] = {1.0f, 0.0f, 0.0f, 0.0f};
    const float ambient = 0.25f;
    const float light = 0.5f;
    given.vectors["vr_LightPosition0"] = {0.0f, 0.0f, 1.0f, 0.0f};
    given.vectors["vr_LightColor0"] = {light, light, light, 1.0f};
    given.vectors["_Colour"] = {1.0f, 1.0f, 1.0f, 1.0f};
    given.vectors["vr_ProbeCoefficient0"] = {0.0f, 0.0f, 0.0f, ambient};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    const std::array<int, 4> got = draw(requestOf(GetParam().kind, LitShadow::kDepth), given, normal);
    device->deleteTexture(map);
    const float shadow = GetParam().lit ? 1.0f : 0.0f;
    const float expected = GetParam().kind == K::kLitGather ? shadow : ambient + light * shadow;
    EXPECT_NEAR(got[0], expected * 255.0f, 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Comparisons, D3D9DepthMapTest,
                         ::testing::Values(DepthMapCase{"BaseInFront", K::kLitBase, 0.1f, true},
                                           DepthMapCase{"BaseBehind", K::kLitBase, 0.4f, false},
                                           DepthMapCase{"GatherInFront", K::kLitGather, 0.1f, true},
                                           DepthMapCase{"GatherBehind", K::kLitGather, 0.4f, false}),
                         [](const ::testing::TestParamInfo<DepthMapCase>& info) {
                             return std::string(info.param.name);
                         });

// A point light's cube of distances holding a quarter on every face (the packed texel 64 / 255), the light
// 1.5 before the quad's middle with the range factor given: the additive pass shows the light where the
// point's distance times the factor lies nearer than the stored one, else nothing (full strength).
struct CubeShadowCase {
    const char* name;
    float rangeFactor;
};

void PrintTo(const CubeShadowCase& cubeCase, std::ostream* out) {
    *out << cubeCase.name;
}

class D3D9CubeShadowTest : public D3D9BuiltinProgramDrawTest,
                           public ::testing::WithParamInterface<CubeShadowCase> {};

TEST_P(D3D9CubeShadowTest, TheAdditivePassComparesThePointsDistanceWithTheCubes) {
    const TextureId cube = device->createTextureId();
    std::vector<uint8_t> faces(6 * 4, 0);
    for (size_t face = 0; face < 6; ++face) {
        faces[face * 4] = 64;
    }
    device->uploadTextureCube(cube, faces.data(), static_cast<int32_t>(faces.size()), 4, 1,
                              kTextureFormatR8G8B8A8, 1, 0, 0);
    textureOverrides["vr_ShadowMapTexture"] = cube;
    const float light[3] = {0.0f, 0.0f, 1.5f};
    DrawValues given;
    given.vectors["_ShadowLightPosition"] = {light[0], light[1], light[2], GetParam().rangeFactor};
    given.vectors["_ShadowSplitParams"] = {1.0f, 1.0f, 0.0f, 0.0f};
    given.vectors["vr_LightPosition0"] = {0.0f, 0.0f, 1.0f, 0.0f};
    given.vectors["vr_LightColor0"] = {0.5f, 0.5f, 0.5f, 1.0f};
    given.vectors["_Colour"] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    const std::array<int, 4> got = draw(requestOf(K::kLitExtra, LitShadow::kCube), given, normal);
    device->deleteTexture(cube);
    // The read pixel's world point (a Direct3D 9 pixel samples at its integer coordinates).
    const float x = static_cast<float>(readX) / 160.0f * 2.0f - 1.0f;
    const float distance = std::sqrt(x * x + (light[2] - 0.5f) * (light[2] - 0.5f));
    const bool lit = distance * GetParam().rangeFactor <= 64.0f / 255.0f;
    EXPECT_NEAR(got[0], (lit ? 0.5f : 0.0f) * 255.0f, 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Distances, D3D9CubeShadowTest,
                         ::testing::Values(CubeShadowCase{"Nearer", 0.1f}, CubeShadowCase{"Farther", 0.4f}),
                         [](const ::testing::TestParamInfo<CubeShadowCase>& info) {
                             return std::string(info.param.name);
                         });

// The pre-pass base pass writes the world normal folded onto an octahedron (n / (|x| + |y| + |z|), the upper
// half as it stands, mapped to [0, 1]) and the view depth over the far plane in two 8-bit parts.
TEST_F(D3D9BuiltinProgramDrawTest, ThePrepassBaseWritesTheFoldedNormalAndThePackedDepth) {
    const float normal[3] = {0.0f, 0.6f, 0.8f};
    DrawValues given;
    // The quad lies at view z 0.5 (identity transforms); a factor of -1 makes its depth 0.5.
    given.vectors["_PrepassDepthParams"] = {-1.0f, 0.0f, 0.0f, 0.0f};
    const std::array<int, 4> got = draw(requestOf(K::kLitPrepassBase), given, normal);
    const float sum = std::fabs(normal[0]) + std::fabs(normal[1]) + std::fabs(normal[2]);
    EXPECT_NEAR(got[0], (normal[0] / sum * 0.5f + 0.5f) * 255.0f, 1.5f);
    EXPECT_NEAR(got[1], (normal[1] / sum * 0.5f + 0.5f) * 255.0f, 1.5f);
    const float depth = 0.5f;
    const float low = depth * 255.0f - std::floor(depth * 255.0f);
    EXPECT_NEAR(got[2], (depth - low / 255.0f) * 255.0f, 1.5f);
    EXPECT_NEAR(got[3], low * 255.0f, 1.5f);
}

// The device's fog makes a variant of both programs of a lit pass (none refused) and mixes the fog colour in.
TEST_F(D3D9BuiltinProgramDrawTest, TheLitProgramsTakeTheDevicesFog) {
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
    for (const std::unique_ptr<GpuProgram>& program : programs) {
        if (program->programType == kD3D9VertexProgramKind) {
            EXPECT_EQ(static_cast<D3D9VertexProgram*>(program.get())->failedVariants(), 0u);
        } else {
            EXPECT_EQ(static_cast<D3D9PixelProgram*>(program.get())->failedVariants(), 0u);
        }
    }
    EXPECT_EQ(device->fog.mode, 2);
    EXPECT_EQ(clear[2], 0);
    EXPECT_GT(fogged[2], 64) << "the fog colour mixed in";
    EXPECT_LT(fogged[0], clear[0] - 32) << "the lit colour fades";
}

// ---- the terrain's vegetation ----

// The world x of the read column (identity transforms: clip space is world space), at the pixel's centre.
float vegetationWorldX(int32_t column) {
    return (static_cast<float>(column) + 0.5f) / 160.0f * 2.0f - 1.0f;
}

// One published light towards (0.3, 0.4, z) and a second one behind the quad, which adds nothing.
void vegetationLights(DrawValues& given, const float colour[3]) {
    given.vectors["_TreeLightDirection0"] = {0.3f, 0.4f, std::sqrt(0.75f), 0.0f};
    given.vectors["_TreeLightColor0"] = {colour[0], colour[1], colour[2], 1.0f};
    given.vectors["_TreeLightDirection1"] = {0.0f, 0.0f, -1.0f, 0.0f};
    given.vectors["_TreeLightColor1"] = {1.0f, 1.0f, 1.0f, 1.0f};
}

// The lit colour of a surface of the given colour and normal under vegetationLights.
float vegetationLit(float surface, float light, const float normal[3]) {
    const float cosine = std::max(0.0f, normal[0] * 0.3f + normal[1] * 0.4f + normal[2] * std::sqrt(0.75f));
    return std::min(1.0f, surface * (0.45f + light * cosine));
}

TEST_F(D3D9BuiltinProgramDrawTest, TheTreePictureIsLitByThePublishedLightsOverTheAmbientShare) {
    const float normal[3] = {0.0f, 0.6f, 0.8f};
    const float light[3] = {0.4f, 0.3f, 0.2f};
    const float surface[3] = {0.5f, 0.8f, 1.0f};
    DrawValues given;
    vegetationLights(given, light);
    given.vectors["_Color"] = {surface[0], surface[1], surface[2], 1.0f};
    const std::array<int, 4> got = draw(requestOf(K::kTreePicture), given, normal);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(got[c], vegetationLit(surface[c], light[c], normal) * 255.0f, 1.5f) << "channel " << c;
    }
    EXPECT_EQ(got[3], 255);
}

// A near tree of half the width, turned a quarter round z or not: unturned, the quad covers the middle half
// of the target only; turned, its normal turns with it and its width lies along y, so it reaches across.
struct TreeDrawCase {
    const char* name;
    bool turned;
    float fade;
};

void PrintTo(const TreeDrawCase& treeCase, std::ostream* out) {
    *out << treeCase.name;
}

class D3D9TreeDrawTest : public D3D9BuiltinProgramDrawTest,
                         public ::testing::WithParamInterface<TreeDrawCase> {};

TEST_P(D3D9TreeDrawTest, TheTreeIsScaledAndTurnedByItsInstanceAndCutAwayAtAFadeOfOneHalf) {
    const TreeDrawCase& treeCase = GetParam();
    const float normal[3] = {0.0f, 0.6f, 0.8f};
    const float light[3] = {0.4f, 0.3f, 0.2f};
    const float surface[3] = {0.9f, 0.5f, 0.3f};
    DrawValues given;
    vegetationLights(given, light);
    given.vectors["_TreeColor"] = {surface[0], surface[1], surface[2], 1.0f};
    given.vectors["_TreeScale"] = {0.5f, 1.0f, 1.0f, 1.0f};
    given.vectors["_TreeFade"] = {treeCase.fade, 0.0f, 0.0f, 0.0f};
    // Column-major: a quarter turn takes x to y and y to -x.
    given.matrices["_TreeRotation"] =
        treeCase.turned ? std::array<float, 16>{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
                        : std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float turnedNormal[3] = {treeCase.turned ? -normal[1] : normal[0],
                                   treeCase.turned ? normal[0] : normal[1], normal[2]};
    const bool drawn = treeCase.fade >= 1.0f;
    for (const int32_t column : {80, 20}) {
        readX = column;
        const std::array<int, 4> got = draw(requestOf(K::kTree), given, normal);
        const bool covered = drawn && (treeCase.turned || std::fabs(vegetationWorldX(column)) < 0.5f);
        for (int c = 0; c < 3; ++c) {
            const float expected = covered ? vegetationLit(surface[c], light[c], turnedNormal) : 0.0f;
            EXPECT_NEAR(got[c], expected * 255.0f, 1.5f) << "column " << column << " channel " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Instances, D3D9TreeDrawTest,
                         ::testing::Values(TreeDrawCase{"Upright", false, 1.0f},
                                           TreeDrawCase{"Turned", true, 1.0f},
                                           TreeDrawCase{"FadedToNothing", false, 0.5f}),
                         [](const ::testing::TestParamInfo<TreeDrawCase>& info) {
                             return std::string(info.param.name);
                         });

// A detail item's fade: 2 (1 - d^2 x w) at each corner, clamped there, then interpolated across the quad
// (its corners at y = +-1 lie equally far from a camera at y = 0, so only x matters).
float detailFade(const float camera[4], float x) {
    const auto cornerFade = [&](float cx) {
        const float dx = cx - camera[0];
        const float dz = 0.5f - camera[2];
        const float squared = dx * dx + (1.0f - camera[1]) * (1.0f - camera[1]) + dz * dz;
        return std::clamp(2.0f * (1.0f - squared * camera[3]), 0.0f, 1.0f);
    };
    return cornerFade(-1.0f) + (cornerFade(1.0f) - cornerFade(-1.0f)) * (x + 1.0f) * 0.5f;
}

TEST_F(D3D9BuiltinProgramDrawTest, ADetailItemFadesWithItsDistanceAndIsCutAgainstTheCutoff) {
    const float camera[4] = {1.0f, 0.0f, 0.5f, 0.15f};
    const float fade = detailFade(camera, vegetationWorldX(readX));
    ASSERT_GT(fade, 0.7f);
    ASSERT_LT(fade, 0.8f);
    // The colour's alpha of 0 keeps the item from swaying and bending.
    vertexColour = {0.6f, 0.4f, 0.2f, 0.0f};
    DrawValues given;
    given.vectors["_DetailCamera"] = {camera[0], camera[1], camera[2], camera[3]};
    given.vectors["_DetailTint"] = {1.0f, 0.0f, 1.0f, 1.0f};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    for (const float cutoff : {0.7f, 0.8f}) {
        given.vectors["_Cutoff"] = {cutoff, 0.0f, 0.0f, 0.0f};
        const std::array<int, 4> got = draw(requestOf(K::kDetail), given, normal);
        const bool kept = fade >= cutoff;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(got[c], kept ? vertexColour[c] * 255.0f : 0.0f, 1.5f)
                << "cutoff " << cutoff << " channel " << c;
        }
        EXPECT_EQ(got[3], kept ? 255 : 0) << "cutoff " << cutoff;
    }
}

// At a sway phase of a quarter the wave stands at its crest for an item at the origin of the second texture
// coordinates: with a sway strength of 1 the colour bends half way towards colour x tint x 1.5.
TEST_F(D3D9BuiltinProgramDrawTest, ADetailItemsColourIsTintedAsTheWaveBendsIt) {
    vertexColour = {0.6f, 0.4f, 0.2f, 1.0f};
    const float tint[3] = {1.0f, 0.5f, 0.0f};
    DrawValues given;
    given.vectors["_DetailSway"] = {0.25f, 1.0f, 0.0f, 0.0f};
    given.vectors["_DetailTint"] = {tint[0], tint[1], tint[2], 1.0f};
    given.vectors["_DetailCamera"] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    const std::array<int, 4> got = draw(requestOf(K::kDetail), given, normal);
    for (int c = 0; c < 3; ++c) {
        const float tinted = vertexColour[c] * tint[c] * 1.5f;
        EXPECT_NEAR(got[c], (vertexColour[c] + (tinted - vertexColour[c]) * 0.5f) * 255.0f, 1.5f)
            << "channel " << c;
    }
}

// A far tree's picture: a column of two texels, the bottom opaque, the top transparent. v below 0 reads the
// bottom, tinted by the instance colour; v above 0 the top, which is cut away. The atlas camera's x axis
// moves the quad right by the corner's first offset: half a target, so the left quarter is left bare.
struct BillboardCase {
    const char* name;
    float v;
    float basisX;
    int32_t column;
    bool drawn;
};

void PrintTo(const BillboardCase& billboardCase, std::ostream* out) {
    *out << billboardCase.name;
}

class D3D9BillboardDrawTest : public D3D9BuiltinProgramDrawTest,
                              public ::testing::WithParamInterface<BillboardCase> {};

TEST_P(D3D9BillboardDrawTest, TheBillboardReadsItsColumnsEndAndCutsTheBackground) {
    const BillboardCase& billboardCase = GetParam();
    const TextureId column = device->createTextureId();
    const uint8_t texels[8] = {200, 100, 50, 255, 90, 90, 90, 100};
    device->uploadTexture2D(column, 2, texels, 8, 1, 2, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    device->setTextureParams(column, 2, kMapFilterPoint, kMapWrapClamp, 1, false, 0);
    textureOverrides["_MainTex"] = column;
    vertexColour = {0.5f, 1.0f, 1.0f, 1.0f};
    DrawValues given;
    given.vectors["_ImposterBasisX"] = {billboardCase.basisX, 0.0f, 0.0f, 0.0f};
    given.vectors["_ImposterBasisY"] = {0.0f, 0.0f, 0.0f, 0.0f};
    readX = billboardCase.column;
    // The texture coordinates (both sets) are (0.5, v).
    const float uv[3] = {0.5f, billboardCase.v, 1.0f};
    const std::array<int, 4> got = draw(requestOf(K::kTreeBillboard), given, uv);
    const std::array<int, 3> expected =
        billboardCase.drawn ? std::array<int, 3>{100, 100, 50} : std::array<int, 3>{0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(got[c], expected[c], 1.5f) << "channel " << c;
    }
    device->deleteTexture(column);
}

INSTANTIATE_TEST_SUITE_P(Columns, D3D9BillboardDrawTest,
                         ::testing::Values(BillboardCase{"BottomOfTheColumn", -0.6f, 0.0f, 20, true},
                                           BillboardCase{"TopOfTheColumnCutAway", 0.6f, 0.0f, 80, false},
                                           BillboardCase{"MovedAlongTheCamerasAxis", -0.6f, 1.0f, 20, false},
                                           BillboardCase{"MovedButStillCovering", -0.6f, 1.0f, 80, true}),
                         [](const ::testing::TestParamInfo<BillboardCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vireo
