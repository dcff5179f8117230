/*
 * Expands %NAME% references into a caller's buffer and resolves the user's base folders, reading
 * the process environment at call time. Expansion sends each piece of text through one sink that
 * stores what fits and counts everything, so a single pass gives both the text and the size it
 * needs. Folder lookup prefers an absolute path from the environment and otherwise falls back to
 * the home folder or /tmp.
 */
#include "host/Environment.h"

#include "host/HostErrors.h"

#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <unistd.h>

namespace vireo::host {

namespace {

// Appends n characters to the result while room lasts, and always counts them.
struct EnvironmentSink {
    char* target;
    uint32_t capacity;
    // 64 bits wide, so that a result too long for the 32-bit return value is still counted
    // correctly and can be refused at the end.
    uint64_t count = 0;

    void put(const char* text, size_t n) {
        for (size_t i = 0; i < n; ++i, ++count) {
            if (count < capacity) {
                target[count] = text[i];
            }
        }
    }
};

bool environmentIsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

String environmentHomeFolder() {
    const char* home = std::getenv("HOME");
    if (environmentIsAbsolute(home)) {
        return String(home);
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    char buffer[16384];
    // sysconf gives -1 when the system names no limit; then, or when the hint exceeds the buffer,
    // the whole buffer is offered.
    if (size <= 0 || size > static_cast<long>(sizeof(buffer))) {
        size = sizeof(buffer);
    }
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the account has no entry and only leaves found null, so both
    // are tested.
    if (getpwuid_r(getuid(), &entry, buffer, static_cast<size_t>(size), &found) == 0 && found != nullptr &&
        environmentIsAbsolute(found->pw_dir)) {
        return String(found->pw_dir);
    }
    return String();
}

String environmentWithoutTrailingSlash(String path) {
    // The size test keeps the root folder: "/home/u//" becomes "/home/u", but "/" stays.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

uint32_t expandEnvironmentStrings(const char* source, char* target, uint32_t capacity) {
    if (source == nullptr || (capacity > 0 && target == nullptr)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    EnvironmentSink sink{target, capacity};
    const char* p = source;
    while (*p != 0) {
        if (*p != '%') {
            sink.put(p, 1);
            ++p;
            continue;
        }
        const char* close = std::strchr(p + 1, '%');
        if (close == nullptr) {
            sink.put(p, std::strlen(p));
            break;
        }
        const size_t nameLength = static_cast<size_t>(close - p - 1);
        const char* value = nullptr;
        // A name of 1024 characters or more would not fit with its terminator and is treated as an
        // unset variable.
        if (nameLength > 0 && nameLength < 1024) {
            char name[1024];
            std::memcpy(name, p + 1, nameLength);
            name[nameLength] = 0;
            value = std::getenv(name);
        }
        if (value != nullptr) {
            sink.put(value, std::strlen(value));
            p = close + 1;
        } else {
            // Not a reference: the '%' stays and the closing one may open the next.
            sink.put(p, 1);
            ++p;
            // With A unset and B set to x, "%A%B%" writes "%A", goes on from the second '%' and
            // ends as "%Ax". For "%%" only the first '%' is written, and the second is examined
            // next.
            if (nameLength > 0) {
                sink.put(p, nameLength);
                p = close;
            }
        }
    }
    // The terminator is counted like other text: "abcdef" with capacity 4 stores "abcd"
    // unterminated and returns 7, so callers must compare the result with their capacity.
    sink.put("", 1);
    if (sink.count > UINT32_MAX) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<uint32_t>(sink.count);
}

String getKnownFolder(KnownFolder folder) {
    const char* variable = nullptr;
    const char* fallback = nullptr;
    // Home and Temp return from here; each other folder must set both variable and fallback, which
    // are used unchecked below.
    switch (folder) {
    case KnownFolder::Home:
        return environmentWithoutTrailingSlash(environmentHomeFolder());
    case KnownFolder::Temp: {
        const char* temp = std::getenv("TMPDIR");
        return environmentWithoutTrailingSlash(String(environmentIsAbsolute(temp) ? temp : "/tmp"));
    }
    case KnownFolder::Config:
        variable = "XDG_CONFIG_HOME";
        fallback = "/.config";
        break;
    case KnownFolder::Data:
        variable = "XDG_DATA_HOME";
        fallback = "/.local/share";
        break;
    case KnownFolder::Cache:
        variable = "XDG_CACHE_HOME";
        fallback = "/.cache";
        break;
    }
    const char* value = std::getenv(variable);
    if (environmentIsAbsolute(value)) {
        return environmentWithoutTrailingSlash(String(value));
    }
    String home = environmentWithoutTrailingSlash(environmentHomeFolder());
    if (home.empty()) {
        return home;
    }
    // Cleared so that the fallback gives "/.cache" and not "//.cache".
    if (home == "/") {
        home.clear();
    }
    return home + fallback;
}

} // namespace vireo::host
