#pragma once
// Command-line options. The process keeps its argument list once and answers option queries from anywhere.
// An option is the prefix '-' followed by its name and matches an argument equal to it ignoring ASCII case;
// its values are the arguments after it up to the next one that begins with '-'.

#include "core/containers/String.h"
#include "core/containers/StringVector.h"

#include <string>

namespace vireo {

inline constexpr char kCommandLineOptionPrefix = '-';
// The two run-mode flags, evaluated once by parseCommandLine: a headless run (null renderer, hidden window,
// no dialogs) and a batch run (unattended).
inline constexpr const char* kCommandLineHeadlessFlag = "nographic";
inline constexpr const char* kCommandLineBatchRunFlag = "batch-run";
static_assert(std::char_traits<char>::length(kCommandLineHeadlessFlag) == 9);
static_assert(std::char_traits<char>::length(kCommandLineBatchRunFlag) == 9);

// Keeps the argument list (owned by the caller for the life of the process; argument 0 included) and
// caches the two run-mode flags. A count of 0 forgets the list.
void parseCommandLine(int argumentCount, const char* const* arguments);

// True when some argument equals the prefix + name, ignoring ASCII case.
bool hasCommandLineFlag(const String& name);
// The arguments after the first one that matches the option, up to the next that begins with '-'.
StringVector getCommandLineOptionValues(const String& name);
// The first of those values, or an empty String when there is none or the option is absent.
String getCommandLineOptionValue(const String& name);

bool isHeadlessRequested();
bool isBatchRunRequested();
// Neither run-mode flag was given.
bool isInteractiveRun();

} // namespace vireo
