// The fixed-function program generators: a sweep of keys (0-8 stages, each combiner operation at scales
// 1, 2 and 4, every coordinate source, 0-8 lights with and without specular, fog modes 0-3, every
// alpha-test function) whose vertex and pixel programs the independent reader (vkd3d-shader, then the SPIR-V
// validator) accepts and whose level-9 chunks are well formed; keys above eight stages or lights refused with
// a report; the vertex layout's room for eight texture matrices with fog after them; the two exponential fog
// modes reading their own slots; and the structure the edge cases name (inputs, outputs, declarations,
// bindings).

#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunctionLayout.h"
#include "gfx/direct3d/dxbc/DxbcContainer.h"
#include "gfx/direct3d/dxbc/DxbcShaderBuilder.h"
#include "support/ReportCapture.h"
#include "support/dxbc/DxbcIndependentReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

// ---- reading what was generated ----

struct Program {
    // Stays empty when a generator hands back null, which is how the tests recognise a refused
    // key.
    std::vector<uint8_t> bytes;
    bool empty() const { return bytes.empty(); }
};

// Takes ownership of the block: the bytes are copied and the block is freed under the
// script-handlers label, so a caller must not use the pointer afterwards. With a null block the
// size is ignored and the program comes back empty.
Program takeProgram(uint8_t* block, size_t size) {
    Program program;
    if (block != nullptr) {
        program.bytes.assign(block, block + size);
        VIREO_FREE(kMemLabelScriptHandlers, block);
    }
    return program;
}

// One shader-model-4 instruction. The token list includes the opcode token itself at index 0, so
// operands begin at index 1.
struct Instruction {
    uint32_t opcode;
    std::vector<uint32_t> tokens;
};

// The shader-model-4 program split into instructions by their length fields.
std::vector<Instruction> readInstructions(const Program& program) {
    // A program without this chunk gives an empty list, so an opcode count of 0 by itself does not
    // show that the program was there.
    const uint8_t* chunk = findDxbcChunk(program.bytes.data(), program.bytes.size(), kDxbcTagShaderModel4);
    std::vector<Instruction> out;
    if (chunk == nullptr) {
        return out;
    }
    // The chunk opens with its tag and payload size (8 bytes), then the version token, then the
    // program length in words. That length counts the version and length words too, which is why
    // the walk starts at word 2.
    const uint32_t words = readDxbcWord(chunk + 12);
    size_t at = 2;
    while (at < words) {
        const uint32_t token = readDxbcWord(chunk + 8 + 4 * at);
        // Bits 24-30 hold the instruction's length in words, counting the opcode token: a multiply
        // of two registers into a third has 7 words, one for the opcode and two for each operand.
        const uint32_t length = token >> 24 & 0x7F;
        // A length of 0 would keep the loop at the same word for ever, so the walk ends here with
        // the instructions read so far.
        if (length == 0) {
            break;
        }
        Instruction instruction{token & 0x7FF, {}};
        // The second bound stops at the program's end if the last instruction claims more words
        // than are left.
        for (size_t i = 0; i < length && at + i < words; ++i) {
            instruction.tokens.push_back(readDxbcWord(chunk + 8 + 4 * (at + i)));
        }
        out.push_back(instruction);
        at += length;
    }
    return out;
}

size_t countOpcode(const std::vector<Instruction>& code, uint32_t opcode) {
    size_t n = 0;
    for (const Instruction& i : code) {
        n += i.opcode == opcode ? 1 : 0;
    }
    return n;
}

// One input or output of a program as its signature chunk lists it; the mask has one bit per
// component, x in bit 0.
struct SignatureElement {
    std::string name;
    uint32_t index;
    uint32_t reg;
    uint32_t mask;
};

// Reads a signature chunk in its stored order, which the tests rely on when they index the result.
// The payload starts with the element count and one further word, then 24 bytes per element, so
// element 2 begins at payload byte 56. A missing chunk gives an empty list.
std::vector<SignatureElement> readSignature(const Program& program, uint32_t tag) {
    std::vector<SignatureElement> out;
    const uint8_t* chunk = findDxbcChunk(program.bytes.data(), program.bytes.size(), tag);
    if (chunk == nullptr) {
        return out;
    }
    const uint8_t* payload = chunk + 8;
    const uint32_t count = readDxbcWord(payload);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* element = payload + 8 + 24 * i;
        // The first word of an element is the offset of its zero-terminated name, measured from
        // the payload and not from the element. The register is the fifth word, and the mask is
        // the low byte of the sixth, so it is read as a single byte.
        out.push_back({reinterpret_cast<const char*>(payload + readDxbcWord(element)),
                       readDxbcWord(element + 4), readDxbcWord(element + 16), element[20]});
    }
    return out;
}

// ---- keys ----

// A two-source combiner word: A (bits 16-23) and B (bits 0-7) each a source and modifier, the operation
// byte, the scale.
uint32_t twoSourceWord(uint32_t operation, uint32_t sourceA, uint32_t modifierA, uint32_t sourceB,
                       uint32_t modifierB, uint32_t scale) {
    // The modifiers land in bits 2-3 and 18-19, so sources and modifiers must stay within 0-3 or
    // they run into the neighbouring field. Example: operation 1, A = 1, B = 2, no modifiers,
    // scale 1 gives 0x01010102.
    return sourceB | modifierB << 2 | operation << 8 | sourceA << 16 | modifierA << 18 | scale << 24;
}
// A three-source word: bit 15, C's source in bits 8-9 and its one-minus bit 11, the kind in bits 13-14.
uint32_t threeSourceWord(uint32_t kind, uint32_t sourceA, uint32_t sourceB, uint32_t sourceC, bool oneMinusC,
                         uint32_t scale) {
    // Sources A and B carry no modifiers in this form. Example: kind 2, A = 1, B = 0, C = 3 with
    // one-minus, scale 4 gives 0x8000 + 0x4000 + 0x0800 + 0x0300 + 0x10000 + 0x04000000 =
    // 0x0401CB00.
    return sourceB | 0x8000u | sourceC << 8 | (oneMinusC ? 1u << 11 : 0u) | kind << 13 | sourceA << 16 |
           scale << 24;
}

// Every combiner operation: the two-source bytes 0-4, 6, 7 and the three-source kinds 0-3.
struct CombinerForm {
    bool threeSource;
    // The operation byte of a two-source word, or the kind of a three-source word, depending on
    // the flag above.
    uint32_t value;
};
// The table's length is written out as 11 in makeCombinerWord and in the coverage test, so adding
// a form means changing both, and the sweep's case count with them.
const CombinerForm kCombinerForms[] = {{false, 0}, {false, 1}, {false, 2}, {false, 3}, {false, 4}, {false, 6},
                                       {false, 7}, {true, 0},  {true, 1},  {true, 2},  {true, 3}};
const uint32_t kScales[] = {1, 2, 4};

// Builds a word from the case and stage numbers alone, so a failing case can be rebuilt from its
// index. Case 11 at stage 0 takes form 0 (two-source operation 0), scale 2, A = 3 with modifier 2
// and B = 1 with modifier 2, which packs to 0x020B0009.
uint32_t makeCombinerWord(uint32_t caseIndex, uint32_t stage) {
    const CombinerForm& form = kCombinerForms[(caseIndex + stage) % 11];
    // The scale moves on once per 11 cases while the form moves on with each case, so at a given
    // stage the first 33 cases pair all forms with all scales.
    const uint32_t scale = kScales[(caseIndex / 11 + stage) % 3];
    const uint32_t a = (caseIndex + stage) % 4;
    const uint32_t b = (caseIndex / 2 + 3 * stage) % 4;
    if (form.threeSource) {
        return threeSourceWord(form.value, a, b, (caseIndex / 3 + stage) % 4, (caseIndex & 1) != 0, scale);
    }
    return twoSourceWord(form.value, a, (caseIndex / 4) % 4, b, (caseIndex / 5 + stage) % 4, scale);
}

// Case i takes value i mod n of each axis of n values (so every value of every axis is met) and mixes the
// axes through the different lengths.
D3D11FixedFunctionKey makeSweepKey(uint32_t i) {
    D3D11FixedFunctionKey key;
    key.stageCount = i % 9;
    for (uint32_t s = 0; s < key.stageCount; ++s) {
        key.colorCombiners[s] = makeCombinerWord(i, s);
        // Every third combination of case and stage reuses the colour word for alpha. The others
        // take the word of case i + 5, whose form lies five places further round the table of 11,
        // so there the two words differ.
        key.alphaCombiners[s] = (i + s) % 3 == 0 ? key.colorCombiners[s] : makeCombinerWord(i + 5, s);
        // The step of 7 shares no factor with 16, so the stages of one key read different sources.
        // Case 8 gives 8, 15, 6, 13, 4, 11, 2 and 9.
        key.setTexCoordSource(s, (i + 7 * s) % 16);
    }
    // The masks are not cut down to the stage count and may overlap. Case 1 has a single stage,
    // yet its cube mask is 0x25 and its volume mask 0x51: both name stage 0, and both have bits
    // for stages the key does not use.
    key.cubeMask = (i * 37u) & 0xFFu;
    key.volumeMask = (i * 91u) & 0x55u;
    key.projectedMask = (i * 53u) & 0xFFu;
    key.lighting = static_cast<uint8_t>(i % 4 != 0);
    // Without the i / 9 term the light count would be tied to the stage count, as both repeat
    // every nine cases. With it, cases 8 and 17 both have eight stages but get two and three
    // lights.
    key.lightCount = (i * 7 + i / 9) % 9;
    key.separateSpecular = static_cast<uint8_t>((i / 2) % 2);
    key.noVertexColor = static_cast<uint8_t>((i / 3) % 2);
    key.colorMaterialMode = i % 3;
    // The fog mode holds for four cases in a row while lighting goes through its own cycle of
    // four, so each mode is met both lit and unlit.
    key.fogMode = (i / 4) % 4;
    key.alphaTestFunction = i % 9;
    return key;
}

constexpr uint32_t kSweepCases = 198; // 11 forms x 3 scales x 6; every axis is shorter

struct Generated {
    Program vertex;
    Program pixel;
    BuiltinVectorBindingList vertexBindings;
    BuiltinVectorBindingList pixelBindings;
    // Filled by the vertex generator. An entry with a negative offset is a matrix the program does
    // not take.
    BuiltinParameterTable table;
};

// Runs both generators whether or not the first one refuses the key, so a key that both refuse
// leaves two reports.
void generate(const D3D11FixedFunctionKey& key, Generated& out) {
    size_t size = 0;
    uint8_t* vertex = generateFixedFunctionVertexProgram(key, out.vertexBindings, out.table, size);
    out.vertex = takeProgram(vertex, size);
    uint8_t* pixel = generateFixedFunctionPixelProgram(key, out.pixelBindings, size);
    out.pixel = takeProgram(pixel, size);
}

// The vector and its byte offset must both match. A vector bound at another offset counts as
// absent, so an expected false speaks about that one offset.
bool hasBinding(const BuiltinVectorBindingList& list, int32_t vector, uint32_t offset) {
    for (const BuiltinVectorBinding& b : list.bindings) {
        if (b.vectorIndex == vector && b.offset == static_cast<int32_t>(offset)) {
            return true;
        }
    }
    return false;
}

// The level-9 chunk's structure: its header's sizes and program offset agree with the chunk, the program
// starts with its version token, every instruction's length counts the parameter tokens that follow it
// (each with bit 31 set, but for the values of a definition), and the program ends with the end token.
std::string checkLevel9Structure(const Program& program, bool vertex) {
    // Returns an empty string for a well-formed chunk and otherwise the first disagreement found,
    // so a failed comparison prints the reason. The payload header is four words: total size,
    // version, program size in bytes and program offset.
    const uint8_t* chunk = findDxbcChunk(program.bytes.data(), program.bytes.size(), kDxbcTagLevel9);
    if (chunk == nullptr) {
        return "no level-9 chunk";
    }
    const uint32_t payloadBytes = getDxbcChunkPayloadSize(chunk);
    const uint8_t* payload = chunk + 8;
    const uint32_t programBytes = readDxbcWord(payload + 8);
    const uint32_t offset = readDxbcWord(payload + 12);
    // The program has to be the last thing in the payload: its offset plus its size must land
    // exactly on the payload's end.
    if (readDxbcWord(payload) != payloadBytes || offset + programBytes != payloadBytes) {
        return "header sizes disagree with the chunk";
    }
    // The header and the program each carry a version, and they differ in the low byte: 0x0200 in
    // the header against 0x0201 at the start of the program. The upper half tells vertex (0xFFFE)
    // from pixel (0xFFFF).
    if (readDxbcWord(payload + 4) != (vertex ? 0xFFFE0200u : 0xFFFF0200u) ||
        readDxbcWord(payload + offset) != (vertex ? 0xFFFE0201u : 0xFFFF0201u)) {
        return "wrong version tokens";
    }
    const size_t words = programBytes / 4;
    size_t at = 1;
    while (at < words) {
        const uint32_t token = readDxbcWord(payload + offset + 4 * at);
        // Finding the end token is enough to finish, but it must also be the last word: in a
        // program of 10 words it has to be word 9.
        if (token == 0x0000FFFFu) {
            return at + 1 == words ? "" : "the end token is not last";
        }
        // Bit 31 marks a parameter, so meeting it here means the instruction before counted too
        // few parameters.
        if ((token & 0x80000000u) != 0) {
            return "a parameter token where an instruction was expected at word " + std::to_string(at);
        }
        // Unlike the shader-model-4 length, this one leaves out the opcode token itself, hence the
        // extra 1 when the walk steps on.
        const size_t length = token >> 24 & 0xF;
        // The test is >= because a word must remain for the end token. With 10 words and an
        // instruction at word 6, three parameters fit and leave word 9; four do not.
        if (at + length >= words) {
            return "an instruction runs past the program";
        }
        // In a definition the first parameter names a register and the others are raw floats,
        // whose bit 31 is the sign. A positive constant would fail the parameter check below.
        const bool definition = (token & 0xFFFF) == 81;
        for (size_t p = 1; p <= length; ++p) {
            const uint32_t parameter = readDxbcWord(payload + offset + 4 * (at + p));
            if ((!definition || p == 1) && (parameter & 0x80000000u) == 0) {
                return "a parameter token without bit 31 at word " + std::to_string(at + p);
            }
        }
        at += 1 + length;
    }
    return "no end token";
}

TEST(D3D11FixedFunctionSweep, EveryGeneratedProgramIsAcceptedByTheIndependentReader) {
    for (uint32_t i = 0; i < kSweepCases; ++i) {
        const D3D11FixedFunctionKey key = makeSweepKey(i);
        Generated g;
        generate(key, g);
        // This assertion ends the sweep, since the reader and the structure check below need bytes
        // to work on. The later checks are expectations, so one run lists all the failing cases.
        ASSERT_FALSE(g.vertex.empty() || g.pixel.empty()) << "case " << i;
        const test::DxbcReaderVerdict vertex =
            test::readWithIndependentReader(g.vertex.bytes.data(), g.vertex.bytes.size());
        EXPECT_TRUE(vertex.translated && vertex.valid)
            << "vertex program of case " << i << ": " << vertex.messages;
        const test::DxbcReaderVerdict pixel =
            test::readWithIndependentReader(g.pixel.bytes.data(), g.pixel.bytes.size());
        EXPECT_TRUE(pixel.translated && pixel.valid)
            << "pixel program of case " << i << ": " << pixel.messages;
        EXPECT_EQ(checkLevel9Structure(g.vertex, true), "") << "vertex program of case " << i;
        EXPECT_EQ(checkLevel9Structure(g.pixel, false), "") << "pixel program of case " << i;
        // Every write of the device stays inside the buffers the programs declare.
        for (const BuiltinVectorBinding& b : g.vertexBindings.bindings) {
            EXPECT_LE(b.offset + b.size, g.vertexBindings.bufferSize) << "case " << i;
        }
        for (const BuiltinVectorBinding& b : g.pixelBindings.bindings) {
            EXPECT_LE(b.offset + b.size, g.pixelBindings.bufferSize) << "case " << i;
        }
        for (const BuiltinParameterTable::Entry& e : g.table.entries) {
            // Entries with a negative offset are not uploaded. For the others a matrix takes 64
            // bytes, so it must start at least that far before the buffer's end.
            if (e.offset >= 0) {
                EXPECT_LE(e.offset + 64, g.vertexBindings.bufferSize) << "case " << i;
            }
        }
    }
}

TEST(D3D11FixedFunctionSweep, TheSweepMeetsEveryValueOfEveryAxis) {
    // One flag per value of each axis. Forms and scales share a single list of 33, indexed as form
    // * 3 + scale.
    std::vector<bool> stages(9), lights(9), fog(4), alpha(9), forms(11 * 3), sources(16), specular(2);
    for (uint32_t i = 0; i < kSweepCases; ++i) {
        const D3D11FixedFunctionKey key = makeSweepKey(i);
        stages[key.stageCount] = true;
        // Light count and specular count as met in lit cases alone, though unlit keys carry values
        // for them too.
        if (key.lighting != 0) {
            lights[key.lightCount] = true;
            specular[key.separateSpecular] = true;
        }
        fog[key.fogMode] = true;
        alpha[key.alphaTestFunction] = true;
        for (uint32_t s = 0; s < key.stageCount; ++s) {
            // Repeats the index arithmetic of makeCombinerWord and has to change along with it.
            // Case 12 at stage 2 has form 14 % 11 = 3 and scale index (1 + 2) % 3 = 0, so it sets
            // flag 9.
            forms[(i + s) % 11 * 3 + (i / 11 + s) % 3] = true;
            sources[key.getTexCoordSource(s)] = true;
        }
    }
    // The names are matched to the axes by position, so the order here must be that of the list in
    // the loop below.
    const char* names[] = {"stages", "lights", "fog", "alpha", "forms", "sources", "specular"};
    int axisIndex = 0;
    for (const auto* axis : {&stages, &lights, &fog, &alpha, &forms, &sources, &specular}) {
        for (size_t v = 0; v < axis->size(); ++v) {
            EXPECT_TRUE((*axis)[v]) << names[axisIndex] << " value " << v;
        }
        ++axisIndex;
    }
}

// ---- refused keys ----

TEST(D3D11FixedFunctionLimits, KeysAboveEightStagesOrLightsAreRefusedWithAReport) {
    // Case 8 has the full eight stages, so raising the count to 9 steps just past the limit. The
    // second key is case 1 with its single stage, which leaves the light count as the one value
    // out of range.
    D3D11FixedFunctionKey stages = makeSweepKey(8);
    stages.stageCount = 9;
    D3D11FixedFunctionKey lights = makeSweepKey(1);
    lights.lighting = 1;
    lights.lightCount = 9;
    for (const D3D11FixedFunctionKey* key : {&stages, &lights}) {
        ReportCapture reports;
        Generated g;
        generate(*key, g);
        EXPECT_TRUE(g.vertex.empty());
        // Too many stages are refused by the vertex and the pixel generator, one report each. Too
        // many lights concern the vertex generator alone, so that key gives a single report.
        EXPECT_EQ(reports.count(), key == &stages ? 2u : 1u);
    }
    EXPECT_TRUE([&] {
        Generated g;
        ReportCapture reports;
        generate(stages, g);
        return g.pixel.empty() && reports.contains("more than eight texture stages");
    }());
}

// ---- the vertex layout ----

TEST(D3D11FixedFunctionLayoutTest, EightTextureMatricesAndTheFogParametersFitTheVertexBufferApart) {
    D3D11FixedFunctionKey key;
    key.stageCount = 8;
    for (uint32_t s = 0; s < 8; ++s) {
        key.colorCombiners[s] = key.alphaCombiners[s] = twoSourceWord(1, 1, 0, 0, 0, 1);
        // All stages read the same coordinate set, yet each still has a texture matrix of its own,
        // which is what fills the buffer.
        key.setTexCoordSource(s, 0);
    }
    key.fogMode = kFixedFunctionFogLinear;
    Generated g;
    generate(key, g);
    ASSERT_FALSE(g.vertex.empty());
    // The eight matrices start at 736 and take 8 * 64 = 512 bytes, up to 1248. One 16-byte vector
    // for the fog parameters ends the buffer at 1264.
    EXPECT_EQ(g.vertexBindings.bufferSize, 1264);
    std::vector<std::pair<int32_t, int32_t>> ranges; // [begin, end) of every write the device makes
    for (int32_t j = 0; j < 8; ++j) {
        const BuiltinParameterTable::Entry& e = g.table.entries[kBuiltinMatrixEntryTexture0 + j];
        EXPECT_EQ(e.offset, 736 + 64 * j);
        ranges.push_back({e.offset, e.offset + 64});
    }
    ranges.push_back({g.table.entries[kBuiltinMatrixEntryMvp].offset,
                      g.table.entries[kBuiltinMatrixEntryMvp].offset + 64});
    for (const BuiltinVectorBinding& b : g.vertexBindings.bindings) {
        ranges.push_back({b.offset, b.offset + b.size});
    }
    // Fog is dropped once colour and coordinates take eight outputs; with six stages it is written.
    EXPECT_FALSE(hasBinding(g.vertexBindings, kBuiltinVectorFogParameters, kFixedFunctionVertexFogOffset));
    // Compares each pair of ranges once. The ends are exclusive, so ranges that touch, such as a
    // matrix ending at 800 and the next one starting there, do not overlap.
    for (size_t a = 0; a < ranges.size(); ++a) {
        EXPECT_LE(ranges[a].second, 1264);
        for (size_t b = a + 1; b < ranges.size(); ++b) {
            EXPECT_TRUE(ranges[a].second <= ranges[b].first || ranges[b].second <= ranges[a].first)
                << ranges[a].first << " and " << ranges[b].first;
        }
    }
    // Colour and six coordinates take seven outputs, which leaves the eighth for fog.
    key.stageCount = 6;
    Generated six;
    generate(key, six);
    EXPECT_TRUE(hasBinding(six.vertexBindings, kBuiltinVectorFogParameters, 1248));
    const int32_t lastMatrix = six.table.entries[kBuiltinMatrixEntryTexture0 + 5].offset;
    // The sixth matrix starts at 736 + 5 * 64 = 1056 and ends at 1120, well below the fog vector.
    EXPECT_LE(lastMatrix + 64, 1248);
}

// ---- fog slots ----

// The select-one component with which the program's multiply reads the fog parameter register.
int32_t fogParameterComponentRead(const Program& program, uint32_t reg) {
    // Looks for the first multiply that reads register reg of constant buffer 0 and returns the
    // component it selects, 0 for x up to 3 for w, or -1 if there is none.
    for (const Instruction& i : readInstructions(program)) {
        if (i.opcode != kSm4OpMul) {
            continue;
        }
        // Walk the operands: dest (2 words), then sources; a constant-buffer source is operand, slot, index.
        size_t at = 3;
        while (at < i.tokens.size()) {
            const uint32_t operand = i.tokens[at];
            const uint32_t type = operand >> 12 & 0xFF;
            // Bit 31 of an operand token announces one more token, for a modifier such as negate,
            // which sits between the operand and its indices.
            const bool extended = (operand & 0x80000000u) != 0;
            const size_t indexAt = at + 1 + (extended ? 1 : 0);
            // Operand type 8 is a constant buffer and has two index words, slot and register. The
            // other sources are stepped over as having one, which fits temporaries and inputs.
            if (type == 8) {
                if (indexAt + 1 < i.tokens.size() && i.tokens[indexAt] == 0 && i.tokens[indexAt + 1] == reg) {
                    return static_cast<int32_t>(operand >> 4 & 3);
                }
                at = indexAt + 2;
            } else {
                at = indexAt + 1;
            }
        }
    }
    return -1;
}

TEST(D3D11FixedFunctionFog, ExponentialAndSquaredFogReadTheirOwnDensitySlots) {
    D3D11FixedFunctionKey key;
    key.fogMode = kFixedFunctionFogExp;
    Generated exp;
    generate(key, exp);
    key.fogMode = kFixedFunctionFogExp2;
    Generated exp2;
    generate(key, exp2);
    // Constant buffers are addressed in registers of 16 bytes, so the byte offset 1248 becomes
    // register 78.
    const uint32_t fogRegister = kFixedFunctionVertexFogOffset / 16;
    // The exp instruction works in base 2, so the natural logarithm of 2 is folded into the
    // density: e^-x equals 2^-(x / ln 2). The squared mode uses the square root because the scaled
    // distance is squared afterwards. For density times distance = 1 the scaled values are about
    // 1.443 and 1.201, and 1.201 squared is 1.443 again, so both give about 0.368.
    EXPECT_EQ(fogParameterComponentRead(exp.vertex, fogRegister), 0);  // x: density / ln 2
    EXPECT_EQ(fogParameterComponentRead(exp2.vertex, fogRegister), 1); // y: density / sqrt(ln 2)
    // Exponential squared squares the scaled distance before the base-2 exponent.
    const std::vector<Instruction> code = readInstructions(exp2.vertex);
    EXPECT_EQ(countOpcode(code, kSm4OpExp), 1u);
    // The one extra multiply is the squaring; the rest of the two programs has the same number of
    // multiplies.
    EXPECT_EQ(countOpcode(code, kSm4OpMul), countOpcode(readInstructions(exp.vertex), kSm4OpMul) + 1);
}

// ---- edge cases ----

TEST(D3D11FixedFunctionVertex, AKeyWithNothingReadsPositionAndColourAndFillsOnlyTheMvpEntry) {
    // A default key has no stages, no lighting and no fog, which several tests below build on by
    // setting just the fields they need.
    D3D11FixedFunctionKey key;
    Generated g;
    generate(key, g);
    const std::vector<SignatureElement> inputs = readSignature(g.vertex, kDxbcTagInputSignature);
    const std::vector<SignatureElement> outputs = readSignature(g.vertex, kDxbcTagOutputSignature);
    // An assertion, because the elements are indexed right after it and a shorter list would be
    // read past its end.
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].name, kDxbcPositionName);
    EXPECT_EQ(inputs[1].name, kDxbcColorName);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].name, kDxbcColorName);
    EXPECT_EQ(outputs[1].name, kDxbcSystemPositionName);
    for (int32_t e = 0; e < kBuiltinMatrixEntryCount; ++e) {
        // Compares two conditions, so one line checks both that the MVP entry is filled and that
        // all the others are not.
        EXPECT_EQ(g.table.entries[e].offset >= 0, e == kBuiltinMatrixEntryMvp) << e;
    }
    EXPECT_TRUE(g.vertexBindings.bindings.empty());
}

TEST(D3D11FixedFunctionVertex, WithoutVertexColourTheConstantColourIsRead) {
    D3D11FixedFunctionKey key;
    key.noVertexColor = 1;
    Generated g;
    generate(key, g);
    const std::vector<SignatureElement> inputs = readSignature(g.vertex, kDxbcTagInputSignature);
    ASSERT_EQ(inputs.size(), 1u);
    // The constant colour takes the place of the vertex input: position is the one input left, and
    // the colour comes from byte 128 of the buffer, register 8.
    EXPECT_TRUE(hasBinding(g.vertexBindings, kBuiltinVectorConstantColor, 128));
}

TEST(D3D11FixedFunctionVertex, LightingWithNoLightsDeclaresNoNormal) {
    D3D11FixedFunctionKey key;
    key.lighting = 1;
    Generated g;
    generate(key, g);
    for (const SignatureElement& e : readSignature(g.vertex, kDxbcTagInputSignature)) {
        EXPECT_NE(e.name, kDxbcNormalName);
    }
    // Emissive and ambient do not depend on a direction, so they are still bound with a light
    // count of 0 although no normal is read.
    EXPECT_TRUE(hasBinding(g.vertexBindings, kBuiltinVectorMaterialEmissive, 720));
    EXPECT_TRUE(hasBinding(g.vertexBindings, kBuiltinVectorAmbient, 144));
}

TEST(D3D11FixedFunctionVertex, ACoordinateSetReadByTwoStagesIsDeclaredOnce) {
    D3D11FixedFunctionKey key;
    key.stageCount = 3;
    key.setTexCoordSource(0, 1);
    key.setTexCoordSource(1, 1);
    // Source 14 brings in no coordinate set, so the single set expected below is set 1, shared by
    // stages 0 and 1.
    key.setTexCoordSource(2, 14);
    Generated g;
    generate(key, g);
    size_t sets = 0;
    for (const SignatureElement& e : readSignature(g.vertex, kDxbcTagInputSignature)) {
        sets += e.name == kDxbcTexCoordName ? 1 : 0;
    }
    EXPECT_EQ(sets, 1u);
    size_t coordinates = 0;
    for (const SignatureElement& e : readSignature(g.vertex, kDxbcTagOutputSignature)) {
        coordinates += e.name == kDxbcTexCoordName ? 1 : 0;
    }
    EXPECT_EQ(coordinates, 3u); // stage 2 (source 14) declares an output it never writes
}

TEST(D3D11FixedFunctionPixel, NoStagesMovesTheColourAndAlwaysTestsNothing) {
    D3D11FixedFunctionKey key;
    key.alphaTestFunction = kFixedFunctionAlphaAlways;
    Generated g;
    generate(key, g);
    const std::vector<Instruction> code = readInstructions(g.pixel);
    EXPECT_EQ(countOpcode(code, kSm4OpDiscard), 0u);
    // With neither stages nor an alpha test there is no constant to read, so no buffer is
    // declared.
    EXPECT_EQ(countOpcode(code, kSm4OpDclConstantBuffer), 0u);
    EXPECT_TRUE(g.pixelBindings.bindings.empty());
    EXPECT_EQ(countOpcode(code, kSm4OpDclTemps), 1u);
    key.alphaTestFunction = kFixedFunctionAlphaLess;
    Generated tested;
    generate(key, tested);
    EXPECT_EQ(countOpcode(readInstructions(tested.pixel), kSm4OpDiscard), 1u);
    // The alpha reference sits at byte 128, register 8, which leaves room below it for eight
    // 16-byte stage constants starting at byte 0.
    EXPECT_TRUE(hasBinding(tested.pixelBindings, kBuiltinVectorAlphaReference, 128));
}

TEST(D3D11FixedFunctionPixel, EqualWordsCombineOnceAndDifferentWordsTwice) {
    D3D11FixedFunctionKey key;
    key.stageCount = 1;
    // Operation 1 multiplies. With the same word for colour and alpha, one multiply is expected to
    // write all the components.
    key.colorCombiners[0] = key.alphaCombiners[0] = twoSourceWord(1, 1, 0, 2, 0, 1);
    Generated same;
    generate(key, same);
    // Operation 2 adds, so the alpha word now needs its own instruction: one multiply for colour
    // and one add for alpha. The different opcodes let the counts below tell the two apart.
    key.alphaCombiners[0] = twoSourceWord(2, 1, 0, 2, 0, 1);
    Generated apart;
    generate(key, apart);
    const std::vector<Instruction> sameCode = readInstructions(same.pixel);
    const std::vector<Instruction> apartCode = readInstructions(apart.pixel);
    EXPECT_EQ(countOpcode(sameCode, kSm4OpMul), 1u);
    EXPECT_EQ(countOpcode(apartCode, kSm4OpMul), 1u);
    EXPECT_EQ(countOpcode(apartCode, kSm4OpAdd), 1u);
    EXPECT_TRUE(hasBinding(same.pixelBindings, kBuiltinVectorStageConstant0, 0));
}

TEST(D3D11FixedFunctionPixel, ADotProductInTheAlphaWordOnlyWritesNothing) {
    D3D11FixedFunctionKey key;
    key.stageCount = 1;
    // The colour word keeps to operation 0, so a dot product in the program could come from
    // nowhere but the alpha word.
    key.colorCombiners[0] = twoSourceWord(0, 1, 0, 0, 0, 1);
    key.alphaCombiners[0] = twoSourceWord(6, 1, 0, 0, 0, 1);
    Generated g;
    generate(key, g);
    EXPECT_EQ(countOpcode(readInstructions(g.pixel), kSm4OpDp3), 0u);
}

TEST(D3D11FixedFunctionPixel, FogIsDroppedWhenTheInputsRunOut) {
    D3D11FixedFunctionKey key;
    key.fogMode = kFixedFunctionFogLinear;
    key.lighting = 1;
    key.separateSpecular = 1;
    // Colour, separate specular and six coordinates fill eight inputs. With five stages, as tried
    // further down, seven are taken and fog gets the eighth.
    key.stageCount = 6;
    for (uint32_t s = 0; s < 6; ++s) {
        key.colorCombiners[s] = key.alphaCombiners[s] = twoSourceWord(0, 1, 0, 0, 0, 1);
    }
    Generated g;
    generate(key, g);
    EXPECT_FALSE(hasBinding(g.pixelBindings, kBuiltinVectorFogColor, 144));
    key.stageCount = 5;
    Generated five;
    generate(key, five);
    EXPECT_TRUE(hasBinding(five.pixelBindings, kBuiltinVectorFogColor, 144));
}

TEST(D3D11FixedFunctionPixel, AProjectedCubeStageDividesNothing) {
    D3D11FixedFunctionKey key;
    key.stageCount = 1;
    key.colorCombiners[0] = key.alphaCombiners[0] = twoSourceWord(0, 1, 0, 0, 0, 1);
    // Bit 0 of each mask stands for stage 0. A cube lookup depends on the direction of the
    // coordinate and not on its length, so dividing it by a positive w would change nothing.
    key.cubeMask = key.projectedMask = 1;
    Generated cube;
    generate(key, cube);
    EXPECT_EQ(countOpcode(readInstructions(cube.pixel), kSm4OpDiv), 0u);
    // The stage stays projected; without the cube bit the same key has to divide once.
    key.cubeMask = 0;
    Generated flat;
    generate(key, flat);
    EXPECT_EQ(countOpcode(readInstructions(flat.pixel), kSm4OpDiv), 1u);
}

} // namespace
} // namespace vireo
