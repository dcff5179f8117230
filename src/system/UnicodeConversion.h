#pragma once
// The program's own conversion between UTF-8 and UTF-16, by the Unicode standard's rules for well-formed
// UTF-8 and surrogate pairs, for text from the user and from data files (composition text, text fields,
// the audio components' texts).
//
// The two converters work on ranges: *sourceStart and *targetStart advance past what was converted, so a
// caller can continue after result 1 (the source ends inside a character: give it more) or 2 (give the
// target more room). Result 3 stops at the ill-formed character, which is not consumed.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vireo {

enum ConversionResult : int {
    kConversionOk = 0,
    kConversionSourceExhausted = 1,
    kConversionTargetExhausted = 2,
    kConversionSourceIllegal = 3,
};

// Whether length bytes (1 to 4; any other length is not) are one well-formed UTF-8 character.
bool isLegalUtf8(const uint8_t* bytes, int length);

// Ill-formed UTF-8 always stops with 3. Lenient only matters for values that are well-formed UTF-8 but
// not characters, which the checks above never let through; they would become U+FFFD.
ConversionResult convertUtf8ToUtf16(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                    char16_t** targetStart, char16_t* targetEnd, bool lenient);
// Surrogate pairs become one character. An unpaired surrogate is encoded as it is (three bytes) when
// lenient, so that such texts survive the conversion; otherwise a high surrogate that ends the source stops
// with 1 (its pair may follow in the next piece), and any other stops with 3.
ConversionResult convertUtf16ToUtf8(const char16_t** sourceStart, const char16_t* sourceEnd,
                                    uint8_t** targetStart, uint8_t* targetEnd, bool lenient);

// Converts length bytes leniently into target, which has room for length units. False with count 0 on
// ill-formed UTF-8 (reported); a character cut off by the end is left out.
bool utf8ToUtf16Buffer(const char* bytes, size_t length, char16_t* target, size_t* count);
// The string as UTF-16 in the array; false (reported) with an empty array on ill-formed UTF-8.
bool stringToUtf16Array(const String& text, DynamicArray<char16_t>& out);
// The text with every byte that is not part of a well-formed UTF-8 character written as '%' and two
// upper-case hexadecimal digits ("caf\xE9" becomes "caf%E9"); well-formed characters, '%' among them, stay
// as they are. For names of files (whose bytes the system does not constrain) given to readers that take
// UTF-8 only.
String escapeIllFormedUtf8(std::string_view text);
// count units as UTF-8 in the string, converted leniently (unpaired surrogates are kept as they are). False
// with an empty string when the text is too long to convert.
bool utf16ArrayToString(const char16_t* units, size_t count, String& out);

} // namespace vireo
