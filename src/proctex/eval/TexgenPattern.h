#pragma once
// The pattern node (kinds 8 and 9): its output is drawn from a tree of pattern nodes in the package blob, a
// quadtree that places at each visited cell an instance of a procedural shape or of one of the node's image
// inputs. The walk evaluates each cell's parameters with the expression interpreter and appends 64-byte
// draw records (PatternDrawRecord) to one bin per drawing code; full bins go into a ring of chunks that is
// drawn band by band by the band rasteriser kernels over the worker pool.
//
// The tree is outside bytes: every node offset must be 4-aligned with the node's words inside the blob, a
// walk nests at most kPatternMaxNesting nodes and kPatternMaxQuadDepth quad levels, repeat counts stop at
// kPatternMaxRepeat, an evaluation visits at most kPatternVisitBudget nodes, places at most
// kPatternDrawBudget instance copies (counted whether or not a copy covers a pixel) and its records cover at
// most kPatternPixelLayers times the output's pixels, and a wrapped instance is replicated only for the
// periods that meet the output (at most kPatternMaxCopies per axis). A tree that breaks a rule is walked as
// far as the rule allows, with one report per evaluation.
//
// With several workers a deep tree's subtrees are walked on worker slots, each slot keeping its records
// apart; the records then reach the bins in the single-thread walk's order, so the ring fills as it would
// on one thread. The band jobs of one band run in ring order and bands are disjoint strips of the output, so
// one worker and many give the same image.

#include "proctex/kernels/BandRasterKernels.h"

#include <cstdint>

namespace vireo {

struct TexgenInstance;
struct TexgenPackage;
struct TexgenEvalFrame;
struct TexgenEvalContext;

inline constexpr uint32_t kPatternMaxQuadDepth = 24;
inline constexpr uint32_t kPatternMaxNesting = 256;
inline constexpr uint32_t kPatternMaxRepeat = 4096;
inline constexpr uint32_t kPatternVisitBudget = 1u << 22;
inline constexpr uint32_t kPatternMaxCopies = 32;
// Instance copies one evaluation may place: as many as it may visit nodes, so that wrapped copies (up to
// kPatternMaxCopies squared a draw) cannot multiply the walk's work past its visit budget.
inline constexpr uint32_t kPatternDrawBudget = kPatternVisitBudget;
// The records of one evaluation may cover the output this many times over, counted in pixels.
inline constexpr uint64_t kPatternPixelLayers = 64;
inline constexpr uint32_t kPatternMaxRingEntries = 64;
inline constexpr uint32_t kPatternFirstChunkBytes = 64 * 1024;
inline constexpr uint32_t kPatternChunkBytes = 128 * 1024;
inline constexpr uint32_t kPatternChunkLog2Width = 8; // a chunk is a 256 x 512 image of bytes
inline constexpr uint32_t kPatternChunkLog2Height = 9;

// Pattern node kinds (the first byte's top three bits).
inline constexpr uint32_t kPatternQuad = 0;
inline constexpr uint32_t kPatternIfElse = 1;
inline constexpr uint32_t kPatternSelect = 2;
inline constexpr uint32_t kPatternRepeat = 3;

// Quad node fields.
inline constexpr uint8_t kQuadExtentsPresent = 0x10; // byte 0
inline constexpr uint8_t kQuadOneChild = 0x10;       // byte 2
inline constexpr uint8_t kQuadDrawsShape = 1;        // byte 2 bits 0-1
inline constexpr uint8_t kQuadDrawsImage = 2;
inline constexpr uint8_t kRepeatCountProgram = 0x10;  // byte 0 of a repeat node
inline constexpr uint32_t kPatternImageCode = 0x8000; // drawing codes of sub-images

// The random pairs of the pattern interpreters (multiplier, increment).
inline constexpr uint32_t kPatternSelectPair[2] = {0x41C64E6Du, 0x3039u};
inline constexpr uint32_t kPatternRepeatPair[2] = {0x000343FDu, 0x269EC3u};
inline constexpr uint32_t kPatternConditionPair[2] = {0x08088405u, 0x1u};
inline constexpr uint32_t kPatternRepeatStep[2] = {0x598232B9u, 0x38C5u};
// Per cell parameter slot: colour, position, offset, scale, rotation, shape value.
inline constexpr uint32_t kCellColourPair[2] = {0x4937573Bu, 0xC7C1u};
inline constexpr uint32_t kCellPositionPair[2] = {0x5AD7FCD1u, 0xC72Du};
inline constexpr uint32_t kCellOffsetPair[2] = {0x3E1BD4C1u, 0xC613u};
inline constexpr uint32_t kCellScalePair[2] = {0x4458B04Du, 0xC4EBu};
inline constexpr uint32_t kCellRotationPair[2] = {0x4A34F3F5u, 0xC3D3u};
inline constexpr uint32_t kCellShapePair[2] = {0x5FBCF1A6u, 0xC5D7u};
// The seed step of quad level k (child depth AND 15): multiplier kPatternLevelMultiplier + k x 0x1000 and
// increment kPatternLevelIncrement + 2 k (multipliers 1 mod 4, odd increments: full-period generators).
inline constexpr uint32_t kPatternLevelMultiplier = 0x9E3779B1u;
inline constexpr uint32_t kPatternLevelIncrement = 0x3C6EF373u;
inline constexpr uint32_t patternLevelMultiplier(uint32_t depth) {
    return kPatternLevelMultiplier + (depth & 15) * 0x1000u;
}
inline constexpr uint32_t patternLevelIncrement(uint32_t depth) {
    return kPatternLevelIncrement + 2 * (depth & 15);
}
// The colour defaults of a cell's colour slot.
inline constexpr float kCellColourDefault[4] = {1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr float kCellGreyDefault = 1.0f;

// The value slots the walk writes for the cell's programs.
inline constexpr uint32_t kGlobalCellX = 8;
inline constexpr uint32_t kGlobalCellY = 9;
inline constexpr uint32_t kGlobalCellIteration = 10;
inline constexpr uint32_t kGlobalCellSize = 11;
inline constexpr uint32_t kGlobalCellLevel = 12;
inline constexpr uint32_t kGlobalCellDepth = 13;

// The decoded parameters of a pattern node.
struct PatternNodeParams {
    bool colour;          // kind 9
    uint32_t wrap;        // bit 0 horizontally, bit 1 vertically
    bool startsFromInput; // input 0 is the starting image
    float background[4];
    float levelFactor;
    float intensity;
    uint32_t seed;
    uint32_t root;         // blob offset of the root pattern node (0: none)
    float window[4];       // x from, x to, y from, y to
    float clipWindow[4];   // the repeat period
    uint32_t inputCount;   // images the sampling operations read
    uint32_t inputsAt;     // blob offset of their node indices
    uint32_t pyramidCount; // images drawn as instances
    uint32_t pyramidsAt;
};

struct PatternCell {
    float x;
    float y;
    float iteration;
    float size;
    float level;
    int32_t depth;
    uint32_t seed;
    float weight;
    TexgenEvalContext* context;
    uint32_t slot;
};

// The sixteen words of one cell's parameters.
enum CellParamWord : uint32_t {
    kCellRed = 0, // red, green, blue, alpha (intensity)
    kCellAlpha = 3,
    kCellExtentX = 4,
    kCellExtentY = 5,
    kCellOffsetX = 6,
    kCellOffsetY = 7,
    kCellScaleX = 8,
    kCellScaleY = 9,
    kCellRotation = 10,
    kCellShape = 11,
    kCellPositionX = 12,
    kCellPositionY = 13,
    kCellSize = 14,
    kCellOne = 15,
};
struct CellParams {
    float words[16];
};

// The weight of the root level for level factor f and depth D: 1 for f = 0, 1 / (D + 1) for f = 1,
// (1 - f) / (1 - f^(D + 1)) otherwise, and 1 where that divides by 0 (f = -1 and odd D).
float patternRootWeight(float levelFactor, uint32_t depth);

// Reads a quad node's parameter stream (the node's words at node) into out; the seed word is read at the
// start and written back at the end. A stream that leaves the blob gives the defaults from there on.
void evaluateCellParams(TexgenEvalContext* context, bool colour, const uint8_t* node, CellParams* out,
                        uint32_t* seed);

// Writes a 32-bit fill value over all pixels of an image.
void fillImage(TexgenImage* image, uint32_t value);

// The evaluator of node kinds 8 and 9.
TexgenImage* evaluatePatternNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame);

} // namespace vireo
