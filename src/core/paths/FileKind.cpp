/*
 * Opens a path for reading and hands back a descriptor only when it belongs to a regular file
 * within a size bound. Kind and size come from fstat on the open descriptor, not from the path, so
 * they describe the very file the caller will read even if the path is replaced meanwhile. A
 * refusal after the open closes the descriptor first; on kOpened the caller owns it.
 */
#include "core/paths/FileKind.h"

#include "core/strings/StringUtilities.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

const char* describeFileKind(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "not a regular file";
}

RegularFileStatus openRegularFileAt(int folder, const char* path, uint64_t maxBytes, RegularFile& file,
                                    String& problem) {
    // Reset before anything can fail, so a refusal leaves descriptor -1 and size 0 whatever the
    // caller passed in.
    file = RegularFile();
    problem.clear();
    if (path == nullptr || path[0] == '\0') {
        problem = "is not a usable path";
        return RegularFileStatus::kMissing;
    }
    // O_NONBLOCK: opening a named pipe with no writer, or some devices, would otherwise wait for ever. The
    // flag means nothing to a regular file's reads.
    int fd;
    // Repeats while a signal interrupts the open. O_NOCTTY keeps a terminal at this path from
    // becoming the process's controlling one, and O_CLOEXEC keeps the descriptor out of programs
    // started later.
    while ((fd = ::openat(folder >= 0 ? folder : AT_FDCWD, path,
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) < 0 &&
           errno == EINTR) {
    }
    if (fd < 0) {
        // ENOTDIR means that a name on the way is not a folder, as in "a.txt/b" where a.txt is a
        // file.
        if (errno == ENOENT || errno == ENOTDIR) {
            problem = "is missing";
            return RegularFileStatus::kMissing;
        }
        formatString(problem, "cannot be opened: %s", std::strerror(errno));
        return RegularFileStatus::kUnreadable;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        formatString(problem, "cannot be examined: %s", std::strerror(errno));
        ::close(fd);
        return RegularFileStatus::kUnreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            problem = "is a folder, not a file";
        } else {
            formatString(problem, "is %s, not a regular file", describeFileKind(st.st_mode));
        }
        ::close(fd);
        return RegularFileStatus::kNotRegular;
    }
    // A negative size would become a huge number in the cast, so it counts as 0. A size equal to
    // maxBytes passes.
    const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    if (size > maxBytes) {
        formatString(problem, "is %llu bytes, more than the %llu it may hold",
                     static_cast<unsigned long long>(size), static_cast<unsigned long long>(maxBytes));
        ::close(fd);
        return RegularFileStatus::kTooLarge;
    }
    file.descriptor = fd;
    file.size = size;
    return RegularFileStatus::kOpened;
}

RegularFileStatus openRegularFile(const char* path, uint64_t maxBytes, RegularFile& file, String& problem) {
    return openRegularFileAt(-1, path, maxBytes, file, problem);
}

String checkRegularFile(const char* path, uint64_t maxBytes) {
    RegularFile file;
    String problem;
    if (openRegularFile(path, maxBytes, file, problem) == RegularFileStatus::kOpened) {
        ::close(file.descriptor);
    }
    // Still empty after a successful open, because openRegularFileAt clears it and writes to it
    // only on refusal.
    return problem;
}

} // namespace vireo
