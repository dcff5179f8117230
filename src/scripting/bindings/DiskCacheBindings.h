#pragma once
// The script bindings of sprites (platform/SpriteBindings.h) and of the disk cache (platform/DiskCache.h):
// a unit of the program shell, added to the script bindings by installSpriteAndDiskCacheBindings before
// the runtime starts.

namespace vireo {

void registerSpriteAndDiskCacheBindings();

} // namespace vireo
