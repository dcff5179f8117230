#pragma once
// Files read from the data, settings and cache folders are outside bytes, and so is their kind: a named
// pipe or a device put in a file's place would block a reader for ever or never end. This file checks
// that a file is a regular one of a bounded size, without waiting on it, before anything reads it, and
// names the kind of a file that is not, for the messages that refuse it.
#include "core/containers/String.h"

#include <cstdint>
#include <sys/types.h>

namespace vireo {

// "a folder", "a named pipe", "a socket", "a device", or "not a regular file" for any other kind (a stat
// mode's file type bits).
const char* describeFileKind(mode_t mode);

// Why openRegularFile refused a file.
enum class RegularFileStatus : int32_t {
    kOpened = 0,
    kMissing,    // nothing of that name (or a folder on the way is missing)
    kNotRegular, // a folder, a named pipe, a socket, a device
    kTooLarge,   // more bytes than the caller's bound
    kUnreadable, // the system refuses to open or examine it (permissions, a link loop, ...)
};

// An opened regular file: its descriptor (the caller closes it) and its size.
struct RegularFile {
    int descriptor = -1;
    uint64_t size = 0;
};

// Opens the system path (relative to the folder descriptor folder, or to the working folder when folder
// is -1) for reading without waiting, and keeps it only when it is a regular file of at most maxBytes
// bytes. On kOpened file holds the descriptor and the size; otherwise the descriptor is -1 and problem
// says why as the end of a sentence that begins with the file's name ("is missing", "is a named pipe, not
// a regular file", "is 5368709120 bytes, more than the 4294967295 it may hold", "cannot be opened:
// <the system's reason>").
RegularFileStatus openRegularFileAt(int folder, const char* path, uint64_t maxBytes, RegularFile& file,
                                    String& problem);
RegularFileStatus openRegularFile(const char* path, uint64_t maxBytes, RegularFile& file, String& problem);
// The same check for a file that something else opens by its path (a library for the dynamic loader):
// empty when the path is a regular file of at most maxBytes bytes, else the problem.
String checkRegularFile(const char* path, uint64_t maxBytes);

} // namespace vireo
