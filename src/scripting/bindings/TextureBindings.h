#pragma once
// The script bindings of textures (gfx/textures): 2D and render textures with their settings, pixels and
// contents, and the statics of the temporary pool and the active render target.

namespace vireo {

void registerTextureBindings();
// Cleared by the web requests when a texture's data must not be read back; then reading the screen back
// into a texture raises.
void setTextureReadBackAllowed(bool allowed);

} // namespace vireo
