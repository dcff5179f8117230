#include "platform/DisplayMonitors.h"

#include "host/Window.h"
#include "platform/ShellServices.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

constexpr char kDesktopDisplayName[] = "desktop0";

MonitorEntry g_monitorEntries[kMaxMonitorEntries];
int32_t g_monitorCount = 0;
int32_t g_primaryMonitorIndex = 0;
int32_t g_virtualDesktopLeft = 0;
int32_t g_virtualDesktopTop = 0;

bool displayMonitorsDesktopAdapter(int32_t number, DisplayAdapterInfo& out) {
    if (number != 0) {
        return false;
    }
    std::snprintf(out.deviceName, sizeof(out.deviceName), "%s", kDesktopDisplayName);
    out.attachedToDesktop = true;
    out.settingsReadable = true;
    return true;
}

int32_t displayMonitorsDesktopMonitorCount() {
    return 1;
}

bool displayMonitorsDesktopMonitor(int32_t index, DisplayMonitorInfo& out) {
    host::WindowRect rect{};
    if (index != 0 || !host::getWindowRect(host::getDesktopWindow(), &rect)) {
        return false;
    }
    out.left = rect.left;
    out.top = rect.top;
    out.right = rect.right;
    out.bottom = rect.bottom;
    std::snprintf(out.deviceName, sizeof(out.deviceName), "%s", kDesktopDisplayName);
    return true;
}

const DisplayMonitorSource kDesktopMonitorSource = {
    displayMonitorsDesktopAdapter, displayMonitorsDesktopMonitorCount, displayMonitorsDesktopMonitor};
const DisplayMonitorSource* g_displayMonitorSource = &kDesktopMonitorSource;

} // namespace

void setDisplayMonitorSource(const DisplayMonitorSource* source) {
    g_displayMonitorSource = source != nullptr ? source : &kDesktopMonitorSource;
}

void buildMonitorList() {
    const DisplayMonitorSource& source = *g_displayMonitorSource;
    std::memset(g_monitorEntries, 0, sizeof(g_monitorEntries));
    g_monitorCount = 0;
    g_virtualDesktopLeft = INT32_MAX;
    g_virtualDesktopTop = INT32_MAX;

    // The adapters attached to the desktop, in the order the system numbers them, at most 8.
    DisplayAdapterInfo adapter;
    for (int32_t number = 0; g_monitorCount < kMaxMonitorEntries; ++number) {
        std::memset(&adapter, 0, sizeof(adapter));
        if (!source.getAdapter(number, adapter)) {
            break;
        }
        if (!adapter.attachedToDesktop || !adapter.settingsReadable) {
            continue;
        }
        MonitorEntry& entry = g_monitorEntries[g_monitorCount];
        entry.index = g_monitorCount;
        entry.indexCopy = g_monitorCount;
        entry.firstFound = g_monitorCount == 0;
        entry.primary = false;
        // Cut to 37 characters.
        adapter.deviceName[kDisplayNameCapacity - 1] = '\0';
        const size_t length = std::min(std::strlen(adapter.deviceName), sizeof(entry.deviceName) - 1);
        std::memcpy(entry.deviceName, adapter.deviceName, length);
        entry.deviceName[length] = '\0';
        ++g_monitorCount;
    }

    // The monitors give the entries of their adapter their rectangles.
    const int32_t monitors = source.getMonitorCount();
    for (int32_t m = 0; m < monitors; ++m) {
        DisplayMonitorInfo monitor;
        std::memset(&monitor, 0, sizeof(monitor));
        if (!source.getMonitor(m, monitor)) {
            continue;
        }
        monitor.deviceName[kDisplayNameCapacity - 1] = '\0';
        MonitorEntry* match = nullptr;
        for (int32_t i = 0; i < g_monitorCount; ++i) {
            if (std::strcmp(g_monitorEntries[i].deviceName, monitor.deviceName) == 0) {
                match = &g_monitorEntries[i];
                break;
            }
        }
        if (match == nullptr) {
            continue;
        }
        match->reserved = 0;
        match->enumerated = true;
        match->width = match->desktopWidth = monitor.right - monitor.left;
        match->height = match->desktopHeight = monitor.bottom - monitor.top;
        match->left = match->desktopLeft = monitor.left;
        match->top = match->desktopTop = monitor.top;
        g_virtualDesktopLeft = std::min(g_virtualDesktopLeft, monitor.left);
        g_virtualDesktopTop = std::min(g_virtualDesktopTop, monitor.top);
    }
    if (g_virtualDesktopLeft == INT32_MAX) {
        g_virtualDesktopLeft = 0;
        g_virtualDesktopTop = 0;
    }

    std::stable_sort(g_monitorEntries, g_monitorEntries + g_monitorCount,
                     [](const MonitorEntry& a, const MonitorEntry& b) {
                         return a.left != b.left ? a.left < b.left : a.top < b.top;
                     });
    // The primary display sits at the desktop's origin; without one the index stays as it was.
    for (int32_t i = 0; i < g_monitorCount; ++i) {
        if (g_monitorEntries[i].left == 0 && g_monitorEntries[i].top == 0) {
            g_primaryMonitorIndex = i;
            break;
        }
    }
    if (g_primaryMonitorIndex >= 0 && g_primaryMonitorIndex < g_monitorCount) {
        g_monitorEntries[g_primaryMonitorIndex].primary = true;
        g_monitorEntries[g_primaryMonitorIndex].enumerated = true;
    }
}

int32_t getMonitorCount() {
    return g_monitorCount;
}

int32_t getPrimaryMonitorIndex() {
    return g_primaryMonitorIndex;
}

const MonitorEntry* getMonitorEntry(int32_t index) {
    if (index < 0 || index >= g_monitorCount) {
        return nullptr;
    }
    return &g_monitorEntries[index];
}

int32_t getVirtualDesktopLeft() {
    return g_virtualDesktopLeft;
}

int32_t getVirtualDesktopTop() {
    return g_virtualDesktopTop;
}

void announceDisplaysToScripts() {
    const ShellServices& services = getShellServices();
    if (services.announceDisplaysToScripts == nullptr) {
        return;
    }
    int32_t indices[kMaxMonitorEntries];
    for (int32_t i = 0; i < g_monitorCount; ++i) {
        indices[i] = i;
    }
    services.announceDisplaysToScripts(indices, g_monitorCount);
}

} // namespace vireo
