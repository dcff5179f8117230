// Texture atlas packing: the packing tree, the atlas's size, growth and shrinking, and its format.

#include "math/TextureAtlasPacking.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/memory/MemoryManager.h"

namespace vireo {

namespace {

// Value-initialised, so a new node has null children and used 0: a free leaf. The destructor call
// and globalDelete in destroyChildren are the counterpart of this allocation.
PackingNode* atlasNewNode(float x, float y, float width, float height) {
    auto* node = new (globalNew(sizeof(PackingNode))) PackingNode{};
    node->x = x;
    node->y = y;
    node->width = width;
    node->height = height;
    return node;
}

// Distance from a node's corner to its second child. With aligned cuts it is rounded up to a
// multiple of 4: size 13 with padding 2 gives 15, then 16, while 16 stays 16.
float atlasCut(float size, float padding, bool alignCuts) {
    int32_t cut = int32_t(size + padding);
    if (alignCuts)
        cut = (cut + 3) & ~3;
    return float(cut);
}

// 300 gives 512; 0 and 1 give 1. The search runs in 64 bits and the result is capped at INT32_MAX
// / 2, so the conversion back cannot overflow.
int32_t atlasPowerOfTwoAtLeast(int64_t value) {
    int64_t side = 1;
    while (side < value)
        side *= 2;
    return int32_t(std::min<int64_t>(side, INT32_MAX / 2));
}

// A side over the maximum is halved while larger and at least 5; true when any side was.
bool atlasFitTextures(int32_t maximumSize, TextureAtlasLayout& layout) {
    bool halved = false;
    for (size_t i = 0; i < layout.packedWidths.size(); ++i) {
        // Each side is treated on its own, so the aspect ratio can change: 5000 x 1000 under a
        // maximum of 2048 becomes 1250 x 1000.
        for (int32_t* side : {&layout.packedWidths[i], &layout.packedHeights[i]})
            while (*side > maximumSize && *side >= 5) {
                *side /= 2;
                halved = true;
            }
    }
    return halved;
}

// The texture indices by area, largest first (equal areas in input order).
DynamicArray<int32_t> atlasOrderByArea(const TextureAtlasLayout& layout) {
    DynamicArray<int32_t> order;
    for (int32_t i = 0; i < int32_t(layout.packedWidths.size()); ++i)
        order.push_back(i);
    // The products are taken in 64 bits because two large sides overflow 32. Indices are sorted
    // instead of sizes, so results can be stored in input order.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return int64_t(layout.packedWidths[size_t(a)]) * layout.packedHeights[size_t(a)] >
               int64_t(layout.packedWidths[size_t(b)]) * layout.packedHeights[size_t(b)];
    });
    return order;
}

// Three 100 x 100 textures have area 30000: the root 173 gives width 256, and 30000 / 256 = 117
// gives height 128. Padding is not counted, so the first pass may well fail and leave the rest to
// atlasGrow. The area is at least 1 here because the caller raises every side to 1.
void atlasChooseStartSize(int32_t maximumSize, TextureAtlasLayout& layout) {
    int64_t area = 0;
    for (size_t i = 0; i < layout.packedWidths.size(); ++i)
        area += int64_t(layout.packedWidths[i]) * layout.packedHeights[i];
    const int32_t width = atlasPowerOfTwoAtLeast(int64_t(std::sqrt(double(area))));
    layout.width = std::min(width, maximumSize);
    layout.height = std::min(atlasPowerOfTwoAtLeast(area / layout.width), maximumSize);
}

// One packing pass with a new tree; true when every texture found a leaf.
bool atlasPackPass(const DynamicArray<int32_t>& order, int32_t padding, TextureAtlasLayout& layout) {
    // The root lives on the stack and its children on the heap, so both outcomes must reach
    // destroyChildren below. Placements written by a failed pass are overwritten by the next one.
    PackingNode root{};
    root.width = float(layout.width);
    root.height = float(layout.height);
    bool packed = true;
    for (int32_t index : order) {
        const size_t i = size_t(index);
        PackingNode* leaf = root.insert(float(layout.packedWidths[i]), float(layout.packedHeights[i]),
                                        float(padding), layout.blockCopy);
        if (leaf == nullptr) {
            packed = false;
            break;
        }
        layout.placementX[i] = leaf->x;
        layout.placementY[i] = leaf->y;
    }
    root.destroyChildren();
    return packed;
}

// Grows the atlas by one step; false when both sides are at the maximum already.
bool atlasGrow(int32_t maximumSize, TextureAtlasLayout& layout) {
    // Doubling in 64 bits avoids overflow before the cap. A maximum that is no power of two is
    // still reached exactly: 1024 becomes 1500 under a maximum of 1500.
    auto doubled = [&](int32_t side) { return int32_t(std::min<int64_t>(int64_t(side) * 2, maximumSize)); };
    // From 256 x 128 the steps are 256 x 256, 256 x 512 and 512 x 512.
    if (layout.width != maximumSize) {
        if (layout.height == maximumSize)
            layout.width = doubled(layout.width);
        else if (layout.width >= layout.height)
            layout.height = doubled(layout.height);
        else
            layout.width = doubled(layout.width);
        return true;
    }
    if (layout.height != maximumSize) {
        layout.height = doubled(layout.height);
        return true;
    }
    return false;
}

// 100 x 40 becomes 75 x 30, and 5 x 5 becomes 3 x 3; a texture with either side below 5 keeps its
// size. Clearing blockCopy also ends the aligned cuts, since the next pass reads the flag from the
// layout.
void atlasShrinkTextures(TextureAtlasLayout& layout) {
    for (size_t i = 0; i < layout.packedWidths.size(); ++i)
        if (layout.packedWidths[i] >= 5 && layout.packedHeights[i] >= 5) {
            layout.packedWidths[i] = layout.packedWidths[i] * 3 / 4;
            layout.packedHeights[i] = layout.packedHeights[i] * 3 / 4;
        }
    layout.blockCopy = false;
}

void atlasComputeRectangles(TextureAtlasLayout& layout) {
    const float width = float(layout.width), height = float(layout.height);
    for (size_t i = 0; i < layout.rectangles.size(); ++i) {
        Rect& r = layout.rectangles[i];
        r.x = layout.placementX[i] / width;
        r.y = layout.placementY[i] / height;
        // The extent is the normalised far edge minus the near one, without padding: 64 pixels
        // placed at 128 in a 256 atlas give x 0.5 and width 0.25.
        r.width = (float(layout.packedWidths[i]) + layout.placementX[i]) / width - r.x;
        r.height = (float(layout.packedHeights[i]) + layout.placementY[i]) / height - r.y;
    }
}

} // namespace

PackingNode* PackingNode::insert(float w, float h, float padding, bool alignCuts) {
    // Children are made in pairs, so a node with a first child has a second one too.
    if (first != nullptr) {
        if (PackingNode* placed = first->insert(w, h, padding, alignCuts))
            return placed;
        return second->insert(w, h, padding, alignCuts);
    }
    // The padding must fit beside the rectangle, with half a pixel of tolerance: a 64 wide leaf
    // with padding 2 takes widths up to 62.5.
    if (used || w > width - padding + 0.5f || h > height - padding + 0.5f)
        return nullptr;
    const float dw = width - w, dh = height - h;
    if ((dw <= 2 * padding && dh <= 2 * padding) ||
        (alignCuts && dw < kAtlasLeftoverLimit && dh < kAtlasLeftoverLimit)) {
        used = 1;
        return this;
    }
    // The cut crosses the axis with more space left. Placing 30 x 20 in 64 x 64 with padding 2
    // leaves 34 and 44, so a 64 x 22 strip is split off first, then a 32 x 22 leaf from it, which
    // is taken.
    if (dh < dw) {
        const float cut = atlasCut(w, padding, alignCuts);
        first = atlasNewNode(x, y, w + padding, height);
        // The second child starts at the rounded cut, not at the first child's edge. As the root
        // starts at 0, aligned cuts put every corner on a multiple of 4.
        second = atlasNewNode(x + cut, y, x + width - (x + cut), height);
    } else {
        const float cut = atlasCut(h, padding, alignCuts);
        first = atlasNewNode(x, y, width, h + padding);
        second = atlasNewNode(x, y + cut, width, y + height - (y + cut));
    }
    return first->insert(w, h, padding, alignCuts);
}

void PackingNode::destroyChildren() {
    for (PackingNode** child : {&first, &second}) {
        if (*child == nullptr)
            continue;
        (*child)->destroyChildren();
        (*child)->~PackingNode();
        // The grandchildren are already gone at this point; freeing the child earlier would lose
        // the pointers to them.
        globalDelete(*child);
        *child = nullptr;
    }
}

bool layoutTextureAtlas(int32_t maximumSize, int32_t count, const int32_t* widths, const int32_t* heights,
                        int32_t padding, bool blockCopy, TextureAtlasLayout& layout) {
    maximumSize = std::max(maximumSize, kAtlasMinimumMaximumSize);
    layout.width = layout.height = 0;
    layout.blockCopy = false;
    layout.packedWidths.clear();
    layout.packedHeights.clear();
    layout.placementX.clear();
    layout.placementY.clear();
    layout.rectangles.clear();
    if (count <= 0)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        // Raising empty sides to 1 keeps the total area, and with it the starting width that
        // divides it, above zero.
        layout.packedWidths.push_back(std::max(widths[i], 1));
        layout.packedHeights.push_back(std::max(heights[i], 1));
    }
    layout.placementX.resize(size_t(count));
    layout.placementY.resize(size_t(count));
    layout.rectangles.resize(size_t(count));
    // Every side over the maximum is halved, whether or not block copying was asked for.
    const bool halved = atlasFitTextures(maximumSize, layout);
    // Must be settled before the first pass, which takes its cut alignment from it.
    layout.blockCopy = blockCopy && !halved;
    const DynamicArray<int32_t> order = atlasOrderByArea(layout);
    atlasChooseStartSize(maximumSize, layout);
    int32_t shrinkSteps = 0;
    // Growing is tried first; once both sides are at the maximum, each failed pass shrinks the
    // textures once and packs again. The order is not sorted anew after shrinking. On giving up,
    // the rectangles stay uncomputed.
    while (!atlasPackPass(order, padding, layout)) {
        if (atlasGrow(maximumSize, layout))
            continue;
        atlasShrinkTextures(layout);
        if (++shrinkSteps >= kAtlasShrinkLimit)
            return false;
    }
    atlasComputeRectangles(layout);
    return true;
}

uint32_t textureAtlasBlockFormat(int32_t count, const uint32_t* formats, const bool* readable) {
    constexpr uint32_t kDxt1 = 10, kDxt5 = 12;
    bool anyDxt5 = false;
    for (int32_t i = 0; i < count; ++i) {
        if (formats[i] != kDxt1 && formats[i] != kDxt5)
            return 0;
        anyDxt5 |= formats[i] == kDxt5;
        // Comparing with the first entry is enough to prove that all agree.
        if (readable[i] != readable[0])
            return 0;
    }
    if (count <= 0)
        return 0;
    // Formats 10, 12, 10 give 12: one DXT5 texture decides for the whole atlas.
    return anyDxt5 ? kDxt5 : kDxt1;
}

uint32_t textureAtlasConvertedFormat(int32_t count, const uint32_t* formats, bool deviceHasFormat2,
                                     bool deviceHasFormat13) {
    constexpr uint32_t kArgb8888 = 5, kArgb4444 = 2, kRgba4444 = 13;
    for (int32_t i = 0; i < count; ++i)
        if (formats[i] != kArgb4444 && formats[i] != kRgba4444)
            return kArgb8888;
    if (count <= 0)
        return kArgb8888;
    // Reached only when every format is 2 or 13. A mix of both still gives one format, 13 for
    // instance when the device supports just that one.
    if (deviceHasFormat2)
        return kArgb4444;
    return deviceHasFormat13 ? kRgba4444 : kArgb8888;
}

} // namespace vireo
