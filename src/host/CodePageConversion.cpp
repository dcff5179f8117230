/*
 * Converts between UTF-8 and UTF-16 one character at a time. Each direction checks its arguments
 * and flags, settles the source length, then loops: decode a code point, replace or reject an
 * ill-formed piece, encode it and pass it to a sink. The sinks carry the two modes of a call,
 * since with a capacity of 0 they only count, so measuring and writing run the same path and agree
 * on the length. No state is kept between calls.
 */
#include "host/CodePageConversion.h"

#include "host/HostErrors.h"

#include <climits>
#include <cstddef>
#include <cstring>

namespace vireo::host {

namespace {

constexpr uint32_t kCodePageReplacement = 0xFFFD;

bool codePageIsUtf8(uint32_t codePage) {
    return codePage == CP_ACP || codePage == CP_UTF8;
}

// Decodes the character at s (n > 0 bytes available). Returns the bytes it takes: a well-formed sequence
// whole, or the longest piece that could still have begun one (at least one byte) with valid false.
size_t codePageDecodeUtf8(const uint8_t* s, size_t n, uint32_t& code, bool& valid) {
    const uint8_t lead = s[0];
    if (lead < 0x80) {
        code = lead;
        valid = true;
        return 1;
    }
    size_t trailing = 0;
    uint32_t value = 0;
    // The allowed range of the first trailing byte; later ones are always 0x80-0xBF.
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        value = lead & 0x0Fu;
        if (lead == 0xE0) {
            low = 0xA0; // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F; // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        value = lead & 0x07u;
        if (lead == 0xF0) {
            low = 0x90; // no overlong forms
        } else if (lead == 0xF4) {
            high = 0x8F; // nothing above U+10FFFF
        }
    } else {
        // Bytes 80-BF cannot lead, C0 and C1 could only begin overlong forms, and F5 and above
        // would exceed U+10FFFF.
        valid = false;
        return 1;
    }
    for (size_t i = 1; i <= trailing; ++i) {
        // The offending byte is not consumed, so it is decoded afresh as a possible lead. E2 82 41
        // takes 2 bytes as one invalid piece and then yields 41; ED A0 80 gives three pieces, as
        // A0 already fails the narrowed range. The length test comes first, so nothing is read
        // past n.
        if (i >= n || s[i] < low || s[i] > high) {
            valid = false;
            return i;
        }
        value = (value << 6) | (s[i] & 0x3Fu);
        // The narrowed range holds for the first trailing byte only.
        low = 0x80;
        high = 0xBF;
    }
    code = value;
    valid = true;
    return trailing + 1;
}

// Appends units to the target while counting them; false when the target is too small.
struct CodePageWideSink {
    char16_t* target;
    // 0 means count only, and the target, which may then be null, is not touched.
    int64_t capacity;
    int64_t count = 0;

    bool put(char16_t unit) {
        if (capacity > 0) {
            if (count >= capacity) {
                return false;
            }
            target[count] = unit;
        }
        ++count;
        return true;
    }
};

// Takes a character's bytes whole or not at all: with 2 bytes left, a 3-byte character fails
// without a partial write.
struct CodePageByteSink {
    char* target;
    int64_t capacity;
    int64_t count = 0;

    bool put(const uint8_t* bytes, int n) {
        if (capacity > 0) {
            if (count + n > capacity) {
                return false;
            }
            std::memcpy(target + count, bytes, static_cast<size_t>(n));
        }
        count += n;
        return true;
    }
};

// Expects a code point up to U+10FFFF that is not a surrogate, which the caller ensures by
// replacing unpaired ones first. U+20AC gives E2 82 AC; U+1F600 gives F0 9F 98 80.
int codePageEncodeUtf8(uint32_t code, uint8_t out[4]) {
    if (code < 0x80) {
        out[0] = static_cast<uint8_t>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (code >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | (code >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | (code >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (code & 0x3F));
    return 4;
}

// The checks both directions share; false (last error set) when the call cannot proceed.
bool codePageCheckArguments(uint32_t codePage, const void* source, int sourceLength, const void* target,
                            int targetCapacity) {
    // An empty source is refused, so a successful conversion yields at least one unit and 0 can
    // stand for failure alone.
    if (!codePageIsUtf8(codePage) || source == nullptr || sourceLength == 0 || sourceLength < -1 ||
        targetCapacity < 0 || (targetCapacity > 0 && target == nullptr)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

} // namespace

int multiByteToWideChar(uint32_t codePage, uint32_t flags, const char* source, int sourceLength,
                        char16_t* target, int targetCapacity, bool* replacedInvalid) {
    // Cleared before any check, so a call that fails leaves it false, even after replacements were
    // made.
    if (replacedInvalid != nullptr) {
        *replacedInvalid = false;
    }
    if (!codePageCheckArguments(codePage, source, sourceLength, target, targetCapacity)) {
        return 0;
    }
    if ((flags & ~MB_ERR_INVALID_CHARS) != 0) {
        setLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    // With an explicit length, zeros inside the source convert like other characters and no
    // terminator is added.
    const size_t length = sourceLength == -1 ? std::strlen(source) + 1 : static_cast<size_t>(sourceLength);
    const auto* bytes = reinterpret_cast<const uint8_t*>(source);
    CodePageWideSink sink{target, targetCapacity};
    bool replaced = false;
    for (size_t i = 0; i < length;) {
        uint32_t code = 0;
        bool valid = false;
        // At least one byte is taken even for an invalid piece, so the loop always advances.
        i += codePageDecodeUtf8(bytes + i, length - i, code, valid);
        if (!valid) {
            if (strict) {
                setLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            replaced = true;
            code = kCodePageReplacement;
        }
        bool fits = true;
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600: its upper bits 0x3D give D83D and its lower ten bits 0x200
            // give DE00.
            code -= 0x10000;
            fits = sink.put(static_cast<char16_t>(0xD800 + (code >> 10))) &&
                   sink.put(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            fits = sink.put(static_cast<char16_t>(code));
        }
        if (!fits) {
            setLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
    }
    if (replacedInvalid != nullptr) {
        *replacedInvalid = replaced;
    }
    // Each byte gives at most one unit, so the count fits.
    return static_cast<int>(sink.count);
}

int wideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* source, int sourceLength,
                        char* target, int targetCapacity, bool* replacedInvalid) {
    if (replacedInvalid != nullptr) {
        *replacedInvalid = false;
    }
    if (!codePageCheckArguments(codePage, source, sourceLength, target, targetCapacity)) {
        return 0;
    }
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0) {
        setLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const bool strict = (flags & WC_ERR_INVALID_CHARS) != 0;
    // For -1 this cast yields a huge value, which the branch below replaces before it is used.
    size_t length = static_cast<size_t>(sourceLength);
    if (sourceLength == -1) {
        length = 0;
        while (source[length] != 0) {
            ++length;
        }
        ++length;
    }
    CodePageByteSink sink{target, targetCapacity};
    bool replaced = false;
    for (size_t i = 0; i < length; ++i) {
        uint32_t code = source[i];
        // The bound on i + 1 keeps a high surrogate at the very end from reading past the source;
        // it then counts as unpaired. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && source[i + 1] >= 0xDC00 &&
            source[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (source[i + 1] - 0xDC00u);
            // Skips the low surrogate, already used up by the pair.
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            if (strict) {
                setLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            replaced = true;
            code = kCodePageReplacement;
        }
        uint8_t encoded[4];
        const int n = codePageEncodeUtf8(code, encoded);
        if (!sink.put(encoded, n)) {
            setLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        // Matters when only counting, since a written length is bounded by the int capacity. One
        // unit can become 3 bytes, so a long source may need more than an int can report; the
        // 64-bit count holds it until this test.
        if (sink.count > INT_MAX) {
            setLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    if (replacedInvalid != nullptr) {
        *replacedInvalid = replaced;
    }
    return static_cast<int>(sink.count);
}

} // namespace vireo::host
