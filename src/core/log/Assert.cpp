// The assert-failure hook and its default: a report of the failed check, then the end of the process.
#include "core/log/Assert.h"

#include "core/log/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vireo {

namespace {

// A failed check may come from inside the memory manager, so its report is formatted on the stack.
constexpr size_t kAssertMessageChars = 512;

void assertReportAndAbort(const char* condition, const char* why, const char* file, int line) {
    char message[kAssertMessageChars];
    std::snprintf(message, sizeof(message), "Assertion failed: %s", why != nullptr ? why : "");
    reportDiagnostic(message, condition, file, line, kDiagnosticAssert, 0, 0);
    std::abort();
}

std::atomic<AssertFailureHook> g_assertFailureHook{assertReportAndAbort};

} // namespace

AssertFailureHook setAssertFailureHook(AssertFailureHook hook) {
    return g_assertFailureHook.exchange(hook != nullptr ? hook : assertReportAndAbort,
                                        std::memory_order_acq_rel);
}

void assertFailed(const char* condition, const char* why, const char* file, int line) {
    g_assertFailureHook.load(std::memory_order_acquire)(condition, why, file, line);
}

} // namespace vireo
