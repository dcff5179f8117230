// Provisional log core: plain standard output until the full log and report path lands.
#include "core/log/Log.h"

#include <cstdio>

namespace vireo {

void writeLog(int, const char* format, va_list args) {
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
}

#define VIREO_LOG_FORWARD(name, level)                                                                    \
    void name(const char* format, ...) {                                                                  \
        va_list args;                                                                                       \
        va_start(args, format);                                                                             \
        writeLog(level, format, args);                                                                      \
        va_end(args);                                                                                       \
    }
VIREO_LOG_FORWARD(logPrintf, kLogPrint)
VIREO_LOG_FORWARD(logInfoPrintf, kLogInfo)
VIREO_LOG_FORWARD(logWarningPrintf, kLogWarning)
VIREO_LOG_FORWARD(logAssertPrintf, kLogAssert)
VIREO_LOG_FORWARD(logErrorPrintf, kLogError)
#undef VIREO_LOG_FORWARD

void reportDiagnostic(const char* message, const char* detail, const char* file, int line, DiagnosticFlags,
                      int32_t, int32_t) {
    if (detail != nullptr) {
        logErrorPrintf("%s\n%s\n(%s:%d)\n", message, detail, file, line);
    } else {
        logErrorPrintf("%s\n(%s:%d)\n", message, file, line);
    }
}

} // namespace vireo
