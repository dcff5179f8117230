// Float and half-float surfaces: element reads and writes through Imath's half, the byte-aligned packed
// converters, float-to-float conversions, bilinear scaling and fills.

#include "gfx/images/FloatPixelSurface.h"

#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/log/Log.h"
#include "gfx/images/PixelConverter.h"

namespace vireo {

namespace {

// ---- layouts ----

bool floatIsElementLayout(const PixelFormatDescriptor& f) {
    // True for full-float and half layouts alike. convertFloatPixels uses it to turn away a
    // surface that is neither packed nor made of elements, and the fill uses it to leave packed
    // surfaces untouched.
    return (f.layout & (kPixelFloatChannels | kPixelHalfChannels)) != 0;
}
bool floatIsHalf(const PixelFormatDescriptor& f) {
    return (f.layout & kPixelHalfChannels) != 0;
}
bool floatIsIntensity(const PixelFormatDescriptor& f) {
    return (f.layout & kPixelIntensityOnly) != 0;
}

// The element index of each channel (kPixelChannelBlue..Alpha), -1 when absent.
struct FloatElements {
    int index[4];
    int32_t elementBytes;
    int32_t pixelBytes;
    bool half;
    bool intensity;
};

FloatElements floatElementsOf(const PixelFormatDescriptor& f) {
    FloatElements e{};
    const uint32_t masks[4] = {f.blueMask, f.greenMask, f.redMask, f.alphaMask};
    // In an element layout the position of a mask's highest bit is the element number, not a bit
    // position within the pixel. A mask of 4 gives element 2, which lies 4 bytes into a half pixel
    // and 8 bytes into a float pixel.
    for (int ch = 0; ch < 4; ++ch)
        e.index[ch] = masks[ch] != 0 ? highestSetBit(masks[ch]) : -1;
    e.half = floatIsHalf(f);
    e.intensity = floatIsIntensity(f);
    e.elementBytes = e.half ? 2 : 4;
    e.pixelBytes = pixelBytesPerPixel(f);
    return e;
}

// The channel must be present: an index of -1 would address the bytes before the pixel. Callers
// test the index first or go through floatReadOrOne.
float floatRead(const uint8_t* pixel, const FloatElements& e, int channel) {
    const uint8_t* at = pixel + e.index[channel] * e.elementBytes;
    if (e.half) {
        uint16_t bits;
        // Copying through memcpy keeps the read valid at any address, since a row pointer plus
        // pitch need not be aligned for a 2- or 4-byte type. The writes and floatLoad do the same.
        std::memcpy(&bits, at, 2);
        Imath::half h;
        h.setBits(bits);
        return float(h);
    }
    float value;
    std::memcpy(&value, at, 4);
    return value;
}

// A present channel's value, or 1.0 for an absent one.
float floatReadOrOne(const uint8_t* pixel, const FloatElements& e, int channel) {
    return e.index[channel] >= 0 ? floatRead(pixel, e, channel) : 1.0f;
}

// Writing an absent channel does nothing, so converters can pass colour and alpha without first
// checking what the destination holds. For a half surface the value is rounded to the nearest half
// here.
void floatWrite(uint8_t* pixel, const FloatElements& e, int channel, float value) {
    if (e.index[channel] < 0)
        return;
    uint8_t* at = pixel + e.index[channel] * e.elementBytes;
    if (e.half) {
        const uint16_t bits = Imath::half(value).bits();
        std::memcpy(at, &bits, 2);
    } else {
        std::memcpy(at, &value, 4);
    }
}

// Takes red, green, blue in that order, while the channel slots elsewhere in this code run blue,
// green, red, alpha. Swapping arguments would compile and give the wrong weights.
float floatLuminance(float red, float green, float blue) {
    return blue * kLuminanceWeightBlue + green * kLuminanceWeightGreen + red * kLuminanceWeightRed;
}

// The four byte-aligned packed layouts that convert directly.
bool floatIsByteAligned(const PixelFormatDescriptor& f) {
    static const PixelFormatDescriptor layouts[4] = {
        makePixelFormatDescriptor(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kPixelPackedMasks),
        makePixelFormatDescriptor(32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF, kPixelPackedMasks),
        makePixelFormatDescriptor(24, 0xFF0000, 0xFF00, 0xFF, 0, kPixelPackedMasks),
        makeIntensityPixelFormatDescriptor(8, 0xFF, 0, kPixelPackedMasks),
    };
    for (const PixelFormatDescriptor& layout : layouts)
        if (pixelFormatsEqual(layout, f))
            return true;
    return false;
}

// The meeting point for packed layouts without a direct converter. It has to stay equal to an
// entry in floatIsByteAligned's list, because the temporaries made with it are handed straight to
// the byte converters.
PixelFormatDescriptor floatArgb8888() {
    return makePixelFormatDescriptor(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kPixelPackedMasks);
}

// The byte offset of each channel of a byte-aligned packed layout, -1 when absent.
struct FloatByteOffsets {
    int offset[4];
    int32_t pixelBytes;
    bool intensity;
};

// Valid for masks that cover exactly one whole byte: 0xFF0000 has its highest bit at 23, and 23 /
// 8 gives byte 2. A narrower mask such as 0x7E0 would yield 10 / 8 = 1, and that whole byte would
// then be taken for the channel.
FloatByteOffsets floatByteOffsetsOf(const PixelFormatDescriptor& f) {
    FloatByteOffsets o{};
    // An intensity layout leaves the red and green bytes of its descriptor undescribed: go by the masks.
    const uint32_t masks[4] = {f.blueMask, f.greenMask, f.redMask, f.alphaMask};
    for (int ch = 0; ch < 4; ++ch)
        o.offset[ch] = masks[ch] != 0 ? highestSetBit(masks[ch]) / 8 : -1;
    o.pixelBytes = pixelBytesPerPixel(f);
    o.intensity = floatIsIntensity(f);
    return o;
}

// The overlapping region of two surfaces, walked row by row with each side's own pitch.
template <typename PixelFunction>
void floatWalkOverlap(PixelSurface& destination, const PixelSurface& source, int32_t destinationPixelBytes,
                      int32_t sourcePixelBytes, PixelFunction&& convertPixel) {
    // No scaling happens in this walk. Where the sizes differ, the top-left region common to both
    // is converted and destination pixels beyond it keep their contents; a zero or negative size
    // gives no iterations.
    if (destination.data == nullptr || source.data == nullptr)
        return;
    const int32_t width = std::min(destination.width, source.width);
    const int32_t height = std::min(destination.height, source.height);
    for (int32_t y = 0; y < height; ++y) {
        // The row number is widened before the multiplication so that the offset of a late row in
        // a large surface is computed in pointer width. The pixel step is separate from the pitch,
        // so padding at the end of a row is never touched.
        uint8_t* out = destination.data + ptrdiff_t(y) * destination.pitch;
        const uint8_t* in = source.data + ptrdiff_t(y) * source.pitch;
        for (int32_t x = 0; x < width; ++x, out += destinationPixelBytes, in += sourcePixelBytes)
            convertPixel(out, in);
    }
}

// A temporary surface owned by one call.
struct FloatTemporarySurface {
    PixelSurface surface{};
    FloatTemporarySurface(int32_t width, int32_t height, const PixelFormatDescriptor& format) {
        allocatePixelSurface(surface, width, height, format);
    }
    ~FloatTemporarySurface() { delete[] surface.data; }
    // Copying is disabled because two copies would hold the same data pointer and both would
    // delete it.
    FloatTemporarySurface(const FloatTemporarySurface&) = delete;
    FloatTemporarySurface& operator=(const FloatTemporarySurface&) = delete;
};

void floatReportCannotScale() {
    VIREO_REPORT_ERROR("Float pixel surface: the layout cannot be scaled");
}
void floatReportLayoutsDiffer() {
    VIREO_REPORT_ERROR("Float pixel surface: the layouts of the two surfaces differ");
}

// ---- bytes and elements ----

void floatConvertBytesToElements(PixelSurface& destination, const PixelSurface& source) {
    const FloatByteOffsets in = floatByteOffsetsOf(source.format);
    const FloatElements out = floatElementsOf(destination.format);
    floatWalkOverlap(destination, source, out.pixelBytes, in.pixelBytes,
                     [&](uint8_t* to, const uint8_t* from) {
                         uint8_t bytes[4];
                         // A channel the source does not hold reads as full; an L8 source holds only its
                         // blue slot.
                         for (int ch = 0; ch < 4; ++ch)
                             bytes[ch] = in.offset[ch] >= 0 ? from[in.offset[ch]] : 0xFF;
                         const float alpha = float(bytes[kPixelChannelAlpha]) * kByteToUnit;
                         // An intensity destination keeps its single brightness value in the blue
                         // slot, so the three colours are merged into one luminance there. The
                         // alpha write has no effect when the layout lacks alpha.
                         if (out.intensity) {
                             floatWrite(to, out, kPixelChannelBlue,
                                        floatLuminance(float(bytes[kPixelChannelRed]) * kByteToUnit,
                                                       float(bytes[kPixelChannelGreen]) * kByteToUnit,
                                                       float(bytes[kPixelChannelBlue]) * kByteToUnit));
                             floatWrite(to, out, kPixelChannelAlpha, alpha);
                             return;
                         }
                         for (int ch = 0; ch < 3; ++ch)
                             floatWrite(to, out, ch, float(bytes[ch]) * kByteToUnit);
                         floatWrite(to, out, kPixelChannelAlpha, alpha);
                     });
}

void floatConvertElementsToBytes(PixelSurface& destination, const PixelSurface& source) {
    const FloatElements in = floatElementsOf(source.format);
    const FloatByteOffsets out = floatByteOffsetsOf(destination.format);
    floatWalkOverlap(
        destination, source, out.pixelBytes, in.pixelBytes, [&](uint8_t* to, const uint8_t* from) {
            // Starting from 0xFF makes channels the source lacks come out full, so a source
            // without alpha becomes opaque.
            uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
            // The brightness of an intensity source sits in the blue slot and is spread over all
            // three colours, giving grey.
            if (in.intensity) {
                if (in.index[kPixelChannelBlue] >= 0)
                    bytes[kPixelChannelBlue] = bytes[kPixelChannelGreen] = bytes[kPixelChannelRed] =
                        floatChannelToByte(floatRead(from, in, kPixelChannelBlue));
            } else {
                for (int ch = 0; ch < 3; ++ch)
                    if (in.index[ch] >= 0)
                        bytes[ch] = floatChannelToByte(floatRead(from, in, ch));
            }
            if (in.index[kPixelChannelAlpha] >= 0)
                bytes[kPixelChannelAlpha] = floatChannelToByte(floatRead(from, in, kPixelChannelAlpha));
            // Only the destination's own slots are written: an L8 destination has its blue slot only.
            for (int ch = 0; ch < 4; ++ch)
                if (out.offset[ch] >= 0)
                    to[out.offset[ch]] = bytes[ch];
        });
}

// ---- elements and elements ----

void floatConvertElements(PixelSurface& destination, const PixelSurface& source) {
    const FloatElements in = floatElementsOf(source.format);
    const FloatElements out = floatElementsOf(destination.format);
    // Half to half can copy the raw bits, which keeps values exactly, NaN patterns included, and
    // skips two conversions per channel. It needs both sides to agree on intensity, since
    // otherwise a luminance must be computed or spread.
    const bool copyHalfBits = in.half && out.half && in.intensity == out.intensity;
    floatWalkOverlap(destination, source, out.pixelBytes, in.pixelBytes,
                     [&](uint8_t* to, const uint8_t* from) {
                         if (copyHalfBits) {
                             for (int ch = 0; ch < 4; ++ch) {
                                 if (out.index[ch] < 0)
                                     continue;
                                 // The copying path bypasses floatWrite, so the 1.0 for a missing
                                 // source channel has to be supplied as half bits, 0x3C00.
                                 const uint16_t one = Imath::half(1.0f).bits();
                                 if (in.index[ch] >= 0)
                                     std::memcpy(to + out.index[ch] * 2, from + in.index[ch] * 2, 2);
                                 else
                                     std::memcpy(to + out.index[ch] * 2, &one, 2);
                             }
                             return;
                         }
                         const float alpha = floatReadOrOne(from, in, kPixelChannelAlpha);
                         // Three cases remain: the same kind of layout on both sides goes channel
                         // by channel (blue slot alone for intensity), colour to intensity is
                         // reduced to a luminance, and intensity to colour repeats the one value
                         // in all three slots.
                         if (in.intensity == out.intensity) {
                             for (int ch = 0; ch < 3; ++ch)
                                 if (!in.intensity || ch == kPixelChannelBlue)
                                     floatWrite(to, out, ch, floatReadOrOne(from, in, ch));
                         } else if (out.intensity) {
                             floatWrite(to, out, kPixelChannelBlue,
                                        floatLuminance(floatReadOrOne(from, in, kPixelChannelRed),
                                                       floatReadOrOne(from, in, kPixelChannelGreen),
                                                       floatReadOrOne(from, in, kPixelChannelBlue)));
                         } else {
                             const float luminance = floatReadOrOne(from, in, kPixelChannelBlue);
                             for (int ch = 0; ch < 3; ++ch)
                                 floatWrite(to, out, ch, luminance);
                         }
                         floatWrite(to, out, kPixelChannelAlpha, alpha);
                     });
}

// ---- scaling ----

float floatLoad(const uint8_t* row, int32_t pixel, int element) {
    float value;
    std::memcpy(&value, row + ptrdiff_t(pixel) * 16 + element * 4, 4);
    return value;
}

// One row of four-float pixels; the right neighbour of the last column is the last column itself.
void floatScaleRow(uint8_t* out, const uint8_t* row, const uint8_t* next, int32_t count, int32_t lastColumn,
                   const PixelAxisMapping& across, float fy) {
    // Positions are 16.16 fixed point: the high half picks the source column, the low half is the
    // weight of its right neighbour. With x = 0x18000, column 1 and column 2 count half each, as
    // 0x8000 / 65536 = 0.5.
    uint32_t x = across.start;
    for (int32_t k = 0; k < count; ++k, x += across.step, out += 16) {
        // Both clamps keep reads inside the row when the stepping reaches or passes the last
        // column. There i and right are the same pixel, so the blend returns its value whatever fx
        // is.
        const int32_t i = std::min(int32_t(x >> 16), lastColumn);
        const int32_t right = std::min(i + 1, lastColumn);
        const float fx = float(x & 0xFFFF) / 65536.0f;
        for (int e = 0; e < 4; ++e) {
            // The blend runs across in both rows first and then down between the two results.
            // Elements are treated alike, without regard to which channel they are; that works
            // because source and destination share one layout.
            const float top = floatLoad(row, i, e) * (1.0f - fx) + floatLoad(row, right, e) * fx;
            const float bottom = floatLoad(next, i, e) * (1.0f - fx) + floatLoad(next, right, e) * fx;
            const float value = top * (1.0f - fy) + bottom * fy;
            std::memcpy(out + e * 4, &value, 4);
        }
    }
}

// ---- the convertFloatPixels cases ----

bool floatWantsScaling(const PixelSurface& destination, const PixelSurface& source, int32_t scaleMode) {
    const bool sizesDiffer = destination.width != source.width || destination.height != source.height;
    return sizesDiffer && (scaleMode == kPixelScaleNearest || scaleMode == kPixelScaleFiltered);
}

// The scaler requires equal layouts on both sides, so the source is first converted at its own
// size into the destination's layout and then scaled. Half is refused before anything is
// allocated.
void floatConvertPackedScaled(PixelSurface& destination, const PixelSurface& source) {
    if (floatIsHalf(destination.format)) {
        floatReportCannotScale();
        return;
    }
    FloatTemporarySurface converted(source.width, source.height, destination.format);
    if (converted.surface.data == nullptr)
        return;
    convertPackedToFloatPixels(source, converted.surface);
    scaleFloatPixelsBilinear(destination, converted.surface);
}

// The mirror order: scaling comes first, in the source's float layout and at the destination's
// size, and conversion to packed comes last. The blend therefore works on unrounded floats rather
// than on bytes.
void floatConvertToPackedScaled(PixelSurface& destination, const PixelSurface& source) {
    if (floatIsHalf(source.format)) {
        floatReportCannotScale();
        return;
    }
    FloatTemporarySurface scaled(destination.width, destination.height, source.format);
    if (scaled.surface.data == nullptr)
        return;
    scaleFloatPixelsBilinear(scaled.surface, source);
    convertFloatToPackedPixels(destination, scaled.surface);
}

// Without scaling, any mix of float and half is converted here. With scaling, just the
// float-to-float case goes on, and the scaler then checks that the two layouts are equal.
void floatConvertBetweenElementLayouts(PixelSurface& destination, const PixelSurface& source, bool scale) {
    const bool sourceHalf = floatIsHalf(source.format), destinationHalf = floatIsHalf(destination.format);
    if (!scale) {
        floatConvertElements(destination, source);
        return;
    }
    // These branches merely choose the report; nothing is written in either. Two equal half
    // layouts are reported as not scalable, any other pair involving half as differing.
    if (sourceHalf && destinationHalf && pixelFormatsEqual(source.format, destination.format))
        floatReportCannotScale();
    else if (sourceHalf || destinationHalf)
        floatReportLayoutsDiffer();
    else
        scaleFloatPixelsBilinear(destination, source);
}

} // namespace

uint8_t floatChannelToByte(float value) {
    // The test is written as a negation because comparisons with NaN are false: "value <= 0" would
    // let NaN through to the integer cast, where the result is undefined.
    if (!(value > 0.0f)) // also NaN
        return 0;
    // Catching 1.0 and above, infinity included, before the arithmetic keeps the cast within
    // range. What remains lies strictly between 0 and 1.
    if (value >= 1.0f)
        return 0xFF;
    return uint8_t(int32_t(value * kUnitToByte + kByteRounding));
}

// Takes the source first and the destination second, the reverse of the other converters here.
// Source constness catches some swapped calls, but not those where both surfaces are mutable.
void convertPackedToFloatPixels(const PixelSurface& source, PixelSurface& destination) {
    if (floatIsByteAligned(source.format)) {
        floatConvertBytesToElements(destination, source);
        return;
    }
    // Other packed layouts take two steps, unpacking into a temporary of the source's size and
    // then going to elements. If the temporary has no data, the destination is left unchanged.
    FloatTemporarySurface bytes(source.width, source.height, floatArgb8888());
    if (bytes.surface.data == nullptr)
        return;
    convertPixels(bytes.surface, source, kPixelScaleNone);
    floatConvertBytesToElements(destination, bytes.surface);
}

void convertFloatToPackedPixels(PixelSurface& destination, const PixelSurface& source) {
    if (floatIsByteAligned(destination.format)) {
        floatConvertElementsToBytes(destination, source);
        return;
    }
    // The reverse two steps: elements to bytes in a temporary of the destination's size, then
    // convertPixels packs them into the final layout. Channels are thus already clamped to 0..255
    // before packing.
    FloatTemporarySurface bytes(destination.width, destination.height, floatArgb8888());
    if (bytes.surface.data == nullptr)
        return;
    floatConvertElementsToBytes(bytes.surface, source);
    convertPixels(destination, bytes.surface, kPixelScaleNone);
}

// This and the other named converters below rely on the descriptors alone and don't check that the
// surfaces match the name. The packed side must be byte-aligned here; convertPackedToFloatPixels
// and convertFloatToPackedPixels are the entries that accept other packed layouts.
void convertBytesToFloat(PixelSurface& destination, const PixelSurface& source) {
    floatConvertBytesToElements(destination, source);
}
void convertBytesToHalf(PixelSurface& destination, const PixelSurface& source) {
    floatConvertBytesToElements(destination, source);
}
void convertHalfToBytes(PixelSurface& destination, const PixelSurface& source) {
    floatConvertElementsToBytes(destination, source);
}
void convertFloatToBytes(PixelSurface& destination, const PixelSurface& source) {
    floatConvertElementsToBytes(destination, source);
}
void convertHalfToHalf(PixelSurface& destination, const PixelSurface& source) {
    floatConvertElements(destination, source);
}
void convertHalfToFloat(PixelSurface& destination, const PixelSurface& source) {
    floatConvertElements(destination, source);
}
void convertFloatToHalf(PixelSurface& destination, const PixelSurface& source) {
    floatConvertElements(destination, source);
}
void convertFloatToFloat(PixelSurface& destination, const PixelSurface& source) {
    floatConvertElements(destination, source);
}

void scaleFloatPixelsBilinear(PixelSurface& destination, const PixelSurface& source) {
    if (!pixelFormatsEqual(destination.format, source.format)) {
        floatReportLayoutsDiffer();
        return;
    }
    // Half is excluded, and 128 bits means four floats of 32 bits, the 16-byte pixel that
    // floatLoad and floatScaleRow step by. A narrower float layout would make them read and write
    // past its pixels.
    if (floatIsHalf(source.format) || !(source.format.layout & kPixelFloatChannels) ||
        pixelBitsPerPixel(source.format) != 128) {
        floatReportCannotScale();
        return;
    }
    // A source size of zero would make the last row or column -1 in the clamps below, so empty
    // surfaces leave before the axes are mapped.
    if (destination.data == nullptr || source.data == nullptr || destination.width <= 0 ||
        destination.height <= 0 || source.width <= 0 || source.height <= 0)
        return;
    const PixelAxisMapping across = mapPixelAxis(source.width, destination.width, true);
    const PixelAxisMapping down = mapPixelAxis(source.height, destination.height, true);
    uint32_t y = down.start;
    for (int32_t j = 0; j < destination.height; ++j, y += down.step) {
        // Rows use the same 16.16 scheme as columns. With y = 0x24000 the row is 2, the next is 3
        // and the weight is 0x4000 / 65536 = 0.25, so three quarters of row 2 mix with one quarter
        // of row 3. At the bottom edge both are the last row.
        const int32_t row = std::min(int32_t(y >> 16), source.height - 1);
        const int32_t next = std::min(row + 1, source.height - 1);
        floatScaleRow(destination.data + ptrdiff_t(j) * destination.pitch,
                      source.data + ptrdiff_t(row) * source.pitch,
                      source.data + ptrdiff_t(next) * source.pitch, destination.width, source.width - 1,
                      across, float(y & 0xFFFF) / 65536.0f);
    }
}

// Sorts the pair by packed or element layout and picks the route. The packed flag is tested first,
// so a descriptor carrying it is handled as packed. A layout of neither kind returns silently,
// with nothing written.
void convertFloatPixels(PixelSurface& destination, const PixelSurface& source, int32_t scaleMode) {
    const bool sourcePacked = (source.format.layout & kPixelPackedMasks) != 0;
    const bool destinationPacked = (destination.format.layout & kPixelPackedMasks) != 0;
    if ((!sourcePacked && !floatIsElementLayout(source.format)) ||
        (!destinationPacked && !floatIsElementLayout(destination.format)))
        return;
    if (destination.data == nullptr || source.data == nullptr || destination.width <= 0 ||
        destination.height <= 0 || source.width <= 0 || source.height <= 0)
        return;
    const bool scale = floatWantsScaling(destination, source, scaleMode);
    // Two packed surfaces involve no floats, so they go to convertPixels with the caller's scale
    // mode unchanged.
    if (sourcePacked && destinationPacked)
        convertPixels(destination, source, scaleMode);
    else if (sourcePacked)
        scale ? floatConvertPackedScaled(destination, source)
              : convertPackedToFloatPixels(source, destination);
    else if (destinationPacked)
        scale ? floatConvertToPackedScaled(destination, source)
              : convertFloatToPackedPixels(destination, source);
    else
        floatConvertBetweenElementLayouts(destination, source, scale);
}

// The colour bytes come in red, green, blue, alpha order and are moved into the blue-first channel
// slots below. The surface's pixels are overwritten in the selected channels; the others keep
// their values.
void fillFloatPixelSurface(PixelSurface& surface, const uint8_t colour[4], uint32_t channels) {
    if (!floatIsElementLayout(surface.format) || surface.data == nullptr || surface.width <= 0 ||
        surface.height <= 0)
        return;
    const FloatElements e = floatElementsOf(surface.format);
    // The values as the surface stores them (a half surface's luminance from the halves' own values).
    auto stored = [&](float value) { return e.half ? float(Imath::half(value)) : value; };
    float values[4];
    values[kPixelChannelRed] = stored(float(colour[0]) * kByteToUnit);
    values[kPixelChannelGreen] = stored(float(colour[1]) * kByteToUnit);
    values[kPixelChannelBlue] = stored(float(colour[2]) * kByteToUnit);
    values[kPixelChannelAlpha] = stored(float(colour[3]) * kByteToUnit);
    // Has to follow the assignments above, because it reads all three colours and then replaces
    // the blue slot with their luminance.
    if (e.intensity)
        values[kPixelChannelBlue] =
            floatLuminance(values[kPixelChannelRed], values[kPixelChannelGreen], values[kPixelChannelBlue]);
    bool write[4] = {false, false, false, false};
    // The channel set is compared for equality rather than tested bit by bit, so a value with any
    // further bit set selects nothing and the fill changes no pixel.
    if (channels == kPixelFillColour || channels == (kPixelFillColour | kPixelFillAlpha)) {
        write[kPixelChannelBlue] = true;
        // For an intensity surface the brightness goes through the blue slot alone; red and green
        // are switched off.
        write[kPixelChannelGreen] = write[kPixelChannelRed] = !e.intensity;
    }
    if (channels == kPixelFillAlpha || channels == (kPixelFillColour | kPixelFillAlpha))
        write[kPixelChannelAlpha] = true;
    for (int32_t y = 0; y < surface.height; ++y) {
        uint8_t* pixel = surface.data + ptrdiff_t(y) * surface.pitch;
        for (int32_t x = 0; x < surface.width; ++x, pixel += e.pixelBytes)
            for (int ch = 0; ch < 4; ++ch)
                if (write[ch])
                    floatWrite(pixel, e, ch, values[ch]);
    }
}

} // namespace vireo
