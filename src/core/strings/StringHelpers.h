#pragma once
// Text helpers over the engine's strings: case folding, temporary formatting and string reports.

#include "core/containers/String.h"
#include "core/log/Log.h"

#include <cstdint>
#include <string_view>

namespace vireo {

// Size of the formatting buffer of formatTempString; results are cut at one character less.
inline constexpr size_t kFormatTempStringBufferSize = 10240;

// A copy of text with A-Z turned into a-z; other bytes unchanged.
String toLowerAscii(std::string_view text);
// Makes out a copy of source with a-z turned into A-Z (bytes 97-122, each ANDed with 0xDF); every other
// byte, 128 and above included, unchanged. Returns out.
String& toUpperAsciiCopy(String& out, const String& source);

// Replaces every occurrence of pattern in text from position start on, going on after each inserted
// replacement (a replacement that holds the pattern is not replaced again); an empty pattern does nothing.
void replaceAllInString(String& text, std::string_view pattern, std::string_view replacement, size_t start);

// printf-style formatting into a TempString (at most 10239 characters).
TempString formatTempString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// reportDiagnostic with the message given as a String.
void reportDiagnosticString(const String& message, const char* stackText, const char* file, int line,
                            DiagnosticFlags mode, int32_t instanceId, int32_t identifier);

} // namespace vireo
