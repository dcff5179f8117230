#pragma once
// Direct3D 11 in the program: the back end's creator for renderer type 2 and the screen services it reads.
// The host layer's runtime answers only when a renderer option asks for Direct3D 11, so the default
// renderer order passes over Direct3D 11 (as on a machine without the runtime) and goes on to the next
// renderer.

namespace vireo {

void registerProgramD3D11BackEnd();

} // namespace vireo
