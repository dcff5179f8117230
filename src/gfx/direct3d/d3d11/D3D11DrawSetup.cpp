// The Direct3D 11 device's geometry objects and what every draw does before it draws: the channels fed to
// the fixed-function state, the input layout, the draw-time state objects, the shaders of the material or
// the generated pair, the built-in matrices and vectors their constant buffers take, and the buffers.
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"

#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunctionLayout.h"
#include "gfx/direct3d/d3d11/D3D11GpuProgram.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d11/D3D11VertexBuffers.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "math/VertexInputBindings.h"

#include <algorithm>
#include <cmath>

namespace vireo {

using namespace host;

namespace {

// The input slots the fixed-function programs read: the colour, and the texture coordinates of units 0-7.
constexpr int32_t kSetupColorSlot = 2;
// Unit u reads slot 3 + u, so the eight units take slots 3 to 10.
constexpr int32_t kSetupFirstTexCoordSlot = 3;
constexpr int32_t kSetupTexCoordUnits = 8;
// Generated coordinate sources are numbered 8 to 12 and vertex sets 0 to 7, so bit 3 alone tells
// the two kinds apart.
constexpr uint32_t kSetupGeneratedBit = 0x8;

// The built-in matrix names of the engine (the built-in matrix table) beyond the texture matrices.
constexpr int32_t kSetupWorldEntry = 2;
constexpr int32_t kSetupInverseWorldEntry = 3;
constexpr int32_t kSetupTransposedModelViewEntry = 4;
constexpr int32_t kSetupNormalMatrixEntry = 5;
// The texture matrices take entries 6 to 13 of the 16 in the table.
constexpr int32_t kSetupTextureMatrixEntries = 8;
constexpr int32_t kSetupMatrixBytes = 64;
// Also the length of the array the vector is copied from, so a float count clamped to it cannot
// read past that array.
constexpr int32_t kSetupMaxExtraFloats = 4;

// The name of the engine's one built-in vector parameter: the per-draw vector.
constexpr const char* kSetupAuxiliaryVectorName = "vr_AuxiliaryVector";

// The length of the world matrix's first column: the scale the normal matrix undoes.
float setupWorldScale(const Matrix4x4& world) {
    // Matrices are stored column by column, so m[0] to m[2] are the first column; a column of (0,
    // 3, 4) gives 5. The one column speaks for all three axes only while the scale is uniform.
    return std::sqrt(world.m[0] * world.m[0] + world.m[1] * world.m[1] + world.m[2] * world.m[2]);
}

// The upper-left 3 x 3 of the matrix times the factor.
void setupScaleUpperLeft(Matrix4x4& matrix, float factor) {
    // The index column * 4 + row leaves out m[12] to m[14], the translation, and the bottom row;
    // both keep their values.
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            matrix.m[column * 4 + row] *= factor;
        }
    }
}

// The built-in matrix entry a parameter name stands for (the built-in matrix names and their other
// names), or -1.
int32_t setupMatrixEntryOf(int32_t nameId) {
    // The tag bits say which name table an id belongs to. Ids of other tables can carry the same
    // index bits, so the tag is checked before the index is used.
    if (nameId == kNameIdNone || (static_cast<uint32_t>(nameId) & kNameIdTagMask) != kNameIdTagTableThree) {
        return -1;
    }
    const auto index = static_cast<int32_t>(static_cast<uint32_t>(nameId) & kNameIdIndexMask);
    // For this table the index is the matrix entry itself. Indices from 14 (6 + 8) up name
    // something other than a matrix handled here and give -1.
    return index < kBuiltinMatrixEntryTexture0 + kSetupTextureMatrixEntries ? index : -1;
}

} // namespace

// Scans a program's parameters once and keeps the places of the built-ins, so that
// writeMaterialBuiltins needs no name search per draw. With null parameters the result keeps its
// default state. If a name turns up in several buffers, the last one scanned wins.
D3D11StageBuiltins findD3D11StageBuiltins(const GpuProgramParameters* parameters) {
    D3D11StageBuiltins builtins;
    if (parameters == nullptr) {
        return builtins;
    }
    // A function-local static, so the name is turned into an id on the first call only and later
    // scans compare integers.
    static const int32_t auxiliaryVector = NameId(kSetupAuxiliaryVectorName).id;
    for (const ConstantBufferLayout& layout : parameters->constantBuffers) {
        const int32_t size = programConstantBufferSize(layout);
        for (const ValueParameter& value : layout.values) {
            D3D11BuiltinPlace place{layout.nameId, size, value.index, 0};
            const int32_t entry = setupMatrixEntryOf(value.nameId);
            // All 64 bytes must lie inside the buffer: in one of 96 bytes offset 32 fits and
            // offset 36 does not. A matrix that does not fit is not recorded and so is not written
            // at draw time.
            const bool fits = value.index >= 0 && value.index + kSetupMatrixBytes <= size;
            if (entry >= 0 && value.rowCount == 4 && fits) {
                builtins.matrices[entry] = place;
                builtins.any = true;
            } else if (value.nameId == auxiliaryVector && value.rowCount == 1 && value.index >= 0) {
                // The program may declare fewer than four columns. Keeping its own count stops the
                // draw-time copy from running into the value that follows; three columns later
                // copy 12 bytes.
                place.floatCount = std::min<int32_t>(value.columnCount, kSetupMaxExtraFloats);
                builtins.extraFloats = place;
                builtins.any = true;
            }
        }
    }
    return builtins;
}

VertexBuffer* D3D11GraphicsDevice::createVertexBuffer() {
    // The buffer belongs to the device's tracked resources until deleteVertexBuffer takes it out;
    // that method frees it under this same memory label.
    D3D11VertexBuffer* buffer = VIREO_NEW(D3D11VertexBuffer, kMemLabelGfxDevice, *this);
    trackResource(buffer);
    return buffer;
}

void D3D11GraphicsDevice::deleteVertexBuffer(VertexBuffer* buffer) {
    if (buffer == nullptr) {
        return;
    }
    // Untracking comes before the delete, so the device does not hold a pointer to a freed buffer.
    untrackResource(buffer);
    VIREO_DELETE(buffer, kMemLabelGfxDevice);
}

DynamicVertexBuffer* D3D11GraphicsDevice::getDynamicVertexBuffer() {
    // Made on the first request. Later calls hand out the same object, so all callers share its
    // vertex and index space.
    if (m_dynamicBuffer == nullptr) {
        m_dynamicBuffer = VIREO_NEW(D3D11DynamicVertexBuffer, kMemLabelGfxDevice, *this,
                                    kD3D11DynamicVertexBytes, kD3D11DynamicIndexBytes);
    }
    return m_dynamicBuffer;
}

bool D3D11GraphicsDevice::hasStageProgram(int32_t stage) {
    // The range is tested before the array is read, so an out-of-range stage gives false; stage 0
    // also counts as having no program.
    return stage > 0 && stage < kShaderStageCount && m_stagePrograms[stage] != nullptr;
}

void D3D11GraphicsDevice::applyVertexChannelsToFixedFunction(const VertexInputBindings& bindings) {
    // These edits change the key from which prepareDraw picks the generated program, so they must
    // be made before it runs. With a vertex program bound, the coordinate sources in the key stay
    // as they are.
    if (!hasStageProgram(kD3D11StageVertex)) {
        for (int32_t unit = 0; unit < kSetupTexCoordUnits; ++unit) {
            const uint32_t source = m_fixedKey.getTexCoordSource(static_cast<uint32_t>(unit));
            // A generated source is computed by the program and not read from a vertex channel, so
            // the bindings must not overwrite it.
            if ((source & kSetupGeneratedBit) != 0) {
                continue;
            }
            // The program reads a coordinate set by number, so the key has to name the set that
            // feeds this unit's slot. If slot 5 takes the second set, unit 2 gets source 1; a unit
            // fed by neither set keeps its present source.
            const int8_t channel = bindings.channelOfSlot[kSetupFirstTexCoordSlot + unit];
            uint32_t value = source;
            if (channel == kVertexChannelTexCoord0) {
                value = 0;
            } else if (channel == kVertexChannelTexCoord1) {
                value = 1;
            }
            m_fixedKey.setTexCoordSource(static_cast<uint32_t>(unit), value);
        }
    }
    // Bit 2 of the slot mask is the colour slot. The flag is part of the key, so meshes with and
    // without colours get different generated programs.
    m_fixedKey.noVertexColor = (bindings.slotMask & (1u << kSetupColorSlot)) == 0 ? 1 : 0;
}

void D3D11GraphicsDevice::setInputLayoutFor(const VertexChannelLayout& layout) {
    // The layout is looked up by the vertex channels together with the current input signature.
    // applyFixedFunctionProgram sets that signature, so the programs of the draw must be chosen
    // before this runs.
    ID3D11InputLayout* inputLayout =
        m_inputLayouts.findOrCreateInputLayout(layout, d3d11CurrentInputSignature(), false, 0);
    // The last layout is remembered, so a run of draws with the same channels and signature binds
    // it once.
    if (inputLayout != d3d11BoundInputLayout()) {
        if (ID3D11DeviceContext* context = getImmediateContext()) {
            context->IASetInputLayout(inputLayout);
        }
        d3d11BoundInputLayout() = inputLayout;
    }
}

void D3D11GraphicsDevice::prepareDraw() {
    applySRGBWriteChange();
    applyDepthStencilState();
    applyRasterizerState();
    // Both branches below build their matrices from the model-view matrix, so it has to be brought
    // up to date first.
    m_transforms.updateModelView(stateBlock.viewMatrix);
    // Fills the vectors that applyFixedFunctionProgram copies into its constant buffers, hence
    // before the branch.
    writeFogVectors();
    // Material programs draw only as a vertex and pixel pair; with either missing the generated pair
    // takes both stages.
    if (hasStageProgram(kD3D11StageVertex) && hasStageProgram(kD3D11StagePixel)) {
        applyMaterialPrograms();
        writeMaterialBuiltins();
    } else {
        applyFixedFunctionProgram();
    }
    applyPropertyOverrides();
    // Last, because the steps above still write constants; uploading sooner would draw with values
    // left from an earlier draw.
    m_constantBuffers.uploadAndBind();
}

void D3D11GraphicsDevice::writeFogVectors() {
    // The old vectors stay in place when fog is off; the key then carries fog mode 0.
    if (fog.mode <= kFogDisabled) {
        return;
    }
    constexpr float kFogRangeEpsilon = 1.0e-5f;
    const float range = fog.mode == kFixedFunctionFogLinear ? fog.end - fog.start : 0.0f;
    // A range of almost nothing gives 0 in place of a division by zero, which makes both linear
    // terms 0. The absolute value lets a reversed range, with end below start, through.
    const float inverse = std::fabs(range) > kFogRangeEpsilon ? 1.0f / range : 0.0f;
    m_builtinVectors[kD3D11VectorFogColor] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
    const bool linear = fog.mode == kFixedFunctionFogLinear;
    // The linear terms form z * distance + w. With start 10 and end 60 they are -0.02 and 1.2,
    // which gives 1 at distance 10, 0.5 at 35 and 0 at 60. The scales turn a base-e exponent into
    // the base-2 one the programs use.
    m_builtinVectors[kD3D11VectorFogParameters] = {
        fog.density * kFixedFunctionExpFogScale, fog.density * kFixedFunctionExp2FogScale,
        linear ? -inverse : 0.0f, linear ? fog.end * inverse : 0.0f};
}

void D3D11GraphicsDevice::applyFixedFunctionProgram() {
    ID3D11DeviceContext* context = getImmediateContext();
    if (context == nullptr) {
        return;
    }
    // Every disabled mode becomes 0, so they all share one cached program. The key must be
    // complete here, since the next line selects the program by it.
    m_fixedKey.fogMode = fog.mode > kFogDisabled ? static_cast<uint32_t>(fog.mode) : 0;
    const D3D11FixedFunctionProgram& program =
        m_programCache.get(m_fixedKey, m_constantBuffers, m_inputLayouts);
    // m_boundShaders mirrors what the context holds, so an unchanged shader is not set again. Code
    // that sets a shader on the context must update the mirror too, or a needed change is skipped
    // here.
    if (m_boundShaders[kD3D11StageVertex] != program.vertexShader) {
        context->VSSetShader(program.vertexShader, nullptr, 0);
        m_boundShaders[kD3D11StageVertex] = program.vertexShader;
    }
    if (m_boundShaders[kD3D11StagePixel] != program.pixelShader) {
        context->PSSetShader(program.pixelShader, nullptr, 0);
        m_boundShaders[kD3D11StagePixel] = program.pixelShader;
    }
    // The generated pair has no geometry, hull or domain shader. One left over from a material
    // draw would still run between the two, so these three stages are emptied.
    if (m_boundShaders[kD3D11StageGeometry] != nullptr) {
        context->GSSetShader(nullptr, nullptr, 0);
        m_boundShaders[kD3D11StageGeometry] = nullptr;
    }
    if (m_boundShaders[kD3D11StageHull] != nullptr) {
        context->HSSetShader(nullptr, nullptr, 0);
        m_boundShaders[kD3D11StageHull] = nullptr;
    }
    if (m_boundShaders[kD3D11StageDomain] != nullptr) {
        context->DSSetShader(nullptr, nullptr, 0);
        m_boundShaders[kD3D11StageDomain] = nullptr;
    }
    // setInputLayoutFor matches the vertex channels against this signature.
    d3d11CurrentInputSignature() = program.signature;
    constexpr int32_t kFixedFunctionSlot = 0;
    // Slots assigned for an earlier program are dropped first; then each stage gets its one buffer
    // at slot 0, where the generated programs read their constants.
    m_constantBuffers.clearStageSlots(kD3D11StageVertex);
    m_constantBuffers.clearStageSlots(kD3D11StagePixel);
    m_constantBuffers.findAndSetStageSlot(program.vertexVectors.bufferNameId, kD3D11StageVertex,
                                          kFixedFunctionSlot, program.vertexVectors.bufferSize);
    m_constantBuffers.findAndSetStageSlot(program.pixelVectors.bufferNameId, kD3D11StagePixel,
                                          kFixedFunctionSlot, program.pixelVectors.bufferSize);
    // The scalar fills all four components, so the value is the same whichever of them is copied.
    m_builtinVectors[kD3D11VectorAlphaReference] = {m_alphaReference, m_alphaReference, m_alphaReference,
                                                    m_alphaReference};
    // The light state is handed over as a plain run of four-float vectors, so its members must
    // stay packed in that form and order.
    program.applyConstants(m_builtinVectors, reinterpret_cast<const Vector4*>(&stateBlock.lights),
                           m_constantBuffers);
    writeBuiltinMatrices(program.vertexTable);
}

void D3D11GraphicsDevice::writeMaterialBuiltins() {
    // Works in two passes: first collect which entries the bound stages read, then compute each
    // wanted matrix once and write it to every stage that takes it. Unused matrices cost no
    // inversion or multiplication.
    bool wanted[kBuiltinMatrixEntryCount] = {};
    bool extraWanted = false;
    for (int32_t stage = kD3D11StageVertex; stage <= kD3D11StageDomain; ++stage) {
        const D3D11StageBuiltins& builtins = m_stageBuiltins[stage];
        if (!builtins.any || !hasStageProgram(stage)) {
            continue;
        }
        for (int32_t entry = 0; entry < kBuiltinMatrixEntryCount; ++entry) {
            wanted[entry] = wanted[entry] || builtins.matrices[entry].offset >= 0;
        }
        extraWanted = extraWanted || builtins.extraFloats.offset >= 0;
    }
    // Into every stage whose program reads the entry (the texture matrices: the vertex stage's only).
    const auto write = [this](int32_t entry, const void* bytes, int32_t length) {
        const int32_t lastStage =
            entry >= kBuiltinMatrixEntryTexture0 ? kD3D11StageVertex : kD3D11StageDomain;
        for (int32_t stage = kD3D11StageVertex; stage <= lastStage; ++stage) {
            const D3D11BuiltinPlace& place = m_stageBuiltins[stage].matrices[entry];
            if (place.offset < 0 || !hasStageProgram(stage)) {
                continue;
            }
            // Slot -1 asks for no particular slot, unlike the fixed slot 0 of the generated pair.
            // A negative result means there is no buffer to write to.
            const int32_t buffer =
                m_constantBuffers.findAndSetStageSlot(place.nameId, stage, -1, place.bufferSize);
            if (buffer >= 0) {
                m_constantBuffers.setBytesAt(buffer, place.offset, bytes, length);
            }
        }
    };
    const Matrix4x4& modelView = m_transforms.modelViewMatrix;
    const Matrix4x4& world = m_transforms.worldMatrix;
    if (wanted[kBuiltinMatrixEntryMvp]) {
        Matrix4x4 mvp;
        multiplyMatrix4x4(stateBlock.deviceProjectionMatrix, modelView, mvp);
        write(kBuiltinMatrixEntryMvp, mvp.m, kSetupMatrixBytes);
    }
    if (wanted[kBuiltinMatrixEntryModelView]) {
        write(kBuiltinMatrixEntryModelView, modelView.m, kSetupMatrixBytes);
    }
    if (wanted[kSetupWorldEntry]) {
        write(kSetupWorldEntry, world.m, kSetupMatrixBytes);
    }
    if (wanted[kSetupInverseWorldEntry]) {
        // Works on a copy, since world refers to the device's own matrix. With a world scale of 2
        // and an inverseScale of 0.5 the upper-left part becomes a plain rotation, and its inverse
        // carries no scale.
        Matrix4x4 scaled = world;
        setupScaleUpperLeft(scaled, inverseScale);
        Matrix4x4 inverse;
        invertAffineMatrix4x4(scaled, inverse);
        write(kSetupInverseWorldEntry, inverse.m, kSetupMatrixBytes);
    }
    if (wanted[kSetupTransposedModelViewEntry]) {
        Matrix4x4 transposed;
        transposeMatrix4x4(modelView, transposed);
        write(kSetupTransposedModelViewEntry, transposed.m, kSetupMatrixBytes);
    }
    if (wanted[kSetupNormalMatrixEntry]) {
        Matrix4x4 inverse;
        // The inverse of a model-view matrix with scale 2 has its 3 x 3 part halved; multiplying
        // by the world scale 2 brings normals back to unit length. The transpose moves the
        // inverse's translation into the bottom row, so only the upper-left 3 x 3 serves for
        // normals.
        invertMatrix4x4(modelView, inverse);
        setupScaleUpperLeft(inverse, setupWorldScale(world));
        Matrix4x4 normal;
        transposeMatrix4x4(inverse, normal);
        write(kSetupNormalMatrixEntry, normal.m, kSetupMatrixBytes);
    }
    if (extraWanted) {
        const float extra[kSetupMaxExtraFloats] = {stateVector.x, stateVector.y, stateVector.z,
                                                   stateVector.w};
        // Has its own loop because the length differs by stage: each program gets only as many
        // floats as it declared.
        for (int32_t stage = kD3D11StageVertex; stage <= kD3D11StageDomain; ++stage) {
            const D3D11BuiltinPlace& place = m_stageBuiltins[stage].extraFloats;
            if (place.offset >= 0 && hasStageProgram(stage)) {
                const int32_t buffer =
                    m_constantBuffers.findAndSetStageSlot(place.nameId, stage, -1, place.bufferSize);
                if (buffer >= 0) {
                    m_constantBuffers.setBytesAt(buffer, place.offset, extra,
                                                 place.floatCount * static_cast<int32_t>(sizeof(float)));
                }
            }
        }
    }
    for (int32_t unit = 0; unit < kSetupTextureMatrixEntries; ++unit) {
        if (wanted[kBuiltinMatrixEntryTexture0 + unit]) {
            write(kBuiltinMatrixEntryTexture0 + unit, m_textureMatrices[unit].m, kSetupMatrixBytes);
        }
    }
}

void D3D11GraphicsDevice::writeBuiltinMatrices(const BuiltinParameterTable& table) {
    const auto write = [this, &table](int32_t entry, const Matrix4x4& matrix) {
        const BuiltinParameterTable::Entry& place = table.entries[entry];
        // Offset -1 marks a matrix the program does not read, so the calls below need no test of
        // their own.
        if (place.offset >= 0) {
            m_constantBuffers.setBytes(place.nameId, place.offset, matrix.m, sizeof(matrix.m));
        }
    };
    // Tested here as well, to spare the multiplication when the program does not read the result.
    if (table.entries[kBuiltinMatrixEntryMvp].offset >= 0) {
        Matrix4x4 mvp;
        multiplyMatrix4x4(stateBlock.deviceProjectionMatrix, m_transforms.modelViewMatrix, mvp);
        write(kBuiltinMatrixEntryMvp, mvp);
    }
    write(kBuiltinMatrixEntryModelView, m_transforms.modelViewMatrix);
    // The table has 16 entries and the texture matrices start at 6, so the unit count must not
    // exceed ten.
    for (int32_t unit = 0; unit < kD3D11TextureUnits; ++unit) {
        write(kBuiltinMatrixEntryTexture0 + unit, m_textureMatrices[unit]);
    }
}

} // namespace vireo
