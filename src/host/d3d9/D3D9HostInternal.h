#pragma once
// What the host layer's interface objects share with its core: recording a call's outcome, taking an
// injected failure and counting live objects.

#include "host/d3d9/D3D9Host.h"

namespace vireo::host {

// Records the call with its result; refused marks a broken rule. Returns the result.
HRESULT d3d9Record(D3D9Call call, HRESULT result, bool refused = false);
// The same, keeping the call's leading arguments in the record.
HRESULT d3d9RecordArguments(D3D9Call call, HRESULT result, bool refused, uint32_t first, uint32_t second,
                            uint32_t third = 0);
// A refused call: recorded, answers D3DERR_INVALIDCALL.
inline HRESULT d3d9Refuse(D3D9Call call) {
    return d3d9Record(call, D3DERR_INVALIDCALL, true);
}
// True (with the code) when an injected failure is due for this call.
bool d3d9TakeInjectedFailure(D3D9Call call, HRESULT* result);
// True (with the polls) when the next Present is to lose the device.
bool d3d9TakeDeviceLossAtPresent(uint32_t* lostPolls);
// The slot of a sampler number among the device's samplers: the pixel stage's 16, the displacement
// sampler, the vertex stage's 4; one past them for a number that is no sampler.
uint32_t d3d9SamplerSlot(uint32_t sampler);
// Adds to the primitives drawn.
void d3d9CountDrawnPrimitives(uint32_t count);
void d3d9CountObjectCreated();
// Adds one to the program pairs the drawing half linked.
void d3d9CountProgramLinked();
void d3d9CountObjectDestroyed();
// The OpenGL calls the drawing half sent (every entry point counts itself through this).
extern uint64_t g_d3d9GlCalls;
inline void d3d9CountGlCall() {
    ++g_d3d9GlCalls;
}

} // namespace vireo::host
