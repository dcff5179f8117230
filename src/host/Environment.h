#pragma once
// The user's environment: expansion of %NAME% references in texts, and the known folders, which on this
// host are the XDG base folders.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo::host {

// Copies source into target with every %NAME% replaced by the value of the environment variable NAME;
// a reference to a variable that is not set, a lone '%' and "%%" stay as written. Returns the characters
// the whole result needs, its terminator included; target (capacity characters) holds the result only
// when that is at most capacity. 0 on failure (null source).
uint32_t expandEnvironmentStrings(const char* source, char* target, uint32_t capacity);

enum class KnownFolder {
    Home,   // $HOME, else the account's home folder
    Config, // $XDG_CONFIG_HOME, else ~/.config
    Data,   // $XDG_DATA_HOME, else ~/.local/share
    Cache,  // $XDG_CACHE_HOME, else ~/.cache
    Temp,   // $TMPDIR, else /tmp
};

// The folder's absolute path without a trailing '/'; empty when it cannot be found (no home folder). An
// XDG variable that is empty or not an absolute path is ignored, as the XDG rules say. Read afresh on
// every call.
String getKnownFolder(KnownFolder folder);

} // namespace vireo::host
