#pragma once
// Text made and read inside a signal handler. The C library's formatters (snprintf and its kin) and
// scanners are not on the list of calls a signal handler may make: they may allocate, and read the locale.
// The crash path writes its lines with these instead: text copied into a buffer made beforehand, numbers
// in decimal or hexadecimal, padded with zeros to a fixed width, and cut at the buffer's end; and reads
// numbers out of the process's own files the same way.

#include <cstddef>
#include <cstdint>

namespace vireo {

// Appends into bytes, which always end in a NUL; what does not fit is cut (truncated() tells).
class CrashText {
public:
    // capacity counts the NUL: at most capacity - 1 characters. A capacity of 0 holds nothing.
    CrashText(char* bytes, size_t capacity);
    template <size_t N> explicit CrashText(char (&bytes)[N]) : CrashText(bytes, N) {}

    CrashText& text(const char* value);
    CrashText& text(const char* value, size_t length);
    CrashText& character(char value);
    // A negative value gets its minus sign before the zeros of the width ("-007" for -7 at width 4).
    CrashText& decimal(int64_t value, int width = 0);
    CrashText& unsignedDecimal(uint64_t value, int width = 0);
    // Lower-case digits, no prefix.
    CrashText& hex(uint64_t value, int width = 0);
    // Empties the text.
    void clear();

    const char* c_str() const { return m_capacity > 0 ? m_bytes : ""; }
    size_t size() const { return m_length; }
    bool truncated() const { return m_truncated; }

private:
    CrashText& digits(const char* value, size_t length, int width);

    char* m_bytes;
    size_t m_capacity;
    size_t m_length = 0;
    bool m_truncated = false;
};

// The number whose digits start at text (no sign, no prefix, no space before it); the character after the
// last digit, or null when no digit stands there. A value past 64 bits keeps its last 64 bits.
const char* crashParseHex(const char* text, uint64_t& value);
const char* crashParseDecimal(const char* text, uint64_t& value);
// The first character of text that is neither a space nor a tab.
const char* crashSkipBlanks(const char* text);

// Whether the first length characters of a and b are equal, ignoring the case of ASCII letters only
// (strncasecmp reads the locale). A text ending before length compares as its NUL.
bool crashEqualsIgnoringAsciiCase(const char* a, const char* b, size_t length);

} // namespace vireo
