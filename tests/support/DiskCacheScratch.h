#pragma once
// One scratch local application-data folder per test process for the tests that use the disk cache: the
// cache computes its root once per process, so every test of the process must share it.

#include "platform/DiskCacheFiles.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace vireo {

inline const std::string& diskCacheTestScratch() {
    static const std::string scratch = [] {
        char pattern[] = "/tmp/vireo-cache-XXXXXX";
        const char* made = mkdtemp(pattern);
        const std::string folder = made != nullptr ? made : "";
        const char* old = std::getenv("XDG_DATA_HOME");
        const std::string oldValue = old != nullptr ? old : "";
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        (void)getLocalAppDataPath();
        if (old != nullptr) {
            setenv("XDG_DATA_HOME", oldValue.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        return folder;
    }();
    return scratch;
}

} // namespace vireo
