/*
 * String and memory helpers that work on plain bytes and 16-bit units without regard to locale,
 * plus a response line parser and a Base64 encoder. The narrow comparisons share one template that
 * differs only in case folding, and the copying, appending and duplicating helpers build on the
 * same length and copy loops. Null is checked only in the in-place conversions, the parser and the
 * encoder; elsewhere the caller must pass valid, terminated text and enough room.
 */
#include "audio-engine/AudioText.h"

#include "audio-engine/AudioEngineMemory.h"

#include <cstdio>
#include <cstdlib>

namespace vireo {

namespace {

// Bytes compare as signed values, so 0x80 and above sort before ASCII: 0xE9 counts as -23 and
// comes before 'A' (65).
inline int32_t textByte(const char* at) {
    return int32_t(static_cast<signed char>(*at));
}

inline char textFold(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

inline uint16_t textFoldWide(uint16_t c) {
    return (c >= 'A' && c <= 'Z') ? uint16_t(c - 'A' + 'a') : c;
}

template <bool Fold> int32_t textCompare(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char x = Fold ? textFold(a[i]) : a[i];
        char y = Fold ? textFold(b[i]) : b[i];
        if (x != y)
            return textByte(&x) - textByte(&y);
        // Both strings end here, since x equals y; going on would read past their terminators when
        // n is SIZE_MAX.
        if (x == '\0')
            return 0;
    }
    return 0;
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

size_t audioStringLength(const char* text) {
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

char* audioStringCopy(char* destination, const char* source) {
    size_t i = 0;
    do
        destination[i] = source[i];
    while (source[i++]);
    return destination;
}

// Stops after the terminator without padding the rest, and writes none when the source has n or
// more characters: "abcd" with n = 3 leaves just "abc", unterminated.
char* audioStringCopyN(char* destination, const char* source, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        destination[i] = source[i];
        if (!source[i])
            break;
    }
    return destination;
}

// The two must not overlap: the first character copied replaces the terminator of destination.
char* audioStringAppend(char* destination, const char* source) {
    audioStringCopy(destination + audioStringLength(destination), source);
    return destination;
}

// Unlike audioStringCopyN this terminates the result, so up to n + 1 bytes are written from the
// old end on.
char* audioStringAppendN(char* destination, const char* source, size_t n) {
    if (n == 0)
        return destination;
    char* end = destination + audioStringLength(destination);
    size_t i = 0;
    for (; i < n && source[i]; ++i)
        end[i] = source[i];
    end[i] = '\0';
    return destination;
}

int32_t audioStringCompare(const char* a, const char* b) {
    return textCompare<false>(a, b, SIZE_MAX);
}

int32_t audioStringCompareN(const char* a, const char* b, size_t n) {
    return textCompare<false>(a, b, n);
}

int32_t audioStringCompareNoCase(const char* a, const char* b) {
    return textCompare<true>(a, b, SIZE_MAX);
}

int32_t audioStringCompareNoCaseN(const char* a, const char* b, size_t n) {
    return textCompare<true>(a, b, n);
}

// Zero bytes do not end the comparison, and a zero or negative n compares as equal.
int32_t audioMemoryCompare(const void* a, const void* b, int64_t n) {
    const char* x = static_cast<const char*>(a);
    const char* y = static_cast<const char*>(b);
    for (int64_t i = 0; i < n; ++i)
        if (x[i] != y[i])
            return textByte(x + i) - textByte(y + i);
    return 0;
}

void* audioMemoryMove(void* destination, const void* source, size_t n) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    // With the destination above the source, copying from the last byte down reads overlapping
    // bytes before they are overwritten; otherwise ascending order does the same.
    if (from < to) {
        for (size_t i = n; i > 0; --i)
            to[i - 1] = from[i - 1];
    } else {
        for (size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
    return destination;
}

// The caller owns the copy and gets null when the allocation fails.
char* audioStringDuplicate(const char* text) {
    const size_t n = audioStringLength(text);
    char* copy = static_cast<char*>(VIREO_AUDIO_ALLOC(n + 1, 0x2));
    if (copy)
        audioStringCopy(copy, text);
    return copy;
}

const char* audioSkipWhitespace(const char* text) {
    while (*text == '\t' || *text == '\n' || *text == ' ')
        ++text;
    return text;
}

const char* audioStringFind(const char* text, const char* pattern) {
    if (!*pattern)
        return text;
    for (; *text; ++text) {
        size_t i = 0;
        // The end of text needs no test of its own: its zero byte never equals a nonzero pattern
        // character.
        while (pattern[i] && text[i] == pattern[i])
            ++i;
        if (!pattern[i])
            return text;
    }
    return nullptr;
}

int32_t audioStringFormat(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int32_t result = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    if (size > 0)
        buffer[size - 1] = '\0';
    // This is the length the whole text needs, so a result of size or more means it was cut; a
    // negative one is a formatting failure.
    return result;
}

size_t audioWideStringLength(const uint16_t* text) {
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Copies exactly n units: a zero unit does not stop it, and no terminator is added, unlike the
// narrow audioStringCopyN.
uint16_t* audioWideStringCopyN(uint16_t* destination, const uint16_t* source, size_t n) {
    for (size_t i = 0; i < n; ++i)
        destination[i] = source[i];
    return destination;
}

int32_t audioWideStringCompareNoCaseN(const uint16_t* a, const uint16_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint16_t x = textFoldWide(a[i]), y = textFoldWide(b[i]);
        if (x != y)
            return int32_t(x) - int32_t(y);
        if (x == 0)
            return 0;
    }
    return 0;
}

char* audioWideToNarrowInPlace(void* buffer) {
    if (!buffer)
        return nullptr;
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    size_t i = 0;
    // Unit i's low byte sits at byte 2i (little-endian) and moves to byte i, never past a unit still unread.
    while (bytes[2 * i] != 0) {
        bytes[i] = bytes[2 * i];
        ++i;
    }
    bytes[i] = 0;
    return static_cast<char*>(buffer);
}

uint16_t* audioNarrowToWideInPlace(void* buffer, size_t bufferBytes) {
    if (!buffer)
        return nullptr;
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    const size_t n = audioStringLength(reinterpret_cast<const char*>(bytes));
    // Checked before anything is written, so a buffer that is too small keeps its narrow text.
    // "ab" needs 6 bytes.
    if (bufferBytes < 2 * n + 2)
        return nullptr;
    // Runs from the terminator down because each byte moves up to twice its index: in "ab" the
    // terminator goes from 2 to 4, then 'b' from 1 to 2. Ascending order would overwrite unread
    // characters.
    for (size_t i = n + 1; i > 0; --i) {
        const unsigned char c = bytes[i - 1];
        bytes[2 * (i - 1)] = c;
        bytes[2 * (i - 1) + 1] = 0;
    }
    return static_cast<uint16_t*>(buffer);
}

// Cuts line in place, even when it then fails; the outputs are set only on success. Both fields
// must end in a space or zero byte inside length, so a 7-character line needs a length of at least
// 8 to count its terminator.
AudioEngineResult audioSplitWordAndNumber(char* line, size_t length, int32_t* wordIndex, int32_t* number) {
    if (!line || !wordIndex || !number)
        return kAudioResultInvalidParameter;
    size_t end = 0;
    while (end < length && line[end] != ' ' && line[end] != '\0')
        ++end;
    if (end >= length)
        return kAudioResultInvalidParameter;
    line[end] = '\0';
    int32_t found = -1;
    for (int32_t w = 0; w < 3; ++w)
        if (audioStringCompare(line, kAudioResponseWords[w]) == 0)
            found = w;
    if (found < 0)
        return kAudioResultInvalidParameter;
    const size_t start = end + 1;
    size_t stop = start;
    while (stop < length && line[stop] != ' ' && line[stop] != '\0')
        ++stop;
    if (stop >= length)
        return kAudioResultInvalidParameter;
    line[stop] = '\0';
    *wordIndex = found;
    *number = std::atoi(line + start);
    // A number field without leading digits has given 0 here, not an error.
    return kAudioResultOk;
}

// The buffer needs 4 bytes for each started group of 3, plus the terminator: "Man" becomes "TWFu"
// and "M" becomes "TQ==", 5 bytes either way. When it runs out, the part already written stays
// there unterminated.
AudioEngineResult audioBase64Encode(const char* text, char* buffer, size_t bufferSize) {
    if (!text || !buffer)
        return kAudioResultInvalidParameter;
    size_t out = 0;
    auto put = [&](char c) {
        if (out >= bufferSize)
            return false;
        buffer[out++] = c;
        return true;
    };
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t n = audioStringLength(text);
    for (size_t i = 0; i < n; i += 3) {
        const size_t left = n - i;
        // Bytes missing from the last group count as zero bits; '=' replaces the characters that
        // would hold nothing else.
        const uint32_t group = uint32_t(bytes[i]) << 16 | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0u) |
                               (left > 2 ? uint32_t(bytes[i + 2]) : 0u);
        const char quad[4] = {kBase64Alphabet[(group >> 18) & 63], kBase64Alphabet[(group >> 12) & 63],
                              left > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=',
                              left > 2 ? kBase64Alphabet[group & 63] : '='};
        for (char c : quad)
            if (!put(c))
                return kAudioResultInvalidParameter;
    }
    if (!put('\0'))
        return kAudioResultInvalidParameter;
    return kAudioResultOk;
}

} // namespace vireo
