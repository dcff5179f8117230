// The engine's own text helpers: bounded copies and appends, signed byte comparisons with ASCII folding,
// overlapping moves, wide-text packing both ways, the response-line splitter and Base64.
#include "audio-engine/AudioText.h"
#include "audio-engine/AudioEngineMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vireo {
namespace {

// The '#' fill shows which bytes a call leaves alone, so a missing terminator or absent padding
// can be told from written zeros.
TEST(AudioTextTest, BoundedCopiesAndAppendsStopWhereTheyMust) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    audioStringCopyN(buffer, "0123456789", 4);
    EXPECT_EQ(std::string(buffer, 6), "0123##"); // four bytes, no terminator
    std::memset(buffer, '#', sizeof buffer);
    audioStringCopyN(buffer, "ab", 8);
    EXPECT_EQ(std::string(buffer, 4), std::string("ab\0#", 4)); // terminator copied, no padding
    audioStringCopy(buffer, "x");
    // Byte 4 still holds '#' from the fill, so the buffer can read "xabc" only if the bounded
    // append writes its own terminator, unlike a bounded copy that is cut short.
    audioStringAppendN(buffer, "abcdef", 3);
    EXPECT_STREQ(buffer, "xabc");
    audioStringAppendN(buffer, "zz", 0);
    EXPECT_STREQ(buffer, "xabc");
    audioStringAppend(buffer, "!");
    EXPECT_STREQ(buffer, "xabc!");
    EXPECT_EQ(audioStringLength(buffer), 5u);
}

struct CompareCase {
    const char* a;
    const char* b;
    int32_t sign, signNoCase;
};

class AudioTextCompareTest : public testing::TestWithParam<CompareCase> {};

// Reduces a comparison result to -1, 0 or 1, because the cases fix its sign and not its size.
int32_t signOf(int32_t value) {
    return (value > 0) - (value < 0);
}

TEST_P(AudioTextCompareTest, ComparesSignedBytesWithAndWithoutAsciiFolding) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(signOf(audioStringCompare(c.a, c.b)), c.sign);
    EXPECT_EQ(signOf(audioStringCompareNoCase(c.a, c.b)), c.signNoCase);
    // The count takes in the terminator of a: "ab" against "abc" then differs at 0 against 'c',
    // where two bytes alone would compare equal. Keep a no longer than b in new rows, since the
    // one count covers both texts.
    EXPECT_EQ(signOf(audioMemoryCompare(c.a, c.b, int64_t(std::strlen(c.a)) + 1)), c.sign);
}

// "\xC8" is -56 as a signed byte and sorts below 'A' (65); read unsigned, as 200, it would sort
// above. '[' (91) lies between 'A' (65) and 'a' (97), so its sign against "A" turns from 1 to -1
// because folding goes to lower case.
INSTANTIATE_TEST_SUITE_P(Texts, AudioTextCompareTest,
                         testing::Values(CompareCase{"Abc", "aBC", -1, 0}, CompareCase{"abc", "abc", 0, 0},
                                         CompareCase{"ab", "abc", -1, -1}, CompareCase{"\xC8", "A", -1, -1},
                                         CompareCase{"\xC9", "\xC8", 1, 1}, CompareCase{"[", "a", -1, -1},
                                         CompareCase{"[", "A", 1, -1}),
                         [](const testing::TestParamInfo<CompareCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(AudioTextTest, LimitedComparesAndSearchesLookOnlyWhereTheyAreTold) {
    EXPECT_EQ(audioStringCompareN("abcX", "abcY", 3), 0);
    EXPECT_EQ(audioStringCompareNoCaseN("ABcX", "abCY", 3), 0);
    EXPECT_LT(audioStringCompareNoCaseN("ABcX", "abCY", 4), 0);
    EXPECT_EQ(audioMemoryCompare("a\0b", "a\0c", 0), 0);
    EXPECT_LT(audioMemoryCompare("a\0b", "a\0c", 3), 0); // terminators are not special
    const char* text = "one two two";
    EXPECT_EQ(audioStringFind(text, "two"), text + 4);
    EXPECT_EQ(audioStringFind(text, ""), text);
    EXPECT_EQ(audioStringFind(text, "three"), nullptr);
    EXPECT_STREQ(audioSkipWhitespace(" \t\n x "), "x ");
    char small[6];
    // The result is the length of the whole text, 12 for "42-long text", although only five
    // characters and a terminator fit in the six bytes.
    EXPECT_EQ(audioStringFormat(small, sizeof small, "%d-%s", 42, "long text"), 12);
    EXPECT_STREQ(small, "42-lo");
    char* copy = audioStringDuplicate("dup");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "dup");
    VIREO_AUDIO_FREE(copy);
}

TEST(AudioTextTest, OverlappingMovesKeepTheirBytesEitherWay) {
    char up[] = "abcdefgh";
    // Copying upwards from the first byte would read bytes it had just overwritten and give
    // "abababah", so this overlap has to be copied from its end.
    audioMemoryMove(up + 2, up, 5);
    EXPECT_STREQ(up, "ababcdeh");
    char down[] = "abcdefgh";
    // Here the overlap runs the other way: starting from the last byte would give "gfgfgfgh".
    audioMemoryMove(down, down + 2, 5);
    EXPECT_STREQ(down, "cdefgfgh");
}

TEST(AudioTextTest, WideTextPacksToNarrowAndSpreadsBackWhenThereIsRoom) {
    alignas(2) unsigned char buffer[12] = {};
    std::memcpy(buffer, "hello", 6);
    // Five letters and a terminator need 6 x 2 = 12 bytes. With 11 the call refuses and must leave
    // the text whole, as the next call widens the same buffer.
    EXPECT_EQ(audioNarrowToWideInPlace(buffer, 11), nullptr);
    uint16_t* wide = audioNarrowToWideInPlace(buffer, 12);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(audioWideStringLength(wide), 5u);
    const uint16_t expected[] = {'h', 'e', 'l', 'l', 'o', 0};
    EXPECT_EQ(std::memcmp(wide, expected, sizeof expected), 0);
    const uint16_t shout[] = {'H', 'E', 'L', 'L', 'P', 0};
    EXPECT_EQ(audioWideStringCompareNoCaseN(wide, shout, 4), 0);
    EXPECT_LT(audioWideStringCompareNoCaseN(wide, shout, 5), 0);
    uint16_t copy[6] = {};
    audioWideStringCopyN(copy, wide, 6);
    EXPECT_EQ(std::memcmp(copy, expected, sizeof expected), 0);
    // Narrowing reuses the memory behind wide, so every check that needs the wide text has to come
    // before it.
    EXPECT_STREQ(audioWideToNarrowInPlace(wide), "hello");
    EXPECT_EQ(audioWideToNarrowInPlace(nullptr), nullptr);
    EXPECT_EQ(audioNarrowToWideInPlace(nullptr, 100), nullptr);
}

TEST(AudioTextTest, AResponseLineSplitsIntoItsWordAndNumber) {
    char line[] = "HTTP/1.1 200 OK";
    int32_t word = -1, number = -1;
    ASSERT_EQ(audioSplitWordAndNumber(line, sizeof line, &word, &number), kAudioResultOk);
    EXPECT_EQ(word, 1);
    EXPECT_EQ(number, 200);
    char icy[] = "ICY 404";
    ASSERT_EQ(audioSplitWordAndNumber(icy, sizeof icy, &word, &number), kAudioResultOk);
    EXPECT_EQ(word, 2);
    EXPECT_EQ(number, 404);
    char other[] = "FTP 200 OK";
    EXPECT_EQ(audioSplitWordAndNumber(other, sizeof other, &word, &number), kAudioResultInvalidParameter);
    char unended[] = "ICY 200";
    // Six bytes cover "ICY 20" and no terminator. The splitter must go by the size it is given,
    // not by the terminator further on in the array.
    EXPECT_EQ(audioSplitWordAndNumber(unended, 6, &word, &number), kAudioResultInvalidParameter);
}

struct Base64Case {
    const char* text;
    // Room in the output buffer, terminator included; the text's own length is not passed.
    size_t size;
    AudioEngineResult result;
    const char* encoded;
};

class AudioBase64Test : public testing::TestWithParam<Base64Case> {};

TEST_P(AudioBase64Test, EncodesThreeBytesToFourCharactersAndPadsTheRest) {
    const Base64Case& c = GetParam();
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(audioBase64Encode(c.text, buffer, c.size), c.result);
    if (c.result == kAudioResultOk)
        EXPECT_STREQ(buffer, c.encoded);
    else
        EXPECT_EQ(std::string(buffer, std::strlen(c.encoded)), c.encoded); // the partial result
}

// "a" (01100001) splits into 011000 = 24 = 'Y' and 010000 = 16 = 'Q', then two pads. "abc" needs 4
// characters and a terminator, so a size of 5 is just enough and 4 fails with all characters
// already written; "abcd" needs 9 and stops after the 6 that fit.
INSTANTIATE_TEST_SUITE_P(
    Texts, AudioBase64Test,
    testing::Values(Base64Case{"abc", 5, kAudioResultOk, "YWJj"}, Base64Case{"ab", 5, kAudioResultOk, "YWI="},
                    Base64Case{"a", 5, kAudioResultOk, "YQ=="}, Base64Case{"", 1, kAudioResultOk, ""},
                    Base64Case{"user:pass", 32, kAudioResultOk, "dXNlcjpwYXNz"},
                    Base64Case{"abc", 4, kAudioResultInvalidParameter, "YWJj"},
                    Base64Case{"abcd", 6, kAudioResultInvalidParameter, "YWJjZA"}),
    [](const testing::TestParamInfo<Base64Case>& info) { return "case" + std::to_string(info.index); });

TEST(AudioBase64Test, NullArgumentsAre37) {
    char buffer[8];
    EXPECT_EQ(audioBase64Encode(nullptr, buffer, 8), kAudioResultInvalidParameter);
    EXPECT_EQ(audioBase64Encode("a", nullptr, 8), kAudioResultInvalidParameter);
}

} // namespace
} // namespace vireo
