#include "host/NamedLock.h"

#include "core/hash/MurmurHash.h"
#include "core/log/Log.h"
#include "host/HostErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo::host {

namespace {

// File names stay well below the system's 255-byte limit with the prefixes and suffixes added to them.
constexpr size_t kMaxEncodedNameLength = 160;

// A folder that this user owns and nobody else may enter.
bool namedLockFolderIsPrivate(const char* path) {
    struct stat info;
    if (::lstat(path, &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Makes the folder when it is missing; true when a private folder of this user stands there afterwards.
bool namedLockMakePrivateFolder(const char* path) {
    if (::mkdir(path, 0700) != 0 && errno != EEXIST) {
        return false;
    }
    return namedLockFolderIsPrivate(path);
}

// Takes an exclusive lock on the gate file for the short step in which a mutex's holders are counted, so
// that two processes creating the same name at once cannot both count themselves first.
int namedLockOpenGate(const String& folder) {
    String path = folder;
    path += "/mutexes.gate";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return -1;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

} // namespace

String getRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && namedLockFolderIsPrivate(runtime)) {
        String path(runtime);
        while (path.size() > 1 && path.back() == '/') {
            path.resize(path.size() - 1);
        }
        return path;
    }
    char fallback[64];
    std::snprintf(fallback, sizeof(fallback), "/tmp/vireo-%u", static_cast<unsigned>(::geteuid()));
    if (namedLockMakePrivateFolder(fallback)) {
        return String(fallback);
    }
    return String();
}

String getHostRuntimeFolder() {
    String folder = getRuntimeFolder();
    if (folder.empty()) {
        return folder;
    }
    folder += "/vireo";
    if (!namedLockMakePrivateFolder(folder.c_str())) {
        return String();
    }
    return folder;
}

String encodeNameForFile(const char* name) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    String encoded;
    size_t length = std::strlen(name);
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '-';
        // A leading '.' would hide the file and ".." would name the parent.
        if (plain && !(c == '.' && i == 0)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHexDigits[c >> 4];
            encoded += kHexDigits[c & 15];
        }
    }
    if (encoded.size() > kMaxEncodedNameLength) {
        uint64_t hash = murmurHash64A(name, length, 0);
        char suffix[20];
        std::snprintf(suffix, sizeof(suffix), "~%016llx", static_cast<unsigned long long>(hash));
        encoded.resize(kMaxEncodedNameLength - 17);
        encoded += suffix;
    }
    return encoded;
}

NamedMutexHandle createNamedMutex(const char* name, bool initialOwner) {
    (void)initialOwner;
    if (name == nullptr || name[0] == '\0') {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    String folder = getHostRuntimeFolder();
    if (folder.empty()) {
        setLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    String path = folder;
    path += "/mutex-";
    path += encodeNameForFile(name);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        setLastError(errno == EACCES || errno == EPERM || errno == ELOOP ? ERROR_ACCESS_DENIED
                                                                         : ERROR_PATH_NOT_FOUND);
        return 0;
    }
    int gate = namedLockOpenGate(folder);
    if (gate < 0) {
        ::close(fd);
        setLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // Under the gate every holder has a shared lock only, so the exclusive test fails exactly when
    // somebody else holds the name.
    bool first = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    int taken = ::flock(fd, LOCK_SH);
    ::close(gate);
    if (taken != 0) {
        ::close(fd);
        setLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    setLastError(first ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return static_cast<NamedMutexHandle>(fd) + 1;
}

bool closeNamedMutex(NamedMutexHandle mutex) {
    if (mutex == 0 || mutex > static_cast<NamedMutexHandle>(INT32_MAX)) {
        setLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (::close(static_cast<int>(mutex - 1)) != 0) {
        setLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

DesktopHandle getThreadDesktop() {
    // One desktop per display; the handle only stands for "the desktop of this process".
    return 1;
}

String getDesktopName(DesktopHandle desktop) {
    (void)desktop;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        return String("Default");
    }
    String name(display);
    // ":0.1" and ":0" are one display: drop the screen number after the display number.
    size_t colon = name.view().rfind(':');
    size_t dot = name.view().rfind('.');
    if (colon != std::string_view::npos && dot != std::string_view::npos && dot > colon) {
        name.resize(dot);
    }
    return name;
}

bool getUserObjectInformation(DesktopHandle object, int index, void* buffer, uint32_t size,
                              uint32_t* needed) {
    if (index != UOI_NAME || object == 0) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    String name = getDesktopName(object);
    uint32_t required = static_cast<uint32_t>(name.size() + 1);
    if (needed != nullptr) {
        *needed = required;
    }
    if (buffer == nullptr || size < required) {
        setLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(buffer, name.c_str(), required);
    return true;
}

} // namespace vireo::host
