#pragma once
// How much graphics memory the machine has and which display driver it runs, for the device start-up's
// log and choices, and the version of an executable or library file (the crash report names the versions
// of loaded modules with it).
//
// - Video memory: the memory of the graphics adapter (the DRM device's memory counts in sysfs) first,
//   then the OpenGL renderer's own memory query of the current context where the driver offers one, and
//   finally a fixed 64 MB; the method that gave the answer is named.
// - A file's version is the one its name carries after its ".so." (libfoo.so.1.2.3 is 1.2.3.0), read from
//   the file the path resolves to.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

inline constexpr char kVideoMemoryMethodAdapter[] = "graphics adapter";
inline constexpr char kVideoMemoryMethodRenderer[] = "OpenGL renderer query";
inline constexpr char kVideoMemoryMethodDefault[] = "default";
inline constexpr int32_t kDefaultVideoMemoryMB = 64;
// The result of a search that found no adapter.
inline constexpr int32_t kGenericFailureCode = static_cast<int32_t>(0x80004005u);
inline constexpr size_t kVersionPathCapacity = 1040;
inline constexpr size_t kVersionStringCapacity = 520;

class ExecutableVersionInfo {
public:
    explicit ExecutableVersionInfo(const char16_t* path);
    ~ExecutableVersionInfo();
    ExecutableVersionInfo(const ExecutableVersionInfo&) = delete;
    ExecutableVersionInfo& operator=(const ExecutableVersionInfo&) = delete;

    // The named string of the version data: "FileDescription" (the file's name), "FileVersion" (the
    // version text) and "OriginalFilename" (the resolved path). False when absent.
    bool readString(const char16_t* name, char16_t* out, size_t capacity) const;
    void getFileVersion(uint16_t out[4]) const;
    void getProductVersion(uint16_t out[4]) const;
    // Copies a string into the buffer (zero-filled first, at most capacity - 1 units); false when the
    // buffer is null or the version was not read.
    bool copyFirstString(char16_t* buffer, size_t capacity) const;
    bool copySecondString(char16_t* buffer, size_t capacity) const;
    bool copyThirdString(char16_t* buffer, size_t capacity) const;

    char* data = nullptr;
    uint16_t fileVersion[4] = {};
    uint16_t productVersion[4] = {};
    uint32_t fileFlags = 0;
    uint32_t fileOs = 0;
    uint32_t fileType = 0;
    uint32_t fileSubtype = 0;
    char16_t path[kVersionPathCapacity] = {};
    char16_t firstString[kVersionStringCapacity] = {};
    char16_t secondString[kVersionStringCapacity] = {};
    char16_t thirdString[kVersionStringCapacity] = {};
    bool valid = false;
};

// The adapter's memory counts in bytes: 0 when an adapter was found, kGenericFailureCode otherwise (the
// outputs 0). This system drives every monitor from the first DRM device that reports its memory.
int32_t getAdapterMemoryForMonitor(uintptr_t monitor, uint64_t* dedicatedVideo, uint64_t* dedicatedSystem,
                                   uint64_t* sharedSystem);
// Always at least kDefaultVideoMemoryMB; method gets the name of the method that answered.
int32_t getVideoMemoryMB(uintptr_t monitor, const char** method);
// The current OpenGL context's own answer (the place of the older registry probe), 0 when unknown.
int32_t getVideoMemoryFromRegistryMB();
// The first DRM device's sysfs path, its kernel driver's name, and the version of the driver's user-space
// library (two words: major << 16 | minor, build << 16 | revision). False when any part is missing or the
// version is 0.x.
bool getDisplayDriverVersion(String* keyPath, String* driverName, uint32_t version[2]);
// The adapter's dedicated memory in MB through the device's memory count; true when above 1 MB.
bool queryVideoMemoryViaWmi(int32_t* megabytes);

// The sysfs root of the DRM devices (tests point it at a folder of their own; null restores the system's).
void setDrmDeviceRoot(const char* root);

} // namespace vireo
