#pragma once
// Raw input and device notifications of the host's window system.
//
// Raw input: a window registers for raw mouse input (usage page 1, usage 2); every relative pointer
// motion and every wheel notch then reaches it as WM_INPUT (wParam RIM_INPUT, lParam the packet's handle),
// whose packet getRawInputData reads. The X11 back end hands its pointer events here; any other source
// (a test, a future back end) posts packets with postRawMouseInput. Packet handles stay readable for the
// last kRawInputPacketCount packets.
//
// The raw input device list names the HID devices of host/HidDevices.h, with their top-level usages.
//
// Device notifications: a window registered with registerDeviceNotification hears WM_DEVICECHANGE with
// DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE and a DevBroadcastDeviceInterface for every HID device
// that arrives or goes: virtual devices as they are plugged and unplugged, device nodes as they appear in
// and leave the device folder (once they can be read). The messages are sent, on the calling thread, by
// dispatchDeviceNotifications, which the input layer calls once per main-loop iteration.

#include "host/Guid.h"
#include "host/InputMessages.h"

#include <cstdint>

namespace vireo::host {

// WM_INPUT wParam.
inline constexpr uint32_t RIM_INPUT = 0;
inline constexpr uint32_t RIM_INPUTSINK = 1;
// Device types.
inline constexpr uint32_t RIM_TYPEMOUSE = 0;
inline constexpr uint32_t RIM_TYPEKEYBOARD = 1;
inline constexpr uint32_t RIM_TYPEHID = 2;
// getRawInputData commands.
inline constexpr uint32_t RID_INPUT = 0x10000003;
inline constexpr uint32_t RID_HEADER = 0x10000005;
// getRawInputDeviceInfo commands.
inline constexpr uint32_t RIDI_DEVICENAME = 0x20000007;
inline constexpr uint32_t RIDI_DEVICEINFO = 0x2000000B;
// Registration flags.
inline constexpr uint32_t RIDEV_REMOVE = 0x00000001;
inline constexpr uint32_t RIDEV_INPUTSINK = 0x00000100;
// RawMouse flags and button flags.
inline constexpr uint16_t MOUSE_MOVE_RELATIVE = 0;
inline constexpr uint16_t MOUSE_MOVE_ABSOLUTE = 1;
inline constexpr uint16_t MOUSE_VIRTUAL_DESKTOP = 2;
inline constexpr uint16_t RI_MOUSE_WHEEL = 0x0400;
inline constexpr uint16_t RI_MOUSE_HWHEEL = 0x0800;
// Registration flag of registerDeviceNotification: every device interface class.
inline constexpr uint32_t DEVICE_NOTIFY_ALL_INTERFACE_CLASSES = 4;

inline constexpr uint32_t kRawInputPacketCount = 256;

struct RawInputDevice {
    uint16_t usUsagePage;
    uint16_t usUsage;
    uint32_t dwFlags;
    WindowHandle hwndTarget;
};

struct RawInputHeader {
    uint32_t dwType;
    uint32_t dwSize;
    uintptr_t hDevice;
    WParam wParam;
};

struct RawMouse {
    uint16_t usFlags;
    uint16_t usButtonFlags;
    uint16_t usButtonData; // the wheel's signed amount (WHEEL_DELTA per notch)
    uint32_t ulRawButtons;
    int32_t lLastX;
    int32_t lLastY;
    uint32_t ulExtraInformation;
};

struct RawInputPacket {
    RawInputHeader header;
    RawMouse mouse;
};

struct RawInputDeviceListEntry {
    uintptr_t hDevice;
    uint32_t dwType;
};

struct RidDeviceInfoHid {
    uint32_t dwVendorId;
    uint32_t dwProductId;
    uint32_t dwVersionNumber;
    uint16_t usUsagePage;
    uint16_t usUsage;
};

struct RidDeviceInfo {
    uint32_t cbSize;
    uint32_t dwType;
    RidDeviceInfoHid hid;
    uint32_t reserved[2];
};

// A device-interface broadcast; the filter of registerDeviceNotification has the same shape (its name
// is not used).
struct DevBroadcastDeviceInterface {
    uint32_t dbcc_size;
    uint32_t dbcc_devicetype;
    uint32_t dbcc_reserved;
    Guid dbcc_classguid;
    char16_t dbcc_name[1024];
};

// entrySize must be sizeof(RawInputDevice). Registering usage page 1, usage 2 names the window of raw
// mouse input (RIDEV_REMOVE forgets it); other usages are accepted and produce nothing here. False with
// ERROR_INVALID_PARAMETER or ERROR_INVALID_WINDOW_HANDLE; nothing changes then.
bool registerRawInputDevices(const RawInputDevice* devices, uint32_t count, uint32_t entrySize);
// RID_INPUT: the header and the mouse data; RID_HEADER: the header. With data null, *size receives the
// bytes needed and the result is 0. Otherwise the bytes copied, or (uint32_t)-1 with
// ERROR_INSUFFICIENT_BUFFER
// (*size then holds the bytes needed), ERROR_INVALID_HANDLE (an unknown or expired packet) or
// ERROR_INVALID_PARAMETER (headerSize is not sizeof(RawInputHeader), or an unknown command).
uint32_t getRawInputData(uintptr_t rawInput, uint32_t command, void* data, uint32_t* size,
                         uint32_t headerSize);
// Posts the packet to the window registered for raw mouse input (with RIDEV_INPUTSINK always, otherwise
// while it is the foreground window). False when no window takes it.
bool postRawMouseInput(const RawMouse& mouse);

// From the X11 back end: the pointer moved to a position of the screen (the motion since the previous
// position becomes a relative packet, and the position the cursor position), or the wheel turned.
void nativePointerMoved(int32_t screenX, int32_t screenY);
void nativePointerWheel(bool vertical, int32_t notches);

// With list null, *count receives the number of devices and the result is 0. Otherwise the entries
// written, or (uint32_t)-1 with ERROR_INSUFFICIENT_BUFFER (*count then holds the number needed) or
// ERROR_INVALID_PARAMETER (entrySize is not sizeof(RawInputDeviceListEntry)). Each call takes a new
// snapshot of the devices; the handles name that snapshot's devices.
uint32_t getRawInputDeviceList(RawInputDeviceListEntry* list, uint32_t* count, uint32_t entrySize);
// RIDI_DEVICEINFO: a RidDeviceInfo whose cbSize is set (*size at least its size); RIDI_DEVICENAME: the
// device's path into a buffer of *size UTF-16 units (the result is the units written with the
// terminator). (uint32_t)-1 on failure with ERROR_INVALID_HANDLE, ERROR_INSUFFICIENT_BUFFER (*size then
// holds what is needed), ERROR_INVALID_PARAMETER or the device's own error.
uint32_t getRawInputDeviceInfo(uintptr_t device, uint32_t command, void* data, uint32_t* size);

using DeviceNotifyHandle = uintptr_t;
// flags: 0 (the filter's class GUID names the class) or DEVICE_NOTIFY_ALL_INTERFACE_CLASSES. 0 on failure
// (ERROR_INVALID_PARAMETER, ERROR_INVALID_WINDOW_HANDLE).
DeviceNotifyHandle registerDeviceNotification(WindowHandle window, const DevBroadcastDeviceInterface* filter,
                                              uint32_t flags);
bool unregisterDeviceNotification(DeviceNotifyHandle handle);
// Sends the queued arrivals and removals to the registered windows, oldest first.
void dispatchDeviceNotifications();
// Queues an arrival or a removal of the HID device at the path (host/HidDevices.h calls it).
void queueDeviceInterfaceChange(const char16_t* path, bool arrival);

// Forgets every registration, packet and queued notification (the start of a test).
void resetRawInput();

} // namespace vireo::host
