// The Direct3D 9 host layer's vertex and pixel programs on the real Mesa: a model 2 pair draws a triangle
// whose pixels are what its float, integer and boolean constants give (worked out by the test); a model 3
// pair samples a texture; a program with the fixed function on the other stage; an unchanged pair links
// once; the recorded fog states fog a model 2 pixel program (on the depth under an orthographic projection);
// depth textures sampled by a pixel program (shadow maps compared, readable depth read); streams the caps or
// the translator refuse answer D3DERR_INVALIDCALL; the device's references to the programs it has set; a lit,
// two-stage textured, fogged draw through a model 1.1 pixel program without a vertex program against the same
// draw through the fixed-function texture stages; a frame of program draws replayed sends fewer native calls
// the second time (the registers that changed alone) and draws the same image.
#include "host/d3d9/D3D9ShaderAssembler.h"
#include "support/D3D9HostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

using namespace host;

struct ProgramVertex {
    float x, y, z;
    float u, v;
};

constexpr D3DVERTEXELEMENT9 kProgramElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {kD3DDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};

std::vector<uint32_t> assembleProgram(const std::string& text) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    std::vector<uint32_t> tokens;
    if (D3DXAssembleShader(text.data(), static_cast<uint32_t>(text.size()), nullptr, nullptr, 0, &code,
                           &errors) == D3D_OK) {
        const auto* words = static_cast<const uint32_t*>(code->GetBufferPointer());
        tokens.assign(words, words + code->GetBufferSize() / 4);
        code->Release();
    } else if (errors != nullptr) {
        ADD_FAILURE() << text << "\n" << static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    return tokens;
}

uint8_t unitToByte(float value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// The channel of an ARGB word (0 blue .. 3 alpha).
int channel(uint32_t argb, int index) {
    return static_cast<int>((argb >> (8 * index)) & 0xFFu);
}

class D3D9ProgramDrawingTest : public D3D9HostFixture {
protected:
    void SetUp() override {
        D3D9HostFixture::SetUp();
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(runtime, nullptr);
        D3DPRESENT_PARAMETERS parameters = windowedParameters();
        ASSERT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &parameters, &device),
                  D3D_OK);
        ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &backBuffer), D3D_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(kProgramElements, &declaration), D3D_OK);
        ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0),
                  D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
    void TearDown() override {
        if (device != nullptr) {
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            device->SetTexture(0, nullptr);
            device->EndScene();
        }
        for (D3D9Unknown* object :
             {static_cast<D3D9Unknown*>(vertexShader), static_cast<D3D9Unknown*>(pixelShader),
              static_cast<D3D9Unknown*>(declaration), static_cast<D3D9Unknown*>(backBuffer),
              static_cast<D3D9Unknown*>(device), static_cast<D3D9Unknown*>(runtime)}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        D3D9HostFixture::TearDown();
    }

    void makePair(const std::string& vertexText, const std::string& pixelText) {
        const std::vector<uint32_t> vertexTokens = assembleProgram(vertexText);
        const std::vector<uint32_t> pixelTokens = assembleProgram(pixelText);
        ASSERT_FALSE(vertexTokens.empty());
        ASSERT_FALSE(pixelTokens.empty());
        ASSERT_EQ(device->CreateVertexShader(vertexTokens.data(), &vertexShader), D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(pixelTokens.data(), &pixelShader), D3D_OK);
        ASSERT_EQ(device->SetVertexShader(vertexShader), D3D_OK);
        ASSERT_EQ(device->SetPixelShader(pixelShader), D3D_OK);
    }

    std::vector<uint32_t> readBack() {
        EXPECT_EQ(device->EndScene(), D3D_OK);
        std::vector<uint32_t> pixels = readBackTarget(device, backBuffer);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        return pixels;
    }

    uint32_t pixel(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) const {
        return pixels[static_cast<size_t>(y) * kWindowWidth + x];
    }

    // The whole screen, texture coordinates (0, 0) at the top left to (1, 1) at the bottom right.
    void drawScreenQuad() {
        const ProgramVertex quad[4] = {{-1.0f, 1.0f, 0.5f, 0.0f, 0.0f},
                                       {1.0f, 1.0f, 0.5f, 1.0f, 0.0f},
                                       {-1.0f, -1.0f, 0.5f, 0.0f, 1.0f},
                                       {1.0f, -1.0f, 0.5f, 1.0f, 1.0f}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ProgramVertex)), D3D_OK);
    }

    IDirect3D9* runtime = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
};

// The vertex program places v0 through the matrix in c0..c3, hands c4 on as t0 and sums c5 i0.x times
// (plus c7 when b0 holds) into t1; the pixel program gives t0 x c1 + c0 + t1.
const char* const kModel2Vertex = "vs_2_0\n"
                                  "dcl_position v0\n"
                                  "m4x4 oPos, v0, c0\n"
                                  "mov oT0, c4\n"
                                  "mov r0, c6\n"
                                  "rep i0\n"
                                  "add r0, r0, c5\n"
                                  "endrep\n"
                                  "if b0\n"
                                  "add r0, r0, c7\n"
                                  "endif\n"
                                  "mov oT1, r0\n";
const char* const kModel2Pixel = "ps_2_0\n"
                                 "dcl t0\n"
                                 "dcl t1\n"
                                 "mad r0, t0, c1, c0\n"
                                 "add r0, r0, t1\n"
                                 "mov oC0, r0\n";

TEST_F(D3D9ProgramDrawingTest, AModelTwoPairDrawsWhatItsConstantsGive) {
    makePair(kModel2Vertex, kModel2Pixel);
    // Rows of the matrix: x halved and moved left by a half, so the quad covers the left half of the
    // screen's width from -1 to 0.
    const float matrix[16] = {0.5f, 0, 0, -0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(device->SetVertexShaderConstantF(0, matrix, 4), D3D_OK);
    const float c4[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    const float c5[4] = {0.05f, 0.1f, 0.0f, 0.0f};
    const float c6[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float c7[4] = {0.0f, 0.0f, 0.125f, 0.0f};
    ASSERT_EQ(device->SetVertexShaderConstantF(4, c4, 1), D3D_OK);
    ASSERT_EQ(device->SetVertexShaderConstantF(5, c5, 1), D3D_OK);
    ASSERT_EQ(device->SetVertexShaderConstantF(6, c6, 1), D3D_OK);
    ASSERT_EQ(device->SetVertexShaderConstantF(7, c7, 1), D3D_OK);
    const int32_t i0[4] = {3, 0, 1, 0};
    ASSERT_EQ(device->SetVertexShaderConstantI(0, i0, 1), D3D_OK);
    const float p0[4] = {0.1f, 0.2f, 0.05f, 1.0f};
    const float p1[4] = {0.8f, 0.4f, 0.5f, 1.0f};
    ASSERT_EQ(device->SetPixelShaderConstantF(0, p0, 1), D3D_OK);
    ASSERT_EQ(device->SetPixelShaderConstantF(1, p1, 1), D3D_OK);

    for (const int32_t b0 : {0, 1}) {
        ASSERT_EQ(device->SetVertexShaderConstantB(0, &b0, 1), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
        drawScreenQuad();
        const std::vector<uint32_t> pixels = readBack();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kWindowWidth) * kWindowHeight);
        // red, green, blue of t0 x c1 + c0 + i0.x x c5 (+ c7).
        float expected[3];
        for (int c = 0; c < 3; ++c) {
            expected[c] =
                c4[c] * p1[c] + p0[c] + static_cast<float>(i0[0]) * c5[c] + (b0 != 0 ? c7[c] : 0.0f);
        }
        const uint32_t inside = pixel(pixels, 40, 60);
        EXPECT_NEAR(channel(inside, 2), unitToByte(expected[0]), 1) << "b0 " << b0;
        EXPECT_NEAR(channel(inside, 1), unitToByte(expected[1]), 1) << "b0 " << b0;
        EXPECT_NEAR(channel(inside, 0), unitToByte(expected[2]), 1) << "b0 " << b0;
        // The right half stays as cleared.
        EXPECT_EQ(pixel(pixels, 120, 60) & 0xFFFFFFu, 0u);
        // The edge at x = 0 in clip space: column 79 is drawn and column 80 is not, as the fixed function
        // places it.
        EXPECT_NE(pixel(pixels, 79, 60) & 0xFFFFFFu, 0u);
        EXPECT_EQ(pixel(pixels, 80, 60) & 0xFFFFFFu, 0u);
    }
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

TEST_F(D3D9ProgramDrawingTest, AFrameReplayedSendsFewerNativeCallsAndDrawsTheSameImage) {
    makePair(kModel2Vertex, kModel2Pixel);
    // The matrix's rows: the first draw covers the left half; the second changes the y row (c1) alone, so
    // that it covers the left half's bottom half, and its colour (c4): the registers from c1 on change.
    const float matrix[16] = {0.5f, 0, 0, -0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float squeezedRow[4] = {0.0f, 0.5f, 0.0f, -0.5f};
    const float firstColour[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    const float secondColour[4] = {0.125f, 0.75f, 0.25f, 1.0f};
    const float c5[4] = {0.05f, 0.1f, 0.0f, 0.0f};
    const float zero[4] = {};
    ASSERT_EQ(device->SetVertexShaderConstantF(5, c5, 1), D3D_OK);
    ASSERT_EQ(device->SetVertexShaderConstantF(6, zero, 1), D3D_OK);
    ASSERT_EQ(device->SetVertexShaderConstantF(7, zero, 1), D3D_OK);
    const int32_t i0[4] = {3, 0, 1, 0};
    ASSERT_EQ(device->SetVertexShaderConstantI(0, i0, 1), D3D_OK);
    const int32_t b0 = 0;
    ASSERT_EQ(device->SetVertexShaderConstantB(0, &b0, 1), D3D_OK);
    const float p0[4] = {0.1f, 0.2f, 0.05f, 1.0f};
    const float p1[4] = {0.8f, 0.4f, 0.5f, 1.0f};
    ASSERT_EQ(device->SetPixelShaderConstantF(0, p0, 1), D3D_OK);
    ASSERT_EQ(device->SetPixelShaderConstantF(1, p1, 1), D3D_OK);
    const auto drawFrame = [&](uint64_t* calls) {
        const uint64_t before = d3d9GlCallCount();
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
        EXPECT_EQ(device->SetVertexShaderConstantF(0, matrix, 4), D3D_OK);
        EXPECT_EQ(device->SetVertexShaderConstantF(4, firstColour, 1), D3D_OK);
        drawScreenQuad();
        EXPECT_EQ(device->SetVertexShaderConstantF(1, squeezedRow, 1), D3D_OK);
        EXPECT_EQ(device->SetVertexShaderConstantF(4, secondColour, 1), D3D_OK);
        drawScreenQuad();
        std::vector<uint32_t> pixels = readBack();
        *calls = d3d9GlCallCount() - before;
        return pixels;
    };
    uint64_t firstCalls = 0;
    uint64_t secondCalls = 0;
    const std::vector<uint32_t> first = drawFrame(&firstCalls);
    const std::vector<uint32_t> second = drawFrame(&secondCalls);
    ASSERT_EQ(first.size(), static_cast<size_t>(kWindowWidth) * kWindowHeight);
    EXPECT_TRUE(first == second);
    EXPECT_LT(secondCalls, firstCalls);
    // Each draw's colour, t0 x c1 + c0 + i0.x x c5, where it alone covers the screen.
    for (const auto& [colour, y] : {std::pair{firstColour, 20u}, std::pair{secondColour, 100u}}) {
        const uint32_t drawn = pixel(second, 40, y);
        for (int c = 0; c < 3; ++c) {
            const float expected = colour[c] * p1[c] + p0[c] + static_cast<float>(i0[0]) * c5[c];
            EXPECT_NEAR(channel(drawn, 2 - c), unitToByte(expected), 1) << "row " << y << " channel " << c;
        }
    }
    EXPECT_EQ(pixel(second, 120, 60) & 0xFFFFFFu, 0u);
}

TEST_F(D3D9ProgramDrawingTest, AnUnchangedPairIsLinkedOnce) {
    makePair(kModel2Vertex, kModel2Pixel);
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(device->SetVertexShaderConstantF(0, matrix, 4), D3D_OK);
    const uint64_t before = d3d9LinkedProgramCount();
    drawScreenQuad();
    drawScreenQuad();
    // Setting the same programs again, and changing constants, links nothing.
    ASSERT_EQ(device->SetVertexShader(vertexShader), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(pixelShader), D3D_OK);
    const float c4[4] = {1, 0, 0, 1};
    ASSERT_EQ(device->SetVertexShaderConstantF(4, c4, 1), D3D_OK);
    drawScreenQuad();
    EXPECT_EQ(d3d9LinkedProgramCount(), before + 1);
    // Back to the pair after a draw by the fixed function: still linked.
    ASSERT_EQ(device->SetVertexShader(nullptr), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(nullptr), D3D_OK);
    drawScreenQuad();
    ASSERT_EQ(device->SetVertexShader(vertexShader), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(pixelShader), D3D_OK);
    drawScreenQuad();
    EXPECT_EQ(d3d9LinkedProgramCount(), before + 1);
    // Another pair links once more.
    ASSERT_EQ(device->SetPixelShader(nullptr), D3D_OK);
    drawScreenQuad();
    drawScreenQuad();
    EXPECT_EQ(d3d9LinkedProgramCount(), before + 2);
}

TEST_F(D3D9ProgramDrawingTest, AModelThreePairSamplesATexture) {
    // A 2 x 2 texture of four colours; the pixel program scales the texel by c2 and adds c3.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    const uint32_t texels[4] = {0xFFC02010u, 0xFF20C040u, 0xFF4080F0u, 0xFFF0F020u};
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (uint32_t y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        row[0] = texels[y * 2];
        row[1] = texels[y * 2 + 1];
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    makePair("vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord2 o3\n"
             "mov o0, v0\nmov o3, v1\n",
             "ps_3_0\ndcl_texcoord2 v0.xy\ndcl_2d s0\ntexld r0, v0, s0\nmad oC0, r0, c2, c3\n");
    const float scale[4] = {0.5f, 1.0f, 0.25f, 1.0f};
    const float offset[4] = {0.25f, 0.0f, 0.5f, 0.0f};
    ASSERT_EQ(device->SetPixelShaderConstantF(2, scale, 1), D3D_OK);
    ASSERT_EQ(device->SetPixelShaderConstantF(3, offset, 1), D3D_OK);
    drawScreenQuad();
    const std::vector<uint32_t> pixels = readBack();
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 2; ++x) {
            const uint32_t texel = texels[y * 2 + x];
            const uint32_t got = pixel(pixels, x * 80 + 40, y * 60 + 30);
            for (int c = 0; c < 3; ++c) {
                // Channels red (2), green (1), blue (0) against the scale and offset's x, y, z.
                const int component = 2 - c;
                const float value =
                    static_cast<float>(channel(texel, c)) / 255.0f * scale[component] + offset[component];
                EXPECT_NEAR(channel(got, c), unitToByte(value), 1) << "texel " << x << ", " << y;
            }
        }
    }
    texture->Release();
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

TEST_F(D3D9ProgramDrawingTest, AProgramDrawsWithTheFixedFunctionOnTheOtherStage) {
    // A vertex program alone: its first colour reaches the texture stages (no texture: the colour).
    const std::vector<uint32_t> vertexTokens =
        assembleProgram("vs_2_0\ndcl_position v0\nmov oPos, v0\nmov oD0, c0\n");
    ASSERT_EQ(device->CreateVertexShader(vertexTokens.data(), &vertexShader), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(vertexShader), D3D_OK);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_EQ(device->SetVertexShaderConstantF(0, colour, 1), D3D_OK);
    drawScreenQuad();
    std::vector<uint32_t> pixels = readBack();
    uint32_t got = pixel(pixels, 80, 60);
    EXPECT_NEAR(channel(got, 2), unitToByte(colour[0]), 1);
    EXPECT_NEAR(channel(got, 1), unitToByte(colour[1]), 1);
    EXPECT_NEAR(channel(got, 0), unitToByte(colour[2]), 1);
    // A pixel program alone: the layer places the vertices and hands the texture coordinates on, so the
    // program sees t0 run across the screen.
    ASSERT_EQ(device->SetVertexShader(nullptr), D3D_OK);
    const std::vector<uint32_t> pixelTokens = assembleProgram("ps_2_0\ndcl t0\nmov oC0, t0\n");
    ASSERT_EQ(device->CreatePixelShader(pixelTokens.data(), &pixelShader), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(pixelShader), D3D_OK);
    drawScreenQuad();
    pixels = readBack();
    // Pixel (x, y) has its centre at u = (x + 0.5) / 160, v = (y + 0.5) / 120.
    for (const uint32_t x : {10u, 100u}) {
        for (const uint32_t y : {20u, 90u}) {
            got = pixel(pixels, x, y);
            EXPECT_NEAR(channel(got, 2), unitToByte((static_cast<float>(x) + 0.5f) / 160.0f), 1);
            EXPECT_NEAR(channel(got, 1), unitToByte((static_cast<float>(y) + 0.5f) / 120.0f), 1);
            EXPECT_EQ(channel(got, 0), 0);
        }
    }
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

TEST_F(D3D9ProgramDrawingTest,
       AModelTwoPixelProgramIsFoggedByTheRecordedFogStatesOnTheDepthTheProjectionGives) {
    // Positions scaled by c9 (w = 2: the eye depth the fog reads), the fog factor c8.x handed on.
    makePair("vs_2_0\ndcl_position v0\nmul oPos, v0, c9\nmov oFog, c8.x\n", "ps_2_0\nmov oC0, c0\n");
    const float scale[4] = {2.0f, 2.0f, 2.0f, 2.0f};
    const float vertexFog[4] = {0.25f, 0.0f, 0.0f, 0.0f};
    const float colour[4] = {0.9f, 0.5f, 0.1f, 1.0f};
    ASSERT_EQ(device->SetVertexShaderConstantF(9, scale, 1), D3D_OK);
    ASSERT_EQ(device->SetVertexShaderConstantF(8, vertexFog, 1), D3D_OK);
    ASSERT_EQ(device->SetPixelShaderConstantF(0, colour, 1), D3D_OK);
    const float start = 1.0f;
    const float end = 5.0f;
    const float density = 0.3f;
    const float depth = 2.0f;
    auto bits = [](float value) {
        uint32_t word = 0;
        std::memcpy(&word, &value, sizeof(word));
        return word;
    };
    // Table fog reads the clip w under a projection transform that puts the depth in w (_34 = 1).
    D3DMATRIX perspective{};
    perspective.m[0][0] = perspective.m[1][1] = perspective.m[2][2] = perspective.m[2][3] = 1.0f;
    ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &perspective), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGCOLOR, 0xFF336699u), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGSTART, bits(start)), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGEND, bits(end)), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGDENSITY, bits(density)), D3D_OK);
    struct Case {
        const char* name;
        uint32_t enable;
        uint32_t tableMode;
        float factor;
    };
    const Case cases[] = {
        {"no fog", 0, D3DFOG_NONE, 1.0f},
        {"the vertex program's fog", 1, D3DFOG_NONE, vertexFog[0]},
        {"linear on the depth", 1, D3DFOG_LINEAR, (end - depth) / (end - start)},
        {"exponential on the depth", 1, D3DFOG_EXP, std::exp(-density * depth)},
        {"exponential squared on the depth", 1, D3DFOG_EXP2,
         std::exp(-(density * depth) * (density * depth))},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(device->SetRenderState(D3DRS_FOGENABLE, c.enable), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_FOGTABLEMODE, c.tableMode), D3D_OK);
        drawScreenQuad();
        const std::vector<uint32_t> pixels = readBack();
        const uint32_t got = pixel(pixels, 80, 60);
        // 0x33, 0x66, 0x99 are 0.2, 0.4 and 0.6 of 255.
        const float fog[3] = {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f};
        for (int k = 0; k < 3; ++k) {
            const float expected = fog[k] + c.factor * (colour[k] - fog[k]);
            EXPECT_NEAR(channel(got, 2 - k), unitToByte(expected), 1) << c.name << " channel " << k;
        }
    }
    // Under an orthographic projection transform (w 1 throughout, _34 = 0) table fog reads the depth, 0.5
    // here (z 1 over w 2), against fog from 0 to 0.8.
    D3DMATRIX orthographic{};
    orthographic.m[0][0] = orthographic.m[1][1] = orthographic.m[2][2] = orthographic.m[3][3] = 1.0f;
    ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &orthographic), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGSTART, bits(0.0f)), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGEND, bits(0.8f)), D3D_OK);
    const Case orthographicCases[] = {
        {"linear on the orthographic depth", 1, D3DFOG_LINEAR, (0.8f - 0.5f) / 0.8f},
        {"exponential on the orthographic depth", 1, D3DFOG_EXP, std::exp(-density * 0.5f)},
    };
    for (const Case& c : orthographicCases) {
        ASSERT_EQ(device->SetRenderState(D3DRS_FOGENABLE, c.enable), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_FOGTABLEMODE, c.tableMode), D3D_OK);
        drawScreenQuad();
        const uint32_t got = pixel(readBack(), 80, 60);
        const float fog[3] = {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f};
        for (int k = 0; k < 3; ++k) {
            const float expected = fog[k] + c.factor * (colour[k] - fog[k]);
            EXPECT_NEAR(channel(got, 2 - k), unitToByte(expected), 1) << c.name << " channel " << k;
        }
    }
}

TEST_F(D3D9ProgramDrawingTest, AShadowMapSampledByAPixelProgramComparesAndReadableDepthReadsTheDepth) {
    makePair("vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nmov oT0, v1\nmov oT0.z, c0.x\n",
             "ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");
    IDirect3DSurface9* noColor = nullptr;
    ASSERT_EQ(
        device->CreateRenderTarget(16, 16, kD3DFormatNULL, D3DMULTISAMPLE_NONE, 0, 0, &noColor, nullptr),
        D3D_OK);
    IDirect3DSurface9* screenDepth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&screenDepth), D3D_OK);
    struct Case {
        D3DFORMAT format;
        float reference;
        uint32_t expected;
    };
    // Every depth texel cleared to 0.5: a shadow map lights what is not farther, readable depth shows it.
    const Case cases[] = {{D3DFMT_D16, 0.3f, 0xFFFFFFu},
                          {D3DFMT_D16, 0.7f, 0x000000u},
                          {D3DFMT_D24S8, 0.45f, 0xFFFFFFu},
                          {kD3DFormatINTZ, 0.7f, 0x808080u}};
    for (const Case& c : cases) {
        IDirect3DTexture9* depth = nullptr;
        ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_DEPTHSTENCIL, c.format, D3DPOOL_DEFAULT, &depth,
                                        nullptr),
                  D3D_OK);
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(depth->GetSurfaceLevel(0, &level), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, noColor), D3D_OK);
        ASSERT_EQ(device->SetDepthStencilSurface(level), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
        ASSERT_EQ(device->SetDepthStencilSurface(screenDepth), D3D_OK);
        ASSERT_EQ(device->SetTexture(0, depth), D3D_OK);
        const float reference[4] = {c.reference, 0.0f, 0.0f, 0.0f};
        ASSERT_EQ(device->SetVertexShaderConstantF(0, reference, 1), D3D_OK);
        drawScreenQuad();
        const uint32_t got = pixel(readBack(), 80, 60) & 0xFFFFFFu;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(channel(got, k), channel(c.expected, k), 1)
                << "format " << c.format << " reference " << c.reference << " channel " << k;
        }
        ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
        level->Release();
        depth->Release();
    }
    screenDepth->Release();
    noColor->Release();
}

TEST_F(D3D9ProgramDrawingTest, StreamsTheCapsOrTheTranslatorRefuseAnswerInvalidCall) {
    struct Case {
        const char* name;
        std::vector<uint32_t> tokens;
        bool pixel;
    };
    const std::vector<uint32_t> vertex = assembleProgram("vs_2_0\ndcl_position v0\nmov oPos, v0\n");
    const std::vector<uint32_t> pixel = assembleProgram("ps_2_0\nmov oC0, c0\n");
    ASSERT_GE(vertex.size(), 4u);
    std::vector<uint32_t> unknownOpcode = vertex;
    unknownOpcode.insert(unknownOpcode.end() - 1, 0x00000777u);
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    std::vector<uint32_t> beyondCaps = vertex;
    beyondCaps[0] = d3dVertexShaderVersion(((caps.VertexShaderVersion >> 8) & 0xFF) + 1, 0);
    const Case cases[] = {
        {"a pixel stream as a vertex program", pixel, false},
        {"a vertex stream as a pixel program", vertex, true},
        {"an opcode the translator does not know", unknownOpcode, false},
        {"a model above the caps'", beyondCaps, false},
    };
    for (const Case& c : cases) {
        const uint64_t refused = d3d9RefusedCallTotal();
        if (c.pixel) {
            IDirect3DPixelShader9* made = reinterpret_cast<IDirect3DPixelShader9*>(1);
            EXPECT_EQ(device->CreatePixelShader(c.tokens.data(), &made), D3DERR_INVALIDCALL) << c.name;
            EXPECT_EQ(made, nullptr) << c.name;
        } else {
            IDirect3DVertexShader9* made = reinterpret_cast<IDirect3DVertexShader9*>(1);
            EXPECT_EQ(device->CreateVertexShader(c.tokens.data(), &made), D3DERR_INVALIDCALL) << c.name;
            EXPECT_EQ(made, nullptr) << c.name;
        }
        EXPECT_EQ(d3d9RefusedCallTotal(), refused + 1) << c.name;
    }
    // Each call is counted, refused or not.
    ASSERT_EQ(device->CreateVertexShader(vertex.data(), &vertexShader), D3D_OK);
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreateVertexShader), 4u);
}

TEST_F(D3D9ProgramDrawingTest, TheDeviceHoldsAReferenceToTheProgramsItHasSet) {
    const std::vector<uint32_t> vertex = assembleProgram("vs_2_0\ndcl_position v0\nmov oPos, v0\n");
    ASSERT_EQ(device->CreateVertexShader(vertex.data(), &vertexShader), D3D_OK);
    EXPECT_EQ(vertexShader->referenceCount(), 1u);
    ASSERT_EQ(device->SetVertexShader(vertexShader), D3D_OK);
    EXPECT_EQ(vertexShader->referenceCount(), 2u);
    EXPECT_EQ(device->vertexShader(), vertexShader);
    // Released by the caller while set: it lives on until the device lets it go.
    const int32_t live = d3d9LiveObjectCount();
    EXPECT_EQ(vertexShader->Release(), 1u);
    EXPECT_EQ(d3d9LiveObjectCount(), live);
    ASSERT_EQ(device->SetVertexShader(nullptr), D3D_OK);
    EXPECT_EQ(d3d9LiveObjectCount(), live - 1);
    vertexShader = nullptr;
    // A device's reset lets go of the programs set, as of its other state.
    ASSERT_EQ(device->CreateVertexShader(vertex.data(), &vertexShader), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(vertexShader), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    backBuffer->Release();
    backBuffer = nullptr;
    D3DPRESENT_PARAMETERS parameters = windowedParameters();
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->vertexShader(), nullptr);
    EXPECT_EQ(vertexShader->referenceCount(), 1u);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
}

struct LitTexturedVertex {
    float x, y, z;
    float nx, ny, nz;
    float u0, v0;
    float u1, v1;
};

constexpr D3DVERTEXELEMENT9 kLitTexturedElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    {kD3DDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};

D3DMATRIX matrixOf(const float (&rows)[4][4]) {
    D3DMATRIX m{};
    std::memcpy(&m.m[0][0], &rows[0][0], sizeof(m.m));
    return m;
}

uint32_t floatBits(float value) {
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// A 4 x 4 texture whose texels run through colours by their position.
IDirect3DTexture9* makeGradientTexture(IDirect3DDevice9* device, uint32_t seed) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    if (texture == nullptr) {
        return nullptr;
    }
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (uint32_t y = 0; y < 4; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t r = 0x60 + ((x * 37 + seed * 11) & 0x7F);
            const uint32_t g = 0x60 + ((y * 53 + seed * 29) & 0x7F);
            const uint32_t b = 0x60 + (((x + y) * 23 + seed * 7) & 0x7F);
            row[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
}

struct StandInFogCase {
    const char* name;
    uint32_t vertexMode;
    uint32_t tableMode;
};

// Texture transform flags: two coordinates out of the stage's texture matrix.
constexpr uint32_t kTwoTransformedCoordinates = 2;

struct StandInCoordinateCase {
    const char* name;
    uint32_t generation;
    uint32_t transform;
};

// The texture stages' work as a model 1.1 program: the lit colour times both textures, plus the specular.
const char* const kTwoStagePixel = "ps_1_1\n"
                                   "tex t0\n"
                                   "tex t1\n"
                                   "mul r0, v0, t0\n"
                                   "mul r0, r0, t1\n"
                                   "add r0.rgb, r0, v1\n";

TEST_F(D3D9ProgramDrawingTest, APixelProgramWithoutAVertexProgramIsFedAsTheFixedFunctionStagesAre) {
    IDirect3DVertexDeclaration9* litTextured = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(kLitTexturedElements, &litTextured), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(litTextured), D3D_OK);
    IDirect3DTexture9* textures[2] = {makeGradientTexture(device, 1), makeGradientTexture(device, 2)};
    ASSERT_NE(textures[0], nullptr);
    ASSERT_NE(textures[1], nullptr);
    const std::vector<uint32_t> pixelTokens = assembleProgram(kTwoStagePixel);
    ASSERT_FALSE(pixelTokens.empty());
    ASSERT_EQ(device->CreatePixelShader(pixelTokens.data(), &pixelShader), D3D_OK);

    // A quad leaning away from the eye (depth 3 at the bottom to 7 at the top), turned a little about y,
    // under a perspective projection: depth, normals and light directions vary over it.
    const float c = std::cos(0.3f);
    const float s = std::sin(0.3f);
    const D3DMATRIX world = matrixOf(
        {{c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}, {0.0f, 0.0f, 4.0f, 1.0f}});
    const D3DMATRIX view = matrixOf({{1.0f, 0.0f, 0.0f, 0.0f},
                                     {0.0f, 1.0f, 0.0f, 0.0f},
                                     {0.0f, 0.0f, 1.0f, 0.0f},
                                     {0.0f, 0.0f, 1.0f, 1.0f}});
    const float nearZ = 1.0f;
    const float farZ = 12.0f;
    const D3DMATRIX projection = matrixOf({{1.2f, 0.0f, 0.0f, 0.0f},
                                           {0.0f, 1.6f, 0.0f, 0.0f},
                                           {0.0f, 0.0f, farZ / (farZ - nearZ), 1.0f},
                                           {0.0f, 0.0f, -nearZ * farZ / (farZ - nearZ), 0.0f}});
    ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &world), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTS_VIEW, &view), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    D3DLIGHT9 directional{};
    directional.Type = D3DLIGHT_DIRECTIONAL;
    directional.Diffuse = {0.6f, 0.5f, 0.4f, 1.0f};
    directional.Specular = {0.3f, 0.3f, 0.3f, 1.0f};
    directional.Direction = {0.3f, -0.2f, 1.0f};
    D3DLIGHT9 point{};
    point.Type = D3DLIGHT_POINT;
    point.Diffuse = {0.3f, 0.4f, 0.5f, 1.0f};
    point.Specular = {0.9f, 0.8f, 0.7f, 1.0f};
    point.Position = {0.8f, 0.6f, 2.0f};
    point.Range = 100.0f;
    point.Attenuation0 = 0.5f;
    point.Attenuation1 = 0.2f;
    point.Attenuation2 = 0.05f;
    ASSERT_EQ(device->SetLight(0, &directional), D3D_OK);
    ASSERT_EQ(device->SetLight(1, &point), D3D_OK);
    ASSERT_EQ(device->LightEnable(0, 1), D3D_OK);
    ASSERT_EQ(device->LightEnable(1, 1), D3D_OK);
    D3DMATERIAL9 material{};
    material.Diffuse = {0.9f, 0.8f, 0.7f, 1.0f};
    material.Ambient = {0.5f, 0.4f, 0.3f, 1.0f};
    material.Specular = {0.6f, 0.6f, 0.5f, 1.0f};
    material.Emissive = {0.05f, 0.0f, 0.02f, 0.0f};
    material.Power = 12.0f;
    ASSERT_EQ(device->SetMaterial(&material), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_AMBIENT, 0xFF204060u), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, 1), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SPECULARENABLE, 1), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_LOCALVIEWER, 1), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGENABLE, 1), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGCOLOR, 0xFF8899AAu), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGSTART, floatBits(2.0f)), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGEND, floatBits(9.0f)), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGDENSITY, floatBits(0.15f)), D3D_OK);
    // The fixed-function stages doing what the program does: the colour times each stage's texture.
    for (uint32_t stage = 0; stage < 2; ++stage) {
        ASSERT_EQ(device->SetTexture(stage, textures[stage]), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT), D3D_OK);
        ASSERT_EQ(device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3D_OK);
        ASSERT_EQ(device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3D_OK);
    }
    ASSERT_EQ(device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE), D3D_OK);

    // The second set of coordinates runs the other way and twice over (wrapping).
    const LitTexturedVertex quad[4] = {{-2.0f, 2.0f, 2.0f, 0.0f, 0.3f, -1.0f, 0.0f, 0.0f, 2.0f, 2.0f},
                                       {2.0f, 2.0f, 2.0f, 0.2f, 0.3f, -1.0f, 1.0f, 0.0f, 0.0f, 2.0f},
                                       {-2.0f, -2.0f, -2.0f, -0.2f, 0.0f, -1.0f, 0.0f, 1.0f, 2.0f, 0.0f},
                                       {2.0f, -2.0f, -2.0f, 0.0f, 0.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0.0f}};
    const StandInFogCase fogCases[] = {
        {"linear vertex fog", D3DFOG_LINEAR, D3DFOG_NONE},
        {"exponential vertex fog", D3DFOG_EXP, D3DFOG_NONE},
        {"squared exponential table fog", D3DFOG_NONE, D3DFOG_EXP2},
    };
    // The second stage's coordinates: the vertices' own, or generated from the camera-space position or
    // as a sphere map, scaled and moved by a two-output texture transform.
    const StandInCoordinateCase coordinateCases[] = {
        {"the vertices' coordinates", D3DTSS_TCI_PASSTHRU, D3DTTFF_DISABLE},
        {"camera-space positions under a texture transform", D3DTSS_TCI_CAMERASPACEPOSITION,
         kTwoTransformedCoordinates},
        {"a sphere map under a texture transform", D3DTSS_TCI_SPHEREMAP, kTwoTransformedCoordinates},
    };
    const D3DMATRIX textureTransform = matrixOf({{0.4f, 0.1f, 0.0f, 0.0f},
                                                 {-0.1f, 0.5f, 0.0f, 0.0f},
                                                 {0.2f, 0.3f, 1.0f, 0.0f},
                                                 {0.0f, 0.0f, 0.0f, 1.0f}});
    ASSERT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + 1), &textureTransform),
              D3D_OK);
    for (const StandInCoordinateCase& coordinates : coordinateCases) {
        ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, coordinates.generation | 1), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, coordinates.transform),
                  D3D_OK);
        for (const StandInFogCase& fog : fogCases) {
            ASSERT_EQ(device->SetRenderState(D3DRS_FOGVERTEXMODE, fog.vertexMode), D3D_OK);
            ASSERT_EQ(device->SetRenderState(D3DRS_FOGTABLEMODE, fog.tableMode), D3D_OK);
            std::vector<uint32_t> frames[2];
            for (int withProgram = 0; withProgram < 2; ++withProgram) {
                ASSERT_EQ(device->SetPixelShader(withProgram != 0 ? pixelShader : nullptr), D3D_OK);
                ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0),
                          D3D_OK);
                ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(LitTexturedVertex)),
                          D3D_OK);
                frames[withProgram] = readBack();
            }
            ASSERT_EQ(frames[0].size(), frames[1].size());
            size_t covered = 0;
            int worst = 0;
            for (size_t i = 0; i < frames[0].size(); ++i) {
                covered += frames[0][i] != 0xFF000000u ? 1 : 0;
                for (int k = 0; k < 3; ++k) {
                    worst = std::max(worst, std::abs(channel(frames[0][i], k) - channel(frames[1][i], k)));
                }
            }
            // The quad covers a good part of the target, so the comparison is of drawn pixels.
            EXPECT_GT(covered, frames[0].size() / 4) << coordinates.name << ", " << fog.name;
            EXPECT_LE(worst, 2) << coordinates.name << ", " << fog.name;
        }
    }
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
    for (uint32_t stage = 0; stage < 2; ++stage) {
        device->SetTexture(stage, nullptr);
        textures[stage]->Release();
    }
    device->SetVertexDeclaration(declaration);
    litTextured->Release();
}

} // namespace

} // namespace vireo
