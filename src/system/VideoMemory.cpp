/*
 * Works out the graphics memory size by trying sources in a fixed order: the sysfs counts of the
 * first DRM card that has them, then a query of the current OpenGL context, then a fixed default.
 * Zero means "no answer" at each stage and sends getVideoMemoryMB on to the next one. Driver
 * versions take another path: the kernel driver's name, read from a sysfs link, gives a library
 * path, and ExecutableVersionInfo takes the version from the file name that path resolves to. The
 * sysfs lookups share g_drmDeviceRoot and cache nothing, so a new root counts from the next call.
 */
#include "system/VideoMemory.h"

#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"
#include "host/GlContext.h"
#include "system/TextEncoding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <climits>
#include <unistd.h>

namespace vireo {

namespace {

constexpr char kDefaultDrmDeviceRoot[] = "/sys/class/drm";
// The %s takes the kernel driver's name: amdgpu gives
// /usr/lib/x86_64-linux-gnu/libdrm_amdgpu.so.1.
constexpr char kDriverLibraryFormat[] = "/usr/lib/x86_64-linux-gnu/libdrm_%s.so.1";
constexpr int kMaxDrmCards = 8;
constexpr uint32_t kGlExtensions = 0x1F03;
constexpr uint32_t kGlDedicatedVideoMemoryKilobytes = 0x9047; // GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX
constexpr uint32_t kGlTextureFreeMemoryKilobytes = 0x87FC;    // TEXTURE_FREE_MEMORY_ATI

String g_drmDeviceRoot;

// The pointer may lead into g_drmDeviceRoot, so use it at once and don't keep it across
// setDrmDeviceRoot.
const char* videoMemoryDrmRoot() {
    return g_drmDeviceRoot.empty() ? kDefaultDrmDeviceRoot : g_drmDeviceRoot.c_str();
}

// The number in the file, 0 when it is missing or holds none.
uint64_t videoMemoryReadCount(const String& path) {
    FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        return 0;
    }
    unsigned long long value = 0;
    // A failed match may come from an empty file or one that starts with text; both count as 0,
    // which callers read as unknown.
    if (std::fscanf(file, "%llu", &value) != 1) {
        value = 0;
    }
    std::fclose(file);
    return value;
}

// Needs a capacity of at least 1, since the terminator is written even for a null text. The cast
// to unsigned char keeps bytes above 0x7F from being sign-extended to 0xFFxx.
void videoMemoryCopy16(char16_t* out, size_t capacity, const char* text) {
    size_t i = 0;
    for (; text != nullptr && text[i] != '\0' && i + 1 < capacity; ++i) {
        out[i] = static_cast<unsigned char>(text[i]);
    }
    out[i] = 0;
}

bool videoMemoryCopyString(const char16_t* source, char16_t* buffer, size_t capacity, bool valid) {
    if (buffer == nullptr || !valid) {
        return false;
    }
    // The zero fill also supplies the terminator, as the loop stops at capacity - 1 units.
    std::memset(buffer, 0, capacity * sizeof(char16_t));
    for (size_t i = 0; i + 1 < capacity && source[i] != 0; ++i) {
        buffer[i] = source[i];
    }
    return true;
}

bool videoMemoryEquals16(const char16_t* a, const char* b) {
    size_t i = 0;
    for (; a[i] != 0 && b[i] != '\0'; ++i) {
        if (a[i] != static_cast<unsigned char>(b[i])) {
            return false;
        }
    }
    // Both must end together; otherwise "FileVer" would match "FileVersion".
    return a[i] == 0 && b[i] == '\0';
}

// The numbers after ".so." in the name, up to four; false when there are none.
bool videoMemoryParseVersion(const char* name, uint16_t out[4]) {
    // Fills only as many entries as it finds, so the caller must zero the array first:
    // "libfoo.so.2.4" sets 2 and 4 and leaves the last two alone. Parsing stops at the first
    // character that is neither a digit nor a dot after a number.
    const char* marker = std::strstr(name, ".so.");
    if (marker == nullptr) {
        return false;
    }
    const char* p = marker + 4;
    int count = 0;
    while (count < 4 && *p >= '0' && *p <= '9') {
        char* end = nullptr;
        const unsigned long value = std::strtoul(p, &end, 10);
        // Larger numbers are held at the 16-bit limit instead of wrapping: 70000 becomes 65535,
        // not 4464.
        out[count++] = static_cast<uint16_t>(value > 0xFFFF ? 0xFFFF : value);
        p = end;
        if (*p != '.') {
            break;
        }
        ++p;
    }
    return count > 0;
}

} // namespace

// An early return leaves valid false, data null and the version numbers 0, though path already
// holds the requested name.
ExecutableVersionInfo::ExecutableVersionInfo(const char16_t* filePath) {
    if (filePath == nullptr || filePath[0] == 0) {
        return;
    }
    for (size_t i = 0; i + 1 < kVersionPathCapacity && filePath[i] != 0; ++i) {
        path[i] = filePath[i];
    }
    String narrow;
    wideToUtf8(filePath, narrow);
    char resolved[PATH_MAX];
    // Following the links matters: libfoo.so.1 carries just the major number, while the file it
    // points to may be libfoo.so.1.2.3. The call also fails for a file that doesn't exist.
    if (::realpath(narrow.c_str(), resolved) == nullptr) {
        return;
    }
    const char* name = std::strrchr(resolved, '/');
    name = name != nullptr ? name + 1 : resolved;
    uint16_t version[4] = {};
    if (!videoMemoryParseVersion(name, version)) {
        return;
    }
    // The version data: the resolved path, kept like a read version resource.
    const size_t size = std::strlen(resolved) + 1;
    // Owned by this object and released in the destructor under the same label. A non-null data
    // also tells readString that the version was read.
    data = static_cast<char*>(VIREO_MALLOC(kMemLabelDefault, size));
    std::memcpy(data, resolved, size);
    std::memcpy(fileVersion, version, sizeof(version));
    std::memcpy(productVersion, version, sizeof(version));
    // The longest text, four times 65535 with three dots, takes 24 bytes with its terminator.
    char versionText[32];
    std::snprintf(versionText, sizeof(versionText), "%u.%u.%u.%u", version[0], version[1], version[2],
                  version[3]);
    videoMemoryCopy16(firstString, kVersionStringCapacity, name);
    videoMemoryCopy16(secondString, kVersionStringCapacity, versionText);
    videoMemoryCopy16(thirdString, kVersionStringCapacity, resolved);
    valid = true;
}

ExecutableVersionInfo::~ExecutableVersionInfo() {
    VIREO_FREE(kMemLabelDefault, data);
}

bool ExecutableVersionInfo::readString(const char16_t* name, char16_t* out, size_t capacity) const {
    if (data == nullptr || out == nullptr || name == nullptr || capacity == 0) {
        return false;
    }
    // From here on an unknown name returns false with an empty text; the null and zero-capacity
    // cases above leave out untouched.
    out[0] = 0;
    const char16_t* source = videoMemoryEquals16(name, "FileDescription")    ? firstString
                             : videoMemoryEquals16(name, "FileVersion")      ? secondString
                             : videoMemoryEquals16(name, "OriginalFilename") ? thirdString
                                                                             : nullptr;
    return source != nullptr && videoMemoryCopyString(source, out, capacity, true);
}

// Gives four zeros when the version was not read; unlike the string copies, it has no result to
// tell that apart.
void ExecutableVersionInfo::getFileVersion(uint16_t out[4]) const {
    std::memcpy(out, fileVersion, sizeof(fileVersion));
}

void ExecutableVersionInfo::getProductVersion(uint16_t out[4]) const {
    std::memcpy(out, productVersion, sizeof(productVersion));
}

bool ExecutableVersionInfo::copyFirstString(char16_t* buffer, size_t capacity) const {
    return videoMemoryCopyString(firstString, buffer, capacity, valid);
}

bool ExecutableVersionInfo::copySecondString(char16_t* buffer, size_t capacity) const {
    return videoMemoryCopyString(secondString, buffer, capacity, valid);
}

bool ExecutableVersionInfo::copyThirdString(char16_t* buffer, size_t capacity) const {
    return videoMemoryCopyString(thirdString, buffer, capacity, valid);
}

int32_t getAdapterMemoryForMonitor(uintptr_t, uint64_t* dedicatedVideo, uint64_t* dedicatedSystem,
                                   uint64_t* sharedSystem) {
    *dedicatedVideo = 0;
    *dedicatedSystem = 0;
    *sharedSystem = 0;
    for (int card = 0; card < kMaxDrmCards; ++card) {
        String device;
        formatString(device, "%s/card%d/device", videoMemoryDrmRoot(), card);
        String vram = device;
        vram += "/mem_info_vram_total";
        // Card numbers may have gaps and not every driver offers this file, so a card without it
        // is skipped, not taken as the end of the list.
        if (::access(vram.c_str(), R_OK) != 0) {
            continue;
        }
        // A missing shared count doesn't reject the card; it reads as 0.
        String gtt = device;
        gtt += "/mem_info_gtt_total";
        *dedicatedVideo = videoMemoryReadCount(vram);
        *sharedSystem = videoMemoryReadCount(gtt);
        return 0;
    }
    return kGenericFailureCode;
}

int32_t getVideoMemoryMB(uintptr_t monitor, const char** method) {
    uint64_t dedicatedVideo = 0;
    uint64_t dedicatedSystem = 0;
    uint64_t sharedSystem = 0;
    if (getAdapterMemoryForMonitor(monitor, &dedicatedVideo, &dedicatedSystem, &sharedSystem) == 0) {
        int64_t megabytes = static_cast<int64_t>(dedicatedVideo >> 20);
        // A small dedicated memory is topped up with half of the shared memory (a shift of 21 is
        // megabytes divided by 2): 256 MB dedicated and 8192 MB shared give 256 + 4096 = 4352.
        if (megabytes != 0 && megabytes < 512) {
            megabytes += static_cast<int64_t>(sharedSystem >> 21);
        }
        if (megabytes == 0) {
            megabytes = static_cast<int64_t>(dedicatedSystem >> 20);
        }
        // With no dedicated memory at all, the whole shared amount counts, not half.
        if (megabytes == 0) {
            megabytes = static_cast<int64_t>(sharedSystem >> 20);
        }
        if (megabytes != 0) {
            if (method != nullptr) {
                *method = kVideoMemoryMethodAdapter;
            }
            return static_cast<int32_t>(std::min<int64_t>(megabytes, INT32_MAX));
        }
    }
    // Reached when no card was found and also when the counts of the one found come to less than 1
    // MB.
    if (const int32_t megabytes = getVideoMemoryFromRegistryMB(); megabytes != 0) {
        if (method != nullptr) {
            *method = kVideoMemoryMethodRenderer;
        }
        return megabytes;
    }
    if (method != nullptr) {
        *method = kVideoMemoryMethodDefault;
    }
    return kDefaultVideoMemoryMB;
}

int32_t getVideoMemoryFromRegistryMB() {
    // OpenGL queries need a current context, so without one the answer is unknown.
    if (host::getCurrentGlRenderingContext() == 0) {
        return 0;
    }
    using GetString = const unsigned char* (*)(uint32_t);
    using GetIntegers = void (*)(uint32_t, int32_t*);
    const auto getString = reinterpret_cast<GetString>(host::getGlProcAddress("glGetString"));
    const auto getIntegers = reinterpret_cast<GetIntegers>(host::getGlProcAddress("glGetIntegerv"));
    if (getString == nullptr || getIntegers == nullptr) {
        return 0;
    }
    const char* extensions = reinterpret_cast<const char*>(getString(kGlExtensions));
    if (extensions == nullptr) {
        return 0;
    }
    // The ATI query writes four integers, so a single variable would be overrun; only the first is
    // used here. The zeros make a query that writes nothing count as unknown.
    int32_t values[4] = {};
    if (std::strstr(extensions, "GL_NVX_gpu_memory_info") != nullptr) {
        getIntegers(kGlDedicatedVideoMemoryKilobytes, values);
        // Kilobytes to megabytes: 8388608 >> 10 is 8192.
        return values[0] > 0 ? values[0] >> 10 : 0;
    }
    if (std::strstr(extensions, "GL_ATI_meminfo") != nullptr) {
        getIntegers(kGlTextureFreeMemoryKilobytes, values);
        // This is the memory free at the moment of the call, not the total, so the answer can
        // differ between calls.
        return values[0] > 0 ? values[0] >> 10 : 0;
    }
    return 0;
}

bool getDisplayDriverVersion(String* keyPath, String* driverName, uint32_t version[2]) {
    String device;
    formatString(device, "%s/card0/device", videoMemoryDrmRoot());
    String driverLink = device;
    driverLink += "/driver";
    char target[PATH_MAX];
    // readlink doesn't terminate its result; one byte is held back for the terminator set below.
    const ssize_t length = ::readlink(driverLink.c_str(), target, sizeof(target) - 1);
    if (length <= 0) {
        return false;
    }
    target[length] = '\0';
    if (keyPath != nullptr) {
        *keyPath = device;
    }
    // The link's last component is the driver's name: a target ending in /drivers/amdgpu gives
    // amdgpu.
    const char* name = std::strrchr(target, '/');
    name = name != nullptr ? name + 1 : target;
    if (name[0] == '\0') {
        return false;
    }
    if (driverName != nullptr) {
        *driverName = String(std::string_view(name));
    }
    char library[PATH_MAX + 64];
    std::snprintf(library, sizeof(library), kDriverLibraryFormat, name);
    char16_t wide[kVersionPathCapacity];
    videoMemoryCopy16(wide, kVersionPathCapacity, library);
    const ExecutableVersionInfo info(wide);
    // A library that could not be resolved leaves zeros and fails here too. By then keyPath and
    // driverName are already set, while version is untouched.
    if (info.fileVersion[0] == 0 || info.fileVersion[1] == 0) {
        return false;
    }
    // Version 2.4 packs to 0x00020004.
    version[0] = static_cast<uint32_t>(info.fileVersion[0]) << 16 | info.fileVersion[1];
    version[1] = static_cast<uint32_t>(info.fileVersion[2]) << 16 | info.fileVersion[3];
    return true;
}

bool queryVideoMemoryViaWmi(int32_t* megabytes) {
    uint64_t dedicatedVideo = 0;
    uint64_t dedicatedSystem = 0;
    uint64_t sharedSystem = 0;
    // The result can be ignored because a failed search leaves the counts at 0, which gives 0 MB
    // and false.
    getAdapterMemoryForMonitor(0, &dedicatedVideo, &dedicatedSystem, &sharedSystem);
    *megabytes = static_cast<int32_t>(std::min<uint64_t>(dedicatedVideo >> 20, INT32_MAX));
    // 0xFFFFF is one byte short of 1 MB, so exactly 1 MB already returns true.
    return dedicatedVideo > 0xFFFFF;
}

void setDrmDeviceRoot(const char* root) {
    g_drmDeviceRoot = root != nullptr ? String(std::string_view(root)) : String();
}

} // namespace vireo
