#pragma once
// HID devices: game controllers and other human-interface devices, opened by path and read one input
// report at a time without waiting.
//
// Two kinds of device share the calls: the system's device nodes (/dev/hidrawN), whose report
// descriptors the host parses itself (host/HidDescriptor.h), and virtual devices that a program or a
// test plugs in with a descriptor and then feeds reports, as a real device would send them. Virtual
// devices are found first; their paths are any text the plugger chooses.
//
// Reports reach the reader in one shape whatever the device: the report id byte first (0 for a device
// without report ids), then the report, padded with zeros to the device's input report length. Reports
// of report ids outside the described top-level collection are passed over; a report shorter than its
// report id needs is handed on at its own length, so that the reader can tell it apart.
//
// Paths are UTF-16 texts of at most kHidMaxPathLength - 1 units. Failures set the last error.

#include "host/Guid.h"
#include "host/HidDescriptor.h"

#include <cstdint>

namespace vireo::host {

using HidHandle = intptr_t;
inline constexpr HidHandle kInvalidHidHandle = -1;

inline constexpr uint32_t kHidMaxPathLength = 1024;
// The folder of the system's device nodes, and the start of their names.
inline constexpr char kHidDeviceFolder[] = "/dev";
inline constexpr char kHidDeviceNamePrefix[] = "hidraw";
// Reports a virtual device keeps for each reader that has not read them; older ones are dropped.
inline constexpr uint32_t kVirtualHidQueueLength = 64;

// The device interface class of HID devices.
Guid getHidGuid();

struct HidAttributes {
    uint16_t vendorId;
    uint16_t productId;
    uint16_t versionNumber;
};

// Opens the device for reading. kInvalidHidHandle on failure: ERROR_ACCESS_DENIED (no permission),
// ERROR_FILE_NOT_FOUND, ERROR_DEVICE_NOT_CONNECTED, ERROR_INVALID_PARAMETER (a bad path) or
// ERROR_OPEN_FAILED.
HidHandle openHidDevice(const char16_t* path);
bool closeHidDevice(HidHandle handle);

// A copy of the device's description, freed with freeHidPreparsedData; null on failure:
// ERROR_INVALID_HANDLE, ERROR_GEN_FAILURE (the descriptor could not be read) or ERROR_INVALID_DATA (it
// is malformed; getHidDescriptorFault names the fault).
HidReportDescriptor* getHidPreparsedData(HidHandle handle);
void freeHidPreparsedData(HidReportDescriptor* data);
// What is wrong with the device's descriptor, or null.
const char* getHidDescriptorFault(HidHandle handle);
// The product name, NUL-terminated, in a buffer of bufferBytes bytes (cut to fit).
bool getHidProductString(HidHandle handle, char16_t* buffer, uint32_t bufferBytes);
bool getHidAttributes(HidHandle handle, HidAttributes* attributes);

// A read of one report that may finish later.
struct HidOverlapped {
    uint8_t* buffer;
    uint32_t size;
    uint32_t bytes;
    uint32_t state; // 0 idle, 1 waiting for a report, 2 finished
};

// Starts a read into the buffer: true when a report was there at once (collected by
// getHidOverlappedResult); otherwise false with ERROR_IO_PENDING (the read waits for the next report),
// ERROR_DEVICE_NOT_CONNECTED (the device is gone) or ERROR_INVALID_HANDLE.
bool readHidReport(HidHandle handle, uint8_t* buffer, uint32_t size, HidOverlapped* overlapped);
// Collects the read without waiting: true with the report's length; false with ERROR_IO_INCOMPLETE (no
// report yet), ERROR_DEVICE_NOT_CONNECTED, ERROR_INVALID_HANDLE or ERROR_INVALID_PARAMETER (no read).
bool getHidOverlappedResult(HidHandle handle, HidOverlapped* overlapped, uint32_t* bytes);
// Abandons the handle's read in flight.
bool cancelHidIo(HidHandle handle);

// Every HID device present: the virtual ones in plugging order, then the device nodes in name order.
using HidDeviceVisitor = void (*)(const char16_t* path, void* user);
void enumerateHidDevices(HidDeviceVisitor visitor, void* user);
// The description of a device by path without opening it for reading (device nodes: the descriptor
// the system publishes for each node). False with the last error set.
bool describeHidDevice(const char16_t* path, HidReportDescriptor* description, HidAttributes* attributes);

// Virtual devices. Plugging and unplugging announce the arrival and the removal to the windows
// registered for device notifications (host/RawInput.h).
struct VirtualHidDevice {
    const char16_t* path;
    const char16_t* productName; // null: none
    const uint8_t* descriptor;
    uint32_t descriptorSize;
    uint16_t vendorId;
    uint16_t productId;
};
// False when the path is empty, too long or in use by another virtual device.
bool plugVirtualHidDevice(const VirtualHidDevice& device);
// Open handles of the device read ERROR_DEVICE_NOT_CONNECTED from then on. False for an unknown path.
bool unplugVirtualHidDevice(const char16_t* path);
// One report as the device sends it (with its report id byte when its descriptor has report ids), queued
// for every open handle of the device. False for an unknown path or an empty report.
bool sendVirtualHidReport(const char16_t* path, const uint8_t* report, uint32_t size);
// Unplugs every virtual device without announcing it.
void removeAllVirtualHidDevices();

} // namespace vireo::host
