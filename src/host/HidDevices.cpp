// HID devices: device nodes read through hidraw, and virtual devices fed by their plugger.

#include "host/HidDevices.h"

#include "core/containers/TreeMap.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "host/CodePageConversion.h"
#include "host/HostErrors.h"
#include "host/InputMessages.h"
#include "host/RawInput.h"

#include <linux/hidraw.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vireo::host {

namespace {

constexpr MemoryLabel kHidDeviceLabel = kMemLabelDefault;
// The last error for a descriptor that was obtained but does not parse, as opposed to
// ERROR_GEN_FAILURE for one that could not be obtained.
constexpr int32_t kHidErrorInvalidData = 13;
// Bounds one report as the device sends it, both for a read from a node and for a queued virtual
// report, so sendVirtualHidReport refuses anything longer.
constexpr uint32_t kHidNodeReadSize = kHidMaxReportBytes + 1;
constexpr uint32_t kHidProductUnits = 256;

struct HidPathText {
    char16_t units[kHidMaxPathLength];
    uint32_t length;
};

// Checks and copies in one pass. The slot for the terminator is kept free, so with a limit of 1024
// a text of 1023 units passes and one of 1024 fails. Null and empty paths fail too, and after a
// failure the length must not be used.
bool hidCopyPath(const char16_t* path, HidPathText& out) {
    if (path == nullptr) {
        return false;
    }
    uint32_t n = 0;
    while (path[n] != 0) {
        if (n + 1 >= kHidMaxPathLength) {
            return false;
        }
        out.units[n] = path[n];
        ++n;
    }
    out.units[n] = 0;
    out.length = n;
    return n > 0;
}

bool hidSamePath(const HidPathText& a, const char16_t* b) {
    // The loop includes the terminator at a.length, so a longer b differs there. A shorter b
    // differs at its own terminator, which ends the loop before anything past it is read.
    for (uint32_t i = 0; i <= a.length; ++i) {
        if (a.units[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// The UTF-8 form of a path for the system's calls; false when it does not convert.
bool hidNarrowPath(const char16_t* path, char* out, int capacity) {
    return wideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, path, -1, out, capacity) > 0;
}

struct VirtualHidRecord;

struct HidQueuedReport {
    uint8_t bytes[kHidNodeReadSize];
    uint32_t size;
};

// The state behind one handle. Each open has its own queue, parsed description and copies of the
// name and attributes, so these still answer after a virtual device is unplugged.
struct HidOpenDevice {
    int fd = -1;
    VirtualHidRecord* device = nullptr; // null for a node, or once the virtual device is unplugged
    bool isVirtual = false;
    bool disconnected = false;
    HidReportDescriptor description;
    // With described false, a fault means that the parser rejected the descriptor, and null means
    // that no descriptor was obtained. getHidPreparsedData picks its error from this.
    const char* fault = nullptr;
    bool described = false;
    char16_t product[kHidProductUnits] = {};
    HidAttributes attributes{};
    // Owned by the caller. The pointer is kept until the read is collected, cancelled, fails or is
    // replaced by another read, so the structure and its buffer must live that long.
    HidOverlapped* inFlight = nullptr;
    // Virtual devices: reports not read yet, oldest first.
    DynamicArray<HidQueuedReport*> queue{kHidDeviceLabel};
};

struct VirtualHidRecord {
    HidPathText path;
    char16_t product[kHidProductUnits];
    DynamicArray<uint8_t> descriptor =
        DynamicArray<uint8_t>(kHidDeviceLabel); // braces would make a one-element list
    HidAttributes attributes;
    // Not owned: these are the open devices whose device field points back here. Both directions
    // must change together under the registry mutex, or one side keeps a pointer to freed memory.
    DynamicArray<HidOpenDevice*> readers{kHidDeviceLabel};
};

// Holds what the calls share: the plugged virtual devices and the open handles. The helpers that
// take a registry do not lock, so their callers hold the mutex for as long as they use a record or
// an open device.
struct HidDeviceRegistry {
    Mutex mutex;
    DynamicArray<VirtualHidRecord*> virtualDevices{kHidDeviceLabel};
    TreeMap<HidHandle, HidOpenDevice*, kHidDeviceLabel> open;
    // Counts up and is not wound back on close, so a stale handle fails with ERROR_INVALID_HANDLE
    // instead of reaching a device opened later.
    HidHandle nextHandle = 1;

    ~HidDeviceRegistry() {
        for (auto& entry : open) {
            hidDestroyOpen(entry.second);
        }
        for (VirtualHidRecord* record : virtualDevices) {
            VIREO_DELETE(record, kHidDeviceLabel);
        }
    }

    // Frees the device, its descriptor and its unread reports, but does not remove it from the
    // open map or from a record's readers. A caller that keeps those alive must unlink the device
    // first, as closeHidDevice does.
    static void hidDestroyOpen(HidOpenDevice* device) {
        if (device->fd >= 0) {
            ::close(device->fd);
        }
        for (HidQueuedReport* report : device->queue) {
            VIREO_FREE(kHidDeviceLabel, report);
        }
        VIREO_DELETE(device, kHidDeviceLabel);
    }
};

HidDeviceRegistry& hidRegistry() {
    static HidDeviceRegistry registry;
    return registry;
}

VirtualHidRecord* hidFindVirtual(HidDeviceRegistry& registry, const char16_t* path) {
    for (VirtualHidRecord* record : registry.virtualDevices) {
        if (hidSamePath(record->path, path)) {
            return record;
        }
    }
    return nullptr;
}

// Sets ERROR_INVALID_HANDLE itself, so callers just return their failure value.
HidOpenDevice* hidFindOpen(HidDeviceRegistry& registry, HidHandle handle) {
    auto it = registry.open.find(handle);
    if (it == registry.open.end()) {
        setLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

void hidDetachReader(VirtualHidRecord* record, HidOpenDevice* reader) {
    for (size_t i = 0; i < record->readers.size(); ++i) {
        if (record->readers[i] == reader) {
            record->readers.erase(i);
            return;
        }
    }
}

// Cuts the text to fit and terminates it: with a capacity of 4, "Gamepad" becomes "Gam" and the
// terminator. A null source gives an empty text. The capacity must be at least 1, because the
// terminator is always written.
void hidCopyUnits(char16_t* target, uint32_t capacity, const char16_t* source) {
    uint32_t n = 0;
    while (source != nullptr && source[n] != 0 && n + 1 < capacity) {
        target[n] = source[n];
        ++n;
    }
    target[n] = 0;
}

// The published descriptor of a device node, through sysfs, which any user may read.
bool hidReadSysfsDescriptor(const char* nodeName, DynamicArray<uint8_t>& out) {
    char path[kHidMaxPathLength * 3 + 64];
    std::snprintf(path, sizeof(path), "/sys/class/hidraw/%s/device/report_descriptor", nodeName);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // One byte above the limit, so an oversized descriptor comes out longer than the limit instead
    // of being cut to a length that looks valid.
    out.resize(kHidMaxDescriptorSize + 1);
    size_t total = 0;
    // A read may return less than was asked for, so the pieces are joined until the end of the
    // file or a full buffer.
    while (total < out.size()) {
        ssize_t got = ::read(fd, out.data() + total, out.size() - total);
        if (got <= 0) {
            break;
        }
        total += static_cast<size_t>(got);
    }
    ::close(fd);
    out.resize(total);
    return total > 0;
}

// The vendor and product of a device node from its uevent text ("HID_ID=bus:vendor:product").
void hidReadSysfsAttributes(const char* nodeName, HidAttributes& attributes) {
    char path[kHidMaxPathLength * 3 + 64];
    std::snprintf(path, sizeof(path), "/sys/class/hidraw/%s/device/uevent", nodeName);
    FILE* file = std::fopen(path, "re");
    if (file == nullptr) {
        return;
    }
    char line[256];
    while (std::fgets(line, sizeof(line), file) != nullptr) {
        unsigned int bus = 0;
        unsigned int vendor = 0;
        unsigned int product = 0;
        // The fields are hexadecimal: "HID_ID=0003:00001234:0000ABCD" gives vendor 0x1234 and
        // product 0xABCD. Other lines match fewer than three fields and leave the attributes as
        // the caller set them.
        if (std::sscanf(line, "HID_ID=%x:%x:%x", &bus, &vendor, &product) == 3) {
            attributes.vendorId = static_cast<uint16_t>(vendor);
            attributes.productId = static_cast<uint16_t>(product);
        }
    }
    std::fclose(file);
}

// Gives the last path component, which names the node's sysfs folder: "/dev/hidraw3" becomes
// "hidraw3".
const char* hidNodeName(const char* narrowPath) {
    const char* slash = std::strrchr(narrowPath, '/');
    return slash != nullptr ? slash + 1 : narrowPath;
}

void hidDescribe(HidOpenDevice& device, const uint8_t* bytes, size_t size) {
    const char* fault = nullptr;
    device.described = device.description.parse(bytes, size, &fault);
    device.fault = fault;
}

// Opens a device node: the descriptor and the name come from the node itself.
HidOpenDevice* hidOpenNode(const char16_t* path) {
    // One UTF-16 unit needs at most three bytes in UTF-8 (a surrogate pair takes four for its two
    // units), so the longest accepted path fits with its terminator.
    char narrow[kHidMaxPathLength * 3];
    if (!hidNarrowPath(path, narrow, sizeof(narrow))) {
        setLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // O_NONBLOCK makes a read with no report return at once with EAGAIN. hidTakeReport runs under
    // the registry mutex, so a read that waited would hold up every other call on any device.
    int fd = ::open(narrow, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved before setLastError is called, since a later call may change errno.
        int code = errno;
        setLastError(code == EACCES || code == EPERM   ? ERROR_ACCESS_DENIED
                     : code == ENOENT                  ? ERROR_FILE_NOT_FOUND
                     : code == ENODEV || code == ENXIO ? ERROR_DEVICE_NOT_CONNECTED
                                                       : ERROR_OPEN_FAILED);
        return nullptr;
    }
    HidOpenDevice* device = VIREO_NEW(HidOpenDevice, kHidDeviceLabel);
    device->fd = fd;
    int size = 0;
    // The descriptor and the queries after it are optional: if one fails, the node still opens.
    // Without a descriptor, described stays false and fault stays null.
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 &&
        static_cast<uint32_t>(size) <= HID_MAX_DESCRIPTOR_SIZE) {
        hidraw_report_descriptor descriptor{};
        // HIDIOCGRDESC takes the wanted length from this field, so it must be filled in before the
        // call.
        descriptor.size = static_cast<uint32_t>(size);
        if (::ioctl(fd, HIDIOCGRDESC, &descriptor) == 0) {
            hidDescribe(*device, descriptor.value, descriptor.size);
        }
    }
    char name[kHidProductUnits] = {};
    // The buffer starts zeroed and the last byte is kept out of the request, so the name is
    // terminated even when the system cuts it to 255 bytes.
    if (::ioctl(fd, HIDIOCGRAWNAME(sizeof(name) - 1), name) >= 0) {
        multiByteToWideChar(CP_UTF8, 0, name, -1, device->product, static_cast<int>(kHidProductUnits));
        device->product[kHidProductUnits - 1] = 0;
    }
    hidraw_devinfo info{};
    if (::ioctl(fd, HIDIOCGRAWINFO, &info) == 0) {
        // The hidraw fields are signed 16-bit values; the cast keeps their bits, so 0xABCD does
        // not turn into a negative number.
        device->attributes.vendorId = static_cast<uint16_t>(info.vendor);
        device->attributes.productId = static_cast<uint16_t>(info.product);
    }
    return device;
}

// Turns the bytes a device sent into the reader's shape (see the header). 0: a report to pass over.
uint32_t hidShapeReport(const HidReportDescriptor& description, const uint8_t* raw, uint32_t rawSize,
                        uint8_t* out, uint32_t capacity) {
    uint8_t id = 0;
    const uint8_t* payload = raw;
    uint32_t payloadSize = rawSize;
    if (description.usesReportIds()) {
        if (rawSize == 0) {
            return 0;
        }
        id = raw[0];
        ++payload;
        --payloadSize;
    }
    // Reports of an id that the description does not list give 0, and so does a buffer without
    // room for the id byte.
    if (!description.hasInputReport(id) || capacity == 0) {
        return 0;
    }
    // getInputReportSize counts the id byte and the payload does not, hence the minus one.
    uint32_t expected = description.getInputReportSize(id) - 1;
    // Say the longest input report is 9 bytes and id 2 needs 4, so 3 are expected. The bytes {2,
    // a, b, c} give 9 bytes, the last five zero. The short {2, a} gives just 2 bytes, which lets
    // the reader see that it was cut off.
    uint32_t total = payloadSize >= expected ? description.getCaps().inputReportByteLength : 1 + payloadSize;
    total = std::min(total, capacity);
    std::memset(out, 0, total);
    out[0] = id;
    // The copy stops at the expected payload, so surplus bytes from the device are dropped, and at
    // the room left after the id byte when the caller's buffer is small.
    uint32_t copy = std::min(std::min(payloadSize, expected), total - 1);
    std::memcpy(out + 1, payload, copy);
    return total;
}

// One report for the reader, or 0 with the last error: ERROR_IO_PENDING (none yet) or
// ERROR_DEVICE_NOT_CONNECTED.
uint32_t hidTakeReport(HidOpenDevice& device, uint8_t* buffer, uint32_t size) {
    // Checked before the queue, so reports still queued when a virtual device is unplugged are not
    // handed out; they are freed when the handle is closed.
    if (device.disconnected) {
        setLastError(ERROR_DEVICE_NOT_CONNECTED);
        return 0;
    }
    // Goes round again after a report that is passed over, until one fits the description or none
    // is left. The size must not be 0, as each waiting report would then be shaped to 0 and lost;
    // readHidReport refuses such a read.
    for (;;) {
        if (device.isVirtual) {
            if (device.queue.empty()) {
                setLastError(ERROR_IO_PENDING);
                return 0;
            }
            HidQueuedReport* report = device.queue[0];
            device.queue.erase(size_t{0});
            uint32_t shaped = hidShapeReport(device.description, report->bytes, report->size, buffer, size);
            VIREO_FREE(kHidDeviceLabel, report);
            if (shaped != 0) {
                return shaped;
            }
            continue;
        }
        uint8_t raw[kHidNodeReadSize];
        ssize_t got = ::read(device.fd, raw, sizeof(raw));
        if (got < 0) {
            int code = errno;
            // An empty node or an interrupted call is temporary and leaves the read pending. Other
            // errors mark the handle as disconnected for good, and later reads do not touch the
            // node again.
            if (code == EAGAIN || code == EINTR) {
                setLastError(ERROR_IO_PENDING);
            } else {
                device.disconnected = true;
                setLastError(ERROR_DEVICE_NOT_CONNECTED);
            }
            return 0;
        }
        if (got == 0) {
            setLastError(ERROR_IO_PENDING);
            return 0;
        }
        uint32_t shaped = hidShapeReport(device.description, raw, static_cast<uint32_t>(got), buffer, size);
        if (shaped != 0) {
            return shaped;
        }
    }
}

} // namespace

Guid getHidGuid() {
    return Guid{0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
}

HidHandle openHidDevice(const char16_t* path) {
    HidPathText text;
    if (!hidCopyPath(path, text)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return kInvalidHidHandle;
    }
    HidDeviceRegistry& registry = hidRegistry();
    MutexLock hold(registry.mutex);
    HidOpenDevice* device = nullptr;
    // Virtual devices come first, so one plugged in as "/dev/hidraw0" hides the real node of that
    // name.
    if (VirtualHidRecord* record = hidFindVirtual(registry, path)) {
        device = VIREO_NEW(HidOpenDevice, kHidDeviceLabel);
        device->isVirtual = true;
        device->device = record;
        // A malformed descriptor does not stop the open. The fault is stored and shows when the
        // caller asks for the preparsed data.
        hidDescribe(*device, record->descriptor.data(), record->descriptor.size());
        hidCopyUnits(device->product, kHidProductUnits, record->product);
        device->attributes = record->attributes;
        // From here on sendVirtualHidReport queues for this handle; reports sent earlier are not
        // delivered to it.
        record->readers.pushBack(device);
    } else {
        device = hidOpenNode(path);
        if (device == nullptr) {
            return kInvalidHidHandle;
        }
    }
    HidHandle handle = registry.nextHandle++;
    registry.open[handle] = device;
    return handle;
}

bool closeHidDevice(HidHandle handle) {
    HidDeviceRegistry& registry = hidRegistry();
    MutexLock hold(registry.mutex);
    HidOpenDevice* device = hidFindOpen(registry, handle);
    if (device == nullptr) {
        return false;
    }
    // Null once the device has been unplugged, when the record is already deleted. Otherwise the
    // reader must leave the record's list before it is destroyed, or the next report sent would be
    // queued on freed memory.
    if (device->device != nullptr) {
        hidDetachReader(device->device, device);
    }
    registry.open.erase(handle);
    HidDeviceRegistry::hidDestroyOpen(device);
    return true;
}

HidReportDescriptor* getHidPreparsedData(HidHandle handle) {
    HidDeviceRegistry& registry = hidRegistry();
    MutexLock hold(registry.mutex);
    HidOpenDevice* device = hidFindOpen(registry, handle);
    if (device == nullptr) {
        return nullptr;
    }
    if (!device->described) {
        setLastError(device->fault != nullptr ? kHidErrorInvalidData : ERROR_GEN_FAILURE);
        return nullptr;
    }
    // A separate copy, so it stays usable after the handle is closed.
    return VIREO_NEW(HidReportDescriptor, kHidDeviceLabel, device->description);
}

void freeHidPreparsedData(HidReportDescriptor* data) {
    if (data != nullptr) {
        VIREO_DELETE(data, kHidDeviceLabel);
    }
}

const char* getHidDescriptorFault(HidHandle handle) {
    HidDeviceRegistry& registry = hidRegistry();
    MutexLock hold(registry.mutex);
    // Looks the handle up directly instead of through hidFindOpen, so the last error stays
    // untouched. Null therefore means either no fault or an unknown handle.
    auto it = registry.open.find(handle);
    return it != registry.open.end() ? it->second->fault : nullptr;
}

bool getHidProductString(HidHandle handle, char16_t* buffer, uint32_t bufferBytes) {
    HidDeviceRegistry& registry = hidRegistry();
    MutexLock hold(registry.mutex);
    HidOpenDevice* device = hidFindOpen(registry, handle);
    if (device == nullptr) {
        return false;
    }
    if (buffer == nullptr || bufferBytes < sizeof(char16_t)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Bytes become whole units: a buffer of 7 bytes holds 3 units, which is two characters of the
    // name and the terminator.
    hidCopyUnits(buffer, bufferBytes / sizeof(char16_t), device->product);
    return true;
}

bool getHidAttributes(HidHandle handle, HidAttributes* attributes) {
    HidDeviceRegistry& registry = hidRegistry();
    MutexLock hold(registry.mutex);
    HidOpenDevice* device = hidFindOpen(registry, handle);
    if (device == nullptr || attributes == nullptr) {
        return false;
    }
    *attributes = device->attributes;
    return true;
}

bool readHidReport(HidHandle handle, uint8_t* buffer, uint32_t size, HidOverlapped* overlapped) {
    HidDeviceRegistry& registry = hidRegistry();
    MutexLock hold(registry.mutex);
    HidOpenDevice* device = hidFindOpen(registry, handle);
    if (device == nullptr) {
        return false;
    }
    if (overlapped == nullptr || buffer == nullptr || size == 0) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Remembered in the structure because a pending read is completed later by
    // getHidOverlappedResult, which writes into this same buffer.
    overlapped->buffer = buffer;
    overlapped->size = size;
    overlapped->bytes = 0;
    uint32_t got = hidTakeReport(*device, buffer, size);
    if (got != 0) {
        overlapped->bytes = got;
        // The report is already in the buffer, but the read stays in flight until it is collected.
        overlapped->state = 2;
        device->inFlight = overlapped;
        return true;
    }
    // Depends on the last error that hidTakeReport has just set, so no call that might change it
    // may come in between.
    if (getLastError() == ERROR_IO_PENDING) {
        overlapped->state = 1;
        device->inFlight = overlapped;
    } else {
        overlapped->state = 0;
        device->inFlight = nullptr;
    }
    return false;
}

bool getHidOverlappedResult(HidHandle handle, HidOverlapped* overlapped, uint32_t* bytes) {
    HidDeviceRegistry& registry = hidRegistry();
    MutexLock hold(registry.mutex);
    HidOpenDevice* device = hidFindOpen(registry, handle);
    if (device == nullptr) {
        return false;
    }
    // A handle tracks one read, the latest. An older structure, or one already collected or
    // cancelled, is refused here.
    if (overlapped == nullptr || device->inFlight != overlapped || overlapped->state == 0) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Nothing completes a read in the background: a waiting read takes its report during this
    // call. In state 2 the report and its length were stored by readHidReport, so no further
    // report is taken.
    if (overlapped->state == 1) {
        uint32_t got = hidTakeReport(*device, overlapped->buffer, overlapped->size);
        if (got == 0) {
            if (getLastError() == ERROR_IO_PENDING) {
                // The state stays 1 here, so the caller can ask again; a lost device ends the read
                // instead.
                setLastError(ERROR_IO_INCOMPLETE);
            } else {
                overlapped->state = 0;
                device->inFlight = nullptr;
            }
            return false;
        }
        overlapped->bytes = got;
    }
    overlapped->state = 0;
    device->inFlight = nullptr;
    if (bytes != nullptr) {
        *bytes = overlapped->bytes;
    }
    return true;
}

bool cancelHidIo(HidHandle handle) {
    HidDeviceRegistry& registry = hidRegistry();
    MutexLock hold(registry.mutex);
    HidOpenDevice* device = hidFindOpen(registry, handle);
    if (device == nullptr) {
        return false;
    }
    // Writes to the caller's structure, which must still exist. A finished report that was not
    // collected is given up as well. Having nothing in flight counts as success.
    if (device->inFlight != nullptr) {
        device->inFlight->state = 0;
        device->inFlight = nullptr;
    }
    return true;
}

void enumerateHidDevices(HidDeviceVisitor visitor, void* user) {
    if (visitor == nullptr) {
        return;
    }
    // Copies first: the visitor may open devices.
    DynamicArray<HidPathText*> paths(kHidDeviceLabel);
    {
        HidDeviceRegistry& registry = hidRegistry();
        // The lock ends with this block, so neither the folder scan nor the visitor runs under it.
        // A device may therefore be gone by the time its path is visited.
        MutexLock hold(registry.mutex);
        for (VirtualHidRecord* record : registry.virtualDevices) {
            HidPathText* copy = VIREO_NEW(HidPathText, kHidDeviceLabel, record->path);
            paths.pushBack(copy);
        }
    }
    size_t virtualCount = paths.size();
    if (DIR* folder = ::opendir(kHidDeviceFolder)) {
        while (dirent* entry = ::readdir(folder)) {
            // The size less one leaves out the terminator, so this compares only the prefix and
            // "hidraw12" matches.
            if (std::strncmp(entry->d_name, kHidDeviceNamePrefix, sizeof(kHidDeviceNamePrefix) - 1) != 0) {
                continue;
            }
            char narrow[512];
            std::snprintf(narrow, sizeof(narrow), "%s/%s", kHidDeviceFolder, entry->d_name);
            HidPathText* text = VIREO_NEW(HidPathText, kHidDeviceLabel);
            int units = multiByteToWideChar(CP_UTF8, 0, narrow, -1, text->units, kHidMaxPathLength);
            // The count includes the terminator, so 0 is a failed conversion and 1 an empty text.
            if (units <= 1) {
                VIREO_DELETE(text, kHidDeviceLabel);
                continue;
            }
            text->length = static_cast<uint32_t>(units - 1);
            paths.pushBack(text);
        }
        ::closedir(folder);
    }
    // Sorting starts after the virtual paths, which keep their plugging order. The order is by
    // text, not by number, so "hidraw10" comes before "hidraw2".
    std::sort(paths.begin() + virtualCount, paths.end(), [](const HidPathText* a, const HidPathText* b) {
        return std::u16string_view(a->units, a->length) < std::u16string_view(b->units, b->length);
    });
    for (HidPathText* text : paths) {
        // The text is freed right after the call, so a visitor that needs the path later must copy
        // it.
        visitor(text->units, user);
        VIREO_DELETE(text, kHidDeviceLabel);
    }
}

bool describeHidDevice(const char16_t* path, HidReportDescriptor* description, HidAttributes* attributes) {
    HidPathText text;
    if (!hidCopyPath(path, text)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    DynamicArray<uint8_t> bytes(kHidDeviceLabel);
    HidAttributes found{};
    {
        HidDeviceRegistry& registry = hidRegistry();
        MutexLock hold(registry.mutex);
        if (VirtualHidRecord* record = hidFindVirtual(registry, path)) {
            // Copied under the lock because the record may be unplugged once it is released;
            // parsing then works on the copy.
            bytes = record->descriptor;
            found = record->attributes;
        } else {
            char narrow[kHidMaxPathLength * 3];
            if (!hidNarrowPath(path, narrow, sizeof(narrow))) {
                setLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
            // F_OK tests existence alone, so a node that the user may not read can still be
            // described from sysfs. It also tells a missing node apart from one whose descriptor
            // cannot be read.
            if (::access(narrow, F_OK) != 0) {
                setLastError(ERROR_FILE_NOT_FOUND);
                return false;
            }
            if (!hidReadSysfsDescriptor(hidNodeName(narrow), bytes)) {
                setLastError(ERROR_GEN_FAILURE);
                return false;
            }
            hidReadSysfsAttributes(hidNodeName(narrow), found);
        }
    }
    HidReportDescriptor parsed;
    // Both outputs are written only after the parse succeeds, so a failure leaves the caller's
    // values as they were. Either pointer may be null.
    if (!parsed.parse(bytes.data(), bytes.size(), nullptr)) {
        setLastError(kHidErrorInvalidData);
        return false;
    }
    if (description != nullptr) {
        *description = parsed;
    }
    if (attributes != nullptr) {
        *attributes = found;
    }
    return true;
}

bool plugVirtualHidDevice(const VirtualHidDevice& device) {
    HidPathText text;
    // A null descriptor is accepted only with size 0. The contents are not parsed here, so a
    // malformed descriptor can be plugged in and shows its fault to those who open or describe it.
    if (!hidCopyPath(device.path, text) || (device.descriptor == nullptr && device.descriptorSize != 0)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    {
        HidDeviceRegistry& registry = hidRegistry();
        MutexLock hold(registry.mutex);
        if (hidFindVirtual(registry, device.path) != nullptr) {
            setLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        VirtualHidRecord* record = VIREO_NEW(VirtualHidRecord, kHidDeviceLabel);
        record->path = text;
        hidCopyUnits(record->product, kHidProductUnits, device.productName);
        record->descriptor.resize(device.descriptorSize);
        // With size 0 the source may be null, which memcpy does not allow even for no bytes.
        if (device.descriptorSize != 0) {
            std::memcpy(record->descriptor.data(), device.descriptor, device.descriptorSize);
        }
        record->attributes = HidAttributes{device.vendorId, device.productId, 0};
        registry.virtualDevices.pushBack(record);
    }
    // Announced after the lock is released and only once the device can be found, using the local
    // copy of the path, which does not depend on the record.
    queueDeviceInterfaceChange(text.units, true);
    return true;
}

namespace {

// Readers are marked before the record is deleted. Their handles stay in the open map until
// closed, and the cleared pointer keeps closeHidDevice away from the deleted record. Callers hold
// the mutex and make any announcement themselves.
bool hidUnplugVirtual(HidDeviceRegistry& registry, size_t index) {
    VirtualHidRecord* record = registry.virtualDevices[index];
    for (HidOpenDevice* reader : record->readers) {
        reader->device = nullptr;
        reader->disconnected = true;
    }
    registry.virtualDevices.erase(index);
    VIREO_DELETE(record, kHidDeviceLabel);
    return true;
}

} // namespace

bool unplugVirtualHidDevice(const char16_t* path) {
    HidPathText text;
    if (!hidCopyPath(path, text)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    {
        HidDeviceRegistry& registry = hidRegistry();
        MutexLock hold(registry.mutex);
        size_t index = 0;
        while (index < registry.virtualDevices.size() &&
               !hidSamePath(registry.virtualDevices[index]->path, path)) {
            ++index;
        }
        if (index == registry.virtualDevices.size()) {
            setLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        hidUnplugVirtual(registry, index);
    }
    queueDeviceInterfaceChange(text.units, false);
    return true;
}

bool sendVirtualHidReport(const char16_t* path, const uint8_t* report, uint32_t size) {
    if (path == nullptr || report == nullptr || size == 0 || size > kHidNodeReadSize) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    HidDeviceRegistry& registry = hidRegistry();
    MutexLock hold(registry.mutex);
    VirtualHidRecord* record = hidFindVirtual(registry, path);
    if (record == nullptr) {
        setLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // Each reader gets its own copy, since hidTakeReport frees what it takes. The bytes are stored
    // as sent and shaped on reading. With no readers the report is dropped and the call still
    // succeeds.
    for (HidOpenDevice* reader : record->readers) {
        // A full queue loses its oldest report: after 65 unread reports with a limit of 64, the
        // first is gone and the second is next.
        if (reader->queue.size() >= kVirtualHidQueueLength) {
            VIREO_FREE(kHidDeviceLabel, reader->queue[0]);
            reader->queue.erase(size_t{0});
        }
        auto* queued = static_cast<HidQueuedReport*>(VIREO_MALLOC(kHidDeviceLabel, sizeof(HidQueuedReport)));
        std::memcpy(queued->bytes, report, size);
        queued->size = size;
        reader->queue.pushBack(queued);
    }
    return true;
}

void removeAllVirtualHidDevices() {
    HidDeviceRegistry& registry = hidRegistry();
    MutexLock hold(registry.mutex);
    // Takes the last record each time, so no remaining record has to move. Open handles become
    // disconnected just as with a single unplug.
    while (!registry.virtualDevices.empty()) {
        hidUnplugVirtual(registry, registry.virtualDevices.size() - 1);
    }
}

} // namespace vireo::host
