#pragma once
// Text input through an input method editor: the composition in progress is kept, as UTF-8, in the input
// manager's composition string; the finished result reaches the game character by character as
// character events and in the input string. The window's input method is switched on and off as the
// input manager asks (InputManager::wantsImeComposition).
//
// Typed UTF-16 units (from WM_CHAR and from the input method) go into the input string one by one; a
// character outside the basic plane arrives as two units, which are kept together: a leading surrogate
// waits for the next unit and the pair is converted as one character (a leading surrogate that no
// trailing one follows, and a trailing one on its own, become U+FFFD).

#include "host/WindowMessages.h"

#include <cstdint>

namespace vireo {

// The main window procedure's input-method step for a message not answered before: *handled is set,
// and the result returned is the window procedure's answer, when the message has been handled here.
host::LResult handleImeComposition(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                   host::LParam lParam, bool* handled);
// Appends the unit's UTF-8 form to the input manager's input string (see above for surrogates).
void appendUtf16CharToInputString(uint16_t unit);
// Drops a leading surrogate still waiting for its partner.
void resetTypedTextPairing();

// The offset below the composition cursor at which the candidate window is placed.
inline constexpr int32_t kImeCandidateOffsetY = 30;

} // namespace vireo
