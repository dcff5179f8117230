#pragma once
// The texture classes as one set: what the program's class list registers, and the process-wide texture
// state put back to its start (the texture-id map, the quality level, the anisotropy policy).

namespace vireo {

// Registers the callbacks of every texture class of this library.
void registerTextureClasses();
// The texture-id map emptied, quality level 0, anisotropy mode 0 with the default limits.
void resetTextureProcessState();

} // namespace vireo
