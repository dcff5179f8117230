// The input device manager: keyboard transitions, raw mouse motion, controllers, focus and start-up.

#include "input/InputDeviceManager.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "host/HostErrors.h"
#include "host/PointerInput.h"
#include "host/Window.h"
#include "input/HidControllers.h"
#include "input/InputManager.h"
#include "input/ReplayedInput.h"
#include "input/WindowMessageInput.h"
#include "system/ControllerLibrary.h"

#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

constexpr MemoryLabel kInputDeviceLabel = kMemLabelNewDelete;

InputDeviceManager* g_inputDeviceManager = nullptr;
// Zero stands for no registration. registerDeviceNotifications and shutdownInputDevices test it
// before they unregister, so the same handle is not given back twice.
host::DeviceNotifyHandle g_deviceNotification = 0;
// Nonzero only between the moment full screen turned the trails off and the moment they are
// restored; zero tells suppressMouseTrails that there is nothing to put back.
uint32_t g_savedMouseTrails = 0;

void inputDeviceReport(const char* what, int32_t error, DiagnosticFlags flags) {
    String message;
    message.append(what);
    message.append(": ");
    message.append(formatInputSystemError(error).c_str());
    VIREO_REPORT(message.c_str(), flags, 0);
}

// Converts unit by unit, so a character outside the basic plane, stored as a surrogate pair, comes
// out as two question marks.
String inputDeviceNarrow(const WideString& text) {
    String out;
    for (char16_t unit : text) {
        // Device paths of this host are ASCII; anything else is shown as '?'.
        out.append(1, unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return out;
}

// The high bit of the 16-bit key state is the down flag; the low bit is the toggle state and must
// not count as pressed, hence the mask.
bool inputDeviceKeyDown(uint32_t virtualKey) {
    return (static_cast<uint16_t>(host::getKeyState(virtualKey)) & 0x8000) != 0;
}

// Usage page 1 with usage 2 is the HID pair for a mouse. The sink flag has the packets delivered
// to the window even while it is in the background and needs a real window handle. Motion can
// therefore pile up without focus, which is why setFocused zeroes the accumulators on activation.
bool inputDeviceRegisterRawMouse(host::WindowHandle window) {
    host::RawInputDevice device{1, 2, host::RIDEV_INPUTSINK, window};
    return host::registerRawInputDevices(&device, 1, sizeof(device));
}

} // namespace

InputDeviceManager::InputDeviceManager() : keyEvents(kInputDeviceLabel), devices(kInputDeviceLabel) {
    keyEvents.reserve(kKeyEventReserve);
    for (int32_t i = 0; i < kJoystickStateButtonCount; ++i) {
        char name[40];
        int written = std::snprintf(name, sizeof(name), kAnyJoystickButtonNamePattern, i);
        // A name that was cut off or could not be formatted counts as no key, so a shortened name
        // is not looked up by mistake.
        KeyCode code = written > 0 && static_cast<size_t>(written) < sizeof(name) ? keyNameToCode(name) : -1;
        // Every code that is not positive becomes -1, the one value that update and setFocused
        // test before they touch a key.
        anyJoystickButtonKeys[i] = code > 0 ? code : -1;
    }
}

InputDeviceManager::~InputDeviceManager() {
    InputDeviceManager::shutdown();
}

bool InputDeviceManager::initialize(host::WindowHandle target) {
    // Starting again on a live instance first gives up the old devices and states. The window is
    // assigned afterwards because shutdown sets it to 0.
    shutdown();
    window = target;
    uint32_t count = 0;
    // With a null list the call only writes the number of devices to count; a result other than 0
    // means failure.
    if (host::getRawInputDeviceList(nullptr, &count, sizeof(host::RawInputDeviceListEntry)) != 0) {
        inputDeviceReport("The input devices could not be counted", host::getLastError(), kDiagnosticError);
        shutdown();
        return false;
    }
    // From here on each failing path goes through shutdown, which unloads the library again.
    loadControllerLibrary();
    DynamicArray<host::RawInputDeviceListEntry> list(kInputDeviceLabel);
    list.resize(count);
    // Devices can come or go between counting and listing, so the list is resized and read again
    // until a call fits. A shorter result trims the list to the entries really written.
    for (;;) {
        uint32_t room = static_cast<uint32_t>(list.size());
        uint32_t got = host::getRawInputDeviceList(list.empty() ? nullptr : list.data(), &room,
                                                   sizeof(host::RawInputDeviceListEntry));
        // An empty list passes null, which makes the call a counting query that returns 0. If
        // count was 0 and one controller is plugged in meanwhile, room becomes 1, the list grows
        // to 1 and the next pass reads it; if room is still 0, there is nothing to list.
        if (list.empty() && got == 0) {
            if (room == 0) {
                break;
            }
            list.resize(room);
            continue;
        }
        if (got != 0xFFFFFFFFu) {
            list.resize(got);
            break;
        }
        if (host::getLastError() != host::ERROR_INSUFFICIENT_BUFFER) {
            inputDeviceReport("The input devices could not be listed", host::getLastError(),
                              kDiagnosticError);
            shutdown();
            return false;
        }
        // When the buffer was too small, the call has written the number of entries it needs to
        // room.
        list.resize(room);
    }
    for (const host::RawInputDeviceListEntry& entry : list) {
        // Mice and keyboards have types of their own. The hid member of the description read below
        // is valid only for this type.
        if (entry.dwType != host::RIM_TYPEHID) {
            continue;
        }
        host::RidDeviceInfo info{};
        // The call requires the structure's size to be filled in beforehand.
        info.cbSize = sizeof(info);
        uint32_t size = sizeof(info);
        if (host::getRawInputDeviceInfo(entry.hDevice, host::RIDI_DEVICEINFO, &info, &size) == 0xFFFFFFFFu) {
            inputDeviceReport("An input device could not be described", host::getLastError(),
                              kDiagnosticWarning);
            // One unreadable device is skipped with a warning and does not stop the start-up of
            // the others.
            continue;
        }
        if (!isGameControllerUsage(info.hid.usUsagePage, info.hid.usUsage)) {
            continue;
        }
        char16_t name[kRawDeviceNameUnits] = {};
        // For the device name the size is counted in characters, not in bytes as for the
        // description above.
        uint32_t units = kRawDeviceNameUnits;
        if (host::getRawInputDeviceInfo(entry.hDevice, host::RIDI_DEVICENAME, name, &units) == 0xFFFFFFFFu) {
            inputDeviceReport("An input device's name could not be read", host::getLastError(),
                              kDiagnosticWarning);
            continue;
        }
        addHidDevice(name, false);
    }
    // A failure here undoes the whole start: shutdown also releases the controllers just added.
    if (!inputDeviceRegisterRawMouse(window)) {
        inputDeviceReport("Raw mouse input could not be registered", host::getLastError(), kDiagnosticError);
        shutdown();
        return false;
    }
    logPrintf("Input devices ready: %u game controller(s)\n", static_cast<unsigned>(devices.size()));
    return true;
}

void InputDeviceManager::shutdown() {
    unloadControllerLibrary();
    for (auto& entry : joysticks) {
        // The map and the device list each hold a reference of their own, taken in addHidDevice.
        // Clearing the containers after the releases means that a repeated call, such as the
        // destructor's after shutdownInputDevices, releases nothing twice.
        entry.second->release();
    }
    joysticks.clear();
    for (HidDevice* device : devices) {
        device->release();
    }
    devices.clear();
    window = 0;
}

bool InputDeviceManager::listJoystickNames(StringVector& names) {
    names.clear();
    // Starting at -1 makes the size 0 when there are no devices. With joysticks 0 and 2 open and 1
    // unplugged, the result has three names and the middle one stays empty, so an index remains
    // the joystick number.
    int32_t highest = -1;
    for (HidDevice* device : devices) {
        highest = device->joystickNumber > highest ? device->joystickNumber : highest;
    }
    names.resize(static_cast<size_t>(highest + 1));
    for (HidDevice* device : devices) {
        if (device->isOpen()) {
            names[static_cast<size_t>(device->joystickNumber)] = device->productName;
        }
    }
    return true;
}

// Losing the focus drops what was collected and releases everything in the input manager, because
// the key-up messages of keys held at that moment go to another window. Gaining it only clears the
// motion and scroll gathered in the background and lets update run past its active check.
bool InputDeviceManager::setFocused(bool focused) {
    if (focused) {
        active = true;
        mouseMotion = {0, 0};
        scroll = {0, 0};
        return true;
    }
    for (HidDevice* device : devices) {
        device->resetState(false);
    }
    active = false;
    mouseMotion = {0, 0};
    scroll = {0, 0};
    keyEvents.clear();
    InputManager* input = getInputManager();
    // Without an input manager there are no keys or axes to release, but the joystick events still
    // have to go, or a later update would transfer them.
    if (input == nullptr) {
        for (auto& entry : joysticks) {
            entry.second->clearEvents(true);
        }
        return true;
    }
    input->setMouseDelta({0, 0});
    input->setScrollDelta({0, 0});
    for (KeyCode code = kMouseButtonKeyBase; code < kMouseButtonKeyBase + kMouseButtonCount; ++code) {
        input->setKeyState(code, false);
    }
    for (KeyCode code = 0; code < kMouseButtonKeyBase; ++code) {
        input->setKeyState(code, false);
    }
    for (auto& entry : joysticks) {
        JoystickState* state = entry.second;
        state->clearEvents(true);
        for (int32_t axis = 0; axis < kJoystickStateAxisCount; ++axis) {
            // Joystick numbers start at 0 here and are passed on raised by one: joystick 0 is
            // reported as 1. update uses the same shift, so both address the same axes.
            input->setJoystickAxisValue(entry.first + 1, axis, 0.0f);
        }
        for (int32_t b = 0; b < kJoystickStateButtonCount; ++b) {
            // A button drives up to two keys, the one shared by all joysticks and the one of this
            // joystick; both are released, and -1 marks a key that does not exist.
            if (anyJoystickButtonKeys[b] != -1) {
                input->setKeyState(anyJoystickButtonKeys[b], false);
            }
            if (state->buttonKeys[b] != -1) {
                input->setKeyState(state->buttonKeys[b], false);
            }
        }
    }
    return true;
}

bool InputDeviceManager::attachWindow(bool flag, host::WindowHandle target) {
    (void)flag;
    // The window is stored even if the registration fails, since pollCursorPosition converts the
    // cursor position against it.
    window = target;
    if (!inputDeviceRegisterRawMouse(target)) {
        inputDeviceReport("Raw mouse input could not be registered", host::getLastError(), kDiagnosticError);
        return false;
    }
    return true;
}

bool InputDeviceManager::pollCursorPosition() {
    host::WindowPoint cursor{0, 0};
    if (!host::getCursorPos(&cursor)) {
        int32_t error = host::getLastError();
        // Access is denied while another desktop, such as the lock screen, has the input. That is
        // an expected state, so it is not reported on each poll.
        if (error != host::ERROR_ACCESS_DENIED) {
            inputDeviceReport("The cursor position could not be read", error, kDiagnosticError);
        }
        return false;
    }
    Vector2 game{0, 0};
    // If the point cannot be converted, the input manager keeps its previous position and the poll
    // still counts as successful.
    if (screenPointToGamePixels(window, cursor.x, cursor.y, &game)) {
        if (InputManager* input = getInputManager()) {
            input->setMousePosition(game);
        }
    }
    return true;
}

// Skipping the transfer does not mean doing nothing: an active manager still polls the devices and
// then discards what was collected. resetAllInput and rebindInputWindow rely on this to drop
// pending input.
bool InputDeviceManager::update(bool skipTransfer) {
    if (!skipTransfer) {
        pollCursorPosition();
    }
    if (!active) {
        return true;
    }
    // A failed poll returns before the transfer and the clearing, so the collected input stays for
    // a later update.
    if (!pollDevices()) {
        return false;
    }
    InputManager* input = getInputManager();
    if (!skipTransfer && input != nullptr) {
        // Counts summed since the last clearing are scaled once here: 4 counts downward give a
        // vertical delta of -2.
        input->setMouseDelta({mouseMotion.x * kMouseMotionScaleX, mouseMotion.y * kMouseMotionScaleY});
        input->setScrollDelta({scroll.x, scroll.y});
        // While a text field takes the keyboard, key transitions are dropped, not postponed,
        // because the list is cleared below in either case. Mouse and joystick input still goes
        // through.
        bool captured = input->isKeyboardCaptured() && input->isTextEntryFocused();
        if (!captured) {
            // Transitions are replayed in the order of arrival, so a key pressed and released
            // between two updates still shows the input manager both changes.
            for (const KeyTransition& transition : keyEvents) {
                input->setKeyState(transition.keyCode, transition.held);
            }
        }
        for (auto& entry : joysticks) {
            JoystickState* state = entry.second;
            for (int32_t axis = 0; axis < kJoystickStateAxisCount; ++axis) {
                // Axes are sent as their current value, while buttons are sent as events, so that
                // a short press between two updates is not lost.
                input->setJoystickAxisValue(entry.first + 1, axis, state->axes[axis]);
            }
            for (const JoystickButtonEvent& event : state->buttonEvents) {
                // The button number indexes both key arrays below, so a number outside them is
                // skipped.
                if (event.button < 0 || event.button >= kJoystickStateButtonCount) {
                    continue;
                }
                if (anyJoystickButtonKeys[event.button] != -1) {
                    input->setKeyState(anyJoystickButtonKeys[event.button], event.on);
                }
                if (state->buttonKeys[event.button] != -1) {
                    input->setKeyState(state->buttonKeys[event.button], event.on);
                }
            }
        }
    }
    mouseMotion = {0, 0};
    scroll = {0, 0};
    keyEvents.clear();
    for (auto& entry : joysticks) {
        entry.second->buttonEvents.clear();
    }
    return true;
}

int32_t InputDeviceManager::onKeyMessage(host::WindowHandle, uint32_t, host::WParam virtualKey,
                                         host::LParam lParam) {
    uint32_t bits = static_cast<uint32_t>(lParam);
    // The transition bit is set for a release and clear for a press. Auto-repeat messages
    // therefore add further held transitions for the same key.
    bool held = (bits & host::kKeyTransitionBit) == 0;
    bool extended = (bits & host::kKeyExtendedBit) != 0;
    bool altContext = (bits & host::kKeyContextBit) != 0;
    auto add = [this](KeyCode code, bool down) { keyEvents.pushBack(KeyTransition{code, down}); };
    switch (virtualKey) {
    case host::VK_RETURN:
        // The extended bit tells keys with the same virtual code apart: here the keypad's Enter
        // from the main one, below the right Control and Alt from the left ones.
        add(extended ? kKeyKeypadEnter : kKeyReturn, held);
        break;
    case host::VK_SHIFT:
        // The message does not tell which shift key changed: both are read as they are now.
        add(kKeyLeftShift, inputDeviceKeyDown(host::VK_LSHIFT));
        // One message adds a transition for both shift keys; the one that did not change just
        // repeats its present state.
        add(kKeyRightShift, inputDeviceKeyDown(host::VK_RSHIFT));
        break;
    case host::VK_CONTROL:
        if (extended) {
            add(kKeyRightControl, held);
        } else {
            // A left Control that comes with the Alt context bit is reported as AltGr as well as
            // left Control.
            if (altContext) {
                add(kKeyAltGr, held);
            }
            add(kKeyLeftControl, held);
        }
        break;
    case host::VK_MENU:
        if (extended) {
            add(kKeyAltGr, held);
            add(kKeyRightAlt, held);
        } else {
            add(kKeyLeftAlt, held);
        }
        break;
    default:
        // Virtual keys fit in one byte; larger values are ignored, and so are keys whose code is
        // 0.
        if (virtualKey < 256) {
            KeyCode code = keyCodeFromVirtualKey(static_cast<int32_t>(virtualKey));
            if (code != 0) {
                add(code, held);
            }
        }
        break;
    }
    return 0;
}

int32_t InputDeviceManager::onRawInput(host::WindowHandle, uint32_t, host::WParam, host::LParam rawInput) {
    // Packets that fit are read into this stack buffer without an allocation. The alignment is
    // that of the packet structure the system writes.
    alignas(host::RawInputPacket) uint8_t local[kRawInputLocalBuffer];
    uint8_t* heap = nullptr;
    uint8_t* buffer = local;
    uint32_t size = kRawInputLocalBuffer;
    // Each pass that finds the buffer too small replaces it with a heap block of the size the call
    // reported and tries again. The attempt limit keeps a size that goes on growing from looping
    // forever.
    for (uint32_t attempt = 0; attempt < kRawInputReadAttempts; ++attempt) {
        uint32_t got = host::getRawInputData(static_cast<uintptr_t>(rawInput), host::RID_INPUT, buffer, &size,
                                             sizeof(host::RawInputHeader));
        if (got == 0xFFFFFFFFu) {
            int32_t error = host::getLastError();
            if (error == host::ERROR_INSUFFICIENT_BUFFER) {
                if (heap != nullptr) {
                    VIREO_FREE(kInputDeviceLabel, heap);
                }
                heap = static_cast<uint8_t*>(VIREO_MALLOC(kInputDeviceLabel, size));
                if (heap == nullptr) {
                    VIREO_REPORT_ERROR("Out of memory while reading raw input");
                    // The old block is already freed and heap is null here, so the release after
                    // the loop is skipped.
                    break;
                }
                buffer = heap;
                continue;
            }
            inputDeviceReport("Raw input could not be read", error, kDiagnosticError);
            break;
        }
        // Shorter results are ignored, because the copy below reads a whole packet.
        if (got >= sizeof(host::RawInputPacket)) {
            host::RawInputPacket packet;
            std::memcpy(&packet, buffer, sizeof(packet));
            if (packet.header.dwType == host::RIM_TYPEMOUSE) {
                onRawMouse(packet.mouse);
            }
        }
        break;
    }
    if (heap != nullptr) {
        VIREO_FREE(kInputDeviceLabel, heap);
    }
    return 0;
}

void InputDeviceManager::onRawMouse(const host::RawMouse& mouse) {
    // The relative flag has the value 0, so equality means that no other flag is set. Absolute
    // positions, as some tablets and remote sessions send, are not added up as motion.
    if (mouse.usFlags == host::MOUSE_MOVE_RELATIVE) {
        mouseMotion.x += static_cast<float>(mouse.lLastX);
        mouseMotion.y += static_cast<float>(mouse.lLastY);
    }
    // The wheel amount is a signed number in an unsigned field. 0xFF88 becomes -120 and is clamped
    // to -1; 120 becomes 1. Without the inner cast, backward steps would count as forward ones.
    float step = static_cast<float>(static_cast<int16_t>(mouse.usButtonData));
    step = step < kWheelStepMinimum ? kWheelStepMinimum : (step > 1.0f ? 1.0f : step);
    if ((mouse.usButtonFlags & host::RI_MOUSE_WHEEL) != 0) {
        scroll.y += step;
    }
    if ((mouse.usButtonFlags & host::RI_MOUSE_HWHEEL) != 0) {
        scroll.x += step;
    }
}

// Opens the controller at the path and enters it in both containers. On arrival, a device already
// known by that path is reopened under its old joystick number; otherwise a new record gets the
// next number.
bool InputDeviceManager::addHidDevice(const char16_t* devicePath, bool arrival) {
    WideString path;
    normalizeDevicePath(devicePath, path);
    uint32_t usedXInputIndexes = 0;
    for (auto& entry : joysticks) {
        JoystickState* state = entry.second;
        // The range check keeps the shift below inside the 32-bit mask, where user index 2 sets
        // bit 2, that is 4.
        if (state->isXInput == 0 || state->xinputUserIndex < 0 || state->xinputUserIndex >= 32) {
            continue;
        }
        bool closedDevice = false;
        for (HidDevice* device : devices) {
            if (device->joystickNumber == entry.first && !device->isOpen()) {
                closedDevice = true;
                break;
            }
        }
        // An unplugged controller keeps its state in the map but no longer occupies its index, so
        // a controller being opened may take that index.
        if (!closedDevice) {
            usedXInputIndexes |= 1u << state->xinputUserIndex;
        }
    }
    if (arrival) {
        for (HidDevice* device : devices) {
            if (!sameDevicePath(device->devicePath, path)) {
                continue;
            }
            if (!device->open(path.c_str(), usedXInputIndexes)) {
                // The old state stays in the map when the reopening fails.
                return false;
            }
            auto it = joysticks.find(device->joystickNumber);
            if (it != joysticks.end()) {
                // Button releases of the closing not yet transferred go on in the new state.
                for (const JoystickButtonEvent& event : it->second->buttonEvents) {
                    device->joystickState->buttonEvents.pushBack(event);
                }
                // The map gives up its reference to the old state and takes one on the new state
                // below.
                it->second->release();
                joysticks.erase(it);
            }
            device->joystickState->addRef();
            joysticks[device->joystickNumber] = device->joystickState;
            logPrintf("Game controller reconnected: %s\n", device->productName.c_str());
            return true;
        }
    }
    HidDevice* device = VIREO_NEW(HidDevice, kInputDeviceLabel, nextJoystickNumber);
    if (device == nullptr) {
        VIREO_REPORT_WARNING("Out of memory for a game controller's record");
        return true;
    }
    // This reference belongs to this function and the one after open to the device list. The
    // release at the end drops the first, so a device that failed to open is not kept.
    device->addRef();
    if (device->open(path.c_str(), usedXInputIndexes)) {
        device->addRef();
        devices.pushBack(device);
        auto it = joysticks.find(device->joystickNumber);
        if (it != joysticks.end()) {
            it->second->release();
        }
        device->joystickState->addRef();
        joysticks[device->joystickNumber] = device->joystickState;
        // The number is used up only by a device that opened: if number 2 fails, the next new
        // controller is again offered 2.
        ++nextJoystickNumber;
        if (arrival) {
            logPrintf("Game controller connected: %s\n", device->productName.c_str());
        }
    }
    device->release();
    return true;
}

int32_t InputDeviceManager::onDeviceChange(const char16_t* devicePath, bool arrival) {
    if (arrival) {
        addHidDevice(devicePath, true);
        return 1;
    }
    WideString path;
    normalizeDevicePath(devicePath, path);
    for (HidDevice* device : devices) {
        if (!sameDevicePath(device->devicePath, path)) {
            continue;
        }
        // An unplugged device is closed but stays in the list with its number, which lets
        // addHidDevice find it when the same path arrives again. A repeated removal finds it
        // closed and does not warn again.
        if (device->isOpen()) {
            // The name is copied first, so the message does not depend on what close leaves in the
            // device.
            String product = device->productName;
            device->close();
            String message("A game controller was unplugged: ");
            message.append(product.empty() ? inputDeviceNarrow(path).c_str() : product.c_str());
            VIREO_REPORT_WARNING(message.c_str());
        }
        break;
    }
    return 1;
}

bool InputDeviceManager::pollDevices() {
    bool allPolled = true;
    for (HidDevice* device : devices) {
        if (!device->poll()) {
            // The loop goes on after a failure, so one bad device does not keep the others from
            // being polled.
            allPolled = false;
        }
    }
    return allPolled;
}

// ---- free functions

InputDeviceManager* getInputDeviceManager() {
    return g_inputDeviceManager;
}

void initializeInputDevices(host::WindowHandle window) {
    // A second call keeps the running instance and its window; rebindInputWindow is the way to
    // change the window.
    if (g_inputDeviceManager != nullptr) {
        return;
    }
    buildKeyCodeTable();
    logPrintf("Starting the input devices\n");
    g_inputDeviceManager = VIREO_NEW(InputDeviceManager, kInputDeviceLabel);
    if (g_inputDeviceManager->initialize(window)) {
        // Registered only after a successful start, so the failing path below has no notification
        // to undo.
        registerDeviceNotifications(window);
        return;
    }
    VIREO_DELETE(g_inputDeviceManager, kInputDeviceLabel);
    g_inputDeviceManager = nullptr;
    logPrintf("The input devices could not be started; the game runs without them\n");
}

void shutdownInputDevices() {
    // This comes before the instance check because suppressMouseTrails registers notifications
    // even when no manager exists.
    if (g_deviceNotification != 0) {
        host::unregisterDeviceNotification(g_deviceNotification);
        g_deviceNotification = 0;
    }
    if (g_inputDeviceManager == nullptr) {
        return;
    }
    g_inputDeviceManager->shutdown();
    VIREO_DELETE(g_inputDeviceManager, kInputDeviceLabel);
    g_inputDeviceManager = nullptr;
}

bool hasInputDeviceManager() {
    return g_inputDeviceManager != nullptr;
}

void updateInputDevices(bool paused) {
    // Notifications and replayed input are delivered before the update, so what they add to the
    // manager can be transferred in this same iteration.
    host::dispatchDeviceNotifications();
    // Input a game replayed while no window took input arrives where a window's messages would have.
    deliverPendingReplayedInput();
    if (g_inputDeviceManager != nullptr) {
        g_inputDeviceManager->update(paused);
    }
}

void resetAllInput() {
    // The input manager's state is cleared also when no device layer runs (headless, scripts' resets).
    if (g_inputDeviceManager != nullptr) {
        // The collected input is dropped before the reset; left in place, it would be transferred
        // by a later update into the state just cleared.
        g_inputDeviceManager->update(true);
    }
    if (InputManager* input = getInputManager()) {
        input->resetInputState();
    }
}

void activateInputDevices() {
    if (g_inputDeviceManager != nullptr) {
        g_inputDeviceManager->setFocused(true);
    }
}

void deactivateInputDevices() {
    if (g_inputDeviceManager != nullptr) {
        g_inputDeviceManager->setFocused(false);
    }
}

void rebindInputWindow(host::WindowHandle window) {
    if (g_inputDeviceManager != nullptr) {
        g_inputDeviceManager->attachWindow(false, window);
        // Input collected under the former window is discarded without reaching the input manager.
        g_inputDeviceManager->update(true);
    }
    if (InputManager* input = getInputManager()) {
        input->endFrame();
    }
}

void listJoystickNames(StringVector& names) {
    if (g_inputDeviceManager != nullptr) {
        g_inputDeviceManager->listJoystickNames(names);
    }
}

void registerDeviceNotifications(host::WindowHandle window) {
    // The registration is tied to one window, so the former one is given up before the new window
    // is registered.
    if (g_deviceNotification != 0) {
        host::unregisterDeviceNotification(g_deviceNotification);
        g_deviceNotification = 0;
    }
    host::DevBroadcastDeviceInterface filter{};
    // The filter's class identifier stays zero because the all-classes flag makes the system
    // ignore it.
    filter.dbcc_size = kDeviceNotificationFilterSize;
    filter.dbcc_devicetype = host::DBT_DEVTYP_DEVICEINTERFACE;
    g_deviceNotification =
        host::registerDeviceNotification(window, &filter, host::DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
}

void suppressMouseTrails(host::WindowHandle window, bool fullScreen) {
    if (g_inputDeviceManager != nullptr) {
        g_inputDeviceManager->attachWindow(fullScreen, window);
    }
    registerDeviceNotifications(window);
    if (fullScreen) {
        if (getWindowsVersionNumber() >= 51) {
            g_savedMouseTrails = 0;
            uint32_t trails = 0;
            // The system treats 0 and 1 as trails switched off, so only larger values are saved. A
            // setting of 7 is kept, replaced by 0 and written back on the return to windowed mode.
            if (host::systemParametersInfo(host::SPI_GETMOUSETRAILS, 0, &trails, 0) && trails > 1) {
                g_savedMouseTrails = trails;
                host::systemParametersInfo(host::SPI_SETMOUSETRAILS, 0, nullptr, 0);
            }
        }
    } else if (g_savedMouseTrails != 0) {
        host::systemParametersInfo(host::SPI_SETMOUSETRAILS, g_savedMouseTrails, nullptr, 0);
        g_savedMouseTrails = 0;
    }
}

} // namespace vireo
