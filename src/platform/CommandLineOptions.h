#pragma once
// The command-line options that the start-up turns into process-wide settings: screen size and quality
// overrides, the graphics adapter and monitor, the renderer choice, batch and headless mode, a copy of the
// log in a second file, a borderless window, the number of frames of an unattended run, and the
// single-instance hand-off, which may end the start-up. The log options are read by the start-up itself,
// the parent window by the main window.

#include "core/containers/String.h"
#include "core/containers/StringVector.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace vireo {

// Option names (after the prefix '-'). Their lengths are fixed; the checks below keep them so.
inline constexpr const char* kOptionWindowWidth = "window-width";
inline constexpr const char* kOptionWindowHeight = "window-height";
inline constexpr const char* kOptionQualityLevel = "render-quality";
inline constexpr const char* kOptionAdapter = "adapter";
inline constexpr const char* kOptionMonitor = "monitor";
// Either name turns batch mode on; the longer one is tested first.
inline constexpr const char* kOptionNonInteractive = "noninteractive";
inline constexpr const char* kOptionBatchMode = "batch-mode";
inline constexpr const char* kOptionSingleInstance = "single-instance";
inline constexpr const char* kOptionLogCopy = "extra-log-file";
inline constexpr const char* kOptionBorderless = "undecorated";
inline constexpr const char* kOptionNoLog = "nolog";
inline constexpr const char* kOptionLogFile = "logfile";
// Ends the run through the quit protocol once the main loop has run this many frames (unattended runs).
inline constexpr const char* kOptionFrames = "frames";
// A batch run whose first scene loaded with errors runs on and ends with exit code 0, as without errors.
inline constexpr const char* kOptionBatchIgnoreLoadErrors = "batch-ignore-load-errors";

static_assert(std::char_traits<char>::length(kOptionWindowWidth) == 12);
static_assert(std::char_traits<char>::length(kOptionWindowHeight) == 13);
static_assert(std::char_traits<char>::length(kOptionQualityLevel) == 14);
static_assert(std::char_traits<char>::length(kOptionAdapter) == 7);
static_assert(std::char_traits<char>::length(kOptionMonitor) == 7);
static_assert(std::char_traits<char>::length(kOptionNonInteractive) == 14);
static_assert(std::char_traits<char>::length(kOptionBatchMode) == 10);
static_assert(std::char_traits<char>::length(kOptionSingleInstance) == 15);
static_assert(std::char_traits<char>::length(kOptionLogCopy) == 14);
static_assert(std::char_traits<char>::length(kOptionBorderless) == 11);
static_assert(std::char_traits<char>::length(kOptionNoLog) == 5);
static_assert(std::char_traits<char>::length(kOptionLogFile) <= 7);
static_assert(std::char_traits<char>::length(kOptionBatchIgnoreLoadErrors) == 24);

// The heading and the text (with the system's error text) of a command line that cannot be split.
inline constexpr char kCommandLineErrorHeading[] = "The command line could not be read";
inline constexpr char kCommandLineErrorFormat[] =
    "The program's command line could not be split into arguments: %s";
// Where the process's own command line is read from: its arguments, each ended by a zero byte.
inline constexpr char kProcessCommandLineSource[] = "/proc/self/cmdline";

// The smallest accepted requested values.
inline constexpr int32_t kMinimumRequestedScreenWidth = 300;
inline constexpr int32_t kMinimumRequestedScreenHeight = 200;
inline constexpr int32_t kMinimumRequestedQualityLevel = 1;

// The instance name takes at most the last 30 bytes of the executable's path; the text handed to the
// running instance.
inline constexpr size_t kInstanceNameMaxBytes = 30;
inline constexpr char kInstanceActivationText[] = "focus";
static_assert(sizeof(kInstanceActivationText) - 1 == 5);

// What the options set besides the shell state.
struct StartupOptions {
    // The adapter numbers of the two Direct3D back ends (stored as given).
    int32_t direct3D9AdapterNumber = 0;
    int32_t direct3D11AdapterNumber = 0;
    // The monitor the settings dialog preselects (the option counts from 1); -1 none.
    int32_t requestedMonitorIndex = -1;
    bool borderlessWindow = false;
    // Frames after which the main loop asks to quit; 0 no limit.
    int32_t frameLimit = 0;
    // The file of the log copy (opened for writing, shared; a log listener writes every report into it and
    // flushes it; open to the end of the process), or null.
    FILE* logCopyFile = nullptr;
};
StartupOptions& getStartupOptions();

// The start-up's reading of the options (the core has kept the argument list with parseCommandLine). True
// to go on with the start-up, false when another instance took over. When the process's command line
// cannot be split, a start-up error ends the process (exit code 1).
bool applyCommandLineOptions();
// Splits the process's own command line into its arguments; false (with the host's last error set) when
// it cannot be read.
bool splitProcessCommandLine(StringVector& arguments);
// Reads the command line from another file in place of kProcessCommandLineSource (null restores it); for
// tests.
void setProcessCommandLineSource(const char* path);
// True when another instance of the program runs and was activated.
bool handOffToRunningInstance(const String& executablePath);
// The instance name of a path: its last 30 bytes, every byte that is not an ASCII letter or digit as '-'.
String makeInstanceName(const String& executablePath);

} // namespace vireo
