// Text helpers over the engine's strings.
#include "core/strings/StringHelpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vireo {

String toLowerAscii(std::string_view text) {
    String result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

void replaceAllInString(String& text, std::string_view pattern, std::string_view replacement, size_t start) {
    // An empty pattern matches everywhere, so with an empty replacement the loop below would find
    // the same position forever.
    if (pattern.empty()) {
        return;
    }
    size_t position = text.find(pattern, start);
    while (position != String::npos) {
        text.replace(position, pattern.size(), replacement);
        // Skipping the inserted text guarantees progress: replacing "." by ".." in "a.b" matches
        // at 1 and searches on from 3. Neither view may point into text, which changes while they
        // are still read.
        position = text.find(pattern, position + replacement.size());
    }
}

String& toUpperAsciiCopy(String& out, const String& source) {
    constexpr char kAsciiUpperCaseMask = static_cast<char>(0xDF);
    out = source;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            // The mask clears bit 5, the only difference between the two cases: 'a' is 0x61 and
            // becomes 0x41. The range check keeps it off other bytes, such as '{' (0x7B), which
            // would become '['.
            c = static_cast<char>(c & kAsciiUpperCaseMask);
        }
    }
    return out;
}

TempString formatTempString(const char* format, ...) {
    char buffer[kFormatTempStringBufferSize];
    buffer[0] = '\0';
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    buffer[sizeof(buffer) - 1] = '\0';
    return TempString(buffer, std::strlen(buffer));
}

void reportDiagnosticString(const String& message, const char* stackText, const char* file, int line,
                            DiagnosticFlags mode, int32_t instanceId, int32_t identifier) {
    reportDiagnostic(message.c_str(), stackText, file, line, mode, instanceId, identifier);
}

} // namespace vireo
