// The device's shader constant registers: each stage's float registers, set in runs of whole registers and
// kept where the drawing reads them.
#include "host/d3d9/D3D9HostInternal.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <algorithm>
#include <cstring>

namespace vireo::host {

namespace {

// Pixel-stage float registers by shader model: 224 from model 3, 32 below.
uint32_t constantsPixelRegisters(uint32_t pixelShaderVersion) {
    return ((pixelShaderVersion >> 8) & 0xFFu) >= 3 ? 224u : 32u;
}

// Counts a write of registers [start, start + count) and widens the range written since the last draw.
void constantsNoteWrite(D3D9GlConstantChanges& changes, uint32_t start, uint32_t count) {
    if (count == 0) {
        return;
    }
    const bool empty = changes.version == changes.base;
    changes.low = empty ? start : std::min(changes.low, start);
    changes.high = empty ? start + count : std::max(changes.high, start + count);
    ++changes.version;
}

} // namespace

uint32_t IDirect3DDevice9::vertexShaderConstantCount() const {
    return std::min(adapter().caps.MaxVertexShaderConst, kConstantRegisterLimit);
}

uint32_t IDirect3DDevice9::pixelShaderConstantCount() const {
    return std::min(constantsPixelRegisters(adapter().caps.PixelShaderVersion), kConstantRegisterLimit);
}

HRESULT IDirect3DDevice9::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    const uint32_t registers = vertexShaderConstantCount();
    if (data == nullptr || start > registers || count > registers - start) {
        return d3d9RecordArguments(D3D9Call::SetVertexShaderConstantF, D3DERR_INVALIDCALL, true, start,
                                   count);
    }
    std::memcpy(m_vertexConstants[start], data, sizeof(float) * 4 * count);
    constantsNoteWrite(m_vertexConstantChanges, start, count);
    return d3d9RecordArguments(D3D9Call::SetVertexShaderConstantF, D3D_OK, false, start, count);
}

HRESULT IDirect3DDevice9::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    const uint32_t registers = pixelShaderConstantCount();
    if (data == nullptr || start > registers || count > registers - start) {
        return d3d9RecordArguments(D3D9Call::SetPixelShaderConstantF, D3DERR_INVALIDCALL, true, start, count);
    }
    std::memcpy(m_pixelConstants[start], data, sizeof(float) * 4 * count);
    constantsNoteWrite(m_pixelConstantChanges, start, count);
    return d3d9RecordArguments(D3D9Call::SetPixelShaderConstantF, D3D_OK, false, start, count);
}

const float* IDirect3DDevice9::vertexShaderConstant(uint32_t index) const {
    return index < vertexShaderConstantCount() ? m_vertexConstants[index] : nullptr;
}

const float* IDirect3DDevice9::pixelShaderConstant(uint32_t index) const {
    return index < pixelShaderConstantCount() ? m_pixelConstants[index] : nullptr;
}

} // namespace vireo::host
