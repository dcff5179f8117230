// The process-wide disk cache as scripts reach it: clearing its current folder, its free, maximum and
// used bytes, its expiration delay, whether caching is enabled and whether the folder is ready. Without a
// current folder the byte counts and the delay read 0, the folder is not ready, clearing fails and the
// setters change nothing.

#include "scripting/bindings/DiskCacheBindings.h"

#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ShellBindingServices.h"

#include <cstdint>

namespace vireo {

namespace {

uint8_t diskCacheBindingsClearAll() {
    return bindingBoolResult(getShellBindingServices().clearCacheFolder());
}

int64_t diskCacheBindingsFreeBytes() {
    return getShellBindingServices().cacheFreeBytes();
}

int64_t diskCacheBindingsMaximumBytes() {
    return getShellBindingServices().cacheMaximumBytes();
}

void diskCacheBindingsSetMaximumBytes(int64_t value) {
    getShellBindingServices().setCacheMaximumBytes(value);
}

int64_t diskCacheBindingsUsedBytes() {
    return getShellBindingServices().cacheUsedBytes();
}

int32_t diskCacheBindingsExpirationDelay() {
    return getShellBindingServices().cacheExpirationDelay();
}

void diskCacheBindingsSetExpirationDelay(int32_t seconds) {
    getShellBindingServices().setCacheExpirationDelay(seconds);
}

uint8_t diskCacheBindingsEnabled() {
    return bindingBoolResult(getShellBindingServices().isCachingEnabled());
}

void diskCacheBindingsSetEnabled(uint32_t enabled) {
    getShellBindingServices().setCachingEnabled(bindingBoolArgument(enabled));
}

uint8_t diskCacheBindingsReady() {
    return bindingBoolResult(getShellBindingServices().isCacheReady());
}

const char* const kDiskCacheBindingsNames[] = {
    "VireoEngine.DiskCache::ClearAll",
    "VireoEngine.DiskCache::get_FreeBytes",
    "VireoEngine.DiskCache::get_MaximumBytes",
    "VireoEngine.DiskCache::set_MaximumBytes",
    "VireoEngine.DiskCache::get_UsedBytes",
    "VireoEngine.DiskCache::get_ExpirationDelay",
    "VireoEngine.DiskCache::set_ExpirationDelay",
    "VireoEngine.DiskCache::get_Enabled",
    "VireoEngine.DiskCache::set_Enabled",
    "VireoEngine.DiskCache::get_Ready",
    nullptr,
};
const void* const kDiskCacheBindingsFunctions[] = {
    reinterpret_cast<const void*>(&diskCacheBindingsClearAll),
    reinterpret_cast<const void*>(&diskCacheBindingsFreeBytes),
    reinterpret_cast<const void*>(&diskCacheBindingsMaximumBytes),
    reinterpret_cast<const void*>(&diskCacheBindingsSetMaximumBytes),
    reinterpret_cast<const void*>(&diskCacheBindingsUsedBytes),
    reinterpret_cast<const void*>(&diskCacheBindingsExpirationDelay),
    reinterpret_cast<const void*>(&diskCacheBindingsSetExpirationDelay),
    reinterpret_cast<const void*>(&diskCacheBindingsEnabled),
    reinterpret_cast<const void*>(&diskCacheBindingsSetEnabled),
    reinterpret_cast<const void*>(&diskCacheBindingsReady),
    nullptr,
};
static_assert(sizeof(kDiskCacheBindingsNames) == sizeof(kDiskCacheBindingsFunctions));

} // namespace

void registerDiskCacheBindings() {
    registerBindingTable(kDiskCacheBindingsNames, kDiskCacheBindingsFunctions);
}

} // namespace vireo
