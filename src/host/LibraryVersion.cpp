#include "host/LibraryVersion.h"

#include <dlfcn.h>

namespace vireo::host {

LibraryVersionResult queryLibraryVersion(const char* library, const char* entry, LibraryVersion& out) {
    out = LibraryVersion{};
    if (library == nullptr || entry == nullptr) {
        return LibraryVersionResult::LibraryMissing;
    }
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return LibraryVersionResult::LibraryMissing;
    }
    using VersionText = const char* (*)();
    VersionText query = reinterpret_cast<VersionText>(::dlsym(handle, entry));
    LibraryVersionResult result = LibraryVersionResult::EntryMissing;
    if (query != nullptr) {
        result = LibraryVersionResult::QueryFailed;
        const char* text = query();
        const char* p = text;
        while (p != nullptr && *p != '\0' && !(*p >= '0' && *p <= '9')) {
            ++p;
        }
        if (p != nullptr && *p != '\0') {
            int major = 0;
            for (; *p >= '0' && *p <= '9' && major < 100000; ++p) {
                major = major * 10 + (*p - '0');
            }
            int minor = 0;
            if (*p == '.') {
                for (++p; *p >= '0' && *p <= '9' && minor < 100000; ++p) {
                    minor = minor * 10 + (*p - '0');
                }
            }
            out.major = major;
            out.minor = minor;
            result = LibraryVersionResult::Ok;
        }
    }
    ::dlclose(handle);
    return result;
}

} // namespace vireo::host
