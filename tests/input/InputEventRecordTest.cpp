// An InputEvent's reset, copies and destruction, and the ownership of its text.
#include "core/memory/MemoryManager.h"
#include "input/InputEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vireo {

namespace {

// The block comes from globalNewArray because the event that receives it owns and frees it. The
// extra byte holds the terminator, so "Copy" takes 5.
char* inputEventRecordText(const char* text) {
    size_t length = std::strlen(text);
    char* block = static_cast<char*>(globalNewArray(length + 1));
    std::memcpy(block, text, length + 1);
    return block;
}

// The fields differ from what init leaves, so a copy that misses one can be noticed. A null text
// stays null, while an empty one becomes a block of one byte.
InputEvent inputEventRecordSample(const char* text) {
    InputEvent event;
    event.init();
    event.kind = kInputEventKeyDown;
    event.position = {3, 4};
    event.delta = {-1, 2};
    event.button = 2;
    event.modifiers = kInputModifierShift;
    event.pressure = 1.0f;
    event.clickCount = 2;
    event.character = 'x';
    event.keyCode = 120;
    event.commandText = text != nullptr ? inputEventRecordText(text) : nullptr;
    return event;
}

} // namespace

TEST(InputEventRecord, InitLeavesAnIgnoredEventWithEveryFieldZero) {
    InputEvent event;
    // The pointer has to be null even before init, since the destructor would otherwise free a
    // stray address.
    EXPECT_EQ(event.commandText, nullptr);
    EXPECT_EQ(event.position.x, 0.0f);
    event.init();
    EXPECT_EQ(event.kind, kInputEventIgnore);
    EXPECT_EQ(event.position.y, 0.0f);
    EXPECT_EQ(event.delta.x, 0.0f);
    EXPECT_EQ(event.button, 0);
    EXPECT_EQ(event.modifiers, 0);
    EXPECT_EQ(event.pressure, 0.0f);
    EXPECT_EQ(event.clickCount, 0);
    EXPECT_EQ(event.character, 0);
    EXPECT_EQ(event.keyCode, 0);
    EXPECT_EQ(event.commandText, nullptr);
}

TEST(InputEventRecord, CopiesOwnTheirTextApartFromTheSource) {
    // The source lives on the heap so that it can be deleted halfway, before the copy's text is
    // read.
    InputEvent* source = new InputEvent(inputEventRecordSample("Copy"));
    InputEvent copy(*source);
    ASSERT_NE(copy.commandText, nullptr);
    EXPECT_NE(copy.commandText, source->commandText);
    EXPECT_EQ(copy.keyCode, 120);
    EXPECT_EQ(copy.clickCount, 2);
    EXPECT_EQ(copy.delta.y, 2.0f);
    delete source;
    EXPECT_EQ(std::string(copy.commandText), "Copy") << "the source's end leaves the copy's text";
    InputEvent assigned;
    assigned.init();
    assigned = copy;
    // The temporary dies at the end of this statement, so copy must not be left pointing at a
    // block freed with it. The event assigned earlier keeps its own block.
    copy = inputEventRecordSample("Other");
    EXPECT_EQ(std::string(assigned.commandText), "Copy") << "reassigning the source leaves the copy alone";
    EXPECT_EQ(std::string(copy.commandText), "Other");
}

TEST(InputEventRecord, AnEmptyTextIsCopiedAsATextAndNoTextAsNone) {
    InputEvent empty = inputEventRecordSample("");
    InputEvent copy(empty);
    ASSERT_NE(copy.commandText, nullptr) << "an empty text is a text";
    EXPECT_EQ(copy.commandText[0], '\0');
    InputEvent withText = inputEventRecordSample("Held");
    InputEvent none = inputEventRecordSample(nullptr);
    withText = none;
    EXPECT_EQ(withText.commandText, nullptr) << "the old text is freed and none takes its place";
    EXPECT_EQ(withText.keyCode, 120);
}

TEST(InputEventRecord, AssigningAnEventToItselfKeepsItsText) {
    InputEvent event = inputEventRecordSample("Self");
    InputEvent& same = event;
    // Freeing the old text before copying the source would lose it here, because both are the same
    // block.
    event = same;
    ASSERT_NE(event.commandText, nullptr);
    EXPECT_EQ(std::string(event.commandText), "Self");
}

} // namespace vireo
