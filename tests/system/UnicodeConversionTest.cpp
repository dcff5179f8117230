/*
 * Checks the strict conversion layer, which stops at bad input and reports where, together with
 * the wrappers built for buffers, arrays and strings. The converters take the addresses of a
 * source and a target pointer and advance both, so the tests compare three things: the result
 * code, what was written and how far the source moved. On a stop, the source stays at the start of
 * the character that was not converted, which lets a caller resume or name the position. Lenient
 * mode matters only for unpaired surrogates in UTF-16 input.
 */
#include "system/UnicodeConversion.h"
#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace vireo;

struct UnicodeUtf8Case {
    const char* name;
    std::string bytes;
    // Room in the target; a character above the basic plane needs two units of it.
    size_t targetUnits;
    ConversionResult result;
    std::u16string units; // what was written
    size_t consumed;      // bytes taken from the source
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of a dump of the object's bytes.
void PrintTo(const UnicodeUtf8Case& c, std::ostream* os) {
    *os << c.name;
}

class UnicodeUtf8ToUtf16Test : public testing::TestWithParam<UnicodeUtf8Case> {};

// Each case runs strict and lenient with the same expectations: leniency does not make ill-formed
// UTF-8 acceptable, not even an encoded surrogate.
TEST_P(UnicodeUtf8ToUtf16Test, ConvertsWellFormedTextAndStopsWhereItCannotGoOn) {
    const UnicodeUtf8Case& c = GetParam();
    for (const bool lenient : {false, true}) {
        const auto* begin = reinterpret_cast<const uint8_t*>(c.bytes.data());
        const uint8_t* source = begin;
        // The string is sized to the room under test, so its end is the limit given to the
        // converter. The text written is then the range from data() to the advanced out pointer.
        std::u16string target(c.targetUnits, u'\0');
        char16_t* out = target.data();
        EXPECT_EQ(
            convertUtf8ToUtf16(&source, begin + c.bytes.size(), &out, target.data() + target.size(), lenient),
            c.result);
        EXPECT_EQ(std::u16string(target.data(), out), c.units);
        // A partly read character is not consumed: for "ab" followed by a lone C3 the source stops
        // after 2 bytes, although the third was looked at.
        EXPECT_EQ(static_cast<size_t>(source - begin), c.consumed);
    }
}

// The cases sit on both sides of each limit: F0 90 80 80 is U+10000 and passes, F0 8F BF BF is
// overlong; F4 8F BF BF is U+10FFFF and passes, F4 90 80 80 lies above it. Exhausted means that
// more input or more room could help, illegal means that nothing can. In the last case 'a' takes
// one of two units and the pair needs two, so neither half is written. The names become part of
// the test names and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnicodeUtf8ToUtf16Test,
    testing::Values(
        UnicodeUtf8Case{"Ascii", "ab", 4, kConversionOk, u"ab", 2},
        UnicodeUtf8Case{"AllLengths", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 8, kConversionOk,
                        u"a\u00E9\u20AC\U0001F600", 10},
        UnicodeUtf8Case{"FirstAboveTheBasicPlane", "\xF0\x90\x80\x80", 2, kConversionOk, u"\xD800\xDC00", 4},
        UnicodeUtf8Case{"LastCharacter", "\xF4\x8F\xBF\xBF", 2, kConversionOk, u"\U0010FFFF", 4},
        UnicodeUtf8Case{"OverlongSlash", "x\xC0\xAF", 4, kConversionSourceIllegal, u"x", 1},
        UnicodeUtf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", 4, kConversionSourceIllegal, u"", 0},
        UnicodeUtf8Case{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", 4, kConversionSourceIllegal, u"", 0},
        UnicodeUtf8Case{"EncodedSurrogate", "\xED\xA0\x80", 4, kConversionSourceIllegal, u"", 0},
        UnicodeUtf8Case{"AboveTheLastCharacter", "\xF4\x90\x80\x80", 4, kConversionSourceIllegal, u"", 0},
        UnicodeUtf8Case{"LeadByteTooHigh", "\xF5\x80\x80\x80", 4, kConversionSourceIllegal, u"", 0},
        UnicodeUtf8Case{"FiveByteForm", "\xF8\x88\x80\x80\x80", 4, kConversionSourceIllegal, u"", 0},
        UnicodeUtf8Case{"LoneTrailingByte", "\x80", 4, kConversionSourceIllegal, u"", 0},
        UnicodeUtf8Case{"BadTrailingByte", "\xC3\x28", 4, kConversionSourceIllegal, u"", 0},
        UnicodeUtf8Case{"EndsAfterTheFirstByteOfTwo", "ab\xC3", 4, kConversionSourceExhausted, u"ab", 2},
        UnicodeUtf8Case{"EndsInsideFourBytes", "\xF0\x9F\x98", 4, kConversionSourceExhausted, u"", 0},
        UnicodeUtf8Case{"TargetFull", "abc", 2, kConversionTargetExhausted, u"ab", 2},
        UnicodeUtf8Case{"NoRoomForThePair", "a\xF0\x9F\x98\x80", 2, kConversionTargetExhausted, u"a", 1}),
    [](const testing::TestParamInfo<UnicodeUtf8Case>& info) { return info.param.name; });

// The length must match the character exactly. Too few bytes (E2 82), too many ('A' with 80 after
// it) and none at all are all refused, as are overlong forms, surrogates and values above
// U+10FFFF.
TEST(UnicodeConversion, IsLegalUtf8JudgesOneWholeCharacter) {
    struct Case {
        std::string bytes;
        bool legal;
    };
    const Case cases[] = {
        {"A", true},
        {"\x7F", true},
        {"\xC2\x80", true},
        {"\xDF\xBF", true},
        {"\xE0\xA0\x80", true},
        {"\xED\x9F\xBF", true},
        {"\xEE\x80\x80", true},
        {"\xF0\x90\x80\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},
        {"\xED\xA0\x80", false},
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},
        {"\xBF", false},
        {"\xE2\x82", false},
        {"\xC3", false},
        {"A\x80", false},
        {"\xC3\xA9\x80", false},
        {"\xE2\x28\xAC", false},
        {"\xF0\x9F\x98\x80\x80", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            isLegalUtf8(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int>(c.bytes.size())),
            c.legal)
            << testing::PrintToString(c.bytes);
    }
}

TEST(UnicodeConversion, Utf16PairsCombineAndUnpairedSurrogatesStopOrAreKeptAsTheyAre) {
    struct Case {
        std::u16string units;
        bool lenient;
        ConversionResult result;
        std::string bytes;
        size_t consumed;
    };
    const char16_t high = 0xD83D; // encoded as it is: ED A0 BD
    const char16_t low = 0xDE00;  // encoded as it is: ED B8 80
    // Strict mode refuses a surrogate that cannot pair; lenient mode encodes it alone in three
    // bytes and goes on. For low, high, low the first unit is kept as ED B8 80, then the other two
    // still combine into F0 9F 98 80: 7 bytes from 3 units.
    const Case cases[] = {
        {u"\U00010000", false, kConversionOk, "\xF0\x90\x80\x80", 2},
        {u"a\u00E9\u20AC", false, kConversionOk, "a\xC3\xA9\xE2\x82\xAC", 3},
        // A high surrogate that ends the text may pair with what follows in the next piece.
        {std::u16string{u'a', high}, false, kConversionSourceExhausted, "a", 1},
        {std::u16string{u'a', high}, true, kConversionOk, "a\xED\xA0\xBD", 2},
        {std::u16string{high, u'b'}, false, kConversionSourceIllegal, "", 0},
        {std::u16string{high, u'b'}, true, kConversionOk,
         "\xED\xA0\xBD"
         "b",
         2},
        {std::u16string{low, high, low}, false, kConversionSourceIllegal, "", 0},
        {std::u16string{low, high, low}, true, kConversionOk, "\xED\xB8\x80\xF0\x9F\x98\x80", 3},
        {std::u16string{low, low}, true, kConversionOk, "\xED\xB8\x80\xED\xB8\x80", 2},
        {std::u16string{u'\uFFFD'}, false, kConversionOk, "\xEF\xBF\xBD", 1},
    };
    for (const Case& c : cases) {
        // Sixteen bytes exceed the longest expected output, so a full target cannot influence
        // these cases.
        std::string target(16, '\0');
        const char16_t* source = c.units.data();
        auto* out = reinterpret_cast<uint8_t*>(target.data());
        EXPECT_EQ(convertUtf16ToUtf8(&source, c.units.data() + c.units.size(), &out,
                                     reinterpret_cast<uint8_t*>(target.data()) + target.size(), c.lenient),
                  c.result);
        EXPECT_EQ(std::string(target.data(), reinterpret_cast<char*>(out)), c.bytes);
        EXPECT_EQ(static_cast<size_t>(source - c.units.data()), c.consumed);
    }
    // A kept surrogate needs its three bytes of room like any other character of the basic plane.
    const std::u16string lone{u'a', low};
    // 'a' uses one byte and leaves two, one less than the surrogate needs. Lenient mode must still
    // respect the limit and leave the source on the surrogate.
    uint8_t three[3];
    const char16_t* loneSource = lone.data();
    uint8_t* loneOut = three;
    EXPECT_EQ(convertUtf16ToUtf8(&loneSource, lone.data() + lone.size(), &loneOut, three + 3, true),
              kConversionTargetExhausted);
    EXPECT_EQ(loneOut - three, 1);
    EXPECT_EQ(loneSource - lone.data(), 1);
    // A full target backs up to the character that did not fit, pairs included.
    const std::u16string text = u"a\U0001F600";
    // 'a' leaves three bytes where the pair needs four. Both units of the pair are given back, so
    // the source ends at 1 and not between the halves.
    uint8_t small[4];
    const char16_t* source = text.data();
    uint8_t* out = small;
    EXPECT_EQ(convertUtf16ToUtf8(&source, text.data() + text.size(), &out, small + 4, false),
              kConversionTargetExhausted);
    EXPECT_EQ(out - small, 1);
    EXPECT_EQ(source - text.data(), 1);
}

// U+10000 is the lowest character that needs a pair. Subtracting 0x10000 leaves zero for both
// halves, so they are exactly D800 and DC00, and a wrong comparison at the limit would show here.
TEST(UnicodeConversion, TheCharacterAboveTheBasicPlaneRoundTrips) {
    const std::string bytes = "\xF0\x90\x80\x80";
    DynamicArray<char16_t> units(kMemLabelDefault);
    ASSERT_TRUE(stringToUtf16Array(String(bytes.c_str()), units));
    // An assertion rather than an expectation, because the lines after it index both units.
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0], 0xD800);
    EXPECT_EQ(units[1], 0xDC00);
    String back;
    ASSERT_TRUE(utf16ArrayToString(units.data(), units.size(), back));
    EXPECT_EQ(back, bytes);
}

TEST(UnicodeConversion, WrappersReportIllFormedTextAndGiveTheirFailureResults) {
    HostTestCapture capture;
    char16_t target[8];
    // The 99 proves that a failed call sets the count to zero instead of leaving it untouched.
    size_t count = 99;
    EXPECT_FALSE(utf8ToUtf16Buffer("ok\xC0\xAF", 4, target, &count));
    EXPECT_EQ(count, 0u);
    // The position counts from zero: 'o' and 'k' are bytes 0 and 1, so the bad C0 is byte 2.
    EXPECT_EQ(capture.errors("utf8ToUtf16Buffer: ill-formed UTF-8 at byte 2"), 1) << capture.allReports();
    // A character cut off by the end is left out; that is not an error.
    EXPECT_TRUE(utf8ToUtf16Buffer("ab\xC3", 3, target, &count));
    EXPECT_EQ(count, 2u);

    DynamicArray<char16_t> units(kMemLabelDefault);
    // The old element must be gone after the failure, so a caller never mistakes earlier content
    // for a result.
    units.pushBack(u'x');
    EXPECT_FALSE(stringToUtf16Array(String("\xED\xA0\x80"), units));
    EXPECT_TRUE(units.empty());
    EXPECT_EQ(capture.errors("stringToUtf16Array"), 1);
    EXPECT_TRUE(stringToUtf16Array(String("h\xC3\xA9"), units));
    EXPECT_EQ(std::u16string(units.data(), units.size()), u"h\u00E9");

    String text("old");
    // A low surrogate with no high one before it. This wrapper converts leniently, so DC00 becomes
    // ED B0 80 and the call succeeds without a warning.
    const char16_t lone[] = {u'a', 0xDC00, u'b'};
    EXPECT_TRUE(utf16ArrayToString(lone, 3, text));
    EXPECT_EQ(text, "a\xED\xB0\x80"
                    "b")
        << "the unpaired surrogate is kept";
    EXPECT_EQ(capture.warnings("utf16ArrayToString"), 0) << capture.allReports();
    // A count of zero is a success that clears the old text.
    EXPECT_TRUE(utf16ArrayToString(lone, 0, text));
    EXPECT_TRUE(text.empty());
}

// Only bytes that belong to no whole, legal character turn into '%' and two uppercase hex digits.
// After a bad byte the scan resumes at the very next one, so in C3 followed by '(' the bracket
// survives, and a good character after a stray 80 is kept whole.
TEST(UnicodeConversion, IllFormedBytesAreEscapedOneByOneAndWellFormedCharactersKept) {
    struct Case {
        std::string bytes;
        std::string escaped;
    };
    const Case cases[] = {
        {"/data/game", "/data/game"},
        {"100%/caf\xC3\xA9", "100%/caf\xC3\xA9"}, // '%' and a two-byte character stay
        {"/in\xFFstall", "/in%FFstall"},
        {"\xC3", "%C3"},                                 // a character cut off by the end
        {"\xC3(", "%C3("},                               // a lead byte without its trailing byte
        {"\xE2\x82", "%E2%82"},                          // two bytes of a three-byte character
        {"\xC0\xAF", "%C0%AF"},                          // an overlong '/'
        {"\xED\xA0\x80", "%ED%A0%80"},                   // an encoded surrogate
        {"\x80\xF0\x9F\x98\x80", "%80\xF0\x9F\x98\x80"}, // a stray trailing byte before a character
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const Case& c : cases) {
        const String escaped = escapeIllFormedUtf8(c.bytes);
        // Comparing by size and not as a C string lets the case with a zero byte inside check the
        // text after it.
        EXPECT_EQ(std::string(escaped.data(), escaped.size()), c.escaped) << c.bytes;
    }
}
