#pragma once
// What the shader property look-ups find of the built-in textures: the textures live beside the shaders,
// not below them, so the render layer, which sees both, enters each built-in texture into the shaders'
// built-in binding records and names the default texture that a texture unit without a texture binds.
// Installed with the built-in textures, once the graphics device is up.

#include "gfx/device/DeviceTypes.h"

#include <cstdint>

namespace vireo {

class Texture;

// Built-in binding record (0-13) := the texture's device texture, dimension and size, and the built-in
// vector texelSizeVector := (1/width, 1/height, width, height); null clears the record and leaves the
// vector.
void setBuiltinTextureBinding(int32_t record, Texture* texture, int32_t texelSizeVector);
// The device texture of the built-in default texture of the dimension (dimensions 0 and 5, drawn as 2D,
// take the 2D one); 0 when there is none.
TextureId getDefaultTextureIdForDimension(int32_t dimension);
// Installs both as the built-in textures' binding sink and the shaders' default-texture provider.
void installBuiltinTextureBindings();
// Clears every built-in binding record and removes both (the textures are gone).
void uninstallBuiltinTextureBindings();

} // namespace vireo
