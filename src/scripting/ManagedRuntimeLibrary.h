#pragma once
// Loading and binding of the managed runtime library: the library is loaded by path, each of the 208
// entry points of ManagedRuntimeApi is looked up by its exported name and stored in its slot, and the
// runtime is started with the search paths, the configuration folder and the process's command line.

#include "core/containers/String.h"
#include "core/containers/StringVector.h"

namespace vireo {

// Receives each start-up error of the load (the platform's start-up error list). With none installed,
// start-up errors are reported as errors.
using StartupErrorSink = void (*)(const char* message);
void setStartupErrorSink(StartupErrorSink sink);
// Hands one message to the installed sink.
void addScriptRuntimeStartupError(const char* message);

// Loads, binds and starts the runtime. unusedText is not used (start-up passes the log file path). False
// after every failure has added its start-up errors; the library is then released and every slot is 0.
bool loadScriptRuntimeLibrary(const StringVector& searchPaths, const String& configurationFolder,
                              const String& libraryPath, const char* unusedText, int startFlag);
// Sets every slot to 0, then frees the library when one is loaded.
void unloadScriptRuntimeLibrary();
// True while a runtime library is loaded.
bool isScriptRuntimeLibraryLoaded();

// The process's arguments as the system splits its command line, each cut to fit a 999-byte buffer.
StringVector readProcessArguments();

} // namespace vireo
