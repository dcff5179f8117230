#pragma once
// Packing many 2D textures into one atlas texture: a binary rectangle-packing tree with padding places the
// textures largest first; the atlas grows by powers of two up to a maximum size and, when even that is too
// small, the textures are shrunk. Every mip level is copied into the atlas, as compressed blocks when all
// textures are DXT1 or DXT5 (placed at multiples of 4 pixels) or through image conversion otherwise.
// Each texture's place comes back as a rectangle in the atlas's 0..1 space.

#include "core/containers/DynamicArray.h"
#include "math/Rect.h"

#include <cstdint>

namespace vireo {

class Texture2D;

// A placement leaf that leaves both sides within this many pixels of the rectangle is taken as it is when
// cuts are aligned to blocks.
inline constexpr float kAtlasAlignedFitSlack = 4.0f;
// The packing gives up after this many rounds of shrinking the textures.
inline constexpr int32_t kAtlasMaximumShrinkSteps = 100;
// The smallest maximum size the packing works with.
inline constexpr int32_t kAtlasSmallestMaximumSize = 8;
// Sides below this are never halved or shrunk.
inline constexpr int32_t kAtlasSmallestReducibleSide = 5;

// One node of the packing tree: a leaf is free until a rectangle is placed in it; an inner node has two
// children (indices into the tree's node list, -1 for none).
struct PackingNode {
    int32_t firstChild = -1;
    int32_t secondChild = -1;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    uint8_t used = 0;
};

// The tree of one packing pass; nodes live in one list, the root at index 0.
class PackingTree {
public:
    PackingTree(float width, float height);
    // The leaf the w x h rectangle was placed in, or -1 when it does not fit. With alignCuts the cuts fall
    // on multiples of 4 pixels.
    int32_t insert(float w, float h, float padding, bool alignCuts);
    const PackingNode& node(int32_t index) const { return nodes[static_cast<size_t>(index)]; }

private:
    int32_t insertAt(int32_t index, float w, float h, float padding, bool alignCuts);
    DynamicArray<PackingNode> nodes;
};

// Packs count textures (entries may be null) into atlas and writes one rectangle per input: a null entry
// gets (0, 0, 0, 0) and a texture that occurs twice the rectangle of its first occurrence. maximumSize is
// limited to the device's largest texture. With finish, the atlas is compressed (unless it already holds
// blocks) and applied, and with readOnly it also drops its CPU copy. False when the textures cannot be
// packed; the rectangles of non-null inputs are then left as they were.
bool packTextures(Texture2D& atlas, int32_t maximumSize, int32_t count, Texture2D* const* textures,
                  Rect* rectangles, int32_t padding, bool finish, bool readOnly);

} // namespace vireo
