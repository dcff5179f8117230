#pragma once
// The input messages of the host's window system that the window core itself does not produce: raw
// input, device arrival and removal, mouse capture changes and the input method's messages, with the
// parameter values the engine's input code compares against, and the result codes of the device calls.

#include "host/WindowMessages.h"

#include <cstdint>

namespace vireo::host {

// Messages.
inline constexpr uint32_t WM_INPUT = 0x00FF;
inline constexpr uint32_t WM_DEADCHAR = 0x0103;
inline constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
inline constexpr uint32_t WM_DEVICECHANGE = 0x0219;
inline constexpr uint32_t WM_IME_NOTIFY = 0x0282;
inline constexpr uint32_t WM_IME_REQUEST = 0x0288;

// WM_DEVICECHANGE: wParam.
inline constexpr uint32_t DBT_DEVICEARRIVAL = 0x8000;
inline constexpr uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
// The device type of a device-interface broadcast.
inline constexpr uint32_t DBT_DEVTYP_DEVICEINTERFACE = 5;

// Result codes of the device calls (besides those of HostErrors.h).
inline constexpr int32_t ERROR_GEN_FAILURE = 31;
inline constexpr int32_t ERROR_OPEN_FAILED = 110;
inline constexpr int32_t ERROR_IO_INCOMPLETE = 996;
inline constexpr int32_t ERROR_IO_PENDING = 997;
inline constexpr int32_t ERROR_DEVICE_NOT_CONNECTED = 1167;

} // namespace vireo::host
