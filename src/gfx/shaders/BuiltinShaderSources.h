#pragma once
// Source texts of built-in shaders that only the render layer draws with (the shaders every layer may
// draw with are declared with their getters in gfx/shaders/Shader.h).

namespace vireo {

// The screen-space shadow blur ("Hidden/Shadow Blur"): one pass over a quad that averages the red channel
// of _ShadowBlurInput at the quad's texture coordinates and at eight offsets from them
// (_ShadowBlurOffset0 .. _ShadowBlurOffset7, x and y in texture coordinates), with no depth test or write.
const char* getShadowBlurShaderSource();

} // namespace vireo
