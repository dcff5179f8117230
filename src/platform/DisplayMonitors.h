#pragma once
// The list of displays attached to the desktop, with their sizes and positions on the virtual desktop,
// sorted from left to right, with the primary display marked. Built by the core start-up stage; the window
// placement and the settings dialog choose monitors by their index in it, and start-up hands the indices
// to scripts.

#include <cstdint>

namespace vireo {

inline constexpr int kMaxMonitorEntries = 8;
inline constexpr int kMonitorDeviceNameCapacity = 38; // 37 characters and a terminating zero

struct MonitorEntry {
    int32_t reserved;
    int32_t index;
    int32_t indexCopy;
    int32_t width;
    int32_t height;
    int32_t desktopWidth;
    int32_t desktopHeight;
    int32_t left;
    int32_t top;
    int32_t desktopLeft;
    int32_t desktopTop;
    char deviceName[kMonitorDeviceNameCapacity];
    bool enumerated;
    bool primary;
    bool firstFound;
};

// Where the list comes from: the display adapters by number, and the monitors of the desktop. The host's
// desktop is the default source: one adapter and one monitor, the size of the screen.
inline constexpr int kDisplayNameCapacity = 64;
struct DisplayAdapterInfo {
    char deviceName[kDisplayNameCapacity];
    bool attachedToDesktop;
    // The adapter's current display settings could be read.
    bool settingsReadable;
};
struct DisplayMonitorInfo {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    char deviceName[kDisplayNameCapacity];
};
struct DisplayMonitorSource {
    // False when the system has no adapter of that number (the enumeration stops there).
    bool (*getAdapter)(int32_t number, DisplayAdapterInfo& out);
    int32_t (*getMonitorCount)();
    // False when the monitor's information cannot be read (the monitor is skipped).
    bool (*getMonitor)(int32_t index, DisplayMonitorInfo& out);
};
// Null restores the host's desktop.
void setDisplayMonitorSource(const DisplayMonitorSource* source);

void buildMonitorList();
int32_t getMonitorCount();
int32_t getPrimaryMonitorIndex();
// Null when index is not below the count (or negative).
const MonitorEntry* getMonitorEntry(int32_t index);
// The virtual desktop's origin: the smallest left and top of all monitors.
int32_t getVirtualDesktopLeft();
int32_t getVirtualDesktopTop();

// Hands the indices 0 .. count - 1 to the script manager's display-list method.
void announceDisplaysToScripts();

} // namespace vireo
