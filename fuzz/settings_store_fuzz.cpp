// libFuzzer entry point for the settings store's values files, which come from disk and may be damaged or
// hostile: the input is one values file, checked as the store reads it, and checked again with its
// checksum made to match (so that mutations reach the records behind it). Damaged input must be refused
// with a reason, never read out of bounds or allocated for blindly. The seeds are values files that the
// store itself wrote in a scratch settings folder: none, one and several values of every kind.
#include "FuzzSupport.h"

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/hash/MurmurHash.h"
#include "host/Environment.h"
#include "host/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <ftw.h>
#include <unistd.h>

namespace vireo {
namespace {

// The checksum closes the file: a 32-bit hash of everything before it.
constexpr size_t kSettingsFuzzChecksumBytes = 4;

void settingsFuzzCheck(const uint8_t* data, size_t size) {
    String reason;
    uint32_t count = 0;
    if (!host::checkSettingsValuesFile(data, size, &count, reason) && reason.empty()) {
        __builtin_trap(); // a refusal always gives its reason
    }
}

int settingsFuzzRemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

// Adds the key's values file as the store wrote it.
void settingsFuzzAddValuesFile(FuzzSeeds& seeds, const char* name) {
    const String path = host::getSettingsStoreFolder() + "/.values";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "fuzz seeds: the store wrote no values file at '%s'\n", path.c_str());
        std::exit(1);
    }
    DynamicArray<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            bytes.pushBack(buffer[i]);
        }
    }
    std::fclose(file);
    seeds.add(name, bytes);
}

void settingsFuzzSet(const char* name, uint32_t type, const void* data, size_t size) {
    host::regSetValue(host::HKEY_CURRENT_USER, name, type, static_cast<const uint8_t*>(data),
                      static_cast<uint32_t>(size));
}

void settingsFuzzWriteSeeds(FuzzSeeds& seeds) {
    String scratch = host::getKnownFolder(host::KnownFolder::Temp) + "/vireo-fuzz-settings-XXXXXX";
    if (::mkdtemp(scratch.data()) == nullptr) {
        std::perror("fuzz seeds: mkdtemp");
        std::exit(1);
    }
    ::setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);

    const char text[] = "a text value";
    settingsFuzzSet("Screen Width", host::REG_SZ, text, sizeof(text));
    settingsFuzzAddValuesFile(seeds, "one-text");
    const uint32_t word = 1280;
    const uint64_t quad = 0x0123456789ABCDEFull;
    const uint8_t binary[] = {0, 1, 2, 0xFE, 0xFF};
    const char multi[] = "first\0second\0";
    settingsFuzzSet("width_h123456", host::REG_DWORD, &word, sizeof(word));
    settingsFuzzSet("Quad", host::REG_QWORD, &quad, sizeof(quad));
    settingsFuzzSet("Blob", host::REG_BINARY, binary, sizeof(binary));
    settingsFuzzSet("List", host::REG_MULTI_SZ, multi, sizeof(multi));
    settingsFuzzSet(nullptr, host::REG_SZ, text, sizeof(text)); // the default value
    settingsFuzzSet("Empty", host::REG_BINARY, nullptr, 0);
    settingsFuzzAddValuesFile(seeds, "every-kind");
    for (const char* name : {"Screen Width", "width_h123456", "Quad", "Blob", "List", "", "Empty"}) {
        host::regDeleteValue(host::HKEY_CURRENT_USER, name);
    }
    settingsFuzzAddValuesFile(seeds, "none");

    ::nftw(scratch.c_str(), settingsFuzzRemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::settingsFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    settingsFuzzCheck(data, size);
    if (size >= kSettingsFuzzChecksumBytes) {
        // An exactly sized copy with the checksum the contents ask for, stored little-endian.
        std::vector<uint8_t> fixed(data, data + size);
        const size_t end = size - kSettingsFuzzChecksumBytes;
        const uint32_t checksum = murmurHash2A(fixed.data(), end, 0);
        for (size_t i = 0; i < kSettingsFuzzChecksumBytes; ++i) {
            fixed[end + i] = static_cast<uint8_t>(checksum >> (8 * i));
        }
        settingsFuzzCheck(fixed.data(), fixed.size());
    }
    return 0;
}
