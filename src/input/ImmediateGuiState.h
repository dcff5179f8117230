#pragma once
// The immediate-mode GUI's process-wide state, in the least form the input side needs while the GUI
// itself is not part of the program: which control has the keyboard focus, and the record through which
// a running GUI tells that one of its controls owns the keyboard; and how an event's type reads to the
// GUI and to one of its controls.
//
// The GUI installs its state when it comes up (setImmediateGuiState) and takes it away when it goes;
// until then getImmediateGuiState answers null, which means no control owns the keyboard.

#include <cstdint>

namespace vireo {

// The GUI's keyboard owner: a control id, 0 when no control holds the keyboard.
struct ImmediateGuiKeyboardOwner {
    int32_t keyboardControl = 0;
};

struct ImmediateGuiState {
    // The control id with keyboard focus (0 none).
    int32_t focusedControl = 0;
    // Null while the GUI has no keyboard record.
    ImmediateGuiKeyboardOwner* keyboardOwner = nullptr;
    // A disabled GUI sees only its own passes (repaint, layout) and used events.
    bool enabled = true;
    // While clear, mouse presses and releases read as ignored.
    bool mouseUsable = true;
    // The control that holds the mouse (0 none): pointer events reach it only.
    int32_t hotControl = 0;
};

struct InputEvent;

// The event's type as the GUI sees it (the type itself when no state is installed): see the source.
int32_t eventTypeForGui(const ImmediateGuiState* state, const InputEvent& event);
// The type as the control controlId sees it: the GUI's view, narrowed to the hot control for pointer
// events and to the hot or focused control for key events while one is set.
int32_t eventTypeForControl(const ImmediateGuiState* state, const InputEvent& event, int32_t controlId);

// The current state, or null when there is no GUI.
ImmediateGuiState* getImmediateGuiState();
// Installs the GUI's state (null removes it); the caller keeps ownership.
void setImmediateGuiState(ImmediateGuiState* state);
// True when a state is installed, it has a keyboard record and that record names a control.
bool doesGuiOwnKeyboard();

} // namespace vireo
