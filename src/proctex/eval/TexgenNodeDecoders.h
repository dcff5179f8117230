#pragma once
// The node parameter decoders: each node kind's code (kind, size byte, two flag bytes, its input
// references, then the parameter stream) decoded into one record through the parameter readers, and the
// narrowing of a node's run-time inputs by its decoded parameters.
//
// Decoder members, by the node kinds that use them (grey and colour form of a pair share one):
//   selector (blend 0/1), affine (transform 2/3), vector and float (grayscale 4/5), four bytes and two
//   words (channel merge 6/7: its four selector bytes), image or data reference (shape draw 10/11, image
//   import 32/33), colour (uniform colour 12/13), two inputs with a rectangle and a float (warp 14/15), two
//   inputs with a rectangle and weights (lighting 16/17), two words with a pair and two floats (angle warp
//   18/19, directional warp 24/25), a pair and one float (blur 20/21), a pair and two floats (directional
//   blur 22/23), a pair and a float (sharpen 26/27), three floats (HSL 28/29), five vectors (levels
//   30/31), single input with a pair, a float and a switch (normal map 34/35), data block (gradient map
//   36/37), program node (8/9: its reference lists, background, two floats and two windows). Two inputs
//   with a rectangle and two floats has no kind yet.

#include "proctex/eval/TexgenExpression.h"

#include <cstdint>

namespace vireo {

struct TexgenPackage;
struct TexgenDynamicInputs;

enum TexgenDecoderMember : uint8_t {
    kDecoderNone,
    kDecoderSwitch,                 // single input, pair, float, switch
    kDecoderFiveVectors,            // five vectors
    kDecoderThreeFloats,            // three floats
    kDecoderPairAndFloat,           // pair and float
    kDecoderTwoInputsRectTwoFloats, // two inputs, rectangle, two floats
    kDecoderPairTwoFloats,          // pair and two floats
    kDecoderPairOneFloat,           // pair and one float
    kDecoderTwoWordsPairTwoFloats,  // two words, pair and two floats
    kDecoderTwoInputsRectWeights,   // two inputs, rectangle, weights
    kDecoderTwoInputsRectFloat,     // two inputs, rectangle, float
    kDecoderImageReference,         // image or data reference
    kDecoderFourBytesTwoWords,      // four bytes and two words
    kDecoderVectorAndFloat,         // vector and float
    kDecoderAffine,                 // affine transform
    kDecoderSelector,               // selector with optional third input
    kDecoderDataBlock,              // data block
    kDecoderColor,                  // one colour (uniform colour nodes)
    kDecoderProgram,                // program node: reference lists, vector, two floats, two 4-vectors
};

// Switch states of the switch member.
inline constexpr uint8_t kSwitchOn = 1;
inline constexpr uint8_t kSwitchTrue = 2;

// The decoded parameters of one node. The header comes first: a dynamic-input record keeps the first 20
// bytes (kind, decoded size byte, the owned byte, the flags byte and the rectangle).
struct TexgenDecodedNode {
    NodeHeader header;
    uint8_t member;
    uint8_t mode;        // the switch member's mode field (byte 2 bits 0-1); the selector's blend mode
    uint8_t recordFlags; // the switch member's flag bits: byte 2 bits 2-3 in bits 0-1, byte 3 bits 3-7
    uint8_t switchState; // kSwitchOn, kSwitchTrue
    uint32_t inputCount;
    uint32_t inputs[3];
    uint8_t hasRect; // the rectangle words of the header hold a rectangle read from the stream
    float floats[4]; // the float parameters in stream order (the first is the one narrowing looks at)
    float vectors[5][4];
    uint32_t words[4]; // blob offsets, 16-bit values, copied code bytes, an extra image node
    // Program nodes: the sampled and the referenced node lists (counts, and blob offsets of their indices).
    uint32_t listCounts[2];
    uint32_t listOffsets[2];
};

// Program nodes: recordFlags bit 0 when the output starts from an input image (the record's first input).
inline constexpr uint8_t kProgramStartsFromInput = 1;
// The default window and clip window (x from, x to, y from, y to), and the default background.
inline constexpr float kProgramWindowDefault[4] = {0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr float kProgramBackgroundDefault[4] = {0.0f, 0.0f, 0.0f, 0.0f};
static_assert(sizeof(NodeHeader) >= 20, "the dynamic-input record keeps the header's first 20 bytes");

// The defaults the readers fall back to (ours to choose).
inline constexpr float kLevelsDefaults[5] = {0.0f, 1.0f, 0.5f, 0.0f, 1.0f}; // in low/high, mid, out low/high
inline constexpr float kGrayscaleWeightDefaults[4] = {0.299f, 0.587f, 0.114f, 0.0f};
inline constexpr float kHighlightColorDefault[4] = {1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr float kShadowColorDefault[4] = {0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr float kShapeColorDefault[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// A selector weight at or above this keeps only the second input of a run-time selection.
inline constexpr float kSelectorUpperWeight = 1.0f;

// The transform layout (kinds 2 and 3), the one the package linker writes. Byte 2 bit 0: four 16-bit values
// follow the output size. Byte 3: bit 0 the output size's program, bit 1 filtering, bits 2-4 the matrix
// form (1 four constant floats, 2 a program of four, 3 two constant floats on the diagonal, any other the
// signed log2 scales of bytes 6 and 7, byte 3 bits 2 and 3 negating x and y), bits 5-7 the background
// colour's mode. Byte 4: bits 0-4 the pre-scale level (bit 4 set: an explicit level in bits 0-3; 30: a
// program after the output size gives it), bits 5-7 the offset form (1 two constant floats, 2 a program of
// two, 4-7 two 16-bit values, read as no offset). The input is at +8, the stream starts at +12.
inline constexpr uint8_t kTransformSizeProgram = 0x01;
inline constexpr uint8_t kTransformFiltering = 0x02;
inline constexpr uint32_t kTransformLevelProgram = 30;
inline constexpr uint32_t kTransformExplicitLevel = 0x10;
inline constexpr uint32_t kTransformLargestLevel = 15;

struct TexgenTransformParams {
    float matrix[4];
    float offset[2];
    bool filtering;
    bool explicitLevel;
    uint32_t level;
    float background[4]; // what the sampler writes outside the source: colour, or grey in all four lanes
};

// Reads the transform's output size (into header) and parameters: the matrix, the offset (a 2-vector
// parameter, or for offset forms 4-7 two signed 16-bit log2 values: 2^n, 1 / 2^-n for negative n) and the
// background colour (mode byte 3 bits 5-7; a grey node reads one float, a colour node a colour parameter;
// transparent black by default).
void texgenDecodeTransform(TexgenEvalContext* context, const uint8_t* code, NodeHeader* header,
                           TexgenTransformParams* params);

// The member that decodes a node kind (kDecoderNone above 37).
TexgenDecoderMember texgenDecoderOf(uint32_t kind);

// Decodes the node's code against the context (programs run there, the stream is read inside its blob).
// The record is cleared first; a stream that ends early leaves the rest at the readers' defaults.
void texgenDecodeNode(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* record);

// The active inputs of a run-time selection after decoding: the record's inputs are the node's fixed list;
// a first float of exactly 0.0 (the two-input members) or a selector weight at or below 0 keeps only the
// first, and a selector weight at or above kSelectorUpperWeight keeps only the second when byte 3 bits 0-1
// are 0 and the blend mode is 7, or 0 on a grey kind. Returns the count written to active.
uint32_t texgenNarrowInputs(const uint8_t* code, const TexgenDecodedNode& record, uint32_t fixedCount,
                            const uint32_t* fixed, uint32_t* active);

// The runtime's hook: decodes a dynamic node against the look-ahead context and narrows its record's
// active inputs (already the fixed list), keeping the decoded header in the record.
void texgenDecodeDynamicInputs(TexgenPackage* package, uint32_t node, TexgenDynamicInputs* record);

} // namespace vireo
