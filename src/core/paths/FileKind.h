#pragma once
// The kind of a file that is not a regular one, for messages that refuse it: readers check a file's type
// before they read it, since a named pipe or a device would block them or never end.
#include <sys/types.h>

namespace vireo {

// "a folder", "a named pipe", "a socket", "a device", or "not a regular file" for any other kind (a stat
// mode's file type bits).
const char* describeFileKind(mode_t mode);

} // namespace vireo
