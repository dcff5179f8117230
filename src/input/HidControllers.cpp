// HID game controllers: description, reads and report decoding.

#include "input/HidControllers.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "host/HostErrors.h"
#include "host/InputMessages.h"
#include "input/WindowMessageInput.h"
#include "system/ControllerLibrary.h"
#include "system/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// Turns the reports of HID game controllers into button events and axis values held in a
// JoystickState. Opening a device reads its description and builds a table from data index to
// handler. Polling then collects a finished read, decodes it through that table and starts the
// next read, without waiting. Buttons and hats are compared with the previous report, so only
// changes are passed on. The device and its joystick state are counted separately, so events
// queued while closing remain readable to another holder of the state.
constexpr MemoryLabel kHidControllerLabel = kMemLabelNewDelete;
constexpr uint32_t kHidDevicePathUnits = 1024;

uint16_t hidAsciiLower(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<uint16_t>(unit - u'A' + u'a')
                                        : static_cast<uint16_t>(unit);
}

KeyCode hidButtonKey(const char* pattern, int32_t first, int32_t second, bool twoNumbers) {
    char name[40];
    int written = twoNumbers ? std::snprintf(name, sizeof(name), pattern, first, second)
                             : std::snprintf(name, sizeof(name), pattern, first);
    // snprintf returns the length it wanted to write, so 40 or more means the name was cut off. A
    // cut name could match a different key and is refused.
    if (written <= 0 || static_cast<size_t>(written) >= sizeof(name)) {
        return -1;
    }
    KeyCode code = keyNameToCode(name);
    return code != 0 ? code : -1; // a name the key table does not know names no key
}

// Builds "what (product): detail" and drops the brackets or the colon when that part is empty.
void hidReport(const char* what, const String& product, const String& detail, DiagnosticFlags flags) {
    String message;
    message.append(what);
    if (!product.empty()) {
        message.append(" (");
        message.append(product.c_str());
        message.append(")");
    }
    if (!detail.empty()) {
        message.append(": ");
        message.append(detail.c_str());
    }
    VIREO_REPORT(message.c_str(), flags, 0);
}

String hidStatusText(uint32_t status) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "status 0x%08X", static_cast<unsigned>(status));
    return String(buffer);
}

String hidNarrow(const WideString& text) {
    String out;
    utf16ToUtf8(text.data(), text.size(), out, kCodePageUtf8);
    return out;
}

} // namespace

// On the generic desktop page only joystick (4) and gamepad (5) count; on the simulation page
// every usage does.
bool isGameControllerUsage(uint16_t usagePage, uint16_t usage) {
    return (usagePage == 1 && (usage == 4 || usage == 5)) || usagePage == 2;
}

bool isSystemControlUsage(uint16_t usagePage, uint16_t usage) {
    return (usagePage == 1 && usage == 0x80) || (usagePage == 12 && usage == 1);
}

// Puts the record's first 16-bit field in the high half, so comparing keys orders by that field
// and then by the second: (1, 2) gives 0x00010002. The record must begin with two 16-bit fields;
// memcpy reads them without relying on alignment.
uint32_t usagePairKey(const void* record) {
    uint16_t pair[2];
    std::memcpy(pair, record, sizeof(pair));
    return (static_cast<uint32_t>(pair[0]) << 16) | pair[1];
}

// Adds at most one mapping per call. The list must hold the device's earlier mappings, because
// sliders and hats are numbered by counting those already there. A usage that matches no case adds
// nothing, so its data is later ignored.
void classifyHidValueUsage(uint16_t usagePage, uint16_t usage, uint16_t dataIndex, int32_t logicalMin,
                           int32_t logicalMax, DynamicArray<HidValueMapping>& mappings) {
    uint16_t sliders = 0;
    uint16_t hats = 0;
    for (const HidValueMapping& mapping : mappings) {
        sliders += mapping.kind == kHidMappingSlider ? 1 : 0;
        hats += mapping.kind == kHidMappingHat ? 1 : 0;
    }
    // A signed value keeps its range; an unsigned one counts from 0 to the low 16 bits of its maximum
    // (descriptors often state a 16-bit maximum in two bytes, which reads as a negative number).
    int32_t rangeMin = logicalMin < 0 ? logicalMin : 0;
    // With a minimum of 0, a maximum of 0xFFFF read as -1 becomes 65535. With a minimum of -32768,
    // a maximum of 32767 is kept as it is.
    int32_t rangeMax = logicalMin < 0 ? logicalMax : (logicalMax & 0xFFFF);
    auto append = [&](uint16_t kind, uint16_t index, int32_t min, int32_t max) {
        mappings.pushBack(HidValueMapping{kind, index, dataIndex, min, max});
    };
    if (usagePage == 1 && usage >= 0x30 && usage <= 0x35) {
        append(kHidMappingAxis, static_cast<uint16_t>(usage - 0x30), rangeMin, rangeMax);
    } else if ((usagePage == 1 && usage >= 0x36 && usage <= 0x38) || (usagePage == 2 && usage == 0xBB)) {
        if (sliders < kHidMaxSliders) {
            append(kHidMappingSlider, sliders, rangeMin, rangeMax);
        }
    } else if (usagePage == 1 && usage == 0x39) {
        // Only hats with exactly eight positions are taken, such as 0 to 7 or 1 to 8. The 64-bit
        // sum keeps extreme limits from overflowing. The stated limits are stored instead of the
        // adjusted range, because onHatData subtracts the true minimum: for 1 to 8 it must be 1,
        // not 0.
        if (hats < kHidMaxHats && static_cast<int64_t>(logicalMax) - logicalMin + 1 == 8) {
            append(kHidMappingHat, hats, logicalMin, logicalMax);
        }
    } else if (usagePage == 2 && usage == 0xBA) {
        // The rudder gets index 2, the same index that usage 0x32 gets on the generic desktop
        // page.
        append(kHidMappingAxis, 2, rangeMin, rangeMax);
    }
}

// A null path gives an empty result, and a longer path is cut to 1023 units. Only the second unit
// of a matching prefix is replaced, so the length does not change.
void normalizeDevicePath(const char16_t* path, WideString& out) {
    out.clear();
    if (path == nullptr) {
        return;
    }
    size_t n = 0;
    while (path[n] != 0 && n + 1 < kHidDevicePathUnits) {
        ++n;
    }
    out.assign(path, n);
    if (n >= 3 && out[0] == kDevicePathAlternatePrefix[0] && out[1] == kDevicePathAlternatePrefix[1] &&
        out[2] == kDevicePathAlternatePrefix[2]) {
        out[1] = u'\\';
    }
}

// Ignores case for ASCII letters only; other characters must match exactly. Prefixes are compared
// as they stand, so two spellings of one path match only after normalizeDevicePath.
bool sameDevicePath(const WideString& a, const WideString& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (hidAsciiLower(a[i]) != hidAsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// ---- JoystickState

JoystickState::JoystickState(int32_t number) : joystickNumber(number), buttonEvents(kHidControllerLabel) {
    buttonEvents.reserve(kJoystickEventReserve);
    for (int32_t i = 0; i < kJoystickStateButtonCount; ++i) {
        // The joystick number in the name counts from 1 and the button from 0: number 0, button 3
        // formats 1 and 3. A name without a key stores -1.
        buttonKeys[i] = hidButtonKey(kJoystickButtonNamePattern, number + 1, i, true);
    }
}

// Dropping the last reference deletes the object, so a caller must not touch it afterwards.
void JoystickState::release() {
    if (--refCount <= 0) {
        VIREO_DELETE(this, kHidControllerLabel);
    }
}

// Reports keep appending events, and this empties the queue. Axes are levels rather than events,
// so they are zeroed only on request; that also centres hats, which are stored as axes.
void JoystickState::clearEvents(bool clearAxes) {
    buttonEvents.clear();
    if (clearAxes) {
        std::fill(axes, axes + kJoystickStateAxisCount, 0.0f);
    }
}

// ---- HidDevice

HidDevice::HidDevice(int32_t number)
    : joystickNumber(number), reportBuffer(kHidControllerLabel), dataList(kHidControllerLabel) {}

// Closing here cancels a pending read before the report buffer and the overlapped structure it
// uses are destroyed.
HidDevice::~HidDevice() {
    close();
}

void HidDevice::release() {
    if (--refCount <= 0) {
        VIREO_DELETE(this, kHidControllerLabel);
    }
}

// Buttons are numbered in the order of these calls, not by their usage, and that number is the bit
// in currentButtons and the button in each event.
void HidDevice::registerButtonHandler(uint16_t dataIndex, int32_t& buttonCounter) {
    dataHandlers.emplace(dataIndex, HidDataHandler{kHidHandleButton, buttonCounter, 0, 0});
    ++buttonCounter;
}

// The counter is the slot in JoystickState::axes, so the order of calls decides the layout. A hat
// takes two slots, x and then y: after two axes in slots 0 and 1, a hat gets 2 and 3 and the next
// axis 4.
void HidDevice::registerValueHandler(const HidValueMapping& mapping, int32_t& axisCounter) {
    if (mapping.kind == kHidMappingHat) {
        dataHandlers.emplace(mapping.dataIndex,
                             HidDataHandler{kHidHandleHat, axisCounter, mapping.logicalMin, 0});
        axisCounter += 2;
        return;
    }
    dataHandlers.emplace(mapping.dataIndex,
                         HidDataHandler{kHidHandleAxis, axisCounter, mapping.logicalMin, mapping.logicalMax});
    ++axisCounter;
}

// Succeeds only once the first read has been started. The initial close() lets the object be
// reused, and each later failure closes again, so a half-opened device keeps no handle or
// description. devicePath is kept even on failure.
bool HidDevice::open(const char16_t* path, uint32_t usedXInputIndexes) {
    close();
    devicePath = WideString(path);

    handle = host::openHidDevice(path);
    if (handle == host::kInvalidHidHandle) {
        int32_t error = host::getLastError();
        // Denied access fails without a report; the caller sees only the false result.
        if (error != host::ERROR_ACCESS_DENIED) {
            hidReport("A game controller could not be opened", hidNarrow(devicePath),
                      formatInputSystemError(error), kDiagnosticError);
        }
        return false;
    }
    preparsedData = host::getHidPreparsedData(handle);
    if (preparsedData == nullptr) {
        int32_t error = host::getLastError();
        if (error != 1 && error != host::ERROR_INVALID_PARAMETER) {
            String detail = formatInputSystemError(error);
            if (const char* fault = host::getHidDescriptorFault(handle)) {
                detail.append(" (");
                detail.append(fault);
                detail.append(")");
            }
            hidReport("A game controller's description could not be read", hidNarrow(devicePath), detail,
                      kDiagnosticError);
        }
        close();
        return false;
    }
    char16_t product[kHidProductStringBytes / sizeof(char16_t)] = {};
    // The size is passed in bytes, not characters. If the call fails, productName stays empty from
    // the close() above and reports leave the name out.
    if (host::getHidProductString(handle, product, sizeof(product))) {
        wideToUtf8(product, productName);
    }
    const host::HidCaps& caps = preparsedData->getCaps();
    // Tested before the game controller check so that these devices are refused without a log
    // line.
    if (isSystemControlUsage(caps.usagePage, caps.usage)) {
        close();
        return false;
    }
    if (!isGameControllerUsage(caps.usagePage, caps.usage)) {
        logPrintf("Not a game controller: %s (usage page %u, usage %u)\n", productName.c_str(),
                  static_cast<unsigned>(caps.usagePage), static_cast<unsigned>(caps.usage));
        close();
        return false;
    }
    // Holds exactly one input report; poll() compares the received byte count with this size.
    reportBuffer.resize(caps.inputReportByteLength);

    int32_t buttons = 0;
    for (const host::HidButtonCaps& button : preparsedData->getInputButtonCaps()) {
        if (!button.isRange) {
            registerButtonHandler(button.dataIndexMin, buttons);
            continue;
        }
        // The 32-bit counter matters: a 16-bit one would wrap at 65535 and never pass a range
        // ending there.
        for (uint32_t index = button.dataIndexMin; index <= button.dataIndexMax; ++index) {
            registerButtonHandler(static_cast<uint16_t>(index), buttons);
        }
    }
    // The sets cover at least the standard button count and grow for a device with more, so each
    // number handed out above has a bit.
    uint32_t bits = static_cast<uint32_t>(std::max(buttons, kJoystickStateButtonCount));
    currentButtons.resize(bits, false);
    previousButtons.resize(bits, false);

    DynamicArray<HidValueMapping> mappings(kMemLabelTemp);
    for (const host::HidValueCaps& value : preparsedData->getInputValueCaps()) {
        if (!value.isRange) {
            classifyHidValueUsage(caps.usagePage, value.usageMin, value.dataIndexMin, value.logicalMin,
                                  value.logicalMax, mappings);
            continue;
        }
        // Usage and data index advance together, but the usage stops at its maximum. Usages 0x30
        // to 0x31 over data indexes 5 to 7 give 0x30, 0x31 and 0x31.
        uint32_t usage = value.usageMin;
        for (uint32_t index = value.dataIndexMin; index <= value.dataIndexMax; ++index) {
            classifyHidValueUsage(caps.usagePage, static_cast<uint16_t>(usage), static_cast<uint16_t>(index),
                                  value.logicalMin, value.logicalMax, mappings);
            if (usage < value.usageMax) {
                ++usage;
            }
        }
    }
    // Slots are handed out in the order of this list, so the sort settles the axis layout; being
    // stable, it keeps equal entries in the order the device described them. The mapping's index
    // is not the slot: a device with only usages 0x30 and 0x35 fills slots 0 and 1, not 0 and 5.
    std::stable_sort(mappings.begin(), mappings.end(), lessByUsagePair<HidValueMapping>);
    int32_t axes = 0;
    for (const HidValueMapping& mapping : mappings) {
        if (mapping.kind == kHidMappingHat) {
            // The hat is keyed by its first axis slot, so this must come before
            // registerValueHandler advances the counter. onHatData looks it up by the same number;
            // -1 means no direction.
            currentHats[static_cast<uint16_t>(axes)] = -1;
            previousHats[static_cast<uint16_t>(axes)] = -1;
        }
        registerValueHandler(mapping, axes);
    }

    uint32_t maxData = preparsedData->getMaxDataListLength();
    if (maxData == 0) {
        hidReport("A game controller reports no data", productName, String(), kDiagnosticError);
        close();
        return false;
    }
    dataList.resize(maxData);

    JoystickState* state = VIREO_NEW(JoystickState, kHidControllerLabel, joystickNumber);
    state->addRef();
    if (joystickState != nullptr) {
        joystickState->release();
    }
    joystickState = state;
    uint32_t slot = 0;
    // Both conditions are needed. Without a free slot the device still works, but axes 8 and 9 are
    // not filled from the controller library.
    if (isControllerDevicePath(path) && findFreeControllerSlot(usedXInputIndexes, &slot)) {
        joystickState->isXInput = 1;
        joystickState->xinputUserIndex = static_cast<int32_t>(slot);
    }

    // Every read here is collected without waiting, so the device needs no second opening for it.
    int32_t started = startRead();
    if (started < 0) {
        // Reported before close(), which clears productName and may change the last error.
        hidReport("A game controller could not be read", productName,
                  formatInputSystemError(host::getLastError()), kDiagnosticError);
        close();
        return false;
    }
    // Set even when the read finished at once, because poll() collects its result in the same way.
    readPending = true;
    return true;
}

// Returns 1 if the read finished at once, 0 if it is under way, -2 if the device is gone and -1
// for another error. Call it only when no read is pending, since it resets the overlapped
// structure and reuses the report buffer.
int32_t HidDevice::startRead() {
    overlapped = host::HidOverlapped{};
    if (host::readHidReport(handle, reportBuffer.data(), static_cast<uint32_t>(reportBuffer.size()),
                            &overlapped)) {
        return 1;
    }
    int32_t error = host::getLastError();
    if (error == host::ERROR_IO_PENDING) {
        return 0;
    }
    return error == host::ERROR_DEVICE_NOT_CONNECTED ? -2 : -1;
}

// Returns false when the device was unplugged or a read could not be started; a closed device or
// one with no new data returns true. The round limit keeps a device that always has a report ready
// from holding the caller here, and the read still pending is collected by the next call.
bool HidDevice::poll() {
    if (!isOpen()) {
        return true;
    }
    for (uint32_t round = 0; round < kHidMaxReadsPerPoll; ++round) {
        uint32_t bytes = 0;
        if (readPending) {
            if (!host::getHidOverlappedResult(handle, &overlapped, &bytes)) {
                int32_t error = host::getLastError();
                if (error == host::ERROR_IO_INCOMPLETE) {
                    return true;
                }
                if (error != host::ERROR_DEVICE_NOT_CONNECTED) {
                    hidReport("A game controller's read failed", productName, formatInputSystemError(error),
                              kDiagnosticError);
                }
                // A failed read counts as no data, so nothing is decoded. The restart below then
                // finds out whether the device is gone.
                bytes = 0;
            }
            readPending = false;
        }
        // Decoding must finish before startRead(), which hands the same buffer to the next read. A
        // short report is skipped.
        if (bytes != 0 && bytes == reportBuffer.size()) {
            parseInputReport(reportBuffer.data(), bytes);
        }
        int32_t started = startRead();
        if (started == 1) {
            readPending = true;
            continue;
        }
        if (started == 0) {
            readPending = true;
            return true;
        }
        if (started == -2) {
            // Copied because close() clears productName before the report is made.
            String product = productName;
            close();
            hidReport("A game controller was unplugged", product, String(), kDiagnosticWarning);
            return false;
        }
        hidReport("A game controller's read could not be started", productName,
                  formatInputSystemError(host::getLastError()), kDiagnosticError);
        // Unlike the unplugged case, the device stays open with no read pending.
        return false;
    }
    return true;
}

// Decodes one report in three steps: move the current state to previous, apply the data entries,
// then publish the differences. A report that cannot be decoded returns before the first step and
// leaves the state as it was.
bool HidDevice::parseInputReport(const uint8_t* report, uint32_t length) {
    if (preparsedData == nullptr || joystickState == nullptr) {
        return false;
    }
    // Goes in as the capacity of dataList and comes back as the number of entries filled.
    uint32_t count = static_cast<uint32_t>(dataList.size());
    uint32_t status = preparsedData->getData(host::HidP_Input, dataList.data(), &count, report, length);
    if (status != host::HIDP_STATUS_SUCCESS) {
        hidReport("A game controller's report could not be decoded", productName, hidStatusText(status),
                  kDiagnosticError);
        return false;
    }
    // Every button starts as up, so one that the report does not list counts as released.
    for (uint32_t b = 0; b < currentButtons.size(); ++b) {
        previousButtons.set(b, currentButtons.test(b));
        currentButtons.set(b, false);
    }
    for (auto& hat : currentHats) {
        auto previous = previousHats.find(hat.first);
        if (previous != previousHats.end()) {
            previous->second = hat.second;
        }
        // A hat missing from the report reads as centred.
        hat.second = -1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const host::HidData& data = dataList[i];
        auto it = dataHandlers.find(data.dataIndex);
        if (it == dataHandlers.end()) {
            continue;
        }
        switch (it->second.handler) {
        case kHidHandleButton:
            onButtonData(it->second, data);
            break;
        case kHidHandleAxis:
            onAxisData(it->second, data);
            break;
        default:
            onHatData(it->second, data);
            break;
        }
    }
    float* axes = joystickState->axes;
    // Runs after the handlers, so the trigger values replace anything the report itself put in
    // axes 8 and 9. A failed query sets both to 0.
    if (joystickState->isXInput != 0) {
        ControllerState state{};
        if (getControllerState(static_cast<uint32_t>(joystickState->xinputUserIndex), &state) == 0) {
            axes[8] = static_cast<float>(state.leftTrigger) / kTriggerScale;
            axes[9] = static_cast<float>(state.rightTrigger) / kTriggerScale;
        } else {
            axes[8] = 0.0f;
            axes[9] = 0.0f;
        }
    }
    // Each decoded report queues its own changes, so a press and release in two reports collected
    // by one poll() both survive.
    for (uint32_t b = 0; b < currentButtons.size(); ++b) {
        bool now = currentButtons.test(b);
        if (now != previousButtons.test(b)) {
            joystickState->buttonEvents.pushBack(JoystickButtonEvent{static_cast<int32_t>(b), now});
        }
    }
    for (const auto& hat : currentHats) {
        auto previous = previousHats.find(hat.first);
        if (previous == previousHats.end() || previous->second == hat.second) {
            continue;
        }
        float x = 0.0f;
        float y = 0.0f;
        // Any position outside 0 to 7 leaves x and y at 0. A hat with limits 0 to 7 that sends 8
        // at rest is centred this way.
        if (hat.second >= 0 && hat.second <= 7) {
            x = kHatDirections[hat.second][0];
            y = kHatDirections[hat.second][1];
        }
        int32_t key = hat.first;
        if (key < kJoystickStateAxisCount) {
            axes[key] = x;
        }
        // Checked separately from x, so a hat whose first slot is the last axis stores only x.
        if (key + 1 < kJoystickStateAxisCount) {
            axes[key + 1] = y;
        }
    }
    return true;
}

void HidDevice::onButtonData(const HidDataHandler& handler, const host::HidData& data) {
    if (handler.number >= 0 && static_cast<uint32_t>(handler.number) < currentButtons.size()) {
        currentButtons.set(static_cast<uint32_t>(handler.number), data.on());
    }
}

// Maps the logical range linearly to -1 to 1. For 0 to 255, raw 0 gives -255/255 = -1, raw 255
// gives 255/255 = 1, and raw 128 gives 1/255, just above the middle.
void HidDevice::onAxisData(const HidDataHandler& handler, const host::HidData& data) {
    if (handler.number < 0 || handler.number >= kJoystickStateAxisCount || joystickState == nullptr) {
        return;
    }
    // Computed in 64 bits because the distance between two 32-bit limits may not fit in 32.
    int64_t range = static_cast<int64_t>(handler.logicalMax) - handler.logicalMin;
    if (range == 0) {
        return; // a value without a range tells nothing (and would divide by zero)
    }
    uint32_t offset = data.rawValue - static_cast<uint32_t>(handler.logicalMin);
    int64_t numerator = 2 * static_cast<int64_t>(offset) - range;
    joystickState->axes[handler.number] = static_cast<float>(numerator) / static_cast<float>(range);
}

void HidDevice::onHatData(const HidDataHandler& handler, const host::HidData& data) {
    auto it = currentHats.find(static_cast<uint16_t>(handler.number));
    if (it != currentHats.end()) {
        // Makes positions count from 0. With limits 1 to 8, raw 1 becomes 0 and raw 8 becomes 7,
        // while raw 0 wraps to -1 and reads as centred.
        it->second = static_cast<int32_t>(data.rawValue - static_cast<uint32_t>(handler.logicalMin));
    }
}

// Acts only when focus is lost. It queues no release events and leaves the axes alone; since the
// previous state is cleared too, a button still held in the next report is queued as a new press.
bool HidDevice::resetState(bool focused) {
    if (!focused && isOpen()) {
        for (uint32_t b = 0; b < currentButtons.size(); ++b) {
            currentButtons.set(b, false);
            previousButtons.set(b, false);
        }
        for (auto& hat : currentHats) {
            hat.second = -1;
        }
        for (auto& hat : previousHats) {
            hat.second = -1;
        }
    }
    return true;
}

// Can be called repeatedly and on a partly opened device, since the handle and pointers are
// checked and then reset. The read is cancelled while the handle is still valid, and the handle is
// closed last.
void HidDevice::close() {
    if (isOpen()) {
        host::cancelHidIo(handle);
    }
    readPending = false;
    overlapped = host::HidOverlapped{};
    // Buttons still down go up: the next transfer releases their keys, so a controller that goes away
    // leaves no key of its buttons held in the input manager.
    if (joystickState != nullptr) {
        // Must run before the button sets are emptied and the state is released below. The events
        // reach only a holder with its own reference to the state.
        for (uint32_t b = 0; b < currentButtons.size(); ++b) {
            if (currentButtons.test(b)) {
                joystickState->buttonEvents.pushBack(JoystickButtonEvent{static_cast<int32_t>(b), false});
            }
        }
    }
    currentButtons.resize(0);
    previousButtons.resize(0);
    currentHats.clear();
    previousHats.clear();
    if (joystickState != nullptr) {
        joystickState->release();
        joystickState = nullptr;
    }
    productName.clear();
    dataHandlers.clear();
    dataList.clear();
    if (preparsedData != nullptr) {
        host::freeHidPreparsedData(preparsedData);
        preparsedData = nullptr;
    }
    if (isOpen()) {
        host::closeHidDevice(handle);
        handle = host::kInvalidHidHandle;
    }
}

} // namespace vireo
