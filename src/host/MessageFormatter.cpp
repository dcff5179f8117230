#include "host/MessageFormatter.h"

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryManager.h"
#include "host/CodePageConversion.h"
#include "host/HostErrors.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace vireo::host {

namespace {

constexpr int kMessageMaxInsert = 99;
constexpr int kMessageMaxWidth = 1024;
constexpr MemoryLabel kMessageLabel = kMemLabelDefault;

enum class MessageArgKind : uint8_t {
    None,
    Int,
    Long,
    LongLong,
    Size,
    Double,
    Pointer,
    WideChar,
    NarrowChar,
    WideText,
    NarrowText,
};

// One insert's type, parsed from its !...! text.
struct MessageInsertType {
    MessageArgKind kind = MessageArgKind::None;
    char flags[8] = {};
    int width = -1;
    int precision = -1;
    char lengthModifier[3] = {}; // as the C library spells it
    char conversion = 's';

    bool sameAs(const MessageInsertType& other) const {
        return kind == other.kind && std::strcmp(flags, other.flags) == 0 && width == other.width &&
               precision == other.precision && std::strcmp(lengthModifier, other.lengthModifier) == 0 &&
               conversion == other.conversion;
    }
};

union MessageArgValue {
    int i;
    long l;
    long long ll;
    size_t z;
    double d;
    const void* p;
    const char16_t* wideText;
    const char* narrowText;
};

bool messageIsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Reads digits at typeText[i] into value (at most kMessageMaxWidth); false when there are too many.
bool messageReadNumber(const char16_t* typeText, size_t length, size_t& i, int& value) {
    value = 0;
    while (i < length && messageIsDigit(typeText[i])) {
        value = value * 10 + (typeText[i] - u'0');
        if (value > kMessageMaxWidth) {
            return false;
        }
        ++i;
    }
    return true;
}

bool messageStartsWith(const char16_t* typeText, size_t length, size_t i, const char* text) {
    for (size_t k = 0; text[k] != 0; ++k) {
        if (i + k >= length || typeText[i + k] != static_cast<char16_t>(text[k])) {
            return false;
        }
    }
    return true;
}

// Parses the text between the exclamation marks.
bool messageParseType(const char16_t* typeText, size_t length, MessageInsertType& type) {
    size_t i = 0;
    size_t flagCount = 0;
    while (i < length && (typeText[i] == u'-' || typeText[i] == u'+' || typeText[i] == u' ' ||
                          typeText[i] == u'0' || typeText[i] == u'#')) {
        if (flagCount + 1 >= sizeof(type.flags)) {
            return false;
        }
        type.flags[flagCount++] = static_cast<char>(typeText[i]);
        ++i;
    }
    if (i < length && messageIsDigit(typeText[i])) {
        if (!messageReadNumber(typeText, length, i, type.width)) {
            return false;
        }
    }
    if (i < length && typeText[i] == u'.') {
        ++i;
        if (!messageReadNumber(typeText, length, i, type.precision)) {
            return false;
        }
    }
    // Length: 0 none, 1 short, 2 char, 3 long, 4 long long, 5 size, 6 wide.
    int lengthKind = 0;
    static const struct {
        const char* text;
        int kind;
        const char* cText;
    } kModifiers[] = {{"hh", 2, "hh"}, {"h", 1, "h"}, {"ll", 4, "ll"}, {"l", 3, "l"}, {"I64", 4, "ll"},
                      {"I32", 0, ""},  {"z", 5, "z"}, {"j", 4, "ll"},  {"t", 5, "z"}, {"w", 6, ""}};
    for (const auto& m : kModifiers) {
        if (messageStartsWith(typeText, length, i, m.text)) {
            lengthKind = m.kind;
            std::strcpy(type.lengthModifier, m.cText);
            i += std::strlen(m.text);
            break;
        }
    }
    if (i + 1 != length) {
        return false; // no conversion, or text after it
    }
    const char16_t c = typeText[i];
    type.conversion = static_cast<char>(c);
    switch (c) {
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'o':
        switch (lengthKind) {
        case 0:
        case 1:
        case 2:
            type.kind = MessageArgKind::Int;
            break;
        case 3:
            type.kind = MessageArgKind::Long;
            break;
        case 4:
            type.kind = MessageArgKind::LongLong;
            break;
        case 5:
            type.kind = MessageArgKind::Size;
            break;
        default:
            return false;
        }
        return true;
    case u'e':
    case u'E':
    case u'f':
    case u'F':
    case u'g':
    case u'G':
    case u'a':
    case u'A':
        if (lengthKind != 0 && lengthKind != 3) {
            return false;
        }
        type.lengthModifier[0] = 0;
        type.kind = MessageArgKind::Double;
        return true;
    case u'p':
        if (lengthKind != 0) {
            return false;
        }
        type.kind = MessageArgKind::Pointer;
        return true;
    case u'c':
    case u'C': {
        const bool narrow = c == u'C' ? !(lengthKind == 3 || lengthKind == 6) : lengthKind == 1;
        if (lengthKind != 0 && lengthKind != 1 && lengthKind != 3 && lengthKind != 6) {
            return false;
        }
        type.kind = narrow ? MessageArgKind::NarrowChar : MessageArgKind::WideChar;
        return true;
    }
    case u's':
    case u'S': {
        const bool narrow = c == u'S' ? !(lengthKind == 3 || lengthKind == 6) : lengthKind == 1;
        if (lengthKind != 0 && lengthKind != 1 && lengthKind != 3 && lengthKind != 6) {
            return false;
        }
        type.kind = narrow ? MessageArgKind::NarrowText : MessageArgKind::WideText;
        return true;
    }
    default:
        return false;
    }
}

// One step through the format: a literal unit, an insert, the end marker, or an error.
struct MessageToken {
    enum Kind { Literal, Insert, End, Bad } kind = Literal;
    char16_t unit = 0;
    char16_t secondUnit = 0; // a kept '%' followed by this character
    int number = 0;
    MessageInsertType type;
    size_t next = 0;
};

MessageToken messageNextToken(const char16_t* format, size_t i, bool ignoreInserts) {
    MessageToken token;
    if (format[i] != u'%') {
        token.unit = format[i];
        token.next = i + 1;
        return token;
    }
    const char16_t c = format[i + 1];
    token.next = i + 2;
    switch (c) {
    case 0:
        token.unit = u'%';
        token.next = i + 1;
        return token;
    case u'0':
        token.kind = MessageToken::End;
        return token;
    case u'n':
        token.unit = u'\n';
        return token;
    case u'r':
        token.unit = u'\r';
        return token;
    case u't':
        token.unit = u'\t';
        return token;
    case u'%':
    case u'!':
    case u'.':
    case u' ':
        token.unit = c;
        return token;
    default:
        break;
    }
    if (c < u'1' || c > u'9') {
        token.unit = u'%';
        token.secondUnit = c;
        return token;
    }
    if (ignoreInserts) {
        // Copied as written: the digits and any type follow as literal units.
        token.unit = u'%';
        token.next = i + 1;
        return token;
    }
    size_t j = i + 1;
    int number = format[j++] - u'0';
    if (messageIsDigit(format[j])) {
        number = number * 10 + (format[j++] - u'0');
    }
    size_t typeEnd = j;
    if (format[j] == u'!') {
        size_t k = j + 1;
        while (format[k] != 0 && format[k] != u'!') {
            ++k;
        }
        if (format[k] != u'!' || !messageParseType(format + j + 1, k - j - 1, token.type)) {
            token.kind = MessageToken::Bad;
            return token;
        }
        typeEnd = k + 1;
    } else {
        token.type.kind = MessageArgKind::WideText;
    }
    token.kind = MessageToken::Insert;
    token.number = number;
    token.next = typeEnd;
    return token;
}

struct MessageOutput {
    DynamicArray<char16_t> units = DynamicArray<char16_t>(kMessageLabel);

    void put(char16_t c) { units.pushBack(c); }
    void putAscii(const char* text) {
        for (; *text != 0; ++text) {
            put(static_cast<char16_t>(static_cast<unsigned char>(*text)));
        }
    }
    // Text padded to the insert's width and cut to its precision.
    void putPadded(const char16_t* text, size_t length, const MessageInsertType& type) {
        if (type.precision >= 0 && length > static_cast<size_t>(type.precision)) {
            length = static_cast<size_t>(type.precision);
        }
        const bool left = std::strchr(type.flags, '-') != nullptr;
        const size_t width = type.width > 0 ? static_cast<size_t>(type.width) : 0;
        const size_t padding = width > length ? width - length : 0;
        if (!left) {
            for (size_t k = 0; k < padding; ++k) {
                put(u' ');
            }
        }
        for (size_t k = 0; k < length; ++k) {
            put(text[k]);
        }
        if (left) {
            for (size_t k = 0; k < padding; ++k) {
                put(u' ');
            }
        }
    }
};

bool messageFormatInsert(MessageOutput& out, const MessageInsertType& type, const MessageArgValue& value) {
    switch (type.kind) {
    case MessageArgKind::WideText: {
        const char16_t* text = value.wideText != nullptr ? value.wideText : u"(null)";
        size_t length = 0;
        while (text[length] != 0) {
            ++length;
        }
        out.putPadded(text, length, type);
        return true;
    }
    case MessageArgKind::NarrowText: {
        const char* text = value.narrowText != nullptr ? value.narrowText : "(null)";
        const int length = static_cast<int>(std::strlen(text));
        if (length == 0) {
            out.putPadded(u"", 0, type);
            return true;
        }
        const int needed = multiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
        if (needed <= 0) {
            return false;
        }
        DynamicArray<char16_t> wide(kMessageLabel);
        wide.resize(static_cast<size_t>(needed));
        multiByteToWideChar(CP_UTF8, 0, text, length, wide.data(), needed);
        out.putPadded(wide.data(), wide.size(), type);
        return true;
    }
    case MessageArgKind::WideChar: {
        const char16_t c = static_cast<char16_t>(value.i);
        out.putPadded(&c, 1, type);
        return true;
    }
    case MessageArgKind::NarrowChar: {
        const unsigned char byte = static_cast<unsigned char>(value.i);
        const char16_t c = byte < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD';
        out.putPadded(&c, 1, type);
        return true;
    }
    default:
        break;
    }
    char printfFormat[32];
    char* s = printfFormat;
    *s++ = '%';
    for (const char* f = type.flags; *f != 0; ++f) {
        *s++ = *f;
    }
    *s = 0;
    char number[16];
    if (type.width >= 0) {
        std::snprintf(number, sizeof(number), "%d", type.width);
        std::strcat(printfFormat, number);
    }
    if (type.precision >= 0) {
        std::snprintf(number, sizeof(number), ".%d", type.precision);
        std::strcat(printfFormat, number);
    }
    std::strcat(printfFormat, type.lengthModifier);
    const size_t end = std::strlen(printfFormat);
    printfFormat[end] = type.conversion;
    printfFormat[end + 1] = 0;
    // Width and precision are at most 1024, and a double needs at most 309 digits before its point.
    char text[2560];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = -1;
    switch (type.kind) {
    case MessageArgKind::Int:
        n = std::snprintf(text, sizeof(text), printfFormat, value.i);
        break;
    case MessageArgKind::Long:
        n = std::snprintf(text, sizeof(text), printfFormat, value.l);
        break;
    case MessageArgKind::LongLong:
        n = std::snprintf(text, sizeof(text), printfFormat, value.ll);
        break;
    case MessageArgKind::Size:
        n = std::snprintf(text, sizeof(text), printfFormat, value.z);
        break;
    case MessageArgKind::Double:
        n = std::snprintf(text, sizeof(text), printfFormat, value.d);
        break;
    case MessageArgKind::Pointer:
        n = std::snprintf(text, sizeof(text), printfFormat, value.p);
        break;
    default:
        break;
    }
#pragma GCC diagnostic pop
    if (n < 0 || static_cast<size_t>(n) >= sizeof(text)) {
        return false;
    }
    out.putAscii(text);
    return true;
}

uint32_t messageFail(char16_t** buffer, int32_t error) {
    *buffer = nullptr;
    setLastError(error);
    return 0;
}

} // namespace

uint32_t formatMessage(uint32_t flags, const char16_t* format, char16_t** buffer, va_list* arguments) {
    if (buffer == nullptr) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    constexpr uint32_t kRequired = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_STRING;
    if ((flags & kRequired) != kRequired || (flags & ~(kRequired | FORMAT_MESSAGE_IGNORE_INSERTS)) != 0 ||
        format == nullptr) {
        return messageFail(buffer, ERROR_INVALID_PARAMETER);
    }
    const bool ignoreInserts = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;

    // First pass: the type of every insert number, so the arguments can be read in order.
    MessageInsertType types[kMessageMaxInsert + 1];
    int highest = 0;
    for (size_t i = 0; format[i] != 0;) {
        const MessageToken token = messageNextToken(format, i, ignoreInserts);
        if (token.kind == MessageToken::Bad) {
            return messageFail(buffer, ERROR_INVALID_PARAMETER);
        }
        if (token.kind == MessageToken::End) {
            break;
        }
        if (token.kind == MessageToken::Insert) {
            MessageInsertType& known = types[token.number];
            if (known.kind == MessageArgKind::None) {
                known = token.type;
            } else if (!known.sameAs(token.type)) {
                return messageFail(buffer, ERROR_INVALID_PARAMETER);
            }
            if (token.number > highest) {
                highest = token.number;
            }
        }
        i = token.next;
    }
    if (highest > 0 && arguments == nullptr) {
        return messageFail(buffer, ERROR_INVALID_PARAMETER);
    }
    MessageArgValue values[kMessageMaxInsert + 1] = {};
    for (int k = 1; k <= highest; ++k) {
        switch (types[k].kind) {
        case MessageArgKind::None:
            // A gap: the types of the later arguments cannot be known.
            return messageFail(buffer, ERROR_INVALID_PARAMETER);
        case MessageArgKind::Int:
        case MessageArgKind::WideChar:
        case MessageArgKind::NarrowChar:
            values[k].i = va_arg(*arguments, int);
            break;
        case MessageArgKind::Long:
            values[k].l = va_arg(*arguments, long);
            break;
        case MessageArgKind::LongLong:
            values[k].ll = va_arg(*arguments, long long);
            break;
        case MessageArgKind::Size:
            values[k].z = va_arg(*arguments, size_t);
            break;
        case MessageArgKind::Double:
            values[k].d = va_arg(*arguments, double);
            break;
        case MessageArgKind::Pointer:
            values[k].p = va_arg(*arguments, const void*);
            break;
        case MessageArgKind::WideText:
            values[k].wideText = va_arg(*arguments, const char16_t*);
            break;
        case MessageArgKind::NarrowText:
            values[k].narrowText = va_arg(*arguments, const char*);
            break;
        }
    }

    // Second pass: the text.
    MessageOutput out;
    for (size_t i = 0; format[i] != 0;) {
        const MessageToken token = messageNextToken(format, i, ignoreInserts);
        if (token.kind == MessageToken::End) {
            break;
        }
        if (token.kind == MessageToken::Insert) {
            if (!messageFormatInsert(out, types[token.number], values[token.number])) {
                return messageFail(buffer, ERROR_INVALID_PARAMETER);
            }
        } else {
            out.put(token.unit);
            if (token.secondUnit != 0) {
                out.put(token.secondUnit);
            }
        }
        i = token.next;
    }
    if (out.units.empty()) {
        *buffer = nullptr;
        setLastError(ERROR_SUCCESS);
        return 0;
    }
    const size_t count = out.units.size();
    auto* block = static_cast<char16_t*>(allocateLabeled((count + 1) * sizeof(char16_t), alignof(char16_t),
                                                         kMessageLabel, kAllocMayFail, __FILE__, __LINE__));
    if (block == nullptr) {
        return messageFail(buffer, ERROR_NOT_ENOUGH_MEMORY);
    }
    std::memcpy(block, out.units.data(), count * sizeof(char16_t));
    block[count] = 0;
    *buffer = block;
    return static_cast<uint32_t>(count);
}

void* localFree(void* block) {
    freeLabeled(block, kMessageLabel);
    return nullptr;
}

} // namespace vireo::host
