#pragma once
// The shader bytecode builder: programs generated at run time instead of compiled. The caller declares
// inputs, outputs, constant buffers and samplers and emits instructions operand by operand; the builder
// writes the shader-model-4 token stream (the SHDR chunk) and a shader-model-2 stream beside it (the Aon9
// chunk, for feature level 9 hardware), then packs the two signatures and both programs into a container.
// Only the operations the fixed-function generators need are known. No validation: operands are written
// as given.
//
// Register letters of the operand calls: r temporary, v input, o output, c constant buffer (shader model
// 4; the register packs the slot in its high 16 bits and the vector in its low 16) or constant register
// (level 9), s sampler, t texture, x and y the level-9 rasteriser and texture-coordinate outputs.

#include "core/containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

// Shader-model-4 opcodes the generators emit.
inline constexpr uint32_t kSm4OpAdd = 0;
inline constexpr uint32_t kSm4OpAnd = 1;
inline constexpr uint32_t kSm4OpDiscard = 13;
inline constexpr uint32_t kSm4OpDiv = 14;
inline constexpr uint32_t kSm4OpDp3 = 16;
inline constexpr uint32_t kSm4OpDp4 = 17;
inline constexpr uint32_t kSm4OpEq = 24;
inline constexpr uint32_t kSm4OpExp = 25;
inline constexpr uint32_t kSm4OpGe = 29;
inline constexpr uint32_t kSm4OpLog = 47;
inline constexpr uint32_t kSm4OpLt = 49;
inline constexpr uint32_t kSm4OpMad = 50;
inline constexpr uint32_t kSm4OpMin = 51;
inline constexpr uint32_t kSm4OpMax = 52;
inline constexpr uint32_t kSm4OpCustomData = 53;
inline constexpr uint32_t kSm4OpMov = 54;
inline constexpr uint32_t kSm4OpMovc = 55;
inline constexpr uint32_t kSm4OpMul = 56;
inline constexpr uint32_t kSm4OpNe = 57;
inline constexpr uint32_t kSm4OpRet = 62;
inline constexpr uint32_t kSm4OpRsq = 68;
inline constexpr uint32_t kSm4OpSample = 69;
inline constexpr uint32_t kSm4OpDclResource = 88;
inline constexpr uint32_t kSm4OpDclConstantBuffer = 89;
inline constexpr uint32_t kSm4OpDclSampler = 90;
inline constexpr uint32_t kSm4OpDclInput = 95;
inline constexpr uint32_t kSm4OpDclInputPs = 98;
inline constexpr uint32_t kSm4OpDclOutput = 101;
inline constexpr uint32_t kSm4OpDclOutputSiv = 103;
inline constexpr uint32_t kSm4OpDclTemps = 104;
inline constexpr uint32_t kSm4OpRcp = 129;

// Level-9 (shader model 2) opcodes.
inline constexpr uint32_t kLevel9OpMov = 1;
inline constexpr uint32_t kLevel9OpAdd = 2;
inline constexpr uint32_t kLevel9OpMad = 4;
inline constexpr uint32_t kLevel9OpMul = 5;
inline constexpr uint32_t kLevel9OpRcp = 6;
inline constexpr uint32_t kLevel9OpMin = 10;
inline constexpr uint32_t kLevel9OpMax = 11;
inline constexpr uint32_t kLevel9OpSlt = 12;
inline constexpr uint32_t kLevel9OpCmp = 88;
inline constexpr uint32_t kLevel9OpTexkill = 65;
inline constexpr uint32_t kLevel9OpEnd = 0xFFFF;

// Program types of the version word.
inline constexpr uint32_t kDxbcPixelProgram = 0;
inline constexpr uint32_t kDxbcVertexProgram = 1;

// Resource dimensions of declareSampler.
inline constexpr uint32_t kDxbcResourceTexture2D = 3;
inline constexpr uint32_t kDxbcResourceTexture3D = 5;
inline constexpr uint32_t kDxbcResourceTextureCube = 6;

// Swizzles as bytes (two bits a component, x first).
inline constexpr uint32_t kSwizzleXYZW = 0xE4;
inline constexpr uint32_t kSwizzleXYZX = 0x24;
inline constexpr uint32_t kSwizzleXYXX = 0x04;
inline constexpr uint32_t kSwizzleXXXX = 0x00;
inline constexpr uint32_t kSwizzleYYYY = 0x55;
inline constexpr uint32_t kSwizzleZZZZ = 0xAA;
inline constexpr uint32_t kSwizzleWWWW = 0xFF;
// Write masks.
inline constexpr uint32_t kMaskX = 1;
inline constexpr uint32_t kMaskY = 2;
inline constexpr uint32_t kMaskZ = 4;
inline constexpr uint32_t kMaskW = 8;
inline constexpr uint32_t kMaskXY = 3;
inline constexpr uint32_t kMaskXYZ = 7;
inline constexpr uint32_t kMaskXYW = 11;
inline constexpr uint32_t kMaskZW = 12;
inline constexpr uint32_t kMaskXYZW = 15;

// The semantic names of generated programs; the input layouts and the fog patch use the same texts.
inline constexpr const char* kDxbcPositionName = "POSITION";
inline constexpr const char* kDxbcColorName = "COLOR";
inline constexpr const char* kDxbcNormalName = "NORMAL";
inline constexpr const char* kDxbcTexCoordName = "TEXCOORD";
inline constexpr const char* kDxbcFogName = "FOG";
inline constexpr const char* kDxbcSystemPositionName = "SV_Position";
inline constexpr const char* kDxbcTargetName = "SV_Target";

// An opcode token (opcode and length 1) and an operand token's fields.
uint32_t makeSm4OpcodeToken(uint32_t opcode, uint32_t length);
inline uint32_t getSm4Opcode(uint32_t token) {
    return token & 0x7FF;
}
inline uint32_t getSm4InstructionLength(uint32_t token) {
    return token >> 24 & 0x7F;
}

// The shader-model-4 instruction writer (also the first part of DxbcShaderBuilder, which adds the level-9
// stream's state to the same fields).
class ShaderTokenWriter {
public:
    static ShaderTokenWriter* create(DynamicArray<uint32_t>* tokens);
    static void destroy(ShaderTokenWriter* writer);
    explicit ShaderTokenWriter(DynamicArray<uint32_t>* tokenArray);

    void beginInstruction(uint32_t opcode, bool saturate);
    void destOperand(char letter, uint32_t reg, uint32_t mask);
    void sourceOperand(char letter, uint32_t reg, uint32_t swizzle, bool negate);
    void immediateScalar(uint32_t bits);
    void immediateVector(uint32_t x, uint32_t y, uint32_t z, uint32_t w);

    DynamicArray<uint32_t>* tokens;
    int32_t instructionStart = -1;
    uint32_t tempCount = 0;
    uint32_t sm4Opcode = kSm4OpMov;
    uint32_t level9Opcode = kLevel9OpMov;
    uint8_t level9SaturatePending = 0;
    char savedLevel9Letter = 0;
    uint32_t savedLevel9Register = 0;
    uint32_t writeMask = 0;
    uint32_t writeMaskBits = 0;
    uint32_t level9SaturateTemp = 0;

private:
    void addLength(uint32_t words);
    void noteRegister(char letter, uint32_t reg);
};

// One declared input or output.
struct DxbcSignatureEntry {
    const char* name;
    uint32_t semanticIndex;
    uint32_t reg;
    uint32_t mask;
};

struct DxbcRegisterMapping {
    uint32_t reg;
    uint32_t level9Token;
};

class DxbcShaderBuilder : public ShaderTokenWriter {
public:
    static DxbcShaderBuilder* create(uint32_t major, uint32_t minor, uint32_t programType);
    static void destroy(DxbcShaderBuilder* builder);
    DxbcShaderBuilder();
    ~DxbcShaderBuilder();
    DxbcShaderBuilder(const DxbcShaderBuilder&) = delete;
    DxbcShaderBuilder& operator=(const DxbcShaderBuilder&) = delete;

    // The finished container, a block of label 58 the caller frees; size receives its bytes (0 with null
    // when the block could not be allocated).
    uint8_t* finish(size_t& outSize);

    void addInput(const char* name, uint32_t semanticIndex, uint32_t reg, uint32_t mask);
    void addOutput(const char* name, uint32_t semanticIndex, uint32_t reg, uint32_t mask);
    void declareConstantBuffer(uint32_t slot, uint32_t vectorCount);
    void declareSampler(uint32_t index, uint32_t resourceDimension);

    void beginLevel9Instruction(uint32_t opcode, bool saturate, uint32_t saturateTemp);
    void level9DestOperand(char letter, uint32_t reg, uint32_t mask);
    void level9SourceOperand(char letter, uint32_t reg, uint32_t swizzle, bool negate);
    // The constant register holding the four values (defined once per distinct bit pattern).
    uint32_t level9Constant(uint32_t x, uint32_t y, uint32_t z, uint32_t w);
    uint32_t level9ConstantFloat(float x, float y, float z, float w);
    // Writes the clamp of a pending vertex-program saturate (max then min through the saturate temporary).
    void flushLevel9Saturate();

    bool isVertexProgram() const { return (version >> 16) == kDxbcVertexProgram; }
    // Level-9 vertex programs map the first registers of constant buffer 0 onto constant registers 0..n-1;
    // the runtime's position-adjustment register follows them, and defined constants follow that.
    void setLevel9VertexBufferRegisters(uint32_t count) { level9VertexBufferRegisters = count; }
    uint32_t getLevel9PositionAdjustRegister() const { return level9VertexBufferRegisters + 1; }

    DynamicArray<DxbcSignatureEntry> inputs;
    DynamicArray<DxbcSignatureEntry> outputs;
    DynamicArray<uint32_t> code;
    DynamicArray<uint32_t> declarations;
    DynamicArray<uint32_t> level9Declarations;
    DynamicArray<uint32_t> level9Definitions;
    DynamicArray<uint32_t> level9Code;
    // Shader-model-4 register -> level-9 register token, one pair per mapped register.
    DynamicArray<DxbcRegisterMapping> level9OutputMap;
    DynamicArray<DxbcRegisterMapping> level9InputMap;
    uint32_t level9SamplerCount = 0;
    uint32_t level9VertexBufferRegisters = 63;
    uint32_t version = 0;
    uint8_t* inputSignatureChunk = nullptr;
    uint8_t* outputSignatureChunk = nullptr;
    uint8_t* programChunk = nullptr;
    uint8_t* level9Chunk = nullptr;

private:
    int32_t level9InstructionStart = -1;
    void level9AddLength();
    uint32_t level9RegisterToken(char letter, uint32_t reg) const;
    uint8_t* buildSignatureChunk(uint32_t tag, const DynamicArray<DxbcSignatureEntry>& entries, bool isInput);
    uint8_t* buildProgramChunk();
    uint8_t* buildLevel9Chunk();
};

uint32_t mapSm4OpcodeToLevel9(uint32_t opcode);

} // namespace vireo
