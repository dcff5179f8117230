/*
 * Checks the vireo string helpers by passing them literal input and comparing the results with
 * fixed values. The tests share no fixture or state, so none depends on another having run. Where
 * a helper fills a caller's buffer, the buffer has no room for a terminator or carries a sentinel,
 * which shows how far the helper writes.
 */
#include "core/strings/StringUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

using vireo::String;

TEST(StringUtilities, ParseVersionNumberPacksEachPart) {
    struct Case {
        const char* text;
        uint32_t expected;
    };
    // The major number takes the top eight bits as two decimal digits, minor and patch one nibble
    // each, then come a type nibble and three build digits: 12.0.5b7 packs as 12, 0, 5, 6, 007.
    // The type is 2 for d, 4 for a, 6 for b, 8 for f, 10 for p and 0 for x. Text that stops after
    // a number gets 8, but a trailing dot leaves 0. Build 1234 keeps its first three digits.
    const Case cases[] = {
        {"2.7.1f3", 0x02718003u},  {"3.4", 0x03408000u},
        {"12.0.5b7", 0x12056007u}, {"", 0u},
        {"5", 0x05008000u},        {"4.6.2p123", 0x0462A123u},
        {"1.0.0a1", 0x01004001u},  {"1.0.0d45", 0x01002045u},
        {"1.2.3x9", 0x01230009u},  {"1.2.3f1234", 0x01238123u},
        {"1.2.3F", 0x01238000u},   {"2.", 0x02000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vireo::parseVersionNumber(c.text), c.expected) << c.text;
    }
    // The type nibble sits above the build digits, so b (6) sorts before f (8) in a plain integer
    // comparison whatever the build numbers are.
    EXPECT_LT(vireo::parseVersionNumber("4.6.2b9"), vireo::parseVersionNumber("4.6.2f1"));
}

TEST(StringUtilities, IsNumberTextAcceptsSignsAndOneSeparator) {
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"-1,5", true},   {"+.5", true},  {"42", true},  {"7.", true},   {"1-2", false},
        {"1.2.3", false}, {"-", false},   {"+", false},  {"", false},    {".", false},
        {"1,2.3", false}, {"1e5", false}, {" 1", false}, {"--1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vireo::isNumberText(c.text), c.expected) << c.text;
        EXPECT_EQ(vireo::isNumberText(String(c.text)), c.expected) << c.text;
    }
    // The explicit length 3 keeps the embedded zero byte in the String, so the check must look
    // past it and refuse the text. The literal is split because "\02" would be read as a single
    // octal escape.
    EXPECT_FALSE(vireo::isNumberText(String("1\0"
                                            "2",
                                            3)));
}

TEST(StringUtilities, FormatStringKeepsTheFirst10239Characters) {
    std::string big(20000, 'k');
    // Index 10238 is the last character that survives the cut, so finding the L at the back proves
    // that exactly the tail was dropped.
    big[10238] = 'L';
    String result("old");
    String& returned = vireo::formatString(result, "%s", big.c_str());
    EXPECT_EQ(&returned, &result);
    ASSERT_EQ(result.size(), 10239u);
    EXPECT_EQ(result.back(), 'L');
    vireo::formatString(result, "%s and %d", result.substr(0, 3).c_str(), 5);
    EXPECT_EQ(result, "kkk and 5");
    // An argument pointing into the result itself.
    vireo::formatString(result, "[%s]", result.c_str());
    EXPECT_EQ(result, "[kkk and 5]");
}

TEST(StringUtilities, IntToStringAndConcatenation) {
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
    // spelled as one int literal.
    EXPECT_EQ(vireo::intToString(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(vireo::intToString(0), "0");
    EXPECT_EQ(vireo::concatCStrings("abc", "defghijklmnopqrstu"), "abcdefghijklmnopqrstu");
    EXPECT_EQ(vireo::concatStringCString(String("x"), ""), "x");
}

TEST(StringUtilities, ComparisonsAndPrefixes) {
    EXPECT_TRUE(vireo::startsWith("Assets/file", "Assets/"));
    EXPECT_FALSE(vireo::startsWith("Ass", "Assets"));
    EXPECT_TRUE(vireo::startsWith("anything", ""));
    EXPECT_TRUE(vireo::startsWithIgnoreCase(String("ASSETS/x"), String("assets")));
    EXPECT_FALSE(vireo::startsWithIgnoreCase(String("As"), String("assets")));
    EXPECT_EQ(vireo::compareCStrings("abc", "abc"), 0);
    EXPECT_EQ(vireo::compareCStrings("abd", "abc"), 1);
    // The result is the difference of the first unequal characters; here the terminator 0 meets
    // 'c', giving -99.
    EXPECT_EQ(vireo::compareCStrings("ab", "abc"), -'c');
    EXPECT_LT(vireo::compareCStrings("\x80", "a"), 0); // signed characters
    EXPECT_EQ(vireo::compareIgnoreCaseAscii("HeLLo", "hello"), 0);
    EXPECT_LT(vireo::compareIgnoreCaseAscii("Apple", "banana"), 0);
}

TEST(StringUtilities, ParseIntegerAndFloatPrefix) {
    EXPECT_EQ(vireo::parseInteger("  -123abc"), -123);
    EXPECT_EQ(vireo::parseInteger("+7"), 7);
    EXPECT_EQ(vireo::parseInteger("x"), 0);
    // A value beyond the int32 range is clamped instead of wrapping round.
    EXPECT_EQ(vireo::parseInteger("99999999999"), INT32_MAX);

    int used = -1;
    EXPECT_FLOAT_EQ(vireo::parseFloatPrefix("-12.25e3", &used), -12.25f);
    // Parsing stops at the 'e', as exponents are not taken: "-12.25" is six characters.
    EXPECT_EQ(used, 6);
    EXPECT_FLOAT_EQ(vireo::parseFloatPrefix("+.5;", &used), 0.5f);
    EXPECT_EQ(used, 3);
    EXPECT_FLOAT_EQ(vireo::parseFloatPrefix("abc", &used), 0.0f);
    EXPECT_EQ(used, 0);
    EXPECT_FLOAT_EQ(vireo::parseFloatPrefix("3", nullptr), 3.0f);
}

TEST(StringUtilities, HexConversionsRoundTripInEitherCase) {
    const uint8_t bytes[] = {0x00, 0x1f, 0xa0, 0xff};
    EXPECT_EQ(vireo::bytesToHexString(bytes, 4), "001fa0ff");
    char text[8];
    // The return value counts input bytes, not the eight characters written.
    EXPECT_EQ(vireo::bytesToHexText(bytes, 4, text), 4);
    EXPECT_EQ(std::string(text, 8), "001fa0ff");
    uint8_t back[4] = {};
    vireo::hexTextToBytes("001FA0fF", 4, back);
    EXPECT_EQ(0, std::memcmp(back, bytes, 4));
    EXPECT_EQ(vireo::bytesToHexString(bytes, 0), "");
}

TEST(StringUtilities, GuidToHexTextWritesEachWordLeastSignificantNibbleFirst) {
    const uint32_t words[4] = {0x12345678u, 0, 0, 15};
    char text[33];
    text[32] = '#';
    vireo::guidToHexText(words, text);
    EXPECT_EQ(text[32], '#'); // not terminated, nothing written past 32
    EXPECT_EQ(std::string(text, 32), "87654321"
                                     "0000000000000000"
                                     "f0000000");
    EXPECT_EQ(vireo::guidToString(words), "876543210000000000000000f0000000");
}

TEST(StringUtilities, CreateGuidGivesDistinctVersionFourGuids) {
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        uint32_t words[4];
        // words holds nothing defined until createGuid succeeds, so a failure ends the test before
        // the reads below.
        ASSERT_TRUE(vireo::createGuid(words));
        EXPECT_EQ(words[1] >> 28, 4u);       // version nibble
        EXPECT_EQ((words[2] >> 6) & 3u, 2u); // RFC 4122 variant
        seen.insert(vireo::guidToString(words).c_str());
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST(StringUtilities, TrimCharactersCutsBothEnds) {
    EXPECT_EQ(vireo::trimCharacters("  \thello world\n ", " \t\n"), "hello world");
    EXPECT_EQ(vireo::trimCharacters("xxxx", "x"), "");
    EXPECT_EQ(vireo::trimCharacters("", "x"), "");
    // With an empty set no character qualifies for trimming, and the text comes back whole.
    EXPECT_EQ(vireo::trimCharacters("abc", ""), "abc");
}
