// The Direct3D 9 device's texture combiners over the host layer on the real Mesa: zero stages selecting the
// primary colour; five stages taking the fixed-function stages, or none on a device of four blend stages;
// the previous result clamped where the next stage blends by it; a one-minus constant copied into r1; a
// colour dot product's alpha selecting s0; the program cache (same words, same program or the same null,
// assembled once); scales as instruction modifiers and the three-source forms without a fixed-function
// form; the record applied (program installed once per record, stage colours in pixel registers, units
// past the record unbound and the fixed function's stage count lowered to the record's, or the eight stage
// states, the stage after them off and the texture factor); the passes without programs getting their record
// through the shader back end (behind a front end without a render thread too); and a sweep of combiner words
// (each operation at each scale at stages 1-4) whose program and whose fixed-function stages (the same words
// padded to five to eight stages) draw what this test works out from the words on known texels and colours.
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Caps.h"
#include "gfx/direct3d/d3d9/D3D9GpuProgram.h"
#include "gfx/direct3d/d3d9/D3D9TextureCombiners.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "host/HostTestSupport.h"
#include "support/D3D9DeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace vireo {

namespace {

using namespace host;

// Source kinds and modifiers of a combiner word.
constexpr uint32_t kPrevious = 0;
constexpr uint32_t kTexture = 1;
constexpr uint32_t kConstant = 2;
constexpr uint32_t kPrimary = 3;
constexpr uint32_t kAlphaOf = 1;
constexpr uint32_t kOneMinus = 2;

// A two-source word: operation op on s0 (kind, modifier) and s1, at the scale.
uint32_t twoSource(uint32_t op, uint32_t kind0, uint32_t mod0, uint32_t kind1, uint32_t mod1,
                   uint32_t scale = 1) {
    return kind1 | mod1 << 2 | op << 8 | kind0 << 16 | mod0 << 18 | scale << 24;
}

// A three-source word of the kind (0 blend, 1 multiply-add, 2 signed, 3 subtract); s2 reads the alpha of
// its kind, one minus it when asked.
uint32_t threeSource(uint32_t kind, uint32_t kind0, uint32_t mod0, uint32_t kind1, uint32_t mod1,
                     uint32_t kind2, bool oneMinus2, uint32_t scale = 1) {
    return kind1 | mod1 << 2 | (0x8000u | kind2 << 8 | (oneMinus2 ? 1u : 0u) << 11 | kind << 13) |
           kind0 << 16 | mod0 << 18 | scale << 24;
}

TextureStage stageOf(uint32_t color, uint32_t alpha) {
    TextureStage stage;
    stage.colorCombiner = color;
    stage.alphaCombiner = alpha;
    return stage;
}

using Color = std::array<double, 4>;

// The values a draw combines: each stage's texel, the constant colour of every stage and the vertex colour.
struct DrawInputs {
    Color texels[8];
    Color constant;
    Color primary;
};

// The combiners' result worked out from the words. The program keeps values in [-8, 8] and clamps a
// stage's half only where the next stage reads it as a bias or a blend factor; the fixed-function stages
// clamp every stage to [0, 1], and their colour dot product fills the alpha as well.
struct CombinerModel {
    const DrawInputs& in;
    bool fixedFunction;

    Color source(uint32_t kind, int32_t stage, const Color& previous) const {
        switch (kind) {
        case kPrevious:
            return stage == 0 ? in.primary : previous;
        case kTexture:
            return in.texels[stage];
        case kConstant:
            return in.constant;
        default:
            return in.primary;
        }
    }

    // The operand's channel c with its modifier (alpha replicate in the colour half, then one minus).
    static double operand(const Color& value, uint32_t modifier, int c, bool alphaHalf) {
        double x = (alphaHalf || (modifier & kAlphaOf) != 0) ? value[3] : value[c];
        return (modifier & kOneMinus) != 0 ? 1.0 - x : x;
    }

    static bool readsPreviousAsFactor(uint32_t word) {
        const uint32_t s1Kind = word & 3;
        if ((word & 0x8000u) != 0) {
            const uint32_t kind = (word >> 13) & 3;
            return (kind == 2 && s1Kind == kPrevious) || (kind == 0 && ((word >> 8) & 3) == kPrevious);
        }
        return ((word >> 8) & 0xFF) == 3 && s1Kind == kPrevious;
    }

    // The word's result for channel c (the alpha half: c = 3).
    double half(uint32_t word, int32_t stage, const Color& previous, int c, bool alphaHalf) const {
        const Color v0 = source((word >> 16) & 3, stage, previous);
        const Color v1 = source(word & 3, stage, previous);
        const uint32_t mod0 = (word >> 18) & 3;
        const uint32_t mod1 = (word >> 2) & 3;
        const double a = operand(v0, mod0, c, alphaHalf);
        const double b = operand(v1, mod1, c, alphaHalf);
        const double scale = static_cast<double>(word >> 24);
        if ((word & 0x8000u) != 0) {
            const Color v2 = source((word >> 8) & 3, stage, previous);
            const double f = operand(v2, kAlphaOf | (((word >> 11) & 1) != 0 ? kOneMinus : 0), c, alphaHalf);
            switch ((word >> 13) & 3) {
            case 0:
                return scale * (f * a + (1.0 - f) * b);
            case 1:
                return scale * (a * f + b);
            case 2:
                return scale * (a * f + b - 0.5);
            default:
                return scale * (a * f - b);
            }
        }
        const uint32_t op = (word >> 8) & 0xFF;
        if ((op == 6 || op == 7) && !alphaHalf) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += (operand(v0, mod0, k, false) - 0.5) * (operand(v1, mod1, k, false) - 0.5);
            }
            return scale * 4.0 * sum;
        }
        switch (op) {
        case 0:
        case 6:
        case 7:
            return scale * a;
        case 1:
            return scale * a * b;
        case 2:
            return scale * (a + b);
        case 3:
            return scale * (a + b - 0.5);
        default:
            return scale * (a - b);
        }
    }

    Color run(const std::vector<TextureStage>& stages) const {
        Color r{};
        const size_t n = stages.size();
        for (size_t i = 0; i < n; ++i) {
            const uint32_t colorWord = stages[i].colorCombiner;
            const uint32_t op = (colorWord & 0x8000u) != 0 ? 0xFFu : (colorWord >> 8) & 0xFF;
            Color next{};
            for (int c = 0; c < 3; ++c) {
                next[c] = half(colorWord, static_cast<int32_t>(i), r, c, false);
            }
            if (op == 7 || (fixedFunction && op == 6)) {
                next[3] = next[0];
            } else {
                // The alpha of a colour dot product selects s0.
                const uint32_t alphaWord =
                    op == 6 ? stages[i].alphaCombiner & ~0xFF00u : stages[i].alphaCombiner;
                next[3] = half(alphaWord, static_cast<int32_t>(i), r, 3, true);
            }
            bool clampColor = fixedFunction;
            bool clampAlpha = fixedFunction;
            if (!fixedFunction && i + 1 < n) {
                clampColor = readsPreviousAsFactor(stages[i + 1].colorCombiner);
                const uint32_t nextOp = (stages[i + 1].colorCombiner >> 8) & 0xFF;
                const bool nextAll = (stages[i + 1].colorCombiner & 0x8000u) == 0 && nextOp == 7;
                clampAlpha = !nextAll && readsPreviousAsFactor(stages[i + 1].alphaCombiner);
                if (op == 7) {
                    clampColor = clampColor || clampAlpha;
                    clampAlpha = clampColor;
                }
            }
            for (int c = 0; c < 4; ++c) {
                const bool clamp = c == 3 ? clampAlpha : clampColor;
                next[c] = clamp ? std::clamp(next[c], 0.0, 1.0) : std::clamp(next[c], -8.0, 8.0);
            }
            r = next;
        }
        for (double& channel : r) {
            channel = std::clamp(channel, 0.0, 1.0);
        }
        return r;
    }
};

// Whether the word has a fixed-function stage: the two-source operations 0-4, 6 and 7 at scale 1, modulate
// and add-signed at scale 2, modulate at scale 4; blend and multiply-add at scale 1.
bool hasFixedFunctionForm(uint32_t word) {
    const uint32_t scale = word >> 24;
    if ((word & 0x8000u) != 0) {
        return scale == 1 && ((word >> 13) & 3) <= 1;
    }
    const uint32_t op = (word >> 8) & 0xFF;
    if (scale == 1) {
        return op <= 4 || op == 6 || op == 7;
    }
    return op == 1 || (scale == 2 && op == 3);
}

class D3D9TextureCombinerTest : public D3D9DeviceFixture {
protected:
    void TearDown() override {
        for (D3D9TextureCombiners*& record : records) {
            D3D9GraphicsDevice::destroyTextureCombiners(&record);
        }
        for (TextureId id : textures) {
            device->deleteTexture(id);
        }
        if (target != nullptr) {
            native->SetRenderTarget(0, backBuffer);
            target->Release();
            backBuffer->Release();
        }
        D3D9DeviceFixture::TearDown();
    }

    D3D9TextureCombiners* make(const std::vector<TextureStage>& stages, bool primaryColor = true,
                               bool closingLine = false) {
        D3D9TextureCombiners* record = device->createTextureCombiners(
            static_cast<int32_t>(stages.size()), stages.data(), nullptr, primaryColor, closingLine);
        records.push_back(record);
        return record;
    }

    static std::string programText(const std::vector<TextureStage>& stages, bool primaryColor = true,
                                   bool closingLine = false) {
        std::string text;
        EXPECT_TRUE(writeTextureStageProgram(static_cast<int32_t>(stages.size()), stages.data(), primaryColor,
                                             closingLine, text));
        return text;
    }

    // A 1 x 1 texture of the colour.
    TextureId uploadTexel(const Color& color) {
        const TextureId id = device->createTextureId();
        textures.push_back(id);
        uint8_t texel[4];
        for (int c = 0; c < 4; ++c) {
            texel[c] = static_cast<uint8_t>(std::lround(color[c] * 255.0));
        }
        device->uploadTexture2D(id, 2, texel, 4, 1, 1, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
        device->setTextureParams(id, 2, 0, 1, 1, false, 0);
        return id;
    }

    // Draws a quad over an A8R8G8B8 target with the record applied and returns the centre pixel as RGBA
    // bytes.
    std::array<int, 4> drawWith(const D3D9TextureCombiners* record, const DrawInputs& in,
                                const std::vector<TextureId>& ids) {
        if (target == nullptr) {
            EXPECT_EQ(native->GetRenderTarget(0, &backBuffer), D3D_OK);
            EXPECT_EQ(native->CreateRenderTarget(kWindowWidth, kWindowHeight, D3DFMT_A8R8G8B8,
                                                 D3DMULTISAMPLE_NONE, 0, 0, &target, nullptr),
                      D3D_OK);
        }
        native->SetRenderTarget(0, target);
        native->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
        native->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        native->SetRenderState(D3DRS_ZENABLE, 0);
        TextureUnitRecord units[8];
        float colors[8][4];
        for (size_t i = 0; i < 8; ++i) {
            units[i].textureId = i < ids.size() ? ids[i] : 0;
            units[i].unit = static_cast<int32_t>(i);
            units[i].flags = 2 | kTextureUnitIdentityFlag;
            for (int c = 0; c < 4; ++c) {
                colors[i][c] = static_cast<float>(in.constant[c]);
            }
        }
        device->applyTextureCombiners(record, units, colors);
        device->beginFrame();
        device->immediateColor(static_cast<float>(in.primary[0]), static_cast<float>(in.primary[1]),
                               static_cast<float>(in.primary[2]), static_cast<float>(in.primary[3]));
        device->immediateBegin(kD3D9ImmediateQuadKind);
        const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        for (const auto& corner : corners) {
            device->immediateTexCoordAll(0.5f, 0.5f, 0.0f);
            device->immediateVertex(corner[0], corner[1], 0.5f);
        }
        device->immediateEnd();
        device->endFrame();
        const std::vector<uint32_t> pixels = readBackTarget(native, target);
        const uint32_t argb =
            pixels.empty() ? 0 : pixels[(kWindowHeight / 2) * kWindowWidth + kWindowWidth / 2];
        return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24)};
    }

    std::vector<D3D9TextureCombiners*> records;
    std::vector<TextureId> textures;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
};

TEST_F(D3D9TextureCombinerTest, ZeroStagesSelectThePrimaryColourWithoutAProgram) {
    for (bool primaryColor : {true, false}) {
        const D3D9TextureCombiners* record = make({}, primaryColor);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->pixelShader, nullptr);
        EXPECT_EQ(record->stageCountUsed, 1);
        EXPECT_EQ(record->textureFactorStage, -1);
        const uint32_t primary = primaryColor ? D3DTA_DIFFUSE : D3DTA_TFACTOR;
        const uint32_t expected[8] = {D3DTOP_SELECTARG1, primary, primary, primary,
                                      D3DTOP_SELECTARG1, primary, primary, primary};
        EXPECT_EQ(std::vector<uint32_t>(record->stageSettings[0], record->stageSettings[0] + 8),
                  std::vector<uint32_t>(expected, expected + 8));
        EXPECT_EQ(record->stageSettings[1][kD3D9StageColorOp], D3DTOP_DISABLE);
    }
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreatePixelShader), 0u);
}

TEST_F(D3D9TextureCombinerTest, FiveStagesTakeTheFixedFunctionStagesOrNothing) {
    std::vector<TextureStage> stages(
        5, stageOf(twoSource(1, kTexture, 0, kPrevious, 0), twoSource(0, kTexture, 0, kPrevious, 0)));
    stages[3].hasConstantColor = 1;
    const D3D9TextureCombiners* record = make(stages);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->pixelShader, nullptr);
    EXPECT_EQ(record->stageCountUsed, 5);
    EXPECT_EQ(record->textureFactorStage, 3);
    EXPECT_EQ(record->stageSettings[4][kD3D9StageColorOp], D3DTOP_MODULATE);
    EXPECT_EQ(record->stageSettings[4][kD3D9StageColorArg1], D3DTA_TEXTURE);
    EXPECT_EQ(record->stageSettings[4][kD3D9StageColorArg2], D3DTA_CURRENT);
    EXPECT_EQ(record->stageSettings[5][kD3D9StageColorOp], D3DTOP_DISABLE);
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreatePixelShader), 0u);
    EXPECT_EQ(textureStageShaderCacheSize(), 0);
    // A device blending four stages has no form for them.
    getD3D9Caps().deviceCaps.MaxTextureBlendStages = 4;
    EXPECT_EQ(make(stages), nullptr);
    getD3D9Caps().deviceCaps.MaxTextureBlendStages = 8;
}

TEST_F(D3D9TextureCombinerTest, AStageBlendingByThePreviousAlphaClampsThePreviousColourLine) {
    const std::vector<TextureStage> stages = {
        stageOf(twoSource(1, kTexture, 0, kPrimary, 0), twoSource(0, kTexture, 0, kPrevious, 0)),
        stageOf(threeSource(0, kTexture, 0, kConstant, 0, kPrevious, false),
                twoSource(0, kPrevious, 0, kPrevious, 0))};
    const std::string text = programText(stages);
    EXPECT_NE(text.find("\nmul_sat r0.rgb, t0, v0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n+mov r0.a, t0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nlrp r0.rgb, r0.a, t1, c1\n"), std::string::npos) << text;
    // An add-signed alpha reading the previous result clamps the previous alpha line.
    const std::vector<TextureStage> signedAlpha = {
        stageOf(twoSource(1, kTexture, 0, kPrimary, 0), twoSource(1, kTexture, 0, kPrimary, 0)),
        stageOf(twoSource(0, kPrevious, 0, kPrevious, 0), twoSource(3, kTexture, 0, kPrevious, 0))};
    const std::string second = programText(signedAlpha);
    EXPECT_NE(second.find("\nmul r0.rgb, t0, v0\n+mul_sat r0.a, t0, v0\n"), std::string::npos) << second;
    EXPECT_NE(second.find("\n+add r0.a, t1, r0_bias\n"), std::string::npos) << second;
}

TEST_F(D3D9TextureCombinerTest, AOneMinusConstantIsCopiedIntoTheTemporaryRegister) {
    const std::string text = programText(
        {stageOf(twoSource(1, kTexture, 0, kConstant, kOneMinus), twoSource(0, kTexture, 0, 0, 0))});
    EXPECT_EQ(text, "ps_1_1\ntex t0\nmov r1.rgb, c0\nmul r0.rgb, t0, 1-r1\n+mov r0.a, t0\n");
    // In the alpha half the copy takes the alpha; a colour operand replicating the alpha copies all four.
    const std::string alpha = programText({stageOf(twoSource(1, kTexture, 0, kConstant, kOneMinus | kAlphaOf),
                                                   twoSource(2, kConstant, kOneMinus, kTexture, 0))});
    EXPECT_EQ(alpha,
              "ps_1_1\ntex t0\nmov r1, c0\nmov r1.a, c0\nmul r0.rgb, t0, 1-r1.a\n+add r0.a, 1-r1, t0\n");
}

TEST_F(D3D9TextureCombinerTest, AColourDotProductSelectsSZeroForItsAlpha) {
    const std::vector<TextureStage> stages = {
        stageOf(twoSource(6, kTexture, 0, kConstant, 0), twoSource(1, kPrimary, 0, kTexture, 0))};
    EXPECT_EQ(programText(stages),
              "ps_1_1\ntex t0\nmov r1.rgb, c0\ndp3 r0.rgb, t0_bx2, r1_bx2\n+mov r0.a, v0\n");
    EXPECT_EQ(programText({stageOf(twoSource(7, kTexture, 0, kPrimary, kAlphaOf), 0)}),
              "ps_1_1\ntex t0\ndp3 r0, t0_bx2, v0_bx2.a\n");
    // The fixed-function form decodes the alpha word as a select.
    std::vector<TextureStage> five(
        5, stageOf(twoSource(0, kPrevious, 0, 0, 0), twoSource(0, kPrevious, 0, 0, 0)));
    five[0] = stages[0];
    const D3D9TextureCombiners* record = make(five);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->stageSettings[0][kD3D9StageColorOp], D3DTOP_DOTPRODUCT3);
    EXPECT_EQ(record->stageSettings[0][kD3D9StageAlphaOp], D3DTOP_SELECTARG1);
    EXPECT_EQ(record->stageSettings[0][kD3D9StageAlphaArg1], D3DTA_DIFFUSE);
}

TEST_F(D3D9TextureCombinerTest, TheSameWordsGiveTheSameProgramOrTheSameNullWithoutAssemblingAgain) {
    const std::vector<TextureStage> stages = {
        stageOf(twoSource(1, kTexture, 0, kPrimary, 0), twoSource(1, kTexture, 0, kPrimary, 0))};
    const D3D9TextureCombiners* first = make(stages);
    const D3D9TextureCombiners* second = make(stages);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->pixelShader, nullptr);
    EXPECT_EQ(first->pixelShader, second->pixelShader);
    EXPECT_NE(first->serial, second->serial);
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreatePixelShader), 1u);
    // Another closing-line flag or primary-colour flag is another program.
    EXPECT_NE(make(stages, true, true)->pixelShader, first->pixelShader);
    EXPECT_NE(make(stages, false)->pixelShader, first->pixelShader);
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreatePixelShader), 3u);
    // A text that does not assemble (a complemented operand with a bias) is reported once, cached as null,
    // and the stages fall back to the fixed function each time.
    const std::vector<TextureStage> refused = {
        stageOf(twoSource(3, kTexture, 0, kPrimary, kOneMinus), twoSource(0, kTexture, 0, 0, 0))};
    const uint64_t reports = getErrorReportCount();
    for (int round = 0; round < 2; ++round) {
        const D3D9TextureCombiners* record = make(refused);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->pixelShader, nullptr);
        EXPECT_EQ(record->stageSettings[0][kD3D9StageColorOp], D3DTOP_ADDSIGNED);
        EXPECT_EQ(record->stageSettings[0][kD3D9StageColorArg2], D3DTA_DIFFUSE | D3DTA_COMPLEMENT);
    }
    EXPECT_EQ(getErrorReportCount(), reports + 1);
    EXPECT_EQ(liveD3DXBufferCount(), 0);
    EXPECT_EQ(textureStageShaderCacheSize(), 4);
}

TEST_F(D3D9TextureCombinerTest, ScalesBecomeInstructionModifiersAndThreeSourceScalesHaveNoFixedFunctionForm) {
    EXPECT_EQ(programText({stageOf(twoSource(1, kTexture, 0, kPrimary, 0, 2),
                                   twoSource(1, kTexture, 0, kPrimary, 0, 4))}),
              "ps_1_1\ntex t0\nmul_x2 r0.rgb, t0, v0\n+mul_x4 r0.a, t0, v0\n");
    uint32_t out[4] = {};
    EXPECT_TRUE(decodeStageForFixedFunction(twoSource(1, kTexture, 0, kPrimary, 0, 2), false, out));
    EXPECT_EQ(out[0], D3DTOP_MODULATE2X);
    EXPECT_TRUE(
        decodeStageForFixedFunction(threeSource(0, kTexture, 0, kPrimary, 0, kPrevious, true), false, out));
    EXPECT_EQ(out[0], D3DTOP_LERP);
    EXPECT_EQ(out[1], D3DTA_TEXTURE);
    EXPECT_EQ(out[2], D3DTA_DIFFUSE);
    EXPECT_EQ(out[3], D3DTA_CURRENT | D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT);
    EXPECT_TRUE(
        decodeStageForFixedFunction(threeSource(1, kTexture, 0, kPrimary, 0, kConstant, false), true, out));
    EXPECT_EQ(out[0], D3DTOP_MULTIPLYADD);
    EXPECT_EQ(out[2], D3DTA_TFACTOR);
    EXPECT_EQ(out[3], D3DTA_DIFFUSE);
    EXPECT_FALSE(decodeStageForFixedFunction(threeSource(0, kTexture, 0, kPrimary, 0, kPrevious, false, 2),
                                             false, out));
    EXPECT_FALSE(
        decodeStageForFixedFunction(threeSource(3, kTexture, 0, kPrimary, 0, kPrevious, false), false, out));
    EXPECT_FALSE(decodeStageForFixedFunction(twoSource(5, kTexture, 0, kPrimary, 0), false, out));
    EXPECT_FALSE(decodeStageForFixedFunction(twoSource(2, kTexture, 0, kPrimary, 0, 2), false, out));
    // Without the blend cap the blend has no form either.
    const uint32_t caps = getD3D9Caps().deviceCaps.TextureOpCaps;
    getD3D9Caps().deviceCaps.TextureOpCaps = caps & ~D3DTEXOPCAPS_LERP;
    EXPECT_FALSE(
        decodeStageForFixedFunction(threeSource(0, kTexture, 0, kPrimary, 0, kPrevious, false), false, out));
    getD3D9Caps().deviceCaps.TextureOpCaps = caps;
}

TEST_F(D3D9TextureCombinerTest, ARecordIsAppliedAsItsProgramOrAsItsStages) {
    const TextureId texture = uploadTexel(Color{1.0, 1.0, 1.0, 1.0});
    const std::vector<TextureStage> stages = {
        stageOf(twoSource(1, kTexture, 0, kConstant, 0), twoSource(0, kTexture, 0, 0, 0))};
    const D3D9TextureCombiners* program = make(stages);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->pixelShader, nullptr);
    // A texture left on unit 2 by an earlier pass is unbound, and the fixed function's stage count it
    // raised to 3 comes down to the record's one stage.
    device->setTexture(2, 2, 0, texture, 2, 0.0f);
    ASSERT_EQ(device->fixedFunctionKey().bits(kFixedKeyStageCountFirst, 4), 3u);
    TextureUnitRecord units[1];
    units[0].textureId = texture;
    units[0].flags = 2 | kTextureUnitIdentityFlag;
    const float colors[1][4] = {{0.25f, 0.5f, 0.75f, 1.0f}};
    record();
    device->applyTextureCombiners(program, units, colors);
    device->applyTextureCombiners(program, units, colors);
    EXPECT_EQ(recorded(D3D9Call::SetPixelShader).size(), 1u);
    EXPECT_EQ(device->fixedFunctionKey().bits(kFixedKeyStageCountFirst, 4), 1u);
    const std::vector<std::vector<uint32_t>> unbound = recorded(D3D9Call::SetTexture);
    ASSERT_EQ(unbound.size(), 2u);
    EXPECT_EQ(unbound[1][0], 2u);
    EXPECT_EQ(unbound[1][1], 0u);
    device->prepareDraw(false);
    const std::vector<std::vector<uint32_t>> constants = recorded(D3D9Call::SetPixelShaderConstantF);
    ASSERT_EQ(constants.size(), 1u);
    EXPECT_EQ(constants[0][0], 0u);
    EXPECT_EQ(constants[0][1], 1u);
    // The fixed-function form: the texture factor from the constant stage, eight states per stage, the next
    // stage off and no program.
    std::vector<TextureStage> five(
        5, stageOf(twoSource(0, kPrevious, 0, 0, 0), twoSource(0, kPrevious, 0, 0, 0)));
    five[0] = stages[0];
    five[0].hasConstantColor = 1;
    const D3D9TextureCombiners* fixed = make(five);
    ASSERT_NE(fixed, nullptr);
    ASSERT_EQ(fixed->pixelShader, nullptr);
    TextureUnitRecord fiveUnits[5];
    const float fiveColors[5][4] = {{0.25f, 0.5f, 0.75f, 1.0f}};
    record();
    device->applyTextureCombiners(fixed, fiveUnits, fiveColors);
    const std::vector<std::pair<uint32_t, uint32_t>> states = sentStates();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states[0], std::make_pair(static_cast<uint32_t>(D3DRS_TEXTUREFACTOR), 0xFF4080BFu));
    const std::vector<std::vector<uint32_t>> stageStates = recorded(D3D9Call::SetTextureStageState);
    ASSERT_EQ(stageStates.size(), 5u * 8u + 2u);
    EXPECT_EQ(stageStates[40], (std::vector<uint32_t>{5, D3DTSS_COLOROP, D3DTOP_DISABLE}));
    EXPECT_EQ(stageStates[41], (std::vector<uint32_t>{5, D3DTSS_ALPHAOP, D3DTOP_DISABLE}));
    const std::vector<std::vector<uint32_t>> shaders = recorded(D3D9Call::SetPixelShader);
    ASSERT_EQ(shaders.size(), 1u);
    EXPECT_EQ(shaders[0][0], 0u);
}

TEST_F(D3D9TextureCombinerTest, ThePassesWithoutProgramsGetTheirCombinersThroughTheShaderBackEnd) {
    installD3D9ShaderBackEnd();
    ShaderProgramBackEnd* backEnd = getShaderProgramBackEnd(device);
    ASSERT_NE(backEnd, nullptr);
    const TextureStage stages[1] = {
        stageOf(twoSource(1, kTexture, 0, kPrimary, 0), twoSource(1, kTexture, 0, kPrimary, 0))};
    GpuProgram* program = backEnd->createFixedFunctionProgram(device, 1, stages, nullptr, true, true);
    ASSERT_NE(program, nullptr);
    record();
    backEnd->setFixedFunctionProgram(device, program, nullptr);
    EXPECT_EQ(recorded(D3D9Call::SetPixelShader).size(), 1u);
    EXPECT_NE(native->pixelShader(), nullptr);
    backEnd->destroyFixedFunctionProgram(device, program);
    // Stages that cannot run give no program.
    std::vector<TextureStage> nine(9, stages[0]);
    EXPECT_EQ(backEnd->createFixedFunctionProgram(device, 9, nine.data(), nullptr, true, false), nullptr);
}

TEST_F(D3D9TextureCombinerTest, AFrontEndWithoutARenderThreadReachesTheDeviceBehindIt) {
    installD3D9ShaderBackEnd();
    // The front end owns the device from here on.
    auto* frontEnd = VIREO_NEW(ThreadedGraphicsDevice, kMemLabelGfxDevice, false, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd->adoptRealDevice(device));
    device = nullptr;
    setGraphicsDevice(frontEnd);
    ShaderProgramBackEnd* backEnd = getShaderProgramBackEnd(frontEnd);
    ASSERT_NE(backEnd, nullptr);
    const TextureStage stages[1] = {
        stageOf(twoSource(1, kTexture, 0, kPrimary, 0), twoSource(0, kTexture, 0, kPrimary, 0))};
    GpuProgram* program = backEnd->createFixedFunctionProgram(frontEnd, 1, stages, nullptr, true, false);
    ASSERT_NE(program, nullptr);
    backEnd->setFixedFunctionProgram(frontEnd, program, nullptr);
    EXPECT_NE(native->pixelShader(), nullptr);
    backEnd->destroyFixedFunctionProgram(frontEnd, program);
    setGraphicsDevice(nullptr);
    VIREO_DELETE(frontEnd, kMemLabelGfxDevice);
}

TEST_F(D3D9TextureCombinerTest, TheProgramAndTheFixedFunctionStagesDrawWhatTheWordsSay) {
    DrawInputs in{};
    const Color texels[4] = {
        {0.8, 0.3, 0.55, 0.6}, {0.2, 0.9, 0.4, 0.35}, {0.65, 0.5, 0.1, 0.85}, {0.45, 0.7, 0.95, 0.25}};
    std::vector<TextureId> ids;
    for (int i = 0; i < 4; ++i) {
        in.texels[i] = texels[i];
        ids.push_back(uploadTexel(texels[i]));
    }
    in.constant = {0.4, 0.6, 0.2, 0.7};
    in.primary = {0.9, 0.5, 0.3, 0.45};
    // Every stage's texture, constant colour and the vertex colour reach the result exactly on these
    // values: bytes round-trip.
    for (Color* color : {&in.constant, &in.primary}) {
        for (double& c : *color) {
            c = std::lround(c * 255.0) / 255.0;
        }
    }
    for (Color& color : in.texels) {
        for (double& c : color) {
            c = std::lround(c * 255.0) / 255.0;
        }
    }
    struct Operation {
        bool three;
        uint32_t op;
    };
    const Operation operations[] = {{false, 0}, {false, 1}, {false, 2}, {false, 3}, {false, 4}, {false, 6},
                                    {false, 7}, {true, 0},  {true, 1},  {true, 2},  {true, 3}};
    const uint32_t secondKinds[] = {kPrimary, kConstant, kPrevious, kTexture};
    const uint32_t thirdKinds[] = {kPrevious, kTexture, kConstant, kPrimary};
    int drawn = 0;
    int index = 0;
    for (const Operation& operation : operations) {
        for (uint32_t scale : {1u, 2u, 4u}) {
            for (int32_t position = 0; position < 4; ++position, ++index) {
                // Stages before the one under test modulate their texture by the running result.
                std::vector<TextureStage> stages;
                for (int32_t j = 0; j < position; ++j) {
                    stages.push_back(stageOf(twoSource(1, kTexture, 0, kPrevious, 0),
                                             twoSource(2, kTexture, 0, kPrevious, 0)));
                }
                const uint32_t kind1 = secondKinds[index % 4];
                const uint32_t kind2 = thirdKinds[(index / 4) % 4];
                // Modifiers vary, except the one-minus that cannot meet a bias or a signed expansion.
                const bool dot = !operation.three && operation.op >= 6;
                // The second source of the signed forms carries a bias, and that of multiply-subtract a
                // negation.
                const bool bias = operation.three ? operation.op >= 2 : operation.op == 3;
                const uint32_t mod0 =
                    (index % 3 == 1 ? kAlphaOf : 0) | (!dot && index % 5 == 2 ? kOneMinus : 0);
                const uint32_t mod1 =
                    (index % 2 == 1 ? kAlphaOf : 0) | (!dot && !bias && index % 3 == 0 ? kOneMinus : 0);
                const bool oneMinus2 = index % 2 == 0;
                uint32_t colorWord = 0;
                uint32_t alphaWord = 0;
                if (operation.three) {
                    colorWord =
                        threeSource(operation.op, kTexture, mod0, kind1, mod1, kind2, oneMinus2, scale);
                    alphaWord = threeSource(operation.op, kind1, mod1 & kOneMinus, kTexture, 0, kind2,
                                            !oneMinus2, scale);
                } else {
                    colorWord = twoSource(operation.op, kTexture, mod0, kind1, mod1, scale);
                    alphaWord = dot ? twoSource(1, kPrimary, 0, kTexture, 0, scale)
                                    : twoSource(operation.op, kind1, mod1 & kOneMinus, kTexture,
                                                bias ? 0 : mod0 & kOneMinus, scale);
                }
                stages.push_back(stageOf(colorWord, alphaWord));
                for (TextureStage& stage : stages) {
                    stage.hasConstantColor = 1;
                }
                const std::string label = "words " + std::to_string(colorWord) + "/" +
                                          std::to_string(alphaWord) + " at stage " + std::to_string(position);
                // The program.
                const D3D9TextureCombiners* program = make(stages);
                ASSERT_NE(program, nullptr) << label;
                ASSERT_NE(program->pixelShader, nullptr) << label << "\n" << programText(stages);
                const Color want = CombinerModel{in, false}.run(stages);
                const std::array<int, 4> got = drawWith(program, in, ids);
                for (int c = 0; c < 4; ++c) {
                    EXPECT_NEAR(got[c], want[c] * 255.0, 2.0) << label << " channel " << c << "\n"
                                                              << programText(stages);
                }
                // The fixed-function stages: the same words and pass-through stages up to five to eight.
                std::vector<TextureStage> padded = stages;
                while (padded.size() < static_cast<size_t>(5 + index % 4)) {
                    padded.push_back(
                        stageOf(twoSource(0, kPrevious, 0, 0, 0), twoSource(0, kPrevious, 0, 0, 0)));
                }
                const D3D9TextureCombiners* fixed = make(padded);
                const bool hasForm =
                    hasFixedFunctionForm(colorWord) && (dot || hasFixedFunctionForm(alphaWord));
                ASSERT_EQ(fixed != nullptr, hasForm) << label;
                if (fixed == nullptr) {
                    continue;
                }
                ASSERT_EQ(fixed->pixelShader, nullptr);
                const Color wantFixed = CombinerModel{in, true}.run(padded);
                const std::array<int, 4> gotFixed = drawWith(fixed, in, ids);
                for (int c = 0; c < 4; ++c) {
                    EXPECT_NEAR(gotFixed[c], wantFixed[c] * 255.0, 3.0) << label << " (fixed) channel " << c;
                }
                ++drawn;
            }
        }
    }
    // Every operation with a fixed-function form was drawn both ways at every position.
    EXPECT_EQ(drawn, (7 + 2 + 1 + 2) * 4);
}

} // namespace

} // namespace vireo
