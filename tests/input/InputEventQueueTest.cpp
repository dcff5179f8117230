// The input event queue: copies in arrival order that own their texts, the ignored kind kept out by the
// window messages' push, removal from the middle, and the end-of-frame clear.
#include "input/InputEventQueue.h"
#include "core/memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {

namespace {

InputEvent inputEventQueueTestEvent(int32_t kind, uint16_t keyCode, const char* text = nullptr) {
    InputEvent event;
    event.init();
    event.kind = kind;
    event.keyCode = keyCode;
    if (text != nullptr) {
        event.commandText = static_cast<char*>(globalNewArray(std::strlen(text) + 1));
        std::memcpy(event.commandText, text, std::strlen(text) + 1);
    }
    return event;
}

} // namespace

TEST(InputEventQueueTest, EventsAreKeptAsOwnCopiesInArrivalOrderAndIgnoredOnesStayOut) {
    InputEventQueue& queue = getInputEventQueue();
    EXPECT_EQ(&queue, &getInputEventQueue()) << "one queue per process";
    {
        InputEvent named = inputEventQueueTestEvent(kInputEventKeyDown, 97, "Copy");
        queue.pushUnlessIgnored(named);
        queue.pushUnlessIgnored(inputEventQueueTestEvent(kInputEventIgnore, 98));
        queue.push(inputEventQueueTestEvent(kInputEventIgnore, 99));
        queue.pushUnlessIgnored(inputEventQueueTestEvent(kInputEventKeyUp, 97));
        named.commandText[0] = 'X'; // the caller's record is its own
    }
    ASSERT_EQ(queue.count(), 3u);
    EXPECT_STREQ(queue.at(0).commandText, "Copy");
    EXPECT_EQ(queue.at(1).keyCode, 99) << "the plain push keeps even an ignored event";
    queue.eraseAt(1);
    queue.eraseAt(5);
    ASSERT_EQ(queue.count(), 2u);
    EXPECT_EQ(queue.at(1).kind, kInputEventKeyUp);

    InputEvent out = inputEventQueueTestEvent(kInputEventMouseDown, 0, "old");
    ASSERT_TRUE(queue.pop(out));
    EXPECT_STREQ(out.commandText, "Copy");
    EXPECT_EQ(out.keyCode, 97);
    EXPECT_EQ(queue.count(), 1u);
    queue.clear();
    EXPECT_EQ(queue.count(), 0u);
    EXPECT_FALSE(queue.pop(out));
    EXPECT_STREQ(out.commandText, "Copy") << "an empty queue leaves the event alone";
    destroyInputEventQueue();
}

} // namespace vireo
