#pragma once
// Format-aware access to single pixels, rectangles and bilinear samples of raw image memory (rows of
// rowBytesForFormat bytes; DXT images as rows of 4 x 4 blocks), with the clamp or repeat rule for
// coordinates outside the image. Rejected calls report an error and change nothing; rejected reads give
// white.

#include <cstdint>

#include "gfx/images/ImageView.h"
#include "math/Color.h"

namespace vireo {

// Brings a coordinate outside [0, size) back inside: clamped to the edge, or repeated.
int32_t wrapPixelCoordinate(int32_t c, int32_t size, bool clamp);

ColorRGBA32 getImagePixel(const uint8_t* data, int32_t width, int32_t height, TextureFormat format,
                          bool clamp, int32_t x, int32_t y);
// Formats A8, R8G8B8, R8G8B8A8, A8R8G8B8 and R5G6B5; others are reported and not written.
void setImagePixel(ImageView& view, int32_t x, int32_t y, bool clamp, const ColorRGBA& colour);
// w x h colours, row by row from (x, y); false, with a report, for a rectangle not inside the image or
// an unsupported format.
bool getImagePixels(const uint8_t* data, int32_t width, int32_t height, TextureFormat format, int32_t x,
                    int32_t y, int32_t w, int32_t h, ColorRGBA* out);
bool setImagePixels(uint8_t* data, int32_t width, int32_t height, TextureFormat format, int32_t x, int32_t y,
                    int32_t w, int32_t h, int32_t colourCount, const ColorRGBA* colours);
// u and v are normalised; no half-texel offset. (1, 1, 1, 1) for unsupported formats.
ColorRGBA sampleImageBilinear(const uint8_t* data, int32_t width, int32_t height, TextureFormat format,
                              bool clamp, float u, float v);
// The sRGB encoding curve; above 1 the power alone.
float encodeSrgbValue(float x);

} // namespace vireo
