// The Direct3D 11 device's render-state objects (interned descriptors, native blend objects, the draw-time
// depth-stencil and rasterizer objects) and the setters that record state for them, with the viewport
// and the scissor rectangle.
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"

#include "core/containers/String.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/direct3d/d3d11/D3D11Caps.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <algorithm>
#include <cstdio>

namespace vireo {

using namespace host;

namespace {

// Chooses between two native descriptors: a logic operation needs the newer device interface,
// everything else takes the base one. Null comes back when there is no device or it refuses the
// descriptor.
ComHolder<ID3D11BlendState> stateCreateNativeBlend(const BlendStateDesc& desc) {
    ID3D11Device* device = getD3D11Device();
    if (device == nullptr) {
        return nullptr;
    }
    const D3D11CapsRecord& caps = getD3D11Caps();
    const uint8_t coverage = caps.featureLevel >= kD3D11Level100 && desc.alphaToCoverage != 0 ? 1 : 0;
    // All the conditions must hold. A logic operation without the capability or the newer
    // interface falls through to the ordinary branch, where d3d11BlendOperationFor translates it.
    const bool logic = desc.colorOperation >= kD3D11FirstLogicOperation &&
                       desc.colorOperation <= kD3D11LastLogicOperation && caps.hasBlendLogicOps != 0 &&
                       getD3D11Device1() != nullptr;
    ComHolder<ID3D11BlendState> native;
    if (logic) {
        D3D11_BLEND_DESC1 description{};
        description.AlphaToCoverageEnable = coverage;
        // Direct3D allows a logic operation neither together with blending nor with independent
        // targets, so both are off.
        description.IndependentBlendEnable = 0;
        description.RenderTarget[0].BlendEnable = 0;
        description.RenderTarget[0].LogicOpEnable = 1;
        description.RenderTarget[0].LogicOp = d3d11LogicOperationFor(desc.colorOperation);
        description.RenderTarget[0].RenderTargetWriteMask = d3d11ColorWriteMask(desc.colorWriteMask);
        ComHolder<ID3D11BlendState1> native1;
        if (FAILED(getD3D11Device1()->CreateBlendState1(&description, native1.put()))) {
            return nullptr;
        }
        native = std::move(native1);
    } else {
        D3D11_BLEND_DESC description{};
        description.AlphaToCoverageEnable = coverage;
        description.IndependentBlendEnable = 0;
        // With independent blending off, the runtime reads target 0 alone and applies it to every
        // bound render target.
        D3D11_RENDER_TARGET_BLEND_DESC& target = description.RenderTarget[0];
        target.BlendEnable = d3d11BlendEnabled(desc) ? 1 : 0;
        target.SrcBlend = d3d11ColorBlendFactorFor(desc.sourceColorFactor);
        target.DestBlend = d3d11ColorBlendFactorFor(desc.destinationColorFactor);
        target.BlendOp = d3d11BlendOperationFor(desc.colorOperation);
        target.SrcBlendAlpha = d3d11AlphaBlendFactorFor(desc.sourceAlphaFactor);
        target.DestBlendAlpha = d3d11AlphaBlendFactorFor(desc.destinationAlphaFactor);
        target.BlendOpAlpha = d3d11BlendOperationFor(desc.alphaOperation);
        target.RenderTargetWriteMask = d3d11ColorWriteMask(desc.colorWriteMask);
        if (FAILED(device->CreateBlendState(&description, native.put()))) {
            return nullptr;
        }
    }
    char name[64];
    std::snprintf(name, sizeof(name), "blend state %d %d %d %d", desc.sourceColorFactor,
                  desc.destinationColorFactor, desc.colorOperation, desc.colorWriteMask);
    setDebugObjectName(native, String(name));
    return native;
}

void stateFillFace(D3D11_DEPTH_STENCILOP_DESC& face, int32_t fail, int32_t depthFail, int32_t pass,
                   int32_t function) {
    face.StencilFailOp = d3d11StencilOperationFor(fail);
    face.StencilDepthFailOp = d3d11StencilOperationFor(depthFail);
    face.StencilPassOp = d3d11StencilOperationFor(pass);
    face.StencilFunc = d3d11ComparisonFor(function);
}

// Either half may be null. The zeroed descriptor then leaves that test disabled: a null depth
// state means no depth test and no depth writes, a null stencil state no stencil test.
ComHolder<ID3D11DepthStencilState> stateCreateDepthStencil(const D3D11DepthState* depth,
                                                           const D3D11StencilState* stencil) {
    ID3D11Device* device = getD3D11Device();
    if (device == nullptr) {
        return nullptr;
    }
    D3D11_DEPTH_STENCIL_DESC description{};
    if (depth != nullptr) {
        description.DepthEnable = 1;
        description.DepthWriteMask =
            depth->desc.depthWrite != 0 ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO;
        description.DepthFunc = d3d11ComparisonFor(depth->desc.depthFunction);
    }
    if (stencil != nullptr) {
        const StencilStateDesc& s = stencil->desc;
        description.StencilEnable = s.enabled;
        description.StencilReadMask = s.readMask;
        description.StencilWriteMask = s.writeMask;
        stateFillFace(description.FrontFace, s.frontFail, s.frontDepthFail, s.frontPass, s.frontFunction);
        stateFillFace(description.BackFace, s.backFail, s.backDepthFail, s.backPass, s.backFunction);
    }
    ComHolder<ID3D11DepthStencilState> native;
    if (FAILED(device->CreateDepthStencilState(&description, native.put()))) {
        return nullptr;
    }
    setDebugObjectName(native, String("depth-stencil state"));
    return native;
}

// Winding, wireframe and scissor are arguments because they are device settings and not part of
// the descriptor. The native object fixes them at creation, so each combination in use needs an
// object of its own.
ComHolder<ID3D11RasterizerState>
stateCreateRasterizer(const RasterStateDesc& desc, bool frontCounterClockwise, bool wireframe, bool scissor) {
    ID3D11Device* device = getD3D11Device();
    if (device == nullptr) {
        return nullptr;
    }
    D3D11_RASTERIZER_DESC description{};
    description.FillMode = wireframe ? D3D11_FILL_WIREFRAME : D3D11_FILL_SOLID;
    description.CullMode =
        desc.cullMode == 1 ? D3D11_CULL_FRONT : (desc.cullMode == 2 ? D3D11_CULL_BACK : D3D11_CULL_NONE);
    description.FrontCounterClockwise = frontCounterClockwise ? 1 : 0;
    description.DepthBias = getD3D11Caps().ignoreDepthBias != 0 ? 0 : desc.depthBias;
    description.DepthBiasClamp = 0.0f;
    description.SlopeScaledDepthBias = desc.slopeScaledDepthBias;
    // Has to be set explicitly: the descriptor starts zeroed, and zero would turn depth clipping
    // off.
    description.DepthClipEnable = 1;
    description.ScissorEnable = scissor ? 1 : 0;
    description.MultisampleEnable = 1;
    description.AntialiasedLineEnable = 0;
    ComHolder<ID3D11RasterizerState> native;
    if (FAILED(device->CreateRasterizerState(&description, native.put()))) {
        return nullptr;
    }
    setDebugObjectName(native, String("rasterizer state"));
    return native;
}

} // namespace

// ---- state objects ----

DeviceStateHandle D3D11GraphicsDevice::createBlendState(const BlendStateDesc& desc) {
    // Descriptors with equal keys share one record and so one handle, which lets the setters
    // detect a change by comparing handles. The handle is the record's address inside the map; the
    // map must therefore keep its values in place as it grows, and the handle lasts until
    // releaseStateObjects.
    auto [entry, inserted] = m_stateMaps.blend.try_emplace(d3d11BlendKey(desc));
    if (inserted) {
        entry->second.desc = desc;
        // The native object can be made right away, since it depends on no setting that changes
        // between draws. A failed creation stays as null and is not tried again; setBlendState
        // then binds null, which is Direct3D's default blend state.
        entry->second.native = stateCreateNativeBlend(desc);
    }
    return reinterpret_cast<DeviceStateHandle>(&entry->second);
}

DeviceStateHandle D3D11GraphicsDevice::createDepthState(const DepthStateDesc& desc) {
    // Only the descriptor is kept: Direct3D 11 joins depth and stencil in one object, which
    // applyDepthStencilState makes from both current handles.
    auto [entry, inserted] = m_stateMaps.depth.try_emplace(d3d11DepthKey(desc));
    if (inserted) {
        entry->second.desc = desc;
    }
    return reinterpret_cast<DeviceStateHandle>(&entry->second);
}

DeviceStateHandle D3D11GraphicsDevice::createStencilState(const StencilStateDesc& desc) {
    auto [entry, inserted] = m_stateMaps.stencil.try_emplace(d3d11StencilKey(desc));
    if (inserted) {
        entry->second.desc = desc;
    }
    return reinterpret_cast<DeviceStateHandle>(&entry->second);
}

DeviceStateHandle D3D11GraphicsDevice::createRasterState(const RasterStateDesc& desc) {
    // The native object waits for applyRasterizerState, because winding, wireframe and scissor can
    // still change before the draw.
    auto [entry, inserted] = m_stateMaps.raster.try_emplace(d3d11RasterKey(desc));
    if (inserted) {
        entry->second.desc = desc;
    }
    return reinterpret_cast<DeviceStateHandle>(&entry->second);
}

void D3D11GraphicsDevice::releaseStateObjects() {
    // The maps hold the native objects: clearing them releases those.
    m_stateMaps.blend.clear();
    m_stateMaps.depth.clear();
    m_stateMaps.stencil.clear();
    m_stateMaps.raster.clear();
    m_stateMaps.depthStencil.clear();
    m_stateMaps.rasterizer.clear();
    // Left in place, these would point at released objects, and a new one at the same address
    // would pass for the one already bound.
    m_blendState = nullptr;
    m_boundDepthStencil = nullptr;
    m_boundRasterizer = nullptr;
}

// A null m_boundDepthStencil is the signal that a handle changed and the object must be looked up.
// A non-null one still matches the current handles, which leaves just the stencil reference to
// compare.
void D3D11GraphicsDevice::applyDepthStencilState() {
    ID3D11DeviceContext* context = getImmediateContext();
    if (context == nullptr) {
        return;
    }
    ID3D11DepthStencilState* candidate = m_boundDepthStencil;
    if (candidate == nullptr) {
        const auto* depth = reinterpret_cast<const D3D11DepthState*>(m_depthHandle);
        const auto* stencil = reinterpret_cast<const D3D11StencilState*>(m_stencilHandle);
        // The key is the depth part followed by the stencil part, which starts at
        // sizeof(DepthStateDesc). A missing half stays zero.
        D3D11DepthStencilKey key{};
        if (depth != nullptr) {
            const D3D11StateKey<DepthStateDesc> part = d3d11DepthKey(depth->desc);
            std::copy(part.begin(), part.end(), key.begin());
        }
        if (stencil != nullptr) {
            const D3D11StateKey<StencilStateDesc> part = d3d11StencilKey(stencil->desc);
            std::copy(part.begin(), part.end(), key.begin() + sizeof(DepthStateDesc));
        }
        auto [entry, inserted] = m_stateMaps.depthStencil.try_emplace(key, nullptr);
        if (inserted) {
            entry->second = stateCreateDepthStencil(depth, stencil);
        }
        candidate = entry->second;
    }
    // The reference is an argument of the call, not part of the object. Going from reference 1 to
    // 2 with the same handles keeps the candidate and repeats the call; with neither changed the
    // context is not touched.
    if (candidate != m_boundDepthStencil || m_stencilReference != m_boundStencilReference) {
        context->OMSetDepthStencilState(candidate, static_cast<uint32_t>(m_stencilReference));
        m_boundDepthStencil = candidate;
        m_boundStencilReference = m_stencilReference;
    }
}

void D3D11GraphicsDevice::applyRasterizerState() {
    // An object already bound ends the call early, because the setters whose values feed the key
    // reset m_boundRasterizer to null. A new input to the key needs the same reset in its setter,
    // or the old object stays in force.
    ID3D11DeviceContext* context = getImmediateContext();
    if (context == nullptr || m_rasterHandle == nullptr || m_boundRasterizer != nullptr) {
        return;
    }
    const RasterStateDesc& desc = reinterpret_cast<const D3D11RasterState*>(m_rasterHandle)->desc;
    // Front faces are clockwise, as on the other devices, unless exactly one of (backface differs from
    // invert culling) and the flipped projection turns them round.
    const bool frontCounterClockwise =
        desc.cullMode != 0 && ((m_backface == m_invertCulling) == (invertProjection != 0));
    // With m_backface 1, m_invertCulling 0 and an unflipped projection, the inner comparison is
    // false and so is the flip test; the two agree, so front faces become counter-clockwise.
    // Flipping the projection as well gives clockwise again. Cull mode 0 always yields clockwise,
    // so orientation adds no further objects for such states.
    const D3D11RasterizerKey key =
        d3d11RasterizerKey(desc, frontCounterClockwise, m_wireframe != 0, m_scissorEnabled != 0);
    auto [entry, inserted] = m_stateMaps.rasterizer.try_emplace(key, nullptr);
    if (inserted) {
        entry->second =
            stateCreateRasterizer(desc, frontCounterClockwise, m_wireframe != 0, m_scissorEnabled != 0);
    }
    if (entry->second != m_boundRasterizer) {
        context->RSSetState(entry->second);
        m_boundRasterizer = entry->second;
    }
}

// ---- setters ----

void D3D11GraphicsDevice::setBlendState(DeviceStateHandle state, float reference) {
    const auto* record = reinterpret_cast<const D3D11BlendState*>(state);
    // Blend state is bound here and not at the draw, unlike depth, stencil and raster state. The
    // null factor stands for 1, 1, 1, 1, and the mask lets every sample be written.
    if (record != m_blendState) {
        if (ID3D11DeviceContext* context = getImmediateContext()) {
            context->OMSetBlendState(record != nullptr ? record->native : nullptr, nullptr, 0xFFFFFFFFu);
        }
        m_blendState = record;
    }
    // Kept outside the test above because the reference can change while the record stays the
    // same. Direct3D 11 has no alpha-test state, so function and reference live in the device's
    // own fields; a null state gives function 0.
    m_alphaReference = reference;
    m_fixedKey.alphaTestFunction = record != nullptr ? static_cast<uint32_t>(record->desc.alphaTest) : 0;
}

void D3D11GraphicsDevice::setRasterState(DeviceStateHandle state) {
    if (state != m_rasterHandle) {
        m_rasterHandle = state;
        m_boundRasterizer = nullptr;
    }
}

void D3D11GraphicsDevice::setDepthState(DeviceStateHandle state) {
    if (state != m_depthHandle) {
        m_depthHandle = state;
        m_boundDepthStencil = nullptr;
    }
}

void D3D11GraphicsDevice::setStencilState(DeviceStateHandle state, int32_t reference) {
    if (state != m_stencilHandle) {
        m_stencilHandle = state;
        m_boundDepthStencil = nullptr;
    }
    // No reset is needed here: applyDepthStencilState compares the reference by itself, so a new
    // one costs no lookup.
    m_stencilReference = reference;
}

void D3D11GraphicsDevice::setWireframe(bool on) {
    const uint8_t value = on ? 1 : 0;
    if (value != m_wireframe) {
        m_wireframe = value;
        wireframe = value;
        m_boundRasterizer = nullptr;
    }
}

bool D3D11GraphicsDevice::getWireframe() {
    return m_wireframe != 0;
}

void D3D11GraphicsDevice::setInvertCulling(bool invert) {
    const uint8_t value = invert ? 1 : 0;
    if (value != m_invertCulling) {
        m_invertCulling = value;
        m_boundRasterizer = nullptr;
    }
}

void D3D11GraphicsDevice::setInvertProjectionMatrix(bool invert) {
    if ((invert ? 1 : 0) == invertProjection) {
        return;
    }
    setYFlipped(invert);
    // Two things depend on the flip: the projection has to be worked out again, and the winding
    // chosen in applyRasterizerState reverses, so the bound object is dropped too.
    m_transforms.dirtyBits |= kD3D11TransformProjectionDirty;
    m_boundRasterizer = nullptr;
}

void D3D11GraphicsDevice::setNormalizationAndBackface(int32_t, bool backface) {
    const uint8_t value = backface ? 1 : 0;
    if (value != m_backface) {
        m_backface = value;
        m_boundRasterizer = nullptr;
    }
}

void D3D11GraphicsDevice::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    // The values are stored before the context is asked for, so getViewport reports them even when
    // there is none.
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = width;
    m_viewport[3] = height;
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    if (ID3D11DeviceContext* context = getImmediateContext()) {
        D3D11_VIEWPORT nativeViewport{};
        nativeViewport.TopLeftX = static_cast<float>(x);
        nativeViewport.TopLeftY = static_cast<float>(y);
        nativeViewport.Width = static_cast<float>(width);
        nativeViewport.Height = static_cast<float>(height);
        nativeViewport.MinDepth = 0.0f;
        nativeViewport.MaxDepth = 1.0f;
        context->RSSetViewports(1, &nativeViewport);
    }
}

void D3D11GraphicsDevice::getViewport(int32_t out[4]) {
    for (int i = 0; i < 4; ++i) {
        out[i] = m_viewport[i];
    }
}

void D3D11GraphicsDevice::setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Giving a rectangle also switches the test on. The switch is part of the rasterizer object,
    // so turning it on drops the bound one, while a new rectangle alone goes straight to the
    // context.
    if (m_scissorEnabled == 0) {
        m_scissorEnabled = 1;
        scissorEnabled = 1;
        m_boundRasterizer = nullptr;
    }
    m_scissor[0] = x;
    m_scissor[1] = y;
    m_scissor[2] = width;
    m_scissor[3] = height;
    if (ID3D11DeviceContext* context = getImmediateContext()) {
        D3D11_RECT rect{};
        rect.left = x;
        rect.top = y;
        // Direct3D takes edges, not sizes: x 10, y 20, width 100 and height 50 become right 110
        // and bottom 70, both exclusive.
        rect.right = x + width;
        rect.bottom = y + height;
        context->RSSetScissorRects(1, &rect);
    }
}

void D3D11GraphicsDevice::disableScissor() {
    // Only the switch changes; the rectangle stays stored, and getScissorRect still returns it.
    if (m_scissorEnabled != 0) {
        m_scissorEnabled = 0;
        scissorEnabled = 0;
        m_boundRasterizer = nullptr;
    }
}

bool D3D11GraphicsDevice::isScissorEnabled() {
    return m_scissorEnabled != 0;
}

void D3D11GraphicsDevice::getScissorRect(int32_t out[4]) {
    for (int i = 0; i < 4; ++i) {
        out[i] = m_scissor[i];
    }
}

} // namespace vireo
