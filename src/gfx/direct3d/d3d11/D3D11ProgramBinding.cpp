// The Direct3D 11 device's material-program binding: each stage's program set with its fog variant and its
// parameter values applied; at a draw, the variants of the device's fog bound again (the fog turned off
// when one cannot be had), the fog constants of a patched pixel variant, and the per-object property
// values written into the stage buffers that name them.
#include "core/log/Log.h"
#include "core/names/NameId.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunctionLayout.h"
#include "gfx/direct3d/d3d11/D3D11GpuProgram.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <algorithm>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

// The name of the buffer a fogged pixel variant reads its fog colour and parameters from.
constexpr const char* kMaterialFogBufferName = "VireoMaterialFog";

// Property values: a vector entry has one row, a matrix entry four rows of four columns.
constexpr uint8_t kOverrideVectorRows = 1;
constexpr uint8_t kOverrideMatrixRows = 4;
constexpr uint8_t kOverrideFullColumns = 4;
constexpr int32_t kOverrideIntegerType = 1;
// Four rows of four 4-byte floats: 4 * 4 * 4 = 64.
constexpr int32_t kOverrideMatrixBytes = 64;
// Property textures are bound without a mip bias of their own.
constexpr float kOverrideTextureMipBias = 0.0f;

// The constant buffer (its place in the table) and the parameter of the name, or null.
const ValueParameter* overrideFindConstant(const GpuProgramParameters& table, int32_t nameId,
                                           size_t& buffer) {
    // The first match in table order wins. buffer is written on a hit only, so the caller must
    // test the returned pointer before using it.
    for (size_t b = 0; b < table.constantBuffers.size(); ++b) {
        for (const ValueParameter& value : table.constantBuffers[b].values) {
            if (value.nameId == nameId) {
                buffer = b;
                return &value;
            }
        }
    }
    return nullptr;
}

const TextureParameter* overrideFindTexture(const GpuProgramParameters& table, int32_t nameId,
                                            int32_t dimension) {
    // Name and dimension must both match, so a texture is not put in a slot declared for another
    // dimension under the same name.
    for (const TextureParameter& texture : table.textureParameters) {
        if (texture.nameId == nameId && texture.dimension == dimension) {
            return &texture;
        }
    }
    return nullptr;
}

// Each cast relies on the shader having been created for this stage. A null shader empties the
// stage; a stage outside the five changes nothing. m_boundShaders is not touched here, so every
// caller updates it after the call.
void setStageShader(ID3D11DeviceContext* context, int32_t stage, ID3D11DeviceChild* shader) {
    switch (stage) {
    case kD3D11StageVertex:
        context->VSSetShader(static_cast<ID3D11VertexShader*>(shader), nullptr, 0);
        break;
    case kD3D11StagePixel:
        context->PSSetShader(static_cast<ID3D11PixelShader*>(shader), nullptr, 0);
        break;
    case kD3D11StageGeometry:
        context->GSSetShader(static_cast<ID3D11GeometryShader*>(shader), nullptr, 0);
        break;
    case kD3D11StageHull:
        context->HSSetShader(static_cast<ID3D11HullShader*>(shader), nullptr, 0);
        break;
    case kD3D11StageDomain:
        context->DSSetShader(static_cast<ID3D11DomainShader*>(shader), nullptr, 0);
        break;
    default:
        break;
    }
}

} // namespace

void D3D11GraphicsDevice::setGpuPrograms(GpuProgram* const programs[kShaderStageCount],
                                         const GpuProgramParameters* const parameters[kShaderStageCount],
                                         const uint8_t* const values[kShaderStageCount]) {
    ID3D11DeviceContext* context = getImmediateContext();
    // Worked out before the loop because getVariant takes it for every stage, and the vertex stage
    // is handled before the domain program is reached.
    const bool domainActive = programs[kD3D11StageDomain] != nullptr &&
                              programs[kD3D11StageDomain]->programType == kD3D11DomainProgramKind;
    // Only the pixel stage raises this again, so a set without a fogged pixel program leaves it at
    // 0.
    m_materialFogMode = 0;
    for (int32_t stage = kD3D11StageVertex; stage <= kD3D11StageDomain; ++stage) {
        GpuProgram* program = programs[stage];
        // programType is compared with the stage number itself, so a program passed in another
        // stage's place counts as absent. So does one without a parameter table.
        if (program == nullptr || program->programType != stage || parameters[stage] == nullptr) {
            m_stagePrograms[stage] = nullptr;
            m_stageParameters[stage] = nullptr;
            m_stageBuiltins[stage] = D3D11StageBuiltins();
            // The fixed-function pair takes the vertex and pixel stages at the draw; the others go empty.
            if (stage > kD3D11StagePixel && context != nullptr && m_boundShaders[stage] != nullptr) {
                setStageShader(context, stage, nullptr);
                m_boundShaders[stage] = nullptr;
            }
            continue;
        }
        auto* material = static_cast<D3D11GpuProgram*>(program);
        bool fogDropped = false;
        const int32_t fogMode = fog.mode > kFogDisabled ? fog.mode : 0;
        ID3D11DeviceChild* shader = material->getVariant(fogMode, domainActive, fogDropped);
        // The mode is kept only when the pixel stage really got a fogged variant. When getVariant
        // hands back variant 0, the unfogged one, there are no patched fog constants to fill.
        if (stage == kD3D11StagePixel && fogMode != 0 && !fogDropped && shader != material->variant(0)) {
            m_materialFogMode = fogMode;
        }
        m_stagePrograms[stage] = program;
        m_stageParameters[stage] = parameters[stage];
        m_stageBuiltins[stage] = findD3D11StageBuiltins(parameters[stage]);
        // m_boundShaders mirrors what the context holds, so an unchanged shader costs no call.
        // Without a context the mirror stays as it was, and a later call still sees the difference
        // and binds.
        if (context != nullptr && m_boundShaders[stage] != shader) {
            setStageShader(context, stage, shader);
            m_boundShaders[stage] = shader;
        }
        // Null values still bind the program; its constants are then not written here.
        if (values[stage] != nullptr) {
            material->applyParameters(*this, *parameters[stage], values[stage]);
        }
    }
}

void D3D11GraphicsDevice::setResolvedStagePrograms(const GpuProgramList* const[kShaderStageCount],
                                                   GpuProgram* const programs[kShaderStageCount],
                                                   const int32_t blobSizes[kShaderStageCount],
                                                   const void* const blobs[kShaderStageCount]) {
    // A non-empty blob in slot 0 holds fixed-function combiners and ends the call, so the stage
    // programs recorded earlier stay as they are.
    if (blobs[0] != nullptr && blobSizes[0] > 0) {
        bindResolvedCombiners(static_cast<const uint8_t*>(blobs[0]), static_cast<size_t>(blobSizes[0]));
        return;
    }
    GpuProgram* stagePrograms[kShaderStageCount] = {};
    const GpuProgramParameters* tables[kShaderStageCount] = {};
    const uint8_t* values[kShaderStageCount] = {};
    for (int32_t stage = kD3D11StageVertex; stage <= kD3D11StageDomain; ++stage) {
        // A stage skipped here, or whose blob cannot be read, stays null in the arrays, and
        // setGpuPrograms then clears it. The stages go over in one call because the choice of
        // variants depends on the whole set.
        if (programs[stage] == nullptr || blobs[stage] == nullptr || blobSizes[stage] <= 0) {
            continue;
        }
        if (readResolvedStageValues(blobs[stage], blobSizes[stage], tables[stage], values[stage])) {
            stagePrograms[stage] = programs[stage];
        }
    }
    setGpuPrograms(stagePrograms, tables, values);
}

void D3D11GraphicsDevice::bindResolvedCombiners(const uint8_t* data, size_t size) {
    // The blob is the head, then unitCount unit records, then unitCount colours. With two units
    // the colours start at sizeof(head) + 2 * sizeof(TextureUnitRecord). Everything is copied out
    // with memcpy, so the blob needs no particular alignment.
    D3D11ResolvedCombiners head;
    if (size >= sizeof(head)) {
        std::memcpy(&head, data, sizeof(head));
    }
    const size_t unitBytes = sizeof(TextureUnitRecord) + sizeof(ColorRGBA);
    // The size is tested first, since a shorter blob never filled the head. unitCount is bounded
    // before it is cast and multiplied, so a negative count cannot turn into a huge size. Bytes
    // beyond the last colour are accepted.
    if (size < sizeof(head) || head.set == nullptr || head.unitCount < 0 ||
        head.unitCount > kD3D11TextureUnits ||
        sizeof(head) + static_cast<size_t>(head.unitCount) * unitBytes > size) {
        VIREO_REPORT_ERROR(
            "setResolvedStagePrograms: the fixed-function combiners' values do not match their "
            "size; they are not bound");
        return;
    }
    // A pass with a pixel program binds its own textures.
    if (hasStageProgram(kD3D11StagePixel)) {
        return;
    }
    TextureUnitRecord states[kD3D11TextureUnits];
    ColorRGBA colors[kD3D11TextureUnits] = {};
    const auto count = static_cast<size_t>(head.unitCount);
    std::memcpy(static_cast<void*>(states), data + sizeof(head), count * sizeof(TextureUnitRecord));
    std::memcpy(static_cast<void*>(colors), data + sizeof(head) + count * sizeof(TextureUnitRecord),
                count * sizeof(ColorRGBA));
    // The set is copied so that cutting its count does not alter the one the head points to. A set
    // of four units with values for two is applied as two, because the records past unitCount were
    // never filled.
    D3D11TextureCombinerSet applied = *head.set;
    applied.count = std::min(applied.count, head.unitCount);
    setTextureCombinersWithUnitStates(&applied, states, colors);
}

// Must be called while the program is still alive, as its kind and its variants are read here.
// Both the recorded stage entries and the shaders bound on the context are checked: a program
// replaced in the records may still have its shader bound.
void D3D11GraphicsDevice::forgetShaderProgram(GpuProgram* program) {
    if (program == nullptr) {
        return;
    }
    ID3D11DeviceContext* context = getImmediateContext();
    for (int32_t stage = kD3D11StageVertex; stage <= kD3D11StageDomain; ++stage) {
        if (m_stagePrograms[stage] == program) {
            m_stagePrograms[stage] = nullptr;
            m_stageParameters[stage] = nullptr;
            m_stageBuiltins[stage] = D3D11StageBuiltins();
        }
        if (program->programType != stage) {
            continue;
        }
        // A shader the context still holds is let go of, so that no draw reaches a program gone.
        const auto* material = static_cast<const D3D11GpuProgram*>(program);
        for (int32_t index = 0; index < kD3D11FogVariants; ++index) {
            // Without the null test, a variant that was never made would match a stage with
            // nothing bound.
            if (material->variant(index) != nullptr && material->variant(index) == m_boundShaders[stage]) {
                if (context != nullptr) {
                    setStageShader(context, stage, nullptr);
                }
                m_boundShaders[stage] = nullptr;
            }
        }
    }
}

// Needs a recorded vertex program, whose input signature is read at the end. The variants are
// asked for again because the device's fog may have changed since setGpuPrograms ran.
void D3D11GraphicsDevice::applyMaterialPrograms() {
    const bool domainActive = hasStageProgram(kD3D11StageDomain);
    const int32_t fogMode = fog.mode > kFogDisabled ? fog.mode : 0;
    D3D11GpuProgram* materials[kShaderStageCount] = {};
    ID3D11DeviceChild* shaders[kShaderStageCount] = {};
    bool fogDropped = false;
    // All variants are fetched before anything is bound, since one missing fog variant decides for
    // every stage. If the vertex stage has its variant and the pixel stage does not, both are
    // bound with variant 0.
    for (int32_t stage = kD3D11StageVertex; stage <= kD3D11StageDomain; ++stage) {
        if (hasStageProgram(stage)) {
            // The recorded programs are the device's own kinds (setGpuPrograms checks them).
            materials[stage] = static_cast<D3D11GpuProgram*>(
                static_cast<GpuProgram*>(const_cast<void*>(m_stagePrograms[stage])));
            bool dropped = false;
            shaders[stage] = materials[stage]->getVariant(fogMode, domainActive, dropped);
            fogDropped = fogDropped || dropped;
        }
    }
    // A stage without its fog variant draws unfogged: so does every stage, and the fog stays off.
    m_materialFogMode = fogMode;
    // This changes the device's own fog setting, not a copy, so later draws are unfogged too until
    // the fog is set again.
    if (fogDropped) {
        fog.mode = kFogDisabled;
        m_materialFogMode = 0;
    }
    ID3D11DeviceContext* context = getImmediateContext();
    for (int32_t stage = kD3D11StageVertex; stage <= kD3D11StageDomain; ++stage) {
        if (materials[stage] == nullptr) {
            continue;
        }
        ID3D11DeviceChild* shader = fogDropped ? materials[stage]->variant(0) : shaders[stage];
        if (context != nullptr && m_boundShaders[stage] != shader) {
            setStageShader(context, stage, shader);
            m_boundShaders[stage] = shader;
        }
    }
    // Input layouts are made per signature, so this has to follow the vertex program being drawn
    // with.
    d3d11CurrentInputSignature() = materials[kD3D11StageVertex]->inputSignature();
    writeMaterialFogConstants();
}

// The recorded parameter tables say where each name lives, so setGpuPrograms has to run first. One
// entry may be written to several stages; a stage that does not name it is passed over.
void D3D11GraphicsDevice::applyPropertyOverrides() {
    MaterialPropertyBlock& block = propertyBlock;
    for (const PropertyBlockEntry& entry : block.entries) {
        const int32_t words = entry.wordCount();
        // The offset is tested for a negative value before the cast. A matrix of 16 words at
        // offset 4 needs at least 20 stored values; an entry reaching past the end is skipped
        // whole.
        if (entry.valueOffset < 0 || words <= 0 ||
            static_cast<size_t>(entry.valueOffset) + static_cast<size_t>(words) > block.values.size()) {
            continue;
        }
        const uint32_t* first = &block.values[static_cast<size_t>(entry.valueOffset)];
        for (int32_t stage = kD3D11StageVertex; stage <= kD3D11StageDomain; ++stage) {
            const GpuProgramParameters* table = m_stageParameters[stage];
            if (!hasStageProgram(stage) || table == nullptr) {
                continue;
            }
            // A texture entry's first word is the texture's id. Such an entry is never looked up
            // among the constants, even when no texture parameter matches.
            if (entry.textureDimension != 0) {
                if (const TextureParameter* texture =
                        overrideFindTexture(*table, entry.nameId, entry.textureDimension)) {
                    setTexture(stage, texture->index, texture->samplerIndex, static_cast<TextureId>(first[0]),
                               texture->dimension, kOverrideTextureMipBias);
                }
                continue;
            }
            size_t buffer = 0;
            const ValueParameter* value = overrideFindConstant(*table, entry.nameId, buffer);
            // A vector may have any column count, but a matrix must be a full 4 by 4: an entry of
            // four rows and three columns is skipped.
            const bool vector = entry.rows == kOverrideVectorRows;
            const bool matrix = entry.rows == kOverrideMatrixRows && entry.columns == kOverrideFullColumns;
            if (value == nullptr || (!vector && !matrix)) {
                continue;
            }
            const ConstantBufferLayout& layout = table->constantBuffers[buffer];
            const int32_t size = programConstantBufferSize(layout);
            // The buffer's place in the table serves as its slot in the stage. A negative index
            // leaves no buffer to write, so the value is dropped for this stage.
            const int32_t index = m_constantBuffers.findAndSetStageSlot(layout.nameId, stage,
                                                                        static_cast<int32_t>(buffer), size);
            if (index < 0) {
                continue;
            }
            if (matrix) {
                m_constantBuffers.setBytesAt(index, value->index, first, kOverrideMatrixBytes);
                continue;
            }
            // A four-component entry as stored, anything else as (value, 0, 0, 0).
            float floats[4] = {};
            std::memcpy(floats, first, sizeof(float) * (entry.columns == kOverrideFullColumns ? 4 : 1));
            // Only the components the program declares are written. A three-column parameter gets
            // 12 bytes, which leaves the fourth component alone, where another constant may be
            // packed.
            const int32_t components = std::clamp<int32_t>(value->columnCount, 1, 4);
            const auto bytes = static_cast<int32_t>(sizeof(float)) * components;
            if (value->valueType == kOverrideIntegerType) {
                // An integer constant needs integer bits: 1.0f copied as it is would be read as
                // 1065353216.
                int32_t integers[4];
                for (int i = 0; i < 4; ++i) {
                    integers[i] = d3d11TruncateToInteger(floats[i]);
                }
                m_constantBuffers.setBytesAt(index, value->index, integers, bytes);
            } else {
                m_constantBuffers.setBytesAt(index, value->index, floats, bytes);
            }
        }
    }
    // The values serve one call. Skipped entries are dropped too, so the next draw starts with an
    // empty block.
    block.clear();
}

void D3D11GraphicsDevice::writeMaterialFogConstants() {
    // Mode 0 means no fogged pixel variant is in use, so nothing would read the buffer.
    if (m_materialFogMode == 0) {
        return;
    }
    static const NameId name(kMaterialFogBufferName);
    const auto size = static_cast<int32_t>(kFogPatchConstantBytes);
    // Added before the lookup, which asks for the same name and size.
    m_constantBuffers.addBuffer(name.id, size);
    const int32_t entry = m_constantBuffers.findAndSetStageSlot(
        name.id, kD3D11StagePixel, static_cast<int32_t>(kFogPatchConstantSlot), size);
    if (entry < 0) {
        return;
    }
    // Colour and parameters are four floats each, hence 16 bytes. They are copied as they stand
    // now, so the built-in fog vectors must be up to date before this call.
    m_constantBuffers.setBytesAt(entry, static_cast<int32_t>(kFogPatchColorOffset),
                                 &m_builtinVectors[kD3D11VectorFogColor], 16);
    m_constantBuffers.setBytesAt(entry, static_cast<int32_t>(kFogPatchParametersOffset),
                                 &m_builtinVectors[kD3D11VectorFogParameters], 16);
}

} // namespace vireo
