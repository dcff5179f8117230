/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions, each in a lenient mode that
 * puts U+FFFD in place of ill-formed input and a strict mode that fails instead. Decoding runs as
 * a parameterised table through one helper, while encoding and bad arguments use tables looped
 * over inside their tests. Both functions return the number of units written, or 0 on failure with
 * the reason in the last error, so the tests clear that error before the calls whose reason they
 * check.
 */
#include "host/CodePageConversion.h"
#include "host/HostErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace vireo;
using namespace vireo::host;

struct CodePageDecodeCase {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::string bytes;
    std::u16string lenient; // the result without the strict flag
    bool wellFormed;        // whether the strict flag lets it through
};

// Parameterised tests print a case by its name.
void PrintTo(const CodePageDecodeCase& c, std::ostream* os) {
    *os << c.name;
}

namespace {

// The target cannot be too small: UTF-8 yields at most one UTF-16 unit per byte, replacements
// included, since four bytes make a pair of two. A failed call returns 0 and so gives an empty
// string.
std::u16string codePageDecode(const std::string& bytes, uint32_t flags, int* result, bool* replaced) {
    std::u16string out(bytes.size() + 4, u'\0');
    *result = multiByteToWideChar(CP_UTF8, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(),
                                  static_cast<int>(out.size()), replaced);
    out.resize(*result > 0 ? static_cast<size_t>(*result) : 0);
    return out;
}

} // namespace

class CodePageDecodeTest : public testing::TestWithParam<CodePageDecodeCase> {};

TEST_P(CodePageDecodeTest, IllFormedPiecesBecomeReplacementsOrFailWhenStrict) {
    const CodePageDecodeCase& c = GetParam();
    int result = 0;
    // Starts as true so that a well-formed case shows the call clearing it, not just leaving it
    // alone.
    bool replaced = true;
    EXPECT_EQ(codePageDecode(c.bytes, 0, &result, &replaced), c.lenient);
    EXPECT_EQ(replaced, !c.wellFormed);

    setLastError(ERROR_SUCCESS);
    const std::u16string strict = codePageDecode(c.bytes, MB_ERR_INVALID_CHARS, &result, &replaced);
    if (c.wellFormed) {
        EXPECT_EQ(strict, c.lenient);
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(getLastError(), ERROR_NO_UNICODE_TRANSLATION);
    }
}

// The replacement count follows from how far a sequence is valid. E2 82 is a proper start cut
// short and gives one. C0 can start nothing, so C0 AF gives two. After ED the byte A0 is not
// allowed, nor 90 after F4, so the lead stands alone and each trailing byte is replaced as well:
// three and four.
INSTANTIATE_TEST_SUITE_P(
    Utf8, CodePageDecodeTest,
    testing::Values(
        CodePageDecodeCase{"Ascii", "abc", u"abc", true},
        CodePageDecodeCase{"TwoBytes", "\xC3\xA9", u"\u00E9", true},
        CodePageDecodeCase{"FourBytesMakeAPair", "\xF0\x9F\x98\x80", u"\U0001F600", true},
        CodePageDecodeCase{"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD", false},
        CodePageDecodeCase{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
        CodePageDecodeCase{"AboveTheLastCharacter", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        CodePageDecodeCase{"TruncatedSequenceIsOnePiece", "a\xE2\x82", u"a\uFFFD", false},
        CodePageDecodeCase{"BrokenSequenceKeepsTheNextCharacter",
                           "\xE2\x82"
                           "A",
                           u"\uFFFDA", false},
        CodePageDecodeCase{"LoneTrailingByte", "\x80x", u"\uFFFDx", false},
        CodePageDecodeCase{"InvalidLeadByte", "\xFF", u"\uFFFD", false},
        CodePageDecodeCase{"EmbeddedZeroIsAUnit", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true}),
    [](const testing::TestParamInfo<CodePageDecodeCase>& info) { return info.param.name; });

TEST(CodePageConversion, ZeroTerminatedSourceCountsTheTerminatorAndCapacityZeroAsksForTheLength) {
    // A length of -1 reads up to the terminator and counts it: h, the accented letter and the zero
    // make 3 units. With a capacity of 0 the null target is accepted.
    EXPECT_EQ(multiByteToWideChar(CP_UTF8, 0, "h\xC3\xA9", -1, nullptr, 0), 3);
    // Filled with x so that the comparison proves the terminator was written.
    char16_t out[3] = {u'x', u'x', u'x'};
    EXPECT_EQ(multiByteToWideChar(CP_ACP, 0, "h\xC3\xA9", -1, out, 3), 3);
    EXPECT_EQ(std::u16string(out, 3), std::u16string(u"h\u00E9\0", 3));
    // The same text the other way: 1 byte for h, 2 for the accented letter, 1 for the terminator.
    EXPECT_EQ(wideCharToMultiByte(CP_UTF8, 0, u"h\u00E9", -1, nullptr, 0), 4);
}

TEST(CodePageConversion, BadArgumentsAndSmallTargetsFailWithTheirReasons) {
    char16_t wide[2];
    char narrow[2];
    // The calls are wrapped in lambdas so that each runs inside the loop, after the last error is
    // cleared. A null target is refused here because its capacity is 2, a length of -2 because -1
    // is the accepted negative, and the accented letter needs 2 bytes where there is room for 1.
    const std::pair<std::function<int()>, int32_t> cases[] = {
        {[&] { return multiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 2); }, ERROR_INSUFFICIENT_BUFFER},
        {[&] { return multiByteToWideChar(1252, 0, "abc", 3, wide, 2); }, ERROR_INVALID_PARAMETER},
        {[&] { return multiByteToWideChar(CP_UTF8, 0x1, "abc", 3, wide, 2); }, ERROR_INVALID_FLAGS},
        {[&] { return multiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 2); }, ERROR_INVALID_PARAMETER},
        {[&] { return multiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 2); }, ERROR_INVALID_PARAMETER},
        {[&] { return multiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 2); }, ERROR_INVALID_PARAMETER},
        {[&] { return wideCharToMultiByte(CP_UTF8, 0, u"\u00E9", 1, narrow, 1); }, ERROR_INSUFFICIENT_BUFFER},
        {[&] { return wideCharToMultiByte(CP_UTF8, 0x1, u"a", 1, narrow, 2); }, ERROR_INVALID_FLAGS},
        {[&] { return wideCharToMultiByte(CP_UTF8, 0, u"a", -2, narrow, 2); }, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        setLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.first(), 0);
        EXPECT_EQ(getLastError(), c.second);
    }
}

TEST(CodePageConversion, Utf16PairsCombineAndUnpairedSurrogatesBecomeReplacements) {
    struct Case {
        std::u16string units;
        std::string lenient;
        bool wellFormed;
    };
    // In the last case the first DBFF has no low half after it and is replaced alone. The second
    // one pairs with DFFF to give U+10FFFF, so an unpaired half must not use up the unit that
    // follows it.
    const Case cases[] = {
        {u"\U0001F600", "\xF0\x9F\x98\x80", true},
        {u"\u20AC", "\xE2\x82\xAC", true},
        {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD", false},
        {std::u16string{char16_t(0xDC00), u'a'},
         "\xEF\xBF\xBD"
         "a",
         false},
        {std::u16string{char16_t(0xD800), u'a'},
         "\xEF\xBF\xBD"
         "a",
         false},
        {std::u16string{u'a', char16_t(0xDBFF), char16_t(0xDBFF), char16_t(0xDFFF)},
         "a\xEF\xBF\xBD\xF4\x8F\xBF\xBF", false},
    };
    for (const Case& c : cases) {
        // Three bytes per unit are enough: a unit outside a pair or a replacement takes at most 3,
        // and a pair takes 4 for its two units.
        std::string out(c.units.size() * 3 + 1, '\0');
        bool replaced = false;
        const int n = wideCharToMultiByte(CP_UTF8, 0, c.units.data(), static_cast<int>(c.units.size()),
                                          out.data(), static_cast<int>(out.size()), &replaced);
        EXPECT_EQ(out.substr(0, static_cast<size_t>(n)), c.lenient);
        EXPECT_EQ(replaced, !c.wellFormed);
        const int strict =
            wideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, c.units.data(),
                                static_cast<int>(c.units.size()), out.data(), static_cast<int>(out.size()));
        // The sign is enough here, as no case is empty and 0 therefore means failure.
        EXPECT_EQ(strict > 0, c.wellFormed);
    }
}
