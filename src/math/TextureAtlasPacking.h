#pragma once
// The geometry of texture atlas packing: a binary rectangle-packing tree with padding, the choice of the
// atlas size, its growth when the rectangles do not fit and the shrinking of the rectangles as a last
// resort, the rectangles in normalised atlas coordinates, and the choice of the atlas's pixel format from
// the formats of its textures. The texture side (the texture list without nulls or repeats, re-creating
// the atlas, block copies and converting copies of every mip level, compress and apply) belongs to the
// class of two-dimensional textures and is built with it.

#include <cstdint>

#include "core/containers/DynamicArray.h"
#include "math/Rect.h"

namespace vireo {

// With aligned cuts, a leaf whose leftover width and height are both below this is taken whole (a strip
// narrower than one 4 x 4 block cannot hold an aligned block).
inline constexpr float kAtlasLeftoverLimit = 4.0f;
// Packing passes that may shrink every rectangle before the packing fails.
inline constexpr int32_t kAtlasShrinkLimit = 100;
// The smallest atlas side the packing starts from.
inline constexpr int32_t kAtlasMinimumMaximumSize = 8;

// A node of the packing tree; a leaf (no children) is free until a rectangle is placed in it. Children
// are allocated with the global allocation functions and zero-initialised.
struct PackingNode {
    PackingNode* first;
    PackingNode* second;
    float x, y, width, height;
    uint8_t used;

    // The leaf in which a w x h rectangle (plus padding) was placed, or null when it fits nowhere. With
    // alignCuts the cuts are rounded up to multiples of 4 pixels.
    PackingNode* insert(float w, float h, float padding, bool alignCuts);
    // Frees the children, recursively; the node becomes a leaf.
    void destroyChildren();
};

// The layout of one atlas: its size, whether block copying stays possible, and per texture (in input
// order) the packed size (possibly reduced), the placement's corner and the rectangle in [0, 1].
struct TextureAtlasLayout {
    int32_t width = 0;
    int32_t height = 0;
    bool blockCopy = false;
    DynamicArray<int32_t> packedWidths;
    DynamicArray<int32_t> packedHeights;
    DynamicArray<float> placementX;
    DynamicArray<float> placementY;
    DynamicArray<Rect> rectangles;
};

// Lays out count textures of the given sizes (each at least 1 x 1) within maximumSize (raised to at least
// 8; a side over it is halved while larger and at least 5, which disables block copying) with padding.
// blockCopy says whether the textures could be copied as blocks (see textureAtlasBlockFormat). The atlas
// starts at powers of two around the total area and grows, the width first when the height is at the
// maximum, else the height when the width is at least the height, else the width, each side capped at the
// maximum; at the maximum every texture of at least 5 x 5 shrinks to three quarters. False after
// kAtlasShrinkLimit shrinking passes.
bool layoutTextureAtlas(int32_t maximumSize, int32_t count, const int32_t* widths, const int32_t* heights,
                        int32_t padding, bool blockCopy, TextureAtlasLayout& layout);

// The block-compressed atlas format when every texture is DXT1 (10) or every texture is DXT1 or DXT5 with
// at least one DXT5 (12) and they agree on whether their pixels are readable; 0 otherwise.
uint32_t textureAtlasBlockFormat(int32_t count, const uint32_t* formats, const bool* readable);

// The format of an atlas that is not block-copied: ARGB8888 (5) unless every texture is A4R4G4B4 (2) or
// R4G4B4A4 (13), then 2 when the device supports it, else 13 when the device supports that, else 5.
uint32_t textureAtlasConvertedFormat(int32_t count, const uint32_t* formats, bool deviceHasFormat2,
                                     bool deviceHasFormat13);

} // namespace vireo
