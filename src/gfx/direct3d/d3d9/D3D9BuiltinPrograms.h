#pragma once
// The Direct3D 9 programs of the built-in shaders (the lit diffuse shader's per-pixel passes with their
// shadows, cookies and lightmaps, the per-vertex pass, the shadow writer, the gathering, the shadow blurs,
// the light pre-pass, the sky gradient, the image copy and the terrain's details, trees, tree pictures and
// tree billboards), written as model 3 shader assembly and stored as
// the program texts the device reads ("#d9v30" / "#d9p30"), with the parameter, texture and channel lines
// that feed them the engine's values. The program's start-up installs the writer for the built-in sources
// (installD3D9BuiltinPrograms), so that the Direct3D 9 device draws the lit scene with the light the GLSL
// programs give.
//
// Every parameter is a register of its own (a vector or float one, a matrix four, one row a register) from c0
// on in the order the program first reads them, the literal values in the registers after them. The vertex
// program's position is output o0, its varyings TEXCOORD n in o(n + 1); the pixel program reads TEXCOORD n
// in v(n). The object's matrices are the device's built-in ones ("vireo_MatrixMVP", "vireo_MatrixMV",
// "vireo_MatrixWorld"), which the device writes before each draw.

#include "gfx/shaders/BuiltinDevicePrograms.h"

namespace vireo {

inline constexpr const char* kD3D9BuiltinPlatformWord = "direct3d9";

// The two entries of a variant (both empty when the device has no program for it).
BuiltinDeviceEntries writeD3D9BuiltinPrograms(const BuiltinProgramRequest& request);

// Installs writeD3D9BuiltinPrograms for the built-in sources under the platform word "direct3d9".
void installD3D9BuiltinPrograms();

} // namespace vireo
