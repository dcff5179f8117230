#pragma once
// Input that a game replays as though the player gave it: a pointer move, a mouse button or a key becomes
// the window message the device would give, posted to the window the input devices are bound to (the main
// window), and the cursor follows the pointer (the device layer reads the cursor every frame). The
// messages are handled where the player's own are, in the message loop's next pass before the next frame,
// so the input manager, the input event queue and the GUI cannot tell replayed input from real input, and a
// game that reads its input the usual way plays the same with either. A run without graphics has no window
// that takes input: there the replayed input waits for the next input update (the main loop's, before the
// next frame, as posted messages would) and then goes straight into the input manager, with the event the
// message would have made for the input event queue (no typed text). Main thread only.

#include "input/KeyCodes.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

// The replayed mouse buttons: 0 left, 1 right, 2 middle.
inline constexpr int32_t kReplayedMouseButtonCount = 3;
// How many moves, buttons and keys one frame may replay while no window takes input.
inline constexpr int32_t kReplayedInputPendingCapacity = 64;

// Each of the three below answers false, with a report, for input no device gives, and, while no window
// takes input, without an input manager or when the frame's pending input is full.

// Moves the pointer to a game pixel (x from the left, y from the bottom row upward, as the input manager's
// mouse position counts).
bool postReplayedPointerMove(Vector2 gamePixels);
// Presses or releases a mouse button (0..2) where the pointer was last moved.
bool postReplayedMouseButton(int32_t button, bool down);
// Presses or releases a key; a code that no keyboard key gives (a mouse or joystick button, an unknown
// code) is refused.
bool postReplayedKey(KeyCode code, bool down);
// Hands the input replayed while no window took input to the input manager and the input event queue, in
// order (updateInputDevices runs it once per main-loop iteration, before the frame).
void deliverPendingReplayedInput();
// Forgets the replayed buttons held, the pointer's last place and the pending input (the start of a test).
void resetReplayedInput();

} // namespace vireo
