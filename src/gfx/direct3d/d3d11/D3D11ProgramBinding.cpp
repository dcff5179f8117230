// The Direct3D 11 device's material-program binding: each stage's program set with its fog variant and its
// parameter values applied; the fog constants of a patched pixel variant written before a draw.
#include "core/names/NameId.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunctionLayout.h"
#include "gfx/direct3d/d3d11/D3D11GpuProgram.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "host/d3d11/D3D11Interfaces.h"

namespace vireo {

using namespace host;

namespace {

// The name of the buffer a fogged pixel variant reads its fog colour and parameters from.
constexpr const char* kMaterialFogBufferName = "VireoMaterialFog";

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
    const bool domainActive = programs[kD3D11StageDomain] != nullptr &&
                              programs[kD3D11StageDomain]->programType == kD3D11DomainProgramKind;
    m_materialFogMode = 0;
    for (int32_t stage = kD3D11StageVertex; stage <= kD3D11StageDomain; ++stage) {
        GpuProgram* program = programs[stage];
        if (program == nullptr || program->programType != stage || parameters[stage] == nullptr) {
            m_stagePrograms[stage] = nullptr;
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
        if (stage == kD3D11StagePixel && fogMode != 0 && !fogDropped && shader != material->variant(0)) {
            m_materialFogMode = fogMode;
        }
        m_stagePrograms[stage] = program;
        if (context != nullptr && m_boundShaders[stage] != shader) {
            setStageShader(context, stage, shader);
            m_boundShaders[stage] = shader;
        }
        if (values[stage] != nullptr) {
            material->applyParameters(*this, *parameters[stage], values[stage]);
        }
    }
}

void D3D11GraphicsDevice::forgetShaderProgram(GpuProgram* program) {
    if (program == nullptr) {
        return;
    }
    ID3D11DeviceContext* context = getImmediateContext();
    for (int32_t stage = kD3D11StageVertex; stage <= kD3D11StageDomain; ++stage) {
        if (m_stagePrograms[stage] == program) {
            m_stagePrograms[stage] = nullptr;
        }
        if (program->programType != stage) {
            continue;
        }
        // A shader the context still holds is let go of, so that no draw reaches a program gone.
        const auto* material = static_cast<const D3D11GpuProgram*>(program);
        for (int32_t index = 0; index < kD3D11FogVariants; ++index) {
            if (material->variant(index) != nullptr && material->variant(index) == m_boundShaders[stage]) {
                if (context != nullptr) {
                    setStageShader(context, stage, nullptr);
                }
                m_boundShaders[stage] = nullptr;
            }
        }
    }
}

void D3D11GraphicsDevice::writeMaterialFogConstants() {
    if (m_materialFogMode == 0) {
        return;
    }
    static const NameId name(kMaterialFogBufferName);
    const auto size = static_cast<int32_t>(kFogPatchConstantBytes);
    m_constantBuffers.addBuffer(name.id, size);
    const int32_t entry = m_constantBuffers.findAndSetStageSlot(
        name.id, kD3D11StagePixel, static_cast<int32_t>(kFogPatchConstantSlot), size);
    if (entry < 0) {
        return;
    }
    m_constantBuffers.setBytesAt(entry, static_cast<int32_t>(kFogPatchColorOffset),
                                 &m_builtinVectors[kD3D11VectorFogColor], 16);
    m_constantBuffers.setBytesAt(entry, static_cast<int32_t>(kFogPatchParametersOffset),
                                 &m_builtinVectors[kD3D11VectorFogParameters], 16);
}

} // namespace vireo
