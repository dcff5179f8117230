#pragma once
// What the shell does for content bundles and streamed archives: the frame advances every live archive's
// progress, the unloading of a bundle learns its package paths from the bundle, and the loaders unload a
// bundle that failed validation through the shell's unloading.

namespace vireo {

struct ShellServices;

void installContentBundleServices(ShellServices& services);

} // namespace vireo
