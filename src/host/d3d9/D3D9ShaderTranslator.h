#pragma once
// The Direct3D 9 host layer's shader translator: a token stream of the models the assembler takes
// (vertex 1.1, 2.0, 3.0; pixel 1.1 to 1.4, 2.0, 3.0) becomes the source of a GLSL 1.30 shader of the same
// stage, which the drawing half compiles and links in pairs. What the two halves agree on:
//
// - Vertex inputs v<n> are attributes d3d_v<n> (D3D9ShaderInput gives each one's usage and index, for the
//   vertex declaration to feed); float, integer and boolean constants are the uniform arrays d3d_vc[256],
//   d3d_vi[16] and d3d_vb[16] of a vertex program and d3d_pc[224], d3d_pi[16] and d3d_pb[16] of a pixel
//   program (registers a program defines itself read its own values); samplers are d3d_vs<n> and
//   d3d_ps<n> of the declared texture type (2D in pixel model 1, which declares none).
// - Between the stages: d3d_COLOR0 and 1, d3d_TEXCOORD0 to 9 (vec4) and d3d_FOG (float); a vertex program
//   of model 3.0 names its outputs and a pixel program of model 3.0 its inputs by their declared usages
//   (d3d_<USAGE><index> for the others). Colour outputs are clamped to [0, 1] as the interface does.
// - The position leaves as gl_Position with the interface's depth range [0, w] turned into [-w, w] and
//   xy * d3d_posFixup.xy + d3d_posFixup.zw * w, so the drawing half can move pixel centres by half a pixel.
// - A pixel program below model 3.0 is fogged by the uniforms d3d_fogColor and d3d_fogParams (x start, y
//   end, z density, w the mode: 0 none, 1 the vertex's fog factor d3d_FOG, 2 linear, 3 exponential, 4
//   exponential squared, the last three on the fragment's eye depth); a model 3.0 program fogs itself.
// - Pixel model 1 registers keep the interface's range of +-8 (the layer's PixelShader1xMaxValue); r0 is
//   its colour. Co-issued instructions read their sources before either writes.
//
// Predication, subroutines (call, callnz, label, ret) and the pixel 1.x texture-addressing instructions
// other than tex, texcoord, texcrd and texld are refused with a message.

#include "core/containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

namespace vireo::host {

struct D3D9ShaderInput {
    uint32_t reg;
    uint32_t usage;
    uint32_t usageIndex;
};

struct D3D9ShaderSampler {
    uint32_t reg;
    uint32_t textureType; // 2 2D, 3 cube, 4 volume
};

struct D3D9TranslatedShader {
    D3D9TranslatedShader();

    bool pixel = false;
    uint32_t major = 0;
    uint32_t minor = 0;
    // The GLSL text, NUL-terminated.
    DynamicArray<char> source;
    DynamicArray<D3D9ShaderInput> inputs;
    DynamicArray<D3D9ShaderSampler> samplers;
};

// Translates count tokens (the version token first, the end token last). False with a one-line message in
// error for a stream that is cut short, malformed or uses what the translator refuses.
bool translateD3D9Shader(const uint32_t* tokens, size_t count, D3D9TranslatedShader& out,
                         DynamicArray<char>& error);

} // namespace vireo::host
