// The Direct3D 9 device's emulated fixed-function vertex programs over the host layer: fragment selection
// (a shared coordinate source, directional lights alone, dependencies first), the linker's temporaries
// (a token read three fragments later keeps its register), the program cache; a sweep of keys (every
// light-kind set with and without specular and normalising, every colour-material mode, every coordinate
// source and matrix kind, eight stages) whose programs assemble, translate and draw; the normal matrix
// uploaded only for programs that read it; a bound vertex program keeping both paths away; and a lit, fogged
// scene drawn through the emulation equal to the same scene through the native fixed function (immediate
// mode) within 2/255, for every fog mode, and likewise a textured quad under a translated texture matrix.
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/direct3d/d3d9/D3D9FixedFunctionPrograms.h"
#include "gfx/direct3d/d3d9/D3D9GpuProgram.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "math/VertexInputBindings.h"
#include "support/D3D9DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vireo {

// Named, so that the unity build's other test files keep their own helpers.
namespace fixed_function_programs {

using namespace host;

// The alpha is FF because drawsWith forces FF onto the pixel it reads back before comparing; with
// another alpha here, an untouched target would never equal this value and a draw that did nothing
// would pass.
constexpr D3DCOLOR kClear = 0xFF123456u;

// lightKinds is a mask with one bit for each light kind, so 1u << kFixedLightDirectional asks for
// directional lights alone and 7 for all three kinds. Vertex colour, colour-material mode and
// texture stages stay as a new key has them.
FixedFunctionKey litKey(uint32_t lightKinds, bool specular, bool normalize) {
    FixedFunctionKey key;
    key.setBit(kFixedKeyLighting, true);
    key.setBit(kFixedKeySeparateSpecular, specular);
    key.setBit(kFixedKeyNormalize, normalize);
    key.setBits(kFixedKeyLightKindFirst, 3, lightKinds);
    return key;
}

// Compares the whole defines string, so a fragment that defines the token together with others is
// not counted; indexDefining accepts such a fragment.
int countDefining(const FragmentList& list, const char* token) {
    int count = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        count += std::string(list.entries[i].fragment->defines) == token ? 1 : 0;
    }
    return count;
}

// Finds the first entry whose defines string contains the token anywhere, and gives -1 when none
// does. The result is a position in list order, which is the order the linker emits the fragments
// in.
int indexDefining(const FragmentList& list, const char* token) {
    for (int32_t i = 0; i < list.count; ++i) {
        if (std::string(list.entries[i].fragment->defines).find(token) != std::string::npos) {
            return i;
        }
    }
    return -1;
}

// Searches the fragments as selected, before linking, so the text still holds token names and
// scratch markers instead of registers.
bool anyTextHas(const FragmentList& list, const char* text) {
    for (int32_t i = 0; i < list.count; ++i) {
        if (std::strstr(list.entries[i].fragment->text, text) != nullptr) {
            return true;
        }
    }
    return false;
}

// ---- selection and linking ----

TEST(D3D9FixedFunctionSelectionTest, TwoStagesOfOneSourceShareItsFragmentButNotTheirTransforms) {
    // Only the first stage's two matrix bits are written. The second stage keeps the initial
    // source and matrix kind, and is still expected to get a transform entry of its own.
    FixedFunctionKey key;
    key.setBits(kFixedKeyStageCountFirst, 4, 2);
    key.setBits(kFixedKeyTextureMatrixFirst, 2, kFixedMatrixAffine2);
    FragmentList list;
    selectShaderFragments(key, list);
    EXPECT_EQ(countDefining(list, "UVA"), 1);
    int transforms = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        // Entries that belong to no texture stage carry -1. The counter doubles as the expected
        // stage number, so the transforms must come in stage order, 0 and then 1, both reading the
        // shared UVA.
        if (list.entries[i].stage >= 0) {
            EXPECT_STREQ(list.entries[i].argument, "UVA");
            EXPECT_EQ(list.entries[i].stage, transforms);
            ++transforms;
        }
    }
    EXPECT_EQ(transforms, 2);
}

TEST(D3D9FixedFunctionSelectionTest, DirectionalLightsAloneSelectNoPointOrSpotFragmentAndBasesComeFirst) {
    FragmentList list;
    selectShaderFragments(litKey(1u << kFixedLightDirectional, true, true), list);
    // The loops over lights repeat on an integer register, one per light kind, so the loop text
    // tells which kinds were selected: i1 must appear and i0 and i2 must not.
    EXPECT_TRUE(anyTextHas(list, "rep i1"));
    EXPECT_FALSE(anyTextHas(list, "rep i0"));
    EXPECT_FALSE(anyTextHas(list, "rep i2"));
    // The eye position and normal before the view direction, that before the lights.
    const int position = indexDefining(list, "EYEPOS");
    const int normal = indexDefining(list, "EYENRM");
    const int view = indexDefining(list, "VIEWDIR");
    const int setup = indexDefining(list, "LSPEC");
    // With the position at 0 or more, the comparisons that follow also prove that the view
    // direction and light set-up fragments were found, since a missing one would be -1.
    ASSERT_GE(position, 0);
    EXPECT_LT(position, view);
    EXPECT_LT(normal, view);
    EXPECT_LT(view, setup);
}

// Fragments of the test's own: A defined first and read last, B defined and read in between.
const ShaderFragment kDefinesA = {0, 0, 0, false, 0, "", "TA", "mov TA, c0\n"};
const ShaderFragment kDefinesB = {0, 0, 0, false, 0, "", "TB", "mov TB, c1\n"};
// #T0 is a scratch register needed only inside this fragment, unlike TA and TB, which carry values
// between fragments; the 1 among the fields goes with the single scratch register the text uses.
const ShaderFragment kReadsB = {0, 0, 0, false, 1, "TB", "", "add #T0, TB, c2\n"};
const ShaderFragment kReadsA = {0, 0, 0, false, 0, "TA", "", "mov oPos, TA\n"};

// If the linker gave r0 back after the first fragment, TB or the scratch register would overwrite
// A before the last fragment reads it.
TEST(D3D9FixedFunctionLinkerTest, ATokenReadThreeFragmentsLaterKeepsItsTemporaryInBetween) {
    FragmentList list;
    addShaderFragment(list, &kDefinesA, nullptr, -1);
    addShaderFragment(list, &kDefinesB, nullptr, -1);
    addShaderFragment(list, &kReadsB, nullptr, -1);
    addShaderFragment(list, &kReadsA, nullptr, -1);
    // The same fragment again (same stage, no argument) is not added twice.
    addShaderFragment(list, &kReadsA, nullptr, -1);
    ASSERT_EQ(list.count, 4);
    // Starts at 1 so that the 0 expected afterwards shows the linker wrote the flags and did not
    // merely leave them alone.
    uint32_t flags = 1;
    const String text = linkShaderFragments(list, &flags);
    EXPECT_EQ(flags, 0u);
    // A lives over all four fragments and takes r0; B (fragments 1-2) the next, r1; the scratch register of
    // the third fragment the lowest free in its row, r2.
    const std::string expected = "vs_2_0\n\nmov r0, c0\n\nmov r1, c1\n\nadd r2, r1, c2\n\nmov oPos, r0\n";
    EXPECT_EQ(std::string(text.c_str()), expected);
}

// ---- the sweep: every generated program assembles, translates and draws ----

struct SweepVertex {
    float position[3];
    float normal[3];
    D3DCOLOR color;
    float uv0[2];
    float uv1[2];
};
// The offsets follow SweepVertex byte for byte: position at 0, normal at 12, colour at 24, the two
// coordinate pairs at 28 and 36, 44 bytes in all. The draw passes sizeof(SweepVertex) as its
// stride, so the struct and this table must change together.
constexpr D3DVERTEXELEMENT9 kSweepElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    {kD3DDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};

// Draws on the native device directly, with registers it fills itself, so a failure points at the
// generated program and not at the uploads the graphics device makes at draw time.
class D3D9FixedFunctionProgramTest : public D3D9DeviceFixture {
protected:
    // The key's program made, bound with an identity transform, and drawn over the whole target; true when
    // the program exists and the centre pixel changed from the clear colour.
    ::testing::AssertionResult drawsWith(const FixedFunctionKey& key) {
        // The program belongs to the cache, which hands the same shader out again for the same
        // key, so it is not released here; the vertex declaration made below is this function's
        // own and is.
        const FixedFunctionProgram program = getFixedFunctionVertexProgram(key, native);
        if (program.shader == nullptr) {
            return ::testing::AssertionFailure() << "no program for key " << key.value() << ":\n"
                                                 << fixedFunctionProgramText(key).c_str();
        }
        IDirect3DVertexDeclaration9* declaration = nullptr;
        EXPECT_EQ(native->CreateVertexDeclaration(kSweepElements, &declaration), D3D_OK);
        // Forty-nine registers, c0 to c48, all zero except the ones filled below. Light and
        // material values therefore stay zero, and a lit program may well draw black; that still
        // differs from kClear, so it counts as drawn.
        float registers[49][4] = {};
        for (int i = 0; i < 4; ++i) {
            registers[kFixedRegisterMvp + i][i] = 1.0f;
            registers[kFixedRegisterModelView + i][i] = 1.0f;
        }
        for (int i = 0; i < 3; ++i) {
            registers[kFixedRegisterNormalMatrix + i][i] = 1.0f;
        }
        // Four literals share one register, and their order has to be the one the generated
        // programs read.
        const float constants[4] = {0.0f, kFixedConstantHalf, 1.0f, kFixedConstantLightStride};
        std::memcpy(registers[kFixedRegisterConstants], constants, sizeof(constants));
        native->SetVertexShaderConstantF(0, &registers[0][0], 49);
        // Sixteen integers fill four integer registers, i0 to i3. A repeat count of zero skips the
        // loop body, so the light loops are assembled and translated without any light data being
        // needed.
        const int32_t noLights[16] = {};
        native->SetVertexShaderConstantI(0, noLights, 4);
        native->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0);
        // Neither the quad's winding nor whatever the depth buffer holds may hide it, as the only
        // evidence of a draw is the centre pixel.
        native->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        native->SetRenderState(D3DRS_ZENABLE, 0);
        native->SetVertexDeclaration(declaration);
        native->SetVertexShader(program.shader);
        // The strip runs top left, top right, bottom left, bottom right. Under the identity
        // transform these positions are already clip coordinates, so the two triangles fill the
        // target.
        const SweepVertex quad[4] = {{{-1, 1, 0.5f}, {0, 0, 1}, 0xFF808080u, {0, 0}, {0, 0}},
                                     {{1, 1, 0.5f}, {0, 0, 1}, 0xFF808080u, {1, 0}, {1, 0}},
                                     {{-1, -1, 0.5f}, {0, 0, 1}, 0xFF808080u, {0, 1}, {0, 1}},
                                     {{1, -1, 0.5f}, {0, 0, 1}, 0xFF808080u, {1, 1}, {1, 1}}};
        native->BeginScene();
        const HRESULT drawn = native->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SweepVertex));
        native->EndScene();
        // The shader and declaration are unbound before the declaration is released, and this
        // comes ahead of the result checks so that each return below leaves nothing bound.
        native->SetVertexShader(nullptr);
        native->SetVertexDeclaration(nullptr);
        declaration->Release();
        uint8_t pixel[4] = {};
        if (drawn != D3D_OK || !device->readPixels(80, 60, 1, 1, pixel)) {
            return ::testing::AssertionFailure() << "the draw of key " << key.value() << " failed";
        }
        // The pixel bytes come as red, green, blue, alpha and are repacked in D3DCOLOR order: 12,
        // 34, 56 (hex) become FF123456, which equals kClear. The alpha read back is ignored.
        const uint32_t argb = 0xFF000000u | static_cast<uint32_t>(pixel[0]) << 16 |
                              static_cast<uint32_t>(pixel[1]) << 8 | pixel[2];
        if (argb == kClear) {
            return ::testing::AssertionFailure() << "key " << key.value() << " drew nothing:\n"
                                                 << fixedFunctionProgramText(key).c_str();
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(D3D9FixedFunctionProgramTest, EveryLightingProgramOfTheSweepAssemblesTranslatesAndDraws) {
    // kinds is the three-bit light mask, from no lights (0) to all three kinds together (7).
    for (uint32_t kinds = 0; kinds < 8; ++kinds) {
        for (const bool specular : {false, true}) {
            for (const bool normalize : {false, true}) {
                FixedFunctionKey key = litKey(kinds, specular, normalize);
                EXPECT_TRUE(drawsWith(key));
                // The same key is reused from here on: setBits replaces only the three mode bits
                // on each pass, so lighting, specular and normalising stay as the outer loops
                // chose them.
                key.setBit(kFixedKeyVertexColor, true);
                for (uint32_t mode = kFixedColorMaterialNone; mode <= kFixedColorMaterialAmbientDiffuse;
                     ++mode) {
                    key.setBits(kFixedKeyColorMaterialFirst, 3, mode);
                    EXPECT_TRUE(drawsWith(key));
                }
            }
        }
    }
    for (const bool color : {false, true}) {
        FixedFunctionKey unlit;
        unlit.setBit(kFixedKeyVertexColor, color);
        EXPECT_TRUE(drawsWith(unlit));
    }
    // drawsWith checks the draw's result but not those of the state and constant calls, so a
    // refused one shows up only in this total.
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

TEST_F(D3D9FixedFunctionProgramTest, EveryCoordinateSourceAndMatrixKindAssemblesTranslatesAndDraws) {
    for (const bool lit : {false, true}) {
        for (uint32_t source = 0; source <= kFixedSourceCubeNormal; ++source) {
            for (uint32_t kind = kFixedMatrixIdentity; kind <= kFixedMatrixProjective; ++kind) {
                // The lit variant uses one point light with specular and normalising, so the
                // coordinate fragments are linked next to lighting fragments and compete with them
                // for temporaries.
                FixedFunctionKey key = lit ? litKey(1u << kFixedLightPoint, true, true) : FixedFunctionKey{};
                key.setBits(kFixedKeyStageCountFirst, 4, 1);
                key.setBits(kFixedKeyTexCoordSourceFirst, 3, source);
                key.setBits(kFixedKeyTextureMatrixFirst, 2, kind);
                EXPECT_TRUE(drawsWith(key)) << "source " << source << " kind " << kind;
            }
        }
        // Eight stages, each its own source and kind.
        FixedFunctionKey eight = lit ? litKey(7, true, true) : FixedFunctionKey{};
        // The stage count field is four bits wide because 8 does not fit in three.
        eight.setBits(kFixedKeyStageCountFirst, 4, 8);
        for (uint32_t j = 0; j < 8; ++j) {
            // A stage's source takes three bits and its matrix kind two. Stage 5 writes source 5
            // at offset 15 and kind 1 at offset 10; stage 7 wraps round to source 0 with kind 3,
            // so it shares the source of stage 0 under a different matrix.
            eight.setBits(kFixedKeyTexCoordSourceFirst + 3 * j, 3, j % 7);
            eight.setBits(kFixedKeyTextureMatrixFirst + 2 * j, 2, j % 4);
        }
        EXPECT_TRUE(drawsWith(eight));
    }
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

TEST_F(D3D9FixedFunctionProgramTest, AKeyIsGeneratedOnceAndTheCacheEmptiesWithTheDevice) {
    // The count is compared with its value at the start because the cache is reached through free
    // functions and may already hold programs.
    const int32_t before = fixedFunctionProgramCount();
    const FixedFunctionKey key = litKey(1u << kFixedLightDirectional, false, false);
    const FixedFunctionProgram first = getFixedFunctionVertexProgram(key, native);
    const FixedFunctionProgram second = getFixedFunctionVertexProgram(key, native);
    EXPECT_EQ(first.shader, second.shader);
    EXPECT_NE(first.flags & kFragmentFlagNormalMatrix, 0u);
    EXPECT_EQ(fixedFunctionProgramCount(), before + 1);
    // After this the shader pointers in first and second must not be used; only the count is
    // looked at.
    releaseFixedFunctionVertexPrograms();
    EXPECT_EQ(fixedFunctionProgramCount(), 0);
}

// ---- draws through the device ----

struct LitVertex {
    float position[3];
    float normal[3];
    D3DCOLOR color;
};
// drawEmulated copies LitVertex records straight into a chunk laid out for these channels, so the
// struct's members must match them in order and size: 12 bytes, 12 bytes and 4.
constexpr uint32_t kLitChannels =
    (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) | (1u << kVertexChannelColor);
constexpr int32_t kQuadTopology = 2;

// Gives the tests two routes for the same vertices: drawImmediate goes through the native fixed
// function and drawEmulated through a generated vertex program. Comparing screen() after each,
// with a clear in between, measures the emulation against the native result.
class D3D9EmulatedDrawTest : public D3D9DeviceFixture {
protected:
    void SetUp() override {
        // The base set-up has to run first, as the raster state below is created on its device.
        D3D9DeviceFixture::SetUp();
        bindings.bind(kVertexChannelPosition, vertexInputDefaultSlot(kVertexChannelPosition));
        bindings.bind(kVertexChannelNormal, vertexInputDefaultSlot(kVertexChannelNormal));
        bindings.bind(kVertexChannelColor, vertexInputDefaultSlot(kVertexChannelColor));
        RasterStateDesc bothFaces;
        bothFaces.cullMode = 0;
        device->setRasterState(device->createRasterState(bothFaces));
    }

    // A grid of quads 5 units ahead, facing the eye.
    std::vector<LitVertex> quads() const {
        // Sixteen cells of 2 by 1.5 units, 64 vertices: the last column starts at x 2 and ends at
        // 4, the last row starts at y 1.5 and ends at 3. The corners go round each quad, the order
        // that both drawing routes expect.
        std::vector<LitVertex> vertices;
        constexpr int kCells = 4;
        for (int y = 0; y < kCells; ++y) {
            for (int x = 0; x < kCells; ++x) {
                const float x0 = -4.0f + 2.0f * x;
                const float y0 = -3.0f + 1.5f * y;
                for (const auto& [dx, dy] : {std::pair{0.0f, 0.0f}, std::pair{2.0f, 0.0f},
                                             std::pair{2.0f, 1.5f}, std::pair{0.0f, 1.5f}}) {
                    vertices.push_back({{x0 + dx, y0 + dy, -5.0f}, {0.0f, 0.0f, 1.0f}, 0xFFFFFFFFu});
                }
            }
        }
        return vertices;
    }

    void drawImmediate(const std::vector<LitVertex>& vertices) {
        device->beginFrame();
        device->immediateBegin(kD3D9ImmediateQuadKind);
        for (const LitVertex& v : vertices) {
            // Normal and colour are current values that the next vertex picks up, so they must be
            // set before it. The vertex's own colour is not read here: white is passed, equal to
            // what quads() stores, and any other stored colour would reach only drawEmulated.
            device->immediateNormal(v.normal[0], v.normal[1], v.normal[2]);
            device->immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
            device->immediateVertex(v.position[0], v.position[1], v.position[2]);
        }
        device->immediateEnd();
        device->endFrame();
    }

    void drawEmulated(const std::vector<LitVertex>& vertices) {
        device->beginFrame();
        DynamicVertexBuffer* dynamic = device->getDynamicVertexBuffer();
        void* data = nullptr;
        uint16_t* indices = nullptr;
        const auto count = static_cast<uint32_t>(vertices.size());
        // Asks for no indices, so the vertices are taken four at a time in the order given. The
        // chunk is filled, released with the count really written, and only then drawn.
        // ASSERT_TRUE returns from the enclosing function, which is why this helper must return
        // void.
        ASSERT_TRUE(dynamic->getChunk(kLitChannels, count, 0, kQuadTopology, &data, &indices));
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(LitVertex));
        dynamic->releaseChunk(count, 0);
        dynamic->drawChunk(bindings);
        device->endFrame();
    }

    std::vector<uint8_t> screen() {
        std::vector<uint8_t> pixels(static_cast<size_t>(kWindowWidth) * kWindowHeight * 4);
        EXPECT_TRUE(device->readPixels(0, 0, kWindowWidth, kWindowHeight, pixels.data()));
        return pixels;
    }

    // Black matters to the fog test, which counts each pixel with some colour as covered. Clearing
    // between the two draws also keeps the first image from standing in for the second.
    void clearScreen() { device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0); }

    VertexInputBindings bindings;
};

void setUpLitScene(D3D9GraphicsDevice& device) {
    Matrix4x4 projection;
    projection.setPerspective(90.0f, 160.0f / 120.0f, 1.0f, 20.0f);
    device.setProjectionMatrix(projection);
    Matrix4x4 view;
    view.setIdentity();
    device.setViewMatrix(view);
    device.setFixedFunctionLighting(true, true, kFixedColorMaterialNone);
    device.setMaterial(ColorRGBA{0.4f, 0.4f, 0.4f, 1.0f}, ColorRGBA{0.8f, 0.7f, 0.5f, 1.0f},
                       ColorRGBA{0.6f, 0.6f, 0.6f, 1.0f}, ColorRGBA{0.05f, 0.0f, 0.05f, 0.0f}, 0.2f);
    device.setAmbient(ColorRGBA{0.2f, 0.25f, 0.3f, 1.0f});
    DeviceLightRecord directional{};
    directional.type = kFixedLightDirectional;
    directional.position = {0.3f, -0.4f, -1.0f};
    directional.color = {0.5f, 0.45f, 0.4f, 1.0f};
    device.setLight(0, directional);
    DeviceLightRecord point{};
    point.type = kFixedLightPoint;
    point.position = {1.0f, 0.5f, -3.0f};
    point.color = {0.6f, 0.7f, 0.9f, 1.0f};
    point.range = 100.0f;
    point.quadraticAttenuation = 0.15f;
    device.setLight(1, point);
    DeviceLightRecord second{};
    // With two lights of one kind the emulated loop has to step on to the second light's
    // registers, which a single point light would not exercise.
    second.type = kFixedLightPoint;
    second.position = {-2.0f, -1.0f, -4.0f};
    second.color = {0.3f, 0.2f, 0.1f, 1.0f};
    second.range = 100.0f;
    second.quadraticAttenuation = 0.3f;
    device.setLight(2, second);
    // Lights 0 to 2 are set above, so 3 is the first index not in use.
    device.disableLights(3);
}

struct FogModeCase {
    const char* name;
    int32_t mode;
};

class D3D9EmulatedFogDrawTest : public D3D9EmulatedDrawTest,
                                public testing::WithParamInterface<FogModeCase> {};

TEST_P(D3D9EmulatedFogDrawTest, TheEmulationDrawsTheNativeFixedFunctionsPixels) {
    setUpLitScene(*device);
    FogRecord fog;
    fog.mode = GetParam().mode;
    fog.color = {0.3f, 0.4f, 0.6f, 1.0f};
    // The whole grid lies at eye depth 5, so the lit colour keeps (12 - 5) / (12 - 2) = 0.7 of its
    // weight in linear mode, exp(-0.75), about 0.47, in exponential mode and exp(-0.5625), about
    // 0.57, in squared mode. The modes therefore give clearly different pictures.
    fog.start = 2.0f;
    fog.end = 12.0f;
    fog.density = 0.15f;
    device->enableFog(fog);
    const std::vector<LitVertex> vertices = quads();
    clearScreen();
    drawImmediate(vertices);
    const std::vector<uint8_t> nativePixels = screen();
    clearScreen();
    // Taken after the native draw, so the increase of one checked below is due to drawEmulated
    // alone. Drawing this state through the emulation any earlier in the test would put the
    // program in the cache and break that count.
    const int32_t programsBefore = fixedFunctionProgramCount();
    drawEmulated(vertices);
    const std::vector<uint8_t> emulatedPixels = screen();
    // The emulation made its program and left it in force.
    EXPECT_EQ(fixedFunctionProgramCount(), programsBefore + 1);
    EXPECT_NE(native->vertexShader(), nullptr);
    int worst = 0;
    size_t lit = 0;
    for (size_t i = 0; i < nativePixels.size(); i += 4) {
        // Only red, green and blue are compared; alpha is left out.
        for (size_t c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(static_cast<int>(nativePixels[i + c]) -
                                             static_cast<int>(emulatedPixels[i + c])));
        }
        // The conditional covers the whole "or" expression, so each pixel adds 1 or 0. Fog tints
        // drawn pixels only, so the background stays black and is not counted.
        lit += nativePixels[i] > 0 || nativePixels[i + 1] > 0 || nativePixels[i + 2] > 0 ? 1 : 0;
    }
    EXPECT_LE(worst, 2) << GetParam().name;
    // The grid spans x -4..4 and y -3..3 at depth 5: 0.6 of the screen each way under the projection.
    const double covered = 0.6 * kWindowWidth * 0.6 * kWindowHeight;
    // Two black images would pass the comparison above, so the covered area is checked too. For a
    // 160 by 120 window that is 96 * 72 = 6912 pixels, give or take 168, half the rectangle's
    // perimeter, which leaves room for edge pixels.
    EXPECT_NEAR(static_cast<double>(lit), covered, 0.6 * (kWindowWidth + kWindowHeight));
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, D3D9EmulatedFogDrawTest,
                         testing::Values(FogModeCase{"none", 0}, FogModeCase{"linear", 1},
                                         FogModeCase{"exponential", 2}, FogModeCase{"exponentialSquared", 3}),
                         [](const testing::TestParamInfo<FogModeCase>& info) {
                             // This becomes part of the test's name, so the case names must be
                             // unique and made of letters and digits, without spaces.
                             return std::string(info.param.name);
                         });

TEST_F(D3D9EmulatedDrawTest, AnUnlitProgramUploadsNoNormalMatrix) {
    const std::vector<LitVertex> vertices = quads();
    device->setFixedFunctionLighting(false, false, kFixedColorMaterialNone);
    record();
    drawEmulated(vertices);
    for (const std::vector<uint32_t>& call : recorded(D3D9Call::SetVertexShaderConstantF)) {
        const uint32_t first = call[0];
        const uint32_t end = call[0] + call[1];
        // Each recorded call starts with its first register and the register count, so end is
        // exclusive and this is an overlap test of two half-open ranges: a write that stops just
        // before the normal matrix passes, while one that touches any of its three rows fails.
        EXPECT_FALSE(first < kFixedRegisterNormalMatrix + 3 && end > kFixedRegisterNormalMatrix)
            << "registers " << first << " to " << end;
    }
    // The lit draw is the counterpart: it shows that the recording does catch the normal matrix
    // upload, so the silence of the unlit draw means something.
    setUpLitScene(*device);
    record();
    drawEmulated(vertices);
    bool normalMatrix = false;
    for (const std::vector<uint32_t>& call : recorded(D3D9Call::SetVertexShaderConstantF)) {
        normalMatrix = normalMatrix || (call[0] <= kFixedRegisterNormalMatrix &&
                                        call[0] + call[1] > kFixedRegisterNormalMatrix);
    }
    EXPECT_TRUE(normalMatrix);
}

struct TexturedVertex {
    // The emulated draw writes these records directly into the chunk, so position and coordinate
    // must follow the order of its channels.
    float position[3];
    float uv[2];
};

TEST_F(D3D9EmulatedDrawTest, ATexturedQuadWithATranslatedTextureMatrixMatchesTheNativeFixedFunction) {
    // A 4 x 4 texture of distinct texels, point-sampled and clamped.
    const TextureId id = device->createTextureId();
    std::vector<uint8_t> texels(4 * 4 * 4);
    for (size_t i = 0; i < 16; ++i) {
        // Red climbs by 16 from texel to texel, far beyond the tolerance of 2, so sampling a
        // neighbouring texel cannot pass as rounding. Texel 1, for example, is 24, 238, 200.
        texels[i * 4] = static_cast<uint8_t>(16 * i + 8);
        texels[i * 4 + 1] = static_cast<uint8_t>(250 - 12 * i);
        texels[i * 4 + 2] = static_cast<uint8_t>(i % 2 == 0 ? 40 : 200);
        texels[i * 4 + 3] = 255;
    }
    device->uploadTexture2D(id, 2, texels.data(), static_cast<int32_t>(texels.size()), 4, 4,
                            kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    constexpr int32_t kFilterPoint = 0;
    // The shift makes u run from 0.25 to 1.25. Clamping holds the last column beyond 1, so the
    // quad shows columns 1, 2, 3 and 3 again, where wrapping would bring back column 0.
    constexpr int32_t kWrapClamp = 1;
    constexpr int32_t kPixelKind = 2;
    device->setTextureParams(id, 2, kFilterPoint, kWrapClamp, 1, false, 0);
    device->setTexture(kPixelKind, 0, 0, id, 2, 0.0f);
    // The texture moved by a quarter along u: the two-component transform with its translation.
    Matrix4x4 shift;
    shift.setIdentity();
    shift.m[12] = 0.25f;
    device->setTextureTransform(0, 2, kTexGenNone, false, shift);
    device->setFixedFunctionLighting(false, false, kFixedColorMaterialNone);
    // Each row is x, y, u, v, going round the quad from its top left corner. Both draws take their
    // vertices from this table, so they differ only in the route.
    const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
    clearScreen();
    device->beginFrame();
    device->immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device->immediateBegin(kD3D9ImmediateQuadKind);
    for (const auto& corner : corners) {
        device->immediateTexCoordAll(corner[2], corner[3], 0.0f);
        device->immediateVertex(corner[0], corner[1], 0.5f);
    }
    device->immediateEnd();
    device->endFrame();
    const std::vector<uint8_t> nativePixels = screen();
    clearScreen();
    device->beginFrame();
    DynamicVertexBuffer* dynamic = device->getDynamicVertexBuffer();
    void* data = nullptr;
    uint16_t* indices = nullptr;
    // There is no colour channel here, while the immediate draw sets white; the images can match
    // only if the missing colour counts as white.
    const uint32_t channels = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0);
    ASSERT_TRUE(dynamic->getChunk(channels, 4, 0, kQuadTopology, &data, &indices));
    auto* vertices = static_cast<TexturedVertex*>(data);
    for (int i = 0; i < 4; ++i) {
        vertices[i] = TexturedVertex{{corners[i][0], corners[i][1], 0.5f}, {corners[i][2], corners[i][3]}};
    }
    dynamic->releaseChunk(4, 0);
    VertexInputBindings textured;
    textured.bind(kVertexChannelPosition, vertexInputDefaultSlot(kVertexChannelPosition));
    textured.bind(kVertexChannelTexCoord0, vertexInputDefaultSlot(kVertexChannelTexCoord0));
    dynamic->drawChunk(textured);
    device->endFrame();
    const std::vector<uint8_t> emulatedPixels = screen();
    device->deleteTexture(id);
    // The shifted texture shows texel column 1 at the left edge (u 0.25) in both.
    const size_t left = (static_cast<size_t>(kWindowHeight - 15) * kWindowWidth + 5) * 4;
    EXPECT_EQ(nativePixels[left], texels[4]);
    int worst = 0;
    for (size_t i = 0; i < nativePixels.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(static_cast<int>(nativePixels[i + c]) -
                                             static_cast<int>(emulatedPixels[i + c])));
        }
    }
    EXPECT_LE(worst, 2);
}

TEST_F(D3D9EmulatedDrawTest, ABoundVertexProgramKeepsTheTransformsMaterialAndShaderToItself) {
    setUpLitScene(*device);
    const std::vector<LitVertex> vertices = quads();
    // The native fixed function's pending defaults go with a first draw.
    drawImmediate(vertices);
    D3D9VertexProgram vertex{String("vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n")};
    ASSERT_FALSE(vertex.failed);
    GpuProgramParameters parameters;
    // Only the vertex stage is filled; the entries not listed are null, so no pixel program is
    // bound.
    GpuProgram* programs[kShaderStageCount] = {nullptr, &vertex};
    const GpuProgramParameters* tables[kShaderStageCount] = {nullptr, &parameters};
    const uint8_t* values[kShaderStageCount] = {};
    device->setGpuPrograms(programs, tables, values);
    IDirect3DVertexShader9* bound = native->vertexShader();
    ASSERT_NE(bound, nullptr);
    const int32_t programsBefore = fixedFunctionProgramCount();
    for (const bool immediate : {true, false}) {
        record();
        if (immediate) {
            drawImmediate(vertices);
        } else {
            drawEmulated(vertices);
        }
        EXPECT_TRUE(recorded(D3D9Call::SetMaterial).empty()) << immediate;
        EXPECT_TRUE(recorded(D3D9Call::SetVertexShader).empty()) << immediate;
        // Other transforms may still be sent; only the world transform is ruled out while the
        // program is bound.
        for (const std::vector<uint32_t>& call : recorded(D3D9Call::SetTransform)) {
            EXPECT_NE(call[0], D3DTS_WORLD) << immediate;
        }
        EXPECT_EQ(native->vertexShader(), bound);
    }
    // Neither route generated an emulated program, not even one that was left unbound.
    EXPECT_EQ(fixedFunctionProgramCount(), programsBefore);
    GpuProgram* none[kShaderStageCount] = {};
    const GpuProgramParameters* noTables[kShaderStageCount] = {};
    // The program and its table are locals of this test, so they are unbound before they go out of
    // scope.
    device->setGpuPrograms(none, noTables, values);
}

} // namespace fixed_function_programs

} // namespace vireo
