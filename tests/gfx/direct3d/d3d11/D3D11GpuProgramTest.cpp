// Direct3D 11 material programs: decoding stored program texts (tags and their models, skipped characters,
// a lone last letter); programs made from the generated programs' bytes written as text, their input
// signature, an unreadable text marked failed; fog variants built once per mode, not for a vertex program
// while a domain stage is active, and a variant the device refuses remembered and not asked for again;
// packed values written into a constant buffer (integer vectors truncated, NaN and values beyond the integer
// range without an undefined conversion, component counts, matrices);
// the device binding a pass's programs, with the fogged pixel variant and its fog constants at a draw; a
// stored pass-through pair patched for fog draws the closed-form fog of its depth (linear, exponential and
// exponential squared), within 2/255 per channel. A level-9 program text loses its partial-precision
// modifiers on the adapters that mis-run them, and only there and only at level 9.
#include "gfx/direct3d/d3d11/D3D11GpuProgram.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunctionLayout.h"
#include "gfx/direct3d/dxbc/DxbcContainer.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "support/D3D11DeviceFixture.h"
#include "support/D3D11TestPrograms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vireo {
namespace {

using namespace host;

// A stored text with the model and bytes that decoding must give. Each payload byte is two
// letters, high half first, with 'a' for 0 up to 'p' for 15: "ab" is 0x01, "bc" is 0x12 and "pp"
// is 0xff. Model 0 stands for a text without a known tag.
struct DecodeCase {
    const char* text;
    int32_t model;
    std::vector<uint8_t> bytes;
};

class DecodeProgramTextTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeProgramTextTest, GivesTheTagsModelAndThePayloadBytes) {
    DynamicArray<uint8_t> bytes(kMemLabelGfxDevice);
    EXPECT_EQ(decodeProgramBytecodeText(GetParam().text, bytes), GetParam().model);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), GetParam().bytes) << GetParam().text;
}

// In the second case the blanks, the 9 and the line break are skipped even between pairs, leaving
// "abab", or 1 and 1. The lone c gives 32 - 97 = -65, stored as 191. The last literal is split
// after \xa9 because a hexadecimal escape takes as many hex digits as follow, and would swallow
// the a and b.
INSTANTIATE_TEST_SUITE_P(
    Texts, DecodeProgramTextTest,
    ::testing::Values(DecodeCase{"#d11v4ab", 4, {1}}, DecodeCase{"#d11p4 ab 9\nab ", 4, {1, 1}},
                      DecodeCase{"#d11v50pp", 5, {0xff}}, DecodeCase{"#d11h5ab", 5, {1}},
                      DecodeCase{"#d11-vert-low\nbc", 3, {0x12}},
                      // No tag of this renderer: the whole text is the payload.
                      DecodeCase{"ab", 0, {1}},
                      // A lone last letter pairs with the terminating zero: (2 << 4) - 'a' modulo 256.
                      DecodeCase{"#d11v4abc", 4, {1, static_cast<uint8_t>((2 << 4) - 'a')}},
                      // Bytes from 0x80 are skipped like characters below 'a'.
                      DecodeCase{"#d11v4\xc3\xa9"
                                 "ab\x80",
                                 4,
                                 {1}}));

// The bytes as a stored program text after the tag.
std::string programText(const char* tag, const uint8_t* bytes, size_t size) {
    std::string text(tag);
    for (size_t i = 0; i < size; ++i) {
        // The inverse of the decoder's pairing: 0x12 becomes 'a' + 1 and 'a' + 2, which is "bc".
        text += static_cast<char>('a' + (bytes[i] >> 4));
        text += static_cast<char>('a' + (bytes[i] & 15));
        // A line break after 32 bytes, or 64 letters. It falls between pairs and the decoder skips
        // it, so it does not change the bytes read back.
        if (i % 32 == 31) {
            text += '\n';
        }
    }
    return text;
}

// Turns a generated vertex program into the text form that material programs are loaded from. The
// text holds its own copy of the data, so the block is freed, with the label it was allocated
// under, before returning.
std::string vertexProgramText() {
    D3D11FixedFunctionKey key{};
    BuiltinVectorBindingList bindings;
    BuiltinParameterTable table;
    size_t size = 0;
    uint8_t* block = generateFixedFunctionVertexProgram(key, bindings, table, size);
    std::string text = programText("#d11v4", block, size);
    VIREO_FREE(kMemLabelGfxDynamicArrays, block);
    return text;
}

std::string pixelProgramText() {
    D3D11FixedFunctionKey key{};
    BuiltinVectorBindingList bindings;
    size_t size = 0;
    uint8_t* block = generateFixedFunctionPixelProgram(key, bindings, size);
    std::string text = programText("#d11p4", block, size);
    VIREO_FREE(kMemLabelGfxDynamicArrays, block);
    return text;
}

// ---- partial precision on adapters that mis-run it ----

// The generated pixel program's bytes, clean and with the partial-precision bit set on the destination of
// the level-9 program's first instruction that has parameters (not a declaration or a constant).
struct PartialPrecisionPair {
    std::vector<uint8_t> clean;
    std::vector<uint8_t> marked;
};

// Generates a pixel program, then walks the level-9 instruction stream inside its container and
// changes one bit in the marked copy. If there is no level-9 chunk, both members stay equal, and
// the test's first assertion reports that.
PartialPrecisionPair partialPrecisionPair() {
    D3D11FixedFunctionKey key{};
    key.stageCount = 1;
    key.colorCombiners[0] = key.alphaCombiners[0] = 0x01010001u;
    BuiltinVectorBindingList bindings;
    size_t size = 0;
    uint8_t* block = generateFixedFunctionPixelProgram(key, bindings, size);
    PartialPrecisionPair pair;
    pair.clean.assign(block, block + size);
    VIREO_FREE(kMemLabelGfxDynamicArrays, block);
    pair.marked = pair.clean;
    const uint8_t* chunk = findDxbcChunk(pair.marked.data(), pair.marked.size(), kDxbcTagLevel9);
    if (chunk == nullptr) {
        return pair;
    }
    // A DXBC chunk starts with a four-byte tag and a four-byte size, so its payload begins eight
    // bytes in.
    const uint8_t* payload = chunk + 8;
    // The word at payload + 12 is the offset of the level-9 code from the payload, and the one at
    // payload + 8 its size in bytes. The chunk pointer is const, so the writable address is
    // rebuilt from the vector's own data pointer and the chunk's distance from it.
    uint8_t* program = pair.marked.data() + (payload - pair.marked.data()) + readDxbcWord(payload + 12);
    const size_t words = readDxbcWord(payload + 8) / 4;
    // Word 0 is the version token, so the instructions start at word 1.
    for (size_t at = 1; at < words;) {
        const uint32_t token = readDxbcWord(program + 4 * at);
        const uint32_t opcode = token & 0xFFFFu;
        // Bits 24 to 27 of a level-9 instruction token count the parameter words after it.
        const size_t length = token >> 24 & 0xFu;
        // Opcode 31 declares a register and 81 defines a constant. Neither does arithmetic, and an
        // instruction without parameters has no destination to mark.
        if (opcode != 31 && opcode != 81 && length >= 1) {
            // The word after the instruction token is the destination, and bit 21 in it asks for
            // partial precision. The container's header is left alone, so clearing this one bit
            // restores the clean bytes exactly.
            writeDxbcWord(program + 4 * (at + 1), readDxbcWord(program + 4 * (at + 1)) | 0x00200000u);
            break;
        }
        // Steps over the token and its parameters: an instruction at word 1 with two parameters
        // puts the next one at word 4.
        at += 1 + length;
    }
    return pair;
}

// One combination of program tag and adapter flag, with the result expected. The name becomes part
// of the test's name, so it may hold only characters that GoogleTest accepts there.
struct PartialPrecisionCase {
    const char* name;
    const char* tag;
    bool quirk;
    bool stripped;
};

class DecodePartialPrecisionTest : public ::testing::TestWithParam<PartialPrecisionCase> {
protected:
    // The capabilities are one shared record, so they are put back to their defaults, or the quirk
    // flag would reach the tests that run afterwards.
    void TearDown() override { getD3D11Caps() = D3D11CapsRecord(); }
};

TEST_P(DecodePartialPrecisionTest, ALevelNineProgramLosesPartialPrecisionOnlyOnTheAdaptersThatMisRunIt) {
    const PartialPrecisionPair pair = partialPrecisionPair();
    // With equal pairs the comparison at the end would pass whether or not anything was stripped.
    ASSERT_NE(pair.marked, pair.clean) << "the program has an instruction to mark";
    // The flag is set before decoding because the stripping happens during the decode.
    getD3D11Caps().adapterPartialPrecisionQuirk = GetParam().quirk ? 1 : 0;
    DynamicArray<uint8_t> bytes(kMemLabelGfxDevice);
    decodeProgramBytecodeText(programText(GetParam().tag, pair.marked.data(), pair.marked.size()).c_str(),
                              bytes);
    // Stripping the one bit gives back the clean bytes, checksum and all.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
              GetParam().stripped ? pair.clean : pair.marked);
}

// Both conditions are needed, and two of the cases each take one away. The last one feeds the same
// marked container under a model 4 tag, so the tag's model decides, not the presence of level-9
// code in the bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodePartialPrecisionTest,
    ::testing::Values(PartialPrecisionCase{"LevelNineOnTheQuirkyAdapter", "#d11-frag-low\n", true, true},
                      PartialPrecisionCase{"LevelNineElsewhere", "#d11-frag-low\n", false, false},
                      PartialPrecisionCase{"ModelFourOnTheQuirkyAdapter", "#d11p4", true, false}),
    [](const ::testing::TestParamInfo<PartialPrecisionCase>& info) { return std::string(info.param.name); });

class D3D11GpuProgramTest : public D3D11DeviceFixture {
protected:
    // The caller owns the program that the factory returns. The pointer may be null, as for a text
    // with another renderer's tag, so tests check it before use.
    std::unique_ptr<D3D11GpuProgram> make(const std::string& text) {
        return std::unique_ptr<D3D11GpuProgram>(createD3D11GpuProgram(String(text.c_str())));
    }
};

TEST_F(D3D11GpuProgramTest, AStoredVertexProgramBecomesAShaderWithItsInputSignature) {
    auto program = make(vertexProgramText());
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->failed);
    EXPECT_EQ(program->programType, kD3D11VertexProgramKind);
    // The model comes from the 4 in the text's "#d11v4" tag.
    EXPECT_EQ(program->shaderModel(), 4);
    // Variant 0 is the program without fog, made on loading; the fog modes 1 to 3 are built later
    // by getVariant.
    EXPECT_NE(program->variant(0), nullptr);
    EXPECT_NE(program->inputSignature(), nullptr);
    auto pixel = make(pixelProgramText());
    ASSERT_NE(pixel, nullptr);
    EXPECT_FALSE(pixel->failed);
    EXPECT_EQ(pixel->programType, kD3D11PixelProgramKind);
}

TEST_F(D3D11GpuProgramTest, AnUnreadableProgramTextIsMarkedFailed) {
    auto program = make("#d11v4 this is no program");
    ASSERT_NE(program, nullptr);
    // A known tag with a bad payload still yields an object, only marked failed, whereas an
    // unknown tag yields no object at all.
    EXPECT_TRUE(program->failed);
    EXPECT_EQ(program->variant(0), nullptr);
    bool dropped = false;
    // A failed program has no plain shader to fall back on, so asking it for a fog variant gives
    // null as well.
    EXPECT_EQ(program->getVariant(1, false, dropped), nullptr);
    EXPECT_EQ(make("#d9v30 vs_3_0"), nullptr) << "another renderer's tag makes no program here";
}

TEST_F(D3D11GpuProgramTest, EachFogModeBuildsItsVariantOnce) {
    auto vertex = make(vertexProgramText());
    auto pixel = make(pixelProgramText());
    for (int32_t mode = 1; mode <= 3; ++mode) {
        for (D3D11GpuProgram* program : {vertex.get(), pixel.get()}) {
            // Vertex and pixel creations are added together, so one check serves both kinds of
            // program in the loop.
            const uint64_t made =
                d3d11CallCount(D3D11Call::CreateVertexShader) + d3d11CallCount(D3D11Call::CreatePixelShader);
            // Starting from true shows that getVariant itself clears the flag and does not merely
            // leave it alone.
            bool dropped = true;
            ID3D11DeviceChild* first = program->getVariant(mode, false, dropped);
            EXPECT_FALSE(dropped);
            EXPECT_NE(first, nullptr);
            EXPECT_NE(first, program->variant(0)) << "mode " << mode;
            EXPECT_EQ(program->getVariant(mode, false, dropped), first);
            // One creation for two requests: the second call returned the stored variant.
            EXPECT_EQ(d3d11CallCount(D3D11Call::CreateVertexShader) +
                          d3d11CallCount(D3D11Call::CreatePixelShader),
                      made + 1);
        }
    }
    bool dropped = true;
    // Mode 0 means no fog, so the plain program comes back and nothing is dropped.
    EXPECT_EQ(vertex->getVariant(0, false, dropped), vertex->variant(0));
    EXPECT_FALSE(dropped);
}

TEST_F(D3D11GpuProgramTest, AVertexProgramBuildsNoFogVariantWhileADomainStageIsActive) {
    auto vertex = make(vertexProgramText());
    const uint64_t made = d3d11CallCount(D3D11Call::CreateVertexShader);
    bool dropped = true;
    // The second argument says that a domain stage is active. The vertex program then stays plain,
    // and this is not reported as a dropped variant.
    EXPECT_EQ(vertex->getVariant(2, true, dropped), vertex->variant(0));
    EXPECT_FALSE(dropped);
    EXPECT_EQ(d3d11CallCount(D3D11Call::CreateVertexShader), made);
    // Skipping the variant leaves no trace: no failure bit is set and the slot stays empty, unlike
    // a refusal by the device.
    EXPECT_EQ(vertex->failedVariants(), 0u);
    EXPECT_EQ(vertex->variant(2), nullptr);
}

TEST_F(D3D11GpuProgramTest, AVariantTheDeviceRefusesIsTriedOnlyOnce) {
    auto vertex = make(vertexProgramText());
    const uint64_t made = d3d11CallCount(D3D11Call::CreateVertexShader);
    // The failure is injected after the program was made, so its plain shader exists and only the
    // fog variant is refused.
    injectD3D11Failure(D3D11Call::CreateVertexShader, E_FAIL);
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool dropped = false;
        // A refused variant falls back to the plain shader and reports it through dropped, on the
        // later request as well as the first.
        EXPECT_EQ(vertex->getVariant(1, false, dropped), vertex->variant(0));
        EXPECT_TRUE(dropped) << attempt;
    }
    // Two requests led to a single creation call, because the second found the failure bit and did
    // not ask the device again.
    EXPECT_EQ(d3d11CallCount(D3D11Call::CreateVertexShader), made + 1);
    // The bits are indexed by fog mode, so mode 1 sets bit 1, the value 2.
    EXPECT_EQ(vertex->failedVariants(), 1u << 1);
}

// Packs an integer vector, a two-component vector and a matrix the way material values are stored,
// uploads them and reads the constant buffer's memory back. Source and destination offsets differ,
// because the packed matrix carries a count that the buffer does not.
TEST_F(D3D11GpuProgramTest, PackedValuesAreWrittenAtTheirOffsets) {
    ConstantBufferLayout layout;
    layout.nameId = 9001;
    ValueParameter integers;
    integers.index = 0;
    integers.valueType = 1;
    integers.columnCount = 4;
    ValueParameter pair;
    pair.index = 16;
    pair.columnCount = 2;
    ValueParameter matrix;
    matrix.index = 32;
    matrix.rowCount = 4;
    matrix.columnCount = 4;
    layout.values.pushBack(integers);
    layout.values.pushBack(pair);
    layout.values.pushBack(matrix);
    // The matrix ends last, at 32 + 4 * 4 * 4 = 96 bytes.
    EXPECT_EQ(programConstantBufferSize(layout), 96);

    // A vector takes 16 bytes in the packed values however many components it uses. The matrix
    // takes 68: a four-byte element count, then 16 floats.
    std::vector<uint8_t> values(16 + 16 + 68);
    const float integerFloats[4] = {1.9f, -2.7f, 3.0f, 40.5f};
    const float pairFloats[4] = {0.25f, 0.5f, 7.0f, 8.0f};
    const uint32_t count = 16;
    float matrixFloats[16];
    for (int i = 0; i < 16; ++i) {
        matrixFloats[i] = static_cast<float>(i) + 0.5f;
    }
    std::memcpy(values.data(), integerFloats, 16);
    std::memcpy(values.data() + 16, pairFloats, 16);
    std::memcpy(values.data() + 32, &count, 4);
    std::memcpy(values.data() + 36, matrixFloats, 64);

    ConstantBufferSet& set = device->getConstantBufferSet();
    set.addBuffer(layout.nameId, 96);
    const int32_t entry = set.findAndSetStageSlot(layout.nameId, 1, 3, 96);
    ASSERT_GE(entry, 0);
    // The upload returns the position after the last value it read, here 100 bytes on, so a wrong
    // step for any of the three parameters shows up.
    EXPECT_EQ(uploadProgramParameterValues(layout, values.data(), set, entry), values.data() + values.size());
    const uint8_t* contents = set.entry(entry).contents;
    int32_t writtenIntegers[4];
    std::memcpy(writtenIntegers, contents, 16);
    EXPECT_EQ(writtenIntegers[0], 1);
    // Conversion truncates towards zero, so -2.7 becomes -2, not -3.
    EXPECT_EQ(writtenIntegers[1], -2);
    EXPECT_EQ(writtenIntegers[2], 3);
    EXPECT_EQ(writtenIntegers[3], 40);
    float writtenPair[4];
    std::memcpy(writtenPair, contents + 16, 16);
    EXPECT_EQ(writtenPair[0], 0.25f);
    EXPECT_EQ(writtenPair[1], 0.5f);
    // The source holds 7.0 here, so a zero proves that the copy stopped at the column count.
    EXPECT_EQ(writtenPair[2], 0.0f) << "two components are written";
    EXPECT_EQ(std::memcmp(contents + 32, matrixFloats, 64), 0);
}

TEST_F(D3D11GpuProgramTest, IntegerValuesOutsideTheIntegerRangeAreClampedAndNaNIsZero) {
    ConstantBufferLayout layout;
    layout.nameId = 9002;
    ValueParameter integers;
    integers.index = 0;
    integers.valueType = 1;
    integers.columnCount = 4;
    layout.values.pushBack(integers);
    // In C++, converting a NaN or an out-of-range float to an integer is undefined, so such values
    // need handling before the cast. Floats just below 2^31 lie 128 apart, which makes the upper
    // end 2147483648 - 128 = 2147483520.
    const float floats[4] = {std::nanf(""), 1.0e20f, -1.0e20f, -7.9f};
    ConstantBufferSet& set = device->getConstantBufferSet();
    set.addBuffer(layout.nameId, 16);
    const int32_t entry = set.findAndSetStageSlot(layout.nameId, 1, 3, 16);
    ASSERT_GE(entry, 0);
    uploadProgramParameterValues(layout, reinterpret_cast<const uint8_t*>(floats), set, entry);
    int32_t written[4];
    std::memcpy(written, set.entry(entry).contents, sizeof(written));
    EXPECT_EQ(written[0], 0);
    // The largest float below 2^31 and -2^31, the ends of the range.
    EXPECT_EQ(written[1], 2147483520);
    EXPECT_EQ(written[2], std::numeric_limits<int32_t>::min());
    EXPECT_EQ(written[3], -7);
}

TEST_F(D3D11GpuProgramTest, APassesProgramsAreBoundInTheFogVariantWithTheFogConstants) {
    auto vertex = make(vertexProgramText());
    auto pixel = make(pixelProgramText());
    FogRecord fog;
    fog.mode = 2;
    fog.color = ColorRGBA{0.25f, 0.5f, 0.75f, 1.0f};
    fog.density = 0.5f;
    // Fog is enabled before the programs are set, because binding them already picks the variant
    // for the current mode.
    device->enableFog(fog);
    GpuProgramParameters empty;
    // The three arrays are indexed by stage: vertex at 1 and pixel at 2, with the unused stage 0
    // left null.
    GpuProgram* programs[kShaderStageCount] = {nullptr, vertex.get(), pixel.get()};
    const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, &empty, &empty};
    const uint8_t noValues[4] = {};
    const uint8_t* values[kShaderStageCount] = {nullptr, noValues, noValues};
    device->setGpuPrograms(programs, parameters, values);
    EXPECT_TRUE(device->hasStageProgram(kD3D11StageVertex));
    EXPECT_TRUE(device->hasStageProgram(kD3D11StagePixel));
    EXPECT_EQ(device->boundShader(kD3D11StageVertex), vertex->variant(2));
    EXPECT_EQ(device->boundShader(kD3D11StagePixel), pixel->variant(2));
    device->prepareDraw();
    EXPECT_EQ(device->boundShader(kD3D11StagePixel), pixel->variant(2)) << "the draw keeps the material's";
    ConstantBufferSet& set = device->getConstantBufferSet();
    int32_t found = -1;
    // The fog constants' buffer is not known by name here, so it is found as the entry bound to
    // the fog slot of the pixel stage.
    for (int32_t entry = 0; entry < set.bufferCount(); ++entry) {
        if (set.entry(entry).slots[kD3D11StagePixel] == static_cast<int16_t>(kFogPatchConstantSlot)) {
            found = entry;
        }
    }
    ASSERT_GE(found, 0);
    float colour[4];
    std::memcpy(colour, set.entry(found).contents + kFogPatchColorOffset, 16);
    EXPECT_EQ(colour[0], 0.25f);
    EXPECT_EQ(colour[2], 0.75f);
    float params[4];
    std::memcpy(params, set.entry(found).contents + kFogPatchParametersOffset, 16);
    // The density is stored divided by ln 2, 0.5 / 0.6931 = 0.7213, which suits a base-two
    // exponential: 2^(-x / ln 2) equals e^(-x).
    EXPECT_NEAR(params[0], 0.5f / std::log(2.0f), 1e-5f);

    // The smart pointers destroy both programs when the test body ends, before the fixture's
    // TearDown, so the device has to drop its references first.
    device->forgetShaderProgram(pixel.get());
    EXPECT_FALSE(device->hasStageProgram(kD3D11StagePixel));
    EXPECT_EQ(device->boundShader(kD3D11StagePixel), nullptr);
    device->forgetShaderProgram(vertex.get());
}

// Linear fog, mode 1, uses start and end; modes 2 and 3 use only the density. The unused values
// are zero in the cases below.
struct FogDrawCase {
    int32_t mode;
    float start;
    float end;
    float density;
};

class D3D11MaterialFogDrawTest : public D3D11GpuProgramTest,
                                 public ::testing::WithParamInterface<FogDrawCase> {
protected:
    void SetUp() override {
        D3D11GpuProgramTest::SetUp();
        device->setViewport(0, 0, 160, 120);
        Matrix4x4 identity;
        // With identity matrices the quad's coordinates are clip coordinates already, so its z
        // reaches the fog formula unchanged.
        identity.setIdentity();
        device->setViewMatrix(identity);
        device->setProjectionMatrix(identity);
        device->setWorldMatrix(identity);
        RasterStateDesc none;
        // Without culling, the winding of the quad cannot make it vanish.
        none.cullMode = 0;
        device->setRasterState(device->createRasterState(none));
    }
    // A quad over the target of one colour at depth z, read back at the centre.
    std::vector<uint8_t> drawQuad(float z) {
        device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        device->immediateBegin(kD3D11ImmediateQuads);
        device->immediateColor(0.9f, 0.2f, 0.1f, 1.0f);
        device->immediateVertex(-1.0f, -1.0f, z);
        device->immediateVertex(1.0f, -1.0f, z);
        device->immediateVertex(1.0f, 1.0f, z);
        device->immediateVertex(-1.0f, 1.0f, z);
        device->immediateEnd();
        std::vector<uint8_t> pixel(4);
        // The quad spans -1 to 1 on both axes and (80, 60) is the middle of the 160 by 120
        // viewport. The check is an EXPECT because GoogleTest's fatal assertions cannot be used in
        // a function that returns a value.
        EXPECT_TRUE(device->readPixels(80, 60, 1, 1, pixel.data()));
        return pixel;
    }
};

TEST_P(D3D11MaterialFogDrawTest, AStoredPassThroughPairPatchedForFogDrawsTheFogOfItsDepth) {
    const FogDrawCase& fogCase = GetParam();
    FogRecord fog;
    fog.mode = fogCase.mode;
    fog.color = ColorRGBA{0.2f, 0.4f, 0.8f, 1.0f};
    fog.start = fogCase.start;
    fog.end = fogCase.end;
    fog.density = fogCase.density;
    device->enableFog(fog);
    const float depth = 0.6f;

    const std::vector<uint8_t> vertexBytes = d3d11test::passThroughVertexProgram();
    const std::vector<uint8_t> pixelBytes = d3d11test::colorPixelProgram();
    auto vertex = make(programText("#d11v4", vertexBytes.data(), vertexBytes.size()));
    auto pixel = make(programText("#d11p4", pixelBytes.data(), pixelBytes.size()));
    ASSERT_FALSE(vertex->failed);
    ASSERT_FALSE(pixel->failed);
    GpuProgramParameters empty;
    GpuProgram* programs[kShaderStageCount] = {nullptr, vertex.get(), pixel.get()};
    const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, &empty, &empty};
    const uint8_t noValues[4] = {};
    const uint8_t* values[kShaderStageCount] = {nullptr, noValues, noValues};
    device->setGpuPrograms(programs, parameters, values);
    // Makes sure that the fogged variant is the one bound, so the colours below really test the
    // patched program.
    ASSERT_EQ(device->boundShader(kD3D11StagePixel), pixel->variant(fogCase.mode));
    const std::vector<uint8_t> material = drawQuad(depth);
    GpuProgram* none[kShaderStageCount] = {};
    const GpuProgramParameters* noParameters[kShaderStageCount] = {};
    const uint8_t* noStageValues[kShaderStageCount] = {};
    // Clears the stages before the two programs are destroyed at the end of the test body.
    device->setGpuPrograms(none, noParameters, noStageValues);

    // The fog the closed forms give at the depth, blended into the quad's colour.
    const float d = depth;
    // The factor is the share of the quad's own colour. At depth 0.6 the linear case gives (1.2 -
    // 0.6) / 1.1 = 0.545, the exponential one e^-0.9 = 0.407 and the squared one e^-0.81 = 0.445.
    const float factor = fogCase.mode == 1   ? (fogCase.end - d) / (fogCase.end - fogCase.start)
                         : fogCase.mode == 2 ? std::exp(-fogCase.density * d)
                                             : std::exp(-(fogCase.density * d) * (fogCase.density * d));
    const float quad[3] = {0.9f, 0.2f, 0.1f};
    const float fogColour[3] = {0.2f, 0.4f, 0.8f};
    for (int c = 0; c < 3; ++c) {
        // For red in the linear case: 0.9 * 0.545 + 0.2 * 0.455 = 0.582, which is about 148 of
        // 255.
        const float expected = (quad[c] * factor + fogColour[c] * (1.0f - factor)) * 255.0f;
        EXPECT_NEAR(material[c], expected, 2.0f) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, D3D11MaterialFogDrawTest,
                         ::testing::Values(FogDrawCase{1, 0.1f, 1.2f, 0.0f}, FogDrawCase{2, 0.0f, 0.0f, 1.5f},
                                           FogDrawCase{3, 0.0f, 0.0f, 1.5f}));

} // namespace
} // namespace vireo
