#pragma once
// The immediate-mode GUI's process-wide state, in the least form the input side needs while the GUI
// itself is not part of the program: which control has the keyboard focus, and the record through which
// a running GUI tells that one of its controls owns the keyboard.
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
};

// The current state, or null when there is no GUI.
ImmediateGuiState* getImmediateGuiState();
// Installs the GUI's state (null removes it); the caller keeps ownership.
void setImmediateGuiState(ImmediateGuiState* state);
// True when a state is installed, it has a keyboard record and that record names a control.
bool doesGuiOwnKeyboard();

} // namespace vireo
