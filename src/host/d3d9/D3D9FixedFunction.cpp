// The device's fixed-function vertex processing as the interface keeps it: the transforms, the lights and
// their switches, the material and the scissor rectangle, each call checked and recorded. The drawing half
// reads them through the vertex state (D3D9GlFixedFunction.cpp) when a draw has no programs.
#include "host/d3d9/D3D9HostInternal.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <cmath>
#include <cstring>

namespace vireo::host {

namespace {

// One texture matrix is kept per texture stage, so this bound also limits the index that
// fixedTransformSlot computes into the textures array.
constexpr uint32_t kFixedTextureTransforms = kD3D9GlTextureStages;
// The interface bounds a light's range by the square root of the largest float.
constexpr float kFixedMaxLightRange = 1.8446743e19f;
constexpr float kFixedPi = 3.14159265358979f;

// Clearing the whole matrix first means the loop has only the four diagonal elements to write.
void fixedSetIdentity(D3DMATRIX& matrix) {
    std::memset(&matrix, 0, sizeof(matrix));
    for (int i = 0; i < 4; ++i) {
        matrix.m[i][i] = 1.0f;
    }
}

// The matrix the state names, or null for a state that is none of them.
D3DMATRIX* fixedTransformSlot(D3D9GlVertexState& state, D3DTRANSFORMSTATETYPE type) {
    if (type == D3DTS_WORLD) {
        return &state.world;
    }
    if (type == D3DTS_VIEW) {
        return &state.view;
    }
    if (type == D3DTS_PROJECTION) {
        return &state.projection;
    }
    // The upper bound is exclusive and keeps the subtraction below inside the array:
    // D3DTS_TEXTURE0 + 2 gives textures[2], while a value one past the last stage falls through to
    // null. A world matrix other than D3DTS_WORLD also ends there, so SetTransform and
    // GetTransform turn it down.
    if (type >= D3DTS_TEXTURE0 && type < D3DTS_TEXTURE0 + kFixedTextureTransforms) {
        return &state.textures[type - D3DTS_TEXTURE0];
    }
    return nullptr;
}

bool fixedFinite(const D3DVECTOR& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Only the fields that matter to the light's type are checked, so a directional light passes with
// any position, range or attenuation, and a point light with any direction.
bool fixedLightValid(const D3DLIGHT9& light) {
    if (light.Type < D3DLIGHT_POINT || light.Type > D3DLIGHT_DIRECTIONAL) {
        return false;
    }
    const bool hasDirection = light.Type != D3DLIGHT_POINT;
    const bool hasPosition = light.Type != D3DLIGHT_DIRECTIONAL;
    if (hasDirection) {
        const D3DVECTOR& d = light.Direction;
        // The squared length only has to be above zero; the direction need not be normalized. (0,
        // 0, 5) gives 25 and passes, while (0, 0, 0) is refused.
        if (!fixedFinite(d) || d.x * d.x + d.y * d.y + d.z * d.z <= 0.0f) {
            return false;
        }
    }
    if (hasPosition) {
        // The range test is written as a negated "inside" condition so that a NaN, for which every
        // comparison is false, is refused too.
        if (!fixedFinite(light.Position) || !(light.Range >= 0.0f && light.Range <= kFixedMaxLightRange)) {
            return false;
        }
        // Each factor must be non-negative and at least one must be positive, since the
        // attenuation divides by their weighted sum: (1, 0, 0) passes and (0, 0, 0) does not.
        if (!(light.Attenuation0 >= 0.0f && light.Attenuation1 >= 0.0f && light.Attenuation2 >= 0.0f) ||
            light.Attenuation0 + light.Attenuation1 + light.Attenuation2 <= 0.0f) {
            return false;
        }
    }
    // The inner cone angle Theta may equal the outer angle Phi but not exceed it, and Phi stops at
    // pi, all in radians.
    if (light.Type == D3DLIGHT_SPOT &&
        !(light.Theta >= 0.0f && light.Theta <= light.Phi && light.Phi <= kFixedPi)) {
        return false;
    }
    return true;
}

// LightEnable stores this light when an index is switched before SetLight has filled it: white
// diffuse light shining along +z, with every field not named here left at zero.
D3DLIGHT9 fixedDefaultLight() {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
    return light;
}

} // namespace

// The state is written directly, without going through the setters, so nothing is recorded as a
// call. The first render target must already exist, because the scissor rectangle takes its size
// from it.
void IDirect3DDevice9::resetVertexProcessing() {
    fixedSetIdentity(m_vertexState.world);
    fixedSetIdentity(m_vertexState.view);
    fixedSetIdentity(m_vertexState.projection);
    for (D3DMATRIX& matrix : m_vertexState.textures) {
        fixedSetIdentity(matrix);
    }
    for (uint32_t i = 0; i < kD3D9GlLights; ++i) {
        m_vertexState.lights[i] = D3DLIGHT9{};
        m_vertexState.lightEnabled[i] = false;
        // Clearing this flag makes GetLight and GetLightEnable refuse the index again, and lets
        // LightEnable put the default light there.
        m_lightSet[i] = false;
    }
    m_vertexState.material = D3DMATERIAL9{};
    const D3DSURFACE_DESC& desc = m_targets[0]->desc();
    // The scissor starts as the whole target: an 800 by 600 surface gives {0, 0, 800, 600}.
    m_scissorRect = RECT{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
}

// The rectangle is kept as edges but targetRect takes a corner and a size, so left 10 and right
// 110 become x 10 and width 100. The conversion comes before setVertexState, which is given the
// address of the member state.
void IDirect3DDevice9::prepareVertexState() {
    m_vertexState.scissor =
        targetRect(m_scissorRect.left, m_scissorRect.top, m_scissorRect.right - m_scissorRect.left,
                   m_scissorRect.bottom - m_scissorRect.top);
    m_gl->setVertexState(&m_vertexState);
}

HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = fixedTransformSlot(m_vertexState, state);
    // Both failures leave the stored matrices untouched, and the refused state value still goes
    // into the record.
    if (slot == nullptr || matrix == nullptr) {
        return d3d9RecordArguments(D3D9Call::SetTransform, D3DERR_INVALIDCALL, true, state, 0);
    }
    *slot = *matrix;
    return d3d9RecordArguments(D3D9Call::SetTransform, D3D_OK, false, state, 0);
}

HRESULT IDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    const D3DMATRIX* slot = fixedTransformSlot(m_vertexState, state);
    if (slot == nullptr || matrix == nullptr) {
        return d3d9Refuse(D3D9Call::GetTransform);
    }
    *matrix = *slot;
    return d3d9RecordArguments(D3D9Call::GetTransform, D3D_OK, false, state, 0);
}

HRESULT IDirect3DDevice9::SetLight(uint32_t index, const D3DLIGHT9* light) {
    // Two limits apply: the adapter's reported maximum, and the size of the arrays indexed below.
    // The null test has to precede fixedLightValid, which dereferences the light.
    if (index >= adapter().caps.MaxActiveLights || index >= kD3D9GlLights || light == nullptr ||
        !fixedLightValid(*light)) {
        // The light may be null on this path, so its type is recorded as 0 in that case.
        return d3d9RecordArguments(D3D9Call::SetLight, D3DERR_INVALIDCALL, true, index,
                                   light != nullptr ? light->Type : 0);
    }
    m_vertexState.lights[index] = *light;
    m_lightSet[index] = true;
    return d3d9RecordArguments(D3D9Call::SetLight, D3D_OK, false, index, light->Type);
}

HRESULT IDirect3DDevice9::GetLight(uint32_t index, D3DLIGHT9* light) {
    // An index that was neither set nor switched is refused, although its slot holds a zeroed
    // light that could be read.
    if (index >= kD3D9GlLights || light == nullptr || !m_lightSet[index]) {
        return d3d9Refuse(D3D9Call::GetLight);
    }
    *light = m_vertexState.lights[index];
    return d3d9RecordArguments(D3D9Call::GetLight, D3D_OK, false, index, light->Type);
}

HRESULT IDirect3DDevice9::LightEnable(uint32_t index, int32_t enable) {
    if (index >= adapter().caps.MaxActiveLights || index >= kD3D9GlLights) {
        return d3d9RecordArguments(D3D9Call::LightEnable, D3DERR_INVALIDCALL, true, index,
                                   static_cast<uint32_t>(enable));
    }
    // This happens even when enable is 0: switching an unset light off still defines it, and
    // GetLight then succeeds for that index.
    if (!m_lightSet[index]) {
        m_vertexState.lights[index] = fixedDefaultLight();
        m_lightSet[index] = true;
    }
    // Any non-zero value counts as on, and GetLightEnable later reports it as exactly 1.
    m_vertexState.lightEnabled[index] = enable != 0;
    return d3d9RecordArguments(D3D9Call::LightEnable, D3D_OK, false, index, enable != 0 ? 1 : 0);
}

HRESULT IDirect3DDevice9::GetLightEnable(uint32_t index, int32_t* enable) {
    if (index >= kD3D9GlLights || enable == nullptr || !m_lightSet[index]) {
        return d3d9Refuse(D3D9Call::GetLightEnable);
    }
    *enable = m_vertexState.lightEnabled[index] ? 1 : 0;
    return d3d9RecordArguments(D3D9Call::GetLightEnable, D3D_OK, false, index,
                               static_cast<uint32_t>(*enable));
}

// The null pointer is the only thing refused; the colours and power are stored as given.
HRESULT IDirect3DDevice9::SetMaterial(const D3DMATERIAL9* material) {
    if (material == nullptr) {
        return d3d9Refuse(D3D9Call::SetMaterial);
    }
    m_vertexState.material = *material;
    return d3d9Record(D3D9Call::SetMaterial, D3D_OK);
}

HRESULT IDirect3DDevice9::GetMaterial(D3DMATERIAL9* material) {
    if (material == nullptr) {
        return d3d9Refuse(D3D9Call::GetMaterial);
    }
    *material = m_vertexState.material;
    return d3d9Record(D3D9Call::GetMaterial, D3D_OK);
}

HRESULT IDirect3DDevice9::SetScissorRect(const RECT* rect) {
    const D3DSURFACE_DESC& target = m_targets[0]->desc();
    // The edges are checked against the current first render target. Empty rectangles pass because
    // left may equal right and top may equal bottom. With an 800 by 600 target, {0, 0, 800, 600}
    // is accepted and a right edge of 801 is refused.
    if (rect == nullptr || rect->left < 0 || rect->top < 0 || rect->left > rect->right ||
        rect->top > rect->bottom || rect->right > static_cast<int32_t>(target.Width) ||
        rect->bottom > static_cast<int32_t>(target.Height)) {
        return d3d9Refuse(D3D9Call::SetScissorRect);
    }
    m_scissorRect = *rect;
    return d3d9RecordArguments(D3D9Call::SetScissorRect, D3D_OK, false, static_cast<uint32_t>(rect->left),
                               static_cast<uint32_t>(rect->top), static_cast<uint32_t>(rect->right));
}

HRESULT IDirect3DDevice9::GetScissorRect(RECT* rect) {
    if (rect == nullptr) {
        return d3d9Refuse(D3D9Call::GetScissorRect);
    }
    *rect = m_scissorRect;
    return d3d9Record(D3D9Call::GetScissorRect, D3D_OK);
}

} // namespace vireo::host
