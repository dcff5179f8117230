#pragma once
// The shader program back ends of the desktop OpenGL device (GLSL and ARB programs, texture combiners) and
// of the OpenGL ES devices (their GLSL user programs and the fixed-function emulation).

namespace vireo {

// Installs them for renderer types 0, 8 and 11.
void installOpenGLShaderBackEnds();

} // namespace vireo
