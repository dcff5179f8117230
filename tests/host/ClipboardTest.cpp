/*
 * Exercises the host's clipboard together with the global memory blocks that carry its data. A
 * block is allocated, locked to be filled, unlocked and then handed to the open clipboard, which
 * owns it from then on and frees it when its format is replaced or the clipboard is emptied.
 * Opening is tied to a thread, so the last test lets a second thread hold the clipboard, with two
 * semaphores fixing the order of the steps. Failures are checked through the return value and in
 * places the last error.
 */
#include "host/Clipboard.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "host/HostErrors.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vireo;
using namespace vireo::host;

// Leaves the clipboard empty and closed after every test.
class HostClipboardTest : public testing::Test {
protected:
    void TearDown() override {
        if (openClipboard(0)) {
            emptyClipboard();
            closeClipboard();
        }
    }

    // The size counts the terminator, so the block can be read back as a C string. It is returned
    // unlocked and belongs to the caller until a set succeeds.
    static GlobalHandle block(const char* text) {
        const size_t size = std::strlen(text) + 1;
        const GlobalHandle handle = globalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(globalLock(handle), text, size);
        globalUnlock(handle);
        return handle;
    }
};

TEST_F(HostClipboardTest, DataNeedsTheClipboardOpenOnThisThreadAndBelongsToItOnceSet) {
    const GlobalHandle text = block("one");
    // A failed set leaves the block with the caller, which is why the same handle can be set again
    // below.
    EXPECT_EQ(setClipboardData(CF_TEXT, text), 0u);
    EXPECT_EQ(getLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_FALSE(emptyClipboard());
    EXPECT_FALSE(closeClipboard());

    ASSERT_TRUE(openClipboard(0));
    EXPECT_TRUE(openClipboard(0)); // the holder may open it again
    ASSERT_TRUE(emptyClipboard());
    EXPECT_EQ(setClipboardData(CF_TEXT, text), text);
    // The clipboard owns it now: the caller cannot free it, and a second set of the same block fails.
    EXPECT_EQ(globalFree(text), text);
    EXPECT_EQ(setClipboardData(CF_BITMAP, text), 0u);
    EXPECT_EQ(getClipboardData(CF_TEXT), text);
    EXPECT_EQ(getClipboardData(CF_UNICODETEXT), 0u);
    // One close ends both opens, as the refused read below shows.
    ASSERT_TRUE(closeClipboard());

    EXPECT_TRUE(isClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(isClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(getClipboardData(CF_TEXT), 0u); // closed

    // Replacing a format frees the old block; emptying frees the rest.
    ASSERT_TRUE(openClipboard(0));
    const GlobalHandle second = block("two");
    EXPECT_EQ(setClipboardData(CF_TEXT, second), second);
    EXPECT_EQ(globalSize(text), 0u);
    EXPECT_STREQ(static_cast<const char*>(globalLock(second)), "two");
    EXPECT_FALSE(globalUnlock(second));
    EXPECT_TRUE(emptyClipboard());
    EXPECT_EQ(globalLock(second), nullptr);
    EXPECT_FALSE(isClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(closeClipboard());
}

TEST_F(HostClipboardTest, StaleAndMadeUpBlocksAreRefused) {
    const GlobalHandle handle = globalAlloc(GMEM_ZEROINIT, 8);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(globalSize(handle), 8u);
    const auto* bytes = static_cast<const uint8_t*>(globalLock(handle));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0] | bytes[7], 0);
    EXPECT_EQ(globalLock(handle), bytes);
    EXPECT_TRUE(globalUnlock(handle)); // still locked once
    // False has two meanings here: the lock count reached zero, or the handle is bad. The last
    // error of ERROR_SUCCESS tells the first from the second.
    EXPECT_FALSE(globalUnlock(handle));
    EXPECT_EQ(getLastError(), ERROR_SUCCESS);
    EXPECT_EQ(globalFree(handle), 0u);

    // A freed handle, one not obtained from globalAlloc, and null. globalFree returns 0 on success
    // and the handle itself on failure, hence the comparison with bad.
    for (const GlobalHandle bad : {handle, GlobalHandle(12345), GlobalHandle(0)}) {
        EXPECT_EQ(globalLock(bad), nullptr);
        EXPECT_EQ(globalSize(bad), 0u);
        EXPECT_FALSE(globalUnlock(bad));
        EXPECT_EQ(globalFree(bad), bad);
    }
    ASSERT_TRUE(openClipboard(0));
    EXPECT_EQ(setClipboardData(CF_TEXT, handle), 0u);
    EXPECT_EQ(getLastError(), ERROR_INVALID_HANDLE);
    closeClipboard();
    EXPECT_EQ(globalAlloc(0x8000, 4), 0u);
}

namespace {

// Shared by the test and its thread. openedThere is written before opened is signalled and read
// after the wait, so it needs no lock of its own.
struct ClipboardTestHolder {
    Semaphore opened;
    Semaphore release;
    bool openedThere = false;
};

uint32_t clipboardTestHold(void* data) {
    auto* holder = static_cast<ClipboardTestHolder*>(data);
    holder->openedThere = openClipboard(0);
    holder->opened.signal(1);
    holder->release.wait();
    closeClipboard();
    return 0;
}

} // namespace

TEST_F(HostClipboardTest, AnotherThreadCannotOpenTheClipboardWhileItIsHeld) {
    ClipboardTestHolder holder;
    Thread thread;
    thread.run(clipboardTestHold, &holder, 0, 0);
    holder.opened.wait();
    ASSERT_TRUE(holder.openedThere);
    EXPECT_FALSE(openClipboard(0));
    EXPECT_EQ(getLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(closeClipboard());
    // The thread closes the clipboard after this signal, so it must come before the wait for its
    // exit; the other way round, neither side would go on.
    holder.release.signal(1);
    thread.waitForExit(false);
    EXPECT_TRUE(openClipboard(0));
    EXPECT_TRUE(closeClipboard());
}
