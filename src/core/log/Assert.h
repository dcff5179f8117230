#pragma once
// Checks of the program's own invariants. A failed VIREO_ASSERT is a programmer's mistake, never a data or
// environment error (those are reported and answered with a neutral result). The check is compiled into
// builds without NDEBUG (the test build); in a release build the condition is not evaluated at all, so it
// must have no effect the program relies on.
//
// A failure goes to the assert-failure hook. The default hook reports it through the report path (the
// reason, the condition's text, the file and the line) and aborts the process; a test installs its own
// hook to see failures without dying.

namespace vireo {

// Receives a failed check: the condition as written, the reason given with it, the file and the line.
// When the hook returns, the caller goes on past the check.
using AssertFailureHook = void (*)(const char* condition, const char* why, const char* file, int line);

// Installs the hook for every thread and returns the one it replaces; null puts the default back.
AssertFailureHook setAssertFailureHook(AssertFailureHook hook);

// Hands a failed check to the installed hook (VIREO_ASSERT calls it).
void assertFailed(const char* condition, const char* why, const char* file, int line);

// Whether VIREO_ASSERT checks its condition in this build.
#ifndef NDEBUG
inline constexpr bool kAssertsEnabled = true;
#else
inline constexpr bool kAssertsEnabled = false;
#endif

} // namespace vireo

// The two forms of VIREO_ASSERT. The ignored form keeps the condition compiled (so it cannot rot) but never
// evaluates it.
#define VIREO_ASSERT_CHECKED(condition, why)                                                                 \
    ((condition) ? static_cast<void>(0) : ::vireo::assertFailed(#condition, (why), __FILE__, __LINE__))
#define VIREO_ASSERT_IGNORED(condition, why) static_cast<void>(sizeof(!(condition)))

#ifndef NDEBUG
#define VIREO_ASSERT(condition, why) VIREO_ASSERT_CHECKED(condition, why)
#else
#define VIREO_ASSERT(condition, why) VIREO_ASSERT_IGNORED(condition, why)
#endif
