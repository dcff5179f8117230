#pragma once
// Pixel layouts as the converter sees them (a packed integer pixel of up to 32 bits described by four
// channel masks, or a pixel of float or half-float channels) and PixelSurface, a plain view of memory in
// one such layout.

#include <cstdint>

#include "math/Rect.h"

namespace vireo {

// Bits of PixelFormatDescriptor::layout above the bits-per-pixel field.
inline constexpr uint32_t kPixelBitsPerPixelMask = 0xFFFF;
inline constexpr uint32_t kPixelIntensityOnly = 1u << 27; // no colour channels; the blue slot is luminance
inline constexpr uint32_t kPixelHasColour = 1u << 28;     // red, green and blue channels
inline constexpr uint32_t kPixelFloatChannels = 1u << 29; // channels are 32-bit floats
inline constexpr uint32_t kPixelHalfChannels = 1u << 30;  // channels are 16-bit half floats
inline constexpr uint32_t kPixelPackedMasks = 1u << 31;   // a packed integer pixel described by the masks

// The order of the derived per-channel bytes of channelBits and channelTopBit.
inline constexpr int kPixelChannelBlue = 0;
inline constexpr int kPixelChannelGreen = 1;
inline constexpr int kPixelChannelRed = 2;
inline constexpr int kPixelChannelAlpha = 3;

struct PixelFormatDescriptor {
    uint32_t layout;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask; // the luminance bits with kPixelIntensityOnly
    uint32_t alphaMask;
    uint8_t channelBits[4];  // blue, green, red, alpha; 0 for an empty mask
    int8_t channelTopBit[4]; // blue, green, red, alpha; -1 for an empty mask
};

inline int32_t pixelBitsPerPixel(const PixelFormatDescriptor& format) {
    return int32_t(format.layout & kPixelBitsPerPixelMask);
}
inline int32_t pixelBytesPerPixel(const PixelFormatDescriptor& format) {
    return int32_t((format.layout & kPixelBitsPerPixelMask) >> 3);
}

// Same layout: the first five words are equal (the derived bytes are never compared).
bool pixelFormatsEqual(const PixelFormatDescriptor& a, const PixelFormatDescriptor& b);
inline bool pixelFormatsDiffer(const PixelFormatDescriptor& a, const PixelFormatDescriptor& b) {
    return !pixelFormatsEqual(a, b);
}

// Index of the highest / lowest set bit; -1 for 0.
int32_t highestSetBit(uint32_t value);
int32_t lowestSetBit(uint32_t value);

// A colour layout: layout = bitsPerPixel | flags | kPixelHasColour, masks as given (contiguous runs).
PixelFormatDescriptor makePixelFormatDescriptor(uint32_t bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                                                uint32_t blueMask, uint32_t alphaMask, uint32_t flags);
// An intensity-only layout: the luminance mask goes in the blue slot.
PixelFormatDescriptor makeIntensityPixelFormatDescriptor(uint32_t bitsPerPixel, uint32_t luminanceMask,
                                                         uint32_t alphaMask, uint32_t flags);

struct PixelSurface {
    int32_t width;
    int32_t height;
    int32_t pitch; // bytes from the start of one row to the next
    PixelFormatDescriptor format;
    uint8_t* data; // the top row; not owned, except by a surface made by allocatePixelSurface
};

// Stores the fields as given; a width or height below 1 is reported as a failed assertion.
PixelSurface& initPixelSurface(PixelSurface& surface, int32_t width, int32_t height, int32_t pitch,
                               const PixelFormatDescriptor& format, void* data);
// Allocates width x height pixels plus one spare pixel with new[]; the owner releases data with delete[].
PixelSurface& allocatePixelSurface(PixelSurface& surface, int32_t width, int32_t height,
                                   const PixelFormatDescriptor& format);

// scaleMode for convertPixels.
inline constexpr int32_t kPixelScaleNone = 0;     // copy the overlapping part
inline constexpr int32_t kPixelScaleNearest = 1;  // nearest sample to the destination's size
inline constexpr int32_t kPixelScaleFiltered = 2; // bilinear between equal layouts, else nearest

// Copies or converts source into destination. Nothing is written for empty surfaces or unsupported
// layouts.
void convertPixels(PixelSurface& destination, const PixelSurface& source, int32_t scaleMode);

// ---- fills, flips and clipped blits ----

inline PixelRect makePixelRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    return PixelRect{x, y, width, height};
}
// True, with the intersection written, when the rectangles overlap.
bool intersectPixelRects(PixelRect& result, const PixelRect& a, const PixelRect& b);

// Channel write mask of a fill.
inline constexpr uint32_t kPixelFillColour = 1; // red, green and blue, or luminance
inline constexpr uint32_t kPixelFillAlpha = 2;

// colour is ARGB8888 (alpha in bits 24-31, blue in 0-7); unmasked channels keep their value.
void fillPixelSurface(PixelSurface& surface, uint32_t colour, uint32_t channels);
void flipPixelsVertically(PixelSurface& surface);
// Copies source to (x, y) of destination, converting the layout, clipped to the destination.
void blitPixelsClipped(PixelSurface& destination, int32_t x, int32_t y, const PixelSurface& source);

// Float and half-float surfaces (FloatPixelSurface.cpp): hand-offs of the converter and the fill for
// layouts without packed masks. They write nothing for layouts with neither float nor half channels.
void convertFloatPixels(PixelSurface& destination, const PixelSurface& source, int32_t scaleMode);
// colour holds red, green, blue and alpha bytes; channels is the fill's write mask.
void fillFloatPixelSurface(PixelSurface& surface, const uint8_t colour[4], uint32_t channels);

} // namespace vireo
