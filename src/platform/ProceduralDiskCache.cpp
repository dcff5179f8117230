// The procedural output cache over the shell's disk cache: entries are folders of the current cache folder,
// their descriptions the disk cache's entry information files.
#include "platform/ProceduralDiskCache.h"

#include "platform/DiskCache.h"
#include "platform/DiskCacheFiles.h"
#include "proctex/engine/OutputDiskCache.h"

namespace vireo {

namespace {

// The current folder is asked for at each call and not kept, so a change of folder counts from the
// next call. Without a folder the path is empty, even when create is true.
String proceduralCacheEntryPath(std::string_view name, bool create) {
    DiskCacheFolder* folder = getDiskCache().getCurrentFolder();
    return folder != nullptr ? folder->pathFor(name, create) : String();
}

bool proceduralCacheReadDescription(std::string_view entryPath, int64_t* time, StringVector* names) {
    return readCacheEntryInfo(entryPath, time, names);
}

// The entry's path alone is enough here and in the read, so neither needs a current folder. The
// writer's numeric result becomes a bool: 0 is false, any other value true.
bool proceduralCacheWriteDescription(std::string_view entryPath, const StringVector& names, int64_t time) {
    return writeCacheEntryInfo(entryPath, names, time) != 0;
}

// Without a current folder the answer is false for every size, 0 bytes included.
bool proceduralCacheMakeRoom(uint32_t bytes) {
    DiskCacheFolder* folder = getDiskCache().getCurrentFolder();
    return folder != nullptr && folder->makeRoom(bytes);
}

// Without a current folder the new time is dropped, and the caller is not told.
void proceduralCacheTouchEntry(std::string_view entryPath, int64_t time) {
    if (DiskCacheFolder* folder = getDiskCache().getCurrentFolder()) {
        folder->touchEntry(entryPath, time);
    }
}

} // namespace

void installProceduralDiskCache() {
    ProceduralDiskCacheAccess access;
    access.entryPath = proceduralCacheEntryPath;
    access.readDescription = proceduralCacheReadDescription;
    access.writeDescription = proceduralCacheWriteDescription;
    access.makeRoom = proceduralCacheMakeRoom;
    access.touchEntry = proceduralCacheTouchEntry;
    access.now = getCurrentTime;
    setProceduralDiskCacheAccess(&access);
}

} // namespace vireo
