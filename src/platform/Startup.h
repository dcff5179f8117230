#pragma once
// The program's start-up sequence: runApplication prepares the process, reads the command line, finds the
// data folder, chooses the log file, installs crash handling, starts the engine in two stages, creates the
// window, loads the start-up data, runs the main loop and finally tears everything down in reverse. Every
// failure on the way is a start-up error (CrashFilter.h) and ends the process with exit code 1.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

struct CpuFeatures;

// The data folder: the executable's path without its extension plus kDataFolderSuffix, else the folder
// kFallbackDataFolderName beside the executable; either only when the start-up data file (its marker) is a
// regular file in it.
inline constexpr char kDataFolderSuffix[] = "_content";
inline constexpr char kFallbackDataFolderName[] = "game";
static_assert(sizeof(kFallbackDataFolderName) - 1 == 4);
// The log file inside the data folder, and the managed runtime's folder with its assemblies folder, its
// configuration folder and its library.
inline constexpr char kDefaultLogFileName[] = "vireo.log";
inline constexpr char kRuntimeFolderName[] = "runtime";
// The assemblies folder is the one the script manager loads the assemblies from.
inline constexpr char kAssembliesFolderName[] = "Managed";
static_assert(sizeof(kAssembliesFolderName) - 1 == 7);
inline constexpr char kRuntimeConfigurationSuffix[] = "/etc";
inline constexpr char kRuntimeLibrarySuffix[] = "/libvireo_managed.so";
// The locale whose numeric category the standard formatting routines use.
inline constexpr char kNumericLocaleName[] = "C";
// The system function called first thing when its library is loaded already: Xlib's thread support,
// which must come before any other Xlib call.
inline constexpr char kOptionalSystemModule[] = "libX11.so.6";
inline constexpr char kOptionalSystemFunction[] = "XInitThreads";
// What the log file's copy in a crash report is called.
inline constexpr char kCrashLogLine[] = "Copying the log into the crash report\n";

// Headings and texts of the start-up errors of the sequence.
inline constexpr char kProcessorErrorHeading[] = "This computer cannot run the game";
inline constexpr char kProcessorErrorText[] =
    "The processor does not offer the SSE2 instructions the game needs.";
inline constexpr char kDataFolderErrorHeading[] = "The game's data could not be found";
inline constexpr char kDataFolderErrorFirstText[] = "The data folder of ";
inline constexpr char kDataFolderErrorSecondText[] =
    " could not be found. It is the folder named after the program with \"_content\" appended (or the folder "
    "\"game\"), beside the program, holding the start-up data file \"mainData\".";
inline constexpr char kScriptRuntimeErrorHeading[] = "The script runtime could not be loaded";
inline constexpr char kScriptAssembliesErrorHeading[] = "The game's scripts could not be loaded";
inline constexpr char kSingleInstanceErrorHeading[] = "Another instance of the game is running";
inline constexpr char kScreenModeErrorHeading[] = "The screen mode could not be set";

// The whole program: returns 0 when the main loop ends (or another instance took over), or
// kFirstSceneErrorsExitCode when a batch run ended for its first scene's load errors (SceneActivation.h);
// every failure exits with code 1 instead.
int runApplication(uintptr_t instance, int argumentCount, char** arguments, int showCommand);

// Calls kOptionalSystemFunction when kOptionalSystemModule is loaded already and exports it.
void callOptionalSystemFunction();
// False, with a start-up error, when the processor lacks SSE2.
bool checkProcessorFeatures(const CpuFeatures& features);
// Empty when neither candidate holds the start-up data file.
String findDataFolder();
String findDataFolderFor(const String& executablePath);
// The pre-report step of a crash report: copies the data folder's log file into the crash folder.
void copyLogToCrashFolder(const String& crashFolder);
// The per-user screen settings (with the project's defaults) become the screen mode.
bool applyStartupScreenSettings();
// Installs the shell's functions into the service tables of the main window, the graphics device and the
// settings, and the system cursor's release (its clip removed and the cursor shown once more: tear-down and
// crash report) unless another owner installed one.
void installShellServiceTables();

} // namespace vireo
