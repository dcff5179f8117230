#pragma once
// The shaders the terrain's vegetation draws with, as shader sources a game carries among its shader assets
// (the detail and tree views find them by name through the shader look-up): the three detail shaders, the
// tree billboard shader, and a tree shader for the prototypes' materials together with the picture shader it
// names as its billboard dependency, which draws a prototype into the imposter atlas. Each program has a
// desktop OpenGL and an OpenGL ES entry, and the entries of the installed device program writers (Direct3D
// 11's).

#include "terrain/TerrainDataAsset.h"

#include <cstdint>

namespace vireo {

// The tree shader a game gives its tree prototypes' materials (colour "_Color", texture "_MainTex"), and
// the shader it depends on under the billboard dependency key.
inline constexpr char kTreeShaderName[] = "Vireo/Terrain/Tree";
inline constexpr char kTreePictureShaderName[] = "Hidden/Vireo/Terrain/Tree Picture";

// The source of the detail shader of a draw mode (named kDetailShaderNames[mode]); null for a mode out of
// range.
const char* getDetailShaderSource(int32_t mode);
// The tree billboard shader (named kTreeBillboardShaderName).
const char* getTreeBillboardShaderSource();
// The tree shader and its picture shader.
const char* getTreeShaderSource();
const char* getTreePictureShaderSource();

} // namespace vireo
