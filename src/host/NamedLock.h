#pragma once
// Named locks that other processes of the same user see, the desktop a thread runs on, and the user's
// runtime folder where both live.
//
// Runtime folder: $XDG_RUNTIME_DIR when it is an absolute path to a folder that this user owns and that
// nobody else may enter; else /tmp/vireo-<user id>, made with mode 0700 (refused when something else
// stands there). The host's files lie in its sub-folder "vireo" (mode 0700).
//
// A named mutex is the lock file "mutex-<name>" in that folder. Every process that creates the mutex holds
// a shared lock (flock) on it until it closes the handle or ends, so the name is taken while any holder
// lives; the first holder finds nobody else's lock. Names are written into file names with every byte
// other than an ASCII letter, digit, '.', '_' or '-' as %XX; very long names are cut and completed by a
// hash of the whole.
//
// The desktop: one per display. Its name is the DISPLAY variable (without a trailing screen number), or
// "Default" when DISPLAY is not set.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo::host {

using NamedMutexHandle = uintptr_t; // 0: none
using DesktopHandle = uintptr_t;

// The runtime folder and the host's folder in it (made when missing); empty when neither can be had.
String getRuntimeFolder();
String getHostRuntimeFolder();
// A name as the host writes it into a file name (see above).
String encodeNameForFile(const char* name);

// Opens or creates the named mutex (initialOwner is accepted and has no effect here). The last error is
// ERROR_ALREADY_EXISTS when another holder has the name (the handle is still returned), else
// ERROR_SUCCESS. 0 on failure: ERROR_ACCESS_DENIED when the lock file may not be opened, ERROR_PATH_NOT_FOUND
// without a runtime folder, ERROR_INVALID_PARAMETER for a null or empty name.
NamedMutexHandle createNamedMutex(const char* name, bool initialOwner);
// Releases this holder's lock.
bool closeNamedMutex(NamedMutexHandle mutex);

// The calling thread's desktop (never 0).
DesktopHandle getThreadDesktop();
// The desktop's name.
String getDesktopName(DesktopHandle desktop);

inline constexpr int UOI_NAME = 2;
// UOI_NAME: the name and its terminator as narrow text. *needed gets the bytes required; a buffer that is
// too small (or null) fails with ERROR_INSUFFICIENT_BUFFER. Other indices fail with ERROR_INVALID_PARAMETER.
bool getUserObjectInformation(DesktopHandle object, int index, void* buffer, uint32_t size, uint32_t* needed);

} // namespace vireo::host
