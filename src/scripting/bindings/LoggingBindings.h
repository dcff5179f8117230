#pragma once
// The log, path and scene unit: scene queries and loads, the game's folders and texts, the log callback
// that hands every report to the script's handler, a log line from outside the game, version texts,
// opening an address and keeping objects across scene loads. Its calls are on the managed Application.

namespace vireo {

// The managed class and the static method (message, stack text, log type) that receive every report while
// a script's log callback is installed; the prefix of a log line from outside the game.
inline constexpr char kApplicationScriptClassName[] = "Application";
inline constexpr char kApplicationLogHandlerMethodName[] = "DeliverLogLine";
inline constexpr char kExternalLogLineFormat[] = "External: %s";
// The prefix of an exception that a method of a called method list threw.
inline constexpr char kMethodListExceptionPrefix[] = "Method list call failed: ";
static_assert(sizeof(kMethodListExceptionPrefix) - 1 == 25);

void registerLoggingBindings();
// Removes the log callback and forgets the handler method (a new runtime has another).
void resetLoggingBindings();

} // namespace vireo
