#pragma once
// What the host layer's interface objects share with its core: recording a call's outcome, taking an
// injected failure, device removal and counting live objects.

#include "core/memory/MemoryLabel.h"
#include "host/d3d11/D3D11Host.h"

namespace vireo::host {

// Records the call with its result and leading arguments; refused marks a broken rule. Returns the result.
HRESULT d3d11Record(D3D11Call call, HRESULT result, bool refused = false, uint32_t first = 0,
                    uint32_t second = 0, uint32_t third = 0);
// A refused call of a Direct3D object: recorded, answers E_INVALIDARG.
inline HRESULT d3d11Refuse(D3D11Call call) {
    return d3d11Record(call, E_INVALIDARG, true);
}
// A refused call of a DXGI object: recorded, answers DXGI_ERROR_INVALID_CALL.
inline HRESULT dxgiRefuse(D3D11Call call) {
    return d3d11Record(call, DXGI_ERROR_INVALID_CALL, true);
}
// True (with the code) when an injected failure is due for this call.
bool d3d11TakeInjectedFailure(D3D11Call call, HRESULT* result);
// The removal's reason once the device is removed (S_OK before); a due removal at Present is taken by
// d3d11TakeRemovalAtPresent.
HRESULT d3d11RemovedReason();
bool d3d11TakeRemovalAtPresent();
// Forgets a removal (a new device starts working).
void d3d11ClearRemoval();
void d3d11CountVertices(uint64_t count);
void d3d11CountObjectCreated();
void d3d11CountObjectDestroyed();
// The OpenGL calls the drawing half sent (every entry point counts itself through this).
extern uint64_t g_d3d11GlCalls;
inline void d3d11CountGlCall() {
    ++g_d3d11GlCalls;
}
// State descriptions compared field by field: their padding bytes carry nothing and may differ (a copy
// keeps whatever its source held there).
bool d3d11SameStateDesc(const D3D11_BLEND_DESC1& a, const D3D11_BLEND_DESC1& b);
bool d3d11SameStateDesc(const D3D11_DEPTH_STENCIL_DESC& a, const D3D11_DEPTH_STENCIL_DESC& b);
bool d3d11SameStateDesc(const D3D11_RASTERIZER_DESC& a, const D3D11_RASTERIZER_DESC& b);
bool d3d11SameStateDesc(const D3D11_SAMPLER_DESC& a, const D3D11_SAMPLER_DESC& b);
// Copies `text` into a UTF-16 field of `capacity` units, terminated.
void d3d11CopyText(char16_t* destination, size_t capacity, const char* text);

} // namespace vireo::host
