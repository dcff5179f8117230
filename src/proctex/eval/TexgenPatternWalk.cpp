// The pattern node's evaluator, its tree walk, the cell parameter interpreter and the draw-record writer.

#include "core/containers/NumericHelpers.h"
#include "core/log/Log.h"
#include "proctex/eval/TexgenExpression.h"
#include "proctex/eval/TexgenFilterEvaluators.h"
#include "proctex/eval/TexgenImageOps.h"
#include "proctex/eval/TexgenNodeDecoders.h"
#include "proctex/eval/TexgenPatternState.h"
#include "proctex/runtime/TexgenEvalFrame.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// The copy through memcpy needs no alignment. The index counts four-byte words and is not checked
// here, so the caller must first have had the node's full length confirmed by patternNodeAt.
uint32_t walkWord(const uint8_t* node, uint32_t index) {
    uint32_t word = 0;
    std::memcpy(&word, node + 4 * index, 4);
    return word;
}

uint32_t walkBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// ---- cell parameters ----

// The parameter stream of one quad node, read inside the blob.
struct CellStream {
    // A null read position marks a stream that is spent or broken, and nothing sets it back. The
    // seed is the quad's own word, shared by pointer, so whatever the programs leave in it is also
    // where the seeds of the quad's children start from.
    TexgenEvalContext* context;
    const uint8_t* at;
    uint32_t* seed;
    uint32_t generator; // carried from one slot's program to the next
};

bool cellStreamTake(CellStream& stream, uint32_t bytes, const uint8_t** out) {
    const uint8_t* end = stream.context->header.blobEnd;
    // Compares the bytes that remain instead of forming at + bytes, which could point past the
    // blob. The null test has to come first, as the subtraction means nothing for a null position.
    if (stream.at == nullptr || stream.at > end || static_cast<size_t>(end - stream.at) < bytes) {
        stream.at = nullptr; // every later slot takes its default
        return false;
    }
    *out = stream.at;
    stream.at += bytes;
    return true;
}

// One slot: the defaults, count constant floats, or the top count entries of its program (deeper first).
void cellReadSlot(CellStream& stream, uint32_t mode, uint32_t count, const float* defaults,
                  const uint32_t* pair, float* out) {
    // The defaults go in first, so a failed read or a program that leaves too few entries needs no
    // further handling.
    std::memcpy(out, defaults, 4 * count);
    const uint8_t* words = nullptr;
    if (mode == kParamConstant) {
        if (cellStreamTake(stream, 4 * count, &words)) {
            std::memcpy(out, words, 4 * count);
        }
    } else if (mode == kParamProgram) {
        // A program slot takes four bytes of the stream, the program's offset, however many values
        // it yields. The stream therefore stays in step even when the program's result is refused
        // below.
        if (!cellStreamTake(stream, 4, &words)) {
            return;
        }
        uint32_t offset = 0;
        std::memcpy(&offset, words, 4);
        const int32_t depth = texgenRunProgramSeeded(stream.context, offset, pair[0], pair[1], stream.seed,
                                                     &stream.generator, true);
        // Takes the top entries in stack order: with a count of 4 and a depth of 6, entries 2 to 5
        // are copied. A shallower stack changes nothing, so a slot is never filled in part.
        if (depth >= static_cast<int32_t>(count)) {
            std::memcpy(out, &stream.context->stack[depth - static_cast<int32_t>(count)], 4 * count);
        }
    }
}

// ---- the draw-record writer ----

// The pixels [first, last] whose centres lie in [low, high] along one axis of side pixels; false when none.
bool instancePixelRange(double low, double high, int32_t side, int32_t* first, int32_t* last) {
    // A pixel's centre lies at its index plus 0.5. A box from 2.2 to 5.7 gives ceil(1.7) = 2 and
    // floor(5.2) = 5, the pixels with centres 2.5 to 5.5. The test is written negated so that a
    // comparison with not-a-number also ends here.
    if (!(low <= high)) {
        return false; // not-a-number too
    }
    *first = static_cast<int32_t>(truncateToInt64(std::ceil(low - 0.5), -1, side));
    *last = static_cast<int32_t>(truncateToInt64(std::floor(high - 0.5), -1, side));
    *first = *first < 0 ? 0 : *first;
    *last = *last > side - 1 ? side - 1 : *last;
    // A box beside the image, or one so thin that it falls between two centres, comes out with
    // first above last. On a side of 8, a box from 9 to 10 has last cut to 7 while first stays
    // above it.
    return *first <= *last;
}

// The shifts (in periods) of a wrapped axis whose copies meet the output window; one copy (shift 0) when
// the box stays inside the clip window or the axis does not wrap.
void instanceCopies(const PatternRenderState* state, int axis, double low, double high, int64_t* first,
                    int64_t* last) {
    *first = 0;
    *last = 0;
    const float* clip = state->params.clipWindow + 2 * axis;
    const double period = static_cast<double>(clip[1]) - clip[0];
    // Bit 0 of wrap stands for x and bit 1 for y. A clip window with no width, a reversed one or
    // one that is not finite gives no usable period, so the axis then behaves as if it did not
    // wrap.
    if (((state->params.wrap >> axis) & 1) == 0 || !(period > 0.0) || !std::isfinite(period) ||
        (low >= clip[0] && high <= clip[1])) {
        return;
    }
    // The window may run backwards, so its ends are sorted first. Shift k meets it when low + k *
    // period <= to and high + k * period >= from. With a period of 1, a window from 0 to 1 and a
    // box from 0.9 to 1.2, this gives ceil(-1.2) = -1 to floor(0.1) = 0: the box itself and one
    // copy a period lower.
    const float* window = state->params.window + 2 * axis;
    const double from = window[0] < window[1] ? window[0] : window[1];
    const double to = window[0] < window[1] ? window[1] : window[0];
    const int64_t most = kPatternMaxCopies;
    *first = truncateToInt64(std::ceil((from - high) / period), -most, most);
    *last = truncateToInt64(std::floor((to - low) / period), -most, most);
    // Keeps at most kPatternMaxCopies shifts per axis, counted from the lowest. A range that ends
    // up with last below first is left alone and makes the caller's loop place nothing.
    if (*last - *first >= most) {
        *last = *first + most - 1;
    }
}

bool sinkKeep(PatternRecordSink* sink, uint32_t code, const PatternDrawRecord& record);

// With a sink set, the bin only supplies its code and its chunk is not touched; this is what lets
// the walks of a split run side by side. A sink that cannot take the record marks the walk as
// failed.
void binAppend(PatternRenderState* state, PatternBin* bin, const PatternDrawRecord& record) {
    if (state->sink != nullptr) {
        if (!sinkKeep(state->sink, bin->code, record)) {
            state->failed = true;
        }
        return;
    }
    // Relies on there being room for one more record on entry. The check after the write keeps
    // that true by submitting the bin as soon as another record would not fit.
    std::memcpy(bin->write, &record, sizeof(record));
    // The bounds hold first x, first y, last x, last y, so the range kept for the bands runs along
    // x. It must cover the records in the chunk, because it is all the bin itself knows of where
    // they lie.
    bin->minA = static_cast<int16_t>(record.bounds[0] < bin->minA ? record.bounds[0] : bin->minA);
    bin->maxA = static_cast<int16_t>(record.bounds[2] > bin->maxA ? record.bounds[2] : bin->maxA);
    bin->write += sizeof(record);
    if (bin->write + sizeof(record) > bin->end) {
        if (bin->maxA < bin->minA) {
            bin->write = bin->start;
        } else {
            submitBin(state, bin);
        }
    }
}

// What the copies of one instance have in common, worked out once. A copy differs only in its
// centre, moved by whole multiples of shift. The mapping takes an offset from that centre in
// pixels to the instance's two own coordinates, the a pair giving the first and the b pair the
// second.
struct InstanceFrame {
    double centre[2];  // pixels
    double half[2];    // half extents in pixels
    double mapping[4]; // a0, a1, b0, b1
    double shift[2];   // one period in pixels
};

// False once the evaluation has placed all the copies its draw budget allows (reported).
bool drawBudgetLeft(PatternRenderState* state) {
    // Asked before an instance is set up and again before each copy, since one instance on a
    // wrapped axis can place many copies and pass the budget midway.
    if (state->draws >= kPatternDrawBudget) {
        patternReport(state,
                      "A pattern tree of a texture package places more instances than its draw budget");
        return false;
    }
    return true;
}

void drawInstanceCopy(PatternRenderState* state, PatternBin* bin, const CellParams& p, const InstanceFrame& f,
                      int64_t kx, int64_t ky) {
    // Counted before the copy is clipped, so copies that miss the output use up the draw budget
    // too. This bounds the work of a tree that places everything outside the window.
    ++state->draws;
    const int32_t sides[2] = {1 << state->output->log2Width, 1 << state->output->log2Height};
    const double cx = f.centre[0] + static_cast<double>(kx) * f.shift[0];
    const double cy = f.centre[1] + static_cast<double>(ky) * f.shift[1];
    PatternDrawRecord record{};
    if (!instancePixelRange(cx - f.half[0], cx + f.half[0], sides[0], &record.bounds[0], &record.bounds[2]) ||
        !instancePixelRange(cy - f.half[1], cy + f.half[1], sides[1], &record.bounds[1], &record.bounds[3])) {
        return;
    }
    // Both bounds are inclusive, hence the added ones: pixels 2 to 5 make a width of 4. The
    // factors are widened before the product so that it is formed in 64 bits.
    const uint64_t area =
        uint64_t(record.bounds[2] - record.bounds[0] + 1) * uint64_t(record.bounds[3] - record.bounds[1] + 1);
    const uint64_t budget = kPatternPixelLayers << (state->output->log2Width + state->output->log2Height);
    // Only the copy that would pass the budget is dropped, and its area is not added. The budget
    // scales with the output: it is kPatternPixelLayers times the output's pixel count.
    if (state->pixels + area > budget) {
        patternReport(state, "A pattern tree of a texture package draws more than its pixel budget");
        return;
    }
    state->pixels += area;
    std::memcpy(record.colour, p.words, 16);
    // The offset from the copy's centre to the centre of the first pixel in its clipped box. The
    // last entries of a and b are thus the instance coordinates at that pixel, and the first two
    // are their change per pixel in x and y. The sums are formed in double and narrowed only at
    // the end, so a distant centre costs less precision.
    const double dx = record.bounds[0] + 0.5 - cx;
    const double dy = record.bounds[1] + 0.5 - cy;
    record.a[0] = static_cast<float>(f.mapping[0]);
    record.a[1] = static_cast<float>(f.mapping[1]);
    record.a[3] = static_cast<float>(f.mapping[0] * dx + f.mapping[1] * dy);
    record.b[0] = static_cast<float>(f.mapping[2]);
    record.b[1] = static_cast<float>(f.mapping[3]);
    record.b[2] = p.words[kCellShape];
    record.b[3] = static_cast<float>(f.mapping[2] * dx + f.mapping[3] * dy);
    binAppend(state, bin, record);
}

// Works in pattern units up to the frame, then in pixels. The wrap test stays in units because the
// clip and output windows are given in units.
void drawPatternInstance(PatternRenderState* state, const CellParams& p, PatternBin* bin) {
    if (!drawBudgetLeft(state)) {
        return;
    }
    float cosine = 1.0f;
    float sine = 0.0f;
    if (p.words[kCellRotation] != 0.0f) {
        // Rotations are in turns.
        const float polar[2] = {1.0f, p.words[kCellRotation] * 6.28318548f};
        float lanes[4];
        computePolarPair(polar, lanes);
        cosine = lanes[0];
        sine = lanes[1];
    }
    const double sx = p.words[kCellScaleX];
    const double sy = p.words[kCellScaleY];
    const double size = p.words[kCellSize];
    double ex = p.words[kCellExtentX];
    double ey = p.words[kCellExtentY];
    // A zero x extent asks for both extents to be derived, so a y extent that was given is
    // replaced too. The result is the upright box around the turned scale: a scale of 2 by 1
    // turned by a quarter has cosine 0 and sine 1 and gives 1 by 2.
    if (p.words[kCellExtentX] == 0.0f) {
        ex = std::fabs(sx * cosine) + std::fabs(sy * sine);
        ey = std::fabs(sy * cosine) + std::fabs(sx * sine);
    }
    const double ppu[2] = {state->pixelsPerUnit[0], state->pixelsPerUnit[1]};
    const double centre[2] = {static_cast<double>(p.words[kCellPositionX]) + p.words[kCellOffsetX],
                              static_cast<double>(p.words[kCellPositionY]) + p.words[kCellOffsetY]};
    InstanceFrame f{};
    for (int axis = 0; axis < 2; ++axis) {
        // The offset is the negated window start, so it is added before scaling: with a start of
        // 0.25 and 256 pixels per unit, a centre of 0.5 lands on pixel coordinate 64.
        f.centre[axis] = (centre[axis] + state->windowOffset[axis]) * ppu[axis];
        // A negative scale or a window that runs backwards may turn the product negative, while
        // the pixel range needs a half extent that is not. The mapping below keeps the signs, so
        // mirroring is not lost.
        f.half[axis] = std::fabs((axis == 0 ? ex : ey) * size * ppu[axis]);
        const float* clip = state->params.clipWindow + 2 * axis;
        f.shift[axis] = (static_cast<double>(clip[1]) - clip[0]) * ppu[axis];
    }
    const double su = sx * size;
    const double sv = sy * size;
    // The inverse of turning and scaling, from pixels to instance coordinates. With scale 1, cell
    // size 0.5, no turn and 256 pixels per unit, the divisor is 128, so the coordinate reaches 1
    // at 128 pixels from the centre, which is also the half extent for an extent of 1. The
    // divisions rely on walkQuadDraw having turned away zero scales.
    f.mapping[0] = cosine / (su * ppu[0]);
    f.mapping[1] = sine / (su * ppu[1]);
    f.mapping[2] = -sine / (sv * ppu[0]);
    f.mapping[3] = cosine / (sv * ppu[1]);
    int64_t copies[2][2];
    for (int axis = 0; axis < 2; ++axis) {
        const double half = (axis == 0 ? ex : ey) * size;
        instanceCopies(state, axis, centre[axis] - half, centre[axis] + half, &copies[axis][0],
                       &copies[axis][1]);
    }
    for (int64_t ky = copies[1][0]; ky <= copies[1][1]; ++ky) {
        for (int64_t kx = copies[0][0]; kx <= copies[0][1]; ++kx) {
            if (!drawBudgetLeft(state)) {
                return;
            }
            drawInstanceCopy(state, bin, p, f, kx, ky);
            // Appending may submit a full bin, and submitting may leave it without a new chunk.
            // The next copy would then write through a bin that has none, so the bin is looked up
            // again after each copy.
            if (patternBinOf(state, bin->code) == nullptr) {
                return; // the bin lost its chunk (no memory)
            }
        }
    }
}

// ---- the walk ----

void walkWriteCell(const PatternCell& cell) {
    // These variables are shared by the whole context and are not put back when a child returns. A
    // node must therefore run its own programs before it walks a child, as the child's cell
    // overwrites them.
    uint32_t* globals = cell.context->header.globals;
    globals[kGlobalCellX] = walkBits(cell.x);
    globals[kGlobalCellY] = walkBits(cell.y);
    globals[kGlobalCellIteration] = walkBits(cell.iteration);
    globals[kGlobalCellSize] = walkBits(cell.size);
    globals[kGlobalCellLevel] = walkBits(cell.level);
    // Stored as an integer, unlike the five before it, which are stored as the bits of floats.
    globals[kGlobalCellDepth] = static_cast<uint32_t>(cell.depth);
}

// The top entry of the program at the offset run on the seed word, or 0.0 when the program is bad.
float walkRunProgram(const PatternCell& cell, uint32_t offset, const uint32_t* pair, uint32_t* seed) {
    // Offset 0 means no program, and the 0.0 decides what follows: an if-else takes its first
    // child, a select its first entry and a repeat a count of 0.
    if (offset == 0) {
        return 0.0f;
    }
    // The generator starts afresh for each such program, whereas the slots of a cell parameter
    // stream hand theirs on.
    uint32_t generator = kTexgenRandomStart;
    const int32_t depth =
        texgenRunProgramSeeded(cell.context, offset, pair[0], pair[1], seed, &generator, false);
    return depth >= 1 ? cell.context->stack[depth - 1] : 0.0f;
}

// Changes the parameters in place, so it must run after the cell's position has been added to
// them. The alpha test looks at the value before weighting.
void walkQuadDraw(PatternRenderState* state, const uint8_t* node, const PatternCell& cell, CellParams& p) {
    const uint32_t drawing = node[2] & 3;
    if ((drawing != kQuadDrawsShape && drawing != kQuadDrawsImage) || p.words[kCellScaleX] == 0.0f ||
        p.words[kCellScaleY] == 0.0f || p.words[kCellAlpha] == 0.0f) {
        return;
    }
    const uint32_t index = node[3];
    // Each shape has two codes, told apart by bit 5 of the node's third byte: shape 3 with the bit
    // set gives 1 + 2 * 3 = 7. For an image the index is joined with kPatternImageCode instead.
    const uint32_t code =
        drawing == kQuadDrawsShape ? ((node[2] >> 5) & 1) + 2 * index : (index | kPatternImageCode);
    PatternBin* bin =
        drawing == kQuadDrawsShape && index >= kPatternShapeCount ? nullptr : patternBinOf(state, code);
    if (bin == nullptr) {
        return;
    }
    p.words[kCellAlpha] *= cell.weight;
    p.words[kCellSize] = cell.size;
    p.words[kCellOne] = 1.0f;
    drawPatternInstance(state, p, bin);
}

void handSubtreeToSlot(PatternRenderState* state, uint32_t node, const PatternCell& cell, uint32_t nesting);

void walkQuad(PatternRenderState* state, uint32_t offset, const PatternCell& cell, uint32_t nesting) {
    const uint8_t* node = patternNodeAt(state, offset, 6);
    if (node == nullptr) {
        patternReport(state, "A pattern tree of a texture package names a node outside its blob");
        return;
    }
    CellParams p;
    uint32_t seed = cell.seed;
    // Runs before the first child for two reasons: its programs read this cell's variables, and
    // they may move the seed on, from which the children's seeds are then derived.
    evaluateCellParams(cell.context, state->params.colour, node, &p, &seed);
    p.words[kCellPositionX] += cell.x;
    p.words[kCellPositionY] += cell.y;
    walkQuadDraw(state, node, cell, p);
    const bool oneChild = (node[2] & kQuadOneChild) != 0;
    // Tested before the depth limit, so a quad that ends its branch this way may sit at the
    // deepest level allowed without being reported.
    if (oneChild && walkWord(node, 2) == 0) {
        return;
    }
    if (cell.depth + 1 > static_cast<int32_t>(kPatternMaxQuadDepth)) {
        patternReport(state, "A pattern tree of a texture package is nested too deeply");
        return;
    }
    PatternCell child = cell;
    child.size = cell.size * 0.5f;
    child.level = cell.level + 1.0f;
    child.depth = cell.depth + 1;
    child.weight = cell.weight * state->levelFactor;
    // The first child's centre lies a quarter of the size below the parent's on both axes. A cell
    // of size 1 centred at 0.5 has children at 0.25 and 0.75. They are visited low y first and,
    // within a row, low x first, and records are written in that order.
    child.x = cell.x - cell.size * 0.25f;
    child.y = cell.y - cell.size * 0.25f;
    const float half = cell.size * 0.5f;
    const uint32_t multiplier = patternLevelMultiplier(static_cast<uint32_t>(child.depth));
    const uint32_t increment = patternLevelIncrement(static_cast<uint32_t>(child.depth));
    for (uint32_t quadrant = 0; quadrant < 4; ++quadrant) {
        // Advances for an empty quadrant as well, so a child's seed does not depend on which of
        // its siblings exist. The factors depend on the child's depth.
        seed = seed * multiplier + increment;
        child.seed = seed;
        const uint32_t childOffset = walkWord(node, oneChild ? 2 : 2 + quadrant);
        // Only quads raise the depth, so this is the one place where a walk can reach the split
        // depth. On a worker slot split is null, and the subtree is then walked in full by that
        // slot.
        if (childOffset != 0 && state->split != nullptr &&
            static_cast<uint32_t>(child.depth) == state->splitDepth) {
            handSubtreeToSlot(state, childOffset, child, nesting + 1);
        } else if (childOffset != 0) {
            walkPatternNode(state, childOffset, child, nesting + 1);
        }
        if (quadrant == 1) {
            child.x -= half;
            child.y += half;
        } else {
            child.x += half;
        }
    }
}

void walkRepeat(PatternRenderState* state, const uint8_t* node, const PatternCell& cell, uint32_t nesting) {
    // Two copies of the cell, as the count program may move the seed on. The child that is walked
    // once must still get the seed the repeat received, while the repeated child's seeds start
    // from the moved one.
    PatternCell own = cell;
    PatternCell copy = cell;
    uint32_t count = node[3];
    if ((node[0] & kRepeatCountProgram) != 0) {
        const double value =
            static_cast<double>(walkRunProgram(own, walkWord(node, 3), kPatternRepeatPair, &own.seed)) + 0.5;
        // The added 0.5 rounds, so 2.6 becomes 3.1 and counts as 3. The upper limit is one above
        // the maximum, which lets a count that is too large be told from one that is exactly the
        // maximum. Such a count is reported and cut to the maximum.
        const int64_t counted = truncateToInt64(value, 0, int64_t(kPatternMaxRepeat) + 1);
        if (counted > static_cast<int64_t>(kPatternMaxRepeat)) {
            patternReport(state, "A pattern tree of a texture package repeats a node too often");
        }
        count = static_cast<uint32_t>(counted > int64_t(kPatternMaxRepeat) ? kPatternMaxRepeat : counted);
    }
    if (walkWord(node, 1) != 0) {
        walkPatternNode(state, walkWord(node, 1), copy, nesting + 1);
    }
    const uint32_t each = walkWord(node, 2);
    if (each == 0) {
        return;
    }
    uint32_t seed = own.seed;
    for (uint32_t i = 0; i < count; ++i) {
        // Stepped before use, so no repetition shares the seed the chain starts from. The
        // repetitions all use the same cell and differ only in seed and iteration, which runs from
        // 0 to count - 1.
        seed = seed * kPatternRepeatStep[0] + kPatternRepeatStep[1];
        copy.seed = seed;
        copy.iteration = static_cast<float>(i);
        walkPatternNode(state, each, copy, nesting + 1);
    }
}

void walkSelect(PatternRenderState* state, const uint8_t* node, const PatternCell& cell, uint32_t nesting) {
    const uint32_t n = node[3];
    if (n == 0) {
        return;
    }
    PatternCell own = cell;
    const double value =
        static_cast<double>(walkRunProgram(own, walkWord(node, 1), kPatternSelectPair, &own.seed)) + 0.5;
    int64_t index = truncateToInt64(value, -1, n);
    // An index outside the list on either side picks the last child. With three children, 1.4
    // becomes 1.9 and picks child 1, while 3 and -2 both pick child 2.
    if (index < 0 || index >= static_cast<int64_t>(n)) {
        index = n - 1;
    }
    const uint32_t child = walkWord(node, 2 + static_cast<uint32_t>(index));
    if (child != 0) {
        walkPatternNode(state, child, own, nesting + 1);
    }
}

} // namespace

// ---- the walk split over worker slots ----

// A record kept by a walk of the split, with its drawing code, until it is put into its bin.
struct PatternKeptRecord {
    uint32_t code;
    PatternDrawRecord record;
};

struct PatternRecordSink {
    TexgenInstance* instance;
    PatternKeptRecord* records;
    size_t count;
    size_t capacity;
};

// A subtree handed out: where it starts, and where its records lie once a slot has walked it.
struct PatternSubtree {
    // The entry is filled in two stages: the walking thread sets the first four fields when it
    // queues the subtree, and the slot that takes it sets the rest. The range from first up to,
    // but not including, end refers to that slot's sink.
    uint32_t node;
    PatternCell cell;
    uint32_t nesting;
    size_t recordsBefore; // the walking thread's records kept before it
    uint32_t slot;
    size_t first;
    size_t end;
    uint32_t cellWords[6]; // the cell's variables as its walk left them
};

// A worker slot: its own copy of the render state (own counters, records kept in its own sink) and its own
// context, whose variables start as the walking thread's were when the first subtree was handed out.
struct PatternWorkerSlot {
    PatternRenderState state;
    PatternRecordSink sink;
    TexgenEvalContext* context;
    uint32_t* variables;
};

// Slots share this object while they run, but only next is contended: a subtree entry is written
// by the one slot that drew its index, and a slot touches no other slot's state, sink or
// variables.
struct PatternSplitWalk {
    PatternSubtree* subtrees;
    uint32_t count;
    uint32_t capacity;
    PatternWorkerSlot* slots;
    uint32_t slotCount;
    std::atomic<uint32_t> next;
    uint32_t variableWords;
    uint32_t* startVariables;   // the context's variables when the walk began
    uint32_t* handoutVariables; // and when the first subtree was handed out
    uint32_t storesAtHandout;
    uint32_t visitsAtLastHandout;
    PatternRecordSink sink; // the walking thread's own records
};

namespace {

// The records each slot of a split walk (and its walking thread) keeps at most, 17 MB; a tree that draws
// more is walked on one thread, which puts its records into the bins as it goes.
constexpr size_t kPatternSplitRecordLimit = size_t(1) << 18;
// The subtrees one split walk hands out at most; the walking thread walks the rest in their place.
constexpr uint32_t kPatternSplitSubtreeLimit = 1u << 14;
// Doubling from 64 meets the limit of 16384 exactly, after eight steps. A start from which
// doubling skips the limit would leave the queue short of it.
constexpr uint32_t kPatternSplitFirstSubtrees = 64;

bool sinkKeep(PatternRecordSink* sink, uint32_t code, const PatternDrawRecord& record) {
    if (sink->count == sink->capacity) {
        const size_t capacity = sink->capacity == 0 ? 256 : 2 * sink->capacity;
        // Growth runs from 256 by doubling up to the limit. On refusal, as on failed allocation,
        // the records kept so far stay as they are and the caller marks the walk as failed.
        if (capacity > kPatternSplitRecordLimit) {
            return false;
        }
        auto* records = static_cast<PatternKeptRecord*>(
            texgenAllocate(sink->instance, sizeof(PatternKeptRecord) * capacity, 16));
        if (records == nullptr) {
            return false;
        }
        if (sink->count > 0) {
            std::memcpy(static_cast<void*>(records), sink->records, sizeof(PatternKeptRecord) * sink->count);
        }
        texgenFree(sink->instance, sink->records);
        sink->records = records;
        sink->capacity = capacity;
    }
    sink->records[sink->count++] = PatternKeptRecord{code, record};
    return true;
}

void sinkRelease(PatternRecordSink* sink) {
    texgenFree(sink->instance, sink->records);
    *sink = PatternRecordSink{sink->instance, nullptr, 0, 0};
}

// The saving and the restoring of a subtree's cell words both go through this table, so they agree
// on the order. Its length must match cellWords and the loops over it.
constexpr uint32_t kCellVariables[6] = {kGlobalCellX,    kGlobalCellY,     kGlobalCellIteration,
                                        kGlobalCellSize, kGlobalCellLevel, kGlobalCellDepth};

// Doubles the room for subtrees, up to the limit.
bool splitGrowSubtrees(PatternRenderState* state, PatternSplitWalk* split) {
    // Moves the entries, so no pointer to one may be held across a call. That holds because the
    // queue only grows while the walking thread walks, before the slots are started.
    const uint32_t capacity = split->capacity == 0 ? kPatternSplitFirstSubtrees : 2 * split->capacity;
    if (capacity > kPatternSplitSubtreeLimit) {
        return false;
    }
    auto* subtrees =
        static_cast<PatternSubtree*>(texgenAllocate(state->instance, sizeof(PatternSubtree) * capacity, 16));
    if (subtrees == nullptr) {
        return false;
    }
    if (split->count > 0) {
        std::memcpy(static_cast<void*>(subtrees), split->subtrees, sizeof(PatternSubtree) * split->count);
    }
    texgenFree(state->instance, split->subtrees);
    split->subtrees = subtrees;
    split->capacity = capacity;
    return true;
}

// Queues the subtree for a worker slot (the walking thread walks it in place when the queue is full).
void handSubtreeToSlot(PatternRenderState* state, uint32_t node, const PatternCell& cell, uint32_t nesting) {
    PatternSplitWalk* split = state->split;
    // Walking in place keeps the order intact: the records go into the walking thread's sink, just
    // where the subtree would have been merged. Deeper quads in it are past the split depth and
    // are not handed out either.
    if (split->count == split->capacity && !splitGrowSubtrees(state, split)) {
        walkPatternNode(state, node, cell, nesting);
        return;
    }
    // The worker slots start from this snapshot, so it has to be taken before the walk goes on and
    // overwrites the variables.
    if (split->count == 0) {
        std::memcpy(split->handoutVariables, cell.context->header.globals, 4ull * split->variableWords);
        split->storesAtHandout = cell.context->variableStores;
    }
    PatternSubtree& subtree = split->subtrees[split->count++];
    subtree = PatternSubtree{};
    subtree.node = node;
    subtree.cell = cell;
    subtree.nesting = nesting;
    subtree.recordsBefore = split->sink.count;
    // If the count is still the same when the walk ends, no node was visited after this subtree,
    // and the cell variables it leaves are the final ones.
    split->visitsAtLastHandout = state->visits;
}

// One slot's share: takes the subtrees in turn until none is left.
void walkSlotSubtrees(void* data, uint32_t slotIndex) {
    auto* split = static_cast<PatternSplitWalk*>(data);
    PatternWorkerSlot& slot = split->slots[slotIndex];
    for (;;) {
        // Relaxed order is enough, as the counter only has to give each index to one slot. It may
        // run past the count, by one for each slot that finds nothing left.
        const uint32_t index = split->next.fetch_add(1, std::memory_order_relaxed);
        if (index >= split->count) {
            return;
        }
        PatternSubtree& subtree = split->subtrees[index];
        subtree.slot = slotIndex;
        subtree.first = slot.sink.count;
        // After a failure the slot still draws indices but walks nothing, so the queue empties
        // quickly. The range and words are filled in regardless.
        if (!slot.state.failed) {
            PatternCell cell = subtree.cell;
            // The queued cell still points to the walking thread's context. Without the exchange,
            // slots would write their cell variables into the same memory.
            cell.context = slot.context;
            cell.slot = slotIndex;
            walkPatternNode(&slot.state, subtree.node, cell, subtree.nesting);
        }
        subtree.end = slot.sink.count;
        // Saved at once, because the slot's next subtree overwrites these variables.
        for (uint32_t k = 0; k < 6; ++k) {
            subtree.cellWords[k] = slot.variables[kCellVariables[k]];
        }
    }
}

// Sets up count slots, each with its context and variables; the number set up (0 when memory ran out).
uint32_t takeWorkerSlots(PatternRenderState* state, PatternSplitWalk* split, uint32_t count) {
    const TexgenEvalContext* main = &state->package->contextA;
    split->slots = static_cast<PatternWorkerSlot*>(
        texgenAllocate(state->instance, sizeof(PatternWorkerSlot) * count, 128));
    if (split->slots == nullptr) {
        return 0;
    }
    std::memset(static_cast<void*>(split->slots), 0, sizeof(PatternWorkerSlot) * count);
    for (uint32_t i = 0; i < count; ++i) {
        PatternWorkerSlot& slot = split->slots[i];
        slot.sink.instance = state->instance;
        slot.context =
            static_cast<TexgenEvalContext*>(texgenAllocate(state->instance, sizeof(TexgenEvalContext), 128));
        slot.variables =
            static_cast<uint32_t*>(texgenAllocate(state->instance, 4ull * split->variableWords, 128));
        // Raised before the allocations are tested, so that finishSlots also frees a slot of which
        // only one part was obtained. The zeroed memory makes the sink of such a slot empty.
        split->slotCount = i + 1;
        if (slot.context == nullptr || slot.variables == nullptr) {
            return 0;
        }
        // The copy brings the walking thread's variable pointer along, so it must be redirected
        // before anything runs on this context.
        std::memcpy(static_cast<void*>(slot.context), main, sizeof(TexgenEvalContext));
        std::memcpy(slot.variables, split->handoutVariables, 4ull * split->variableWords);
        slot.context->header.globals = slot.variables;
        slot.context->variableStores = 0;
        // The copied bins still point to the walking thread's chunks. The walk uses them only to
        // find a code, as the sink set below receives the records.
        std::memcpy(static_cast<void*>(&slot.state), state, sizeof(PatternRenderState));
        slot.state.split = nullptr;
        slot.state.sink = &slot.sink;
        // The counters start at zero so that each holds this slot's share alone and splitWalkHolds
        // can add the shares up.
        slot.state.visits = 0;
        slot.state.draws = 0;
        slot.state.pixels = 0;
        slot.state.failed = false;
        slot.state.reported = false;
    }
    return count;
}

void finishSlots(PatternRenderState* state, PatternSplitWalk* split) {
    for (uint32_t i = 0; i < split->slotCount; ++i) {
        PatternWorkerSlot& slot = split->slots[i];
        sinkRelease(&slot.sink);
        texgenFree(state->instance, slot.context);
        texgenFree(state->instance, slot.variables);
    }
    texgenFree(state->instance, split->slots);
    split->slots = nullptr;
    split->slotCount = 0;
}

// True when the split walk did what the single-thread walk does: no rule broken, no budget passed, and no
// program stored a variable once the first subtree was handed out.
bool splitWalkHolds(const PatternRenderState* state, const PatternSplitWalk* split) {
    if (state->failed || state->package->contextA.variableStores != split->storesAtHandout) {
        return false;
    }
    // A slot checks the budgets against its own share only, so several slots within their budgets
    // can pass them together. The sums are taken in 64 bits and compared here once more.
    uint64_t visits = state->visits;
    uint64_t draws = state->draws;
    uint64_t pixels = state->pixels;
    for (uint32_t i = 0; i < split->slotCount; ++i) {
        const PatternWorkerSlot& slot = split->slots[i];
        if (slot.state.failed || slot.context->variableStores != 0) {
            return false;
        }
        visits += slot.state.visits;
        draws += slot.state.draws;
        pixels += slot.state.pixels;
    }
    const uint64_t pixelBudget = kPatternPixelLayers
                                 << (state->output->log2Width + state->output->log2Height);
    return visits <= kPatternVisitBudget && draws <= kPatternDrawBudget && pixels <= pixelBudget;
}

void putKeptRecords(PatternRenderState* state, const PatternKeptRecord* records, size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
        // Looked up for each record, since the append before it may have submitted the bin and
        // left it without a chunk. Records for such a bin are dropped.
        if (PatternBin* bin = patternBinOf(state, records[i].code)) {
            binAppend(state, bin, records[i].record);
        }
    }
}

// Puts every kept record into its bin in the single-thread walk's order: the walking thread's own
// records up to each subtree, then the subtree's, and leaves the cell variables as that walk would.
void putSplitRecords(PatternRenderState* state, PatternSplitWalk* split) {
    // Own is the first of the walking thread's records not yet put. If three subtrees have 3, 3
    // and 5 records before them and there are 6 in all, the order is own 0 to 2, subtree 0,
    // subtree 1, own 3 and 4, subtree 2, own 5.
    size_t own = 0;
    for (uint32_t i = 0; i < split->count; ++i) {
        const PatternSubtree& subtree = split->subtrees[i];
        putKeptRecords(state, split->sink.records, own, subtree.recordsBefore);
        own = subtree.recordsBefore;
        putKeptRecords(state, split->slots[subtree.slot].sink.records, subtree.first, subtree.end);
    }
    putKeptRecords(state, split->sink.records, own, split->sink.count);
    if (split->count > 0 && state->visits == split->visitsAtLastHandout) {
        uint32_t* globals = state->package->contextA.header.globals;
        for (uint32_t k = 0; k < 6; ++k) {
            globals[kCellVariables[k]] = split->subtrees[split->count - 1].cellWords[k];
        }
    }
}

// The split walk; false when it must give way to the single-thread walk (nothing was put into the bins).
bool runSplitWalk(PatternRenderState* state, uint32_t root, const PatternCell& cell,
                  PatternSplitWalk* split) {
    walkPatternNode(state, root, cell, 0);
    if (state->failed) {
        return false;
    }
    if (split->count > 0) {
        // Slots are set up only after the walking thread has finished, when the snapshot they copy
        // exists. Too few slots count as failure, which costs nothing but time because the bins
        // are still untouched.
        if (takeWorkerSlots(state, split, state->workers) != state->workers) {
            return false;
        }
        texgenRunSlices(state->package, walkSlotSubtrees, split, split->slotCount);
    }
    if (!splitWalkHolds(state, split)) {
        return false;
    }
    // Both must be cleared before the merge. With the sink still set, binAppend would add the
    // records back to the sink they are being read from.
    state->split = nullptr;
    state->sink = nullptr;
    putSplitRecords(state, split);
    state->package->patternSubtreesOnSlots = split->count;
    return true;
}

// The type is in the top three bits of the first byte. A select has two words before its children,
// so three children make 5 words. A type not known here is measured as 4 words and later skipped
// by the walk.
uint32_t patternNodeWords(const uint8_t* node) {
    switch (node[0] >> 5) {
    case kPatternQuad:
        return 6;
    case kPatternSelect:
        return 2u + node[3];
    default:
        return 4;
    }
}

} // namespace

void evaluateCellParams(TexgenEvalContext* context, bool colour, const uint8_t* node, CellParams* out,
                        uint32_t* seed) {
    float* w = out->words;
    std::memset(w, 0, sizeof(out->words));
    const uint32_t streamOffset = walkWord(node, 1);
    // Without a stream the colour defaults of the slots below are not used: the listed words
    // become 1.0, the others stay 0.0, and the seed is left as it was.
    if (streamOffset == 0) {
        for (uint32_t i : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u}) {
            w[i] = 1.0f;
        }
        return;
    }
    CellStream stream{context, context->header.blobStart + streamOffset, seed, kTexgenRandomStart};
    // The offset counts from the start of the blob and must be a multiple of four. A bad one
    // leaves the stream null, so the slots all fall back to their defaults.
    if (streamOffset % 4 != 0 ||
        streamOffset >= static_cast<size_t>(context->header.blobEnd - context->header.blobStart)) {
        stream.at = nullptr;
    }
    const uint8_t byte0 = node[0];
    const uint8_t byte1 = node[1];
    static constexpr float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr float kZeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr float kGrey[4] = {kCellGreyDefault, kCellGreyDefault, kCellGreyDefault,
                                       kCellGreyDefault};
    // The calls must stay in this order, as it is the order of the values in the stream and of the
    // generator's use. The extents have a single flag and so cannot come from a program. The later
    // modes are two bits each: a second byte of 0x24 gives offset 0, scale 2, rotation 1 and shape
    // 0.
    cellReadSlot(stream, (byte0 & kQuadExtentsPresent) != 0 ? kParamConstant : kParamDefault, 2, kOnes,
                 nullptr, &w[kCellExtentX]);
    if (colour) {
        cellReadSlot(stream, (byte0 >> 2) & 3, 4, kCellColourDefault, kCellColourPair, &w[kCellRed]);
    } else {
        // A grey pattern reads one value, into the alpha word; the other three colour words keep
        // the grey default.
        std::memcpy(w, kGrey, 16);
        cellReadSlot(stream, (byte0 >> 2) & 3, 1, kGrey, kCellColourPair, &w[kCellAlpha]);
    }
    cellReadSlot(stream, byte0 & 3, 2, kZeros, kCellPositionPair, &w[kCellPositionX]);
    cellReadSlot(stream, (byte1 >> 6) & 3, 2, kZeros, kCellOffsetPair, &w[kCellOffsetX]);
    cellReadSlot(stream, (byte1 >> 4) & 3, 2, kOnes, kCellScalePair, &w[kCellScaleX]);
    cellReadSlot(stream, (byte1 >> 2) & 3, 1, kZeros, kCellRotationPair, &w[kCellRotation]);
    cellReadSlot(stream, byte1 & 3, 1, kZeros, kCellShapePair, &w[kCellShape]);
    // Written so that not-a-number becomes 0.0 along with the negative values.
    w[kCellShape] = w[kCellShape] > 0.0f ? w[kCellShape] : 0.0f;
}

void walkPatternNode(PatternRenderState* state, uint32_t offset, const PatternCell& cell, uint32_t nesting) {
    // Nodes are named by offset, so a tree may lead back to itself. The nesting limit ends such a
    // loop, and the visit budget bounds trees that are shallow but branch widely.
    if (nesting >= kPatternMaxNesting) {
        patternReport(state, "A pattern tree of a texture package is nested too deeply");
        return;
    }
    if (++state->visits > kPatternVisitBudget) {
        patternReport(state, "A pattern tree of a texture package has too many nodes to visit");
        return;
    }
    const uint8_t* node = patternNodeAt(state, offset, 1);
    // The first byte must be confirmed readable before the node's length can be known from it; the
    // second call then covers the full length. The evaluators called below rely on this.
    if (node == nullptr || (node = patternNodeAt(state, offset, patternNodeWords(node))) == nullptr) {
        patternReport(state, "A pattern tree of a texture package names a node outside its blob");
        return;
    }
    walkWriteCell(cell);
    switch (node[0] >> 5) {
    case kPatternQuad:
        walkQuad(state, offset, cell, nesting);
        break;
    case kPatternIfElse: {
        PatternCell own = cell;
        const float result = walkRunProgram(own, walkWord(node, 3), kPatternConditionPair, &own.seed);
        // Not-a-number counts as not 0.0.
        const uint32_t chosen = walkWord(node, !(result == 0.0f) ? 2 : 1);
        // The chosen child gets the seed as the condition program left it, in contrast to the
        // first child of a repeat.
        if (chosen != 0) {
            walkPatternNode(state, chosen, own, nesting + 1);
        }
        break;
    }
    case kPatternSelect:
        walkSelect(state, node, cell, nesting);
        break;
    case kPatternRepeat:
        walkRepeat(state, node, cell, nesting);
        break;
    default:
        break;
    }
}

uint32_t patternSplitDepth(uint32_t workers, uint32_t depth) {
    // A depth of 8 splits at 3, and a depth of 4 or 5 gives 0. Taking the smaller of depth and 5
    // keeps the unsigned subtraction from wrapping.
    return workers > 1 ? depth - (depth < 5 ? depth : 5) : 0;
}

void runPatternWalk(PatternRenderState* state, uint32_t root, const PatternCell& cell) {
    TexgenEvalContext* context = &state->package->contextA;
    const uint32_t variableWords = context->header.globalCount + kTexgenExtraGlobals;
    PatternSplitWalk split{};
    bool done = false;
    state->package->patternSubtreesOnSlots = 0;
    // The split reads and restores the package's first context, so it is only tried when the cell
    // runs on that one.
    if (state->splitDepth > 0 && cell.context == context) {
        split.variableWords = variableWords;
        split.sink.instance = state->instance;
        // One block for two arrays, eight bytes per variable: the values at the start and, behind
        // them, those at the first handout. It is therefore freed once. If it cannot be had, the
        // walk simply runs on one thread.
        split.startVariables =
            static_cast<uint32_t*>(texgenAllocate(state->instance, 8ull * variableWords, 16));
        if (split.startVariables != nullptr) {
            split.handoutVariables = split.startVariables + variableWords;
            std::memcpy(split.startVariables, context->header.globals, 4ull * variableWords);
            state->split = &split;
            state->sink = &split.sink;
            done = runSplitWalk(state, root, cell, &split);
            if (!done) {
                // Walked again from the start on this thread, as if the split had never been tried.
                std::memcpy(context->header.globals, split.startVariables, 4ull * variableWords);
                // With these cleared, the second walk writes straight into the bins and hands
                // nothing out. The counters must restart too, or the abandoned walk would count
                // against the budgets.
                state->split = nullptr;
                state->sink = nullptr;
                state->failed = false;
                state->visits = 0;
                state->draws = 0;
                state->pixels = 0;
            }
        }
        finishSlots(state, &split);
        sinkRelease(&split.sink);
        texgenFree(state->instance, split.subtrees);
        texgenFree(state->instance, split.startVariables);
    }
    if (!done) {
        walkPatternNode(state, root, cell, 0);
    }
    finishPatternBins(state);
}

// Chooses the root's weight so that the weights of levels 0 to depth add up to 1, each being
// levelFactor times the one above. A factor of 0.5 and a depth of 2 give 0.5 / 0.875, about 0.571,
// and 0.571 * (1 + 0.5 + 0.25) is 1. A factor of 1 would divide zero by zero, so it takes the
// plain average.
float patternRootWeight(float levelFactor, uint32_t depth) {
    if (levelFactor == 0.0f) {
        return 1.0f;
    }
    if (levelFactor == 1.0f) {
        return 1.0f / static_cast<float>(depth + 1);
    }
    const float denominator = 1.0f - std::pow(levelFactor, static_cast<float>(depth + 1));
    // Reached, for example, by a factor of -1 with an odd depth, where the level weights cancel
    // and cannot be scaled to 1.
    if (denominator == 0.0f) {
        return 1.0f;
    }
    return (1.0f - levelFactor) / denominator;
}

void fillImage(TexgenImage* image, uint32_t value) {
    if (image == nullptr || image->pixels == nullptr) {
        return;
    }
    const uint32_t size = image->format & kTexFormatSizeMask;
    const bool halves = !texFormatIsCompressed(image->format) &&
                        (size == kTexFormatGrey8 || size == kTexFormatGrey16 || size == kTexFormatRgba16);
    // For the formats picked above, the low 16 bits are repeated in both halves: 0x1234 becomes
    // 0x12341234. Otherwise the value is written as a whole word.
    const uint32_t word = halves ? (value & 0xFFFFu) * 0x10001u : value;
    auto* pixels = reinterpret_cast<uint32_t*>(image->pixels);
    const size_t words = static_cast<size_t>(texgenImageByteSize(image) / 4);
    for (size_t i = 0; i < words; ++i) {
        pixels[i] = word;
    }
}

} // namespace vireo
