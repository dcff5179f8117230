#pragma once
// The script bindings of the disk cache, which is the shell's (reached through ShellBindingServices.h).

namespace vireo {

void registerDiskCacheBindings();

} // namespace vireo
