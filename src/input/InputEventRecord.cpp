// The life of an InputEvent record: reset, copies and destruction, and the ownership of its text.

#include "core/memory/MemoryManager.h"
#include "input/InputEvent.h"

#include <cstring>

namespace vireo {

namespace {

// A block of its own for the text, its terminator included; null for none.
char* inputEventCopyText(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(globalNewArray(length + 1));
    if (copy != nullptr) { // a failed allocation has been reported; the copy goes without its text
        std::memcpy(copy, text, length + 1);
    }
    return copy;
}

void inputEventCopyFields(InputEvent& to, const InputEvent& from) {
    to.kind = from.kind;
    to.position = from.position;
    to.delta = from.delta;
    to.button = from.button;
    to.modifiers = from.modifiers;
    to.pressure = from.pressure;
    to.clickCount = from.clickCount;
    to.character = from.character;
    to.keyCode = from.keyCode;
}

} // namespace

InputEvent::InputEvent()
    : kind(0), position{0, 0}, delta{0, 0}, button(0), modifiers(0), pressure(0), clickCount(0), character(0),
      keyCode(0), commandText(nullptr) {}

InputEvent::InputEvent(const InputEvent& other) : InputEvent() {
    inputEventCopyFields(*this, other);
    commandText = inputEventCopyText(other.commandText);
}

InputEvent& InputEvent::operator=(const InputEvent& other) {
    if (this == &other) {
        return *this; // freeing first would lose the text that is to be copied
    }
    inputEventCopyFields(*this, other);
    if (commandText != nullptr) {
        globalDelete(commandText);
        commandText = nullptr;
    }
    commandText = inputEventCopyText(other.commandText);
    return *this;
}

void InputEvent::setCommandText(const char* text) {
    char* copy = inputEventCopyText(text);
    if (commandText != nullptr) {
        globalDelete(commandText);
    }
    commandText = copy;
}

InputEvent::~InputEvent() {
    if (commandText != nullptr) {
        globalDelete(commandText);
    }
}

void InputEvent::init() {
    kind = kInputEventIgnore;
    position = {0, 0};
    delta = {0, 0};
    pressure = 0;
    button = 0;
    modifiers = 0;
    clickCount = 0;
    character = 0;
    keyCode = 0;
    commandText = nullptr;
}

} // namespace vireo
