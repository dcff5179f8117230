/*
 * Checks conversion between UTF-8 and UTF-16 from the container up: WideString storage, fixed
 * buffers, growing strings, path forms with swapped separators, numbered message inserts and
 * clipboard text. Outputs often start with old content, so a conversion that appended or left text
 * behind would show. Where reports matter, a HostTestCapture created beforehand counts them. The
 * clipboard outlives a single test and is shared between threads, so its tests use a fixture that
 * empties it, and direct access runs in the order open, use, close.
 */
#include "system/TextEncoding.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "host/Clipboard.h"
#include "host/HostTestSupport.h"
#include "system/WideString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vireo;

TEST(WideString, HoldsSevenUnitsInPlaceAndGrowsOntoTheHeap) {
    WideString text(u"1234567");
    EXPECT_TRUE(text.isInPlace());
    EXPECT_EQ(text.size(), 7u);
    text.push_back(u'8');
    EXPECT_FALSE(text.isInPlace());
    EXPECT_EQ(text, std::u16string_view(u"12345678"));
    EXPECT_EQ(text.c_str()[8], 0);

    // The source range lies in the string's own storage, which growth may move, so the units must
    // survive a reallocation. Units 2 to 4 are "345".
    text.append(text.data() + 2, 3); // from inside itself
    EXPECT_EQ(text, std::u16string_view(u"12345678345"));
    text.assign(text.data() + 8, 3);
    EXPECT_EQ(text, std::u16string_view(u"345"));
    text.resize(5, u'x');
    EXPECT_EQ(text, std::u16string_view(u"345xx"));
    text.resize(2);
    EXPECT_EQ(text, std::u16string_view(u"34"));

    WideString copy(text);
    WideString moved(std::move(copy));
    // The moved-from string must be empty, not merely valid.
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(moved, text);
    // The assignments take the same object from short text to heap text and back, so each one has
    // to replace the storage left by the one before.
    WideString longText(u"a long text that lives on the heap");
    moved = longText;
    EXPECT_EQ(moved, longText);
    moved = WideString(u"short");
    EXPECT_EQ(moved, std::u16string_view(u"short"));
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.c_str()[0], 0);
}

TEST(TextEncoding, Utf8ToUtf16FillsTheWholeTextOrNothing) {
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    // The result counts the terminator: three units and the zero fill the buffer of four exactly.
    EXPECT_EQ(utf8ToUtf16("abc", buffer, 4), 4);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    // One unit short: nothing, never a cut text.
    EXPECT_EQ(utf8ToUtf16("abcd", buffer, 4), 0);
    EXPECT_EQ(buffer[0], 0);
    // An empty text still writes its terminator and returns 1, which keeps it apart from the
    // failure result 0.
    EXPECT_EQ(utf8ToUtf16("", buffer, 4), 1);
    EXPECT_EQ(utf8ToUtf16("a", buffer, 0), 0);
}

TEST(TextEncoding, WideStringsHoldOneUnitPerBasicCharacterAndPairsBeyond) {
    WideString out(u"stale");
    utf8ToWideString("\xC3\xA9", 2, out);
    EXPECT_EQ(out, std::u16string_view(u"\u00E9"));
    utf8ToWideString("\xF0\x9F\x98\x80", 4, out);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(out, std::u16string_view(u"\U0001F600"));
    // The length argument decides, not the terminator: zero bytes are taken from "abc" and the
    // earlier pair is cleared.
    utf8ToWideString("abc", 0, out);
    EXPECT_TRUE(out.empty());

    String back("stale");
    // The length is in units, not characters: the pair counts two and '!' one.
    utf16ToUtf8(u"\U0001F600!", 3, back, kCodePageUtf8);
    EXPECT_EQ(back, "\xF0\x9F\x98\x80!");
    wideToUtf8(u"caf\u00E9", back);
    EXPECT_EQ(back, "caf\xC3\xA9");
    wideToUtf8(nullptr, back);
    EXPECT_TRUE(back.empty());
    utf16ToUtf8(u"abc", 3, back, 1252); // a code page this system does not have
    EXPECT_TRUE(back.empty());
}

TEST(TextEncoding, IllFormedTextBecomesReplacementsWithAWarning) {
    HostTestCapture capture;
    WideString wide;
    // The literal is split because a hex escape swallows all hex digits after it, and 'b' is one.
    // The C0 and the AF each become a replacement of their own.
    utf8ToWideString("a\xC0\xAF"
                     "b",
                     4, wide);
    EXPECT_EQ(wide, std::u16string_view(u"a\uFFFD\uFFFDb"));
    char16_t buffer[8];
    EXPECT_EQ(utf8ToUtf16("\xFF", buffer, 8), 2);
    EXPECT_EQ(buffer[0], 0xFFFD);
    String narrow;
    const char16_t lone[] = {u'x', 0xD800, 0};
    wideToUtf8(lone, narrow);
    EXPECT_EQ(narrow, "x\xEF\xBF\xBD");
    // One warning per call, not per replacement: the first call made two replacements, and the
    // three calls together give three.
    EXPECT_EQ(capture.warnings("not well-formed"), 3) << capture.allReports();
}

TEST(TextEncoding, PathFormsSwapTheSeparators) {
    String path;
    widePathToUtf8(u"C:\\a\\b", path);
    EXPECT_EQ(path, "C:/a/b");
    WideString wide;
    utf8PathToWide(String("a/b"), wide);
    EXPECT_EQ(wide, std::u16string_view(u"a\\b"));
    wideStringToUtf8Path(WideString(u"x\\y\\\u00E9"), path);
    EXPECT_EQ(path, "x/y/\xC3\xA9");

    char16_t buffer[kSystemPathBufferLength];
    // Twelve characters plus the terminator give 13.
    EXPECT_EQ(utf8PathToWideBuffer("/data/level1", buffer, kSystemPathBufferLength), 13);
    EXPECT_EQ(std::u16string(buffer), u"\\data\\level1");
    // As many characters as the buffer has units leaves no room for the terminator, so this is the
    // shortest text that must fail.
    const std::string tooLong(kSystemPathBufferLength, 'a');
    EXPECT_EQ(utf8PathToWideBuffer(tooLong.c_str(), buffer, kSystemPathBufferLength), 0);
    EXPECT_EQ(buffer[0], 0);
}

TEST(TextEncoding, FormatWideMessageFillsNumberedInserts) {
    EXPECT_EQ(formatWideMessage(u"%1 %2!d!", u"x", 5), std::u16string_view(u"x 5"));
    // The empty second insert keeps the spaces on both sides of it, hence the two spaces after
    // "on".
    EXPECT_EQ(formatWideMessage(u"%1 on %2 (%3!d!.%4!d! build %5!d!)%6", u"Linux", u"", 6, 1, 0, u" 64-bit"),
              std::u16string_view(u"Linux on  (6.1 build 0) 64-bit"));
    HostTestCapture capture;
    // The format skips insert 2. Although three arguments are passed, the result is empty and one
    // error is reported.
    EXPECT_TRUE(formatWideMessage(u"%1 %3", u"a", u"b", u"c").empty());
    EXPECT_EQ(capture.errors("formatWideMessage"), 1) << capture.allReports();
    // An empty format also gives an empty result, but without an error, so the count stays at 1.
    EXPECT_TRUE(formatWideMessage(u"").empty());
    EXPECT_EQ(capture.errors(), 1);
}

// Leaves the clipboard empty after every test.
class TextEncodingClipboardTest : public testing::Test {
protected:
    void TearDown() override {
        if (host::openClipboard(0)) {
            host::emptyClipboard();
            host::closeClipboard();
        }
    }
};

TEST_F(TextEncodingClipboardTest, TextGoesThroughTheClipboardAsUnicodeText) {
    const String text("caf\xC3\xA9 \xF0\x9F\x98\x80 done");
    setClipboardText(text);
    EXPECT_TRUE(host::isClipboardFormatAvailable(host::CF_UNICODETEXT));
    EXPECT_EQ(getClipboardText(), text);
    setClipboardText(String("second"));
    EXPECT_EQ(getClipboardText(), "second");

    // An empty text is an empty Unicode text on the clipboard, not an empty clipboard.
    setClipboardText(String());
    EXPECT_TRUE(host::isClipboardFormatAvailable(host::CF_UNICODETEXT));
    EXPECT_EQ(getClipboardText(), "");
}

TEST_F(TextEncodingClipboardTest, OnlyOtherFormatsOnTheClipboardGiveNoText) {
    ASSERT_TRUE(host::openClipboard(0));
    host::emptyClipboard();
    const host::GlobalHandle bitmap = host::globalAlloc(host::GMEM_ZEROINIT, 64);
    ASSERT_EQ(host::setClipboardData(host::CF_BITMAP, bitmap), bitmap);
    host::closeClipboard();
    EXPECT_EQ(getClipboardText(), "");
}

TEST_F(TextEncodingClipboardTest, TextWithoutATerminatorEndsAtItsBlock) {
    ASSERT_TRUE(host::openClipboard(0));
    host::emptyClipboard();
    // Six bytes hold exactly three UTF-16 units, so a reader has to take its limit from the size
    // of the block.
    const host::GlobalHandle block = host::globalAlloc(host::GMEM_MOVEABLE, 6);
    std::memcpy(host::globalLock(block), u"abc", 6); // three units, no terminator
    host::globalUnlock(block);
    ASSERT_EQ(host::setClipboardData(host::CF_UNICODETEXT, block), block);
    host::closeClipboard();
    EXPECT_EQ(getClipboardText(), "abc");
}

namespace {

// Two-way handshake: opened tells the test that the thread has got past opening the clipboard,
// release tells the thread to close it.
struct TextEncodingClipboardHolder {
    Semaphore opened;
    Semaphore release;
};

uint32_t textEncodingHoldClipboard(void* data) {
    auto* holder = static_cast<TextEncodingClipboardHolder*>(data);
    host::openClipboard(0);
    holder->opened.signal(1);
    holder->release.wait();
    host::closeClipboard();
    return 0;
}

} // namespace

TEST_F(TextEncodingClipboardTest, AClipboardHeldElsewhereIsLeftAlone) {
    setClipboardText(String("kept"));
    TextEncodingClipboardHolder holder;
    Thread thread;
    thread.run(textEncodingHoldClipboard, &holder, 0, 0);
    // Without this wait the next calls could run before the thread has opened the clipboard, and
    // "lost" could be stored.
    holder.opened.wait();
    setClipboardText(String("lost"));
    EXPECT_EQ(getClipboardText(), "");
    holder.release.signal(1);
    // The thread closes the clipboard only after release, so reading before it exits could still
    // find it held. The holder is on this stack and must also outlive the thread.
    thread.waitForExit(false);
    EXPECT_EQ(getClipboardText(), "kept");
}
