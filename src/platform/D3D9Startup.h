#pragma once
// Direct3D 9 in the program: the back end's creator for renderer type 1 and the screen services it reads.
// The host layer's runtime answers only when a renderer option asks for Direct3D 9, so the default renderer
// order passes over Direct3D 9 (as on a machine without the runtime) and starts desktop OpenGL.

namespace vireo {

void registerProgramD3D9BackEnd();

} // namespace vireo
