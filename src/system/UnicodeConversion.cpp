#include "system/UnicodeConversion.h"

#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"

namespace vireo {

namespace {

constexpr uint32_t kUnicodeReplacement = 0xFFFD;
constexpr uint32_t kUnicodeMaxCode = 0x10FFFF;
constexpr uint32_t kUnicodeHighSurrogateFirst = 0xD800;
constexpr uint32_t kUnicodeHighSurrogateLast = 0xDBFF;
constexpr uint32_t kUnicodeLowSurrogateFirst = 0xDC00;
constexpr uint32_t kUnicodeLowSurrogateLast = 0xDFFF;

// Trailing bytes that follow a lead byte: 0 below 0xC0, then 1, 2, 3 and, for the old five- and six-byte
// forms, 4 and 5 (which are never well-formed).
int unicodeTrailingBytes(uint8_t lead) {
    if (lead < 0xC0) {
        return 0;
    }
    if (lead < 0xE0) {
        return 1;
    }
    if (lead < 0xF0) {
        return 2;
    }
    if (lead < 0xF8) {
        return 3;
    }
    return lead < 0xFC ? 4 : 5;
}

// What the lead-byte marks add to a character of n + 1 bytes accumulated in base 64.
constexpr uint32_t kUnicodeOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                         0x03C82080u, 0xFA082080u, 0x82082080u};

void unicodeReport(const char* message, DiagnosticFlags flags) {
    VIREO_REPORT(message, flags, 0);
}

} // namespace

bool isLegalUtf8(const uint8_t* bytes, int length) {
    if (length < 1 || length > 4) {
        return false;
    }
    // The trailing bytes, last first; each must be 0x80-0xBF (the second byte is narrowed below).
    for (int i = length - 1; i >= 1; --i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF) {
            return false;
        }
    }
    const uint8_t lead = bytes[0];
    if (length > 1) {
        const uint8_t second = bytes[1];
        switch (lead) {
        case 0xE0:
            if (second < 0xA0) {
                return false;
            }
            break;
        case 0xED:
            if (second > 0x9F) {
                return false;
            }
            break;
        case 0xF0:
            if (second < 0x90) {
                return false;
            }
            break;
        case 0xF4:
            if (second > 0x8F) {
                return false;
            }
            break;
        default:
            break;
        }
    }
    if (lead >= 0x80 && lead < 0xC2) {
        return false; // a trailing byte, or a two-byte overlong form
    }
    if (lead > 0xF4) {
        return false;
    }
    // The lead byte must announce exactly this length.
    return unicodeTrailingBytes(lead) == length - 1;
}

String escapeIllFormedUtf8(std::string_view text) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    String escaped;
    escaped.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = static_cast<size_t>(unicodeTrailingBytes(bytes[at])) + 1;
        if (length <= text.size() - at && isLegalUtf8(bytes + at, static_cast<int>(length))) {
            escaped.append(text.substr(at, length));
            at += length;
            continue;
        }
        // One byte at a time: the next one may begin a well-formed character.
        escaped.push_back('%');
        escaped.push_back(kHexDigits[bytes[at] >> 4]);
        escaped.push_back(kHexDigits[bytes[at] & 0xF]);
        ++at;
    }
    return escaped;
}

ConversionResult convertUtf8ToUtf16(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                    char16_t** targetStart, char16_t* targetEnd, bool lenient) {
    ConversionResult result = kConversionOk;
    const uint8_t* source = *sourceStart;
    char16_t* target = *targetStart;
    while (source < sourceEnd) {
        const int trailing = unicodeTrailingBytes(*source);
        if (trailing >= sourceEnd - source) {
            result = kConversionSourceExhausted;
            break;
        }
        if (!isLegalUtf8(source, trailing + 1)) {
            result = kConversionSourceIllegal;
            break;
        }
        uint32_t code = 0;
        for (int i = 0; i <= trailing; ++i) {
            code = (code << 6) + source[i];
        }
        code -= kUnicodeOffsets[trailing];
        if (target >= targetEnd) {
            result = kConversionTargetExhausted;
            break;
        }
        if (code <= 0xFFFF) {
            if (code >= kUnicodeHighSurrogateFirst && code <= kUnicodeLowSurrogateLast) {
                if (!lenient) {
                    result = kConversionSourceIllegal;
                    break;
                }
                code = kUnicodeReplacement;
            }
            *target++ = static_cast<char16_t>(code);
        } else if (code > kUnicodeMaxCode) {
            if (!lenient) {
                result = kConversionSourceIllegal;
                break;
            }
            *target++ = static_cast<char16_t>(kUnicodeReplacement);
        } else {
            if (target + 1 >= targetEnd) {
                result = kConversionTargetExhausted;
                break;
            }
            code -= 0x10000;
            *target++ = static_cast<char16_t>(kUnicodeHighSurrogateFirst + (code >> 10));
            *target++ = static_cast<char16_t>(kUnicodeLowSurrogateFirst + (code & 0x3FF));
        }
        source += trailing + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUtf16ToUtf8(const char16_t** sourceStart, const char16_t* sourceEnd,
                                    uint8_t** targetStart, uint8_t* targetEnd, bool lenient) {
    ConversionResult result = kConversionOk;
    const char16_t* source = *sourceStart;
    uint8_t* target = *targetStart;
    while (source < sourceEnd) {
        uint32_t code = *source;
        int units = 1;
        if (code >= kUnicodeHighSurrogateFirst && code <= kUnicodeHighSurrogateLast) {
            if (source + 1 < sourceEnd) {
                const uint32_t next = source[1];
                if (next >= kUnicodeLowSurrogateFirst && next <= kUnicodeLowSurrogateLast) {
                    code = ((code - kUnicodeHighSurrogateFirst) << 10) + (next - kUnicodeLowSurrogateFirst) +
                           0x10000;
                    units = 2;
                } else if (!lenient) {
                    result = kConversionSourceIllegal;
                    break;
                }
            } else if (!lenient) {
                result = kConversionSourceExhausted;
                break;
            }
        } else if (code >= kUnicodeLowSurrogateFirst && code <= kUnicodeLowSurrogateLast && !lenient) {
            result = kConversionSourceIllegal;
            break;
        }
        const int bytes = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (targetEnd - target < bytes) {
            result = kConversionTargetExhausted;
            break;
        }
        static const uint8_t kLeadMarks[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
        for (int i = bytes - 1; i >= 1; --i) {
            target[i] = static_cast<uint8_t>(0x80 | (code & 0x3F));
            code >>= 6;
        }
        target[0] = static_cast<uint8_t>(code | kLeadMarks[bytes]);
        target += bytes;
        source += units;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool utf8ToUtf16Buffer(const char* bytes, size_t length, char16_t* target, size_t* count) {
    const auto* source = reinterpret_cast<const uint8_t*>(bytes);
    char16_t* out = target;
    const ConversionResult result = convertUtf8ToUtf16(&source, source + length, &out, target + length, true);
    if (result == kConversionSourceIllegal) {
        String message;
        formatString(message, "utf8ToUtf16Buffer: ill-formed UTF-8 at byte %zu of %zu; nothing is converted",
                     static_cast<size_t>(source - reinterpret_cast<const uint8_t*>(bytes)), length);
        unicodeReport(message.c_str(), kDiagnosticError);
        *count = 0;
        return false;
    }
    *count = static_cast<size_t>(out - target);
    return true;
}

bool stringToUtf16Array(const String& text, DynamicArray<char16_t>& out) {
    out.resize(text.size());
    size_t count = 0;
    const auto* source = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* start = source;
    char16_t* target = out.data();
    const ConversionResult result =
        convertUtf8ToUtf16(&source, source + text.size(), &target, out.data() + out.size(), true);
    if (result == kConversionSourceIllegal) {
        String message;
        formatString(message, "stringToUtf16Array: ill-formed UTF-8 at byte %zu of %zu; the result is empty",
                     static_cast<size_t>(source - start), text.size());
        unicodeReport(message.c_str(), kDiagnosticError);
        out.clear();
        return false;
    }
    count = static_cast<size_t>(target - out.data());
    out.resize(count);
    return true;
}

bool utf16ArrayToString(const char16_t* units, size_t count, String& out) {
    if (count > String::kMaxLength / 4) {
        String message;
        formatString(message, "utf16ArrayToString: %zu units are too many for one string", count);
        unicodeReport(message.c_str(), kDiagnosticError);
        out.clear();
        return false;
    }
    out.resize(count * 4);
    const char16_t* source = units;
    auto* target = reinterpret_cast<uint8_t*>(out.data());
    const ConversionResult result =
        convertUtf16ToUtf8(&source, units + count, &target, target + out.size(), true);
    if (result == kConversionSourceIllegal) {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(target - reinterpret_cast<uint8_t*>(out.data())));
    return true;
}

} // namespace vireo
