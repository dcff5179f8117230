#pragma once
// Source texts of built-in shaders that only the render layer draws with (the shaders every layer may
// draw with are declared with their getters in gfx/shaders/Shader.h).

namespace vireo {

// The screen-space shadow blurs ("Hidden/Shadow Blur", and the high-quality "Hidden/Shadow Blur Fine"): one
// pass over a quad that averages the red channel of _ShadowBlurInput at the quad's texture coordinates and
// at eight offsets from them (_ShadowBlurOffset0 .. _ShadowBlurOffset7, x and y in texture coordinates; the
// fine blur also at each offset's half), with no depth test or write. Each tap is weighted by how near its
// depth (green and blue: the camera depth over the far plane) lies to the centre's, within
// _ShadowBlurParams.x; the offsets shrink with the centre's depth by 1 / (1 + depth / _ShadowBlurParams.y).
const char* getShadowBlurShaderSource();
const char* getFineShadowBlurShaderSource();

} // namespace vireo
