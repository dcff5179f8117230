// The process-wide disk cache as scripts reach it: clearing its current folder, its free, maximum and
// used bytes, its expiration delay, whether caching is enabled and whether the folder is ready. Without a
// current folder the byte counts and the delay read 0, the folder is not ready, clearing fails and the
// setters change nothing.

#include "platform/DiskCacheBindings.h"

#include "platform/DiskCache.h"
#include "platform/SpriteBindings.h"
#include "scripting/bindings/BindingFramework.h"

#include <cstdint>

namespace vireo {

namespace {

DiskCacheFolder* diskCacheBindingsFolder() {
    return getDiskCache().getCurrentFolder();
}

uint8_t diskCacheBindingsClearAll() {
    DiskCacheFolder* folder = diskCacheBindingsFolder();
    return bindingBoolResult(folder != nullptr && folder->clear());
}

int64_t diskCacheBindingsFreeBytes() {
    DiskCacheFolder* folder = diskCacheBindingsFolder();
    return folder != nullptr ? folder->getFreeBytes() : 0;
}

int64_t diskCacheBindingsMaximumBytes() {
    DiskCacheFolder* folder = diskCacheBindingsFolder();
    return folder != nullptr ? folder->getMaximumBytes() : 0;
}

void diskCacheBindingsSetMaximumBytes(int64_t value) {
    if (DiskCacheFolder* folder = diskCacheBindingsFolder()) {
        folder->setMaximumBytes(value);
    }
}

int64_t diskCacheBindingsUsedBytes() {
    DiskCacheFolder* folder = diskCacheBindingsFolder();
    return folder != nullptr ? folder->getUsedBytes() : 0;
}

int32_t diskCacheBindingsExpirationDelay() {
    DiskCacheFolder* folder = diskCacheBindingsFolder();
    return folder != nullptr ? folder->getExpirationDelay() : 0;
}

void diskCacheBindingsSetExpirationDelay(int32_t seconds) {
    if (DiskCacheFolder* folder = diskCacheBindingsFolder()) {
        folder->setExpirationDelay(seconds);
    }
}

uint8_t diskCacheBindingsEnabled() {
    return bindingBoolResult(getDiskCache().isCachingEnabled());
}

void diskCacheBindingsSetEnabled(uint32_t enabled) {
    getDiskCache().setCachingEnabled(bindingBoolArgument(enabled));
}

uint8_t diskCacheBindingsReady() {
    DiskCacheFolder* folder = diskCacheBindingsFolder();
    return bindingBoolResult(folder != nullptr && folder->isReady());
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

void registerSpriteAndDiskCacheBindings() {
    registerSpriteBindingRows();
    registerBindingTable(kDiskCacheBindingsNames, kDiskCacheBindingsFunctions);
}

void installSpriteAndDiskCacheBindings() {
    addScriptBindingUnit(registerSpriteAndDiskCacheBindings);
}

} // namespace vireo
