#include "host/SystemInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/utsname.h>
#include <unistd.h>

namespace vireo::host {

namespace {

// The value of "key : value" when line starts with key (then only blanks before the colon).
const char* systemInfoFieldValue(const char* line, const char* key) {
    const size_t keyLength = std::strlen(key);
    if (std::strncmp(line, key, keyLength) != 0) {
        return nullptr;
    }
    const char* p = line + keyLength;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    if (*p != ':') {
        return nullptr;
    }
    ++p;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    return p;
}

} // namespace

String readProcessorName() {
    FILE* file = std::fopen("/proc/cpuinfo", "re");
    if (file == nullptr) {
        return String();
    }
    static const char* const kKeys[] = {"model name", "Processor", "cpu model", "Hardware"};
    String found[4];
    char line[1024];
    while (std::fgets(line, sizeof(line), file) != nullptr) {
        for (int k = 0; k < 4; ++k) {
            if (!found[k].empty()) {
                continue;
            }
            if (const char* value = systemInfoFieldValue(line, kKeys[k])) {
                size_t length = std::strlen(value);
                while (length > 0 && (value[length - 1] == '\n' || value[length - 1] == '\r')) {
                    --length;
                }
                found[k].assign(value, length);
            }
        }
        if (!found[0].empty()) {
            break;
        }
    }
    std::fclose(file);
    for (String& name : found) {
        if (!name.empty()) {
            return name;
        }
    }
    return String();
}

int getLogicalProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

uint64_t getPhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

String getComputerName() {
    utsname names{};
    if (uname(&names) != 0) {
        return String();
    }
    return String(names.nodename);
}

bool getSystemRelease(SystemRelease& out) {
    utsname names{};
    if (uname(&names) != 0) {
        return false;
    }
    out.name = names.sysname;
    out.release = names.release;
    int* parts[3] = {&out.major, &out.minor, &out.patch};
    const char* p = names.release;
    for (int i = 0; i < 3; ++i) {
        *parts[i] = 0;
        if (*p < '0' || *p > '9') {
            continue;
        }
        long value = 0;
        while (*p >= '0' && *p <= '9') {
            if (value < 100000) {
                value = value * 10 + (*p - '0');
            }
            ++p;
        }
        *parts[i] = static_cast<int>(value);
        if (*p != '.') {
            // Later parts stay 0.
            for (int j = i + 1; j < 3; ++j) {
                *parts[j] = 0;
            }
            break;
        }
        ++p;
    }
    return true;
}

uint32_t getCaretBlinkMilliseconds() {
    return kCaretBlinkMilliseconds;
}

} // namespace vireo::host
