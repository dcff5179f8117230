#pragma once
// The image import node (kinds 32 and 33): brings a bitmap into the graph, either an image the host supplies
// for one of the package's image inputs (host image callbacks 9 and 10) or an image stored in the package,
// raw pixels or compressed streams. Whatever its layout, the bitmap becomes a working image (16-bit grey or
// 8-bit colour, tiled) of the node's output size through a fixed chain: repacking or in-place use,
// block decompression, import into the tiled layout, conversion of the working format, resampling of sides
// that are not powers of two and the final resize. A node without a usable source yields a cleared image.
//
// The host's pixels are read by kernel jobs on worker threads; every job has finished before callback 10
// tells the host that they are no longer read.

#include "proctex/eval/TexgenExpression.h"
#include "proctex/runtime/TexgenApi.h"

#include <cstdint>

namespace vireo {

struct TexgenInstance;
struct TexgenPackage;
struct TexgenEvalFrame;
struct TexgenImage;

// Embedded format codes (code byte 3 bits 0-5).
inline constexpr uint32_t kImportEmbeddedRaw = 0;
inline constexpr uint32_t kImportEmbeddedCompressed = 4;
// Header form 2 (code byte 2 bits 0-1): two compressed streams.
inline constexpr uint32_t kImportTwoStreams = 2;

// Code byte 2 bits of the node.
inline constexpr uint8_t kImportHeaderFormMask = 0x03;
inline constexpr uint8_t kImportSizeProgramBit = 0x04;
inline constexpr uint8_t kImportHostBit = 0x08;
inline constexpr uint8_t kImportRectBit = 0x10;

// The default source format code of each output class (grey 0, grey with a nibble, colour, colour with one).
inline constexpr uint8_t kImportDefaultFormats[4] = {12, 28, 0, 16};
// Byte 21 of the descriptor before the host is asked: the runtime filled it in.
inline constexpr uint8_t kImportDescriptorFilled = 1;

// The weights of the colour to grey conversion: equal thirds of 32768 for red, green and blue.
inline constexpr uint32_t kImportGreyWeights[4] = {10923, 10923, 10922, 0};

// The largest log2 side the affine resampling works on; larger images are resized to it first.
inline constexpr uint32_t kImportMaxResampleLog2 = 11;

struct ImageImportParams {
    NodeHeader header;
    uint8_t embeddedFormat; // code byte 3 bits 0-5
    uint8_t headerForm;     // code byte 2 bits 0-1
    bool host;              // code byte 2 bit 3
    const uint8_t* data;    // embedded: package base + the word, null for 0 (or outside the blob)
    uint32_t hostSlot;      // host: the word, a value slot of the global value area
    uintptr_t hostImage;    // host: the slot's input handle at decode time (the host image record)
    int32_t hostInput;      // host: the first package input at the slot, -1 when none
};

// Decodes the node's code: the header, the fields above, then the size (its program when byte 2 bit 2
// is set) and the rectangle after the word.
void decodeImageImportNode(TexgenPackage* package, const uint8_t* code, ImageImportParams* record);

TexgenImage* evaluateImageImportNode(TexgenInstance* instance, TexgenPackage* package,
                                     TexgenEvalFrame* frame);

// Probes a compressed stream for its width and height (one decoder job, run to its end); returns 2, or 0
// when the decoder's destination could not be created. Width and height stay 0 for a stream the decoder
// refuses.
int32_t decodeCompressedImage(TexgenInstance* instance, TexgenPackage* package, const uint8_t* data,
                              uint32_t length, uint32_t* width, uint32_t* height);
// Queues the decoding of a stream into the tiled colour destination; returns 2 (0 when the scratch images
// could not be had).
int32_t decodeCompressedImageInto(TexgenInstance* instance, TexgenPackage* package, const uint8_t* data,
                                  uint32_t length, uint32_t secondStream, TexgenImage* destination);

} // namespace vireo
