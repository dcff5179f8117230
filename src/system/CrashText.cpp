/*
 * Builds text in a buffer the caller owns, and reads numbers back out of text, without allocating.
 * Each append ends in text(value, length), which cuts at the capacity and writes the closing NUL
 * again. The number writers collect digits last to first, turn them round and pass them to
 * digits() for the zeros in front. Once set, m_truncated stays set until clear().
 */
#include "system/CrashText.h"

namespace vireo {

namespace {

constexpr char kCrashHexDigits[] = "0123456789abcdef";
// Digits of the largest 64-bit value in decimal (20) and the widest padding a caller asks for.
constexpr int kCrashNumberChars = 64;

int crashHexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

char crashAsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

CrashText::CrashText(char* bytes, size_t capacity) : m_bytes(bytes), m_capacity(capacity) {
    if (m_capacity > 0) {
        m_bytes[0] = '\0';
    }
}

CrashText& CrashText::text(const char* value, size_t length) {
    if (m_capacity == 0) {
        // Nothing can be stored, yet losing a non-empty text still counts as a cut.
        m_truncated = m_truncated || length > 0;
        return *this;
    }
    // m_length stays at or below m_capacity - 1, so this cannot wrap: capacity 8 with 5 characters
    // held leaves room for 2.
    const size_t room = m_capacity - 1 - m_length;
    if (length > room) {
        length = room;
        m_truncated = true;
    }
    for (size_t i = 0; i < length; ++i) {
        m_bytes[m_length + i] = value[i];
    }
    m_length += length;
    m_bytes[m_length] = '\0';
    return *this;
}

CrashText& CrashText::text(const char* value) {
    if (value == nullptr) {
        return *this;
    }
    size_t length = 0;
    while (value[length] != '\0') {
        ++length;
    }
    return text(value, length);
}

CrashText& CrashText::character(char value) {
    return text(&value, 1);
}

CrashText& CrashText::digits(const char* value, size_t length, int width) {
    // One digit at width 4 gets three zeros. A width of zero, below zero or no larger than length
    // adds none.
    for (int i = static_cast<int>(length); i < width && i < kCrashNumberChars; ++i) {
        character('0');
    }
    return text(value, length);
}

CrashText& CrashText::unsignedDecimal(uint64_t value, int width) {
    char reversed[kCrashNumberChars];
    size_t count = 0;
    // The test comes after the first digit, so that 0 is written as "0" and not as nothing.
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char ordered[kCrashNumberChars];
    for (size_t i = 0; i < count; ++i) {
        ordered[i] = reversed[count - 1 - i];
    }
    return digits(ordered, count, width);
}

CrashText& CrashText::decimal(int64_t value, int width) {
    if (value >= 0) {
        return unsignedDecimal(static_cast<uint64_t>(value), width);
    }
    character('-');
    // The magnitude of the smallest value does not fit its own type.
    const uint64_t magnitude = ~static_cast<uint64_t>(value) + 1;
    // The sign has used one place of the width. A width of 0 becomes -1 here, which pads nothing.
    return unsignedDecimal(magnitude, width - 1);
}

CrashText& CrashText::hex(uint64_t value, int width) {
    char reversed[kCrashNumberChars];
    size_t count = 0;
    do {
        reversed[count++] = kCrashHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    char ordered[kCrashNumberChars];
    for (size_t i = 0; i < count; ++i) {
        ordered[i] = reversed[count - 1 - i];
    }
    return digits(ordered, count, width);
}

void CrashText::clear() {
    m_length = 0;
    m_truncated = false;
    if (m_capacity > 0) {
        m_bytes[0] = '\0';
    }
}

const char* crashParseHex(const char* text, uint64_t& value) {
    value = 0;
    const char* at = text;
    // "1f " gives 1, then (1 << 4) | 15 = 31, and stops at the space, whose address is returned. A
    // NUL gives -1 and ends the loop too.
    for (int digit = crashHexDigitValue(*at); digit >= 0; digit = crashHexDigitValue(*++at)) {
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return at != text ? at : nullptr;
}

const char* crashParseDecimal(const char* text, uint64_t& value) {
    value = 0;
    const char* at = text;
    for (; *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + static_cast<uint64_t>(*at - '0');
    }
    return at != text ? at : nullptr;
}

const char* crashSkipBlanks(const char* text) {
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    return text;
}

bool crashEqualsIgnoringAsciiCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (crashAsciiLower(a[i]) != crashAsciiLower(b[i])) {
            return false;
        }
        // The characters matched, so both texts end here; going on would read past their ends.
        if (a[i] == '\0') {
            return true;
        }
    }
    return true;
}

} // namespace vireo
