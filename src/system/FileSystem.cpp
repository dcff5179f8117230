/*
 * Opens, locks, reads, writes, moves, lists and deletes files, and converts paths between the
 * program's form and the system's. Paths pass through toSystemPath, mostly by way of SystemPath,
 * before a system call uses them. openFileHandle takes a flock on what it opens, shared for
 * reading and exclusive otherwise, and the move, delete and in-use checks probe those locks. File
 * adds a remembered position on top of such a descriptor. The base folder is shared state: it must
 * be set before relative paths are made absolute against it, and nothing here guards it with a
 * lock.
 */
#include "system/FileSystem.h"

#include "core/log/Log.h"
#include "core/paths/FileKind.h"
#include "core/paths/PathUtilities.h"
#include "core/strings/StringUtilities.h"
#include "core/threads/Thread.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

constexpr uint32_t kFileSystemAttributeReadOnly = 0x1;
constexpr uint32_t kFileSystemAttributeHidden = 0x2;
constexpr uint32_t kFileSystemAttributeDirectory = 0x10;
constexpr uint32_t kFileSystemAttributeNormal = 0x80;
constexpr uint32_t kFileSystemAttributeTemporary = 0x100;
constexpr uint32_t kFileSystemAttributeNotContentIndexed = 0x2000;

// Never destroyed: the process's late shutdown releases its buffer (clearBaseFolder) while the memory
// manager still runs. A plain static made after that shutdown was registered would be destroyed first, and
// the release would then free its buffer a second time.
String& fileSystemBaseFolder() {
    alignas(String) static unsigned char storage[sizeof(String)];
    static String* folder = new (storage) String();
    return *folder;
}

// The install's location as the system named it, read once: the executable's path, of which its folder
// (before the last '/') and its stem (before the extension; the data folder's name begins so) are
// prefixes. Kept in place, without allocating: paths are converted until the process ends.
struct FileSystemInstallPrefixes {
    char executable[kSystemPathCapacity];
    size_t folderLength; // 0 when there is no executable path
    size_t stemLength;
};

// Made on the first call and constant afterwards. When the path is empty or too long, both lengths
// stay 0, which systemGivenPrefixLength takes as no prefix to keep.
const FileSystemInstallPrefixes& fileSystemInstallPrefixes() {
    static const FileSystemInstallPrefixes prefixes = [] {
        FileSystemInstallPrefixes made{};
        const String executable = getExecutablePath();
        if (executable.empty() || executable.size() >= sizeof(made.executable)) {
            return made;
        }
        std::memcpy(made.executable, executable.data(), executable.size());
        made.folderLength = pathDirectory(executable.view()).size();
        made.stemLength = pathWithoutExtension(executable.view()).size();
        return made;
    }();
    return prefixes;
}

// A system path on the stack.
struct SystemPath {
    char text[kSystemPathCapacity];
    bool valid;

    explicit SystemPath(std::string_view path) : valid(toSystemPath(path, text, sizeof(text))) {}
};

bool fileSystemStat(const char* path, struct stat& st) {
    return path[0] != 0 && ::stat(path, &st) == 0;
}

// The attribute word the listings and setFileAttributes work with, made from what this system keeps.
uint32_t fileSystemAttributes(std::string_view name, const struct stat& st) {
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode)) {
        attributes |= kFileSystemAttributeDirectory;
    }
    if ((st.st_mode & S_IWUSR) == 0) {
        attributes |= kFileSystemAttributeReadOnly;
    }
    if (!name.empty() && name[0] == '.') {
        attributes |= kFileSystemAttributeHidden;
    }
    return attributes != 0 ? attributes : kFileSystemAttributeNormal;
}

// Reads until size bytes are in or the file ends. The end of the file is no failure: asking for
// 100 bytes of a file with 60 left returns true with got at 60, so callers needing the full count
// must compare it. After a failure got still tells how far the descriptor moved.
bool fileSystemReadAll(int fd, void* buffer, size_t size, size_t& got) {
    got = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (got < size) {
        const ssize_t n = ::read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

bool fileSystemWriteAll(int fd, const void* data, size_t size, size_t& written) {
    written = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing counts as a failure too; otherwise the loop could repeat
        // without progress.
        if (n <= 0) {
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

void fileSystemClose(int fd) {
    ::close(fd);
}

// True when someone holds the regular file open without letting others delete it (an exclusive lock).
bool fileSystemHeldAgainstDeletion(const char* path) {
    // O_NONBLOCK keeps a named pipe from stalling the open. The lock belongs to this new open
    // file, so an exclusive lock held through another open in this same process is seen as well.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false; // cannot tell; the deletion itself will answer
    }
    // A shared request fails only against an exclusive lock, so files open for reading do not
    // count as held. Any lock gained here goes with the close below.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    fileSystemClose(fd);
    return held;
}

bool fileSystemIsRegularNotLink(const char* path) {
    struct stat st;
    return ::lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Flushes the folder that holds path, so that a rename into it is on the disk.
void fileSystemSyncParent(const char* path) {
    // A bare name has no folder part and lies in the working folder, hence "."; a name directly
    // under the root gives "/". Failures are not reported, since the rename has already happened.
    String folder = pathDirectory(path);
    if (folder.empty()) {
        folder = path[0] == '/' ? "/" : ".";
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        fileSystemClose(fd);
    }
}

// Lets the owner change the folder's entries (as a read-only attribute would not stop them elsewhere).
void fileSystemMakeFolderWritable(const char* path) {
    struct stat st;
    constexpr mode_t kOwnerAll = S_IRUSR | S_IWUSR | S_IXUSR;
    // lstat leaves links alone, and the owner check skips folders whose mode only another user may
    // change. The other mode bits are kept: 0555 becomes 0755.
    if (::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & kOwnerAll) != kOwnerAll &&
        st.st_uid == ::geteuid()) {
        ::chmod(path, (st.st_mode & 07777) | kOwnerAll);
    }
}

} // namespace

// ---- File ----

File::~File() {
    if (isOpen()) {
        close();
    }
}

// Closes what was open before, then tries once, and again after a pause when kFileOpenRetry is
// set, up to kFileOpenAttempts tries in all. An unknown mode is not retried because it can never
// succeed. When every try fails, the path stays in m_path although no handle is held.
bool File::open(std::string_view path, int mode, uint32_t flags) {
    close();
    m_path.assign(path);
    m_handle = openFileHandle(path, mode);
    m_position = 0;
    const bool modeKnown = mode >= kFileModeRead && mode <= kFileModeAppend;
    for (int attempt = 1; m_handle == kInvalidFileHandle; ++attempt) {
        if ((flags & kFileOpenRetry) == 0 || !modeKnown || attempt >= kFileOpenAttempts) {
            return false;
        }
        sleepSeconds(kFileOpenRetrySeconds);
        m_handle = openFileHandle(path, mode);
        m_position = 0;
    }
    // openFileHandle has moved an appending descriptor to the end of the file, so the remembered
    // position must be read back from it instead of starting at 0.
    if (mode == kFileModeAppend) {
        const off_t at = ::lseek(m_handle, 0, SEEK_CUR);
        if (at < 0) {
            close();
            return false;
        }
        m_position = at;
    }
    return true;
}

// Closing the descriptor also gives up its lock. The path is cleared last because the error
// message needs it, and a failed close is reported but still leaves the object closed. An
// interrupted close is not tried again: Linux has released the descriptor by then, and its number
// may already belong to another file.
bool File::close() {
    if (m_handle != kInvalidFileHandle) {
        if (::close(m_handle) != 0 && errno != EINTR) {
            String message;
            formatString(message, "File::close: closing '%s' failed: %s", m_path.c_str(),
                         std::strerror(errno));
            VIREO_REPORT_ERROR(message.c_str());
        }
    }
    m_handle = kInvalidFileHandle;
    m_path.clear();
    return true;
}

namespace {

void fileReportNotOpen(const char* operation, const String& path) {
    String message;
    formatString(message, "%s: the file '%s' is not open", operation, path.c_str());
    VIREO_REPORT_ERROR(message.c_str());
}

// Adds n to a known position; a position past what the field holds becomes unknown.
int64_t fileAdvance(int64_t position, uint64_t n) {
    if (position < 0 || n > static_cast<uint64_t>(INT64_MAX - position)) {
        return -1;
    }
    return position + static_cast<int64_t>(n);
}

} // namespace

// Reads at a given place, seeking only when the descriptor is not already there, so reads in
// sequence cost no extra call. The result may be short at the end of the file, and 0 stands for
// failure as well as for nothing left. A failure sets the position to -1, which forces the next
// read or write with a position to seek.
uint32_t File::read(int64_t position, void* buffer, uint32_t size) {
    if (m_handle == kInvalidFileHandle) {
        fileReportNotOpen("File::read", m_path);
        return 0;
    }
    // Negative positions are refused, so an unknown position (-1) never passes for the wanted one.
    if (position < 0 || (position != m_position && ::lseek(m_handle, position, SEEK_SET) != position)) {
        m_position = -1;
        return 0;
    }
    m_position = position;
    size_t got = 0;
    if (!fileSystemReadAll(m_handle, buffer, size, got)) {
        m_position = -1;
        return 0;
    }
    m_position = fileAdvance(m_position, got);
    return static_cast<uint32_t>(got);
}

// All or nothing in its result, but not on the disk: bytes written before a failure stay there.
// The position then becomes unknown, so the next call with a position seeks first.
bool File::write(int64_t position, const void* data, uint32_t size) {
    if (m_handle == kInvalidFileHandle) {
        fileReportNotOpen("File::write", m_path);
        return false;
    }
    // Negative positions are refused, so an unknown position (-1) never passes for the wanted one.
    if (position < 0 || (position != m_position && ::lseek(m_handle, position, SEEK_SET) != position)) {
        m_position = -1;
        return false;
    }
    m_position = position;
    size_t written = 0;
    if (!fileSystemWriteAll(m_handle, data, size, written)) {
        m_position = -1;
        return false;
    }
    m_position = fileAdvance(m_position, size);
    return true;
}

uint32_t File::readNext(void* buffer, uint32_t size) {
    if (m_handle == kInvalidFileHandle) {
        fileReportNotOpen("File::readNext", m_path);
        return 0;
    }
    size_t got = 0;
    if (!fileSystemReadAll(m_handle, buffer, size, got)) {
        // Nothing was read when got is 0, so the descriptor has not moved and the remembered
        // position still holds. After a partial read it no longer matches.
        if (got > 0) {
            m_position = -1;
        }
        return 0;
    }
    m_position = fileAdvance(m_position, got);
    return static_cast<uint32_t>(got);
}

bool File::writeNext(const void* data, uint32_t size) {
    if (m_handle == kInvalidFileHandle) {
        fileReportNotOpen("File::writeNext", m_path);
        return false;
    }
    size_t written = 0;
    if (!fileSystemWriteAll(m_handle, data, size, written)) {
        // As in readNext, only a write that moved the descriptor makes the position unknown.
        if (written > 0) {
            m_position = -1;
        }
        return false;
    }
    m_position = fileAdvance(m_position, size);
    return true;
}

uint32_t File::getSize() const {
    // Looks the size up by path through a second descriptor that takes no lock, so it works while
    // this object holds the file exclusively. After close() the path is empty and the result is 0.
    return getFileSize(m_path);
}

// ---- Paths ----

bool toSystemPath(std::string_view path, char* buffer, size_t capacity) {
    if (capacity == 0) {
        return false;
    }
    // A NUL inside the path would make the system see a shorter name than the caller gave, so it
    // is refused. On refusal the buffer becomes an empty string, while an empty path is accepted
    // and gives the same text; callers therefore test both.
    if (path.size() >= capacity || path.find('\0') != std::string_view::npos) {
        buffer[0] = 0;
        return false;
    }
    // A backslash is a legal character in a Linux name. Those in the install's own location must
    // survive, and only those after it are separators to be turned.
    const size_t kept = systemGivenPrefixLength(path);
    for (size_t i = 0; i < path.size(); ++i) {
        buffer[i] = path[i] == '\\' && i >= kept ? '/' : path[i];
    }
    buffer[path.size()] = 0;
    return true;
}

// Length of the leading part of path whose backslashes are real name characters. With the
// executable "/opt/a\b/game.bin", the path "/opt/a\b/game_data\x" matches the stem "/opt/a\b/game"
// and gives 13, while "/opt/a\b/other\x" matches only the folder and gives 9, its slash included.
// Every other path gives 0.
size_t systemGivenPrefixLength(std::string_view path) {
    const FileSystemInstallPrefixes& install = fileSystemInstallPrefixes();
    if (install.folderLength == 0) {
        return 0;
    }
    const std::string_view stem(install.executable, install.stemLength);
    if (path.substr(0, stem.size()) == stem) {
        return stem.size();
    }
    const std::string_view folder(install.executable, install.folderLength);
    if (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
        path[folder.size()] == '/') {
        return folder.size() + 1;
    }
    return 0;
}

bool isAbsolutePath(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    // A drive form such as "C:" counts as absolute, and so does any name with a colon as its
    // second character.
    return path[0] == '\\' || path[0] == '/' || (path.size() >= 2 && path[1] == ':');
}

String toAbsolutePath(std::string_view path) {
    if (isAbsolutePath(path)) {
        return String(path);
    }
    return joinPath(fileSystemBaseFolder(), path);
}

// Strips the base folder from a path below it: with base "/opt/game/", "/opt/game/maps/a" becomes
// "maps/a". The separator is checked, so "/opt/gamedata/a" is not taken for a path inside it. A
// path elsewhere, or the base itself, comes back absolute.
String toBaseRelativePath(std::string_view path) {
    const String absolute = toAbsolutePath(path);
    std::string_view base = fileSystemBaseFolder().view();
    while (base.size() > 1 && base.back() == '/') {
        base.remove_suffix(1);
    }
    const std::string_view whole = absolute.view();
    if (!base.empty() && whole.size() > base.size() + 1 && whole.substr(0, base.size()) == base &&
        whole[base.size()] == '/') {
        return String(whole.substr(base.size() + 1));
    }
    return absolute;
}

String toWorkingFolderRelativePath(std::string_view path, std::string_view workingFolder) {
    while (workingFolder.size() > 1 && workingFolder.back() == '/') {
        workingFolder.remove_suffix(1);
    }
    // The root needs its own case because its one slash is both the folder and the separator:
    // "/etc/hosts" seen from "/" drops 1 character, while from "/etc" it drops 4 + 1.
    if (isAbsolutePath(workingFolder) && path.size() > workingFolder.size() + 1 &&
        path.substr(0, workingFolder.size()) == workingFolder &&
        (path[workingFolder.size()] == '/' || workingFolder == "/")) {
        return String(path.substr(workingFolder == "/" ? 1 : workingFolder.size() + 1));
    }
    return String(path);
}

String toWorkingFolderRelativePath(std::string_view path) {
    char working[PATH_MAX];
    // Without a known working folder the path is returned as it came, which still names the same
    // file.
    if (getcwd(working, sizeof(working)) == nullptr) {
        return String(path);
    }
    return toWorkingFolderRelativePath(path, working);
}

// Separators are turned here because toBaseRelativePath compares with '/' only. The conversion
// follows the assignment, as it looks for the install's prefix in the stored text.
void setBaseFolder(std::string_view folder) {
    String& base = fileSystemBaseFolder();
    base.assign(folder);
    toForwardSlashesAfterSystemPrefix(base);
}

String getBaseFolder() {
    return fileSystemBaseFolder();
}

void clearBaseFolder() {
    fileSystemBaseFolder().releaseBuffer();
}

void toForwardSlashes(String& path) {
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
}

void toForwardSlashesAfterSystemPrefix(String& path) {
    for (size_t i = systemGivenPrefixLength(path.view()); i < path.size(); ++i) {
        if (path[i] == '\\') {
            path[i] = '/';
        }
    }
}

// Must not use SystemPath or toSystemPath: they need the install prefixes, whose first
// construction calls this function, and would enter that construction again.
String getExecutablePath() {
    char link[kSystemPathCapacity];
    // readlink writes no NUL, so one byte is held back for it. When realpath fails, the link's
    // text is used as it stands.
    const ssize_t n = ::readlink("/proc/self/exe", link, sizeof(link) - 1);
    if (n <= 0) {
        return String();
    }
    link[n] = 0;
    char canonical[PATH_MAX];
    if (::realpath(link, canonical) == nullptr) {
        return String(link, static_cast<size_t>(n));
    }
    return String(canonical);
}

String getExecutableFolder() {
    return pathDirectory(getExecutablePath());
}

// True for whatever exists and is not a folder, devices and pipes included. Links are followed,
// and a relative path is taken from the base folder.
bool isRegularFile(std::string_view path) {
    const SystemPath system(toAbsolutePath(path));
    struct stat st;
    return system.valid && fileSystemStat(system.text, st) && !S_ISDIR(st.st_mode);
}

bool isDirectory(std::string_view path) {
    const SystemPath system(toAbsolutePath(path));
    struct stat st;
    return system.valid && fileSystemStat(system.text, st) && S_ISDIR(st.st_mode);
}

String describeFileProblem(std::string_view path, uint64_t maxBytes) {
    const SystemPath system(toAbsolutePath(path));
    if (!system.valid || system.text[0] == 0) {
        return String("is not a usable path");
    }
    // The file is opened only to learn what openRegularFile says of it, so the descriptor is
    // closed at once and the text is handed on.
    RegularFile file;
    String problem;
    if (openRegularFile(system.text, maxBytes, file, problem) == RegularFileStatus::kOpened) {
        fileSystemClose(file.descriptor);
    }
    return problem;
}

// ---- Whole files and ranges ----

FileHandle openFileHandle(std::string_view path, int mode) {
    int flags = 0;
    int lock = LOCK_EX;
    switch (mode) {
    case kFileModeRead:
        flags = O_RDONLY;
        lock = LOCK_SH;
        break;
    case kFileModeWrite:
    case kFileModeAppend:
        flags = O_WRONLY | O_CREAT;
        break;
    case kFileModeReadWrite:
        flags = O_RDWR | O_CREAT;
        break;
    default:
        return kInvalidFileHandle;
    }
    const SystemPath system(path);
    if (!system.valid || system.text[0] == 0) {
        return kInvalidFileHandle;
    }
    // Opened without waiting and kept only when it is a regular file: a named pipe or a device in a file's
    // place would block the opener or never end.
    int fd;
    while ((fd = ::open(system.text, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666)) < 0 &&
           errno == EINTR) {
    }
    if (fd < 0) {
        return kInvalidFileHandle;
    }
    // Zeroed first, so that a failed fstat leaves a mode that is no folder and the test below
    // reads a defined value.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        fileSystemClose(fd);
        // Set after the close, which may change errno itself.
        errno = folder ? EISDIR : EINVAL;
        return kInvalidFileHandle;
    }
    if (::flock(fd, lock | LOCK_NB) != 0) {
        // Held by another opener that does not share it this way.
        fileSystemClose(fd);
        errno = EBUSY;
        return kInvalidFileHandle;
    }
    // Emptied only now, once the file is ours.
    if ((mode == kFileModeWrite && ::ftruncate(fd, 0) != 0) ||
        (mode == kFileModeAppend && ::lseek(fd, 0, SEEK_END) < 0)) {
        fileSystemClose(fd);
        return kInvalidFileHandle;
    }
    return fd;
}

uint32_t getFileSize(std::string_view path) {
    const SystemPath system(path);
    if (!system.valid || system.text[0] == 0) {
        return 0;
    }
    const int fd = ::open(system.text, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    fileSystemClose(fd);
    // Only the low 32 bits are returned: a file of 4 GiB + 5 bytes gives 5. A result of 0 can also
    // mean that the file is missing, cannot be opened or is not a regular file.
    return ok ? static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFFu) : 0;
}

// Succeeds only when all count bytes were read. The size test alone does not prove that: 50 bytes
// at offset 80 of a 100-byte file pass it, but only 20 arrive and got differs from count. The
// buffer may then hold those 20 bytes.
bool readFileRange(std::string_view path, void* buffer, uint64_t offset, uint32_t count) {
    const FileHandle fd = openFileHandle(path, kFileModeRead);
    if (fd == kInvalidFileHandle) {
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) >= count &&
              offset <= static_cast<uint64_t>(INT64_MAX) &&
              ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
    size_t got = 0;
    ok = ok && fileSystemReadAll(fd, buffer, count, got) && got == count;
    fileSystemClose(fd);
    return ok;
}

bool readWholeFile(String& out, std::string_view path) {
    const FileHandle fd = openFileHandle(path, kFileModeRead);
    if (fd == kInvalidFileHandle) {
        return false;
    }
    struct stat st;
    // The whole size, not its low 32 bits: a larger file than a String holds fails instead of coming in
    // cut.
    if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > String::kMaxLength) {
        fileSystemClose(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    out.resize(size);
    size_t got = 0;
    // A file that shrinks after fstat gives fewer bytes than size and fails; one that grows is
    // read up to the size seen first. A failed read empties out, while the earlier failures leave
    // it as it was.
    const bool ok = fileSystemReadAll(fd, out.data(), size, got) && got == size;
    fileSystemClose(fd);
    if (!ok) {
        out.clear();
    }
    return ok;
}

// Empties the existing file and writes in place, so a failure midway leaves it partly written.
// replaceWholeFile keeps the old contents until the new ones are complete.
bool writeWholeFile(const void* data, uint32_t size, std::string_view path) {
    File file;
    if (!file.open(path, kFileModeWrite, 0)) {
        return false;
    }
    const bool ok = file.writeNext(data, size);
    file.close();
    return ok;
}

// Writes a new file beside the target, flushes it, and renames it over the target, so that a
// reader opening the path finds either the old contents or the new, not a mixture. The same folder
// matters because rename cannot cross file systems. When the target is a link, the link itself is
// replaced.
bool replaceWholeFile(const void* data, uint32_t size, std::string_view path) {
    const SystemPath target(path);
    if (!target.valid || target.text[0] == 0) {
        return false;
    }
    // A name of its own beside the target (mkostemp's six letters after it): made new here, so it is the
    // program's own file to remove when the write fails.
    char temporary[kSystemPathCapacity];
    const int length = std::snprintf(temporary, sizeof(temporary), "%s.XXXXXX", target.text);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(temporary)) {
        return false;
    }
    const int fd = ::mkostemp(temporary, O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    size_t written = 0;
    // mkostemp creates the file for its owner alone, hence the wider mode. The flush must come
    // before the rename, or a crash could leave the new name pointing at data not yet on the disk.
    bool ok = ::fchmod(fd, 0644) == 0 && fileSystemWriteAll(fd, data, size, written) && ::fsync(fd) == 0;
    // close stands first in the condition so that it runs even when the writing failed.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary, target.text) == 0;
    if (!ok) {
        ::unlink(temporary);
        return false;
    }
    fileSystemSyncParent(target.text);
    return true;
}

// Moves without replacing: an existing target makes it fail. It is a rename, so a target on
// another file system fails too.
bool moveFile(std::string_view from, std::string_view to) {
    const SystemPath source(from);
    const SystemPath target(to);
    if (!source.valid || !target.valid || source.text[0] == 0 || target.text[0] == 0) {
        return false;
    }
    // Moving takes the right to delete the source, which a holder without sharing denies.
    if (fileSystemIsRegularNotLink(source.text) && fileSystemHeldAgainstDeletion(source.text)) {
        return false;
    }
    if (::renameat2(AT_FDCWD, source.text, AT_FDCWD, target.text, RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) {
            return false;
        }
        // A file system without the no-replace rename.
        struct stat st;
        // lstat also sees a link that points nowhere, so such a target still counts as existing
        // and is not overwritten.
        if (::lstat(target.text, &st) == 0 || ::rename(source.text, target.text) != 0) {
            return false;
        }
    }
    fileSystemSyncParent(target.text);
    return true;
}

// Changes nothing on the disk; it works out the wanted word and tells whether its hidden bit
// agrees with the name. Asking to hide "a" gives 0x82 against 0x80 and returns false, while asking
// to hide ".a" returns true. The temporary and not-indexed bits do not affect the result.
bool setFileAttributes(std::string_view path, uint32_t clearFlags, uint32_t setFlags) {
    const String absolute = toAbsolutePath(path);
    const SystemPath system(absolute);
    struct stat st;
    if (!system.valid || !fileSystemStat(system.text, st)) {
        return false;
    }
    const uint32_t current = fileSystemAttributes(pathFileName(absolute), st);
    auto mapFlags = [](uint32_t flags) {
        uint32_t mapped = 0;
        mapped |= (flags & kFileAttributeTemporary) != 0 ? kFileSystemAttributeTemporary : 0;
        mapped |= (flags & kFileAttributeNotContentIndexed) != 0 ? kFileSystemAttributeNotContentIndexed : 0;
        mapped |= (flags & kFileAttributeHidden) != 0 ? kFileSystemAttributeHidden : 0;
        return mapped;
    };
    uint32_t clearMapped = mapFlags(clearFlags);
    uint32_t setMapped = mapFlags(setFlags);
    if ((current & kFileSystemAttributeDirectory) != 0) {
        clearMapped &= ~kFileSystemAttributeTemporary;
        setMapped &= ~kFileSystemAttributeTemporary;
    }
    // Setting is applied after clearing, so a flag named in both ends up set.
    const uint32_t wanted = setMapped | (current & ~clearMapped);
    // Hidden is the name's leading '.': it cannot change here.
    return (wanted & kFileSystemAttributeHidden) == (current & kFileSystemAttributeHidden);
}

// ---- Folders ----

bool createDirectory(std::string_view path) {
    if (isRegularFile(path)) {
        return false;
    }
    if (isDirectory(path)) {
        return true;
    }
    const String absolute = toAbsolutePath(path);
    const SystemPath system(absolute);
    if (system.valid && system.text[0] != 0 && ::mkdir(system.text, 0777) == 0) {
        return true;
    }
    // errno is saved before the logging calls, which may change it.
    const int error = system.valid ? errno : ENAMETOOLONG;
    logPrintf("Cannot create the folder '%s': %s", absolute.c_str(), std::strerror(error));
    return false;
}

bool isHiddenDirectoryEntry(std::string_view name, uint32_t attributes) {
    if ((attributes & kFileSystemAttributeHidden) != 0) {
        return true;
    }
    if (name.empty()) {
        return false;
    }
    if (name[0] == '.' || name.back() == '~') {
        return true;
    }
    // The copy supplies the NUL that the C-string comparisons need. The length test keeps the step
    // back by four characters inside the text: "map.BAK" is hidden, "bak" is not.
    const String text(name);
    if (compareIgnoreCaseAscii(text.c_str(), "Thumbs.db") == 0) {
        return true;
    }
    return name.size() >= 4 && compareIgnoreCaseAscii(text.c_str() + text.size() - 4, ".bak") == 0;
}

namespace {

bool fileSystemEntryIsFolder(const String& full, const dirent* entry) {
    // Some file systems do not fill in d_type, and then lstat decides. Either way a link to a
    // folder is not a folder here, so the recursive callers do not follow links out of the tree or
    // round in circles.
    if (entry->d_type != DT_UNKNOWN) {
        return entry->d_type == DT_DIR;
    }
    struct stat st;
    return ::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

String fileSystemListingBase(const char* folder) {
    String base(folder);
    if (base.back() != '/') {
        base += '/';
    }
    return base;
}

bool fileSystemIsDotEntry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

} // namespace

// Adds full paths to out without clearing it. A hidden folder is skipped together with everything
// below it. When a folder below cannot be read the listing goes on and the result is false, so out
// may hold part of the tree even then.
bool listDirectory(const char* systemFolder, PathSet& out, bool recursive) {
    if (systemFolder == nullptr || systemFolder[0] == 0) {
        return false;
    }
    const String base = fileSystemListingBase(systemFolder);
    DIR* dir = ::opendir(systemFolder);
    if (dir == nullptr) {
        return false;
    }
    bool failed = false;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) {
                failed = true;
            }
            break;
        }
        if (fileSystemIsDotEntry(entry->d_name)) {
            continue;
        }
        const String full = base + entry->d_name;
        const bool folder = fileSystemEntryIsFolder(full, entry);
        if (isHiddenDirectoryEntry(entry->d_name, folder ? kFileSystemAttributeDirectory : 0)) {
            continue;
        }
        if (recursive && folder && !listDirectory(full.c_str(), out, true)) {
            failed = true;
        }
        out.insert(full);
    }
    ::closedir(dir);
    return !failed;
}

bool listDirectoryShallow(std::string_view folder, PathSet& out) {
    const SystemPath system(folder);
    return system.valid && listDirectory(system.text, out, false);
}

// Removes the contents first, because rmdir takes only an empty folder. Unlike listDirectory it
// does not skip hidden entries. One entry that cannot go does not stop the others from being
// deleted, but the result is then false. With HeldFiles::kKeep, files under an exclusive lock
// stay, and so do the folders that contain them.
bool deleteDirectoryRecursive(const char* systemFolder, HeldFiles held) {
    if (systemFolder == nullptr || systemFolder[0] == 0) {
        return false;
    }
    struct stat self;
    if (::lstat(systemFolder, &self) == 0 && S_ISLNK(self.st_mode)) {
        return ::unlink(systemFolder) == 0; // the link goes, not what it points to
    }
    // Must come before the folder is read: entries cannot be removed from a folder its owner may
    // not write to.
    fileSystemMakeFolderWritable(systemFolder);
    const String base = fileSystemListingBase(systemFolder);
    DIR* dir = ::opendir(systemFolder);
    if (dir == nullptr) {
        return false;
    }
    bool failed = false;
    bool complete = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            complete = errno == 0;
            break;
        }
        if (fileSystemIsDotEntry(entry->d_name)) {
            continue;
        }
        const String full = base + entry->d_name;
        if (fileSystemEntryIsFolder(full, entry)) {
            if (!deleteDirectoryRecursive(full.c_str(), held)) {
                failed = true;
            }
        } else if ((held == HeldFiles::kKeep && fileSystemIsRegularNotLink(full.c_str()) &&
                    fileSystemHeldAgainstDeletion(full.c_str())) ||
                   ::unlink(full.c_str()) != 0) {
            failed = true;
        }
    }
    ::closedir(dir);
    if (!complete) {
        return false;
    }
    return ::rmdir(systemFolder) == 0 && !failed;
}

bool deleteDirectoryTree(std::string_view folder, HeldFiles held) {
    const SystemPath system(folder);
    return system.valid && deleteDirectoryRecursive(system.text, held);
}

// A link to a folder passes isDirectory, yet only the link is removed, by the link test in
// deleteDirectoryRecursive. Other paths are unlinked directly, after the same test for a holder.
bool deletePath(std::string_view path, HeldFiles held) {
    if (isDirectory(path)) {
        return deleteDirectoryTree(path, held);
    }
    const SystemPath system(path);
    if (!system.valid || system.text[0] == 0) {
        return false;
    }
    if (held == HeldFiles::kKeep && fileSystemIsRegularNotLink(system.text) &&
        fileSystemHeldAgainstDeletion(system.text)) {
        return false;
    }
    return ::unlink(system.text) == 0;
}

// For a folder, true as soon as one listed entry is in use, going down through its subfolders;
// entries the listing hides are not looked at. A folder that cannot be listed gives false, whereas
// a file that cannot be opened for writing counts as in use.
bool isPathInUse(std::string_view path) {
    if (isDirectory(path)) {
        PathSet entries;
        if (!listDirectoryShallow(path, entries)) {
            return false;
        }
        for (const String& entry : entries) {
            if (isPathInUse(entry)) {
                return true;
            }
        }
        return false;
    }
    if (!isRegularFile(path)) {
        return false;
    }
    const SystemPath system(path);
    if (!system.valid) {
        return false;
    }
    const int fd = ::open(system.text, O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return true;
    }
    // An exclusive request fails against shared locks too, so a file that is merely open for
    // reading through openFileHandle counts as in use here, unlike in
    // fileSystemHeldAgainstDeletion.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    fileSystemClose(fd);
    return held;
}

} // namespace vireo
