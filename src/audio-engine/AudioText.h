#pragma once
// The engine's own string and byte helpers (names, tags, paths, plug-in descriptions): narrow texts are
// zero-terminated bytes, wide texts zero-terminated 16-bit units; case folding is ASCII only. Comparisons
// answer the difference of the first differing bytes taken as signed 8-bit values (0 when equal). Only
// the duplicate allocates (from the engine's pool).

#include "audio-engine/AudioEngineTypes.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace vireo {

size_t audioStringLength(const char* text);
char* audioStringCopy(char* destination, const char* source);
// Copies until the terminator is copied or n bytes are: no padding, no terminator added at n.
char* audioStringCopyN(char* destination, const char* source, size_t n);
char* audioStringAppend(char* destination, const char* source);
// Appends at most n bytes and always ends with a terminator; n = 0 changes nothing.
char* audioStringAppendN(char* destination, const char* source, size_t n);
int32_t audioStringCompare(const char* a, const char* b);
int32_t audioStringCompareN(const char* a, const char* b, size_t n);
int32_t audioStringCompareNoCase(const char* a, const char* b);
int32_t audioStringCompareNoCaseN(const char* a, const char* b, size_t n);
// n bytes, terminators not special; 0 for n below 1.
int32_t audioMemoryCompare(const void* a, const void* b, int64_t n);
// Correct for overlapping ranges.
void* audioMemoryMove(void* destination, const void* source, size_t n);
// A pool block holding a copy (null when out of memory); free it with VIREO_AUDIO_FREE.
char* audioStringDuplicate(const char* text);
// The first byte that is not a tab, a line feed or a space.
const char* audioSkipWhitespace(const char* text);
// The first occurrence of pattern (text itself for an empty pattern), null when absent.
const char* audioStringFind(const char* text, const char* pattern);
// The C runtime's bounded formatter, then a terminator at buffer[size - 1] whatever it wrote.
int32_t audioStringFormat(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

size_t audioWideStringLength(const uint16_t* text);
uint16_t* audioWideStringCopyN(uint16_t* destination, const uint16_t* source, size_t n);
int32_t audioWideStringCompareNoCaseN(const uint16_t* a, const uint16_t* b, size_t n);
// Keeps the low byte of every unit, packed to the front, up to a unit whose low byte is 0; null stays null.
char* audioWideToNarrowInPlace(void* buffer);
// Spreads the text (terminator included) to 16-bit units from the end; null when the buffer is null or
// smaller than twice the length plus 2 bytes.
uint16_t* audioNarrowToWideInPlace(void* buffer, size_t bufferBytes);

// The words a response line may start with ("HTTP/1.0", "HTTP/1.1", "ICY"), by index.
constexpr const char* kAudioResponseWords[3] = {"HTTP/1.0", "HTTP/1.1", "ICY"};
// Ends the line's first word and its number in place and stores the word's index and the number; 37 for
// another word or a number not ended by a space or terminator within length bytes.
AudioEngineResult audioSplitWordAndNumber(char* line, size_t length, int32_t* wordIndex, int32_t* number);
// Standard Base64 of a zero-terminated text with '=' padding and a terminator; 37 for a null argument or
// as soon as the next character would not fit.
AudioEngineResult audioBase64Encode(const char* text, char* buffer, size_t bufferSize);

} // namespace vireo
