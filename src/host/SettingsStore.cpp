/*
 * Keeps a registry-style tree of keys and values: the current user's branch as folders on disk
 * with one values file each, the system branches as read-only keys answered from the running
 * system. The reg functions take the state mutex, turn a handle and sub-key into a location
 * through storeResolve, then read with storeLoadValues or edit through storeChangeValues. An edit
 * holds a lock on the key's folder from load to rename, which keeps cooperating processes from
 * losing each other's changes. The W variants convert between UTF-16 and the stored UTF-8 and call
 * the narrow functions, which do the locking.
 */
#include "host/SettingsStore.h"

#include "core/containers/DynamicArray.h"
#include "core/containers/StringVector.h"
#include "core/containers/TreeMap.h"
#include "core/hash/MurmurHash.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/paths/FileKind.h"
#include "core/paths/PathUtilities.h"
#include "core/strings/StringUtilities.h"
#include "core/threads/Mutex.h"
#include "host/CodePageConversion.h"
#include "host/Environment.h"
#include "host/HostErrors.h"
#include "host/SystemInfo.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo::host {

namespace {

constexpr MemoryLabel kStoreLabel = kMemLabelDefault;
// The leading dot keeps this name apart from sub-key folders, since storeEncodeElement escapes a
// dot at the start of an element.
constexpr char kStoreValuesFileName[] = ".values";
// A temporary values file is the values file's name, this, the writer's process id, '.' and a counter.
constexpr char kStoreTemporaryInfix[] = ".tmp.";
constexpr char kStoreSignature[8] = {'V', 'R', 'S', 'E', 'T', 'K', 'E', 'Y'};
constexpr uint32_t kStoreFormatVersion = 1;
// Signature (8 bytes), format version (4) and value count (4). After the records comes a 4-byte
// checksum over everything before it, so a file without values has 20 bytes.
constexpr size_t kStoreHeaderBytes = 16;
// Name length, type and data length, 4 bytes each; the name and the data follow without terminator
// or padding. One value with a 1-byte name and 4 bytes of data makes a file of 16 + 12 + 1 + 4 + 4
// = 37 bytes.
constexpr size_t kStoreRecordHeaderBytes = 12;
// Applies to the escaped folder name, not to the element as the caller spelled it; an escaped byte
// counts as three.
constexpr size_t kStoreMaxElementBytes = 255;
constexpr const char* kStoreSystemKeys[] = {"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0"};
constexpr const char* kStoreProcessorNameValue = "ProcessorNameString";

// One value in memory. The name is compared byte for byte, and the empty name is a valid one;
// string data is held as the bytes the narrow functions were given.
struct StoreValue {
    String name;
    uint32_t type = REG_NONE;
    DynamicArray<uint8_t> data = DynamicArray<uint8_t>(kStoreLabel);
};
using StoreValues = DynamicArray<StoreValue>;

// What a handle stands for. It holds a location and no open descriptor, so a key can be deleted
// while handles to it exist; later calls find that out from the file system.
struct StoreOpenKey {
    RegistryKey root = 0;
    // The user's branch: the key's absolute folder. The system branches: the key path as the system
    // spells it ("" for the root).
    String location;
    // The rights asked for at opening. regQueryValue, regSetValue and regDeleteValue check them;
    // storeResolve does not copy them to its result.
    uint32_t access = 0;
    // True for a branch root, also when it was opened through an ordinary handle with an empty
    // sub-key. The user's root may lack a folder without counting as deleted.
    bool isRoot = false;
};

// Shared by all the reg functions. The mutex guards the handle table and both counters, and stays
// held during file access, so threads of one process change the store one at a time.
struct StoreState {
    Mutex mutex;
    TreeMap<RegistryKey, StoreOpenKey, kStoreLabel> keys;
    // Above the root values, and never reused, so a stale handle is recognised.
    RegistryKey nextHandle = static_cast<RegistryKey>(0x100000000ull);
    // Makes the names of temporary files and set-aside folders differ within the process; the
    // process id in those names separates processes.
    uint64_t temporaryCounter = 0;
};

// Created on first use and not destroyed here, so calls made during static destruction still find
// the mutex and the table.
StoreState& storeState() {
    static StoreState* state = VIREO_NEW(StoreState, kStoreLabel);
    return *state;
}

// The attribute lets the compiler check the arguments against the format. The line is passed in by
// the caller, so that the diagnostic points at the failing step and not at this helper.
void storeReport(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void storeReport(int line, const char* format, ...) {
    String message;
    va_list args;
    va_start(args, format);
    formatStringArgs(message, format, args);
    va_end(args);
    reportDiagnostic(message.c_str(), nullptr, __FILE__, line, kDiagnosticError, 0, 0);
}

bool storeIsRoot(RegistryKey key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// Little-endian whatever the machine, and with no alignment needed: bytes 01 02 00 00 give 513.
// Each byte is widened before the shift, so a high top byte does not shift into a sign bit.
uint32_t storeRead32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The inverse of storeRead32, lowest byte first: 513 is appended as 01 02 00 00.
void storeAppend32(DynamicArray<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.pushBack(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void storeAppendBytes(DynamicArray<uint8_t>& out, const void* bytes, size_t n) {
    const size_t at = out.size();
    out.resize(at + n);
    // memcpy must not be given a null pointer even for zero bytes, and empty data may come with
    // one.
    if (n > 0) {
        std::memcpy(out.data() + at, bytes, n);
    }
}

// The result code for a failed change of the file system.
int32_t storeErrorCode(int error) {
    return error == EACCES || error == EPERM || error == EROFS ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
}

bool storeIsFolder(const String& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One key-path element as a folder name (see the header); false when it is too long for one.
bool storeEncodeElement(const String& element, String& out) {
    static const char kHex[] = "0123456789ABCDEF";
    out.clear();
    for (size_t i = 0; i < element.size(); ++i) {
        const auto b = static_cast<unsigned char>(element[i]);
        // The escapes keep an element inside its parent folder and off the store's own dot names.
        // A slash cannot add a level, ".." becomes "%2E.", and ".a/b" becomes "%2Ea%2Fb". Escaping
        // '%' itself keeps the mapping one-to-one, so two different elements cannot share a
        // folder.
        if (b == '/' || b == '%' || b < 0x20 || b == 0x7F || (i == 0 && b == '.')) {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    return out.size() <= kStoreMaxElementBytes;
}

// The system key that path names, or a key above it, in the system's spelling.
bool storeMatchSystemKey(const String& path, String& canonical) {
    // The empty path is the branch root, which exists without being listed.
    if (path.empty()) {
        canonical.clear();
        return true;
    }
    for (const char* known : kStoreSystemKeys) {
        const size_t knownLength = std::strlen(known);
        // The length test comes first because known is indexed with the path's length. The
        // character found there must end the name or be a separator, so only whole elements match:
        // "hardware\description" is accepted, while "HARDWARE\DESC" stops in the middle of an
        // element and is not.
        if (path.size() > knownLength || (known[path.size()] != 0 && known[path.size()] != '\\')) {
            continue;
        }
        String prefix(known, path.size());
        if (compareIgnoreCaseAscii(prefix.c_str(), path.c_str()) == 0) {
            canonical = prefix;
            return true;
        }
    }
    return false;
}

// Where (parent, subKey) leads. Called with the state locked.
int32_t storeResolve(StoreState& state, RegistryKey parent, const char* subKey, StoreOpenKey& out) {
    bool parentIsRoot = true;
    if (storeIsRoot(parent)) {
        out.root = parent;
        if (parent == HKEY_CURRENT_USER) {
            out.location = getSettingsStoreFolder();
            if (out.location.empty()) {
                storeReport(__LINE__, "Settings store: no settings folder (neither XDG_CONFIG_HOME nor a "
                                      "home folder is known)");
                return ERROR_FILE_NOT_FOUND;
            }
        } else {
            out.location.clear();
        }
    } else {
        auto it = state.keys.find(parent);
        if (it == state.keys.end()) {
            return ERROR_INVALID_HANDLE;
        }
        out.root = it->second.root;
        out.location = it->second.location;
        parentIsRoot = it->second.isRoot;
    }
    const StringVector elements =
        subKey != nullptr ? splitText(subKey, std::strlen(subKey), '\\') : StringVector();
    // An empty sub-key names the parent itself, so only then can the result still be a root.
    out.isRoot = parentIsRoot && elements.empty();
    String encoded;
    // The user's branch grows as an escaped folder path, the system branches as a plain key path
    // joined with backslashes, which storeMatchSystemKey later compares.
    for (const String& element : elements) {
        if (out.root == HKEY_CURRENT_USER) {
            if (!storeEncodeElement(element, encoded)) {
                return ERROR_INVALID_PARAMETER;
            }
            out.location += '/';
            out.location += encoded;
        } else {
            if (!out.location.empty()) {
                out.location += '\\';
            }
            out.location += element;
        }
    }
    return ERROR_SUCCESS;
}

// Creates the folder and every missing folder above it (mode 0700). created tells whether the last one
// was made now.
int32_t storeMakeFolders(const String& folder, bool& created) {
    created = false;
    // Stops at each slash and at the end. For "/a/b" it tries "/a" at 2 and "/a/b" at 4; starting
    // at 1 steps over the leading slash, which would otherwise give an empty prefix.
    for (size_t end = 1; end <= folder.size(); ++end) {
        if (end < folder.size() && folder[end] != '/') {
            continue;
        }
        const String prefix(folder.data(), end);
        if (storeIsFolder(prefix)) {
            continue;
        }
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            // Only the full path counts: making a missing parent leaves created false, and the
            // last round decides.
            created = end == folder.size();
            continue;
        }
        // Saved at once, because the stat in storeIsFolder and the reporting below can overwrite
        // errno.
        const int error = errno;
        if (error == EEXIST && storeIsFolder(prefix)) {
            continue; // made by someone else meanwhile
        }
        storeReport(__LINE__, "Settings store: cannot create the folder '%s': %s", prefix.c_str(),
                    std::strerror(error));
        return storeErrorCode(error);
    }
    return ERROR_SUCCESS;
}

// Whether name has the pattern of the temporary values files storeWriteValues creates.
bool storeIsTemporaryName(const char* name) {
    const size_t fileLength = sizeof(kStoreValuesFileName) - 1;
    const size_t infixLength = sizeof(kStoreTemporaryInfix) - 1;
    if (std::strncmp(name, kStoreValuesFileName, fileLength) != 0 ||
        std::strncmp(name + fileLength, kStoreTemporaryInfix, infixLength) != 0) {
        return false;
    }
    const char* p = name + fileLength + infixLength;
    auto skipDigits = [&p]() {
        const char* start = p;
        while (*p >= '0' && *p <= '9') {
            ++p;
        }
        return p > start;
    };
    if (!skipDigits() || *p != '.') {
        return false;
    }
    ++p;
    return skipDigits() && *p == '\0';
}

// Removes the temporary values files that writers killed between creating and renaming them left in the
// key's folder. Only while no one holds the folder lock: a live writer creates and renames its temporary
// under that lock, so whatever is found then is stale. A folder that is busy is left for a later open.
void storeRemoveStaleTemporaries(const String& folder) {
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return;
    }
    int locked;
    // Repeats only when a signal interrupted the call. A lock held elsewhere gives a different
    // error at once, so opening a key does not wait for a writer.
    while ((locked = ::flock(dirFd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked == 0) {
        // The listing gets a descriptor of its own (closedir closes it); the lock stays with dirFd.
        const int listFd = ::dup(dirFd);
        DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (dir != nullptr) {
            while (const dirent* entry = ::readdir(dir)) {
                if (storeIsTemporaryName(entry->d_name)) {
                    ::unlinkat(dirFd, entry->d_name, 0);
                }
            }
            ::closedir(dir);
        } else if (listFd >= 0) {
            ::close(listFd);
        }
    }
    ::close(dirFd); // also releases the lock
}

RegistryKey storeAddHandle(StoreState& state, const StoreOpenKey& key) {
    // Stores a copy of the key, so a handle does not depend on the parent it was opened from and
    // stays usable after that parent is closed. Needs the state mutex.
    const RegistryKey handle = state.nextHandle++;
    state.keys.emplace(handle, key);
    return handle;
}

// Parses a values file; the reason (when it fails) says what is wrong.
bool storeParseValues(const uint8_t* bytes, size_t size, StoreValues& values, String& reason) {
    values.clear();
    if (size < kStoreHeaderBytes + 4) {
        formatString(reason, "%zu bytes, fewer than any values file holds", size);
        return false;
    }
    if (std::memcmp(bytes, kStoreSignature, sizeof(kStoreSignature)) != 0) {
        reason = "the signature is wrong";
        return false;
    }
    const uint32_t version = storeRead32(bytes + 8);
    if (version != kStoreFormatVersion) {
        formatString(reason, "unknown format version %u", version);
        return false;
    }
    // The checksum covers the bytes before itself; from here on end is the limit for the records.
    const size_t end = size - 4;
    if (murmurHash2A(bytes, end, 0) != storeRead32(bytes + end)) {
        reason = "the checksum does not match the contents";
        return false;
    }
    const uint32_t count = storeRead32(bytes + 12);
    // Bounds the count by the smallest possible record before memory is reserved for it. With end
    // at 40, (40 - 16) / 12 allows at most 2 values.
    if (count > (end - kStoreHeaderBytes) / kStoreRecordHeaderBytes) {
        formatString(reason, "%u values cannot fit in the file", count);
        return false;
    }
    values.reserve(count);
    // Holds views into bytes, not copies, so the buffer has to outlive the set.
    TreeSet<std::string_view, kStoreLabel> names;
    size_t pos = kStoreHeaderBytes;
    for (uint32_t i = 0; i < count; ++i) {
        if (end - pos < kStoreRecordHeaderBytes) {
            formatString(reason, "value %u: its header runs past the end", i);
            return false;
        }
        const uint32_t nameLength = storeRead32(bytes + pos);
        const uint32_t type = storeRead32(bytes + pos + 4);
        const uint32_t dataLength = storeRead32(bytes + pos + 8);
        pos += kStoreRecordHeaderBytes;
        // pos never exceeds end here, so end - pos cannot wrap around. Adding the length to pos
        // instead could overflow on some platforms. The same order matters below, where nameLength
        // is subtracted only after it has been checked.
        if (nameLength > kRegistryMaxValueNameLength || nameLength > end - pos) {
            formatString(reason, "value %u: its name length %u runs past the end or the limit", i,
                         nameLength);
            return false;
        }
        if (dataLength > kRegistryMaxValueBytes || dataLength > end - pos - nameLength) {
            formatString(reason, "value %u: its data length %u runs past the end or the limit", i,
                         dataLength);
            return false;
        }
        const std::string_view name(reinterpret_cast<const char*>(bytes + pos), nameLength);
        // Lookups take zero-terminated names, so a name holding a zero byte could not be asked
        // for.
        if (name.find('\0') != std::string_view::npos) {
            formatString(reason, "value %u: its name holds a zero byte", i);
            return false;
        }
        if (!names.insert(name).second) {
            formatString(reason, "value %u: its name appears twice", i);
            return false;
        }
        StoreValue& value = values.emplaceBack();
        value.name.assign(name);
        value.type = type;
        storeAppendBytes(value.data, bytes + pos + nameLength, dataLength);
        pos += nameLength + dataLength;
    }
    if (pos != end) {
        formatString(reason, "%zu bytes follow the last value", end - pos);
        return false;
    }
    return true;
}

// Missing means a key without a values file, which is normal for a new key. Corrupt contents may
// be replaced by the next change, whereas Unreadable makes a change stop, since values that are
// still good could be lost.
enum class StoreLoad { Ok, Missing, Corrupt, Unreadable, KeyGone };

// Reads the values of the key in folder (directory descriptor dirFd, or -1 to go by the path).
StoreLoad storeLoadValues(const String& folder, int dirFd, bool isRoot, StoreValues& values, String& reason) {
    values.clear();
    const String path = folder + "/" + kStoreValuesFileName;
    // Opened without waiting, and read only when it is a regular file: a named pipe in its place would
    // otherwise hold the program at start-up for ever.
    RegularFile file;
    String problem;
    const RegularFileStatus status =
        dirFd >= 0
            ? openRegularFileAt(dirFd, kStoreValuesFileName, kRegistryMaxValuesFileBytes, file, problem)
            : openRegularFile(path.c_str(), kRegistryMaxValuesFileBytes, file, problem);
    switch (status) {
    case RegularFileStatus::kOpened:
        break;
    case RegularFileStatus::kMissing:
        // With a descriptor the folder is known to be there, and a root may not have been created
        // yet; in both cases the key merely has no values. Otherwise the folder is looked at to
        // tell an empty key from a deleted one.
        return isRoot || dirFd >= 0 || storeIsFolder(folder) ? StoreLoad::Missing : StoreLoad::KeyGone;
    // Treated like damaged contents, so a later change replaces the file; a non-regular or
    // unreadable one is left as it is.
    case RegularFileStatus::kTooLarge:
        formatString(reason, "it %s", problem.c_str());
        return StoreLoad::Corrupt;
    case RegularFileStatus::kNotRegular:
    case RegularFileStatus::kUnreadable:
        formatString(reason, "it %s", problem.c_str());
        return StoreLoad::Unreadable;
    }
    // The descriptor now belongs to this function, and both ways out below close it.
    const int fd = file.descriptor;
    DynamicArray<uint8_t> bytes(kStoreLabel);
    bytes.resize(static_cast<size_t>(file.size));
    size_t got = 0;
    // read may return less than asked. If the file ends early, the loop stops and the parser
    // judges just the bytes received.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            formatString(reason, "cannot read it: %s", std::strerror(errno));
            ::close(fd);
            return StoreLoad::Unreadable;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return storeParseValues(bytes.data(), got, values, reason) ? StoreLoad::Ok : StoreLoad::Corrupt;
}

// write may take part of the bytes, so it goes on from where the last call stopped; an interrupted
// call is repeated.
bool storeWriteAll(int fd, const uint8_t* bytes, size_t n) {
    while (n > 0) {
        const ssize_t written = ::write(fd, bytes, n);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        n -= static_cast<size_t>(written);
    }
    return true;
}

// Replaces the values file of the key whose folder descriptor is dirFd: temporary file, flush, rename,
// flush of the folder.
int32_t storeWriteValues(StoreState& state, const String& folder, int dirFd, const StoreValues& values) {
    DynamicArray<uint8_t> image(kStoreLabel);
    storeAppendBytes(image, kStoreSignature, sizeof(kStoreSignature));
    storeAppend32(image, kStoreFormatVersion);
    storeAppend32(image, static_cast<uint32_t>(values.size()));
    for (const StoreValue& value : values) {
        storeAppend32(image, static_cast<uint32_t>(value.name.size()));
        storeAppend32(image, value.type);
        storeAppend32(image, static_cast<uint32_t>(value.data.size()));
        storeAppendBytes(image, value.name.data(), value.name.size());
        storeAppendBytes(image, value.data.data(), value.data.size());
    }
    // The 4 is the checksum, not yet appended. The limit is the one storeLoadValues applies, so a
    // file too large to load again is refused before anything is touched.
    if (image.size() + 4 > kRegistryMaxValuesFileBytes) {
        storeReport(__LINE__,
                    "Settings store: the values of '%s' would exceed %llu bytes; nothing is written",
                    folder.c_str(), static_cast<unsigned long long>(kRegistryMaxValuesFileBytes));
        return ERROR_CANTWRITE;
    }
    storeAppend32(image, murmurHash2A(image.data(), image.size(), 0));

    String temporaryName;
    formatString(temporaryName, "%s%s%d.%llu", kStoreValuesFileName, kStoreTemporaryInfix,
                 static_cast<int>(::getpid()), static_cast<unsigned long long>(++state.temporaryCounter));
    // Created relative to the locked folder, which also keeps the rename within one file system.
    // O_EXCL refuses an existing name instead of writing into that file.
    const int fd = ::openat(dirFd, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        storeReport(__LINE__, "Settings store: cannot create a temporary file in '%s': %s", folder.c_str(),
                    std::strerror(errno));
        return ERROR_CANTWRITE;
    }
    // The order matters: the data is flushed before the rename, or a crash could leave the final
    // name on an incomplete file. Each step runs only if the earlier ones succeeded, except the
    // close, which always runs; step keeps the name of the one that failed.
    bool ok = storeWriteAll(fd, image.data(), image.size());
    const char* step = "write";
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        step = "flush";
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        step = "close";
    }
    if (ok && ::renameat(dirFd, temporaryName.c_str(), dirFd, kStoreValuesFileName) != 0) {
        ok = false;
        step = "rename";
    }
    if (!ok) {
        const int error = errno;
        ::unlinkat(dirFd, temporaryName.c_str(), 0);
        storeReport(__LINE__, "Settings store: cannot %s the values of '%s': %s; they are unchanged", step,
                    folder.c_str(), std::strerror(error));
        return ERROR_CANTWRITE;
    }
    // The rename itself reaches the disk with the folder.
    ::fsync(dirFd);
    return ERROR_SUCCESS;
}

// Names are case-sensitive, and null means the empty name. The pointer leads into values, so it
// holds only until an element is added or removed.
StoreValue* storeFindValue(StoreValues& values, const char* name) {
    const std::string_view wanted(name != nullptr ? name : "");
    for (StoreValue& value : values) {
        if (value.name.view() == wanted) {
            return &value;
        }
    }
    return nullptr;
}

// Loads the key's values under the folder lock, lets change edit them and writes them back when it
// answers ERROR_SUCCESS. Called with the state locked.
template <typename Change>
int32_t storeChangeValues(StoreState& state, const StoreOpenKey& key, Change change) {
    // A root can be opened without its folder existing, so the first change creates it. For
    // another key a missing folder means it was deleted, and it is not created again here.
    if (key.isRoot) {
        bool created = false;
        const int32_t made = storeMakeFolders(key.location, created);
        if (made != ERROR_SUCCESS) {
            return made;
        }
    }
    const int dirFd = ::open(key.location.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        if (errno == ENOENT) {
            return ERROR_KEY_DELETED;
        }
        storeReport(__LINE__, "Settings store: cannot open the key folder '%s': %s", key.location.c_str(),
                    std::strerror(errno));
        return ERROR_CANTWRITE;
    }
    int locked;
    // Unlike the clean-up on opening, this waits until the other holder is done.
    while ((locked = ::flock(dirFd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    int32_t result = ERROR_SUCCESS;
    // held describes the folder that was locked, current the one the path leads to now. Unless
    // device and inode agree, the key was moved away or replaced during the wait, and the change
    // would land in a folder that no longer is this key.
    struct stat held;
    struct stat current;
    if (locked != 0) {
        storeReport(__LINE__, "Settings store: cannot lock the key folder '%s': %s", key.location.c_str(),
                    std::strerror(errno));
        result = ERROR_CANTWRITE;
    } else if (::fstat(dirFd, &held) != 0 || ::stat(key.location.c_str(), &current) != 0 ||
               held.st_ino != current.st_ino || held.st_dev != current.st_dev) {
        // Deleted (renamed aside) between the open and the lock.
        result = ERROR_KEY_DELETED;
    }
    if (result == ERROR_SUCCESS) {
        StoreValues values(kStoreLabel);
        String reason;
        switch (storeLoadValues(key.location, dirFd, key.isRoot, values, reason)) {
        case StoreLoad::Ok:
        case StoreLoad::Missing:
            break;
        case StoreLoad::Corrupt:
            storeReport(__LINE__, "Settings store: the values file of '%s' is corrupt (%s); it is replaced",
                        key.location.c_str(), reason.c_str());
            // Drops the records parsed before the damage was found, so the change starts from an
            // empty set.
            values.clear();
            break;
        case StoreLoad::Unreadable:
            storeReport(__LINE__,
                        "Settings store: the values file of '%s' cannot be read (%s); nothing is "
                        "changed",
                        key.location.c_str(), reason.c_str());
            result = ERROR_CANTREAD;
            break;
        case StoreLoad::KeyGone:
            result = ERROR_KEY_DELETED;
            break;
        }
        if (result == ERROR_SUCCESS) {
            // Any code but ERROR_SUCCESS skips the write and is returned as it is; regDeleteValue
            // reports an unknown name this way and leaves the file untouched.
            result = change(values);
        }
        if (result == ERROR_SUCCESS) {
            result = storeWriteValues(state, key.location, dirFd, values);
        }
    }
    ::close(dirFd); // also releases the lock
    return result;
}

// With data null it reports just the type and length. With a buffer too small it copies nothing:
// for 5 bytes and *size 3, *size becomes 5 and the result is ERROR_MORE_DATA, with the type
// already set.
int32_t storeCopyOut(uint32_t valueType, const uint8_t* bytes, size_t length, uint32_t* type, uint8_t* data,
                     uint32_t* size) {
    if (type != nullptr) {
        *type = valueType;
    }
    if (data != nullptr) {
        if (size == nullptr) {
            return ERROR_INVALID_PARAMETER;
        }
        if (*size < length) {
            *size = static_cast<uint32_t>(length);
            return ERROR_MORE_DATA;
        }
        if (length > 0) {
            std::memcpy(data, bytes, length);
        }
    }
    if (size != nullptr) {
        *size = static_cast<uint32_t>(length);
    }
    return ERROR_SUCCESS;
}

// A value of the system branch, made from the running system.
bool storeSystemValue(const String& location, const char* name, uint32_t& type, DynamicArray<uint8_t>& data) {
    // An exact comparison is enough for the location, because opening a system key stores the
    // spelling from kStoreSystemKeys; the value name comes from the caller and is matched without
    // regard to case.
    if (location != kStoreSystemKeys[0] || name == nullptr ||
        compareIgnoreCaseAscii(name, kStoreProcessorNameValue) != 0) {
        return false;
    }
    const String processor = readProcessorName();
    if (processor.empty()) {
        return false;
    }
    type = REG_SZ;
    // The extra byte is the terminator, which counts as part of the string's data.
    storeAppendBytes(data, processor.c_str(), processor.size() + 1);
    return true;
}

// Called by nftw for each entry; remove handles both files and empty folders. A nonzero result
// ends the walk.
int storeRemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path) == 0 ? 0 : -1;
}

// The types whose data the W functions convert between UTF-16 and UTF-8; data of other types
// passes through unchanged.
bool storeIsStringType(uint32_t type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

bool storeUtf8FromWide(const char16_t* text, size_t units, String& out) {
    out.clear();
    // Empty text is settled here, because a needed size of 0 counts as a failure below.
    if (units == 0) {
        return true;
    }
    const int needed = wideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), nullptr, 0);
    if (needed <= 0) {
        return false;
    }
    out.resize(static_cast<size_t>(needed));
    return wideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), out.data(), needed) == needed;
}

// Null gives the empty string, so it means the same as "": the parent itself for a sub-key, the
// unnamed value for a value name.
bool storeNameFromWide(const char16_t* name, String& out) {
    size_t units = 0;
    if (name != nullptr) {
        while (name[units] != 0) {
            ++units;
        }
    }
    return storeUtf8FromWide(name, units, out);
}

} // namespace

String getSettingsStoreFolder() {
    const String config = getKnownFolder(KnownFolder::Config);
    // An unknown config folder stays empty instead of turning into "/vireo"; storeResolve relies
    // on that to report the missing folder.
    return config.empty() ? config : config + "/vireo";
}

int32_t regCreateKey(RegistryKey parent, const char* subKey, uint32_t access, RegistryKey* result,
                     uint32_t* disposition) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = 0;
    StoreState& state = storeState();
    MutexLock lock(state.mutex);
    StoreOpenKey key;
    int32_t code = storeResolve(state, parent, subKey, key);
    if (code != ERROR_SUCCESS) {
        return code;
    }
    key.access = access;
    bool created = false;
    if (key.root == HKEY_CURRENT_USER) {
        code = storeMakeFolders(key.location, created);
        if (code != ERROR_SUCCESS) {
            return code;
        }
        // A folder made just now has no leftovers to look for.
        if (!created) {
            storeRemoveStaleTemporaries(key.location);
        }
    } else {
        String canonical;
        // The classes branch has nothing below its root, and the machine branch has the listed
        // keys and those above them. canonical stays empty for the classes root, which is its
        // location.
        if (key.root == HKEY_CLASSES_ROOT ? !key.location.empty()
                                          : !storeMatchSystemKey(key.location, canonical)) {
            return ERROR_ACCESS_DENIED; // the system branches cannot grow
        }
        key.location = canonical;
    }
    if (disposition != nullptr) {
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    *result = storeAddHandle(state, key);
    return ERROR_SUCCESS;
}

int32_t regOpenKey(RegistryKey parent, const char* subKey, uint32_t access, RegistryKey* result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = 0;
    StoreState& state = storeState();
    MutexLock lock(state.mutex);
    StoreOpenKey key;
    const int32_t code = storeResolve(state, parent, subKey, key);
    if (code != ERROR_SUCCESS) {
        return code;
    }
    key.access = access;
    if (key.root == HKEY_CURRENT_USER) {
        // The user's root opens even before its folder exists; reading then finds no values, and
        // the first change creates the folder.
        if (!key.isRoot && !storeIsFolder(key.location)) {
            return ERROR_FILE_NOT_FOUND;
        }
        storeRemoveStaleTemporaries(key.location);
    } else {
        String canonical;
        if (key.root == HKEY_CLASSES_ROOT ? !key.location.empty()
                                          : !storeMatchSystemKey(key.location, canonical)) {
            return ERROR_FILE_NOT_FOUND;
        }
        key.location = canonical;
    }
    *result = storeAddHandle(state, key);
    return ERROR_SUCCESS;
}

int32_t regCloseKey(RegistryKey key) {
    // Root values are constants without a table entry, so closing one does nothing and can be
    // repeated.
    if (storeIsRoot(key)) {
        return ERROR_SUCCESS;
    }
    StoreState& state = storeState();
    MutexLock lock(state.mutex);
    return state.keys.erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

int32_t regQueryValue(RegistryKey key, const char* name, uint32_t* type, uint8_t* data, uint32_t* size) {
    StoreState& state = storeState();
    MutexLock lock(state.mutex);
    StoreOpenKey opened;
    const int32_t code = storeResolve(state, key, nullptr, opened);
    if (code != ERROR_SUCCESS) {
        return code;
    }
    // storeResolve has already found a non-root handle under the same lock, so the result of find
    // can be used unchecked. The predefined roots carry no access mask and are not restricted
    // here.
    if (!storeIsRoot(key) && (state.keys.find(key)->second.access & KEY_QUERY_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    if (opened.root != HKEY_CURRENT_USER) {
        uint32_t valueType = REG_NONE;
        DynamicArray<uint8_t> bytes(kStoreLabel);
        if (!storeSystemValue(opened.location, name, valueType, bytes)) {
            return ERROR_FILE_NOT_FOUND;
        }
        return storeCopyOut(valueType, bytes.data(), bytes.size(), type, data, size);
    }
    StoreValues values(kStoreLabel);
    String reason;
    // Reads by path and takes no folder lock, so it does not wait for a writer in another process.
    switch (storeLoadValues(opened.location, -1, opened.isRoot, values, reason)) {
    case StoreLoad::Ok:
        break;
    case StoreLoad::Missing:
        return ERROR_FILE_NOT_FOUND;
    case StoreLoad::KeyGone:
        return ERROR_KEY_DELETED;
    case StoreLoad::Corrupt:
        storeReport(__LINE__,
                    "Settings store: the values file of '%s' is corrupt (%s); its values are ignored",
                    opened.location.c_str(), reason.c_str());
        return ERROR_BADDB;
    case StoreLoad::Unreadable:
        storeReport(__LINE__, "Settings store: the values file of '%s' cannot be read (%s)",
                    opened.location.c_str(), reason.c_str());
        return ERROR_CANTREAD;
    }
    const StoreValue* value = storeFindValue(values, name);
    if (value == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    return storeCopyOut(value->type, value->data.data(), value->data.size(), type, data, size);
}

int32_t regSetValue(RegistryKey key, const char* name, uint32_t type, const uint8_t* data, uint32_t size) {
    const size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    // The name and data limits are those storeParseValues enforces; a larger value would be
    // written and then make the whole file count as corrupt.
    if ((data == nullptr && size > 0) || size > kRegistryMaxValueBytes ||
        nameLength > kRegistryMaxValueNameLength) {
        return ERROR_INVALID_PARAMETER;
    }
    StoreState& state = storeState();
    MutexLock lock(state.mutex);
    StoreOpenKey opened;
    const int32_t code = storeResolve(state, key, nullptr, opened);
    if (code != ERROR_SUCCESS) {
        return code;
    }
    if (opened.root != HKEY_CURRENT_USER ||
        (!storeIsRoot(key) && (state.keys.find(key)->second.access & KEY_SET_VALUE) == 0)) {
        return ERROR_ACCESS_DENIED;
    }
    // The lambda may capture by reference because storeChangeValues calls it before returning. An
    // existing value keeps its position and gets a new type and data; a new one goes to the end.
    return storeChangeValues(state, opened, [&](StoreValues& values) {
        StoreValue* value = storeFindValue(values, name);
        if (value == nullptr) {
            value = &values.emplaceBack();
            value->name.assign(name != nullptr ? name : "", nameLength);
        }
        value->type = type;
        value->data.clear();
        storeAppendBytes(value->data, data, size);
        return ERROR_SUCCESS;
    });
}

int32_t regDeleteValue(RegistryKey key, const char* name) {
    StoreState& state = storeState();
    MutexLock lock(state.mutex);
    StoreOpenKey opened;
    const int32_t code = storeResolve(state, key, nullptr, opened);
    if (code != ERROR_SUCCESS) {
        return code;
    }
    if (opened.root != HKEY_CURRENT_USER ||
        (!storeIsRoot(key) && (state.keys.find(key)->second.access & KEY_SET_VALUE) == 0)) {
        return ERROR_ACCESS_DENIED;
    }
    return storeChangeValues(state, opened, [&](StoreValues& values) {
        StoreValue* value = storeFindValue(values, name);
        if (value == nullptr) {
            return ERROR_FILE_NOT_FOUND;
        }
        values.erase(static_cast<size_t>(value - values.data()));
        return ERROR_SUCCESS;
    });
}

int32_t regDeleteTree(RegistryKey parent, const char* subKey) {
    // A path without elements would name the parent itself, possibly the whole branch, so it is
    // refused.
    if (subKey == nullptr || splitText(subKey, std::strlen(subKey), '\\').empty()) {
        return ERROR_INVALID_PARAMETER;
    }
    StoreState& state = storeState();
    MutexLock lock(state.mutex);
    StoreOpenKey target;
    const int32_t code = storeResolve(state, parent, subKey, target);
    if (code != ERROR_SUCCESS) {
        return code;
    }
    if (target.root != HKEY_CURRENT_USER) {
        return ERROR_ACCESS_DENIED;
    }
    if (!storeIsFolder(target.location)) {
        return ERROR_FILE_NOT_FOUND;
    }
    // The folder is first renamed beside itself, which makes the key and everything below it
    // vanish in one step; removing the tree directly could stop halfway and leave a partial key. A
    // writer waiting for the folder's lock notices the move by comparing inodes in
    // storeChangeValues.
    const String above = pathDirectory(target.location);
    String aside;
    formatString(aside, "%s/.deleted.%d.%llu", above.c_str(), static_cast<int>(::getpid()),
                 static_cast<unsigned long long>(++state.temporaryCounter));
    if (::rename(target.location.c_str(), aside.c_str()) != 0) {
        const int error = errno;
        storeReport(__LINE__, "Settings store: cannot delete the key folder '%s': %s",
                    target.location.c_str(), std::strerror(error));
        return storeErrorCode(error);
    }
    // Flushes the parent folder so that the rename lasts through a crash. If the folder cannot be
    // opened, the deletion still goes on.
    const int aboveFd = ::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (aboveFd >= 0) {
        ::fsync(aboveFd);
        ::close(aboveFd);
    }
    // FTW_DEPTH visits contents before their folder, which must be empty to be removed; FTW_PHYS
    // removes symbolic links themselves and does not follow them.
    if (::nftw(aside.c_str(), storeRemoveEntry, 16, FTW_DEPTH | FTW_PHYS) != 0) {
        // The key is gone already; only its remains stay behind, in a folder no key can name.
        storeReport(__LINE__, "Settings store: the deleted key's folder '%s' could not be removed: %s",
                    aside.c_str(), std::strerror(errno));
    }
    return ERROR_SUCCESS;
}

int32_t regCreateKeyW(RegistryKey parent, const char16_t* subKey, uint32_t access, RegistryKey* result,
                      uint32_t* disposition) {
    String narrow;
    if (!storeNameFromWide(subKey, narrow)) {
        return ERROR_INVALID_PARAMETER;
    }
    return regCreateKey(parent, narrow.c_str(), access, result, disposition);
}

int32_t regOpenKeyW(RegistryKey parent, const char16_t* subKey, uint32_t access, RegistryKey* result) {
    String narrow;
    if (!storeNameFromWide(subKey, narrow)) {
        return ERROR_INVALID_PARAMETER;
    }
    return regOpenKey(parent, narrow.c_str(), access, result);
}

int32_t regQueryValueW(RegistryKey key, const char16_t* name, uint32_t* type, uint8_t* data, uint32_t* size) {
    String narrowName;
    if (!storeNameFromWide(name, narrowName)) {
        return ERROR_INVALID_PARAMETER;
    }
    uint32_t valueType = REG_NONE;
    DynamicArray<uint8_t> stored(kStoreLabel);
    // Starts as ERROR_MORE_DATA so that the loop is entered. Each regQueryValue takes the mutex
    // separately, which is why the value can change between asking for its length and reading it;
    // after four failed tries the code goes to the caller.
    int32_t code = ERROR_MORE_DATA;
    // The value may grow between the two queries: ask again.
    for (int attempt = 0; attempt < 4 && code == ERROR_MORE_DATA; ++attempt) {
        uint32_t length = 0;
        code = regQueryValue(key, narrowName.c_str(), &valueType, nullptr, &length);
        if (code != ERROR_SUCCESS) {
            return code;
        }
        stored.resize(length);
        code = regQueryValue(key, narrowName.c_str(), &valueType, stored.data(), &length);
        // Cuts off the unused tail if the value became shorter in the meantime.
        stored.resize(length);
    }
    if (code != ERROR_SUCCESS) {
        return code;
    }
    if (!storeIsStringType(valueType) || stored.empty()) {
        return storeCopyOut(valueType, stored.data(), stored.size(), type, data, size);
    }
    const auto* text = reinterpret_cast<const char*>(stored.data());
    // The explicit length carries terminators along, including those between the strings of a
    // REG_MULTI_SZ.
    const int units = multiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(stored.size()), nullptr, 0);
    DynamicArray<char16_t> wide(kStoreLabel);
    wide.resize(units > 0 ? static_cast<size_t>(units) : 0);
    if (units > 0) {
        multiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(stored.size()), wide.data(), units);
    }
    // Sizes are in bytes of UTF-16, not as stored: "abc" with its terminator is 4 bytes in the
    // file and 8 here.
    return storeCopyOut(valueType, reinterpret_cast<const uint8_t*>(wide.data()),
                        wide.size() * sizeof(char16_t), type, data, size);
}

int32_t regSetValueW(RegistryKey key, const char16_t* name, uint32_t type, const uint8_t* data,
                     uint32_t size) {
    String narrowName;
    if (!storeNameFromWide(name, narrowName)) {
        return ERROR_INVALID_PARAMETER;
    }
    if (!storeIsStringType(type) || size == 0) {
        return regSetValue(key, narrowName.c_str(), type, data, size);
    }
    // An odd byte count cannot be whole UTF-16 units.
    if (data == nullptr || size % 2 != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    // The data may be unaligned: copy the units out first.
    DynamicArray<char16_t> units(kStoreLabel);
    units.resize(size / 2);
    std::memcpy(units.data(), data, size);
    String text;
    if (!storeUtf8FromWide(units.data(), units.size(), text)) {
        return ERROR_INVALID_PARAMETER;
    }
    // The size limit applies to the UTF-8 form: "ab" with its terminator arrives as 6 bytes and is
    // stored as 3.
    return regSetValue(key, narrowName.c_str(), type, reinterpret_cast<const uint8_t*>(text.data()),
                       static_cast<uint32_t>(text.size()));
}

// Runs the store's own parser on bytes in memory, without the mutex or the disk. valueCount may be
// null and receives 0 when parsing fails, even if some records were read.
bool checkSettingsValuesFile(const uint8_t* bytes, size_t size, uint32_t* valueCount, String& reason) {
    StoreValues values;
    const bool parsed = storeParseValues(bytes, size, values, reason);
    if (valueCount != nullptr) {
        *valueCount = parsed ? static_cast<uint32_t>(values.size()) : 0;
    }
    return parsed;
}

} // namespace vireo::host
