#pragma once
// InputDeviceManager: the device side of input. Between two frames it collects the keyboard transitions
// (left and right shift, control and alt told apart), the raw relative mouse motion and wheel steps and
// the state of the HID game controllers (input/HidControllers.h); once per main-loop iteration update
// moves all of it into the input manager and clears what it collected. It also polls the cursor
// position, releases every key, button and axis when the window loses the focus, and registers the
// window for raw mouse input.
//
// One instance at a time, made by initializeInputDevices and held in a process-wide pointer; the free
// functions below do nothing while it does not exist, unless they say otherwise. Main thread only.

#include "core/containers/DynamicArray.h"
#include "core/containers/StringVector.h"
#include "core/containers/TreeMap.h"
#include "host/RawInput.h"
#include "host/WindowMessages.h"
#include "input/KeyCodes.h"
#include "math/Rounding.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class HidDevice;
class JoystickState;

inline constexpr uint32_t kKeyEventReserve = 256;
// Raw mouse counts to mouse delta: the horizontal scale is the rounding addend of the pixel conversion;
// the vertical one also turns the system's downward counts into the input manager's upward ones.
inline constexpr float kMouseMotionScaleX = kRoundingAddend;
inline constexpr float kMouseMotionScaleY = -0.5f;
// The lower clamp of one wheel packet's step (the upper one is 1).
inline constexpr float kWheelStepMinimum = -1.0f;
inline constexpr uint32_t kRawInputReadAttempts = 1000;
inline constexpr uint32_t kRawInputLocalBuffer = 1024;
inline constexpr int32_t kRawDeviceNameUnits = 1024;
// The size of the device-notification filter.
inline constexpr uint32_t kDeviceNotificationFilterSize = 32;

struct KeyTransition {
    KeyCode keyCode;
    bool held;
};

class InputDeviceManager {
public:
    InputDeviceManager();
    // As shutdown, then frees the containers.
    virtual ~InputDeviceManager();

    virtual bool initialize(host::WindowHandle window);
    // Forgets the controller library, every joystick state and every device, and the window; the key
    // events and the accumulators stay.
    virtual void shutdown();
    // Sized to the highest joystick number + 1, each open device's product name at its number.
    virtual bool listJoystickNames(StringVector& names);
    virtual bool setFocused(bool focused);
    // Registers the window for raw mouse input (the flag is not used).
    virtual bool attachWindow(bool flag, host::WindowHandle window);
    virtual bool update(bool skipTransfer);
    virtual int32_t onKeyMessage(host::WindowHandle window, uint32_t message, host::WParam virtualKey,
                                 host::LParam lParam);
    virtual int32_t onRawInput(host::WindowHandle window, uint32_t message, host::WParam wParam,
                               host::LParam rawInput);
    virtual int32_t onDeviceChange(const char16_t* devicePath, bool arrival);
    virtual bool pollDevices();

    bool addHidDevice(const char16_t* devicePath, bool arrival);
    bool pollCursorPosition();
    void onRawMouse(const host::RawMouse& mouse);

    Vector2 mouseMotion = {0, 0};
    Vector2 scroll = {0, 0};
    DynamicArray<KeyTransition> keyEvents;
    TreeMap<int32_t, JoystickState*> joysticks;
    host::WindowHandle window = 0;
    KeyCode anyJoystickButtonKeys[20];
    bool active = false;
    DynamicArray<HidDevice*> devices;
    int32_t nextJoystickNumber = 0;
};

// The instance, or null.
InputDeviceManager* getInputDeviceManager();

void initializeInputDevices(host::WindowHandle window);
void shutdownInputDevices();
bool hasInputDeviceManager();
// Once per main-loop iteration, before the frame: the device notifications that came in are delivered
// to the windows, then the update, which skips the transfer when paused (the application state is 2).
void updateInputDevices(bool paused);
void resetAllInput();
void activateInputDevices();
void deactivateInputDevices();
void rebindInputWindow(host::WindowHandle window);
void listJoystickNames(StringVector& names);
void registerDeviceNotifications(host::WindowHandle window);
void suppressMouseTrails(host::WindowHandle window, bool fullScreen);

} // namespace vireo
