// The Direct3D 11 device's geometry objects and what every draw does before it draws: the channels fed to
// the fixed-function state, the input layout and the draw-time state objects and constant buffers.
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"

#include "core/memory/MemoryManager.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunctionLayout.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d11/D3D11VertexBuffers.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "math/VertexInputBindings.h"

#include <cmath>

namespace vireo {

using namespace host;

namespace {

// The input slots the fixed-function programs read: the colour, and the texture coordinates of units 0-7.
constexpr int32_t kSetupColorSlot = 2;
constexpr int32_t kSetupFirstTexCoordSlot = 3;
constexpr int32_t kSetupTexCoordUnits = 8;
constexpr uint32_t kSetupGeneratedBit = 0x8;

} // namespace

VertexBuffer* D3D11GraphicsDevice::createVertexBuffer() {
    D3D11VertexBuffer* buffer = VIREO_NEW(D3D11VertexBuffer, kMemLabelGfxDevice, *this);
    trackResource(buffer);
    return buffer;
}

void D3D11GraphicsDevice::deleteVertexBuffer(VertexBuffer* buffer) {
    if (buffer == nullptr) {
        return;
    }
    untrackResource(buffer);
    VIREO_DELETE(buffer, kMemLabelGfxDevice);
}

DynamicVertexBuffer* D3D11GraphicsDevice::getDynamicVertexBuffer() {
    if (m_dynamicBuffer == nullptr) {
        m_dynamicBuffer = VIREO_NEW(D3D11DynamicVertexBuffer, kMemLabelGfxDevice, *this,
                                    kD3D11DynamicVertexBytes, kD3D11DynamicIndexBytes);
    }
    return m_dynamicBuffer;
}

bool D3D11GraphicsDevice::hasStageProgram(int32_t stage) {
    return stage > 0 && stage < kShaderStageCount && m_stagePrograms[stage] != nullptr;
}

void D3D11GraphicsDevice::applyVertexChannelsToFixedFunction(const VertexInputBindings& bindings) {
    if (!hasStageProgram(kD3D11StageVertex)) {
        for (int32_t unit = 0; unit < kSetupTexCoordUnits; ++unit) {
            const uint32_t source = m_fixedKey.getTexCoordSource(static_cast<uint32_t>(unit));
            if ((source & kSetupGeneratedBit) != 0) {
                continue;
            }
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
    m_fixedKey.noVertexColor = (bindings.slotMask & (1u << kSetupColorSlot)) == 0 ? 1 : 0;
}

void D3D11GraphicsDevice::setInputLayoutFor(const VertexChannelLayout& layout) {
    ID3D11InputLayout* inputLayout =
        m_inputLayouts.findOrCreateInputLayout(layout, d3d11CurrentInputSignature(), false, 0);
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
    m_transforms.updateModelView(stateBlock.viewMatrix);
    writeFogVectors();
    if (!hasStageProgram(kD3D11StageVertex) || !hasStageProgram(kD3D11StagePixel)) {
        applyFixedFunctionProgram();
    } else {
        writeMaterialFogConstants();
    }
    m_constantBuffers.uploadAndBind();
}

void D3D11GraphicsDevice::writeFogVectors() {
    if (fog.mode <= kFogDisabled) {
        return;
    }
    constexpr float kFogRangeEpsilon = 1.0e-5f;
    const float range = fog.mode == kFixedFunctionFogLinear ? fog.end - fog.start : 0.0f;
    const float inverse = std::fabs(range) > kFogRangeEpsilon ? 1.0f / range : 0.0f;
    m_builtinVectors[kD3D11VectorFogColor] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
    const bool linear = fog.mode == kFixedFunctionFogLinear;
    m_builtinVectors[kD3D11VectorFogParameters] = {
        fog.density * kFixedFunctionExpFogScale, fog.density * kFixedFunctionExp2FogScale,
        linear ? -inverse : 0.0f, linear ? fog.end * inverse : 0.0f};
}

void D3D11GraphicsDevice::applyFixedFunctionProgram() {
    ID3D11DeviceContext* context = getImmediateContext();
    if (context == nullptr) {
        return;
    }
    m_fixedKey.fogMode = fog.mode > kFogDisabled ? static_cast<uint32_t>(fog.mode) : 0;
    const D3D11FixedFunctionProgram& program =
        m_programCache.get(m_fixedKey, m_constantBuffers, m_inputLayouts);
    if (m_boundShaders[kD3D11StageVertex] != program.vertexShader) {
        context->VSSetShader(program.vertexShader, nullptr, 0);
        m_boundShaders[kD3D11StageVertex] = program.vertexShader;
    }
    if (m_boundShaders[kD3D11StagePixel] != program.pixelShader) {
        context->PSSetShader(program.pixelShader, nullptr, 0);
        m_boundShaders[kD3D11StagePixel] = program.pixelShader;
    }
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
    d3d11CurrentInputSignature() = program.signature;
    constexpr int32_t kFixedFunctionSlot = 0;
    m_constantBuffers.clearStageSlots(kD3D11StageVertex);
    m_constantBuffers.clearStageSlots(kD3D11StagePixel);
    m_constantBuffers.findAndSetStageSlot(program.vertexVectors.bufferNameId, kD3D11StageVertex,
                                          kFixedFunctionSlot, program.vertexVectors.bufferSize);
    m_constantBuffers.findAndSetStageSlot(program.pixelVectors.bufferNameId, kD3D11StagePixel,
                                          kFixedFunctionSlot, program.pixelVectors.bufferSize);
    m_builtinVectors[kD3D11VectorAlphaReference] = {m_alphaReference, m_alphaReference, m_alphaReference,
                                                    m_alphaReference};
    program.applyConstants(m_builtinVectors, reinterpret_cast<const Vector4*>(&stateBlock.lights),
                           m_constantBuffers);
    writeBuiltinMatrices(program.vertexTable);
}

void D3D11GraphicsDevice::writeBuiltinMatrices(const BuiltinParameterTable& table) {
    const auto write = [this, &table](int32_t entry, const Matrix4x4& matrix) {
        const BuiltinParameterTable::Entry& place = table.entries[entry];
        if (place.offset >= 0) {
            m_constantBuffers.setBytes(place.nameId, place.offset, matrix.m, sizeof(matrix.m));
        }
    };
    if (table.entries[kBuiltinMatrixEntryMvp].offset >= 0) {
        Matrix4x4 mvp;
        multiplyMatrix4x4(stateBlock.deviceProjectionMatrix, m_transforms.modelViewMatrix, mvp);
        write(kBuiltinMatrixEntryMvp, mvp);
    }
    write(kBuiltinMatrixEntryModelView, m_transforms.modelViewMatrix);
    for (int32_t unit = 0; unit < kD3D11TextureUnits; ++unit) {
        write(kBuiltinMatrixEntryTexture0 + unit, m_textureMatrices[unit]);
    }
}

} // namespace vireo
