/*
 * Works out whether Mesa could write its on-disk shader cache and, if it could not, switches that
 * cache off through the process environment. The last function resolves the folder, passes it to
 * the probe and acts on the text that comes back, an empty result meaning no problem. Because
 * setenv changes state shared by the whole process, it must run before Mesa reads the variable and
 * while no other thread is using the environment.
 */
#include "host/DriverShaderCache.h"

#include "core/paths/PathUtilities.h"
#include "core/strings/StringUtilities.h"
#include "host/Environment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vireo::host {

String getDriverShaderCacheFolder() {
    const char* moved = std::getenv(kDriverShaderCacheFolderVariable);
    if (moved != nullptr && moved[0] != '\0') {
        return String(moved);
    }
    const String cache = getKnownFolder(KnownFolder::Cache);
    return cache.empty() ? String() : joinPath(cache.view(), kDriverShaderCacheFolderName);
}

String describeDriverShaderCacheProblem(const String& folder) {
    // The driver makes the folder and those above it that are missing: the nearest one that exists must
    // take them.
    String existing = folder;
    struct stat st;
    // ENOTDIR means something above is a plain file; climbing on reaches that file, and the folder
    // test below then names it. The climb ends at "/" at the latest.
    while (::stat(existing.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            String problem;
            formatString(problem, "cannot be written: %s", std::strerror(errno));
            return problem;
        }
        const String above = pathDirectory(existing.view());
        existing = above.empty() ? String("/") : above;
    }
    String problem;
    if (!S_ISDIR(st.st_mode)) {
        formatString(problem, "cannot be made: '%s' is not a folder", existing.c_str());
        return problem;
    }
    // Making an entry in a folder takes both write and search permission.
    if (::access(existing.c_str(), W_OK | X_OK) != 0) {
        formatString(problem, "cannot be written: %s", std::strerror(errno));
        return problem;
    }
    struct statvfs space;
    if (::statvfs(existing.c_str(), &space) == 0) {
        // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. With
        // 4096-byte units, 4095 blocks give 16773120 bytes and are refused, while 4096 blocks just
        // pass.
        const uint64_t freeBytes = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
        if ((space.f_flag & ST_RDONLY) != 0) {
            return String("cannot be written: its file system is read-only");
        }
        if (freeBytes < kDriverShaderCacheMinimumFreeBytes) {
            formatString(problem, "has only %llu bytes free", static_cast<unsigned long long>(freeBytes));
            return problem;
        }
    }
    return String();
}

String disableDriverShaderCacheWhenUnwritable() {
    const char* set = std::getenv(kDriverShaderCacheDisableVariable);
    if (set != nullptr && set[0] != '\0') {
        return String(); // the user's choice stands
    }
    const String folder = getDriverShaderCacheFolder();
    const String problem = folder.empty() ? String() : describeDriverShaderCacheProblem(folder);
    if (problem.empty()) {
        return String();
    }
    ::setenv(kDriverShaderCacheDisableVariable, "true", 1);
    String reason;
    formatString(reason, "the folder '%s' %s", folder.c_str(), problem.c_str());
    return reason;
}

} // namespace vireo::host
