#pragma once
// The render state of one pattern node evaluation: the decoded parameters, the window mapping, the image
// pyramids, the bins the walk fills and the ring of full chunks that the band jobs draw. Shared by the walk
// (TexgenPatternWalk.cpp) and the bins and band jobs (TexgenPatternBins.cpp).

#include "proctex/eval/TexgenPattern.h"

#include <cstdint>

namespace vireo {

struct TexgenSampler;
struct PatternSplitWalk;
struct PatternRecordSink;

// One bin: the chunk the walk writes records into and the band-axis range of its records.
struct PatternBin {
    TexgenImage* chunk; // null: the bin was never opened
    uint8_t* write;
    uint8_t* start;
    uint8_t* end;
    int16_t minA; // 0x7FFF while empty
    int16_t maxA; // -0x8000 while empty
    uint32_t code;
};

// A full chunk waiting for its band jobs.
struct PatternRingEntry {
    TexgenImage* chunk;
    uint32_t bytes;
    uint32_t code;
    uint32_t firstBand;
    uint32_t endBand;
};

inline constexpr uint32_t kPatternShapeCodes = 2 * kPatternShapeCount;

struct PatternRenderState {
    TexgenInstance* instance;
    TexgenPackage* package;
    TexgenImage* output;
    PatternNodeParams params;
    float levelFactor;
    uint32_t splitDepth;
    // The window mapping: pixels per unit, their reciprocal, the negated window start, per axis.
    float pixelsPerUnit[2];
    float unitsPerPixel[2];
    float windowOffset[2];
    // Sampled images (the sampling operations' table) and drawn images (pyramids).
    TexgenSampler* samplers;
    uint32_t samplerCount;
    PatternPyramid* pyramids;
    TexgenImage** drawnSources; // the result image of each drawn input (no reference), for its pyramid
    uint32_t pyramidCount;
    uint32_t usedShapeMask;
    PatternBin shapeBins[kPatternShapeCodes];
    PatternBin* imageBins; // pyramidCount of them
    // The ring and the spare chunks.
    PatternRingEntry ring[kPatternMaxRingEntries];
    uint32_t ringCapacity;
    uint32_t ringCount;
    TexgenImage** spareChunks;
    uint32_t spareCount;
    uint32_t spareCapacity;
    uint32_t workers;
    // Checks of the tree.
    uint32_t visits;
    uint32_t draws;  // instance copies placed so far
    uint64_t pixels; // covered by the records written so far
    bool reported;
    // A walk split over worker slots: the split (null on the single-thread walk) and where this walk's
    // records go in place of the bins (null: the bins). A walk that keeps records reports nothing: it
    // notes in failed that the split walk must give way to the single-thread one.
    PatternSplitWalk* split;
    PatternRecordSink* sink;
    bool failed;
};

// ---- bins and band jobs (TexgenPatternBins.cpp) ----

// Sets the worker count and the ring for the output; false when memory ran out.
bool preparePatternState(PatternRenderState* state);
// Gives every bin the tree can draw into its first chunk; false when memory ran out.
bool openPatternBins(PatternRenderState* state);
// The bin of a drawing code (null for a code the tree cannot draw).
PatternBin* patternBinOf(PatternRenderState* state, uint32_t code);
// Moves a full bin into the ring and gives it a fresh chunk (drawing the ring when it fills).
void submitBin(PatternRenderState* state, PatternBin* bin);
// Submits every bin that holds records, rewinds the others and draws the ring.
void finishPatternBins(PatternRenderState* state);
// Returns every chunk (bins, ring and spares) to the image pool.
void releasePatternChunks(PatternRenderState* state);
// The tree depth (the deepest chain of quad nodes); builds the image pyramids and the used-shape mask.
uint32_t computePatternDepth(PatternRenderState* state, uint32_t root);
// Fills the pyramid of one drawn image from its level 0 (which holds a reference).
void buildMipPyramid(PatternRenderState* state, PatternPyramid* pyramid);
void releasePatternPyramids(PatternRenderState* state);
void setWindowMapping(PatternRenderState* state);
// Reports once per evaluation that the tree broke a rule.
void patternReport(PatternRenderState* state, const char* what);
// The node's words when the offset is 4-aligned and the words lie inside the blob; else null.
const uint8_t* patternNodeAt(const PatternRenderState* state, uint32_t offset, uint32_t words);

// ---- the walk (TexgenPatternWalk.cpp) ----

void walkPatternNode(PatternRenderState* state, uint32_t node, const PatternCell& cell, uint32_t nesting);
// Runs the walk from the root, then draws every bin. With more than one worker and a split depth, the
// subtrees at the split depth are walked on worker slots and their records are put into the bins in the
// order the single-thread walk puts them (the same image, byte for byte); a tree whose programs store
// variables after the first subtree was handed out, or that breaks a rule, is walked again on one thread.
void runPatternWalk(PatternRenderState* state, uint32_t root, const PatternCell& cell);
// The quad depth at which a tree of the depth is split over the worker slots: subtrees of at most five
// quad levels; 0 (no split) for one worker or a tree of five levels or fewer.
uint32_t patternSplitDepth(uint32_t workers, uint32_t depth);

} // namespace vireo
