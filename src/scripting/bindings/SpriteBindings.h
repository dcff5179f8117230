#pragma once
// The sprite rows of the sprite and disk-cache binding unit: registerSpriteAndDiskCacheBindings
// (DiskCacheBindings.h) registers them with the disk cache's rows.

namespace vireo {

void registerSpriteBindingRows();

} // namespace vireo
