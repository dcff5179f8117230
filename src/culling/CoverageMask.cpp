/*
 * Tracks which pixels of a 128 x 128 view a screen region covers, one bit per pixel, and merges
 * regions, tests them against depth and writes depth through them. A region is a rectangle of 8 x
 * 4 pixel cells with one 32-bit word each, row by row; a word holds two 4 x 4 blocks, the left one
 * in its low half. The words come from a pool of chunks, and a region that gets no chunks points
 * at the pool's shared fullMask. Merges clip to the source region alone, so the target must first
 * be grown over the area.
 */
#include "culling/CoverageMask.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

static_assert(sizeof(MaskChunkPool) <= kMaskChunkPoolBytes, "the chunk pool fits its block");

// The unsigned cast turns a negative x into a huge column, so pixels have to be clipped to the
// view beforehand.
uint32_t coverageCellsLeft(int32_t x) {
    return static_cast<uint32_t>(x) >> 3;
}

// The 16-bit mask of a block's columns >= from and < to (0..4) and rows >= top and < bottom.
uint16_t coveragePartialMask(int32_t fromColumn, int32_t toColumn, int32_t fromRow, int32_t toRow) {
    // Bit r * 4 + c stands for column c of row r: columns from 1 up to 4 of row 0 alone give
    // 0x000E. An empty range gives 0.
    uint16_t mask = 0;
    for (int32_t r = fromRow; r < toRow; ++r) {
        for (int32_t c = fromColumn; c < toColumn; ++c) {
            mask = static_cast<uint16_t>(mask | (1u << (r * 4 + c)));
        }
    }
    return mask;
}

// The partial mask of block (bx, by) of the pixel rectangle.
uint16_t coverageBlockMask(const PixelRect& r, int32_t bx, int32_t by) {
    // Only the first and last blocks are cut. For x0 = 5 and x1 = 11, block 1 keeps columns 1 to 3
    // and block 2 keeps columns 0 to 2. With x1 = 12 the value x1 & 3 is 0, which would empty the
    // last block, so the limit stays 4.
    const int32_t c0 = bx == (r.x0 >> 2) ? (r.x0 & 3) : 0;
    const int32_t c1 = bx == ((r.x1 + 3) >> 2) - 1 && (r.x1 & 3) != 0 ? (r.x1 & 3) : 4;
    const int32_t r0 = by == (r.y0 >> 2) ? (r.y0 & 3) : 0;
    const int32_t r1 = by == ((r.y1 + 3) >> 2) - 1 && (r.y1 & 3) != 0 ? (r.y1 & 3) : 4;
    return coveragePartialMask(c0, c1, r0, r1);
}

// Cell bounds become pixels by 8 across and 4 down. Where the two do not overlap the result has
// its edges crossed or equal, which callers catch with empty().
PixelRect coverageClipToExtent(const CoverageRect& c, PixelRect r) {
    r.x0 = r.x0 > c.left * 8 ? r.x0 : c.left * 8;
    r.y0 = r.y0 > c.top * 4 ? r.y0 : c.top * 4;
    r.x1 = r.x1 < c.right * 8 ? r.x1 : c.right * 8;
    r.y1 = r.y1 < c.bottom * 4 ? r.y1 : c.bottom * 4;
    return r;
}

} // namespace

void MaskChunkPool::reset(uint32_t* full) {
    std::memset(bitmap, 0, sizeof(bitmap));
    // Marking the last word as taken keeps its chunks from being handed out. It also guarantees
    // findFreeRun one more pass after the last free word, where a run completed by a whole free
    // word is noticed.
    bitmap[kMaskBitmapWords - 1] = 0xFFFFFFFFu;
    fullMask = full;
}

// First fit over the bitmap, where a set bit is a taken chunk. With n = 40 and only chunks 0 to 9
// taken, word 0 leaves start = 10 and length = 22, word 1 raises length to 54, and the check at
// word 2 returns 10.
int32_t MaskChunkPool::findFreeRun(uint32_t n) const {
    if (n == 0 || n > kMaskChunkCount) {
        return -1;
    }
    uint32_t start = 0, length = 0;
    for (uint32_t w = 0; w < kMaskBitmapWords; ++w) {
        if (length >= n) {
            return static_cast<int32_t>(start);
        }
        const uint32_t word = bitmap[w];
        if (word == 0) {
            length += 32;
            continue;
        }
        if (word == 0xFFFFFFFFu) {
            start = (w + 1) * 32;
            length = 0;
            continue;
        }
        for (uint32_t b = 0; b < 32; ++b) {
            if ((word & (1u << b)) == 0) {
                if (++length >= n) {
                    return static_cast<int32_t>(start);
                }
            } else {
                start = w * 32 + b + 1;
                length = 0;
            }
        }
    }
    return -1;
}

// The chunks keep whatever they held before, so a caller that needs empty coverage must clear them
// itself.
uint32_t* MaskChunkPool::allocate(uint32_t n) {
    const int32_t s = findFreeRun(n);
    if (s < 0) {
        return nullptr;
    }
    for (uint32_t i = static_cast<uint32_t>(s); i < static_cast<uint32_t>(s) + n; ++i) {
        bitmap[i >> 5] |= 1u << (i & 31u);
    }
    return reinterpret_cast<uint32_t*>(chunks[s]);
}

// The pool does not record the length of a run, so n must equal the count given to allocate. A run
// that reaches outside the chunk array is ignored.
void MaskChunkPool::release(const uint32_t* masks, uint32_t n) {
    const auto* at = reinterpret_cast<const uint8_t*>(masks);
    const ptrdiff_t first = (at - chunks[0]) / static_cast<ptrdiff_t>(kMaskChunkBytes);
    if (first < 0 || first + static_cast<ptrdiff_t>(n) > static_cast<ptrdiff_t>(kMaskChunkCount)) {
        return;
    }
    for (uint32_t i = static_cast<uint32_t>(first); i < static_cast<uint32_t>(first) + n; ++i) {
        bitmap[i >> 5] &= ~(1u << (i & 31u));
    }
}

// Rounds the area outward to whole cells: x0 = 5 and x1 = 11 give left 0 and right 2, pixels 0 to
// 15. On failure the bounds stay set and only the masks are shared.
bool CoverageRect::allocate(MaskChunkPool& pool, const PixelRect& area) {
    left = static_cast<uint8_t>(coverageCellsLeft(area.x0));
    top = static_cast<uint8_t>(static_cast<uint32_t>(area.y0) >> 2);
    right = static_cast<uint8_t>(static_cast<uint32_t>(area.x1 + 7) >> 3);
    bottom = static_cast<uint8_t>(static_cast<uint32_t>(area.y1 + 3) >> 2);
    masks = pool.allocate(chunks());
    if (masks == nullptr) {
        masks = pool.fullMask;
        return false;
    }
    return true;
}

void CoverageRect::releaseMasks(MaskChunkPool& pool) {
    // The shared fullMask never belongs to one region, so it must not go back to the pool. The run
    // is released before the bounds are zeroed because its length comes from them.
    if (masks != nullptr && masks != pool.fullMask) {
        pool.release(masks, chunks());
    }
    left = top = right = bottom = 0;
    masks = nullptr;
}

// Existing coverage is kept and new cells start at zero. Growing may move the masks, so pointers
// into the old ones must not be used afterwards.
bool CoverageRect::growToCover(MaskChunkPool& pool, const PixelRect& area) {
    if (masks == nullptr) {
        const bool allocated = allocate(pool, area);
        if (allocated) {
            std::memset(masks, 0, cells() * 4u);
        }
        return allocated;
    }
    const uint8_t l = static_cast<uint8_t>(coverageCellsLeft(area.x0));
    const uint8_t t = static_cast<uint8_t>(static_cast<uint32_t>(area.y0) >> 2);
    const uint8_t r = static_cast<uint8_t>(static_cast<uint32_t>(area.x1 + 7) >> 3);
    const uint8_t b = static_cast<uint8_t>(static_cast<uint32_t>(area.y1 + 3) >> 2);
    if (l >= left && t >= top && r <= right && b <= bottom) {
        return true;
    }
    CoverageRect grown{};
    const PixelRect unionArea{(l < left ? l : left) * 8, (t < top ? t : top) * 4, (r > right ? r : right) * 8,
                              (b > bottom ? b : bottom) * 4};
    // The old run is still needed for the copy, so the pool must hold both for a moment. If it
    // cannot, the old run is released all the same and the region takes the union bounds with
    // fullMask.
    const bool allocated = grown.allocate(pool, unionArea);
    if (allocated) {
        std::memset(grown.masks, 0, grown.cells() * 4u);
        grown.copyOverlap(*this);
    }
    if (masks != pool.fullMask) {
        pool.release(masks, chunks());
    }
    *this = grown;
    return allocated;
}

void CoverageRect::copyOverlap(const CoverageRect& source) {
    const int32_t l = left > source.left ? left : source.left;
    const int32_t r = right < source.right ? right : source.right;
    const int32_t t = top > source.top ? top : source.top;
    const int32_t b = bottom < source.bottom ? bottom : source.bottom;
    for (int32_t y = t; y < b; ++y) {
        for (int32_t x = l; x < r; ++x) {
            // Each side has its own origin and row width. With a target at left 2, top 0, width 5
            // and a source at left 4, top 1, width 3, cell (5, 2) is word 13 in the target and
            // word 4 in the source.
            masks[(y - top) * (right - left) + (x - left)] =
                source.masks[(y - source.top) * (source.right - source.left) + (x - source.left)];
        }
    }
}

// Returns true only if at least one bit was new to the target.
bool CoverageRect::orMasksClipped(const CoverageRect& source, PixelRect clip) {
    clip = coverageClipToExtent(source, clip);
    if (clip.empty() || source.masks == nullptr) {
        return false;
    }
    bool changed = false;
    for (int32_t by = clip.y0 >> 2; by < (clip.y1 + 3) >> 2; ++by) {
        for (int32_t bx = clip.x0 >> 2; bx < (clip.x1 + 3) >> 2; ++bx) {
            const uint16_t bits =
                static_cast<uint16_t>(*source.block(bx, by) & coverageBlockMask(clip, bx, by));
            uint16_t* target = block(bx, by);
            const uint16_t merged = static_cast<uint16_t>(*target | bits);
            changed = changed || merged != *target;
            *target = merged;
        }
    }
    return changed;
}

namespace {

// The pixels of 4 x 4 block (bx, by) inside all four edges (each negative inside, in pixel units). Each
// edge is first bounded over the block's corner pixels: one wholly outside empties the block, and the
// pixels are tested one by one only against the edges that cross it.
uint16_t quadBlockCoverage(const float (&edges)[4][3], int32_t bx, int32_t by) {
    const float x0 = static_cast<float>(bx * 4), y0 = static_cast<float>(by * 4);
    int crossing[4];
    int crossingCount = 0;
    for (int i = 0; i < 4; ++i) {
        const float* e = edges[i];
        const float base = e[0] * x0 + e[1] * y0 + e[2];
        const float dx = e[0] * 3.0f, dy = e[1] * 3.0f;
        const float low = base + (dx < 0.0f ? dx : 0.0f) + (dy < 0.0f ? dy : 0.0f);
        const float high = base + (dx > 0.0f ? dx : 0.0f) + (dy > 0.0f ? dy : 0.0f);
        // A low of 0 or more puts the whole block outside this edge. For edge (1, 0, -10), block
        // column 3 has low 2 and is empty, column 1 has high -3 and drops the edge, and column 2
        // spans -2 to 1, so its pixels are tested and give 0x3333.
        if (!(low < 0.0f)) {
            return 0;
        }
        if (!(high < 0.0f)) {
            crossing[crossingCount++] = i;
        }
    }
    if (crossingCount == 0) {
        return 0xFFFFu;
    }
    uint16_t inside = 0;
    for (int32_t r = 0; r < 4; ++r) {
        const float py = y0 + static_cast<float>(r);
        for (int32_t c = 0; c < 4; ++c) {
            const float px = x0 + static_cast<float>(c);
            bool in = true;
            for (int k = 0; k < crossingCount && in; ++k) {
                const float* e = edges[crossing[k]];
                in = (e[0] * px + e[1] * py + e[2]) < 0.0f;
            }
            inside = static_cast<uint16_t>(inside | (in ? 1u << (r * 4 + c) : 0u));
        }
    }
    return inside;
}

} // namespace

bool CoverageRect::mergeInsideQuad(PixelRect clip, const float quad[4][3], bool flip,
                                   const CoverageRect& source) {
    (void)flip;
    // A cell is two blocks wide and one block high, hence the factor 2 on columns only. The clip
    // acts on whole blocks here; within a border block the quad's edges alone decide.
    const int32_t bx0 = (clip.x0 >> 2) > 2 * source.left ? (clip.x0 >> 2) : 2 * source.left;
    const int32_t bx1 = ((clip.x1 + 3) >> 2) < 2 * source.right ? ((clip.x1 + 3) >> 2) : 2 * source.right;
    const int32_t by0 = (clip.y0 >> 2) > source.top ? (clip.y0 >> 2) : source.top;
    const int32_t by1 = ((clip.y1 + 3) >> 2) < source.bottom ? ((clip.y1 + 3) >> 2) : source.bottom;
    if (bx0 >= bx1 || by0 >= by1 || source.masks == nullptr) {
        return false;
    }
    // Edge i: the homogeneous line through corners i and i + 1, oriented so the quad's inside is negative.
    float edges[4][3];
    float centre[2] = {0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        const float* a = quad[i];
        const float* b = quad[(i + 1) & 3];
        edges[i][0] = a[1] * b[2] - a[2] * b[1];
        edges[i][1] = a[2] * b[0] - a[0] * b[2];
        edges[i][2] = a[0] * b[1] - a[1] * b[0];
        // The centre needs every corner's third component to be non-zero, and the edges agree in
        // sign only if those components share one sign.
        centre[0] += a[0] / a[2] * 0.25f;
        centre[1] += a[1] / a[2] * 0.25f;
    }
    float orientation = 0.0f;
    // The centre of a convex quad lies on the same side of all its edges, so the sign of the sum
    // tells the winding and all four edges are flipped together.
    for (const auto& e : edges) {
        orientation += e[0] * centre[0] + e[1] * centre[1] + e[2];
    }
    // Pixel units: ndc = (pixel + 0.5) / 64 - 1; a pixel the quad touches counts as inside.
    for (auto& e : edges) {
        if (orientation > 0.0f) {
            e[0] = -e[0];
            e[1] = -e[1];
            e[2] = -e[2];
        }
        const float a = e[0] / 64.0f, b = e[1] / 64.0f;
        // This must use e[0] and e[1] before they are scaled. The last term moves the edge out by
        // half a pixel, and 1.001 lets mere contact pass the strict test: for edge (1, 0, 0) the
        // constant becomes about -1.000008, so pixel 64 is inside and pixel 65 is not.
        e[2] = e[2] - e[0] - e[1] + 0.5f * (a + b) - 0.5f * (std::fabs(a) + std::fabs(b)) * 1.001f;
        e[0] = a;
        e[1] = b;
    }
    bool changed = false;
    for (int32_t by = by0; by < by1; ++by) {
        for (int32_t bx = bx0; bx < bx1; ++bx) {
            const uint16_t sourceBits = *source.block(bx, by);
            if (sourceBits == 0) {
                continue;
            }
            const uint16_t inside = quadBlockCoverage(edges, bx, by);
            const uint16_t bits = static_cast<uint16_t>(sourceBits & inside);
            uint16_t* target = block(bx, by);
            const uint16_t merged = static_cast<uint16_t>(*target | bits);
            changed = changed || merged != *target;
            *target = merged;
        }
    }
    return changed;
}

// Without an input depth any covered pixel in the rectangle is enough. With one, a covered pixel
// counts if depth is at or below the stored value, so equal depth is visible.
bool CoverageRect::anyCoveredVisible(PixelRect r, const float* inputDepth, float depth) const {
    r = coverageClipToExtent(*this, r);
    if (r.empty() || masks == nullptr) {
        return false;
    }
    for (int32_t by = r.y0 >> 2; by < (r.y1 + 3) >> 2; ++by) {
        bool found = false;
        for (int32_t bx = r.x0 >> 2; bx < (r.x1 + 3) >> 2 && !found; ++bx) {
            uint16_t bits = static_cast<uint16_t>(*block(bx, by) & coverageBlockMask(r, bx, by));
            if (bits != 0 && inputDepth != nullptr) {
                for (int32_t i = 0; i < 16; ++i) {
                    if ((bits & (1u << i)) != 0 &&
                        !(depth <= inputDepth[depthMapIndex(bx * 4 + (i & 3), by * 4 + (i >> 2))])) {
                        bits = static_cast<uint16_t>(bits & ~(1u << i));
                    }
                }
            }
            found = bits != 0;
        }
        if (found) {
            return true;
        }
    }
    return false;
}

void DepthSurface::raiseToDepth(const CoverageRect& coverage, float depth) {
    if (coverage.empty() || coverage.masks == nullptr || map == nullptr) {
        return;
    }
    // Raised before the masks are read, so maximum may exceed every value in the map when the
    // masks are all zero.
    maximum = depth > maximum ? depth : maximum;
    const int32_t width = coverage.right - coverage.left;
    for (int32_t row = 0; row < coverage.bottom - coverage.top; ++row) {
        for (int32_t i = 0; i < width; ++i) {
            const uint32_t word = coverage.masks[row * width + i];
            if (word == 0) {
                continue;
            }
            // Each half of the word is a 4 x 4 block whose bits follow the block's 16 depth values.
            for (int32_t half = 0; half < 2; ++half) {
                const uint32_t bits = (word >> (16 * half)) & 0xFFFFu;
                if (bits == 0) {
                    continue;
                }
                // A block's 16 values lie together in mask bit order, so one index lookup serves
                // the whole block and bit k selects values[k]. Values only ever rise here.
                float* values =
                    map + depthMapIndex((coverage.left + i) * 8 + half * 4, (coverage.top + row) * 4);
                if (bits == 0xFFFFu) {
                    for (int32_t k = 0; k < 16; ++k) {
                        values[k] = depth > values[k] ? depth : values[k];
                    }
                    continue;
                }
                for (int32_t k = 0; k < 16; ++k) {
                    if ((bits & (1u << k)) != 0) {
                        values[k] = depth > values[k] ? depth : values[k];
                    }
                }
            }
        }
    }
}

} // namespace vireo
