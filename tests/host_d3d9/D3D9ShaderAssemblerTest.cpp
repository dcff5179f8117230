// The Direct3D 9 host layer's shader assembler: programs of every model turn into the interface's token
// streams (encoded here by the test from the token layout: version, instruction, destination and source
// tokens, declarations' usage tokens, definitions' values, relative addresses, the pixel 1.x co-issue and
// shift); malformed texts give no code and an error buffer naming the line; every buffer is released.
#include "host/d3d9/D3D9ShaderAssembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo::host {
namespace {

// ---- the test's own encoder ----

enum : uint32_t {
    kTemp = 0,
    kInput = 1,
    kConst = 2,
    kAddressOrTexture = 3,
    kRasterOut = 4,
    kAttributeOut = 5,
    kOutput = 6,
    kConstInt = 7,
    kColorOut = 8,
    kSampler = 10,
    kLoop = 15,
};

uint32_t registerBits(uint32_t type, uint32_t number) {
    return 0x80000000u | number | (type & 7) << 28 | (type >> 3) << 11;
}
uint32_t destination(uint32_t type, uint32_t number, uint32_t mask = 0xF, uint32_t modifiers = 0,
                     uint32_t shift = 0) {
    return registerBits(type, number) | mask << 16 | modifiers << 20 | shift << 24;
}
// Components as four indices, x = 0 ... w = 3.
uint32_t source(uint32_t type, uint32_t number, uint32_t c0 = 0, uint32_t c1 = 1, uint32_t c2 = 2,
                uint32_t c3 = 3, uint32_t modifier = 0) {
    return registerBits(type, number) | (c0 | c1 << 2 | c2 << 4 | c3 << 6) << 16 | modifier << 24;
}
uint32_t instruction(uint32_t opcode, uint32_t following, bool model2) {
    return opcode | (model2 ? following << 24 : 0);
}
uint32_t floatBits(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    return u;
}

struct AssembledProgram {
    HRESULT result = 0;
    std::vector<uint32_t> tokens;
    std::string errors;
};

AssembledProgram assembleText(const std::string& text) {
    AssembledProgram out;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    out.result = D3DXAssembleShader(text.data(), static_cast<uint32_t>(text.size()), nullptr, nullptr,
                                    D3DXSHADER_SKIPVALIDATION, &code, &errors);
    if (code != nullptr) {
        const auto* words = static_cast<const uint32_t*>(code->GetBufferPointer());
        out.tokens.assign(words, words + code->GetBufferSize() / 4);
        code->Release();
    }
    if (errors != nullptr) {
        out.errors.assign(static_cast<const char*>(errors->GetBufferPointer()));
        errors->Release();
    }
    return out;
}

class D3D9ShaderAssemblerTest : public ::testing::Test {
protected:
    void SetUp() override { m_liveBefore = liveD3DXBufferCount(); }
    void TearDown() override { EXPECT_EQ(liveD3DXBufferCount(), m_liveBefore); }

private:
    int32_t m_liveBefore = 0;
};

struct TokenCase {
    const char* name;
    std::string text;
    std::vector<uint32_t> tokens;
};

std::vector<TokenCase> tokenCases() {
    const uint32_t end = 0x0000FFFF;
    std::vector<TokenCase> cases;
    // Vertex 1.1: a declaration, a matrix product into the position, a colour output; no lengths.
    cases.push_back(
        {"vertex 1.1 transform",
         "vs_1_1\n"
         "dcl_position v0   ; the position\n"
         "m4x4 oPos, v0, c0\n"
         "mov oD0, v1\n",
         {0xFFFE0101, 31, 0x80000000u, destination(kInput, 0), 20, destination(kRasterOut, 0),
          source(kInput, 0), source(kConst, 0), 1, destination(kAttributeOut, 0), source(kInput, 1), end}});
    // Vertex 1.1 relative constants carry the relative bit and no address token.
    cases.push_back({"vertex 1.1 relative constant",
                     "vs_1_1\nmov r0, c[a0.x + 7]\n",
                     {0xFFFE0101, 1, destination(kTemp, 0), source(kConst, 7) | 1u << 13, end}});
    // Vertex 2.0: lengths, a write mask, a short swizzle repeated, a relative source with its address.
    cases.push_back(
        {"vertex 2.0 relative with address token",
         "vs_2_0\n"
         "dcl_texcoord1 v2\n"
         "mov r0.xy, c[a0.x + 3].zw\n"
         "mad oT0.xy, v2, c4.x, -c5\n",
         {0xFFFE0200, instruction(31, 2, true), 0x80000000u | 5 | 1u << 16, destination(kInput, 2),
          instruction(1, 3, true), destination(kTemp, 0, 0x3), source(kConst, 3, 2, 3, 3, 3) | 1u << 13,
          registerBits(kAddressOrTexture, 0), instruction(4, 4, true), destination(kOutput, 0, 0x3),
          source(kInput, 2), source(kConst, 4, 0, 0, 0, 0), source(kConst, 5, 0, 1, 2, 3, 1), end}});
    // Vertex 3.0: output declarations, integer constants, a loop over aL and a relative source through it.
    cases.push_back({"vertex 3.0 loop",
                     "vs_3_0\n"
                     "dcl_position o0\n"
                     "defi i0, 4, 0, 1, 0\n"
                     "loop aL, i0\n"
                     "add r0, r0, c[aL + 1]\n"
                     "endloop\n"
                     "mov o0, r0\n",
                     {0xFFFE0300,
                      instruction(31, 2, true),
                      0x80000000u,
                      destination(kOutput, 0),
                      instruction(48, 5, true),
                      destination(kConstInt, 0),
                      4,
                      0,
                      1,
                      0,
                      instruction(27, 2, true),
                      source(kLoop, 0),
                      source(kConstInt, 0),
                      instruction(2, 4, true),
                      destination(kTemp, 0),
                      source(kTemp, 0),
                      source(kConst, 1) | 1u << 13,
                      registerBits(kLoop, 0),
                      instruction(29, 0, true),
                      instruction(1, 2, true),
                      destination(kOutput, 0),
                      source(kTemp, 0),
                      end}});
    // Pixel 1.1: a texture load, a shifted colour instruction, a co-issued saturated alpha with complement.
    cases.push_back(
        {"pixel 1.1 stages",
         "ps_1_1\n"
         "tex t0\n"
         "mul_x2 r0.rgb, t0, v0\n"
         "+mov_sat r0.a, 1-t0.a\n"
         "add r0, r0_bias, c1_bx2\n",
         {0xFFFF0101, 66, destination(kAddressOrTexture, 0), 5, destination(kTemp, 0, 0x7, 0, 1),
          source(kAddressOrTexture, 0), source(kInput, 0), 1u | 1u << 30, destination(kTemp, 0, 0x8, 1),
          source(kAddressOrTexture, 0, 3, 3, 3, 3, 6), 2, destination(kTemp, 0),
          source(kTemp, 0, 0, 1, 2, 3, 2), source(kConst, 1, 0, 1, 2, 3, 4), end}});
    // Pixel 2.0: declarations of a coordinate and a sampler, a texture load, the colour output.
    cases.push_back(
        {"pixel 2.0 texture",
         "ps_2_0\n"
         "dcl t0.xy\n"
         "dcl_2d s0\n"
         "texld r0, t0, s0\n"
         "mul r0, r0, c0\n"
         "mov oC0, r0\n",
         {0xFFFF0200, instruction(31, 2, true), 0x80000000u, destination(kAddressOrTexture, 0, 0x3),
          instruction(31, 2, true), 0x80000000u | 2u << 27, destination(kSampler, 0),
          instruction(66, 3, true), destination(kTemp, 0), source(kAddressOrTexture, 0), source(kSampler, 0),
          instruction(5, 3, true), destination(kTemp, 0), source(kTemp, 0), source(kConst, 0),
          instruction(1, 2, true), destination(kColorOut, 0), source(kTemp, 0), end}});
    // Pixel 3.0: a definition, an input usage, a comparing if, partial precision and an absolute source.
    cases.push_back({"pixel 3.0 branch",
                     "ps_3_0\n"
                     "def c0, 1, 0.5, -2, 0\n"
                     "dcl_texcoord0 v0.xy\n"
                     "if_gt v0.x, c0.y\n"
                     "mov r0, c0\n"
                     "else\n"
                     "mov r0, -v0\n"
                     "endif\n"
                     "mov_pp oC0, r0_abs\n",
                     {0xFFFF0300,
                      instruction(81, 5, true),
                      destination(kConst, 0),
                      floatBits(1.0f),
                      floatBits(0.5f),
                      floatBits(-2.0f),
                      floatBits(0.0f),
                      instruction(31, 2, true),
                      0x80000000u | 5,
                      destination(kInput, 0, 0x3),
                      instruction(41, 2, true) | 1u << 16,
                      source(kInput, 0, 0, 0, 0, 0),
                      source(kConst, 0, 1, 1, 1, 1),
                      instruction(1, 2, true),
                      destination(kTemp, 0),
                      source(kConst, 0),
                      instruction(42, 0, true),
                      instruction(1, 2, true),
                      destination(kTemp, 0),
                      source(kInput, 0, 0, 1, 2, 3, 1),
                      instruction(43, 0, true),
                      instruction(1, 2, true),
                      destination(kColorOut, 0, 0xF, 2),
                      source(kTemp, 0, 0, 1, 2, 3, 11),
                      end}});
    return cases;
}

TEST_F(D3D9ShaderAssemblerTest, ProgramsOfEveryModelBecomeTheirTokenStreams) {
    for (const TokenCase& c : tokenCases()) {
        const AssembledProgram program = assembleText(c.text);
        EXPECT_EQ(program.result, D3D_OK) << c.name << ": " << program.errors;
        EXPECT_EQ(program.tokens, c.tokens) << c.name;
    }
}

TEST_F(D3D9ShaderAssemblerTest, MalformedTextsGiveNoCodeAndAnErrorNamingTheLine) {
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"", 1},
        {"mov r0, r1\n", 1},                        // no version
        {"vs_4_0\n", 1},                            // no such model
        {"vs_2_0\nfrobnicate r0, r1\n", 2},         // unknown instruction
        {"vs_2_0\nmov r0\n", 2},                    // an operand missing
        {"vs_2_0\nadd r0, r1, r2, r3\n", 2},        // one too many
        {"vs_2_0\nmov r12, r0\n", 2},               // temporaries stop at r11 there
        {"vs_2_0\nmov q0, r0\n", 2},                // unknown register
        {"vs_2_0\nmov r0.yx, r1\n", 2},             // mask out of order
        {"vs_2_0\nmov r0, r1.xq\n", 2},             // bad swizzle letter
        {"ps_2_0\n+mov r0, r1\n", 2},               // co-issue outside pixel 1.x
        {"ps_2_0\ntex t0\n", 2},                    // the 1.x load in model 2.0
        {"ps_3_0\ndef c0, 1, 2, 3\n", 2},           // three values
        {"ps_3_0\ndef c0, 1, 2, x, 4\n", 2},        // not a number
        {"ps_2_0\ndcl s0\n", 2},                    // a sampler needs its texture type
        {"ps_2_0\nmov r0, c[a0.x]\n", 2},           // no address register in pixel programs
        {"vs_2_0\ntexkill r0\n", 2},                // a pixel instruction
        {"vs_3_0\ndcl o0\n", 2},                    // an output needs its usage
        {"vs_2_0\nmov r0, r1\nmov r0, -1-r1\n", 3}, // negation with complement
        {"ps_1_1\nmov_x3 r0, r1\n", 2},             // no such shift
    };
    for (const Case& c : cases) {
        const AssembledProgram program = assembleText(c.text);
        EXPECT_EQ(program.result, D3DERR_INVALIDCALL) << c.text;
        EXPECT_TRUE(program.tokens.empty()) << c.text;
        const std::string where = "shader(" + std::to_string(c.line) + "): error:";
        EXPECT_NE(program.errors.find(where), std::string::npos) << c.text << " -> " << program.errors;
    }
}

TEST_F(D3D9ShaderAssemblerTest, TheAssemblerRefusesWhatItDoesNotSupportAndBuffersCountTheirReferences) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const char text[] = "vs_2_0\nmov oPos, v0\n";
    const int defines = 0;
    EXPECT_EQ(D3DXAssembleShader(text, sizeof(text) - 1, &defines, nullptr, 0, &code, &errors),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(code, nullptr);
    EXPECT_EQ(D3DXAssembleShader(text, sizeof(text) - 1, nullptr, nullptr, 0, nullptr, &errors),
              D3DERR_INVALIDCALL);
    // Without an error buffer asked for, a bad text still fails cleanly.
    EXPECT_EQ(D3DXAssembleShader("vs_2_0\nbad\n", 11, nullptr, nullptr, 0, &code, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(code, nullptr);
    ASSERT_EQ(D3DXAssembleShader(text, sizeof(text) - 1, nullptr, nullptr, 0, &code, &errors), D3D_OK);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(errors, nullptr);
    EXPECT_EQ(code->AddRef(), 2u);
    EXPECT_EQ(code->Release(), 1u);
    EXPECT_EQ(code->Release(), 0u);
}

} // namespace
} // namespace vireo::host
