#pragma once
// Polygon fill, kernel family 0x1800: variant 1 (grey) and variant 2 (RGBA) walk a list of drawing commands
// for every block and fill the polygons that touch it with solid colours, by the even-odd rule at pixel
// centres, without anti-aliasing.
//
// Images: slot 0 the destination only. Parameter words: 0 names the command list (an index into the job's
// parameter pointers), 1 the bytes the list may take from there (the package blob's end); the walk never
// reads past them. Commands are little-endian 32-bit words whose first word's low byte is the opcode:
//   0  16 bytes, skipped
//   1  a header word, a count n, n points of two floats: skipped
//   2  4 bytes, the fill colour: grey (level in bits 8-15) stored as (level x 257) >> 1; RGBA bits 8-31 the
//      red, green and blue bytes with alpha 255
//   3  a header word, a count n, n points (x, y as floats, 0..1 across the image): a filled polygon, closed
//      from its last point to its first
//   4  the end of the list
//   5  4 bytes, skipped
// An opcode above 5, or a command that does not fit in the bytes left, ends the walk. The colour starts as
// 0 in every byte for every block. Points are turned into 16.16 pixels by the scale 2^16 x side in single
// precision, truncated and held to the 32-bit range (not a number as 0). A pixel is inside when an odd
// number of edges cross its row's centre strictly left of its centre (an edge covers the centres from its
// lower end up to, but not including, its upper one).

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelFamilyPolygons = 0x1800;
inline constexpr uint32_t kPolygonTableEntries = 3;
// Parameter words.
inline constexpr uint32_t kPolygonListPointer = 0; // index into the job's parameter pointers
inline constexpr uint32_t kPolygonListBytes = 1;   // bytes from the list's start to the end of its data
// Opcodes of the command list.
inline constexpr uint8_t kPolygonOpSkip = 0;          // 16 bytes
inline constexpr uint8_t kPolygonOpPointsSkipped = 1; // header, count, points
inline constexpr uint8_t kPolygonOpColour = 2;        // 4 bytes
inline constexpr uint8_t kPolygonOpFill = 3;          // header, count, points
inline constexpr uint8_t kPolygonOpEnd = 4;
inline constexpr uint8_t kPolygonOpMarker = 5; // 4 bytes
inline constexpr uint32_t kPolygonSkipBytes = 16;
inline constexpr uint32_t kPolygonHeaderBytes = 8;
inline constexpr uint32_t kPolygonPointBytes = 8;

void fillPolygonsGrey(TexgenKernelCall* call);
void fillPolygonsColour(TexgenKernelCall* call);

} // namespace vireo
