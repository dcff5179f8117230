#include "resources/ContentBundleLoading.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"
#include "resources/BackgroundLoader.h"
#include "resources/ResourceDatabase.h"
#include "resources/StreamedArchive.h"
#include "system/FileSystem.h"

#include <atomic>
#include <cstring>

namespace vireo {

namespace {

ContentBundleUnloader g_contentBundleUnloader = nullptr;

bool bundleStartsWith(const String& path, const char* prefix) {
    const size_t length = std::strlen(prefix);
    return path.size() >= length && std::memcmp(path.data(), prefix, length) == 0;
}

bool bundleHasMarker(const String& path) {
    return bundleStartsWith(path, kBundleMarkerPrefixMain) ||
           bundleStartsWith(path, kBundleMarkerPrefixPackages) ||
           bundleStartsWith(path, kBundleMarkerPrefixShort);
}

void bundleReportFormatted(const char* format, const char* value) {
    String text;
    formatString(text, format, value);
    VIREO_REPORT_ERROR(text.c_str());
}

// The header of a block, reported when it is not an archive; true when it parsed.
bool bundleParseBlockHeader(const uint8_t* data, uint32_t length) {
    StreamedArchiveHeader header;
    const int result = parseStreamedArchiveHeader(header, data, data + length);
    if (result == kArchiveHeaderNeedsMoreBytes) {
        VIREO_REPORT_ERROR(kContentBundleNotEnoughDataText);
        return false;
    }
    if (result == kArchiveHeaderNotAnArchive) {
        VIREO_REPORT_ERROR(kContentBundleNotAnArchiveText);
        return false;
    }
    return true;
}

// A retained archive holding the whole block, its worker at the loader's priority.
StreamedArchive* bundleArchiveForBlock(const uint8_t* data, uint32_t length) {
    StreamedArchive* archive = createStreamedArchive(nullptr, 0, 0);
    archive->retain();
    archive->setWorkerPriority(getBackgroundLoader()->getPriority());
    archive->appendBytes(data, length, true);
    return archive;
}

struct BundleFileTableContext {
    DynamicArray<BundleFileEntry>* entries;
    uint32_t headerSize;
};

void bundleCollectFileEntry(void* context, const String& path, uint32_t start, uint32_t end) {
    BundleFileTableContext& table = *static_cast<BundleFileTableContext*>(context);
    table.entries->pushBack(BundleFileEntry{path, table.headerSize + start, end - start});
}

} // namespace

void setContentBundleUnloader(ContentBundleUnloader unloader) {
    g_contentBundleUnloader = unloader;
}

void unloadContentBundleObject(Object* bundle, bool unloadLoadedObjects) {
    if (bundle == nullptr) {
        return;
    }
    if (g_contentBundleUnloader != nullptr) {
        g_contentBundleUnloader(bundle, unloadLoadedObjects);
    } else {
        destroyObjectById(bundle->getInstanceId());
    }
}

bool isBundleFileList(const DynamicArray<ArchiveFileEntry>& entries) {
    if (entries.empty()) {
        return false;
    }
    if (bundleStartsWith(entries[0].path, kBundleMarkerPrefixMain) ||
        (entries.size() >= 2 && bundleStartsWith(entries[1].path, kBundleMarkerPrefixMain))) {
        return true;
    }
    return bundleStartsWith(entries[0].path, kBundleMarkerPrefixPackages) ||
           bundleStartsWith(entries[0].path, kBundleMarkerPrefixShort);
}

ContentBundle* createContentBundle(const char* sourceName, std::string_view firstPackagePath,
                                   DynamicArray<BundleFileEntry>* fileEntries, StreamedArchive* archive,
                                   bool validate) {
    ContentBundle* bundle = findContentBundleForPackage(firstPackagePath);
    if (bundle == nullptr) {
        bundle =
            VIREO_NEW(ContentBundle, kContentBundleMemoryLabel, kContentBundleMemoryLabel, kCreateRegistered);
        registerObjectInstance(bundle);
        bundle->reset();
        bundle->awake(4);
        bundle->runtimeCompatibility = 0;
    }
    bundle->setFileEntries(fileEntries);
    if (archive != nullptr) {
        bundle->setArchive(archive);
        archive->ownerBundleId = bundle->getInstanceId();
    }
    if (validate) {
        String errorText;
        if (!bundle->checkCompatibility(sourceName, errorText)) {
            VIREO_REPORT(errorText.c_str(), kDiagnosticError, bundle->getInstanceId());
            if (g_contentBundleUnloader != nullptr) {
                g_contentBundleUnloader(bundle, true);
            } else {
                destroyObjectById(bundle->getInstanceId());
            }
            return nullptr;
        }
    }
    return bundle;
}

ContentBundle* mountContentBundleArchive(StreamedArchive* archive, const char* sourceText, bool validate) {
    if (archive == nullptr || archive->getDirectory() == nullptr) {
        return nullptr;
    }
    const DynamicArray<ArchiveFileEntry> entries = archive->getDirectory()->copyEntries();
    if (!entries.empty()) {
        if (ContentBundle* mounted = resolveContentBundle(archive->ownerBundleId)) {
            return mounted;
        }
    }
    if (!isBundleFileList(entries)) {
        VIREO_REPORT_ERROR(kContentBundleNotABundleText);
        return nullptr;
    }
    ResourceDatabase* database = getResourceDatabase();
    if (database == nullptr) {
        bundleReportFormatted(kContentBundleCannotOpenFormat, sourceText);
        return nullptr;
    }
    database->lock();
    for (const ArchiveFileEntry& entry : entries) {
        if (database->isPackageLoaded(entry.path.view())) {
            database->unlock();
            bundleReportFormatted(kContentBundleAlreadyLoadedFormat, sourceText);
            return nullptr;
        }
    }
    for (const ArchiveFileEntry& entry : entries) {
        // Stored objects are aligned from the start of the pages, so a package must start aligned too.
        if (entry.pages == nullptr || entry.start % kBundlePackageAlignment != 0 ||
            !database->openPackageFromMemory(entry.path.view(), entry.pages, entry.start, entry.end)) {
            database->unlock();
            bundleReportFormatted(kContentBundleCannotOpenFormat, sourceText);
            return nullptr;
        }
    }
    database->unlock();
    return createContentBundle(sourceText, entries[0].path.view(), nullptr, archive, validate);
}

ContentBundle* loadContentBundleFromMemory(const uint8_t* data, uint32_t length, bool validate) {
    if (data == nullptr || length == 0) {
        return nullptr;
    }
    if (!bundleParseBlockHeader(data, length)) {
        return nullptr;
    }
    StreamedArchive* archive = bundleArchiveForBlock(data, length);
    archive->finishAndUpdateProgress();
    ContentBundle* bundle = mountContentBundleArchive(archive, kContentBundleMemorySource, validate);
    // A mounted bundle holds its own reference; a failed mount leaves the archive to nobody.
    archive->release();
    return bundle;
}

ContentBundle* loadContentBundleFromFile(std::string_view filePath, uint32_t offset) {
    const String path(filePath);
    File file;
    if (!file.open(filePath, kFileModeRead, 0)) {
        return nullptr;
    }
    if (offset % 4 != 0) {
        String text;
        formatString(text, kContentBundleFileOffsetFormat, path.c_str(), 4);
        VIREO_REPORT_ERROR(text.c_str());
        return nullptr;
    }
    const uint64_t fileSize = file.getSize();
    if (fileSize <= static_cast<uint64_t>(offset) + kBundleFileHeaderPrefixBytes) {
        bundleReportFormatted(kContentBundleFileTooShortFormat, path.c_str());
        return nullptr;
    }
    uint8_t prefix[kBundleFileHeaderPrefixBytes];
    if (file.read(offset, prefix, kBundleFileHeaderPrefixBytes) != kBundleFileHeaderPrefixBytes) {
        bundleReportFormatted(kContentBundleFileTooShortFormat, path.c_str());
        return nullptr;
    }
    if (std::memcmp(prefix, kArchiveSignatureRaw, kArchiveSignatureLength + 1) != 0) {
        char found[kArchiveSignatureLength + 1] = {};
        for (uint32_t k = 0; k < kArchiveSignatureLength && prefix[k] != 0; ++k) {
            found[k] = (prefix[k] >= 0x20 && prefix[k] < 0x7f) ? static_cast<char>(prefix[k]) : '?';
        }
        String text;
        formatString(text, kContentBundleFileSignatureFormat, path.c_str(), found);
        VIREO_REPORT_ERROR(text.c_str());
        return nullptr;
    }
    // The header's own size, read from the prefix, bounds the second read; it never exceeds the file.
    StreamedArchiveHeader header;
    uint32_t fileTableSize = 0;
    const uint64_t available = fileSize - offset;
    DynamicArray<uint8_t> headerBytes;
    headerBytes.resize(kBundleFileHeaderPrefixBytes);
    std::memcpy(headerBytes.data(), prefix, kBundleFileHeaderPrefixBytes);
    int parsed = parseStreamedArchiveHeader(header, headerBytes.data(),
                                            headerBytes.data() + headerBytes.size(), &fileTableSize);
    if (parsed == kArchiveHeaderNeedsMoreBytes) {
        // The part table lies past the prefix: read as much as the header can need, within the file.
        const uint32_t want = static_cast<uint32_t>(available < 65536 ? available : 65536);
        headerBytes.resize(want);
        if (file.read(offset, headerBytes.data(), want) != want) {
            return nullptr;
        }
        parsed =
            parseStreamedArchiveHeader(header, headerBytes.data(), headerBytes.data() + want, &fileTableSize);
    }
    if (parsed != kArchiveHeaderComplete || header.formatVersion < 3) {
        return nullptr;
    }
    if (available < header.totalSize) {
        bundleReportFormatted(kContentBundleFileTooShortFormat, path.c_str());
        return nullptr;
    }
    if (fileTableSize == 0 || static_cast<uint64_t>(header.headerSize) + fileTableSize > available) {
        bundleReportFormatted(kContentBundleFileTableFormat, path.c_str());
        return nullptr;
    }
    DynamicArray<uint8_t> table;
    table.resize(fileTableSize);
    if (file.read(static_cast<int64_t>(offset) + header.headerSize, table.data(), fileTableSize) !=
        fileTableSize) {
        bundleReportFormatted(kContentBundleFileTableFormat, path.c_str());
        return nullptr;
    }
    DynamicArray<BundleFileEntry>* entries =
        VIREO_NEW(DynamicArray<BundleFileEntry>, kContentBundleMemoryLabel, kContentBundleMemoryLabel);
    BundleFileTableContext context{entries, header.headerSize};
    String tableError;
    const bool tableRead = parseArchiveFileTable(table.data(), fileTableSize, false, bundleCollectFileEntry,
                                                 &context, tableError);
    // Every package must lie inside the archive.
    bool inside = tableRead;
    for (const BundleFileEntry& entry : *entries) {
        inside = inside && static_cast<uint64_t>(entry.offset) + entry.size <= header.totalSize;
    }
    if (!inside) {
        VIREO_DELETE(entries, kContentBundleMemoryLabel);
        bundleReportFormatted(kContentBundleFileTableFormat, path.c_str());
        return nullptr;
    }
    if (entries->empty() || !bundleHasMarker((*entries)[0].path)) {
        VIREO_DELETE(entries, kContentBundleMemoryLabel);
        bundleReportFormatted(kContentBundleFileNoMarkerFormat, path.c_str());
        return nullptr;
    }
    file.close();
    ResourceDatabase* database = getResourceDatabase();
    if (database == nullptr) {
        VIREO_DELETE(entries, kContentBundleMemoryLabel);
        bundleReportFormatted(kContentBundleFileCannotOpenFormat, path.c_str());
        return nullptr;
    }
    database->lock();
    for (const BundleFileEntry& entry : *entries) {
        if (database->isPackageLoaded(entry.path.view())) {
            database->unlock();
            VIREO_DELETE(entries, kContentBundleMemoryLabel);
            bundleReportFormatted(kContentBundleFileAlreadyLoadedFormat, path.c_str());
            return nullptr;
        }
    }
    for (const BundleFileEntry& entry : *entries) {
        if ((offset + entry.offset) % kBundlePackageAlignment != 0 ||
            !database->openPackageFromFileAt(entry.path.view(), filePath, kBundleFilePackageOpenFlags,
                                             offset + entry.offset)) {
            database->unlock();
            VIREO_DELETE(entries, kContentBundleMemoryLabel);
            bundleReportFormatted(kContentBundleFileCannotOpenFormat, path.c_str());
            return nullptr;
        }
    }
    database->unlock();
    const String firstPath = (*entries)[0].path;
    return createContentBundle(path.c_str(), firstPath.view(), entries, nullptr, true);
}

// ---- background load ----

ContentBundleAsyncLoad::ContentBundleAsyncLoad(const uint8_t* data, uint32_t length) {
    if (data == nullptr || length == 0 || !bundleParseBlockHeader(data, length)) {
        if (data == nullptr || length == 0) {
            VIREO_REPORT_ERROR(kContentBundleNotEnoughDataText);
        }
        setProgress(1.0f);
        markDone();
        return;
    }
    archive = bundleArchiveForBlock(data, length);
    getBackgroundLoader()->enqueue(this);
}

ContentBundleAsyncLoad::~ContentBundleAsyncLoad() {
    if (archive != nullptr) {
        archive->release();
    }
}

void ContentBundleAsyncLoad::perform() {
    if (archive != nullptr) {
        archive->finishAndUpdateProgress();
    }
}

void ContentBundleAsyncLoad::integrate() {
    ContentBundle* bundle = mountContentBundleArchive(archive, kContentBundleMemorySource, validate);
    bundleId.store(bundle != nullptr ? bundle->getInstanceId() : 0, std::memory_order_relaxed);
    markDone();
}

float ContentBundleAsyncLoad::currentProgress() {
    if (archive == nullptr) {
        return 1.0f;
    }
    archive->updateProgress();
    const float value = archive->progress();
    setProgress(value);
    return value;
}

} // namespace vireo
