#pragma once
// The script bindings of sprites and of the sprite renderer's sprite and tint.

namespace vireo {

void registerSpriteBindings();

} // namespace vireo
