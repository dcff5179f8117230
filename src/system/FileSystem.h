#pragma once
// The program's only way to the file system: File (an opened file with a remembered position), one-shot
// reads and writes of whole files and byte ranges, existence tests, folders (creation, listing, recursive
// deletion), a test for files that others hold open, and the running executable's path.
//
// Paths are UTF-8 with '/' (a '\' is taken as '/' too). The system receives them as they are, with '\'
// turned into '/', through a buffer of kSystemPathCapacity bytes: a longer path, or one holding a zero
// byte, names nothing and every call on it fails. The install's own location is the exception: a path
// that begins with the executable's folder (or with the executable's path without its extension, from
// which the data folder is named) keeps that beginning as the system wrote it, so a '\' that is part of a
// real folder's name stays one; only the rest, which comes from the game's data, is converted.
//
// Sharing: a file opened for reading (mode 0, and the one-shot readers) lets others read, write and delete
// it; a file opened in any other mode lets nobody else open it. This is kept with advisory locks on the
// open file (flock: shared for readers, exclusive for the others), which every opener here takes, so the
// second opener fails just as a sharing violation would fail it. The same locks answer isPathInUse and
// make deleting or moving a file that someone holds open in a non-reading mode fail.

#include "core/containers/String.h"
#include "core/containers/TreeMap.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vireo {

using FileHandle = int;
inline constexpr FileHandle kInvalidFileHandle = -1;

enum FileMode : int {
    kFileModeRead = 0,      // existing file, others may read, write and delete it
    kFileModeWrite = 1,     // created or emptied, no sharing
    kFileModeReadWrite = 2, // opened or created, no sharing
    kFileModeAppend = 3,    // opened or created, at its end, no sharing
};

// File::open flag: try five times in all, with a pause of kFileOpenRetrySeconds between attempts.
inline constexpr uint32_t kFileOpenRetry = 0x2;
inline constexpr int kFileOpenAttempts = 5;
inline constexpr double kFileOpenRetrySeconds = 0.1;

// setFileAttributes flags.
inline constexpr uint32_t kFileAttributeTemporary = 0x1;
inline constexpr uint32_t kFileAttributeNotContentIndexed = 0x2;
inline constexpr uint32_t kFileAttributeHidden = 0x4;

// Bytes of a system path, its terminator included.
inline constexpr size_t kSystemPathCapacity = 4096;

// Listings: ordered by bytes; a listing adds to what the set holds.
using PathSet = TreeSet<String, kMemLabelString>;

class File {
public:
    File() = default;
    // Closes the file when it is open.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes any open file first. With kFileOpenRetry a failed open is tried again, five attempts in all.
    // A failed open keeps the path. Mode 3 starts at the end of the file.
    bool open(std::string_view path, int mode, uint32_t flags);
    // Always true; a failure of the system's close is reported with the path.
    bool close();
    // Positioned read and write: seek to position unless the file already stands there. A failed seek,
    // read or write makes the position unknown (-1), so the next positioned call seeks again.
    uint32_t read(int64_t position, void* buffer, uint32_t size);
    bool write(int64_t position, const void* data, uint32_t size);
    // At the current position. A failure leaves the position as it was unless bytes moved before it
    // (then it is unknown, -1).
    uint32_t readNext(void* buffer, uint32_t size);
    bool writeNext(const void* data, uint32_t size);
    // getFileSize of the path.
    uint32_t getSize() const;

    bool isOpen() const { return m_handle != kInvalidFileHandle; }
    // Where the system's file pointer is believed to stand (-1: unknown).
    int64_t position() const { return m_position; }
    const String& path() const { return m_path; }
    FileHandle handle() const { return m_handle; }

private:
    int64_t m_position = 0;
    String m_path;
    FileHandle m_handle = kInvalidFileHandle;
};

// The system form of a path into buffer; false (buffer empty when it has room) when it does not fit or
// holds a zero byte.
bool toSystemPath(std::string_view path, char* buffer, size_t capacity);
// How many leading bytes of path the system named and the conversion of '\' leaves alone: the length of
// the executable's path without its extension or of its folder and the '/' after it, when path begins so;
// else 0.
size_t systemGivenPrefixLength(std::string_view path);

// True when the first character is '/' or '\', or the second is ':'.
bool isAbsolutePath(std::string_view path);
// The path when absolute, else joined to the base folder (the base folder itself for an empty path).
String toAbsolutePath(std::string_view path);
// The path as a log line names it: relative to the base folder when it lies inside it (the data folder's
// own files need no machine path), else as toAbsolutePath gives it.
String toBaseRelativePath(std::string_view path);
// The path as a start-up line names it to the user: relative to the working folder given when it lies
// inside it (a run from the project's folder names its data folder from there), else the path as it
// stands. The one-argument form asks the system for the working folder.
String toWorkingFolderRelativePath(std::string_view path, std::string_view workingFolder);
String toWorkingFolderRelativePath(std::string_view path);
// The folder that relative paths resolve against (stored with '/' only, but for its system-given prefix);
// empty at start.
void setBaseFolder(std::string_view folder);
String getBaseFolder();
void clearBaseFolder();
void toForwardSlashes(String& path);
// The same past the path's system-given prefix (systemGivenPrefixLength).
void toForwardSlashesAfterSystemPrefix(String& path);

// The running executable, canonical; empty when the system cannot say.
String getExecutablePath();
// Everything before the last '/' of getExecutablePath.
String getExecutableFolder();

// Both resolve the path with toAbsolutePath first.
bool isRegularFile(std::string_view path);
bool isDirectory(std::string_view path);
// What keeps the file at path from being read as a file, as the end of a sentence that begins with the
// file's name ("is missing", "is a folder, not a file", "is a named pipe, not a regular file", "is N
// bytes, more than the M it may hold", "cannot be opened: <the system's reason>"); empty when it is a
// regular file of at most maxBytes bytes that opens for reading. It is opened without waiting, so a named
// pipe or a device is never waited on.
String describeFileProblem(std::string_view path, uint64_t maxBytes = UINT64_MAX);

// Opens in one of the four modes (see FileMode); any other mode gives kInvalidFileHandle without touching
// the file system. The caller closes the handle. Only a regular file opens, and the open never waits: a
// folder, a named pipe or a device gives kInvalidFileHandle.
FileHandle openFileHandle(std::string_view path, int mode);
// The low 32 bits of the size of a regular file; 0 when there is none. Takes no lock, so it answers for
// files that are open in any mode.
uint32_t getFileSize(std::string_view path);
// count bytes from offset; true only when all of them were read.
bool readFileRange(std::string_view path, void* buffer, uint64_t offset, uint32_t count);
// The whole file into out (empty and true for an empty file); on a short read out is cleared.
bool readWholeFile(String& out, std::string_view path);
// Creates or replaces the file with the bytes.
bool writeWholeFile(const void* data, uint32_t size, std::string_view path);
// The same, but the bytes go to a new temporary file beside path, which is renamed into place once they
// are all on the disk: a failed write (a full disk) leaves what path held before, and the temporary file
// is removed. The folder must be writable.
bool replaceWholeFile(const void* data, uint32_t size, std::string_view path);
// Moves a file or folder; fails when the target exists or lies on another file system. The move is on
// the disk when this returns.
bool moveFile(std::string_view from, std::string_view to);
// Clears, then sets, attribute flags (kFileAttribute...). The temporary and not-indexed attributes have
// no meaning on this system and are accepted; hidden is the name's leading '.', so asking to give a file
// a hidden state its name does not have fails.
bool setFileAttributes(std::string_view path, uint32_t clearFlags, uint32_t setFlags);

// Creates the last element of the path (resolved against the base folder). True when it exists as a
// folder already; false, and logged, when it cannot be made (a missing parent, for example); false when a
// file is in the way.
bool createDirectory(std::string_view path);
// Lists folder (a system path) into out, recursing into sub-folders when asked (a symbolic link is listed
// but not followed). Entries that isHiddenDirectoryEntry accepts are skipped. Both files and folders are
// added, as folder + '/' + name.
bool listDirectory(const char* systemFolder, PathSet& out, bool recursive);
bool listDirectoryShallow(std::string_view folder, PathSet& out);
// Entries skipped by listings: names beginning with '.', named "Thumbs.db" (any case), ending with '~',
// or ending with ".bak" (any case); and entries with the hidden attribute (0x2).
bool isHiddenDirectoryEntry(std::string_view name, uint32_t attributes);
// What a deletion does with a file someone holds open: it stays (as on a system that cannot delete a file
// in use: the deletion fails), or it goes (the holder keeps reading its open copy).
enum class HeldFiles : uint8_t { kKeep, kDelete };
// Deletes the folder (a system path) with everything in it, read-only entries too. A failure on one entry
// makes the result false, but the others are still deleted; the folder itself stays then. A symbolic link
// is removed, never followed.
bool deleteDirectoryRecursive(const char* systemFolder, HeldFiles held = HeldFiles::kKeep);
bool deleteDirectoryTree(std::string_view folder, HeldFiles held = HeldFiles::kKeep);
// A folder with everything in it, or one file.
bool deletePath(std::string_view path, HeldFiles held = HeldFiles::kKeep);
// A file that someone holds open (so that it cannot be opened without sharing), or a folder holding one.
bool isPathInUse(std::string_view path);

} // namespace vireo
