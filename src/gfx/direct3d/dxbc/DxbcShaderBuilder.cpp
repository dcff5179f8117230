// The shader bytecode builder: the shader-model-4 instruction writer, the level-9 stream written beside it,
// the declarations, and the signature, program and level-9 chunks packed into the container.

#include "gfx/direct3d/dxbc/DxbcShaderBuilder.h"

#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "gfx/direct3d/dxbc/DxbcContainer.h"

#include <bit>
#include <cstring>

namespace vireo {
namespace {

// Writes one shader in two encodings side by side and packs both into one container. The
// ShaderTokenWriter methods append shader-model-4 words to code and the level-9 methods append to
// level9Code; both share writeMask and writeMaskBits, which the latest destination operand of
// either stream sets. An instruction is begun first, then gets its destination, then its sources,
// since operands raise the length in its opcode word and shader-model-4 sources depend on the
// mask. Inputs, outputs, buffers and samplers fill side lists, and finish turns everything into
// four chunks and joins them.
constexpr MemoryLabel kBuilderLabel = kMemLabelScriptHandlers;

// ---- shader-model-4 token fields ----
constexpr uint32_t kSm4LengthShift = 24;
constexpr uint32_t kSm4SaturateBit = 1u << 13;
constexpr uint32_t kSm4DiscardNonZeroBit = 1u << 18;
constexpr uint32_t kSm4FourComponents = 2;
constexpr uint32_t kSm4SelectMask = 0u << 2;
constexpr uint32_t kSm4SelectSwizzle = 1u << 2;
constexpr uint32_t kSm4SelectOne = 2u << 2;
constexpr uint32_t kSm4ComponentFieldShift = 4;
constexpr uint32_t kSm4ComponentFieldBits = 0xFFu << 4;
constexpr uint32_t kSm4OperandTypeShift = 12;
constexpr uint32_t kSm4OneDimensionalIndex = 1u << 20;
constexpr uint32_t kSm4TwoDimensionalIndex = 2u << 20;
constexpr uint32_t kSm4ExtendedOperandBit = 1u << 31;
// Extended operand token: modifier kind (1) with the negate modifier (1 in bits 6-13).
constexpr uint32_t kSm4NegateModifierToken = 0x41;
constexpr uint32_t kSm4ImmediateScalarToken = 0x4001;
constexpr uint32_t kSm4ImmediateVectorToken = 0x4002;
// Operand types.
constexpr uint32_t kSm4OperandTemp = 0;
constexpr uint32_t kSm4OperandInput = 1;
constexpr uint32_t kSm4OperandOutput = 2;
constexpr uint32_t kSm4OperandSampler = 6;
constexpr uint32_t kSm4OperandResource = 7;
constexpr uint32_t kSm4OperandConstantBuffer = 8;
// Declarations.
constexpr uint32_t kSm4DclConstantBufferToken = 0x04000059;
constexpr uint32_t kSm4DclConstantBufferOperand = 0x00208002;
constexpr uint32_t kSm4DclSamplerToken = 0x0300005A;
constexpr uint32_t kSm4DclSamplerOperand = 0x00106000;
constexpr uint32_t kSm4DclResourceToken = 0x04000058;
constexpr uint32_t kSm4ResourceDimensionShift = 11;
constexpr uint32_t kSm4DclResourceOperand = 0x00107000;
constexpr uint32_t kSm4FloatReturnTypes = 0x5555;
constexpr uint32_t kSm4DclTempsToken = 0x02000068;
constexpr uint32_t kSm4LinearInterpolation = 2u << 11;
constexpr uint32_t kSm4SystemValuePosition = 1;

// ---- level-9 token fields ----
constexpr uint32_t kLevel9LengthShift = 24;
constexpr uint32_t kLevel9ParameterBit = 1u << 31;
constexpr uint32_t kLevel9MaskShift = 16;
constexpr uint32_t kLevel9SwizzleShift = 16;
constexpr uint32_t kLevel9SaturateModifier = 1u << 20;
constexpr uint32_t kLevel9NegateModifier = 1u << 24;
constexpr uint32_t kLevel9DclToken = 0x0200001F;
constexpr uint32_t kLevel9DefToken = 0x05000051;
constexpr uint32_t kLevel9DefRegisterBase = 0xA00F0000;
constexpr uint32_t kLevel9SamplerRegisterBase = 0xA00F0800;
constexpr uint32_t kLevel9Sampler2D = 0x90000000;
constexpr uint32_t kLevel9SamplerVolume = 0xA0000000;
constexpr uint32_t kLevel9SamplerCube = 0x98000000;
constexpr uint32_t kLevel9SamplerUnknown = 0x80000000;
constexpr uint32_t kLevel9TexCoordUsage = 0x80000005;
constexpr uint32_t kLevel9PixelInputUsage = 0x80000000;
constexpr uint32_t kLevel9VertexVersion = 0xFFFE0200;
constexpr uint32_t kLevel9PixelVersion = 0xFFFF0200;
constexpr uint32_t kLevel9VertexProgramVersion = 0xFFFE0201;
constexpr uint32_t kLevel9PixelProgramVersion = 0xFFFF0201;
// The buffer takes registers 0 to 9, so this has to stay in step with kLevel9FirstPixelDefinition,
// where defined constants begin.
constexpr uint32_t kLevel9PixelBufferRegisters = 10;
// Defined constants are numbered after the buffer's registers (and, for vertex programs, the runtime's
// position-adjustment register).
constexpr uint32_t kLevel9FirstPixelDefinition = 10;
constexpr uint32_t kLevel9PositionRegisterShift = 16;
// Register types.
constexpr uint32_t kLevel9RegisterTemp = 0;
constexpr uint32_t kLevel9RegisterInput = 1;
constexpr uint32_t kLevel9RegisterConstant = 2;
constexpr uint32_t kLevel9RegisterTexture = 3;
constexpr uint32_t kLevel9RegisterRasterOutput = 4;
constexpr uint32_t kLevel9RegisterTexCoordOutput = 6;
constexpr uint32_t kLevel9RegisterColorOutput = 8;
constexpr uint32_t kLevel9RegisterSampler = 10;
// The text that marks a vertex output as the rasteriser's position in level 9.
constexpr const char* kLevel9PositionKeyword = "Position";

// ---- signatures ----
constexpr uint32_t kSignatureHeaderBytes = 16;
constexpr uint32_t kSignatureElementBytes = 24;
constexpr uint8_t kSignaturePadding = 0xAB;
constexpr uint32_t kSignatureFloat32 = 3;
constexpr uint32_t kSignatureSystemPosition = 1;

struct Level9OutputType {
    const char* name;
    uint32_t registerType;
};
// Output semantic names that name a level-9 register type of their own.
constexpr Level9OutputType kLevel9OutputTypes[] = {
    {kDxbcSystemPositionName, kLevel9RegisterRasterOutput},
    {kDxbcTargetName, kLevel9RegisterColorOutput},
};

// A letter without a case counts as a temporary, 'r' among them, and then takes part in the count
// kept by noteRegister.
uint32_t builderOperandType(char letter) {
    switch (letter) {
    case 'c':
        return kSm4OperandConstantBuffer;
    case 'o':
        return kSm4OperandOutput;
    case 's':
        return kSm4OperandSampler;
    case 't':
        return kSm4OperandResource;
    case 'v':
        return kSm4OperandInput;
    default:
        return kSm4OperandTemp;
    }
}

// The letters differ from the shader-model-4 set: 't' gives the sampler register, as level 9 has
// no separate resource operand, and 'x' and 'y' name outputs that builderOperandType would take
// for temporaries.
uint32_t builderLevel9Type(char letter) {
    switch (letter) {
    case 'c':
        return kLevel9RegisterConstant;
    case 'o':
    case 'x':
        return kLevel9RegisterRasterOutput;
    case 't':
        return kLevel9RegisterSampler;
    case 'v':
        return kLevel9RegisterInput;
    case 'y':
        return kLevel9RegisterTexCoordOutput;
    default:
        return kLevel9RegisterTemp;
    }
}

// The type is split: its low three bits go to bits 28 to 30 and the next two to bits 11 and 12.
// Sampler type 10 with number 3 gives 0x80000000 | 0x20000000 | 0x800 | 3 = 0xA0000803.
uint32_t builderLevel9Register(uint32_t type, uint32_t number) {
    return kLevel9ParameterBit | (type & 7) << 28 | (type >> 3 & 3) << 11 | (number & 0x7FF);
}

uint32_t builderReplicatedComponent(uint32_t swizzle) {
    switch (swizzle) {
    case kSwizzleXXXX:
        return 0;
    case kSwizzleYYYY:
        return 1;
    case kSwizzleZZZZ:
        return 2;
    case kSwizzleWWWW:
        return 3;
    default:
        return 4;
    }
}

// Serves reading a masked result back from a temporary: when one component was written, only that
// one holds the value, so it is repeated. A mask of several components keeps the identity swizzle,
// which reads each from its own place.
uint32_t builderReplicateOfMask(uint32_t mask) {
    switch (mask) {
    case kMaskX:
        return kSwizzleXXXX;
    case kMaskY:
        return kSwizzleYYYY;
    case kMaskZ:
        return kSwizzleZZZZ;
    case kMaskW:
        return kSwizzleWWWW;
    default:
        return kSwizzleXYZW;
    }
}

uint32_t builderLookup(const DynamicArray<DxbcRegisterMapping>& map, uint32_t reg, uint32_t fallback) {
    for (const DxbcRegisterMapping& entry : map) {
        if (entry.reg == reg) {
            return entry.level9Token;
        }
    }
    return fallback;
}

void builderAppend(DynamicArray<uint32_t>& tokens, std::initializer_list<uint32_t> words) {
    for (uint32_t word : words) {
        tokens.pushBack(word);
    }
}

// The size word counts the payload only, while the allocation adds the 8 header bytes. The payload
// is left unwritten for the caller, who also owns the chunk.
uint8_t* builderAllocateChunk(uint32_t tag, uint32_t payloadBytes) {
    uint8_t* chunk = static_cast<uint8_t*>(VIREO_MALLOC(kBuilderLabel, payloadBytes + kDxbcChunkHeaderBytes));
    writeDxbcWord(chunk, tag);
    writeDxbcWord(chunk + 4, payloadBytes);
    return chunk;
}

void builderWriteWords(uint8_t*& at, const DynamicArray<uint32_t>& words) {
    for (uint32_t word : words) {
        writeDxbcWord(at, word);
        at += 4;
    }
}

} // namespace

uint32_t makeSm4OpcodeToken(uint32_t opcode, uint32_t length) {
    return opcode | length << kSm4LengthShift;
}

// ---- shader-model-4 instructions ----

ShaderTokenWriter::ShaderTokenWriter(DynamicArray<uint32_t>* tokenArray) : tokens(tokenArray) {}

ShaderTokenWriter* ShaderTokenWriter::create(DynamicArray<uint32_t>* tokens) {
    return VIREO_NEW(ShaderTokenWriter, kBuilderLabel, tokens);
}

void ShaderTokenWriter::destroy(ShaderTokenWriter* writer) {
    if (writer != nullptr) {
        VIREO_DELETE(writer, kBuilderLabel);
    }
}

// instructionStart is an index and not a pointer because the array may move as it grows between
// operands.
void ShaderTokenWriter::addLength(uint32_t words) {
    (*tokens)[static_cast<size_t>(instructionStart)] += words << kSm4LengthShift;
}

// The count is the highest temporary number plus one: using register 3 makes it 4 even when 0 to 2
// are not touched. finish declares that many.
void ShaderTokenWriter::noteRegister(char letter, uint32_t reg) {
    if (builderOperandType(letter) == kSm4OperandTemp && reg + 1 > tempCount) {
        tempCount = reg + 1;
    }
}

void ShaderTokenWriter::beginInstruction(uint32_t opcode, bool saturate) {
    sm4Opcode = opcode;
    instructionStart = static_cast<int32_t>(tokens->size());
    // The length includes the opcode word itself, so it starts at 1 and each operand adds its own
    // words.
    uint32_t token = makeSm4OpcodeToken(opcode, 1);
    if (saturate) {
        token |= kSm4SaturateBit;
    }
    if (opcode == kSm4OpDiscard) {
        token |= kSm4DiscardNonZeroBit;
    }
    tokens->pushBack(token);
}

// Has to come before the instruction's sourceOperand calls, which choose the form of their
// component field from writeMaskBits.
void ShaderTokenWriter::destOperand(char letter, uint32_t reg, uint32_t mask) {
    writeMask = mask;
    writeMaskBits = static_cast<uint32_t>(std::popcount(mask & 15u));
    const uint32_t type = builderOperandType(letter);
    addLength(2);
    uint32_t token = (type == kSm4OperandSampler ? 0 : kSm4FourComponents) | kSm4SelectMask |
                     (mask & 15u) << kSm4ComponentFieldShift;
    // Discard's operand is a value to test, not a place to write, so a single component is named
    // by number instead of by mask: mask 4 gives component 31 - 29 = 2.
    if (sm4Opcode == kSm4OpDiscard && writeMaskBits == 1) {
        const uint32_t component = static_cast<uint32_t>(31 - std::countl_zero(mask & 15u));
        token = kSm4FourComponents | kSm4SelectOne | component << kSm4ComponentFieldShift;
    }
    if (type == kSm4OperandSampler) {
        token &= ~kSm4ComponentFieldBits;
    }
    token |= type << kSm4OperandTypeShift | kSm4OneDimensionalIndex;
    tokens->pushBack(token);
    tokens->pushBack(reg);
    noteRegister(letter, reg);
}

void ShaderTokenWriter::sourceOperand(char letter, uint32_t reg, uint32_t swizzle, bool negate) {
    // A three-component dot product does not read the fourth selector, so the identity swizzle is
    // written as xyzx.
    if (sm4Opcode == kSm4OpDp3 && swizzle == kSwizzleXYZW) {
        swizzle = kSwizzleXYZX;
    }
    const uint32_t type = builderOperandType(letter);
    uint32_t token = 0;
    // When one component is written, a swizzle that repeats a single component shrinks to that
    // component's number; otherwise all four two-bit selectors are stored.
    const uint32_t component = builderReplicatedComponent(swizzle);
    if (type == kSm4OperandSampler) {
        token = 0; // a sampler has no components to select
    } else if (writeMaskBits == 1 && component < 4) {
        token = kSm4FourComponents | kSm4SelectOne | component << kSm4ComponentFieldShift;
    } else {
        token = kSm4FourComponents | kSm4SelectSwizzle | (swizzle & 0xFFu) << kSm4ComponentFieldShift;
    }
    const bool isBuffer = type == kSm4OperandConstantBuffer;
    token |= type << kSm4OperandTypeShift | (isBuffer ? kSm4TwoDimensionalIndex : kSm4OneDimensionalIndex);
    if (negate) {
        token |= kSm4ExtendedOperandBit;
    }
    addLength(2 + (negate ? 1 : 0) + (isBuffer ? 1 : 0));
    tokens->pushBack(token);
    if (negate) {
        tokens->pushBack(kSm4NegateModifierToken);
    }
    if (isBuffer) {
        // A buffer operand packs the slot into the upper half of reg and the vector into the
        // lower: 0x00010003 is slot 1, vector 3.
        tokens->pushBack(static_cast<uint32_t>(static_cast<int32_t>(reg) >> 16));
        tokens->pushBack(reg & 0xFFFFu);
    } else {
        tokens->pushBack(reg);
        noteRegister(letter, reg);
    }
}

void ShaderTokenWriter::immediateScalar(uint32_t bits) {
    addLength(2);
    tokens->pushBack(kSm4ImmediateScalarToken);
    tokens->pushBack(bits);
}

void ShaderTokenWriter::immediateVector(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
    addLength(5);
    builderAppend(*tokens, {kSm4ImmediateVectorToken, x, y, z, w});
}

// ---- builder life and declarations ----

DxbcShaderBuilder::DxbcShaderBuilder()
    : ShaderTokenWriter(nullptr), inputs(kBuilderLabel), outputs(kBuilderLabel), code(kBuilderLabel),
      declarations(kBuilderLabel), level9Declarations(kBuilderLabel), level9Definitions(kBuilderLabel),
      level9Code(kBuilderLabel), level9OutputMap(kBuilderLabel), level9InputMap(kBuilderLabel) {
    // The base is constructed before the member code, so it gets null first and is pointed here
    // once code exists. The pointer leads into this object and is right only while the builder
    // stays where it was built.
    tokens = &code;
}

DxbcShaderBuilder::~DxbcShaderBuilder() {
    for (uint8_t* chunk : {inputSignatureChunk, outputSignatureChunk, programChunk, level9Chunk}) {
        if (chunk != nullptr) {
            VIREO_FREE(kBuilderLabel, chunk);
        }
    }
}

DxbcShaderBuilder* DxbcShaderBuilder::create(uint32_t major, uint32_t minor, uint32_t programType) {
    DxbcShaderBuilder* builder = VIREO_NEW(DxbcShaderBuilder, kBuilderLabel);
    // Major 4, minor 0 and programType 1 give 0x00010040.
    builder->version = ((major & 15u) << 4 | (minor & 15u)) | programType << 16;
    return builder;
}

void DxbcShaderBuilder::destroy(DxbcShaderBuilder* builder) {
    if (builder != nullptr) {
        VIREO_DELETE(builder, kBuilderLabel);
    }
}

// Vertex inputs keep their register in level 9 and take their list position as texture coordinate
// index. Pixel inputs are renumbered by list position, and level9InputMap remembers the register
// they had so that level9RegisterToken can translate it.
void DxbcShaderBuilder::addInput(const char* name, uint32_t semanticIndex, uint32_t reg, uint32_t mask) {
    // The name is read again when finish builds the signature, so the string has to live until
    // then.
    inputs.pushBack({name, semanticIndex, reg, mask});
    const uint32_t position = static_cast<uint32_t>(inputs.size() - 1);
    const bool vertex = isVertexProgram();
    level9Declarations.pushBack(kLevel9DclToken);
    level9Declarations.pushBack(vertex ? kLevel9TexCoordUsage | position << 16 : kLevel9PixelInputUsage);
    const uint32_t registerToken = vertex ? builderLevel9Register(kLevel9RegisterInput, reg)
                                          : builderLevel9Register(kLevel9RegisterTexture, position);
    level9Declarations.pushBack(registerToken | (mask & 15u) << kLevel9MaskShift);
    if (!vertex) {
        level9InputMap.pushBack({reg, registerToken});
    }
}

void DxbcShaderBuilder::addOutput(const char* name, uint32_t semanticIndex, uint32_t reg, uint32_t mask) {
    outputs.pushBack({name, semanticIndex, reg, mask});
    const uint32_t position = static_cast<uint32_t>(outputs.size() - 1);
    uint32_t token = 0;
    // Other vertex outputs are numbered by list position, as pixel inputs are: the third entry
    // gets number 2 on both sides, so the two programs have to list them in the same order to
    // meet. A name that holds the keyword goes to the table below instead, which matches whole
    // names.
    if (isVertexProgram() && std::strstr(name, kLevel9PositionKeyword) == nullptr) {
        token = builderLevel9Register(kLevel9RegisterTexCoordOutput, position);
    } else {
        uint32_t type = kLevel9RegisterTexCoordOutput;
        for (const Level9OutputType& row : kLevel9OutputTypes) {
            if (std::strcmp(row.name, name) == 0) {
                type = row.registerType;
            }
        }
        token = builderLevel9Register(type, semanticIndex);
    }
    level9OutputMap.pushBack({reg, token});
}

void DxbcShaderBuilder::declareConstantBuffer(uint32_t slot, uint32_t vectorCount) {
    builderAppend(declarations,
                  {kSm4DclConstantBufferToken, kSm4DclConstantBufferOperand, slot, vectorCount});
}

// One index serves the sampler and its resource alike. buildLevel9Chunk later lists slots 0 to
// level9SamplerCount - 1, which matches the declared indices only when they run from 0 without
// gaps.
void DxbcShaderBuilder::declareSampler(uint32_t index, uint32_t resourceDimension) {
    builderAppend(declarations, {kSm4DclSamplerToken, kSm4DclSamplerOperand, index});
    builderAppend(declarations, {kSm4DclResourceToken | resourceDimension << kSm4ResourceDimensionShift,
                                 kSm4DclResourceOperand, index, kSm4FloatReturnTypes});
    uint32_t samplerType = kLevel9SamplerUnknown;
    if (resourceDimension == kDxbcResourceTexture2D) {
        samplerType = kLevel9Sampler2D;
    } else if (resourceDimension == kDxbcResourceTexture3D) {
        samplerType = kLevel9SamplerVolume;
    } else if (resourceDimension == kDxbcResourceTextureCube) {
        samplerType = kLevel9SamplerCube;
    }
    builderAppend(level9Declarations, {kLevel9DclToken, samplerType, kLevel9SamplerRegisterBase | index});
    ++level9SamplerCount;
}

// ---- level-9 instructions ----

uint32_t DxbcShaderBuilder::level9Constant(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
    // Registers follow the order of definition: in a pixel program the third distinct constant
    // gets 10 + 2 = 12. The base is worked out again on each call, so the position-adjust register
    // has to stay the same once a constant is defined.
    const uint32_t first =
        isVertexProgram() ? getLevel9PositionAdjustRegister() + 1 : kLevel9FirstPixelDefinition;
    const size_t groups = level9Definitions.size() / 6;
    for (size_t i = 0; i < groups; ++i) {
        const uint32_t* group = level9Definitions.data() + 6 * i;
        // Values are compared as bit patterns, so 0.0 and -0.0 get registers of their own.
        if (group[2] == x && group[3] == y && group[4] == z && group[5] == w) {
            return first + static_cast<uint32_t>(i);
        }
    }
    const uint32_t reg = first + static_cast<uint32_t>(groups);
    builderAppend(level9Definitions, {kLevel9DefToken, kLevel9DefRegisterBase | reg, x, y, z, w});
    return reg;
}

uint32_t DxbcShaderBuilder::level9ConstantFloat(float x, float y, float z, float w) {
    return level9Constant(std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(z),
                          std::bit_cast<uint32_t>(w));
}

// Level 9 counts only the words behind the opcode, so an instruction starts at length zero and
// each operand adds one.
void DxbcShaderBuilder::level9AddLength() {
    level9Code[static_cast<size_t>(level9InstructionStart)] += 1u << kLevel9LengthShift;
}

// Outputs, and the inputs of pixel programs, were given new numbers when declared, so they are
// looked up here; a register that was not declared falls back to its plain number.
uint32_t DxbcShaderBuilder::level9RegisterToken(char letter, uint32_t reg) const {
    if (letter == 'o') {
        return builderLookup(level9OutputMap, reg, builderLevel9Register(kLevel9RegisterRasterOutput, reg));
    }
    if (letter == 'v' && !isVertexProgram()) {
        return builderLookup(level9InputMap, reg, builderLevel9Register(kLevel9RegisterTexture, reg));
    }
    return builderLevel9Register(builderLevel9Type(letter), reg);
}

void DxbcShaderBuilder::beginLevel9Instruction(uint32_t opcode, bool saturate, uint32_t saturateTemp) {
    // The clamp owed by the previous instruction has to be written before the new one begins,
    // while the saved destination still belongs to it.
    flushLevel9Saturate();
    level9Opcode = opcode;
    level9InstructionStart = static_cast<int32_t>(level9Code.size());
    level9Code.pushBack(opcode & 0xFFFFFFu);
    level9SaturatePending = saturate ? 1 : 0;
    level9SaturateTemp = saturateTemp;
}

void DxbcShaderBuilder::level9DestOperand(char letter, uint32_t reg, uint32_t mask) {
    writeMask = mask;
    writeMaskBits = static_cast<uint32_t>(std::popcount(mask & 15u));
    // Level-9 vertex programs of this version have no saturate modifier, so the result goes to the
    // scratch temporary and the real destination is kept for flushLevel9Saturate. A pixel program
    // sets the modifier bit instead and owes nothing further.
    if (level9SaturatePending != 0) {
        savedLevel9Letter = letter;
        savedLevel9Register = reg;
        if (isVertexProgram()) {
            letter = 'r';
            reg = level9SaturateTemp;
        }
    } else if (letter == 's' && !isVertexProgram()) {
        return;
    }
    level9AddLength();
    uint32_t token = level9RegisterToken(letter, reg);
    token &= ~(0xFu << 20);
    if (!isVertexProgram() && level9SaturatePending != 0) {
        token |= kLevel9SaturateModifier;
        level9SaturatePending = 0;
    }
    token &= ~(0x7Fu << 13);
    token |= kLevel9ParameterBit | (mask & 15u) << kLevel9MaskShift;
    level9Code.pushBack(token);
}

void DxbcShaderBuilder::level9SourceOperand(char letter, uint32_t reg, uint32_t swizzle, bool negate) {
    level9AddLength();
    uint32_t token = level9RegisterToken(letter, reg);
    if (letter == 's' || letter == 't') {
        token |= kSwizzleXYZW << kLevel9SwizzleShift;
    } else {
        token |= (swizzle & 0xFFu) << kLevel9SwizzleShift;
        if (negate) {
            token |= kLevel9NegateModifier;
        }
    }
    token &= ~(0x7u << 13);
    token |= kLevel9ParameterBit;
    level9Code.pushBack(token);
}

// Clamps to 0..1 with two instructions: max with 0 in the scratch temporary, then min with 1 into
// the real destination. 1.7 passes the first and becomes 1 in the second; -0.3 becomes 0 and stays
// 0. The mask is read from writeMask, so the flush has to come before either stream writes another
// destination operand.
void DxbcShaderBuilder::flushLevel9Saturate() {
    if (level9SaturatePending == 0 || !isVertexProgram()) {
        return;
    }
    // Cleared first because beginLevel9Instruction below calls this method again; with the flag
    // still set the two would call each other without end.
    level9SaturatePending = 0;
    const uint32_t limits = level9ConstantFloat(0.0f, 1.0f, 0.0f, 0.0f);
    const uint32_t mask = writeMask;
    const uint32_t swizzle = builderReplicateOfMask(mask);
    const char letter = savedLevel9Letter;
    const uint32_t reg = savedLevel9Register;
    // Copied out because beginLevel9Instruction overwrites level9SaturateTemp with the 0 passed to
    // it.
    const uint32_t temp = level9SaturateTemp;
    beginLevel9Instruction(kLevel9OpMax, false, 0);
    level9DestOperand('r', temp, mask);
    level9SourceOperand('r', temp, swizzle, false);
    level9SourceOperand('c', limits, kSwizzleXXXX, false);
    beginLevel9Instruction(kLevel9OpMin, false, 0);
    level9DestOperand(letter, reg, mask);
    level9SourceOperand('r', temp, swizzle, false);
    level9SourceOperand('c', limits, kSwizzleYYYY, false);
}

// An opcode without a case turns into a plain move, so a new instruction needs a row here to keep
// its meaning in level 9. The less-than pair differs in its result: shader model 4 yields a bit
// mask, level 9 the floats 1.0 and 0.0.
uint32_t mapSm4OpcodeToLevel9(uint32_t opcode) {
    switch (opcode) {
    case kSm4OpAdd:
        return kLevel9OpAdd;
    case kSm4OpDiscard:
        return kLevel9OpTexkill;
    case kSm4OpDp3:
        return 8;
    case kSm4OpDp4:
        return 9;
    case kSm4OpExp:
        return 14;
    case kSm4OpGe:
        return 13;
    case kSm4OpLog:
        return 15;
    case kSm4OpLt:
        return kLevel9OpSlt;
    case kSm4OpMad:
        return kLevel9OpMad;
    case kSm4OpMin:
        return kLevel9OpMin;
    case kSm4OpMax:
        return kLevel9OpMax;
    case kSm4OpMov:
        return kLevel9OpMov;
    case kSm4OpMul:
        return kLevel9OpMul;
    case kSm4OpRet:
        return kLevel9OpEnd;
    case kSm4OpRsq:
        return 7;
    case kSm4OpSample:
        return 66;
    case kSm4OpRcp:
        return kLevel9OpRcp;
    default:
        return kLevel9OpMov;
    }
}

// ---- chunks and the container ----

uint8_t* DxbcShaderBuilder::buildSignatureChunk(uint32_t tag, const DynamicArray<DxbcSignatureEntry>& entries,
                                                bool isInput) {
    uint32_t namesBytes = 0;
    for (const DxbcSignatureEntry& entry : entries) {
        namesBytes += static_cast<uint32_t>(std::strlen(entry.name)) + 1;
    }
    const uint32_t count = static_cast<uint32_t>(entries.size());
    // The 16 fixed bytes are the chunk header plus the payload's count and offset words. One entry
    // with an eight-letter name needs 16 + 24 + 9 = 49 bytes, rounded up to 52, which leaves a
    // payload of 44 ending in three padding bytes.
    const uint32_t blockBytes =
        (kSignatureHeaderBytes + kSignatureElementBytes * count + namesBytes + 3) & ~3u;
    uint8_t* chunk = builderAllocateChunk(tag, blockBytes - kDxbcChunkHeaderBytes);
    std::memset(chunk + kDxbcChunkHeaderBytes, kSignaturePadding, blockBytes - kDxbcChunkHeaderBytes);
    uint8_t* payload = chunk + kDxbcChunkHeaderBytes;
    writeDxbcWord(payload, count);
    writeDxbcWord(payload + 4, 8);
    uint32_t nameOffset = 8 + kSignatureElementBytes * count;
    const bool vertex = isVertexProgram();
    for (uint32_t i = 0; i < count; ++i) {
        const DxbcSignatureEntry& entry = entries[i];
        const bool isPosition = std::strcmp(entry.name, kDxbcSystemPositionName) == 0;
        uint8_t* element = payload + 8 + kSignatureElementBytes * i;
        writeDxbcWord(element, nameOffset);
        writeDxbcWord(element + 4, entry.semanticIndex);
        writeDxbcWord(element + 8, isPosition ? kSignatureSystemPosition : 0);
        writeDxbcWord(element + 12, kSignatureFloat32);
        writeDxbcWord(element + 16, entry.reg);
        element[20] = static_cast<uint8_t>(entry.mask & 15u);
        // Inputs mark all their components as read, while outputs store the components that are
        // not written: mask 7 becomes 8.
        element[21] = static_cast<uint8_t>(isInput ? entry.mask & 15u : ~entry.mask & 15u);
        element[22] = 0;
        element[23] = 0;
        const size_t nameBytes = std::strlen(entry.name) + 1;
        std::memcpy(payload + nameOffset, entry.name, nameBytes);
        nameOffset += static_cast<uint32_t>(nameBytes);

        // Each entry also yields its declaration, so both signatures have to be built before
        // buildProgramChunk copies the list.
        const uint32_t operand = kSm4FourComponents | (entry.mask & 15u) << kSm4ComponentFieldShift |
                                 (isInput ? kSm4OperandInput : kSm4OperandOutput) << kSm4OperandTypeShift |
                                 kSm4OneDimensionalIndex;
        if (isInput) {
            const uint32_t opcode = vertex ? kSm4OpDclInput : (kSm4OpDclInputPs | kSm4LinearInterpolation);
            builderAppend(declarations, {makeSm4OpcodeToken(opcode, 3), operand, entry.reg});
        } else if (isPosition) {
            // One word longer than a plain output, for the system value that follows the register.
            builderAppend(declarations, {makeSm4OpcodeToken(kSm4OpDclOutputSiv, 4), operand, entry.reg,
                                         kSm4SystemValuePosition});
        } else {
            builderAppend(declarations, {makeSm4OpcodeToken(kSm4OpDclOutput, 3), operand, entry.reg});
        }
    }
    return chunk;
}

uint8_t* DxbcShaderBuilder::buildProgramChunk() {
    const uint32_t length = static_cast<uint32_t>(declarations.size() + code.size() + 2);
    uint8_t* chunk = builderAllocateChunk(kDxbcTagShaderModel4, 4 * length);
    uint8_t* at = chunk + kDxbcChunkHeaderBytes;
    writeDxbcWord(at, version);
    writeDxbcWord(at + 4, length);
    at += 8;
    builderWriteWords(at, declarations);
    builderWriteWords(at, code);
    return chunk;
}

uint8_t* DxbcShaderBuilder::buildLevel9Chunk() {
    // Has to precede the size computation, as it may add a definition and two instructions.
    flushLevel9Saturate();
    const bool vertex = isVertexProgram();
    const uint32_t samplers = level9SamplerCount;
    const uint32_t vertexWord = vertex ? 1 : 0;
    // Offsets count from the payload's start, where the size word stands: eight header words begin
    // at 4, the sampler table at 36, the buffer mapping at 36 + 4 * samplers and the vertex word
    // 12 bytes later. Two samplers in a pixel program put the mapping at 44 and the program at 56.
    const uint32_t programOffset = 48 + 4 * samplers + 4 * vertexWord;
    const uint32_t programWords =
        static_cast<uint32_t>(level9Definitions.size() + level9Declarations.size() + level9Code.size() + 1);
    DynamicArray<uint32_t> header(kBuilderLabel);
    // The table words hold an offset in the upper half and an entry count in the lower; two tables
    // are empty and point at the program.
    builderAppend(header,
                  {vertex ? kLevel9VertexVersion : kLevel9PixelVersion, 4 * programWords, programOffset,
                   (36 + 4 * samplers) << 16 | 1, programOffset << 16, programOffset << 16,
                   36u << 16 | samplers, (48 + 4 * samplers) << 16 | vertexWord});
    for (uint32_t i = 0; i < samplers; ++i) {
        // Pairs sampler i with resource i: slot 2 gives 0x00020202.
        header.pushBack(i | i << 8 | i << 16);
    }
    builderAppend(header, {0, vertex ? level9VertexBufferRegisters : kLevel9PixelBufferRegisters, 0});
    if (vertex) {
        header.pushBack(getLevel9PositionAdjustRegister() << kLevel9PositionRegisterShift);
    }
    const uint32_t payloadBytes = 4 * (1 + static_cast<uint32_t>(header.size()) + programWords);
    uint8_t* chunk = builderAllocateChunk(kDxbcTagLevel9, payloadBytes);
    uint8_t* at = chunk + kDxbcChunkHeaderBytes;
    writeDxbcWord(at, payloadBytes);
    at += 4;
    builderWriteWords(at, header);
    writeDxbcWord(at, vertex ? kLevel9VertexProgramVersion : kLevel9PixelProgramVersion);
    at += 4;
    builderWriteWords(at, level9Definitions);
    builderWriteWords(at, level9Declarations);
    // Nothing is added behind the code, so its end instruction has to be there already, written as
    // the level-9 form of kSm4OpRet.
    builderWriteWords(at, level9Code);
    return chunk;
}

// Meant to run once per builder, since building the signatures appends to declarations and the
// chunk pointers are overwritten. The returned memory holds copies of the chunks and belongs to
// the caller, so it outlives the builder.
uint8_t* DxbcShaderBuilder::finish(size_t& outSize) {
    outSize = 0;
    inputSignatureChunk = buildSignatureChunk(kDxbcTagInputSignature, inputs, true);
    outputSignatureChunk = buildSignatureChunk(kDxbcTagOutputSignature, outputs, false);
    // Placed ahead of buildProgramChunk, once all instructions have been counted. A program
    // without temporaries gets no such declaration.
    if (tempCount > 0) {
        builderAppend(declarations, {kSm4DclTempsToken, tempCount});
    }
    programChunk = buildProgramChunk();
    level9Chunk = buildLevel9Chunk();
    const uint8_t* chunks[4] = {inputSignatureChunk, outputSignatureChunk, programChunk, level9Chunk};
    const uint32_t total = computeDxbcContainerSize(chunks, 4);
    uint8_t* container = static_cast<uint8_t*>(
        allocateLabeled(total, kDefaultMemoryAlignment, kBuilderLabel, kAllocMayFail, __FILE__, __LINE__));
    // On failure outSize stays 0 and the chunks remain with the builder, whose destructor frees
    // them.
    if (container == nullptr) {
        return nullptr;
    }
    writeDxbcContainer(4, container, chunks, total);
    outSize = total;
    return container;
}

} // namespace vireo
