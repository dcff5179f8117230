// Pixel layout descriptors, surfaces, and the fills, flips and clipped blits of packed surfaces.

#include "gfx/images/PixelFormat.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/log/Log.h"
#include "gfx/images/PixelConverter.h"

namespace vireo {

namespace {

// Describes packed pixels by channel masks and derives each channel's width and top bit from its
// mask. A fill turns one ARGB colour into a pixel value and a write mask in the surface's layout,
// then a row loop chosen by pixel size merges the two into memory. A flip swaps rows in place from
// the outside in. A clipped blit cuts both surfaces to their shared rectangle and leaves the copy
// or conversion to convertPixels. Surfaces are plain views; allocatePixelSurface is the one
// function here that obtains memory, and its caller must release it.
void pixelDescribeChannel(PixelFormatDescriptor& format, int channel, uint32_t mask) {
    if (mask == 0) {
        format.channelBits[channel] = 0;
        format.channelTopBit[channel] = -1;
        return;
    }
    // The width is the span between the outer set bits, which is why masks must be contiguous:
    // 0x07E0 covers bits 5 to 10, giving top bit 10 and 6 bits, while a gap inside a mask would be
    // counted too.
    format.channelTopBit[channel] = int8_t(highestSetBit(mask));
    format.channelBits[channel] = uint8_t(highestSetBit(mask) - lowestSetBit(mask) + 1);
}

// Merges value into each pixel and keeps the bits outside writeMask. value is ORed in unmasked, so
// it must have no bits outside writeMask. With mask 0xF000 and value 0x8000, the pixel 0x3ABC
// becomes 0x8ABC.
template <int Bytes> void pixelFillRow(uint8_t* row, int32_t width, uint32_t value, uint32_t writeMask) {
    for (int32_t i = 0; i < width; ++i, row += Bytes) {
        uint32_t pixel = 0;
        // memcpy allows any alignment, which 3-byte pixels need; the bytes it does not fill stay
        // zero from the initialiser.
        std::memcpy(&pixel, row, Bytes);
        pixel = value | (pixel & ~writeMask);
        std::memcpy(row, &pixel, Bytes);
    }
}

// An intensity layout keeps its luminance in blueMask, so that mask stands for all its colour. A
// layout without alpha has alphaMask 0, and asking for alpha there selects nothing.
uint32_t pixelFillWriteMask(const PixelFormatDescriptor& f, uint32_t channels) {
    const bool intensity = (f.layout & kPixelIntensityOnly) != 0;
    const uint32_t colourMask = intensity ? f.blueMask : (f.redMask | f.greenMask | f.blueMask);
    return ((channels & kPixelFillColour) ? colourMask : 0) |
           ((channels & kPixelFillAlpha) ? f.alphaMask : 0);
}

// Builds the pixel for every channel, whatever the fill's channel mask; fillPixelSurface cuts it
// down afterwards. Each transfer pairs a byte's mask in the ARGB colour with that channel's mask
// in the layout.
uint32_t pixelFillValue(const PixelFormatDescriptor& f, uint32_t colour) {
    const uint32_t alpha = applyChannelTransfer(makeChannelTransfer(0xFF000000u, f.alphaMask), colour);
    if (f.layout & kPixelIntensityOnly) {
        const uint32_t lum = luminanceOfBytes((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
        return applyChannelTransfer(makeChannelTransfer(0xFF, f.blueMask), lum) | alpha;
    }
    return applyChannelTransfer(makeChannelTransfer(0xFF0000, f.redMask), colour) |
           applyChannelTransfer(makeChannelTransfer(0x00FF00, f.greenMask), colour) |
           applyChannelTransfer(makeChannelTransfer(0x0000FF, f.blueMask), colour) | alpha;
}

// Swaps through a fixed stack buffer, so no row length needs an allocation: 600 bytes go as 256,
// 256 and 88. The two rows must not overlap.
void pixelSwapRows(uint8_t* a, uint8_t* b, size_t bytes) {
    uint8_t buffer[256];
    while (bytes > 0) {
        const size_t n = std::min(bytes, sizeof(buffer));
        std::memcpy(buffer, a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, buffer, n);
        a += n;
        b += n;
        bytes -= n;
    }
}

// Bytes of a row that a flip swaps; 0 for layouts it leaves alone.
size_t pixelFlipRowBytes(const PixelSurface& surface) {
    const uint32_t layout = surface.format.layout;
    const size_t bytes = size_t(pixelBytesPerPixel(surface.format));
    // Half and float rows are rounded down to whole 2-byte or 4-byte channels. These tests come
    // before the packed one, which accepts only pixels of 1 to 4 bytes.
    if (layout & kPixelHalfChannels)
        return (bytes * size_t(surface.width)) / 2 * 2;
    if (layout & kPixelFloatChannels)
        return (bytes * size_t(surface.width)) / 4 * 4;
    if ((layout & kPixelPackedMasks) && bytes >= 1 && bytes <= 4)
        return bytes * size_t(surface.width);
    return 0;
}

} // namespace

bool pixelFormatsEqual(const PixelFormatDescriptor& a, const PixelFormatDescriptor& b) {
    return a.layout == b.layout && a.redMask == b.redMask && a.greenMask == b.greenMask &&
           a.blueMask == b.blueMask && a.alphaMask == b.alphaMask;
}

int32_t highestSetBit(uint32_t value) {
    // __builtin_clz and __builtin_ctz are undefined for 0, hence the test in both functions. For
    // 0x00F0 the highest bit is 7 and the lowest is 4.
    return value == 0 ? -1 : 31 - __builtin_clz(value);
}
int32_t lowestSetBit(uint32_t value) {
    return value == 0 ? -1 : __builtin_ctz(value);
}

PixelFormatDescriptor makePixelFormatDescriptor(uint32_t bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                                                uint32_t blueMask, uint32_t alphaMask, uint32_t flags) {
    PixelFormatDescriptor f{};
    // bitsPerPixel shares the word with the flags, so it must fit in the low 16 bits or it would
    // set flag bits.
    f.layout = bitsPerPixel | flags | kPixelHasColour;
    f.redMask = redMask;
    f.greenMask = greenMask;
    f.blueMask = blueMask;
    f.alphaMask = alphaMask;
    pixelDescribeChannel(f, kPixelChannelBlue, blueMask);
    pixelDescribeChannel(f, kPixelChannelGreen, greenMask);
    pixelDescribeChannel(f, kPixelChannelRed, redMask);
    pixelDescribeChannel(f, kPixelChannelAlpha, alphaMask);
    return f;
}

PixelFormatDescriptor makeIntensityPixelFormatDescriptor(uint32_t bitsPerPixel, uint32_t luminanceMask,
                                                         uint32_t alphaMask, uint32_t flags) {
    PixelFormatDescriptor f{};
    f.layout = bitsPerPixel | flags | kPixelIntensityOnly;
    f.blueMask = luminanceMask;
    f.alphaMask = alphaMask;
    pixelDescribeChannel(f, kPixelChannelBlue, luminanceMask);
    pixelDescribeChannel(f, kPixelChannelAlpha, alphaMask);
    return f;
}

PixelSurface& initPixelSurface(PixelSurface& surface, int32_t width, int32_t height, int32_t pitch,
                               const PixelFormatDescriptor& format, void* data) {
    if (width <= 0 || height <= 0)
        VIREO_REPORT("A pixel surface needs a width and a height of at least 1", kDiagnosticAssert, 0);
    surface.width = width;
    surface.height = height;
    surface.pitch = pitch;
    surface.format = format;
    surface.data = static_cast<uint8_t*>(data);
    return surface;
}

PixelSurface& allocatePixelSurface(PixelSurface& surface, int32_t width, int32_t height,
                                   const PixelFormatDescriptor& format) {
    // Clearing first leaves data null when nothing is allocated. An earlier data pointer is
    // dropped without being freed, so release it before reusing the surface.
    surface = PixelSurface{};
    if (width <= 0 || height <= 0)
        VIREO_REPORT("A pixel surface needs a width and a height of at least 1", kDiagnosticAssert, 0);
    surface.width = width;
    surface.height = height;
    surface.format = format;
    const int32_t bytes = pixelBytesPerPixel(format);
    surface.pitch = width * bytes;
    // A failed allocation gives null data instead of an exception, so callers must test data. The
    // pixels start uninitialised, and rows are tightly packed: 4 x 2 pixels of 3 bytes take 3 + 24
    // = 27 bytes.
    if (width > 0 && height > 0)
        surface.data =
            new (std::nothrow) uint8_t[size_t(bytes) + size_t(width) * size_t(bytes) * size_t(height)];
    return surface;
}

bool intersectPixelRects(PixelRect& result, const PixelRect& a, const PixelRect& b) {
    // Inclusive last coordinates in 64 bits keep x + width from overflowing. For x = -3, width 10
    // against x = 0, width 5 the last columns are 6 and 4, so the overlap starts at 0 and is 5
    // wide. result is untouched when there is no overlap, and may be a or b itself.
    const int64_t aLastX = int64_t(a.x) + a.width - 1, aLastY = int64_t(a.y) + a.height - 1;
    const int64_t bLastX = int64_t(b.x) + b.width - 1, bLastY = int64_t(b.y) + b.height - 1;
    if (aLastX < b.x || bLastX < a.x || aLastY < b.y || bLastY < a.y)
        return false;
    const int32_t x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    result =
        PixelRect{x, y, int32_t(std::min(aLastX, bLastX) - x + 1), int32_t(std::min(aLastY, bLastY) - y + 1)};
    return true;
}

void fillPixelSurface(PixelSurface& surface, uint32_t colour, uint32_t channels) {
    luminanceOfBytes(0, 0, 0); // builds the table first
    if (!(surface.format.layout & kPixelPackedMasks)) {
        // The hand-off takes red, green, blue, alpha order: 0x80FF4020 becomes FF, 40, 20, 80. It
        // happens before the null and size checks below, so they do not cover it.
        const uint8_t bytes[4] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour),
                                  uint8_t(colour >> 24)};
        fillFloatPixelSurface(surface, bytes, channels);
        return;
    }
    if (surface.data == nullptr || surface.width <= 0 || surface.height <= 0)
        return;
    const uint32_t writeMask = pixelFillWriteMask(surface.format, channels);
    // Masking here is what lets pixelFillRow OR the value in without disturbing the channels to
    // keep.
    const uint32_t value = writeMask & pixelFillValue(surface.format, colour);
    void (*fillRow)(uint8_t*, int32_t, uint32_t, uint32_t) = nullptr;
    // The row loop is picked once for the surface; a pixel size outside 1 to 4 bytes leaves the
    // surface unchanged.
    switch (pixelBytesPerPixel(surface.format)) {
    case 1:
        fillRow = &pixelFillRow<1>;
        break;
    case 2:
        fillRow = &pixelFillRow<2>;
        break;
    case 3:
        fillRow = &pixelFillRow<3>;
        break;
    case 4:
        fillRow = &pixelFillRow<4>;
        break;
    default:
        return;
    }
    // Only width pixels of each row are touched, so padding up to the pitch keeps its bytes.
    for (int32_t y = 0; y < surface.height; ++y)
        fillRow(surface.data + ptrdiff_t(y) * surface.pitch, surface.width, value, writeMask);
}

void flipPixelsVertically(PixelSurface& surface) {
    if (surface.width <= 0 || surface.height <= 0 || surface.data == nullptr)
        return;
    const size_t rowBytes = pixelFlipRowBytes(surface);
    if (rowBytes == 0)
        return;
    uint8_t* top = surface.data;
    uint8_t* bottom = surface.data + ptrdiff_t(surface.height - 1) * surface.pitch;
    // The pointers meet in the middle: with 5 rows, 0 and 4 then 1 and 3 are swapped, and row 2
    // stays. This relies on rows lying at rising addresses.
    while (top < bottom) {
        pixelSwapRows(top, bottom, rowBytes);
        top += surface.pitch;
        bottom -= surface.pitch;
    }
}

void blitPixelsClipped(PixelSurface& destination, int32_t x, int32_t y, const PixelSurface& source) {
    if (destination.data == nullptr || source.data == nullptr) {
        VIREO_REPORT("A clipped blit needs pixels on both sides", kDiagnosticAssert, 0);
        return;
    }
    PixelRect part{};
    // part is in destination coordinates. Blitting a source 10 wide to x = -3 of a destination 8
    // wide gives part.x = 0 and width 7, so reading starts at source column part.x - x = 3.
    if (!intersectPixelRects(part, makePixelRect(x, y, source.width, source.height),
                             makePixelRect(0, 0, destination.width, destination.height)))
        return;
    // Both views borrow the callers' memory and have the same size, so convertPixels needs no
    // scaling.
    PixelSurface to{}, from{};
    initPixelSurface(to, part.width, part.height, destination.pitch, destination.format,
                     destination.data + ptrdiff_t(part.x) * pixelBytesPerPixel(destination.format) +
                         ptrdiff_t(part.y) * destination.pitch);
    initPixelSurface(from, part.width, part.height, source.pitch, source.format,
                     const_cast<uint8_t*>(source.data) + ptrdiff_t(part.y - y) * source.pitch +
                         ptrdiff_t(part.x - x) * pixelBytesPerPixel(source.format));
    convertPixels(to, from, kPixelScaleNone);
}

// Float and half-float surfaces are not converted yet: these hand-offs write nothing.
void convertFloatPixels(PixelSurface&, const PixelSurface&, int32_t) {}
void fillFloatPixelSurface(PixelSurface&, const uint8_t[4], uint32_t) {}

} // namespace vireo
