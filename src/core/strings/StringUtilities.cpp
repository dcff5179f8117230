// Small text operations: formatting, comparison, parsing, hexadecimal and GUID texts.
#include "core/strings/StringUtilities.h"

#include "core/log/Log.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace vireo {

namespace {

constexpr char kStringUtilitiesHexDigits[] = "0123456789abcdef";

// Folds A-Z only, whatever the locale, so the bytes of multi-byte UTF-8 characters pass through
// unchanged.
char stringUtilitiesLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool stringUtilitiesIsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A character's value as a decimal digit, taken modulo 10 (no check that it is a digit).
uint32_t stringUtilitiesDigitMod10(char c) {
    // Characters below '0' give a negative remainder, hence the added 10: '.' is 46 - 48 = -2 and
    // becomes 8, while 'a' is 49 and becomes 9. The result stays in 0-9 and so fits one nibble of
    // the version word.
    int v = (static_cast<unsigned char>(c) - '0') % 10;
    return static_cast<uint32_t>(v < 0 ? v + 10 : v);
}

// Accepts an optional sign in first place, digits, and at most one separator, which may be a point
// or a comma. At least one digit is required, so "-,5" and "1." pass while "+", "1e5" and " 1" do
// not.
bool stringUtilitiesIsNumber(const char* text, size_t length) {
    if (length == 0) {
        return false;
    }
    bool digit = false;
    bool separator = false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (stringUtilitiesIsDigit(c)) {
            digit = true;
        } else if ((c == '+' || c == '-') && i == 0) {
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
        } else {
            return false;
        }
    }
    return digit;
}

bool stringUtilitiesReadRandom(void* out, size_t size) {
    char* p = static_cast<char*>(out);
    size_t got = 0;
    while (got < size) {
        // One call may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from what it has. Any other error falls through to the device file.
        ssize_t n = getrandom(p + got, size - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        got += static_cast<size_t>(n);
    }
    if (got == size) {
        return true;
    }
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The fallback fills the whole buffer anew, overwriting what getrandom delivered.
    got = 0;
    while (got < size) {
        ssize_t n = read(fd, p + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of file counts as failure too; otherwise a read of 0 bytes would repeat forever.
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(fd);
    return got == size;
}

} // namespace

String& formatString(String& result, const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatStringArgs(result, format, args);
    va_end(args);
    return result;
}

// Output longer than the buffer is cut at kFormatStringBufferSize - 1 characters. The call
// consumes args, so the caller must not read from it again and still has to call va_end.
String& formatStringArgs(String& result, const char* format, va_list args) {
    // Formatted apart from result, so arguments may point into it.
    char buffer[kFormatStringBufferSize];
    buffer[0] = '\0';
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    buffer[sizeof(buffer) - 1] = '\0';
    result.assign(buffer, std::strlen(buffer));
    return result;
}

// Returns the length the full text needs, not the length written: a result of size or more means
// the text was cut, and a negative one means a formatting error.
int printfToBuffer(char* buffer, size_t size, const char* format, va_list args) {
    return std::vsnprintf(buffer, size, format, args);
}

String intToString(int32_t value) {
    char buffer[255];
    std::snprintf(buffer, sizeof(buffer), "%d", value);
    return String(buffer);
}

String concatCStrings(const char* a, const char* b) {
    size_t na = std::strlen(a);
    size_t nb = std::strlen(b);
    String result;
    result.reserve(na + nb);
    result.append(a, na);
    result.append(b, nb);
    return result;
}

String concatStringCString(const String& a, const char* b) {
    size_t nb = std::strlen(b);
    String result;
    result.reserve(a.size() + nb);
    // Copied by size, so null characters inside a are kept, whereas b ends at its first one.
    result.append(a.data(), a.size());
    result.append(b, nb);
    return result;
}

bool startsWith(const char* text, const char* prefix) {
    // A text shorter than the prefix differs at its terminator, so no separate length check is
    // needed. An empty prefix matches every text.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool startsWithIgnoreCase(const String& text, const String& prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (stringUtilitiesLower(text[i]) != stringUtilitiesLower(prefix[i])) {
            return false;
        }
    }
    return true;
}

int compareCStrings(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (*a != *b) {
            // Bytes compare as signed values, unlike in strcmp: 0xC3 counts as -61 and sorts
            // before 'A' (65). Sorted data and its lookups must therefore use the same comparison.
            return static_cast<signed char>(*a) - static_cast<signed char>(*b);
        }
        if (*a == '\0') {
            return 0;
        }
    }
}

int compareIgnoreCaseAscii(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = stringUtilitiesLower(*a);
        char y = stringUtilitiesLower(*b);
        if (x != y) {
            return static_cast<signed char>(x) - static_cast<signed char>(y);
        }
        if (x == '\0') {
            return 0;
        }
    }
}

bool isNumberText(const char* text) {
    return text != nullptr && stringUtilitiesIsNumber(text, std::strlen(text));
}

bool isNumberText(const String& text) {
    return stringUtilitiesIsNumber(text.data(), text.size());
}

// Reads leading white space, a sign and digits, and ignores the rest: "12abc" gives 12, a text
// without digits gives 0, and "3000000000" gives INT32_MAX.
int32_t parseInteger(const char* text) {
    // strtol saturates where atoi would overflow; the result is kept in 32 bits the same way.
    long v = std::strtol(text, nullptr, 10);
    if (v > INT32_MAX) {
        return INT32_MAX;
    }
    if (v < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(v);
}

// Reads a sign, digits and a fraction, with no exponent and no skipping of spaces. "-12.5x" gives
// -12.5 with 5 characters used; "1.5e3" stops at the 'e' and gives 1.5 with 3 used.
float parseFloatPrefix(const char* text, int* usedCharacters) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    float value = 0.0f;
    while (stringUtilitiesIsDigit(*p)) {
        value = value * 10.0f + static_cast<float>(*p - '0');
        ++p;
    }
    if (*p == '.') {
        ++p;
        float weight = 0.1f;
        while (stringUtilitiesIsDigit(*p)) {
            value += static_cast<float>(*p - '0') * weight;
            weight *= 0.1f;
            ++p;
        }
    }
    if (usedCharacters != nullptr) {
        *usedCharacters = static_cast<int>(p - text);
    }
    return negative ? -value : value;
}

// Packs a version text into one word that compares in version order: two major digits, minor,
// patch, release stage, then three build digits, one nibble each. "5.3.2f1" gives 5, 3, 2, stage
// 0x8000 and build 1, thus 0x05328001.
uint32_t parseVersionNumber(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return 0;
    }
    size_t n = std::strlen(text);
    size_t pos = 0;
    uint32_t majorTens = 0;
    uint32_t majorUnits = stringUtilitiesDigitMod10(text[pos++]);
    if (stringUtilitiesIsDigit(text[pos])) {
        majorTens = majorUnits;
        majorUnits = stringUtilitiesDigitMod10(text[pos++]);
    }
    uint32_t minor = 0;
    uint32_t patch = 0;
    // Minor and patch take exactly one character each; a second digit there would be read as the
    // release letter.
    if (text[pos] == '.' && pos + 1 < n) {
        minor = stringUtilitiesDigitMod10(text[pos + 1]);
        pos += 2;
        if (text[pos] == '.' && pos + 1 < n) {
            patch = stringUtilitiesDigitMod10(text[pos + 1]);
            pos += 2;
        }
    }
    // Without a letter the version counts as a final release, stage 0x8000 with build 0.
    char letter = 'r';
    int build = 0;
    if (pos < n) {
        letter = text[pos++];
        for (int i = 0; i < 3 && pos < n; ++i, ++pos) {
            build = build * 10 + (static_cast<unsigned char>(text[pos]) - '0');
        }
    }
    // Characters that are not digits can push build below 0 or above 999, so it is brought back
    // into 0-999, where each decimal digit fits its nibble.
    build %= 1000;
    if (build < 0) {
        build += 1000;
    }
    uint32_t release = 0;
    switch (letter) {
    case 'd':
    case 'D':
        release = 0x2000;
        break;
    case 'a':
    case 'A':
        release = 0x4000;
        break;
    case 'b':
    case 'B':
        release = 0x6000;
        break;
    case 'f':
    case 'F':
    case 'r':
    case 'R':
        release = 0x8000;
        break;
    case 'p':
    case 'P':
        release = 0xA000;
        break;
    default:
        break;
    }
    uint32_t bcd = static_cast<uint32_t>(build % 10) | static_cast<uint32_t>((build / 10) % 10) << 4 |
                   static_cast<uint32_t>(build / 100) << 8;
    return majorTens << 28 | majorUnits << 24 | minor << 20 | patch << 16 | release | bcd;
}

// Writes two digits per byte, high nibble first, and no terminator, so output needs 2 * count
// characters. The return value is the number of bytes, not of characters.
int bytesToHexText(const uint8_t* bytes, int count, char* output) {
    for (int i = 0; i < count; ++i) {
        output[2 * i] = kStringUtilitiesHexDigits[bytes[i] >> 4];
        output[2 * i + 1] = kStringUtilitiesHexDigits[bytes[i] & 15];
    }
    return count;
}

String bytesToHexString(const uint8_t* bytes, int count) {
    String result;
    if (count <= 0) {
        return result;
    }
    result.resize(static_cast<size_t>(count) * 2);
    bytesToHexText(bytes, count, result.data());
    return result;
}

// Reads exactly 2 * count characters without looking for a terminator. A character that is no
// hexadecimal digit counts as 0, so "7G" gives 0x70.
void hexTextToBytes(const char* text, int count, uint8_t* output) {
    auto value = [](char c) -> uint8_t {
        if (c >= '0' && c <= '9') {
            return static_cast<uint8_t>(c - '0');
        }
        if (c >= 'a' && c <= 'f') {
            return static_cast<uint8_t>(c - 'a' + 10);
        }
        if (c >= 'A' && c <= 'F') {
            return static_cast<uint8_t>(c - 'A' + 10);
        }
        return 0;
    };
    for (int i = 0; i < count; ++i) {
        output[i] = static_cast<uint8_t>(value(text[2 * i]) << 4 | value(text[2 * i + 1]));
    }
}

bool createGuid(uint32_t words[4]) {
    uint8_t bytes[16];
    if (!stringUtilitiesReadRandom(bytes, sizeof(bytes))) {
        VIREO_REPORT_ERROR("createGuid: no random source is available");
        // On failure the caller gets an all-zero GUID instead of uninitialised words.
        std::memset(words, 0, 4 * sizeof(uint32_t));
        return false;
    }
    // The GUID layout keeps its third field (bytes 6-7) little-endian: the version nibble is the high
    // nibble of byte 7; the variant bits are the top two of byte 8.
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0f) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);
    for (int i = 0; i < 4; ++i) {
        // Assembled with shifts, so the words are the same on any host byte order; byte 7 becomes
        // the top byte of words[1].
        words[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                   static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
                   static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    }
    return true;
}

void guidToHexText(const uint32_t words[4], char* output) {
    for (int w = 0; w < 4; ++w) {
        uint32_t v = words[w];
        for (int k = 0; k < 8; ++k) {
            // The lowest nibble comes first, so 0x12345678 is written as "87654321". The version
            // nibble from createGuid, the top one of words[1], lands at character 15.
            output[8 * w + k] = kStringUtilitiesHexDigits[(v >> (4 * k)) & 15];
        }
    }
}

String guidToString(const uint32_t words[4]) {
    char text[32];
    guidToHexText(words, text);
    // The text has no terminator, so the length must be passed.
    return String(text, sizeof(text));
}

String trimCharacters(std::string_view text, std::string_view set) {
    size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos) {
        return String();
    }
    // A character outside the set exists at this point, so this search cannot fail. Trimming
    // spaces from "  ab " gives first 2, last 3 and length 2.
    size_t last = text.find_last_not_of(set);
    return String(text.data() + first, last - first + 1);
}

} // namespace vireo
