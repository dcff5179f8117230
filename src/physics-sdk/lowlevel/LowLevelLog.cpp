#include "physics-sdk/lowlevel/LowLevelLog.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace vireo::physicssdk {

namespace {

std::atomic<LowLevelLogCallback> g_lowLevelLogCallback{nullptr};

constexpr int kLowLevelLogBufferChars = kLowLevelLogMaxChars + 1;
constexpr int kLowLevelLogSpecChars = 256;

// One line being built: never more than kLowLevelLogMaxChars characters, always terminable in place.
struct LowLevelLogLine {
    char text[kLowLevelLogBufferChars];
    int length = 0;

    bool isFull() const { return length >= kLowLevelLogMaxChars; }
    // Room for the formatter, terminator included.
    size_t room() const { return static_cast<size_t>(kLowLevelLogBufferChars - length); }
    // Advances by what the bounded formatter reports, but never past what it could write: a cut conversion
    // leaves the line full, not beyond its buffer.
    void advance(int produced) {
        if (produced <= 0) {
            return;
        }
        const int left = kLowLevelLogMaxChars - length;
        length += produced < left ? produced : left;
    }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename Value> void lowLevelLogFormatValue(LowLevelLogLine& line, const char* spec, Value value) {
    line.advance(std::snprintf(line.text + line.length, line.room(), spec, value));
}
#pragma GCC diagnostic pop

// Reads the conversion's argument by its letter and appends it.
void lowLevelLogConvert(LowLevelLogLine& line, const char* spec, char letter, va_list& args) {
    switch (letter) {
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        lowLevelLogFormatValue(line, spec, va_arg(args, double));
        break;
    case 'c':
        lowLevelLogFormatValue(line, spec, static_cast<int>(static_cast<signed char>(va_arg(args, int))));
        break;
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        lowLevelLogFormatValue(line, spec, va_arg(args, int));
        break;
    case 's':
        lowLevelLogFormatValue(line, spec, va_arg(args, const char*));
        break;
    case 'p':
        lowLevelLogFormatValue(line, spec, va_arg(args, void*));
        break;
    case 'n':
        lowLevelLogFormatValue(line, "%d", line.length);
        break;
    default:
        // Not a conversion of the layer: the letter is dropped.
        break;
    }
}

// Collects one conversion starting at the percent sign: the text up to and including the first letter.
// Returns the position after it; the letter is 0 when the format ended first.
const char* lowLevelLogCollectSpec(const char* at, char (&spec)[kLowLevelLogSpecChars], char& letter) {
    int used = 0;
    letter = 0;
    while (*at != '\0') {
        const char c = *at++;
        if (used < kLowLevelLogSpecChars - 1) {
            spec[used++] = c;
        }
        if (used > 1 && std::isalpha(static_cast<unsigned char>(c))) {
            letter = c;
            break;
        }
    }
    spec[used] = '\0';
    return at;
}

void lowLevelLogFormat(LowLevelLogLine& line, const char* format, va_list& args) {
    const char* at = format;
    while (*at != '\0' && !line.isFull()) {
        if (*at != '%') {
            line.text[line.length++] = *at++;
            continue;
        }
        if (at[1] == '%') {
            line.text[line.length++] = '%';
            at += 2;
            continue;
        }
        char spec[kLowLevelLogSpecChars];
        char letter = 0;
        at = lowLevelLogCollectSpec(at, spec, letter);
        if (letter != 0) {
            lowLevelLogConvert(line, spec, letter, args);
        }
    }
    line.text[line.length] = '\0';
}

} // namespace

void setLowLevelLogFunction(LowLevelLogCallback callback) {
    g_lowLevelLogCallback.store(callback, std::memory_order_release);
}

void setLowLevelLogCallback(LowLevelLogCallback callback) {
    setLowLevelLogFunction(callback);
}

void lowLevelLog(int32_t level, const char* format, ...) {
    const LowLevelLogCallback callback = g_lowLevelLogCallback.load(std::memory_order_acquire);
    if (callback == nullptr || format == nullptr) {
        return;
    }
    LowLevelLogLine line;
    va_list args;
    va_start(args, format);
    lowLevelLogFormat(line, format, args);
    va_end(args);
    callback(level, line.text);
}

} // namespace vireo::physicssdk
