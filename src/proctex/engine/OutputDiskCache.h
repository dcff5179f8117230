#pragma once
// The disk cache of generated outputs: materials of loading behaviour 4 or 5 keep the images they generate
// in the process-wide disk cache, so that a later run shows them without running the texture runtime. A
// material has one cache entry, named after its content hash; each output is one file in it, named after
// the output's key; the entry's description lists the file names and the time of the last use.
//
// A cache file is the image's 12-byte record as the runtime filled it (its pointer word 0 on disk), the
// data size n (32-bit, little-endian) and n bytes: every mip level. Files come from outside: one is taken
// only when its length is n + 16 and n is the size of the record's mip chain in the texture's format; any
// other file is deleted and its output generated again, never uploaded.
//
// The disk cache itself belongs to the program shell, which installs its operations here; without them
// nothing is cached.

#include "core/containers/String.h"
#include "core/containers/StringVector.h"

#include <cstdint>
#include <string_view>

namespace vireo {

// The disk cache operations the output cache uses; installed by the program shell.
struct ProceduralDiskCacheAccess {
    // The entry folder of a name in the current cache folder (made first with create); empty when there is
    // no cache.
    String (*entryPath)(std::string_view name, bool create) = nullptr;
    // The entry's description: the time of its last use and its file names. False when there is none.
    bool (*readDescription)(std::string_view entryPath, int64_t* time, StringVector* names) = nullptr;
    bool (*writeDescription)(std::string_view entryPath, const StringVector& names, int64_t time) = nullptr;
    // Evicts older entries until bytes fit; whether they fit.
    bool (*makeRoom)(uint32_t bytes) = nullptr;
    // Refreshes the entry's time in the cache's index.
    void (*touchEntry)(std::string_view entryPath, int64_t time) = nullptr;
    // Seconds since 1970.
    int64_t (*now)() = nullptr;
};

// Installs the operations (copied); null uninstalls them.
void setProceduralDiskCacheAccess(const ProceduralDiskCacheAccess* access);
// The installed operations, or null.
const ProceduralDiskCacheAccess* getProceduralDiskCacheAccess();

// Between an entry folder and an output's file name, and the file name's prefix before the output key.
inline constexpr char kProceduralCacheFileSeparator[] = "/";
inline constexpr char kProceduralCacheFilePrefix[] = "output_";
// The record and size word before a cache file's data.
inline constexpr uint32_t kProceduralCacheRecordBytes = 12;
inline constexpr uint32_t kProceduralCacheHeaderBytes = 16;

// The 12-byte image record of a cache file: what the runtime fills in an output image.
struct ProceduralCachedImageRecord {
    // Meaningless on disk: written 0, ignored when read.
    uint32_t dataPointer = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;
    uint8_t flags = 0;
    // 0: every level of the size.
    uint8_t mipCount = 0;
    uint8_t spare = 0;
};
static_assert(sizeof(ProceduralCachedImageRecord) == kProceduralCacheRecordBytes, "the record is 12 bytes");

// The name of a material's cache entry: the 16 bytes of its content hash, each as an unsigned decimal
// number, concatenated in byte order.
String proceduralCacheEntryName(const uint8_t* contentHash, int32_t byteCount);
// The file name of an output: the prefix and the output key in decimal.
String proceduralCacheFileName(uint32_t outputKey);

} // namespace vireo
