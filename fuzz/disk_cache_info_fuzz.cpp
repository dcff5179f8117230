// libFuzzer entry point for the disk cache's information files: the input is a selector byte (bit 0: an
// entry's information file, else a cache folder's) and then the file's bytes, written as the information
// file of a scratch folder and read by the cache's reader. Any file must be read or refused without
// reading past it, and the names list is never sized past what the file could hold; a file that is read
// must survive the round trip: written again by the cache's writer, it reads back to the same values
// (but for an entry of no files, whose three lines the reader refuses by the format's rule).
// The seeds are files the cache's writers make (folders with and without their oldest-use line, entries
// of no, one and several files).
#include "FuzzSupport.h"

#include "platform/DiskCacheFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {
namespace {

constexpr uint8_t kDiskCacheFuzzEntrySelector = 0x01;
// The largest file read: information files are a few lines.
constexpr size_t kDiskCacheFuzzMostBytes = 1u << 16;

// The scratch folders: the one the input is written into, and the one the round trip writes into. On a
// memory file system when there is one, since the writer flushes every file to the disk.
struct DiskCacheFuzzFolders {
    std::string input;
    std::string again;
};

const DiskCacheFuzzFolders& diskCacheFuzzFolders() {
    static const DiskCacheFuzzFolders folders = [] {
        struct stat info {};
        std::string pattern =
            ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && ::access("/dev/shm", W_OK) == 0
                ? "/dev/shm/vireo-cache-fuzz-XXXXXX"
                : "/tmp/vireo-cache-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) {
            std::abort();
        }
        DiskCacheFuzzFolders result{std::string(made) + "/input", std::string(made) + "/again"};
        ::mkdir(result.input.c_str(), 0755);
        ::mkdir(result.again.c_str(), 0755);
        return result;
    }();
    return folders;
}

std::string diskCacheFuzzInfoPath(const std::string& folder) {
    return folder + "/" + kCacheInfoFileName;
}

void diskCacheFuzzWriteFile(const std::string& path, const uint8_t* bytes, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || (size > 0 && ::write(fd, bytes, size) != ssize_t(size))) {
        std::abort();
    }
    ::close(fd);
}

bool diskCacheFuzzReadFile(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char chunk[4096];
    ssize_t got = 0;
    out.clear();
    while ((got = ::read(fd, chunk, sizeof(chunk))) > 0) {
        out.append(chunk, size_t(got));
    }
    ::close(fd);
    return true;
}

// The seed: the selector, then the information file the writer made in the round-trip folder.
void diskCacheFuzzAddWritten(FuzzSeeds& seeds, const char* name, uint8_t selector) {
    std::string file;
    if (!diskCacheFuzzReadFile(diskCacheFuzzInfoPath(diskCacheFuzzFolders().again), file)) {
        std::abort();
    }
    const std::string seed = std::string(1, char(selector)) + file;
    seeds.add(name, seed.data(), seed.size());
}

void diskCacheFuzzWriteSeeds(FuzzSeeds& seeds) {
    const std::string& folder = diskCacheFuzzFolders().again;
    writeCacheFolderInfo(folder, 1900000000, 1700000000);
    diskCacheFuzzAddWritten(seeds, "folder", 0);
    const std::string expiryOnly = std::string(1, '\0') + "4102444800\n";
    seeds.add("folder-expiry-only", expiryOnly.data(), expiryOnly.size());
    StringVector names;
    writeCacheEntryInfo(folder, names, 1700000123);
    diskCacheFuzzAddWritten(seeds, "entry-empty", kDiskCacheFuzzEntrySelector);
    names.pushBack(String("archive.pkg"));
    writeCacheEntryInfo(folder, names, 1700000456);
    diskCacheFuzzAddWritten(seeds, "entry-one-file", kDiskCacheFuzzEntrySelector);
    names.pushBack(String("level1.assets"));
    names.pushBack(String("sub folder/level2.assets"));
    writeCacheEntryInfo(folder, names, -5);
    diskCacheFuzzAddWritten(seeds, "entry-three-files", kDiskCacheFuzzEntrySelector);
}

void diskCacheFuzzFolder() {
    const DiskCacheFuzzFolders& folders = diskCacheFuzzFolders();
    int64_t expiry = 0;
    int64_t oldest = INT64_MIN;
    if (!readCacheFolderInfo(folders.input, &expiry, &oldest) || oldest == INT64_MIN) {
        return;
    }
    if (!writeCacheFolderInfo(folders.again, expiry, oldest)) {
        std::abort();
    }
    int64_t expiryAgain = 0;
    int64_t oldestAgain = 0;
    if (!readCacheFolderInfo(folders.again, &expiryAgain, &oldestAgain) || expiryAgain != expiry ||
        oldestAgain != oldest) {
        __builtin_trap(); // the writer's file reads back to the values written
    }
}

void diskCacheFuzzEntry(size_t fileBytes) {
    const DiskCacheFuzzFolders& folders = diskCacheFuzzFolders();
    int64_t time = 0;
    StringVector names;
    const bool read = readCacheEntryInfo(folders.input, &time, &names);
    if (names.size() > fileBytes) {
        __builtin_trap(); // the list is never sized past what the file could hold
    }
    // An entry of no files is written as three lines, which the reader refuses (it asks for a fourth line
    // before it looks at the count): that file does not come back, by the format's rule.
    if (!read || names.empty()) {
        return;
    }
    if (writeCacheEntryInfo(folders.again, names, time) == 0) {
        std::abort();
    }
    int64_t timeAgain = 0;
    StringVector namesAgain;
    if (!readCacheEntryInfo(folders.again, &timeAgain, &namesAgain) || timeAgain != time ||
        namesAgain.size() != names.size()) {
        __builtin_trap(); // the writer's file reads back to the values written
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (!(namesAgain[i] == names[i])) {
            __builtin_trap();
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::diskCacheFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 1 || size > kDiskCacheFuzzMostBytes) {
        return 0;
    }
    diskCacheFuzzWriteFile(diskCacheFuzzInfoPath(diskCacheFuzzFolders().input), data + 1, size - 1);
    if ((data[0] & kDiskCacheFuzzEntrySelector) != 0) {
        diskCacheFuzzEntry(size - 1);
    } else {
        diskCacheFuzzFolder();
    }
    return 0;
}
