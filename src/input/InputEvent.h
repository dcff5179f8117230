#pragma once
// InputEvent: the record of one mouse, key, character or scroll event, as the window-message layer makes
// it from a window message and as the input event queue, the immediate-mode GUI and the script-side event
// object keep it.
//
// Every event owns its commandText: a heap block of exactly the text's length plus one bytes, allocated
// with globalNewArray and freed with globalDelete; no two events share one. Copies copy the text.

#include "math/Vector.h"

#include <cstdint>

namespace vireo {

// Event kinds.
inline constexpr int32_t kInputEventMouseDown = 0;
inline constexpr int32_t kInputEventMouseUp = 1;
inline constexpr int32_t kInputEventMouseMove = 2;
inline constexpr int32_t kInputEventMouseDrag = 3;
inline constexpr int32_t kInputEventKeyDown = 4;
inline constexpr int32_t kInputEventKeyUp = 5;
inline constexpr int32_t kInputEventScrollWheel = 6;
// The GUI's own passes: draw the controls, lay them out.
inline constexpr int32_t kInputEventRepaint = 7;
inline constexpr int32_t kInputEventLayout = 8;
// Two further pointer kinds that the GUI treats as mouse events.
inline constexpr int32_t kInputEventPointerA = 9;
inline constexpr int32_t kInputEventPointerB = 10;
// An event that means nothing; it never enters the queue.
inline constexpr int32_t kInputEventIgnore = 11;
// An event a control has consumed.
inline constexpr int32_t kInputEventUsed = 12;

// Modifier bits.
inline constexpr int32_t kInputModifierShift = 0x01;
inline constexpr int32_t kInputModifierControl = 0x02;
inline constexpr int32_t kInputModifierAlt = 0x04;
inline constexpr int32_t kInputModifierCommand = 0x08;
inline constexpr int32_t kInputModifierCapsLock = 0x20;
inline constexpr int32_t kInputModifierFunctionKey = 0x40;

struct InputEvent {
    // The position and the delta start at (0, 0) and the text at none; so does every other field.
    InputEvent();
    // Copies the fields and gives the copy a text block of its own.
    InputEvent(const InputEvent& other);
    // Copies the fields, frees the text held and copies the other's text; assigning an event to itself
    // changes nothing.
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // The ignored state: kind 11 and every other field 0 or none. Frees no text (a fresh event has none).
    void init();
    // Frees the text held and keeps a copy of text (null: none).
    void setCommandText(const char* text);

    int32_t kind;
    Vector2 position; // game pixels, counted from the top
    Vector2 delta;    // motion since the previous mouse event, or the scroll amount
    int32_t button;   // 0 left, 1 right, 2 middle (3 for a drag with right and middle held)
    int32_t modifiers;
    float pressure; // 1 for mouse events, else 0
    int32_t clickCount;
    uint16_t character; // UTF-16 unit of a character event
    uint16_t keyCode;
    char* commandText; // owned NUL-terminated text, or null
};

} // namespace vireo
