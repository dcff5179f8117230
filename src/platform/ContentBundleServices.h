#pragma once
// What the shell does for content bundles and streamed archives: the frame advances every live archive's
// progress, the unloading of a bundle learns its package paths from the bundle, and the loaders unload a
// bundle that failed validation through the shell's unloading; archives given a cache name write into the
// disk cache.

namespace vireo {

struct ShellServices;

void installContentBundleServices(ShellServices& services);
// The disk cache's services to the archives that write into it (part of the above).
void installArchiveCacheServices();

} // namespace vireo
