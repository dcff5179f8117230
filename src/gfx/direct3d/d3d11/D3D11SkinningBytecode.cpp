// The skinning vertex programs of the Direct3D 11 device, one per channel set, bone-capacity bucket and
// bones per vertex. Each reads the source channels (POSITION, NORMAL, TANGENT) from stream 0 and the bone
// data (BLENDWEIGHT floats, BLENDINDICES integers) from stream 1, blends the three rows of each bone's matrix
// (constant buffer 0, three vectors a bone, read at index x 3) by the weights, and writes the position, the
// normal and the tangent (each direction normalised, a zero one kept zero; the tangent's w passed on) to
// the outputs the stream-output declaration names: POSITION, then TEXCOORD 0 and 1. The position is not
// the system value, so the stage can stream it.
//
// The programs are shader-model-4.0 token streams written here once per process and kept for the run.
#include "gfx/direct3d/d3d11/D3D11GpuSkin.h"

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GpuSkinningBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/direct3d/dxbc/DxbcContainer.h"
#include "gfx/direct3d/dxbc/DxbcShaderBuilder.h"

#include <cstring>
#include <initializer_list>

namespace vireo {

namespace {

// Token fields of the shader-model-4 stream.
constexpr uint32_t kSkinCodeVersion = kDxbcVertexProgram << 16 | 4u << 4 | 0u;
// The top byte of an opcode word takes the instruction's length, counted in words and including
// the opcode word itself.
constexpr uint32_t kSkinCodeLengthShift = 24;
constexpr uint32_t kSkinCodeFourComponents = 2;
constexpr uint32_t kSkinCodeSelectSwizzle = 1u << 2;
constexpr uint32_t kSkinCodeSelectOne = 2u << 2;
constexpr uint32_t kSkinCodeComponentShift = 4;
constexpr uint32_t kSkinCodeTypeShift = 12;
// A register operand is followed by one index word, its number; a constant-buffer operand needs
// two, the buffer slot and the vector inside it.
constexpr uint32_t kSkinCodeOneIndex = 1u << 20;
constexpr uint32_t kSkinCodeTwoIndices = 2u << 20;
// The second index of a constant-buffer operand: an immediate plus a register.
constexpr uint32_t kSkinCodeSecondIndexRelative = 3u << 25;
constexpr uint32_t kSkinCodeTemp = 0;
constexpr uint32_t kSkinCodeInput = 1;
constexpr uint32_t kSkinCodeOutput = 2;
constexpr uint32_t kSkinCodeImmediate = 4;
constexpr uint32_t kSkinCodeConstantBuffer = 8;
// Instructions beyond the builder's list.
constexpr uint32_t kSkinOpImad = 35;
// dcl_constantbuffer with dynamic indexing (the access-pattern bit set).
constexpr uint32_t kSkinDclDynamicConstantBuffer = 0x04000859;
constexpr uint32_t kSkinDclConstantBufferOperand = 0x00208002;
// The length, 2 words, already sits in the top byte, so this declaration is pushed raw, without
// begin and end.
constexpr uint32_t kSkinDclTemps = 0x02000068;
// Covers r0 to r6. It must grow with the highest temporary below, since the program may use only
// the registers it declares.
constexpr uint32_t kSkinTempCount = 7;
// Signature component types.
constexpr uint32_t kSkinSignatureUint = 1;
constexpr uint32_t kSkinSignatureFloat = 3;
constexpr uint32_t kSkinSignatureElementBytes = 24;
// The bit pattern of 1.0 as a 32-bit float; immediates are written as raw words.
constexpr uint32_t kFloatOne = 0x3F800000u;

// Temporaries: the three blended rows, the bone vector indices, the position with w = 1, a direction and
// the zero-length mask.
constexpr uint32_t kTempRow0 = 0;
// Follows r0 to r2, which skinBlendRow addresses as kTempRow0 + row.
constexpr uint32_t kTempIndices = 3;
constexpr uint32_t kTempPosition = 4;
constexpr uint32_t kTempDirection = 5;
constexpr uint32_t kTempNonZero = 6;

// One shader input or output. The same register and mask go into both the signature chunk and the
// register declaration, which keeps the two in agreement.
struct SkinSignatureElement {
    const char* name;
    uint32_t semanticIndex;
    uint32_t componentType;
    uint32_t reg;
    uint32_t mask;
};

// Appends instructions to the caller's word array. Each one is begin, the destination, the sources
// in operand order, then end; only one can be open at a time because a single start position is
// kept.
class SkinCodeWriter {
public:
    explicit SkinCodeWriter(DynamicArray<uint32_t>& out) : words(out) {}

    void begin(uint32_t opcode) {
        // An index rather than a pointer, because later pushes may move the array's storage.
        start = words.size();
        words.pushBack(opcode);
    }
    // Patches the length once the operands are known: a move from one register to another is 1
    // opcode word + 2 + 2 = 5 words, so 5 goes into the top byte.
    void end() {
        const uint32_t length = static_cast<uint32_t>(words.size() - start);
        words[start] |= length << kSkinCodeLengthShift;
    }
    void dest(uint32_t type, uint32_t reg, uint32_t mask) {
        push({kSkinCodeFourComponents | mask << kSkinCodeComponentShift | type << kSkinCodeTypeShift |
                  kSkinCodeOneIndex,
              reg});
    }
    // The swizzle packs two bits per component, x lowest, and so fits in the eight bits from bit 4
    // on.
    void source(uint32_t type, uint32_t reg, uint32_t swizzle) {
        push({kSkinCodeFourComponents | kSkinCodeSelectSwizzle | swizzle << kSkinCodeComponentShift |
                  type << kSkinCodeTypeShift | kSkinCodeOneIndex,
              reg});
    }
    // cb0[r<indexRegister>.<component> + offset]
    void boneRow(uint32_t component, uint32_t offset, uint32_t swizzle) {
        push({kSkinCodeFourComponents | kSkinCodeSelectSwizzle | swizzle << kSkinCodeComponentShift |
                  kSkinCodeConstantBuffer << kSkinCodeTypeShift | kSkinCodeTwoIndices |
                  kSkinCodeSecondIndexRelative,
              0, offset,
              kSkinCodeFourComponents | kSkinCodeSelectOne | component << kSkinCodeComponentShift |
                  kSkinCodeTemp << kSkinCodeTypeShift | kSkinCodeOneIndex,
              kTempIndices});
    }
    // The four words are stored as given, with no conversion: integers are passed as they are,
    // floats as their bit patterns.
    void immediate(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
        push({kSkinCodeFourComponents | kSkinCodeImmediate << kSkinCodeTypeShift, x, y, z, w});
    }
    void push(std::initializer_list<uint32_t> list) {
        for (uint32_t word : list) {
            words.pushBack(word);
        }
    }

private:
    DynamicArray<uint32_t>& words;
    size_t start = 0;
};

// Builds the swizzle that reads one component four times. 0x55 is 01 in each two-bit field, so
// component 2 gives 0xAA, which is zzzz.
uint32_t replicate(uint32_t component) {
    return component * 0x55u;
}

// r<row> = the weighted sum of the bones' row (one bone: its row alone).
void skinBlendRow(SkinCodeWriter& w, uint32_t row, int32_t bones, uint32_t weightRegister) {
    const uint32_t target = kTempRow0 + row;
    for (int32_t bone = 0; bone < bones; ++bone) {
        const uint32_t component = static_cast<uint32_t>(bone);
        if (bones == 1) {
            w.begin(kSm4OpMov);
        } else {
            // The first bone's product starts the row and later bones add to it. For two bones and
            // row 1: r1 = cb0[r3.x + 1] * weight.x, then r1 = cb0[r3.y + 1] * weight.y + r1.
            w.begin(bone == 0 ? kSm4OpMul : kSm4OpMad);
        }
        w.dest(kSkinCodeTemp, target, kMaskXYZW);
        w.boneRow(component, row, kSwizzleXYZW);
        // With one bone there is no weight input to read, so the row is taken at full strength.
        // With more, the weights are used as they come and are not rescaled to a sum of 1.
        if (bones > 1) {
            w.source(kSkinCodeInput, weightRegister, replicate(component));
            if (bone > 0) {
                w.source(kSkinCodeTemp, target, kSwizzleXYZW);
            }
        }
        w.end();
    }
}

// o<output>.xyz = normalize(rows x v<input>.xyz), zero for a zero result.
void skinDirection(SkinCodeWriter& w, uint32_t input, uint32_t output) {
    // Each dot product writes one component: 1 << row is x, y, then z. Three-component products
    // leave out the rows' fourth column, so a direction is rotated and scaled but not translated.
    for (uint32_t row = 0; row < 3; ++row) {
        w.begin(kSm4OpDp3);
        w.dest(kSkinCodeTemp, kTempDirection, 1u << row);
        w.source(kSkinCodeTemp, kTempRow0 + row, kSwizzleXYZX);
        w.source(kSkinCodeInput, input, kSwizzleXYZX);
        w.end();
    }
    // The squared length goes into w, beside the direction it was taken from. For (0, 3, 4) this
    // is 25, the reciprocal root below is 0.2, and the output is (0, 0.6, 0.8).
    w.begin(kSm4OpDp3);
    w.dest(kSkinCodeTemp, kTempDirection, kMaskW);
    w.source(kSkinCodeTemp, kTempDirection, kSwizzleXYZX);
    w.source(kSkinCodeTemp, kTempDirection, kSwizzleXYZX);
    w.end();
    // The comparison gives all bits set for true and 0 for false, so it can mask a float's bits
    // directly. It must come before the reciprocal root, which overwrites the squared length in w.
    w.begin(kSm4OpNe);
    w.dest(kSkinCodeTemp, kTempNonZero, kMaskX);
    w.source(kSkinCodeTemp, kTempDirection, kSwizzleWWWW);
    w.immediate(0, 0, 0, 0);
    w.end();
    w.begin(kSm4OpRsq);
    w.dest(kSkinCodeTemp, kTempDirection, kMaskW);
    w.source(kSkinCodeTemp, kTempDirection, kSwizzleWWWW);
    w.end();
    // The reciprocal root of 0 is infinite: the mask keeps the scale 0 there.
    w.begin(kSm4OpAnd);
    w.dest(kSkinCodeTemp, kTempDirection, kMaskW);
    w.source(kSkinCodeTemp, kTempDirection, kSwizzleWWWW);
    w.source(kSkinCodeTemp, kTempNonZero, kSwizzleXXXX);
    w.end();
    // Only xyz is written to the output. For a tangent, skinBuildProgram adds the w component
    // afterwards.
    w.begin(kSm4OpMul);
    w.dest(kSkinCodeOutput, output, kMaskXYZ);
    w.source(kSkinCodeTemp, kTempDirection, kSwizzleXYZX);
    w.source(kSkinCodeTemp, kTempDirection, kSwizzleWWWW);
    w.end();
}

// Relies on skinBlendRow having filled r0 to r2. The position is first copied to a temporary
// because the input is declared with xyz only and the products below need a fourth component.
void skinPosition(SkinCodeWriter& w, uint32_t output) {
    w.begin(kSm4OpMov);
    w.dest(kSkinCodeTemp, kTempPosition, kMaskXYZ);
    w.source(kSkinCodeInput, 0, kSwizzleXYZX);
    w.end();
    // With w = 1 the four-component products add each row's fourth column, the translation,
    // unchanged.
    w.begin(kSm4OpMov);
    w.dest(kSkinCodeTemp, kTempPosition, kMaskW);
    w.immediate(kFloatOne, kFloatOne, kFloatOne, kFloatOne);
    w.end();
    for (uint32_t row = 0; row < 3; ++row) {
        w.begin(kSm4OpDp4);
        w.dest(kSkinCodeOutput, output, 1u << row);
        w.source(kSkinCodeTemp, kTempRow0 + row, kSwizzleXYZW);
        w.source(kSkinCodeTemp, kTempPosition, kSwizzleXYZW);
        w.end();
    }
}

void skinDeclareRegister(SkinCodeWriter& w, uint32_t opcode, uint32_t type, uint32_t reg, uint32_t mask) {
    w.begin(opcode);
    w.dest(type, reg, mask);
    w.end();
}

// An ISGN or OSGN chunk (tag, size, payload).
void skinSignatureChunk(uint32_t tag, const SkinSignatureElement* elements, uint32_t count, bool input,
                        DynamicArray<uint8_t>& chunk) {
    uint32_t nameBytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        nameBytes += static_cast<uint32_t>(std::strlen(elements[i].name)) + 1;
    }
    // The payload is a count word and an offset word (8 bytes), 24 bytes per element, then the
    // terminated names, rounded up to whole words. One element named BLENDINDICES needs 8 + 24 +
    // 13 = 45 bytes and gets 48.
    const uint32_t payload = (8 + kSkinSignatureElementBytes * count + nameBytes + 3) & ~3u;
    chunk.resize(kDxbcChunkHeaderBytes + payload, 0);
    uint8_t* at = chunk.data();
    writeDxbcWord(at, tag);
    writeDxbcWord(at + 4, payload);
    at += kDxbcChunkHeaderBytes;
    writeDxbcWord(at, count);
    // Offset of the first element from the payload's start, just past these two words. The name
    // offsets below are counted from the same point.
    writeDxbcWord(at + 4, 8);
    uint32_t nameOffset = 8 + kSkinSignatureElementBytes * count;
    for (uint32_t i = 0; i < count; ++i) {
        const SkinSignatureElement& e = elements[i];
        uint8_t* element = at + 8 + kSkinSignatureElementBytes * i;
        writeDxbcWord(element, nameOffset);
        writeDxbcWord(element + 4, e.semanticIndex);
        writeDxbcWord(element + 8, 0);
        writeDxbcWord(element + 12, e.componentType);
        writeDxbcWord(element + 16, e.reg);
        element[20] = static_cast<uint8_t>(e.mask);
        // The second mask means different things by direction: for an input the components the
        // program reads, for an output those it does not write. An output mask of 7 (xyz)
        // therefore gives 8 (w).
        element[21] = static_cast<uint8_t>(input ? e.mask : ~e.mask & 15u);
        const size_t length = std::strlen(e.name) + 1;
        std::memcpy(at + nameOffset, e.name, length);
        nameOffset += static_cast<uint32_t>(length);
    }
}

// What sets one program apart from another. bones is 1, 2 or 4, and boneVectors is the declared
// constant-buffer size in vectors, three per bone.
struct SkinProgramShape {
    bool normals;
    bool tangents;
    int32_t bones;
    uint32_t boneVectors;
};

// Lists the inputs and outputs first, because the declarations, the instructions and the signature
// chunks are all derived from those two lists; then writes the code and packs the chunks into the
// container.
void skinBuildProgram(const SkinProgramShape& shape, DynamicArray<uint8_t>& container) {
    SkinSignatureElement inputs[5];
    SkinSignatureElement outputs[3];
    uint32_t inputCount = 0;
    uint32_t outputCount = 0;
    inputs[inputCount++] = {kDxbcPositionName, 0, kSkinSignatureFloat, 0, kMaskXYZ};
    outputs[outputCount++] = {kDxbcPositionName, 0, kSkinSignatureFloat, 0, kMaskXYZ};
    uint32_t normalInput = 0;
    uint32_t tangentInput = 0;
    // Input registers are handed out in list order, so a missing channel moves the later ones
    // down. With everything present and four bones: position v0, normal v1, tangent v2, weights
    // v3, indices v4, which fills the array of five.
    if (shape.normals) {
        normalInput = inputCount;
        inputs[inputCount++] = {kDxbcNormalName, 0, kSkinSignatureFloat, normalInput, kMaskXYZ};
        outputs[outputCount++] = {kDxbcTexCoordName, 0, kSkinSignatureFloat, 1, kMaskXYZ};
    }
    if (shape.tangents) {
        tangentInput = inputCount;
        inputs[inputCount++] = {"TANGENT", 0, kSkinSignatureFloat, tangentInput, kMaskXYZW};
        // Without normals the tangent takes their place, TEXCOORD 0 in output register 1; with
        // them it is TEXCOORD 1 in register 2.
        outputs[outputCount] = {kDxbcTexCoordName, shape.normals ? 1u : 0u, kSkinSignatureFloat, outputCount,
                                kMaskXYZW};
        ++outputCount;
    }
    const uint32_t boneMask = shape.bones == 4 ? kMaskXYZW : shape.bones == 2 ? kMaskXY : kMaskX;
    uint32_t weightInput = 0;
    // A single-bone program declares no weights, so its input signature asks for the indices only.
    if (shape.bones > 1) {
        weightInput = inputCount;
        inputs[inputCount++] = {"BLENDWEIGHT", 0, kSkinSignatureFloat, weightInput, boneMask};
    }
    const uint32_t indexInput = inputCount;
    inputs[inputCount++] = {"BLENDINDICES", 0, kSkinSignatureUint, indexInput, boneMask};

    DynamicArray<uint32_t> code(kMemLabelTemp);
    SkinCodeWriter w(code);
    // The second word is a placeholder for the program's length, which is known only after the
    // last instruction.
    w.push({kSkinCodeVersion, 0});
    w.push({kSkinDclDynamicConstantBuffer, kSkinDclConstantBufferOperand, 0, shape.boneVectors});
    for (uint32_t i = 0; i < inputCount; ++i) {
        skinDeclareRegister(w, kSm4OpDclInput, kSkinCodeInput, inputs[i].reg, inputs[i].mask);
    }
    for (uint32_t i = 0; i < outputCount; ++i) {
        skinDeclareRegister(w, kSm4OpDclOutput, kSkinCodeOutput, outputs[i].reg, outputs[i].mask);
    }
    w.push({kSkinDclTemps, kSkinTempCount});
    // Vector index of each bone's first row: index x 3.
    w.begin(kSkinOpImad);
    // Multiply-add with 0 as the addend: bone index 5 becomes 15, and boneRow adds 0, 1 or 2 to
    // reach vectors 15, 16 and 17. Only as many components are written as there are bones.
    w.dest(kSkinCodeTemp, kTempIndices, boneMask);
    w.source(kSkinCodeInput, indexInput, kSwizzleXYZW);
    w.immediate(3, 3, 3, 3);
    w.immediate(0, 0, 0, 0);
    w.end();
    // The blended rows must be complete before the position and the directions, which all read
    // them.
    for (uint32_t row = 0; row < 3; ++row) {
        skinBlendRow(w, row, shape.bones, weightInput);
    }
    skinPosition(w, 0);
    // Advances only when normals are written, matching the register given to the tangent in the
    // output list.
    uint32_t nextOutput = 1;
    if (shape.normals) {
        skinDirection(w, normalInput, nextOutput++);
    }
    if (shape.tangents) {
        skinDirection(w, tangentInput, nextOutput);
        w.begin(kSm4OpMov);
        w.dest(kSkinCodeOutput, nextOutput, kMaskW);
        w.source(kSkinCodeInput, tangentInput, kSwizzleWWWW);
        w.end();
    }
    w.begin(kSm4OpRet);
    w.end();
    // Counted in words, including the version word and this one.
    code[1] = static_cast<uint32_t>(code.size());

    DynamicArray<uint8_t> inputChunk(kMemLabelTemp);
    DynamicArray<uint8_t> outputChunk(kMemLabelTemp);
    skinSignatureChunk(kDxbcTagInputSignature, inputs, inputCount, true, inputChunk);
    skinSignatureChunk(kDxbcTagOutputSignature, outputs, outputCount, false, outputChunk);
    DynamicArray<uint8_t> programChunk(kMemLabelTemp);
    // The chunk header counts its payload in bytes, hence four times the word count.
    programChunk.resize(kDxbcChunkHeaderBytes + 4 * code.size(), 0);
    writeDxbcWord(programChunk.data(), kDxbcTagShaderModel4);
    writeDxbcWord(programChunk.data() + 4, static_cast<uint32_t>(4 * code.size()));
    for (size_t i = 0; i < code.size(); ++i) {
        writeDxbcWord(programChunk.data() + kDxbcChunkHeaderBytes + 4 * i, code[i]);
    }
    const uint8_t* chunks[3] = {inputChunk.data(), outputChunk.data(), programChunk.data()};
    buildDxbcContainer(chunks, 3, container);
}

// Rows: the four channel sets; columns: bucket x 3 + bones row (1, 2 or 4 bones as 0, 1, 2).
constexpr int kSkinChannelSets = 4;
constexpr int kSkinBoneRows = 3;
// Filled on first use and without a lock; a null entry has not been built yet.
DynamicArray<uint8_t>* g_skinPrograms[kSkinChannelSets][kD3D11SkinBucketCount * kSkinBoneRows] = {};

// Maps the exact flag combination to a table row. A combination without positions has no program
// and gives -1.
int skinChannelSetIndex(uint32_t channels) {
    switch (channels) {
    case kGpuSkinPositions:
        return 0;
    case kGpuSkinPositions | kGpuSkinNormals:
        return 1;
    case kGpuSkinPositions | kGpuSkinNormals | kGpuSkinTangents:
        return 2;
    case kGpuSkinPositions | kGpuSkinTangents:
        return 3;
    default:
        return -1;
    }
}

} // namespace

const uint8_t* findSkinningBytecode(uint32_t channels, int32_t bonesPerVertex, int32_t bucket, size_t* size) {
    *size = 0;
    // Both lookups give -1 for an unsupported request, such as three bones per vertex; the caller
    // then receives null and a size of 0.
    const int set = skinChannelSetIndex(channels);
    // Four bones per vertex are the table's third row.
    const int bonesRow = bonesPerVertex == 4 ? 2 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 1 ? 0 : -1;
    if (set < 0 || bonesRow < 0) {
        return nullptr;
    }
    // A bucket outside the table is moved to the nearest end, not refused.
    const int32_t clamped = bucket < 0                        ? 0
                            : bucket >= kD3D11SkinBucketCount ? kD3D11SkinBucketCount - 1
                                                              : bucket;
    // A reference to the table's entry, so the assignment below stores the new program there.
    // Bucket 1 with four bones is column 1 * 3 + 2 = 5.
    DynamicArray<uint8_t>*& program = g_skinPrograms[set][clamped * kSkinBoneRows + bonesRow];
    if (program == nullptr) {
        program = VIREO_NEW(DynamicArray<uint8_t>, kMemLabelGfxDevice, kMemLabelGfxDevice);
        // Each bucket doubles the bone capacity of the one before: bucket 2 holds four times the
        // minimum, at three vectors per bone.
        const SkinProgramShape shape{(channels & kGpuSkinNormals) != 0, (channels & kGpuSkinTangents) != 0,
                                     bonesRow == 2 ? 4 : bonesRow + 1,
                                     3u * (static_cast<uint32_t>(kD3D11SkinMinimumBones) << clamped)};
        skinBuildProgram(shape, *program);
    }
    *size = program->size();
    // The table keeps ownership; the pointer is valid until releaseSkinningBytecode.
    return program->data();
}

// Ends the life of every pointer findSkinningBytecode has returned. Entries are set back to null,
// so a later request builds its program again and a second release does nothing.
void releaseSkinningBytecode() {
    for (auto& row : g_skinPrograms) {
        for (DynamicArray<uint8_t>*& program : row) {
            if (program != nullptr) {
                VIREO_DELETE(program, kMemLabelGfxDevice);
                program = nullptr;
            }
        }
    }
}

} // namespace vireo
