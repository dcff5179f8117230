#pragma once
// Start and stop of the managed runtime once its library is bound: search paths and configuration
// folder, options, the command line, the root domain and the registration of the engine's internal calls.

#include "core/containers/String.h"
#include "core/containers/StringVector.h"

namespace vireo {

// Fixed texts of the runtime start.
inline constexpr char kScriptDomainName[] = "VireoScripts";
inline constexpr char kScriptRuntimeVersion[] = "v4.0.30319";
inline constexpr char kScriptRuntimeConfigurationText[] = "<configuration></configuration>";
// Stands in for the argument vector when the caller has none.
inline constexpr char kScriptRuntimeDefaultArgument[] = "vireo";
// Joins the search paths handed to the runtime in one text.
inline constexpr char kScriptSearchPathSeparator = ';';

// The source marker and line that script log lines carry. The runtime starts without debug information,
// so it knows no script's file and line: the bridge's pre-report hook takes the marker and the line out of
// the report, which then names no source position (never the logging binding's own).
inline constexpr char kScriptLogSourceMarker[] = "<script>";
inline constexpr int kScriptLogSourceLine = 56;

// Registers every internal call of the engine's script bindings; run once at the end of the start.
using ScriptBindingRegistration = void (*)();
void setScriptBindingRegistration(ScriptBindingRegistration registration);

// Starts the runtime: false when it refuses to start (the table stays bound). startFlag is not used.
bool startScriptRuntime(const StringVector& searchPaths, const String& configurationFolder, int argumentCount,
                        char** arguments, int startFlag);
// Shuts the runtime down (once, at quit) and frees the absolute search-directory list.
void shutdownScriptRuntime();

// Each search path in its full absolute form (empty when it has none), from the last start; null before it.
const StringVector* getAbsoluteScriptSearchDirectories();
// Joins the paths with kScriptSearchPathSeparator, each with backslash separators.
String joinSearchPaths(const StringVector& paths);

// The full absolute form of a path without touching the file system: '\\' becomes '/', relative paths are
// joined to the working folder, "." and ".." parts are resolved; a result longer than 1040 bytes is empty.
String scriptFullPathName(const String& path);

} // namespace vireo
