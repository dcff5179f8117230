#pragma once
// Window-message input: the key-code table from virtual keys to KeyCodes, the routing of the main
// window's input messages to the input manager and the input device manager, the InputEvent of every
// mouse, key and character message for the input event queue, the conversion of a screen point into
// game pixels and the counted mouse capture that keeps button drags inside the window.
//
// The main window procedure calls handleInputWindowMessage, dispatchInputEvent, its cursor handling and
// handleImeComposition (input/TextInput.h) in this order for every message while engine input is live.
//
// What this layer needs of the shell above it (the screen manager's game view and full-screen state, the
// input event queue) comes through InputShellServices, which the start-up installs; an absent service is
// skipped (see each entry).

#include "core/containers/String.h"
#include "host/WindowMessages.h"
#include "input/KeyCodes.h"
#include "math/Vector.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

struct InputEvent;

// Wheel messages: the amount of one notch, and the scroll distance an event gives per notch.
inline constexpr float kWheelStep = 120.0f;
inline constexpr float kScrollScale = 3.0f;
inline constexpr int32_t kKeyCodeTableSize = 256;

// The game view inside the main window's client area: its offset in client pixels, its scale in game
// pixels per client pixel, and its height in game pixels.
struct GameViewPlacement {
    int32_t offsetX;
    int32_t offsetY;
    float scaleX;
    float scaleY;
    int32_t height;
};

struct InputShellServices {
    // The screen manager's game view. Absent or false: the whole client area at scale 1, the client
    // area's height.
    bool (*getGameView)(GameViewPlacement* out);
    // The screen manager's full-screen state (absent: false).
    bool (*isFullScreen)();
    // The input event queue's push that keeps a copy unless the event's kind is 11 (absent: the event
    // is dropped).
    void (*pushInputEvent)(const InputEvent& event);
};

// Copies the table (null installs the empty one).
void setInputShellServices(const InputShellServices* services);
const InputShellServices& getInputShellServices();

// Fills the table once per process; later calls return at once.
void buildKeyCodeTable();
// The table's entry; 0 (no key code) outside 0..255.
KeyCode keyCodeFromVirtualKey(int32_t virtualKey);

// Counted mouse capture.
void captureMouse(host::WindowHandle window);
void releaseMouseCapture();
// The captured window and the count (for the window procedure's tests and tools).
host::WindowHandle getCapturedWindow();
int32_t getMouseCaptureCount();

// Routes one message; always 0. Sets *handled only for WM_MOUSEWHEEL and never clears it.
host::LResult handleInputWindowMessage(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                       host::LParam lParam, bool* handled);
// The screen point in game pixels, counted from the bottom row upward. False for a dead window, or when
// the point cannot be converted (reported).
bool screenPointToGamePixels(host::WindowHandle window, int32_t screenX, int32_t screenY, Vector2* out);
// The client point that screenPointToGamePixels turns into the game pixel (x from the left, y from the
// bottom row upward): the input that replays a pointer puts it there. False for a dead window.
bool gamePixelsToClientPoint(host::WindowHandle window, Vector2 game, host::WindowPoint* out);
// Fills the event from the message (the window is not used).
void makeInputEvent(InputEvent& event, uint32_t message, host::WParam wParam, host::LParam lParam,
                    host::WindowHandle window);
// Makes the message's event and hands it to the input event queue.
void dispatchInputEvent(host::WindowHandle window, uint32_t message, host::WParam wParam,
                        host::LParam lParam);

// The system's text for an error code.
String formatInputSystemError(int32_t code);

// Forgets the capture and the last mouse event position (the start of a test).
void resetWindowMessageInput();

} // namespace vireo
