// The disk cache of generated outputs: entry and file names, the reading and writing of one output file
// with its checks, and the loading and storing of a material's outputs.
#include "proctex/engine/OutputDiskCache.h"

#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralTextureAsset.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "system/FileSystem.h"

#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

ProceduralDiskCacheAccess g_diskCacheAccess;
bool g_diskCacheAccessInstalled = false;

bool cacheUsesDiskCache(const ProceduralMaterial& material) {
    return material.loadingBehaviour == kProceduralLoadLinkWhileLoadingCached ||
           material.loadingBehaviour == kProceduralLoadOnRequestCached;
}

String cacheFilePath(const String& folder, const ProceduralTextureAsset& texture) {
    String path = folder;
    path += kProceduralCacheFileSeparator;
    path += proceduralCacheFileName(texture.outputKey).view();
    return path;
}

uint32_t cacheLittleWord(const uint8_t bytes[4]) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The bytes of every level the record describes in the texture's format; 0 when it describes none.
uint64_t cacheChainBytes(const ProceduralCachedImageRecord& record, const ProceduralTextureAsset& texture) {
    const int32_t levels = computeMipCount(record.width, record.height, 1);
    const int32_t mipCount = record.mipCount == 0 ? levels : record.mipCount;
    if (mipCount > levels) {
        return 0;
    }
    return proceduralMipChainBytes(record.width, record.height, texture.textureFormat, mipCount);
}

// The record and size word of an open file, and whether its length and size agree with the record.
bool cacheReadHeader(File& file, const ProceduralTextureAsset& texture, ProceduralCachedImageRecord& record,
                     uint32_t& size) {
    uint8_t header[kProceduralCacheHeaderBytes];
    if (file.read(0, header, kProceduralCacheHeaderBytes) != kProceduralCacheHeaderBytes) {
        return false;
    }
    std::memcpy(&record, header, kProceduralCacheRecordBytes);
    record.dataPointer = 0;
    size = cacheLittleWord(header + kProceduralCacheRecordBytes);
    const uint64_t chain = cacheChainBytes(record, texture);
    return chain != 0 && chain <= kProceduralMaxImageBytes && chain == size &&
           static_cast<uint64_t>(file.getSize()) == static_cast<uint64_t>(size) + kProceduralCacheHeaderBytes;
}

bool cacheListsName(const StringVector& names, const String& name) {
    for (const String& listed : names) {
        if (listed.view() == name.view()) {
            return true;
        }
    }
    return false;
}

void cacheDropName(StringVector& names, const String& name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].view() == name.view()) {
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// The entry's file names; an entry without a description names none.
StringVector cacheReadNames(const ProceduralDiskCacheAccess& access, const String& folder) {
    StringVector names;
    int64_t time = 0;
    if (folder.empty() || !access.readDescription(folder.view(), &time, &names)) {
        names.clear();
    }
    return names;
}

// The 12-byte record of an image as a cache file keeps it (its pointer word 0).
ProceduralCachedImageRecord cacheRecordOf(const ProceduralCachedOutput& image) {
    ProceduralCachedImageRecord record;
    record.width = image.width;
    record.height = image.height;
    record.format = image.format;
    record.flags = image.channelOrder;
    record.mipCount = image.mipCount;
    record.spare = image.reserved;
    return record;
}

void cacheTakeRecord(ProceduralCachedOutput& image, const ProceduralCachedImageRecord& record) {
    image.width = record.width;
    image.height = record.height;
    image.format = record.format;
    image.channelOrder = record.flags;
    image.mipCount = record.mipCount;
    image.reserved = record.spare;
}

void cacheFreeImage(ProceduralCachedOutput& image) {
    if (image.data != nullptr) {
        ProceduralTextureService::onRuntimeFree(image.data);
        image.data = nullptr;
    }
}

} // namespace

void setProceduralDiskCacheAccess(const ProceduralDiskCacheAccess* access) {
    g_diskCacheAccessInstalled = access != nullptr;
    g_diskCacheAccess = access != nullptr ? *access : ProceduralDiskCacheAccess{};
}

const ProceduralDiskCacheAccess* getProceduralDiskCacheAccess() {
    return g_diskCacheAccessInstalled ? &g_diskCacheAccess : nullptr;
}

String proceduralCacheEntryName(const uint8_t* contentHash, int32_t byteCount) {
    String name;
    for (int32_t i = 0; i < byteCount; ++i) {
        char number[8];
        std::snprintf(number, sizeof(number), "%u", static_cast<unsigned>(contentHash[i]));
        name += number;
    }
    return name;
}

String proceduralCacheFileName(uint32_t outputKey) {
    char number[16];
    std::snprintf(number, sizeof(number), "%u", static_cast<unsigned>(outputKey));
    String name = kProceduralCacheFilePrefix;
    name += number;
    return name;
}

void releaseProceduralCachedOutputs(ProceduralCachedOutputMap& images) {
    for (auto& [texture, image] : images) {
        (void)texture;
        cacheFreeImage(image);
    }
    images.clear();
}

String ProceduralMaterial::cacheFolderPath(const ProceduralMaterial& material) {
    const ProceduralDiskCacheAccess* access = getProceduralDiskCacheAccess();
    if (access == nullptr) {
        return String();
    }
    const String name = proceduralCacheEntryName(material.contentHash, kContentHashBytes);
    return access->entryPath(name.view(), false);
}

bool ProceduralMaterial::readCachedOutput(const ProceduralMaterial& material, String& outPath,
                                          ProceduralCachedOutputMap& images, const String& folder,
                                          ProceduralTextureAsset& texture, bool checkOnly) {
    (void)material;
    outPath = cacheFilePath(folder, texture);
    File file;
    if (!isRegularFile(outPath.view()) || !file.open(outPath.view(), kFileModeRead, kFileOpenRetry)) {
        return false;
    }
    ProceduralCachedImageRecord record;
    uint32_t size = 0;
    const bool whole = cacheReadHeader(file, texture, record, size);
    if (checkOnly || !whole) {
        file.close();
        return whole;
    }
    ProceduralCachedOutput& image = images[&texture];
    cacheFreeImage(image);
    cacheTakeRecord(image, record);
    image.data = ProceduralTextureService::onRuntimeAllocate(size, 16);
    const bool read =
        image.data != nullptr && file.read(kProceduralCacheHeaderBytes, image.data, size) == size;
    file.close();
    if (!read) {
        cacheFreeImage(image);
        images.erase(&texture);
    }
    return read;
}

bool ProceduralMaterial::writeCachedOutput(const ProceduralMaterial& material, String& outPath,
                                           const String& folder, const ProceduralTextureAsset& texture,
                                           const ProceduralCachedOutput& image) {
    (void)material;
    outPath = cacheFilePath(folder, texture);
    if (isRegularFile(outPath.view()) && (texture.uploadState == kProceduralUploadStoredPixels ||
                                          texture.uploadState == kProceduralUploadGenerated)) {
        return true;
    }
    const ProceduralDiskCacheAccess* access = getProceduralDiskCacheAccess();
    const ProceduralCachedImageRecord record = cacheRecordOf(image);
    const uint64_t size = cacheChainBytes(record, texture);
    if (access == nullptr || image.data == nullptr || size == 0 || size > kProceduralMaxImageBytes ||
        !access->makeRoom(static_cast<uint32_t>(size) + kProceduralCacheHeaderBytes)) {
        return false;
    }
    uint8_t header[kProceduralCacheHeaderBytes];
    std::memcpy(header, &record, kProceduralCacheRecordBytes);
    for (int32_t i = 0; i < 4; ++i) {
        header[kProceduralCacheRecordBytes + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    File file;
    if (!file.open(outPath.view(), kFileModeWrite, kFileOpenRetry)) {
        return false;
    }
    const bool written = file.write(0, header, kProceduralCacheHeaderBytes) &&
                         file.write(kProceduralCacheHeaderBytes, image.data, static_cast<uint32_t>(size));
    file.close();
    return written;
}

bool ProceduralMaterial::isCached(const ProceduralMaterial& material) {
    const ProceduralDiskCacheAccess* access = getProceduralDiskCacheAccess();
    if (access == nullptr) {
        return false;
    }
    const String folder = cacheFolderPath(material);
    if (cacheReadNames(*access, folder).empty()) {
        return false;
    }
    ProceduralCachedOutputMap unused;
    for (ProceduralTextureAsset* texture : material.outputTextures) {
        String path;
        if (texture != nullptr && !readCachedOutput(material, path, unused, folder, *texture, true)) {
            return false;
        }
    }
    return true;
}

bool ProceduralMaterial::loadOutputsFromCache(ProceduralMaterial& material, ProceduralCachedOutputMap& images,
                                              TreeSet<uint32_t>& cached) {
    const ProceduralDiskCacheAccess* access = getProceduralDiskCacheAccess();
    if (access == nullptr || !cacheUsesDiskCache(material) ||
        (material.getProceduralFlags() & kProceduralMaterialInputChanged) != 0) {
        return false;
    }
    const String folder = cacheFolderPath(material);
    StringVector names = cacheReadNames(*access, folder);
    if (names.empty()) {
        return false;
    }
    bool result = true;
    for (ProceduralTextureAsset* texture : material.outputTextures) {
        if (texture == nullptr) {
            continue;
        }
        String path;
        if (readCachedOutput(material, path, images, folder, *texture, false)) {
            cached.insert(texture->outputKey);
        } else {
            // A missing or damaged file is generated again.
            result = false;
            deletePath(path.view());
            cacheDropName(names, proceduralCacheFileName(texture->outputKey));
        }
    }
    if (!names.empty()) {
        const int64_t now = access->now();
        access->writeDescription(folder.view(), names, now);
        access->touchEntry(folder.view(), now);
        return result;
    }
    deleteDirectoryTree(folder.view());
    return false;
}

void ProceduralMaterial::storeOutputsInCache(ProceduralMaterial& material,
                                             const ProceduralCachedOutputMap& images,
                                             const TreeSet<uint32_t>& cached) {
    const ProceduralDiskCacheAccess* access = getProceduralDiskCacheAccess();
    if (access == nullptr || !cacheUsesDiskCache(material) ||
        (material.getProceduralFlags() &
         (kProceduralMaterialOutputsCached | kProceduralMaterialInputChanged)) != 0) {
        return;
    }
    const String name = proceduralCacheEntryName(material.contentHash, kContentHashBytes);
    const String folder = access->entryPath(name.view(), true);
    if (folder.empty()) {
        return;
    }
    StringVector names = cacheReadNames(*access, folder);
    for (const auto& [texture, image] : images) {
        if (texture == nullptr || cached.count(texture->outputKey) != 0) {
            continue;
        }
        const String fileName = proceduralCacheFileName(texture->outputKey);
        String path;
        if (writeCachedOutput(material, path, folder, *texture, image)) {
            if (!cacheListsName(names, fileName)) {
                names.pushBack(fileName);
            }
        } else {
            deletePath(path.view());
            cacheDropName(names, fileName);
        }
    }
    if (!names.empty()) {
        access->writeDescription(folder.view(), names, access->now());
        material.setProceduralFlags(kProceduralMaterialOutputsCached);
    } else {
        deleteDirectoryTree(folder.view());
    }
}

} // namespace vireo
