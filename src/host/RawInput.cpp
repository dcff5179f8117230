// Raw mouse input, the raw input device list and device notifications.

#include "host/RawInput.h"

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "host/HidDevices.h"
#include "host/HostErrors.h"
#include "host/PointerInput.h"
#include "host/Window.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace vireo::host {

namespace {

constexpr MemoryLabel kRawInputLabel = kMemLabelDefault;
constexpr uint16_t kRawMouseUsagePage = 1;
constexpr uint16_t kRawMouseUsage = 2;

struct RawInputStoredPacket {
    uintptr_t handle;
    RawInputPacket packet;
};

struct RawDeviceChange {
    char16_t path[kHidMaxPathLength];
    bool arrival;
};

struct RawNotifyRegistration {
    DeviceNotifyHandle handle;
    WindowHandle window;
    Guid classGuid;
    uint32_t flags;
};

struct RawSnapshotDevice {
    char16_t path[kHidMaxPathLength];
};

// Device nodes seen by the folder watch: announced once readable.
struct RawWatchedNode {
    char name[64];
    bool announced;
};

struct RawInputState {
    Mutex mutex;
    WindowHandle mouseTarget = 0;
    uint32_t mouseFlags = 0;
    RawInputStoredPacket packets[kRawInputPacketCount] = {};
    uintptr_t nextPacket = 1;
    bool pointerKnown = false;
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    DynamicArray<RawDeviceChange*> changes{kRawInputLabel};
    DynamicArray<RawNotifyRegistration> registrations{kRawInputLabel};
    DeviceNotifyHandle nextRegistration = 1;
    DynamicArray<RawSnapshotDevice*> snapshot{kRawInputLabel};
    int watch = -1;
    DynamicArray<RawWatchedNode> nodes{kRawInputLabel};

    ~RawInputState() { clear(); }

    void clearChanges() {
        for (RawDeviceChange* change : changes) {
            VIREO_DELETE(change, kRawInputLabel);
        }
        changes.clear();
    }
    void clearSnapshot() {
        for (RawSnapshotDevice* device : snapshot) {
            VIREO_DELETE(device, kRawInputLabel);
        }
        snapshot.clear();
    }
    void clear() {
        clearChanges();
        clearSnapshot();
        if (watch >= 0) {
            ::close(watch);
            watch = -1;
        }
        nodes.clear();
        registrations.clear();
        mouseTarget = 0;
        mouseFlags = 0;
        pointerKnown = false;
        std::memset(packets, 0, sizeof(packets));
    }
};

RawInputState& rawInputState() {
    static RawInputState state;
    return state;
}

bool rawSameGuid(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

void rawQueueChangeLocked(RawInputState& state, const char16_t* path, bool arrival) {
    RawDeviceChange* change = VIREO_NEW(RawDeviceChange, kRawInputLabel);
    uint32_t n = 0;
    while (path[n] != 0 && n + 1 < kHidMaxPathLength) {
        change->path[n] = path[n];
        ++n;
    }
    change->path[n] = 0;
    change->arrival = arrival;
    state.changes.pushBack(change);
}

void rawQueueNodeChange(RawInputState& state, const char* name, bool arrival) {
    char narrow[128];
    std::snprintf(narrow, sizeof(narrow), "%s/%s", kHidDeviceFolder, name);
    char16_t wide[128] = {};
    for (size_t i = 0; narrow[i] != 0 && i + 1 < sizeof(wide) / sizeof(wide[0]); ++i) {
        wide[i] = static_cast<unsigned char>(narrow[i]);
    }
    rawQueueChangeLocked(state, wide, arrival);
}

bool rawNodeReadable(const char* name) {
    char narrow[128];
    std::snprintf(narrow, sizeof(narrow), "%s/%s", kHidDeviceFolder, name);
    return ::access(narrow, R_OK) == 0;
}

// Reads what the device folder's watch has seen: a node is announced once it exists and can be read
// (the system may grant access a moment after it creates the node), and its removal only when it was.
void rawReadFolderWatch(RawInputState& state) {
    if (state.watch < 0) {
        return;
    }
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t got = ::read(state.watch, buffer, sizeof(buffer));
        if (got <= 0) {
            return;
        }
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 ||
                std::strncmp(event->name, kHidDeviceNamePrefix, sizeof(kHidDeviceNamePrefix) - 1) != 0 ||
                std::strlen(event->name) >= sizeof(RawWatchedNode::name)) {
                continue;
            }
            size_t index = 0;
            while (index < state.nodes.size() && std::strcmp(state.nodes[index].name, event->name) != 0) {
                ++index;
            }
            if ((event->mask & IN_DELETE) != 0) {
                if (index < state.nodes.size()) {
                    if (state.nodes[index].announced) {
                        rawQueueNodeChange(state, event->name, false);
                    }
                    state.nodes.erase(index);
                }
                continue;
            }
            if (index == state.nodes.size()) {
                RawWatchedNode node{};
                std::snprintf(node.name, sizeof(node.name), "%s", event->name);
                state.nodes.pushBack(node);
            }
            if (!state.nodes[index].announced && rawNodeReadable(event->name)) {
                state.nodes[index].announced = true;
                rawQueueNodeChange(state, event->name, true);
            }
        }
    }
}

void rawStartFolderWatch(RawInputState& state) {
    if (state.watch >= 0) {
        return;
    }
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) {
        return;
    }
    if (::inotify_add_watch(watch, kHidDeviceFolder, IN_CREATE | IN_DELETE | IN_ATTRIB) < 0) {
        ::close(watch);
        return; // no hot-plug of device nodes; virtual devices still announce themselves
    }
    state.watch = watch;
}

} // namespace

bool registerRawInputDevices(const RawInputDevice* devices, uint32_t count, uint32_t entrySize) {
    if (devices == nullptr || count == 0 || entrySize != sizeof(RawInputDevice)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const RawInputDevice& device = devices[i];
        if ((device.dwFlags & RIDEV_REMOVE) != 0 ? device.hwndTarget != 0
                                                 : device.hwndTarget != 0 && !isWindow(device.hwndTarget)) {
            setLastError((device.dwFlags & RIDEV_REMOVE) != 0 ? ERROR_INVALID_PARAMETER
                                                              : ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
    }
    RawInputState& state = rawInputState();
    MutexLock hold(state.mutex);
    for (uint32_t i = 0; i < count; ++i) {
        const RawInputDevice& device = devices[i];
        if (device.usUsagePage != kRawMouseUsagePage || device.usUsage != kRawMouseUsage) {
            continue;
        }
        if ((device.dwFlags & RIDEV_REMOVE) != 0) {
            state.mouseTarget = 0;
            state.mouseFlags = 0;
        } else {
            state.mouseTarget = device.hwndTarget;
            state.mouseFlags = device.dwFlags;
        }
    }
    return true;
}

uint32_t getRawInputData(uintptr_t rawInput, uint32_t command, void* data, uint32_t* size,
                         uint32_t headerSize) {
    constexpr uint32_t kFailed = 0xFFFFFFFFu;
    if (size == nullptr || headerSize != sizeof(RawInputHeader) ||
        (command != RID_INPUT && command != RID_HEADER)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return kFailed;
    }
    RawInputState& state = rawInputState();
    MutexLock hold(state.mutex);
    const RawInputStoredPacket& stored = state.packets[rawInput % kRawInputPacketCount];
    if (rawInput == 0 || stored.handle != rawInput) {
        setLastError(ERROR_INVALID_HANDLE);
        return kFailed;
    }
    uint32_t needed = command == RID_INPUT ? sizeof(RawInputPacket) : sizeof(RawInputHeader);
    if (data == nullptr) {
        *size = needed;
        return 0;
    }
    if (*size < needed) {
        *size = needed;
        setLastError(ERROR_INSUFFICIENT_BUFFER);
        return kFailed;
    }
    std::memcpy(data, &stored.packet, needed);
    return needed;
}

bool postRawMouseInput(const RawMouse& mouse) {
    RawInputState& state = rawInputState();
    WindowHandle target = 0;
    uint32_t flags = 0;
    {
        MutexLock hold(state.mutex);
        target = state.mouseTarget;
        flags = state.mouseFlags;
    }
    // The window system's lock is never taken under this module's.
    if (target == 0 || ((flags & RIDEV_INPUTSINK) == 0 && getForegroundWindow() != target)) {
        return false;
    }
    uintptr_t handle = 0;
    {
        MutexLock hold(state.mutex);
        handle = state.nextPacket++;
        if (state.nextPacket == 0) {
            state.nextPacket = 1;
        }
        RawInputStoredPacket& stored = state.packets[handle % kRawInputPacketCount];
        stored.handle = handle;
        stored.packet.header = RawInputHeader{RIM_TYPEMOUSE, sizeof(RawInputPacket), 0, RIM_INPUT};
        stored.packet.mouse = mouse;
    }
    return postMessage(target, WM_INPUT, RIM_INPUT, static_cast<LParam>(handle));
}

void nativePointerMoved(int32_t screenX, int32_t screenY) {
    noteNativeCursorPosition(screenX, screenY);
    int32_t dx = 0;
    int32_t dy = 0;
    {
        RawInputState& state = rawInputState();
        MutexLock hold(state.mutex);
        if (state.pointerKnown) {
            dx = screenX - state.pointerX;
            dy = screenY - state.pointerY;
        }
        state.pointerKnown = true;
        state.pointerX = screenX;
        state.pointerY = screenY;
    }
    if (dx != 0 || dy != 0) {
        RawMouse mouse{};
        mouse.usFlags = MOUSE_MOVE_RELATIVE;
        mouse.lLastX = dx;
        mouse.lLastY = dy;
        postRawMouseInput(mouse);
    }
}

void nativePointerWheel(bool vertical, int32_t notches) {
    RawMouse mouse{};
    mouse.usFlags = MOUSE_MOVE_RELATIVE;
    mouse.usButtonFlags = vertical ? RI_MOUSE_WHEEL : RI_MOUSE_HWHEEL;
    mouse.usButtonData = static_cast<uint16_t>(static_cast<int16_t>(notches * WHEEL_DELTA));
    postRawMouseInput(mouse);
}

namespace {

void rawSnapshotVisit(const char16_t* path, void* user) {
    auto* state = static_cast<RawInputState*>(user);
    RawSnapshotDevice* device = VIREO_NEW(RawSnapshotDevice, kRawInputLabel);
    uint32_t n = 0;
    while (path[n] != 0 && n + 1 < kHidMaxPathLength) {
        device->path[n] = path[n];
        ++n;
    }
    device->path[n] = 0;
    state->snapshot.pushBack(device);
}

} // namespace

uint32_t getRawInputDeviceList(RawInputDeviceListEntry* list, uint32_t* count, uint32_t entrySize) {
    constexpr uint32_t kFailed = 0xFFFFFFFFu;
    if (count == nullptr || entrySize != sizeof(RawInputDeviceListEntry)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return kFailed;
    }
    RawInputState& state = rawInputState();
    MutexLock hold(state.mutex);
    state.clearSnapshot();
    enumerateHidDevices(rawSnapshotVisit, &state);
    uint32_t present = static_cast<uint32_t>(state.snapshot.size());
    if (list == nullptr) {
        *count = present;
        return 0;
    }
    if (*count < present) {
        *count = present;
        setLastError(ERROR_INSUFFICIENT_BUFFER);
        return kFailed;
    }
    for (uint32_t i = 0; i < present; ++i) {
        list[i] = RawInputDeviceListEntry{i + 1, RIM_TYPEHID};
    }
    return present;
}

uint32_t getRawInputDeviceInfo(uintptr_t device, uint32_t command, void* data, uint32_t* size) {
    constexpr uint32_t kFailed = 0xFFFFFFFFu;
    if (size == nullptr) {
        setLastError(ERROR_INVALID_PARAMETER);
        return kFailed;
    }
    char16_t path[kHidMaxPathLength];
    {
        RawInputState& state = rawInputState();
        MutexLock hold(state.mutex);
        if (device == 0 || device > state.snapshot.size()) {
            setLastError(ERROR_INVALID_HANDLE);
            return kFailed;
        }
        std::memcpy(path, state.snapshot[device - 1]->path, sizeof(path));
    }
    if (command == RIDI_DEVICENAME) {
        uint32_t units = 0;
        while (path[units] != 0) {
            ++units;
        }
        if (data == nullptr || *size < units + 1) {
            *size = units + 1;
            if (data == nullptr) {
                return 0;
            }
            setLastError(ERROR_INSUFFICIENT_BUFFER);
            return kFailed;
        }
        std::memcpy(data, path, (units + 1) * sizeof(char16_t));
        return units + 1;
    }
    if (command != RIDI_DEVICEINFO) {
        setLastError(ERROR_INVALID_PARAMETER);
        return kFailed;
    }
    if (data == nullptr || *size < sizeof(RidDeviceInfo)) {
        *size = sizeof(RidDeviceInfo);
        if (data == nullptr) {
            return 0;
        }
        setLastError(ERROR_INSUFFICIENT_BUFFER);
        return kFailed;
    }
    HidReportDescriptor description;
    HidAttributes attributes{};
    if (!describeHidDevice(path, &description, &attributes)) {
        return kFailed;
    }
    RidDeviceInfo info{};
    info.cbSize = sizeof(RidDeviceInfo);
    info.dwType = RIM_TYPEHID;
    info.hid.dwVendorId = attributes.vendorId;
    info.hid.dwProductId = attributes.productId;
    info.hid.dwVersionNumber = attributes.versionNumber;
    info.hid.usUsagePage = description.getCaps().usagePage;
    info.hid.usUsage = description.getCaps().usage;
    std::memcpy(data, &info, sizeof(info));
    return sizeof(info);
}

DeviceNotifyHandle registerDeviceNotification(WindowHandle window, const DevBroadcastDeviceInterface* filter,
                                              uint32_t flags) {
    if (filter == nullptr || filter->dbcc_size < offsetof(DevBroadcastDeviceInterface, dbcc_name) ||
        filter->dbcc_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        (flags & ~DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!isWindow(window)) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    RawInputState& state = rawInputState();
    MutexLock hold(state.mutex);
    rawStartFolderWatch(state);
    RawNotifyRegistration registration{state.nextRegistration++, window, filter->dbcc_classguid, flags};
    state.registrations.pushBack(registration);
    return registration.handle;
}

bool unregisterDeviceNotification(DeviceNotifyHandle handle) {
    RawInputState& state = rawInputState();
    MutexLock hold(state.mutex);
    for (size_t i = 0; i < state.registrations.size(); ++i) {
        if (state.registrations[i].handle == handle) {
            state.registrations.erase(i);
            if (state.registrations.empty() && state.watch >= 0) {
                ::close(state.watch);
                state.watch = -1;
                state.nodes.clear();
            }
            return true;
        }
    }
    setLastError(ERROR_INVALID_HANDLE);
    return false;
}

void queueDeviceInterfaceChange(const char16_t* path, bool arrival) {
    if (path == nullptr) {
        return;
    }
    RawInputState& state = rawInputState();
    MutexLock hold(state.mutex);
    if (!state.registrations.empty()) {
        rawQueueChangeLocked(state, path, arrival);
    }
}

void dispatchDeviceNotifications() {
    DynamicArray<RawDeviceChange*> changes(kRawInputLabel);
    DynamicArray<RawNotifyRegistration> registrations(kRawInputLabel);
    {
        RawInputState& state = rawInputState();
        MutexLock hold(state.mutex);
        rawReadFolderWatch(state);
        changes = std::move(state.changes);
        state.changes = DynamicArray<RawDeviceChange*>(kRawInputLabel);
        registrations = state.registrations;
    }
    Guid hid = getHidGuid();
    // The broadcast is large: one on the heap serves every message.
    DevBroadcastDeviceInterface* broadcast = VIREO_NEW(DevBroadcastDeviceInterface, kRawInputLabel);
    for (RawDeviceChange* change : changes) {
        std::memset(broadcast, 0, sizeof(*broadcast));
        broadcast->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        broadcast->dbcc_classguid = hid;
        uint32_t units = 0;
        while (change->path[units] != 0) {
            broadcast->dbcc_name[units] = change->path[units];
            ++units;
        }
        broadcast->dbcc_size = static_cast<uint32_t>(offsetof(DevBroadcastDeviceInterface, dbcc_name) +
                                                     (units + 1) * sizeof(char16_t));
        for (const RawNotifyRegistration& registration : registrations) {
            bool wanted = (registration.flags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0 ||
                          rawSameGuid(registration.classGuid, hid);
            if (wanted && isWindow(registration.window)) {
                sendMessage(registration.window, WM_DEVICECHANGE,
                            change->arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                            reinterpret_cast<LParam>(broadcast));
            }
        }
        VIREO_DELETE(change, kRawInputLabel);
    }
    VIREO_DELETE(broadcast, kRawInputLabel);
}

void resetRawInput() {
    RawInputState& state = rawInputState();
    MutexLock hold(state.mutex);
    state.clear();
}

} // namespace vireo::host
