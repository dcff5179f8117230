#pragma once
// Textures that every shader sees: entries of the global property sheet. The texture kinds live below the
// property sheets, so the render layer, which sees both, sets them.

#include <cstdint>

namespace vireo {

class Texture;
struct TextureBinding;

// Sets the global sheet's texture property of the name to the texture (null: no texture) with its
// dimension and size, and resets the entry's scale and offset to identity. Returns the sheet's binding.
TextureBinding* setGlobalTexture(int32_t nameId, const Texture* texture);

} // namespace vireo
