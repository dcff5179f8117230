// The crash path's own text: numbers in decimal and hexadecimal with their zero padding (each as printf
// writes it), text cut at the buffer's end and always ended, and the readers of numbers and of ASCII text
// ignoring case.
#include "system/CrashText.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vireo {

namespace {

// Takes snprintf's output as the reference. The format has to match the type of value, and 128
// bytes are ample for a 64-bit number of at most 20 characters.
std::string crashTextTestPrintf(const char* format, auto value) {
    char expected[128];
    std::snprintf(expected, sizeof(expected), format, value);
    return expected;
}

} // namespace

TEST(CrashTextTest, NumbersReadAsPrintfWritesThem) {
    struct SignedCase {
        int64_t value;
        int width;
        const char* format;
    };
    // The width counts the sign, so -7 at width 4 is "-007", and it is a minimum, so 12345 at
    // width 2 stays whole. INT64_MIN is listed because its magnitude does not fit int64_t.
    const SignedCase signedCases[] = {
        {0, 0, "%" PRId64},         {7, 0, "%" PRId64},         {-7, 0, "%" PRId64},
        {7, 4, "%04" PRId64},       {-7, 4, "%04" PRId64},      {12345, 2, "%02" PRId64},
        {INT64_MIN, 0, "%" PRId64}, {INT64_MAX, 0, "%" PRId64}, {2026, 4, "%04" PRId64},
    };
    for (const SignedCase& c : signedCases) {
        char bytes[64];
        CrashText text(bytes);
        text.decimal(c.value, c.width);
        EXPECT_EQ(std::string(text.c_str()), crashTextTestPrintf(c.format, c.value))
            << c.value << " " << c.width;
        EXPECT_EQ(text.size(), std::string(text.c_str()).size());
    }
    struct UnsignedCase {
        uint64_t value;
        int width;
        const char* decimalFormat;
        const char* hexFormat;
    };
    // The same value can be padded in one base and not in the other: 0x33 at width 4 gives "0051"
    // and "0033", while 0xC0000005 at width 8 has ten decimal digits and exactly eight hexadecimal
    // ones.
    const UnsignedCase unsignedCases[] = {
        {0, 0, "%" PRIu64, "%" PRIx64},
        {0, 16, "%016" PRIu64, "%016" PRIx64},
        {0xC0000005u, 8, "%08" PRIu64, "%08" PRIx64},
        {0xAB, 2, "%02" PRIu64, "%02" PRIx64},
        {0x7, 2, "%02" PRIu64, "%02" PRIx64},
        {0x33, 4, "%04" PRIu64, "%04" PRIx64},
        {UINT64_MAX, 16, "%016" PRIu64, "%016" PRIx64},
        {0x123456789ABCDEF0u, 4, "%04" PRIu64, "%04" PRIx64},
    };
    for (const UnsignedCase& c : unsignedCases) {
        // Both writers below use this buffer, so the decimal text has to be checked before the
        // second one is constructed.
        char bytes[64];
        CrashText decimal(bytes);
        decimal.unsignedDecimal(c.value, c.width);
        EXPECT_EQ(std::string(decimal.c_str()), crashTextTestPrintf(c.decimalFormat, c.value)) << c.value;
        CrashText hex(bytes);
        hex.hex(c.value, c.width);
        EXPECT_EQ(std::string(hex.c_str()), crashTextTestPrintf(c.hexFormat, c.value)) << c.value;
    }
}

TEST(CrashTextTest, TextIsCutAtTheBufferEndAndAlwaysEnded) {
    char bytes[8];
    CrashText text(bytes);
    // Two, four and one characters make seven, which with the NUL fills the buffer exactly and
    // does not yet count as cut.
    text.text("0x").hex(0xDEAD, 4).character('\n');
    EXPECT_STREQ(text.c_str(), "0xdead\n");
    EXPECT_FALSE(text.truncated());
    text.text("more");
    EXPECT_STREQ(text.c_str(), "0xdead\n") << "seven characters and the NUL fill eight bytes";
    EXPECT_TRUE(text.truncated());
    EXPECT_EQ(text.size(), 7u);
    // Clearing resets the truncated mark as well as the text.
    text.clear();
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_FALSE(text.truncated());
    // The length takes "abc" and the null text adds nothing. Four places are left, so 123456 keeps
    // its leading digits, "1234".
    text.text("abcdefghij", 3).text(nullptr).unsignedDecimal(123456);
    EXPECT_STREQ(text.c_str(), "abc1234");

    // One byte has room for the NUL alone, which must replace the 'x'.
    char one[1] = {'x'};
    CrashText empty(one);
    empty.text("a").decimal(5);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_TRUE(empty.truncated());
    // With no buffer there is nowhere to write a NUL, yet c_str() still has to give an empty text.
    CrashText none(nullptr, 0);
    none.text("a");
    EXPECT_STREQ(none.c_str(), "");
    EXPECT_EQ(none.size(), 0u);
}

TEST(CrashTextTest, NumbersAreReadUpToTheFirstOtherCharacter) {
    uint64_t value = 1;
    const char maps[] = "7f12aB00-7f12ac00 r-xp";
    // Digits of either letter case are taken, and the returned pointer rests on the character that
    // stopped the reading.
    const char* at = crashParseHex(maps, value);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(value, 0x7f12ab00u);
    EXPECT_EQ(*at, '-');
    // Null means that no digit was found at the start; a sign is not accepted either.
    EXPECT_EQ(crashParseHex("-1", value), nullptr);
    EXPECT_EQ(crashParseHex("", value), nullptr);
    at = crashParseDecimal(crashSkipBlanks(" \t 123456 kB"), value);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(value, 123456u);
    EXPECT_STREQ(at, " kB");
    EXPECT_EQ(crashParseDecimal("x1", value), nullptr);
    EXPECT_STREQ(crashSkipBlanks("  \t"), "");
}

TEST(CrashTextTest, AsciiTextComparesIgnoringCaseUpToItsLength) {
    // The third argument limits the comparison; the name is 14 characters long. In the next case
    // the differing fourth characters lie beyond the limit of three.
    EXPECT_TRUE(crashEqualsIgnoringAsciiCase("LIBMANGOHUD.SO", "libMangoHud.so", 14));
    EXPECT_TRUE(crashEqualsIgnoringAsciiCase("abcX", "ABCy", 3));
    EXPECT_FALSE(crashEqualsIgnoringAsciiCase("abc", "abd", 3));
    EXPECT_FALSE(crashEqualsIgnoringAsciiCase("ab", "abc", 3)) << "a shorter text ends in its NUL";
    // Both texts end together before the limit, which counts as equal.
    EXPECT_TRUE(crashEqualsIgnoringAsciiCase("ab", "AB", 5));
    // The second bytes, 0xa9 and 0x89, differ just by the bit that separates upper from lower case
    // in ASCII, so folding without a check for letters would call them equal.
    EXPECT_FALSE(crashEqualsIgnoringAsciiCase("\xc3\xa9", "\xc3\x89", 2)) << "only ASCII letters fold";
}

} // namespace vireo
