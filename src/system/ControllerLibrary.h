#pragma once
// The platform's game-controller library, bound at run time by name so that the program starts without
// it, and a few small system helpers: the operating-system version as one number, the platform code of
// this build and the log line of a failed system call.
//
// The controller library answers a state query per controller slot (0..3); the HID controller code uses
// it for the triggers of the controllers it serves, which it recognises by markers in their device paths.

#include <cstdint>

namespace vireo {

// The library's two names, tried in this order, and its state query.
inline constexpr const char* kControllerLibraryName = "libxinput1_4.so";
inline constexpr const char* kControllerLibraryFallbackName = "libxinput9_1_0.so";
inline constexpr const char* kControllerStateQueryName = "XInputGetState";
// The markers that name the devices the library serves, found anywhere in a device path.
inline constexpr char16_t kControllerPathMarker[] = u"IG_";
inline constexpr char16_t kControllerPathMarkerLower[] = u"ig_";

inline constexpr uint32_t kControllerSlotCount = 4;
// The system's device-not-connected code, the state query's answer without the library.
inline constexpr uint32_t kControllerNotConnected = 1167;
// The code of the platform this build runs on.
inline constexpr int32_t kPlatformCode = 2;

// The state the query fills: a packet number and the gamepad (16 bytes).
struct ControllerState {
    uint32_t packetNumber;
    uint16_t buttons;
    uint8_t leftTrigger;
    uint8_t rightTrigger;
    int16_t thumbLeftX;
    int16_t thumbLeftY;
    int16_t thumbRightX;
    int16_t thumbRightY;
};
static_assert(sizeof(ControllerState) == 16, "the state query fills 16 bytes");

// Loads the library (the first name, then the second) and resolves the state query; each failure is
// logged. False when neither name loads or the query is missing (the library is freed again).
bool loadControllerLibrary();
void unloadControllerLibrary();
// Names other libraries and another query for the loading (null restores the names above); for tests.
void setControllerLibraryNames(const char* firstName, const char* secondName, const char* queryName);
// The query's answer (0: connected), or kControllerNotConnected while the query is not bound.
uint32_t getControllerState(uint32_t slot, ControllerState* state);
// The first slot 0..3 whose bit in busyMask is clear and whose controller is connected; false without
// the library or when none qualifies.
bool findFreeControllerSlot(uint32_t busyMask, uint32_t* slot);
// Whether the NUL-terminated path contains either marker.
bool isControllerDevicePath(const char16_t* path);

// major * 10 + minor % 10 of the running Windows NT version; 0 on any other system, such as this one.
int32_t getWindowsVersionNumber();
int32_t getPlatformCode();
// One log line: the text, the system's message for the code (cut after its last full stop) and the value.
void logFailedSystemCall(const char* text, int32_t errorCode, int64_t value);

} // namespace vireo
