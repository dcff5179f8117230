#pragma once
// Key codes and key names. A KeyCode numbers every key, mouse button and joystick button the input
// manager tracks (0..569); the key-name table maps the codes that have a name to that name and back. The
// names are also the stored form of the axis buttons, so once chosen they never change.
//
// Codes: 0..322 keyboard keys (0 means no key), 323..329 mouse buttons 0..6, 330..349 buttons 0..19 of
// the combined joystick (any joystick), 350..569 buttons 0..19 of joysticks 1..11.

#include "core/containers/String.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vireo {

using KeyCode = int32_t;

inline constexpr KeyCode kKeyNone = 0;
inline constexpr KeyCode kKeyCodeCount = 570;

// The keyboard codes the engine's own tables use by value.
inline constexpr KeyCode kKeyBackspace = 8;
inline constexpr KeyCode kKeyTab = 9;
inline constexpr KeyCode kKeyClear = 12;
inline constexpr KeyCode kKeyReturn = 13;
inline constexpr KeyCode kKeyPause = 19;
inline constexpr KeyCode kKeyEscape = 27;
inline constexpr KeyCode kKeySpace = 32;
inline constexpr KeyCode kKeyDelete = 127;
inline constexpr KeyCode kKeyKeypad0 = 256;
inline constexpr KeyCode kKeyKeypadEnter = 271;
inline constexpr KeyCode kKeyUpArrow = 273;
inline constexpr KeyCode kKeyDownArrow = 274;
inline constexpr KeyCode kKeyRightArrow = 275;
inline constexpr KeyCode kKeyLeftArrow = 276;
inline constexpr KeyCode kKeyF1 = 282;
inline constexpr KeyCode kKeyRightShift = 303;
inline constexpr KeyCode kKeyLeftShift = 304;
inline constexpr KeyCode kKeyRightControl = 305;
inline constexpr KeyCode kKeyLeftControl = 306;
inline constexpr KeyCode kKeyRightAlt = 307;
inline constexpr KeyCode kKeyLeftAlt = 308;
inline constexpr KeyCode kKeyRightWindows = 309;
inline constexpr KeyCode kKeyLeftWindows = 310;
inline constexpr KeyCode kKeyAltGr = 313;

// Mouse buttons 0..6 are kMouseButtonKeyBase + button.
inline constexpr KeyCode kMouseButtonKeyBase = 323;
inline constexpr int32_t kMouseButtonCount = 7;

// Joystick buttons: the combined joystick (number 0) and joysticks 1..11, twenty buttons each; joystick n
// button b is kJoystickButtonKeyBase + 20 * n + b.
inline constexpr KeyCode kJoystickButtonKeyBase = 330;
inline constexpr int32_t kJoystickButtonsPerJoystick = 20;
inline constexpr int32_t kJoystickDeviceCount = 11;

// The key code of button b of joystick n (0 combined, 1..11 one device); 0 when either is out of range.
KeyCode joystickButtonKeyCode(int32_t joystick, int32_t button);

// The name patterns of joystick buttons: the combined joystick's take the button number, the others the
// joystick number and then the button number. Device code that formats button names uses these.
inline constexpr char kAnyJoystickButtonNamePattern[] = "AnyPadButton%d";
inline constexpr char kJoystickButtonNamePattern[] = "Pad%dButton%d";

// The key-name table. initializeKeyNameTables (the start-up callback of the input manager's class)
// creates both maps and fills them; releaseKeyNameTables (its clean-up callback) frees them. The table is
// process-wide and used from the main thread only.
void initializeKeyNameTables();
void releaseKeyNameTables();
// Fills the maps once; later calls do nothing (also when the maps do not exist).
void buildKeyNameTable();
bool areKeyNameTablesCreated();

// The code's name; empty for a code without one (and while the table does not exist).
String keyCodeToName(KeyCode code);
// Exact, case-sensitive look-up; 0 for an unknown name (and while the table does not exist).
KeyCode keyNameToCode(std::string_view name);
// The same; a null name is unknown.
KeyCode keyNameToCode(const char* name);

} // namespace vireo
