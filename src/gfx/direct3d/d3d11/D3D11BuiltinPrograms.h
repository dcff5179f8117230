#pragma once
// The Direct3D 11 programs of the built-in shaders (the lit diffuse shader's passes, the sky gradient, the
// shadow blurs, the light pre-pass's light shader, the image copy and the terrain's detail, tree, tree
// picture and tree billboard shaders), generated with the bytecode builder as shader model 4 containers and
// written as the stored program texts the device reads, with the parameter and binding lines that feed them
// the engine's built-in values. The program's start-up installs
// the writer for the built-in sources (installD3D11BuiltinPrograms), so that the Direct3D 11 device draws
// the lit scene with the same light the GLSL programs give.
//
// Every program reads one constant buffer at slot 0 ("vireo_BuiltinVertexValues" for vertex programs,
// "vireo_BuiltinPixelValues" for pixel programs) whose vectors and matrices are laid out in the order the
// program first reads them. The vertex program's varyings are TEXCOORD n in register n, its clip-space
// position the register after them.

#include "gfx/shaders/BuiltinDevicePrograms.h"

#include <string>

namespace vireo {

inline constexpr const char* kD3D11BuiltinPlatformWord = "direct3d11";
inline constexpr const char* kD3D11BuiltinVertexBufferName = "vireo_BuiltinVertexValues";
inline constexpr const char* kD3D11BuiltinPixelBufferName = "vireo_BuiltinPixelValues";

// The two entries of a variant (empty when the device has no program for it).
BuiltinDeviceEntries writeD3D11BuiltinPrograms(const BuiltinProgramRequest& request);

// Installs writeD3D11BuiltinPrograms for the built-in sources under the platform word "direct3d11".
void installD3D11BuiltinPrograms();

} // namespace vireo
