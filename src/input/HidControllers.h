#pragma once
// HID game controllers: each controller is opened by its device path, described by its report
// descriptor, read without waiting and decoded report by report into up to 20 axes and a set of buttons.
// The results live in one JoystickState per joystick number, which the input device manager hands to the
// input manager once per frame (input/InputDeviceManager.h).
//
// Axes: X, Y, Z, Rx, Ry and Rz (and the simulation-controls rudder in the place of Z) map by their place,
// then up to 2 sliders (slider, dial, wheel, throttle) and up to 4 hat switches (two axes each: x, then
// y) take the next numbers in that order. Buttons are numbered from 0 in the order of the descriptor's
// button capabilities. Controllers that the controller library serves (system/ControllerLibrary.h)
// read their triggers from its state query into axes 8 and 9.

#include "core/containers/BitVector.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "host/HidDevices.h"
#include "input/KeyCodes.h"
#include "system/WideString.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

inline constexpr int32_t kJoystickStateAxisCount = 20;
inline constexpr int32_t kJoystickStateButtonCount = 20;
inline constexpr int32_t kHidMaxSliders = 2;
inline constexpr int32_t kHidMaxHats = 4;
inline constexpr uint32_t kHidMaxReadsPerPoll = 1000;
inline constexpr uint32_t kJoystickEventReserve = 256;
inline constexpr uint32_t kHidProductStringBytes = 512;
// The full-scale value of a trigger of the controller library's state.
inline constexpr float kTriggerScale = 255.0f;
// The (x, y) of the hat positions 0..7: 0 points up and the positions go round clockwise in 45-degree
// steps; +y is up.
inline constexpr float kHatDirections[8][2] = {{0, 1},  {1, 1},   {1, 0},  {1, -1},
                                               {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
// Device paths whose first three units are this prefix get a backslash as their second unit before they
// are compared (the system's two spellings of its device-path root).
inline constexpr char16_t kDevicePathAlternatePrefix[] = u"\\??";

// Usage page 1 with usage 4 (joystick) or 5 (gamepad), or usage page 2 (simulation controls).
bool isGameControllerUsage(uint16_t usagePage, uint16_t usage);
// Page 1 usage 0x80 (system control) and page 12 usage 1 (consumer control): devices that are never
// opened as controllers.
bool isSystemControlUsage(uint16_t usagePage, uint16_t usage);

// The key of a record that begins with two unsigned 16-bit numbers: (first << 16 | second).
uint32_t usagePairKey(const void* record);
// Sort predicate over records that begin with two unsigned 16-bit numbers: the keys compared unsigned.
template <typename Record> bool lessByUsagePair(const Record& a, const Record& b) {
    static_assert(sizeof(Record) >= 2 * sizeof(uint16_t), "the record begins with two 16-bit numbers");
    return usagePairKey(&a) < usagePairKey(&b);
}

// How one value of a controller's reports is used.
inline constexpr uint16_t kHidMappingAxis = 0;
inline constexpr uint16_t kHidMappingSlider = 1;
inline constexpr uint16_t kHidMappingHat = 2;

struct HidValueMapping {
    uint16_t kind;
    uint16_t index; // axes: the usage's place X=0 .. Rz=5; sliders and hats: their count so far
    uint16_t dataIndex;
    int32_t logicalMin;
    int32_t logicalMax;
};

// Mappings sort by (kind, index) through lessByUsagePair.
static_assert(offsetof(HidValueMapping, kind) == 0 && offsetof(HidValueMapping, index) == 2,
              "a mapping begins with its kind and index");
// Appends at most one mapping for a value of the usage (see the file's comment). Axes and sliders are
// normalised against 0 and the low 16 bits of their logical maximum; one whose logical minimum is
// negative (a signed value, which the report carries sign-extended) against its real range instead.
void classifyHidValueUsage(uint16_t usagePage, uint16_t usage, uint16_t dataIndex, int32_t logicalMin,
                           int32_t logicalMax, DynamicArray<HidValueMapping>& mappings);

// The normalised device path: the path copied (at most 1023 units) with the alternate root spelled the
// usual way.
void normalizeDevicePath(const char16_t* path, WideString& out);
// Equal paths, ASCII letters compared without regard to case.
bool sameDevicePath(const WideString& a, const WideString& b);

struct JoystickButtonEvent {
    int32_t button;
    bool on;
};

// The state record of one joystick, shared by its device and the device manager's joystick map.
class JoystickState {
public:
    explicit JoystickState(int32_t joystickNumber);
    virtual ~JoystickState() = default;
    virtual void addRef() { ++refCount; }
    // At zero the record frees itself.
    virtual void release();

    // Empties buttonEvents; with clearAxes the axes become 0.
    void clearEvents(bool clearAxes);

    int32_t refCount = 0;
    int32_t joystickNumber;
    int32_t isXInput = 0;
    int32_t xinputUserIndex = 0;
    // This joystick's button keys (joystick joystickNumber + 1); -1 where there is no key.
    KeyCode buttonKeys[kJoystickStateButtonCount];
    DynamicArray<JoystickButtonEvent> buttonEvents;
    float axes[kJoystickStateAxisCount] = {};
};

// What to do with one data index of a controller's reports.
inline constexpr uint8_t kHidHandleButton = 0;
inline constexpr uint8_t kHidHandleAxis = 1;
inline constexpr uint8_t kHidHandleHat = 2;

struct HidDataHandler {
    uint8_t handler;
    int32_t number; // button number, axis number or hat key
    int32_t logicalMin;
    int32_t logicalMax;
};

// One controller seen since start-up, open or closed.
class HidDevice {
public:
    explicit HidDevice(int32_t joystickNumber);
    // Closes the device.
    virtual ~HidDevice();
    virtual void addRef() { ++refCount; }
    // At zero the device is destroyed and freed.
    virtual void release();

    // Opens and describes the controller; false (the device closed) when it is no game controller or
    // cannot be opened or described.
    bool open(const char16_t* path, uint32_t usedXInputIndexes);
    // Stops the read and forgets the description; every button still on gets a release event in the
    // joystick state first (which the device manager's joystick map keeps after the device lets it go).
    void close();
    // Collects the finished reads; false when the controller was unplugged or a read failed.
    bool poll();
    bool parseInputReport(const uint8_t* report, uint32_t length);
    // Not focused: every button off and every hat centred. Always true.
    bool resetState(bool focused);
    bool isOpen() const { return handle != host::kInvalidHidHandle; }

    void registerButtonHandler(uint16_t dataIndex, int32_t& buttonCounter);
    void registerValueHandler(const HidValueMapping& mapping, int32_t& axisCounter);
    void onButtonData(const HidDataHandler& handler, const host::HidData& data);
    void onAxisData(const HidDataHandler& handler, const host::HidData& data);
    void onHatData(const HidDataHandler& handler, const host::HidData& data);

    int32_t refCount = 0;
    int32_t joystickNumber;
    host::HidHandle handle = host::kInvalidHidHandle;
    host::HidReportDescriptor* preparsedData = nullptr;
    WideString devicePath;
    String productName;
    DynamicArray<uint8_t> reportBuffer;
    host::HidOverlapped overlapped = {};
    TreeMap<uint16_t, HidDataHandler> dataHandlers;
    DynamicArray<host::HidData> dataList;
    BitVector currentButtons;
    BitVector previousButtons;
    TreeMap<uint16_t, int32_t> currentHats;
    TreeMap<uint16_t, int32_t> previousHats;
    JoystickState* joystickState = nullptr;
    bool readPending = false;

private:
    // Starts the next read: 1 finished at once, 0 in flight, -1 failed (-2 unplugged).
    int32_t startRead();
};

} // namespace vireo
