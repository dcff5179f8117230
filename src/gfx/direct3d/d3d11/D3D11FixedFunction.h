#pragma once
// The Direct3D 11 device's fixed-function emulation: the key that describes a pass without programs, the
// records the generated programs leave for the device (the built-in vectors to copy into their constant
// buffers and the built-in matrices' places), the emitter that writes both instruction streams of the
// bytecode builder at once, and the vertex and pixel program generators. The generators write finished
// containers directly; no compiler is involved.
//
// A key above eight stages or eight lights is refused: the constant layouts (D3D11FixedFunctionLayout.h)
// hold eight of each.

#include "core/containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class DxbcShaderBuilder;
class ShaderTokenWriter;

inline constexpr uint32_t kFixedFunctionKeyStageSlots = 32;

// Texture-coordinate sources of a stage: 0-7 a vertex coordinate set, 8-12 generated coordinates.
inline constexpr uint32_t kFixedFunctionSourceSphereMap = 8;
inline constexpr uint32_t kFixedFunctionSourceObjectLinear = 9;
inline constexpr uint32_t kFixedFunctionSourceEyeLinear = 10;
inline constexpr uint32_t kFixedFunctionSourceCubeReflection = 11;
inline constexpr uint32_t kFixedFunctionSourceCubeNormal = 12;
// Colour-material modes.
inline constexpr uint32_t kFixedFunctionColorMaterialEmission = 1;
inline constexpr uint32_t kFixedFunctionColorMaterialAmbientDiffuse = 2;
// Alpha-test functions (comparison numbering; 0 and 8 test nothing).
inline constexpr uint32_t kFixedFunctionAlphaNever = 1;
inline constexpr uint32_t kFixedFunctionAlphaLess = 2;
inline constexpr uint32_t kFixedFunctionAlphaEqual = 3;
inline constexpr uint32_t kFixedFunctionAlphaLessEqual = 4;
inline constexpr uint32_t kFixedFunctionAlphaGreater = 5;
inline constexpr uint32_t kFixedFunctionAlphaNotEqual = 6;
inline constexpr uint32_t kFixedFunctionAlphaGreaterEqual = 7;
inline constexpr uint32_t kFixedFunctionAlphaAlways = 8;
// Fog modes.
inline constexpr uint32_t kFixedFunctionFogLinear = 1;
inline constexpr uint32_t kFixedFunctionFogExp = 2;
inline constexpr uint32_t kFixedFunctionFogExp2 = 3;

struct D3D11FixedFunctionKey {
    D3D11FixedFunctionKey();

    uint32_t getTexCoordSource(uint32_t stage) const {
        return static_cast<uint32_t>(texCoordSources >> (4 * stage) & 15u);
    }
    void setTexCoordSource(uint32_t stage, uint32_t source) {
        texCoordSources = (texCoordSources & ~(uint64_t{15} << (4 * stage))) | uint64_t{source & 15u}
                                                                                   << (4 * stage);
    }

    // Nibble i: the coordinate source of stage i.
    uint64_t texCoordSources = 0;
    uint32_t colorCombiners[kFixedFunctionKeyStageSlots];
    uint32_t alphaCombiners[kFixedFunctionKeyStageSlots];
    uint32_t cubeMask = 0;
    uint32_t volumeMask = 0;
    // Stages whose 2D coordinates are divided by w.
    uint32_t projectedMask = 0;
    uint32_t stageCount = 0;
    uint32_t alphaTestFunction = 0;
    uint8_t noVertexColor = 0;
    uint8_t lighting = 0;
    uint8_t separateSpecular = 0;
    uint32_t lightCount = 0;
    uint32_t colorMaterialMode = 0;
    uint32_t fogMode = 0;
};

// Field by field, in declaration order (the program cache's order).
bool lessD3D11FixedFunctionKey(const D3D11FixedFunctionKey& a, const D3D11FixedFunctionKey& b);

// Built-in vector indices the generated programs read (the device's built-in vector table).
inline constexpr int32_t kBuiltinVectorLightColor0 = 0;
inline constexpr int32_t kBuiltinVectorLightPosition0 = 8;
inline constexpr int32_t kBuiltinVectorLightSpotDirection0 = 16;
inline constexpr int32_t kBuiltinVectorLightAttenuation0 = 24;
inline constexpr int32_t kBuiltinVectorAmbient = 32;
inline constexpr int32_t kBuiltinVectorConstantColor = 101;
inline constexpr int32_t kBuiltinVectorStageConstant0 = 102;
inline constexpr int32_t kBuiltinVectorMaterialEmissive = 110;
inline constexpr int32_t kBuiltinVectorMaterialAmbient = 111;
inline constexpr int32_t kBuiltinVectorMaterialDiffuse = 112;
inline constexpr int32_t kBuiltinVectorMaterialSpecular = 113;
inline constexpr int32_t kBuiltinVectorAlphaReference = 115;
inline constexpr int32_t kBuiltinVectorFogColor = 116;
// Laid out as D3D11FixedFunctionLayout.h's fog parameters.
inline constexpr int32_t kBuiltinVectorFogParameters = 117;

// One built-in vector the device copies into a program's constant buffer before drawing.
struct BuiltinVectorBinding {
    int32_t vectorIndex;
    int32_t offset;
    int32_t size; // 16, or 4 for a scalar
};

// A program's buffer (name id and byte size) and the vectors copied into it.
struct BuiltinVectorBindingList {
    BuiltinVectorBindingList();
    int32_t bufferNameId = -1;
    int32_t bufferSize = 0;
    DynamicArray<BuiltinVectorBinding> bindings;
};

// Built-in matrix entries: 0 model-view-projection, 1 model-view, 6 + j texture matrix of stage j.
inline constexpr int32_t kBuiltinMatrixEntryMvp = 0;
inline constexpr int32_t kBuiltinMatrixEntryModelView = 1;
inline constexpr int32_t kBuiltinMatrixEntryTexture0 = 6;
inline constexpr int32_t kBuiltinMatrixEntryCount = 16;

// Where a program's buffer takes each built-in matrix (offset -1: not read).
struct BuiltinParameterTable {
    struct Entry {
        int32_t offset = -1;
        uint16_t rows = 0;
        uint16_t columns = 0;
        int32_t nameId = -1;
    };
    struct ExtraFloats {
        int32_t offset = -1;
        uint16_t floatCount = 0;
        int32_t nameId = -1;
    };
    Entry entries[kBuiltinMatrixEntryCount];
    ExtraFloats extraFloats;
};

// Writes one instruction to the shader-model-4 stream and, unless sm4Only is set or no builder is attached,
// the same instruction translated to the builder's level-9 stream (immediates there become defined
// constants). Every call returns the emitter, so calls chain.
class DualProgramEmitter {
public:
    DualProgramEmitter(DxbcShaderBuilder* level9Builder, ShaderTokenWriter* sm4Writer);

    DualProgramEmitter& beginInstruction(uint32_t opcode);
    // The level-9 side clamps through scratch in vertex programs, which have no saturate modifier there.
    DualProgramEmitter& beginInstructionSaturate(uint32_t opcode, uint32_t scratch);
    DualProgramEmitter& destination(char file, uint32_t index, uint32_t mask);
    DualProgramEmitter& source(char file, uint32_t index, uint32_t swizzle, bool negate = false);
    DualProgramEmitter& immediateScalar(float x);
    DualProgramEmitter& immediateVector(float a, float b, float c, float d);

    bool writesLevel9() const { return builder != nullptr && sm4Only == 0; }

    DxbcShaderBuilder* builder;
    ShaderTokenWriter* writer;
    uint8_t sm4Only = 0;
};

// The register of vector index of constant buffer slot (the emitter's and writer's c operand).
constexpr uint32_t makeConstantRegister(uint32_t slot, uint32_t index) {
    return slot << 16 | index;
}

// dst = src.x c[base] + src.y c[base+1] + src.z c[base+2] + (wIsOne ? c[base+3] : src.w c[base+3]), through
// r[scratch]; full masks.
void emitMatrixTransform(DualProgramEmitter& emitter, uint32_t base, char srcFile, uint32_t srcIndex,
                         char dstFile, uint32_t dstIndex, uint32_t scratch, bool wIsOne);

// False, with a report, for a key above eight stages (or, with countLights, eight lights): the constant
// layouts hold eight of each.
bool checkFixedFunctionKeyLimits(const D3D11FixedFunctionKey& key, bool countLights);

// The vertex program of the key as a container block (label 58, the caller frees it) and its byte size. It
// sets the binding list's buffer (name kFixedFunctionVertexBufferName, kFixedFunctionVertexConstantBytes) and
// appends the built-in vectors it reads; it fills the table's entries 0, 1 and 6 + j. The caller registers
// the buffer in the device's constant-buffer set. Null and size 0, with a report, for a key above eight
// stages or eight lights; null and 0 when the final block could not be allocated.
uint8_t* generateFixedFunctionVertexProgram(const D3D11FixedFunctionKey& key,
                                            BuiltinVectorBindingList& bindings,
                                            BuiltinParameterTable& parameterTable, size_t& outSize);

// The pixel program of the key, as the vertex one (buffer kFixedFunctionPixelBufferName,
// kFixedFunctionPixelConstantBytes); null and 0, with a report, above eight stages.
uint8_t* generateFixedFunctionPixelProgram(const D3D11FixedFunctionKey& key,
                                           BuiltinVectorBindingList& bindings, size_t& outSize);

// One stage's combiner into r0 with part 0 (mask xyzw), 1 (colour, xyz) or 2 (alpha, w); the low byte of
// the result is 1 when a source read the stage constant.
uint32_t emitTextureStageCombiner(DualProgramEmitter& emitter, uint32_t stage, uint32_t word, uint32_t part);

// The operation a combiner word's three-source kind (bits 13-14) names: blend, multiply-add, multiply-add
// signed, multiply-subtract.
int32_t getD3D11ThreeSourceOperation(uint32_t word);

} // namespace vireo
