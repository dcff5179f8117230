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

// The light pre-pass's light buffer holds the summed light of its pixels times this factor in its low
// dynamic range form (so that light up to 1 / kLightBufferLowRangeScale fits), unscaled in its high range
// form. The lit shader's "prebase" and "prefinal" passes write the normals and depth and read the buffer.
inline constexpr float kLightBufferLowRangeScale = 0.5f;
// The light pre-pass's light shader ("Hidden/Prepass Lights"): pass 0 adds one light to a low-range light
// buffer, pass 1 to a high-range one, each with the additive lit pass's shadow and cookie variants; it reads
// the pixel's normal and depth from _PrepassNormalsDepth.
const char* getPrepassLightShaderSource();
// The image copy of the default blit ("Builtin/ImageCopy"): one pass that draws _MainTex as it is, with no
// depth test or write.
const char* getImageCopyShaderSource();

} // namespace vireo
