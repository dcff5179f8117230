#pragma once
// Packing many 2D textures into one atlas texture: the layout (math/TextureAtlasPacking.h) places them,
// and here the atlas is re-created at that size and every mip level copied into it, as compressed blocks
// when all textures are DXT1 or DXT5 or through image conversion otherwise. Each texture's place comes
// back as a rectangle in the atlas's 0..1 space.

#include "math/Rect.h"

#include <cstdint>

namespace vireo {

class Texture2D;

// Packs count textures (entries may be null) into atlas and writes one rectangle per input: a null entry
// gets (0, 0, 0, 0) and a texture that occurs twice the rectangle of its first occurrence. maximumSize is
// limited to the device's largest texture. With finish, the atlas is compressed (unless it already holds
// blocks) and applied, and with readOnly it also drops its CPU copy. False, reported, when the textures
// cannot be packed; the rectangles of non-null inputs are then left as they were.
bool packTextures(Texture2D& atlas, int32_t maximumSize, int32_t count, Texture2D* const* textures,
                  Rect* rectangles, int32_t padding, bool finish, bool readOnly);

} // namespace vireo
