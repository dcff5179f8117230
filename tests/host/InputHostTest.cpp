// The host's input stand-ins: HID devices (virtual ones), raw mouse input, device notifications, mouse
// capture and coordinates, the cursor's display count and clip, and the input method's contexts.
#include "host/HidDevices.h"
#include "host/HostErrors.h"
#include "host/HostTestSupport.h"
#include "host/InputMethod.h"
#include "host/PointerInput.h"
#include "host/RawInput.h"
#include "host/Window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vireo::host {

namespace {

// Eight bits of X, four buttons and four bits of padding; no report ids (2-byte reports).
const uint8_t kInputHostPad[] = {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x09, 0x30, 0x15, 0x00, 0x26, 0xFF, 0x00,
                                 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x05, 0x09, 0x19, 0x01, 0x29, 0x04, 0x25,
                                 0x01, 0x75, 0x01, 0x95, 0x04, 0x81, 0x02, 0x95, 0x04, 0x81, 0x03, 0xC0};

// One message as the window procedure received it. The device name is copied out because lParam of
// a broadcast is only an address, and the tests read the log after the call that delivered it has
// returned.
struct InputHostRecord {
    WindowHandle window;
    uint32_t message;
    WParam wParam;
    LParam lParam;
    std::u16string name; // of a device broadcast
};
// Global because the window procedure is a plain function with no way to reach the fixture.
// Entries stand in delivery order, and several tests index from 0, so the log must be cleared
// before the action under test.
std::vector<InputHostRecord> g_inputHostLog;

// Records the message first and then passes it on, so default handling still takes place. The
// expectations in here run for each device broadcast, whichever test caused it.
LResult inputHostProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    InputHostRecord record{window, message, wParam, lParam, {}};
    // A device change without a broadcast structure has lParam 0 and is logged with an empty name.
    if (message == WM_DEVICECHANGE && lParam != 0) {
        const auto* broadcast = reinterpret_cast<const DevBroadcastDeviceInterface*>(lParam);
        record.name = broadcast->dbcc_name;
        Guid hid = getHidGuid();
        EXPECT_EQ(std::memcmp(&broadcast->dbcc_classguid, &hid, sizeof(hid)), 0);
        EXPECT_EQ(broadcast->dbcc_devicetype, DBT_DEVTYP_DEVICEINTERFACE);
    }
    g_inputHostLog.push_back(record);
    return defWindowProc(window, message, wParam, lParam);
}

} // namespace

// Gives each test a headless window system with one window whose messages land in g_inputHostLog.
// Input state is held behind free functions and not in the fixture, so it is reset on both sides
// of a test.
class InputHostTestFixture : public testing::Test {
protected:
    void SetUp() override {
        // Set before the window system opens and restored after it closes, so the whole test runs
        // with the scratch folder as its runtime folder.
        runtime.emplace("XDG_RUNTIME_DIR", scratch.path().c_str());
        ASSERT_TRUE(openWindowSystem(WindowSystemKind::Headless));
        resetRawInput();
        resetInputMethod();
        removeAllVirtualHidDevices();
        g_inputHostLog.clear();
        WindowClass windowClass{};
        windowClass.wndProc = &inputHostProc;
        windowClass.lpszClassName = u"InputHostTestWindow";
        ASSERT_NE(registerClass(windowClass), 0);
        // The position (40, 30) matters: the coordinate test computes its expected screen points
        // from it.
        window = createWindow(0, u"InputHostTestWindow", u"Input", 0, 40, 30, 200, 100, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        // Creating the window may itself produce messages. They are delivered and then wiped, so
        // that entry 0 of the log belongs to the test body.
        drain();
        g_inputHostLog.clear();
    }
    // GoogleTest runs this even when an ASSERT in SetUp has failed, so the calls here may meet a
    // half-built setup.
    void TearDown() override {
        removeAllVirtualHidDevices();
        resetRawInput();
        resetInputMethod();
        releaseCapture();
        closeWindowSystem();
        runtime.reset();
    }
    // Delivers what is queued without blocking and returns once the queue is empty.
    void drain() {
        Message message;
        while (peekMessage(&message, 0, 0, 0, PM_REMOVE)) {
            // In the Win32 model a paint message comes back for as long as the window has an
            // invalid area, so taking it off the queue is not enough to end the loop. Validating
            // stops it, and painting stays out of the log.
            if (message.message == WM_PAINT) {
                validateRect(message.hwnd, nullptr);
                continue;
            }
            dispatchMessage(message);
        }
    }
    // The ids given here are the ones the attribute and device info checks compare with. A failed
    // ASSERT leaves only this helper; the calling test carries on.
    void plugPad(const char16_t* path) {
        VirtualHidDevice device{path, u"Test Pad", kInputHostPad, sizeof(kInputHostPad), 0x0F0D, 0x00C1};
        ASSERT_TRUE(plugVirtualHidDevice(device));
    }
    // Gives the wParam of each logged message of one kind, in order. For WM_DEVICECHANGE that is
    // the event code; for WM_INPUT the tests use only the number of entries.
    std::vector<uint32_t> messages(uint32_t only) const {
        std::vector<uint32_t> out;
        for (const InputHostRecord& record : g_inputHostLog) {
            if (record.message == only) {
                out.push_back(static_cast<uint32_t>(record.wParam));
            }
        }
        return out;
    }

    HostTestScratch scratch;
    std::optional<HostTestEnvironment> runtime;
    WindowHandle window = 0;
};

TEST_F(InputHostTestFixture, AVirtualDeviceIsListedOpenedAndDescribed) {
    plugPad(u"virtual/pad-a");
    bool seen = false;
    // The callback is a plain function pointer, so the lambda captures nothing and reports through
    // the user pointer. Only the presence of the path is checked, not how many devices are listed.
    enumerateHidDevices(
        [](const char16_t* path, void* user) {
            if (std::u16string(path) == u"virtual/pad-a") {
                *static_cast<bool*>(user) = true;
            }
        },
        &seen);
    EXPECT_TRUE(seen);
    HidHandle handle = openHidDevice(u"virtual/pad-a");
    ASSERT_NE(handle, kInvalidHidHandle);
    HidReportDescriptor* description = getHidPreparsedData(handle);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->getCaps().usage, 5);
    // Two bytes of report data plus the leading report id byte, which is counted even though this
    // device has no ids.
    EXPECT_EQ(description->getCaps().inputReportByteLength, 3);
    freeHidPreparsedData(description);
    // The size is passed in bytes: 12 here, room for five characters and the terminator, so "Test
    // Pad" comes back as "Test ".
    char16_t product[6];
    ASSERT_TRUE(getHidProductString(handle, product, sizeof(product)));
    EXPECT_EQ(std::u16string(product), u"Test ") << "cut to the buffer";
    HidAttributes attributes{};
    ASSERT_TRUE(getHidAttributes(handle, &attributes));
    EXPECT_EQ(attributes.vendorId, 0x0F0D);
    EXPECT_TRUE(closeHidDevice(handle));
    // A closed handle is refused the second time, not quietly accepted.
    EXPECT_FALSE(closeHidDevice(handle));
    EXPECT_EQ(getLastError(), ERROR_INVALID_HANDLE);
    // Closing the handle did not unplug the device, so its path is still taken.
    VirtualHidDevice again{u"virtual/pad-a", nullptr, kInputHostPad, sizeof(kInputHostPad), 0, 0};
    EXPECT_FALSE(plugVirtualHidDevice(again)) << "the path is in use";
    EXPECT_EQ(openHidDevice(u"/dev/vireo-no-such-device"), kInvalidHidHandle);
    EXPECT_EQ(getLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(InputHostTestFixture, ReadsWaitForReportsAndShapeThem) {
    plugPad(u"virtual/pad-b");
    HidHandle handle = openHidDevice(u"virtual/pad-b");
    ASSERT_NE(handle, kInvalidHidHandle);
    uint8_t buffer[3] = {};
    HidOverlapped overlapped{};
    // False with ERROR_IO_PENDING means the read has started, not that it failed. The buffer and
    // the overlapped record must stay alive until the result is collected, because the report is
    // delivered into them later.
    EXPECT_FALSE(readHidReport(handle, buffer, sizeof(buffer), &overlapped));
    EXPECT_EQ(getLastError(), ERROR_IO_PENDING);
    uint32_t bytes = 0;
    // Asking too early does not cancel the read: the same overlapped record completes once a
    // report is sent.
    EXPECT_FALSE(getHidOverlappedResult(handle, &overlapped, &bytes));
    EXPECT_EQ(getLastError(), ERROR_IO_INCOMPLETE);
    const uint8_t report[] = {0x7F, 0x05};
    ASSERT_TRUE(sendVirtualHidReport(u"virtual/pad-b", report, sizeof(report)));
    ASSERT_TRUE(getHidOverlappedResult(handle, &overlapped, &bytes));
    EXPECT_EQ(bytes, 3u);
    EXPECT_EQ(buffer[0], 0) << "the report id byte of a device without ids";
    EXPECT_EQ(buffer[1], 0x7F);
    EXPECT_EQ(buffer[2], 0x05);
    // One byte sent becomes two bytes read, the report id and the data. The count is not padded to
    // the full report length of 3.
    const uint8_t shortReport[] = {0x01};
    ASSERT_TRUE(sendVirtualHidReport(u"virtual/pad-b", shortReport, 1));
    ASSERT_TRUE(readHidReport(handle, buffer, sizeof(buffer), &overlapped)) << "a report was there at once";
    ASSERT_TRUE(getHidOverlappedResult(handle, &overlapped, &bytes));
    EXPECT_EQ(bytes, 2u) << "a short report keeps its own length";
    // Overfills the queue by five with nobody reading. Reports 0 to 4 fall out, so the next read
    // starts at number 5.
    for (uint32_t i = 0; i < kVirtualHidQueueLength + 5; ++i) {
        uint8_t numbered[] = {static_cast<uint8_t>(i), 0};
        sendVirtualHidReport(u"virtual/pad-b", numbered, 2);
    }
    ASSERT_TRUE(readHidReport(handle, buffer, sizeof(buffer), &overlapped));
    ASSERT_TRUE(getHidOverlappedResult(handle, &overlapped, &bytes));
    EXPECT_EQ(buffer[1], 5) << "the oldest reports were dropped";
    // Unplugging does not close open handles. Reads on this one now fail with their own error, and
    // the handle still has to be closed.
    ASSERT_TRUE(unplugVirtualHidDevice(u"virtual/pad-b"));
    EXPECT_FALSE(readHidReport(handle, buffer, sizeof(buffer), &overlapped));
    EXPECT_EQ(getLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(sendVirtualHidReport(u"virtual/pad-b", report, 2));
    EXPECT_TRUE(closeHidDevice(handle));
}

// Plugging and opening both accept the bad descriptor. The fault shows only when the descriptor is
// parsed, and its text can then be read through the still open handle.
TEST_F(InputHostTestFixture, AMalformedDescriptorIsNamedWhenTheDescriptionIsAskedFor) {
    const uint8_t broken[] = {0x05, 0x01, 0xA1, 0x01};
    VirtualHidDevice device{u"virtual/broken", u"Broken", broken, sizeof(broken), 0, 0};
    ASSERT_TRUE(plugVirtualHidDevice(device));
    HidHandle handle = openHidDevice(u"virtual/broken");
    ASSERT_NE(handle, kInvalidHidHandle);
    EXPECT_EQ(getHidPreparsedData(handle), nullptr);
    EXPECT_EQ(getLastError(), 13);
    // Checked first because building a std::string from a null pointer is undefined.
    ASSERT_NE(getHidDescriptorFault(handle), nullptr);
    EXPECT_NE(std::string(getHidDescriptorFault(handle)).find("not closed"), std::string::npos);
    // Describing by path, without a handle, refuses the same descriptor.
    EXPECT_FALSE(describeHidDevice(u"virtual/broken", nullptr, nullptr));
    closeHidDevice(handle);
}

TEST_F(InputHostTestFixture, RawMousePacketsReachTheRegisteredWindow) {
    RawMouse motion{};
    motion.lLastX = 5;
    // The return value tells whether a window took the packet. The same call is repeated at the
    // end, after the registration has been removed.
    EXPECT_FALSE(postRawMouseInput(motion)) << "no window registered";
    RawInputDevice device{1, 2, RIDEV_INPUTSINK, window};
    // The caller states its own entry size, and one that does not match is refused before the
    // registration counts. The same device entry is accepted below with its true size.
    EXPECT_FALSE(registerRawInputDevices(&device, 1, 12)) << "the entry size of another layout";
    RawInputDevice dead{1, 2, 0, window + 999};
    EXPECT_FALSE(registerRawInputDevices(&dead, 1, sizeof(dead)));
    EXPECT_EQ(getLastError(), ERROR_INVALID_WINDOW_HANDLE);
    ASSERT_TRUE(registerRawInputDevices(&device, 1, sizeof(device)));
    // Native positions are absolute while raw packets are relative. The first call only sets the
    // starting point; the second gives 103 - 100 = 3 and 96 - 100 = -4. With the wheel step that
    // makes two packets from three calls.
    nativePointerMoved(100, 100);
    nativePointerMoved(103, 96);
    nativePointerWheel(true, -1);
    drain();
    ASSERT_EQ(messages(WM_INPUT).size(), 2u) << "the first position has no motion before it";
    // lParam is the handle under which the packet is fetched. Both messages have been dispatched
    // by now, so a packet must stay readable after its message was handled.
    LParam first = g_inputHostLog[0].lParam;
    uint32_t size = 0;
    // With a null buffer the call only reports the size needed, and 0 means success. Failure is
    // 0xFFFFFFFF.
    EXPECT_EQ(
        getRawInputData(static_cast<uintptr_t>(first), RID_INPUT, nullptr, &size, sizeof(RawInputHeader)),
        0u);
    EXPECT_EQ(size, sizeof(RawInputPacket));
    RawInputPacket packet{};
    // A buffer that is too small fails, and the needed size is written over the caller's value, so
    // a caller can retry with it.
    uint32_t small = 4;
    EXPECT_EQ(
        getRawInputData(static_cast<uintptr_t>(first), RID_INPUT, &packet, &small, sizeof(RawInputHeader)),
        0xFFFFFFFFu);
    EXPECT_EQ(getLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small, sizeof(RawInputPacket));
    ASSERT_EQ(
        getRawInputData(static_cast<uintptr_t>(first), RID_INPUT, &packet, &size, sizeof(RawInputHeader)),
        sizeof(RawInputPacket));
    EXPECT_EQ(packet.header.dwType, RIM_TYPEMOUSE);
    EXPECT_EQ(packet.mouse.usFlags, MOUSE_MOVE_RELATIVE);
    EXPECT_EQ(packet.mouse.lLastX, 3);
    EXPECT_EQ(packet.mouse.lLastY, -4);
    ASSERT_EQ(getRawInputData(static_cast<uintptr_t>(g_inputHostLog[1].lParam), RID_INPUT, &packet, &size,
                              sizeof(RawInputHeader)),
              sizeof(RawInputPacket));
    EXPECT_EQ(packet.mouse.usButtonFlags, RI_MOUSE_WHEEL);
    // The wheel step travels in an unsigned 16-bit field. One notch back is -120, stored as 65416,
    // and the cast restores the sign.
    EXPECT_EQ(static_cast<int16_t>(packet.mouse.usButtonData), -WHEEL_DELTA);
    EXPECT_EQ(getRawInputData(9999999, RID_INPUT, &packet, &size, sizeof(RawInputHeader)), 0xFFFFFFFFu);
    EXPECT_EQ(getLastError(), ERROR_INVALID_HANDLE);
    // The header size is checked as well, even with a valid handle and a big enough buffer.
    EXPECT_EQ(getRawInputData(static_cast<uintptr_t>(first), RID_INPUT, &packet, &size, 8), 0xFFFFFFFFu);
    // The native moves also set the cursor position, in absolute coordinates, and the wheel step
    // left it alone.
    WindowPoint cursor{};
    ASSERT_TRUE(getCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 103);
    EXPECT_EQ(cursor.y, 96);
    // A removal names the device by the same usage pair and carries no window.
    RawInputDevice removal{1, 2, RIDEV_REMOVE, 0};
    ASSERT_TRUE(registerRawInputDevices(&removal, 1, sizeof(removal)));
    EXPECT_FALSE(postRawMouseInput(motion));
}

TEST_F(InputHostTestFixture, TheRawDeviceListNamesTheHidDevicesWithTheirUsages) {
    plugPad(u"virtual/pad-c");
    uint32_t count = 0;
    // A null list asks only for the number of entries: the call returns 0 and fills in the count.
    ASSERT_EQ(getRawInputDeviceList(nullptr, &count, sizeof(RawInputDeviceListEntry)), 0u);
    ASSERT_GE(count, 1u);
    std::vector<RawInputDeviceListEntry> list(count);
    // A capacity of 0 with a real list is an error and not a size query. The needed count still
    // comes back.
    uint32_t tooFew = 0;
    EXPECT_EQ(getRawInputDeviceList(list.data(), &tooFew, sizeof(RawInputDeviceListEntry)), 0xFFFFFFFFu);
    EXPECT_EQ(getLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(tooFew, count);
    ASSERT_EQ(getRawInputDeviceList(list.data(), &count, sizeof(RawInputDeviceListEntry)), count);
    EXPECT_EQ(list[0].dwType, RIM_TYPEHID);
    char16_t name[64] = {};
    uint32_t units = 64;
    // Name lengths are in characters and include the terminator: 13 for "virtual/pad-c" plus one.
    // The device info query below counts bytes instead.
    ASSERT_EQ(getRawInputDeviceInfo(list[0].hDevice, RIDI_DEVICENAME, name, &units), 14u);
    EXPECT_EQ(std::u16string(name), u"virtual/pad-c");
    RidDeviceInfo info{};
    uint32_t size = sizeof(info);
    ASSERT_EQ(getRawInputDeviceInfo(list[0].hDevice, RIDI_DEVICEINFO, &info, &size), sizeof(info));
    EXPECT_EQ(info.hid.usUsagePage, 1);
    EXPECT_EQ(info.hid.usUsage, 5);
    EXPECT_EQ(info.hid.dwVendorId, 0x0F0Du);
    // Three characters cannot hold the name, so the call fails and units becomes 14 again.
    units = 3;
    EXPECT_EQ(getRawInputDeviceInfo(list[0].hDevice, RIDI_DEVICENAME, name, &units), 0xFFFFFFFFu);
    EXPECT_EQ(units, 14u);
    EXPECT_EQ(getRawInputDeviceInfo(count + 1, RIDI_DEVICEINFO, &info, &size), 0xFFFFFFFFu);
    EXPECT_EQ(getLastError(), ERROR_INVALID_HANDLE);
}

// Plugging and unplugging only note the change. Windows hear of it when
// dispatchDeviceNotifications runs, which calls the window procedure without the help of drain.
TEST_F(InputHostTestFixture, RegisteredWindowsHearDeviceArrivalsAndRemovals) {
    plugPad(u"virtual/early");
    DevBroadcastDeviceInterface filter{};
    filter.dbcc_size = 32;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    DeviceNotifyHandle handle =
        registerDeviceNotification(window, &filter, DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
    ASSERT_NE(handle, 0u);
    dispatchDeviceNotifications();
    EXPECT_TRUE(messages(WM_DEVICECHANGE).empty())
        << "a device plugged before the registration is not announced";
    plugPad(u"virtual/late");
    // The device comes and goes before anything is dispatched. The two changes do not cancel out:
    // both are reported, arrival first.
    ASSERT_TRUE(unplugVirtualHidDevice(u"virtual/late"));
    dispatchDeviceNotifications();
    ASSERT_EQ(messages(WM_DEVICECHANGE),
              (std::vector<uint32_t>{DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE}));
    EXPECT_EQ(g_inputHostLog[0].name, u"virtual/late");
    ASSERT_TRUE(unregisterDeviceNotification(handle));
    EXPECT_FALSE(unregisterDeviceNotification(handle));
    // The count stays at the two earlier messages, because the registration is gone.
    plugPad(u"virtual/later");
    dispatchDeviceNotifications();
    EXPECT_EQ(messages(WM_DEVICECHANGE).size(), 2u);
    // Handle 0 is the failure value, returned here for a filter of another device type and below
    // for a window that does not exist.
    DevBroadcastDeviceInterface wrong = filter;
    wrong.dbcc_devicetype = 3;
    EXPECT_EQ(registerDeviceNotification(window, &wrong, 0), 0u);
    EXPECT_EQ(registerDeviceNotification(window + 999, &filter, 0), 0u);
}

TEST_F(InputHostTestFixture, CaptureChangesAreToldToTheWindowThatLosesIt) {
    WindowHandle other = createWindow(0, u"InputHostTestWindow", u"Other", 0, 0, 0, 50, 50, 0, 0, 0, nullptr);
    ASSERT_NE(other, 0u);
    // Creating the second window may have logged messages, and the checks below count entries
    // exactly.
    g_inputHostLog.clear();
    // setCapture returns the previous holder, so the three calls give 0, window and window.
    EXPECT_EQ(setCapture(window), 0u);
    EXPECT_EQ(setCapture(window), window);
    EXPECT_TRUE(messages(WM_CAPTURECHANGED).empty()) << "capturing again changes nothing";
    EXPECT_EQ(setCapture(other), window);
    // Only the loser is told, and lParam names the new holder. The window gaining the capture gets
    // no message.
    ASSERT_EQ(g_inputHostLog.size(), 1u);
    EXPECT_EQ(g_inputHostLog[0].window, window);
    EXPECT_EQ(g_inputHostLog[0].lParam, static_cast<LParam>(other));
    EXPECT_TRUE(releaseCapture());
    EXPECT_EQ(getCapture(), 0u);
    EXPECT_EQ(g_inputHostLog.back().window, other);
    // 0 is also the answer when nobody held the capture before, so getCapture is needed to show
    // that the bad handle did not take it.
    EXPECT_EQ(setCapture(other + 999), 0u);
    EXPECT_EQ(getCapture(), 0u);
}

TEST_F(InputHostTestFixture, ClientPointsConvertToTheScreenThroughTheParents) {
    WindowHandle child =
        createWindow(0, u"InputHostTestWindow", u"Child", WS_CHILD, 5, 7, 20, 20, window, 0, 0, nullptr);
    ASSERT_NE(child, 0u);
    // The child's offset is added to its parent's: 40 + 5 + 1 = 46 and 30 + 7 + 2 = 39. Going back
    // through the parent alone takes off only (40, 30), which leaves (6, 9).
    WindowPoint point{1, 2};
    ASSERT_TRUE(clientToScreen(child, &point));
    EXPECT_EQ(point.x, 40 + 5 + 1);
    EXPECT_EQ(point.y, 30 + 7 + 2);
    ASSERT_TRUE(screenToClient(window, &point));
    EXPECT_EQ(point.x, 6);
    EXPECT_EQ(point.y, 9);
    EXPECT_FALSE(screenToClient(window + 999, &point));
    EXPECT_EQ(getLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // Starts at a value other than the one being set, so a query that wrote nothing would be
    // noticed.
    uint32_t trails = 7;
    ASSERT_TRUE(systemParametersInfo(SPI_SETMOUSETRAILS, 3, nullptr, 0));
    ASSERT_TRUE(systemParametersInfo(SPI_GETMOUSETRAILS, 0, &trails, 0));
    EXPECT_EQ(trails, 3u);
    // Puts the setting back to 0 so that it does not carry over into later tests.
    systemParametersInfo(SPI_SETMOUSETRAILS, 0, nullptr, 0);
    EXPECT_FALSE(systemParametersInfo(0x1234, 0, nullptr, 0));
}

TEST_F(InputHostTestFixture, TheCursorsDisplayCountAndClipAreKeptAsRecords) {
    // Shown at a count of 0 or more: one show does not undo two hides.
    const int32_t start = showCursor(true) - 1;
    showCursor(false);
    ASSERT_TRUE(isCursorShown());
    EXPECT_EQ(showCursor(false), start - 1);
    EXPECT_EQ(showCursor(false), start - 2);
    EXPECT_EQ(showCursor(true), start - 1);
    // Compared with the computed count because the starting count is not assumed to be 0; from 1
    // or more the cursor would still be shown here.
    EXPECT_EQ(isCursorShown(), start - 1 >= 0);
    EXPECT_EQ(showCursor(true), start);
    EXPECT_TRUE(isCursorShown());
    // Null releases the clip.
    const WindowRect clip = {1, 2, 3, 4};
    WindowRect read{};
    ASSERT_TRUE(clipCursor(&clip));
    ASSERT_TRUE(getClipCursor(&read));
    EXPECT_EQ(read.left, 1);
    EXPECT_EQ(read.top, 2);
    EXPECT_EQ(read.right, 3);
    EXPECT_EQ(read.bottom, 4);
    ASSERT_TRUE(clipCursor(nullptr));
    // With no clip set the query fails; it does not hand back a rectangle.
    EXPECT_FALSE(getClipCursor(&read));
}

TEST_F(InputHostTestFixture, InputContextsFollowTheirWindowsAssociation) {
    InputContext context = immGetContext(window);
    ASSERT_NE(context, 0u);
    EXPECT_EQ(immGetContext(window), context) << "the window's default context";
    EXPECT_EQ(immGetContext(window + 999), 0u);
    const char16_t text[] = u"kana";
    // Lengths of composition strings are in bytes: four UTF-16 units make 8.
    ASSERT_TRUE(immSetCompositionString(context, SCS_SETSTR, text, 8, nullptr, 0));
    EXPECT_EQ(immGetCompositionString(context, GCS_COMPSTR, nullptr, 0), 8);
    char16_t read[3] = {};
    // Four bytes hold "ka". The copied text is not counted with a terminator, and read is zeroed
    // beforehand.
    EXPECT_EQ(immGetCompositionString(context, GCS_COMPSTR, read, 4), 4) << "cut to the buffer";
    EXPECT_EQ(read[1], u'a');
    EXPECT_EQ(immGetCompositionString(context, 0x99, nullptr, 0), -1);
    // Associating returns the context that was replaced. Context 0 detaches the window without
    // destroying its default context, which IACE_DEFAULT brings back below.
    EXPECT_EQ(immAssociateContext(window, 0), context);
    EXPECT_EQ(immGetContext(window), 0u);
    EXPECT_FALSE(imeStartComposition(window)) << "no context, no composition";
    ASSERT_TRUE(immAssociateContextEx(window, 0, IACE_DEFAULT));
    EXPECT_EQ(immGetContext(window), context);
    g_inputHostLog.clear();
    // The length here is in characters, unlike above: 2 for "ok", read back as 4 bytes. Committing
    // moves the text to the result string, empties the composition and reaches the window at once,
    // without drain.
    ASSERT_TRUE(imeCommitComposition(window, u"ok", 2));
    ASSERT_EQ(g_inputHostLog.size(), 1u);
    EXPECT_EQ(g_inputHostLog[0].message, WM_IME_COMPOSITION);
    EXPECT_EQ(g_inputHostLog[0].lParam, static_cast<LParam>(GCS_RESULTSTR));
    EXPECT_EQ(immGetCompositionString(context, GCS_COMPSTR, nullptr, 0), 0);
    EXPECT_EQ(immGetCompositionString(context, GCS_RESULTSTR, nullptr, 0), 4);
    ASSERT_TRUE(immSetOpenStatus(context, false));
    EXPECT_FALSE(immGetOpenStatus(context));
}

} // namespace vireo::host
