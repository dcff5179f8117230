#pragma once
// The screen space of the cell traversal: 128 x 128 pixels. A cell of the traversal is seen through a
// CoverageRect, a rectangle of 8 x 4 pixel cells with one bit per pixel: a cell's 32-bit word holds the left
// 4 x 4 block in bits 0..15 and the right block in bits 16..31, bit 4 r + c being row r, column c of its
// block. Masks come from a per-query MaskChunkPool of 1024 chunks of 32 bytes; when the pool runs out a
// rectangle falls back to the full mask (every pixel covered), which over-covers but never hides.
//
// The visible-depth map (DepthSurface) holds, per pixel, the greatest depth up to which the traversal found
// open space: 128 x 128 floats in 4-row bands of 4 x 4 blocks.

#include <cstdint>

namespace vireo {

struct QueryContext;

inline constexpr uint32_t kMaskChunkCount = 1024;
inline constexpr uint32_t kMaskChunkBytes = 32;
inline constexpr uint32_t kMaskBitmapWords = 33;
inline constexpr uint32_t kMaskChunkPoolBytes = 0x80C0;
inline constexpr uint32_t kFullMaskBytes = 2048;
inline constexpr uint32_t kDepthMapBytes = 65536;

struct MaskChunkPool {
    uint32_t bitmap[kMaskBitmapWords];
    uint32_t pad[7];
    uint8_t chunks[kMaskChunkCount][kMaskChunkBytes];
    uint32_t* fullMask;

    void reset(uint32_t* full);
    int32_t findFreeRun(uint32_t n) const;
    uint32_t* allocate(uint32_t n);
    void release(const uint32_t* masks, uint32_t n);
};

// A pixel rectangle {x0, y0, x1, y1}, end exclusive.
struct PixelRect {
    int32_t x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

struct CoverageRect {
    uint8_t left, top, right, bottom;
    uint32_t* masks;

    bool empty() const { return left >= right || top >= bottom; }
    uint32_t cells() const { return empty() ? 0u : uint32_t(right - left) * uint32_t(bottom - top); }
    uint32_t chunks() const { return (cells() * 4u + kMaskChunkBytes - 1u) / kMaskChunkBytes; }
    // The 16-bit mask of the block at absolute block column bx, row by.
    uint16_t* block(int32_t bx, int32_t by) const {
        return reinterpret_cast<uint16_t*>(masks) + 2 * ((by - top) * (right - left)) + (bx - 2 * left);
    }

    bool allocate(MaskChunkPool& pool, const PixelRect& area);
    bool growToCover(MaskChunkPool& pool, const PixelRect& area);
    void copyOverlap(const CoverageRect& source);
    bool orMasksClipped(const CoverageRect& source, PixelRect clip);
    // quad: four corners (x, y, w) in clip space; inside is where all four edges are negative (the edges are
    // oriented by the quad's own winding).
    bool mergeInsideQuad(PixelRect clip, const float quad[4][3], bool flip, const CoverageRect& source);
    bool anyCoveredVisible(PixelRect r, const float* inputDepth, float depth) const;
    void releaseMasks(MaskChunkPool& pool);
};

struct DepthSurface {
    QueryContext* owner;
    float* map;
    float maximum;
    uint8_t input;
    uint8_t* savedCursor;

    void raiseToDepth(const CoverageRect& coverage, float depth);
};

inline int32_t depthMapIndex(int32_t x, int32_t y) {
    return (y >> 2) * 512 + (x >> 2) * 16 + (y & 3) * 4 + (x & 3);
}

} // namespace vireo
