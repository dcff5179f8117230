#pragma once
// Float and half-float pixel surfaces: conversions between them and packed layouts, bilinear scaling of
// four-float surfaces, and fills. convertPixels and fillPixelSurface (PixelFormat.h) hand every call with
// such a surface to convertFloatPixels and fillFloatPixelSurface.
//
// A float or half layout has kPixelFloatChannels or kPixelHalfChannels and one of the bits 1, 2, 4, 8 in
// each channel mask: the channel is that element of the pixel (a zero mask: absent). A pixel is the
// layout's bytes per pixel, so a surface whose pitch is wider than its row (a sub-view) walks correctly.
// Every unscaled conversion covers the smaller of the two widths and heights.

#include <cstdint>

#include "gfx/images/PixelFormat.h"

namespace vireo {

// Multiplies a byte into a float channel; its inverse; added before a float is truncated to a byte.
inline constexpr float kByteToUnit = 1.0f / 255.0f;
inline constexpr float kUnitToByte = 255.0f;
inline constexpr float kByteRounding = 0.5f;

// A float channel as a byte: clamped to [0, 1] (NaN gives 0), scaled and rounded.
uint8_t floatChannelToByte(float value);

// Unscaled conversions across the packed boundary. Packed layouts other than the four byte-aligned ones
// (ARGB8888, the 32-bit layout with alpha in the lowest byte, RGB888, L8) pass through a temporary
// ARGB8888 surface.
void convertPackedToFloatPixels(const PixelSurface& source, PixelSurface& destination);
void convertFloatToPackedPixels(PixelSurface& destination, const PixelSurface& source);

// The direct converters for the four byte-aligned packed layouts. A missing source channel counts as 255
// (an intensity-only source gives its luminance to red, green and blue).
void convertBytesToFloat(PixelSurface& destination, const PixelSurface& source);
void convertBytesToHalf(PixelSurface& destination, const PixelSurface& source);
// A missing source channel gives 255; an intensity-only destination gets the luminance of the colour.
void convertHalfToBytes(PixelSurface& destination, const PixelSurface& source);
void convertFloatToBytes(PixelSurface& destination, const PixelSurface& source);

// Between float and half surfaces: a missing source element gives 1.0, a missing destination element is
// skipped; colour to intensity takes the luminance weights; half to half copies the bits.
void convertHalfToHalf(PixelSurface& destination, const PixelSurface& source);
void convertHalfToFloat(PixelSurface& destination, const PixelSurface& source);
void convertFloatToHalf(PixelSurface& destination, const PixelSurface& source);
void convertFloatToFloat(PixelSurface& destination, const PixelSurface& source);

// Bilinear scaling between four-float surfaces of one layout; any other pair is reported and the
// destination left as it is.
void scaleFloatPixelsBilinear(PixelSurface& destination, const PixelSurface& source);

} // namespace vireo
