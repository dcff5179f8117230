#pragma once
// The script bindings of sprites (SpriteBindings.h) and of the disk cache, which is the shell's
// (reached through ShellBindingServices.h): one binding unit.

namespace vireo {

void registerSpriteAndDiskCacheBindings();

} // namespace vireo
