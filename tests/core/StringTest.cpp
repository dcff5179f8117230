/*
 * Exercises the string class at the points where its storage changes, and the free helpers for
 * bytes, text and numbers that go with it. Texts of up to 15 characters live inside the object,
 * and longer ones in a heap buffer from the allocator of the string's label. String and TempString
 * differ in that label. Many tests therefore pick lengths around 15 and check where the characters
 * lie as well as what they are. The tests with many inputs walk a table and print the failing row.
 */
#include "core/containers/String.h"
#include "core/containers/NumericHelpers.h"
#include "core/memory/Allocator.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_set>

using vireo::String;
using vireo::TempString;

TEST(String, FifteenCharactersStayInPlaceAndTheSixteenthMovesToTheHeap) {
    String s("abcdefghijklmno");
    EXPECT_EQ(s.size(), 15u);
    EXPECT_TRUE(s.isInPlace());
    EXPECT_EQ(s.capacity(), 15u);
    const char* inPlace = s.data();
    // Both bounds together show that the characters lie within the object itself and not in a
    // separate buffer.
    EXPECT_GE(inPlace, reinterpret_cast<const char*>(&s));
    EXPECT_LT(inPlace, reinterpret_cast<const char*>(&s) + sizeof(s));

    s.push_back('p');
    EXPECT_FALSE(s.isInPlace());
    EXPECT_GE(s.capacity(), 16u);
    EXPECT_STREQ(s.c_str(), "abcdefghijklmnop");
    // The heap buffer comes from the allocator that serves the string label.
    vireo::MemoryManager* manager = vireo::getMemoryManager();
    // Without a memory manager there is no allocator to ask, so the ownership checks are skipped
    // and the rest of the test still runs.
    if (manager != nullptr) {
        vireo::Allocator* stringAllocator = manager->getAllocatorForLabel(vireo::kMemLabelString);
        ASSERT_NE(stringAllocator, nullptr);
        EXPECT_TRUE(stringAllocator->contains(s.data()));
        // The text has 16 characters by now, so the copy needs a heap buffer too. A shorter one
        // would stay in place and tell nothing about the temporary label.
        TempString t(s.view());
        vireo::Allocator* tempAllocator = manager->getAllocatorForLabel(vireo::kMemLabelTemp);
        ASSERT_NE(tempAllocator, nullptr);
        EXPECT_TRUE(tempAllocator->contains(t.data()));
    }

    // Trimming alone keeps the heap buffer; the shrink request brings the text back in place.
    s.resize(15);
    EXPECT_FALSE(s.isInPlace());
    s.ensureCapacity(15, true);
    EXPECT_TRUE(s.isInPlace());
    EXPECT_STREQ(s.c_str(), "abcdefghijklmno");
}

TEST(String, ShrinkRequestKeepsTheHeapWhileTheTextDoesNotFitInPlace) {
    String s(40, 'x');
    // The request for 4 is below the current 40 characters. Shrinking may never cut the text, so
    // the call leaves both length and buffer usable for all 40.
    s.ensureCapacity(4, true);
    EXPECT_FALSE(s.isInPlace());
    EXPECT_EQ(s.size(), 40u);
    s.resize(3);
    s.shrink_to_fit();
    EXPECT_TRUE(s.isInPlace());
    EXPECT_EQ(s, "xxx");
}

// Starting at a capacity of 15, the three steps compare 31 with 15 + 7 = 22, then 47 with 31 + 15
// = 46, then 63 with 47 + 23 = 70. The last is the first where growing by half wins.
TEST(String, HeapGrowthIsTheLargerOfRequestWithLowBitsSetAndOneAndAHalfTimes) {
    String s;
    s.reserve(16);
    EXPECT_EQ(s.capacity(), 31u); // 16 | 15
    s.reserve(32);
    EXPECT_EQ(s.capacity(), 47u); // 32 | 15 beats 31 + 15
    s.reserve(48);
    EXPECT_EQ(s.capacity(), 70u); // 47 + 23 beats 48 | 15
}

// In each case the source lies in the buffer that is being changed, so a plain copy could read
// characters already overwritten or freed.
TEST(String, SelfOverlappingAssignmentsGiveThePart) {
    String s("hello, wide world of strings");
    s.assignSubstring(s, 7, 10);
    EXPECT_EQ(s, "wide world");

    String t("0123456789abcdefghij");
    t.assign(t.data() + 5, 8);
    EXPECT_EQ(t, "56789abc");

    String u("abcdefghijklmnop");
    u.append(u.data(), u.size()); // source freed by the growth unless handled
    EXPECT_EQ(u, "abcdefghijklmnopabcdefghijklmnop");

    String v("0123456789");
    // The result has exactly 15 characters and still fits in place. No new buffer is involved
    // here: shifting the tail to make room moves the very characters that are to be inserted.
    v.insert(2, v.view().substr(5, 5));
    EXPECT_EQ(v, "015678923456789");

    String w("abcdef");
    // "bc" gives way to the longer "def", so the tail, which is also the source, has to move by
    // one before or while it is copied.
    w.replace(1, 2, w.view().substr(3));
    EXPECT_EQ(w, "adefdef");
}

TEST(String, LengthAndRangeErrorsRaise) {
    String s("abc");
    EXPECT_THROW(s.substr(4), std::out_of_range);
    EXPECT_THROW(s.at(3), std::out_of_range);
    EXPECT_THROW(s.assignSubstring(s, 5, 1), std::out_of_range);
    EXPECT_THROW(s.insert(9, "x"), std::out_of_range);
    EXPECT_THROW(s.reserve(String::kMaxLength + 1), std::length_error);
    // The length has to be checked before any character is read, since s.data() has nowhere near
    // kMaxLength characters behind it.
    EXPECT_THROW(s.append(s.data(), String::kMaxLength), std::length_error);
    // None of the failed calls may leave a partial change. A start equal to the length is still
    // valid and gives an empty text, while one past it throws, as the first call showed.
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(s.substr(3), "");
}

TEST(String, MoveTakesTheHeapBufferAndLeavesTheSourceEmpty) {
    String a(30, 'q');
    const char* buffer = a.data();
    String b(std::move(a));
    EXPECT_EQ(b.data(), buffer);
    EXPECT_TRUE(a.empty()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(a.isInPlace());

    String c("short");
    String d;
    // A text held in place has no buffer to hand over, so its characters are copied and the source
    // is emptied afterwards, with the same outcome for the caller as a heap move.
    d.moveAssign(c);
    EXPECT_EQ(d, "short");
    EXPECT_TRUE(c.empty());
}

TEST(String, GrowWithoutKeepEmptiesAndReleaseBufferReturnsInPlace) {
    String s(20, 'a');
    EXPECT_TRUE(s.grow(100, true));
    EXPECT_EQ(s.size(), 20u);
    EXPECT_GE(s.capacity(), 100u);
    // Passing false says the old text is not needed, so the string ends up empty and growing need
    // not copy anything.
    EXPECT_TRUE(s.grow(200, false));
    EXPECT_TRUE(s.empty());
    s.releaseBuffer();
    EXPECT_TRUE(s.isInPlace());
    // A request for zero characters returns false even though nothing failed. The result tells
    // whether there is room to write to, not whether an error occurred.
    EXPECT_FALSE(s.grow(0, true));
}

TEST(String, ComparisonSearchAndHashFollowStandardSemantics) {
    String a("apple");
    String b("apples");
    EXPECT_LT(a, b);
    EXPECT_LT(a.compare("apples"), 0);
    EXPECT_GT(b.compare("apple"), 0);
    EXPECT_EQ(a.compareRange(1, 3, "ppl", 3), 0);
    // npos is cut to the end of the text, leaving "pple". That is a prefix of "pplez", and the
    // shorter one sorts first.
    EXPECT_LT(a.compareRange(1, String::npos, "pplez", 5), 0);
    EXPECT_TRUE(String("\xff") > String("a")); // bytes compare unsigned
    EXPECT_EQ("apple", a);
    EXPECT_NE(a, b);
    EXPECT_EQ(b.find("ple"), 2u);
    EXPECT_EQ(b.find('z'), String::npos);
    EXPECT_EQ(b.rfind('p'), 2u);
    EXPECT_EQ(b.substr(1, 3), "ppl");
    EXPECT_EQ(a + "-" + b, "apple-apples");

    std::unordered_set<String> set;
    set.insert(a);
    EXPECT_EQ(set.count(String("apple")), 1u);
    // The hash must equal that of a string_view with the same characters, so it cannot depend on
    // capacity or on where the text is stored.
    EXPECT_EQ(std::hash<String>()(a), std::hash<std::string_view>()("apple"));
}

TEST(String, TempStringIsTheSameTypeOverTheTemporaryLabel) {
    EXPECT_EQ(TempString::kLabel, vireo::kMemLabelTemp);
    EXPECT_EQ(String::kLabel, vireo::kMemLabelString);
    TempString t(std::string_view("a temporary text longer than fifteen"));
    String s(t);
    EXPECT_EQ(s, t.view());
    EXPECT_FALSE(t.isInPlace());
}

// The result is exactly -1, 0 or 1, not just a sign. The rows put the difference inside the first
// eight bytes, in the two bytes left after them, and at index 4 with a length of 4, where it must
// not be seen. 0x80 ranks above 0x7f because bytes compare unsigned.
TEST(String, CompareBytesIsThreeWayAcrossWordGroups) {
    struct Case {
        const char* a;
        const char* b;
        size_t n;
        int expected;
    };
    const Case cases[] = {
        {"abcdefgh", "abcdefgh", 8, 0},
        {"abcdefgh", "abcdefgi", 8, -1},
        {"abcdxfgh", "abcdafgh", 8, 1},
        {"abcde", "abcdf", 4, 0},
        {"\x80", "\x7f", 1, 1},
        {"", "", 0, 0},
        {"abcdefghij", "abcdefghik", 10, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vireo::compareBytes(c.a, c.b, c.n), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(StringHelpers, ToLowerAsciiChangesOnlyCapitals) {
    // The last two bytes are a capital letter with an accent in UTF-8. They must pass through
    // untouched, or the sequence would no longer be the same character.
    EXPECT_EQ(vireo::toLowerAscii("Hello WORLD-09_\xc3\x89"), "hello world-09_\xc3\x89");
}

TEST(StringHelpers, ToUpperAsciiCopyChangesOnlySmallLettersAndReturnsItsOut) {
    vireo::String out("left over");
    vireo::String& result = vireo::toUpperAsciiCopy(out, vireo::String("aZ{`\xe9z"));
    EXPECT_EQ(&result, &out);
    // '{' and '`' sit right after 'z' and before 'a'; the byte 233 would turn into 201 under the mask.
    EXPECT_EQ(out, "AZ{`\xe9Z");
}

TEST(StringHelpers, FormatTempStringCutsAt10239Characters) {
    std::string big(20000, 'z');
    TempString t = vireo::formatTempString("%s", big.c_str());
    EXPECT_EQ(t.size(), 10239u);
    EXPECT_EQ(vireo::formatTempString("%d-%s", 42, "x"), "42-x");
}

// The value is scaled by 255 and rounded: 0.5 gives 127.5 and so 128, while 0.998 gives 254.49 and
// so 254. NaN compares false with everything, so the clamp has to be written so that it ends at 0.
TEST(NumericHelpers, UnitFloatToByteClampsAndRounds) {
    struct Case {
        float x;
        int expected;
    };
    const Case cases[] = {
        {-1.0f, 0},
        {0.0f, 0},
        {0.001f, 0},
        {0.5f, 128},
        {1.0f / 255.0f, 1},
        {0.998f, 254},
        {1.0f, 255},
        {7.0f, 255},
        {std::numeric_limits<float>::infinity(), 255},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::nanf(""), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vireo::unitFloatToByte(c.x), c.expected) << c.x;
    }
}

// This differs from floor(x + 0.5) below zero: -2 + 0.5 is -1.5, which truncates to -1. NaN and
// 1e20 need their own handling, because converting a float outside the range of int is undefined.
TEST(NumericHelpers, RoundHalfUpTruncatesAfterAddingAHalf) {
    EXPECT_EQ(vireo::roundHalfUp(2.5f), 3);
    EXPECT_EQ(vireo::roundHalfUp(2.49f), 2);
    EXPECT_EQ(vireo::roundHalfUp(-0.7f), 0); // -0.2 truncates toward zero
    EXPECT_EQ(vireo::roundHalfUp(-2.0f), -1);
    EXPECT_EQ(vireo::roundHalfUp(std::nanf("")), 0);
    EXPECT_EQ(vireo::roundHalfUp(1e20f), INT32_MAX);
    EXPECT_EQ(vireo::floatAbs(-3.5f), 3.5f);
}

// The search continues behind each inserted text, otherwise replacing "ab" by "abab" would never
// end. A start of 1 skips the match at 0. Matching knows no word boundaries, so "#T1" also hits
// the front of "#T10" and leaves "r100". An empty pattern changes nothing.
TEST(StringHelpers, ReplaceAllInStringReplacesFromTheStartAndNotInsideItsReplacements) {
    const struct {
        const char* text;
        const char* pattern;
        const char* replacement;
        size_t start;
        const char* expected;
    } cases[] = {
        {"mov EYE, EYE", "EYE", "r3", 0, "mov r3, r3"},  {"aaaa", "aa", "b", 0, "bb"},
        {"ab ab ab", "ab", "abab", 0, "abab abab abab"}, {"ab ab", "ab", "x", 1, "ab x"},
        {"#T1 #T10", "#T1", "r10", 0, "r10 r100"},       {"unchanged", "", "x", 0, "unchanged"},
        {"short", "longer pattern", "x", 0, "short"},
    };
    for (const auto& c : cases) {
        vireo::String text(c.text);
        vireo::replaceAllInString(text, c.pattern, c.replacement, c.start);
        EXPECT_STREQ(text.c_str(), c.expected) << c.text << " / " << c.pattern;
    }
}
