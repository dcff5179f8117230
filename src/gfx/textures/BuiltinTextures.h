#pragma once
// The textures that always exist once the graphics device is up: white, black, a flat normal map, grey
// ones per dimension, a light-attenuation ramp, a radial falloff, a random-rotation noise, an ordered-dither
// volume and a 256-step ramp. They are made once, hidden and kept for the process, and entered into the
// shaders' built-in texture bindings through the sink the render layer installs.

#include "core/memory/MemoryLabel.h"
#include "gfx/device/DeviceTypes.h"

#include <cstdint>

namespace vireo {

class Texture;
class Texture2D;

// The built-in textures' objects.
inline constexpr MemoryLabel kMemLabelBuiltinTextures = 17;
// The hide flags of built-in textures (inherited object flags).
inline constexpr uint32_t kBuiltinTextureHideFlags = 13;
// Built-in binding records 0 to 13 and their name ids.
inline constexpr int32_t kBuiltinTextureBindingCount = 14;

// Builds everything once (later calls return at once), then registerBuiltinTextures.
void createBuiltinTextures();
// Enters the textures into built-in binding records 0-13 through the sink (none: nothing).
void registerBuiltinTextures();
// The built-in binding records' set-up: (record, texture or null to clear, name id).
void setBuiltinTextureBindingSink(void (*sink)(int32_t record, Texture* texture, int32_t nameId));
// Forgets the references (tests; the textures themselves are left to their owner).
void resetBuiltinTextures();

Texture2D* getBuiltinWhiteTexture();
Texture2D* getBuiltinBlackTexture();
Texture2D* getBuiltinAttenuationTexture();
Texture2D* getBuiltinFalloffTexture();
Texture2D* getBuiltinRandomRotationTexture();
Texture2D* getBuiltinRampTexture();
Texture* getBuiltinDitherTexture();
// The black texture's id (0 before the textures exist).
void getBlackTextureId(TextureId& out);
// Entry dimension + 1 of the table: -1 the ramp, 2 the 2D grey, 3 the volume grey, 4 the cube grey.
Texture* getDefaultTextureForDimension(int32_t dimension);

// The attenuation of a light at normalised distance d: 1 / (1 + 25 d) up to d = 0.8, then faded linearly
// to 0 at d = 1, and 0 beyond.
float computeLightAttenuation(float d);
// The process-wide xorshift128 draw of the random-rotation texture.
uint32_t builtinRandomDraw();

} // namespace vireo
