// The Direct3D 11 device's geometry objects and what every draw does before it draws: the channels fed to
// the fixed-function state, the input layout and the draw-time state objects and constant buffers.
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"

#include "core/memory/MemoryManager.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d11/D3D11VertexBuffers.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "math/VertexInputBindings.h"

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
    applyDepthStencilState();
    applyRasterizerState();
    m_constantBuffers.uploadAndBind();
}

} // namespace vireo
