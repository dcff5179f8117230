#pragma once
// Kernel 0x1700 (family 0x1700, variant 0): decodes a baseline sequential JPEG stream (8-bit samples,
// Huffman coding, up to two DC and two AC tables, restart intervals) into a tiled RGBA destination, or in
// probe mode reads only the frame's width and height.
//
// Images: 0 the destination (tiled RGBA; probe mode leaves it alone); 1 the Huffman lookup scratch (at
// least 512 KB: four tables of 65,536 two-byte entries, code length then symbol, indexed by the next 16
// stream bits, table class x 2 + identifier); 2 the table scratch (at least 2 KB: the quantisation tables);
// 3 the marker index scratch (at least 2 KB: 512 words, word 0 the count, then the stream offsets of the
// restart markers of the entropy-coded data). Parameter words: 0 the parameter pointer of the stream, 1 its
// length in bytes (bit 31 ignored), 2 the probe flag, 3 and 4 the parameter pointers of the 32-bit words
// that receive width and height in probe mode, 5 the second-stream flag of the embedded image. The kernel
// keeps its state from word 16 on.
//
// The job is split by block rows. With a restart interval, each work item decodes the restart intervals
// that cover its block rows, starting behind the recorded markers, and writes only the pixels of its own
// rows, so items never write the same pixels and any split gives the same image. Without restart markers,
// or with more markers than the index holds, only the item that starts at block row 0 decodes (all rows).
//
// Streams the decoder refuses (nothing written, probe reports nothing): no start-of-image marker, a frame
// that is not 8-bit with 1 or 3 components, sampling factors other than 1 and 2, a zero width or height,
// Huffman counts that leave the code space, table classes or identifiers above 1, quantisation table
// identifiers above 3, scan selectors of tables never defined, components the frame does not have,
// progressive, lossless or arithmetic-coded frames, and segments that run past the stream's end. The frame
// is clipped to the destination; data that ends early or breaks a code stops its restart interval there.

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelFamilyImageStream = 0x1700;
inline constexpr uint32_t kKernelDecodeImageStream = 0x1700;

// Parameter words of the kernel.
inline constexpr uint32_t kImageStreamData = 0;
inline constexpr uint32_t kImageStreamLength = 1;
inline constexpr uint32_t kImageStreamProbe = 2;
inline constexpr uint32_t kImageStreamWidthOut = 3;
inline constexpr uint32_t kImageStreamHeightOut = 4;
inline constexpr uint32_t kImageStreamSecond = 5;

// Images of the kernel and their least sizes in bytes.
inline constexpr uint32_t kImageStreamHuffmanImage = 1;
inline constexpr uint32_t kImageStreamTableImage = 2;
inline constexpr uint32_t kImageStreamMarkerImage = 3;
inline constexpr uint64_t kImageStreamHuffmanBytes = 4 * 65536 * 2;
inline constexpr uint64_t kImageStreamTableBytes = 2048;
inline constexpr uint64_t kImageStreamMarkerBytes = 2048;
// Restart marker offsets the index holds (word 0 is the count).
inline constexpr uint32_t kImageStreamMaxMarkers = 511;

void decodeImageStream(TexgenKernelCall* call);

// The decoder's inverse DCT of one block: dequantised coefficients in natural order (row x 8 + column,
// 16-byte aligned), of which those past zig-zag index `last` are 0, into 8 x 8 level-shifted samples,
// `stride` bytes apart. With `butterflies` the passes of more than one coefficient pair run the factored form
// the decoder uses, else every pass runs the sums of the weight matrix; the two give the same samples.
void inverseDctBlock(const int32_t* coefficients, uint32_t last, uint8_t* samples, uint32_t stride,
                     bool butterflies);

} // namespace vireo
