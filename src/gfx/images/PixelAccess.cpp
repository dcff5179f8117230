// Pixel reads, writes and bilinear samples of raw image memory in the common uncompressed formats and
// the DXT formats.

#include "gfx/images/PixelAccess.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/log/Log.h"
#include "gfx/images/BlockDecoding.h"

namespace vireo {

namespace {

// Both hold opaque white, the answer of rejected reads: the byte form for single pixels, the float
// form for bilinear samples.
constexpr ColorRGBA32 kAccessWhiteBytes = {255, 255, 255, 255};
constexpr ColorRGBA kAccessWhite = {1.0f, 1.0f, 1.0f, 1.0f};
// Scratch pixels of a widened DXT read that stay on the stack.
constexpr int32_t kAccessStackScratchPixels = 500;

bool accessIsDxt(TextureFormat format) {
    return format == kTextureFormatDxt1 || format == kTextureFormatDxt3 || format == kTextureFormatDxt5;
}

// Meant for the three DXT formats only: every format other than DXT1 gets 16 here, so callers
// check accessIsDxt first.
size_t accessDxtBlockBytes(TextureFormat format) {
    return format == kTextureFormatDxt1 ? 8 : 16;
}

// Finds the block at block coordinates (bx, by). A partly covered block at the right edge still
// takes a whole block, hence the rounding up: a DXT1 image 5 wide has 2 blocks per row, so block
// (1, 2) starts at (2 * 2 + 1) * 8 = 40 bytes.
const uint8_t* accessDxtBlock(const uint8_t* data, int32_t width, TextureFormat format, int32_t bx,
                              int32_t by) {
    return data + (size_t(by) * size_t((width + 3) / 4) + size_t(bx)) * accessDxtBlockBytes(format);
}

// True for the formats read directly from memory; writes the pixel's bytes R, G, B, A.
bool accessReadDirect(const uint8_t* data, int32_t width, TextureFormat format, int32_t x, int32_t y,
                      ColorRGBA32& out) {
    const int32_t bpp = bytesPerPixel(format);
    // The coordinates must already lie inside the image, since nothing here checks them. For a DXT
    // format the address has no meaning, but the switch then takes its default and never reads
    // through it.
    const uint8_t* p = data + size_t(y) * size_t(rowBytesForFormat(width, format)) + size_t(x) * size_t(bpp);
    switch (format) {
    case kTextureFormatA8:
        out = {255, 255, 255, p[0]};
        return true;
    case kTextureFormatA4R4G4B4:
        out = {uint8_t((p[1] & 0x0F) * 17), uint8_t(p[0] & 0xF0), uint8_t((p[0] & 0x0F) * 17),
               uint8_t(p[1] & 0xF0)};
        return true;
    case kTextureFormatR4G4B4A4:
        out = {uint8_t(p[1] & 0xF0), uint8_t((p[1] & 0x0F) * 17), uint8_t(p[0] & 0xF0),
               uint8_t((p[0] & 0x0F) * 17)};
        return true;
    case kTextureFormatR8G8B8:
        out = {p[0], p[1], p[2], 255};
        return true;
    case kTextureFormatR8G8B8A8:
        out = {p[0], p[1], p[2], p[3]};
        return true;
    case kTextureFormatA8R8G8B8:
        out = {p[1], p[2], p[3], p[0]};
        return true;
    case kTextureFormatB8G8R8A8:
        out = {p[2], p[1], p[0], p[3]};
        return true;
    case kTextureFormatR5G6B5: {
        // The 16-bit word is put together low byte first, matching the order in which
        // accessWriteDirect stores it.
        const uint32_t w = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        // Five and six bit channels are widened by repeating their top bits below, so full scale
        // stays full scale: red 31 gives 248 | 7 = 255. The cast to a byte drops the red bits that
        // remain above green and the green bits above blue.
        out = {uint8_t(((w >> 11) << 3) | (w >> 13)), uint8_t(((w >> 5) << 2) | ((w >> 9) & 3)),
               uint8_t(((w >> 2) & 7) | (w << 3)), 255};
        return true;
    }
    default:
        return false;
    }
}

ColorRGBA accessToFloat(const ColorRGBA32& c) {
    return ColorRGBA{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// Clamps to 0..1 and rounds to the nearest level: 0.5 with 31 levels gives 15.5 + 0.5, stored as
// 16.
uint32_t accessUnitToLevels(float f, float levels) {
    const float clamped = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    return uint32_t(clamped * levels + 0.5f);
}

// True for the formats setImagePixel writes.
bool accessWriteDirect(uint8_t* p, TextureFormat format, const ColorRGBA& colour) {
    const ColorRGBA32 c = ColorRGBA32::fromColor(colour);
    switch (format) {
    case kTextureFormatA8:
        p[0] = c.a;
        return true;
    case kTextureFormatR8G8B8:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        return true;
    case kTextureFormatR8G8B8A8:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
        return true;
    case kTextureFormatA8R8G8B8:
        p[0] = c.a;
        p[1] = c.r;
        p[2] = c.g;
        p[3] = c.b;
        return true;
    case kTextureFormatR5G6B5: {
        // Quantised from the float colour and not from the bytes in c, so each channel is rounded
        // once. White gives 31 << 11 | 63 << 5 | 31 = 0xFFFF.
        const uint32_t w = accessUnitToLevels(colour.r, 31) << 11 | accessUnitToLevels(colour.g, 63) << 5 |
                           accessUnitToLevels(colour.b, 31);
        p[0] = uint8_t(w);
        p[1] = uint8_t(w >> 8);
        return true;
    }
    default:
        return false;
    }
}

// Expects w and h of at least 1, which both callers check beforehand. The report names one axis: x
// when x is at fault, otherwise y.
bool accessRectangleInside(int32_t width, int32_t height, int32_t x, int32_t y, int32_t w, int32_t h) {
    char text[160];
    if (x < 0 || y < 0) {
        std::snprintf(text, sizeof(text), "Pixel rectangle starts outside the image: %d", x < 0 ? x : y);
        VIREO_REPORT_ERROR(text);
        return false;
    }
    // The sums are made in 64 bits because a large start plus a large count could overflow 32 bits
    // and appear to fit.
    if (int64_t(x) + w > width || int64_t(y) + h > height) {
        const bool across = int64_t(x) + w > width;
        std::snprintf(text, sizeof(text), "Pixel rectangle runs past the image: start %d, count %d, size %d",
                      across ? x : y, across ? w : h, across ? width : height);
        VIREO_REPORT_ERROR(text);
        return false;
    }
    return true;
}

// Decodes every block the rectangle touches into a scratch image of four bytes per pixel, then
// copies the wanted part out as floats. The rectangle must already be known to lie inside the
// image.
void accessReadDxtRectangle(const uint8_t* data, int32_t width, TextureFormat format, int32_t x, int32_t y,
                            int32_t w, int32_t h, ColorRGBA* out) {
    // The scratch covers whole blocks, counted from the block holding the first pixel. With x = 3
    // and w = 2 the rectangle straddles two blocks: (3 + 2 + 3) & ~3 = 8 columns. With x = 5 and w
    // = 2 one block is enough: (1 + 2 + 3) & ~3 = 4.
    const int32_t columns = ((x & 3) + w + 3) & ~3;
    const int32_t rows = ((y & 3) + h + 3) & ~3;
    const size_t pixels = size_t(columns) * size_t(rows);
    uint8_t stackScratch[kAccessStackScratchPixels * 4];
    std::vector<uint8_t> heapScratch;
    uint8_t* scratch = stackScratch;
    if (pixels >= size_t(kAccessStackScratchPixels)) {
        heapScratch.resize(pixels * 4);
        scratch = heapScratch.data();
    }
    // One block row per call, because the rectangle's blocks are contiguous only along a row; the
    // next block row starts a full image width of blocks further on.
    for (int32_t k = 0; k < rows / 4; ++k)
        decompressDxtImage(format, columns, 4, accessDxtBlock(data, width, format, x / 4, y / 4 + k), columns,
                           4, scratch + size_t(k) * 4 * size_t(columns) * 4);
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) {
            // The scratch starts at a block corner, so the position inside the first block, (x &
            // 3, y & 3), is added back.
            const uint8_t* p = scratch + (size_t((y & 3) + j) * size_t(columns) + size_t((x & 3) + i)) * 4;
            out[size_t(j) * size_t(w) + size_t(i)] = accessToFloat(ColorRGBA32{p[0], p[1], p[2], p[3]});
        }
}

} // namespace

// A size below 1 gives 0 in both modes, so callers must reject empty images themselves before
// using the result as an index.
int32_t wrapPixelCoordinate(int32_t c, int32_t size, bool clamp) {
    if (c >= 0 && c < size)
        return c;
    if (clamp)
        return (size < 1 || c < 0) ? 0 : size - 1;
    if (size <= 0)
        return 0;
    // The remainder of a negative number is negative in C++, so c is first raised by enough whole
    // sizes to be positive. With size 4, c = -5 gains (1 + 1) * 4 = 8 and becomes 3; c = -4
    // becomes 4, which the remainder below turns into 0.
    if (c < 0)
        c += int32_t((1 - int64_t(c) / size) * size);
    return c % size;
}

ColorRGBA32 getImagePixel(const uint8_t* data, int32_t width, int32_t height, TextureFormat format,
                          bool clamp, int32_t x, int32_t y) {
    if (data == nullptr || width <= 0 || height <= 0) {
        VIREO_REPORT_ERROR("Pixel read from an empty image");
        return kAccessWhiteBytes;
    }
    x = wrapPixelCoordinate(x, width, clamp);
    y = wrapPixelCoordinate(y, height, clamp);
    ColorRGBA32 pixel{};
    if (accessReadDirect(data, width, format, x, y, pixel))
        return pixel;
    if (accessIsDxt(format)) {
        // A single DXT pixel costs the decoding of its whole 4 x 4 block, and nothing is kept
        // between calls; getImagePixels decodes each touched block once for a whole rectangle.
        uint8_t block[4 * 4 * 4];
        decompressDxtImage(format, 4, 4, accessDxtBlock(data, width, format, x / 4, y / 4), 4, 4, block);
        const uint8_t* p = block + (size_t(y & 3) * 4 + size_t(x & 3)) * 4;
        return ColorRGBA32{p[0], p[1], p[2], p[3]};
    }
    VIREO_REPORT_ERROR(isCompressedTextureFormat(format)
                           ? "Pixel reads are not supported for this compressed format"
                           : "Pixel reads are not supported for this format");
    return kAccessWhiteBytes;
}

void setImagePixel(ImageView& view, int32_t x, int32_t y, bool clamp, const ColorRGBA& colour) {
    if (view.data == nullptr) {
        VIREO_REPORT_ERROR("Pixel write to an empty image");
        return;
    }
    x = wrapPixelCoordinate(x, view.width, clamp);
    y = wrapPixelCoordinate(y, view.height, clamp);
    // Rows are found through the view's own pitch, unlike the raw memory functions here, which
    // derive the row size from the width and format.
    uint8_t* p = view.data + ptrdiff_t(y) * view.pitch + ptrdiff_t(x) * bytesPerPixel(view.format);
    if (!accessWriteDirect(p, view.format, colour))
        VIREO_REPORT_ERROR("Pixel writes are not supported for this format");
}

bool getImagePixels(const uint8_t* data, int32_t width, int32_t height, TextureFormat format, int32_t x,
                    int32_t y, int32_t w, int32_t h, ColorRGBA* out) {
    if (w < 1 || h < 1) {
        VIREO_REPORT_ERROR("Pixel rectangle is empty");
        return false;
    }
    // The rectangle is checked first, so a bad one is reported even when a pointer is null; a null
    // pointer alone gives false without a report.
    if (!accessRectangleInside(width, height, x, y, w, h) || data == nullptr || out == nullptr)
        return false;
    ColorRGBA32 probe{};
    // The first pixel is read as a probe of whether the format is directly readable. The two 4-bit
    // formats are kept out, so they end at the unsupported report although getImagePixel reads
    // them.
    if (format != kTextureFormatA4R4G4B4 && format != kTextureFormatR4G4B4A4 &&
        accessReadDirect(data, width, format, x, y, probe)) {
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) {
                accessReadDirect(data, width, format, x + i, y + j, probe);
                out[size_t(j) * size_t(w) + size_t(i)] = accessToFloat(probe);
            }
        return true;
    }
    if (accessIsDxt(format)) {
        accessReadDxtRectangle(data, width, format, x, y, w, h, out);
        return true;
    }
    VIREO_REPORT_ERROR("Pixel reads are not supported for this format");
    return false;
}

bool setImagePixels(uint8_t* data, int32_t width, int32_t height, TextureFormat format, int32_t x, int32_t y,
                    int32_t w, int32_t h, int32_t colourCount, const ColorRGBA* colours) {
    if (isCompressedTextureFormat(format)) {
        VIREO_REPORT_ERROR("Pixel writes are not supported for compressed formats");
        return false;
    }
    if (w <= 0 || h < 1) {
        VIREO_REPORT_ERROR("Pixel rectangle is empty");
        return false;
    }
    // The 64-bit product is tested first, so that the 32-bit w * h after it cannot overflow.
    // Surplus colours are allowed and ignored.
    if (int64_t(w) * h > INT32_MAX || colourCount < w * h) {
        VIREO_REPORT_ERROR("Too few colours for the pixel rectangle");
        return false;
    }
    if (!accessRectangleInside(width, height, x, y, w, h) || data == nullptr || colours == nullptr)
        return false;
    uint8_t scratch[4];
    // A trial write into scratch finds an unsupported format before the image is touched.
    // colours[0] exists by now: the pointer is not null and the count is at least w * h.
    if (!accessWriteDirect(scratch, format, colours[0])) {
        VIREO_REPORT_ERROR("Pixel writes are not supported for this format");
        return false;
    }
    const int32_t bpp = bytesPerPixel(format);
    const size_t rowBytes = size_t(rowBytesForFormat(width, format));
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i)
            accessWriteDirect(data + size_t(y + j) * rowBytes + size_t(x + i) * size_t(bpp), format,
                              colours[size_t(j) * size_t(w) + size_t(i)]);
    return true;
}

ColorRGBA sampleImageBilinear(const uint8_t* data, int32_t width, int32_t height, TextureFormat format,
                              bool clamp, float u, float v) {
    const bool direct = format == kTextureFormatA8R8G8B8 || format == kTextureFormatR8G8B8A8 ||
                        format == kTextureFormatB8G8R8A8 || format == kTextureFormatR8G8B8 ||
                        format == kTextureFormatA8;
    if (data == nullptr || width <= 0 || height <= 0 || (!direct && !accessIsDxt(format))) {
        VIREO_REPORT_ERROR("Bilinear samples are not supported for this image");
        return kAccessWhite;
    }
    // Texel k sits at position k, not k + 0.5. With width 4, u = 0.5 gives position 2.0 and so
    // texel 2 alone, while u = 1 gives index 4, which becomes texel 0 when repeated and texel 3
    // when clamped.
    const float px = u * float(width), py = v * float(height);
    const float fx0 = std::floor(px), fy0 = std::floor(py);
    const int32_t ix = int32_t(fx0), iy = int32_t(fy0);
    const float fx = px - fx0, fy = py - fy0;
    ColorRGBA s[4];
    // When all four texels lie inside the image they are read as one 2 x 2 rectangle, which
    // decodes each touched block once. At the edges each texel is wrapped and decoded separately.
    if (accessIsDxt(format) && ix >= 0 && iy >= 0 && ix + 1 < width && iy + 1 < height) {
        getImagePixels(data, width, height, format, ix, iy, 2, 2, s);
    } else {
        for (int k = 0; k < 4; ++k) {
            // Bit 0 of k steps across and bit 1 steps down, the same row by row order
            // getImagePixels writes, so the blend below serves both paths.
            const int32_t sx = wrapPixelCoordinate(ix + (k & 1), width, clamp);
            const int32_t sy = wrapPixelCoordinate(iy + (k >> 1), height, clamp);
            ColorRGBA32 c{};
            if (direct)
                accessReadDirect(data, width, format, sx, sy, c);
            else
                c = getImagePixel(data, width, height, format, clamp, sx, sy);
            s[k] = accessToFloat(c);
        }
    }
    auto mix = [&](float a, float b, float c, float d) {
        const float top = a * (1 - fx) + b * fx, bottom = c * (1 - fx) + d * fx;
        return top * (1 - fy) + bottom * fy;
    };
    return ColorRGBA{mix(s[0].r, s[1].r, s[2].r, s[3].r), mix(s[0].g, s[1].g, s[2].g, s[3].g),
                     mix(s[0].b, s[1].b, s[2].b, s[3].b), mix(s[0].a, s[1].a, s[2].a, s[3].a)};
}

// The branches meet at 1, where 1.055 - 0.055 equals the plain power, so values above 1 continue
// without a jump. Negative input gives 0.
float encodeSrgbValue(float x) {
    if (x <= 0.0f)
        return 0.0f;
    if (x <= 0.0031308f)
        return 12.92f * x;
    if (x <= 1.0f)
        return 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
    return std::pow(x, 1.0f / 2.4f);
}

} // namespace vireo
