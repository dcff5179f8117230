#include "platform/DiskCacheFiles.h"

#include "core/paths/PathUtilities.h"
#include "core/strings/StringUtilities.h"
#include "platform/ApplicationFolders.h"
#include "resources/Digests.h"
#include "resources/settings/ApplicationSettings.h"
#include "system/FileSystem.h"
#include "world/entities/ManagerTable.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

// A temporary folder's marker counts only as a regular file of its own (not a folder, a pipe, a device or a
// link to something else).
bool cacheMarkerIsRegularFile(const String& marker) {
    struct stat st;
    return ::lstat(marker.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The information files' lines, empty lines dropped.
StringVector cacheInfoLines(const String& text) {
    StringVector lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text.data()[i] == '\n') {
            if (i > start) {
                lines.pushBack(String(std::string_view(text.data() + start, i - start)));
            }
            start = i + 1;
        }
    }
    return lines;
}

bool cacheReadInfoLines(std::string_view path, StringVector& lines, size_t* fileBytes) {
    String text;
    if (!isRegularFile(path) || !readWholeFile(text, path)) {
        return false;
    }
    if (fileBytes != nullptr) {
        *fileBytes = text.size();
    }
    lines = cacheInfoLines(text);
    return !lines.empty();
}

int64_t cacheParseNumber(const String& line) {
    return std::strtoll(line.c_str(), nullptr, 10);
}

String cacheInfoPath(std::string_view folder) {
    return joinPath(folder, kCacheInfoFileName);
}

// The file-name part of the url, after its last '/'.
std::string_view cacheUrlFileName(std::string_view url) {
    const size_t slash = url.rfind('/');
    return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

} // namespace

// ---- roots and paths ----

String getLocalAppDataPath() {
    static String computed;
    if (computed.empty()) {
        computed = getLocalAppDataFolder();
    }
    return computed;
}

String getCacheRootPath() {
    const String local = getLocalAppDataPath();
    if (local.empty()) {
        return String();
    }
    const String vendor = joinPath(local.view(), kCacheVendorFolderName);
    const String current = joinPath(vendor.view(), kCacheRootFolderName);
    if (isDirectory(current.view())) {
        return current;
    }
    const String legacy = joinPath(vendor.view(), kCacheLegacyRootFolderName);
    return isDirectory(legacy.view()) ? legacy : current;
}

String resolveCachePath(std::string_view relative, bool create) {
    const String root = getCacheRootPath();
    if (root.empty()) {
        return String();
    }
    String path = relative.empty() ? root : joinPath(root.view(), relative);
    if (create && !createDirectoryRecursive(path.view())) {
        return String();
    }
    return path;
}

bool createDirectoryRecursive(std::string_view path) {
    const size_t slash = path.rfind('/');
    const std::string_view parent =
        slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    if (slash == std::string_view::npos || parent.empty() || isDirectory(parent)) {
        if (isDirectory(path)) {
            return true;
        }
        if (isRegularFile(path)) {
            return false;
        }
        return createDirectory(path);
    }
    if (isRegularFile(parent) || !createDirectoryRecursive(parent)) {
        return false;
    }
    return createDirectoryRecursive(path);
}

uint64_t getDirectorySize(std::string_view path) {
    if (!isDirectory(path)) {
        return 0;
    }
    PathSet entries;
    listDirectoryShallow(path, entries);
    uint64_t total = 0;
    for (const String& entry : entries) {
        total += isDirectory(entry.view()) ? getDirectorySize(entry.view()) : getFileSize(entry.view());
    }
    return total;
}

// ---- names ----

String makeCacheFolderNameFrom(const String& company, const String& product, bool legacy) {
    String safeCompany = company;
    String safeProduct = product;
    if (legacy) {
        sanitizeFolderNameLegacy(safeCompany);
        sanitizeFolderNameLegacy(safeProduct);
    } else {
        sanitizeFolderName(safeCompany);
        sanitizeFolderName(safeProduct);
    }
    safeCompany.append(kCacheFolderNameSeparator);
    safeCompany.append(safeProduct.data(), safeProduct.size());
    return safeCompany;
}

String makeCacheFolderName(bool legacy) {
    String company;
    String product;
    if (const auto* settings =
            static_cast<const ApplicationSettings*>(getManagerFromTable(kManagerSlotApplicationSettings))) {
        company = settings->companyName;
        product = settings->productName;
    }
    return makeCacheFolderNameFrom(company, product, legacy);
}

String makeCacheEntryKey(std::string_view url, int32_t version) {
    std::string_view name = cacheUrlFileName(url);
    const size_t cut = name.find(kCacheUrlCutCharacter);
    if (cut != std::string_view::npos) {
        name = name.substr(0, cut);
    }
    String text(name);
    if (version != 0) {
        String number;
        formatString(number, "%d", version);
        text.append(number.data(), number.size());
    }
    return computeSha1(text.data(), text.size());
}

// ---- information files ----

bool writeCacheInfoFileAtomically(std::string_view path, const String& text) {
    String temporary(path);
    temporary.append(kCacheInfoWritingSuffix);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<size_t>(n);
    }
    // The bytes are on the disk before the name points at them.
    const bool complete = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!complete || ::rename(temporary.c_str(), String(path).c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    setFileAttributes(path, 0, kFileAttributeNotContentIndexed);
    return true;
}

bool readCacheFolderInfo(std::string_view folderPath, int64_t* expiry, int64_t* oldest) {
    StringVector lines;
    if (!cacheReadInfoLines(cacheInfoPath(folderPath).view(), lines, nullptr)) {
        return false;
    }
    // 64 bits: an expiry after 2038 stays a date in the future.
    if (expiry != nullptr) {
        *expiry = cacheParseNumber(lines[0]);
    }
    if (lines.size() == 1) {
        return true;
    }
    if (cacheParseNumber(lines[1]) < 1 || lines.size() < 3) {
        return false;
    }
    if (oldest != nullptr) {
        *oldest = cacheParseNumber(lines[2]);
    }
    return true;
}

bool writeCacheFolderInfo(std::string_view folderPath, int64_t expiry, int64_t oldest) {
    String text;
    formatString(text, "%" PRId64 "\n1\n%" PRId64 "\n", expiry, oldest);
    return writeCacheInfoFileAtomically(cacheInfoPath(folderPath).view(), text);
}

bool readCacheEntryInfo(std::string_view entryPath, int64_t* time, StringVector* names) {
    StringVector lines;
    size_t fileBytes = 0;
    if (!cacheReadInfoLines(cacheInfoPath(entryPath).view(), lines, &fileBytes) ||
        cacheParseNumber(lines[0]) >= 0) {
        return false;
    }
    // Each line is asked for only when the file has it: a file of one line has no time.
    if (lines.size() < 2) {
        return false;
    }
    if (time != nullptr) {
        *time = cacheParseNumber(lines[1]);
    }
    if (lines.size() < 3) {
        return false;
    }
    if (names == nullptr) {
        return true;
    }
    const int64_t count = cacheParseNumber(lines[2]);
    // The count comes from the file: the list is never sized past what the file could hold.
    const size_t listed =
        count <= 0 ? 0 : static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(fileBytes)));
    names->clear();
    names->resize(listed);
    if (lines.size() < 4) {
        return false;
    }
    if (count <= 0) {
        return true;
    }
    for (size_t i = 0; i < listed; ++i) {
        if (3 + i >= lines.size()) {
            return false;
        }
        (*names)[i] = lines[3 + i];
    }
    return static_cast<int64_t>(listed) == count;
}

uint32_t writeCacheEntryInfo(std::string_view entryPath, const StringVector& names, int64_t time) {
    String text;
    formatString(text, "-1\n%" PRId64 "\n%zu\n", time, names.size());
    for (const String& name : names) {
        text.append(name.data(), name.size());
        text.append("\n");
    }
    if (!writeCacheInfoFileAtomically(cacheInfoPath(entryPath).view(), text)) {
        return 0;
    }
    return static_cast<uint32_t>(text.size());
}

uint32_t writeCacheEntryInfoNow(std::string_view entryPath, const StringVector& names) {
    return writeCacheEntryInfo(entryPath, names, getCurrentTime());
}

// ---- temporary folders ----

String makeTemporaryCachePath() {
    uint32_t words[4] = {};
    if (!createGuid(words)) {
        return String();
    }
    String name;
    formatString(name, "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
    const String relative = joinPath(kCacheTemporaryFolderName, name.view());
    return resolveCachePath(relative.view(), true);
}

bool moveIntoCache(std::string_view from, std::string_view to) {
    if (!moveFile(from, to)) {
        return false;
    }
    setFileAttributes(to, kFileAttributeTemporary, 0);
    return true;
}

void removeStaleTemporaryFolders() {
    const String temporary = resolveCachePath(kCacheTemporaryFolderName, false);
    if (temporary.empty() || !isDirectory(temporary.view())) {
        return;
    }
    PathSet entries;
    listDirectoryShallow(temporary.view(), entries);
    for (const String& entry : entries) {
        const String marker = joinPath(entry.view(), kCacheMarkerFileName);
        if (cacheMarkerIsRegularFile(marker) && isPathInUse(entry.view())) {
            continue;
        }
        // A folder without a live writer's marker is stale even when something still holds a file in it.
        deletePath(entry.view(), HeldFiles::kDelete);
    }
}

int64_t getCurrentTime() {
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace vireo
