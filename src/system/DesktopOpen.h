#pragma once
// Opening a file or an address in the user's desktop viewer: the desktop's opener program is started with
// the path as its one argument (never through a shell, so no character of the path is interpreted), and
// when it cannot be started or reports failure the second opener is tried.

#include <string_view>

namespace vireo {

// The two opener programs, looked up on PATH, and the arguments before the path.
inline constexpr const char* kDesktopOpenerFirst[] = {"xdg-open"};
inline constexpr const char* kDesktopOpenerSecond[] = {"gio", "open"};
// An opener still running after this long has handed the path to a viewer: it counts as success and is
// reaped when it ends.
inline constexpr int kDesktopOpenerWaitMilliseconds = 2000;

// True when one of the openers took the path; each failure is logged with the opener's result.
bool openWithDesktop(std::string_view pathOrAddress);
// The current log file in the desktop viewer; false when there is no log file.
bool openLogFileInShell();

} // namespace vireo
