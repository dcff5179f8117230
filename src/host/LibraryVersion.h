#pragma once
// The version of a system library, asked of the library itself: the library is loaded by name and one of
// its functions that answers a version text is called.

namespace vireo::host {

enum class LibraryVersionResult { Ok, LibraryMissing, EntryMissing, QueryFailed };

struct LibraryVersion {
    int major = 0;
    int minor = 0;
};

// entry names a function of the library taking no arguments and answering a text; the first number in
// that text is the major version, a number after a '.' right behind it the minor one. QueryFailed when
// the answer is null or holds no number.
LibraryVersionResult queryLibraryVersion(const char* library, const char* entry, LibraryVersion& out);

} // namespace vireo::host
