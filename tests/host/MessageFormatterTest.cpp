/*
 * Runs formatMessage on numbered inserts such as %1!d!, on percent escapes and on input it has to
 * refuse. A variadic helper clears the last error, formats, copies the text and frees the buffer.
 * It turns a refusal into text holding the error number, so success and failure are both compared
 * with plain literals.
 */
#include "host/MessageFormatter.h"
#include "host/HostErrors.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

using namespace vireo::host;

namespace {

// The formatted text, or "<failed error>" when the formatter refuses.
std::u16string messageTestFormat(uint32_t flags, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    char16_t* buffer = nullptr;
    setLastError(ERROR_SUCCESS);
    const uint32_t length = formatMessage(flags, format, &buffer, &args);
    va_end(args);
    // No buffer does not always mean failure: a format that yields no text, such as "%0", gives
    // none either. The last error, cleared before the call, tells the two apart.
    if (buffer == nullptr) {
        EXPECT_EQ(length, 0u);
        if (getLastError() != ERROR_SUCCESS) {
            const std::string text = "<failed " + std::to_string(getLastError()) + ">";
            return std::u16string(text.begin(), text.end());
        }
        return std::u16string();
    }
    // The length leaves out the terminator, which must still be there. localFree returns null once
    // the buffer is released.
    std::u16string text(buffer, length);
    EXPECT_EQ(buffer[length], 0);
    EXPECT_EQ(localFree(buffer), nullptr);
    return text;
}

constexpr uint32_t kMessageTestFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_STRING;

} // namespace

TEST(MessageFormatter, NumberedInsertsTakeTheArgumentsInNumberOrderWithTheirTypes) {
    EXPECT_EQ(messageTestFormat(kMessageTestFlags, u"%1 %2!d!", u"x", 5), u"x 5");
    // Numbers, not positions, pick the arguments; an insert may repeat.
    EXPECT_EQ(messageTestFormat(kMessageTestFlags, u"%2!d!-%1-%2!d!", u"a", 7), u"7-a-7");
    // Each argument must have exactly the type its insert names, since a va_list carries no types.
    // The !S! insert takes a narrow string, read as UTF-8: the bytes C3 A9 become one character.
    EXPECT_EQ(messageTestFormat(kMessageTestFlags, u"%1!04x!|%2!-5s!|%3!.2f!|%4!I64u!|%5!S!", 0xab, u"ab",
                                2.5, (long long)1 << 40, "\xC3\xA9t\xC3\xA9"),
              u"00ab|ab   |2.50|1099511627776|\u00E9t\u00E9");
    EXPECT_EQ(
        messageTestFormat(kMessageTestFlags, u"%1!c!%2!hc!%3!.3s!", int(u'\u00E9'), int('z'), u"abcdef"),
        u"\u00E9zabc");
    EXPECT_EQ(messageTestFormat(kMessageTestFlags, u"[%1]", static_cast<const char16_t*>(nullptr)),
              u"[(null)]");
    EXPECT_EQ(messageTestFormat(kMessageTestFlags, u"%1%2%3%4%5%6%7%8%9 %100", u"ten", u"2", u"3", u"4", u"5",
                                u"6", u"7", u"8", u"9", u"X"),
              u"ten23456789 X0"); // at most two digits: %100 is insert 10 and a '0'
}

TEST(MessageFormatter, EscapesGiveTheirCharactersAndPercentZeroEndsTheText) {
    EXPECT_EQ(messageTestFormat(kMessageTestFlags, u"100%% done%n%ttab%! %. % x%0 never"),
              u"100% done\n\ttab! .  x");
    // An unknown escape is kept as written; a trailing '%' too.
    EXPECT_EQ(messageTestFormat(kMessageTestFlags, u"50%off %"), u"50%off %");
    EXPECT_EQ(messageTestFormat(kMessageTestFlags, u"%0"), u"");
}

TEST(MessageFormatter, IgnoringInsertsCopiesThemAsWritten) {
    // Only numbered inserts are left alone; the %n escape still becomes a line break.
    EXPECT_EQ(messageTestFormat(kMessageTestFlags | FORMAT_MESSAGE_IGNORE_INSERTS, u"%1 and %2!bad!%n"),
              u"%1 and %2!bad!\n");
}

TEST(MessageFormatter, BadFormatsAndFlagsFailWithoutReadingArguments) {
    const std::u16string invalid = u"<failed 87>";
    struct Case {
        const char16_t* format;
        const char* why;
    };
    const Case cases[] = {
        {u"%1 %3", "a gap hides the type of the third argument"},
        {u"%1!d! %1!s!", "one insert with two types"},
        {u"%1!d", "an unclosed type"},
        {u"%1!*d!", "a width taken from the arguments"},
        {u"%1!k!", "an unknown conversion"},
        {u"%1!dd!", "text after the conversion"},
        {u"%1!2000d!", "a width above the limit"},
        {u"%1!Lf!", "a long double"},
        {u"%1!ws! %2!wd!", "a wide length on an integer"},
    };
    // The arguments are integers although some formats ask for strings. Reading 1 as a pointer
    // would crash, so a format has to be rejected before its arguments are used.
    for (const Case& c : cases) {
        EXPECT_EQ(messageTestFormat(kMessageTestFlags, c.format, 1, 2, 3), invalid) << c.why;
    }
    // The allocate flag is required, and an unknown flag bit is refused too.
    EXPECT_EQ(messageTestFormat(FORMAT_MESSAGE_FROM_STRING, u"x"), invalid);
    EXPECT_EQ(messageTestFormat(kMessageTestFlags | 0x1000, u"x"), invalid);
    // Starts as a non-null value to show that a failing call sets the pointer to null.
    char16_t* buffer = reinterpret_cast<char16_t*>(1);
    EXPECT_EQ(formatMessage(kMessageTestFlags, nullptr, &buffer, nullptr), 0u);
    EXPECT_EQ(buffer, nullptr);
    // An insert needs an argument list, so a null list is refused.
    EXPECT_EQ(formatMessage(kMessageTestFlags, u"%1", &buffer, nullptr), 0u);
    EXPECT_EQ(getLastError(), ERROR_INVALID_PARAMETER);
}
