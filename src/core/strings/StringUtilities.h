#pragma once
// Small text operations shared by the whole engine: formatting into Strings, comparisons, number and
// version parsing, hexadecimal conversion and GUID texts. They allocate only through String.

#include "core/containers/String.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vireo {

// Size of the formatting buffer; formatted output is cut at one character less.
inline constexpr size_t kFormatStringBufferSize = 10240;

// Formatting.
String& formatString(String& result, const char* format, ...) __attribute__((format(printf, 2, 3)));
String& formatStringArgs(String& result, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
int printfToBuffer(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
String intToString(int32_t value);
String concatCStrings(const char* a, const char* b);
String concatStringCString(const String& a, const char* b);

// Comparison and tests.
bool startsWith(const char* text, const char* prefix);
bool startsWithIgnoreCase(const String& text, const String& prefix);
int compareCStrings(const char* a, const char* b);
int compareIgnoreCaseAscii(const char* a, const char* b);
// Digits with at most one '.' or ',' and a sign only in front; at least one digit.
bool isNumberText(const char* text);
bool isNumberText(const String& text);

// Parsing.
int32_t parseInteger(const char* text);
// Sign, digits, '.' and fraction digits (no exponent); usedCharacters (when not null) gets the count read.
float parseFloatPrefix(const char* text, int* usedCharacters);
// Packed version: major tens and units in bits 28-31 and 24-27, minor 20-23, patch 16-19, release kind
// in bits 13-15, build number as three decimal digits in bits 0-11.
uint32_t parseVersionNumber(const char* text);

// Hexadecimal (lower-case digits) and identifiers.
int bytesToHexText(const uint8_t* bytes, int count, char* output);
String bytesToHexString(const uint8_t* bytes, int count);
void hexTextToBytes(const char* text, int count, uint8_t* output);
// A random (version 4) GUID as four little-endian words of its 16 bytes. False (reported, words zero)
// when the system has no random source.
bool createGuid(uint32_t words[4]);
// 32 digits, not terminated: for each word eight digits, least significant nibble first.
void guidToHexText(const uint32_t words[4], char* output);
String guidToString(const uint32_t words[4]);
// text without the leading and trailing characters that are in set.
String trimCharacters(std::string_view text, std::string_view set);

} // namespace vireo
