#include "resources/ArchiveCacheDirectory.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"
#include "resources/StreamedArchive.h"

#include <algorithm>

namespace vireo {

namespace {

ArchiveCacheServices g_archiveCacheServices;
bool g_archiveCacheServicesInstalled = false;

// The marker file kept open in a temporary folder while it is written (the disk cache's own name).
constexpr char kArchiveCacheMarkerName[] = "active";
// The text of a table whose files cannot be written one at a time in payload order.
constexpr char kArchiveCacheOrderErrorText[] = "The archive's files overlap or are out of order";

// Every listed file lies within the bytes produced (else its file in the cache is incomplete).
bool archiveCacheEntriesWithin(const DynamicArray<ArchiveFileEntry>& entries, uint32_t produced) {
    for (const ArchiveFileEntry& entry : entries) {
        if (entry.start > entry.end || entry.end > produced) {
            return false;
        }
    }
    return true;
}

String archiveCacheJoin(const String& folder, const String& name) {
    String path = folder;
    path += "/";
    path += name;
    return path;
}

} // namespace

void setArchiveCacheServices(const ArchiveCacheServices& services) {
    g_archiveCacheServices = services;
    g_archiveCacheServicesInstalled = services.makeTemporaryFolder != nullptr;
}

const ArchiveCacheServices* getArchiveCacheServices() {
    return g_archiveCacheServicesInstalled ? &g_archiveCacheServices : nullptr;
}

// ---- the shared writer ----

ArchiveCacheWriter::ArchiveCacheWriter(const char* name, uint32_t version)
    : cacheName(name != nullptr ? name : ""), cacheVersion(version) {
    const ArchiveCacheServices* services = getArchiveCacheServices();
    if (services == nullptr) {
        return;
    }
    temporaryFolder = services->makeTemporaryFolder();
    if (temporaryFolder.empty()) {
        return;
    }
    setFileAttributes(temporaryFolder.view(), 0, kFileAttributeTemporary | kFileAttributeNotContentIndexed);
    // A marker that cannot be opened leaves the folder to the cache's clean-up of stale folders.
    markerFile.open(archiveCacheJoin(temporaryFolder, String(kArchiveCacheMarkerName)).view(), kFileModeWrite,
                    0);
}

ArchiveCacheWriter::~ArchiveCacheWriter() {
    if (!temporaryFolder.empty() && isDirectory(temporaryFolder.view())) {
        outputFile.close();
        markerFile.close();
        deleteDirectoryTree(temporaryFolder.view());
    }
}

const char* ArchiveCacheWriter::writeStep(const DynamicArray<ArchiveFileEntry>& entries, uint32_t position,
                                          const uint8_t* data, uint32_t length) {
    if (temporaryFolder.empty()) {
        return kCacheFileCreateErrorText;
    }
    if (written.size() != entries.size()) {
        written.resize(entries.size(), 0);
    }
    const uint64_t stepEnd = static_cast<uint64_t>(position) + length;
    // Passes over the table until a pass writes nothing more: a table in payload order needs one, a table
    // in another order one more for each file that had to wait for the open one.
    bool progressed = true;
    while (progressed) {
        progressed = false;
        for (size_t k = 0; k < entries.size(); ++k) {
            const ArchiveFileEntry& entry = entries[k];
            const uint32_t fileSize = entry.end - entry.start;
            // Bytes of this file still to write, and those of them that lie in this step.
            const uint64_t from = static_cast<uint64_t>(entry.start) + written[k];
            const uint64_t to = std::min<uint64_t>(entry.end, stepEnd);
            if (written[k] == fileSize || from >= to || from >= stepEnd || to <= position) {
                continue;
            }
            if (from < position) {
                // Bytes of this file went by in an earlier step while another file was open.
                return kArchiveCacheOrderErrorText;
            }
            if (entry.path != currentFileName) {
                if (!currentFileName.empty()) {
                    continue;
                }
                if (!outputFile.open(archiveCacheJoin(temporaryFolder, entry.path).view(), kFileModeWrite,
                                     0)) {
                    return kCacheFileCreateErrorText;
                }
                currentFileName = entry.path;
            }
            const uint32_t count = static_cast<uint32_t>(to - from);
            if (!outputFile.write(written[k], data + (from - position), count)) {
                return kCacheFileCreateErrorText;
            }
            written[k] += count;
            bytesWritten += count;
            progressed = true;
            if (written[k] == fileSize) {
                outputFile.close();
                currentFileName.clear();
            }
        }
    }
    // A file with bytes in this step that none of the passes could write: its bytes are lost.
    for (size_t k = 0; k < entries.size(); ++k) {
        const ArchiveFileEntry& entry = entries[k];
        const uint64_t from = static_cast<uint64_t>(entry.start) + written[k];
        if (written[k] < entry.end - entry.start && from < stepEnd && from >= position) {
            return kArchiveCacheOrderErrorText;
        }
    }
    return nullptr;
}

const char* ArchiveCacheWriter::removeOlderEntry() {
    const ArchiveCacheServices* services = getArchiveCacheServices();
    if (services == nullptr) {
        return nullptr;
    }
    const String entry = services->entryPath(cacheName.view(), static_cast<int32_t>(cacheVersion));
    if (!entry.empty() && isDirectory(entry.view()) && !deleteDirectoryTree(entry.view())) {
        return kCacheOldEntryErrorText;
    }
    return nullptr;
}

const char* ArchiveCacheWriter::commit(const DynamicArray<ArchiveFileEntry>& entries) {
    const ArchiveCacheServices* services = getArchiveCacheServices();
    if (services == nullptr || temporaryFolder.empty()) {
        return kCacheEntryInfoErrorText;
    }
    outputFile.close();
    currentFileName.clear();
    services->ensureFolder();
    StringVector names;
    for (const ArchiveFileEntry& entry : entries) {
        names.pushBack(entry.path);
    }
    const uint32_t infoSize = services->writeEntryInfo(temporaryFolder.view(), names);
    if (infoSize == 0) {
        return kCacheEntryInfoErrorText;
    }
    bytesWritten += infoSize;
    const String entry = services->entryPath(cacheName.view(), static_cast<int32_t>(cacheVersion));
    if (entry.empty()) {
        return kCacheEntryMoveErrorText;
    }
    if (isDirectory(entry.view()) && !deleteDirectoryTree(entry.view())) {
        return kCacheOldEntryErrorText;
    }
    markerFile.close();
    deletePath(archiveCacheJoin(temporaryFolder, String(kArchiveCacheMarkerName)).view());
    if (!services->moveIntoPlace(temporaryFolder.view(), entry.view())) {
        return kCacheEntryMoveErrorText;
    }
    logPrintf("The download '%s' is in the disk cache at '%s'\n", cacheName.c_str(), entry.c_str());
    services->registerEntry(entry.view(), bytesWritten);
    committed = true;
    return nullptr;
}

// ---- LZMA into the cache ----

LzmaCacheDirectory::LzmaCacheDirectory(const char* cacheName, uint32_t cacheVersion)
    : writer(cacheName, cacheVersion) {}

void LzmaCacheDirectory::onEntry(const String& path, uint32_t start, uint32_t end) {
    MutexLock hold(directoryLock);
    ArchiveFileEntry& entry = entries.emplaceBack();
    entry.path = path;
    entry.start = start;
    entry.end = end;
}

void LzmaCacheDirectory::writeOutput(uint32_t count) {
    if (hasError()) {
        return;
    }
    const uint32_t position = producedSize();
    if (position == 0) {
        const ArchiveCacheServices* services = getArchiveCacheServices();
        // A stream of unknown size is given room for the largest payload the archive allows.
        const uint32_t room = sizeKnown ? expectedBytes : decodedSizeLimit;
        if (services == nullptr || !services->makeRoom(room)) {
            setError(kCacheNoRoomErrorText);
            return;
        }
        if (!parseFileTable(outputWindow, count)) {
            return;
        }
    }
    // A known stream size cuts the step; bytes past it are never written.
    uint32_t length = count;
    if (sizeKnown && static_cast<uint64_t>(position) + length > expectedBytes) {
        length = expectedBytes > position ? expectedBytes - position : 0;
    }
    const DynamicArray<ArchiveFileEntry> listed = copyEntries();
    if (const char* error = writer.writeStep(listed, position, outputWindow, length)) {
        setError(error);
    }
}

void LzmaCacheDirectory::finish() {
    if (!hasError()) {
        if (producedSize() == 0) {
            setError(kArchiveFileTableErrorText);
        } else {
            checkStreamEnd();
        }
    }
    if (!hasError() && !archiveCacheEntriesWithin(copyEntries(), producedSize())) {
        setError(kArchiveFileTableErrorText);
    }
    if (!hasError()) {
        if (const char* error = writer.commit(copyEntries())) {
            setError(error);
        }
    }
    releaseDecoder();
}

void LzmaCacheDirectory::abort() {
    if (const char* error = writer.removeOlderEntry()) {
        setError(error);
    }
    releaseDecoder();
}

// ---- stored payload into the cache ----

RawCacheDirectory::RawCacheDirectory(const char* cacheName, uint32_t cacheVersion)
    : writer(cacheName, cacheVersion) {}

void RawCacheDirectory::onEntry(const String& path, uint32_t start, uint32_t end) {
    MutexLock hold(directoryLock);
    ArchiveFileEntry& entry = entries.emplaceBack();
    entry.path = path;
    entry.start = start;
    entry.end = end;
}

void RawCacheDirectory::feed(const uint8_t* data, uint32_t length) {
    if (hasError() || length == 0) {
        return;
    }
    const uint32_t position = producedSize();
    if (position > expectedBytes) {
        return;
    }
    if (!tableParsed) {
        const ArchiveCacheServices* services = getArchiveCacheServices();
        if (services == nullptr || !services->makeRoom(expectedBytes)) {
            setError(kCacheNoRoomErrorText);
            return;
        }
        if (!parseFileTable(data, length)) {
            return;
        }
        tableParsed = true;
    }
    if (static_cast<uint64_t>(position) + length > expectedBytes) {
        String text;
        formatString(text, "The stored archive holds %llu bytes, more than the %u it announced",
                     static_cast<unsigned long long>(position) + length, expectedBytes);
        setError(text.c_str());
        return;
    }
    const DynamicArray<ArchiveFileEntry> listed = copyEntries();
    // The bytes go to the files in slices of at most one decode window, as the LZMA kind writes them.
    for (uint32_t done = 0; done < length;) {
        const uint32_t slice = std::min(length - done, kLzmaOutputWindow);
        if (const char* error = writer.writeStep(listed, position + done, data + done, slice)) {
            setError(error);
            return;
        }
        done += slice;
        writtenSize.store(position + done, std::memory_order_release);
    }
}

void RawCacheDirectory::finish() {
    if (!hasError() && producedSize() == 0) {
        setError(kArchiveFileTableErrorText);
    }
    if (!hasError() && !archiveCacheEntriesWithin(copyEntries(), producedSize())) {
        setError(kArchiveFileTableErrorText);
    }
    if (!hasError()) {
        if (const char* error = writer.commit(copyEntries())) {
            setError(error);
        }
    }
}

void RawCacheDirectory::abort() {
    if (const char* error = writer.removeOlderEntry()) {
        setError(error);
    }
}

} // namespace vireo
