#include "serialize/PagedSources.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/paths/FileKind.h"
#include "core/strings/StringUtilities.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

// The read-ahead window starts on a multiple of this (the file's pages) and is aligned to it in memory.
constexpr uint32_t kFileReadAheadAlignment = 4096;

// Opens a regular file for reading and gives its size. The file is opened without waiting and its type
// checked before anything is read, so a named pipe or a device never blocks the reader; a file past the
// 32-bit positions of the streams is refused by its size rather than read as an empty one. -1, with the
// reason in problem, when it cannot be read.
int pagedSourceOpenRegular(const char* path, uint32_t& size, String& problem) {
    RegularFile file;
    openRegularFile(path, kPagedInputMaxBytes, file, problem);
    size = static_cast<uint32_t>(file.size);
    return file.descriptor;
}

// Reads up to count bytes at offset; returns the number read (short at the end of the file or on error).
size_t pagedSourceReadAt(int fd, void* destination, size_t count, uint64_t offset) {
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t done = 0;
    while (fd >= 0 && done < count) {
        ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

String pagedSourceAbsolutePath(const String& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    char folder[PATH_MAX];
    if (::getcwd(folder, sizeof(folder)) == nullptr) {
        return path;
    }
    String result(folder);
    if (result.empty() || result[result.size() - 1] != '/') {
        result += "/";
    }
    result += path;
    return result;
}

} // namespace

// ---- file -----------------------------------------------------------------------------------------------

FilePagedInput::FilePagedInput(const String& filePath, uint32_t pageSize, uint32_t maxPages)
    : pageSizeBytes(pageSize), maxCachedPages(maxPages), path(pagedSourceAbsolutePath(filePath)) {
    String problem;
    file = pagedSourceOpenRegular(path.c_str(), fileSize, problem);
    if (file < 0) {
        String message;
        formatString(message, "Could not open file '%s' for reading: it %s", path.c_str(), problem.c_str());
        VIREO_REPORT_ERROR(message.c_str());
    }
}

FilePagedInput::~FilePagedInput() {
    freeLabeled(window, kMemLabelPageCache);
    for (const RetiredWindow& retired : retiredWindows) {
        freeLabeled(retired.bytes, kMemLabelPageCache);
    }
    for (auto& page : pages) {
        if (page.second.window == nullptr) {
            freeLabeled(page.second.buffer, kMemLabelPageCache);
        }
    }
    pages.clear();
    if (file >= 0) {
        ::close(file);
    }
}

uint8_t* FilePagedInput::evictOne(bool keepBuffer) {
    auto victim = pages.end();
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        if (it->second.refCount == 0 &&
            (victim == pages.end() || it->second.lastUse < victim->second.lastUse)) {
            victim = it;
        }
    }
    if (victim == pages.end()) {
        return nullptr;
    }
    uint8_t* buffer = victim->second.buffer;
    if (victim->second.window != nullptr) {
        // Borrowed bytes are nothing to lend.
        forgetWindowPage(victim->second);
        buffer = nullptr;
    } else if (!keepBuffer) {
        freeLabeled(buffer, kMemLabelPageCache);
        buffer = nullptr;
    }
    if (hasRecentPage && recentPage == victim) {
        hasRecentPage = false;
    }
    pages.erase(victim);
    return buffer;
}

TreeMap<uint32_t, PageCacheEntry>::iterator FilePagedInput::findPage(uint32_t index) {
    if (hasRecentPage && recentPage->first == index) {
        return recentPage;
    }
    auto it = pages.find(index);
    if (it != pages.end()) {
        recentPage = it;
        hasRecentPage = true;
    }
    return it;
}

void FilePagedInput::mapPage(uint32_t index, const uint8_t*& begin, const uint8_t*& end) {
    uint64_t pageStart = static_cast<uint64_t>(index) * pageSizeBytes;
    uint32_t valid = pageStart < fileSize
                         ? static_cast<uint32_t>(std::min<uint64_t>(fileSize - pageStart, pageSizeBytes))
                         : 0;
    auto it = findPage(index);
    if (it == pages.end()) {
        PageCacheEntry entry;
        entry.pageIndex = index;
        const bool borrowed = borrowFromWindow(pageStart, valid, entry);
        // A page evicted to make room lends the new one its buffer (all buffers are one page long).
        if (pages.size() >= maxCachedPages) {
            uint8_t* lent = evictOne(!borrowed);
            if (!borrowed) {
                entry.buffer = lent;
            }
        }
        if (!borrowed && entry.buffer == nullptr) {
            entry.buffer =
                static_cast<uint8_t*>(allocateLabeled(pageSizeBytes > 0 ? pageSizeBytes : 1, 16,
                                                      kMemLabelPageCache, kAllocNoFlags, __FILE__, __LINE__));
        }
        if (!borrowed && entry.buffer != nullptr && valid > 0) {
            readFile(entry.buffer, pageStart, valid);
        }
        it = pages.emplace(index, entry).first;
        recentPage = it;
        hasRecentPage = true;
    }
    ++useCounter;
    it->second.refCount += 1;
    it->second.lastUse = useCounter;
    if (it->second.buffer == nullptr) {
        begin = nullptr;
        end = nullptr;
        return;
    }
    begin = it->second.buffer;
    end = it->second.buffer + valid;
}

void FilePagedInput::releasePage(uint32_t index) {
    auto it = findPage(index);
    if (it == pages.end() || it->second.refCount <= 0) {
        return;
    }
    it->second.refCount -= 1;
    if (it->second.refCount != 0) {
        return;
    }
    if (it->second.window != nullptr && it->second.window != window) {
        // Its window was replaced while the page was mapped: the page goes, and the window with its last
        // page.
        forgetWindowPage(it->second);
        if (hasRecentPage && recentPage == it) {
            hasRecentPage = false;
        }
        pages.erase(it);
    } else if (pages.size() > maxCachedPages) {
        evictOne();
    }
}

void FilePagedInput::readDirect(void* destination, uint32_t position, uint32_t count) {
    if (position > fileSize || fileSize - position < count) {
        String message;
        formatString(message, "Read of %u bytes at %u runs past the end of '%s' (%u bytes)", count, position,
                     path.c_str(), fileSize);
        VIREO_REPORT_ERROR(message.c_str());
    }
    readFile(static_cast<uint8_t*>(destination), position, count);
}

bool FilePagedInput::fillWindow(uint64_t position, uint64_t neededEnd) {
    dropUnmappedWindowPages();
    if (windowPages > 0) {
        // Mapped pages point into the window: it stays until they are released, and a new one replaces it.
        retiredWindows.pushBack(RetiredWindow{window, windowPages});
        window = nullptr;
        windowPages = 0;
        windowBytes = 0;
    }
    if (window == nullptr) {
        window =
            static_cast<uint8_t*>(allocateLabeled(kFileReadAheadBytes, kFileReadAheadAlignment,
                                                  kMemLabelPageCache, kAllocMayFail, __FILE__, __LINE__));
        if (window == nullptr) {
            return false;
        }
    }
    windowStart = position & ~uint64_t{kFileReadAheadAlignment - 1};
    uint64_t fillEnd = windowStart + kFileReadAheadBytes;
    if (readAheadEnd > windowStart && readAheadEnd < fillEnd) {
        fillEnd = std::max(readAheadEnd, std::min(neededEnd, fillEnd));
    }
    windowBytes = static_cast<uint32_t>(pagedSourceReadAt(file, window, fillEnd - windowStart, windowStart));
    return true;
}

bool FilePagedInput::borrowFromWindow(uint64_t pageStart, uint32_t valid, PageCacheEntry& entry) {
    if (file < 0 || valid == 0) {
        return false;
    }
    const auto holds = [&] {
        return pageStart >= windowStart && pageStart + valid <= windowStart + windowBytes;
    };
    if (window == nullptr || !holds()) {
        if (pageStart != lastReadEnd || !fillWindow(pageStart, pageStart + valid)) {
            return false;
        }
        if (!holds()) {
            // The file ended inside the page (it was cut short): the page is read into a buffer of its own.
            return false;
        }
    }
    lastReadEnd = pageStart + valid;
    entry.buffer = window + (pageStart - windowStart);
    entry.window = window;
    ++windowPages;
    return true;
}

void FilePagedInput::dropUnmappedWindowPages() {
    if (windowPages == 0) {
        return;
    }
    for (auto it = pages.begin(); it != pages.end();) {
        if (it->second.window == window && it->second.refCount == 0) {
            if (hasRecentPage && recentPage == it) {
                hasRecentPage = false;
            }
            it = pages.erase(it);
            --windowPages;
        } else {
            ++it;
        }
    }
}

void FilePagedInput::forgetWindowPage(const PageCacheEntry& entry) {
    if (entry.window == window) {
        --windowPages;
        return;
    }
    for (size_t i = 0; i < retiredWindows.size(); ++i) {
        if (retiredWindows[i].bytes == entry.window) {
            if (--retiredWindows[i].pages == 0) {
                freeLabeled(retiredWindows[i].bytes, kMemLabelPageCache);
                retiredWindows.erase(i);
            }
            return;
        }
    }
}

size_t FilePagedInput::copyFromWindow(uint8_t* destination, uint64_t position, uint32_t count) const {
    if (position < windowStart || position >= windowStart + windowBytes) {
        return 0;
    }
    const size_t got = static_cast<size_t>(std::min<uint64_t>(windowStart + windowBytes - position, count));
    std::memcpy(destination, window + (position - windowStart), got);
    return got;
}

void FilePagedInput::readFile(uint8_t* destination, uint64_t position, uint32_t count) {
    const bool continues = position == lastReadEnd;
    lastReadEnd = position + count;
    // What the window holds was read from the file already: it is never read a second time.
    size_t got = file >= 0 ? copyFromWindow(destination, position, count) : 0;
    const uint32_t rest = count - static_cast<uint32_t>(got);
    // A large remainder gains nothing from the window (its system call is shared by many bytes already):
    // it goes straight into the destination, saving a copy. A small one that continues the reading order
    // refills the window from where it starts.
    if (continues && rest > 0 && rest < kFileDirectReadBytes && file >= 0) {
        if (!fillWindow(position + got, position + count)) {
            windowBytes = 0;
        }
        got += copyFromWindow(destination + got, position + got, rest);
    }
    if (got < count) {
        got += pagedSourceReadAt(file, destination + got, count - got, position + got);
    }
    // A short or failed read leaves zeros, never stale memory.
    if (got < count) {
        std::memset(destination + got, 0, count - got);
    }
}

// ---- block list -----------------------------------------------------------------------------------------

BlockListPagedInput::BlockListPagedInput(const uint8_t* const* blockList, uint32_t total, uint32_t pageSize)
    : blocks(blockList), totalBytes(total), pageSizeBytes(pageSize) {}

void BlockListPagedInput::mapPage(uint32_t index, const uint8_t*& begin, const uint8_t*& end) {
    uint64_t pageStart = static_cast<uint64_t>(index) * pageSizeBytes;
    if (blocks == nullptr || pageStart >= totalBytes) {
        // A page past the end (the position just after the last byte) is empty.
        begin = nullptr;
        end = nullptr;
        return;
    }
    begin = blocks[index];
    end = begin + std::min<uint64_t>(pageSizeBytes, totalBytes - pageStart);
}

void BlockListPagedInput::readDirect(void* destination, uint32_t position, uint32_t count) {
    copyFromPagedInput(*this, destination, position, count);
}

void BlockListPagedInput::describe(String& out) const {
    out = "memory block list";
}

// ---- byte arrays ----------------------------------------------------------------------------------------

uint32_t ByteArrayPagedInput::totalSize() const {
    return array != nullptr ? static_cast<uint32_t>(std::min<size_t>(array->size(), 0xffffffffu)) : 0;
}

void ByteArrayPagedInput::mapPage(uint32_t index, const uint8_t*& begin, const uint8_t*& end) {
    uint64_t pageStart = static_cast<uint64_t>(index) * kByteArrayPageSize;
    ++mappedCount;
    if (array == nullptr || pageStart >= array->size()) {
        begin = nullptr;
        end = nullptr;
        return;
    }
    begin = array->data() + pageStart;
    end = begin + std::min<uint64_t>(kByteArrayPageSize, array->size() - pageStart);
}

void ByteArrayPagedInput::readDirect(void* destination, uint32_t position, uint32_t count) {
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t size = totalSize();
    uint32_t available = position < size ? std::min(count, size - position) : 0;
    if (available > 0) {
        std::memcpy(out, array->data() + position, available);
    }
    if (available < count) {
        std::memset(out + available, 0, count - available);
    }
}

void ByteArrayPagedInput::describe(String& out) const {
    out = "memory byte array";
}

void ByteArrayPagedOutput::reserveLength(uint32_t bytes) {
    if (array != nullptr) {
        array->reserve(bytes);
    }
}

void ByteArrayPagedOutput::mapPage(uint32_t index, uint8_t*& begin, uint8_t*& end) {
    ++mappedCount;
    if (array == nullptr) {
        begin = nullptr;
        end = nullptr;
        return;
    }
    size_t needed = (static_cast<size_t>(index) + 1) * kByteArrayPageSize;
    if (needed > array->size()) {
        // The writer fills each page in order before the length is fixed, so the new bytes need no
        // zeroing; the capacity doubles.
        array->resizeUninitialized(needed, true);
    }
    begin = array->data() + static_cast<size_t>(index) * kByteArrayPageSize;
    end = begin + kByteArrayPageSize;
}

bool ByteArrayPagedOutput::setLength(uint32_t bytes) {
    if (array == nullptr) {
        return false;
    }
    array->resize(bytes);
    // Owned storage ends at exactly the written length.
    array->shrinkToFit();
    return true;
}

// ---- side data ------------------------------------------------------------------------------------------

ResourceSideData::ResourceSideData(const String& filePath, bool keepPathOnly) : path(filePath) {
    if (keepPathOnly) {
        return;
    }
    String problem;
    const int fd = pagedSourceOpenRegular(path.c_str(), size, problem);
    if (size > 0) {
        data = static_cast<uint8_t*>(
            allocateLabeled(size, 16, kMemLabelPageCache, kAllocNoFlags, __FILE__, __LINE__));
    }
    bool ok = false;
    if (fd >= 0) {
        size_t got = data != nullptr ? pagedSourceReadAt(fd, data, size, 0) : 0;
        ok = got == size;
        if (data != nullptr && got < size) {
            std::memset(data + got, 0, size - got);
        }
        ::close(fd);
    }
    if (!ok) {
        String message;
        formatString(message, "Could not read resource side data '%s'%s%s", path.c_str(),
                     problem.empty() ? "" : ": ", problem.c_str());
        VIREO_REPORT_ERROR(message.c_str());
    }
}

ResourceSideData::~ResourceSideData() {
    freeLabeled(data, kMemLabelPageCache);
}

} // namespace vireo
