// The fixed-function vertex program generator: eye position, normal, view and reflection vectors, the
// lights, colour outputs, texture coordinates (read or generated, through each stage's matrix), fog and
// the clip-space position, written to both instruction streams.

#include "core/log/Log.h"
#include "core/names/NameId.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunctionLayout.h"
#include "gfx/direct3d/dxbc/DxbcShaderBuilder.h"

namespace vireo {
namespace {

// The sphere map's scale and offset: u = r.x / m + 1/2 with m = 2 |r + (0, 0, 1)|.
constexpr float kVertexSphereMapHalf = 0.5f;

// Constant registers of the vertex buffer.
constexpr uint32_t kVertexRegModelView = kFixedFunctionVertexModelViewOffset / 16;
// These are the first registers of their blocks. Light vectors take one register per light, so the
// attenuation of light 3 is the base + 3; a texture matrix takes four.
constexpr uint32_t kVertexRegConstantColor = kFixedFunctionVertexConstantColorOffset / 16;
constexpr uint32_t kVertexRegAmbient = kFixedFunctionVertexAmbientOffset / 16;
constexpr uint32_t kVertexRegLightColor = kFixedFunctionVertexLightColorOffset / 16;
constexpr uint32_t kVertexRegLightPosition = kFixedFunctionVertexLightPositionOffset / 16;
constexpr uint32_t kVertexRegLightAttenuation = kFixedFunctionVertexLightAttenuationOffset / 16;
constexpr uint32_t kVertexRegLightSpot = kFixedFunctionVertexLightSpotOffset / 16;
constexpr uint32_t kVertexRegDiffuse = kFixedFunctionVertexMaterialDiffuseOffset / 16;
constexpr uint32_t kVertexRegAmbientMaterial = kFixedFunctionVertexMaterialAmbientOffset / 16;
constexpr uint32_t kVertexRegSpecular = kFixedFunctionVertexMaterialSpecularOffset / 16;
constexpr uint32_t kVertexRegEmissive = kFixedFunctionVertexMaterialEmissiveOffset / 16;
constexpr uint32_t kVertexRegTextureMatrix = kFixedFunctionVertexTextureMatrixOffset / 16;
constexpr uint32_t kVertexRegFog = kFixedFunctionVertexFogOffset / 16;
// Level 9 keeps its texture-coordinate outputs in eight registers: fog needs one of them.
constexpr uint32_t kVertexFogOutputLimit = 8;

// A register without a swizzle, so that vertex input, constant and temporary colours can stand in
// for one another.
struct VertexOperand {
    char file;
    uint32_t index;
};

// Which shared eye-space values the program has to compute. They are worked out before any code is
// emitted, so that unused ones cost nothing.
struct VertexNeeds {
    bool eyePosition = false;
    bool normal = false;
    bool viewVector = false;
    bool reflection = false;
};

// State of one program while it is built. The counters hand out temporaries, inputs and outputs in
// order, so the order of the emitting calls fixes the register numbers. When the eye position is
// needed it lives in r0 until vertexEmitPosition overwrites it.
struct VertexContext {
    const D3D11FixedFunctionKey& key;
    BuiltinVectorBindingList& bindings;
    BuiltinParameterTable& table;
    DxbcShaderBuilder* builder;
    DualProgramEmitter emitter;
    int32_t nameId;
    uint32_t nextTemp = 0;
    uint32_t nextInput = 0;
    uint32_t nextOutput = 0;
    uint32_t normalTemp = 0;
    uint32_t viewTemp = 0;
    uint32_t reflectionTemp = 0;
    uint32_t specularTemp = 0;
    // Where the current vertex colour is found: the vertex input, the constant colour or, after
    // lighting, the lit accumulator.
    VertexOperand color = {'v', 1};
};

// The form the dual emitter expects, with buffer 0. Direct level 9 calls take the plain index
// instead.
uint32_t vertexReg(uint32_t index) {
    return makeConstantRegister(0, index);
}

void vertexRecordVector(VertexContext& c, int32_t vector, uint32_t offset) {
    c.bindings.bindings.pushBack({vector, static_cast<int32_t>(offset), 16});
}

// Tells the parameter table where a 4 x 4 matrix lives in the constant buffer. The offset has to
// agree with the register the emitted transform reads.
void vertexFillMatrix(VertexContext& c, int32_t entry, uint32_t offset) {
    BuiltinParameterTable::Entry& e = c.table.entries[entry];
    e.offset = static_cast<int32_t>(offset);
    e.rows = 4;
    e.columns = 4;
    e.nameId = c.nameId;
}

// Derives the needs from the lights, the fog mode and the texture coordinate sources.
VertexNeeds vertexComputeNeeds(const D3D11FixedFunctionKey& key) {
    VertexNeeds needs;
    // Lighting without any lights is just the ambient and emissive terms, which need neither the
    // normal nor the eye position.
    const bool lit = key.lighting != 0 && key.lightCount > 0;
    needs.eyePosition = lit || key.fogMode != 0;
    needs.normal = lit;
    needs.viewVector = lit && key.separateSpecular != 0;
    for (uint32_t i = 0; i < key.stageCount; ++i) {
        const uint32_t source = key.getTexCoordSource(i);
        if (source == kFixedFunctionSourceSphereMap || source == kFixedFunctionSourceCubeReflection) {
            // The reflection is built from the view vector and the normal, and the view vector
            // from the eye position, so one reflecting stage switches on the four together.
            needs.eyePosition = needs.viewVector = needs.reflection = needs.normal = true;
        } else if (source == kFixedFunctionSourceCubeNormal) {
            needs.normal = true;
        } else if (source == kFixedFunctionSourceEyeLinear) {
            needs.eyePosition = true;
        }
    }
    return needs;
}

// Transforms the normal to eye space as the sum of the first three model-view registers weighted
// by x, y and z, then normalises it. The fourth register, the translation, is left out because a
// direction does not move.
void vertexEmitNormal(VertexContext& c) {
    const uint32_t input = c.nextInput++;
    c.builder->addInput(kDxbcNormalName, 0, input, kMaskXYZ);
    const uint32_t n = c.normalTemp = c.nextTemp++;
    DualProgramEmitter& e = c.emitter;
    e.beginInstruction(kSm4OpMul)
        .destination('r', n, kMaskXYZ)
        .source('v', input, kSwizzleYYYY)
        .source('c', vertexReg(kVertexRegModelView + 1), kSwizzleXYZW);
    e.beginInstruction(kSm4OpMad)
        .destination('r', n, kMaskXYZ)
        .source('c', vertexReg(kVertexRegModelView), kSwizzleXYZW)
        .source('v', input, kSwizzleXXXX)
        .source('r', n, kSwizzleXYZW);
    e.beginInstruction(kSm4OpMad)
        .destination('r', n, kMaskXYZ)
        .source('c', vertexReg(kVertexRegModelView + 2), kSwizzleXYZW)
        .source('v', input, kSwizzleZZZZ)
        .source('r', n, kSwizzleXYZW);
    // The w component serves as working space: it takes the squared length, then its reciprocal
    // square root. A normal of (0, 0, 2) gives 4, then 0.5, and ends as (0, 0, 1).
    e.beginInstruction(kSm4OpDp3)
        .destination('r', n, kMaskW)
        .source('r', n, kSwizzleXYZW)
        .source('r', n, kSwizzleXYZW);
    e.beginInstruction(kSm4OpRsq).destination('r', n, kMaskW).source('r', n, kSwizzleWWWW);
    e.beginInstruction(kSm4OpMul)
        .destination('r', n, kMaskXYZ)
        .source('r', n, kSwizzleWWWW)
        .source('r', n, kSwizzleXYZX);
}

// The unit vector from the vertex towards the eye, which is the origin of eye space: the negated
// position over its length. A position of (0, 0, -5) gives 25, then 0.2, then (0, 0, 1). It reads
// r0, so the eye position must have been emitted before.
void vertexEmitViewVector(VertexContext& c) {
    const uint32_t v = c.viewTemp = c.nextTemp++;
    DualProgramEmitter& e = c.emitter;
    e.beginInstruction(kSm4OpDp3)
        .destination('r', v, kMaskW)
        .source('r', 0, kSwizzleXYZW)
        .source('r', 0, kSwizzleXYZW);
    e.beginInstruction(kSm4OpRsq).destination('r', v, kMaskW).source('r', v, kSwizzleWWWW);
    e.beginInstruction(kSm4OpMul)
        .destination('r', v, kMaskXYZ)
        .source('r', v, kSwizzleWWWW)
        .source('r', 0, kSwizzleXYZX, true);
}

// Computes 2 (v . n) n - v, with w holding the dot product and then its double. For v = (0.6, 0,
// 0.8) and n = (0, 0, 1), w goes from 0.8 to 1.6 and the result is (-0.6, 0, 0.8). The view vector
// and the normal must already be emitted, and both are unit length, so the result is too.
void vertexEmitReflection(VertexContext& c) {
    const uint32_t r = c.reflectionTemp = c.nextTemp++;
    DualProgramEmitter& e = c.emitter;
    e.beginInstruction(kSm4OpDp3)
        .destination('r', r, kMaskW)
        .source('r', c.viewTemp, kSwizzleXYZW)
        .source('r', c.normalTemp, kSwizzleXYZW);
    e.beginInstruction(kSm4OpAdd)
        .destination('r', r, kMaskW)
        .source('r', r, kSwizzleWWWW)
        .source('r', r, kSwizzleWWWW);
    e.beginInstruction(kSm4OpMad)
        .destination('r', r, kMaskXYZ)
        .source('r', r, kSwizzleWWWW)
        .source('r', c.normalTemp, kSwizzleXYZX)
        .source('r', c.viewTemp, kSwizzleXYZX, true);
}

// ---- lighting ----

struct LightTemps {
    // Working registers of one light, shared by the vertexLight functions. t0.xyz is the direction
    // to the light. In t1, w is the squared distance, y the attenuation, z first the spot factor
    // and later the diffuse cosine, and x a mask. t2 is the light's contribution, and scratch
    // serves the saturating instructions.
    uint32_t t0, t1, t2, scratch;
};

// Computes position.xyz - eye * position.w, so one formula covers both kinds of light: with w = 0
// the constant is a direction already, and with w = 1 the vertex position is subtracted. A light
// at (0, 3, 0, 1) and a vertex at the origin give a squared distance of 9 and the direction (0, 1,
// 0).
void vertexLightDirection(VertexContext& c, uint32_t j, const LightTemps& t) {
    DualProgramEmitter& e = c.emitter;
    const uint32_t position = vertexReg(kVertexRegLightPosition + j);
    e.beginInstruction(kSm4OpMad)
        .destination('r', t.t0, kMaskXYZ)
        .source('r', 0, kSwizzleXYZX, true)
        .source('c', position, kSwizzleWWWW)
        .source('c', position, kSwizzleXYZX);
    // The squared distance stays in t1.w, as attenuation and range both read it later; t0.w takes
    // the reciprocal length.
    e.beginInstruction(kSm4OpDp3)
        .destination('r', t.t1, kMaskW)
        .source('r', t.t0, kSwizzleXYZW)
        .source('r', t.t0, kSwizzleXYZW);
    e.beginInstruction(kSm4OpRsq).destination('r', t.t0, kMaskW).source('r', t.t1, kSwizzleWWWW);
    e.beginInstruction(kSm4OpMul)
        .destination('r', t.t0, kMaskXYZ)
        .source('r', t.t0, kSwizzleWWWW)
        .source('r', t.t0, kSwizzleXYZX);
}

// Computes saturate((max(L . spot, 0) - x) * y) into t1.z, with x and y from the light's
// attenuation vector. With x = 0.5 and y = 2 a cosine of 0.75 gives 0.5. With x = -1 and y = 1 the
// value before saturation is at least 1, so the light shines equally in each direction.
void vertexLightSpot(VertexContext& c, uint32_t j, const LightTemps& t) {
    DualProgramEmitter& e = c.emitter;
    const uint32_t attenuation = vertexReg(kVertexRegLightAttenuation + j);
    e.beginInstruction(kSm4OpDp3)
        .destination('r', t.t1, kMaskZ)
        .source('r', t.t0, kSwizzleXYZW)
        .source('c', vertexReg(kVertexRegLightSpot + j), kSwizzleXYZW);
    e.beginInstruction(kSm4OpMax)
        .destination('r', t.t1, kMaskZ)
        .source('r', t.t1, kSwizzleZZZZ)
        .immediateScalar(0.0f);
    e.beginInstruction(kSm4OpAdd)
        .destination('r', t.t1, kMaskZ)
        .source('r', t.t1, kSwizzleZZZZ)
        .source('c', attenuation, kSwizzleXXXX, true);
    e.beginInstructionSaturate(kSm4OpMul, t.scratch)
        .destination('r', t.t1, kMaskZ)
        .source('r', t.t1, kSwizzleZZZZ)
        .source('c', attenuation, kSwizzleYYYY);
}

// Computes 1 / (1 + z * d^2) and multiplies it by the spot factor in t1.z, so t1.y is the light's
// total strength from here on. With z = 0.25 and a squared distance of 4 the first part is 1 / 2.
// It has to run after vertexLightSpot.
void vertexLightAttenuation(VertexContext& c, uint32_t j, const LightTemps& t) {
    DualProgramEmitter& e = c.emitter;
    e.beginInstruction(kSm4OpMad)
        .destination('r', t.t1, kMaskY)
        .source('c', vertexReg(kVertexRegLightAttenuation + j), kSwizzleZZZZ)
        .source('r', t.t1, kSwizzleWWWW)
        .immediateScalar(1.0f);
    // Shader model 4.0 divides; level 9 takes the reciprocal.
    e.sm4Only = 1;
    e.beginInstruction(kSm4OpDiv)
        .destination('r', t.t1, kMaskY)
        .immediateVector(1, 1, 1, 1)
        .source('r', t.t1, kSwizzleYYYY);
    e.sm4Only = 0;
    if (c.builder != nullptr) {
        c.builder->beginLevel9Instruction(kLevel9OpRcp, false, 0);
        c.builder->level9DestOperand('r', t.t1, kMaskY);
        c.builder->level9SourceOperand('r', t.t1, kSwizzleYYYY, false);
    }
    // Folding in the spot factor here frees t1.z, which the range test and the diffuse term both
    // overwrite.
    e.beginInstruction(kSm4OpMul)
        .destination('r', t.t1, kMaskY)
        .source('r', t.t1, kSwizzleYYYY)
        .source('r', t.t1, kSwizzleZZZZ);
}

// A positional light beyond its range contributes nothing.
void vertexLightRange(VertexContext& c, uint32_t j, const LightTemps& t) {
    // Both streams zero t1.y when the squared distance exceeds the attenuation vector's w and the
    // light's position.w is not zero. The second condition exempts directional lights, whose
    // squared distance says nothing about how far away they are.
    DualProgramEmitter& e = c.emitter;
    const uint32_t attenuation = vertexReg(kVertexRegLightAttenuation + j);
    const uint32_t position = vertexReg(kVertexRegLightPosition + j);
    e.sm4Only = 1;
    // The comparisons yield bit masks in shader model 4, so they combine with a bitwise and, and
    // movc then picks 0 or the old strength.
    e.beginInstruction(kSm4OpLt)
        .destination('r', t.t1, kMaskX)
        .source('c', attenuation, kSwizzleWWWW)
        .source('r', t.t1, kSwizzleWWWW);
    e.beginInstruction(kSm4OpNe)
        .destination('r', t.t1, kMaskZ)
        .source('c', position, kSwizzleWWWW)
        .immediateScalar(0.0f);
    e.beginInstruction(kSm4OpAnd)
        .destination('r', t.t1, kMaskX)
        .source('r', t.t1, kSwizzleXXXX)
        .source('r', t.t1, kSwizzleZZZZ);
    e.beginInstruction(kSm4OpMovc)
        .destination('r', t.t1, kMaskY)
        .source('r', t.t1, kSwizzleXXXX)
        .immediateScalar(0.0f)
        .source('r', t.t1, kSwizzleYYYY);
    e.sm4Only = 0;
    DxbcShaderBuilder* b = c.builder;
    if (b == nullptr) {
        return;
    }
    const uint32_t attenuationIndex = kVertexRegLightAttenuation + j;
    const uint32_t positionIndex = kVertexRegLightPosition + j;
    // Level 9 has no masks here: slt yields 1 or 0, and a product takes the place of the bitwise
    // and.
    b->beginLevel9Instruction(kLevel9OpSlt, false, 0);
    b->level9DestOperand('r', t.t1, kMaskX);
    b->level9SourceOperand('c', attenuationIndex, kSwizzleWWWW, false);
    b->level9SourceOperand('r', t.t1, kSwizzleWWWW, false);
    // "Not zero" is expressed as -w^2 < w^2. With w = 1 that is -1 < 1 and yields 1; with w = 0 it
    // is 0 < 0 and yields 0.
    b->beginLevel9Instruction(kLevel9OpMul, false, 0);
    b->level9DestOperand('r', t.t1, kMaskZ);
    b->level9SourceOperand('c', positionIndex, kSwizzleWWWW, false);
    b->level9SourceOperand('c', positionIndex, kSwizzleWWWW, false);
    b->beginLevel9Instruction(kLevel9OpSlt, false, 0);
    b->level9DestOperand('r', t.t1, kMaskZ);
    b->level9SourceOperand('r', t.t1, kSwizzleZZZZ, true);
    b->level9SourceOperand('r', t.t1, kSwizzleZZZZ, false);
    b->beginLevel9Instruction(kLevel9OpMul, false, 0);
    b->level9DestOperand('r', t.t1, kMaskX);
    b->level9SourceOperand('r', t.t1, kSwizzleXXXX, false);
    b->level9SourceOperand('r', t.t1, kSwizzleZZZZ, false);
    // Computes x * -y + y, which selects without a branch: for y = 0.4, x = 1 gives 0 and x = 0
    // leaves 0.4.
    b->beginLevel9Instruction(kLevel9OpMad, false, 0);
    b->level9DestOperand('r', t.t1, kMaskY);
    b->level9SourceOperand('r', t.t1, kSwizzleXXXX, false);
    b->level9SourceOperand('r', t.t1, kSwizzleYYYY, true);
    b->level9SourceOperand('r', t.t1, kSwizzleYYYY, false);
}

// Adds max(n . l, 0) * diffuse * light colour * strength to the accumulator. A cosine of 0.5, a
// diffuse of 0.8, a light of 2 and a strength of 0.5 add 0.4.
void vertexLightDiffuse(VertexContext& c, uint32_t j, const LightTemps& t, VertexOperand diffuse,
                        uint32_t accumulator) {
    DualProgramEmitter& e = c.emitter;
    e.beginInstruction(kSm4OpDp3)
        .destination('r', t.t1, kMaskZ)
        .source('r', c.normalTemp, kSwizzleXYZW)
        .source('r', t.t0, kSwizzleXYZW);
    // Surfaces facing away get 0 instead of a negative amount that would darken the sum. The
    // clamped cosine stays in t1.z, because vertexLightSpecular tests it.
    e.beginInstruction(kSm4OpMax)
        .destination('r', t.t1, kMaskZ)
        .source('r', t.t1, kSwizzleZZZZ)
        .immediateScalar(0.0f);
    e.beginInstruction(kSm4OpMul)
        .destination('r', t.t2, kMaskXYZ)
        .source('r', t.t1, kSwizzleZZZZ)
        .source(diffuse.file, diffuse.index, kSwizzleXYZX);
    e.beginInstruction(kSm4OpMul)
        .destination('r', t.t2, kMaskXYZ)
        .source('r', t.t2, kSwizzleXYZX)
        .source('c', vertexReg(kVertexRegLightColor + j), kSwizzleXYZX);
    // Each light's share is clamped to 0 to 1 before it is added. The sum itself may exceed 1 and
    // is clamped when the colour output is written.
    e.beginInstructionSaturate(kSm4OpMul, t.scratch)
        .destination('r', t.t2, kMaskXYZ)
        .source('r', t.t2, kSwizzleXYZX)
        .source('r', t.t1, kSwizzleYYYY);
    e.beginInstruction(kSm4OpAdd)
        .destination('r', accumulator, kMaskXYZ)
        .source('r', accumulator, kSwizzleXYZX)
        .source('r', t.t2, kSwizzleXYZX);
}

// Adds this light's highlight to specularTemp, using the half vector between the light and view
// directions. It overwrites the light direction in t0, so it has to come after the diffuse term;
// the next light computes t0 afresh.
void vertexLightSpecular(VertexContext& c, uint32_t j, const LightTemps& t) {
    DualProgramEmitter& e = c.emitter;
    const uint32_t specular = vertexReg(kVertexRegSpecular);
    e.beginInstruction(kSm4OpAdd)
        .destination('r', t.t0, kMaskXYZ)
        .source('r', t.t0, kSwizzleXYZX)
        .source('r', c.viewTemp, kSwizzleXYZX);
    e.beginInstruction(kSm4OpDp3)
        .destination('r', t.t0, kMaskW)
        .source('r', t.t0, kSwizzleXYZW)
        .source('r', t.t0, kSwizzleXYZW);
    e.beginInstruction(kSm4OpRsq).destination('r', t.t0, kMaskW).source('r', t.t0, kSwizzleWWWW);
    e.beginInstruction(kSm4OpMul)
        .destination('r', t.t0, kMaskXYZ)
        .source('r', t.t0, kSwizzleXYZX)
        .source('r', t.t0, kSwizzleWWWW);
    e.beginInstruction(kSm4OpDp3)
        .destination('r', t.t0, kMaskW)
        .source('r', t.t0, kSwizzleXYZW)
        .source('r', c.normalTemp, kSwizzleXYZW);
    e.beginInstruction(kSm4OpMax)
        .destination('r', t.t0, kMaskW)
        .source('r', t.t0, kSwizzleWWWW)
        .immediateScalar(0.0f);
    // The power is built from log, multiply and exp, all base 2. A cosine of 0.5 with an exponent
    // of 4 gives -1, then -4, then 0.0625. The exponent is the w component of the specular
    // material constant.
    e.beginInstruction(kSm4OpLog).destination('r', t.t0, kMaskW).source('r', t.t0, kSwizzleWWWW);
    e.beginInstruction(kSm4OpMul)
        .destination('r', t.t0, kMaskW)
        .source('r', t.t0, kSwizzleWWWW)
        .source('c', specular, kSwizzleWWWW);
    e.beginInstruction(kSm4OpExp).destination('r', t.t0, kMaskW).source('r', t.t0, kSwizzleWWWW);
    // Caps the power at 1 before strength and light colour scale it.
    e.beginInstruction(kSm4OpMin)
        .destination('r', t.t0, kMaskW)
        .source('r', t.t0, kSwizzleWWWW)
        .immediateScalar(1.0f);
    // t1.y carries distance, spot cone and range together, so the highlight fades and cuts off
    // exactly as the diffuse term does.
    e.beginInstruction(kSm4OpMul)
        .destination('r', t.t0, kMaskW)
        .source('r', t.t0, kSwizzleWWWW)
        .source('r', t.t1, kSwizzleYYYY);
    e.beginInstruction(kSm4OpMul)
        .destination('r', t.t2, kMaskXYZ)
        .source('r', t.t0, kSwizzleWWWW)
        .source('c', vertexReg(kVertexRegLightColor + j), kSwizzleXYZX);
    // No highlight where the diffuse term is zero: a mask in shader model 4, a product of 0 or 1 in level 9.
    e.beginInstruction(kSm4OpLt)
        .destination('r', t.t1, kMaskX)
        .immediateScalar(0.0f)
        .source('r', t.t1, kSwizzleZZZZ);
    // A set mask has all its bits on, so the and keeps the float unchanged, and a clear mask turns
    // it into 0. Level 9 has a 1 or 0 in the same register and multiplies instead.
    e.sm4Only = 1;
    e.beginInstruction(kSm4OpAnd)
        .destination('r', t.t2, kMaskXYZ)
        .source('r', t.t2, kSwizzleXYZX)
        .source('r', t.t1, kSwizzleXXXX);
    e.sm4Only = 0;
    if (c.builder != nullptr) {
        c.builder->beginLevel9Instruction(kLevel9OpMul, false, 0);
        c.builder->level9DestOperand('r', t.t2, kMaskXYZ);
        c.builder->level9SourceOperand('r', t.t2, kSwizzleXYZX, false);
        c.builder->level9SourceOperand('r', t.t1, kSwizzleXXXX, false);
    }
    e.beginInstruction(kSm4OpAdd)
        .destination('r', c.specularTemp, kMaskXYZ)
        .source('r', c.specularTemp, kSwizzleXYZX)
        .source('r', t.t2, kSwizzleXYZX);
}

// Starts with ambient and emissive, adds the lights one by one, and leaves the lit colour in a
// temporary that c.color then points to. The highlights gather separately in specularTemp.
void vertexEmitLighting(VertexContext& c) {
    const D3D11FixedFunctionKey& key = c.key;
    vertexRecordVector(c, kBuiltinVectorAmbient, kFixedFunctionVertexAmbientOffset);
    vertexRecordVector(c, kBuiltinVectorMaterialAmbient, kFixedFunctionVertexMaterialAmbientOffset);
    vertexRecordVector(c, kBuiltinVectorMaterialDiffuse, kFixedFunctionVertexMaterialDiffuseOffset);
    vertexRecordVector(c, kBuiltinVectorMaterialSpecular, kFixedFunctionVertexMaterialSpecularOffset);
    vertexRecordVector(c, kBuiltinVectorMaterialEmissive, kFixedFunctionVertexMaterialEmissiveOffset);
    // Colour material lets the incoming colour replace the ambient and diffuse constants, or the
    // emissive one. c.color still names the unlit colour here, as it is redirected at the end of
    // this function.
    const bool ambientDiffuse = key.colorMaterialMode == kFixedFunctionColorMaterialAmbientDiffuse;
    const VertexOperand ambient =
        ambientDiffuse ? c.color : VertexOperand{'c', vertexReg(kVertexRegAmbientMaterial)};
    const VertexOperand diffuse = ambientDiffuse ? c.color : VertexOperand{'c', vertexReg(kVertexRegDiffuse)};
    const VertexOperand emissive = key.colorMaterialMode == kFixedFunctionColorMaterialEmission
                                       ? c.color
                                       : VertexOperand{'c', vertexReg(kVertexRegEmissive)};
    DualProgramEmitter& e = c.emitter;
    const uint32_t accumulator = c.nextTemp++;
    // The starting value is material ambient * scene ambient + emissive, so a pass with lighting
    // but no lights still has a colour.
    e.beginInstruction(kSm4OpMad)
        .destination('r', accumulator, kMaskXYZ)
        .source(ambient.file, ambient.index, kSwizzleXYZX)
        .source('c', vertexReg(kVertexRegAmbient), kSwizzleXYZX)
        .source(emissive.file, emissive.index, kSwizzleXYZX);
    const bool specular = key.separateSpecular != 0;
    // The sum is cleared first because the lights add to it. With no lights it stays at 0, and the
    // second colour output still has a defined value.
    if (specular) {
        c.specularTemp = c.nextTemp++;
        e.beginInstruction(kSm4OpMov).destination('r', c.specularTemp, kMaskXYZ).immediateVector(0, 0, 0, 0);
    }
    // Four registers from nextTemp on, used by each light in turn. nextTemp itself is not
    // advanced, so later steps may use them again.
    const LightTemps temps = {c.nextTemp, c.nextTemp + 1, c.nextTemp + 2, c.nextTemp + 3};
    for (uint32_t j = 0; j < key.lightCount; ++j) {
        vertexRecordVector(c, kBuiltinVectorLightPosition0 + static_cast<int32_t>(j),
                           kFixedFunctionVertexLightPositionOffset + 16 * j);
        vertexRecordVector(c, kBuiltinVectorLightAttenuation0 + static_cast<int32_t>(j),
                           kFixedFunctionVertexLightAttenuationOffset + 16 * j);
        vertexRecordVector(c, kBuiltinVectorLightColor0 + static_cast<int32_t>(j),
                           kFixedFunctionVertexLightColorOffset + 16 * j);
        vertexRecordVector(c, kBuiltinVectorLightSpotDirection0 + static_cast<int32_t>(j),
                           kFixedFunctionVertexLightSpotOffset + 16 * j);
        // The order is fixed by the shared registers: direction gives the distance, spot gives
        // t1.z, attenuation folds that into t1.y, range may zero it, and the diffuse and specular
        // terms then read it.
        vertexLightDirection(c, j, temps);
        vertexLightSpot(c, j, temps);
        vertexLightAttenuation(c, j, temps);
        vertexLightRange(c, j, temps);
        vertexLightDiffuse(c, j, temps, diffuse, accumulator);
        if (specular) {
            vertexLightSpecular(c, j, temps);
        }
    }
    // Alpha comes from the diffuse source unchanged; lights affect the colour alone.
    e.beginInstruction(kSm4OpMov)
        .destination('r', accumulator, kMaskW)
        .source(diffuse.file, diffuse.index, kSwizzleWWWW);
    // Comes after the last read of ambient, diffuse and emissive, which may be copies of the old
    // c.color.
    c.color = {'r', accumulator};
    if (specular) {
        // The material's specular colour is common to the lights, so one multiply after the loop
        // replaces one per light.
        e.beginInstruction(kSm4OpMul)
            .destination('r', c.specularTemp, kMaskXYZ)
            .source('r', c.specularTemp, kSwizzleXYZX)
            .source('c', vertexReg(kVertexRegSpecular), kSwizzleXYZX);
    }
}

// Writes the saturated colour and, with separate specular, the second colour. They take the first
// outputs, as the pixel program expects them in its first inputs. nextTemp is passed as scratch
// and lies above the registers that are still in use.
void vertexEmitColorOutputs(VertexContext& c) {
    c.builder->addOutput(kDxbcColorName, 0, c.nextOutput, kMaskXYZW);
    c.emitter.beginInstructionSaturate(kSm4OpMov, c.nextTemp)
        .destination('o', c.nextOutput, kMaskXYZW)
        .source(c.color.file, c.color.index, kSwizzleXYZW);
    ++c.nextOutput;
    // The same condition as in pixelEmitBody, so the second colour is written exactly when the
    // pixel program declares it.
    if (c.key.lighting != 0 && c.key.separateSpecular != 0) {
        c.builder->addOutput(kDxbcColorName, 1, c.nextOutput, kMaskXYZ);
        c.emitter.beginInstructionSaturate(kSm4OpMov, c.nextTemp)
            .destination('o', c.nextOutput, kMaskXYZ)
            .source('r', c.specularTemp, kSwizzleXYZX);
        ++c.nextOutput;
    }
    if (c.key.lighting != 0) {
        // The lighting temporaries are dead now and serve as scratch.
        --c.nextTemp;
    }
}

// ---- texture coordinates, fog and position ----

void vertexEmitSphereMap(VertexContext& c, uint32_t base, uint32_t output) {
    DualProgramEmitter& e = c.emitter;
    const uint32_t m = c.nextTemp;
    e.beginInstruction(kSm4OpAdd)
        .destination('r', m, kMaskXYZ)
        .source('r', c.reflectionTemp, kSwizzleXYZX)
        .immediateVector(0, 0, 1, 0);
    e.beginInstruction(kSm4OpDp3)
        .destination('r', m, kMaskW)
        .source('r', m, kSwizzleXYZW)
        .source('r', m, kSwizzleXYZW);
    e.beginInstruction(kSm4OpRsq).destination('r', m, kMaskW).source('r', m, kSwizzleWWWW);
    const float k = kVertexSphereMapHalf;
    // Halving the reciprocal length gives 1 / m without a separate doubling of the length.
    e.beginInstruction(kSm4OpMul)
        .destination('r', m, kMaskW)
        .source('r', m, kSwizzleWWWW)
        .immediateVector(k, k, k, k);
    e.beginInstruction(kSm4OpMad)
        .destination('r', m, kMaskXY)
        .source('r', c.reflectionTemp, kSwizzleXYXX)
        .source('r', m, kSwizzleWWWW)
        .immediateVector(k, k, k, k);
    // m is still the source here, so the transform gets m + 1 as its scratch. m.w holds the scale
    // and not a coordinate; as with the other sources in temporaries, the last argument is true.
    emitMatrixTransform(e, base, 'r', m, 'o', output, m + 1, true);
}

// Gives each stage one output and fills it from a vertex set or a generated coordinate, through
// the stage's matrix. The temporaries for the generated ones exist because vertexComputeNeeds
// looked at the same sources beforehand.
void vertexEmitTexCoords(VertexContext& c) {
    uint32_t declaredSets = 0;
    uint32_t setInputs[8] = {};
    for (uint32_t j = 0; j < c.key.stageCount; ++j) {
        // A matrix spans four registers, so stage 2 starts 8 registers after the base.
        const uint32_t base = kVertexRegTextureMatrix + 4 * j;
        vertexFillMatrix(c, kBuiltinMatrixEntryTexture0 + static_cast<int32_t>(j),
                         kFixedFunctionVertexTextureMatrixOffset + kFixedFunctionMatrixBytes * j);
        // The output is reserved whatever the source is, which keeps the numbering in step with
        // the pixel program's inputs.
        const uint32_t output = c.nextOutput++;
        c.builder->addOutput(kDxbcTexCoordName, j, output, kMaskXYZW);
        const uint32_t source = c.key.getTexCoordSource(j);
        if (source < 8) {
            // Stages that read the same set share one input, since it is declared on first use and
            // remembered in the bit mask. Sources 0, 0, 1 with the next input at 2 read v2, v2 and
            // v3.
            if ((declaredSets & 1u << source) == 0) {
                declaredSets |= 1u << source;
                setInputs[source] = c.nextInput++;
                c.builder->addInput(kDxbcTexCoordName, source, setInputs[source], kMaskXYZW);
            }
            emitMatrixTransform(c.emitter, base, 'v', setInputs[source], 'o', output, c.nextTemp, false);
        } else if (source == kFixedFunctionSourceSphereMap) {
            vertexEmitSphereMap(c, base, output);
        } else if (source == kFixedFunctionSourceObjectLinear) {
            emitMatrixTransform(c.emitter, base, 'v', 0, 'o', output, c.nextTemp, false);
        } else if (source == kFixedFunctionSourceEyeLinear) {
            emitMatrixTransform(c.emitter, base, 'r', 0, 'o', output, c.nextTemp, true);
        } else if (source == kFixedFunctionSourceCubeReflection) {
            emitMatrixTransform(c.emitter, base, 'r', c.reflectionTemp, 'o', output, c.nextTemp, true);
        } else if (source == kFixedFunctionSourceCubeNormal) {
            emitMatrixTransform(c.emitter, base, 'r', c.normalTemp, 'o', output, c.nextTemp, true);
        }
        // Sources 13-15 leave the declared output unwritten.
    }
}

// The fog distance is the eye-space depth |z|, the distance from the eye's plane that the desktop OpenGL and
// Direct3D 9 devices fog by, so that one scene draws the same fog on each. Mode 2 reads the exponential
// slot (x) and mode 3 the exponential-squared slot (y).
void vertexEmitFog(VertexContext& c) {
    // The pixel program multiplies by the value written here, so 1 means no fog and 0 full fog.
    // The eye position must still be in r0.
    const uint32_t output = c.nextOutput++;
    c.builder->addOutput(kDxbcFogName, 0, output, kMaskX);
    vertexRecordVector(c, kBuiltinVectorFogParameters, kFixedFunctionVertexFogOffset);
    DualProgramEmitter& e = c.emitter;
    const uint32_t f = c.nextTemp++;
    const uint32_t fog = vertexReg(kVertexRegFog);
    // The larger of z and -z is the absolute depth.
    e.beginInstruction(kSm4OpMax)
        .destination('r', f, kMaskX)
        .source('r', 0, kSwizzleZZZZ)
        .source('r', 0, kSwizzleZZZZ, true);
    if (c.key.fogMode == kFixedFunctionFogLinear) {
        // Linear fog is saturate(depth * z + w), with slope and offset precomputed in the
        // constant. A slope of -0.1 and an offset of 1.5 give 0.5 at depth 10.
        e.beginInstructionSaturate(kSm4OpMad, c.nextTemp)
            .destination('o', output, kMaskX)
            .source('r', f, kSwizzleXXXX)
            .source('c', fog, kSwizzleZZZZ)
            .source('c', fog, kSwizzleWWWW);
        return;
    }
    const bool squared = c.key.fogMode == kFixedFunctionFogExp2;
    e.beginInstruction(kSm4OpMul)
        .destination('r', f, kMaskX)
        .source('r', f, kSwizzleXXXX)
        .source('c', fog, squared ? kSwizzleYYYY : kSwizzleXXXX);
    // Squares the product of depth and density, so the density is squared as well: 1.5 becomes
    // 2.25.
    if (squared) {
        e.beginInstruction(kSm4OpMul)
            .destination('r', f, kMaskX)
            .source('r', f, kSwizzleXXXX)
            .source('r', f, kSwizzleXXXX);
    }
    // The exp instruction is base 2, so a value of 2 in f gives 2^-2 = 0.25, and the density
    // constant has to be scaled for that base.
    e.beginInstructionSaturate(kSm4OpExp, c.nextTemp)
        .destination('o', output, kMaskX)
        .source('r', f, kSwizzleXXXX, true);
}

// Must come last: it puts the clip position in r0, over the eye position that lighting, fog and
// texture coordinates read, and it ends the program with the return.
void vertexEmitPosition(VertexContext& c) {
    const uint32_t output = c.nextOutput++;
    c.builder->addOutput(kDxbcSystemPositionName, 0, output, kMaskXYZW);
    vertexFillMatrix(c, kBuiltinMatrixEntryMvp, kFixedFunctionVertexMvpOffset);
    // The matrix is read from register 0, so the offset recorded on the line before has to be 0 as
    // well.
    emitMatrixTransform(c.emitter, 0, 'v', 0, 'r', 0, 0, false);
    DualProgramEmitter& e = c.emitter;
    // The transform goes through r0 because the two streams finish differently: shader model 4
    // copies the position as it is, and level 9 adjusts it.
    e.sm4Only = 1;
    e.beginInstruction(kSm4OpMov).destination('o', output, kMaskXYZW).source('r', 0, kSwizzleXYZW);
    e.sm4Only = 0;
    // Level 9: the runtime's position-adjustment register moves x and y by its half-pixel offset.
    DxbcShaderBuilder* b = c.builder;
    // The offset is multiplied by w so that it survives the perspective divide: with w = 4 an
    // offset of 0.01 is added as 0.04 and is 0.01 again afterwards. z and w are copied by a
    // separate move.
    b->beginLevel9Instruction(kLevel9OpMad, false, 0);
    b->level9DestOperand('o', output, kMaskXY);
    b->level9SourceOperand('r', 0, kSwizzleWWWW, false);
    b->level9SourceOperand('c', b->getLevel9PositionAdjustRegister(), kSwizzleXYZW, false);
    b->level9SourceOperand('r', 0, kSwizzleXYZW, false);
    b->beginLevel9Instruction(kLevel9OpMov, false, 0);
    b->level9DestOperand('o', output, kMaskZW);
    b->level9SourceOperand('r', 0, kSwizzleXYZW, false);
    e.beginInstruction(kSm4OpRet);
}

// Emits the parts in order of dependence: eye position, normal, view vector and reflection, then
// lighting, the outputs and finally the position.
void vertexEmitBody(VertexContext& c, const VertexNeeds& needs) {
    const D3D11FixedFunctionKey& key = c.key;
    if (needs.eyePosition || needs.normal || needs.reflection) {
        vertexFillMatrix(c, kBuiltinMatrixEntryModelView, kFixedFunctionVertexModelViewOffset);
    }
    c.builder->declareConstantBuffer(0, kFixedFunctionVertexConstantRegisters);
    c.builder->addInput(kDxbcPositionName, 0, 0, kMaskXYZW);
    c.nextInput = 1;
    // Without a vertex colour the constant takes its place, and input 1 goes to the next attribute
    // instead.
    if (key.noVertexColor != 0) {
        vertexRecordVector(c, kBuiltinVectorConstantColor, kFixedFunctionVertexConstantColorOffset);
        c.color = {'c', vertexReg(kVertexRegConstantColor)};
    } else {
        c.builder->addInput(kDxbcColorName, 0, 1, kMaskXYZW);
        c.color = {'v', 1};
        c.nextInput = 2;
    }
    // The eye position claims r0 by starting the temporaries at 1. When it is not needed, r0 is
    // handed out like any other temporary.
    if (needs.eyePosition) {
        c.nextTemp = 1;
        emitMatrixTransform(c.emitter, kVertexRegModelView, 'v', 0, 'r', 0, 0, false);
    }
    if (needs.normal) {
        vertexEmitNormal(c);
    }
    if (needs.viewVector) {
        vertexEmitViewVector(c);
    }
    // Reads the registers set by the two calls before it. vertexComputeNeeds never asks for a
    // reflection without them.
    if (needs.reflection) {
        vertexEmitReflection(c);
    }
    if (key.lighting != 0) {
        vertexEmitLighting(c);
    }
    vertexEmitColorOutputs(c);
    vertexEmitTexCoords(c);
    // Fog is left out once eight outputs are taken, for instance two colours and six stages. The
    // pixel program makes the same test on its input count, so it does not read a fog value that
    // was never written.
    if (key.fogMode != 0 && c.nextOutput < kVertexFogOutputLimit) {
        vertexEmitFog(c);
    }
    vertexEmitPosition(c);
}

} // namespace

// Reports an error and returns false when a count is over its limit; a count equal to the limit
// passes. Both generators call it before emitting anything, because the loops over stages and
// lights index fixed-size storage and constant blocks. The pixel generator passes false, which
// skips the light count.
bool checkFixedFunctionKeyLimits(const D3D11FixedFunctionKey& key, bool vertex) {
    if (key.stageCount > kFixedFunctionMaxStages) {
        VIREO_REPORT_ERROR(
            "A fixed-function pass has more than eight texture stages; no program is generated");
        return false;
    }
    if (vertex && key.lightCount > kFixedFunctionMaxLights) {
        VIREO_REPORT_ERROR("A fixed-function pass has more than eight lights; no program is generated");
        return false;
    }
    return true;
}

// Returns the container and its size, or null with a size of 0 if the key is over a limit. Along
// the way it fills the bindings and the parameter table, which tell the caller where each vector
// and matrix belongs in the constant buffer.
uint8_t* generateFixedFunctionVertexProgram(const D3D11FixedFunctionKey& key,
                                            BuiltinVectorBindingList& bindings,
                                            BuiltinParameterTable& parameterTable, size_t& outSize) {
    outSize = 0;
    if (!checkFixedFunctionKeyLimits(key, true)) {
        return nullptr;
    }
    const NameId name(kFixedFunctionVertexBufferName);
    bindings.bufferNameId = name.id;
    bindings.bufferSize = static_cast<int32_t>(kFixedFunctionVertexConstantBytes);
    DxbcShaderBuilder* builder = DxbcShaderBuilder::create(4, 0, kDxbcVertexProgram);
    // Set before the body is emitted, as the body asks the builder for its level 9
    // position-adjustment register.
    builder->setLevel9VertexBufferRegisters(kFixedFunctionVertexConstantRegisters);
    VertexContext context{key,    bindings, parameterTable, builder, DualProgramEmitter(builder, builder),
                          name.id};
    // The needs depend on the key alone, so they can be settled before the first instruction.
    vertexEmitBody(context, vertexComputeNeeds(key));
    uint8_t* container = builder->finish(outSize);
    DxbcShaderBuilder::destroy(builder);
    return container;
}

} // namespace vireo
