// The bins, the chunk ring and the band jobs of the pattern node, the tree depth, the image pyramids and the
// window mapping.
//
// A full bin's chunk goes into the ring; when the ring is full (or the walk has ended) it is drawn: every
// band of the output is one strip of 16 pixels, the strips are shared out over the admitted workers, and
// each strip runs the band jobs of the ring's entries that reach it in ring order. Strips are disjoint, so
// the order in which workers take them changes nothing.

#include "core/log/Log.h"
#include "proctex/eval/TexgenImageOps.h"
#include "proctex/eval/TexgenPatternState.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"

#include <cstring>

namespace vireo {

namespace {

// Callers must have set the bin's chunk first. The range starts inverted (minA above maxA), so the
// first record that widens it sets both ends, and finishPatternBins can tell a bin that reached no
// pixels by maxA < minA.
void binReset(PatternBin* bin, uint32_t bytes) {
    bin->start = bin->chunk->pixels;
    bin->write = bin->start;
    bin->end = bin->start + bytes;
    bin->minA = 0x7FFF;
    bin->maxA = -0x8000;
}

// A chunk is a one-byte-per-pixel image used as a plain buffer for draw records. The spare kept
// last is handed out first, and memory is asked for only when no spare is left. Null means that
// the image or its pixels could not be had, and then nothing is left allocated.
TexgenImage* binNewChunk(PatternRenderState* state) {
    if (state->spareCount > 0) {
        return state->spareChunks[--state->spareCount];
    }
    TexgenImage* chunk =
        texgenImageCreate(state->instance, kPatternChunkLog2Width, kPatternChunkLog2Height, kTexFormatGrey8);
    if (chunk != nullptr && !texgenImageAllocatePixels(state->package, chunk)) {
        texgenImageRelease(state->package, chunk);
        return nullptr;
    }
    return chunk;
}

// Takes over the caller's hold on the chunk: it either moves into the spare list or is released,
// so the caller must not use it afterwards.
void binKeepSpare(PatternRenderState* state, TexgenImage* chunk) {
    if (state->spareCount < state->spareCapacity) {
        state->spareChunks[state->spareCount++] = chunk;
    } else {
        texgenImageRelease(state->package, chunk);
    }
}

// The first chunk of a bin is limited to kPatternFirstChunkBytes, while the ones that submitBin
// puts in later get kPatternChunkBytes. On failure the chunk stays null, which patternBinOf treats
// as a closed bin.
bool binOpen(PatternRenderState* state, PatternBin* bin, uint32_t code) {
    bin->code = code;
    bin->chunk = binNewChunk(state);
    if (bin->chunk == nullptr) {
        return false;
    }
    binReset(bin, kPatternFirstChunkBytes);
    return true;
}

// Bands cut the output along its width: 256 pixels give 256 / 16 = 16 bands. An output narrower
// than a strip still needs one band, since a count of 0 would draw nothing.
uint32_t binBandCount(const PatternRenderState* state) {
    const uint32_t width = 1u << state->output->log2Width;
    return width >= kBandRasterStripWidth ? width / kBandRasterStripWidth : 1;
}

// ---- band jobs ----

void runBandJob(const PatternRenderState* state, const PatternRingEntry& entry, uint32_t band) {
    TexgenKernelJob job;
    const bool colour = (state->output->format & kTexFormatSizeMask) == kTexFormatRgba8;
    const bool image = (entry.code & kPatternImageCode) != 0;
    // For an image entry the low bits of the code are a pyramid index, so they must not leak into
    // the kernel id. Only a shape entry passes its kBandRasterMaximum bits on.
    job.kernelId = kKernelFamilyBandRaster |
                   (image ? kBandRasterSubImage : (entry.code & kBandRasterMaximum)) |
                   (colour ? kBandRasterColour : 0);
    job.kernel = texgenLookupKernel(state->instance->kernelTables, job.kernelId);
    job.images[0] = state->output;
    // Image slots that this job has no use for point to the shared empty image, so that none holds
    // an indeterminate pointer.
    for (uint32_t i = 1; i < kKernelImageCount; ++i) {
        job.images[i] = texgenSharedEmptyImage();
    }
    // The records to draw lie between these two pointers; the second is one past the last byte
    // written.
    job.paramPointers[0] = entry.chunk->pixels;
    job.paramPointers[1] = entry.chunk->pixels + entry.bytes;
    job.params[0] = 0;
    job.params[1] = 1;
    // The strip's pixel columns, end exclusive: band 2 covers 32 up to 48.
    job.params[2] = band * kBandRasterStripWidth;
    job.params[3] = band * kBandRasterStripWidth + kBandRasterStripWidth;
    if (image) {
        PatternPyramid* pyramid = &state->pyramids[entry.code & ~kPatternImageCode];
        job.params[4] = pyramid->levelCount;
        job.params[5] = pyramid->mode ^ 1u;
        job.paramPointers[2] = pyramid;
        job.params[6] = 2;
    } else {
        // A shape code is the variant's low bit plus twice the shape index, as depthNoteDrawing
        // packs it, so code 7 is shape 3 with the bit set.
        job.params[4] = entry.code / 2;
    }
    TexgenKernelCall call;
    call.job = &job;
    call.phase = kPhaseSetup | kPhaseRange;
    job.kernel(&call);
}

// The work shared by all slices of one drawRing call. It lives on that function's stack and is
// read-only while the slices run.
struct BandSlice {
    const PatternRenderState* state;
    uint32_t bands;
    uint32_t slices;
};

void drawBandSlice(void* data, uint32_t slice) {
    const auto* work = static_cast<const BandSlice*>(data);
    const PatternRenderState* state = work->state;
    // Bands are dealt out in turn instead of in blocks: with 10 bands and 4 slices, slice 1 draws
    // bands 1, 5 and 9. Each band belongs to exactly one slice, so no two workers write the same
    // strip.
    for (uint32_t band = slice; band < work->bands; band += work->slices) {
        // Ring order must be kept within a band, because later entries are drawn over or combined
        // with the pixels that earlier ones left.
        for (uint32_t e = 0; e < state->ringCount; ++e) {
            const PatternRingEntry& entry = state->ring[e];
            if (band >= entry.firstBand && band < entry.endBand) {
                runBandJob(state, entry, band);
            }
        }
    }
}

// Draws every entry of the ring and keeps their chunks as spares.
void drawRing(PatternRenderState* state) {
    if (state->ringCount == 0) {
        return;
    }
    BandSlice work{state, binBandCount(state), 0};
    // No more slices than bands, since a slice beyond the last band would have nothing to draw.
    work.slices = state->workers < work.bands ? state->workers : work.bands;
    texgenRunSlices(state->package, drawBandSlice, &work, work.slices);
    // The chunks may be recycled only now that the slices have run, because the band jobs read
    // their records straight from the chunk pixels.
    for (uint32_t e = 0; e < state->ringCount; ++e) {
        binKeepSpare(state, state->ring[e].chunk);
    }
    state->ringCount = 0;
}

// Moves the bin's chunk into the ring and leaves the bin without one. The ring must have a free
// entry; submitBin and finishPatternBins ensure this by drawing the ring as soon as it is full.
void ringAdd(PatternRenderState* state, PatternBin* bin) {
    PatternRingEntry& entry = state->ring[state->ringCount++];
    entry.chunk = bin->chunk;
    entry.bytes = static_cast<uint32_t>(bin->write - bin->start);
    entry.code = bin->code;
    // Columns left of the output count as column 0. A range of -5 to 40 gives firstBand 0 and
    // endBand 40 / 16 + 1 = 3, thus bands 0, 1 and 2. An endBand past the output does no harm, as
    // drawBandSlice stops at the band count.
    entry.firstBand = static_cast<uint32_t>(bin->minA < 0 ? 0 : bin->minA) / kBandRasterStripWidth;
    entry.endBand = static_cast<uint32_t>(bin->maxA < 0 ? 0 : bin->maxA) / kBandRasterStripWidth + 1;
    bin->chunk = nullptr;
}

// ---- pyramids ----

// The average of the previous level's stored pixels under one pixel of the next level, for a level whose
// image is larger than its nominal size (every image keeps 16 x 16 pixels at least): both hold their
// nominal pixels as squares of 2^(image log2 - nominal log2) pixels.
void pyramidHalveStored(const TexgenImage* previous, const uint32_t* previousNominal, TexgenImage* level,
                        const uint32_t* nominal) {
    const bool colour = (level->format & kTexFormatSizeMask) == kTexFormatRgba8;
    // Each shift says how many stored pixels stand for one nominal pixel. A previous level of
    // nominal 8 stored as 16 has fx = 1, and the next one of nominal 4 stored as 16 has gx = 2.
    const uint32_t fx = previous->log2Width - previousNominal[0];
    const uint32_t fy = previous->log2Height - previousNominal[1];
    const uint32_t gx = level->log2Width - nominal[0];
    const uint32_t gy = level->log2Height - nominal[1];
    // An axis that has already shrunk to a single nominal pixel does not halve again, so only one
    // source pixel is taken along it and the average is over 2 or 1 pixels instead of 4.
    const uint32_t spanX = previousNominal[0] > nominal[0] ? 2 : 1;
    const uint32_t spanY = previousNominal[1] > nominal[1] ? 2 : 1;
    for (uint32_t y = 0; y < (1u << level->log2Height); ++y) {
        for (uint32_t x = 0; x < (1u << level->log2Width); ++x) {
            const uint32_t i = x >> gx;
            const uint32_t j = y >> gy;
            uint32_t sum[4] = {};
            for (uint32_t dy = 0; dy < spanY; ++dy) {
                for (uint32_t dx = 0; dx < spanX; ++dx) {
                    // With fx = 1 and gx = 2, column x = 9 lies in nominal pixel i = 2, which
                    // averages the previous nominal pixels 4 and 5, read at stored columns 8 and
                    // 10. One stored pixel per square is enough, because the whole square holds
                    // the same value.
                    const uint32_t sx = (i * spanX + dx) << fx;
                    const uint32_t sy = (j * spanY + dy) << fy;
                    const uint32_t at = tiledPixelIndex(sx, sy, previous->log2Width);
                    if (colour) {
                        for (int c = 0; c < 4; ++c) {
                            sum[c] += previous->pixels[4 * size_t(at) + c];
                        }
                    } else {
                        sum[0] += reinterpret_cast<const uint16_t*>(previous->pixels)[at];
                    }
                }
            }
            const uint32_t count = spanX * spanY;
            const uint32_t to = tiledPixelIndex(x, y, level->log2Width);
            if (colour) {
                for (int c = 0; c < 4; ++c) {
                    // Adding half the count rounds to nearest: four bytes summing to 10 give (10 +
                    // 2) / 4 = 3. Four bytes of 255 give 1022 / 4 = 255, so the result always
                    // fits.
                    level->pixels[4 * size_t(to) + c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
                }
            } else {
                reinterpret_cast<uint16_t*>(level->pixels)[to] =
                    static_cast<uint16_t>((sum[0] + count / 2) / count);
            }
        }
    }
}

// ---- depth ----

// The depths already worked out, by node offset: a tree shares subtrees freely, and each is measured once
// however many parents it has (an open-addressed table from the instance's allocator; without one every
// parent measures its children again, as far as the visit budget goes).
struct DepthMemo {
    TexgenInstance* instance = nullptr;
    uint32_t* slots = nullptr; // pairs (offset, depth); offset 0 marks a free slot (no node lies at 0)
    uint32_t capacity = 0;     // a power of two
    uint32_t used = 0;
};

constexpr uint32_t kDepthMemoFirstCapacity = 256;

// Valid node offsets are multiples of 4, so their two zero bits are dropped first. The multiplier
// is odd, which makes the product's low bits a permutation of the input's: 256 consecutive words
// fall into 256 different slots of the first table.
uint32_t depthMemoSlot(uint32_t offset, uint32_t capacity) {
    return ((offset >> 2) * 0x9E3779B1u) & (capacity - 1);
}

// Doubles the table and places each pair anew, because a slot depends on the capacity through the
// mask. When the allocation fails the old table stays untouched and usable.
bool depthMemoGrow(DepthMemo* memo) {
    const uint32_t capacity = memo->capacity == 0 ? kDepthMemoFirstCapacity : memo->capacity * 2;
    auto* slots = static_cast<uint32_t*>(texgenAllocate(memo->instance, 8ull * capacity, 16));
    if (slots == nullptr) {
        return false;
    }
    std::memset(slots, 0, 8ull * capacity);
    for (uint32_t i = 0; i < memo->capacity; ++i) {
        const uint32_t offset = memo->slots[2 * i];
        if (offset == 0) {
            continue;
        }
        uint32_t at = depthMemoSlot(offset, capacity);
        while (slots[2 * at] != 0) {
            at = (at + 1) & (capacity - 1);
        }
        slots[2 * at] = offset;
        slots[2 * at + 1] = memo->slots[2 * i + 1];
    }
    texgenFree(memo->instance, memo->slots);
    memo->slots = slots;
    memo->capacity = capacity;
    return true;
}

// Probes forward from the home slot until it meets the offset or a free slot. The offset must not
// be 0, since a free slot would then match and answer with depth 0; depthOfChildren skips zero
// children for their part.
bool depthMemoFind(const DepthMemo* memo, uint32_t offset, uint32_t* depth) {
    if (memo->capacity == 0) {
        return false;
    }
    for (uint32_t at = depthMemoSlot(offset, memo->capacity);; at = (at + 1) & (memo->capacity - 1)) {
        if (memo->slots[2 * at] == offset) {
            *depth = memo->slots[2 * at + 1];
            return true;
        }
        if (memo->slots[2 * at] == 0) {
            return false;
        }
    }
}

void depthMemoKeep(DepthMemo* memo, uint32_t offset, uint32_t depth) {
    // Kept at most half full, so that a search always meets a free slot.
    if (2 * (memo->used + 1) > memo->capacity && !depthMemoGrow(memo)) {
        return;
    }
    uint32_t at = depthMemoSlot(offset, memo->capacity);
    while (memo->slots[2 * at] != 0) {
        at = (at + 1) & (memo->capacity - 1);
    }
    memo->slots[2 * at] = offset;
    memo->slots[2 * at + 1] = depth;
    ++memo->used;
}

// The state of one depth computation. The visits count nodes that were really measured, so a
// subtree shared by many parents uses up the budget once as long as the memo holds it.
struct DepthWalk {
    PatternRenderState* state;
    uint32_t visits;
    DepthMemo memo;
};

uint32_t depthOf(DepthWalk& walk, uint32_t offset, uint32_t nesting);

// The children are consecutive 32-bit offsets starting at word first of the node, and 0 stands for
// an absent child. The caller must have checked with patternNodeAt that all these words lie inside
// the blob.
uint32_t depthOfChildren(DepthWalk& walk, const uint8_t* node, uint32_t first, uint32_t count,
                         uint32_t nesting) {
    uint32_t deepest = 0;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t child = 0;
        std::memcpy(&child, node + 4 * (first + k), 4);
        if (child != 0) {
            const uint32_t d = depthOf(walk, child, nesting + 1);
            deepest = d > deepest ? d : deepest;
        }
    }
    return deepest;
}

// Records what the tree draws while its depth is measured, so that openPatternBins opens bins only
// for shapes and images that occur. An index out of range is passed over and gets no bin.
void depthNoteDrawing(PatternRenderState* state, const uint8_t* node) {
    const uint32_t drawing = node[2] & 3;
    const uint32_t variant = node[2] >> 5;
    const uint32_t index = node[3];
    if (drawing == kQuadDrawsShape && index < kPatternShapeCount) {
        // One bit per shape code: shape 3 with an odd variant sets bit 1 + 2 * 3 = 7.
        state->usedShapeMask |= 1u << ((variant & 1) + 2 * index);
    } else if (drawing == kQuadDrawsImage && index < state->pyramidCount) {
        PatternPyramid* pyramid = &state->pyramids[index];
        // The pyramid is built at the first node that draws the image, and that node's variant
        // becomes its mode; later nodes find level 0 set and leave it alone. The extra reference
        // taken here is given back by releasePatternPyramids.
        if (pyramid->levels[0] == nullptr && state->drawnSources[index] != nullptr) {
            pyramid->levels[0] = state->drawnSources[index];
            texgenImageRetain(pyramid->levels[0]);
            pyramid->mode = variant;
            buildMipPyramid(state, pyramid);
        }
    }
}

// The depth below one node, not counting the memo's answers as visits.
uint32_t depthMeasure(DepthWalk& walk, uint32_t offset, uint32_t nesting) {
    PatternRenderState* state = walk.state;
    // One word is enough to read the kind. Each case then asks again for the node's full length
    // before it touches the children.
    const uint8_t* node = patternNodeAt(state, offset, 1);
    if (node == nullptr) {
        patternReport(state, "A pattern tree of a texture package names a node outside its blob");
        return 0;
    }
    switch (node[0] >> 5) {
    case kPatternQuad:
        if ((node = patternNodeAt(state, offset, 6)) == nullptr) {
            break;
        }
        depthNoteDrawing(state, node);
        // Only quads add a level; the other kinds pass on the deepest of their children. A quad
        // above an if-else above another quad thus has depth 2, or more if the lower quad has
        // quads below it.
        return 1 + depthOfChildren(walk, node, 2, (node[2] & kQuadOneChild) != 0 ? 1 : 4, nesting);
    case kPatternIfElse:
    case kPatternRepeat:
        if ((node = patternNodeAt(state, offset, 4)) == nullptr) {
            break;
        }
        return depthOfChildren(walk, node, 1, 2, nesting);
    case kPatternSelect:
        // The length depends on the node itself: two leading words plus node[3] children. The
        // count is read from the first word, which was checked above.
        if ((node = patternNodeAt(state, offset, 2u + node[3])) == nullptr) {
            break;
        }
        return depthOfChildren(walk, node, 2, node[3], nesting);
    default:
        return 0;
    }
    patternReport(state, "A pattern tree of a texture package names a node outside its blob");
    return 0;
}

// The memo is asked before the limits, so a known subtree costs neither a visit nor nesting. Past
// either limit the node counts as depth 0 and the walk goes on with its siblings; nesting is what
// ends the recursion when a tree loops back on itself.
uint32_t depthOf(DepthWalk& walk, uint32_t offset, uint32_t nesting) {
    uint32_t known = 0;
    if (depthMemoFind(&walk.memo, offset, &known)) {
        return known;
    }
    if (nesting >= kPatternMaxNesting) {
        patternReport(walk.state, "A pattern tree of a texture package is nested too deeply");
        return 0;
    }
    if (++walk.visits > kPatternVisitBudget) {
        patternReport(walk.state, "A pattern tree of a texture package has too many nodes to visit");
        return 0;
    }
    const uint32_t depth = depthMeasure(walk, offset, nesting);
    // A node on a cycle is nested too deeply before it returns, so only finished measures are kept.
    depthMemoKeep(&walk.memo, offset, depth);
    return depth;
}

} // namespace

// With a sink the message is dropped and only the failed flag is set. Without one the first
// message is logged and later ones are swallowed, so a broken tree gives one error per state and
// not one per node.
void patternReport(PatternRenderState* state, const char* what) {
    if (state->sink != nullptr) {
        state->failed = true;
        return;
    }
    if (!state->reported) {
        state->reported = true;
        VIREO_REPORT_ERROR(what);
    }
}

const uint8_t* patternNodeAt(const PatternRenderState* state, uint32_t offset, uint32_t words) {
    const TexgenPackageHeader& header = state->package->contextA.header;
    const size_t blobBytes = static_cast<size_t>(header.blobEnd - header.blobStart);
    // The end is computed in 64 bits: offset 0xFFFFFFF0 with 6 words would wrap to 8 in 32 bits
    // and pass the check. Offset 0 is refused because it means no node.
    if (offset == 0 || offset % 4 != 0 || uint64_t(offset) + 4ull * words > blobBytes) {
        return nullptr;
    }
    return header.blobStart + offset;
}

// Must run before openPatternBins, which sizes the spare list from the ring capacity. Two entries
// per worker, up to the cap: 4 workers ask for 8.
bool preparePatternState(PatternRenderState* state) {
    state->workers = texgenAdmittedWorkerCount(state->package);
    const uint32_t ring = 2 * state->workers;
    state->ringCapacity = ring < kPatternMaxRingEntries ? ring : kPatternMaxRingEntries;
    state->ringCount = 0;
    state->splitDepth = 0; // set once the tree's depth is known
    return true;
}

// Must follow computePatternDepth, which fills the shape mask and the first pyramid levels tested
// here. When it returns false some bins may already be open, so the caller has to run
// releasePatternChunks either way.
bool openPatternBins(PatternRenderState* state) {
    uint32_t bins = state->pyramidCount;
    for (uint32_t code = 0; code < kPatternShapeCodes; ++code) {
        bins += (state->usedShapeMask >> code) & 1;
    }
    // A chunk is in a bin, in the ring or among the spares, and new ones are made only when there
    // are no spares. This capacity therefore has a place for every chunk that can exist at once.
    state->spareCapacity = state->ringCapacity + bins + 1;
    state->spareChunks = static_cast<TexgenImage**>(
        texgenAllocate(state->instance, sizeof(TexgenImage*) * state->spareCapacity, 16));
    if (state->spareChunks == nullptr) {
        return false;
    }
    for (uint32_t code = 0; code < kPatternShapeCodes; ++code) {
        if (((state->usedShapeMask >> code) & 1) != 0 && !binOpen(state, &state->shapeBins[code], code)) {
            return false;
        }
    }
    for (uint32_t i = 0; i < state->pyramidCount; ++i) {
        if (state->pyramids[i].levels[0] != nullptr &&
            !binOpen(state, &state->imageBins[i], i | kPatternImageCode)) {
            return false;
        }
    }
    return true;
}

// Null for a code out of range, for a shape or image that the depth walk did not find, and for a
// bin that lost its chunk when memory ran out. Callers must check for it.
PatternBin* patternBinOf(PatternRenderState* state, uint32_t code) {
    PatternBin* bin = nullptr;
    if ((code & kPatternImageCode) != 0) {
        const uint32_t index = code & ~kPatternImageCode;
        bin = index < state->pyramidCount ? &state->imageBins[index] : nullptr;
    } else if (code < kPatternShapeCodes) {
        bin = &state->shapeBins[code];
    }
    return bin != nullptr && bin->chunk != nullptr ? bin : nullptr;
}

// Called when the bin's records have to go to the ring. Afterwards the bin has an empty chunk to
// write into, unless an error was reported, and the ring has room for at least one more entry.
void submitBin(PatternRenderState* state, PatternBin* bin) {
    ringAdd(state, bin);
    bin->chunk = binNewChunk(state);
    if (bin->chunk == nullptr) {
        // No memory for a fresh chunk: drawing the ring frees the chunks it holds.
        drawRing(state);
        // The chunk just added to the ring is now a spare, so this call takes one from the list
        // without needing memory.
        bin->chunk = binNewChunk(state);
    }
    if (bin->chunk != nullptr) {
        binReset(bin, kPatternChunkBytes);
    } else {
        patternReport(state, "A pattern node ran out of memory for its draw records");
    }
    if (state->ringCount == state->ringCapacity) {
        drawRing(state);
    }
}

// Sends the partly filled chunks to the ring, shapes in code order before images, and draws what
// is left. A bin without records, or whose records reach no column, keeps its chunk for
// releasePatternChunks.
void finishPatternBins(PatternRenderState* state) {
    auto finish = [state](PatternBin* bin) {
        if (bin->chunk == nullptr) {
            return;
        }
        if (bin->write > bin->start && bin->maxA >= bin->minA) {
            ringAdd(state, bin);
            if (state->ringCount == state->ringCapacity) {
                drawRing(state);
            }
        } else {
            bin->write = bin->start;
        }
    };
    for (PatternBin& bin : state->shapeBins) {
        finish(&bin);
    }
    for (uint32_t i = 0; i < state->pyramidCount; ++i) {
        finish(&state->imageBins[i]);
    }
    drawRing(state);
}

// Every chunk is held in one place only, so going through bins, ring and spares releases each one
// once. Also works after a failed openPatternBins, when the spare list may be null and some bins
// were never opened.
void releasePatternChunks(PatternRenderState* state) {
    for (PatternBin& bin : state->shapeBins) {
        texgenImageRelease(state->package, bin.chunk);
        bin.chunk = nullptr;
    }
    for (uint32_t i = 0; i < state->pyramidCount && state->imageBins != nullptr; ++i) {
        texgenImageRelease(state->package, state->imageBins[i].chunk);
        state->imageBins[i].chunk = nullptr;
    }
    for (uint32_t e = 0; e < state->ringCount; ++e) {
        texgenImageRelease(state->package, state->ring[e].chunk);
    }
    state->ringCount = 0;
    for (uint32_t i = 0; i < state->spareCount; ++i) {
        texgenImageRelease(state->package, state->spareChunks[i]);
    }
    state->spareCount = 0;
    texgenFree(state->instance, state->spareChunks);
    state->spareChunks = nullptr;
}

// Returns the largest number of quads on a path from the root. As a side effect it marks the
// shapes in use and builds the pyramids, so it has to run before the bins are opened. The memo
// lives only for this call.
uint32_t computePatternDepth(PatternRenderState* state, uint32_t root) {
    DepthWalk walk{state, 0, DepthMemo{}};
    walk.memo.instance = state->instance;
    const uint32_t depth = depthOf(walk, root, 0);
    if (walk.memo.slots != nullptr) {
        texgenFree(state->instance, walk.memo.slots);
    }
    // The pyramids' halving jobs finish before the band jobs read them.
    finishKernelJobs(state->package);
    return depth;
}

// Level 0 must be set. If a level cannot be made the pyramid just ends early: levelCount is the
// index of the last good level, and 0 means that only the base image is there.
void buildMipPyramid(PatternRenderState* state, PatternPyramid* pyramid) {
    TexgenImage* base = pyramid->levels[0];
    const uint32_t w = base->log2Width;
    const uint32_t h = base->log2Height;
    const uint32_t larger = w > h ? w : h;
    const uint32_t count = larger < kPatternPyramidLevels - 1 ? larger : kPatternPyramidLevels - 1;
    uint32_t previousNominal[2] = {w, h};
    pyramid->levelCount = 0;
    for (uint32_t level = 1; level <= count; ++level) {
        // The nominal size halves per level down to one pixel, while the stored size stops at the
        // minimum. A 64 x 32 base has level 2 at nominal 16 x 8 but stored as 16 x 16.
        const uint32_t nominal[2] = {w > level ? w - level : 0, h > level ? h - level : 0};
        const uint32_t stored[2] = {nominal[0] > kLog2MinImageSize ? nominal[0] : kLog2MinImageSize,
                                    nominal[1] > kLog2MinImageSize ? nominal[1] : kLog2MinImageSize};
        TexgenImage* image = texgenImageCreate(state->instance, stored[0], stored[1], base->format);
        if (image == nullptr || !texgenImageAllocatePixels(state->package, image)) {
            texgenImageRelease(state->package, image);
            return;
        }
        TexgenImage* previous = pyramid->levels[level - 1];
        bool filled = false;
        if (stored[0] == nominal[0] && stored[1] == nominal[1]) {
            filled = resizeImageInto(state->package, image, previous, kResizeClampBoth | kResizeAlways);
        } else {
            // The halving below reads the previous level's pixels directly, so a resize job still
            // filling them must be finished first.
            finishKernelJobs(state->package);
            pyramidHalveStored(previous, previousNominal, image, nominal);
            filled = true;
        }
        if (!filled) {
            texgenImageRelease(state->package, image);
            return;
        }
        pyramid->levels[level] = image;
        pyramid->levelCount = level;
        previousNominal[0] = nominal[0];
        previousNominal[1] = nominal[1];
    }
}

// Levels are filled from 0 without gaps, so the first null ends the list. An image that no node
// drew has no level 0 and is passed over.
void releasePatternPyramids(PatternRenderState* state) {
    for (uint32_t i = 0; i < state->pyramidCount && state->pyramids != nullptr; ++i) {
        for (TexgenImage*& level : state->pyramids[i].levels) {
            if (level == nullptr) {
                break;
            }
            texgenImageRelease(state->package, level);
            level = nullptr;
        }
    }
}

// A position p maps to pixel (p + windowOffset) * pixelsPerUnit. With 256 pixels and a window from
// 0.25 to 0.75 the scale is 512 and the offset -0.25, so p = 0.5 lands on pixel 128, the middle.
void setWindowMapping(PatternRenderState* state) {
    const float sides[2] = {static_cast<float>(1u << state->output->log2Width),
                            static_cast<float>(1u << state->output->log2Height)};
    for (int axis = 0; axis < 2; ++axis) {
        const float from = state->params.window[2 * axis];
        const float to = state->params.window[2 * axis + 1];
        state->pixelsPerUnit[axis] = sides[axis] / (to - from);
        state->unitsPerPixel[axis] = (to - from) / sides[axis];
        state->windowOffset[axis] = -from;
    }
}

} // namespace vireo
