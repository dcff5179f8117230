#pragma once
// Logging and diagnostic reports: one log core and one report path for the whole process.

#include <cstdarg>
#include <cstdint>

namespace vireo {

// Mode word of a report.
using DiagnosticFlags = uint32_t;
inline constexpr DiagnosticFlags kDiagnosticError = 0x1;
inline constexpr DiagnosticFlags kDiagnosticAssert = 0x2;
inline constexpr DiagnosticFlags kDiagnosticLog = 0x4;
inline constexpr DiagnosticFlags kDiagnosticWarning = 0x200;
inline constexpr DiagnosticFlags kDiagnosticException = 0x20000;

// Level of a log line: 0 error, 1 assert, 2 warning, 3 log, 5 plain print.
enum LogLevel : int { kLogError = 0, kLogAssert = 1, kLogWarning = 2, kLogInfo = 3, kLogPrint = 5 };

void writeLog(int level, const char* format, va_list args);
void logPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logInfoPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarningPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logAssertPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logErrorPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The single report function: errors, assertions, warnings and informational reports.
void reportDiagnostic(const char* message, const char* detail, const char* file, int line, DiagnosticFlags flags,
                      int32_t instanceId, int32_t identifier);

} // namespace vireo

#define VIREO_REPORT(message, flags, instanceId)                                                          \
    ::vireo::reportDiagnostic((message), nullptr, __FILE__, __LINE__, (flags), (instanceId), 0)
#define VIREO_REPORT_ERROR(message) VIREO_REPORT((message), ::vireo::kDiagnosticError, 0)
#define VIREO_REPORT_WARNING(message) VIREO_REPORT((message), ::vireo::kDiagnosticWarning, 0)
