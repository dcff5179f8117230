#pragma once
// The pixel converter's state for one conversion: the channel moves between two packed layouts and the
// row routine chosen for them. convertPixels (PixelFormat.h) makes one per call; the filters and fills use
// the same channel moves.

#include <cstdint>

#include "gfx/images/PixelFormat.h"

namespace vireo {

// The luminance weights of red, green and blue, shared by the byte table and the float surfaces. They sum
// a little over 1 so that white keeps luminance 255 after the table's truncation.
inline constexpr float kLuminanceWeightRed = 0.299f;
inline constexpr float kLuminanceWeightGreen = 0.587f;
inline constexpr float kLuminanceWeightBlue = 0.118f;

// Moving a channel from a pixel value v gives ((v >> rightShift) << leftShift) & mask.
struct ChannelTransfer {
    int32_t leftShift;
    int32_t rightShift;
    uint32_t mask;
};

// Aligns the channels at their most significant bit; all zero when either mask is 0.
ChannelTransfer makeChannelTransfer(uint32_t sourceMask, uint32_t destinationMask);
// The move of a channel to and from 8 bits (used by filtering); an empty mask gives shifts 0, 32 and mask 0.
ChannelTransfer makeByteChannelTransfer(uint32_t mask);

inline uint32_t applyChannelTransfer(const ChannelTransfer& transfer, uint32_t value) {
    return ((value >> transfer.rightShift) << transfer.leftShift) & transfer.mask;
}
// A channel of v brought to 8 bits by a byte transfer; an absent channel unpacks as 0 (no shift by 32).
inline uint32_t unpackByteChannel(const ChannelTransfer& transfer, uint32_t value) {
    if (transfer.mask == 0)
        return 0;
    return ((value >> transfer.rightShift) << transfer.leftShift) & 0xFF;
}
// An 8-bit value put back into its channel; nothing for an absent channel.
inline uint32_t packByteChannel(const ChannelTransfer& transfer, uint32_t value) {
    if (transfer.mask == 0)
        return 0;
    return ((value >> transfer.leftShift) << transfer.rightShift) & transfer.mask;
}

// The luminance of three 8-bit channels through the table (built on first use).
uint32_t luminanceOfBytes(uint32_t red, uint32_t green, uint32_t blue);

// Where a scaled walk samples the source along one axis: position k is start + k x step, 16.16 fixed
// point. Nearest sampling takes pixel centres; filtered minifying centres the steps, filtered magnifying
// puts the first and last samples on the first and last pixels.
struct PixelAxisMapping {
    uint32_t start;
    uint32_t step;
};
PixelAxisMapping mapPixelAxis(int32_t sourceSize, int32_t destinationSize, bool filtered);

// A destination column's filter weights, made once for all the rows of a filtered scale by the row walk
// where a row function reads them (the converter's own layout).
struct PixelFilterColumn;

// One destination row. Source pixel k is taken at (xStart + k * xStep) >> 16.
struct PixelRowJob {
    uint8_t* destination;
    const uint8_t* source;
    const uint8_t* nextSource; // the row below, for filtering (the same row at the last row)
    int32_t count;
    uint32_t xStart;    // fixed point with 16 fraction bits
    uint32_t xStep;     // fixed point with 16 fraction bits
    uint32_t yFraction; // the fractional 16 bits of the source row position
    // Column k's filter weights, or null (each row function then works them out).
    const PixelFilterColumn* columns;
};

// Bits of PixelConverter::mode.
inline constexpr uint32_t kPixelConvertScale = 1;
inline constexpr uint32_t kPixelConvertLayouts = 2;
inline constexpr uint32_t kPixelConvertFilter = 4;

struct PixelConverter {
    using RowFunction = void (*)(const PixelConverter& converter, const PixelRowJob& job);

    ChannelTransfer red{}, green{}, blue{}, alpha{};
    ChannelTransfer luminanceTransfer{};
    uint32_t alphaFill = 0;
    PixelFormatDescriptor destinationFormat{};
    PixelFormatDescriptor sourceFormat{};
    uint32_t mode = 0;
    // The last column a filter may read (its right neighbour is clamped to it).
    int32_t sourceLastColumn = 0;
    RowFunction rowFunction = nullptr;

    // Chooses the row function; leaves none for layouts over 32 bits per pixel or without a size.
    void prepare(const PixelFormatDescriptor& destination, const PixelFormatDescriptor& source,
                 uint32_t mode);
};

} // namespace vireo
